// Scheduler entries: named time windows and one-off times that add-ons keep in
// the private INI file's Scheduler section. The program stores them only.
#pragma once

#include <windows.h>

#define SCHEDULE_SECTION "Scheduler"
#define SCHEDULE_ENTRY_MAX 39

#define SCHED_WINDOW 0 /* "0,hh:mm-hh:mm": any day */
#define SCHED_DAYS 1   /* "1,SMTWTFS,hh:mm-hh:mm": the days marked */
#define SCHED_ONCE 2   /* "2,dd/mm/yyyy-hh:mm": once */

// An entry as a reader sees it.
typedef struct tagSCHEDULEINFO {
  int nKind;
  WORD wDays;       // bit 0 Sunday ... bit 6 Saturday (kind 1)
  int nFromMinute;  // minutes after midnight (kinds 0 and 1)
  int nToMinute;
  int nDay, nMonth, nYear;  // kind 2; the year with its century
  int nAtMinute;            // kind 2
} SCHEDULEINFO;

WIN_BEGIN_DECLS
WORD WINAPI CREATESCHEDULE(LPCSTR lpszKey, WORD nType, LPCSTR lpsz1, LPCSTR lpsz2, LPCSTR lpsz3);
WIN_END_DECLS

// Reads an entry's value; FALSE when the kind is unknown or the text is not one.
BOOL ParseScheduleEntry(LPCSTR lpszValue, SCHEDULEINFO* lpInfo);
// A year as written: two digits fall into 1980-2079, longer ones are kept.
int ScheduleYear(int nYear, int cDigits);
