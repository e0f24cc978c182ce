// The service's prompts and questions: a prompt read at the end of the received
// line, and the answers the program gives to the service's y/n questions.
#include <cctype>
#include <cstring>
#include <string>

#include "msgbase/eventlog.h"
#include "session/connect.h"
#include "session/sessionstate.h"
#include "session/wait.h"
#include "tvcomm16/tvcomm16.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

// 1: a prompt that must stand alone on its line; 0: a line that ends with it.
bool LineMatches(const std::string& line, const char* prompt, bool fWholeLine) {
  size_t n = std::strlen(prompt);
  if (line.size() < n || line.compare(line.size() - n, n, prompt) != 0) return false;
  if (!fWholeLine) return true;
  for (size_t i = 0; i < line.size() - n; ++i)
    if (line[i] != ' ' && line[i] != '\t' && line[i] != 0) return false;
  return true;
}

int WaitLine(int n, LPCSTR FAR* lpPrompts, bool fWholeLine, LPSTR lpszLine, size_t cbLine) {
  std::string line;
  bool retried = false;
  for (;;) {
    BYTE b;
    if (!ReadCommChar(0, &b)) {
      if (nSessionState == SS_TIMEOUT && !retried) {
        // Once: the service may be waiting for a key.
        retried = true;
        nSessionState = SS_RUNNING;
        TVC_WRITECHAR(idSessionPort, 13, 0);
        continue;
      }
      return -1;
    }
    if (b == '\r' || b == '\n') {
      line.clear();
      continue;
    }
    line += char(b);
    if (line.size() > 512) line.erase(0, line.size() - 256);
    for (int i = 0; i < n; ++i) {
      if (LineMatches(line, lpPrompts[i], fWholeLine)) {
        if (lpszLine && cbLine) lstrcpyn(lpszLine, line.c_str(), int(cbLine));
        return i;
      }
    }
  }
}

}  // namespace

char KnownClosingAnswer(LPCSTR lpszQuestion) {
  std::string q = Lower(lpszQuestion ? lpszQuestion : "");
  if (q.size() >= 8 && q.compare(q.size() - 8, 8, "y/n/q)? ") == 0) {
    // Leaving the service's own questions unanswered changes nothing.
    static const char* kNo[] = {"save", "change", "option", "continue reading", "more"};
    for (const char* w : kNo)
      if (q.find(w) != std::string::npos) return 'N';
    return 0;
  }
  // A yes ends the connection and nothing else: any question that would also
  // delete, erase or give something up is not one of them.
  static const char* kHarmful[] = {"delete",   "erase",  "kill",  "remove", "discard", "cancel",
                                   "withdraw", "resign", "clear", "lose",   "abandon", "purge"};
  for (const char* w : kHarmful)
    if (q.find(w) != std::string::npos) return 0;
  static const char* kLeave[] = {"log off",  "logoff",  "log out",    "logout",
                                 "sign off", "hang up", "disconnect", "leave vab"};
  for (const char* w : kLeave)
    if (q.find(w) != std::string::npos) return 'Y';
  return 0;
}

char AnswerServiceQuestion(LPCSTR lpszQuestion) {
  char c = KnownClosingAnswer(lpszQuestion);
  if (c) return c;
  AddEventLogLine(LOG_COMMS | LOG_WARNING, "Unknown question answered no: %s", lpszQuestion ? lpszQuestion : "");
  return 'N';
}

int WaitForLinePrompt(int n, LPCSTR FAR* lpPrompts, LPSTR lpszLine, size_t cbLine) {
  return WaitLine(n, lpPrompts, true, lpszLine, cbLine);
}

int WaitForLineEnd(int n, LPCSTR FAR* lpPrompts, LPSTR lpszLine, size_t cbLine) {
  return WaitLine(n, lpPrompts, false, lpszLine, cbLine);
}
