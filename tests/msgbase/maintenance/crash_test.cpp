// Power cuts at every mutating file operation of the maintenance operations: after
// each, the base loads with every message the operation did not remove on purpose
// present and byte-identical, DATABASE.DAT is the old or the new version, and the
// counts equal a recount.
#include "maint_fixture.h"

#include "tests/support/crash_points.h"

#include "msgbase/dates.h"

#include <set>

namespace {

namespace fs = std::filesystem;

// Standard builds a base, records each stored text in stored_ and copies the folder to a snapshot.
// EveryCrashPoint then puts the snapshot back before each run, runs the operation and has Verify
// load what is on disk and compare it with stored_.
class MaintCrashTest : public MaintTest {
 protected:
  void SetUp() override {
    MaintTest::SetUp();
    data_ = base_ + "/c/TIVOR/DATA";
    snapshot_ = base_ + "/snapshot";
  }

  // Conf/Topic: 1 (2, 3 its comments), 4 (5), 6, old-dated 1-3; Conf/Other: 1;
  // Second/Only: 1. Message 2 is marked, 4 deleted, 5 kept.
  void Standard() {
    ASSERT_TRUE(LoadDatabase());
    HCONF c = CREATECONFERENCE("Conf");
    HTOPIC t = CREATETOPIC(c, "Topic");
    HTOPIC u = CREATETOPIC(c, "Other");
    HTOPIC s = CREATETOPIC(CREATECONFERENCE("Second"), "Only");
    DATEREC now, old;
    GetToday(&now);
    old = now;
    AddDays(&old, -100);
    // Stores a message and notes its exact text for Verify. The length grows by 50 bytes per
    // number, so a wrong offset or length shows up as a different text.
    auto keep = [&](HTOPIC tp, DWORD n, DWORD to, bool aged) {
      std::string text = "message " + std::to_string(n) + " of " + tp->rec.szName + "\r\n" + std::string(n * 50, 'x');
      const DATEREC& d = aged ? old : now;
      StoreDated(tp, n, to, d.wYear, d.wMonth, d.wDay, text);
      stored_.push_back({tp->hConf->rec.szName, tp->rec.szName, n, text});
    };
    keep(t, 1, 0, true);
    keep(t, 2, 1, true);
    keep(t, 3, 1, true);
    keep(t, 4, 0, false);
    keep(t, 5, 4, false);
    keep(t, 6, 0, false);
    keep(u, 1, 0, false);
    keep(s, 1, 0, false);
    // A replaced text leaves dead bytes for the compaction.
    StoreDated(t, 6, 0, now.wYear, now.wMonth, now.wDay, stored_[5].text);
    MARKMSG(GETMSG(t->lpFirstMsg, 2), 1);
    // This sets the delete mark and no more; message 4 stays stored until a purge acts on it, so
    // tests without a purge expect it whole.
    MARKMSGDELETE(GETMSG(t->lpFirstMsg, 4), 1);
    MARKMSGKEEP(GETMSG(t->lpFirstMsg, 5), 1);
    ASSERT_TRUE(SaveDatabase());
    // The THD is closed before the folder is copied, so the snapshot is taken from finished files.
    CloseThdFile();
    TakeSnapshot();
  }

  // Has to be called again whenever a test changes the files after Standard, because both the
  // restored state and oldDat_ come from here.
  void TakeSnapshot() {
    tivortest::CopyFolder(data_, snapshot_);
    oldDat_ = Slurp(data_ + "/DATABASE.DAT");
  }

  // Restart comes first, so nothing from the previous run is still loaded when its files are
  // replaced. A failed ASSERT here ends this function but not the caller, so the operation would
  // still run.
  void Restore() {
    Restart();
    tivortest::CopyFolder(snapshot_, data_);
    if (loadBeforeOp_) {
      ASSERT_TRUE(LoadDatabase());
    }
  }

  // k is the crash point, with 0 for the uninterrupted run. An entry of removable may name a
  // conference, "Conf/Topic" or "Conf/Topic/4"; it allows the loss but does not demand it, as a
  // cut before the operation took effect leaves everything in place.
  void Verify(int k, const std::set<std::string>& removable) {
    Restart();  // the power is back
    // The old index, the new one, or one that a step of the operation committed:
    // never missing while there is data, never torn.
    std::string dat = Slurp(data_ + "/DATABASE.DAT");
    bool known = dat == oldDat_ || dat == newDat_;
    // An index that is neither the old nor the new one comes from an intermediate save. It must at
    // least exist and hold a full header; the load below then checks that it is not truncated.
    if (checkDat_ && !known) {
      EXPECT_TRUE(Exists(data_ + "/DATABASE.DAT")) << "crash point " << k;
      EXPECT_GE(dat.size(), DBHEADER_SIZE) << "crash point " << k;
    }
    ASSERT_TRUE(LoadDatabase()) << "crash point " << k;
    EXPECT_FALSE(fDatabaseTruncated) << "crash point " << k;
    // An index that is still missing: the files are as they were, and the rebuild
    // is run again.
    if (rebuildIfMissing_ && !lpFirstConf) {
      ASSERT_TRUE(RebuildDatabase(0)) << "crash point " << k << " " << fs::exists(data_ + "/DATABASE.DAT");
    }
    for (const auto& s : stored_) {
      std::string key = s.conf + "/" + s.topic + "/" + std::to_string(s.number);
      HCONF c = OPENCONFERENCE(s.conf.c_str());
      HTOPIC t = c ? OPENTOPIC(c, s.topic.c_str()) : nullptr;
      // A removable message may be absent, but if it is found unpurged its text must be complete.
      // Half a message is a failure in either case.
      if (removable.count(key) || removable.count(s.conf + "/" + s.topic) || removable.count(s.conf)) {
        // Gone, or whole.
        if (!t || !LoadTopicMsgs(t, TRUE) || !t->lpFirstMsg) continue;
        HMSG m = GETMSG(t->lpFirstMsg, s.number);
        if (!m) continue;
        LPSTR text = GETMSGTEXT(m);
        // A purged message is a stub kept for its comments, so its original text is no longer
        // expected, just a buffer that can be read.
        if (m->rec.wAttr & MA_PURGED) {
          EXPECT_NE(text, nullptr);
        } else {
          ASSERT_NE(text, nullptr) << "crash point " << k << " " << key;
          EXPECT_EQ(std::string(text), s.text) << "crash point " << k << " " << key;
        }
        if (text) FREEMSGTEXTBUFFER(text);
        continue;
      }
      // From here on the message was not meant to go, so a missing topic, message or text is a
      // failure.
      ASSERT_NE(t, nullptr) << "crash point " << k << " " << key;
      ASSERT_TRUE(LoadTopicMsgs(t, TRUE)) << "crash point " << k << " " << key;
      HMSG m = GETMSG(t->lpFirstMsg, s.number);
      ASSERT_NE(m, nullptr) << "crash point " << k << " " << key;
      LPSTR text = GETMSGTEXT(m);
      ASSERT_NE(text, nullptr) << "crash point " << k << " " << key;
      EXPECT_EQ(std::string(text), s.text) << "crash point " << k << " " << key;
      FREEMSGTEXTBUFFER(text);
    }
    ExpectCountsExact();
  }

  // Runs op once uninterrupted, then once per crash point.
  void EveryCrashPoint(const std::function<void()>& op, const std::set<std::string>& removable = {}) {
    tivortest::EveryCrashPoint({"", [&] { Restore(); }, op,
                                [&] {
                                  CloseThdFile();
                                  // The index of the complete run is read before Verify reloads
                                  // the base, and serves as the "new version" for all crash points
                                  // that follow.
                                  newDat_ = Slurp(data_ + "/DATABASE.DAT");
                                  Verify(0, removable);
                                },
                                [&](int k) {
                                  CloseThdFile();
                                  Verify(k, removable);
                                }});
  }

  // Looks the topic up on each call, because every Restore loads the database anew and handles
  // from an earlier run are stale.
  HTOPIC Topic(const char* name) { return OPENTOPIC(OPENCONFERENCE("Conf"), name); }
  void Purge(WORD flags, WORD msgs, WORD days) {
    HTOPIC t = Topic("Topic");
    t->rec.po = PURGEOPTIONS{flags, msgs, days};
    PurgeTopic(t, nullptr);
  }

  std::vector<Stored> stored_;
  std::string data_, snapshot_, oldDat_, newDat_;
  // Off where no fixed old or new index exists to compare with; the load and the messages are
  // still verified.
  bool checkDat_ = true;
  // Off for the conversions, where LoadDatabase is itself the operation under test and must not
  // run beforehand.
  bool loadBeforeOp_ = true;
  // Lets Verify run the rebuild once more when the load finds no conferences, as happens if the
  // cut came before the new index was written.
  bool rebuildIfMissing_ = false;
};

TEST_F(MaintCrashTest, DeleteTopicAtEveryCrashPoint) {
  Standard();
  EveryCrashPoint([&] { DELETETOPIC(Topic("Other")); }, {"Conf/Other"});
}

TEST_F(MaintCrashTest, DeleteConferenceAtEveryCrashPoint) {
  Standard();
  EveryCrashPoint([&] { DELETECONFERENCE(OPENCONFERENCE("Conf")); }, {"Conf"});
}

TEST_F(MaintCrashTest, DeleteMsgAtEveryCrashPoint) {
  Standard();
  // Only message 1 may go. Its comments 2 and 3 are not listed, so they must survive the loss of
  // their parent.
  EveryCrashPoint(
      [&] {
        HTOPIC t = Topic("Topic");
        ASSERT_TRUE(LoadTopicMsgs(t, TRUE));
        DELETEMSG(GETMSG(t->lpFirstMsg, 1));
        // The save belongs to the operation, so the cuts also fall inside the writing of the
        // index.
        SaveDatabase();
      },
      {"Conf/Topic/1"});
}

TEST_F(MaintCrashTest, PurgeDeletedOnlyAtEveryCrashPoint) {
  Standard();
  // 4 is deleted but its comment 5 lives: 4 becomes a stub.
  EveryCrashPoint(
      [&] {
        Purge(PO_DELETEDONLY | PO_BACKUP, 0, 0);
        SaveDatabase();
      },
      {"Conf/Topic/4"});
}

TEST_F(MaintCrashTest, PurgeMaxMessagesWithCompactionAtEveryCrashPoint) {
  Standard();
  EveryCrashPoint(
      [&] {
        // With a limit of one message, 6 is the newest and 5 carries the keep mark, so neither may
        // disappear; 1 to 4 may.
        Purge(PO_MAXMSGS | PO_COMPACT | PO_BACKUP, 1, 0);
        SaveDatabase();
      },
      {"Conf/Topic/1", "Conf/Topic/2", "Conf/Topic/3", "Conf/Topic/4"});
}

TEST_F(MaintCrashTest, PurgeMaxAgeAtEveryCrashPoint) {
  Standard();
  EveryCrashPoint(
      [&] {
        // Messages 1 to 3 are 100 days old, beyond the limit of 30. Message 4 is from today but
        // marked deleted, so it may go as well, while 5 and 6 must stay.
        Purge(PO_MAXAGE | PO_COMPACT, 0, 30);
        SaveDatabase();
      },
      {"Conf/Topic/1", "Conf/Topic/2", "Conf/Topic/3", "Conf/Topic/4"});
}

TEST_F(MaintCrashTest, CompactTopicTextAtEveryCrashPoint) {
  Standard();
  // Nothing is listed as removable: compaction may drop dead bytes but no message. Topic has such
  // bytes from the replaced text of message 6, and Other is a topic without any.
  EveryCrashPoint([&] {
    HTOPIC t = Topic("Topic");
    CompactTopicText(t, nullptr);
    CompactTopicText(Topic("Other"), nullptr);
  });
}

TEST_F(MaintCrashTest, CheckWithRebuildAtEveryCrashPoint) {
  Standard();
  // A count the check fixes, so the index is saved as well.
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  // The wrong count is saved and a new snapshot taken, so each run starts from the damaged index
  // and the check has something to fix.
  Topic("Topic")->rec.dwUnread = 40;
  fDatabaseDirty = TRUE;
  ASSERT_TRUE(SaveDatabase());
  FreeDatabase();
  TakeSnapshot();
  EveryCrashPoint([&] {
    REPAIROPTIONS o{TRUE, FALSE, TRUE, FALSE};
    RunDatabaseCheck(&o, nullptr, 0);
  });
}

TEST_F(MaintCrashTest, RebuildFromTheTopicFilesAtEveryCrashPoint) {
  Standard();
  // The snapshot is taken without an index, so every run begins with the topic files alone.
  fs::remove(data_ + "/DATABASE.DAT");
  TakeSnapshot();
  checkDat_ = false;  // the rebuilt index carries the time it was made
  boxAnswer = 6;      // IDYES
  rebuildIfMissing_ = true;
  EveryCrashPoint([&] { RebuildDatabase(0); });
}

// The older layouts, written by hand: a 0x0110 base (270-byte slots become 230) and a
// 0x0100 one (shorter records, 226-byte slots and a text file without a header).
class ConversionCrashTest : public MaintCrashTest {
 protected:
  // Stores the low byte first, so 0x1234 becomes 34 12. The string must already reach past the
  // position, as nothing here grows it.
  static void W16(std::string& s, size_t at, WORD v) {
    s[at] = (char)(v & 0xFF);
    s[at + 1] = (char)(v >> 8);
  }
  static void W32(std::string& s, size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) s[at + i] = (char)((v >> (8 * i)) & 0xFF);
  }
  // Copies no terminating zero; the zero-filled record supplies it as long as the value is shorter
  // than its field.
  static void Str(std::string& s, size_t at, const std::string& v) { memcpy(&s[at], v.data(), v.size()); }

  // Writes one conference with one topic of four messages, 2 to 4 being comments to 1, in the
  // layout of the given version. The same texts go into stored_, so Verify can compare them after
  // the conversion.
  void Old(WORD version) {
    const bool v100 = version == DB_VERSION_100;
    std::string dat(DBHEADER_SIZE, '\0');
    W16(dat, 0, v100 ? 0 : DB_MAGIC);
    W16(dat, 2, version);
    W16(dat, 4, PO_MAXMSGS);
    W16(dat, 6, 50);
    W16(dat, 8, 30);
    std::string conf(v100 ? CONFREC100_SIZE : CONFREC_SIZE, '\0');
    Str(conf, 0, "Conf");
    W16(conf, 80, 1);
    if (!v100) {
      Str(conf, 162, "CO1000");
      W16(conf, 171, 1);
    }
    std::string topic(v100 ? TOPICREC100_SIZE : TOPICREC_SIZE, '\0');
    Str(topic, 0, "Topic");
    Str(topic, 80, "TO1000");
    std::string thd, txt = v100 ? "" : std::string(TXTHEADER_SIZE, '\0');
    if (!v100) {
      W16(txt, 0, TXT_MAGIC);
      Str(txt, 2, "Conf");
      Str(txt, 18, "Topic");
      Str(txt, 98, "CO1000");
    }
    const size_t slot = v100 ? THDREC100_SIZE : THDREC110_SIZE;
    for (DWORD n = 1; n <= 4; ++n) {
      std::string text = "old text " + std::to_string(n) + "\r\n" + std::string(n * 30, 'o');
      std::string r(slot, '\0');
      W32(r, 0, n);
      W32(r, 4, n > 1 ? 1 : 0);
      Str(r, 8, "title");
      Str(r, 88, "author");
      size_t base = v100 ? 168 : 128;  // date, time, offset, length, attributes, slot
      W16(r, base, 0x1C65);
      // The offset is the text file's size before this text is appended. Text 1 is 12 + 30 = 42
      // bytes, so message 2 starts 42 bytes after message 1, and message 3, after another 72, at
      // 114.
      W32(r, base + 4, (DWORD)txt.size());
      W32(r, base + 8, (DWORD)text.size());
      // The older slot has a single attribute byte at 180 and its own file position at 182; the
      // 0x0110 slot has a 16-bit attribute word at 140 and the position at 142.
      if (v100) {
        r[180] = n == 2 ? MA_READ : 0;
        W32(r, 182, (DWORD)((n - 1) * slot));
      } else {
        W16(r, 140, n == 2 ? MA_READ : 0);
        W32(r, 142, (DWORD)((n - 1) * slot));
      }
      txt += text;
      thd += r;
      stored_.push_back({"Conf", "Topic", n, text});
    }
    fs::create_directories(data_);
    Put(data_ + "/DATABASE.DAT", dat + conf + topic);
    Put(data_ + "/TO1000.THD", thd);
    Put(data_ + "/TO1000.TXT", txt);
    if (!v100) Put(data_ + "/CO1000.CNF", "");
    TakeSnapshot();
    checkDat_ = false;  // the conversion's own index is made by the load
    loadBeforeOp_ = false;
  }
};

TEST_F(ConversionCrashTest, Version110ConversionAtEveryCrashPoint) {
  Old(DB_VERSION_110);
  // Loading converts the base, so a cut can leave it half converted; Verify's own load then has to
  // finish the job with all four texts intact.
  EveryCrashPoint([&] { LoadDatabase(); });
}

TEST_F(ConversionCrashTest, Version100ConversionAtEveryCrashPoint) {
  Old(DB_VERSION_100);
  EveryCrashPoint([&] { LoadDatabase(); });
}

// Moving a file to another drive means copying and then deleting, so the source may be deleted
// once the copy is complete and not before.
TEST_F(MaintCrashTest, ArchiveCopyAcrossDrivesKeepsTheSourceUnlessComplete) {
  ASSERT_TRUE(LoadDatabase());
  fs::create_directories(base_ + "/d/ARCHIVE");
  setenv("TIVOR_DRIVE_D", (base_ + "/d").c_str(), 1);
  // The environment variable is set first; the configuration and the drive state are then
  // refreshed so that D: resolves to the new folder.
  platform::config::Reload();
  platform::dos::ResetForTests();
  strcpy(szArchiveDir, "D:\\ARCHIVE");
  std::string body(100000, 's');
  // The disk fills at once, part of the way through, and one byte short of the 100000 needed. Each
  // time BackupFile must return FALSE and leave the source untouched.
  for (size_t room : {size_t(0), size_t(5000), size_t(99999)}) {
    Put(base_ + "/c/SCRATCHP.DAT", body);
    platform::faults::Reset();
    platform::faults::DiskFullAfter(room);
    EXPECT_FALSE(BackupFile("C:\\SCRATCHP.DAT")) << room;
    platform::faults::Reset();
    EXPECT_EQ(Slurp(base_ + "/c/SCRATCHP.DAT"), body) << room;
  }
  EXPECT_TRUE(BackupFile("C:\\SCRATCHP.DAT"));
  EXPECT_FALSE(Exists(base_ + "/c/SCRATCHP.DAT"));
  // The copy gets number .001 in spite of the three failed tries, so an incomplete copy does not
  // use up a number.
  EXPECT_EQ(Slurp(base_ + "/d/ARCHIVE/SCRATCHP.001"), body);
  unsetenv("TIVOR_DRIVE_D");
}

}  // namespace
