// RunProgramAndWait: WinExec, the started task found in the task list, and a wait
// in the message loop until the task-exit notice arrives at a hidden window.
#include "session/runwait.h"

#include <toolhelp.h>

namespace {

const char kClass[] = "WinExecWaitClass";
HTASK hWaitTask;
HWND hwndWait;

void EndWait(FARPROC lpfn, bool fRegistered) {
  if (fRegistered) NotifyUnRegister(0);
  if (lpfn) FreeProcInstance(lpfn);
  if (hwndWait) DestroyWindow(hwndWait);
  hwndWait = 0;
  hWaitTask = 0;
}

}  // namespace

BOOL WINAPI WINEXECWAITNOTIFYPROC(WORD wID, DWORD dwData) {
  if (wID == NFY_EXITTASK && hWaitTask && GetCurrentTask() == hWaitTask && hwndWait)
    PostMessage(hwndWait, WM_USER, WPARAM(dwData & 0xFF), 0);
  return 0;
}

int16_t RunProgramAndWait(LPCSTR lpszCmdLine, int nCmdShow, HINSTANCE hInstance) {
  if (hWaitTask || hwndWait) return RPW_BUSY;
  WNDCLASS had;
  if (!GetClassInfo(hInstance, kClass, &had)) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = hInstance;
    wc.lpszClassName = kClass;
    // Registered on the first call and kept for the program's life.
    if (!RegisterClass(&wc)) return RPW_NOCLASS;
  }
  hwndWait = CreateWindow(kClass, "", 0, 0, 0, 0, 0, 0, 0, hInstance, nullptr);
  if (!hwndWait) return RPW_NOWINDOW;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
  FARPROC lpfn = MakeProcInstance(FARPROC(WINEXECWAITNOTIFYPROC), hInstance);
  BOOL fRegistered = NotifyRegister(0, LPFNNOTIFYCALLBACK(lpfn), NF_NORMAL);
#pragma GCC diagnostic pop
  if (!fRegistered) {
    EndWait(lpfn, false);
    return RPW_NONOTIFY;
  }
  UINT uInst = WinExec(lpszCmdLine, UINT(nCmdShow));
  if (uInst < 32) {
    EndWait(lpfn, true);
    return int16_t(RPW_EXECFAILED - int(uInst));
  }
  TASKENTRY te{};
  te.dwSize = sizeof te;
  for (BOOL f = TaskFirst(&te); f; f = TaskNext(&te)) {
    if (UINT(ULONG_PTR(te.hInst)) == uInst) {
      hWaitTask = te.hTask;
      break;
    }
  }
  if (!hWaitTask) {
    EndWait(lpfn, true);
    return RPW_NOTASK;
  }
  int16_t nResult = 0;
  for (;;) {
    MSG msg;
    if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      // Nothing to do until a message, a timer or the task's end arrives.
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      nResult = RPW_QUIT;
      break;
    }
    if (msg.hwnd == hwndWait && msg.message == WM_USER) {
      nResult = int16_t(msg.wParam & 0xFF);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  EndWait(lpfn, true);
  return nResult;
}
