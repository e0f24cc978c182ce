// The code pages of text: 1252 for ANSI fonts, 437 for the OEM (terminal) font.
#include <array>
#include <string_view>

#include "gdi/gdi_internal.h"

namespace platform::gdi {
namespace {

// Indexed by the byte minus 0x80. Bytes such as 0x81 and 0x8D map to the code point of the same
// value, so each byte in the range converts to something.
constexpr char32_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Control-character glyphs, then 0x7F and the upper half.
constexpr std::u32string_view kOemLow = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr std::u32string_view kOemHigh =
    U"⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(kOemLow.size() == 32);
static_assert(kOemHigh.size() == 129);

}  // namespace

char32_t Cp1252ToUnicode(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return k1252High[c - 0x80];
  return c;
}

char32_t Cp437ToUnicode(unsigned char c) {
  if (c < 0x20) return kOemLow[c];
  // The high table starts at 0x7F, not 0x80, hence 129 entries: 0x7F takes entry 0 and 0xFF takes
  // entry 128.
  if (c >= 0x7F) return kOemHigh[c - 0x7F];
  return c;
}

// Returns -1 when the code page has no byte for u. U+20AC is found at index 0 and gives 0x80.
int UnicodeToCp1252(char32_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return int(u);
  for (int i = 0; i < 32; ++i)
    if (k1252High[i] == u) return 0x80 + i;
  return -1;
}

}  // namespace platform::gdi
