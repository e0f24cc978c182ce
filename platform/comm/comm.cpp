// The comm API over host descriptors: a tty (or pty) through termios, and TCP for
// "TELNET". Each port keeps its own receive and transmit queues of the sizes that
// OpenComm was given; the host's buffers sit behind them.
#include <arpa/inet.h>
#include <linux/sockios.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "comm/comm_internal.h"
#include "comm/telnet.h"
#include "core/config.h"
#include "core/handles.h"
#include "core/loop.h"

// USER's PostMessage and the profile layer's WIN.INI reader, when they are part
// of the library.
extern "C" int PlatformPostMessageWeak(HWND, UINT, WPARAM, LPARAM) __asm__("PostMessage")
    __attribute__((weak));
extern "C" int PlatformGetProfileStringWeak(LPCSTR, LPCSTR, LPCSTR, LPSTR, int) __asm__("GetProfileString")
    __attribute__((weak));

namespace platform::comm {
namespace {

// A byte queue of fixed capacity.
class Ring {
 public:
  void Reset(size_t cap) {
    buf_.assign(std::max<size_t>(cap, 1), 0);
    head_ = size_ = 0;
  }
  size_t Size() const { return size_; }
  size_t Capacity() const { return buf_.size(); }
  size_t Free() const { return buf_.size() - size_; }
  void Clear() { head_ = size_ = 0; }

  size_t Push(const uint8_t* p, size_t n) {
    n = std::min(n, Free());
    size_t tail = (head_ + size_) % buf_.size();
    size_t first = std::min(n, buf_.size() - tail);
    std::memcpy(&buf_[tail], p, first);
    std::memcpy(&buf_[0], p + first, n - first);
    size_ += n;
    return n;
  }
  bool PushFront(uint8_t b) {
    if (!Free()) return false;
    head_ = (head_ + buf_.size() - 1) % buf_.size();
    buf_[head_] = b;
    ++size_;
    return true;
  }
  size_t Pop(uint8_t* p, size_t n) {
    n = Peek(p, n);
    Drop(n);
    return n;
  }
  size_t Peek(uint8_t* p, size_t n) const {
    n = std::min(n, size_);
    size_t first = std::min(n, buf_.size() - head_);
    std::memcpy(p, &buf_[head_], first);
    std::memcpy(p + first, &buf_[0], n - first);
    return n;
  }
  void Drop(size_t n) {
    n = std::min(n, size_);
    head_ = (head_ + n) % buf_.size();
    size_ -= n;
    if (!size_) head_ = 0;
  }
  // The contiguous run at the front, for a write without copying.
  std::pair<const uint8_t*, size_t> Front() const {
    return {&buf_[head_], std::min(size_, buf_.size() - head_)};
  }

 private:
  std::vector<uint8_t> buf_;
  size_t head_ = 0, size_ = 0;
};

enum class Kind { Tty, Tcp };

// The event word with the modem-status byte behind it, as callers expect to find it.
struct EventArea {
  UINT word = 0;
  uint8_t pad[COMM_MSR_OFFSET - sizeof(UINT)] = {};
  uint8_t msr = 0;
};
static_assert(offsetof(EventArea, msr) == COMM_MSR_OFFSET);

struct Port {
  std::string name;
  Kind kind = Kind::Tty;
  int fd = -1;
  bool real_lines = false;  // TIOCM* works
  bool hup = false;         // peer gone (pty closed, TCP closed)
  bool dtr = true, rts = true;
  bool cts_low = false;     // forced by a test
  bool is_socket_connected = false;
  DCB dcb{};
  termios saved{};
  bool have_saved = false;
  speed_t speed = B9600;

  Ring rx, tx;
  UINT error = 0;
  // The host may still hold bytes we wrote (false once it was seen empty since
  // the last write): spares asking it at every look at the queues.
  mutable bool host_out = false;
  int64_t last_fill_ns = 0;  // steady clock, when the queue was last topped up
  bool have_unget = false;
  uint8_t unget = 0;

  std::unique_ptr<EventArea> ev = std::make_unique<EventArea>();
  UINT evmask = 0;
  UINT ev_announced = 0;  // event bits already told by CN_EVENT
  uint8_t last_msr = 0;

  bool telnet = false;
  Telnet tn;

  HWND notify = 0;
  int rx_notify = -1, tx_notify = -1;
  bool rx_posted = false, tx_posted = false;
  int watch = 0;
};

// Comm ids are 0-127; the table holds them one up, since its 0 means "full".
class PortTable {
 public:
  int Insert(std::unique_ptr<Port> p) {
    uint16_t h = t_.Insert(std::move(p));
    return h ? int(h) - 1 : -1;
  }
  Port* Lookup(uintptr_t id) const { return t_.Lookup(id + 1); }
  std::unique_ptr<Port> Remove(uintptr_t id) { return t_.Remove(id + 1); }
  template <class F>
  void ForEach(F&& f) const {
    t_.ForEach([&](uint16_t h, const Port& p) { f(uint16_t(h - 1), p); });
  }

 private:
  HandleTable<Port> t_{1, 128};
};

PortTable& Ports() {
  static PortTable t;
  return t;
}

PostSink& Sink() {
  static PostSink s;
  return s;
}

bool Post(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (Sink()) return Sink()(h, msg, wp, lp);
  if (PlatformPostMessageWeak) return PlatformPostMessageWeak(h, msg, wp, lp) != 0;
  return false;
}

std::string Upper(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// "COM1", "com1:", "COM1:9600,n,8,1" -> "COM1".
std::string PortName(const char* s) {
  std::string n;
  for (; s && *s && *s != ':'; ++s)
    if (!std::isspace(static_cast<unsigned char>(*s))) n += *s;
  return Upper(n);
}

int ComNumber(const std::string& name) {
  if (name.size() < 4 || name.compare(0, 3, "COM") != 0) return 0;
  int n = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    n = n * 10 + (name[i] - '0');
    if (n > 99) return 0;
  }
  return n;
}

Port* Find(int id) { return id < 0 ? nullptr : Ports().Lookup(uintptr_t(id)); }

// Baud rate of a DCB (a rate or a CBR_ index) as termios speed; 0 when unknown.
UINT RateOf(UINT baud) {
  static const struct { UINT cbr, rate; } kIdx[] = {
      {CBR_110, 110},     {CBR_300, 300},     {CBR_600, 600},     {CBR_1200, 1200},
      {CBR_2400, 2400},   {CBR_4800, 4800},   {CBR_9600, 9600},   {CBR_14400, 14400},
      {CBR_19200, 19200}, {CBR_38400, 38400}, {CBR_56000, 57600},
  };
  for (auto& e : kIdx)
    if (baud == e.cbr) return e.rate;
  return baud;
}

speed_t SpeedOf(UINT rate) {
  switch (rate) {
    case 110: return B110;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 14400: return B19200;  // no 14400 on the host: the next rate up
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    default: return 0;
  }
}

int ApplyTermios(Port& p, const DCB& d) {
  termios t{};
  if (tcgetattr(p.fd, &t) != 0) return IE_HARDWARE;
  cfmakeraw(&t);
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  switch (d.ByteSize) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  if (d.Parity == ODDPARITY) t.c_cflag |= PARENB | PARODD;
  if (d.Parity == EVENPARITY) t.c_cflag |= PARENB;
  if (d.Parity == MARKPARITY) t.c_cflag |= PARENB | PARODD | CMSPAR;
  if (d.Parity == SPACEPARITY) t.c_cflag |= PARENB | CMSPAR;
  if (d.StopBits == TWOSTOPBITS) t.c_cflag |= CSTOPB;
  if (p.real_lines && (d.fOutxCtsFlow || d.fRtsflow)) t.c_cflag |= CRTSCTS;
  // The last close drops DTR, so a program that ends without hanging up (or
  // crashes) does not leave the modem off the hook.
  t.c_cflag |= HUPCL;
  if (d.fOutX) t.c_iflag |= IXON;
  if (d.fInX) t.c_iflag |= IXOFF;
  if (d.fParity) t.c_iflag |= INPCK;
  t.c_cc[VSTART] = d.XonChar ? d.XonChar : 0x11;
  t.c_cc[VSTOP] = d.XoffChar ? d.XoffChar : 0x13;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  p.speed = SpeedOf(RateOf(d.BaudRate));
  speed_t s = p.dtr ? p.speed : B0;
  cfsetispeed(&t, p.speed);
  cfsetospeed(&t, s);
  if (tcsetattr(p.fd, TCSANOW, &t) != 0) return IE_HARDWARE;
  return 0;
}

uint8_t ReadMsr(Port& p) {
  uint8_t msr = 0;
  if (p.kind == Kind::Tty && p.real_lines) {
    int bits = 0;
    if (ioctl(p.fd, TIOCMGET, &bits) == 0) {
      if (bits & TIOCM_CTS) msr |= MSR_CTS;
      if (bits & TIOCM_DSR) msr |= MSR_DSR;
      if (bits & TIOCM_RNG) msr |= MSR_RI;
      if (bits & TIOCM_CAR) msr |= MSR_RLSD;
    }
    return msr;
  }
  bool up = p.fd >= 0 && !p.hup;
  if (!p.cts_low && up) msr |= MSR_CTS;
  if (up) msr |= MSR_DSR | MSR_RLSD;
  return msr;
}

void NoteLines(Port& p) {
  uint8_t msr = ReadMsr(p);
  uint8_t changed = msr ^ p.last_msr;
  p.last_msr = msr;
  p.ev->msr = msr;
  UINT ev = 0;
  if (changed & MSR_CTS) ev |= EV_CTS;
  if (changed & MSR_DSR) ev |= EV_DSR;
  if (changed & MSR_RLSD) ev |= EV_RLSD;
  if ((msr & MSR_RI) && (changed & MSR_RI)) ev |= EV_RING;
  if (msr & MSR_CTS) ev |= EV_CTSS;
  if (msr & MSR_DSR) ev |= EV_DSRS;
  if (msr & MSR_RLSD) ev |= EV_RLSDS;
  p.ev->word |= ev & p.evmask;
}

void Hangup(Port& p) {
  if (p.hup) return;
  p.hup = true;
  if (p.kind == Kind::Tcp && p.fd >= 0) {
    if (p.watch) loop::Unwatch(p.watch);
    p.watch = 0;
    ::close(p.fd);
    p.fd = -1;
  }
  NoteLines(p);
}

// A write that never blocks and never raises SIGPIPE on a closed connection.
ssize_t HostWrite(const Port& p, const void* data, size_t len) {
  p.host_out = true;
  if (p.kind == Kind::Tcp) return ::send(p.fd, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
  return ::write(p.fd, data, len);
}

// Writes what the transmit queue holds as far as the host takes it.
void FlushTx(Port& p) {
  if (p.fd < 0 || p.hup) return;
  if (p.telnet && !p.tn.Out().empty()) {
    std::string& o = p.tn.Out();
    ssize_t n = HostWrite(p, o.data(), o.size());
    if (n > 0) o.erase(0, size_t(n));
    if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
      Hangup(p);
      return;
    }
    if (!o.empty()) return;
  }
  while (p.tx.Size()) {
    auto [data, len] = p.tx.Front();
    ssize_t n = HostWrite(p, data, len);
    if (n > 0) {
      p.tx.Drop(size_t(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n < 0 && (errno == EPIPE || errno == ECONNRESET || errno == EIO)) {
      p.tx.Clear();
      Hangup(p);
      return;
    }
    p.error |= CE_IOE;
    return;
  }
  if (p.evmask & EV_TXEMPTY) p.ev->word |= EV_TXEMPTY;
}

constexpr int64_t kFillPauseNs = 2'000'000;

// Moves what the host has received into the receive queue, as far as it fits.
void FillRx(Port& p) {
  if (p.fd < 0 || p.hup) return;
  // A queue more than half full is topped up at most every 2 ms: a reader
  // that takes a little at a time would otherwise cost a host read for every
  // little it takes. What waits in the host meanwhile is taken a moment later.
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  if (p.rx.Size() > p.rx.Capacity() / 2 && now - p.last_fill_ns < kFillPauseNs) return;
  p.last_fill_ns = now;
  uint8_t buf[16384];
  size_t got_total = 0;
  while (p.rx.Free()) {
    size_t want = std::min(sizeof buf, p.rx.Free());
    ssize_t n = ::read(p.fd, buf, want);
    if (n > 0) {
      if (p.telnet) {
        uint8_t out[sizeof buf];
        size_t m = p.tn.Decode(buf, size_t(n), out);
        p.rx.Push(out, m);
        got_total += m;
        if (!p.tn.Out().empty()) FlushTx(p);
      } else {
        p.rx.Push(buf, size_t(n));
        got_total += size_t(n);
      }
      if (size_t(n) < want) break;
      continue;
    }
    if (n == 0) {
      // End of file: a TCP peer closed; a pty read 0 means nothing now.
      if (p.kind == Kind::Tcp) Hangup(p);
      break;
    }
    if (errno == EAGAIN || errno == EINTR) break;
    if (errno == EIO || errno == ECONNRESET) {
      Hangup(p);
      break;
    }
    p.error |= CE_IOE;
    break;
  }
  // A full queue loses nothing: the rest waits in the host until it is read.
  if (got_total && (p.evmask & EV_RXCHAR)) p.ev->word |= EV_RXCHAR;
  // Without modem lines a pty's hang-up shows only in poll; a read that brought
  // bytes has just shown the line up.
  if (p.kind == Kind::Tty && !p.real_lines && !p.hup && !got_total) {
    pollfd pf{p.fd, POLLIN, 0};
    if (::poll(&pf, 1, 0) > 0 && (pf.revents & POLLHUP)) Hangup(p);
  }
}

// Bytes the host still has to send. On a socket that excludes what was sent and
// waits for the peer's acknowledgement: a driver's queue is empty once its bytes
// are on the wire.
size_t HostOutQueue(const Port& p) {
  if (p.fd < 0 || p.hup || !p.host_out) return 0;
  int n = 0;
  if (ioctl(p.fd, p.kind == Kind::Tcp ? SIOCOUTQNSD : TIOCOUTQ, &n) != 0 || n < 0) n = 0;
  if (n == 0) p.host_out = false;
  return size_t(n);
}

void Rearm(Port& p);

void OnReady(int id, short revents) {
  Port* p = Find(id);
  if (!p) return;
  if (revents & POLLOUT) FlushTx(*p);
  if (revents & (POLLIN | POLLHUP | POLLERR)) FillRx(*p);
  if (revents & (POLLHUP | POLLERR) && !p->rx.Size()) {
    if (p->kind == Kind::Tcp || !p->real_lines) Hangup(*p);
  }
  NoteLines(*p);
  p = Find(id);  // still open?
  if (!p) return;
  if (p->notify) {
    LPARAM bits = 0;
    if (p->rx_notify >= 0 && !p->rx_posted && p->rx.Size() &&
        p->rx.Size() >= size_t(std::max(p->rx_notify, 1))) {
      bits |= CN_RECEIVE;
      p->rx_posted = true;
    }
    if (p->tx_notify >= 0 && !p->tx_posted && p->tx.Size() <= size_t(p->tx_notify)) {
      bits |= CN_TRANSMIT;
      p->tx_posted = true;
    }
    // An event is announced once, when it first appears in the event word; the
    // state bits (EV_CTSS ...) are not events.
    UINT fresh = p->ev->word & p->evmask & UINT(~(EV_CTSS | EV_DSRS | EV_RLSDS)) & UINT(~p->ev_announced);
    if (fresh) {
      bits |= CN_EVENT;
      p->ev_announced |= fresh;
    }
    if (bits) Post(p->notify, WM_COMMNOTIFY, WPARAM(id), bits);
  }
  Rearm(*p);
}

// Sets what the loop waits for: readable while a receive notice may be posted,
// writable while the transmit queue holds bytes.
void Rearm(Port& p) {
  if (p.fd < 0 || p.hup) {
    if (p.watch) loop::Unwatch(p.watch);
    p.watch = 0;
    return;
  }
  short want = 0;
  if (p.tx.Size() || (p.telnet && !p.tn.Out().empty())) want |= POLLOUT;
  if (p.notify && p.rx_notify >= 0 && !p.rx_posted) want |= POLLIN;
  if (p.notify && p.tx_notify >= 0 && !p.tx_posted && p.tx.Size()) want |= POLLOUT;
  if (!want) {
    if (p.watch) loop::SetEvents(p.watch, 0);
    return;
  }
  if (!p.watch) {
    int id = p.dcb.Id;
    p.watch = loop::Watch(p.fd, want, [id](int, short rev) { OnReady(id, rev); });
  } else {
    loop::SetEvents(p.watch, want);
  }
}

// After the application has taken bytes: a drained receive queue lets the next
// notice be posted.
void AfterRead(Port& p) {
  if (p.rx_posted && !p.rx.Size()) {
    FillRx(p);
    if (!p.rx.Size()) p.rx_posted = false;
  }
  if (p.tx_posted && p.tx.Size() > size_t(std::max(p.tx_notify, 0))) p.tx_posted = false;
  Rearm(p);
}

int OpenTty(Port& p, const std::string& dev) {
  int fd = ::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EBUSY ? IE_OPEN : IE_HARDWARE;
  if (!isatty(fd)) {
    ::close(fd);
    return IE_HARDWARE;
  }
  if (ioctl(fd, TIOCEXCL) != 0) {
    // Not fatal: some pty drivers refuse it.
  }
  p.fd = fd;
  p.kind = Kind::Tty;
  int bits = 0;
  p.real_lines = ioctl(fd, TIOCMGET, &bits) == 0;
  p.have_saved = tcgetattr(fd, &p.saved) == 0;
  return 0;
}

// dev is "tcp:HOST:PORT" (an IPv6 host in brackets).
int ConnectTcp(Port& p, const std::string& dev) {
  std::string addr = dev.substr(4);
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
  for (addrinfo* a = res; a; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      pollfd pf{fd, POLLOUT, 0};
      int err = 0;
      socklen_t len = sizeof err;
      if (::poll(&pf, 1, timeout_ms) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
          err == 0)
        r = 0;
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
  if (p.telnet) {
    p.tn.Start();
    FlushTx(p);
  }
  return 0;
}

void DefaultDcb(DCB& d, uint8_t id) {
  d = DCB{};
  d.Id = id;
  d.BaudRate = 9600;
  d.ByteSize = 8;
  d.Parity = NOPARITY;
  d.StopBits = ONESTOPBIT;
  d.fBinary = 1;
  d.XonChar = 0x11;
  d.XoffChar = 0x13;
  d.XonLim = 10;
  d.XoffLim = 10;
}

// WIN.INI's ports section gives a port's settings as "COM1:=9600,n,8,1,x".
void ApplyWinIniPorts(const std::string& name, DCB& d) {
  if (!PlatformGetProfileStringWeak) return;
  char value[64];
  std::string key = name + ":";
  PlatformGetProfileStringWeak("ports", key.c_str(), "", value, sizeof value);
  if (!value[0]) return;
  DCB parsed = d;
  std::string def = key + value;
  if (BuildCommDCB(def.c_str(), &parsed) == 0) {
    parsed.Id = d.Id;
    d = parsed;
  }
}

}  // namespace

IdleHook& Idle() {
  static IdleHook h;
  return h;
}

IdleHook SetIdleHook(IdleHook hook) {
  IdleHook old = std::move(Idle());
  Idle() = std::move(hook);
  return old;
}

PostSink SetPostSink(PostSink sink) {
  PostSink old = std::move(Sink());
  Sink() = std::move(sink);
  return old;
}

bool ForceCtsLow(int id, bool low) {
  Port* p = Find(id);
  if (!p) return false;
  p->cts_low = low;
  NoteLines(*p);
  return true;
}

int HostFd(int id) {
  Port* p = Find(id);
  return p ? p->fd : -1;
}

std::string DeviceFor(const char* raw) {
  std::string name = PortName(raw);
  if (name.empty()) return "";
  if (name == "TELNET")
    return "tcp:" + config::Get("telnet", "host", "127.0.0.1") + ":" +
           config::Get("telnet", "port", "23");
  std::string dev = config::Get("ports", name);
  if (!dev.empty()) return dev;
  if (int n = ComNumber(name); n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
  return "";
}

}  // namespace platform::comm

using namespace platform::comm;
using platform::comm::Port;

extern "C" {

WINAPI_EXPORT int WINAPI OpenComm(LPCSTR lpszDevControl, UINT cbInQueue, UINT cbOutQueue) {
  if (!lpszDevControl) return IE_BADID;
  std::string name = PortName(lpszDevControl);
  std::string dev = DeviceFor(name.c_str());
  if (dev.empty()) return IE_BADID;
  bool busy = false;
  Ports().ForEach([&](uint16_t, const Port& p) { busy |= p.name == name; });
  if (busy) return IE_OPEN;
  if (cbInQueue == 0 || cbOutQueue == 0) return IE_MEMORY;

  auto port = std::make_unique<Port>();
  port->name = name;
  port->rx.Reset(cbInQueue);
  port->tx.Reset(cbOutQueue);
  int rc = dev.rfind("tcp:", 0) == 0 ? ConnectTcp(*port, dev) : OpenTty(*port, dev);
  if (rc != 0) return rc;
  Port* p = port.get();
  int fd = p->fd;
  int id = Ports().Insert(std::move(port));
  if (id < 0) {
    ::close(fd);
    return IE_MEMORY;
  }
  DefaultDcb(p->dcb, uint8_t(id));
  ApplyWinIniPorts(name, p->dcb);
  if (p->kind == Kind::Tty) {
    int r = ApplyTermios(*p, p->dcb);
    if (r != 0) {
      CloseComm(id);
      return r;
    }
    if (p->real_lines) {
      int bits = TIOCM_DTR | TIOCM_RTS;
      ioctl(p->fd, TIOCMBIS, &bits);
    }
  }
  NoteLines(*p);
  p->ev->word = 0;
  return id;
}

WINAPI_EXPORT int WINAPI CloseComm(int idComDev) {
  Port* p = Find(idComDev);
  if (!p) return IE_NOPEN;
  // Give the transmit queue a moment to reach the host, as a driver drains on close.
  for (int i = 0; i < 50 && p->tx.Size() && p->fd >= 0 && !p->hup; ++i) {
    FlushTx(*p);
    if (!p->tx.Size()) break;
    pollfd pf{p->fd, POLLOUT, 0};
    ::poll(&pf, 1, 20);
  }
  auto port = Ports().Remove(uintptr_t(idComDev));
  if (port->watch) platform::loop::Unwatch(port->watch);
  if (port->fd >= 0) {
    if (port->kind == Kind::Tty && port->have_saved) tcsetattr(port->fd, TCSANOW, &port->saved);
    ::close(port->fd);
  }
  return 0;
}

WINAPI_EXPORT int WINAPI GetCommState(int idComDev, DCB FAR* lpdcb) {
  Port* p = Find(idComDev);
  if (!p) return IE_NOPEN;
  if (!lpdcb) return IE_BADID;
  *lpdcb = p->dcb;
  return 0;
}

WINAPI_EXPORT int WINAPI SetCommState(const DCB FAR* lpdcb) {
  if (!lpdcb) return IE_BADID;
  Port* p = Find(lpdcb->Id);
  if (!p) return IE_NOPEN;
  if (lpdcb->ByteSize < 5 || lpdcb->ByteSize > 8) return IE_BYTESIZE;
  if (lpdcb->Parity > SPACEPARITY || lpdcb->StopBits > TWOSTOPBITS) return IE_DEFAULT;
  if (!SpeedOf(RateOf(lpdcb->BaudRate))) return IE_BAUDRATE;
  if (p->kind == Kind::Tty) {
    int r = ApplyTermios(*p, *lpdcb);
    if (r != 0) return r;
  }
  p->dcb = *lpdcb;
  return 0;
}

// "COM1:9600,n,8,1[,x|p]" (the rate may be abbreviated to its first two digits).
WINAPI_EXPORT int WINAPI BuildCommDCB(LPCSTR lpszDef, DCB FAR* lpdcb) {
  if (!lpszDef || !lpdcb) return -1;
  std::string s(lpszDef);
  size_t colon = s.find(':');
  std::string name = PortName(s.c_str());
  if (name.empty() || colon == std::string::npos) return -1;
  std::vector<std::string> f;
  std::string cur;
  for (char c : s.substr(colon + 1)) {
    if (c == ',') {
      f.push_back(cur);
      cur.clear();
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      cur += char(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  f.push_back(cur);
  if (f.size() < 1 || f[0].empty()) return -1;
  DCB d = *lpdcb;
  for (char c : f[0])
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  if (f[0].size() > 6) return -1;
  unsigned long rate = std::stoul(f[0]);
  static const struct { unsigned abbr, rate; } kShort[] = {
      {11, 110}, {15, 150}, {30, 300}, {60, 600}, {12, 1200},
      {24, 2400}, {48, 4800}, {96, 9600}, {19, 19200},
  };
  if (f[0].size() == 2)
    for (auto& e : kShort)
      if (rate == e.abbr) rate = e.rate;
  if (rate > 0xFFFF || !SpeedOf(UINT(rate))) return -1;
  d.BaudRate = UINT(rate);
  if (f.size() > 1 && !f[1].empty()) {
    static const char kPar[] = "oems";
    if (f[1] == "n") d.Parity = NOPARITY;
    else if (f[1].size() == 1 && std::strchr(kPar, f[1][0]))
      d.Parity = BYTE(1 + (std::strchr(kPar, f[1][0]) - kPar));
    else return -1;
  }
  if (f.size() > 2 && !f[2].empty()) {
    if (f[2].size() != 1 || f[2][0] < '5' || f[2][0] > '8') return -1;
    d.ByteSize = BYTE(f[2][0] - '0');
  }
  if (f.size() > 3 && !f[3].empty()) {
    if (f[3] == "1") d.StopBits = ONESTOPBIT;
    else if (f[3] == "1.5") d.StopBits = ONE5STOPBITS;
    else if (f[3] == "2") d.StopBits = TWOSTOPBITS;
    else return -1;
  }
  if (f.size() > 4 && !f[4].empty()) {
    if (f[4] == "x") {
      d.fOutX = d.fInX = 1;
      d.fOutxCtsFlow = d.fRtsflow = 0;
    } else if (f[4] == "p") {
      d.fOutX = d.fInX = 0;
      d.fOutxCtsFlow = d.fRtsflow = 1;
    } else {
      return -1;
    }
  }
  if (f.size() > 5) return -1;
  // The id of the port when it is open; else the COM number's classic id.
  int id = -1;
  Ports().ForEach([&](uint16_t h, const Port& p) {
    if (p.name == name) id = h;
  });
  if (id < 0) id = ComNumber(name) ? ComNumber(name) - 1 : 0;
  d.Id = BYTE(id);
  *lpdcb = d;
  return 0;
}

WINAPI_EXPORT int WINAPI ReadComm(int idComDev, void FAR* lpvBuf, int cbRead) {
  Port* p = Find(idComDev);
  if (!p || !lpvBuf) return IE_NOPEN;
  if (cbRead <= 0) return 0;
  auto* out = static_cast<uint8_t*>(lpvBuf);
  size_t want = size_t(cbRead), got = 0;
  if (p->have_unget) {
    out[got++] = p->unget;
    p->have_unget = false;
  }
  got += p->rx.Pop(out + got, want - got);
  if (got < want && p->fd >= 0 && !p->hup && !p->telnet) {
    // Straight from the host into the caller's buffer when the queue is empty.
    ssize_t n = ::read(p->fd, out + got, want - got);
    if (n > 0) {
      got += size_t(n);
      if (p->evmask & EV_RXCHAR) p->ev->word |= EV_RXCHAR;
    } else if (n == 0 && p->kind == Kind::Tcp) {
      Hangup(*p);
    } else if (n < 0 && (errno == EIO || errno == ECONNRESET)) {
      Hangup(*p);
    }
  }
  if (got < want) {
    FillRx(*p);
    got += p->rx.Pop(out + got, want - got);
  }
  AfterRead(*p);
  // An error pending on the port makes the count negative, as the driver did.
  if (p->error) return -int(got);
  return int(got);
}

WINAPI_EXPORT int WINAPI WriteComm(int idComDev, const void FAR* lpvBuf, int cbWrite) {
  Port* p = Find(idComDev);
  if (!p || !lpvBuf) return IE_NOPEN;
  if (cbWrite <= 0) return 0;
  if (p->fd < 0 || p->hup) {
    p->error |= CE_IOE;
    return 0;  // nothing written: the line is down
  }
  const auto* in = static_cast<const uint8_t*>(lpvBuf);
  size_t n = size_t(cbWrite), done = 0;
  FlushTx(*p);
  if (p->telnet) {
    // Escaped bytes go into the queue whole or not at all, a block at a time.
    uint8_t enc[4096];
    while (done < n && p->tx.Free() >= 2) {
      size_t room = std::min(sizeof enc, p->tx.Free()), m = 0;
      while (done < n && m + 2 <= room) m += p->tn.Encode(in[done++], enc + m);
      p->tx.Push(enc, m);
      FlushTx(*p);
    }
    while (done < n) {  // the last byte or two that may still fit
      uint8_t e[2];
      size_t m = p->tn.Encode(in[done], e);
      if (p->tx.Free() < m) break;
      p->tx.Push(e, m);
      ++done;
    }
    FlushTx(*p);
  } else {
    if (!p->tx.Size()) {
      ssize_t w = HostWrite(*p, in, n);
      if (w > 0) done = size_t(w);
      if (w < 0 && (errno == EPIPE || errno == ECONNRESET || errno == EIO)) {
        Hangup(*p);
        p->error |= CE_IOE;
        return 0;
      }
    }
    done += p->tx.Push(in + done, n - done);
  }
  if (done < n) p->error |= CE_TXFULL;
  if (!p->tx.Size() && (p->evmask & EV_TXEMPTY)) p->ev->word |= EV_TXEMPTY;
  Rearm(*p);
  if (done < n) return -int(done);
  return int(done);
}

WINAPI_EXPORT int WINAPI TransmitCommChar(int idComDev, char chTransmit) {
  int n = WriteComm(idComDev, &chTransmit, 1);
  return n == 1 ? 0 : -1;
}

WINAPI_EXPORT int WINAPI UngetCommChar(int idComDev, char chUnget) {
  Port* p = Find(idComDev);
  if (!p) return IE_NOPEN;
  if (p->have_unget) return -1;
  p->have_unget = true;
  p->unget = uint8_t(chUnget);
  return 0;
}

WINAPI_EXPORT int WINAPI GetCommError(int idComDev, COMSTAT FAR* lpStat) {
  Port* p = Find(idComDev);
  if (!p) return IE_NOPEN;
  FlushTx(*p);
  FillRx(*p);
  NoteLines(*p);
  if (lpStat) {
    size_t inq = p->rx.Size() + (p->have_unget ? 1 : 0);
    size_t outq = p->tx.Size() + HostOutQueue(*p);
    lpStat->cbInQue = UINT(std::min<size_t>(inq, 0xFFFF));
    lpStat->cbOutQue = UINT(std::min<size_t>(outq, 0xFFFF));
    BYTE st = 0;
    if (p->dcb.fOutxCtsFlow && !(p->last_msr & MSR_CTS)) st |= CSTF_CTSHOLD;
    if (p->dcb.fOutxDsrFlow && !(p->last_msr & MSR_DSR)) st |= CSTF_DSRHOLD;
    lpStat->status = st;
  }
  int err = p->error;
  p->error = 0;
  AfterRead(*p);
  return err;
}

WINAPI_EXPORT int WINAPI FlushComm(int idComDev, int fnQueue) {
  Port* p = Find(idComDev);
  if (!p) return IE_NOPEN;
  if (fnQueue == 0) {
    p->tx.Clear();
    if (p->fd >= 0 && p->kind == Kind::Tty) tcflush(p->fd, TCOFLUSH);
  } else if (fnQueue == 1) {
    p->rx.Clear();
    p->have_unget = false;
    if (p->fd >= 0 && !p->hup) {
      if (p->kind == Kind::Tty) {
        tcflush(p->fd, TCIFLUSH);
      } else {
        // A socket has no flush: read away what has arrived.
        uint8_t buf[4096];
        while (::recv(p->fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
        }
      }
    }
    if (p->telnet) p->tn.ResetInput();
  } else {
    return IE_BADID;
  }
  AfterRead(*p);
  return 0;
}

WINAPI_EXPORT LONG WINAPI EscapeCommFunction(int idComDev, int nFunction) {
  Port* p = Find(idComDev);
  if (!p) return IE_NOPEN;
  auto lines = [&](int bit, bool on) {
    if (p->kind == Kind::Tty && p->real_lines) {
      int b = bit;
      return ioctl(p->fd, on ? TIOCMBIS : TIOCMBIC, &b) == 0 ? 0L : -1L;
    }
    return 0L;
  };
  switch (nFunction) {
    case SETDTR:
    case CLRDTR: {
      bool on = nFunction == SETDTR;
      p->dtr = on;
      if (p->kind == Kind::Tcp) {
        if (!on) Hangup(*p);
        return 0;
      }
      if (p->real_lines) return lines(TIOCM_DTR, on);
      // Without modem lines the host's hang-up is a speed of 0.
      if (p->fd >= 0) {
        termios t{};
        if (tcgetattr(p->fd, &t) == 0) {
          cfsetospeed(&t, on ? p->speed : B0);
          tcsetattr(p->fd, TCSANOW, &t);
        }
      }
      return 0;
    }
    case SETRTS:
    case CLRRTS:
      p->rts = nFunction == SETRTS;
      return lines(TIOCM_RTS, p->rts);
    case SETXOFF:
      if (p->kind == Kind::Tty && p->fd >= 0) tcflow(p->fd, TCOOFF);
      return 0;
    case SETXON:
      if (p->kind == Kind::Tty && p->fd >= 0) tcflow(p->fd, TCOON);
      return 0;
    case RESETDEV:
      return 0;
    case GETMAXLPT:
      return 0;
    case GETMAXCOM:
      return 8;
    default:
      return -1;
  }
}

WINAPI_EXPORT int WINAPI SetCommBreak(int idComDev) {
  Port* p = Find(idComDev);
  if (!p) return IE_NOPEN;
  if (p->kind == Kind::Tty && p->fd >= 0) ioctl(p->fd, TIOCSBRK);
  return 0;
}

WINAPI_EXPORT int WINAPI ClearCommBreak(int idComDev) {
  Port* p = Find(idComDev);
  if (!p) return IE_NOPEN;
  if (p->kind == Kind::Tty && p->fd >= 0) ioctl(p->fd, TIOCCBRK);
  return 0;
}

WINAPI_EXPORT UINT FAR* WINAPI SetCommEventMask(int idComDev, UINT fuEvtMask) {
  Port* p = Find(idComDev);
  if (!p) return nullptr;
  p->evmask = fuEvtMask;
  FillRx(*p);
  NoteLines(*p);
  return &p->ev->word;
}

WINAPI_EXPORT UINT WINAPI GetCommEventMask(int idComDev, int fnEvtClear) {
  Port* p = Find(idComDev);
  if (!p) return 0;
  FillRx(*p);
  NoteLines(*p);
  UINT w = p->ev->word;
  p->ev->word &= UINT(~UINT(fnEvtClear));
  p->ev_announced &= p->ev->word;
  return w;
}

WINAPI_EXPORT BOOL WINAPI EnableCommNotification(int idComDev, HWND hwnd, int cbWriteNotify,
                                                 int cbOutQueue) {
  Port* p = Find(idComDev);
  if (!p) return FALSE;
  p->notify = hwnd;
  p->rx_notify = hwnd ? cbWriteNotify : -1;
  p->tx_notify = hwnd ? cbOutQueue : -1;
  p->rx_posted = p->tx_posted = false;
  Rearm(*p);
  // Bytes already queued are announced as soon as the loop runs.
  if (hwnd && p->rx_notify >= 0 && p->rx.Size()) OnReady(idComDev, 0);
  return TRUE;
}

// The longest pause of one call: the callers' own checks (time-outs, carrier,
// messages) run at least this often.
constexpr UINT kWaitSlice = 10;

WINAPI_EXPORT void WINAPI PlatformWaitComm(int idComDev, UINT uTimeout) {
  if (uTimeout == 0) return;
  UINT slice = std::min(uTimeout, kWaitSlice);
  Port* p = Find(idComDev);
  if (p && (p->rx.Size() || p->have_unget)) return;
  // What the host receives meanwhile goes into the receive queue, as the driver
  // would have put it there, whether or not notifications are on.
  int watch = 0;
  bool took = false;
  if (p && p->fd >= 0 && !p->hup) {
    watch = platform::loop::Watch(p->fd, POLLIN, [idComDev, &took](int, short) {
      if (Port* q = Find(idComDev)) {
        FillRx(*q);
        NoteLines(*q);
        took = true;
      }
    });
  }
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    int left = int(slice) - int(spent.count());
    if (left <= 0) break;
    took = false;
    bool any = platform::loop::RunOnce(left);
    if (!any) {
      if (Idle()) Idle()(slice);
      break;
    }
    p = Find(idComDev);
    // Bytes came, the line went, or the loop had other work: the caller looks.
    if (!took || !p || p->hup || p->rx.Size()) break;
    // Readable, but nothing for the queue (telnet negotiation): wait on.
  }
  if (watch) platform::loop::Unwatch(watch);
}

}  // extern "C"
