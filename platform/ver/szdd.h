// The "SZDD" compressed file format: header, expansion, and the encoder the
// tests make their fixtures with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::ver {

constexpr uint8_t kSzddMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr size_t kSzddHeader = 14;

bool IsSzdd(const uint8_t* p, size_t n);
// Expands a whole file: 0 and the bytes, or the LZERROR_ code of a damaged one
// (a bad header, data that stops short of the size it declares).
int Expand(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, char* lastChar = nullptr);
// Compresses data in the same format (greedy matches in the 4 KB window).
std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, char lastChar);

}  // namespace platform::ver
