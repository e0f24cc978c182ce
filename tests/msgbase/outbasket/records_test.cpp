// Object records: every type's builder against a record written by hand from the
// layouts, the round trip through the files, the row texts and the checks.
#include <functional>

#include "ob_fixture.h"

namespace {

// A type number paired with a call that builds a record of that type into a raw buffer. The buffer
// must hold OBJ_MAX_SIZE bytes, because the caller does not know the record's struct.
struct Built {
  int type;
  std::function<void(BYTE*)> build;
};

// One sample for each type from 0 to 39 except 31, which has no record. A new type needs a line
// here, a section of its number in records.hex and a higher count in the layout test. The list is
// built on the first call and shared by the tests, so the reference stays valid.
const std::vector<Built>& AllTypes() {
  static const std::vector<Built> v = {
      {0, [](BYTE* p) { BuildMailObject((MAILOBJ*)p, "alice bob", "carol", "Hi", "id@x", MAILF_NOCOPY); }},
      {1, [](BYTE* p) { BuildCommentObject((COMMENTOBJ*)p, "vab", "chat", 1234); }},
      {2, [](BYTE* p) { BuildSayObject((SAYOBJ*)p, "vab", "chat", "Title"); }},
      {3, [](BYTE* p) { BuildFaxObject((FAXOBJ*)p, FAXO_NOCOVER | FAXO_HIRES, "5551234", "Bob", "Me", "Subj"); }},
      {4, [](BYTE* p) { BuildResumeObject((RESUMEOBJ*)p, OBJ_GETRESUME, "bob", "BOB.RSM"); }},
      {5, [](BYTE* p) { BuildPlainObject((OBJHEADER*)p, OBJ_GETCONFLIST); }},
      {6, [](BYTE* p) { BuildFileListObject((FILELISTOBJ*)p, "vab", "files", "FILES.FLS"); }},
      {7,
       [](BYTE* p) {
         BuildDownloadObject((DOWNLOADOBJ*)p, "vab", "files", "prog.zip", "PROG.ZIP", "C:\\DOWN", DLF_NOTMEMBER);
       }},
      {8, [](BYTE* p) { BuildConfNameObject((CONFNAMEOBJ*)p, OBJ_JOIN, "vab/chat"); }},
      {9, [](BYTE* p) { BuildConfNameObject((CONFNAMEOBJ*)p, OBJ_RESIGN, "vab"); }},
      {10, [](BYTE* p) { BuildCopyMsgObject((COPYMSGOBJ*)p, 77, "dst", "dt", "src", "st"); }},
      {11, [](BYTE* p) { BuildResumeObject((RESUMEOBJ*)p, OBJ_PUTRESUME, "me", "ME.RSM"); }},
      {12, [](BYTE* p) { BuildWithdrawObject((WITHDRAWOBJ*)p, 99, "vab", "chat"); }},
      {13,
       [](BYTE* p) {
         BuildBinmailObject((BINMAILOBJ*)p, "C:\\F.BIN", "bob carol", 1000, BMF_COVERNOTE | BMF_UPLOADFIRST);
       }},
      {14, [](BYTE* p) { BuildMailUploadObject((MAILUPLOADOBJ*)p, "C:\\UP.TXT"); }},
      {15, [](BYTE* p) { BuildMailDownloadObject((MAILDOWNLOADOBJ*)p, "f.txt", "F.TXT", "C:\\DOWN"); }},
      {16, [](BYTE* p) { BuildMailEraseObject((MAILERASEOBJ*)p, "old.txt"); }},
      {17, [](BYTE* p) { BuildPlainObject((OBJHEADER*)p, OBJ_MAILDIR); }},
      {18,
       [](BYTE* p) { BuildScriptObject((SCRIPTOBJ*)p, OBJ_SCRIPT, "C:\\TIVOR\\SCRIPTS\\JOIN.000", "Join script"); }},
      {19, [](BYTE* p) { BuildUploadObject((UPLOADOBJ*)p, "vab", "files", "C:\\UP\\A.ZIP"); }},
      {20, [](BYTE* p) { BuildNewsgroupObject((NEWSGROUPOBJ*)p, OBJ_JOINNEWS, "comp.lang.c"); }},
      {21, [](BYTE* p) { BuildNewsgroupObject((NEWSGROUPOBJ*)p, OBJ_RESIGNNEWS, "alt.test"); }},
      {22, [](BYTE* p) { BuildScriptObject((SCRIPTOBJ*)p, OBJ_SVCSCRIPT, "SVC.001", "Service"); }},
      {23, [](BYTE* p) { BuildIndexSearchObject((INDEXSEARCHOBJ*)p, "games", "chess", 50); }},
      {24,
       [](BYTE* p) { BuildIndexDownloadObject((INDEXDOWNLOADOBJ*)p, "games", "chess.zip", "CHESS.ZIP", "C:\\DOWN"); }},
      {25, [](BYTE* p) { BuildRetrieveObject((RETRIEVEOBJ*)p, 10, 20, "vab", "chat"); }},
      {26, [](BYTE* p) { BuildMailExportObject((MAILEXPORTOBJ*)p, "vab", "chat", "f.txt", MEF_ERASE); }},
      {27, [](BYTE* p) { BuildPartListObject((PARTLISTOBJ*)p, "vab"); }},
      {28, [](BYTE* p) { BuildParticipantsObject((PARTICIPANTSOBJ*)p, OBJ_ADDPART, "vab", "bob carol"); }},
      {29, [](BYTE* p) { BuildParticipantsObject((PARTICIPANTSOBJ*)p, OBJ_REMOVEPART, "vab", "bob carol"); }},
      {30, [](BYTE* p) { BuildUsenetObject((USENETOBJ*)p, "comp.lang.c", "Q", "abc@def"); }},
      {32, [](BYTE* p) { BuildPlainObject((OBJHEADER*)p, OBJ_GETHELPLIST); }},
      {33, [](BYTE* p) { BuildHelpObject((HELPOBJ*)p, "mail"); }},
      {34, [](BYTE* p) { BuildParticipantsObject((PARTICIPANTSOBJ*)p, OBJ_REMOVEMOD, "vab", "bob carol"); }},
      {35, [](BYTE* p) { BuildParticipantsObject((PARTICIPANTSOBJ*)p, OBJ_ADDMOD, "vab", "bob carol"); }},
      {36, [](BYTE* p) { BuildPlainObject((OBJHEADER*)p, OBJ_GETNEWSLIST); }},
      {37, [](BYTE* p) { BuildPlainObject((OBJHEADER*)p, OBJ_GETUSERLIST); }},
      {38, [](BYTE* p) { BuildMailRenameObject((MAILRENAMEOBJ*)p, "a.txt", "b.txt"); }},
      {39, [](BYTE* p) { BuildScriptObject((SCRIPTOBJ*)p, OBJ_STARTSCRIPT, "START.001", "Start"); }},
  };
  return v;
}

// Returns the record as a string of exactly the size the type table gives. The buffer is 8 bytes
// longer than the largest record, so buf[size] is a valid guard byte even for that one: a comment
// of 114 bytes is guarded by buf[114]. A byte the builder forgets stays 0xAA and shows up in the
// comparison with the fixture.
std::string Build(const Built& b) {
  BYTE buf[OBJ_MAX_SIZE + 8];
  memset(buf, 0xAA, sizeof buf);  // the builder must clear what it owns
  b.build(buf);
  WORD size = GetObjTypeSize(b.type);
  EXPECT_EQ(buf[size], 0xAA) << "type " << b.type << " wrote past its record";
  return std::string(reinterpret_cast<char*>(buf), size);
}

using ObjectRecordsTest = OutBasketTest;

TEST_F(ObjectRecordsTest, EveryTypeBuildsTheBytesOfItsLayout) {
  // The numbers 0 to 39 make 40, less the unused 31. The count catches a line dropped from the
  // table, which the loop alone would not notice.
  ASSERT_EQ(AllTypes().size(), 39u);
  for (const auto& b : AllTypes()) {
    std::string want = FixtureBytes("records.hex", std::to_string(b.type));
    // The fixture's own length is checked first, so that a slip in the hand-written bytes is not
    // taken for a wrong builder.
    EXPECT_EQ(want.size(), GetObjTypeSize(b.type)) << "fixture of type " << b.type;
    EXPECT_EQ(Build(b), want) << "type " << b.type;
    // The check runs on the hand-written bytes, not on the built ones, so it is tested against the
    // layout independently of the builders.
    EXPECT_EQ(CheckObjectRecord(reinterpret_cast<const BYTE*>(want.data()), want.size()), OC_OK) << b.type;
  }
}

TEST_F(ObjectRecordsTest, EveryTypeSurvivesTheFilesByteForByte) {
  std::vector<std::string> built;
  for (const auto& b : AllTypes()) {
    built.push_back(Build(b));
    // A null text is allowed for every type, also for those that normally carry one. The built
    // bytes are kept in queuing order, to be matched by position after the reload.
    ASSERT_NE(PUTOBJECT(0, built.back().data(), nullptr), nullptr) << "type " << b.type;
  }
  Reload();
  size_t i = 0;
  for (HOBJECT h = GETOUTBASKETOBJECT(0); h; h = GETOUTBASKETOBJECT(h), ++i) {
    ASSERT_LT(i, built.size());
    BYTE buf[OBJ_MAX_SIZE];
    GETOBJECTINFO(h, buf);
    const std::string& want = built[i];
    // Only the type byte and the body are compared. The rest of the header belongs to the store,
    // which stamps a date when it queues, so it may differ from what the builder wrote.
    EXPECT_EQ(buf[0], (BYTE)want[0]);
    EXPECT_EQ(std::string((char*)buf + OBJHEADER_SIZE, want.size() - OBJHEADER_SIZE), want.substr(OBJHEADER_SIZE))
        << "type " << (int)buf[0];
  }
  // The assertion in the loop catches a record too many; this one catches records lost at the end
  // of the list.
  EXPECT_EQ(i, built.size());
}

TEST_F(ObjectRecordsTest, StringsAreCutToTheirFields) {
  COMMENTOBJ c;
  // The record starts as uninitialised stack memory, here and in the second one below, so the
  // builder has to clear the bytes behind each string as well.
  BuildCommentObject(&c, "a-conference-name-longer-than-fifteen", "t", 5);
  EXPECT_EQ(std::string(c.szConference), "a-conference-n");  // 14 characters and the NUL
  EXPECT_EQ(CheckObjectRecord((const BYTE*)&c, sizeof c), OC_OK);
  // Two writers cutting the same long name give the same record, so FINDOBJECT matches.
  COMMENTOBJ d;
  BuildCommentObject(&d, "a-conference-name-longer-than-fifteen-too", "t", 5);
  // Both names share their first 14 characters, so the whole records must be equal, including the
  // bytes after each NUL. A leftover byte there would make two equal objects look different to a
  // comparison of bodies.
  EXPECT_EQ(memcmp(&c, &d, sizeof c), 0);
}

TEST_F(ObjectRecordsTest, StoreFilesReadAndWriteByteExact) {
  Put(Data(OUTBASKET_IDX), FixtureBytes("store.hex", "idx"));
  Put(Data(OUTBASKET_TXT), FixtureBytes("store.hex", "txt"));
  // External communications: the download's unavailable mark stands.
  ASSERT_TRUE(WritePrivateProfileString("Settings", "internalcomms", "0", szIniFile));
  // The setting has to be in the INI before this call, because the load sets or clears the
  // unavailable marks by the mode it finds there. In internal mode the flag checked below would be
  // gone.
  ASSERT_TRUE(LoadOutBasket());
  ASSERT_EQ(GETOBJECTCOUNT(), 3);
  HOBJECT a = GETOUTBASKETOBJECT(0), b = GETOUTBASKETOBJECT(a), c = GETOUTBASKETOBJECT(b);
  EXPECT_EQ(GETOUTBASKETOBJECTTYPE(a), OBJ_COMMENT);
  EXPECT_EQ(Flags(a), OF_HOLD | OF_KEEP);
  // The field is copied to a local first, since EXPECT_EQ takes its arguments by reference and a
  // packed field cannot be bound to one. The same goes for the date below.
  DWORD dwTo = reinterpret_cast<COMMENTOBJ*>(a->abRecord)->dwCommentTo;
  EXPECT_EQ(dwTo, 1234u);
  EXPECT_EQ(Text(a), "Thanks!\r\n");
  EXPECT_EQ(Flags(b), OF_UNAVAILABLE);
  EXPECT_EQ(Text(b), "<none>");
  WORD wDate = Header(c).wDate;
  // The date from the file must come through as it was; only queuing stamps a new one.
  EXPECT_EQ(wDate, 0x1CA6);
  EXPECT_EQ(Text(c), "Hello Bob\r\n");
  // Written back unchanged, the index is the same bytes.
  fOutBasketDirty = TRUE;
  ASSERT_TRUE(SaveOutBasket());
  EXPECT_EQ(Slurp(Data(OUTBASKET_IDX)), FixtureBytes("store.hex", "idx"));
  EXPECT_EQ(Slurp(Data(OUTBASKET_TXT)), FixtureBytes("store.hex", "txt"));
}

TEST_F(ObjectRecordsTest, RowTexts) {
  struct Case {
    std::function<void(BYTE*)> build;
    const char* want;
  };
  // Several pairs differ in one argument that changes the wording. A reply id turns "Mail to" into
  // "Reply to", equal first and last numbers give "message 1234" instead of a range, and an index
  // search with empty strings is shown as a request for the list of categories.
  const Case cases[] = {
      {[](BYTE* p) { BuildMailObject((MAILOBJ*)p, "bob", "", "Hi", "", 0); }, "Mail to bob - Hi"},
      {[](BYTE* p) { BuildMailObject((MAILOBJ*)p, "bob", "", "Re: Hi", "x@y", 0); }, "Reply to bob - Re: Hi"},
      {[](BYTE* p) { BuildCommentObject((COMMENTOBJ*)p, "vab", "chat", 1234); }, "Comment to message 1234 in vab/chat"},
      {[](BYTE* p) { BuildSayObject((SAYOBJ*)p, "vab", "chat", "News"); }, "New message in vab/chat - News"},
      {[](BYTE* p) { BuildFaxObject((FAXOBJ*)p, 0, "555", "Bob", "Me", "Order"); }, "Fax to 555 - Order"},
      {[](BYTE* p) { BuildPlainObject((OBJHEADER*)p, OBJ_GETCONFLIST); }, "Download full conference list"},
      {[](BYTE* p) { BuildDownloadObject((DOWNLOADOBJ*)p, "vab", "files", "a.zip", "A.ZIP", "C:\\", 0); },
       "Download file 'a.zip' from vab/files"},
      {[](BYTE* p) { BuildCopyMsgObject((COPYMSGOBJ*)p, 7, "d", "dt", "s", "st"); },
       "Copy message 7 from s/st to d/dt"},
      {[](BYTE* p) { BuildScriptObject((SCRIPTOBJ*)p, OBJ_SVCSCRIPT, "X.001", "Nightly"); }, "Nightly"},
      {[](BYTE* p) { BuildIndexSearchObject((INDEXSEARCHOBJ*)p, "games", "chess", 10); },
       "Search index category 'games' for 'chess'"},
      {[](BYTE* p) { BuildIndexSearchObject((INDEXSEARCHOBJ*)p, "", "", 0); }, "Download list of index categories"},
      {[](BYTE* p) { BuildRetrieveObject((RETRIEVEOBJ*)p, 1234, 1234, "vab", "chat"); },
       "Retrieve message 1234 from vab/chat"},
      {[](BYTE* p) { BuildRetrieveObject((RETRIEVEOBJ*)p, 10, 20, "vab", "chat"); },
       "Retrieve messages 10 to 20 from vab/chat"},
      {[](BYTE* p) { BuildParticipantsObject((PARTICIPANTSOBJ*)p, OBJ_ADDMOD, "vab", "bob"); },
       "Add 'bob' as moderator(s) to vab"},
      {[](BYTE* p) { BuildUsenetObject((USENETOBJ*)p, "alt.test", "Hi", ""); }, "Usenet message to alt.test - Hi"},
      {[](BYTE* p) { BuildUsenetObject((USENETOBJ*)p, "alt.test", "Re: Hi", "a@b"); },
       "Usenet reply to alt.test - Re: Hi"},
      {[](BYTE* p) { BuildMailRenameObject((MAILRENAMEOBJ*)p, "a", "b"); }, "Rename file 'a' to 'b' in mail directory"},
  };
  for (const auto& c : cases) {
    BYTE buf[OBJ_MAX_SIZE];
    c.build(buf);
    char row[200];
    FormatObjectRow(buf, row, sizeof row);
    EXPECT_STREQ(row, c.want);
  }
  // Every type has a row text, and a short buffer is never overrun.
  for (const auto& b : AllTypes()) {
    std::string rec = Build(b);
    char row[200];
    FormatObjectRow((const BYTE*)rec.data(), row, sizeof row);
    EXPECT_NE(row[0], 0) << "type " << b.type;
    char small[8];
    memset(small, 'x', sizeof small);
    // The buffer has 8 bytes but is announced as 5, so at most 4 characters and a NUL may be
    // written. It is filled with 'x' beforehand, so the NUL that strlen finds has to come from the
    // formatter.
    FormatObjectRow((const BYTE*)rec.data(), small, 5);
    EXPECT_LT(strlen(small), 5u);
  }
}

TEST_F(ObjectRecordsTest, ChecksFindBadRecords) {
  COMMENTOBJ c = Comment(5);
  auto* p = reinterpret_cast<BYTE*>(&c);
  EXPECT_EQ(CheckObjectRecord(p, sizeof c), OC_OK);
  // Two ways of being short: 16 bytes, and 113 bytes of a record whose header says 114.
  EXPECT_EQ(CheckObjectRecord(p, 16), OC_SHORT);
  EXPECT_EQ(CheckObjectRecord(p, sizeof c - 1), OC_SHORT);
  // The first byte is the type and the next two are the size, low byte first, so 17, 0 means 17.
  // That agrees with the array's length and leaves the type as the only thing wrong. Type 31 is
  // the gap in the table and 40 is one past its end.
  BYTE t31[17] = {31, 17, 0};
  EXPECT_EQ(CheckObjectRecord(t31, sizeof t31), OC_BADTYPE);
  BYTE t40[17] = {40, 17, 0};
  EXPECT_EQ(CheckObjectRecord(t40, sizeof t40), OC_BADTYPE);
  // The buffer still has all 114 bytes, so the record is not short; its stated size merely
  // disagrees with that of its type.
  c.hdr.wSize = 113;
  EXPECT_EQ(CheckObjectRecord(p, sizeof c), OC_BADSIZE);
  // The right size is put back, or the next check would stop at the size and not get as far as the
  // strings.
  c.hdr.wSize = 114;
  memset(c.szTopic, 'x', sizeof c.szTopic);
  EXPECT_EQ(CheckObjectRecord(p, sizeof c), OC_UNTERMINATED);
  // One field lacks its NUL. The repair gives up the field's last character for it, which leaves
  // 77 of the 'x' characters and a record that passes.
  EXPECT_EQ(TerminateObjectStrings(p), 1);
  EXPECT_EQ(CheckObjectRecord(p, sizeof c), OC_OK);
  EXPECT_EQ(strlen(c.szTopic), 77u);
}

TEST_F(ObjectRecordsTest, TypeTableGroupsAndExternalUse) {
  // Success groups and external use as the service needs them.
  const int batch[] = {1, 2, 4, 6, 8, 9, 10, 12, 22, 25, 27, 32, 33};
  const int external[] = {0, 1, 2, 3, 4, 6, 8, 9, 10, 12, 19, 22, 25, 27, 32, 33};
  // The loop goes one past the last type, so that both the gap at 31 and the number 40 are shown
  // to give no table entry.
  for (int t = 0; t <= 40; ++t) {
    const OBJTYPEINFO* i = GetObjTypeInfo(t);
    if (t == 31 || t == 40) {
      EXPECT_EQ(i, nullptr);
      continue;
    }
    ASSERT_NE(i, nullptr) << t;
    // A type named by no branch falls through to SG_RUNNING. The download, type 7, is one of
    // these: each such object gets a success id of its own instead of sharing its group's.
    int want = std::count(std::begin(batch), std::end(batch), t) ? SG_BATCH
               : (t == 23 || t == 24)                            ? SG_INDEX
               : (t == 0 || t == 3)                              ? SG_MAIL
               : t == 30                                         ? SG_USENET
                                                                 : SG_RUNNING;
    EXPECT_EQ(i->bGroup, want) << "type " << t;
    // Both sides are cast to bool, because std::count returns a number and only zero or not zero
    // matters.
    EXPECT_EQ((bool)IsObjTypeExternal(t), (bool)std::count(std::begin(external), std::end(external), t)) << t;
    EXPECT_EQ((bool)i->fEditable, t == 0 || t == 1 || t == 2 || t == 3 || t == 19 || t == 30) << t;
  }
}

}  // namespace
