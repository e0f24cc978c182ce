// Number fields of dialogs with the program's standard error box, and the text
// conversion for edit controls.
#pragma once

#include <windows.h>

// Blanks, at least one digit, blanks: *lpfOk 1 and the value; anything else (a sign,
// another character, a value beyond 32 bits) gives *lpfOk 0.
DWORD ParseLongText(LPCSTR lpszText, BOOL FAR* lpfOk);
DWORD ParseDlgLong(HWND hDlg, int nId, BOOL FAR* lpfOk);
// 1 and the value when the field holds a number within nLow..nHigh; else the error
// box, the field focused with its text selected, and 0.
BOOL GetDlgInt(HWND hDlg, int nId, WORD FAR* lpwValue, int nLow, int nHigh);
BOOL GetDlgLong(HWND hDlg, int nId, DWORD FAR* lpdwValue);
void SetDlgULong(HWND hDlg, int nId, DWORD dwValue);
void SetDlgFloat(HWND hDlg, int nId, double dValue);
BOOL GetDlgFloat(HWND hDlg, int nId, double FAR* lpdValue);
void FocusAndSelect(HWND hDlg, int nId);
BOOL SetCloseCaption(HWND hDlg, int nId);
// The text with CR LF line ends, in a block from AllocMem that may have moved; the
// old block unchanged when it cannot grow or would pass 64 KB.
LPSTR ConvertLfToCrLf(LPSTR lpText);
