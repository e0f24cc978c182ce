// Full connections of a headless TIVOR against the service double over loopback
// TCP: what the service received, what left the out-basket, what came into the
// message base and which message the window shows.
#include <cstring>

#include "connect_fixture.h"
#include "msgbase/eventlog.h"
#include "msgbase/msgbase.h"
#include "res/sidewin.h"
#include "session/commsettings.h"
#include "shell/shell.h"
#include "views/fileindexwnd.h"
#include "views/msgwnd.h"

namespace connecttest {
namespace {

std::string Golden(const std::string& name) {
  std::ifstream f(std::string(TIVOR_TEST_SOURCE_DIR) + "/tests/session/connect/golden/" + name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string NewScratchpad() {
  return Item("vab", "chat", 1201, "bob", {"Hello from the service.", "Second line."}) +
         Item("vab", "chat", 1202, "carol", {"A reply."}) +
         "Memo #17 (12 chars)\nDate: Thu, 12 Jan 95 10:30\nFrom: dave\nSubject: Lunch\n\nSee you at 1\n";
}

class FullConnect : public ConnectTest {};

TEST_F(FullConnect, QueuedObjectsGoUpAndNewMessagesComeIntoTheBase) {
  Settings("usenet", "1");
  std::string pad = ServiceFile("pad.txt", NewScratchpad());
  std::string news = ServiceFile("news.txt",
                                 "#! rnews 95\nFrom: eve@example.org\nNewsgroups: alt.test\nArticle: 12 of alt.test\n"
                                 "Subject: Testing\n\nArticle text.\n");
  StartService("nick alice\npassword secret\nbanner Welcome to Vab\nmore 2\nscratchpad " + pad + "\nusenet " + news +
               "\nclosing Really log off (y/n)? \nclosing Save your option changes (y/n/q)? \n");
  ASSERT_TRUE(StartTivor());

  SAYOBJ say;
  BuildSayObject(&say, "vab", "chat", "Greetings");
  ASSERT_TRUE(Queue(&say, "Hello all.\r\n"));
  MAILOBJ mail;
  BuildMailObject(&mail, "bob", "", "Plans", "", MAILF_NOCOPY);
  ASSERT_TRUE(Queue(&mail, "See you.\r\n"));
  USENETOBJ art;
  BuildUsenetObject(&art, "alt.test", "First post", "");
  ASSERT_TRUE(Queue(&art, "Article body.\r\n"));
  SAYOBJ held;
  BuildSayObject(&held, "vab", "chat", "Not yet");
  HOBJECT hHeld = Queue(&held, "Held back.\r\n");
  ASSERT_TRUE(hHeld);
  hHeld->abRecord[3] |= OF_HOLD;
  ASSERT_EQ(CountObjects(), 4);

  EXPECT_EQ(Connect(2000), SS_RUNNING) << service_.Output();

  // The service saw the log-in, the pages turned, the options, the batch, the
  // download and the closing questions answered as they ask.
  std::vector<std::string> cmds = Commands();
  ASSERT_FALSE(cmds.empty()) << ServiceLog();
  EXPECT_EQ(cmds.front(), "opt terse unix y");
  EXPECT_EQ(cmds.back(), "bye");
  for (const char* c : {"killscratch", "upl", "scput script", "script", "download", "go usenet"})
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), c), cmds.end()) << c;
  std::string log = ServiceLog();
  EXPECT_NE(log.find("answer Y"), std::string::npos) << log;
  EXPECT_NE(log.find("answer N"), std::string::npos) << log;
  EXPECT_NE(log.find("hangup"), std::string::npos);

  // The batch arrived byte for byte; the held message is not in it.
  // (The echo marker's number is the time of the run.)
  std::string batch = Recorded("upload-1-1-script.scr");
  size_t mark = batch.find("!*_ID_ ");
  ASSERT_NE(mark, std::string::npos) << batch;
  size_t digits = batch.find_first_not_of("0123456789", mark + 7);
  EXPECT_GT(digits, mark + 7);
  EXPECT_EQ(batch.substr(0, mark + 7) + "#" + batch.substr(digits), Golden("script.scr"));
  std::string article = Recorded("upload-1-2-script.scr");
  EXPECT_EQ(article.rfind("#! rnews ", 0), 0u) << article;
  EXPECT_NE(article.find("Newsgroups: alt.test\r\n"), std::string::npos);
  EXPECT_NE(article.find("Subject: First post\r\n"), std::string::npos);
  EXPECT_NE(article.find("\r\nArticle body.\r\n"), std::string::npos);

  // Exactly the confirmed objects left the out-basket.
  ASSERT_EQ(CountObjects(), 1);
  EXPECT_EQ(lpFirstObject, hHeld);

  // The downloaded messages are in the base, the scratchpad archived, and the
  // window shows the first new message.
  HCONF conf = OPENCONFERENCE("vab");
  ASSERT_TRUE(conf);
  HTOPIC topic = OPENTOPIC(conf, "chat");
  ASSERT_TRUE(topic);
  EXPECT_TRUE(std::filesystem::exists(C("TIVOR/ARCHIVE/SCRATCHP.001")));
  EXPECT_FALSE(std::filesystem::exists(C("TIVOR/SCRATCHP.DAT")));
  EXPECT_TRUE(std::filesystem::exists(C("TIVOR/ARCHIVE/USENET.001")));
  ASSERT_TRUE(hwndLastMsgWnd);
  CURMSG cur{};
  GETCURRENTMSG(&cur);
  ASSERT_TRUE(cur.hMsg);
  MSGINFO info{};
  GETMSGINFO(cur.hMsg, &info);
  // The Mail conference comes first in the base: its new memo is the first unread.
  EXPECT_STREQ(info.szAuthor, "dave");
  EXPECT_STREQ(info.szTitle, "Lunch");
  EXPECT_EQ(shelltest::CountBoxesWith("No new messages"), 0);

  // connect.log holds the session, but not the password.
  std::string clog = Slurp(C("TIVOR/CONNECT.LOG"));
  EXPECT_NE(clog.find("Welcome to Vab"), std::string::npos);
  EXPECT_EQ(clog.find("secret"), std::string::npos);
  EXPECT_EQ(wOnline, ONLINE_IDLE);
  EXPECT_FALSE(fInSession);
}

}  // namespace
}  // namespace connecttest

namespace connecttest {
namespace {

TEST(ClosingQuestions, OnlyAQuestionThatJustLogsOffIsAnsweredYes) {
  const struct {
    const char* question;
    char answer;
  } cases[] = {
      {"Really log off (y/n)? ", 'Y'},
      {"Unread mail waits. Log off anyway (y/n)? ", 'Y'},
      {"Disconnect now (y/n)? ", 'Y'},
      {"Delete your scratchpad and log off (y/n)? ", 0},
      {"Erase all mail (y/n)? ", 0},
      {"Resign from vab and hang up (y/n)? ", 0},
      {"Send your credit card number (y/n)? ", 0},
      {"Save your option changes (y/n/q)? ", 'N'},
      {"Withdraw message 12 (y/n/q)? ", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(KnownClosingAnswer(c.question), c.answer) << c.question;
}

TEST(ConnectDuration, PartsThatAreZeroAreLeftOut) {
  const struct {
    DWORD seconds;
    const char* text;
  } cases[] = {
      {0, ""}, {1, "1 second "}, {61, "1 minute 1 second "}, {3600, "1 hour "}, {7322, "2 hours 2 minutes 2 seconds "}};
  for (const auto& c : cases) {
    char sz[100];
    FormatConnectDuration(c.seconds, sz, sizeof sz);
    EXPECT_STREQ(sz, c.text) << c.seconds;
  }
}

TEST_F(FullConnect, PromptsCountOnlyWhenAloneOnTheirLineAndUnknownQuestionsGetNo) {
  // Text ending like a prompt ("ERROR:" ends in "R:", "10:30 PM:" in "M:") keeps
  // arriving after the first prompt; a closing question that would lose mail.
  StartService(std::string("nick alice\npassword secret\ntrailing 50 Meeting at 10:30 PM:\\r\\nERROR:\n") +
               "closing Delete all your mail (y/n)? \nclosing Really log off (y/n)? \n");
  ASSERT_TRUE(StartTivor());
  EXPECT_EQ(Connect(2114), SS_RUNNING) << ServiceLog();
  std::vector<std::string> cmds = Commands();
  ASSERT_FALSE(cmds.empty()) << ServiceLog();
  EXPECT_EQ(cmds.front(), "opt terse unix y") << "nothing answered the text as a prompt";
  std::string log = ServiceLog();
  size_t n = log.find("answer N"), y = log.find("answer Y");
  EXPECT_NE(n, std::string::npos) << log;
  EXPECT_NE(y, std::string::npos) << log;
  EXPECT_LT(n, y);
  EXPECT_NE(Slurp(C("TIVOR/DATA/EVENT.LOG")).find("Unknown question answered no"), std::string::npos);
  // Connect and Upload does not say that nothing came.
  EXPECT_EQ(shelltest::CountBoxesWith("No new messages"), 0);
}

// A report left in the downloads is read after the connection, whether it went
// through or not, and the index window shows its hits.
void ExpectIndexReportRead(ConnectTest& t, const std::string& scenario) {
  t.StartService(scenario);
  ASSERT_TRUE(t.StartTivor());
  std::ofstream(t.C("TIVOR/DL/INDEX.REP"), std::ios::binary)
      << "OLRINDEX: platform: xxxxx 1\r\ngames\r\nOLRINDEX: search both games\r\n"
         "20 CHESS.ZIP 2000 1 1 95 A board game\r\n";
  t.Connect(2114);
  EXPECT_FALSE(std::filesystem::exists(t.C("TIVOR/DL/INDEX.REP")));
  EXPECT_TRUE(std::filesystem::exists(t.C("TIVOR/ARCHIVE/INDEX.001")));
  ASSERT_NE(hwndIndexWnd, 0);
  EXPECT_EQ(SendDlgItemMessage(hwndIndexWnd, IDC_SW_LIST, LB_GETCOUNT, 0, 0), 1);
}

TEST_F(FullConnect, AnIndexReportIsReadAfterAConnection) {
  ExpectIndexReportRead(*this, "nick alice\npassword secret\n");
}

TEST_F(FullConnect, AnIndexReportIsReadAfterARefusedLogin) {
  Settings("chardelay", "2");
  ExpectIndexReportRead(*this, "nick alice\npassword secret\nwrong-password\n");
}

TEST_F(FullConnect, IncompleteConfigurationSaysSoAndDoesNotConnect) {
  Settings("phone1", "");
  StartService("nick alice\npassword secret\n");
  ASSERT_TRUE(StartTivor());
  Connect(2000);
  EXPECT_EQ(shelltest::CountBoxesWith("Your Tivor configuration is incomplete."), 1);
  EXPECT_EQ(ServiceLog().find("connection"), std::string::npos);
  EXPECT_FALSE(fInSession);
}

}  // namespace
}  // namespace connecttest

namespace connecttest {
namespace {

// The same road over a modem: the Hayes double on a pty dials through to the service.
TEST_F(FullConnect, OverTheModemDoubleOnAPty) {
  std::string pad = ServiceFile("pad.txt", NewScratchpad());
  StartService("nick alice\npassword secret\nscratchpad " + pad + "\n");
  std::string link = base_ + "/modem";
  linekit::Child modem({linekit::BinDir() + "/hayes_modem_double", "--link", link, "--dial", "5550101=BUSY", "--dial",
                        "5550102=RINGINGx2,CONNECT 2400", "--service", getenv("TIVOR_TELNET_PORT"), "--hup-on-drop"});
  ASSERT_FALSE(modem.WaitLine("READY").empty()) << modem.Output();
  setenv("TIVOR_PORTS_COM3", link.c_str(), 1);
  platform::config::Reload();
  Settings("port", "COM3");
  Settings("phone1", "CONNECT.SCR 5550101");
  Settings("phone2", "CONNECT.SCR 5550102");
  Settings("cts", "0");
  Script("CONNECT.SCR", "waitfor \"ogin:\"\r\nput name\r\nwaitfor \"assword:\"\r\nput password\r\n");
  ASSERT_TRUE(StartTivor());
  SAYOBJ say;
  BuildSayObject(&say, "vab", "chat", "Greetings");
  ASSERT_TRUE(Queue(&say, "Hello all.\r\n"));

  EXPECT_EQ(Connect(2000), SS_RUNNING) << modem.Output() << ServiceLog();
  EXPECT_TRUE(modem.WaitFor("hang up", 5000)) << modem.Output();
  EXPECT_NE(modem.Output().find("command ATZ"), std::string::npos) << modem.Output();
  EXPECT_NE(modem.Output().find("dial 5550101 attempt 1: BUSY"), std::string::npos) << modem.Output();
  EXPECT_NE(modem.Output().find("dial 5550102"), std::string::npos);
  EXPECT_EQ(CountObjects(), 0);
  std::string batch = Recorded("upload-1-1-script.scr");
  EXPECT_EQ(batch.rfind("j vab/chat\r\nsay\r\nGreetings\r\nHello all.\r\n", 0), 0u) << batch;
  HCONF conf = OPENCONFERENCE("vab");
  EXPECT_TRUE(conf && OPENTOPIC(conf, "chat"));
  unsetenv("TIVOR_PORTS_COM3");
}

}  // namespace
}  // namespace connecttest

namespace connecttest {
namespace {

TEST_F(FullConnect, TerminalConnectsAndLeavesTheLineToTheUser) {
  StartService("nick alice\npassword secret\nbanner Welcome to Vab\n");
  ASSERT_TRUE(StartTivor());
  shelltest::Answers() = {IDYES};
  SendMessage(hwndFrame, WM_COMMAND, 2047, 0);
  EXPECT_EQ(shelltest::CountBoxesWith("Connect to Vab ?"), 1);
  EXPECT_EQ(nSessionState, SS_RUNNING);
  EXPECT_EQ(wOnline, ONLINE_CONNECTED) << ServiceLog();
  EXPECT_FALSE(fInSession);
  ASSERT_TRUE(hwndTerminal && IsWindow(hwndTerminal));
  EXPECT_NE(ServiceLog().find("logged in"), std::string::npos);
  EXPECT_EQ(ServiceLog().find("command "), std::string::npos) << "no newmes.scr in a terminal session";
  testkit::Pump();
  EXPECT_STRNE(GetStatusText(0), "Connected to Vab") << "the run's status is closed";
  EXPECT_NE(std::string(GetStatusText(0)).find("unread messages"), std::string::npos) << GetStatusText(0);

  // No: newmes.scr is written and the terminal opens without dialling.
  SendMessage(hwndTerminal, WM_CLOSE, 0, 0);
  testkit::Pump();
  std::filesystem::remove(C("TIVOR/SCRIPTS/NEWMES.SCR"));
  shelltest::Answers() = {IDNO};
  SendMessage(hwndFrame, WM_COMMAND, 2047, 0);
  EXPECT_TRUE(std::filesystem::exists(C("TIVOR/SCRIPTS/NEWMES.SCR")));
  EXPECT_TRUE(hwndTerminal && IsWindow(hwndTerminal));
}

}  // namespace
}  // namespace connecttest
