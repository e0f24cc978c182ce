// The program's setting for the transfer status dialog: drive C: in a temporary
// folder with TIVOR.INI on it, a headless session, TVDM set up for the stand-in
// TIVOR (whose resources are the program's own), the shell's controls, and an
// MDI frame whose terminal window the dialog is made over.
#pragma once

#include <gtest/gtest.h>

#include <tvdm.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "tests/doubles/linekit.h"
#include "msgbase/intl.h"
#include "msgbase/texts.h"
#include "res/resource.h"
#include "session/scratchpad.h"
#include "session/sessionstate.h"
#include "shell/controls/controls.h"
#include "platform/testkit/screen_kit.h"
#include "platform/testkit/user_kit.h"
#include "session/transfer.h"
#include "session/transferhost.h"
#include "session/transferstatus.h"

namespace tstest {

inline HWND& Client() {
  static HWND h = 0;
  return h;
}

inline LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return DefFrameProc(h, Client(), msg, wp, lp);
}
inline LRESULT CALLBACK ChildProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefMDIChildProc(h, msg, wp, lp); }

// TVDM is loaded as the program loads it and bound by ordinal (linking it as well
// as TVCOMM16 would give the process two module descriptors).
struct Tvdm {
  int(WINAPI* Init)(HINSTANCE) = nullptr;
  int(WINAPI* Exit)(HINSTANCE) = nullptr;
  HWND(WINAPI* SetFrameWindow)(HWND) = nullptr;
  // An export's own type is restored by its caller.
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

inline std::string Text(HWND h) {
  char buf[600] = {};
  GetWindowText(h, buf, sizeof buf);
  return buf;
}
inline std::string Field(int id) { return Text(GetDlgItem(hwndStatusDlg, id)); }

inline RECT WindowRect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

class StatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive = dir.File("c");
    std::filesystem::create_directories(drive);
    setenv("TIVOR_DRIVE_C", drive.c_str(), 1);
    setenv("TIVOR_CONFIG", dir.File("platform.ini").c_str(), 1);
    platform::config::Reload();
    platform::dos::ResetForTests();
    _getdrive();
    _chdir("C:\\");
    std::snprintf(szIniFile, sizeof szIniFile, "%s", "C:\\TIVOR.INI");
    fTransferCancel = 0;
    StartProgram();
  }

  void TearDown() override {
    StopProgram();
    WritePrivateProfileString(nullptr, nullptr, nullptr, szIniFile);
    std::snprintf(szIniFile, sizeof szIniFile, "%s", "TIVOR.INI");
    unsetenv("TIVOR_DRIVE_C");
    unsetenv("TIVOR_CONFIG");
    platform::config::Reload();
    platform::dos::ResetForTests();
  }

  // What the program's start does for the dialog, and its end.
  void StartProgram() {
    PlatformSetCurrentTaskForTests(0);
    session = std::make_unique<testkit::UserSession>();
    ControlsRegisterClasses();
    DialogRegisterClasses();
    hInst = GetModuleHandle("TIVOR");
    ASSERT_NE(hInst, 0);
    hTvdm = LoadLibrary((std::string(TIVOR_TEST_BINARY_DIR) + "/bin/TVDM.DLL").c_str());
    ASSERT_GE(hTvdm, 32) << ModuleLastError();
    ASSERT_TRUE(tvdm.Bind(hTvdm));
    ASSERT_EQ(tvdm.Init(hInst), 0);
    ASSERT_EQ(RegisterHtextClass(hInst), 1);
    ASSERT_EQ(RegisterGaugeClass(hInst), 1);
    WNDCLASS wc{};
    wc.hInstance = hInst;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "tvx_frame";
    ASSERT_NE(RegisterClass(&wc), 0);
    wc.lpfnWndProc = ChildProc;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "TestChild";
    ASSERT_NE(RegisterClass(&wc), 0);
    hwndFrame = CreateWindow("tvx_frame", "Tivor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 20, 10, 600, 440,
                             0, 0, hInst, nullptr);
    ASSERT_NE(hwndFrame, 0);
    tvdm.SetFrameWindow(hwndFrame);
    CLIENTCREATESTRUCT ccs{0, 0xFF00};
    RECT rc;
    GetClientRect(hwndFrame, &rc);
    hwndMDIClient = Client() = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                                            rc.right, rc.bottom, hwndFrame, HMENU(1), hInst, &ccs);
    ASSERT_NE(hwndMDIClient, 0);
    other = NewChild("Messages");
    hwndTerminal = NewChild("Terminal");
    testkit::Pump();
  }

  void StopProgram() {
    if (hwndStatusDlg) TransferStatusClose();
    hwndTerminal = 0;
    hwndFrame = hwndMDIClient = Client() = 0;
    if (hInst && tvdm.Exit) tvdm.Exit(hInst);
    if (hTvdm >= 32) FreeLibrary(hTvdm);
    hTvdm = 0;
    session.reset();
  }

  HWND NewChild(const char* title) {
    MDICREATESTRUCT mcs{"TestChild", title, hInst, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, 0, 0};
    HWND h = HWND(SendMessage(hwndMDIClient, WM_MDICREATE, 0, LPARAM(&mcs)));
    testkit::Pump();
    return h;
  }

  // The INI file as a person or an earlier run left it.
  void WriteIni(const std::string& text) {
    std::ofstream(drive + "/TIVOR.INI", std::ios::binary) << text;
    WritePrivateProfileString(nullptr, nullptr, nullptr, szIniFile);
  }
  std::string ReadIni() const {
    std::ifstream f(drive + "/TIVOR.INI", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  linekit::TempDir dir;
  std::string drive;
  std::unique_ptr<testkit::UserSession> session;
  HINSTANCE hTvdm = 0;
  Tvdm tvdm;
  HWND other = 0;
};

}  // namespace tstest
