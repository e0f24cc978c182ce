// ZMODEM and ARC extraction with the program's services installed: files through the
// DOS layer's drive C:, the line through TVCOMM16 on the comm API, the event log.
// The peers are lrzsz on a socat pty pair or on loopback TCP, and arc.
#include <gtest/gtest.h>

#include "host_fixture.h"

namespace {

// Runs ZMODEM transfers against a real peer in both directions, and ARC extraction on archives
// made during the test. A transfer test puts files under the temporary drive folder, starts the
// peer with Start, runs the receive or send in its own thread, and then compares the files through
// their host paths. The extraction test needs no line, so it has a smaller fixture that sets up
// the DOS layer alone. The empty functions and the export table let this program stand for TIVOR.
void WINAPI StandInTerminalWriteString(HWND, LPCSTR, int, BOOL) {}
void WINAPI StandInDebugTrace(LPCSTR) {}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
MODULE_EXPORTS_BEGIN(aStandInExports)
MODULE_EXPORT(111, "TERMINAL_WRITESTRING", StandInTerminalWriteString)
MODULE_EXPORT(113, "TVCDEBUGTRACE", StandInDebugTrace)
MODULE_EXPORTS_END
#pragma GCC diagnostic pop
MODULE_PROGRAM("TIVOR", aStandInExports, MODULE_NO_IMPORTS)

}  // namespace

namespace hosttest {
namespace {

TEST_P(HostTransfer, DownloadsFromSzIntoTheDownloadFolderWithTheirDates) {
  // Bytes 0, 3, 6 and so on are XON (0x11) and the rest are ZDLE (0x18). ZMODEM escapes both, so
  // this file takes about twice its size on the line.
  Bytes zdle(5000, 0x18);
  for (size_t i = 0; i < zdle.size(); i += 3) zdle[i] = 0x11;
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"empty.bin", {}},
      {"one.bin", {'x'}},
      {"k1025.bin", zmtest::RandomBytes(1025, 3)},
      {"zdle.bin", zdle},
      {"nasty.bin", zmtest::NastyBytes(30000)},
      {"big.bin", zmtest::RandomBytes(300000, 4)},
  };
  std::string names;
  for (auto& [name, data] : files) WriteSource("SRC/" + name, data), names += " " + name;
  for (const char* opts : {"", "-o -e"}) {
    SCOPED_TRACE(*opts ? "crc-16, control characters escaped" : "crc-32");
    // Without this the second round would find complete files with the same dates, which the
    // receive skips instead of fetching.
    std::filesystem::remove_all(drive + "/DL");
    ResetEventLog();
    Peer sz = Start(std::string("sz -q ") + opts + names, drive + "/SRC");
    ASSERT_EQ(Receive(), 1);
    EXPECT_EQ(sz.Wait(10000), 0);
    WORD wSentDate, wSentTime;
    // The expected values go through the same conversion as the services in use. DOS times count
    // in steps of two seconds, so the Unix time itself could not be compared.
    GetTransferFiles()->UnixToDosTime(DWORD(kSentTime), &wSentDate, &wSentTime);
    for (auto& [name, data] : files) {
      std::string dos = "C:\\DL\\" + name;
      EXPECT_EQ(zmtest::ReadFile(OnC("DL/" + name)), data) << name;
      WORD t = 0;
      DWORD size = 0;
      EXPECT_EQ(DosDateOf(dos, &t, &size), wSentDate) << name;
      EXPECT_EQ(t, wSentTime) << name;
    }
    EXPECT_FALSE(shell.inTransfer);
  }
}

TEST_P(HostTransfer, UploadsDosFilesToRz) {
  const Bytes a = zmtest::RandomBytes(200000, 7), b = zmtest::NastyBytes(9000);
  WriteSource("UP/A.BIN", a);
  WriteSource("UP/B.TXT", b);
  WriteSource("UP/EMPTY.DAT", {});
  Peer rz = Start("rz -q -y", drive + "/RZ");
  ASSERT_EQ(ZmodemSend(0, idComm, "C:\\UP\\A.BIN C:\\UP\\B.TXT C:\\UP\\EMPTY.DAT", 0), 1);
  EXPECT_EQ(rz.Wait(10000), 0);
  EXPECT_EQ(zmtest::ReadFile(OnC("RZ/A.BIN")), a);
  EXPECT_EQ(zmtest::ReadFile(OnC("RZ/B.TXT")), b);
  // An empty file has no contents to compare, so its presence is the check.
  EXPECT_TRUE(std::filesystem::exists(OnC("RZ/EMPTY.DAT")));

  // A file that is not there fails the batch.
  Peer rz2 = Start("rz -q -y", drive + "/RZ");
  EXPECT_EQ(ZmodemSend(0, idComm, "C:\\UP\\NONE.BIN", 0), 0);
  rz2.Kill(SIGKILL);
}

TEST_P(HostTransfer, HostileNamesFromSzStayInTheDownloadFolder) {
  zmtest::WriteFile(drive + "/SRC/up.txt", {'u'});
  // A backslash is an ordinary character in a host file name, so this is one file in SRC whose
  // name looks like a DOS path.
  zmtest::WriteFile(drive + "/SRC/..\\..\\back.txt", {'b'});
  // Offered as "../up.txt" and "../..\..\back.txt".
  Peer sz = Start("sz -q -f ../up.txt '../..\\..\\back.txt'", drive + "/SRC/sub");
  ASSERT_EQ(Receive(), 1);
  EXPECT_EQ(zmtest::ReadFile(OnC("DL/UP.TXT")), Bytes{'u'});
  EXPECT_EQ(zmtest::ReadFile(OnC("DL/BACK.TXT")), Bytes{'b'});
  // These are places the dots could lead to: one step up from DL is the root of the drive.
  for (const std::string& outside :
       {drive + "/UP.TXT", drive + "/BACK.TXT", dir.File("BACK.TXT"), drive + "/SRC/UP.TXT"})
    EXPECT_FALSE(zmtest::Exists(outside)) << outside;
}

TEST_P(HostTransfer, ABrokenDownloadResumesByItsDosTimeThenIsSkipped) {
  const Bytes data = zmtest::RandomBytes(1 << 20, 5);
  WriteSource("SRC/big.bin", data);
  {
    // The link goes part way: the peer dies and its end of the line closes.
    Peer sz = Start("sz -q big.bin", drive + "/SRC");
    shell.hookAt = 30;
    shell.hook = [&] {
      sz.Kill(SIGKILL);
      sz.Wait(5000);
      if (holder >= 0) ::close(holder), holder = -1;
      if (pair) pair->Kill();  // both ptys hang up
      // What the connection still holds is lost with it.
      if (GetParam() == TCP) {
        // dup2 puts /dev/null under the connection's own descriptor number. The socket's unread
        // bytes go with it, and the port's next read meets end of file instead of data that
        // arrived before the break.
        int nul = ::open("/dev/null", O_RDONLY);
        ::dup2(nul, platform::comm::HostFd(idComm));
        ::close(nul);
      }
    };
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Receive(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15)) << "the lost line ends the receive";
  }
  WORD wSentDate, wSentTime, t = 0;
  DWORD size = 0;
  GetTransferFiles()->UnixToDosTime(DWORD(kSentTime), &wSentDate, &wSentTime);
  EXPECT_EQ(DosDateOf("C:\\DL\\BIG.BIN", &t, &size), wSentDate) << "the partial file keeps the sender's date";
  EXPECT_EQ(t, wSentTime);
  // An empty or complete file would leave nothing to resume. The upper bound also keeps std::equal
  // below within data, as it reads as many bytes there as part holds.
  ASSERT_GT(size, 0u);
  ASSERT_LT(size, data.size());
  Bytes part = zmtest::ReadFile(OnC("DL/BIG.BIN"));
  EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin()));

  Peer sz = Start("sz -q big.bin", drive + "/SRC");
  ASSERT_EQ(Receive(), 1);
  EXPECT_EQ(sz.Wait(10000), 0);
  EXPECT_EQ(zmtest::ReadFile(OnC("DL/BIG.BIN")), data);
  // Equal contents would also follow from a fresh download; the log line tells that this one was
  // resumed.
  EXPECT_TRUE(Logged("Recovering download of 'BIG.BIN'"));

  Peer sz2 = Start("sz -q big.bin", drive + "/SRC");
  ASSERT_EQ(Receive(), 1);
  sz2.Wait(10000);
  EXPECT_TRUE(Logged("Skipped download 'BIG.BIN' - file already complete"));
  EXPECT_EQ(zmtest::ReadFile(OnC("DL/BIG.BIN")), data);
}

// Each test above runs once for each link, under names that end in /pty and /tcp.
INSTANTIATE_TEST_SUITE_P(Lrzsz, HostTransfer, ::testing::Values(PTY, TCP), [](const ::testing::TestParamInfo<Link>& i) {
  return std::string(i.param == PTY ? "pty" : "tcp");
});

// Extraction through the DOS layer of archives that arc writes now.
class HostArc : public ::testing::Test {
 protected:
  // The environment comes before the reload, and the DOS layer is reset after it, so that C: is
  // this test's folder.
  void SetUp() override {
    drive = dir.File("c");
    std::filesystem::create_directories(drive + "/IN");
    setenv("TIVOR_DRIVE_C", drive.c_str(), 1);
    setenv("TIVOR_CONFIG", dir.File("platform.ini").c_str(), 1);
    platform::config::Reload();
    platform::dos::ResetForTests();
    _getdrive();
    TransferUseProgramServices(nullptr);
  }
  void TearDown() override {
    SetTransferHost(nullptr);
    SetTransferFiles(nullptr);
    unsetenv("TIVOR_DRIVE_C");
    unsetenv("TIVOR_CONFIG");
    platform::config::Reload();
    platform::dos::ResetForTests();
  }
  linekit::TempDir dir;
  std::string drive;
};

TEST_F(HostArc, ExtractsWhatArcWroteAndLeavesNothingOfADamagedArchive) {
  Bytes text;
  // The numbers start again after 977 lines, which make 33,108 bytes, so the text goes round more
  // than three times before it reaches 120,000 and packs well.
  for (int i = 0; text.size() < 120000; ++i) {
    std::string line = "Line " + std::to_string(i % 977) + " of the conference index\r\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  const Bytes random = zmtest::RandomBytes(3000, 11);
  struct Case {
    const char* name;
    Bytes data;
    const char* flags;
  } cases[] = {
      {"index.txt", text, ""},    // crunched
      {"noise.bin", random, ""},  // stored
      {"squash.txt", text, "q"},  // squashed
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    zmtest::WriteFile(drive + "/IN/" + c.name, c.data);
    // The flags join arc's command letter, so the last case runs "arc aq". The cd keeps folder
    // names out of the archive.
    std::string cmd = "cd '" + drive + "/IN' && arc a" + c.flags + " m.arc " + c.name + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(IsArcFile("C:\\IN\\M.ARC"), 1);
    ASSERT_EQ(ExtractArc(0, "C:\\IN\\M.ARC", "C:\\OUT.DAT"), 1) << GetArcError();
    EXPECT_EQ(zmtest::ReadFile(drive + "/OUT.DAT"), c.data);

    // Cut short and with a flipped byte: a clean failure and no output.
    Bytes arc = zmtest::ReadFile(drive + "/IN/m.arc");
    // arc would add the next case's file to an archive that is still there. OUT.DAT goes too, or
    // the checks for no output would find the good one.
    std::filesystem::remove(drive + "/IN/m.arc");
    std::filesystem::remove(drive + "/OUT.DAT");
    Bytes cut(arc.begin(), arc.begin() + long(arc.size() * 2 / 3));
    Bytes flipped = arc;
    // The mask is not zero, so the middle byte changes whatever its value was.
    flipped[flipped.size() / 2] ^= 0x5A;
    for (const Bytes* bad : {&cut, &flipped}) {
      zmtest::WriteFile(drive + "/BAD.ARC", *bad);
      EXPECT_EQ(ExtractArc(0, "C:\\BAD.ARC", "C:\\OUT.DAT"), 0);
      EXPECT_NE(GetArcError(), ARCERR_NONE);
      EXPECT_FALSE(zmtest::Exists(drive + "/OUT.DAT"));
    }
  }
  EXPECT_EQ(ExtractArc(0, "C:\\NONE.ARC", "C:\\OUT.DAT"), 0);
  EXPECT_EQ(GetArcError(), ARCERR_OPEN);
}

}  // namespace
}  // namespace hosttest
