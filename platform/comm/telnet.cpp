/*
 * Strips telnet commands from received bytes, queues the replies they call for, and escapes bytes
 * to be sent. Start queues the binary offers; Decode then hands each option request to Answer,
 * which settles the two directions separately. Those agreements steer Decode and Encode, which
 * treat CR specially until binary is agreed for their direction. Parser state lasts between Decode
 * calls, so a command may be split over two reads.
 */
#include "comm/telnet.h"

#include <cstring>

namespace platform::comm {

void Telnet::Send(uint8_t verb, uint8_t opt) {
  // A command goes in whole or not at all: with 4094 bytes waiting, three more would pass 4096, so
  // the new command is dropped.
  if (out_.size() + 3 > kMaxOut) return;
  out_ += char(IAC);
  out_ += char(verb);
  out_ += char(opt);
}

void Telnet::Start() {
  Send(WILL, OPT_BINARY);
  Send(DO, OPT_BINARY);
  asked_will_ = asked_do_ = true;
}

// Answers only changes of state, so that two ends never loop.
void Telnet::Answer(uint8_t verb, uint8_t opt) {
  if (opt != OPT_BINARY) {
    if (verb == WILL && !refused_will_[opt]) {
      Send(DONT, opt);
      refused_will_[opt] = true;
    }
    if (verb == DO && !refused_do_[opt]) {
      Send(WONT, opt);
      refused_do_[opt] = true;
    }
    if (verb == WONT) refused_will_[opt] = false;
    if (verb == DONT) refused_do_[opt] = false;
    return;
  }
  switch (verb) {
    case WILL:
      if (!bin_in_) {
        bin_in_ = true;
        // A WILL that answers our own DO gets no reply; one the peer sends unasked gets DO.
        if (!asked_do_) Send(DO, opt);
      }
      asked_do_ = false;
      break;
    case WONT:
      // A WONT to our pending DO is a plain refusal and gets no reply; a peer that leaves agreed
      // binary mode is answered with DONT.
      if (bin_in_ || asked_do_) {
        if (!asked_do_) Send(DONT, opt);
        bin_in_ = false;
      }
      asked_do_ = false;
      break;
    case DO:
      if (!bin_out_) {
        bin_out_ = true;
        if (!asked_will_) Send(WILL, opt);
      }
      asked_will_ = false;
      break;
    case DONT:
      if (bin_out_ || asked_will_) {
        if (!asked_will_) Send(WONT, opt);
        bin_out_ = false;
      }
      asked_will_ = false;
      break;
  }
}

// Each input byte yields at most one output byte, which is why room for n bytes is enough.
size_t Telnet::Decode(const uint8_t* in, size_t n, uint8_t* out) {
  size_t m = 0;
  for (size_t i = 0; i < n; ++i) {
    // On a binary line, data runs up to the next IAC are copied whole.
    if (state_ == kData && bin_in_) {
      const void* iac = std::memchr(in + i, IAC, n - i);
      size_t run = iac ? size_t(static_cast<const uint8_t*>(iac) - (in + i)) : n - i;
      std::memcpy(out + m, in + i, run);
      m += run;
      i += run;
      if (i == n) break;
    }
    uint8_t b = in[i];
    switch (state_) {
      case kData:
        if (b == IAC) {
          state_ = kIac;
        } else {
          out[m++] = b;
          if (b == '\r' && !bin_in_) state_ = kCr;
        }
        break;
      case kCr:  // CR NUL stands for CR on a line that is not binary
        state_ = kData;
        // The CR itself is already in out, so CR NUL A comes out as CR A, while CR LF passes
        // unchanged.
        if (b == 0) break;
        if (b == IAC) {
          state_ = kIac;
        } else {
          out[m++] = b;
          if (b == '\r') state_ = kCr;
        }
        break;
      case kIac:
        if (b == IAC) {
          out[m++] = IAC;
          state_ = kData;
        } else if (b >= WILL) {
          verb_ = b;
          state_ = kOpt;
        } else if (b == SB) {
          state_ = kSb;
        } else {
          state_ = kData;  // NOP, GA, AYT, ... carry nothing for us
        }
        break;
      case kOpt:
        Answer(verb_, b);
        state_ = kData;
        break;
      case kSb:
        if (b == IAC) state_ = kSbIac;
        break;
      case kSbIac:
        state_ = b == SE ? kData : kSb;
        break;
    }
  }
  return m;
}

size_t Telnet::Encode(uint8_t b, uint8_t* out) const {
  out[0] = b;
  if (b == IAC) {
    out[1] = IAC;
    return 2;
  }
  if (b == '\r' && !bin_out_) {
    out[1] = 0;
    return 2;
  }
  return 1;
}

}  // namespace platform::comm
