// Script templates: an installed script may ask for a text, a conference or a file
// when it is prepared; the expanded copy is numbered and queued or run.
#pragma once

#include <windows.h>

#define IDS_TEMPLATE_INPUT 8022
#define IDS_TEMPLATE_CONFLIST 8023
#define IDS_TEMPLATE_OPENFILE 8024
#define IDS_CANNOTOPENOUTPUT 7490
#define IDS_CANNOTFINDSCRIPT 7491
#define IDS_SCRIPTQUEUED 7489
#define HELP_CANNOTOPENOUTPUT 481
#define HELP_CANNOTFINDSCRIPT 482
#define HELP_SCRIPTQUEUED 480

#define TEMPLATE_LINE_MAX 199
#define EXPANDED_LINE_MAX 201

#ifndef OFN_OVERWRITEPROMPT
#define OFN_OVERWRITEPROMPT 0x00000002L
#define OFN_HIDEREADONLY 0x00000004L
#define OFN_NOCHANGEDIR 0x00000008L
#define OFN_PATHMUSTEXIST 0x00000800L
#define OFN_FILEMUSTEXIST 0x00001000L
#define OFN_CREATEPROMPT 0x00002000L
#endif

// An installed script as the script list keeps it.
typedef struct tagSCRIPTNODE {
  struct tagSCRIPTNODE FAR* lpNext;
  struct tagSCRIPTNODE FAR* lpPrev;
  char szFile[144];
  char szDescription[100];
} SCRIPTNODE, FAR* LPSCRIPTNODE;

// What the Input dialog is handed.
typedef struct tagINPUTREC {
  char szCaption[40];
  char szPrompt[100];
  LPSTR lpszAnswer;
  WORD cchMax;
} INPUTREC;

// The questions a template asks; each answers 1 after OK, 0 after Cancel. A question
// whose hook is null counts as cancelled.
typedef BOOL (*TEMPLATEINPUTPROC)(HWND hwndOwner, INPUTREC* lpInput);
typedef BOOL (*TEMPLATECONFPROC)(HWND hwndOwner, LPCSTR lpszCaption, WORD wMode, LPSTR lpszResult, int cchResult);
// lpszFilter: pairs of description and pattern, each ended by a NUL, a NUL at the end.
typedef BOOL (*TEMPLATEFILEPROC)(HWND hwndOwner, BOOL fSave, LPCSTR lpszTitle, DWORD dwFlags, LPCSTR lpszFilter,
                                 LPSTR lpszFile, int cchFile);
extern TEMPLATEINPUTPROC lpfnTemplateInput;
extern TEMPLATECONFPROC lpfnTemplateConference;
extern TEMPLATEFILEPROC lpfnTemplateFile;

BOOL ExpandScriptTemplate(HWND hwndOwner, const SCRIPTNODE* lpNode, LPSTR lpszOut, BOOL* lpfPutOnly);
BOOL IsScriptCommandLine(LPCSTR lpszLine);
BOOL QueueScript(HWND hwndOwner, const SCRIPTNODE* lpNode);
