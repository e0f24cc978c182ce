// The folder picker: the Change Directory dialog and its export CHANGEDIRECTORY.
#pragma once

#include <tivor.h>

// Tree rows' kinds (high word of the item data; the low word is the row's level).
constexpr WORD CD_SUBFOLDER = 10, CD_ANCESTOR = 11, CD_CURRENT = 12;
// Drive types as the drive list shows them.
constexpr UINT CD_REMOVABLE = 2, CD_FIXED = 3, CD_NETWORK = 4, CD_CDROM = 5, CD_RAMDISK = 6;

// The type of the drive a drive row names ("c:  label").
UINT DriveType(LPCSTR lpszDriveRow);
// The tree of a folder: its ancestors, itself and its subfolders (never "." or "..").
void FillDirectoryTree(HWND hwndTree, HWND hwndHidden, LPCSTR lpszPath);
// The drives with their labels or network names; the current drive selected.
void FillDriveList(HWND hwndCombo, HWND hwndHidden);

BOOL CALLBACK ChangeDirDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
