#include "sessionstate.h"

int nSessionState = 0;
WORD wOnline = ONLINE_IDLE;
int iConnectedPhone = 0;
int idSessionPort = -1;
HWND hwndTerminal = 0;
int nReceiveTimeout = 30;
