/*
 * Writes a schedule as one line of text in the INI file and turns such a line back into numbers.
 * CREATESCHEDULE checks the key and the type and joins the pieces as given; ranges are tested in
 * ParseScheduleEntry. The reading helpers move one shared pointer forward, so their calls must
 * follow the order of the written format.
 */
#include "scheduler.h"

#include <cctype>
#include <cstring>

#include "msgbase/intl.h"
#include "msgbase/texts.h"

WORD WINAPI CREATESCHEDULE(LPCSTR lpszKey, WORD nType, LPCSTR lpsz1, LPCSTR lpsz2, LPCSTR lpsz3) {
  if (!lpszKey) return 0;
  switch (nType) {
    case SCHED_WINDOW:
      FormatText(szScratch, sizeof szScratch, "0,%s-%s", lpsz1 ? lpsz1 : "", lpsz2 ? lpsz2 : "");
      break;
    case SCHED_DAYS:
      FormatText(szScratch, sizeof szScratch, "1,%s,%s-%s", lpsz1 ? lpsz1 : "", lpsz2 ? lpsz2 : "", lpsz3 ? lpsz3 : "");
      break;
    case SCHED_ONCE:
      FormatText(szScratch, sizeof szScratch, "2,%s-%s", lpsz1 ? lpsz1 : "", lpsz2 ? lpsz2 : "");
      break;
    default:
      return 0;
  }
  WritePrivateProfileString(SCHEDULE_SECTION, lpszKey, szScratch, szIniFile);
  WriteIniInt(SCHEDULE_SECTION, "Init", 1, szIniFile);
  return 1;
}

// The number of digits decides, not the value: "05" gives 2005, while "0005" stays 5.
int ScheduleYear(int nYear, int cDigits) {
  if (cDigits > 2) return nYear;
  return nYear < 80 ? 2000 + nYear : 1900 + nYear;
}

namespace {

// The digits at p as far as they go; cDigits tells how many there were.
int ReadDigits(LPCSTR& p, int& cDigits) {
  int v = 0;
  cDigits = 0;
  while (std::isdigit((unsigned char)*p)) {
    // Further digits are counted but not added, so v stays below 1000000 and cannot overflow.
    if (v < 100000) v = v * 10 + (*p - '0');
    ++p;
    ++cDigits;
  }
  return v;
}

// A missing separator is no error here. "0830" still fails in ReadTime, since the hour takes all
// four digits and leaves none for the minutes.
void Skip(LPCSTR& p, char ch) {
  if (*p == ch) ++p;
}

bool ReadTime(LPCSTR& p, int& nMinute) {
  int c1, c2;
  int h = ReadDigits(p, c1);
  Skip(p, ':');
  int m = ReadDigits(p, c2);
  nMinute = h * 60 + m;
  return c1 && c2 && h < 24 && m < 60;
}

}  // namespace

BOOL ParseScheduleEntry(LPCSTR lpszValue, SCHEDULEINFO* lpInfo) {
  if (!lpszValue || !lpInfo || std::strlen(lpszValue) < 2 || lpszValue[1] != ',') return FALSE;
  std::memset(lpInfo, 0, sizeof *lpInfo);
  lpInfo->nKind = lpszValue[0] - '0';
  LPCSTR p = lpszValue + 2;
  switch (lpInfo->nKind) {
    case SCHED_DAYS: {
      static const char szDays[] = "SMTWTFS";
      for (int i = 0; i < 7; ++i) {
        if (!p[i]) return FALSE;
        // A day is marked by its own letter in its own place: "S-T-T--" sets bits 0, 2 and 4,
        // which makes 21.
        if (p[i] == szDays[i]) lpInfo->wDays |= WORD(1u << i);
      }
      p += 7;
      Skip(p, ',');
    }
      [[fallthrough]];
    case SCHED_WINDOW: {
      bool ok = ReadTime(p, lpInfo->nFromMinute);
      Skip(p, '-');
      return ok && ReadTime(p, lpInfo->nToMinute);
    }
    case SCHED_ONCE: {
      int c1, c2, c3;
      lpInfo->nDay = ReadDigits(p, c1);
      Skip(p, '/');
      lpInfo->nMonth = ReadDigits(p, c2);
      Skip(p, '/');
      int y = ReadDigits(p, c3);
      lpInfo->nYear = ScheduleYear(y, c3);
      Skip(p, '-');
      bool ok =
          c1 && c2 && c3 && lpInfo->nDay >= 1 && lpInfo->nDay <= 31 && lpInfo->nMonth >= 1 && lpInfo->nMonth <= 12;
      return ok && ReadTime(p, lpInfo->nAtMinute);
    }
    default:
      return FALSE;
  }
}
