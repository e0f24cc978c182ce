// A headless program for the sign-up: drive C: in a temporary folder holding
// TVREG100.DLL, TVDM and TVCOMM16 loaded as the program loads them, a frame, the
// message boxes answered from a list and recorded, and "TELNET" pointed at the
// service double.
#pragma once

#include <gtest/gtest.h>

#include <tvdm.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/testkit/screen_kit.h"
#include "platform/testkit/user_kit.h"
#include "res/signup.h"
#include "session/commsettings.h"
#include "session/script.h"
#include "session/sessionstate.h"
#include "session/signup.h"
#include "shell/controls/controls.h"
#include "tests/doubles/linekit.h"

// Gives each test a fresh program state. SetUp builds it in layers: drive and environment, the
// sign-up's globals, the user session, the libraries, then the frame. TearDown undoes this in an
// order that keeps code loaded while windows still run it. Message boxes are routed to AnswerBox,
// which serves the boxes and answers lists. StartService runs the service double as a child
// process and publishes its port, and ServiceLog reads back what it printed.
extern std::string g_terminalText;

namespace signuptest {

struct Tvdm {
  int(WINAPI* Init)(HINSTANCE) = nullptr;
  int(WINAPI* Exit)(HINSTANCE) = nullptr;
  HWND(WINAPI* SetFrameWindow)(HWND) = nullptr;
  // A function that returns a pointer to a plain void function. GetProcAddress finds the entry by
  // its ordinal, and GCC's function cast warning accepts this neutral type as a step to the real
  // signatures in Bind.
  static void (*Proc(HINSTANCE h, int ordinal))() {
    return reinterpret_cast<void (*)()>(GetProcAddress(h, MAKEINTRESOURCE(ordinal)));
  }
  bool Bind(HINSTANCE h) {
    Init = reinterpret_cast<decltype(Init)>(Proc(h, 16));
    Exit = reinterpret_cast<decltype(Exit)>(Proc(h, 17));
    SetFrameWindow = reinterpret_cast<decltype(SetFrameWindow)>(Proc(h, 20));
    return Init && Exit && SetFrameWindow;
  }
};

// Message boxes shown, as (text, style); each is answered by the next of answers
// (IDOK when none is left).
inline std::vector<std::pair<std::string, UINT>> boxes;
inline std::deque<int> answers;
inline int AnswerBox(LPCSTR text, UINT style, int) {
  boxes.emplace_back(text, style);
  if (answers.empty()) return IDOK;
  int a = answers.front();
  answers.pop_front();
  return a;
}

class SignUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive = dir.File("c");
    std::filesystem::create_directories(drive + "/DATA");
    std::filesystem::copy_file(linekit::BinDir() + "/TVREG100.DLL", drive + "/TVREG100.DLL");
    // The configuration takes these variables in when it is reloaded, so they are set before
    // Reload.
    setenv("TIVOR_DRIVE_C", drive.c_str(), 1);
    setenv("TIVOR_CONFIG", dir.File("platform.ini").c_str(), 1);
    setenv("TIVOR_TELNET_RAW", "1", 1);
    platform::config::Reload();
    platform::dos::ResetForTests();
    _getdrive();
    _chdir("C:\\");
    std::snprintf(szIniFile, sizeof szIniFile, "%s", "C:\\TIVOR.INI");
    std::snprintf(szModemsIni, sizeof szModemsIni, "%s", "C:\\modems.ini");
    // The record and the settings below are globals that outlive a test, so each test puts them
    // back to a known start.
    ResetRecord();
    std::snprintf(szNickname, sizeof szNickname, "new");
    std::memset(szPassword, 0, sizeof szPassword);
    std::strcpy(szCommPort, "TELNET");
    wBaudRate = 2400;
    nDialType = 1;
    fCarrierDetect = TRUE;
    fAutoMode = FALSE;
    nSessionState = SS_RUNNING;
    wOnline = ONLINE_IDLE;
    idSessionPort = -1;
    hwndTerminal = 0;
    nReceiveTimeout = 30;
    boxes.clear();
    answers.clear();
    lpfnMessageBoxAnswer = AnswerBox;
    g_terminalText.clear();

    PlatformSetCurrentTaskForTests(0);
    session = std::make_unique<testkit::UserSession>();
    ControlsRegisterClasses();
    DialogRegisterClasses();
    hInst = GetModuleHandle("TIVOR");
    ASSERT_NE(hInst, 0);
    // static loads TVCOMM16 once for the whole process, unlike TVDM, which is loaded and freed
    // with each test. LoadLibrary reports errors as values below 32.
    static HINSTANCE hComm = LoadLibrary((linekit::BinDir() + "/TVCOMM16.DLL").c_str());
    ASSERT_GE(hComm, HINSTANCE(32)) << ModuleLastError();
    hTvdm = LoadLibrary((linekit::BinDir() + "/TVDM.DLL").c_str());
    ASSERT_GE(hTvdm, HINSTANCE(32)) << ModuleLastError();
    ASSERT_TRUE(tvdm.Bind(hTvdm));
    ASSERT_EQ(tvdm.Init(hInst), 0);
    ASSERT_TRUE(RegisterStextClass(hInst));
    ASSERT_TRUE(RegisterHtextClass(hInst));
    WNDCLASS wc{};
    wc.hInstance = hInst;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "tvx_frame";
    ASSERT_NE(RegisterClass(&wc), 0);
    hwndFrame =
        CreateWindow("tvx_frame", "Tivor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 560, 0, 0, hInst, nullptr);
    ASSERT_NE(hwndFrame, 0);
    tvdm.SetFrameWindow(hwndFrame);
    testkit::Pump();
  }

  void TearDown() override {
    // TearDown runs even when an ASSERT stopped SetUp halfway, hence the checks for what was
    // created.
    if (hSignUpLibrary) FreeLibrary(hSignUpLibrary);
    hSignUpLibrary = 0;
    lpfnMessageBoxAnswer = nullptr;
    service.Stop();
    // The windows go while TVDM, whose procedures some of them run, is still there.
    if (hwndFrame) DestroyWindow(hwndFrame);
    testkit::Pump();
    hwndFrame = 0;
    if (hInst && tvdm.Exit) tvdm.Exit(hInst);
    if (hTvdm >= HINSTANCE(32)) FreeLibrary(hTvdm);
    hTvdm = 0;
    session.reset();
    // With null for section, key and value the call writes out cached settings. It needs the
    // file's name and drive, so it stands before both are reset.
    WritePrivateProfileString(nullptr, nullptr, nullptr, szIniFile);
    std::snprintf(szIniFile, sizeof szIniFile, "%s", "TIVOR.INI");
    std::snprintf(szModemsIni, sizeof szModemsIni, "%s", "modems.ini");
    for (const char* v : {"TIVOR_DRIVE_C", "TIVOR_CONFIG", "TIVOR_TELNET_PORT", "TIVOR_TELNET_RAW"}) unsetenv(v);
    platform::config::Reload();
    platform::dos::ResetForTests();
  }

  static void ResetRecord() {
    // ClearRegistrationSecrets leaves the name, which a real run keeps for the next sign-up, so
    // the name is emptied separately here.
    ClearRegistrationSecrets();
    for (char* p : {szRegName, szSpecialCode, szWantedNickname}) p[0] = 0;
  }

  // The wizard, modeless, on page nPage, with the pictures' library loaded.
  HWND OpenWizard(int nPage = 0) {
    if (!hSignUpLibrary) hSignUpLibrary = LoadLibrary("TVREG100.DLL");
    // The wizard opens on the page in nSignUpPage, so this is set before the dialog is created.
    nSignUpPage = nPage;
    HWND h = CreateDialogParam(hInst, MAKEINTRESOURCE(IDD_SIGNUPWIZARD), hwndFrame, SignUpWizardDlgProc, 0);
    if (h) ShowWindow(h, SW_SHOW);
    testkit::Pump();
    return h;
  }

  static void Command(HWND hDlg, int id) {
    SendMessage(hDlg, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(hDlg, id), BN_CLICKED));
    testkit::Pump();
  }
  static void Type(HWND hDlg, int id, const char* text) {
    SetDlgItemText(hDlg, id, text);
    testkit::Pump();
  }
  static std::string Item(HWND hDlg, int id) {
    char buf[256] = {};
    GetDlgItemText(hDlg, id, buf, sizeof buf);
    return buf;
  }
  static std::string Ini(const char* key) {
    char sz[100] = {};
    // A missing key reads as "(none)", which differs from a key with an empty value. At most 99
    // characters come back.
    GetPrivateProfileString("Settings", key, "(none)", sz, sizeof sz, szIniFile);
    return sz;
  }
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> v;
    for (auto& b : boxes) v.push_back(b.first);
    return v;
  }

  // Starts the service double with a scenario and points "TELNET" at it.
  // With once the double ends after its first connection.
  int StartService(const std::string& scenario, bool once = true) {
    std::string file = dir.File("scenario.txt");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // double reads it.
    std::ofstream(file) << scenario;
    std::vector<std::string> argv{linekit::BinDir() + "/vab_service_double", "--scenario", file, "--idle", "20000"};
    if (once) argv.push_back("--once");
    serviceOnce = once;
    serviceCollected = false;
    service = linekit::Child(argv);
    std::string line = service.WaitLine("LISTENING");
    // The port follows the 10 characters of "LISTENING ": "LISTENING 40123" gives 40123. Without
    // such a line the result is 0, which callers take as a failed start. The port is known only
    // now, so the configuration is loaded again below.
    int port = line.empty() ? 0 : std::atoi(line.c_str() + 10);
    setenv("TIVOR_TELNET_PORT", std::to_string(port).c_str(), 1);
    platform::config::Reload();
    return port;
  }

  // Every byte of every file under drive C:.
  std::string AllFiles() const {
    std::string all;
    for (auto& e : std::filesystem::recursive_directory_iterator(drive)) {
      // The library is the copy that SetUp made, not something the sign-up wrote. The scenario
      // file lies outside this drive and is not searched.
      if (!e.is_regular_file() || e.path().filename() == "TVREG100.DLL") continue;
      std::ifstream f(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << f.rdbuf();
      all += ss.str();
    }
    return all;
  }

  // The window's pixels against the golden picture in the tree (TIVOR_UPDATE_GOLDEN=1
  // writes it); the picture drawn now goes into the build folder.
  static void ExpectGolden(HWND h, const std::string& name) {
    RedrawWindow(h, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    testkit::Pump();
    RECT rc;
    GetWindowRect(h, &rc);
    // Cuts the window out of the screen row by row, so anything lying over it would be in the
    // picture.
    testkit::Image all = testkit::ScreenImage(), now;
    now.width = rc.right - rc.left;
    now.height = rc.bottom - rc.top;
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x) now.px.push_back(all.At(x, y));
    std::string out = std::string(TIVOR_TEST_BINARY_DIR) + "/snapshots";
    std::filesystem::create_directories(out);
    std::string built = out + "/" + name + ".png";
    ASSERT_TRUE(testkit::SavePng(built, now));
    std::string golden = std::string(TIVOR_TEST_SOURCE_DIR) + "/tests/session/signup/golden/" + name + ".png";
    // With the variable set the golden file is replaced first and then compared with itself.
    // Otherwise a single differing pixel fails the test; the picture just drawn has been saved by
    // then and can be looked at.
    if (getenv("TIVOR_UPDATE_GOLDEN")) {
      ASSERT_TRUE(testkit::SavePng(golden, now));
    }
    testkit::Image want;
    ASSERT_TRUE(testkit::LoadPng(golden, want)) << golden;
    testkit::ImageDiff d = testkit::Compare(want, now);
    EXPECT_EQ(d.count, 0) << name << ": first difference at " << d.first.x << "," << d.first.y << "; see " << built;
  }

  linekit::TempDir dir;
  std::string drive;
  std::unique_ptr<testkit::UserSession> session;
  HINSTANCE hTvdm = 0;
  Tvdm tvdm;
  linekit::Child service;
  bool serviceOnce = true, serviceCollected = false;

  // What the double logged, once its (last) line has ended.
  const std::string& ServiceLog() {
    // A double started with --once is waited for until "service: closed", one that takes more
    // connections until "signup: hangup". Only the first call waits, so make it after the sign-up
    // has ended, or later lines may be missed.
    if (!serviceCollected) service.WaitFor(serviceOnce ? "service: closed" : "signup: hangup", 5000);
    serviceCollected = true;
    return service.Output();
  }
};

}  // namespace signuptest
