// The terminal window in a headless session: drive C: in a temporary folder, TVDM
// loaded as the program loads it, an MDI frame and client, and the terminal's port
// on "TELNET" to a loopback listener the test plays the service on.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "platform/core/config.h"
#include "platform/core/loop.h"
#include "platform/dos/dos.h"
#include "tests/doubles/linekit.h"
#include "msgbase/files.h"
#include "msgbase/intl.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "res/resource.h"
#include "session/commsettings.h"
#include "session/script.h"
#include "session/sessionstate.h"
#include "session/terminal.h"
#include "shell/controls/controls.h"
#include "platform/testkit/screen_kit.h"
#include "platform/testkit/user_kit.h"

namespace termtest {

// Builds the program around a terminal window for one test and takes it down again. SetUp points
// the environment and the global settings at a temporary drive and the listener's port, then
// StartProgram loads the DLLs and makes the frame and the MDI client. A test calls Open to get the
// window and its connection, sends bytes with Receive and reads the result with Row. The handle
// kept here is shared by StartProgram, which sets it, FrameProc, which passes it on, and
// StopProgram, which clears it.
inline HWND& Client() {
  static HWND h = 0;
  return h;
}

// The client is created after the frame, so the messages of the frame's own creation pass 0 as the
// client.
inline LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return DefFrameProc(h, Client(), msg, wp, lp);
}

// TVDM's entry points, looked up by ordinal at run time. They point into the DLL and are good only
// while it is loaded.
struct Tvdm {
  int(WINAPI* Init)(HINSTANCE) = nullptr;
  int(WINAPI* Exit)(HINSTANCE) = nullptr;
  HWND(WINAPI* SetFrameWindow)(HWND) = nullptr;
  // A static function that takes a module and an ordinal and returns an untyped function pointer;
  // Bind casts it to the real signature before use.
  static void (*Proc(HINSTANCE h, int ordinal))() {
    return reinterpret_cast<void (*)()>(GetProcAddress(h, MAKEINTRESOURCE(ordinal)));
  }
  // False if one of the three ordinals is not found, so StartProgram stops before it calls through
  // a null pointer.
  bool Bind(HINSTANCE h) {
    Init = reinterpret_cast<decltype(Init)>(Proc(h, 16));
    Exit = reinterpret_cast<decltype(Exit)>(Proc(h, 17));
    SetFrameWindow = reinterpret_cast<decltype(SetFrameWindow)>(Proc(h, 20));
    return Init && Exit && SetFrameWindow;
  }
};

// The terminal's colours in the tests: light grey on black.
inline void TestColours(COLORREF* text, COLORREF* back) {
  *text = RGB(192, 192, 192);
  *back = RGB(0, 0, 0);
}

// gtest makes a new object for each test, so the members start afresh, but the program's globals
// and the environment do not and have to be set and restored by hand.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive = dir.File("c");
    std::filesystem::create_directories(drive + "/DATA");
    setenv("TIVOR_DRIVE_C", drive.c_str(), 1);
    setenv("TIVOR_CONFIG", dir.File("platform.ini").c_str(), 1);
    setenv("TIVOR_TELNET_PORT", std::to_string(listener.Port()).c_str(), 1);
    setenv("TIVOR_TELNET_RAW", "1", 1);
    // Comes after the four variables are set, so that the reload sees this test's values.
    platform::config::Reload();
    platform::dos::ResetForTests();
    _getdrive();
    _chdir("C:\\");
    std::snprintf(szIniFile, sizeof szIniFile, "%s", "C:\\TIVOR.INI");
    std::strcpy(szDataDir, "C:\\DATA");
    std::strcpy(szCommPort, "TELNET");
    wBaudRate = 2400;
    fInSession = FALSE;
    wOnline = ONLINE_IDLE;
    nSessionState = SS_RUNNING;
    std::memset(szPassword, 0, sizeof szPassword);
    ReadTerminalSettings();
    TERMINALSHELL sh{};
    sh.GetColours = TestColours;
    SetTerminalShell(&sh);
    StartProgram();
  }

  void TearDown() override {
    if (hwndTerminal) {
      // Set to idle before WM_CLOSE, so the window closes with no session on.
      fInSession = FALSE;
      wOnline = ONLINE_IDLE;
      SendMessage(hwndTerminal, WM_CLOSE, 0, 0);
    }
    if (peer >= 0) close(peer);
    peer = -1;
    StopProgram();
    SetTerminalShell(nullptr);
    // With three null arguments this flushes the cached profile, so it has to run while szIniFile
    // still names the test's file.
    WritePrivateProfileString(nullptr, nullptr, nullptr, szIniFile);
    std::snprintf(szIniFile, sizeof szIniFile, "%s", "TIVOR.INI");
    for (const char* v : {"TIVOR_DRIVE_C", "TIVOR_CONFIG", "TIVOR_TELNET_PORT", "TIVOR_TELNET_RAW"}) unsetenv(v);
    platform::config::Reload();
    platform::dos::ResetForTests();
  }

  // A failed ASSERT leaves this method early, and gtest still runs TearDown, so StopProgram must
  // cope with a half-made program.
  void StartProgram() {
    PlatformSetCurrentTaskForTests(0);
    session = std::make_unique<testkit::UserSession>();
    ControlsRegisterClasses();
    DialogRegisterClasses();
    hInst = GetModuleHandle("TIVOR");
    ASSERT_NE(hInst, 0);
    // Loading TVCOMM16 binds its imports: received blocks reach the terminal.
    static HINSTANCE hComm = LoadLibrary((linekit::BinDir() + "/TVCOMM16.DLL").c_str());
    // Values below 32 are LoadLibrary's error codes. hComm is static, so one load serves the whole
    // process, while TVDM is loaded and freed for each test.
    ASSERT_GE(hComm, 32) << ModuleLastError();
    hTvdm = LoadLibrary((std::string(TIVOR_TEST_BINARY_DIR) + "/bin/TVDM.DLL").c_str());
    ASSERT_GE(hTvdm, 32) << ModuleLastError();
    ASSERT_TRUE(tvdm.Bind(hTvdm));
    ASSERT_EQ(tvdm.Init(hInst), 0);
    WNDCLASS wc{};
    wc.hInstance = hInst;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "tvx_frame";
    ASSERT_NE(RegisterClass(&wc), 0);
    hwndFrame = CreateWindow("tvx_frame", "Tivor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 700, 480,
                             0, 0, hInst, nullptr);
    ASSERT_NE(hwndFrame, 0);
    tvdm.SetFrameWindow(hwndFrame);
    // No window menu, and child windows numbered from 0xFF00: the first gets 0xFF00, the second
    // 0xFF01.
    CLIENTCREATESTRUCT ccs{0, 0xFF00};
    RECT rc;
    GetClientRect(hwndFrame, &rc);
    hwndMDIClient = Client() = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                                            rc.right, rc.bottom, hwndFrame, HMENU(1), hInst, &ccs);
    ASSERT_NE(hwndMDIClient, 0);
    testkit::Pump();
  }

  void StopProgram() {
    hwndTerminal = 0;
    hwndFrame = hwndMDIClient = Client() = 0;
    // Exit lies in the DLL and must be called before FreeLibrary. Both tests here cover a start
    // that failed part-way.
    if (hInst && tvdm.Exit) tvdm.Exit(hInst);
    if (hTvdm >= 32) FreeLibrary(hTvdm);
    hTvdm = 0;
    session.reset();
  }

  // Opens the terminal and takes the connection it makes to the listener.
  void Open() {
    ASSERT_GE(OpenTerminalWindow(hwndMDIClient, TRUE), 0);
    ASSERT_NE(hwndTerminal, 0);
    peer = listener.Accept(5000);
    ASSERT_GE(peer, 0);
    testkit::Pump();
  }

  // Pumps until done() holds or the time passes (real time: the line is real).
  bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
      testkit::Pump();
      if (done()) return true;
      platform::loop::RunOnce(2);  // the line's readiness posts WM_COMMNOTIFY
    }
    // One more pump and check after the deadline, so what arrived during the last wait still
    // counts.
    testkit::Pump();
    return done();
  }

  // The service side sends; the test pumps until the terminal has taken it all.
  void Receive(const std::string& s) {
    // cbWritten is a running total: with 100 bytes taken so far and 20 to send, the wait ends at
    // 120.
    DWORD target = tsTerminal.cbWritten + DWORD(s.size());
    ASSERT_TRUE(linekit::WriteAll(peer, s));
    EXPECT_TRUE(PumpUntil([&] { return tsTerminal.cbWritten >= target; }, 5000))
        << "the terminal took " << tsTerminal.cbWritten << " of " << target << " bytes";
  }

  // Rows count from the top of the view, not of the buffer. A blank row gives an empty string, as
  // npos + 1 is 0 and the erase takes the whole text.
  std::string Row(int r) const {
    LPBYTE p = TermLineChars(&tsTerminal, tsTerminal.nViewTop + r);
    if (!p) return "";
    std::string s(reinterpret_cast<const char*>(p), size_t(tsTerminal.cColumns));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  // Binary mode keeps CR LF as written; a file that cannot be opened reads as empty.
  std::string ReadFile(const std::string& path) const {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  // Declared first and so destroyed last, after the listener and the session.
  linekit::TempDir dir;
  linekit::Listener listener;
  std::string drive;
  std::unique_ptr<testkit::UserSession> session;
  HINSTANCE hTvdm = 0;
  Tvdm tvdm;
  int peer = -1;
};

}  // namespace termtest
