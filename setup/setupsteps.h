// The setup program's steps that need no dialog: the directory proposed and
// checked, the free space, and the modem list merged.
#pragma once

#include <windows.h>

// The longest install directory: its deferred-move records must fit.
#define MAX_INSTALL_DIR 64

// WIN.INI [Tivor] "Setup", else setup.inf data.defdir; when TIVOR.EXE is not
// there, the parent of a folder of an earlier installation's TIVOR.INI.
void FindDefaultDirectory(LPSTR lpOut, UINT cbOut);
// Normalises a typed directory (one trailing "\" or "/" dropped, upper case):
// TRUE when it is "X:\" and DOS names, at most MAX_INSTALL_DIR characters.
BOOL ValidateInstallDir(LPCSTR lpszTyped, LPSTR lpOut, UINT cbOut);
// TRUE when the install directory's drive has at least setup.inf's
// needed.space.minspace free bytes.
BOOL CheckFreeSpace(LPCSTR lpszDir);
// Merges the install directory's MODEMS.DB into MODEMS.INI. 1 merged (and
// MODEMS.DB deleted), 0 no MODEMS.DB, -1 a write failed (MODEMS.DB kept).
int MergeModemsDb(LPCSTR lpszInstallDir);
