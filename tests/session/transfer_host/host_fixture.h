// The transfer engines with the program's services installed, over a fresh link to
// a real peer: the fixture the host transfer tests share.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "session/arc.h"
#include "platform/comm/comm_internal.h"
#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "tests/doubles/linekit.h"
#include "msgbase/eventlog.h"
#include "program_line.h"
#include "tests/session/zmodem/harness.h"
#include "session/transfer.h"
#include "session/transferhost.h"
#include "tvcomm16/tvcomm16.h"
#include "win/host.h"
#include "session/zmodem.h"
#include <functional>

namespace hosttest {

using zmtest::Bytes;
using zmtest::Peer;

enum Link { PTY, TCP };

inline constexpr time_t kSentTime = 1700000000;

// The shell's part of the host: the status the transfer last showed, and a hook
// that runs once the gauge reaches a value.
struct Shell {
  TRANSFERSTATUS last{};
  std::vector<std::string> messages;
  int hookAt = -1;
  std::function<void()> hook;
  bool inTransfer = false;
};
inline Shell* shellNow = nullptr;

inline const TRANSFERHOST kShell = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    [](const TRANSFERSTATUS* s, UINT changed) {
      shellNow->last = *s;
      if (changed & TSF_MESSAGE) shellNow->messages.push_back(s->szLastMessage);
      if (changed & TSF_MESSAGE && std::getenv("ZMTEST_TRACE"))
        std::fprintf(stderr, "[%u] %s\n", unsigned(GetTickCount()) % 100000, s->szLastMessage);
      if (shellNow->hookAt >= 0 && s->nGauge >= shellNow->hookAt && shellNow->hook) {
        shellNow->hookAt = -1;
        shellNow->hook();
      }
    },
    [](BOOL f) { shellNow->inTransfer = f; },
    nullptr,
};

class HostTransfer : public ::testing::TestWithParam<Link> {
 protected:
  static void SetUpTestSuite() {
    // A peer that goes away must end the transfer, not the test process.
    signal(SIGPIPE, SIG_IGN);
    static bool started = false;
    if (!started) {
      static char arg0[] = "transfer_host_tests";
      static char* argv[] = {arg0, nullptr};
      PlatformStart(1, argv);
      started = true;
    }
    static HINSTANCE h = 0;
    if (h < 32) h = LoadLibrary((linekit::BinDir() + "/TVCOMM16.DLL").c_str());
    hLib = h;
  }

  void SetUp() override {
    ASSERT_GE(hLib, 32) << ModuleLastError();
    drive = dir.File("c");
    for (const char* d : {"", "/DL", "/UP", "/SRC", "/SRC/sub", "/RZ"}) std::filesystem::create_directories(drive + d);
    setenv("TIVOR_DRIVE_C", drive.c_str(), 1);
    setenv("TIVOR_CONFIG", dir.File("platform.ini").c_str(), 1);
    platform::config::Reload();
    platform::dos::ResetForTests();
    _getdrive();
    _chdir("C:\\");
    ResetEventLog();
    shellNow = &shell;
    fTransferCancel = 0;
    TransferUseProgramServices(&kShell);
    ZMSETTINGS st{};
    std::strcpy(st.szDownloadDir, "C:\\DL");
    st.dwBaudRate = 57600;
    st.fConnectRun = TRUE;
    st.dwCharTimeout = 10000;
    ZmodemSetSettings(&st);
  }

  void TearDown() override {
    CloseLine();
    SetTransferHost(nullptr);
    SetTransferFiles(nullptr);
    ZmodemSetPortLookup(nullptr);
    ZmodemSetNameMaker(nullptr);
    shellNow = nullptr;
    for (const char* v : {"TIVOR_DRIVE_C", "TIVOR_CONFIG", "TIVOR_PORTS_COM3", "TIVOR_TELNET_PORT", "TIVOR_TELNET_RAW"})
      unsetenv(v);
    platform::config::Reload();
    platform::dos::ResetForTests();
    ResetEventLog();
  }

  void CloseLine() {
    if (idComm >= 0) TVC_CLOSECONNECTION(0, idComm);
    idComm = -1;
    if (holder >= 0) ::close(holder);
    holder = -1;
    pair.reset();
    listener.reset();
  }

  // Opens the program's port on a fresh link and starts cmd as the peer on its far
  // end, in the host folder cwd.
  Peer Start(const std::string& cmd, const std::string& cwd) {
    CloseLine();
    std::string quiet = " 2>/dev/null";
    if (GetParam() == PTY) {
      pair = std::make_unique<linekit::SocatPair>(dir.Path());
      if (!pair->Ok()) return Peer();
      setenv("TIVOR_PORTS_COM3", pair->A().c_str(), 1);
      platform::config::Reload();
      idComm = TVC_OPENCONNECTION(0, "COM3", 57600, FALSE);
      // Held so that the peer's last bytes are not lost in the hang-up when it exits.
      holder = linekit::OpenRaw(pair->B());
      return Peer("exec " + cmd + " <" + pair->B() + " >" + pair->B() + quiet, cwd);
    }
    listener = std::make_unique<linekit::Listener>();
    setenv("TIVOR_TELNET_PORT", std::to_string(listener->Port()).c_str(), 1);
    setenv("TIVOR_TELNET_RAW", "1", 1);
    platform::config::Reload();
    idComm = TVC_OPENCONNECTION(0, "TELNET", 57600, FALSE);
    int fd = listener->Accept(10000);
    if (fd < 0) return Peer();
    return StartOnSocket(fd, cmd, cwd, dir.File("peer" + std::to_string(++nPeers) + ".sh"), quiet);
  }

  int Receive() { return ReceiveAfterSenderStart(0, idComm); }

  // The host path of a name on drive C:, whatever case the DOS layer gave it.
  std::string OnC(const std::string& rel) const {
    std::filesystem::path at(drive);
    for (auto part : std::filesystem::path(rel)) {
      std::filesystem::path next = at / part;
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(at, ec))
        if (strcasecmp(e.path().filename().c_str(), part.c_str()) == 0) next = e.path();
      at = next;
    }
    return at.string();
  }

  void WriteSource(const std::string& rel, const Bytes& data) {
    std::string p = drive + "/" + rel;
    zmtest::WriteFile(p, data);
    struct utimbuf t = {kSentTime, kSentTime};
    utime(p.c_str(), &t);
  }

  static bool Logged(const std::string& text) {
    for (EVENTLOGNODE* p = lpNewestEntry; p; p = p->lpOlder)
      if (std::string(p->rec.szText).find(text) != std::string::npos) return true;
    return false;
  }

  static WORD DosDateOf(const std::string& dosPath, WORD* lpwTime, DWORD* lpdwSize) {
    struct find_t f;
    if (_dos_findfirst(dosPath.c_str(), _A_NORMAL | _A_ARCH, &f) != 0) return 0;
    *lpwTime = f.wr_time;
    *lpdwSize = DWORD(f.size);
    return f.wr_date;
  }

  static inline HINSTANCE hLib = 0;
  linekit::TempDir dir;
  std::string drive;
  Shell shell;
  int nPeers = 0;
  int idComm = -1;
  int holder = -1;
  std::unique_ptr<linekit::SocatPair> pair;
  std::unique_ptr<linekit::Listener> listener;
};

}  // namespace hosttest
