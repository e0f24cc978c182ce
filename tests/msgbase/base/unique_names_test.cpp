// Base names: the first free number from 1000 under the name's first two characters,
// never one that a file left behind still holds, whoever made or removed that file.
#include <set>

#include "base_fixture.h"
#include "msgbase/delete.h"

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

// A topic or conference of the loaded base keeps its number even when its files were
// removed behind the program's back: a new topic on the same base name would write
// into the old one's files. Once the topic itself is deleted the number is free.
TEST_F(UniqueNamesTest, NumbersOfTheLoadedBaseAreNeverGivenTwice) {
  HCONF c = CREATECONFERENCE("cooking");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->rec.szFileName, "co1000");
  HTOPIC a = CREATETOPIC(c, "Recipes"), b = CREATETOPIC(c, "reviews");
  ASSERT_TRUE(a && b);
  EXPECT_STREQ(a->rec.szFileName, "Re1000");
  EXPECT_STREQ(b->rec.szFileName, "re1001") << "the same number space whatever the case";
  std::filesystem::remove(Data("RE1000.TXT"));
  std::filesystem::remove(Data("CO1000.CNF"));
  HTOPIC d = CREATETOPIC(c, "restaurants");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->rec.szFileName, "re1002");
  EXPECT_EQ(Make("conf", "CNF"), "co1001");
  // Only topics hold numbers of .TXT files and only conferences of .CNF files.
  EXPECT_EQ(Make("conf", "TXT"), "co1000");
  EXPECT_EQ(Make("recipes", "CNF"), "re1000");
  // Elsewhere than in the data directory the base holds nothing.
  EXPECT_EQ(Make("recipes", "HLP", FALSE, FOLDER_VABHELP), "re1000");
  ASSERT_TRUE(DELETETOPIC(b));
  EXPECT_EQ(Make("rest", "TXT"), "re1001");
}

// A thousand topics whose names begin alike: every one on a name of its own, the
// numbers in order past a leftover, a freed number taken again first.
TEST_F(UniqueNamesTest, AThousandTopicsBeginningAlike) {
  constexpr int kTopics = 1000;
  HCONF c = CREATECONFERENCE("games");
  ASSERT_NE(c, nullptr);
  const std::string leftover = base_ + "/c/TIVOR/DATA/ge1500.thd";
  Put(leftover, "left");
  std::set<std::string> made;
  for (int i = 0; i < kTopics; ++i) {
    std::string name = (i % 2 ? "General " : "gen chat ") + std::to_string(i);
    HTOPIC t = CREATETOPIC(c, name.c_str());
    ASSERT_NE(t, nullptr) << i;
    std::string dos = t->rec.szFileName;
    for (char& ch : dos) ch = char(toupper((unsigned char)ch));
    ASSERT_TRUE(made.insert(dos).second) << dos << " twice";
  }
  HTOPIC last = c->lpLastTopic;
  EXPECT_STRCASEEQ(last->rec.szFileName, ("ge" + std::to_string(1000 + kTopics)).c_str()) << "past the leftover";
  EXPECT_EQ(made.count("GE1500"), 0u);
  ASSERT_TRUE(std::filesystem::remove(leftover));
  ASSERT_TRUE(DELETETOPIC(c->lpFirstTopic->lpNext));  // ge1001
  EXPECT_STREQ(CREATETOPIC(c, "genealogy")->rec.szFileName, "ge1001");
  EXPECT_STREQ(CREATETOPIC(c, "geology")->rec.szFileName, "ge1500");
  EXPECT_STREQ(CREATETOPIC(c, "geography")->rec.szFileName, ("ge" + std::to_string(1001 + kTopics)).c_str());
}

}  // namespace
