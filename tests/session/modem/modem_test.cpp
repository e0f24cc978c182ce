// InitModem, DialService and HangUp against the Hayes modem double.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/comm/comm_internal.h"
#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "win/profile.h"
#include "line_fixture.h"
#include "session/modem.h"
#include "msgbase/texts.h"
#include "tvcomm16/tvcomm16.h"
#include "session/wait.h"

using linetest::Line;

namespace {

class Modem : public Line {
 protected:
  // The port is opened only if the modem started, since opening COM3 needs the link StartModem
  // configured. It may be called again within a test once the previous port is closed and modem
  // stopped.
  bool Ready(std::vector<std::string> args) {
    UseVirtualTime();
    return StartModem(std::move(args)) && OpenPort();
  }
};

int AnswerRetryOnceThenRaiseCts(LPCSTR, UINT, int);
int g_boxes = 0;
// The box callback is not told which port is concerned, so the test leaves the id here before
// calling InitModem.
int g_idForBox = -1;
int AnswerRetryOnceThenRaiseCts(LPCSTR text, UINT style, int help) {
  ++g_boxes;
  EXPECT_STREQ(text, "CTS Low");
  EXPECT_EQ(help, HELP_CTSLOW);
  // CTS is raised before Retry is returned, so the repeated check succeeds and the box count stays
  // at one.
  platform::comm::ForceCtsLow(g_idForBox, false);
  return 4;  // Retry
}
int AnswerCancel(LPCSTR, UINT, int) {
  ++g_boxes;
  return 2;  // Cancel
}

}  // namespace

TEST_F(Modem, InitialisesWithResetThenInit) {
  ASSERT_TRUE(Ready({}));
  std::strcpy(szModemInit, "AT&F1E1");
  EXPECT_EQ(InitModem(0, idSessionPort), SS_RUNNING);
  // Waiting for the second command is enough: the log is in order, so the ATZ that came before it
  // must be there too.
  ASSERT_TRUE(ModemSaid("command AT&F1E1"));
  size_t reset = modem_.Output().find("command ATZ");
  size_t init = modem_.Output().find("command AT&F1E1");
  ASSERT_NE(reset, std::string::npos);
  EXPECT_LT(reset, init);
  EXPECT_NE(linetest::g_terminal.find("OK"), std::string::npos) << "the replies are shown";
}

// An ERROR reply to the reset leaves the session running, while no reply at all ends in
// SS_TIMEOUT. In neither case may the init string reach the modem.
TEST_F(Modem, ErrorReplyToResetSkipsInitAndSilenceTimesOut) {
  struct Case {
    const char* reply;
    int state;
  };
  for (Case c : {Case{"ERROR", SS_RUNNING}, Case{"SILENT", SS_TIMEOUT}}) {
    SCOPED_TRACE(c.reply);
    ASSERT_TRUE(Ready({"--init", c.reply}));
    nReceiveTimeout = 3;
    // It differs from the reset command, so a count of zero can only mean that the init string was
    // not sent.
    std::strcpy(szModemInit, "AT&F1");
    nSessionState = SS_RUNNING;
    EXPECT_EQ(InitModem(0, idSessionPort), c.state);
    EXPECT_EQ(nSessionState, c.state);
    EXPECT_EQ(ModemCount("command AT&F1"), 0u);
    TVC_CLOSECONNECTION(0, idSessionPort);
    // Marks the port as closed so that TearDown does not close it a second time if the next round
    // fails early.
    idSessionPort = -1;
    modem_.Stop();
  }
}

TEST_F(Modem, CtsLowGivesStateSevenUnlessRetried) {
  ASSERT_TRUE(Ready({}));
  platform::comm::ForceCtsLow(idSessionPort, true);
  EXPECT_EQ(InitModem(0, idSessionPort), SS_NOMODEM) << "unattended: no box, state 7";

  // With someone at the screen the low line brings up a box. Cancel gives the same state as the
  // unattended run, and Retry looks at the line again.
  fAutoMode = FALSE;
  g_boxes = 0;
  lpfnMessageBoxAnswer = AnswerCancel;
  // Each run starts from SS_RUNNING, so that the state left by the previous failure cannot affect
  // the result.
  nSessionState = SS_RUNNING;
  EXPECT_EQ(InitModem(0, idSessionPort), SS_NOMODEM);
  EXPECT_EQ(g_boxes, 1);

  g_boxes = 0;
  g_idForBox = idSessionPort;
  lpfnMessageBoxAnswer = AnswerRetryOnceThenRaiseCts;
  nSessionState = SS_RUNNING;
  EXPECT_EQ(InitModem(0, idSessionPort), SS_RUNNING);
  EXPECT_EQ(g_boxes, 1);
  lpfnMessageBoxAnswer = nullptr;

  // CTS detection off: the line is not looked at.
  platform::comm::ForceCtsLow(idSessionPort, true);
  // CTS is still forced low here, so success shows that the check itself was skipped.
  fCtsDetect = FALSE;
  nSessionState = SS_RUNNING;
  EXPECT_EQ(InitModem(0, idSessionPort), SS_RUNNING);
}

// Each row starts a fresh modem, dials the list once through DialService and compares the result,
// the connected entry and the number of dials. Result 0 means connected, and the phone is a
// zero-based index, so 1 is the second number.
TEST_F(Modem, DialsThePhoneListToTheStatesOfEachScenario) {
  struct Case {
    const char* name;
    std::vector<std::string> dial;  // modem double outcomes
    std::vector<std::string> phones;
    int result, phone;  // DialService's result and iConnectedPhone
    size_t dials;       // ATD commands the modem saw
  };
  // The dial counts show how far the list was followed. Three numbers without carrier give 5
  // passes x 3 = 15 dials. Voice on the last number ends the attempt after 2 dials, with no
  // further pass. With an empty second entry only 111 is tried, 5 times, and 333 is never reached
  // although it would connect.
  const Case cases[] = {
      {"busy then the next number answers", {"111=BUSY", "222=CONNECT 2400"}, {"111", "222"}, 0, 1, 2},
      {"no carrier everywhere: five passes", {}, {"111", "222", "333"}, SS_NOCONNECT, -1, 15},
      {"three rings are waited through", {"111=RINGINGx3,CONNECT 9600"}, {"111", "222"}, 0, 0, 1},
      {"the fourth ring moves on", {"111=RINGINGx4", "222=CONNECT 2400"}, {"111", "222"}, 0, 1, 2},
      {"voice with another number after it", {"111=VOICE", "222=CONNECT 2400"}, {"111", "222"}, 0, 1, 2},
      {"voice on the last number", {"111=NO CARRIER", "222=VOICE"}, {"111", "222"}, SS_NOCONNECT, -1, 2},
      {"silence times out", {"111=SILENT"}, {"111", "222"}, SS_TIMEOUT, -1, 1},
      {"busy on the second pass, then connect", {"111=BUSY/CONNECT 14400"}, {"111"}, 0, 0, 2},
      {"an empty entry ends the list", {"111=NO CARRIER", "333=CONNECT 2400"}, {"111", "", "333"}, SS_NOCONNECT, -1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    for (auto& d : c.dial) {
      args.push_back("--dial");
      args.push_back(d);
    }
    ASSERT_TRUE(Ready(args));
    SetPhones(c.phones);
    // The silent case has to run into the time-out, so it gets a short one; the others keep the
    // long value so that a slow modem cannot cause one.
    nReceiveTimeout = c.result == SS_TIMEOUT ? 3 : 30;
    nSessionState = SS_RUNNING;
    iConnectedPhone = -1;
    linetest::g_status.clear();
    EXPECT_EQ(DialService(0, idSessionPort), c.result);
    if (c.result == 0) {
      EXPECT_EQ(nSessionState, SS_RUNNING);
      EXPECT_EQ(iConnectedPhone, c.phone);
      ASSERT_TRUE(ModemSaid("online"));
    } else {
      EXPECT_EQ(nSessionState, c.result);
    }
    // Only a failed call leaves the modem in command mode, where it logs ATI9. After a connection
    // the same text would go down the line as data, so there "online" serves as the marker
    // instead.
    if (c.result != 0) {
      // Every command before this one is in the modem's log once it logs this.
      Put("ATI9");
      ASSERT_TRUE(ModemSaid("command ATI9"));
    }
    EXPECT_EQ(ModemCount("command ATDT"), c.dials);
    EXPECT_EQ(linetest::g_status.front(), "Dialling " + c.phones[0]);
    TVC_CLOSECONNECTION(0, idSessionPort);
    idSessionPort = -1;
    modem_.Stop();
  }
}

TEST_F(Modem, BusyShowsItAndWaitsTwoSeconds) {
  ASSERT_TRUE(Ready({"--dial", "111=BUSY", "--dial", "222=CONNECT 2400"}));
  SetPhones({"111", "222"});
  EXPECT_EQ(DialService(0, idSessionPort), 0);
  std::vector<std::string> want{"Dialling 111", "Line busy", "Dialling 222"};
  // The whole list is compared, so the connection itself must add no status text.
  EXPECT_EQ(linetest::g_status, want);
  // Dial type 0 selects ATDP in place of ATDT. The port id needs no reset here, because the next
  // Ready assigns a new one.
  nDialType = 0;
  TVC_CLOSECONNECTION(0, idSessionPort);
  modem_.Stop();
  ASSERT_TRUE(Ready({"--dial", "111=CONNECT 2400"}));
  SetPhones({"111"});
  EXPECT_EQ(DialService(0, idSessionPort), 0);
  EXPECT_TRUE(ModemSaid("command ATDP111")) << "pulse dialling";
}

TEST_F(Modem, HangUpDropsDtrOrEscapesAndSendsAth) {
  ASSERT_TRUE(Ready({"--dial", "111=CONNECT 2400", "--guard", "20"}));
  SetPhones({"111"});
  ASSERT_EQ(DialService(0, idSessionPort), 0);
  ASSERT_TRUE(ModemSaid("online"));
  // Set by hand so that HangUp starts from a connected line and the change it makes to wOnline can
  // be seen.
  wOnline = ONLINE_CONNECTED;
  EXPECT_EQ(HangUp(idSessionPort), SS_RUNNING);
  EXPECT_EQ(wOnline, ONLINE_IDLE);
  EXPECT_TRUE(ModemSaid("hang up (DTR drop)"));
  TVC_CLOSECONNECTION(0, idSessionPort);
  modem_.Stop();

  // Without carrier watching: "+++" framed by silence, then ATH; the state is kept.
  ASSERT_TRUE(Ready({"--dial", "111=CONNECT 2400", "--guard", "20"}));
  ASSERT_EQ(DialService(0, idSessionPort), 0);
  ASSERT_TRUE(ModemSaid("online"));
  // SetUp leaves carrier detection on, which is why the first half took the DTR path. Off, HangUp
  // uses the escape and ATH, hands back the SS_CARRIER it found, and leaves wOnline at
  // ONLINE_CONNECTING instead of ONLINE_IDLE.
  fCarrierDetect = FALSE;
  wOnline = ONLINE_CONNECTED;
  nSessionState = SS_CARRIER;
  EXPECT_EQ(HangUp(idSessionPort), SS_CARRIER);
  EXPECT_TRUE(ModemSaid("hang up (ATH)"));
  EXPECT_TRUE(ModemSaid("escape"));
  EXPECT_LT(modem_.Output().find("escape"), modem_.Output().find("hang up (ATH)"));
  EXPECT_EQ(wOnline, ONLINE_CONNECTING);
}

namespace {
// Holds a copy of the text, so it can be compared after InitModem has returned.
std::string g_boxText;
int g_boxHelp = 0;
int CaptureBox(LPCSTR text, UINT, int help) {
  g_boxText = text;
  g_boxHelp = help;
  return 1;
}
}  // namespace

TEST_F(Modem, SerialDriverFifoKeySetToTrueStops) {
  // Drive C becomes the temporary directory, so the SYSTEM.INI written below belongs to this test
  // alone. The variable has to be set before the configuration is reloaded.
  setenv("TIVOR_DRIVE_C", dir_.Path().c_str(), 1);
  platform::config::Reload();
  platform::dos::ResetForTests();
  ASSERT_TRUE(Ready({}));
  // The key carries the port's name: OpenPort opened COM3, so com3fifo is the one that applies.
  ASSERT_TRUE(WritePrivateProfileString("386enh", "com3fifo", "TRUE", "SYSTEM.INI"));
  fAutoMode = FALSE;
  lpfnMessageBoxAnswer = CaptureBox;
  EXPECT_EQ(InitModem(0, idSessionPort), SS_PORTERROR);
  EXPECT_EQ(g_boxHelp, HELP_FIFOSYNTAX);
  EXPECT_EQ(g_boxText,
            "com3fifo=true\n\nInvalid syntax in your SYSTEM.INI file. Correct this statement to read\n\n"
            "com3fifo=1\n\nand restart Windows.");
  EXPECT_EQ(ModemCount("command"), 0u) << "nothing was sent to the modem";
  // Unattended, the check is skipped; the right value passes.
  fAutoMode = TRUE;
  nSessionState = SS_RUNNING;
  EXPECT_EQ(InitModem(0, idSessionPort), SS_RUNNING);
  fAutoMode = FALSE;
  ASSERT_TRUE(WritePrivateProfileString("386enh", "com3fifo", "1", "SYSTEM.INI"));
  nSessionState = SS_RUNNING;
  // Emptied first, so that finding it still empty afterwards proves no box was shown.
  g_boxText.clear();
  EXPECT_EQ(InitModem(0, idSessionPort), SS_RUNNING);
  EXPECT_EQ(g_boxText, "");
  lpfnMessageBoxAnswer = nullptr;
  // Line::TearDown does not clear this variable, so the test puts drive C back itself.
  unsetenv("TIVOR_DRIVE_C");
  platform::config::Reload();
  platform::dos::ResetForTests();
}

TEST_F(Modem, CarrierLostBehindTheModemGivesStateSix) {
  UseVirtualTime();
  // The service starts before the modem, which is told its port at start-up. Ready has no such
  // step, so this test makes the three calls itself.
  ASSERT_GT(StartService("nick alice\npassword secret\n", {"--drop-after", "1"}), 0);
  ASSERT_TRUE(StartModem({"--dial", "111=CONNECT 2400", "--hup-on-drop"}));
  ASSERT_TRUE(OpenPort());
  SetPhones({"111"});
  ASSERT_EQ(InitModem(0, idSessionPort), SS_RUNNING);
  ASSERT_EQ(DialService(0, idSessionPort), 0);
  wOnline = ONLINE_CONNECTED;
  LPCSTR main[1] = {"M:"};
  // Without this wrapper a failed login would only leave LogIn, and the test would go on to wait
  // for a prompt that cannot come.
  ASSERT_NO_FATAL_FAILURE(LogIn());
  ASSERT_EQ(WaitForStrings(0, 1, main), 0);
  Put("killscratch");
  // The service drops the line after this command, so the prompt never arrives: the wait gives -1
  // instead of the index 0 it gave above, and the reason is left in nSessionState.
  EXPECT_EQ(WaitForStrings(0, 1, main), -1);
  EXPECT_EQ(nSessionState, SS_CARRIER);
  EXPECT_NE(linetest::g_terminal.find("NO CARRIER"), std::string::npos);
}
