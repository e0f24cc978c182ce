/* The 3-D look for dialogs and controls: grey faces, sunken edit and list boxes.
 *
 * Ctl3dRegister must succeed before the rest does anything. The platform
 * configuration, section [ctl3d], sets the version Ctl3dGetVer reports (key
 * "version", default 0x0220) and makes Ctl3dRegister fail (key "fail_register" = 1),
 * as on a system whose library is missing or too old. */
#ifndef CTL3D_H
#define CTL3D_H

#include "win/types.h"
#include "win/user.h"

#define CTL3D_BUTTONS 0x0001
#define CTL3D_LISTBOXES 0x0002
#define CTL3D_EDITS 0x0004
#define CTL3D_COMBOS 0x0008
#define CTL3D_STATICTEXTS 0x0010
#define CTL3D_STATICFRAMES 0x0020
#define CTL3D_ALL 0xFFFF

WIN_BEGIN_DECLS

WORD WINAPI Ctl3dGetVer(void);
BOOL WINAPI Ctl3dRegister(HINSTANCE hinstApp);
BOOL WINAPI Ctl3dUnregister(HINSTANCE hinstApp);
BOOL WINAPI Ctl3dAutoSubclass(HINSTANCE hinstApp);
BOOL WINAPI Ctl3dSubclassDlg(HWND hwndDlg, WORD grbit);
BOOL WINAPI Ctl3dSubclassDlgEx(HWND hwndDlg, DWORD grbit);
BOOL WINAPI Ctl3dSubclassCtl(HWND hwnd);
HBRUSH WINAPI Ctl3dCtlColorEx(UINT wm, WPARAM wParam, LPARAM lParam);
BOOL WINAPI Ctl3dColorChange(void);
BOOL WINAPI Ctl3dEnabled(void);

WIN_END_DECLS

#endif
