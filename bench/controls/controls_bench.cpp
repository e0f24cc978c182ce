// A list box of 30,000 items filled, scrolled and searched; a 60 KB multi-line
// edit text typed into and scrolled.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/testkit/user_kit.h"

namespace {

// Measures the platform's own list box and edit control by sending them the messages a program
// would send. Each benchmark opens a Session, whose top window is the parent of the control under
// test, and fills the control from generated text. The list benchmarks share Names and MakeList,
// the edit ones Text60k. Apart from BM_ListFill, which times the filling itself, the filling is
// done before the timed loop.
constexpr int kItems = 30000;

// The classes must be registered before the window is created, since the parent is itself an
// "EDIT" window.
struct Session {
  testkit::UserSession session;
  HWND top = 0;
  Session() {
    ControlsRegisterClasses();
    top = CreateWindow("EDIT", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 640, 480, 0, 0, 0, nullptr);
  }
};

// Item 1 is "hn item 00001" and item 2 "oa item 00002". The number keeps every string distinct,
// and the order is not alphabetical, so a sorted list has to insert between existing items.
std::vector<std::string> Names() {
  std::vector<std::string> v;
  v.reserve(kItems);
  char buf[32];
  for (int i = 0; i < kItems; ++i) {
    // A spread of first letters, as conference names have.
    snprintf(buf, sizeof buf, "%c%c item %05d", 'a' + (i * 7) % 26, 'a' + (i * 13) % 26, i);
    v.push_back(buf);
  }
  return v;
}

HWND MakeList(HWND parent, DWORD style) {
  return CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, 0, 0, 300, 400, parent, HMENU(1), 0,
                      nullptr);
}

void BM_ListFill(benchmark::State& st) {
  Session s;
  std::vector<std::string> names = Names();
  DWORD style = st.range(0) ? LBS_SORT : 0;
  for (auto _ : st) {
    HWND lb = MakeList(s.top, style);
    // Redraw is off while the items go in, so that they are not drawn one by one.
    SendMessage(lb, WM_SETREDRAW, FALSE, 0);
    for (const auto& n : names) SendMessage(lb, LB_ADDSTRING, 0, LPARAM(n.c_str()));
    SendMessage(lb, WM_SETREDRAW, TRUE, 0);
    UpdateWindow(lb);
    benchmark::DoNotOptimize(SendMessage(lb, LB_GETCOUNT, 0, 0));
    // Destroying the full list is left out of the time, but must happen in each iteration or the
    // lists would pile up under the parent.
    st.PauseTiming();
    DestroyWindow(lb);
    st.ResumeTiming();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * kItems);
}
BENCHMARK(BM_ListFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ListScroll(benchmark::State& st) {
  Session s;
  std::vector<std::string> names = Names();
  HWND lb = MakeList(s.top, LBS_SORT);
  for (const auto& n : names) SendMessage(lb, LB_ADDSTRING, 0, LPARAM(n.c_str()));
  int i = 0;
  for (auto _ : st) {
    // A page down with a repaint of the page, as the Page Down key does.
    SendMessage(lb, WM_VSCROLL, SB_PAGEDOWN, 0);
    UpdateWindow(lb);
    // Going back to the top keeps the run from staying at the end of the list, where a page down
    // moves nothing.
    if (++i % 1000 == 0) SendMessage(lb, WM_VSCROLL, SB_TOP, 0);
  }
}
BENCHMARK(BM_ListScroll)->Unit(benchmark::kMicrosecond);

void BM_ListFind(benchmark::State& st) {
  Session s;
  std::vector<std::string> names = Names();
  HWND lb = MakeList(s.top, LBS_SORT);
  for (const auto& n : names) SendMessage(lb, LB_ADDSTRING, 0, LPARAM(n.c_str()));
  int k = 0;
  for (auto _ : st) {
    const std::string& want = names[size_t((k++ * 7919) % kItems)];
    // A start index of -1 searches the list from its first item.
    benchmark::DoNotOptimize(SendMessage(lb, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(want.c_str())));
  }
}
BENCHMARK(BM_ListFind)->Unit(benchmark::kMicrosecond);

std::string Text60k() {
  std::string t;
  int line = 0;
  // Whole lines are added until 61,440 bytes are reached, so the text may run over by part of a
  // line.
  while (t.size() < 60 * 1024) {
    t += "Line " + std::to_string(line++) + " of the message, with words that wrap at the edge of the window\r\n";
  }
  return t;
}

void BM_EditType(benchmark::State& st) {
  Session s;
  std::string text = Text60k();
  HWND e = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 500, 400,
                        s.top, HMENU(2), 0, nullptr);
  // Zero asks for the largest limit; under the default one, typing into a text this long would be
  // refused.
  SendMessage(e, EM_LIMITTEXT, 0, 0);
  SendMessage(e, WM_SETTEXT, 0, LPARAM(text.c_str()));
  SetFocus(e);
  SendMessage(e, EM_SETSEL, 0, MAKELONG(30000, 30000));
  // Even counts send Backspace and odd ones 'x', so the text does not grow over the run.
  int n = 0;
  for (auto _ : st) {
    // A character typed in the middle of the text, shown.
    SendMessage(e, WM_CHAR, (n++ % 2) ? 'x' : VK_BACK, 0);
    UpdateWindow(e);
  }
  benchmark::DoNotOptimize(GetWindowTextLength(e));
}
BENCHMARK(BM_EditType)->Unit(benchmark::kMicrosecond);

void BM_EditScroll(benchmark::State& st) {
  Session s;
  std::string text = Text60k();
  HWND e = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 500, 400,
                        s.top, HMENU(2), 0, nullptr);
  SendMessage(e, EM_LIMITTEXT, 0, 0);
  SendMessage(e, WM_SETTEXT, 0, LPARAM(text.c_str()));
  int lines = int(SendMessage(e, EM_GETLINECOUNT, 0, 0));
  int i = 0;
  for (auto _ : st) {
    SendMessage(e, WM_VSCROLL, SB_PAGEDOWN, 0);
    UpdateWindow(e);
    // The low word is a signed line count: with 700 lines it is 64836, which is -700 in 16 bits.
    // Scrolling up by the full count reaches the top from any position.
    if (++i % 40 == 0) SendMessage(e, EM_LINESCROLL, 0, MAKELONG(WORD(-lines), 0));
  }
}
BENCHMARK(BM_EditScroll)->Unit(benchmark::kMicrosecond);

}  // namespace
