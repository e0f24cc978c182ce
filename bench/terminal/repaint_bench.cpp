// The terminal window receiving at full speed over a pty: a writer pushes a stream
// of text and colour sequences into the far end of a socat pty pair while the
// message loop runs. Reported: bytes per second through the window, and how many
// paints and line notifications it took, so that paints can be seen to follow the
// loop's idle moments (frames), not the bytes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/core/config.h"
#include "platform/core/loop.h"
#include "tests/doubles/linekit.h"
#include "msgbase/texts.h"
#include "session/commsettings.h"
#include "session/sessionstate.h"
#include "session/terminal.h"
#include "platform/testkit/user_kit.h"

namespace {

// Opens the real terminal window inside a minimal MDI frame and floods its port from a second
// thread while this thread runs the message loop. Each iteration ends once the terminal's own byte
// count has grown by the payload's size, and a message spy counts the paints and line
// notifications on the way. The port setting, the comm library, the frame and the MDI client must
// be in place before the terminal window opens.
LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// Still 0 while the frame is being created, so FrameProc passes no client for those first
// messages.
HWND g_client = 0;
LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefFrameProc(h, g_client, msg, wp, lp); }

std::string Payload(size_t n) {
  std::string s;
  // A fixed seed makes the same stream in every run. About a quarter of the lines open with a
  // colour from 31 to 37, and the final resize may cut the last line short.
  uint32_t x = 7;
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    if ((x >> 16) % 4 == 0) s += "\x1b[" + std::to_string(31 + (x >> 20) % 7) + "m";
    s += "line of received text from the service, number " + std::to_string(x % 100000) + "\x1b[0m\r\n";
  }
  s.resize(n);
  return s;
}

void BM_WindowReceivingOverPty(benchmark::State& state) {
  linekit::TempDir dir;
  linekit::SocatPair pair(dir.Path());
  if (!pair.Ok()) {
    state.SkipWithError("no socat pty pair");
    return;
  }
  setenv("TIVOR_PORTS_COM3", pair.A().c_str(), 1);
  platform::config::Reload();
  PlatformSetCurrentTaskForTests(0);
  testkit::UserSession session;
  // Static, so the library is loaded once for both payload sizes; a handle below 32 is an error
  // code.
  static HINSTANCE hComm = LoadLibrary((linekit::BinDir() + "/TVCOMM16.DLL").c_str());
  if (hComm < 32) {
    state.SkipWithError("TVCOMM16 does not load");
    return;
  }
  hInst = GetModuleHandle("TIVOR");
  WNDCLASS wc{};
  wc.hInstance = hInst;
  wc.lpfnWndProc = FrameProc;
  wc.lpszClassName = "bench_frame";
  RegisterClass(&wc);
  hwndFrame = CreateWindow("bench_frame", "Tivor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 700, 480,
                           0, 0, hInst, nullptr);
  // No window menu, and child windows numbered from 0xFF00.
  CLIENTCREATESTRUCT ccs{0, 0xFF00};
  RECT rc;
  GetClientRect(hwndFrame, &rc);
  hwndMDIClient = g_client = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, rc.right,
                                          rc.bottom, hwndFrame, HMENU(1), hInst, &ccs);
  std::strcpy(szCommPort, "COM3");
  wBaudRate = 57600;
  ReadTerminalSettings();
  if (OpenTerminalWindow(hwndMDIClient, TRUE) < 0) {
    state.SkipWithError("the terminal does not open");
    return;
  }
  int peerFd = linekit::OpenRaw(pair.B());
  const size_t n = size_t(state.range(0));
  std::string data = Payload(n);
  int64_t paints = 0, notices = 0, bytes = 0;
  for (auto _ : state) {
    testkit::MessageSpy spy;
    spy.Watch(hwndTerminal);
    // The count runs on across iterations, so the target is relative: with 1 MB payloads the
    // second iteration waits for 1,048,576 more than the first one reached.
    DWORD target = tsTerminal.cbWritten + DWORD(n);
    // Needs its own thread: a pty buffers far less than the payload, so a write from this thread
    // would block with nobody reading.
    std::thread writer([&] { linekit::WriteAll(peerFd, data); });
    while (tsTerminal.cbWritten < target) {
      testkit::Pump();
      platform::loop::RunOnce(1);
    }
    writer.join();
    // Forces out a paint still pending, so that it is counted in this iteration.
    UpdateWindow(hwndTerminal);
    paints += spy.Count(hwndTerminal, WM_PAINT);
    notices += spy.Count(hwndTerminal, WM_COMMNOTIFY);
    bytes += int64_t(n);
  }
  state.SetBytesProcessed(bytes);
  state.counters["paints"] = benchmark::Counter(double(paints), benchmark::Counter::kAvgIterations);
  state.counters["notices"] = benchmark::Counter(double(notices), benchmark::Counter::kAvgIterations);
  // With no paint at all the divisor is 1, which avoids a division by zero.
  state.counters["bytes_per_paint"] = double(bytes) / double(paints ? paints : 1);
  close(peerFd);
  SendMessage(hwndTerminal, WM_CLOSE, 0, 0);
  testkit::Pump();
  unsetenv("TIVOR_PORTS_COM3");
  platform::config::Reload();
}
BENCHMARK(BM_WindowReceivingOverPty)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
