// The Find dialog of the list windows and the text match they share with the
// message search: a substring in which "?" after the first character stands for
// any one character.
#pragma once

#include <windows.h>

// The caller's find text holds at least this many bytes; empty means no search yet.
constexpr int FINDTEXT_MAX = 100;

// Dialog 6214, run modally with the caller's find text as its parameter: 1 on OK
// (the text copied back), 0 on Cancel (the text as it was).
BOOL CALLBACK FindTextDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
int RunFindTextDialog(HWND hwndOwner, LPSTR lpszFindText);

// The position of the first match in a NUL-ended text, or -1. Without fCase only
// A-Z fold to a-z. An empty pattern never matches.
int MatchText(LPCSTR lpszText, LPCSTR lpszPattern, BOOL fCase);
// The same for a text of any length.
LONG MatchHugeText(LPCSTR lpszText, LPCSTR lpszPattern, BOOL fCase);
// The same over a counted text that need not end in NUL (a NUL in it still ends it).
LONG MatchTextSpan(LPCSTR lpText, DWORD cbText, LPCSTR lpszPattern, BOOL fCase);
