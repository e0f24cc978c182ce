/*
 * Runs two modal dialogs over the event log: one lists the entries and can save or clear them, the
 * other sets the allowed kinds and the limit. Each loads the log first if that has not been done.
 * The list's rows hold pointers to the log's own entries, newest first, and DrawLogRow reads
 * through them, so the entries have to stay in place while rows exist. The options can be opened
 * alone or from the list.
 */
#include "views/eventlogdlg.h"

#include <commdlg.h>

#include <cstring>

#include "msgbase/dates.h"
#include "msgbase/dlgfield.h"
#include "msgbase/eventlog.h"
#include "msgbase/texts.h"
#include "res/msgbase.h"
#include "views/basedlg.h"

BOOL EventLogSaveName(HWND hwndOwner, LPCSTR lpszTitle, LPSTR lpszPath, int cbPath) {
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hwndOwner;
  // Pairs of label and pattern, each ending in a NUL; the literal's own NUL is the second one that
  // closes the list.
  ofn.lpstrFilter = "Log Files (*.LOG)\0*.log\0All Files (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  // The path goes in as well as out, so it must hold a string, even an empty one, before the call.
  ofn.lpstrFile = lpszPath;
  ofn.nMaxFile = DWORD(cbPath);
  ofn.lpstrTitle = lpszTitle;
  // OFN_NOCHANGEDIR keeps the current directory, so relative paths elsewhere still lead to the
  // same files after the user has browsed.
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  return GetSaveFileName(&ofn);
}

BOOL(FAR* lpfnEventLogSaveName)(HWND, LPCSTR, LPSTR, int) = EventLogSaveName;

namespace {

// Two flags, because the options dialog can run while the log dialog is still open beneath it.
BOOL fInDefEventLog, fInDefEventLogOptions;

const HELPTEXT aLogHelp[] = {{IDC_MB_LIST, 7775},   {IDOK, 7776},         {IDCANCEL, 7776},      {IDC_MB_HELP, 7777},
                             {IDC_EL_SAVEAS, 7778}, {IDC_EL_CLEAR, 7779}, {IDC_EL_OPTIONS, 7780}};
const HELPTEXT aOptionsHelp[] = {{IDC_EO_DISKIO, 7802},      {IDC_EO_DATABASE, 7803},
                                 {IDC_EO_COMMS, 7804},       {IDC_EO_STARTUP, 7805},
                                 {IDC_EO_MAINTENANCE, 7806}, {IDC_EO_ERRORS, 7807},
                                 {IDC_EO_WARNINGS, 7808},    {IDC_EO_MESSAGES, 7809},
                                 {IDC_EO_LIMIT, 7810},       {IDOK, 7811},
                                 {IDCANCEL, 7108},           {IDC_MB_HELP, 7812}};

// Ties a check box to its bit. One table serves both for showing and for reading the boxes, so a
// new kind needs a single row there. OK starts from 0, so a bit without a row ends up cleared.
struct KINDBOX {
  int nId;
  WORD wBit;
};
const KINDBOX aKindBoxes[] = {
    {IDC_EO_DISKIO, LOG_DISKIO},    {IDC_EO_DATABASE, LOG_DATABASE},       {IDC_EO_COMMS, LOG_COMMS},
    {IDC_EO_STARTUP, LOG_STARTUP},  {IDC_EO_MAINTENANCE, LOG_MAINTENANCE}, {IDC_EO_ERRORS, LOG_ERROR},
    {IDC_EO_WARNINGS, LOG_WARNING}, {IDC_EO_MESSAGES, LOG_MESSAGE}};

void FillLog(HWND hDlg) {
  HWND hList = GetDlgItem(hDlg, IDC_MB_LIST);
  SendMessage(hList, LB_RESETCONTENT, 0, 0);
  for (EVENTLOGNODE FAR* p = lpNewestEntry; p; p = p->lpOlder)
    SendMessage(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
  if (lpNewestEntry) SendMessage(hList, LB_SETCURSEL, 0, 0);
  EnableWindow(GetDlgItem(hDlg, IDC_EL_SAVEAS), lpNewestEntry != nullptr && lpfnEventLogSaveName != nullptr);
  EnableWindow(GetDlgItem(hDlg, IDC_EL_CLEAR), lpNewestEntry != nullptr);
}

// The type's glyph: a yellow triangle for a warning, a red disc for an error, a blue
// square for a message; none for anything else.
void DrawKindGlyph(HDC hdc, int x, int y, WORD wKind) {
  // The tests run in order, so an entry with both the warning and the error bit gets the triangle.
  // LOG_ERROR with LOG_DISKIO gives 1, the red disc; LOG_DISKIO alone gives -1 and no glyph.
  int kind = (wKind & LOG_WARNING) ? 0 : (wKind & LOG_ERROR) ? 1 : (wKind & LOG_MESSAGE) ? 2 : -1;
  if (kind < 0) return;
  static const COLORREF colours[] = {RGB(255, 255, 0), RGB(255, 0, 0), RGB(0, 0, 255)};
  HBRUSH hbr = CreateSolidBrush(colours[kind]);
  HGDIOBJ oldBrush = SelectObject(hdc, hbr);
  HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
  if (kind == 0) {
    POINT pts[] = {{x + 6, y}, {x + 11, y + 11}, {x, y + 11}};
    Polygon(hdc, pts, 3);
  } else if (kind == 1) {
    Ellipse(hdc, x, y, x + 12, y + 12);
  } else {
    // Rectangle leaves out its right and bottom edges, so this covers x + 1 to x + 10, one pixel
    // in from the 12-pixel box on each side.
    Rectangle(hdc, x + 1, y + 1, x + 11, y + 11);
  }
  // Both objects must leave the device context before the brush is deleted; the stock pen needs no
  // deletion.
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(hbr);
}

void DrawLogRow(const DRAWITEMSTRUCT* d) {
  if (d->itemID == UINT(-1) || !d->itemData) return;
  const EVENTLOGNODE FAR* p = reinterpret_cast<const EVENTLOGNODE FAR*>(d->itemData);
  HDC hdc = d->hDC;
  RECT rc = d->rcItem;
  // A focus change alone only toggles the frame, since DrawFocusRect inverts pixels; repainting
  // the row here would not be needed.
  if (d->itemAction == ODA_FOCUS) {
    DrawFocusRect(hdc, &rc);
    return;
  }
  BOOL sel = (d->itemState & ODS_SELECTED) != 0;
  COLORREF back = GetSysColor(sel ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  HBRUSH hbr = CreateSolidBrush(back);
  FillRect(hdc, &rc, hbr);
  DeleteObject(hbr);
  SetBkColor(hdc, back);
  SetTextColor(hdc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(hdc, OPAQUE);
  // Centres the 12-pixel glyph: in a row 16 high it starts 2 below the top.
  DrawKindGlyph(hdc, rc.left + 2, rc.top + (rc.bottom - rc.top - 12) / 2, p->rec.wKind);
  HGDIOBJ old = SelectObject(hdc, BaseListFont(FALSE));
  DATEREC dr;
  TIMEREC tr;
  UnpackDate(p->rec.wDate, &dr);
  UnpackTime(p->rec.wTime, &tr);
  char date[DATE_TEXT_MAX], time[TIME_TEXT_MAX];
  FormatShortDate(&dr, date);
  FormatTime(&tr, time);
  // Records read from the file are not trusted to end in a NUL.
  char text[80];
  memcpy(text, p->rec.szText, 79);
  text[79] = 0;
  // The columns start 18, 72 and 142 pixels from the left edge: room for the glyph, then 54 for
  // the date and 70 for the time.
  int x = rc.left + 18;
  TextOut(hdc, x, rc.top, date, lstrlen(date));
  x += 54;
  TextOut(hdc, x, rc.top, time, lstrlen(time));
  x += 70;
  TextOut(hdc, x, rc.top, text, lstrlen(text));
  SelectObject(hdc, old);
  if (d->itemState & ODS_FOCUS) DrawFocusRect(hdc, &rc);
}

void SaveAs(HWND hDlg) {
  if (!lpfnEventLogSaveName) return;
  char path[260] = "";
  // A cancelled name is silent; only a failed save is reported.
  if (!lpfnEventLogSaveName(hDlg, LoadText(IDS_SAVEEVENTLOG), path, sizeof path)) return;
  if (!SaveEventLogAs(path)) ShowMessageBox(hDlg, 525, LoadText(IDS_NOSAVEFILE), MB_OK | MB_ICONEXCLAMATION);
}

LRESULT EventLogHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    // Arrives before WM_INITDIALOG, so it must work without the log being loaded.
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      m->itemHeight = UINT(FontHeight(BaseListFont(TRUE)));
      return 1;
    }
    case WM_INITDIALOG:
      if (!fEventLogLoaded) LoadEventLog(hDlg);
      FillLog(hDlg);
      SetFocus(GetDlgItem(hDlg, IDC_MB_LIST));
      return 0;
    case WM_DRAWITEM:
      DrawLogRow(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return 1;
    case WM_COMMAND:
      switch (wParam) {
        case IDOK:
        case IDCANCEL:
          // Nothing here waits to be confirmed, so both buttons end with 1.
          EndDialog(hDlg, 1);
          return 0;
        case IDC_EL_CLEAR:
          if (ShowMessageBox(hDlg, 524, LoadText(IDS_CLEAREVENTS), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            // The rows go first: they point at the entries, and a repaint after ClearEventLog
            // would read entries that are gone.
            SendDlgItemMessage(hDlg, IDC_MB_LIST, LB_RESETCONTENT, 0, 0);
            ClearEventLog();
            EndDialog(hDlg, 1);
          }
          return 0;
        case IDC_EL_SAVEAS:
          SaveAs(hDlg);
          return 0;
        case IDC_EL_OPTIONS:
          EventLogOptionsCommand(hDlg);
          // A lower limit drops entries only at the next append: the list stays.
          return 0;
        case IDC_MB_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
      }
      return 0;
    case WM_TVDMHELPID:
      return HelpTextFor(aLogHelp, wParam);
    case WM_TVDMHELP:
      nHelpContext = 260;
      return 0;
    default:
      return BaseDlgDefault<&fInDefEventLog>(hDlg, uMsg, wParam, lParam);
  }
}

LRESULT EventLogOptionsHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      if (!fEventLogLoaded) LoadEventLog(hDlg);
      for (const KINDBOX& k : aKindBoxes) CheckDlgButton(hDlg, k.nId, (wEventAllowed & k.wBit) ? 1 : 0);
      // Five digits are enough for a WORD, whose largest value is 65535; the range itself is
      // tested on OK.
      SendDlgItemMessage(hDlg, IDC_EO_LIMIT, EM_LIMITTEXT, 5, 0);
      SetDlgItemInt(hDlg, IDC_EO_LIMIT, wEventLimit, FALSE);
      return 1;
    case WM_COMMAND:
      switch (wParam) {
        case IDOK: {
          WORD limit = 0;
          // A number out of range, 0 included, leaves the dialog open and the old options in
          // force, as nothing is stored before both values are known.
          if (!GetDlgInt(hDlg, IDC_EO_LIMIT, &limit, 1, EVENTLOG_MAX_LIMIT)) return 0;
          WORD allowed = 0;
          for (const KINDBOX& k : aKindBoxes)
            if (IsDlgButtonChecked(hDlg, k.nId) == 1) allowed |= k.wBit;
          SetEventLogOptions(allowed, limit);
          EndDialog(hDlg, 1);
          return 0;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_MB_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
      }
      return 0;
    case WM_TVDMHELPID:
      return HelpTextFor(aOptionsHelp, wParam);
    case WM_TVDMHELP:
      nHelpContext = 266;
      return 0;
    default:
      return BaseDlgDefault<&fInDefEventLogOptions>(hDlg, uMsg, wParam, lParam);
  }
}

}  // namespace

BOOL CALLBACK EventLogDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<EventLogHandler, &fInDefEventLog>(hDlg, uMsg, wParam, lParam);
}

BOOL CALLBACK EventLogOptionsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<EventLogOptionsHandler, &fInDefEventLogOptions>(hDlg, uMsg, wParam, lParam);
}

BOOL EventLogCommand(HWND hwndOwner) { return RunBaseDialog(hwndOwner, IDD_EVENTLOG, EventLogDlgProc, 0) == 1; }

// TRUE only after OK, unlike EventLogCommand, which gives TRUE for either button.
BOOL EventLogOptionsCommand(HWND hwndOwner) {
  return RunBaseDialog(hwndOwner, IDD_EVENTLOGOPTIONS, EventLogOptionsDlgProc, 0) == 1;
}
