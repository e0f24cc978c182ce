// A COM port on a tty (or pty) through termios, with its modem lines.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "comm/port.h"

namespace platform::comm {

// Baud rate of a DCB (a rate or a CBR_ index) as termios speed; 0 when unknown.
UINT RateOf(UINT baud) {
  static const struct {
    UINT cbr, rate;
  } kIdx[] = {
      {CBR_110, 110},     {CBR_300, 300},     {CBR_600, 600},     {CBR_1200, 1200},
      {CBR_2400, 2400},   {CBR_4800, 4800},   {CBR_9600, 9600},   {CBR_14400, 14400},
      {CBR_19200, 19200}, {CBR_38400, 38400}, {CBR_56000, 57600},
  };
  // A value that matches no index passes through as a rate; SpeedOf then decides whether the host
  // has it.
  for (auto& e : kIdx)
    if (baud == e.cbr) return e.rate;
  return baud;
}

speed_t SpeedOf(UINT rate) {
  switch (rate) {
    case 110:
      return B110;
    case 150:
      return B150;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 14400:
      return B19200;  // no 14400 on the host: the next rate up
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    default:
      return 0;
  }
}

int ApplyTermios(Port& p, const DCB& d) {
  termios t{};
  if (tcgetattr(p.fd, &t) != 0) return IE_HARDWARE;
  cfmakeraw(&t);
  // CLOCAL keeps a lost carrier from hanging up the tty in the kernel; ReadMsr reports the carrier
  // to the application instead.
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  switch (d.ByteSize) {
    case 5:
      t.c_cflag |= CS5;
      break;
    case 6:
      t.c_cflag |= CS6;
      break;
    case 7:
      t.c_cflag |= CS7;
      break;
    default:
      t.c_cflag |= CS8;
      break;
  }
  if (d.Parity == ODDPARITY) t.c_cflag |= PARENB | PARODD;
  if (d.Parity == EVENPARITY) t.c_cflag |= PARENB;
  if (d.Parity == MARKPARITY) t.c_cflag |= PARENB | PARODD | CMSPAR;
  if (d.Parity == SPACEPARITY) t.c_cflag |= PARENB | CMSPAR;
  if (d.StopBits == TWOSTOPBITS) t.c_cflag |= CSTOPB;
  // termios has one switch for both directions, so either DCB flag turns on RTS and CTS
  // handshaking together.
  if (p.real_lines && (d.fOutxCtsFlow || d.fRtsflow)) t.c_cflag |= CRTSCTS;
  // The last close drops DTR, so a program that ends without hanging up (or
  // crashes) does not leave the modem off the hook.
  t.c_cflag |= HUPCL;
  if (d.fOutX) t.c_iflag |= IXON;
  if (d.fInX) t.c_iflag |= IXOFF;
  if (d.fParity) t.c_iflag |= INPCK;
  t.c_cc[VSTART] = d.XonChar ? d.XonChar : 0x11;
  t.c_cc[VSTOP] = d.XoffChar ? d.XoffChar : 0x13;
  // With both zero a read returns at once, giving 0 when nothing waits; FillRx takes that 0 on a
  // tty as no data and not as a hang-up.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  p.speed = SpeedOf(RateOf(d.BaudRate));
  // Output speed B0 drops DTR. p.speed keeps the real rate, so it is still known when DTR is to be
  // raised again.
  speed_t s = p.dtr ? p.speed : B0;
  cfsetispeed(&t, p.speed);
  cfsetospeed(&t, s);
  if (tcsetattr(p.fd, TCSANOW, &t) != 0) return IE_HARDWARE;
  return 0;
}

// Without real lines the status is made up: CTS, DSR and carrier are high while the port is open
// and not hung up, and cts_low takes down CTS alone. On a real tty a failed TIOCMGET reads as all
// lines low.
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

// Changes are measured against last_msr, which moves on even when evmask hides the event, so a
// change masked now is not reported later. Going from no lines to CTS and DSR yields EV_CTS,
// EV_DSR, EV_CTSS and EV_DSRS, as far as evmask lets them through; ring counts on its rise only.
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
  // Whether this query works decides if ReadMsr asks the driver or makes the lines up, and if
  // hardware flow control may be set.
  p.real_lines = ioctl(fd, TIOCMGET, &bits) == 0;
  p.have_saved = tcgetattr(fd, &p.saved) == 0;
  return 0;
}

}  // namespace platform::comm
