/*
 * Gives the address book dialogs their common ground: opening dialogs through TVDM, routing dialog
 * messages, small control helpers, row drawing and help lookup. TVDM's functions are looked up at
 * each call, and a missing one gives a failure value or a system default. A dialog procedure
 * passes each message to DialogPieces, which calls the handler; the handler returns a result or
 * ends in DialogDefault. Those two work as a pair through one flag per dialog procedure, and must
 * be given the same one.
 */
#include "views/addrbookui.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "msgbase/texts.h"
#include "views/upcalls.h"

namespace {

// TVDM's exports, bound by ordinal as the program's import table binds them.
void (*TvdmProc(int nOrdinal))() {
  // GetModuleHandle finds TVDM only if it is already loaded and takes no reference to it. The
  // result is null when the module or the ordinal is absent, so callers must check it, and must
  // cast it to the export's exact signature.
  HMODULE h = GetModuleHandle("TVDM");
  return h ? reinterpret_cast<void (*)()>(GetProcAddress(h, MAKEINTRESOURCE(nOrdinal))) : nullptr;
}

}  // namespace

int TvdmDialog(HWND hwndOwner, int nTemplate, DLGPROC lpfnDlg, LPARAM lParam) {
  using DIALOG = int(WINAPI*)(HINSTANCE, HWND, LPCSTR, DLGPROC, LPARAM);
  auto lpfn = reinterpret_cast<DIALOG>(TvdmProc(22));
  // -1 stands for "no dialog was run" and differs from the 0 and 1 the pickers pass to EndDialog.
  return lpfn ? lpfn(hInst, hwndOwner, MAKEINTRESOURCE(nTemplate), lpfnDlg, lParam) : -1;
}

HWND TvdmMdiDialog(HWND hwnd, int nTemplate, const MDICREATESTRUCT FAR* lpMdiCreate) {
  using MDIDIALOG = HWND(WINAPI*)(HWND, LPCSTR, const MDICREATESTRUCT FAR*);
  auto lpfn = reinterpret_cast<MDIDIALOG>(TvdmProc(5));
  return lpfn ? lpfn(hwnd, MAKEINTRESOURCE(nTemplate), lpMdiCreate) : 0;
}

LRESULT TvdmDefMdiDlgProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The program's MDI dialog base first: the active window, the menus' state, the
  // edit commands; it passes on to TVDM's.
  if (ViewsHost.lpfnDefMdiDlgProc) return ViewsHost.lpfnDefMdiDlgProc(hwnd, uMsg, wParam, lParam);
  using DEFPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
  // Used only when the host has set no procedure of its own; DefMDIChildProc is the last resort,
  // so the window still gets default handling.
  auto lpfn = reinterpret_cast<DEFPROC>(TvdmProc(6));
  return lpfn ? lpfn(hwnd, uMsg, wParam, lParam) : DefMDIChildProc(hwnd, uMsg, wParam, lParam);
}

// Lets a handler return plain results as a window procedure would. DefDlgProc calls the dialog
// procedure again, so when DialogDefault has raised the flag, that inner call lowers it and
// returns FALSE, which makes DefDlgProc carry out its default action. Without the flag the two
// would call each other without end.
BOOL DialogPieces(BOOL* lpfInDef, LRESULT (*lpfnHandler)(HWND, UINT, WPARAM, LPARAM), HWND hDlg, UINT uMsg,
                  WPARAM wParam, LPARAM lParam) {
  if (*lpfInDef) {
    *lpfInDef = FALSE;
    return FALSE;
  }
  LRESULT r = lpfnHandler(hDlg, uMsg, wParam, lParam);
  // For these messages the dialog manager takes the procedure's return value itself as the result.
  // For the others it reads DWL_MSGRESULT and needs TRUE to do so. The slot is written after the
  // handler returns, because messages nested inside the handler may have changed it.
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

// Leaves a terminated string whenever cb is positive: the first byte is cleared in case the
// control is missing, the last in case the text fills the buffer. With cb of 0 or less nothing is
// touched.
void GetItemText(HWND hDlg, int nId, LPSTR lpsz, int cb) {
  if (cb <= 0) return;
  lpsz[0] = 0;
  GetDlgItemText(hDlg, nId, lpsz, cb);
  lpsz[cb - 1] = 0;
}

BOOL ItemHasText(HWND hDlg, int nId) { return GetWindowTextLength(GetDlgItem(hDlg, nId)) > 0; }

void EnableItem(HWND hDlg, int nId, BOOL fEnable) {
  // A control the template lacks is skipped, so dialogs with different controls can share callers.
  if (HWND h = GetDlgItem(hDlg, nId)) EnableWindow(h, fEnable);
}

void ShowItem(HWND hDlg, int nId, BOOL fShow) {
  if (HWND h = GetDlgItem(hDlg, nId)) ShowWindow(h, fShow ? SW_SHOW : SW_HIDE);
}

// Converts the control's left edge from screen to dialog client coordinates, so the edges of two
// controls can be subtracted. A missing control gives -1.
int ItemLeft(HWND hDlg, int nId) {
  HWND h = GetDlgItem(hDlg, nId);
  if (!h) return -1;
  RECT rc;
  GetWindowRect(h, &rc);
  POINT pt{rc.left, rc.top};
  ScreenToClient(hDlg, &pt);
  return pt.x;
}

// The loaded text is the format string, so the arguments must match its conversions in number and
// type. The result is cut to the size of szScratch, a shared buffer, so no argument may point into
// it.
int ShowTextBox(HWND hwndOwner, int nHelp, UINT uStyle, UINT uText, ...) {
  va_list ap;
  va_start(ap, uText);
  std::vsnprintf(szScratch, sizeof szScratch, LoadText(uText), ap);
  va_end(ap);
  return ShowMessageBox(hwndOwner, nHelp, szScratch, uStyle);
}

// Paints one owner-drawn row whole, whatever part of its state changed. Fields in lpszRow are
// separated by tabs, and xs gives each column's left edge relative to the row; a row with fewer
// fields than columns leaves the rest blank.
void DrawTabbedRow(const DRAWITEMSTRUCT FAR* d, LPCSTR lpszRow, const int* xs, int nCols, COLORREF crText, int nIcon) {
  BOOL fSel = (d->itemState & ODS_SELECTED) != 0;
  HDC hdc = d->hDC;
  SetBkColor(hdc, GetSysColor(fSel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  HBRUSH br = CreateSolidBrush(GetSysColor(fSel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  FillRect(hdc, &d->rcItem, br);
  DeleteObject(br);
  // Centres a height of 16 in the row: a row 20 pixels high puts the icon 2 pixels down. A
  // negative icon number draws none.
  if (nIcon >= 0) DrawListIcon(hdc, d->rcItem.left, d->rcItem.top + (d->rcItem.bottom - d->rcItem.top - 16) / 2, nIcon);
  SetBkMode(hdc, TRANSPARENT);
  // Selection takes precedence over the caller's colour, so the text stays readable on the
  // highlight.
  SetTextColor(hdc, fSel                         ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                    : crText != CLR_DEFAULT_TEXT ? crText
                                                 : GetSysColor(COLOR_WINDOWTEXT));
  const char* p = lpszRow;
  for (int i = 0; i < nCols && p; ++i) {
    const char* tab = std::strchr(p, '\t');
    int n = tab ? (int)(tab - p) : (int)std::strlen(p);
    RECT rc = d->rcItem;
    rc.left = d->rcItem.left + xs[i];
    // A column ends 2 pixels before the next one, so long text is clipped instead of running into
    // it: edges 18 and 100 give 18 to 98. The last column reaches the row's right edge.
    if (i + 1 < nCols) rc.right = d->rcItem.left + xs[i + 1] - 2;
    DrawText(hdc, p, n, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    p = tab ? tab + 1 : nullptr;
  }
  // Drawn last, because the background fill would wipe it out.
  if (d->itemState & ODS_FOCUS) DrawFocusRect(hdc, &d->rcItem);
}

ADDRBOOKHOST abHost;

namespace {

struct HELPTEXT {
  WORD wDialog, wControl, wString;
};
// The help text of each control of these dialogs: template, control, string.
constexpr HELPTEXT kHelpTexts[] = {
    {6182, 1, 7333},    {6182, 2, 7108},    {6182, 6002, 7741}, {6182, 6032, 7740}, {6182, 6174, 7331},
    {6182, 7094, 7332}, {6185, 1, 7322},    {6185, 2, 7108},    {6185, 6002, 7734}, {6185, 6026, 7737},
    {6185, 6028, 7923}, {6185, 6173, 7320}, {6185, 6174, 7321}, {6185, 6175, 7735}, {6185, 6327, 7736},
    {6185, 7094, 7319}, {6186, 1, 7325},    {6186, 2, 7108},    {6186, 6002, 7738}, {6186, 6018, 7326},
    {6186, 6026, 7330}, {6186, 6048, 7327}, {6186, 6106, 7329}, {6186, 6245, 7328}, {6186, 6246, 7739},
    {6186, 6247, 7876}, {6187, 1, 7336},    {6187, 2, 7108},    {6187, 6002, 7742}, {6187, 6174, 7334},
    {6187, 7094, 7335}, {6188, 1, 7065},    {6188, 2, 7108},    {6188, 6002, 7094}, {6188, 6018, 7118},
    {6188, 6032, 7079}, {6188, 6039, 7088}, {6188, 6047, 7080}, {6188, 6104, 7223}, {6188, 6368, 7068},
    {6218, 2, 7098},    {6218, 6002, 7677}, {6218, 6018, 7096}, {6218, 6031, 7100}, {6218, 6032, 7675},
    {6218, 6039, 7099}, {6218, 6047, 7097}, {6218, 6103, 7101}, {6218, 6109, 7102}, {6218, 6110, 7102},
    {6218, 6111, 7102}, {6218, 6112, 7102}, {6218, 6113, 7102}, {6218, 6114, 7102}, {6218, 6115, 7102},
    {6218, 6116, 7102}, {6218, 6117, 7102}, {6218, 6118, 7102}, {6218, 6119, 7102}, {6218, 6120, 7102},
    {6218, 6121, 7102}, {6218, 6122, 7102}, {6218, 6123, 7102}, {6218, 6124, 7102}, {6218, 6125, 7102},
    {6218, 6126, 7102}, {6218, 6127, 7102}, {6218, 6128, 7102}, {6218, 6129, 7102}, {6218, 6130, 7102},
    {6218, 6131, 7102}, {6218, 6132, 7102}, {6218, 6133, 7102}, {6218, 6134, 7102}, {6218, 6272, 7381},
    {6218, 6358, 7676}, {6222, 1, 7107},    {6222, 2, 7108},    {6222, 6002, 7678}, {6222, 6037, 7104},
    {6222, 6046, 7105}, {6222, 6094, 7106}, {6225, 1, 7710},    {6225, 2, 7108},    {6225, 6002, 7709},
    {6225, 6018, 7708}, {6274, 1, 7389},    {6274, 2, 7108},    {6274, 6002, 7715}, {6274, 6039, 7387},
    {6274, 6047, 7385}, {6274, 6048, 7386}, {6274, 6049, 7388}, {6274, 6273, 7383}, {6274, 6274, 7384},
    {6274, 6276, 7390}, {6336, 1, 7842},    {6336, 2, 7108},    {6336, 6002, 7843}, {6336, 6018, 7844},
    {6336, 6026, 7845}, {6336, 6031, 7847}, {6336, 6047, 7846}, {6337, 1, 7850},    {6337, 2, 7108},
    {6337, 6002, 7848}, {6337, 6018, 7849}, {6368, 1, 7939},    {6368, 2, 7108},    {6368, 6002, 7940},
    {6368, 6032, 7937}, {6368, 6038, 7936}, {6368, 6039, 7938}, {6368, 7094, 7935}, {6369, 1, 7933},
    {6369, 2, 7108},    {6369, 6002, 7934}, {6369, 6174, 7930}, {6369, 6295, 7931}, {6369, 6346, 7932},
    {6376, 1, 8143},    {6376, 2, 7108},    {6376, 6002, 8142}, {6376, 6006, 8138}, {6376, 6026, 8141},
    {6376, 6061, 8137}, {6376, 6174, 8139}, {6376, 7094, 8140},
};

}  // namespace

// Dialog and control must both match, since control ids repeat: control 1 gives 7333 in dialog
// 6182 but 7322 in 6185. A pair not in the table gives 0.
LRESULT ControlHelpText(int nDialog, int nControl) {
  for (const auto& h : kHelpTexts)
    if (h.wDialog == nDialog && h.wControl == nControl) return h.wString;
  return 0;
}
