/* The multiple-document interface: the MDICLIENT class, frame and child procedures.
 *
 * The frame creates an MDICLIENT child with a CLIENTCREATESTRUCT (the Window menu
 * and the first child id); children come from WM_MDICREATE with an MDICREATESTRUCT.
 * Messages keep the Windows 3.1 packing: WM_MDIACTIVATE to a child has wParam TRUE
 * when it gains activation and lParam MAKELONG(hwndActivated, hwndDeactivated);
 * WM_MDIGETACTIVE answers MAKELONG(hwndActive, fMaximized); WM_MDISETMENU takes
 * lParam MAKELONG(hmenuFrame, hmenuWindow) and answers the previous frame menu;
 * WM_MDINEXT takes wParam the child and lParam 0 for the next one, else the previous.
 * A maximised child's system menu takes position 0 of the frame's menu bar (its
 * restore button is the bar's last item, an MF_HELP bitmap item). */
#ifndef WIN_MDI_H
#define WIN_MDI_H

#include "win/types.h"
#include "win/user.h"

#define WM_MDIREFRESHMENU 0x0234

#define MDIS_ALLCHILDSTYLES 0x0001

#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001
#define MDITILE_SKIPDISABLED 0x0002

WIN_BEGIN_DECLS

typedef struct tagCLIENTCREATESTRUCT {
  HMENU hWindowMenu;
  UINT idFirstChild;
} CLIENTCREATESTRUCT, FAR* LPCLIENTCREATESTRUCT;

typedef struct tagMDICREATESTRUCT {
  LPCSTR szClass;
  LPCSTR szTitle;
  HINSTANCE hOwner;
  int x;
  int y;
  int cx;
  int cy;
  DWORD style;
  LPARAM lParam;
} MDICREATESTRUCT, FAR* LPMDICREATESTRUCT;

LRESULT WINAPI DefFrameProc(HWND hwnd, HWND hwndMDIClient, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI DefMDIChildProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI TranslateMDISysAccel(HWND hwndClient, MSG FAR* lpmsg);

WIN_END_DECLS

#endif
