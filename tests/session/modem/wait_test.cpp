// The wait primitives over a socat pty pair (the peer is the test) and against
// the service double over loopback TCP.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/comm/comm_internal.h"
#include "platform/core/clock.h"
#include "platform/core/config.h"
#include "line_fixture.h"
#include "tvcomm16/tvcomm16.h"
#include "session/wait.h"

using linetest::Line;

namespace {

class Wait : public Line {
 protected:
  void SetUp() override {
    Line::SetUp();
    ASSERT_TRUE(pair_.Ok());
    setenv("TIVOR_PORTS_COM3", pair_.A().c_str(), 1);
    platform::config::Reload();
    peer_ = linekit::OpenRaw(pair_.B());
    ASSERT_GE(peer_, 0);
    ASSERT_TRUE(OpenPort());
  }
  void TearDown() override {
    if (peer_ >= 0) ::close(peer_);
    Line::TearDown();
  }
  int Wait2(const char* a, const char* b) {
    LPCSTR s[2] = {a, b};
    return WaitForStrings(0, 2, s);
  }
  linekit::SocatPair pair_{dir_.Path()};
  int peer_ = -1;
};

int g_peer = -1;

}  // namespace

TEST_F(Wait, MatchesTheNewestBytesAcrossReadsAndNotBytesFromBefore) {
  g_peer = peer_;
  // The rest of the prompt is sent only once the first part has been read.
  linetest::g_onEcho = [](const std::string& block) {
    if (block.find("Mor") != std::string::npos) linekit::WriteAll(g_peer, "e ?");
  };
  ASSERT_TRUE(linekit::WriteAll(peer_, "text Mor"));
  EXPECT_EQ(Wait2("More ?", "Main:"), 0);
  linetest::g_onEcho = nullptr;

  // "Mo" completes a call; the next call starts with an empty window, so "re ?"
  // left over does not finish "More ?" with it.
  ASSERT_TRUE(linekit::WriteAll(peer_,
                                "Mo"
                                "re ?|Main:#"));
  LPCSTR mo[1] = {"Mo"};
  EXPECT_EQ(WaitForStrings(0, 1, mo), 0);
  EXPECT_EQ(Wait2("More ?", "Main:"), 1);
  BYTE b = 0;
  ASSERT_TRUE(ReadCommChar(0, &b));
  EXPECT_EQ(b, '#');

  // Two strings that share an ending: the first listed wins.
  ASSERT_TRUE(linekit::WriteAll(peer_, "Main:Main:"));
  EXPECT_EQ(Wait2("ain:", "Main:"), 0);
  EXPECT_EQ(Wait2("Main:", "ain:"), 0);
  EXPECT_EQ(nSessionState, SS_RUNNING);
}

TEST_F(Wait, FirstTimeOutNudgesWithCrTheSecondFails) {
  UseVirtualTime();
  nReceiveTimeout = 3;
  DWORD start = platform::clock::Ticks();
  EXPECT_EQ(Wait2("OK", "ERROR"), -1);
  EXPECT_EQ(nSessionState, SS_TIMEOUT);
  EXPECT_GE(platform::clock::Ticks() - start, 6000u) << "two time-outs of 3 s";
  EXPECT_EQ(linekit::ReadN(peer_, 2, 300), "\r") << "exactly one CR";

  // A reply after the nudge still counts, with the window kept.
  nSessionState = SS_RUNNING;
  g_peer = peer_;
  linetest::g_onEcho = nullptr;
  ASSERT_TRUE(linekit::WriteAll(peer_, "O"));
  // The 'K' comes only when the CR of the nudge arrives.
  std::thread peer([p = peer_] {
    if (linekit::ReadN(p, 1, 20000) == "\r") linekit::WriteAll(p, "K");
  });
  EXPECT_EQ(Wait2("OK", "ERROR"), 0);
  peer.join();
  EXPECT_EQ(nSessionState, SS_RUNNING);
}

TEST_F(Wait, NoTimeOutWaitsUntilTheUserStops) {
  UseVirtualTime();
  nReceiveTimeout = 0;
  DWORD start = platform::clock::Ticks();
  // The user presses Hang Up after ten virtual minutes.
  platform::comm::SetIdleHook([start](UINT ms) {
    platform::clock::Advance(ms * 1000);
    if (platform::clock::Ticks() - start > 600000) nSessionState = SS_STOPPED;
  });
  EXPECT_EQ(Wait2("OK", "ERROR"), -1);
  EXPECT_EQ(nSessionState, SS_STOPPED);
  EXPECT_EQ(linekit::ReadN(peer_, 1, 100), "") << "no nudge without a time-out";
  // A set state makes every primitive return at once.
  DWORD before = platform::clock::Ticks();
  EXPECT_FALSE(PumpWait(0, 1500));
  BYTE b;
  EXPECT_FALSE(ReadCommChar(0, &b));
  EXPECT_EQ(platform::clock::Ticks(), before);
  EXPECT_EQ(nSessionState, SS_STOPPED);
}

TEST_F(Wait, PumpWaitLastsItsTimeAndWatchesTheCarrier) {
  UseVirtualTime();
  DWORD start = platform::clock::Ticks();
  EXPECT_TRUE(PumpWait(0, 2000));
  EXPECT_GE(platform::clock::Ticks() - start, 2000u);
  // Connected with carrier watching: the other end going away gives state 6.
  wOnline = ONLINE_CONNECTED;
  ::close(peer_);
  peer_ = -1;
  pair_.Kill();
  EXPECT_FALSE(PumpWait(0, 60000));
  EXPECT_EQ(nSessionState, SS_CARRIER);
}

TEST_F(Wait, SkipToCharAndModemCommands) {
  ASSERT_TRUE(linekit::WriteAll(peer_, "echo of put\rdef"));
  EXPECT_TRUE(SkipToChar(0, '\r'));
  BYTE b;
  ASSERT_TRUE(ReadCommChar(0, &b));
  EXPECT_EQ(b, 'd');
  ASSERT_TRUE(linekit::WriteAll(peer_, std::string("x\0y", 3)));
  EXPECT_TRUE(SkipToChar(0, '\r')) << "a zero byte ends the skip too";
  ASSERT_TRUE(ReadCommChar(0, &b));
  EXPECT_EQ(b, 'y');

  struct Case {
    const char* cmd;
    const char* suffix;
    std::string wire;
  };
  const Case cases[] = {
      {"ATZ", "^M", "ATZ\r"},
      {"AT^^X^J", "^M", "AT^X\n\r"},
      {"ATDT123^", "", "ATDT123^"},
      {"AT", "^M^J", "AT\r\n"},
  };
  for (auto& c : cases) {
    std::strcpy(szModemSuffix, c.suffix);
    EXPECT_TRUE(SendModemCommand(idSessionPort, c.cmd));
    EXPECT_EQ(linekit::ReadN(peer_, c.wire.size()), c.wire) << c.cmd;
  }
  // Command and suffix together are cut at 199 characters.
  std::strcpy(szModemSuffix, "^M");
  std::string longCmd(250, 'A');
  EXPECT_TRUE(SendModemCommand(idSessionPort, longCmd.c_str()));
  EXPECT_EQ(linekit::ReadN(peer_, 199, 2000), std::string(199, 'A'));
  EXPECT_EQ(linekit::ReadN(peer_, 1, 100), "");
  nSessionState = SS_STOPPED;
  EXPECT_FALSE(SendModemCommand(idSessionPort, "ATH"));
  EXPECT_EQ(linekit::ReadN(peer_, 1, 100), "") << "nothing is sent once the state is set";
}

// Against the service double over TCP: the login as a connection script does it,
// "More ?" pages, and the main prompt's rule that a prompt counts only when 200 ms
// of silence follow it.
class Service : public Line {};

namespace {
// The connect run's main-prompt wait; returns how many prompts it saw.
int MainPromptWait(int& nMore) {
  LPCSTR prompts[8] = {"More ?", "Main:", "M:", "R:", "Rf:", "Read:", "Mail:", "Ml:"};
  int seen = 0;
  nMore = 0;
  while (nSessionState == SS_RUNNING) {
    int r = WaitForStrings(0, 8, prompts);
    ++seen;
    if (r == 0) {
      ++nMore;
      TVC_WRITECHAR(idSessionPort, 13, FALSE);
      continue;
    }
    if (r < 0) break;
    if (r >= 3) TVC_WRITESTRING(idSessionPort, "q\n", 2, FALSE);
    PumpWait(0, 200);
    if (TVC_ISCHARREADY(idSessionPort)) continue;
    break;
  }
  return seen;
}

const char kScenario[] =
    "nick alice\npassword secret\nbanner Welcome to the test service\n"
    "more 2\npage News of the day.\n"
    "closing Save your scratchpad (y/n)? \nclosing Really leave (y/n/q)? \n";
}  // namespace

TEST_F(Service, LoginPagesPromptAndClosingQuestions) {
  ASSERT_GT(StartService(kScenario), 0);
  ASSERT_TRUE(OpenPort(true));
  wOnline = ONLINE_CONNECTED;
  LPCSTR login[1] = {"ogin:"}, pass[1] = {"assword:"};
  ASSERT_EQ(WaitForStrings(0, 1, login), 0);
  Put("alice");
  EXPECT_TRUE(SkipToChar(0, '\r'));
  ASSERT_EQ(WaitForStrings(0, 1, pass), 0);
  Put("secret");
  EXPECT_TRUE(SkipToChar(0, '\r'));
  int nMore = 0;
  EXPECT_EQ(MainPromptWait(nMore), 3);
  EXPECT_EQ(nMore, 2);
  EXPECT_EQ(nSessionState, SS_RUNNING);
  EXPECT_EQ(linetest::g_terminal.find("secret"), std::string::npos) << "the password is not echoed";

  // The closing dialogue up to HANGUP.
  Put("bye");
  LPCSTR closing[3] = {"y/n)? ", "HANGUP", "y/n/q)? "};
  std::vector<int> seen;
  for (;;) {
    int r = WaitForStrings(0, 3, closing);
    seen.push_back(r);
    if (r == 0)
      TVC_WRITESTRING(idSessionPort, "Y\r", 2, FALSE);
    else if (r == 2)
      TVC_WRITESTRING(idSessionPort, "N\r", 2, FALSE);
    else
      break;
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 2, 1}));
  EXPECT_TRUE(service_.WaitLine("answer Y").size());
  EXPECT_TRUE(service_.WaitLine("answer N").size());
}

TEST_F(Service, TextSoonAfterAPromptRestartsThePromptWait) {
  ASSERT_GT(StartService(std::string(kScenario) + "trailing 40 A line that follows the prompt\n"), 0);
  ASSERT_TRUE(OpenPort(true));
  ASSERT_NO_FATAL_FAILURE(LogIn());
  int nMore = 0;
  EXPECT_EQ(MainPromptWait(nMore), 4) << "two pages, the early prompt, the real one";
  EXPECT_NE(linetest::g_terminal.find("A line that follows the prompt\r\nM:"), std::string::npos);
  EXPECT_EQ(TVC_ISCHARREADY(idSessionPort), 0);
}

TEST_F(Service, WrongPasswordSilenceAndDroppedLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int state;
  };
  const Case cases[] = {
      {"wrong password: login again, then time-out", {"--wrong-password"}, SS_TIMEOUT},
      {"silent after login", {"--silent-after-login"}, SS_TIMEOUT},
      {"line dropped after a command", {"--drop-after", "1"}, SS_CARRIER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseVirtualTime();
    nReceiveTimeout = 2;
    nSessionState = SS_RUNNING;
    ASSERT_GT(StartService(kScenario, c.args), 0);
    ASSERT_TRUE(OpenPort(true));
    wOnline = ONLINE_CONNECTED;
    LPCSTR main[1] = {"M:"};
    ASSERT_NO_FATAL_FAILURE(LogIn());
    int r = -1;
    if (c.args[0] == "--drop-after") {
      int nMore = 0;
      MainPromptWait(nMore);
      Put("opt terse unix y");
      r = WaitForStrings(0, 1, main);
    } else if (c.args[0] == "--wrong-password") {
      // The service asks again; the script waits for the main prompt in vain.
      r = WaitForStrings(0, 1, main);
    } else {
      r = WaitForStrings(0, 1, main);
    }
    EXPECT_EQ(r, -1);
    EXPECT_EQ(nSessionState, c.state);
    TVC_CLOSECONNECTION(0, idSessionPort);
    idSessionPort = -1;
    service_.Stop();
    servicePort_ = 0;
  }
}

TEST_F(Service, CarrierLossIsIgnoredWithoutCarrierDetect) {
  UseVirtualTime();
  nReceiveTimeout = 2;
  fCarrierDetect = FALSE;
  ASSERT_GT(StartService(kScenario, {"--drop-after", "1"}), 0);
  ASSERT_TRUE(OpenPort(true));
  wOnline = ONLINE_CONNECTED;
  LPCSTR main[1] = {"M:"};
  ASSERT_NO_FATAL_FAILURE(LogIn());
  int nMore = 0;
  MainPromptWait(nMore);
  Put("opt terse unix y");
  EXPECT_EQ(WaitForStrings(0, 1, main), -1);
  EXPECT_EQ(nSessionState, SS_TIMEOUT) << "no carrier watching: only the time-out ends the wait";
}
