// Topic file lists (<topic base>.FLS in the FLIST folder) and the service's date
// form that they, the scratchpad and conference descriptions carry.
#pragma once

#include <tivor.h>

// Service date: month name (exact, "Jan".."Dec"), day, hour:minute, year. A
// two-digit year below 80 is 20xx, else 19xx; four digits are taken as they are.
// Fields not given stay 0.
void ParseServiceDate(LPCSTR lpszText, LPDATEREC lpDate, LPTIMEREC lpTime);
// "<long date> at <time>" of a service date; an empty text when it has no date.
void FormatServiceDate(LPCSTR lpszText, LPSTR lpszOut, size_t cbOut);
// 1-12 for "Jan".."Dec", 0 for anything else.
int LookupMonth(LPCSTR lpszName, BOOL fAnyCase);
// Two-digit years: below 80 in this century, else the last.
WORD ExpandYear(unsigned nYear);

enum { FLK_TEXT = 0, FLK_ENTRY = 1, FLK_CONTINUATION = 2 };
int ClassifyFileListLine(LPCSTR lpszLine);

struct FILELISTLINE {
  BYTE bKind;
  char szText[1];  // the line, NUL-terminated (allocated to its length)
};
typedef FILELISTLINE FAR* LPFILELISTLINE;

// Reads the topic's file list: the date line into lpszDate (formatted), then every
// further line to the callback with its kind. 0 when the file is missing.
BOOL ReadFileList(HTOPIC hTopic, LPSTR lpszDate, size_t cbDate,
                  BOOL (*lpfnLine)(void* lpUser, int nKind, LPCSTR lpszLine), void* lpUser);
// The file-list file name of a topic ("<base>.FLS").
void FileListName(HTOPIC hTopic, LPSTR lpszOut);
