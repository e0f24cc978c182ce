// The data directory, its folders and the program's file utilities.
#pragma once

#include <tivor.h>

#include <cstddef>

extern char szDataDir[144];
extern char szArchiveDir[144];
// The scripts directory; a script object's file is only deleted inside it.
extern char szScriptDir[144];

constexpr size_t PATH_MAX_DOS = 260;

// The path of a file of a data folder ("%s\%s\%s"); false when the folder is unknown
// or the path does not fit.
bool MakeFolderPath(LPSTR lpszOut, size_t cbOut, LPCSTR lpszName, int nFolder);
LPCSTR GetFolderName(int nFolder);

int FindFirstInFolder(LPCSTR lpszPattern, int nFolder, unsigned wAttr, struct find_t* lpFind);
int FindFirstEntry(LPCSTR lpszPattern, unsigned wAttr, struct find_t* lpFind);
int FindNextEntry(int hFind, struct find_t* lpFind);
int FindCloseEntry(int hFind);

BOOL DataDirsInit();
void MoveDataFiles(LPCSTR lpszPattern, int nFolder);
BOOL BackupFile(LPCSTR lpszPath);
// 0 copied; 1 source cannot be opened; 2 target cannot be created; 3 no memory;
// 4 (unused); 5 read error; 6 write error (the partial target is removed).
int CopyFile(LPCSTR lpszSource, LPCSTR lpszTarget);
BOOL FileExists(LPCSTR lpszPath);
BOOL IsValidFileName(LPCSTR lpszName);
// A name that came from outside: a plain base name, no drive, folder or "..".
BOOL IsPlainFileName(LPCSTR lpszName);
BOOL IsFileNameChar(int c);
// 1 when the output holds a name to use. With fAsk the dialog is wanted: until the
// dialogs exist the converted name is used as it stands.
BOOL MakeDosFileName(HWND hwndOwner, LPCSTR lpszName, LPSTR lpszOut, BOOL fAsk);
void JoinPath(LPSTR lpszOut, LPCSTR lpszDir, LPCSTR lpszName);
void SplitPathName(LPSTR lpszPath, LPSTR lpszName, LPCSTR lpszDefaultDir);
char GetPathDrive(LPCSTR lpszPath);
DWORD GetFreeDiskSpace(int nDrive);
int MakeDirectoryPath(LPCSTR lpszPath);

// Replaces lpszTarget by the finished file lpszTemp in one step: the old file stays
// until the new one is complete on disk. 1 done; 0 failed (both files stay).
BOOL ReplaceFileSafely(LPCSTR lpszTemp, LPCSTR lpszTarget);
// Writes all of cb bytes (any size); false on a short write.
bool WriteAll(HFILE hf, const void* lpData, DWORD cb);
// Reads up to cb bytes (any size); the count read, or -1.
long ReadAll(HFILE hf, void* lpData, DWORD cb);
