// Reading dialog templates and font base units.
#include <cstring>

#include "tvdm_internal.h"

// Reads little-endian numbers and strings from a dialog template, and measures a font's base
// units. Each read advances pos; the first one past cb sets fBad, after which every read gives
// zero or an empty string, so a caller may check fBad once at the end.
BYTE TrByte(TEMPLATEREADER* tr) {
  if (tr->fBad || tr->pos + 1 > tr->cb) {
    tr->fBad = TRUE;
    return 0;
  }
  return tr->lpb[tr->pos++];
}

// Low byte first: 0x34, 0x12 gives 0x1234.
WORD TrWord(TEMPLATEREADER* tr) {
  WORD lo = TrByte(tr);
  WORD hi = TrByte(tr);
  return WORD(lo | (hi << 8));
}

DWORD TrDword(TEMPLATEREADER* tr) {
  DWORD lo = TrWord(tr);
  DWORD hi = TrWord(tr);
  return lo | (hi << 16);
}

LPCSTR TrString(TEMPLATEREADER* tr, WORD* pwOrd) {
  if (pwOrd) *pwOrd = 0;
  if (tr->fBad || tr->pos >= tr->cb) {
    tr->fBad = TRUE;
    return "";
  }
  if (tr->lpb[tr->pos] == 0xFF) {
    tr->pos++;
    WORD w = TrWord(tr);
    if (pwOrd) *pwOrd = w;
    return "";
  }
  const void* end = memchr(tr->lpb + tr->pos, 0, tr->cb - tr->pos);
  if (!end) {
    tr->fBad = TRUE;
    return "";
  }
  // The result points into the template, which must outlive it.
  LPCSTR lpsz = (LPCSTR)(tr->lpb + tr->pos);
  tr->pos = DWORD((const BYTE*)end - tr->lpb) + 1;
  return lpsz;
}

void FontBaseUnits(HFONT hfont, int* pcx, int* pcy) {
  static const char szLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  HDC hdc = GetDC(0);
  HGDIOBJ hOld = SelectObject(hdc, hfont);
  DWORD dwExt = GetTextExtent(hdc, szLetters, 52);
  TEXTMETRIC tm;
  memset(&tm, 0, sizeof(tm));
  GetTextMetrics(hdc, &tm);
  SelectObject(hdc, hOld);
  ReleaseDC(0, hdc);
  *pcx = LOWORD(dwExt) / 52;
  *pcy = tm.tmHeight;
  // A font that measures nothing would divide by zero in every layout.
  if (*pcx < 1) *pcx = 1;
  if (*pcy < 1) *pcy = 1;
}
