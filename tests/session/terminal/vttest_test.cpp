// vttest's screens: vttest runs on a pty whose output goes through the emulator,
// and again under tmux as the reference; the screens the emulation claims (the
// menu, and the cursor-movement frame drawn with positioning, index, reverse index
// and erasing) must come out the same.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "session/termemu.h"

namespace {

bool Have(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

std::vector<std::string> Trimmed(std::vector<std::string> rows) {
  for (auto& r : rows) r.erase(r.find_last_not_of(' ') + 1);
  return rows;
}

// vttest on a pty, its output through the emulator, reports answered on the pty.
class EmulatedVttest {
 public:
  explicit EmulatedVttest(BOOL fAutowrap) {
    ts_.host = {this,
                [](void* c, LPCSTR s, int n) { (void)!write(static_cast<EmulatedVttest*>(c)->master_, s, size_t(n)); },
                nullptr, nullptr, nullptr};
    ts_.fAnsiSetting = TRUE;
    ts_.fAutowrap = fAutowrap;
    ts_.fInSession = TRUE;
    ts_.cClientRows = 24;
    ts_.cClientCols = 80;
    TermCreate(&ts_, 80, 100, MAKETERMATTR(7, 0));
    struct winsize ws {};
    ws.ws_row = 24;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      setenv("TERM", "vt100", 1);
      execlp("vttest", "vttest", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~EmulatedVttest() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    TermDestroy(&ts_);
  }
  bool Ok() const { return pid_ > 0 && master_ >= 0; }
  void Keys(const std::string& s) { (void)!write(master_, s.data(), s.size()); }
  // Reads until vttest has been quiet for a while (bounded).
  void Settle() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      struct pollfd pf = {master_, POLLIN, 0};
      if (poll(&pf, 1, 300) <= 0) return;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return;
      TermWrite(&ts_, reinterpret_cast<const BYTE*>(buf), int(n));
    }
  }
  std::vector<std::string> Screen() const {
    std::vector<std::string> rows;
    for (int r = 0; r < 24; r++) {
      LPBYTE p = TermLineChars(&ts_, ts_.nViewTop + r);
      rows.emplace_back(reinterpret_cast<const char*>(p), 80);
    }
    return Trimmed(rows);
  }

 private:
  TERMSCREEN ts_{};
  int master_ = -1;
  pid_t pid_ = -1;
};

// The same vttest under tmux, read back with capture-pane.
class TmuxVttest {
 public:
  TmuxVttest() : name_("tivor_vt_" + std::to_string(getpid())) {
    Run("tmux kill-session -t " + name_ + " 2>/dev/null");
    ok_ = Run("tmux new-session -d -s " + name_ + " -x 80 -y 24 'TERM=vt100 vttest'") == 0;
  }
  ~TmuxVttest() { Run("tmux kill-session -t " + name_ + " 2>/dev/null"); }
  bool Ok() const { return ok_; }
  void Keys(const std::string& keys) { Run("tmux send-keys -t " + name_ + " " + keys); }
  // Captures until two captures in a row agree.
  std::vector<std::string> Screen() {
    std::vector<std::string> last;
    for (int i = 0; i < 30; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      std::vector<std::string> now = Capture();
      if (now == last && !now.empty()) return now;
      last = now;
    }
    return last;
  }

 private:
  static int Run(const std::string& cmd) { return std::system(cmd.c_str()); }
  std::vector<std::string> Capture() {
    std::vector<std::string> rows;
    FILE* f = popen(("tmux capture-pane -p -t " + name_).c_str(), "r");
    if (!f) return rows;
    char line[512];
    while (fgets(line, sizeof line, f)) {
      std::string s(line);
      if (!s.empty() && s.back() == '\n') s.pop_back();
      rows.push_back(s);
    }
    pclose(f);
    rows.resize(24);
    return Trimmed(rows);
  }
  std::string name_;
  bool ok_ = false;
};

std::string Side(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::string out;
  for (size_t i = 0; i < 24; i++) {
    std::string x = i < a.size() ? a[i] : "", y = i < b.size() ? b[i] : "";
    out += (x == y ? "  " : "! ") + x + "\n  " + y + "\n";
  }
  return out;
}

TEST(Vttest, MenuAndCursorMovementFrameMatchTheReference) {
  if (!Have("vttest") || !Have("tmux")) GTEST_SKIP() << "vttest or tmux is not installed";
  // The frame's last column is written at the bottom right: without autowrap the
  // cursor stays there, as on a VT100 whose wrap waits for the next character.
  EmulatedVttest emu(FALSE);
  TmuxVttest ref;
  ASSERT_TRUE(emu.Ok());
  ASSERT_TRUE(ref.Ok());
  emu.Settle();
  std::vector<std::string> want = ref.Screen();
  std::vector<std::string> got = emu.Screen();
  EXPECT_EQ(got, want) << "the menu\n" << Side(got, want);
  EXPECT_NE(std::find(want.begin(), want.end(), "          1. Test of cursor movements"), want.end())
      << Side(got, want);

  emu.Keys("1\r");
  emu.Settle();
  ref.Keys("1 Enter");
  want = ref.Screen();
  got = emu.Screen();
  // vttest draws the inner frame of E's by filling the screen with DECALN (ESC # 8),
  // which this emulation does not have; the rest of the screen is positioning,
  // index, reverse index and erasing, and must match. The E's come out as blanks.
  ASSERT_EQ(want.size(), 24u);
  for (int r = 8; r <= 15; r++) {
    want[size_t(r)].resize(80, ' ');
    for (int c = 10; c <= 69; c++)
      if ((r == 8 || r == 15 || c == 10 || c == 69) && want[size_t(r)][size_t(c)] == 'E')
        want[size_t(r)][size_t(c)] = ' ';
  }
  want = Trimmed(want);
  EXPECT_EQ(got, want) << "the frame of E's, +'s and *'s\n" << Side(got, want);
}

}  // namespace
