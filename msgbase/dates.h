// Dates and times: the packed DOS forms of the files and the user's country formats.
#pragma once

#include <tivor.h>

#include <cstddef>

void GetToday(LPDATEREC lpDate);
WORD GetTodayPacked();
WORD GetNowPacked();
// Years outside 1980-2107 are clamped so that the bit fields never wrap.
WORD PackDate(const DATEREC* lpDate);
void UnpackDate(WORD wPacked, LPDATEREC lpDate);
WORD PackTime(const TIMEREC* lpTime);
void UnpackTime(WORD wPacked, LPTIMEREC lpTime);
void AddDays(LPDATEREC lpDate, int16_t nDays);
int DayOfWeek(int nYear, int nMonth, int nDay);

// Output buffers hold DATE_TEXT_MAX bytes at least; a null buffer selects the static
// one of its kind. The output is cut to fit whatever the picture asks for.
constexpr size_t DATE_TEXT_MAX = 40;
constexpr size_t TIME_TEXT_MAX = 40;
LPSTR FormatDate(const DATEREC* lpDate, LPSTR lpszOut, LPCSTR lpszPicture);
LPSTR FormatDateN(const DATEREC* lpDate, LPSTR lpszOut, size_t cbOut, LPCSTR lpszPicture);
LPSTR FormatLongDate(const DATEREC* lpDate, LPSTR lpszOut);
LPSTR FormatShortDate(const DATEREC* lpDate, LPSTR lpszOut);
LPSTR FormatTime(const TIMEREC* lpTime, LPSTR lpszOut);

// The time format's settings, as WIN.INI's intl section gives them.
struct TIMEFORMAT {
  int iTime;    // 1: 24-hour clock
  int iTLZero;  // leading zero on the hour
  char sTime[10];
  char s1159[10];
  char s2359[10];
};
LPSTR FormatTimeWith(const TIMEREC* lpTime, const TIMEFORMAT* lpFmt, LPSTR lpszOut, size_t cbOut);

extern const char* const aszDayNames[7];
extern const char* const aszMonthNames[12];
