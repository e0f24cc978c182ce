// MDI: children made and destroyed through the client, activation in the Win16
// packing, maximise with the frame's menu bar, the Window menu, tile, cascade,
// next and the system keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "platform/testkit/screen_kit.h"
#include "platform/testkit/user_kit.h"

namespace {

// One WM_MDIACTIVATE as a child received it: the receiver, whether it gains or loses, and the pair
// of children named in the message.
struct Activation {
  HWND to;
  BOOL gaining;
  HWND activated, deactivated;
};

// ChildProc appends here in order of arrival, which lets the tests check that the loser is told
// before the winner.
std::vector<Activation> g_acts;
// DefFrameProc needs the client's handle, but the frame exists first. Until SetUp has made the
// client this is 0, and messages sent during the frame's creation are handled with that.
HWND g_client = 0;
// The popups the children were asked to fill: (child, menu, system flag).
struct PopupAsked {
  HWND child;
  HMENU menu;
  BOOL system;
};
std::vector<PopupAsked> g_popups;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefFrameProc(hwnd, g_client, msg, wp, lp);
}

LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // In the Win16 packing wParam is the gaining flag, and lParam holds the activated child in its
  // low word and the deactivated one in its high word.
  if (msg == WM_MDIACTIVATE) g_acts.push_back({hwnd, BOOL(wp), HWND(LOWORD(lp)), HWND(HIWORD(lp))});
  // The high word of lParam is nonzero when the popup is a system menu.
  if (msg == WM_INITMENUPOPUP) g_popups.push_back({hwnd, HMENU(wp), BOOL(HIWORD(lp))});
  return DefMDIChildProc(hwnd, msg, wp, lp);
}

// Builds a frame with a File and a Window menu and an MDI client filling it. Tests drive it by
// messages to client_ or frame_ and read the outcome from window state, the two logs above or
// screen pixels.
class MdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ControlsRegisterClasses();
    g_acts.clear();
    g_popups.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "MdiTestFrame";
    RegisterClass(&wc);
    // The same WNDCLASS is reused for the child class, so only the fields that differ are set
    // again.
    wc.lpfnWndProc = ChildProc;
    wc.lpszClassName = "MdiTestChild";
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    RegisterClass(&wc);
    bar_ = CreateMenu();
    file_ = CreatePopupMenu();
    AppendMenu(file_, MF_STRING, 100, "&Open");
    window_ = CreatePopupMenu();
    // The menu starts with one item of its own. The client's list of children comes after it, and
    // tests check that this item survives.
    AppendMenu(window_, MF_STRING, 200, "&Tile");
    AppendMenu(bar_, MF_POPUP, UINT(file_), "&File");
    AppendMenu(bar_, MF_POPUP, UINT(window_), "&Window");
    frame_ = CreateWindow("MdiTestFrame", "Tivor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 640, 480,
                          0, bar_, 0, nullptr);
    ASSERT_NE(frame_, 0);
    // The client is told which menu receives the list of children and which id the first child
    // gets; later children count up from 0xFF00.
    CLIENTCREATESTRUCT ccs{window_, 0xFF00};
    RECT rc;
    GetClientRect(frame_, &rc);
    // For a child window the menu parameter is its id, here 1. Both variables are set together
    // because FrameProc uses the global and the helpers use the member.
    g_client = client_ = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, rc.right,
                                      rc.bottom, frame_, HMENU(1), 0, &ccs);
    ASSERT_NE(client_, 0);
    testkit::Pump();
  }
  void TearDown() override { g_client = 0; }

  // Creates a child through WM_MDICREATE and pumps, so activation and painting are done on return.
  // With x left at its default, y is passed as 0; otherwise y is 10. In the same way the height is
  // 0 for a default width and 150 for a given one.
  HWND NewChild(const char* title, DWORD style = 0, int x = CW_USEDEFAULT, int cx = CW_USEDEFAULT) {
    MDICREATESTRUCT mcs{"MdiTestChild", title, 0, x, x == CW_USEDEFAULT ? 0 : 10, cx, cx == CW_USEDEFAULT ? 0 : 150,
                        style,          0};
    HWND h = HWND(SendMessage(client_, WM_MDICREATE, 0, LPARAM(&mcs)));
    testkit::Pump();
    return h;
  }
  // WM_MDIGETACTIVE returns both answers in one value: the child in the low word, the maximised
  // flag in the high word. The result is 0 when no child is active.
  HWND Active(bool* maximized = nullptr) {
    LRESULT r = SendMessage(client_, WM_MDIGETACTIVE, 0, 0);
    if (maximized) *maximized = HIWORD(r) != 0;
    return HWND(LOWORD(r));
  }
  // Gives the child's outer rectangle in the client's coordinates. Only the top left corner is
  // converted; the width and height are added back to it.
  RECT ChildRect(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    POINT p{r.left, r.top};
    ScreenToClient(client_, &p);
    return RECT{p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
  }
  // The buffer starts zeroed, so an id that is not in the menu gives an empty string.
  std::string MenuText(HMENU m, UINT id) {
    char buf[64] = {};
    GetMenuString(m, id, buf, sizeof buf, MF_BYCOMMAND);
    return buf;
  }

  // As a member, the session is there before SetUp runs and ends only after TearDown.
  testkit::UserSession session_;
  HWND frame_ = 0, client_ = 0;
  HMENU bar_ = 0, file_ = 0, window_ = 0;
};

TEST_F(MdiTest, CreateActivatesWithWin16Packing) {
  HWND a = NewChild("Alpha");
  ASSERT_NE(a, 0);
  EXPECT_EQ(GetParent(a), client_);
  EXPECT_EQ(GetDlgCtrlID(a), 0xFF00);
  DWORD style = DWORD(GetWindowLong(a, GWL_STYLE));
  // The child was created with style 0, so these bits were added by the client.
  EXPECT_EQ(style & (WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
            DWORD(WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  HWND b = NewChild("Beta");
  EXPECT_EQ(GetDlgCtrlID(b), 0xFF01);
  bool max = true;
  EXPECT_EQ(Active(&max), b);
  EXPECT_FALSE(max);
  // Two creations give at least three messages: a gains, a loses, b gains.
  ASSERT_GE(g_acts.size(), 3u);
  // a gains; then a loses to b before b gains.
  EXPECT_EQ(g_acts[0].to, a);
  EXPECT_TRUE(g_acts[0].gaining);
  // The last change is read from the end of the log, so earlier messages do not shift the indexes.
  size_t n = g_acts.size();
  EXPECT_EQ(g_acts[n - 2].to, a);
  EXPECT_FALSE(g_acts[n - 2].gaining);
  // The loser and the winner are both sent the same pair; only the flag differs.
  EXPECT_EQ(g_acts[n - 2].activated, b);
  EXPECT_EQ(g_acts[n - 2].deactivated, a);
  EXPECT_EQ(g_acts[n - 1].to, b);
  EXPECT_TRUE(g_acts[n - 1].gaining);
  EXPECT_EQ(g_acts[n - 1].activated, b);
  EXPECT_EQ(g_acts[n - 1].deactivated, a);

  // With the log emptied, the switch back to a must give exactly two messages, the loser's first.
  g_acts.clear();
  SendMessage(client_, WM_MDIACTIVATE, WPARAM(a), 0);
  EXPECT_EQ(Active(), a);
  ASSERT_EQ(g_acts.size(), 2u);
  EXPECT_EQ(g_acts[0].to, b);
  EXPECT_EQ(g_acts[1].to, a);
  // A handle that is not a child changes nothing.
  SendMessage(client_, WM_MDIACTIVATE, WPARAM(frame_), 0);
  EXPECT_EQ(Active(), a);
}

// A child is not the system's active window, so its caption colour has to follow the client's idea
// of the active child. Forced frame repaints show whether that is kept.
TEST_F(MdiTest, TheActiveChildKeepsTheActiveCaptionWhenItsFrameIsRepainted) {
  HWND a = NewChild("Alpha", 0, 10, 200);
  HWND b = NewChild("Beta", 0, 260, 200);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(Active(), b);
  // Samples one pixel in the caption band, half way down and 30 pixels right of the middle. The
  // title must be short enough to leave that spot bare.
  auto caption = [](HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    int frame = GetSystemMetrics(SM_CYFRAME);
    return testkit::ScreenPixel(r.left + (r.right - r.left) / 2 + 30,
                                r.top + frame + GetSystemMetrics(SM_CYCAPTION) / 2);
  };
  // Round 0 checks b, active since its creation; round 1 activates a and expects the two colours
  // to change places.
  for (int round = 0; round < 2; ++round) {
    HWND on = round == 0 ? b : a, off = round == 0 ? a : b;
    if (round == 1) SendMessage(client_, WM_MDIACTIVATE, WPARAM(a), 0);
    testkit::Pump();
    // RDW_FRAME with RDW_UPDATENOW repaints the captions at once. Both children are redrawn, so
    // neither keeps a colour from an earlier paint.
    for (HWND h : {a, b}) RedrawWindow(h, nullptr, 0, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    testkit::Pump();
    EXPECT_EQ(caption(on), GetSysColor(COLOR_ACTIVECAPTION)) << "round " << round;
    EXPECT_EQ(caption(off), GetSysColor(COLOR_INACTIVECAPTION)) << "round " << round;
  }
  // The frame keeps its own active caption all along.
  RECT fr;
  GetWindowRect(frame_, &fr);
  EXPECT_EQ(testkit::ScreenPixel(fr.left + 40, fr.top + GetSystemMetrics(SM_CYFRAME) + 3),
            GetSysColor(COLOR_ACTIVECAPTION));
}

// A click on a child, its caption or its client area, activates it even while an
// icon is the active child.
TEST_F(MdiTest, AClickActivatesAChildWhileAnIconIsActive) {
  HWND a = NewChild("Alpha", 0, 10, 200);
  // A child created with WS_MINIMIZE still becomes the active one, which sets up the case under
  // test.
  HWND b = NewChild("Beta", WS_MINIMIZE);
  ASSERT_EQ(Active(), b);
  RECT r;
  GetWindowRect(a, &r);
  // The point is past the sizing border and half way down the caption.
  testkit::Click(r.left + 60, r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2);
  testkit::Pump();
  EXPECT_EQ(Active(), a) << "caption";
  SendMessage(client_, WM_MDIACTIVATE, WPARAM(b), 0);
  testkit::Pump();
  ASSERT_EQ(Active(), b);
  // The earlier rectangle still holds because activation does not move a. This point lies below
  // the caption, in the client area.
  testkit::Click(r.left + 60, r.top + 60);
  testkit::Pump();
  EXPECT_EQ(Active(), a) << "client area";
}

// An icon's controls are hidden with its client area: they must not cut holes in the
// icon when it is drawn.
TEST_F(MdiTest, AnIconIsDrawnWholeOverItsOwnControls) {
  HWND a = NewChild("Alpha", 0, 10, 200);
  ASSERT_NE(a, 0);
  // The list box starts at the client's top left corner and is much larger than an icon, so it
  // would cover the drawing if it still counted as visible.
  HWND list =
      CreateWindow("LISTBOX", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 180, 120, a, HMENU(5), 0, nullptr);
  ASSERT_NE(list, 0);
  testkit::Pump();
  ShowWindow(a, SW_MINIMIZE);
  testkit::Pump();
  ASSERT_TRUE(IsIconic(a));
  RECT r;
  GetWindowRect(a, &r);
  // The icon is centred across the minimised window. In a window 100 wide, an icon 32 wide starts
  // 34 pixels in.
  int ix = r.left + (r.right - r.left - GetSystemMetrics(SM_CXICON)) / 2;
  // The colour field holds a system colour index, which GetSysColor turns into the colour to
  // compare.
  struct Px {
    int x, y, colour;
  };
  // Three points are checked: the icon's left edge, its inside and its right edge. The two edges
  // have the window frame's colour and the inside has the window background.
  for (Px p : {Px{ix, r.top, COLOR_WINDOWFRAME}, Px{ix + 5, r.top + 5, COLOR_WINDOW},
               Px{ix + GetSystemMetrics(SM_CXICON) - 1, r.top + 10, COLOR_WINDOWFRAME}})
    EXPECT_EQ(testkit::ScreenPixel(p.x, p.y), GetSysColor(p.colour)) << p.x - r.left << "," << p.y - r.top;
}

// Entries carry a number and the child's title, and their command ids equal the children's control
// ids. With three children the ids run from 0xFF00 to 0xFF02.
TEST_F(MdiTest, WindowMenuListsChildrenAndIdsStayContiguous) {
  HWND a = NewChild("Alpha");
  HWND b = NewChild("Beta");
  HWND c = NewChild("Gamma");
  EXPECT_EQ(MenuText(window_, 0xFF00), "&1 Alpha");
  EXPECT_EQ(MenuText(window_, 0xFF02), "&3 Gamma");
  // The check mark follows the active child, which is the one made last.
  EXPECT_TRUE(GetMenuState(window_, 0xFF02, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(window_, 0xFF00, MF_BYCOMMAND) & MF_CHECKED);
  // Choosing an item activates its child.
  SendMessage(frame_, WM_COMMAND, 0xFF00, 0);
  EXPECT_EQ(Active(), a);
  EXPECT_TRUE(GetMenuState(window_, 0xFF00, MF_BYCOMMAND) & MF_CHECKED);
  // Destroying the first moves the last child into its id.
  SendMessage(client_, WM_MDIDESTROY, WPARAM(a), 0);
  testkit::Pump();
  EXPECT_FALSE(IsWindow(a));
  // Gamma moves from 0xFF02 to 0xFF00 and Beta keeps 0xFF01, so two children again fill two
  // consecutive ids.
  EXPECT_EQ(GetDlgCtrlID(c), 0xFF00);
  EXPECT_EQ(GetDlgCtrlID(b), 0xFF01);
  EXPECT_EQ(MenuText(window_, 0xFF00), "&1 Gamma");
  // The third entry has to be gone, not just blank: GetMenuState gives -1 for an id it cannot
  // find.
  EXPECT_EQ(GetMenuState(window_, 0xFF02, MF_BYCOMMAND), UINT(-1));
  EXPECT_NE(Active(), HWND(0));
  // A new title must reach the menu without any activation or other change to the list.
  SetWindowText(b, "Renamed");
  EXPECT_EQ(MenuText(window_, 0xFF01), "&2 Renamed");
  // The Window menu's own items are untouched.
  EXPECT_EQ(GetMenuItemID(window_, 0), 200u);
}

// Follows one maximised state through its life: entered by b, handed to a, ended from the menu
// bar, then taken on by a newly made child.
TEST_F(MdiTest, MaximiseTakesTheMenuBarPositionAndMovesWithActivation) {
  HWND a = NewChild("Alpha");
  HWND b = NewChild("Beta");
  // The count before maximising is the base for the later checks. It is 2 here, File and Window.
  int items = GetMenuItemCount(bar_);
  SendMessage(client_, WM_MDIMAXIMIZE, WPARAM(b), 0);
  testkit::Pump();
  bool max = false;
  EXPECT_EQ(Active(&max), b);
  EXPECT_TRUE(max);
  EXPECT_TRUE(IsZoomed(b));
  // Maximising adds the child's system menu in front and a restore item at the end. The bar then
  // has four entries, and the restore item stands at position items + 1, which is 3.
  EXPECT_EQ(GetMenuItemCount(bar_), items + 2);
  EXPECT_EQ(GetSubMenu(bar_, 0), GetSystemMenu(b, FALSE));
  EXPECT_EQ(GetMenuItemID(bar_, items + 1), UINT(SC_RESTORE));
  // The frame's title gains the child's title in brackets while that child is maximised.
  char title[64] = {};
  GetWindowText(frame_, title, sizeof title);
  EXPECT_STREQ(title, "Tivor - [Beta]");
  // The child covers the client with its frame outside.
  RECT cr;
  // Only the client area is compared. The child's border and caption lie outside the visible part,
  // so its client area is as large as the whole MDI client.
  GetClientRect(b, &cr);
  RECT client;
  GetClientRect(client_, &client);
  EXPECT_EQ(cr.right, client.right);
  EXPECT_EQ(cr.bottom, client.bottom);

  // Activating another child passes the maximised state on.
  SendMessage(client_, WM_MDIACTIVATE, WPARAM(a), 0);
  testkit::Pump();
  EXPECT_EQ(Active(&max), a);
  EXPECT_TRUE(max);
  EXPECT_TRUE(IsZoomed(a));
  EXPECT_FALSE(IsZoomed(b));
  // The system menu in front now belongs to a. The unchanged count below shows that b's two
  // entries were replaced, not added to.
  EXPECT_EQ(GetSubMenu(bar_, 0), GetSystemMenu(a, FALSE));
  EXPECT_EQ(GetMenuItemCount(bar_), items + 2);

  // The restore item and WM_MDIRESTORE put the bar back.
  SendMessage(frame_, WM_COMMAND, SC_RESTORE, 0);
  testkit::Pump();
  EXPECT_FALSE(IsZoomed(a));
  EXPECT_EQ(GetMenuItemCount(bar_), items);
  // With the system menu gone, File is back at position 0.
  EXPECT_EQ(GetSubMenu(bar_, 0), file_);
  GetWindowText(frame_, title, sizeof title);
  EXPECT_STREQ(title, "Tivor");
  Active(&max);
  EXPECT_FALSE(max);

  // A child made while another is maximised comes maximised.
  SendMessage(client_, WM_MDIMAXIMIZE, WPARAM(a), 0);
  HWND c = NewChild("Gamma");
  EXPECT_TRUE(IsZoomed(c));
  EXPECT_EQ(GetMenuItemCount(bar_), items + 2);
  // The restore is sent to c, since the maximised state passed to it when it was created.
  SendMessage(client_, WM_MDIRESTORE, WPARAM(c), 0);
  EXPECT_EQ(GetMenuItemCount(bar_), items);
}

// The maximised child's restore button stands at the right end of the menu bar, not
// after the last menu title.
TEST_F(MdiTest, TheRestoreButtonSitsAtTheRightEndOfTheMenuBar) {
  HWND a = NewChild("Alpha");
  SendMessage(client_, WM_MDIMAXIMIZE, WPARAM(a), 0);
  DrawMenuBar(frame_);
  testkit::Pump();
  // Repaints the frame's non-client area at once, so the pixels read below belong to the finished
  // menu bar.
  RedrawWindow(frame_, nullptr, 0, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  testkit::Pump();
  POINT top{0, 0};
  ClientToScreen(frame_, &top);
  RECT wr;
  GetWindowRect(frame_, &wr);
  // The bar lies directly above the client area, so half a menu height above the client's origin
  // is about the middle of its row.
  int y = top.y - GetSystemMetrics(SM_CYMENU) / 2;
  int face = 0;  // the button's face among the bar's last pixels before the frame
  for (int x = wr.right - 32; x < wr.right - GetSystemMetrics(SM_CXFRAME); ++x)
    face += testkit::ScreenPixel(x, y) == GetSysColor(COLOR_BTNFACE);
  // A minimum run of pixels is asked for, so a stray pixel of the same colour is not taken for the
  // button.
  EXPECT_GT(face, 8) << "the button at the bar's end";
  EXPECT_EQ(testkit::ScreenPixel((wr.left + wr.right) / 2, y), GetSysColor(COLOR_MENU)) << "nothing midway";
}

// Replaces the frame's menu with each message packing in turn. The list of children has to leave
// the old Window menu and appear in the new one.
TEST_F(MdiTest, SetMenuSwapsTheBarAndMovesTheWindowList) {
  HWND a = NewChild("Alpha");
  NewChild("Beta");
  struct Case {
    bool win16Packing;  // MAKELONG(frame, window) in lParam; else frame in wParam, window in lParam's low word
  };
  // These track the menus now in use, because each round checks the ones it replaces.
  HMENU oldBar = bar_, oldWindow = window_;
  for (Case c : {Case{true}, Case{false}}) {
    HMENU bar = CreateMenu(), win = CreatePopupMenu();
    AppendMenu(win, MF_STRING, 300, "&Cascade");
    AppendMenu(bar, MF_POPUP, UINT(win), "&Window");
    LRESULT prev = c.win16Packing ? SendMessage(client_, WM_MDISETMENU, 0, MAKELONG(bar, win))
                                  : SendMessage(client_, WM_MDISETMENU, WPARAM(bar), MAKELONG(win, 0));
    // The message returns the bar that was replaced.
    EXPECT_EQ(HMENU(prev), oldBar);
    EXPECT_EQ(GetMenu(frame_), bar);
    EXPECT_EQ(MenuText(win, 0xFF00), "&1 Alpha");
    EXPECT_EQ(GetMenuState(oldWindow, 0xFF00, MF_BYCOMMAND), UINT(-1));  // gone from the old menu
    // Only the menu's own item is left: Tile in the first round, Cascade in the second.
    EXPECT_EQ(GetMenuItemCount(oldWindow), 1);
    oldBar = bar;
    oldWindow = win;
  }
  // With a child maximised its system menu moves to the new bar.
  SendMessage(client_, WM_MDIMAXIMIZE, WPARAM(a), 0);
  HMENU bar = CreateMenu(), win = CreatePopupMenu();
  AppendMenu(bar, MF_POPUP, UINT(win), "&Window");
  SendMessage(client_, WM_MDISETMENU, 0, MAKELONG(bar, win));
  EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(a, FALSE));
  // The three entries are the system menu, Window and the restore item. The bar just replaced is
  // back to its single item.
  EXPECT_EQ(GetMenuItemCount(bar), 3);
  EXPECT_EQ(GetMenuItemCount(oldBar), 1);
  // Handles that are not menus are refused.
  EXPECT_EQ(SendMessage(client_, WM_MDISETMENU, 0, MAKELONG(0x7FF0, 0)), 0);
  EXPECT_EQ(GetMenu(frame_), bar);
  DestroyMenu(bar_);
  DestroyMenu(oldBar);
}

TEST_F(MdiTest, TileBothWaysAndCascade) {
  std::vector<HWND> kids;
  for (int i = 0; i < 3; ++i) kids.push_back(NewChild(("K" + std::to_string(i)).c_str()));
  RECT client;
  GetClientRect(client_, &client);
  struct Case {
    UINT how;
    bool sideBySide;
  };
  // Vertical tiling gives children of full height next to each other; horizontal tiling gives
  // children of full width, one above the other.
  for (Case c : {Case{MDITILE_VERTICAL, true}, Case{MDITILE_HORIZONTAL, false}}) {
    EXPECT_TRUE(SendMessage(client_, WM_MDITILE, c.how, 0));
    // Equal total area is not enough by itself, since a gap could cancel out an overlap. The
    // pairwise check further down rules out the overlap.
    int area = 0;
    for (HWND h : kids) {
      RECT r = ChildRect(h);
      area += (r.right - r.left) * (r.bottom - r.top);
      if (c.sideBySide) {
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.bottom, client.bottom);
      } else {
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.right, client.right);
      }
    }
    EXPECT_EQ(area, client.right * client.bottom) << c.how;  // no gaps and no overlaps
    for (size_t i = 0; i < kids.size(); ++i)
      for (size_t j = i + 1; j < kids.size(); ++j) {
        // Rectangles that only share an edge do not intersect, because right and bottom are
        // exclusive.
        RECT a = ChildRect(kids[i]), b = ChildRect(kids[j]), x;
        EXPECT_FALSE(IntersectRect(&x, &a, &b)) << c.how;
      }
  }
  EXPECT_TRUE(SendMessage(client_, WM_MDICASCADE, 0, 0));
  std::vector<RECT> rs;
  std::vector<HWND> z;
  // GW_CHILD gives the topmost child and GW_HWNDNEXT goes down from there, so z[0] is the top of
  // the Z order.
  for (HWND h = GetWindow(client_, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) z.push_back(h);
  ASSERT_EQ(z.size(), 3u);
  // The top of the Z order is furthest down and right, each a caption lower.
  RECT top = ChildRect(z[0]), mid = ChildRect(z[1]), bottom = ChildRect(z[2]);
  EXPECT_GT(top.top, mid.top);
  EXPECT_GT(mid.top, bottom.top);
  EXPECT_EQ(top.top - mid.top, mid.top - bottom.top);
  // The step to the right is as long as the step down, so the corners lie on a diagonal.
  EXPECT_EQ(top.left - mid.left, top.top - mid.top);
  EXPECT_EQ(Active(), z[0]);
}

TEST_F(MdiTest, NextWalksTheChildrenAndSystemKeysReachTheActiveOne) {
  HWND a = NewChild("A");
  HWND b = NewChild("B");
  HWND c = NewChild("C");
  EXPECT_EQ(Active(), c);
  // With lParam 0 the walk goes from c to b to a; a nonzero lParam turns it round.
  SendMessage(client_, WM_MDINEXT, 0, 0);
  EXPECT_EQ(Active(), b);
  SendMessage(client_, WM_MDINEXT, 0, 0);
  EXPECT_EQ(Active(), a);
  SendMessage(client_, WM_MDINEXT, 0, 1);  // back
  EXPECT_EQ(Active(), b);

  // The message is made by hand and not queued. The same F4 press is offered without and with Ctrl
  // held, so only the key state differs.
  MSG m{};
  m.hwnd = GetFocus();
  m.message = WM_KEYDOWN;
  m.wParam = VK_F4;
  EXPECT_FALSE(TranslateMDISysAccel(client_, &m));  // no Ctrl
  testkit::KeyDown(VK_CONTROL);
  testkit::Pump();
  // Ctrl+F4 closes the active child, which is b after the walk above.
  EXPECT_TRUE(TranslateMDISysAccel(client_, &m));
  testkit::KeyUp(VK_CONTROL);
  testkit::Pump();
  EXPECT_FALSE(IsWindow(b));
  EXPECT_NE(Active(), HWND(0));
  // A handle that is no window and a null message both have to come back as not handled.
  EXPECT_FALSE(TranslateMDISysAccel(HWND(0x7FF0), &m));
  EXPECT_FALSE(TranslateMDISysAccel(client_, nullptr));
}

TEST_F(MdiTest, AltMinusOpensTheActiveChildsSystemMenu) {
  HWND a = NewChild("A");
  HWND b = NewChild("B");
  ASSERT_EQ(Active(), b);
  // Alt stays down while the minus key is pressed, which makes it a system key message.
  auto altMinus = [] {
    testkit::KeyDown(VK_MENU);
    testkit::Key(0xBD);  // the "-" key
    testkit::KeyUp(VK_MENU);
  };
  // Alt+- with the focus in the child, then Esc: its own system menu opened.
  testkit::ModalScript look;
  // The script is set before the keys are sent: an open menu runs its own message loop, and only
  // the Esc sent from inside lets Pump return.
  look.Then(MSGF_MENU, [] {
    testkit::Key(VK_ESCAPE);
    return 0;
  });
  SetFocus(b);
  altMinus();
  testkit::Pump();
  EXPECT_TRUE(look.Done()) << "a menu opened";
  // Exactly one popup was asked for, so the frame's own menus did not open along with it.
  ASSERT_EQ(g_popups.size(), 1u);
  EXPECT_EQ(g_popups[0].child, b);
  EXPECT_EQ(g_popups[0].menu, GetSystemMenu(b, FALSE));
  EXPECT_TRUE(g_popups[0].system);
  EXPECT_TRUE(IsWindow(b));

  // With the focus on the frame's client the active child's menu opens too,
  // and its Close closes that child, not the frame.
  g_popups.clear();
  testkit::ModalScript close;
  close.Then(MSGF_MENU, [] {
    // C is the mnemonic of Close in the system menu.
    testkit::Key('C');
    return 0;
  });
  SetFocus(client_);
  altMinus();
  testkit::Pump();
  EXPECT_TRUE(close.Done());
  ASSERT_EQ(g_popups.size(), 1u);
  EXPECT_EQ(g_popups[0].child, b);
  EXPECT_FALSE(IsWindow(b));
  EXPECT_TRUE(IsWindow(frame_));
  EXPECT_EQ(Active(), a);
}

TEST_F(MdiTest, ScrollBarsShowOnlyWhileChildrenReachBeyondTheClient) {
  RECT fr;
  GetClientRect(frame_, &fr);
  // The fixture's client has no scroll styles, so this test makes a second client with both and
  // puts it in place of the first.
  CLIENTCREATESTRUCT ccs{window_, 0xFF00};
  HWND sc = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0,
                         fr.right, fr.bottom, frame_, HMENU(2), 0, &ccs);
  ASSERT_NE(sc, 0);
  DestroyWindow(client_);
  // Both variables must change, because FrameProc, NewChild and ChildRect would otherwise go on
  // using the destroyed client.
  g_client = client_ = sc;
  testkit::Pump();
  // The style bits tell whether a bar is shown: they are cleared when it is hidden and set again
  // when it returns.
  auto bars = [&] {
    DWORD st = DWORD(GetWindowLong(sc, GWL_STYLE));
    return std::make_pair((st & WS_HSCROLL) != 0, (st & WS_VSCROLL) != 0);
  };
  using Bars = std::pair<bool, bool>;
  EXPECT_EQ(bars(), Bars(false, false)) << "no children";
  RECT cr;
  GetClientRect(sc, &cr);
  EXPECT_EQ(cr.right, fr.right) << "the whole width is client";

  HWND a = NewChild("A", 0, 10, 150);
  EXPECT_EQ(bars(), Bars(false, false)) << "a child inside";
  // Moved past the right edge: the horizontal bar, with the overhang as range.
  MoveWindow(a, cr.right - 50, 10, 150, 150, TRUE);
  testkit::Pump();
  EXPECT_EQ(bars(), Bars(true, false));
  int lo = 0, hi = 0;
  GetScrollRange(sc, SB_HORZ, &lo, &hi);
  // Read again because the horizontal bar now takes part of the client's height.
  GetClientRect(sc, &cr);
  EXPECT_EQ(lo, 0);
  // The child's right edge is 100 pixels past the client's, so the range runs from 0 to 100.
  EXPECT_EQ(hi, (cr.right - 50 + 150) - cr.right);
  // Scrolled to the right end, the child comes into sight.
  SendMessage(sc, WM_HSCROLL, SB_BOTTOM, 0);
  testkit::Pump();
  RECT ar = ChildRect(a);
  EXPECT_EQ(ar.right, cr.right) << "its right edge at the client's";
  EXPECT_EQ(bars(), Bars(false, false)) << "all in sight, the bar goes";
  // Also below the bottom: both bars; maximised: none.
  MoveWindow(a, 10, cr.bottom - 20, 150, 150, TRUE);
  // This child starts 20 pixels before the right edge and is 150 wide, so 130 pixels hang out
  // there, while a hangs out below.
  HWND b = NewChild("B", 0, cr.right - 20, 150);
  testkit::Pump();
  EXPECT_EQ(bars(), Bars(true, true));
  SendMessage(sc, WM_MDIMAXIMIZE, WPARAM(b), 0);
  testkit::Pump();
  EXPECT_EQ(bars(), Bars(false, false)) << "maximised";
  SendMessage(sc, WM_MDIRESTORE, WPARAM(b), 0);
  testkit::Pump();
  EXPECT_EQ(bars(), Bars(true, true)) << "restored";
  // Tiled, everything fits again.
  SendMessage(sc, WM_MDITILE, 0, 0);
  testkit::Pump();
  EXPECT_EQ(bars(), Bars(false, false)) << "tiled";
}

TEST_F(MdiTest, HandlesThatAreNotChildrenChangeNothing) {
  HWND a = NewChild("A");
  int items = GetMenuItemCount(bar_);
  // Each message is tried with a real window that is no child of this client and with a handle
  // that is no window. Both must return 0 and leave frame, activation and menu bar alone.
  for (UINT msg : {UINT(WM_MDIMAXIMIZE), UINT(WM_MDIRESTORE), UINT(WM_MDIDESTROY), UINT(WM_MDIACTIVATE)}) {
    EXPECT_EQ(SendMessage(client_, msg, WPARAM(frame_), 0), 0) << msg;
    EXPECT_EQ(SendMessage(client_, msg, WPARAM(0x7FF0), 0), 0) << msg;
  }
  EXPECT_TRUE(IsWindow(frame_));
  EXPECT_EQ(Active(), a);
  EXPECT_EQ(GetMenuItemCount(bar_), items);
  // The default procedures fall back to DefWindowProc for windows that are not MDI's.
  EXPECT_EQ(DefFrameProc(frame_, HWND(0x7FF0), WM_GETTEXTLENGTH, 0, 0), 5);
  // The 5 is the length of the frame's title, Tivor, which shows that the message was really
  // answered. A handle that is no window gives 0.
  EXPECT_EQ(DefMDIChildProc(frame_, WM_GETTEXTLENGTH, 0, 0), 5);
  EXPECT_EQ(DefMDIChildProc(HWND(0x7FF0), WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(MdiTest, AllChildStylesKeepsTheStyleAsked) {
  // No Window menu is given here, and ids start at 0x100.
  CLIENTCREATESTRUCT ccs{0, 0x100};
  HWND client2 = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | MDIS_ALLCHILDSTYLES, 0, 0, 300, 200, frame_,
                              HMENU(2), 0, &ccs);
  ASSERT_NE(client2, 0);
  // Only WS_BORDER is asked for. An ordinary client would add a caption, sizing border and system
  // menu, as the first test shows.
  MDICREATESTRUCT mcs{"MdiTestChild", "plain", 0, 0, 0, 100, 100, WS_BORDER, 0};
  HWND h = HWND(SendMessage(client2, WM_MDICREATE, 0, LPARAM(&mcs)));
  ASSERT_NE(h, 0);
  DWORD style = DWORD(GetWindowLong(h, GWL_STYLE));
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_BORDER);
  // Bad input: no class, no structure.
  EXPECT_EQ(SendMessage(client2, WM_MDICREATE, 0, 0), 0);
  // An unregistered class must make the creation fail with 0.
  MDICREATESTRUCT bad{"NoSuchClass", "x", 0, 0, 0, 10, 10, 0, 0};
  EXPECT_EQ(SendMessage(client2, WM_MDICREATE, 0, LPARAM(&bad)), 0);
}

}  // namespace

namespace {

TEST_F(MdiTest, AClickInAnInactiveChildActivatesIt) {
  // The children cover 10 to 210 and 300 to 500, so they do not overlap and each click can hit
  // only the intended one.
  HWND a = NewChild("A", 0, 10, 200);
  HWND b = NewChild("B", 0, 300, 200);
  HWND edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 100, 20, a, HMENU(5), 0, nullptr);
  ASSERT_NE(edit, 0);
  ASSERT_EQ(Active(), b);
  // The rows depend on their order, since each starts from the child the one before left active:
  // b, then a, then b again.
  struct Case {
    const char* what;
    HWND target;  // clicked in the middle of it, or on the caption of the child
    bool caption;
    HWND after;
  } cases[] = {
      {"a control in the inactive child", edit, false, a},
      {"the caption of the inactive child", b, true, b},
      {"the client area of the inactive child", a, false, a},
  };
  for (const Case& c : cases) {
    RECT r;
    GetWindowRect(c.target, &r);
    int x = (r.left + r.right) / 2;
    // The caption is hit half way down its band. For the child's client area the point is near the
    // bottom, clear of the edit control at the top; the control itself is hit in its middle.
    int y = c.caption ? r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2
                      : (c.target == a ? r.bottom - 20 : (r.top + r.bottom) / 2);
    testkit::Click(x, y);
    testkit::Pump();
    EXPECT_EQ(Active(), c.after) << c.what;
  }
}

}  // namespace
