// Transfers against lrzsz over a socat pty pair and loopback TCP.
#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>

#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "tests/session/arc/testfiles.h"
#include "tests/session/zmodem/harness.h"
#include "session/transfer.h"
#include "session/zmodem.h"

namespace {

using namespace zmtest;

enum Link { PTY, TCP };

// ZMTEST_SZOPTS adds options to every sz run (-vv to see its side of a failure).
std::string SzCmd(const std::string& args) {
  const char* o = std::getenv("ZMTEST_SZOPTS");
  return std::string("sz -q ") + (o ? o : "") + " " + args;
}

const char* LinkName(Link l) { return l == PTY ? "pty" : "tcp"; }

FdLine* lineNow = nullptr;

struct Sample {
  const char* name;
  Bytes data;
};

std::vector<Sample> Samples() {
  Bytes zdle(20000, 0x18);
  for (size_t i = 0; i < zdle.size(); i += 3) zdle[i] = 0x11;
  for (size_t i = 1; i < zdle.size(); i += 7) zdle[i] = 0xFF;
  return {
      {"empty.bin", {}},
      {"one.bin", {'x'}},
      {"k1023.bin", RandomBytes(1023, 1)},
      {"k1024.bin", RandomBytes(1024, 2)},
      {"k1025.bin", RandomBytes(1025, 3)},
      {"zdle.bin", zdle},
      {"nasty.bin", NastyBytes(70000)},
      {"mega.bin", RandomBytes(1 << 20, 4)},
  };
}

class Transfer : public ::testing::TestWithParam<Link> {
 protected:
  void SetUp() override {
    SetTransferFiles(testfiles::Files());
    CurrentRecorder() = &rec;
    SetTransferHost(RecordingHost());
    lineNow = &line;
    ZmodemSetPortLookup([](int) -> const ZMPORT* { return &lineNow->port; });
    ZMSETTINGS st{};
    std::snprintf(st.szDownloadDir, sizeof st.szDownloadDir, "%s/DL", dir.path.c_str());
    st.dwBaudRate = 115200;
    st.fConnectRun = TRUE;
    st.dwCharTimeout = 10000;
    ZmodemSetSettings(&st);
    mkdir((dir / "DL").c_str(), 0755);
    mkdir((dir / "SRC").c_str(), 0755);
    mkdir((dir / "RZ").c_str(), 0755);
    fTransferCancel = 0;
  }
  void TearDown() override {
    SetTransferHost(nullptr);
    SetTransferFiles(nullptr);
    ZmodemSetPortLookup(nullptr);
    fTransferCancel = 0;
  }

  // Starts the peer on a fresh link of the test's kind.
  Peer Start(const std::string& command, const std::string& cwd) {
    // Through a script, so that no quoting of socat's or the shell's gets in the way.
    std::string script = dir / ("peer" + std::to_string(++nPeers) + ".sh");
    WriteFile(script, Bytes(command.begin(), command.end()));
    std::string cmd = "sh " + script;
    line.~FdLine();
    new (&line) FdLine();
    if (GetParam() == PTY) {
      pty = std::make_unique<PtyPair>();
      if (!pty->Open(line)) return Peer();
      return pty->Run(cmd, cwd);
    }
    tcp = std::make_unique<TcpLink>();
    return tcp->Run(cmd, cwd, line);
  }

  std::string WriteSamples(const std::vector<Sample>& samples, time_t mtime = 1700000000) {
    std::string names;
    for (auto& s : samples) {
      WriteFile(dir / "SRC" / s.name, s.data);
      struct utimbuf t = {mtime, mtime};
      utime((dir / "SRC" / s.name).c_str(), &t);
      names += std::string(" ") + s.name;
    }
    return names;
  }

  static std::string Upper(std::string s) {
    for (char& c : s) c = char(toupper(c));
    return s;
  }

  // As the terminal does: the sender's "**" ZDLE is read first, then the receive
  // starts at the header's format character.
  int Receive(LPCSTR name = nullptr) {
    if (!WaitForSenderPrompt(line.fd)) return -1;
    return ZmodemReceive(0, 1, name, TRUE);
  }

  bool Logged(const std::string& text) {
    for (auto& l : rec.log)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

 public:
  TempDir dir;
  int nPeers = 0;
  Recorder rec;
  FdLine line;
  std::unique_ptr<PtyPair> pty;
  std::unique_ptr<TcpLink> tcp;
};

TEST_P(Transfer, ReceivesEveryFileFromSzWithItsDate) {
  auto samples = Samples();
  std::string names = WriteSamples(samples);
  for (const char* opts : {"-o -e", ""}) {
    SCOPED_TRACE(*opts ? "crc-16, all control characters escaped" : "crc-32");
    std::system(("rm -f '" + dir.path + "/DL'/*").c_str());
    rec.log.clear();
    Peer sz = Start(SzCmd(opts + names), dir / "SRC");
    ASSERT_EQ(Receive(), 1);
    EXPECT_EQ(sz.Wait(10000), 0);
    for (auto& s : samples) {
      std::string got = dir / "DL" / Upper(s.name);
      ASSERT_TRUE(Exists(got)) << s.name;
      EXPECT_EQ(ReadFile(got), s.data) << s.name;
      struct stat st;
      stat(got.c_str(), &st);
      WORD d1, t1, d2, t2;
      testfiles::TimeToDos(st.st_mtime, &d1, &t1);
      testfiles::TimeToDos(1700000000, &d2, &t2);
      EXPECT_EQ(d1, d2);
      EXPECT_EQ(t1, t2);
    }
    EXPECT_TRUE(Logged("ZMODEM download 'MEGA.BIN' complete OK") || rec.log.empty()) << rec.log.back();
    EXPECT_FALSE(rec.inTransfer);
  }
}

TEST_P(Transfer, SendsEveryFileToRz) {
  auto samples = Samples();
  std::string names;
  WriteSamples(samples);
  for (auto& s : samples) names += " " + dir.path + "/SRC/" + s.name;
  Peer rz = Start("rz -q -y", dir / "RZ");
  ASSERT_EQ(ZmodemSend(0, 1, names.c_str() + 1, 0), 1);
  EXPECT_EQ(rz.Wait(10000), 0);
  for (auto& s : samples) EXPECT_EQ(ReadFile(dir / "RZ" / s.name), s.data) << s.name;
  EXPECT_TRUE(Logged("ZMODEM upload 'mega.bin' complete") || rec.log.empty());
}

TEST_P(Transfer, ListSeparatorsAndAMissingFile) {
  WriteSamples({{"a.txt", {'a'}}, {"b.txt", {'b', 'b'}}});
  std::string list = dir.path + "/SRC/a.txt," + dir.path + "/SRC/b.txt;";
  Peer rz = Start("rz -q -y", dir / "RZ");
  ASSERT_EQ(ZmodemSend(0, 1, list.c_str(), 0), 1);
  EXPECT_EQ(rz.Wait(10000), 0);
  EXPECT_EQ(ReadFile(dir / "RZ" / "b.txt"), (Bytes{'b', 'b'}));
  std::string missing = dir.path + "/SRC/a.txt " + dir.path + "/SRC/none.txt";
  Peer rz2 = Start("rz -q -y", dir / "RZ");
  EXPECT_EQ(ZmodemSend(0, 1, missing.c_str(), 0), 0);
  EXPECT_NE(rz2.Wait(15000), 0);
}

TEST_P(Transfer, SenderRecoversFromReceiverErrorsAndResumes) {
  Bytes data = RandomBytes(300000, 9);
  WriteSamples({{"err.bin", data}});
  std::string path = dir.path + "/SRC/err.bin";
  // rz reports a CRC error every 50000 bytes: the sender goes back with ZRPOS.
  Peer rz = Start("rz -q -y --errors 50000", dir / "RZ");
  ASSERT_EQ(ZmodemSend(0, 1, path.c_str(), 0), 1);
  EXPECT_EQ(rz.Wait(10000), 0);
  EXPECT_EQ(ReadFile(dir / "RZ" / "err.bin"), data);
  EXPECT_GT(rec.last.nErrors, 0);
  // rz resuming a partial copy asks for the rest with ZRPOS.
  WriteFile(dir / "RZ" / "err.bin", Bytes(data.begin(), data.begin() + 123457));
  Peer rz2 = Start("rz -q -r", dir / "RZ");
  long long before = 0;
  ASSERT_EQ(ZmodemSend(0, 1, path.c_str(), 0), 1);
  EXPECT_EQ(rz2.Wait(10000), 0);
  EXPECT_EQ(ReadFile(dir / "RZ" / "err.bin"), data);
  EXPECT_LT(line.bytesOut - before, 300000);
}

// A receiver that falls far behind sees its error only after the sender has sent
// much more, and asks for the same position again for every stale frame it skips:
// the repeats of one request do not end the send.
TEST_P(Transfer, SenderFarAheadOfAReceiverErrorRecovers) {
  Bytes data = RandomBytes(600000, 12);
  WriteSamples({{"far.bin", data}});
  std::string path = dir.path + "/SRC/far.bin";
  Peer rz = Start("rz -q -y --errors 50000", dir / "RZ");
  std::thread pause([&] {
    usleep(150000);
    rz.Kill(SIGSTOP);
    usleep(700000);
    rz.Kill(SIGCONT);
  });
  int ok = ZmodemSend(0, 1, path.c_str(), 0);
  pause.join();
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(rz.Wait(10000), 0);
  EXPECT_EQ(ReadFile(dir / "RZ" / "far.bin"), data);
}

TEST_P(Transfer, BrokenDownloadResumesThenIsSkipped) {
  Bytes data = RandomBytes(1 << 20, 5);
  WriteSamples({{"big.bin", data}});
  std::string got = dir / "DL" / "BIG.BIN";
  {
    Peer sz = Start(SzCmd("big.bin"), dir / "SRC");
    line.readBudget = 400000;  // the link goes part way
    EXPECT_EQ(Receive(), 0);
    sz.Kill(SIGKILL);
  }
  Bytes part = ReadFile(got);
  ASSERT_GT(part.size(), 0u);
  ASSERT_LT(part.size(), data.size());
  EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin()));

  Peer sz = Start(SzCmd("big.bin"), dir / "SRC");
  ASSERT_EQ(Receive(), 1);
  EXPECT_EQ(sz.Wait(10000), 0);
  EXPECT_EQ(ReadFile(got), data);
  EXPECT_TRUE(Logged("Recovering download of 'BIG.BIN'"));
  EXPECT_LT(line.bytesIn, (long long)data.size()) << "only the rest came over the line";

  Peer sz2 = Start(SzCmd("big.bin"), dir / "SRC");
  ASSERT_EQ(Receive(), 1);
  sz2.Wait(10000);
  EXPECT_TRUE(Logged("Skipped download 'BIG.BIN' - file already complete"));
  EXPECT_LT(line.bytesIn, 10000);

  // Another date: the file is replaced from the start.
  Bytes other = RandomBytes(5000, 6);
  WriteSamples({{"big.bin", other}}, 1600000000);
  rec.log.clear();
  Peer sz3 = Start(SzCmd("big.bin"), dir / "SRC");
  ASSERT_EQ(Receive(), 1);
  EXPECT_EQ(ReadFile(got), other);
  EXPECT_FALSE(Logged("Recovering"));
}

TEST_P(Transfer, StopEndsReceiveAndSzGivesUp) {
  WriteSamples({{"big.bin", RandomBytes(1 << 20, 7)}});
  Peer sz = Start(SzCmd("big.bin"), dir / "SRC");
  rec.stopAtGauge = 10;
  EXPECT_EQ(Receive(), 0);
  EXPECT_NE(sz.Wait(15000), 0);
  EXPECT_NE(std::find(rec.messages.begin(), rec.messages.end(), "Aborted from keyboard"), rec.messages.end());
  EXPECT_FALSE(rec.inTransfer);
}

TEST_P(Transfer, StopEndsSendAndRzGivesUp) {
  WriteSamples({{"big.bin", RandomBytes(1 << 20, 8)}});
  Peer rz = Start("rz -q -y", dir / "RZ");
  rec.stopAtGauge = 10;
  std::string path = dir.path + "/SRC/big.bin";
  EXPECT_EQ(ZmodemSend(0, 1, path.c_str(), 0), 0);
  EXPECT_NE(rz.Wait(15000), 0);
}

// The peer cancels once data flows: on the pty its cancel sequence (ten CAN, ten
// BS) arrives in the middle of the stream; over TCP the connection goes.
struct PeerCancel {
  static inline Transfer* self = nullptr;
  static inline Peer* peer = nullptr;
  static inline bool sent = false;
  static inline bool sending = false;
  static const TRANSFERHOST* Host() {
    static const TRANSFERHOST host = [] {
      TRANSFERHOST h = *RecordingHost();
      h.ShowStatus = [](const TRANSFERSTATUS* s, UINT) {
        if (s->nGauge < 5 || sent) return;
        sent = true;
        if (self->GetParam() == PTY) {
          Bytes seq(20, 0x08);
          std::fill_n(seq.begin(), 10, 0x18);
          if (sending) {
            // Our input is nearly empty while we send: the sequence goes in
            // at once. The peer reads on, so that our output never fills
            // and a blocked write cannot hide the cancel.
            self->pty->Write(seq);
          } else {
            peer->Kill(SIGSTOP);
            self->pty->Inject(seq);
          }
        } else {
          peer->Kill(SIGTERM);
        }
      };
      return h;
    }();
    return &host;
  }
};

TEST_P(Transfer, PeerCancelEndsBothDirectionsPromptly) {
  WriteSamples({{"big.bin", RandomBytes(4 << 20, 9)}});
  PeerCancel::self = this;
  SetTransferHost(PeerCancel::Host());
  {
    Peer sz = Start(SzCmd("big.bin"), dir / "SRC");
    PeerCancel::peer = &sz;
    PeerCancel::sent = false;
    PeerCancel::sending = false;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Receive(), 0);
    EXPECT_TRUE(PeerCancel::sent);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(8));
    sz.Kill(SIGKILL);
  }
  {
    // The sender must look for CAN between subpackets, not only ZPAD, or it would
    // stream to the end of the file before it noticed.
    Peer rz = Start("rz -q -y", dir / "RZ");
    PeerCancel::peer = &rz;
    PeerCancel::sent = false;
    PeerCancel::sending = true;
    auto t0 = std::chrono::steady_clock::now();
    std::string path = dir.path + "/SRC/big.bin";
    EXPECT_EQ(ZmodemSend(0, 1, path.c_str(), 0), 0);
    EXPECT_TRUE(PeerCancel::sent);
    EXPECT_LT(line.bytesOut, 3 << 20);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(8));
    rz.Kill(SIGKILL);
  }
}

TEST_P(Transfer, CommandFromThePeerIsAnsweredAndNotRun) {
  std::string victim = dir / "PWNED";
  Peer sz = Start("sz -q -C 1 -c 'touch " + victim + "'", dir / "SRC");
  // In command mode sz waits for the receiver to speak first.
  EXPECT_EQ(ZmodemReceive(0, 1, nullptr, FALSE), 0);
  EXPECT_FALSE(Exists(victim));
  EXPECT_NE(std::find(rec.messages.begin(), rec.messages.end(), "ZCOMMAND"), rec.messages.end());
}

TEST_P(Transfer, HostileNamesFromSzStayInTheDownloadFolder) {
  mkdir((dir / "SRC" / "sub").c_str(), 0755);
  WriteFile(dir / "SRC" / "up.txt", {'u'});
  WriteFile(dir / "SRC" / "..\\..\\back.txt", {'b'});
  // Sent as "../up.txt" and "../..\..\back.txt".
  Peer sz = Start("sz -q -f ../up.txt '../..\\..\\back.txt'", dir / "SRC" / "sub");
  ASSERT_EQ(Receive(), 1);
  EXPECT_EQ(ReadFile(dir / "DL" / "UP.TXT"), Bytes{'u'});
  EXPECT_EQ(ReadFile(dir / "DL" / "BACK.TXT"), Bytes{'b'});
  EXPECT_FALSE(Exists(dir / "UP.TXT"));
  EXPECT_FALSE(Exists(dir / "BACK.TXT"));
  EXPECT_FALSE(Exists("/tmp/BACK.TXT"));
}

// Names DOS opens as devices get a safe name of their own, as other unusable names do.
TEST_P(Transfer, DeviceNamesFromSzBecomeFiles) {
  struct Case {
    const char *sent, *kept;
  } cases[] = {{"con", "CON_"},   {"aux.txt", "AUX_.TXT"}, {"NUL.zip", "NUL_.ZIP"},    {"com1.dat", "COM1_.DAT"},
               {"lpt9", "LPT9_"}, {"prn.x", "PRN_.X"},     {"com10.txt", "COM10.TXT"}, {"config.sys", "CONFIG.SYS"}};
  std::string names;
  for (auto& c : cases) {
    WriteFile(dir / "SRC" / c.sent, Bytes(c.sent, c.sent + std::strlen(c.sent)));
    names += std::string(" ") + c.sent;
  }
  Peer sz = Start(SzCmd(names), dir / "SRC");
  ASSERT_EQ(Receive(), 1);
  EXPECT_EQ(sz.Wait(10000), 0);
  for (auto& c : cases) EXPECT_EQ(ReadFile(dir / "DL" / c.kept), Bytes(c.sent, c.sent + std::strlen(c.sent))) << c.sent;
}

// A receive ended by a kill of the receiving program leaves a partial file with the
// offered date, so that the next offer resumes it.
TEST_P(Transfer, DownloadCutByAKillOfTheReceiverResumes) {
  Bytes data = RandomBytes(3 << 20, 7);
  WriteSamples({{"kill.bin", data}});
  std::string got = dir / "DL" / "KILL.BIN";
  {
    Peer sz = Start(SzCmd("kill.bin"), dir / "SRC");
    ASSERT_TRUE(WaitForSenderPrompt(line.fd));
    pid_t receiver = fork();
    ASSERT_GE(receiver, 0);
    if (receiver == 0) {
      // Part way the receiver waits on its line, and is killed there.
      line.stallAfter = 500000;
      _exit(ZmodemReceive(0, 1, nullptr, TRUE));
    }
    struct stat st {};
    off_t last = -1;
    for (int i = 0; i < 100; ++i) {
      usleep(50000);
      if (stat(got.c_str(), &st) == 0 && st.st_size > 400000 && st.st_size == last) break;
      last = st.st_size;
    }
    kill(receiver, SIGKILL);
    int status = 0;
    waitpid(receiver, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "killed part way";
    sz.Kill(SIGKILL);
  }
  struct stat st {};
  ASSERT_EQ(stat(got.c_str(), &st), 0);
  ASSERT_GT(st.st_size, 0);
  ASSERT_LT(st.st_size, off_t(data.size()));
  WORD d1, t1, d2, t2;
  testfiles::TimeToDos(st.st_mtime, &d1, &t1);
  testfiles::TimeToDos(1700000000, &d2, &t2);
  EXPECT_EQ(d1, d2) << "the partial file keeps the offered date";
  EXPECT_EQ(t1, t2);

  Peer sz = Start(SzCmd("kill.bin"), dir / "SRC");
  ASSERT_EQ(Receive(), 1);
  EXPECT_EQ(sz.Wait(10000), 0);
  EXPECT_EQ(ReadFile(got), data);
  EXPECT_TRUE(Logged("Recovering download of 'KILL.BIN'"));
  EXPECT_LT(line.bytesIn, (long long)data.size()) << "only the rest came over the line";
}

INSTANTIATE_TEST_SUITE_P(Lrzsz, Transfer, ::testing::Values(PTY, TCP),
                         [](const ::testing::TestParamInfo<Link>& i) { return std::string(LinkName(i.param)); });

}  // namespace
