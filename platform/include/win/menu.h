/* Menus and accelerators.
 *
 * A menu is a list of items (a command id or a popup, a text, a bitmap or an
 * owner-drawn item) in a 16-bit handle table. A top-level window's menu is
 * drawn in its non-client area; Alt, F10, a click or Alt+letter opens it.
 * While a menu is open the owner gets WM_INITMENU once, WM_INITMENUPOPUP for
 * each popup before it shows, WM_MENUSELECT as the selection moves (wParam the
 * id or the popup's handle, lParam MAKELONG(flags, menu)) and WM_MENUSELECT(0,
 * MAKELONG(0xFFFF, 0)) when it closes; a chosen item posts WM_COMMAND (id, 0)
 * or, from the system menu, WM_SYSCOMMAND. Destroying a window destroys its
 * menu and its system menu. */
#ifndef WIN_MENU_H
#define WIN_MENU_H

#include "win/types.h"
#include "win/user.h"

#define MF_INSERT 0x0000
#define MF_CHANGE 0x0080
#define MF_APPEND 0x0100
#define MF_DELETE 0x0200
#define MF_REMOVE 0x1000
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_USECHECKBITMAPS 0x0200
#define MF_STRING 0x0000
#define MF_BITMAP 0x0004
#define MF_OWNERDRAW 0x0100
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
#define MF_UNHILITE 0x0000
#define MF_HILITE 0x0080
#define MF_SYSMENU 0x2000
#define MF_HELP 0x4000
#define MF_MOUSESELECT 0x8000
#define MF_END 0x0080

/* TrackPopupMenu */
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008

/* WM_MENUCHAR results, in the high word */
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3

/* Accelerator flags */
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

/* The window class of popup menus. */
#define WC_POPUPMENU MAKEINTATOM(0x8000)

WIN_BEGIN_DECLS

typedef struct tagMENUITEMTEMPLATEHEADER {
  UINT versionNumber;
  UINT offset;
} MENUITEMTEMPLATEHEADER;

HMENU WINAPI CreateMenu(void);
HMENU WINAPI CreatePopupMenu(void);
BOOL WINAPI DestroyMenu(HMENU hmenu);
HMENU WINAPI LoadMenu(HINSTANCE hinst, LPCSTR lpszMenuName);
/* The bytes of an RT_MENU resource. */
HMENU WINAPI LoadMenuIndirect(const void FAR* lpmith);
BOOL WINAPI IsMenu(HMENU hmenu);

/* lpszNewItem is a text, or with MF_BITMAP a bitmap handle, or with
 * MF_OWNERDRAW the item's data. With MF_POPUP, idNewItem is the popup menu. */
BOOL WINAPI AppendMenu(HMENU hmenu, UINT fuFlags, UINT idNewItem, LPCSTR lpszNewItem);
BOOL WINAPI InsertMenu(HMENU hmenu, UINT idItem, UINT fuFlags, UINT idNewItem, LPCSTR lpszNewItem);
BOOL WINAPI ModifyMenu(HMENU hmenu, UINT idItem, UINT fuFlags, UINT idNewItem, LPCSTR lpszNewItem);
BOOL WINAPI DeleteMenu(HMENU hmenu, UINT idItem, UINT fuFlags);
BOOL WINAPI RemoveMenu(HMENU hmenu, UINT idItem, UINT fuFlags);

/* Both give the previous state, or (UINT)-1 when there is no such item. */
UINT WINAPI CheckMenuItem(HMENU hmenu, UINT idCheckItem, UINT uCheck);
UINT WINAPI EnableMenuItem(HMENU hmenu, UINT idEnableItem, UINT uEnable);
/* The item's flags; for a popup, the count of its items in the high byte. (UINT)-1 when absent. */
UINT WINAPI GetMenuState(HMENU hmenu, UINT idItem, UINT fuFlags);
int WINAPI GetMenuString(HMENU hmenu, UINT idItem, LPSTR lpsz, int cbMax, UINT fuFlags);
HMENU WINAPI GetSubMenu(HMENU hmenu, int nPos);
int WINAPI GetMenuItemCount(HMENU hmenu);
UINT WINAPI GetMenuItemID(HMENU hmenu, int pos);
BOOL WINAPI SetMenuItemBitmaps(HMENU hmenu, UINT idItem, UINT fuFlags, HBITMAP hbmUnchecked, HBITMAP hbmChecked);
DWORD WINAPI GetMenuCheckMarkDimensions(void);
BOOL WINAPI HiliteMenuItem(HWND hwnd, HMENU hmenu, UINT idHiliteItem, UINT fuHilite);

BOOL WINAPI SetMenu(HWND hwnd, HMENU hmenu);
HMENU WINAPI GetMenu(HWND hwnd);
void WINAPI DrawMenuBar(HWND hwnd);
HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL fRevert);
BOOL WINAPI TrackPopupMenu(HMENU hmenu, UINT fuFlags, int x, int y, int nReserved, HWND hwnd, const RECT FAR* lprc);

/* ---- Accelerators ---- */
HACCEL WINAPI LoadAccelerators(HINSTANCE hinst, LPCSTR lpszTableName);
int WINAPI TranslateAccelerator(HWND hwnd, HACCEL haccl, MSG FAR* lpmsg);
/* Frees a table loaded by LoadAccelerators (the platform's own; Windows freed them with the module). */
BOOL WINAPI DestroyAcceleratorTable(HACCEL haccl);

WIN_END_DECLS

#endif
