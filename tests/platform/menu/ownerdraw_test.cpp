// Owner-drawn menu items: the owner measures them once laid out and draws them
// whole and on each change of selection; they are chosen like any item.
#include <functional>

#include "menu_fixture.h"
#include "platform/testkit/screen_kit.h"

using namespace menutest;
using testkit::Key;

namespace {

// The owner window's procedure answers the measure and draw requests for owner-drawn items and
// notes each in a global list, handing other messages to FrameProc. The fixture empties that list,
// then registers the window class and shows a window of it. Each test works a menu, picks its
// requests out of the list by message and compares them with the ids, data and sizes it expects.
// Pixels read from the screen show that the fills landed where the menu was.
struct Asked {
  UINT msg;
  UINT type, id, action, state;
  ULONG_PTR data;
  RECT rc;
  HWND item;
};
// A window procedure gets no fixture pointer, so the record is global; entries stay in order of
// arrival.
std::vector<Asked> gAsked;
constexpr COLORREF kInk = RGB(255, 0, 255), kInkSelected = RGB(0, 128, 0);

LRESULT CALLBACK OwnerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_MEASUREITEM) {
    auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
    // A measure request carries no action, state, rectangle or window, so those fields are left
    // zero.
    gAsked.push_back({msg, m->CtlType, m->itemID, 0, 0, m->itemData, {}, 0});
    m->itemWidth = 150;
    m->itemHeight = 40;
    return TRUE;
  }
  if (msg == WM_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
    gAsked.push_back({msg, d->CtlType, d->itemID, d->itemAction, d->itemState, d->itemData, d->rcItem, d->hwndItem});
    // The colour depends on the selected bit alone, so one pixel tells which state was drawn last.
    HBRUSH b = CreateSolidBrush((d->itemState & ODS_SELECTED) ? kInkSelected : kInk);
    FillRect(d->hDC, &d->rcItem, b);
    DeleteObject(b);
    return TRUE;
  }
  return FrameProc(h, msg, wp, lp);
}

class OwnerDrawn : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    gAsked.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "Owner";
    ASSERT_NE(RegisterClass(&wc), 0);
    owner = CreateWindow("Owner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 400, 300, 0, 0, inst, nullptr);
    SetActiveWindow(owner);
    testkit::Pump();
  }
  std::vector<Asked> Of(UINT msg) const {
    std::vector<Asked> v;
    for (const Asked& a : gAsked)
      if (a.msg == msg) v.push_back(a);
    return v;
  }
  HWND owner = 0;
};

TEST_F(OwnerDrawn, PopupItemIsMeasuredDrawnSelectedAndChosen) {
  HMENU pop = CreatePopupMenu();
  AppendMenu(pop, 0, 501, "&Plain");
  // With MF_OWNERDRAW the last argument is a value for the owner, not text; it comes back as
  // itemData and is not used as a pointer here.
  AppendMenu(pop, MF_OWNERDRAW, 502, reinterpret_cast<LPCSTR>(uintptr_t(0x1234)));
  AppendMenu(pop, MF_OWNERDRAW | MF_GRAYED | MF_CHECKED, 503, reinterpret_cast<LPCSTR>(uintptr_t(0x5678)));
  testkit::ModalScript script;
  RECT popRect{};
  testkit::Image before, selected;
  // No item is selected on this first turn, so the image taken before the key holds the unselected
  // colour.
  script.Then(MSGF_MENU, [&] {
    HWND w = FindWindow(reinterpret_cast<LPCSTR>(WC_POPUPMENU), nullptr);
    if (w) GetWindowRect(w, &popRect);
    before = testkit::ScreenImage();
    Key(VK_DOWN);  // Plain
    return 0;
  });
  script.Then(MSGF_MENU, [&] {
    Key(VK_DOWN);  // the owner-drawn item
    return 0;
  });
  // The image must be taken before Enter, which closes the popup.
  script.Then(MSGF_MENU, [&] {
    selected = testkit::ScreenImage();
    Key(VK_RETURN);
    return 0;
  });
  EXPECT_TRUE(TrackPopupMenu(pop, TPM_LEFTALIGN, 60, 60, 0, owner, nullptr));
  testkit::Pump();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(Commands(), std::vector<WPARAM>{502});

  // Measured once each, with the item's id and data.
  std::vector<Asked> measured = Of(WM_MEASUREITEM);
  ASSERT_GE(measured.size(), 2u);
  EXPECT_EQ(measured[0].type, UINT(ODT_MENU));
  EXPECT_EQ(measured[0].id, 502u);
  EXPECT_EQ(measured[0].data, 0x1234u);
  EXPECT_EQ(measured[1].id, 503u);
  // The popup holds the measured size: two rows of 40 and a plain one.
  ASSERT_GT(popRect.bottom, popRect.top);
  EXPECT_GE(popRect.right - popRect.left, 150);
  // With a menu row of 20 and a border of 1 this is 80 + 20 + 2 = 102.
  EXPECT_EQ(popRect.bottom - popRect.top, 2 * 40 + GetSystemMetrics(SM_CYMENU) + 2 * GetSystemMetrics(SM_CYBORDER));

  // Drawn whole first, then again as the selection comes to it; the states
  // say greyed and checked.
  std::vector<Asked> drawn = Of(WM_DRAWITEM);
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].type, UINT(ODT_MENU));
  EXPECT_EQ(drawn[0].action, UINT(ODA_DRAWENTIRE));
  EXPECT_EQ(drawn[0].state, 0u);
  EXPECT_EQ(drawn[0].data, 0x1234u);
  EXPECT_EQ(drawn[0].item, HWND(pop)) << "the menu handle";
  EXPECT_EQ(drawn[0].rc.bottom - drawn[0].rc.top, 40);
  EXPECT_EQ(drawn[1].id, 503u);
  EXPECT_EQ(drawn[1].state, UINT(ODS_GRAYED | ODS_CHECKED));
  bool sawSelect = false;
  // ODA_SELECT also marks an item losing the selection, so the selected bit is needed to tell the
  // two apart.
  for (const Asked& a : drawn)
    if (a.id == 502 && a.action == ODA_SELECT && (a.state & ODS_SELECTED)) sawSelect = true;
  EXPECT_TRUE(sawSelect);

  // What the owner drew is on the screen, in the popup.
  int x = popRect.left + 20, y = popRect.top + GetSystemMetrics(SM_CYMENU) + 20;
  EXPECT_EQ(before.Rgb(x, y), kInk);
  EXPECT_EQ(selected.Rgb(x, y), kInkSelected);
  DestroyMenu(pop);
}

TEST_F(OwnerDrawn, BarItemIsMeasuredAndDrawnInTheBar) {
  HMENU bar = CreateMenu();
  AppendMenu(bar, MF_OWNERDRAW, 601, reinterpret_cast<LPCSTR>(uintptr_t(7)));
  AppendMenu(bar, 0, 602, "&Help");
  SetMenu(owner, bar);
  DrawMenuBar(owner);
  testkit::Pump();
  std::vector<Asked> measured = Of(WM_MEASUREITEM);
  ASSERT_FALSE(measured.empty());
  EXPECT_EQ(measured[0].id, 601u);
  std::vector<Asked> drawn = Of(WM_DRAWITEM);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().rc.right - drawn.back().rc.left, 150);
  EXPECT_EQ(drawn.back().item, HWND(bar));
  RECT wr;
  GetWindowRect(owner, &wr);
  RECT cr;
  GetClientRect(owner, &cr);
  POINT c{0, 0};
  ClientToScreen(owner, &c);
  testkit::Image shot = testkit::ScreenImage();
  // The client area starts just below the bar, so half a row up falls inside it; 20 across falls
  // within the first item's 150.
  EXPECT_EQ(shot.Rgb(c.x + 20, c.y - GetSystemMetrics(SM_CYMENU) / 2), kInk) << "drawn by the owner in the bar";
  // Detached first, so that the window is not left holding a destroyed handle.
  SetMenu(owner, 0);
  DestroyMenu(bar);
}

}  // namespace
