// Page Setup: the four margins in centimetres and the print font, kept in the
// Printer section of the program's INI file.
#include <tvdm.h>

#include <cstdio>
#include <cstring>

#include "msgbase/intl.h"
#include "msgbase/texts.h"
#include "res/printing.h"
#include "views/basedlg.h"
#include "shell/print.h"
#include "shell/shell.h"

// Lets the user edit the page settings in a dialog, checks them against the current printer and
// saves them for later print jobs. The globals below are the live settings: LoadPrinterSettings
// fills them from the INI file, PageSetupOk replaces them, and print.cpp reads them when it lays
// out a page. PageSetup opens the dialog, whose messages go through PageSetupDlgProc to
// PageSetupHandler. A changed font waits in lfDlgPrinter and the margins wait in their edit
// fields, so Cancel has nothing to undo. Nothing is stored until all four margins parse and
// CheckMarginsForPrinter accepts them.
float flLeftMargin = 1.91f, flRightMargin = 1.91f, flTopMargin = 2.54f, flBottomMargin = 2.54f;
// 0 prints in the printer's own font, 1 in the font of the window being printed, 2 in lfPrinter.
int nPrintFontType;
// A negative lfHeight counts screen pixels. RunPrintJob scales a copy to the printer's resolution,
// so printer pixels must not be put in here.
LOGFONT lfPrinter;

namespace {

constexpr char kSection[] = "Printer";
constexpr UINT kHelpContext = 272;
// Its address goes to both BaseDlgDefault and BaseDlgProc, so the two work on one flag.
BOOL fInDefPageSetup;
// What the dialog shows until OK takes it: the font choice and the specified font.
int nDlgFontType;
LOGFONT lfDlgPrinter;

LRESULT DefPageSetup(HWND h, UINT m, WPARAM w, LPARAM l) { return BaseDlgDefault<&fInDefPageSetup>(h, m, w, l); }

// An information context is enough to read the resolution; the screen DC is the fallback when none
// can be created. The result is above zero, so callers can divide by it.
int ScreenLogPixelsY() {
  HDC hdc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  int n = 0;
  if (hdc) {
    n = GetDeviceCaps(hdc, LOGPIXELSY);
    DeleteDC(hdc);
  } else {
    HDC hdcScreen = GetDC(0);
    n = GetDeviceCaps(hdcScreen, LOGPIXELSY);
    ReleaseDC(0, hdcScreen);
  }
  return n > 0 ? n : 96;
}

// Negative heights are character heights in pixels and become points: -13 at 96 pixels per inch is
// 13 * 72 / 96 = 9.75, which MulDiv rounds to 10. Zero and positive heights come back as they are.
int HeightToPoints(int nHeight, int nLogPixelsY) { return nHeight < 0 ? -MulDiv(nHeight, 72, nLogPixelsY) : nHeight; }

void EnableFontChoice(HWND hDlg, BOOL fEnable) {
  EnableWindow(GetDlgItem(hDlg, IDC_PS_FONTTEXT), fEnable);
  EnableWindow(GetDlgItem(hDlg, IDC_PS_CHANGE), fEnable);
}

void SetMargin(HWND hDlg, int nId, float fl) {
  char sz[32];
  std::snprintf(sz, sizeof sz, "%2.2f", double(fl));
  SetDlgItemText(hDlg, nId, sz);
}

// On a bad entry the user is told, the focus goes to that field and *lpfl stays untouched. Sign
// and size are left to CheckMarginsForPrinter.
BOOL GetMargin(HWND hDlg, int nId, float* lpfl) {
  char sz[32];
  GetDlgItemText(hDlg, nId, sz, sizeof sz);
  float fl = 0;
  char c = 0;
  // The %c catches anything but blanks behind the number: "2.5" converts one item and passes,
  // "2.5cm" converts two and fails, and an empty field converts none.
  if (std::sscanf(sz, "%f %c", &fl, &c) != 1) {
    ShowMessageBox(hDlg, 0, LoadText(IDS_PS_NOTNUMBER), MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(hDlg, nId));
    return FALSE;
  }
  *lpfl = fl;
  return TRUE;
}

LRESULT PageSetupInit(HWND hDlg) {
  // Copying at each opening drops the font that a cancelled dialog may have left here.
  nDlgFontType = nPrintFontType;
  lfDlgPrinter = lfPrinter;
  SetMargin(hDlg, IDC_PS_LEFT, flLeftMargin);
  SetMargin(hDlg, IDC_PS_RIGHT, flRightMargin);
  SetMargin(hDlg, IDC_PS_TOP, flTopMargin);
  SetMargin(hDlg, IDC_PS_BOTTOM, flBottomMargin);
  CheckRadioButton(hDlg, IDC_PS_DEVICEFONT, IDC_PS_OWNFONT,
                   nDlgFontType == 1   ? IDC_PS_WINDOWFONT
                   : nDlgFontType == 2 ? IDC_PS_OWNFONT
                                       : IDC_PS_DEVICEFONT);
  EnableFontChoice(hDlg, nDlgFontType == 2);
  ShowPrinterFontText(GetDlgItem(hDlg, IDC_PS_FONTTEXT), &lfDlgPrinter);
  return 1;
}

// The font dialog edits a local copy, so cancelling it leaves lfDlgPrinter alone. An accepted font
// still reaches lfPrinter only through PageSetupOk.
void ChangeFont(HWND hDlg) {
  HDC hdc = CreatePrinterDC();
  LOGFONT lf = lfDlgPrinter;
  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = hDlg;
  cf.hDC = hdc;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT;
  cf.hInstance = hInst;
  cf.nFontType = SCREEN_FONTTYPE;
  // iPointSize is in tenths of a point, hence the 720: 12 points arrive as 120, and 120 * 96 / 720
  // gives a height of -16.
  if (ChooseFont(&cf)) {
    // The height is kept in screen pixels, whatever the printer's resolution.
    if (cf.iPointSize > 0) lf.lfHeight = -MulDiv(cf.iPointSize, ScreenLogPixelsY(), 720);
    lfDlgPrinter = lf;
    ShowPrinterFontText(GetDlgItem(hDlg, IDC_PS_FONTTEXT), &lfDlgPrinter);
  }
  if (hdc) DeleteDC(hdc);
}

void PageSetupOk(HWND hDlg) {
  float flLeft, flRight, flTop, flBottom;
  // The chain stops at the first bad field, so the user gets one message at a time and no setting
  // has changed yet.
  if (!GetMargin(hDlg, IDC_PS_LEFT, &flLeft) || !GetMargin(hDlg, IDC_PS_RIGHT, &flRight) ||
      !GetMargin(hDlg, IDC_PS_TOP, &flTop) || !GetMargin(hDlg, IDC_PS_BOTTOM, &flBottom))
    return;
  int nType = IsDlgButtonChecked(hDlg, IDC_PS_DEVICEFONT) ? 0 : IsDlgButtonChecked(hDlg, IDC_PS_WINDOWFONT) ? 1 : 2;
  // Without a printer the DC is null, and then only negative margins are refused.
  HDC hdc = CreatePrinterDC();
  BOOL fFits = CheckMarginsForPrinter(hDlg, hdc, flLeft, flRight, flTop, flBottom);
  if (hdc) DeleteDC(hdc);
  if (!fFits) return;
  // All checks are behind us: the live settings change together, then go to the INI file.
  nPrintFontType = nType;
  lfPrinter = lfDlgPrinter;
  flLeftMargin = flLeft;
  flRightMargin = flRight;
  flTopMargin = flTop;
  flBottomMargin = flBottom;
  WriteIniFloat(kSection, "left_margin", flLeft, szIniFile);
  WriteIniFloat(kSection, "right_margin", flRight, szIniFile);
  WriteIniFloat(kSection, "top_margin", flTop, szIniFile);
  WriteIniFloat(kSection, "bottom_margin", flBottom, szIniFile);
  WriteIniInt(kSection, "fonttype", int16_t(nType), szIniFile);
  // The three font keys are written for type 2 only; with the other types the INI file keeps the
  // ones it had.
  if (nType == 2) {
    WritePrivateProfileString(kSection, "fontname", lfPrinter.lfFaceName, szIniFile);
    HDC hdcDlg = GetDC(hDlg);
    int nDpi = GetDeviceCaps(hdcDlg, LOGPIXELSY);
    ReleaseDC(hDlg, hdcDlg);
    // Stored in points, not pixels, so that LoadPrinterSettings can work out the height again for
    // the screen it runs on.
    WriteIniInt(kSection, "fontsize", int16_t(HeightToPoints(lfPrinter.lfHeight, nDpi > 0 ? nDpi : 96)), szIniFile);
    char szStyle[20];
    LogFontToStyle(&lfPrinter, szStyle, sizeof szStyle);
    WritePrivateProfileString(kSection, "fontstyle", szStyle, szIniFile);
  }
  EndDialog(hDlg, 0);
}

// Gives the id of the help text for a control, 0 when it has none.
LRESULT HelpText(int id) {
  switch (id) {
    case IDOK:
      return IDS_PS_HELP_OK;
    case IDCANCEL:
      return 7108;
    case IDC_PS_LEFT:
      return IDS_PS_HELP_LEFT;
    case IDC_PS_RIGHT:
      return IDS_PS_HELP_RIGHT;
    case IDC_PS_BOTTOM:
      return IDS_PS_HELP_BOTTOM;
    case IDC_PS_TOP:
      return IDS_PS_HELP_TOP;
    case IDC_PS_HELP:
      return IDS_PS_HELP_HELP;
    case IDC_PS_FONTTEXT:
      return IDS_PS_HELP_FONTTEXT;
    case IDC_PS_DEVICEFONT:
      return IDS_PS_HELP_DEVICE;
    case IDC_PS_WINDOWFONT:
      return IDS_PS_HELP_WINDOW;
    case IDC_PS_OWNFONT:
      return IDS_PS_HELP_OWN;
    case IDC_PS_CHANGE:
      return IDS_PS_HELP_CHANGE;
    default:
      return 0;
  }
}

LRESULT PageSetupHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return PageSetupInit(hDlg);
    case WM_COMMAND:
      switch (WORD(wParam)) {
        case IDC_PS_DEVICEFONT:
        case IDC_PS_WINDOWFONT:
          EnableFontChoice(hDlg, FALSE);
          return 0;
        case IDC_PS_OWNFONT:
          EnableFontChoice(hDlg, TRUE);
          return 0;
        case IDC_PS_CHANGE:
          ChangeFont(hDlg);
          return 0;
        case IDOK:
          PageSetupOk(hDlg);
          return 0;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_PS_HELP:
          // Posted, so the button's command finishes before WM_TVDMHELP comes back to this handler
          // and sets the help context.
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
      }
      return DefPageSetup(hDlg, uMsg, wParam, lParam);
    case WM_TVDMHELPID:
      return HelpText(int(wParam));
    case WM_TVDMHELP:
      nHelpContext = kHelpContext;
      return 0;
    default:
      return DefPageSetup(hDlg, uMsg, wParam, lParam);
  }
}

}  // namespace

// Has to run before lfPrinter is used, which has no face or height until then. Each key has a
// default, so a missing INI file still gives complete settings.
BOOL LoadPrinterSettings() {
  flLeftMargin = float(ReadIniFloat(kSection, "left_margin", 1.91));
  flRightMargin = float(ReadIniFloat(kSection, "right_margin", 1.91));
  flTopMargin = float(ReadIniFloat(kSection, "top_margin", 2.54));
  flBottomMargin = float(ReadIniFloat(kSection, "bottom_margin", 2.54));
  nPrintFontType = GetIniInt(kSection, "fonttype", 0);
  if (nPrintFontType < 0 || nPrintFontType > 2) nPrintFontType = 0;
  char szName[80], szStyle[20];
  GetPrivateProfileString(kSection, "fontname", "Courier New", szName, sizeof szName, szIniFile);
  // The default above covers a missing key only; a key that is there with no value yields an empty
  // name.
  if (!szName[0]) lstrcpyn(szName, "Courier New", sizeof szName);
  GetPrivateProfileString(kSection, "fontstyle", "Regular", szStyle, sizeof szStyle, szIniFile);
  int nSize = GetIniInt(kSection, "fontsize", 10);
  if (nSize <= 0) nSize = 10;
  lfPrinter = LOGFONT{};
  // The reverse of HeightToPoints: 10 points at 96 pixels per inch is 13.33, stored as -13, which
  // converts back to 10.
  lfPrinter.lfHeight = -MulDiv(nSize, ScreenLogPixelsY(), 72);
  lfPrinter.lfCharSet = DEFAULT_CHARSET;
  lstrcpyn(lfPrinter.lfFaceName, szName, sizeof lfPrinter.lfFaceName);
  StyleToLogFont(szStyle, &lfPrinter);
  return TRUE;
}

// Case is ignored, and a name other than the three tested gives a normal upright font.
void StyleToLogFont(LPCSTR lpszStyle, LOGFONT* lplf) {
  BOOL fBold = lstrcmpi(lpszStyle, "Bold") == 0 || lstrcmpi(lpszStyle, "Bold Italic") == 0;
  BOOL fItalic = lstrcmpi(lpszStyle, "Italic") == 0 || lstrcmpi(lpszStyle, "Bold Italic") == 0;
  lplf->lfWeight = fBold ? FW_BOLD : FW_NORMAL;
  lplf->lfItalic = fItalic ? 1 : 0;
}

// Weights from 700 up count as bold. A weight of 600 is therefore named Regular, and
// StyleToLogFont turns that into 400.
void LogFontToStyle(const LOGFONT* lplf, LPSTR lpszOut, size_t cbOut) {
  BOOL fBold = lplf->lfWeight >= FW_BOLD;
  LPCSTR lpsz = fBold && lplf->lfItalic ? "Bold Italic" : fBold ? "Bold" : lplf->lfItalic ? "Italic" : "Regular";
  lstrcpyn(lpszOut, lpsz, int(cbOut));
}

void ShowPrinterFontText(HWND hwndCtl, const LOGFONT* lplf) {
  HDC hdc = GetDC(hwndCtl);
  int nDpi = GetDeviceCaps(hdc, LOGPIXELSY);
  ReleaseDC(hwndCtl, hdc);
  char szStyle[20], szText[80];
  LogFontToStyle(lplf, szStyle, sizeof szStyle);
  FormatText(szText, sizeof szText, "%s %s %dpt", lplf->lfFaceName, szStyle,
             HeightToPoints(lplf->lfHeight, nDpi > 0 ? nDpi : 96));
  SetWindowText(hwndCtl, szText);
}

// Shows the reason for a refusal itself, so callers just stop on FALSE. The DC stays the caller's
// to delete.
BOOL CheckMarginsForPrinter(HWND hDlg, HDC hdc, float flLeft, float flRight, float flTop, float flBottom) {
  char szText[300];
  BOOL fNegative = flLeft < 0 || flRight < 0 || flTop < 0 || flBottom < 0;
  if (!hdc) {
    // No printer: nothing to measure the page with.
    if (!fNegative) return TRUE;
    FormatText(szText, sizeof szText, LoadText(IDS_PS_NEGATIVE));
    ShowMessageBox(hDlg, 0, szText, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  int nHorzSize = GetDeviceCaps(hdc, HORZSIZE), nVertSize = GetDeviceCaps(hdc, VERTSIZE);
  // Device pixels per millimetre. With 2400 pixels across 200 mm the rate is 12, so an offset of
  // 72 pixels is 6 mm, or 0.6 cm after the factor 0.1.
  double rx = nHorzSize ? double(GetDeviceCaps(hdc, HORZRES)) / nHorzSize : 1;
  double ry = nVertSize ? double(GetDeviceCaps(hdc, VERTRES)) / nVertSize : 1;
  POINT ptOffset{}, ptPage{};
  Escape(hdc, GETPRINTINGOFFSET, 0, nullptr, &ptOffset);
  Escape(hdc, GETPHYSPAGESIZE, 0, nullptr, &ptPage);
  double flXOff = ptOffset.x / rx * 0.1, flYOff = ptOffset.y / ry * 0.1;
  double flPageW = ptPage.x / rx * 0.1, flPageH = ptPage.y / ry * 0.1;
  // A sum equal to the page is refused too, since it leaves no width or height to print in: 10 and
  // 11 cm fail on a 21 cm page.
  if (fNegative || flLeft + flRight >= flPageW || flTop + flBottom >= flPageH) {
    FormatText(szText, sizeof szText, LoadText(IDS_PS_PAGE), flPageW, flPageH);
    ShowMessageBox(hDlg, 0, szText, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  // A hair of rounding is allowed, so that a margin typed as the offset is accepted.
  if (flXOff > flLeft + 0.005 || flTop + 0.005 < flYOff) {
    // Only the left and top margins are held against the offset. With an offset of 0.423 cm, 0.42
    // passes because 0.425 is not below it, while 0.41 ends here.
    FormatText(szText, sizeof szText, LoadText(IDS_PS_OUTSIDE), flXOff, flYOff, flXOff, flYOff);
    ShowMessageBox(hDlg, 557, szText, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  return TRUE;
}

int PageSetup(HWND hwndOwner) { return ShellDialog(hwndOwner, IDD_PAGESETUP, PageSetupDlgProc, 0); }

BOOL CALLBACK PageSetupDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<PageSetupHandler, &fInDefPageSetup>(hDlg, uMsg, wParam, lParam);
}
