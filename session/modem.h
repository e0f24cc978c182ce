// The modem: initialisation, dialling the phone list, hanging up.
#pragma once

#include <windows.h>

/* nSessionState afterwards (0: ready to dial). */
int InitModem(HWND hDlg, int idPort);
/* 0 connected (iConnectedPhone tells which entry), else nSessionState. */
int DialService(HWND hDlg, int idPort);
/* Drops DTR with carrier watching on, else escapes to command mode and hangs up. */
int HangUp(int idPort);
void ModemHangUp(int idPort);
void DropDtr(int idPort);

#define IDS_FIFOSYNTAX 7494
#define IDS_CTSLOW 7596
#define HELP_FIFOSYNTAX 548
#define HELP_CTSLOW 506
#define DIAL_PASSES 5
#define RINGS_WAITED 3
