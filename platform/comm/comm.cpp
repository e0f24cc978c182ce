// The comm API over host descriptors: a tty (or pty) through termios, and TCP for
// "TELNET". Each port keeps its own receive and transmit queues of the sizes that
// OpenComm was given; the host's buffers sit behind them.
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>

#include "comm/port.h"
#include "core/loop.h"

namespace platform::comm {
namespace {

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
  static const struct {
    unsigned abbr, rate;
  } kShort[] = {
      {11, 110}, {15, 150}, {30, 300}, {60, 600}, {12, 1200}, {24, 2400}, {48, 4800}, {96, 9600}, {19, 19200},
  };
  if (f[0].size() == 2)
    for (auto& e : kShort)
      if (rate == e.abbr) rate = e.rate;
  if (rate > 0xFFFF || !SpeedOf(UINT(rate))) return -1;
  d.BaudRate = UINT(rate);
  if (f.size() > 1 && !f[1].empty()) {
    static const char kPar[] = "oems";
    if (f[1] == "n")
      d.Parity = NOPARITY;
    else if (f[1].size() == 1 && std::strchr(kPar, f[1][0]))
      d.Parity = BYTE(1 + (std::strchr(kPar, f[1][0]) - kPar));
    else
      return -1;
  }
  if (f.size() > 2 && !f[2].empty()) {
    if (f[2].size() != 1 || f[2][0] < '5' || f[2][0] > '8') return -1;
    d.ByteSize = BYTE(f[2][0] - '0');
  }
  if (f.size() > 3 && !f[3].empty()) {
    if (f[3] == "1")
      d.StopBits = ONESTOPBIT;
    else if (f[3] == "1.5")
      d.StopBits = ONE5STOPBITS;
    else if (f[3] == "2")
      d.StopBits = TWOSTOPBITS;
    else
      return -1;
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
  // Set when a read has shown that the host holds nothing more: reading it again
  // at once would only fail.
  bool drained = false;
  if (got < want && p->fd >= 0 && !p->hup && !p->telnet) {
    // Straight from the host into the caller's buffer when the queue is empty.
    size_t ask = want - got;
    ssize_t n = ::read(p->fd, out + got, ask);
    if (n > 0) {
      got += size_t(n);
      if (p->evmask & EV_RXCHAR) p->ev->word |= EV_RXCHAR;
      p->last_empty_ns = 0;
      drained = size_t(n) < ask;
    } else if (n == 0 && p->kind == Kind::Tcp) {
      Hangup(*p);
    } else if (n < 0 && (errno == EIO || errno == ECONNRESET)) {
      Hangup(*p);
    } else if (n == 0 || errno == EAGAIN) {
      HostFoundEmpty(*p);
      drained = true;
    }
  }
  if (got < want && !drained) {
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
  LookRx(*p);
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
  // Bytes this look took in from the host are announced as the loop would
  // have announced them: the host has no more to show the loop.
  PostNotices(*p);
  AfterRead(*p);
  return err;
}

WINAPI_EXPORT int WINAPI FlushComm(int idComDev, int fnQueue) {
  Port* p = Find(idComDev);
  if (!p) return IE_NOPEN;
  if (fnQueue == 0) {
    p->tx.Clear();
    if (p->fd >= 0 && p->kind == Kind::Tty) {
      tcflush(p->fd, TCOFLUSH);
      p->host_out = false;
      p->last_outq = p->written_since_outq = 0;
    }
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
  PostNotices(*p);
  Rearm(*p);
  return &p->ev->word;
}

WINAPI_EXPORT UINT WINAPI GetCommEventMask(int idComDev, int fnEvtClear) {
  Port* p = Find(idComDev);
  if (!p) return 0;
  FillRx(*p);
  NoteLines(*p);
  PostNotices(*p);
  Rearm(*p);
  UINT w = p->ev->word;
  p->ev->word &= UINT(~UINT(fnEvtClear));
  p->ev_announced &= p->ev->word;
  return w;
}

WINAPI_EXPORT BOOL WINAPI EnableCommNotification(int idComDev, HWND hwnd, int cbWriteNotify, int cbOutQueue) {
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
