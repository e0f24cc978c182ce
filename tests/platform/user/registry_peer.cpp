// The other program of the registry tests: opens a top-level window of class
// "PeerFrame", says "ready" on stdout, and answers what the test sends.
//   WM_COMMAND id (lParam 0): answers id + 1000; id 7 also posts WM_COMMAND 42
//   to the window of class argv[1] in the test's session.
//   WM_QUERYENDSESSION: answers FALSE (it refuses to end).
// Exits with the number of WM_COMMAND messages it got once its window is gone.
#include <windows.h>

#include <cstdio>
#include <unistd.h>

namespace {
int g_commands = 0;
const char* g_testClass = "TestWnd";

LRESULT CALLBACK PeerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_COMMAND:
      ++g_commands;
      if (w == 7) {
        HWND test = FindWindow(g_testClass, nullptr);
        PostMessage(test, WM_COMMAND, 42, 0);
      }
      return LRESULT(w) + 1000;
    case WM_QUERYENDSESSION:
      return FALSE;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(h, m, w, l);
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_testClass = argv[1];
  setenv("TIVOR_SCREEN", "headless", 1);
  HINSTANCE inst = PlatformStart(1, argv);
  WNDCLASS wc{};
  wc.lpfnWndProc = PeerProc;
  wc.hInstance = inst;
  wc.lpszClassName = "PeerFrame";
  if (!RegisterClass(&wc)) return 100;
  HWND h =
      CreateWindow("PeerFrame", "Peer Title", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, 0, 0, inst, nullptr);
  if (!h) return 101;
  printf("ready\n");
  fflush(stdout);
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  PlatformShutdown();
  return g_commands;
}
