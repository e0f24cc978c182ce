// A headless TIVOR on a fresh C: drive: TVDM loaded, every message box answered
// and recorded, the start run up to the idle loop.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "msgbase/msgbase.h"
#include "shell/shell.h"
#include "platform/testkit/user_kit.h"

namespace shelltest {

struct Asked {
  std::string text;
  UINT style;
  int help;
};
inline std::vector<Asked>& Boxes() {
  static std::vector<Asked> v;
  return v;
}
// The next answers, in order; then IDOK, or IDNO for a question.
inline std::vector<int>& Answers() {
  static std::vector<int> v;
  return v;
}
inline int Answer(LPCSTR text, UINT style, int help) {
  Boxes().push_back({text ? text : "", style, help});
  if (!Answers().empty()) {
    int a = Answers().front();
    Answers().erase(Answers().begin());
    return a;
  }
  UINT kind = style & 0x0F;
  return kind == MB_YESNO || kind == MB_YESNOCANCEL ? IDNO : kind == MB_RETRYCANCEL ? IDCANCEL : IDOK;
}
inline int CountBoxesWith(const std::string& part) {
  int n = 0;
  for (const Asked& a : Boxes())
    if (a.text.find(part) != std::string::npos) ++n;
  return n;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    base_ = ::testing::TempDir() + "shell_" + name + "_" + std::to_string(::getpid());
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_ + "/c/TIVOR");
    // A port is set, so the start does not stop at the first run's settings (the
    // tests of the first run take the file away).
    std::filesystem::create_directories(base_ + "/c/WINDOWS");
    std::ofstream(base_ + "/c/WINDOWS/TIVOR.INI") << "[Settings]\r\nport=TELNET\r\n";
    setenv("TIVOR_CONFIG", (base_ + "/platform.ini").c_str(), 1);
    setenv("TIVOR_DRIVE_C", (base_ + "/c").c_str(), 1);
    platform::config::Reload();
    platform::dos::ResetForTests();
    session_ = std::make_unique<testkit::UserSession>();
    hTvdm_ = LoadLibrary((std::string(TIVOR_TEST_BINARY_DIR) + "/bin/TVDM.DLL").c_str());
    ASSERT_GE(hTvdm_, HINSTANCE(32));
    ASSERT_TRUE(BindTvdm(hTvdm_));
    _chdir("C:\\TIVOR");
    Boxes().clear();
    Answers().clear();
    lpfnMessageBoxAnswer = Answer;
    inst_ = GetModuleHandle("TIVOR");
    hInst = inst_;
  }
  void TearDown() override {
    Stop();
    lpfnMessageBoxAnswer = nullptr;
    session_.reset();
    if (hTvdm_ >= HINSTANCE(32)) FreeLibrary(hTvdm_);
    unsetenv("TIVOR_CONFIG");
    unsetenv("TIVOR_DRIVE_C");
    platform::config::Reload();
    platform::dos::ResetForTests();
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }

  // The start up to the idle loop; false when the start ended.
  bool Start(const char* cmdline = "joe secret") {
    if (!ShellStart(inst_, cmdline, SW_SHOWNORMAL)) return false;
    testkit::Pump();
    return hwndFrame != 0;
  }
  // Closes the frame as the user would; true when the loop got its quit.
  bool Stop() {
    if (!hwndFrame || !IsWindow(hwndFrame)) return quit_;
    SendMessage(hwndFrame, WM_CLOSE, 0, 0);
    return PumpToQuit();
  }
  bool PumpToQuit() {
    MSG m;
    for (int i = 0; i < 10000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++i) {
      if (m.message == WM_QUIT) return quit_ = true;
      ServeMessage(&m);
    }
    return quit_;
  }

  std::string Host(const std::string& dosPath) const {
    std::string p = base_ + "/c/";
    for (size_t i = 3; i < dosPath.size(); ++i) p += dosPath[i] == '\\' ? '/' : char(toupper(dosPath[i]));
    return p;
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string Ini() const { return Slurp(base_ + "/c/WINDOWS/TIVOR.INI"); }

  std::string base_;
  HINSTANCE inst_ = 0;
  HINSTANCE hTvdm_ = 0;
  bool quit_ = false;
  std::unique_ptr<testkit::UserSession> session_;
};

}  // namespace shelltest
