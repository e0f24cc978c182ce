// The other program of the end-session tests. It opens one top-level window,
// says "ready", and writes each end-session message it gets on stdout.
//   endsession_peer wait            ends when the session does (SIGTERM)
//   endsession_peer exec EXE PARAMS calls ExitWindowsExec(EXE, PARAMS) at once
// Exits 0 when its message loop ended with WM_QUIT, 3 when ExitWindowsExec failed.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {
LRESULT CALLBACK PeerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_QUERYENDSESSION:
      std::printf("WM_QUERYENDSESSION\n");
      std::fflush(stdout);
      return TRUE;
    case WM_ENDSESSION:
      std::printf("WM_ENDSESSION %u\n", unsigned(w));
      std::fflush(stdout);
      return 0;
    default:
      return DefWindowProc(h, m, w, l);
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  HINSTANCE inst = PlatformStart(1, argv);
  WNDCLASS wc{};
  wc.lpfnWndProc = PeerProc;
  wc.hInstance = inst;
  wc.lpszClassName = "EndPeer";
  if (!RegisterClass(&wc)) return 100;
  if (!CreateWindow("EndPeer", "Peer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, 0, 0, inst, nullptr))
    return 101;
  std::printf("ready\n");
  std::fflush(stdout);
  if (std::strcmp(argv[1], "exec") == 0 && argc >= 4) {
    if (!ExitWindowsExec(argv[2], argv[3])) {
      PlatformShutdown();
      return 3;
    }
  }
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  std::printf("quit\n");
  PlatformShutdown();
  return 0;
}
