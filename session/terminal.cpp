// The terminal window: painting the screen buffer with the owned DC, the caret,
// scroll bars and scroll-back, selection and the clipboard, keys to the line, the
// log, and opening and closing with the port.
#include "session/terminal.h"

#include <stdio.h>
#include <string.h>

#include "msgbase/intl.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "session/commsettings.h"
#include "session/modem.h"
#include "session/script.h"
#include "session/scriptlist.h"
#include "session/sessionstate.h"
#include "session/transfer.h"
#include "session/zmodem.h"
#include "tvcomm16/tvcomm16.h"

// These settings hold what the "Terminal" section of the ini file says. Most reach the emulation
// only when CreateBuffers copies them into tsTerminal, so changing one here does not alter a
// screen that already exists; local echo and high-bit stripping are read directly as characters
// are handled.
BOOL fTermNewline = FALSE;
BOOL fTermLocalEcho = FALSE;
BOOL fTermAutowrap = TRUE;
BOOL fTermSound = FALSE;
// Applied to typed characters in WM_CHAR, where 0xC1 becomes 0x41. TerminalPaste passes its bytes
// on whole.
BOOL fTermStripHigh = TRUE;
BOOL fTermAnsi = TRUE;
int nTermBufferSize = 100;
int nTermLineWidth = 80;

// -1 means no open port. The functions that write to the line test for >= 0 first, so the window
// can be used without a connection.
int idTerminalPort = -1;
int nLogState = LOGSTATE_NONE;
// The one screen behind the window. Its lpChars doubles as the sign that buffers exist; entry
// points such as TERMINAL_WRITESTRING and TerminalUpdate return at once while it is null.
TERMSCREEN tsTerminal;

static const char szTerminalSection[] = "Terminal";

// Callbacks into the surrounding program. A null member means the service is absent, and callers
// here test the member before using it.
static TERMINALSHELL shell;
static HFILE hLogFile = HFILE_ERROR;
static char achLogHeld[64]; /* bytes that may begin the password, not yet written */
static int cchLogHeld;

static HDC hdcTerm;
// hfontTerm may belong to the shell, which keeps ownership. hfontOwned is set only when the
// fallback face was created here, and it is the handle to delete; hfontTermUnder is created here
// in both cases.
static HFONT hfontTerm, hfontTermUnder, hfontOwned;
// The cell size in pixels, also the divisor that turns pixels into rows and columns. TakeFont
// therefore replaces a measure of zero or less by 8 and 12.
static int cxChar = 8, cyChar = 12;
// Differs from tsTerminal.nViewTop while the user is scrolled back; painting, caret and mouse
// positions are all reckoned from this one.
static int nDisplayTop;        /* the buffer line at the top of the window */
static BOOL fFollowing = TRUE; /* the window shows the live view */
static COLORREF crTermText, crTermBack;
static BOOL fCaret;
// Set while a window whose port would not open is being destroyed, so that WM_SIZE and WM_MOVE do
// not save its placement.
static BOOL fClosingTerminal;

// fSelection says that a selection exists, fSelecting that the mouse button is still down and
// dragging its end.
static BOOL fSelection, fSelecting;
// Cells of the buffer, not of the window, with both ends included. The end may lie before the
// anchor; CellSelected and SelectionText put the two in order on their own copies, so the anchor
// stays put during a drag.
static int nAnchorCol, nAnchorLine, nEndCol, nEndLine;

// The structure is copied, so the caller need not keep it. Null removes the callbacks.
void SetTerminalShell(const TERMINALSHELL* lpShell) {
  if (lpShell)
    shell = *lpShell;
  else
    memset(&shell, 0, sizeof shell);
}

/* ---- Settings ---------------------------------------------------------------------- */

static int ClampInt(int n, int lo, int hi) { return n < lo ? lo : (n > hi ? hi : n); }

void ReadTerminalSettings(void) {
  fTermNewline = GetPrivateProfileInt(szTerminalSection, "newline", 0, szIniFile) != 0;
  fTermLocalEcho = GetPrivateProfileInt(szTerminalSection, "localecho", 0, szIniFile) != 0;
  fTermAutowrap = GetPrivateProfileInt(szTerminalSection, "autowrap", 1, szIniFile) != 0;
  fTermSound = GetPrivateProfileInt(szTerminalSection, "sound", 0, szIniFile) != 0;
  fTermStripHigh = GetPrivateProfileInt(szTerminalSection, "striphigh", 1, szIniFile) != 0;
  fTermAnsi = GetPrivateProfileInt(szTerminalSection, "ansi", 1, szIniFile) != 0;
  // The cast to 16 bits makes a value above 32767 negative, and the clamp then lifts it to the
  // minimum: 40000 becomes -25536 and ends as 10 lines.
  nTermBufferSize = ClampInt((int)(int16_t)GetPrivateProfileInt(szTerminalSection, "buffersize", 100, szIniFile),
                             TERM_MIN_LINES, TERM_MAX_LINES);
  // Held to the 80..132 columns the screen buffer expects: 60 is read as 80, 200 as 132.
  nTermLineWidth = ClampInt((int)(int16_t)GetPrivateProfileInt(szTerminalSection, "linewidth", 80, szIniFile), 80, 132);
}

// The key names must stay the same as in ReadTerminalSettings, or a saved value falls back to its
// default at the next read.
void WriteTerminalSettings(void) {
  WriteIniInt(szTerminalSection, "newline", (int16_t)fTermNewline, szIniFile);
  WriteIniInt(szTerminalSection, "localecho", (int16_t)fTermLocalEcho, szIniFile);
  WriteIniInt(szTerminalSection, "autowrap", (int16_t)fTermAutowrap, szIniFile);
  WriteIniInt(szTerminalSection, "sound", (int16_t)fTermSound, szIniFile);
  WriteIniInt(szTerminalSection, "striphigh", (int16_t)fTermStripHigh, szIniFile);
  WriteIniInt(szTerminalSection, "ansi", (int16_t)fTermAnsi, szIniFile);
  WriteIniInt(szTerminalSection, "buffersize", (int16_t)nTermBufferSize, szIniFile);
  WriteIniInt(szTerminalSection, "linewidth", (int16_t)nTermLineWidth, szIniFile);
}

/* ---- Colours and fonts ------------------------------------------------------------- */

static BYTE ColourNumber(COLORREF cr) {
  // A component counts as lit when it is not zero, whatever its strength: RGB(128,0,0) gives 1,
  // and light grey RGB(192,192,192) gives 7, the same as white.
  return (BYTE)((GetRValue(cr) ? 1 : 0) | (GetGValue(cr) ? 2 : 0) | (GetBValue(cr) ? 4 : 0));
}

// The way back from ColourNumber, at full strength only: 3 gives RGB(255,255,0). Shades are lost
// on the round trip, which is why plain output paints with crTermText and crTermBack instead.
static COLORREF AttrColour(int n) { return RGB((n & 1) ? 255 : 0, (n & 2) ? 255 : 0, (n & 4) ? 255 : 0); }

// The system colours are put in first, so they stand when the shell supplies no GetColours.
static void TakeColours(void) {
  crTermText = GetSysColor(COLOR_WINDOWTEXT);
  crTermBack = GetSysColor(COLOR_WINDOW);
  if (shell.GetColours) shell.GetColours(&crTermText, &crTermBack);
}

// Black on white gives foreground 0 and background 7, hence 0x70.
static BYTE BaseAttr(void) { return MAKETERMATTR(ColourNumber(crTermText), ColourNumber(crTermBack)); }

// Takes the shell's font or builds a fixed-pitch one, derives an underlined twin from the same
// LOGFONT, then measures the cell. Callers that already have a window size must pass it to
// TermSetClientSize again afterwards, because the number of rows and columns depends on the cell.
static void TakeFont(void) {
  if (hfontTermUnder) DeleteObject(hfontTermUnder);
  if (hfontOwned) DeleteObject(hfontOwned);
  hfontTermUnder = hfontOwned = 0;
  hfontTerm = shell.GetFont ? shell.GetFont() : 0;
  LOGFONT lf;
  memset(&lf, 0, sizeof lf);
  // GetObject also fills lf, from which the underlined twin is made below. A result of 0 means the
  // handle cannot be used, and the fallback takes over.
  if (hfontTerm && GetObject(hfontTerm, sizeof lf, &lf) == 0) hfontTerm = 0;
  if (!hfontTerm) {
    /* The OEM face draws the service's line-drawing characters. */
    memset(&lf, 0, sizeof lf);
    lf.lfHeight = 12;
    lf.lfWidth = 8;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = OEM_CHARSET;
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    lstrcpy(lf.lfFaceName, "Terminal");
    hfontTerm = hfontOwned = CreateFontIndirect(&lf);
  }
  // lf describes the regular font at this point, whichever way it was obtained, so only the
  // underline differs and the cells keep their size.
  lf.lfUnderline = 1;
  hfontTermUnder = CreateFontIndirect(&lf);
  // Measuring needs the device context, so TerminalCreate fetches it before calling this.
  if (hdcTerm && hfontTerm) {
    SelectObject(hdcTerm, hfontTerm);
    TEXTMETRIC tm;
    GetTextMetrics(hdcTerm, &tm);
    cxChar = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
    cyChar = tm.tmHeight + tm.tmExternalLeading > 0 ? tm.tmHeight + tm.tmExternalLeading : 12;
  }
}

int TerminalCharWidth(void) { return cxChar; }
int TerminalCharHeight(void) { return cyChar; }

/* ---- The log ----------------------------------------------------------------------- */

static void LogWrite(const char* p, int cb) {
  if (hLogFile != HFILE_ERROR && cb > 0) _lwrite(hLogFile, p, (UINT)cb);
}

/* Bytes go out one at a time through a window as long as the password: a byte that
   may begin it is held until the password is complete (then written as stars) or
   can no longer follow. */
static void LogByteMasked(BYTE b) {
  // The length is bounded by the array, so a password filling it without a terminator is not read
  // past its end.
  int cchSecret = (int)strnlen(szPassword, sizeof szPassword);
  if (cchSecret == 0 || cchSecret >= (int)sizeof achLogHeld) {
    LogWrite((const char*)&b, 1);
    return;
  }
  achLogHeld[cchLogHeld++] = (char)b;
  // With the password "aab" and the input "aaab", the third "a" makes the held bytes "aaa", which
  // is no beginning of it. One "a" is written, "aa" stays held, and the "b" completes the
  // password: the log reads "a***".
  for (;;) {
    if (cchLogHeld == cchSecret && memcmp(achLogHeld, szPassword, (size_t)cchSecret) == 0) {
      char stars[sizeof achLogHeld];
      memset(stars, '*', (size_t)cchSecret);
      LogWrite(stars, cchSecret);
      cchLogHeld = 0;
      return;
    }
    if (cchLogHeld == 0 || memcmp(achLogHeld, szPassword, (size_t)cchLogHeld) == 0) return;
    // Only the oldest byte is let go, then the rest is tested again, since the password may begin
    // at the second held byte.
    LogWrite(achLogHeld, 1);
    memmove(achLogHeld, achLogHeld + 1, (size_t)--cchLogHeld);
  }
}

// tsTerminal.fLogging stays TRUE while the log is paused, so bytes still arrive here and the pause
// is decided by nLogState.
static void HostLog(void*, BYTE b) {
  if (nLogState == LOGSTATE_RECORDING) LogByteMasked(b);
}

// Makes the two log items name what they would do next. It is run on the frame's menu when the log
// changes state, and by TerminalInitMenu on the menu about to open.
static void SetLogMenuText(HMENU hMenu) {
  if (!hMenu) return;
  ModifyMenu(hMenu, IDM_TERM_OPENLOG, MF_BYCOMMAND | MF_STRING, IDM_TERM_OPENLOG,
             nLogState != LOGSTATE_NONE ? "Cl&ose Log" : "&Open Log...\tCtrl+Shift+O");
  ModifyMenu(hMenu, IDM_TERM_PAUSE, MF_BYCOMMAND | MF_STRING, IDM_TERM_PAUSE,
             nLogState == LOGSTATE_PAUSED ? "&Resume Log" : "&Pause Log");
}

// 0 without a frame window, which SetLogMenuText accepts.
static HMENU FrameMenu(void) { return hwndFrame ? GetMenu(hwndFrame) : 0; }

// A path is appended to the caption while a log is open; null restores the bare caption.
static void SetTerminalCaption(LPCSTR lpszPath) {
  if (!hwndTerminal) return;
  char sz[300];
  LPCSTR lpszCaption = LoadText(IDS_TERMINAL_CAPTION);
  if (!*lpszCaption) lpszCaption = "Terminal Emulator";
  if (lpszPath)
    FormatText(sz, sizeof sz, "%s - %s", lpszCaption, lpszPath);
  else
    FormatText(sz, sizeof sz, "%s", lpszCaption);
  SetWindowText(hwndTerminal, sz);
}

// One log at a time: an open one is closed first, with its held bytes flushed. _lcreat empties a
// file that already exists.
BOOL OpenTerminalLog(LPCSTR lpszPath) {
  if (hLogFile != HFILE_ERROR) CloseTerminalLog();
  hLogFile = _lcreat(lpszPath, 0);
  // Held bytes belong to one log; starting from zero keeps them out of the next.
  cchLogHeld = 0;
  if (hLogFile == HFILE_ERROR) {
    nLogState = LOGSTATE_NONE;
    tsTerminal.fLogging = FALSE;
    return FALSE;
  }
  nLogState = LOGSTATE_RECORDING;
  tsTerminal.fLogging = TRUE;
  SetLogMenuText(FrameMenu());
  SetTerminalCaption(lpszPath);
  return TRUE;
}

// The result tells whether a log was open. TerminalToggleLog uses it to choose between closing and
// opening.
BOOL CloseTerminalLog(void) {
  if (hLogFile == HFILE_ERROR) return FALSE;
  /* What was held back did not complete the password. */
  LogWrite(achLogHeld, cchLogHeld);
  cchLogHeld = 0;
  _lclose(hLogFile);
  hLogFile = HFILE_ERROR;
  nLogState = LOGSTATE_NONE;
  tsTerminal.fLogging = FALSE;
  SetLogMenuText(FrameMenu());
  SetTerminalCaption(NULL);
  return TRUE;
}

// Translates the internal state into the TERMLOG_ values given to callers.
int GetTerminalLogState(void) {
  return nLogState == LOGSTATE_RECORDING ? TERMLOG_RECORDING
         : nLogState == LOGSTATE_PAUSED  ? TERMLOG_PAUSED
                                         : TERMLOG_NONE;
}

/* ---- The emulation's host ---------------------------------------------------------- */

static void HostAnswer(void*, LPCSTR lpsz, int cb) {
  // Without a port the report is dropped.
  if (idTerminalPort >= 0) TVC_WRITESTRING(idTerminalPort, lpsz, cb, FALSE);
}

static void HostBeep(void*) { BeepOrFlash(); }

static void HostPost(void*, WORD wId) {
  // Posted, not sent: the emulation is still in the middle of its input when it asks, and the
  // transfer must start only after that call has returned.
  if (hwndTerminal) PostMessage(hwndTerminal, WM_COMMAND, wId, 0);
}

// There is a single terminal, so the callbacks work on the file's own variables and ctx stays
// null.
static void InstallHost(void) {
  tsTerminal.host.ctx = NULL;
  tsTerminal.host.Answer = HostAnswer;
  tsTerminal.host.Beep = HostBeep;
  tsTerminal.host.PostCommand = HostPost;
  tsTerminal.host.Log = HostLog;
}

// Hands the current settings to tsTerminal and allocates its buffer. The settings and the host go
// in before TermCreate, which decides by fAnsiSetting whether to allocate attributes. Used for a
// new window and for a rebuild; the caller must then give the size with TermSetClientSize.
static BOOL CreateBuffers(void) {
  TakeColours();
  tsTerminal.fNewline = fTermNewline;
  tsTerminal.fAutowrap = fTermAutowrap;
  tsTerminal.fSound = fTermSound;
  tsTerminal.fAnsiSetting = fTermAnsi;
  tsTerminal.fInSession = fInSession;
  InstallHost();
  if (!TermCreate(&tsTerminal, nTermLineWidth, nTermBufferSize, BaseAttr())) return FALSE;
  // Taken from the log's state, so a log that is open, even paused, carries on over a rebuild.
  tsTerminal.fLogging = nLogState != LOGSTATE_NONE;
  nDisplayTop = 0;
  // A fresh buffer holds none of the old text, so the scroll-back position and the selection are
  // dropped.
  fFollowing = TRUE;
  fSelection = FALSE;
  return TRUE;
}

/* ---- Geometry, caret and scroll bars ----------------------------------------------- */

static void UpdateScrollBars(void) {
  if (!hwndTerminal) return;
  // The vertical position is a buffer line, so the range ends at the last line that can be at the
  // top of the window.
  int nMaxV = tsTerminal.nMaxViewTop;
  SetScrollRange(hwndTerminal, SB_VERT, 0, nMaxV > 0 ? nMaxV : 0, FALSE);
  SetScrollPos(hwndTerminal, SB_VERT, nDisplayTop, TRUE);
  EnableScrollBar(hwndTerminal, SB_VERT, nMaxV > 0 ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  // The horizontal range is what does not fit: 132 used columns in a view of 80 leave 52 steps.
  int nMaxH = tsTerminal.nMaxColumn - tsTerminal.cViewCols;
  SetScrollRange(hwndTerminal, SB_HORZ, 0, nMaxH > 0 ? nMaxH : 0, FALSE);
  // The range is set without redrawing and the position with it, so the bar is drawn from the new
  // values of both.
  SetScrollPos(hwndTerminal, SB_HORZ, tsTerminal.nViewLeft, TRUE);
  EnableScrollBar(hwndTerminal, SB_HORZ, nMaxH > 0 ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

static void UpdateCaret(void) {
  if (!fCaret) return;
  int nRow = tsTerminal.nLine - nDisplayTop;
  int nCol = tsTerminal.nCol - tsTerminal.nViewLeft;
  SetCaretPos(nCol * cxChar, nRow * cyChar);
  static BOOL fShown = FALSE;
  BOOL fInside = nRow >= 0 && nRow < tsTerminal.cViewRows && nCol >= 0 && nCol < tsTerminal.cViewCols;
  if (fInside && !fShown) ShowCaret(hwndTerminal);
  if (!fInside && fShown) HideCaret(hwndTerminal);
  fShown = fInside;
}

// Rows count from the top of the window. The last row of the view takes in the strip below it down
// to the client edge; other ranges end at their own row, so rows 2 to 3 at 12 pixels cover 24 to
// 48.
static void InvalidateRows(int nFirst, int nLast) {
  RECT rc;
  GetClientRect(hwndTerminal, &rc);
  rc.top = nFirst * cyChar;
  if (nLast < tsTerminal.cViewRows - 1) rc.bottom = (nLast + 1) * cyChar;
  InvalidateRect(hwndTerminal, &rc, FALSE);
}

/* What the emulation changed reaches the window: the image scrolls, changed rows are
   invalidated. Painting then happens once per frame, whatever arrived meanwhile. */
static void TerminalUpdate(void) {
  if (!hwndTerminal || !tsTerminal.lpChars) return;
  if (fFollowing) {
    // While following, the display is moved to the live view first, because the dirty rows are
    // counted from there.
    nDisplayTop = tsTerminal.nViewTop;
    int n = tsTerminal.cScrolled;
    RECT rcUpdate;
    // Moving pixels is worth it only if part of the old image remains and no paint is pending;
    // pixels still waiting to be painted would be moved in their outdated state. Otherwise the
    // whole window is repainted.
    if (n > 0 && n < tsTerminal.cViewRows && !GetUpdateRect(hwndTerminal, &rcUpdate, FALSE)) {
      RECT rc;
      GetClientRect(hwndTerminal, &rc);
      // Only the text rows scroll; the strip below them is plain background and stays.
      rc.bottom = tsTerminal.cViewRows * cyChar;
      ScrollWindow(hwndTerminal, 0, -n * cyChar, &rc, &rc);
      // The changed rows are taken as positions after the move, so they are invalidated once the
      // image has been shifted.
      if (tsTerminal.nDirtyFirst <= tsTerminal.nDirtyLast)
        InvalidateRows(tsTerminal.nDirtyFirst, tsTerminal.nDirtyLast);
    } else if (n > 0) {
      InvalidateRect(hwndTerminal, NULL, FALSE);
    } else if (tsTerminal.nDirtyFirst <= tsTerminal.nDirtyLast) {
      InvalidateRows(tsTerminal.nDirtyFirst, tsTerminal.nDirtyLast);
    }
  } else if (tsTerminal.cScrolled > 0 || tsTerminal.nDirtyFirst <= tsTerminal.nDirtyLast) {
    // A user who has scrolled back keeps the place, unless the live view now starts above it. The
    // whole window is repainted because the dirty rows count from the live view, not from
    // nDisplayTop.
    if (nDisplayTop > tsTerminal.nViewTop) nDisplayTop = tsTerminal.nViewTop;
    InvalidateRect(hwndTerminal, NULL, FALSE);
  }
  // Must come after the changes were used and before new output is written; otherwise the next
  // update would shift the image by the same lines again.
  TermClearDirty(&tsTerminal);
  UpdateScrollBars();
  UpdateCaret();
}

// Moves the window over the buffer for the scroll bar and the paging keys, without touching the
// cursor or the live view. Callers may pass a line out of range, as it is brought within limits
// here.
static void ScrollDisplayTo(int nTop) {
  nTop = ClampInt(nTop, 0, tsTerminal.nMaxViewTop > tsTerminal.nViewTop ? tsTerminal.nMaxViewTop : tsTerminal.nViewTop);
  // The last row must still be a buffer line: with 100 lines and 24 rows the top stops at 76. A
  // view taller than the buffer makes this negative, and the next test makes it 0.
  if (nTop > tsTerminal.cLines - tsTerminal.cViewRows) nTop = tsTerminal.cLines - tsTerminal.cViewRows;
  if (nTop < 0) nTop = 0;
  int d = nTop - nDisplayTop;
  if (d == 0) return;
  nDisplayTop = nTop;
  // Arriving at the live view resumes following; leaving it in either direction stops it.
  fFollowing = nDisplayTop == tsTerminal.nViewTop;
  RECT rc;
  if (d > -tsTerminal.cViewRows && d < tsTerminal.cViewRows && !GetUpdateRect(hwndTerminal, &rc, FALSE)) {
    // A later top line moves the image up, hence the minus sign. ScrollWindow invalidates the rows
    // it uncovers.
    ScrollWindow(hwndTerminal, 0, -d * cyChar, NULL, NULL);
  } else {
    InvalidateRect(hwndTerminal, NULL, FALSE);
  }
  UpdateScrollBars();
  UpdateCaret();
}

// The left column is kept in tsTerminal, so painting, caret and mouse all use the same offset.
// Values beyond the limits are allowed and are clamped.
static void ScrollColumnsTo(int nLeft) {
  int nMax = tsTerminal.nMaxColumn - tsTerminal.cViewCols;
  nLeft = ClampInt(nLeft, 0, nMax > 0 ? nMax : 0);
  if (nLeft == tsTerminal.nViewLeft) return;
  tsTerminal.nViewLeft = nLeft;
  InvalidateRect(hwndTerminal, NULL, FALSE);
  UpdateScrollBars();
  UpdateCaret();
}

/* ---- Painting ---------------------------------------------------------------------- */

static BOOL CellSelected(int nCol, int nLine) {
  if (!fSelection) return FALSE;
  int c1 = nAnchorCol, l1 = nAnchorLine, c2 = nEndCol, l2 = nEndLine;
  if (l1 > l2 || (l1 == l2 && c1 > c2)) {
    int t = c1;
    c1 = c2;
    c2 = t;
    t = l1;
    l1 = l2;
    l2 = t;
  }
  if (nLine < l1 || nLine > l2) return FALSE;
  if (nLine == l1 && nCol < c1) return FALSE;
  if (nLine == l2 && nCol > c2) return FALSE;
  return TRUE;
}

// With attributes the margins take the same reduced colour as the cells; using crTermBack there
// would show a seam next to a configured shade.
static COLORREF BackColour(void) {
  return tsTerminal.lpAttrs ? AttrColour((tsTerminal.bBaseAttr & TA_BGMASK) >> 4) : crTermBack;
}

// Draws one window row in runs of cells that share attribute and selection, so a plain line costs
// a single text call. The row must lie within the buffer, as the character pointer is not tested;
// TerminalPaint stops at cLines for that reason.
static void PaintRow(HDC hdc, int nRow, int cCols) {
  int nLine = nDisplayTop + nRow;
  LPBYTE lpc = TermLineChars(&tsTerminal, nLine);
  LPBYTE lpa = TermLineAttrs(&tsTerminal, nLine);
  int y = nRow * cyChar;
  int nFirst = tsTerminal.nViewLeft;
  int nEnd = nFirst + cCols;
  if (nEnd > tsTerminal.cColumns) nEnd = tsTerminal.cColumns;
  int i = nFirst;
  while (i < nEnd) {
    // Without attributes a constant stands in, so runs break only where the selection begins or
    // ends.
    BYTE a = lpa ? lpa[i] : MAKETERMATTR(0, 0);
    BOOL fSel = CellSelected(i, nLine);
    int j = i + 1;
    while (j < nEnd && (lpa ? lpa[j] : a) == a && CellSelected(j, nLine) == fSel) j++;
    COLORREF crFore = lpa ? AttrColour(a & TA_FGMASK) : crTermText;
    COLORREF crBack = lpa ? AttrColour((a & TA_BGMASK) >> 4) : crTermBack;
    // Selected cells are shown with foreground and background exchanged.
    if (fSel) {
      COLORREF t = crFore;
      crFore = crBack;
      crBack = t;
    }
    SetTextColor(hdc, crFore);
    SetBkColor(hdc, crBack);
    SelectObject(hdc, (lpa && (a & TA_UNDERLINE) && hfontTermUnder) ? hfontTermUnder : hfontTerm);
    RECT rc = {(i - nFirst) * cxChar, y, (j - nFirst) * cxChar, y + cyChar};
    // ETO_OPAQUE fills the cells' background along with the text, which is why repaints can be
    // requested without erasing; ETO_CLIPPED keeps glyphs within their run.
    ExtTextOut(hdc, rc.left, y, ETO_OPAQUE | ETO_CLIPPED, &rc, (LPCSTR)lpc + i, (UINT)(j - i), NULL);
    i = j;
  }
}

static void TerminalPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT rcClient;
  GetClientRect(hwnd, &rcClient);
  HBRUSH hbr = CreateSolidBrush(BackColour());
  // Without a buffer there are no rows, and the fill below covers the whole client area.
  int cRows = tsTerminal.lpChars ? tsTerminal.cViewRows : 0;
  int cCols = tsTerminal.cViewCols;
  int nFirst = ps.rcPaint.top / cyChar;
  // Rounded up so that a partly exposed row is drawn: a bottom of 25 with 12-pixel cells gives 3,
  // so rows 0 to 2.
  int nLast = (ps.rcPaint.bottom + cyChar - 1) / cyChar;
  for (int r = nFirst; r < nLast && r < cRows; r++) {
    if (nDisplayTop + r >= tsTerminal.cLines) break;
    PaintRow(hdc, r, cCols);
  }
  /* Right of the text and below the last row: the background. */
  int cxText =
      (tsTerminal.cColumns - tsTerminal.nViewLeft < cCols ? tsTerminal.cColumns - tsTerminal.nViewLeft : cCols) *
      cxChar;
  RECT rc = rcClient;
  // The text may end before the view does: 80 columns scrolled by 10 in a view of 80 leave 70
  // cells, so at 8 pixels the fill starts at 560.
  rc.left = cxText;
  rc.bottom = cRows * cyChar;
  if (rc.left < rc.right) FillRect(hdc, &rc, hbr);
  rc = rcClient;
  rc.top = cRows * cyChar;
  if (rc.top < rc.bottom) FillRect(hdc, &rc, hbr);
  DeleteObject(hbr);
  // The window owns its device context, so the selected font outlasts this paint; the regular one
  // is put back in case a run used the underlined one.
  SelectObject(hdc, hfontTerm);
  EndPaint(hwnd, &ps);
}

/* ---- Entry points from the line ----------------------------------------------------- */

WINAPI_EXPORT void WINAPI TERMINAL_WRITESTRING(HWND hwnd, LPCSTR lpText, int nLength, BOOL fUpdate) {
  (void)hwnd;
  if (!tsTerminal.lpChars || !lpText || nLength <= 0) return;
  // Refreshed before the bytes go in, because the emulation consults it when deciding on a ZMODEM
  // auto-start.
  tsTerminal.fInSession = fInSession;
  TermWrite(&tsTerminal, (const BYTE*)lpText, nLength);
  // With fUpdate FALSE the changes gather in tsTerminal until a later TerminalUpdate shows them,
  // so many small writes can share one repaint.
  if (fUpdate) TerminalUpdate();
}

// Changes the buffer only; the caller follows with TerminalUpdate when the result should appear.
void TerminalPutChar(HWND hwnd, BYTE ch) {
  (void)hwnd;
  tsTerminal.fInSession = fInSession;
  TermPutChar(&tsTerminal, ch);
}

void SetTerminalAnsiMode(BOOL fOn) {
  if (!tsTerminal.lpChars) return;
  if (fOn && !fTermAnsi)
    TermSetAnsi(&tsTerminal, TRUE);
  else if (!fOn && fTermAnsi)
    TermSetAnsi(&tsTerminal, FALSE);
  if (hwndTerminal) {
    InvalidateRect(hwndTerminal, NULL, TRUE);
    TerminalUpdate();
  }
}

/* ---- Selection and the clipboard --------------------------------------------------- */

BOOL TerminalHasSelection(void) { return fSelection; }

// Both ends are included and may be given in either order. They are stored as passed;
// SelectionText clamps its copies to the buffer.
void TerminalSelect(int nColFrom, int nLineFrom, int nColTo, int nLineTo) {
  nAnchorCol = nColFrom;
  nAnchorLine = nLineFrom;
  nEndCol = nColTo;
  nEndLine = nLineTo;
  fSelection = TRUE;
  if (hwndTerminal) InvalidateRect(hwndTerminal, NULL, FALSE);
}

static void ClearSelection(void) {
  // Leaving early matters because this runs for typed characters, and without a selection there is
  // nothing to repaint.
  if (!fSelection) return;
  fSelection = FALSE;
  if (hwndTerminal) InvalidateRect(hwndTerminal, NULL, FALSE);
}

/* The selection as text: trailing blanks cut, lines joined by CR LF. The caller frees
   the block; 0 without a selection. */
static HGLOBAL SelectionText(DWORD* lpcb) {
  if (!fSelection || !tsTerminal.lpChars) return 0;
  int c1 = nAnchorCol, l1 = nAnchorLine, c2 = nEndCol, l2 = nEndLine;
  if (l1 > l2 || (l1 == l2 && c1 > c2)) {
    int t = c1;
    c1 = c2;
    c2 = t;
    t = l1;
    l1 = l2;
    l2 = t;
  }
  l1 = ClampInt(l1, 0, tsTerminal.cLines - 1);
  l2 = ClampInt(l2, 0, tsTerminal.cLines - 1);
  // Room for full lines, CR LF after them and a terminator: 3 lines of 80 columns need 3 * 82 + 1
  // = 247 bytes. Cutting blanks only makes the text shorter.
  DWORD cbMax = (DWORD)(l2 - l1 + 1) * (DWORD)(tsTerminal.cColumns + 2) + 1;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, cbMax);
  if (!h) return 0;
  LPSTR p = (LPSTR)GlobalLock(h);
  DWORD n = 0;
  for (int l = l1; l <= l2; l++) {
    LPBYTE lpc = TermLineChars(&tsTerminal, l);
    // Only the first and last lines are cut by the selection's columns. c2 is itself selected,
    // hence the + 1 for the exclusive end.
    int a = l == l1 ? ClampInt(c1, 0, tsTerminal.cColumns) : 0;
    int b = l == l2 ? ClampInt(c2 + 1, 0, tsTerminal.cColumns) : tsTerminal.cColumns;
    while (b > a && lpc[b - 1] == ' ') b--;
    for (int i = a; i < b; i++) p[n++] = (char)lpc[i];
    if (l < l2) {
      p[n++] = '\r';
      p[n++] = '\n';
    }
  }
  p[n] = 0;
  GlobalUnlock(h);
  // The terminating zero is not counted, so TerminalSendSelection can pass this length to the line
  // as it is.
  if (lpcb) *lpcb = n;
  return h;
}

void TerminalCopy(void) {
  DWORD cb;
  HGLOBAL h = SelectionText(&cb);
  if (!h) return;
  if (!OpenClipboard(hwndTerminal)) {
    // The block is still ours until SetClipboardData has taken it, so it is freed here but not
    // after the hand-over.
    GlobalFree(h);
    return;
  }
  EmptyClipboard();
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
}

/* A write that waits looks at the line's queues, which takes in what arrived without
   a notice for it: the window asks for the notice itself. */
static void AnnounceWaitingBytes(void) {
  COMSTAT cs;
  memset(&cs, 0, sizeof cs);
  if (idTerminalPort >= 0 && GetCommError(idTerminalPort, &cs) >= 0 && cs.cbInQue)
    PostMessage(hwndTerminal, WM_COMMNOTIFY, (WPARAM)idTerminalPort, CN_RECEIVE);
}

// Local echo for pasted bytes; it only fills the buffer, and TerminalPaste updates the window once
// at the end.
static void EchoByte(BYTE b) {
  if (fTermLocalEcho) TerminalPutChar(hwndTerminal, b);
}

void TerminalPaste(void) {
  if (idTerminalPort < 0 || !OpenClipboard(hwndTerminal)) return;
  HGLOBAL h = GetClipboardData(CF_TEXT);
  LPCSTR p = h ? (LPCSTR)GlobalLock(h) : NULL;
  if (p) {
    DWORD cb = GlobalSize(h);
    // The text ends at its zero byte; the block's size, which may be larger than the text, bounds
    // the search in case there is none.
    for (DWORD i = 0; i < cb && p[i]; i++) {
      TVC_WRITECHAR(idTerminalPort, (BYTE)p[i], TRUE);
      EchoByte((BYTE)p[i]);
    }
    GlobalUnlock(h);
  }
  CloseClipboard();
  AnnounceWaitingBytes();
  TerminalUpdate();
}

// Ends at the cursor, not at the end of the buffer, so the unused lines below it are left out.
void TerminalSelectAll(void) { TerminalSelect(0, 0, tsTerminal.nCol, tsTerminal.nLine); }

void TerminalClearBuffer(void) {
  // 12 is the form feed, so the menu command clears through the same path as an FF put on the
  // screen.
  TerminalPutChar(hwndTerminal, 12);
  TerminalUpdate();
}

void TerminalSendSelection(void) {
  DWORD cb;
  HGLOBAL h = SelectionText(&cb);
  if (!h) return;
  if (idTerminalPort >= 0) TVC_WRITESTRING(idTerminalPort, (LPCSTR)GlobalLock(h), (int)cb, FALSE);
  GlobalUnlock(h);
  GlobalFree(h);
}

/* ---- Transfers, hang-up, log and scripts ------------------------------------------- */

static void Notifications(BOOL fOn) {
  // Switched off around transfers and scripts, so that arriving bytes are left to them instead of
  // being taken by WM_COMMNOTIFY. Calls must come in pairs, or the window stops hearing from the
  // port.
  if (idTerminalPort >= 0) TVC_ENABLENOTIFICATIONS(hwndTerminal, idTerminalPort, fOn);
}

static void Sweeper(BOOL fRun) {
  if (shell.SetSweeper) shell.SetSweeper(fRun);
}

static BOOL ChooseFile(BOOL fSave, LPCSTR lpszTitle, LPCSTR lpszFilter, LPSTR lpszFile, int cchFile) {
  // Saving asks before overwriting and opening demands an existing file. OFN_NOCHANGEDIR keeps the
  // dialog from moving the program's current directory.
  DWORD dwFlags = fSave ? (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR)
                        : (OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST);
  // Without a ChooseFile callback this counts as a cancelled dialog.
  return shell.ChooseFile && shell.ChooseFile(hwndTerminal, fSave, lpszTitle, dwFlags, lpszFilter, lpszFile, cchFile);
}

void TerminalSendFile(void) {
  if (idTerminalPort < 0) return;
  char szFile[260] = "";
  static const char szFilter[] = "Archive Files (*.zip;*.lzh;*.arc)\0*.zip;*.lzh;*.arc\0All Files (*.*)\0*.*\0";
  // Set while the file dialog is up, since bytes can still arrive then and must not post the
  // auto-start command a second time.
  tsTerminal.fSendSetup = TRUE;
  if (!ChooseFile(FALSE, "Binary Send", szFilter, szFile, sizeof szFile)) {
    tsTerminal.fSendSetup = FALSE;
    // The other side may already be waiting for a file, so giving up the dialog is passed on to
    // the ZMODEM code.
    ZmodemSendCancel(hwndTerminal, idTerminalPort);
    return;
  }
  Sweeper(FALSE);
  HWND hStatus = OpenSessionStatus();
  Notifications(FALSE);
  // Lowered only after notifications are off, so the flag covers the whole time until the transfer
  // takes over.
  tsTerminal.fSendSetup = FALSE;
  ZmodemSend(hwndTerminal, idTerminalPort, szFile, 0);
  Notifications(TRUE);
  CloseSessionStatus(hStatus);
  Sweeper(TRUE);
}

void TerminalReceiveFile(void) {
  if (idTerminalPort < 0) return;
  Sweeper(FALSE);
  HWND hStatus = OpenSessionStatus();
  Notifications(FALSE);
  ZmodemReceive(hwndTerminal, idTerminalPort, NULL, FALSE);
  Notifications(TRUE);
  CloseSessionStatus(hStatus);
  Sweeper(TRUE);
  TerminalUpdate();
}

void TerminalHangUp(void) {
  // A run that owns the line is only told to stop and ends by its own logic. Without one, the
  // shell is asked to make a full connect available again.
  BOOL fRun = wOnline && fInSession;
  if (fRun) nSessionState = SS_STOPPED;
  /* Outside a run too the line is dropped: the user asked for it. */
  if (idTerminalPort >= 0) HangUp(idTerminalPort);
  wOnline = ONLINE_IDLE;
  if (!fRun && shell.EnableFullConnect) shell.EnableFullConnect();
}

void TerminalToggleLog(void) {
  // A successful close is the whole action; only when no log was open does the file dialog appear.
  if (CloseTerminalLog()) return;
  char szFile[260] = "terminal.log";
  static const char szFilter[] = "Log Files (*.log)\0*.log\0All Files (*.*)\0*.*\0";
  if (ChooseFile(TRUE, "Open Log", szFilter, szFile, sizeof szFile)) OpenTerminalLog(szFile);
}

// Without an open log the state stays as it is.
void TerminalPauseLog(void) {
  if (nLogState == LOGSTATE_RECORDING)
    nLogState = LOGSTATE_PAUSED;
  else if (nLogState == LOGSTATE_PAUSED)
    nLogState = LOGSTATE_RECORDING;
  SetLogMenuText(FrameMenu());
}

void TerminalRunScript(void) {
  // A session has its own use of the port, so a script may not start beside it.
  if (fInSession || idTerminalPort < 0) return;
  LPSCRIPTNODE lpNode = NULL;
  if (RunScriptDialog(hwndTerminal, &lpNode) != 1 || !lpNode) return;
  char szCopy[144];
  if (!ExpandScriptTemplate(hwndTerminal, lpNode, szCopy, NULL)) return;
  // The script works through idSessionPort, so the terminal's port is lent to it and the former
  // value restored afterwards.
  int idPort = idSessionPort;
  idSessionPort = idTerminalPort;
  nSessionState = SS_RUNNING;
  Notifications(FALSE);
  RunScript(idTerminalPort, szCopy);
  Notifications(TRUE);
  idSessionPort = idPort;
  OFSTRUCT of;
  // The expanded copy serves this one run and is deleted after it; the template itself is
  // untouched.
  OpenFile(szCopy, &of, OF_DELETE);
  TerminalUpdate();
}

/* ---- Menu state -------------------------------------------------------------------- */

void TerminalInitMenu(HMENU hMenu) {
  if (!hMenu) return;
  SetLogMenuText(hMenu); /* first: changing a text resets the item's state */
  auto Gray = [hMenu](UINT id, BOOL fGray) {
    EnableMenuItem(hMenu, id, MF_BYCOMMAND | (fGray ? MF_GRAYED : MF_ENABLED));
  };
  // The grayed states are worked out afresh on each opening of the menu, so the code that changes
  // a selection, transfer or log need not keep the menu current.
  Gray(IDM_TERM_FULLCONNECT, wOnline != 0);
  Gray(IDM_TERM_COPY, !fSelection);
  Gray(IDM_TERM_SEND, !fSelection);
  Gray(IDM_TERM_PASTE, !IsClipboardFormatAvailable(CF_TEXT));
  Gray(IDM_TERM_RECEIVEFILE, fInTransfer);
  Gray(IDM_TERM_SENDFILE, fInTransfer);
  Gray(IDM_TERM_PAUSE, nLogState == LOGSTATE_NONE);
  Gray(IDM_TERM_RUNSCRIPT, fInSession);
  Gray(IDM_TERM_SENDMAIL, TRUE);
  Gray(IDM_TERM_TERMINAL, TRUE);
}

// FALSE means the command is not one of these, and the window procedure then passes it to
// DefMDIChildProc.
BOOL TerminalCommand(HWND hwnd, UINT uId) {
  (void)hwnd;
  switch (uId) {
    case IDM_TERM_COPY:
      TerminalCopy();
      return TRUE;
    case IDM_TERM_PASTE:
      TerminalPaste();
      return TRUE;
    case IDM_TERM_SELECTALL:
      TerminalSelectAll();
      return TRUE;
    case IDM_TERM_CLEAR:
      TerminalClearBuffer();
      return TRUE;
    case IDM_TERM_SEND:
      TerminalSendSelection();
      return TRUE;
    case IDM_TERM_SENDFILE:
      TerminalSendFile();
      return TRUE;
    case IDM_TERM_RECEIVEFILE:
      TerminalReceiveFile();
      return TRUE;
    case IDM_TERM_HANGUP:
      TerminalHangUp();
      return TRUE;
    case IDM_TERM_OPENLOG:
      TerminalToggleLog();
      return TRUE;
    case IDM_TERM_PAUSE:
      TerminalPauseLog();
      return TRUE;
    case IDM_TERM_RUNSCRIPT:
      TerminalRunScript();
      return TRUE;
    default:
      return FALSE;
  }
}

/* ---- Rebuilding after a settings change -------------------------------------------- */

BOOL RebuildTerminalBuffers(void) {
  // With no screen there is nothing to rebuild; the next CreateBuffers picks up the new settings.
  if (!tsTerminal.lpChars) return TRUE;
  // A session is writing to these buffers, so the rebuild is refused and the new settings do not
  // reach them now.
  if (fInSession) return FALSE;
  // The window has not changed size, so its rows and columns are kept over the rebuild and handed
  // back to the new buffer.
  int cRows = tsTerminal.cClientRows, cCols = tsTerminal.cClientCols;
  if (!CreateBuffers()) {
    // A terminal without buffers cannot go on, so the window is asked to close.
    if (hwndTerminal) SendMessage(hwndTerminal, WM_CLOSE, 0, 0);
    return FALSE;
  }
  TermSetClientSize(&tsTerminal, cRows, cCols);
  if (hwndTerminal) {
    InvalidateRect(hwndTerminal, NULL, TRUE);
    TerminalUpdate();
  }
  return TRUE;
}

/* ---- The window procedure ---------------------------------------------------------- */

static void CellAt(LPARAM lParam, int* lpnCol, int* lpnLine) {
  // The coordinates are signed: with the mouse captured, a drag beyond the left or top edge gives
  // negative values. At 8 pixels, x = -20 becomes column -2 and is clamped to 0.
  int x = (int)(short)LOWORD(lParam), y = (int)(short)HIWORD(lParam);
  int nCol = x / cxChar, nRow = y / cyChar;
  nCol = ClampInt(nCol, 0, tsTerminal.cViewCols - 1);
  nRow = ClampInt(nRow, 0, tsTerminal.cViewRows - 1);
  *lpnCol = ClampInt(nCol + tsTerminal.nViewLeft, 0, tsTerminal.cColumns - 1);
  *lpnLine = ClampInt(nRow + nDisplayTop, 0, tsTerminal.cLines - 1);
}

// A word is a run of characters other than blanks, within one line. On a blank the selection is
// left unchanged. nCol must be a valid column, as CellAt guarantees.
static void SelectWordAt(int nCol, int nLine) {
  LPBYTE lpc = TermLineChars(&tsTerminal, nLine);
  if (!lpc || lpc[nCol] == ' ') return;
  int a = nCol, b = nCol;
  while (a > 0 && lpc[a - 1] != ' ') a--;
  while (b + 1 < tsTerminal.cColumns && lpc[b + 1] != ' ') b++;
  TerminalSelect(a, nLine, b, nLine);
}

// The order matters: TakeFont measures with the device context, and the client size can be turned
// into rows and columns only once the cell size is known.
static BOOL TerminalCreate(HWND hwnd) {
  hwndTerminal = hwnd;
  hdcTerm = GetDC(hwnd); /* the class's own DC, kept for the window's life */
  TakeFont();
  if (!CreateBuffers()) return FALSE;
  RECT rc;
  GetClientRect(hwnd, &rc);
  TermSetClientSize(&tsTerminal, rc.bottom / cyChar, rc.right / cxChar);
  nDisplayTop = tsTerminal.nViewTop;
  return TRUE;
}

// Handles are zeroed after release, so a second pass finds none to delete; closing runs this
// directly and WM_DESTROY runs it again. hwndTerminal must still be set, since releasing the
// device context needs it.
static void FreeTerminal(void) {
  TermDestroy(&tsTerminal);
  if (hfontTermUnder) DeleteObject(hfontTermUnder);
  if (hfontOwned) DeleteObject(hfontOwned);
  hfontTermUnder = hfontOwned = hfontTerm = 0;
  if (hdcTerm && hwndTerminal) ReleaseDC(hwndTerminal, hdcTerm);
  hdcTerm = 0;
}

// Shuts down from the line inwards: hang up while the port is still open, close the port, close
// the log, free the screen, then have the MDI client destroy the window.
static void TerminalClose(HWND hwnd) {
  if (wOnline && fInSession) {
    nSessionState = SS_STOPPED; /* the run closes the window when it ends */
    return;
  }
  if (wOnline && idTerminalPort >= 0) HangUp(idTerminalPort);
  wOnline = ONLINE_IDLE;
  if (idTerminalPort >= 0) TVC_CLOSECONNECTION(hwnd, idTerminalPort);
  idTerminalPort = -1;
  CloseTerminalLog();
  FreeTerminal();
  SendMessage(GetParent(hwnd), WM_MDIDESTROY, (WPARAM)hwnd, 0);
}

static LRESULT CALLBACK TerminalWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      if (!TerminalCreate(hwnd)) {
        FreeTerminal();
        // -1 makes the creation fail, so WM_MDICREATE returns no window and OpenTerminalWindow
        // reports -1.
        return -1;
      }
      break;
    case WM_DESTROY:
      // Frees only if this window is still the current terminal, so a stray window cannot take
      // down another's screen.
      if (hwndTerminal == hwnd) {
        FreeTerminal();
        hwndTerminal = 0;
      }
      break;
    case WM_SIZE:
    case WM_MOVE:
      if (tsTerminal.lpChars && uMsg == WM_SIZE) {
        // Only whole cells count: a height of 300 with 12-pixel cells gives 25 rows, and so does
        // 311.
        TermSetClientSize(&tsTerminal, (int)HIWORD(lParam) / cyChar, (int)LOWORD(lParam) / cxChar);
        nDisplayTop = tsTerminal.nViewTop;
        fFollowing = TRUE;
        // The whole window is repainted next, so the recorded row changes are no longer needed.
        TermClearDirty(&tsTerminal);
        InvalidateRect(hwnd, NULL, FALSE);
        UpdateScrollBars();
        UpdateCaret();
      }
      if (!fClosingTerminal && shell.SavePlacement) shell.SavePlacement(hwnd);
      break;
    case WM_SETFOCUS:
      CreateCaret(hwnd, 0, cxChar, cyChar);
      fCaret = TRUE;
      UpdateCaret();
      return 0;
    case WM_KILLFOCUS:
      fCaret = FALSE;
      DestroyCaret();
      return 0;
    case WM_PAINT:
      TerminalPaint(hwnd);
      return 0;
    case WM_ERASEBKGND: {
      // Uses the same colour as the margins in TerminalPaint; the class has no background brush of
      // its own.
      RECT rc;
      GetClientRect(hwnd, &rc);
      HBRUSH hbr = CreateSolidBrush(BackColour());
      FillRect((HDC)wParam, &rc, hbr);
      DeleteObject(hbr);
      return 1;
    }
    case WM_VSCROLL: {
      int nPage = tsTerminal.cViewRows;
      switch (wParam) {
        case SB_LINEUP:
          ScrollDisplayTo(nDisplayTop - 1);
          break;
        case SB_LINEDOWN:
          ScrollDisplayTo(nDisplayTop + 1);
          break;
        case SB_PAGEUP:
          ScrollDisplayTo(nDisplayTop - nPage);
          break;
        case SB_PAGEDOWN:
          ScrollDisplayTo(nDisplayTop + nPage);
          break;
        case SB_TOP:
          ScrollDisplayTo(0);
          break;
        case SB_BOTTOM:
          ScrollDisplayTo(tsTerminal.nViewTop);
          break;
        // Acts when the thumb is released. Tracking codes fall to the default, so the text does
        // not move during the drag.
        case SB_THUMBPOSITION:
          ScrollDisplayTo((int)LOWORD(lParam));
          break;
        default:
          break;
      }
      return 0;
    }
    case WM_HSCROLL: {
      int nPage = tsTerminal.cViewCols;
      switch (wParam) {
        case SB_LINEUP:
          ScrollColumnsTo(tsTerminal.nViewLeft - 1);
          break;
        case SB_LINEDOWN:
          ScrollColumnsTo(tsTerminal.nViewLeft + 1);
          break;
        case SB_PAGEUP:
          ScrollColumnsTo(tsTerminal.nViewLeft - nPage);
          break;
        case SB_PAGEDOWN:
          ScrollColumnsTo(tsTerminal.nViewLeft + nPage);
          break;
        case SB_TOP:
          ScrollColumnsTo(0);
          break;
        case SB_BOTTOM:
          // Deliberately past the end; ScrollColumnsTo reduces it to the largest valid offset.
          ScrollColumnsTo(tsTerminal.cColumns);
          break;
        case SB_THUMBPOSITION:
          ScrollColumnsTo((int)LOWORD(lParam));
          break;
        default:
          break;
      }
      return 0;
    }
    case WM_COMMNOTIFY:
      TVC_COMMNOTIFICATION(hwnd, (int)wParam, LOWORD(lParam));
      // One update for whatever the notification brought in, so a burst of bytes costs one repaint
      // request.
      TerminalUpdate();
      return 0;
    case WM_KEYDOWN: {
      // In the order of the key codes from VK_LEFT on: left, up, right, down. VK_RIGHT is VK_LEFT
      // + 2 and so sends ESC [ C; a change of order would send the wrong direction.
      static const char* const aszArrows[] = {"\033[D", "\033[A", "\033[C", "\033[B"};
      switch (wParam) {
        case VK_PRIOR:
          // The paging keys, Home and End move through the scroll-back locally and send nothing to
          // the line; only the arrows do.
          ScrollDisplayTo(nDisplayTop - tsTerminal.cViewRows);
          return 0;
        case VK_NEXT:
          ScrollDisplayTo(nDisplayTop + tsTerminal.cViewRows);
          return 0;
        case VK_HOME:
          ScrollDisplayTo(0);
          return 0;
        case VK_END:
          ScrollDisplayTo(tsTerminal.nViewTop);
          return 0;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
          if (idTerminalPort >= 0) TVC_WRITESTRING(idTerminalPort, aszArrows[wParam - VK_LEFT], 3, FALSE);
          return 0;
        default:
          break;
      }
      break;
    }
    case WM_CHAR: {
      if (IsIconic(hwnd)) {
        // As an icon the window takes no input for the line; Enter merely restores it.
        if (wParam == '\r') SendMessage(GetParent(hwnd), WM_MDIRESTORE, (WPARAM)hwnd, 0);
        return 0;
      }
      ClearSelection();
      BYTE ch = (BYTE)wParam;
      if (fTermStripHigh) ch &= 0x7F;
      if (idTerminalPort >= 0) TVC_WRITECHAR(idTerminalPort, ch, FALSE);
      if (fTermLocalEcho) {
        TerminalPutChar(hwnd, ch);
        TerminalUpdate();
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      int x = (int)(short)LOWORD(lParam), y = (int)(short)HIWORD(lParam);
      // Presses on the margins or below the last buffer line start nothing. The test comes before
      // CellAt, which would clamp them onto the nearest cell.
      if (x >= tsTerminal.cViewCols * cxChar || y >= tsTerminal.cViewRows * cyChar ||
          nDisplayTop + y / cyChar >= tsTerminal.cLines)
        return 0;
      int nCol, nLine;
      CellAt(lParam, &nCol, &nLine);
      // Shift extends the existing selection: the anchor stays and only the end moves.
      if ((wParam & MK_SHIFT) && fSelection) {
        nEndCol = nCol;
        nEndLine = nLine;
        InvalidateRect(hwnd, NULL, FALSE);
      } else {
        ClearSelection();
        nAnchorCol = nEndCol = nCol;
        nAnchorLine = nEndLine = nLine;
        fSelection = TRUE;
        InvalidateRect(hwnd, NULL, FALSE);
      }
      fSelecting = TRUE;
      // The capture keeps mouse messages coming when the drag leaves the window, until the button
      // is released.
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (fSelecting) {
        int nCol, nLine;
        CellAt(lParam, &nCol, &nLine);
        // Repaints only when the pointer reaches another cell, not for movement within one.
        if (nCol != nEndCol || nLine != nEndLine) {
          nEndCol = nCol;
          nEndLine = nLine;
          InvalidateRect(hwnd, NULL, FALSE);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (fSelecting) {
        fSelecting = FALSE;
        ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
      int nCol, nLine;
      CellAt(lParam, &nCol, &nLine);
      SelectWordAt(nCol, nLine);
      // Posted, so the send runs after this message is finished, through the same command as the
      // menu item.
      if (uMsg == WM_RBUTTONDBLCLK && fSelection) PostMessage(hwnd, WM_COMMAND, IDM_TERM_SEND, 0);
      return 0;
    }
    case WM_RBUTTONDOWN:
      if (fSelection) PostMessage(hwnd, WM_COMMAND, IDM_TERM_SEND, 0);
      return 0;
    case WM_MDIACTIVATE:
      if (shell.Activated) shell.Activated(hwnd, (BOOL)wParam);
      if (wParam) SetFocus(hwnd);
      break;
    case WM_INITMENU:
      TerminalInitMenu((HMENU)wParam);
      return 0;
    case WM_COMMAND:
      if (TerminalCommand(hwnd, (UINT)wParam)) return 0;
      break;
    case WM_CLOSE:
      TerminalClose(hwnd);
      return 0;
    case 1040: /* colours changed */
      TakeColours();
      // The cells carry their colours as attributes, so they must be recoloured before the repaint
      // for the change to show.
      TermSetBaseAttr(&tsTerminal, BaseAttr());
      InvalidateRect(hwnd, NULL, TRUE);
      return 0;
    case 1027: /* fonts changed */
      if (wParam == 0) {
        TakeFont();
        RECT rc;
        GetClientRect(hwnd, &rc);
        // A new font changes the cell size, so the same client area holds a different number of
        // rows and columns.
        TermSetClientSize(&tsTerminal, rc.bottom / cyChar, rc.right / cxChar);
        InvalidateRect(hwnd, NULL, TRUE);
        TerminalUpdate();
      }
      return 0;
    default:
      break;
  }
  return DefMDIChildProc(hwnd, uMsg, wParam, lParam);
}

BOOL RegisterTerminalClass(HINSTANCE hInstance) {
  WNDCLASS wc;
  memset(&wc, 0, sizeof wc);
  // The class is registered once; later calls find it and succeed without registering again.
  if (GetClassInfo(hInstance, TERMINAL_CLASS, &wc)) return TRUE;
  memset(&wc, 0, sizeof wc);
  // CS_OWNDC is what allows hdcTerm to be kept for the window's life, and CS_DBLCLKS what makes
  // the word-selecting double-clicks arrive.
  wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = TerminalWndProc;
  wc.hInstance = hInstance;
  wc.hCursor = LoadCursor(0, IDC_IBEAM);
  wc.lpszClassName = TERMINAL_CLASS;
  return RegisterClass(&wc) != 0;
}

// Returns the port id, or -1 with no window left behind. An existing terminal is restored and
// brought forward, and its port returned, without opening anything new.
int OpenTerminalWindow(HWND hwndMDIClient, BOOL fNotify) {
  if (hwndTerminal && IsWindow(hwndTerminal) && tsTerminal.lpChars) {
    if (IsIconic(hwndTerminal)) SendMessage(hwndMDIClient, WM_MDIRESTORE, (WPARAM)hwndTerminal, 0);
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, (WPARAM)hwndTerminal, 0);
    BringWindowToTop(hwndTerminal);
    return idTerminalPort;
  }
  RegisterTerminalClass(hInst ? hInst : (HINSTANCE)GetWindowWord(hwndMDIClient, GWW_HINSTANCE));
  RECT rc = {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
  BOOL fMaximized = FALSE;
  if (shell.GetPlacement && shell.GetPlacement(&rc, &fMaximized)) {
    // The saved placement is a pair of corners, while MDICREATESTRUCT wants a size: 10,20 to
    // 410,320 becomes 400 by 300.
    rc.right -= rc.left;
    rc.bottom -= rc.top;
  } else {
    rc.left = rc.top = rc.right = rc.bottom = CW_USEDEFAULT;
  }
  LRESULT lActive = SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
  // The high word tells that the active MDI child is maximized; the new one then starts the same
  // way.
  if (HIWORD(lActive)) fMaximized = TRUE;
  char szCaption[80];
  FormatText(szCaption, sizeof szCaption, "%s",
             *LoadText(IDS_TERMINAL_CAPTION) ? LoadText(IDS_TERMINAL_CAPTION) : "Terminal Emulator");
  MDICREATESTRUCT mcs;
  memset(&mcs, 0, sizeof mcs);
  mcs.szClass = TERMINAL_CLASS;
  mcs.szTitle = szCaption;
  mcs.hOwner = hInst ? hInst : (HINSTANCE)GetWindowWord(hwndMDIClient, GWW_HINSTANCE);
  mcs.x = rc.left;
  mcs.y = rc.top;
  mcs.cx = rc.right;
  mcs.cy = rc.bottom;
  /* The MDI client keeps every child's own style: the frame is asked for here. */
  mcs.style = (fMaximized ? WS_MAXIMIZE : 0) | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU |
              WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VSCROLL | WS_HSCROLL;
  fClosingTerminal = FALSE;
  HWND hwnd = (HWND)SendMessage(hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
  if (!hwnd) return -1;
  hwndTerminal = hwnd;
  // The window must exist first, because the port is opened in its name and sends its notices
  // there.
  int id = TVC_OPENCONNECTION(hwnd, szCommPort, wBaudRate, fNotify);
  if (id < 0) {
    char sz[300];
    LPCSTR lpszFormat = LoadText(IDS_CANNOTCONNECT);
    FormatText(sz, sizeof sz, *lpszFormat ? lpszFormat : "Cannot connect to %s. Check your port settings", szCommPort);
    // In fAutoMode no box is shown, so nothing waits for an answer; the text is passed to
    // LogInPlaceOfBox in both cases.
    if (!fAutoMode)
      ShowMessageBox(hwndFrame ? hwndFrame : hwndMDIClient, HELP_CANNOTCONNECT, sz, MB_OK | MB_ICONEXCLAMATION);
    LogInPlaceOfBox(LOG_COMMS | LOG_ERROR, sz);
    // The flag goes up before the destruction begins, and hwndTerminal is cleared last because
    // FreeTerminal needs it to release the device context.
    fClosingTerminal = TRUE;
    FreeTerminal();
    SendMessage(hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    hwndTerminal = 0;
    return -1;
  }
  idTerminalPort = id;
  UpdateScrollBars();
  return id;
}
