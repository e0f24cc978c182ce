// WinMain as a Windows program writes it: no extern "C" of its own.
#include <windows.h>

#include <cstdio>
#include <cstring>

int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, int nCmdShow) {
  if (!hInstance || hPrevInstance || !lpszCmdLine || std::strcmp(lpszCmdLine, "one two") != 0) {
    std::printf("WinMain got instance %u, previous %u, command line \"%s\"\n", unsigned(hInstance),
                unsigned(hPrevInstance), lpszCmdLine ? lpszCmdLine : "(null)");
    return 1;
  }
  return nCmdShow == 1 ? 0 : 2;
}
