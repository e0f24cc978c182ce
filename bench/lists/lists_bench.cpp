// The service's user list at 100,000 users: users.lst converted into users.dat,
// loaded into the Lists window, scrolled through and searched for a text that is not
// in it; against the search, grep -c over the same download in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <tvdm.h>

#include "msgbase/files.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/testkit/user_kit.h"
#include "shell/controls/biglist.h"
#include "shell/controls/tabbar.h"
#include "views/listswnd.h"

// Follows a list of 100,000 users from download to screen: converted, loaded into the Lists
// window, scrolled and searched, with grep over the same text for comparison. The benchmarks share
// one session, one frame and one Lists window, built by the first call of Setup; later calls
// return at once. Generate keeps the download in memory, so PutDownload can write the same file
// again whenever a benchmark needs it. main takes the windows, the database, the session and the
// folder down in that order.
MODULE_PROGRAM("TIVOR", MODULE_NO_EXPORTS, MODULE_NO_IMPORTS)

namespace {

namespace fs = std::filesystem;
constexpr int kUsers = 100000;
// An empty gRoot means that Setup has not run yet. The length of gText is also the byte count
// behind the throughput figures.
std::string gRoot, gText;
std::unique_ptr<testkit::UserSession> gSession;
HWND gLists;

// The client handle is read at each message because the frame is created before the client.
LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return DefFrameProc(h, hwndMDIClient, msg, wp, lp);
}
// F is the whole function type, and nothing checks it against the export, so each caller must give
// the right signature for its ordinal.
template <class F>
F* Tvdm(HINSTANCE h, int ordinal) {
  return reinterpret_cast<F*>(reinterpret_cast<void (*)()>(GetProcAddress(h, MAKEINTRESOURCE(ordinal))));
}
// Answers every message box with OK, so that none stops an unattended run.
int Quiet(LPCSTR, UINT, int) { return IDOK; }

// Nicknames in alphabetical runs with a tail of newcomers, as the service lists them.
void Generate() {
  gText.clear();
  char line[80];
  for (int i = 0; i < kUsers; ++i) {
    // The last 500 users start again from 0. User 50000 becomes "nc50000 Some User Name 50000",
    // while user 99500 becomes "aa00000 Some User Name 99500", repeating the first user's
    // nickname.
    int n = i < kUsers - 500 ? i : i - (kUsers - 500);
    snprintf(line, sizeof line, "%c%c%05d Some User Name %d\r\n", 'a' + n * 26 / kUsers, 'a' + n % 26, n, i);
    gText += line;
  }
}

// The temporary stream closes at the end of the statement, so the file is complete before anything
// reads it.
void PutDownload() { std::ofstream(gRoot + "/c/USERS.LST", std::ios::binary) << gText; }

void Setup() {
  if (!gRoot.empty()) return;
  gRoot = fs::temp_directory_path().string() + "/lists_bench_" + std::to_string(getpid());
  fs::create_directories(gRoot + "/c/TIVOR/DATA");
  setenv("TIVOR_DRIVE_C", (gRoot + "/c").c_str(), 1);
  setenv("TIVOR_CONFIG", (gRoot + "/platform.ini").c_str(), 1);
  platform::config::Reload();
  platform::dos::ResetForTests();
  _getdrive();
  _chdir("C:\\");
  std::strcpy(szDataDir, "C:\\TIVOR\\DATA");
  std::strcpy(szIniFile, "C:\\TIVOR\\TIVOR.INI");
  DataDirsInit();
  // Held in a global because the windows outlive the benchmark that made them; it must exist
  // before the first class or window is created.
  gSession = std::make_unique<testkit::UserSession>();
  hInst = GetModuleHandle("TIVOR");
  DialogRegisterClasses();
  // Without the variable the library is looked for under "build" in the current directory.
  const char* bin = getenv("TIVOR_BINARY_DIR");
  HINSTANCE tvdm = LoadLibrary(((bin ? std::string(bin) : std::string("build")) + "/bin/TVDM.DLL").c_str());
  Tvdm<int WINAPI(HINSTANCE)>(tvdm, 16)(hInst);
  WNDCLASS wc{};
  wc.hInstance = hInst;
  wc.lpfnWndProc = FrameProc;
  wc.lpszClassName = "tvx_frame";
  RegisterClass(&wc);
  hwndFrame = CreateWindow("tvx_frame", "Tivor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 640, 480, 0,
                           0, hInst, nullptr);
  Tvdm<HWND WINAPI(HWND)>(tvdm, 20)(hwndFrame);
  CLIENTCREATESTRUCT ccs{0, 0xFF00};
  hwndMDIClient = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 640, 460, hwndFrame,
                               HMENU(1), hInst, &ccs);
  // Set before the database is loaded and the window opened, so that it also covers boxes raised
  // there.
  lpfnMessageBoxAnswer = Quiet;
  LoadDatabase();
  Generate();
  PutDownload();
  gLists = OpenListsWindow(&wpVabListWnd);
  testkit::Pump();
}

void ShowUsers() {
  SendMessage(GetDlgItem(gLists, 6358), TABM_SETCURSEL, LT_USERS, 0);
  // The notification is sent by hand after the tab is selected, with the control's handle in the
  // low word and the code in the high word.
  SendMessage(gLists, WM_COMMAND, 6358, MAKELPARAM(GetDlgItem(gLists, 6358), TABN_SELCHANGE));
  testkit::Pump();
}

void BM_ConvertUserList(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    // Every conversion starts from a freshly written download, and the writing is not timed.
    state.PauseTiming();
    PutDownload();
    state.ResumeTiming();
    if (!ConvertUserList(0)) state.SkipWithError("not converted");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gText.size()));
  state.counters["users"] = kUsers;
}
BENCHMARK(BM_ConvertUserList)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The list file into the window: read, indexed, status texts, first page drawn.
void BM_LoadIntoWindow(benchmark::State& state) {
  Setup();
  ShowUsers();
  for (auto _ : state) {
    LoadListFile(gLists, "users.dat");
    UpdateWindow(gLists);
    testkit::Pump();
  }
  // Checked once after the loop: a short load would otherwise pass for a fast one.
  if (ldVabList.dwEntries != DWORD(kUsers)) state.SkipWithError("not every user loaded");
  state.counters["records"] = double(ldVabList.dwCount);
}
BENCHMARK(BM_LoadIntoWindow)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// End, Home and a hundred pages down, each drawn.
void BM_ScrollWindow(benchmark::State& state) {
  Setup();
  ShowUsers();
  // The keys go to the list inside the big list control, so it is found in two steps.
  HWND inner = GetDlgItem(GetDlgItem(gLists, 6018), BL_LISTID);
  for (auto _ : state) {
    SetFocus(inner);
    testkit::Key(VK_END);
    testkit::Pump();
    testkit::Key(VK_HOME);
    testkit::Pump();
    for (int i = 0; i < 100; ++i) {
      testkit::Key(VK_NEXT);
      testkit::Pump();
    }
  }
  // One End, one Home and 100 Page Downs make 102 keys in each iteration.
  state.counters["keys"] = benchmark::Counter(102 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScrollWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_FindNoMatch(benchmark::State& state) {
  Setup();
  ShowUsers();
  long r = 0;
  // No generated line contains "such", so the search cannot stop early at a match.
  for (auto _ : state) r = FindListEntry(&ldVabList, 0, 0, "no?such user");
  if (r != -1) state.SkipWithError("found");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gText.size()));
}
BENCHMARK(BM_FindNoMatch)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_GrepCount(benchmark::State& state) {
  Setup();
  PutDownload();
  // With no match grep exits with 1, which is expected here; only a result of -1, when no shell
  // could be started, counts as an error.
  std::string cmd = "grep -c 'no.such user' '" + gRoot + "/c/USERS.LST' > /dev/null";
  for (auto _ : state)
    if (system(cmd.c_str()) == -1) state.SkipWithError("grep did not run");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gText.size()));
}
// Real time is needed because grep works in a child process, whose processor time is not counted
// for this one.
BENCHMARK(BM_GrepCount)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // When no benchmark has run, for example under a filter that matches none, there is no frame and
  // gRoot is empty, so both steps are skipped.
  if (hwndFrame && IsWindow(hwndFrame)) DestroyWindow(hwndFrame);
  testkit::Pump();
  FreeDatabase();
  gSession.reset();
  if (!gRoot.empty()) fs::remove_all(gRoot);
  return 0;
}
