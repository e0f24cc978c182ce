// The per-user registry of top-level windows, so that programs find and reach
// each other's main windows (the single-instance check, setup closing a running
// program).
//
// Each session keeps, in a private folder of the user (0700, under
// $XDG_RUNTIME_DIR or /tmp, or the folder TIVOR_REGISTRY names), a list file "<pid>.win" of its top-level windows
// (handle, class, title) and a UNIX socket "<pid>.sock". FindWindow reads the
// lists; messages travel over the socket and are run by the receiving session's
// message loop, the way Windows runs a message sent by another task inside
// GetMessage. Only messages that carry no pointer cross.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/loop.h"
#include "core/screen.h"
#include "user/state.h"

namespace platform::screen {
__attribute__((weak)) bool IsHeadless();
}

namespace platform::user {
namespace {

constexpr uint32_t kMagic = 0x47525654;  // "TVRG"
constexpr size_t kMaxName = 255;

enum Op : uint8_t { kPost = 1, kSend = 2, kShow = 3, kActivate = 4, kText = 5 };

struct Request {
  uint8_t op = 0;
  uint16_t hwnd = 0;
  uint16_t msg = 0;
  uint16_t wparam = 0;
  int32_t lparam = 0;
};
constexpr size_t kRequestBytes = 15;  // magic 4, op 1, hwnd 2, msg 2, wparam 2, lparam 4

struct Reply {
  uint8_t ok = 0;
  int32_t result = 0;
  std::string text;
};

void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void EncodeRequest(const Request& r, uint8_t* b) {
  Put32(b, kMagic);
  b[4] = r.op;
  Put16(b + 5, r.hwnd);
  Put16(b + 7, r.msg);
  Put16(b + 9, r.wparam);
  Put32(b + 11, uint32_t(r.lparam));
}

bool DecodeRequest(const uint8_t* b, Request& r) {
  if (Get32(b) != kMagic) return false;
  r.op = b[4];
  r.hwnd = Get16(b + 5);
  r.msg = Get16(b + 7);
  r.wparam = Get16(b + 9);
  r.lparam = int32_t(Get32(b + 11));
  return r.op >= kPost && r.op <= kText;
}

// Messages whose parameters are plain values and mean the same in any process.
bool CrossesProcesses(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NULL:
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
      return true;
    case WM_SYSCOMMAND: {
      UINT sc = wp & 0xFFF0;
      return sc == SC_CLOSE || sc == SC_MINIMIZE || sc == SC_MAXIMIZE || sc == SC_RESTORE;
    }
    case WM_COMMAND:
      return lp == 0;  // a menu command: no control handle of this process
    default:
      return false;
  }
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int Left(int64_t deadline) { return int(std::max<int64_t>(0, deadline - NowMs())); }

// How long a call to another session may take before it fails, as a send to a
// program that does not answer fails.
int CallTimeoutMs() { return std::max(1, platform::config::GetInt("registry", "timeout", 5000)); }

bool ReadFull(int fd, void* buf, size_t n, int64_t deadline) {
  auto* p = static_cast<uint8_t*>(buf);
  size_t got = 0;
  while (got < n) {
    pollfd pf{fd, POLLIN, 0};
    int r = ::poll(&pf, 1, Left(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t k = ::read(fd, p + got, n - got);
    if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (k <= 0) return false;
    got += size_t(k);
  }
  return true;
}

bool WriteFull(int fd, const void* buf, size_t n, int64_t deadline) {
  auto* p = static_cast<const uint8_t*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t k = ::send(fd, p + done, n - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && errno == EAGAIN) {
      pollfd pf{fd, POLLOUT, 0};
      if (::poll(&pf, 1, Left(deadline)) <= 0) return false;
      continue;
    }
    if (k <= 0) return false;
    done += size_t(k);
  }
  return true;
}

// An accepted connection whose request is arriving; served once it is whole, the
// peer stopped sending, or its time ran out. The loop never waits on one.
struct Conn {
  int fd = -1;
  int watch = 0;
  uint8_t buf[kRequestBytes] = {};
  size_t got = 0;
  int64_t deadline = 0;
  bool ready = false;
};

// Connections held at once; the oldest gives way to a new one.
constexpr size_t kMaxConns = 16;
// How long a connection may take to deliver its request.
constexpr int kRequestMs = 2000;

struct Registry {
  std::string dir;
  int listenFd = -1;
  int watch = 0;
  std::vector<std::unique_ptr<Conn>> pending;  // accepted connections
  std::string lastList;                        // what our list file holds
  bool failed = false;
  bool dirty = false;
};

Registry& R() {
  static Registry r;
  return r;
}

// A folder that is ours, no symlink, and closed to others (made 0700 when missing,
// closed when it is ours but open).
bool Private(const std::string& dir) {
  mkdir(dir.c_str(), 0700);
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  if (st.st_mode & 0077) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool closed = ::fchmod(fd, 0700) == 0 && ::fstat(fd, &st) == 0 && st.st_uid == getuid();
    ::close(fd);
    return closed;
  }
  return true;
}

// The private folder. Where the usual one was taken by someone else (another user
// may make /tmp's name first), the user's data folder holds it instead.
std::string Folder() {
  Registry& r = R();
  if (!r.dir.empty()) return r.dir;
  // Sessions on a person's screen share the registry; a headless session (a
  // test) joins one only when TIVOR_REGISTRY names it ("1": the usual folder).
  const char* chosen = getenv("TIVOR_REGISTRY");
  bool headless = !&screen::IsHeadless || screen::IsHeadless();
  if (chosen && strcmp(chosen, "0") == 0) return "";
  if (headless && !(chosen && *chosen)) return "";
  const char* rt = getenv("XDG_RUNTIME_DIR");
  std::string base;
  struct stat st;
  if (chosen && *chosen && strcmp(chosen, "1") != 0)
    base = chosen;
  else if (rt && *rt && stat(rt, &st) == 0 && S_ISDIR(st.st_mode))
    base = std::string(rt) + "/tivor-windows";
  else
    base = "/tmp/tivor-windows-" + std::to_string(getuid());
  if (!Private(base)) {
    std::string home = platform::config::DataHome();
    mkdir(home.c_str(), 0700);
    std::string mine = home + "/windows";
    std::fprintf(stderr, "tivor: %s is not private to this user; windows are registered in %s\n", base.c_str(),
                 mine.c_str());
    if (!Private(mine)) return "";
    base = mine;
  }
  r.dir = base;
  return r.dir;
}

std::string SocketPath(const std::string& dir, int pid) { return dir + "/" + std::to_string(pid) + ".sock"; }
std::string ListPath(const std::string& dir, int pid) { return dir + "/" + std::to_string(pid) + ".win"; }

std::string ClassNameOf(Window* w) {
  char buf[kMaxName + 1];
  int n = GetClassName(w->hwnd, buf, sizeof buf);
  return std::string(buf, size_t(n > 0 ? n : 0));
}

std::string Clean(const std::string& s) {
  std::string out = s.substr(0, kMaxName);
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

// Rewrites our list when it changed: written aside, then renamed over.
void WriteList() {
  Registry& r = R();
  if (r.listenFd < 0) return;
  std::string dir = Folder();
  if (dir.empty()) return;
  std::ostringstream os;
  Window* d = FindLocal(Desktop());
  for (HWND h : d->children) {
    Window* w = FindLocal(h);
    if (!w) continue;
    os << unsigned(h) << '\t' << Clean(ClassNameOf(w)) << '\t' << Clean(w->text) << '\n';
  }
  std::string text = os.str();
  if (text == r.lastList) return;
  std::string path = ListPath(dir, getpid());
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(tmp.c_str(), path.c_str()) == 0)
    r.lastList = text;
  else
    ::unlink(tmp.c_str());
}

void Drop(Conn& c) {
  if (c.watch) loop::Unwatch(c.watch);
  c.watch = 0;
  if (c.fd >= 0) ::close(c.fd);
  c.fd = -1;
}

Conn* FindConn(int fd) {
  for (auto& c : R().pending)
    if (c->fd == fd) return c.get();
  return nullptr;
}

// Takes what the peer has sent so far, without waiting for more.
void OnConn(int fd, short) {
  Conn* c = FindConn(fd);
  if (!c || c->ready) return;
  for (;;) {
    ssize_t k = ::recv(fd, c->buf + c->got, sizeof c->buf - c->got, MSG_DONTWAIT);
    if (k < 0 && errno == EINTR) continue;
    if (k > 0) {
      c->got += size_t(k);
      if (c->got < sizeof c->buf) continue;
    }
    if (k < 0 && errno == EAGAIN && NowMs() < c->deadline) return;
    break;  // whole, ended, failed or too slow: answered as it stands
  }
  c->ready = true;
  if (c->watch) loop::Unwatch(c->watch);
  c->watch = 0;
}

void Accept(int fd, short) {
  Registry& r = R();
  for (int i = 0; i < 64; ++i) {
    int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) break;
    if (r.pending.size() >= kMaxConns) {
      Drop(*r.pending.front());
      r.pending.erase(r.pending.begin());
    }
    auto conn = std::make_unique<Conn>();
    conn->fd = c;
    conn->deadline = NowMs() + kRequestMs;
    conn->watch = loop::Watch(c, POLLIN, OnConn);
    r.pending.push_back(std::move(conn));
  }
}

bool Alive(int pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

struct Entry {
  int pid;
  HWND hwnd;
  std::string cls, title;
};

std::vector<Entry> ReadLists() {
  std::vector<Entry> out;
  std::string dir = Folder();
  if (dir.empty()) return out;
  DIR* dp = opendir(dir.c_str());
  if (!dp) return out;
  while (dirent* e = readdir(dp)) {
    std::string name = e->d_name;
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".win") != 0) continue;
    char* end = nullptr;
    long pid = strtol(name.c_str(), &end, 10);
    if (!end || std::string(end) != ".win" || pid <= 0 || pid == getpid()) continue;
    if (!Alive(int(pid))) {
      // A session that ended without cleaning up.
      ::unlink((dir + "/" + name).c_str());
      ::unlink(SocketPath(dir, int(pid)).c_str());
      continue;
    }
    std::ifstream in(dir + "/" + name);
    std::string line;
    int lines = 0;
    while (lines++ < 1024 && std::getline(in, line)) {
      if (line.size() > 2 * kMaxName + 16) continue;
      size_t t1 = line.find('\t');
      size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
      if (t2 == std::string::npos) continue;
      unsigned long h = strtoul(line.substr(0, t1).c_str(), &end, 10);
      if (!h || h > 0xFFFF) continue;
      out.push_back(Entry{int(pid), HWND(h), line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1)});
    }
  }
  closedir(dp);
  return out;
}

HWND ProxyFor(int pid, HWND remote) {
  State& s = S();
  HWND found = 0;
  s.windows.table.ForEach([&](uint16_t h, Window& w) {
    if (w.remote && w.remote->pid == pid && w.remote->hwnd == remote) found = h;
  });
  if (found) return found;
  auto w = std::make_unique<Window>();
  w->remote = std::make_unique<Remote>();
  w->remote->pid = pid;
  w->remote->hwnd = remote;
  w->remote->socket = SocketPath(Folder(), pid);
  Window* raw = w.get();
  HWND h = s.windows.table.Insert(std::move(w));
  if (h) raw->hwnd = h;
  return h;
}

void Serve(Conn& c) {
  Request q;
  Reply rep;
  if (c.got == kRequestBytes && DecodeRequest(c.buf, q)) {
    Window* w = FindLocal(q.hwnd);
    if (w && IsTopLevel(w)) {
      HWND h = q.hwnd;
      switch (q.op) {
        case kPost:
          if (CrossesProcesses(q.msg, q.wparam, q.lparam)) {
            Post(h, q.msg, q.wparam, q.lparam);
            rep.ok = 1;
          }
          break;
        case kSend:
          if (CrossesProcesses(q.msg, q.wparam, q.lparam)) {
            S().inSend++;
            rep.result = int32_t(Send(h, q.msg, q.wparam, q.lparam));
            S().inSend--;
            rep.ok = 1;
          }
          break;
        case kShow:
          if (q.wparam <= SW_RESTORE) {
            rep.result = ShowWindow(h, q.wparam);
            rep.ok = 1;
          }
          break;
        case kActivate:
          SetActiveWindow(h);
          BringWindowToTop(h);
          rep.result = GetActiveWindow() == h;
          rep.ok = 1;
          break;
        case kText: {
          char t[kMaxName + 1];
          int n = GetWindowText(h, t, sizeof t);
          rep.text.assign(t, size_t(n > 0 ? n : 0));
          rep.result = n;
          rep.ok = 1;
          break;
        }
        default:
          break;
      }
    }
  }
  uint8_t out[11 + kMaxName];
  Put32(out, kMagic);
  out[4] = rep.ok;
  Put32(out + 5, uint32_t(rep.result));
  size_t tl = std::min(rep.text.size(), kMaxName);
  Put16(out + 9, uint16_t(tl));
  memcpy(out + 11, rep.text.data(), tl);
  WriteFull(c.fd, out, 11 + tl, NowMs() + 100);
  Drop(c);
}

// Connects to another session and runs one request; waits for the answer
// (serving requests to this session meanwhile, so two sessions sending to
// each other do not wait for ever). False when the session is gone.
bool Call(const Remote& rm, const Request& q, Reply& rep, bool wait) {
  if (rm.socket.size() >= sizeof(sockaddr_un::sun_path)) return false;
  const int64_t deadline = NowMs() + CallTimeoutMs();
  // Non-blocking: a session whose backlog is full (it stopped accepting) fails at once.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path, rm.socket.c_str(), rm.socket.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return false;
  }
  uint8_t buf[kRequestBytes];
  EncodeRequest(q, buf);
  if (!WriteFull(fd, buf, sizeof buf, deadline)) {
    ::close(fd);
    return false;
  }
  if (!wait) {
    ::close(fd);
    return true;
  }
  Registry& r = R();
  bool answered = false;
  for (;;) {
    int left = Left(deadline);
    if (left <= 0) break;
    std::vector<pollfd> pf = {{fd, POLLIN, 0}};
    if (r.listenFd >= 0) pf.push_back({r.listenFd, POLLIN, 0});
    for (auto& c : r.pending)
      if (!c->ready) pf.push_back({c->fd, POLLIN, 0});
    int n = ::poll(pf.data(), nfds_t(pf.size()), left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (pf[0].revents) {
      answered = true;
      break;
    }
    size_t i = 1;
    if (r.listenFd >= 0 && (pf[i++].revents & POLLIN)) Accept(r.listenFd, POLLIN);
    for (; i < pf.size(); ++i)
      if (pf[i].revents) OnConn(pf[i].fd, pf[i].revents);
    RegistryServe();
  }
  uint8_t head[11];
  bool ok = answered && ReadFull(fd, head, sizeof head, deadline) && Get32(head) == kMagic;
  if (ok) {
    rep.ok = head[4];
    rep.result = int32_t(Get32(head + 5));
    size_t tl = Get16(head + 9);
    if (tl > kMaxName) {
      ok = false;
    } else if (tl) {
      std::string t(tl, '\0');
      ok = ReadFull(fd, t.data(), tl, deadline);
      rep.text = t;
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

void RegistryEnsure() {
  Registry& r = R();
  if (r.listenFd >= 0) {
    WriteList();
    return;
  }
  if (r.failed) return;
  std::string dir = Folder();
  std::string path = dir.empty() ? "" : SocketPath(dir, getpid());
  if (dir.empty() || path.size() >= sizeof(sockaddr_un::sun_path)) {
    r.failed = true;
    return;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    r.failed = true;
    return;
  }
  ::unlink(path.c_str());
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    r.failed = true;
    return;
  }
  r.listenFd = fd;
  r.watch = loop::Watch(fd, POLLIN, Accept);
  static bool atExit = false;
  if (!atExit) {
    atExit = true;
    atexit(RegistryShutdown);
  }
  WriteList();
}

void RegistryChanged() { R().dirty = true; }

void RegistryServe() {
  Registry& r = R();
  if (r.dirty && r.listenFd >= 0) {
    r.dirty = false;
    WriteList();
  }
  // One at a time, taken out first: serving may call another session, which
  // serves this one's connections meanwhile.
  for (;;) {
    std::unique_ptr<Conn> c;
    const int64_t now = NowMs();
    for (size_t i = 0; i < r.pending.size(); ++i) {
      if (r.pending[i]->ready || now >= r.pending[i]->deadline) {
        c = std::move(r.pending[i]);
        r.pending.erase(r.pending.begin() + long(i));
        break;
      }
    }
    if (!c) break;
    Serve(*c);
  }
}

bool RegistryHasWork() {
  for (auto& c : R().pending)
    if (c->ready) return true;
  return false;
}

HWND RegistryFind(LPCSTR cls, LPCSTR title) {
  std::string want;
  if (cls) {
    if (IS_INTRESOURCE(cls))
      want = "#" + std::to_string(uintptr_t(cls));
    else
      want = cls;
  }
  for (const Entry& e : ReadLists()) {
    if (cls && !NameEquals(e.cls, want.c_str())) continue;
    if (title && e.title != title) continue;
    return ProxyFor(e.pid, e.hwnd);
  }
  return 0;
}

LRESULT RemoteSend(Window* proxy, UINT msg, WPARAM wp, LPARAM lp, bool post, bool* ok) {
  *ok = false;
  if (!proxy || !proxy->remote || !CrossesProcesses(msg, wp, lp)) return 0;
  Request q;
  q.op = post ? kPost : kSend;
  q.hwnd = proxy->remote->hwnd;
  q.msg = msg;
  q.wparam = wp;
  q.lparam = int32_t(lp);
  Reply rep;
  Remote rm = *proxy->remote;  // the proxy may go while we wait
  if (!Call(rm, q, rep, !post)) return 0;
  *ok = post ? true : rep.ok != 0;
  return post ? 0 : LRESULT(rep.result);
}

BOOL RemoteShow(Window* proxy, int cmd) {
  if (cmd < 0 || cmd > SW_RESTORE) return FALSE;
  Request q;
  q.op = kShow;
  q.hwnd = proxy->remote->hwnd;
  q.wparam = WPARAM(cmd);
  Reply rep;
  Remote rm = *proxy->remote;
  return Call(rm, q, rep, true) && rep.ok ? BOOL(rep.result) : FALSE;
}

BOOL RemoteActivate(Window* proxy) {
  Request q;
  q.op = kActivate;
  q.hwnd = proxy->remote->hwnd;
  Reply rep;
  Remote rm = *proxy->remote;
  return Call(rm, q, rep, true) && rep.ok ? TRUE : FALSE;
}

BOOL RemoteIsWindow(Window* proxy) {
  const Remote& rm = *proxy->remote;
  if (!Alive(rm.pid)) return FALSE;
  for (const Entry& e : ReadLists())
    if (e.pid == rm.pid && e.hwnd == rm.hwnd) return TRUE;
  return FALSE;
}

int RemoteText(Window* proxy, char* buf, int cb) {
  Request q;
  q.op = kText;
  q.hwnd = proxy->remote->hwnd;
  Reply rep;
  Remote rm = *proxy->remote;
  if (!Call(rm, q, rep, true) || !rep.ok || cb <= 0) return 0;
  int n = std::min<int>(int(rep.text.size()), cb - 1);
  memcpy(buf, rep.text.data(), size_t(n));
  buf[n] = 0;
  return n;
}

void RegistryShutdown() {
  Registry& r = R();
  if (r.listenFd >= 0) {
    if (r.watch) loop::Unwatch(r.watch);
    ::close(r.listenFd);
    if (!r.dir.empty()) {
      ::unlink(SocketPath(r.dir, getpid()).c_str());
      ::unlink(ListPath(r.dir, getpid()).c_str());
    }
  }
  for (auto& c : r.pending) Drop(*c);
  r.pending.clear();
  r = Registry{};
}

}  // namespace platform::user
