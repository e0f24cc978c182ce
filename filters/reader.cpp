// The reader: message files line by line through a machine of seven states, each
// message stored through the program's exports.
#include "filters/filter.h"

#include <tvmail.h>

#include "res/import.h"

#include <stdio.h>
#include <string.h>

// Reads message files and stores their messages through the FilterApi calls. WalkFolders goes
// through the subfolders, ImportFolder finds the files, ReadMessageFile sets up the buffers and
// ReadLines takes the lines from ReadLine through its states. Header parsers fill the one shared
// msg, Collect adds the text, and the next header or the end of the file makes FlushMessage store
// it. Because msg and FilterRun are shared, one import can run at a time. FilterApi has to be
// bound and FilterResetRun called before a walk, and FilterReleaseTopic after it.
FILTERAPI FilterApi;
FILTERRUN FilterRun;

namespace {

const DWORD kTextStart = 65520;
const DWORD kTextGrow = 2048;
const WORD kReadMax = 65280;
// The number mail is stored with unless its Message-Id supplies one.
const DWORD kNextNumber = 0xFFFFFFFFUL;
const UINT GGM_SETPOS_ = WM_USER;  // the gauge's position := wParam

FILTERMSG msg;
LPLINEREADER lpReader;

const char* const aMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}
// Moves p past the digits. Without a digit it returns 0 and leaves p in place, so a missing field
// reads as zero.
DWORD Number(const char*& p) {
  DWORD n = 0;
  while (IsDigit(*p)) n = n * 10 + DWORD(*p++ - '0');
  return n;
}
// Copies up to a stop character (or the end), keeping at most cbMax - 1.
const char* CopyUntil(const char* p, char stop, char* out, size_t cbMax) {
  // p runs on to the stop character even when the copy is cut, so the caller can parse on from
  // there.
  size_t n = 0;
  while (*p && *p != stop) {
    if (n + 1 < cbMax) out[n++] = *p;
    ++p;
  }
  out[n] = 0;
  return p;
}
bool StartsFold(const char* s, const char* prefix) {
  size_t n = strlen(prefix);
  return strlen(s) >= n && _strnicmp(s, prefix, n) == 0;
}
// 1 to 12, or 0 for an unknown word. Case has to match here; MonthFold ignores it.
int MonthExact(const char* word) {
  for (int i = 0; i < 12; ++i)
    if (strcmp(word, aMonths[i]) == 0) return i + 1;
  return 0;
}
int MonthFold(const char* word) {
  for (int i = 0; i < 12; ++i)
    if (lstrcmpi(word, aMonths[i]) == 0) return i + 1;
  return 0;
}

void ClearText() {
  msg.dwTextLength = 0;
  msg.dwCounted = 0;
}

// Appends the line with CR LF. dwCounted, which is held against the header's length, takes one
// byte per line end instead of two: a line of 10 characters adds 12 to the text and 11 to the
// count.
void Collect(const char* line) {
  DWORD len = DWORD(strlen(line));
  if (msg.dwTextLength + len + 2 > msg.cbText) {
    // Rounds the need up to whole steps of 2048: a line of 100 characters needs 102 bytes and adds
    // one step.
    DWORD want = msg.cbText + ((len + 2 + kTextGrow - 1) / kTextGrow) * kTextGrow;
    GlobalUnlock(msg.hText);
    HGLOBAL h = GlobalReAlloc(msg.hText, want, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (h) {
      msg.hText = h;
      msg.cbText = want;
    }
    // Locked again in both cases: a failed GlobalReAlloc leaves the old block valid, and a
    // successful one may have moved it.
    msg.lpText = static_cast<char FAR*>(GlobalLock(msg.hText));
    if (!h) return;  // no room: the line is not collected
  }
  memcpy(msg.lpText + msg.dwTextLength, line, len);
  msg.lpText[msg.dwTextLength + len] = '\r';
  msg.lpText[msg.dwTextLength + len + 1] = '\n';
  msg.dwTextLength += len + 2;
  msg.dwCounted += len + 1;
}

// "conf/topic [#]number[,]" with blanks after it; the rest of the line.
const char* ParsePlace(const char* p) {
  // From "tech/news #12, joe" this takes "tech", "news" and 12 and returns "joe". Longer names are
  // cut to 15 and 78 characters, but p still passes them whole.
  const char* slash = strchr(p, '/');
  if (slash) {
    size_t n = size_t(slash - p);
    if (n > 15) n = 15;
    memcpy(msg.szConference, p, n);
    msg.szConference[n] = 0;
    p = slash + 1;
    size_t t = 0;
    while (*p && !IsBlank(*p)) {
      if (t < 78) msg.szTopic[t++] = *p;
      ++p;
    }
    msg.szTopic[t] = 0;
  }
  p = SkipBlanks(p);
  if (*p == '#') ++p;
  msg.dwNumber = Number(p);
  if (*p == ',') ++p;
  return SkipBlanks(p);
}

// After ">>>": place, author up to "(", length, date and time, and an optional
// "c<number>". TRUE when the title comes from the first text line.
BOOL ParseThreadHeader(const char* p) {
  // "tech/news 12, joe(345,5Jan93 10:22 c7" gives author joe, length 345, 5 January 1993, 10:22
  // and a comment to 7.
  msg.date = DATEREC{};
  msg.time = TIMEREC{};
  msg.dwCommentTo = 0;
  p = ParsePlace(p);
  p = CopyUntil(p, '(', msg.szAuthor, sizeof msg.szAuthor);
  if (*p != '(') return FALSE;
  ++p;
  msg.dwLength = Number(p);
  if (*p) ++p;
  msg.date.wDay = WORD(Number(p));
  // Everything between day and year counts as the month: its first three characters are kept, and
  // an unknown name gives month 0.
  char month[4] = {};
  for (int i = 0; *p && !IsDigit(*p); ++p)
    if (i < 3) month[i++] = *p;
  msg.date.wMonth = WORD(MonthFold(month));
  msg.date.wYear = WORD(Number(p) + 1900);
  p = SkipBlanks(p);
  msg.time.wHour = WORD(Number(p));
  if (*p == ':') ++p;
  msg.time.wMinute = WORD(Number(p));
  p = SkipBlanks(p);
  // A comment keeps its empty title, so its first text line is not taken for one.
  if (*p == 'c') {
    ++p;
    msg.dwCommentTo = Number(p);
    return FALSE;
  }
  return TRUE;
}

// "Mon day hh:mm yy"
void ParseHeaderDate(const char* p) {
  // "Jan 5 10:22 93" gives 5 January 1993, 10:22. A single word with nothing after it leaves both
  // zero.
  msg.date = DATEREC{};
  msg.time = TIMEREC{};
  char word[4] = {};
  int i = 0;
  for (; *p && !IsBlank(*p); ++p)
    if (i < 3) word[i++] = *p;
  if (!*p) return;
  msg.date.wMonth = WORD(MonthExact(word));
  p = SkipBlanks(p);
  msg.date.wDay = WORD(Number(p));
  p = SkipBlanks(p);
  msg.time.wHour = WORD(Number(p));
  if (*p == ':') ++p;
  msg.time.wMinute = WORD(Number(p));
  p = SkipBlanks(p);
  msg.date.wYear = WORD(Number(p) + 1900);
}

// "[Wkd,] day Mon year hh:mm"
void ParseMailDate(const char* p) {
  msg.date = DATEREC{};
  msg.time = TIMEREC{};
  // A weekday is skipped up to its comma, so "Tue, 5 Jan 93 10:22" is read from the 5. With
  // neither a leading digit nor a comma the date stays zero.
  if (!IsDigit(*p)) {
    const char* comma = strchr(p, ',');
    if (!comma) return;
    p = SkipBlanks(comma + 1);
  }
  msg.date.wDay = WORD(Number(p));
  p = SkipBlanks(p);
  char word[30] = {};
  int i = 0;
  for (; *p && !IsBlank(*p); ++p)
    if (i < 29) word[i++] = *p;
  msg.date.wMonth = WORD(MonthExact(word));
  if (!*p) return;
  p = SkipBlanks(p);
  DWORD year = Number(p);
  // 93 becomes 1993, while 1993 stays as it is.
  msg.date.wYear = WORD(year < 100 ? year + 1900 : year);
  p = SkipBlanks(p);
  msg.time.wHour = WORD(Number(p));
  if (*p == ':') ++p;
  msg.time.wMinute = WORD(Number(p));
}

// An address: the name before the service's own domain, else the whole address.
void ParseAddress(const char* p) {
  p = SkipBlanks(p);
  // A quoted display name is passed over first, so blanks or a "<" inside it do no harm. An
  // unclosed quote leaves nothing to read and the author unchanged.
  if (*p == '"') {
    const char* close = strchr(p + 1, '"');
    p = close ? SkipBlanks(close + 1) : p + strlen(p);
  }
  char name[99];
  size_t n = 0;
  char end = ' ';
  for (; *p; ++p) {
    // Drops what was gathered so far and makes ">" the end, so "<joe@host>" yields joe@host.
    if (*p == '<') {
      n = 0;
      end = '>';
      continue;
    }
    if (*p == end || (end == ' ' && IsBlank(*p))) break;
    if (n < 98) name[n++] = *p;
  }
  name[n] = 0;
  if (char* at = strchr(name, '@'))
    if (lstrcmpi(at + 1, TIVOR_MAIL_DOMAIN) == 0) *at = 0;
  if (name[0]) snprintf(msg.szAuthor, sizeof msg.szAuthor, "%s", name);
}

// "<memo.N...>": N, or FALSE when the value is not the service's own.
BOOL MemoNumber(const char* p, DWORD* lpdw) {
  // The target is written only on success, so an earlier number survives a foreign id:
  // "memo.123.x" gives 123, "abc@host" changes nothing.
  if (!StartsFold(p, "memo.")) return FALSE;
  p += 5;
  if (!IsDigit(*p)) return FALSE;
  *lpdw = Number(p);
  return TRUE;
}
void ParseMessageId(const char* p) {
  p = SkipBlanks(p);
  char id[80];
  size_t n = 0;
  for (; *p; ++p) {
    if (*p == '<') {
      n = 0;
      continue;
    }
    if (*p == '>') break;
    if (n < 79) id[n++] = *p;
  }
  id[n] = 0;
  MemoNumber(id, &msg.dwNumber);
}
void ParseInReplyTo(const char* p) {
  p = SkipBlanks(p);
  if (*p == '<') ++p;
  // A number found among the headers ends the search; otherwise ReadLines also tries the first
  // line after them.
  if (MemoNumber(p, &msg.dwCommentTo)) msg.fScanInReplyTo = FALSE;
}

// "Name: value": the name (cut) and the value after the blanks.
const char* SplitHeader(const char* line, char* name, size_t cbName) {
  const char* colon = strchr(line, ':');
  if (!colon) return nullptr;
  size_t n = size_t(colon - line);
  // A cut name cannot match by accident: both callers keep at least 19 characters, and the longest
  // name they compare has 11.
  if (n > cbName - 1) n = cbName - 1;
  memcpy(name, line, n);
  name[n] = 0;
  return SkipBlanks(colon + 1);
}

// The separator-style header line after "==========". TRUE for mail.
BOOL ParseSeparatorHeader(const char* p) {
  // The message before has to be flushed first, as msg is overwritten from here on. "tech/news
  // #12, from joe, 345 chars, Jan 5 10:22 93" gives author joe and length 345, and the date is
  // read after the next comma.
  p = ParsePlace(p);
  while (*p && !IsBlank(*p)) ++p;  // "from"
  p = SkipBlanks(p);
  p = CopyUntil(p, ',', msg.szAuthor, sizeof msg.szAuthor);
  if (*p == ',') ++p;
  p = SkipBlanks(p);
  msg.dwLength = Number(p);
  const char* comma = strchr(p, ',');
  p = comma ? SkipBlanks(comma + 1) : p + strlen(p);
  msg.dwCommentTo = 0;
  ClearText();
  msg.fPending = TRUE;
  msg.szTitle[0] = 0;
  if (lstrcmpi(msg.szConference, "mail") == 0) {
    // Each mail starts clean: no title, date or time of the message before.
    msg.dwNumber = kNextNumber;
    msg.fScanInReplyTo = TRUE;
    msg.fTitleFromText = TRUE;
    msg.date = DATEREC{};
    msg.time = TIMEREC{};
    return TRUE;
  }
  ParseHeaderDate(p);
  msg.fTitleFromText = FALSE;
  msg.fScanInReplyTo = FALSE;
  return FALSE;
}

// Starts a message whose text follows its header line directly. The message before has to be
// flushed first, as its fields and text are lost here.
void StartThreadMessage(const char* line) {
  msg.fTitleFromText = ParseThreadHeader(line + 3);
  msg.fScanInReplyTo = FALSE;
  msg.szTitle[0] = 0;
  ClearText();
  msg.fPending = TRUE;
}

void ShowField(int id, LPCSTR text) {
  if (FilterRun.hwndStatus) SetDlgItemText(FilterRun.hwndStatus, id, text);
}

// The one mail conference, whatever the case of its name.
HCONF FindMailConference() {
  static const LPCSTR aNames[] = {TIVOR_MAIL_CONFERENCE, "mail", "MAIL"};
  for (LPCSTR name : aNames)
    if (HCONF c = FilterApi.lpfnOpenConference(name)) return c;
  // Reached when none of the fixed spellings opens; the walk compares without regard to case.
  if (FilterApi.lpfnGetConference && FilterApi.lpfnGetConferenceName)
    for (HCONF c = FilterApi.lpfnGetConference(nullptr); c; c = FilterApi.lpfnGetConference(c)) {
      LPSTR name = FilterApi.lpfnGetConferenceName(c);
      if (name && lstrcmpi(name, "mail") == 0) return c;
    }
  return nullptr;
}

HTOPIC hHeldTopic;

}  // namespace

void FilterReleaseTopic() {
  if (hHeldTopic) FilterApi.lpfnUnlockTopic(hHeldTopic);
  hHeldTopic = nullptr;
}

// Opens or creates the conference and topic, then hands msg to the program. The collected message
// is left as it is, so FlushMessage can call this again after a failure. Ending up without a
// topic, be it from a failed call or an empty name, is reported as CM_NOMEMORY.
int StoreMessage() {
  BOOL fMail = lstrcmpi(msg.szConference, "mail") == 0;
  HCONF c = fMail ? FindMailConference() : FilterApi.lpfnOpenConference(msg.szConference);
  if (!c && msg.szConference[0]) c = FilterApi.lpfnCreateConference(fMail ? TIVOR_MAIL_CONFERENCE : msg.szConference);
  HTOPIC t = nullptr;
  if (c && msg.szTopic[0]) {
    t = FilterApi.lpfnOpenTopic(c, msg.szTopic);
    if (!t) t = FilterApi.lpfnCreateTopic(c, msg.szTopic);
  }
  if (!t) return CM_NOMEMORY;
  // The topic being filled stays locked from one message to the next, so that
  // unlocking after each store does not unload it only to read it in again.
  if (t != hHeldTopic) {
    FilterApi.lpfnLockTopic(t);
    // Unlocks the topic held before and clears the handle, so the new one can only be noted after
    // it.
    FilterReleaseTopic();
    hHeldTopic = t;
  }
  // The progress fields follow the messages at most every tenth of a second: each
  // change repaints the dialog.
  static DWORD dwLastShown;
  DWORD now = GetTickCount();
  // The first message of a run is shown at once, whatever dwLastShown holds from an earlier run.
  // The unsigned difference stays right when the tick count wraps.
  if (FilterRun.dwStored == 0 || now - dwLastShown >= 100) {
    dwLastShown = now;
    ShowField(IDC_IMP_CONFERENCE, msg.szConference);
    ShowField(IDC_IMP_TOPIC, msg.szTopic);
#if FILTER_KIND != FILTER_BK2
    ShowField(IDC_IMP_AUTHOR, msg.szAuthor);
    char number[12];
    snprintf(number, sizeof number, "%lu", (unsigned long)msg.dwNumber);
    ShowField(IDC_IMP_MESSAGE, number);
#endif
  }
  // A second lock for the store itself, paired with the unlock below; the held one remains.
  FilterApi.lpfnLockTopic(t);
  HMSG h = nullptr;
  int r = FilterApi.lpfnCreateMsg(t, &h, msg.dwNumber, msg.dwCommentTo, msg.szTitle, msg.szAuthor, nullptr, &msg.date,
                                  &msg.time, msg.lpText, msg.dwTextLength);
  if (r == CM_OK && h) {
    if (FilterRun.szNickname[0] && lstrcmpi(msg.szAuthor, FilterRun.szNickname) == 0)
      FilterApi.lpfnMarkMsgPriority(h, 1);
#if FILTER_KIND != FILTER_BK2
    if (FilterRun.fMarkRead) FilterApi.lpfnMarkMsgRead(h, 1);
#endif
  }
  FilterApi.lpfnUnlockTopic(t);
  return r;
}

// 0 when the user gave up on a store that failed (the message is dropped).
BOOL FlushMessage() {
  if (!msg.fPending) return TRUE;
  BOOL ok = TRUE;
  // Retry runs the whole store again, including the opening of conference and topic.
  while (StoreMessage() != CM_OK) {
    if (MessageBox(GetFocus(), "Import error", nullptr, MB_ICONEXCLAMATION | MB_RETRYCANCEL) != IDRETRY) {
      ok = FALSE;
      ++FilterRun.dwDropped;
      break;
    }
  }
  if (ok) ++FilterRun.dwStored;
  // Cleared after a drop too, so that the next flush does not offer the same message again.
  msg.fPending = FALSE;
  ClearText();
  return ok;
}

void FilterResetRun() {
  FilterRun.fAbort = FALSE;
  FilterRun.fQuit = FALSE;
  FilterRun.dwStored = FilterRun.dwDropped = FilterRun.dwUnreadable = 0;
}

// lpszLine needs FILTER_LINE_MAX + 1 bytes. FALSE means the file ended with nothing gathered; an
// empty line gives TRUE and an empty string. The position is kept in the reader, so a line may
// span two buffer fills.
BOOL ReadLine(LPLINEREADER r, HFILE hFile, LPSTR lpszLine) {
  size_t n = 0;
  for (;;) {
    if (r->cbLeft == 0) {
      if (r->fEof) break;
      // One byte is held back for the terminator. A read error is treated like the end of the
      // file.
      UINT got = _lread(hFile, r->lpBuffer, r->cbBuffer - 1);
      if (got == HFILE_ERROR || got == 0) {
        r->fEof = TRUE;
        break;
      }
      r->lpBuffer[got] = 0;
      r->lpNext = r->lpBuffer;
      r->cbLeft = got;
    }
    char c = *r->lpNext;
    // The flag outlives the call and the buffer, so a CR LF pair split over two reads still counts
    // as one line end.
    if (r->fSkipLf) {
      r->fSkipLf = FALSE;
      if (c == '\n') {
        ++r->lpNext;
        --r->cbLeft;
        ++r->dwConsumed;
        continue;
      }
    }
    if (c == '\r' || c == '\n') {
      ++r->lpNext;
      --r->cbLeft;
      ++r->dwConsumed;
      r->fSkipLf = c == '\r';
      lpszLine[n] = 0;
      return TRUE;
    }
    // Tested after the line ends, so a line of exactly 140 characters leaves no empty line behind.
    // One of 200 comes back as 140 and 60.
    if (n == FILTER_LINE_MAX) break;  // the rest comes back as the next line
    lpszLine[n++] = c;
    ++r->lpNext;
    --r->cbLeft;
    ++r->dwConsumed;
  }
  lpszLine[n] = 0;
  return n > 0;
}

namespace {

// One round of the message loop, keeping a quit request for the end of the run.
void PumpOnce() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    // This stops the pump but not the import.
    if (m.message == WM_QUIT) {
      FilterRun.fQuit = TRUE;
      FilterRun.nQuitCode = int(m.wParam);
      break;
    }
    // Gives the progress dialog its keyboard handling; a message it has taken must not be
    // dispatched again.
    if (FilterRun.hwndStatus && IsDialogMessage(FilterRun.hwndStatus, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

void Gauge(int percent) {
  if (FilterRun.hwndStatus) SendDlgItemMessage(FilterRun.hwndStatus, IDC_IMP_GAUGE, GGM_SETPOS_, WPARAM(percent), 0);
}

BOOL IsSeparator(const char* line) { return strcmp(line, "==========") == 0; }

// State 0 seeks the first header, 1 takes the header after a separator, 2 and 3 pass the two lines
// below it, 4 collects text, 5 reads mail headers and 6 the lines before them. Mail goes 1, 6, 5,
// 4, other separator messages 1, 2, 3, 4, and ">>>" messages go straight to 4.
void ReadLines(HFILE h) {
  char line[FILTER_LINE_MAX + 1];
  int state = 0;
  int lastPercent = -1;
  while (!FilterRun.fAbort) {
    if (!ReadLine(lpReader, h, line)) break;
    if (lpReader->dwFileSize) {
      int percent = int(double(lpReader->dwConsumed) * (100.0 / double(lpReader->dwFileSize)));
      // The gauge is sent a position only when the whole percent changes, not for every line.
      if (percent != lastPercent) {
        Gauge(percent);
        lastPercent = percent;
      }
    }
    PumpOnce();
    // PumpOnce may have run PARSESTATUS, so the flag is tested again before the line is used.
    if (FilterRun.fAbort) break;
    switch (state) {
      case 0:
        if (IsSeparator(line)) {
          state = 1;
        } else if (strncmp(line, ">>>", 3) == 0) {
          // A message the user dropped does not take the next one with it.
          FlushMessage();
          StartThreadMessage(line);
          state = 4;
        }
        break;
      case 1:
        // The header is parsed whether or not the message before could be stored.
        FlushMessage();
        state = ParseSeparatorHeader(line) ? 6 : 2;
        break;
      case 2:
        if (strcmp(line, "Comments.") == 0) {
          msg.fTitleFromText = TRUE;
        } else if (strlen(line) > 11 && StartsFold(line, "Comment to ")) {
          const char* p = line + 11;
          msg.dwCommentTo = Number(p);
        }
        state = 3;
        break;
      case 3:
        state = 4;
        break;
      case 4:
        // Within the declared length a line is text even if it looks like a header. With length 25
        // and lines of 10 characters the count goes 11, 22, 33: the third line is still collected,
        // and the fourth is checked for a header.
        if (msg.fPending && msg.dwCounted < msg.dwLength) {
          if (msg.fTitleFromText) {
            snprintf(msg.szTitle, sizeof msg.szTitle, "%.80s", line);
            msg.fTitleFromText = FALSE;
          }
          if (msg.fScanInReplyTo) {
            char name[20];
            if (const char* v = SplitHeader(line, name, sizeof name))
              if (lstrcmpi(name, "In-Reply-To") == 0) ParseInReplyTo(v);
            // Only the first line gets this check, whether or not it matched.
            msg.fScanInReplyTo = FALSE;
          }
          Collect(line);
        } else if (strncmp(line, ">>>", 3) == 0) {
          FlushMessage();
          StartThreadMessage(line);
        } else if (IsSeparator(line)) {
          state = 1;
        }
        break;
      // Mail headers are kept as part of the text and counted too; a blank line ends them.
      case 5: {
        Collect(line);
        const char* p = SkipBlanks(line);
        if (!*p) {
          if (msg.fTitleFromText) {
            strcpy(msg.szTitle, "*** NO TITLE ***");
            msg.fTitleFromText = FALSE;
          }
          state = 4;
          break;
        }
        char name[21];
        const char* v = SplitHeader(line, name, sizeof name);
        if (!v) break;
        if (lstrcmpi(name, "Date") == 0) {
          ParseMailDate(v);
        } else if (lstrcmpi(name, "From") == 0) {
          // From serves only when the separator header gave no author, while Reply-To may replace
          // the one already there.
          if (!msg.szAuthor[0]) ParseAddress(v);
        } else if (lstrcmpi(name, "Reply-To") == 0) {
          ParseAddress(v);
        } else if (lstrcmpi(name, "Message-Id") == 0) {
          ParseMessageId(v);
        } else if (lstrcmpi(name, "In-Reply-To") == 0) {
          ParseInReplyTo(v);
        } else if (lstrcmpi(name, "Subject") == 0) {
          snprintf(msg.szTitle, sizeof msg.szTitle, "%.79s", v);
          msg.fTitleFromText = FALSE;
        }
        break;
      }
      case 6:
        // The line that ends this state is itself dropped; headers are read from the one after it.
        if (!StartsFold(line, "Comment to ")) state = 5;
        break;
    }
  }
  // No header follows the last message, so it is stored here. After an abort it is discarded
  // instead.
  if (!FilterRun.fAbort && msg.fPending) {
    Gauge(100);
    FlushMessage();
  }
  msg.fPending = FALSE;
}

BOOL Exists(LPCSTR path) {
  struct find_t f;
  return _dos_findfirst(path, _A_NORMAL | _A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_ARCH | _A_SUBDIR, &f) == 0;
}

}  // namespace

int ReadMessageFile(HWND hwndOwner, LPCSTR lpszFile) {
  HFILE h = _lopen(lpszFile, OF_READ);
  if (h == HFILE_ERROR) {
    // One unreadable file is told about; the rest are still imported.
    ++FilterRun.dwUnreadable;
    char text[200];
    snprintf(text, sizeof text, "Cannot open '%s'", lpszFile);
    MessageBox(hwndOwner, text, "Import", MB_OK | MB_ICONEXCLAMATION);
    return 1;
  }
  LONG size = _llseek(h, 0, 2);
  _llseek(h, 0, 0);
  LINEREADER reader{};
  reader.dwFileSize = size > 0 ? DWORD(size) : 0;
  // A file of 1000 bytes gets 1001 and is read in one go; a large one is read 65280 bytes at a
  // time, and 65281 still fits a WORD.
  reader.cbBuffer = WORD((reader.dwFileSize < kReadMax ? reader.dwFileSize : kReadMax) + 1);
  // An empty file would otherwise leave ReadLine no byte to ask for.
  if (reader.cbBuffer < 2) reader.cbBuffer = 2;
  HGLOBAL hBuffer = GlobalAlloc(GMEM_FIXED, reader.cbBuffer);
  msg.hText = GlobalAlloc(GHND, kTextStart);
  // One of the two may have succeeded. The 0 returned here ends the whole walk, unlike a file that
  // cannot be opened.
  if (!hBuffer || !msg.hText) {
    if (hBuffer) GlobalFree(hBuffer);
    if (msg.hText) GlobalFree(msg.hText);
    msg.hText = 0;
    _lclose(h);
    MessageBox(hwndOwner, "Out of memory", nullptr, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  reader.lpBuffer = static_cast<char FAR*>(GlobalLock(hBuffer));
  reader.lpNext = reader.lpBuffer;
  msg.lpText = static_cast<char FAR*>(GlobalLock(msg.hText));
  msg.cbText = kTextStart;
  msg.fPending = FALSE;
  ClearText();
  lpReader = &reader;
  Gauge(0);
  ReadLines(h);
  // The reader lives in this call's stack frame, so the shared pointer must not outlast it.
  lpReader = nullptr;
  _lclose(h);
  GlobalUnlock(hBuffer);
  GlobalFree(hBuffer);
  GlobalUnlock(msg.hText);
  GlobalFree(msg.hText);
  msg.hText = 0;
  msg.lpText = nullptr;
  return 1;
}

int ImportFolder(HWND hwndOwner, LPCSTR lpszFolder) {
  char pattern[300];
  snprintf(pattern, sizeof pattern, "%s\\*.THR", lpszFolder);
  struct find_t f;
  for (unsigned e = _dos_findfirst(pattern, _A_NORMAL | _A_RDONLY | _A_ARCH, &f); e == 0; e = _dos_findnext(&f)) {
    if (FilterRun.fAbort) return 0;
    if (f.attrib & _A_SUBDIR) continue;
    char base[13];
    CopyUntil(f.name, '.', base, sizeof base);
    char file[300];
    snprintf(file, sizeof file, "%s\\%s", lpszFolder, base);
    if (!Exists(file)) {
      // For ABC.THR the file ABC is tried first, then ABC.r; the .THR file only supplies the name
      // and is not read.
      snprintf(file, sizeof file, "%s\\%s.r", lpszFolder, base);
      if (!Exists(file)) continue;
    }
    if (!ReadMessageFile(hwndOwner, file)) return 0;
  }
  return FilterRun.fAbort ? 0 : 1;
}

// Goes one level deep; files lying directly in lpszFolder are not imported. A 0 from ImportFolder,
// for an abort or lack of memory, ends the walk.
void WalkFolders(HWND hwndOwner, LPCSTR lpszFolder) {
  char pattern[300];
  snprintf(pattern, sizeof pattern, "%s\\*.*", lpszFolder);
  struct find_t f;
  for (unsigned e = _dos_findfirst(pattern, _A_SUBDIR, &f); e == 0; e = _dos_findnext(&f)) {
    // A search with _A_SUBDIR returns normal files as well as folders, so they are sorted out
    // here.
    if (!(f.attrib & _A_SUBDIR) || strcmp(f.name, ".") == 0 || strcmp(f.name, "..") == 0) continue;
    char folder[300];
    snprintf(folder, sizeof folder, "%s\\%s", lpszFolder, f.name);
    if (!ImportFolder(hwndOwner, folder)) break;
  }
}
