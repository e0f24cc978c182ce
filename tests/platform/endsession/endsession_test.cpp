// The end-session round: ExitWindows, ExitWindowsExec, the screen's close and
// SIGTERM, in this session and in a program of its own.
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/testkit/user_kit.h"
#include "platform/user/endsession.h"

extern char** environ;

namespace {

using testkit::Expect;
using testkit::MessageSpy;

// What each window answers to WM_QUERYENDSESSION. A window procedure is a plain function and
// cannot reach the fixture, so the answers live in one table that the tests may change between
// rounds.
std::map<HWND, BOOL>& Answers() {
  static std::map<HWND, BOOL> a;
  return a;
}

LRESULT CALLBACK AnswerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_QUERYENDSESSION) {
    // A window without an entry agrees, which is what the windows made outside Windows() rely on.
    auto it = Answers().find(h);
    return it == Answers().end() ? TRUE : it->second;
  }
  return DefWindowProc(h, m, w, l);
}

class EndSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Answers().clear();
    session_ = std::make_unique<testkit::UserSession>();
    WNDCLASS wc{};
    wc.lpfnWndProc = AnswerProc;
    wc.lpszClassName = "EndWnd";
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  void TearDown() override {
    // The hook a test installs captures that test's locals by reference, and they are gone by now,
    // so it is dropped before anything else is taken down.
    platform::user::SetSessionExec(nullptr);
    session_.reset();
    Answers().clear();
  }
  // Top-level windows created in order; the last one is on top.
  std::vector<HWND> Windows(std::vector<BOOL> answers, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
    std::vector<HWND> out;
    for (BOOL a : answers) {
      HWND h = CreateWindow("EndWnd", "w", style, 10, 10, 100, 80, 0, 0, 1, nullptr);
      // The handle is known only once the window exists, so the answer is filed afterwards, before
      // any round starts.
      Answers()[h] = a;
      out.push_back(h);
    }
    // Works off the messages left by creation, so that a spy made later sees little but the round.
    testkit::Pump();
    return out;
  }
  static bool QuitPosted() {
    MSG m;
    // Takes WM_QUIT out of the queue, so a second call says false and one case cannot leave its
    // quit to the next.
    return PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE) && m.message == WM_QUIT;
  }
  std::unique_ptr<testkit::UserSession> session_;
};

TEST_F(EndSessionTest, EveryWindowIsAskedThenToldAndTheLoopEnds) {
  struct Case {
    const char* name;
    std::vector<BOOL> answers;  // in creation order; the round goes top first
    bool ends;
  };
  const Case kCases[] = {
      {"all agree", {TRUE, TRUE, TRUE}, true},
      {"the bottom one refuses", {FALSE, TRUE, TRUE}, false},
      {"the top one refuses", {TRUE, TRUE, FALSE}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<HWND> w = Windows(c.answers);
    MessageSpy spy;
    spy.Keep(WM_QUERYENDSESSION);
    BOOL r = ExitWindows(0, 0);
    EXPECT_EQ(r, c.ends ? TRUE : FALSE);
    std::vector<Expect> want;
    if (c.ends) {
      for (int i = 2; i >= 0; --i) want.push_back({w[i], WM_QUERYENDSESSION});
      for (int i = 2; i >= 0; --i) want.push_back({w[i], WM_ENDSESSION, TRUE});
    } else {
      // Asking stops at the first refusal, and those asked before it are told FALSE. With the
      // bottom window refusing, w[2], w[1], w[0] are asked and w[2], w[1] told; with the top one
      // refusing, only w[2] is asked and nobody is told.
      int refuser = c.answers[0] ? 2 : 0;
      for (int i = 2; i >= refuser; --i) want.push_back({w[i], WM_QUERYENDSESSION});
      for (int i = 2; i > refuser; --i) want.push_back({w[i], WM_ENDSESSION, FALSE});
    }
    EXPECT_EQ(spy.CompareOnly(want), "");
    EXPECT_EQ(QuitPosted(), c.ends);
    for (HWND h : w) {
      EXPECT_TRUE(IsWindow(h)) << "the round destroys nothing";
      // The next case counts on its own three windows being the only ones, so these go now.
      DestroyWindow(h);
    }
  }
}

TEST_F(EndSessionTest, HiddenAndOwnedTopLevelWindowsAreAskedToo) {
  std::vector<HWND> w = Windows({TRUE}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND hidden = CreateWindow("EndWnd", "hidden", WS_POPUP, 0, 0, 10, 10, 0, 0, 1, nullptr);
  HWND owned = CreateWindow("EndWnd", "owned", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, w[0], 0, 1, nullptr);
  MessageSpy spy;
  ASSERT_TRUE(ExitWindows(EW_RESTARTWINDOWS, 0));
  for (HWND h : {w[0], hidden, owned}) {
    EXPECT_TRUE(spy.Saw(h, WM_QUERYENDSESSION));
    EXPECT_EQ(spy.Count(h, WM_ENDSESSION), 1);
  }
}

TEST_F(EndSessionTest, ClosingTheScreenRunsTheRound) {
  std::vector<HWND> w = Windows({TRUE, FALSE});
  MessageSpy spy;
  // The first try meets the refusal of w[1], which is on top; the second comes after its answer is
  // changed and must go all the way.
  testkit::Quit();
  testkit::Pump();
  EXPECT_TRUE(spy.Saw(w[1], WM_QUERYENDSESSION));
  EXPECT_FALSE(spy.Saw(w[0], WM_QUERYENDSESSION)) << "the top one refused first";
  EXPECT_FALSE(spy.Saw(w[1], WM_CLOSE));
  EXPECT_FALSE(QuitPosted());
  Answers()[w[1]] = TRUE;
  spy.Clear();
  testkit::Quit();
  MSG m;
  EXPECT_FALSE(GetMessage(&m, 0, 0, 0)) << "the loop ends with WM_QUIT";
  EXPECT_EQ(spy.Count(w[0], WM_ENDSESSION), 1);
  EXPECT_EQ(spy.Count(w[1], WM_ENDSESSION), 1);
}

TEST_F(EndSessionTest, SigtermRunsTheRoundAtTheNextLookIntoTheQueue) {
  struct sigaction before {};
  // PlatformCatchTermination changes how the process takes SIGTERM, so the earlier handling is
  // kept and put back at the end.
  sigaction(SIGTERM, nullptr, &before);
  PlatformCatchTermination();
  std::vector<HWND> w = Windows({TRUE});
  MessageSpy spy;
  // raise returns only after the handler has run on this thread, so the check that follows really
  // looks at the moment after the signal.
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_FALSE(spy.Saw(w[0], WM_QUERYENDSESSION)) << "nothing runs inside the signal handler";
  MSG m;
  EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(spy.Count(w[0], WM_ENDSESSION), 1);
  sigaction(SIGTERM, &before, nullptr);
}

// Adds a temporary folder as drive D: with a runnable MOVER.EXE in it, a shell script in fact.
class ExecTest : public EndSessionTest {
 protected:
  void SetUp() override {
    EndSessionTest::SetUp();
    char tmpl[] = "/tmp/tivor-end-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // mkdtemp has replaced the X's in the array itself, so the real name is available only from
    // here on.
    dir_ = tmpl;
    std::ofstream(dir_ + "/MOVER.EXE") << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(dir_ + "/MOVER.EXE", std::filesystem::perms::owner_all);
    setenv("TIVOR_DRIVE_D", dir_.c_str(), 1);
    // Configuration first, then the drives that are built from it; setting the variable alone
    // would leave D: as it was.
    platform::config::Reload();
    platform::dos::ResetForTests();
  }
  void TearDown() override {
    unsetenv("TIVOR_DRIVE_D");
    platform::config::Reload();
    platform::dos::ResetForTests();
    std::filesystem::remove_all(dir_);
    EndSessionTest::TearDown();
  }
  std::string dir_;
};

TEST_F(ExecTest, TheNamedProgramRunsOnlyAfterEveryWindowAgreed) {
  std::vector<HWND> w = Windows({TRUE, FALSE});
  std::vector<std::string> ran;
  // Stands in for the real start of the program, which would replace the test process itself.
  platform::user::SetSessionExec([&](const std::string& host, const std::vector<std::string>& argv) {
    ran = argv;
    EXPECT_EQ(host, argv[0]);
    return true;
  });
  EXPECT_FALSE(ExitWindowsExec("D:\\MOVER.EXE", "one two"));
  EXPECT_TRUE(ran.empty()) << "a window refused";
  Answers()[w[1]] = TRUE;
  MessageSpy spy;
  // The parameters are split at spaces, quotes hold words together and are removed, and
  // backslashes stay. With the host path in front that makes three arguments.
  EXPECT_TRUE(ExitWindowsExec("d:\\mover.exe", "C:\\TIVOR \"two words\""));
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_EQ(ran[0], dir_ + "/MOVER.EXE");
  EXPECT_EQ(ran[1], "C:\\TIVOR");
  EXPECT_EQ(ran[2], "two words");
  EXPECT_EQ(spy.Count(w[0], WM_ENDSESSION), 1);
}

TEST_F(ExecTest, AMissingProgramFailsBeforeAnyWindowIsAsked) {
  std::vector<HWND> w = Windows({TRUE});
  MessageSpy spy;
  EXPECT_FALSE(ExitWindowsExec("D:\\NOSUCH.EXE", ""));
  EXPECT_FALSE(ExitWindowsExec(nullptr, ""));
  EXPECT_FALSE(ExitWindowsExec("D:\\", ""));
  // The program is looked up before the round, so a bad name, a null one or a bare folder disturbs
  // no window.
  EXPECT_FALSE(spy.Saw(w[0], WM_QUERYENDSESSION));
  EXPECT_FALSE(QuitPosted());
}

// The peer program, run for real.
std::string PeerPath() {
  char self[PATH_MAX];
  // readlink writes no terminator, so one byte is kept free for the zero put in below.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  self[n] = 0;
  return (std::filesystem::path(self).parent_path() / "endsession_peer").string();
}

// Owns one run of the peer program and the reading end of its output.
struct Peer {
  pid_t pid = -1;
  FILE* out = nullptr;
  bool Start(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::string path = PeerPath();
    // posix_spawn wants writable strings. The pointers lead into path and args, which live until
    // this function returns, long enough for the spawn.
    std::vector<char*> argv{path.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent gives up its copy of the writing end; while it stayed open, Line would never see
    // the end of the output.
    close(fds[1]);
    out = fdopen(fds[0], "r");
    return rc == 0;
  }
  std::string Line() {
    char buf[256];
    if (!out || !fgets(buf, sizeof buf, out)) return "<eof>";
    std::string s = buf;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  int Wait() {
    int st = 0;
    waitpid(pid, &st, 0);
    // The process is gone and its number may be given to another, so the destructor must not
    // signal it.
    pid = -1;
    // A death by signal is reported as 128 plus its number, as shells do, which keeps it apart
    // from the exit codes tested here.
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  ~Peer() {
    // A failed ASSERT can leave the test with the peer still running.
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out) fclose(out);
  }
};

TEST_F(ExecTest, AProgramHearsSigtermAsTheEndOfTheSession) {
  Peer p;
  ASSERT_TRUE(p.Start({"wait"}));
  // The signal must not come before the peer has its window, or the round would have nobody to
  // ask.
  ASSERT_EQ(p.Line(), "ready");
  kill(p.pid, SIGTERM);
  EXPECT_EQ(p.Line(), "WM_QUERYENDSESSION");
  EXPECT_EQ(p.Line(), "WM_ENDSESSION 1");
  EXPECT_EQ(p.Line(), "quit");
  EXPECT_EQ(p.Wait(), 0);
}

TEST_F(ExecTest, ExitWindowsExecReplacesTheProgramWithTheOneNamed) {
  // Rewriting the file keeps its permissions, so it stays runnable.
  std::ofstream(dir_ + "/MOVER.EXE") << "#!/bin/sh\necho \"mover $#:$1:$2\"\nexit 7\n";
  Peer p;
  ASSERT_TRUE(p.Start({"exec", "D:\\MOVER.EXE", "C:\\TIVOR x"}));
  EXPECT_EQ(p.Line(), "ready");
  EXPECT_EQ(p.Line(), "WM_QUERYENDSESSION");
  EXPECT_EQ(p.Line(), "WM_ENDSESSION 1");
  // The script writes to the same pipe because the new program takes over the peer's process and
  // its open output; for the same reason Wait below gets the script's 7.
  EXPECT_EQ(p.Line(), "mover 2:C:\\TIVOR:x");
  EXPECT_EQ(p.Wait(), 7) << "the mover's exit is the program's";
}

}  // namespace
