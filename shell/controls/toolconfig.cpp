// The Configure Toolbar dialog and the table of commands a button may run.
#include <cstdlib>
#include <cstring>

#include "res/controls.h"
#include "shell/controls/buttonface.h"
#include "shell/controls/statusbar.h"
#include "shell/controls/toolbar.h"

// Parts of the bar the dialog works with (toolbar.cpp).
const TOOLBARHOOKS& ToolbarHooksInUse();
HWND ToolbarStatusBarInUse();
HBITMAP ToolbarFaceStrip(int nStrip);

namespace {

// Row order matters: a row's index here is also its item index in the dialog's list, and each
// category is a contiguous run of rows. The fields are the face number, the command id and the
// help string id. A help id of 0, as for command 9008, means there is no string to load.
const TOOLCOMMAND kCommands[] = {
    // File
    {11, 2068, 7074},
    {12, 2113, 7306},
    {13, 2127, 7342},
    {14, 2137, 7424},
    {7, 2028, 7061},
    {89, 2151, 7518},
    {15, 2042, 7010},
    {16, 2144, 7444},
    {1, 2000, 7009},
    {17, 2114, 7311},
    {18, 2140, 7442},
    {19, 2047, 7023},
    {2, 2001, 7011},
    // Edit
    {20, 2035, 7012},
    {21, 2036, 7013},
    {22, 2022, 7014},
    {23, 2037, 7015},
    {24, 2038, 7016},
    {25, 2081, 7087},
    {26, 2129, 7356},
    {118, 2179, 8087},
    // Mail
    {99, 2156, 7642},
    {27, 2051, 7033},
    {28, 2110, 7086},
    {29, 2044, 7017},
    {90, 2115, 7317},
    {91, 2116, 7318},
    {92, 2122, 7323},
    {102, 2159, 7244},
    {103, 2158, 7247},
    {93, 2117, 7316},
    {94, 2118, 7324},
    // Global
    {30, 2147, 7447},
    {31, 2135, 7399},
    {32, 2136, 7400},
    {9, 2010, 7019},
    {33, 2071, 7076},
    {34, 2063, 7070},
    {35, 2062, 7069},
    {36, 2069, 7071},
    {37, 2142, 7443},
    {38, 2041, 7020},
    {39, 2090, 7092},
    {40, 2132, 7357},
    {41, 2076, 7081},
    {42, 2087, 7091},
    {43, 2146, 7446},
    // Settings
    {44, 2058, 7067},
    {45, 2002, 7021},
    {96, 2153, 7539},
    {10, 2154, 7093},
    {46, 2046, 7022},
    {109, 2055, 7053},
    {47, 2100, 7255},
    {48, 2105, 7281},
    {49, 2070, 7063},
    {50, 2092, 7095},
    {51, 2112, 7305},
    {52, 2106, 7393},
    {53, 2107, 7392},
    {97, 2157, 7863},
    // Topic
    {54, 2059, 7075},
    {55, 2086, 7090},
    {56, 2101, 7266},
    {57, 2128, 7353},
    {58, 2111, 7073},
    {59, 9011, 7394},
    {60, 2050, 7062},
    {61, 2077, 7083},
    {62, 2078, 7084},
    {63, 2079, 7085},
    {64, 2148, 7448},
    // View
    {119, 2173, 8110},
    {104, 9004, 7941},
    {105, 2169, 7943},
    {106, 9005, 7942},
    {107, 2171, 7944},
    {108, 2172, 7945},
    // Terminal
    {111, 2104, 7282},
    {112, 2138, 7946},
    {113, 2123, 7340},
    {114, 2124, 7341},
    {115, 2102, 7269},
    {116, 2103, 7270},
    // Message
    {3, 2025, 7077},
    {101, 2161, 7872},
    {84, 9008, 0},
    {85, 9013, 0},
    {86, 9014, 0},
    {87, 9015, 0},
    {88, 9016, 0},
    {4, 2040, 7056},
    {5, 2023, 7057},
    {6, 2024, 7055},
    {8, 2026, 7059},
    {0, 2027, 7060},
    {65, 2029, 7058},
    {66, 2085, 7089},
    {67, 2049, 7054},
    {81, 2164, 7881},
    {68, 2072, 7078},
    {69, 2060, 7072},
    {70, 2095, 7201},
    {71, 2139, 7441},
    {72, 2097, 7238},
    {73, 2108, 7299},
    {74, 2075, 7082},
    {75, 2133, 7378},
    // Window
    {117, 2174, 7947},
    {76, 2003, 7024},
    {77, 2004, 7025},
    {78, 2005, 7026},
    // Help
    {79, 2006, 7027},
    {80, 2007, 7028},
    {95, 2149, 7638},
    {82, 2008, 7029},
    {83, 2009, 7030},
    // Spares
    {100, TOOL_SPARECOMMAND, 7864},
};
constexpr int kCommandCount = int(sizeof kCommands / sizeof kCommands[0]);

// A category runs from its first row up to the first row of the next category, so only the start
// is stored; the last one ends with the table.
struct Category {
  const char* name;
  int first;
};
// The start indexes must rise and must match kCommands. Edit starts at 13 and has 8 rows, so Mail
// starts at 21. Adding a row to Edit moves every later start up by one.
const Category kCategories[] = {{"File", 0},      {"Edit", 13},    {"Mail", 21},  {"Global", 32},
                                {"Settings", 47}, {"Topic", 61},   {"View", 72},  {"Terminal", 78},
                                {"Message", 84},  {"Window", 108}, {"Help", 112}, {"Spares", 117}};
constexpr int kCategoryCount = int(sizeof kCategories / sizeof kCategories[0]);
// Catches a row added or lost in the table, but not a wrong start index in kCategories; those have
// to be checked by hand.
static_assert(kCommandCount == 118, "the command table");

// Nonzero while the dialog exists. It makes ConfigureToolbar return the open dialog instead of
// creating a second one, which also lets a single saved list procedure be enough.
HWND hwndConfig = 0;
HWND hwndConfigFrame = 0;
WNDPROC lpfnToolsProc = nullptr;
// Set while one of the two controls is being updated from the other, so that a notification caused
// by the update is not answered with another update.
bool fSyncing = false;

// Splits a face number into strip and cell: face 118 is cell 8 of strip 11.
HBITMAP StripOf(int face, int* cell) {
  *cell = face % 10;
  return ToolbarFaceStrip(face / 10);
}

void DrawEntry(const DRAWITEMSTRUCT* d) {
  // An item id of -1 comes from an empty list that only needs its focus drawn; the second test
  // keeps the id inside the table.
  if (d->itemID == UINT(-1) || d->itemID >= UINT(kCommandCount)) return;
  const TOOLCOMMAND& c = kCommands[d->itemID];
  const bool sel = (d->itemState & ODS_SELECTED) != 0;
  HBRUSH back = CreateSolidBrush(GetSysColor(sel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  FillRect(d->hDC, &d->rcItem, back);
  DeleteObject(back);
  int cell = 0;
  HBITMAP strip = StripOf(c.wFace, &cell);
  if (strip)
    DrawButtonFace(d->hDC, d->rcItem.left + 2, d->rcItem.top + 2, TOOL_CXBUTTON, TOOL_CYBUTTON, strip, TOOL_CXGLYPH,
                   TOOL_CYGLYPH, cell, BFS_GLYPH);
  char text[256] = "";
  ToolbarCommandHelp(c.wCommand, text, sizeof text);
  RECT rc{d->rcItem.left + TOOL_CXBUTTON + 8, d->rcItem.top, d->rcItem.right - 2, d->rcItem.bottom};
  RECT calc = rc;
  HGDIOBJ old = SelectObject(d->hDC, GetStockObject(SYSTEM_FONT));
  DrawText(d->hDC, text, -1, &calc, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  int h = calc.bottom - calc.top;
  // Centres text that is shorter than the item: 16 pixels of text in a 31 pixel item start 7
  // pixels down. Taller text starts at the top edge and is clipped at the bottom.
  if (h < rc.bottom - rc.top) rc.top += (rc.bottom - rc.top - h) / 2;
  SetBkMode(d->hDC, TRANSPARENT);
  SetTextColor(d->hDC, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  DrawText(d->hDC, text, -1, &rc, DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(d->hDC, old);
  if (d->itemState & ODS_FOCUS) DrawFocusRect(d->hDC, &d->rcItem);
}

// The 32 x 26 outline that follows the cursor while a button is dragged.
void Outline(HDC screen, POINT pt) {
  // DrawFocusRect works by XOR, so drawing the same rectangle a second time erases it. Each call
  // that shows the outline therefore needs one more call at the same point.
  RECT rc{pt.x - 16, pt.y - 13, pt.x + 16, pt.y + 13};
  DrawFocusRect(screen, &rc);
}

bool OverBar(POINT screen) {
  HWND bar = ToolbarWindow();
  HWND h = WindowFromPoint(screen);
  // A child window of the bar counts as the bar too.
  return bar && h && (h == bar || IsChild(bar, h));
}

// A drag from the list: the entry goes on the bar where it is dropped.
void DragEntry(HWND list, int entry, POINT start) {
  // Capture keeps the mouse messages coming to the list after the cursor has left it. The loop
  // below then handles the whole drag before this function returns.
  SetCapture(list);
  HDC screen = GetDC(0);
  bool dragging = false, shown = false;
  POINT at = start;
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      // With the mouse captured, client coordinates can be negative, so the words are
      // sign-extended before the conversion to screen coordinates.
      POINT pt{int16_t(LOWORD(msg.lParam)), int16_t(HIWORD(msg.lParam))};
      ClientToScreen(msg.hwnd, &pt);
      // Movement of up to 4 pixels on either axis still counts as a click; from x 100, a move to
      // 104 does nothing and 105 starts the drag. Once started, the drag stays on even if the
      // cursor returns.
      if (!dragging && (abs(pt.x - start.x) > 4 || abs(pt.y - start.y) > 4)) dragging = true;
      // The old outline has to be erased at its old point before that point is overwritten. This
      // also runs on button up, so no outline is left on the screen when the loop ends.
      if (shown) Outline(screen, at);
      shown = false;
      at = pt;
      if (msg.message == WM_LBUTTONUP) break;
      HWND over = WindowFromPoint(pt);
      // The list counts as a target only for the outline and the cursor. A release over it adds
      // nothing, since the check after the loop accepts the bar alone.
      const bool target = OverBar(pt) || over == list;
      if (dragging && target) {
        Outline(screen, at);
        shown = true;
      }
      if (dragging) SetCursor(ToolbarDragCursor(target));
      continue;
    }
    // Keys are dropped during the drag, so they cannot move the selection or close the dialog;
    // other messages are dispatched as usual.
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  ReleaseCapture();
  ReleaseDC(0, screen);
  if (dragging) SetCursor(LoadCursor(0, IDC_ARROW));
  if (!dragging || !OverBar(at)) return;
  const TOOLCOMMAND& c = kCommands[entry];
  // Zeroed, so the type is TOOL_COMMAND and there is no text or picture unless the assign function
  // supplies them.
  TOOLSLOT s{};
  if (c.wCommand == TOOL_SPARECOMMAND) {
    const TOOLBARHOOKS& hooks = ToolbarHooksInUse();
    BOOL (*lpfnAssign)(HWND, TOOLSLOT*) = hooks.pfnAssignButton ? hooks.pfnAssignButton : AssignToolButton;
    if (!lpfnAssign(hwndConfig, &s)) return;
  } else {
    s.wFace = c.wFace;
    s.wCommand = c.wCommand;
  }
  POINT pt = at;
  ScreenToClient(ToolbarWindow(), &pt);
  // The message does not end the function: control goes on to the clean-up below, so the text and
  // picture from the assign function are released whether or not the slot went in.
  if (ToolbarSlotCount() >= TOOL_MAXSLOTS || ToolbarInsertSlot(&s, pt) < 0) {
    char text[64];
    if (!LoadString(HINSTANCE(GetWindowWord(hwndConfig, GWW_HINSTANCE)), IDS_TOOLBARFULL, text, sizeof text))
      strcpy(text, "Toolbar is full");
    MessageBox(hwndConfig, text, "Configure Toolbar", MB_OK | MB_ICONEXCLAMATION);
  }
  if (s.lpszText) free(s.lpszText);  // the bar keeps its own copy and picture
  if (s.hBitmap) DeleteObject(s.hBitmap);
}

LRESULT CALLBACK ToolsProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_LBUTTONDOWN) {
    // The list's own procedure runs first so that the clicked item is already selected when
    // LB_GETCURSEL asks for it.
    LRESULT r = CallWindowProc(lpfnToolsProc, hwnd, uMsg, wParam, lParam);
    if (GetCapture() == hwnd) ReleaseCapture();  // the list's own tracking gives way to the drag
    int entry = int(SendMessage(hwnd, LB_GETCURSEL, 0, 0));
    POINT start{int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))};
    ClientToScreen(hwnd, &start);
    if (entry >= 0 && entry < kCommandCount) DragEntry(hwnd, entry, start);
    return r;
  }
  if (uMsg == WM_GETDLGCODE && lParam) {
    // Enter in the list does nothing.
    const MSG* m = reinterpret_cast<const MSG*>(lParam);
    // Asking for all keys makes the dialog manager pass Enter to the list instead of pressing the
    // default button, which would close the dialog. The WM_KEYDOWN test below then swallows it.
    if (m->message == WM_KEYDOWN && m->wParam == VK_RETURN) return DLGC_WANTALLKEYS;
  }
  if (uMsg == WM_KEYDOWN && wParam == VK_RETURN) return 0;
  return CallWindowProc(lpfnToolsProc, hwnd, uMsg, wParam, lParam);
}

void Close(HWND hDlg) {
  const TOOLBARHOOKS& hooks = ToolbarHooksInUse();
  // The dialog is modeless, so it is destroyed rather than ended. WM_DESTROY clears hwndConfig
  // during this call, so ToolbarConfigWindow already returns 0 when the hook is told of the
  // closing.
  DestroyWindow(hDlg);
  if (hooks.pfnConfiguring) hooks.pfnConfiguring(FALSE);
}

BOOL CALLBACK ConfigProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG: {
      HWND combo = GetDlgItem(hDlg, IDC_TB_CATEGORY), list = GetDlgItem(hDlg, IDC_TB_TOOLS);
      for (const Category& c : kCategories) SendMessage(combo, CB_ADDSTRING, 0, LPARAM(c.name));
      SendMessage(combo, CB_SETCURSEL, 0, 0);
      SendMessage(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(31, 0));
      // Items are added in table order, and the item index, not the item data, is what DrawEntry
      // and the drag use to find the command.
      for (int i = 0; i < kCommandCount; ++i) SendMessage(list, LB_ADDSTRING, 0, LPARAM(i));
      SendMessage(list, LB_SETCURSEL, 0, 0);
      lpfnToolsProc = WNDPROC(GetWindowLong(list, GWL_WNDPROC));
      SetWindowLong(list, GWL_WNDPROC, LONG_PTR(ToolsProc));
      return TRUE;
    }
    case WM_MEASUREITEM:
      // Room for the 27 pixel button with 2 pixels above and below it. A fixed-height owner-drawn
      // list asks for this before WM_INITDIALOG arrives.
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 31;
      return TRUE;
    case WM_DRAWITEM:
      DrawEntry(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      // wParam is taken as the bare control id, and the notification code is read from the high
      // word of lParam.
      switch (wParam) {
        case IDOK:
        case IDCANCEL:
          Close(hDlg);
          return TRUE;
        case IDC_TB_HELP:
          if (hwndConfigFrame) PostMessage(hDlg, 1225, 263, 0);  // the dialog's help topic
          return TRUE;
        case IDC_TB_CATEGORY:
          if (HIWORD(lParam) == CBN_SELCHANGE && !fSyncing) {
            int c = int(SendDlgItemMessage(hDlg, IDC_TB_CATEGORY, CB_GETCURSEL, 0, 0));
            if (c >= 0 && c < kCategoryCount) {
              fSyncing = true;
              // Scrolls the category's first command to the top and then selects it: choosing
              // Mail, index 2, goes to item 21.
              SendDlgItemMessage(hDlg, IDC_TB_TOOLS, LB_SETTOPINDEX, WPARAM(kCategories[c].first), 0);
              SendDlgItemMessage(hDlg, IDC_TB_TOOLS, LB_SETCURSEL, WPARAM(kCategories[c].first), 0);
              fSyncing = false;
            }
          }
          return TRUE;
        case IDC_TB_TOOLS:
          if (HIWORD(lParam) == LBN_SELCHANGE && !fSyncing) {
            int e = int(SendDlgItemMessage(hDlg, IDC_TB_TOOLS, LB_GETCURSEL, 0, 0));
            fSyncing = true;
            // The reverse direction: selecting item 40 shows Global, which covers items 32 to 46.
            SendDlgItemMessage(hDlg, IDC_TB_CATEGORY, CB_SETCURSEL, WPARAM(ToolbarCategoryOf(e)), 0);
            fSyncing = false;
          }
          return TRUE;
      }
      break;
    case WM_CLOSE:
      Close(hDlg);
      return TRUE;
    case WM_DESTROY:
      // Done here rather than in Close so that the handle is also cleared when the dialog is
      // destroyed some other way, for example along with its owner.
      if (hDlg == hwndConfig) hwndConfig = 0;
      return FALSE;
  }
  return FALSE;
}

}  // namespace

int ToolbarCommandCount(void) { return kCommandCount; }
const TOOLCOMMAND* ToolbarCommand(int i) { return i >= 0 && i < kCommandCount ? &kCommands[i] : nullptr; }
int ToolbarCategoryCount(void) { return kCategoryCount; }
LPCSTR ToolbarCategoryName(int i) { return i >= 0 && i < kCategoryCount ? kCategories[i].name : nullptr; }
int ToolbarCategoryFirst(int i) { return i >= 0 && i < kCategoryCount ? kCategories[i].first : -1; }

// Returns 0 both for a command outside the table and for one listed without a help string, so
// callers cannot tell the two apart.
UINT ToolbarHelpId(UINT uCommand) {
  for (const TOOLCOMMAND& c : kCommands)
    if (c.wCommand == uCommand) return c.wHelp;
  return 0;
}

BOOL ToolbarCommandHelp(UINT uCommand, LPSTR lpBuf, int cbBuf) {
  if (cbBuf <= 0) return FALSE;
  lpBuf[0] = 0;
  const TOOLBARHOOKS& hooks = ToolbarHooksInUse();
  if (hooks.pfnCommandHelp && hooks.pfnCommandHelp(uCommand, lpBuf, cbBuf)) return TRUE;
  UINT id = ToolbarHelpId(uCommand);
  // The strings come from the frame's instance. Before the dialog has first been opened, the frame
  // is found as the parent of the strip.
  HWND frame = hwndConfigFrame ? hwndConfigFrame : GetParent(ToolbarStripWindow());
  HINSTANCE inst = frame ? HINSTANCE(GetWindowWord(frame, GWW_HINSTANCE)) : 0;
  return id && LoadString(inst, id, lpBuf, cbBuf) > 0;
}

// Keeps the last category that starts at or before n: 20 gives Edit and 21 gives Mail. This relies
// on rising start indexes. A negative n, such as LB_ERR, gives category 0.
int ToolbarCategoryOf(int n) {
  int c = 0;
  for (int i = 0; i < kCategoryCount; ++i)
    if (kCategories[i].first <= n) c = i;
  return c;
}

HWND ToolbarConfigWindow(void) { return hwndConfig; }

HWND ConfigureToolbar(HWND hwndFrame) {
  if (hwndConfig) return hwndConfig;
  // Set before the dialog is created, because drawing its list entries already looks up help
  // strings through this window.
  hwndConfigFrame = hwndFrame;
  HINSTANCE inst = HINSTANCE(GetWindowWord(hwndFrame, GWW_HINSTANCE));
  hwndConfig = CreateDialog(inst, MAKEINTRESOURCE(IDD_CONFIGURETOOLBAR), hwndFrame, ConfigProc);
  if (!hwndConfig) return 0;
  const TOOLBARHOOKS& hooks = ToolbarHooksInUse();
  // Called only once the dialog exists, so a failed creation does not leave the frame in its
  // configuring state with no dialog to end it.
  if (hooks.pfnConfiguring) hooks.pfnConfiguring(TRUE);
  ShowWindow(hwndConfig, SW_SHOW);
  return hwndConfig;
}
