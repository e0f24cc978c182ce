/*
 * Runs helper programs and moves bytes over descriptors for line tests, with a time limit on the
 * waits. A Child gathers its program's stdout and stderr into one buffer, which WaitLine and
 * WaitFor search from a shared mark, so output matched once is not matched again. SocatPair builds
 * a linked pair of ptys on a Child, while Listener offers a loopback port. The free functions
 * read, write and open the raw descriptors, and the classes release what they hold when destroyed.
 */
#include "linekit.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace linekit {
namespace {
using Clock = std::chrono::steady_clock;
// Clamped at 0 because poll takes a negative timeout as "wait for ever".
int Left(Clock::time_point end) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return ms < 0 ? 0 : int(ms);
}
}  // namespace

Child::Child(const std::vector<std::string>& argv, bool stdin_pipe) {
  int out[2], err[2], in[2] = {-1, -1};
  // Close-on-exec keeps the pipe ends out of the new program; the dup2 actions below give it plain
  // copies as 0, 1 and 2.
  if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return;
  if (stdin_pipe && pipe2(in, O_CLOEXEC)) return;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  if (stdin_pipe)
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  else
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child leads a process group of its own, so Stop can signal it together with whatever it
  // started, without hitting the test itself.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &fa, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(out[1]);
  ::close(err[1]);
  if (stdin_pipe) ::close(in[0]);
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    if (stdin_pipe) ::close(in[1]);
    return;
  }
  pid_ = pid;
  out_ = out[0];
  err_ = err[0];
  in_ = in[1];
}

Child::Child(Child&& o) noexcept { *this = std::move(o); }
Child& Child::operator=(Child&& o) noexcept {
  if (this != &o) {
    Stop();
    pid_ = o.pid_, out_ = o.out_, err_ = o.err_, in_ = o.in_;
    seen_ = std::move(o.seen_), pending_ = std::move(o.pending_), scanned_ = o.scanned_;
    // The source must forget its process and descriptors, or its destructor would stop the child
    // that now belongs here.
    o.pid_ = o.out_ = o.err_ = o.in_ = -1;
  }
  return *this;
}

Child::~Child() { Stop(); }

void Child::Pump(int timeout_ms) {
  // A stream that has ended is -1, and poll skips negative descriptors, so the other one can still
  // be read.
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  if (::poll(fds, 2, timeout_ms) <= 0) return;
  for (auto& f : fds) {
    if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP))) continue;
    char buf[4096];
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n > 0)
      seen_.append(buf, size_t(n));
    else {
      ::close(f.fd);
      (f.fd == out_ ? out_ : err_) = -1;
    }
  }
}

// Returns the whole line holding the text, once its newline has arrived, or "" on timeout or when
// both streams have ended. With "a\nREADY x\nb" and text "READY", pos is 2, b is 2 and e is 9: the
// result is "READY x" and scanned_ becomes 10.
std::string Child::WaitLine(const std::string& text, int timeout_ms) {
  auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    size_t pos = seen_.find(text, scanned_);
    if (pos != std::string::npos) {
      size_t b = seen_.rfind('\n', pos);
      b = b == std::string::npos ? 0 : b + 1;
      size_t e = seen_.find('\n', pos);
      if (e != std::string::npos) {
        scanned_ = e + 1;
        return seen_.substr(b, e - b);
      }
    }
    if ((out_ < 0 && err_ < 0) || Left(end) == 0) return "";
    Pump(Left(end));
  }
}

// Unlike WaitLine this needs no newline, so it suits prompts. The mark stops right after the
// match, leaving the rest of that line to be searched.
bool Child::WaitFor(const std::string& text, int timeout_ms) {
  auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    size_t pos = seen_.find(text, scanned_);
    if (pos != std::string::npos) {
      scanned_ = pos + text.size();
      return true;
    }
    if ((out_ < 0 && err_ < 0) || Left(end) == 0) return false;
    Pump(Left(end));
  }
}

void Child::WriteStdin(const std::string& s) {
  if (in_ >= 0) WriteAll(in_, s);
}
void Child::CloseStdin() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

// Gives the exit status, -1 if a signal ended the child, or -2 if it is still running at the
// timeout or there is none to wait for. Reaping clears pid_, so a second call gives -2.
int Child::Wait(int timeout_ms) {
  if (pid_ <= 0) return -2;
  auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    if (Left(end) == 0) return -2;
    // Read output meanwhile so the child never blocks on a full pipe.
    if (out_ >= 0 || err_ >= 0)
      Pump(std::min(Left(end), 20));
    else
      ::poll(nullptr, 0, std::min(Left(end), 20));
  }
}

int Child::Stop() {
  int status = -1;
  if (pid_ > 0) {
    ::kill(-pid_, SIGTERM);
    // Two seconds to end by itself, with its output still being drained, before the group is
    // killed outright.
    status = Wait(2000);
    if (status == -2) {
      ::kill(-pid_, SIGKILL);
      int st = 0;
      waitpid(pid_, &st, 0);
      pid_ = -1;
      status = -1;
    }
  }
  for (int* fd : {&out_, &err_, &in_})
    if (*fd >= 0) ::close(*fd), *fd = -1;
  return status;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tivor-line-XXXXXX").string();
  // mkdtemp replaces the X's in place; on failure path_ stays empty and the destructor removes
  // nothing.
  if (mkdtemp(tmpl.data())) path_ = tmpl;
}
TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

SocatPair::SocatPair(const std::string& dir) {
  a_ = dir + "/ptyA";
  b_ = dir + "/ptyB";
  child_ = Child({"socat", "-d", "-d", "pty,raw,echo=0,link=" + a_, "pty,raw,echo=0,link=" + b_});
  // socat logs this text, thanks to the two -d options, once both ptys are open, so the links can
  // be used from here on.
  ok_ = child_.Running() && !child_.WaitLine("starting data transfer loop", 10000).empty();
}

Listener::Listener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, which lets the system choose a free one; getsockname then tells
  // which.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0) return;
  socklen_t len = sizeof a;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}
Listener::~Listener() {
  if (fd_ >= 0) ::close(fd_);
}
int Listener::Accept(int timeout_ms) {
  if (!WaitReadable(fd_, timeout_ms)) return -1;
  return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

// A hang-up or error also counts as readable, and the read that follows reports it.
bool WaitReadable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  int n;
  do n = ::poll(&p, 1, timeout_ms);
  while (n < 0 && errno == EINTR);
  return n > 0;
}

std::string ReadN(int fd, size_t n, int timeout_ms) {
  std::string got;
  auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (got.size() < n && WaitReadable(fd, Left(end))) {
    char buf[4096];
    // Never asks for more than is missing, so later bytes stay for the next reader: for n = 5000
    // the first read asks for 4096, and after a full one the next for 904.
    ssize_t r = ::read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (r <= 0) {
      if (r < 0 && errno == EAGAIN) continue;
      break;
    }
    got.append(buf, size_t(r));
  }
  return got;
}

// The result may run past the text, and on timeout or end of input it lacks it, so callers have to
// check.
std::string ReadUntil(int fd, const std::string& text, int timeout_ms) {
  std::string got;
  auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (got.find(text) == std::string::npos && WaitReadable(fd, Left(end))) {
    char buf[4096];
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r <= 0) {
      if (r < 0 && errno == EAGAIN) continue;
      break;
    }
    got.append(buf, size_t(r));
  }
  return got;
}

bool WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    // A full non-blocking descriptor gets up to 5 seconds to make room each time. After false,
    // part of the string may already have been written.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 5000) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

int OpenRaw(const std::string& dev) {
  // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps open
  // from waiting for a carrier.
  int fd = ::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}

std::string BinDir() {
  if (const char* b = std::getenv("TIVOR_BINARY_DIR")) return std::string(b) + "/bin";
  char buf[4096];
  // readlink adds no terminator, hence the byte kept free for it.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  return std::filesystem::path(buf).parent_path().string();
}

}  // namespace linekit
