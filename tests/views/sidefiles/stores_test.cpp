// The record stores of the side files (resume index, help list, index categories):
// every load and save either completes or is refused with the files unchanged, under
// a failed allocation at every point and a power cut at every file operation.
#include "sidefiles_fixture.h"

#include <filesystem>
#include <functional>
#include <map>

#include "tests/support/crash_points.h"
#include "platform/dos/faults.h"
#include "msgbase/alloc.h"
#include "views/fileindex.h"

namespace {

using Files = std::map<std::string, std::string>;

struct STORECASE {
  const char* what;
  std::string folder;          // the store's folder under the data folder
  std::function<void()> drop;  // the list freed, as at a start of the program
  std::function<BOOL()> load;
  std::function<BOOL()> save;
  std::function<std::string()> list;  // the list in memory as text
  std::function<void()> change;       // a change that the next save must write
};

class StoresTest : public SideFilesTest {
 protected:
  Files Snapshot(const std::string& folder) const {
    Files f;
    for (auto& e : std::filesystem::directory_iterator(base_ + "/c/TIVOR/DATA/" + folder))
      f[e.path().filename().string()] = Slurp(e.path().string());
    return f;
  }
  void Restore(const std::string& folder, const Files& files) const {
    std::string dir = base_ + "/c/TIVOR/DATA/" + folder;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& [name, text] : files) Put(dir + "/" + name, text);
  }

  std::vector<STORECASE> Stores() {
    std::vector<STORECASE> v;
    // Resume index: three users.
    Put(Folder("RESUME", "ZED.RSM"), "zed was last on Mon Jan 10 14:03:55 1994\r\n");
    Put(Folder("RESUME", "AMY.RSM"), "Amy was last on Tue Feb 1 09:00:00 1994\r\n");
    Put(Folder("RESUME", "BOB.RSM"), "bob was last on Tue Feb 1 09:00:00 1994\r\n");
    EXPECT_TRUE(LoadResumeIndex());
    FreeResumeIndex();
    v.push_back({"resume index", "RESUME", [] { FreeResumeIndex(); }, [] { return LoadResumeIndex(); },
                 [] { return SaveResumeIndex(); },
                 [] {
                   std::string s;
                   for (LPRESUMENODE n = lpFirstResume; n; n = n->lpNext)
                     s += std::string(n->rec.szUser) + "=" + n->rec.szFile + ":" + std::to_string(n->rec.wSeen) + " ";
                   return s;
                 },
                 [] {
                   lpFirstResume->rec.wSeen = 0;
                   fResumesChanged = TRUE;
                 }});
    // Help list: four topics, one with its text's name.
    Put(Folder("VABHELP", "vabhelp.dat"), "h\r\nh\r\nh\r\nmail a\r\nfiles b\r\nnews c\r\nchat d\r\n");
    EXPECT_TRUE(LoadHelpList());
    char base[16];
    EXPECT_TRUE(HelpTopicFileName("news", base));
    FreeHelpList();
    auto helpList = [] {
      std::string s;
      for (LPHELPNODE n = lpFirstHelp; n; n = n->lpNext)
        s += std::string(n->rec.szTopic) + "=" + n->rec.szHelpFile + " ";
      return s;
    };
    v.push_back({"help list", "VABHELP", [] { FreeHelpList(); }, [] { return LoadHelpList(); },
                 [] { return SaveHelpList(); }, helpList, [] { strcpy(lpFirstHelp->rec.szHelpFile, "zz1000"); }});
    // Index categories: three.
    EXPECT_EQ(LoadIndexCategories(), 0);
    for (const char* c : {"games", "tools", "docs"}) EXPECT_NE(AddIndexCategory(c), nullptr);
    EXPECT_TRUE(SaveIndexCategories());
    FreeIndexCategories();
    v.push_back({"index categories", "INDEX", [] { FreeIndexCategories(); },
                 [] { return (BOOL)(LoadIndexCategories() == 3); }, [] { return SaveIndexCategories(); },
                 [] {
                   std::string s;
                   for (LPINDEXCATNODE n = lpFirstIndexCat; n; n = n->lpNext)
                     s += std::string(n->rec.szCategory) + "=" + n->rec.szHitFile + " ";
                   return s;
                 },
                 [] { strcpy(lpFirstIndexCat->rec.szCategory, "renamed"); }});
    return v;
  }
};

// Allocation n of the operation fails (once, or from n on), for every n up to one
// past the allocations that the operation makes.
void EveryAllocation(const std::function<void()>& restore, const std::function<BOOL()>& op,
                     const std::function<void(BOOL ok, long n, bool sticky)>& check) {
  restore();
  long before = AllocCount();
  EXPECT_TRUE(op());
  long allocs = AllocCount() - before;
  ASSERT_GT(allocs, 0);
  for (bool sticky : {false, true})
    for (long n = 1; n <= allocs + 1; ++n) {
      restore();
      AllocFailNth(n, sticky);
      BOOL ok = op();
      AllocFailNth(0);
      check(ok, n, sticky);
      if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace

TEST_F(StoresTest, EveryLoadCompletesOrIsRefusedAtEveryFailedAllocation) {
  for (const auto& s : Stores()) {
    SCOPED_TRACE(s.what);
    Files files = Snapshot(s.folder);
    s.drop();
    ASSERT_TRUE(s.load());
    std::string whole = s.list();
    ASSERT_FALSE(whole.empty());
    EveryAllocation([&] { Restore(s.folder, files), s.drop(); }, s.load,
                    [&](BOOL ok, long n, bool sticky) {
                      SCOPED_TRACE("allocation " + std::to_string(n) + (sticky ? " on" : ""));
                      if (ok) {
                        EXPECT_EQ(s.list(), whole);  // complete
                      } else {
                        EXPECT_EQ(s.list(), "");  // refused: nothing of the file is kept
                      }
                      // The next save never writes part of the list over the file.
                      s.save();
                      EXPECT_EQ(Snapshot(s.folder), files);
                    });
  }
}

// A downloaded help list merged at load: refused with both files kept, and the next
// load merges it whole.
TEST_F(StoresTest, HelpListMergeCompletesOrIsRefusedAtEveryFailedAllocation) {
  Put(Folder("VABHELP", "vabhelp.dat"), "h\r\nh\r\nh\r\nmail a\r\nfiles b\r\n");
  ASSERT_TRUE(LoadHelpList());
  char base[16];
  ASSERT_TRUE(HelpTopicFileName("mail", base));
  FreeHelpList();
  Put(Folder("VABHELP", "vabhelp.dat"), "h\r\nh\r\nh\r\nnews c\r\nmail a\r\nchat d\r\n");
  Files before = Snapshot("VABHELP");
  ASSERT_TRUE(LoadHelpList());
  Files after = Snapshot("VABHELP");
  std::string whole;
  for (LPHELPNODE n = lpFirstHelp; n; n = n->lpNext)
    whole += std::string(n->rec.szTopic) + "=" + n->rec.szHelpFile + " ";
  EXPECT_EQ(whole, std::string("chat= files= mail=") + base + " news= ");
  auto list = [] {
    std::string s;
    for (LPHELPNODE n = lpFirstHelp; n; n = n->lpNext) s += std::string(n->rec.szTopic) + "=" + n->rec.szHelpFile + " ";
    return s;
  };
  EveryAllocation([&] { Restore("VABHELP", before), FreeHelpList(); }, [] { return LoadHelpList(); },
                  [&](BOOL ok, long n, bool sticky) {
                    SCOPED_TRACE("allocation " + std::to_string(n) + (sticky ? " on" : ""));
                    if (ok) {
                      EXPECT_EQ(list(), whole);
                      EXPECT_EQ(Snapshot("VABHELP"), after);
                      return;
                    }
                    EXPECT_EQ(Snapshot("VABHELP"), before);
                    EXPECT_FALSE(SaveHelpList());
                    EXPECT_EQ(Snapshot("VABHELP"), before);
                    ASSERT_TRUE(LoadHelpList());
                    EXPECT_EQ(list(), whole);
                    EXPECT_EQ(Snapshot("VABHELP"), after);
                  });
}

TEST_F(StoresTest, EverySaveCompletesOrKeepsTheOldFile) {
  for (const auto& s : Stores()) {
    SCOPED_TRACE(s.what);
    Files before = Snapshot(s.folder);
    auto restore = [&] {
      Restore(s.folder, before);
      s.drop();
      ASSERT_TRUE(s.load());
      s.change();
    };
    restore();
    ASSERT_TRUE(s.save());
    Files after = Snapshot(s.folder);
    ASSERT_NE(after, before);
    EveryAllocation(restore, s.save, [&](BOOL ok, long n, bool sticky) {
      SCOPED_TRACE("allocation " + std::to_string(n) + (sticky ? " on" : ""));
      EXPECT_EQ(Snapshot(s.folder), ok ? after : before);
    });
    // A power cut at every file operation of the save: the old file or the new.
    tivortest::CrashPoints run{s.what, restore, [&] { s.save(); }, nullptr,
                               [&](int k) {
                                 Files now = Snapshot(s.folder);
                                 now.erase("SIDEFILE.$$$");  // a temporary file left by the cut
                                 EXPECT_TRUE(now == before || now == after) << "crash point " << k;
                               }};
    tivortest::EveryCrashPoint(run);
    platform::faults::Reset();
  }
}
