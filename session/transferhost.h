// Installs the program's services for the transfer code: DOS files, the serial
// driver's line, the message pump, Esc, the clock and the event log. The shell's
// part (status dialog fields, fInTransfer and the tool-bar buttons, the gauge) comes
// in lpShell; null members are left as nothing to do.
#pragma once

#include "transfer.h"

void TransferUseProgramServices(const TRANSFERHOST* lpShell);
// The dialog whose messages the pump handles during a transfer (0 for none).
void TransferSetPumpDialog(HWND hwndDlg);
