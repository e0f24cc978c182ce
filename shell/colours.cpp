/*
 * Holds the colours the program draws with in aColours, reads them from the INI file and lets the
 * user change them in a dialog. One index, the COLOURITEM value, runs through aRows, aColours, the
 * dialog's arrays and the rows of its list box. LoadColours takes each INI text that parses and
 * otherwise resolves the default, which may stand for a system colour. In the dialog a pick
 * changes only the state in dlg; Apply and OK carry it into aColours, while the defaults button
 * sets aColours at once. Only OK writes the INI file.
 */
#include "shell/shell.h"
#include "shell/colours.h"

#include <tvdm.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "msgbase/intl.h"
#include "msgbase/texts.h"
#include "res/settings.h"
#include "views/basedlg.h"
#include "shell/tvdmbind.h"

COLORREF aColours[CI_COUNT];

namespace {

// An RGB value has 0 in its top byte, so 0xFF there marks a system colour's index: SYS(5) is
// 0xFF000005. ResolveColour tells the two apart by this byte.
constexpr DWORD SYS(int n) { return 0xFF000000u | DWORD(n); }

struct COLOURROW {
  const char* lpszName;
  const char* lpszKey;
  DWORD dwDefault;
};

// The rows must stand in the order of COLOURITEM, since they are found by position alone.
const COLOURROW aRows[CI_COUNT] = {
    {"Message Text", "message", SYS(COLOR_WINDOWTEXT)},
    {"Edit Text", "edit", SYS(COLOR_WINDOWTEXT)},
    {"Status Line", "status", SYS(COLOR_WINDOWTEXT)},
    {"Normal", "normal", SYS(COLOR_WINDOWTEXT)},
    {"Terminal Text", "terminal", SYS(COLOR_WINDOWTEXT)},
    {"Terminal Background", "terminalbackgnd", SYS(COLOR_WINDOW)},
    {"Marked Message", "marked", RGB(0, 0, 255)},
    {"Ignored Message", "ignored", SYS(COLOR_BTNFACE)},
    {"Priority Message", "priority", RGB(255, 0, 0)},
    {"Topic with Unread Messages", "unread", RGB(255, 0, 0)},
    {"Highlight Bar", "highlight", SYS(COLOR_HIGHLIGHT)},
    {"Highlight Text", "highlighttext", SYS(COLOR_HIGHLIGHTTEXT)},
    {"Login Author", "author", RGB(255, 0, 0)},
    {"Message Info Bar", "infobar", SYS(COLOR_WINDOWTEXT)},
    {"Ignored Topic", "ignoredtopic", SYS(COLOR_BTNFACE)},
    {"Resigned Topic", "resignedtopic", SYS(COLOR_BTNSHADOW)},
    {"Popup Help", "balloonhelp", RGB(255, 255, 0)},
    {"Popup Help Text", "balloonhelptext", RGB(0, 0, 0)},
    {"Active Conference", "activeconf", RGB(255, 0, 0)},
};

// Entry n is the colour of the button with the id IDC_CS_FIRSTBUTTON + n, so the order must match
// the dialog's template. RGB(0x40, 0x00, 0x40) stands at 38 and at 46; PalettePosition answers
// with the first, 38.
const COLORREF aPalette[PALETTE_COLOURS] = {
    RGB(0xFF, 0x80, 0x80), RGB(0xFF, 0xFF, 0xE8), RGB(0xFF, 0xFB, 0xF0), RGB(0x00, 0xFF, 0x80), RGB(0x80, 0xFF, 0xFF),
    RGB(0x00, 0x80, 0xFF), RGB(0xFF, 0x80, 0xC0), RGB(0xFF, 0x80, 0xFF), RGB(0xFF, 0x00, 0x00), RGB(0xFF, 0xFF, 0x80),
    RGB(0x80, 0xFF, 0x00), RGB(0xC0, 0xDC, 0xC0), RGB(0x00, 0xFF, 0xFF), RGB(0xA4, 0xC8, 0xF0), RGB(0x80, 0x80, 0xC0),
    RGB(0xFF, 0x00, 0xFF), RGB(0x80, 0x40, 0x40), RGB(0xFF, 0xFF, 0x00), RGB(0x00, 0xFF, 0x00), RGB(0x00, 0x80, 0x80),
    RGB(0x00, 0x40, 0x80), RGB(0x80, 0x80, 0xFF), RGB(0x80, 0x00, 0x40), RGB(0xFF, 0x00, 0x80), RGB(0x80, 0x00, 0x00),
    RGB(0xFF, 0x80, 0x00), RGB(0x00, 0x80, 0x00), RGB(0x00, 0x80, 0x40), RGB(0x00, 0x00, 0xFF), RGB(0x00, 0x00, 0x40),
    RGB(0x80, 0x00, 0x80), RGB(0x80, 0x00, 0xFF), RGB(0x40, 0x00, 0x00), RGB(0x80, 0x40, 0x00), RGB(0x00, 0x40, 0x00),
    RGB(0x00, 0x40, 0x40), RGB(0x00, 0x00, 0x80), RGB(0xA0, 0xA0, 0xA0), RGB(0x40, 0x00, 0x40), RGB(0x40, 0x00, 0x80),
    RGB(0x00, 0x00, 0x00), RGB(0x80, 0x80, 0x00), RGB(0x80, 0x80, 0x40), RGB(0x80, 0x80, 0x80), RGB(0x40, 0x80, 0x80),
    RGB(0xC0, 0xC0, 0xC0), RGB(0x40, 0x00, 0x40), RGB(0xFF, 0xFF, 0xFF),
};

// Reads aColours, so it must run after the colours have been set. If TvdmEntry gives no function,
// nothing is handed over.
void SetPopupHelpColours() {
  if (auto lpfn = TvdmEntry<COLORREF(WINAPI*)(COLORREF, COLORREF)>(10))
    lpfn(aColours[CI_BALLOONHELP], aColours[CI_BALLOONHELPTEXT]);
}

}  // namespace

LPCSTR ColourKey(int n) { return n >= 0 && n < CI_COUNT ? aRows[n].lpszKey : ""; }
LPCSTR ColourName(int n) { return n >= 0 && n < CI_COUNT ? aRows[n].lpszName : ""; }
// The 0 for an index out of range is also the value of black, a real default, so the result alone
// does not show a bad index.
DWORD ColourDefault(int n) { return n >= 0 && n < CI_COUNT ? aRows[n].dwDefault : 0; }

COLORREF ResolveColour(DWORD v) {
  if ((v >> 24) == 0xFF) return GetSysColor(int(v & 0xFFFF));
  return COLORREF(v & 0x00FFFFFF);
}

COLORREF PaletteColour(int n) { return n >= 0 && n < PALETTE_COLOURS ? aPalette[n] : 0; }

int PalettePosition(COLORREF cr) {
  for (int i = 0; i < PALETTE_COLOURS; ++i)
    if (aPalette[i] == cr) return i;
  return -1;
}

// The numbers are parted by white space: "255 0 0" gives red, while "255,0,0" fails at the comma.
// Text after the third number is ignored, and *cr is written only on success.
BOOL ParseColour(LPCSTR text, COLORREF* cr) {
  int v[3];
  const char* p = text;
  for (int& x : v) {
    char* end;
    while (*p == ' ' || *p == '\t') ++p;
    long n = strtol(p, &end, 10);
    if (end == p) return FALSE;
    // So 256 becomes 0 and -1 becomes 255.
    x = int(n) & 0xFF;  // each number gives its low byte
    p = end;
  }
  *cr = RGB(v[0], v[1], v[2]);
  return TRUE;
}

void FormatColour(COLORREF cr, LPSTR out, size_t cb) {
  snprintf(out, cb, "%d %d %d", GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

void LoadColours() {
  for (int i = 0; i < CI_COUNT; ++i) {
    char sz[20] = {};
    GetPrivateProfileString("Colours", aRows[i].lpszKey, "", sz, sizeof sz, szIniFile);
    COLORREF cr;
    // A missing key leaves sz empty and takes the default, as does a text that does not parse; cr
    // is read only after ParseColour has filled it.
    aColours[i] = sz[0] && ParseColour(sz, &cr) ? cr : ResolveColour(aRows[i].dwDefault);
  }
  SetPopupHelpColours();
}

namespace {

constexpr int IDC_CS_FIRSTBUTTON = 6250;
constexpr UINT WM_REPAINTDLG_MSG = 1040;
constexpr UINT kHelpContext = 212;

// What the user did to an item in this dialog.
enum { CHOSEN_NOTHING, CHOSEN_COLOUR, CHOSEN_DEFAULT };

// There is one such state for the program, so only one of these dialogs can be open at a time.
struct COLOURDLG {
  int aPosition[CI_COUNT];  // palette position; -1 while the colour lies outside the palette
  // The position alone does not show a choice, because it may be left from an earlier opening;
  // ApplyColours and SaveColours therefore go by this field.
  BYTE aChosen[CI_COUNT];
  int nSelected;
};
COLOURDLG dlg;
// The positions kept from one opening of the dialog to the next.
int aKeptPosition[CI_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
BOOL fInDefColours;

// BaseDlgProc in ColoursDlgProc is given the same flag.
LRESULT DefColours(HWND h, UINT m, WPARAM w, LPARAM l) { return BaseDlgDefault<&fInDefColours>(h, m, w, l); }

RECT ButtonRect(HWND hDlg, int nPosition) {
  RECT rc{};
  HWND h = GetDlgItem(hDlg, IDC_CS_FIRSTBUTTON + nPosition);
  if (!h) return rc;
  GetWindowRect(h, &rc);
  // A RECT is laid out as two points, so each call converts one corner from screen to dialog
  // coordinates.
  ScreenToClient(hDlg, reinterpret_cast<POINT*>(&rc.left));
  ScreenToClient(hDlg, reinterpret_cast<POINT*>(&rc.right));
  return rc;
}

// The mark is two frames, 2 and 3 pixels outside the button: around a button whose left edge is at
// 10 they start at 8 and 7. It is removed by drawing the same frames in the dialog's face colour.
// A position of -1 draws nothing, so callers need not test for it.
void DrawMark(HWND hDlg, int nPosition, BOOL fShow) {
  if (nPosition < 0 || nPosition >= PALETTE_COLOURS) return;
  RECT rc = ButtonRect(hDlg, nPosition);
  HDC hdc = GetDC(hDlg);
  HBRUSH hbr = fShow ? HBRUSH(GetStockObject(BLACK_BRUSH)) : GetSysColorBrush(COLOR_BTNFACE);
  for (int d : {2, 3}) {
    RECT fr{rc.left - d, rc.top - d, rc.right + d, rc.bottom + d};
    FrameRect(hdc, &fr, hbr);
  }
  ReleaseDC(hDlg, hdc);
}

// The old mark must go before nSelected changes, as its place is found through nSelected. The
// range test also catches the -1 that LB_GETCURSEL gives when no row is selected.
void Select(HWND hDlg, int nItem) {
  if (nItem < 0 || nItem >= CI_COUNT) return;
  DrawMark(hDlg, dlg.aPosition[dlg.nSelected], FALSE);
  dlg.nSelected = nItem;
  DrawMark(hDlg, dlg.aPosition[nItem], TRUE);
}

// Apply: an item the user picked takes its palette colour; the others keep theirs,
// which may lie outside the palette.
void ApplyColours() {
  for (int i = 0; i < CI_COUNT; ++i)
    if (dlg.aChosen[i] == CHOSEN_COLOUR && dlg.aPosition[i] >= 0) aColours[i] = aPalette[dlg.aPosition[i]];
  // Comes after the loop, so that the windows find the new colours when they repaint.
  BroadcastToMdiChildren(WM_REPAINTDLG_MSG, 0, 0);
  SetPopupHelpColours();
}

// Must follow ApplyColours, because it writes what is in aColours, not the palette position. Items
// left at CHOSEN_NOTHING keep their INI entry as it is.
void SaveColours() {
  for (int i = 0; i < CI_COUNT; ++i) {
    if (dlg.aChosen[i] == CHOSEN_COLOUR) {
      char sz[20];
      FormatColour(aColours[i], sz, sizeof sz);
      WritePrivateProfileString("Colours", aRows[i].lpszKey, sz, szIniFile);
    } else if (dlg.aChosen[i] == CHOSEN_DEFAULT) {
      // A default is kept as no value, so that system colours follow the system.
      WritePrivateProfileString("Colours", aRows[i].lpszKey, nullptr, szIniFile);
    }
  }
}

void SetCloseCaption(HWND hDlg) { SetDlgItemText(hDlg, IDCANCEL, "&Close"); }

LRESULT ColoursInit(HWND hDlg) {
  HWND hList = GetDlgItem(hDlg, IDC_CS_ITEM);
  for (int i = 0; i < CI_COUNT; ++i) {
    // The row's number is later used as the item's index, so the list box must not sort.
    SendMessage(hList, LB_ADDSTRING, 0, LPARAM(aRows[i].lpszName));
    int p = PalettePosition(aColours[i]);
    // A colour outside the palette gets the mark where it last stood, or none if the kept position
    // is -1.
    dlg.aPosition[i] = p >= 0 ? p : aKeptPosition[i];
    dlg.aChosen[i] = CHOSEN_NOTHING;
  }
  // The buttons past the palette hold no colour.
  for (int b = PALETTE_COLOURS; b < PALETTE_BUTTONS; ++b) EnableWindow(GetDlgItem(hDlg, IDC_CS_FIRSTBUTTON + b), FALSE);
  dlg.nSelected = 0;
  SendMessage(hList, LB_SETCURSEL, 0, 0);
  // Posted rather than sent, so that the first mark is drawn after this message has been handled.
  // The notification code sits in the high word of lParam, where ColoursHandler looks for it.
  PostMessage(hDlg, WM_COMMAND, IDC_CS_ITEM, MAKELPARAM(hList, LBN_SELCHANGE));
  return 1;
}

void DrawColourButton(const DRAWITEMSTRUCT FAR* dis) {
  int n = int(dis->CtlID) - IDC_CS_FIRSTBUTTON;
  RECT rc = dis->rcItem;
  HDC hdc = dis->hDC;
  // The buttons without a colour are painted over in the face colour, which also keeps n inside
  // aPalette.
  if (n >= PALETTE_COLOURS) {
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  FrameRect(hdc, &rc, HBRUSH(GetStockObject(BLACK_BRUSH)));
  InflateRect(&rc, -1, -1);
  BOOL fPressed = (dis->itemState & ODS_SELECTED) != 0;
  HBRUSH hbrLight = HBRUSH(GetStockObject(WHITE_BRUSH)), hbrShadow = GetSysColorBrush(COLOR_BTNSHADOW);
  // Inside the black frame lies a bevel one pixel wide: light above and left, shadow below and
  // right. A pressed button has shadow above and left only.
  RECT top{rc.left, rc.top, rc.right, rc.top + 1}, left{rc.left, rc.top, rc.left + 1, rc.bottom};
  RECT bottom{rc.left, rc.bottom - 1, rc.right, rc.bottom}, right{rc.right - 1, rc.top, rc.right, rc.bottom};
  FillRect(hdc, &top, fPressed ? hbrShadow : hbrLight);
  FillRect(hdc, &left, fPressed ? hbrShadow : hbrLight);
  if (!fPressed) {
    FillRect(hdc, &bottom, hbrShadow);
    FillRect(hdc, &right, hbrShadow);
  }
  InflateRect(&rc, -1, -1);
  HBRUSH hbr = CreateSolidBrush(aPalette[n]);
  FillRect(hdc, &rc, hbr);
  // Only this brush was created here; stock and system colour brushes are not the caller's to
  // delete.
  DeleteObject(hbr);
  if (dis->itemState & ODS_FOCUS) {
    RECT f = rc;
    DrawFocusRect(hdc, &f);
    InflateRect(&f, -1, -1);
    DrawFocusRect(hdc, &f);
  }
}

LRESULT HelpText(int id) {
  // Covers all the buttons, those without a colour too.
  if (id >= IDC_CS_FIRSTBUTTON && id < IDC_CS_FIRSTBUTTON + PALETTE_BUTTONS) return 7285;
  switch (id) {
    case IDOK:
      return 7284;
    case IDCANCEL:
      return 7108;
    case IDC_HELPBUTTON:
      return 7695;
    case IDC_CS_ITEM:
      return 7283;
    case IDC_CS_APPLY:
      return 7696;
    case IDC_CS_DEFAULTS:
      return 7697;
    default:
      return 0;
  }
}

LRESULT ColoursCommand(HWND hDlg, WORD wId, WORD wNotify) {
  if (wId >= IDC_CS_FIRSTBUTTON && wId < IDC_CS_FIRSTBUTTON + PALETTE_COLOURS) {
    DrawMark(hDlg, dlg.aPosition[dlg.nSelected], FALSE);
    // Button 6258 gives position 8, which is red. aColours stays as it is until Apply or OK.
    dlg.aPosition[dlg.nSelected] = wId - IDC_CS_FIRSTBUTTON;
    dlg.aChosen[dlg.nSelected] = CHOSEN_COLOUR;
    DrawMark(hDlg, dlg.aPosition[dlg.nSelected], TRUE);
    return 0;
  }
  switch (wId) {
    case IDC_CS_ITEM:
      if (wNotify == LBN_SELCHANGE) Select(hDlg, int(SendDlgItemMessage(hDlg, IDC_CS_ITEM, LB_GETCURSEL, 0, 0)));
      return 0;
    case IDC_CS_APPLY:
      ApplyColours();
      // What has gone into aColours is not taken back by IDCANCEL, so the button now reads Close.
      SetCloseCaption(hDlg);
      return 0;
    case IDC_CS_DEFAULTS:
      // Erased before the loop, which may move the selected item's position.
      DrawMark(hDlg, dlg.aPosition[dlg.nSelected], FALSE);
      for (int i = 0; i < CI_COUNT; ++i) {
        aColours[i] = ResolveColour(aRows[i].dwDefault);
        int p = PalettePosition(aColours[i]);
        // A default outside the palette leaves the position alone; CHOSEN_DEFAULT keeps
        // ApplyColours from using it. A button pressed later turns the item back to CHOSEN_COLOUR.
        if (p >= 0) dlg.aPosition[i] = p;
        dlg.aChosen[i] = CHOSEN_DEFAULT;
      }
      DrawMark(hDlg, dlg.aPosition[dlg.nSelected], TRUE);
      SetCloseCaption(hDlg);
      return 0;
    case IDOK:
      ApplyColours();
      SaveColours();
      for (int i = 0; i < CI_COUNT; ++i) aKeptPosition[i] = dlg.aPosition[i];
      EndDialog(hDlg, 1);
      return 0;
    case IDCANCEL:
      // The positions are kept on cancelling too. They only place the mark for colours outside the
      // palette and change no colour.
      for (int i = 0; i < CI_COUNT; ++i) aKeptPosition[i] = dlg.aPosition[i];
      EndDialog(hDlg, 0);
      return 0;
    case IDC_HELPBUTTON:
      PostMessage(hDlg, WM_TVDMHELP, 0, 0);
      return 0;
    default:
      return 0;
  }
}

LRESULT ColoursHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return ColoursInit(hDlg);
    case WM_COMMAND:
      // In this 16-bit layout the notification code comes in the high word of lParam, not of
      // wParam.
      return ColoursCommand(hDlg, WORD(wParam), HIWORD(lParam));
    case WM_DRAWITEM:
      DrawColourButton(reinterpret_cast<const DRAWITEMSTRUCT FAR*>(lParam));
      return 1;
    case WM_PAINT: {
      // The mark lies inside the group box: the controls paint first.
      LRESULT r = DefColours(hDlg, uMsg, wParam, lParam);
      // UpdateWindow makes each control paint at once; left to their own later WM_PAINT, they
      // could cover the mark.
      for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) UpdateWindow(h);
      DrawMark(hDlg, dlg.aPosition[dlg.nSelected], TRUE);
      return r;
    }
    case WM_TVDMHELPID:
      return HelpText(int(wParam));
    case WM_TVDMHELP:
      ShellHelp(hDlg, "tivor.hlp", HELP_CONTEXT, kHelpContext);
      return 0;
    default:
      return DefColours(hDlg, uMsg, wParam, lParam);
  }
}

}  // namespace

BOOL CALLBACK ColoursDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<ColoursHandler, &fInDefColours>(hDlg, msg, wParam, lParam);
}

int ColourSettings(HWND hwndOwner) { return ShellDialog(hwndOwner, IDD_COLOURSETTINGS, ColoursDlgProc, 0); }
