// ~TVSETUP.LMV: the files set aside in the install directory because the copy
// they replace was in use, each with the directory it belongs in.
//
// Records of 128 bytes, no header: the file name, a TAB, the destination
// directory, zero bytes to the end (at most 127 characters of text).
#pragma once

#include <windows.h>

#define DEFERREDMOVE_CB 128
#define DEFERREDMOVE_LIST "~TVSETUP.LMV"

typedef struct tagDEFERREDMOVEREC {
  char szText[DEFERREDMOVE_CB];
} DEFERREDMOVEREC;

// A plain DOS file name (8.3, no path, no drive).
BOOL IsPlainFileName(LPCSTR lpszName);
// A destination directory the mover may write to: "X:\..." or "\...", no "..".
BOOL IsMoveDestination(LPCSTR lpszDir);
// Builds a record; FALSE when the name or directory is refused or too long.
BOOL MakeDeferredMoveRec(LPCSTR lpszFile, LPCSTR lpszDestDir, DEFERREDMOVEREC* pRec);
// Splits a record (bounded to its 128 bytes): FALSE without a TAB or with a
// name or directory that is refused.
BOOL SplitDeferredMoveRec(const DEFERREDMOVEREC* pRec, LPSTR lpszFile, UINT cbFile, LPSTR lpszDestDir, UINT cbDestDir);
// Appends a record to the list in the install directory unless the same file
// and destination are already listed. 0, or 29 when it cannot be recorded.
int AppendDeferredMove(LPCSTR lpszInstallDir, LPCSTR lpszFile, LPCSTR lpszDestDir);
