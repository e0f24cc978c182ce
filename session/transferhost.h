// Installs the program's services for the transfer code: DOS files, the serial
// driver's line, the message pump, Esc, the clock and the event log. The shell's
// part (fInTransfer and the tool-bar buttons) comes in lpShell, where null members
// do nothing; the status display (open, show, close, the gauge) is the program's
// transfer status dialog unless lpShell gives its own.
#pragma once

#include "transfer.h"

void TransferUseProgramServices(const TRANSFERHOST* lpShell);
// The dialog whose messages the pump handles during a transfer (0 for none).
void TransferSetPumpDialog(HWND hwndDlg);
