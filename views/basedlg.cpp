/*
 * Opens dialogs through TVDM where that library is loaded and through plain Windows calls
 * otherwise, and supplies helpers for window classes, help ids, check boxes and fonts. The two
 * openers share one lookup by ordinal, whose null result selects the fallback. The list fonts are
 * made on first use and kept in a shared array.
 */
#include "views/basedlg.h"

#include "msgbase/texts.h"

namespace {

// TVDM's entries by ordinal, as the program's import table binds them.
template <typename Fn>
Fn TvdmOrdinal(int nOrdinal) {
  // GetModuleHandle finds a library already loaded and takes no reference. A missing library or
  // ordinal yields null, which callers must test before calling.
  HMODULE hTvdm = GetModuleHandle("TVDM");
  if (!hTvdm) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(hTvdm, MAKEINTRESOURCE(nOrdinal))));
}

HFONT ahListFont[2];

}  // namespace

int RunBaseDialog(HWND hwndOwner, UINT uTemplate, DLGPROC lpfnDlg, LPARAM lParam) {
  using TVDMDIALOGFN = int(WINAPI*)(HINSTANCE, HWND, LPCSTR, DLGPROC, LPARAM);
  if (auto lpfn = TvdmOrdinal<TVDMDIALOGFN>(22))
    return lpfn(hInst, hwndOwner, MAKEINTRESOURCE(uTemplate), lpfnDlg, lParam);
  return int(DialogBoxParam(hInst, MAKEINTRESOURCE(uTemplate), hwndOwner, lpfnDlg, lParam));
}

HWND CreateBaseDialog(HWND hwndOwner, UINT uTemplate, DLGPROC lpfnDlg, LPARAM lParam) {
  using TVDMCREATEFN = HWND(WINAPI*)(HINSTANCE, HWND, LPCSTR, DLGPROC, LPARAM);
  HWND h;
  if (auto lpfn = TvdmOrdinal<TVDMCREATEFN>(3))
    h = lpfn(hInst, hwndOwner, MAKEINTRESOURCE(uTemplate), lpfnDlg, lParam);
  else
    h = CreateDialogParam(hInst, MAKEINTRESOURCE(uTemplate), hwndOwner, lpfnDlg, lParam);
  if (h) {
    ShowWindow(h, SW_SHOW);
    UpdateWindow(h);
  }
  return h;
}

BOOL RegisterMdiWindowClass(HINSTANCE hInstance, LPCSTR lpszClass, WNDPROC lpfnProc, LPCSTR lpszIcon, BOOL fFace) {
  WNDCLASS wc{};
  if (GetClassInfo(hInstance, lpszClass, &wc)) {
    if (wc.lpfnWndProc == lpfnProc) return TRUE;
    // wc now holds the registered class, so its icon and brush carry over. Windows refuses to
    // unregister a class that still has windows; RegisterClass below then fails on the duplicate
    // name and the result is FALSE.
    UnregisterClass(lpszClass, hInstance);
  } else {
    wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    if (lpszIcon) wc.hIcon = LoadIcon(hInstance, lpszIcon);
  }
  if (fFace) wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
  wc.lpfnWndProc = lpfnProc;
  wc.hInstance = hInstance;
  wc.lpszClassName = lpszClass;
  if (wc.cbWndExtra < 32) wc.cbWndExtra = 32;
  return RegisterClass(&wc) != 0;
}

UINT HelpTextFor(const HELPTEXT* lpTable, int nCount, int nId) {
  for (int i = 0; i < nCount; ++i)
    if (lpTable[i].nId == nId) return lpTable[i].uText;
  return 0;
}

void DrawCheckBox(HDC hdc, int x, int y, UINT uState) {
  HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  Rectangle(hdc, x, y + 2, x + 14, y + 16);
  if (uState & CB_PRESSED) {
    SelectObject(hdc, GetStockObject(NULL_BRUSH));
    Rectangle(hdc, x + 1, y + 3, x + 13, y + 15);
  }
  if (uState & CB_CROSSED) {
    MoveTo(hdc, x, y + 2);
    // LineTo leaves out its end point, so the two strokes end on (x + 13, y + 15) and (x, y + 15),
    // inside the frame.
    LineTo(hdc, x + 14, y + 16);
    MoveTo(hdc, x + 13, y + 2);
    LineTo(hdc, x - 1, y + 16);
  }
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
}

HFONT BaseListFont(BOOL fBold) {
  // The caller gets the shared handle and must not delete it.
  HFONT& h = ahListFont[fBold ? 1 : 0];
  if (!h) {
    HDC hdc = GetDC(0);
    // A negative height asks for character height, without internal leading: 8 points at 96 dots
    // per inch give -MulDiv(8, 96, 72) = -11.
    int height = -MulDiv(8, GetDeviceCaps(hdc, LOGPIXELSY), 72);
    ReleaseDC(0, hdc);
    h = CreateFont(height, 0, 0, 0, fBold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Helv");
  }
  return h;
}

int FontHeight(HFONT hFont) {
  HDC hdc = GetDC(0);
  HGDIOBJ old = SelectObject(hdc, hFont ? hFont : GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  SelectObject(hdc, old);
  ReleaseDC(0, hdc);
  return tm.tmHeight;
}
