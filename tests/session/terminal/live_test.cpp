// The terminal against real peers over loopback TCP: the service double for typing,
// receiving and a script run from the script list, and lrzsz's sz for a download
// that the peer starts by itself.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include "platform/core/clock.h"
#include "session/scriptlist.h"
#include "session/transferhost.h"
#include "session/zmodem.h"
#include "window_fixture.h"

namespace termtest {
namespace {

class TerminalLive : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    if (HasFatalFailure()) return;
    // The line and the peers keep real time.
    platform::clock::UseVirtual(false);
    fAutoMode = TRUE;
    nReceiveTimeout = 20;
    ASSERT_TRUE(RegisterHtextClass(hInst));
    ASSERT_TRUE(RegisterGaugeClass(hInst));
  }
  void TearDown() override {
    FreeScriptList();
    service.Stop();
    TerminalTest::TearDown();
  }

  // Opens the terminal on the service double instead of the test's listener.
  void OpenOnService(const std::string& scenario) {
    std::string file = dir.File("scenario.txt");
    std::ofstream(file) << scenario;
    service = linekit::Child({linekit::BinDir() + "/vab_service_double", "--scenario", file, "--idle", "20000"});
    std::string line = service.WaitLine("LISTENING");
    ASSERT_FALSE(line.empty()) << service.Output();
    setenv("TIVOR_TELNET_PORT", line.substr(10).c_str(), 1);
    platform::config::Reload();
    ASSERT_GE(OpenTerminalWindow(hwndMDIClient, TRUE), 0);
  }

  bool ScreenHas(const std::string& text) const {
    for (int r = 0; r < tsTerminal.cViewRows; r++)
      if (Row(r).find(text) != std::string::npos) return true;
    return false;
  }

  void Type(const std::string& s) {
    for (char c : s) SendMessage(hwndTerminal, WM_CHAR, WPARAM(BYTE(c)), 0);
  }

  linekit::Child service;
};

TEST_F(TerminalLive, TypingLogsInAndAScriptFromTheListRuns) {
  OpenOnService("nick alice\npassword secret\nbanner Welcome to Vab\nprompt M:\nreply who => alice and bob\n");
  ASSERT_TRUE(PumpUntil([&] { return ScreenHas("login:"); })) << Row(0) << "|" << Row(1);
  EXPECT_TRUE(ScreenHas("Welcome to Vab"));
  Type("alice\r");
  ASSERT_TRUE(PumpUntil([&] { return ScreenHas("Password:"); }));
  EXPECT_TRUE(ScreenHas("login: alice"));
  Type("secret\r");
  ASSERT_TRUE(PumpUntil([&] { return Row(TermCursorRow(&tsTerminal)) == "M:"; }));
  EXPECT_FALSE(ScreenHas("secret"));

  // The script list holds the script; Run Script picks it, the template is expanded
  // into a numbered copy, run on the line and deleted.
  std::filesystem::create_directories(drive + "/SCRIPTS");
  std::strcpy(szScriptDir, "C:\\SCRIPTS");
  std::ofstream(drive + "/SCRIPTS/WHO.SCR") << "put \"who\"\r\nwaitfor \"M:\"\r\n";
  ASSERT_NE(AppendScriptNode("who.scr", "Who is on"), nullptr);
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND dlg = GetActiveWindow();
    EXPECT_EQ(SendDlgItemMessage(dlg, IDC_SL_LIST, LB_GETCOUNT, 0, 0), 1);
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
    return 0;
  });
  TerminalCommand(hwndTerminal, IDM_TERM_RUNSCRIPT);
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(ScreenHas("alice and bob")) << Row(0) << "|" << Row(1) << "|" << Row(2) << "|" << Row(3);
  EXPECT_FALSE(std::filesystem::exists(drive + "/SCRIPTS/WHO.000"));
  EXPECT_TRUE(std::filesystem::exists(drive + "/SCRIPTS/WHO.SCR"));
  // Notifications are back on: typing still reaches the service and its answer shows.
  Type("who\r");
  EXPECT_TRUE(PumpUntil([&] { return Row(TermCursorRow(&tsTerminal) - 1) == "alice and bob"; }));
}

// A peer's sz: its ZRQINIT starts the receive by itself; the offered name, a path
// that climbs out, lands as a plain name inside the download folder.
TEST_F(TerminalLive, DownloadStartedByThePeerStaysInTheDownloadFolder) {
  std::filesystem::create_directories(drive + "/DL");
  TransferUseProgramServices(nullptr);
  ZMSETTINGS st{};
  std::snprintf(st.szDownloadDir, sizeof st.szDownloadDir, "%s", "C:\\DL");
  st.dwBaudRate = 57600;
  st.dwCharTimeout = 10000;
  ZmodemSetSettings(&st);
  Open();
  std::string peerDir = dir.File("peer");
  std::filesystem::create_directories(peerDir + "/inner");
  std::ofstream(peerDir + "/evil.txt", std::ios::binary) << "peer's file\r\n" << std::string(3000, 'z');
  pid_t pid = fork();
  if (pid == 0) {
    dup2(peer, 0);
    dup2(peer, 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    if (chdir((peerDir + "/inner").c_str()) != 0) _exit(126);
    execlp("sz", "sz", "-f", "../evil.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  int status = -1;
  bool ended = PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30000);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(ended) << "sz did not finish";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(drive + "/DL/EVIL.TXT"), "peer's file\r\n" + std::string(3000, 'z'));
  EXPECT_FALSE(std::filesystem::exists(drive + "/EVIL.TXT"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive + "/DL"), std::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(fInTransfer, 0);
}

// A peer's rz asks for a file: its ZRINIT posts Send File, the file question picks
// one from the uploads, and it goes out.
TEST_F(TerminalLive, UploadAskedForByThePeerSendsTheChosenFile) {
  std::filesystem::create_directories(drive + "/UP");
  std::ofstream(drive + "/UP/NOTES.ARC", std::ios::binary) << std::string(5000, 'n');
  TransferUseProgramServices(nullptr);
  ZMSETTINGS st{};
  std::snprintf(st.szDownloadDir, sizeof st.szDownloadDir, "%s", "C:\\DL");
  st.dwBaudRate = 57600;
  st.dwCharTimeout = 10000;
  ZmodemSetSettings(&st);
  static std::string asked;
  asked.clear();
  TERMINALSHELL sh{};
  sh.GetColours = TestColours;
  sh.ChooseFile = [](HWND, BOOL fSave, LPCSTR title, DWORD, LPCSTR, LPSTR file, int cch) -> BOOL {
    asked = std::string(title) + (fSave ? " save" : " open");
    lstrcpyn(file, "C:\\UP\\NOTES.ARC", cch);
    return TRUE;
  };
  SetTerminalShell(&sh);
  Open();
  std::string peerDir = dir.File("rz");
  std::filesystem::create_directories(peerDir);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(peer, 0);
    dup2(peer, 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    if (chdir(peerDir.c_str()) != 0) _exit(126);
    execlp("rz", "rz", "-y", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  int status = -1;
  bool ended = PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30000);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(ended) << "rz did not finish";
  EXPECT_EQ(asked, "Binary Send open");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(peerDir)) {
    std::string n = e.path().filename().string();
    for (auto& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
    names.push_back(n);
    EXPECT_TRUE(ReadFile(e.path().string()) == std::string(5000, 'n')) << "the received file differs";
  }
  EXPECT_EQ(names, std::vector<std::string>{"notes.arc"});
}

}  // namespace
}  // namespace termtest
