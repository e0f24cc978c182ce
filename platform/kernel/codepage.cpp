/*
 * Classifies, case-maps, converts and collates single bytes of the two character sets through
 * tables computed once, on first use. The constant Unicode and fit lists feed the Tables
 * constructor, which fills case and class, then the conversions, then the collation keys. The
 * small lookup functions index that one shared object, which is not changed after construction.
 * Compare reads the collation keys from it and walks both strings once per level of weight.
 */
#include "kernel/codepage.h"

#include <array>

namespace platform::kernel::cp {
namespace {

// 1252 between 0x80 and 0x9F (0: undefined); 0xA0..0xFF are Latin-1 itself.
constexpr uint16_t kAnsiHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// 437 from 0x80 to 0xFF.
constexpr uint16_t kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The nearest OEM character for ANSI characters 437 lacks.
struct Fit {
  // from is a code in the set being converted, to is its replacement in the other set.
  uint8_t from, to;
};
constexpr Fit kAnsiFit[] = {
    {0x80, 'E'},  {0x82, ','}, {0x84, '"'},  {0x85, '.'},  {0x86, '+'},  {0x87, '+'},  {0x88, '^'}, {0x89, '%'},
    {0x8A, 'S'},  {0x8B, '<'}, {0x8C, 'O'},  {0x8E, 'Z'},  {0x91, '\''}, {0x92, '\''}, {0x93, '"'}, {0x94, '"'},
    {0x95, 0xF9}, {0x96, '-'}, {0x97, '-'},  {0x98, '~'},  {0x99, 'T'},  {0x9A, 's'},  {0x9B, '>'}, {0x9C, 'o'},
    {0x9E, 'z'},  {0x9F, 'Y'}, {0xA6, '|'},  {0xA7, 0x15}, {0xA8, '"'},  {0xA9, 'c'},  {0xAD, '-'}, {0xAE, 'R'},
    {0xAF, '-'},  {0xB3, '3'}, {0xB4, '\''}, {0xB6, 0x14}, {0xB8, ','},  {0xB9, '1'},  {0xC0, 'A'}, {0xC1, 'A'},
    {0xC2, 'A'},  {0xC3, 'A'}, {0xC8, 'E'},  {0xCA, 'E'},  {0xCB, 'E'},  {0xCC, 'I'},  {0xCD, 'I'}, {0xCE, 'I'},
    {0xCF, 'I'},  {0xD0, 'D'}, {0xD2, 'O'},  {0xD3, 'O'},  {0xD4, 'O'},  {0xD5, 'O'},  {0xD7, 'x'}, {0xD8, 'O'},
    {0xD9, 'U'},  {0xDA, 'U'}, {0xDB, 'U'},  {0xDD, 'Y'},  {0xE3, 'a'},  {0xF0, 'd'},  {0xF5, 'o'}, {0xF8, 'o'},
    {0xFD, 'y'}};

// The nearest ANSI character for OEM characters 1252 lacks (box drawing, Greek...).
constexpr Fit kOemFit[] = {{0x14, 0xB6}, {0x15, 0xA7}, {0x9E, 'P'}, {0xA9, 0xAC}, {0xB0, '_'}, {0xB1, '_'}, {0xB2, '_'},
                           {0xB3, '|'},  {0xBA, '|'},  {0xC4, '-'}, {0xCD, '-'},  {0xDB, '_'}, {0xDC, '_'}, {0xDD, '_'},
                           {0xDE, '_'},  {0xDF, '_'},  {0xE0, 'a'}, {0xE2, 'G'},  {0xE3, 'p'}, {0xE4, 'S'}, {0xE5, 's'},
                           {0xE7, 't'},  {0xE8, 'F'},  {0xE9, 'T'}, {0xEA, 'O'},  {0xEB, 'd'}, {0xEC, '8'}, {0xED, 'f'},
                           {0xEE, 'e'},  {0xEF, 'n'},  {0xF0, '='}, {0xF2, '>'},  {0xF3, '<'}, {0xF4, '|'}, {0xF5, '|'},
                           {0xF7, '~'},  {0xF9, 0xB7}, {0xFB, 'v'}, {0xFC, 'n'},  {0xFE, '_'}};

struct Tables {
  std::array<uint8_t, 256> upper{}, lower{}, toOem{}, toAnsi{};
  std::array<uint8_t, 256> cls{};  // bit 1 alpha, 2 upper, 4 lower
  // Collation keys: primary, accent, case; primary 0 is ignorable.
  std::array<uint16_t, 256> primary{};
  std::array<uint8_t, 256> accent{}, caseKey{};

  // The order matters: later steps overwrite defaults set by earlier ones, and BuildCollation
  // reads the upper-case bit in cls.
  Tables() {
    // Starts as the identity, so a byte without a case partner maps to itself.
    for (int c = 0; c < 256; ++c) upper[c] = lower[c] = uint8_t(c);
    // Links a capital and its small letter in both directions: 'A' ends with class 3 (alpha and
    // upper), 'a' with class 5 (alpha and lower).
    auto pair = [&](int up, int lo) {
      upper[lo] = uint8_t(up);
      lower[up] = uint8_t(lo);
      cls[up] |= 1 | 2;
      cls[lo] |= 1 | 4;
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
    // Latin-1 small letters lie 0x20 above their capitals; 0xD7 and 0xF7 are the multiplication
    // and division signs, so that pair is left out.
    for (int c = 0xC0; c <= 0xDE; ++c)
      if (c != 0xD7) pair(c, c + 32);
    pair(0x8A, 0x9A);
    pair(0x8C, 0x9C);
    pair(0x8E, 0x9E);
    pair(0x9F, 0xFF);
    for (int c : {0x83, 0xAA, 0xB5, 0xBA, 0xDF}) cls[c] |= 1 | 4;  // lower case without a capital

    for (int c = 0; c < 256; ++c) {
      toOem[c] = c < 0x80 ? uint8_t(c) : '?';
      toAnsi[c] = c < 0x80 ? uint8_t(c) : '?';
    }
    // Bytes are matched through their Unicode value: ANSI 0xE9 is U+00E9, found at kOemHigh[2], so
    // toOem[0xE9] becomes 0x82 and toAnsi[0x82] becomes 0xE9. An undefined byte has value 0 and is
    // skipped.
    for (int a = 0x80; a < 256; ++a) {
      uint16_t u = AnsiUnicode(uint8_t(a));
      for (int o = 0x80; o < 256 && u; ++o)
        if (kOemHigh[o - 0x80] == u) {
          toOem[a] = uint8_t(o);
          toAnsi[o] = uint8_t(a);
        }
    }
    for (int o = 0xB4; o <= 0xDA; ++o) toAnsi[o] = '+';  // box corners and joints
    for (auto f : kAnsiFit) toOem[f.from] = f.to;
    for (auto f : kOemFit) toAnsi[f.from] = f.to;

    BuildCollation();
  }

  // Gives each class of characters its own range of primary keys: controls below 0x100, symbols
  // from 0x100, digits from 0x300, letters from 0x400. The ranges must not overlap, or the classes
  // would mix in sorted order.
  void BuildCollation() {
    // Controls, then symbols in code order, digits, letters by their base letter.
    for (int c = 0; c < 256; ++c) {
      primary[c] = uint16_t(c < 0x20 || c == 0x7F ? 1 + c : 0x100 + c);
      // A capital weighs more, so "ab" sorts before "Ab" when nothing else differs.
      caseKey[c] = (cls[c] & 2) ? 1 : 0;
    }
    primary[0] = 0;
    primary['-'] = primary['\''] = primary[0xAD] = 0;  // word sort: ignored first
    for (int c = '0'; c <= '9'; ++c) primary[c] = uint16_t(0x300 + c - '0');
    struct Sup {
      uint8_t c, digit;
    };
    // Superscript digits share the primary key of the plain digit, and the accent key places them
    // just after it.
    for (Sup s : {Sup{0xB9, 1}, Sup{0xB2, 2}, Sup{0xB3, 3}}) {
      primary[s.c] = uint16_t(0x300 + s.digit);
      accent[s.c] = 1;
    }
    auto letter = [&](int c, char base, uint8_t acc) {
      // 'A' gets 0x400, 'B' 0x402 and 'Z' 0x432.
      primary[c] = uint16_t(0x400 + (base - 'A') * 2);
      accent[c] = acc;
    };
    for (int c = 'A'; c <= 'Z'; ++c) {
      letter(c, char(c), 0);
      letter(c + 32, char(c), 0);
    }
    // One base letter for each code; the '.' stands at 0xD7, which keeps its symbol key.
    const char* bases =  // 0xC0..0xDF
        "AAAAAAACEEEEIIIIDNOOOOO.OUUUUYTS";
    for (int i = 0; i < 32; ++i) {
      int c = 0xC0 + i;
      if (bases[i] == '.') continue;
      // Codes with the same base letter span at most seven places here, so the remainder gives
      // each a different weight and no two accented forms tie.
      uint8_t acc = uint8_t(1 + (i % 8));
      if (c == 0xC6) acc = 10;  // Æ after every A
      if (c == 0xDE) {          // Þ after Z
        primary[c] = primary[0xFE] = uint16_t(0x400 + 26 * 2);
        continue;
      }
      letter(c, bases[i], acc);
      // 0xDF has no capital partner, and 0xDF + 32 would be 0xFF, a form of Y.
      if (c != 0xDF) letter(c + 32, bases[i], acc);
    }
    letter(0xDF, 'S', 10);
    letter(0x8A, 'S', 11);
    letter(0x9A, 'S', 11);
    letter(0x8C, 'O', 10);
    letter(0x9C, 'O', 10);
    letter(0x8E, 'Z', 11);
    letter(0x9E, 'Z', 11);
    letter(0x9F, 'Y', 11);
    letter(0xFF, 'Y', 11);
    letter(0x83, 'F', 10);
    letter(0xAA, 'A', 11);
    letter(0xBA, 'O', 11);
    letter(0xB5, 'M', 10);
  }
};

const Tables& T() {
  static const Tables t;
  return t;
}

}  // namespace

// Reads the constant list and not T(), because the Tables constructor calls it; going through T()
// would re-enter its own initialization.
uint16_t AnsiUnicode(uint8_t c) { return c >= 0x80 && c < 0xA0 ? kAnsiHigh[c - 0x80] : c; }
uint16_t OemUnicode(uint8_t c) { return c < 0x80 ? c : kOemHigh[c - 0x80]; }

uint8_t Upper(uint8_t c) { return T().upper[c]; }
uint8_t Lower(uint8_t c) { return T().lower[c]; }
bool IsAlpha(uint8_t c) { return T().cls[c] & 1; }
bool IsUpper(uint8_t c) { return T().cls[c] & 2; }
bool IsLower(uint8_t c) { return T().cls[c] & 4; }
uint8_t AnsiToOem(uint8_t c) { return T().toOem[c]; }
uint8_t OemToAnsi(uint8_t c) { return T().toAnsi[c]; }

// Each level runs over the whole strings before the next begins, so an accent counts only if the
// letters tie. "a" sorts before "B" because 0x400 is less than 0x402, although the byte 'B' is
// smaller than 'a'.
int Compare(const char* a, const char* b, bool ignoreCase) {
  const Tables& t = T();
  auto ua = reinterpret_cast<const uint8_t*>(a);
  auto ub = reinterpret_cast<const uint8_t*>(b);
  // Level by level: letters and digits, then accents, then case; the ignored
  // characters (hyphen, apostrophe) decide last.
  for (int level = 0; level < 3; ++level) {
    if (level == 2 && ignoreCase) break;
    const uint8_t *p = ua, *q = ub;
    for (;;) {
      while (*p && !t.primary[*p]) ++p;
      while (*q && !t.primary[*q]) ++q;
      // The string that runs out first sorts first. If both end together, this level is a tie and
      // the next one decides.
      if (!*p || !*q) {
        if (*p != *q) return *p ? 1 : -1;
        break;
      }
      int d = level == 0   ? t.primary[*p] - t.primary[*q]
              : level == 1 ? t.accent[*p] - t.accent[*q]
                           : t.caseKey[*p] - t.caseKey[*q];
      if (d) return d < 0 ? -1 : 1;
      ++p;
      ++q;
    }
  }
  // Same words: the one with fewer hyphens and apostrophes first, then by code.
  int na = 0, nb = 0;
  // "coop" and "co-op" tie on the three levels; with 0 against 1 ignored characters, "coop" comes
  // first.
  for (const uint8_t* p = ua; *p; ++p) na += !t.primary[*p];
  for (const uint8_t* q = ub; *q; ++q) nb += !t.primary[*q];
  if (na != nb) return na < nb ? -1 : 1;
  // Reached with equal counts, as for "co-op" and "coo-p": at the third byte '-' is less than 'o',
  // so "co-op" comes first. Zero is returned only for strings equal byte by byte, after
  // upper-casing if case is ignored.
  for (const uint8_t *p = ua, *q = ub;; ++p, ++q) {
    uint8_t x = ignoreCase ? t.upper[*p] : *p, y = ignoreCase ? t.upper[*q] : *q;
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

}  // namespace platform::kernel::cp
