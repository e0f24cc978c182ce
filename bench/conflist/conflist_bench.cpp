// The Conference List of a headless TIVOR over a base of 1,000 conferences and
// 10,000 topics (5,000 messages, unread counts, flagged topics): opening it with every
// conference collapsed and with every one expanded, Expand All, paging and jumping to
// the end, type-ahead, and following the message window from conference to conference.
// Also the making of 10,000 topics whose names share their first two letters.
// Counters: the rows listed, and the slowest and 99th-percentile single step.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "msgbase/delete.h"
#include "msgbase/files.h"
#include "msgbase/eventlog.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/testkit/user_kit.h"
#include "res/conflist.h"
#include "shell/shell.h"
#include "views/conflist.h"

MODULE_EXPORTS_BEGIN(aConfListBenchExports)
MODULE_EXPORT(70, "DEFTIVORMDIDLGPROC", DEFTIVORMDIDLGPROC)
MODULE_EXPORTS_END
MODULE_PROGRAM("TIVOR", aConfListBenchExports, MODULE_NO_IMPORTS)

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

namespace fs = std::filesystem;

constexpr int kConferences = 1000;
constexpr int kTopics = 10000;
constexpr int kMessages = 5000;

const char* const kWords[] = {"amiga",  "books",   "cars",    "chat",     "cooking", "computers", "games",
                              "garden", "general", "health",  "history",  "jobs",    "movies",    "music",
                              "news",   "pets",    "photo",   "politics", "science", "sports",    "travel",
                              "tv",     "unix",    "windows", "writers"};
const char* const kTopicNames[] = {"general",   "gen chat", "news",        "help",    "files",   "announcements",
                                   "questions", "tips",     "off-topic",   "swap",    "reviews", "events",
                                   "beginners", "advanced", "classifieds", "feedback"};

WINPLACEMENT wpBench{0, 0, 0, 0, 460, 420};
std::vector<HTOPIC> aFollowed;  // a topic of each of a few conferences far apart
std::vector<double> aStepUs;

// The base, made through the message base's own calls and saved as DATABASE.DAT.
void BuildBase() {
  HCONF mail = CREATECONFERENCE("Mail");
  CREATETOPIC(mail, "messages");
  const int nOthers = kConferences - 1, nTopics = kTopics - 1;
  int made = 0, stored = 0;
  std::string text = "A message of the bench base.\r\nIts second line.\r\n";
  for (int i = 0; i < nOthers; ++i) {
    std::string name = kWords[i % 25];
    if (i >= 25) name += "." + std::to_string(i / 25);
    HCONF c = CREATECONFERENCE(name.c_str());
    // From 4 to 16 topics, 10 on average, the rest in the last conference.
    int n = i + 1 == nOthers ? nTopics - made : std::min(4 + (i * 7) % 13, nTopics - made);
    for (int k = 0; k < n; ++k, ++made) {
      std::string tn = kTopicNames[k % 16];
      if (k >= 16) tn += " " + std::to_string(k / 16);
      HTOPIC t = CREATETOPIC(c, tn.c_str());
      // Messages in the first topics of every other conference, some read.
      if (i % 2 == 0 && k < 2 && stored < kMessages) {
        LOCKTOPIC(t);
        for (DWORD m = 1; m <= 5; ++m, ++stored) {
          HMSG h = nullptr;
          CREATEMSG(t, &h, m, m > 1 ? m - 1 : 0, "A title", "someone", "", nullptr, nullptr, text.data(),
                    (DWORD)text.size());
          if (h && i % 3 == 0 && m <= 3) MARKMSGREAD(h, TRUE);
        }
        FlushTopicWrites();
        UNLOCKTOPIC(t);
      }
      if (k == 3) SETTOPICFLAGS(t, TF_FILES, TRUE);
      if (k == 5 && i % 4 == 0) SETTOPICFLAGS(t, TF_RESIGNED, TRUE);
      if (k == 6 && i % 5 == 0) SETTOPICFLAGS(t, TF_NOUNREAD, TRUE);
      if (k == 7 && i % 7 == 0) SETTOPICFLAGS(t, TF_LOCAL, TRUE);
    }
  }
  CloseThdFile();
  SaveDatabase();
}

int Count(HWND hList) { return int(SendMessage(hList, LB_GETCOUNT, 0, 0)); }
HWND List() { return GetDlgItem(hwndConfList, IDC_CL_LIST); }

void Close() {
  if (hwndConfList) SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(hwndConfList), 0);
  testkit::Pump();
}

HWND Open() {
  HWND h = OpenConfListWindow(&wpBench);
  SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(h), 0);
  UpdateWindow(h);
  return h;
}

// Every conference remembered expanded or collapsed, as the list opens then.
void RememberAll(BOOL fExpanded) {
  for (HCONF c = GETCONFERENCE(nullptr); c; c = GETCONFERENCE(c)) SetConferenceExpanded(c, 2, fExpanded);
}

template <class F>
void Step(F f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  aStepUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
}

void Counters(benchmark::State& state) {
  state.counters["rows"] = hwndConfList ? double(Count(List())) : 0;
  if (aStepUs.empty()) return;
  std::sort(aStepUs.begin(), aStepUs.end());
  state.counters["slowest_step_us"] = aStepUs.back();
  state.counters["p99_step_us"] = aStepUs[aStepUs.size() * 99 / 100];
  aStepUs.clear();
}

void BM_Open(benchmark::State& state) {
  const BOOL fExpanded = state.range(0) != 0;
  Close();
  RememberAll(fExpanded);
  for (auto _ : state) {
    HWND h = Open();
    state.PauseTiming();
    if (!h || Count(List()) != (fExpanded ? kConferences + kTopics : kConferences)) {
      state.SkipWithError("the list does not hold every row");
      break;
    }
    Counters(state);
    Close();
    state.ResumeTiming();
  }
  RememberAll(FALSE);
  Open();
}
BENCHMARK(BM_Open)
    ->ArgName("expanded")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_ExpandAll(benchmark::State& state) {
  HWND h = Open();
  for (auto _ : state) {
    SendMessage(h, WM_COMMAND, IDM_CL_EXPANDALL, 0);
    UpdateWindow(h);
    state.PauseTiming();
    if (Count(List()) != kConferences + kTopics) {
      state.SkipWithError("not every topic is listed");
      break;
    }
    Counters(state);
    SendMessage(h, WM_COMMAND, IDM_CL_COLLAPSEALL, 0);
    UpdateWindow(h);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExpandAll)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_CollapseAll(benchmark::State& state) {
  HWND h = Open();
  for (auto _ : state) {
    state.PauseTiming();
    SendMessage(h, WM_COMMAND, IDM_CL_EXPANDALL, 0);
    UpdateWindow(h);
    state.ResumeTiming();
    SendMessage(h, WM_COMMAND, IDM_CL_COLLAPSEALL, 0);
    UpdateWindow(h);
    state.PauseTiming();
    if (Count(List()) != kConferences) {
      state.SkipWithError("a topic is still listed");
      break;
    }
    Counters(state);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CollapseAll)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// Page Down through the expanded list, back to the top at its end.
void BM_PageDown(benchmark::State& state) {
  HWND h = Open();
  SendMessage(h, WM_COMMAND, IDM_CL_EXPANDALL, 0);
  HWND l = List();
  SetFocus(l);
  SendMessage(l, WM_KEYDOWN, VK_HOME, 1);
  UpdateWindow(h);
  for (auto _ : state) {
    Step([&] {
      SendMessage(l, WM_KEYDOWN, VK_NEXT, 1);
      UpdateWindow(h);
    });
    state.PauseTiming();
    if (SendMessage(l, LB_GETCURSEL, 0, 0) + 1 >= Count(l)) SendMessage(l, WM_KEYDOWN, VK_HOME, 1);
    state.ResumeTiming();
  }
  Counters(state);
  SendMessage(h, WM_COMMAND, IDM_CL_COLLAPSEALL, 0);
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// The scroll bar a page down, without moving the selection.
void BM_ScrollBarPage(benchmark::State& state) {
  HWND h = Open();
  SendMessage(h, WM_COMMAND, IDM_CL_EXPANDALL, 0);
  HWND l = List();
  SendMessage(l, WM_VSCROLL, SB_TOP, 0);
  UpdateWindow(h);
  for (auto _ : state) {
    Step([&] {
      SendMessage(l, WM_VSCROLL, SB_PAGEDOWN, 0);
      UpdateWindow(h);
    });
    state.PauseTiming();
    if (SendMessage(l, LB_GETTOPINDEX, 0, 0) + 100 >= Count(l)) SendMessage(l, WM_VSCROLL, SB_TOP, 0);
    state.ResumeTiming();
  }
  Counters(state);
  SendMessage(h, WM_COMMAND, IDM_CL_COLLAPSEALL, 0);
}
BENCHMARK(BM_ScrollBarPage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// End from the top of the expanded list.
void BM_End(benchmark::State& state) {
  HWND h = Open();
  SendMessage(h, WM_COMMAND, IDM_CL_EXPANDALL, 0);
  HWND l = List();
  SetFocus(l);
  for (auto _ : state) {
    state.PauseTiming();
    SendMessage(l, WM_KEYDOWN, VK_HOME, 1);
    UpdateWindow(h);
    state.ResumeTiming();
    SendMessage(l, WM_KEYDOWN, VK_END, 1);
    UpdateWindow(h);
    state.PauseTiming();
    if (SendMessage(l, LB_GETCURSEL, 0, 0) + 1 != Count(l)) {
      state.SkipWithError("End did not reach the last row");
      break;
    }
    state.ResumeTiming();
  }
  Counters(state);
  SendMessage(h, WM_COMMAND, IDM_CL_COLLAPSEALL, 0);
}
BENCHMARK(BM_End)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// A conference name near the end of the expanded list typed key by key from the top,
// then Space to the next row of the same beginning.
void BM_TypeAhead(benchmark::State& state) {
  HWND h = Open();
  SendMessage(h, WM_COMMAND, IDM_CL_EXPANDALL, 0);
  HWND l = List();
  SetFocus(l);
  const char* typed = "writers.38";
  for (auto _ : state) {
    state.PauseTiming();
    SendMessage(l, WM_KEYDOWN, VK_HOME, 1);  // a key without a character empties the buffer
    UpdateWindow(h);
    state.ResumeTiming();
    for (const char* s = typed; *s; ++s)
      Step([&] {
        testkit::TypeText(std::string(1, *s).c_str());
        testkit::Pump();
      });
    Step([&] {
      testkit::TypeText(" ");
      testkit::Pump();
    });
    state.PauseTiming();
    // No other row begins so: Space came back to the conference.
    CONFLISTITEM* p = ConfListItem(l, int(SendMessage(l, LB_GETCURSEL, 0, 0)));
    if (!p || p->wKind != CLK_CONF || strcmp(static_cast<HCONF>(p->hNode)->rec.szName, typed) != 0) {
      state.SkipWithError("type-ahead did not find the conference");
      break;
    }
    state.ResumeTiming();
  }
  Counters(state);
  SendMessage(h, WM_COMMAND, IDM_CL_COLLAPSEALL, 0);
}
BENCHMARK(BM_TypeAhead)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// The message window moves to a topic of another conference: the one left is collapsed
// again, the new one expanded and its topic selected and centred.
void BM_FollowMessageWindow(benchmark::State& state) {
  HWND h = Open();
  SendMessage(h, WM_COMMAND, IDM_CL_COLLAPSEALL, 0);
  size_t i = 0;
  for (auto _ : state) {
    HTOPIC t = aFollowed[i++ % aFollowed.size()];
    Step([&] {
      SendMessage(h, WM_SELECTTOPIC, 0, LPARAM(t));
      UpdateWindow(h);
    });
    state.PauseTiming();
    HWND l = List();
    CONFLISTITEM* p = ConfListItem(l, int(SendMessage(l, LB_GETCURSEL, 0, 0)));
    if (!p || p->hNode != t) {
      state.SkipWithError("the topic is not selected");
      break;
    }
    state.ResumeTiming();
  }
  Counters(state);
}
BENCHMARK(BM_FollowMessageWindow)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// 10,000 topics whose names begin alike, in a conference of their own beside the base,
// whose own 2,000 topics begin so too. Counters: the time of one topic among the first
// and among the last thousand.
void BM_MakeSamePrefixTopics(benchmark::State& state) {
  Close();
  const int n = int(state.range(0));
  for (auto _ : state) {
    HCONF c = CREATECONFERENCE("gender studies");
    std::vector<double> us;
    for (int i = 0; i < n; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      HTOPIC t = CREATETOPIC(c, ("general " + std::to_string(i)).c_str());
      us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
      if (!t) {
        state.SkipWithError("a topic could not be made");
        break;
      }
    }
    state.PauseTiming();
    if (us.size() >= 2000) {
      auto mean = [&](size_t from) {
        double s = 0;
        for (size_t k = from; k < from + 1000; ++k) s += us[k];
        return s / 1000;
      };
      state.counters["first_1000_us_each"] = mean(0);
      state.counters["last_1000_us_each"] = mean(us.size() - 1000);
    }
    DELETECONFERENCE(c);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  Open();
}
BENCHMARK(BM_MakeSamePrefixTopics)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  std::string root = fs::temp_directory_path().string() + "/tivor_conflist_bench_" + std::to_string(getpid());
  fs::create_directories(root + "/c/TIVOR/DATA");
  fs::create_directories(root + "/c/WINDOWS");
  std::ofstream(root + "/c/WINDOWS/TIVOR.INI") << "[Settings]\r\nport=TELNET\r\n";
  setenv("TIVOR_CONFIG", (root + "/platform.ini").c_str(), 1);
  setenv("TIVOR_DRIVE_C", (root + "/c").c_str(), 1);
  setenv("TIVOR_SCREEN", "headless", 0);
  platform::config::Reload();
  platform::dos::ResetForTests();
  int rc = 0;
  {
    testkit::UserSession session;
    strcpy(szDataDir, "c:\\tivor\\data");
    wEventAllowed = 0;  // the log stays out of the figures
    auto t0 = std::chrono::steady_clock::now();
    if (!DataDirsInit() || !LoadDatabase()) return 1;
    BuildBase();
    FreeDatabase();
    printf("Base of %d conferences, %d topics and %d messages made in %.1f s\n", kConferences, kTopics, kMessages,
           std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    fflush(stdout);
    HINSTANCE hTvdm = LoadLibrary((std::string(TIVOR_BENCH_BINARY_DIR) + "/bin/TVDM.DLL").c_str());
    if (hTvdm < HINSTANCE(32) || !BindTvdm(hTvdm)) return 1;
    _chdir("C:\\TIVOR");
    lpfnMessageBoxAnswer = [](LPCSTR, UINT, int) { return IDOK; };
    hInst = GetModuleHandle("TIVOR");
    if (!ShellStart(hInst, "joe secret", SW_SHOWNORMAL)) return 1;
    testkit::Pump();
    wEventAllowed = 0;
    // A topic in each of eight conferences spread over the base.
    int i = 0;
    for (HCONF c = GETCONFERENCE(nullptr); c; c = GETCONFERENCE(c), ++i)
      if (i % 125 == 60) aFollowed.push_back(GETTOPIC(c, GETTOPIC(c, nullptr)));
    if (i != kConferences || aFollowed.empty()) rc = 1;
    if (!rc) {
      benchmark::Initialize(&argc, argv);
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
    }
    SendMessage(hwndFrame, WM_CLOSE, 0, 0);
    testkit::Pump();
    FreeLibrary(hTvdm);
  }
  fs::remove_all(root);
  return rc;
}
