// Inside the comm layer: a port, its queues and the steps the tty, TCP and API parts
// share.
#pragma once

#include <termios.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "comm/comm_internal.h"
#include "comm/telnet.h"
#include "core/handles.h"
#include "win/comm.h"

// USER's PostMessage and the profile layer's WIN.INI reader, when they are part
// of the library.
extern "C" int PlatformPostMessageWeak(HWND, UINT, WPARAM, LPARAM) __asm__("PostMessage") __attribute__((weak));
extern "C" int PlatformGetProfileStringWeak(LPCSTR, LPCSTR, LPCSTR, LPSTR, int) __asm__("GetProfileString")
    __attribute__((weak));

namespace platform::comm {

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
  std::pair<const uint8_t*, size_t> Front() const { return {&buf_[head_], std::min(size_, buf_.size() - head_)}; }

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
  bool cts_low = false;  // forced by a test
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
  int64_t last_fill_ns = 0;          // steady clock, when the queue was last topped up
  int64_t last_empty_ns = 0;         // when a look at the host last found nothing
  int looks_skipped = 0;             // looks since then that did not ask the host
  mutable int64_t last_outq_ns = 0;  // when the host's transmit count was last asked
  mutable size_t last_outq = 0;
  mutable size_t written_since_outq = 0;  // bytes handed to the host since then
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

// The port table and the queues (ports.cpp).
PortTable& Ports();
PostSink& Sink();
bool Post(HWND h, UINT msg, WPARAM wp, LPARAM lp);
std::string Upper(std::string s);
std::string PortName(const char* s);
int ComNumber(const std::string& name);
Port* Find(int id);
void Hangup(Port& p);
ssize_t HostWrite(const Port& p, const void* data, size_t len);
void FlushTx(Port& p);
void FillRx(Port& p);
void LookRx(Port& p);
// After a read from the host that found nothing: notes when, and a pty's hang-up.
void HostFoundEmpty(Port& p);
size_t HostOutQueue(const Port& p);
void OnReady(int id, short revents);
void Rearm(Port& p);
// Posts the WM_COMMNOTIFY notices that are due now.
void PostNotices(Port& p);
void AfterRead(Port& p);
IdleHook& Idle();

// A tty or pty through termios, and its modem lines (tty.cpp).
UINT RateOf(UINT baud);
speed_t SpeedOf(UINT rate);
int ApplyTermios(Port& p, const DCB& d);
uint8_t ReadMsr(Port& p);
void NoteLines(Port& p);
int OpenTty(Port& p, const std::string& dev);

// TCP for "TELNET" (tcp.cpp).
int ConnectTcp(Port& p, const std::string& dev);

}  // namespace platform::comm
