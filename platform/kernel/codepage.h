// Code page 1252 (the ANSI set) and code page 437 (the OEM set): case, classes,
// collation and the conversions between the two.
#pragma once

#include <cstdint>

namespace platform::kernel::cp {

uint8_t Upper(uint8_t c);
uint8_t Lower(uint8_t c);
bool IsAlpha(uint8_t c);
bool IsUpper(uint8_t c);
bool IsLower(uint8_t c);
inline bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

uint8_t AnsiToOem(uint8_t c);
uint8_t OemToAnsi(uint8_t c);
// The Unicode value of a byte in each set (0 for a byte 1252 leaves undefined).
uint16_t AnsiUnicode(uint8_t c);
uint16_t OemUnicode(uint8_t c);

// Collation: compares two NUL-terminated strings; <0, 0, >0.
int Compare(const char* a, const char* b, bool ignoreCase);

}  // namespace platform::kernel::cp
