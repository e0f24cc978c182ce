// The transfer's line through TVCOMM16: what a blocked sender notices, and what the
// closing exchange leaves on the line for the script that reads after it.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "host_fixture.h"
#include "platform/testkit/user_kit.h"
#include "win/user.h"

namespace hosttest {
namespace {

using Clock = std::chrono::steady_clock;

// What the port delivers to a reader after the transfer, as the script's wait reads
// it: until want bytes came and the line then stayed quiet for a moment, or for at
// most 3 seconds.
std::string ReadRest(int idComm, size_t want) {
  std::string got;
  auto start = Clock::now(), last = start;
  while (Clock::now() - start < std::chrono::seconds(3) &&
         (got.size() < want || Clock::now() - last < std::chrono::milliseconds(200))) {
    BYTE c;
    if (TVC_READCHAR(0, idComm, &c)) {
      got += char(c);
      last = Clock::now();
    } else {
      PlatformWaitComm(idComm, 20);
    }
  }
  return got;
}

class HostLine : public HostTransfer {};

TEST_P(HostLine, ClosingExchangeLeavesTheNextPromptForTheScript) {
  WriteSource("SRC/page.txt", zmtest::RandomBytes(3000, 21));
  // The service's next prompt follows the sender's "OO" at once; the runs differ
  // only in timing, which is what decided whether the prompt got through.
  const std::string prompt = "\r\nRf: Read the next page, or q to quit? ";
  for (int run = 0; run < 6; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::filesystem::remove_all(drive + "/DL");
    Peer sz = Start("sh -c 'sz -q page.txt; printf \"\\r\\nRf: Read the next page, or q to quit? \"'", drive + "/SRC");
    ASSERT_EQ(Receive(), 1);
    EXPECT_EQ(ReadRest(idComm, prompt.size()), prompt);
    EXPECT_EQ(sz.Wait(5000), 0);
    EXPECT_EQ(zmtest::ReadFile(OnC("DL/PAGE.TXT")), zmtest::RandomBytes(3000, 21));
  }
}

INSTANTIATE_TEST_SUITE_P(Lrzsz, HostLine, ::testing::Values(PTY, TCP), [](const ::testing::TestParamInfo<Link>& i) {
  return std::string(i.param == PTY ? "pty" : "tcp");
});

// A receiver that asks for the file and then reads nothing more: the sender's line
// fills and its writes wait. Whatever stops the transfer must be noticed while the
// write waits, not when its patience ends.
enum class Stop { Button, Escape, Quit, Carrier };

struct BlockedSend {
  int idComm = -1;
  std::function<void()> action;
  DWORD outQueueAtAction = 0;
  Clock::time_point actedAt{};
  bool acted = false;
};
BlockedSend* blockedNow = nullptr;

LRESULT CALLBACK StopperProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_TIMER && blockedNow && !blockedNow->acted) {
    KillTimer(h, 1);
    COMSTAT st{};
    GetCommError(blockedNow->idComm, &st);
    blockedNow->outQueueAtAction = st.cbOutQue;
    blockedNow->acted = true;
    blockedNow->actedAt = Clock::now();
    blockedNow->action();
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

class HostBlockedSend : public HostTransfer {
 protected:
  // Plays the receiver on the far end of the pty pair: ZRINIT without a buffer
  // limit, ZRPOS 0 for the file, then silence.
  void PlayStalledReceiver() {
    peer = std::thread([this] {
      int fd = holder;
      std::string seen;
      auto until = Clock::now() + std::chrono::seconds(10);
      bool rinit = false;
      while (Clock::now() < until) {
        pollfd pf{fd, POLLIN, 0};
        if (poll(&pf, 1, 100) <= 0) continue;
        char buf[512];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) continue;
        seen.append(buf, size_t(n));
        BYTE out[32];
        if (!rinit && seen.find("\x18"
                                "B00") != std::string::npos) {
          const BYTE flags[4] = {0, 0, 0, CANFDX | CANOVIO | CANFC32};
          linekit::WriteAll(fd, std::string(reinterpret_cast<char*>(out), size_t(ZmodemHexHeader(ZRINIT, flags, out))));
          rinit = true;
        }
        // The file header's subpacket ends with ZDLE ZCRCW.
        if (rinit && seen.find("\x18k") != std::string::npos) {
          const BYTE pos[4] = {};
          linekit::WriteAll(fd, std::string(reinterpret_cast<char*>(out), size_t(ZmodemHexHeader(ZRPOS, pos, out))));
          return;
        }
      }
    });
  }
  void TearDown() override {
    if (peer.joinable()) peer.join();
    blockedNow = nullptr;
    HostTransfer::TearDown();
  }
  std::thread peer;
};

TEST_P(HostBlockedSend, StopEscQuitAndCarrierLossEndAWriteThatWaits) {
  for (Stop stop : {Stop::Button, Stop::Escape, Stop::Quit, Stop::Carrier}) {
    SCOPED_TRACE(stop == Stop::Button   ? "Stop button"
                 : stop == Stop::Escape ? "Esc"
                 : stop == Stop::Quit   ? "quit"
                                        : "carrier lost");
    WriteSource("UP/BIG.BIN", zmtest::RandomBytes(4 << 20, 9));
    Peer idle = Start("sleep 60", drive + "/SRC");
    ASSERT_GE(idComm, 0);
    ASSERT_GE(holder, 0);
    fTransferCancel = 0;
    PlayStalledReceiver();

    BlockedSend b;
    b.idComm = idComm;
    b.action = [&, stop] {
      if (stop == Stop::Button) fTransferCancel = 1;
      if (stop == Stop::Escape) testkit::KeyDown(VK_ESCAPE);
      if (stop == Stop::Quit) PostQuitMessage(0);
      if (stop == Stop::Carrier) {
        idle.Kill(SIGKILL);
        pair->Kill();
      }
    };
    blockedNow = &b;
    WNDCLASS wc{};
    wc.lpfnWndProc = StopperProc;
    wc.lpszClassName = "blockedsendstopper";
    RegisterClass(&wc);
    HWND hwnd = CreateWindow("blockedsendstopper", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(hwnd, 0);
    // Late enough that the line is long full, well inside the write's patience.
    SetTimer(hwnd, 1, 700, nullptr);

    auto t0 = Clock::now();
    EXPECT_EQ(ZmodemSend(0, idComm, "C:\\UP\\BIG.BIN", 0), 0);
    auto done = Clock::now();
    DestroyWindow(hwnd);
    if (stop == Stop::Escape) {
      testkit::KeyUp(VK_ESCAPE);
      EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & 0x8000, 0);
    }
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    }
    if (peer.joinable()) peer.join();

    ASSERT_TRUE(b.acted) << "the timer never fired while the send ran";
    if (stop == Stop::Button || stop == Stop::Escape) {
      EXPECT_NE(std::find(shell.messages.begin(), shell.messages.end(), "Aborted from keyboard"), shell.messages.end());
    }
    if (stop != Stop::Carrier) {
      // What was still queued was dropped, so the cancel sequence reaches the
      // receiver right behind what the line had already taken.
      const std::string cancel = std::string(10, '\x18') + std::string(10, '\x08');
      std::string tail = linekit::ReadUntil(holder, cancel, 5000);
      EXPECT_NE(tail.find(cancel), std::string::npos) << tail.size() << " bytes after the stop";
    }
    EXPECT_GT(b.outQueueAtAction, 0u) << "the line was not full when the transfer was stopped";
    EXPECT_LT(done - b.actedAt, std::chrono::milliseconds(1000)) << "noticed late";
    EXPECT_LT(done - t0, std::chrono::seconds(5));
    blockedNow = nullptr;
    fTransferCancel = 0;
    CloseLine();
  }
}

// The far end of the line is the test's own: a pty pair.
INSTANTIATE_TEST_SUITE_P(Line, HostBlockedSend, ::testing::Values(PTY),
                         [](const ::testing::TestParamInfo<Link>&) { return std::string("pty"); });

}  // namespace
}  // namespace hosttest
