/* KERNEL: global and local memory, atoms, text, time, tasks and system information.
 *
 * Made for one thread, like the 16-bit KERNEL; the heaps and atom tables are guarded
 * all the same, so a stray call from another thread cannot tear them. */
#ifndef WIN_KERNEL_H
#define WIN_KERNEL_H

#include <stdarg.h>

#include "win/types.h"
#include "win/crt.h"

WIN_BEGIN_DECLS

/* ---- Global memory ----------------------------------------------------------------
 *
 * A global block is a handle (its "selector") and, while it exists, a fixed range of
 * host memory. A locked block never moves: a moveable block moves only on a
 * GlobalReAlloc while it is unlocked, a fixed block only on a GlobalReAlloc with
 * GMEM_MOVEABLE; the pointer from GlobalLock is then to be taken again. Up to 64 KB a
 * block grows in place, so a locked block (and a local heap inside it) can grow.
 * GlobalLock returns the start of the block: offset 0.
 *
 * GlobalSize gives the size asked for, never more, so it may serve as the length of
 * the data; a block holds at most 16 MB. A moveable block of 0 bytes is a discarded block (lock gives
 * NULL) that GlobalReAlloc can fill later; a fixed one of 0 bytes is refused.
 * GlobalFree refuses a locked moveable block (unlock it first). Fixed blocks keep no
 * lock count: GlobalLock returns the pointer and GlobalUnlock returns FALSE. */

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_LOWER GMEM_NOT_BANKED
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_NOTIFY 0x4000
#define GMEM_VALID_FLAGS 0x7F72
#define GMEM_INVALID_HANDLE 0x8000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

/* GlobalFlags */
#define GMEM_DISCARDED 0x4000
#define GMEM_LOCKCOUNT 0x00FF

WINAPI_EXPORT HGLOBAL GlobalAlloc(UINT fuAlloc, DWORD cbAlloc);
WINAPI_EXPORT HGLOBAL GlobalReAlloc(HGLOBAL hglb, DWORD cbNewSize, UINT fuAlloc);
/* 0 on success, the handle when it cannot be freed. */
WINAPI_EXPORT HGLOBAL GlobalFree(HGLOBAL hglb);
WINAPI_EXPORT void FAR* GlobalLock(HGLOBAL hglb);
/* FALSE when the lock count reached 0 (or the block keeps none), TRUE while locked. */
WINAPI_EXPORT BOOL GlobalUnlock(HGLOBAL hglb);
WINAPI_EXPORT DWORD GlobalSize(HGLOBAL hglb);
WINAPI_EXPORT UINT GlobalFlags(HGLOBAL hglb);
/* The block of a selector: the handle in the low word, the selector in the high word
 * (both the same value here); 0 for no block. Use GlobalHandle(SELECTOROF(lp)). */
WINAPI_EXPORT DWORD GlobalHandle(UINT uGlobalSel);
WINAPI_EXPORT DWORD GlobalCompact(DWORD dwMinFree);
WINAPI_EXPORT DWORD GetFreeSpace(UINT fuFlags);
/* A fixed block: the selector in the low word, a pseudo paragraph in the high word. */
WINAPI_EXPORT DWORD GlobalDosAlloc(DWORD cbAlloc);
WINAPI_EXPORT UINT GlobalDosFree(UINT uSelector);
#define GlobalDiscard(h) GlobalReAlloc((h), 0L, GMEM_MOVEABLE)

/* Copies cb bytes; the ranges may overlap. */
WINAPI_EXPORT void hmemcpy(void _huge* hpvDest, const void _huge* hpvSource, long cbCopy);

/* Far pointers: the block a pointer lies in (0 for none) and its offset in it. A
 * pointer outside every block keeps its low 16 bits as its offset. */
WINAPI_EXPORT HGLOBAL GlobalPtrHandle(const void* lp);
WINAPI_EXPORT WORD GlobalPtrOffset(const void* lp);
/* The pointer for selector:offset (NULL when the selector names no block or the offset
 * lies outside it). */
WINAPI_EXPORT void FAR* PlatformMakeFarPtr(HGLOBAL uSelector, UINT uOffset);

/* Test knob: the most the global heap may hold in all (0: the default, 256 MB).
 * Returns the previous limit. */
WINAPI_EXPORT DWORD PlatformSetGlobalLimit(DWORD cbLimit);

/* ---- Local heaps --------------------------------------------------------------------
 *
 * A local heap lives in a global block (its segment), made with LocalInit. The Local*
 * calls work in the current local heap, which stands in for the data segment of a
 * 16-bit program: PlatformSetLocalHeap(hSeg) makes the heap in hSeg current and
 * returns the previous one; 0 selects the task's own heap (made on first use, 64 KB at
 * most). To work in another heap for a few calls:
 *
 *     HGLOBAL hOld = PlatformSetLocalHeap(hSeg);
 *     h = LocalAlloc(LHND, cb);
 *     PlatformSetLocalHeap(hOld);
 *
 * (or, from C++, `LocalHeapScope scope(hSeg);`). Local handles belong to their heap
 * and are not offsets: take a block's pointer with LocalLock. LocalHandle finds the
 * heap from the pointer itself.
 *
 * LocalInit(hSeg, uStart, uEnd) makes a heap over bytes uStart..uEnd of the segment
 * (its first 16 bytes are the heap's own and are never handed out, so no local
 * pointer has offset 0) and, as Windows does, locks the segment once: undo that lock
 * before freeing the segment. When a request does not fit and the heap reaches the
 * end of its segment, the segment grows (to 64 KB at most); then the request fails.
 * LocalLock returns a real pointer into the segment. A block takes its size rounded
 * up to 4 bytes; LocalSize gives the size asked for. Moveable blocks move (in a
 * LocalReAlloc or a compaction) only while unlocked, fixed ones only in a LocalReAlloc
 * with LMEM_MOVEABLE. Fixed blocks keep no lock count; LocalFree refuses a locked
 * moveable block; a heap frees its blocks with its segment. */

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LMEM_DISCARDABLE 0x0F00
#define LMEM_VALID_FLAGS 0x0F72
#define LMEM_INVALID_HANDLE 0x8000
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define NONZEROLHND LMEM_MOVEABLE
#define NONZEROLPTR LMEM_FIXED

/* LocalFlags */
#define LMEM_DISCARDED 0x4000
#define LMEM_LOCKCOUNT 0x00FF

WINAPI_EXPORT BOOL LocalInit(UINT uSegment, UINT uStartAddr, UINT uEndAddr);
WINAPI_EXPORT HLOCAL LocalAlloc(UINT fuAllocFlags, UINT fuAlloc);
WINAPI_EXPORT HLOCAL LocalReAlloc(HLOCAL hloc, UINT fuNewSize, UINT fuFlags);
/* 0 on success, the handle when it cannot be freed. */
WINAPI_EXPORT HLOCAL LocalFree(HLOCAL hloc);
WINAPI_EXPORT void NEAR* LocalLock(HLOCAL hloc);
WINAPI_EXPORT BOOL LocalUnlock(HLOCAL hloc);
WINAPI_EXPORT UINT LocalSize(HLOCAL hloc);
WINAPI_EXPORT UINT LocalFlags(HLOCAL hloc);
/* The handle of the local block a pointer lies in, in whatever heap it is (0: none). */
WINAPI_EXPORT HLOCAL LocalHandle(const void NEAR* pvMem);
/* Moves unlocked moveable blocks together; returns the largest free block. */
WINAPI_EXPORT UINT LocalCompact(UINT uMinFree);
/* Gives the free end of the heap in hSeg (0: the current one) back to its segment,
 * keeping at least cbShrink bytes; returns the heap's size after it. */
WINAPI_EXPORT UINT LocalShrink(HGLOBAL hSeg, UINT cbShrink);
#define LocalDiscard(h) LocalReAlloc((h), 0, LMEM_MOVEABLE)

WINAPI_EXPORT HGLOBAL PlatformSetLocalHeap(HGLOBAL hSeg);
/* The segment of the current local heap. */
WINAPI_EXPORT HGLOBAL PlatformGetLocalHeap(void);

/* ---- Atoms --------------------------------------------------------------------------
 * String atoms are 0xC000..0xFFFF, counted and compared without regard to case;
 * "#123" and MAKEINTATOM(123) are the integer atom 123 (1..0xBFFF), never stored. */
#define MAXINTATOM 0xC000

WINAPI_EXPORT BOOL InitAtomTable(int cTableEntries);
WINAPI_EXPORT ATOM AddAtom(LPCSTR lpszName);
WINAPI_EXPORT ATOM FindAtom(LPCSTR lpszName);
/* 0 on success, the atom when it is not there. */
WINAPI_EXPORT ATOM DeleteAtom(ATOM atm);
WINAPI_EXPORT UINT GetAtomName(ATOM atm, LPSTR lpszBuffer, int cbBuffer);
WINAPI_EXPORT ATOM GlobalAddAtom(LPCSTR lpszName);
WINAPI_EXPORT ATOM GlobalFindAtom(LPCSTR lpszName);
WINAPI_EXPORT ATOM GlobalDeleteAtom(ATOM atm);
WINAPI_EXPORT UINT GlobalGetAtomName(ATOM atom, LPSTR lpszBuffer, int cbBuffer);

/* ---- Text (code page 1252) -----------------------------------------------------------
 *
 * wsprintf: %d %i %u %x %X %c %s, the size prefixes h (16 bits) and l (32 bits), the
 * flags '-', '0' and '#', a width and a precision; no floating point, no '*'. An
 * unknown conversion writes its character; a NULL %s writes "(null)". At most 1024
 * bytes are written, the NUL included; the result is the length without the NUL.
 * Without a prefix a number is taken as an int. wvsprintf takes a va_list.
 *
 * lstrcmp and lstrcmpi sort as the Windows word sort does: letters and digits first
 * (accented letters with their base letter, then by accent; lstrcmp then puts a small
 * letter before its capital), symbols before digits before letters; hyphens and
 * apostrophes count only between strings that are otherwise equal. lstrcpyn copies at
 * most n - 1 characters and always ends the copy (n <= 0 writes nothing). A NULL
 * string reads as "". AnsiUpper/AnsiLower take a string (converted in place) or a
 * character in the low word; the Buff forms convert exactly cb bytes. */
#define WSPRINTF_LIMIT 1024

WINAPI_EXPORT int wsprintf(LPSTR lpszOut, LPCSTR lpszFormat, ...);
WINAPI_EXPORT int wvsprintf(LPSTR lpszOut, LPCSTR lpszFormat, va_list args);
/* The same into a buffer of cchLimitIn bytes (at most 1024): the output is cut to
 * fit and always ends in a NUL (nothing is written when cchLimitIn <= 0). */
WINAPI_EXPORT int wnsprintf(LPSTR lpszOut, int cchLimitIn, LPCSTR lpszFormat, ...);
WINAPI_EXPORT int wvnsprintf(LPSTR lpszOut, int cchLimitIn, LPCSTR lpszFormat, va_list args);
WINAPI_EXPORT LPSTR lstrcpy(LPSTR lpszDest, LPCSTR lpszSrc);
WINAPI_EXPORT LPSTR lstrcpyn(LPSTR lpszDest, LPCSTR lpszSrc, int cchCopy);
WINAPI_EXPORT LPSTR lstrcat(LPSTR lpszDest, LPCSTR lpszSrc);
WINAPI_EXPORT int lstrlen(LPCSTR lpsz);
WINAPI_EXPORT int lstrcmp(LPCSTR lpsz1, LPCSTR lpsz2);
WINAPI_EXPORT int lstrcmpi(LPCSTR lpsz1, LPCSTR lpsz2);
WINAPI_EXPORT LPSTR AnsiUpper(LPSTR lpsz);
WINAPI_EXPORT LPSTR AnsiLower(LPSTR lpsz);
WINAPI_EXPORT UINT AnsiUpperBuff(LPSTR lpsz, UINT cb);
WINAPI_EXPORT UINT AnsiLowerBuff(LPSTR lpsz, UINT cb);
WINAPI_EXPORT LPSTR AnsiNext(LPCSTR lpchCurrentChar);
WINAPI_EXPORT LPSTR AnsiPrev(LPCSTR lpchStart, LPCSTR lpchCurrentChar);
/* Between the ANSI set (1252) and the OEM set (437); characters the other set lacks
 * become their nearest look-alike. Source and destination may be the same. */
WINAPI_EXPORT void AnsiToOem(LPCSTR lpszWindowsStr, LPSTR lpszOemStr);
WINAPI_EXPORT void OemToAnsi(LPCSTR lpszOemStr, LPSTR lpszWindowsStr);
WINAPI_EXPORT void AnsiToOemBuff(LPCSTR lpszWindowsStr, LPSTR lpszOemStr, UINT cbWindowsStr);
WINAPI_EXPORT void OemToAnsiBuff(LPCSTR lpszOemStr, LPSTR lpszWindowsStr, UINT cbOemStr);
WINAPI_EXPORT BOOL IsCharAlpha(char chTest);
WINAPI_EXPORT BOOL IsCharAlphaNumeric(char chTest);
WINAPI_EXPORT BOOL IsCharUpper(char chTest);
WINAPI_EXPORT BOOL IsCharLower(char chTest);
/* a * b / c rounded half away from zero; -1 when c is 0 or the result leaves int. */
WINAPI_EXPORT int MulDiv(int nMultiplicand, int nMultiplier, int nDivisor);

/* ---- Time ---------------------------------------------------------------------------
 * Milliseconds since the session started, from the platform's one clock. */
WINAPI_EXPORT DWORD GetTickCount(void);
WINAPI_EXPORT DWORD GetCurrentTime(void);

/* ---- System -------------------------------------------------------------------------- */
#define WF_PMODE 0x0001
#define WF_CPU286 0x0002
#define WF_CPU386 0x0004
#define WF_CPU486 0x0008
#define WF_STANDARD 0x0010
#define WF_WIN286 0x0010
#define WF_ENHANCED 0x0020
#define WF_WIN386 0x0020
#define WF_CPU086 0x0040
#define WF_CPU186 0x0080
#define WF_LARGEFRAME 0x0100
#define WF_SMALLFRAME 0x0200
#define WF_80x87 0x0400
#define WF_PAGING 0x0800
#define WF_WINNT 0x4000

#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOOPENFILEERRORBOX 0x8000

/* Windows 3.10 on DOS 5.00: LOBYTE major, HIBYTE minor in the low word (0x0A03); the
 * DOS version, major in the high byte, in the high word (0x0500). */
WINAPI_EXPORT DWORD GetVersion(void);
/* 386 enhanced mode on a 486 with a coprocessor, paging. */
WINAPI_EXPORT DWORD GetWinFlags(void);
/* Test knobs: the low word of GetVersion (e.g. 0x0003 for Windows 3.0) and the flags
 * of GetWinFlags (e.g. with WF_WINNT); each returns the previous value. */
WINAPI_EXPORT WORD PlatformSetWindowsVersion(WORD wVersion);
WINAPI_EXPORT DWORD PlatformSetWinFlags(DWORD dwFlags);
/* The length written (without the NUL), or the size needed (with it) when the buffer
 * is too small (nothing is written then). */
WINAPI_EXPORT UINT GetWindowsDirectory(LPSTR lpszSysPath, UINT cbSysPath);
WINAPI_EXPORT UINT GetSystemDirectory(LPSTR lpszSysPath, UINT cbSysPath);
/* The drive letter of temporary files. */
WINAPI_EXPORT BYTE GetTempDrive(char chDriveLetter);
WINAPI_EXPORT UINT SetErrorMode(UINT fuErrorMode);
/* The DOS environment of the task: NAME=value strings, each ending in a NUL, and one
 * more NUL after the last. Not the host's environment. */
WINAPI_EXPORT LPSTR GetDOSEnvironment(void);
/* Writes the message to the error output and ends the program at once. */
WINAPI_EXPORT void FatalAppExit(UINT fuAction, LPCSTR lpszMessageText);
WINAPI_EXPORT void FatalExit(int nErrCode);
WINAPI_EXPORT void DebugBreak(void);
/* To the error output. */
WINAPI_EXPORT void OutputDebugString(LPCSTR lpszOutputString);

/* ---- Procedure instances -------------------------------------------------------------
 * A flat host needs no thunk to load a data segment: the instance is the procedure. */
WINAPI_EXPORT FARPROC MakeProcInstance(FARPROC lpProc, HINSTANCE hinst);
WINAPI_EXPORT void FreeProcInstance(FARPROC lpProc);

/* ---- Tasks ---------------------------------------------------------------------------
 * This program is one task; every program started by WinExec is another (a host child
 * process) until it ends. TOOLHELP's task list and exit notices are in toolhelp.h. */

/* The task running now; during an exit notice, the task that is ending. */
WINAPI_EXPORT HTASK GetCurrentTask(void);
/* Platform extension for tests: GetCurrentTask answers hTask (which need not be a
 * real task) until it is called again; 0 gives back this program's own task.
 * Returns the stand-in it replaces (0 if none). */
WINAPI_EXPORT HTASK PlatformSetCurrentTaskForTests(HTASK hTask);
WINAPI_EXPORT UINT GetNumTasks(void);
WINAPI_EXPORT BOOL IsTask(HTASK hTask);
/* Starts the program the command line names (a DOS path, or a host program found on
 * the host's PATH) with the rest of the line as its arguments, split at blanks (double
 * quotes group), never through a shell. Returns the new task's instance handle (32 or
 * more), or 2 (no such file), 3 (no such path), 5 (refused), 11 (not a program), 0
 * (no resources). */
WINAPI_EXPORT UINT WinExec(LPCSTR lpszCmdLine, UINT fuCmdShow);
/* Other tasks are host processes that run on their own: nothing to wait for. */
WINAPI_EXPORT BOOL Yield(void);

WIN_END_DECLS

#ifdef __cplusplus
/* Makes the heap in hSeg current for one scope. */
struct LocalHeapScope {
  explicit LocalHeapScope(HGLOBAL hSeg) : hOld(PlatformSetLocalHeap(hSeg)) {}
  ~LocalHeapScope() { PlatformSetLocalHeap(hOld); }
  LocalHeapScope(const LocalHeapScope&) = delete;
  LocalHeapScope& operator=(const LocalHeapScope&) = delete;
  HGLOBAL hOld;
};
#endif

#endif
