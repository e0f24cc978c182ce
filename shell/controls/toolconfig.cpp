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

const TOOLCOMMAND kCommands[] = {
    // File
    {11, 2068}, {12, 2113}, {13, 2127}, {14, 2137}, {7, 2028}, {89, 2151}, {15, 2042}, {16, 2144}, {1, 2000},
    {17, 2114}, {18, 2140}, {19, 2047}, {2, 2001},
    // Edit
    {20, 2035}, {21, 2036}, {22, 2022}, {23, 2037}, {24, 2038}, {25, 2081}, {26, 2129}, {118, 2179},
    // Mail
    {99, 2156}, {27, 2051}, {28, 2110}, {29, 2044}, {90, 2115}, {91, 2116}, {92, 2122}, {102, 2159}, {103, 2158},
    {93, 2117}, {94, 2118},
    // Global
    {30, 2147}, {31, 2135}, {32, 2136}, {9, 2010}, {33, 2071}, {34, 2063}, {35, 2062}, {36, 2069}, {37, 2142},
    {38, 2041}, {39, 2090}, {40, 2132}, {41, 2076}, {42, 2087}, {43, 2146},
    // Settings
    {44, 2058}, {45, 2002}, {96, 2153}, {10, 2154}, {46, 2046}, {109, 2055}, {47, 2100}, {48, 2105}, {49, 2070},
    {50, 2092}, {51, 2112}, {52, 2106}, {53, 2107}, {97, 2157},
    // Topic
    {54, 2059}, {55, 2086}, {56, 2101}, {57, 2128}, {58, 2111}, {59, 9011}, {60, 2050}, {61, 2077}, {62, 2078},
    {63, 2079}, {64, 2148},
    // View
    {119, 2173}, {104, 9004}, {105, 2169}, {106, 9005}, {107, 2171}, {108, 2172},
    // Terminal
    {111, 2104}, {112, 2138}, {113, 2123}, {114, 2124}, {115, 2102}, {116, 2103},
    // Message
    {3, 2025}, {101, 2161}, {84, 9008}, {85, 9013}, {86, 9014}, {87, 9015}, {88, 9016}, {4, 2040}, {5, 2023},
    {6, 2024}, {8, 2026}, {0, 2027}, {65, 2029}, {66, 2085}, {67, 2049}, {81, 2164}, {68, 2072}, {69, 2060},
    {70, 2095}, {71, 2139}, {72, 2097}, {73, 2108}, {74, 2075}, {75, 2133},
    // Window
    {117, 2174}, {76, 2003}, {77, 2004}, {78, 2005},
    // Help
    {79, 2006}, {80, 2007}, {95, 2149}, {82, 2008}, {83, 2009},
    // Spares
    {100, TOOL_SPARECOMMAND},
};
constexpr int kCommandCount = int(sizeof kCommands / sizeof kCommands[0]);

struct Category {
    const char* name;
    int first;
};
const Category kCategories[] = {{"File", 0},     {"Edit", 13},     {"Mail", 21},   {"Global", 32},
                                {"Settings", 47}, {"Topic", 61},    {"View", 72},   {"Terminal", 78},
                                {"Message", 84},  {"Window", 108},  {"Help", 112},  {"Spares", 117}};
constexpr int kCategoryCount = int(sizeof kCategories / sizeof kCategories[0]);
static_assert(kCommandCount == 118, "the command table");

HWND hwndConfig = 0;
HWND hwndConfigFrame = 0;
WNDPROC lpfnToolsProc = nullptr;
bool fSyncing = false;

HBITMAP StripOf(int face, int* cell)
{
    *cell = face % 10;
    return ToolbarFaceStrip(face / 10);
}

void DrawEntry(const DRAWITEMSTRUCT* d)
{
    if (d->itemID == UINT(-1) || d->itemID >= UINT(kCommandCount)) return;
    const TOOLCOMMAND& c = kCommands[d->itemID];
    const bool sel = (d->itemState & ODS_SELECTED) != 0;
    HBRUSH back = CreateSolidBrush(GetSysColor(sel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    FillRect(d->hDC, &d->rcItem, back);
    DeleteObject(back);
    int cell = 0;
    HBITMAP strip = StripOf(c.wFace, &cell);
    if (strip)
        DrawButtonFace(d->hDC, d->rcItem.left + 2, d->rcItem.top + 2, TOOL_CXBUTTON, TOOL_CYBUTTON, strip,
                       TOOL_CXGLYPH, TOOL_CYGLYPH, cell, BFS_GLYPH);
    char text[256] = "";
    const TOOLBARHOOKS& hooks = ToolbarHooksInUse();
    if (hooks.pfnCommandHelp) hooks.pfnCommandHelp(c.wCommand, text, sizeof text);
    RECT rc{d->rcItem.left + TOOL_CXBUTTON + 8, d->rcItem.top, d->rcItem.right - 2, d->rcItem.bottom};
    RECT calc = rc;
    HGDIOBJ old = SelectObject(d->hDC, GetStockObject(SYSTEM_FONT));
    DrawText(d->hDC, text, -1, &calc, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    int h = calc.bottom - calc.top;
    if (h < rc.bottom - rc.top) rc.top += (rc.bottom - rc.top - h) / 2;
    SetBkMode(d->hDC, TRANSPARENT);
    SetTextColor(d->hDC, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawText(d->hDC, text, -1, &rc, DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(d->hDC, old);
    if (d->itemState & ODS_FOCUS) DrawFocusRect(d->hDC, &d->rcItem);
}

// The 32 x 26 outline that follows the cursor while a button is dragged.
void Outline(HDC screen, POINT pt)
{
    RECT rc{pt.x - 16, pt.y - 13, pt.x + 16, pt.y + 13};
    DrawFocusRect(screen, &rc);
}

bool OverBar(POINT screen)
{
    HWND bar = ToolbarWindow();
    HWND h = WindowFromPoint(screen);
    return bar && h && (h == bar || IsChild(bar, h));
}

// A drag from the list: the entry goes on the bar where it is dropped.
void DragEntry(HWND list, int entry, POINT start)
{
    SetCapture(list);
    HDC screen = GetDC(0);
    bool dragging = false, shown = false;
    POINT at = start;
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
            POINT pt{int16_t(LOWORD(msg.lParam)), int16_t(HIWORD(msg.lParam))};
            ClientToScreen(msg.hwnd, &pt);
            if (!dragging && (abs(pt.x - start.x) > 4 || abs(pt.y - start.y) > 4)) dragging = true;
            if (shown) Outline(screen, at);
            shown = false;
            at = pt;
            if (msg.message == WM_LBUTTONUP) break;
            HWND over = WindowFromPoint(pt);
            if (dragging && (OverBar(pt) || over == list)) {
                Outline(screen, at);
                shown = true;
            }
            continue;
        }
        if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    ReleaseCapture();
    ReleaseDC(0, screen);
    if (!dragging || !OverBar(at)) return;
    const TOOLCOMMAND& c = kCommands[entry];
    TOOLSLOT s{};
    if (c.wCommand == TOOL_SPARECOMMAND) {
        const TOOLBARHOOKS& hooks = ToolbarHooksInUse();
        if (!hooks.pfnAssignButton || !hooks.pfnAssignButton(hwndConfig, &s)) return;
    } else {
        s.wFace = c.wFace;
        s.wCommand = c.wCommand;
    }
    POINT pt = at;
    ScreenToClient(ToolbarWindow(), &pt);
    if (ToolbarSlotCount() >= TOOL_MAXSLOTS || ToolbarInsertSlot(&s, pt) < 0) {
        char text[64];
        if (!LoadString(HINSTANCE(GetWindowWord(hwndConfig, GWW_HINSTANCE)), IDS_TOOLBARFULL, text, sizeof text))
            strcpy(text, "Toolbar is full");
        MessageBox(hwndConfig, text, "Configure Toolbar", MB_OK | MB_ICONEXCLAMATION);
    }
    if (s.lpszText) free(s.lpszText);  // the bar keeps its own copy
}

LRESULT CALLBACK ToolsProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_LBUTTONDOWN) {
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
        if (m->message == WM_KEYDOWN && m->wParam == VK_RETURN) return DLGC_WANTALLKEYS;
    }
    if (uMsg == WM_KEYDOWN && wParam == VK_RETURN) return 0;
    return CallWindowProc(lpfnToolsProc, hwnd, uMsg, wParam, lParam);
}

void Close(HWND hDlg)
{
    const TOOLBARHOOKS& hooks = ToolbarHooksInUse();
    DestroyWindow(hDlg);
    if (hooks.pfnConfiguring) hooks.pfnConfiguring(FALSE);
}

BOOL CALLBACK ConfigProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG: {
        HWND combo = GetDlgItem(hDlg, IDC_TB_CATEGORY), list = GetDlgItem(hDlg, IDC_TB_TOOLS);
        for (const Category& c : kCategories) SendMessage(combo, CB_ADDSTRING, 0, LPARAM(c.name));
        SendMessage(combo, CB_SETCURSEL, 0, 0);
        SendMessage(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(31, 0));
        for (int i = 0; i < kCommandCount; ++i) SendMessage(list, LB_ADDSTRING, 0, LPARAM(i));
        SendMessage(list, LB_SETCURSEL, 0, 0);
        lpfnToolsProc = WNDPROC(GetWindowLong(list, GWL_WNDPROC));
        SetWindowLong(list, GWL_WNDPROC, LONG_PTR(ToolsProc));
        return TRUE;
    }
    case WM_MEASUREITEM:
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 31;
        return TRUE;
    case WM_DRAWITEM:
        DrawEntry(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_COMMAND:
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

int ToolbarCategoryOf(int n)
{
    int c = 0;
    for (int i = 0; i < kCategoryCount; ++i)
        if (kCategories[i].first <= n) c = i;
    return c;
}

HWND ToolbarConfigWindow(void) { return hwndConfig; }

HWND ConfigureToolbar(HWND hwndFrame)
{
    if (hwndConfig) return hwndConfig;
    hwndConfigFrame = hwndFrame;
    HINSTANCE inst = HINSTANCE(GetWindowWord(hwndFrame, GWW_HINSTANCE));
    hwndConfig = CreateDialog(inst, MAKEINTRESOURCE(IDD_CONFIGURETOOLBAR), hwndFrame, ConfigProc);
    if (!hwndConfig) return 0;
    const TOOLBARHOOKS& hooks = ToolbarHooksInUse();
    if (hooks.pfnConfiguring) hooks.pfnConfiguring(TRUE);
    ShowWindow(hwndConfig, SW_SHOW);
    return hwndConfig;
}
