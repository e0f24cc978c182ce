// The import filter's reader: the line reader, the header parsers and the line
// machine over one message file, storing through the program's exports. One source
// builds the three filters; FILTER_KIND chooses the texts and the walk.
#pragma once

#include <tivor.h>

#define FILTER_MOOND1 1
#define FILTER_BK1 2
#define FILTER_BK2 3

#define FILTER_LINE_MAX 140

// The reader over one file: lines end at CR LF, LF or CR; a line longer than
// FILTER_LINE_MAX comes back in pieces; a last line without a line end counts.
typedef struct tagLINEREADER {
  char FAR* lpBuffer;
  char FAR* lpNext;
  WORD cbBuffer;
  DWORD dwFileSize;
  DWORD dwConsumed;
  DWORD cbLeft;  // bytes still in the buffer
  BOOL fEof;     // nothing more to read from the file
  BOOL fSkipLf;  // the last line ended at a CR whose LF is still to come
} LINEREADER, FAR* LPLINEREADER;

// What one message carries while it is collected.
typedef struct tagFILTERMSG {
  char szConference[16];
  char szTopic[79];
  DWORD dwNumber;
  DWORD dwCommentTo;
  DWORD dwLength;
  char szTitle[81];
  char szAuthor[101];
  DATEREC date;
  TIMEREC time;
  BOOL fTitleFromText;
  BOOL fScanInReplyTo;
  BOOL fPending;
  HGLOBAL hText;
  char FAR* lpText;
  DWORD cbText;
  DWORD dwTextLength;
  DWORD dwCounted;
} FILTERMSG;

// The calls the reader makes into the program, bound by ordinal by the module.
typedef struct tagFILTERAPI {
  HCONF(WINAPI* lpfnCreateConference)(LPCSTR);
  HCONF(WINAPI* lpfnOpenConference)(LPCSTR);
  HCONF(WINAPI* lpfnGetConference)(HCONF);
  LPSTR(WINAPI* lpfnGetConferenceName)(HCONF);
  HTOPIC(WINAPI* lpfnCreateTopic)(HCONF, LPCSTR);
  HTOPIC(WINAPI* lpfnOpenTopic)(HCONF, LPCSTR);
  int(WINAPI* lpfnCreateMsg)(HTOPIC, HMSG FAR*, DWORD, DWORD, LPCSTR, LPCSTR, LPCSTR, const DATEREC FAR*,
                             const TIMEREC FAR*, const char _huge*, DWORD);
  BOOL(WINAPI* lpfnMarkMsgRead)(HMSG, WORD);
  void(WINAPI* lpfnLockTopic)(HTOPIC);
  void(WINAPI* lpfnUnlockTopic)(HTOPIC);
  void(WINAPI* lpfnMarkMsgPriority)(HMSG, WORD);
} FILTERAPI;

// One run's settings and counts.
typedef struct tagFILTERRUN {
  char szNickname[41];
  BOOL fMarkRead;
  BOOL fAbort;
  BOOL fQuit;  // a WM_QUIT met while importing, posted again at the end
  int nQuitCode;
  HWND hwndStatus;  // the progress dialog, or 0
  DWORD dwStored;
  DWORD dwDropped;
  DWORD dwUnreadable;
} FILTERRUN;

extern FILTERAPI FilterApi;
extern FILTERRUN FilterRun;

void FilterResetRun(void);
// Lets go of the topic the run kept loaded; at the end of every run.
void FilterReleaseTopic(void);
BOOL ReadLine(LPLINEREADER lpReader, HFILE hFile, LPSTR lpszLine);
int ImportFolder(HWND hwndOwner, LPCSTR lpszFolder);
int ReadMessageFile(HWND hwndOwner, LPCSTR lpszFile);
void WalkFolders(HWND hwndOwner, LPCSTR lpszFolder);
