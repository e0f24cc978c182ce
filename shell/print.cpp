// The print services: the kept printer and its dialogs, the print job with its
// Printing box and cancel, lines and word-wrapped text inside the margins, and the
// printing of messages and of lists of lines.
#include "shell/print.h"
#include "views/msgwnd.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "msgbase/dates.h"
#include "msgbase/dlgfield.h"
#include "msgbase/texts.h"
#include "res/printing.h"
#include "shell/fonts.h"
#include "shell/shell.h"

// Runs printing from the print dialog to the finished document, with the state of the one running
// job in these globals. PrintMessagesDialog and PrintLinesDialog fill a PRINTREQUEST, get a
// printer DC through PrintDialog, and then call RunPrintJob, a routine that prints the content,
// and EndPrintJob, in that order. Text goes down to PrintLine or PrintText, which move the job's y
// and turn pages. A failed call leaves nDocResult negative, which stops further pages; a cancel
// sets fPrintCancelled, which the loops test. The two kept handles carry the chosen printer from
// one job to the next.
HGLOBAL hDevModeKept, hDevNamesKept;
// Points to a job on the stack of the function that prints, so it has to be cleared before that
// function returns: ReleaseJob does it, or the caller when PrintDialog fails.
PRINTJOB* lpCurrentJob;
// The font of the window being printed. PrintDialog sets it, PrintFontHook may change it, and
// RunPrintJob uses it for font type 1.
LOGFONT lfWindowPrint;
HFONT hfontPrint;
HWND hwndPrinting;
// Set by the Printing box while PrintAbortProc dispatches messages, and reset by RunPrintJob.
BOOL fPrintCancelled;
// Holds StartDoc's result, then the first error from StartPage or EndPage. Below zero, no new page
// is opened and EndDoc is skipped.
int nDocResult;
// dwTopicFirst and dwTopicLast are the limits PrintRangeHook checks against; dwRangeFrom and
// dwRangeTo are the message numbers to print, both ends included.
DWORD dwRangeFrom, dwRangeTo, dwTopicFirst, dwTopicLast;
// Gets the first chance at a print command; a nonzero result means that the window has been dealt
// with.
BOOL(FAR* lpfnPrintWindow)(HWND hwndChild);

namespace {

// The windows the running job disabled, enabled again when it ends.
std::vector<HWND> aDisabledWindows;
// A page is begun only when something is printed on it.
BOOL fPageOpen;
// TRUE only for a font made by CreateFontIndirect; a stock font is not ours to delete.
BOOL fDeleteFont;

// Only windows that are enabled now are noted, so one that was disabled before the job stays
// disabled after it.
void DisableChildren() {
  aDisabledWindows.clear();
  if (hwndMDIClient) {
    for (HWND h = GetWindow(hwndMDIClient, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
      if (IsWindowEnabled(h)) aDisabledWindows.push_back(h);
  } else if (hwndActiveChild && IsWindowEnabled(hwndActiveChild)) {
    aDisabledWindows.push_back(hwndActiveChild);
  }
  for (HWND h : aDisabledWindows) EnableWindow(h, FALSE);
}

void EnableChildren() {
  // Messages are dispatched during the job, so a noted window may be gone by now.
  for (HWND h : aDisabledWindows)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  aDisabledWindows.clear();
}

// Clears the caller's variable as well, so a second call does nothing.
void FreeHandle(HGLOBAL& h) {
  if (h) GlobalFree(h);
  h = 0;
}

// The device name of a DEVNAMES block ("" when none).
void DevNamesText(HGLOBAL hDevNames, UINT (*lpfnOffset)(const DEVNAMES&), LPSTR lpszOut, size_t cbOut) {
  lpszOut[0] = 0;
  if (!hDevNames) return;
  auto* p = static_cast<const char*>(GlobalLock(hDevNames));
  if (!p) return;
  DEVNAMES dn;
  std::memcpy(&dn, p, sizeof dn);
  // The copy is held to the smaller of the output buffer and what the block has left. In a block
  // of 64 bytes an offset of 40 leaves 24: at most 23 characters and the terminator. An offset
  // past the end leaves the text empty.
  DWORD cb = GlobalSize(hDevNames);
  UINT off = lpfnOffset(dn);
  if (off < cb) lstrcpyn(lpszOut, p + off, int(std::min<DWORD>(cb - off, DWORD(cbOut))));
  GlobalUnlock(hDevNames);
}
// These three pick the string that DevNamesText takes out of the block.
UINT DriverOffset(const DEVNAMES& d) { return d.wDriverOffset; }
UINT DeviceOffset(const DEVNAMES& d) { return d.wDeviceOffset; }
UINT OutputOffset(const DEVNAMES& d) { return d.wOutputOffset; }

// A screen-pixel character height as printer pixels.
void ScaleToPrinter(LOGFONT& lf, HDC hdcPrinter) {
  // Zero and positive heights are not character heights and stay as they are.
  if (lf.lfHeight >= 0) return;
  HDC hdcScreen = GetDC(0);
  int nScreen = GetDeviceCaps(hdcScreen, LOGPIXELSY);
  ReleaseDC(0, hdcScreen);
  // Goes through whole points, so that the printed size matches the size shown to the user. A
  // height of -13 at 96 pixels per inch is 10 points, and at 600 that becomes -83; direct scaling
  // would give -81.
  int nPoints = MulDiv(-lf.lfHeight, 72, nScreen ? nScreen : 96);
  lf.lfHeight = -MulDiv(nPoints, GetDeviceCaps(hdcPrinter, LOGPIXELSY), 72);
}

// Releases what a job holds: the box, the font, the printer DC, the disabled windows.
void ReleaseJob(PRINTJOB* lpJob) {
  if (hwndPrinting) DestroyWindow(hwndPrinting);
  hwndPrinting = 0;
  if (lpJob->pd.hDC) {
    // GDI can't delete a font while a DC has it selected, so the print font is swapped out before
    // both are deleted.
    SelectObject(lpJob->pd.hDC, GetStockObject(SYSTEM_FONT));
    DeleteDC(lpJob->pd.hDC);
  }
  // The hDevMode and hDevNames in pd are left alone: RunPrintDlg has stored the same handles as
  // the kept printer.
  lpJob->pd.hDC = 0;
  if (hfontPrint && fDeleteFont) DeleteObject(hfontPrint);
  hfontPrint = 0;
  fDeleteFont = FALSE;
  fPageOpen = FALSE;
  EnableChildren();
  if (lpCurrentJob == lpJob) lpCurrentJob = nullptr;
}

// The page is begun when the first line goes on it.
BOOL OpenPage(HWND hwndOwner, PRINTJOB* lpJob) {
  if (fPageOpen) return TRUE;
  // After an error the document takes no further pages, so callers fail here without a second
  // message.
  if (nDocResult < 0) return FALSE;
  int r = PrintErrorMessage(hwndOwner, StartPage(lpJob->pd.hDC));
  if (r < 0) {
    nDocResult = r;
    return FALSE;
  }
  // StartPage can reset the DC's attributes on some Windows versions, so the font is selected
  // again for each page.
  SelectObject(lpJob->pd.hDC, hfontPrint);
  fPageOpen = TRUE;
  return TRUE;
}

// Text with tabs at the default stops (eight average characters from x), drawn
// run by run so that a recording printer DC keeps every run.
void TabbedLineOut(HDC hdc, int x, int y, LPCSTR lpsz, int n) {
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  // With an average width of 10 the stops are 80 apart. From x = 100, text ending at 150 continues
  // at 180, and text ending exactly on 180 goes on to 260, so a tab moves at least one unit
  // forward.
  int nStop = 8 * (tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1);
  int xAt = x;
  while (n > 0) {
    int nRun = 0;
    while (nRun < n && lpsz[nRun] != '\t') ++nRun;
    if (nRun > 0) {
      TextOut(hdc, xAt, y, lpsz, nRun);
      // The low word of the extent is the width of the run.
      xAt += LOWORD(GetTextExtent(hdc, lpsz, nRun));
    }
    if (nRun < n) {  // a tab: on to the next stop
      xAt = x + ((xAt - x) / nStop + 1) * nStop;
      ++nRun;
    }
    lpsz += nRun;
    n -= nRun;
  }
}

// Ends the page and moves y to the top, but begins no new page; OpenPage does that at the next
// output, so text ending at the foot of a page leaves no blank sheet behind.
BOOL NextPage(HWND hwndOwner, PRINTJOB* lpJob) {
  return PrintEndPage(hwndOwner, lpJob) && PrintStartPage(hwndOwner, lpJob);
}

}  // namespace

// ---------------------------------------------------------------- the printer

void ForgetPrinter() {
  // With both handles gone, the next CreatePrinterDC or print dialog starts from the default
  // printer.
  FreeHandle(hDevModeKept);
  FreeHandle(hDevNamesKept);
}

// Brings the kept printer in line with the Windows default. A printer the user picked is left
// alone unless fForce is set. The result is TRUE even when no printer was found, so callers must
// test the handles.
BOOL RefreshPrinterSettings(BOOL fForce) {
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  // Makes PrintDlg hand back the default printer's blocks without showing a dialog.
  pd.Flags = PD_RETURNDEFAULT;
  if (!fForce && hDevNamesKept) {
    auto* dn = static_cast<const DEVNAMES*>(GlobalLock(hDevNamesKept));
    BOOL fDefault = dn && (dn->wDefault & DN_DEFAULTPRN);
    GlobalUnlock(hDevNamesKept);
    if (!fDefault) return TRUE;  // chosen explicitly: kept
    if (!PrintDlg(&pd)) return TRUE;
    char szKept[64], szNew[64];
    DevNamesText(hDevNamesKept, DeviceOffset, szKept, sizeof szKept);
    DevNamesText(pd.hDevNames, DeviceOffset, szNew, sizeof szNew);
    // The default is still the same device, so the new blocks are freed and the kept ones stay,
    // along with any settings the user made in them.
    if (std::strcmp(szKept, szNew) == 0) {
      FreeHandle(pd.hDevMode);
      FreeHandle(pd.hDevNames);
      return TRUE;
    }
  } else if (!PrintDlg(&pd)) {
    return TRUE;  // no printer: whatever was kept stays
  }
  // The old blocks are freed before their handles are overwritten; from here on the globals own
  // the new ones.
  ForgetPrinter();
  hDevModeKept = pd.hDevMode;
  hDevNamesKept = pd.hDevNames;
  return TRUE;
}

// All dialogs go through here, so that a printer or setting chosen in one is offered again in the
// next.
BOOL RunPrintDlg(PRINTDLG* lppd) {
  RefreshPrinterSettings(FALSE);
  lppd->hDevMode = hDevModeKept;
  lppd->hDevNames = hDevNamesKept;
  BOOL r = PrintDlg(lppd);
  if (r) {
    // The dialog owns the blocks handed in: it reuses or frees them.
    hDevModeKept = lppd->hDevMode;
    hDevNamesKept = lppd->hDevNames;
    return TRUE;
  }
  DWORD dwError = CommDlgExtendedError();
  // The blocks don't match a printer that exists. Both are freed and cleared in pd and in the
  // globals, so that nothing keeps a dead handle and the next call begins with the default
  // printer. A plain cancel reports no error and skips this.
  if (dwError == PDERR_DNDMMISMATCH || dwError == PDERR_PRINTERNOTFOUND) {
    if (lppd->hDevNames) GlobalFree(lppd->hDevNames);
    if (lppd->hDevMode) GlobalFree(lppd->hDevMode);
    lppd->hDevNames = lppd->hDevMode = 0;
    hDevModeKept = hDevNamesKept = 0;
  } else if (dwError == PDERR_NODEFAULTPRN || dwError == PDERR_NODEVICES) {
    // No dialog came up: the user is told why.
    ShowMessageBox(lppd->hwndOwner ? lppd->hwndOwner : hwndFrame, 0, LoadText(IDS_PR_NOPRINTER),
                   MB_OK | MB_ICONEXCLAMATION);
  }
  return FALSE;
}

BOOL PrinterSetup() {
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = hwndFrame;
  pd.Flags = PD_PRINTSETUP;
  return RunPrintDlg(&pd);
}

// Returns null when there is no printer; otherwise the caller must delete the DC. The DEVMODE
// stays locked until CreateDC has read it.
HDC CreatePrinterDC() {
  if (!hDevModeKept) RefreshPrinterSettings(TRUE);
  if (!hDevModeKept || !hDevNamesKept) return 0;
  char szDriver[64], szDevice[64], szOutput[64];
  DevNamesText(hDevNamesKept, DriverOffset, szDriver, sizeof szDriver);
  DevNamesText(hDevNamesKept, DeviceOffset, szDevice, sizeof szDevice);
  DevNamesText(hDevNamesKept, OutputOffset, szOutput, sizeof szOutput);
  auto* dm = static_cast<const DEVMODE*>(GlobalLock(hDevModeKept));
  HDC hdc = CreateDC(szDriver, szDevice, szOutput, dm);
  GlobalUnlock(hDevModeKept);
  return hdc;
}

BOOL PrintDialog(HWND, PRINTREQUEST* lpReq) {
  // Set before the dialog opens, because its hook reads the job. It stays set on failure, and the
  // caller clears it.
  lpCurrentJob = lpReq->lpJob;
  lfWindowPrint = lpReq->lfFont;
  PRINTDLG& pd = lpReq->lpJob->pd;
  // Whatever pd held is dropped, so PrintDialog must come before anything is read from it.
  pd = PRINTDLG{};
  pd.lStructSize = sizeof pd;
  pd.hInstance = hInst;
  pd.hwndOwner = hwndFrame;
  pd.lpPrintTemplateName = lpReq->lpTemplateName;
  pd.Flags = PD_RETURNDC;
  if (lpReq->lpTemplateName) {
    pd.Flags |= PD_ENABLEPRINTTEMPLATE | PD_ENABLEPRINTHOOK;
    pd.lpfnPrintHook = lpReq->lpfnHook ? lpReq->lpfnHook : PrintFontHook;
  }
  // The dialog's own page range is just 1 to 1. Message numbers travel in dwRangeFrom and
  // dwRangeTo instead, which is why PrintRangeHook writes 1 into both fields on OK.
  pd.nFromPage = pd.nToPage = pd.nMinPage = pd.nMaxPage = 1;
  return RunPrintDlg(&pd) == TRUE;
}

UINT CALLBACK PrintFontHook(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM) {
  switch (uMsg) {
    case WM_INITDIALOG:
      // Type 0 prints in the device font, so there is no font to choose.
      if (nPrintFontType == 0) EnableWindow(GetDlgItem(hDlg, IDC_PR_FONT), FALSE);
      // The hook places the focus itself and returns 0, so that the dialog manager doesn't move
      // it.
      if (wParam) SetFocus(HWND(wParam));
      return 0;
    case WM_COMMAND:
      if (WORD(wParam) == IDC_PR_FONT) {
        // A reference, so an accepted font goes straight into the global that RunPrintJob reads.
        // It stays there even if the print dialog is then cancelled, and is not written to the INI
        // file.
        LOGFONT& lf = nPrintFontType == 1 ? lfWindowPrint : lfPrinter;
        LOGFONT lfChosen = lf;
        HDC hdcJob = lpCurrentJob ? lpCurrentJob->pd.hDC : 0;
        HDC hdcMem = CreateCompatibleDC(hdcJob);
        CHOOSEFONT cf{};
        cf.lStructSize = sizeof cf;
        cf.hwndOwner = hDlg;
        cf.hDC = hdcMem;
        cf.lpLogFont = &lfChosen;
        cf.Flags = CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT;
        cf.nFontType = PRINTER_FONTTYPE;
        if (ChooseFont(&cf)) {
          // The height is kept in screen pixels, whatever the printer's resolution.
          if (cf.iPointSize > 0) {
            HDC hdcScreen = GetDC(0);
            lfChosen.lfHeight = -MulDiv(cf.iPointSize, GetDeviceCaps(hdcScreen, LOGPIXELSY), 720);
            ReleaseDC(0, hdcScreen);
          }
          lf = lfChosen;
        }
        if (hdcMem) DeleteDC(hdcMem);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

UINT CALLBACK PrintRangeHook(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_INITDIALOG) {
    // Nine digits at most, 999999999, which always fits in a DWORD.
    SendDlgItemMessage(hDlg, 1152, EM_LIMITTEXT, 9, 0);
    SendDlgItemMessage(hDlg, 1153, EM_LIMITTEXT, 9, 0);
    SetDlgULong(hDlg, 1152, dwRangeFrom);
    SetDlgULong(hDlg, 1153, dwRangeTo);
  } else if (uMsg == WM_COMMAND && WORD(wParam) == IDOK && IsDlgButtonChecked(hDlg, 1058)) {
    DWORD dwFrom = 0, dwTo = 0;
    // Returning 1 keeps OK from the common dialog, so it stays open for a correction.
    if (!GetDlgLong(hDlg, 1152, &dwFrom) || !GetDlgLong(hDlg, 1153, &dwTo)) return 1;
    if (dwFrom < dwTopicFirst || dwFrom > dwTopicLast) {
      SetFocus(GetDlgItem(hDlg, 1152));
      MessageBox(hDlg, LoadText(IDS_PR_FROMRANGE), "Tivor", MB_OK | MB_ICONEXCLAMATION);
      return 1;
    }
    if (dwTo < dwTopicFirst || dwTo > dwTopicLast) {
      SetFocus(GetDlgItem(hDlg, 1153));
      MessageBox(hDlg, LoadText(IDS_PR_TORANGE), "Tivor", MB_OK | MB_ICONEXCLAMATION);
      return 1;
    }
    // The numbers are saved before the fields are overwritten. For messages 120 to 135 the globals
    // get 120 and 135, and the dialog then reads 1 and 1.
    dwRangeFrom = dwFrom;
    dwRangeTo = dwTo;
    SetDlgItemText(hDlg, 1152, "1");
    SetDlgItemText(hDlg, 1153, "1");
    return 0;
  }
  // Everything else, the rest of WM_INITDIALOG included, goes on to the font hook, which keeps the
  // font button working here.
  return PrintFontHook(hDlg, uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- the job

int PrintErrorMessage(HWND hwndOwner, int nCode) {
  // Without the SP_NOTREPORTED bit the user has already been told, so no second message appears.
  if (nCode >= 0 || !(nCode & SP_NOTREPORTED)) return nCode;
  UINT uText = 0;
  int nHelp = 0;
  switch (nCode) {
    case SP_ERROR:
      uText = IDS_PR_NOTREADY;
      nHelp = 446;
      break;
    case SP_APPABORT:
    case SP_USERABORT:
      uText = IDS_PR_ABORTED;
      nHelp = 445;
      break;
    case SP_OUTOFDISK:
      uText = IDS_PR_OUTOFDISK;
      nHelp = 443;
      break;
    case SP_OUTOFMEMORY:
      uText = IDS_PR_OUTOFMEMORY;
      nHelp = 444;
      break;
    default:
      // An unlisted code goes back unchanged and without a message; it is still negative, so
      // callers stop.
      return nCode;
  }
  ShowMessageBox(hwndOwner, nHelp, LoadText(uText), MB_OK | MB_ICONEXCLAMATION);
  // Clearing the bit marks the error as reported and leaves it negative: -1 becomes -16385.
  // Passing it in again shows nothing.
  return nCode & ~SP_NOTREPORTED;
}

// GDI calls this while it prints, which keeps the Cancel button alive. The flag is tested before
// each message, so the loop ends as soon as Cancel is pressed, and the zero result tells GDI to
// stop.
BOOL CALLBACK PrintAbortProc(HDC, int) {
  MSG msg;
  while (!fPrintCancelled && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (hwndPrinting && IsDialogMessage(hwndPrinting, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return !fPrintCancelled;
}

BOOL CALLBACK PrintingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG: {
      char szText[200], szDevice[64], szPort[64];
      SetDlgItemText(hDlg, IDC_PG_LINE1, LoadText(IDS_PG_PRINTING));
      FormatText(szText, sizeof szText, LoadText(IDS_PG_DOCUMENT), lParam ? LPCSTR(lParam) : "");
      SetDlgItemText(hDlg, IDC_PG_LINE2, szText);
      // The device and port come from the current job, so lpCurrentJob must be set before the box
      // is created.
      HGLOBAL hNames = lpCurrentJob ? lpCurrentJob->pd.hDevNames : 0;
      DevNamesText(hNames, DeviceOffset, szDevice, sizeof szDevice);
      DevNamesText(hNames, OutputOffset, szPort, sizeof szPort);
      FormatText(szText, sizeof szText, LoadText(IDS_PG_DEVICE), szDevice, szPort);
      SetDlgItemText(hDlg, IDC_PG_LINE3, szText);
      SetFocus(GetDlgItem(hDlg, IDCANCEL));
      return TRUE;
    }
    case WM_COMMAND:
      if (WORD(wParam) == IDCANCEL) {
        // Only the flag is set; the box stays up until ReleaseJob destroys it.
        fPrintCancelled = TRUE;
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// Prepares the DC, the font, the page area and the document. On FALSE it has shown a message and
// released the job, so EndPrintJob belongs after TRUE only.
BOOL RunPrintJob(HWND hwndOwner, PRINTJOB* lpJob) {
  HDC hdc = lpJob->pd.hDC;
  fPrintCancelled = FALSE;
  fPageOpen = FALSE;
  nDocResult = 0;
  // PrintAbortProc dispatches messages during the job, so the user could otherwise work in the
  // windows being printed.
  DisableChildren();
  hwndPrinting = ShellCreateDialog(hwndOwner, IDD_PRINTING, PrintingDlgProc, LPARAM(lpJob->szTitle));
  if (!hwndPrinting)
    hwndPrinting =
        CreateDialogParam(hInst, MAKEINTRESOURCE(IDD_PRINTING), hwndOwner, PrintingDlgProc, LPARAM(lpJob->szTitle));
  if (hwndPrinting) {
    ShowWindow(hwndPrinting, SW_SHOW);
    UpdateWindow(hwndPrinting);
  }
  // The abort procedure has to be in place before StartDoc.
  SetAbortProc(hdc, PrintAbortProc);

  // The print font.
  fDeleteFont = FALSE;
  if (nPrintFontType == 1 || nPrintFontType == 2) {
    LOGFONT lf = nPrintFontType == 1 ? lfWindowPrint : lfPrinter;
    ScaleToPrinter(lf, hdc);
    hfontPrint = CreateFontIndirect(&lf);
    fDeleteFont = hfontPrint != 0;
  }
  // Covers type 0 and a failed CreateFontIndirect alike. It relies on ReleaseJob having cleared
  // the handle of the job before.
  if (!hfontPrint) hfontPrint = HFONT(GetStockObject(DEVICE_DEFAULT_FONT));
  SelectObject(hdc, hfontPrint);
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  lpJob->cyLine = tm.tmHeight + tm.tmExternalLeading;

  // The page inside the margins, counted from the printable area's corner.
  int nHorzSize = GetDeviceCaps(hdc, HORZSIZE), nVertSize = GetDeviceCaps(hdc, VERTSIZE);
  // Pixels per millimetre. The fallback of 0 makes both edges equal, so the check for room below
  // turns the job down.
  double rx = nHorzSize ? double(GetDeviceCaps(hdc, HORZRES)) / nHorzSize : 0;
  double ry = nVertSize ? double(GetDeviceCaps(hdc, VERTRES)) / nVertSize : 0;
  POINT ptPage{}, ptOffset{};
  Escape(hdc, GETPHYSPAGESIZE, 0, nullptr, &ptPage);
  DPtoLP(hdc, &ptPage, 1);
  Escape(hdc, GETPRINTINGOFFSET, 0, nullptr, &ptOffset);
  DPtoLP(hdc, &ptOffset, 1);
  int nPageW = rx > 0 ? int(ptPage.x / rx) : 0, nPageH = ry > 0 ? int(ptPage.y / ry) : 0;
  // A centimetre margin times 10 is millimetres, times rx pixels, less the unprintable strip. With
  // rx = 12, an offset of 72 and a page of 2520 pixels (210 mm), margins of 1.91 give xLeft = 229
  // - 72 = 157 and xRight = 2290 - 72 = 2218.
  lpJob->xLeft = int(10.0 * flLeftMargin * rx) - ptOffset.x;
  lpJob->yTop = int(10.0 * flTopMargin * ry) - ptOffset.y;
  lpJob->xRight = int((nPageW - 10.0 * flRightMargin) * rx) - ptOffset.x;
  lpJob->yBottom = int((nPageH - 10.0 * flBottomMargin) * ry) - ptOffset.y;
  lpJob->x = lpJob->xLeft;
  lpJob->y = lpJob->yTop;

  // Margins that leave no line of text would turn pages for ever.
  if (lpJob->xRight <= lpJob->xLeft || lpJob->yTop + lpJob->cyLine > lpJob->yBottom || lpJob->cyLine <= 0) {
    ShowMessageBox(hwndOwner, 0, LoadText(IDS_PR_NOROOM), MB_OK | MB_ICONEXCLAMATION);
    ReleaseJob(lpJob);
    return FALSE;
  }

  DOCINFO di{sizeof(DOCINFO), lpJob->szTitle, nullptr};
  // Comes after the check for room, so a job that can't fit a line leaves no document begun.
  nDocResult = StartDoc(hdc, &di);
  if (nDocResult < 0) {
    ShowMessageBox(hwndOwner, 441, LoadText(IDS_PR_CANNOTSTART), MB_OK | MB_ICONEXCLAMATION);
    ReleaseJob(lpJob);
    return FALSE;
  }
  return TRUE;
}

// Only moves y to the top; the printer hears of the page in OpenPage.
BOOL PrintStartPage(HWND, PRINTJOB* lpJob) {
  lpJob->y = lpJob->yTop;
  return nDocResult >= 0;
}

BOOL PrintEndPage(HWND hwndOwner, PRINTJOB* lpJob) {
  // Nothing was printed on this page, so there is none to end.
  if (!fPageOpen) return nDocResult >= 0;
  // Cleared before EndPage, so that a page that fails is not ended twice.
  fPageOpen = FALSE;
  int r = PrintErrorMessage(hwndOwner, EndPage(lpJob->pd.hDC));
  if (r < 0) {
    nDocResult = r;
    return FALSE;
  }
  return TRUE;
}

// Prints one line as it is, without wrapping or tab stops; even an empty text moves y on by a
// line.
BOOL PrintLine(HWND hwndOwner, PRINTJOB* lpJob, LPCSTR lpszText) {
  if (!OpenPage(hwndOwner, lpJob)) return FALSE;
  TextOut(lpJob->pd.hDC, lpJob->x, lpJob->y, lpszText, lstrlen(lpszText));
  lpJob->y += lpJob->cyLine;
  // Turns the page as soon as the next line wouldn't fit. With yBottom = 220 and lines of 50, y =
  // 150 stays and y = 200 turns.
  if (lpJob->y + lpJob->cyLine > lpJob->yBottom) return NextPage(hwndOwner, lpJob);
  return TRUE;
}

// Counts the characters that fit, stopping before a line end. With a width of 100 and characters
// of 30, three fit. The result is 0 for an empty line and also when the first character alone is
// too wide.
int FitLineChars(HDC hdc, const int* lpWidths, LPCSTR lpszText, int nWidth) {
  int n = 0, nSum = 0;
  BOOL fOver = FALSE;
  for (;; ++n) {
    unsigned char c = static_cast<unsigned char>(lpszText[n]);
    if (c == 0 || c == '\r' || c == '\n') break;
    if (nSum + lpWidths[c] > nWidth) {
      fOver = TRUE;
      break;
    }
    nSum += lpWidths[c];
  }
  if (fOver) {
    // The widths add up to less than tabs take: measure what is left.
    while (n > 0 && LOWORD(GetTabbedTextExtent(hdc, lpszText, n, 0, nullptr)) > nWidth) --n;
  }
  return n;
}

// Wraps at spaces and turns pages as needed. An empty text prints nothing and takes no line.
BOOL PrintText(HWND hwndOwner, PRINTJOB* lpJob, const char _huge* lpText) {
  HDC hdc = lpJob->pd.hDC;
  if (!OpenPage(hwndOwner, lpJob)) return FALSE;
  int aWidths[256] = {};
  GetCharWidth(hdc, 0, 255, aWidths);
  // A cancel is not a failure: TRUE goes back, and EndPrintJob aborts the document.
  if (fPrintCancelled) return TRUE;
  const char* p = lpText;
  int nWidth = lpJob->xRight - lpJob->xLeft;
  while (*p) {
    if (lpJob->cyLine + lpJob->y > lpJob->yBottom) {
      if (!NextPage(hwndOwner, lpJob)) return FALSE;
      if (lpJob->cyLine + lpJob->y > lpJob->yBottom) return FALSE;  // no line fits a page
    }
    // NextPage only closes the old page, so the new one is opened here before drawing.
    if (!OpenPage(hwndOwner, lpJob)) return FALSE;
    int n = FitLineChars(hdc, aWidths, p, nWidth);
    char c = p[n];
    // The line would break inside a word, so it goes back to the last space. If 12 characters of
    // "printing messages" fit, the cut moves from 12 to 8. A word longer than the line has no such
    // space and is split where the width ends.
    if (c != '\r' && c != '\n' && c != ' ' && c != 0) {
      int nCut = n;
      while (nCut > 0 && p[nCut] != ' ') --nCut;
      if (nCut > 0) n = nCut;
      if (n == 0) n = 1;  // a character wider than the line still goes out
    }
    // The space at the break stays with this line, so the next one starts with the word.
    if (p[n] == ' ') ++n;
    TabbedLineOut(hdc, lpJob->x, lpJob->y, p, n);
    lpJob->y += lpJob->cyLine;
    p += n;
    // CR, LF and the CR LF pair each count as one line end. On a blank line n is 0, and these
    // steps are what move p forward.
    if (*p == '\r') ++p;
    if (*p == '\n') ++p;
    if (fPrintCancelled) return TRUE;
  }
  return TRUE;
}

// Completes a job that RunPrintJob started: aborted after a cancel, ended normally if all went
// well, and after an error just released.
BOOL EndPrintJob(HWND hwndOwner, PRINTJOB* lpJob) {
  HDC hdc = lpJob->pd.hDC;
  if (fPrintCancelled)
    nDocResult = AbortDoc(hdc);
  else if (nDocResult >= 0)
    PrintErrorMessage(hwndOwner, EndDoc(hdc));  // ends a page still open too
  ReleaseJob(lpJob);
  return TRUE;
}

// ---------------------------------------------------------------- messages

BOOL PrintMessage(HWND hwndOwner, PRINTJOB* lpJob, HTOPIC hTopic, HMSG hMsg) {
  // The buffer is freed at the end of the function, so after this check failures are carried in ok
  // and don't return early.
  LPSTR lpText = GETMSGTEXT(hMsg);
  if (!lpText) return FALSE;
  MSGINFO mi{};
  GETMSGINFO(hMsg, &mi);
  char szLine[300], szDate[DATE_TEXT_MAX], szTime[TIME_TEXT_MAX];
  HCONF hConf = CONFERENCEFROMTOPIC(hTopic);
  BOOL ok = TRUE;
  FormatText(szLine, sizeof szLine, LoadText(IDS_PR_HEADNUMBER), (unsigned long)mi.dwNumber,
             hConf ? GETCONFERENCENAME(hConf) : "", GETTOPICNAME(hTopic));
  ok = PrintLine(hwndOwner, lpJob, szLine);
  if (ok) {
    // A message that answers another gets a heading with that message's number in place of its
    // subject.
    if (mi.dwCommentTo)
      FormatText(szLine, sizeof szLine, LoadText(IDS_PR_HEADCOMMENT), (unsigned long)mi.dwCommentTo);
    else
      FormatText(szLine, sizeof szLine, LoadText(IDS_PR_HEADSUBJECT), mi.szTitle);
    ok = PrintLine(hwndOwner, lpJob, szLine);
  }
  if (ok) {
    DATEREC d;
    TIMEREC t;
    UnpackDate(mi.wDate, &d);
    UnpackTime(mi.wTime, &t);
    FormatText(szLine, sizeof szLine, LoadText(IDS_PR_HEADDATE), FormatShortDate(&d, szDate), FormatTime(&t, szTime));
    ok = PrintLine(hwndOwner, lpJob, szLine);
  }
  if (ok) {
    FormatText(szLine, sizeof szLine, LoadText(IDS_PR_HEADFROM), mi.szAuthor);
    ok = PrintLine(hwndOwner, lpJob, szLine);
  }
  // PrintLine, because PrintText would give no blank line for an empty text.
  if (ok) ok = PrintLine(hwndOwner, lpJob, "");
  if (ok) ok = PrintText(hwndOwner, lpJob, lpText);
  // The two separating lines are printed only if there is room for both. At y = 1000 with lines of
  // 50 and yBottom = 1100 they are left out.
  if (ok && 2 * lpJob->cyLine + lpJob->y < lpJob->yBottom) {
    ok = PrintLine(hwndOwner, lpJob, "") && PrintLine(hwndOwner, lpJob, "");
  }
  FREEMSGTEXTBUFFER(lpText);
  return ok;
}

BOOL PrintMessagesJob(HWND hwndOwner, PRINTJOB* lpJob, HTOPIC hTopic, HMSG hMsg) {
  // A count of 0 still prints one copy. Each copy starts on a page of its own.
  UINT nCopies = lpJob->pd.nCopies ? lpJob->pd.nCopies : 1;
  BOOL fThread = (lpJob->pd.Flags & PD_SELECTION) != 0;
  for (UINT i = 0; i < nCopies && !fPrintCancelled; ++i) {
    if (!PrintStartPage(hwndOwner, lpJob)) return FALSE;
    BOOL ok = TRUE;
    if (fThread) {
      if (hMsg) {
        MSGINFO mi{};
        GETMSGINFO(hMsg, &mi);
        BYTE bDepth = mi.bDepth;
        // Follows the messages from hMsg on until one is no deeper than the first. With depths 2,
        // 3, 4, 3, 2 the first four are printed.
        for (HMSG m = hMsg; m && ok && !fPrintCancelled;) {
          ok = PrintMessage(hwndOwner, lpJob, hTopic, m);
          m = GETNEXTMSG(hTopic, m, 0);
          if (m) {
            MSGINFO ni{};
            GETMSGINFO(m, &ni);
            if (ni.bDepth <= bDepth) break;
          }
        }
      }
    } else {
      HMSG hLast = hMsg;
      for (DWORD n = dwRangeFrom; n <= dwRangeTo && ok && !fPrintCancelled; ++n) {
        // The last message found is passed as the starting point for the next number. Numbers
        // without a message are skipped.
        HMSG m = GETMSG(hLast, n);
        if (m) {
          ok = PrintMessage(hwndOwner, lpJob, hTopic, m);
          hLast = m;
        }
        // At the highest DWORD value ++n would wrap to 0 and the loop would never end.
        if (n == 0xFFFFFFFFul) break;
      }
    }
    // PrintEndPage stands first so that an open page is ended even when printing failed.
    if (!PrintEndPage(hwndOwner, lpJob) || !ok) return FALSE;
  }
  return TRUE;
}

// Returns -1 when the dialog gives no job, 0 when the job can't start, and 1 once it has run, even
// if it was cancelled or failed on the way.
int PrintMessagesDialog(HWND hwndMsgWnd, HTOPIC hTopic, HMSG hMsg) {
  TOPICINFO ti{};
  GETTOPICINFO(hTopic, &ti);
  // The range starts out as the whole topic, which the dialog shows as its first suggestion.
  dwTopicFirst = dwRangeFrom = ti.dwFirst;
  dwTopicLast = dwRangeTo = ti.dwLast;
  PRINTJOB job{};
  PRINTREQUEST req{};
  req.lpTemplateName = MAKEINTRESOURCE(IDD_PRINTMESSAGES);
  req.lpfnHook = PrintRangeHook;
  req.lpJob = &job;
  HFONT hfMsg = aFonts[FI_MESSAGE];
  if (!hfMsg || !GetObject(hfMsg, sizeof req.lfFont, &req.lfFont))
    GetObject(GetStockObject(SYSTEM_FONT), sizeof req.lfFont, &req.lfFont);
  if (!PrintDialog(hwndMsgWnd, &req)) {
    lpCurrentJob = nullptr;
    return -1;
  }
  MSGINFO mi{};
  if (hMsg) GETMSGINFO(hMsg, &mi);
  if (job.pd.Flags & PD_SELECTION) {
    FormatText(job.szTitle, sizeof job.szTitle, LoadText(IDS_PR_THREAD), (unsigned long)mi.dwNumber);
  } else if (job.pd.Flags & PD_PAGENUMS) {
    FormatText(job.szTitle, sizeof job.szTitle, LoadText(IDS_PR_RANGE), (unsigned long)dwRangeFrom,
               (unsigned long)dwRangeTo);
  } else {
    // Neither a thread nor a range: the current message becomes a range of one, so
    // PrintMessagesJob needs no third case.
    dwRangeFrom = dwRangeTo = mi.dwNumber;
    FormatText(job.szTitle, sizeof job.szTitle, LoadText(IDS_PR_MESSAGE), (unsigned long)mi.dwNumber);
  }
  if (!RunPrintJob(hwndMsgWnd, &job)) return 0;
  // The result is not needed here: EndPrintJob has to run either way to release the job.
  PrintMessagesJob(hwndMsgWnd, &job, hTopic, hMsg);
  EndPrintJob(hwndMsgWnd, &job);
  return 1;
}

// ---------------------------------------------------------------- lists

BOOL PrintLinesJob(HWND hwndOwner, PRINTJOB* lpJob, PRINTLINESOURCE lpfnLine, void* lpv) {
  UINT nCopies = lpJob->pd.nCopies ? lpJob->pd.nCopies : 1;
  for (UINT i = 0; i < nCopies && !fPrintCancelled; ++i) {
    if (!PrintStartPage(hwndOwner, lpJob)) return FALSE;
    BOOL ok = TRUE;
    for (int n = 0; ok && !fPrintCancelled; ++n) {
      LPCSTR lpsz = lpfnLine(n, lpv);
      if (!lpsz) break;
      // PrintText skips an empty string, so a blank line is passed as one space.
      ok = PrintText(hwndOwner, lpJob, *lpsz ? lpsz : " ");
    }
    if (!PrintEndPage(hwndOwner, lpJob) || !ok) return FALSE;
  }
  return TRUE;
}

// Has the same results as PrintMessagesDialog. No hook is set in the request, so PrintDialog puts
// in PrintFontHook.
int PrintLinesDialog(HWND hwndOwner, LPCSTR lpszTitle, const LOGFONT* lplfWindow, PRINTLINESOURCE lpfnLine, void* lpv) {
  PRINTJOB job{};
  PRINTREQUEST req{};
  req.lpTemplateName = MAKEINTRESOURCE(IDD_PRINT);
  req.lpJob = &job;
  if (lplfWindow)
    req.lfFont = *lplfWindow;
  else
    GetObject(GetStockObject(SYSTEM_FONT), sizeof req.lfFont, &req.lfFont);
  if (!PrintDialog(hwndOwner, &req)) {
    lpCurrentJob = nullptr;
    return -1;
  }
  lstrcpyn(job.szTitle, lpszTitle ? lpszTitle : "", sizeof job.szTitle);
  if (!RunPrintJob(hwndOwner, &job)) return 0;
  PrintLinesJob(hwndOwner, &job, lpfnLine, lpv);
  EndPrintJob(hwndOwner, &job);
  return 1;
}

LRESULT PrintCommand(HWND hwndFrame_, WORD, HWND, WORD) {
  if (!hwndActiveChild || !IsWindow(hwndActiveChild)) return 1;  // nothing to print
  if (lpfnPrintWindow && lpfnPrintWindow(hwndActiveChild)) return 1;
  // A message window prints its topic's messages from the current one.
  char cls[32] = "";
  GetClassName(hwndActiveChild, cls, sizeof cls);
  // Only a window of this class is asked for message data; for others d is null and the command
  // ends without printing.
  if (MSGWNDDATA* d = lstrcmpi(cls, "tvx_mdiclient") ? nullptr : GetMessageWindowData(hwndActiveChild)) {
    // An open message window may have no current message, and then the user is told so.
    if (!d->hTopic || !d->hMsg) {
      char text[200];
      std::snprintf(text, sizeof text, "%s%s", LoadText(7673), LoadText(7665));
      ShowMessageBox(hwndFrame_, 0, text, MB_OK | MB_ICONEXCLAMATION);
      return 1;
    }
    PrintMessagesDialog(hwndActiveChild, d->hTopic, d->hMsg);
    return 1;
  }
  return 1;
}
