// The loaded list as the window walks it: which row a move ends on, where a search
// finds its text, the names the commands take, and a download that came as an ARC
// archive.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "session/scratchpad.h"
#include "session/transfer.h"
#include "session/transferhost.h"
#include "tests/support/msgbase_fixture.h"
#include "views/servicelists.h"
#include "views/upcalls.h"

namespace {

// A list in memory from its records (kind byte first).
struct Loaded {
  LISTDATA l{};
  std::string block;
  std::vector<DWORD> index;
  explicit Loaded(std::initializer_list<const char*> records) {
    for (const char* r : records) {
      index.push_back(DWORD(block.size()));
      if (r[0] == LR_ENTRY && !l.dwEntries++) l.dwFirstEntry = DWORD(index.size() - 1);
      block += r;
      block += '\0';
    }
    l.lpBlock = block.data();
    l.lpIndex = index.data();
    l.dwCount = DWORD(index.size());
  }
};

// 0 "Aintro", 1 "A", 2 "BHead", 3 alpha, 4 beta, 5 "A", 6 "BMore", 7 gamma, 8 "Atail"
Loaded Sample() {
  return Loaded{"Aintro", "A", "BHead", "@oalpha\tFirst demo", "@cbeta\tSecond", "A", "BMore", "@ogamma\tDemo three",
                "Atail"};
}

TEST(ListRows, SelectionMovesOnlyOntoEntries) {
  Loaded s = Sample();
  struct Case {
    const char* name;
    DWORD prev, row;
    BOOL mouse, up;
    DWORD want;
  };
  const Case cases[] = {
      {"an entry stays", 3, 4, FALSE, FALSE, 4},
      {"click on a heading goes back", 4, 2, TRUE, FALSE, 4},
      {"down onto a blank line goes on", 4, 5, FALSE, FALSE, 7},
      {"up onto a heading goes back up", 7, 6, FALSE, TRUE, 4},
      {"end onto the trailing text", 3, 8, FALSE, TRUE, 7},
      {"page down past the last entry", 3, 8, FALSE, FALSE, 3},
      {"home onto the intro", 7, 0, FALSE, FALSE, 3},
      {"page up above the first entry", 7, 1, FALSE, TRUE, 7},
      {"a row beyond the list", 3, 99, FALSE, TRUE, 7},
      {"a remembered row beyond the list", 99, 2, TRUE, FALSE, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(ListEntrySelection(&s.l, c.prev, c.row, c.mouse, c.up), c.want) << c.name;
  Loaded none{"Aonly text", "Bhead"};
  EXPECT_EQ(ListEntrySelection(&none.l, 0, 1, FALSE, FALSE), 0u);
  Loaded empty{};
  EXPECT_EQ(ListEntrySelection(&empty.l, 0, 0, FALSE, FALSE), 0u);
}

TEST(ListRows, FindWalksEntriesAndWraps) {
  Loaded s = Sample();
  struct Case {
    const char* text;
    DWORD start, origin;
    long want;
  };
  const Case cases[] = {
      {"demo", 3, 3, 3},                             // the start row is tested first
      {"DEMO", 4, 3, 7},                             // any case, descriptions too
      {"demo", 8, 3, -1},                            // wraps and stops at the origin
      {"demo", 8, 4, 3},                             // ... which it does not test again
      {"tail", 0, 0, -1},                            // text lines are not searched
      {"cbeta", 0, 0, -1},                           // nor the state letter
      {"g?mma", 5, 5, 7},                            // "?" stands for one character
      {"beta\tsec", 0, 0, 4},                        // the name and description with their TAB
      {"", 0, 0, -1},         {"alpha", 99, 99, 3},  // a start beyond the list begins at the top
  };
  for (const auto& c : cases) EXPECT_EQ(FindListEntry(&s.l, c.start, c.origin, c.text), c.want) << c.text;
}

TEST(ListRows, EntryNamesAreCut) {
  char out[15];
  ListEntryName("@oa-very-long-conference-name\tdesc", out, sizeof out, FALSE);
  EXPECT_STREQ(out, "a-very-long-co");
  ListEntryName("@ochat x\tdesc", out, sizeof out, FALSE);
  EXPECT_STREQ(out, "chat");
  ListEntryName("@ojohn smith\tJohn", out, sizeof out, TRUE);
  EXPECT_STREQ(out, "john smith");
  ListEntryName("BHeading", out, sizeof out, FALSE);
  EXPECT_STREQ(out, "");
  ListEntryName("@", out, sizeof out, FALSE);
  EXPECT_STREQ(out, "");
}

class ArcList : public BaseTest {
 protected:
  ArcList() : BaseTest("tivor_arclist_") {}
  void SetUp() override {
    BaseTest::SetUp();
    TransferUseProgramServices(nullptr);  // the extractor reads DOS files
  }
  void ResetArea() override {
    SetTransferHost(nullptr);
    SetTransferFiles(nullptr);
    ViewsHost.lpfnUncompressList = nullptr;
    BaseTest::ResetArea();
  }
};

TEST_F(ArcList, CompressedDownloadIsExtractedFirst) {
  ASSERT_EQ(_chdir("C:\\"), 0);
  std::string text;
  for (int i = 0; i < 400; ++i) text += "o conf" + std::to_string(i) + "  The same description again\r\n";
  std::string dir = base_ + "/arc";
  std::filesystem::create_directories(dir);
  Put(dir + "/vab.lst", text);
  std::string cmd = "cd '" + dir + "' && arc a list.arc vab.lst > /dev/null 2>&1";
  ASSERT_EQ(system(cmd.c_str()), 0);
  std::string arc = Slurp(dir + "/list.arc");
  ASSERT_LT(arc.size(), text.size());
  Put(base_ + "/c/VAB.LST", arc);
  ViewsHost.lpfnUncompressList = UncompressDownload;
  ASSERT_TRUE(ConvertConferenceList(0));
  LISTDATA l;
  ASSERT_EQ(LoadListData("vab.dat", &l), LL_OK);
  EXPECT_EQ(l.dwCount, 400u);
  EXPECT_EQ(l.dwEntries, 400u);
  EXPECT_STREQ(ListRecord(&l, 399), "@oconf399\tThe same description again");
  FreeListData(&l);
  EXPECT_FALSE(Exists(base_ + "/c/VAB.LST"));
  // A plain text list goes through unchanged.
  Put(base_ + "/c/VAB.LST", "o one  First\r\n");
  ASSERT_TRUE(ConvertConferenceList(0));
  ASSERT_EQ(LoadListData("vab.dat", &l), LL_OK);
  EXPECT_STREQ(ListRecord(&l, 0), "@oone\tFirst");
  FreeListData(&l);
}

}  // namespace
