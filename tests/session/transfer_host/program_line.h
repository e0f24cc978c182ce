// Pieces of the program's line that the transfer tests share: a peer started on an
// accepted socket, and the terminal's wait for a sender's start before a download.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/session/zmodem/harness.h"
#include "tvcomm16/tvcomm16.h"
#include "session/zmodem.h"

namespace hosttest {

// Starts cmd in cwd with the socket fd as its standard input and output (blocking,
// kept across exec), through a bash script file (bash takes descriptors past 9).
// The caller's copy of fd is closed.
inline zmtest::Peer StartOnSocket(int fd, const std::string& cmd, const std::string& cwd, const std::string& script,
                                  const std::string& redirect = " 2>/dev/null") {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fcntl(fd, F_SETFD, 0);
  std::string n = std::to_string(fd);
  std::string text = "exec " + cmd + " <&" + n + " >&" + n + " " + n + ">&-" + redirect + "\n";
  zmtest::WriteFile(script, zmtest::Bytes(text.begin(), text.end()));
  zmtest::Peer p("exec bash " + script, cwd);
  ::close(fd);
  return p;
}

// As the terminal does before a download: reads through the port up to the sender's
// "**" ZDLE, then the receive starts at the header's format character.
inline int ReceiveAfterSenderStart(HWND hwnd, int idComm) {
  if (idComm < 0) return -1;
  int state = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (state < 3 && std::chrono::steady_clock::now() < end) {
    BYTE c;
    if (!TVC_READCHAR(0, idComm, &c)) {
      PlatformWaitComm(idComm, 100);
      continue;
    }
    state = c == '*' ? (state < 2 ? state + 1 : 2) : (c == ZDLE && state == 2) ? 3 : 0;
  }
  if (state < 3) return -1;
  return ZmodemReceive(hwnd, idComm, nullptr, TRUE);
}

}  // namespace hosttest
