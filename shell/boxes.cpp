// The splash box, About, Log In, the progress dialogs and the waiting windows the
// message base shows while it converts.
#include "shell/shell.h"

#include <cstdio>
#include <cstring>

#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "res/shell.h"
#include "shell/tvdmbind.h"

// Runs the shell's small dialogs and hands their answers back through globals, caller buffers or
// return values. The splash is modeless and tracked by the two globals here; code that is about to
// ask something closes it first. Log In writes the nickname and password globals only when
// accepted. Conversion progress is a modeless dialog opened, stepped and closed by its caller,
// with the frame disabled in between. Splash, About and Log In share the owner-drawn icon button
// set up by SetUpIconButton.
HWND hwndSplash;
// Kept apart from the handle: it is set even if the window could not be created, so ShowSplash
// does not try again until CloseSplash has run.
BOOL fSplashShown;

namespace {

// The button's former window procedure, one for all the dialogs, to which IconButtonProc passes
// the other messages.
WNDPROC lpfnIconButtonProc;
HFONT hfontHeading;

LRESULT CALLBACK IconButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Claims the erase as done without painting, so the pixels already there remain for
  // DrawIconButton to use as background.
  if (msg == WM_ERASEBKGND) return 1;
  return CallWindowProc(lpfnIconButtonProc, hwnd, msg, wParam, lParam);
}

void SetUpIconButton(HWND hDlg) {
  HWND b = GetDlgItem(hDlg, IDC_ICONBUTTON);
  if (!b) return;
  // The 8 extra pixels are taken off again in DrawIconButton. With 32-pixel icons the button is 72
  // wide and the picture 64, exactly double.
  SetWindowPos(b, 0, 0, 0, 2 * GetSystemMetrics(SM_CXICON) + 8, 2 * GetSystemMetrics(SM_CYICON) + 8,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  WNDPROC old = WNDPROC(GetWindowLongPtr(b, GWL_WNDPROC));
  // Saving IconButtonProc as its own predecessor would make it call itself without end.
  if (old != IconButtonProc) {
    lpfnIconButtonProc = old;
    SetWindowLongPtr(b, GWL_WNDPROC, LONG_PTR(IconButtonProc));
  }
}

// The icon at twice its size over the dialog's own background.
void DrawIconButton(const DRAWITEMSTRUCT* di) {
  int w = di->rcItem.right - di->rcItem.left, h = di->rcItem.bottom - di->rcItem.top;
  int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
  HDC mem = CreateCompatibleDC(di->hDC);
  HBITMAP bmp = CreateCompatibleBitmap(di->hDC, cx, cy);
  HGDIOBJ old = SelectObject(mem, bmp);
  // The background is shrunk to icon size, the icon drawn on it, and the result stretched back.
  // That way the icon's transparent parts show the dialog.
  StretchBlt(mem, 0, 0, cx, cy, di->hDC, 2, 2, w - 8, h - 8, SRCCOPY);
  if (hIconTivor) DrawIcon(mem, 0, 0, hIconTivor);
  StretchBlt(di->hDC, 2, 2, w - 8, h - 8, mem, 0, 0, cx, cy, SRCCOPY);
  // A bitmap still selected into a device context cannot be deleted, so the old one goes back
  // first.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
}

void VersionTexts(HWND hDlg) {
  char text[80];
  std::snprintf(text, sizeof text, LoadText(8020), "Tivor");
  SetWindowText(hDlg, text);
  std::snprintf(text, sizeof text, "%s %s", "Tivor", "Version 1.1");
  SetDlgItemText(hDlg, IDC_VERSION, text);
}

BOOL CALLBACK SplashDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetUpIconButton(hDlg);
    VersionTexts(hDlg);
    return TRUE;
  }
  if (msg == WM_DRAWITEM) {
    DrawIconButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

int DriveOfPath(LPCSTR p) {
  // Setting bit 0x20 makes a letter lower case, so "C:" and "c:" both give 3. A path without a
  // drive, or a null one, gives 0.
  if (p && p[0] && p[1] == ':') return ((p[0] | 0x20) - 'a') + 1;
  return 0;
}

void ShowSplash() {
  if (fSplashShown) {
    if (hwndSplash) BringWindowToTop(hwndSplash);
    return;
  }
  hwndSplash = ShellCreateDialog(0, IDD_SPLASH, SplashDlgProc, 0);
  if (hwndSplash) {
    SetWindowPos(hwndSplash, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(hwndSplash, SW_SHOW);
    UpdateWindow(hwndSplash);
  }
  // No window keeps the keyboard focus while the splash is up.
  SetFocus(0);
  fSplashShown = TRUE;
}

void CloseSplash() {
  if (!fSplashShown) return;
  // The window may have gone by other means, so the handle is tested before use. Clearing both
  // globals lets ShowSplash open it again.
  if (hwndSplash && IsWindow(hwndSplash)) DestroyWindow(hwndSplash);
  hwndSplash = 0;
  fSplashShown = FALSE;
}

BOOL CALLBACK AboutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      SetUpIconButton(hDlg);
      VersionTexts(hDlg);
      SetDlgItemText(hDlg, IDC_MODE, LoadText((GetWinFlags() & 0x0010) ? 8017 : 8018));
      char num[20], text[60];
      // Shifting by 10 turns bytes into kilobytes: 1048576 becomes 1024. num is reused for the
      // memory figure, which works because text has already been handed to the control.
      DWORD disk = GetFreeDiskSpace(DriveOfPath(szDataDir)) >> 10;
      std::snprintf(text, sizeof text, LoadText(8019), FormatThousands(disk, num));
      SetDlgItemText(hDlg, IDC_DISK, text);
      DWORD mem = DWORD(GetFreeSpace(0)) >> 10;
      std::snprintf(text, sizeof text, LoadText(8019), FormatThousands(mem, num));
      SetDlgItemText(hDlg, IDC_MEMORY, text);
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) EndDialog(hDlg, 0);
      return TRUE;
    case WM_DRAWITEM:
      DrawIconButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_TVDMHELPID:
      // A dialog procedure's return value only says whether the message was handled; the answer
      // itself must go into DWL_MSGRESULT.
      SetWindowLongPtr(hDlg, DWL_MSGRESULT, wParam == IDOK ? 7922 : 0);
      return TRUE;
    case WM_TVDMHELP:
      ShellHelp(hDlg, "tivor.hlp", HELP_CONTEXT, 207);
      return TRUE;
  }
  return FALSE;
}

// Ends with 1 for OK or a new user and 0 for Cancel, which leaves szNickname and szPassword
// untouched.
BOOL CALLBACK LoginDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      SetUpIconButton(hDlg);
      // Without this library the new user button is hidden and also disabled, since a button that
      // is merely hidden can still be pressed by its access key.
      if (!FileExists("TVREG100.DLL")) {
        HWND b = GetDlgItem(hDlg, IDC_NEWUSER);
        ShowWindow(b, SW_HIDE);
        EnableWindow(b, FALSE);
      }
      // The heading in Arial 22 bold.
      if (!hfontHeading) {
        LOGFONT lf{};
        lf.lfHeight = 22;
        lf.lfWeight = 700;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
        hfontHeading = CreateFontIndirect(&lf);
      }
      if (hfontHeading) SendDlgItemMessage(hDlg, IDC_HEADING, WM_SETFONT, WPARAM(hfontHeading), 0);
      SetDlgItemText(hDlg, IDC_NICKNAME, szNickname);
      // 39 characters and the terminator fill the 40 bytes that IDOK reads.
      SendDlgItemMessage(hDlg, IDC_NICKNAME, EM_LIMITTEXT, 39, 0);
      SendDlgItemMessage(hDlg, IDC_PASSWORD, EM_LIMITTEXT, 39, 0);
      SetFocus(GetDlgItem(hDlg, szNickname[0] ? IDC_PASSWORD : IDC_NICKNAME));
      EnableWindow(GetDlgItem(hDlg, IDOK), FALSE);
      // FALSE tells the dialog manager to leave the focus where SetFocus put it; TRUE would move
      // it to the first control.
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_NICKNAME:
        case IDC_PASSWORD:
          EnableWindow(GetDlgItem(hDlg, IDOK), GetWindowTextLength(GetDlgItem(hDlg, IDC_NICKNAME)) > 0 &&
                                                   GetWindowTextLength(GetDlgItem(hDlg, IDC_PASSWORD)) > 0);
          return TRUE;
        case IDOK:
          // An IDOK command can arrive without a click on the button, so its state is tested again
          // before the fields are taken.
          if (!IsWindowEnabled(GetDlgItem(hDlg, IDOK))) return TRUE;
          GetDlgItemText(hDlg, IDC_NICKNAME, szNickname, 40);
          GetDlgItemText(hDlg, IDC_PASSWORD, szPassword, 40);
          EndDialog(hDlg, 1);
          return TRUE;
        case IDC_NEWUSER:
          // A new user is passed on as the nickname "new"; szPassword is left as it was.
          std::snprintf(szNickname, sizeof szNickname, "new");
          EndDialog(hDlg, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return TRUE;
      }
      return TRUE;
    case WM_DRAWITEM:
      DrawIconButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_TVDMHELP:
      ShellHelp(hDlg, "tivor.hlp", HELP_CONTEXT, 290);
      return TRUE;
    case WM_DESTROY:
      // WM_DESTROY reaches the dialog before its controls go, so the field can still be emptied.
      // szPassword keeps its copy.
      SetDlgItemText(hDlg, IDC_PASSWORD, "");
      return FALSE;
  }
  return FALSE;
}

BOOL CALLBACK ProgressDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      // Cleared at opening, so an abort from an earlier run does not stop this one.
      fStopRequested = FALSE;
      return TRUE;
    case WM_COMMAND:
      // A confirmed abort only sets the flag. The window stays until CloseConversionProgress
      // destroys it.
      if (LOWORD(wParam) == IDCANCEL &&
          ShowMessageBox(hDlg, 526, LoadText(IDS_ABORTQUERY), MB_YESNO | MB_ICONQUESTION) == IDYES)
        fStopRequested = TRUE;
      return TRUE;
  }
  return FALSE;
}

BOOL AskConvertDatabase(HWND hwndOwner) {
  // The splash is topmost and would cover the question.
  CloseSplash();
  if (hwndOwner) EnableWindow(hwndOwner, FALSE);
  int r = ShellDialog(hwndOwner, IDD_CONVERTDB, EndWithCommandDlgProc, 0);
  if (hwndOwner) EnableWindow(hwndOwner, TRUE);
  return r == IDOK;
}

// Returns 0 if the dialog cannot be created, with the frame still enabled; the step and close
// functions accept that 0. Otherwise the frame stays disabled until CloseConversionProgress, so
// each successful open needs its close.
HWND OpenConversionProgress(UINT idTemplate, UINT idText, int nRange) {
  HWND hDlg = ShellCreateDialog(hwndFrame, idTemplate, ProgressDlgProc, 0);
  if (!hDlg) return 0;
  if (idText) SetDlgItemText(hDlg, IDC_PROGTEXT, LoadText(idText));
  // A range of zero or less becomes 1, so the gauge is not given an empty range.
  SendDlgItemMessage(hDlg, IDC_GAUGE, 1025 /* GGM_SETRANGE */, WPARAM(nRange > 0 ? nRange : 1), 0);
  SendDlgItemMessage(hDlg, IDC_GAUGE, 1024 /* GGM_SETPOS */, 0, 0);
  if (hwndFrame) EnableWindow(hwndFrame, FALSE);
  return hDlg;
}

void StepConversionProgress(HWND hDlg, int nPos) {
  if (hDlg && IsWindow(hDlg)) SendDlgItemMessage(hDlg, IDC_GAUGE, 1024, WPARAM(nPos), 0);
}

void CloseConversionProgress(HWND hDlg) {
  // The frame is enabled before the dialog goes. Windows passes activation on when a window is
  // destroyed, and would pass over a disabled frame.
  if (hwndFrame) EnableWindow(hwndFrame, TRUE);
  if (hDlg && IsWindow(hDlg)) DestroyWindow(hDlg);
}

HWND ShowDataDirBillboard() {
  CloseSplash();
  return Tvdm.Billboard ? Tvdm.Billboard(hInst, 0, MAKEINTRESOURCE(IDD_DATADIRS)) : 0;
}

namespace {
// Borrows the caller's pointers and lives on AskDosFileName's stack, so it holds good only while
// that dialog runs.
struct CONVERTNAME {
  LPCSTR lpszGiven;
  LPSTR lpszOut;
  size_t cbOut;
};
}  // namespace

BOOL CALLBACK ConvertNameDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* cn = reinterpret_cast<CONVERTNAME*>(lParam);
      // Stored before the edit field is filled, because setting its text sends WM_COMMAND back
      // here, and that branch fetches the pointer.
      SetWindowLongPtr(hDlg, DWL_USER, lParam);
      SetDlgItemText(hDlg, IDC_NAMEGIVEN, cn->lpszGiven);
      // Twelve characters are a full DOS name: eight, a dot and three. The 16-byte buffer under
      // IDOK has room for that.
      SendDlgItemMessage(hDlg, IDC_NAMEEDIT, EM_LIMITTEXT, 12, 0);
      SetDlgItemText(hDlg, IDC_NAMEEDIT, cn->lpszOut);
      EnableWindow(GetDlgItem(hDlg, IDOK), cn->lpszOut[0] != 0);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* cn = reinterpret_cast<CONVERTNAME*>(GetWindowLongPtr(hDlg, DWL_USER));
      switch (LOWORD(wParam)) {
        case IDC_NAMEEDIT:
          EnableWindow(GetDlgItem(hDlg, IDOK), GetWindowTextLength(GetDlgItem(hDlg, IDC_NAMEEDIT)) > 0);
          return TRUE;
        case IDOK: {
          char name[16];
          GetDlgItemText(hDlg, IDC_NAMEEDIT, name, sizeof name);
          // A refused name keeps the dialog open and lpszOut unchanged, so the user can correct
          // it.
          if (!IsValidFileName(name)) {
            ShowMessageBox(hDlg, 498, LoadText(8125), MB_OK | MB_ICONEXCLAMATION);
            return TRUE;
          }
          std::snprintf(cn->lpszOut, cn->cbOut, "%s", name);
          EndDialog(hDlg, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return TRUE;
      }
      return TRUE;
    }
    case WM_TVDMHELPID: {
      LONG_PTR id = 0;
      switch (wParam) {
        case IDOK:
          id = 7403;
          break;
        case IDCANCEL:
          id = 7108;
          break;
        case 6002:
          id = 7759;
          break;
        case IDC_NAMEEDIT:
          id = 7402;
          break;
      }
      SetWindowLongPtr(hDlg, DWL_MSGRESULT, id);
      return TRUE;
    }
    case WM_TVDMHELP:
      ShellHelp(hDlg, "tivor.hlp", HELP_CONTEXT, 249);
      return TRUE;
  }
  return FALSE;
}

// lpszOut works both ways: on entry it must hold a terminated string, shown as the suggestion, and
// on OK it gets the new name. Cancel and a failed dialog both give FALSE and leave it alone.
BOOL AskDosFileName(HWND hwndOwner, LPCSTR lpszGiven, LPSTR lpszOut, size_t cbOut) {
  CONVERTNAME cn{lpszGiven, lpszOut, cbOut};
  return ShellDialog(hwndOwner, IDD_CONVERTNAME, ConvertNameDlgProc, LPARAM(&cn)) == 1;
}
