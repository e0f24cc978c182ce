// The address book store: addrbook.dat byte for byte, the addrbook.lst import,
// the list operations, and the save's safety against write failures and power cuts.
#include "store_fixture.h"

#include "tests/support/crash_points.h"

#include <random>

namespace {

using Lines = std::vector<std::string>;

// Exercises the address book store through the global list at lpAddrBook, its file and the faults
// that can strike a save. BuildBook makes the common book of three entries and one group. Tests
// change it, call SaveAddressBook, then clear and reload it and compare Dump lines.
// SaveAddressBook returns 1 when it did its work, 0 when fAddrBookDirty says nothing changed and
// -1 on failure. A load must start from a cleared book, which Reload takes care of.
void BuildBook() {
  ASSERT_TRUE(InsertAddressBookEntry("bob", "Bob Brown", ""));
  // Name and fax are as long as their fields allow, 80 and 19 characters, so the golden bytes
  // cover full fields.
  ASSERT_TRUE(InsertAddressBookEntry("zed@example.com", ("Z" + std::string(79, 'x')).c_str(), "+44 1 2345 67890123"));
  ASSERT_TRUE(InsertAddressBookEntry("alice", "Alice Archer", "0123 456"));
  ASSERT_TRUE(CREATEADDRESSBOOKGROUP("Friends"));
  // Members are matched by full name without regard to case, and the group then shows the entry's
  // own spelling, Alice Archer.
  ASSERT_TRUE(ADDADDRESSBOOKGROUPITEM("Friends", "alice archer"));
  ASSERT_TRUE(ADDADDRESSBOOKGROUPITEM("Friends", "Bob Brown"));
}

TEST_F(AddrBookTest, SaveWritesTheGoldenBytesAndLoadReadsThemBack) {
  BuildBook();
  ASSERT_EQ(SaveAddressBook(), 1);
  EXPECT_EQ(Slurp(BookPath()), Golden("book"));
  // The new book is written to a temporary file and renamed, so none may be left after a
  // successful save.
  EXPECT_FALSE(Exists(base_ + "/c/TIVOR/DATA/ADDRBOOK/ADDRBOOK.TMP"));
  EXPECT_EQ(SaveAddressBook(), 0);  // nothing changed since

  Lines before = Dump();
  Reload();
  EXPECT_EQ(Dump(), before);
  // Groups are sorted among the entries by name, so Friends is third, after Alice and Bob and
  // before the Z name.
  EXPECT_EQ(Dump()[2], "g:Friends=Alice Archer,Bob Brown");
  EXPECT_FALSE(fAddrBookDirty);
}

TEST_F(AddrBookTest, EveryFixedWidthFieldIsTerminatedWhenRead) {
  Put(BookPath(), Golden("fields"));
  Reload();
  ASSERT_NE(lpAddrBook, nullptr);
  // The lengths are the longest text each field can hold: 98 for the address, 80 for the name and
  // 19 for the fax. A missing terminator would let one field run on into the next.
  EXPECT_EQ(std::string(lpAddrBook->szAddress), std::string(98, 'a'));
  EXPECT_EQ(std::string(lpAddrBook->szName), std::string(80, 'F'));
  EXPECT_EQ(std::string(lpAddrBook->szFax), std::string(19, '9'));
  ADDRBOOKENTRY r;
  ASSERT_TRUE(GETADDRESSBOOK(std::string(98, 'a').c_str(), &r));
  EXPECT_EQ(std::string(r.szFullName), std::string(80, 'F'));
}

TEST_F(AddrBookTest, ATruncatedFileReadsAsFarAsItGoes) {
  Put(BookPath(), Golden("truncated"));
  Reload();
  // The cut member still names an entry (bare entries go after the last smaller entry).
  EXPECT_EQ(Dump(), (Lines{"g:Team=Alice Archer,Bo", "e:Alice Archer||", "e:Bo||"}));
}

TEST_F(AddrBookTest, ImportMergesTheListWithTheStoredBook) {
  BuildBook();
  ASSERT_EQ(SaveAddressBook(), 1);
  ClearAddressBook();
  // The last line is far longer than a name can be. Its name is cut to 80 characters, and the rest
  // of the line must neither fill the fax nor start an entry named evil.
  Put(ListPath(),
      "carol \"Carol Crane\" \"555 1212\"\r\n"
      "bob-new \"Bob Brown\" \"999\"\r\n"
      "nobody\r\n"
      "dave Dave Dunn 12 34\r\n"
      "long \"" +
          std::string(250, 'L') + " evil \"Evil Entry\"\r\n");
  fAddrBookDirty = FALSE;
  ASSERT_TRUE(LoadAddressBook());
  // The stored entry keeps its own address and fax; the line without a blank is
  // skipped; one without quotes takes the rest of the line as the full name.
  EXPECT_EQ(Dump(), (Lines{"e:Alice Archer|alice|0123 456", "e:Bob Brown|bob|", "e:Carol Crane|carol|555 1212",
                           "e:Dave Dunn 12 34|dave|", "g:Friends=Alice Archer,Bob Brown",
                           "e:" + std::string(80, 'L') + "|long|",
                           "e:Z" + std::string(79, 'x') + "|zed@example.com|+44 1 2345 67890123"}));
  // The list is removed once the merged book is stored. The reload below therefore reads the
  // merged entries from addrbook.dat alone.
  EXPECT_FALSE(Exists(ListPath()));
  Lines merged = Dump();
  Reload();
  EXPECT_EQ(Dump(), merged);
}

TEST_F(AddrBookTest, TheImportListStaysWhenTheMergedBookCannotBeSaved) {
  Put(ListPath(), "carol \"Carol Crane\"\r\n");
  // Makes the first file creation fail, which stops the save of the merged book. The list then
  // holds the only copy of the import and has to stay.
  platform::faults::FailNth(platform::faults::Op::Create, 1);
  ClearAddressBook();
  LoadAddressBook();
  EXPECT_TRUE(Exists(ListPath()));
  EXPECT_FALSE(Exists(BookPath()));
}

TEST_F(AddrBookTest, ListLinesParseAsTheImportReadsThem) {
  struct Case {
    const char* line;
    bool ok;
    const char *address, *full, *fax;
  } cases[] = {
      {"a \"Full Name\" \"123\"", true, "a", "Full Name", "123"},
      {"a \t \"Full Name\"\t\"123", true, "a", "Full Name", "123"},
      {"a Full Name", true, "a", "Full Name", ""},
      {"a \"Unclosed name", true, "a", "Unclosed name", ""},
      {"nobl", false, "", "", ""},
      {" leading", false, "", "", ""},
      {"a \"x\" 0800 \"rest\"", true, "a", "x", "0800 "},
  };
  // The address ends at the first blank, so a line with no blank or with a leading one is refused.
  // The fax runs to the next quote or the end of the line, which is why "0800 " keeps its trailing
  // blank.
  for (const auto& c : cases) {
    ADDRBOOKENTRY r;
    EXPECT_EQ(ParseAddressBookLine(c.line, &r), c.ok) << c.line;
    // For a refused line the record's contents are not part of the contract, so they are not
    // compared.
    if (!c.ok) continue;
    EXPECT_STREQ(r.szAddress, c.address) << c.line;
    EXPECT_STREQ(r.szFullName, c.full) << c.line;
    EXPECT_STREQ(r.szFax, c.fax) << c.line;
  }
}

TEST_F(AddrBookTest, SetAddressBookNeverWritesOverAGroup) {
  BuildBook();
  ADDRBOOKENTRY r{};
  strcpy(r.szAddress, "friends@example.com");
  strcpy(r.szFullName, "FRIENDS");
  strcpy(r.szFax, "1");
  // With a null key the record's own full name decides: FALSE means an entry was added and TRUE
  // that one was updated. FRIENDS equals the group's name apart from case, but only entries are
  // searched.
  EXPECT_EQ(SETADDRESSBOOK(nullptr, &r), FALSE);  // inserted as an entry
  LPADDRBOOKNODE g = FindAddressBookGroup("Friends");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->wCount, 2);
  EXPECT_STREQ(g->lpMembers[1]->szName, "Bob Brown");
  ASSERT_TRUE(FindEntryByFullName("friends", &r));
  EXPECT_STREQ(r.szAddress, "friends@example.com");
  // A second call updates the entry, still not the group.
  strcpy(r.szAddress, "other");
  // The full name still matches the entry added above, so only its address changes.
  EXPECT_EQ(SETADDRESSBOOK(nullptr, &r), TRUE);
  ASSERT_TRUE(GETADDRESSBOOK("other", &r));
  EXPECT_EQ(FindAddressBookGroup("Friends")->wCount, 2);
  // The file's entry of a group's name reads back as an entry beside the group.
  ASSERT_EQ(SaveAddressBook(), 1);
  Reload();
  EXPECT_EQ(FindAddressBookGroup("Friends")->wCount, 2);
  EXPECT_TRUE(FindEntryByFullName("FRIENDS", nullptr));
}

TEST_F(AddrBookTest, GroupMembersAreFoundWhereverTheListKeepsThem) {
  ASSERT_TRUE(InsertAddressBookEntry("b", "Bz", ""));
  ASSERT_TRUE(InsertAddressBookEntry("c", "C", ""));
  // An edit that keeps the initial keeps the node's place: "Ba" now follows "Bz"'s spot.
  ASSERT_TRUE(InsertAddressBookEntry("bb", "Bb", ""));
  LPADDRBOOKNODE bz = FindEntryNodeByFullName("Bz", nullptr);
  // Renaming nodes in place upsets the sorting on purpose. The list now reads Bzzz, Bzz, C, so a
  // search that stopped at the first greater name would miss Bzz and add a second, bare entry for
  // it.
  strcpy(bz->szName, "Bzz");
  LPADDRBOOKNODE bb = FindEntryNodeByFullName("Bb", nullptr);
  strcpy(bb->szName, "Bzzz");  // now after a greater... and before C
  ASSERT_TRUE(CREATEADDRESSBOOKGROUP("G"));
  ASSERT_TRUE(ADDADDRESSBOOKGROUPITEM("G", "Bzz"));
  ASSERT_TRUE(ADDADDRESSBOOKGROUPITEM("G", "Bzzz"));
  int entries = 0;
  for (LPADDRBOOKNODE n = lpAddrBook; n; n = n->lpNext) entries += n->wKind == AB_ENTRY;
  EXPECT_EQ(entries, 3);  // no bare duplicate
  EXPECT_EQ(GETADDRESSBOOKGROUP("g", nullptr), 2);
}

TEST_F(AddrBookTest, GroupOperationsFollowTheirRules) {
  BuildBook();
  // Naming a group that does not exist still returns TRUE.
  EXPECT_EQ(ADDADDRESSBOOKGROUPITEM("No such group", "Alice Archer"), TRUE);
  EXPECT_EQ(FindEntryNodeByFullName("x", nullptr), nullptr);
  // Adding a member again, in whatever case, also returns TRUE but leaves the count at 2.
  EXPECT_EQ(ADDADDRESSBOOKGROUPITEM("Friends", "ALICE ARCHER"), TRUE);
  EXPECT_EQ(GETADDRESSBOOKGROUP("Friends", nullptr), 2);
  // An unknown member becomes a bare entry at its place by name.
  EXPECT_EQ(ADDADDRESSBOOKGROUPITEM("Friends", "Carl"), TRUE);
  // Only entries are compared when the place is sought. Carl therefore lands after the group
  // Friends at index 2, just before the Z entry, although Carl sorts before Friends.
  EXPECT_EQ(Dump()[3], "e:Carl||");  // before the first greater entry
  char a[3][100], *pa[3] = {a[0], a[1], a[2]};
  // The caller supplies one buffer per member, and each receives the member's address in the order
  // of joining. Carl is a bare entry, so his is empty.
  ASSERT_EQ(GETADDRESSBOOKGROUP("friends", pa), 3);
  EXPECT_STREQ(a[0], "alice");
  EXPECT_STREQ(a[2], "");
  char sz[8];
  ASSERT_TRUE(GetAddressBookGroupMember("Friends", 1, sz, sizeof sz));
  EXPECT_STREQ(sz, "bob");
  // Member indexes start at 0, so 3 is one past the last of three members.
  EXPECT_FALSE(GetAddressBookGroupMember("Friends", 3, sz, sizeof sz));
  EXPECT_TRUE(IsAddressBookGroup("FRIENDS"));
  EXPECT_FALSE(IsAddressBookGroup("Alice Archer"));

  // Two groups of one name; lookups find the first; an empty group counts 0.
  ASSERT_TRUE(CREATEADDRESSBOOKGROUP("Friends"));
  EXPECT_EQ(GETADDRESSBOOKGROUP("Friends", nullptr), 3);
  EXPECT_EQ(GETADDRESSBOOKGROUP("Nobody", nullptr), 0);
  ASSERT_TRUE(DELETEADDRESSBOOKGROUP("Friends"));
  // Deleting took the first Friends, with its three members, and the lookup now reaches the empty
  // second one. A count of 0 is also what an unknown group gives, so IsAddressBookGroup is needed
  // to tell them apart.
  EXPECT_EQ(GETADDRESSBOOKGROUP("Friends", nullptr), 0);
  EXPECT_TRUE(IsAddressBookGroup("Friends"));
  EXPECT_TRUE(FindEntryByFullName("Carl", nullptr));  // members stay
  ASSERT_TRUE(DELETEADDRESSBOOKGROUP("Friends"));
  EXPECT_FALSE(DELETEADDRESSBOOKGROUP("Friends"));
}

TEST_F(AddrBookTest, DeletingTheLastMemberRemovesTheGroup) {
  BuildBook();
  ASSERT_TRUE(CREATEADDRESSBOOKGROUP("Solo"));
  ASSERT_TRUE(ADDADDRESSBOOKGROUPITEM("Solo", "Bob Brown"));
  // Aims the last-used pointer at the group that is about to go, to prove that it is cleared and
  // not left pointing at a freed node.
  lpAddrBookLast = FindAddressBookGroup("Solo");
  // A null record asks for deletion. Bob leaves both groups: Solo becomes empty and goes with him,
  // while Friends keeps Alice.
  EXPECT_TRUE(SETADDRESSBOOK("bob brown", nullptr));
  EXPECT_FALSE(IsAddressBookGroup("Solo"));
  EXPECT_EQ(lpAddrBookLast, nullptr);
  EXPECT_EQ(GETADDRESSBOOKGROUP("Friends", nullptr), 1);
  EXPECT_FALSE(SETADDRESSBOOK("bob brown", nullptr));
  // A group is deleted by its name through the same call.
  EXPECT_TRUE(SETADDRESSBOOK("friends", nullptr));
  EXPECT_FALSE(IsAddressBookGroup("Friends"));
}

TEST_F(AddrBookTest, InsertKeepsNameOrderAndEmptyNamesByAddress) {
  ASSERT_TRUE(InsertAddressBookEntry("m", "Mary", ""));
  ASSERT_TRUE(InsertAddressBookEntry("zz", "", ""));
  ASSERT_TRUE(InsertAddressBookEntry("aa", "", ""));
  ASSERT_TRUE(InsertAddressBookEntry("b", "bert", ""));
  EXPECT_STREQ(lpAddrBookLast->szAddress, "b");
  Lines order;
  for (LPADDRBOOKNODE n = lpAddrBook; n; n = n->lpNext) order.push_back(n->szAddress);
  // An entry without a name takes its place by address, mixed in with the names and ignoring case:
  // aa, bert, Mary, zz.
  EXPECT_EQ(order, (Lines{"aa", "b", "m", "zz"}));
}

TEST_F(AddrBookTest, AnEmptyBookDeletesTheFile) {
  BuildBook();
  ASSERT_EQ(SaveAddressBook(), 1);
  ASSERT_TRUE(Exists(BookPath()));
  ClearAddressBook();
  // Clearing counts as a change, so this save does not return 0. It removes the file instead of
  // writing an empty one.
  EXPECT_EQ(SaveAddressBook(), 1);
  EXPECT_FALSE(Exists(BookPath()));
}

TEST_F(AddrBookTest, AFailedSaveKeepsTheOldFile) {
  using platform::faults::Op;
  BuildBook();
  ASSERT_EQ(SaveAddressBook(), 1);
  const std::string old = Slurp(BookPath());
  struct Case {
    const char* what;
    std::function<void()> fault;
  } cases[] = {
      {"create", [] { platform::faults::FailNth(Op::Create, 1); }},
      {"write", [] { platform::faults::FailNth(Op::Write, 1); }},
      {"short write", [] { platform::faults::ShortenNth(1, 100); }},
      {"disk full", [] { platform::faults::DiskFullAfter(300); }},
      {"close", [] { platform::faults::FailNth(Op::Close, 1); }},
      {"rename", [] { platform::faults::FailNth(Op::Rename, 1); }},
  };
  for (const auto& c : cases) {
    // Each round adds an entry so that there is something to save. The entries pile up in memory,
    // and the save after the loop writes all of them, ending with "rename".
    ASSERT_TRUE(InsertAddressBookEntry(c.what, c.what, ""));
    platform::faults::Reset();
    c.fault();
    EXPECT_EQ(SaveAddressBook(), -1) << c.what;
    platform::faults::Reset();
    EXPECT_EQ(Slurp(BookPath()), old) << c.what;
    // The book must stay marked as changed, or the next SaveAddressBook would return 0 and the
    // edits would be lost.
    EXPECT_TRUE(fAddrBookDirty) << c.what;
    EXPECT_FALSE(Exists(base_ + "/c/TIVOR/DATA/ADDRBOOK/ADDRBOOK.TMP")) << c.what;
    EXPECT_TRUE(EventLogHas("Address book: not saved")) << c.what;
  }
  EXPECT_EQ(SaveAddressBook(), 1);
  Reload();
  EXPECT_TRUE(FindEntryByFullName("rename", nullptr));
}

TEST_F(AddrBookTest, ABookNotLoadedWholeIsNotSavedOverItsFile) {
  BuildBook();
  ASSERT_EQ(SaveAddressBook(), 1);
  const std::string old = Slurp(BookPath());
  ClearAddressBook();
  AllocFailNth(3);  // runs out of memory part way through the file
  EXPECT_FALSE(LoadAddressBook());
  // Ends the allocation failures, so that the insert below works and the save is refused for the
  // incomplete load alone.
  AllocFailNth(0);
  ASSERT_TRUE(InsertAddressBookEntry("new", "New", ""));
  // Part of the entries never reached memory, and writing this book would replace the full file
  // with the partial one. A complete load lifts the block.
  EXPECT_EQ(SaveAddressBook(), -1);
  EXPECT_EQ(Slurp(BookPath()), old);
  Reload();
  EXPECT_EQ(Dump().size(), 4u);
}

TEST_F(AddrBookTest, SaveAtEveryCrashPointLeavesTheOldBookOrTheNewOne) {
  BuildBook();
  ASSERT_EQ(SaveAddressBook(), 1);
  const std::string old = Slurp(BookPath());
  std::string fresh;
  tivortest::CrashPoints run;
  run.what = "SaveAddressBook";
  // Runs before each attempt. The faults are reset first so that they cannot hit the restoring
  // writes, and a temporary file from an interrupted save is removed.
  run.restore = [&] {
    platform::faults::Reset();
    Put(BookPath(), old);
    std::filesystem::remove(base_ + "/c/TIVOR/DATA/ADDRBOOK/ADDRBOOK.TMP");
    Reload();
  };
  run.op = [&] {
    ASSERT_TRUE(InsertAddressBookEntry("carol", "Carol Crane", "5"));
    ASSERT_TRUE(ADDADDRESSBOOKGROUPITEM("Friends", "Carol Crane"));
    SaveAddressBook();
  };
  // Captures the finished new book, the only other content that check accepts besides the old one.
  run.counted = [&] { fresh = Slurp(BookPath()); };
  run.check = [&](int k) {
    std::string now = Slurp(BookPath());
    EXPECT_TRUE(now == old || now == fresh) << "crash point " << k;
    platform::faults::Reset();
    Reload();
    // The old book has 4 lines and the new one 5, so fewer than 4 means that something was lost.
    EXPECT_GE(Dump().size(), 4u) << "crash point " << k;
  };
  int n = 0;
  tivortest::EveryCrashPoint(run, &n);
  EXPECT_GE(n, 3);
  // If both versions were equal, the old-or-new check above would prove nothing.
  EXPECT_NE(fresh, old);
}

TEST_F(AddrBookTest, TheChangeHookHearsEveryChange) {
  // The hook is a plain function pointer, so its lambda cannot capture a local. The counter is
  // static instead and is set to 0 before use.
  static int calls;
  calls = 0;
  lpfnAddrBookChanged = [] { ++calls; };
  BuildBook();
  int after = calls;
  // BuildBook makes six changes: three inserts, one new group and two members.
  EXPECT_GE(after, 6);
  SETADDRESSBOOK("Bob Brown", nullptr);
  DELETEADDRESSBOOKGROUP("Friends");
  // One call for each deletion, although removing Bob also changes the group he belonged to.
  EXPECT_EQ(calls, after + 2);
}

TEST_F(AddrBookTest, TheResumeIndexAsksTheBookForFullNames) {
  ASSERT_TRUE(InsertAddressBookEntry("alice", "Alice Archer", ""));
  char sz[80];
  // The lookup goes by address, ignores case and copies the full name into the caller's buffer.
  ASSERT_TRUE(AddressBookFullName("ALICE", sz, sizeof sz));
  EXPECT_STREQ(sz, "Alice Archer");
  EXPECT_FALSE(AddressBookFullName("nobody", sz, sizeof sz));
}

}  // namespace

namespace {

// Whatever addrbook.dat holds, loading it is bounded by its fields and the book
// that results saves and loads back as it is.
TEST_F(AddrBookTest, DamagedFilesLoadWithinTheirFields) {
  // A fixed seed gives the same 40 files on every run, so a failure can be repeated from the
  // printed index.
  std::mt19937 rng(11);
  for (int i = 0; i < 40; ++i) {
    std::string bytes(50 + rng() % 3000, '\0');
    // About three bytes in four are lower-case letters and the rest can take any value,
    // terminators included. File lengths run from 50 to 3049 bytes.
    for (auto& c : bytes) c = (char)(rng() % 4 ? 'a' + rng() % 26 : rng() & 0xFF);
    // Small member counts, so that the records line up now and then.
    if (bytes.size() > 103) {
      bytes[0] = (char)(rng() % 2);
      bytes[1] = 0;
      bytes[101] = (char)(rng() % 5);
      bytes[102] = 0;
    }
    Put(BookPath(), bytes);
    ClearAddressBook();
    fAddrBookDirty = FALSE;
    // Damage is not an error for the loader: it takes what it can read and still returns TRUE.
    ASSERT_TRUE(LoadAddressBook()) << i;
    for (LPADDRBOOKNODE n = lpAddrBook; n; n = n->lpNext) {
      ASSERT_LE(std::strlen(n->szName), (size_t)AB_GROUPNAME_MAX) << i;
      ASSERT_LE(std::strlen(n->szAddress), (size_t)AB_ADDRESS_MAX) << i;
      ASSERT_LE(std::strlen(n->szFax), (size_t)AB_FAX_MAX) << i;
    }
    Lines loaded = Dump();
    // Loading may leave the book unmarked, and an unmarked book would make SaveAddressBook return
    // 0.
    fAddrBookDirty = TRUE;
    // An empty book has no file to read back, since saving it deletes the file.
    if (!lpAddrBook) continue;
    ASSERT_EQ(SaveAddressBook(), 1) << i;
    Reload();
    EXPECT_EQ(Dump().size(), loaded.size()) << i;
  }
}

}  // namespace
