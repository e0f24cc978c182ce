// Library-wide state of TVDM, shared by its source files.
#pragma once

#include <tvdm.h>

#define TVDM_MAXTASKS 20
#define TVDM_POPUPTEXT 512

typedef struct tagHOOKENTRY {
  HTASK hTask;  // 0: free
  HHOOK hhkMsgFilter;
  HHOOK hhkCbt;
} HOOKENTRY;

extern HINSTANCE hInstLib;
extern HOOKENTRY aHookTable[TVDM_MAXTASKS];
extern BOOL fCtl3dRegistered;
extern BOOL fDialogMode;
extern HWND hwndFrameRef;
extern HINSTANCE hInstClient;

// Popup help.
extern COLORREF crPopupBack, crPopupText;
extern HFONT hfontPopup, hfontPopupBold;
extern HWND hwndPopup;
extern BOOL fLeftButtonDown;
extern char szPopupText[TVDM_POPUPTEXT];

// The current task's hook entry, or NULL.
HOOKENTRY* FindHookEntry(HTASK hTask);
BOOL RegisterPopupClass(void);
void CreatePopupFonts(void);
void DeletePopupFonts(void);
void ClosePopup(HWND hwndDialog);

// Bounds-checked reading of a Windows 3.1 dialog template.
typedef struct tagTEMPLATEREADER {
  const BYTE* lpb;
  DWORD cb;
  DWORD pos;
  BOOL fBad;
} TEMPLATEREADER;

BYTE TrByte(TEMPLATEREADER* tr);
WORD TrWord(TEMPLATEREADER* tr);
DWORD TrDword(TEMPLATEREADER* tr);
// A NUL-terminated text (or 0xFF and a 16-bit ordinal, given back as "" with *pwOrd set).
LPCSTR TrString(TEMPLATEREADER* tr, WORD* pwOrd);

// The base units of a font on the screen: average width of the 52 letters and tmHeight.
void FontBaseUnits(HFONT hfont, int* pcx, int* pcy);
