// The setup program.
#pragma once

#include <windows.h>

// 0 when Setup ends before the copy starts, 1 once the copy has started.
int SetupWinMain(HINSTANCE hInstance);
