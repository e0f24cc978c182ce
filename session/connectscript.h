// The connect-script generator: turns the out-basket into newmes.scr, the script
// the connect run executes at the service's main prompt.
#pragma once

#include <windows.h>

#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"
#include "views/addrbook.h"

// Generator flags.
#define BCS_NONEWMESSAGES 0x0001
#define BCS_RECOVER 0x0002
#define BCS_MAILONLY 0x0004

#define IDS_UPLOADMISSING 7859
#define IDS_BINMAILSUBJECT 7501
#define IDS_BINMAILHEADER 7855
#define HELP_UPLOADMISSING 578

#define UU_LINE_BYTES 45
#define UU_PART_LINES 500
#define UU_BUFFER 31500

// What the generator takes from the settings; ReadConnectScriptSettings fills it
// from the INI file, tests set it directly.
typedef struct tagCONNECTSETTINGS {
  int nRecent;            // "recent"
  BOOL fGetParList;       // "getparlist"
  BOOL fArcScratch;       // "arcscratch"
  BOOL fUsenet;           // "usenet"
  BOOL fCcToSender;       // "cc_to_sender"
  BOOL fUuencode;         // "uencode"
  int nWordWrap;          // "wordwrap"
  char szUsenetArea[40];  // "usenetarea"
} CONNECTSETTINGS;

extern CONNECTSETTINGS csConnect;
extern BOOL fBatchClosed;
extern BOOL fClosing;
void ReadConnectScriptSettings(void);

BOOL BuildConnectScript(WORD wFlags);
BOOL IncludeScriptFile(HFILE hFile, LPCSTR lpszName);
BOOL CopyServiceScriptLine(HFILE hFile, LPCSTR lpszLine);

// The four writers.
void WriteScriptLine(HFILE hFile, LPCSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));
void WriteServiceLine(HFILE hFile, LPCSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));
void WriteBatchText(HFILE hFile, LPCSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));
void WriteFaxControl(HFILE hFile, LPCSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));

void WriteObjectText(HFILE hFile, HOBJECT hObject, BOOL fQuoted, int nWidth);
void WriteWrappedText(HFILE hFile, LPCSTR lpText, BOOL fQuoted, int nWidth);
void WriteMailCommand(HFILE hFile, LPCSTR lpTo, LPCSTR lpCc, LPCSTR lpReplyId, LPCSTR lpSubject, LPCSTR lpText,
                      BOOL fCopySelf);
void WriteBinmailNotice(HFILE hFile, BINMAILOBJ* lpRecord);
void WriteUuencodedMail(HFILE hFile, const BINMAILOBJ* lpRecord);
void UuencodeGroup(LPSTR lpOut, const BYTE* lpThree);
void WriteMailDirRequest(HFILE hFile);
LPCSTR NextListWord(LPCSTR lpList, LPSTR lpWord, int cchMax);

// 1 when a write to newmes.scr failed since the file was created.
extern BOOL fScriptWriteError;
