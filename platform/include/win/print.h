/* Printing: the printer device context, Escape, the document calls and DEVMODE.
 *
 * The printer is a device of ours, a page of 300 dots per inch (Letter unless
 * the DEVMODE asks for A4 or landscape). CreateDC makes a printer DC for the
 * device WIN.INI names ([windows] device=NAME,DRIVER,PORT with NAME listed in
 * [devices]; the driver "PDF"). What is drawn between StartPage and EndPage is
 * kept as a metafile and written as a vector page of a PDF file (text with the
 * screen's fonts), one file per document. EndDoc hands the file to the command
 * of the platform configuration's [printer] command= (run without a shell, the
 * file as its last argument), or leaves it in the folder [printer] folder=
 * (default: "printed" in the platform's data folder). */
#ifndef WIN_PRINT_H
#define WIN_PRINT_H

#include "win/types.h"

WIN_BEGIN_DECLS

/* ---- Escape codes ---- */
#define NEWFRAME 1
#define ABORTDOC 2
#define NEXTBAND 3
#define SETCOLORTABLE 4
#define GETCOLORTABLE 5
#define FLUSHOUTPUT 6
#define DRAFTMODE 7
#define QUERYESCSUPPORT 8
#define SETABORTPROC 9
#define STARTDOC 10
#define ENDDOC 11
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define GETSCALINGFACTOR 14
#define SETCOPYCOUNT 17
#define GETTECHNOLOGY 20
#define PASSTHROUGH 19

/* ---- Spooler results ---- */
#define SP_NOTREPORTED 0x4000
#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)

/* ---- DEVMODE ---- */
#define CCHDEVICENAME 32
typedef struct tagDEVMODE {
  char dmDeviceName[CCHDEVICENAME];
  UINT dmSpecVersion;
  UINT dmDriverVersion;
  UINT dmSize;
  UINT dmDriverExtra;
  DWORD dmFields;
  int16_t dmOrientation;
  int16_t dmPaperSize;
  int16_t dmPaperLength;
  int16_t dmPaperWidth;
  int16_t dmScale;
  int16_t dmCopies;
  int16_t dmDefaultSource;
  int16_t dmPrintQuality;
  int16_t dmColor;
  int16_t dmDuplex;
  int16_t dmYResolution;
  int16_t dmTTOption;
} DEVMODE, FAR* LPDEVMODE;

#define DM_SPECVERSION 0x30A
#define DM_ORIENTATION 0x0000001L
#define DM_PAPERSIZE 0x0000002L
#define DM_PAPERLENGTH 0x0000004L
#define DM_PAPERWIDTH 0x0000008L
#define DM_SCALE 0x0000010L
#define DM_COPIES 0x0000100L
#define DM_DEFAULTSOURCE 0x0000200L
#define DM_PRINTQUALITY 0x0000400L
#define DM_COLOR 0x0000800L
#define DM_DUPLEX 0x0001000L
#define DM_YRESOLUTION 0x0002000L
#define DM_TTOPTION 0x0004000L
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A4 9
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2
#define DMRES_HIGH (-4)

/* ---- Documents ---- */
typedef BOOL(CALLBACK* ABORTPROC)(HDC, int);
typedef struct tagDOCINFO {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;
} DOCINFO, FAR* LPDOCINFO;

WINAPI_EXPORT int WINAPI Escape(HDC hdc, int nEscape, int cbInput, LPCSTR lpszInData, void FAR* lpvOutData);
WINAPI_EXPORT int WINAPI StartDoc(HDC hdc, const DOCINFO FAR* lpdi);
WINAPI_EXPORT int WINAPI EndDoc(HDC hdc);
WINAPI_EXPORT int WINAPI StartPage(HDC hdc);
WINAPI_EXPORT int WINAPI EndPage(HDC hdc);
WINAPI_EXPORT int WINAPI AbortDoc(HDC hdc);
WINAPI_EXPORT int WINAPI SetAbortProc(HDC hdc, ABORTPROC abrtprc);

WIN_END_DECLS

#endif
