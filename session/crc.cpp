/*
 * Three table-driven running checksums, their 256-entry tables built at compile time. Each update
 * folds one byte at a time into the value passed in and returns the result, so a block can be fed
 * in pieces. The start value and any final complement are the caller's business.
 */
#include "crc.h"

#include <array>

namespace {

// High bit first. Bits shifted past bit 15 stay in v until the final mask; entry 1 comes out as
// 0x1021.
constexpr std::array<WORD, 256> MakeCrc16Table() {
  std::array<WORD, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned v = i << 8;
    for (int k = 0; k < 8; ++k) v = (v & 0x8000) ? ((v << 1) ^ 0x1021) : (v << 1);
    t[i] = WORD(v & 0xFFFF);
  }
  return t;
}

// Low bit first, so poly is given bit-reversed; entry 128 equals poly itself.
template <typename T>
constexpr std::array<T, 256> MakeReflectedTable(T poly) {
  std::array<T, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    T v = T(i);
    for (int k = 0; k < 8; ++k) v = (v & 1) ? T((v >> 1) ^ poly) : T(v >> 1);
    t[i] = v;
  }
  return t;
}

constexpr auto kCrc16 = MakeCrc16Table();
constexpr auto kCrc32 = MakeReflectedTable<DWORD>(0xEDB88320UL);
constexpr auto kArcCrc = MakeReflectedTable<WORD>(0xA001);

}  // namespace

WORD UpdateCrc16Byte(WORD wCrc, BYTE b) { return WORD((wCrc << 8) ^ kCrc16[((wCrc >> 8) ^ b) & 0xFF]); }

WORD UpdateCrc16(WORD wCrc, const BYTE* lpData, size_t cb) {
  for (size_t i = 0; i < cb; ++i) wCrc = WORD((wCrc << 8) ^ kCrc16[((wCrc >> 8) ^ lpData[i]) & 0xFF]);
  return wCrc;
}

DWORD UpdateCrc32Byte(DWORD dwCrc, BYTE b) { return kCrc32[(dwCrc ^ b) & 0xFF] ^ (dwCrc >> 8); }

DWORD UpdateCrc32(DWORD dwCrc, const BYTE* lpData, size_t cb) {
  for (size_t i = 0; i < cb; ++i) dwCrc = kCrc32[(dwCrc ^ lpData[i]) & 0xFF] ^ (dwCrc >> 8);
  return dwCrc;
}

WORD UpdateArcCrc(WORD wCrc, const BYTE* lpData, size_t cb) {
  for (size_t i = 0; i < cb; ++i) wCrc = WORD(kArcCrc[(wCrc ^ lpData[i]) & 0xFF] ^ (wCrc >> 8));
  return wCrc;
}
