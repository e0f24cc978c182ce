// Uuencoded data inside a message text: finding it, decoding it, and writing the
// result so that an existing file is replaced or extended only by a finished decode.
#pragma once

#include <tivor.h>

#include <cstddef>

constexpr int UU_NAME_MAX = 59;

// The original file name: from the first "begin " line, else the title when the
// text holds a binmail cover note (*lpfAppend set), else the title when the
// character at the caret is "M". 0 when the text holds no uuencoded file.
BOOL FindUUOriginalName(LPCSTR lpText, LPCSTR lpszTitle, int chAtCaret, LPSTR lpszName, size_t cbName, BOOL* lpfAppend);

// Offset of the line that precedes the data: the first "begin " line, else the
// "BINMAIL_DATA_START" line, else lCaret (-1: none). -1 when there is none.
LONG FindUUDataStart(LPCSTR lpText, LONG lCaret);

struct UURESULT {
  DWORD dwBytes;  // decoded bytes (the CRs that Expand LF adds not counted)
  BOOL fData;     // at least one data line was found
  BOOL fEnd;      // the end line was reached
};

// Where decoded bytes go: a buffer that lpfnFlush empties when it is full (and once
// at the end); a flush that returns 0 stops the decode.
struct UUOUT {
  LPBYTE lpBuf;
  DWORD cbBuf;  // at least UU_OUT_MIN
  DWORD cbUsed;
  BOOL (*lpfnFlush)(UUOUT* lpOut);
  void* lpUser;
};
constexpr DWORD UU_OUT_MIN = 256;

// Decodes the lines after the start line. 0 when a flush failed.
BOOL UUDecodeText(LPCSTR lpText, DWORD cbText, DWORD dwStart, BOOL fExpandLF, UUOUT* lpOut, UURESULT* lpResult);

// Decode results of UUDecodeToFile.
enum {
  UUD_OK = 0,      // written
  UUD_NODATA = 1,  // neither a data line nor the end after the start: the output was not touched
  UUD_NOMEMORY = 2,
  UUD_CANNOTOPEN = 3,  // the output (or its temporary file) cannot be created
  UUD_WRITEERROR = 4,  // a write failed: the output is as it was
};

// Decodes into lpszPath: a new file replaces the old one only once it is complete on
// disk; with fAppend the decoded bytes are added to the end of a copy of the old
// file that then replaces it (a missing file is created).
int UUDecodeToFile(LPCSTR lpText, DWORD cbText, DWORD dwStart, LPCSTR lpszPath, BOOL fAppend, BOOL fExpandLF,
                   UURESULT* lpResult);
