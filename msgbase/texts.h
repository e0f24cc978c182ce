// Texts by number, the program's message box, the message pump for long operations,
// messages to every MDI child, number formatting and the debug trace.
#pragma once

#include <windows.h>

#include <cstddef>

extern HINSTANCE hInst;
extern HWND hwndFrame;
extern HWND hwndMDIClient;
extern HWND hwndConfList;
extern HWND hwndActiveMdiDlg;
extern HACCEL hAccelCurrent;
extern int nHelpContext;
extern char szScratch[300];
extern BOOL fAutoMode;  // unattended: no message boxes

// At most three results of LoadText may be held at once; the fourth call reuses the
// first buffer. A missing string gives an empty text.
LPSTR LoadText(UINT uId);
// The pressed button's id. Unattended (fAutoMode), or with the answer hook set, no
// box is shown: the hook answers, else the box's default button (IDOK / the first).
int ShowMessageBox(HWND hwndOwner, int nHelp, LPCSTR lpszText, UINT uStyle);
// Tests and the unattended mode: answers every box (text, style) instead of the user.
extern int(FAR* lpfnMessageBoxAnswer)(LPCSTR lpszText, UINT uStyle, int nHelp);
// 0 when a quit request was met (it is posted again), else 1.
BOOL PumpMessage(HWND hwndDlg);
LRESULT SendToChildren(HWND hwndParent, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT BroadcastToMdiChildren(UINT uMsg, WPARAM wParam, LPARAM lParam);
LPSTR FormatThousands(DWORD dwValue, LPSTR lpszOut);

// The remembered placement of a kind of MDI window (INI text "[%u,%u,%u,%u,%d]").
struct WINPLACEMENT {
  HWND hwnd;
  DWORD dwState;  // WP_MAXIMIZED, WP_ICONIC or 0
  int16_t x, y, cx, cy;
};
constexpr DWORD WP_MAXIMIZED = 0x01000000;
constexpr DWORD WP_ICONIC = 0x20000000;
// Keeps the last normal position and size; the state follows the window.
void RecordWindowPlacement(HWND hwnd, WINPLACEMENT* lpwp);
// The attention signal: a beep, or six flashes of the frame when WIN.INI says beep=no.
void BeepOrFlash();
BOOL CALLBACK EndWithCommandDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CommonDialogHelpHook(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Bounded formatting into a caller's buffer (the text is cut to fit).
int FormatText(LPSTR lpszOut, size_t cbOut, LPCSTR lpszFormat, ...);
