// The Open dialog listing a folder of 5,000 files, from GetOpenFileName to the
// dialog shown with its lists filled, and cancelled.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <commdlg.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/testkit/commdlg_kit.h"

namespace {

// Maps a temporary directory of small files as drive D and times GetOpenFileName on it. The script
// is set up before each call because the modal dialog returns only once it has ended: it counts
// the list's rows, then presses Cancel. The drive variable is set first, then config and DOS state
// are reloaded, and the same reloads follow its removal.
void BM_OpenDialog5000Files(benchmark::State& st) {
  char tmpl[] = "/tmp/tivor-cdbench-XXXXXX";
  if (!mkdtemp(tmpl)) return;
  std::string dir = tmpl;
  for (int i = 0; i < 5000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/F%05d.TXT", i);
    std::ofstream(dir + name) << "x";
  }
  setenv("TIVOR_DRIVE_D", dir.c_str(), 1);
  platform::config::Reload();
  platform::dos::ResetForTests();
  testkit::UserSession session;
  int listed = 0;
  for (auto _ : st) {
    testkit::ModalScript script;
    testkit::Look(script, [&](HWND dlg) { listed = int(SendDlgItemMessage(dlg, lst1, LB_GETCOUNT, 0, 0)); });
    testkit::Press(script, IDCANCEL);
    char file[128] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    // Pairs of label and pattern, each ended by a NUL; the literal's own terminator supplies the
    // closing empty string.
    ofn.lpstrFilter = "Text\0*.txt\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = "D:\\";
    GetOpenFileName(&ofn);
  }
  st.counters["files"] = listed;
  unsetenv("TIVOR_DRIVE_D");
  platform::config::Reload();
  platform::dos::ResetForTests();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OpenDialog5000Files)->Unit(benchmark::kMillisecond);

}  // namespace
