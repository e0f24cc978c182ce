// The dialog manager's keyboard: Tab, arrows, Enter, Esc and mnemonics.
#include <cctype>
#include <vector>

#include "user/dialog_internal.h"
#include "user/window.h"

namespace platform::user::dlg {
namespace {

// Turns keyboard messages into focus moves and WM_COMMAND for a dialog. IsDialogMessage runs the
// message filter and then DialogMessage, which asks the control through WM_GETDLGCODE whether it
// wants the key before acting on it. Tab and arrow keys go through GetNextDlgTabItem and
// GetNextDlgGroupItem, and letters through DoMnemonic; these walk the direct children in sibling
// order, so that order is the tab order. What the dialog does not use is translated and dispatched
// here, so a caller that gets true must not dispatch the message again.
std::vector<HWND> Controls(HWND hDlg) {
  std::vector<HWND> v;
  for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) v.push_back(h);
  return v;
}

DWORD StyleOf(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }

// Its own style, so a dialog not yet shown still has a tab order.
bool Usable(HWND h) { return (StyleOf(h) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

// A null m asks what the control wants in general; passing the message lets it answer for that one
// key.
LRESULT CodeOf(HWND h, MSG* m) { return h ? SendMessage(h, WM_GETDLGCODE, 0, LPARAM(m)) : 0; }

// The control's mnemonic: the letter after a single "&", else its first letter.
int MnemonicOf(HWND h) {
  char buf[256];
  int n = int(SendMessage(h, WM_GETTEXT, sizeof buf, LPARAM(buf)));
  if (n <= 0) return -1;
  buf[std::min<int>(n, int(sizeof buf) - 1)] = 0;
  for (int i = 0; buf[i]; ++i) {
    if (buf[i] != '&') continue;
    // "&&" is a literal ampersand, so "Save && E&xit" gives 'X'.
    if (buf[i + 1] == '&') {
      ++i;
      continue;
    }
    return buf[i + 1] ? toupper((unsigned char)buf[i + 1]) : -1;
  }
  return toupper((unsigned char)buf[0]);
}

bool IsStaticNoPrefix(HWND h) {
  char cls[16];
  GetClassName(h, cls, sizeof cls);
  if (!NameEquals("STATIC", cls)) return false;
  DWORD s = StyleOf(h);
  // Icons, rectangles and frames have no caption to read a mnemonic from, so they count as having
  // no prefix too.
  return (s & SS_NOPREFIX) || (s & 0x0F) == SS_ICON || ((s & 0x0F) >= SS_BLACKRECT && (s & 0x0F) <= SS_WHITEFRAME);
}

// Presses the space bar on the button, so its own key handling changes the check state. The
// key-down may destroy the window, hence the test before the key-up.
void ClickButton(HWND h) {
  SendMessage(h, WM_KEYDOWN, VK_SPACE, 0x00390001);
  if (IsWindow(h)) SendMessage(h, WM_KEYUP, VK_SPACE, LPARAM(0xC0390001u));
}

// The checked radio button of h's group, or h when none is.
HWND CheckedInGroup(HWND hDlg, HWND h) {
  HWND c = h;
  // The walk ends on returning to h; the bound stops it should the group never lead back there.
  for (int guard = 0; guard < 256; ++guard) {
    if (SendMessage(c, BM_GETCHECK, 0, 0) && Usable(c)) return c;
    c = GetNextDlgGroupItem(hDlg, c, FALSE);
    if (!c || c == h) break;
  }
  return h;
}

// The control handle goes in the low word of lParam and the notification code in the high word.
void Command(HWND hDlg, int id, HWND ctl) { SendMessage(hDlg, WM_COMMAND, WPARAM(id), MAKELPARAM(ctl, BN_CLICKED)); }

// The control for a character typed as a mnemonic, searched from after the focus.
bool DoMnemonic(HWND hDlg, HWND focus, unsigned ch) {
  int want = toupper(int(ch & 0xFF));
  std::vector<HWND> all = Controls(hDlg);
  if (all.empty()) return false;
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == focus || IsChild(all[i], focus)) start = i + 1;
  for (size_t k = 0; k < all.size(); ++k) {
    // With five controls and the focus at index 2, start is 3 and the order is 3, 4, 0, 1, 2. The
    // focused control comes last, so a repeated letter cycles through the controls that share it.
    HWND h = all[(start + k) % all.size()];
    if (!(StyleOf(h) & WS_VISIBLE) || IsStaticNoPrefix(h)) continue;
    if (MnemonicOf(h) != want) continue;
    LRESULT code = CodeOf(h, nullptr);
    if (code & DLGC_STATIC) {
      // A label or a group box: the next control that takes the focus.
      HWND next = h;
      for (size_t j = 1; j < all.size(); ++j) {
        HWND c = all[(start + k + j) % all.size()];
        if (Usable(c) && !(CodeOf(c, nullptr) & DLGC_STATIC)) {
          next = c;
          break;
        }
      }
      if (next != h) SetDlgFocus(hDlg, next);
      // The letter counts as used even when no control after the label can take the focus.
      return true;
    }
    if (!IsWindowEnabled(h)) continue;
    // A push button gets its command without taking the focus; other buttons take the focus and
    // are then clicked.
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
      Command(hDlg, GetDlgCtrlID(h), h);
      return true;
    }
    SetDlgFocus(hDlg, h);
    if ((code & DLGC_BUTTON) && IsWindow(h)) ClickButton(h);
    return true;
  }
  return false;
}

}  // namespace

bool DialogMessage(HWND hDlg, MSG* m) {
  if (!m || !IsWindow(hDlg)) return false;
  if (m->hwnd != hDlg && !IsChild(hDlg, m->hwnd)) return false;
  HWND ctl = m->hwnd;
  switch (m->message) {
    case WM_KEYDOWN: {
      LRESULT code = CodeOf(ctl, m);
      // A control that wants every key still leaves Tab to the dialog unless it wants that too.
      if ((code & DLGC_WANTALLKEYS) && m->wParam != VK_TAB) break;
      switch (m->wParam) {
        case VK_TAB: {
          // Leaves the switch for the dispatch at the end, so the control receives the key itself.
          if (code & DLGC_WANTTAB) break;
          bool back = GetKeyState(VK_SHIFT) < 0;
          HWND next = GetNextDlgTabItem(hDlg, GetFocus(), back);
          // Into a radio group, the focus goes to its checked button; the choice stays.
          if (next && (CodeOf(next, nullptr) & DLGC_RADIOBUTTON)) next = CheckedInGroup(hDlg, next);
          if (next) SetDlgFocus(hDlg, next);
          return true;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          bool back = m->wParam == VK_LEFT || m->wParam == VK_UP;
          HWND next = GetNextDlgGroupItem(hDlg, GetFocus(), back);
          // Getting the focused control back means the group has no other usable member; the key
          // is still consumed.
          if (next && next != GetFocus()) {
            SetDlgFocus(hDlg, next);
            // Arrows through a radio group check as they go.
            if (IsWindow(next) && (CodeOf(next, nullptr) & DLGC_RADIOBUTTON)) ClickButton(next);
          }
          return true;
        }
        case VK_RETURN: {
          HWND f = GetFocus();
          LRESULT fc = (f && IsChild(hDlg, f)) ? CodeOf(f, nullptr) : 0;
          int id;
          HWND btn;
          // A focused push button wins over the default button. Otherwise the dialog's default id
          // is used, or IDOK when it has none.
          if (fc & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            btn = f;
            id = GetDlgCtrlID(f);
          } else {
            LRESULT def = SendMessage(hDlg, DM_GETDEFID, 0, 0);
            id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
            btn = GetDlgItem(hDlg, id);
          }
          if (btn && !IsWindowEnabled(btn)) {
            MessageBeep(0);
            return true;
          }
          // btn may be null here; the command is still sent, so a dialog without such a control
          // can handle Enter.
          Command(hDlg, id, btn);
          return true;
        }
        case VK_ESCAPE: {
          HWND cancel = GetDlgItem(hDlg, IDCANCEL);
          if (cancel && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return true;
          }
          Command(hDlg, IDCANCEL, cancel);
          return true;
        }
        default:
          break;
      }
      break;
    }
    case WM_CHAR: {
      LRESULT code = CodeOf(ctl, m);
      if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
      if (m->wParam < ' ') break;
      if (DoMnemonic(hDlg, GetFocus(), m->wParam)) return true;
      if (!(code & DLGC_WANTCHARS)) MessageBeep(0);
      break;
    }
    // No dialog code is asked for, so Alt with a letter works while an edit control has the focus.
    // Without a match the message is dispatched.
    case WM_SYSCHAR:
      if (DoMnemonic(hDlg, GetFocus(), m->wParam)) return true;
      break;
    default:
      break;
  }
  TranslateMessage(m);
  DispatchMessage(m);
  return true;
}

}  // namespace platform::user::dlg

using namespace platform::user;
using namespace platform::user::dlg;

extern "C" {

WINAPI_EXPORT BOOL WINAPI IsDialogMessage(HWND hDlg, MSG FAR* m) {
  if (!m || !IsWindow(hDlg)) return FALSE;
  if (m->hwnd != hDlg && !IsChild(hDlg, m->hwnd)) return FALSE;
  if (CallMsgFilter(m, MSGF_DIALOGBOX)) return TRUE;
  return DialogMessage(hDlg, m) ? TRUE : FALSE;
}

WINAPI_EXPORT HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND ctl, BOOL prev) {
  if (!IsWindow(hDlg)) return 0;
  std::vector<HWND> all = Controls(hDlg);
  if (all.empty()) return 0;
  int n = int(all.size()), at = -1;
  for (int i = 0; i < n; ++i)
    if (all[i] == ctl || (ctl && IsChild(all[i], ctl))) at = i;
  for (int k = 1; k <= n; ++k) {
    // The extra "+ n" keeps the index positive when going back: with n = 4 and at = 0 the first
    // step gives 3. An unknown control starts from the first or last child.
    int i = at < 0 ? (prev ? n - k : k - 1) : ((at + (prev ? -k : k)) % n + n) % n;
    HWND h = all[i];
    if ((StyleOf(h) & WS_TABSTOP) && Usable(h)) return h;
  }
  return at >= 0 ? ctl : 0;
}

WINAPI_EXPORT HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND ctl, BOOL prev) {
  if (!IsWindow(hDlg)) return 0;
  std::vector<HWND> all = Controls(hDlg);
  int n = int(all.size()), at = -1;
  for (int i = 0; i < n; ++i)
    if (all[i] == ctl || (ctl && IsChild(all[i], ctl))) at = i;
  if (at < 0) return n ? all[0] : 0;
  // The group: from the nearest WS_GROUP at or before the control to the next WS_GROUP.
  int first = at;
  while (first > 0 && !(StyleOf(all[first]) & WS_GROUP)) --first;
  // Starts one past the control, so its own WS_GROUP does not end the group; last is exclusive.
  int last = at + 1;
  while (last < n && !(StyleOf(all[last]) & WS_GROUP)) ++last;
  int size = last - first;
  for (int k = 1; k < size; ++k) {
    // Wraps inside the group: with first = 2, size = 3 and at = 4, a step forward gives 2.
    int i = first + (((at - first) + (prev ? -k : k)) % size + size) % size;
    if (Usable(all[i])) return all[i];
  }
  return ctl;
}

}  // extern "C"
