// Painting: update regions, WM_PAINT and WM_ERASEBKGND, clipping between
// windows, scrolling, and the non-client look, checked on the framebuffer.
#include "platform/testkit/screen_kit.h"
#include "user_fixture.h"

using testkit::MessageSpy;
using testkit::ScreenPixel;
using namespace usertest;

namespace {

// The colour PaintAll fills with. Tests change it between two paints, so that old and new pixels
// can be told apart.
COLORREF g_paintColor = RGB(255, 0, 0);
// The update rectangle of each paint, in order, as recorded by PaintAll and by the stripe handler
// of the scrolling test.
std::vector<RECT> g_paints;

// Fills the whole client area with g_paintColor: clipping decides what changes.
LRESULT PaintAll(HWND h, UINT, WPARAM, LPARAM, bool*) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  g_paints.push_back(ps.rcPaint);
  RECT rc;
  GetClientRect(h, &rc);
  HBRUSH b = CreateSolidBrush(g_paintColor);
  FillRect(dc, &rc, b);
  DeleteObject(b);
  EndPaint(h, &ps);
  return 0;
}

// Paints windows through replaced handlers or class brushes, then reads the framebuffer to see
// which pixels changed. Invalidation marks an area and testkit::Pump delivers the WM_PAINT for it,
// so a check made before Pump sees the old pixels.
class PaintTest : public UserTest {
 protected:
  // The two globals outlive a test, so each one starts with red and an empty list.
  void SetUp() override {
    UserTest::SetUp();
    g_paints.clear();
    g_paintColor = RGB(255, 0, 0);
  }
  static POINT At(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    return p;
  }
  // Reads the screen at a client position, so it gives the colour of whatever window is on top
  // there.
  static COLORREF Client(HWND h, int x, int y) {
    POINT p = At(h, x, y);
    return ScreenPixel(p.x, p.y);
  }
};

TEST_F(PaintTest, PaintingReachesOnlyTheUpdateRegion) {
  Handlers()[WM_PAINT] = PaintAll;
  HWND h = Top("p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200);
  // The window has not been painted yet, so the first Pump fills it with blue as the ground for
  // the red that follows.
  g_paintColor = RGB(0, 0, 255);
  testkit::Pump();
  ASSERT_EQ(Client(h, 50, 50), RGB(0, 0, 255));
  g_paintColor = RGB(255, 0, 0);
  RECT part{10, 10, 60, 40};
  g_paints.clear();
  InvalidateRect(h, &part, FALSE);
  RECT upd;
  EXPECT_TRUE(GetUpdateRect(h, &upd, FALSE));
  EXPECT_TRUE(EqualRect(&upd, &part));
  testkit::Pump();
  // Asserted because the next check indexes the list, which was cleared after the first paint.
  ASSERT_EQ(g_paints.size(), 1u);
  EXPECT_TRUE(EqualRect(&g_paints[0], &part));
  struct Probe {
    int x, y;
    COLORREF want;
  };
  // Right and bottom are exclusive: (59, 39) is the last pixel inside the rectangle, while (9,
  // 10), (60, 20) and (30, 40) lie just outside. PaintAll fills the whole client area each time,
  // so blue there proves the clipping.
  const Probe probes[] = {
      {10, 10, RGB(255, 0, 0)}, {59, 39, RGB(255, 0, 0)}, {9, 10, RGB(0, 0, 255)},
      {60, 20, RGB(0, 0, 255)}, {30, 40, RGB(0, 0, 255)}, {100, 100, RGB(0, 0, 255)},
  };
  for (const Probe& p : probes) EXPECT_EQ(Client(h, p.x, p.y), p.want) << p.x << "," << p.y;
  // BeginPaint has validated the area, so no update region is left.
  EXPECT_FALSE(GetUpdateRect(h, &upd, FALSE));
}

TEST_F(PaintTest, UpdateRegionAccumulatesAndValidates) {
  HWND h = Top("u", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200);
  testkit::Pump();
  RECT a{0, 0, 10, 10}, b{50, 50, 60, 70};
  InvalidateRect(h, &a, TRUE);
  InvalidateRect(h, &b, TRUE);
  RECT upd;
  // GetUpdateRect gives the bounding box of the region. The two rectangles do not touch, and
  // together they span (0, 0) to (60, 70).
  ASSERT_TRUE(GetUpdateRect(h, &upd, FALSE));
  EXPECT_EQ(upd.left, 0);
  EXPECT_EQ(upd.bottom, 70);
  // Taking away the first rectangle leaves exactly the second, so the region is kept as an area
  // and not as one growing box.
  ValidateRect(h, &a);
  ASSERT_TRUE(GetUpdateRect(h, &upd, FALSE));
  EXPECT_TRUE(EqualRect(&upd, &b));
  ValidateRect(h, nullptr);
  EXPECT_FALSE(GetUpdateRect(h, &upd, FALSE));
  MessageSpy spy;
  testkit::Pump();
  EXPECT_FALSE(spy.Saw(h, WM_PAINT)) << "nothing left to paint";
}

TEST_F(PaintTest, EraseUsesTheClassBrushAndSystemColours) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  // A class can name a system colour instead of a brush. One is added because 0 means no
  // background brush.
  wc.hbrBackground = COLOR_BTNFACE + 1;
  wc.lpszClassName = "FaceWnd";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND h = CreateWindow("FaceWnd", "f", WS_POPUP | WS_VISIBLE, 30, 30, 100, 80, 0, 0, 1, nullptr);
  testkit::Pump();
  EXPECT_EQ(Client(h, 50, 40), GetSysColor(COLOR_BTNFACE));
  // A new system colour repaints with the new brush.
  int which = COLOR_BTNFACE;
  COLORREF teal = RGB(0, 128, 128);
  SetSysColors(1, &which, &teal);
  testkit::Pump();
  EXPECT_EQ(Client(h, 50, 40), teal);
}

TEST_F(PaintTest, FErasesAndPaintStructTellWhetherTheBackgroundWasErased) {
  static BOOL fErase;
  // Answering 0 says that the background was not erased. BeginPaint passes that on through fErase,
  // leaving the job to the painter.
  Handlers()[WM_ERASEBKGND] = [](HWND, UINT, WPARAM, LPARAM, bool*) { return LRESULT(0); };
  Handlers()[WM_PAINT] = [](HWND h, UINT, WPARAM, LPARAM, bool*) {
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    fErase = ps.fErase;
    EndPaint(h, &ps);
    return LRESULT(0);
  };
  HWND h = Top();
  testkit::Pump();
  InvalidateRect(h, nullptr, TRUE);
  testkit::Pump();
  EXPECT_TRUE(fErase) << "WM_ERASEBKGND answered 0: the window must erase";
  // With FALSE no erasing is asked for, so fErase is 0 although the handler would still refuse.
  InvalidateRect(h, nullptr, FALSE);
  testkit::Pump();
  EXPECT_FALSE(fErase);
}

TEST_F(PaintTest, LowerWindowDoesNotPaintOverTheOneAbove) {
  Handlers()[WM_PAINT] = PaintAll;
  HWND low = Top("low", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  testkit::Pump();
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  // The upper window has a class of its own with DefWindowProc, so the PaintAll handler does not
  // paint it red and its white stays distinct.
  wc.hbrBackground = COLOR_WINDOW + 1;
  wc.lpszClassName = "WhiteWnd";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND high = CreateWindow("WhiteWnd", "high", WS_POPUP | WS_VISIBLE, 100, 50, 100, 100, 0, 0, 1, nullptr);
  testkit::Pump();
  InvalidateRect(low, nullptr, TRUE);
  testkit::Pump();
  // (150, 100) is the middle of the upper window, which covers (100, 50) to (200, 150). The lower
  // window has just been repainted in full, and red here would mean it had painted across.
  EXPECT_EQ(ScreenPixel(150, 100), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(Client(low, 20, 20), RGB(255, 0, 0));
  // Moving the top window away shows the lower window's paint where it was.
  g_paints.clear();
  MoveWindow(high, 400, 300, 100, 100, TRUE);
  testkit::Pump();
  EXPECT_FALSE(g_paints.empty());
  // The same screen point now belongs to the lower window, and (450, 350) is the middle of the
  // upper one in its new place.
  EXPECT_EQ(ScreenPixel(150, 100), RGB(255, 0, 0));
  EXPECT_EQ(ScreenPixel(450, 350), GetSysColor(COLOR_WINDOW));
  // And the desktop shows where nothing is.
  EXPECT_EQ(ScreenPixel(700, 50), GetSysColor(COLOR_BACKGROUND));
}

TEST_F(PaintTest, ClipChildrenKeepsTheParentOffItsChildren) {
  static COLORREF childColor = RGB(0, 255, 0);
  Handlers()[WM_PAINT] = [](HWND h, UINT m, WPARAM w, LPARAM l, bool* handled) {
    // The colour is swapped for the length of one paint and put back, so the parent's next paint
    // is red again.
    COLORREF keep = g_paintColor;
    if (GetWindowLong(h, GWL_STYLE) & WS_CHILD) g_paintColor = childColor;
    LRESULT r = PaintAll(h, m, w, l, handled);
    g_paintColor = keep;
    return r;
  };
  HWND top = Top("clip", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 300, 200);
  HWND c = Child(top, 1, 10, 10, 50, 50);
  testkit::Pump();
  EXPECT_EQ(Client(c, 5, 5), childColor);
  MessageSpy spy;
  InvalidateRect(top, nullptr, FALSE);
  testkit::Pump();
  EXPECT_FALSE(spy.Saw(c, WM_PAINT)) << "a WS_CLIPCHILDREN parent's invalidation leaves its children";
  EXPECT_EQ(Client(c, 5, 5), childColor);
  EXPECT_EQ(Client(top, 100, 100), RGB(255, 0, 0));
  // Without WS_CLIPCHILDREN the children are invalidated too and painted after the parent.
  SetWindowLong(top, GWL_STYLE, GetWindowLong(top, GWL_STYLE) & ~WS_CLIPCHILDREN);
  spy.Clear();
  InvalidateRect(top, nullptr, FALSE);
  testkit::Pump();
  std::vector<HWND> order;
  for (const auto& r : spy.Records())
    if (r.msg == WM_PAINT) order.push_back(r.hwnd);
  // The order matters because the parent's fill now crosses the child's area. The child paints
  // second, so its green is what remains.
  EXPECT_EQ(order, (std::vector<HWND>{top, c}));
  EXPECT_EQ(Client(c, 5, 5), childColor);
}

TEST_F(PaintTest, ScrollWindowMovesPixelsAndInvalidatesOnlyTheUncoveredStrip) {
  // Stripes: row y gets the colour of its band of 10.
  Handlers()[WM_PAINT] = [](HWND h, UINT, WPARAM, LPARAM, bool*) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    g_paints.push_back(ps.rcPaint);
    for (int y = 0; y < 200; y += 10) {
      RECT r{0, y, 300, y + 10};
      // The colour encodes the band: rows 20 to 29 get RGB(20, 235, 0), so a pixel tells which row
      // it was drawn for.
      HBRUSH b = CreateSolidBrush(RGB(y, 255 - y, 0));
      FillRect(dc, &r, b);
      DeleteObject(b);
    }
    EndPaint(h, &ps);
    return LRESULT(0);
  };
  HWND h = Top("s", WS_POPUP | WS_VISIBLE, 40, 40, 200, 150);
  testkit::Pump();
  ASSERT_EQ(Client(h, 5, 25), RGB(20, 235, 0));
  // No Pump follows, so the checks see the moved pixels themselves. What was at y = 25 is now at y
  // = 15, and the 10 rows uncovered at the bottom, 140 to 150, are left to be painted.
  ScrollWindow(h, 0, -10, nullptr, nullptr);
  // Before any repaint the pixels have moved up a band.
  EXPECT_EQ(Client(h, 5, 15), RGB(20, 235, 0));
  RECT upd;
  ASSERT_TRUE(GetUpdateRect(h, &upd, FALSE));
  EXPECT_EQ(upd.top, 140);
  EXPECT_EQ(upd.bottom, 150);
  EXPECT_EQ(upd.left, 0);
  EXPECT_EQ(upd.right, 200);
}

TEST_F(PaintTest, CaptionShowsActivation) {
  HWND a = Top("a", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 120);
  testkit::Pump();
  RECT r;
  GetWindowRect(a, &r);
  int frame = GetSystemMetrics(SM_CXFRAME);
  // The probe is 40 pixels to the right of the middle, where a short centred title does not reach.
  POINT caption{(r.left + r.right) / 2 + 40, r.top + frame + 3};
  POINT edge{r.left, (r.top + r.bottom) / 2};
  EXPECT_EQ(ScreenPixel(caption.x, caption.y), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(ScreenPixel(edge.x, edge.y), GetSysColor(COLOR_WINDOWFRAME));
  // The second window lies clear of the first, so the caption changes colour through the loss of
  // activation and not by being covered.
  HWND b = Top("b", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 300, 200, 120);
  testkit::Pump();
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(ScreenPixel(caption.x, caption.y), GetSysColor(COLOR_INACTIVECAPTION));
  // FlashWindow turns the caption over and back, and says what it showed before.
  EXPECT_FALSE(FlashWindow(a, TRUE));
  EXPECT_EQ(ScreenPixel(caption.x, caption.y), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_TRUE(FlashWindow(a, TRUE));
  EXPECT_EQ(ScreenPixel(caption.x, caption.y), GetSysColor(COLOR_INACTIVECAPTION));
  // This leaves the caption looking active, and FALSE then restores the look that matches the real
  // state, which is inactive.
  FlashWindow(a, TRUE);
  FlashWindow(a, FALSE);
  EXPECT_EQ(ScreenPixel(caption.x, caption.y), GetSysColor(COLOR_INACTIVECAPTION));
}

TEST_F(PaintTest, HitTestFindsTheFramePartsOfTheWindows31Look) {
  HWND h = Top("h", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  testkit::Pump();
  RECT r;
  GetWindowRect(h, &r);
  int f = GetSystemMetrics(SM_CXFRAME), cap = GetSystemMetrics(SM_CYCAPTION), sz = GetSystemMetrics(SM_CXSIZE);
  struct Case {
    int x, y;
    int hit;
  };
  // Points one pixel from an edge fall on the sizing frame. The minimise box is found one button
  // width, sz, to the left of the maximise box, and the last point lies outside the window
  // altogether.
  const Case cases[] = {
      {r.left + 1, r.top + 100, HTLEFT},
      {r.right - 1, r.top + 100, HTRIGHT},
      {r.left + 150, r.top + 1, HTTOP},
      {r.left + 150, r.bottom - 1, HTBOTTOM},
      {r.left + 1, r.top + 1, HTTOPLEFT},
      {r.right - 1, r.bottom - 1, HTBOTTOMRIGHT},
      {r.left + f + 2, r.top + f + 2, HTSYSMENU},
      {r.right - f - 2, r.top + f + 2, HTZOOM},
      {r.right - f - sz - 2, r.top + f + 2, HTREDUCE},
      {r.left + 150, r.top + f + cap / 2, HTCAPTION},
      {r.left + 150, r.top + 150, HTCLIENT},
      {r.right + 5, r.top + 5, HTNOWHERE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.x << "," << c.y;
  RECT client;
  GetClientRect(h, &client);
  EXPECT_EQ(client.right, 300 - 2 * f);
  // The caption metric counts a line of one pixel that is shared with its neighbour, so the client
  // area loses cap - 1 and not cap.
  EXPECT_EQ(client.bottom, 200 - 2 * f - (cap - 1));
  RECT adj{0, 0, client.right, client.bottom};
  // The reverse calculation has to lead from the client size back to 300 by 200.
  AdjustWindowRect(&adj, WS_OVERLAPPEDWINDOW, FALSE);
  EXPECT_EQ(adj.right - adj.left, 300);
  EXPECT_EQ(adj.bottom - adj.top, 200);
}

TEST_F(PaintTest, WindowScrollBarsTakeClientSpaceAndKeepTheirRange) {
  HWND h = Top("sb", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL, 100, 100, 300, 200);
  testkit::Pump();
  RECT c;
  GetClientRect(h, &c);
  EXPECT_EQ(c.right, 300 - 2 * GetSystemMetrics(SM_CXFRAME) - GetSystemMetrics(SM_CXVSCROLL));
  SetScrollRange(h, SB_VERT, 0, 50, TRUE);
  // The return value is the previous position, 0. The new one, 80, is beyond the range of 0 to 50
  // and is cut to 50.
  EXPECT_EQ(SetScrollPos(h, SB_VERT, 80, TRUE), 0);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 50) << "the position stays inside the range";
  int lo, hi;
  GetScrollRange(h, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 50);
  // An empty range hides the bar and gives the space back.
  SetScrollRange(h, SB_VERT, 0, 0, TRUE);
  GetClientRect(h, &c);
  EXPECT_EQ(c.right, 300 - 2 * GetSystemMetrics(SM_CXFRAME));
  // The bar can be shown by request even while its range is empty, and it takes its width from the
  // client area again.
  ShowScrollBar(h, SB_VERT, TRUE);
  GetClientRect(h, &c);
  EXPECT_EQ(c.right, 300 - 2 * GetSystemMetrics(SM_CXFRAME) - GetSystemMetrics(SM_CXVSCROLL));
  // Clicking the down arrow sends SB_LINEDOWN then SB_ENDSCROLL.
  SetScrollRange(h, SB_VERT, 0, 10, TRUE);
  static std::vector<WPARAM> codes;
  codes.clear();
  Handlers()[WM_VSCROLL] = [](HWND, UINT, WPARAM w, LPARAM, bool*) {
    codes.push_back(w);
    return LRESULT(0);
  };
  RECT r;
  GetWindowRect(h, &r);
  int f = GetSystemMetrics(SM_CXFRAME);
  // Three pixels in from the frame at the bottom right is inside the down arrow of the vertical
  // bar.
  testkit::Click(r.right - f - 3, r.bottom - f - 3);
  testkit::Pump();
  EXPECT_EQ(codes, (std::vector<WPARAM>{SB_LINEDOWN, SB_ENDSCROLL}));
}

TEST_F(PaintTest, OwnDCKeepsItsStateAndParentDCDrawsAcrossTheParent) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.style = CS_OWNDC;
  wc.hbrBackground = COLOR_WINDOW + 1;
  wc.lpszClassName = "OwnWnd";
  ASSERT_TRUE(RegisterClass(&wc));
  wc.style = CS_PARENTDC;
  wc.lpszClassName = "ParentDcWnd";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND own = CreateWindow("OwnWnd", "o", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, 0, 0, 1, nullptr);
  HDC d1 = GetDC(own);
  SetTextColor(d1, RGB(9, 8, 7));
  ReleaseDC(own, d1);
  HDC d2 = GetDC(own);
  // CS_OWNDC gives the window one DC for good, so the second GetDC returns the same handle and the
  // text colour set earlier is still there.
  EXPECT_EQ(d2, d1);
  EXPECT_EQ(GetTextColor(d2), RGB(9, 8, 7));
  ReleaseDC(own, d2);

  HWND top = Top("p", WS_POPUP | WS_VISIBLE, 200, 200, 200, 200);
  HWND c = Child(top, 1, 10, 10, 20, 20, WS_CHILD | WS_VISIBLE, "ParentDcWnd");
  // Pending paints are done before the drawing below, and no Pump follows it, so nothing repaints
  // the probed pixel.
  testkit::Pump();
  HDC dc = GetDC(c);
  // The child stands at (10, 10), so this area is (40, 40) to (50, 50) in the parent. With
  // CS_PARENTDC the clip is the parent's client area, and the fill gets through.
  RECT outside{30, 30, 40, 40};  // beyond the child's own 20 x 20
  HBRUSH b = CreateSolidBrush(RGB(0, 200, 0));
  FillRect(dc, &outside, b);
  DeleteObject(b);
  ReleaseDC(c, dc);
  EXPECT_EQ(Client(c, 35, 35), RGB(0, 200, 0));
}

TEST_F(PaintTest, ScreenDCDrawsOverEveryWindow) {
  HWND h = Top("over", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 120);
  testkit::Pump();
  POINT p = At(h, 20, 20);
  // The DC for window 0 covers the screen, so the rectangle is given in screen coordinates and no
  // window clips it.
  HDC dc = GetDC(0);
  ASSERT_NE(dc, 0);
  RECT r{p.x, p.y, p.x + 5, p.y + 5};
  HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
  FillRect(dc, &r, b);
  DeleteObject(b);
  EXPECT_EQ(ReleaseDC(0, dc), 1);
  EXPECT_EQ(ScreenPixel(p.x + 1, p.y + 1), RGB(1, 2, 3));
  EXPECT_EQ(ReleaseDC(0, dc), 0) << "a DC is released once";
}

}  // namespace
