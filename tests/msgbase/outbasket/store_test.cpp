// The out-basket store: queuing, finding, replacing, removing, the success groups
// and script generations, the communications mode, the compaction, and what the
// load does with damaged or leftover files.
#include "ob_fixture.h"

#include "platform/dos/faults.h"

namespace {

using OutBasketStoreTest = OutBasketTest;

// Records go to the index and texts to a second file, and each header holds the offset of its
// text. The test checks both files directly, then that a load from them gives the same list.
TEST_F(OutBasketStoreTest, QueuedObjectsPersistWithTheirTexts) {
  COMMENTOBJ c = Comment(10);
  MAILOBJ m = Mail("bob");
  HOBJECT a = PUTOBJECT(0, &c, "first\r\n");
  HOBJECT b = PUTOBJECT(0, &m, "second\r\n");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GETOBJECTCOUNT(), 2);
  EXPECT_EQ(TextOffset(a), 0u);
  // The texts lie end to end with nothing between them: "first\r\n" has 7 bytes, so the second
  // text starts at 7.
  EXPECT_EQ(TextOffset(b), 7u);
  EXPECT_EQ(Slurp(Data(OUTBASKET_TXT)), "first\r\nsecond\r\n");
  // The index is the bare records one after another, 114 bytes for the comment and 425 for the
  // mail, with no file header.
  EXPECT_EQ((long)std::filesystem::file_size(Data(OUTBASKET_IDX)), 114 + 425);
  EXPECT_NE(Date(a), 0);  // stamped
  auto before = Items();
  Reload();
  EXPECT_EQ(Items(), before);
  EXPECT_EQ(Text(GETOUTBASKETOBJECT(0)), "first\r\n");
}

// Removing many at once: each live object of the array goes once (a handle given
// twice, a null or one that is no object is passed over) and the files are saved once.
TEST_F(OutBasketStoreTest, RemovingManyDropsEachLiveObjectOnceWithOneSave) {
  MAILOBJ m1 = Mail("alice"), m2 = Mail("bob"), m3 = Mail("carol");
  HOBJECT a = PUTOBJECT(0, &m1, "one"), b = PUTOBJECT(0, &m2, "two"), c = PUTOBJECT(0, &m3, "three");
  ASSERT_TRUE(a && b && c);
  // A zeroed node that was never queued. RemoveObjects must find out that it is not in the list
  // and pass over it.
  OBJNODE stranger{};
  HOBJECT list[] = {c, a, nullptr, c, &stranger};
  // The operation count starts afresh here, so that the three puts above are not part of it.
  platform::faults::Reset();
  EXPECT_TRUE(RemoveObjects(list, 5));
  // The limit is for the whole call. Saving after each object would repeat the file operations for
  // the second one.
  EXPECT_LE(platform::faults::MutatingOps(), 4) << "one save, not one per object";
  EXPECT_EQ(GETOBJECTCOUNT(), 1);
  EXPECT_EQ(GETOUTBASKETOBJECT(0), b);
  Reload();
  EXPECT_EQ(GETOBJECTCOUNT(), 1);
  EXPECT_NE(FINDOBJECT(&m2), nullptr);
  EXPECT_EQ(FINDOBJECT(&m1), nullptr);
  EXPECT_EQ(FINDOBJECT(&m3), nullptr);
  EXPECT_EQ(Text(GETOUTBASKETOBJECT(0)), "two");
}

TEST_F(OutBasketStoreTest, FindMatchesTypeAndBodyButNotTextOrHeader) {
  COMMENTOBJ c = Comment(10);
  HOBJECT a = PUTOBJECT(0, &c, "one text");
  ASSERT_NE(a, nullptr);
  COMMENTOBJ again = Comment(10);
  again.hdr.bFlags = OF_HOLD;  // header fields take no part
  EXPECT_EQ(FINDOBJECT(&again), a);
  // Queuing with a null handle does not look for an equal object, so the list now holds two with
  // the same body. A caller that wants only one has to ask FINDOBJECT first.
  HOBJECT dup = PUTOBJECT(0, &again, "another text");
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(FINDOBJECT(&again), a) << "the first in list order";
  COMMENTOBJ other = Comment(11);
  EXPECT_EQ(FINDOBJECT(&other), nullptr);
  // Two resigns of one conference are one object; a join of it is another.
  CONFNAMEOBJ r1, r2, j;
  BuildConfNameObject(&r1, OBJ_RESIGN, "vab");
  BuildConfNameObject(&r2, OBJ_RESIGN, "vab");
  BuildConfNameObject(&j, OBJ_JOIN, "vab");
  HOBJECT r = PUTOBJECT(0, &r1, nullptr);
  EXPECT_EQ(FINDOBJECT(&r2), r);
  // The join has the same conference name in its body as the queued resign, so only the type keeps
  // the two apart.
  EXPECT_EQ(FINDOBJECT(&j), nullptr);
}

TEST_F(OutBasketStoreTest, ReplaceKeepsHoldKeepPlaceAndSuccessId) {
  DOWNLOADOBJ d1 = Download("a.zip");
  SAYOBJ s;
  BuildSayObject(&s, "vab", "chat", "Title");
  DOWNLOADOBJ d2 = Download("b.zip");
  PUTOBJECT(0, &d1, nullptr);
  HOBJECT h = PUTOBJECT(0, &s, "old text");
  PUTOBJECT(0, &d2, nullptr);
  // The flags are written straight into the record in memory. They reach the file only through the
  // save that the replacement below makes.
  OBJHEADER x = Header(h);
  x.bFlags |= OF_HOLD | OF_KEEP;
  WriteObjHeader(h->abRecord, &x);
  WORD id = h->wSuccessId;

  SAYOBJ edited;
  BuildSayObject(&edited, "vab", "chat", "New title");  // flags 0
  // A replacement gives back the same handle, so a caller may go on using the one it has. The
  // flags of the new record are 0, yet hold and keep must survive because they are taken over from
  // the old one.
  ASSERT_EQ(PUTOBJECT(h, &edited, "new text"), h);
  EXPECT_EQ(Flags(h), OF_HOLD | OF_KEEP);
  EXPECT_EQ(h->wSuccessId, id);
  // The object was queued second and must still be second, after the first download.
  EXPECT_EQ(GETOUTBASKETOBJECT(GETOUTBASKETOBJECT(0)), h);
  EXPECT_EQ(Text(h), "new text");
  EXPECT_STREQ(reinterpret_cast<SAYOBJ*>(h->abRecord)->szTitle, "New title");
  Reload();
  HOBJECT r = GETOUTBASKETOBJECT(GETOUTBASKETOBJECT(0));
  EXPECT_EQ(Flags(r), OF_HOLD | OF_KEEP);
  EXPECT_EQ(Text(r), "new text");
}

TEST_F(OutBasketStoreTest, BadRecordsAreRefusedAndNothingChanges) {
  COMMENTOBJ good = Comment(1);
  HOBJECT h = PUTOBJECT(0, &good, "keep me");
  ASSERT_NE(h, nullptr);
  // Both files are kept as they are now. A refused call must not even append a text, which a look
  // at the list alone would not show.
  std::string idx = Slurp(Data(OUTBASKET_IDX)), txt = Slurp(Data(OUTBASKET_TXT));

  COMMENTOBJ badSize = Comment(2);
  // The header claims 200 bytes where a comment record has 114.
  badSize.hdr.wSize = 200;
  COMMENTOBJ unterminated = Comment(3);
  memset(unterminated.szTopic, 'x', sizeof unterminated.szTopic);
  BYTE t31[17] = {31, 17, 0};
  SAYOBJ say;
  BuildSayObject(&say, "vab", "chat", "T");
  // 70000 characters is above 65536, so the text is too long although its record is good.
  std::string bigText(70000, 'x');
  EXPECT_EQ(PUTOBJECT(0, &badSize, nullptr), nullptr);
  EXPECT_EQ(PUTOBJECT(0, &unterminated, nullptr), nullptr);
  EXPECT_EQ(PUTOBJECT(0, t31, nullptr), nullptr);
  EXPECT_EQ(PUTOBJECT(0, nullptr, nullptr), nullptr);
  EXPECT_EQ(PUTOBJECT(h, &say, "x"), nullptr) << "a replacement of another type";
  EXPECT_EQ(PUTOBJECT(0, &good, bigText.c_str()), nullptr) << "a text of 64 KB";
  // The address of a plain record, passed off as a handle. Putting, removing and enumerating must
  // each see that it is no node of the list and return null or FALSE.
  HOBJECT stale = reinterpret_cast<HOBJECT>(&good);
  EXPECT_EQ(PUTOBJECT(stale, &good, "x"), nullptr);
  EXPECT_FALSE(REMOVEOBJECT(stale));
  EXPECT_EQ(GETOUTBASKETOBJECT(stale), nullptr);
  EXPECT_EQ(GETOBJECTCOUNT(), 1);
  EXPECT_EQ(Text(h), "keep me");
  EXPECT_EQ(Slurp(Data(OUTBASKET_IDX)), idx);
  EXPECT_EQ(Slurp(Data(OUTBASKET_TXT)), txt);
  EXPECT_NE(Events().find("refused"), std::string::npos);
}

TEST_F(OutBasketStoreTest, TextWriteFailureFailsPutAndKeepsTheOldSet) {
  COMMENTOBJ c = Comment(1);
  ASSERT_NE(PUTOBJECT(0, &c, "old"), nullptr);
  auto before = Items();
  std::string idx = Slurp(Data(OUTBASKET_IDX));
  struct Case {
    const char* name;
    std::function<void()> fault;
  };
  // The cases follow the order of a save: the first write is the text, the second is the index,
  // and the first rename puts the new index in place. The text has 22 characters, so a disk that
  // is full after 10 bytes runs out in the middle of it.
  const Case cases[] = {
      {"failed text write", [] { platform::faults::FailNth(platform::faults::Op::Write, 1, 29); }},
      {"short text write", [] { platform::faults::ShortenNth(1, 3); }},
      {"disk full", [] { platform::faults::DiskFullAfter(10); }},
      {"failed index write", [] { platform::faults::FailNth(platform::faults::Op::Write, 2, 29); }},
      {"failed index rename", [] { platform::faults::FailNth(platform::faults::Op::Rename, 1); }},
  };
  for (const auto& k : cases) {
    platform::faults::Reset();
    k.fault();
    SAYOBJ s;
    BuildSayObject(&s, "vab", "chat", "lost?");
    EXPECT_EQ(PUTOBJECT(0, &s, "a long enough new text"), nullptr) << k.name;
    // The faults are cleared before anything is looked at, so that one left over cannot hit the
    // checks themselves.
    platform::faults::Reset();
    EXPECT_EQ(Items(), before) << k.name;
    EXPECT_EQ(Slurp(Data(OUTBASKET_IDX)), idx) << k.name;
    // A replacement that cannot be saved leaves the object as it was.
    k.fault();
    COMMENTOBJ edit = Comment(1);
    EXPECT_EQ(PUTOBJECT(GETOUTBASKETOBJECT(0), &edit, "a long enough new text"), nullptr) << k.name;
    platform::faults::Reset();
    EXPECT_EQ(Items(), before) << k.name;
  }
  // No half-finished new index may stay behind after any of the failures.
  EXPECT_FALSE(Exists(Data(OUTBASKET_NEW)));
  Reload();
  EXPECT_EQ(Items(), before);
}

TEST_F(OutBasketStoreTest, RemoveAndTheLastRemovalDeletesBothFiles) {
  COMMENTOBJ c = Comment(1);
  MAILOBJ m = Mail("bob");
  HOBJECT a = PUTOBJECT(0, &c, "a");
  HOBJECT b = PUTOBJECT(0, &m, "b");
  EXPECT_TRUE(REMOVEOBJECT(a));
  EXPECT_EQ(GETOBJECTCOUNT(), 1);
  EXPECT_EQ(GETOUTBASKETOBJECT(0), b);
  // While one object is left the index stays; only the removal of the last one deletes the pair.
  EXPECT_TRUE(Exists(Data(OUTBASKET_IDX)));
  EXPECT_TRUE(REMOVEOBJECT(b));
  EXPECT_EQ(GETOBJECTCOUNT(), 0);
  EXPECT_FALSE(Exists(Data(OUTBASKET_IDX)));
  EXPECT_FALSE(Exists(Data(OUTBASKET_TXT)));
  // Missing files are an empty out-basket, not an error: Reload asserts that the load succeeds.
  Reload();
  EXPECT_EQ(GETOBJECTCOUNT(), 0);
}

TEST_F(OutBasketStoreTest, RemoveThatCannotSaveReportsFailureAndRetries) {
  COMMENTOBJ c = Comment(1);
  MAILOBJ m = Mail("bob");
  HOBJECT a = PUTOBJECT(0, &c, "a");
  PUTOBJECT(0, &m, "b");
  platform::faults::FailNth(platform::faults::Op::Rename, 1);
  // Unlike a failed put, a failed removal is not undone. The object is gone from the list, FALSE
  // says only that the files do not show it yet, and the dirty flag keeps the save pending. The
  // later save then writes the list without it.
  EXPECT_FALSE(REMOVEOBJECT(a));
  platform::faults::Reset();
  EXPECT_TRUE(fOutBasketDirty);
  EXPECT_TRUE(SaveOutBasket());
  Reload();
  EXPECT_EQ(GETOBJECTCOUNT(), 1);
  EXPECT_EQ(Text(GETOUTBASKETOBJECT(0)), "b");
}

TEST_F(OutBasketStoreTest, SuccessIdsByGroup) {
  DOWNLOADOBJ d1 = Download("a.zip"), d2 = Download("b.zip");
  MAILOBJ m = Mail("bob");
  COMMENTOBJ c = Comment(1);
  INDEXSEARCHOBJ ix;
  BuildIndexSearchObject(&ix, "games", "chess", 5);
  USENETOBJ u;
  BuildUsenetObject(&u, "alt.test", "Hi", "");
  // ResetState sets the counter to 5, so the two downloads get 5 and 6. The types queued after
  // them get the fixed id of their group and do not use up a number.
  HOBJECT hd1 = PUTOBJECT(0, &d1, nullptr), hd2 = PUTOBJECT(0, &d2, nullptr);
  EXPECT_EQ(hd1->wSuccessId, 5);
  EXPECT_EQ(hd2->wSuccessId, 6);
  EXPECT_EQ(PUTOBJECT(0, &m, "x")->wSuccessId, SG_MAIL);
  EXPECT_EQ(PUTOBJECT(0, &c, "x")->wSuccessId, SG_BATCH);
  EXPECT_EQ(PUTOBJECT(0, &ix, nullptr)->wSuccessId, SG_INDEX);
  EXPECT_EQ(PUTOBJECT(0, &u, "x")->wSuccessId, SG_USENET);
  // The acknowledgement of one download leaves the other.
  BeginScriptGeneration();
  for (HOBJECT h = GETOUTBASKETOBJECT(0); h; h = GETOUTBASKETOBJECT(h)) MarkObjectCarried(h);
  RemoveSucceededObjects(5);
  EXPECT_FALSE(IsObjectNode(hd1));
  EXPECT_TRUE(IsObjectNode(hd2));
  // A running id never wraps into the fixed groups.
  wNextSuccessId = 0xFFFF;
  DOWNLOADOBJ d3 = Download("c.zip"), d4 = Download("d.zip");
  EXPECT_EQ(PUTOBJECT(0, &d3, nullptr)->wSuccessId, 0xFFFF);
  EXPECT_EQ(PUTOBJECT(0, &d4, nullptr)->wSuccessId, 5);
}

// The connect run as far as the out-basket sees it: the generator writes a script
// and marks what it carried, the script's success lines remove it.
struct SuccessFlowTest : OutBasketStoreTest {
  // Queues a comment, whose type is in SG_BATCH, so one acknowledgement covers all objects made
  // here. The number goes into the body and keeps them distinct.
  HOBJECT Queue(DWORD n, const char* text = "text") {
    COMMENTOBJ c = Comment(n);
    return PUTOBJECT(0, &c, text);
  }
  // Starts a new generation and marks what a script would carry, in list order. Held, unavailable
  // and new objects are skipped. A kept object is marked like the others, so it is the removal
  // that has to spare it.
  static void GenerateScript() {
    BeginScriptGeneration();
    for (HOBJECT h = GETOUTBASKETOBJECT(0); h; h = GETOUTBASKETOBJECT(h))
      if (!(Header(h).bFlags & (OF_HOLD | OF_UNAVAILABLE | OF_NEW))) MarkObjectCarried(h);
  }
  // Adds flags to those already set and changes the record in memory only. They are in the file
  // after the next successful save, such as that of a later put.
  static void SetFlags(HOBJECT h, BYTE f) {
    OBJHEADER x = Header(h);
    x.bFlags |= f;
    WriteObjHeader(h->abRecord, &x);
  }
};

TEST_F(SuccessFlowTest, SuccessRemovesWhatTheScriptCarriedAndNothingElse) {
  HOBJECT plain = Queue(1), held = Queue(2), kept = Queue(3), unavailable = Queue(4), edited = Queue(5);
  SetFlags(held, OF_HOLD);
  SetFlags(kept, OF_KEEP);
  SetFlags(unavailable, OF_UNAVAILABLE);
  GenerateScript();
  // After the script was written: one queued outside a session, one edited.
  HOBJECT late = Queue(6);
  COMMENTOBJ e = Comment(5);
  // The edit keeps the handle but ends the carried state. The script still sends the old text, and
  // if its success removed the object the edited text would be lost unsent.
  ASSERT_EQ(PUTOBJECT(edited, &e, "edited after the script"), edited);
  EXPECT_TRUE(RemoveSucceededObjects(SG_BATCH));
  EXPECT_FALSE(IsObjectNode(plain));
  for (HOBJECT h : {held, kept, unavailable, edited, late}) EXPECT_TRUE(IsObjectNode(h));
  Reload();
  // Six were queued and only the plain one has gone. The reload made new nodes, so the handles
  // from above are no longer valid and the rest of the test only counts.
  EXPECT_EQ(GETOBJECTCOUNT(), 5);
  // The next script carries the late and the edited ones.
  GenerateScript();
  // Of the five, the late one, the edited one and the one that was unavailable are carried and
  // removed now, which leaves two.
  RemoveSucceededObjects(SG_BATCH);
  // Held and kept stay; the unavailable mark follows the mode at load (internal here).
  EXPECT_EQ(GETOBJECTCOUNT(), 2);
}

TEST_F(SuccessFlowTest, NoScriptWrittenMeansNothingIsRemoved) {
  Queue(1);
  // The object was never marked as carried, so an acknowledgement for its group leaves it alone.
  // Having nothing to remove still counts as success.
  EXPECT_TRUE(RemoveSucceededObjects(SG_BATCH));
  EXPECT_EQ(GETOBJECTCOUNT(), 1);
}

TEST_F(SuccessFlowTest, ObjectQueuedOnlineWaitsForTheNextSession) {
  Queue(1);
  GenerateScript();
  // While this flag is set, PUTOBJECT marks what it queues with OF_NEW, because the running script
  // was written before the object existed.
  fInSession = TRUE;
  HOBJECT during = Queue(2);
  EXPECT_EQ(Flags(during) & OF_NEW, OF_NEW);
  MarkObjectCarried(during);  // even if a careless generator marks it
  // The first comment goes and the second stays, although both have the same group id and both are
  // marked as carried. OF_NEW wins over the mark.
  RemoveSucceededObjects(SG_BATCH);
  EXPECT_EQ(GETOBJECTCOUNT(), 1);
  EXPECT_TRUE(IsObjectNode(during));
  fInSession = FALSE;
  // The end of the session makes the object an ordinary one. If the flag stayed, GenerateScript
  // would skip it in every later session as well.
  ClearNewObjectFlags();
  EXPECT_EQ(Flags(during), 0);
  Reload();
  HOBJECT r = GETOUTBASKETOBJECT(0);
  EXPECT_EQ(Flags(r), 0);
  GenerateScript();
  RemoveSucceededObjects(SG_BATCH);
  EXPECT_EQ(GETOBJECTCOUNT(), 0);
  // A removal by success deletes the files with the last object, just as REMOVEOBJECT does.
  EXPECT_FALSE(Exists(Data(OUTBASKET_IDX)));
}

TEST_F(OutBasketStoreTest, ExternalCommunicationsGreyWhatNeedsTheProgramsOwn) {
  DOWNLOADOBJ d = Download("a.zip");
  MAILOBJ m = Mail("bob");
  HOBJECT hd = PUTOBJECT(0, &d, nullptr), hm = PUTOBJECT(0, &m, "x");
  // FALSE means external communications. The download gets the mark because its type is not usable
  // there, while mail is and keeps its flags at 0.
  MarkObjectsForCommsMode(FALSE);
  EXPECT_EQ(Flags(hd), OF_UNAVAILABLE);
  EXPECT_EQ(Flags(hm), 0);
  DOWNLOADOBJ d2 = Download("b.zip");
  // A new object takes its mark from the mode in force when it is queued, without another call for
  // the whole list.
  EXPECT_EQ(Flags(PUTOBJECT(0, &d2, nullptr)), OF_UNAVAILABLE);
  Reload();  // the INI still says internal: the load follows it
  EXPECT_EQ(Flags(GETOUTBASKETOBJECT(0)), 0);
  MarkObjectsForCommsMode(FALSE);
  // Going back to internal mode must take the marks off again, from objects queued in either mode.
  MarkObjectsForCommsMode(TRUE);
  for (HOBJECT h = GETOUTBASKETOBJECT(0); h; h = GETOUTBASKETOBJECT(h)) EXPECT_EQ(Flags(h), 0);
}

TEST_F(OutBasketStoreTest, CompactionAtStartRenumbersFromZero) {
  COMMENTOBJ c1 = Comment(1), c2 = Comment(2), c3 = Comment(3);
  // The texts go to offsets 0, 4 and 12, and the edited one is appended at 14. The 4 bytes of the
  // old first text and the 8 of the removed second one are then dead: 12 of 20.
  HOBJECT a = PUTOBJECT(0, &c1, "aaaa");
  HOBJECT b = PUTOBJECT(0, &c2, "bbbbbbbb");
  PUTOBJECT(0, &c3, "cc");
  COMMENTOBJ c1e = Comment(1);
  PUTOBJECT(a, &c1e, "AAAAAA");  // the old text stays until the compaction
  REMOVEOBJECT(b);
  EXPECT_EQ(Slurp(Data(OUTBASKET_TXT)), "aaaabbbbbbbbccAAAAAA");
  Reload();
  // The texts are copied in list order, not in file order. The edited object is still first in the
  // list, so its 6 bytes come first and the other text moves from 12 to 6.
  EXPECT_EQ(Slurp(Data(OUTBASKET_TXT)), "AAAAAAcc");
  HOBJECT x = GETOUTBASKETOBJECT(0), y = GETOUTBASKETOBJECT(x);
  EXPECT_EQ(TextOffset(x), 0u);
  EXPECT_EQ(TextOffset(y), 6u);
  EXPECT_EQ(Text(x), "AAAAAA");
  EXPECT_EQ(Text(y), "cc");
  EXPECT_FALSE(Exists(Data(OUTBASKET_TMP)));
  EXPECT_FALSE(Exists(Data(OUTBASKET_NEW)));
  // A packed file is left alone.
  auto mtime = std::filesystem::last_write_time(Data(OUTBASKET_IDX));
  Reload();
  // With no dead bytes the load must not write at all, which the unchanged time of the index
  // shows.
  EXPECT_EQ(std::filesystem::last_write_time(Data(OUTBASKET_IDX)), mtime);
}

TEST_F(OutBasketStoreTest, FailedCompactionKeepsTheOldPair) {
  COMMENTOBJ c1 = Comment(1), c2 = Comment(2);
  HOBJECT a = PUTOBJECT(0, &c1, "first");
  PUTOBJECT(0, &c2, "second");
  // This leaves the 5 bytes of "first" unused at the start of the text file, so that each load
  // below has something to compact.
  REMOVEOBJECT(a);
  std::string idx = Slurp(Data(OUTBASKET_IDX)), txt = Slurp(Data(OUTBASKET_TXT));
  const platform::faults::Op ops[] = {platform::faults::Op::Create, platform::faults::Op::Write,
                                      platform::faults::Op::Rename};
  // Six runs: the first and the second call of each kind fails in turn, to stop the compaction at
  // different steps.
  for (auto op : ops) {
    for (int n = 1; n <= 2; ++n) {
      FreeOutBasket();
      platform::faults::Reset();
      platform::faults::FailNth(op, n);
      // The result is not asserted, since what counts is that the text can be read even when the
      // compaction breaks off.
      LoadOutBasket();
      platform::faults::Reset();
      EXPECT_EQ(Text(GETOUTBASKETOBJECT(0)), "second") << (int)op << " " << n;
      // A second load without a fault starts from whatever the broken one left on the disk and
      // must come to the same object.
      FreeOutBasket();
      LoadOutBasket();
      EXPECT_EQ(GETOBJECTCOUNT(), 1);
      EXPECT_EQ(Text(GETOUTBASKETOBJECT(0)), "second") << (int)op << " " << n;
      // The second load may have finished the compaction. The uncompacted pair is put back and the
      // temporary file removed, so that the next run starts from the same state.
      Put(Data(OUTBASKET_IDX), idx);
      Put(Data(OUTBASKET_TXT), txt);
      std::filesystem::remove(Data(OUTBASKET_TMP));
    }
  }
}

TEST_F(OutBasketStoreTest, LoadDropsABadTailAndKeepsItAside) {
  COMMENTOBJ c1 = Comment(1), c2 = Comment(2);
  PUTOBJECT(0, &c1, "one");
  PUTOBJECT(0, &c2, "two");
  std::string good = Slurp(Data(OUTBASKET_IDX));
  struct Case {
    const char* name;
    std::string tail;
  };
  // The first byte is type 1 and the next two are the size, low byte first: FF 00 is 255 and 05 00
  // is 5, where a comment needs 114. The zeros behind them give the loader bytes to read, so it is
  // the size that is wrong and not the file that ends early.
  std::string bigSize = std::string("\x01\xFF\x00", 3) + std::string(30, '\0');
  std::string smallSize = std::string("\x01\x05\x00", 3) + std::string(30, '\0');
  // The half record is 60 bytes of 114. The stray bytes are a type and the first half of a size,
  // so not even the size can be read.
  const Case cases[] = {
      {"half a record", good.substr(0, 60)},
      {"type 31", std::string("\x1F\x11\x00", 3) + std::string(14, '\0')},
      {"size too big", bigSize},
      {"size below a header", smallSize},
      {"two stray bytes", "\x01\x72"},
  };
  for (const auto& k : cases) {
    FreeOutBasket();
    // The log and the file kept aside are cleared for each case, or the checks would pass on what
    // an earlier case left.
    ResetEventLog();
    Put(Data(OUTBASKET_IDX), good + k.tail);
    std::filesystem::remove(Data(OUTBASKET_BAD));
    ASSERT_TRUE(LoadOutBasket()) << k.name;
    EXPECT_EQ(GETOBJECTCOUNT(), 2) << k.name;
    EXPECT_EQ(Text(GETOUTBASKETOBJECT(0)), "one") << k.name;
    EXPECT_NE(Events().find("damaged"), std::string::npos) << k.name;
    // The file kept aside is the whole index as it was found, not only the bad tail, while the
    // index itself is cut back to the two good records.
    EXPECT_EQ(Slurp(Data(OUTBASKET_BAD)), good + k.tail) << k.name;
    EXPECT_EQ(Slurp(Data(OUTBASKET_IDX)), good) << k.name << ": the index was repaired";
  }
}

TEST_F(OutBasketStoreTest, LoadHoldsAnObjectWhoseTextIsMissing) {
  COMMENTOBJ c1 = Comment(1), c2 = Comment(2);
  PUTOBJECT(0, &c1, "one");
  PUTOBJECT(0, &c2, "two two");
  std::string txt = Slurp(Data(OUTBASKET_TXT));
  // The texts are 3 and 7 bytes long. Of the 10 bytes 5 are kept, so the first text is whole and
  // the second has only 2 of its 7.
  Put(Data(OUTBASKET_TXT), txt.substr(0, 5));  // the second text is cut
  Reload();
  HOBJECT a = GETOUTBASKETOBJECT(0), b = GETOUTBASKETOBJECT(a);
  EXPECT_EQ(Text(a), "one");
  EXPECT_EQ(Flags(a), 0);
  // The object is kept on hold and not dropped. Its record is good, and holding it keeps it out of
  // a script until the user has dealt with it.
  EXPECT_EQ(Flags(b), OF_HOLD) << "never sent empty";
  EXPECT_EQ(Text(b), "<none>");
  EXPECT_NE(Events().find("text lost"), std::string::npos);
}

TEST_F(OutBasketStoreTest, LoadRecoversTheTextsOfAnInterruptedCompaction) {
  COMMENTOBJ c1 = Comment(1), c2 = Comment(2), c3 = Comment(3);
  HOBJECT a = PUTOBJECT(0, &c1, "first");
  PUTOBJECT(0, &c2, "second");
  PUTOBJECT(0, &c3, "third");
  REMOVEOBJECT(a);
  // The old texts are "firstsecondthird" with offsets 5 and 11, the compacted ones "secondthird"
  // with offsets 0 and 6. An index read with the texts of the other pair gives wrong words: 6
  // bytes from offset 0 of the old file are "firsts".
  std::string oldIdx = Slurp(Data(OUTBASKET_IDX)), oldTxt = Slurp(Data(OUTBASKET_TXT));
  Reload();  // compacts
  std::string newIdx = Slurp(Data(OUTBASKET_IDX)), newTxt = Slurp(Data(OUTBASKET_TXT));
  ASSERT_NE(oldTxt, newTxt);
  // The index was renamed, the texts not yet: outbaskt.tmp holds them.
  Put(Data(OUTBASKET_IDX), newIdx);
  Put(Data(OUTBASKET_TXT), oldTxt);
  Put(Data(OUTBASKET_TMP), newTxt);
  // The load has to see that the new index belongs to the temporary file, finish the exchange and
  // leave no temporary file behind.
  Reload();
  EXPECT_EQ(Text(GETOUTBASKETOBJECT(0)), "second");
  EXPECT_EQ(Text(GETOUTBASKETOBJECT(GETOUTBASKETOBJECT(0))), "third");
  EXPECT_FALSE(Exists(Data(OUTBASKET_TMP)));
  // The copy stopped half way: the old pair holds and the leftover goes.
  Put(Data(OUTBASKET_IDX), oldIdx);
  Put(Data(OUTBASKET_TXT), oldTxt);
  // Only "seco" had been copied and the new index was not yet renamed, so the index in place still
  // fits the old texts. The temporary file must not be used merely because it exists.
  Put(Data(OUTBASKET_TMP), newTxt.substr(0, 4));
  Put(Data(OUTBASKET_NEW), newIdx);
  Reload();
  EXPECT_EQ(Text(GETOUTBASKETOBJECT(0)), "second");
  EXPECT_EQ(Text(GETOUTBASKETOBJECT(GETOUTBASKETOBJECT(0))), "third");
  EXPECT_FALSE(Exists(Data(OUTBASKET_TMP)));
  EXPECT_FALSE(Exists(Data(OUTBASKET_NEW)));
}

TEST_F(OutBasketStoreTest, ServiceScriptFileIsDeletedOnlyInTheScriptsDirectory) {
  std::string dir = base_ + "/c/TIVOR/SCRIPTS/";
  Put(dir + "SVC.001", "put \"x\"\r\n");
  Put(dir + "SVC.002", "put \"y\"\r\n");
  Put(base_ + "/c/TIVOR/DATA/DATABASE.DAT", "precious");
  struct Case {
    const char* file;
    std::string host;
    bool deleted;
  };
  // A full path in the scripts directory and a bare name both count as inside. The third path
  // begins with the scripts directory but leads out of it through "..", so comparing the start of
  // the string would delete the database.
  const Case cases[] = {
      {"C:\\TIVOR\\SCRIPTS\\SVC.001", dir + "SVC.001", true},
      {"SVC.002", dir + "SVC.002", true},
      {"C:\\TIVOR\\SCRIPTS\\..\\DATA\\DATABASE.DAT", base_ + "/c/TIVOR/DATA/DATABASE.DAT", false},
      {"C:\\TIVOR\\DATA\\DATABASE.DAT", base_ + "/c/TIVOR/DATA/DATABASE.DAT", false},
  };
  for (const auto& k : cases) {
    SCRIPTOBJ s;
    BuildScriptObject(&s, OBJ_SVCSCRIPT, k.file, "Service");
    HOBJECT h = PUTOBJECT(0, &s, nullptr);
    ASSERT_NE(h, nullptr);
    // The removal succeeds in all four cases: a file that is left alone does not keep its object
    // in the list.
    EXPECT_TRUE(REMOVEOBJECT(h));
    EXPECT_EQ(!Exists(k.host), k.deleted) << k.file;
  }
  // A script object of the other kinds leaves its file to the script that runs it.
  Put(dir + "RUN.001", "x");
  SCRIPTOBJ s;
  BuildScriptObject(&s, OBJ_SCRIPT, "C:\\TIVOR\\SCRIPTS\\RUN.001", "Run");
  REMOVEOBJECT(PUTOBJECT(0, &s, nullptr));
  EXPECT_TRUE(Exists(dir + "RUN.001"));
}

TEST_F(OutBasketStoreTest, EnumerationInfoAndTexts) {
  // An empty list gives null for the first object, and further down the last object gives null for
  // the next, which is what ends the enumeration loops.
  EXPECT_EQ(GETOUTBASKETOBJECT(0), nullptr);
  MAILOBJ m = Mail("bob");
  HOBJECT h = PUTOBJECT(0, &m, "body");
  MAILOBJ copy;
  GETOBJECTINFO(h, &copy);
  // The header is left out, because the store fills in the date and the place of the text. The
  // length of 4 checked next is that of "body" and was not in the record passed in.
  EXPECT_EQ(memcmp((BYTE*)&copy + OBJHEADER_SIZE, (BYTE*)&m + OBJHEADER_SIZE, sizeof m - OBJHEADER_SIZE), 0);
  EXPECT_EQ(DWORD{copy.hdr.dwTextLength}, 4u);
  EXPECT_EQ(GETOUTBASKETOBJECTTYPE(h), OBJ_MAIL);
  EXPECT_EQ(GETOUTBASKETOBJECT(h), nullptr);
  // The object stays in the list without its text file. GETOBJECTTEXT reads from the disk at each
  // call, so it must return null and not an empty text.
  std::filesystem::remove(Data(OUTBASKET_TXT));
  EXPECT_EQ(GETOBJECTTEXT(h), nullptr) << "the text file cannot be opened";
}

}  // namespace

namespace {

TEST_F(OutBasketStoreTest, OutOfMemoryQueuesNothingAndAPartialLoadWritesNothing) {
  COMMENTOBJ c1 = Comment(1), c2 = Comment(2), c3 = Comment(3);
  PUTOBJECT(0, &c1, "one");
  PUTOBJECT(0, &c2, "two");
  // Makes the next allocation fail; 0 switches this off again. It has to be off before the checks,
  // which allocate memory too.
  AllocFailNth(1);
  EXPECT_EQ(PUTOBJECT(0, &c3, "three"), nullptr);
  AllocFailNth(0);
  EXPECT_EQ(GETOBJECTCOUNT(), 2);
  std::string idx = Slurp(Data(OUTBASKET_IDX));
  // The second node of the load cannot be had: the files stay as they are.
  FreeOutBasket();
  AllocFailNth(3);  // the index buffer, the first node, then this one
  EXPECT_FALSE(LoadOutBasket());
  AllocFailNth(0);
  EXPECT_EQ(GETOBJECTCOUNT(), 1);
  // After a partial load the list holds one of two objects, and saving it would wipe the other
  // from the index. Putting and removing are therefore refused until a load has succeeded in full,
  // as the one at the end does.
  EXPECT_EQ(PUTOBJECT(0, &c3, "three"), nullptr);
  EXPECT_FALSE(REMOVEOBJECT(GETOUTBASKETOBJECT(0)));
  EXPECT_EQ(GETOBJECTCOUNT(), 1);
  EXPECT_EQ(Slurp(Data(OUTBASKET_IDX)), idx);
  Reload();
  EXPECT_EQ(GETOBJECTCOUNT(), 2);
}

TEST_F(OutBasketStoreTest, BoxesOfTheStore) {
  struct Box {
    std::string text;
    UINT style;
  };
  // The hook is a plain function pointer, so its lambda can capture nothing, and what it uses has
  // to be static. Statics outlive the test, hence the clear before use.
  static std::vector<Box> boxes;
  static int answer;
  boxes.clear();
  lpfnMessageBoxAnswer = [](LPCSTR t, UINT s, int) {
    boxes.push_back({t, s});
    return answer;
  };
  answer = 4;  // Retry
  EXPECT_TRUE(OutOfMemoryBox(0));
  answer = 2;  // Cancel
  // The result is TRUE only for Retry, which tells the caller to try the allocation again.
  EXPECT_FALSE(OutOfMemoryBox(0));
  EXPECT_FALSE(WriteErrorBox(0));
  // The hook is taken out before the assertions, so that a failing one cannot leave it in place
  // for later tests.
  lpfnMessageBoxAnswer = nullptr;
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "Tivor has run out of memory.");
  // The low four bits of a message box style select its set of buttons; the rest, such as the
  // icon, is masked off.
  EXPECT_EQ(boxes[0].style & 0x0F, 0x05u);  // Retry and Cancel
  EXPECT_EQ(boxes[2].text, "Write error writing to drive C:");
}

}  // namespace
