// MDI: the MDICLIENT window, DefFrameProc, DefMDIChildProc, TranslateMDISysAccel.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "user/controls_internal.h"

using namespace platform::user::ctl;

namespace {

// Runs MDI: MdiClientProc answers the client window, DefMDIChildProc and DefFrameProc feed it from
// the child and the frame, and TranslateMDISysAccel turns Ctrl keys into system commands for the
// active child. One Client record per client window, kept in a map by handle, holds the children
// in id order, the active child and the maximised child. The Window menu, the frame's bar and
// title and the scroll bars are worked out from that record. Messages sent on the way can destroy
// windows, so many helpers look the record up again by handle before going on.
struct Client {
  HWND hwnd = 0;
  HMENU windowMenu = 0;
  // The menu id of a child is idFirst plus its index in children: with idFirst 100 the third child
  // has 102. DefFrameProc subtracts again to find the child.
  UINT idFirst = 0;
  std::vector<HWND> children;  // in id order
  HWND active = 0;
  HWND maximized = 0;
  // Keeps AddBarItems from inserting twice and tells RemoveBarItems whether there is something to
  // take out.
  bool sysMenuInBar = false;
  // Made on first need by AddBarItems and owned here; WM_NCDESTROY deletes them.
  HBITMAP sysBitmap = 0, restoreBitmap = 0;
  std::string frameTitle;  // the frame's own title while a child is maximised
  int cascadeNext = 0;
  bool windowItems = false;  // the separator and child items are in the Window menu
  int busy = 0;              // inside a maximise or restore: WM_CHILDACTIVATE is ours
  DWORD scrollBars = 0;      // WS_HSCROLL and WS_VSCROLL as created: bars it may show
  bool calcPending = false;  // a look at the children's extent is posted
};

// Posted to the client when its children moved: the scroll bars follow.
constexpr UINT kCalcChildScroll = 0x003F;

std::map<HWND, std::unique_ptr<Client>>& Clients() {
  static std::map<HWND, std::unique_ptr<Client>> m;
  return m;
}

Client* Get(HWND h) {
  auto it = Clients().find(h);
  return it == Clients().end() ? nullptr : it->second.get();
}

// Null also for a window that is not in the list yet: Create adds the handle after CreateWindow
// returns, so until then DefMDIChildProc leaves the child's messages to DefWindowProc.
Client* ClientOfChild(HWND child) {
  Client* c = Get(GetParent(child));
  if (!c) return nullptr;
  return std::find(c->children.begin(), c->children.end(), child) != c->children.end() ? c : nullptr;
}

HWND Frame(Client* c) { return GetParent(c->hwnd); }

// calcPending stays set until CalcScroll clears it, so twenty children moving bring one look
// rather than twenty. Posting lets the moves finish first, and the range is then measured from
// their final places.
void PostCalcScroll(Client* c) {
  if (!c->scrollBars || c->calcPending) return;
  c->calcPending = true;
  PostMessage(c->hwnd, kCalcChildScroll, 0, 0);
}

// The client's bars show only while some visible child reaches beyond its
// client area; the range runs over the children and the client together, with
// the position at the client's present place.
void CalcScroll(Client* c) {
  // Cleared before the early returns; left set, it would keep PostCalcScroll from posting again.
  c->calcPending = false;
  HWND h = c->hwnd;
  if (!c->scrollBars) return;
  if (c->maximized) {
    // Equal ends hide a standard scroll bar. A maximised child fills the client, so there is
    // nothing to scroll to.
    SetScrollRange(h, SB_HORZ, 0, 0, TRUE);
    SetScrollRange(h, SB_VERT, 0, 0, TRUE);
    return;
  }
  // Showing one bar narrows the client, which may call for the other.
  for (int pass = 0; pass < 2; ++pass) {
    RECT rc;
    GetClientRect(h, &rc);
    // Starting from the client rectangle keeps the left and top at or below 0 and the right and
    // bottom at or beyond the client's own edges.
    RECT all = rc;
    for (HWND child : c->children) {
      if (!IsWindow(child) || !IsWindowVisible(child)) continue;
      RECT wr;
      GetWindowRect(child, &wr);
      POINT tl{wr.left, wr.top}, br{wr.right, wr.bottom};
      ScreenToClient(h, &tl);
      ScreenToClient(h, &br);
      RECT cr{tl.x, tl.y, br.x, br.y};
      UnionRect(&all, &all, &cr);
    }
    if (c->scrollBars & WS_HSCROLL) {
      // With a client 400 wide and a child from 350 to 450, all.right is 450 and the range is 0 to
      // 50. A child that sticks out to -30 on the left gives -30 to 0 instead. Equal ends mean
      // both are 0: nothing lies outside and the bar goes.
      int lo = all.left, hi = all.right - rc.right;
      SetScrollRange(h, SB_HORZ, lo, lo == hi ? lo : hi, TRUE);
      if (lo != hi) SetScrollPos(h, SB_HORZ, 0, TRUE);
    }
    if (c->scrollBars & WS_VSCROLL) {
      int lo = all.top, hi = all.bottom - rc.bottom;
      SetScrollRange(h, SB_VERT, lo, lo == hi ? lo : hi, TRUE);
      if (lo != hi) SetScrollPos(h, SB_VERT, 0, TRUE);
    }
  }
}

// Scrolls the children by the bar's move; the range is looked at again after.
void ScrollChildren(Client* c, int bar, WPARAM code, int thumb) {
  HWND h = c->hwnd;
  int lo = 0, hi = 0;
  GetScrollRange(h, bar, &lo, &hi);
  if (lo == hi) return;
  RECT rc;
  GetClientRect(h, &rc);
  int pos = GetScrollPos(h, bar), page = bar == SB_HORZ ? rc.right : rc.bottom;
  int line = bar == SB_HORZ ? GetSystemMetrics(SM_CXVSCROLL) : GetSystemMetrics(SM_CYHSCROLL);
  int to = pos;
  switch (code) {
    case SB_LINEUP:
      to -= line;
      break;
    case SB_LINEDOWN:
      to += line;
      break;
    case SB_PAGEUP:
      to -= page;
      break;
    case SB_PAGEDOWN:
      to += page;
      break;
    case SB_TOP:
      to = lo;
      break;
    case SB_BOTTOM:
      to = hi;
      break;
    case SB_THUMBPOSITION:
      to = thumb;
      break;
    case SB_ENDSCROLL:
      // The user has let go, so the range is measured at once instead of by a posted message.
      CalcScroll(c);
      return;
    default:
      return;
  }
  // Holds a line or page step inside the range. A step that changes nothing ends below without
  // touching the children.
  to = std::clamp(to, lo, hi);
  if (to == pos) return;
  // The children move against the bar: going from 0 to 16 gives d = -16, so they shift 16 pixels
  // left or up. The look posted afterwards measures the new places and, while a bar is still
  // needed, sets its position to 0 again.
  int d = pos - to;
  SetScrollPos(h, bar, to, TRUE);
  for (HWND child : c->children) {
    if (!IsWindow(child)) continue;
    RECT wr;
    GetWindowRect(child, &wr);
    POINT tl{wr.left, wr.top};
    ScreenToClient(h, &tl);
    SetWindowPos(child, 0, tl.x + (bar == SB_HORZ ? d : 0), tl.y + (bar == SB_VERT ? d : 0), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (code != SB_THUMBTRACK) PostCalcScroll(c);
}

// Text beyond 255 characters is cut to fit the buffer.
std::string TextOf(HWND h) {
  char buf[256] = {};
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

// A little picture for the menu bar: the system-menu bar or the restore arrows.
HBITMAP MakeBitmap(bool restore) {
  // The size of a caption button, or 18 where the metric is not positive. At 18 by 18 the restore
  // picture has two marks at x 8 to 10, from y 3 to 8 and from 10 to 15; the other picture is one
  // bar from x 3 to 15 at y 8 to 10.
  int cx = GetSystemMetrics(SM_CXSIZE), cy = GetSystemMetrics(SM_CYSIZE);
  if (cx <= 0) cx = 18;
  if (cy <= 0) cy = 18;
  HDC screen = GetDC(0);
  if (!screen) return 0;
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, cx, cy);
  // The screen DC serves just to make the two compatible objects, so it is given back here, ahead
  // of the failure check, for both outcomes.
  ReleaseDC(0, screen);
  if (!dc || !bm) {
    if (dc) DeleteDC(dc);
    if (bm) DeleteObject(bm);
    return 0;
  }
  HGDIOBJ old = SelectObject(dc, bm);
  RECT r{0, 0, cx, cy};
  FillSolid(dc, r, GetSysColor(COLOR_BTNFACE));
  if (restore) {
    DrawEdge3d(dc, r, false);
    RECT up{cx / 2 - 1, 3, cx / 2 + 1, cy / 2 - 1}, dn{cx / 2 - 1, cy / 2 + 1, cx / 2 + 1, cy - 3};
    FillSolid(dc, up, GetSysColor(COLOR_BTNTEXT));
    FillSolid(dc, dn, GetSysColor(COLOR_BTNTEXT));
  } else {
    RECT bar{3, cy / 2 - 1, cx - 3, cy / 2 + 1};
    FillSolid(dc, bar, GetSysColor(COLOR_BTNTEXT));
  }
  // The bitmap has to leave the DC before the DC is deleted. It then belongs to the caller.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bm;
}

// Rebuilds the tail of the Window menu from the children. It has to run after a change to the
// list, to the active child or to a child's title, since the items are copies of those.
void RefreshWindowMenu(Client* c) {
  // The sweep below goes by command from idFirst to idFirst + children + 15; the margin catches
  // items of children that have left the list since. The lookup also goes down into popups, so the
  // menu's own ids must keep out of that range.
  if (!c->windowMenu || !IsMenu(c->windowMenu)) return;
  // Take out what was added, then list the children again.
  for (size_t i = 0; i < c->children.size() + 16; ++i) DeleteMenu(c->windowMenu, UINT(c->idFirst + i), MF_BYCOMMAND);
  // The child items are gone by now, so the separator that was added with them is the last item.
  // windowItems tells it from a separator that was there before.
  if (c->windowItems) {
    int n = GetMenuItemCount(c->windowMenu);
    if (n > 0 && (GetMenuState(c->windowMenu, UINT(n - 1), MF_BYPOSITION) & MF_SEPARATOR))
      DeleteMenu(c->windowMenu, UINT(n - 1), MF_BYPOSITION);
    c->windowItems = false;
  }
  if (c->children.empty()) return;
  AppendMenu(c->windowMenu, MF_SEPARATOR, 0, nullptr);
  c->windowItems = true;
  // Listing stops at nine, which keeps the mnemonic to one digit: a second child titled "b.txt"
  // becomes "&2 b.txt" with id idFirst + 1.
  for (size_t i = 0; i < c->children.size() && i < 9; ++i) {
    std::string t = "&";
    t.append(std::to_string(i + 1)).append(" ").append(TextOf(c->children[i]));
    UINT flags = MF_STRING | (c->children[i] == c->active ? MF_CHECKED : MF_UNCHECKED);
    AppendMenu(c->windowMenu, flags, UINT(c->idFirst + i), t.c_str());
  }
}

// Shows frameTitle alone or with the maximised child's text: "Editor" and "a.txt" give "Editor -
// [a.txt]". Callers change maximized first, because it decides which form appears.
void FrameTitle(Client* c) {
  HWND f = Frame(c);
  if (!f) return;
  std::string t = c->frameTitle;
  if (c->maximized) {
    std::string child = TextOf(c->maximized);
    if (!child.empty()) t.append(" - [").append(child).append("]");
  }
  // Straight to the default: the frame's own WM_SETTEXT would take it as its new title.
  DefWindowProc(f, WM_SETTEXT, 0, LPARAM(t.c_str()));
}

// Puts the maximised child's system menu first in the frame's bar and a restore picture last.
// maximized must be set before the call; with no menu on the frame nothing is added and
// sysMenuInBar stays false.
void AddBarItems(Client* c) {
  HWND f = Frame(c);
  HMENU bar = f ? GetMenu(f) : 0;
  if (!bar || c->sysMenuInBar || !c->maximized) return;
  HMENU sys = GetSystemMenu(c->maximized, FALSE);
  if (!c->sysBitmap) c->sysBitmap = MakeBitmap(false);
  if (!c->restoreBitmap) c->restoreBitmap = MakeBitmap(true);
  InsertMenu(bar, 0, MF_BYPOSITION | MF_POPUP | MF_BITMAP, UINT(sys),
             reinterpret_cast<LPCSTR>(uintptr_t(c->sysBitmap)));
  // A click on this item reaches DefFrameProc as WM_COMMAND with SC_RESTORE, which it passes to
  // the maximised child as a system command.
  AppendMenu(bar, MF_HELP | MF_BITMAP, SC_RESTORE, reinterpret_cast<LPCSTR>(uintptr_t(c->restoreBitmap)));
  c->sysMenuInBar = true;
  DrawMenuBar(f);
}

void RemoveBarItems(Client* c) {
  HWND f = Frame(c);
  HMENU bar = f ? GetMenu(f) : 0;
  if (!c->sysMenuInBar) return;
  c->sysMenuInBar = false;
  if (!bar) return;
  // The order matters. The child's system menu has an SC_RESTORE of its own, and a lookup by
  // command goes into popups as it meets them, so with the popup still in front the next line
  // would delete the child's item. RemoveMenu also leaves the popup itself alive, which DeleteMenu
  // would not.
  RemoveMenu(bar, 0, MF_BYPOSITION);
  DeleteMenu(bar, SC_RESTORE, MF_BYCOMMAND);
  DrawMenuBar(f);
}

// Tells the old child, raises and tells the new one, hands over a maximised state, moves the focus
// and refreshes the Window menu. Both children get WM_MDIACTIVATE with the gaining child in the
// low word and the losing one in the high word. A child that is active already returns at once.
void Activate(Client* c, HWND child) {
  if (child == c->active) return;
  HWND old = c->active;
  HWND clientHwnd = c->hwnd;
  // Set before a message goes out. SetFocus below brings WM_SETFOCUS to DefMDIChildProc, which
  // would call Activate again if it still saw the old child here.
  c->active = child;
  if (old && IsWindow(old)) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_MDIACTIVATE, FALSE, MAKELONG(child, old));
  }
  if (!(c = Get(clientHwnd))) return;
  if (child) {
    // Raising the child can bring WM_CHILDACTIVATE; while busy is up, DefMDIChildProc does not act
    // on it.
    ++c->busy;
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!(c = Get(clientHwnd))) return;
    --c->busy;
    SendMessage(child, WM_NCACTIVATE, TRUE, 0);
    SendMessage(child, WM_MDIACTIVATE, TRUE, MAKELONG(child, old));
    if (!(c = Get(clientHwnd))) return;
    // The maximised state moves to the newly active child.
    if (old && c->maximized == old && IsWindow(child)) {
      // The bar items show the old child's system menu, so they go before maximized changes. They
      // come back for the new child once both ShowWindow calls are done.
      RemoveBarItems(c);
      c->maximized = 0;
      ++c->busy;
      ShowWindow(old, SW_RESTORE);
      if (!(c = Get(clientHwnd))) return;
      c->maximized = child;
      ShowWindow(child, SW_SHOWMAXIMIZED);
      if (!(c = Get(clientHwnd))) return;
      --c->busy;
      AddBarItems(c);
      FrameTitle(c);
    }
    HWND f = Frame(c);
    if (f && GetActiveWindow() == f && IsWindow(child)) {
      // Focus moves just when the frame is the active window, so a switch in a background frame
      // does not pull it away from elsewhere. A control inside the child that has the focus keeps
      // it.
      HWND focus = GetFocus();
      if (!focus || (focus != child && !IsChild(child, focus))) SetFocus(child);
    }
  }
  if ((c = Get(clientHwnd))) RefreshWindowMenu(c);
}

// Restores a child maximised earlier, maximises this one, then activates it. maximized names the
// new child before Activate runs, so the hand-over branch there, which looks for the old active
// child in maximized, does not run as well.
void Maximize(Client* c, HWND child) {
  HWND h = c->hwnd;
  if (c->maximized == child) return;
  // Stays raised over both ShowWindow calls. The returns that skip the decrement are taken when
  // the record that holds the counter is gone.
  ++c->busy;
  if (c->maximized) {
    HWND old = c->maximized;
    RemoveBarItems(c);
    c->maximized = 0;
    ShowWindow(old, SW_RESTORE);
    if (!(c = Get(h))) return;
  }
  if (Frame(c) && !c->sysMenuInBar) c->frameTitle = TextOf(Frame(c));
  c->maximized = child;
  ShowWindow(child, SW_SHOWMAXIMIZED);
  if (!(c = Get(h))) return;
  --c->busy;
  Activate(c, child);
  if (!(c = Get(h))) return;
  AddBarItems(c);
  FrameTitle(c);
}

// For a maximised child the bar items and the title are undone before ShowWindow. A minimised
// child has neither, so it is just shown and activated.
void Restore(Client* c, HWND child) {
  HWND h = c->hwnd;
  if (c->maximized == child) {
    RemoveBarItems(c);
    c->maximized = 0;
    FrameTitle(c);
  }
  ++c->busy;
  ShowWindow(child, SW_RESTORE);
  if (!(c = Get(h))) return;
  --c->busy;
  Activate(c, child);
}

// Children in Z order, top first.
std::vector<HWND> ZOrder(Client* c) {
  std::vector<HWND> v;
  for (HWND h = GetWindow(c->hwnd, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (std::find(c->children.begin(), c->children.end(), h) != c->children.end()) v.push_back(h);
  return v;
}

// With Z order A, B, C and A active, going forward picks B; raising B and sending A to the bottom
// leaves B, C, A. Going back from there picks the bottom child, A, and raising it gives A, B, C
// again. Fewer than two children leave things as they are.
void Next(Client* c, HWND from, bool previous) {
  std::vector<HWND> z = ZOrder(c);
  if (z.size() < 2) return;
  if (!from) from = c->active;
  HWND to = 0;
  if (previous) {
    to = z.back();
  } else {
    auto it = std::find(z.begin(), z.end(), from);
    // The bottom child, or a handle that is not in the list, wraps round to the top one.
    to = (it == z.end() || it + 1 == z.end()) ? z.front() : *(it + 1);
  }
  HWND h = c->hwnd;
  Activate(c, to);
  if (!previous && (c = Get(h)) && IsWindow(from) && c->maximized != to)
    SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Decides who takes part in a cascade or tile. Hidden and minimised children are left where they
// are; disabled ones are too when MDITILE_SKIPDISABLED is given.
bool Eligible(HWND h, UINT how) {
  if (!IsWindowVisible(h) || IsIconic(h)) return false;
  if ((how & MDITILE_SKIPDISABLED) && !IsWindowEnabled(h)) return false;
  return true;
}

// One visible minimised child is enough to keep a row free at the foot of the client; with none
// the whole height is used.
int IconSpace(Client* c) {
  for (HWND h : c->children)
    if (IsIconic(h) && IsWindowVisible(h))
      return GetSystemMetrics(SM_CYICONSPACING) > 0 ? GetSystemMetrics(SM_CYICONSPACING) : 64;
  return 0;
}

void Cascade(Client* c, UINT how) {
  if (c->maximized) Restore(c, c->maximized);
  RECT rc;
  GetClientRect(c->hwnd, &rc);
  rc.bottom -= IconSpace(c);
  // ZOrder is top first and the list is bottom first. Raising the windows in list order therefore
  // ends with the same stacking, and the former top child comes last and is the one activated.
  std::vector<HWND> z = ZOrder(c), list;
  for (auto it = z.rbegin(); it != z.rend(); ++it)
    if (Eligible(*it, how)) list.push_back(*it);
  if (list.empty()) return;
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  if (step <= 0) step = 24;
  int n = int(list.size());
  // With 800 by 600, a step of 24 and three windows, each gets 752 by 552 and the last, at 48,
  // ends flush with the client. With ten, 800 - 216 = 584 falls below three quarters, so the width
  // stays 600.
  int cx = std::max(int(rc.right) - step * (n - 1), int(rc.right) * 3 / 4);
  int cy = std::max(int(rc.bottom) - step * (n - 1), int(rc.bottom) * 3 / 4);
  for (int i = 0; i < n; ++i) {
    // Offsets start over past half the height: with a step of 24 and a height of 600 the window at
    // index 13 gets 312 % 300 = 12, not 312.
    int off = (i * step) % std::max(step, int(rc.bottom) / 2);
    SetWindowPos(list[size_t(i)], HWND_TOP, off, off, cx, cy, SWP_NOACTIVATE);
  }
  Activate(c, list.back());
}

void Tile(Client* c, UINT how) {
  if (c->maximized) Restore(c, c->maximized);
  RECT rc;
  GetClientRect(c->hwnd, &rc);
  rc.bottom -= IconSpace(c);
  std::vector<HWND> list;
  for (HWND h : ZOrder(c))
    if (Eligible(h, how)) list.push_back(h);
  int n = int(list.size());
  if (n == 0) return;
  bool horizontal = how & MDITILE_HORIZONTAL;
  // Columns (or rows when horizontal) of about equal count; the later ones take the extra.
  int groups = std::max(1, int(std::sqrt(double(n))));
  // For two or three windows the square root comes to 1, a single group; one group per window puts
  // them side by side, or one above the other when horizontal.
  if (n < 4) groups = n;
  int k = 0;
  for (int g = 0; g < groups; ++g) {
    // With five windows in two groups, 5 / 2 = 2 with 1 left over, so group 0 gets 2 and group 1
    // gets 3.
    int inGroup = n / groups + (g >= groups - n % groups ? 1 : 0);
    for (int j = 0; j < inGroup; ++j, ++k) {
      int x, y, cx, cy;
      if (!horizontal) {
        // Side by side: groups are columns.
        cx = rc.right / groups;
        x = g * cx;
        cy = rc.bottom / inGroup;
        y = j * cy;
        // The last column and the last window in a column take what the division dropped: 800
        // pixels in three columns are 266, 266 and 268.
        if (g == groups - 1) cx = rc.right - x;
        if (j == inGroup - 1) cy = rc.bottom - y;
      } else {
        cy = rc.bottom / groups;
        y = g * cy;
        cx = rc.right / inGroup;
        x = j * cx;
        if (g == groups - 1) cy = rc.bottom - y;
        if (j == inGroup - 1) cx = rc.right - x;
      }
      SetWindowPos(list[size_t(k)], 0, x, y, cx, cy, SWP_NOACTIVATE | SWP_NOZORDER);
    }
  }
}

// Creates the child hidden and in normal state, lists it, then shows, maximises or activates it.
// Listing comes before showing because DefMDIChildProc finds its client through the list. Returns
// 0 without a structure or a class name.
HWND Create(Client* c, const MDICREATESTRUCT* mcs) {
  if (!mcs || !mcs->szClass) return 0;
  HWND h = c->hwnd;
  DWORD style = mcs->style;
  DWORD clientStyle = DWORD(GetWindowLong(h, GWL_STYLE));
  // Without MDIS_ALLCHILDSTYLES the caller's style counts just for the minimise, maximise and
  // scroll bar bits; the rest is the standard frame.
  if (!(clientStyle & MDIS_ALLCHILDSTYLES))
    style = (style & (WS_MINIMIZE | WS_MAXIMIZE | WS_HSCROLL | WS_VSCROLL)) | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
            WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  // A child created while another is maximised comes up maximised too, unless it asks to be
  // minimised.
  bool wantMax = (style & WS_MAXIMIZE) || (c->maximized != 0);
  bool wantMin = style & WS_MINIMIZE;
  style &= ~DWORD(WS_MAXIMIZE | WS_MINIMIZE | WS_VISIBLE | WS_POPUP);
  style |= WS_CHILD | WS_CLIPSIBLINGS;
  int x = mcs->x, y = mcs->y, cx = mcs->cx, cy = mcs->cy;
  RECT rc;
  GetClientRect(h, &rc);
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  if (step <= 0) step = 24;
  if (x == CW_USEDEFAULT) {
    // Default places step down the diagonal and wrap past half the height: at a height of 600 and
    // a step of 24, index 13 gives 312 % 301 = 11. The y passed in is not used in this case.
    int off = (c->cascadeNext * step) % std::max(step, int(rc.bottom) / 2 + 1);
    x = y = off;
    ++c->cascadeNext;
  }
  if (cx == CW_USEDEFAULT) {
    cx = std::max(1, int(rc.right) * 3 / 4);
    cy = std::max(1, int(rc.bottom) * 3 / 4);
  }
  // The index that push_back gives the child below, so id and index agree.
  UINT id = UINT(c->idFirst + c->children.size());
  HWND child = CreateWindow(mcs->szClass, mcs->szTitle, style, x, y, cx, cy, h, HMENU(id), mcs->hOwner,
                            const_cast<MDICREATESTRUCT*>(mcs));
  if (!child || !(c = Get(h))) return child;
  c->children.push_back(child);
  if (wantMin) {
    ShowWindow(child, SW_SHOWMINNOACTIVE);
  } else {
    ShowWindow(child, SW_SHOWNOACTIVATE);
  }
  if (!(c = Get(h)) || !IsWindow(child)) return child;
  if (wantMax && !wantMin)
    Maximize(c, child);
  else
    Activate(c, child);
  return child;
}

// Takes the child out of the record, passes the activation on, and destroys the window last. By
// then the child is off the list, so its own WM_DESTROY finds no client and does not repeat the
// bookkeeping.
void Destroy(Client* c, HWND child) {
  HWND h = c->hwnd;
  auto it = std::find(c->children.begin(), c->children.end(), child);
  if (it == c->children.end()) return;
  bool wasMax = c->maximized == child;
  if (wasMax) {
    RemoveBarItems(c);
    c->maximized = 0;
    FrameTitle(c);
  }
  size_t at = size_t(it - c->children.begin());
  c->children.erase(it);
  // Ids stay contiguous: the last child takes the freed one.
  if (!c->children.empty() && at < c->children.size()) {
    // With A, B, C, D as 100 to 103, removing B moves D into its place: A, D, C. D becomes 101 and
    // C keeps 102, so one window's id is rewritten at most.
    HWND last = c->children.back();
    c->children.pop_back();
    c->children.insert(c->children.begin() + long(at), last);
    SetWindowWord(last, GWW_ID, WORD(c->idFirst + at));
  }
  if (c->active == child) {
    std::vector<HWND> z = ZOrder(c);
    HWND next = 0;
    for (HWND w : z)
      if (w != child) {
        next = w;
        break;
      }
    // The child going is told it loses the activation, as on any switch.
    SendMessage(child, WM_NCACTIVATE, FALSE, 0);
    SendMessage(child, WM_MDIACTIVATE, FALSE, MAKELONG(next, child));
    if (!(c = Get(h))) {
      // The client went away during the messages; the child is still destroyed, but the record
      // must not be touched.
      DestroyWindow(child);
      return;
    }
    // Cleared so that Activate sees no old child and does not send the deactivation a second time.
    c->active = 0;
    if (next && IsWindow(next)) {
      // The maximised state passes to the next child in Z order.
      if (wasMax) {
        Maximize(c, next);
      } else {
        Activate(c, next);
      }
    }
  }
  if ((c = Get(h))) RefreshWindowMenu(c);
  DestroyWindow(child);
}

// Swaps the frame menu, the window menu or both; a 0 keeps the present one. The result is the
// frame's former menu, which is not destroyed here. The bar items come out before SetMenu, because
// RemoveBarItems works on whichever menu the frame has at that moment.
LRESULT SetMenus(Client* c, HMENU frameMenu, HMENU windowMenu) {
  HWND f = Frame(c);
  HMENU old = f ? GetMenu(f) : 0;
  if (frameMenu) {
    bool had = c->sysMenuInBar;
    RemoveBarItems(c);
    if (c->windowMenu && windowMenu && windowMenu != c->windowMenu) {
      // With the list empty, a refresh takes items out of the old window menu and adds none. Its
      // sweep of 16 ids covers the nine that can be listed.
      std::vector<HWND> keep = c->children;
      c->children.clear();
      RefreshWindowMenu(c);
      c->children = keep;
    }
    if (f) SetMenu(f, frameMenu);
    if (windowMenu) c->windowMenu = windowMenu;
    if (had) AddBarItems(c);
  } else if (windowMenu) {
    c->windowMenu = windowMenu;
  }
  RefreshWindowMenu(c);
  if (f) DrawMenuBar(f);
  return LRESULT(old);
}

LRESULT CALLBACK MdiClientProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto c = std::make_unique<Client>();
    c->hwnd = hwnd;
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
    if (auto* ccs = static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams)) {
      c->windowMenu = ccs->hWindowMenu;
      c->idFirst = ccs->idFirstChild;
    }
    c->scrollBars = cs->style & (WS_HSCROLL | WS_VSCROLL);
    // The record moves into the map but stays at the same address, so this pointer still holds
    // after the move. It is in the map before DefWindowProc, so messages sent from there find it.
    Client* made = c.get();
    Clients()[hwnd] = std::move(c);
    LRESULT r = DefWindowProc(hwnd, msg, wp, lp);
    // With no child yet, no bar shows.
    if (made->scrollBars) {
      SetScrollRange(hwnd, SB_HORZ, 0, 0, FALSE);
      SetScrollRange(hwnd, SB_VERT, 0, 0, FALSE);
    }
    return r;
  }
  Client* c = Get(hwnd);
  if (!c) return DefWindowProc(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCDESTROY:
      if (c->sysBitmap) DeleteObject(c->sysBitmap);
      if (c->restoreBitmap) DeleteObject(c->restoreBitmap);
      Clients().erase(hwnd);
      return DefWindowProc(hwnd, msg, wp, lp);
    case WM_MDICREATE:
      return LRESULT(Create(c, reinterpret_cast<const MDICREATESTRUCT*>(lp)));
    case WM_MDIDESTROY:
      Destroy(c, HWND(wp));
      return 0;
    case WM_MDIACTIVATE: {
      HWND child = HWND(wp);
      if (!ClientOfChild(child)) return 0;
      Activate(c, child);
      return 0;
    }
    case WM_PARENTNOTIFY:
      // A button pressed inside a child activates the child it was pressed in.
      if (LOWORD(wp) == WM_LBUTTONDOWN || LOWORD(wp) == WM_RBUTTONDOWN || LOWORD(wp) == WM_MBUTTONDOWN) {
        POINT pt{int16_t(LOWORD(lp)), int16_t(HIWORD(lp))};
        ClientToScreen(hwnd, &pt);
        // ZOrder runs top first, so the first visible child under the point is the one pressed.
        // The loop stops there, before a child lying behind it can match.
        for (HWND child : ZOrder(c)) {
          if (!IsWindowVisible(child)) continue;
          RECT r;
          GetWindowRect(child, &r);
          if (!PtInRect(&r, pt)) continue;
          if (child != c->active) Activate(c, child);
          break;
        }
      }
      return 0;
    case WM_MDIGETACTIVE:
      // Low word the active child, high word 1 when that child is maximised.
      return MAKELONG(c->active, c->maximized && c->maximized == c->active ? 1 : 0);
    case WM_MDIRESTORE:
      if (ClientOfChild(HWND(wp))) Restore(c, HWND(wp));
      return 0;
    case WM_MDIMAXIMIZE:
      if (ClientOfChild(HWND(wp))) Maximize(c, HWND(wp));
      return 0;
    case WM_MDINEXT:
      Next(c, HWND(wp), lp != 0);
      return 0;
    case WM_MDICASCADE:
      Cascade(c, UINT(wp));
      return TRUE;
    case WM_MDITILE:
      Tile(c, UINT(wp));
      return TRUE;
    case WM_MDIICONARRANGE:
      ArrangeIconicWindows(hwnd);
      return 0;
    case WM_MDISETMENU: {
      // Two packings reach here: wParam fRefresh with lParam MAKELONG(frame, window),
      // and wParam the frame menu with the window menu in lParam's low word.
      HMENU wpMenu = HMENU(wp), lo = HMENU(LOWORD(lp));
      // A wParam of 1 is the fRefresh flag, not a menu, hence the test for more than 1. A nonzero
      // high word in lParam points to the other packing.
      if (wp > 1 && IsMenu(wpMenu) && HIWORD(lp) == 0 && (!lo || IsMenu(lo))) return SetMenus(c, wpMenu, lo);
      // A flag with no menus just refreshes the Window menu and leaves the bar as it is.
      if (wp && !lp) {
        RefreshWindowMenu(c);
        return LRESULT(Frame(c) ? GetMenu(Frame(c)) : 0);
      }
      HMENU frame = lo, window = HMENU(HIWORD(lp));
      if ((frame && !IsMenu(frame)) || (window && !IsMenu(window))) return 0;
      return SetMenus(c, frame, window);
    }
    case WM_MDIREFRESHMENU:
      RefreshWindowMenu(c);
      return LRESULT(Frame(c) ? GetMenu(Frame(c)) : 0);
    case WM_SIZE:
      if (c->maximized) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        MINMAXINFO mmi{};
        // DefMDIChildProc answers from the client's present size, so the maximised child is fitted
        // to the new area by the same sums as when it was maximised.
        SendMessage(c->maximized, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
        SetWindowPos(c->maximized, 0, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // Posted, not called: setting a range can show or hide a bar, which resizes the client and
      // would bring WM_SIZE again from within this one.
      PostCalcScroll(c);
      return 0;
    case kCalcChildScroll:
      CalcScroll(c);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The thumb position is read as signed, since the range starts below 0 when a child sticks
      // out to the left or top.
      ScrollChildren(c, msg == WM_HSCROLL ? SB_HORZ : SB_VERT, wp, int(int16_t(LOWORD(lp))));
      return 0;
    case WM_SETFOCUS:
      // The client does not keep the focus while it has a child to give it to; a minimised child
      // does not get it.
      if (c->active && IsWindow(c->active) && !IsIconic(c->active)) SetFocus(c->active);
      return 0;
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(HDC(wp), &rc, GetSysColorBrush(COLOR_APPWORKSPACE));
      return 1;
    }
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace

namespace platform::user::ctl {

void RegisterMdiClientClass() {
  WNDCLASS wc{};
  // The class is registered once; further calls find it and return.
  if (GetClassInfo(0, "MDICLIENT", &wc)) return;
  wc = WNDCLASS{};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = MdiClientProc;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = "MDICLIENT";
  RegisterClass(&wc);
}

}  // namespace platform::user::ctl

extern "C" {

// The frame's default procedure. Without a record for hwndClient everything goes to DefWindowProc;
// otherwise some messages are handled here and the rest fall through to it.
WINAPI_EXPORT LRESULT WINAPI DefFrameProc(HWND hwnd, HWND hwndClient, UINT msg, WPARAM wp, LPARAM lp) {
  Client* c = Get(hwndClient);
  if (c) {
    switch (msg) {
      case WM_COMMAND: {
        UINT id = UINT(wp);
        // Undoes the id sum of RefreshWindowMenu: with idFirst 100 and three children, 101 is
        // children[1] and 103 is no child's.
        if (id >= c->idFirst && id < c->idFirst + c->children.size()) {
          HWND child = c->children[id - c->idFirst];
          if (IsIconic(child)) ShowWindow(child, SW_RESTORE);
          if ((c = Get(hwndClient))) Activate(c, child);
          return 0;
        }
        // Ids from 0xF000 up are system commands chosen from the maximised child's popup or
        // restore picture in the frame's bar, so that child carries them out.
        if (id >= 0xF000 && c->maximized) return SendMessage(c->maximized, WM_SYSCOMMAND, wp, lp);
        break;
      }
      case WM_NCACTIVATE:
        // The active child's caption is drawn active or inactive along with the frame's.
        if (c->active && IsWindow(c->active)) SendMessage(c->active, WM_NCACTIVATE, wp, lp);
        break;
      case WM_SYSCOMMAND:
        // Alt+- reaches the frame when the focus is outside the children.
        if ((wp & 0xFFF0) == SC_KEYMENU && lp == '-' && c->active && IsWindow(c->active))
          return SendMessage(c->active, WM_SYSCOMMAND, wp, lp);
        break;
      case WM_SETFOCUS:
        // The client passes the focus on to the active child in its own WM_SETFOCUS.
        SetFocus(hwndClient);
        return 0;
      case WM_SIZE: {
        RECT rc;
        GetClientRect(hwnd, &rc);
        MoveWindow(hwndClient, 0, 0, rc.right, rc.bottom, TRUE);
        return 0;
      }
      case WM_SETTEXT:
        if (c->maximized) {
          // The bare title is kept and the combined one shown. Storing the combined text would add
          // the child's name again at the next FrameTitle.
          c->frameTitle = lp ? reinterpret_cast<const char*>(lp) : "";
          std::string t = c->frameTitle;
          std::string child = TextOf(c->maximized);
          if (!child.empty()) t.append(" - [").append(child).append("]");
          return DefWindowProc(hwnd, msg, wp, LPARAM(t.c_str()));
        }
        c->frameTitle = lp ? reinterpret_cast<const char*>(lp) : "";
        break;
      default:
        break;
    }
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

// The child's default procedure. State changes go through the client's helpers, so that the list,
// the menu bar and the title follow; the rest goes to DefWindowProc.
WINAPI_EXPORT LRESULT WINAPI DefMDIChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Client* c = ClientOfChild(hwnd);
  if (c) {
    switch (msg) {
      case WM_SYSCOMMAND:
        switch (wp & 0xFFF0) {
          case SC_MAXIMIZE:
            Maximize(c, hwnd);
            return 0;
          case SC_RESTORE:
            // A child in normal state has nothing to undo here and takes the default.
            if (c->maximized == hwnd || IsIconic(hwnd)) {
              Restore(c, hwnd);
              return 0;
            }
            break;
          case SC_NEXTWINDOW:
            Next(c, hwnd, false);
            return 0;
          case SC_PREVWINDOW:
            Next(c, hwnd, true);
            return 0;
          case SC_MINIMIZE:
            // Just the maximised bookkeeping is undone here; DefWindowProc then does the
            // minimising.
            if (c->maximized == hwnd) {
              RemoveBarItems(c);
              c->maximized = 0;
              FrameTitle(c);
            }
            break;
          default:
            break;
        }
        break;
      case WM_CHILDACTIVATE:
        // While busy is up the message comes from a ShowWindow or SetWindowPos of the helpers, and
        // acting on it would start a second switch inside the first.
        if (!c->busy) Activate(c, hwnd);
        return 0;
      case WM_MOUSEACTIVATE: {
        // A click anywhere on an inactive child, its caption or its controls, makes
        // it the active child before the click goes on.
        LRESULT r = DefWindowProc(hwnd, msg, wp, lp);
        // Looked up again because the default handling can run other code that removes the child.
        // An answer that refuses activation leaves the active child as it is.
        if ((r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) && (c = ClientOfChild(hwnd)) && c->active != hwnd)
          Activate(c, hwnd);
        return r;
      }
      case WM_WINDOWPOSCHANGED:
      case WM_SHOWWINDOW: {
        LRESULT r = DefWindowProc(hwnd, msg, wp, lp);
        if ((c = ClientOfChild(hwnd))) PostCalcScroll(c);
        return r;
      }
      case WM_SETFOCUS:
        if (c->active != hwnd) Activate(c, hwnd);
        break;
      case WM_CLOSE:
        // Closing goes through the client, so Destroy can pick the next child before the window
        // goes.
        SendMessage(c->hwnd, WM_MDIDESTROY, WPARAM(hwnd), 0);
        return 0;
      case WM_GETMINMAXINFO: {
        LRESULT r = DefWindowProc(hwnd, msg, wp, lp);
        auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
        RECT rc;
        GetClientRect(c->hwnd, &rc);
        RECT frame = rc;
        // Grows the client rectangle by the child's frame, so the child's own client area fills it
        // and the frame lies outside. With 800 by 600, borders of 4 and a caption of 20 the result
        // is 808 by 628 at (-4, -24).
        AdjustWindowRect(&frame, DWORD(GetWindowLong(hwnd, GWL_STYLE)), FALSE);
        mmi->ptMaxSize.x = frame.right - frame.left;
        mmi->ptMaxSize.y = frame.bottom - frame.top;
        mmi->ptMaxPosition.x = frame.left;
        mmi->ptMaxPosition.y = frame.top;
        // The maximum tracking size also caps a maximised window, so it must not be smaller than
        // the size just set.
        mmi->ptMaxTrackSize.x = std::max(mmi->ptMaxTrackSize.x, mmi->ptMaxSize.x);
        mmi->ptMaxTrackSize.y = std::max(mmi->ptMaxTrackSize.y, mmi->ptMaxSize.y);
        return r;
      }
      case WM_SETTEXT: {
        // The default stores the text first; the menu and the title then read the new one back
        // from the window.
        LRESULT r = DefWindowProc(hwnd, msg, wp, lp);
        if ((c = ClientOfChild(hwnd))) {
          RefreshWindowMenu(c);
          if (c->maximized == hwnd) FrameTitle(c);
        }
        return r;
      }
      case WM_DESTROY: {
        // Destroyed without WM_MDIDESTROY: forget it all the same.
        auto it = std::find(c->children.begin(), c->children.end(), hwnd);
        if (it != c->children.end()) {
          if (c->maximized == hwnd) {
            RemoveBarItems(c);
            c->maximized = 0;
          }
          c->children.erase(it);
          if (c->active == hwnd) c->active = 0;
          RefreshWindowMenu(c);
          PostCalcScroll(c);
        }
        break;
      }
      default:
        break;
    }
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

// Meant for the message loop before the message is dispatched; TRUE means it has been used up.
// Ctrl+F4 closes the active child, Ctrl+F6 and Ctrl+Tab go to the next one, and Shift reverses the
// direction.
WINAPI_EXPORT BOOL WINAPI TranslateMDISysAccel(HWND hwndClient, MSG FAR* msg) {
  Client* c = Get(hwndClient);
  if (!c || !msg || !c->active) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  // The high bit of the key state, which makes it negative, means the key is down.
  if (GetKeyState(VK_CONTROL) >= 0) return FALSE;
  UINT cmd = 0;
  if (msg->wParam == VK_F4)
    cmd = SC_CLOSE;
  else if (msg->wParam == VK_F6 || msg->wParam == VK_TAB)
    cmd = GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW;
  if (!cmd) return FALSE;
  SendMessage(c->active, WM_SYSCOMMAND, cmd, 0);
  return TRUE;
}

}  // extern "C"
