// Decoding a 20 MB uuencoded attachment (made by sharutils' uuencode) from a message
// text into a file; against it, sharutils' uudecode on the same text in the same run.
// Both read the text from disk and write the file; the counter is encoded bytes per second.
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
#include "msgbase/alloc.h"
#include "msgbase/files.h"
#include "views/uudecode.h"

namespace {

namespace fs = std::filesystem;

std::string gRoot;
size_t gData = 20u << 20, gText;

void Generate() {
  std::mt19937 rng(7);
  std::string data(gData, '\0');
  for (auto& c : data) c = (char)(rng() & 0xFF);
  std::ofstream(gRoot + "/attach.bin", std::ios::binary) << data;
  std::string cmd = "uuencode '" + gRoot + "/attach.bin' attach.bin > '" + gRoot + "/c/IN/ATTACH.UUE'";
  if (system(cmd.c_str()) != 0) abort();
  gText = fs::file_size(gRoot + "/c/IN/ATTACH.UUE");
}

bool SameAsSource(const std::string& path) { return fs::exists(path) && fs::file_size(path) == gData; }

// state.range(0): 1 when the output file exists already (it is then flushed before it
// replaces the old one), 0 for a new file.
void BM_TivorUUDecode(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    if (!state.range(0)) fs::remove(gRoot + "/c/OUT/ATTACH.BIN");
    state.ResumeTiming();
    HFILE h = _lopen("C:\\IN\\ATTACH.UUE", OF_READ);
    LONG cb = _llseek(h, 0, 2);
    _llseek(h, 0, 0);
    auto* text = static_cast<LPSTR>(AllocGlobalMem((DWORD)cb + 1));
    ReadAll(h, text, (DWORD)cb);
    _lclose(h);
    text[cb] = 0;
    LONG start = FindUUDataStart(text, -1);
    UURESULT r;
    int res = UUDecodeToFile(text, (DWORD)cb, (DWORD)start, "C:\\OUT\\ATTACH.BIN", FALSE, FALSE, &r);
    FreeGlobalMem(text);
    state.PauseTiming();
    if (res != UUD_OK || !r.fEnd || !SameAsSource(gRoot + "/c/OUT/ATTACH.BIN")) state.SkipWithError("decode failed");
    state.ResumeTiming();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)gText);
}
BENCHMARK(BM_TivorUUDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_SharutilsUudecode(benchmark::State& state) {
  std::string cmd = "uudecode -o '" + gRoot + "/c/OUT/SHAR.BIN' '" + gRoot + "/c/IN/ATTACH.UUE'";
  for (auto _ : state) {
    state.PauseTiming();
    if (!state.range(0)) fs::remove(gRoot + "/c/OUT/SHAR.BIN");
    state.ResumeTiming();
    if (system(cmd.c_str()) != 0) state.SkipWithError("uudecode failed");
    state.PauseTiming();
    if (!SameAsSource(gRoot + "/c/OUT/SHAR.BIN")) state.SkipWithError("uudecode wrote something else");
    state.ResumeTiming();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)gText);
}
BENCHMARK(BM_SharutilsUudecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  gRoot = fs::temp_directory_path().string() + "/tivor_uudecode_bench_" + std::to_string(getpid());
  fs::create_directories(gRoot + "/c/IN");
  fs::create_directories(gRoot + "/c/OUT");
  setenv("TIVOR_CONFIG", (gRoot + "/platform.ini").c_str(), 1);
  setenv("TIVOR_DRIVE_C", (gRoot + "/c").c_str(), 1);
  platform::config::Reload();
  _getdrive();
  Generate();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(gRoot);
  return 0;
}
