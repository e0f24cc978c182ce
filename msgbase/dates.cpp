/*
 * Converts dates and times between field records and packed 16-bit words, and renders the records
 * as text. Date pictures are interpreted in FormatDateN and times are laid out in FormatTimeWith;
 * both write through Out, which keeps the result terminated and within its buffer. The wrappers
 * above them fetch the user's settings and, given a null output, return a static buffer that the
 * next such call overwrites. Day names come from the record's wDayOfWeek, which GetToday and
 * UnpackDate fill, so a hand-built record needs it set first.
 */
#include "dates.h"

#include "intl.h"

#include <win/crt.h>

#include <cstdio>
#include <cstring>

const char* const aszDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const aszMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

namespace {

char szDateBuf[DATE_TEXT_MAX];
char szTimeBuf[TIME_TEXT_MAX];

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int MonthLength(int y, int m) {
  static const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Unpacked months can be 0 or 13-15; they count as 31 days rather than index outside the table.
  if (m < 1 || m > 12) return 31;
  return m == 2 && IsLeap(y) ? 29 : len[m - 1];
}

// Names of corrupt dates (month 0, 13-15) must not index past the tables.
const char* MonthName(int m) { return m >= 1 && m <= 12 ? aszMonthNames[m - 1] : "?"; }
const char* DayName(int d) { return d >= 0 && d <= 6 ? aszDayNames[d] : "?"; }

// Appends to a bounded output; the text is cut where the buffer ends.
struct Out {
  char* p;
  size_t cap;
  size_t len = 0;
  void Put(const char* s, size_t n) {
    if (cap == 0) return;
    // One byte is kept for the terminator, and len never passes cap - 1, so the subtraction cannot
    // wrap.
    size_t room = cap - 1 - len;
    if (n > room) n = room;
    memcpy(p + len, s, n);
    len += n;
    p[len] = 0;
  }
  void Put(const char* s) { Put(s, strlen(s)); }
  void Fmt(const char* fmt, int v) {
    char t[16];
    snprintf(t, sizeof t, fmt, v);
    Put(t);
  }
};

}  // namespace

// Zeller's congruence, shifted by one so that Sunday is 0. January and February count as months 13
// and 14 of the year before: 1 January 2000 becomes month 13 of 1999, the sum is 258, and 258 % 7
// = 6, Saturday.
int DayOfWeek(int y, int m, int d) {
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  int K = y % 100, J = y / 100;
  int h = (d + (26 * (m + 1)) / 10 + K + K / 4 + J / 4 + 5 * J - 1) % 7;
  return h < 0 ? h + 7 : h;
}

// Today and now come from the platform's clock, so tests can set them.
void GetToday(LPDATEREC lpDate) {
  struct dosdate_t d;
  _dos_getdate(&d);
  lpDate->wYear = (WORD)d.year;
  lpDate->wMonth = d.month;
  lpDate->wDay = d.day;
  lpDate->wDayOfWeek = d.dayofweek;
}

WORD GetTodayPacked() {
  DATEREC d;
  GetToday(&d);
  return PackDate(&d);
}

WORD GetNowPacked() {
  struct dostime_t t;
  _dos_gettime(&t);
  TIMEREC r{t.hour, t.minute, t.second, 0};
  return PackTime(&r);
}

// Seven bits of years since 1980, four of month, five of day: 15 March 2000 gives 20 << 9 | 3 << 5
// | 15 = 0x286F. Later dates give larger words.
WORD PackDate(const DATEREC* d) {
  int y = d->wYear;
  if (y < 1980) y = 1980;
  if (y > 2107) y = 2107;
  return (WORD)(((y - 1980) << 9) | ((d->wMonth & 0x0F) << 5) | (d->wDay & 0x1F));
}

void UnpackDate(WORD w, LPDATEREC d) {
  d->wYear = (WORD)(1980 + (w >> 9));
  d->wMonth = (WORD)((w >> 5) & 0x0F);
  d->wDay = (WORD)(w & 0x1F);
  // The packed word holds no weekday, so it is worked out again here.
  d->wDayOfWeek = (WORD)DayOfWeek(d->wYear, d->wMonth, d->wDay);
}

// Seconds are halved to fit five bits, so an odd second is lost: 59 comes back as 58.
WORD PackTime(const TIMEREC* t) {
  return (WORD)(((t->wHour & 0x1F) << 11) | ((t->wMinute & 0x3F) << 5) | ((t->wSecond / 2) & 0x1F));
}

void UnpackTime(WORD w, LPTIMEREC t) {
  t->wHour = (WORD)(w >> 11);
  t->wMinute = (WORD)((w >> 5) & 0x3F);
  t->wSecond = (WORD)((w & 0x1F) * 2);
  t->wReserved = 0;
}

// Steps one day at a time, so the cost grows with n; zero leaves the date as it is.
void AddDays(LPDATEREC d, int16_t n) {
  int y = d->wYear, m = d->wMonth, day = d->wDay;
  for (; n > 0; --n) {
    if (day < MonthLength(y, m)) {
      ++day;
    } else {
      day = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  for (; n < 0; ++n) {
    if (day > 1) {
      --day;
    } else {
      if (--m < 1) {
        m = 12;
        --y;
      }
      // The length is that of the month just entered, so this follows the step back: 1 March 2000
      // less a day is 29 February.
      day = MonthLength(y, m);
    }
  }
  d->wYear = (WORD)y;
  d->wMonth = (WORD)m;
  d->wDay = (WORD)day;
}

LPSTR FormatDateN(const DATEREC* d, LPSTR lpszOut, size_t cbOut, LPCSTR pic) {
  Out o{lpszOut, cbOut};
  if (cbOut) lpszOut[0] = 0;
  bool literal = false;
  for (const char* p = pic; *p;) {
    char c = *p;
    if (c == '\'') {
      literal = !literal;
      ++p;
      continue;
    }
    // Between single quotes, d, m, y and double quotes are plain text.
    if (literal) {
      o.Put(p, 1);
      ++p;
      continue;
    }
    if (c == 'd' || c == 'm' || c == 'y') {
      size_t run = 0;
      while (p[run] == c) ++run;
      p += run;
      if (c == 'y') {
        // Only a run of exactly two shortens the year: 2005 gives 05 for yy, and 2005 for any
        // other run.
        if (run == 2)
          o.Fmt("%02d", d->wYear % 100);
        else
          o.Fmt("%d", d->wYear);
        continue;
      }
      int v = c == 'd' ? d->wDay : d->wMonth;
      const char* name = c == 'd' ? DayName(d->wDayOfWeek) : MonthName(d->wMonth);
      if (run == 1)
        o.Fmt("%d", v);
      else if (run == 2)
        o.Fmt("%02d", v);
      else if (run == 3)
        o.Put(name, strnlen(name, 3));
      else
        o.Put(name);
      continue;
    }
    if (c == '"') {
      const char* q = strchr(p + 1, '"');
      // Without a closing quote the rest of the picture is literal, and p then stops on the
      // terminator.
      size_t n = q ? (size_t)(q - p - 1) : strlen(p + 1);
      o.Put(p + 1, n);
      p += 1 + n + (q ? 1 : 0);
      continue;
    }
    o.Put(p, 1);
    ++p;
  }
  return lpszOut;
}

LPSTR FormatDate(const DATEREC* d, LPSTR lpszOut, LPCSTR pic) {
  return FormatDateN(d, lpszOut ? lpszOut : szDateBuf, DATE_TEXT_MAX, pic);
}

namespace {
LPSTR FormatWithKey(const DATEREC* d, LPSTR out, const char* key, const char* def) {
  char pic[20];
  GetIntlString(key, def, pic, sizeof pic);
  // FormatDateN knows only lower-case letters, so a setting such as dd/MM/yyyy is lowered first.
  for (char* p = pic; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = (char)(*p - 'A' + 'a');
  return FormatDate(d, out, pic);
}
}  // namespace

LPSTR FormatLongDate(const DATEREC* d, LPSTR out) { return FormatWithKey(d, out, "sLongDate", "dd mmmm yyyy"); }
LPSTR FormatShortDate(const DATEREC* d, LPSTR out) { return FormatWithKey(d, out, "sShortDate", "dd/mm/yy"); }

LPSTR FormatTimeWith(const TIMEREC* t, const TIMEFORMAT* f, LPSTR out, size_t cb) {
  Out o{out, cb};
  if (cb) out[0] = 0;
  char buf[64];
  int h = t->wHour;
  if (f->iTime == 1) {
    snprintf(buf, sizeof buf, f->iTLZero ? "%02d%s%02d%s%02d" : "%d%s%02d%s%02d", h, f->sTime, t->wMinute, f->sTime,
             t->wSecond);
  } else {
    if (h > 12) h -= 12;
    snprintf(buf, sizeof buf, f->iTLZero ? "%02d%s%02d" : "%d%s%02d", h, f->sTime, t->wMinute);
  }
  o.Put(buf);
  // With both suffixes empty, no trailing blank is written.
  if (f->s1159[0] || f->s2359[0]) {
    o.Put(" ");
    o.Put(t->wHour < 12 ? f->s1159 : f->s2359);
  }
  return out;
}

// Gathers the settings into a local record, so FormatTimeWith depends only on its arguments.
LPSTR FormatTime(const TIMEREC* t, LPSTR out) {
  TIMEFORMAT f;
  f.iTime = GetIntlInt("iTime", 1);
  f.iTLZero = GetIntlInt("iTLZero", 0);
  GetIntlString("sTime", ":", f.sTime, sizeof f.sTime);
  GetIntlString("s2359", "pm", f.s2359, sizeof f.s2359);
  GetIntlString("s1159", "am", f.s1159, sizeof f.s1159);
  return FormatTimeWith(t, &f, out ? out : szTimeBuf, TIME_TEXT_MAX);
}
