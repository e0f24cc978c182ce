// The event log: a bounded history, newest first in memory, oldest first in
// event.log of the data directory.
//
//   ADDEVENTLOGITEM(LOG_ERROR | LOG_COMMS, "Carrier lost");
//
// A kind is one category bit (LOG_DATABASE ... LOG_MAINTENANCE) ORed with one type bit
// (LOG_WARNING, LOG_ERROR, LOG_MESSAGE); both must be allowed by the user's settings
// for the entry to be kept. Texts are cut at 79 characters.
#pragma once

#include <tivor.h>

struct EVENTLOGNODE {
  EVENTLOGNODE FAR* lpOlder;
  EVENTLOGNODE FAR* lpNewer;
  EVENTLOGREC rec;
};

extern EVENTLOGNODE FAR* lpNewestEntry;
extern EVENTLOGNODE FAR* lpOldestEntry;
extern WORD wEventCount;
extern WORD wEventLimit;    // [Settings] eventlogmax, 1-30000
extern WORD wEventAllowed;  // [Settings] eventlogallowed
extern BOOL fEventLogLoaded;

constexpr WORD EVENTLOG_DEFAULT_LIMIT = 100;
constexpr WORD EVENTLOG_MAX_LIMIT = 30000;
constexpr WORD EVENTLOG_DEFAULT_ALLOWED = 0x701F;

// ADDEVENTLOGITEM with a printf-style text, cut to the log's width.
void AddEventLogLine(WORD wKind, LPCSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));

BOOL LoadEventLog(HWND hwndOwner);
BOOL AppendEventRecord(const EVENTLOGREC* lpRec);
// Brings event.log in line with memory; 1 written (or deleted when empty).
BOOL WriteEventLog();
// Frees every entry and deletes event.log.
BOOL ClearEventLog();
// Writes the entries newest first as text lines "%c %s %s %s"; 1 when all were written.
BOOL SaveEventLogAs(LPCSTR lpszPath);
// What the Options dialog applies: the limit (1-30000) and the kinds recorded, kept
// in [Settings] eventlogmax and eventlogallowed. 0 when the limit is out of range
// (nothing changes). A lower limit takes effect at the next entry.
BOOL SetEventLogOptions(WORD wAllowed, int nLimit);
// Forgets the log in memory (a change of data directory, tests).
void ResetEventLog();
