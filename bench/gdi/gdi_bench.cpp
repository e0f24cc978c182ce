// Drawing speed: a full repaint of an 800 x 600 screen of overlapping windows
// with text, and blits per second for SRCCOPY and a ternary code.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include <windows.h>

#include "platform/core/config.h"
#include "platform/core/screen.h"

namespace screen = platform::screen;

namespace {

// Measures drawing at two levels: whole frames of overlapping windows on a headless 800 x 600
// screen, and single blits between memory bitmaps. For the frames, Windows lays out the
// rectangles, Visible works out what remains of each one, and every window is then painted through
// its own clipped screen DC before the result is presented. The blit benchmarks share Blits and
// differ only in raster code and sizes. The screen settings have to be in the environment before
// the configuration is reloaded and the screen opened.
void OpenScreen() {
  setenv("TIVOR_SCREEN", "headless", 1);
  setenv("TIVOR_SCREEN_WIDTH", "800", 1);
  setenv("TIVOR_SCREEN_HEIGHT", "600", 1);
  platform::config::Reload();
  screen::Open();
}

// Twelve overlapping windows, back to front; each is painted through a screen DC
// clipped to the part of it that the windows in front leave visible.
struct Win {
  RECT r;
  COLORREF face;
};

// Four windows to a row, 170 apart and 260 wide, so neighbours overlap by 90; rows are 160 apart
// and 220 high, so they overlap by 60. Window 5 is at (190, 180). The last one ends at 560 and the
// rightmost at 790, inside the screen.
std::vector<Win> Windows() {
  std::vector<Win> w;
  for (int i = 0; i < 12; ++i) {
    int x = 20 + (i % 4) * 170, y = 20 + (i / 4) * 160;
    w.push_back({RECT{x, y, x + 260, y + 220}, RGB(160 + i * 7, 192, 255 - i * 9)});
  }
  return w;
}

// Later entries lie in front, so each of them is subtracted from window i. Window 0 keeps only
// columns 20 to 189 of rows 20 to 179, as windows 1, 4 and 5 cover the rest; it comes back as 160
// rectangles, each one pixel high. A fully covered window would give an empty list.
std::vector<RECT> Visible(const std::vector<Win>& ws, size_t i) {
  HRGN vis = CreateRectRgnIndirect(&ws[i].r);
  for (size_t j = i + 1; j < ws.size(); ++j) {
    HRGN above = CreateRectRgnIndirect(&ws[j].r);
    CombineRgn(vis, vis, above, RGN_DIFF);
    DeleteObject(above);
  }
  // The region's rectangles, read back by probing its box in bands.
  std::vector<RECT> out;
  RECT box;
  GetRgnBox(vis, &box);
  for (int y = box.top; y < box.bottom; ++y) {
    int x = box.left;
    while (x < box.right) {
      while (x < box.right && !PtInRegion(vis, x, y)) ++x;
      int x0 = x;
      while (x < box.right && PtInRegion(vis, x, y)) ++x;
      // The run is empty when only hidden pixels were left in the row; right and bottom edges are
      // exclusive.
      if (x > x0) out.push_back(RECT{x0, y, x, y + 1});
    }
  }
  DeleteObject(vis);
  return out;
}

void BM_FullRepaint(benchmark::State& state) {
  OpenScreen();
  auto ws = Windows();
  // Made once, outside the loop, so the slow probing in Visible is not timed. Each DC has its
  // origin at its window's corner, which lets the painting use window coordinates.
  std::vector<HDC> dcs;
  for (size_t i = 0; i < ws.size(); ++i)
    dcs.push_back(screen::CreateScreenDC(POINT{ws[i].r.left, ws[i].r.top}, Visible(ws, i)));
  HDC desk = screen::CreateScreenDC(POINT{0, 0}, {RECT{0, 0, 800, 600}});
  HBRUSH desktop = CreateSolidBrush(RGB(0, 128, 128));
  HFONT font = CreateFont(-11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Helv");
  HFONT bold = CreateFont(-11, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Helv");
  std::vector<HBRUSH> faces;
  for (auto& w : ws) faces.push_back(CreateSolidBrush(w.face));
  HBRUSH caption = CreateSolidBrush(RGB(0, 0, 128));
  const char* line = "The quick brown fox jumps over the lazy dog 0123456789";
  for (auto _ : state) {
    RECT all{0, 0, 800, 600};
    FillRect(desk, &all, desktop);
    for (size_t i = 0; i < ws.size(); ++i) {
      HDC dc = dcs[i];
      int w = ws[i].r.right - ws[i].r.left, h = ws[i].r.bottom - ws[i].r.top;
      RECT client{0, 0, w, h};
      SelectObject(dc, GetStockObject(BLACK_PEN));
      SelectObject(dc, faces[i]);
      Rectangle(dc, 0, 0, w, h);
      // Inset by one pixel so that the caption does not paint over the black frame.
      RECT cap{1, 1, w - 1, 19};
      FillRect(dc, &cap, caption);
      SelectObject(dc, bold);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(255, 255, 255));
      DrawText(dc, "Conference list", -1, &cap, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      SelectObject(dc, font);
      SetTextColor(dc, RGB(0, 0, 0));
      // A line is drawn only if it ends above the bottom edge: at a height of 220 that is 13
      // lines, from y = 24 to 192. The count 54 is the full length of the text.
      for (int y = 24; y + 14 < h; y += 14) TextOut(dc, 4, y, line, 54);
      (void)client;
    }
    screen::Present(all);
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  // Stock objects go back in first, so that no font or brush is still selected in a DC when it is
  // deleted.
  for (HDC dc : dcs) {
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    screen::DeleteScreenDC(dc);
  }
  screen::DeleteScreenDC(desk);
  for (HBRUSH b : faces) DeleteObject(b);
  DeleteObject(caption);
  DeleteObject(desktop);
  DeleteObject(font);
  DeleteObject(bold);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void Blits(benchmark::State& state, DWORD rop) {
  OpenScreen();
  const int size = int(state.range(0));
  // The bitmaps are made from the display's context, because one made from a new memory DC would
  // be monochrome.
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  HDC src = CreateCompatibleDC(0), dst = CreateCompatibleDC(0);
  HBITMAP sb = CreateCompatibleBitmap(ic, size, size), db = CreateCompatibleBitmap(ic, size, size);
  SelectObject(src, sb);
  SelectObject(dst, db);
  PatBlt(src, 0, 0, size, size, WHITENESS);
  // The brush is the third operand for the ternary codes; SRCCOPY takes no notice of it.
  HBRUSH br = CreateHatchBrush(HS_DIAGCROSS, RGB(255, 0, 255));
  SelectObject(dst, br);
  for (auto _ : state) {
    BitBlt(dst, 0, 0, size, size, src, 0, 0, rop);
    benchmark::ClobberMemory();
  }
  state.counters["blits/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  // One 256 x 256 blit is 65,536 pixels, or about 0.066 Mpixel.
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(state.iterations()) * size * size / 1e6, benchmark::Counter::kIsRate);
  SelectObject(dst, GetStockObject(WHITE_BRUSH));
  // The DCs go before the bitmaps, which are still selected in them.
  DeleteDC(src);
  DeleteDC(dst);
  DeleteDC(ic);
  DeleteObject(sb);
  DeleteObject(db);
  DeleteObject(br);
}

void BM_BlitSrcCopy(benchmark::State& s) { Blits(s, SRCCOPY); }
void BM_BlitRop_B8074A(benchmark::State& s) { Blits(s, 0x00B8074A); }
void BM_BlitRop_E20746(benchmark::State& s) { Blits(s, 0x00E20746); }
BENCHMARK(BM_BlitSrcCopy)->Arg(32)->Arg(256)->Arg(800);
BENCHMARK(BM_BlitRop_B8074A)->Arg(32)->Arg(256)->Arg(800);
BENCHMARK(BM_BlitRop_E20746)->Arg(32)->Arg(256);

}  // namespace
