// TIVOR's start to an idle message loop with a base of 1,000 topics and 200,000
// messages, and its end with a dirty base. Counters: bytes the end wrote.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "shell/shell.h"
#include "platform/testkit/user_kit.h"

// Registers this program as the module TIVOR, then times the shell's start and its close against a
// generated message base. Setup builds the base on a temporary drive C: at the first benchmark's
// call, and later calls return at once, so both benchmarks share the root folder, the user session
// and the files. Each iteration pairs StartToIdle with CloseToQuit in one process, with the half
// that is not measured run while timing is paused. main frees the base and the session before it
// deletes the folder.
MODULE_EXPORTS_BEGIN(aBenchExports)
MODULE_EXPORT(70, "DEFTIVORMDIDLGPROC", DEFTIVORMDIDLGPROC)
MODULE_EXPORTS_END
MODULE_PROGRAM("TIVOR", aBenchExports, MODULE_NO_IMPORTS)

namespace {

namespace fs = std::filesystem;
std::string gRoot;
std::unique_ptr<testkit::UserSession> gSession;
HINSTANCE gTvdm;
constexpr int kTopics = 1000, kPerTopic = 200;

// Answers OK in place of a user, since nobody is there to press a button during a run.
int Quiet(LPCSTR, UINT, int) { return IDOK; }

void Setup() {
  // A filled gRoot doubles as the mark that the set-up has run.
  if (!gRoot.empty()) return;
  gRoot = fs::temp_directory_path().string() + "/startup_bench_" + std::to_string(getpid());
  fs::create_directories(gRoot + "/c/TIVOR/DATA");
  setenv("TIVOR_DRIVE_C", (gRoot + "/c").c_str(), 1);
  setenv("TIVOR_CONFIG", (gRoot + "/platform.ini").c_str(), 1);
  platform::config::Reload();
  platform::dos::ResetForTests();
  gSession = std::make_unique<testkit::UserSession>();
  const char* bin = getenv("TIVOR_BINARY_DIR");
  gTvdm = LoadLibrary(((bin ? std::string(bin) : std::string("build")) + "/bin/TVDM.DLL").c_str());
  BindTvdm(gTvdm);
  _chdir("C:\\TIVOR");
  lpfnMessageBoxAnswer = Quiet;
  hInst = GetModuleHandle("TIVOR");
  // The base, made once through the program's own calls.
  std::strcpy(szDataDir, "c:\\tivor\\data");
  LoadDatabase();
  char name[16];
  // 100 conferences of 10 topics with 200 messages each give the 200,000 messages.
  for (int c = 0; c < kTopics / 10; ++c) {
    std::snprintf(name, sizeof name, "conf%03d", c);
    HCONF hc = CREATECONFERENCE(name);
    for (int t = 0; t < 10; ++t) {
      std::snprintf(name, sizeof name, "topic%02d", t);
      HTOPIC ht = CREATETOPIC(hc, name);
      for (int m = 1; m <= kPerTopic; ++m) {
        HMSG hm = nullptr;
        // A message answers the one before it unless its number is 1 or a multiple of 3: 2 answers
        // 1, 3 starts anew, 4 answers 3 and 5 answers 4. The final 40 is the text's length with
        // its line end.
        CREATEMSG(ht, &hm, DWORD(m), m > 1 && m % 3 ? DWORD(m - 1) : 0, "A title of a message", "author", "", nullptr,
                  nullptr, "Some text of a message, one line long.\r\n", 40);
      }
    }
  }
  // Written out and then dropped from memory, so that the measured starts find the base on disk.
  SaveDatabase();
  FreeDatabase();
}

std::map<std::string, fs::file_time_type> Times() {
  std::map<std::string, fs::file_time_type> t;
  for (auto& e : fs::recursive_directory_iterator(gRoot + "/c"))
    if (e.is_regular_file()) t[e.path().string()] = e.last_write_time();
  return t;
}

bool StartToIdle() {
  if (!ShellStart(hInst, "joe secret", SW_SHOWNORMAL)) return false;
  testkit::Pump();
  return hwndFrame != 0;
}

bool CloseToQuit() {
  SendMessage(hwndFrame, WM_CLOSE, 0, 0);
  MSG m;
  // Gives up when the queue runs empty or after 100,000 messages, so a close that never posts
  // WM_QUIT ends in false and not in a hang.
  for (int i = 0; i < 100000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++i) {
    if (m.message == WM_QUIT) return true;
    ServeMessage(&m);
  }
  return false;
}

void BM_StartToIdleLoop(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    if (!StartToIdle()) state.SkipWithError("the start ended");
    state.PauseTiming();
    CloseToQuit();
    state.ResumeTiming();
  }
  state.counters["messages"] = double(kTopics) * kPerTopic;
}
BENCHMARK(BM_StartToIdleLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CloseWithDirtyBase(benchmark::State& state) {
  Setup();
  double written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    StartToIdle();
    // One new topic with a message: the index and one topic's files are dirty.
    HCONF hc = GETCONFERENCE(0);
    char name[16];
    std::snprintf(name, sizeof name, "new%ld", long(written) % 1000);
    HTOPIC ht = CREATETOPIC(hc, name);
    HMSG hm = nullptr;
    CREATEMSG(ht, &hm, 1, 0, "new", "author", "", nullptr, nullptr, "new text\r\n", 10);
    // Taken after the new topic and message exist, so files touched by making them are not charged
    // to the close.
    auto before = Times();
    state.ResumeTiming();
    if (!CloseToQuit()) state.SkipWithError("no quit");
    state.PauseTiming();
    written = 0;
    // A new or changed file counts with its whole size: 10 bytes altered in a 5,000-byte file add
    // 5,000. The sum restarts each iteration, so the counter shows the last one.
    for (auto& [path, t] : Times())
      if (!before.count(path) || before[path] != t) written += double(fs::file_size(path));
    state.ResumeTiming();
  }
  state.counters["bytes_written"] = written;
}
BENCHMARK(BM_CloseWithDirtyBase)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Empty when no benchmark called Setup, for instance when a filter left none to run; then there
  // is nothing to free.
  if (!gRoot.empty()) {
    FreeDatabase();
    gSession.reset();
    std::error_code ec;
    fs::remove_all(gRoot, ec);  // the generated base is 60 MB
  }
  return 0;
}
