/*
 * Keeps the two function records through which transfer code reaches the program and its files,
 * the cancel and running flags, and the text form of a duration. The setters store the pointer and
 * not a copy, so an installed record must outlive its use; passing null brings the defaults back.
 */
#include "transfer.h"

#include <chrono>
#include <cstdio>

int fTransferCancel = 0;
int fInTransfer = 0;

namespace {

BOOL NoPump(void) { return TRUE; }
BOOL NoEscape(void) { return FALSE; }
// The value wraps after about 49.7 days, so use it only for differences, which unsigned
// subtraction keeps right.
DWORD SteadyTicks(void) {
  using namespace std::chrono;
  return DWORD(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
void NoLog(int, LPCSTR) {}
void NoStatus(const TRANSFERSTATUS*, UINT) {}
void NoInTransfer(BOOL) {}
void NoGauge(HWND, int) {}

// OpenStatus and CloseStatus stay null here, so a caller must test them first.
const TRANSFERHOST kDefaultHost = {NoPump, NoEscape, SteadyTicks, NoLog, NoStatus, NoInTransfer, NoGauge};

int NoOpen(LPCSTR, BOOL) { return -1; }
int NoCreate(LPCSTR) { return -1; }
LONG NoRead(int, void*, DWORD) { return -1; }
LONG NoWrite(int, const void*, DWORD) { return -1; }
LONG NoSeek(int, LONG, int) { return -1; }
void NoClose(int) {}
BOOL NoSetTime(int, WORD, WORD) { return FALSE; }
BOOL NoDelete(LPCSTR) { return FALSE; }
BOOL NoFind(LPCSTR, DWORD*, WORD*, WORD*, BOOL*) { return FALSE; }
BOOL NoMkdir(LPCSTR) { return FALSE; }
DWORD NoFree(LPCSTR) { return 0; }
void NoTime(DWORD, WORD* d, WORD* t) {
  *d = 0x21;
  *t = 0;
}

const TRANSFERFILES kNoFiles = {NoOpen,    NoCreate, NoRead, NoWrite, NoSeek, NoClose,
                                NoSetTime, NoDelete, NoFind, NoMkdir, NoFree, NoTime};

const TRANSFERHOST* lpHostNow = &kDefaultHost;
const TRANSFERFILES* lpFilesNow = &kNoFiles;

}  // namespace

void SetTransferHost(const TRANSFERHOST* lpHost) { lpHostNow = lpHost ? lpHost : &kDefaultHost; }
void SetTransferFiles(const TRANSFERFILES* lpFiles) { lpFilesNow = lpFiles ? lpFiles : &kNoFiles; }
const TRANSFERHOST* GetTransferHost(void) { return lpHostNow; }
const TRANSFERFILES* GetTransferFiles(void) { return lpFilesNow; }

void FormatTransferTime(DWORD dwSeconds, char* lpszOut, size_t cbOut) {
  DWORD m = dwSeconds / 60, r = dwSeconds % 60;
  // Counts one second more than given: 0 shows "1 sec." and 125 shows "2 min. 6 sec.", while 119
  // becomes "2 min. ".
  if (r == 59)
    std::snprintf(lpszOut, cbOut, "%lu min. ", (unsigned long)(m + 1));
  else if (m == 0)
    std::snprintf(lpszOut, cbOut, "%lu sec.", (unsigned long)(r + 1));
  else
    std::snprintf(lpszOut, cbOut, "%lu min. %lu sec.", (unsigned long)m, (unsigned long)(r + 1));
}
