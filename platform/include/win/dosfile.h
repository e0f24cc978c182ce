/* DOS files through the run time: handles, OpenFile, directory search, attributes, locks.
 *
 * Drives. Each letter maps to a host folder, read from the platform configuration
 * (section [drive]; every key may be overridden by the environment as
 * TIVOR_DRIVE_<KEY>):
 *   C=/host/folder      the folder behind C: (default: <data home>/C, made on first use)
 *   C.type=fixed        fixed | removable | remote | cdrom | ramdisk
 *   C.label=TIVOR       volume label (at most 11 characters)
 *   C.network=\\SRV\X   network name of a remote drive
 *   C.ready=1           0: the drive is there but not ready (error 21)
 * ("C_type" and so on are accepted as well: the environment form is TIVOR_DRIVE_C_TYPE.)
 * Drive C: always holds C:\WINDOWS (with WIN.INI and SYSTEM.INI, empty when missing),
 * C:\WINDOWS\SYSTEM and C:\TIVOR. Section [dos]: share=0 behaves as if SHARE were
 * not loaded (no share modes, no region locks); temp=C:\WINDOWS\TEMP is the folder of
 * GetTempFileName.
 *
 * Paths take '\' or '/', a drive letter and "." / ".." (never above a drive's root).
 * Names are matched without regard to case; a created name is stored in upper case,
 * cut to 8.3 as DOS cuts it. Host entries whose names are not 8.3 names are not seen.
 * A symbolic link that leads out of its drive's folder is refused.
 *
 * Sharing. With SHARE, share modes hold between the handles of this program, and an
 * open file cannot be removed or renamed; region locks hold between its handles and
 * are also seen by other programs' locks (host open-file locks).
 *
 * Errors. Every call sets the last DOS error (PlatformDosError(), also _doserrno);
 * the run-time style calls (those that return -1) also set errno with the run time's
 * numbers (ENOENT 2, EBADF 9, EACCES 13, EEXIST 17, EXDEV 18, EINVAL 22, EMFILE 24,
 * ENOSPC 28, EDEADLOCK 36).
 *
 * The C library's rename() and remove() keep their host meaning: the DOS forms are
 * DosRename() and DosRemove(); DosReplaceFile() renames over an existing file in one
 * step (the safe way to replace a file). The plain mkdir/rmdir/chdir/getcwd names
 * belong to the host; the DOS forms carry a leading underscore. */
#ifndef WIN_DOSFILE_H
#define WIN_DOSFILE_H

#include "win/types.h"

WIN_BEGIN_DECLS

/* DOS error numbers. */
#define DOSERR_INVALID_FUNCTION 1
#define DOSERR_FILE_NOT_FOUND 2
#define DOSERR_PATH_NOT_FOUND 3
#define DOSERR_TOO_MANY_OPEN_FILES 4
#define DOSERR_ACCESS_DENIED 5
#define DOSERR_INVALID_HANDLE 6
#define DOSERR_INVALID_ACCESS 12
#define DOSERR_INVALID_DRIVE 15
#define DOSERR_CURRENT_DIRECTORY 16
#define DOSERR_NOT_SAME_DEVICE 17
#define DOSERR_NO_MORE_FILES 18
#define DOSERR_NOT_READY 21
#define DOSERR_SEEK 25
#define DOSERR_WRITE_FAULT 29
#define DOSERR_READ_FAULT 30
#define DOSERR_SHARING_VIOLATION 32
#define DOSERR_LOCK_VIOLATION 33
#define DOSERR_HANDLE_DISK_FULL 39
#define DOSERR_FILE_EXISTS 80
#define DOSERR_INVALID_PARAMETER 87
#define DOSERR_NEGATIVE_SEEK 131

/* The last DOS error of this platform's file calls (0 after a success). */
WINAPI_EXPORT int PlatformDosError(void);
WINAPI_EXPORT int* PlatformDosErrnoPtr(void);
#define _doserrno (*PlatformDosErrnoPtr())

/* _lopen modes and OpenFile flags. */
#define READ 0
#define WRITE 1
#define READ_WRITE 2
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_COMPAT 0x0000
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_READ 0x0030
#define OF_SHARE_DENY_NONE 0x0040
#define OF_PARSE 0x0100
#define OF_DELETE 0x0200
#define OF_VERIFY 0x0400
#define OF_SEARCH 0x0400
#define OF_CANCEL 0x0800
#define OF_CREATE 0x1000
#define OF_PROMPT 0x2000
#define OF_EXIST 0x4000
#define OF_REOPEN 0x8000

#define OFS_MAXPATHNAME 128
typedef struct tagOFSTRUCT {
  BYTE cBytes;     /* size of the structure */
  BYTE fFixedDisk; /* nonzero: the file is on a fixed disk */
  UINT nErrCode;   /* DOS error of a failed call */
  BYTE reserved[4];
  char szPathName[OFS_MAXPATHNAME]; /* the fully qualified DOS path */
} OFSTRUCT, *POFSTRUCT, *LPOFSTRUCT;

/* File attributes (DOS bits). Read-only is the host's write permission; hidden, system
 * and archive live in the host extended attribute "user.dos.attrib" (a host that
 * refuses extended attributes keeps only read-only and archive). */
#define _A_NORMAL 0x00
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_VOLID 0x08
#define _A_SUBDIR 0x10
#define _A_ARCH 0x20

/* _lcreat's attribute is a set of the DOS bits above (read-only, hidden, system). */
WINAPI_EXPORT HFILE _lopen(LPCSTR lpszFileName, int fnOpenMode);
WINAPI_EXPORT HFILE _lcreat(LPCSTR lpszFileName, int fnAttribute);
WINAPI_EXPORT UINT _lread(HFILE hf, void* lpvBuffer, UINT cbBuffer);
/* 0 bytes truncates (or extends) the file at the file pointer. */
WINAPI_EXPORT UINT _lwrite(HFILE hf, LPCSTR lpvBuffer, UINT cbBuffer);
WINAPI_EXPORT LONG _llseek(HFILE hf, LONG lOffset, int nOrigin);
WINAPI_EXPORT HFILE _lclose(HFILE hf);
WINAPI_EXPORT long _hread(HFILE hf, void* lpvBuffer, long cbBuffer);
WINAPI_EXPORT long _hwrite(HFILE hf, LPCSTR lpvBuffer, long cbBuffer);
/* OpenFile: a bare name that is not in the current folder is looked for in the
 * Windows and system folders (except with OF_CREATE). OF_PARSE returns 0, OF_EXIST and
 * OF_DELETE return 1; szPathName gets the full DOS path. OF_PROMPT, OF_VERIFY and
 * OF_CANCEL are ignored. */
WINAPI_EXPORT HFILE OpenFile(LPCSTR lpszFileName, OFSTRUCT* lpOpenBuff, UINT fuMode);

/* GetDriveType (drive 0 = A): 0 no such drive. */
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
WINAPI_EXPORT UINT GetDriveType(int nDrive);
/* The CD-ROM extensions: how many CD-ROM drives there are (0: not installed), and
 * whether a drive (0 = A) is one. A CD-ROM drive's GetDriveType is DRIVE_REMOTE. */
WINAPI_EXPORT UINT DosCdromDriveCount(void);
WINAPI_EXPORT BOOL DosIsCdromDrive(UINT nDrive);
/* Absolute disk read of 512-byte sectors (drive 0 = A): sector 0 is the drive's boot
 * sector (a RAM disk's has one FAT and media byte 0xF8); 0 or a DOS error. Not on
 * remote or CD-ROM drives. */
WINAPI_EXPORT UINT DosAbsoluteRead(int nDrive, DWORD dwSector, UINT cSectors, void* lpBuffer);

/* The network name of a drive ("X:"). */
#define WN_SUCCESS 0x0000
#define WN_NOT_SUPPORTED 0x0001
#define WN_MORE_DATA 0x0003
#define WN_BAD_POINTER 0x0004
#define WN_NOT_CONNECTED 0x0030
#define WN_BAD_LOCALNAME 0x0033
WINAPI_EXPORT UINT WNetGetConnection(LPSTR lpszLocalName, LPSTR lpszRemoteName, UINT* cbRemoteName);

/* The temporary folder ([dos] temp); with TF_FORCEDRIVE in bDriveLetter the name is
 * on that drive (0: the current one), in its root when the temporary folder is not
 * there. uUnique 0: a free number is chosen and the file made. */
#define TF_FORCEDRIVE 0x80
WINAPI_EXPORT int GetTempFileName(BYTE bDriveLetter, LPCSTR lpszPrefixString, UINT uUnique, LPSTR lpszTempFileName);

/* The Microsoft C run time's DOS calls. */
#ifndef _MAX_PATH
#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
#endif

/* The 43-byte search record of find-first/find-next; reserved holds the search state. */
struct __attribute__((packed)) find_t {
  char reserved[21];
  char attrib;
  uint16_t wr_time; /* DOS packed time */
  uint16_t wr_date; /* DOS packed date */
  int32_t size;
  char name[13];
};

struct diskfree_t {
  unsigned total_clusters;
  unsigned avail_clusters;
  unsigned sectors_per_cluster;
  unsigned bytes_per_sector;
};

/* These return 0 or the DOS error. */
WINAPI_EXPORT unsigned _dos_findfirst(const char* path, unsigned attrib, struct find_t* buf);
WINAPI_EXPORT unsigned _dos_findnext(struct find_t* buf);
WINAPI_EXPORT unsigned _dos_getfileattr(const char* path, unsigned* attrib);
WINAPI_EXPORT unsigned _dos_setfileattr(const char* path, unsigned attrib);
WINAPI_EXPORT unsigned _dos_getftime(int handle, unsigned* date, unsigned* time);
WINAPI_EXPORT unsigned _dos_setftime(int handle, unsigned date, unsigned time);
/* drive 0 = current, 1 = A. */
WINAPI_EXPORT unsigned _dos_getdiskfree(unsigned drive, struct diskfree_t* df);
/* Drive numbers 1 = A. */
WINAPI_EXPORT void _dos_getdrive(unsigned* drive);
WINAPI_EXPORT void _dos_setdrive(unsigned drive, unsigned* numdrives);

/* These return 0 (or a pointer) on success and -1 (or NULL) with errno set. */
WINAPI_EXPORT int _getdrive(void);
WINAPI_EXPORT int _chdrive(int drive);
WINAPI_EXPORT int _mkdir(const char* path);
WINAPI_EXPORT int _rmdir(const char* path);
WINAPI_EXPORT int _chdir(const char* path);
/* buf NULL: a block of at least maxlen bytes from malloc (the caller frees it). */
WINAPI_EXPORT char* _getcwd(char* buf, int maxlen);
WINAPI_EXPORT char* _getdcwd(int drive, char* buf, int maxlen);
/* DOS rename: same drive only (EXDEV), never over an existing name (EACCES). */
WINAPI_EXPORT int DosRename(const char* oldname, const char* newname);
WINAPI_EXPORT int DosRemove(const char* path);
/* Replaces target by source in one step (target may exist); syncs the folder. */
WINAPI_EXPORT int DosReplaceFile(const char* source, const char* target);
/* mode 0 exists, 2 write, 4 read, 6 both. */
WINAPI_EXPORT int _access(const char* path, int mode);
WINAPI_EXPORT long _filelength(int handle);
WINAPI_EXPORT int _chsize(int handle, long size);
/* Writes the handle's data through to the disk. */
WINAPI_EXPORT int _commit(int handle);
WINAPI_EXPORT char* _fullpath(char* buf, const char* path, size_t maxlen);
WINAPI_EXPORT void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
WINAPI_EXPORT void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

/* Region locks (SHARE). Locks are exclusive, are held by a handle, may not overlap, and
 * are released by an unlock of exactly the same region; a locked region refuses reads
 * and writes through other handles (error 33). Without SHARE they fail with error 1. */
WINAPI_EXPORT BOOL DosShareInstalled(void);
WINAPI_EXPORT unsigned DosLockRegion(HFILE hf, DWORD offset, DWORD length);
WINAPI_EXPORT unsigned DosUnlockRegion(HFILE hf, DWORD offset, DWORD length);
/* _locking acts on nbytes from the current position; LK_LOCK and LK_RLCK try ten
 * times, a second apart. 0 or -1 with errno EACCES / EDEADLOCK. */
#define LK_UNLCK 0
#define LK_LOCK 1
#define LK_NBLCK 2
#define LK_RLCK 3
#define LK_NBRLCK 4
WINAPI_EXPORT int _locking(int handle, int mode, long nbytes);

WIN_END_DECLS

#endif
