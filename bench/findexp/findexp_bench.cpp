// Find and export over a generated base of 200,000 messages with 100 MB of text
// (10 conferences of 10 topics of 2,000 messages of 500 bytes), each against the
// plain tool over the same .TXT files in the same run: grep -c for the text search,
// cat into a file for the export.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "msgbase/records.h"
#include "msgbase/texts.h"
#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "views/exportmsg.h"
#include "views/findmsg.h"

namespace {

namespace fs = std::filesystem;

std::string gRoot;
std::string Data() { return gRoot + "/c/TIVOR/DATA"; }
std::string Host(std::string name) {
  for (char& c : name) c = (char)toupper((unsigned char)c);
  return Data() + "/" + name;
}
std::vector<std::string> gTxtFiles;

constexpr int kConfs = 10, kTopics = 10;
constexpr DWORD kMsgs = 2000;
constexpr size_t kTextLen = 500;

const char* const kWords[] = {"the",     "message", "vab",   "topic", "reply", "about", "modem", "line",
                              "weather", "market",  "price", "code",  "Cat",   "dog",   "river", "table"};

// Writes a topic's .THD and .TXT directly (the generator is not what is measured).
void FillTopic(HTOPIC t, std::mt19937& rng) {
  std::string base = Host(t->rec.szFileName);
  std::ofstream txt(base + ".TXT", std::ios::binary | std::ios::app);
  std::ofstream thd(base + ".THD", std::ios::binary);
  DWORD off = (DWORD)TXTHEADER_SIZE;
  std::vector<BYTE> rec(THDREC_SIZE);
  for (DWORD i = 1; i <= kMsgs; ++i) {
    std::string text;
    while (text.size() < kTextLen - 2) {
      text += kWords[rng() % 16];
      text += (rng() % 12 == 0) ? "\r\n" : " ";
    }
    text.resize(kTextLen - 2);
    text += "\r\n";
    THDREC r;
    memset(&r, 0, sizeof r);
    r.dwNumber = i;
    snprintf(r.szTitle, sizeof r.szTitle, "title %u", (unsigned)i);
    snprintf(r.szAuthor, sizeof r.szAuthor, "user%u", unsigned(rng() % 50));
    r.wDate = WORD(((14 + rng() % 10) << 9) | ((1 + rng() % 12) << 5) | (1 + rng() % 28));
    r.wAttr = MA_READ;
    r.dwTextOffset = off;
    r.dwTextLength = (DWORD)text.size();
    r.dwThdPos = (i - 1) * (DWORD)THDREC_SIZE;
    WriteThdRec(rec.data(), &r);
    thd.write((const char*)rec.data(), (std::streamsize)rec.size());
    txt.write(text.data(), (std::streamsize)text.size());
    off += (DWORD)text.size();
  }
  t->rec.dwMsgs = kMsgs;
  t->rec.dwFirst = 1;
  t->rec.dwLast = kMsgs;
  fDatabaseDirty = TRUE;
  gTxtFiles.push_back(base + ".TXT");
}

void BuildBase() {
  std::mt19937 rng(42);
  for (int c = 0; c < kConfs; ++c) {
    HCONF conf = CREATECONFERENCE(("conf" + std::to_string(c)).c_str());
    for (int k = 0; k < kTopics; ++k) FillTopic(CREATETOPIC(conf, ("topic" + std::to_string(k)).c_str()), rng);
  }
  SaveDatabase();
  FreeDatabase();
  LoadDatabase();
}

std::string FileList() {
  std::string s;
  for (const std::string& f : gTxtFiles) s += " '" + f + "'";
  return s;
}

double TimeShell(const std::string& cmd) {
  auto t0 = std::chrono::steady_clock::now();
  if (std::system(cmd.c_str()) != 0) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void LoadEveryTopic() {
  for (HCONF c = lpFirstConf; c; c = c->lpNext)
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) LoadTopicMsgs(t, TRUE);
}

void Criteria(const char* text, const char* author) {
  FindCriteria = FINDCRITERIA{};
  lstrcpyn(FindCriteria.szText, text, sizeof FindCriteria.szText);
  lstrcpyn(FindCriteria.szAuthor, author, sizeof FindCriteria.szAuthor);
  FindCriteria.wDateTo = 0xFFFF;
}

// A word no text holds: every text of the base is searched.
void BM_FindWordInAllTexts(benchmark::State& state) {
  double grep = 0;
  for (auto _ : state) {
    Criteria("zebraquux", "");
    StartFindSearch();
    if (FindInMessages(0) != 0) state.SkipWithError("found a word that is not there");
    state.PauseTiming();
    grep = TimeShell("grep -c zebraquux" + FileList() + " > /dev/null; true");
    state.ResumeTiming();
  }
  state.counters["grep_ms"] = grep;
  state.SetBytesProcessed(int64_t(state.iterations()) * kConfs * kTopics * kMsgs * kTextLen);
}
BENCHMARK(BM_FindWordInAllTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

// An author nobody is: every message's header is looked at, no text is read.
void BM_FindByAuthor(benchmark::State& state) {
  for (auto _ : state) {
    Criteria("", "nobody");
    StartFindSearch();
    if (FindInMessages(0) != 0) state.SkipWithError("found an author that is not there");
  }
}
BENCHMARK(BM_FindByAuthor)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first author search of a session: every topic is unloaded, and the search
// reads each one's .THD on the way.
void BM_FirstFindByAuthor(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    EndFindSearch();
    for (HCONF c = lpFirstConf; c; c = c->lpNext)
      for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) UnloadTopicMsgs(t);
    Criteria("", "nobody");
    StartFindSearch();
    state.ResumeTiming();
    if (FindInMessages(0) != 0) state.SkipWithError("found an author that is not there");
  }
  LoadEveryTopic();
}
BENCHMARK(BM_FirstFindByAuthor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// What every search that must make the messages pays: each topic loaded from its
// .THD, all of them at once.
void BM_LoadEveryTopic(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    EndFindSearch();
    for (HCONF c = lpFirstConf; c; c = c->lpNext)
      for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) UnloadTopicMsgs(t);
    state.ResumeTiming();
    LoadEveryTopic();
  }
}
BENCHMARK(BM_LoadEveryTopic)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_ExportEverything(benchmark::State& state) {
  std::string out = gRoot + "/c/ALL.TXT";
  double cat = 0;
  for (auto _ : state) {
    ExportSettings = EXPORTSETTINGS{"C:\\ALL.TXT", FALSE, EXM_ALL, "", "", 0, 0, "", 0, 0xFFFF};
    DWORD n = 0;
    if (RunExport(0, nullptr, &n) != EXR_DONE || n != kConfs * kTopics * kMsgs) state.SkipWithError("export failed");
    state.PauseTiming();
    fs::remove(out);
    cat = TimeShell("cat" + FileList() + " > '" + gRoot + "/c/CAT.TXT'");
    fs::remove(gRoot + "/c/CAT.TXT");
    state.ResumeTiming();
  }
  state.counters["cat_ms"] = cat;
}
BENCHMARK(BM_ExportEverything)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  gRoot = fs::temp_directory_path().string() + "/tivor_findexp_bench_" + std::to_string(getpid());
  fs::create_directories(Data());
  setenv("TIVOR_CONFIG", (gRoot + "/platform.ini").c_str(), 1);
  setenv("TIVOR_DRIVE_C", (gRoot + "/c").c_str(), 1);
  setenv("TIVOR_SCREEN", "headless", 1);
  platform::config::Reload();
  platform::dos::ResetForTests();
  strcpy(szDataDir, "C:\\TIVOR\\DATA");
  fAutoMode = TRUE;
  LoadDatabase();
  BuildBase();
  // The first search meets every topic unloaded, as the first press of a session does.
  Criteria("", "nobody");
  StartFindSearch();
  rusage u0, u1;
  getrusage(RUSAGE_SELF, &u0);
  auto t0 = std::chrono::steady_clock::now();
  FindInMessages(0);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  getrusage(RUSAGE_SELF, &u1);
  printf("first author search of the session: %.0f ms, %ld page faults\n", ms, u1.ru_minflt - u0.ru_minflt);
  EndFindSearch();
  // The other searches run over a base whose topics are loaded, as after a session's
  // first text search.
  t0 = std::chrono::steady_clock::now();
  LoadEveryTopic();
  printf("first load of every topic of the session: %.0f ms\n",
         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EndFindSearch();
  FreeDatabase();
  fs::remove_all(gRoot);
  return 0;
}
