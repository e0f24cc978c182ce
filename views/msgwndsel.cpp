// The word selected in the message window's text pane, and what the commands that
// start from it take.
#include <string.h>

#include "msgbase/alloc.h"
#include "msgbase/msgbase.h"
#include "res/msgwnd.h"
#include "views/msgnav.h"
#include "views/msgwnd.h"

namespace {

// The pane holds at most the 32 000 characters shown, so its positions fit a word.
constexpr UINT MAX_PANE = 0xFFF0;

bool EndsWord(char c) { return c == ' ' || c == '\r' || c == '\n'; }

}  // namespace

int SelectedWord(HWND hwnd, LPSTR lpszWord, int nMax) {
  if (!lpszWord) return 0;
  *lpszWord = 0;
  if (nMax <= 0 || !GetMessageWindowData(hwnd)) return 0;
  HWND text = GetDlgItem(hwnd, IDC_MW_TEXT);
  if (!text) return 0;
  DWORD sel = (DWORD)SendMessage(text, EM_GETSEL, 0, 0);
  UINT start = LOWORD(sel), end = HIWORD(sel);
  if (end > MAX_PANE) end = MAX_PANE;
  if (end < start + 2) return 0;
  // Only the text up to the end of the selection is read.
  auto* buf = static_cast<char*>(AllocMem((WORD)(end + 1)));
  if (!buf) return 0;
  UINT got = (UINT)GetWindowText(text, buf, (int)end + 1);
  if (got < end) end = got;
  while (start < end && buf[start] == ' ') ++start;
  int n = 0;
  if (end >= start + 2)
    for (UINT i = start; i < end && n < nMax && !EndsWord(buf[i]); ++i) lpszWord[n++] = buf[i];
  lpszWord[n] = 0;
  FreeMem(buf);
  return n;
}

BOOL MessageWindowStartName(HWND hwnd, LPSTR lpszName, size_t cbName) {
  if (!lpszName || !cbName) return FALSE;
  *lpszName = 0;
  MSGWNDDATA* d = GetMessageWindowData(hwnd);
  if (!d) return FALSE;
  char word[93];
  if (SelectedWord(hwnd, word, 92))
    lstrcpyn(lpszName, word, (int)cbName);
  else if (d->hTopic)
    lstrcpyn(lpszName, GETCONFERENCENAME(CONFERENCEFROMTOPIC(d->hTopic)), (int)cbName);
  return *lpszName != 0;
}

namespace {

// The topic a word names: "conference/topic", or a conference (its first topic), by
// their exact names; 0 when either does not exist.
HTOPIC NamedTopic(LPSTR lpszWord) {
  LPSTR slash = strchr(lpszWord, '/');
  if (slash) *slash = 0;
  HCONF c = OPENCONFERENCE(lpszWord);
  if (slash) *slash = '/';
  if (!c) return nullptr;
  return slash ? OPENTOPIC(c, slash + 1) : GETTOPIC(c, nullptr);
}

// The topic's first unread message when it has any, else its last one.
HMSG OpeningMessage(HTOPIC t, int order) {
  if (HMSG m = FirstUnreadOfTopic(t, order)) return m;
  return GETLASTMSG(t, order);
}

}  // namespace

HWND NewMessageWindow(HWND hwnd) {
  MSGWNDDATA* d = GetMessageWindowData(hwnd);
  if (!d) return 0;
  const int order = *MsgWndLinks.lpnViewMode;
  char word[93];
  HTOPIC t = SelectedWord(hwnd, word, 92) ? NamedTopic(word) : nullptr;
  if (!t && d->hTopic) {
    MSGPOS from{d->hTopic, nullptr}, to;
    if (MoveMessagePosition(9016, order, &from, &to) == MV_MOVED) t = to.hTopic;
  }
  if (!t) return 0;
  HWND h = OpenMessageWindow(t, OpeningMessage(t, order), TRUE);
  HWND last = *MsgWndLinks.lphwndLastMsgWnd;
  if (last && hwndMDIClient) SendMessage(hwndMDIClient, WM_MDIACTIVATE, (WPARAM)last, 0);
  return h;
}
