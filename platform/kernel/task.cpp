// Tasks: this program and the host processes WinExec starts, the TOOLHELP task
// list, and exit notices delivered from the event loop.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/handles.h"
#include "core/loop.h"
#include "dde/progman.h"
#include "dos/dos.h"
#include "module/module_internal.h"
#include "toolhelp.h"
#include "win/kernel.h"

// Starts host programs for WinExec and keeps a task entry for each until it has exited and the
// exit callbacks have run. A SIGCHLD handler only writes a byte to a pipe; the event loop sees it
// and calls Reap(), which collects exit codes and passes them to NoticeExit(). Callbacks therefore
// run from the loop, not inside a signal handler. The TaskState from T() is shared by all of this,
// and Self() adds this program's own entry the first time it is needed.
extern char** environ;

namespace platform::kernel {
namespace {

struct Task {
  HTASK handle = 0;
  HTASK parent = 0;
  HINSTANCE instance = 0;
  pid_t pid = 0;  // 0 for this program
  std::string module;
};

struct Notify {
  HTASK task;
  LPFNNOTIFYCALLBACK callback;
  WORD flags;
};

constexpr HTASK kFirstTask = 0x0100, kLastTask = 0x7FFF;
// Child handles stop at 0x7FFF, so setting the top bit gives each child a distinct value: handle
// 0x0101 becomes instance 0x8101.
constexpr HINSTANCE kChildInstanceBase = 0x8000;  // never a module handle of ours

// A handle in order should also be in tasks; WinExec and Self() add to both, and NoticeExit()
// removes from both.
struct TaskState {
  HandleTable<Task> tasks{kFirstTask, kLastTask};
  std::vector<HTASK> order;  // the list as TaskFirst/TaskNext walk it
  HTASK self = 0;
  HTASK ending = 0;  // during an exit notice
  HTASK posing = 0;  // a test's stand-in for this program's task
  std::vector<Notify> notifies;
  int pipe[2] = {-1, -1};
  int watch = 0;
  // The SIGCHLD action that was in place before ours; OnChild passes signals on to it.
  struct sigaction previous {};
};

TaskState& T() {
  static TaskState s;
  return s;
}

// Takes the part after the last separator, cuts it at its first dot, limits the length and
// upper-cases ASCII letters: "C:\APPS\calc.exe" becomes "CALC".
std::string ModuleNameOf(std::string path) {
  size_t cut = path.find_last_of("/\\:");
  if (cut != std::string::npos) path = path.substr(cut + 1);
  size_t dot = path.find('.');
  if (dot != std::string::npos) path.resize(dot);
  if (path.size() > MAX_MODULE_NAME) path.resize(MAX_MODULE_NAME);
  for (char& c : path)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return path;
}

HTASK Self() {
  TaskState& s = T();
  if (s.self) return s.self;
  auto t = std::make_unique<Task>();
  t->instance = module::Program();
  if (module::Module* m = module::Find(t->instance)) t->module = m->name.substr(0, MAX_MODULE_NAME);
  Task* raw = t.get();
  s.self = s.tasks.Insert(std::move(t));
  // The handle is known only after Insert, which takes the pointer, hence the raw copy.
  raw->handle = s.self;
  s.order.push_back(s.self);
  return s.self;
}

// Runs in signal context, so it keeps to a write and the chained handler. The pipe does not block:
// if it is full, the write fails, but the bytes already waiting will wake the loop anyway. errno
// is put back for the code that was interrupted.
void OnChild(int sig, siginfo_t* info, void* context) {
  int saved = errno;
  TaskState& s = T();
  if (s.pipe[1] >= 0) {
    char b = 1;
    (void)!write(s.pipe[1], &b, 1);
  }
  // Others may wait for children of their own.
  if (s.previous.sa_flags & SA_SIGINFO) {
    if (s.previous.sa_sigaction) s.previous.sa_sigaction(sig, info, context);
  } else if (s.previous.sa_handler != SIG_DFL && s.previous.sa_handler != SIG_IGN && s.previous.sa_handler) {
    s.previous.sa_handler(sig);
  }
  errno = saved;
}

void NoticeExit(HTASK task, int code);

void Reap() {
  TaskState& s = T();
  std::vector<std::pair<HTASK, int>> ended;
  // Ended tasks are gathered first and noticed later, because NoticeExit() erases from the table
  // being walked here. Waiting on each known pid, not on any child, leaves other children to
  // whoever started them.
  s.tasks.ForEach([&](uint16_t h, Task& t) {
    if (!t.pid) return;
    int status = 0;
    pid_t r = waitpid(t.pid, &status, WNOHANG);
    if (r == t.pid) {
      // A normal exit keeps its code; death by a signal gives 128 plus its number, so signal 9
      // gives 137.
      int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 255;
      ended.emplace_back(h, code & 0xFF);
    } else if (r < 0 && errno == ECHILD) {
      ended.emplace_back(h, 255);  // someone else reaped it
    } else {
      return;
    }
    t.pid = 0;  // reaped: a loop run inside a callback must not notice it again
  });
  for (auto [h, code] : ended) NoticeExit(h, code);
}

// Sets up the pipe, the handler and the loop watch once; later calls return at once. O_CLOEXEC
// keeps the pipe ends out of the programs started.
bool WatchChildren() {
  TaskState& s = T();
  if (s.watch) return true;
  if (pipe2(s.pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction sa {};
  sa.sa_sigaction = OnChild;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
  if (sigaction(SIGCHLD, &sa, &s.previous) != 0) {
    close(s.pipe[0]);
    close(s.pipe[1]);
    // Back to -1, so that OnChild does not write to a closed descriptor and a later call can try
    // again.
    s.pipe[0] = s.pipe[1] = -1;
    return false;
  }
  s.watch = loop::Watch(s.pipe[0], POLLIN, [](int fd, short) {
    char buf[64];
    // Emptied before reaping: a child that ends during Reap() leaves a new byte and wakes the loop
    // again. One byte may stand for several exits, which is fine since Reap() checks every task.
    while (read(fd, buf, sizeof buf) > 0) {
    }
    Reap();
  });
  return true;
}

void NoticeExit(HTASK task, int code) {
  TaskState& s = T();
  // The list first: a callback may start another program.
  std::vector<Notify> callbacks = s.notifies;
  // Saved because a callback may run the loop and bring a nested notice. While ending is set,
  // GetCurrentTask() answers with the task that is ending.
  HTASK outer = s.ending;
  s.ending = task;
  // The first callback to return nonzero ends the round.
  for (const Notify& n : callbacks)
    if (n.callback(NFY_EXITTASK, DWORD(code & 0xFF))) break;
  s.ending = outer;
  // Removed only after the callbacks, so they can still look the task up.
  s.tasks.Erase(task);
  std::erase(s.order, task);
  std::erase_if(s.notifies, [&](const Notify& n) { return n.task == task; });
}

// Splits a command line at blanks; double quotes group.
std::vector<std::string> SplitCommandLine(const char* line) {
  std::vector<std::string> out;
  std::string cur;
  bool inWord = false, quoted = false;
  for (const char* p = line; *p; ++p) {
    char c = *p;
    // A quote is dropped but starts a word, so "" yields an empty argument and a"b c"d yields ab
    // cd. An unclosed quote runs to the end of the line.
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

// WinExec reports errors as values below 32, and errors without a mapping become 0.
UINT ExecErrorFor(int e) {
  switch (e) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EACCES:
    case EPERM:
      return 5;
    case ENOEXEC:
      return 11;
    default:
      return 0;
  }
}

// The host file for the program a command line names: a DOS path first, then the
// host's PATH for a bare name (with and without a DOS extension).
UINT FindProgram(const std::string& name, std::string* host, bool* search) {
  *search = false;
  dos::Resolved r;
  int err = dos::Resolve(name.c_str(), r);
  if (err == 0 && r.exists && !r.is_dir) {
    *host = r.host;
    return 0;
  }
  // A name with a path or drive is not looked for on PATH. Error 3 is passed on; any other outcome
  // counts as file not found.
  if (name.find_first_of("\\/:") != std::string::npos) return err == 3 ? 3 : 2;
  *search = true;
  *host = name;
  return 0;
}

}  // namespace
}  // namespace platform::kernel

using namespace platform::kernel;

extern "C" {

WINAPI_EXPORT HTASK GetCurrentTask(void) {
  TaskState& s = T();
  // An exit notice comes first, then a posing task, then this program.
  if (s.ending) return s.ending;
  return s.posing ? s.posing : Self();
}

WINAPI_EXPORT HTASK PlatformSetCurrentTaskForTests(HTASK hTask) {
  TaskState& s = T();
  HTASK before = s.posing;
  s.posing = hTask;
  return before;
}

WINAPI_EXPORT UINT GetNumTasks(void) {
  // Makes sure this program's own entry exists, so it is counted even on the first call.
  Self();
  return UINT(T().tasks.Count());
}

WINAPI_EXPORT BOOL IsTask(HTASK hTask) {
  Self();
  return T().tasks.Lookup(hTask) != nullptr;
}

WINAPI_EXPORT BOOL Yield(void) { return TRUE; }

WINAPI_EXPORT UINT WinExec(LPCSTR lpszCmdLine, UINT fuCmdShow) {
  if (!lpszCmdLine) return 2;
  std::vector<std::string> args = SplitCommandLine(lpszCmdLine);
  if (args.empty()) return 2;
  // Program Manager is a window of this session, not a program of the host.
  if (platform::dde::IsProgman(args[0])) return platform::dde::StartProgman() ? 33 : 2;
  std::string host;
  bool search;
  if (UINT err = FindProgram(args[0], &host, &search)) return err;
  // Registers this program before any child, so it leads the task list. The handler is installed
  // before the spawn so that even a child that ends at once is noticed.
  HTASK parent = Self();
  if (!WatchChildren()) return 0;

  std::vector<std::string> candidates = {host};
  // For a PATH search, the name is tried as given, then without .EXE or .COM, then as a lower-case
  // base name: CALC.EXE, CALC, calc. Duplicates of the last are skipped.
  if (search) {
    std::string bare = ModuleNameOf(host);
    for (char& c : bare) c = char(std::tolower(uint8_t(c)));
    std::string given = host;
    size_t dot = given.rfind('.');
    if (dot != std::string::npos) {
      std::string ext = given.substr(dot);
      for (char& c : ext) c = char(std::toupper(uint8_t(c)));
      if (ext == ".EXE" || ext == ".COM") candidates.push_back(given.substr(0, dot));
    }
    if (bare != given && std::find(candidates.begin(), candidates.end(), bare) == candidates.end())
      candidates.push_back(bare);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads an empty standard input and does not compete for this program's.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int rc = ENOENT;
  pid_t pid = 0;
  for (const std::string& prog : candidates) {
    std::vector<char*> argv;
    // argv borrows its pointers from prog and args, which both outlive the spawn call.
    argv.push_back(const_cast<char*>(prog.c_str()));
    for (size_t i = 1; i < args.size(); ++i) argv.push_back(args[i].data());
    argv.push_back(nullptr);
    rc = search ? posix_spawnp(&pid, prog.c_str(), &actions, nullptr, argv.data(), environ)
                : posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv.data(), environ);
    // Only "not found" moves on to the next candidate; success or any other error settles the
    // result.
    if (rc != ENOENT) break;
  }
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return ExecErrorFor(rc);

  TaskState& s = T();
  auto t = std::make_unique<Task>();
  t->parent = parent;
  t->pid = pid;
  t->module = ModuleNameOf(args[0]);
  Task* raw = t.get();
  HTASK h = s.tasks.Insert(std::move(t));
  if (!h) return 0;  // the child runs on untracked
  raw->handle = h;
  // At least 0x8100, so callers that test for a result above 32 see success.
  raw->instance = HINSTANCE(kChildInstanceBase | h);
  s.order.push_back(h);
  return raw->instance;
}

static BOOL FillEntry(LPTASKENTRY lpte, size_t index) {
  TaskState& s = T();
  if (index >= s.order.size()) return FALSE;
  const Task* t = s.tasks.Lookup(s.order[index]);
  if (!t) return FALSE;
  // The caller's dwSize is kept across the clearing, since TaskNext checks it again on the same
  // entry.
  DWORD size = lpte->dwSize;
  std::memset(lpte, 0, sizeof *lpte);
  lpte->dwSize = size;
  lpte->hTask = t->handle;
  lpte->hTaskParent = t->parent;
  lpte->hInst = t->instance;
  lpte->hModule = t->instance;
  std::strncpy(lpte->szModule, t->module.c_str(), MAX_MODULE_NAME);
  lpte->hNext = index + 1 < s.order.size() ? s.order[index + 1] : 0;
  return TRUE;
}

WINAPI_EXPORT BOOL TaskFirst(LPTASKENTRY lpte) {
  if (!lpte || lpte->dwSize != sizeof(TASKENTRY)) return FALSE;
  Self();
  return FillEntry(lpte, 0);
}

WINAPI_EXPORT BOOL TaskNext(LPTASKENTRY lpte) {
  if (!lpte || lpte->dwSize != sizeof(TASKENTRY) || !lpte->hNext) return FALSE;
  // The next task is found by handle, not by position, so the walk continues properly when other
  // tasks have come or gone between calls.
  auto& order = T().order;
  auto it = std::find(order.begin(), order.end(), lpte->hNext);
  if (it == order.end()) return FALSE;  // that task has ended meanwhile
  return FillEntry(lpte, size_t(it - order.begin()));
}

WINAPI_EXPORT BOOL TaskFindHandle(LPTASKENTRY lpte, HTASK hTask) {
  if (!lpte || lpte->dwSize != sizeof(TASKENTRY)) return FALSE;
  Self();
  auto& order = T().order;
  auto it = std::find(order.begin(), order.end(), hTask);
  if (it == order.end()) return FALSE;
  return FillEntry(lpte, size_t(it - order.begin()));
}

WINAPI_EXPORT BOOL NotifyRegister(HTASK hTask, LPFNNOTIFYCALLBACK lpfn, WORD wFlags) {
  if (!lpfn) return FALSE;
  TaskState& s = T();
  if (!hTask) hTask = GetCurrentTask();
  if (!s.tasks.Lookup(hTask)) return FALSE;
  // One registration per task; a second is refused until the first is removed.
  for (const Notify& n : s.notifies)
    if (n.task == hTask) return FALSE;
  s.notifies.push_back({hTask, lpfn, wFlags});
  return TRUE;
}

WINAPI_EXPORT BOOL NotifyUnRegister(HTASK hTask) {
  TaskState& s = T();
  if (!hTask) hTask = GetCurrentTask();
  size_t before = s.notifies.size();
  std::erase_if(s.notifies, [&](const Notify& n) { return n.task == hTask; });
  // TRUE only when a registration was actually removed.
  return s.notifies.size() != before;
}

}  // extern "C"
