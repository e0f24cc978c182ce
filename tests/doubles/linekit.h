// Test helpers for line tests: child processes with a ready line, socat pty pairs,
// loopback listeners. Every wait is bounded and event-driven.
#pragma once

#include <string>
#include <vector>

namespace linekit {

// A child process; its stdout and stderr are read through pipes. Killed (SIGTERM,
// then SIGKILL) when destroyed.
class Child {
 public:
  Child() = default;
  explicit Child(const std::vector<std::string>& argv, bool stdin_pipe = false);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  Child(Child&& o) noexcept;
  Child& operator=(Child&& o) noexcept;

  bool Running() const { return pid_ > 0; }
  int Pid() const { return pid_; }
  // Reads from stdout and stderr until a line containing text arrives; returns that
  // line, or "" when the child ended or timeout_ms passed.
  std::string WaitLine(const std::string& text, int timeout_ms = 10000);
  // Reads until text appears anywhere after what earlier waits consumed; false on
  // time-out or when the child ended.
  bool WaitFor(const std::string& text, int timeout_ms = 10000);
  // Everything read so far from both streams.
  const std::string& Output() const { return seen_; }
  void WriteStdin(const std::string& s);
  void CloseStdin();
  // Ends the child; returns its exit status (-1 when killed).
  int Stop();
  // Waits at most timeout_ms for the child to exit by itself; returns the status or -2.
  int Wait(int timeout_ms);

 private:
  void Pump(int timeout_ms);
  int pid_ = -1, out_ = -1, err_ = -1, in_ = -1;
  std::string seen_, pending_;
  size_t scanned_ = 0;
};

// A temporary folder, removed with its content.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A null-modem pair of ptys joined by socat: A() and B() are the two device links.
class SocatPair {
 public:
  explicit SocatPair(const std::string& dir);
  bool Ok() const { return ok_; }
  std::string A() const { return a_; }
  std::string B() const { return b_; }
  // Ends socat: both ptys hang up.
  void Kill() { child_.Stop(); }

 private:
  std::string a_, b_;
  Child child_;
  bool ok_ = false;
};

// A listening TCP socket on 127.0.0.1 with an ephemeral port.
class Listener {
 public:
  Listener();
  ~Listener();
  int Port() const { return port_; }
  // Accepts one connection within timeout_ms; -1 on time-out.
  int Accept(int timeout_ms = 5000);

 private:
  int fd_ = -1, port_ = 0;
};

// Bounded helpers on raw descriptors.
bool WaitReadable(int fd, int timeout_ms);
// Reads exactly n bytes within timeout_ms (total); returns what arrived.
std::string ReadN(int fd, size_t n, int timeout_ms = 5000);
// Reads until the data so far contains text or timeout_ms passed.
std::string ReadUntil(int fd, const std::string& text, int timeout_ms = 5000);
bool WriteAll(int fd, const std::string& s);
// Opens a tty device raw and non-blocking (the peer end of a pty pair).
int OpenRaw(const std::string& dev);
// The folder of the built programs (TIVOR_BINARY_DIR/bin, else next to the test).
std::string BinDir();

}  // namespace linekit
