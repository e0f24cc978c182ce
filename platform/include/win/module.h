/* Modules, libraries and resources.
 *
 * Every code module (a program or a library) carries one descriptor: its module
 * name, its export table, its import slots, its entry and exit procedures, and the
 * resources compiled into it. A library exports the descriptor under the symbol
 * tivor_module_descriptor; LoadLibrary finds it there, binds the imports against the
 * modules already loaded (loading an imported library by name when needed), calls
 * LibMain and counts references. A program announces its descriptor as it starts.
 *
 * A library, written in system code:
 *
 *   MODULE_EXPORTS_BEGIN(aExports)
 *     MODULE_EXPORT(1, "WEP", WEP)
 *     MODULE_EXPORT(5, "TVC_OPENCONNECTION", TVC_OPENCONNECTION)
 *   MODULE_EXPORTS_END
 *
 *   static void (WINAPI *lpfnTerminalWriteString)(HWND, LPCSTR, int, BOOL);
 *   MODULE_IMPORTS_BEGIN(aImports)
 *     MODULE_IMPORT_ORDINAL("TIVOR", 111, lpfnTerminalWriteString)
 *   MODULE_IMPORTS_END
 *
 *   MODULE_LIBRARY("TVCOMM16", aExports, aImports, LibMain, WEP)
 *
 * A program uses MODULE_PROGRAM("TIVOR", aExports, aImports) in one of the sources
 * of the executable itself (not of a static library, whose unreferenced objects the
 * linker drops); PlatformStart registers it and binds its imports, loading the
 * libraries they name. An export table can come from an X-macro list:
 *
 *   MODULE_EXPORTS_BEGIN(aTivorExports)
 *   #define X(ordinal, name, built) MODULE_EXPORT(ordinal, #name, name)
 *     TIVOR_EXPORTS(X)
 *   #undef X
 *   MODULE_EXPORTS_END
 *
 * MODULE_NO_EXPORTS / MODULE_NO_IMPORTS stand for an empty table, NULL for a
 * missing LibMain or WEP. Resources compiled with tivor_resources() into the same
 * program or library are found by the descriptor on their own.
 *
 * LoadLibrary results below 32 are the Windows errors: 2 file not found, 3 path
 * not found, 11 not a library (no descriptor), 20 an import that cannot be bound
 * or a LibMain that returned 0; ModuleLastError() says which in words.
 * GetProcAddress takes a name (an exact match first, then one without regard to
 * case) or MAKEINTRESOURCE(ordinal).
 *
 * Resource layouts are those of Windows 3.1, little-endian and byte-packed:
 * RT_MENU    WORD version 0, WORD header size 0; items: WORD flags (MF_POPUP
 *            items are followed by their own items, MF_END marks the last of a
 *            level), WORD id (not for popups), NUL-terminated text. A separator is
 *            flags 0, id 0 and an empty text.
 * RT_ACCELERATOR  5-byte entries: BYTE flags (FVIRTKEY...), WORD key, WORD command;
 *            the last entry has flag 0x80.
 * RT_STRING  block n holds the strings n*16-16 .. n*16-1, each a length byte and
 *            that many characters (no NUL).
 * RT_DIALOG  the DLGTEMPLATE: DWORD style, BYTE items, WORD x, y, cx, cy, menu
 *            (string, or 0xFF and a WORD), class, caption, with DS_SETFONT a WORD
 *            point size and the face; each item WORD x, y, cx, cy, id, DWORD style,
 *            class (a byte 0x80-0x85 or a string), text (string, or 0xFF and a
 *            WORD), BYTE count of creation bytes and the bytes.
 * RT_BITMAP  a DIB (BITMAPINFOHEADER, colours, bits) without the file header.
 * RT_GROUP_ICON / RT_GROUP_CURSOR  WORD 0, WORD type (1 icon, 2 cursor), WORD
 *            count, then 14-byte entries whose last WORD is the RT_ICON / RT_CURSOR
 *            id of the image; a cursor image starts with its WORD hot spot x, y.
 * RT_VERSION blocks of WORD size, WORD value size, NUL-terminated key, value and
 *            child blocks, the value and each child on a 4-byte boundary; the
 *            root is "VS_VERSION_INFO" with the 52-byte fixed file information. */
#ifndef WIN_MODULE_H
#define WIN_MODULE_H

#include "win/types.h"

WIN_BEGIN_DECLS

/* ---- The module descriptor ------------------------------------------------- */

typedef int(WINAPI* LIBMAINPROC)(HINSTANCE hInstance, WORD wDataSeg, WORD cbHeapSize, LPSTR lpszCmdLine);
typedef int(WINAPI* WEPPROC)(int nParameter);

/* One export: a table ends with a row whose ordinal is 0. */
typedef struct tagMODULEEXPORT {
  WORD wOrdinal;
  LPCSTR lpszName;
  FARPROC lpfn;
} MODULEEXPORT;

/* One import: bound by ordinal when wOrdinal is not 0, else by name. lpSlot points
 * at the module's function pointer that the loader fills. A table ends with a row
 * whose module is NULL. */
typedef struct tagMODULEIMPORT {
  LPCSTR lpszModule;
  WORD wOrdinal;
  LPCSTR lpszName;
  void* lpSlot;
} MODULEIMPORT;

/* One compiled resource. A type or name given by number has a NULL string. */
typedef struct tagRESOURCEENTRY {
  WORD wTypeId;
  LPCSTR lpszType;
  WORD wNameId;
  LPCSTR lpszName;
  WORD wFlags;
  DWORD cbData;
  const BYTE* lpData;
} RESOURCEENTRY;

typedef struct tagRESOURCETABLE {
  WORD cEntries;
  const RESOURCEENTRY* lpEntries;
} RESOURCETABLE;

#define MODULE_MAGIC 0x4D445654UL /* "TVDM" read as little-endian bytes */
#define MODULE_ABI 1
#define MDF_PROGRAM 0x0001
#define MDF_LIBRARY 0x0002

typedef struct tagMODULEDESCRIPTOR {
  DWORD dwMagic;
  WORD wAbi;
  WORD wFlags;
  LPCSTR lpszModuleName;
  const MODULEEXPORT* lpExports;
  const MODULEIMPORT* lpImports;
  LIBMAINPROC lpfnLibMain;
  WEPPROC lpfnWep;
  WORD cbHeapSize;
  const RESOURCETABLE* lpResources;
} MODULEDESCRIPTOR;

/* The symbol a library exports its descriptor under. */
#define MODULE_DESCRIPTOR_SYMBOL "tivor_module_descriptor"

/* Announces a program's descriptor before main(); PlatformStart registers it. */
WINAPI_EXPORT int ModuleAnnounceProgram(const MODULEDESCRIPTOR* lpDescriptor);
/* Why the last LoadLibrary or PlatformStart failed, in words ("" after a success). */
WINAPI_EXPORT LPCSTR ModuleLastError(void);

/* ---- Writing a descriptor ------------------------------------------------- */

#define MODULE_EXPORTS_BEGIN(table) static const MODULEEXPORT table[] = {
/* The cast through void (*)(void) keeps -Wcast-function-type quiet: an export's
 * own type is restored by whoever calls it. */
#define MODULE_EXPORT(ordinal, name, fn) {(WORD)(ordinal), (name), (FARPROC)(void (*)(void))(fn)},
#define MODULE_EXPORTS_END \
  { 0, NULL, NULL }        \
  }                        \
  ;

#define MODULE_IMPORTS_BEGIN(table) static const MODULEIMPORT table[] = {
#define MODULE_IMPORT_ORDINAL(module, ordinal, slot) {(module), (WORD)(ordinal), NULL, (void*)&(slot)},
#define MODULE_IMPORT_NAME(module, name, slot) {(module), 0, (name), (void*)&(slot)},
#define MODULE_IMPORTS_END \
  { NULL, 0, NULL, NULL }  \
  }                        \
  ;

#define MODULE_NO_EXPORTS NULL
#define MODULE_NO_IMPORTS NULL

#ifdef __cplusplus
/* The resource table that tivor_resources() generates; absent (NULL) in a module
 * without resources. */
#define MODULE_RESOURCES_REF_ \
  extern "C" __attribute__((weak, visibility("hidden"))) const RESOURCETABLE tivor_module_resources;

/* Protected: every library defines the symbol, and each must see its own (two
 * libraries in one process would otherwise share the first one's). */
#define MODULE_LIBRARY_EX(name, exports, imports, libmain, wep, heap)                                    \
  MODULE_RESOURCES_REF_                                                                                  \
  extern "C" __attribute__((visibility("protected"))) const MODULEDESCRIPTOR tivor_module_descriptor = { \
      MODULE_MAGIC, MODULE_ABI, MDF_LIBRARY, (name),       (exports),                                    \
      (imports),    (libmain),  (wep),       (WORD)(heap), &tivor_module_resources};

#define MODULE_LIBRARY(name, exports, imports, libmain, wep) MODULE_LIBRARY_EX(name, exports, imports, libmain, wep, 0)

#define MODULE_PROGRAM(name, exports, imports)                                                                      \
  MODULE_RESOURCES_REF_                                                                                             \
  static const MODULEDESCRIPTOR tivor_program_descriptor_ = {                                                       \
      MODULE_MAGIC, MODULE_ABI, MDF_PROGRAM, (name), (exports), (imports), NULL, NULL, 0, &tivor_module_resources}; \
  static const int tivor_program_announced_ [[maybe_unused]] = ModuleAnnounceProgram(&tivor_program_descriptor_);
#endif

/* ---- Libraries ------------------------------------------------------------ */

WINAPI_EXPORT HINSTANCE WINAPI LoadLibrary(LPCSTR lpszLibFileName);
WINAPI_EXPORT void WINAPI FreeLibrary(HINSTANCE hInstance);
WINAPI_EXPORT FARPROC WINAPI GetProcAddress(HINSTANCE hModule, LPCSTR lpszProcName);
WINAPI_EXPORT HMODULE WINAPI GetModuleHandle(LPCSTR lpszModuleName);
WINAPI_EXPORT int WINAPI GetModuleFileName(HINSTANCE hInstance, LPSTR lpszFileName, int cbFileName);
WINAPI_EXPORT int WINAPI GetModuleUsage(HINSTANCE hInstance);

/* The files of a module's own folder, the folder of the file GetModuleFileName
 * names (a program's plug-ins lie beside it). lpfn gets each regular file whose
 * name matches lpszPattern (DOS wildcards, "*.CNV"; case does not matter), in name
 * order: its DOS name (upper case, 8.3) and the full name that LoadLibrary takes,
 * the DOS path when the folder lies on a drive, else the host path. Host names
 * that are no DOS names are left out. lpfn returning FALSE stops the walk. The
 * result is the number of files passed, -1 for an unknown module. */
typedef BOOL(CALLBACK* MODULEFOLDERPROC)(LPCSTR lpszName, LPCSTR lpszPath, LPARAM lParam);
WINAPI_EXPORT int EnumModuleFolder(HINSTANCE hModule, LPCSTR lpszPattern, MODULEFOLDERPROC lpfn, LPARAM lParam);

/* ---- Resources ------------------------------------------------------------ */

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)

/* Resource flags the compiler keeps from the memory options. */
#define RSF_MOVEABLE 0x0010
#define RSF_PURE 0x0020
#define RSF_PRELOAD 0x0040
#define RSF_DISCARDABLE 0x1000

WINAPI_EXPORT HRSRC WINAPI FindResource(HINSTANCE hInstance, LPCSTR lpszName, LPCSTR lpszType);
WINAPI_EXPORT HGLOBAL WINAPI LoadResource(HINSTANCE hInstance, HRSRC hRsrc);
WINAPI_EXPORT void FAR* WINAPI LockResource(HGLOBAL hResData);
WINAPI_EXPORT BOOL WINAPI UnlockResource(HGLOBAL hResData);
WINAPI_EXPORT BOOL WINAPI FreeResource(HGLOBAL hResData);
WINAPI_EXPORT DWORD WINAPI SizeofResource(HINSTANCE hInstance, HRSRC hRsrc);
/* A read-only DOS file handle at the start of the resource's bytes (close it
 * with _lclose); -1 for a bad handle. */
WINAPI_EXPORT int WINAPI AccessResource(HINSTANCE hInstance, HRSRC hRsrc);
WINAPI_EXPORT int WINAPI LoadString(HINSTANCE hInstance, UINT idResource, LPSTR lpszBuffer, int cbBuffer);

/* The descriptor of a loaded module, for the platform's own loaders (menus,
 * dialogs, bitmaps); NULL for a bad handle. */
WINAPI_EXPORT const MODULEDESCRIPTOR* ModuleDescriptor(HINSTANCE hInstance);

WIN_END_DECLS

#endif
