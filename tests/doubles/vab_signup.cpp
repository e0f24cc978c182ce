// The service's new-user sign-up, as the service double plays it: a login with the
// shared sign-up account leads here instead of into a session. It asks the
// registration questions, shows prices and terms in "More ?" pages, opens the
// account, joins the new user's conferences and ends with "!!!HANGUP".
//
// Scenario statements:
//   signup LOGIN PASSWORD       the shared sign-up account (enables the sign-up)
//   signup-offer NICK           the nickname the service offers (default "jsmith")
//   signup-taken NICK           a nickname already in use (repeatable)
//   signup-code CODE            a special code the service accepts
//   signup-pages N              "More ?" pages in the prices (default 2)
//   signup-refuse-card          the card is refused after its expiry date
//   signup-drop STEP            close the line on reaching STEP: nickname, password,
//                               address, card, prices, terms, create
//   signup-drop-first STEP      the same on the first connection only
//   signup-pause STEP MS        stay silent for MS ms on reaching STEP (first connection)
//
// Its log (stderr) has "signup: ..." lines: each answer with its question's name
// ("signup: answer card-number 4111..."), "signup: account NICK" once the account
// is open, and "signup: closed at STEP" for a drop.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

struct SignupScenario {
  bool enabled = false;
  std::string login, password;
  std::string offer = "jsmith";
  std::set<std::string> taken;
  std::set<std::string> codes;
  int pages = 2;
  bool refuse_card = false;
  std::string drop;
  bool drop_first_only = false;
  std::string pause;
  int pause_ms = 0;
  int connections = 0;
};

SignupScenario& Sc() {
  static SignupScenario s;
  return s;
}

class Signup {
 public:
  Signup(int fd, std::string& pending, bool& skip_lf) : fd_(fd), pending_(pending), skip_lf_(skip_lf) {}

  void Run() {
    const SignupScenario& sc = Sc();
    Send("\r\nWelcome to the Vab sign-up service.\r\nType newquick (if you are a new user) ");
    if (!Answer("registration", true) || last_ != "newquick") return Close("registration");
    Send("Password: ");
    if (!Answer("account-password", false)) return;
    if (last_ != sc.password) {
      Send("Login incorrect\r\n");
      return Close("account-password");
    }
    Send("\r\nPlease type your first and last names: ");
    if (!Answer("name", true)) return;

    if (Drop("nickname")) return;
    Send("\r\nYour nickname will be one of '" + sc.offer + "' or a name of your own.\r\n");
    Send("Do you want to keep this nickname (y/n)? ");
    if (!Answer("keep-nickname", true)) return;
    std::string nick = sc.offer;
    if (last_ == "n") {
      for (int tries = 0;; ++tries) {
        Send("\r\nType the nickname you would like (or 'quit'):");
        if (!Answer("nickname", true) || last_ == "quit") return Close("nickname");
        if (!sc.taken.count(last_)) {
          nick = last_;
          break;
        }
        Send("\r\nSorry, " + last_ + " is already in use.\r\n");
        if (tries == 1) return Close("nickname");
      }
      Send("\r\nNickname is now " + nick + ".\r\nIs that right (y/n)? ");
      if (!Answer("nickname-right", true)) return;
    }

    if (Drop("password")) return;
    Send("\r\nChoose the password for your account.\r\nNew password:");
    if (!Answer("password", false)) return;
    std::string pw = last_;
    Send("Retype the new password:");
    if (!Answer("password-again", false)) return;
    if (last_ != pw) return Close("password");

    if (Drop("address")) return;
    for (int i = 1; i <= 3; ++i) {
      Send("\r\nAddress line " + std::to_string(i) + " (of 3):");
      if (!Answer("address-" + std::to_string(i), true)) return;
    }
    Send("\r\nDaytime phone number:");
    if (!Answer("phone", true)) return;

    if (Drop("card")) return;
    Send("\r\nCard type (A, V, D or X ? ) :");
    if (!Answer("card-type", true)) return;
    Send("\r\nCard Number :");
    if (!Answer("card-number", true)) return;
    Send("\r\nCard holder's name :");
    if (!Answer("card-owner", true)) return;
    Send("\r\nExpiry date (mm/yy) :");
    if (!Answer("card-expiry", true)) return;
    if (sc.refuse_card) {
      Send("\r\nThat card was not accepted by the card company.\r\n");
      return Close("card");
    }
    Send("\r\nDo you have a special code (y/n)?");
    if (!Answer("has-code", true)) return;
    if (last_ == "y") {
      Send("\r\nSpecial code :");
      if (!Answer("code", true)) return;
      if (!sc.codes.count(last_)) {
        Send("\r\nSorry, that code is not known.\r\nTry another code (y/n)?");
        if (!Answer("another-code", true)) return;
      }
    }

    if (Drop("prices")) return;
    Send("\r\nPrices info:\r\n");
    for (int i = 1; i <= sc.pages; ++i) {
      Send("Price list, page " + std::to_string(i) + ": 2.50 an hour off-peak, 4.00 an hour peak.\r\n");
      if (i == sc.pages) break;
      Send("More ?");
      if (!ReadLine(false, last_, false)) return;
      Send("\b\b\b\b\b\b \b");
    }
    Send("End Prices info:\r\n");
    if (Drop("terms")) return;
    Send("T&C info:\r\n");
    Send("1. The account is for one person.\r\n2. Charges are made monthly.\r\n");
    Send("More ?");
    if (!ReadLine(false, last_, false)) return;
    Send("\b\b\b\b\b\b \b3. Either side may end the agreement with a month's notice.\r\n");
    Send("End T&C info:\r\n");
    Send("\r\nPress RETURN to continue");
    if (!Answer("return", true)) return;
    Send("\r\nCreate your account now (y/n)? ");
    if (!Answer("create", true)) return;
    if (Drop("create")) return;
    if (last_ != "y") return Close("create");
    Log("account " + nick);
    Send("\r\nYour account " + nick + " is open.\r\nMain:");

    for (;;) {
      std::string cmd;
      if (!ReadLine(true, cmd)) return;
      Log("command " + cmd);
      if (cmd == "join tivornews") {
        Send("You are not a member of tivornews. Join it (y/n)? ");
        if (!Answer("join-tivornews", true)) return;
        Send("Topic? ");
        if (!Answer("topic", true)) return;
        Send("Main:");
      } else if (cmd.rfind("join ", 0) == 0 || cmd.rfind("hea skip", 0) == 0) {
        Send("Read:");
      } else if (cmd == "bye") {
        Send("Goodbye!!!HANGUP\r\n");
        Log("hangup");
        return;
      } else {
        Send("Main:");
      }
    }
  }

 private:
  void Log(const std::string& s) { std::fprintf(stderr, "signup: %s\n", s.c_str()); }
  void Close(const std::string& step) { Log("closed at " + step); }
  bool Drop(const std::string& step) {
    if (Sc().pause == step && Sc().connections == 1) {
      Log("pause at " + step);
      ::poll(nullptr, 0, Sc().pause_ms);
    }
    if (Sc().drop != step || (Sc().drop_first_only && Sc().connections > 1)) return false;
    Close(step);
    return true;
  }

  bool Answer(const std::string& what, bool echo) {
    if (!ReadLine(echo, last_)) return false;
    Log("answer " + what + " " + last_);
    return true;
  }

  void Send(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      ssize_t n = ::send(fd_, s.data() + done, s.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += size_t(n);
    }
  }

  // A line ending in CR, LF or CR LF, echoed as it comes (or only its end).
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
        line += c;
        if (echo && echo_at_all) Send(std::string(1, c));
      }
      pollfd p{fd_, POLLIN, 0};
      int n = ::poll(&p, 1, 20000);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        Log("idle time-out");
        return false;
      }
      char buf[512];
      ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
      if (r <= 0) return false;
      pending_.append(buf, size_t(r));
    }
  }

  int fd_;
  std::string& pending_;
  bool& skip_lf_;
  std::string last_;
};

}  // namespace

// The hooks the service double calls.
bool SignupStatement(const std::string& key, const std::string& val) {
  SignupScenario& sc = Sc();
  if (key == "signup") {
    size_t sp = val.find(' ');
    if (sp == std::string::npos) return false;
    sc.enabled = true;
    sc.login = val.substr(0, sp);
    sc.password = val.substr(sp + 1);
  } else if (key == "signup-offer") {
    sc.offer = val;
  } else if (key == "signup-taken") {
    sc.taken.insert(val);
  } else if (key == "signup-code") {
    sc.codes.insert(val);
  } else if (key == "signup-pages") {
    sc.pages = std::max(1, std::atoi(val.c_str()));
  } else if (key == "signup-refuse-card") {
    sc.refuse_card = true;
  } else if (key == "signup-pause") {
    size_t sp = val.find(' ');
    if (sp == std::string::npos) return false;
    sc.pause = val.substr(0, sp);
    sc.pause_ms = std::atoi(val.c_str() + sp + 1);
  } else if (key == "signup-drop" || key == "signup-drop-first") {
    sc.drop = val;
    sc.drop_first_only = key == "signup-drop-first";
  } else {
    return false;
  }
  return true;
}

bool SignupWanted(const std::string& login) { return Sc().enabled && login == Sc().login; }

void RunSignup(int fd, std::string& pending, bool& skip_lf) {
  ++Sc().connections;
  Signup(fd, pending, skip_lf).Run();
}
