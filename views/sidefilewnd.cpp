/*
 * Does the shared work of the side windows: picks fonts, queues records after a question, opens
 * MDI children, draws list rows, prepares text for edit controls and printing, and finds the topic
 * a command acts on. The shell connects to it through the pointer variables at the top; the font
 * setting and the printer may be null, and the functions using them test for that. FillSideRow
 * must run before DrawSideText, because it leaves the text colour and background mode in the
 * device context. Printing takes the lines from the first kind of window that recognises the
 * handle and feeds them to the shell's printer through a callback.
 */
#include "views/sidefilewnd.h"

#include "views/basedlg.h"
#include <cstdarg>
#include <cstdio>

#include "msgbase/dates.h"
#include "shell/controls/tivorfont.h"
#include "res/conflist.h"
#include "shell/controls/tabbar.h"
#include "views/addrbookui.h"
#include "views/conflist.h"

const BOOL* lpfSideStdFont;
BOOL(FAR* lpfnSideFrameClosing)();

namespace {
// Zero-filled at start, and a zero width or height makes CreateSideMdiChild fall back to the
// default position and size.
WINPLACEMENT wpVabHelp, wpResume, wpFileList, wpIndex;
}

WINPLACEMENT* lpwpVabHelpWnd = &wpVabHelp;
WINPLACEMENT* lpwpResumeWnd = &wpResume;
WINPLACEMENT* lpwpFileListWnd = &wpFileList;
WINPLACEMENT* lpwpIndexWnd = &wpIndex;

HFONT SideFont(int nFont) { return lpfnGetTivorFont(nFont); }

// The setting is read through the pointer at each call, so a change shows with the next font asked
// for.
HFONT SideRowFont(BOOL fBold) {
  if (lpfSideStdFont && *lpfSideStdFont) return SideFont(fBold ? SWF_SYSTEM : SWF_HELV10);
  return SideFont(fBold ? SWF_SMALLBOLD : SWF_SMALL);
}

// Measures on a screen DC; with a null font the result is the height of the font that DC comes
// with.
int SideFontHeight(HFONT hFont, BOOL fLeading) {
  HDC hdc = GetDC(0);
  HFONT old = hFont ? HFONT(SelectObject(hdc, hFont)) : HFONT(0);
  TEXTMETRIC tm;
  GetTextMetrics(hdc, &tm);
  if (old) SelectObject(hdc, old);
  ReleaseDC(0, hdc);
  return tm.tmHeight + (fLeading ? tm.tmExternalLeading : 0);
}

HOBJECT QueueObject(LPCVOID lpRecord) { return PUTOBJECT(nullptr, lpRecord, nullptr); }

HOBJECT QueueReplacing(LPCVOID lpRecord) {
  if (HOBJECT h = FINDOBJECT(lpRecord)) REMOVEOBJECT(h);
  return PUTOBJECT(nullptr, lpRecord, nullptr);
}

// FALSE covers three cases: already queued, answered with anything but Yes, and a failed queuing.
// Null a1 and a2 become empty strings because both are always passed on as arguments for the
// texts.
BOOL OfferToQueue(HWND owner, LPCVOID rec, UINT uQueued, int nQueuedHelp, UINT uAsk, int nAskHelp, LPCSTR a1,
                  LPCSTR a2) {
  if (FINDOBJECT(rec)) {
    ShowTextBox(owner, nQueuedHelp, MB_OK | MB_ICONINFORMATION, uQueued, a1 ? a1 : "", a2 ? a2 : "");
    return FALSE;
  }
  if (ShowTextBox(owner, nAskHelp, MB_YESNO | MB_ICONQUESTION, uAsk, a1 ? a1 : "", a2 ? a2 : "") != IDYES) return FALSE;
  return QueueObject(rec) != nullptr;
}

BOOL RegisterSideClass(LPCSTR lpszClass, WNDPROC lpfnProc) {
  return RegisterMdiWindowClass(hInst, lpszClass, lpfnProc);
}

HWND ActiveMdiChild() { return hwndMDIClient ? HWND(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0)) : HWND(0); }

HWND CreateSideMdiChild(LPCSTR lpszClass, WNDPROC lpfnProc, const WINPLACEMENT* wp, LPVOID lpParam) {
  if (!hwndMDIClient || !RegisterSideClass(lpszClass, lpfnProc)) return 0;
  // A placement counts only with a positive width and height; otherwise all four values are left
  // to Windows, never some of them.
  BOOL placed = wp && wp->cx > 0 && wp->cy > 0;
  HWND active = ActiveMdiChild();
  DWORD state = active && IsZoomed(active) ? WS_MAXIMIZE : 0;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                WS_MAXIMIZEBOX | state;
  MDICREATESTRUCT mcs{lpszClass,
                      "",
                      hInst,
                      placed ? wp->x : CW_USEDEFAULT,
                      placed ? wp->y : CW_USEDEFAULT,
                      placed ? wp->cx : CW_USEDEFAULT,
                      placed ? wp->cy : CW_USEDEFAULT,
                      style,
                      LPARAM(lpParam)};
  return HWND(SendMessage(hwndMDIClient, WM_MDICREATE, 0, LPARAM(&mcs)));
}

// The colours and the transparent mode stay set in the DC on return, so that text drawn next
// matches the row and does not paint boxes over the fill.
void FillSideRow(const DRAWITEMSTRUCT FAR* d, BOOL fHighlight) {
  HBRUSH br = CreateSolidBrush(GetSysColor(fHighlight ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  FillRect(d->hDC, &d->rcItem, br);
  DeleteObject(br);
  SetBkMode(d->hDC, TRANSPARENT);
  SetTextColor(d->hDC, GetSysColor(fHighlight ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
}

// The rectangle clips at xRight, so a long text cannot run into the next column.
void DrawSideText(HDC hdc, LPCSTR lpszText, int x, int xRight, const RECT* rc) {
  RECT r{x, rc->top, xRight, rc->bottom};
  DrawText(hdc, lpszText, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
}

int ItemLeftIn(HWND hDlg, int nId, HWND hwndIn) {
  HWND h = GetDlgItem(hDlg, nId);
  if (!h) return 0;
  RECT rc;
  GetWindowRect(h, &rc);
  POINT pt{rc.left, rc.top};
  ScreenToClient(hwndIn, &pt);
  return pt.x;
}

// The loaded string is itself the format and must take exactly two strings, the date first and
// then the time. A result longer than cb is cut.
void FormatUpdated(UINT uText, WORD wDate, WORD wTime, LPSTR out, size_t cb) {
  DATEREC d;
  TIMEREC t;
  UnpackDate(wDate, &d);
  UnpackTime(wTime, &t);
  char date[DATE_TEXT_MAX], time[TIME_TEXT_MAX];
  FormatLongDate(&d, date);
  FormatTime(&t, time);
  snprintf(out, cb, LoadText(uText), date, time);
}

BOOL SideFileTime(LPCSTR lpszName, int nFolder, WORD* lpwDate, WORD* lpwTime) {
  *lpwDate = *lpwTime = 0;
  HFILE h = TVOPENFILE(lpszName, nFolder, OF_READ);
  if (h == HFILE_ERROR) return FALSE;
  TV_GETFILETIME(h, lpwDate, lpwTime);
  _lclose(h);
  return TRUE;
}

// A zero byte becomes a space, since SetEditText and the controls take the text as a
// zero-terminated string and would stop there. For example "a\nb\r\n" becomes "a\r\nb\r\n": only
// the first LF lacks its CR.
std::string CrLfText(const char* p, DWORD n) {
  std::string s;
  s.reserve(n + n / 16);
  for (DWORD i = 0; i < n; ++i) {
    if (p[i] == '\n' && (i == 0 || p[i - 1] != '\r')) s += '\r';
    s += p[i] ? p[i] : ' ';
  }
  return s;
}

int (*lpfnSidePrintLines)(HWND, LPCSTR, const LOGFONT*, SIDEPRINTLINE, void*);

// Cuts at each LF and drops all CRs before it, so "a\r\r\nb\r\n" gives "a" and "b". A final line
// end adds no empty line, while blank lines in between are kept as empty strings.
void SplitTextLines(const std::string& text, std::vector<std::string>* out) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    out->push_back(line);
    at = end + 1;
  }
}

BOOL PrintSideWindow(HWND hwnd) {
  std::vector<std::string> lines;
  if (!HelpWindowLines(hwnd, &lines) && !ResumeWindowLines(hwnd, &lines) && !FileListWindowLines(hwnd, &lines) &&
      !IndexWindowLines(hwnd, &lines))
    return FALSE;
  // Without a printer the answer is 0 even for a side window. Once the printer is called the
  // answer is 1, whether it printed or was cancelled.
  if (!lpfnSidePrintLines) return FALSE;
  char title[100];
  GetWindowText(hwnd, title, sizeof title);
  LOGFONT lf{};
  if (HFONT f = SideFont(SWF_MESSAGE)) GetObject(f, sizeof lf, &lf);
  // The title, font and lines are locals, so the printer must be done with them when it returns.
  // The lambda captures nothing, as it has to convert to a plain function pointer; the lines reach
  // it through v.
  lpfnSidePrintLines(
      hwnd, title, &lf,
      [](int n, void* v) -> LPCSTR {
        auto* l = static_cast<std::vector<std::string>*>(v);
        return n >= 0 && size_t(n) < l->size() ? (*l)[size_t(n)].c_str() : nullptr;
      },
      &lines);
  return TRUE;
}

HTOPIC SideCurrentTopic(HCONF* lphConf) {
  *lphConf = nullptr;
  // While the Conference List is active its selection alone decides: with no usable row the result
  // is null, and the current message is not consulted.
  if (hwndConfList && ActiveMdiChild() == hwndConfList) {
    HWND list = GetDlgItem(hwndConfList, IDC_CL_LIST);
    LRESULT row = SendMessage(list, LB_GETCURSEL, 0, 0);
    CONFLISTITEM FAR* item = row == LB_ERR ? nullptr : ConfListItem(list, int(row));
    if (item && item->wKind == CLK_TOPIC) {
      auto t = static_cast<HTOPIC>(item->hNode);
      *lphConf = CONFERENCEFROMTOPIC(t);
      return t;
    }
    // A conference row fills in the conference but still returns a null topic, so callers must
    // look at both.
    if (item && item->wKind == CLK_CONF) *lphConf = static_cast<HCONF>(item->hNode);
    return nullptr;
  }
  CURMSG cur{};
  GETCURRENTMSG(&cur);
  *lphConf = cur.hTopic ? CONFERENCEFROMTOPIC(cur.hTopic) : cur.hConf;
  return cur.hTopic;
}

void RegisterSideControls() {
  WNDCLASS wc;
  if (!GetClassInfo(hInst, "tivor_tabbar", &wc)) RegisterTabBarClass(hInst);
}

// Tries the whole text first and then ever shorter beginnings. FALSE means cut or emptied, not
// that nothing is shown.
BOOL SetEditText(HWND edit, const std::string& text) {
  if (SendMessage(edit, WM_SETTEXT, 0, LPARAM(text.c_str())) || text.empty()) return TRUE;
  size_t keep = text.size();
  while (keep > 0) {
    // Each try gives up about an eighth and then goes back to a line end: of 40000 refused
    // characters, the next try ends just after the last CR LF that starts at or before 35000. With
    // no line end there, keep becomes 0 and the control is emptied.
    keep = keep - keep / 8;
    size_t eol = text.rfind("\r\n", keep);
    keep = eol == std::string::npos ? 0 : eol + 2;
    if (keep && SendMessage(edit, WM_SETTEXT, 0, LPARAM(text.substr(0, keep).c_str()))) return FALSE;
  }
  SendMessage(edit, WM_SETTEXT, 0, LPARAM(""));
  return FALSE;
}

// The child is recognised by its window class name, so renaming either class means changing it
// here too. TRUE says the command was delivered, not that the child acted on it.
BOOL SideWindowCommand(HWND hwndChild, WORD wId) {
  char cls[32] = "";
  if (!hwndChild || !GetClassName(hwndChild, cls, sizeof cls)) return FALSE;
  if (lstrcmpi(cls, "tvx_flistwnd") != 0 && lstrcmpi(cls, "tvx_olrindexwnd") != 0) return FALSE;
  SendMessage(hwndChild, WM_COMMAND, wId, 0);
  return TRUE;
}
