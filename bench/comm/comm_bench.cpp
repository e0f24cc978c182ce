// Moves a payload through the comm API and through socat over the same path:
//   pty: our port on one end of a socat pty pair, the other end read/written raw;
//   tcp: the TELNET port (telnet and raw) to a loopback listener.
// The socat runs copy the same payload from a file into the same path, so the
// ratio of the two rates is the cost of the comm layer against a plain copier.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/comm/comm_internal.h"
#include "platform/core/config.h"
#include "tests/doubles/linekit.h"
#include "win/comm.h"

namespace {

constexpr size_t kPayload = 8 << 20;

const std::string& Payload() {
  static std::string p = [] {
    std::string s(kPayload, '\0');
    uint32_t x = 12345;
    for (auto& c : s) {
      x = x * 1103515245 + 12345;
      c = char(x >> 16);
    }
    return s;
  }();
  return p;
}

// Reads n bytes from a raw descriptor as fast as they come.
size_t Drain(int fd, size_t n) {
  std::vector<char> buf(65536);
  size_t got = 0;
  while (got < n && linekit::WaitReadable(fd, 5000)) {
    ssize_t r = ::read(fd, buf.data(), std::min(buf.size(), n - got));
    if (r > 0)
      got += size_t(r);
    else if (r == 0)
      break;
  }
  return got;
}

// WriteComm on id, the far end read raw on fd, in one thread.
size_t SendThroughComm(int id, int fd, const std::string& data, size_t expect) {
  size_t sent = 0, got = 0;
  std::vector<char> buf(65536);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  while (got < expect) {
    if (sent < data.size()) {
      int r = WriteComm(id, data.data() + sent, int(std::min<size_t>(8192, data.size() - sent)));
      sent += size_t(r < 0 ? -r : r);
      if (r < 0) GetCommError(id, nullptr);
    }
    pollfd p[2] = {{fd, POLLIN, 0}, {platform::comm::HostFd(id), short(sent < data.size() ? POLLOUT : 0), 0}};
    ::poll(p, 2, 1000);
    while (true) {
      ssize_t r = ::read(fd, buf.data(), buf.size());
      if (r <= 0) break;
      got += size_t(r);
    }
    if (sent == data.size()) GetCommError(id, nullptr);  // drain the transmit queue
  }
  return got;
}

// The far end written raw on fd, ReadComm on id.
size_t ReceiveThroughComm(int id, int fd, const std::string& data, size_t expect) {
  size_t sent = 0, got = 0;
  std::vector<char> buf(8192);
  int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  while (got < expect) {
    if (sent < data.size()) {
      ssize_t w = ::write(fd, data.data() + sent, std::min<size_t>(65536, data.size() - sent));
      if (w > 0) sent += size_t(w);
    }
    int r = ReadComm(id, buf.data(), int(buf.size()));
    r = r < 0 ? -r : r;
    got += size_t(r);
    if (r == 0) {
      pollfd p{platform::comm::HostFd(id), POLLIN, 0};
      ::poll(&p, 1, sent < data.size() ? 0 : 1000);
    }
  }
  return got;
}

std::string PayloadFile(const linekit::TempDir& dir) {
  std::string f = dir.File("payload.bin");
  std::ofstream(f, std::ios::binary) << Payload();
  return f;
}

void Report(benchmark::State& state, size_t bytes) { state.SetBytesProcessed(int64_t(bytes)); }

void BM_PtyWriteComm(benchmark::State& state) {
  linekit::TempDir dir;
  linekit::SocatPair pair(dir.Path());
  setenv("TIVOR_PORTS_COM5", pair.A().c_str(), 1);
  platform::config::Reload();
  int id = OpenComm("COM5", 8192, 8192);
  int peer = linekit::OpenRaw(pair.B());
  if (id < 0 || peer < 0) {
    state.SkipWithError("cannot open the pty pair");
    return;
  }
  size_t total = 0;
  for (auto _ : state) total += SendThroughComm(id, peer, Payload(), Payload().size());
  Report(state, total);
  CloseComm(id);
  ::close(peer);
}

void BM_PtyReadComm(benchmark::State& state) {
  linekit::TempDir dir;
  linekit::SocatPair pair(dir.Path());
  setenv("TIVOR_PORTS_COM5", pair.A().c_str(), 1);
  platform::config::Reload();
  int id = OpenComm("COM5", 8192, 8192);
  int peer = linekit::OpenRaw(pair.B());
  if (id < 0 || peer < 0) {
    state.SkipWithError("cannot open the pty pair");
    return;
  }
  size_t total = 0;
  for (auto _ : state) total += ReceiveThroughComm(id, peer, Payload(), Payload().size());
  Report(state, total);
  CloseComm(id);
  ::close(peer);
}

void BM_PtySocatCopy(benchmark::State& state) {
  linekit::TempDir dir;
  linekit::SocatPair pair(dir.Path());
  std::string file = PayloadFile(dir);
  int peer = linekit::OpenRaw(pair.B());
  size_t total = 0;
  for (auto _ : state) {
    linekit::Child copier({"socat", "-u", "OPEN:" + file, pair.A() + ",raw,echo=0"});
    total += Drain(peer, Payload().size());
    copier.Wait(5000);
  }
  Report(state, total);
  ::close(peer);
}

void TcpComm(benchmark::State& state, bool raw, bool receive) {
  linekit::Listener l;
  setenv("TIVOR_TELNET_PORT", std::to_string(l.Port()).c_str(), 1);
  setenv("TIVOR_TELNET_RAW", raw ? "1" : "0", 1);
  platform::config::Reload();
  int id = OpenComm("TELNET", 8192, 8192);
  int peer = l.Accept();
  if (id < 0 || peer < 0) {
    state.SkipWithError("cannot connect");
    return;
  }
  if (!raw) {
    // Agree to binary both ways so that only IAC doubling remains.
    linekit::ReadN(peer, 6, 2000);
    linekit::WriteAll(peer, std::string("\xff\xfd\x00\xff\xfb\x00", 6));
  }
  // In telnet mode every 0xFF travels twice on the wire.
  std::string wire;
  if (!raw && !receive)
    for (char c : Payload()) {
      wire += c;
      if (c == '\xff') wire += c;
    }
  size_t total = 0;
  for (auto _ : state) {
    if (receive) {
      const std::string& send = Payload();
      std::string escaped;
      if (!raw)
        for (char c : send) {
          escaped += c;
          if (c == '\xff') escaped += c;
        }
      total += ReceiveThroughComm(id, peer, raw ? send : escaped, send.size());
    } else {
      // Counted as payload bytes, though more cross the wire.
      SendThroughComm(id, peer, Payload(), raw ? Payload().size() : wire.size());
      total += Payload().size();
    }
  }
  Report(state, total);
  CloseComm(id);
  ::close(peer);
}

void BM_TcpRawWriteComm(benchmark::State& s) { TcpComm(s, true, false); }
void BM_TcpRawReadComm(benchmark::State& s) { TcpComm(s, true, true); }
void BM_TelnetWriteComm(benchmark::State& s) { TcpComm(s, false, false); }
void BM_TelnetReadComm(benchmark::State& s) { TcpComm(s, false, true); }

void BM_TcpSocatCopy(benchmark::State& state) {
  linekit::TempDir dir;
  std::string file = PayloadFile(dir);
  linekit::Listener l;
  size_t total = 0;
  for (auto _ : state) {
    linekit::Child copier({"socat", "-u", "OPEN:" + file, "TCP:127.0.0.1:" + std::to_string(l.Port())});
    int peer = l.Accept();
    total += Drain(peer, Payload().size());
    ::close(peer);
    copier.Wait(5000);
  }
  Report(state, total);
}

}  // namespace

BENCHMARK(BM_PtyWriteComm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PtyReadComm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PtySocatCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TcpRawWriteComm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TcpRawReadComm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TelnetWriteComm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TelnetReadComm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TcpSocatCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
