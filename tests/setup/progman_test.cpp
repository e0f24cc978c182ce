// Program Manager groups from setup.inf, against the platform's Program Manager.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dde/progman.h"
#include "platform/testkit/user_kit.h"
#include "setup/copyengine.h"
#include "setup/progman.h"
#include "setup/setupinf.h"
#include "setup_fixture.h"

namespace {

namespace dde = platform::dde;
using setuptest::DrivesTest;

// Feeds setup.inf texts to BuildProgmanGroups and checks the commands Program Manager receives,
// the window setting in progman.ini and the launcher files made for the items. SetUp needs its
// order: environment, reload, user session, then the DDE window the conversation runs on. The
// execute log, the refusal switches, szInstallDir and dwProgmanTimeout are global, so tests clear
// or restore what they change.
class ProgmanGroupsTest : public DrivesTest {
 protected:
  void SetUp() override {
    DrivesTest::SetUp();
    setenv("TIVOR_PROGMAN_DESKTOP", (dir_ + "/applications").c_str(), 1);
    setenv("TIVOR_SCREEN_WIDTH", "640", 1);
    setenv("TIVOR_SCREEN_HEIGHT", "480", 1);
    for (const char* f : {"c/TIVOR/TIVOR.EXE", "c/TIVOR/SETUP.EXE", "c/WINDOWS/NOTEPAD.EXE"}) Write(f, "x");
    // The base class has already loaded the configuration once, so the variables set since then
    // need a second reload.
    platform::config::Reload();
    dde::ClearExecuteLog();
    session_ = std::make_unique<testkit::UserSession>();
    lstrcpy(szInstallDir, "C:\\TIVOR");
    hwndCopyProgress = 0;
    ASSERT_NE(CreateDdeWindow(1, 0), 0);
  }
  // The DDE window goes before the session it was created in. The variables are unset before the
  // base TearDown, whose reload then drops them for the next test.
  void TearDown() override {
    DestroyDdeWindow();
    FreeInfImage(img_);
    dde::SetRefuseAll(false);
    dde::SetNeverAnswer(false);
    session_.reset();
    unsetenv("TIVOR_PROGMAN_DESKTOP");
    unsetenv("TIVOR_PROGMAN_ABSENT");
    unsetenv("TIVOR_SCREEN_WIDTH");
    unsetenv("TIVOR_SCREEN_HEIGHT");
    DrivesTest::TearDown();
  }
  // Overwrites img_ without freeing it, so a test that loads a second text must call FreeInfImage
  // first.
  void Inf(const std::string& text) { img_ = MakeInfImage(text.data(), DWORD(text.size())); }
  std::string Window() {
    char buf[64];
    GetPrivateProfileString("Settings", "Window", "", buf, sizeof buf, "progman.ini");
    return buf;
  }
  std::unique_ptr<testkit::UserSession> session_;
  LPSTR img_ = nullptr;
};

// The group name with a quote and a parenthesis and the item "Evil)]" hold characters of the
// command syntax itself. Neither may appear in what is sent.
const char kInf[] =
    "[progman.group]\nTivor,tivor.items,open\n\"Tivor Extras\",extra.items\nBad\"Group),none.items\n"
    "[tivor.items]\nTivor,TIVOR.EXE,TIVOR.EXE,0\n\"Read Me\",\"@\\notepad.exe readme.txt\"\n"
    "\"Evil)]\",TIVOR.EXE\n"
    "[extra.items]\nSetup,DISK1\\SETUP.EXE,,2\n"
    "[progman.groups]\nMain\nTivor,,1\n";

TEST_F(ProgmanGroupsTest, GroupsAndItemsAreSentAndStored) {
  Inf(kInf);
  // The result is 1 even though one group and one item are left out.
  EXPECT_EQ(BuildProgmanGroups(0, "progman.group"), 1);
  // "@\" turns into the Windows directory, while DISK1\SETUP.EXE loses its disk folder and gains
  // the install directory. The group marked open gets no showgroup, the one without a third field
  // does. From [progman.groups], Tivor with its 1 is created again and Main sends nothing.
  const std::vector<std::string> expected = {
      "[creategroup(Tivor)]",
      "[replaceitem(Tivor)]",
      "[additem(C:\\TIVOR\\TIVOR.EXE,\"Tivor\",TIVOR.EXE,0)]",
      "[replaceitem(Read Me)]",
      "[additem(C:\\WINDOWS\\notepad.exe readme.txt,\"Read Me\",,0)]",
      "[creategroup(Tivor Extras)]",
      "[replaceitem(Setup)]",
      "[additem(C:\\TIVOR\\SETUP.EXE,\"Setup\",,2)]",
      "[showgroup(Tivor Extras, 2)]",
      "[creategroup(Tivor)]",
      "[exitprogman(1)]",
  };
  EXPECT_EQ(dde::ExecuteLog(), expected);
  // On the 640 by 480 screen set in SetUp, 64 and 48 are a tenth of each side, 576 is nine tenths
  // of 640 and 384 eight tenths of 480.
  EXPECT_EQ(Window(), "64 48 576 384 1");
  // The groups are kept in PROGMAN.INI and the items become launchers.
  char groups[256];
  GetPrivateProfileString("Groups", nullptr, "", groups, sizeof groups, "progman.ini");
  EXPECT_NE(groups[0], 0);
  int launchers = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_ + "/applications"))
    launchers += e.path().extension() == ".desktop";
  // One launcher for each item sent: Tivor, Read Me and Setup.
  EXPECT_EQ(launchers, 3);
}

TEST_F(ProgmanGroupsTest, NoServerRefusalsAndSilenceDoNotStopSetup) {
  // An empty section writes the window setting and sends nothing.
  Inf("[progman.group]\n[x]\n");
  // An older value is put in first, to show that it is replaced.
  WritePrivateProfileString("Settings", "Window", "1 2 3 4 0", "progman.ini");
  EXPECT_EQ(BuildProgmanGroups(0, "progman.group"), 0);
  EXPECT_EQ(Window(), "64 48 576 384 1");
  EXPECT_TRUE(dde::ExecuteLog().empty());
  FreeInfImage(img_);

  // No Program Manager to be had: nothing is sent.
  Inf(kInf);
  setenv("TIVOR_PROGMAN_ABSENT", "1", 1);
  platform::config::Reload();
  EXPECT_EQ(BuildProgmanGroups(0, "progman.group"), 1);
  EXPECT_TRUE(dde::ExecuteLog().empty());
  unsetenv("TIVOR_PROGMAN_ABSENT");
  platform::config::Reload();

  // Refused commands: the next one still follows.
  dde::SetRefuseAll(true);
  EXPECT_EQ(BuildProgmanGroups(0, "progman.group"), 1);
  // The log was still empty before this run, so the 11 entries are its own, and refused commands
  // are logged too.
  EXPECT_EQ(dde::ExecuteLog().size(), 11u);
  EXPECT_EQ(dde::ExecuteLog().back(), "[exitprogman(1)]");
  dde::SetRefuseAll(false);

  // A server that never answers: each wait ends at its time-out.
  dde::ClearExecuteLog();
  dde::SetNeverAnswer(true);
  // Eleven waits of 200 add up to 2200, against 330000 at the value put back below for later
  // tests.
  dwProgmanTimeout = 200;
  EXPECT_EQ(BuildProgmanGroups(0, "progman.group"), 1);
  dwProgmanTimeout = 30000;
  EXPECT_EQ(dde::ExecuteLog().size(), 11u) << testing::PrintToString(dde::ExecuteLog());
}

}  // namespace
