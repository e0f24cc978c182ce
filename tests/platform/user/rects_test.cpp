// Rectangle lists behind visible and update regions, and the CBT hook's vetoes.
#include "platform/user/rects.h"
#include "user_fixture.h"

using namespace platform::user;
using namespace usertest;

namespace {

// The pixels a list covers, counted one by one, to check the list arithmetic.
std::vector<bool> Raster(const RectList& l, int w, int h) {
  std::vector<bool> px(size_t(w * h), false);
  // Right and bottom are exclusive, so {5, 5, 10, 10} marks 25 pixels. Parts outside the w by h
  // raster are clipped. Overlapping rectangles set the same flag again, so a raster alone can't
  // reveal an overlap.
  for (const RECT& r : l)
    for (int y = std::max(0, r.top); y < std::min(h, r.bottom); ++y)
      for (int x = std::max(0, r.left); x < std::min(w, r.right); ++x) px[size_t(y * w + x)] = true;
  return px;
}

// Compares each pair once. A list of none or one passes, as it has no pair.
bool Disjoint(const RectList& l) {
  for (size_t i = 0; i < l.size(); ++i)
    for (size_t j = i + 1; j < l.size(); ++j)
      if (!RectEmpty(RectIntersect(l[i], l[j]))) return false;
  return true;
}

TEST(RectListTest, SubtractAddIntersectMatchPixelSets) {
  struct Case {
    const char* what;
    RECT base, cut;
  };
  const Case cases[] = {
      {"hole in the middle", {0, 0, 20, 20}, {5, 5, 10, 10}},
      {"corner", {0, 0, 20, 20}, {15, 15, 30, 30}},
      {"band across", {5, 5, 25, 25}, {0, 13, 30, 17}},
      {"covers all", {2, 2, 8, 8}, {0, 0, 20, 20}},
      {"apart", {0, 0, 5, 5}, {10, 10, 15, 15}},
      {"edge touching", {0, 0, 10, 10}, {10, 0, 20, 10}},
  };
  // The largest coordinate in the cases is 30, so a 32 by 32 raster clips nothing.
  const int W = 32, H = 32;
  for (const Case& c : cases) {
    RectList l{c.base};
    Subtract(l, c.cut);
    EXPECT_TRUE(Disjoint(l)) << c.what;
    auto got = Raster(l, W, H);
    auto base = Raster({c.base}, W, H), cut = Raster({c.cut}, W, H);
    for (int i = 0; i < W * H; ++i)
      ASSERT_EQ(got[size_t(i)], base[size_t(i)] && !cut[size_t(i)]) << c.what << " at " << i;

    RectList u{c.base};
    Add(u, c.cut);
    EXPECT_TRUE(Disjoint(u)) << c.what;
    auto uni = Raster(u, W, H);
    for (int i = 0; i < W * H; ++i) ASSERT_EQ(uni[size_t(i)], base[size_t(i)] || cut[size_t(i)]) << c.what;
    // The raster counts an overlapped pixel once, so an area above that count means rectangles
    // overlap. For "corner" both must give 400 + 225 - 25 = 600.
    EXPECT_EQ(Area(u), long(std::count(uni.begin(), uni.end(), true))) << "no pixel counted twice: " << c.what;

    RectList in{c.base};
    Intersect(in, c.cut);
    auto inter = Raster(in, W, H);
    for (int i = 0; i < W * H; ++i) ASSERT_EQ(inter[size_t(i)], base[size_t(i)] && cut[size_t(i)]) << c.what;
  }
}

TEST(RectListTest, ManySmallAdditionsStayBoundedAndCoverEverything) {
  RectList l;
  // Left stays at most 36 and top at most 40, so right and bottom reach 39 and 42, inside the 64
  // by 64 raster.
  for (int i = 0; i < 500; ++i) Add(l, RECT{i % 37, (i * 7) % 41, i % 37 + 3, (i * 7) % 41 + 2});
  EXPECT_LE(l.size(), 64u);
  auto px = Raster(l, 64, 64);
  // Checks the top left pixel of each added rectangle. Extra coverage passes, a lost corner fails.
  for (int i = 0; i < 500; ++i) EXPECT_TRUE(px[size_t(((i * 7) % 41) * 64 + i % 37)]);
}

class CbtTest : public UserTest {};

TEST_F(CbtTest, CbtHookCanRefuseActivationFocusDestructionAndMinMax) {
  // Static because the hook procedure is a lambda without captures, as a plain callback must be.
  static int refuse;
  static HHOOK hook;
  // No CBT code is negative, so -1 lets everything through while the windows are created.
  refuse = -1;
  hook = SetWindowsHookEx(
      WH_CBT,
      [](int code, WPARAM w, LPARAM l) -> LRESULT {
        if (code == refuse) return 1;
        return CallNextHookEx(hook, code, w, l);
      },
      0, 0);
  HWND a = Top("a");
  HWND b = Top("b");
  HWND c = Child(b, 1, 0, 0, 10, 10);
  ASSERT_EQ(GetActiveWindow(), b);
  refuse = HCBT_ACTIVATE;
  SetActiveWindow(a);
  EXPECT_EQ(GetActiveWindow(), b);
  refuse = HCBT_SETFOCUS;
  EXPECT_EQ(SetFocus(c), 0);
  EXPECT_EQ(GetFocus(), b);
  refuse = HCBT_DESTROYWND;
  EXPECT_FALSE(DestroyWindow(c));
  EXPECT_TRUE(IsWindow(c));
  refuse = HCBT_MINMAX;
  ShowWindow(b, SW_MINIMIZE);
  EXPECT_FALSE(IsIconic(b));
  // With the veto lifted the same call succeeds, so it was the hook that kept the window alive.
  refuse = -1;
  EXPECT_TRUE(DestroyWindow(c));
  UnhookWindowsHookEx(hook);
}

}  // namespace
