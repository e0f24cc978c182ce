// The Font Settings dialog: the eight user fonts, their faces, styles and sizes, a
// sample, and the windows told when a font changes.
#include <tvdm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "msgbase/texts.h"
#include "res/settings.h"
#include "session/sessionstate.h"
#include "shell/shell.h"
#include "views/basedlg.h"
#include "shell/fonts.h"

// The message window last focused; the message windows keep it.
HWND hwndFontMsgWnd;

namespace {

// Offered for TrueType faces and for faces that report no sizes of their own.
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48};
constexpr UINT kHelpContext = 277;

// Working copies of the user fonts: edits stay here until Apply or OK. The index is the position
// in the dialog's list, not the UF_ number; FontOfDialogIndex and DialogIndexOfFont convert
// between them.
struct FONTDLG {
  LOGFONT aWork[UF_COUNT];  // in dialog-index order
  int nCurrent;
};
FONTDLG* lpState;  // one Font Settings dialog at a time
BOOL fInDefFontSettings;

// Falls back to 96 when there is no device context or the driver reports nothing useful, so
// callers can divide by it.
int Dpi(HWND hwnd) {
  HDC hdc = GetDC(hwnd);
  int n = hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 96;
  if (hdc) ReleaseDC(hwnd, hdc);
  return n > 0 ? n : 96;
}

// The font belongs to aFonts: callers select it and must not delete it.
HFONT DialogBoldFont() { return aFonts[fStdFont ? FI_SYSTEM : FI_SMALLBOLD]; }

// Compares the bytes that WriteLogFont produces, not the structures in memory.
bool SameRecord(const LOGFONT& a, const LOGFONT& b) {
  BYTE x[LOGFONT_BYTES], y[LOGFONT_BYTES];
  WriteLogFont(x, &a);
  WriteLogFont(y, &b);
  return memcmp(x, y, sizeof x) == 0;
}

// ReadDialog recognises the same four names, so the two must change together. A weight below 700
// has no name of its own: 600 shows as "Regular".
LPCSTR StyleName(int nWeight, BOOL fItalic) {
  if (nWeight >= 700) return fItalic ? "Bold Italic" : "Bold";
  return fItalic ? "Italic" : "Regular";
}

// The combo box compares without case, so "Bold" and "BOLD" count as one entry.
void AddUnique(HWND hList, LPCSTR lpsz) {
  if (SendMessage(hList, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(lpsz)) < 0)
    SendMessage(hList, CB_ADDSTRING, 0, LPARAM(lpsz));
}

// A size in ascending numeric order, once.
void InsertSize(HWND hList, int nPoints) {
  if (nPoints <= 0) return;
  int n = int(SendMessage(hList, CB_GETCOUNT, 0, 0));
  // Stays at the end unless a larger size is found. With 8, 10 and 12 in the list, 11 stops at
  // index 2 and goes in before 12.
  int at = n;
  for (int i = 0; i < n; ++i) {
    char sz[16] = {};
    SendMessage(hList, CB_GETLBTEXT, WPARAM(i), LPARAM(sz));
    int v = atoi(sz);
    if (v == nPoints) return;
    if (v > nPoints) {
      at = i;
      break;
    }
  }
  char sz[16];
  snprintf(sz, sizeof sz, "%u", unsigned(nPoints));
  // CB_INSERTSTRING keeps the given position. Sorting as text would put 10 ahead of 8.
  SendMessage(hList, CB_INSERTSTRING, WPARAM(at), LPARAM(sz));
}

struct FACEENUM {
  HWND hList;
  BOOL fFixedOnly;
};

int CALLBACK AddFace(const LOGFONT FAR* lf, const TEXTMETRIC FAR*, int, LPARAM lParam) {
  auto* e = reinterpret_cast<FACEENUM*>(lParam);
  // The low two bits of lfPitchAndFamily hold the pitch. Returning 1 skips this face and lets the
  // enumeration go on; 0 would end it.
  if (e->fFixedOnly && (lf->lfPitchAndFamily & 0x03) != FIXED_PITCH) return 1;
  AddUnique(e->hList, lf->lfFaceName);
  return 1;
}

struct STYLEENUM {
  HWND hStyles, hSizes;
  int nDpi;
  BOOL fTrueType;
  BOOL fAdded;
};

// Runs once for each font of the chosen face. A TrueType font brings its own style name, while for
// other fonts the name is built from weight and slant and the real size is listed.
int CALLBACK AddStyle(const LOGFONT FAR* lf, const TEXTMETRIC FAR* tm, int nType, LPARAM lParam) {
  auto* e = reinterpret_cast<STYLEENUM*>(lParam);
  if (nType & TRUETYPE_FONTTYPE) {
    e->fTrueType = TRUE;
    const auto* elf = reinterpret_cast<const ENUMLOGFONT FAR*>(lf);
    char style[LF_FACESIZE];
    lstrcpyn(style, elf->elfStyle, sizeof style);
    if (!*style) lstrcpyn(style, StyleName(lf->lfWeight, lf->lfItalic), sizeof style);
    AddUnique(e->hStyles, style);
  } else {
    AddUnique(e->hStyles, StyleName(lf->lfWeight, lf->lfItalic));
    // The point size leaves out the internal leading: a height of 16 with 3 of leading at 96 dpi
    // is 13 * 72 / 96 = 9.75, which MulDiv rounds to 10.
    InsertSize(e->hSizes, MulDiv(tm->tmHeight - tm->tmInternalLeading, 72, e->nDpi));
  }
  e->fAdded = TRUE;
  return 1;
}

void FillFaces(HWND hDlg, int nIndex) {
  HWND h = GetDlgItem(hDlg, IDC_FS_FACE);
  SendMessage(h, CB_RESETCONTENT, 0, 0);
  // The terminal is offered fixed-pitch faces only.
  FACEENUM e{h, FontOfDialogIndex(nIndex) == UF_TERMINAL};
  HDC hdc = GetDC(hDlg);
  EnumFontFamilies(hdc, nullptr, AddFace, LPARAM(&e));
  ReleaseDC(hDlg, hdc);
}

// Ends with the first style and the first size selected, so a caller that wants others must choose
// them afterwards.
void FillStylesAndSizes(HWND hDlg, LPCSTR lpszFace) {
  HWND hStyles = GetDlgItem(hDlg, IDC_FS_STYLE), hSizes = GetDlgItem(hDlg, IDC_FS_SIZE);
  SendMessage(hStyles, CB_RESETCONTENT, 0, 0);
  SendMessage(hSizes, CB_RESETCONTENT, 0, 0);
  STYLEENUM e{hStyles, hSizes, Dpi(hDlg), FALSE, FALSE};
  HDC hdc = GetDC(hDlg);
  if (*lpszFace) EnumFontFamilies(hdc, lpszFace, AddStyle, LPARAM(&e));
  ReleaseDC(hDlg, hdc);
  // TrueType scales to any size, so sizes gathered from other fonts of the face give way to the
  // standard list. An unknown or empty face adds nothing and gets the same list, with "Regular"
  // below.
  if (e.fTrueType || !SendMessage(hSizes, CB_GETCOUNT, 0, 0)) {
    SendMessage(hSizes, CB_RESETCONTENT, 0, 0);
    for (int s : kSizes) InsertSize(hSizes, s);
  }
  if (!SendMessage(hStyles, CB_GETCOUNT, 0, 0)) SendMessage(hStyles, CB_ADDSTRING, 0, LPARAM("Regular"));
  SendMessage(hStyles, CB_SETCURSEL, 0, 0);
  SendMessage(hSizes, CB_SETCURSEL, 0, 0);
}

// Selects the entry with the text, or shows the text when the list lacks it.
void ShowChoice(HWND hDlg, int id, LPCSTR lpsz) {
  HWND h = GetDlgItem(hDlg, id);
  LRESULT i = SendMessage(h, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(lpsz));
  if (i >= 0)
    SendMessage(h, CB_SETCURSEL, WPARAM(i), 0);
  else
    SetWindowText(h, lpsz);
}

// The sample control only marks the place: its rectangle is turned into dialog coordinates and the
// text is drawn on the dialog itself. WM_DESTROY clears lpState, after which this does nothing.
void DrawSample(HWND hDlg) {
  if (!lpState) return;
  HWND hFrame = GetDlgItem(hDlg, IDC_FS_SAMPLE);
  if (!hFrame) return;
  RECT rc;
  GetWindowRect(hFrame, &rc);
  ScreenToClient(hDlg, reinterpret_cast<POINT*>(&rc.left));
  ScreenToClient(hDlg, reinterpret_cast<POINT*>(&rc.right));
  HDC hdc = GetDC(hDlg);
  FillRect(hdc, &rc, HBRUSH(GetStockObject(WHITE_BRUSH)));
  HFONT hfont = CreateFontIndirect(&lpState->aWork[lpState->nCurrent]);
  HGDIOBJ old = SelectObject(hdc, hfont);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, RGB(0, 0, 0));
  DrawText(hdc, "AaBbYyZz", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The font must be out of the device context before it can be deleted.
  SelectObject(hdc, old);
  DeleteObject(hfont);
  ReleaseDC(hDlg, hdc);
}

// Filling the lists resets style and size to their first entries, so the record's own values are
// shown after that call.
void ShowRecord(HWND hDlg) {
  const LOGFONT& lf = lpState->aWork[lpState->nCurrent];
  ShowChoice(hDlg, IDC_FS_FACE, lf.lfFaceName);
  FillStylesAndSizes(hDlg, lf.lfFaceName);
  ShowChoice(hDlg, IDC_FS_STYLE, StyleName(lf.lfWeight, lf.lfItalic));
  char sz[16];
  snprintf(sz, sizeof sz, "%u", unsigned(HeightToPoints(lf.lfHeight, Dpi(hDlg))));
  ShowChoice(hDlg, IDC_FS_SIZE, sz);
  DrawSample(hDlg);
}

// The text a combo box shows: its selected entry, else its edit text.
void ChoiceText(HWND hDlg, int id, LPSTR lpsz, int cb) {
  HWND h = GetDlgItem(hDlg, id);
  lpsz[0] = 0;
  // At CBN_SELCHANGE the edit part still holds the old text, so the selected entry is asked first.
  // An entry that does not fit in cb with its null is not fetched from the list.
  LRESULT i = SendMessage(h, CB_GETCURSEL, 0, 0);
  if (i >= 0 && SendMessage(h, CB_GETLBTEXTLEN, WPARAM(i), 0) < cb)
    SendMessage(h, CB_GETLBTEXT, WPARAM(i), LPARAM(lpsz));
  else
    GetWindowText(h, lpsz, cb);
  lpsz[cb - 1] = 0;
}

// Writes the controls into the record at nCurrent, so it has to run before nCurrent moves to
// another font. A style outside the four known names is stored as weight 400 without italic.
void ReadDialog(HWND hDlg) {
  LOGFONT& lf = lpState->aWork[lpState->nCurrent];
  char face[LF_FACESIZE], style[21], size[8];
  ChoiceText(hDlg, IDC_FS_FACE, face, sizeof face);
  ChoiceText(hDlg, IDC_FS_STYLE, style, sizeof style);
  ChoiceText(hDlg, IDC_FS_SIZE, size, sizeof size);
  lstrcpyn(lf.lfFaceName, face, LF_FACESIZE);
  BOOL fBold = !lstrcmpi(style, "Bold") || !lstrcmpi(style, "Bold Italic");
  lf.lfWeight = int16_t(fBold ? 700 : 400);
  lf.lfItalic = BYTE(!lstrcmpi(style, "Italic") || !lstrcmpi(style, "Bold Italic"));
  int points = atoi(size);
  // An empty, non-numeric or out-of-range size keeps the previous height, so the sample stays
  // drawable while the user types.
  if (points > 0 && points < 1000) lf.lfHeight = int16_t(PointsToHeight(points, Dpi(hDlg)));
  // The terminal keeps its OEM set, so that its line-drawing characters stay.
  if (FontOfDialogIndex(lpState->nCurrent) != UF_TERMINAL) {
    // 1 is DEFAULT_CHARSET, and the zeros leave precision, pitch and family open, so values from
    // the previous face do not steer the choice of the new one.
    lf.lfCharSet = 1;
    lf.lfOutPrecision = 0;
    lf.lfPitchAndFamily = 0;
  }
}

void SetCloseCaption(HWND hDlg) { SetDlgItemText(hDlg, IDCANCEL, "&Close"); }

void ApplyEntry(int nIndex) { ApplyUserFont(FontOfDialogIndex(nIndex), &lpState->aWork[nIndex]); }

// The entry the dialog opens on follows the active window.
int FirstChoice() {
  // The low word of the WM_MDIGETACTIVE result is the window; the high word tells whether it is
  // maximised.
  HWND hActive = hwndMDIClient ? HWND(LOWORD(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0))) : 0;
  if (!hActive) return DialogIndexOfFont(UF_MESSAGE);
  if (hActive == hwndFontMsgWnd) return DialogIndexOfFont(UF_MESSAGE);
  if (hActive == hwndTerminal) return DialogIndexOfFont(UF_TERMINAL);
  if (hActive == hwndConfList) return DialogIndexOfFont(UF_CONFLIST);
  if (hActive == hwndFontLists) return DialogIndexOfFont(UF_VABLISTS);
  return DialogIndexOfFont(UF_EDIT);
}

LRESULT DefFontSettings(HWND h, UINT m, WPARAM w, LPARAM l) { return BaseDlgDefault<&fInDefFontSettings>(h, m, w, l); }

LRESULT FontSettingsInit(HWND hDlg) {
  static FONTDLG state;
  lpState = &state;
  // The static state is refilled at each opening, so edits dropped with Cancel do not come back.
  for (int i = 0; i < UF_COUNT; ++i) lpState->aWork[i] = aUserFonts[FontOfDialogIndex(i)];
  HWND hList = GetDlgItem(hDlg, IDC_FS_APPLYTO);
  for (int i = 0; i < UF_COUNT; ++i) SendMessage(hList, CB_ADDSTRING, 0, LPARAM(LoadText(IDS_FONTNAME_FIRST + i)));
  lpState->nCurrent = FirstChoice();
  SendMessage(hList, CB_SETCURSEL, WPARAM(lpState->nCurrent), 0);
  // These limits match ReadDialog's buffers: 20 characters and the null fill style[21], and 7 and
  // the null fill size[8].
  SendDlgItemMessage(hDlg, IDC_FS_FACE, CB_LIMITTEXT, LF_FACESIZE - 1, 0);
  SendDlgItemMessage(hDlg, IDC_FS_STYLE, CB_LIMITTEXT, 20, 0);
  SendDlgItemMessage(hDlg, IDC_FS_SIZE, CB_LIMITTEXT, 7, 0);
  FillFaces(hDlg, lpState->nCurrent);
  ShowRecord(hDlg);
  return 1;
}

// Windows sends WM_MEASUREITEM for a fixed-height owner-drawn combo box before WM_INITDIALOG, so
// nothing here may use lpState.
LRESULT MeasureItem(MEASUREITEMSTRUCT FAR* mis) {
  HDC hdc = GetDC(0);
  HGDIOBJ old = SelectObject(hdc, DialogBoldFont());
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  SelectObject(hdc, old);
  ReleaseDC(0, hdc);
  mis->itemHeight = UINT(tm.tmHeight + tm.tmExternalLeading);
  return 1;
}

LRESULT DrawItem(const DRAWITEMSTRUCT FAR* dis) {
  // An itemID of -1 means an empty list. A change of focus alone is skipped, since no focus mark
  // is drawn.
  if (dis->itemID == UINT(-1) || !(dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return 1;
  BOOL fSelected = (dis->itemState & ODS_SELECTED) != 0;
  HBRUSH hbr = CreateSolidBrush(GetSysColor(fSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  FillRect(dis->hDC, &dis->rcItem, hbr);
  DeleteObject(hbr);
  char sz[LF_FACESIZE + 1] = {};
  // An entry too long for the buffer leaves sz empty and is drawn as a blank row.
  if (SendMessage(dis->hwndItem, CB_GETLBTEXTLEN, dis->itemID, 0) < LRESULT(sizeof sz))
    SendMessage(dis->hwndItem, CB_GETLBTEXT, dis->itemID, LPARAM(sz));
  HGDIOBJ old = SelectObject(dis->hDC, DialogBoldFont());
  SetBkMode(dis->hDC, TRANSPARENT);
  SetTextColor(dis->hDC, GetSysColor(fSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT rc = dis->rcItem;
  rc.left += 2;
  DrawText(dis->hDC, sz, -1, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dis->hDC, old);
  return 1;
}

LRESULT HelpText(int id) {
  switch (id) {
    case IDOK:
      return 7187;
    case IDCANCEL:
      return 7108;
    case IDC_FS_APPLY:
      return 7258;
    case IDC_FS_SAMPLE:
      return 7265;
    case IDC_FS_FACE:
      return 7260;
    case IDC_FS_STYLE:
      return 7261;
    case IDC_FS_SIZE:
      return 7262;
    case IDC_HELPBUTTON:
      return 7854;
    case IDC_FS_APPLYTO:
      return 7257;
    default:
      return 0;
  }
}

LRESULT FontSettingsCommand(HWND hDlg, WORD wId, WORD wNotify) {
  switch (wId) {
    case IDC_FS_APPLYTO:
      if (wNotify == CBN_SELCHANGE) {
        // Stores the edits under the old font first. Moving nCurrent before this would write them
        // into the newly chosen one.
        ReadDialog(hDlg);
        SetCloseCaption(hDlg);
        int n = int(SendDlgItemMessage(hDlg, IDC_FS_APPLYTO, CB_GETCURSEL, 0, 0));
        if (n >= 0 && n < UF_COUNT) lpState->nCurrent = n;
        FillFaces(hDlg, lpState->nCurrent);
        ShowRecord(hDlg);
      }
      return 0;
    case IDC_FS_FACE:
      if (wNotify == CBN_SELCHANGE || wNotify == CBN_EDITCHANGE) {
        char face[LF_FACESIZE];
        ChoiceText(hDlg, IDC_FS_FACE, face, sizeof face);
        // Refilling selects the first style and size, and ReadDialog then stores those with the
        // new face.
        FillStylesAndSizes(hDlg, face);
        ReadDialog(hDlg);
        DrawSample(hDlg);
      }
      return 0;
    case IDC_FS_STYLE:
    case IDC_FS_SIZE:
      if (wNotify == CBN_SELCHANGE || wNotify == CBN_EDITCHANGE) {
        ReadDialog(hDlg);
        DrawSample(hDlg);
      }
      return 0;
    case IDC_FS_APPLY:
      ReadDialog(hDlg);
      SetCloseCaption(hDlg);
      // Applies the current font only. Edits to the others wait in aWork, and SaveFontFile is
      // called from OK alone.
      ApplyEntry(lpState->nCurrent);
      return 0;
    case IDOK: {
      ReadDialog(hDlg);
      for (int i = 0; i < UF_COUNT; ++i)
        if (!SameRecord(lpState->aWork[i], aUserFonts[FontOfDialogIndex(i)])) ApplyEntry(i);
      // A failed save is reported, but the dialog still closes and the fonts applied above are not
      // put back.
      if (!SaveFontFile()) ShowMessageBox(hDlg, 0, "The font settings could not be saved.", MB_OK | MB_ICONEXCLAMATION);
      EndDialog(hDlg, 1);
      return 0;
    }
    case IDCANCEL:
      EndDialog(hDlg, 0);
      return 0;
    case IDC_HELPBUTTON:
      PostMessage(hDlg, WM_TVDMHELP, 0, 0);
      return 0;
    default:
      return 0;
  }
}

LRESULT FontSettingsHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return FontSettingsInit(hDlg);
    case WM_COMMAND:
      return FontSettingsCommand(hDlg, WORD(wParam), HIWORD(lParam));
    case WM_MEASUREITEM:
      return MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT FAR*>(lParam));
    case WM_DRAWITEM:
      return DrawItem(reinterpret_cast<const DRAWITEMSTRUCT FAR*>(lParam));
    case WM_PAINT: {
      // The sample lies inside the group box: the controls paint first.
      LRESULT r = DefFontSettings(hDlg, uMsg, wParam, lParam);
      // UpdateWindow makes each control paint now; a paint still pending would later cover the
      // sample.
      for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) UpdateWindow(h);
      DrawSample(hDlg);
      return r;
    }
    case WM_TVDMHELPID:
      return HelpText(int(wParam));
    case WM_TVDMHELP:
      ShellHelp(hDlg, "tivor.hlp", HELP_CONTEXT, kHelpContext);
      return 0;
    case WM_DESTROY:
      lpState = nullptr;
      return DefFontSettings(hDlg, uMsg, wParam, lParam);
    default:
      return DefFontSettings(hDlg, uMsg, wParam, lParam);
  }
}

}  // namespace

BOOL CALLBACK FontSettingsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<FontSettingsHandler, &fInDefFontSettings>(hDlg, msg, wParam, lParam);
}

int FontSettings(HWND hwndOwner) { return ShellDialog(hwndOwner, IDD_FONTSETTINGS, FontSettingsDlgProc, 0); }
