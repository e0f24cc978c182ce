/* Base types of the Windows 3.1 programming interface, as this platform hosts it.
 *
 * Handles are 16-bit values (indices into the platform's tables); WPARAM is 16 bits;
 * LPARAM and LRESULT are pointer-wide so that a far pointer fits. */
#ifndef WIN_TYPES_H
#define WIN_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define WIN_EXTERN_C extern "C"
#define WIN_BEGIN_DECLS extern "C" {
#define WIN_END_DECLS }
#else
#define WIN_EXTERN_C
#define WIN_BEGIN_DECLS
#define WIN_END_DECLS
#endif

/* Calling-convention and segment keywords have no meaning on a flat host. */
#define FAR
#define NEAR
#define far
#define near
#define PASCAL
#define CDECL
#define WINAPI
#define CALLBACK
#define _export
#define __export
#define _far
#define _near
#define _pascal
#define _cdecl
#define _loadds
#define _huge
#define huge
#define VOID void
#define CONST const

/* Exported from the platform shared library. */
#define WINAPI_EXPORT __attribute__((visibility("default")))

#ifndef NULL
#define NULL 0
#endif
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint16_t UINT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uint32_t ULONG;
typedef int INT;

typedef uint16_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

typedef char *PSTR, *NPSTR, *LPSTR;
typedef const char* LPCSTR;
typedef BYTE *PBYTE, *LPBYTE;
typedef int *PINT, *LPINT;
typedef WORD *PWORD, *LPWORD;
typedef LONG *PLONG, *LPLONG;
typedef DWORD *PDWORD, *LPDWORD;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BOOL* LPBOOL;
typedef UINT* LPUINT;

typedef uint16_t HANDLE;
typedef HANDLE *PHANDLE, *LPHANDLE;
typedef HANDLE HWND;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE GLOBALHANDLE;
typedef HANDLE LOCALHANDLE;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HTASK;
typedef HANDLE HRSRC;
typedef HANDLE HFILE_UNUSED;
typedef HANDLE HMENU;
typedef HANDLE HACCEL;
typedef HANDLE HDC;
typedef HANDLE HGDIOBJ;
typedef HANDLE HPEN;
typedef HANDLE HBRUSH;
typedef HANDLE HFONT;
typedef HANDLE HBITMAP;
typedef HANDLE HRGN;
typedef HANDLE HPALETTE;
typedef HANDLE HICON;
typedef HANDLE HCURSOR;
typedef HANDLE HMETAFILE;
typedef HANDLE HHOOK;
typedef HANDLE HDRVR;
typedef HANDLE HDWP;
typedef UINT ATOM;
typedef int HFILE;
typedef DWORD COLORREF;

#define HFILE_ERROR ((HFILE)-1)

typedef intptr_t(WINAPI* FARPROC)();
typedef intptr_t(WINAPI* NEARPROC)();
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

/* Rectangles and points keep native ints in memory; they are packed into 16 bits
 * only where a message or a file packs them. */
typedef struct tagRECT {
  int left;
  int top;
  int right;
  int bottom;
} RECT, *PRECT, *NPRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagPOINT {
  int x;
  int y;
} POINT, *PPOINT, *NPPOINT, *LPPOINT;

typedef struct tagSIZE {
  int cx;
  int cy;
} SIZE, *PSIZE, *LPSIZE;

#define MAKEWORD(low, high) ((WORD)(((BYTE)(low)) | (((WORD)((BYTE)(high))) << 8)))
#define MAKELONG(low, high) ((LONG)(((WORD)(low)) | (((DWORD)((WORD)(high))) << 16)))
#define LOWORD(l) ((WORD)((uintptr_t)(l)&0xFFFF))
#define HIWORD(l) ((WORD)(((uintptr_t)(l) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)((w)&0xFF))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
#define MAKELPARAM(low, high) ((LPARAM)(DWORD)MAKELONG(low, high))
#define MAKELRESULT(low, high) ((LRESULT)(DWORD)MAKELONG(low, high))
#define MAKEPOINT(l) (*((POINT*)&(l)))
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)((WORD)(i)))
#define MAKEINTATOM(i) ((LPCSTR)(uintptr_t)((WORD)(i)))
/* A string pointer or an integer id: ids are at most 0xFFFF. */
#define IS_INTRESOURCE(p) (((uintptr_t)(p)) <= 0xFFFF)
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))

/* A far pointer made of a selector and an offset only means something to the
 * platform's global heap; these split a pointer into its block and offset. */
#define OFFSETOF(p) ((WORD)GlobalPtrOffset((const void*)(p)))
#define SELECTOROF(p) ((WORD)GlobalPtrHandle((const void*)(p)))

#endif
