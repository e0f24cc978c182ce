// The message window, headless, over a topic of 50,000 messages in threads of ten:
// opening it on the first screen, Next Unread through the whole topic, paging the
// list down and expanding every thread. Counters: the rows the list holds at most,
// against the rows it shows.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "msgbase/delete.h"
#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/testkit/user_kit.h"
#include "res/msgwnd.h"
#include "views/msgwnd.h"

MODULE_PROGRAM("TIVOR", MODULE_NO_EXPORTS, MODULE_NO_IMPORTS)

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

namespace fs = std::filesystem;

constexpr DWORD kMessages = 50000;
// All runs share one topic, built once in main, and so inherit its read marks and the view mode
// from each other. Each run therefore sets the mode before Open, clears the row maximum, and,
// where it steps through unread messages, resets the marks first. Keys go through Timed, the list
// is sampled by Note, and Counters reports both while the window still exists.
std::string gRoot;
// FrameProc hands this to DefFrameProc. It is still null while the frame itself is being created,
// and then the messages get default window handling.
HWND hwndClient;
HTOPIC hTopic;
long nMostRows;
double dSlowestUs;  // the slowest single key of a run
// The times of one run's keys, emptied by Counters so that the next run does not mix them with its
// own.
std::vector<double> aKeyUs;

// One key's work, timed on its own for the slowest.
template <class F>
void Timed(F f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  dSlowestUs = std::max(dSlowestUs, us);
  aKeyUs.push_back(us);
}

LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefFrameProc(h, hwndClient, msg, wp, lp); }

// Threads are chains of ten: 11 starts one, 12 comments on 11, and so on up to 20 on 19. That
// makes 5,000 threads.
void BuildTopic() {
  HCONF c = CREATECONFERENCE("big");
  hTopic = CREATETOPIC(c, "fifty");
  LOCKTOPIC(hTopic);
  std::string text = "A message of the big topic.\r\nIts second line.\r\n";
  for (DWORD n = 1; n <= kMessages; ++n) {
    HMSG m = nullptr;
    CREATEMSG(hTopic, &m, n, n % 10 == 1 ? 0 : n - 1, "A title", "someone", "", nullptr, nullptr, text.data(),
              (DWORD)text.size());
  }
  FlushTopicWrites();
  UNLOCKTOPIC(hTopic);
}

// Only messages in the other state are touched. The negations reduce both sides to 0 or 1, so any
// nonzero flag counts as read.
void MarkAll(BOOL fRead) {
  for (HMSG m = GETNEXTMSG(hTopic, nullptr, MO_CHRONOLOGICAL); m; m = GETNEXTMSG(hTopic, m, MO_CHRONOLOGICAL))
    if (!ISREAD(m) != !fRead) MARKMSGREAD(m, fRead);
}

void Note(HWND h) {
  // Counts the rows the list box itself holds, which is not the same as MessageListRows, the rows
  // of the whole list.
  long rows = (long)SendMessage(GetDlgItem(h, IDC_MW_LIST), LB_GETCOUNT, 0, 0);
  nMostRows = std::max(nMostRows, rows);
}

int Shown(HWND h) {
  HWND list = GetDlgItem(h, IDC_MW_LIST);
  RECT rc;
  GetClientRect(list, &rc);
  // The division drops a row that is only partly visible, and the minimum of 1 guards against an
  // item height of zero or an error value.
  return rc.bottom / std::max(1, (int)SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
}

void Counters(benchmark::State& state, HWND h) {
  state.counters["list_rows_max"] = (double)nMostRows;
  // Runs without timed keys keep this at zero. That leaves the key counters out and avoids
  // indexing an empty vector.
  if (dSlowestUs > 0) {
    state.counters["slowest_key_us"] = dSlowestUs;
    std::sort(aKeyUs.begin(), aKeyUs.end());
    // With 5,000 keys this is index 4950 of the sorted times. The index stays below the size, even
    // for a single key.
    state.counters["p99_key_us"] = aKeyUs[aKeyUs.size() * 99 / 100];
  }
  aKeyUs.clear();
  state.counters["rows_shown"] = (double)Shown(h);
}

HWND Open() {
  // The first message depends on the view mode, so the mode must be set before this call.
  HWND h = OpenMessageWindow(hTopic, GETNEXTMSG(hTopic, nullptr, *MsgWndLinks.lpnViewMode), TRUE);
  // Paints at once instead of waiting for the queue, so the timing includes the drawing.
  UpdateWindow(h);
  return h;
}
void Close(HWND h) {
  SendMessage(h, WM_CLOSE, 0, 0);
  testkit::Pump();
}

void BM_OpenTopic(benchmark::State& state) {
  *MsgWndLinks.lpnViewMode = MO_REFERENCE;
  dSlowestUs = 0;
  nMostRows = 0;
  HWND h = 0;
  for (auto _ : state) {
    h = Open();
    state.PauseTiming();
    Note(h);
    // Called inside the loop because it asks the window for its list, and the window is gone after
    // Close.
    Counters(state, h);
    Close(h);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenTopic)->Unit(benchmark::kMillisecond);

// Every message in turn: each press marks the one left read and shows the next.
void BM_NextUnreadThroughTheTopic(benchmark::State& state) {
  *MsgWndLinks.lpnViewMode = MO_REFERENCE;
  // An earlier run may have left messages read, and Next Unread would skip those.
  MarkAll(FALSE);
  nMostRows = 0;
  HWND h = Open();
  dSlowestUs = 0;
  for (auto _ : state) {
    Timed([&] {
      SendMessage(h, WM_COMMAND, 2040, 0);
      UpdateWindow(h);
    });
    state.PauseTiming();
    Note(h);
    state.ResumeTiming();
  }
  Counters(state, h);
  // Checks that the presses really walked the topic. If some had stopped short, the times would
  // describe something else.
  MSGWNDDATA* d = GetMessageWindowData(h);
  if (!d || d->hMsg != GETLASTMSG(hTopic, MO_REFERENCE)) state.SkipWithError("did not reach the last message");
  Close(h);
}
// The window opens on message 1, so 49,999 steps reach message 50,000.
BENCHMARK(BM_NextUnreadThroughTheTopic)->Iterations(kMessages - 1)->Unit(benchmark::kMicrosecond);

// The same in the roots order, where each new thread is opened and the last closed.
void BM_NextUnreadInRootsOrder(benchmark::State& state) {
  *MsgWndLinks.lpnViewMode = MO_ROOTS;
  MarkAll(FALSE);
  nMostRows = 0;
  HWND h = Open();
  dSlowestUs = 0;
  for (auto _ : state) {
    Timed([&] {
      SendMessage(h, WM_COMMAND, 2040, 0);
      UpdateWindow(h);
    });
    state.PauseTiming();
    Note(h);
    state.ResumeTiming();
  }
  Counters(state, h);
  Close(h);
  *MsgWndLinks.lpnViewMode = MO_REFERENCE;
}
BENCHMARK(BM_NextUnreadInRootsOrder)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// The list's own scroll bar a page down, and the Down key, from the top to the end.
void BM_PageDown(benchmark::State& state) {
  *MsgWndLinks.lpnViewMode = MO_REFERENCE;
  nMostRows = 0;
  HWND h = Open();
  HWND bar = GetDlgItem(h, IDC_MW_SCROLL);
  dSlowestUs = 0;
  for (auto _ : state) {
    Timed([&] {
      // The 16-bit message layout: the scroll code is in wParam and the bar's handle in the high
      // word of lParam.
      SendMessage(h, WM_VSCROLL, SB_PAGEDOWN, MAKELONG(0, bar));
      UpdateWindow(h);
    });
    state.PauseTiming();
    Note(h);
    // Back to the top, untimed, once the last page shows, so that the next press has somewhere to
    // scroll. With 20 rows shown, that happens from top row 49,980 on.
    if (MessageListTop(h) + Shown(h) >= MessageListRows(h)) SendMessage(h, WM_VSCROLL, SB_TOP, MAKELONG(0, bar));
    state.ResumeTiming();
  }
  Counters(state, h);
  Close(h);
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMicrosecond);

void BM_DownKey(benchmark::State& state) {
  *MsgWndLinks.lpnViewMode = MO_REFERENCE;
  nMostRows = 0;
  HWND h = Open();
  HWND list = GetDlgItem(h, IDC_MW_LIST);
  SetFocus(list);
  dSlowestUs = 0;
  for (auto _ : state) {
    Timed([&] {
      SendMessage(list, WM_KEYDOWN, VK_DOWN, 1);
      UpdateWindow(h);
    });
    state.PauseTiming();
    Note(h);
    // The selection counts from zero, so the last row is rows - 1. Home starts the walk again
    // outside the timing.
    if (MessageListSelection(h) + 1 >= (LONG)MessageListRows(h)) SendMessage(list, WM_KEYDOWN, VK_HOME, 1);
    state.ResumeTiming();
  }
  Counters(state, h);
  Close(h);
}
BENCHMARK(BM_DownKey)->Unit(benchmark::kMicrosecond);

// From the roots order (every thread closed) to the reference order, which opens
// every thread of the topic again.
void BM_ExpandAll(benchmark::State& state) {
  *MsgWndLinks.lpnViewMode = MO_ROOTS;
  dSlowestUs = 0;
  nMostRows = 0;
  HWND h = Open();
  for (auto _ : state) {
    state.PauseTiming();
    *MsgWndLinks.lpnViewMode = MO_ROOTS;
    // The message carries no mode: the shared variable is set first and the window is then told to
    // apply it. Closing the threads is untimed, so only the expansion is measured.
    SendMessage(h, WM_SETVIEWMODE, 0, 0);
    *MsgWndLinks.lpnViewMode = MO_REFERENCE;
    state.ResumeTiming();
    SendMessage(h, WM_SETVIEWMODE, 0, 0);
    UpdateWindow(h);
    state.PauseTiming();
    Note(h);
    state.ResumeTiming();
  }
  // The last switch was to the reference order, so every message must have its row by now.
  if (MessageListRows(h) != kMessages) state.SkipWithError("not every row is listed");
  Counters(state, h);
  Close(h);
}
BENCHMARK(BM_ExpandAll)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  gRoot = fs::temp_directory_path().string() + "/tivor_msgwnd_bench_" + std::to_string(getpid());
  fs::create_directories(gRoot + "/c/TIVOR/DATA");
  setenv("TIVOR_CONFIG", (gRoot + "/platform.ini").c_str(), 1);
  setenv("TIVOR_DRIVE_C", (gRoot + "/c").c_str(), 1);
  // A value already in the environment wins, so the run can use another screen.
  if (!getenv("TIVOR_SCREEN")) setenv("TIVOR_SCREEN", "headless", 1);
  platform::config::Reload();
  platform::dos::ResetForTests();
  strcpy(szDataDir, "C:\\TIVOR\\DATA");
  strcpy(szNickname, "me");
  fAutoMode = TRUE;
  int rc = 0;
  {
    // The session lives in its own block, so it ends before the scratch tree is removed.
    testkit::UserSession session;
    hInst = GetModuleHandle("TIVOR");
    LoadDatabase();
    WNDCLASS wc{};
    wc.hInstance = hInst;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "tvx_frame";
    RegisterClass(&wc);
    hwndFrame = CreateWindow("tvx_frame", "Tivor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 640, 480,
                             0, 0, hInst, nullptr);
    CLIENTCREATESTRUCT ccs{0, 0xFF00};
    RECT r;
    GetClientRect(hwndFrame, &r);
    hwndMDIClient = hwndClient = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                                              r.right, r.bottom, hwndFrame, HMENU(1), hInst, nullptr);
    RegisterMessageWindowClasses(hInst);
    *MsgWndLinks.lpwpMessageWnd = WINPLACEMENT{0, 0, 0, 0, 600, 420};
    // Built once after the database is loaded and used by every benchmark, since creating 50,000
    // messages for each would be slow.
    BuildTopic();
    testkit::Pump();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The windows go before the database, because they work on its topics and messages.
    DestroyWindow(hwndFrame);
    FreeDatabase();
  }
  fs::remove_all(gRoot);
  return rc;
}
