// Extraction of the first member of an ARC archive (methods 1 to 9).
#pragma once

#include "win/types.h"

#define ARC_MARKER 0x1A
#define ARC_HEADER_SIZE 29  /* every method but 1 */
#define ARC_HEADER1_SIZE 25 /* method 1 has no uncompressed size */

typedef struct tagARCHEADER {
  BYTE bMethod;
  char szName[13];
  DWORD dwCompSize;
  WORD wDate;
  WORD wTime;
  WORD wCrc;
  DWORD dwOrigSize;
} ARCHEADER;

// Why the last extraction failed.
#define ARCERR_NONE 0
#define ARCERR_OPEN 1      /* archive cannot be opened */
#define ARCERR_NOHEADER 2  /* no marker, end marker or method 0 */
#define ARCERR_METHOD 3    /* method not decoded */
#define ARCERR_TRUNCATED 4 /* read past the end of the archive */
#define ARCERR_DAMAGED 5   /* inconsistent data: tree, codes, leading byte */
#define ARCERR_SIZE 6      /* output longer or shorter than the header says */
#define ARCERR_CRC 7
#define ARCERR_CREATE 8 /* output cannot be created */
#define ARCERR_WRITE 9
#define ARCERR_MEMORY 10

int IsArcFile(LPCSTR lpszPath);
// 1 when the first member was written under lpszOutput with a matching CRC; on any
// failure the output file is removed.
int ExtractArc(HWND hwndGauge, LPCSTR lpszArchive, LPCSTR lpszOutput);
int GetArcError(void);

// Header of an archive held in memory: 1 with the header filled, 0 at an end
// marker, a missing marker, method 0 or a short buffer.
int ParseArcHeader(const BYTE* lpData, DWORD cbData, ARCHEADER* lpHeader);

// Decodes the first member of an archive held in memory, handing the output to
// lpfnSink in pieces (a FALSE answer stops it as a write error). Result as ExtractArc;
// the reason is in GetArcError().
typedef BOOL (*ARCSINK)(void* lpUser, const BYTE* lpData, DWORD cb);
int UnpackArcBuffer(const BYTE* lpArchive, DWORD cbArchive, ARCSINK lpfnSink, void* lpUser, ARCHEADER* lpHeader);
