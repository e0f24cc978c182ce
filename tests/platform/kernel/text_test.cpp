// Formatting, strings, case, collation and the OEM set.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// These tests run the text calls and MulDiv over tables of inputs and wanted results. Fmt passes
// its arguments to wvsprintf and checks that the returned count equals the length of the text, so
// every formatting case also tests the count. Buffers are often filled with a marker byte
// beforehand, which makes a missing NUL or a write past the end visible. Accented text is written
// as code page 1252 bytes in hex, so the encoding of the source does not matter.
std::string Fmt(const char* f, ...) {
  char buf[WSPRINTF_LIMIT + 16];
  std::fill(std::begin(buf), std::end(buf), '\x7F');
  va_list ap;
  va_start(ap, f);
  int n = wvsprintf(buf, f, ap);
  va_end(ap);
  EXPECT_EQ(size_t(n), std::strlen(buf)) << f;
  return buf;
}

TEST(Wsprintf, FormatsAsWindows) {
  const LONG big = 305419896;  // 0x12345678
  // Sign and prefix count towards the width: %05d turns -42 into -0042 and %#06x turns 0xAB into
  // 0x00ab. The h size keeps the low 16 bits, so 0x18000 becomes 0x8000, which is -32768 when
  // signed. An unknown type such as %q prints its letter, and a lone percent sign at the end
  // prints itself.
  struct Case {
    std::string got, want;
  } cases[] = {
      {Fmt("%d|%i|%u", -42, 42, 42u), "-42|42|42"},
      {Fmt("%5d|%-5d|%05d", 42, 42, 42), "   42|42   |00042"},
      {Fmt("%05d|%.3d|%8.3d", -42, 7, -7), "-0042|007|    -007"},
      {Fmt("%x|%X|%#x|%#X|%#x", 0xBEEF, 0xBEEF, 0xBEEF, 0xBEEF, 0), "beef|BEEF|0xbeef|0XBEEF|0"},
      {Fmt("%#06x|%04X", 0xAB, 0xA), "0x00ab|000A"},
      {Fmt("%ld|%lu|%lx|%lX|%li", LONG(-100000), DWORD(4000000000u), big, big, LONG(7)),
       "-100000|4000000000|12345678|12345678|7"},
      {Fmt("%hd|%hu|%hx", 0x18000, 0x18000, 0x1ABCD), "-32768|32768|abcd"},
      {Fmt("[%c%c]|[%3c]|[%-3c]", 'o', 'k', 'x', 'y'), "[ok]|[  x]|[y  ]"},
      {Fmt("%s|%10s|%-10s|%.3s|%5.2s", "abc", "right", "left", "truncate", "xyz"),
       "abc|     right|left      |tru|   xy"},
      {Fmt("%s", (const char*)nullptr), "(null)"},
      {Fmt("%ls|%hs", "far", "near"), "far|near"},
      {Fmt("100%%|%q|%", 1), "100%|q|%"},
      {Fmt("%.0d|%d", 0, 0), "|0"},
      {Fmt("%d", INT32_MIN), "-2147483648"},
  };
  for (auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Wsprintf, OutputStopsAt1024Bytes) {
  std::string longText(3000, 'a');
  // The 64 spare bytes let the test look at the byte just past the limit.
  char buf[WSPRINTF_LIMIT + 64];
  std::fill(std::begin(buf), std::end(buf), '#');
  int n = wsprintf(buf, "%s%s", longText.c_str(), "tail");
  EXPECT_EQ(n, WSPRINTF_LIMIT - 1);
  EXPECT_EQ(buf[WSPRINTF_LIMIT - 1], 0);
  EXPECT_EQ(buf[WSPRINTF_LIMIT], '#') << "nothing written past the limit";
  // Padding is held to the limit too, not only copied text.
  EXPECT_EQ(wsprintf(buf, "%2000d", 5), WSPRINTF_LIMIT - 1);
  EXPECT_EQ(wsprintf(nullptr, "x"), 0);

  // The bounded form cuts to the buffer given.
  char small[8];
  std::fill(std::begin(buf), std::end(buf), '#');
  // Eight bytes hold seven characters and the NUL. The result is the number of characters written,
  // not the 11 that the full text would need.
  EXPECT_EQ(wnsprintf(buf, 8, "%s-%d", "topic", 12345), 7);
  EXPECT_STREQ(buf, "topic-1");
  EXPECT_EQ(buf[8], '#');
  EXPECT_EQ(wnsprintf(small, 1, "%s", "x"), 0);
  EXPECT_STREQ(small, "");
  small[0] = 'k';
  EXPECT_EQ(wnsprintf(small, 0, "%s", "x"), 0);
  EXPECT_EQ(small[0], 'k') << "nothing written";
  // The size given is larger than the real buffer, so here only the built-in limit keeps the write
  // inside it.
  EXPECT_EQ(wnsprintf(buf, 5000, "%s", longText.c_str()), WSPRINTF_LIMIT - 1) << "never past the Windows limit";
}

// The count includes the NUL, so 5 leaves room for "hell". A count of 100 is harmless with a
// 16-byte buffer because the copy ends at the source's NUL and, unlike strncpy, does not pad the
// rest. A null source copies as an empty string.
TEST(Strings, LstrcpynEdges) {
  struct Case {
    const char* src;
    int n;
    const char* want;
  } cases[] = {{"hello", 6, "hello"},   {"hello", 5, "hell"}, {"hello", 1, ""},
               {"hello", 100, "hello"}, {"", 4, ""},          {nullptr, 4, ""}};
  for (auto c : cases) {
    char buf[16];
    std::fill(std::begin(buf), std::end(buf), '#');
    EXPECT_EQ(lstrcpyn(buf, c.src, c.n), buf);
    EXPECT_STREQ(buf, c.want) << c.n;
    EXPECT_EQ(buf[std::strlen(c.want) + 1], '#') << "writes no more than it copies";
  }
  // A count of zero or less leaves no room even for a NUL, so nothing at all may be written.
  char untouched[4] = "abc";
  lstrcpyn(untouched, "xyz", 0);
  lstrcpyn(untouched, "xyz", -3);
  EXPECT_STREQ(untouched, "abc");
  EXPECT_EQ(lstrcpyn(nullptr, "x", 5), nullptr);

  char buf[32];
  lstrcpy(buf, "con");
  lstrcat(buf, "ference");
  EXPECT_STREQ(buf, "conference");
  EXPECT_EQ(lstrlen(buf), 10);
  EXPECT_EQ(lstrlen(nullptr), 0);
}

TEST(Strings, CollationOrdersLikeWindows) {
  // Each list is in order; equal neighbours are marked.
  struct Pair {
    // The wanted values are signs: cmp for lstrcmp and cmpi for lstrcmpi, which ignores case but
    // not accents. Only a may be null, because b goes into the failure messages unchecked.
    const char *a, *b;
    int cmp, cmpi;
  } pairs[] = {
      {"apple", "Banana", -1, -1},   // case does not beat the letter
      {"a", "A", -1, 0},             // small before capital
      {"abc", "abcd", -1, -1},       // prefix first
      {"!x", "1", -1, -1},           // symbols before digits
      {"9", "a", -1, -1},            // digits before letters
      {"zebra", "\xC9t\xE9", 1, 1},  // E-acute sorts with E
      {"\xE9t\xE9", "ete", 1, 1},    // accent after the plain letter
      {"\xE9t\xE9", "etf", -1, -1},  // but the letters decide first
      {"coop", "co-op", -1, -1},     // hyphen only breaks the tie
      {"co-op", "cop", -1, -1},      // and is otherwise ignored
      {"Same", "Same", 0, 0},
      {"", "a", -1, -1},
      {nullptr, "", 0, 0},
  };
  auto sign = [](int x) { return x < 0 ? -1 : x > 0 ? 1 : 0; };
  for (auto p : pairs) {
    EXPECT_EQ(sign(lstrcmp(p.a, p.b)), p.cmp) << (p.a ? p.a : "null") << " / " << p.b;
    EXPECT_EQ(sign(lstrcmpi(p.a, p.b)), p.cmpi) << (p.a ? p.a : "null") << " / " << p.b;
    // Swapping the arguments must flip the sign, and equal pairs must stay 0.
    EXPECT_EQ(sign(lstrcmp(p.b, p.a)), -p.cmp) << "antisymmetric";
  }
  // A sort with it is a total order over mixed names.
  std::vector<std::string> names = {"Zeta", "alpha", "Alpha", "\xC1lpha", "beta", "b-eta", "10", "9", "_x"};
  // std::sort needs a consistent ordering, and a comparison that contradicts itself would make its
  // behaviour undefined. Digits compare one by one, so "10" comes before "9". An accent outweighs
  // case, so the accented name follows both spellings of alpha.
  std::sort(names.begin(), names.end(), [](auto& x, auto& y) { return lstrcmp(x.c_str(), y.c_str()) < 0; });
  std::vector<std::string> want = {"_x", "10", "9", "alpha", "Alpha", "\xC1lpha", "beta", "b-eta", "Zeta"};
  EXPECT_EQ(names, want);
}

TEST(Strings, CaseAndClassesFollowCodePage1252) {
  // Most accented letters differ from their capitals by 0x20, as 0xE9 and 0xC9 do, but 0xFF has
  // its capital at 0x9F. Plain subtraction would get that wrong and would also turn the division
  // sign 0xF7 into 0xD7.
  char s[] = "abc\xE0\xE9\xFF\xDF\xF7 xyz";
  EXPECT_EQ(AnsiUpper(s), s);
  EXPECT_STREQ(s, "ABC\xC0\xC9\x9F\xDF\xF7 XYZ");  // sharp s and the division sign stay
  AnsiLower(s);
  EXPECT_STREQ(s, "abc\xE0\xE9\xFF\xDF\xF7 xyz");
  // A pointer whose high part is zero is taken as a single character, and the converted character
  // comes back in the same form.
  EXPECT_EQ(uintptr_t(AnsiUpper((LPSTR)(uintptr_t)'q')), uintptr_t('Q'));
  EXPECT_EQ(uintptr_t(AnsiLower((LPSTR)(uintptr_t)0xC9)), uintptr_t(0xE9));
  // This array has no terminator, only a NUL in the middle. The Buff calls go by the length given,
  // so the letters after the NUL change too.
  char buf[4] = {'a', 0, 'b', 'c'};
  EXPECT_EQ(AnsiUpperBuff(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), std::string("A\0BC", 4)) << "past the NUL";
  AnsiLowerBuff(buf, 1);
  EXPECT_EQ(buf[0], 'a');
  EXPECT_EQ(buf[2], 'B');

  // 0xD7 and 0xF7 are signs in the middle of the accented letters, so a plain range test would
  // misjudge them. Sharp s, 0xDF, is lower case although it has no capital here, and the
  // superscript two, 0xB2, does not count as a digit.
  struct Cls {
    unsigned char c;
    bool alpha, upper, lower, alnum;
  } classes[] = {{'a', 1, 0, 1, 1},  {'Z', 1, 1, 0, 1},  {'5', 0, 0, 0, 1},  {'-', 0, 0, 0, 0},
                 {0xC0, 1, 1, 0, 1}, {0xE9, 1, 0, 1, 1}, {0xD7, 0, 0, 0, 0}, {0xF7, 0, 0, 0, 0},
                 {0xDF, 1, 0, 1, 1}, {0x8A, 1, 1, 0, 1}, {0xA9, 0, 0, 0, 0}, {0xB2, 0, 0, 0, 0}};
  for (auto c : classes) {
    EXPECT_EQ(bool(IsCharAlpha(char(c.c))), c.alpha) << int(c.c);
    EXPECT_EQ(bool(IsCharUpper(char(c.c))), c.upper) << int(c.c);
    EXPECT_EQ(bool(IsCharLower(char(c.c))), c.lower) << int(c.c);
    EXPECT_EQ(bool(IsCharAlphaNumeric(char(c.c))), c.alnum) << int(c.c);
  }

  const char text[] = "ab";
  EXPECT_EQ(AnsiNext(text), text + 1);
  EXPECT_EQ(AnsiNext(text + 2), text + 2) << "stays on the NUL";
  EXPECT_EQ(AnsiPrev(text, text + 1), text);
  // At the start of the string there is nothing before, so the pointer stays where it is.
  EXPECT_EQ(AnsiPrev(text, text), text);
}

TEST(Strings, OemConversions) {
  // These pairs must map exactly in both directions. The section and paragraph signs, 0xA7 and
  // 0xB6, go to 0x15 and 0x14, which are control codes elsewhere; the loop further down therefore
  // allows these two below 0x20.
  struct Case {
    unsigned char ansi, oem;
  } exact[] = {{0xE9, 0x82}, {0xC7, 0x80}, {0xFC, 0x81}, {0xA3, 0x9C}, {0xDF, 0xE1}, {0xB0, 0xF8},
               {0xA0, 0xFF}, {0xBD, 0xAB}, {0xA7, 0x15}, {0xB6, 0x14}, {'A', 'A'},   {0x83, 0x9F}};
  for (auto c : exact) {
    char a[2] = {char(c.ansi), 0}, o[2];
    AnsiToOem(a, o);
    EXPECT_EQ((unsigned char)o[0], c.oem) << int(c.ansi);
    OemToAnsi(o, a);
    EXPECT_EQ((unsigned char)a[0], c.ansi) << "round trip " << int(c.ansi);
  }
  // Every character both sets have survives the round trip; the rest become a
  // look-alike and never a control character.
  int kept = 0;
  // The Buff calls take a length, so single characters need no NUL.
  for (int c = 1; c < 256; ++c) {
    char a = char(c), o, back;
    AnsiToOemBuff(&a, &o, 1);
    OemToAnsiBuff(&o, &back, 1);
    if (c >= 0x20 && c < 0x80) {
      EXPECT_EQ(back, a) << "ASCII is the same in both";
    }
    if (c >= 0x80 && back == a) ++kept;
    if (c >= 0x80) {
      EXPECT_TRUE((unsigned char)o >= 0x20 || o == 0x14 || o == 0x15) << c;
    }
  }
  EXPECT_GE(kept, 54) << "the accented letters and symbols 437 has";
  // Source and target are the same buffer, which works because each character becomes exactly one
  // byte. Even the ellipsis, 0x85, turns into a single dot.
  char look[] = "\xC0 \x93q\x94 \x85";
  AnsiToOem(look, look);
  EXPECT_STREQ(look, "A \"q\" .");
  // Code page 1252 has no line-drawing characters, so corners become plus signs and lines become a
  // dash or a bar.
  char box[] = "\xC9\xCD\xBB\xB3";
  OemToAnsi(box, box);
  EXPECT_STREQ(box, "+-+|");
}

// Halves move away from zero: 5 by -2 is -2.5 and gives -3, while 960 by 72 is 13.33 and gives 13.
// The product may exceed 32 bits as long as the quotient fits, as in 0x7FFFFFFF times 2 by 2. A
// zero divisor or a quotient that is too large gives -1: 46341 squared is 2147488281, just above
// the largest int. As -1 can also be a true quotient, it does not prove an error.
TEST(Arithmetic, MulDivRoundsHalfAwayFromZero) {
  struct Case {
    int a, b, c, want;
  } cases[] = {
      {1, 1, 2, 1},     {-1, 1, 2, -1},         {3, 1, 2, 2},          {-3, 1, 2, -2},
      {1, -1, 2, -1},   {-1, -1, 2, 1},         {5, 1, -2, -3},        {10, 96, 72, 13},
      {8, 120, 72, 13}, {7, 1, 3, 2},           {8, 1, 3, 3},          {0, 5, 7, 0},
      {1, 1, 0, -1},    {0x40000000, 4, 1, -1}, {46341, 46341, 1, -1}, {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
  };
  for (auto c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

}  // namespace
