// One 10 MB stream of text and ANSI sequences (colours, positioning, erasing,
// scrolling) through the terminal's emulator and screen buffer, and through
// libvterm with its screen layer, in the 1 KB reads the line delivers. No painting.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

extern "C" {
#include <vterm.h>
}

#include "session/termemu.h"

namespace {

// Feeds one pseudo-random stream, in equal pieces, to two terminal implementations and reports the
// bytes per second of each. Stream builds the text at its first call, before the timed loop, and
// both benchmarks then read the same string. Each iteration creates a fresh 24 by 80 terminal,
// writes the whole stream and destroys it, so set-up and teardown are timed too.
constexpr size_t kStream = 10u << 20;
constexpr int kRead = 1024;

const std::string& Stream() {
  static std::string s = [] {
    std::string out;
    // The loop may overshoot by one line, at most 8 bytes of sequence, 11 words of 11 bytes and a
    // line end, 131 in all, so 256 spare bytes prevent a reallocation.
    out.reserve(kStream + 256);
    uint32_t x = 2024;
    auto next = [&x] {
      x = x * 1103515245u + 12345u;
      // Takes the upper half, because the low bits of such a generator repeat in short cycles.
      return x >> 16;
    };
    static const char* const kWords[] = {"conference", "topic", "message",  "Vab",  "reply",  "the",
                                         "of",         "a",     "download", "news", "thread", "unread"};
    while (out.size() < kStream) {
      // Values 4 to 9 add no sequence, so about six lines in ten are plain text.
      switch (next() % 10) {
        case 0:
          out += "\x1b[" + std::to_string(30 + next() % 8) + ";" + std::to_string(40 + next() % 8) + "m";
          break;
        case 1:
          out += "\x1b[0m";
          break;
        case 2:
          out += "\x1b[" + std::to_string(1 + next() % 24) + ";" + std::to_string(1 + next() % 80) + "H";
          break;
        case 3:
          out += "\x1b[K";
          break;
        default:
          break;
      }
      int words = 3 + int(next() % 9);
      for (int w = 0; w < words; w++) {
        out += kWords[next() % 12];
        out += ' ';
      }
      out += "\r\n";
    }
    out.resize(kStream);
    return out;
  }();
  return s;
}

void BM_TerminalEmulator(benchmark::State& state) {
  const std::string& s = Stream();
  for (auto _ : state) {
    TERMSCREEN ts{};
    ts.fAnsiSetting = TRUE;
    ts.fAutowrap = TRUE;
    ts.cClientRows = 24;
    ts.cClientCols = 80;
    TermCreate(&ts, 80, 100, MAKETERMATTR(7, 0));
    for (size_t i = 0; i < s.size(); i += kRead)
      TermWrite(&ts, reinterpret_cast<const BYTE*>(s.data() + i), int(std::min<size_t>(kRead, s.size() - i)));
    // Reading a cell of the result keeps the compiler from dropping the work.
    benchmark::DoNotOptimize(ts.lpChars[0]);
    TermDestroy(&ts);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}
BENCHMARK(BM_TerminalEmulator)->Unit(benchmark::kMillisecond);

void BM_Libvterm(benchmark::State& state) {
  const std::string& s = Stream();
  for (auto _ : state) {
    VTerm* vt = vterm_new(24, 80);
    // Bytes are taken singly, not as UTF-8.
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    for (size_t i = 0; i < s.size(); i += kRead)
      vterm_input_write(vt, s.data() + i, std::min<size_t>(kRead, s.size() - i));
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
    benchmark::DoNotOptimize(cell.chars[0]);
    vterm_free(vt);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}
BENCHMARK(BM_Libvterm)->Unit(benchmark::kMillisecond);

}  // namespace
