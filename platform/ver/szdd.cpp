// SZDD: a 4096-byte window filled with blanks, written from 4080; each flag byte,
// low bit first, says literal (1) or a reference of two bytes (0): offset in the
// window = b0 | (b1 & 0xF0) << 4, length = (b1 & 0x0F) + 3.
#include "ver/szdd.h"

#include <cstring>
#include <unordered_map>

#include <lzexpand.h>

namespace platform::ver {
namespace {
// Decodes and encodes SZDD data around one shared rule: byte p of the plain data sits in the
// window at (kStart + p) modulo kWindow. Expand keeps a real window and fills it as it writes its
// output. Compress needs none: it searches its input for earlier copies and turns their positions
// into window offsets by that rule. A change to the layout or the limits on one side has to be
// made on the other.
constexpr int kWindow = 4096;
constexpr int kStart = 4096 - 16;
constexpr int kMaxMatch = 18;
constexpr uint32_t kMaxSize = 256u << 20;  // a larger declared size is a damaged header
}  // namespace

// The length is tested first, so memcmp does not read past a short or empty buffer.
bool IsSzdd(const uint8_t* p, size_t n) { return n >= kSzddHeader && std::memcmp(p, kSzddMagic, 8) == 0; }

int Expand(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, char* lastChar) {
  out.clear();
  if (!IsSzdd(in.data(), in.size())) return LZERROR_BADVALUE;
  if (in[8] != 'A') return LZERROR_UNKNOWNALG;
  if (lastChar) *lastChar = char(in[9]);
  // Low byte first: 00 10 00 00 means 4096.
  uint32_t size = uint32_t(in[10]) | uint32_t(in[11]) << 8 | uint32_t(in[12]) << 16 | uint32_t(in[13]) << 24;
  // Checked before the reserve, so a damaged header cannot ask for gigabytes.
  if (size > kMaxSize) return LZERROR_BADVALUE;
  out.reserve(size);
  uint8_t window[kWindow];
  // A reference may point at places not written yet; those must read as blanks.
  std::memset(window, ' ', sizeof window);
  int pos = kStart;
  size_t at = kSzddHeader;
  while (out.size() < size) {
    if (at >= in.size()) return LZERROR_READ;
    unsigned flags = in[at++];
    // The declared size ends the work even within a flag byte, so its leftover bits mean nothing.
    for (int bit = 0; bit < 8 && out.size() < size; ++bit) {
      if (flags & (1u << bit)) {
        if (at >= in.size()) return LZERROR_READ;
        uint8_t c = in[at++];
        out.push_back(c);
        window[pos] = c;
        pos = (pos + 1) & (kWindow - 1);
      } else {
        if (at + 1 >= in.size()) return LZERROR_READ;
        int off = in[at] | ((in[at + 1] & 0xF0) << 4);
        int len = (in[at + 1] & 0x0F) + 3;
        at += 2;
        // Goes byte by byte because the source may overlap what is being written: an offset one
        // behind pos with length 5 repeats the last byte five times.
        for (int i = 0; i < len && out.size() < size; ++i) {
          uint8_t c = window[(off + i) & (kWindow - 1)];
          out.push_back(c);
          window[pos] = c;
          pos = (pos + 1) & (kWindow - 1);
        }
      }
    }
  }
  return 0;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, char lastChar) {
  std::vector<uint8_t> out(kSzddMagic, kSzddMagic + 8);
  out.push_back('A');
  out.push_back(uint8_t(lastChar));
  uint32_t n = uint32_t(data.size());
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(n >> (8 * i)));
  // Earlier positions of each 3-byte prefix, the most recent last.
  std::unordered_map<uint32_t, std::vector<size_t>> seen;
  // Reads three bytes, so the caller must make sure that at + 2 is inside data.
  auto key = [&](size_t at) { return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16; };
  auto note = [&](size_t at) {
    if (at + 2 >= data.size()) return;
    auto& v = seen[key(at)];
    v.push_back(at);
    // Dropping the oldest position bounds the search on repetitive data.
    if (v.size() > 64) v.erase(v.begin());
  };
  size_t i = 0;
  while (i < data.size()) {
    size_t flagAt = out.size();
    // Holds the place of the flag byte, whose bits are known after up to eight items.
    out.push_back(0);
    uint8_t flags = 0;
    for (int bit = 0; bit < 8 && i < data.size(); ++bit) {
      size_t bestLen = 0, bestFrom = 0;
      size_t maxLen = std::min<size_t>(kMaxMatch, data.size() - i);
      if (maxLen >= 3) {
        auto it = seen.find(key(i));
        if (it != seen.end())
          for (auto j = it->second.rbegin(); j != it->second.rend(); ++j) {
            size_t back = i - *j;
            // Positions run from newest to oldest, so once one is out of the window the rest are
            // too.
            if (back >= size_t(kWindow)) break;
            // The window holds the data just written, so an overlapping match repeats it.
            size_t len = 0;
            while (len < maxLen && data[*j + len] == data[i + len]) ++len;
            if (len > bestLen) {
              bestLen = len;
              bestFrom = *j;
              if (len == maxLen) break;
            }
          }
      }
      size_t take = 1;
      if (bestLen >= 3) {
        // Position 20 gives (4080 + 20) & 4095 = 4.
        int off = int((size_t(kStart) + bestFrom) & (kWindow - 1));
        out.push_back(uint8_t(off & 0xFF));
        // Offset 0xFF0 with length 5 is stored as F0 F2.
        out.push_back(uint8_t(((off >> 4) & 0xF0) | int(bestLen - 3)));
        take = bestLen;
      } else {
        flags |= uint8_t(1u << bit);
        out.push_back(data[i]);
      }
      // Positions inside a match are noted too, so later matches can start there.
      for (size_t k = 0; k < take; ++k) note(i + k);
      i += take;
    }
    out[flagAt] = flags;
  }
  return out;
}

}  // namespace platform::ver
