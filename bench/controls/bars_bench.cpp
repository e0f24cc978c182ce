// The program's own controls, headless: a big list of 1,000,000 rows paged down
// with its repaint and its thumb dragged to the middle; the tool bar repainted;
// the status bar's clock ticking.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <windows.h>

#include "shell/controls/biglist.h"
#include "shell/controls/buttonface.h"
#include "shell/controls/statusbar.h"
#include "shell/controls/toolbar.h"
#include "platform/testkit/user_kit.h"

// Benchmarks of the big list, the tool bar and the status bar, each run in a headless user session
// with its own frame window. Nothing is stored behind the list: Frame answers its row requests by
// arithmetic on the index. Both list benchmarks drive the inner list with scroll messages and
// report how many requests Frame counted per iteration. Windows are built before the timed loop,
// so that only the messages and the painting they cause are measured.
MODULE_PROGRAM("CTLBENCH", MODULE_NO_EXPORTS, MODULE_NO_IMPORTS)

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

constexpr DWORD kRows = 1000000;
char szRow[32];
long nRequests = 0;

// Refuses a row past the end through wStatus; otherwise row 42 gets key and index 42 and the text
// "Message 0000042". The text pointer leads to the one shared buffer, which the next answer
// overwrites.
void Answer(BIGLISTREQ* r, DWORD i) {
  if (i >= kRows) {
    r->wStatus = WORD(-1);
    return;
  }
  r->dwKey = r->dwIndex = i;
  snprintf(szRow, sizeof szRow, "Message %07u", unsigned(i));
  r->lpText = szRow;
}

LRESULT CALLBACK Frame(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Any code in this range is taken to carry a BIGLISTREQ in lParam, so the BLQ_ codes must stay
  // contiguous.
  if (msg >= BLQ_FINDEXACT && msg <= BLQ_THUMB) {
    ++nRequests;
    BIGLISTREQ* r = reinterpret_cast<BIGLISTREQ*>(lp);
    switch (msg) {
      case BLQ_COUNT:
        r->dwIndex = kRows;
        break;
      case BLQ_FIRST:
        Answer(r, 0);
        break;
      case BLQ_LAST:
        Answer(r, kRows - 1);
        break;
      case BLQ_NEXT:
        Answer(r, r->dwIndex + 1);
        break;
      case BLQ_PREV:
        // Row 0 has no predecessor, so kRows is passed and Answer refuses it; row 5 gives row 4.
        Answer(r, r->dwIndex ? r->dwIndex - 1 : kRows);
        break;
      default:
        Answer(r, r->dwIndex);
        break;
    }
    // The result is 1 even for a refused row; the end of the list is told through wStatus alone.
    return 1;
  }
  if (msg == BLN_ROWDROPPED || msg == BLN_RESET || msg == WM_COMMAND) return 0;
  return DefWindowProc(h, msg, wp, lp);
}

// The session member comes first, so it is running before the classes are registered and the frame
// is created.
struct Session {
  testkit::UserSession session;
  HINSTANCE inst = GetModuleHandle("CTLBENCH");
  HWND frame = 0;
  Session() {
    WNDCLASS wc{};
    wc.lpfnWndProc = Frame;
    wc.hInstance = inst;
    wc.hbrBackground = HBRUSH(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "BenchFrame";
    RegisterClass(&wc);
    RegisterBigListClass(inst);
    frame = CreateWindow("BenchFrame", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0, inst, nullptr);
    testkit::Pump();
  }
};

struct BigList {
  Session s;
  HWND bl = 0, list = 0;
  BigList() {
    bl = CreateWindow("tvx_biglist", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 10, 400, 400, s.frame, HMENU(300),
                      s.inst, nullptr);
    list = GetDlgItem(bl, BL_LISTID);
    SendMessage(bl, BLM_RELOAD, 0, 0);
    testkit::Pump();
  }
};

void BM_BigListPageDown(benchmark::State& st) {
  BigList b;
  // The counter is global and never reset, so the difference leaves out setup and earlier
  // benchmarks.
  long before = nRequests;
  int n = 0;
  for (auto _ : st) {
    // Page down with its repaint; back at the top before the end of the list.
    if (++n % 5000 == 0) SendMessage(b.list, WM_VSCROLL, SB_TOP, 0);
    SendMessage(b.list, WM_VSCROLL, SB_PAGEDOWN, 0);
    // Paints at once; otherwise the scrolls would be timed without their drawing.
    UpdateWindow(b.list);
  }
  st.counters["requests"] = benchmark::Counter(double(nRequests - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BigListPageDown)->Unit(benchmark::kMicrosecond);

void BM_BigListThumbToMiddle(benchmark::State& st) {
  BigList b;
  long before = nRequests;
  int pos = 50;
  for (auto _ : st) {
    // The thumb dropped in the middle, then a little off it, so every drop loads a page.
    SendMessage(b.list, WM_VSCROLL, SB_THUMBTRACK, MAKELPARAM(pos, 0));
    SendMessage(b.list, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(pos, 0));
    UpdateWindow(b.list);
    pos = pos == 50 ? 51 : 50;
  }
  st.counters["requests"] = benchmark::Counter(double(nRequests - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BigListThumbToMiddle)->Unit(benchmark::kMicrosecond);

void BM_ToolbarRepaint(benchmark::State& st) {
  Session s;
  InitButtonFaces(s.inst);
  LoadToolbar(s.frame, "C:\\NOSUCH\\BENCH.INI");
  RECT rc{0, 0, 640, 480};
  LayoutToolbar(s.frame, &rc);
  HWND bar = ToolbarWindow();
  for (auto _ : st) {
    InvalidateRect(bar, nullptr, FALSE);
    UpdateWindow(bar);
  }
  FreeButtonFaces();
}
BENCHMARK(BM_ToolbarRepaint)->Unit(benchmark::kMicrosecond);

void BM_StatusClockTick(benchmark::State& st) {
  Session s;
  HWND sb = CreateStatusBar(s.frame, GetSysColor(COLOR_WINDOWTEXT), 0);
  ShowWindow(sb, SW_SHOW);
  LayoutStatusBar(sb, 640, 480);
  DWORD t = 0;
  for (auto _ : st) {
    // The time moves on by 1000 at each call, so no two successive ticks are the same.
    UpdateStatusClock(sb, TRUE, t += 1000, 0, nullptr);
  }
}
BENCHMARK(BM_StatusClockTick)->Unit(benchmark::kMicrosecond);

}  // namespace
