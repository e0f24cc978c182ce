// The command line: switches, then the nickname and the password.
#include "shell/shell.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "msgbase/msgbase.h"
#include "res/shell.h"
#include "session/commsettings.h"

BOOL fAutoConnect, fDebugTrace, fStartMinimised, fNextUnread, fReadScratchpads,
    fNewKeys;  // fUencode: the mail directory
char szUsenetArea[10] = "plinket";
// Called as soon as an "ini" value has been stored, before the rest of the line is parsed; null
// means that nobody is told.
void(FAR* lpfnIniChanged)();

// wBaudRate is wider here than the 16 bits of the switch; the switch keeps 16.
static WORD wBaudSwitch;

// wKind decides how lpVariable is cast: WORD for SW_NUMBER, BOOL for SW_FLAG, char for SW_TEXT.
// For a text the last field is the most characters kept, without the final zero, so the buffer
// needs one byte more: 9 for the 10 bytes of szUsenetArea.
const SWITCHENTRY aSwitches[14] = {
    {"auto", SW_FLAG, &fAutoConnect, 0},  {"baud", SW_NUMBER, &wBaudSwitch, 0},    {"debug", SW_FLAG, &fDebugTrace, 0},
    {"dtr", SW_FLAG, &fCarrierDetect, 0}, {"exit", SW_FLAG, &fOnlyTask, 0},        {"cts", SW_FLAG, &fCtsDetect, 0},
    {"ini", SW_TEXT, szIniFile, 12},      {"min", SW_FLAG, &fStartMinimised, 0},   {"next", SW_FLAG, &fNextUnread, 0},
    {"port", SW_TEXT, szCommPort, 6},     {"read", SW_FLAG, &fReadScratchpads, 0}, {"quit", SW_FLAG, &fAutoMode, 0},
    {"uencode", SW_FLAG, &fUencode, 0},   {"usenet", SW_TEXT, szUsenetArea, 9},
};

namespace {

// Notes for the event log, kept until the log's file is known.
struct NOTE {
  WORD wKind;
  std::string text;
};
std::vector<NOTE> aNotes;
// Where the password stood in the last line parsed, so that it can be blanked.
size_t nPasswordAt, nPasswordLength;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool AtEnd(const char* p) { return !*p || *p == '\r' || *p == '\n'; }

// Folds A to Z only, whatever the locale, and needs equal lengths.
bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = char(x + 32);
    if (y >= 'A' && y <= 'Z') y = char(y + 32);
    if (x != y) return false;
  }
  return !*a && !*b;
}

bool StartsNoCase(const char* s, const char* prefix) {
  for (; *prefix; ++s, ++prefix)
    if (!*s || (*s | 0x20) != (*prefix | 0x20)) return false;
  return true;
}

// The text from LoadText serves as the format and may take at most two strings, a and then b. An
// empty text gives way to a built-in format. The finished note is cut at 299 characters.
void AddNote(WORD wKind, UINT uText, LPCSTR a, LPCSTR b = "") {
  char fmt[256], text[300];
  std::snprintf(fmt, sizeof fmt, "%s", LoadText(uText));
  if (!fmt[0]) std::snprintf(fmt, sizeof fmt, "%s", uText == 7528 ? "Invalid command line switch: '%s'" : "%s %s");
  std::snprintf(text, sizeof text, fmt, a, b);
  aNotes.push_back({wKind, text});
}

// A word: quoted (may hold blanks) or up to the next blank; at most 39 kept.
const char* TakeWord(const char* p, char* out, bool fPassword) {
  size_t n = 0;
  bool quoted = *p == '"';
  if (quoted) ++p;
  // A quoted word without its closing quote runs to the end of the line.
  while (!AtEnd(p) && (quoted ? *p != '"' : !IsBlank(*p))) {
    char c = *p++;
    if (fPassword && c == '\\') {
      if (AtEnd(p))
        c = '\\';
      else {
        char e = *p++;
        c = e == 'b' ? 8 : e == 'e' ? 27 : e == 't' ? 9 : e;
      }
    }
    // Characters past the 39th are read but dropped, so that p still ends up behind the whole
    // word.
    if (n < 39) out[n++] = c;
  }
  if (quoted && *p == '"') ++p;
  out[n] = 0;
  return p;
}

}  // namespace

// Returns 1 for any input; rejected switches only leave notes. Switches may stand before, between
// or after the two words, and variables whose switch is absent keep their values.
BOOL ParseCommandLine(LPCSTR lpCmdLine) {
  nPasswordAt = nPasswordLength = 0;
  szNickname[0] = 0;
  szPassword[0] = 0;
  int nWord = 0;
  const char* p = lpCmdLine ? lpCmdLine : "";
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (AtEnd(p)) break;
    // A nickname or password that begins with one of these characters must be quoted, or it is
    // read as a switch.
    if (*p == '/' || *p == '-') {
      ++p;
      char name[8];
      size_t n = 0;
      while (!AtEnd(p) && *p != '=' && !IsBlank(*p)) {
        // The name is cut but read to its end: "debugging" becomes "debuggi", which the second
        // search below gives to "debug".
        if (n < 7) name[n++] = *p;
        ++p;
      }
      name[n] = 0;
      while (IsBlank(*p)) ++p;
      bool fValue = *p == '=';
      if (fValue) ++p;
      while (IsBlank(*p)) ++p;
      const SWITCHENTRY* sw = nullptr;
      for (const SWITCHENTRY& e : aSwitches)
        if (!sw && EqualNoCase(e.szName, name)) sw = &e;
      // A name cut at 7 characters is taken by the switch it begins with.
      for (const SWITCHENTRY& e : aSwitches)
        if (!sw && n == 7 && StartsNoCase(name, e.szName)) sw = &e;
      if (!sw) {
        AddNote(LOG_WARNING | LOG_STARTUP, 7528, name);
      } else if (sw->wKind == SW_NUMBER) {
        WORD* v = (WORD*)sw->lpVariable;
        // A number needs no '=': "/baud 9600" and "/baud=9600" both give 9600. Without a digit the
        // value becomes 0.
        if (*p >= '0' && *p <= '9') {
          unsigned long value = 0;
          bool fTooBig = false;
          const char* start = p;
          while (*p >= '0' && *p <= '9') {
            value = value * 10 + unsigned(*p++ - '0');
            // The flag stays set once 65535 is passed, so further digits cannot hide the overflow.
            if (value > 0xFFFF) fTooBig = true;
          }
          if (fTooBig) {
            // A value that does not fit is refused rather than wrapped.
            std::string digits(start, size_t(p - start));
            AddNote(LOG_WARNING | LOG_STARTUP, IDS_SWITCHRANGE, digits.c_str(), sw->szName);
          } else {
            *v = WORD(value);
            if (v == &wBaudSwitch) wBaudRate = value;
          }
        } else {
          *v = 0;
          if (v == &wBaudSwitch) wBaudRate = 0;
        }
      } else if (sw->wKind == SW_FLAG) {
        BOOL* f = (BOOL*)sw->lpVariable;
        // Without '=' a flag is simply set: in "/auto 0" the 0 is left over and becomes the next
        // word.
        if (!fValue || AtEnd(p) || IsBlank(*p)) {
          *f = 1;
        } else {
          char word[8];
          size_t k = 0;
          // q reads ahead while p stays at the value, which the loop at the end of the switch then
          // skips.
          const char* q = p;
          while (!AtEnd(q) && !IsBlank(*q) && k < 7) word[k++] = *q++;
          word[k] = 0;
          if (EqualNoCase(word, "1") || EqualNoCase(word, "true"))
            *f = 1;
          else if (EqualNoCase(word, "0") || EqualNoCase(word, "false"))
            *f = 0;
          // Any other value leaves the flag as it was.
        }
      } else {
        char* t = (char*)sw->lpVariable;
        // A text switch without '=' or without a value keeps its old text.
        if (fValue && !AtEnd(p) && !IsBlank(*p)) {
          size_t k = 0;
          while (!AtEnd(p) && !IsBlank(*p)) {
            if (k < sw->wMax) t[k++] = *p;
            ++p;
          }
          t[k] = 0;
          if (t == szIniFile && lpfnIniChanged) lpfnIniChanged();
        }
      }
      // Skips what is left of a value, such as a flag's word, the value of an unknown switch or
      // the x of "9600x". Otherwise it would be taken for the nickname.
      if (fValue)
        while (!AtEnd(p) && !IsBlank(*p)) ++p;
      continue;
    }
    char word[40];
    const char* start = p;
    p = TakeWord(p, word, nWord == 1);
    if (nWord == 1) {
      // The span covers the raw text with its quotes and backslashes: for the line bob "a b" it
      // starts at 4 and is 5 long.
      nPasswordAt = size_t(start - lpCmdLine);
      nPasswordLength = size_t(p - start);
    }
    if (nWord == 0)
      std::snprintf(szNickname, sizeof szNickname, "%s", word);
    else if (nWord == 1)
      std::snprintf(szPassword, sizeof szPassword, "%s", word);
    std::memset(word, 0, sizeof word);
    // Words after the second are read and ignored.
    ++nWord;
  }
  return 1;
}

void LogStartupNotes() {
  for (const NOTE& n : aNotes) ADDEVENTLOGITEM(n.wKind, n.text.c_str());
  aNotes.clear();
}

int CountStartupNotes() { return int(aNotes.size()); }
// The pointer holds only until a note is added or the notes are cleared.
LPCSTR GetStartupNote(int i) { return i >= 0 && i < int(aNotes.size()) ? aNotes[size_t(i)].text.c_str() : ""; }
void ClearStartupNotes() { aNotes.clear(); }

// Expects the line last given to ParseCommandLine, since the password's place is an offset into
// it. A second call does nothing, because the length is set to 0 at the end.
void ScrubCommandLine(LPSTR lpCmdLine) {
  if (!lpCmdLine || !nPasswordLength) return;
  size_t n = std::strlen(lpCmdLine);
  // Blanks keep the line's length and the places of its other words; the test against n stops at
  // the end of a shorter line.
  for (size_t i = nPasswordAt; i < nPasswordAt + nPasswordLength && i < n; ++i) lpCmdLine[i] = ' ';
  // The program's arguments as the system shows them to other processes, too.
  if (lpCmdLine == PlatformCommandLine()) PlatformHideCommandLine(int(nPasswordAt), int(nPasswordLength));
  nPasswordLength = 0;
}
