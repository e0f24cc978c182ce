// The copy engine: every entry of setup.inf's [files] section from the
// distribution disks into the install directory through VerInstallFile.
#pragma once

#include <windows.h>

// Events of the copy callback.
#define CE_ERROR 1     // a file failed: value = code, lpsz = path; answer 2 retry, 1 ignore, 0 exit
#define CE_PROGRESS 2  // value 0 before a file, 100 after it; answer 0 stops the copy
#define CE_NEEDDISK 3  // value = disk digit, lpsz = directory proposed; answer 2 retry, 1 cancel
#define CE_MAYCOPY 4   // lpsz = entry; answer 0 skips it
#define CE_LISTSTART 5
#define CE_LISTEND 6
#define CE_REPLACE \
  7  // lpsz = file name of an equal or newer installed file;
     // answer 1 skip, 2 replace, 104 replace all

typedef int (*COPYCALLBACK)(int nEvent, int nValue, LPCSTR lpsz);

// Copy state, shared with the setup program.
extern char szInstallDir[261];
extern char szSourceDir[129];
extern BOOL fFilesInUse;
extern BOOL fReplaceAll;
// The progress dialog (fields 101, 102, gauge 100) when one is shown.
extern HWND hwndCopyProgress;

// 1 when the whole [files] section was copied, 0 when the copy was stopped.
int CopyFiles(COPYCALLBACK lpfnCallback);
int CopySection(LPCSTR lpszSection, COPYCALLBACK lpfnCallback);
// 0, or the code that stopped the copy.
int CopyFileList(LPCSTR lpszEntry, LPCSTR lpszKind, COPYCALLBACK lpfnCallback);
// 0 installed or skipped, 2 source missing, 29 write error.
int InstallOneFile(LPCSTR lpszSrcDir, LPCSTR lpszName, LPCSTR lpszDestDir, BOOL fShared, COPYCALLBACK lpfnCallback);
// 1 with the disk's directory; 0 when [disks] has no such disk.
int GetDiskPath(char chDisk, LPSTR lpOut, UINT cbOut);
// Splits "d:rel\name" (or "rel\name", disk 1): FALSE for a drive, "..", a
// leading "\" or a name that is not a plain file name.
BOOL ParseFileEntry(LPCSTR lpszEntry, char* pchDisk, LPSTR lpszRel, UINT cbRel, LPSTR lpszName, UINT cbName);
// The copy callback's rule for CE_MAYCOPY: an entry whose file name begins with "*".
BOOL CopyEntryAllowed(LPCSTR lpszEntry);
// Creates every missing level of a directory.
BOOL MakeDirectories(LPCSTR lpszDir);
