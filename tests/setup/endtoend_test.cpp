// Setup from its disks into an empty directory with scripted answers, one
// shared file in use; then the mover finishes the installation.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dde/progman.h"
#include "platform/testkit/commdlg_kit.h"
#include "platform/testkit/user_kit.h"
#include "platform/ver/szdd.h"
#include "setup/copyengine.h"
#include "setup/mover.h"
#include "setup/setupinf.h"
#include "setup/setupmain.h"
#include "setup/setupres.h"
#include "setup_fixture.h"
#include "tests/support/golden.h"

// This test program stands in for SETUP.EXE, with its resources.
MODULE_PROGRAM("SETUP", MODULE_NO_EXPORTS, MODULE_NO_IMPORTS)

namespace {

namespace dde = platform::dde;
using setuptest::DrivesTest;

const char kSetupInf[] =
    "; Tivor distribution\r\n"
    "[data]\r\ndefdir=C:\\TIVOR\r\nshortname=Tivor\r\n"
    "[dialog]\r\ncaption=\"Tivor Setup\"\r\n"
    "[needed.space]\r\nminspace=1000\r\n"
    "[disks]\r\n1=.,\"Tivor Disk 1\"\r\n2=.\\DISK2,\"Tivor Disk 2\"\r\n"
    "[files]\r\n1:TIVOR.EXE\r\n1:_TVSETUP.EXE\r\n1:MODEMS.DB\r\n#program\r\n1:CTL3D.DLL,system\r\n"
    "[program]\r\n2:TVDM.DLL\r\n2:HELP\\TIVOR.HLP\r\n"
    "[progman.group]\r\nTivor,tivor.items,1\r\n"
    "[tivor.items]\r\nTivor,TIVOR.EXE\r\n\"Tivor Help\",\"@\\winhelp.exe help\\tivor.hlp\"\r\n"
    "[progman.groups]\r\nTivor,,1\r\n";

class SetupEndToEnd : public DrivesTest {
 protected:
  void SetUp() override {
    DrivesTest::SetUp();
    setenv("TIVOR_PROGMAN_DESKTOP", (dir_ + "/applications").c_str(), 1);
    setenv("TIVOR_VER_INUSE", "CTL3D.DLL", 1);
    platform::config::Reload();
    dde::ClearExecuteLog();
    session_ = std::make_unique<testkit::UserSession>();
    ASSERT_NE(freopen("/dev/null", "r", stdin), nullptr);
  }
  void TearDown() override {
    session_.reset();
    FreeInfImage(GetDefaultInfImage());
    unsetenv("TIVOR_PROGMAN_DESKTOP");
    DrivesTest::TearDown();
  }
  std::unique_ptr<testkit::UserSession> session_;
};

TEST_F(SetupEndToEnd, SetupInstallsFromItsDisksAndTheMoverFinishes) {
  // The disks, as the build makes them: disk 2's files compressed.
  Write("a/DISK1/SETUP.INF", kSetupInf);
  Write("a/DISK1/TIVOR.EXE", "tivor program");
  Write("a/DISK1/_TVSETUP.EXE", "mover");
  Write("a/DISK1/CTL3D.DLL", "new ctl3d");
  Write("a/DISK1/MODEMS.DB", "[Hayes Compatible]\r\nInitialise=ATZ^M\r\nDial Tone=ATDT\r\n");
  auto packed = [](const std::string& s) {
    auto b = platform::ver::Compress(std::vector<uint8_t>(s.begin(), s.end()), 'L');
    return std::string(b.begin(), b.end());
  };
  Write("a/DISK1/DISK2/TVDM.DLL", packed("dialog manager"));
  Write("a/DISK1/DISK2/HELP/TIVOR.HLP", packed(std::string(3000, 'h')));
  Write("c/WINDOWS/SYSTEM/CTL3D.DLL", "old ctl3d, in use");
  Write("c/WINDOWS/WINHELP.EXE", "x");
  ASSERT_EQ(_chdrive(1), 0);  // Setup starts on its disk
  ASSERT_EQ(_chdir("A:\\DISK1"), 0);

  testkit::ModalScript script;
  // The first thing a user sees: the blue screen with the logo, and the question.
  testkit::Look(script, [](HWND dlg) {
    HWND background = GetWindow(dlg, GW_OWNER);
    ASSERT_NE(background, 0);
    RedrawWindow(background, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    testkit::Pump();
    testkit::SaveScreenSnapshot("setup_screen");
    // The logo stands at (5, 5): its first letter's white rim, and the blue of the
    // bands showing through the green around it, as beside the logo on that row.
    POINT o{0, 0};
    ClientToScreen(background, &o);
    EXPECT_EQ(testkit::ScreenPixel(o.x + 5 + 4, o.y + 5 + 4), RGB(255, 255, 255));
    EXPECT_EQ(testkit::ScreenPixel(o.x + 5 + 1, o.y + 5 + 1), testkit::ScreenPixel(o.x + 2, o.y + 5 + 1));
    EXPECT_EQ(testkit::ScreenPixel(o.x + 5 + 2, o.y + 5 + 30), testkit::ScreenPixel(o.x + 2, o.y + 5 + 30));
    EXPECT_EQ(GetBValue(testkit::ScreenPixel(o.x + 2, o.y + 5 + 1)) > 200, true) << "the top bands are blue";
    tivortest::ExpectWindowGolden(dlg, "tests/setup/golden", "setup_first_question");
  });
  testkit::TypeAndPress(script, IDC_INSTALLTO, "c:\\apps\\tivor\\", IDOK);
  testkit::AnswerMessageBox(script, IDYES);  // create the directory
  testkit::AnswerMessageBox(script, IDYES);  // add to Program Manager
  testkit::Press(script, IDCANCEL);          // no restart now
  std::string mover;
  testkit::Look(script, [&](HWND dlg) {
    char buf[128];
    GetDlgItemText(dlg, IDC_PROGRAMNAME, buf, sizeof buf);
    mover = buf;
  });
  testkit::Press(script, IDOK);
  static char arg0[] = "SETUP.EXE";
  static char* argv0[] = {arg0, nullptr};
  static HINSTANCE hInst = PlatformStart(1, argv0);
  ASSERT_NE(hInst, 0);
  EXPECT_EQ(SetupWinMain(hInst), 1);
  EXPECT_TRUE(script.Done()) << testing::PrintToString(script.Asked());
  EXPECT_EQ(mover, "C:\\APPS\\TIVOR\\_TVSETUP.EXE C:\\APPS\\TIVOR");

  // The installed tree.
  EXPECT_EQ(Read("c/APPS/TIVOR/TIVOR.EXE"), "tivor program");
  EXPECT_EQ(Read("c/APPS/TIVOR/TVDM.DLL"), "dialog manager");
  EXPECT_EQ(Read("c/APPS/TIVOR/HELP/TIVOR.HLP"), std::string(3000, 'h'));
  EXPECT_EQ(Read("c/APPS/TIVOR/CTL3D.DLL"), "new ctl3d") << "set aside beside TIVOR";
  EXPECT_EQ(Read("c/WINDOWS/SYSTEM/CTL3D.DLL"), "old ctl3d, in use");
  EXPECT_FALSE(Has("c/APPS/TIVOR/MODEMS.DB"));
  char buf[128];
  GetPrivateProfileString("Hayes Compatible", "Dial Tone", "", buf, sizeof buf, "C:\\APPS\\TIVOR\\MODEMS.INI");
  EXPECT_STREQ(buf, "ATDT");
  GetProfileString("Tivor", "Setup", "", buf, sizeof buf);
  EXPECT_STREQ(buf, "C:\\APPS\\TIVOR");
  // Program Manager.
  const std::vector<std::string> commands = {
      "[creategroup(Tivor)]",
      "[replaceitem(Tivor)]",
      "[additem(C:\\APPS\\TIVOR\\TIVOR.EXE,\"Tivor\",,0)]",
      "[replaceitem(Tivor Help)]",
      "[additem(C:\\WINDOWS\\winhelp.exe help\\tivor.hlp,\"Tivor Help\",,0)]",
      "[creategroup(Tivor)]",
      "[exitprogman(1)]",
  };
  EXPECT_EQ(dde::ExecuteLog(), commands);
  GetPrivateProfileString("Settings", "Window", "", buf, sizeof buf, "progman.ini");
  EXPECT_NE(buf[0], 0);
  int launchers = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_ + "/applications"))
    launchers += e.path().extension() == ".desktop";
  EXPECT_EQ(launchers, 2);
  std::string rec = "CTL3D.DLL\tC:\\WINDOWS\\SYSTEM";
  rec.resize(128, '\0');
  EXPECT_EQ(Read("c/APPS/TIVOR/~TVSETUP.LMV"), rec);

  // After Windows has closed, the mover puts the file in place.
  unsetenv("TIVOR_VER_INUSE");
  platform::config::Reload();
  std::string mover0 = "_TVSETUP", mover1 = "C:\\APPS\\TIVOR";
  char* argv[] = {mover0.data(), mover1.data()};
  EXPECT_EQ(MoveDeferredFiles(2, argv), 0);
  EXPECT_EQ(Read("c/WINDOWS/SYSTEM/CTL3D.DLL"), "new ctl3d");
  EXPECT_FALSE(Has("c/APPS/TIVOR/CTL3D.DLL"));
  EXPECT_FALSE(Has("c/APPS/TIVOR/~TVSETUP.LMV"));
}

TEST_F(SetupEndToEnd, TheBuildsDisksInstallATivorThatStarts) {
  // The disks the build laid out, put in drive A: as they stand.
  std::filesystem::path disks = std::filesystem::path(TIVOR_TEST_BINARY_DIR) / "disks";
  if (!std::filesystem::exists(disks / "DISK1" / "SETUP.INF")) GTEST_SKIP() << "the install disks are not built";
  std::filesystem::copy(disks, dir_ + "/a", std::filesystem::copy_options::recursive);
  ASSERT_EQ(_chdrive(1), 0);
  ASSERT_EQ(_chdir("A:\\DISK1"), 0);
  static char arg0[] = "SETUP.EXE";
  static char* argv0[] = {arg0, nullptr};
  static HINSTANCE hInst = PlatformStart(1, argv0);
  unsetenv("TIVOR_VER_INUSE");
  platform::config::Reload();

  testkit::ModalScript script;
  testkit::TypeAndPress(script, IDC_INSTALLTO, "C:\\APPS\\TIVOR", IDOK);
  testkit::AnswerMessageBox(script, IDYES);  // create the directory
  testkit::AnswerMessageBox(script, IDYES);  // add to Program Manager
  testkit::Press(script, IDOK);              // Setup is complete
  EXPECT_EQ(SetupWinMain(hInst), 1);
  EXPECT_TRUE(script.Done()) << testing::PrintToString(script.Asked());
  // The import filters lie beside the program, where it looks for them.
  for (const char* f : {"TIVOR.EXE", "_TVSETUP.EXE", "TVDM.DLL", "TVCOMM16.DLL", "TVREG100.DLL", "MOOND1.CNV",
                        "BK1.CNV", "BK2.CNV", "MODEMS.INI"})
    EXPECT_TRUE(Has(std::string("c/APPS/TIVOR/") + f)) << f;
  EXPECT_FALSE(Has("c/APPS/TIVOR/~TVSETUP.LMV"));

  // The installed program starts on a headless screen and keeps running.
  std::string exe = dir_ + "/c/APPS/TIVOR/TIVOR.EXE";
  ASSERT_EQ(::access(exe.c_str(), X_OK), 0) << "installed with its mode bits";
  setenv("TIVOR_SCREEN", "headless", 1);
  // TIVOR.EXE links the TVCOMM16.DLL beside it and loads the same file as a module:
  // one copy, so the sanitizers see no second definition.
  char* args[] = {exe.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, args, environ), 0);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 30 && done == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    done = waitpid(pid, &status, WNOHANG);
  }
  if (done == 0) {
    ::kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "TIVOR ended at start: " << status;
  }
}

// A running TIVOR that refuses the first request to close.
int g_closeRequests;
LRESULT CALLBACK RunningTivorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    if (++g_closeRequests > 1) DestroyWindow(hwnd);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(SetupEndToEnd, ATivorThatStaysOpenIsAskedAboutAgain) {
  Write("a/DISK1/SETUP.INF", kSetupInf);
  ASSERT_EQ(_chdrive(1), 0);
  ASSERT_EQ(_chdir("A:\\DISK1"), 0);
  static char arg0[] = "SETUP.EXE";
  static char* argv0[] = {arg0, nullptr};
  static HINSTANCE hInst = PlatformStart(1, argv0);
  WNDCLASS wc{};
  wc.lpfnWndProc = RunningTivorProc;
  wc.hInstance = hInst;
  wc.lpszClassName = "tvx_frame";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND tivor = CreateWindow("tvx_frame", "Tivor", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0, hInst, nullptr);
  ASSERT_NE(tivor, 0);
  g_closeRequests = 0;

  testkit::ModalScript script;
  testkit::Press(script, IDC_EXITTIVOR);  // refused: asked again
  testkit::Press(script, IDC_EXITTIVOR);  // closes
  testkit::Press(script, IDCANCEL);       // WINSETUP: Exit Setup
  testkit::Press(script, IDC_EXITQ);      // confirmed
  EXPECT_EQ(SetupWinMain(hInst), 0);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(g_closeRequests, 2);
  EXPECT_FALSE(IsWindow(tivor));
  EXPECT_FALSE(Has("c/TIVOR/TIVOR.EXE"));
}

}  // namespace
