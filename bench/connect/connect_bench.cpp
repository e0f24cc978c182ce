// One run, three figures: a Full Connect of a headless TIVOR that downloads an
// ARC-compressed scratchpad of 25,000 messages (about 10 MB) from the service
// double over loopback TCP; sz -> rz of the same archive; and reading the same
// scratchpad into the base. The goal is a connection within 1.5 times the sum.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "session/scratchpad.h"
#include "tests/session/connect/connect_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Text that compresses about as little as prose does: words of random letters.
std::string Line(unsigned& seed) {
  std::string s;
  while (s.size() < 70) {
    seed = seed * 1103515245u + 12345u;
    size_t len = 2 + (seed >> 16) % 9;
    for (size_t k = 0; k < len; ++k) {
      seed = seed * 1103515245u + 12345u;
      s += char('a' + (seed >> 16) % 26);
    }
    s += ' ';
  }
  return s;
}

std::string Scratchpad(const std::string& conf, int n) {
  std::string pad;
  unsigned seed = 7;
  for (int i = 0; i < n; ++i) {
    std::vector<std::string> lines{"Message " + std::to_string(i) + " of the benchmark."};
    for (int k = 0; k < 5; ++k) lines.push_back(Line(seed));
    pad += connecttest::Item(conf, "topic" + std::to_string(i % 50), 1000 + i, "user" + std::to_string(i % 300), lines);
  }
  return pad;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir, int fd) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(fd, 0);
    dup2(fd, 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    execvp(a[0], a.data());
    _exit(127);
  }
  return pid;
}

// sz on one end of a loopback TCP connection, rz on the other.
double SzToRz(const std::string& file, const std::string& dir) {
  linekit::Listener l;
  int c = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(l.Port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto t = Clock::now();
  if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  int s = l.Accept();
  std::filesystem::create_directories(dir + "/rz");
  pid_t rz = Spawn({"rz", "-q", "-y", "-b"}, dir + "/rz", s);
  pid_t sz = Spawn({"sz", "-q", "-b", file}, dir, c);
  ::close(s);
  ::close(c);
  int st;
  waitpid(sz, &st, 0);
  waitpid(rz, &st, 0);
  return Since(t);
}

class ConnectBench : public connecttest::ConnectTest {};

TEST_F(ConnectBench, ACompressedScratchpadOf25000Messages) {
  const int kMessages = 25000;
  std::string pad = Scratchpad("vab", kMessages);
  ServiceFile("pad.txt", pad);
  std::filesystem::create_directories(base_ + "/svc/arc");
  std::ofstream(base_ + "/svc/arc/scratchp.dat", std::ios::binary) << pad;
  ASSERT_EQ(std::system(("cd " + base_ + "/svc/arc && arc a pad.arc scratchp.dat > /dev/null").c_str()), 0);
  std::string archive = base_ + "/svc/arc/pad.arc";
  std::fprintf(stderr, "scratchpad %zu bytes, archive %ju bytes, %d messages\n", pad.size(),
               uintmax_t(std::filesystem::file_size(archive)), kMessages);

  Settings("arcscratch", "1");
  Settings("connect_log", "0");
  Settings("chardelay", "30");
  StartService("nick alice\npassword secret\nscratchpad " + base_ + "/svc/pad.txt\ncompressed " + archive + "\n");
  ASSERT_TRUE(StartTivor());

  // The same transfer outside the program.
  double tTransfer = SzToRz("pad.arc", base_ + "/svc/arc");
  // The same reading, into other conferences so that nothing is skipped as known.
  std::ofstream(C("TIVOR/OTHER.DAT"), std::ios::binary) << Scratchpad("other", kMessages);
  auto t = Clock::now();
  ASSERT_TRUE(ReadScratchpad(hwndFrame, "C:\\TIVOR\\OTHER.DAT", 0));
  double tRead = Since(t);

  t = Clock::now();
  ASSERT_EQ(Connect(2000), SS_RUNNING) << ServiceLog();
  double tConnect = Since(t);
  HTOPIC topic = OPENTOPIC(OPENCONFERENCE("vab"), "topic0");
  ASSERT_TRUE(topic);
  TOPICINFO ti{};
  GETTOPICINFO(topic, &ti);
  DWORD dwMsgs = ti.dwMsgs;
  EXPECT_EQ(dwMsgs, DWORD(kMessages / 50));

  double sum = tTransfer + tRead;
  std::fprintf(stderr, "sz->rz %.2f s, reading %.2f s, sum %.2f s; connection %.2f s = %.2fx the sum\n", tTransfer,
               tRead, sum, tConnect, tConnect / sum);
  RecordProperty("ratio", std::to_string(tConnect / sum));
}

}  // namespace
