// The message list's rows, column widths and the information bar's text.
#include "views/msgrows.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "msgbase/dates.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "res/msgwnd.h"

// Turns a message into what its list row and the information bar show, without drawing.
// GetMessageRowState copies what matters into a plain struct, and GetMessageRowLook derives glyph
// cells, colour, indent and number text from that struct alone, so the state must be filled first.
// Column widths go to and from the ini file as comma-separated text, under one key for mail-like
// topics and another for the rest. The information bar text carries its font changes as embedded
// bytes, which SplitInfoBarText cuts into runs.
void GetMessageRowState(HMSG hMsg, int nViewMode, MSGROWSTATE* s) {
  memset(s, 0, sizeof *s);
  s->dwNumber = hMsg->rec.dwNumber;
  s->wAttr = hMsg->rec.wAttr;
  s->fThreadMode = nViewMode == MO_REFERENCE || nViewMode == MO_ROOTS;
  s->fPriorityOnly = nViewMode == MO_PRIORITY;
  s->dwDepth = s->fThreadMode ? hMsg->dwDepth : 0;
  // Tests the message's own depth, since s->dwDepth is also 0 for comments outside the thread
  // orders. For a comment these flags stay zero.
  if (hMsg->dwDepth == 0) {
    s->fHasComments = hMsg->dwComments != 0;
    s->fExpanded = hMsg->wExpanded != 0;
    s->fThreadUnread = hMsg->dwUnread != 0;
    s->fThreadPriority = hMsg->dwPriority != 0;
    s->fOrphan = hMsg->rec.dwCommentTo != 0;
  }
  char szAuthor[sizeof hMsg->rec.szAuthor + 1];
  // The author field may be full with no terminating zero, so it is copied into a buffer one byte
  // longer.
  memcpy(szAuthor, hMsg->rec.szAuthor, sizeof hMsg->rec.szAuthor);
  szAuthor[sizeof hMsg->rec.szAuthor] = 0;
  s->fOwn = IsOwnAddress(szAuthor);
}

void GetMessageRowLook(const MSGROWSTATE* s, BOOL fSelected, MSGROWLOOK* l) {
  memset(l, 0, sizeof *l);
  const WORD a = s->wAttr;
  const BOOL fRoot = s->dwDepth == 0;
  l->fSelected = fSelected;
  l->fBold = fRoot;
  l->nTextColour = fSelected ? MRC_HIGHLIGHTTEXT : MRC_NORMAL;
  // Later tests win: marked over ignored over own over priority. Each also replaces the highlight
  // text colour of a selected row.
  if ((a & MA_PRIORITY) && !s->fPriorityOnly) l->nTextColour = MRC_PRIORITY;
  if (s->fOwn) l->nTextColour = MRC_AUTHOR;
  if (a & MA_IGNORED) l->nTextColour = MRC_IGNORED;
  if (a & MA_MARKED) l->nTextColour = MRC_MARKED;
  // The first 32 pixels hold two 16-pixel glyph cells. In a thread order, depth 3 gives 32 + 12 =
  // 44.
  l->cxIndent = s->fThreadMode ? 32 + 4 * (int)s->dwDepth : 32;
  // Only one state glyph fits, so the first match wins: a message both locked and deleted shows
  // the lock.
  if (a & MA_READLOCK)
    l->nIconCell = MLC_READLOCK;
  else if (a & MA_DELETED)
    l->nIconCell = MLC_DELETED;
  else if (a & MA_KEEP)
    l->nIconCell = MLC_KEEP;
  else if (!(a & MA_READ))
    l->nIconCell = MLC_UNREAD;
  else if (a & MA_WITHDRAWN)
    l->nIconCell = MLC_WITHDRAWN;
  else
    l->nIconCell = MLC_NONE;
  l->nBoxCell = MLC_NONE;
  if (s->fThreadMode && fRoot && s->fHasComments) {
    l->nBoxCell = s->fExpanded ? MLC_OPENTHREAD : MLC_CLOSEDTHREAD;
    // A closed thread hides its comments, so their unread and priority state shows on the root
    // instead.
    if (!s->fExpanded) {
      l->fUnreadOverlay = s->fThreadUnread;
      if (s->fThreadPriority && !(a & MA_MARKED)) l->nTextColour = MRC_PRIORITY;
    }
  }
  if (s->fThreadMode && fRoot && s->fOrphan) {
    snprintf(l->szNumber, sizeof l->szNumber, "...%lu", (unsigned long)s->dwNumber);
    l->fNumberBold = TRUE;
  } else {
    snprintf(l->szNumber, sizeof l->szNumber, "%lu", (unsigned long)s->dwNumber);
    l->fNumberBold = l->fBold;
  }
}

int NumberTextLeft(int xIndent, int xColumnRight, int cxText) {
  // With an indent of 44, a right edge of 89 and a text 50 wide, 50 is more than 41, so the text
  // starts at 89 - 50 - 4 = 35.
  if (cxText > xColumnRight - xIndent - 4) return xColumnRight - cxText - 4;
  return xIndent;
}

void ParseColumnWidths(LPCSTR lpszText, BOOL fMail, int aWidths[3]) {
  aWidths[0] = 90;
  aWidths[1] = fMail ? 200 : 120;
  aWidths[2] = 600;
  const char* p = lpszText ? lpszText : "";
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    long v = strtol(p, &end, 10);
    if (end == p) break;
    // A number out of range keeps its default but parsing goes on: "100, 99999,500" gives 100, 120
    // and 500 for a topic that is not mail. The limit lets the widths fit in a short for the
    // header bar.
    if (v >= 0 && v <= 0x7FFF) aWidths[i] = (int)v;
    p = end;
    while (*p == ' ') ++p;
    if (*p != ',') break;
    ++p;
  }
}

static LPCSTR ColumnKey(BOOL fMail) { return fMail ? "mail_headers" : "headers"; }

void ReadColumnWidths(BOOL fMail, int aWidths[3]) {
  char sz[41];
  GetPrivateProfileString("Settings", ColumnKey(fMail), "", sz, sizeof sz, szIniFile);
  ParseColumnWidths(sz, fMail, aWidths);
}

void WriteColumnWidths(BOOL fMail, const int aWidths[3]) {
  char sz[41];
  snprintf(sz, sizeof sz, "%d,%d,%d", aWidths[0], aWidths[1], aWidths[2]);
  WritePrivateProfileString("Settings", ColumnKey(fMail), sz, szIniFile);
}

BOOL UsesMailColumns(HTOPIC hTopic) {
  if (!hTopic) return FALSE;
  HCONF c = CONFERENCEFROMTOPIC(hTopic);
  return IsMailConference(c) || IsUsenetConference(c);
}

void FormatInfoBarText(HMSG hMsg, LPSTR lpszOut, size_t cbOut) {
  if (!hMsg) {
    FormatInfoBarTextFrom(nullptr, lpszOut, cbOut);
    return;
  }
  MSGINFO i;
  GETMSGINFO(hMsg, &i);
  FormatInfoBarTextFrom(&i, lpszOut, cbOut);
}

void FormatInfoBarTextFrom(const MSGINFO* i, LPSTR lpszOut, size_t cbOut) {
  if (!cbOut) return;
  if (!i) {
    snprintf(lpszOut, cbOut, "%s", LoadText(IDS_MW_NOMESSAGES));
    return;
  }
  DATEREC d;
  TIMEREC t;
  UnpackDate(i->wDate, &d);
  UnpackTime(i->wTime, &t);
  char szDate[DATE_TEXT_MAX];
  FormatShortDate(&d, szDate);
  char szAuthor[sizeof i->szAuthor + 1];
  memcpy(szAuthor, i->szAuthor, sizeof i->szAuthor);
  szAuthor[sizeof i->szAuthor] = 0;
  size_t n = 0;
  auto add = [&](const char* fmt, auto... args) {
    if (n >= cbOut) return;
    int r = snprintf(lpszOut + n, cbOut - n, fmt, args...);
    // snprintf returns the length it wanted, not what it wrote. After a cut, n stops at cbOut - 1,
    // on the terminating zero, and later pieces add nothing.
    if (r > 0) n += (size_t)r < cbOut - n ? (size_t)r : cbOut - n - 1;
  };
  add("Message \x07%lu\x06 from \x07%s\x06 ", (unsigned long)i->dwNumber, szAuthor);
  add("on \x07%s\x06 at \x07%2.2d:%2.2d\x06.", szDate, (int)t.wHour, (int)t.wMinute);
  if (i->dwCommentTo) add("  Comment to message \x07%lu\x06.", (unsigned long)i->dwCommentTo);
  // The text for one message is split into two literals because \x07 followed directly by 1 would
  // be read as the single escape \x071.
  if (i->dwTopicUnread == 0)
    add("%s", LoadText(IDS_MW_NOUNREADINTOPIC));
  else if (i->dwTopicUnread == 1)
    add("%s",
        "  \x07"
        "1\x06 unread message in topic.");
  else
    add("  \x07%lu\x06 unread messages in topic.", (unsigned long)i->dwTopicUnread);
}

int SplitInfoBarText(LPCSTR lpszText, INFORUN* lpRuns, int nMax) {
  int n = 0, start = 0;
  BOOL fBold = FALSE;
  for (int i = 0;; ++i) {
    char ch = lpszText[i];
    if (ch == 0 || ch == IB_BOLD || ch == IB_NORMAL) {
      // For "a", byte 7, "b", byte 6 the runs are {0, 1, FALSE} and {2, 1, TRUE}. Runs beyond nMax
      // are dropped.
      if (i > start && n < nMax) lpRuns[n++] = INFORUN{start, i - start, fBold};
      if (ch == 0) break;
      fBold = ch == IB_BOLD;
      start = i + 1;
    }
  }
  return n;
}
