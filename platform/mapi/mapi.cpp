// Simple MAPI over the machine's mail command: the message goes as arguments
// and standard input of a program run without a shell.
#include <mapi.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/config.h"
#include "dos/dos.h"
#include "mapi/mapi_internal.h"

// Turns a MAPI message into one run of the configured mail command and keeps a record of the
// attempt. MAPISendMail copies and checks the message into a Sent, builds the argument list from
// it, and waits in Run until the command has exited. The records gather in one process-wide log,
// which SentMail exposes and ClearSentMail empties. Sending ignores the session handle, so it does
// not depend on an earlier MAPILogon.
extern char** environ;

namespace platform::mapi {
namespace {

std::vector<Sent>& Log() {
  static std::vector<Sent> v;
  return v;
}
ULONG g_nextSession = 1;

// Splits at spaces and tabs outside double quotes and drops the quotes: mail -r "A B" gives mail,
// -r and A B. The flag "in" marks a word as begun even when it has no characters, so "" yields an
// empty argument.
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, in = false;
  for (char c : s) {
    if (c == '"') {
      quoted = !quoted;
      in = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in) out.push_back(cur);
      cur.clear();
      in = false;
    } else {
      cur += c;
      in = true;
    }
  }
  if (in) out.push_back(cur);
  return out;
}

// An address as the mail command takes it: the "SMTP:" type goes; a value that
// could be read as an option, or that holds a line break, is no address.
bool Address(const MapiRecipDesc& r, std::string& out) {
  const char* a = (r.lpszAddress && *r.lpszAddress) ? r.lpszAddress : r.lpszName;
  if (!a) return false;
  std::string s = a;
  if (s.size() > 5 && strncasecmp(s.c_str(), "SMTP:", 5) == 0) s = s.substr(5);
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // Tested after the prefix and the outer spaces are gone, so "SMTP: -x" is seen as "-x" and
  // refused.
  if (s.empty() || s.front() == '-' || s.find_first_of("\r\n") != std::string::npos) return false;
  out = s;
  return true;
}

int Run(const std::vector<std::string>& args, const std::string& input) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
  // The child must not keep its copy of the write end, or it would never see the end of its input.
  posix_spawn_file_actions_addclose(&fa, fds[1]);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::vector<char*> argv;
  // The pointers borrow from args, which must stay unchanged until the spawn returns.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    return -1;
  }
  // A command that stops reading must not end this program.
  struct sigaction ign {
  }, old{};
  ign.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ign, &old);
  size_t done = 0;
  // A pipe may take only part of the text per write. On an error the rest is dropped and the
  // command's exit status decides the result.
  while (done < input.size()) {
    ssize_t k = ::write(fds[1], input.data() + done, input.size() - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    done += size_t(k);
  }
  ::close(fds[1]);
  sigaction(SIGPIPE, &old, nullptr);
  int st = 0;
  // The write end has to be closed before this wait: a command that reads to end of input would
  // otherwise never exit.
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  // A command ended by a signal gives -1, the same as one that could not be started.
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

const std::vector<Sent>& SentMail() { return Log(); }
void ClearSentMail() { Log().clear(); }

}  // namespace platform::mapi

using namespace platform::mapi;

extern "C" {

WINAPI_EXPORT ULONG WINAPI MAPILogon(ULONG, LPSTR, LPSTR, FLAGS, ULONG, LPLHANDLE session) {
  if (!session) return MAPI_E_FAILURE;
  if (platform::config::Get("mail", "command").empty()) return MAPI_E_LOGIN_FAILURE;
  *session = g_nextSession++;
  return SUCCESS_SUCCESS;
}

WINAPI_EXPORT ULONG WINAPI MAPILogoff(LHANDLE session, ULONG, FLAGS, ULONG) {
  return session ? SUCCESS_SUCCESS : MAPI_E_INVALID_SESSION;
}

WINAPI_EXPORT ULONG WINAPI MAPISendMail(LHANDLE, ULONG, lpMapiMessage msg, FLAGS, ULONG) {
  if (!msg) return MAPI_E_INVALID_MESSAGE;
  Sent s;
  s.subject = msg->lpszSubject ? msg->lpszSubject : "";
  for (char c : std::string(msg->lpszNoteText ? msg->lpszNoteText : ""))
    if (c != '\r') s.text += c;
  // Every return from here on goes through this, so refused messages are logged too, with whatever
  // was collected up to that point.
  auto done = [&](ULONG r) {
    s.result = r;
    Log().push_back(s);
    return r;
  };
  if (s.subject.find_first_of("\r\n") != std::string::npos) return done(MAPI_E_INVALID_MESSAGE);
  for (ULONG i = 0; i < msg->nRecipCount; ++i) {
    const MapiRecipDesc& r = msg->lpRecips[i];
    std::string a;
    if (r.ulRecipClass < MAPI_TO || r.ulRecipClass > MAPI_BCC) return done(MAPI_E_BAD_RECIPTYPE);
    if (!Address(r, a)) return done(MAPI_E_UNKNOWN_RECIPIENT);
    (r.ulRecipClass == MAPI_TO ? s.to : r.ulRecipClass == MAPI_CC ? s.cc : s.bcc).push_back(a);
  }
  if (s.to.empty() && s.cc.empty() && s.bcc.empty()) return done(MAPI_E_UNKNOWN_RECIPIENT);
  for (ULONG i = 0; i < msg->nFileCount; ++i) {
    const char* p = msg->lpFiles[i].lpszPathName;
    platform::dos::Resolved r;
    if (!p || platform::dos::Resolve(p, r) != 0 || !r.exists || r.is_dir) return done(MAPI_E_ATTACHMENT_NOT_FOUND);
    if (::access(r.host.c_str(), R_OK) != 0) return done(MAPI_E_ATTACHMENT_OPEN_FAILURE);
    // The command gets the resolved host path, not the DOS name the caller passed.
    s.files.push_back(r.host);
  }
  std::string command = platform::config::Get("mail", "command");
  if (command.empty()) return done(MAPI_E_LOGIN_FAILURE);
  std::vector<std::string> argv = Words(command);
  if (argv.empty()) return done(MAPI_E_LOGIN_FAILURE);
  if (!s.subject.empty()) argv.insert(argv.end(), {"-s", s.subject});
  for (const std::string& f : s.files) argv.insert(argv.end(), {"-A", f});
  for (const std::string& a : s.cc) argv.insert(argv.end(), {"-c", a});
  for (const std::string& a : s.bcc) argv.insert(argv.end(), {"-b", a});
  // To recipients follow the options as plain operands: command "mail", subject Hi, cc bob and to
  // ann give mail -s Hi -c bob ann.
  argv.insert(argv.end(), s.to.begin(), s.to.end());
  s.argv = argv;
  int rc = Run(argv, s.text);
  return done(rc == 0 ? SUCCESS_SUCCESS : rc < 0 ? MAPI_E_LOGIN_FAILURE : MAPI_E_FAILURE);
}
}
