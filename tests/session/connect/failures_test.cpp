// Connections that fail: a refused password, the line lost in the upload and in
// the download, a damaged archive, a full disk. Nothing queued is lost, nothing
// half-read is stored, and the next connection completes.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "connect_fixture.h"
#include "msgbase/outbasket.h"
#include "platform/dos/faults.h"

namespace connecttest {
namespace {

const char kGood[] = "nick alice\npassword secret\n";

class Failures : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    pad_ = ServiceFile("pad.txt", Item("vab", "chat", 1201, "bob", {"Hello from the service.", "Second line."}) +
                                      Item("vab", "chat", 1202, "carol", {"A reply."}));
  }
  void TearDown() override {
    platform::faults::Reset();
    ConnectTest::TearDown();
  }
  void QueueTwo() {
    SAYOBJ say;
    BuildSayObject(&say, "vab", "chat", "Greetings");
    ASSERT_TRUE(Queue(&say, "Hello all.\r\n"));
    MAILOBJ mail;
    BuildMailObject(&mail, "bob", "", "Plans", "", MAILF_NOCOPY);
    ASSERT_TRUE(Queue(&mail, "See you.\r\n"));
  }
  // Messages of vab/chat in the base (0 when the topic does not exist).
  static DWORD ChatMessages() {
    HCONF c = OPENCONFERENCE("vab");
    HTOPIC t = c ? OPENTOPIC(c, "chat") : nullptr;
    if (!t) return 0;
    TOPICINFO ti{};
    GETTOPICINFO(t, &ti);
    return ti.dwMsgs;
  }
  static int FailureBoxes() {
    return shelltest::CountBoxesWith("Timed-out") + shelltest::CountBoxesWith("Carrier dropped") +
           shelltest::CountBoxesWith("Could not connect");
  }
  int Recover() const { return GetPrivateProfileInt("Settings", "recover", 0, szIniFile); }
  // A second connection that goes through: everything queued leaves, each new
  // message is in the base once.
  void NextConnectionCompletes() {
    shelltest::Answers() = {IDYES};  // recover what the last connection left
    EXPECT_EQ(Connect(2000), SS_RUNNING) << ServiceLog();
    EXPECT_EQ(CountObjects(), 0);
    EXPECT_EQ(ChatMessages(), 2u);
    EXPECT_EQ(Recover(), 0);
  }

  std::string pad_;
};

TEST_F(Failures, RefusedPasswordKeepsTheOutBasketAndTheNextConnectionCompletes) {
  Settings("chardelay", "2");
  StartService(std::string(kGood) + "wrong-password\n");
  ASSERT_TRUE(StartTivor());
  QueueTwo();
  int state = Connect(2000);
  EXPECT_TRUE(state == SS_TIMEOUT || state == SS_CARRIER) << state;
  EXPECT_EQ(FailureBoxes(), 1);
  EXPECT_EQ(CountObjects(), 2);
  EXPECT_EQ(ChatMessages(), 0u);
  EXPECT_EQ(ServiceLog().find("command "), std::string::npos) << "nothing was typed at a prompt";

  service_.Stop();
  StartService(std::string(kGood) + "scratchpad " + pad_ + "\n");
  NextConnectionCompletes();
}

TEST_F(Failures, LineLostInTheUploadKeepsEveryMessageForTheNextConnection) {
  StartService(std::string(kGood) + "scratchpad " + pad_ + "\ndrop-upload 120\n");
  ASSERT_TRUE(StartTivor());
  QueueTwo();
  EXPECT_NE(Connect(2000), SS_RUNNING);
  EXPECT_NE(ServiceLog().find("dropping the line in a transfer"), std::string::npos) << ServiceLog();
  EXPECT_EQ(FailureBoxes(), 1);
  EXPECT_EQ(CountObjects(), 2);
  EXPECT_EQ(Recover(), 0);
  NextConnectionCompletes();
}

TEST_F(Failures, LineLostInTheDownloadStoresNothingHalfReadAndRecoversNextTime) {
  // The messages are long enough that the cut falls inside the second one.
  std::string big = Item("vab", "chat", 1201, "bob", {std::string(3000, 'a')}) +
                    Item("vab", "chat", 1202, "carol", {std::string(3000, 'b')});
  std::string file = ServiceFile("big.txt", big);
  StartService(std::string(kGood) + "scratchpad " + file + "\ndrop-download 4500\n");
  ASSERT_TRUE(StartTivor());
  QueueTwo();
  EXPECT_NE(Connect(2000), SS_RUNNING);
  EXPECT_NE(ServiceLog().find("dropping the line in a transfer"), std::string::npos) << ServiceLog();
  // The batch went up and was run: its objects are done; the scratchpad is not.
  EXPECT_EQ(CountObjects(), 0);
  EXPECT_EQ(Recover(), 1);
  EXPECT_EQ(ChatMessages(), 0u) << "a cut scratchpad is not read";

  shelltest::Answers() = {IDYES};
  EXPECT_EQ(Connect(2000), SS_RUNNING) << ServiceLog();
  EXPECT_EQ(shelltest::CountBoxesWith("Last connection was interrupted"), 1);
  EXPECT_EQ(Recover(), 0);
  ASSERT_EQ(ChatMessages(), 2u);
  HTOPIC t = OPENTOPIC(OPENCONFERENCE("vab"), "chat");
  HMSG last = GETNEXTMSG(t, nullptr, MO_CHRONOLOGICAL);
  ASSERT_TRUE(last);
  last = GETNEXTMSG(t, last, MO_CHRONOLOGICAL);
  ASSERT_TRUE(last);
  LPSTR text = GETMSGTEXT(last);
  ASSERT_TRUE(text);
  EXPECT_NE(std::string(text).find(std::string(3000, 'b')), std::string::npos) << "the whole message";
  FREEMSGTEXTBUFFER(text);
}

TEST_F(Failures, DamagedArchiveIsKeptUnreadAndTheUserIsTold) {
  Settings("arcscratch", "1");
  StartService(std::string(kGood) + "scratchpad " + pad_ + "\ndamaged-arc\n");
  ASSERT_TRUE(StartTivor());
  QueueTwo();
  EXPECT_EQ(Connect(2000), SS_RUNNING) << ServiceLog();
  EXPECT_NE(ServiceLog().find("download compressed"), std::string::npos) << ServiceLog();
  EXPECT_EQ(shelltest::CountBoxesWith("Error uncompressing file."), 1);
  EXPECT_EQ(ChatMessages(), 0u);
  EXPECT_EQ(CountObjects(), 0);
  // The archive as it came is kept for the user; nothing is left to be read again.
  EXPECT_TRUE(std::filesystem::exists(C("TIVOR/ARCHIVE/SCRATCHP.001")));
  EXPECT_FALSE(std::filesystem::exists(C("TIVOR/SCRATCHP.DAT")));
  std::string kept = Slurp(C("TIVOR/ARCHIVE/SCRATCHP.001"));
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept[0], '\x1A');
}

TEST_F(Failures, CompressedScratchpadIsExtractedAndRead) {
  Settings("arcscratch", "1");
  StartService(std::string(kGood) + "scratchpad " + pad_ + "\n");
  ASSERT_TRUE(StartTivor());
  EXPECT_EQ(Connect(2000), SS_RUNNING) << ServiceLog();
  EXPECT_NE(ServiceLog().find("download compressed"), std::string::npos) << ServiceLog();
  EXPECT_EQ(ChatMessages(), 2u);
  EXPECT_EQ(shelltest::CountBoxesWith("Error uncompressing"), 0);
}

TEST_F(Failures, AnUnknownQuestionBeforeTheDownloadIsAnsweredNoAndLogged) {
  StartService(std::string(kGood) + "scratchpad " + pad_ + "\ndownload-question Clear your scratchpad first (y/n)? \n");
  ASSERT_TRUE(StartTivor());
  QueueTwo();
  Connect(2000);
  std::string log = ServiceLog();
  EXPECT_NE(log.find("download answer N"), std::string::npos) << log;
  EXPECT_EQ(log.find("download answer Y"), std::string::npos) << log;
  EXPECT_EQ(log.find("download scratchp.dat sent"), std::string::npos) << log;
  EXPECT_NE(Slurp(C("TIVOR/DATA/EVENT.LOG")).find("Unknown question answered no: Clear your scratchpad first"),
            std::string::npos);
  EXPECT_EQ(ChatMessages(), 0u);
}

TEST_F(Failures, ASilentLineEndsInATimeOutSoon) {
  Settings("port", "COM3");
  Settings("phone1", "CONNECT.SCR 5550101");
  Settings("cts", "0");
  Settings("chardelay", "2");
  Script("CONNECT.SCR", "waitfor \"ogin:\"\r\n");
  ASSERT_TRUE(StartTivor());
  QueueTwo();
  // A modem that never answers the reset, one that never answers the dial, and a
  // port with nothing on the other end.
  const char* cases[] = {"--init SILENT", "--dial 5550101=SILENT", "no modem"};
  int nBoxes = 0;
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    std::string link = base_ + "/modem";
    std::filesystem::remove(link);
    linekit::Child modem;
    std::optional<linekit::SocatPair> pair;
    if (std::strcmp(c, "no modem") == 0) {
      std::filesystem::create_directories(base_ + "/pair");
      pair.emplace(base_ + "/pair");
      ASSERT_TRUE(pair->Ok());
      link = pair->A();
    } else {
      std::string opt(c);
      size_t sp = opt.find(' ');
      modem = linekit::Child(
          {linekit::BinDir() + "/hayes_modem_double", "--link", link, opt.substr(0, sp), opt.substr(sp + 1)});
      ASSERT_FALSE(modem.WaitLine("READY").empty()) << modem.Output();
    }
    setenv("TIVOR_PORTS_COM3", link.c_str(), 1);
    platform::config::Reload();
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Connect(2000), SS_TIMEOUT) << modem.Output();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s: %.1f s\n", c, s);
    // Each wait lasts twice the receive time-out at most; the hang-up adds its pauses.
    EXPECT_LT(s, 15.0);
    EXPECT_EQ(shelltest::CountBoxesWith("Timed-out waiting for a response"), ++nBoxes);
    EXPECT_EQ(CountObjects(), 2);
  }
  unsetenv("TIVOR_PORTS_COM3");
}

TEST_F(Failures, FullDiskInTheDownloadLosesNothing) {
  std::string big = Item("vab", "chat", 1201, "bob", {std::string(3000, 'a')}) +
                    Item("vab", "chat", 1202, "carol", {std::string(3000, 'b')});
  std::string rest;
  for (int i = 0; i < 8; ++i) rest += Item("vab", "chat", 1203 + i, "dave", {std::string(3000, char('c' + i))});
  StartService(std::string(kGood) + "scratchpad " + ServiceFile("big.txt", big + rest) + "\n");
  Settings("connect_log", "0");
  ASSERT_TRUE(StartTivor());
  QueueTwo();
  // Room for newmes.scr, the batch and the logs, not for the scratchpad.
  platform::faults::DiskFullAfter(12000);
  Connect(2000);
  platform::faults::Reset();
  EXPECT_EQ(ChatMessages(), 0u);
  // The batch went up before the disk filled.
  int left = CountObjects();
  EXPECT_EQ(left, 0);
  EXPECT_EQ(Recover(), 1) << left << ServiceLog();
  shelltest::Answers() = {IDYES};
  EXPECT_EQ(Connect(2000), SS_RUNNING) << ServiceLog();
  EXPECT_EQ(CountObjects(), 0);
  EXPECT_EQ(ChatMessages(), 10u);
  EXPECT_EQ(Recover(), 0);
}

}  // namespace
}  // namespace connecttest

namespace connecttest {
namespace {

void CALLBACK CloseTheProgram(HWND hwnd, UINT, UINT id, DWORD) {
  if (wOnline != ONLINE_CONNECTED) return;
  KillTimer(hwnd, id);
  PostMessage(hwndFrame, WM_CLOSE, 0, 0);
}

TEST_F(Failures, ClosingTheProgramStopsTheRunAndClosesTheFrameAfterIt) {
  // The service stays silent after the log-in: the run waits at the main prompt.
  StartService(std::string(kGood) + "scratchpad " + pad_ + "\nsilent-after-login\n");
  ASSERT_TRUE(StartTivor());
  QueueTwo();
  SetTimer(0, 1, 20, CloseTheProgram);
  EXPECT_EQ(Connect(2000), SS_STOPPED);
  EXPECT_EQ(shelltest::CountBoxesWith("Connect interrupted by user"), 1);
  EXPECT_FALSE(fInSession);
  EXPECT_TRUE(PumpToQuit()) << "the frame closes once the run has ended";
  EXPECT_EQ(CountObjects(), 2);
}

}  // namespace
}  // namespace connecttest
