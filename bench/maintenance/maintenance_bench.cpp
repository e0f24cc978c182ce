// Maintenance on generated bases: a purge with compaction of a 10k-message topic
// with a 50 MB text file, and the check over 100 topics of 5k messages.
// Counters: bytes written and mutating file operations per run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "msgbase/check.h"
#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/dos/faults.h"
#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "msgbase/purge.h"
#include "msgbase/records.h"
#include "msgbase/texts.h"

namespace {

namespace fs = std::filesystem;

// Everything lives under this per-process scratch directory, which main sets before any fixture
// runs. The data files sit in c/ and the snapshots beside it, so wiping Data() leaves the
// snapshots alone. Each benchmark builds its base once, puts it aside with Keep and gets it back
// with Restore before every run, so each run starts from the same files.
std::string gRoot;

std::string Data() { return gRoot + "/c/TIVOR/DATA"; }
// Host path of a data file: the DOS layer stores names in upper case.
std::string Host(std::string name) {
  for (char& c : name) c = (char)toupper((unsigned char)c);
  return Data() + "/" + name;
}
std::string Snap(const char* name) { return gRoot + "/snap_" + name; }

// The old base is freed from memory before its files are deleted, and the new one is loaded only
// once the empty directory exists.
void FreshBase() {
  FreeDatabase();
  ResetEventLog();
  platform::dos::ResetForTests();
  fs::remove_all(Data());
  fs::create_directories(Data());
  LoadDatabase();
}

// Writes a topic's .THD and appends its texts to its .TXT directly (the generator
// is not what is measured); every third message is marked for deletion.
void FillTopic(HTOPIC t, DWORD n, size_t textLen) {
  std::string base = Host(t->rec.szFileName);
  std::ofstream txt(base + ".TXT", std::ios::binary | std::ios::app);
  std::ofstream thd(base + ".THD", std::ios::binary);
  // The first text is expected right behind the file header, so the topic must be fresh. A second
  // call would append to the .TXT while these offsets still pointed at the earlier texts.
  DWORD off = (DWORD)TXTHEADER_SIZE;
  std::string text(textLen, 'x');
  std::vector<BYTE> rec(THDREC_SIZE);
  DWORD unread = 0;
  for (DWORD i = 1; i <= n; ++i) {
    THDREC r;
    memset(&r, 0, sizeof r);
    r.dwNumber = i;
    // Groups of five: 7, 8 and 9 comment on 6, while 10 gets 0. For 6 the formula gives 6 itself,
    // which the next line turns into 0 so that no message is its own parent.
    r.dwCommentTo = (i % 5) ? i - (i % 5) + 1 : 0;
    if (r.dwCommentTo == i) r.dwCommentTo = 0;
    snprintf(r.szTitle, sizeof r.szTitle, "title %u", (unsigned)i);
    strcpy(r.szAuthor, "author");
    r.wDate = 0x1C65;
    r.dwTextOffset = off;
    r.dwTextLength = (DWORD)textLen;
    r.wAttr = (WORD)((i % 3 == 0) ? (MA_DELETED | MA_READ) : 0);
    if (!(r.wAttr & MA_READ)) ++unread;
    r.dwThdPos = (i - 1) * (DWORD)THDREC_SIZE;
    WriteThdRec(rec.data(), &r);
    thd.write((const char*)rec.data(), (std::streamsize)rec.size());
    text[0] = (char)('a' + i % 26);
    txt.write(text.data(), (std::streamsize)text.size());
    off += (DWORD)textLen;
  }
  // CREATEMSG is bypassed, so the topic's counters are set by hand, and the dirty flag marks the
  // index as changed for the save in Keep.
  t->rec.dwMsgs = n;
  t->rec.dwUnread = unread;
  t->rec.dwFirst = 1;
  t->rec.dwLast = n;
  fDatabaseDirty = TRUE;
}

// Saving comes first because the snapshot is taken from disk. Handles from before this call must
// not be used afterwards, since the base is freed. An old snapshot is removed because fs::copy
// fails on files that already exist.
void Keep(const char* name) {
  SaveDatabase();
  FreeDatabase();
  fs::remove_all(Snap(name));
  fs::copy(Data(), Snap(name), fs::copy_options::recursive);
}

void Restore(const char* name) {
  FreeDatabase();
  ResetEventLog();
  platform::dos::ResetForTests();
  fs::remove_all(Data());
  fs::copy(Snap(name), Data(), fs::copy_options::recursive);
  LoadDatabase();
}

void BM_PurgeCompact10k(benchmark::State& state) {
  const DWORD n = 10000;
  const size_t len = 5000;  // 50 MB of text
  FreshBase();
  HTOPIC t = CREATETOPIC(CREATECONFERENCE("Conf"), "Big");
  FillTopic(t, n, len);
  // Set before Keep, because the runs work on a topic loaded again from the saved base, not on
  // this one.
  t->rec.po = PURGEOPTIONS{PO_DELETEDONLY | PO_COMPACT, 0, 0};
  Keep("purge");
  double written = 0, ops = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Restore("purge");
    HTOPIC h = OPENTOPIC(OPENCONFERENCE("Conf"), "Big");
    // Reset after Restore, so that the file operations of the setup stay out of the count.
    platform::faults::Reset();
    state.ResumeTiming();
    if (PurgeTopic(h, nullptr) != 0) {
      // SkipWithError does not leave a ranged loop by itself, hence the break.
      state.SkipWithError("purge failed");
      break;
    }
    state.PauseTiming();
    ops = platform::faults::MutatingOps();
    // What the run wrote: the new .TXT and .THD, the index.
    std::string base = Host(h->rec.szFileName);
    // Taken from the file sizes after the purge, not metered, and overwritten by each run rather
    // than summed.
    written =
        (double)(fs::file_size(base + ".TXT") + fs::file_size(base + ".THD") + fs::file_size(Data() + "/DATABASE.DAT"));
    state.ResumeTiming();
  }
  state.counters["bytes_written"] = written;
  state.counters["mutating_ops"] = ops;
}
BENCHMARK(BM_PurgeCompact10k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Check100Topics(benchmark::State& state) {
  const bool rebuild = state.range(0) != 0;
  FreshBase();
  for (int c = 0; c < 10; ++c) {
    HCONF conf = CREATECONFERENCE(("Conf" + std::to_string(c)).c_str());
    for (int k = 0; k < 10; ++k) {
      HTOPIC t = CREATETOPIC(conf, ("Topic" + std::to_string(k)).c_str());
      // 100 topics of 5000 messages with 100 bytes each make 500,000 messages and 50 MB of text.
      FillTopic(t, 5000, 100);
    }
  }
  Keep("check");
  double ops = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Restore("check");
    platform::faults::Reset();
    // Only the third flag differs between the two registered arguments.
    REPAIROPTIONS o{TRUE, FALSE, rebuild ? TRUE : FALSE, FALSE};
    state.ResumeTiming();
    RunDatabaseCheck(&o, nullptr, 0);
    state.PauseTiming();
    ops = platform::faults::MutatingOps();
    state.ResumeTiming();
  }
  state.counters["mutating_ops"] = ops;
  // With the rebuild option every .THD is written again: 100 x 5000 slots.
  state.counters["bytes_written"] = rebuild ? 100.0 * 5000 * THDREC_SIZE : 0;
}
BENCHMARK(BM_Check100Topics)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  gRoot = fs::temp_directory_path().string() + "/tivor_maint_bench_" + std::to_string(getpid());
  fs::create_directories(Data());
  setenv("TIVOR_CONFIG", (gRoot + "/platform.ini").c_str(), 1);
  setenv("TIVOR_DRIVE_C", (gRoot + "/c").c_str(), 1);
  platform::config::Reload();
  platform::dos::ResetForTests();
  // Must name the same directory as Data(): drive C is mapped to gRoot/c above.
  strcpy(szDataDir, "C:\\TIVOR\\DATA");
  fAutoMode = TRUE;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeDatabase();
  fs::remove_all(gRoot);
  return 0;
}
