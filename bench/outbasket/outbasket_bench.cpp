// The out-basket with 500 queued objects: queuing, removing, the removal of a
// success group and the start-up load with its compaction. Counters: bytes written
// per operation (what the process handed to write()), and the sizes of the files.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/dos/faults.h"
#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"

namespace {

namespace fs = std::filesystem;

std::string gRoot;
const std::string kText(1000, 'x');  // a typical message of 1 KB

long long BytesWritten() {
  std::ifstream f("/proc/self/io");
  std::string key;
  long long v;
  while (f >> key >> v)
    if (key == "wchar:") return v;
  return 0;
}

std::string DataHost(const char* name) {
  std::string up = name;
  for (char& c : up) c = (char)toupper((unsigned char)c);
  return gRoot + "/c/TIVOR/DATA/" + up;
}

// 500 objects: comments and mails with texts, downloads without.
void FreshBasket(int n = 500) {
  FreeOutBasket();
  platform::dos::ResetForTests();
  fs::remove_all(gRoot + "/c/TIVOR/DATA");
  fs::create_directories(gRoot + "/c/TIVOR/DATA");
  wNextSuccessId = 5;
  for (int i = 0; i < n; ++i) {
    if (i % 3 == 0) {
      COMMENTOBJ c;
      BuildCommentObject(&c, "vab", "chat", (DWORD)i + 1);
      PUTOBJECT(0, &c, kText.c_str());
    } else if (i % 3 == 1) {
      MAILOBJ m;
      BuildMailObject(&m, "bob", "", "Hello", "", 0);
      PUTOBJECT(0, &m, kText.c_str());
    } else {
      DOWNLOADOBJ d;
      std::string f = "f" + std::to_string(i) + ".zip";
      BuildDownloadObject(&d, "vab", "files", f.c_str(), f.c_str(), "C:\\DOWN", 0);
      PUTOBJECT(0, &d, nullptr);
    }
  }
}

void Sizes(benchmark::State& state) {
  state.counters["idx_bytes"] = (double)fs::file_size(DataHost(OUTBASKET_IDX));
  state.counters["txt_bytes"] = (double)fs::file_size(DataHost(OUTBASKET_TXT));
}

void BM_PutObject(benchmark::State& state) {
  FreshBasket();
  long long written = 0;
  for (auto _ : state) {
    SAYOBJ s;
    BuildSayObject(&s, "vab", "chat", "New");
    long long before = BytesWritten();
    HOBJECT h = PUTOBJECT(0, &s, kText.c_str());
    written += BytesWritten() - before;
    state.PauseTiming();
    REMOVEOBJECT(h);
    state.ResumeTiming();
  }
  state.counters["bytes_written/op"] = (double)written / (double)state.iterations();
  Sizes(state);
}
BENCHMARK(BM_PutObject)->Unit(benchmark::kMicrosecond);

void BM_ReplaceObject(benchmark::State& state) {
  FreshBasket();
  HOBJECT h = GETOUTBASKETOBJECT(0);
  for (int i = 0; i < 250; ++i) h = GETOUTBASKETOBJECT(h);
  long long written = 0;
  BYTE rec[OBJ_MAX_SIZE];
  GETOBJECTINFO(h, rec);
  for (auto _ : state) {
    long long before = BytesWritten();
    PUTOBJECT(h, rec, kText.c_str());
    written += BytesWritten() - before;
  }
  state.counters["bytes_written/op"] = (double)written / (double)state.iterations();
}
BENCHMARK(BM_ReplaceObject)->Unit(benchmark::kMicrosecond);

void BM_RemoveObject(benchmark::State& state) {
  FreshBasket();
  long long written = 0;
  for (auto _ : state) {
    HOBJECT h = GETOUTBASKETOBJECT(0);
    for (int i = 0; i < 250; ++i) h = GETOUTBASKETOBJECT(h);
    BYTE rec[OBJ_MAX_SIZE];
    GETOBJECTINFO(h, rec);
    long long before = BytesWritten();
    REMOVEOBJECT(h);
    written += BytesWritten() - before;
    state.PauseTiming();
    PUTOBJECT(0, rec, rec[0] == OBJ_DOWNLOAD ? nullptr : kText.c_str());
    state.ResumeTiming();
  }
  state.counters["bytes_written/op"] = (double)written / (double)state.iterations();
}
BENCHMARK(BM_RemoveObject)->Unit(benchmark::kMicrosecond);

// One success line removing the ~167 comments of the batch group from 500.
void BM_SuccessRemoval(benchmark::State& state) {
  long long written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FreshBasket();
    BeginScriptGeneration();
    for (HOBJECT h = GETOUTBASKETOBJECT(0); h; h = GETOUTBASKETOBJECT(h)) MarkObjectCarried(h);
    long long before = BytesWritten();
    state.ResumeTiming();
    RemoveSucceededObjects(SG_BATCH);
    state.PauseTiming();
    written += BytesWritten() - before;
    state.ResumeTiming();
  }
  state.counters["bytes_written/op"] = (double)written / (double)state.iterations();
  state.counters["objects_left"] = GETOBJECTCOUNT();
}
BENCHMARK(BM_SuccessRemoval)->Unit(benchmark::kMillisecond)->Iterations(5);

// The start-up load of 500 objects after a third of them were removed.
void BM_LoadWithCompaction(benchmark::State& state) {
  long long written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FreshBasket();
    for (HOBJECT h = GETOUTBASKETOBJECT(0); h;) {
      HOBJECT next = GETOUTBASKETOBJECT(h);
      if (GETOUTBASKETOBJECTTYPE(h) == OBJ_COMMENT) REMOVEOBJECT(h);
      h = next;
    }
    FreeOutBasket();
    long long before = BytesWritten();
    state.ResumeTiming();
    LoadOutBasket();
    state.PauseTiming();
    written += BytesWritten() - before;
    state.ResumeTiming();
  }
  state.counters["bytes_written/op"] = (double)written / (double)state.iterations();
  Sizes(state);
}
BENCHMARK(BM_LoadWithCompaction)->Unit(benchmark::kMillisecond)->Iterations(5);

// Delete All of the out-basket window over n objects: every object, taken from the
// last, removed in one call. The files go with the last object, so nothing is
// written; with the first object kept (one a running script carries) the index is
// written once. Counters: bytes written, file operations, and the time per object,
// which stays the same whatever n is.
void BM_DeleteAll(benchmark::State& state) {
  const int n = int(state.range(0));
  const bool fKeepFirst = state.range(1) != 0;
  long long written = 0, ops = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FreeOutBasket();
    platform::dos::ResetForTests();
    fs::remove_all(gRoot + "/c/TIVOR/DATA");
    fs::create_directories(gRoot + "/c/TIVOR/DATA");
    for (int i = 0; i < n; ++i) {
      CONFNAMEOBJ r{};
      BuildConfNameObject(&r, OBJ_RESIGN, ("conference" + std::to_string(i)).c_str());
      AddObjectNode(&r);
    }
    fOutBasketDirty = TRUE;
    SaveOutBasket();
    long long before = BytesWritten();
    platform::faults::Reset();
    state.ResumeTiming();
    std::vector<HOBJECT> drop;
    for (HOBJECT h = lpLastObject; h; h = h->lpPrev)
      if (!fKeepFirst || h != lpFirstObject) drop.push_back(h);
    RemoveObjects(drop.data(), int(drop.size()));
    state.PauseTiming();
    written += BytesWritten() - before;
    ops += platform::faults::MutatingOps();
    if (GETOBJECTCOUNT() != (fKeepFirst ? 1 : 0)) {
      state.SkipWithError("objects are left");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["bytes_written/op"] = (double)written / (double)state.iterations();
  state.counters["file_ops/op"] = (double)ops / (double)state.iterations();
  state.counters["us_per_object"] = benchmark::Counter(double(n) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeleteAll)
    ->ArgNames({"objects", "kept"})
    ->Args({1000, 0})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  gRoot = fs::temp_directory_path().string() + "/tivor_ob_bench_" + std::to_string(getpid());
  fs::create_directories(gRoot + "/c/TIVOR/DATA");
  setenv("TIVOR_CONFIG", (gRoot + "/platform.ini").c_str(), 1);
  setenv("TIVOR_DRIVE_C", (gRoot + "/c").c_str(), 1);
  platform::config::Reload();
  platform::dos::ResetForTests();
  strcpy(szDataDir, "C:\\TIVOR\\DATA");
  wEventAllowed = 0;  // the log stays out of the figures
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeOutBasket();
  fs::remove_all(gRoot);
  return 0;
}
