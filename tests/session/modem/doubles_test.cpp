// The doubles checked with a client nobody here wrote: socat as the user's
// terminal, against the service over TCP and against the modem's pty.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/doubles/linekit.h"

namespace {

// The dialogue LogIn walks through: the banner, the one page that stops at "More ?", and "read",
// which is answered with "Reading." and a new prompt, R:.
const char kScenario[] =
    "nick alice\npassword secret\nbanner Welcome to the test service\n"
    "more 1\npage News of the day.\n"
    "reply read => Reading. => R:\n"
    "closing Save your scratchpad (y/n)? \n";

class Doubles : public ::testing::Test {
 protected:
  // Returns the service's port, or 0 when no LISTENING line arrives, which callers must reject
  // before connecting.
  int StartService() {
    std::string file = dir_.File("scenario.txt");
    std::ofstream(file) << kScenario;
    service_ = linekit::Child({linekit::BinDir() + "/vab_service_double", "--scenario", file, "--idle", "10000"});
    std::string line = service_.WaitLine("LISTENING");
    // "LISTENING" and its separator take 10 characters, so for "LISTENING 40123" the conversion
    // starts at the 4 and gives 40123.
    return line.empty() ? 0 : std::atoi(line.c_str() + 10);
  }
  // The login dialogue as a person types it.
  void LogIn(linekit::Child& term) {
    ASSERT_TRUE(term.WaitFor("Welcome to the test service"));
    ASSERT_TRUE(term.WaitFor("login: "));
    term.WriteStdin("alice\r");
    ASSERT_TRUE(term.WaitFor("Password: "));
    term.WriteStdin("secret\r");
    ASSERT_TRUE(term.WaitFor("News of the day.\r\nMore ?"));
    term.WriteStdin("\r");
    ASSERT_TRUE(term.WaitFor("M:"));
    term.WriteStdin("read\r");
    ASSERT_TRUE(term.WaitFor("read\r\nReading.\r\nR:"));
  }
  // Declared before service_, so the directory object is destroyed after the child that was given
  // a file in it.
  linekit::TempDir dir_;
  linekit::Child service_;
};

}  // namespace

TEST_F(Doubles, ServiceDialogueThroughSocatOverTcp) {
  int port = StartService();
  ASSERT_GT(port, 0);
  linekit::Child term({"socat", "STDIO", "TCP:127.0.0.1:" + std::to_string(port)}, true);
  LogIn(term);
  EXPECT_EQ(term.Output().find("secret"), std::string::npos) << "the password is not echoed";
  term.WriteStdin("bye\r");
  ASSERT_TRUE(term.WaitFor("Save your scratchpad (y/n)? "));
  term.WriteStdin("y\r");
  ASSERT_TRUE(term.WaitFor("HANGUP"));
  // socat ends with status 0 once the other side closes the connection, so its exit shows that the
  // close happened.
  EXPECT_EQ(term.Wait(5000), 0) << "the service closes the line after HANGUP";
  EXPECT_TRUE(service_.WaitLine("answer y").size());
}

TEST_F(Doubles, ModemDialsTheServiceForSocatOnThePty) {
  int port = StartService();
  ASSERT_GT(port, 0);
  std::string link = dir_.File("modem");
  // A slash separates successive dials and a comma the replies within one: the first ATDT0123 gets
  // BUSY, the second gets RINGING twice and then CONNECT 2400. The 80 ms pauses further down must
  // outlast the guard time set here.
  linekit::Child modem({linekit::BinDir() + "/hayes_modem_double", "--link", link, "--service", std::to_string(port),
                        "--dial", "0123=BUSY/RINGINGx2,CONNECT 2400", "--guard", "30"});
  ASSERT_FALSE(modem.WaitLine("READY").empty());
  // raw and echo=0 switch off the pty's own line handling, so carriage returns pass unchanged and
  // what comes back was sent by the modem or the service.
  linekit::Child term({"socat", "STDIO", link + ",raw,echo=0"}, true);
  term.WriteStdin("ATZ\r");
  ASSERT_TRUE(term.WaitFor("\r\nOK\r\n"));
  term.WriteStdin("ATDT0123\r");
  ASSERT_TRUE(term.WaitFor("\r\nBUSY\r\n"));
  term.WriteStdin("ATDT0123\r");
  ASSERT_TRUE(term.WaitFor("RINGING"));
  ASSERT_TRUE(term.WaitFor("RINGING"));
  ASSERT_TRUE(term.WaitFor("CONNECT 2400"));
  LogIn(term);
  // Guard time, "+++", guard time: back in command mode with the call up.
  ASSERT_TRUE(modem.WaitLine("online").size());
  // The escape needs its guard time of silence before it: a pause the protocol asks for.
  auto guard = [] { std::this_thread::sleep_for(std::chrono::milliseconds(80)); };
  guard();
  term.WriteStdin("+++");
  ASSERT_TRUE(term.WaitFor("\r\nOK\r\n"));
  term.WriteStdin("ATO\r");
  ASSERT_TRUE(term.WaitFor("CONNECT 2400"));
  // LogIn left the service at R:, so getting M: back shows that data flows in both directions
  // again after ATO.
  term.WriteStdin("q\r");
  ASSERT_TRUE(term.WaitFor("M:"));
  guard();
  term.WriteStdin("+++");
  ASSERT_TRUE(term.WaitFor("\r\nOK\r\n"));
  // After the escape the modem takes this as a command. Both logs are then checked, because the
  // modem hanging up must also end its connection to the service.
  term.WriteStdin("ATH\r");
  ASSERT_TRUE(term.WaitFor("\r\nOK\r\n"));
  EXPECT_TRUE(modem.WaitLine("hang up (ATH)").size());
  EXPECT_TRUE(service_.WaitLine("closed").size()) << "the service saw the line go";
}
