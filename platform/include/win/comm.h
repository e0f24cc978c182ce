/* The comm API: serial ports, and the network port "TELNET", as 16-bit comm ids.
 *
 * COMn and any other name listed in the platform configuration's [ports] section map
 * to host devices (a tty or a pty, or "tcp:HOST:PORT"); "TELNET" is a TCP connection
 * to the [telnet] host and port, speaking telnet unless [telnet] raw=1. A port's
 * first settings come from WIN.INI [ports] ("COM1:=9600,n,8,1"). A comm id is small
 * (0-127) and comes back in WM_COMMNOTIFY's wParam. */
#ifndef WIN_COMM_H
#define WIN_COMM_H

#include "win/types.h"

/* OpenComm errors. */
#define IE_BADID (-1)
#define IE_OPEN (-2)
#define IE_NOPEN (-3)
#define IE_MEMORY (-4)
#define IE_DEFAULT (-5)
#define IE_HARDWARE (-10)
#define IE_BYTESIZE (-11)
#define IE_BAUDRATE (-12)

/* GetCommError error bits. */
#define CE_RXOVER 0x0001
#define CE_OVERRUN 0x0002
#define CE_RXPARITY 0x0004
#define CE_FRAME 0x0008
#define CE_BREAK 0x0010
#define CE_CTSTO 0x0020
#define CE_DSRTO 0x0040
#define CE_RLSDTO 0x0080
#define CE_TXFULL 0x0100
#define CE_PTO 0x0200
#define CE_IOE 0x0400
#define CE_DNS 0x0800
#define CE_OOP 0x1000
#define CE_MODE 0x8000

/* Event word bits (SetCommEventMask, GetCommEventMask). */
#define EV_RXCHAR 0x0001
#define EV_RXFLAG 0x0002
#define EV_TXEMPTY 0x0004
#define EV_CTS 0x0008
#define EV_DSR 0x0010
#define EV_RLSD 0x0020
#define EV_BREAK 0x0040
#define EV_ERR 0x0080
#define EV_RING 0x0100
#define EV_PERR 0x0200
#define EV_CTSS 0x0400
#define EV_DSRS 0x0800
#define EV_RLSDS 0x1000

/* The modem-status byte kept COMM_MSR_OFFSET bytes after the event word that
 * SetCommEventMask returns (the bits of a UART's modem status register). */
#define COMM_MSR_OFFSET 35
#define MSR_CTS 0x10
#define MSR_DSR 0x20
#define MSR_RI 0x40
#define MSR_RLSD 0x80

/* WM_COMMNOTIFY lParam bits. */
#define CN_RECEIVE 0x0001
#define CN_TRANSMIT 0x0002
#define CN_EVENT 0x0004

#ifndef WM_COMMNOTIFY
#define WM_COMMNOTIFY 0x0044
#endif

/* EscapeCommFunction codes. */
#define SETXOFF 1
#define SETXON 2
#define SETRTS 3
#define CLRRTS 4
#define SETDTR 5
#define CLRDTR 6
#define RESETDEV 7
#define GETMAXLPT 8
#define GETMAXCOM 9

/* DCB values. */
#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

/* Baud-rate indexes that may stand in BaudRate instead of the rate. */
#define CBR_110 0xFF10
#define CBR_300 0xFF11
#define CBR_600 0xFF12
#define CBR_1200 0xFF13
#define CBR_2400 0xFF14
#define CBR_4800 0xFF15
#define CBR_9600 0xFF16
#define CBR_14400 0xFF17
#define CBR_19200 0xFF18
#define CBR_38400 0xFF1B
#define CBR_56000 0xFF1F
#define CBR_128000 0xFF23
#define CBR_256000 0xFF27

/* COMSTAT status bits. */
#define CSTF_CTSHOLD 0x01
#define CSTF_DSRHOLD 0x02
#define CSTF_RLSDHOLD 0x04
#define CSTF_XOFFHOLD 0x08
#define CSTF_XOFFSENT 0x10
#define CSTF_EOF 0x20
#define CSTF_TXIM 0x40

#pragma pack(push, 1)

/* The device control block, in its 16-bit layout (25 bytes). */
typedef struct tagDCB {
  BYTE Id;
  UINT BaudRate;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  UINT RlsTimeout;
  UINT CtsTimeout;
  UINT DsrTimeout;

  UINT fBinary : 1;
  UINT fRtsDisable : 1;
  UINT fParity : 1;
  UINT fOutxCtsFlow : 1;
  UINT fOutxDsrFlow : 1;
  UINT fDummy : 2;
  UINT fDtrDisable : 1;

  UINT fOutX : 1;
  UINT fInX : 1;
  UINT fPeChar : 1;
  UINT fNull : 1;
  UINT fChEvt : 1;
  UINT fDtrflow : 1;
  UINT fRtsflow : 1;
  UINT fDummy2 : 1;

  char XonChar;
  char XoffChar;
  UINT XonLim;
  UINT XoffLim;
  char PeChar;
  char EofChar;
  char EvtChar;
  UINT TxDelay;
} DCB, *LPDCB;

typedef struct tagCOMSTAT {
  BYTE status; /* CSTF_ bits */
  UINT cbInQue;
  UINT cbOutQue;
} COMSTAT, *LPCOMSTAT;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(DCB) == 25, "DCB keeps its 16-bit layout");
static_assert(sizeof(COMSTAT) == 5, "COMSTAT keeps its 16-bit layout");
#endif

WIN_BEGIN_DECLS

WINAPI_EXPORT int WINAPI OpenComm(LPCSTR lpszDevControl, UINT cbInQueue, UINT cbOutQueue);
WINAPI_EXPORT int WINAPI CloseComm(int idComDev);
WINAPI_EXPORT int WINAPI GetCommState(int idComDev, DCB FAR* lpdcb);
WINAPI_EXPORT int WINAPI SetCommState(const DCB FAR* lpdcb);
WINAPI_EXPORT int WINAPI BuildCommDCB(LPCSTR lpszDef, DCB FAR* lpdcb);
WINAPI_EXPORT int WINAPI ReadComm(int idComDev, void FAR* lpvBuf, int cbRead);
WINAPI_EXPORT int WINAPI WriteComm(int idComDev, const void FAR* lpvBuf, int cbWrite);
WINAPI_EXPORT int WINAPI TransmitCommChar(int idComDev, char chTransmit);
WINAPI_EXPORT int WINAPI UngetCommChar(int idComDev, char chUnget);
WINAPI_EXPORT int WINAPI GetCommError(int idComDev, COMSTAT FAR* lpStat);
WINAPI_EXPORT int WINAPI FlushComm(int idComDev, int fnQueue);
WINAPI_EXPORT LONG WINAPI EscapeCommFunction(int idComDev, int nFunction);
WINAPI_EXPORT int WINAPI SetCommBreak(int idComDev);
WINAPI_EXPORT int WINAPI ClearCommBreak(int idComDev);
WINAPI_EXPORT UINT FAR* WINAPI SetCommEventMask(int idComDev, UINT fuEvtMask);
WINAPI_EXPORT UINT WINAPI GetCommEventMask(int idComDev, int fnEvtClear);
WINAPI_EXPORT BOOL WINAPI EnableCommNotification(int idComDev, HWND hwnd, int cbWriteNotify, int cbOutQueue);

/* Platform extension: a polite pause for the loops that wait on a line. Returns when
 * the port has received bytes (idComDev -1: no port), when the message loop has
 * work, or after at most uTimeout milliseconds (never more than a short slice, so
 * that callers keep checking their own conditions). */
WINAPI_EXPORT void WINAPI PlatformWaitComm(int idComDev, UINT uTimeout);

WIN_END_DECLS

#endif
