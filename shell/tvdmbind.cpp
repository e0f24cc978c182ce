// TVDM's entries, and the help engine's door.
#include "shell/tvdmbind.h"

#include <cstdio>
#include <string>
#include <vector>

#include "res/shell.h"
#include "shell/shell.h"

// Binds TVDM's entry points by ordinal into one shared table, Tvdm, and wraps its dialog calls,
// WinHelp and ExitWindows for the rest of the program. BindTvdm has to run before the dialog
// wrappers can do anything, as they test their slot at each call. Help and exit requests are
// recorded so that tests can read them back.
TVDMENTRIES Tvdm;
int nExitWindowsRequests;

BOOL BindTvdm(HMODULE h) {
  if (!h) return FALSE;
  auto get = [h](int ord) { return reinterpret_cast<void (*)(void)>(GetProcAddress(h, MAKEINTRESOURCE(ord))); };
#define BIND(slot, ord) Tvdm.slot = reinterpret_cast<decltype(Tvdm.slot)>(get(ord))
  BIND(Init, 16);
  BIND(Exit, 17);
  BIND(SetFrame, 20);
  BIND(SysColorChange, 8);
  BIND(Dialog, 22);
  BIND(CreateDialog_, 3);
  BIND(Billboard, 18);
  BIND(CreateNoFocusDialog, 9);
  BIND(MdiDialog, 5);
  BIND(DefMdiDlgProc, 6);
  BIND(MsgBox, 12);
#undef BIND
  // Init alone decides the result, so TRUE does not promise that the other slots are filled.
  return Tvdm.Init != nullptr;
}

int ShellDialog(HWND hwndOwner, UINT idTemplate, DLGPROC lpfn, LPARAM lParam) {
  if (!Tvdm.Dialog) return -1;
  return Tvdm.Dialog(hInst, hwndOwner, MAKEINTRESOURCE(idTemplate), lpfn, lParam);
}

HWND ShellCreateDialog(HWND hwndOwner, UINT idTemplate, DLGPROC lpfn, LPARAM lParam) {
  if (!Tvdm.CreateDialog_) return 0;
  return Tvdm.CreateDialog_(hInst, hwndOwner, MAKEINTRESOURCE(idTemplate), lpfn, lParam);
}

namespace {
// Every help request, for tests.
std::vector<std::string> aHelpRequests;
}  // namespace

BOOL ShellHelp(HWND hwnd, LPCSTR lpszFile, UINT uCommand, DWORD dwData) {
  char text[200];
  std::snprintf(text, sizeof text, "%s %u %lu", lpszFile, uCommand, (unsigned long)dwData);
  // Recorded before WinHelp runs, so failed requests count too; text over 199 characters is cut.
  aHelpRequests.push_back(text);
  BOOL ok = WinHelp(hwnd, lpszFile, uCommand, dwData);
  if (!ok && uCommand != 2 /* HELP_QUIT */) {
    std::snprintf(text, sizeof text, LoadText(IDS_HELPSTANDIN), lpszFile, (unsigned long)dwData);
    SetStatusSimple(TRUE);
    SetStatusText(0xFF, text);
  }
  return ok;
}

int CountHelpRequests() { return int(aHelpRequests.size()); }
// An index out of range gives "". The pointer may go stale at the next ShellHelp, since a growing
// vector can move its strings.
LPCSTR GetHelpRequest(int i) { return i >= 0 && i < int(aHelpRequests.size()) ? aHelpRequests[size_t(i)].c_str() : ""; }

void ShellExitWindows() {
  ++nExitWindowsRequests;
  ExitWindows(0, 0);
}
