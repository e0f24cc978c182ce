// A 100-page text document printed to PDF: pages per second and the file's size.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <windows.h>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/print/printer.h"
#include "platform/testkit/user_kit.h"

namespace {

// Builds a throwaway drive C: whose WIN.INI names a PDF printer, points the platform at it and
// prints the same 100 pages through GDI once an iteration. Font and device context creation, the
// size check and the file's removal all fall inside the timed loop. The environment is set before
// the configuration is reloaded, and cleared and reloaded again before the folder goes.
void BM_Print100Pages(benchmark::State& st) {
  char tmpl[] = "/tmp/tivor-prbench-XXXXXX";
  if (!mkdtemp(tmpl)) return;
  std::string dir = tmpl;
  std::filesystem::create_directories(dir + "/c/WINDOWS");
  std::ofstream(dir + "/c/WINDOWS/WIN.INI")
      << "[windows]\ndevice=PDF Printer,PDF,FILE:\n[devices]\nPDF Printer=PDF,FILE:\n";
  setenv("TIVOR_DRIVE_C", (dir + "/c").c_str(), 1);
  setenv("TIVOR_PRINTER_FOLDER", (dir + "/out").c_str(), 1);
  platform::config::Reload();
  platform::dos::ResetForTests();
  testkit::UserSession session;
  double bytes = 0;
  for (auto _ : st) {
    HDC dc = CreateDC("PDF", "PDF Printer", "FILE:", nullptr);
    HFONT font = CreateFont(-50, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_MODERN, "Courier New");
    DOCINFO di{sizeof(DOCINFO), "bench", nullptr};
    StartDoc(dc, &di);
    for (int page = 0; page < 100; ++page) {
      StartPage(dc);
      HGDIOBJ old = SelectObject(dc, font);
      for (int line = 0; line < 60; ++line) {
        char text[96];
        std::snprintf(text, sizeof text, "%03d.%02d The quick brown fox jumps over the lazy dog; message text here.",
                      page + 1, line + 1);
        // Lines step by 52 units for a 50-unit font, so the 60th starts at 59 * 52 = 3068.
        TextOut(dc, 0, line * 52, text, int(std::strlen(text)));
      }
      // Puts the old font back on each page, so that the bench font is in no device context when
      // it is deleted.
      SelectObject(dc, old);
      EndPage(dc);
    }
    EndDoc(dc);
    DeleteObject(font);
    DeleteDC(dc);
    struct stat sb;
    // The newest job is this iteration's; bytes keeps the last size read.
    if (stat(platform::print::Jobs().back().path.c_str(), &sb) == 0) bytes = double(sb.st_size);
    std::filesystem::remove(platform::print::Jobs().back().path);
  }
  st.counters["pages/s"] = benchmark::Counter(100.0 * double(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["bytes"] = bytes;
  unsetenv("TIVOR_DRIVE_C");
  unsetenv("TIVOR_PRINTER_FOLDER");
  platform::config::Reload();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Print100Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
