// Test-side encoders for the members `arc` cannot write: run-length packing and the
// old hashed 12-bit LZW of methods 5 to 7, and a member header builder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace arcenc {

using Bytes = std::vector<uint8_t>;

// A run of 3 or more becomes the byte, 0x90 and the full count, first byte included; a literal
// 0x90 becomes 0x90, 0. So 276 times 'N' gives 'N', 0x90, 255, then 'N', 0x90, 21.
inline Bytes Rle(const Bytes& in) {
  Bytes out;
  for (size_t i = 0; i < in.size();) {
    uint8_t c = in[i];
    if (c == 0x90) {
      out.push_back(0x90);
      out.push_back(0);
      ++i;
      continue;
    }
    size_t r = 1;
    while (i + r < in.size() && in[i + r] == c && r < 255) ++r;
    // A coded run takes 3 bytes, so runs of one or two are cheaper written out.
    if (r >= 3) {
      out.insert(out.end(), {c, 0x90, uint8_t(r)});
    } else {
      out.insert(out.end(), r, c);
    }
    i += r;
  }
  return out;
}

// Hashed code assignment: a code is the table slot its (prefix, byte) pair hashes to.
class OldTable {
 public:
  explicit OldTable(bool newHash) : newHash_(newHash), used_(4096), next_(4096) {}
  // Returns the slot as the new code. There must be a free slot, or the search below never ends;
  // OldLzw checks Count() first.
  unsigned Add(unsigned pred, unsigned foll) {
    unsigned h = newHash_ ? ((pred + foll) * 15073u) & 0xFFF : Mid(pred, foll);
    if (used_[h]) {
      while (next_[h]) h = next_[h];
      // On a collision the search starts 101 slots past the end of the chain, and the slot found
      // is linked to that chain.
      unsigned p = (h + 101) & 0xFFF;
      while (used_[p]) p = (p + 1) & 0xFFF;
      next_[h] = p;
      h = p;
    }
    used_[h] = true;
    next_[h] = 0;
    ++count_;
    return h;
  }
  unsigned Count() const { return count_; }

 private:
  static unsigned Mid(unsigned pred, unsigned foll) {
    // For 'A' after 0xFFFF the sum wraps to 0x40; with 0x800 set it is 2112, its square is
    // 4460544, and the shift and mask give slot 64.
    uint32_t v = ((pred + foll) & 0xFFFF) | 0x800;
    v *= v;
    return (v >> 6) & 0xFFF;
  }
  bool newHash_;
  std::vector<bool> used_;
  std::vector<unsigned> next_;
  unsigned count_ = 0;
};

inline Bytes OldLzw(const Bytes& in, bool newHash) {
  Bytes out;
  if (in.empty()) return out;
  OldTable tab(newHash);
  std::map<std::pair<unsigned, unsigned>, unsigned> codes;
  unsigned single[256];
  // The order matters: collisions make a code depend on what was added before, so a decoder has to
  // add the same 256 entries first.
  for (unsigned i = 0; i < 256; ++i) single[i] = tab.Add(0xFFFF, i);
  bool half = false;
  auto emit = [&](unsigned code) {
    // Two 12-bit codes share three bytes: 0xABC and 0xDEF give AB CD EF. An odd last code leaves
    // four zero bits.
    if (!half) {
      out.push_back(uint8_t(code >> 4));
      out.push_back(uint8_t((code & 0xF) << 4));
    } else {
      out.back() |= uint8_t(code >> 8);
      out.push_back(uint8_t(code & 0xFF));
    }
    half = !half;
  };
  unsigned w = single[in[0]];
  for (size_t i = 1; i < in.size(); ++i) {
    auto key = std::make_pair(w, unsigned(in[i]));
    auto it = codes.find(key);
    if (it != codes.end()) {
      w = it->second;
      continue;
    }
    emit(w);
    // A full table is kept as it is and never cleared.
    if (tab.Count() < 4096) codes[key] = tab.Add(w, in[i]);
    w = single[in[i]];
  }
  // The match in progress is still unwritten: "aaa" emits 'a' in the loop and the code for "aa"
  // here.
  emit(w);
  return out;
}

inline uint16_t ArcCrc(const Bytes& d) {
  uint16_t crc = 0;
  for (uint8_t b : d) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

inline void Put16(Bytes& o, unsigned v) { o.insert(o.end(), {uint8_t(v), uint8_t(v >> 8)}); }
inline void Put32(Bytes& o, uint32_t v) {
  Put16(o, v & 0xFFFF);
  Put16(o, v >> 16);
}

// One member and the end marker.
inline Bytes Archive(uint8_t method, const Bytes& packed, const Bytes& original, uint16_t date = 0x5A35,
                     uint16_t time = 0x6C21, const std::string& name = "MEMBER.TXT") {
  // Mark, method and the name padded with NULs to 13 bytes.
  Bytes o(2 + 13, 0);
  o[0] = 0x1A;
  o[1] = method;
  // Twelve characters at most leave a NUL in the 13-byte field.
  const std::string n = name.substr(0, 12);
  std::copy(n.begin(), n.end(), o.begin() + 2);
  Put32(o, uint32_t(packed.size()));
  Put16(o, date);
  Put16(o, time);
  Put16(o, ArcCrc(original));
  // Method 1 has no original size field, so its header is 25 bytes long instead of 29.
  if (method != 1) Put32(o, uint32_t(original.size()));
  o.insert(o.end(), packed.begin(), packed.end());
  o.insert(o.end(), {0x1A, 0});
  return o;
}

}  // namespace arcenc
