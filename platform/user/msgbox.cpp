// MessageBox: a dialog built in memory, sized to its text, run modally.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "user/dialog_internal.h"
#include "user/window.h"

namespace platform::user::dlg {
namespace {

struct Button {
  WORD id;
  const char* text;
};

// The order is the order on screen from left to right, and the default button of the type counts
// into it. Unknown types get a lone OK.
std::vector<Button> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default:
      return {{IDOK, "OK"}};
  }
}

struct BoxInfo {
  UINT type;
  WORD defId;
  bool hasCancel;
};

// Settings by box handle, because several boxes can be open at once, one started from within
// another's loop.
std::map<HWND, BoxInfo>& Boxes() {
  static std::map<HWND, BoxInfo> m;
  return m;
}

// Carries the settings of the box being created into BoxProc, whose WM_INITDIALOG files them under
// the new handle. MessageBox must fill it before CreateFromTemplate.
BoxInfo g_pending{};

BOOL CALLBACK BoxProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      Boxes()[hDlg] = g_pending;
      const BoxInfo& b = g_pending;
      RECT wr;
      GetWindowRect(hDlg, &wr);
      int w = wr.right - wr.left, h = wr.bottom - wr.top;
      SetWindowPos(hDlg, 0, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      // Without a Cancel button the box cannot be closed from its system menu.
      if (!b.hasCancel && (b.type & MB_TYPEMASK) != MB_OK)
        if (HMENU sys = GetSystemMenu(hDlg, FALSE)) DeleteMenu(sys, SC_CLOSE, MF_BYCOMMAND);
      SendMessage(hDlg, DM_SETDEFID, b.defId, 0);
      if (HWND def = GetDlgItem(hDlg, b.defId)) SendMessage(hDlg, WM_NEXTDLGCTL, WPARAM(def), 1);
      // The focus has just been set to the default button; TRUE would let the dialog manager
      // choose it instead.
      return FALSE;
    }
    case WM_COMMAND: {
      auto it = Boxes().find(hDlg);
      if (it == Boxes().end()) return FALSE;
      WORD id = wp;
      if (id == IDCANCEL && !it->second.hasCancel) {
        // Escape on a box with only "OK" is "OK"; elsewhere it needs a Cancel button.
        if ((it->second.type & MB_TYPEMASK) == MB_OK) EndDialog(hDlg, IDOK);
        return TRUE;
      }
      // An id for which the box has no control does not end it.
      if (GetDlgItem(hDlg, id)) EndDialog(hDlg, id);
      return TRUE;
    }
    case WM_NCDESTROY:
      // The handle may be used again for another window, which must not find these settings.
      Boxes().erase(hDlg);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace
}  // namespace platform::user::dlg

using namespace platform::user;
using namespace platform::user::dlg;

extern "C" {

WINAPI_EXPORT int WINAPI MessageBox(HWND owner, LPCSTR text, LPCSTR title, UINT type) {
  EnsureClasses();
  // An owner that no longer exists is treated as none.
  if (owner && !IsWindow(owner)) owner = 0;
  std::string body = text ? text : "";
  {
    ModalInfo info{MSGF_MESSAGEBOX, owner, body, type};
    int answer = AskModalAnswerer(info);
    // An answer of 0 or more is returned as it stands, and no window is made.
    if (answer >= 0) return answer;
  }
  std::vector<Button> buttons = ButtonsOf(type);
  // The second default button, 0x100, gives index 1. The third, 0x200, in a box with two buttons
  // is held to 1, the last one.
  int defIndex = std::min<int>(int((type & MB_DEFMASK) >> 8), int(buttons.size()) - 1);
  bool hasCancel = false;
  for (const Button& b : buttons) hasCancel |= b.id == IDCANCEL;

  // Measure in pixels with the system font, then turn pixels into dialog units.
  int bx, by;
  FontUnits(HFONT(GetStockObject(SYSTEM_FONT)), &bx, &by);
  // Text wraps at half the screen width; DT_CALCRECT then sets the rectangle to the size the text
  // really needs.
  RECT tr{0, 0, GetSystemMetrics(SM_CXSCREEN) / 2, 0};
  if (HDC dc = GetDC(0)) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DrawText(dc, body.c_str(), int(body.size()), &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(0, dc);
  }
  // An empty text still gets one character's width and one line, so the layout below never works
  // with a zero size.
  int tw = std::max<int>(tr.right - tr.left, bx) + 4, th = std::max<int>(tr.bottom - tr.top, by);
  HICON icon = 0;
  LPCSTR iconName = nullptr;
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
      iconName = IDI_HAND;
      break;
    case MB_ICONQUESTION:
      iconName = IDI_QUESTION;
      break;
    case MB_ICONEXCLAMATION:
      iconName = IDI_EXCLAMATION;
      break;
    case MB_ICONASTERISK:
      iconName = IDI_ASTERISK;
      break;
    default:
      break;
  }
  if (iconName) icon = LoadIcon(0, iconName);
  // If the icon could not be loaded its size counts as 0 and the text takes its place.
  int ci = icon ? GetSystemMetrics(SM_CXICON) : 0, hi = icon ? GetSystemMetrics(SM_CYICON) : 0;
  int margin = bx * 2, gap = bx;
  int content = std::max(th, hi);
  int tx = margin + (icon ? ci + margin : 0);
  int bw = tx + tw + margin;
  // Whatever the font, this comes to 40 by 14 dialog units: with by = 16 the height is 28 pixels,
  // and 28 * 8 / 16 is 14.
  int btnW = bx * 10, btnH = by * 7 / 4;
  int row = int(buttons.size()) * (btnW + gap) - gap;
  bw = std::max(bw, row + 2 * margin);
  int btnY = margin + content + margin;
  int bh = btnY + btnH + margin;

  Template t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | ((type & MB_SYSTEMMODAL) ? DS_SYSMODAL : 0);
  t.caption = title ? title : "Error";
  // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the base
  // height. The division rounds down.
  auto du = [&](int px, int base, int mul) { return px * mul / base; };
  t.cx = du(bw, bx, 4);
  t.cy = du(bh, by, 8);
  if (icon) {
    Item ic;
    ic.x = du(margin, bx, 4);
    ic.y = du(margin + (content - hi) / 2, by, 8);
    ic.cx = du(ci, bx, 4);
    ic.cy = du(hi, by, 8);
    ic.id = MSGBOX_IDICON;
    ic.style = WS_CHILD | WS_VISIBLE | SS_ICON;
    ic.cls = "STATIC";
    ic.textIsId = true;
    // The predefined icon names are resource numbers held in a pointer, so the number itself goes
    // into the template.
    ic.textId = WORD(uintptr_t(iconName));
    t.items.push_back(ic);
  }
  Item st;
  st.x = du(tx, bx, 4);
  st.y = du(margin + (content - th) / 2, by, 8);
  // One unit more makes up for the rounding down, which could otherwise wrap or clip the measured
  // text.
  st.cx = du(tw, bx, 4) + 1;
  st.cy = du(th, by, 8) + 1;
  st.id = MSGBOX_IDTEXT;
  st.style = WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_LEFT;
  st.cls = "STATIC";
  st.text = body;
  t.items.push_back(st);
  int x = (bw - row) / 2;
  for (size_t i = 0; i < buttons.size(); ++i) {
    Item b;
    b.x = du(x, bx, 4);
    b.y = du(btnY, by, 8);
    b.cx = du(btnW, bx, 4);
    b.cy = du(btnH, by, 8);
    b.id = buttons[i].id;
    // Only the first button starts a group, so the arrow keys move among all of them.
    b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (int(i) == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
              (i == 0 ? WS_GROUP : 0);
    b.cls = "BUTTON";
    b.text = buttons[i].text;
    t.items.push_back(b);
    x += btnW + gap;
  }

  // Task-modal boxes without an owner hold off every top-level window of the task.
  std::vector<HWND> disabled;
  // Only windows that are enabled and visible are noted, so one that was already disabled stays so
  // when the list is enabled again.
  if ((type & MB_TASKMODAL) && !owner) {
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
      if (IsWindowEnabled(h) && IsWindowVisible(h)) disabled.push_back(h);
    for (HWND h : disabled) EnableWindow(h, FALSE);
  }
  // A child cannot own the box, so its top-level parent is used.
  HWND top = owner;
  while (top && (GetWindowLong(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
  g_pending = BoxInfo{type, buttons[size_t(defIndex)].id, hasCancel};
  HWND prevSysModal = GetSysModalWindow();
  HWND box = CreateFromTemplate(0, t, top, BoxProc, 0);
  int result = 0;
  if (box) {
    if (type & MB_SYSTEMMODAL) SetSysModalWindow(box);
    result = RunModal(box, top, MSGF_MESSAGEBOX);
  }
  // Gives the system-modal state back to the window that had it before, if that still exists.
  if (type & MB_SYSTEMMODAL) SetSysModalWindow(prevSysModal && IsWindow(prevSysModal) ? prevSysModal : 0);
  for (HWND h : disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  // Still 0 when the box could not be created.
  return result;
}

}  // extern "C"
