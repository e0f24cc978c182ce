// The Assign Button dialog: what the spare tool bar button runs, an add-on
// utility or an external program, with a preview of the button's picture.
#include <commdlg.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "res/controls.h"
#include "shell/controls/toolbar.h"
#include "tivor.h"

// The bar's hooks (toolbar.cpp).
const TOOLBARHOOKS& ToolbarHooksInUse();

namespace {

// Characters without the ending zero, which is why the buffers below add 1.
constexpr int kCommandLineMax = 260;

// Lives on the stack of AssignToolButton while the modal dialog runs. The slot is borrowed and
// written only by Finish; the preview bitmap belongs to this state until Finish hands it to the
// slot.
struct ASSIGNSTATE {
  TOOLSLOT* lpSlot;
  HBITMAP hbmPreview;
};

// The add-on utilities as the program lists them: the installed tools that
// have a version record, by library base name.
int FillAddons(HWND hwndList) {
  const TOOLBARHOOKS& hooks = ToolbarHooksInUse();
  char name[16];
  // The hook replaces the program's own list: when it is set but yields nothing, the module is not
  // asked.
  if (hooks.pfnEnumAddon) {
    for (int i = 0; hooks.pfnEnumAddon(i, name, sizeof name); ++i) SendMessage(hwndList, LB_ADDSTRING, 0, LPARAM(name));
  } else if (HMODULE prog = GetModuleHandle("TIVOR")) {
    using ENUM = HTOOL(WINAPI*)(HTOOL, LPTOOLINFO);
    // Export looked up by ordinal 101. If it is missing, the loop below starts with a null handle
    // and adds nothing.
    auto lpfnEnum = reinterpret_cast<ENUM>(reinterpret_cast<void (*)()>(GetProcAddress(prog, MAKEINTRESOURCE(101))));
    TOOLINFO info{};
    for (HTOOL h = lpfnEnum ? lpfnEnum(0, &info) : 0; h; h = lpfnEnum(h, &info)) {
      if (info.dwFlags) {
        ToolbarAddonBaseName(info.szFileName, name, sizeof name);
        if (name[0]) SendMessage(hwndList, LB_ADDSTRING, 0, LPARAM(name));
      }
      // Cleared before each further call, so that no field of the previous tool can pass for one
      // of the next.
      info = TOOLINFO{};
    }
  }
  return int(SendMessage(hwndList, LB_GETCOUNT, 0, 0));
}

bool AddonChosen(HWND hDlg) { return IsDlgButtonChecked(hDlg, IDC_AB_ADDON) != 0; }

// The current choice: the slot type and its text; FALSE when nothing usable
// is chosen yet.
BOOL Choice(HWND hDlg, int* pnType, char* lpBuf, int cbBuf) {
  lpBuf[0] = 0;
  if (AddonChosen(hDlg)) {
    *pnType = TOOL_ADDON;
    HWND list = GetDlgItem(hDlg, IDC_AB_ADDONS);
    int sel = int(SendMessage(list, LB_GETCURSEL, 0, 0));
    // The length excludes the ending zero, so a length equal to cbBuf would already be one byte
    // too long.
    if (sel < 0 || SendMessage(list, LB_GETTEXTLEN, WPARAM(sel), 0) >= cbBuf) return FALSE;
    SendMessage(list, LB_GETTEXT, WPARAM(sel), LPARAM(lpBuf));
  } else {
    *pnType = TOOL_PROGRAM;
    char text[kCommandLineMax + 1];
    GetDlgItemText(hDlg, IDC_AB_COMMANDLINE, text, sizeof text);
    const char* p = text;
    while (*p == ' ') ++p;
    // Only spaces are trimmed: "  a.exe " gives n = 5 and the text "a.exe". A line of nothing but
    // spaces ends with n = 0 and counts as no choice.
    size_t n = strlen(p);
    while (n && p[n - 1] == ' ') --n;
    if (int(n) >= cbBuf) return FALSE;
    memcpy(lpBuf, p, n);
    lpBuf[n] = 0;
  }
  return lpBuf[0] != 0;
}

// Must run after every change of the choice: it sets which controls and whether OK are enabled,
// and rebuilds the preview that Finish later passes on. Without a usable choice the preview is
// null and DrawPreview paints only the grey ground.
void Refresh(HWND hDlg, ASSIGNSTATE* st) {
  const bool addon = AddonChosen(hDlg);
  EnableWindow(GetDlgItem(hDlg, IDC_AB_ADDONS), addon);
  EnableWindow(GetDlgItem(hDlg, IDC_AB_COMMANDLINE), !addon);
  EnableWindow(GetDlgItem(hDlg, IDC_AB_BROWSE), !addon);
  int type = 0;
  char text[kCommandLineMax + 1];
  BOOL ok = Choice(hDlg, &type, text, sizeof text);
  EnableWindow(GetDlgItem(hDlg, IDOK), ok);
  if (st->hbmPreview) DeleteObject(st->hbmPreview);
  st->hbmPreview = ok ? MakeToolButtonBitmap(hDlg, type, text) : 0;
  InvalidateRect(GetDlgItem(hDlg, IDC_AB_PREVIEW), nullptr, TRUE);
}

void DrawPreview(const DRAWITEMSTRUCT* d, HBITMAP hbm) {
  HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
  FillRect(d->hDC, &d->rcItem, grey);
  DeleteObject(grey);
  if (!hbm) return;
  HDC mem = CreateCompatibleDC(d->hDC);
  HGDIOBJ old = SelectObject(mem, hbm);
  // Adding both edges centres the picture even if the rectangle does not start at 0: edges 10 and
  // 70 with a picture 24 wide would give (80 - 24) / 2 = 28, leaving 18 on each side.
  int x = (d->rcItem.left + d->rcItem.right - TOOL_CXGLYPH) / 2;
  int y = (d->rcItem.top + d->rcItem.bottom - TOOL_CYGLYPH) / 2;
  BitBlt(d->hDC, x, y, TOOL_CXGLYPH, TOOL_CYGLYPH, mem, 0, 0, SRCCOPY);
  // The bitmap must leave the DC here, since Refresh deletes it at the next change and a selected
  // bitmap cannot be deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
}

void Browse(HWND hDlg) {
  char file[kCommandLineMax + 1] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hDlg;
  // The literal's own ending zero supplies the second zero that closes the filter list.
  ofn.lpstrFilter = "Programs (*.exe)\0*.exe\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = "External Program";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  if (!GetOpenFileName(&ofn)) return;
  // Setting the text makes the edit control send EN_CHANGE, and that runs Refresh.
  SetDlgItemText(hDlg, IDC_AB_COMMANDLINE, file);
  SetFocus(GetDlgItem(hDlg, IDC_AB_COMMANDLINE));
}

BOOL Finish(HWND hDlg, ASSIGNSTATE* st) {
  int type = 0;
  char text[kCommandLineMax + 1];
  if (!Choice(hDlg, &type, text, sizeof text)) return FALSE;
  size_t n = strlen(text);
  // Copied before the slot is touched, so a failed allocation leaves the slot as it was and the
  // dialog open. The slot's text comes from malloc and must be released with free.
  LPSTR copy = static_cast<LPSTR>(malloc(n + 1));
  if (!copy) return FALSE;
  memcpy(copy, text, n + 1);
  TOOLSLOT& s = *st->lpSlot;
  s = TOOLSLOT{};
  s.wType = WORD(type);
  s.lpszText = copy;
  s.hBitmap = st->hbmPreview;
  s.wEnabled = 1;
  // The slot owns the bitmap now; without this, WM_DESTROY would delete the picture the button
  // uses.
  st->hbmPreview = 0;
  return TRUE;
}

}  // namespace

BOOL CALLBACK AssignButtonDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG has set the property, hence the tests of st
  // below.
  ASSIGNSTATE* st = reinterpret_cast<ASSIGNSTATE*>(GetProp(hDlg, "AssignButton"));
  switch (uMsg) {
    case WM_INITDIALOG: {
      st = reinterpret_cast<ASSIGNSTATE*>(lParam);
      SetProp(hDlg, "AssignButton", LONG_PTR(st));
      SendDlgItemMessage(hDlg, IDC_AB_COMMANDLINE, EM_LIMITTEXT, kCommandLineMax, 0);
      HWND list = GetDlgItem(hDlg, IDC_AB_ADDONS);
      if (FillAddons(list) > 0) {
        SendMessage(list, LB_SETCURSEL, 0, 0);
        CheckRadioButton(hDlg, IDC_AB_ADDON, IDC_AB_PROGRAM, IDC_AB_ADDON);
        // Called directly because setting the selection and the radio buttons from code sends no
        // notification.
        Refresh(hDlg, st);
        SetFocus(list);
      } else {
        EnableWindow(GetDlgItem(hDlg, IDC_AB_ADDON), FALSE);
        CheckRadioButton(hDlg, IDC_AB_ADDON, IDC_AB_PROGRAM, IDC_AB_PROGRAM);
        Refresh(hDlg, st);
        SetFocus(GetDlgItem(hDlg, IDC_AB_COMMANDLINE));
      }
      return FALSE;  // the focus is set
    }
    case WM_DRAWITEM:
      if (st && reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->CtlID == IDC_AB_PREVIEW) {
        DrawPreview(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), st->hbmPreview);
        return TRUE;
      }
      break;
    case WM_COMMAND:
      if (!st) break;
      // The id is the whole wParam and the notification the high word of lParam, as 16-bit Windows
      // packs them.
      switch (wParam) {
        case IDC_AB_ADDON:
        case IDC_AB_PROGRAM:
          if (HIWORD(lParam) == BN_CLICKED) {
            CheckRadioButton(hDlg, IDC_AB_ADDON, IDC_AB_PROGRAM, int(wParam));
            Refresh(hDlg, st);
          }
          return TRUE;
        case IDC_AB_ADDONS:
          if (HIWORD(lParam) == LBN_SELCHANGE) Refresh(hDlg, st);
          if (HIWORD(lParam) == LBN_DBLCLK && Finish(hDlg, st)) EndDialog(hDlg, IDOK);
          return TRUE;
        case IDC_AB_COMMANDLINE:
          if (HIWORD(lParam) == EN_CHANGE) Refresh(hDlg, st);
          return TRUE;
        case IDC_AB_BROWSE:
          Browse(hDlg);
          return TRUE;
        case IDOK:
          if (Finish(hDlg, st)) EndDialog(hDlg, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(hDlg, IDCANCEL);
          return TRUE;
      }
      break;
    case WM_DESTROY:
      // Still set after Cancel; after a successful Finish it is already null.
      if (st && st->hbmPreview) DeleteObject(st->hbmPreview);
      if (st) st->hbmPreview = 0;
      RemoveProp(hDlg, "AssignButton");
      return FALSE;
  }
  return FALSE;
}

// Turns "C:\TOOLS\spell.dll" into "SPELL": starts after the last separator, stops at the first dot
// or space, and cuts at cbBuf - 1 characters. A null file or a path ending in a separator gives an
// empty string.
void ToolbarAddonBaseName(LPCSTR lpszFile, LPSTR lpBuf, int cbBuf) {
  if (cbBuf <= 0) return;
  lpBuf[0] = 0;
  if (!lpszFile) return;
  const char* p = lpszFile;
  for (const char* q = lpszFile; *q; ++q)
    if (*q == '\\' || *q == ':' || *q == '/') p = q + 1;
  int n = 0;
  while (p[n] && p[n] != '.' && p[n] != ' ' && n < cbBuf - 1) {
    lpBuf[n] = char(toupper(static_cast<unsigned char>(p[n])));
    ++n;
  }
  lpBuf[n] = 0;
}

// TRUE only when Finish has filled the slot. Cancel, or a dialog that could not be created, gives
// FALSE and leaves the slot unchanged.
BOOL AssignToolButton(HWND hwndOwner, TOOLSLOT* lpSlot) {
  if (!lpSlot) return FALSE;
  ASSIGNSTATE st{lpSlot, 0};
  HINSTANCE inst = HINSTANCE(GetWindowWord(hwndOwner, GWW_HINSTANCE));
  return DialogBoxParam(inst, MAKEINTRESOURCE(IDD_ASSIGNBUTTON), hwndOwner, AssignButtonDlgProc, LPARAM(&st)) == IDOK;
}
