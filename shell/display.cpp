// The Display Settings dialog: the dialog size, the wrap column, the end-of-topic
// beep, raw PgUp and PgDn, and auto indent.
#include <tvdm.h>

#include "msgbase/dlgfield.h"
#include "msgbase/intl.h"
#include "msgbase/texts.h"
#include "res/settings.h"
#include "shell/shell.h"
#include "shell/display.h"
#include "views/basedlg.h"
#include "shell/fonts.h"
#include "shell/tvdmbind.h"

namespace {

constexpr UINT kHelpContext = 211;
BOOL fInDefDisplaySettings;

// The entry is looked up at run time. When the lookup gives null nothing is called, and the choice
// is still kept in fStdFont and the INI file.
void SetDialogMode(BOOL fMode) {
  if (auto lpfn = TvdmEntry<BOOL(WINAPI*)(BOOL)>(21)) lpfn(fMode);
}

// 640 itself is not wide: a 640-pixel screen gives FALSE and an 800-pixel one TRUE.
BOOL WideScreen() { return GetSystemMetrics(SM_CXSCREEN) > 640; }

void WriteFlag(LPCSTR lpszKey, BOOL f) { WriteIniInt("Settings", lpszKey, int16_t(f ? 1 : 0), szIniFile); }

LRESULT DefDisplaySettings(HWND h, UINT m, WPARAM w, LPARAM l) {
  return BaseDlgDefault<&fInDefDisplaySettings>(h, m, w, l);
}

// On a narrow screen both size buttons are disabled and neither is checked. DisplayOk looks at the
// disabled state, not at the screen, to know that the size was not on offer.
LRESULT DisplayInit(HWND hDlg) {
  if (WideScreen()) {
    CheckRadioButton(hDlg, IDC_DS_SMALL, IDC_DS_STANDARD, fStdFont ? IDC_DS_STANDARD : IDC_DS_SMALL);
  } else {
    EnableWindow(GetDlgItem(hDlg, IDC_DS_SMALL), FALSE);
    EnableWindow(GetDlgItem(hDlg, IDC_DS_STANDARD), FALSE);
  }
  SetDlgItemInt(hDlg, IDC_DS_WRAP, UINT(nWordWrap), FALSE);
  CheckDlgButton(hDlg, IDC_DS_BEEP, fMsgBeep ? 1 : 0);
  CheckDlgButton(hDlg, IDC_DS_NEWKEYS, fNewKeys ? 1 : 0);
  CheckDlgButton(hDlg, IDC_DS_AUTOINDENT, fAutoIndent ? 1 : 0);
  return 1;
}

void DisplayOk(HWND hDlg) {
  WORD wWrap = 0;
  // Comes before any setting is stored, so a rejected number changes nothing.
  if (!GetDlgInt(hDlg, IDC_DS_WRAP, &wWrap, 40, 80)) return;  // the range message; the dialog stays
  BOOL fLayout = FALSE;
  // Reading the disabled buttons would give unchecked and overwrite the saved stdfont with 0.
  if (IsWindowEnabled(GetDlgItem(hDlg, IDC_DS_STANDARD))) {
    BOOL fStandard = IsDlgButtonChecked(hDlg, IDC_DS_STANDARD) != 0;
    WriteFlag("stdfont", fStandard);
    if (fStandard != fStdFont) {
      fStdFont = fStandard;
      SetDialogMode(fStdFont);
      fLayout = TRUE;
    }
  }
  // The key is written only on a change. A wrap of 74 typed over 74 neither writes nor asks for a
  // new layout.
  if (int(wWrap) != nWordWrap) {
    nWordWrap = wWrap;
    WriteIniInt("Settings", "wordwrap", int16_t(nWordWrap), szIniFile);
    fLayout = TRUE;
  }
  // Set ahead of the broadcast, so the windows find the new value together with the new size and
  // wrap. One message covers both kinds of layout change.
  fNewKeys = IsDlgButtonChecked(hDlg, IDC_DS_NEWKEYS) != 0;
  if (fLayout) BroadcastToMdiChildren(WM_DISPLAYCHANGED, DC_LAYOUT, 0);
  fMsgBeep = IsDlgButtonChecked(hDlg, IDC_DS_BEEP) != 0;
  fAutoIndent = IsDlgButtonChecked(hDlg, IDC_DS_AUTOINDENT) != 0;
  WriteFlag("msgbeep", fMsgBeep);
  WriteFlag("autoindent", fAutoIndent);
  WriteFlag("newkeys", fNewKeys);
  EndDialog(hDlg, 1);
}

LRESULT HelpText(int id) {
  switch (id) {
    case IDOK:
      return 7256;
    case IDCANCEL:
      return 7108;
    case IDC_HELPBUTTON:
      return 7694;
    case IDC_DS_WRAP:
      return 7237;
    case IDC_DS_SMALL:
      return 7186;
    case IDC_DS_STANDARD:
      return 7185;
    case IDC_DS_BEEP:
      return 7374;
    case IDC_DS_NEWKEYS:
      return 7421;
    case IDC_DS_AUTOINDENT:
      return 7693;
    default:
      return 0;
  }
}

LRESULT DisplayHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return DisplayInit(hDlg);
    case WM_COMMAND:
      switch (WORD(wParam)) {
        case IDOK:
          DisplayOk(hDlg);
          return 0;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_HELPBUTTON:
          // Goes through the WM_TVDMHELP case below, so the button and that message open the same
          // help page.
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
      }
      return DefDisplaySettings(hDlg, uMsg, wParam, lParam);
    case WM_TVDMHELPID:
      return HelpText(int(wParam));
    case WM_TVDMHELP:
      ShellHelp(hDlg, "tivor.hlp", HELP_CONTEXT, kHelpContext);
      return 0;
    default:
      return DefDisplaySettings(hDlg, uMsg, wParam, lParam);
  }
}

}  // namespace

void LoadDisplaySettings() {
  // stdfont is read with the fonts.
  int n = GetIniInt("Settings", "wordwrap", 74);
  // A value out of range falls back to 74 and is not moved to the nearest limit: 39 and 200 both
  // give 74, while 40 and 80 are kept.
  nWordWrap = n >= 40 && n <= 80 ? n : 74;
  fAutoIndent = GetIniInt("Settings", "autoindent", 1) != 0;
  fMsgBeep = GetIniInt("Settings", "msgbeep", 1) != 0;
  // Like the other two flags, on when the key is missing, and any number but 0 counts as on.
  fNewKeys = GetIniInt("Settings", "newkeys", 1) != 0;
}

BOOL CALLBACK DisplaySettingsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<DisplayHandler, &fInDefDisplaySettings>(hDlg, msg, wParam, lParam);
}

int DisplaySettings(HWND hwndOwner) { return ShellDialog(hwndOwner, IDD_DISPLAYSETTINGS, DisplaySettingsDlgProc, 0); }
