// ZMODEM with the program's services and its status dialog up, against lrzsz over
// loopback TCP: the dialog shows the file and its progress, and its Stop button
// ends a running transfer.
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "platform/core/clock.h"
#include "fixture.h"
#include "tests/session/zmodem/harness.h"
#include "tests/session/transfer_host/program_line.h"
#include "tvcomm16/tvcomm16.h"
#include "win/host.h"
#include "session/zmodem.h"

namespace {

// The dialog as the transfer left it, read just before it was destroyed.
struct Closing {
  bool seen = false;
  // Differs from seen, which tells that the closing call came at all; this one tells that the
  // dialog was still visible then. If it was not, the texts stay empty and gauge stays -1.
  bool open = false;
  std::string caption, name, size, message;
  int gauge = -1;
  int cancel = 0;
};

// What a test shares with the callbacks in kShell. Those are plain function pointers that can
// capture nothing, so they reach it through shellNow.
struct Shell {
  Closing closing;
  int hookAt = -1;  // gauge percentage at which hook runs, once
  std::function<void()> hook;
};
// Has to point to a live Shell as long as kShell is installed: SetUp sets it before installing the
// table, and TearDown clears it after removing the host.
Shell* shellNow = nullptr;

// The entries go by position, so the nulls must keep their places. The two that are filled show
// progress and close the dialog.
const TRANSFERHOST kShell = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    [](const TRANSFERSTATUS* s, UINT changed) {
      // The dialog is brought up to date first, so a hook acts on the state that set it off.
      TransferStatusShow(s, changed);
      if (shellNow->hookAt >= 0 && s->nGauge >= shellNow->hookAt && shellNow->hook) {
        // Cleared before the call, because a hook may pump messages and a nested progress call
        // must not start it again.
        shellNow->hookAt = -1;
        shellNow->hook();
      }
    },
    nullptr,
    nullptr,
    nullptr,  // the program's own dialog opens
    [] {
      // Everything is read before TransferStatusClose, which destroys the window and its fields.
      Closing& c = shellNow->closing;
      c.seen = true;
      c.open = hwndStatusDlg && IsWindow(hwndStatusDlg) && IsWindowVisible(hwndStatusDlg);
      if (c.open) {
        c.caption = tstest::Text(hwndStatusDlg);
        c.name = tstest::Field(IDC_TS_FILENAME);
        c.size = tstest::Field(IDC_TS_FILESIZE);
        c.message = tstest::Field(IDC_TS_MESSAGE);
        c.gauge = GetWindowWord(GetDlgItem(hwndStatusDlg, IDC_TS_GAUGE), GGW_POS);
      }
      c.cancel = fTransferCancel;
      TransferStatusClose();
    },
};

class ZmodemDialog : public tstest::StatusTest {
 protected:
  static void SetUpTestSuite() {
    // A peer that goes away must end the transfer, not the test process.
    signal(SIGPIPE, SIG_IGN);
  }

  void SetUp() override {
    tstest::StatusTest::SetUp();
    // A failed assertion in the base SetUp returns from that function alone, so this one has to
    // stop by itself.
    if (HasFatalFailure()) return;
    // The line and lrzsz keep real time.
    platform::clock::UseVirtual(false);
    hComm = LoadLibrary((std::string(TIVOR_TEST_BINARY_DIR) + "/bin/TVCOMM16.DLL").c_str());
    // LoadLibrary reports failure as a value below 32, not just as 0.
    ASSERT_GE(hComm, 32) << ModuleLastError();
    for (const char* d : {"/DL", "/UP", "/SRC", "/RZ"}) std::filesystem::create_directories(drive + d);
    shellNow = &shell;
    TransferUseProgramServices(&kShell);
    ZMSETTINGS st{};
    std::snprintf(st.szDownloadDir, sizeof st.szDownloadDir, "%s", "C:\\DL");
    st.dwBaudRate = 57600;
    st.fConnectRun = TRUE;
    st.dwCharTimeout = 10000;
    ZmodemSetSettings(&st);
  }

  // Also runs after a SetUp that stopped early, hence the tests on idComm and hComm. The
  // connection is closed while TVCOMM16 is still loaded, and the base class goes last, as it takes
  // down the windows and the drive.
  void TearDown() override {
    if (idComm >= 0) TVC_CLOSECONNECTION(0, idComm);
    idComm = -1;
    listener.reset();
    SetTransferHost(nullptr);
    SetTransferFiles(nullptr);
    ZmodemSetPortLookup(nullptr);
    ZmodemSetNameMaker(nullptr);
    shellNow = nullptr;
    for (const char* v : {"TIVOR_TELNET_PORT", "TIVOR_TELNET_RAW"}) unsetenv(v);
    if (hComm >= 32) FreeLibrary(hComm);
    tstest::StatusTest::TearDown();
  }

  // Opens the program's port to a fresh loopback listener and starts cmd on the
  // other end, in the host folder cwd.
  zmtest::Peer Start(const std::string& cmd, const std::string& cwd) {
    listener = std::make_unique<linekit::Listener>();
    setenv("TIVOR_TELNET_PORT", std::to_string(listener->Port()).c_str(), 1);
    setenv("TIVOR_TELNET_RAW", "1", 1);
    platform::config::Reload();
    // The port settings must be in place and reloaded by now. Opening before accepting works in
    // one thread, because the system completes a loopback connection while it waits in the
    // listener's queue.
    idComm = TVC_OPENCONNECTION(0, "TELNET", 57600, FALSE);
    int fd = listener->Accept(10000);
    if (fd < 0) return zmtest::Peer();
    return hosttest::StartOnSocket(fd, cmd, cwd, dir.File("peer.sh"));
  }

  int Receive() { return hosttest::ReceiveAfterSenderStart(hwndTerminal, idComm); }

  // Finds a downloaded file whatever the case of its name on the host. Without a match it returns
  // the path as asked for, which then names no file in DL.
  std::string OnC(const std::string& rel) const {
    for (const auto& e : std::filesystem::directory_iterator(drive + "/DL"))
      if (strcasecmp(e.path().filename().c_str(), rel.c_str()) == 0) return e.path().string();
    return drive + "/DL/" + rel;
  }

  HINSTANCE hComm = 0;
  int idComm = -1;
  std::unique_ptr<linekit::Listener> listener;
  Shell shell;
};

TEST_F(ZmodemDialog, ADownloadShowsItsFileAndFillsTheGauge) {
  const zmtest::Bytes data = zmtest::RandomBytes(300000, 21);
  zmtest::WriteFile(drive + "/SRC/report.txt", data);
  zmtest::Peer sz = Start("sz -q report.txt", drive + "/SRC");
  ASSERT_EQ(Receive(), 1);
  EXPECT_EQ(sz.Wait(10000), 0);
  EXPECT_EQ(zmtest::ReadFile(OnC("REPORT.TXT")), data);
  ASSERT_TRUE(shell.closing.seen);
  EXPECT_TRUE(shell.closing.open) << "the dialog stays up to the end";
  EXPECT_EQ(shell.closing.caption, "ZMODEM Receive");
  EXPECT_EQ(shell.closing.name, "REPORT.TXT");
  EXPECT_EQ(shell.closing.size, "300,000");
  EXPECT_EQ(shell.closing.gauge, 100);
  EXPECT_EQ(shell.closing.cancel, 0);
  EXPECT_EQ(hwndStatusDlg, 0);
  EXPECT_NE(ReadIni().find("StatusDialogX="), std::string::npos) << "its place is kept";
}

TEST_F(ZmodemDialog, AnUploadShowsItsFileAndFillsTheGauge) {
  const zmtest::Bytes data = zmtest::RandomBytes(150000, 22);
  zmtest::WriteFile(drive + "/UP/UP.BIN", data);
  zmtest::Peer rz = Start("rz -q -y", drive + "/RZ");
  ASSERT_EQ(ZmodemSend(hwndTerminal, idComm, "C:\\UP\\UP.BIN", 0), 1);
  EXPECT_EQ(rz.Wait(10000), 0);
  EXPECT_EQ(zmtest::ReadFile(drive + "/RZ/UP.BIN"), data);
  ASSERT_TRUE(shell.closing.seen);
  EXPECT_EQ(shell.closing.caption, "ZMODEM Send");
  // Searched for instead of compared, so a name shown with its path passes too.
  EXPECT_NE(shell.closing.name.find("UP.BIN"), std::string::npos) << shell.closing.name;
  EXPECT_EQ(shell.closing.size, "150,000");
  EXPECT_EQ(shell.closing.gauge, 100);
}

TEST_F(ZmodemDialog, StopPressedMidTransferEndsIt) {
  // 4 MiB, so that at the hook's 10 percent roughly 3.8 million bytes are still to come and Stop
  // falls well inside the transfer.
  const zmtest::Bytes data = zmtest::RandomBytes(4 << 20, 23);
  zmtest::WriteFile(drive + "/SRC/big.bin", data);
  for (bool fEsc : {false, true}) {
    SCOPED_TRACE(fEsc ? "Esc in the dialog" : "Stop clicked");
    // The part left by the first round would otherwise be there for the second one to resume.
    std::filesystem::remove(OnC("BIG.BIN"));
    shell.closing = Closing();
    zmtest::Peer sz = Start("sz -q big.bin", drive + "/SRC");
    bool stillOpen = false;
    // Set again in each round, as the progress callback puts it back to -1 when it runs the hook.
    shell.hookAt = 10;
    shell.hook = [&] {
      if (fEsc) {
        testkit::Key(VK_ESCAPE);
      } else {
        // Looked up inside the hook, since the dialog exists only while the transfer runs.
        RECT b = tstest::WindowRect(GetDlgItem(hwndStatusDlg, IDCANCEL));
        testkit::Click((b.left + b.right) / 2, (b.top + b.bottom) / 2);
      }
      // The input reaches the dialog through the transfer's own pump.
      for (int i = 0; i < 50 && !fTransferCancel; ++i) GetTransferHost()->PumpMessage();
      stillOpen = IsWindow(hwndStatusDlg);
    };
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Receive(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_TRUE(stillOpen) << "Stop leaves the dialog to the transfer";
    ASSERT_TRUE(shell.closing.seen);
    EXPECT_TRUE(shell.closing.open);
    // The callback copied the flag just before closing, so 1 here means that the dialog had
    // handled the input.
    EXPECT_EQ(shell.closing.cancel, 1) << "the dialog's Stop, not only the key, ended it";
    EXPECT_EQ(shell.closing.message, "Aborted from keyboard");
    EXPECT_LT(shell.closing.gauge, 100);
    EXPECT_NE(sz.Wait(10000), 0) << "the sender was cancelled";
    EXPECT_LT(zmtest::ReadFile(OnC("BIG.BIN")).size(), data.size());
    EXPECT_EQ(hwndStatusDlg, 0);
    // The next round's Start opens a new connection over idComm, so this one has to be closed
    // first.
    if (idComm >= 0) TVC_CLOSECONNECTION(0, idComm);
    idComm = -1;
  }
}

}  // namespace
