// A scheduled connection: TIVOR started with "quit" (or "auto") against the service
// double. Under quit it connects at once, asks nothing, shows no box and closes the
// frame by itself, whether the connection goes through or the password is refused.
#include <cstring>

#include "connect_fixture.h"
#include "msgbase/outbasket.h"
#include "platform/testkit/user_kit.h"

namespace connecttest {
namespace {

const char kGood[] = "nick alice\npassword secret\n";

class Unattended : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    pad_ = ServiceFile("pad.txt", Item("vab", "chat", 1201, "bob", {"Hello from the service.", "Second line."}) +
                                      Item("vab", "chat", 1202, "carol", {"A reply."}));
  }

  // What the user queued yesterday: TIVOR started, a message and a mail queued, closed.
  void QueueBeforeTheStart() {
    ASSERT_TRUE(StartTivor());
    SAYOBJ say;
    BuildSayObject(&say, "vab", "chat", "Greetings");
    ASSERT_TRUE(Queue(&say, "Hello all.\r\n"));
    MAILOBJ mail;
    BuildMailObject(&mail, "bob", "", "Plans", "", MAILF_NOCOPY);
    ASSERT_TRUE(Queue(&mail, "See you.\r\n"));
    ASSERT_EQ(CountObjects(), 2);
    ASSERT_TRUE(Stop());
    quit_ = false;
  }

  // An unattended start, run until the program's loop gets its quit;
  // every message box and modal dialog on the way is counted (and refused).
  void RunScheduled(const char* lpszSwitch) {
    shelltest::Boxes().clear();
    modals_ = 0;
    testkit::ModalScript script;
    for (int i = 0; i < 5; ++i)
      script.Then(-1, [this] {
        ++modals_;
        if (HWND d = GetActiveWindow()) PostMessage(d, WM_COMMAND, IDCANCEL, 0);
        return IDCANCEL;
      });
    WriteIni();
    std::string cmdline = std::string("alice secret ") + lpszSwitch;
    ASSERT_TRUE(ShellStart(inst_, cmdline.c_str(), SW_SHOWNORMAL));
    closed_ = PumpToQuit();
    asked_ = script.Asked();
  }

  // A later start by the user, to look at what the scheduled one left.
  void StartAgain() {
    quit_ = false;
    ASSERT_TRUE(StartTivor());
  }

  static DWORD ChatMessages() {
    HCONF c = OPENCONFERENCE("vab");
    HTOPIC t = c ? OPENTOPIC(c, "chat") : nullptr;
    if (!t) return 0;
    TOPICINFO ti{};
    GETTOPICINFO(t, &ti);
    return ti.dwMsgs;
  }

  std::string pad_;
  int modals_ = 0;
  bool closed_ = false;
  std::vector<std::string> asked_;
};

TEST_F(Unattended, AQuitStartConnectsSendsDownloadsReadsAndClosesByItself) {
  StartService(std::string(kGood) + "scratchpad " + pad_ + "\nclosing Really log off (y/n)? \n");
  QueueBeforeTheStart();
  RunScheduled("/quit");

  EXPECT_TRUE(closed_) << "the frame closes after the connection";
  EXPECT_EQ(hwndFrame, HWND(0));
  EXPECT_TRUE(shelltest::Boxes().empty()) << shelltest::Boxes()[0].text;
  EXPECT_EQ(modals_, 0) << testing::PrintToString(asked_);
  std::vector<std::string> cmds = Commands();
  ASSERT_FALSE(cmds.empty()) << ServiceLog();
  EXPECT_EQ(cmds.back(), "bye");
  EXPECT_NE(ServiceLog().find("answer Y"), std::string::npos);
  std::string batch = Recorded("upload-1-1-script.scr");
  EXPECT_NE(batch.find("Hello all."), std::string::npos) << batch;
  EXPECT_NE(batch.find("See you."), std::string::npos) << batch;
  EXPECT_TRUE(std::filesystem::exists(C("TIVOR/ARCHIVE/SCRATCHP.001")));
  EXPECT_NE(Slurp(C("TIVOR/DATA/EVENT.LOG")).find("Disconnected from Vab"), std::string::npos);

  // What the user finds next morning: the out-basket empty, the messages read in.
  StartAgain();
  EXPECT_EQ(CountObjects(), 0);
  EXPECT_EQ(ChatMessages(), 2u);
  EXPECT_EQ(dwTotalUnread, 2u);
}

TEST_F(Unattended, ARefusedPasswordUnderQuitIsLoggedLosesNothingAndCloses) {
  Settings("chardelay", "2");
  StartService(std::string(kGood) + "wrong-password\n");
  QueueBeforeTheStart();
  RunScheduled("/quit");

  EXPECT_TRUE(closed_) << "the frame closes after the failed connection";
  EXPECT_TRUE(shelltest::Boxes().empty()) << shelltest::Boxes()[0].text;
  EXPECT_EQ(modals_, 0) << testing::PrintToString(asked_);
  EXPECT_TRUE(nSessionState == SS_TIMEOUT || nSessionState == SS_CARRIER) << nSessionState;
  EXPECT_EQ(ServiceLog().find("command "), std::string::npos) << "nothing was typed at a prompt";
  std::string log = Slurp(C("TIVOR/DATA/EVENT.LOG"));
  EXPECT_TRUE(log.find("Timed-out waiting for a response") != std::string::npos ||
              log.find("Carrier dropped") != std::string::npos)
      << log;

  StartAgain();
  EXPECT_EQ(CountObjects(), 2) << "everything queued waits for the next connection";
  EXPECT_EQ(ChatMessages(), 0u);
}

// What would have been a box of a failure is the event log's line under quit: a
// scheduled run that did not connect says why, and loses nothing queued.
TEST_F(Unattended, FailuresThatWouldShowABoxAreLoggedUnderQuit) {
  struct Case {
    const char* what;
    const char* key;
    const char* value;
    const char* logged;
  } cases[] = {
      {"no such port", "port", "COM4", "Cannot connect to COM4. Check your port settings"},
      {"no phone entry", "phone1", "", "Your Tivor configuration is incomplete."},
  };
  StartService(std::string(kGood) + "scratchpad " + pad_ + "\n");
  QueueBeforeTheStart();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings("port", "TELNET");
    Settings("phone1", "TELNET.SCR 0");
    Settings(c.key, c.value);
    size_t before = Slurp(C("TIVOR/DATA/EVENT.LOG")).size();
    RunScheduled("/quit");
    EXPECT_TRUE(closed_);
    EXPECT_TRUE(shelltest::Boxes().empty()) << shelltest::Boxes()[0].text;
    EXPECT_EQ(modals_, 0) << testing::PrintToString(asked_);
    std::string log = Slurp(C("TIVOR/DATA/EVENT.LOG"));
    EXPECT_NE(log.find(c.logged, before), std::string::npos) << log.substr(std::min(before, log.size()));
    quit_ = false;
  }
  Settings("port", "TELNET");
  Settings("phone1", "TELNET.SCR 0");
  StartAgain();
  EXPECT_EQ(CountObjects(), 2) << "everything queued waits for the next connection";
}

TEST_F(Unattended, AnAutoStartConnectsAndLeavesTheProgramOpen) {
  StartService(std::string(kGood) + "scratchpad " + pad_ + "\n");
  QueueBeforeTheStart();
  WriteIni();
  ASSERT_TRUE(Start("alice secret /auto"));
  EXPECT_TRUE(IsWindow(hwndFrame));
  EXPECT_EQ(CountObjects(), 0);
  EXPECT_EQ(ChatMessages(), 2u);
  EXPECT_TRUE(hwndLastMsgWnd) << "the first new message is shown";
}

}  // namespace
}  // namespace connecttest

namespace connecttest {
namespace {

TEST_F(Unattended, AnInterruptedLastConnectionIsRecoveredWithoutAsking) {
  StartService(std::string(kGood) + "scratchpad " + pad_ + "\n");
  QueueBeforeTheStart();
  Settings("recover", "1");  // the last connection was cut in its download
  RunScheduled("/quit");

  EXPECT_TRUE(closed_);
  EXPECT_TRUE(shelltest::Boxes().empty()) << shelltest::Boxes()[0].text;
  EXPECT_EQ(modals_, 0) << testing::PrintToString(asked_);
  std::vector<std::string> cmds = Commands();
  EXPECT_EQ(std::find(cmds.begin(), cmds.end(), "killscratch"), cmds.end()) << "the waiting scratchpad is kept";
  EXPECT_NE(Ini().find("recover=0"), std::string::npos) << Ini();
  StartAgain();
  EXPECT_EQ(CountObjects(), 0);
  EXPECT_EQ(ChatMessages(), 2u);
}

}  // namespace
}  // namespace connecttest
