// Statements that talk to the line: a pty pair with the test as the service, and
// the service double over loopback.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "session/commsettings.h"
#include "session/script.h"
#include "script_fixture.h"
#include "session/sessionstate.h"

using scripttest::g_boxes;
using scripttest::LineScriptTest;

namespace {

using ScriptLine = LineScriptTest;

std::string Mark(const std::string& text) { return "copy \"out.txt\" << +\n " + text + "\n<<\n"; }

// Reads from fd until n bytes arrived (bounded).
std::string ReadBytes(int fd, size_t n) { return linekit::ReadN(fd, n, 10000); }

TEST_F(ScriptLine, PutnocrDrainsThenSendsDecodedBytesAndWaitsCompareIndexes) {
  ASSERT_TRUE(OpenPair());
  ASSERT_TRUE(linekit::WriteAll(peer_, "stale bytes"));
  std::string sent;
  std::thread service([&] {
    sent = ReadBytes(peer_, 7);
    // CR LF for the caret-coded wait, then "b" for the two-string operand, then three
    // rounds of a loop and its end.
    linekit::WriteAll(peer_,
                      "xx\r\nb"
                      "xxxy");
  });
  // The pause lets the stale bytes reach the port; putnocr drains them first.
  int rc = RunText(
      "pause 300\n"
      "putnocr \"a^^b^Mc\"\"d\"\n"
      "waitfor \"^M^J\"\n"
      "if waitfor(\"a\", \"b\") == 1\n" +
      Mark("b came") +
      "endif\n"
      "while waitfor(\"x\",\"y\") == 0\n" +
      Mark("round") +
      "endwhile\n"
      "endwhile\n");  // the loop left the stack as it found it
  service.join();
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(sent, "a^b\rc\"d");
  EXPECT_EQ(ReadFile("out.txt"), "b came\r\nround\r\nround\r\nround\r\n");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("ENDWHILE without WHILE"), std::string::npos);
}

TEST_F(ScriptLine, PauseAfterAStopReturnsAtOnceAndNothingIsSent) {
  ASSERT_TRUE(OpenPair());
  nSessionState = SS_STOPPED;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunText("pause 30000\n"), 1);
  WriteScript("p.scr", "putnocr \"x\"\n");
  EXPECT_EQ(Run("p.scr"), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(linekit::WaitReadable(peer_, 200));
}

// The password is sent as the user typed it, carets and all; a script's own string
// still has its caret codes decoded.
TEST_F(ScriptLine, PutPasswordSendsThePasswordAsTyped) {
  ASSERT_TRUE(OpenPair());
  std::strcpy(szPassword, "se^Mcr^^et");
  std::string sent;
  std::thread service([&] {
    sent = ReadBytes(peer_, 11);
    linekit::WriteAll(peer_, "\r\n");
    sent += ReadBytes(peer_, 3);
  });
  EXPECT_EQ(RunText("put password\nputnocr \"a^Mb\"\n"), 1);
  service.join();
  EXPECT_EQ(sent, "se^Mcr^^et\ra\rb");
  std::strcpy(szPassword, "secret");
}

TEST_F(ScriptLine, LogsInAndTalksToTheServiceWithPut) {
  ASSERT_TRUE(
      OpenService("nick alice\npassword secret\n"
                  "reply say \"hi\" => Said hi\n"
                  "reply show ^M => Shown\n"));
  int rc = RunText(
      "waitfor \"login: \"\n"
      "put name\n"
      "waitfor \"assword: \"\n"
      "put password\n"
      "waitfor \"M:\"\n"
      "put \"say \"\"hi\"\"\"\n"
      "if waitfor(\"nope\", \"Said\") == 1\n"
      " waitfor \"M:\"\n"
      // The caret stays a caret when it is written as ^^.
      " put \"show ^^M\"\n"
      " waitfor \"Shown\"\n"
      " waitfor \"M:\"\n"
      " put \"bye\"\n"
      " waitfor \"HANGUP\"\n"
      "endif\n");
  EXPECT_EQ(rc, 1);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes[0];
  EXPECT_EQ(nSessionState, SS_RUNNING);
  EXPECT_TRUE(service_.WaitFor("service: hangup"));
  const std::string& log = service_.Output();
  EXPECT_NE(log.find("logged in"), std::string::npos) << log;
  EXPECT_NE(log.find("command say \"hi\"\n"), std::string::npos) << log;
  EXPECT_NE(log.find("command show ^M\n"), std::string::npos) << log;
}

}  // namespace

namespace {

TEST_F(ScriptLine, DownloadAnswersAndErrorsSetLasterrorAndTheEventLog) {
  ASSERT_TRUE(OpenPair());
  std::thread service([&] {
    // "File not found" is a failure; the prompt then ends the statement.
    linekit::WriteAll(peer_, "File not found\r\nM:");
  });
  int rc = RunText(
      "download \"c:\\lost.zip\"\n"
      "if lasterror != 0\n" +
      Mark("failed") +
      "endif\n"
      "if lasterror != 0\n" +
      Mark("cleared by reading") + "endif\n");
  service.join();
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(ReadFile("out.txt"), "failed\r\n");

  std::thread second([&] {
    // An "ERROR:" sets lasterror, so the question after it is answered N.
    linekit::WriteAll(peer_, "nothing to download\r\nERROR: busy\r\nAgain (y/n)? ");
    std::string answer = linekit::ReadUntil(peer_, "\r", 10000);
    EXPECT_EQ(answer, "N\r");
    linekit::WriteAll(peer_, "Ml:");
  });
  RunText(
      "download \"c:\\again.zip\"\n"
      "if lasterror == 1\n" +
      Mark("error prompt") + "endif\n");
  second.join();
  EXPECT_EQ(ReadFile("out.txt"), "failed\r\nerror prompt\r\n");
  EXPECT_EQ(nSessionState, SS_RUNNING);
}

TEST_F(ScriptLine, UploadRefusedByTheServiceFails) {
  ASSERT_TRUE(OpenPair());
  ASSERT_TRUE(linekit::WriteAll(peer_, "ERROR no upload\r\nM:"));
  RunText("upload \"c:\\x.txt\"\nif lasterror != 0\n" + Mark("refused") + "endif\n");
  EXPECT_EQ(ReadFile("out.txt"), "refused\r\n");
}

}  // namespace

#include <fstream>
#include <sstream>

#include "session/transferhost.h"
#include "session/zmodem.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class ZmodemScript : public ScriptLine {
 protected:
  void SetUp() override {
    ScriptLine::SetUp();
    ASSERT_TRUE(OpenPair());
    // The shell's part of a transfer: no status window in these tests.
    static TRANSFERHOST shell{};
    shell.ShowStatus = [](const TRANSFERSTATUS*, UINT) {};
    shell.SetInTransfer = [](BOOL) {};
    shell.SetGauge = [](HWND, int) {};
    TransferUseProgramServices(&shell);
    ZMSETTINGS st{};
    std::strcpy(st.szDownloadDir, "C:\\");
    st.dwBaudRate = 115200;
    st.fConnectRun = TRUE;
    st.dwCharTimeout = 10000;
    ZmodemSetSettings(&st);
    for (int i = 0; i < 20000; ++i) data_ += char((i * 131 + i / 7) & 0xFF);
  }
  // Runs a peer program on the pty's far end; once it ends the prompt follows.
  void RunPeer(const std::string& command, const std::string& script) {
    linekit::Child peer(
        {"/bin/sh", "-c", command + " <" + pair_->B() + " >" + pair_->B() + " 2>" + dir_.File("peer.log")});
    std::atomic<bool> done{false};
    std::thread prompt([&] {
      peer.Wait(30000);
      linekit::WriteAll(peer_, "\r\nM:");
      // The transfer's ending may swallow that prompt; like the service, answer
      // the wait's nudge (a CR) with the prompt again.
      for (int i = 0; i < 100 && !done; ++i)
        if (linekit::ReadUntil(peer_, "\r", 100).find('\r') != std::string::npos) linekit::WriteAll(peer_, "\r\nM:");
    });
    nReceiveTimeout = 2;
    EXPECT_EQ(RunText(script), 1);
    done = true;
    prompt.join();
    EXPECT_EQ(nSessionState, SS_RUNNING);
    EXPECT_TRUE(g_boxes.empty()) << g_boxes[0];
    if (HasFailure()) ADD_FAILURE() << "peer: " << Slurp(dir_.File("peer.log"));
  }
  std::string data_;
};

TEST_F(ZmodemScript, DownloadReceivesWhatSzSends) {
  std::string src = dir_.File("src.bin");
  std::ofstream(src, std::ios::binary) << data_;
  RunPeer("exec sz -q " + src, "download \"C:\\got.bin\"\nif lasterror == 0\n" + Mark("ok") + "endif\n");
  EXPECT_EQ(ReadFile("out.txt"), "ok\r\n");
  EXPECT_EQ(ReadFile("got.bin"), data_);
}

TEST_F(ZmodemScript, UploadSendsWhatRzReceives) {
  std::ofstream(Host("UP.BIN"), std::ios::binary) << data_;
  std::string target = dir_.Path() + "/rz";
  std::filesystem::create_directories(target);
  RunPeer("cd " + target + " && exec rz -q", "upload \"C:\\UP.BIN\"\nif lasterror == 0\n" + Mark("ok") + "endif\n");
  EXPECT_EQ(ReadFile("out.txt"), "ok\r\n");
  std::string got;
  for (const auto& e : std::filesystem::directory_iterator(target)) got = Slurp(e.path().string());
  EXPECT_EQ(got, data_);
}

}  // namespace

namespace {

TEST_F(ZmodemScript, OlrindexSendsTheRequestFileAndEndsAtThePrompt) {
  std::string target = dir_.Path() + "/rz";
  std::filesystem::create_directories(target);
  // The service takes "go olrindex" and then receives the request file.
  RunPeer("head -c 12 >/dev/null && cd " + target + " && exec rz -q",
          "copy \"olrindex.scr\" <<\n search both text \"a b\" limit 5\n platform\n report\n<<\n"
          "olrindex\n"
          "if lasterror == 0\n" +
              Mark("ok") + "endif\n");
  EXPECT_EQ(ReadFile("out.txt"), "ok\r\n");
  std::string got;
  for (const auto& e : std::filesystem::directory_iterator(target)) got = Slurp(e.path().string());
  EXPECT_EQ(got, "search both text \"a b\" limit 5\r\nplatform\r\nreport\r\n");
}

}  // namespace
