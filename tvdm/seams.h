// CTL3D and MDI are being finished beside this library; until they are linked in,
// their symbols are null and TVDM behaves as with a CTL3D that draws nothing new.
// Remove once platform/ provides them everywhere.
#pragma once

#include <tvdm.h>

#pragma weak Ctl3dGetVer
#pragma weak Ctl3dRegister
#pragma weak Ctl3dUnregister
#pragma weak Ctl3dAutoSubclass
#pragma weak Ctl3dSubclassDlgEx
#pragma weak Ctl3dCtlColorEx
#pragma weak Ctl3dColorChange
#pragma weak DefMDIChildProc

inline WORD TvdmCtl3dGetVer() { return &Ctl3dGetVer ? Ctl3dGetVer() : 0x0200; }
inline BOOL TvdmCtl3dRegister(HINSTANCE h) { return &Ctl3dRegister ? Ctl3dRegister(h) : TRUE; }
inline BOOL TvdmCtl3dUnregister(HINSTANCE h) { return &Ctl3dUnregister ? Ctl3dUnregister(h) : TRUE; }
inline BOOL TvdmCtl3dAutoSubclass(HINSTANCE h) { return &Ctl3dAutoSubclass ? Ctl3dAutoSubclass(h) : TRUE; }
inline BOOL TvdmCtl3dSubclassDlgEx(HWND h, DWORD g) { return &Ctl3dSubclassDlgEx ? Ctl3dSubclassDlgEx(h, g) : TRUE; }
inline BOOL TvdmCtl3dColorChange() { return &Ctl3dColorChange ? Ctl3dColorChange() : TRUE; }
// 0 when CTL3D has no brush: the caller falls back to the default handling.
inline HBRUSH TvdmCtl3dCtlColorEx(UINT wm, WPARAM w, LPARAM l) {
  return &Ctl3dCtlColorEx ? Ctl3dCtlColorEx(wm, w, l) : (HBRUSH)0;
}
inline LRESULT TvdmDefMDIChildProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  return &DefMDIChildProc ? DefMDIChildProc(hwnd, msg, w, l) : DefWindowProc(hwnd, msg, w, l);
}
