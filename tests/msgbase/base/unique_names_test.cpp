// Base names: the first free number from 1000 under the name's first two characters,
// never one that a file left behind still holds, whoever made or removed that file.
#include <set>

#include "base_fixture.h"

namespace {

class UniqueNamesTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    ASSERT_TRUE(DataDirsInit());
    ASSERT_TRUE(LoadDatabase());
  }
  std::string Host(const char* folder, const std::string& name) const {
    return base_ + "/c/TIVOR/DATA/" + folder + "/" + name;
  }
  static std::string Make(const char* name, const char* ext, BOOL create = TRUE, int folder = FOLDER_DATA) {
    char out[9] = "?";
    if (!MakeUniqueFileName(name, ext, create, out, folder)) return "(failed)";
    return out;
  }
};

// Each kind of leftover, made by another program (in lower case, after the folders
// were indexed), holds its number; the next free number is taken.
TEST_F(UniqueNamesTest, LeftoversMadeBehindTheLayersBackAreNeverInherited) {
  EXPECT_EQ(Make("xyz", "TXT"), "xy1000");
  struct Case {
    const char* folder;  // "" for the data directory itself
    const char* ext;
  } topicLeftovers[] = {{"", "thd"}, {"", "wrk"}, {"", "bak"}, {"", "xxx"}, {"", "yyy"}, {"FLIST", "fls"}, {"", "txt"}};
  int n = 1001;
  for (const auto& c : topicLeftovers) {
    std::string name = "xy" + std::to_string(n) + "." + c.ext;
    Put(*c.folder ? Host(c.folder, name) : base_ + "/c/TIVOR/DATA/" + name, "left");
    ++n;
    EXPECT_EQ(Make("xylophone", "TXT"), "xy" + std::to_string(n)) << "past a leftover ." << c.ext;
    ++n;
  }
  // Conferences: their .CNF and the participant list.
  Put(base_ + "/c/TIVOR/DATA/co1000.cnf", "");
  Put(Host("PARLIST", "co1001.par"), "fred\r\n");
  EXPECT_EQ(Make("conf", "CNF"), "co1002");
  EXPECT_TRUE(Exists(Data("CO1002.CNF")));
}

TEST_F(UniqueNamesTest, NamesStayUniqueAndAFreedNumberIsTakenFirst) {
  std::set<std::string> made;
  for (int i = 0; i < 60; ++i) {
    std::string n = Make("shared", i % 2 ? "TXT" : ".TXT");
    EXPECT_TRUE(made.insert(n).second) << n << " twice";
    EXPECT_TRUE(Exists(Data(n + ".TXT"))) << "made at once";
  }
  EXPECT_EQ(made.size(), 60u);
  EXPECT_EQ(*made.rbegin(), "sh1059");
  // Removed by another program: the lowest free number comes back.
  std::filesystem::remove(Data("SH1007.TXT"));
  EXPECT_EQ(Make("shore", "TXT"), "sh1007");
  // Removed through the layer.
  ASSERT_TRUE(TVDELETEFILE("SH1003.TXT", FOLDER_DATA));
  EXPECT_EQ(Make("shell", "TXT"), "sh1003");
  EXPECT_EQ(Make("shell", "TXT"), "sh1060");
}

TEST_F(UniqueNamesTest, WithoutCreateNothingIsMadeAndOtherFoldersWork) {
  EXPECT_EQ(Make("help", "HLP", FALSE, FOLDER_VABHELP), "he1000");
  EXPECT_EQ(Make("help", "HLP", FALSE, FOLDER_VABHELP), "he1000") << "nothing reserved it";
  EXPECT_FALSE(Exists(Host("VABHELP", "HE1000.HLP")));
  EXPECT_EQ(Make("index", "IXN", TRUE, FOLDER_INDEX), "in1000");
  EXPECT_TRUE(Exists(Host("INDEX", "IN1000.IXN")));
  EXPECT_EQ(Make("index", "IXN", TRUE, FOLDER_INDEX), "in1001");
  // Characters a file name cannot hold, and a one-letter name.
  EXPECT_EQ(Make("a", "TXT"), "a_1000");
  EXPECT_EQ(Make("*?x", "TXT"), "__1000");
  EXPECT_EQ(Make("", "TXT"), "__1001");
}

}  // namespace
