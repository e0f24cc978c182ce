// The service's directories: vab.lst, usenet.lst and users.lst (downloads in the
// current directory) converted into the tagged list files vab.dat, usenet.dat and
// users.dat of the data directory, and a list file loaded for display.
#pragma once

#include <tivor.h>

constexpr WORD LISTFILE_MAGIC = 0x4891;
constexpr char LR_ENTRY = '@';
constexpr char LR_TEXT = 'A';
constexpr char LR_HEADING = 'B';

// 1 converted (the text file is deleted); 0 when the text file is missing or the list
// file cannot be written (the old list file and the text file then stay).
// The caller extracts an ARC-compressed download first (the connect run does).
BOOL ConvertConferenceList(HWND hwndParent);
BOOL ConvertNewsgroupList(HWND hwndParent);
BOOL ConvertUserList(HWND hwndParent);
// The Lists window's rule: convert when the list file is missing or a download waits.
BOOL ListNeedsConversion(LPCSTR lpszListFile, LPCSTR lpszTextFile);

struct LISTDATA {
  LPSTR lpBlock;    // the records, then one NUL
  DWORD* lpIndex;   // offset of each record in the block
  DWORD dwCount;    // records found (the file's 16-bit count may have wrapped)
  DWORD dwEntries;  // entry records
  DWORD dwFirstEntry;
  DWORD dwBlockSize;
  WORD wDate, wTime;  // the list file's own
};

enum { LL_OK = 0, LL_MISSING = 1, LL_OLDFORMAT = 2, LL_NOMEMORY = 3, LL_DAMAGED = 4 };
// Loads a list file of the data directory. A file too short for its header, whose
// records do not end with the block, or whose count word disagrees with them is
// refused as damaged (LL_DAMAGED) and changes nothing.
int LoadListData(LPCSTR lpszListFile, LISTDATA* lpList);
void FreeListData(LISTDATA* lpList);
// The status text for a load result (the strings of the Lists window).
LPCSTR ListLoadMessage(int nResult);

// A record by its row, kind byte first; null outside the list.
LPCSTR ListRecord(const LISTDATA* lpList, DWORD dwRow);
BOOL IsListEntry(const LISTDATA* lpList, DWORD dwRow);
// The name of an entry record: the characters after the state letter up to the TAB
// (fToTab) or up to the first blank or TAB, cut to cbOut - 1; "" for other records.
void ListEntryName(LPCSTR lpszRecord, LPSTR lpszOut, size_t cbOut, BOOL fToTab);
// Only entries can be selected: the row to select when the user moved onto dwRow.
// A mouse click off an entry goes back to dwPrev; a key goes on to the nearest entry
// upwards or downwards, or back to dwPrev when there is none that way.
DWORD ListEntrySelection(const LISTDATA* lpList, DWORD dwPrev, DWORD dwRow, BOOL fByMouse, BOOL fUpwards);
// The first entry from dwStart on (wrapping after the last row) whose name and
// description hold the text, in any case; the walk ends when it comes back to dwStart
// or reaches dwOrigin. -1 when none matches.
long FindListEntry(const LISTDATA* lpList, DWORD dwStart, DWORD dwOrigin, LPCSTR lpszText);
