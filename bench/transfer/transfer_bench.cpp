// Ratios in one run: ZMODEM receive and send over a socat pty against sz -> rz on
// the same kind of pty, and extraction of a 10 MB crunched member against nomarch.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "session/arc.h"
#include "lrzsz_pair.h"
#include "tests/session/arc/testfiles.h"
#include "tests/session/zmodem/harness.h"
#include "session/transfer.h"
#include "session/zmodem.h"

namespace {

using namespace zmtest;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Setup {
  TempDir dir;
  Bytes data;
  Recorder rec;
  Setup() {
    data = RandomBytes(8 << 20, 11);
    mkdir((dir / "SRC").c_str(), 0755);
    mkdir((dir / "DL").c_str(), 0755);
    mkdir((dir / "RZ").c_str(), 0755);
    WriteFile(dir / "SRC" / "bench.bin", data);
    SetTransferFiles(testfiles::Files());
    CurrentRecorder() = &rec;
    SetTransferHost(RecordingHost());
    ZMSETTINGS st{};
    std::snprintf(st.szDownloadDir, sizeof st.szDownloadDir, "%s/DL", dir.path.c_str());
    st.dwBaudRate = 115200;
    st.fConnectRun = TRUE;
    st.dwCharTimeout = 10000;
    ZmodemSetSettings(&st);
  }
};

Setup& S() {
  static Setup s;
  return s;
}

FdLine* lineNow;

double LrzszSeconds() { return lrzszpair::LrzszSeconds(S().dir / "SRC", S().dir / "RZ", "bench.bin", S().data); }

double OursSeconds(bool send) {
  FdLine line;
  lineNow = &line;
  ZmodemSetPortLookup([](int) -> const ZMPORT* { return &lineNow->port; });
  PtyPair pty;
  if (!pty.Open(line)) return -1;
  std::system(("rm -f '" + S().dir.path + "/DL/BENCH.BIN' '" + S().dir.path + "/RZ/bench.bin'").c_str());
  auto t0 = Clock::now();
  if (send) {
    Peer rz = pty.Run("rz -q -y", S().dir / "RZ");
    std::string path = S().dir.path + "/SRC/bench.bin";
    if (ZmodemSend(0, 1, path.c_str(), 0) != 1) return -1;
    // Timed to our closing "OO", as sz is timed in the peers' run.
    double t = Seconds(t0);
    rz.Wait(60000);
    return ReadFile(S().dir / "RZ" / "bench.bin") == S().data ? t : -1;
  }
  // As from the service: its next prompt follows the transfer at once, which is
  // what ends the closing exchange when the sender's "OO" is lost in its exit.
  Peer sz = pty.Run("sh -c 'sz -q bench.bin; printf \"\\r\\nM: \"'", S().dir / "SRC");
  if (!WaitForSenderPrompt(line.fd) || ZmodemReceive(0, 1, nullptr, TRUE) != 1) return -1;
  sz.Wait(60000);
  double t = Seconds(t0);
  return ReadFile(S().dir / "DL" / "BENCH.BIN") == S().data ? t : -1;
}

void Zmodem(benchmark::State& state, bool send) {
  lrzszpair::CompareWithLrzsz(
      state, S().data.size(), [&] { return OursSeconds(send); }, [] { return LrzszSeconds(); });
}

void ZmodemReceiveVsSzRz(benchmark::State& state) { Zmodem(state, false); }
void ZmodemSendVsSzRz(benchmark::State& state) { Zmodem(state, true); }

BENCHMARK(ZmodemReceiveVsSzRz)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ZmodemSendVsSzRz)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A 10 MB member that arc crunches (method 8): extraction in memory against
// nomarch writing to /dev/null.
void ArcCrunchedVsNomarch(benchmark::State& state) {
  static std::string archive;
  static DWORD orig = 0;
  if (archive.empty()) {
    Bytes text;
    const char* words[] = {"conference ", "topic ", "reply ", "message ", "thread\r\n", "the ", "Vab "};
    std::mt19937 rng(3);
    while (text.size() < (10u << 20)) {
      const char* w = words[rng() % 7];
      text.insert(text.end(), w, w + strlen(w));
      if (rng() % 5 == 0) text.push_back(char('a' + rng() % 26));
    }
    WriteFile(S().dir / "scratchp.dat", text);
    std::system(("cd '" + S().dir.path + "' && arc a big.arc scratchp.dat >/dev/null").c_str());
    archive = S().dir / "big.arc";
    orig = DWORD(text.size());
  }
  Bytes a = ReadFile(archive);
  ARCHEADER h{};
  if (!ParseArcHeader(a.data(), DWORD(a.size()), &h) || h.bMethod != 8) {
    state.SkipWithError("arc did not crunch the member");
    return;
  }
  double ours = 0, peer = 0;
  for (auto _ : state) {
    DWORD total = 0;
    auto t0 = Clock::now();
    int r = UnpackArcBuffer(
        a.data(), DWORD(a.size()),
        [](void* u, const BYTE*, DWORD cb) -> BOOL {
          *static_cast<DWORD*>(u) += cb;
          return TRUE;
        },
        &total, nullptr);
    double o = Seconds(t0);
    if (!r || total != orig) {
      state.SkipWithError("extraction failed");
      return;
    }
    t0 = Clock::now();
    std::system(("nomarch -p '" + archive + "' >/dev/null 2>&1").c_str());
    peer += Seconds(t0);
    ours += o;
    state.SetIterationTime(o);
  }
  state.counters["ours_MBps"] = double(orig) / (1 << 20) * double(state.iterations()) / ours;
  state.counters["nomarch_MBps"] = double(orig) / (1 << 20) * double(state.iterations()) / peer;
  state.counters["ratio"] = peer / ours;  // > 1 is the goal
}
BENCHMARK(ArcCrunchedVsNomarch)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
