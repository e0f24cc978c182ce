// The controls together as a person sees them, against a picture kept in the
// tree. A run that differs writes what it saw beside the build for review.
#include "fixture.h"

#include <cstdlib>

#include "shell/controls/biglist.h"
#include "shell/controls/buttonface.h"
#include "shell/controls/headerbar.h"
#include "shell/controls/splitter.h"
#include "shell/controls/statusbar.h"
#include "shell/controls/tabbar.h"

namespace {

// Answers the big list's requests for a list of 50 rows, 0 to 49. Each request is first turned
// into a row index: FIRST and LAST are fixed, NEXT and PREV step from dwIndex, and the others in
// the range take dwIndex as it stands. One check after the switch then deals with both ends.
LRESULT CALLBACK RowsProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // lpText hands out a pointer to this buffer, so it must outlive the call; the next row asked for
  // overwrites it.
  static char text[32];
  if (msg >= BLQ_FINDEXACT && msg <= BLQ_THUMB) {
    BIGLISTREQ* r = reinterpret_cast<BIGLISTREQ*>(lp);
    DWORD i = r->dwIndex;
    switch (msg) {
      case BLQ_COUNT:
        r->dwIndex = 50;
        return 1;
      case BLQ_FIRST:
        i = 0;
        break;
      case BLQ_LAST:
        i = 49;
        break;
      case BLQ_NEXT:
        i = i + 1;
        break;
      case BLQ_PREV:
        // Going back from row 0 gives 50, the same value NEXT gives from row 49, so both ends
        // finish with wStatus -1.
        i = i ? i - 1 : 50;
        break;
    }
    if (i >= 50) {
      r->wStatus = WORD(-1);
      return 1;
    }
    r->dwKey = r->dwIndex = i;
    snprintf(text, sizeof text, "Topic %u", unsigned(i));
    r->lpText = text;
    return 1;
  }
  if (msg == BLN_ROWDROPPED || msg == BLN_RESET || msg == WM_COMMAND) return 0;
  return DefWindowProc(h, msg, wp, lp);
}

TEST(ControlsGolden, TheControlsTogether) {
  testkit::UserSession session;
  HINSTANCE inst = GetModuleHandle("SHELLTEST");
  WNDCLASS wc{};
  wc.lpfnWndProc = RowsProc;
  wc.hInstance = inst;
  wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
  wc.lpszClassName = "GoldenParent";
  ASSERT_NE(RegisterClass(&wc), 0);
  ASSERT_EQ(RegisterBigListClass(inst), 1);
  ASSERT_EQ(RegisterTabBarClass(inst), 1);
  // A frameless popup at 0,0 of the screen, so that the screen's pixels can be copied below
  // without an offset.
  HWND top =
      CreateWindow("GoldenParent", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 300, 0, 0, inst, nullptr);
  HWND hb = CreateHeaderBar(WS_VISIBLE, "Subject", top, 5000);
  int16_t cols[] = {90, 120, -1};
  SendMessage(hb, HBM_SETCOLUMNS, 3, LPARAM(cols));
  SendMessage(hb, HBM_SETTEXT, 0, LPARAM("From"));
  SendMessage(hb, HBM_SETTEXT, 1, LPARAM("Subject"));
  SendMessage(hb, HBM_SETTEXT, 2, LPARAM("Date"));
  HWND bl = CreateWindow("tvx_biglist", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | BLS_3DLOOK, 12, 40, 180, 110, top,
                         HMENU(300), inst, nullptr);
  SendMessage(bl, BLM_RELOAD, 0, 0);
  SendMessage(bl, BLM_SETCURSEL, BLQ_GOTO, 2);
  HWND tabs =
      CreateWindow("tivor_tabbar", "", WS_CHILD | WS_VISIBLE, 205, 35, 185, 120, top, HMENU(6000), inst, nullptr);
  SendMessage(tabs, TABM_SETTABS, 3, 0);
  SendMessage(tabs, TABM_SETTEXT, 0, LPARAM("&Mail"));
  SendMessage(tabs, TABM_SETTEXT, 1, LPARAM("&Files"));
  SendMessage(tabs, TABM_SETTEXT, 2, LPARAM("&Read"));
  SendMessage(tabs, TABM_SETCURSEL, 1, 0);
  HWND split = CreateSplitter(top, 4000, LoadCursor(0, IDC_SIZENS));
  MoveWindow(split, 0, 165, 400, 3, TRUE);
  HWND sb = CreateStatusBar(top, RGB(0, 0, 0), 0);
  ShowWindow(sb, SW_SHOW);
  LayoutStatusBar(sb, 400, 300);
  SendMessage(sb, STB_SETTEXT, STATUS_PART_TEXT, LPARAM("12 unread messages."));
  SendMessage(sb, STB_SETTEXT, STATUS_PART_LINE, LPARAM("00001"));
  SendMessage(sb, STB_SETTEXT, STATUS_PART_COLUMN, LPARAM("001"));
  // The clock gets a constant time, since one read from the system would change the picture from
  // run to run.
  UpdateStatusClock(sb, TRUE, 3723000, 0, nullptr);
  // Two button faces on the page below the splitter.
  testkit::Pump();
  // The faces are drawn straight on the window and not from a paint message, so pending paints
  // have to be finished by now or they would cover them. For the same reason nothing is pumped
  // between here and the screen capture.
  ASSERT_EQ(InitButtonFaces(inst), 1);
  HDC dc = GetDC(top);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP strip = CreateCompatibleBitmap(dc, 48, 20);
  HGDIOBJ old = SelectObject(mem, strip);
  // The strip has two cells of 24 x 20. mark2 lies in cell 1, where its x of 32 to 40 is 8 to 16
  // within the cell; it is 12 pixels high against 8 for mark, so a mixed-up cell shows.
  RECT all{0, 0, 48, 20}, mark{8, 6, 16, 14}, mark2{32, 4, 40, 16};
  HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192)), dark = CreateSolidBrush(RGB(0, 0, 128));
  FillRect(mem, &all, grey);
  FillRect(mem, &mark, dark);
  FillRect(mem, &mark2, dark);
  // A bitmap can be selected into only one device context at a time, so the strip is let go before
  // DrawButtonFace gets it.
  SelectObject(mem, old);
  DeleteDC(mem);
  DrawButtonFace(dc, 20, 190, 32, 27, strip, 24, 20, 0, BFS_GLYPH);
  DrawButtonFace(dc, 52, 190, 32, 27, strip, 24, 20, 1, BFS_GLYPH | BFS_PRESSED);
  DrawButtonFace(dc, 84, 190, 32, 27, strip, 24, 20, 1, BFS_GLYPH | BFS_DISABLED);
  ReleaseDC(top, dc);
  DeleteObject(strip);
  DeleteObject(grey);
  DeleteObject(dark);
  FreeButtonFaces();

  testkit::Image full = testkit::ScreenImage();
  testkit::Image shot;
  shot.width = 400;
  shot.height = 300;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) shot.px.push_back(full.At(x, y));
  const char* src = getenv("TIVOR_SOURCE_DIR");
  const char* bin = getenv("TIVOR_BINARY_DIR");
  std::string golden = std::string(src ? src : TIVOR_TEST_SOURCE_DIR) + "/tests/shell/controls/golden/controls.png";
  std::string seen = std::string(bin ? bin : TIVOR_TEST_BINARY_DIR) + "/shell_controls_seen.png";
  testkit::Image want;
  bool have = testkit::LoadPng(golden, want);
  testkit::ImageDiff d = have ? testkit::Compare(want, shot) : testkit::ImageDiff{-1, {}};
  // Saved before the checks, because ASSERT_TRUE leaves the test at once and its message points to
  // this picture.
  if (!have || d.count) testkit::SavePng(seen, shot);
  ASSERT_TRUE(have) << "no golden picture; this run's is at " << seen;
  EXPECT_EQ(d.count, 0) << "first difference at " << d.first.x << "," << d.first.y << "; this run's picture is at "
                        << seen;
  DestroyWindow(top);
}

}  // namespace
