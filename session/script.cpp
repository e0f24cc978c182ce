// The script interpreter: a tokenizer over the current line, operands and
// conditions, and RunScript, which executes a file line by line.
#include "script.h"
#include "session/upcalls.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "commsettings.h"
#include "session/connect.h"
#include "modem.h"
#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "sessionstate.h"
#include "tvcomm16/tvcomm16.h"
#include "wait.h"
#include "zmodem.h"

// Runs script files one line at a time. RunScript loads a file, hands each line to the tokenizer
// through BeginScriptLine and lets ExecuteLine carry out its statement, which pulls operands by
// way of NextScriptToken and EvaluateCondition. Tokens carry their values in shared globals, so a
// value must be copied before the next token is read. Loops work by moving the file position back
// to the while line. Errors are not returned: ScriptError changes nSessionState, and RunScript
// stops after the line when the state is no longer SS_RUNNING.
char szScriptName[144];
WORD nScriptLine;
char szScriptString[SCRIPT_STRING_MAX + 1];
int16_t nScriptNumber;
WORD fLastError;
// The log-in dialog owns the user's password; this stands until it is linked in.
char szPassword[40];

namespace {

// Where a while line starts, as a byte position in the file text, and its line number, so that a
// jump back restores both.
struct LOOPENTRY {
  DWORD dwPos;
  WORD wLine;
};

// The stack is shared by a script and the files it includes, so SCRIPT_LOOP_MAX bounds their open
// loops together.
LOOPENTRY aLoopStack[SCRIPT_LOOP_MAX];
int nLoopDepth;
// Zero means a script started from outside; the include statement raises it around its call of
// RunScript.
int nIncludeDepth;

// The line under the tokenizer and its scan position.
std::string strLine;
size_t iScan;
// One token of lookahead, -1 when there is none. The value globals need no saving, since nothing
// is scanned between pushing a token back and reading it again.
int nPushedToken = -1;

struct KEYWORD {
  const char* lpszName;
  int nToken;
};
constexpr KEYWORD aKeywords[] = {
    {"break", TOK_BREAK},
    {"clear", TOK_CLEAR},
    {"closelog", TOK_CLOSELOG},
    {"continue", TOK_CONTINUE},
    {"copy", TOK_COPY},
    {"delete", TOK_DELETE},
    {"download", TOK_DOWNLOAD},
    {"end", TOK_END},
    {"endif", TOK_ENDIF},
    {"endwhile", TOK_ENDWHILE},
    {"hangup", TOK_HANGUP},
    {"holdlog", TOK_HOLDLOG},
    {"if", TOK_IF},
    {"include", TOK_INCLUDE},
    {"lasterror", TOK_LASTERROR},
    {"name", TOK_NAME},
    {"olrindex", TOK_OLRINDEX},
    {"openlog", TOK_OPENLOG},
    {"password", TOK_PASSWORD},
    {"pause", TOK_PAUSE},
    {"put", TOK_PUT},
    {"putnocr", TOK_PUTNOCR},
    {"recover", TOK_RECOVER},
    {"rem", TOK_REM},
    {"resumelog", TOK_RESUMELOG},
    {"set", TOK_SET},
    {"status", TOK_STATUS},
    {"success", TOK_SUCCESS},
    {"timeout", TOK_TIMEOUT},
    {"upload", TOK_UPLOAD},
    {"waitfor", TOK_WAITFOR},
    {"while", TOK_WHILE},
};
// A new keyword needs this count raised too. The order of the table doesn't matter, as
// LookupKeyword goes through it from the top.
static_assert(sizeof aKeywords / sizeof aKeywords[0] == 32);

int LookupKeyword(const char* lpszWord) {
  // Case is ignored, so "WaitFor" and "WAITFOR" give the same token.
  for (const KEYWORD& k : aKeywords)
    if (lstrcmpi(k.lpszName, lpszWord) == 0) return k.nToken;
  return TOK_WORD;
}

bool IsWordStart(int c) { return std::isalpha(c) || c == '_'; }
bool IsWordChar(int c) { return std::isalnum(c) || c == '_'; }

// Expects a hex digit and doesn't check it; 'f' and 'F' both give 15.
int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  return std::tolower(c) - 'a' + 10;
}

// The keyword a line starts with, without reporting anything (used while skipping).
int FirstWordOf(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && std::isspace((unsigned char)line[i])) ++i;
  if (i >= line.size() || !IsWordStart((unsigned char)line[i])) return TOK_WORD;
  char szWord[14];
  int n = 0;
  for (; i < line.size() && IsWordChar((unsigned char)line[i]); ++i)
    if (n < 13) szWord[n++] = line[i];
  szWord[n] = 0;
  return LookupKeyword(szWord);
}

// The script file in memory; a line is read from a byte position.
struct SCRIPTFILE {
  std::string text;
  size_t pos = 0;
  bool AtEnd() const { return pos >= text.size(); }
  // The next line without its line end.
  std::string ReadLine() {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    // For "a\r\nb" the first call stops at 2 and moves pos to 3, the second ends at the text's
    // size. A final line end therefore gives no extra empty line.
    pos = end < text.size() ? end + 1 : end;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
};

bool LoadScriptFile(LPCSTR lpszPath, SCRIPTFILE& f) { return ReadWholeFile(lpszPath, f.text); }

// Lines of a here-document that follows a copy line: up to "<<" or the end.
void SkipHereDocument(SCRIPTFILE& f) {
  while (!f.AtEnd()) {
    // Lines passed over are counted here because RunScript adds one per statement only; otherwise
    // error messages would name the wrong line.
    ++nScriptLine;
    if (f.ReadLine() == "<<") break;
  }
}

// Skips the lines after an if up to its endif (nested pairs counted).
void SkipToEndif(SCRIPTFILE& f) {
  int nDepth = 0;
  while (!f.AtEnd()) {
    ++nScriptLine;
    std::string line = f.ReadLine();
    int tok = FirstWordOf(line);
    // The text of a here-document may hold words such as endif, which must not be counted as
    // statements.
    if (tok == TOK_COPY)
      SkipHereDocument(f);
    else if (tok == TOK_IF)
      ++nDepth;
    else if (tok == TOK_ENDIF && nDepth-- == 0)
      return;
  }
}

// Skips to the line after the matching endwhile; false when there is none.
bool SkipPastEndwhile(SCRIPTFILE& f) {
  // Used from a while whose condition fails and from break. Both stand inside or at the head of
  // the loop, so the first endwhile at depth 0 is theirs.
  int nDepth = 0;
  while (!f.AtEnd()) {
    ++nScriptLine;
    std::string line = f.ReadLine();
    int tok = FirstWordOf(line);
    if (tok == TOK_COPY)
      SkipHereDocument(f);
    else if (tok == TOK_WHILE)
      ++nDepth;
    else if (tok == TOK_ENDWHILE && nDepth-- == 0)
      return true;
  }
  return false;
}

LPCSTR BaseName(LPCSTR lpszPath) {
  LPCSTR p = lpszPath;
  for (LPCSTR q = lpszPath; *q; ++q)
    if (*q == '\\' || *q == '/' || *q == ':') p = q + 1;
  return p;
}

void LogComms(LPCSTR lpszFormat, LPCSTR lpszArg) { AddEventLogLine(LOG_COMMS_ERROR, lpszFormat, lpszArg); }

// The list must not exceed SCRIPT_WAITFOR_MAX entries, as nothing checks it here. The result is
// the index of the string found, in the order given.
int WaitFor(std::initializer_list<LPCSTR> strings) {
  LPCSTR a[SCRIPT_WAITFOR_MAX];
  int n = 0;
  for (LPCSTR s : strings) a[n++] = s;
  return WaitForStrings(0, n, a);
}

void SendLine(int idPort, LPCSTR lpszText) {
  for (LPCSTR p = lpszText; *p; ++p) TVC_WRITECHAR(idPort, BYTE(*p), p == lpszText);
}

// The password goes out exactly as the user typed it (fCaret FALSE); script strings
// have their caret codes decoded.
void DoPut(int idPort, LPCSTR lpszText, bool fCr, BOOL fCaret) {
  if (nSessionState != SS_RUNNING) return;
  BYTE b;
  // Input still waiting is read off before sending, so an old prompt isn't taken for the answer to
  // this line.
  while (TVC_ISCHARREADY(idPort) && ReadCommChar(0, &b)) {
  }
  // Asked again because the session may have stopped running while the input was drained.
  if (nSessionState != SS_RUNNING) return;
  std::string text(lpszText);
  // Decoding works in place, hence the local copy. The returned length is used rather than the
  // terminator, since "^@" decodes to a zero byte that has to be sent too.
  int cch = fCaret ? EncodeCaretCodes(text.data(), FALSE) : int(text.size());
  for (int i = 0; i < cch; ++i) TVC_WRITECHAR(idPort, BYTE(text[size_t(i)]), i == 0);
  if (fCr) {
    TVC_WRITECHAR(idPort, '\r', FALSE);
    // Reads past the echoed carriage return, so a later wait starts behind the line just sent.
    SkipToChar(0, '\r');
  }
}

void DoDownload(int idPort, const std::string& name) {
  fLastError = 0;
  // The service's questions are answered only when known; the line says which.
  char szLine[300];
  static LPCSTR aFirst[] = {"\x18",          "File not found",      "is empty", "y/n)? ",
                            "No scratchpad", "nothing to download", "Error"};
  // The cases are indexes into aFirst, so the order of the strings matters. "nothing to download"
  // has no case of its own and leaves fLastError at 0, as does a wait that finds none of them.
  switch (WaitForLineEnd(7, aFirst, szLine, sizeof szLine)) {
    case 0:
      if (!ZmodemReceive(hwndTerminal, idPort, name.c_str(), TRUE)) fLastError = 1;
      break;
    case 1:
      // A file that was not there is not a success: the request stays queued.
      LogComms("Download error: %s not found", name.c_str());
      fLastError = 1;
      break;
    case 2:
      ADDEVENTLOGITEM(LOG_COMMS_ERROR, "Download error: Vab scratchpad is empty");
      // Logged, but fLastError stays 0: an empty scratchpad doesn't count as a failed download.
      break;
    case 3: {
      char reply[3] = {AnswerServiceQuestion(szLine), '\r', 0};
      SendLine(idPort, reply);
      break;
    }
    case 4:
      ADDEVENTLOGITEM(LOG_COMMS_ERROR, "Download error: Vab scratchpad does not exist");
      break;
    case 6:
      fLastError = 1;
      break;
    default:
      break;
  }
  static LPCSTR aAfter[] = {"ERROR:", "M:", "Ml:", "R:", "Rf:", "y/n)? ", "Plinket:", "ip>"};
  // Goes on until a prompt is seen or the wait finds nothing. A question is answered and an error
  // noted on the way, so the next statement starts at the prompt.
  for (;;) {
    int i = WaitForLineEnd(8, aAfter, szLine, sizeof szLine);
    if (i == 5) {
      // Once something has failed the answer is N whatever the question; otherwise
      // AnswerServiceQuestion decides from the line.
      char reply[3] = {fLastError ? 'N' : AnswerServiceQuestion(szLine), '\r', 0};
      SendLine(idPort, reply);
    } else if (i == 0) {
      LogComms("Download error: %s", name.c_str());
      fLastError = 1;
    } else {
      break;
    }
  }
}

void DoUpload(int idPort, const std::string& name) {
  fLastError = 0;
  // Only the first string starts the transfer. A wait that ends without either string is treated
  // like "ERROR".
  if (WaitFor({"\x18", "ERROR"}) == 0) {
    if (!ZmodemSend(hwndTerminal, idPort, name.c_str(), 1)) fLastError = 1;
  } else {
    LogComms("Upload error: %s", name.c_str());
    fLastError = 1;
  }
  WaitFor({"M:", "Ml:", "R:", "Rf:", "MAIL TO", "Plinket:", "ip>"});
}

void DoOlrIndex(int idPort) {
  fLastError = 0;
  SendModemCommand(idPort, "go olrindex");
  int i = WaitFor({"\x18", "ERROR"});
  if (i == 1) fLastError = 1;
  // Nothing is sent unless the service asked for the file. A wait that found neither string
  // returns without setting fLastError.
  if (i != 0) return;
  if (!ZmodemSend(hwndTerminal, idPort, "OLRINDEX.SCR", 1)) fLastError = 1;
  // One transfer per start signal, as many as come; the prompt, an error or a wait without result
  // ends the loop.
  for (;;) {
    i = WaitFor({"\x18", "ERROR", "M:"});
    if (i == 0) {
      if (!ZmodemReceive(hwndTerminal, idPort, NULL, TRUE)) fLastError = 1;
    } else {
      if (i == 1) fLastError = 1;
      break;
    }
  }
}

// copy "file" << [+]: the here-document that follows goes into the file.
void DoCopy(SCRIPTFILE& f) {
  if (NextScriptToken() != TOK_STRING) {
    ScriptError("String expected");
    SkipHereDocument(f);
    return;
  }
  std::string name = szScriptString;
  if (NextScriptToken() != TOK_HEREDOC) {
    // Without "<<" the following lines are statements, as written.
    ScriptError("<< expected after COPY");
    return;
  }
  // The plus sign has to stand after "<<"; without it the file is written anew.
  bool fAppend = NextScriptToken() == TOK_PLUS;
  // The body is collected first so that the file is written in one piece.
  std::string body;
  while (!f.AtEnd()) {
    ++nScriptLine;
    std::string line = f.ReadLine();
    if (line == "<<") break;
    // The first column of each body line is dropped, so ">Hello" is stored as "Hello". It lets a
    // body line start with "<<" without ending the document. Lines of one character or none become
    // empty lines.
    if (line.size() > 1) body.append(line, 1, std::string::npos);
    body += "\r\n";
  }
  HFILE hf = HFILE_ERROR;
  if (fAppend) {
    hf = _lopen(name.c_str(), OF_WRITE);
    if (hf != HFILE_ERROR && _llseek(hf, 0, 2) < 0) {
      _lclose(hf);
      hf = HFILE_ERROR;
    }
  }
  // Reached for a new file and also when appending found no file to open, so the first append
  // creates it.
  if (hf == HFILE_ERROR) hf = _lcreat(name.c_str(), 0);
  if (hf == HFILE_ERROR) {
    ScriptError("Cannot create output file \"%s\"", name.c_str());
    return;
  }
  bool ok = WriteAll(hf, body.data(), DWORD(body.size()));
  // A failed close counts as a failed write, because data may reach the disk only then.
  if (_lclose(hf) == HFILE_ERROR) ok = false;
  // A batch cut short must not be uploaded as if it were whole.
  if (!ok) ScriptError("Cannot write output file \"%s\"", name.c_str());
}

void SendTerminalCommand(WPARAM wId) {
  if (hwndTerminal) SendMessage(hwndTerminal, WM_COMMAND, wId, 0);
}

int TerminalLogState() { return GetTerminalLogState(); }

bool ReadStringArgument(std::string& out) {
  if (NextScriptToken() != TOK_STRING) {
    ScriptError("String expected");
    return false;
  }
  out = szScriptString;
  return true;
}

void JumpTo(SCRIPTFILE& f, const LOOPENTRY& e) {
  f.pos = e.dwPos;
  // The line counter moves on after the statement, to the while line's number.
  nScriptLine = WORD(e.wLine - 1);
}

// One statement; false ends the script after this line (end).
bool ExecuteLine(int idPort, SCRIPTFILE& f, size_t lineStart) {
  std::string arg;
  // Only the tokens a statement asks for are read; the rest of the line is ignored. That is what
  // lets rem be followed by any text, even characters the tokenizer would refuse.
  int tok = NextScriptToken();
  switch (tok) {
    case TOK_EOL:
    case TOK_REM:
    // An if that holds simply runs on into its body, so its endif has nothing left to do.
    case TOK_ENDIF:
      break;
    case TOK_PAUSE: {
      int n = ReadScriptNumber();
      // The cast to WORD undoes the signed storage: 40000 is kept as -25536 and comes out as 40000
      // again.
      if (nSessionState == SS_RUNNING) PumpWait(0, UINT(WORD(n)));
      break;
    }
    case TOK_PUT:
    case TOK_PUTNOCR: {
      BOOL fCaret = TRUE;
      switch (NextScriptToken()) {
        case TOK_STRING:
          arg = szScriptString;
          break;
        case TOK_NAME:
          arg = szNickname;
          break;
        case TOK_PASSWORD:
          arg = szPassword;
          fCaret = FALSE;
          break;
        default:
          ScriptError("String expected");
          return true;
      }
      DoPut(idPort, arg.c_str(), tok == TOK_PUT, fCaret);
      break;
    }
    case TOK_WAITFOR:
      if (!ReadStringArgument(arg)) break;
      // Cuts the string to its decoded length: "^M" shrinks from two characters to one.
      arg.resize(size_t(EncodeCaretCodes(arg.data(), FALSE)));
      if (nSessionState == SS_RUNNING) WaitFor({arg.c_str()});
      break;
    case TOK_STATUS:
      if (ReadStringArgument(arg) && SessionHost.lpfnSetStatusText) SessionHost.lpfnSetStatusText(arg.c_str());
      break;
    case TOK_DOWNLOAD:
      if (ReadStringArgument(arg) && nSessionState == SS_RUNNING) DoDownload(idPort, arg);
      break;
    case TOK_UPLOAD:
      if (ReadStringArgument(arg) && nSessionState == SS_RUNNING) DoUpload(idPort, arg);
      break;
    case TOK_COPY:
      DoCopy(f);
      break;
    case TOK_DELETE:
      if (ReadStringArgument(arg)) {
        OFSTRUCT of;
        OpenFile(arg.c_str(), &of, OF_DELETE);
      }
      break;
    case TOK_CLEAR:
      SendTerminalCommand(IDM_TERM_CLEARBUFFER);
      break;
    case TOK_OPENLOG:
      if (ReadStringArgument(arg)) OpenTerminalLog(arg.c_str());
      break;
    case TOK_CLOSELOG:
      if (TerminalLogState() != TERMLOG_NONE) SendTerminalCommand(IDM_TERM_LOG);
      break;
    case TOK_HOLDLOG:
      // holdlog and resumelog send the same command, so the log's state has to be checked first: a
      // second holdlog does nothing.
      if (TerminalLogState() == TERMLOG_RECORDING) SendTerminalCommand(IDM_TERM_PAUSELOG);
      break;
    case TOK_RESUMELOG:
      if (TerminalLogState() == TERMLOG_PAUSED) SendTerminalCommand(IDM_TERM_PAUSELOG);
      break;
    case TOK_END:
      return false;
    case TOK_HANGUP:
      HangUp(idPort);
      break;
    case TOK_INCLUDE: {
      if (!ReadStringArgument(arg)) break;
      // The include starts with a clean error flag, so a later lasterror tells of the included
      // script's statements.
      fLastError = 0;
      if (nIncludeDepth >= SCRIPT_INCLUDE_MAX) {
        ScriptError("Too many nested INCLUDE files");
        break;
      }
      // The included script runs on its own line; this one goes on where it was.
      std::string savedLine = strLine;
      size_t savedScan = iScan;
      WORD savedNumber = nScriptLine;
      char savedName[sizeof szScriptName];
      std::memcpy(savedName, szScriptName, sizeof savedName);
      int savedDepth = nLoopDepth;
      ++nIncludeDepth;
      // The result is not used. A file that isn't found is reported and this script goes on, while
      // an error inside the included one changes nSessionState and ends both. An end in it
      // finishes only the included file.
      RunScript(idPort, arg.c_str());
      --nIncludeDepth;
      // Loops the included script left open belong to its file, not to this one.
      nLoopDepth = savedDepth;
      strLine = savedLine;
      iScan = savedScan;
      nPushedToken = -1;
      nScriptLine = savedNumber;
      std::memcpy(szScriptName, savedName, sizeof savedName);
      break;
    }
    case TOK_SUCCESS: {
      int n = ReadScriptNumber();
      if (nSessionState == SS_RUNNING) RemoveSucceededObjects(WORD(n));
      break;
    }
    case TOK_OLRINDEX:
      if (nSessionState == SS_RUNNING) DoOlrIndex(idPort);
      break;
    case TOK_IF:
      // The skip stops on the endif line itself, and RunScript then moves to the line after it.
      if (!EvaluateCondition()) SkipToEndif(f);
      break;
    case TOK_WHILE: {
      if (!EvaluateCondition()) {
        // Kept so that, when no endwhile turns up, the error names the while line and not the last
        // line of the file.
        size_t pos = f.pos;
        WORD line = nScriptLine;
        if (!SkipPastEndwhile(f)) {
          f.pos = pos;
          nScriptLine = line;
          ScriptError("Missing ENDWHILE");
        }
        break;
      }
      if (nLoopDepth == SCRIPT_LOOP_MAX) {
        ScriptError("Too many nested WHILE/ENDWHILE loops");
        break;
      }
      // Pushed only when the condition holds. endwhile pops it again before jumping back, so a
      // loop that ends by its condition leaves nothing on the stack. lineStart is needed because
      // f.pos is already past this line.
      aLoopStack[nLoopDepth++] = LOOPENTRY{DWORD(lineStart), nScriptLine};
      break;
    }
    case TOK_ENDWHILE:
    case TOK_CONTINUE:
      // Both go back to the innermost while line, which is evaluated again and
      // pushes its entry anew when it holds.
      if (nLoopDepth == 0) {
        ScriptError(tok == TOK_ENDWHILE ? "ENDWHILE without WHILE" : "Illegal CONTINUE");
        break;
      }
      JumpTo(f, aLoopStack[--nLoopDepth]);
      break;
    case TOK_BREAK: {
      size_t pos = f.pos;
      WORD line = nScriptLine;
      if (!SkipPastEndwhile(f)) {
        f.pos = pos;
        nScriptLine = line;
        ScriptError("Illegal BREAK");
        break;
      }
      // The endwhile was skipped and not executed, so the loop's entry has to be removed here.
      if (nLoopDepth > 0) --nLoopDepth;
      break;
    }
    case TOK_SET:
      switch (NextScriptToken()) {
        case TOK_RECOVER: {
          int n = ReadScriptNumber();
          // Goes to the ini file and so outlasts the script; the recover operand reads the same
          // key.
          WriteIniInt("Settings", "recover", int16_t(n), szIniFile);
          break;
        }
        case TOK_TIMEOUT:
          nReceiveTimeout = ReadScriptNumber();
          break;
        default:
          break;
      }
      break;
    default:
      ScriptError("Bad or misspelt command");
      break;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- caret codes

int EncodeCaretCodes(LPSTR lpsz, BOOL fEncode) {
  // Decoding can only shorten the text, which is why it is done in place. "^M" gives 77 - 64 = 13,
  // a carriage return, and "^^" gives a plain caret. A caret at the very end is kept as it is.
  if (!fEncode) {
    char* pOut = lpsz;
    for (const char* p = lpsz; *p; ++p) {
      if (*p == '^' && p[1]) {
        ++p;
        *pOut++ = *p == '^' ? '^' : char(*p - 64);
      } else {
        *pOut++ = *p;
      }
    }
    *pOut = 0;
    return int(pOut - lpsz);
  }
  std::string out;
  for (const char* p = lpsz; *p; ++p) {
    // Each control character takes two places, 13 becoming "^M", so the caller's buffer must have
    // room for the longer text.
    if ((unsigned char)*p < 32) {
      out += '^';
      out += char(*p + 64);
    } else {
      out += *p;
    }
  }
  std::memcpy(lpsz, out.c_str(), out.size() + 1);
  return int(out.size());
}

// ---------------------------------------------------------------- tokenizer

void BeginScriptLine(LPCSTR lpszLine) {
  // Drops a token pushed back on the previous line; it would otherwise be read as the first word
  // of this one.
  strLine = lpszLine;
  iScan = 0;
  nPushedToken = -1;
}

static void PushBackToken(int tok) { nPushedToken = tok; }

int NextScriptToken(void) {
  if (nPushedToken >= 0) {
    int tok = nPushedToken;
    nPushedToken = -1;
    return tok;
  }
  const std::string& s = strLine;
  for (;;) {
    while (iScan < s.size() && std::isspace((unsigned char)s[iScan])) ++iScan;
    if (iScan >= s.size()) return TOK_EOL;
    unsigned char c = (unsigned char)s[iScan++];
    char next = iScan < s.size() ? s[iScan] : 0;
    switch (c) {
      case '(':
        return TOK_LPAREN;
      case ')':
        return TOK_RPAREN;
      case ',':
        return TOK_COMMA;
      case '+':
        return TOK_PLUS;
      case '<':
        // Two-character signs are tried before the single one, or "<=" would come out as "<"
        // followed by a stray "=".
        if (next == '<') return ++iScan, TOK_HEREDOC;
        if (next == '=') return ++iScan, TOK_LE;
        return TOK_LT;
      case '>':
        if (next == '=') return ++iScan, TOK_GE;
        return TOK_GT;
      case '!':
        if (next == '=') return ++iScan, TOK_NE;
        return TOK_NOT;
      case '=':
        if (next == '=') return ++iScan, TOK_EQ;
        // A single "=" is no token: it falls through to the unknown character error below.
        break;
      case '"': {
        size_t n = 0;
        bool fTooBig = false;
        for (;;) {
          if (iScan >= s.size()) {
            szScriptString[n] = 0;
            ScriptError("Open string at end of macro");
            return TOK_STRING;
          }
          char ch = s[iScan++];
          if (ch == '"') {
            // A doubled quote stands for one quote inside the string: "say ""hi""" gives say "hi".
            if (iScan < s.size() && s[iScan] == '"')
              ++iScan;
            else
              break;
          }
          if (n < SCRIPT_STRING_MAX) {
            szScriptString[n++] = ch;
          } else if (!fTooBig) {
            // Reported once. The rest is still read up to the closing quote, so it isn't scanned
            // as further tokens.
            fTooBig = true;
            ScriptError("String too big for buffer");
          }
        }
        szScriptString[n] = 0;
        return TOK_STRING;
      }
      case '\'': {
        size_t close = s.find('\'', iScan);
        size_t end = close == std::string::npos ? s.size() : close;
        size_t n = end - iScan;
        // The number is the character's code, 'A' giving 65. With several characters the first one
        // counts, besides the error.
        nScriptNumber = n ? int16_t((unsigned char)s[iScan]) : 0;
        iScan = close == std::string::npos ? s.size() : close + 1;
        if (n == 0)
          ScriptError("Empty character constant");
        else if (n > 1)
          ScriptError("Too many chars in constant");
        return TOK_NUMBER;
      }
      default:
        break;
    }
    if (std::isdigit(c)) {
      unsigned base = 10;
      // A leading 0 means octal and 0x hexadecimal: 010 gives 8 and 0x1F gives 31.
      if (c == '0') {
        base = 8;
        if (next == 'x' || next == 'X') {
          base = 16;
          ++iScan;
        }
      }
      uint16_t v = uint16_t(HexValue(c));
      if (base == 16) v = 0;
      while (iScan < s.size() && std::isxdigit((unsigned char)s[iScan]))
        v = uint16_t(v * base + unsigned(HexValue((unsigned char)s[iScan++])));
      // Values are 16 bits wide and signed, so anything from 32768 up turns negative.
      nScriptNumber = int16_t(v);
      return TOK_NUMBER;
    }
    if (IsWordStart(c)) {
      char szWord[14];
      int n = 0;
      szWord[n++] = char(c);
      while (iScan < s.size() && IsWordChar((unsigned char)s[iScan])) {
        if (n < 13) szWord[n++] = s[iScan];
        ++iScan;
      }
      szWord[n] = 0;
      return LookupKeyword(szWord);
    }
    // The character is skipped and scanning goes on, but the script ends after this line.
    ScriptError("Unknown character '0x%x'", unsigned(c));
  }
}

int ReadScriptNumber(void) {
  if (NextScriptToken() != TOK_NUMBER) {
    ScriptError("Number expected");
    return 0;
  }
  return nScriptNumber;
}

// Returns the index of the string that came, 0 for the first, or -1 after an error or when the
// session isn't running. As a bare condition the first string therefore reads as false and -1 as
// true; scripts have to compare the result.
static int ReadWaitforOperand(void) {
  if (NextScriptToken() != TOK_LPAREN) {
    ScriptError("( expected");
    return -1;
  }
  std::string strings[SCRIPT_WAITFOR_MAX];
  int n = 0;
  bool ok = true;
  for (;;) {
    int tok = NextScriptToken();
    if (tok == TOK_RPAREN) break;
    // Commas are simply passed over, so strings are also accepted side by side.
    if (tok == TOK_COMMA) continue;
    if (tok != TOK_STRING) {
      ScriptError(tok == TOK_EOL ? ") expected" : "String expected");
      ok = false;
      break;
    }
    if (n == SCRIPT_WAITFOR_MAX) {
      ScriptError("Too many parameters for WAITFOR");
      ok = false;
      break;
    }
    // Copied because the next string token overwrites szScriptString.
    strings[n] = szScriptString;
    strings[n].resize(size_t(EncodeCaretCodes(strings[n].data(), FALSE)));
    ++n;
  }
  if (!ok || nSessionState != SS_RUNNING) return -1;
  LPCSTR a[SCRIPT_WAITFOR_MAX];
  for (int i = 0; i < n; ++i) a[i] = strings[i].c_str();
  return WaitForStrings(0, n, a);
}

int ReadScriptOperand(void) {
  switch (NextScriptToken()) {
    case TOK_NUMBER:
      return nScriptNumber;
    case TOK_TIMEOUT:
      return int16_t(nDefaultTimeout);
    case TOK_RECOVER:
      return int16_t(GetIniInt("Settings", "recover", 0));
    case TOK_LASTERROR: {
      int v = int16_t(fLastError);
      // Reading the flag clears it, so a second lasterror without a new failure in between gives
      // 0.
      fLastError = 0;
      return v;
    }
    case TOK_LPAREN: {
      // A bracket yields 0 or 1, not the number inside: (5) == 5 compares 1 with 5 and fails. The
      // closing bracket was pushed back by EvaluateCondition and is read here.
      int v = EvaluateCondition();
      if (NextScriptToken() != TOK_RPAREN) ScriptError(") expected");
      return v;
    }
    case TOK_NOT:
      // Negates the whole comparison that follows: ! 1 == 2 means !(1 == 2).
      return !EvaluateCondition();
    case TOK_WAITFOR:
      return ReadWaitforOperand();
    default:
      ScriptError("Invalid operand");
      return 0;
  }
}

int EvaluateCondition(void) {
  int16_t left = int16_t(ReadScriptOperand());
  // Without a comparison the operand itself decides.
  int value = left != 0;
  for (;;) {
    int tok = NextScriptToken();
    // A range test, so the comparison tokens have to stay together between TOK_EQ and TOK_GT. Any
    // other token belongs to the caller and is pushed back.
    if (tok < TOK_EQ || tok > TOK_GT) {
      PushBackToken(tok);
      return value;
    }
    // left keeps the first operand throughout, so in a chain each comparison uses it and the last
    // one decides: 1 < 5 > 3 ends as 1 > 3, which is 0.
    int16_t right = int16_t(ReadScriptOperand());
    switch (tok) {
      case TOK_EQ:
        value = left == right;
        break;
      case TOK_NE:
        value = left != right;
        break;
      case TOK_LE:
        value = left <= right;
        break;
      case TOK_GE:
        value = left >= right;
        break;
      case TOK_LT:
        value = left < right;
        break;
      default:
        value = left > right;
        break;
    }
  }
}

// ---------------------------------------------------------------- errors and hooks

void ScriptError(LPCSTR lpszFormat, ...) {
  char szMessage[300];
  va_list args;
  va_start(args, lpszFormat);
  vsnprintf(szMessage, sizeof szMessage, lpszFormat, args);
  va_end(args);
  char szText[600];
  FormatText(szText, sizeof szText, "Script Error in '%s', line %d\n\n%s", BaseName(szScriptName), int(nScriptLine),
             szMessage);
  if (!fAutoMode) ShowMessageBox(GetFocus(), HELP_SCRIPTERROR, szText, MB_OK | MB_ICONEXCLAMATION);
  LogInPlaceOfBox(LOG_COMMS | LOG_ERROR, szText);
  // This is what ends the script: RunScript tests the state after each line.
  nSessionState = SS_SCRIPTERROR;
}

HWND OpenSessionStatus(void) { return 0; }
void SetSessionStatusTitle(LPCSTR) {}
BOOL CloseSessionStatus(HWND) { return TRUE; }

// ---------------------------------------------------------------- RunScript

int RunScript(int idPort, LPCSTR lpszFile) {
  char szPath[PATH_MAX_DOS];
  JoinPath(szPath, szScriptDir, lpszFile);
  SCRIPTFILE f;
  if (!LoadScriptFile(szPath, f)) {
    char szText[300];
    FormatText(szText, sizeof szText, "%s\n\nScript file not found", lpszFile);
    if (!fAutoMode) ShowMessageBox(GetFocus(), HELP_SCRIPTNOTFOUND, szText, MB_OK | MB_ICONEXCLAMATION);
    LogInPlaceOfBox(LOG_COMMS | LOG_ERROR, szText);
    // nSessionState is left alone here; 0 is the caller's only sign that nothing ran.
    return 0;
  }
  // A script run from outside starts with no loops of an earlier one.
  if (nIncludeDepth == 0) nLoopDepth = 0;
  // Set only after the file was loaded, so a failed include doesn't change the name shown in error
  // messages.
  lstrcpyn(szScriptName, lpszFile, sizeof szScriptName);
  nScriptLine = 1;
  while (!f.AtEnd()) {
    // Taken before the line is read, as a while needs the position of its own start.
    size_t lineStart = f.pos;
    BeginScriptLine(f.ReadLine().c_str());
    bool fGoOn = ExecuteLine(idPort, f, lineStart);
    if (!fGoOn || nSessionState != SS_RUNNING) break;
    ++nScriptLine;
  }
  nPushedToken = -1;
  // Means that the file was found and run, even if an error cut it short; nSessionState tells the
  // difference.
  return 1;
}
