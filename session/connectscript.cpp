// newmes.scr: the options, one batch of every queued message (a here-document that
// the service runs as its own script), the lists and transfers, and success lines
// that remove from the out-basket only what the script carried and what arrived.
#include "connectscript.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "commsettings.h"
#include "msgbase/alloc.h"
#include "msgbase/dates.h"
#include "msgbase/files.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "script.h"
#include "sessionstate.h"
#include "msgbase/buffile.h"

CONNECTSETTINGS csConnect = {10, FALSE, FALSE, FALSE, FALSE, FALSE, 74, "usenet"};
BOOL fBatchClosed = TRUE;
__attribute__((weak)) BOOL fClosing;
BOOL fScriptWriteError;

namespace {

const char szSettings[] = "Settings";

void Out(HFILE hFile, const std::string& s) {
  if (!WriteAll(hFile, s.data(), DWORD(s.size()))) fScriptWriteError = TRUE;
}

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
    if (c == '"' || c == '^') s += c;
    if (c == '\r' || c == '\n') continue;  // one service line is one line
    s += c;
  }
  return s + "\"";
}

void ServiceText(HFILE hFile, const std::string& text) {
  if (fInternalComms) Out(hFile, "put " + PutQuoted(text) + "\r\n");
  else Out(hFile, text + "\r\n");
}

// One line of the batch; a batch line never holds a line break of its own, so no
// text can end the here-document early.
void BatchText(HFILE hFile, const std::string& text) {
  if (fInternalComms && fBatchClosed) {
    Out(hFile, "copy \"script.scr\" <<\r\n");
    fBatchClosed = FALSE;
  }
  size_t start = 0;
  for (;;) {
    size_t end = text.find_first_of("\r\n", start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    Out(hFile, (fInternalComms ? " " : "") + line + "\r\n");
    if (end == std::string::npos) break;
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (start >= text.size()) break;
  }
}

void CloseBatch(HFILE hFile) {
  Out(hFile, "<<\r\n");
  fBatchClosed = TRUE;
}

void Script(HFILE hFile, const std::string& s) { Out(hFile, s + "\r\n"); }
void WaitLine(HFILE hFile, LPCSTR lpszPrompt) { Script(hFile, "waitfor " + Quoted(lpszPrompt)); }
void SuccessLine(HFILE hFile, HOBJECT h) { Script(hFile, "success " + std::to_string(h->wSuccessId)); }
void GuardedSuccess(HFILE hFile, HOBJECT h) {
  Script(hFile, "if lasterror == 0");
  SuccessLine(hFile, h);
  Script(hFile, "endif");
}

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

void DownloadLine(HFILE hFile, LPCSTR lpszName) { Script(hFile, "download " + Quoted((CurrentDirLower() + lpszName).c_str())); }

void ScratchpadDownload(HFILE hFile, LPCSTR lpszName) {
  ServiceText(hFile, "download");
  DownloadLine(hFile, lpszName);
}

bool Skipped(HOBJECT h) { return (h->abRecord[3] & (OF_HOLD | OF_UNAVAILABLE | OF_NEW)) != 0; }
int TypeOf(HOBJECT h) { return h->abRecord[0]; }
template <class T>
const T& Rec(HOBJECT h) {
  return *reinterpret_cast<const T*>(h->abRecord);
}

bool IsModeratorOf(LPCSTR lpszConf) {
  HCONF hConf = OPENCONFERENCE(lpszConf);
  return hConf && ISMODERATOR(hConf, szNickname);
}

bool IsGroup(LPCSTR lpszName) { return IsAddressBookGroup(lpszName); }

template <class F>
void ForEachMember(LPCSTR lpszGroup, F f) {
  char szMember[100];
  for (int i = 0; i < 1000 && GetAddressBookGroupMember(lpszGroup, i, szMember, sizeof szMember); ++i)
    f(szMember);
}

// Asks about a missing upload file; TRUE goes on without the object (held).
bool MissingUploadGoesOn(HOBJECT h, LPCSTR lpszFile) {
  if (fAutoMode || fClosing) return false;
  char szText[400];
  LPCSTR lpszFormat = LoadText(IDS_UPLOADMISSING);
  if (!*lpszFormat) lpszFormat = "Cannot upload file '%s' - file not found. Do you want to continue?";
  FormatText(szText, sizeof szText, lpszFormat, lpszFile);
  if (ShowMessageBox(GetFocus(), HELP_UPLOADMISSING, szText, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return false;
  h->abRecord[3] |= OF_HOLD;
  fOutBasketDirty = TRUE;
  return true;
}

DWORD FileSizeOf(LPCSTR lpszFile, bool& fExists) {
  HFILE hf = _lopen(lpszFile, OF_READ);
  fExists = hf != HFILE_ERROR;
  if (!fExists) return 0;
  LONG cb = _llseek(hf, 0, 2);
  _lclose(hf);
  return cb < 0 ? 0 : DWORD(cb);
}

LPCSTR FilePart(LPCSTR lpszPath) {
  LPCSTR p = lpszPath;
  for (LPCSTR q = lpszPath; *q; ++q)
    if (*q == '\\' || *q == ':' || *q == '/') p = q + 1;
  return p;
}

std::string LongToday() {
  DATEREC d;
  GetToday(&d);
  char sz[80];
  FormatLongDate(&d, sz);
  return sz;
}

}  // namespace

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
    if (s == ".") s = ". ";
    if (fQuoted) Out(hFile, "put \"" + s + "\"\r\n");
    else BatchText(hFile, s);
  };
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
    std::string add;
    if (c == '\t') add.assign(size_t(8 - cur.size() % 8), ' ');
    else if (fQuoted && (c == '"' || c == '^')) add.assign(2, c);
    else add.assign(1, c);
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
  LPSTR lpText = GETOBJECTTEXT(hObject);
  WriteWrappedText(hFile, lpText, fQuoted, nWidth);
  if (lpText) FreeMem(lpText);
}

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
      if (IsGroup(w)) ForEachMember(w, [&](LPCSTR m) { BatchText(hFile, std::string(verb) + " " + m); });
      else BatchText(hFile, std::string(verb) + " " + w);
    }
  };
  more(p, "to");
  more(lpCc ? lpCc : "", "cc");
  BatchText(hFile, "send");
  BatchText(hFile, "q");
}

void WriteBinmailNotice(HFILE hFile, BINMAILOBJ* r) {
  if (r->bBinmailFlags & BMF_UPLOADFIRST) {
    bool fExists;
    DWORD cb = FileSizeOf(r->szFileName, fExists);
    if (fExists) r->dwFileSize = cb;
  }
  LPCSTR name = FilePart(r->szFileName);
  LPCSTR lpszSubject = LoadText(IDS_BINMAILSUBJECT);
  if (!*lpszSubject) lpszSubject = "You have binmail: %s (%lu bytes)";
  LPCSTR lpszHeader = LoadText(IDS_BINMAILHEADER);
  if (!*lpszHeader) lpszHeader = "X-OLR: Binmail ";
  std::string subject = Fmt(lpszSubject, name, (unsigned long)r->dwFileSize);
  std::string text = std::string(lpszHeader) + Fmt("%s %lu", name, (unsigned long)r->dwFileSize) + "\r\n";
  WriteMailCommand(hFile, r->szRecipients, "", "", subject.c_str(), text.c_str(), csConnect.fCcToSender);
}

void UuencodeGroup(LPSTR lpOut, const BYTE* b) {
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
    if (inPart == UU_PART_LINES) mail();
    buf += s + "\r\n";
    ++inPart;
  };
  for (size_t i = 0; i < chunks; ++i) {
    size_t n = std::min<size_t>(UU_LINE_BYTES, data.size() - i * UU_LINE_BYTES);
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

BOOL IncludeScriptFile(HFILE hFile, LPCSTR lpszName) {
  char szPath[PATH_MAX_DOS];
  JoinPath(szPath, szScriptDir, lpszName);
  HFILE hf = _lopen(szPath, OF_READ);
  if (hf == HFILE_ERROR) return FALSE;
  LONG cb = _llseek(hf, 0, 2);
  _llseek(hf, 0, 0);
  std::string text(size_t(cb > 0 ? cb : 0), '\0');
  if (cb > 0 && ReadAll(hf, text.data(), DWORD(cb)) != cb) text.clear();
  _lclose(hf);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 259) line.resize(259);
    if (!line.empty()) ServiceText(hFile, line);
  }
  return TRUE;
}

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
  csConnect.nRecent = GetIniInt(szSettings, "recent", 10);
  csConnect.fGetParList = GetIniInt(szSettings, "getparlist", 0) != 0;
  csConnect.fArcScratch = GetIniInt(szSettings, "arcscratch", 0) != 0;
  csConnect.fUsenet = GetIniInt(szSettings, "usenet", 0) != 0;
  csConnect.fCcToSender = GetIniInt(szSettings, "cc_to_sender", 0) != 0;
  csConnect.fUuencode = GetIniInt(szSettings, "uencode", 0) != 0;
  csConnect.nWordWrap = GetIniInt(szSettings, "wordwrap", 74);
  if (csConnect.nWordWrap < 20 || csConnect.nWordWrap > 200) csConnect.nWordWrap = 74;
  GetPrivateProfileString(szSettings, "usenetarea", "usenet", csConnect.szUsenetArea, sizeof csConnect.szUsenetArea,
                          szIniFile);
}

// ---------------------------------------------------------------- the script

namespace {

struct RUNSTATE {
  HFILE hFile;
  WORD wFlags;
  int cBatch = 0;
  bool fNeedDownload = false;
  bool fMailDirChanged = false;
  WORD wEchoId = 0;
  bool MailOnly() const { return (wFlags & BCS_MAILONLY) != 0; }
};

void Carried(HOBJECT h) { MarkObjectCarried(h); }

void ModeratorPass(RUNSTATE& rs) {
  HFILE f = rs.hFile;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h)) continue;
    int t = TypeOf(h);
    if (t == OBJ_ADDPART || t == OBJ_REMOVEPART || t == OBJ_REMOVEMOD || t == OBJ_ADDMOD) {
      const PARTICIPANTSOBJ& r = Rec<PARTICIPANTSOBJ>(h);
      ServiceText(f, Fmt("mod %s", r.szConference));
      WaitLine(f, "Mod:");
      if (t == OBJ_ADDPART || t == OBJ_REMOVEPART) {
        ServiceText(f, Fmt(t == OBJ_ADDPART ? "add par %s" : "rem par %s", r.szNames));
        WaitLine(f, "Mod:");
      } else {
        LPCSTR p = r.szNames;
        for (int guard = 0; *p && guard < 200; ++guard) {
          char w[100];
          p = NextListWord(p, w, 99);
          if (!*w) continue;
          ServiceText(f, Fmt(t == OBJ_REMOVEMOD ? "exmod %s" : "comod %s", w));
          WaitLine(f, "Mod:");
        }
      }
      ServiceText(f, "q");
    } else if (t == OBJ_STARTSCRIPT) {
      const SCRIPTOBJ& r = Rec<SCRIPTOBJ>(h);
      Script(f, "include " + Quoted(r.szFile));
      Script(f, "delete " + Quoted(r.szFile));
    } else {
      continue;
    }
    Carried(h);
    SuccessLine(f, h);
  }
}

// FALSE: the user chose not to go on without a missing upload file.
bool MessagePass(RUNSTATE& rs) {
  HFILE f = rs.hFile;
  fBatchClosed = TRUE;
  rs.cBatch = 0;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h)) continue;
    int t = TypeOf(h);
    bool fMailType = t == OBJ_MAIL || t == OBJ_FAX || t == OBJ_BINMAIL;
    if (rs.MailOnly() && !fMailType) continue;
    switch (t) {
      case OBJ_MAIL: {
        const MAILOBJ& r = Rec<MAILOBJ>(h);
        LPSTR lpText = GETOBJECTTEXT(h);
        WriteMailCommand(f, r.szTo, r.szCc, r.szReplyMessageId, r.szSubject, lpText,
                         !(r.bMailFlags & MAILF_NOCOPY));
        if (lpText) FreeMem(lpText);
        break;
      }
      case OBJ_COMMENT: {
        const COMMENTOBJ& r = Rec<COMMENTOBJ>(h);
        BatchText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
        BatchText(f, Fmt("com %lu", (unsigned long)r.dwCommentTo));
        WriteObjectText(f, h, FALSE, csConnect.nWordWrap);
        BatchText(f, "q");
        break;
      }
      case OBJ_SAY: {
        const SAYOBJ& r = Rec<SAYOBJ>(h);
        BatchText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
        BatchText(f, "say");
        BatchText(f, r.szTitle);
        WriteObjectText(f, h, FALSE, csConnect.nWordWrap);
        BatchText(f, "q");
        break;
      }
      case OBJ_FAX: {
        const FAXOBJ& r = Rec<FAXOBJ>(h);
        BatchText(f, Fmt("mail to faxmachine %s", szNickname));
        BatchText(f, "");
        WriteFaxControl(f, "Faxno=%s", r.szFaxNumber);
        if (r.bFaxOptions & FAXO_NOCOVER) WriteFaxControl(f, "Cover=N");
        else if (r.bFaxOptions & FAXO_SECONDPAGE) WriteFaxControl(f, "Automemo=N");
        WriteFaxControl(f, "To=%s", r.szTo);
        WriteFaxControl(f, "From=%s", r.szFrom);
        WriteFaxControl(f, "Subject=%s", r.szSubject);
        if (r.bFaxOptions & FAXO_132COLUMNS) WriteFaxControl(f, "Columns=132");
        if (r.bFaxOptions & FAXO_HIRES) WriteFaxControl(f, "DPI=200");
        WriteFaxControl(f, "End");
        WriteObjectText(f, h, FALSE, csConnect.nWordWrap);
        BatchText(f, "send");
        BatchText(f, "q");
        break;
      }
      case OBJ_JOIN:
        BatchText(f, Fmt("j %s", Rec<CONFNAMEOBJ>(h).szName));
        BatchText(f, "q");
        break;
      case OBJ_RESIGN:
        BatchText(f, Fmt("resi %s", Rec<CONFNAMEOBJ>(h).szName));
        break;
      case OBJ_COPYMSG: {
        const COPYMSGOBJ& r = Rec<COPYMSGOBJ>(h);
        BatchText(f, Fmt("j %s/%s", r.szSrcConference, r.szSrcTopic));
        BatchText(f, Fmt("copy %lu to %s/%s", (unsigned long)r.dwNumber, r.szDestConference, r.szDestTopic));
        BatchText(f, "q");
        break;
      }
      case OBJ_WITHDRAW: {
        const WITHDRAWOBJ& r = Rec<WITHDRAWOBJ>(h);
        BatchText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
        BatchText(f, Fmt("withdraw %lu", (unsigned long)r.dwNumber));
        BatchText(f, "q");
        break;
      }
      case OBJ_BINMAIL: {
        BINMAILOBJ r = Rec<BINMAILOBJ>(h);
        if (csConnect.fUuencode && (r.bBinmailFlags & BMF_UUENCODE)) WriteUuencodedMail(f, &r);
        if (r.bBinmailFlags & BMF_COVERNOTE) {
          WriteBinmailNotice(f, &r);
          reinterpret_cast<BINMAILOBJ*>(h->abRecord)->dwFileSize = r.dwFileSize;
        }
        continue;  // neither counts; the transfer pass carries the object
      }
      case OBJ_UPLOAD: {
        const UPLOADOBJ& r = Rec<UPLOADOBJ>(h);
        LPSTR lpText = GETOBJECTTEXT(h);
        bool fDescribed = lpText && *lpText;
        if (lpText) FreeMem(lpText);
        if (!IsModeratorOf(r.szConference) || !fDescribed) continue;
        bool fExists;
        DWORD cb = FileSizeOf(r.szFileName, fExists);
        if (!fExists) {
          if (!MissingUploadGoesOn(h, r.szFileName)) return false;
          continue;
        }
        BatchText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
        BatchText(f, "say");
        BatchText(f, FilePart(r.szFileName));
        BatchText(f, "");
        BatchText(f, Fmt("    Filename: %s", FilePart(r.szFileName)));
        BatchText(f, Fmt("  File Size: %lu bytes", (unsigned long)cb));
        BatchText(f, Fmt("Contributor: %s", szNickname));
        BatchText(f, Fmt("       Date: %s", LongToday().c_str()));
        BatchText(f, "");
        BatchText(f, " Description:");
        WriteObjectText(f, h, FALSE, 69);
        BatchText(f, "q");
        break;
      }
      default:
        continue;
    }
    Carried(h);
    ++rs.cBatch;
  }
  return true;
}

void RetrievePass(RUNSTATE& rs) {
  HFILE f = rs.hFile;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h)) continue;
    int t = TypeOf(h);
    if (t == OBJ_SVCSCRIPT) {
      const SCRIPTOBJ& r = Rec<SCRIPTOBJ>(h);
      char szPath[PATH_MAX_DOS];
      JoinPath(szPath, szScriptDir, r.szFile);
      HFILE hf = _lopen(szPath, OF_READ);
      if (hf == HFILE_ERROR) continue;
      LONG cb = _llseek(hf, 0, 2);
      _llseek(hf, 0, 0);
      std::string text(size_t(cb > 0 ? cb : 0), '\0');
      if (cb > 0 && ReadAll(hf, text.data(), DWORD(cb)) != cb) text.clear();
      _lclose(hf);
      size_t start = 0;
      while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (CopyServiceScriptLine(f, line.c_str())) rs.fNeedDownload = true;
      }
    } else if (t == OBJ_RETRIEVE && !rs.MailOnly()) {
      const RETRIEVEOBJ& r = Rec<RETRIEVEOBJ>(h);
      if (lstrcmpi(r.szConference, "UseNet") == 0) continue;
      BatchText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
      if (r.dwFrom == r.dwTo) BatchText(f, Fmt("file %lu", (unsigned long)r.dwFrom));
      else BatchText(f, Fmt("file %lu to %lu", (unsigned long)r.dwFrom, (unsigned long)r.dwTo));
      BatchText(f, "q");
      rs.fNeedDownload = true;
    } else {
      continue;
    }
    Carried(h);
    ++rs.cBatch;
  }
}

void EndMarker(RUNSTATE& rs, LPCSTR lpszMarker) { BatchText(rs.hFile, Fmt("file echo %s %u", lpszMarker, rs.wEchoId)); }

void ListPass(RUNSTATE& rs) {
  HFILE f = rs.hFile;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h)) continue;
    switch (TypeOf(h)) {
      case OBJ_GETRESUME: {
        const RESUMEOBJ& r = Rec<RESUMEOBJ>(h);
        BatchText(f, Fmt("file echo %s %s", "!*_ResumeStart_", r.szUser));
        BatchText(f, Fmt("file show resume %s", r.szUser));
        BatchText(f, "file echo");
        EndMarker(rs, "!*_ResumeEnd_");
        rs.fNeedDownload = true;
        break;
      }
      case OBJ_GETFILELIST: {
        const FILELISTOBJ& r = Rec<FILELISTOBJ>(h);
        BatchText(f, Fmt("file echo %s %s", "!*_FileListStart_", r.szFileList));
        BatchText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
        BatchText(f, "file time flist");
        BatchText(f, "q");
        BatchText(f, "file echo");
        EndMarker(rs, "!*_FileListEnd_");
        rs.fNeedDownload = true;
        break;
      }
      case OBJ_JOIN: {
        const CONFNAMEOBJ& r = Rec<CONFNAMEOBJ>(h);
        if (memchr(r.szName, '/', strnlen(r.szName, 14))) continue;
        BatchText(f, Fmt("file echo %s %s 0", "!*_ShowConfStart_", r.szName));
        BatchText(f, Fmt("file show %s", r.szName));
        EndMarker(rs, "!*_ShowConfEnd_");
        if (csConnect.fGetParList) {
          BatchText(f, Fmt("file echo %s %s", "!*_ParListStart_", r.szName));
          BatchText(f, Fmt("file show par %s", r.szName));
          EndMarker(rs, "!*_ParListEnd_");
        }
        break;
      }
      case OBJ_GETPARTLIST: {
        const PARTLISTOBJ& r = Rec<PARTLISTOBJ>(h);
        BatchText(f, Fmt("file echo %s %s", "!*_ParListStart_", r.szConference));
        BatchText(f, Fmt("file show par %s", r.szConference));
        EndMarker(rs, "!*_ParListEnd_");
        BatchText(f, Fmt("file echo %s %s 1", "!*_ShowConfStart_", r.szConference));
        BatchText(f, Fmt("file show %s", r.szConference));
        EndMarker(rs, "!*_ShowConfEnd_");
        rs.fNeedDownload = true;
        break;
      }
      case OBJ_GETHELPLIST:
        BatchText(f, Fmt("file echo %s", "!*_HelpListStart_"));
        BatchText(f, "run listhelpfiles");
        EndMarker(rs, "!*_HelpListEnd_");
        rs.fNeedDownload = true;
        break;
      case OBJ_GETHELP: {
        const HELPOBJ& r = Rec<HELPOBJ>(h);
        BatchText(f, Fmt("file echo %s %s", "!*_HelpStart_", r.szTopic));
        BatchText(f, Fmt("file help %s", r.szTopic));
        BatchText(f, "file echo");
        EndMarker(rs, "!*_HelpEnd_");
        rs.fNeedDownload = true;
        break;
      }
      default:
        continue;
    }
    Carried(h);
  }
}

bool UploadFileOrAsk(HOBJECT h, LPCSTR lpszFile, bool& fStop) {
  bool fExists;
  FileSizeOf(lpszFile, fExists);
  if (fExists) return true;
  fStop = !MissingUploadGoesOn(h, lpszFile);
  return false;
}

// FALSE: stopped at a missing upload file.
bool TransferPass(RUNSTATE& rs) {
  HFILE f = rs.hFile;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h)) continue;
    bool fStop = false;
    switch (TypeOf(h)) {
      case OBJ_GETCONFLIST:
      case OBJ_GETUSERLIST: {
        bool fConf = TypeOf(h) == OBJ_GETCONFLIST;
        ServiceText(f, "killscratch");
        WaitLine(f, "M:");
        ServiceText(f, fConf ? "file show all" : "file show par all");
        WaitLine(f, "M:");
        if (csConnect.fArcScratch) {
          ServiceText(f, "arcscratch");
          WaitLine(f, "M:");
        }
        ScratchpadDownload(f, fConf ? "vab.lst" : "users.lst");
        GuardedSuccess(f, h);
        break;
      }
      case OBJ_DOWNLOAD: {
        const DOWNLOADOBJ& r = Rec<DOWNLOADOBJ>(h);
        ServiceText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
        if (r.wFlags & DLF_NOTMEMBER) {
          Script(f, "if waitfor(\"(y/n)? \", \"R:\") == 0");
          ServiceText(f, "y");
          Script(f, "endif");
        }
        ServiceText(f, Fmt("fdl %s", r.szFile));
        Script(f, "download " + Quoted(Fmt("%s\\%s", r.szDirectory, r.szLocalName).c_str()));
        ServiceText(f, "q");
        if (r.wFlags & DLF_NOTMEMBER) {
          ServiceText(f, Fmt("resi %s/%s", r.szConference, r.szTopic));
          WaitLine(f, "M:");
        }
        GuardedSuccess(f, h);
        break;
      }
      case OBJ_PUTRESUME: {
        const RESUMEOBJ& r = Rec<RESUMEOBJ>(h);
        ServiceText(f, "upl");
        Script(f, "upload " + Quoted(Fmt("%s\\RESUME\\%s", szDataDir, r.szFile).c_str()));
        ServiceText(f, "scput res");
        GuardedSuccess(f, h);
        break;
      }
      case OBJ_BINMAIL: {
        const BINMAILOBJ& r = Rec<BINMAILOBJ>(h);
        ServiceText(f, "mail");
        WaitLine(f, "Ml:");
        if (r.bBinmailFlags & BMF_UPLOADFIRST) {
          ServiceText(f, "ful");
          Script(f, "upload " + Quoted(r.szFileName));
          rs.fMailDirChanged = true;
        }
        if (!(csConnect.fUuencode && (r.bBinmailFlags & BMF_UUENCODE))) {
          std::string suffix = (r.bBinmailFlags & BMF_UUENCODE) ? std::string("@") + szMailDomain : "";
          auto one = [&](LPCSTR who) {
            ServiceText(f, Fmt("binmail %s%s %s", who, suffix.c_str(), FilePart(r.szFileName)));
            WaitLine(f, "Ml:");
          };
          LPCSTR p = r.szRecipients;
          for (int guard = 0; *p && guard < 200; ++guard) {
            char w[100];
            p = NextListWord(p, w, 80);
            if (!*w) continue;
            if (IsGroup(w)) ForEachMember(w, one);
            else one(w);
          }
        }
        if (r.bBinmailFlags & BMF_ERASE) {
          ServiceText(f, Fmt("era %s", FilePart(r.szFileName)));
          WaitLine(f, "Ml:");
        }
        ServiceText(f, "q");
        if (r.bBinmailFlags & BMF_UPLOADFIRST) GuardedSuccess(f, h);
        else SuccessLine(f, h);
        break;
      }
      case OBJ_MAILUPLOAD: {
        const MAILUPLOADOBJ& r = Rec<MAILUPLOADOBJ>(h);
        if (!UploadFileOrAsk(h, r.szFileName, fStop)) {
          if (fStop) return false;
          continue;
        }
        ServiceText(f, "mail");
        WaitLine(f, "Ml:");
        ServiceText(f, "ful");
        Script(f, "upload " + Quoted(r.szFileName));
        ServiceText(f, "q");
        GuardedSuccess(f, h);
        rs.fMailDirChanged = true;
        break;
      }
      case OBJ_MAILDOWNLOAD: {
        const MAILDOWNLOADOBJ& r = Rec<MAILDOWNLOADOBJ>(h);
        ServiceText(f, "mail");
        WaitLine(f, "Ml:");
        ServiceText(f, Fmt("fdl %s", r.szFileName));
        Script(f, "download " + Quoted(Fmt("%s\\%s", r.szDirectory, r.szLocalName).c_str()));
        ServiceText(f, "q");
        GuardedSuccess(f, h);
        break;
      }
      case OBJ_MAILERASE: {
        ServiceText(f, "mail");
        WaitLine(f, "Ml:");
        ServiceText(f, Fmt("era %s", Rec<MAILERASEOBJ>(h).szFileName));
        WaitLine(f, "Ml:");
        ServiceText(f, "q");
        SuccessLine(f, h);
        rs.fMailDirChanged = true;
        break;
      }
      case OBJ_MAILDIR:
        WriteMailDirRequest(f);
        GuardedSuccess(f, h);
        rs.fMailDirChanged = false;
        break;
      case OBJ_SCRIPT: {
        const SCRIPTOBJ& r = Rec<SCRIPTOBJ>(h);
        Script(f, "include " + Quoted(r.szFile));
        Script(f, "delete " + Quoted(r.szFile));
        SuccessLine(f, h);
        break;
      }
      case OBJ_UPLOAD: {
        const UPLOADOBJ& r = Rec<UPLOADOBJ>(h);
        if (!UploadFileOrAsk(h, r.szFileName, fStop)) {
          if (fStop) return false;
          continue;
        }
        bool fExists;
        DWORD cb = FileSizeOf(r.szFileName, fExists);
        ServiceText(f, "killscratch");
        WaitLine(f, "M:");
        ServiceText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
        ServiceText(f, "ful");
        Script(f, "upload " + Quoted(r.szFileName));
        if (!IsModeratorOf(r.szConference)) {
          Script(f, "if lasterror == 0");
          Script(f, "while waitfor(\" (y/n)? \", \"subject: \") == 0");
          Script(f, "put \"y\"");
          Script(f, "endwhile");
          ServiceText(f, Fmt("File contribution from %s to %s/%s", szNickname, r.szConference, r.szTopic));
          ServiceText(f, "");
          ServiceText(f, Fmt("   Filename: %s", FilePart(r.szFileName)));
          ServiceText(f, Fmt("  File Size: %lu bytes", (unsigned long)cb));
          ServiceText(f, Fmt("Contributor: %s", szNickname));
          ServiceText(f, Fmt("       Date: %s", LongToday().c_str()));
          LPSTR lpText = GETOBJECTTEXT(h);
          if (lpText && *lpText) {
            ServiceText(f, "");
            ServiceText(f, "Description:");
            WriteWrappedText(f, lpText, TRUE, 69);
          } else {
            ServiceText(f, ".");
          }
          if (lpText) FreeMem(lpText);
          if (csConnect.fCcToSender) ServiceText(f, Fmt("to %s", szNickname));
          ServiceText(f, "send");
          WaitLine(f, "Ml:");
          ServiceText(f, "q");
          // Reading lasterror cleared it: the success belongs inside this block.
          SuccessLine(f, h);
          Script(f, "endif");
          ServiceText(f, "q");
          WaitLine(f, "M:");
        } else {
          ServiceText(f, "q");
          WaitLine(f, "M:");
          GuardedSuccess(f, h);
        }
        break;
      }
      case OBJ_MAILEXPORT: {
        const MAILEXPORTOBJ& r = Rec<MAILEXPORTOBJ>(h);
        ServiceText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
        ServiceText(f, "mail");
        WaitLine(f, "Ml:");
        ServiceText(f, Fmt("export %s", r.szFileName));
        WaitLine(f, "Ml:");
        if (r.wExportFlags & MEF_ERASE) {
          ServiceText(f, Fmt("era %s", r.szFileName));
          WaitLine(f, "Ml:");
        }
        ServiceText(f, "q");
        ServiceText(f, "q");
        SuccessLine(f, h);
        break;
      }
      case OBJ_MAILRENAME: {
        const MAILRENAMEOBJ& r = Rec<MAILRENAMEOBJ>(h);
        ServiceText(f, "mail");
        WaitLine(f, "Ml:");
        ServiceText(f, Fmt("ren %s %s", r.szOldName, r.szNewName));
        WaitLine(f, "Ml:");
        ServiceText(f, "q");
        SuccessLine(f, h);
        rs.fMailDirChanged = true;
        break;
      }
      default:
        continue;
    }
    Carried(h);
  }
  return true;
}

void IndexPass(RUNSTATE& rs) {
  HFILE f = rs.hFile;
  bool fAny = false;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h)) continue;
    int t = TypeOf(h);
    if (t != OBJ_INDEXSEARCH && t != OBJ_INDEXDOWNLOAD) continue;
    if (t == OBJ_INDEXSEARCH && !*Rec<INDEXSEARCHOBJ>(h).szCategory) continue;
    if (!fAny) Script(f, "copy \"olrindex.scr\" <<");
    fAny = true;
    if (t == OBJ_INDEXSEARCH) {
      const INDEXSEARCHOBJ& r = Rec<INDEXSEARCHOBJ>(h);
      Out(f, Fmt(" search both %s \"%s\" limit %u\r\n", r.szCategory, r.szSearch, r.wLimit));
    } else {
      const INDEXDOWNLOADOBJ& r = Rec<INDEXDOWNLOADOBJ>(h);
      Out(f, Fmt(" get %s %s\r\n", r.szCategory, r.szFile));
    }
    Carried(h);
  }
  if (!fAny) return;
  Out(f, " platform\r\n report\r\n<<\r\n");
  Script(f, "olrindex");
  Script(f, "delete \"olrindex.scr\"");
  Script(f, "if lasterror == 0");
  Script(f, "success 1");
  Script(f, "endif");
}

void UsenetPass(RUNSTATE& rs) {
  HFILE f = rs.hFile;
  ServiceText(f, Fmt("go %s", csConnect.szUsenetArea));
  Script(f, "if waitfor(\"^JPlinket:\", \"M:\") == 0");
  fBatchClosed = TRUE;
  bool fBatch = false;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h) || TypeOf(h) != OBJ_USENET) continue;
    const USENETOBJ& r = Rec<USENETOBJ>(h);
    std::string article = "From:\r\nPath:\r\n" + Fmt("Newsgroups: %s\r\n", r.szNewsgroups) + "Message-ID:\r\n";
    if (*r.szReferences) article += Fmt("References: <%s>\r\n", r.szReferences);
    article += Fmt("Subject: %s\r\n", r.szSubject) + "Date:\r\n\r\n";
    LPTEXTBUILD tb = CreateTextBuild(0, 0);
    LPSTR lpText = GETOBJECTTEXT(h);
    if (tb && lpText) AppendWrappedText(tb, lpText);
    if (tb && GetTextBuildText(tb)) article += GetTextBuildText(tb);
    if (lpText) FreeMem(lpText);
    if (tb) FreeTextBuild(tb);
    unsigned long cch = 0;
    for (char c : article)
      if (c != '\r' && c != '\n') ++cch;
    BatchText(f, Fmt("#! rnews %lu", cch));
    // Each article line is a batch line of its own, so that no line of the article
    // can end the here-document.
    BatchText(f, article);
    fBatch = true;
    Carried(h);
  }
  if (fBatch) {
    CloseBatch(f);
    ServiceText(f, "upload messages");
    Script(f, "upload \"script.scr\"");
    Script(f, "if lasterror == 0");
    Script(f, "success 3");
    Script(f, "endif");
  }
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h) || TypeOf(h) != OBJ_GETNEWSLIST) continue;
    ServiceText(f, "killscratch");
    WaitLine(f, "Plinket:");
    ServiceText(f, "file newsgrouplist");
    WaitLine(f, "Plinket:");
    if (csConnect.fArcScratch) {
      ServiceText(f, "arcbatch");
      WaitLine(f, "Plinket:");
    }
    ServiceText(f, "download messages");
    DownloadLine(f, "usenet.lst");
    GuardedSuccess(f, h);
    Carried(h);
  }
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h)) continue;
    int t = TypeOf(h);
    if (t == OBJ_JOINNEWS) {
      ServiceText(f, Fmt("join %s %d", Rec<NEWSGROUPOBJ>(h).szNewsgroup, csConnect.nRecent));
    } else if (t == OBJ_RESIGNNEWS) {
      ServiceText(f, Fmt("resign %s", Rec<NEWSGROUPOBJ>(h).szNewsgroup));
    } else if (t == OBJ_RETRIEVE && lstrcmpi(Rec<RETRIEVEOBJ>(h).szConference, "UseNet") == 0) {
      const RETRIEVEOBJ& r = Rec<RETRIEVEOBJ>(h);
      ServiceText(f, "batch");
      ServiceText(f, r.szTopic);
      // A range from the service is bounded so that a bad record cannot flood the script.
      for (DWORD n = r.dwFrom; n <= r.dwTo && n - r.dwFrom < 10000; ++n) ServiceText(f, Fmt("%lu", (unsigned long)n));
      ServiceText(f, "endbatch");
    } else {
      continue;
    }
    WaitLine(f, "Plinket:");
    SuccessLine(f, h);
    Carried(h);
  }
  ServiceText(f, "batch all endbatch");
  Script(f, "if waitfor(\"Plinket:\", \"(Y/N)\") == 1");
  if (rs.wFlags & BCS_RECOVER) {
    Script(f, "put \"N\"");
    Script(f, "endif");
    ServiceText(f, "download messages");
    DownloadLine(f, "usenet.rcv");
    ServiceText(f, "batch all endbatch");
  } else {
    Script(f, "put \"Y\"");
    ServiceText(f, "endbatch");
    Script(f, "endif");
  }
  if (csConnect.fArcScratch) {
    ServiceText(f, "arcbatch");
    WaitLine(f, "Plinket:");
  }
  ServiceText(f, "download messages");
  DownloadLine(f, "usenet.dat");
  ServiceText(f, "quit");
  WaitLine(f, "M:");
  Script(f, "delete \"script.scr\"");
  Script(f, "endif");
}

}  // namespace

BOOL BuildConnectScript(WORD wFlags) {
  char szPath[PATH_MAX_DOS];
  JoinPath(szPath, szScriptDir, "newmes.scr");
  if (FileExists(szPath)) BackupFile(szPath);
  HFILE hf = _lcreat(szPath, 0);
  if (hf == HFILE_ERROR) return FALSE;
  BeginScriptGeneration();
  fScriptWriteError = FALSE;
  RUNSTATE rs;
  rs.hFile = hf;
  rs.wFlags = wFlags;
  bool fNewMessages = !(wFlags & BCS_NONEWMESSAGES);
  rs.fNeedDownload = fNewMessages;
  HFILE f = hf;
  if (fInternalComms) Script(f, "status \"Executing New Message Script\"");

  if (!IncludeScriptFile(f, "vabinit.scr")) {
    for (LPCSTR s : {"opt terse unix y", "d z u z", "compact y", "term pag 0", "ref n autorecent y", "edit quiet q",
                     "read forward", "q"})
      ServiceText(f, s);
    WaitLine(f, "M:");
  }
  ServiceText(f, Fmt("opt recent %d q", csConnect.nRecent));
  WaitLine(f, "M:");

  if (wFlags & BCS_RECOVER) {
    Script(f, "set recover 1");
    ScratchpadDownload(f, "scratchp.rcv");
    Script(f, "if lasterror != 0");
    ServiceText(f, "bye");
    Script(f, "end");
    Script(f, "endif");
    Script(f, "set recover 0");
  } else {
    ServiceText(f, "killscratch");
    WaitLine(f, "M:");
  }

  rs.wEchoId = WORD(GetNowPacked() + GetTodayPacked());

  bool fOk = true;
  if (fInternalComms && !rs.MailOnly()) ModeratorPass(rs);
  fOk = MessagePass(rs);
  if (fOk) {
    RetrievePass(rs);
    BatchText(f, Fmt("file echo %s %u", "!*_ID_", rs.wEchoId));
    ++rs.cBatch;
    if (!rs.MailOnly()) ListPass(rs);
    if (fNewMessages || rs.fNeedDownload) {
      if (fInternalComms && fBatchClosed) {
        Out(f, "copy \"script.scr\" <<\r\n");
        fBatchClosed = FALSE;
      }
      if (fNewMessages) {
        if (!rs.MailOnly()) BatchText(f, "file read all");
        BatchText(f, "mail");
        BatchText(f, "file all");
        BatchText(f, "q");
      }
      if (csConnect.fArcScratch) BatchText(f, "arcscratch");
      rs.cBatch = 1;
    }
  }
  if (fOk && !fInternalComms) {
    bool fWritten = !fScriptWriteError;
    return _lclose(hf) != HFILE_ERROR && fWritten;
  }
  if (fOk) {
    if (rs.cBatch) {
      CloseBatch(f);
      ServiceText(f, "upl");
      Script(f, "upload \"script.scr\"");
      // The messages are confirmed only when the batch really went up.
      Script(f, "if lasterror == 0");
      if (rs.fNeedDownload) Script(f, "set recover 1");
      ServiceText(f, "scput script");
      WaitLine(f, "M:");
      ServiceText(f, "script");
      if (!rs.MailOnly()) Script(f, "success 0");
      Script(f, "success 2");
      WaitLine(f, "M:");
      Script(f, "endif");
    }
    if (rs.fNeedDownload) ScratchpadDownload(f, "scratchp.dat");
    if (rs.cBatch) Script(f, "delete \"script.scr\"");
    if (rs.fNeedDownload) {
      Script(f, "if lasterror != 0");
      ServiceText(f, "bye");
      Script(f, "end");
      Script(f, "endif");
      Script(f, "set recover 0");
    }
    if (!rs.MailOnly()) fOk = TransferPass(rs);
  }
  if (!fOk) {
    _lclose(hf);
    return FALSE;
  }
  if (rs.fMailDirChanged) WriteMailDirRequest(f);
  if (!rs.MailOnly()) IndexPass(rs);
  if (csConnect.fUsenet && fNewMessages && !rs.MailOnly()) UsenetPass(rs);
  IncludeScriptFile(f, "vabterm.scr");
  Script(f, "status \"Logging off from Vab\"");
  ServiceText(f, "bye");
  bool fWritten = !fScriptWriteError;
  return _lclose(hf) != HFILE_ERROR && fWritten;
}
