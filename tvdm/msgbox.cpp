// The program's own message box: a template built in memory, sized to the text.
#include <cstring>
#include <vector>

#include "tvdm_internal.h"

// Shows a message box by writing a dialog template into a byte vector and running it as a modal
// dialog. TVDMMSGBOX measures the text in pixels, lays out icon, text and buttons, and has the Put
// and Add helpers append them in dialog units. MSGBOXDLGPROC then runs the box, offering messages
// to the caller's hook first, and ICONPROC paints the icon. They share the static state mbs, which
// TVDMMSGBOX saves on entry and puts back at the end, so that boxes can nest.
#define MB_BUTTONW 75
#define MB_BUTTONH 23
#define MB_BUTTONSTEP 83
#define MB_MINHEIGHT 70

typedef struct tagMBBUTTON {
  WORD id;
  LPCSTR lpszText;
} MBBUTTON;

typedef struct tagMBSET {
  int nButtons;
  MBBUTTON aButtons[4];
} MBSET;

// Indexed by the type bits of wType. Entries 0 to 5 follow the order of the Windows MB_ types,
// from MB_OK to MB_RETRYCANCEL; 6 and 7 add the "All" button.
static const MBSET aButtonSets[8] = {
    {1, {{IDOK, "OK"}}},
    {2, {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}},
    {3, {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}}},
    {3, {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}}},
    {2, {{IDYES, "&Yes"}, {IDNO, "&No"}}},
    {2, {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}}},
    {3, {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDALL, "&All"}}},
    {4, {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDALL, "&All"}, {IDCANCEL, "Cancel"}}},
};

// The box being shown; a hook may open another box, so each call keeps its own.
typedef struct tagMSGBOXSTATE {
  HICON hIcon;
  TVDMMSGBOXHOOK lpfnHook;
  // Set when the button set includes Cancel; without it the box loses its Close command.
  BOOL fCancel;
  int nDefault;  // the default button's turn, counted down as buttons are added
  int dw, dh;    // base units of the bold popup font: pixels to dialog units
  WNDPROC lpfnIconOld;
} MSGBOXSTATE;
static MSGBOXSTATE mbs;

typedef std::vector<BYTE> TEMPLATE;

// Low byte first and with no padding, as the 16-bit template format wants.
static void PutWord(TEMPLATE& t, WORD w) {
  t.push_back(BYTE(w & 0xFF));
  t.push_back(BYTE(w >> 8));
}
static void PutDword(TEMPLATE& t, DWORD dw) {
  PutWord(t, WORD(dw & 0xFFFF));
  PutWord(t, WORD(dw >> 16));
}
static void PutString(TEMPLATE& t, LPCSTR lpsz) {
  t.insert(t.end(), lpsz, lpsz + strlen(lpsz));
  t.push_back(0);
}

// Appends an item given in dialog units; the item count is byte 4.
static int AddItemUnits(TEMPLATE& t, int x, int y, int cx, int cy, WORD id, DWORD dwStyle, LPCSTR lpszClass,
                        LPCSTR lpszText) {
  size_t cbBefore = t.size();
  // The four style bytes come first, so the count sits at index 4; the header must be in place
  // before an item is added.
  t[4] = BYTE(t[4] + 1);
  PutWord(t, WORD(x));
  PutWord(t, WORD(y));
  PutWord(t, WORD(cx));
  PutWord(t, WORD(cy));
  PutWord(t, id);
  PutDword(t, dwStyle | WS_VISIBLE);
  PutString(t, lpszClass);
  PutString(t, lpszText);
  // A zero count of creation data ends each item.
  t.push_back(0);
  return int(t.size() - cbBefore);
}

// Takes pixels and rounds down to dialog units. With dw = 8 and dh = 16, a 75 by 23 button becomes
// 37 by 11. FontBaseUnits must have filled mbs.dw and mbs.dh before this is called.
static int AddTemplateItem(TEMPLATE& t, int x, int y, int cx, int cy, WORD id, WORD wStyleLo, WORD wStyleHi,
                           LPCSTR lpszClass, LPCSTR lpszText) {
  return AddItemUnits(t, x * 4 / mbs.dw, y * 8 / mbs.dh, cx * 4 / mbs.dw, cy * 8 / mbs.dh, id,
                      (DWORD(wStyleHi) << 16) | wStyleLo, lpszClass, lpszText);
}

// Buttons must be added from left to right, since each call counts nDefault down by one. Starting
// at 2, the first call leaves 1 and the second reaches 0 and becomes the default; later calls go
// below 0, so no second default appears.
static int AddMsgBoxButton(TEMPLATE& t, int x, int y, WORD id, LPCSTR lpszText) {
  DWORD dwStyle = WS_CHILD | WS_TABSTOP | (--mbs.nDefault == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
  return AddTemplateItem(t, x, y, MB_BUTTONW, MB_BUTTONH, id, LOWORD(dwStyle), HIWORD(dwStyle), "button", lpszText);
}

static LPCSTR SystemIcon(UINT wType) {
  switch (wType & MB_ICONMASK) {
    case MB_ICONHAND:
      return IDI_HAND;
    case MB_ICONQUESTION:
      return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
      return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
      return IDI_ASTERISK;
  }
  return NULL;
}

extern "C" int WINAPI TVDMMSGBOX(HWND hwndOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT wType, UINT wFlags,
                                 TVDMMSGBOXHOOK lpfnHook) {
  // This combination goes to the system's own box, and lpfnHook is not called for it.
  if ((wType & MB_ICONMASK) == MB_ICONHAND && (wType & MB_SYSTEMMODAL) && wFlags == 0)
    return MessageBox(hwndOwner, lpszText, lpszCaption, wType);
  if (!lpszText) lpszText = "";
  if (!lpszCaption) lpszCaption = "Error";

  MSGBOXSTATE saved = mbs;
  memset(&mbs, 0, sizeof(mbs));
  mbs.lpfnHook = lpfnHook;

  // Measure the text in the system font, wrapped at half the screen.
  HGDIOBJ hSysFont = GetStockObject(SYSTEM_FONT);
  RECT rc = {0, 0, GetSystemMetrics(SM_CXSCREEN) / 2, 0};
  HDC hdc = GetDC(0);
  HGDIOBJ hOld = SelectObject(hdc, hSysFont);
  // DT_CALCRECT draws nothing: it sets rc.bottom to the height and rc.right to the width the
  // wrapped text needs.
  DrawText(hdc, lpszText, -1, &rc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(hdc, hOld);
  ReleaseDC(0, hdc);
  int tw = rc.right + 10, th = rc.bottom;
  FontBaseUnits(hfontPopupBold ? hfontPopupBold : HFONT(hSysFont), &mbs.dw, &mbs.dh);

  // m is both the height of the area for icon and text and the top of the button row. Text 16
  // pixels high gives 52, raised to 70.
  int m = th + 36;
  if (m < MB_MINHEIGHT) m = MB_MINHEIGHT;
  int bw = tw + 36, tx = 18;

  TEMPLATE t;
  DWORD dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  if (wType & MB_SYSTEMMODAL) dwStyle |= DS_SYSMODAL;
  PutDword(t, dwStyle);
  t.push_back(0);
  for (int i = 0; i < 4; ++i) PutWord(t, 0);  // x, y, cx, cy: filled below
  PutString(t, "");
  PutString(t, "");
  PutString(t, lpszCaption);
  // DS_SETFONT requires a point size and a face name right after the caption.
  PutWord(t, 8);
  PutString(t, "Helv");

  if (LPCSTR lpszIcon = SystemIcon(wType)) {
    mbs.hIcon = LoadIcon(0, lpszIcon);
    int ci = GetSystemMetrics(SM_CXICON), hi = GetSystemMetrics(SM_CYICON);
    // The text starts to the right of the icon, and the box grows by the same amount: a 32-pixel
    // icon gives tx = 68.
    tx = ci + 36;
    bw += ci + 36;
    AddTemplateItem(t, 18, (m - hi) / 2, ci, hi, IDTVMBICON, WORD(WS_CHILD | SS_ICON), HIWORD(WS_CHILD), "static", "");
  }

  // The text item shows in the system font, measured above in pixels: its size in the
  // box's units is rounded up, so that no line of the text is cut off.
  int tcx = (tw * 4 + mbs.dw - 1) / (mbs.dw ? mbs.dw : 1);
  // With th = 16 and dh = 16 this is (136 + 15) / 16 = 9 units, where rounding down would give 8.
  int tcy = ((th + 1) * 8 + mbs.dh - 1) / (mbs.dh ? mbs.dh : 1);
  AddItemUnits(t, tx * 4 / mbs.dw, ((m - th) / 2) * 8 / mbs.dh, tcx, tcy, IDTVMBTEXT, WS_CHILD | SS_NOPREFIX, "static",
               lpszText);

  // Sets 8 to 15 are not defined: they show OK.
  const MBSET& set = aButtonSets[(wType & MB_TYPEMASK) < 8 ? (wType & MB_TYPEMASK) : 0];
  int n = set.nButtons + ((wFlags & TVMB_HELP) ? 1 : 0);
  // Each button takes its 75 pixels and a gap of 8, except that the last has no gap: two buttons
  // need 158.
  int row = n * MB_BUTTONSTEP - 8;
  // With bw = 246 and tx = 18 there are 228 pixels: enough for two buttons, but three need 241, so
  // bw becomes 18 + 241 + 16 = 275.
  if (bw - tx < row) bw = tx + row + 16;
  // The default-button bits count from zero: MB_DEFBUTTON2 is 0x100, which gives 2.
  // TVMB_DEFBUTTON4 overrides them.
  mbs.nDefault = (wFlags & TVMB_DEFBUTTON4) ? 4 : int((wType & MB_DEFMASK) >> 8) + 1;
  int x = (bw - row) / 2;
  for (int i = 0; i < set.nButtons; ++i, x += MB_BUTTONSTEP) {
    AddMsgBoxButton(t, x, m, set.aButtons[i].id, set.aButtons[i].lpszText);
    if (set.aButtons[i].id == IDCANCEL) mbs.fCancel = TRUE;
  }
  // Help comes last, at the x the loop has left, and takes its turn in the default count.
  if (wFlags & TVMB_HELP) AddMsgBoxButton(t, x, m, IDTVMBHELP, "&Help");

  WORD cxBox = WORD(bw * 4 / mbs.dw), cyBox = WORD((m + 38) * 8 / mbs.dh);
  // The sizes are known only now. After four style bytes, the count and two words of position, the
  // width is at 9 and the height at 11.
  t[9] = BYTE(cxBox & 0xFF);
  t[10] = BYTE(cxBox >> 8);
  t[11] = BYTE(cyBox & 0xFF);
  t[12] = BYTE(cyBox >> 8);

  int nResult = 0;
  HGLOBAL hTemplate = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(t.size()));
  if (BYTE* lp = hTemplate ? (BYTE*)GlobalLock(hTemplate) : NULL) {
    memcpy(lp, t.data(), t.size());
    GlobalUnlock(hTemplate);
    HINSTANCE hInst = hwndOwner ? HINSTANCE(GetWindowWord(hwndOwner, GWW_HINSTANCE)) : hInstClient;
    nResult = DialogBoxIndirect(hInst, hTemplate, hwndOwner, MSGBOXDLGPROC);
    // A failed dialog returns -1; callers get 0 for that, as they do when memory runs out.
    if (nResult < 0) nResult = 0;
  }
  if (hTemplate) GlobalFree(hTemplate);
  mbs = saved;
  return nResult;
}

extern "C" BOOL CALLBACK MSGBOXDLGPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A non-zero result from the hook ends the handling, except for WM_INITDIALOG, where the set-up
  // below must still take place.
  if (mbs.lpfnHook) {
    LRESULT r = mbs.lpfnHook(hDlg, msg, wParam, lParam);
    if (r && msg != WM_INITDIALOG) return BOOL(r);
  }
  switch (msg) {
    case WM_INITDIALOG: {
      if (mbs.hIcon) {
        if (HWND hwndIcon = GetDlgItem(hDlg, IDTVMBICON))
          mbs.lpfnIconOld = (WNDPROC)SetWindowLong(hwndIcon, GWL_WNDPROC, LONG_PTR(ICONPROC));
      }
      RECT rc;
      GetWindowRect(hDlg, &rc);
      int x = (GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left)) / 2;
      int y = (GetSystemMetrics(SM_CYSCREEN) - (rc.bottom - rc.top)) / 3;
      SetWindowPos(hDlg, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (!mbs.fCancel) DeleteMenu(GetSystemMenu(hDlg, FALSE), SC_CLOSE, MF_BYCOMMAND);
      // The text was measured in the system font, so it must be shown in it; the template's own
      // font would wrap differently.
      SendDlgItemMessage(hDlg, IDTVMBTEXT, WM_SETFONT, WPARAM(GetStockObject(SYSTEM_FONT)), 0);
      return TRUE;
    }
    case WM_COMMAND:
      // Help leaves the box open; acting on it is up to the hook, which has seen the message
      // already.
      if (wParam == IDTVMBHELP) return FALSE;
      // Esc sends IDCANCEL even when there is no such button. It is swallowed here, so the box
      // cannot return an answer it never offered.
      if (wParam == IDCANCEL && !GetDlgItem(hDlg, IDCANCEL)) return TRUE;
      EndDialog(hDlg, int(wParam));
      return TRUE;
  }
  return FALSE;
}

// Replaces the static's procedure once the box is being set up. Messages other than painting and
// destruction get 0 and do not reach the old procedure.
extern "C" LRESULT CALLBACK ICONPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      // Validate, or WM_PAINT would come back for ever.
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (mbs.hIcon) DrawIcon(hdc, 0, 0, mbs.hIcon);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
    case WM_NCDESTROY:
      // The static's own record is freed by its own procedure.
      if (mbs.lpfnIconOld) return CallWindowProc(mbs.lpfnIconOld, hwnd, msg, wParam, lParam);
      return 0;
  }
  return 0;
}
