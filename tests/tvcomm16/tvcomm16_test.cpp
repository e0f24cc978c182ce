// TVCOMM16 loaded as a library beside a stand-in TIVOR, over a socat pty pair and
// loopback TCP.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/comm/comm_internal.h"
#include "platform/core/config.h"
#include "tests/doubles/linekit.h"
#include "tests/support/standin.h"
#include "tvcomm16/tvcomm16.h"
#include "win/host.h"
#include "win/user.h"

namespace {

struct Echo {
  HWND hwnd;
  std::string text;
  BOOL fUpdate;
};
// The blocks shown so far, in order. SetUp clears them, so a test sees only its own.
std::vector<Echo> g_echo;

void RecordEcho(HWND hwnd, const std::string& block, BOOL fUpdate) { g_echo.push_back({hwnd, block, fUpdate}); }

HINSTANCE g_hLib = 0;
// Kept from the one load attempt, so that every test that fails for want of the library can give
// the reason.
std::string g_whyNoLib;

// Any function as the loader's FARPROC (through void*, as the descriptor holds it).
template <class F>
FARPROC Far(F f) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(f));
}

using tivortest::SetConf;

// Joins the blocks for tests that care about the text but not about how it was split; the others
// look at g_echo itself.
std::string EchoText() {
  std::string s;
  for (auto& e : g_echo) s += e.text;
  return s;
}

// Each test has its own pty pair. COM3 is mapped to end A, which the library opens, and the test
// plays the far side of the line on end B through peer_. A test keeps its open port in id_ and
// sets it to -1 after a final close, so that TearDown does not close it again.
class Tvcomm : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tivortest::SetTerminalSink(RecordEcho);
    tivortest::StartPlatform("tvcomm16_tests");
    g_hLib = tivortest::LoadTvcomm(g_whyNoLib);
  }
  void SetUp() override {
    // A fatal failure here skips the test body, but TearDown still runs; that is why it checks
    // both id_ and peer_ before closing.
    ASSERT_GE(g_hLib, 32) << g_whyNoLib;
    ASSERT_TRUE(pair_.Ok());
    SetConf("TIVOR_PORTS_COM3", pair_.A());
    peer_ = linekit::OpenRaw(pair_.B());
    ASSERT_GE(peer_, 0);
    g_echo.clear();
  }
  void TearDown() override {
    if (id_ >= 0) TVC_CLOSECONNECTION(0, id_);
    if (peer_ >= 0) ::close(peer_);
    // The environment outlasts the test. Without this and the reload, COM3 would still name a pty
    // that disappears with pair_.
    unsetenv("TIVOR_PORTS_COM3");
    platform::config::Reload();
  }
  // Waits until the port reports a byte ready.
  bool WaitReady() {
    // Tries 200 times with waits of 25 ms, about 5 seconds in all. The library is asked before the
    // descriptor is, since a byte in its buffer no longer makes the descriptor readable.
    for (int i = 0; i < 200; ++i) {
      if (TVC_ISCHARREADY(id_)) return true;
      linekit::WaitReadable(platform::comm::HostFd(id_), 25);
    }
    return false;
  }
  // Waits until n bytes sit in the port's receive queue.
  void WaitQueued(UINT n) {
    // cbInQue leaves out what the library has already moved to its own buffer, so call this before
    // the first read of the bytes in question. After 5 seconds it returns without an error, and
    // the caller's comparisons have to catch the shortage.
    COMSTAT st{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      GetCommError(id_, &st);
      if (st.cbInQue >= n || std::chrono::steady_clock::now() > end) return;
      // Bytes already waiting in the host reach a well-filled queue at its own pace.
      if (linekit::WaitReadable(platform::comm::HostFd(id_), 25)) usleep(1000);
    }
  }
  // Declared before pair_, which is built from its path; members are destroyed in reverse, so the
  // folder also outlives the pair.
  linekit::TempDir dir_;
  linekit::SocatPair pair_{dir_.Path()};
  int peer_ = -1;
  int id_ = -1;
};

}  // namespace

TEST_F(Tvcomm, ExportsSitAtTheirOrdinals) {
  struct Row {
    WORD ord;
    const char* name;
    FARPROC fn;
  };
  const Row rows[] = {
      {2, "TVC_READBLOCK", Far(TVC_READBLOCK)},
      {3, "TVC_ISCTSACTIVE", Far(TVC_ISCTSACTIVE)},
      {4, "TVC_CLEARINBOUND", Far(TVC_CLEARINBOUND)},
      {5, "TVC_READCHAR", Far(TVC_READCHAR)},
      {6, "TVC_WRITESTRING", Far(TVC_WRITESTRING)},
      {7, "TVC_ISDTRACTIVE", Far(TVC_ISDTRACTIVE)},
      {8, "TVC_ENABLENOTIFICATIONS", Far(TVC_ENABLENOTIFICATIONS)},
      {10, "TVC_WRITECHAR", Far(TVC_WRITECHAR)},
      {11, "TVC_COMMIDENTIFY", Far(TVC_COMMIDENTIFY)},
      {12, "TVC_READCHARTIMED", Far(TVC_READCHARTIMED)},
      {13, "TVC_ISCHARREADY", Far(TVC_ISCHARREADY)},
      {14, "TVC_CLEAROUTBOUND", Far(TVC_CLEAROUTBOUND)},
      {15, "TVC_OPENCONNECTION", Far(TVC_OPENCONNECTION)},
      {16, "TVC_COMMNOTIFICATION", Far(TVC_COMMNOTIFICATION)},
      {17, "TVC_CLOSECONNECTION", Far(TVC_CLOSECONNECTION)},
  };
  // Name and ordinal must both lead to the very functions this program calls directly. So the
  // other tests, which call them by name, exercise the loaded library and not a second copy with
  // its own state.
  for (auto& r : rows) {
    EXPECT_EQ(GetProcAddress(g_hLib, MAKEINTRESOURCE(r.ord)), r.fn) << r.name;
    EXPECT_EQ(GetProcAddress(g_hLib, r.name), r.fn) << r.name;
  }
  EXPECT_NE(GetProcAddress(g_hLib, MAKEINTRESOURCE(1)), nullptr) << "WEP";
  // The ordinals run from 1 to 17 with a gap at 9, and a lookup there has to give null instead of
  // a neighbour.
  EXPECT_EQ(GetProcAddress(g_hLib, MAKEINTRESOURCE(9)), nullptr);
  using WepProc = int(WINAPI*)(int);
  EXPECT_EQ(reinterpret_cast<WepProc>(reinterpret_cast<void*>(GetProcAddress(g_hLib, "WEP")))(0), 1);
  EXPECT_STREQ(TVC_COMMIDENTIFY(), "Tivor 16-bit comm driver 1.2 (Apr 28 1994)");
}

TEST_F(Tvcomm, OpenAppliesTheSerialSettings) {
  id_ = TVC_OPENCONNECTION(0, "COM3:", 9600, FALSE);
  ASSERT_GE(id_, 0) << "a trailing colon is dropped";
  DCB d{};
  ASSERT_EQ(GetCommState(id_, &d), 0);
  // The unary plus passes a copy of the value, so EXPECT_EQ does not bind a reference to the field
  // itself.
  EXPECT_EQ(+d.BaudRate, 9600);
  EXPECT_EQ(d.ByteSize, 8);
  EXPECT_EQ(d.Parity, NOPARITY);
  EXPECT_EQ(d.StopBits, ONESTOPBIT);
  EXPECT_EQ(d.fBinary, 1);
  // Flow control uses the CTS and RTS lines only. With fOutX and fInX off, the bytes 0x11 and 0x13
  // pass as data, although XonChar and XoffChar are filled in.
  EXPECT_EQ(d.fOutxCtsFlow, 1);
  EXPECT_EQ(d.fRtsflow, 1);
  EXPECT_EQ(d.fOutX, 0);
  EXPECT_EQ(d.fInX, 0);
  EXPECT_EQ(d.fOutxDsrFlow, 0);
  EXPECT_EQ(+d.CtsTimeout, 100);
  EXPECT_EQ(+d.DsrTimeout, 0);
  EXPECT_EQ(d.XonChar, 0x11);
  EXPECT_EQ(d.XoffChar, 0x13);
  EXPECT_EQ(+d.XonLim, 256);
  EXPECT_EQ(+d.XoffLim, 256);
  // One port at a time: the same port again fails; a bad rate fails and closes.
  EXPECT_EQ(TVC_OPENCONNECTION(0, "COM3", 9600, FALSE), -1);
  // The refused second open must not have disturbed the first, whose port still closes normally.
  EXPECT_EQ(TVC_CLOSECONNECTION(0, id_), 0);
  EXPECT_EQ(TVC_OPENCONNECTION(0, "COM3", 12345, FALSE), -1);
  id_ = TVC_OPENCONNECTION(0, "COM3", 2400, FALSE);
  EXPECT_GE(id_, 0) << "the failed open left the port closed";
  EXPECT_EQ(TVC_OPENCONNECTION(0, "NOSUCH", 2400, FALSE), -1);
  EXPECT_EQ(TVC_OPENCONNECTION(0, "", 2400, FALSE), -1);
  // A name far longer than a port name has to fail in the same way as an unknown one.
  EXPECT_EQ(TVC_OPENCONNECTION(0, std::string(300, 'A').c_str(), 2400, FALSE), -1);
}

TEST_F(Tvcomm, PortNameBufferHoldsTelnetAndLongConfiguredNames) {
  // The setting's name is TIVOR_PORTS_ followed by the port name without its colon. Fifteen
  // letters make it much longer than the usual COM3.
  SetConf("TIVOR_PORTS_LINEFORTHEMODEM", pair_.A());
  id_ = TVC_OPENCONNECTION(0, "LINEFORTHEMODEM:", 2400, FALSE);
  ASSERT_GE(id_, 0);
  EXPECT_EQ(TVC_WRITESTRING(id_, "ok", 2, FALSE), 1);
  EXPECT_EQ(linekit::ReadN(peer_, 2), "ok");
  TVC_CLOSECONNECTION(0, id_);
  id_ = -1;
  unsetenv("TIVOR_PORTS_LINEFORTHEMODEM");

  linekit::Listener l;
  // The listener comes first because its port number goes into the setting, and both settings must
  // be in place before the open.
  SetConf("TIVOR_TELNET_PORT", std::to_string(l.Port()));
  SetConf("TIVOR_TELNET_RAW", "1");
  id_ = TVC_OPENCONNECTION(0, "TELNET", 2400, FALSE);
  // One thread can do both sides: the system completes a loopback connection from the listen
  // queue, so the open does not have to wait for Accept.
  int fd = l.Accept();
  ASSERT_GE(id_, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(TVC_ISDTRACTIVE(id_), 1);
  EXPECT_EQ(TVC_WRITESTRING(id_, "hi", 2, TRUE), 1);
  EXPECT_EQ(linekit::ReadN(fd, 2), "hi");
  ::close(fd);
  BYTE b;
  // Reading gives the port the chance to meet the end of the stream. The loop stops as soon as the
  // carrier is gone and gives up after 100 rounds.
  for (int i = 0; i < 100 && TVC_ISDTRACTIVE(id_); ++i) TVC_READCHAR(0, id_, &b);
  EXPECT_EQ(TVC_ISDTRACTIVE(id_), 0) << "the peer closed: carrier gone";
  // TearDown removes only the COM3 variable, so these would otherwise reach later tests.
  unsetenv("TIVOR_TELNET_PORT");
  unsetenv("TIVOR_TELNET_RAW");
  platform::config::Reload();
}

TEST_F(Tvcomm, ReadCharEchoesEachBlockOnceBeforeItsFirstByte) {
  id_ = TVC_OPENCONNECTION(0, "COM3", 9600, FALSE);
  ASSERT_GE(id_, 0);
  ASSERT_TRUE(linekit::WriteAll(peer_, "hello"));
  // All five bytes must be queued before the first read; otherwise the refill could take fewer and
  // the echo would come in several blocks.
  WaitQueued(5);
  BYTE b = 0;
  // The first read moves the whole queue into the library's buffer, shows it as one block and
  // hands out h. The next four reads are served from the buffer and show nothing. The 7 is no real
  // window: it only has to come back in the echo.
  ASSERT_EQ(TVC_READCHAR(7, id_, &b), 1);
  EXPECT_EQ(b, 'h');
  ASSERT_EQ(g_echo.size(), 1u);
  EXPECT_EQ(g_echo[0].hwnd, 7);
  EXPECT_EQ(g_echo[0].text, "hello");
  EXPECT_EQ(g_echo[0].fUpdate, TRUE);
  std::string rest;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(TVC_READCHAR(7, id_, &b), 1);
    rest += char(b);
  }
  EXPECT_EQ(rest, "ello");
  EXPECT_EQ(g_echo.size(), 1u);
  EXPECT_EQ(TVC_READCHAR(7, id_, &b), 0);

  // Without a window nothing is shown.
  ASSERT_TRUE(linekit::WriteAll(peer_, "x"));
  ASSERT_TRUE(WaitReady());
  ASSERT_EQ(TVC_READCHAR(0, id_, &b), 1);
  EXPECT_EQ(b, 'x');
  EXPECT_EQ(g_echo.size(), 1u);
}

TEST_F(Tvcomm, BufferedBytesCountAsReadyAndClearInboundDropsThem) {
  id_ = TVC_OPENCONNECTION(0, "COM3", 9600, FALSE);
  ASSERT_GE(id_, 0);
  ASSERT_TRUE(linekit::WriteAll(peer_, "abc"));
  WaitQueued(3);
  BYTE b;
  // Reading one byte takes all three out of the queue. That is why cbInQue is 0 below while b and
  // c are still to be read.
  ASSERT_EQ(TVC_READCHAR(0, id_, &b), 1);
  COMSTAT st{};
  GetCommError(id_, &st);
  EXPECT_EQ(+st.cbInQue, 0u);
  EXPECT_EQ(TVC_ISCHARREADY(id_), 1) << "two bytes are still in the buffer";
  // 0 ms reads nothing.
  EXPECT_EQ(TVC_READCHARTIMED(0, id_, &b, 0), 0);
  EXPECT_EQ(TVC_ISCHARREADY(id_), 1);
  // Emptying the port's queue alone would not be enough here: both remaining bytes are in the
  // library's buffer.
  EXPECT_EQ(TVC_CLEARINBOUND(id_), 0);
  EXPECT_EQ(TVC_ISCHARREADY(id_), 0);
  EXPECT_EQ(TVC_READCHAR(0, id_, &b), 0);
  // A timed read gets a byte that arrives meanwhile.
  ASSERT_TRUE(linekit::WriteAll(peer_, "z"));
  // The 3000 ms are a limit and not a fixed wait. The second call meets a silent line and gives 0
  // after its 30 ms.
  EXPECT_EQ(TVC_READCHARTIMED(0, id_, &b, 3000), 1);
  EXPECT_EQ(b, 'z');
  EXPECT_EQ(TVC_READCHARTIMED(0, id_, &b, 30), 0);
}

TEST_F(Tvcomm, ReadBlockSpansRefillsAndEchoesEachRefill) {
  id_ = TVC_OPENCONNECTION(0, "COM3", 9600, FALSE);
  ASSERT_GE(id_, 0);
  std::string data;
  // 31 is odd, so 256 neighbouring bytes are all different and include zero; a lost or swapped
  // byte shows up, and so does code that stops at a zero.
  for (int i = 0; i < 3000; ++i) data += char(i * 31 + 7);
  ASSERT_TRUE(linekit::WriteAll(peer_, data));
  // With all 3000 bytes waiting, the refills are as large as the buffer allows, which makes the
  // number of echoes below predictable.
  WaitQueued(3000);
  std::string got(3000, '\0');
  ASSERT_EQ(TVC_READBLOCK(5, id_, reinterpret_cast<LPBYTE>(got.data()), 3000), 1);
  EXPECT_EQ(got, data);
  EXPECT_EQ(EchoText(), data);
  EXPECT_EQ(g_echo.size(), 3u) << "1024 + 1024 + 952";
  // A refill that brings nothing ends the block with 0.
  BYTE more[4];
  EXPECT_EQ(TVC_READBLOCK(5, id_, more, 4), 0);
  for (auto& e : g_echo) EXPECT_LE(e.text.size(), size_t(TVC_RXBUFFER));
}

TEST_F(Tvcomm, NotificationReadsEverythingStraightFromThePort) {
  id_ = TVC_OPENCONNECTION(9, "COM3", 9600, TRUE);
  ASSERT_GE(id_, 0);
  // Only the receive event reads. Any byte read here would be missing from the count that follows.
  EXPECT_EQ(TVC_COMMNOTIFICATION(9, id_, CN_TRANSMIT), 0);
  std::string data(200, 'q');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + i % 26);
  ASSERT_TRUE(linekit::WriteAll(peer_, data));
  WaitQueued(200);
  // Called directly, without a window or message loop. A block holds at most 80 bytes, so the 200
  // bytes need at least three, and all must arrive within this one call.
  EXPECT_EQ(TVC_COMMNOTIFICATION(9, id_, CN_RECEIVE), 1);
  EXPECT_EQ(EchoText(), data);
  for (auto& e : g_echo) {
    EXPECT_LE(e.text.size(), 80u);
    EXPECT_EQ(e.hwnd, 9);
  }
  COMSTAT st{};
  GetCommError(id_, &st);
  EXPECT_EQ(+st.cbInQue, 0u);
}

TEST_F(Tvcomm, WritesWithAndWithoutWaitingAndTheLines) {
  id_ = TVC_OPENCONNECTION(0, "COM3", 9600, FALSE);
  ASSERT_GE(id_, 0);
  // The last argument chooses whether to wait. The string waits and the character after it does
  // not, yet the two must reach the peer in order.
  EXPECT_EQ(TVC_WRITESTRING(id_, "AT\r", 3, TRUE), 1);
  EXPECT_EQ(TVC_WRITECHAR(id_, 'x', FALSE), 1);
  EXPECT_EQ(linekit::ReadN(peer_, 4), "AT\rx");
  EXPECT_EQ(TVC_WRITECHAR(99, 'x', TRUE), 0) << "a port that is not open";
  EXPECT_EQ(TVC_WRITESTRING(99, "ab", 2, FALSE), 0);

  EXPECT_EQ(TVC_ISCTSACTIVE(id_), 1);
  EXPECT_EQ(TVC_ISDTRACTIVE(id_), 1);
  // Lowers CTS alone. The DTR check must stay at 1, which shows that the two functions do not
  // answer from the same line.
  platform::comm::ForceCtsLow(id_, true);
  EXPECT_EQ(TVC_ISCTSACTIVE(id_), 0);
  EXPECT_EQ(TVC_ISDTRACTIVE(id_), 1);
  EXPECT_EQ(TVC_ISCTSACTIVE(99), 0);
  EXPECT_EQ(TVC_CLEAROUTBOUND(id_), 0);
  EXPECT_EQ(TVC_CLOSECONNECTION(0, id_), 0);
  // A second close fails with a negative value. id_ is then reset so that TearDown does not try a
  // third time.
  EXPECT_LT(TVC_CLOSECONNECTION(0, id_), 0);
  id_ = -1;
}

namespace {
// The window procedure is a plain function and cannot reach the fixture's id_, so the tests store
// the port here as well. It has to be set before messages are dispatched.
int g_idTerminal = -1;
int g_notices = 0;
// The terminal window's part: every notice is handed to TVCOMM16.
LRESULT CALLBACK TerminalProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // The message carries the port in w and the event in the low word of l. Passing both on is what
  // makes the library read and echo the text.
  if (m == WM_COMMNOTIFY) {
    ++g_notices;
    EXPECT_EQ(int(w), g_idTerminal);
    TVC_COMMNOTIFICATION(h, int(w), LOWORD(l));
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}
}  // namespace

TEST_F(Tvcomm, ReceivedTextReachesTheTerminalThroughItsMessages) {
  WNDCLASS wc{};
  wc.lpfnWndProc = TerminalProc;
  wc.lpszClassName = "tvcommterm";
  RegisterClass(&wc);
  HWND hwnd = CreateWindow("tvcommterm", "Terminal Emulator", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
  ASSERT_NE(hwnd, 0);
  id_ = g_idTerminal = TVC_OPENCONNECTION(hwnd, "COM3", 2400, TRUE);
  ASSERT_GE(id_, 0);
  g_notices = 0;
  std::string text;
  for (int i = 0; i < 50; ++i) text += "Line " + std::to_string(i) + " of the service's text\r\n";
  ASSERT_TRUE(linekit::WriteAll(peer_, text));
  MSG msg;
  // A round without a message waits up to 20 ms, so 500 rounds give up after about 10 seconds.
  for (int i = 0; i < 500 && EchoText().size() < text.size(); ++i) {
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
      DispatchMessage(&msg);
    else
      linekit::WaitReadable(platform::comm::HostFd(id_), 20);
  }
  EXPECT_EQ(EchoText(), text);
  EXPECT_GE(g_notices, 1);
  // The text has 10 lines of 30 bytes and 40 of 31, 1540 in all, so 20 notices means at least 77
  // bytes for each on average.
  EXPECT_LE(g_notices, 20) << "a notice per drained burst, not per byte";
  for (auto& e : g_echo) EXPECT_EQ(e.hwnd, hwnd);
  // Notifications off: bytes wait for a reader.
  TVC_ENABLENOTIFICATIONS(hwnd, id_, FALSE);
  g_echo.clear();
  ASSERT_TRUE(linekit::WriteAll(peer_, "quiet"));
  // The bytes must have arrived before the messages are drained; otherwise an empty g_echo would
  // prove nothing.
  ASSERT_TRUE(WaitReady());
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  EXPECT_TRUE(g_echo.empty());
  DestroyWindow(hwnd);
}

// A write that waits sends each byte once the transmit queue is empty; on a network
// line the queue is empty once the bytes are sent, not when the peer acknowledged
// them (which may wait for the peer's delayed acknowledgement every time).
TEST_F(Tvcomm, WaitingWritesGoOutAtTheLinesPace) {
  const std::string line = "put \"join conference.general\" " + std::string(160, 'w') + "\r";
  // The clock stops before the peer reads, so only the write is timed; the read then proves that
  // the bytes arrived whole. The line has 30 + 160 + 1 = 191 bytes, so 1500 ms allow less than 8
  // ms a byte. A delayed acknowledgement of some 40 ms for each byte would take over 7 seconds.
  auto timed = [&](int id, int fd) {
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(TVC_WRITESTRING(id, line.data(), int(line.size()), TRUE), 1);
    auto spent = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(linekit::ReadN(fd, line.size()), line);
    return spent;
  };
  id_ = TVC_OPENCONNECTION(0, "COM3", 57600, FALSE);
  ASSERT_GE(id_, 0);
  EXPECT_LT(timed(id_, peer_), std::chrono::milliseconds(1500)) << "pty";
  TVC_CLOSECONNECTION(0, id_);
  id_ = -1;

  linekit::Listener l;
  SetConf("TIVOR_TELNET_PORT", std::to_string(l.Port()));
  SetConf("TIVOR_TELNET_RAW", "1");
  id_ = TVC_OPENCONNECTION(0, "TELNET", 2400, FALSE);
  int fd = l.Accept();
  ASSERT_GE(id_, 0);
  ASSERT_GE(fd, 0);
  EXPECT_LT(timed(id_, fd), std::chrono::milliseconds(1500)) << "tcp";
  ::close(fd);
  unsetenv("TIVOR_TELNET_PORT");
  unsetenv("TIVOR_TELNET_RAW");
  platform::config::Reload();
}

// Bytes a reader took and gives back come out again before anything newer, also
// after the buffer was refilled and when the buffer was empty.
TEST_F(Tvcomm, BytesGivenBackAreReadFirst) {
  id_ = TVC_OPENCONNECTION(0, "COM3", 9600, FALSE);
  ASSERT_GE(id_, 0);
  ASSERT_TRUE(linekit::WriteAll(peer_, "OOM: "));
  WaitQueued(5);
  BYTE b;
  std::string taken;
  for (int i = 0; i < 3 && TVC_READCHAR(0, id_, &b); ++i) taken += char(b);
  ASSERT_EQ(taken, "OOM");
  // The buffer still holds the colon and the space. Giving M back makes it "M: ", and xy then goes
  // in front of that: what is given back last is read first.
  EXPECT_EQ(TvcUnreadBlock(id_, reinterpret_cast<const BYTE*>("M"), 1), 1);
  // Not what was handed out last: put in front all the same.
  EXPECT_EQ(TvcUnreadBlock(id_, reinterpret_cast<const BYTE*>("xy"), 2), 2);
  std::string rest;
  while (TVC_READCHAR(0, id_, &b)) rest += char(b);
  EXPECT_EQ(rest, "xyM: ");
  EXPECT_EQ(TVC_ISCHARREADY(id_), 0);
  // Into an empty buffer; more than the buffer can hold is refused whole.
  EXPECT_EQ(TvcUnreadBlock(id_, reinterpret_cast<const BYTE*>("Rf:"), 3), 3);
  EXPECT_EQ(TVC_ISCHARREADY(id_), 1);
  std::string big(TVC_RXBUFFER, 'z');
  // Three bytes are already held, so a full buffer's worth more cannot fit. The call returns 0 and
  // stores no part of it, and "Rf:" comes out unchanged below.
  EXPECT_EQ(TvcUnreadBlock(id_, reinterpret_cast<const BYTE*>(big.data()), int(big.size())), 0);
  rest.clear();
  while (TVC_READCHAR(0, id_, &b)) rest += char(b);
  EXPECT_EQ(rest, "Rf:");
}

// Under a steady flood one notice hands over a bounded share and returns, so that the
// program can draw and hang up meanwhile; the notice it leaves behind carries on, and
// every byte reaches the terminal once and in order.
TEST_F(Tvcomm, NoticeUnderAFloodIsBoundedAndTheNextCarriesOn) {
  WNDCLASS wc{};
  wc.lpfnWndProc = TerminalProc;
  wc.lpszClassName = "tvcommflood";
  RegisterClass(&wc);
  HWND hwnd = CreateWindow("tvcommflood", "Terminal Emulator", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
  ASSERT_NE(hwnd, 0);
  id_ = g_idTerminal = TVC_OPENCONNECTION(hwnd, "COM3", 57600, TRUE);
  ASSERT_GE(id_, 0);
  std::string data(512 * 1024, '\0');
  // i * 7 alone repeats every 256 bytes, so a lost run of that length could go unnoticed by its
  // pattern. i / 251 shifts the pattern as it goes on.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char((i * 7 + i / 251) & 0xFF);
  // Half a megabyte is more than the line and the queue hold, so the write blocks until the
  // library reads. In the test's own thread it would never return.
  std::thread writer([&] { linekit::WriteAll(peer_, data); });
  WaitQueued(4000);
  auto t0 = std::chrono::steady_clock::now();
  // The first notice is called by hand so that it can be timed. Its limit of 4096 bytes may be
  // passed by one block, hence the extra 80.
  EXPECT_EQ(TVC_COMMNOTIFICATION(hwnd, id_, CN_RECEIVE), 1);
  auto spent = std::chrono::steady_clock::now() - t0;
  EXPECT_LT(spent, std::chrono::milliseconds(500));
  EXPECT_LE(EchoText().size(), 4096u + 80u) << "one notice takes a bounded share";
  MSG msg;
  // PM_NOREMOVE leaves the notice in the queue, where the loop below needs it to carry on.
  EXPECT_TRUE(PeekMessage(&msg, hwnd, WM_COMMNOTIFY, WM_COMMNOTIFY, PM_NOREMOVE)) << "the next notice waits";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // At no more than 4176 bytes a notice, the whole text takes at least 126 of them, each leaving
  // behind the one that follows.
  while (EchoText().size() < data.size() && std::chrono::steady_clock::now() < end) {
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
      DispatchMessage(&msg);
    else
      linekit::WaitReadable(platform::comm::HostFd(id_), 20);
  }
  writer.join();
  // Compared with == inside EXPECT_TRUE, so that a failure prints two sizes and not half a
  // megabyte of bytes.
  EXPECT_TRUE(EchoText() == data) << EchoText().size() << " of " << data.size() << " bytes, in order";
  DestroyWindow(hwnd);
}

// With the buffer empty, everything the receive queue holds comes in one piece,
// not a buffer's worth at a time; bytes still buffered come first.
TEST_F(Tvcomm, AFullQueueIsTakenInOnePiece) {
  id_ = TVC_OPENCONNECTION(0, "COM3", 9600, FALSE);
  ASSERT_GE(id_, 0);
  std::string data;
  for (int i = 0; i < 3 * TVC_RXBUFFER; ++i) data += char(i * 31 + 7);
  ASSERT_TRUE(linekit::WriteAll(peer_, data));
  WaitQueued(UINT(data.size()));
  BYTE b;
  // This refills the buffer with its full 1024 bytes and hands out one, which leaves 1023 there
  // and 2048 in the queue.
  ASSERT_TRUE(TVC_READCHAR(0, id_, &b));
  EXPECT_EQ(char(b), data[0]);
  // Large enough for a whole receive queue, so the size of this buffer is never what limits a
  // read.
  std::vector<BYTE> buf(TVC_QUEUE);
  // Although there is room for more, the call stops at the end of the library's buffer and does
  // not add bytes from the queue.
  int n = TvcReadBuffered(id_, buf.data(), int(buf.size()));
  EXPECT_EQ(n, TVC_RXBUFFER - 1) << "the rest of the buffer first";
  std::string got(reinterpret_cast<char*>(buf.data()), size_t(n > 0 ? n : 0));
  // The buffer is empty now, so 3072 - 1024 = 2048 bytes come from the queue in a single call,
  // twice what the buffer could hold.
  n = TvcReadBuffered(id_, buf.data(), int(buf.size()));
  EXPECT_EQ(n, int(data.size()) - TVC_RXBUFFER);
  got.append(reinterpret_cast<char*>(buf.data()), size_t(n > 0 ? n : 0));
  EXPECT_TRUE(got == data.substr(1)) << got.size() << " of " << data.size() - 1 << " bytes, in order";
  EXPECT_EQ(TvcReadBuffered(id_, buf.data(), int(buf.size())), 0);
  EXPECT_TRUE(g_echo.empty());
}

// The program's own line takes what TVC_READCHAR would hand out a block at a time,
// given-back bytes first, and shows none of it.
TEST_F(Tvcomm, BufferedBytesAreTakenABlockAtATime) {
  id_ = TVC_OPENCONNECTION(0, "COM3", 9600, FALSE);
  ASSERT_GE(id_, 0);
  BYTE buf[8];
  EXPECT_EQ(TvcReadBuffered(id_, buf, sizeof buf), 0) << "nothing has arrived";
  ASSERT_TRUE(linekit::WriteAll(peer_, "hello world"));
  WaitQueued(11);
  ASSERT_EQ(TvcReadBuffered(id_, buf, 5), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "hello");
  // The " world" part has not been read yet, so "lo" must come out ahead of it.
  EXPECT_EQ(TvcUnreadBlock(id_, reinterpret_cast<const BYTE*>("lo"), 2), 2);
  std::string rest;
  // Only the joined text is checked, as a piece may be shorter than the 3 bytes asked for. The
  // first 0 ends the loop.
  for (int k; (k = TvcReadBuffered(id_, buf, 3)) > 0;) rest.append(reinterpret_cast<char*>(buf), size_t(k));
  EXPECT_EQ(rest, "lo world");
  EXPECT_TRUE(g_echo.empty());
  EXPECT_EQ(TvcReadBuffered(id_, nullptr, 3), 0);
}
