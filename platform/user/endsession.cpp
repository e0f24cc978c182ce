// The end-session round: ExitWindows, ExitWindowsExec, the screen's close and SIGTERM.
#include "user/endsession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "core/loop.h"
#include "dos/dos.h"
#include "user/state.h"
#include "user/window.h"
#include "win/endsession.h"
#include "win/host.h"

namespace platform::user {
namespace {

std::atomic<bool> g_requested{false};
bool g_running = false;
SessionExec g_exec;

// Every top-level window of the session, hidden ones too, top of the Z order first.
std::vector<HWND> TopLevels() {
  std::vector<HWND> out;
  Window* d = FindLocal(Desktop());
  if (!d) return out;
  for (HWND h : d->children)
    if (FindLocal(h)) out.push_back(h);
  return out;
}

std::vector<std::string> SplitParams(const char* s) {
  std::vector<std::string> out;
  if (!s) return out;
  std::string cur;
  bool inWord = false, quoted = false;
  for (const char* p = s; *p; ++p) {
    char c = *p;
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) out.push_back(cur);
      cur.clear();
      inWord = false;
    } else {
      cur += c;
      inWord = true;
    }
  }
  if (inWord) out.push_back(cur);
  return out;
}

bool ExecInPlace(const std::string& host, const std::vector<std::string>& args) {
  if (::access(host.c_str(), X_OK) != 0) return false;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Libraries' WEPs run and files are closed before this program goes.
  PlatformShutdown();
  std::fflush(nullptr);
  ::execv(host.c_str(), argv.data());
  std::perror(host.c_str());
  ::_exit(127);
}

// The handler only writes to a pipe the loop watches: nothing else it could
// call is safe while the program may be anywhere.
int g_termPipe[2] = {-1, -1};

void OnTerm(int) {
  g_requested.store(true);
  if (g_termPipe[1] >= 0) {
    char c = 1;
    ssize_t r = ::write(g_termPipe[1], &c, 1);
    (void)r;
  }
}

}  // namespace

void RequestEndSession() {
  g_requested.store(true);
  loop::Wake();
}

void ServeEndSession() {
  if (!g_requested.exchange(false)) return;
  RunEndSession();
}

bool RunEndSession() {
  if (g_running) return false;  // a window asked again from inside the round
  g_running = true;
  std::vector<HWND> asked;
  bool agreed = true;
  for (HWND h : TopLevels()) {
    if (!FindLocal(h)) continue;
    asked.push_back(h);
    if (!Send(h, WM_QUERYENDSESSION, 0, 0)) {
      agreed = false;
      break;
    }
  }
  if (!agreed) {
    asked.pop_back();  // the one that refused is not told
    for (HWND h : asked)
      if (FindLocal(h)) Send(h, WM_ENDSESSION, FALSE, 0);
    g_running = false;
    return false;
  }
  for (HWND h : TopLevels())
    if (FindLocal(h)) Send(h, WM_ENDSESSION, TRUE, 0);
  S().quit = true;
  S().quitCode = 0;
  g_running = false;
  return true;
}

void SetSessionExec(SessionExec fn) { g_exec = std::move(fn); }

}  // namespace platform::user

using namespace platform::user;

extern "C" {

WINAPI_EXPORT BOOL WINAPI ExitWindows(DWORD, UINT) { return RunEndSession() ? TRUE : FALSE; }

WINAPI_EXPORT BOOL WINAPI ExitWindowsExec(LPCSTR lpszExe, LPCSTR lpszParams) {
  if (!lpszExe || !*lpszExe) return FALSE;
  platform::dos::Resolved r;
  if (platform::dos::Resolve(lpszExe, r) != 0 || !r.exists || r.is_dir) return FALSE;
  if (!g_exec && ::access(r.host.c_str(), X_OK) != 0) return FALSE;
  if (!RunEndSession()) return FALSE;
  std::vector<std::string> argv{r.host};
  for (std::string& a : SplitParams(lpszParams)) argv.push_back(std::move(a));
  bool ran = g_exec ? g_exec(r.host, argv) : ExecInPlace(r.host, argv);
  if (!ran) S().quit = false;  // the session goes on
  return ran ? TRUE : FALSE;
}

WINAPI_EXPORT void PlatformCatchTermination(void) {
  if (g_termPipe[0] < 0) {
    if (::pipe2(g_termPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    platform::loop::Watch(g_termPipe[0], POLLIN, [](int fd, short) {
      char buf[64];
      while (::read(fd, buf, sizeof buf) > 0) {
      }
      RequestEndSession();
    });
  }
  struct sigaction sa {};
  sa.sa_handler = OnTerm;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
}
}
