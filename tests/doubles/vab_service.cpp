// The conferencing service, as far as tests need it: it listens on 127.0.0.1,
// prints "LISTENING <port>", and plays the login dialogue, "More ?" pages, the
// main prompt, canned replies and the closing questions up to "HANGUP" from a
// scenario file. Sessions are served one after another.
//
//   vab_service_double --scenario FILE [--port N] [--once] [--idle MS]
//                      [--silent-after-login] [--drop-after N] [--wrong-password]
//
// Scenario file, one statement a line ("#" starts a comment; "\r", "\n", "\\"
// escapes in texts):
//   nick NAME                   the user who may log in
//   password TEXT               and the password
//   banner TEXT                 a line before the first login prompt (repeatable)
//   more N                      "More ?" pages after a good login
//   page TEXT                   the text of each page
//   prompt TEXT                 the main prompt (default "M:")
//   reply COMMAND => TEXT [=> PROMPT]   the answer to a command line, then PROMPT
//   closing QUESTION            a closing question after "bye" (repeatable, in order)
//   trailing MS TEXT            after the first main prompt: TEXT after MS ms, and
//                               the prompt again
// Failure switches (also as scenario statements without the dashes):
//   silent-after-login          never answer after the login
//   drop-after N                close the connection after N commands
//   wrong-password              refuse every password
//
// Input lines end in CR, LF or CR LF. Each line is echoed as it comes and ended
// with CR LF before anything else is sent; a password is echoed as CR LF only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// The sign-up dialogue (vab_signup.cpp): its scenario statements, and the login
// that leads into it.
bool SignupStatement(const std::string& key, const std::string& val);
bool SignupWanted(const std::string& login);
void RunSignup(int fd, std::string& pending, bool& skip_lf);

namespace {

struct Reply {
  std::string command, text, prompt;
};

struct Scenario {
  std::string nick = "alice", password = "secret";
  std::vector<std::string> banner;
  int more = 0;
  std::string page = "Page of news.";
  std::string prompt = "M:";
  std::vector<Reply> replies;
  std::vector<std::string> closing;
  int trailing_ms = -1;
  std::string trailing_text;
  bool silent_after_login = false, wrong_password = false;
  int drop_after = 0;
  int idle_ms = 30000;
};

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

std::string Unescape(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      r += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      r += s[i];
    }
  }
  return r;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool Load(const std::string& path, Scenario& sc, std::string& err) {
  std::ifstream in(path);
  if (!in) {
    err = "cannot read " + path;
    return false;
  }
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    // Texts keep their trailing blanks ("(y/n)? "); only the line end goes.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    std::string s = line.substr(std::min(line.size(), line.find_first_not_of(" \t")));
    if (Trim(s).empty() || s[0] == '#') continue;
    size_t sp = s.find(' ');
    std::string key = s.substr(0, sp), val = sp == std::string::npos ? "" : s.substr(sp + 1);
    if (key == "nick")
      sc.nick = val;
    else if (key == "password")
      sc.password = val;
    else if (key == "banner")
      sc.banner.push_back(Unescape(val));
    else if (key == "more")
      sc.more = std::atoi(val.c_str());
    else if (key == "page")
      sc.page = Unescape(val);
    else if (key == "prompt")
      sc.prompt = Unescape(val);
    else if (key == "closing")
      sc.closing.push_back(Unescape(val));
    else if (key == "silent-after-login")
      sc.silent_after_login = true;
    else if (key == "wrong-password")
      sc.wrong_password = true;
    else if (key == "drop-after")
      sc.drop_after = std::atoi(val.c_str());
    else if (key == "trailing") {
      size_t p = val.find(' ');
      sc.trailing_ms = std::atoi(val.c_str());
      sc.trailing_text = p == std::string::npos ? "" : Unescape(val.substr(p + 1));
    } else if (key == "reply") {
      size_t a = val.find(" => ");
      if (a == std::string::npos) {
        err = path + ":" + std::to_string(n) + ": reply wants COMMAND => TEXT";
        return false;
      }
      Reply r;
      r.command = Trim(val.substr(0, a));
      std::string rest = val.substr(a + 4);
      size_t b = rest.find(" => ");
      r.text = Unescape(b == std::string::npos ? rest : rest.substr(0, b));
      r.prompt = b == std::string::npos ? "" : Unescape(Trim(rest.substr(b + 4)));
      sc.replies.push_back(r);
    } else if (!SignupStatement(key, val)) {
      err = path + ":" + std::to_string(n) + ": unknown statement " + key;
      return false;
    }
  }
  return true;
}

class Session {
 public:
  Session(int fd, const Scenario& sc) : fd_(fd), sc_(sc) {}

  void Run() {
    for (auto& b : sc_.banner) Send(b + "\r\n");
    int tries = 0;
    for (;;) {
      Send("login: ");
      std::string nick, pw;
      if (!ReadLine(true, nick)) return;
      if (SignupWanted(nick)) return RunSignup(fd_, pending_, skip_lf_);
      Send("Password: ");
      if (!ReadLine(false, pw)) return;
      if (!sc_.wrong_password && nick == sc_.nick && pw == sc_.password) break;
      Send("Login incorrect\r\n");
      if (++tries >= 3) return;
    }
    Log("logged in");
    if (sc_.silent_after_login) {
      std::string ignored;
      while (ReadLine(true, ignored, /*echo_at_all=*/false)) {
      }
      return;
    }
    for (int i = 0; i < sc_.more; ++i) {
      Send(sc_.page + "\r\nMore ?");
      std::string any;
      if (!ReadLine(true, any)) return;
    }
    Send(sc_.prompt);
    if (sc_.trailing_ms >= 0) {
      Wait(sc_.trailing_ms);
      Send(sc_.trailing_text + "\r\n" + sc_.prompt);
    }
    int commands = 0;
    for (;;) {
      std::string cmd;
      if (!ReadLine(true, cmd)) return;
      ++commands;
      Log("command " + cmd);
      if (sc_.drop_after && commands >= sc_.drop_after) {
        Log("dropping the line");
        return;
      }
      if (cmd == "bye") {
        for (auto& q : sc_.closing) {
          Send(q);
          std::string answer;
          if (!ReadLine(true, answer)) return;
          Log("answer " + answer);
        }
        Send("HANGUP\r\n");
        Log("hangup");
        return;
      }
      const Reply* r = nullptr;
      for (auto& x : sc_.replies)
        if (x.command == cmd) {
          r = &x;
          break;
        }
      if (r)
        Send(r->text + "\r\n" + (r->prompt.empty() ? sc_.prompt : r->prompt));
      else
        Send(sc_.prompt);
    }
  }

 private:
  void Log(const std::string& s) { std::fprintf(stderr, "service: %s\n", s.c_str()); }

  void Send(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      ssize_t n = ::send(fd_, s.data() + done, s.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += size_t(n);
    }
  }

  void Wait(int ms) {
    // Silence for ms, reading (and keeping) whatever arrives meanwhile.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0) return;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, int(left)) > 0) {
        char buf[256];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return;
        pending_.append(buf, size_t(n));
      }
    }
  }

  // A line ending in CR, LF or CR LF; false when the peer closed or stayed silent.
  bool ReadLine(bool echo, std::string& line, bool echo_at_all = true) {
    line.clear();
    for (;;) {
      while (!pending_.empty()) {
        char c = pending_[0];
        pending_.erase(0, 1);
        if (c == '\n' && skip_lf_) {
          skip_lf_ = false;
          continue;
        }
        skip_lf_ = false;
        if (c == '\r' || c == '\n') {
          skip_lf_ = c == '\r';
          if (echo_at_all) Send("\r\n");
          return true;
        }
        if ((c == '\b' || c == 0x7F) && !line.empty()) {
          line.pop_back();
          if (echo && echo_at_all) Send("\b \b");
          continue;
        }
        line += c;
        if (echo && echo_at_all) Send(std::string(1, c));
      }
      if (g_stop) return false;
      pollfd p{fd_, POLLIN, 0};
      int n = ::poll(&p, 1, sc_.idle_ms);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        Log("idle time-out");
        return false;
      }
      char buf[1024];
      ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
      if (r <= 0) return false;
      pending_.append(buf, size_t(r));
    }
  }

  int fd_;
  const Scenario& sc_;
  std::string pending_;
  bool skip_lf_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  Scenario sc;
  std::string scenario;
  int port = 0;
  bool once = false;
  int idle = -1;
  bool silent = false, wrong = false;
  int drop = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vab_service_double: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--scenario")
      scenario = next();
    else if (a == "--port")
      port = std::atoi(next().c_str());
    else if (a == "--once")
      once = true;
    else if (a == "--idle")
      idle = std::atoi(next().c_str());
    else if (a == "--silent-after-login")
      silent = true;
    else if (a == "--wrong-password")
      wrong = true;
    else if (a == "--drop-after")
      drop = std::atoi(next().c_str());
    else {
      std::fprintf(stderr, "vab_service_double: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (!scenario.empty()) {
    std::string err;
    if (!Load(scenario, sc, err)) {
      std::fprintf(stderr, "vab_service_double: %s\n", err.c_str());
      return 2;
    }
  }
  if (idle >= 0) sc.idle_ms = idle;
  sc.silent_after_login |= silent;
  sc.wrong_password |= wrong;
  if (drop) sc.drop_after = drop;

  signal(SIGTERM, OnSignal);
  signal(SIGINT, OnSignal);
  signal(SIGPIPE, SIG_IGN);
  int ls = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
  if (::bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(ls, 4) != 0) {
    std::fprintf(stderr, "vab_service_double: cannot listen: %s\n", std::strerror(errno));
    return 1;
  }
  socklen_t len = sizeof a;
  getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);
  std::printf("LISTENING %d\n", ntohs(a.sin_port));
  std::fflush(stdout);
  while (!g_stop) {
    pollfd p{ls, POLLIN, 0};
    int n = ::poll(&p, 1, sc.idle_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // nobody came: stop by ourselves
    int fd = ::accept4(ls, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::fprintf(stderr, "service: connection\n");
    Session(fd, sc).Run();
    ::close(fd);
    std::fprintf(stderr, "service: closed\n");
    if (once) break;
  }
  ::close(ls);
  return 0;
}
