// Two programs finding and reaching each other's top-level windows through
// the per-user registry.
#include <limits.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/core/config.h"
#include "platform/user/window.h"
#include "user_fixture.h"

extern char** environ;

using namespace usertest;

namespace {

std::string PeerPath() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  self[n] = 0;
  return (std::filesystem::path(self).parent_path() / "user_registry_peer").string();
}

class RegistryTest : public UserTest {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tivor-reg-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    runtime_ = tmpl;
    setenv("TIVOR_REGISTRY", (runtime_ + "/tivor-windows").c_str(), 1);
    UserTest::SetUp();  // USER starts afresh and reads the folder anew
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_) fclose(out_);
    UserTest::TearDown();
    unsetenv("TIVOR_REGISTRY");
    std::filesystem::remove_all(runtime_);
  }

  // Starts the peer and waits until its window exists.
  bool StartPeer() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::string path = PeerPath();
    char cls[] = "TestWnd";
    char* argv[] = {path.data(), cls, nullptr};
    int rc = posix_spawn(&pid_, path.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      pid_ = 0;
      return false;
    }
    out_ = fdopen(fds[0], "r");
    char line[32] = {};
    return out_ && fgets(line, sizeof line, out_) && std::string(line) == "ready\n";
  }

  int WaitPeer() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string runtime_;
  pid_t pid_ = 0;
  FILE* out_ = nullptr;
};

TEST_F(RegistryTest, TwoProgramsFindAndReachEachOthersTopLevelWindows) {
  HWND mine = Top("mine");
  testkit::Pump();
  ASSERT_TRUE(StartPeer());
  HWND peer = FindWindow("PeerFrame", nullptr);
  ASSERT_NE(peer, 0);
  EXPECT_EQ(FindWindow("peerframe", "Peer Title"), peer) << "the same window, the same handle";
  EXPECT_EQ(FindWindow("PeerFrame", "Other Title"), 0);
  EXPECT_TRUE(IsWindow(peer));
  char text[64];
  EXPECT_EQ(GetWindowText(peer, text, sizeof text), 10);
  EXPECT_STREQ(text, "Peer Title");

  // A sent message runs in the other program and its answer comes back.
  EXPECT_EQ(SendMessage(peer, WM_COMMAND, 5, 0), 1005);
  EXPECT_EQ(SendMessage(peer, WM_QUERYENDSESSION, 0, 0), FALSE);
  // Messages with pointers do not cross.
  EXPECT_EQ(SendMessage(peer, WM_SETTEXT, 0, LPARAM("x")), 0);
  EXPECT_FALSE(PostMessage(peer, WM_COMMAND, 1, MAKELPARAM(mine, 0)));
  EXPECT_TRUE(PostMessage(peer, WM_COMMAND, 6, 0));

  // The other program finds this one's window and posts to it.
  static WPARAM got;
  got = 0;
  Handlers()[WM_COMMAND] = [](HWND, UINT, WPARAM w, LPARAM, bool*) {
    got = w;
    return LRESULT(0);
  };
  EXPECT_EQ(SendMessage(peer, WM_COMMAND, 7, 0), 1007);
  for (int i = 0; i < 200 && got != 42; ++i) {
    MSG m;
    if (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
  }
  EXPECT_EQ(got, 42u);

  EXPECT_TRUE(ShowWindow(peer, SW_HIDE)) << "it was visible";
  EXPECT_FALSE(ShowWindow(peer, SW_HIDE));
  EXPECT_NE(SetActiveWindow(peer), 0) << "the other program activated it";
  BringWindowToTop(peer);

  // WM_CLOSE: the window is gone when SendMessage returns.
  SendMessage(peer, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitPeer(), 3) << "two sent and one posted WM_COMMAND";
  EXPECT_FALSE(IsWindow(peer));
  EXPECT_EQ(SendMessage(peer, WM_COMMAND, 5, 0), 0);
  EXPECT_FALSE(PostMessage(peer, WM_COMMAND, 5, 0));
  EXPECT_EQ(FindWindow("PeerFrame", nullptr), 0);
}

// Sends raw bytes to this session's socket, lets the loop serve them, and gives the answer.
std::string Ask(const std::string& dir, const std::vector<uint8_t>& bytes) {
  std::string path = dir + "/" + std::to_string(getpid()) + ".sock";
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return "no connection";
  }
  if (!bytes.empty()) (void)!write(fd, bytes.data(), bytes.size());
  shutdown(fd, SHUT_WR);
  std::string answer;
  for (int i = 0; i < 100 && answer.size() < 11; ++i) {
    testkit::Pump();
    char buf[64];
    pollfd pf{fd, POLLIN, 0};
    if (poll(&pf, 1, 20) > 0) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      answer.append(buf, size_t(n));
    }
  }
  close(fd);
  return answer;
}

std::vector<uint8_t> Request(uint8_t op, HWND h, UINT msg, WPARAM wp, int32_t lp) {
  std::vector<uint8_t> b = {'T',
                            'V',
                            'R',
                            'G',
                            op,
                            uint8_t(h),
                            uint8_t(h >> 8),
                            uint8_t(msg),
                            uint8_t(msg >> 8),
                            uint8_t(wp),
                            uint8_t(wp >> 8)};
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(lp) >> (8 * i)));
  return b;
}

TEST_F(RegistryTest, TheSessionRefusesMalformedRequestsAndPointerMessages) {
  static int texts;
  texts = 0;
  Handlers()[WM_SETTEXT] = [](HWND, UINT, WPARAM, LPARAM, bool* handled) {
    ++texts;
    *handled = false;
    return LRESULT(0);
  };
  HWND h = Top("target");
  HWND c = Child(h, 1, 0, 0, 5, 5);
  testkit::Pump();
  std::string dir = runtime_ + "/tivor-windows";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"too short", {'T', 'V', 'R'}},
      {"bad magic", {'X', 'X', 'X', 'X', 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"unknown op", Request(99, h, WM_CLOSE, 0, 0)},
      {"pointer message", Request(2, h, WM_SETTEXT, 0, 0x1234)},
      {"child window", Request(2, c, WM_CLOSE, 0, 0)},
      {"no such window", Request(2, 0x7777, WM_CLOSE, 0, 0)},
      {"show command out of range", Request(3, h, 0, 77, 0)},
  };
  for (const Case& k : cases) {
    std::string a = Ask(dir, k.bytes);
    ASSERT_EQ(a.size(), 11u) << k.what;
    EXPECT_EQ(a[4], 0) << k.what << ": refused";
  }
  EXPECT_EQ(texts, 0);
  EXPECT_TRUE(IsWindow(h));
  EXPECT_TRUE(IsWindow(c));
  // A proper request still works after all that.
  std::string a = Ask(dir, Request(2, h, WM_CLOSE, 0, 0));
  ASSERT_EQ(a.size(), 11u);
  EXPECT_EQ(a[4], 1);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(RegistryTest, HeadlessSessionsStayOutOfTheRegistryUnlessAsked) {
  unsetenv("TIVOR_REGISTRY");
  platform::user::RegistryShutdown();  // reads the setting anew
  ASSERT_NE(Top("alone"), 0);
  EXPECT_TRUE(std::filesystem::is_empty(runtime_)) << "nothing written for a headless session";
  setenv("TIVOR_REGISTRY", (runtime_ + "/tivor-windows").c_str(), 1);
}

TEST_F(RegistryTest, StaleEntriesOfEndedSessionsAreIgnoredAndRemoved) {
  std::string dir = runtime_ + "/tivor-windows";
  std::filesystem::create_directories(dir);
  Top("makes the folder ours");
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  // A pid that cannot be alive, and lines that are not entries at all.
  std::string stale = dir + "/999999999.win";
  FILE* f = fopen(stale.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("17\tGhostFrame\tGhost\n", f);
  fclose(f);
  std::string junk = dir + "/junk.win";
  f = fopen(junk.c_str(), "w");
  fputs("\t\t\nnot a line\n70000\tGhostFrame\tx\n", f);
  fclose(f);
  EXPECT_EQ(FindWindow("GhostFrame", nullptr), 0);
  EXPECT_FALSE(std::filesystem::exists(stale));
}

// The registry's folder and files are the user's alone.
TEST_F(RegistryTest, TheFolderAndItsFilesArePrivate) {
  Top("mine");
  testkit::Pump();
  std::string dir = runtime_ + "/tivor-windows";
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, getuid());
  ASSERT_EQ(stat((dir + "/" + std::to_string(getpid()) + ".win").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u) << "the window list";
  // A folder of ours that was left open to others is closed before it is used.
  platform::user::RegistryShutdown();
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  Top("again");
  testkit::Pump();
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A session that stopped, or one that takes the connection and never answers: the
// call fails after the registry's time-out, as a send to a hung program fails.
TEST_F(RegistryTest, CallsToASessionThatDoesNotAnswerTimeOut) {
  setenv("TIVOR_REGISTRY_TIMEOUT", "300", 1);
  platform::config::Reload();
  Top("mine");
  testkit::Pump();
  ASSERT_TRUE(StartPeer());
  HWND peer = FindWindow("PeerFrame", nullptr);
  ASSERT_NE(peer, 0);
  ASSERT_EQ(SendMessage(peer, WM_COMMAND, 5, 0), 1005);
  ASSERT_EQ(kill(pid_, SIGSTOP), 0);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessage(peer, WM_COMMAND, 5, 0), 0);
  char text[32];
  EXPECT_EQ(GetWindowText(peer, text, sizeof text), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  kill(pid_, SIGCONT);
  EXPECT_EQ(SendMessage(peer, WM_COMMAND, 6, 0), 1006) << "it answers again once it runs";

  // A socket that listens and never accepts, for a live process.
  pid_t quiet = fork();
  ASSERT_GE(quiet, 0);
  if (quiet == 0) {
    pause();
    _exit(0);
  }
  std::string dir = runtime_ + "/tivor-windows";
  FILE* f = fopen((dir + "/" + std::to_string(quiet) + ".win").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("9\tQuietFrame\tQuiet\n", f);
  fclose(f);
  int lfd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sock = dir + "/" + std::to_string(quiet) + ".sock";
  strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(lfd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(lfd, 4), 0);
  HWND fake = FindWindow("QuietFrame", nullptr);
  ASSERT_NE(fake, 0);
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessage(fake, WM_COMMAND, 5, 0), 0);
  EXPECT_FALSE(ShowWindow(fake, SW_HIDE));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  close(lfd);
  kill(quiet, SIGKILL);
  waitpid(quiet, nullptr, 0);
  unsetenv("TIVOR_REGISTRY_TIMEOUT");
  platform::config::Reload();
}

// Connections that send nothing, or a byte now and then, do not hold up the
// session: a proper request made beside them is answered at once.
TEST_F(RegistryTest, IdleConnectionsDoNotStallTheSession) {
  HWND h = Top("target");
  testkit::Pump();
  std::string path = runtime_ + "/tivor-windows/" + std::to_string(getpid()) + ".sock";
  std::vector<int> idle;
  for (int i = 0; i < 4; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    if (i == 0) {
      ASSERT_EQ(write(fd, "TV", 2), 2);  // drip-fed
    }
    idle.push_back(fd);
  }
  auto t0 = std::chrono::steady_clock::now();
  testkit::Pump();
  std::string a = Ask(runtime_ + "/tivor-windows", Request(5, h, 0, 0, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(900));
  ASSERT_GE(a.size(), 11u);
  EXPECT_EQ(a[4], 1);
  EXPECT_EQ(a.substr(11), "target");
  for (int fd : idle) close(fd);
  testkit::Pump();
}

// Without a runtime folder of its own the registry's folder is a shared name that
// another user may make first: such a folder is not used, and a private one is.
TEST_F(RegistryTest, AFolderTakenByAnotherUserIsNotUsed) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs to give a folder to another user";
  }
  std::string taken = runtime_ + "/taken";
  std::filesystem::create_directories(taken);
  ASSERT_EQ(chmod(taken.c_str(), 0777), 0);
  ASSERT_EQ(chown(taken.c_str(), 65534, 65534), 0);
  setenv("TIVOR_REGISTRY", taken.c_str(), 1);
  setenv("TIVOR_HOME", (runtime_ + "/home").c_str(), 1);
  platform::user::RegistryShutdown();
  Top("mine");
  testkit::Pump();
  EXPECT_TRUE(std::filesystem::is_empty(taken)) << "nothing left where another user could read or replace it";
  std::string mine = runtime_ + "/home/windows";
  EXPECT_TRUE(std::filesystem::exists(mine + "/" + std::to_string(getpid()) + ".win"));
  struct stat st {};
  ASSERT_EQ(stat(mine.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Another session of the user meets this one there.
  ASSERT_TRUE(StartPeer());
  EXPECT_NE(FindWindow("PeerFrame", nullptr), 0);
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = 0;
  unsetenv("TIVOR_HOME");
  setenv("TIVOR_REGISTRY", (runtime_ + "/tivor-windows").c_str(), 1);
  platform::user::RegistryShutdown();
}

}  // namespace
