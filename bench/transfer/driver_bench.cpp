// ZMODEM over the program's own line: TVCOMM16 on the comm API, the transfer host's
// driver line, files through the DOS layer's drive C:, against sz -> rz on the same
// kind of pty.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "tests/doubles/linekit.h"
#include "lrzsz_pair.h"
#include "tests/session/zmodem/harness.h"
#include "tests/support/standin.h"
#include "session/transfer.h"
#include "session/transferhost.h"
#include "tvcomm16/tvcomm16.h"
#include "session/zmodem.h"

namespace {

using Clock = std::chrono::steady_clock;
using zmtest::Bytes;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void NoStatus(const TRANSFERSTATUS*, UINT) {}
void NoInTransfer(BOOL) {}
void NoGauge(HWND, int) {}

struct Setup {
  zmtest::TempDir dir;
  std::string drive;
  Bytes data;
  bool ok = false;
  Setup() {
    setenv("TIVOR_SCREEN", "headless", 0);
    tivortest::StartPlatform("transfer_driver_bench");
    std::string why;
    if (tivortest::LoadTvcomm(why) < 32) return;
    drive = dir / "c";
    for (const char* d : {"", "/SRC", "/DL", "/RZ"}) mkdir((drive + d).c_str(), 0755);
    setenv("TIVOR_DRIVE_C", drive.c_str(), 1);
    setenv("TIVOR_CONFIG", (dir / "platform.ini").c_str(), 1);
    platform::config::Reload();
    platform::dos::ResetForTests();
    _getdrive();
    _chdir("C:\\");
    data = zmtest::RandomBytes(8 << 20, 11);
    zmtest::WriteFile(drive + "/SRC/bench.bin", data);
    static TRANSFERHOST shell{};
    shell.ShowStatus = NoStatus;
    shell.SetInTransfer = NoInTransfer;
    shell.SetGauge = NoGauge;
    TransferUseProgramServices(&shell);
    ZMSETTINGS st{};
    std::snprintf(st.szDownloadDir, sizeof st.szDownloadDir, "C:\\DL");
    st.dwBaudRate = 115200;
    st.fConnectRun = TRUE;
    st.dwCharTimeout = 10000;
    ZmodemSetSettings(&st);
    ok = true;
  }
};

Setup& S() {
  static Setup s;
  return s;
}

// One transfer over a fresh socat pair, the program's port on one end.
double OursSeconds(bool send) {
  linekit::SocatPair pair(S().dir.path);
  if (!pair.Ok()) return -1;
  setenv("TIVOR_PORTS_COM3", pair.A().c_str(), 1);
  platform::config::Reload();
  int id = TVC_OPENCONNECTION(0, "COM3", 57600, FALSE);
  if (id < 0) return -1;
  // Held so that the peer's last bytes are not lost in the hang-up when it exits.
  int holder = linekit::OpenRaw(pair.B());
  std::system(
      ("rm -f '" + S().drive + "/DL/BENCH.BIN' '" + S().drive + "/RZ/bench.bin' '" + S().drive + "/RZ/BENCH.BIN'")
          .c_str());
  double t = -1;
  auto t0 = Clock::now();
  if (send) {
    zmtest::Peer rz("exec rz -q -y <" + pair.B() + " >" + pair.B() + " 2>/dev/null", S().drive + "/RZ");
    // Timed to our closing "OO", as sz is timed in the peers' run: rz's own exit
    // is no part of the transfer.
    bool sent = ZmodemSend(0, id, "C:\\SRC\\BENCH.BIN", 0) == 1;
    double tSent = Seconds(t0);
    if (sent && rz.Wait(60000) == 0) {
      t = tSent;
      // rz may keep the upper-case DOS name or lower-case it.
      if (zmtest::ReadFile(S().drive + "/RZ/bench.bin") != S().data &&
          zmtest::ReadFile(S().drive + "/RZ/BENCH.BIN") != S().data)
        t = -1;
    }
  } else {
    // As from the service: its next prompt follows the transfer at once, which
    // is what ends the closing exchange when the sender's "OO" is lost in its exit.
    zmtest::Peer sz(
        "exec sh -c 'sz -q bench.bin; printf \"\\r\\nM: \"' <" + pair.B() + " >" + pair.B() + " 2>/dev/null",
        S().drive + "/SRC");
    // Up to the sender's "**" ZDLE, as the terminal reads before a download.
    int state = 0;
    while (state < 3 && Seconds(t0) < 20) {
      BYTE c;
      if (!TVC_READCHAR(0, id, &c)) {
        PlatformWaitComm(id, 100);
        continue;
      }
      state = c == '*' ? (state < 2 ? state + 1 : 2) : (c == 0x18 && state == 2) ? 3 : 0;
    }
    if (state == 3 && ZmodemReceive(0, id, nullptr, TRUE) == 1 && sz.Wait(60000) == 0) {
      t = Seconds(t0);
      if (zmtest::ReadFile(S().drive + "/DL/BENCH.BIN") != S().data) t = -1;
    }
  }
  TVC_CLOSECONNECTION(0, id);
  if (holder >= 0) ::close(holder);
  return t;
}

void Zmodem(benchmark::State& state, bool send) {
  if (!S().ok) {
    state.SkipWithError("TVCOMM16 did not load");
    return;
  }
  lrzszpair::CompareWithLrzsz(
      state, S().data.size(), [&] { return OursSeconds(send); },
      [] { return lrzszpair::LrzszSeconds(S().drive + "/SRC", S().drive + "/RZ", "bench.bin", S().data); });
}

void DriverReceiveVsSzRz(benchmark::State& state) { Zmodem(state, false); }
void DriverSendVsSzRz(benchmark::State& state) { Zmodem(state, true); }

BENCHMARK(DriverReceiveVsSzRz)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DriverSendVsSzRz)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The module stand-in for TIVOR comes from the test support library.
BENCHMARK_MAIN();
