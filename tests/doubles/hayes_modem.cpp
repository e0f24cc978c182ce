// A Hayes modem on a pty, for tests. It makes a pty, links its device to the given
// path, prints "READY <path>" and answers AT commands. What a dialled number does
// comes from the command line:
//
//   hayes_modem_double --link PATH [--dial NUMBER=OUTCOME[/OUTCOME...]]...
//                      [--init OK|ERROR|SILENT] [--service PORT] [--guard MS]
//                      [--pause MS] [--hup-on-drop] [--quiet]
//
// The k-th dial of a number gets its k-th outcome (the last one repeats; a number
// not listed gets "NO CARRIER"). An outcome is a comma-separated list of replies:
// "BUSY", "NO CARRIER", "VOICE", "RINGING", "RINGINGxN", "CONNECT 2400", "SILENT".
// After CONNECT the line is relayed to the service on 127.0.0.1:PORT (without
// --service, online bytes are echoed). "+++" framed by --guard milliseconds of
// silence returns to command mode; ATH hangs up; ATO goes back online; a DTR drop
// (the pty's speed set to 0) hangs up. When the service closes, the modem says
// NO CARRIER (and with --hup-on-drop also closes the pty, so the line hangs up).
// A log of what happens goes to stderr, one line per event.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

struct Options {
  std::string link;
  std::map<std::string, std::vector<std::string>> dial;  // number -> outcomes by attempt
  std::string init = "OK";
  int service_port = 0;
  int guard_ms = 1000;
  int pause_ms = 10;
  bool hup_on_drop = false;
  bool quiet = false;
};

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

void Log(const Options& o, const std::string& s) {
  if (!o.quiet) std::fprintf(stderr, "modem: %s\n", s.c_str());
}

std::string Upper(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

class Modem {
 public:
  explicit Modem(Options o) : o_(std::move(o)) {}

  bool Open() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) || unlockpt(master_)) return false;
    const char* slave = ptsname(master_);
    if (!slave) return false;
    // Packet mode with EXTPROC: the master hears of every termios change of the
    // slave, which is how a DTR drop (speed 0) shows on a pty.
    int one = 1;
    ioctl(master_, TIOCPKT, &one);
    termios t{};
    tcgetattr(master_, &t);
    cfmakeraw(&t);
    t.c_lflag |= EXTPROC;
    tcsetattr(master_, TCSANOW, &t);
    // Keep the slave open ourselves so that the pty does not hang up between
    // the program's opens.
    keep_slave_ = ::open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::unlink(o_.link.c_str());
    if (::symlink(slave, o_.link.c_str()) != 0) return false;
    std::printf("READY %s\n", o_.link.c_str());
    std::fflush(stdout);
    return true;
  }

  int Run() {
    while (!g_stop && master_ >= 0) {
      std::vector<pollfd> fds{{master_, POLLIN, 0}};
      if (!out_.empty()) fds[0].events |= POLLOUT;
      if (svc_ >= 0) fds.push_back({svc_, POLLIN, 0});
      int timeout = NextTimeout();
      int n = ::poll(fds.data(), fds.size(), timeout);
      if (n < 0 && errno != EINTR) break;
      long long now = NowMs();
      if (n > 0 && (fds[0].revents & POLLIN)) ReadLine();
      if (n > 0 && (fds[0].revents & POLLOUT)) FlushOut();
      if (svc_ >= 0 && fds.size() > 1 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) FromService();
      RunTimers(now);
      CheckEscape(NowMs());
      if (close_at_ && NowMs() >= close_at_) {
        Log(o_, "line hung up");
        if (keep_slave_ >= 0) ::close(keep_slave_);
        keep_slave_ = -1;
        ::close(master_);
        master_ = -1;
      }
    }
    ::unlink(o_.link.c_str());
    return 0;
  }

 private:
  // ---- output --------------------------------------------------------------
  void Send(const std::string& s) {
    out_ += s;
    FlushOut();
  }
  void Reply(const std::string& word) { Send("\r\n" + word + "\r\n"); }
  void FlushOut() {
    while (!out_.empty()) {
      ssize_t n = ::write(master_, out_.data(), out_.size());
      if (n <= 0) return;
      out_.erase(0, size_t(n));
    }
  }

  // ---- replies that come one after another ---------------------------------
  struct Timed {
    long long at;
    std::string text;  // "" = connect now (see connect_pending_)
  };
  std::deque<Timed> timed_;
  int NextTimeout() {
    long long now = NowMs();
    long long t = close_at_ ? std::max(0LL, close_at_ - now) : -1;
    if (!timed_.empty()) t = std::max(0LL, timed_.front().at - now);
    if (online_ && plus_count_ > 0) {
      long long e = std::max(0LL, last_rx_ + o_.guard_ms - now);
      t = t < 0 ? e : std::min(t, e);
    }
    return t < 0 ? 1000 : int(std::min(t, 1000LL));
  }
  void RunTimers(long long now) {
    while (!timed_.empty() && timed_.front().at <= now) {
      Timed t = timed_.front();
      timed_.pop_front();
      if (t.text.rfind("CONNECT", 0) == 0) {
        Reply(t.text);
        GoOnline();
      } else {
        Reply(t.text);
      }
    }
  }

  // ---- command mode -----------------------------------------------------------
  void ReadLine() {
    char buf[4096];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return;
    // The first byte of a packet says what it is: 0 = data.
    if (buf[0] != 0) {
      if (buf[0] & TIOCPKT_IOCTL) CheckDtr();
      return;
    }
    for (ssize_t i = 1; i < n; ++i) OnByte(uint8_t(buf[i]));
  }

  void CheckDtr() {
    termios t{};
    if (tcgetattr(master_, &t) != 0) return;
    bool dtr = cfgetospeed(&t) != B0;
    if (dtr == dtr_) return;
    dtr_ = dtr;
    Log(o_, dtr ? "DTR up" : "DTR down");
    if (!dtr && (online_ || connected_)) {
      HangUp("DTR drop");
      timed_.clear();
    }
  }

  void OnByte(uint8_t b) {
    long long now = NowMs();
    if (online_) {
      OnlineByte(b, now);
      return;
    }
    last_rx_ = now;
    if (echo_) Send(std::string(1, char(b)));
    if (b == '\r') {
      std::string line = cmd_;
      cmd_.clear();
      Command(line);
    } else if (b == '\b' || b == 0x7F) {
      if (!cmd_.empty()) cmd_.pop_back();
    } else if (b != '\n') {
      if (cmd_.size() < 200) cmd_ += char(b);
    }
  }

  void Command(std::string line) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    size_t b = 0;
    while (b < line.size() && std::isspace(static_cast<unsigned char>(line[b]))) ++b;
    line = line.substr(b);
    if (line.empty()) return;
    Log(o_, "command " + line);
    // A command while a call is being placed aborts the call.
    if (!timed_.empty()) {
      timed_.clear();
      Log(o_, "call aborted");
    }
    std::string u = Upper(line);
    if (u.rfind("AT", 0) != 0) {
      Reply("ERROR");
      return;
    }
    std::string rest = u.substr(2);
    if (rest.rfind("D", 0) == 0) {
      Dial(line.substr(3));
      return;
    }
    if (rest == "H" || rest == "H0") {
      if (connected_) HangUp("ATH");
      Reply("OK");
      return;
    }
    if (rest == "O" || rest == "O0") {
      if (connected_) {
        Reply("CONNECT " + speed_);
        online_ = true;
        plus_count_ = 0;
      } else {
        Reply("NO CARRIER");
      }
      return;
    }
    if (rest.find("E0") != std::string::npos) echo_ = false;
    if (rest.find("E1") != std::string::npos || rest.find('Z') != std::string::npos) echo_ = true;
    if (o_.init == "SILENT") return;
    Reply(o_.init == "ERROR" ? "ERROR" : "OK");
  }

  void Dial(std::string arg) {
    // ATDT / ATDP, then the number (blanks and dashes are part of it as given).
    if (!arg.empty() && (std::toupper(static_cast<unsigned char>(arg[0])) == 'T' ||
                         std::toupper(static_cast<unsigned char>(arg[0])) == 'P'))
      arg = arg.substr(1);
    while (!arg.empty() && arg.front() == ' ') arg.erase(0, 1);
    int attempt = attempts_[arg]++;
    std::string outcome = "NO CARRIER";
    auto it = o_.dial.find(arg);
    if (it != o_.dial.end() && !it->second.empty())
      outcome = it->second[std::min<size_t>(size_t(attempt), it->second.size() - 1)];
    Log(o_, "dial " + arg + " attempt " + std::to_string(attempt + 1) + ": " + outcome);
    long long at = NowMs();
    for (std::string r : Split(outcome, ',')) {
      while (!r.empty() && r.front() == ' ') r.erase(0, 1);
      if (r.empty() || Upper(r) == "SILENT") continue;
      int times = 1;
      if (auto x = Upper(r).find("RINGINGX"); x == 0) {
        times = std::atoi(r.c_str() + 8);
        r = "RINGING";
      }
      for (int i = 0; i < times; ++i) {
        at += o_.pause_ms;
        timed_.push_back({at, r});
      }
      if (Upper(r).rfind("CONNECT", 0) == 0) {
        speed_ = r.size() > 8 ? r.substr(8) : "";
        break;
      }
    }
  }

  // ---- online -----------------------------------------------------------------
  void GoOnline() {
    connected_ = true;
    online_ = true;
    plus_count_ = 0;
    last_rx_ = NowMs();
    Log(o_, "online");
    if (o_.service_port) {
      svc_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(uint16_t(o_.service_port));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(svc_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(svc_);
        svc_ = -1;
        Log(o_, "service unreachable");
        connected_ = online_ = false;
        Reply("NO CARRIER");
        return;
      }
      int one = 1;
      setsockopt(svc_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
  }

  void ToService(const std::string& s) {
    if (svc_ >= 0) {
      size_t done = 0;
      while (done < s.size()) {
        ssize_t n = ::send(svc_, s.data() + done, s.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += size_t(n);
      }
    } else {
      Send(s);
    }
  }

  void OnlineByte(uint8_t b, long long now) {
    // "+++" counts only after a guard time of silence, with no other byte between.
    if (b == '+' && (plus_count_ > 0 || now - last_rx_ >= o_.guard_ms) && plus_count_ < 3) {
      if (plus_count_ == 0) plus_start_ = now;
      ++plus_count_;
      last_rx_ = now;
      return;
    }
    if (plus_count_ > 0) {
      ToService(std::string(size_t(plus_count_), '+'));
      plus_count_ = 0;
    }
    last_rx_ = now;
    ToService(std::string(1, char(b)));
  }

  void CheckEscape(long long now) {
    if (!online_ || plus_count_ == 0) return;
    if (now - last_rx_ < o_.guard_ms) return;
    if (plus_count_ == 3) {
      Log(o_, "escape");
      online_ = false;
      plus_count_ = 0;
      Reply("OK");
    } else {
      ToService(std::string(size_t(plus_count_), '+'));
      plus_count_ = 0;
    }
  }

  void FromService() {
    char buf[4096];
    ssize_t n = ::recv(svc_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      if (online_) Send(std::string(buf, size_t(n)));
      return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    Log(o_, "carrier lost");
    FlushOut();
    HangUp("service closed");
    Reply("NO CARRIER");
    // The pty hangs up a moment later: a hang-up throws away what the other end
    // has not read yet, and the NO CARRIER text should reach it first.
    if (o_.hup_on_drop) close_at_ = NowMs() + 100;
  }

  void HangUp(const std::string& why) {
    Log(o_, "hang up (" + why + ")");
    connected_ = online_ = false;
    plus_count_ = 0;
    if (svc_ >= 0) ::close(svc_);
    svc_ = -1;
  }

  Options o_;
  int master_ = -1, keep_slave_ = -1, svc_ = -1;
  std::string out_, cmd_, speed_;
  bool echo_ = true, online_ = false, connected_ = false, dtr_ = true;
  int plus_count_ = 0;
  long long last_rx_ = 0, plus_start_ = 0, close_at_ = 0;
  std::map<std::string, int> attempts_;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "hayes_modem_double: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--link")
      o.link = next();
    else if (a == "--dial") {
      std::string v = next();
      auto eq = v.find('=');
      if (eq == std::string::npos) {
        std::fprintf(stderr, "hayes_modem_double: --dial wants NUMBER=OUTCOME\n");
        return 2;
      }
      o.dial[v.substr(0, eq)] = Split(v.substr(eq + 1), '/');
    } else if (a == "--init")
      o.init = Upper(next());
    else if (a == "--service")
      o.service_port = std::atoi(next().c_str());
    else if (a == "--guard")
      o.guard_ms = std::atoi(next().c_str());
    else if (a == "--pause")
      o.pause_ms = std::atoi(next().c_str());
    else if (a == "--hup-on-drop")
      o.hup_on_drop = true;
    else if (a == "--quiet")
      o.quiet = true;
    else {
      std::fprintf(stderr, "hayes_modem_double: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (o.link.empty()) {
    std::fprintf(stderr, "hayes_modem_double: --link PATH is required\n");
    return 2;
  }
  signal(SIGTERM, OnSignal);
  signal(SIGINT, OnSignal);
  signal(SIGPIPE, SIG_IGN);
  Modem m(o);
  if (!m.Open()) {
    std::fprintf(stderr, "hayes_modem_double: cannot make the pty: %s\n", std::strerror(errno));
    return 1;
  }
  return m.Run();
}
