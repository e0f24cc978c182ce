// The host's main() for a Windows program: start the platform, then WinMain.
#include <windows.h>

int main(int argc, char** argv) {
  HINSTANCE hInstance = PlatformStart(argc, argv);
  if (!hInstance) return 1;
  int rc = WinMain(hInstance, 0, PlatformCommandLine(), 1 /* SW_SHOWNORMAL */);
  PlatformShutdown();
  return rc;
}
