// MOOND1 over a generated Moondial folder of 100,000 messages (20 sub-folders of five
// message files, one topic each), imported into an empty base through the filter's own
// dialog, bound to this stand-in program's message base by ordinal.
// Counter: messages per second.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <windows.h>

#include <tivor.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/testkit/user_kit.h"
#include "res/import.h"
#include "shell/controls/controls.h"
#include "win/host.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
// Times a complete import by a filter module that calls back into this program's message base
// through the export table below. Before the benchmark runs, main points drive C at a temporary
// folder, starts the platform, loads the filter and generates the input once. Each iteration then
// empties the base, queues the answers to the filter's dialog and calls Import. The messages
// stored are counted afterwards, so an incomplete import is reported as an error rather than as a
// fast time.
MODULE_EXPORTS_BEGIN(aBenchExports)
MODULE_EXPORT(1, "CREATECONFERENCE", CREATECONFERENCE)
MODULE_EXPORT(2, "OPENCONFERENCE", OPENCONFERENCE)
MODULE_EXPORT(5, "GETCONFERENCE", GETCONFERENCE)
MODULE_EXPORT(7, "GETCONFERENCENAME", GETCONFERENCENAME)
MODULE_EXPORT(8, "CREATETOPIC", CREATETOPIC)
MODULE_EXPORT(9, "OPENTOPIC", OPENTOPIC)
MODULE_EXPORT(17, "CREATEMSG", CREATEMSG)
MODULE_EXPORT(28, "MARKMSGREAD", MARKMSGREAD)
MODULE_EXPORT(48, "LOCKTOPIC", LOCKTOPIC)
MODULE_EXPORT(49, "UNLOCKTOPIC", UNLOCKTOPIC)
MODULE_EXPORT(96, "MARKMSGPRIORITY", MARKMSGPRIORITY)
MODULE_EXPORT(98, "CHANGEDIRECTORY", CHANGEDIRECTORY)
MODULE_EXPORTS_END
#pragma GCC diagnostic pop
MODULE_PROGRAM("TIVOR", aBenchExports, MODULE_NO_IMPORTS)

extern "C" int WINAPI CHANGEDIRECTORY(LPCHANGEDIRREC) { return 0; }

namespace {

namespace fs = std::filesystem;

// Set once in main before anything else uses it; the input, the base and the settings all lie
// under it, and it is removed at the end.
std::string gRoot;
constexpr int kFolders = 20, kFiles = 5, kPerFile = 1000;
constexpr int kMessages = kFolders * kFiles * kPerFile;

// The fixed seed makes repeated runs of one build import the same messages. The index i runs on
// across files and folders, so message numbers go from 1 to 100,000 without repeating.
void Generate() {
  std::mt19937 rng(7);
  std::string line;
  int i = 0;
  for (int f = 0; f < kFolders; ++f) {
    std::string dir = gRoot + "/c/MD/F" + std::to_string(f);
    fs::create_directories(dir);
    for (int k = 0; k < kFiles; ++k) {
      std::string base = "T" + std::to_string(k);
      std::ofstream(dir + "/" + base + ".THR");
      std::string out;
      for (int m = 0; m < kPerFile; ++m, ++i) {
        // Folder 3, file 2 gives topic 17, which the header line below names "conf01/ratopic017".
        // Ten topics share a conference, so there are 10 conferences.
        int t = f * kFiles + k;  // one topic to a message file, as the reader keeps them
        std::string text;
        DWORD counted = 0;
        // Between 4 and 12 lines, each of 20 to 69 characters.
        int lines = 4 + int(rng() % 9);
        for (int l = 0; l < lines; ++l) {
          line.assign(20 + rng() % 50, char('a' + rng() % 26));
          for (size_t c = 5; c < line.size(); c += 7) line[c] = ' ';
          text += line + "\r\n";
          // The line end counts as one character here although two are written: a line of 20 adds
          // 21 to the count and 22 bytes to the text.
          counted += DWORD(line.size() + 1);
        }
        char head[160];
        snprintf(head, sizeof head, ">>>conf%02d/%c%ctopic%03d %d user%d(%u)%dMar94 %d:%02d", t / 10, 'a' + t % 26,
                 'a' + t / 26, t, i + 1, i % 977, counted, 1 + i % 28, i % 24, i % 60);
        out += head;
        // One message in ten, such as 5, 15 and 25, has this extra field at the end of its header
        // line.
        if (i % 10 == 5) out += " c" + std::to_string(i);
        out += "\r\n" + text;
      }
      std::ofstream(dir + "/" + base, std::ios::binary) << out;
    }
  }
}

// The base in memory is released before its files are deleted, and loaded again only once the
// empty folder exists, so nothing from the previous iteration is counted in the next.
void FreshBase() {
  FreeDatabase();
  ResetEventLog();
  fs::remove_all(gRoot + "/c/TIVOR/DATA");
  fs::create_directories(gRoot + "/c/TIVOR/DATA");
  DataDirsInit();
  LoadDatabase();
}

// Loaded by main before the benchmarks run, and freed after the last of them.
HINSTANCE hFilter;

void BM_ImportMoondial(benchmark::State& state) {
  typedef int(WINAPI * IMPORTPROC)(HWND);
  IMPORTPROC lpfnImport =
      reinterpret_cast<IMPORTPROC>(reinterpret_cast<void (*)(void)>(GetProcAddress(hFilter, "Import")));
  for (auto _ : state) {
    state.PauseTiming();
    FreshBase();
    testkit::ModalScript script;
    // Queued before Import is called, because the modal dialog holds that call until it is closed.
    // The step fills in the folder and presses OK from inside the dialog.
    script.Then(MSGF_DIALOGBOX, [] {
      HWND d = GetActiveWindow();
      SetDlgItemText(d, IDC_IMP_FOLDER, "C:\\MD");
      SendMessage(d, WM_COMMAND, IDOK, 0);
      return 0;
    });
    state.ResumeTiming();
    lpfnImport(0);
    state.PauseTiming();
    DWORD stored = 0;
    for (HCONF c = lpFirstConf; c; c = c->lpNext) stored += c->dwMsgs;
    if (stored != DWORD(kMessages)) state.SkipWithError("messages missing after the import");
    state.ResumeTiming();
  }
  state.counters["msgs/s"] = benchmark::Counter(double(kMessages), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ImportMoondial)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  gRoot = fs::temp_directory_path().string() + "/tivor_filters_bench_" + std::to_string(getpid());
  fs::create_directories(gRoot + "/c");
  setenv("TIVOR_CONFIG", (gRoot + "/platform.ini").c_str(), 1);
  setenv("TIVOR_DRIVE_C", (gRoot + "/c").c_str(), 1);
  setenv("TIVOR_SCREEN", "headless", 1);
  platform::config::Reload();
  // The platform gets its own writable, null-terminated argument list, which leaves the real
  // arguments to the benchmark library.
  static char arg0[] = "filters_bench";
  static char* args[] = {arg0, nullptr};
  PlatformStart(1, args);
  _getdrive();
  strcpy(szDataDir, "C:\\TIVOR\\DATA");
  strcpy(szArchiveDir, "C:\\TIVOR\\ARCHIVE");
  HINSTANCE hInst = GetModuleHandle("TIVOR");
  RegisterGaugeClass(hInst);
  RegisterHtextClass(hInst);
  hFilter = LoadLibrary(TIVOR_BENCH_BINARY_DIR "/bin/MOOND1.CNV");
  // A module handle below 32 is an error code, not a module.
  if (hFilter < HINSTANCE(32)) {
    fprintf(stderr, "MOOND1.CNV: %s\n", ModuleLastError());
    return 1;
  }
  Generate();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeDatabase();
  FreeLibrary(hFilter);
  fs::remove_all(gRoot);
  return 0;
}
