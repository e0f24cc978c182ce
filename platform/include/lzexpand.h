/* LZEXPAND: reading files compressed in the "SZDD" format of the Windows 3.x
 * setup disks (COMPRESS.EXE), and copying them expanded.
 *
 * LZOpenFile and LZInit give an LZ handle (400 and up) for a compressed file
 * and the plain DOS handle for any other file, so LZRead and LZCopy take both. */
#ifndef LZEXPAND_H
#define LZEXPAND_H

#include <windows.h>

WIN_BEGIN_DECLS

#define LZERROR_BADINHANDLE (-1)
#define LZERROR_BADOUTHANDLE (-2)
#define LZERROR_READ (-3)
#define LZERROR_WRITE (-4)
#define LZERROR_GLOBALLOC (-5)
#define LZERROR_GLOBLOCK (-6)
#define LZERROR_BADVALUE (-7)
#define LZERROR_UNKNOWNALG (-8)

WINAPI_EXPORT HFILE WINAPI LZOpenFile(LPCSTR lpszFile, OFSTRUCT FAR* lpof, UINT style);
WINAPI_EXPORT HFILE WINAPI LZInit(HFILE hfSrc);
WINAPI_EXPORT int WINAPI LZRead(HFILE hf, void FAR* lpvBuf, int cb);
WINAPI_EXPORT LONG WINAPI LZSeek(HFILE hf, LONG lOffset, int nOrigin);
WINAPI_EXPORT void WINAPI LZClose(HFILE hf);
WINAPI_EXPORT LONG WINAPI LZCopy(HFILE hfSource, HFILE hfDest);
WINAPI_EXPORT LONG WINAPI CopyLZFile(HFILE hfSource, HFILE hfDest);
WINAPI_EXPORT int WINAPI GetExpandedName(LPCSTR lpszSource, LPSTR lpszBuffer);
WINAPI_EXPORT HFILE WINAPI LZStart(void);
WINAPI_EXPORT void WINAPI LZDone(void);

WIN_END_DECLS

#endif
