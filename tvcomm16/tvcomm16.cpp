// TVCOMM16: opens the one line, writes bytes, reads them through its own receive
// buffer and hands every block it receives for a window to TERMINAL_WRITESTRING.
#include "tvcomm16.h"

#include <string.h>

#include <windows.h>

static HINSTANCE hInstComm;
static BYTE abRxBuffer[TVC_RXBUFFER];
static WORD wRxPos;
static WORD wRxCount;

static TERMINALWRITESTRINGPROC lpfnTerminalWriteString;
static TVCDEBUGTRACEPROC lpfnTvcDebugTrace;

static const char szCommIdentify[] = "Tivor 16-bit comm driver 1.2 (Apr 28 1994)";
extern "C" WINAPI_EXPORT const char szTvcomm16Description[] = "Tivor 16-bit Communications Manager 1.20";

/* A write that waits gives up when the transmit queue makes no progress this long. */
#define TVC_WRITE_PATIENCE 10000

/* The most one receive notice hands to the terminal, in bytes and milliseconds. */
#define TVC_NOTIFY_BYTES 4096
#define TVC_NOTIFY_TIME 50

static void EchoBlock(HWND hwnd, const BYTE* lpb, int n) {
  if (hwnd && n > 0 && lpfnTerminalWriteString) lpfnTerminalWriteString(hwnd, (LPCSTR)lpb, n, TRUE);
}

static UINT InQueue(int idComm) {
  COMSTAT cs;
  memset(&cs, 0, sizeof cs);
  if (GetCommError(idComm, &cs) < 0) return 0;
  return cs.cbInQue;
}

/* Refills the empty buffer from the receive queue; the number of bytes it holds. */
static int RefillBuffer(HWND hwnd, int idComm) {
  UINT cb = InQueue(idComm);
  int n;
  wRxPos = 0;
  wRxCount = 0;
  if (cb > TVC_RXBUFFER) cb = TVC_RXBUFFER;
  if (cb == 0) return 0;
  n = ReadComm(idComm, abRxBuffer, (int)cb);
  if (n < 0) n = -n; /* an error, with the count of bytes read */
  wRxCount = (WORD)n;
  EchoBlock(hwnd, abRxBuffer, n);
  return n;
}

static int WINAPI LibMain(HINSTANCE hInstance, WORD wDataSeg, WORD cbHeapSize, LPSTR lpszCmdLine) {
  hInstComm = hInstance;
  return 1;
}

/* WEP stays out of the host symbol table: every library has one. */
static int WINAPI TvcWep(int nParameter) { return 1; }

extern "C" {

WINAPI_EXPORT LPCSTR WINAPI TVC_COMMIDENTIFY(void) { return szCommIdentify; }

WINAPI_EXPORT int WINAPI TVC_OPENCONNECTION(HWND hwnd, LPCSTR lpszPort, UINT wBaud, BOOL fNotify) {
  /* Room for "TELNET" and any configured device name; a longer one is refused, not cut. */
  char szPort[128];
  DCB dcb;
  size_t cch;
  int idComm;

  if (!lpszPort) return -1;
  cch = strlen(lpszPort);
  if (cch && lpszPort[cch - 1] == ':') --cch;
  if (cch == 0 || cch >= sizeof szPort) return -1;
  memcpy(szPort, lpszPort, cch);
  szPort[cch] = 0;

  idComm = OpenComm(szPort, TVC_QUEUE, TVC_QUEUE);
  if (idComm < 0) return -1;

  memset(&dcb, 0, sizeof dcb);
  GetCommState(idComm, &dcb);
  dcb.BaudRate = wBaud;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = 1;
  dcb.fRtsDisable = 0;
  dcb.fParity = 0;
  dcb.fOutxCtsFlow = 1;
  dcb.fOutxDsrFlow = 0;
  dcb.fDtrDisable = 0;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fNull = 0;
  dcb.fChEvt = 0;
  dcb.fDtrflow = 0;
  dcb.fRtsflow = 1;
  dcb.CtsTimeout = 100;
  dcb.DsrTimeout = 0;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  dcb.XonLim = 256;
  dcb.XoffLim = 256;
  if (SetCommState(&dcb) < 0) {
    CloseComm(idComm);
    return -1;
  }

  wRxPos = 0;
  wRxCount = 0;
  if (fNotify) EnableCommNotification(idComm, hwnd, 1, -1);
  EscapeCommFunction(idComm, SETDTR);
  return idComm;
}

WINAPI_EXPORT int WINAPI TVC_CLOSECONNECTION(HWND hwnd, int idComm) {
  FlushComm(idComm, 1);
  FlushComm(idComm, 0);
  EnableCommNotification(idComm, 0, -1, -1);
  EscapeCommFunction(idComm, CLRDTR);
  return CloseComm(idComm);
}

WINAPI_EXPORT int WINAPI TVC_ENABLENOTIFICATIONS(HWND hwnd, int idComm, BOOL fOn) {
  if (fOn) return EnableCommNotification(idComm, hwnd, 1, -1);
  return EnableCommNotification(idComm, 0, -1, -1);
}

WINAPI_EXPORT int WINAPI TVC_WRITECHAR(int idComm, BYTE b, BOOL fWait) {
  COMSTAT cs;
  DWORD dwLastProgress;
  UINT cbLast = 0xFFFF;

  if (!fWait) return WriteComm(idComm, &b, 1) == 1 ? 1 : 0;

  dwLastProgress = GetCurrentTime();
  for (;;) {
    memset(&cs, 0, sizeof cs);
    if (GetCommError(idComm, &cs) < 0) return 0;
    if (cs.cbOutQue == 0) {
      if (WriteComm(idComm, &b, 1) == 1) return 1;
    }
    if (cs.cbOutQue < cbLast) {
      cbLast = cs.cbOutQue;
      dwLastProgress = GetCurrentTime();
    } else if (GetCurrentTime() - dwLastProgress >= TVC_WRITE_PATIENCE) {
      return 0; /* the line does not drain: give up rather than hang */
    }
  }
}

WINAPI_EXPORT int WINAPI TVC_WRITESTRING(int idComm, LPCSTR lpData, int nLength, BOOL fWait) {
  int i;
  for (i = 0; i < nLength; ++i)
    if (!TVC_WRITECHAR(idComm, (BYTE)lpData[i], fWait)) return 0;
  return 1;
}

WINAPI_EXPORT int WINAPI TVC_READCHAR(HWND hwnd, int idComm, LPBYTE lpb) {
  if (wRxPos >= wRxCount && RefillBuffer(hwnd, idComm) == 0) return 0;
  *lpb = abRxBuffer[wRxPos++];
  return 1;
}

WINAPI_EXPORT int WINAPI TVC_READBLOCK(HWND hwnd, int idComm, LPBYTE lpBuffer, int nCount) {
  int nDone = 0;
  while (nDone < nCount) {
    int nTake;
    if (wRxPos >= wRxCount && RefillBuffer(hwnd, idComm) == 0) return 0;
    nTake = wRxCount - wRxPos;
    if (nTake > nCount - nDone) nTake = nCount - nDone;
    memcpy(lpBuffer + nDone, abRxBuffer + wRxPos, (size_t)nTake);
    wRxPos = (WORD)(wRxPos + nTake);
    nDone += nTake;
  }
  return 1;
}

WINAPI_EXPORT int WINAPI TVC_READCHARTIMED(HWND hwnd, int idComm, LPBYTE lpb, UINT wMilliseconds) {
  WORD wStart = LOWORD(GetCurrentTime());
  while ((WORD)(LOWORD(GetCurrentTime()) - wStart) < wMilliseconds)
    if (TVC_READCHAR(hwnd, idComm, lpb)) return 1;
  return 0;
}

WINAPI_EXPORT int WINAPI TVC_COMMNOTIFICATION(HWND hwnd, int idComm, UINT wNotify) {
  BYTE ab[80];
  int n;
  long cbDone = 0;
  DWORD dwStart;
  if (!(wNotify & CN_RECEIVE)) return 0;
  dwStart = GetCurrentTime();
  for (;;) {
    n = ReadComm(idComm, ab, sizeof ab);
    if (n < 0) n = -n;
    if (n > 0 && lpfnTerminalWriteString) lpfnTerminalWriteString(hwnd, (LPCSTR)ab, n, TRUE);
    cbDone += n;
    if (n <= 0 || InQueue(idComm) == 0) break;
    if (cbDone >= TVC_NOTIFY_BYTES || GetCurrentTime() - dwStart >= TVC_NOTIFY_TIME) {
      /* A steady flood: leave the rest to the next notice, so that the program
       * draws and reads its keys meanwhile. */
      PostMessage(hwnd, WM_COMMNOTIFY, (WPARAM)idComm, MAKELPARAM(CN_RECEIVE, 0));
      break;
    }
  }
  return 1;
}

int WINAPI TvcUnreadBlock(int idComm, const BYTE FAR* lpData, int cb) {
  int nLeft = wRxCount - wRxPos;
  if (cb <= 0 || !lpData) return 0;
  if (cb > TVC_RXBUFFER - nLeft) return 0;
  if (cb <= wRxPos && memcmp(abRxBuffer + wRxPos - cb, lpData, (size_t)cb) == 0) {
    /* The bytes just handed out: step back over them. */
    wRxPos = (WORD)(wRxPos - cb);
    return cb;
  }
  memmove(abRxBuffer + cb, abRxBuffer + wRxPos, (size_t)nLeft);
  memcpy(abRxBuffer, lpData, (size_t)cb);
  wRxPos = 0;
  wRxCount = (WORD)(cb + nLeft);
  return cb;
}

int WINAPI TvcReadBuffered(int idComm, LPBYTE lpBuffer, int cbMax) {
  int n;
  UINT cb;
  if (cbMax <= 0 || !lpBuffer) return 0;
  if (wRxPos >= wRxCount) {
    /* Nothing buffered: what the receive queue holds goes straight to the
     * caller, in one piece rather than a buffer's worth at a time. */
    wRxPos = 0;
    wRxCount = 0;
    cb = InQueue(idComm);
    if (cb == 0) return 0;
    if (cb > (UINT)cbMax) cb = (UINT)cbMax;
    n = ReadComm(idComm, lpBuffer, (int)cb);
    return n < 0 ? -n : n; /* an error, with the count of bytes read */
  }
  n = wRxCount - wRxPos;
  if (n > cbMax) n = cbMax;
  memcpy(lpBuffer, abRxBuffer + wRxPos, (size_t)n);
  wRxPos = (WORD)(wRxPos + n);
  return n;
}

WINAPI_EXPORT int WINAPI TVC_CLEAROUTBOUND(int idComm) { return FlushComm(idComm, 0); }

WINAPI_EXPORT int WINAPI TVC_CLEARINBOUND(int idComm) {
  FlushComm(idComm, 1);
  wRxPos = 0;
  wRxCount = 0;
  return 0;
}

WINAPI_EXPORT int WINAPI TVC_ISCHARREADY(int idComm) {
  if (wRxPos < wRxCount) return 1;
  return InQueue(idComm) != 0 ? 1 : 0;
}

/* The driver's modem-status byte lies COMM_MSR_OFFSET bytes after the event word. */
static BYTE ModemStatus(int idComm) {
  UINT FAR* lpwEvent = SetCommEventMask(idComm, EV_RXCHAR);
  if (!lpwEvent) return 0;
  return ((const BYTE FAR*)lpwEvent)[COMM_MSR_OFFSET];
}

WINAPI_EXPORT int WINAPI TVC_ISCTSACTIVE(int idComm) { return (ModemStatus(idComm) & MSR_CTS) ? 1 : 0; }

WINAPI_EXPORT int WINAPI TVC_ISDTRACTIVE(int idComm) { return (ModemStatus(idComm) & MSR_RLSD) ? 1 : 0; }

}  // extern "C"

/* The table stores every export as a FARPROC. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
MODULE_EXPORTS_BEGIN(aTvcommExports)
MODULE_EXPORT(1, "WEP", TvcWep)
MODULE_EXPORT(2, "TVC_READBLOCK", TVC_READBLOCK)
MODULE_EXPORT(3, "TVC_ISCTSACTIVE", TVC_ISCTSACTIVE)
MODULE_EXPORT(4, "TVC_CLEARINBOUND", TVC_CLEARINBOUND)
MODULE_EXPORT(5, "TVC_READCHAR", TVC_READCHAR)
MODULE_EXPORT(6, "TVC_WRITESTRING", TVC_WRITESTRING)
MODULE_EXPORT(7, "TVC_ISDTRACTIVE", TVC_ISDTRACTIVE)
MODULE_EXPORT(8, "TVC_ENABLENOTIFICATIONS", TVC_ENABLENOTIFICATIONS)
MODULE_EXPORT(10, "TVC_WRITECHAR", TVC_WRITECHAR)
MODULE_EXPORT(11, "TVC_COMMIDENTIFY", TVC_COMMIDENTIFY)
MODULE_EXPORT(12, "TVC_READCHARTIMED", TVC_READCHARTIMED)
MODULE_EXPORT(13, "TVC_ISCHARREADY", TVC_ISCHARREADY)
MODULE_EXPORT(14, "TVC_CLEAROUTBOUND", TVC_CLEAROUTBOUND)
MODULE_EXPORT(15, "TVC_OPENCONNECTION", TVC_OPENCONNECTION)
MODULE_EXPORT(16, "TVC_COMMNOTIFICATION", TVC_COMMNOTIFICATION)
MODULE_EXPORT(17, "TVC_CLOSECONNECTION", TVC_CLOSECONNECTION)
MODULE_EXPORTS_END

MODULE_IMPORTS_BEGIN(aTvcommImports)
MODULE_IMPORT_NAME("TIVOR", "TERMINAL_WRITESTRING", lpfnTerminalWriteString)
MODULE_IMPORT_NAME("TIVOR", "TVCDEBUGTRACE", lpfnTvcDebugTrace)
MODULE_IMPORTS_END

MODULE_LIBRARY("TVCOMM16", aTvcommExports, aTvcommImports, LibMain, TvcWep)
#pragma GCC diagnostic pop
