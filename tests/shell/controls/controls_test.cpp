// The small controls, read back from the screen after they painted, and the
// radio check mark of menus.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shell/controls/controls.h"
#include "platform/testkit/screen_kit.h"
#include "platform/testkit/user_kit.h"

namespace {

constexpr COLORREF kBack = RGB(0, 128, 0);   // the parent's background brush
constexpr COLORREF kInk = RGB(255, 255, 0);  // the parent's text colour

// Global because the window procedure has no way to the fixture. SetUp creates the brush for each
// test and TearDown deletes it.
HBRUSH hbrBack = 0;
int nCtlColor = 0;

LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The high word of lp tells the kind of control and wp is its device context. The colours set
  // there serve the control's text, and the returned brush fills its background.
  if (msg == WM_CTLCOLOR && HIWORD(lp) == CTLCOLOR_STATIC) {
    ++nCtlColor;
    SetTextColor(HDC(wp), kInk);
    SetBkColor(HDC(wp), kBack);
    return LRESULT(hbrBack);
  }
  return DefWindowProc(h, msg, wp, lp);
}

// Pixels of a window as the screen shows them.
struct Shot {
  testkit::Image screen;
  RECT rc{};
  int Width() const { return rc.right - rc.left; }
  int Height() const { return rc.bottom - rc.top; }
  // Coordinates count from the window's upper left corner, borders included.
  COLORREF At(int x, int y) const { return screen.Rgb(rc.left + x, rc.top + y); }
};

// Takes the screen as it stands. A window with a paint still pending shows its old contents, which
// the tests use to tell an immediate repaint from a delayed one.
Shot Capture(HWND h) {
  Shot s;
  s.screen = testkit::ScreenImage();
  GetWindowRect(h, &s.rc);
  return s;
}

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inst = GetModuleHandle("SHELLTEST");
    ASSERT_EQ(RegisterGaugeClass(inst), 1);
    ASSERT_EQ(RegisterHtextClass(inst), 1);
    ASSERT_EQ(RegisterPictureClass(inst), 1);
    hbrBack = CreateSolidBrush(kBack);
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = inst;
    wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    wc.lpszClassName = "ShellTestParent";
    ASSERT_NE(RegisterClass(&wc), 0);
    // A popup without a border, so its client area starts at the window's own corner.
    parent = CreateWindow("ShellTestParent", "", WS_POPUP | WS_VISIBLE, 20, 20, 400, 300, 0, 0, inst, nullptr);
    ASSERT_NE(parent, 0);
    testkit::Pump();
  }
  void TearDown() override {
    // The children go with the parent, and the brush is deleted only after the windows that paint
    // with it are gone.
    if (parent) DestroyWindow(parent);
    DeleteObject(hbrBack);
  }

  HWND Make(LPCSTR cls, DWORD style, int x, int y, int cx, int cy, LPCSTR text = "") {
    HWND h = CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent, HMENU(100), inst, nullptr);
    UpdateWindow(h);
    return h;
  }

  // As a member it is built before SetUp and ends after TearDown, so it spans every window the
  // test makes.
  testkit::UserSession session;
  HINSTANCE inst = 0;
  HWND parent = 0;
};

// ---------------------------------------------------------------- gauge

// What the inner part of a gauge must show: the filled part up to xSplit in the
// highlight colour, the rest in the highlight text colour, and the percentage text
// centred over both with the colours swapped.
std::string CheckGaugeInside(const Shot& s, int inset, const char* text, int filled) {
  // The text is drawn in black on a white canvas of the inner size, and each inner pixel is judged
  // by whether the reference has ink there and whether it lies left of the split. The result is
  // empty on a match, else it names the first wrong pixel.
  const int w = s.Width() - 2 * inset, h = s.Height() - 2 * inset;
  testkit::Canvas ref(w, h, RGB(255, 255, 255));
  SelectObject(ref.dc(), GetStockObject(SYSTEM_FONT));
  SIZE ext{};
  GetTextExtentPoint(ref.dc(), text, int(strlen(text)), &ext);
  SetTextColor(ref.dc(), RGB(0, 0, 0));
  SetBkMode(ref.dc(), TRANSPARENT);
  TextOut(ref.dc(), (w - ext.cx) / 2, (h - ext.cy) / 2, text, int(strlen(text)));
  const COLORREF bar = GetSysColor(COLOR_HIGHLIGHT), light = GetSysColor(COLOR_HIGHLIGHTTEXT);
  int ink = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool isInk = ref.At(x, y) == RGB(0, 0, 0);
      ink += isInk;
      bool done = x < filled;
      // Ink over the bar is light and ink beyond it has the bar's colour, so a digit that
      // straddles the split changes colour in the middle.
      COLORREF want = isInk ? (done ? light : bar) : (done ? bar : light);
      COLORREF got = s.At(inset + x, inset + y);
      if (got != want)
        return "inner pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(got) +
               ", want " + std::to_string(want);
    }
  // Without this check a reference that drew nothing would let a gauge without text pass.
  if (ink == 0) return "the reference text has no ink";
  return "";
}

TEST_F(ControlsTest, GaugeShowsItsPercentageOverTheFilledPart) {
  struct Op {
    UINT msg;
    WPARAM wp;
  };
  struct Case {
    const char* name;
    std::vector<Op> ops;
    const char* text;
    // These give the expected split and are not sent to the gauge; the messages in ops have to
    // lead to the same state.
    int pos, range;  // for the split, as the bar's share of the inner width
  } cases[] = {
      {"new gauge", {}, "  0%", 0, 100},
      {"set position", {{GGM_SETPOS, 40}}, " 40%", 40, 100},
      {"range 0 keeps the range", {{GGM_SETRANGE, 50}, {GGM_SETRANGE, 0}, {GGM_SETPOS, 25}}, " 50%", 25, 50},
      {"two steps of 10 in 50", {{GGM_SETRANGE, 50}, {GGM_DELTAPOS, 10}, {GGM_DELTAPOS, 10}}, " 40%", 20, 50},
      {"half way through the text", {{GGM_SETPOS, 50}}, " 50%", 50, 100},
      {"full", {{GGM_SETPOS, 100}}, "100%", 100, 100},
      {"past the range", {{GGM_SETRANGE, 50}, {GGM_SETPOS, 75}}, "150%", 75, 50},
  };
  for (int style : {0, GGS_3D}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (style ? ", 3-D" : ", framed"));
      HWND g = Make("gauge", 0, 10, 10, 150, 24);
      ASSERT_NE(g, 0);
      EXPECT_EQ(SendMessage(g, GGM_SETSTYLE, WPARAM(style), 0), 0);
      // Setting the style does not repaint, so the border is brought up to date before the
      // messages are tried.
      InvalidateRect(g, nullptr, FALSE);
      UpdateWindow(g);
      // Each message repaints at once: nothing is pumped before the screen is read.
      for (const Op& op : c.ops) EXPECT_EQ(SendMessage(g, op.msg, op.wp, 0), 0);
      Shot s = Capture(g);
      const int inset = style ? 2 : 1, inner = s.Width() - 2 * inset;
      // One column more than the share: 40 of 100 over an inner width of 148 gives 59 + 1 = 60. So
      // an empty gauge shows one filled column, and both 100% and 150% are cut to the full width.
      int filled = int(long(c.pos) * inner / c.range) + 1;
      if (filled > inner) filled = inner;  // the border stays whole
      EXPECT_EQ(CheckGaugeInside(s, inset, c.text, filled), "");
      DestroyWindow(g);
    }
  }
}

TEST_F(ControlsTest, GaugeBorderIsSunkenIn3dStyleElseABlackFrame) {
  HWND g = Make("gauge", 0, 10, 10, 120, 20);
  ASSERT_NE(g, 0);
  SendMessage(g, GGM_SETPOS, 100, 0);  // the bar reaches the border on every side
  // Samples the middle of each side in two rings: outer top and left, inner top and left, inner
  // bottom and right, outer bottom and right.
  auto edges = [&](const Shot& s) {
    const int w = s.Width(), h = s.Height(), mx = w / 2, my = h / 2;
    return std::vector<COLORREF>{s.At(mx, 0),     s.At(0, my),     s.At(mx, 1),     s.At(1, my),
                                 s.At(mx, h - 2), s.At(w - 2, my), s.At(mx, h - 1), s.At(w - 1, my)};
  };
  const COLORREF grey = RGB(127, 127, 127), black = RGB(0, 0, 0), light = RGB(192, 192, 192),
                 white = RGB(255, 255, 255), bar = GetSysColor(COLOR_HIGHLIGHT);
  // The default style is 3-D: outer top and left grey, inner black, inner bottom
  // and right light grey, outer white.
  EXPECT_EQ(edges(Capture(g)), (std::vector<COLORREF>{grey, grey, black, black, light, light, white, white}));

  // A new style shows at the next paint only.
  SendMessage(g, GGM_SETSTYLE, 0, 0);
  EXPECT_EQ(edges(Capture(g))[0], grey);
  InvalidateRect(g, nullptr, FALSE);
  UpdateWindow(g);
  // The plain frame is one pixel wide, so the second ring already shows the bar.
  EXPECT_EQ(edges(Capture(g)), (std::vector<COLORREF>{black, black, bar, bar, bar, bar, black, black}));
}

// ---------------------------------------------------------------- htext

// The ink of each text line: rows with ink, split where a row has none.
struct Band {
  // All four are inclusive, so a band of one pixel row has top equal to bottom.
  int top, bottom, left, right;
};

std::vector<Band> InkBands(const Shot& s) {
  std::vector<Band> bands;
  bool in = false;
  for (int y = 0; y < s.Height(); ++y) {
    int l = -1, r = -1;
    for (int x = 0; x < s.Width(); ++x)
      if (s.At(x, y) != kBack) {
        if (l < 0) l = x;
        r = x;
      }
    // An empty row ends the band. A gap inside a letter splits a line too if nothing else fills
    // that row, as with the dot of an i standing alone.
    if (l < 0) {
      in = false;
      continue;
    }
    // Opened with this row's extent; the lines below widen it as more rows follow.
    if (!in) bands.push_back({y, y, l, r});
    in = true;
    Band& b = bands.back();
    b.bottom = y;
    b.left = std::min(b.left, l);
    b.right = std::max(b.right, r);
  }
  return bands;
}

TEST_F(ControlsTest, HtextAlignsEachWrappedLine) {
  const char* kWrapping = "Wide words wrap here onto more lines i";
  struct Case {
    const char* name;
    DWORD style;
    const char* text;
  } cases[] = {
      {"left", HTS_LEFT, kWrapping},
      {"centred", HTS_CENTER, kWrapping},
      {"right", HTS_RIGHT, kWrapping},
      {"left, no wrap", HTS_LEFTNOWRAP, "A line far too long for the control to hold in its width"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND t = Make("htext", c.style, 10, 10, 120, 80);
    ASSERT_NE(t, 0);
    // Reset after creation, which has already painted once, so the count belongs to the new text.
    nCtlColor = 0;
    // The new text shows at once, in the parent's colours over its brush.
    SetWindowText(t, c.text);
    EXPECT_GT(nCtlColor, 0);
    Shot s = Capture(t);
    EXPECT_EQ(s.At(0, s.Height() - 1), kBack);
    int other = 0;
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) other += s.At(x, y) != kBack && s.At(x, y) != kInk;
    EXPECT_EQ(other, 0) << "pixels neither background nor text";
    std::vector<Band> bands = InkBands(s);
    const int w = s.Width();
    if (c.style == HTS_LEFTNOWRAP) {
      ASSERT_EQ(bands.size(), 1u);
      // The last letter may stop short of the edge, so up to two blank columns are allowed.
      EXPECT_GE(bands[0].right, w - 3) << "cut at the edge, not wrapped";
      EXPECT_LE(bands[0].left, 2);
      DestroyWindow(t);
      continue;
    }
    ASSERT_GE(bands.size(), 2u);
    bool widthsDiffer = false;
    for (const Band& b : bands) {
      SCOPED_TRACE("line at " + std::to_string(b.top));
      // Blank columns on either side: in a width of 120, ink that ends in column 117 leaves 2.
      int leftGap = b.left, rightGap = w - 1 - b.right;
      widthsDiffer |= b.right - b.left != bands[0].right - bands[0].left;
      if (c.style == HTS_LEFT) {
        EXPECT_LE(leftGap, 2);
      } else {
        EXPECT_GT(leftGap, 2) << "every line is narrower than the control";
      }
      if (c.style == HTS_RIGHT) {
        EXPECT_LE(rightGap, 2);
      }
      if (c.style == HTS_CENTER) {
        // An odd remainder and the blank margins of the letters can shift a centred line slightly.
        EXPECT_LE(std::abs(leftGap - rightGap), 2) << leftGap << " vs " << rightGap;
      }
    }
    // If all lines were equally wide, text moved as one block would pass for lines aligned one by
    // one.
    EXPECT_TRUE(widthsDiffer) << "the case needs lines of different widths";
    DestroyWindow(t);
  }
}

TEST_F(ControlsTest, HtextShowsAmpersandsOnlyWithItsStyleBit) {
  // Gives one flag per pixel, ink or not. Each window has the same place and size, so two results
  // can be compared directly.
  auto ink = [&](DWORD style, const char* text) {
    HWND t = Make("htext", style, 10, 10, 120, 30, text);
    Shot s = Capture(t);
    std::vector<bool> px;
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) px.push_back(s.At(x, y) != kBack);
    DestroyWindow(t);
    return px;
  };
  auto shown = ink(HTS_NOPREFIX, "A&B");
  EXPECT_EQ(shown, ink(HTS_LEFT, "A&&B")) << "the ampersand is drawn as it is";
  // Here the ampersand is taken out and the B underlined.
  EXPECT_NE(shown, ink(HTS_LEFT, "A&B")) << "without the bit it marks a mnemonic";
}

TEST_F(ControlsTest, HtextDrawsANormalWeightFaceAtTheGivenFontsHeight) {
  auto makeFont = [](int height, int weight) {
    // A negative height asks for the height of the characters without the leading of the cell.
    return CreateFont(-height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Helv");
  };
  HFONT small = makeFont(11, FW_BOLD), large = makeFont(22, FW_BOLD);
  HWND t = Make("htext", HTS_LEFT, 10, 10, 300, 60, "Hg");
  // Returns the height in pixels of the first line of ink and stores the number of ink pixels, 0
  // for both if nothing was drawn.
  auto measure = [&](HFONT f, int* inkPixels) {
    SendMessage(t, WM_SETFONT, WPARAM(f), TRUE);
    UpdateWindow(t);
    Shot s = Capture(t);
    std::vector<Band> b = InkBands(s);
    *inkPixels = 0;
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) *inkPixels += s.At(x, y) != kBack;
    return b.empty() ? 0 : b[0].bottom - b[0].top + 1;
  };
  int inkSmall = 0, inkLarge = 0;
  int hSmall = measure(small, &inkSmall), hLarge = measure(large, &inkLarge);
  // The second font is twice the size of the first; half as much again is asked for, to allow for
  // rounding.
  EXPECT_GE(hLarge, hSmall * 3 / 2) << "the text follows the font's height";

  // The same text in the bold font itself has more ink than the control shows.
  testkit::Canvas bold(300, 60, kBack);
  SelectObject(bold.dc(), large);
  SetTextColor(bold.dc(), kInk);
  SetBkMode(bold.dc(), TRANSPARENT);
  TextOut(bold.dc(), 0, 0, "Hg", 2);
  EXPECT_LT(inkLarge, bold.Ink(kBack, RECT{0, 0, 300, 60}));
  DestroyWindow(t);  // the control's own font goes with it; the given ones stay ours
  EXPECT_TRUE(DeleteObject(small));
  EXPECT_TRUE(DeleteObject(large));
}

// ---------------------------------------------------------------- picture

TEST_F(ControlsTest, PictureShowsItsBitmapWithWhiteSeeThrough) {
  // What lies under the control: the parent's own colour.
  HBRUSH under = CreateSolidBrush(RGB(0, 200, 200));
  SetClassWord(parent, GCW_HBRBACKGROUND, WORD(under));
  InvalidateRect(parent, nullptr, TRUE);
  // Loaded here only to show that the module has it, so that a missing resource is not mistaken
  // for a fault of the control.
  HBITMAP probe = LoadBitmap(inst, "HOLES");
  ASSERT_NE(probe, 0) << "the fixture bitmap";
  DeleteObject(probe);
  UpdateWindow(parent);
  HWND p = Make("picture", 0, 30, 40, 40, 30, "HOLES");
  ASSERT_NE(p, 0);
  testkit::Pump();
  Shot s = Capture(p);
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), back = RGB(0, 200, 200);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) {
      // The 12 x 8 bitmap has a white edge and a white 2 x 2 hole in the middle. These must show
      // the parent, while the rest is red on the left and blue on the right.
      bool white = x == 0 || x == 11 || y == 0 || y == 7 || ((x == 5 || x == 6) && (y == 3 || y == 4));
      COLORREF want = white ? back : x < 6 ? red : blue;
      ASSERT_EQ(s.At(x, y), want) << "bitmap pixel " << x << "," << y;
    }
  EXPECT_EQ(s.At(20, 20), back) << "beyond the bitmap the control draws nothing";

  // A name that is not a bitmap of the module draws nothing at all.
  SetWindowText(p, "NOSUCH");
  // The parent wipes the old picture first, since a control that draws nothing would otherwise
  // leave it standing. The pixel read below was red before.
  InvalidateRect(parent, nullptr, TRUE);
  UpdateWindow(parent);
  InvalidateRect(p, nullptr, TRUE);
  UpdateWindow(p);
  Shot none = Capture(p);
  EXPECT_EQ(none.At(3, 3), back);
  DestroyWindow(p);
  // The class must let go of the brush before it is deleted, or the parent would later erase with
  // a dead handle.
  SetClassWord(parent, GCW_HBRBACKGROUND, WORD(COLOR_BTNFACE + 1));
  DeleteObject(under);
}

// ---------------------------------------------------------------- radio check mark

TEST_F(ControlsTest, RadioCheckMarkIsACentredCircleOnTheChosenItem) {
  HMENU menu = CreatePopupMenu();
  // The first three form the group; the fourth lies outside it and must never be touched.
  for (UINT id : {2077u, 2078u, 2079u, 2080u}) AppendMenu(menu, MF_STRING, id, "item");
  CreateRadioCheckBitmap(menu, 2077, 2079, 2078);
  ASSERT_NE(hbmRadioCheck, 0);
  HBITMAP first = hbmRadioCheck;
  auto checked = [&](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; };
  EXPECT_EQ((std::vector<bool>{checked(2077), checked(2078), checked(2079), checked(2080)}),
            (std::vector<bool>{false, true, false, false}));
  // Choosing another item has to clear the old mark as well as set the new one.
  CreateRadioCheckBitmap(menu, 2077, 2079, 2079);
  EXPECT_EQ(hbmRadioCheck, first) << "made once for the run";
  EXPECT_EQ((std::vector<bool>{checked(2077), checked(2078), checked(2079)}), (std::vector<bool>{false, false, true}));

  // The circle: diameter 2 * (width / 4), left edge at width / 4 + 1, centred
  // in the height.
  DWORD dims = GetMenuCheckMarkDimensions();
  // Whole-number division throughout: a width of 13 gives a circle of 6 starting at column 4.
  const int cx = LOWORD(dims), cy = HIWORD(dims), d = 2 * (cx / 4);
  BITMAP bm{};
  GetObject(hbmRadioCheck, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, cx);
  EXPECT_EQ(bm.bmHeight, cy);
  EXPECT_EQ(bm.bmBitsPixel * bm.bmPlanes, 1);
  testkit::Canvas c(cx, cy, RGB(255, 255, 255));
  HDC src = CreateCompatibleDC(c.dc());
  HGDIOBJ old = SelectObject(src, hbmRadioCheck);
  // Copied onto a colour canvas, the 0 bits of the monochrome bitmap come out in the text colour,
  // black, and the 1 bits in the background colour, white.
  BitBlt(c.dc(), 0, 0, cx, cy, src, 0, 0, SRCCOPY);
  SelectObject(src, old);
  DeleteDC(src);
  RECT ink = c.Bounds(RGB(0, 0, 0));
  EXPECT_EQ(ink.left, cx / 4 + 1);
  EXPECT_EQ(ink.right - ink.left, d);
  EXPECT_EQ(ink.bottom - ink.top, d);
  // The space above and below may differ by one when it cannot be split evenly.
  EXPECT_LE(std::abs(ink.top - (cy - ink.bottom)), 1) << "centred vertically";
  // Filled: the centre is black, the corners of its box white.
  EXPECT_EQ(c.At(ink.left + d / 2, ink.top + d / 2), RGB(0, 0, 0));
  EXPECT_EQ(c.At(ink.left, ink.top), RGB(255, 255, 255));

  // A menu does not own its check mark bitmaps and destroying it would not free this one, so it
  // has a call of its own that also clears the global handle.
  DeleteRadioCheckBitmap();
  EXPECT_EQ(hbmRadioCheck, 0);
  EXPECT_FALSE(IsGDIObject(first));
  DestroyMenu(menu);
}

}  // namespace
