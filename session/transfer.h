// What the transfer code (ZMODEM and archive extraction) needs from the rest of the
// program: the message pump, the keyboard, the clock, the event log, the status
// dialog's fields and the files. Each is reached through a record of functions so
// that the engines run unchanged over the real program and over tests.
#pragma once

#include "win/types.h"

// File access, by DOS paths. Handles are -1 when the call failed.
typedef struct tagTRANSFERFILES {
  int (*Open)(LPCSTR lpszPath, BOOL fWrite);    // existing file, read or read/write
  int (*Create)(LPCSTR lpszPath);               // new or truncated file
  LONG (*Read)(int hf, void* lpBuf, DWORD cb);  // bytes read, -1 on error
  LONG (*Write)(int hf, const void* lpBuf, DWORD cb);
  LONG (*Seek)(int hf, LONG lOffset, int nOrigin);  // new position, -1 on error
  void (*Close)(int hf);
  BOOL (*SetFileTime)(int hf, WORD wDate, WORD wTime);
  BOOL (*Delete)(LPCSTR lpszPath);
  // Directory entry of a path: FALSE when it does not exist.
  BOOL (*FindFile)(LPCSTR lpszPath, DWORD* lpdwSize, WORD* lpwDate, WORD* lpwTime, BOOL* lpfDir);
  BOOL (*MakeDirectoryPath)(LPCSTR lpszPath);
  DWORD (*GetFreeDiskSpace)(LPCSTR lpszPath);
  // DOS date and time of "now", and of a UTC time in seconds since 1970.
  void (*UnixToDosTime)(DWORD dwUnix, WORD* lpwDate, WORD* lpwTime);
} TRANSFERFILES;

// Event-log levels of the transfer lines (all of them are comms events).
#define TLOG_MESSAGE 0
#define TLOG_WARNING 1

// The status dialog's fields, as the transfer last set them.
#define TSF_CAPTION 0x0001
#define TSF_NAME 0x0002      /* "File name:" */
#define TSF_SIZE 0x0004      /* "File size:" */
#define TSF_CPS 0x0008       /* "Chars per Second:" */
#define TSF_TIME 0x0010      /* "Transfer time:" */
#define TSF_REMAINING 0x0020 /* "Time remaining:" */
#define TSF_ERRORS 0x0040    /* "Error count:" */
#define TSF_MESSAGE 0x0080   /* "Last Message:" */
#define TSF_GAUGE 0x0100

typedef struct tagTRANSFERSTATUS {
  char szCaption[32];
  char szFileName[256];
  DWORD dwFileSize;
  DWORD dwCps;
  char szTransferTime[32];
  char szTimeRemaining[32];
  int nErrors;
  char szLastMessage[64];
  int nGauge;  // whole percent, -1 before the first update
} TRANSFERSTATUS;

typedef struct tagTRANSFERHOST {
  BOOL (*PumpMessage)(void);  // one round; FALSE when a quit was seen
  BOOL (*IsEscapeDown)(void);
  DWORD (*GetTickCount)(void);
  void (*AddEventLogItem)(int nLevel, LPCSTR lpszText);
  void (*ShowStatus)(const TRANSFERSTATUS* lpStatus, UINT wChanged);
  void (*SetInTransfer)(BOOL fInTransfer);  // fInTransfer and tool-bar buttons 2102, 2103
  void (*SetGauge)(HWND hwndGauge, int nPercent);
  // The status display: opened as a transfer starts (before the first
  // ShowStatus), closed as it ends. Null members do nothing.
  void (*OpenStatus)(BOOL fSend);
  void (*CloseStatus)(void);
} TRANSFERHOST;

// Set by the status dialog's Stop button; cleared when a transfer starts.
extern int fTransferCancel;
// 1 while a transfer runs.
extern int fInTransfer;

// The program installs its own; the defaults pump nothing, see no key, log nothing
// and have no files (every file call fails).
void SetTransferHost(const TRANSFERHOST* lpHost);
void SetTransferFiles(const TRANSFERFILES* lpFiles);
const TRANSFERHOST* GetTransferHost(void);
const TRANSFERFILES* GetTransferFiles(void);

// "%d min. %d sec." as the status dialog shows a number of seconds.
void FormatTransferTime(DWORD dwSeconds, char* lpszOut, size_t cbOut);
