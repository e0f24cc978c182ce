// The data directory, its folders and the program's file utilities.
#pragma once

#include <tivor.h>

#include <cstddef>
#include <string>
#include <string_view>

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
// Reads an open file whole from its start into a std::string or std::vector<BYTE>.
// False when it cannot be read whole; then out is empty and *lpDosError (may be
// null) holds the DOS error.
template <typename Buffer>
bool ReadOpenFile(HFILE hf, Buffer& out, int* lpDosError = nullptr) {
  out.clear();
  LONG size = _llseek(hf, 0, 2);
  if (size < 0 || _llseek(hf, 0, 0) != 0) {
    if (lpDosError) *lpDosError = PlatformDosError();
    return false;
  }
  out.resize((size_t)size);
  long got = ReadAll(hf, out.data(), (DWORD)size);
  if (got != (long)size) {
    if (lpDosError) *lpDosError = got < 0 ? PlatformDosError() : DOSERR_READ_FAULT;
    out.clear();
    return false;
  }
  return true;
}
// Opens a file by its DOS path and reads it whole, as ReadOpenFile.
template <typename Buffer>
bool ReadWholeFile(LPCSTR lpszPath, Buffer& out, int* lpDosError = nullptr) {
  out.clear();
  HFILE hf = _lopen(lpszPath, OF_READ);
  if (hf == HFILE_ERROR) {
    if (lpDosError) *lpDosError = PlatformDosError();
    return false;
  }
  bool ok = ReadOpenFile(hf, out, lpDosError);
  _lclose(hf);
  return ok;
}
// Calls fn(line) for each line of a text, without its line end (CR LF, LF or a lone
// CR); a last line without a line end counts, an empty text has no lines.
template <typename F>
void ForEachLine(std::string_view text, F fn) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    fn(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}
