// The wait primitives' per-byte path: ReadCommChar pumps messages and reads one
// byte through TVCOMM16's buffer, for every byte of a session.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "session/commsettings.h"
#include "platform/core/config.h"
#include "tests/doubles/linekit.h"
#include "session/sessionstate.h"
#include "tvcomm16/tvcomm16.h"
#include "session/wait.h"

namespace {

void BM_ReadCommChar(benchmark::State& state) {
  linekit::TempDir dir;
  linekit::SocatPair pair(dir.Path());
  setenv("TIVOR_PORTS_COM6", pair.A().c_str(), 1);
  platform::config::Reload();
  idSessionPort = TVC_OPENCONNECTION(0, "COM6", 57600, FALSE);
  int peer = linekit::OpenRaw(pair.B());
  if (idSessionPort < 0 || peer < 0) {
    state.SkipWithError("cannot open the pty pair");
    return;
  }
  hwndTerminal = 0;
  nReceiveTimeout = 10;
  const std::string chunk(1 << 16, 'x');
  size_t total = 0;
  for (auto _ : state) {
    // The peer keeps the line full; every byte goes through ReadCommChar.
    size_t want = 4 << 20, got = 0, sent = 0;
    while (got < want) {
      if (sent < want) {
        ssize_t w = ::write(peer, chunk.data(), chunk.size());
        if (w > 0) sent += size_t(w);
      }
      BYTE b;
      for (int i = 0; i < 4096 && got < sent; ++i) {
        if (!ReadCommChar(0, &b)) break;
        ++got;
      }
      if (nSessionState) break;
    }
    total += got;
  }
  state.SetBytesProcessed(int64_t(total));
  TVC_CLOSECONNECTION(0, idSessionPort);
  ::close(peer);
}

}  // namespace

BENCHMARK(BM_ReadCommChar)->Unit(benchmark::kMillisecond)->UseRealTime();
