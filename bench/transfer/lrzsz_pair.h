// The peers' own rate: sz -> rz through one socat pty pair, the baseline both
// transfer benchmarks compare with.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/session/zmodem/harness.h"

namespace lrzszpair {

// Seconds for sz in src to send name to rz in dest, or -1 when what arrived differs
// from data.
inline double LrzszSeconds(const std::string& src, const std::string& dest, const std::string& name,
                           const zmtest::Bytes& data) {
  using namespace zmtest;
  using Clock = std::chrono::steady_clock;
  std::vector<std::string> names;
  Peer socat = StartPtyPair(names);
  if (names.size() < 2) return -1;
  std::system(("rm -f '" + dest + "/" + name + "'").c_str());
  auto t0 = Clock::now();
  Peer rz("exec rz -q -y <" + names[0] + " >" + names[0] + " 2>/dev/null", dest);
  Peer sz("exec sz -q " + name + " <" + names[1] + " >" + names[1] + " 2>/dev/null", src);
  // The transfer is over when sz has its closing "OO" out: rz closed the file
  // before it answered the end of file. rz itself may then wait a long time in
  // its exit for output that the gone sender no longer takes; that is no part
  // of the transfer, so it is not waited for.
  sz.Wait(60000);
  double t = std::chrono::duration<double>(Clock::now() - t0).count();
  rz.Kill(SIGTERM);
  rz.Wait(5000);
  return ReadFile(dest + "/" + name) == data ? t : -1;
}

// Times ours against the peers' own rate for a file of the given size, one pair of
// runs an iteration; -1 from either ends the benchmark with an error.
inline void CompareWithLrzsz(benchmark::State& state, size_t cbFile, const std::function<double()>& ours,
                             const std::function<double()>& peers) {
  double tOurs = 0, tPeers = 0;
  for (auto _ : state) {
    double o = ours(), p = peers();
    if (o < 0 || p < 0) {
      state.SkipWithError("transfer failed");
      return;
    }
    tOurs += o, tPeers += p;
    state.SetIterationTime(o);
  }
  double mb = double(cbFile) / (1 << 20) * double(state.iterations());
  state.counters["ours_MBps"] = mb / tOurs;
  state.counters["lrzsz_MBps"] = mb / tPeers;
  state.counters["ratio"] = tPeers / tOurs;  // >= 0.8 is the goal
}

}  // namespace lrzszpair
