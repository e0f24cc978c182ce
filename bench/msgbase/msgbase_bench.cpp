// The message base with generated bases: topic loads in four shapes, CREATEMSG
// throughput, the unread search across 1000 topics, and the index load and save.
// Counters: bytes read and written per iteration, messages per second.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/dos/faults.h"
#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "msgbase/records.h"
#include "msgbase/texts.h"

namespace {

namespace fs = std::filesystem;

// The scratch directory of this process, shared by all fixtures and removed at the end of main.
// The benchmarks work on the one global message base, so each starts from FreshBase, directly or
// through Build1000Topics, and none depends on what an earlier one left behind.
std::string gRoot;

// Only the file name is upper-cased. The directory part is a host path, where case can matter.
std::string DataHost(const std::string& name) {
  std::string up = name;
  for (char& c : up) c = (char)toupper((unsigned char)c);
  return gRoot + "/c/TIVOR/DATA/" + up;
}

void FreshBase() {
  FreeDatabase();
  ResetEventLog();
  platform::dos::ResetForTests();
  fs::remove_all(gRoot + "/c/TIVOR/DATA");
  fs::create_directories(gRoot + "/c/TIVOR/DATA");
  LoadDatabase();
}

// The values travel as benchmark arguments and index kShapeNames, so both lists must keep the same
// order.
enum Shape { kFlat, kChains, kEarly, kRandom };
const char* kShapeNames[] = {"flat", "chains400", "early30", "random"};

// Number and comment-to of each message, in arrival (slot) order.
std::vector<std::pair<DWORD, DWORD>> Generate(Shape shape, DWORD n) {
  // The fixed seed gives the same topic on every run, which keeps timings comparable.
  std::mt19937 rng(1234);
  std::vector<std::pair<DWORD, DWORD>> msgs;
  for (DWORD i = 1; i <= n; ++i) {
    DWORD parent = 0;
    switch (shape) {
      case kFlat:
        break;
      case kChains:
        // Messages 1, 401, 801 and so on start a chain and each other one comments on its
        // predecessor, so a full chain is 400 deep.
        parent = (i % 400 == 1) ? 0 : i - 1;
        break;
      case kEarly:
      case kRandom:
        // About 70% get a random earlier parent. The test for i > 1 also keeps the modulus from
        // being zero.
        if (i > 1 && rng() % 10 < 7) parent = 1 + rng() % (i - 1);
        break;
    }
    msgs.push_back({i, parent});
  }
  if (shape == kEarly) {
    // 30% of the comments arrive just before their parents.
    std::vector<double> key(n + 1);
    // The sort key starts as the message number. An early comment takes its parent's key less a
    // half: 20 commenting on 10 gets 9.5 and lands between 9 and 10. Parents have lower numbers,
    // so their keys are already final here, and a comment on a moved comment moves along with it.
    for (DWORD i = 1; i <= n; ++i) key[i] = i;
    for (DWORD i = 1; i <= n; ++i)
      if (msgs[i - 1].second && rng() % 10 < 3) key[i] = key[msgs[i - 1].second] - 0.5;
    std::stable_sort(msgs.begin(), msgs.end(), [&](auto& a, auto& b) { return key[a.first] < key[b.first]; });
  }
  // Here the whole arrival order is random, so a comment can come long before or after its parent.
  if (shape == kRandom) std::shuffle(msgs.begin(), msgs.end(), rng);
  return msgs;
}

// The slot order is the vector's order, and dwThdPos has to match the place where the record is
// put. The read mark depends on the slot too: slots 0, 3, 6 and so on are unread. Text fields stay
// zero, as no .TXT is written.
void WriteThd(const std::string& host, const std::vector<std::pair<DWORD, DWORD>>& msgs) {
  std::vector<BYTE> buf(msgs.size() * THDREC_SIZE);
  for (size_t i = 0; i < msgs.size(); ++i) {
    THDREC r;
    memset(&r, 0, sizeof r);
    r.dwNumber = msgs[i].first;
    r.dwCommentTo = msgs[i].second;
    r.dwOrigNumber = r.dwNumber;
    snprintf(r.szTitle, sizeof r.szTitle, "Message %u", (unsigned)r.dwNumber);
    strcpy(r.szAuthor, "someone");
    r.dwThdPos = (DWORD)(i * THDREC_SIZE);
    r.wAttr = (i % 3) ? MA_READ : 0;
    WriteThdRec(buf.data() + i * THDREC_SIZE, &r);
  }
  std::ofstream f(host, std::ios::binary);
  f.write((const char*)buf.data(), (std::streamsize)buf.size());
}

void BM_LoadTopic(benchmark::State& state) {
  Shape shape = (Shape)state.range(0);
  DWORD n = (DWORD)state.range(1);
  FreshBase();
  HCONF c = CREATECONFERENCE("Conf");
  HTOPIC t = CREATETOPIC(c, "Topic");
  WriteThd(DataHost(std::string(t->rec.szFileName) + ".THD"), Generate(shape, n));
  // Lets the first timed load start from the same unloaded state as the later ones, which follow
  // the free inside the loop.
  FreeTopicMsgs(t);
  for (auto _ : state) {
    if (!LoadTopicMsgs(t, TRUE)) state.SkipWithError("load failed");
    state.PauseTiming();
    FreeTopicMsgs(t);
    state.ResumeTiming();
  }
  state.SetLabel(kShapeNames[shape]);
  // The library multiplies n by the iterations and divides by the time: 10,000 messages loaded in
  // 20 ms show as 500,000 per second.
  state.counters["msgs/s"] = benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes_read"] = (double)n * THDREC_SIZE;
}
BENCHMARK(BM_LoadTopic)
    ->ArgsProduct({{kFlat, kChains, kEarly, kRandom}, {1000, 10000, 50000}})
    ->Unit(benchmark::kMillisecond);

// n messages into a fresh topic of a conference of the given name.
void BM_CreateMsg(benchmark::State& state) {
  int kind = (int)state.range(0);  // 0 topic, 1 Mail, 2 UseNet
  DWORD n = (DWORD)state.range(1);
  const char* confName = kind == 1 ? "Mail" : kind == 2 ? "UseNet" : "Conf";
  std::string text(600, 't');
  text += "\r\n";
  long long written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FreshBase();
    HCONF c = CREATECONFERENCE(confName);
    HTOPIC t = CREATETOPIC(c, "Topic");
    // The lock is held across all n messages. It is released outside the timing, and before the
    // next round frees the base.
    LOCKTOPIC(t);
    platform::faults::Reset();
    state.ResumeTiming();
    char id[40], ref[40];
    for (DWORD i = 1; i <= n; ++i) {
      DWORD commentTo = 0;
      if (kind == 2) {
        snprintf(id, sizeof id, "<%u@news.example>", (unsigned)i);
        if (i > 1) {
          snprintf(ref, sizeof ref, "<%u@news.example>", (unsigned)(i / 2));
          // The search by message id is part of the timed work, so the UseNet figure covers the
          // lookup as well as the store.
          commentTo = FindMsgByMessageId(t, ref);
        }
      } else {
        id[0] = 0;
        // Every third message starts a thread and the others comment on i / 2: 7 on 3, 8 on 4, 9
        // on nothing.
        commentTo = i > 1 && i % 3 ? i / 2 : 0;
      }
      DWORD number = kind == 1 ? 100000 + i : kind == 2 ? 0xFFFFFFFF : i;
      // Mail numbers are shifted by 100,000, so the parent must be too: 100007 comments on 100003.
      // Zero stays zero because it means no parent.
      if (kind == 1 && commentTo) commentTo += 100000;
      HMSG m;
      if (CREATEMSG(t, &m, number, commentTo, "", "author", id, nullptr, nullptr, text.data(), (DWORD)text.size()) !=
          CM_OK)
        state.SkipWithError("store failed");
    }
    state.PauseTiming();
    // A nominal figure of one record and one text per message. Index writes are not in it.
    written += (long long)n * (long long)(THDREC_SIZE + text.size());
    UNLOCKTOPIC(t);
    state.ResumeTiming();
  }
  state.SetLabel(confName);
  state.counters["msgs/s"] = benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes_written"] = benchmark::Counter((double)written, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CreateMsg)->ArgsProduct({{0, 1, 2}, {10000}})->Unit(benchmark::kMillisecond);

// 1000 topics of 20 messages; the only unread message is in the last topic.
void Build1000Topics() {
  FreshBase();
  HCONF c = nullptr;
  for (int i = 0; i < 1000; ++i) {
    // Starts a new conference for every 50 topics, 20 in all. It holds for i = 0 as well, so c is
    // set before its first use.
    if (i % 50 == 0) {
      char name[16];
      snprintf(name, sizeof name, "Conf%03d", i / 50);
      c = CREATECONFERENCE(name);
    }
    char tn[16];
    snprintf(tn, sizeof tn, "Topic%04d", i);
    HTOPIC t = CREATETOPIC(c, tn);
    for (DWORD n = 1; n <= 20; ++n) {
      HMSG m;
      CREATEMSG(t, &m, n, 0, "", "a", "", nullptr, nullptr, "text\r\n", 6);
      if (i != 999 || n != 20) MARKMSGREAD(m, 1);
    }
  }
  SaveDatabase();
}

void BM_NextUnreadInLastOf1000Topics(benchmark::State& state) {
  Build1000Topics();
  for (auto _ : state) {
    // A cleared position makes every search start from the same place, so none continues from the
    // message found before.
    CURMSG cur{};
    if (!GETNEXTUNREADMSG(&cur, MO_REFERENCE) || cur.hMsg->rec.dwNumber != 20) state.SkipWithError("not found");
    state.PauseTiming();
    SweepIdleTopics();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NextUnreadInLastOf1000Topics)->Unit(benchmark::kMicrosecond);

void BM_SaveDatabase1000Topics(benchmark::State& state) {
  Build1000Topics();
  for (auto _ : state) {
    // Set in every round, so that each save is asked to write a changed index.
    fDatabaseDirty = TRUE;
    if (!SaveDatabase()) state.SkipWithError("save failed");
  }
  state.counters["bytes_written"] = (double)fs::file_size(DataHost("DATABASE.DAT"));
}
BENCHMARK(BM_SaveDatabase1000Topics)->Unit(benchmark::kMicrosecond);

void BM_LoadDatabase1000Topics(benchmark::State& state) {
  Build1000Topics();
  for (auto _ : state) {
    state.PauseTiming();
    // Freeing is kept out of the timing, which covers the load alone.
    FreeDatabase();
    state.ResumeTiming();
    if (!LoadDatabase()) state.SkipWithError("load failed");
  }
  state.counters["bytes_read"] = (double)fs::file_size(DataHost("DATABASE.DAT"));
}
BENCHMARK(BM_LoadDatabase1000Topics)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  gRoot = fs::temp_directory_path().string() + "/tivor_msgbase_bench_" + std::to_string(getpid());
  fs::create_directories(gRoot + "/c/TIVOR/DATA");
  setenv("TIVOR_CONFIG", (gRoot + "/platform.ini").c_str(), 1);
  setenv("TIVOR_DRIVE_C", (gRoot + "/c").c_str(), 1);
  platform::config::Reload();
  platform::dos::ResetForTests();
  strcpy(szDataDir, "C:\\TIVOR\\DATA");
  fAutoMode = TRUE;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeDatabase();
  fs::remove_all(gRoot);
  return 0;
}
