// The COMBOBOX control: an edit field (or a selection field) over a list.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "user/controls_internal.h"

using namespace platform::user::ctl;

namespace {

// Runs a combo box as a coordinator between a list window, an optional edit field and the parent.
// ComboProc keeps one Combo per window, creates the children in WM_CREATE and forwards most CB_
// messages to the list through Relay. The list holds the selection; UpdateField copies it to the
// field, and the parent then hears of user changes through Notify. Keys reach FieldKey either from
// ComboProc or from FieldEditProc, which is hooked in front of the edit field. A notification or a
// sent message can run parent code that destroys the combo box, so a Combo pointer held across one
// must be looked up again with Get.
constexpr int kEditId = 1001, kListId = 1000;
constexpr int kListDone = 0x7FFF;  // the list's button came up

// State of one combo box, made in WM_NCCREATE and freed in WM_NCDESTROY. It is the map entry, not
// the window, that decides whether a Combo may still be used.
struct Combo {
  // edit stays 0 for CBS_DROPDOWNLIST, and much of the code tests it to tell a real edit field
  // from a painted one.
  HWND hwnd = 0, edit = 0, list = 0;
  DWORD style = 0;
  int kind = CBS_SIMPLE;
  bool dropped = false;
  bool settingField = false;  // the field's text follows the list: no CBN_EDIT* for it
  bool extendedUI = false;
  bool focused = false;
  // Height of the field with its frame. It also fixes where the list begins, for both the child
  // list and the dropped one.
  int fieldHeight = 0;
  int dropHeight = 100;
  HFONT font = 0;
  // The edit control's own procedure, to which FieldEditProc passes what it does not handle.
  WNDPROC editProc = nullptr;
};

// Each Combo sits behind its own pointer, so adding or removing other combo boxes does not move
// it.
std::map<HWND, std::unique_ptr<Combo>>& Combos() {
  static std::map<HWND, std::unique_ptr<Combo>> m;
  return m;
}

Combo* Get(HWND h) {
  auto it = Combos().find(h);
  return it == Combos().end() ? nullptr : it->second.get();
}

// Finds the owner by scanning the combo boxes for a matching edit or list handle. It gives null
// once the owner's entry is erased, a case FieldEditProc handles.
Combo* OfChild(HWND child) {
  for (auto& [h, c] : Combos())
    if (c->edit == child || c->list == child) return c.get();
  return nullptr;
}

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// The leftmost column is the dividing line, not part of the arrow. With a client width of 120 and
// a 16 pixel button, left is 104: the line is column 104, the arrow starts at 105, and FieldWidth
// gives 103, so an edit field placed at x = 1 ends just before the line.
RECT ButtonRect(Combo* c) {
  RECT rc;
  GetClientRect(c->hwnd, &rc);
  return RECT{rc.right - ButtonWidth(), 0, rc.right, c->fieldHeight};
}

// The edit field's width inside the frame, left of the button's dividing line.
int FieldWidth(Combo* c, int cx) { return std::max(0, cx - (c->kind == CBS_SIMPLE ? 2 : ButtonWidth() + 1)); }

// The field shows the list's selection. False when the combo box went away.
bool UpdateField(Combo* c) {
  HWND h = c->hwnd;
  int i = int(SendMessage(c->list, LB_GETCURSEL, 0, 0));
  if (c->edit) {
    std::string t;
    // With no selection t stays empty, so the edit field is cleared.
    if (i >= 0) {
      int n = int(SendMessage(c->list, LB_GETTEXTLEN, WPARAM(i), 0));
      if (n >= 0) {
        // One extra byte takes the terminator that LB_GETTEXT writes; the resize after the call
        // cuts the string back to its real length.
        t.resize(size_t(n) + 1);
        SendMessage(c->list, LB_GETTEXT, WPARAM(i), LPARAM(t.data()));
        t.resize(strlen(t.c_str()));
      }
    }
    HWND edit = c->edit;
    c->settingField = true;
    SendMessage(edit, WM_SETTEXT, 0, LPARAM(t.c_str()));
    // WM_SETTEXT makes the edit control notify, and that can end in the combo box being destroyed.
    // The flag may be cleared only on a Combo that is still in the map.
    if (!(c = Get(h))) return false;
    c->settingField = false;
    // Start 0 in the low word and end 0xFFFF in the high word select the whole text.
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
  } else {
    // Only the part left of the button shows the selection, so the button is not repainted.
    RECT r{0, 0, ButtonRect(c).left, c->fieldHeight};
    InvalidateRect(c->hwnd, &r, TRUE);
  }
  return Get(h) != nullptr;
}

void Drop(Combo* c, bool show) {
  // A simple combo box has a permanent list and nothing to drop. Returning when the state already
  // matches keeps CBN_DROPDOWN and CBN_CLOSEUP to one per real change.
  if (c->kind == CBS_SIMPLE || c->dropped == show) return;
  HWND h = c->hwnd;
  if (show) {
    // Sent before the list appears, so a parent can still fill it in the handler.
    Notify(h, CBN_DROPDOWN);
    if (!(c = Get(h))) return;
    RECT wr;
    GetWindowRect(h, &wr);
    c->dropped = true;
    // The list is a popup and takes screen coordinates. For a window whose top is 100 and a field
    // 22 high, it opens at 122, as wide as the combo box and without taking activation.
    SetWindowPos(c->list, HWND_TOP, wr.left, wr.top + c->fieldHeight, wr.right - wr.left, c->dropHeight,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    InvalidateRect(h, nullptr, FALSE);
  } else {
    // Cleared before the list is hidden, so a nested call to close it returns at once.
    c->dropped = false;
    ShowWindow(c->list, SW_HIDE);
    InvalidateRect(h, nullptr, FALSE);
    // This comes last because the Combo may be gone afterwards. Callers check Get before they go
    // on.
    Notify(h, CBN_CLOSEUP);
  }
}

// Places the children after a size or field height change. A dropped list is left out, since Drop
// positions it each time it opens.
void Layout(Combo* c) {
  RECT rc;
  GetClientRect(c->hwnd, &rc);
  if (c->edit) MoveWindow(c->edit, 1, 1, FieldWidth(c, rc.right), std::max(0, c->fieldHeight - 2), TRUE);
  if (c->kind == CBS_SIMPLE)
    MoveWindow(c->list, 0, c->fieldHeight, rc.right, std::max(0, int(rc.bottom) - c->fieldHeight), TRUE);
}

// Up, Down and F4 in the field work the list.
bool FieldKey(Combo* c, WPARAM vk) {
  HWND h = c->hwnd;  // the parent may destroy the combo box in a notification
  bool alt = GetKeyState(VK_MENU) < 0;
  if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
    if (c->dropped) {
      Drop(c, false);
      // Closing with the toggle key counts as accepting the current selection.
      if (Get(h)) Notify(h, CBN_SELENDOK);
    } else {
      Drop(c, true);
    }
    return true;
  }
  // Home and End move the caret when there is an edit field, so they work the list only without
  // one.
  if (vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT || (vk == VK_HOME && !c->edit) ||
      (vk == VK_END && !c->edit)) {
    // In the extended interface Down opens a closed list instead of moving the selection. Simple
    // combo boxes cannot get here with the flag set, as CB_SETEXTENDEDUI refuses them.
    if (c->extendedUI && !c->dropped && vk == VK_DOWN) {
      Drop(c, true);
      return true;
    }
    int count = int(SendMessage(c->list, LB_GETCOUNT, 0, 0));
    // The key is still consumed for an empty list. Going on would call clamp with an upper bound
    // below its lower one.
    if (count <= 0) return true;
    int i = int(SendMessage(c->list, LB_GETCURSEL, 0, 0));
    int to = i;
    switch (vk) {
      case VK_UP:
        // Without a selection i is -1, so Up picks item 0, and Down reaches it too through -1 + 1.
        to = i < 0 ? 0 : i - 1;
        break;
      case VK_DOWN:
        to = i + 1;
        break;
      case VK_PRIOR:
        to = i - 8;
        break;
      case VK_NEXT:
        to = i + 8;
        break;
      case VK_HOME:
        to = 0;
        break;
      default:
        to = count - 1;
        break;
    }
    // Holds page steps inside the list: with 5 items and item 3 selected, Page Down asks for 11
    // and gets 4.
    to = std::clamp(to, 0, count - 1);
    // At either end nothing changes, and the parent gets no CBN_SELCHANGE.
    if (to != i) {
      SendMessage(c->list, LB_SETCURSEL, WPARAM(to), 0);
      if (UpdateField(c)) Notify(h, CBN_SELCHANGE);
    }
    return true;
  }
  // Return and Escape are taken only while the list is down. Otherwise the false result lets the
  // caller pass them on, for example to the edit field.
  if ((vk == VK_RETURN || vk == VK_ESCAPE) && c->dropped) {
    Drop(c, false);
    if (Get(h)) Notify(h, vk == VK_RETURN ? CBN_SELENDOK : CBN_SELENDCANCEL);
    return true;
  }
  return false;
}

// Sees the edit field's messages first, taking the list keys and watching for loss of focus, and
// passes the rest to the procedure it replaced.
LRESULT CALLBACK FieldEditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Combo* c = OfChild(hwnd);
  // Without its combo box (being destroyed) the field is a plain edit control again.
  WNDPROC old = c ? c->editProc : reinterpret_cast<WNDPROC>(GetClassLong(hwnd, GCL_WNDPROC));
  // A true result may mean the combo box has been destroyed, so nothing touches c after it.
  // FieldKey returns false only on paths that send no notification.
  if (c && msg == WM_KEYDOWN && FieldKey(c, wp)) return 0;
  // Other system keys stay with the edit control. FieldKey also acts on F4, so without this filter
  // it would take Alt+F4.
  if (c && msg == WM_SYSKEYDOWN && (wp == VK_DOWN || wp == VK_UP) && FieldKey(c, wp)) return 0;
  // Focus moving to the combo box or its list stays inside the control and is not reported as a
  // loss.
  if (c && msg == WM_KILLFOCUS && HWND(wp) != c->hwnd && HWND(wp) != c->list) {
    HWND h = c->hwnd;
    Drop(c, false);
    if (Get(h)) Notify(h, CBN_KILLFOCUS);
  }
  // old was read before any notification, so the message still reaches the edit control if the
  // combo box is gone by now.
  return old ? CallWindowProc(old, hwnd, msg, wp, lp) : DefWindowProc(hwnd, msg, wp, lp);
}

// Draws the frame and button for all kinds, but the field's contents only when there is no edit
// child to do so.
void PaintField(Combo* c, HDC hdc) {
  RECT rc;
  GetClientRect(c->hwnd, &rc);
  RECT field{0, 0, rc.right, c->fieldHeight};
  // One black frame round the field and the button, with a black line between them.
  FrameRect(hdc, &field, GetSysColorBrush(COLOR_WINDOWFRAME));
  InflateRect(&field, -1, -1);
  if (c->kind != CBS_SIMPLE) {
    RECT b = ButtonRect(c);
    FillSolid(hdc, RECT{b.left, 0, b.left + 1, c->fieldHeight}, GetSysColor(COLOR_WINDOWFRAME));
    DrawArrowButton(hdc, RECT{b.left + 1, 1, b.right - 1, c->fieldHeight - 1}, 1, c->dropped,
                    !IsWindowEnabled(c->hwnd));
    field.right = b.left;
  }
  if (c->edit) return;
  // CtlColor also sets the text and background colours in hdc, so it has to come before the text
  // is drawn.
  HBRUSH br = CtlColor(c->hwnd, hdc, CTLCOLOR_EDIT);
  FillRect(hdc, &field, br);
  int i = int(SendMessage(c->list, LB_GETCURSEL, 0, 0));
  // An owner-drawn combo box leaves the selection to the parent. Without a selection itemID is -1
  // as an unsigned value and itemData is 0.
  if (c->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = UINT(GetDlgCtrlID(c->hwnd));
    dis.itemID = UINT(i);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (c->focused ? ODS_SELECTED | ODS_FOCUS : 0);
    dis.hwndItem = c->hwnd;
    dis.hDC = hdc;
    dis.rcItem = field;
    dis.itemData = i >= 0 ? ULONG_PTR(SendMessage(c->list, LB_GETITEMDATA, WPARAM(i), 0)) : 0;
    SendMessage(GetParent(c->hwnd), WM_DRAWITEM, WPARAM(dis.CtlID), LPARAM(&dis));
    return;
  }
  if (c->focused) FillSolid(hdc, field, GetSysColor(COLOR_HIGHLIGHT));
  if (i >= 0) {
    char buf[512] = {};
    int n = int(SendMessage(c->list, LB_GETTEXTLEN, WPARAM(i), 0));
    // The text is fetched only if it fits with its terminator: 511 characters pass, while 512
    // leave buf empty.
    if (n >= 0 && n < int(sizeof buf)) SendMessage(c->list, LB_GETTEXT, WPARAM(i), LPARAM(buf));
    HGDIOBJ old = c->font ? SelectObject(hdc, c->font) : 0;
    SetBkMode(hdc, TRANSPARENT);
    if (c->focused) SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    // Centres the line, so a field 22 high and a font 16 high give y = 3. A taller font is held at
    // the top inside the frame.
    TextOut(hdc, field.left + 2, std::max(int(field.top), (c->fieldHeight - int(tm.tmHeight)) / 2), buf,
            int(strlen(buf)));
    if (old) SelectObject(hdc, old);
  }
}

// Sends a list message with its parameters unchanged. Running out of space is also notified to the
// parent; other results go back as they are.
LRESULT Relay(Combo* c, UINT lbMsg, WPARAM wp, LPARAM lp) {
  LRESULT r = SendMessage(c->list, lbMsg, wp, lp);
  if (r == LB_ERRSPACE) {
    Notify(c->hwnd, CBN_ERRSPACE);
    return CB_ERRSPACE;
  }
  return r;
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The entry is made here so that WM_CREATE and later messages find it. Messages that arrive
  // sooner fall through to DefWindowProc.
  if (msg == WM_NCCREATE) {
    auto c = std::make_unique<Combo>();
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
    c->hwnd = hwnd;
    c->style = DWORD(cs->style);
    // The low two bits of the style select the kind; 0 is treated as CBS_SIMPLE.
    c->kind = int(c->style & 3) ? int(c->style & 3) : CBS_SIMPLE;
    Combos()[hwnd] = std::move(c);
    // The scroll bars of the style are the list's; the combo box itself has none.
    DWORD bars = WS_VSCROLL | WS_HSCROLL;
    if (DWORD(cs->style) & bars) SetWindowLong(hwnd, GWL_STYLE, LONG(DWORD(cs->style) & ~bars));
    return DefWindowProc(hwnd, msg, wp, lp);
  }
  Combo* c = Get(hwnd);
  if (!c) return DefWindowProc(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
      FontMetrics fm = Measure(0);
      // Three pixels above and below the text: a font 16 high gives a field of 22.
      c->fieldHeight = fm.height + 6;
      // The creation height covers field and list together. With the same font, 100 leaves 78 for
      // the list, while a height of 22 would leave 0 and is raised to four lines, 64.
      c->dropHeight = std::max(cs->cy - c->fieldHeight, fm.height * 4);
      DWORD ls = WS_VSCROLL | WS_BORDER | LBS_NOTIFY;
      if (c->style & CBS_SORT) ls |= LBS_SORT;
      if (c->style & CBS_OWNERDRAWFIXED) ls |= LBS_OWNERDRAWFIXED;
      if (c->style & CBS_OWNERDRAWVARIABLE) ls |= LBS_OWNERDRAWVARIABLE;
      if (c->style & CBS_HASSTRINGS) ls |= LBS_HASSTRINGS;
      if (c->style & CBS_NOINTEGRALHEIGHT) ls |= LBS_NOINTEGRALHEIGHT;
      if (c->style & CBS_DISABLENOSCROLL) ls |= LBS_DISABLENOSCROLL;
      HINSTANCE inst = HINSTANCE(GetWindowWord(hwnd, GWW_HINSTANCE));
      if (c->kind == CBS_SIMPLE)
        c->list = CreateWindow("COMBOLBOX", "", ls | WS_CHILD | WS_VISIBLE, 0, c->fieldHeight, cs->cx,
                               std::max(0, cs->cy - c->fieldHeight), hwnd, HMENU(kListId), inst,
                               reinterpret_cast<void*>(uintptr_t(hwnd)));
      else
        c->list = CreateWindow("COMBOLBOX", "", ls | WS_POPUP, 0, 0, cs->cx, c->dropHeight, hwnd, 0, inst,
                               reinterpret_cast<void*>(uintptr_t(hwnd)));
      // Creating a child can run outside code, so the entry is looked up again. Returning -1 makes
      // the window's creation fail.
      if (!(c = Get(hwnd)) || !c->list) return -1;
      if (c->kind != CBS_DROPDOWNLIST) {
        DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
        if (c->style & CBS_OEMCONVERT) es |= ES_OEMCONVERT;
        // The window name may be a resource number instead of a pointer, and must not be read as
        // text then.
        c->edit =
            CreateWindow("EDIT", cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : "", es, 1, 1,
                         FieldWidth(c, cs->cx), std::max(0, c->fieldHeight - 2), hwnd, HMENU(kEditId), inst, nullptr);
        if (!(c = Get(hwnd)) || !c->edit) return -1;
        c->editProc = reinterpret_cast<WNDPROC>(SetWindowLong(c->edit, GWL_WNDPROC, LONG_PTR(FieldEditProc)));
      }
      // The combo box is as tall as its field unless the list always shows.
      if (c->kind != CBS_SIMPLE)
        SetWindowPos(hwnd, 0, 0, 0, cs->cx, c->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_NCDESTROY:
      // A dropping list is a popup, not a child, so it is destroyed here; a simple combo box's
      // list goes with its parent.
      if (c->list && IsWindow(c->list) && c->kind != CBS_SIMPLE) DestroyWindow(c->list);
      Combos().erase(hwnd);
      return DefWindowProc(hwnd, msg, wp, lp);
    case WM_SIZE:
      Layout(c);
      return 0;
    case WM_SETFONT:
      // Kept because PaintField draws the selection with it and WM_GETFONT returns it.
      c->font = HFONT(wp);
      if (c->edit) SendMessage(c->edit, WM_SETFONT, wp, lp);
      SendMessage(c->list, WM_SETFONT, wp, lp);
      if (lp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return LRESULT(c->font);
    case WM_SETTEXT:
      if (!c->edit) return CB_ERR;
      return SendMessage(c->edit, WM_SETTEXT, wp, lp);
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      // Without an edit field, the window text is the text of the selected item.
      if (c->edit) return SendMessage(c->edit, msg, wp, lp);
      int i = int(SendMessage(c->list, LB_GETCURSEL, 0, 0));
      if (i < 0) {
        if (msg == WM_GETTEXT && wp > 0 && lp) *reinterpret_cast<char*>(lp) = 0;
        return 0;
      }
      int n = int(SendMessage(c->list, LB_GETTEXTLEN, WPARAM(i), 0));
      if (msg == WM_GETTEXTLENGTH) return n;
      std::string t(size_t(std::max(0, n)) + 1, '\0');
      SendMessage(c->list, LB_GETTEXT, WPARAM(i), LPARAM(t.data()));
      int cb = int(wp);
      if (cb <= 0 || !lp) return 0;
      // Leaves room for the terminator: a buffer of 4 receives "Hel" from "Hello", and the result
      // is 3.
      int k = std::min(cb - 1, int(strlen(t.c_str())));
      memcpy(reinterpret_cast<char*>(lp), t.c_str(), size_t(k));
      reinterpret_cast<char*>(lp)[k] = 0;
      return k;
    }
    case WM_GETDLGCODE:
      return 0x0001 | 0x0080;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      // BeginPaint can send messages of its own, so the entry is checked again; EndPaint is still
      // reached either way.
      if (hdc && (c = Get(hwnd))) PaintField(c, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFOCUS:
      if (c->edit) {
        SetFocus(c->edit);
        SendMessage(c->edit, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
      } else {
        c->focused = true;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      Notify(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // With an edit field this is only the focus passing to the child, and FieldEditProc reports
      // the real loss.
      if (!c->edit) {
        c->focused = false;
        Drop(c, false);
        if (!Get(hwnd)) return 0;
        InvalidateRect(hwnd, nullptr, FALSE);
        Notify(hwnd, CBN_KILLFOCUS);
      }
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (FieldKey(c, wp)) return 0;
      break;
    case WM_CHAR:
      if (!c->edit) {
        // A letter selects the next item that starts with it.
        int before = int(SendMessage(c->list, LB_GETCURSEL, 0, 0));
        char s[2] = {char(wp), 0};
        // The search starts after the current item and wraps round. With "Apple", "Avocado" and
        // "Bean", pressing A repeatedly moves between the first two.
        int i = int(SendMessage(c->list, LB_FINDSTRING, WPARAM(before), LPARAM(s)));
        if (i >= 0 && i != before) {
          SendMessage(c->list, LB_SETCURSEL, WPARAM(i), 0);
          if (UpdateField(c)) Notify(hwnd, CBN_SELCHANGE);
        }
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // Takes the focus first. That notifies the parent, so the entry is looked up again before
      // use.
      if (GetFocus() != (c->edit ? c->edit : hwnd)) SetFocus(hwnd);
      if (!(c = Get(hwnd))) return 0;
      POINT p{int(int16_t(LOWORD(lp))), int(int16_t(HIWORD(lp)))};
      RECT b = ButtonRect(c);
      // A drop-down list opens from a click anywhere in its field, but CBS_DROPDOWN only from the
      // button, since its edit child handles its own clicks.
      if (c->kind != CBS_SIMPLE && (PtInRect(&b, p) || c->kind == CBS_DROPDOWNLIST)) {
        if (c->dropped) {
          Drop(c, false);
          if (Get(hwnd)) Notify(hwnd, CBN_SELENDCANCEL);
        } else {
          Drop(c, true);
        }
      }
      return 0;
    }
    case WM_COMMAND: {
      HWND from = HWND(LOWORD(lp));
      // Signed, because error codes such as LBN_ERRSPACE are negative.
      int code = int(int16_t(HIWORD(lp)));
      if (from == c->list) {
        if (code == LBN_SELCHANGE) {
          if (UpdateField(c)) Notify(hwnd, CBN_SELCHANGE);
        } else if (code == LBN_DBLCLK) {
          Notify(hwnd, CBN_DBLCLK);
        } else if (code == kListDone && c->dropped) {
          Drop(c, false);
          if ((c = Get(hwnd))) Notify(hwnd, CBN_SELENDOK);
        } else if (code == LBN_ERRSPACE) {
          Notify(hwnd, CBN_ERRSPACE);
        }
      } else if (from == c->edit && !c->settingField) {
        if (code == EN_CHANGE)
          Notify(hwnd, CBN_EDITCHANGE);
        else if (code == EN_UPDATE)
          Notify(hwnd, CBN_EDITUPDATE);
        else if (code == EN_ERRSPACE)
          Notify(hwnd, CBN_ERRSPACE);
      }
      return 0;
    }
    case CB_ADDSTRING:
      return Relay(c, LB_ADDSTRING, wp, lp);
    case CB_INSERTSTRING:
      return Relay(c, LB_INSERTSTRING, wp, lp);
    case CB_DELETESTRING:
      return Relay(c, LB_DELETESTRING, wp, lp);
    case CB_DIR:
      return Relay(c, LB_DIR, wp, lp);
    case CB_GETCOUNT:
      return Relay(c, LB_GETCOUNT, wp, lp);
    case CB_GETCURSEL:
      return Relay(c, LB_GETCURSEL, wp, lp);
    case CB_GETLBTEXT:
      return Relay(c, LB_GETTEXT, wp, lp);
    case CB_GETLBTEXTLEN:
      return Relay(c, LB_GETTEXTLEN, wp, lp);
    case CB_FINDSTRING:
      return Relay(c, LB_FINDSTRING, wp, lp);
    case CB_FINDSTRINGEXACT:
      return Relay(c, LB_FINDSTRINGEXACT, wp, lp);
    case CB_GETITEMDATA:
      return Relay(c, LB_GETITEMDATA, wp, lp);
    case CB_SETITEMDATA:
      return Relay(c, LB_SETITEMDATA, wp, lp);
    case CB_RESETCONTENT:
      Relay(c, LB_RESETCONTENT, 0, 0);
      if (!(c = Get(hwnd))) return CB_ERR;
      if (c->edit) {
        c->settingField = true;
        SendMessage(c->edit, WM_SETTEXT, 0, LPARAM(""));
        if (!(c = Get(hwnd))) return CB_ERR;
        c->settingField = false;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return CB_OKAY;
    case CB_SETCURSEL: {
      LRESULT r = Relay(c, LB_SETCURSEL, wp, lp);
      // The field is updated even after an error result, since selecting -1 clears the selection
      // and the field must follow.
      if (!UpdateField(c)) return CB_ERR;
      return r;
    }
    case CB_SELECTSTRING: {
      LRESULT r = Relay(c, LB_SELECTSTRING, wp, lp);
      // With no match the field keeps what it showed.
      if (r >= 0) UpdateField(c);
      return r;
    }
    case CB_LIMITTEXT:
      if (!c->edit) return FALSE;
      SendMessage(c->edit, EM_LIMITTEXT, wp, 0);
      return TRUE;
    case CB_GETEDITSEL:
      if (!c->edit) return CB_ERR;
      return SendMessage(c->edit, EM_GETSEL, 0, 0);
    case CB_SETEDITSEL:
      if (!c->edit) return CB_ERR;
      SendMessage(c->edit, EM_SETSEL, 0, lp);
      return TRUE;
    case CB_SHOWDROPDOWN:
      Drop(c, wp != 0);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return c->dropped;
    case CB_SETEXTENDEDUI:
      if (c->kind == CBS_SIMPLE) return CB_ERR;
      c->extendedUI = wp != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return c->extendedUI;
    case CB_GETDROPPEDCONTROLRECT: {
      RECT* r = reinterpret_cast<RECT*>(lp);
      if (!r) return CB_ERR;
      GetWindowRect(hwnd, r);
      // The rectangle includes the list even while it is closed: top 100, field 22 and list 78
      // give bottom 200.
      if (c->kind != CBS_SIMPLE) r->bottom = r->top + c->fieldHeight + c->dropHeight;
      return CB_OKAY;
    }
    case CB_SETITEMHEIGHT:
      // Index -1 means the field, not a list item. The cast to 16 bits accepts 0xFFFF as well as a
      // wider -1.
      if (int16_t(wp) == -1) {
        if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return CB_ERR;
        c->fieldHeight = LOWORD(lp);
        Layout(c);
        return CB_OKAY;
      }
      return Relay(c, LB_SETITEMHEIGHT, wp, lp);
    case CB_GETITEMHEIGHT:
      if (int16_t(wp) == -1) return c->fieldHeight;
      return Relay(c, LB_GETITEMHEIGHT, wp, lp);
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace

namespace platform::user::ctl {

void RegisterComboClass() {
  WNDCLASS wc{};
  if (GetClassInfo(0, "COMBOBOX", &wc)) return;
  wc = WNDCLASS{};
  // The button sits at the right edge, so a size change must repaint the whole window. CS_DBLCLKS
  // is what makes WM_LBUTTONDBLCLK arrive.
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ComboProc;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = "COMBOBOX";
  RegisterClass(&wc);
}

}  // namespace platform::user::ctl
