// Text in code page 1252: formatting, the lstr* family, case and the OEM set.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kernel/codepage.h"
#include "win/kernel.h"

namespace platform::kernel {
namespace {

namespace cp = platform::kernel::cp;

// Output bounded at the Windows limit.
class Out {
 public:
  // limit counts the terminator and must be at least 1, or End() would write outside the buffer;
  // Format() checks this beforehand.
  Out(char* buf, int limit) : buf_(buf), limit_(limit) {}
  void Put(char c) {
    // Characters that do not fit are dropped silently, with one byte kept for the terminator: a
    // limit of 5 stores 4 characters.
    if (n_ < limit_ - 1) buf_[n_++] = c;
  }
  // A negative count writes nothing, so PutField can pass its padding unchecked when the text is
  // wider than the field.
  void Repeat(char c, int count) {
    while (count-- > 0) Put(c);
  }
  // Returns the characters stored, not the length the full text would have had.
  int End() {
    buf_[n_] = 0;
    return n_;
  }

 private:
  char* buf_;
  int limit_;
  int n_ = 0;
};

struct Conversion {
  bool left = false, zero = false, alt = false;
  int width = 0;
  // -1 means none was given, which differs from an explicit 0.
  int precision = -1;
  char size = 0;  // 'h', 'l' or 0
};

// Zero padding goes between prefix and body, blanks outside both. With width 6, prefix "-" and
// body "42", the results are "-42   ", "-00042" and "   -42" for left, zero and default.
void PutField(Out& out, const Conversion& s, const char* prefix, const char* body, int bodyLen) {
  int prefixLen = int(std::strlen(prefix));
  int pad = s.width - prefixLen - bodyLen;
  if (s.left) {
    for (const char* p = prefix; *p; ++p) out.Put(*p);
    for (int i = 0; i < bodyLen; ++i) out.Put(body[i]);
    out.Repeat(' ', pad);
  } else if (s.zero) {
    for (const char* p = prefix; *p; ++p) out.Put(*p);
    out.Repeat('0', pad);
    for (int i = 0; i < bodyLen; ++i) out.Put(body[i]);
  } else {
    out.Repeat(' ', pad);
    for (const char* p = prefix; *p; ++p) out.Put(*p);
    for (int i = 0; i < bodyLen; ++i) out.Put(body[i]);
  }
}

// ap is a reference so that the argument taken here is also consumed for the caller. s is a copy,
// since the zero flag may be changed below.
void PutNumber(Out& out, Conversion s, char conv, va_list& ap) {
  bool negative = false;
  uint32_t v;
  if (conv == 'd' || conv == 'i') {
    int32_t x = va_arg(ap, int);
    if (s.size == 'h') x = int16_t(x);
    negative = x < 0;
    // Negated as unsigned, because -2147483648 has no positive int counterpart; this way it yields
    // 2147483648.
    v = negative ? uint32_t(0) - uint32_t(x) : uint32_t(x);
  } else {
    v = uint32_t(va_arg(ap, unsigned int));
    if (s.size == 'h') v = uint16_t(v);
  }
  const unsigned base = (conv == 'x' || conv == 'X') ? 16 : 10;
  const char* digits = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  char tmp[16];
  int n = 0;
  // Digits come out lowest first and are reversed into body below. The loop runs at least once, so
  // 0 still gives one digit.
  do {
    tmp[n++] = digits[v % base];
    v /= base;
  } while (v);
  // An explicit precision of 0 prints the value 0 as no digits at all.
  if (s.precision == 0 && n == 1 && tmp[0] == '0') n = 0;
  char body[48];
  int len = 0;
  // The cap of 32 zeros protects body: with at most 10 digits after them, no more than 42 of its
  // 48 bytes are used.
  for (int i = n; i < s.precision && len < 32; ++i) body[len++] = '0';
  while (n) body[len++] = tmp[--n];
  const char* prefix = negative ? "-" : "";
  // No 0x prefix is added when the body is empty or a lone 0.
  if (s.alt && base == 16 && len && !(len == 1 && body[0] == '0')) prefix = conv == 'X' ? "0X" : "0x";
  // A precision overrides the zero flag, so %08.3d of 5 gives five blanks and 005.
  if (s.precision >= 0) s.zero = false;
  PutField(out, s, prefix, body, len);
}

}  // namespace
}  // namespace platform::kernel

using namespace platform::kernel;

extern "C" {

static int Format(LPSTR lpszOut, int limit, LPCSTR lpszFormat, va_list args) {
  if (!lpszOut || limit <= 0) return 0;
  // A larger limit from the caller is still cut to WSPRINTF_LIMIT.
  Out out(lpszOut, std::min(limit, WSPRINTF_LIMIT));
  if (!lpszFormat) return out.End();
  va_list ap;
  // Works on a copy, leaving the caller's list unconsumed. Where va_list is an array type, the
  // parameter is really a pointer and could not bind to PutNumber's va_list&.
  va_copy(ap, args);
  for (const char* f = lpszFormat; *f; ++f) {
    if (*f != '%') {
      out.Put(*f);
      continue;
    }
    const char* start = f++;
    Conversion s;
    for (;; ++f) {
      if (*f == '-')
        s.left = true;
      else if (*f == '0')
        s.zero = true;
      else if (*f == '#')
        s.alt = true;
      else
        break;
    }
    if (s.left) s.zero = false;
    while (*f >= '0' && *f <= '9') s.width = std::min(s.width * 10 + (*f++ - '0'), WSPRINTF_LIMIT);
    // A dot without digits means precision 0.
    if (*f == '.') {
      s.precision = 0;
      ++f;
      while (*f >= '0' && *f <= '9') s.precision = std::min(s.precision * 10 + (*f++ - '0'), WSPRINTF_LIMIT);
    }
    // Setting bit 0x20 turns L and H into lower case, so PutNumber has one spelling to test.
    if (*f == 'l' || *f == 'L' || *f == 'h' || *f == 'H') s.size = char(*f++ | 0x20);
    switch (*f) {
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
        PutNumber(out, s, *f, ap);
        break;
      case 'c': {
        char c = char(va_arg(ap, int));
        PutField(out, s, "", &c, 1);
        break;
      }
      case 's': {
        const char* str = va_arg(ap, const char*);
        if (!str) str = "(null)";
        // The precision is tested along with the terminator and bounds the field; %.3s of "HELLO"
        // prints HEL.
        int len = 0;
        while (str[len] && (s.precision < 0 || len < s.precision) && len < WSPRINTF_LIMIT) ++len;
        PutField(out, s, "", str, len);
        break;
      }
      case 0:  // a lone '%' at the end
        for (const char* p = start; *p; ++p) out.Put(*p);
        // Steps back so that the loop's own ++f lands on the terminator again and ends the loop,
        // not beyond it.
        --f;
        break;
      // An unknown conversion prints its own character and takes no argument; this is also how %%
      // gives a single %.
      default:
        out.Put(*f);
        break;
    }
  }
  va_end(ap);
  return out.End();
}

WINAPI_EXPORT int wvsprintf(LPSTR lpszOut, LPCSTR lpszFormat, va_list args) {
  return Format(lpszOut, WSPRINTF_LIMIT, lpszFormat, args);
}

WINAPI_EXPORT int wvnsprintf(LPSTR lpszOut, int cchLimitIn, LPCSTR lpszFormat, va_list args) {
  return Format(lpszOut, cchLimitIn, lpszFormat, args);
}

WINAPI_EXPORT int wnsprintf(LPSTR lpszOut, int cchLimitIn, LPCSTR lpszFormat, ...) {
  va_list ap;
  va_start(ap, lpszFormat);
  int n = Format(lpszOut, cchLimitIn, lpszFormat, ap);
  va_end(ap);
  return n;
}

WINAPI_EXPORT int wsprintf(LPSTR lpszOut, LPCSTR lpszFormat, ...) {
  va_list ap;
  va_start(ap, lpszFormat);
  int n = wvsprintf(lpszOut, lpszFormat, ap);
  va_end(ap);
  return n;
}

WINAPI_EXPORT LPSTR lstrcpy(LPSTR lpszDest, LPCSTR lpszSrc) {
  if (!lpszDest) return nullptr;
  if (!lpszSrc) lpszSrc = "";
  // memmove allows the two strings to overlap; the + 1 brings the terminator along.
  std::memmove(lpszDest, lpszSrc, std::strlen(lpszSrc) + 1);
  return lpszDest;
}

WINAPI_EXPORT LPSTR lstrcpyn(LPSTR lpszDest, LPCSTR lpszSrc, int cchCopy) {
  if (!lpszDest || cchCopy <= 0) return lpszDest;
  if (!lpszSrc) lpszSrc = "";
  // cchCopy includes the terminator, so 4 with "HELLO" gives "HEL". strnlen reads no further than
  // that, so a longer source need not be terminated.
  size_t n = strnlen(lpszSrc, size_t(cchCopy - 1));
  std::memmove(lpszDest, lpszSrc, n);
  lpszDest[n] = 0;
  return lpszDest;
}

WINAPI_EXPORT LPSTR lstrcat(LPSTR lpszDest, LPCSTR lpszSrc) {
  if (!lpszDest) return nullptr;
  // Both lengths are measured before any byte moves, so appending a string to itself works.
  if (lpszSrc) std::memmove(lpszDest + std::strlen(lpszDest), lpszSrc, std::strlen(lpszSrc) + 1);
  return lpszDest;
}

WINAPI_EXPORT int lstrlen(LPCSTR lpsz) { return lpsz ? int(std::strlen(lpsz)) : 0; }

WINAPI_EXPORT int lstrcmp(LPCSTR lpsz1, LPCSTR lpsz2) {
  return cp::Compare(lpsz1 ? lpsz1 : "", lpsz2 ? lpsz2 : "", false);
}

WINAPI_EXPORT int lstrcmpi(LPCSTR lpsz1, LPCSTR lpsz2) {
  return cp::Compare(lpsz1 ? lpsz1 : "", lpsz2 ? lpsz2 : "", true);
}

WINAPI_EXPORT LPSTR AnsiUpper(LPSTR lpsz) {
  // A value too small to be a pointer is a single character in the low byte, and its converted
  // form comes back the same way. Null also lands here and is not dereferenced.
  if (IS_INTRESOURCE(lpsz)) return reinterpret_cast<LPSTR>(uintptr_t(cp::Upper(uint8_t(uintptr_t(lpsz)))));
  for (char* p = lpsz; *p; ++p) *p = char(cp::Upper(uint8_t(*p)));
  return lpsz;
}

WINAPI_EXPORT LPSTR AnsiLower(LPSTR lpsz) {
  if (IS_INTRESOURCE(lpsz)) return reinterpret_cast<LPSTR>(uintptr_t(cp::Lower(uint8_t(uintptr_t(lpsz)))));
  for (char* p = lpsz; *p; ++p) *p = char(cp::Lower(uint8_t(*p)));
  return lpsz;
}

// Goes by count alone: a NUL inside the buffer does not stop it.
WINAPI_EXPORT UINT AnsiUpperBuff(LPSTR lpsz, UINT cb) {
  if (!lpsz) return 0;
  for (UINT i = 0; i < cb; ++i) lpsz[i] = char(cp::Upper(uint8_t(lpsz[i])));
  return cb;
}

WINAPI_EXPORT UINT AnsiLowerBuff(LPSTR lpsz, UINT cb) {
  if (!lpsz) return 0;
  for (UINT i = 0; i < cb; ++i) lpsz[i] = char(cp::Lower(uint8_t(lpsz[i])));
  return cb;
}

WINAPI_EXPORT LPSTR AnsiNext(LPCSTR lpchCurrentChar) {
  if (!lpchCurrentChar) return nullptr;
  // Stays put on the terminator, so a loop cannot step past the end.
  return const_cast<LPSTR>(*lpchCurrentChar ? lpchCurrentChar + 1 : lpchCurrentChar);
}

WINAPI_EXPORT LPSTR AnsiPrev(LPCSTR lpchStart, LPCSTR lpchCurrentChar) {
  if (!lpchStart || !lpchCurrentChar) return const_cast<LPSTR>(lpchCurrentChar);
  // Does not go back beyond the start of the string.
  return const_cast<LPSTR>(lpchCurrentChar > lpchStart ? lpchCurrentChar - 1 : lpchStart);
}

WINAPI_EXPORT void AnsiToOemBuff(LPCSTR lpszWindowsStr, LPSTR lpszOemStr, UINT cb) {
  if (!lpszWindowsStr || !lpszOemStr) return;
  for (UINT i = 0; i < cb; ++i) lpszOemStr[i] = char(cp::AnsiToOem(uint8_t(lpszWindowsStr[i])));
}

WINAPI_EXPORT void OemToAnsiBuff(LPCSTR lpszOemStr, LPSTR lpszWindowsStr, UINT cb) {
  if (!lpszOemStr || !lpszWindowsStr) return;
  for (UINT i = 0; i < cb; ++i) lpszWindowsStr[i] = char(cp::OemToAnsi(uint8_t(lpszOemStr[i])));
}

WINAPI_EXPORT void AnsiToOem(LPCSTR lpszWindowsStr, LPSTR lpszOemStr) {
  if (!lpszWindowsStr || !lpszOemStr) return;
  size_t n = std::strlen(lpszWindowsStr);
  // i runs up to and including n, so the terminator is converted and stored too. Each byte is read
  // before its own slot is written, so both pointers may name the same buffer.
  for (size_t i = 0; i <= n; ++i) lpszOemStr[i] = char(cp::AnsiToOem(uint8_t(lpszWindowsStr[i])));
}

WINAPI_EXPORT void OemToAnsi(LPCSTR lpszOemStr, LPSTR lpszWindowsStr) {
  if (!lpszOemStr || !lpszWindowsStr) return;
  size_t n = std::strlen(lpszOemStr);
  for (size_t i = 0; i <= n; ++i) lpszWindowsStr[i] = char(cp::OemToAnsi(uint8_t(lpszOemStr[i])));
}

// The cast matters where char is signed: a code such as 0xE9 would otherwise turn negative.
WINAPI_EXPORT BOOL IsCharAlpha(char chTest) { return cp::IsAlpha(uint8_t(chTest)); }
WINAPI_EXPORT BOOL IsCharAlphaNumeric(char chTest) {
  return cp::IsAlpha(uint8_t(chTest)) || cp::IsDigit(uint8_t(chTest));
}
WINAPI_EXPORT BOOL IsCharUpper(char chTest) { return cp::IsUpper(uint8_t(chTest)); }
WINAPI_EXPORT BOOL IsCharLower(char chTest) { return cp::IsLower(uint8_t(chTest)); }

WINAPI_EXPORT int MulDiv(int nMultiplicand, int nMultiplier, int nDivisor) {
  if (nDivisor == 0) return -1;
  // The product of two ints always fits in 64 bits, so only the quotient needs a range check.
  int64_t num = int64_t(nMultiplicand) * nMultiplier;
  int64_t den = nDivisor;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  // Adding half the divisor rounds to nearest, with halves going away from zero: 7 * 1 / 2 gives 4
  // and -7 * 1 / 2 gives -4. The divisor was made positive above so that one formula serves both
  // signs.
  int64_t q = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
  // -1 reports overflow as well as division by zero, and it can also be a genuine result.
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return int(q);
}

}  // extern "C"
