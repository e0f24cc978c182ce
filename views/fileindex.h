// The service's file index: the category list platform.idx and one hit file
// (<base>.IXN) per category, in the INDEX folder, filled from the report INDEX.REP.
#pragma once

#include <tivor.h>

#include <cstddef>

struct INDEXCATREC {
  char szCategory[40];
  char szHitFile[9];
};
constexpr size_t INDEXCATREC_SIZE = 49;
static_assert(sizeof(INDEXCATREC::szCategory) + sizeof(INDEXCATREC::szHitFile) == INDEXCATREC_SIZE);

struct INDEXHITREC {
  WORD wNumber;
  DWORD dwSize;
  char szFile[15];
  char szDescription[120];
  DATEREC date;  // wDayOfWeek is not filled
};
constexpr size_t INDEXHITREC_SIZE = 149;
static_assert(sizeof(WORD) + sizeof(DWORD) + sizeof(INDEXHITREC::szFile) + sizeof(INDEXHITREC::szDescription) +
                  4 * sizeof(WORD) ==
              INDEXHITREC_SIZE);

void ReadIndexCatRec(const BYTE* p, INDEXCATREC* r);
void WriteIndexCatRec(BYTE* p, const INDEXCATREC* r);
void ReadIndexHitRec(const BYTE* p, INDEXHITREC* r);
void WriteIndexHitRec(BYTE* p, const INDEXHITREC* r);

struct INDEXCATNODE {
  INDEXCATNODE FAR* lpNext;
  WORD wHits;
  INDEXCATREC rec;
};
typedef INDEXCATNODE FAR* LPINDEXCATNODE;

extern LPINDEXCATNODE lpFirstIndexCat, lpLastIndexCat;
extern BOOL fIndexCatsLoaded;

// Number of categories read (0 when platform.idx is missing or damaged: the list then
// starts empty). Without memory for the whole list, or when it cannot be read, the
// list stays empty and not loaded.
WORD LoadIndexCategories();
// 0 when the list is not loaded (a save would replace the file with part of it).
BOOL SaveIndexCategories();
LPINDEXCATNODE AddIndexCategory(LPCSTR lpszName);
LPINDEXCATNODE FindIndexCategory(LPCSTR lpszName);
void FreeIndexCategories();
// Parses lpszDir\INDEX.REP into the hit files and the category list, then moves the
// report into the archive. 0 without a report, else the backup's result.
BOOL ParseIndexReport(LPCSTR lpszDownloadDir);
// The same in the downloads directory of the settings (ViewsHost), as the connect
// run calls it after every connection.
BOOL ParseIndexReport();
// One hit line of the report; 0 for a blank line. A field that does not start with
// a digit reads as 0; a date that is not whole and possible is left 0.
BOOL ParseIndexHit(LPCSTR lpszLine, INDEXHITREC* lpHit);

// The first record of a hit file from nFrom on (wrapping round its end) whose
// description holds the text (no regard to case); -1 after a whole turn or when
// the hit file cannot be read.
LONG FindIndexHit(LPCSTR lpszHitBase, LONG nFrom, LPCSTR lpszText);
// The record nRecord of an open hit file; 0 when it cannot be read.
BOOL ReadIndexHitAt(HFILE hFile, LONG nRecord, INDEXHITREC* lpHit);
