// TVDM's entries as the program binds them, by ordinal. A program's module table
// lists SHELL_TVDM_IMPORTS in its MODULE_IMPORTS_BEGIN block.
#pragma once

#include <tvdm.h>

struct TVDMENTRIES {
  int(WINAPI* Init)(HINSTANCE);
  int(WINAPI* Exit)(HINSTANCE);
  HWND(WINAPI* SetFrame)(HWND);
  BOOL(WINAPI* SysColorChange)(void);
  int(WINAPI* Dialog)(HINSTANCE, HWND, LPCSTR, DLGPROC, LPARAM);
  HWND(WINAPI* CreateDialog_)(HINSTANCE, HWND, LPCSTR, DLGPROC, LPARAM);
  HWND(WINAPI* Billboard)(HINSTANCE, HWND, LPCSTR);
  HWND(WINAPI* CreateNoFocusDialog)(HINSTANCE, HWND, LPCSTR, DLGPROC, LPARAM, BOOL);
  HWND(WINAPI* MdiDialog)(HWND, LPCSTR, const MDICREATESTRUCT FAR*);
  LRESULT(CALLBACK* DefMdiDlgProc)(HWND, UINT, WPARAM, LPARAM);
  int(WINAPI* MsgBox)(HWND, LPCSTR, LPCSTR, UINT, UINT, TVDMMSGBOXHOOK);
};
extern TVDMENTRIES Tvdm;

#define SHELL_TVDM_IMPORTS                                   \
  MODULE_IMPORT_ORDINAL("TVDM", 16, Tvdm.Init)               \
  MODULE_IMPORT_ORDINAL("TVDM", 17, Tvdm.Exit)               \
  MODULE_IMPORT_ORDINAL("TVDM", 20, Tvdm.SetFrame)           \
  MODULE_IMPORT_ORDINAL("TVDM", 8, Tvdm.SysColorChange)      \
  MODULE_IMPORT_ORDINAL("TVDM", 22, Tvdm.Dialog)             \
  MODULE_IMPORT_ORDINAL("TVDM", 3, Tvdm.CreateDialog_)       \
  MODULE_IMPORT_ORDINAL("TVDM", 18, Tvdm.Billboard)          \
  MODULE_IMPORT_ORDINAL("TVDM", 9, Tvdm.CreateNoFocusDialog) \
  MODULE_IMPORT_ORDINAL("TVDM", 5, Tvdm.MdiDialog)           \
  MODULE_IMPORT_ORDINAL("TVDM", 6, Tvdm.DefMdiDlgProc)       \
  MODULE_IMPORT_ORDINAL("TVDM", 12, Tvdm.MsgBox)

// Any other entry at its ordinal with its own type restored, or null while TVDM is
// not loaded.
template <typename Fn>
Fn TvdmEntry(int nOrdinal) {
  HMODULE hTvdm = GetModuleHandle("TVDM");
  if (!hTvdm) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(hTvdm, MAKEINTRESOURCE(nOrdinal))));
}
