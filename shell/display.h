// The display settings: the dialog size (fStdFont, with the fonts), the editors' wrap
// column, the end-of-topic beep, raw PgUp and PgDn, and auto indent.
#pragma once

#include <windows.h>

extern int nWordWrap;     // [Settings] wordwrap, 40-80
extern BOOL fAutoIndent;  // [Settings] autoindent
extern BOOL fMsgBeep;     // [Settings] msgbeep
extern BOOL fNewKeys;     // [Settings] newkeys

// Reads the settings above at start-up.
void LoadDisplaySettings();
// The Display Settings dialog (template 6206).
BOOL CALLBACK DisplaySettingsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
int DisplaySettings(HWND hwndOwner);
