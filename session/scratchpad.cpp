#include "scratchpad.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "alloc.h"
#include "arc.h"
#include "dates.h"
#include "eventlog.h"
#include "files.h"
#include "intl.h"
#include "mailthread.h"
#include "msgbase.h"
#include "records.h"
#include "scratchpad_seams.h"
#include "texts.h"
#include "views/filelists.h"
#include "views/participants.h"
#include "views/resumes.h"
#include "views/servicehelp.h"
#include "views/sidefile.h"

#pragma weak EnableWindow
#pragma weak SendMessage

#ifndef MB_RETRYCANCEL
#define MB_RETRYCANCEL 0x0005
#endif
#ifndef IDRETRY
#define IDRETRY 4
#endif

SCRATCHPADSTATE spState = {.wLineState = 0, .wStyle = 1, .wLabelMode = 4};
HWND hwndStatusDlg;

void(FAR* lpfnScratchpadGauge)(WORD);
void(FAR* lpfnScratchpadLabels)(WORD, LPCSTR, LPCSTR, LPCSTR);
BOOL(FAR* lpfnAskScratchpadName)(HWND, WORD, LPSTR, size_t);
void(FAR* lpfnScratchpadPoll)();
void(FAR* lpfnNoteFullName)(LPCSTR, LPCSTR);
void(FAR* lpfnStopSweeper)();
void(FAR* lpfnStartSweeper)();

namespace {

void DefaultUncompress(HWND, LPCSTR file) {
  if (!IsArcFile(file)) return;
  char temp[PATH_MAX_DOS];
  snprintf(temp, sizeof temp, "%s", file);
  char* dot = strrchr(temp, '.');
  char* slash = strrchr(temp, '\\');
  if (dot && (!slash || dot > slash)) *dot = 0;
  if (strlen(temp) + 5 >= sizeof temp) return;
  strcat(temp, ".$AR");
  // The archive stays when the extraction fails: it is then read as it is and the
  // messages in it are not lost.
  if (ExtractArc(0, file, temp) == 1)
    ReplaceFileSafely(temp, file);
  else
    DosRemove(temp);
}

}  // namespace

void(FAR* lpfnUncompressDownload)(HWND, LPCSTR) = DefaultUncompress;

namespace {

constexpr DWORD TEXT_START = 65520;
constexpr DWORD TEXT_STEP = 2048;
constexpr DWORD NEXT_LOCAL = 0xFFFFFFFF;

SCRATCHPADSTATE& S = spState;

// ---------------------------------------------------------------- small text tools

void CopyN(char* out, size_t cbOut, const char* p, size_t n) {
  if (n >= cbOut) n = cbOut - 1;
  memcpy(out, p, n);
  out[n] = 0;
}
const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}
bool StartsWith(const char* line, const char* text) { return strncmp(line, text, strlen(text)) == 0; }
bool StartsWithI(const char* line, const char* text) { return strncasecmp(line, text, strlen(text)) == 0; }
bool IsRun(const char* line, size_t len, char c, size_t n) {
  if (len != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (line[i] != c) return false;
  return true;
}
// A marker stands from the line's second character.
const char* Marker(const char* line, size_t len, const char* name) {
  size_t n = strlen(name);
  if (len < n + 1 || strncmp(line + 1, name, n) != 0) return nullptr;
  return line + 1 + n;
}
DWORD Number(const char*& p, bool* any = nullptr) {
  unsigned long long v = 0;
  bool got = false;
  while (*p >= '0' && *p <= '9') {
    if (v < 0xFFFFFFFFull) v = v * 10 + (unsigned)(*p - '0');
    ++p;
    got = true;
  }
  if (any) *any = got;
  return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)v;
}
WORD Word16(DWORD v) { return (WORD)(v > 0xFFFF ? 0xFFFF : v); }
int MonthOf(const char* name, bool anyCase) {
  return LookupMonth(name, anyCase);
}
bool HasDate(const DATEREC& d) { return d.wYear && d.wMonth >= 1 && d.wMonth <= 12 && d.wDay >= 1 && d.wDay <= 31; }

// ---------------------------------------------------------------- the display

void ShowLabels(WORD mode, const char* label, const char* name, const char* name2) {
  if (lpfnScratchpadLabels) lpfnScratchpadLabels(mode, label, name, name2);
}
void ShowConfTopic() {
  S.wLabelMode = 4;
  ShowLabels(4, "Conference:", S.szConference, S.szTopic);
}
void Labels(WORD mode, const char* label, const char* name) {
  S.wLabelMode = mode;
  ShowLabels(mode, label, name, "");
}

// ---------------------------------------------------------------- the reader's own context

// A complete mail item whose parent has not been stored yet: stored once the rest
// of the file has been read, so that it can be threaded under its parent.
struct DEFERRED {
  std::string conf, topic, title, author, id, text;
  DWORD dwNumber, dwCommentTo;
  DATEREC date;
  TIMEREC time;
  WORD wTopicFlags, fBinmail;
};

struct READER {
  HFILE hFile = HFILE_ERROR;
  DWORD dwSize = 0;
  DWORD dwPos = 0;
  std::vector<char> buf;
  size_t bufAt = 0, bufEnd = 0;
  bool eof = false;
  std::string line;
  WORD wGauge = 0xFFFF;
  // A separator met while text was pending: where the text stood before it.
  bool fSepPending = false;
  DWORD dwSepMark = 0, dwSepCounted = 0;
  WORD wSepStyle = 0;
  std::vector<DEFERRED> deferred;
  // Message-Ids a reply refers to, looked up when the item is stored: its topic may
  // come from a header after them.
  std::vector<std::string> refs;
};
READER* R;

// The next line without its line end; NUL bytes read as blanks. False at the end.
bool NextLine() {
  std::string& l = R->line;
  l.clear();
  bool any = false;
  for (;;) {
    if (R->bufAt == R->bufEnd) {
      if (R->eof) break;
      long got = ReadAll(R->hFile, R->buf.data(), (DWORD)R->buf.size());
      if (got <= 0) {
        R->eof = true;
        break;
      }
      R->bufAt = 0;
      R->bufEnd = (size_t)got;
    }
    const char* b = R->buf.data() + R->bufAt;
    size_t n = R->bufEnd - R->bufAt;
    const char* nl = static_cast<const char*>(memchr(b, '\n', n));
    size_t take = nl ? (size_t)(nl - b) : n;
    l.append(b, take);
    any = true;
    R->bufAt += take + (nl ? 1 : 0);
    R->dwPos += (DWORD)(take + (nl ? 1 : 0));
    if (nl) break;
  }
  if (!any) return false;
  if (!l.empty() && l.back() == '\r') l.pop_back();
  for (char& c : l)
    if (c == 0) c = ' ';
  return true;
}

// ---------------------------------------------------------------- text collection

void AppendLine(const char* p, size_t n) {
  if (S.dwTextLength + n + 3 >= S.dwCapacity) {
    // Grows in whole steps, at least half again, so that a large item is not copied
    // once per step.
    DWORD want = S.dwTextLength + (DWORD)n + 3 + TEXT_STEP;
    DWORD grow = S.dwCapacity / 2 > want - S.dwCapacity ? S.dwCapacity / 2 : want - S.dwCapacity;
    grow = (grow + TEXT_STEP - 1) / TEXT_STEP * TEXT_STEP;
    auto* t = static_cast<char*>(ReallocGlobalMem(S.lpText, S.dwCapacity + grow));
    if (!t) return;
    S.lpText = t;
    S.dwCapacity += grow;
  }
  memcpy(S.lpText + S.dwTextLength, p, n);
  S.lpText[S.dwTextLength + n] = '\r';
  S.lpText[S.dwTextLength + n + 1] = '\n';
  S.lpText[S.dwTextLength + n + 2] = 0;
  S.dwTextLength += (DWORD)n + 2;
  S.dwCounted += (DWORD)n + 1;
}

void ClearCounters() { S.dwLength = S.dwTextLength = S.dwCounted = 0; }

// The flags of a Joining line belong to the joined topic (named alone or as
// conference/topic): any other item starts without them.
void KeepJoinedFlags() {
  char full[sizeof S.szConference + sizeof S.szTopic];
  snprintf(full, sizeof full, "%s/%s", S.szConference, S.szTopic);
  if (!S.szJoinedTopic[0] || (lstrcmpi(S.szJoinedTopic, S.szTopic) != 0 && lstrcmpi(S.szJoinedTopic, full) != 0))
    S.wTopicFlags = 0;
}
void DropJoinedFlags() {
  S.wTopicFlags = 0;
  S.szJoinedTopic[0] = 0;
}

// Every item starts from nothing: no title, author, id, date or numbers of the last.
void ResetItem() {
  S.szTitle[0] = S.szAuthor[0] = S.szMessageId[0] = 0;
  memset(&S.date, 0, sizeof S.date);
  memset(&S.time, 0, sizeof S.time);
  S.dwCommentTo = 0;
  S.fBinmail = 0;
  S.fScanInReplyTo = S.fScanBinmail = 0;
  S.fTitleFromText = 0;
  if (R) R->refs.clear();
}

void Warn(const char* format, const char* name) {
  char text[320];
  snprintf(text, sizeof text, format, name);
  ADDEVENTLOGITEM(LOG_WARNING | LOG_COMMS, text);
}

// ---------------------------------------------------------------- conferences

// "Mail" and "UseNet" are one conference each whatever case the service writes.
HCONF FindConference(const char* name) {
  HCONF c = OPENCONFERENCE(name);
  if (c) return c;
  if (strcasecmp(name, "Mail") == 0 || strcasecmp(name, "UseNet") == 0)
    for (c = lpFirstConf; c; c = c->lpNext)
      if (strcasecmp(c->rec.szName, name) == 0) return c;
  return nullptr;
}
HCONF OpenOrCreateConference(const char* name) {
  if (!*name) return nullptr;
  HCONF c = FindConference(name);
  if (c) return c;
  if (strcasecmp(name, "Mail") == 0) return CREATECONFERENCE("Mail");
  if (strcasecmp(name, "UseNet") == 0) return CREATECONFERENCE("UseNet");
  return CREATECONFERENCE(name);
}
HTOPIC OpenOrCreateTopic(HCONF c, const char* name) {
  if (!c || !*name) return nullptr;
  HTOPIC t = OPENTOPIC(c, name);
  return t ? t : CREATETOPIC(c, name);
}
bool IsMailName(const char* conf) { return strcasecmp(conf, "mail") == 0; }

HMSG FindByNumber(HTOPIC t, DWORD n) {
  for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum)
    if (m->rec.dwNumber == n) return m;
  return nullptr;
}
bool HasServiceNumber(HTOPIC t, DWORD n) {
  if (!LoadTopicMsgs(t, TRUE)) return false;
  for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum)
    if (m->rec.dwOrigNumber == n) return true;
  return false;
}

// The number a reply refers to, from a Message-Id: in mail the service's number of
// the message found (the base maps it to its own), elsewhere the message's number.
DWORD LookupMessageId(const char* id) {
  HCONF c = FindConference(S.szConference);
  HTOPIC t = c ? OPENTOPIC(c, S.szTopic) : nullptr;
  if (!t) return 0;
  DWORD n = FindMsgByMessageId(t, id);
  if (!n || !IsMailConference(c)) return n;
  HMSG m = FindByNumber(t, n);
  return m && m->rec.dwOrigNumber ? m->rec.dwOrigNumber : 0;
}

// ---------------------------------------------------------------- storing

// A message of the topic with this author, date, time and text: an item without a
// number or Message-Id that an earlier read stored already.
bool HasSameMessage(HTOPIC t, const char* author, const DATEREC& date, const TIMEREC& time, const char* text,
                    DWORD length) {
  if (!LoadTopicMsgs(t, TRUE)) return false;
  bool dated = HasDate(date);
  WORD wDate = dated ? PackDate(&date) : 0, wTime = dated ? PackTime(&time) : 0;
  for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum) {
    if (GETMSGTEXTLENGTH(m) != length || strcmp(m->rec.szAuthor, author) != 0) continue;
    if (dated && (m->rec.wDate != wDate || m->rec.wTime != wTime)) continue;
    LPSTR stored = GETMSGTEXT(m);
    if (!stored) continue;
    bool same = memcmp(stored, text, length) == 0;
    FREEMSGTEXTBUFFER(stored);
    if (same) return true;
  }
  return false;
}

// Whether a stored mail names the service's message n as its parent: an In-Reply-To
// of "memo.n" among its headers or on the first line after them, where the reader
// took it from. A comment-to alone may be a local number whose message was deleted.
BOOL AwaitsParent(HMSG m, DWORD n) {
  LPSTR text = GETMSGTEXT(m);
  if (!text) return FALSE;
  std::string all(text, GETMSGTEXTLENGTH(m));
  FREEMSGTEXTBUFFER(text);
  bool inBody = false, found = false;
  for (size_t at = 0; at < all.size() && !found;) {
    size_t end = all.find_first_of("\r\n", at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    at = end < all.size() && all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n' ? end + 2 : end + 1;
    const char* p = inBody ? line.c_str() : SkipBlanks(line.c_str());
    const char* colon = strchr(p, ':');
    if (colon && (size_t)(colon - p) == 11 && strncasecmp(p, "In-Reply-To", 11) == 0) {
      const char* v = SkipBlanks(colon + 1);
      if (*v == '<') ++v;
      if (StartsWithI(v, "memo.")) {
        v += 5;
        found = Number(v) == n;
      }
    }
    if (inBody) break;
    if (!*p) inBody = true;
  }
  return found;
}

int StoreMessage(const char* conf, const char* topicName, DWORD number, DWORD commentTo, const char* title,
                 const char* author, const char* id, const DATEREC& date, const TIMEREC& time, WORD flags,
                 WORD binmail, const char* text, DWORD length) {
  HCONF c = OpenOrCreateConference(conf);
  HTOPIC t = OpenOrCreateTopic(c, *topicName ? topicName : "unknown");
  if (!t) return CM_NOMEMORY;
  if (flags) SpSetTopicFlags(t, flags);
  if (S.hLastTopic && S.hLastTopic != t) UnloadTopicMsgs(S.hLastTopic);
  S.hLastTopic = t;
  // The same article or mail read again (no number to replace it by) is not stored twice.
  if (number == NEXT_LOCAL && (*id ? FindMsgByMessageId(t, id) != 0 : HasSameMessage(t, author, date, time, text, length)))
    return CM_OK;
  LOCKTOPIC(t);
  HMSG m = nullptr;
  bool dated = HasDate(date);
  int r = CREATEMSG(t, &m, number, commentTo, title, author, id, dated ? &date : nullptr, dated ? &time : nullptr,
                    text, length);
  if (r == CM_OK && m) {
    if (IsOwnAddress(author)) MARKMSGPRIORITY(m, 1);
    if (binmail) GetSetMsgBinmail(m, 1);
    // Replies stored by an earlier read, before this parent came.
    if (number != NEXT_LOCAL && IsMailConference(c)) AdoptMailReplies(m, AwaitsParent);
  }
  ReleaseTopicLock(t);
  return r;
}

// Retries as the user asks; 0 stored, else the final failure.
int StoreWithRetry(const char* conf, const char* topic, DWORD number, DWORD commentTo, const char* title,
                   const char* author, const char* id, const DATEREC& date, const TIMEREC& time, WORD flags,
                   WORD binmail, const char* text, DWORD length) {
  for (;;) {
    int r = StoreMessage(conf, topic, number, commentTo, title, author, id, date, time, flags, binmail, text, length);
    if (r == CM_OK) return 0;
    // Unattended, nobody can correct the cause: no retry.
    bool retry = false;
    if (r == CM_NOMEMORY) {
      retry = !fAutoMode && SpOutOfMemoryBox(TRUE) == IDRETRY;
    } else if (r == CM_NOTEXTFILE) {
      char file[16] = "";
      HCONF c = FindConference(conf);
      HTOPIC t = c ? OPENTOPIC(c, *topic ? topic : "unknown") : nullptr;
      if (t) GetTopicFileName(t, file);
      char name[24];
      snprintf(name, sizeof name, "%s.TXT", file);
      for (char* p = name; *p; ++p) *p = (char)toupper((unsigned char)*p);
      const char* fmt = LoadText(7646);
      if (!*fmt) fmt = "Tivor cannot create or open the file '%s'.";
      char msg[200];
      FormatText(msg, sizeof msg, fmt, name);
      retry = !fAutoMode && ShowMessageBox(0, 439, msg, MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY;
    } else {
      SpWriteErrorBox(szDataDir);
    }
    if (!retry) return r;
  }
}

bool ParentMissing() {
  if (!IsMailName(S.szConference) || !S.dwCommentTo) return false;
  HCONF c = FindConference("Mail");
  HTOPIC t = c ? OPENTOPIC(c, S.szTopic) : nullptr;
  return !t || !HasServiceNumber(t, S.dwCommentTo);
}

// Stores the pending message; false when it failed for good (wStoreError set).
bool Flush() {
  if (!S.dwTextLength) return true;
  if (S.fStopRequested) {
    S.dwTextLength = 0;
    return true;
  }
  // The last id found wins.
  for (const auto& id : R->refs) {
    DWORD found = LookupMessageId(id.c_str());
    if (found) S.dwCommentTo = found;
  }
  R->refs.clear();
  int r = 0;
  if (ParentMissing()) {
    DEFERRED d{S.szConference, S.szTopic, S.szTitle, S.szAuthor, S.szMessageId, std::string(S.lpText, S.dwTextLength),
               S.dwNumber, S.dwCommentTo, S.date, S.time, S.wTopicFlags, S.fBinmail};
    R->deferred.push_back(std::move(d));
  } else {
    r = StoreWithRetry(S.szConference, S.szTopic, S.dwNumber, S.dwCommentTo, S.szTitle, S.szAuthor, S.szMessageId,
                       S.date, S.time, S.wTopicFlags, S.fBinmail, S.lpText, S.dwTextLength);
  }
  S.dwTextLength = 0;
  S.fBinmail = 0;
  if (r) {
    S.wStoreError = (WORD)r;
    return false;
  }
  S.wTopicFlags = 0;
  return true;
}

// Replies that waited for their parents: parents first, then whatever never came.
void StoreDeferred() {
  auto& list = R->deferred;
  while (!list.empty() && !S.wStoreError) {
    size_t pick = list.size();
    for (size_t i = 0; i < list.size() && pick == list.size(); ++i) {
      HCONF c = FindConference("Mail");
      HTOPIC t = c ? OPENTOPIC(c, list[i].topic.c_str()) : nullptr;
      if (t && HasServiceNumber(t, list[i].dwCommentTo)) pick = i;
    }
    if (pick == list.size()) pick = 0;
    DEFERRED d = std::move(list[pick]);
    list.erase(list.begin() + (long)pick);
    int r = StoreWithRetry(d.conf.c_str(), d.topic.c_str(), d.dwNumber, d.dwCommentTo, d.title.c_str(),
                           d.author.c_str(), d.id.c_str(), d.date, d.time, d.wTopicFlags, d.fBinmail, d.text.data(),
                           (DWORD)d.text.size());
    if (r) S.wStoreError = (WORD)r;
  }
}

// ---------------------------------------------------------------- parsers

// A thread header line after its ">>>": conference/topic, number, author, then after
// "(" the length, date and time and a "c" comment-to. Complete when it holds
// conference/topic, a number, an author and "(": only such a line starts a message.
struct THREADHEADER {
  char szConference[15], szTopic[78], szAuthor[100];
  DWORD dwNumber, dwLength, dwCommentTo;
  DATEREC date;
  TIMEREC time;
  bool fConfTopic, fOpen, fComment;
};
bool ParseThreadHeaderFields(const char* p, THREADHEADER* h) {
  memset(h, 0, sizeof *h);
  const char* slash = nullptr;
  for (const char* q = p; *q && *q != ' '; ++q)
    if (*q == '/') {
      slash = q;
      break;
    }
  // A quoted header (">>>>...") names no conference.
  if (slash && slash > p && *p != '>') {
    h->fConfTopic = true;
    CopyN(h->szConference, sizeof h->szConference, p, (size_t)(slash - p));
    const char* t = slash + 1;
    const char* e = t;
    while (*e && *e != ' ' && *e != '\t') ++e;
    CopyN(h->szTopic, sizeof h->szTopic, t, (size_t)(e - t));
    if (e == t) h->fConfTopic = false;
    p = SkipBlanks(e);
  }
  if (*p == '#') ++p;
  bool numbered = false;
  h->dwNumber = Number(p, &numbered);
  if (*p == ',') ++p;
  p = SkipBlanks(p);
  const char* open = strchr(p, '(');
  // The blank that parts the author from "(" is the header's layout, not the name's:
  // kept, no author would ever be the user's own address.
  size_t len = open ? (size_t)(open - p) : strlen(p);
  while (len && (p[len - 1] == ' ' || p[len - 1] == '\t')) --len;
  CopyN(h->szAuthor, sizeof h->szAuthor, p, len);
  bool complete = h->fConfTopic && numbered && len && open;
  if (!open) return complete;
  h->fOpen = true;
  p = open + 1;
  h->dwLength = Number(p);
  if (*p) ++p;
  DWORD day = Number(p);
  char mon[4] = {0};
  int n = 0;
  while (*p && !(*p >= '0' && *p <= '9')) {
    if (n < 3) mon[n++] = *p;
    ++p;
  }
  bool digits = false;
  DWORD year = Number(p, &digits);
  p = SkipBlanks(p);
  DWORD hour = Number(p);
  if (*p == ':') ++p;
  DWORD minute = Number(p);
  p = SkipBlanks(p);
  h->date.wDay = Word16(day);
  h->date.wMonth = (WORD)MonthOf(mon, true);
  h->date.wYear = digits ? ExpandYear(year) : 0;
  h->time.wHour = Word16(hour);
  h->time.wMinute = Word16(minute);
  if (*p == 'c') {
    ++p;
    p = SkipBlanks(p);
    h->fComment = true;
    h->dwCommentTo = Number(p);
  }
  return complete;
}
bool IsThreadHeader(const char* line) {
  THREADHEADER h;
  return StartsWith(line, ">>>") && ParseThreadHeaderFields(line + 3, &h);
}

void ParseMailDateInto(const char* v, DATEREC* d, TIMEREC* t) {
  memset(d, 0, sizeof *d);
  memset(t, 0, sizeof *t);
  const char* p = SkipBlanks(v);
  if (!(*p >= '0' && *p <= '9')) {
    const char* comma = strchr(p, ',');
    if (!comma) return;
    p = SkipBlanks(comma + 1);
  }
  DWORD day = Number(p);
  while (*p && !isalpha((unsigned char)*p)) ++p;
  char mon[4] = {0};
  int n = 0;
  while (isalpha((unsigned char)*p)) {
    if (n < 3) mon[n++] = *p;
    ++p;
  }
  d->wDay = Word16(day);
  d->wMonth = (WORD)MonthOf(mon, false);
  if (!*p) return;
  while (*p && !(*p >= '0' && *p <= '9')) ++p;
  bool digits = false;
  DWORD year = Number(p, &digits);
  d->wYear = digits ? ExpandYear(year) : 0;
  p = SkipBlanks(p);
  t->wHour = Word16(Number(p));
  if (*p == ':') ++p;
  t->wMinute = Word16(Number(p));
}

// From / Reply-To. With fCut the service's own domain is cut from the address.
void ParseAddress(const char* v, bool fCut) {
  const char* p = SkipBlanks(v);
  if (*p == '"') {
    const char* q = strchr(p + 1, '"');
    p = q ? SkipBlanks(q + 1) : p + strlen(p);
  }
  char name[99];
  size_t n = 0;
  bool angle = false, ended = false, closed = false;
  for (; *p; ++p) {
    if (*p == '<') {
      n = 0;
      angle = true;
      ended = false;
      continue;
    }
    if (angle && *p == '>') {
      closed = true;
      ++p;
      break;
    }
    if (!angle && (*p == ' ' || *p == '\t')) {
      ended = true;
      continue;
    }
    if (!ended && n < sizeof name - 1) name[n++] = *p;
  }
  name[n] = 0;
  if (fCut && szMailDomain[0]) {
    char* at = strchr(name, '@');
    if (at && strcasecmp(at + 1, szMailDomain) == 0) *at = 0;
  }
  CopyField(S.szAuthor, sizeof S.szAuthor, name);
  if (!closed) return;
  p = SkipBlanks(p);
  if (*p != '(') return;
  ++p;
  char full[80];
  size_t f = 0;
  bool quoted = false;
  for (; *p; ++p) {
    if (*p == '"') {
      if (quoted) break;
      quoted = true;
      continue;
    }
    if (!quoted && *p == ')') break;
    if (f < sizeof full - 1) full[f++] = *p;
  }
  full[f] = 0;
  if (!f || !S.szAuthor[0]) return;
  if (lpfnNoteFullName) lpfnNoteFullName(S.szAuthor, full);
  SetResumeFullName(S.szAuthor, full);
}

void CopyId(const char*& p, char* out, size_t cb) {
  size_t n = 0;
  bool angle = false;
  for (; *p; ++p) {
    if (*p == '<') {
      n = 0;
      angle = true;
      continue;
    }
    if (angle && *p == '>') {
      ++p;
      break;
    }
    if (!angle && (*p == ' ' || *p == '\t' || *p == ',')) break;
    if (n < cb - 1) out[n++] = *p;
  }
  out[n] = 0;
}

void ParseMessageId(const char* v, bool withNumber) {
  const char* p = SkipBlanks(v);
  CopyId(p, S.szMessageId, sizeof S.szMessageId);
  if (withNumber && StartsWithI(S.szMessageId, "memo.")) {
    const char* q = S.szMessageId + 5;
    S.dwNumber = Number(q);
  }
}

void ParseInReplyTo(const char* v) {
  const char* p = SkipBlanks(v);
  if (*p == '<') ++p;
  if (StartsWithI(p, "memo.")) {
    p += 5;
    S.dwCommentTo = Number(p);
    S.fScanInReplyTo = 0;
    return;
  }
  char id[80];
  size_t n = 0;
  while (*p && *p != '>' && n < sizeof id - 1) id[n++] = *p++;
  id[n] = 0;
  if (id[0]) R->refs.emplace_back(id);
}

void ParseReferences(const char* v) {
  S.dwCommentTo = 0;
  R->refs.clear();
  const char* p = v;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == ',') ++p;
    if (!*p) break;
    char id[80];
    const char* before = p;
    CopyId(p, id, sizeof id);
    if (p == before) ++p;
    if (id[0]) R->refs.emplace_back(id);
  }
}

void ParseJoining(const char* rest) {
  S.wTopicFlags = 0;
  const char* p = SkipBlanks(rest);
  const char* word = p;
  while (*p && *p != ' ' && *p != '\t') ++p;
  CopyN(S.szJoinedTopic, sizeof S.szJoinedTopic, word, (size_t)(p - word));
  p = SkipBlanks(p);
  if (*p == '(') {
    if (p[1] == 'F') S.wTopicFlags |= TF_FILES;
    for (int i = 0; i < 3 && *p; ++i) ++p;
  }
  p = SkipBlanks(p);
  while (*p >= '0' && *p <= '9') ++p;
  const char* dot = strchr(p, '.');
  if (!dot) return;
  p = SkipBlanks(dot + 1);
  size_t n = strlen(p);
  while (n && (p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
  if (n == 9 && strncasecmp(p, "READ ONLY", 9) == 0) S.wTopicFlags |= TF_READONLY;
}

// The header line after a separator: conference/topic #number, word author, length,
// date. Returns whether the line holds all of them (a complete header).
struct MSGHEADER {
  char szConference[15], szTopic[78], szAuthor[100];
  DWORD dwNumber, dwLength;
  const char* lpszDate;
  bool fConfTopic;
};
bool ParseHeaderFields(const char* line, MSGHEADER* h) {
  memset(h, 0, sizeof *h);
  const char* p = line;
  const char* slash = nullptr;
  for (const char* q = p; *q && *q != ' '; ++q)
    if (*q == '/') {
      slash = q;
      break;
    }
  bool complete = true;
  if (slash && slash > p) {
    h->fConfTopic = true;
    CopyN(h->szConference, sizeof h->szConference, p, (size_t)(slash - p));
    const char* t = slash + 1;
    const char* e = t;
    while (*e && *e != ' ' && *e != '\t') ++e;
    CopyN(h->szTopic, sizeof h->szTopic, t, (size_t)(e - t));
    if (e == t) complete = false;
    p = SkipBlanks(e);
  } else {
    complete = false;
  }
  if (*p == '#') ++p;
  bool any = false;
  h->dwNumber = Number(p, &any);
  complete = complete && any;
  if (*p == ',') ++p;
  p = SkipBlanks(p);
  const char* w = p;
  while (*p && *p != ' ' && *p != '\t') ++p;
  complete = complete && p > w;
  p = SkipBlanks(p);
  const char* comma = strchr(p, ',');
  CopyN(h->szAuthor, sizeof h->szAuthor, p, comma ? (size_t)(comma - p) : strlen(p));
  complete = complete && comma && comma > p;
  p = comma ? SkipBlanks(comma + 1) : p + strlen(p);
  h->dwLength = Number(p, &any);
  complete = complete && any;
  const char* c2 = strchr(p, ',');
  p = c2 ? SkipBlanks(c2 + 1) : p + strlen(p);
  h->lpszDate = p;
  if (complete && !IsMailName(h->szConference) && strcasecmp(h->szConference, "UseNet") != 0) {
    DATEREC d;
    TIMEREC t;
    ParseServiceDate(p, &d, &t);
    complete = d.wMonth != 0;
  }
  return complete;
}

// A line that can only be the start of a new item: the reader takes it as one even
// when the item before it declared more text than it had.
bool IsCompleteItemStart(const char* line, size_t len) {
  if (StartsWith(line, ">>>")) return IsThreadHeader(line);
  if (StartsWith(line, "Memo #")) {
    const char* open = strchr(line, '(');
    return open && open[1] >= '1' && open[1] <= '9';
  }
  if (StartsWith(line, "#! rnews ")) {
    const char* p = line + 9;
    return Number(p) != 0;
  }
  return false;
}
bool IsBlockStart(const char* line, size_t len) {
  static const char* const kStarts[] = {"!*_ShowConfStart_", "!*_HelpListStart_", "!*_FileListStart_",
                                        "!*_HelpStart_",     "!*_ParListStart_",  "!*_ResumeStart_"};
  for (const char* s : kStarts)
    if (Marker(line, len, s)) return true;
  return false;
}

// ---------------------------------------------------------------- line states

void HandleLine(const char* line, size_t len);

void StateHeaderLine(const char* line) {
  if (!Flush()) return;
  MSGHEADER h;
  ParseHeaderFields(line, &h);
  if (h.fConfTopic) {
    strcpy(S.szConference, h.szConference);
    strcpy(S.szTopic, h.szTopic);
    ShowConfTopic();
  }
  ResetItem();
  S.dwNumber = h.dwNumber;
  CopyField(S.szAuthor, sizeof S.szAuthor, h.szAuthor);
  S.dwLength = h.dwLength;
  if (IsMailName(S.szConference) || strcasecmp(S.szConference, "UseNet") == 0) {
    bool mail = IsMailName(S.szConference);
    S.dwCommentTo = S.dwTextLength = S.dwCounted = 0;
    DropJoinedFlags();
    S.dwNumber = NEXT_LOCAL;
    S.szMessageId[0] = 0;
    if (mail) S.fScanInReplyTo = S.fScanBinmail = 1;
    // The headers give the title, or the no-subject title when they have none.
    S.fTitleFromText = 1;
    S.wLineState = mail ? 10 : 20;
    return;
  }
  KeepJoinedFlags();
  ParseServiceDate(h.lpszDate, &S.date, &S.time);
  S.dwTextLength = S.dwCounted = 0;
  S.fTitleFromText = 0;
  S.dwCommentTo = 0;
  S.szMessageId[0] = S.szTitle[0] = 0;
  S.wLineState = S.wStyle == 2 ? 2 : 11;
}

void MailItem(const char* line) {
  if (!Flush()) return;
  const char* p = line + 5;  // after "Memo "
  if (*p == '#') ++p;
  DWORD number = Number(p);
  if (*p == ',') ++p;
  p = SkipBlanks(p);
  ClearCounters();
  const char* q = p;
  if (*q == '(') ++q;
  else if ((q = strchr(p, '(')) != nullptr) ++q;
  else q = p;
  S.dwLength = Number(q);
  if (!S.dwLength) return;
  ResetItem();
  S.dwNumber = number;
  strcpy(S.szConference, "Mail");
  strcpy(S.szTopic, "messages");
  ShowConfTopic();
  DropJoinedFlags();
  S.fScanInReplyTo = S.fScanBinmail = 1;
  S.fTitleFromText = 1;
  S.wLineState = 5;
}

void BlockStart(const char* rest, WORD state) {
  if (!Flush()) return;
  ClearCounters();
  DropJoinedFlags();
  rest = SkipBlanks(rest);
  // Trailing blanks are not part of a name.
  size_t n = strlen(rest);
  while (n && (rest[n - 1] == ' ' || rest[n - 1] == '\t')) --n;
  std::string name(rest, n);
  rest = name.c_str();
  switch (state) {
    case 12:
      CopyN(S.szAuthor, 15, rest, strlen(rest));
      Labels(3, "Resume:", S.szAuthor);
      break;
    case 13:
      CopyN(S.szConference, sizeof S.szConference, rest, strlen(rest));
      Labels(2, "Participants List:", S.szConference);
      break;
    case 15:
      CopyN(S.szHelpTopic, sizeof S.szHelpTopic, rest, strlen(rest));
      Labels(1, "Help Topic:", S.szHelpTopic);
      break;
    case 16:
      CopyN(S.szFileList, sizeof S.szFileList, rest, strlen(rest));
      Labels(0, "File List:", S.szFileList);
      break;
  }
  S.wLineState = state;
}

// States 0 and 4 with the text complete.
void StateBetween(const char* line, size_t len) {
  const char* m;
  bool zero = S.wLineState == 0;
  if (StartsWith(line, "Memo #")) {
    MailItem(line);
  } else if ((m = Marker(line, len, "!*_ShowConfStart_"))) {
    if (!Flush()) return;
    const char* p = SkipBlanks(m);
    const char* e = p;
    while (*e && *e != ' ' && *e != '\t') ++e;
    CopyN(S.szConference, sizeof S.szConference, p, (size_t)(e - p));
    S.fNoTopics = *SkipBlanks(e) == '1';
    S.fTopicListEnded = 0;
    ClearCounters();
    DropJoinedFlags();
    S.wLineState = 17;
  } else if ((m = Marker(line, len, "!*_HelpListStart_"))) {
    if (!Flush()) return;
    ClearCounters();
    DropJoinedFlags();
    S.wLineState = 14;
  } else if ((m = Marker(line, len, "!*_FileListStart_"))) {
    BlockStart(m, 16);
  } else if ((m = Marker(line, len, "!*_ID_"))) {
    m = SkipBlanks(m);
    S.wItemId = Word16(Number(m));
  } else if ((m = Marker(line, len, "!*_HelpStart_"))) {
    BlockStart(m, 15);
  } else if ((m = Marker(line, len, "!*_ParListStart_"))) {
    BlockStart(m, 13);
  } else if ((m = Marker(line, len, "!*_ResumeStart_"))) {
    BlockStart(m, 12);
  } else if (StartsWith(line, "#! rnews ")) {
    if (!Flush()) return;
    ClearCounters();
    const char* p = line + 9;
    S.dwLength = Number(p);
    if (!S.dwLength) return;
    ResetItem();
    DropJoinedFlags();
    strcpy(S.szConference, "UseNet");
    S.szTopic[0] = 0;
    S.dwNumber = NEXT_LOCAL;
    S.fTitleFromText = 1;
    S.wLineState = 6;
  } else if (StartsWith(line, "Joining")) {
    if (!Flush()) return;
    ParseJoining(line + 7);
    S.wLineState = 0;
  } else if (StartsWith(line, ">>>")) {
    // Only a complete header starts a message; any other ">>>" line is ignored here.
    THREADHEADER h;
    if (!ParseThreadHeaderFields(line + 3, &h)) return;
    if (!Flush()) return;
    ResetItem();
    strcpy(S.szConference, h.szConference);
    strcpy(S.szTopic, h.szTopic);
    ShowConfTopic();
    KeepJoinedFlags();
    S.dwNumber = h.dwNumber;
    CopyField(S.szAuthor, sizeof S.szAuthor, h.szAuthor);
    S.fTitleFromText = 0;
    if (h.fOpen) {
      S.dwLength = h.dwLength;
      S.date = h.date;
      S.time = h.time;
      S.dwCommentTo = h.dwCommentTo;
      S.fTitleFromText = h.fComment ? 0 : 1;
    }
    S.szTitle[0] = 0;
    S.dwTextLength = S.dwCounted = 0;
    S.wStyle = 1;
    S.wLineState = 4;
  } else if (zero && (strcmp(line, "This topic is READ ONLY") == 0 || strcmp(line, "READ ONLY") == 0)) {
    S.wTopicFlags |= TF_READONLY;
  } else if (zero && strcmp(line, "TOPIC FULL") == 0) {
  } else if (IsRun(line, len, '=', 26)) {
    S.wStyle = 0;
    S.wLineState = 1;
  } else if (IsRun(line, len, '=', 10)) {
    S.wStyle = 2;
    S.wLineState = 1;
  } else if (StartsWith(line, "Checking for conference activity") || StartsWith(line, "No unread messages")) {
    S.wLineState = 0;
  }
}

// Header name and value of a mail or article header line.
bool SplitHeader(const char* line, size_t maxName, char* name, const char** value) {
  const char* colon = strchr(line, ':');
  if (!colon) return false;
  CopyN(name, maxName + 1, line, (size_t)(colon - line));
  *value = SkipBlanks(colon + 1);
  return true;
}

void StateText(const char* line, size_t len) {
  if (S.fTitleFromText) {
    CopyN(S.szTitle, sizeof S.szTitle, line, len);
    S.fTitleFromText = 0;
  }
  char name[21];
  const char* value;
  if (S.fScanInReplyTo) {
    if (SplitHeader(line, 19, name, &value) && strcasecmp(name, "In-Reply-To") == 0) ParseInReplyTo(value);
    S.fScanInReplyTo = 0;
  }
  if (S.fScanBinmail) {
    if (SplitHeader(line, 19, name, &value) && strcasecmp(name, "X-OLR") == 0 && StartsWithI(value, "Binmail") &&
        strcmp(S.szAuthor, szNickname) != 0)
      S.fBinmail = 1;
    S.fScanBinmail = 0;
  }
  AppendLine(line, len);
}

void StateHeaders(const char* line, size_t len, bool mail) {
  AppendLine(line, len);
  const char* p = SkipBlanks(line);
  if (!*p) {
    if (S.fTitleFromText) {
      strcpy(S.szTitle, mail ? "== No Subject ==" : "*** NO TITLE ***");
      S.fTitleFromText = 0;
    }
    S.wLineState = 4;
    return;
  }
  char name[21];
  const char* v;
  if (!SplitHeader(p, 20, name, &v)) return;
  if (strcasecmp(name, "Date") == 0) {
    ParseMailDateInto(v, &S.date, &S.time);
  } else if (strcasecmp(name, "From") == 0) {
    if (!mail || !S.szAuthor[0]) ParseAddress(v, mail);
  } else if (mail && strcasecmp(name, "Reply-To") == 0) {
    ParseAddress(v, true);
  } else if (strcasecmp(name, "Message-Id") == 0) {
    ParseMessageId(v, mail);
  } else if (mail && strcasecmp(name, "In-Reply-To") == 0) {
    ParseInReplyTo(v);
  } else if (!mail && strcasecmp(name, "References") == 0) {
    ParseReferences(v);
  } else if (!mail && strcasecmp(name, "Article") == 0) {
    const char* q = v;
    S.dwNumber = Number(q);
    if (StartsWith(q, " of ")) {
      q = SkipBlanks(q + 4);
      const char* e = q;
      while (*e && *e != ' ' && *e != '\t') ++e;
      CopyN(S.szTopic, sizeof S.szTopic, q, (size_t)(e - q));
      ShowConfTopic();
    }
  } else if (strcasecmp(name, "Subject") == 0) {
    CopyN(S.szTitle, 79, v, strlen(v));
    S.fTitleFromText = 0;
  }
}

void EndBlock() {
  S.dwTextLength = 0;
  S.wLineState = 0;
}

void WriteResume() {
  char file[24];
  if (!ResumeFileNameFor(S.szAuthor, file)) {
    Warn("No resume for '%s' - invalid user name", S.szAuthor);
    return;
  }
  if (!WriteSideFile(file, FOLDER_RESUME, S.lpText, S.dwTextLength)) return;
  if (!IndexResumeFile(file, TRUE)) Warn("No resume for '%s' - invalid user name", S.szAuthor);
}

void StateBlock(const char* line, size_t len) {
  const char* m;
  switch (S.wLineState) {
    case 12:
      if ((m = Marker(line, len, "!*_ResumeEnd_")) && (m = SkipBlanks(m), Number(m) == S.wItemId)) {
        WriteResume();
        EndBlock();
      } else {
        AppendLine(line, len);
      }
      break;
    case 13:
      if (Marker(line, len, "!*_ParListEnd_")) {
        HCONF c = FindConference(S.szConference);
        if (c) {
          char name[16];
          ParticipantsFileName(c, name);
          WriteSideFile(name, FOLDER_PARLIST, S.lpText, S.dwTextLength);
        }
        EndBlock();
      } else if (!StartsWith(line, "Not a member of")) {
        AppendLine(line, len);
      }
      break;
    case 14:
      if (Marker(line, len, "!*_HelpListEnd_")) {
        if (WriteSideFile("vabhelp.dat", FOLDER_VABHELP, S.lpText, S.dwTextLength)) LoadHelpList();
        EndBlock();
      } else {
        AppendLine(line, len);
      }
      break;
    case 15:
      if (Marker(line, len, "!*_HelpEnd_")) {
        char base[16], name[24];
        if (S.dwTextLength && HelpTopicFileName(S.szHelpTopic, base)) {
          snprintf(name, sizeof name, "%s.hlp", base);
          WriteSideFile(name, FOLDER_VABHELP, S.lpText, S.dwTextLength);
        }
        EndBlock();
      } else {
        AppendLine(line, len);
      }
      break;
    case 16:
      if (Marker(line, len, "!*_FileListEnd_")) {
        // The name comes from the service: only a plain name inside the folder.
        if (IsSafeDosName(S.szFileList))
          WriteSideFile(S.szFileList, FOLDER_FLIST, S.lpText, S.dwTextLength);
        else
          Warn("File list '%s' not stored - invalid file name", S.szFileList);
        EndBlock();
      } else {
        AppendLine(line, len);
      }
      break;
  }
}

void StateConference(const char* line, size_t len) {
  bool end = Marker(line, len, "!*_ShowConfEnd_") != nullptr;
  switch (S.wLineState) {
    case 17:
      if (end) {
        EndBlock();
      } else if (StartsWith(line, "Moderator (s) \t")) {
        HCONF c = OpenOrCreateConference(S.szConference);
        std::string list(line + 15);
        if (!list.empty() && list.back() == '.') list.pop_back();
        if (c) SpSetModeratorList(c, list.c_str());
        S.wLineState = 18;
      } else {
        S.wLineState = 19;
      }
      break;
    case 18:
      if (StartsWith(line, "Created:       ")) {
        HCONF c = OpenOrCreateConference(S.szConference);
        DATEREC d;
        TIMEREC t;
        ParseServiceDate(line + 15, &d, &t);
        if (c && HasDate(d)) SpSetConferenceCreated(c, PackDate(&d), PackTime(&t));
      }
      S.wLineState = 19;
      break;
    case 19:
      if (end) {
        S.fTopicListEnded = 0;
        EndBlock();
      } else if (!*line || *line == ' ' || *line == '\t') {
        S.fTopicListEnded = 1;
      } else if (*line == '-' || *line == '=' || S.fTopicListEnded || S.fNoTopics) {
        // Rules (a separator before the next item among them) are never topics.
      } else {
        const char* e = line;
        while (*e && *e != ' ' && *e != '\t') ++e;
        char topic[78];
        CopyN(topic, sizeof topic, line, (size_t)(e - line));
        OpenOrCreateTopic(OpenOrCreateConference(S.szConference), topic);
      }
      break;
  }
}

const char* kBlockNames[] = {"", "", "", "", "", "", "", "", "", "", "", "",
                             "resume", "participants list", "help list", "help text", "file list",
                             "conference description", "conference description", "conference description"};

void HandleLine(const char* line, size_t len) {
  WORD st = S.wLineState;
  bool pendingText = (st == 4 && S.dwCounted < S.dwLength) || st == 5 || st == 6;
  bool block = st >= 12 && st <= 19;

  // A separator inside text that is still pending, followed by a complete header:
  // the text ended early, the separator and header start the next message.
  if (R->fSepPending) {
    R->fSepPending = false;
    MSGHEADER h;
    if ((pendingText || block) && ParseHeaderFields(line, &h)) {
      if (block) {
        Warn("The %s block ends without its end marker", kBlockNames[st]);
        S.dwTextLength = 0;
      } else {
        S.dwTextLength = R->dwSepMark;
        S.dwCounted = R->dwSepCounted;
        if (S.lpText) S.lpText[S.dwTextLength] = 0;
      }
      S.wStyle = R->wSepStyle;
      S.wLineState = 1;
      StateHeaderLine(line);
      return;
    }
  }
  if ((pendingText || block) && (IsRun(line, len, '=', 26) || IsRun(line, len, '=', 10))) {
    R->fSepPending = true;
    R->dwSepMark = S.dwTextLength;
    R->dwSepCounted = S.dwCounted;
    R->wSepStyle = len == 26 ? 0 : 2;
  }
  if ((pendingText && IsCompleteItemStart(line, len)) ||
      (block && (IsCompleteItemStart(line, len) || IsBlockStart(line, len)))) {
    if (block) {
      Warn("The %s block ends without its end marker", kBlockNames[st]);
      S.dwTextLength = 0;
    }
    R->fSepPending = false;
    S.wLineState = 0;
    StateBetween(line, len);
    return;
  }

  switch (st) {
    case 0:
      StateBetween(line, len);
      break;
    case 4:
      if (S.dwCounted >= S.dwLength)
        StateBetween(line, len);
      else
        StateText(line, len);
      break;
    case 1:
      StateHeaderLine(line);
      break;
    case 2:
      if (S.wStyle == 2 && IsRun(line, len, '-', 10)) {
        S.fTitleFromText = 1;
        S.wLineState = 4;
      } else if (strcmp(line, "Comments.") == 0) {
        S.fTitleFromText = 1;
        S.wLineState = 3;
      } else if (StartsWith(line, "Comment to ")) {
        const char* p = line + 11;
        S.dwCommentTo = Number(p);
        S.wLineState = 3;
      }
      break;
    case 3:
      S.wLineState = 4;
      break;
    case 11:
      if (S.wStyle == 0 && IsRun(line, len, '-', 26)) {
        S.fTitleFromText = 1;
        S.wLineState = 4;
      } else if (StartsWith(line, "There are more comments to ") ||
                 strcmp(line, "There are comments to this message.") == 0) {
        S.fTitleFromText = 1;
      } else if (StartsWith(line, "This is a comment to message ")) {
        const char* p = line + 29;
        S.dwCommentTo = Number(p);
      }
      break;
    case 10:
    case 20:
      if (!StartsWithI(line, "Comment to ")) S.wLineState = st == 10 ? 5 : 6;
      break;
    case 5:
      StateHeaders(line, len, true);
      break;
    case 6:
      StateHeaders(line, len, false);
      break;
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
      StateBlock(line, len);
      break;
    case 17:
    case 18:
    case 19:
      StateConference(line, len);
      break;
    default:
      break;
  }
}

void Gauge(WORD percent) {
  if (percent == R->wGauge) return;
  R->wGauge = percent;
  if (lpfnScratchpadGauge) lpfnScratchpadGauge(percent);
}

bool AskName(HWND parent, WORD fUsenet, char* name, size_t cb) {
  const char* key = fUsenet ? "usenetscratchpad" : "scratchpad";
  GetPrivateProfileString("Settings", key, "", name, (int)cb, szIniFile);
  if (!lpfnAskScratchpadName) return name[0] != 0;
  if (!lpfnAskScratchpadName(parent, fUsenet, name, cb)) return false;
  WritePrivateProfileString("Settings", key, name, szIniFile);
  return true;
}

void EnableFrame(BOOL fEnable) {
  if (hwndFrame && (void*)&EnableWindow != nullptr) EnableWindow(hwndFrame, fEnable);
}

}  // namespace

void ParseMailDate(LPCSTR v, LPDATEREC d, LPTIMEREC t) { ParseMailDateInto(v, d, t); }

BOOL ReadScratchpad(HWND hwndParent, LPCSTR lpszFile, WORD fUsenet) {
  S.hLastTopic = nullptr;
  if (lpfnStopSweeper) lpfnStopSweeper();
  char name[PATH_MAX_DOS];
  name[0] = 0;
  if (lpszFile && *lpszFile) {
    snprintf(name, sizeof name, "%s", lpszFile);
  } else if (!AskName(hwndParent, fUsenet, name, sizeof name)) {
    if (lpfnStartSweeper) lpfnStartSweeper();
    return FALSE;
  }
  if (lpfnUncompressDownload) lpfnUncompressDownload(hwndParent, name);
  HFILE h;
  for (;;) {
    h = _lopen(name, OF_READ);
    if (h != HFILE_ERROR) break;
    char msg[PATH_MAX_DOS + 40];
    FormatText(msg, sizeof msg, "Cannot open '%s'", name);
    if (!fAutoMode && ShowMessageBox(hwndParent, 434, msg, MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY) continue;
    if (fAutoMode || !lpfnAskScratchpadName || !AskName(hwndParent, fUsenet, name, sizeof name)) {
      if (lpfnStartSweeper) lpfnStartSweeper();
      return FALSE;
    }
    if (lpfnUncompressDownload) lpfnUncompressDownload(hwndParent, name);
  }

  EnableFrame(FALSE);
  S.fStopRequested = 0;
  READER reader;
  R = &reader;
  LONG size = _llseek(h, 0, 2);
  _llseek(h, 0, 0);
  reader.hFile = h;
  reader.dwSize = size > 0 ? (DWORD)size : 0;
  S.lpText = static_cast<char*>(AllocGlobalMem(TEXT_START));
  if (!S.lpText) {
    _lclose(h);
    EnableFrame(TRUE);
    ShowMessageBox(0, 420, "Out of memory", MB_OK | MB_ICONEXCLAMATION);
    R = nullptr;
    if (lpfnStartSweeper) lpfnStartSweeper();
    return FALSE;
  }
  reader.buf.resize(0x10000);
  S.dwCapacity = TEXT_START;
  S.wLineState = 0;
  S.wStyle = 1;
  S.fTitleFromText = 0;
  S.wStoreError = 0;
  S.wLabelMode = 4;
  DropJoinedFlags();
  ClearCounters();
  ResetItem();
  S.szConference[0] = S.szTopic[0] = 0;
  S.dwNumber = 0;
  Gauge(0);

  DWORD lines = 0;
  while (!S.fStopRequested && !S.wStoreError) {
    if (!NextLine()) break;
    if (reader.dwSize) Gauge((WORD)((double)reader.dwPos * (100.0 / reader.dwSize)));
    // The pump is cheap but not free: every few lines keeps the screen live.
    if ((++lines & 15) == 0) {
      if (!PumpMessage(0)) break;
    }
    if (lpfnScratchpadPoll) lpfnScratchpadPoll();
    if (S.fStopRequested) break;
    HandleLine(reader.line.c_str(), reader.line.size());
  }

  if (!S.fStopRequested && !S.wStoreError) {
    Gauge(100);
    if (S.dwTextLength) {
      if (S.wLabelMode == 4 && (S.wLineState == 4 || S.wLineState == 5 || S.wLineState == 6)) {
        Flush();
      } else if (S.wLineState >= 12 && S.wLineState <= 16) {
        Warn("The %s block ends without its end marker", kBlockNames[S.wLineState]);
      }
    }
  }
  S.dwTextLength = 0;
  if (!S.wStoreError) StoreDeferred();
  S.wLineState = 0;

  EnableFrame(TRUE);
  hwndStatusDlg = 0;
  BroadcastToMdiChildren(WM_SETVIEWMODE_SP, 0, 0);
  if (hwndFrame && (void*)&SendMessage != nullptr) SendMessage(hwndFrame, WM_UPDATEUNREAD, 0, 0);
  _lclose(h);
  FreeGlobalMem(S.lpText);
  S.lpText = nullptr;
  S.dwCapacity = 0;
  R = nullptr;
  if (lpfnStartSweeper) lpfnStartSweeper();

  // After a store error there is no save: what was stored before it still goes to
  // its files now.
  if (S.wStoreError) FlushTopicWrites();
  if (!S.wStoreError && !SaveDatabase()) {
    SpWriteErrorBox(szDataDir);
    S.wStoreError = 1;
  }
  if (S.fStopRequested) {
    const char* t = LoadText(7645);
    ShowMessageBox(hwndParent, 435, *t ? t : "Interrupted by user.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (S.wStoreError) {
    const char* t = LoadText(7643);
    ShowMessageBox(hwndParent, 431,
                   *t ? t
                      : "Uncorrected errors found while reading scratchpad. Some messages may be lost.\n\n"
                        "Correct the error and repeat the command.",
                   MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  return TRUE;
}

BOOL ReadDownloadedScratchpads(HWND hwndParent) {
  static const struct {
    const char* name;
    WORD fUsenet;
  } kFiles[] = {{"scratchp.rcv", 0}, {"scratchp.dat", 0}, {"usenet.dat", 1}, {"usenet.rcv", 1}};
  BOOL all = TRUE;
  for (const auto& f : kFiles) {
    OFSTRUCT of;
    if (OpenFile(f.name, &of, OF_EXIST) == HFILE_ERROR) continue;
    if (lpfnUncompressDownload) lpfnUncompressDownload(hwndParent, f.name);
    if (!ReadScratchpad(hwndParent, f.name, f.fUsenet)) {
      all = FALSE;
      continue;
    }
    if (BackupFile(f.name)) continue;
    // The file must not be read again next time, nor be lost: it stays as stem.BAK.
    char stem[9], bak[16];
    size_t n = 0;
    while (n < 8 && f.name[n] && f.name[n] != '.') {
      stem[n] = f.name[n];
      ++n;
    }
    stem[n] = 0;
    snprintf(bak, sizeof bak, "%s.BAK", stem);
    if (!fAutoMode) {
      const char* fmt = LoadText(7550);
      if (!*fmt)
        fmt = "File %s could not be archived. Check that the archive directory exists and that you have write "
              "permission for the directory.\n\nTivor will preserve the original %s file in %s.";
      char msg[400];
      FormatText(msg, sizeof msg, fmt, f.name, f.name, bak);
      ShowMessageBox(hwndParent, 549, msg, MB_OK | MB_ICONEXCLAMATION);
    }
    DosRemove(bak);
    DosRename(f.name, bak);
  }
  return all;
}
