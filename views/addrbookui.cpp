#include "views/addrbookui.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "msgbase/texts.h"

namespace {

// TVDM's exports, bound by ordinal as the program's import table binds them.
void (*TvdmProc(int nOrdinal))() {
  HMODULE h = GetModuleHandle("TVDM");
  return h ? reinterpret_cast<void (*)()>(GetProcAddress(h, MAKEINTRESOURCE(nOrdinal))) : nullptr;
}

}  // namespace

int TvdmDialog(HWND hwndOwner, int nTemplate, DLGPROC lpfnDlg, LPARAM lParam) {
  using DIALOG = int(WINAPI*)(HINSTANCE, HWND, LPCSTR, DLGPROC, LPARAM);
  auto lpfn = reinterpret_cast<DIALOG>(TvdmProc(22));
  return lpfn ? lpfn(hInst, hwndOwner, MAKEINTRESOURCE(nTemplate), lpfnDlg, lParam) : -1;
}

HWND TvdmMdiDialog(HWND hwnd, int nTemplate, const MDICREATESTRUCT FAR* lpMdiCreate) {
  using MDIDIALOG = HWND(WINAPI*)(HWND, LPCSTR, const MDICREATESTRUCT FAR*);
  auto lpfn = reinterpret_cast<MDIDIALOG>(TvdmProc(5));
  return lpfn ? lpfn(hwnd, MAKEINTRESOURCE(nTemplate), lpMdiCreate) : 0;
}

LRESULT TvdmDefMdiDlgProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  using DEFPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
  auto lpfn = reinterpret_cast<DEFPROC>(TvdmProc(6));
  return lpfn ? lpfn(hwnd, uMsg, wParam, lParam) : DefMDIChildProc(hwnd, uMsg, wParam, lParam);
}

BOOL DialogPieces(BOOL* lpfInDef, LRESULT (*lpfnHandler)(HWND, UINT, WPARAM, LPARAM), HWND hDlg, UINT uMsg,
                  WPARAM wParam, LPARAM lParam) {
  if (*lpfInDef) {
    *lpfInDef = FALSE;
    return FALSE;
  }
  LRESULT r = lpfnHandler(hDlg, uMsg, wParam, lParam);
  switch (uMsg) {
    case WM_CTLCOLOR:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_COMPAREITEM:
    case WM_INITDIALOG:
      return (BOOL)r;
    default:
      SetWindowLong(hDlg, DWL_MSGRESULT, r);
      return TRUE;
  }
}

LRESULT DialogDefault(BOOL* lpfInDef, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  *lpfInDef = TRUE;
  return DefDlgProc(hDlg, uMsg, wParam, lParam);
}

void GetItemText(HWND hDlg, int nId, LPSTR lpsz, int cb) {
  if (cb <= 0) return;
  lpsz[0] = 0;
  GetDlgItemText(hDlg, nId, lpsz, cb);
  lpsz[cb - 1] = 0;
}

BOOL ItemHasText(HWND hDlg, int nId) { return GetWindowTextLength(GetDlgItem(hDlg, nId)) > 0; }

void EnableItem(HWND hDlg, int nId, BOOL fEnable) {
  if (HWND h = GetDlgItem(hDlg, nId)) EnableWindow(h, fEnable);
}

void ShowItem(HWND hDlg, int nId, BOOL fShow) {
  if (HWND h = GetDlgItem(hDlg, nId)) ShowWindow(h, fShow ? SW_SHOW : SW_HIDE);
}

int ItemLeft(HWND hDlg, int nId) {
  HWND h = GetDlgItem(hDlg, nId);
  if (!h) return -1;
  RECT rc;
  GetWindowRect(h, &rc);
  POINT pt{rc.left, rc.top};
  ScreenToClient(hDlg, &pt);
  return pt.x;
}

int ShowTextBox(HWND hwndOwner, int nHelp, UINT uStyle, UINT uText, ...) {
  va_list ap;
  va_start(ap, uText);
  std::vsnprintf(szScratch, sizeof szScratch, LoadText(uText), ap);
  va_end(ap);
  return ShowMessageBox(hwndOwner, nHelp, szScratch, uStyle);
}

void DrawTabbedRow(const DRAWITEMSTRUCT FAR* d, LPCSTR lpszRow, const int* xs, int nCols) {
  BOOL fSel = (d->itemState & ODS_SELECTED) != 0;
  HDC hdc = d->hDC;
  HBRUSH br = CreateSolidBrush(GetSysColor(fSel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  FillRect(hdc, &d->rcItem, br);
  DeleteObject(br);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(fSel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const char* p = lpszRow;
  for (int i = 0; i < nCols && p; ++i) {
    const char* tab = std::strchr(p, '\t');
    int n = tab ? (int)(tab - p) : (int)std::strlen(p);
    RECT rc = d->rcItem;
    rc.left = d->rcItem.left + xs[i];
    if (i + 1 < nCols) rc.right = d->rcItem.left + xs[i + 1] - 2;
    DrawText(hdc, p, n, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    p = tab ? tab + 1 : nullptr;
  }
  if (d->itemState & ODS_FOCUS) DrawFocusRect(hdc, &d->rcItem);
}

ADDRBOOKHOST abHost;
