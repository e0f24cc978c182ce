// The conferencing service, as far as tests need it: it listens on 127.0.0.1,
// prints "LISTENING <port>", and plays a whole connection from a scenario file: the
// login, "More ?" pages, the main prompt, the generated script's commands (options,
// killscratch, the batch upload by rz, script, the scratchpad download by sz,
// ARC-compressed when the batch asks), the Usenet area, canned replies and the
// closing questions up to "HANGUP". Sessions are served one after another; the
// scratchpad stays between them as it does at the service.
//
//   vab_service_double --scenario FILE [--port N] [--once] [--idle MS] [--record DIR]
//                      [--silent-after-login] [--drop-after N] [--wrong-password]
//
// Scenario file, one statement a line ("#" starts a comment; "\r", "\n", "\t", "\\"
// escapes in texts):
//   nick NAME                   the user who may log in
//   password TEXT               and the password
//   banner TEXT                 a line before the first login prompt (repeatable)
//   more N                      "More ?" pages after a good login
//   page TEXT                   the text of each page
//   prompt TEXT                 the main prompt (default "M:")
//   reply COMMAND => TEXT [=> PROMPT]   the answer to a command line, then PROMPT
//   closing QUESTION            a closing question after "bye" (repeatable, in order)
//   download-question QUESTION  asked before the scratchpad download: Y sends it,
//                               any other answer gives the prompt
//   trailing MS TEXT            after the first main prompt: TEXT after MS ms, and
//                               the prompt again
//   scratchpad FILE             what the batch's first "file read all" adds to the
//                               scratchpad (the new messages are new once)
//   compressed FILE             the ARC archive sent for a compressed download, in
//                               place of compressing the scratchpad then
//   usenet FILE                 what the Usenet area's "download messages" sends
//   area NAME                   the Usenet area's name for "go" (default usenet)
//   record DIR                  service.log (one line per event) and each uploaded
//                               file as upload-<session>-<n>-<name> go there
//   dialogue NAME               another dialogue plays the connection (vab_*.cpp)
// Failure switches (also as options with two dashes):
//   silent-after-login          never answer after the login
//   drop-after N                close the connection after N commands
//   wrong-password              refuse every password
//   echo-password               echo the password as typed
// and, in the first connection only:
//   upl-error                   answer the batch upload with "ERROR"
//   drop-upload N               drop the line after N bytes of an upload
//   drop-download N             drop the line after N bytes of a download
//   damaged-arc                 send the compressed scratchpad with damaged data
//
// Input lines end in CR, LF or CR LF. Each line is echoed as it comes and ended
// with CR LF before anything else is sent; a password is echoed as CR LF only.
#include "vab_service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

// The sign-up dialogue (vab_signup.cpp): its scenario statements, and the login
// that leads into it.
bool SignupStatement(const std::string& key, const std::string& val);
bool SignupWanted(const std::string& login);
void RunSignup(int fd, std::string& pending, bool& skip_lf);

namespace vab {

namespace {

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

std::vector<const Dialogue*>& Dialogues() {
  static std::vector<const Dialogue*> v;
  return v;
}
std::set<std::string>& Statements() {
  static std::set<std::string> s;
  return s;
}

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

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Relative(const Scenario& sc, const std::string& name) {
  if (name.empty() || name[0] == '/') return name;
  return sc.dir + "/" + name;
}

bool Load(const std::string& path, Scenario& sc, std::string& err) {
  std::ifstream in(path);
  if (!in) {
    err = "cannot read " + path;
    return false;
  }
  sc.dir = fs::absolute(fs::path(path)).parent_path().string();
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
    else if (key == "download-question")
      sc.download_question = Unescape(val);
    else if (key == "silent-after-login")
      sc.silent_after_login = true;
    else if (key == "wrong-password")
      sc.wrong_password = true;
    else if (key == "echo-password")
      sc.echo_password = true;
    else if (key == "drop-after")
      sc.drop_after = std::atoi(val.c_str());
    else if (key == "scratchpad")
      sc.scratchpad = Relative(sc, Trim(val));
    else if (key == "usenet")
      sc.usenet = Relative(sc, Trim(val));
    else if (key == "compressed")
      sc.compressed = Relative(sc, Trim(val));
    else if (key == "area")
      sc.area = Trim(val);
    else if (key == "record")
      sc.record = Relative(sc, Trim(val));
    else if (key == "dialogue")
      sc.dialogue = Trim(val);
    else if (key == "upl-error")
      sc.upl_error = true;
    else if (key == "damaged-arc")
      sc.damaged_arc = true;
    else if (key == "drop-upload")
      sc.drop_upload = std::atol(val.c_str());
    else if (key == "drop-download")
      sc.drop_download = std::atol(val.c_str());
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
    } else if (Statements().count(key)) {
      sc.extra[key].push_back(val);
    } else if (!SignupStatement(key, val)) {
      err = path + ":" + std::to_string(n) + ": unknown statement " + key;
      return false;
    }
  }
  return true;
}

// Runs a program to its end with no line; true when it exited with 0.
bool RunQuiet(const std::vector<std::string>& argv, const std::string& dir) {
  pid_t pid = fork();
  if (pid == 0) {
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    execvp(a[0], a.data());
    _exit(127);
  }
  if (pid < 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void AddDialogue(const Dialogue* d) { Dialogues().push_back(d); }
void AddStatement(const char* key) { Statements().insert(key); }

void Line::Log(const std::string& s) {
  std::fprintf(stderr, "service: %s\n", s.c_str());
  if (!sc_.record.empty()) {
    std::ofstream f(sc_.record + "/service.log", std::ios::app | std::ios::binary);
    f << s << "\n";
  }
}

void Line::Send(const std::string& s) {
  if (dropped_) return;
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::send(fd_, s.data() + done, s.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += size_t(n);
  }
}

void Line::Wait(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0 || dropped_) return;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, int(left)) > 0) {
      char buf[256];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return;
      pending_.append(buf, size_t(n));
    }
  }
}

void Line::Drain(int ms) {
  pending_.clear();
  for (;;) {
    if (dropped_) return;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return;
    char buf[4096];
    if (::recv(fd_, buf, sizeof buf, 0) <= 0) return;
  }
}

bool Line::ReadLine(bool echo, std::string& line, bool echo_at_all) {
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
    if (g_stop || dropped_) return false;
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

bool Line::Transfer(const std::vector<std::string>& argv, const std::string& dir, long drop_after, bool from_peer) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(sv[1], 0);
    dup2(sv[1], 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    execvp(a[0], a.data());
    _exit(127);
  }
  ::close(sv[1]);
  if (pid < 0) {
    ::close(sv[0]);
    return false;
  }
  int child = sv[0];
  long counted = 0;
  auto count = [&](size_t n) {
    counted += long(n);
    return drop_after >= 0 && counted >= drop_after;
  };
  bool drop = false;
  if (!pending_.empty()) {
    ssize_t w = ::write(child, pending_.data(), pending_.size());
    (void)w;
    if (from_peer) drop = count(pending_.size());
    pending_.clear();
  }
  bool peer_open = true;
  char buf[65536];
  while (!drop) {
    pollfd p[2] = {{child, POLLIN, 0}, {peer_open ? fd_ : -1, POLLIN, 0}};
    int n = ::poll(p, 2, sc_.idle_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t r = ::read(child, buf, sizeof buf);
      if (r <= 0) break;  // the program is done
      size_t give = size_t(r);
      if (!from_peer && drop_after >= 0 && counted + long(give) >= drop_after) {
        give = size_t(std::max(0L, drop_after - counted));
        drop = true;
      } else if (!from_peer) {
        counted += r;
      }
      size_t done = 0;
      while (done < give) {
        ssize_t w = ::send(fd_, buf + done, give - done, MSG_NOSIGNAL);
        if (w <= 0) break;
        done += size_t(w);
      }
    }
    if (!drop && peer_open && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
      if (r <= 0) {
        peer_open = false;
        ::shutdown(child, SHUT_WR);
        continue;
      }
      if (from_peer) drop = count(size_t(r));
      ssize_t done = 0;
      while (done < r) {
        ssize_t w = ::write(child, buf + done, size_t(r - done));
        if (w <= 0) break;
        done += w;
      }
    }
  }
  if (drop) {
    Log("dropping the line in a transfer after " + std::to_string(counted) + " bytes");
    ::shutdown(fd_, SHUT_RDWR);
    dropped_ = true;
    kill(pid, SIGTERM);
  }
  ::close(child);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!peer_open) dropped_ = true;
  return !drop && peer_open && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

bool& NewMessagesRead() {
  static bool f = false;
  return f;
}

// The connection dialogue of a user at the service.
class Connection {
 public:
  Connection(Line& line, const Scenario& sc, int session, std::string& scratchpad, const std::string& work)
      : l_(line), sc_(sc), session_(session), scratchpad_(scratchpad), work_(work) {}

  void Run() {
    for (auto& b : sc_.banner) l_.Send(b + "\r\n");
    if (!LogIn()) return;
    l_.Log("logged in");
    if (sc_.silent_after_login) {
      std::string ignored;
      while (l_.ReadLine(true, ignored, /*echo_at_all=*/false)) {
      }
      return;
    }
    for (int i = 0; i < sc_.more; ++i) {
      l_.Send(sc_.page + "\r\nMore ?");
      std::string any;
      if (!l_.ReadLine(true, any)) return;
    }
    l_.Send(sc_.prompt);
    if (sc_.trailing_ms >= 0) {
      l_.Wait(sc_.trailing_ms);
      l_.Send(sc_.trailing_text + "\r\n" + sc_.prompt);
    }
    int commands = 0;
    for (;;) {
      std::string cmd;
      if (!l_.ReadLine(true, cmd)) return;
      ++commands;
      l_.Log("command " + cmd);
      if (sc_.drop_after && commands >= sc_.drop_after) {
        l_.Log("dropping the line");
        return;
      }
      if (cmd == "bye") {
        Bye();
        return;
      }
      if (!Command(cmd)) return;
    }
  }

 private:
  bool First() const { return session_ == 1; }

  bool LogIn() {
    for (int tries = 0;;) {
      l_.Send("login: ");
      std::string nick, pw;
      if (!l_.ReadLine(true, nick)) return false;
      if (SignupWanted(nick)) {
        // The sign-up dialogue takes the line over to its end.
        ::RunSignup(l_.Fd(), l_.Pending(), l_.SkipLf());
        return false;
      }
      l_.Send("Password: ");
      if (!l_.ReadLine(sc_.echo_password, pw)) return false;
      if (!sc_.wrong_password && nick == sc_.nick && pw == sc_.password) return true;
      l_.Log("login refused for " + nick);
      l_.Send("Login incorrect\r\n");
      if (++tries >= 3) return false;
    }
  }

  void Bye() {
    for (auto& q : sc_.closing) {
      l_.Send(q);
      std::string answer;
      if (!l_.ReadLine(true, answer)) return;
      l_.Log("answer " + answer);
    }
    l_.Send("HANGUP\r\n");
    l_.Log("hangup");
  }

  // One command at the main prompt; false when the line is gone.
  bool Command(const std::string& cmd) {
    for (auto& x : sc_.replies)
      if (x.command == cmd) {
        l_.Send(x.text + "\r\n" + (x.prompt.empty() ? sc_.prompt : x.prompt));
        return true;
      }
    if (cmd == "killscratch") {
      scratchpad_.clear();
      l_.Log("scratchpad cleared");
    } else if (cmd == "upl") {
      if (First() && sc_.upl_error) {
        l_.Send("ERROR: upload refused\r\n" + sc_.prompt);
        return true;
      }
      std::string name;
      if (!Receive(sc_.drop_upload, name)) return false;
      batch_ = name;
    } else if (cmd == "script") {
      RunBatch();
    } else if (cmd == "download") {
      return Download(scratchpad_, "scratchp.dat", arc_);
    } else if (cmd == "go " + sc_.area) {
      return Area();
    }
    l_.Send(sc_.prompt);
    return true;
  }

  // A ZMODEM upload from the program into the work folder; name is the stored copy.
  bool Receive(long drop, std::string& stored) {
    std::string dir = work_ + "/rz";
    fs::remove_all(dir);
    fs::create_directories(dir);
    bool ok = l_.Transfer({"rz", "-q", "-y", "-b"}, dir, First() ? drop : -1, true);
    if (!ok) {
      l_.Log("upload failed");
      return !l_.Dropped() && Prompt();
    }
    for (auto& e : fs::directory_iterator(dir)) {
      std::string name = e.path().filename().string();
      std::string body = Slurp(e.path().string());
      ++uploads_;
      stored = work_ + "/" + name;
      fs::copy_file(e.path(), stored, fs::copy_options::overwrite_existing);
      if (!sc_.record.empty())
        fs::copy_file(e.path(),
                      sc_.record + "/upload-" + std::to_string(session_) + "-" + std::to_string(uploads_) + "-" + name,
                      fs::copy_options::overwrite_existing);
      l_.Log("upload " + name + " " + std::to_string(body.size()));
    }
    l_.Drain(150);
    return Prompt();
  }

  bool Prompt() {
    l_.Send(sc_.prompt);
    return true;
  }

  // The uploaded batch: echo markers and the read of new messages go into the
  // scratchpad; "arcscratch" asks for the next download compressed.
  void RunBatch() {
    std::string text = batch_.empty() ? "" : Slurp(batch_);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("file echo ", 0) == 0) {
        scratchpad_ += " " + line.substr(10) + "\r\n";
      } else if (line == "file read all" && !sc_.scratchpad.empty() && !NewMessagesRead()) {
        // The new messages are new once.
        scratchpad_ += Slurp(sc_.scratchpad);
        NewMessagesRead() = true;
      } else if (line == "arcscratch") {
        arc_ = true;
      }
    }
    l_.Log("script ran: " + std::to_string(text.size()) + " bytes");
  }

  // A ZMODEM download of text under name; the prompt follows.
  bool Download(const std::string& text, const std::string& name, bool compress) {
    if (text.empty()) {
      l_.Send("No scratchpad\r\n" + sc_.prompt);
      return true;
    }
    std::string dir = work_ + "/sz";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
    if (compress && !sc_.compressed.empty()) {
      fs::copy_file(sc_.compressed, dir + "/" + name, fs::copy_options::overwrite_existing);
    } else if (compress) {
      if (!RunQuiet({"arc", "a", "pad.arc", name}, dir)) {
        l_.Send("ERROR: cannot compress\r\n" + sc_.prompt);
        return true;
      }
      std::string arc = Slurp(dir + "/pad.arc");
      // Damage lies past the member's header and before the end marker.
      if (First() && sc_.damaged_arc && arc.size() > 40)
        for (size_t i = 32; i + 2 < arc.size(); i += 5) arc[i] = char(arc[i] ^ 0x5A);
      std::ofstream(dir + "/" + name, std::ios::binary | std::ios::trunc) << arc;
      fs::remove(dir + "/pad.arc");
      l_.Log("download compressed " + std::to_string(text.size()) + " to " + std::to_string(arc.size()));
    }
    if (!sc_.download_question.empty()) {
      l_.Send(sc_.download_question);
      std::string answer;
      if (!l_.ReadLine(true, answer)) return false;
      l_.Log("download answer " + answer);
      if (answer != "Y" && answer != "y") return Prompt();
    }
    bool ok = l_.Transfer({"sz", "-q", "-b", name}, dir, First() ? sc_.drop_download : -1, false);
    l_.Log(std::string("download ") + name + (ok ? " sent" : " failed"));
    if (l_.Dropped()) return false;
    l_.Drain(150);
    return Prompt();
  }

  // The Usenet area: its own prompt and commands until "quit".
  bool Area() {
    const std::string prompt = "Plinket:";
    l_.Send("\r\n" + prompt);
    for (;;) {
      std::string cmd;
      if (!l_.ReadLine(true, cmd)) return false;
      l_.Log("area " + cmd);
      if (cmd == "quit") return Prompt();
      if (cmd == "upload messages") {
        if (!ReceiveIn(prompt)) return false;
        continue;
      }
      if (cmd == "download messages") {
        std::string text = sc_.usenet.empty() ? "" : Slurp(sc_.usenet);
        if (text.empty() || usenet_sent_) {
          l_.Send("nothing to download\r\n" + prompt);
          continue;
        }
        usenet_sent_ = true;
        std::string dir = work_ + "/sz";
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir + "/usenet.dat", std::ios::binary) << text;
        bool ok = l_.Transfer({"sz", "-q", "-b", "usenet.dat"}, dir, -1, false);
        l_.Log(std::string("download usenet.dat ") + (ok ? "sent" : "failed"));
        if (l_.Dropped()) return false;
        l_.Drain(150);
      }
      l_.Send(prompt);
    }
  }

  bool ReceiveIn(const std::string& prompt) {
    std::string dir = work_ + "/rz";
    fs::remove_all(dir);
    fs::create_directories(dir);
    bool ok = l_.Transfer({"rz", "-q", "-y", "-b"}, dir, -1, true);
    if (l_.Dropped()) return false;
    if (ok)
      for (auto& e : fs::directory_iterator(dir)) {
        ++uploads_;
        if (!sc_.record.empty())
          fs::copy_file(e.path(),
                        sc_.record + "/upload-" + std::to_string(session_) + "-" + std::to_string(uploads_) + "-" +
                            e.path().filename().string(),
                        fs::copy_options::overwrite_existing);
        l_.Log("upload " + e.path().filename().string() + " " + std::to_string(fs::file_size(e.path())));
      }
    l_.Drain(150);
    l_.Send(prompt);
    return true;
  }

  Line& l_;
  const Scenario& sc_;
  int session_;
  std::string& scratchpad_;
  std::string work_;
  std::string batch_;
  bool arc_ = false, usenet_sent_ = false;
  int uploads_ = 0;
};

}  // namespace
}  // namespace vab

int main(int argc, char** argv) {
  using namespace vab;
  Scenario sc;
  std::string scenario, record;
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
    else if (a == "--record")
      record = next();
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
  if (!record.empty()) sc.record = record;
  sc.silent_after_login |= silent;
  sc.wrong_password |= wrong;
  if (drop) sc.drop_after = drop;
  const Dialogue* dialogue = nullptr;
  if (!sc.dialogue.empty()) {
    for (const Dialogue* d : Dialogues())
      if (sc.dialogue == d->name) dialogue = d;
    if (!dialogue) {
      std::fprintf(stderr, "vab_service_double: no dialogue %s\n", sc.dialogue.c_str());
      return 2;
    }
  }
  if (!sc.record.empty()) fs::create_directories(sc.record);
  char work_template[] = "/tmp/vab_service.XXXXXX";
  const char* work = mkdtemp(work_template);
  if (!work) {
    std::fprintf(stderr, "vab_service_double: no work folder\n");
    return 1;
  }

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
  std::string scratchpad;  // the user's scratchpad at the service, kept between sessions
  int session = 0;
  while (!g_stop) {
    pollfd p{ls, POLLIN, 0};
    int n = ::poll(&p, 1, sc.idle_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // nobody came: stop by ourselves
    int fd = ::accept4(ls, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ++session;
    Line line(fd, sc);
    line.Log("connection " + std::to_string(session));
    if (dialogue)
      dialogue->run(line, sc, session);
    else
      Connection(line, sc, session, scratchpad, work).Run();
    ::close(fd);
    line.Log("closed");
    if (once) break;
  }
  ::close(ls);
  std::error_code ec;
  fs::remove_all(work, ec);
  return 0;
}
