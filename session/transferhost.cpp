// The transfer code over the program's own services: DOS files, the serial driver,
// the message pump, the keyboard and the event log.
#include <windows.h>

#include <cstring>
#include <ctime>

#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/texts.h"
#include "transfer.h"
#include "transferhost.h"
#include "transferstatus.h"
#include "tvcomm16/tvcomm16.h"
#include "zmodem.h"

namespace {

int DosOpen(LPCSTR lpszPath, BOOL fWrite) { return _lopen(lpszPath, fWrite ? READ_WRITE : READ); }
int DosCreate(LPCSTR lpszPath) { return _lcreat(lpszPath, 0); }

// _lread and _lwrite count in 16 bits: larger blocks go in pieces.
LONG DosRead(int hf, void* lpBuf, DWORD cb) {
  DWORD done = 0;
  while (done < cb) {
    UINT n = UINT(cb - done > 0xFF00 ? 0xFF00 : cb - done);
    UINT got = _lread(HFILE(hf), static_cast<BYTE*>(lpBuf) + done, n);
    if (got == UINT(-1)) return -1;
    done += got;
    if (got < n) break;
  }
  return LONG(done);
}

LONG DosWrite(int hf, const void* lpBuf, DWORD cb) {
  DWORD done = 0;
  while (done < cb) {
    UINT n = UINT(cb - done > 0xFF00 ? 0xFF00 : cb - done);
    UINT put = _lwrite(HFILE(hf), static_cast<LPCSTR>(lpBuf) + done, n);
    if (put != n) return put == UINT(-1) ? -1 : LONG(done + put);
    done += put;
  }
  return LONG(done);
}

LONG DosSeek(int hf, LONG lOffset, int nOrigin) { return _llseek(HFILE(hf), lOffset, nOrigin); }
void DosClose(int hf) { _lclose(HFILE(hf)); }
BOOL DosSetTime(int hf, WORD wDate, WORD wTime) { return _dos_setftime(hf, wDate, wTime) == 0; }
BOOL DosDelete(LPCSTR lpszPath) { return DosRemove(lpszPath) == 0; }

BOOL DosFind(LPCSTR lpszPath, DWORD* lpdwSize, WORD* lpwDate, WORD* lpwTime, BOOL* lpfDir) {
  struct find_t f;
  if (_dos_findfirst(lpszPath, _A_NORMAL | _A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_SUBDIR | _A_ARCH, &f) != 0)
    return FALSE;
  *lpdwSize = DWORD(f.size);
  *lpwDate = f.wr_date;
  *lpwTime = f.wr_time;
  *lpfDir = (f.attrib & _A_SUBDIR) != 0;
  return TRUE;
}

BOOL DosMakeDirectoryPath(LPCSTR lpszPath) { return MakeDirectoryPath(lpszPath) != 0; }

DWORD DosFreeSpace(LPCSTR lpszPath) {
  char c = lpszPath && lpszPath[0] && lpszPath[1] == ':' ? lpszPath[0] : 0;
  int nDrive = c >= 'a' && c <= 'z' ? c - 'a' + 1 : c >= 'A' && c <= 'Z' ? c - 'A' + 1 : 0;
  return GetFreeDiskSpace(nDrive);
}

// Universal time to the local DOS date and time the file system keeps; 0 is now.
void DosFromUnix(DWORD dwUnix, WORD* lpwDate, WORD* lpwTime) {
  time_t t = dwUnix ? time_t(dwUnix) : PlatformTime(nullptr);
  std::tm tm{};
  std::tm* p = std::localtime(&t);
  if (p) tm = *p;
  int year = tm.tm_year + 1900;
  if (year < 1980) year = 1980, tm.tm_mon = 0, tm.tm_mday = 1, tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  if (year > 2107) year = 2107;
  *lpwDate = WORD(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  *lpwTime = WORD((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

const TRANSFERFILES kDosFiles = {DosOpen,      DosCreate,  DosRead,   DosWrite, DosSeek,
                                 DosClose,     DosSetTime, DosDelete, DosFind,  DosMakeDirectoryPath,
                                 DosFreeSpace, DosFromUnix};

HWND hwndPumpDlg = 0;

BOOL HostPump(void) { return PumpMessage(hwndPumpDlg); }
BOOL HostEscape(void) { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }
DWORD HostTicks(void) { return GetTickCount(); }
void HostLog(int nLevel, LPCSTR lpszText) {
  ADDEVENTLOGITEM(WORD((nLevel == TLOG_WARNING ? LOG_WARNING : LOG_MESSAGE) | LOG_COMMS), lpszText);
}

void NoStatus(const TRANSFERSTATUS*, UINT) {}
void NoInTransfer(BOOL) {}
void NoGauge(HWND, int) {}

TRANSFERHOST hostNow = {HostPump, HostEscape, HostTicks, HostLog, NoStatus, NoInTransfer, NoGauge};

constexpr DWORD kWritePatience = 10000;

// The serial driver as the transfer's line: reads without a window, so nothing
// received is echoed to the terminal.
struct DriverLine {
  int idComm;
  ZMPORT port;
};
DriverLine driverLine;

int DriverRead(void* u, BYTE* lpBuf, int cb, DWORD dwTimeout) {
  int id = static_cast<DriverLine*>(u)->idComm;
  DWORD start = GetTickCount();
  for (;;) {
    // What has arrived, in one piece: looking again at once would find nothing.
    int n = TvcReadBuffered(id, lpBuf, cb);
    if (n) return n;
    // A look between two blocks of a send: the line is checked when it is
    // waited on, not at every look.
    if (dwTimeout == 0) return 0;
    if (!TVC_ISDTRACTIVE(id)) return -1;
    DWORD waited = GetTickCount() - start;
    if (waited >= dwTimeout) return 0;
    PlatformWaitComm(id, UINT(dwTimeout - waited));
  }
}

// Esc, the Stop button or a quit, looked for while a write waits for room; the
// messages are pumped meanwhile so that the Stop button can be pressed.
bool WriteCancelled() {
  const TRANSFERHOST* h = GetTransferHost();
  if (!h->PumpMessage()) return true;
  return fTransferCancel || h->IsEscapeDown();
}

BOOL DriverWrite(void* u, const BYTE* lpData, int cb) {
  int id = static_cast<DriverLine*>(u)->idComm;
  // Whole blocks into the port's transmit queue, waiting while it is full; the
  // driver's own write waits for an empty queue at every byte. A line that is
  // down, or takes nothing for the driver's patience, fails the write.
  DWORD last = GetTickCount();
  while (cb > 0) {
    int n = WriteComm(id, lpData, cb);
    if (n < 0) n = -n;
    if (n > 0) {
      lpData += n;
      cb -= n;
      last = GetTickCount();
      continue;
    }
    // Nothing taken: the queue is full or the line is down.
    if (!TVC_ISDTRACTIVE(id)) return FALSE;
    if (WriteCancelled()) {
      // What still waits to go would hold the cancel sequence up behind it.
      TVC_CLEAROUTBOUND(id);
      return FALSE;
    }
    if (GetTickCount() - last >= kWritePatience) return FALSE;
    // The messages pumped above may have let the port's watch drain the queue:
    // wait only while it still takes nothing.
    n = WriteComm(id, lpData, cb);
    if (n < 0) n = -n;
    if (n > 0) {
      lpData += n;
      cb -= n;
      last = GetTickCount();
      continue;
    }
    // Until the line takes more (the port's own watch drains the queue) or a
    // message comes.
    PlatformWaitComm(-1, 10);
  }
  return TRUE;
}
void DriverClearIn(void* u) { TVC_CLEARINBOUND(static_cast<DriverLine*>(u)->idComm); }
void DriverClearOut(void* u) { TVC_CLEAROUTBOUND(static_cast<DriverLine*>(u)->idComm); }
BOOL DriverCarrier(void* u) { return TVC_ISDTRACTIVE(static_cast<DriverLine*>(u)->idComm) != 0; }
void DriverUnread(void* u, const BYTE* lpData, int cb) {
  TvcUnreadBlock(static_cast<DriverLine*>(u)->idComm, lpData, cb);
}

const ZMPORT* DriverPort(int idComm) {
  driverLine.idComm = idComm;
  driverLine.port = {&driverLine, DriverRead, DriverWrite, DriverClearIn, DriverClearOut, DriverCarrier, DriverUnread};
  return &driverLine.port;
}

BOOL ProgramDosName(LPCSTR lpszOffered, char* lpszOut, size_t cbOut, BOOL fMayAsk) {
  char name[260];
  if (cbOut < 13 || !MakeDosFileName(0, lpszOffered, name, fMayAsk)) return FALSE;
  // What comes back must still be a plain name in the download folder.
  if (!IsPlainFileName(name) || std::strlen(name) >= cbOut) return FALSE;
  std::strcpy(lpszOut, name);
  return TRUE;
}

}  // namespace

void TransferUseProgramServices(const TRANSFERHOST* lpShell) {
  // The status display is the program's own dialog unless the shell gives one.
  hostNow.ShowStatus = lpShell && lpShell->ShowStatus ? lpShell->ShowStatus : TransferStatusShow;
  hostNow.SetInTransfer = lpShell && lpShell->SetInTransfer ? lpShell->SetInTransfer : NoInTransfer;
  hostNow.SetGauge = lpShell && lpShell->SetGauge ? lpShell->SetGauge : TransferStatusSetGauge;
  hostNow.OpenStatus = lpShell && lpShell->OpenStatus ? lpShell->OpenStatus : TransferStatusOpen;
  hostNow.CloseStatus = lpShell && lpShell->CloseStatus ? lpShell->CloseStatus : TransferStatusClose;
  SetTransferHost(&hostNow);
  SetTransferFiles(&kDosFiles);
  ZmodemSetPortLookup(DriverPort);
  ZmodemSetNameMaker(ProgramDosName);
}

void TransferSetPumpDialog(HWND hwndDlg) { hwndPumpDlg = hwndDlg; }
