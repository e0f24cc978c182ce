// ZMODEM file transfer: receive and send over the session's port.
#pragma once

#include "win/types.h"

#define ZPAD '*'
#define ZDLE 0x18
#define ZDLEE (ZDLE ^ 0x40)
#define ZBIN 'A'
#define ZHEX 'B'
#define ZBIN32 'C'

#define ZCRCE 'h'
#define ZCRCG 'i'
#define ZCRCQ 'j'
#define ZCRCW 'k'
#define ZRUB0 'l'
#define ZRUB1 'm'

#define ZRQINIT 0
#define ZRINIT 1
#define ZSINIT 2
#define ZACK 3
#define ZFILE 4
#define ZSKIP 5
#define ZNAK 6
#define ZABORT 7
#define ZFIN 8
#define ZRPOS 9
#define ZDATA 10
#define ZEOF 11
#define ZFERR 12
#define ZCRC 13
#define ZCHALLENGE 14
#define ZCOMPL 15
#define ZCAN 16
#define ZFREECNT 17
#define ZCOMMAND 18
#define ZSTDERR 19

// Events reported in place of a frame type.
#define ZERROR (-1)
#define ZTIMEOUT (-2)
#define ZNOCARRIER (-3)

// A data subpacket's end, as the receiver reports it.
#define GOTOR 0x100
#define GOTCRCE (ZCRCE | GOTOR)
#define GOTCRCG (ZCRCG | GOTOR)
#define GOTCRCQ (ZCRCQ | GOTOR)
#define GOTCRCW (ZCRCW | GOTOR)

// Receiver capabilities (ZF0 of ZRINIT).
#define CANFDX 0x01
#define CANOVIO 0x02
#define CANBRK 0x04
#define CANFC32 0x20

// The line as the transfer sees it. Read waits up to dwTimeout ms for at least one
// byte and answers the count, 0 on a time-out, -1 when the line is gone. Unread
// (may be null) puts bytes the transfer read but did not use back in front of the
// line's input, for whoever reads the line next.
typedef struct tagZMPORT {
  void* lpUser;
  int (*Read)(void* lpUser, BYTE* lpBuf, int cb, DWORD dwTimeout);
  BOOL (*Write)(void* lpUser, const BYTE* lpData, int cb);
  void (*ClearInbound)(void* lpUser);
  void (*ClearOutbound)(void* lpUser);
  BOOL (*IsCarrier)(void* lpUser);
  void (*Unread)(void* lpUser, const BYTE* lpData, int cb);
} ZMPORT;

// Finds the line behind a port id; the comm adapter installs one.
typedef const ZMPORT* (*ZMPORTLOOKUP)(int nPort);
void ZmodemSetPortLookup(ZMPORTLOOKUP lpfnLookup);

// What the transfer takes from the settings and the running session.
typedef struct tagZMSETTINGS {
  char szDownloadDir[260];
  DWORD dwBaudRate;     // bounds the header hunt
  BOOL fDtr;            // the send side ends when carrier drops
  BOOL fConnectRun;     // a connect run is in progress: never ask the user
  DWORD dwCharTimeout;  // receive side's character limit, ms (10000)
} ZMSETTINGS;
void ZmodemSetSettings(const ZMSETTINGS* lpSettings);
const ZMSETTINGS* ZmodemGetSettings(void);

// Makes an offered name a DOS file name; FALSE refuses it (the file is skipped).
typedef BOOL (*ZMMAKENAME)(LPCSTR lpszOffered, char* lpszOut, size_t cbOut, BOOL fMayAsk);
void ZmodemSetNameMaker(ZMMAKENAME lpfnMakeName);
BOOL ZmodemDefaultDosName(LPCSTR lpszOffered, char* lpszOut, size_t cbOut, BOOL fMayAsk);

int ZmodemReceive(HWND hwndOwner, int nPort, LPCSTR lpszFile, BOOL fHeaderStarted);
int ZmodemSend(HWND hwndOwner, int nPort, LPCSTR lpszFiles, int nUnused);
void ZmodemSendCancel(HWND hwndOwner, int nPort);
void ZmodemCancel(void);
void ZmodemFrameName(int nFrame);
// The name ZmodemFrameName shows; fSend selects ZCRCx or GOTCRCx for frame ends.
void ZmodemFrameText(int nFrame, BOOL fSend, char* lpszOut, size_t cbOut);

// Header and subpacket coding, for the engine and its tests.
int ZmodemHexHeader(BYTE bType, const BYTE hdr[4], BYTE* lpOut);  // bytes written
#define ZMESC_SEND 0                                              /* the send side's set */
#define ZMESC_RECEIVE 1                                           /* the receive side's: CR only after "@" */
#define ZMESC_ALLCTL 2                                            /* every control character, for a sender that asked */
int ZmodemBinHeader(BYTE bType, const BYTE hdr[4], BOOL fCrc32, int nMode, BYTE* lpOut);
int ZmodemDataSubpacket(const BYTE* lpData, int cb, BYTE bEnd, BOOL fCrc32, BYTE* lpOut);
// Room ZmodemDataSubpacket needs for cb bytes.
#define ZM_SUBPACKET_ROOM(cb) (2 * (cb) + 16)

// Reads headers and their subpackets from bytes as the receive side does, handing
// each to lpfnFrame (nEnd is 0 for a header, else the subpacket's GOTCRCx or an
// error). Stops at the end of the bytes; for tests and fuzzing of the parser.
typedef void (*ZMFRAMEFN)(void* lpUser, int nType, const BYTE hdr[4], const BYTE* lpData, int cb, int nEnd);
void ZmodemParseStream(const BYTE* lpData, int cb, ZMFRAMEFN lpfnFrame, void* lpUser);
