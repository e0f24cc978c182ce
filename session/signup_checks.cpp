// The sign-up's checks of what the user typed and of what the service offers.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "msgbase/dates.h"
#include "session/signup.h"

namespace {

struct CARDRULE {
  int nDigits1, nDigits2;  // allowed lengths (the second 0 when one only)
  const char* aszPrefix[3];
};

const CARDRULE aCardRules[CARD_TYPES] = {
    {16, 0, {"5", nullptr, nullptr}},  // 51-55, checked below
    {13, 16, {"4", nullptr, nullptr}},
    {14, 0, {"30", "36", "38"}},
    {15, 0, {"34", "37", nullptr}},
};

// The published mod-10 check over all digits.
BOOL LuhnValid(const char* lpszDigits, int n) {
  int nSum = 0;
  for (int i = 0; i < n; ++i) {
    int d = lpszDigits[n - 1 - i] - '0';
    if (i % 2 == 1) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    nSum += d;
  }
  return nSum % 10 == 0;
}

const char* SkipBlanks(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

// A decimal number of 1 to nMax digits; null when there is none.
const char* ReadNumber(const char* p, int nMax, int* lpnValue, int* lpnDigits) {
  int n = 0, v = 0;
  while (isdigit((unsigned char)*p)) {
    if (++n > nMax) return nullptr;
    v = v * 10 + (*p++ - '0');
  }
  if (n == 0) return nullptr;
  *lpnValue = v;
  *lpnDigits = n;
  return p;
}

}  // namespace

BOOL IsValidCardNumber(WORD wType, LPCSTR lpszNumber) {
  if (wType >= CARD_TYPES || !lpszNumber) return FALSE;
  const CARDRULE& r = aCardRules[wType];
  char szDigits[21];
  int n = 0;
  for (const char* p = lpszNumber; *p; ++p) {
    if (*p == ' ') continue;
    if (!isdigit((unsigned char)*p)) return FALSE;
    if (n >= (int)sizeof szDigits - 1) return FALSE;
    szDigits[n++] = *p;
  }
  szDigits[n] = 0;
  if (n != r.nDigits1 && n != r.nDigits2) return FALSE;
  BOOL fPrefix = FALSE;
  if (wType == CARD_ACCESS) {
    fPrefix = szDigits[0] == '5' && szDigits[1] >= '1' && szDigits[1] <= '5';
  } else {
    for (const char* pre : r.aszPrefix)
      if (pre && strncmp(szDigits, pre, strlen(pre)) == 0) fPrefix = TRUE;
  }
  return fPrefix && LuhnValid(szDigits, n);
}

namespace {

// Month and full year of "mm/yy" (20yy) or "mm/yyyy", blanks allowed around the parts.
BOOL ParseExpiry(LPCSTR lpszExpiry, int* lpnMonth, int* lpnYear) {
  if (!lpszExpiry) return FALSE;
  int nM, nY, nMDigits, nYDigits;
  const char* p = SkipBlanks(lpszExpiry);
  if (!(p = ReadNumber(p, 2, &nM, &nMDigits))) return FALSE;
  p = SkipBlanks(p);
  if (*p++ != '/') return FALSE;
  p = SkipBlanks(p);
  if (!(p = ReadNumber(p, 4, &nY, &nYDigits))) return FALSE;
  if (*SkipBlanks(p)) return FALSE;
  if (nM < 1 || nM > 12) return FALSE;
  // Cards are printed mm/yy: a two-digit year is this century's.
  if (nYDigits <= 2)
    nY += 2000;
  else if (nYDigits != 4)
    return FALSE;
  *lpnMonth = nM;
  *lpnYear = nY;
  return TRUE;
}

}  // namespace

BOOL IsValidExpiryAt(LPCSTR lpszExpiry, int nYear, int nMonth) {
  int nM, nY;
  if (!ParseExpiry(lpszExpiry, &nM, &nY)) return FALSE;
  return nY > nYear || (nY == nYear && nM >= nMonth);
}

BOOL NormaliseExpiry(LPCSTR lpszExpiry, LPSTR lpszOut) {
  int nM, nY;
  if (!ParseExpiry(lpszExpiry, &nM, &nY)) return FALSE;
  snprintf(lpszOut, 6, "%02u/%02u", unsigned(nM) % 100u, unsigned(nY) % 100u);
  return TRUE;
}

BOOL IsValidExpiry(LPCSTR lpszExpiry) {
  DATEREC d;
  GetToday(&d);
  return IsValidExpiryAt(lpszExpiry, d.wYear, d.wMonth);
}

BOOL IsValidOfferedNickname(LPCSTR lpszNickname) {
  size_t n = lpszNickname ? strlen(lpszNickname) : 0;
  if (n == 0 || n > 14 || !isalnum((unsigned char)lpszNickname[0])) return FALSE;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = (unsigned char)lpszNickname[i];
    if (c >= 0x80 || !(isalnum(c) || c == '_' || c == '-' || c == '.')) return FALSE;
  }
  return TRUE;
}
