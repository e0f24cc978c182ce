/* VER: version resources of module files, and finding and installing files
 * with a version check (the setup program's copy engine).
 *
 * A module's version block is the Windows 3.1 VS_VERSIONINFO layout, read from
 * the file without loading it. VerInstallFile expands "SZDD" sources, keeps the
 * source's mode bits, and replaces the destination by a rename. */
#ifndef VER_H
#define VER_H

#include <windows.h>

WIN_BEGIN_DECLS

typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

#define VS_FFI_SIGNATURE 0xFEEF04BDL
#define VS_FFI_STRUCVERSION 0x00010000L
#define VS_FF_DEBUG 0x00000001L
#define VS_FF_PRERELEASE 0x00000002L
#define VS_FF_PATCHED 0x00000004L
#define VOS_DOS_WINDOWS16 0x00010001L
#define VFT_UNKNOWN 0x00000000L
#define VFT_APP 0x00000001L
#define VFT_DLL 0x00000002L
#define VFT_DRV 0x00000003L
#define VFT_FONT 0x00000004L

/* VerFindFile */
#define VFFF_ISSHAREDFILE 0x0001
#define VFF_CURNEDEST 0x0001
#define VFF_FILEINUSE 0x0002
#define VFF_BUFFTOOSMALL 0x0004

/* VerInstallFile */
#define VIFF_FORCEINSTALL 0x0001
#define VIFF_DONTDELETEOLD 0x0002
#define VIF_TEMPFILE 0x00000001L
#define VIF_MISMATCH 0x00000002L
#define VIF_SRCOLD 0x00000004L
#define VIF_DIFFLANG 0x00000008L
#define VIF_DIFFCODEPG 0x00000010L
#define VIF_DIFFTYPE 0x00000020L
#define VIF_WRITEPROT 0x00000040L
#define VIF_FILEINUSE 0x00000080L
#define VIF_OUTOFSPACE 0x00000100L
#define VIF_ACCESSVIOLATION 0x00000200L
#define VIF_SHARINGVIOLATION 0x00000400L
#define VIF_CANNOTCREATE 0x00000800L
#define VIF_CANNOTDELETE 0x00001000L
#define VIF_CANNOTRENAME 0x00002000L
#define VIF_CANNOTDELETECUR 0x00004000L
#define VIF_OUTOFMEMORY 0x00008000L
#define VIF_CANNOTREADSRC 0x00010000L
#define VIF_CANNOTREADDST 0x00020000L
#define VIF_BUFFTOOSMALL 0x00040000L

WINAPI_EXPORT DWORD WINAPI GetFileVersionInfoSize(LPCSTR lpszFileName, DWORD FAR* lpdwHandle);
WINAPI_EXPORT BOOL WINAPI GetFileVersionInfo(LPCSTR lpszFileName, DWORD handle, DWORD cbData, void FAR* lpvData);
WINAPI_EXPORT BOOL WINAPI VerQueryValue(const void FAR* pBlock, LPCSTR lpSubBlock, void FAR* FAR* lplpBuffer,
                                        UINT FAR* lpcb);
WINAPI_EXPORT UINT WINAPI VerFindFile(UINT flags, LPCSTR szFileName, LPCSTR szWinDir, LPCSTR szAppDir, LPSTR szCurDir,
                                      UINT FAR* lpuCurDirLen, LPSTR szDestDir, UINT FAR* lpuDestDirLen);
WINAPI_EXPORT DWORD WINAPI VerInstallFile(UINT flags, LPCSTR szSrcFileName, LPCSTR szDestFileName, LPCSTR szSrcDir,
                                          LPCSTR szDestDir, LPCSTR szCurDir, LPSTR szTmpFile, UINT FAR* lpuTmpFileLen);
WINAPI_EXPORT UINT WINAPI VerLanguageName(UINT wLang, LPSTR szLang, UINT cbLang);

WIN_END_DECLS

#endif
