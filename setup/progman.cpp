// The DDE client of Program Manager: one conversation, each command awaited
// with a time-out, ended with a terminate.
#include "setup/progman.h"

#include <dde.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "setup/copyengine.h"
#include "setup/setupinf.h"
#include "shell/controls/controls.h"

// Creates Program Manager groups and items by sending DDE commands from a hidden window and
// waiting for each answer. The window procedure and the waiting loop share the state below: the
// procedure records who answered and how, and the loop reads that after dispatching the message.
// The client window must exist before a conversation is opened. The first group opens the
// conversation, later commands reuse it, and closing it enables the server's window again. Text
// from setup.inf is checked before it goes into a command.
DWORD dwProgmanTimeout = 30000;

namespace {

constexpr UINT kWaitTimer = 0x5E7;
HWND hwndDde;
// The server's window while a conversation is open, else 0. The command functions test it before
// sending.
HWND hwndServer;
// Tells the two kinds of WM_DDE_ACK apart: the answer to an initiate, whose lParam holds atoms,
// and the answer to a command, whose lParam holds a status.
BOOL fInitiating;
WORD wAckStatus;
BOOL fServerGone;
BOOL fTerminateSent;
HWND hwndClosing;

LRESULT CALLBACK DdeClientWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DDE_ACK:
      if (fInitiating) {
        HWND hwndFrom = HWND(wParam);
        // Only one conversation: an earlier answer is ended.
        if (hwndServer && hwndServer != hwndFrom) PostMessage(hwndServer, WM_DDE_TERMINATE, WPARAM(hwnd), 0);
        hwndServer = hwndFrom;
        // The atoms in this answer belong to the receiver, which has to delete them.
        GlobalDeleteAtom(ATOM(LOWORD(lParam)));
        GlobalDeleteAtom(ATOM(HIWORD(lParam)));
      } else {
        // Just the acknowledge bit is kept, so a busy or negative answer reads as 0.
        wAckStatus = WORD(LOWORD(lParam) & DDE_FACK);
      }
      return 0;
    case WM_DDE_TERMINATE:
      // Answered, unless it answers the terminate this window sent.
      if (!(fTerminateSent && HWND(wParam) == hwndClosing))
        PostMessage(HWND(wParam), WM_DDE_TERMINATE, WPARAM(hwnd), 0);
      if (HWND(wParam) == hwndServer) {
        fServerGone = TRUE;
        hwndServer = 0;
      }
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// The program path: the Windows or install directory, and the part of the
// field after its last "\", "/" or ":" before its first blank.
std::string ItemPath(const char* field) {
  char szDir[261];
  bool windows = field[0] == '@';
  if (windows)
    GetWindowsDirectory(szDir, sizeof szDir);
  else
    lstrcpyn(szDir, szInstallDir, sizeof szDir);
  std::string f = windows ? field + 1 : field;
  size_t blank = f.find(' ');
  // The directory is cut off only ahead of the first blank, so slashes in the arguments survive.
  // With Windows in C:\WINDOWS, "@SYS\EDIT.EXE C:\A.TXT" becomes "C:\WINDOWS\EDIT.EXE C:\A.TXT".
  size_t cut = f.substr(0, blank).find_last_of("\\/:");
  std::string rest = cut == std::string::npos ? f : f.substr(cut + 1);
  return std::string(szDir) + "\\" + rest;
}

}  // namespace

// A null pointer is refused, while an empty text passes, as an item without an icon file needs.
BOOL IsDdeSafeText(LPCSTR lpsz) { return lpsz && strpbrk(lpsz, "\"()[],") == nullptr; }

HWND CreateDdeWindow(HINSTANCE hInstance, HINSTANCE hPrevInstance) {
  // A previous instance has already registered the class.
  if (!hPrevInstance) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DdeClientWndProc;
    wc.hInstance = hInstance;
    wc.lpszClassName = "ddeClass";
    RegisterClass(&wc);
  }
  hwndDde = CreateWindow("ddeClass", "", WS_OVERLAPPED, 0, 0, 0, 0, 0, 0, hInstance, nullptr);
  return hwndDde;
}

void DestroyDdeWindow(void) {
  if (hwndDde) DestroyWindow(hwndDde);
  hwndDde = 0;
  hwndServer = 0;
}

void WriteProgmanWindow(void) {
  HDC hdc = GetDC(0);
  int w = GetDeviceCaps(hdc, HORZRES), h = GetDeviceCaps(hdc, VERTRES);
  ReleaseDC(0, hdc);
  char szValue[64];
  // On a 640 by 480 screen this writes "64 48 576 384 1".
  wsprintf(szValue, "%d %d %d %d 1", w / 10, h / 10, w - w / 10, h - 2 * (h / 10));
  WritePrivateProfileString("Settings", "Window", szValue, "progman.ini");
}

HWND ProgmanInitiate(LPCSTR lpszApplication, LPCSTR lpszTopic) {
  ATOM aApp = GlobalAddAtom(lpszApplication), aTopic = GlobalAddAtom(lpszTopic);
  auto broadcast = [&]() {
    fInitiating = TRUE;
    // SendMessage returns only after the windows have handled the initiate, so the answers reach
    // the window procedure while fInitiating is still set. Posting here would break that.
    SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, WPARAM(hwndDde), MAKELPARAM(aApp, aTopic));
    fInitiating = FALSE;
  };
  hwndServer = 0;
  fServerGone = FALSE;
  broadcast();
  // Without an answer the application is started and asked once more. If that fails too, the
  // result is 0.
  if (!hwndServer && WinExec(lpszApplication, SW_SHOWNORMAL) >= 32) broadcast();
  GlobalDeleteAtom(aApp);
  GlobalDeleteAtom(aTopic);
  return hwndServer;
}

UINT ProgmanWaitAck(HWND hwndServerWait) {
  // The wait is capped at 60 seconds, however large dwProgmanTimeout is.
  SetTimer(hwndDde, kWaitTimer, UINT(dwProgmanTimeout > 60000 ? 60000 : dwProgmanTimeout), nullptr);
  UINT result = 0;
  MSG msg;
  for (;;) {
    if (!GetMessage(&msg, 0, 0, 0)) {
      PostQuitMessage(int(msg.wParam));  // Setup is to end: the quit stays for its own loop
      break;
    }
    if (msg.message == WM_TIMER && msg.hwnd == hwndDde && msg.wParam == kWaitTimer) break;  // no answer
    TranslateMessage(&msg);
    // Dispatching comes before the tests below because the window procedure sets wAckStatus, which
    // is read next. Messages for Setup's other windows are handled here too, so their code can run
    // during a wait.
    DispatchMessage(&msg);
    if (msg.hwnd == hwndDde && HWND(msg.wParam) == hwndServerWait) {
      if (msg.message == WM_DDE_ACK) {
        result = wAckStatus;
        break;
      }
      if (msg.message == WM_DDE_DATA) {
        result = 1;
        break;
      }
      if (msg.message == WM_DDE_TERMINATE) break;
    }
  }
  KillTimer(hwndDde, kWaitTimer);
  return result;
}

UINT ProgmanExecute(HWND hwndServerTo, LPCSTR lpszCommand) {
  if (!hwndServerTo) return 0;
  DWORD cb = DWORD(strlen(lpszCommand) + 1);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, cb);
  if (!h) return 0;
  memcpy(GlobalLock(h), lpszCommand, cb);
  GlobalUnlock(h);
  UINT result = 0;
  wAckStatus = 0;
  // The server reads the command from the shared block, so the block is freed only after the wait.
  if (PostMessage(hwndServerTo, WM_DDE_EXECUTE, WPARAM(hwndDde), MAKELPARAM(0, h)))
    result = ProgmanWaitAck(hwndServerTo);
  GlobalFree(h);
  return result;
}

HWND CreateProgmanGroup(LPCSTR lpszGroup) {
  if (!hwndServer) {
    if (!ProgmanInitiate("PROGMAN", "PROGMAN")) return 0;
    BringWindowToTop(hwndServer);
    ShowWindow(hwndServer, SW_RESTORE);
    // Takes mouse and keyboard input from the server's window until CloseProgmanConnection enables
    // it again, so each path that gets here must end with that call.
    EnableWindow(hwndServer, FALSE);
  }
  // The result stands for the conversation, not the group: it is nonzero even when the name is
  // refused or the command fails.
  if (!IsDdeSafeText(lpszGroup)) return hwndServer;  // refused: never put in a command
  char szCommand[300];
  wsprintf(szCommand, "[creategroup(%s)]", lpszGroup);
  ProgmanExecute(hwndServer, szCommand);
  return hwndServer;
}

UINT AddProgmanItem(LPCSTR lpszTitle, LPCSTR lpszPath, LPCSTR lpszIconFile, int nIconIndex) {
  if (!hwndServer) return 0;
  LPCSTR icon = lpszIconFile ? lpszIconFile : "";
  if (!IsDdeSafeText(lpszTitle) || !IsDdeSafeText(lpszPath) || !IsDdeSafeText(icon)) return 0;
  std::string replace = std::string("[replaceitem(") + lpszTitle + ")]";
  // Removes an item of the same title, so that running Setup again leaves no duplicate. The result
  // is ignored because there may be no such item yet.
  ProgmanExecute(hwndServer, replace.c_str());
  char szIndex[16];
  wsprintf(szIndex, "%d", nIconIndex);
  // Without an icon file its place stays empty, as in [additem(C:\APP\A.EXE,"Notes",,0)].
  std::string add = std::string("[additem(") + lpszPath + ",\"" + lpszTitle + "\"," + icon + "," + szIndex + ")]";
  return ProgmanExecute(hwndServer, add.c_str());
}

UINT MinimiseProgmanGroup(LPCSTR lpszGroup) {
  if (!hwndServer || !IsDdeSafeText(lpszGroup)) return 0;
  std::string cmd = std::string("[showgroup(") + lpszGroup + ", 2)]";
  return ProgmanExecute(hwndServer, cmd.c_str());
}

void ReactivateProgmanGroup(void) {
  if (!hwndServer) return;
  char szField[128];
  for (LPCSTR line = FindInfSection(nullptr, "progman.groups"); line; line = NextInfLine(line)) {
    // Field 3 marks a group to be left open. The first line that has it decides, and creategroup
    // on an existing group activates it.
    if (!GetInfField(line, 3, szField, sizeof szField) || !szField[0]) continue;
    GetInfField(line, 1, szField, sizeof szField);
    if (IsDdeSafeText(szField)) {
      std::string cmd = std::string("[creategroup(") + szField + ")]";
      ProgmanExecute(hwndServer, cmd.c_str());
    }
    return;
  }
}

int CloseProgmanConnection(void) {
  if (!hwndServer) return 0;
  // Kept in a local because a terminate arriving during the waits below sets hwndServer to 0.
  HWND hwnd = hwndServer;
  EnableWindow(hwnd, TRUE);
  ProgmanExecute(hwnd, "[exitprogman(1)]");
  // The conversation is ended unless the server has ended it; its answer is
  // awaited so that it cannot reach a later conversation.
  if (!fServerGone && IsWindow(hwnd) && PostMessage(hwnd, WM_DDE_TERMINATE, WPARAM(hwndDde), 0)) {
    // Setting this after the post is early enough: the answer is dispatched only inside
    // ProgmanWaitAck. It stops the window procedure from answering an answer.
    fTerminateSent = TRUE;
    hwndClosing = hwnd;
    ProgmanWaitAck(hwnd);
    fTerminateSent = FALSE;
    hwndClosing = 0;
  }
  hwndServer = 0;
  return 1;
}

int BuildProgmanGroups(HWND hwndOwner, LPCSTR lpszSection) {
  WriteProgmanWindow();
  LPCSTR first = FindInfSection(nullptr, lpszSection);
  if (!first) return 0;
  HWND hwndGauge = hwndCopyProgress ? GetDlgItem(hwndCopyProgress, 100) : 0;
  if (hwndGauge) {
    SendMessage(hwndGauge, GGM_SETPOS, 0, 0);
    // The range is the number of group lines, and each line moves the gauge one step even when its
    // group is skipped.
    SendMessage(hwndGauge, GGM_SETRANGE, CountInfLines(first), 0);
  }
  char szGroup[128], szItems[128], szField[260];
  for (LPCSTR line = first; line; line = NextInfLine(line)) {
    GetInfField(line, 1, szGroup, sizeof szGroup);
    GetInfField(line, 2, szItems, sizeof szItems);
    // Items go into the active group, so those of a refused group are skipped rather than added to
    // the one before it.
    if (CreateProgmanGroup(szGroup) && IsDdeSafeText(szGroup)) {
      for (LPCSTR item = FindInfSection(nullptr, szItems); item; item = NextInfLine(item)) {
        char szTitle[128], szIcon[260];
        GetInfField(item, 1, szTitle, sizeof szTitle);
        GetInfField(item, 2, szField, sizeof szField);
        GetInfField(item, 3, szIcon, sizeof szIcon);
        char szIndex[16];
        GetInfField(item, 4, szIndex, sizeof szIndex);
        std::string path = ItemPath(szField);
        AddProgmanItem(szTitle, path.c_str(), szIcon[0] ? szIcon : nullptr, atoi(szIndex));
      }
    }
    if (hwndGauge) SendMessage(hwndGauge, GGM_DELTAPOS, 1, 0);
  }
  // A second pass, once the groups are filled, minimises those whose field 3 is empty.
  for (LPCSTR line = first; line; line = NextInfLine(line)) {
    if (GetInfField(line, 3, szField, sizeof szField) && szField[0]) continue;
    GetInfField(line, 1, szGroup, sizeof szGroup);
    MinimiseProgmanGroup(szGroup);
  }
  ReactivateProgmanGroup();
  CloseProgmanConnection();
  return 1;
}
