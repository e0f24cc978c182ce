// The wait primitives: every online step talks to the modem and the service
// through them. Each stops as soon as nSessionState is set, and sets it when the
// user stops (a quit request while pumping), when the service stays silent past
// nReceiveTimeout, or when the carrier drops.
#pragma once

#include <windows.h>

/* 1 when ms passed with nSessionState 0. */
BOOL PumpWait(HWND hDlg, UINT wMilliseconds);
/* One received byte (shown in the terminal); 0 when nSessionState is or becomes set. */
BOOL ReadCommChar(HWND hDlg, LPBYTE lpb);
/* The 0-based index of the string that the received stream ended with, or -1. */
int WaitForStrings(HWND hDlg, int n, LPCSTR FAR* lpStrings);
/* Reads up to ch or a zero byte; 1 when it got there with nSessionState 0. */
BOOL SkipToChar(HWND hDlg, BYTE ch);
/* The command and the suffix, caret-decoded, to the port; 1 when nSessionState is 0. */
BOOL SendModemCommand(int idPort, LPCSTR lpszCommand);
/* With carrier watching on and the line connected, a lost carrier sets state 6. */
BOOL CheckCarrier(int idPort);
/* Decodes "^" codes in place ("^M" is CR, "^^" a caret, a caret at the end stays);
 * returns the decoded length ("^@" makes a zero byte inside the text). */
int DecodeCaretCodes(LPSTR lpsz);
