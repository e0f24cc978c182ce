// Real peers for the transfer tests: lrzsz over a socat pty pair or loopback TCP,
// the line as a ZMPORT over a host descriptor, and a recording host.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "session/transfer.h"
#include "session/zmodem.h"

namespace zmtest {

using Bytes = std::vector<uint8_t>;

// A peer that goes away must fail the transfer, not kill the test with SIGPIPE.
inline const bool kSigpipeIgnored = [] {
  signal(SIGPIPE, SIG_IGN);
  return true;
}();

inline Bytes ReadFile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& p, const Bytes& d) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
}

inline std::string operator/(const std::string& a, const std::string& b) { return a + "/" + b; }

inline bool Exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

struct TempDir {
  std::string path;
  TempDir() {
    char t[] = "/tmp/tivorzXXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string operator/(const std::string& n) const { return path + "/" + n; }
};

// A child process started through the shell, in its own process group.
class Peer {
 public:
  Peer() = default;
  Peer(const std::string& cmd, const std::string& cwd, int* stderrPipe = nullptr) {
    int p[2] = {-1, -1};
    if (stderrPipe && pipe(p) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
      if (stderrPipe) {
        dup2(p[1], 2);
        close(p[0]);
        close(p[1]);
      }
      execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
      _exit(127);
    }
    setpgid(pid_, pid_);
    if (stderrPipe) {
      close(p[1]);
      *stderrPipe = p[0];
    }
    pidfd_ = int(syscall(SYS_pidfd_open, pid_, 0));
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  Peer(Peer&& o) noexcept { *this = std::move(o); }
  Peer& operator=(Peer&& o) noexcept {
    std::swap(pid_, o.pid_);
    std::swap(pidfd_, o.pidfd_);
    std::swap(status_, o.status_);
    return *this;
  }
  ~Peer() {
    Kill(SIGKILL);
    Wait(5000);
    if (pidfd_ >= 0) close(pidfd_);
  }
  void Kill(int sig) {
    if (pid_ > 0 && status_ < 0) kill(-pid_, sig);
  }
  // Exit status, or -1 when it has not ended within ms.
  int Wait(int ms) {
    if (pid_ <= 0) return status_;
    if (status_ >= 0) return status_;
    if (pidfd_ >= 0) {
      struct pollfd pf = {pidfd_, POLLIN, 0};
      if (poll(&pf, 1, ms) <= 0) return -1;
    }
    int st = 0;
    if (waitpid(pid_, &st, 0) != pid_) return -1;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
  int status_ = -1;
};

// The line over a descriptor (a pty or a socket).
struct FdLine {
  int fd = -1;
  bool tty = false;
  bool gone = false;
  long long readBudget = -1;  // bytes before the link is cut; -1 for no cut
  long long stallAfter = -1;  // bytes after which a read waits for ever (to be killed there)
  long long bytesIn = 0, bytesOut = 0;
  ZMPORT port{};

  FdLine() {
    port.lpUser = this;
    port.Read = [](void* u, BYTE* b, int cb, DWORD ms) -> int {
      auto* l = static_cast<FdLine*>(u);
      if (l->gone) return -1;
      if (l->readBudget == 0) {
        l->gone = true;
        return -1;
      }
      while (l->stallAfter >= 0 && l->bytesIn >= l->stallAfter) pause();
      struct pollfd pf = {l->fd, POLLIN, 0};
      int r = poll(&pf, 1, int(ms));
      if (r == 0) return 0;
      if (r < 0) return 0;
      if (l->readBudget > 0 && cb > l->readBudget) cb = int(l->readBudget);
      ssize_t n = read(l->fd, b, size_t(cb));
      if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
        l->gone = true;
        return -1;
      }
      l->bytesIn += n;
      if (std::getenv("ZMTEST_TRACE") && n >= 64 && std::getenv("ZMTEST_TRACE")[0] == '2') {
        int run = 0, best = 0;
        for (ssize_t i = 0; i < n; ++i) run = b[i] == 0x18 ? run + 1 : 0, best = run > best ? run : best;
        std::fprintf(stderr, "  in %zd bytes, CAN run %d\n", n, best);
      }
      if (std::getenv("ZMTEST_TRACE") && n < 64) {
        std::fprintf(stderr, "  in:");
        for (ssize_t i = 0; i < n; ++i) std::fprintf(stderr, " %02x", b[i]);
        std::fprintf(stderr, "\n");
      }
      if (l->readBudget > 0) l->readBudget -= n;
      return int(n);
    };
    port.Write = [](void* u, const BYTE* b, int cb) -> BOOL {
      auto* l = static_cast<FdLine*>(u);
      if (l->gone) return FALSE;
      while (cb > 0) {
        struct pollfd pf = {l->fd, POLLOUT, 0};
        if (poll(&pf, 1, 10000) <= 0) return FALSE;
        ssize_t n = write(l->fd, b, size_t(cb));
        if (n < 0) {
          if (errno == EAGAIN || errno == EINTR) continue;
          return FALSE;
        }
        if (std::getenv("ZMTEST_TRACE") && n >= 64 && std::getenv("ZMTEST_TRACE")[0] == '2') {
          int run = 0, best = 0;
          for (ssize_t i = 0; i < n; ++i) run = b[i] == 0x18 ? run + 1 : 0, best = run > best ? run : best;
          std::fprintf(stderr, "  in %zd bytes, CAN run %d\n", n, best);
        }
        if (std::getenv("ZMTEST_TRACE") && n < 64) {
          std::fprintf(stderr, "  out:");
          for (ssize_t i = 0; i < n; ++i) std::fprintf(stderr, " %02x", b[i]);
          std::fprintf(stderr, "\n");
        }
        b += n, cb -= int(n);
        l->bytesOut += n;
      }
      return TRUE;
    };
    port.ClearInbound = [](void* u) {
      auto* l = static_cast<FdLine*>(u);
      if (l->tty) {
        tcflush(l->fd, TCIFLUSH);
        return;
      }
      BYTE junk[4096];
      struct pollfd pf = {l->fd, POLLIN, 0};
      while (poll(&pf, 1, 0) > 0 && read(l->fd, junk, sizeof junk) > 0) {
      }
    };
    port.ClearOutbound = [](void* u) {
      auto* l = static_cast<FdLine*>(u);
      if (l->tty) tcflush(l->fd, TCOFLUSH);
    };
    port.IsCarrier = [](void* u) -> BOOL { return !static_cast<FdLine*>(u)->gone; };
  }
  ~FdLine() {
    if (fd >= 0) close(fd);
  }
};

// Where the peers' own messages go: ZMTEST_PEERLOG names a file to keep them.
inline std::string PeerLog() {
  const char* p = std::getenv("ZMTEST_PEERLOG");
  return p && *p ? p : "/dev/null";
}

// As the terminal does before a download: reads up to the sender's "**" ZDLE, so that
// the receive can start at the header's format character. FALSE when none came.
inline bool WaitForSenderPrompt(int fd) {
  int state = 0;
  for (int n = 0; n < 4096 && state < 3; ++n) {
    BYTE c;
    struct pollfd pf = {fd, POLLIN, 0};
    if (poll(&pf, 1, 10000) <= 0 || read(fd, &c, 1) != 1) return false;
    state = c == '*' ? (state < 2 ? state + 1 : 2) : (c == 0x18 && state == 2) ? 3 : 0;
  }
  return state == 3;
}

// Starts socat with a pty pair; names gets the two ptys' paths (fewer when it failed).
inline Peer StartPtyPair(std::vector<std::string>& names) {
  int err = -1;
  Peer socat("exec socat -d -d pty,raw,echo=0 pty,raw,echo=0", "", &err);
  std::string text;
  char buf[512];
  names.clear();
  while (names.size() < 2) {
    struct pollfd pf = {err, POLLIN, 0};
    if (poll(&pf, 1, 5000) <= 0) break;
    ssize_t n = read(err, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, size_t(n));
    names.clear();
    for (size_t at = 0; (at = text.find("PTY is ", at)) != std::string::npos;) {
      at += 7;
      size_t end = text.find('\n', at);
      if (end == std::string::npos) break;
      names.push_back(text.substr(at, end - at));
    }
  }
  // socat keeps writing notices; they go nowhere once the pipe is closed.
  close(err);
  return socat;
}

// A socat pty pair: our end open raw, the other end's path for the peer.
struct PtyPair {
  Peer socat;
  std::string ours, theirs;
  int holder = -1;
  std::thread injector;
  ~PtyPair() {
    if (injector.joinable()) injector.join();
    if (holder >= 0) close(holder);
  }
  // Writes bytes into the line as if the peer had sent them; from a thread of its
  // own, since the line may be full until the transfer reads on.
  void Inject(const Bytes& b) {
    if (injector.joinable()) injector.join();
    injector = std::thread([this, b] { Write(b); });
  }
  bool Write(const Bytes& b) {
    size_t at = 0;
    while (at < b.size()) {
      struct pollfd pf = {holder, POLLOUT, 0};
      if (poll(&pf, 1, 5000) <= 0) return false;
      ssize_t n = write(holder, b.data() + at, b.size() - at);
      if (n > 0)
        at += size_t(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR)
        return false;
    }
    return true;
  }
  bool Open(FdLine& line) {
    std::vector<std::string> names;
    socat = StartPtyPair(names);
    if (names.size() < 2) return false;
    ours = names[0], theirs = names[1];
    // Held open so that a peer's last bytes are not lost in the hang-up when it exits.
    holder = open(theirs.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    line.fd = open(ours.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    line.tty = true;
    if (line.fd < 0) return false;
    struct termios t;
    tcgetattr(line.fd, &t);
    cfmakeraw(&t);
    tcsetattr(line.fd, TCSANOW, &t);
    return true;
  }
  // Runs cmd with its standard input and output on the other end.
  Peer Run(const std::string& cmd, const std::string& cwd) {
    return Peer("exec " + cmd + " <" + theirs + " >" + theirs + " 2>>" + PeerLog(), cwd);
  }
};

// Loopback TCP: we listen, socat connects and runs the peer on the socket.
struct TcpLink {
  int listener = -1;
  ~TcpLink() {
    if (listener >= 0) close(listener);
  }
  Peer Run(const std::string& cmd, const std::string& cwd, FdLine& line) {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 1);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    Peer p("exec socat TCP:127.0.0.1:" + std::to_string(port) + " EXEC:'" + cmd + "' 2>>" + PeerLog(), cwd);
    struct pollfd pf = {listener, POLLIN, 0};
    if (poll(&pf, 1, 5000) > 0) {
      line.fd = accept(listener, nullptr, nullptr);
      int one = 1;
      setsockopt(line.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      fcntl(line.fd, F_SETFL, O_NONBLOCK);
    }
    return p;
  }
};

// The host as the tests see it: event-log lines, status fields, and a hook that
// can press Stop once the gauge reaches a value.
struct Recorder {
  std::vector<std::string> log;
  std::vector<std::string> messages;
  TRANSFERSTATUS last{};
  int stopAtGauge = -1;
  bool inTransfer = false;
  int inTransferCalls = 0;
  bool flagFollowed = true;  // fInTransfer matched every call of the hook
};

inline Recorder*& CurrentRecorder() {
  static Recorder* r = nullptr;
  return r;
}

inline const TRANSFERHOST* RecordingHost() {
  static const TRANSFERHOST h = {
      [] { return BOOL(TRUE); },
      [] { return BOOL(FALSE); },
      [] {
        using namespace std::chrono;
        return DWORD(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
      },
      [](int, LPCSTR t) { CurrentRecorder()->log.push_back(t); },
      [](const TRANSFERSTATUS* s, UINT changed) {
        Recorder* r = CurrentRecorder();
        r->last = *s;
        if (changed & TSF_MESSAGE) {
          r->messages.push_back(s->szLastMessage);
          if (std::getenv("ZMTEST_TRACE"))
            std::fprintf(stderr, "[%ld] %s\n", long(RecordingHost()->GetTickCount() % 100000), s->szLastMessage);
        }
        if (r->stopAtGauge >= 0 && s->nGauge >= r->stopAtGauge) fTransferCancel = 1;
      },
      [](BOOL f) {
        CurrentRecorder()->inTransfer = f;
        CurrentRecorder()->flagFollowed = CurrentRecorder()->flagFollowed && fInTransfer == (f ? 1 : 0);
        ++CurrentRecorder()->inTransferCalls;
      },
      [](HWND, int) {},
  };
  return &h;
}

inline Bytes RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

// Every byte the line treats specially, packed together and repeated.
inline Bytes NastyBytes(size_t n) {
  static const uint8_t k[] = {0x18, 0x18, 0x11, 0x13, 0xFF, 0x18, 0x91, 0x93, 0x0D, 0x8D, 0x10, 0x90,
                              '*',  '*',  0x18, 'B',  '@',  0x0D, 0xC0, 0x8D, 0x7F, 0xFF, 0x00, 'O'};
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = k[i % sizeof k];
  return b;
}

}  // namespace zmtest
