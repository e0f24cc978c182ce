// The port table, where WM_COMMNOTIFY goes, and the receive and transmit queues
// between the host descriptor and the application.
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>

#include "comm/port.h"
#include "core/config.h"
#include "core/loop.h"

namespace platform::comm {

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
  ssize_t n = p.kind == Kind::Tcp ? ::send(p.fd, data, len, MSG_NOSIGNAL | MSG_DONTWAIT) : ::write(p.fd, data, len);
  if (n > 0) p.written_since_outq += size_t(n);
  return n;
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
// A look at the queue (GetCommError) asks the host again only this long after it
// last found nothing, or at every kLooksSkipped-th look: a sender looking for an
// answer between every two blocks would otherwise cost a failed read and a poll for
// each block. Waits and reads always ask the host.
constexpr int64_t kLookPauseNs = 1'000'000;
constexpr int kLooksSkipped = 8;

constexpr int64_t kOutqPauseNs = 100'000;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void LookRx(Port& p) {
  if (p.last_empty_ns && ++p.looks_skipped < kLooksSkipped && NowNs() - p.last_empty_ns < kLookPauseNs) return;
  p.looks_skipped = 0;
  // After a look that found nothing, one poll tells whether bytes came or the
  // line went; reading first would cost a failed read and a poll.
  if (p.last_empty_ns && p.fd >= 0 && !p.hup && p.rx.Free()) {
    pollfd pf{p.fd, POLLIN, 0};
    if (::poll(&pf, 1, 0) == 0) {
      p.last_empty_ns = NowNs();
      return;
    }
  }
  FillRx(p);
}

// Moves what the host has received into the receive queue, as far as it fits.
void FillRx(Port& p) {
  if (p.fd < 0 || p.hup) return;
  // A queue more than half full is topped up at most every 2 ms: a reader
  // that takes a little at a time would otherwise cost a host read for every
  // little it takes. What waits in the host meanwhile is taken a moment later.
  const int64_t now = NowNs();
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
  if (got_total || !p.rx.Free())
    p.last_empty_ns = 0;
  else
    HostFoundEmpty(p);
}

void HostFoundEmpty(Port& p) {
  p.last_empty_ns = NowNs();
  // Without modem lines a pty's hang-up shows only in poll; a read that brought
  // bytes has just shown the line up.
  if (p.kind == Kind::Tty && !p.real_lines && !p.hup && p.fd >= 0) {
    pollfd pf{p.fd, POLLIN, 0};
    if (::poll(&pf, 1, 0) > 0 && (pf.revents & POLLHUP)) Hangup(p);
  }
}

// Bytes the host still has to send. On a socket that excludes what was sent and
// waits for the peer's acknowledgement: a driver's queue is empty once its bytes
// are on the wire.
size_t HostOutQueue(const Port& p) {
  if (p.fd < 0 || p.hup || !p.host_out) return 0;
  // The host is not asked again within a moment of the last ask: a sender that
  // looks at the queues between every two blocks would ask at every block. What
  // it held then plus what was written since is an upper bound, so an empty
  // queue is never reported before the host has drained.
  const int64_t now = NowNs();
  if (p.last_outq_ns && now - p.last_outq_ns < kOutqPauseNs) return p.last_outq + p.written_since_outq;
  p.last_outq_ns = now;
  p.written_since_outq = 0;
  int n = 0;
  if (ioctl(p.fd, p.kind == Kind::Tcp ? SIOCOUTQNSD : TIOCOUTQ, &n) != 0 || n < 0) n = 0;
  if (n == 0) p.host_out = false;
  p.last_outq = size_t(n);
  return size_t(n);
}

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
  PostNotices(*p);
  Rearm(*p);
}

// Posts the notices that are due: bytes up to the threshold, room in the
// transmit queue, a new event. Each is posted once until it is answered.
void PostNotices(Port& p) {
  if (!p.notify) return;
  LPARAM bits = 0;
  if (p.rx_notify >= 0 && !p.rx_posted && p.rx.Size() && p.rx.Size() >= size_t(std::max(p.rx_notify, 1))) {
    bits |= CN_RECEIVE;
    p.rx_posted = true;
  }
  if (p.tx_notify >= 0 && !p.tx_posted && p.tx.Size() <= size_t(p.tx_notify)) {
    bits |= CN_TRANSMIT;
    p.tx_posted = true;
  }
  // An event is announced once, when it first appears in the event word; the
  // state bits (EV_CTSS ...) are not events.
  UINT fresh = p.ev->word & p.evmask & UINT(~(EV_CTSS | EV_DSRS | EV_RLSDS)) & UINT(~p.ev_announced);
  if (fresh) {
    bits |= CN_EVENT;
    p.ev_announced |= fresh;
  }
  if (bits) Post(p.notify, WM_COMMNOTIFY, WPARAM(p.dcb.Id), bits);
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
    return "tcp:" + config::Get("telnet", "host", "127.0.0.1") + ":" + config::Get("telnet", "port", "23");
  std::string dev = config::Get("ports", name);
  if (!dev.empty()) return dev;
  if (int n = ComNumber(name); n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
  return "";
}

}  // namespace platform::comm
