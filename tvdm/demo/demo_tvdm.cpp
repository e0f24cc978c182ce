// TVDMDEMO: an MDI frame whose child is an MDI dialog window built by TVDM, a TVDM
// dialog with popup help (F2) and TVDM's message box (F3). TVDM is bound by
// ordinal, as the main program binds it.
#include <windows.h>

#include <tvdm.h>

namespace {

// Runs a small MDI program that exercises TVDM through function pointers bound by ordinal. WinMain
// initialises TVDM, registers the two window classes, creates the frame and asks the MDI client
// for one notes child, whose WM_CREATE has TVDM build its controls. The message loop takes F2 and
// F3 for itself before the MDI and dialog filters see a key. The window procedures share hInst,
// hwndFrame and hwndClient, so hInst must be set before the frame is created.
#define IDD_ASK 100
#define IDD_NOTES 101
#define IDS_NAMEHELP 300

// Each pointer's signature must agree with the function behind its ordinal in aDemoImports;
// binding by number gives the compiler nothing to check it against.
int(WINAPI* lpfnInit)(HINSTANCE);
int(WINAPI* lpfnExit)(HINSTANCE);
HWND(WINAPI* lpfnSetFrame)(HWND);
int(WINAPI* lpfnDialog)(HINSTANCE, HWND, LPCSTR, DLGPROC, LPARAM);
HWND(WINAPI* lpfnMdiDialog)(HWND, LPCSTR, const MDICREATESTRUCT*);
LRESULT(CALLBACK* lpfnDefMdiDlg)(HWND, UINT, WPARAM, LPARAM);
int(WINAPI* lpfnMsgBox)(HWND, LPCSTR, LPCSTR, UINT, UINT, TVDMMSGBOXHOOK);

HINSTANCE hInst;
HWND hwndFrame, hwndClient;

BOOL CALLBACK AskDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_TVDMHELPID:
      // A dialog procedure's return value only says whether the message was handled, so the answer
      // itself travels in DWL_MSGRESULT. Control 201 gives string id 300; any other control gives
      // 0.
      SetWindowLong(hDlg, DWL_MSGRESULT, wParam == 201 ? IDS_NAMEHELP : 0);
      return TRUE;
    case WM_TVDMHELP:
      lpfnMsgBox(hDlg, "This is where the help topic opens.", "Help", MB_OK | MB_ICONASTERISK, 0, nullptr);
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) EndDialog(hDlg, int(wParam));
      return TRUE;
  }
  return FALSE;
}

LRESULT CALLBACK NotesProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      const CREATESTRUCT* lpcs = (const CREATESTRUCT*)lParam;
      // For an MDI child, lpCreateParams points to the MDICREATESTRUCT that was sent with
      // WM_MDICREATE. Returning -1 makes the window's creation fail when TVDM cannot build the
      // dialog.
      return lpfnMdiDialog(hwnd, MAKEINTRESOURCE(IDD_NOTES), (const MDICREATESTRUCT*)lpcs->lpCreateParams) ? 0 : -1;
    }
    // lParam packs two signed changes in size. The casts to short keep the sign when the window
    // shrinks: a low word of 0xFFF6 becomes -10, not 65526.
    case WM_TVDMMOVECONTROLS: {
      // The text grows with the window; the button keeps to the bottom right.
      int dx = short(LOWORD(lParam)), dy = short(HIWORD(lParam));
      RECT rc;
      HWND hwndEdit = GetDlgItem(hwnd, 202), hwndSend = GetDlgItem(hwnd, IDOK);
      GetWindowRect(hwndEdit, &rc);
      SetWindowPos(hwndEdit, 0, 0, 0, rc.right - rc.left + dx, rc.bottom - rc.top + dy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      GetWindowRect(hwndSend, &rc);
      POINT pt = {rc.left, rc.top};
      // GetWindowRect answers in screen coordinates, while SetWindowPos places a child relative to
      // its parent's client area. The edit control above needs no conversion because only its
      // width and height are used.
      ScreenToClient(hwnd, &pt);
      SetWindowPos(hwndSend, 0, pt.x + dx, pt.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
  }
  return lpfnDefMdiDlg(hwnd, msg, wParam, lParam);
}

// F2 and F3 work wherever the focus is.
void DemoKey(UINT vk) {
  if (vk == VK_F2) lpfnDialog(hInst, hwndFrame, MAKEINTRESOURCE(IDD_ASK), AskDlgProc, 0);
  if (vk == VK_F3) {
    int r = lpfnMsgBox(hwndFrame, "Delete the selected messages? They cannot be restored afterwards.", "Tivor",
                       TVMB_YESNOALLCANCEL | MB_ICONQUESTION, TVMB_HELP, nullptr);
    lpfnMsgBox(hwndFrame,
               r == IDYES   ? "Yes."
               : r == IDNO  ? "No."
               : r == IDALL ? "All."
                            : "Cancelled.",
               "Tivor", MB_OK, 0, nullptr);
  }
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      // There is no window menu to list the children in, and child window ids count up from 3000.
      CLIENTCREATESTRUCT ccs = {0, 3000};
      // The zero size is only a start: DefFrameProc fits the client to the frame when WM_SIZE
      // arrives.
      hwndClient = CreateWindow("MDICLIENT", "", WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 0, 0, hwnd, HMENU(1),
                                hInst, &ccs);
      return hwndClient ? 0 : -1;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefFrameProc(hwnd, hwndClient, msg, wParam, lParam);
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
MODULE_IMPORTS_BEGIN(aDemoImports)
MODULE_IMPORT_ORDINAL("TVDM", 16, lpfnInit)
MODULE_IMPORT_ORDINAL("TVDM", 17, lpfnExit)
MODULE_IMPORT_ORDINAL("TVDM", 20, lpfnSetFrame)
MODULE_IMPORT_ORDINAL("TVDM", 22, lpfnDialog)
MODULE_IMPORT_ORDINAL("TVDM", 5, lpfnMdiDialog)
MODULE_IMPORT_ORDINAL("TVDM", 6, lpfnDefMdiDlg)
MODULE_IMPORT_ORDINAL("TVDM", 12, lpfnMsgBox)
MODULE_IMPORTS_END
#pragma GCC diagnostic pop
MODULE_PROGRAM("TVDMDEMO", MODULE_NO_EXPORTS, aDemoImports)

extern "C" int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow) {
  hInst = hInstance;
  // Idempotent; until the platform's start registers the standard classes itself.
  DialogRegisterClasses();
  ControlsRegisterClasses();
  // A non-zero result means failure; the program then leaves without calling lpfnExit.
  if (lpfnInit(hInstance) != 0) {
    MessageBox(0, "TVDM could not be set up.", "Tivor", MB_OK | MB_ICONEXCLAMATION);
    return 1;
  }
  WNDCLASS wc = {};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = hInstance;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = HBRUSH(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = "tvx_demoframe";
  RegisterClass(&wc);
  // The same structure is reused, so the notes class keeps the instance and cursor set for the
  // frame class.
  wc.lpfnWndProc = NotesProc;
  wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
  wc.lpszClassName = "tvx_notes";
  RegisterClass(&wc);
  hwndFrame =
      CreateWindow("tvx_demoframe", "TVDM demo: F2 dialog, F3 message box", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                   CW_USEDEFAULT, CW_USEDEFAULT, 720, 520, 0, 0, hInstance, nullptr);
  lpfnSetFrame(hwndFrame);
  ShowWindow(hwndFrame, nCmdShow);
  UpdateWindow(hwndFrame);
  MDICREATESTRUCT mcs = {"tvx_notes", "Notes", hInstance, 20, 20, 0, 0, 0, 0};
  // SendMessage returns only after the child has handled WM_CREATE, so mcs may live on the stack.
  SendMessage(hwndClient, WM_MDICREATE, 0, LPARAM(&mcs));
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_F2 || msg.wParam == VK_F3)) {
      DemoKey(UINT(msg.wParam));
      continue;
    }
    // This must come before TranslateMessage and DispatchMessage, or MDI keys such as Ctrl+F4
    // would go to the focused control as ordinary input.
    if (TranslateMDISysAccel(hwndClient, &msg)) continue;
    // MDI dialog windows run their keys through the dialog message filter.
    if (msg.message == WM_KEYDOWN && CallMsgFilter(&msg, MSGF_DIALOGBOX)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  lpfnExit(hInstance);
  // GetMessage returned 0 for WM_QUIT, whose wParam is the code given to PostQuitMessage, here 0.
  return int(msg.wParam);
}
