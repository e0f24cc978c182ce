// The scratchpad reader on a generated 20 MB scratchpad of 50,000 messages over 200
// topics, read into an empty base; against it, copying the same file.
// Counters: messages per second and bytes per second.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "session/scratchpad.h"
#include "msgbase/texts.h"
#include "views/resumes.h"
#include "views/servicehelp.h"

namespace {

namespace fs = std::filesystem;

std::string gRoot;
constexpr int kMessages = 50000;
constexpr int kTopics = 200;
size_t gBytes;

// Thread headers, a tenth of them comments, texts of 4 to 12 lines; each topic's new
// messages together, as the service sends them.
void Generate(const std::string& path) {
  std::mt19937 rng(12);
  std::string out;
  out.reserve(21u << 20);
  std::vector<DWORD> next(kTopics, 1);
  std::string line;
  for (int i = 0; i < kMessages; ++i) {
    int t = i / (kMessages / kTopics);
    DWORD n = next[t]++;
    std::string text;
    int lines = 4 + (int)(rng() % 9);
    for (int l = 0; l < lines; ++l) {
      line.assign(20 + rng() % 50, 'a' + (char)(rng() % 26));
      for (size_t k = 5; k < line.size(); k += 7) line[k] = ' ';
      text += line + "\n";
    }
    DWORD counted = (DWORD)text.size();
    char head[160];
    // Topic names differ in their first letters, as real ones do (file bases are
    // made from them).
    snprintf(head, sizeof head, ">>>conf%02d/%c%ctopic%03d #%u, user%u (%u %dMar94 %d:%02d", t / 20, 'a' + t % 26,
             'a' + t / 26, t, n, i % 977, counted, 1 + i % 28, i % 24, i % 60);
    out += head;
    if (n > 1 && i % 10 == 0) out += " c" + std::to_string(n - 1);
    out += "\n" + text;
  }
  std::ofstream(path, std::ios::binary) << out;
  gBytes = out.size();
}

void FreshBase() {
  FreeDatabase();
  FreeResumeIndex();
  FreeHelpList();
  ResetEventLog();
  platform::dos::ResetForTests();
  fs::remove_all(gRoot + "/c/TIVOR/DATA");
  fs::create_directories(gRoot + "/c/TIVOR/DATA");
  DataDirsInit();
  LoadDatabase();
}

void BM_ReadScratchpad(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    FreshBase();
    state.ResumeTiming();
    if (!ReadScratchpad(0, "C:\\IN\\SCRATCHP.DAT", 0)) state.SkipWithError("read failed");
    state.PauseTiming();
    // A fast read that stored less is no result.
    DWORD stored = 0;
    for (HCONF c = lpFirstConf; c; c = c->lpNext) stored += c->dwMsgs;
    if (stored != (DWORD)kMessages) state.SkipWithError("messages missing after the read");
    state.ResumeTiming();
  }
  state.counters["msgs/s"] = benchmark::Counter((double)kMessages, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)gBytes);
}
BENCHMARK(BM_ReadScratchpad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyScratchpad(benchmark::State& state) {
  for (auto _ : state) {
    if (CopyFile("C:\\IN\\SCRATCHP.DAT", "C:\\IN\\COPY.DAT") != 0) state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)gBytes);
}
BENCHMARK(BM_CopyScratchpad)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  gRoot = fs::temp_directory_path().string() + "/tivor_scratchpad_bench_" + std::to_string(getpid());
  fs::create_directories(gRoot + "/c/IN");
  setenv("TIVOR_CONFIG", (gRoot + "/platform.ini").c_str(), 1);
  setenv("TIVOR_DRIVE_C", (gRoot + "/c").c_str(), 1);
  platform::config::Reload();
  _getdrive();
  strcpy(szDataDir, "C:\\TIVOR\\DATA");
  strcpy(szArchiveDir, "C:\\TIVOR\\ARCHIVE");
  fAutoMode = TRUE;
  Generate(gRoot + "/c/IN/SCRATCHP.DAT");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeDatabase();
  fs::remove_all(gRoot);
  return 0;
}
