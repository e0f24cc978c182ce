// Whole-file helpers for the side files of the data folders.
#pragma once

#include <tivor.h>

// A plain 8.3 name (1-8 name characters, optionally "." and 1-3 more), nothing
// that could reach outside its folder.
BOOL IsSafeDosName(LPCSTR lpszName);
// Copies at most cbMax characters of a text into a zeroed record field.
inline void PutText(BYTE* lpField, const char* lpszText, size_t cbMax) {
  size_t n = 0;
  while (n < cbMax && lpszText[n]) ++n;
  for (size_t i = 0; i < n; ++i) lpField[i] = (BYTE)lpszText[i];
}
// Replaces the file with the text in one step: the old file stays until the new one
// is complete. 1 written; 0 failed (the old file is kept).
BOOL WriteSideFile(LPCSTR lpszName, int nFolder, const char* lpText, DWORD dwLength);
// Reads a whole file of a folder into a global block with a zero byte after it.
// Null when it is missing or cannot be read; the length in *lpdwLength.
LPSTR ReadSideFile(LPCSTR lpszName, int nFolder, DWORD* lpdwLength);
