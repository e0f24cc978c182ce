// The "TELNET" port: a TCP connection, speaking telnet unless configured raw.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "comm/port.h"
#include "core/config.h"

namespace platform::comm {

// dev is "tcp:HOST:PORT" (an IPv6 host in brackets).
int ConnectTcp(Port& p, const std::string& dev) {
  std::string addr = dev.substr(4);
  // The last colon parts host from port, so an IPv6 address keeps its own: "tcp:[::1]:23" gives
  // host "[::1]" and port "23", and the brackets are then stripped for getaddrinfo.
  size_t colon = addr.rfind(':');
  if (colon == std::string::npos || colon + 1 >= addr.size()) return IE_BADID;
  std::string host = addr.substr(0, colon), port = addr.substr(colon + 1);
  if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  int timeout_ms = config::GetInt("telnet", "timeout", 10000);
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_family = AF_UNSPEC;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &res) != 0 || !res) return IE_HARDWARE;
  int fd = -1;
  // The addresses are tried in turn, each with the full timeout: two silent ones at 10000 ms can
  // hold the caller for 20 seconds.
  for (addrinfo* a = res; a; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      pollfd pf{fd, POLLOUT, 0};
      int err = 0;
      socklen_t len = sizeof err;
      // Writable only means that the attempt has ended; SO_ERROR tells how. After a timeout or an
      // error r stays nonzero and the next address gets its try.
      if (::poll(&pf, 1, timeout_ms) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) r = 0;
    }
    if (r == 0) break;
    ::close(fd);
    fd = -1;
  }
  freeaddrinfo(res);
  if (fd < 0) return IE_HARDWARE;
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  p.fd = fd;
  p.kind = Kind::Tcp;
  p.real_lines = false;
  p.telnet = config::GetInt("telnet", "raw", 0) == 0;
  // The offers need p.fd in place, as FlushTx returns at once without a descriptor.
  if (p.telnet) {
    p.tn.Start();
    FlushTx(p);
  }
  return 0;
}

}  // namespace platform::comm
