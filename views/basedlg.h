// What the message base's dialogs share: the three-piece dialog procedure, TVDM's
// dialog entries bound by ordinal, help texts by control and the drawn check box.
#pragma once

#include <windows.h>

#include <tvdm.h>

// The procedure's piece: 0 when the default call re-entered, else the handler's
// result as the dialog procedure returns it.
template <LRESULT (*Handler)(HWND, UINT, WPARAM, LPARAM), BOOL* lpfInDefault>
BOOL CALLBACK BaseDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (*lpfInDefault) {
    *lpfInDefault = FALSE;
    return FALSE;
  }
  LRESULT r = Handler(hDlg, uMsg, wParam, lParam);
  switch (uMsg) {
    case WM_CTLCOLOR:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_COMPAREITEM:
    case WM_INITDIALOG:
      return BOOL(r);
    default:
      SetWindowLong(hDlg, DWL_MSGRESULT, r);
      return TRUE;
  }
}

// The default piece.
template <BOOL* lpfInDefault>
LRESULT BaseDlgDefault(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  *lpfInDefault = TRUE;
  return DefDlgProc(hDlg, uMsg, wParam, lParam);
}

// A modal dialog of the program's resources through TVDMDIALOG; without TVDM loaded
// the plain dialog box.
int RunBaseDialog(HWND hwndOwner, UINT uTemplate, DLGPROC lpfnDlg, LPARAM lParam);
// A modeless one through TVDMCREATEDIALOG, shown and painted.
HWND CreateBaseDialog(HWND hwndOwner, UINT uTemplate, DLGPROC lpfnDlg, LPARAM lParam);

struct HELPTEXT {
  int nId;
  UINT uText;
};
// The help text's string id for a control, 0 when the table has none.
UINT HelpTextFor(const HELPTEXT* lpTable, int nCount, int nId);
template <int N>
UINT HelpTextFor(const HELPTEXT (&aTable)[N], WPARAM wId) {
  return HelpTextFor(aTable, N, int(wId));
}

// A framed 14 x 14 box from (x, y + 2); bit 1 pressed (an inner frame), bit 2 a cross.
constexpr UINT CB_PRESSED = 0x0001;
constexpr UINT CB_CROSSED = 0x0002;
void DrawCheckBox(HDC hdc, int x, int y, UINT uState);

// The gauge control's messages (the shell registers its class).
constexpr UINT GAUGE_SETPOS = 1024;
constexpr UINT GAUGE_SETRANGE = 1025;
constexpr UINT GAUGE_DELTAPOS = 1026;
constexpr UINT GAUGE_SETSTYLE = 1027;
constexpr WPARAM GAUGE_3D = 0x0001;

// Registers an MDI window's class with its own procedure. The shell may have
// registered the class already with the default procedure (for its icon): the
// window's procedure takes its place, keeping the icon and brush (the button face
// always when fFace). A new class gets the button face, the arrow and lpszIcon.
BOOL RegisterMdiWindowClass(HINSTANCE hInstance, LPCSTR lpszClass, WNDPROC lpfnProc, LPCSTR lpszIcon = nullptr,
                            BOOL fFace = FALSE);

// The list fonts of these dialogs: the Conference List's face, normal and bold.
HFONT BaseListFont(BOOL fBold);
int FontHeight(HFONT hFont);
