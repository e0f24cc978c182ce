// MDI dialog windows built from templates.
#include <cstring>
#include <utility>
#include <vector>

#include "fixture.h"

namespace tvdmtest {
namespace {

// Tests windows of an MDI client whose controls TVDM builds from a dialog template. Open sends
// WM_MDICREATE, MdiDlgProc answers WM_CREATE by calling TVDMMDIDIALOG, and messages it does not
// record go on to DEFTVDMMDIDLGPROC. The window procedures and the tests communicate through
// globals: g_template selects the template, g_moves collects the size differences, g_private the
// help and F12 messages, and g_client holds the MDI client. TemplateSize supplies the natural
// window size against which most size checks are made.
std::vector<std::pair<int, int>> g_moves;
std::vector<UINT> g_private;  // TVDM's posted messages the window received
// Read during WM_CREATE, so a test must change it before calling Open.
int g_template = IDD_MDI;

LRESULT CALLBACK MdiDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
      // For an MDI child, lpCreateParams points to the MDICREATESTRUCT sent with WM_MDICREATE, not
      // to the caller's own data.
      auto* mcs = static_cast<const MDICREATESTRUCT*>(cs->lpCreateParams);
      // Returning -1 from WM_CREATE cancels the creation, so a missing template makes Open return
      // 0.
      return TVDMMDIDIALOG(h, MAKEINTRESOURCE(g_template), mcs) ? 0 : -1;
    }
    case WM_TVDMHELP:
    case WM_TVDMF12:
      g_private.push_back(msg);
      return 0;
    case WM_TVDMMOVECONTROLS:
      // The casts to short keep the sign: a change of -5 arrives as 0xFFFB and would otherwise
      // read as 65531.
      g_moves.emplace_back(short(LOWORD(lp)), short(HIWORD(lp)));
      return 0;
  }
  return DEFTVDMMDIDLGPROC(h, msg, wp, lp);
}

HWND g_client = 0;
LRESULT CALLBACK MdiFrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CREATE) {
    CLIENTCREATESTRUCT ccs{0, 3000};
    // Created with no size, because DefFrameProc fits the client to the frame when WM_SIZE
    // arrives. Until this call returns, g_client is 0.
    g_client = CreateWindow("MDICLIENT", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, h, HMENU(1),
                            reinterpret_cast<CREATESTRUCT*>(lp)->hInstance, &ccs);
    return g_client ? 0 : -1;
  }
  return DefFrameProc(h, g_client, msg, wp, lp);
}

std::pair<int, int> Sum(const std::vector<std::pair<int, int>>& v) {
  std::pair<int, int> s{0, 0};
  for (auto& m : v) s = {s.first + m.first, s.second + m.second};
  return s;
}
// The client size a template's window size is laid out for.
int ClientW(SIZE t) { return t.cx - 2 * GetSystemMetrics(SM_CXFRAME); }
// The height also loses the caption: with a border of 4 and a caption of 20, a window 200 high
// leaves 200 - 8 - 20 = 172.
int ClientH(SIZE t) { return t.cy - 2 * GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION); }

class TvdmMdi : public TvdmTest {
 protected:
  void SetUp() override {
    // Has to come first, since the class registrations below need the session and inst.
    TvdmTest::SetUp();
    g_moves.clear();
    g_template = IDD_MDI;
    WNDCLASS wc{};
    wc.lpfnWndProc = MdiFrameProc;
    wc.hInstance = inst;
    wc.hbrBackground = HBRUSH(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "MdiFrame";
    ASSERT_NE(RegisterClass(&wc), 0);
    wc.lpfnWndProc = MdiDlgProc;
    wc.lpszClassName = "MdiDlg";
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    ASSERT_NE(RegisterClass(&wc), 0);
    mdiFrame = CreateWindow("MdiFrame", "Tivor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 760, 560, 0,
                            0, inst, nullptr);
    ASSERT_NE(mdiFrame, 0);
    ASSERT_NE(g_client, 0);
    testkit::Pump();
  }
  void TearDown() override {
    // Takes the MDI client and its children along while TVDM is still loaded; the base TearDown
    // shuts TVDM down afterwards.
    if (mdiFrame && IsWindow(mdiFrame)) DestroyWindow(mdiFrame);
    g_client = 0;
    TvdmTest::TearDown();
  }
  // A zero cx or cy leaves that dimension to the template. The structure can live on the stack
  // because SendMessage returns only after the window has been created.
  HWND Open(int cx, int cy, DWORD style = 0) {
    MDICREATESTRUCT mcs{"MdiDlg", "Notes", inst, 0, 0, cx, cy, style, 0};
    HWND h = HWND(SendMessage(g_client, WM_MDICREATE, 0, LPARAM(&mcs)));
    testkit::Pump();
    return h;
  }
  // The window size the template asks for, measured on a scratch window.
  SIZE TemplateSize(int id) {
    HWND scratch = CreateWindow("TestFrame", "", WS_POPUP, 0, 0, 10, 10, 0, 0, inst, nullptr);
    // The result packs the width in the low word and the height in the high word. It depends on
    // the dialog mode, so measure after setting the mode.
    DWORD dw = TVDMDRAWDIALOG(scratch, MAKEINTRESOURCE(id));
    DestroyWindow(scratch);
    return {LOWORD(dw), HIWORD(dw)};
  }
  static SIZE Size(HWND h) {
    RECT rc = WindowRect(h);
    return {rc.right - rc.left, rc.bottom - rc.top};
  }
  HWND mdiFrame = 0;
};

TEST_F(TvdmMdi, WindowTakesItsSizeAndHearsTheDifferenceOnce) {
  SIZE t = TemplateSize(IDD_MDI);
  ASSERT_GT(t.cx, 0);
  struct Case {
    const char* what;
    int cx, cy;
    SIZE size;
    std::pair<int, int> move;
  };
  const Case cases[] = {
      {"no size: the template's", 0, 0, t, {0, 0}},
      {"larger", t.cx + 40, t.cy + 30, {t.cx + 40, t.cy + 30}, {40, 30}},
      {"wider only", t.cx + 12, 0, {t.cx + 12, t.cy}, {12, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_moves.clear();
    HWND h = Open(c.cx, c.cy);
    ASSERT_NE(h, 0);
    EXPECT_EQ(Size(h).cx, c.size.cx);
    EXPECT_EQ(Size(h).cy, c.size.cy);
    ASSERT_FALSE(g_moves.empty());
    // The difference is sent even when it is zero, as in the first case.
    EXPECT_EQ(g_moves[0], c.move) << "the first sizing sends the difference at once";
    // However the frame is measured, the moves add up to the client size's change.
    RECT rc;
    GetClientRect(h, &rc);
    EXPECT_EQ(Sum(g_moves), std::make_pair(int(rc.right) - ClientW(t), int(rc.bottom) - ClientH(t)))
        << ::testing::PrintToString(g_moves);
    // Later sizes report the change since the last layout.
    g_moves.clear();
    // The two sizes are 7,9 and then 2,9 above the starting size. The second move is therefore 2 -
    // 7 = -5 and 9 - 9 = 0, counted from the previous layout and not from the template.
    SetWindowPos(h, 0, 0, 0, c.size.cx + 7, c.size.cy + 9, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(h, 0, 0, 0, c.size.cx + 2, c.size.cy + 9, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(g_moves.size(), 2u) << ::testing::PrintToString(g_moves);
    EXPECT_EQ(g_moves[0], std::make_pair(7, 9));
    EXPECT_EQ(g_moves[1], std::make_pair(-5, 0));
    SendMessage(g_client, WM_MDIDESTROY, WPARAM(h), 0);
  }
  g_template = 999;
  EXPECT_EQ(Open(0, 0), 0) << "no template: the window is not created";
}

TEST_F(TvdmMdi, IconicWindowHearsNothingUntilRestored) {
  SIZE t = TemplateSize(IDD_MDI);
  HWND h = Open(t.cx + 20, t.cy + 10, WS_MINIMIZE);
  ASSERT_NE(h, 0);
  EXPECT_TRUE(IsIconic(h));
  // A move sent now would lay the controls out for the size of an icon.
  EXPECT_TRUE(g_moves.empty()) << ::testing::PrintToString(g_moves);
  SendMessage(g_client, WM_MDIRESTORE, WPARAM(h), 0);
  testkit::Pump();
  ASSERT_FALSE(IsIconic(h));
  ASSERT_FALSE(g_moves.empty());
  RECT rc;
  GetClientRect(h, &rc);
  EXPECT_EQ(Sum(g_moves), std::make_pair(int(rc.right) - ClientW(t), int(rc.bottom) - ClientH(t)))
      << "the difference from the template comes on restore";

  // Minimised again: a size change meanwhile comes on the next restore.
  g_moves.clear();
  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(g_moves.empty()) << ::testing::PrintToString(g_moves);
  ShowWindow(h, SW_RESTORE);
  // The size did not change while the window was minimised, so the restore sends exactly one move,
  // of zero.
  ASSERT_EQ(g_moves.size(), 1u) << ::testing::PrintToString(g_moves);
  EXPECT_EQ(g_moves[0], std::make_pair(0, 0));
}

// An icon shows none of its controls; restored, they paint again.
TEST_F(TvdmMdi, IconShowsNoneOfItsControls) {
  HWND h = Open(0, 0, WS_MINIMIZE);
  ASSERT_NE(h, 0);
  ASSERT_TRUE(IsIconic(h));
  HWND ctl = GetWindow(h, GW_CHILD);
  ASSERT_NE(ctl, 0);
  // GetClipBox reports NULLREGION when no part of the control can be drawn on.
  auto clip = [](HWND c) {
    HDC dc = GetDC(c);
    RECT rc;
    int kind = GetClipBox(dc, &rc);
    ReleaseDC(c, dc);
    return kind;
  };
  EXPECT_EQ(clip(ctl), NULLREGION);
  SendMessage(g_client, WM_MDIRESTORE, WPARAM(h), 0);
  testkit::Pump();
  EXPECT_NE(clip(ctl), NULLREGION);
}

TEST_F(TvdmMdi, WindowCannotBeDraggedBelowItsTemplate) {
  SIZE t = TemplateSize(IDD_MDI);
  HWND h = Open(0, 0);
  ASSERT_NE(h, 0);
  // Starts zeroed, so a nonzero ptMaxTrackSize afterwards shows that the default MDI handling has
  // filled in its part too.
  MINMAXINFO mmi{};
  SendMessage(h, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
  EXPECT_EQ(mmi.ptMinTrackSize.x, t.cx);
  EXPECT_EQ(mmi.ptMinTrackSize.y, t.cy);
  EXPECT_GT(mmi.ptMaxTrackSize.x, 0) << "the rest is MDI's own";
  // The minimum applies to sizes set by the program as well: asking for 30 less in width and 20
  // less in height leaves the window at the template's size.
  SetWindowPos(h, 0, 0, 0, t.cx - 30, t.cy - 20, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(Size(h).cx, t.cx);
  EXPECT_EQ(Size(h).cy, t.cy);
}

TEST_F(TvdmMdi, ClosingFreesEveryBigEditHeapAndLeavesPlainEdits) {
  HWND h = Open(0, 0);
  ASSERT_NE(h, 0);
  HINSTANCE own = HINSTANCE(GetWindowWord(h, GWW_HINSTANCE));
  HWND big1 = GetDlgItem(h, IDC_BIG1), big2 = GetDlgItem(h, IDC_BIG2), plain = GetDlgItem(h, IDC_PLAIN);
  ASSERT_TRUE(big1 && big2 && plain);
  char cls[16];
  GetClassName(big1, cls, sizeof(cls));
  EXPECT_STRCASEEQ(cls, "EDIT");
  // For a big edit the instance word holds the global block that serves as its private heap. The
  // handles are fetched now because the controls can no longer be asked once the window is
  // destroyed.
  HGLOBAL heap1 = HGLOBAL(GetWindowWord(big1, GWW_HINSTANCE));
  HGLOBAL heap2 = HGLOBAL(GetWindowWord(big2, GWW_HINSTANCE));
  EXPECT_NE(HINSTANCE(heap1), own);
  EXPECT_NE(heap1, heap2);
  // An ordinary edit shares its parent's instance, so closing the window must not free it as a
  // heap.
  EXPECT_EQ(HINSTANCE(GetWindowWord(plain, GWW_HINSTANCE)), own);
  EXPECT_GE(GlobalSize(heap1), 0xFFF1u);
  EXPECT_GE(GlobalSize(heap2), 0xFFF1u);
  EXPECT_EQ(GlobalFlags(heap1) & GMEM_LOCKCOUNT, 0u) << "the heap is left unlocked";
  // Text typed into a bigedit lives in its own heap.
  SetWindowText(big1, "A long reply, kept in the control's own heap.");
  char sz[64];
  GetWindowText(big1, sz, sizeof(sz));
  EXPECT_STREQ(sz, "A long reply, kept in the control's own heap.");
  LRESULT def = SendMessage(h, DM_GETDEFID, 0, 0);
  EXPECT_EQ(HIWORD(def), DC_HASDEFID);
  EXPECT_EQ(LOWORD(def), IDOK) << "the template's default button";

  SendMessage(g_client, WM_MDIDESTROY, WPARAM(h), 0);
  testkit::Pump();
  EXPECT_FALSE(IsWindow(h));
  // GlobalSize gives 0 for a handle that no longer names a block, which is how the release is
  // seen.
  EXPECT_EQ(GlobalSize(heap1), 0u);
  EXPECT_EQ(GlobalSize(heap2), 0u);
}

TEST_F(TvdmMdi, DialogModeBuildsWithTheSystemFont) {
  TVDMSETDIALOGMODE(TRUE);
  SIZE t = TemplateSize(IDD_MDI);
  HWND h = Open(0, 0);
  ASSERT_NE(h, 0);
  HFONT sys = HFONT(GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(HFONT(SendDlgItemMessage(h, IDC_PLAIN, WM_GETFONT, 0, 0)), sys);
  HDC hdc = GetDC(0);
  HGDIOBJ old = SelectObject(hdc, sys);
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  // The average character width in whole pixels, taken over the 52 letters; it is the horizontal
  // base unit of the font.
  int bx = LOWORD(GetTextExtent(hdc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52)) / 52;
  SelectObject(hdc, old);
  ReleaseDC(0, hdc);
  // A horizontal dialog unit is a quarter of the average width and a vertical one an eighth of the
  // height. With an 8 by 16 font, the 200 by 100 template gives a client area of 400 by 200, to
  // which borders and caption are added.
  EXPECT_EQ(t.cx, MulDiv(200, bx, 4) + 2 * GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(t.cy, MulDiv(100, tm.tmHeight, 8) + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION));
  SendMessage(g_client, WM_MDIDESTROY, WPARAM(h), 0);
  EXPECT_TRUE(IsGDIObject(sys)) << "the stock font is not deleted with the window";
  TVDMSETDIALOGMODE(FALSE);
}

TEST_F(TvdmMdi, FocusReturnsToTheControlThatLastHadIt) {
  HWND a = Open(0, 0);
  HWND b = Open(0, 0);
  ASSERT_TRUE(a && b);
  SendMessage(g_client, WM_MDIACTIVATE, WPARAM(a), 0);
  testkit::Pump();
  HWND big2 = GetDlgItem(a, IDC_BIG2);
  // Deliberately not the first tab stop, which is IDC_BIG1, so that a remembered focus can be told
  // from the default choice.
  SetFocus(big2);
  SendMessage(g_client, WM_MDIACTIVATE, WPARAM(b), 0);
  testkit::Pump();
  EXPECT_TRUE(IsChild(b, GetFocus()) || GetFocus() == b);
  SendMessage(g_client, WM_MDIACTIVATE, WPARAM(a), 0);
  testkit::Pump();
  EXPECT_EQ(GetFocus(), big2);
  // With nothing remembered the first tab stop takes it.
  HWND c = Open(0, 0);
  // The focus is given to the window itself, which must pass it on to a control.
  SetFocus(c);
  EXPECT_EQ(GetFocus(), GetDlgItem(c, IDC_BIG1));
}

TEST_F(TvdmMdi, DrawDialogFillsAPlainWindowAndSetsItsCaption) {
  HWND page = CreateWindow("TestFrame", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, 0, 0, inst, nullptr);
  DWORD dw = TVDMDRAWDIALOG(page, MAKEINTRESOURCE(IDD_MDI));
  ASSERT_NE(dw, 0u);
  char sz[32];
  GetWindowText(page, sz, sizeof(sz));
  EXPECT_STREQ(sz, "Notes");
  int n = 0;
  // Walks the direct children only, which are the controls made from the template.
  for (HWND h = GetWindow(page, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) ++n;
  EXPECT_EQ(n, 4);
  EXPECT_EQ(TVDMDRAWDIALOG(page, MAKEINTRESOURCE(999)), 0u);
  DestroyWindow(page);
}

TEST_F(TvdmMdi, MainLoopFilterGivesMdiDialogWindowsTheDialogKeys) {
  // SetUp does not empty this list, so the test does so itself.
  g_private.clear();
  HWND h = Open(0, 0);
  ASSERT_NE(h, 0);
  HWND plain = GetDlgItem(h, IDC_PLAIN);
  SetFocus(plain);
  testkit::MessageSpy spy;
  spy.Watch(plain);
  testkit::Key(VK_F1);
  testkit::Key(VK_F12);
  testkit::Key('A');
  // The main program's loop: keys of MDI dialog windows go through the filter.
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    // A key the filter has taken must not be translated or dispatched as well, or the control
    // would see it too.
    if (m.message == WM_KEYDOWN && CallMsgFilter(&m, MSGF_DIALOGBOX)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // The help and F12 messages are delivered by the same loop, which runs until the queue is empty,
  // so the list is complete here and in key order.
  EXPECT_EQ(g_private, (std::vector<UINT>{WM_TVDMHELP, WM_TVDMF12}));
  EXPECT_EQ(spy.Count(plain, WM_KEYDOWN), 1) << "only the letter reaches the control";
}

}  // namespace
}  // namespace tvdmtest
