// Dialog creation from templates: the order the CBT hook sees, the font and
// its base units, the dialog's window bytes, and failures.
#include <cstring>
#include <string>

#include "dlg_fixture.h"

using namespace dlgtest;

namespace {

struct Created {
  std::string cls;  // "#n" for an integer atom
  HWND hwnd;
  int childrenOfDialog;  // controls that existed when WM_INITDIALOG came (-1: not yet)
};
std::vector<Created> g_created;
HWND g_dialog = 0;

// Records each window as it is about to be created. Returning 0 lets the creation go on, where
// another value would stop it.
LRESULT CALLBACK CbtHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND) {
    auto* cbt = reinterpret_cast<CBT_CREATEWND*>(lp);
    LPCSTR c = cbt->lpcs->lpszClass;
    // A class may be given as an integer atom in place of a pointer. It has to be tested before it
    // is read as a string, since a small integer is no valid address.
    std::string name = IS_INTRESOURCE(c) ? "#" + std::to_string(uintptr_t(c)) : std::string(c);
    g_created.push_back({name, HWND(wp), -1});
    if (g_created.size() == 1) g_dialog = HWND(wp);
  }
  return 0;
}

// Counts direct children only. For the desktop window these are the top-level windows.
int ChildCount(HWND h) {
  int n = 0;
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++n;
  return n;
}

class Creation : public DialogTest {};

TEST_F(Creation, CbtSeesDialogThenEachControlAndInitDialogComesLast) {
  g_created.clear();
  HHOOK hook = SetWindowsHookEx(WH_CBT, CbtHook, 0, GetCurrentTask());
  ASSERT_NE(hook, 0);
  int atInit = -1;
  WPARAM initFocus = 0;
  LPARAM initParam = 0;
  bool fontBeforeInit = false;
  Extra() = [&](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> BOOL {
    // Looks only at fonts set before WM_INITDIALOG. The flag becomes true if the dialog has no
    // controls yet when its font arrives.
    if (msg == WM_SETFONT && atInit < 0) fontBeforeInit = ChildCount(h) == 0;
    if (msg == WM_INITDIALOG) {
      atInit = ChildCount(h);
      initFocus = wp;
      initParam = lp;
      return TRUE;
    }
    return FALSE;
  };
  HWND dlg = CreateDialogParam(inst, MAKEINTRESOURCE(IDD_KEYS), owner, RecordingProc, 0x1234);
  // Removed before the first assertion on the result, because a failed ASSERT leaves the test at
  // once and the hook would stay installed for later tests.
  UnhookWindowsHookEx(hook);
  ASSERT_NE(dlg, 0);

  // The dialog itself and then its eleven controls. The dialog's class is an integer atom, 32770,
  // which is the 0x8002 checked further down.
  const char* expected[] = {"#32770", "STATIC", "BUTTON", "BUTTON", "BUTTON", "BUTTON",
                            "BUTTON", "BUTTON", "BUTTON", "STATIC", "BUTTON", "BUTTON"};
  ASSERT_EQ(g_created.size(), std::size(expected));
  for (size_t i = 0; i < g_created.size(); ++i) EXPECT_EQ(g_created[i].cls, expected[i]) << "window " << i;
  EXPECT_EQ(g_created[0].hwnd, dlg);
  // Controls come in template order, which is also the tab order.
  HWND c = GetWindow(dlg, GW_CHILD);
  // Starts at 1 because entry 0 is the dialog, which is not among its own children.
  for (size_t i = 1; i < g_created.size(); ++i, c = GetWindow(c, GW_HWNDNEXT)) EXPECT_EQ(g_created[i].hwnd, c);
  EXPECT_EQ(atInit, 11);
  EXPECT_TRUE(fontBeforeInit) << "the dialog's font comes before its controls";
  // The wParam of WM_INITDIALOG names the control that is to get the focus.
  EXPECT_EQ(HWND(initFocus), GetDlgItem(dlg, IDC_FIRST));
  EXPECT_EQ(initParam, 0x1234);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_FIRST)) << "TRUE from WM_INITDIALOG focuses the first tab stop";
  EXPECT_EQ(GetClassWord(dlg, GCW_ATOM), 0x8002);
  EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dlg, IDOK)), IDOK);
}

TEST_F(Creation, SetFontIsBoldAndSizesControlsInItsBaseUnits) {
  HWND dlg = Keys();
  ASSERT_NE(dlg, 0);
  HFONT font = HFONT(SendMessage(dlg, WM_GETFONT, 0, 0));
  ASSERT_NE(font, 0);
  LOGFONT lf{};
  ASSERT_GT(GetObject(font, sizeof lf, &lf), 0);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_STREQ(lf.lfFaceName, "Helv");
  EXPECT_EQ(HFONT(SendDlgItemMessage(dlg, IDC_FIRST, WM_GETFONT, 0, 0)), font) << "each control gets the font";

  // The 52-letter rule, measured here with the dialog's own font.
  HDC dc = GetDC(0);
  HGDIOBJ old = SelectObject(dc, font);
  DWORD ext = GetTextExtent(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // The dialog owns the font, so the old one is selected again before the DC is given back.
  SelectObject(dc, old);
  ReleaseDC(0, dc);
  // The horizontal base unit is the average width of the 52 letters, and the vertical one is the
  // font's height. A dialog unit is a quarter of the first and an eighth of the second, so with bx
  // = 8 a left edge of 50 would map to 100 pixels.
  int bx = LOWORD(ext) / 52, by = tm.tmHeight;
  ASSERT_GT(bx, 0);

  RECT r{50, 5, 90, 19};  // IDC_FIRST in dialog units
  MapDialogRect(dlg, &r);
  EXPECT_EQ(r.left, MulDiv(50, bx, 4));
  EXPECT_EQ(r.top, MulDiv(5, by, 8));
  EXPECT_EQ(r.bottom, MulDiv(19, by, 8));
  RECT wr;
  GetWindowRect(GetDlgItem(dlg, IDC_FIRST), &wr);
  POINT o{0, 0};
  ClientToScreen(dlg, &o);
  EXPECT_EQ(wr.left - o.x, r.left);
  EXPECT_EQ(wr.top - o.y, r.top);
  EXPECT_EQ(wr.right - wr.left, MulDiv(40, bx, 4));
  RECT cr;
  GetClientRect(dlg, &cr);
  // The template's 200 by 120 units measure the client area, without the frame and caption.
  EXPECT_EQ(cr.right, MulDiv(200, bx, 4));
  EXPECT_EQ(cr.bottom, MulDiv(120, by, 8));
}

TEST_F(Creation, PopupIsPlacedFromTheOwnersClientOriginAndSystemFontWithoutSetFont) {
  // Moves the owner away from the screen's corner, so that a dialog placed in screen coordinates
  // would end up in the wrong spot.
  MoveWindow(owner, 40, 30, 500, 380, TRUE);
  HWND dlg = CreateDialog(inst, MAKEINTRESOURCE(IDD_PLAIN), owner, RecordingProc);
  ASSERT_NE(dlg, 0);
  EXPECT_TRUE(IsWindowVisible(dlg)) << "WS_VISIBLE in the template shows it";
  // Without a font in the template, the system font's base units apply: horizontal in the low
  // word, vertical in the high word.
  DWORD units = GetDialogBaseUnits();
  RECT r{20, 30, 0, 0};
  MapDialogRect(dlg, &r);
  EXPECT_EQ(r.left, MulDiv(20, LOWORD(units), 4));
  POINT o{0, 0};
  ClientToScreen(owner, &o);
  POINT c{0, 0};
  ClientToScreen(dlg, &c);
  // The template gives the client area's place in the owner's client coordinates.
  EXPECT_EQ(c.x, o.x + r.left);
  EXPECT_EQ(c.y, o.y + r.top);
}

TEST_F(Creation, TemplateMenuGoesOnTheDialogOutsideItsClientArea) {
  HWND dlg = CreateDialog(inst, MAKEINTRESOURCE(IDD_WITHMENU), owner, RecordingProc);
  ASSERT_NE(dlg, 0);
  // The handle is kept so that it can still be tested after the dialog is destroyed.
  HMENU m = GetMenu(dlg);
  ASSERT_NE(m, 0);
  EXPECT_EQ(GetMenuItemCount(m), 2);
  EXPECT_EQ(GetMenuItemID(m, 1), 301u);
  DWORD units = GetDialogBaseUnits();
  RECT cr;
  GetClientRect(dlg, &cr);
  EXPECT_EQ(cr.right, MulDiv(120, LOWORD(units), 4));
  EXPECT_EQ(cr.bottom, MulDiv(60, HIWORD(units), 8)) << "the bar is outside the template's size";
  DestroyWindow(dlg);
  EXPECT_FALSE(IsMenu(m)) << "the dialog's menu goes with it";
}

TEST_F(Creation, WindowBytesHoldResultUserValueAndProcedure) {
  HWND dlg = Keys();
  ASSERT_NE(dlg, 0);
  // Only its address matters. It gives a real pointer of full width to store and read back.
  static int marker;
  SetWindowLong(dlg, DWL_USER, LONG_PTR(&marker));
  EXPECT_EQ(GetWindowLong(dlg, DWL_USER), LONG_PTR(&marker)) << "a whole pointer survives in DWL_USER";
  EXPECT_EQ(GetWindowLong(dlg, DWL_DLGPROC), LONG_PTR(&RecordingProc));
  Extra() = [](HWND h, UINT msg, WPARAM, LPARAM) -> BOOL {
    if (msg == WM_USER + 7) {
      // A dialog procedure returns just whether it handled the message. The value for the sender
      // goes into DWL_MSGRESULT and is used because TRUE is returned.
      SetWindowLong(h, DWL_MSGRESULT, 0x4321);
      return TRUE;
    }
    return FALSE;
  };
  EXPECT_EQ(SendMessage(dlg, WM_USER + 7, 0, 0), 0x4321);
  EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  // With the focus off the push buttons, the default look shows the default id.
  SendMessage(dlg, WM_NEXTDLGCTL, WPARAM(GetDlgItem(dlg, IDC_WRAP)), TRUE);
  EXPECT_TRUE(SendMessage(dlg, DM_SETDEFID, IDCANCEL, 0));
  // The low word holds the default id, and DC_HASDEFID in the high word says that there is one.
  EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
  // The low four bits of a button's style hold its type. The new default gains the default look
  // and the old one has to lose it.
  EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, IDCANCEL), GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, IDOK), GWL_STYLE) & 0x0F, BS_PUSHBUTTON);
}

// The modeless calls report failure with 0 and the modal ones with -1. Callers that test a modal
// result for 0 would miss the failure.
TEST_F(Creation, FailuresGiveTheWindowsValues) {
  EXPECT_EQ(CreateDialog(inst, "NOSUCHDIALOG", owner, RecordingProc), 0);
  EXPECT_EQ(DialogBox(inst, "NOSUCHDIALOG", owner, RecordingProc), -1);
  // A control of a class nobody registered fails the whole dialog and leaves nothing behind.
  int before = ChildCount(GetDesktopWindow());
  EXPECT_EQ(CreateDialog(inst, MAKEINTRESOURCE(IDD_BROKEN), owner, RecordingProc), 0);
  // An unchanged number of top-level windows shows that the half-built dialog was destroyed.
  EXPECT_EQ(ChildCount(GetDesktopWindow()), before);
  EXPECT_EQ(DialogBoxIndirect(inst, 0, owner, RecordingProc), -1);
  // A template cut short in its block is refused.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 9);
  // Byte 4 is the item count, right after the four-byte style. Nine bytes end after the position,
  // before the size, so not even the header is complete.
  auto* p = static_cast<uint8_t*>(GlobalLock(g));
  memset(p, 0, 9);
  p[4] = 3;  // three items promised, none there
  GlobalUnlock(g);
  EXPECT_EQ(DialogBoxIndirect(inst, g, owner, RecordingProc), -1);
  // The caller still owns the block after the refusal.
  GlobalFree(g);
  EXPECT_EQ(CreateDialog(inst, MAKEINTRESOURCE(IDD_KEYS), HWND(0x7777), RecordingProc), 0) << "a dead owner";
  // EndDialog gives no result to check here. The two calls pass by returning normally for windows
  // that do not exist.
  EndDialog(0, 1);
  EndDialog(HWND(0x7777), 1);
  EXPECT_EQ(GetNextDlgTabItem(0, 0, FALSE), 0);
  EXPECT_EQ(GetNextDlgGroupItem(HWND(0x7777), 0, FALSE), 0);
  EXPECT_EQ(SendDlgItemMessage(owner, 999, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_EQ(IsDlgButtonChecked(0, 1), 0u);
  // Starts as "x", so the empty string below proves that the failed call cleared the buffer.
  char buf[8] = "x";
  EXPECT_EQ(GetDlgItemText(owner, 999, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
}

// The limits are those of 16-bit numbers. 65535 is the largest unsigned value and 70000 is
// refused, while 40000 is refused as signed because it is above 32767. Blanks around a number are
// accepted, but trailing letters are not.
TEST_F(Creation, DlgItemIntReadsOnlyWholeNumbersInRange) {
  HWND dlg = Keys();
  ASSERT_NE(dlg, 0);
  struct Case {
    const char* text;
    BOOL fSigned;
    BOOL ok;
    int value;
  } cases[] = {
      {"12", FALSE, TRUE, 12},        {" 7 ", FALSE, TRUE, 7},       {"-5", TRUE, TRUE, -5},
      {"-5", FALSE, FALSE, 0},        {"abc", FALSE, FALSE, 0},      {"12x", FALSE, FALSE, 0},
      {"70000", FALSE, FALSE, 0},     {"65535", FALSE, TRUE, 65535}, {"40000", TRUE, FALSE, 0},
      {"-32768", TRUE, TRUE, -32768}, {"", FALSE, FALSE, 0},
  };
  for (const Case& c : cases) {
    SetDlgItemText(dlg, IDC_NAMELBL, c.text);
    // Neither TRUE nor FALSE, so a call that left the flag unwritten would fail the comparison.
    BOOL ok = 7;
    UINT v = GetDlgItemInt(dlg, IDC_NAMELBL, &ok, c.fSigned);
    EXPECT_EQ(ok, c.ok) << c.text;
    // A signed result is read from the low 16 bits, so 0xFFFB counts as -5.
    EXPECT_EQ(c.fSigned ? int(int16_t(v)) : int(v), c.value) << c.text;
  }
  SetDlgItemInt(dlg, IDC_NAMELBL, UINT(-3), TRUE);
  char buf[16];
  GetDlgItemText(dlg, IDC_NAMELBL, buf, sizeof buf);
  EXPECT_STREQ(buf, "-3");
  SetDlgItemInt(dlg, IDC_NAMELBL, 65000, FALSE);
  GetDlgItemText(dlg, IDC_NAMELBL, buf, sizeof buf);
  EXPECT_STREQ(buf, "65000");
}

TEST_F(Creation, CheckRadioButtonChecksOneOfTheRange) {
  HWND dlg = Keys();
  ASSERT_NE(dlg, 0);
  CheckRadioButton(dlg, IDC_RED, IDC_BLUE, IDC_GREEN);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_RED), 0u);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_GREEN), 1u);
  // Moves the check from green to blue, so the call has to clear the rest of the range as well as
  // set one button.
  CheckRadioButton(dlg, IDC_RED, IDC_BLUE, IDC_BLUE);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_GREEN), 0u);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_BLUE), 1u);
  CheckDlgButton(dlg, IDC_WRAP, 1);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_WRAP), 1u);
}

TEST_F(Creation, DestroyingTheDialogFreesItsFontAndState) {
  HWND dlg = Keys();
  ASSERT_NE(dlg, 0);
  // Fetched while the dialog is alive, since a destroyed window can no longer be asked for its
  // font.
  HFONT font = HFONT(SendMessage(dlg, WM_GETFONT, 0, 0));
  ASSERT_TRUE(IsGDIObject(font));
  DestroyWindow(dlg);
  EXPECT_FALSE(IsGDIObject(font));
  EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), 0);
  // In a live dialog 4 horizontal units map to one whole base width. Here the rectangle has to
  // come back as it was.
  RECT r{4, 8, 4, 8};
  MapDialogRect(dlg, &r);
  EXPECT_EQ(r.left, 4) << "a dead dialog maps nothing";
}

}  // namespace
