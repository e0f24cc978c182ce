// The comm API over a socat pty pair and over loopback TCP.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/comm/comm_internal.h"
#include "platform/core/config.h"
#include "platform/core/loop.h"
#include "tests/doubles/linekit.h"
#include "win/comm.h"
#include "win/profile.h"
#include "win/user.h"
#include "platform/dos/dos.h"

using namespace std::string_literals;

namespace {

void SetConf(const char* var, const std::string& value) {
  setenv(var, value.c_str(), 1);
  platform::config::Reload();
}

// Reads from the port until n bytes came or the host stays silent for 5 s.
std::string ReadPort(int id, size_t n) {
  std::string got;
  char buf[4096];
  while (got.size() < n) {
    int r = ReadComm(id, buf, int(std::min(sizeof buf, n - got.size())));
    if (r < 0) r = -r;
    if (r > 0) {
      got.append(buf, size_t(r));
      continue;
    }
    if (!linekit::WaitReadable(platform::comm::HostFd(id), 5000)) break;
  }
  return got;
}

// Waits until GetCommError reports at least n bytes in the receive queue.
COMSTAT WaitInQueue(int id, UINT n) {
  COMSTAT st{};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    GetCommError(id, &st);
    if (st.cbInQue >= n || std::chrono::steady_clock::now() > end) break;
    // Bytes already waiting in the host reach a well-filled queue at its own pace.
    if (linekit::WaitReadable(platform::comm::HostFd(id), 50)) usleep(1000);
  }
  return st;
}

uint8_t Msr(int id) {
  UINT* ev = SetCommEventMask(id, EV_RXCHAR);
  return ev ? reinterpret_cast<uint8_t*>(ev)[COMM_MSR_OFFSET] : 0;
}

class PtyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pair_.Ok()) << "socat did not start";
    SetConf("TIVOR_PORTS_COM3", pair_.A());
    SetConf("TIVOR_PORTS_MODEMLINE", pair_.A());
    peer_ = linekit::OpenRaw(pair_.B());
    ASSERT_GE(peer_, 0);
  }
  void TearDown() override {
    if (peer_ >= 0) ::close(peer_);
    unsetenv("TIVOR_PORTS_COM3");
    unsetenv("TIVOR_PORTS_MODEMLINE");
    platform::config::Reload();
  }
  linekit::TempDir dir_;
  linekit::SocatPair pair_{dir_.Path()};
  int peer_ = -1;
};

}  // namespace

TEST(CommLayout, DcbFieldsSitAtTheir16BitOffsets) {
  EXPECT_EQ(offsetof(DCB, BaudRate), 1u);
  EXPECT_EQ(offsetof(DCB, ByteSize), 3u);
  EXPECT_EQ(offsetof(DCB, RlsTimeout), 6u);
  EXPECT_EQ(offsetof(DCB, CtsTimeout), 8u);
  EXPECT_EQ(offsetof(DCB, DsrTimeout), 10u);
  EXPECT_EQ(offsetof(DCB, XonChar), 14u);
  EXPECT_EQ(offsetof(DCB, XonLim), 16u);
  EXPECT_EQ(offsetof(DCB, PeChar), 20u);
  EXPECT_EQ(offsetof(DCB, TxDelay), 23u);
  EXPECT_EQ(offsetof(COMSTAT, cbInQue), 1u);
  // The flag bits: fBinary is bit 0 of byte 12, fOutxCtsFlow bit 3, fDtrDisable bit 7;
  // fOutX bit 0 of byte 13, fRtsflow bit 6.
  struct Case {
    void (*set)(DCB&);
    int byte;
    uint8_t mask;
  } cases[] = {
      {[](DCB& d) { d.fBinary = 1; }, 12, 0x01},     {[](DCB& d) { d.fOutxCtsFlow = 1; }, 12, 0x08},
      {[](DCB& d) { d.fDtrDisable = 1; }, 12, 0x80}, {[](DCB& d) { d.fOutX = 1; }, 13, 0x01},
      {[](DCB& d) { d.fChEvt = 1; }, 13, 0x10},      {[](DCB& d) { d.fRtsflow = 1; }, 13, 0x40},
  };
  for (auto& c : cases) {
    DCB d;
    std::memset(&d, 0, sizeof d);
    c.set(d);
    auto* b = reinterpret_cast<uint8_t*>(&d);
    EXPECT_EQ(b[c.byte], c.mask);
    EXPECT_EQ(b[c.byte == 12 ? 13 : 12], 0);
  }
}

TEST(CommDcb, BuildCommDcbParsesAndRefuses) {
  struct Case {
    const char* def;
    int rc;
    UINT baud;
    BYTE parity, size, stop;
  };
  const Case cases[] = {
      {"COM1:9600,n,8,1", 0, 9600, NOPARITY, 8, ONESTOPBIT},
      {"com2:24,e,7,2", 0, 2400, EVENPARITY, 7, TWOSTOPBITS},
      {"COM1:57600,o,8,1.5", 0, 57600, ODDPARITY, 8, ONE5STOPBITS},
      {"COM1:1200", 0, 1200, NOPARITY, 8, ONESTOPBIT},
      {"COM1:96,m,8,1,x", 0, 9600, MARKPARITY, 8, ONESTOPBIT},
      {"COM1:9600,q,8,1", -1, 0, 0, 0, 0},
      {"COM1:9600,n,9,1", -1, 0, 0, 0, 0},
      {"COM1:12345,n,8,1", -1, 0, 0, 0, 0},
      {"COM1:abc", -1, 0, 0, 0, 0},
      {"COM1", -1, 0, 0, 0, 0},
      {"COM1:9600,n,8,3", -1, 0, 0, 0, 0},
  };
  for (auto& c : cases) {
    DCB d{};
    d.ByteSize = 8;
    DCB before = d;
    EXPECT_EQ(BuildCommDCB(c.def, &d), c.rc) << c.def;
    if (c.rc == 0) {
      EXPECT_EQ(+d.BaudRate, c.baud) << c.def;
      EXPECT_EQ(d.Parity, c.parity) << c.def;
      EXPECT_EQ(d.ByteSize, c.size) << c.def;
      EXPECT_EQ(d.StopBits, c.stop) << c.def;
    } else {
      EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0) << "a refused string changed the DCB: " << c.def;
    }
  }
}

TEST(CommNames, UnknownNamesAndDoubleOpens) {
  EXPECT_EQ(OpenComm("NOSUCHPORT", 1024, 1024), IE_BADID);
  EXPECT_EQ(OpenComm("", 1024, 1024), IE_BADID);
  EXPECT_EQ(OpenComm(nullptr, 1024, 1024), IE_BADID);
  EXPECT_EQ(CloseComm(77), IE_NOPEN);
  EXPECT_EQ(platform::comm::DeviceFor("COM2:"), "/dev/ttyS1");
  SetConf("TIVOR_TELNET_HOST", "127.0.0.1");
  SetConf("TIVOR_TELNET_PORT", "2323");
  EXPECT_EQ(platform::comm::DeviceFor("telnet"), "tcp:127.0.0.1:2323");
  unsetenv("TIVOR_TELNET_HOST");
  unsetenv("TIVOR_TELNET_PORT");
  platform::config::Reload();
}

TEST_F(PtyPort, StateRoundTripReachesTheHostTty) {
  int id = OpenComm("COM3:", 4096, 4096);
  ASSERT_GE(id, 0);
  EXPECT_EQ(OpenComm("COM3", 4096, 4096), IE_OPEN);
  DCB d{};
  ASSERT_EQ(GetCommState(id, &d), 0);
  EXPECT_EQ(d.Id, id);
  d.BaudRate = 2400;
  d.ByteSize = 7;
  d.Parity = EVENPARITY;
  d.StopBits = TWOSTOPBITS;
  d.fOutxCtsFlow = 1;
  d.RlsTimeout = 123;
  d.XonLim = 256;
  ASSERT_EQ(SetCommState(&d), 0);
  DCB back{};
  ASSERT_EQ(GetCommState(id, &back), 0);
  EXPECT_EQ(std::memcmp(&d, &back, sizeof d), 0);

  termios t{};
  ASSERT_EQ(tcgetattr(platform::comm::HostFd(id), &t), 0);
  // A pty keeps the speed and the stop bits (it forces 8 bits without parity).
  EXPECT_EQ(cfgetispeed(&t), speed_t(B2400));
  EXPECT_TRUE(t.c_cflag & CSTOPB);

  // Refused settings leave the port as it was.
  DCB bad = d;
  bad.ByteSize = 9;
  EXPECT_EQ(SetCommState(&bad), IE_BYTESIZE);
  bad = d;
  bad.BaudRate = 12345;
  EXPECT_EQ(SetCommState(&bad), IE_BAUDRATE);
  bad = d;
  bad.Id = 99;
  EXPECT_EQ(SetCommState(&bad), IE_NOPEN);
  ASSERT_EQ(GetCommState(id, &back), 0);
  EXPECT_EQ(std::memcmp(&d, &back, sizeof d), 0);
  EXPECT_EQ(CloseComm(id), 0);
  EXPECT_EQ(CloseComm(id), IE_NOPEN);
}

TEST_F(PtyPort, ConfiguredLongNameOpens) {
  int id = OpenComm("MODEMLINE", 1024, 1024);
  ASSERT_GE(id, 0);
  EXPECT_EQ(WriteComm(id, "hi", 2), 2);
  EXPECT_EQ(linekit::ReadN(peer_, 2), "hi");
  CloseComm(id);
}

TEST_F(PtyPort, QueuesHoldWhatTheyMayAndLoseNothing) {
  int id = OpenComm("COM3", 64, 1024);
  ASSERT_GE(id, 0);
  std::string data;
  for (int i = 0; i < 300; ++i) data += char('A' + i % 26);
  ASSERT_TRUE(linekit::WriteAll(peer_, data));
  COMSTAT st = WaitInQueue(id, 64);
  EXPECT_EQ(+st.cbInQue, 64u);  // the queue's size, the rest waits in the host
  EXPECT_EQ(ReadPort(id, data.size()), data);
  GetCommError(id, &st);
  EXPECT_EQ(+st.cbInQue, 0u);

  // A peer that does not read: the transmit queue fills, the count tells how much
  // was taken, and every byte arrives in order once the peer reads.
  // Write until the whole chain (queue, ptys, socat) is full and a write takes nothing.
  std::string big(1 << 20, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
  size_t taken = 0;
  COMSTAT st2{};
  for (int round = 0; round < 1000 && taken < big.size(); ++round) {
    int r = WriteComm(id, big.data() + taken, int(std::min<size_t>(4096, big.size() - taken)));
    EXPECT_LE(r, 4096);
    size_t n = size_t(r < 0 ? -r : r);
    taken += n;
    if (r < 0) {
      EXPECT_EQ(GetCommError(id, &st2) & CE_TXFULL, CE_TXFULL) << "a short write says so";
      if (n == 0) break;
    }
  }
  ASSERT_LT(taken, big.size()) << "the peer never read, so something must have been refused";
  GetCommError(id, &st);
  EXPECT_GT(+st.cbOutQue, 0u);
  // The queue drains as the loop runs while the peer reads.
  std::string got;
  for (int i = 0; i < 500 && got.size() < taken; ++i) {
    platform::loop::RunOnce(10);
    got += linekit::ReadN(peer_, taken - got.size(), 20);
  }
  EXPECT_EQ(got, big.substr(0, taken));
  GetCommError(id, &st);
  EXPECT_EQ(+st.cbOutQue, 0u);

  // Discarding the receive queue drops what arrived.
  ASSERT_TRUE(linekit::WriteAll(peer_, "old"));
  WaitInQueue(id, 3);
  EXPECT_EQ(FlushComm(id, 1), 0);
  GetCommError(id, &st);
  EXPECT_EQ(+st.cbInQue, 0u);
  ASSERT_TRUE(linekit::WriteAll(peer_, "new"));
  EXPECT_EQ(ReadPort(id, 3), "new");
  CloseComm(id);
}

// A sender looks at the queue between every two blocks, mostly finding nothing:
// those looks are cheap, but bytes that come meanwhile are still seen by looks
// alone, and a read takes all that waits at once, however the host hands it over.
TEST_F(PtyPort, LooksThatFoundNothingStillSeeBytesAndReadsLoseNone) {
  int id = OpenComm("COM3", 8192, 8192);
  ASSERT_GE(id, 0);
  COMSTAT st{};
  for (int i = 0; i < 20; ++i) {
    GetCommError(id, &st);
    EXPECT_EQ(+st.cbInQue, 0u);
  }
  std::string data;
  for (int i = 0; i < 3000; ++i) data += char(i * 13);
  ASSERT_TRUE(linekit::WriteAll(peer_, data));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (GetCommError(id, &st), st.cbInQue < data.size() && std::chrono::steady_clock::now() < end) usleep(200);
  EXPECT_EQ(+st.cbInQue, data.size()) << "looks alone, without a wait, take the bytes in";
  std::vector<char> buf(8192);
  int n = ReadComm(id, buf.data(), int(buf.size()));
  ASSERT_EQ(n, int(data.size()));
  EXPECT_EQ(std::string(buf.data(), size_t(n)), data);
  EXPECT_EQ(ReadComm(id, buf.data(), int(buf.size())), 0);
  // A read that found the host empty loses nothing that comes after it.
  for (const char* part : {"first", "second"}) {
    ASSERT_TRUE(linekit::WriteAll(peer_, part));
    EXPECT_EQ(ReadPort(id, std::strlen(part)), part);
    EXPECT_EQ(ReadComm(id, buf.data(), int(buf.size())), 0);
  }
  CloseComm(id);
}

TEST_F(PtyPort, NotifiesOnceUntilTheQueueWasDrained) {
  struct Post {
    HWND h;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
  };
  std::vector<Post> posts;
  auto old = platform::comm::SetPostSink([&](HWND h, UINT m, WPARAM w, LPARAM l) {
    posts.push_back({h, m, w, l});
    return true;
  });
  int id = OpenComm("COM3", 1024, 1024);
  ASSERT_GE(id, 0);
  // TVCOMM16 leaves EV_RXCHAR in the mask: the event rides on the first notice only.
  SetCommEventMask(id, EV_RXCHAR);
  ASSERT_TRUE(EnableCommNotification(id, 42, 1, -1));
  auto run = [&](size_t want) {
    for (int i = 0; i < 100 && posts.size() < want; ++i) platform::loop::RunOnce(50);
  };
  ASSERT_TRUE(linekit::WriteAll(peer_, "abc"));
  run(1);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].h, 42);
  EXPECT_EQ(posts[0].msg, WM_COMMNOTIFY);
  EXPECT_EQ(posts[0].wp, id);
  EXPECT_EQ(posts[0].lp, CN_RECEIVE | CN_EVENT);
  // More bytes while the first notice is unanswered: no second notice.
  ASSERT_TRUE(linekit::WriteAll(peer_, "def"));
  for (int i = 0; i < 5; ++i) platform::loop::RunOnce(20);
  EXPECT_EQ(posts.size(), 1u);
  // A partial read does not re-arm it either.
  char buf[16];
  EXPECT_EQ(ReadComm(id, buf, 2), 2);
  for (int i = 0; i < 5; ++i) platform::loop::RunOnce(20);
  EXPECT_EQ(posts.size(), 1u);
  // Drained: the next byte is announced again; the event word was not cleared,
  // so EV_RXCHAR is not announced a second time.
  EXPECT_EQ(ReadPort(id, 4), "cdef");
  ASSERT_TRUE(linekit::WriteAll(peer_, "g"));
  run(2);
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[1].lp, CN_RECEIVE);
  EXPECT_EQ(GetCommEventMask(id, EV_RXCHAR) & EV_RXCHAR, EV_RXCHAR);
  // Off: nothing more.
  EXPECT_EQ(ReadPort(id, 1), "g");
  EnableCommNotification(id, 0, -1, -1);
  ASSERT_TRUE(linekit::WriteAll(peer_, "h"));
  for (int i = 0; i < 5; ++i) platform::loop::RunOnce(20);
  EXPECT_EQ(posts.size(), 2u);
  CloseComm(id);
  platform::comm::SetPostSink(old);
}

TEST_F(PtyPort, BytesALookAtTheQueueTookInAreStillAnnounced) {
  struct Post {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
  };
  std::vector<Post> posts;
  auto old = platform::comm::SetPostSink([&](HWND, UINT m, WPARAM w, LPARAM l) {
    posts.push_back({m, w, l});
    return true;
  });
  int id = OpenComm("COM3", 1024, 1024);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, 42, 2, -1));
  // The bytes arrive and a status look moves them into the queue before the
  // message loop sees the line readable: the loop has nothing left to see.
  ASSERT_TRUE(linekit::WriteAll(peer_, "xyz"));
  COMSTAT st = WaitInQueue(id, 3);
  UINT inq = st.cbInQue;  // the record is packed
  ASSERT_EQ(inq, 3u);
  for (int i = 0; i < 5; ++i) platform::loop::RunOnce(20);
  ASSERT_EQ(posts.size(), 1u) << "the notice comes all the same, once";
  EXPECT_EQ(posts[0].msg, WM_COMMNOTIFY);
  EXPECT_EQ(posts[0].wp, WPARAM(id));
  EXPECT_EQ(posts[0].lp, CN_RECEIVE);
  // Below the threshold a look announces nothing.
  EXPECT_EQ(ReadPort(id, 3), "xyz");
  posts.clear();
  ASSERT_TRUE(linekit::WriteAll(peer_, "q"));
  st = WaitInQueue(id, 1);
  inq = st.cbInQue;
  ASSERT_EQ(inq, 1u);
  for (int i = 0; i < 5; ++i) platform::loop::RunOnce(20);
  EXPECT_TRUE(posts.empty()) << "one byte is fewer than the two asked for";
  EXPECT_EQ(ReadPort(id, 1), "q");
  CloseComm(id);
  platform::comm::SetPostSink(old);
}

TEST_F(PtyPort, EmulatedLinesAndHangUp) {
  int id = OpenComm("COM3", 1024, 1024);
  ASSERT_GE(id, 0);
  EXPECT_EQ(Msr(id) & (MSR_CTS | MSR_RLSD), MSR_CTS | MSR_RLSD);
  ASSERT_TRUE(platform::comm::ForceCtsLow(id, true));
  EXPECT_EQ(Msr(id) & MSR_CTS, 0);
  platform::comm::ForceCtsLow(id, false);
  EXPECT_EQ(Msr(id) & MSR_CTS, MSR_CTS);
  // Dropping DTR on a pty is the host's hang-up: output speed 0.
  EXPECT_EQ(EscapeCommFunction(id, CLRDTR), 0);
  termios t{};
  ASSERT_EQ(tcgetattr(platform::comm::HostFd(id), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B0));
  EXPECT_EQ(EscapeCommFunction(id, SETDTR), 0);
  ASSERT_EQ(tcgetattr(platform::comm::HostFd(id), &t), 0);
  EXPECT_NE(cfgetospeed(&t), speed_t(B0));
  // The other end goes away: carrier lost.
  ::close(peer_);
  peer_ = -1;
  pair_.Kill();
  COMSTAT st{};
  for (int i = 0; i < 100 && (Msr(id) & MSR_RLSD); ++i) {
    GetCommError(id, &st);
    linekit::WaitReadable(platform::comm::HostFd(id), 50);
  }
  EXPECT_EQ(Msr(id) & MSR_RLSD, 0);
  CloseComm(id);
}

class TcpPort : public ::testing::Test {
 protected:
  void SetUp() override {
    SetConf("TIVOR_TELNET_HOST", "127.0.0.1");
    SetConf("TIVOR_TELNET_PORT", std::to_string(listener_.Port()));
  }
  void TearDown() override {
    if (peer_ >= 0) ::close(peer_);
    for (const char* v : {"TIVOR_TELNET_HOST", "TIVOR_TELNET_PORT", "TIVOR_TELNET_RAW"}) unsetenv(v);
    platform::config::Reload();
  }
  int Open() {
    int id = OpenComm("TELNET", 8192, 8192);
    peer_ = listener_.Accept();
    return id;
  }
  linekit::Listener listener_;
  int peer_ = -1;
};

TEST_F(TcpPort, TelnetEscapesIacBothWaysAndRefusesOptions) {
  int id = Open();
  ASSERT_GE(id, 0);
  ASSERT_GE(peer_, 0);
  EXPECT_EQ(linekit::ReadN(peer_, 6), "\xff\xfb\x00\xff\xfd\x00"s);
  // Agree to binary, ask for ECHO, then data with a doubled 0xFF.
  ASSERT_TRUE(linekit::WriteAll(peer_,
                                "\xff\xfd\x00\xff\xfb\x00\xff\xfd\x01"s
                                "a\xff\xff\x62\r\x00"s));
  EXPECT_EQ(ReadPort(id, 5), "a\xff\x62\r\x00"s);
  EXPECT_EQ(linekit::ReadN(peer_, 3), "\xff\xfc\x01"s);
  std::string out = "\x01\xff\x02\r\xff"s;
  EXPECT_EQ(WriteComm(id, out.data(), int(out.size())), int(out.size()));
  EXPECT_EQ(linekit::ReadN(peer_, 7), "\x01\xff\xff\x02\r\xff\xff"s);
  // All 256 byte values survive both ways.
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  EXPECT_EQ(WriteComm(id, all.data(), 256), 256);
  std::string wire;
  for (char c : all) {
    wire += c;
    if (c == '\xff') wire += c;
  }
  EXPECT_EQ(linekit::ReadN(peer_, wire.size()), wire);
  ASSERT_TRUE(linekit::WriteAll(peer_, wire));
  EXPECT_EQ(ReadPort(id, 256), all);
  CloseComm(id);
}

TEST_F(TcpPort, RawSettingPassesBytesUntouched) {
  SetConf("TIVOR_TELNET_RAW", "1");
  int id = Open();
  ASSERT_GE(id, 0);
  ASSERT_GE(peer_, 0);
  std::string s = "\xff\xfd\x01x\xff"s;
  EXPECT_EQ(WriteComm(id, s.data(), int(s.size())), int(s.size()));
  EXPECT_EQ(linekit::ReadN(peer_, s.size()), s);
  ASSERT_TRUE(linekit::WriteAll(peer_, s));
  EXPECT_EQ(ReadPort(id, s.size()), s);
  CloseComm(id);
}

TEST_F(TcpPort, CarrierFollowsTheConnectionAndDtrDropClosesIt) {
  SetConf("TIVOR_TELNET_RAW", "1");
  int id = Open();
  ASSERT_GE(id, 0);
  EXPECT_EQ(Msr(id) & MSR_RLSD, MSR_RLSD);
  EXPECT_EQ(EscapeCommFunction(id, CLRDTR), 0);
  EXPECT_EQ(Msr(id) & MSR_RLSD, 0);
  char c;
  ASSERT_TRUE(linekit::WaitReadable(peer_, 5000));
  EXPECT_EQ(::read(peer_, &c, 1), 0) << "the peer sees the connection close";
  CloseComm(id);

  // The peer closing drops the carrier, after the bytes it sent were read.
  ::close(peer_);
  id = Open();
  ASSERT_GE(id, 0);
  ASSERT_TRUE(linekit::WriteAll(peer_, "bye"));
  ::shutdown(peer_, SHUT_RDWR);
  EXPECT_EQ(ReadPort(id, 3), "bye");
  COMSTAT st{};
  for (int i = 0; i < 100 && (Msr(id) & MSR_RLSD); ++i) GetCommError(id, &st);
  EXPECT_EQ(Msr(id) & MSR_RLSD, 0);
  char buf[4];
  EXPECT_LE(WriteComm(id, "x", 1), 0);
  EXPECT_EQ(ReadComm(id, buf, 4), 0);
  CloseComm(id);
}

TEST_F(TcpPort, AConfiguredPortMayBeATcpAddress) {
  SetConf("TIVOR_PORTS_COM9", "tcp:127.0.0.1:" + std::to_string(listener_.Port()));
  int id = OpenComm("COM9", 1024, 1024);
  peer_ = listener_.Accept();
  ASSERT_GE(id, 0);
  ASSERT_GE(peer_, 0);
  EXPECT_EQ(WriteComm(id, "ATZ\r", 4), 4);
  EXPECT_EQ(linekit::ReadN(peer_, 6 + 4),
            "\xff\xfb\x00\xff\xfd\x00"s
            "ATZ\r");
  CloseComm(id);
  SetConf("TIVOR_PORTS_COM9", "tcp:nonsense");
  EXPECT_EQ(OpenComm("COM9", 1024, 1024), IE_BADID);
  unsetenv("TIVOR_PORTS_COM9");
  platform::config::Reload();
}

TEST(CommTcp, NothingListeningFailsCleanly) {
  setenv("TIVOR_TELNET_PORT", "1", 1);  // a privileged port nobody listens on here
  platform::config::Reload();
  EXPECT_EQ(OpenComm("TELNET", 1024, 1024), IE_HARDWARE);
  unsetenv("TIVOR_TELNET_PORT");
  platform::config::Reload();
}

TEST_F(PtyPort, WinIniPortsGiveTheSettingsAPortOpensWith) {
  setenv("TIVOR_DRIVE_C", dir_.Path().c_str(), 1);
  platform::config::Reload();
  platform::dos::ResetForTests();
  ASSERT_TRUE(WriteProfileString("ports", "COM3:", "2400,e,7,2"));
  int id = OpenComm("COM3", 1024, 1024);
  ASSERT_GE(id, 0);
  DCB d{};
  GetCommState(id, &d);
  EXPECT_EQ(+d.BaudRate, 2400);
  EXPECT_EQ(d.Parity, EVENPARITY);
  EXPECT_EQ(d.ByteSize, 7);
  EXPECT_EQ(d.StopBits, TWOSTOPBITS);
  EXPECT_EQ(d.Id, id);
  CloseComm(id);
  // A line the port cannot take leaves the usual 9600,n,8,1.
  ASSERT_TRUE(WriteProfileString("ports", "COM3:", "fast,please"));
  id = OpenComm("COM3", 1024, 1024);
  ASSERT_GE(id, 0);
  GetCommState(id, &d);
  EXPECT_EQ(+d.BaudRate, 9600);
  EXPECT_EQ(d.ByteSize, 8);
  CloseComm(id);
  unsetenv("TIVOR_DRIVE_C");
  platform::config::Reload();
  platform::dos::ResetForTests();
}

namespace {
LRESULT CALLBACK PlainWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }
}  // namespace

TEST_F(PtyPort, NoticesArriveThroughTheMessageQueueWithoutFlooding) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PlainWndProc;
  wc.lpszClassName = "commtest";
  RegisterClass(&wc);
  HWND hwnd = CreateWindow("commtest", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
  ASSERT_NE(hwnd, 0);
  int id = OpenComm("COM3", 1024, 1024);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd, 1, -1));
  // Counts the notices taken from the queue within a bounded number of rounds.
  auto take = [&](int rounds, int want) {
    int n = 0;
    MSG msg;
    for (int i = 0; i < rounds && n < want; ++i) {
      if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        linekit::WaitReadable(platform::comm::HostFd(id), 20);
        continue;
      }
      if (msg.message == WM_COMMNOTIFY) {
        EXPECT_EQ(msg.hwnd, hwnd);
        EXPECT_EQ(msg.wParam, id);
        EXPECT_EQ(LOWORD(msg.lParam) & CN_RECEIVE, CN_RECEIVE);
        ++n;
      }
    }
    return n;
  };
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(linekit::WriteAll(peer_, "burst of bytes "));
  EXPECT_EQ(take(200, 1), 1);
  EXPECT_EQ(take(20, 99), 0) << "one notice until the queue is drained";
  EXPECT_EQ(ReadPort(id, 300).size(), 300u);
  ASSERT_TRUE(linekit::WriteAll(peer_, "more"));
  EXPECT_EQ(take(200, 1), 1);
  CloseComm(id);
  DestroyWindow(hwnd);
}
