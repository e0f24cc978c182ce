// The install directory proposed and checked, the free space, the modem list.
#include <string>

#include "setup/setupinf.h"
#include "setup/setupsteps.h"
#include "setup_fixture.h"

namespace {

using setuptest::DrivesTest;

// Tests the separate steps of Setup on the temporary drives: checking a typed directory, proposing
// one, checking the free space and merging the modem list into MODEMS.INI. Where a step reads
// setup.inf, Inf loads a text whose image then serves as the default, since the steps are not
// handed one. Results are read back from the output buffer, the drive or the ini file.
class SetupStepsTest : public DrivesTest {
 protected:
  void TearDown() override {
    FreeInfImage(img_);
    DrivesTest::TearDown();
  }
  void Inf(const std::string& text) { img_ = MakeInfImage(text.data(), DWORD(text.size())); }
  // The default "(none)" lets a test tell a missing key from an empty value.
  std::string Ini(const char* section, const char* key) {
    char buf[128];
    GetPrivateProfileString(section, key, "(none)", buf, sizeof buf, "C:\\TIVOR\\MODEMS.INI");
    return buf;
  }
  LPSTR img_ = nullptr;
};

TEST_F(SetupStepsTest, TypedDirectoriesAreNormalisedOrRefused) {
  struct Case {
    const char* typed;
    const char* dir;  // nullptr: refused
  };
  // Letters are raised, slashes become backslashes and a trailing one goes, except in a root such
  // as D:\. The last path has 33 one-letter directories, 68 characters in all, and is refused
  // although the buffer would hold it.
  const Case cases[] = {
      {"c:\\tivor\\", "C:\\TIVOR"},
      {"C:/APPS/TIVOR/", "C:\\APPS\\TIVOR"},
      {"D:\\", "D:\\"},
      {"TIVOR", nullptr},
      {"C:TIVOR", nullptr},
      {"C:\\TIVOR\\..\\WINDOWS", nullptr},
      {"C:\\LONGDIRECTORY", nullptr},
      {"C:\\TI*VOR", nullptr},
      {"C:\\A\\B\\C\\D\\E\\F\\G\\H\\I\\J\\K\\L\\M\\N\\O\\P\\Q\\R\\S\\T\\U\\V\\W\\X\\Y\\Z\\A\\B\\C\\D\\E\\F\\G",
       nullptr},
  };
  for (const Case& c : cases) {
    char out[261] = "unchanged";
    BOOL ok = ValidateInstallDir(c.typed, out, sizeof out);
    EXPECT_EQ(ok != 0, c.dir != nullptr) << c.typed;
    if (c.dir) {
      EXPECT_STREQ(out, c.dir) << c.typed;
    }
  }
}

TEST_F(SetupStepsTest, TheProposedDirectoryFollowsAnEarlierInstallation) {
  Inf("[data]\ndefdir=C:\\TIVOR\n[needed.space]\nminspace=1000\n");
  char out[261];
  // No installation exists yet, so defdir is proposed.
  FindDefaultDirectory(out, sizeof out);
  EXPECT_STREQ(out, "C:\\TIVOR");
  // An earlier installation elsewhere, found by its download folder's parent.
  Write("d/OLD/TIVOR.EXE", "x");
  // The parent of this folder holds no TIVOR.EXE, so the search must go on to the download entry.
  // Its parent D:\OLD does hold one.
  WritePrivateProfileString("Directories", "data", "C:\\NOWHERE\\DATA", "TIVOR.INI");
  WritePrivateProfileString("Directories", "download", "D:\\OLD\\DOWNLOAD", "TIVOR.INI");
  FindDefaultDirectory(out, sizeof out);
  EXPECT_STREQ(out, "D:\\OLD");
  // WIN.INI's choice comes first when it holds an installation.
  Write("c/APPS/TIVOR.EXE", "x");
  WriteProfileString("Tivor", "Setup", "C:\\APPS");
  // TIVOR.INI still points at D:\OLD here, which shows the precedence.
  FindDefaultDirectory(out, sizeof out);
  EXPECT_STREQ(out, "C:\\APPS");

  EXPECT_TRUE(CheckFreeSpace("C:\\TIVOR"));
  FreeInfImage(img_);
  // This number is beyond 32 bits and must count as too much, not wrap to a smaller need.
  Inf("[needed.space]\nminspace=999999999999999\n");
  EXPECT_FALSE(CheckFreeSpace("D:\\TIVOR"));
  EXPECT_FALSE(CheckFreeSpace("\\TIVOR")) << "no drive to check";
}

TEST_F(SetupStepsTest, TheModemListIsMergedThenItsFileDeleted) {
  std::string longValue(100, 'v');
  Write("c/TIVOR/MODEMS.DB",
        "Initialise=ignored before any section\r\n; comment\r\n\r\n  [Hayes Compatible]\r\n"
        "Initialise=ATZ^M\r\n\tDial Tone=ATDT\r\nEscape=+++=x\r\nLong=" +
            longValue +
            "\r\n"
            "[" +
            std::string(90, 'M') + "]\r\nReset=ATZ\r\n");
  EXPECT_EQ(MergeModemsDb("C:\\TIVOR"), 1);
  EXPECT_EQ(Ini("Hayes Compatible", "Initialise"), "ATZ^M");
  EXPECT_EQ(Ini("Hayes Compatible", "Dial Tone"), "ATDT");
  // The line is split at its first "=", so later ones stay in the value.
  EXPECT_EQ(Ini("Hayes Compatible", "Escape"), "+++=x");
  // The value of 100 characters is cut to 79. The 21 left over must not be taken for a line of
  // their own, which the next check looks for.
  EXPECT_EQ(Ini("Hayes Compatible", "Long"), std::string(79, 'v'));
  EXPECT_EQ(Ini("Hayes Compatible", std::string(21, 'v').c_str()), "(none)") << "no key from a line's tail";
  // A section name of 90 characters is cut to 79 as well and still receives its keys.
  EXPECT_EQ(Ini(std::string(79, 'M').c_str(), "Reset"), "ATZ");
  EXPECT_FALSE(Has("c/TIVOR/MODEMS.DB"));
  // With MODEMS.DB gone there is nothing to merge, which is 0 and not the -1 of a failure.
  EXPECT_EQ(MergeModemsDb("C:\\TIVOR"), 0);

  // A merge that cannot be written keeps MODEMS.DB for another try.
  std::filesystem::remove(dir_ + "/c/TIVOR/MODEMS.INI");
  // A directory under the ini file's name makes writing it fail, whatever rights the test runs
  // with.
  std::filesystem::create_directories(dir_ + "/c/TIVOR/MODEMS.INI");
  Write("c/TIVOR/MODEMS.DB", "[Modem]\nReset=ATZ\n");
  EXPECT_EQ(MergeModemsDb("C:\\TIVOR"), -1);
  EXPECT_TRUE(Has("c/TIVOR/MODEMS.DB"));
}

}  // namespace
