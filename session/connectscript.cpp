// The writers of newmes.scr: the script-text primitives, the mail, fax and binmail
// texts, wrapped text, the included service scripts, and the generator's settings.
// The passes over the out-basket that put them together are in
// connectscript_passes.cpp.
#include "connectscript.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "commsettings.h"
#include "msgbase/alloc.h"
#include "msgbase/files.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "script.h"
#include "sessionstate.h"
#include "msgbase/buffile.h"
#include "session/connectscript_text.h"

// These values stand until ReadConnectScriptSettings runs, and its defaults differ: recent is 10
// here but 100 there, and the participant list and the copy to the sender are off here but on
// there.
CONNECTSETTINGS csConnect = {10, FALSE, FALSE, FALSE, FALSE, FALSE, 74, "usenet"};
// TRUE while no here-document is open. In an internal run the next BatchText then writes the
// opening copy line and sets it FALSE; CloseBatch sets it back.
BOOL fBatchClosed = TRUE;
// While this is set, a missing upload file stops the generator without a question.
BOOL fClosing;
BOOL fScriptWriteError;

namespace connectscript {

const char szSettings[] = "Settings";

// A failed write is only noted and the callers go on. The flag stays set, so BuildConnectScript
// can clear it once after creating the file and test it once before the close.
void Out(HFILE hFile, const std::string& s) {
  if (!WriteAll(hFile, s.data(), DWORD(s.size()))) fScriptWriteError = TRUE;
}

// Runs vsnprintf twice, first without a buffer to get the length, then to fill the string. The
// first run uses up its va_list, hence the copy. A negative length, the sign of a format error,
// gives an empty string.
std::string Vformat(LPCSTR lpszFormat, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, lpszFormat, copy);
  va_end(copy);
  std::string s(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) vsnprintf(s.data(), size_t(n) + 1, lpszFormat, args);
  return s;
}

// A string argument of a script statement, in double quotes.
std::string Quoted(LPCSTR lpsz) {
  // Only quotes are doubled here, so a"b becomes "a""b"; carets stay single, unlike in PutQuoted.
  // lpsz must not be null.
  std::string s = "\"";
  for (LPCSTR p = lpsz; *p; ++p) {
    if (*p == '"') s += '"';
    s += *p;
  }
  return s + "\"";
}

// A text for put: quotes doubled, and carets doubled so that data arrives as typed
// (a "^M" in a file name must not become a line break at the service).
std::string PutQuoted(const std::string& text) {
  std::string s = "\"";
  for (char c : text) {
    // The extra copy goes in first and the character itself follows below, so 5^" becomes 5^^"".
    // Line breaks are dropped without a blank in their place.
    if (c == '"' || c == '^') s += c;
    if (c == '\r' || c == '\n') continue;  // one service line is one line
    s += c;
  }
  return s + "\"";
}

// An internal run executes the file as script statements, so service text has to be wrapped in
// put. Otherwise the text itself is the line, with no quoting and no doubling.
void ServiceText(HFILE hFile, const std::string& text) {
  if (fInternalComms)
    Out(hFile, "put " + PutQuoted(text) + "\r\n");
  else
    Out(hFile, text + "\r\n");
}

// One line of the batch; a batch line never holds a line break of its own, so no
// text can end the here-document early.
void BatchText(HFILE hFile, const std::string& text) {
  // The here-document is opened by the first text that needs it, so callers never open one
  // themselves.
  if (fInternalComms && fBatchClosed) {
    Out(hFile, "copy \"script.scr\" <<\r\n");
    fBatchClosed = FALSE;
  }
  size_t start = 0;
  for (;;) {
    size_t end = text.find_first_of("\r\n", start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The leading blank keeps a text line of << apart from the terminator, which CloseBatch writes
    // in column 0.
    Out(hFile, (fInternalComms ? " " : "") + line + "\r\n");
    if (end == std::string::npos) break;
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    // A break at the very end adds no empty line: "a\r\n" gives one line, "a\r\n\r\n" gives "a"
    // and an empty one. An empty text still gives one empty line, which callers use for blank
    // lines and empty subjects.
    if (start >= text.size()) break;
  }
}

// Writes the terminator without looking at fBatchClosed, so call it only after batch text has been
// written.
void CloseBatch(HFILE hFile) {
  Out(hFile, "<<\r\n");
  fBatchClosed = TRUE;
}

void Script(HFILE hFile, const std::string& s) { Out(hFile, s + "\r\n"); }
void WaitLine(HFILE hFile, LPCSTR lpszPrompt) { Script(hFile, "waitfor " + Quoted(lpszPrompt)); }
void SuccessLine(HFILE hFile, HOBJECT h) { Script(hFile, "success " + std::to_string(h->wSuccessId)); }
// Confirms the object only if lasterror is 0 at this point of the run. The test also clears
// lasterror, so a second test for the same transfer would find nothing.
void GuardedSuccess(HFILE hFile, HOBJECT h) {
  Script(hFile, "if lasterror == 0");
  SuccessLine(hFile, h);
  Script(hFile, "endif");
}

// The printf check needs a declaration of its own, because GCC does not accept the attribute in
// this place on a function definition.
std::string Fmt(LPCSTR lpszFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(LPCSTR lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  std::string s = Vformat(lpszFormat, args);
  va_end(args);
  return s;
}

std::string CurrentDirLower() {
  char szDir[PATH_MAX_DOS];
  if (!_getcwd(szDir, sizeof szDir)) szDir[0] = 0;
  std::string d = szDir;
  for (char& c : d) c = char(std::tolower((unsigned char)c));
  if (d.empty() || d.back() != '\\') d += '\\';
  return d;
}

// The path is fixed when the script is written, so the file goes to the directory that was current
// then.
void DownloadLine(HFILE hFile, LPCSTR lpszName) {
  Script(hFile, "download " + Quoted((CurrentDirLower() + lpszName).c_str()));
}

void ScratchpadDownload(HFILE hFile, LPCSTR lpszName) {
  ServiceText(hFile, "download");
  DownloadLine(hFile, lpszName);
}

bool IsGroup(LPCSTR lpszName) { return IsAddressBookGroup(lpszName); }

// Stops at the first index without a member, or after 1000. f gets a pointer to one buffer that
// the next member overwrites, so it must copy what it wants to keep.
template <class F>
void ForEachMember(LPCSTR lpszGroup, F f) {
  char szMember[100];
  for (int i = 0; i < 1000 && GetAddressBookGroupMember(lpszGroup, i, szMember, sizeof szMember); ++i) f(szMember);
}

// A file that cannot be opened for reading counts as missing. Because 0 is also the size of an
// empty file, callers must look at fExists and not at the result.
DWORD FileSizeOf(LPCSTR lpszFile, bool& fExists) {
  HFILE hf = _lopen(lpszFile, OF_READ);
  fExists = hf != HFILE_ERROR;
  if (!fExists) return 0;
  LONG cb = _llseek(hf, 0, 2);
  _lclose(hf);
  return cb < 0 ? 0 : DWORD(cb);
}

// Returns a pointer into lpszPath, not a copy. C:\UP\A.ZIP and C:A.ZIP both give A.ZIP; a path
// that ends in a separator gives an empty name.
LPCSTR FilePart(LPCSTR lpszPath) {
  LPCSTR p = lpszPath;
  for (LPCSTR q = lpszPath; *q; ++q)
    if (*q == '\\' || *q == ':' || *q == '/') p = q + 1;
  return p;
}

}  // namespace connectscript

using namespace connectscript;

// ---------------------------------------------------------------- writers

void WriteScriptLine(HFILE hFile, LPCSTR lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  Script(hFile, Vformat(lpszFormat, args));
  va_end(args);
}

void WriteServiceLine(HFILE hFile, LPCSTR lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  ServiceText(hFile, Vformat(lpszFormat, args));
  va_end(args);
}

void WriteBatchText(HFILE hFile, LPCSTR lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  BatchText(hFile, Vformat(lpszFormat, args));
  va_end(args);
}

void WriteFaxControl(HFILE hFile, LPCSTR lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  std::string text = "% Faxctrl: " + Vformat(lpszFormat, args);
  va_end(args);
  BatchText(hFile, text);
}

void WriteWrappedText(HFILE hFile, LPCSTR lpText, BOOL fQuoted, int nWidth) {
  auto piece = [&](std::string s) {
    // A line with a lone period ends the text at the service, so one in the user's text gets a
    // blank behind it. The real end is written at the bottom.
    if (s == ".") s = ". ";
    if (fQuoted)
      Out(hFile, "put \"" + s + "\"\r\n");
    else
      BatchText(hFile, s);
  };
  // A doubled quote or caret takes two columns, so 2 is the least width that holds one.
  if (nWidth < 2) nWidth = 2;
  std::string cur;
  int lastBlank = -1;  // index in cur of the last blank after column 0
  bool fArmed = false, fAfterBlank = false;
  const char* p = lpText ? lpText : "";
  while (*p) {
    char c = *p;
    if (c == '\r' || c == '\n') {
      p += (c == '\r' && p[1] == '\n') ? 2 : 1;
      if (fArmed && *p && *p != '\r' && *p != '\n') {
        fArmed = false;  // the next source line goes on in this output line
        continue;
      }
      fArmed = false;
      piece(cur);
      cur.clear();
      lastBlank = -1;
      fAfterBlank = false;
      continue;
    }
    // add is what the character takes in the output. A tab fills up to the next multiple of 8, so
    // 5 blanks at column 3. Quotes and carets are doubled here because piece writes its put line
    // without PutQuoted, and both copies count toward the width.
    std::string add;
    if (c == '\t')
      add.assign(size_t(8 - cur.size() % 8), ' ');
    else if (fQuoted && (c == '"' || c == '^'))
      add.assign(2, c);
    else
      add.assign(1, c);
    // p does not move on a wrap; the same character is tried again on the shortened line. With
    // width 10, "hello world" overflows at the d: "hello " is written and "worl" stays in cur.
    // Without the empty test, a tab wider than nWidth would loop forever.
    if (int(cur.size() + add.size()) > nWidth && !cur.empty()) {
      if (lastBlank >= 0) {
        std::string rest = cur.substr(size_t(lastBlank) + 1);
        piece(cur.substr(0, size_t(lastBlank) + 1));
        cur = rest;
      } else {
        piece(cur);
        cur.clear();
      }
      lastBlank = -1;
      fArmed = true;
      continue;
    }
    bool fBlank = c == ' ' || c == '\t';
    if (!fBlank && fAfterBlank) fArmed = false;
    fAfterBlank = fBlank;
    cur += add;
    // A blank in column 0 is no place to break, since the line before the break would hold nothing
    // else. For a tab the index is that of the last column it filled.
    if (fBlank && cur.size() > add.size()) lastBlank = int(cur.size()) - 1;
    ++p;
  }
  if (!cur.empty()) piece(cur);
  if (fQuoted) {
    ServiceText(hFile, ".");
  } else {
    BatchText(hFile, "");
    BatchText(hFile, ".");
  }
}

void WriteObjectText(HFILE hFile, HOBJECT hObject, BOOL fQuoted, int nWidth) {
  // The text belongs to this function, which frees it. With no text the closing period is still
  // written, because WriteWrappedText takes null as empty.
  LPSTR lpText = GETOBJECTTEXT(hObject);
  WriteWrappedText(hFile, lpText, fQuoted, nWidth);
  if (lpText) FreeMem(lpText);
}

// Takes one word, or a phrase in single quotes, and returns the start of the next: 'Sales Team'
// bob gives Sales Team and a pointer to bob. At most cchMax - 2 characters are stored; the rest of
// a long word is skipped, not returned as another word. A missing closing quote takes everything
// to the end.
LPCSTR NextListWord(LPCSTR lpList, LPSTR lpWord, int cchMax) {
  LPCSTR p = lpList;
  while (*p == ' ') ++p;
  int n = 0;
  char end = ' ';
  if (*p == '\'') {
    end = '\'';
    ++p;
  }
  while (*p && *p != end) {
    if (n < cchMax - 2) lpWord[n++] = *p;
    ++p;
  }
  lpWord[n] = 0;
  if (end == '\'' && *p == '\'') ++p;
  while (*p == ' ') ++p;
  return p;
}

void WriteMailCommand(HFILE hFile, LPCSTR lpTo, LPCSTR lpCc, LPCSTR lpReplyId, LPCSTR lpSubject, LPCSTR lpText,
                      BOOL fCopySelf) {
  char szWord[100];
  // The first recipient goes on the command line and p keeps the rest for after the text. If team
  // holds bob and eve, "team ann" gives "mail to bob", then "to eve" and "to ann".
  LPCSTR p = NextListWord(lpTo ? lpTo : "", szWord, 80);
  std::string first = szWord;
  bool fGroup = IsGroup(szWord);
  if (fGroup) {
    std::string firstMember;
    ForEachMember(szWord, [&](LPCSTR m) {
      if (firstMember.empty()) firstMember = m;
    });
    first = firstMember;
  }
  std::string line = "mail to " + first;
  if (fCopySelf && first != szNickname) line += std::string(" ") + szNickname;
  BatchText(hFile, line);
  BatchText(hFile, lpSubject ? lpSubject : "");
  if (lpReplyId && *lpReplyId) BatchText(hFile, Fmt("In-Reply-To: <%s>", lpReplyId));
  WriteWrappedText(hFile, lpText, FALSE, csConnect.nWordWrap);
  if (fGroup) {
    // Member 0 is already on the command line.
    bool fFirst = true;
    ForEachMember(szWord, [&](LPCSTR m) {
      if (!fFirst) BatchText(hFile, std::string("to ") + m);
      fFirst = false;
    });
  }
  auto more = [&](LPCSTR list, LPCSTR verb) {
    for (int guard = 0; *list && guard < 1000; ++guard) {
      char w[100];
      list = NextListWord(list, w, 80);
      if (!*w) continue;
      if (IsGroup(w))
        ForEachMember(w, [&](LPCSTR m) { BatchText(hFile, std::string(verb) + " " + m); });
      else
        BatchText(hFile, std::string(verb) + " " + w);
    }
  };
  more(p, "to");
  more(lpCc ? lpCc : "", "cc");
  BatchText(hFile, "send");
  BatchText(hFile, "q");
}

void WriteBinmailNotice(HFILE hFile, BINMAILOBJ* r) {
  // For a file still to be uploaded the size on disk replaces the recorded one, and the caller
  // sees it through r. If the file cannot be opened, the recorded size stays.
  if (r->bBinmailFlags & BMF_UPLOADFIRST) {
    bool fExists;
    DWORD cb = FileSizeOf(r->szFileName, fExists);
    if (fExists) r->dwFileSize = cb;
  }
  LPCSTR name = FilePart(r->szFileName);
  LPCSTR lpszSubject = LoadText(IDS_BINMAILSUBJECT);
  // A loaded subject text is used as a format and must take the name as %s and then the size as
  // %lu. The header is joined on unformatted, so a percent sign in it is harmless.
  if (!*lpszSubject) lpszSubject = "You have binmail: %s (%lu bytes)";
  LPCSTR lpszHeader = LoadText(IDS_BINMAILHEADER);
  if (!*lpszHeader) lpszHeader = "X-OLR: Binmail ";
  std::string subject = Fmt(lpszSubject, name, (unsigned long)r->dwFileSize);
  std::string text = std::string(lpszHeader) + Fmt("%s %lu", name, (unsigned long)r->dwFileSize) + "\r\n";
  WriteMailCommand(hFile, r->szRecipients, "", "", subject.c_str(), text.c_str(), csConnect.fCcToSender);
}

// Expects the service to be at the mail prompt already; TransferBinmail sees to that. The domain
// suffix is added to each recipient, group members included.
void connectscript::WriteBinmailCommands(HFILE hFile, const BINMAILOBJ* r) {
  std::string suffix = (r->bBinmailFlags & BMF_UUENCODE) ? std::string("@") + szMailDomain : "";
  auto one = [&](LPCSTR who) {
    ServiceText(hFile, Fmt("binmail %s%s %s", who, suffix.c_str(), FilePart(r->szFileName)));
    WaitLine(hFile, "Ml:");
  };
  LPCSTR p = r->szRecipients;
  for (int guard = 0; *p && guard < 200; ++guard) {
    char w[100];
    p = NextListWord(p, w, 80);
    if (!*w) continue;
    if (IsGroup(w))
      ForEachMember(w, one);
    else
      one(w);
  }
}

void UuencodeGroup(LPSTR lpOut, const BYTE* b) {
  // Splits 24 bits into four values of 6. The bytes of "Cat", 67 97 116, give 16 54 5 52 and so
  // 0V%T. Zero becomes a grave accent instead of a blank. Four characters are written, with no
  // terminator.
  int v[4] = {b[0] >> 2, ((b[0] & 3) << 4) | (b[1] >> 4), ((b[1] & 15) << 2) | (b[2] >> 6), b[2] & 63};
  for (int i = 0; i < 4; ++i) lpOut[i] = v[i] ? char(v[i] + 32) : '`';
}

void WriteUuencodedMail(HFILE hFile, const BINMAILOBJ* r) {
  HFILE hf = _lopen(r->szFileName, OF_READ);
  if (hf == HFILE_ERROR) return;
  LONG cb = _llseek(hf, 0, 2);
  _llseek(hf, 0, 0);
  std::string data(size_t(cb > 0 ? cb : 0), '\0');
  bool ok = cb <= 0 || ReadAll(hf, data.data(), DWORD(cb)) == cb;
  _lclose(hf);
  if (!ok) return;
  LPCSTR name = FilePart(r->szFileName);
  // Lines: "begin", one per 45-byte chunk, the grave accent and "end".
  size_t chunks = (data.size() + UU_LINE_BYTES - 1) / UU_LINE_BYTES;
  // 45000 bytes make 1000 chunks and 1003 lines, so 3 parts of at most 500 lines. The total must
  // be known beforehand because each subject names it.
  size_t lines = 1 + chunks + 2;
  unsigned parts = unsigned((lines + UU_PART_LINES - 1) / UU_PART_LINES);
  std::string buf = Fmt("begin 666 %s\r\n", name);
  size_t inPart = 1;
  unsigned part = 0;
  auto mail = [&]() {
    ++part;
    std::string subject = Fmt("%s: part %u of %u", name, part, parts);
    WriteMailCommand(hFile, r->szRecipients, "", "", subject.c_str(), buf.c_str(), FALSE);
    buf.clear();
    inPart = 0;
  };
  auto line = [&](const std::string& s) {
    // A full part is sent only when another line arrives, so the last call to mail always has at
    // least the "end" line and the number of mails matches parts.
    if (inPart == UU_PART_LINES) mail();
    buf += s + "\r\n";
    ++inPart;
  };
  for (size_t i = 0; i < chunks; ++i) {
    size_t n = std::min<size_t>(UU_LINE_BYTES, data.size() - i * UU_LINE_BYTES);
    // The length character counts real bytes: 45 gives M, a last chunk of 1 gives an exclamation
    // mark. It tells the decoder which of the zero bytes filled in below to drop.
    std::string s(1, (n & 0x3F) ? char((n & 0x3F) + 32) : '`');
    for (size_t j = 0; j < n; j += 3) {
      BYTE three[3] = {0, 0, 0};
      for (size_t k = 0; k < 3 && j + k < n; ++k) three[k] = BYTE(data[i * UU_LINE_BYTES + j + k]);
      char four[4];
      UuencodeGroup(four, three);
      s.append(four, 4);
    }
    line(s);
  }
  line("`");
  line("end");
  mail();
}

// Clears the scratchpad first so that mail.lst holds the directory alone. Anything still wanted
// from the scratchpad must have been downloaded before.
void WriteMailDirRequest(HFILE hFile) {
  ServiceText(hFile, "killscratch");
  ServiceText(hFile, "mail");
  WaitLine(hFile, "Ml:");
  ServiceText(hFile, "file dir");
  WaitLine(hFile, "Ml:");
  ServiceText(hFile, "q");
  WaitLine(hFile, "M:");
  ScratchpadDownload(hFile, "mail.lst");
}

// The lines are sent as service text, not run as script statements. Empty lines are left out and
// long ones cut at 259 characters. FALSE means that the file could not be read and nothing was
// written.
BOOL IncludeScriptFile(HFILE hFile, LPCSTR lpszName) {
  char szPath[PATH_MAX_DOS];
  JoinPath(szPath, szScriptDir, lpszName);
  std::string text;
  if (!ReadWholeFile(szPath, text)) return FALSE;
  ForEachLine(text, [&](std::string_view line) {
    if (line.size() > 259) line = line.substr(0, 259);
    if (!line.empty()) ServiceText(hFile, std::string(line));
  });
  return TRUE;
}

// Only put statements with a string reach the batch; other lines are dropped. TRUE means that the
// string was "download", which tells RetrievePass that the scratchpad has to be fetched.
BOOL CopyServiceScriptLine(HFILE hFile, LPCSTR lpszLine) {
  BeginScriptLine(lpszLine);
  if (NextScriptToken() != TOK_PUT) return FALSE;
  // Tokenizer errors in a queued file must not stop anything here.
  int nState = nSessionState;
  BOOL fAuto = fAutoMode;
  fAutoMode = TRUE;
  int tok = NextScriptToken();
  fAutoMode = fAuto;
  nSessionState = nState;
  if (tok != TOK_STRING) return FALSE;
  BatchText(hFile, szScriptString);
  return lstrcmpi(szScriptString, "download") == 0;
}

void ReadConnectScriptSettings(void) {
  // The session keys as the communication settings read them, with their defaults.
  csConnect.nRecent = GetIniInt(szSettings, "recent", 100);
  csConnect.fGetParList = GetIniInt(szSettings, "getparlist", 100) != 0;
  csConnect.fArcScratch = GetIniInt(szSettings, "arcscratch", 0) != 0;
  csConnect.fUsenet = GetIniInt(szSettings, "usenet", 0) != 0;
  csConnect.fCcToSender = GetIniInt(szSettings, "cc_to_sender", 1) != 0;
  csConnect.fUuencode = GetIniInt(szSettings, "uencode", 0) != 0;
  csConnect.nWordWrap = GetIniInt(szSettings, "wordwrap", 74);
  // A width out of range falls back to 74 and is not moved to the nearer limit: 10 gives 74, not
  // 20.
  if (csConnect.nWordWrap < 20 || csConnect.nWordWrap > 200) csConnect.nWordWrap = 74;
  GetPrivateProfileString(szSettings, "usenetarea", "usenet", csConnect.szUsenetArea, sizeof csConnect.szUsenetArea,
                          szIniFile);
}
