// The five directories and the Directories dialog; the [Extensions] section that
// sends downloaded files to a directory by their extension.
#pragma once

#include <windows.h>

#include <cstddef>

// The [Extensions] directory of a file's extension (everything from the first "." of
// its name), or the downloads directory when there is none.
void GetExtensionDirectory(LPSTR lpszDir, size_t cbDir, LPCSTR lpszFile);
// Writes "extension TAB directory" (the key upper-cased); an empty directory or an
// entry without a TAB removes the key.
void SetExtensionDirectory(LPCSTR lpszEntry);
// 1 when the directory exists or was made; 0 when the user declined or it failed.
BOOL ConfirmDirectory(HWND hDlg, LPCSTR lpszPath);
// Moves the program onto another data directory: the stores are saved first, and on
// any failure the old directory stays in use (0).
BOOL SwitchDataDirectory(HWND hwndOwner, LPCSTR lpszDir);

BOOL CALLBACK DirectoriesDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK AssociateDirsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK AssociateDirDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
int DirectorySettings(HWND hwndOwner);
