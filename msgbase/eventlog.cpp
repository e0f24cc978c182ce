// event.log is appended to while it matches memory; it is rewritten whole, through
// a temporary file, only when old entries fall off the end or it no longer matches.
#include "eventlog.h"

#include "alloc.h"
#include "dates.h"
#include "files.h"
#include "intl.h"
#include "records.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

// Both ends are null together when the log is empty; lpOlder leads from the newest entry to the
// oldest, lpNewer the other way.
EVENTLOGNODE FAR* lpNewestEntry;
EVENTLOGNODE FAR* lpOldestEntry;
WORD wEventCount;
WORD wEventLimit = EVENTLOG_DEFAULT_LIMIT;
WORD wEventAllowed = EVENTLOG_DEFAULT_ALLOWED;
BOOL fEventLogLoaded;

namespace {

const char kLogName[] = "event.log";
const char kTempName[] = "event.tmp";

WORD wOnDisk;   // records event.log holds, when fInSync
bool fInSync;   // event.log holds exactly the entries in memory, oldest first
// Forces a rewrite, because appending cannot remove records from the front of the file.
bool fDropped;  // entries fell off since the last write

void FreeAll() {
  for (EVENTLOGNODE* p = lpNewestEntry; p;) {
    EVENTLOGNODE* older = p->lpOlder;
    FreeMem(p);
    p = older;
  }
  lpNewestEntry = lpOldestEntry = nullptr;
  wEventCount = 0;
}

// Writes the whole list to the temporary file and swaps it in, so event.log keeps its old content
// until the new one is complete. An empty list deletes the file instead.
bool RewriteFile() {
  if (!lpOldestEntry) {
    TVDELETEFILE(kLogName, FOLDER_DATA);
    // Asks whether the file is gone rather than whether the delete worked, so a log that never
    // existed counts as success.
    bool gone = !TVQUERYFILEEXISTS(kLogName, FOLDER_DATA);
    if (gone) wOnDisk = 0;
    return gone;
  }
  HFILE h = TVCREATEFILE(kTempName, FOLDER_DATA, 0);
  if (h == HFILE_ERROR) return false;
  std::vector<BYTE> buf;
  buf.reserve((size_t)wEventCount * EVENTLOGREC_SIZE);
  for (EVENTLOGNODE* p = lpOldestEntry; p; p = p->lpNewer) {
    size_t at = buf.size();
    buf.resize(at + EVENTLOGREC_SIZE);
    WriteEventLogRec(buf.data() + at, &p->rec);
  }
  bool ok = WriteAll(h, buf.data(), (DWORD)buf.size());
  // The call stands before "&& ok" here and in the next line, so the handle is closed even after a
  // failed write.
  ok = _commit(h) == 0 && ok;
  ok = _lclose(h) != HFILE_ERROR && ok;
  char tmp[PATH_MAX_DOS], dat[PATH_MAX_DOS];
  MakeFolderPath(tmp, sizeof tmp, kTempName, FOLDER_DATA);
  MakeFolderPath(dat, sizeof dat, kLogName, FOLDER_DATA);
  if (!ok || !ReplaceFileSafely(tmp, dat)) {
    TVDELETEFILE(kTempName, FOLDER_DATA);
    return false;
  }
  wOnDisk = wEventCount;
  return true;
}

// Adds only the newest entry to the end of the file; a false return makes WriteEventLog fall back
// to the rewrite.
bool AppendNewest() {
  HFILE h = TVOPENFILE(kLogName, FOLDER_DATA, OF_WRITE);
  if (h == HFILE_ERROR) {
    // A missing file is normal only while no records are expected in it; otherwise the older
    // entries would be lost from disk.
    if (wOnDisk != 0) return false;
    h = TVCREATEFILE(kLogName, FOLDER_DATA, 0);
    if (h == HFILE_ERROR) return false;
  }
  BYTE rec[EVENTLOGREC_SIZE];
  WriteEventLogRec(rec, &lpNewestEntry->rec);
  LONG end = _llseek(h, 0, 2);
  // The length must match the expected record count, or something else has changed the file and
  // appending would leave it out of step with memory.
  bool ok = end == (LONG)wOnDisk * (LONG)EVENTLOGREC_SIZE && WriteAll(h, rec, sizeof rec);
  ok = _lclose(h) != HFILE_ERROR && ok;
  if (ok) ++wOnDisk;
  return ok;
}

}  // namespace

// Copies the record into a new node at the newest end and drops the oldest ones over the limit. It
// changes memory only; the caller writes the file.
BOOL AppendEventRecord(const EVENTLOGREC* lpRec) {
  auto* n = static_cast<EVENTLOGNODE*>(AllocMem(sizeof(EVENTLOGNODE)));
  if (!n) return FALSE;
  n->rec = *lpRec;
  n->rec.szText[sizeof n->rec.szText - 1] = 0;
  ++wEventCount;
  // The new entry is already counted but not yet linked, so it is never the one dropped. With a
  // limit of 100 and 100 entries the count becomes 101 and one goes; after the limit was lowered
  // to 50, 51 go.
  while (wEventCount > wEventLimit && lpOldestEntry) {
    EVENTLOGNODE* old = lpOldestEntry;
    lpOldestEntry = old->lpNewer;
    if (lpOldestEntry)
      lpOldestEntry->lpOlder = nullptr;
    else
      lpNewestEntry = nullptr;
    FreeMem(old);
    --wEventCount;
    fDropped = true;
  }
  n->lpOlder = lpNewestEntry;
  n->lpNewer = nullptr;
  if (lpNewestEntry) lpNewestEntry->lpNewer = n;
  lpNewestEntry = n;
  if (!lpOldestEntry) lpOldestEntry = n;
  return TRUE;
}

// Reads the settings, then the file. It returns 0 when there is no event.log, but the log is then
// empty and ready for use.
BOOL LoadEventLog(HWND) {
  FreeAll();
  int limit = GetIniInt("Settings", "eventlogmax", EVENTLOG_DEFAULT_LIMIT);
  if (limit < 1) limit = 1;
  if (limit > EVENTLOG_MAX_LIMIT) limit = EVENTLOG_MAX_LIMIT;
  wEventLimit = (WORD)limit;
  wEventAllowed = (WORD)GetIniInt("Settings", "eventlogallowed", EVENTLOG_DEFAULT_ALLOWED);
  // Set before the file is opened, so a missing file does not cause a new load at every entry.
  fEventLogLoaded = TRUE;
  fDropped = false;
  wOnDisk = 0;
  fInSync = true;
  HFILE h = TVOPENFILE(kLogName, FOLDER_DATA, OF_READ);
  if (h == HFILE_ERROR) return FALSE;
  LONG size = _llseek(h, 0, 2);
  _llseek(h, 0, 0);
  std::vector<BYTE> buf(size > 0 ? (size_t)size : 0);
  long got = buf.empty() ? 0 : ReadAll(h, buf.data(), (DWORD)buf.size());
  _lclose(h);
  if (got < 0) got = 0;
  // Whole records only; a partial one at the end is left out. The file is oldest first, so
  // appending in file order leaves the last record as the newest.
  size_t whole = (size_t)got / EVENTLOGREC_SIZE;
  for (size_t i = 0; i < whole; ++i) {
    EVENTLOGREC r;
    ReadEventLogRec(buf.data() + i * EVENTLOGREC_SIZE, &r);
    AppendEventRecord(&r);
  }
  // A torn last record or entries beyond the limit: the next write rewrites the file.
  fInSync = !fDropped && (size_t)got == whole * EVENTLOGREC_SIZE && got == size;
  wOnDisk = fInSync ? wEventCount : 0;
  return TRUE;
}

BOOL WriteEventLog() {
  bool ok;
  // Appending fits only when memory holds exactly one entry more than the file. Once the log is
  // full, each new entry pushes one out and the file is rewritten.
  if (fInSync && !fDropped && lpNewestEntry && wOnDisk + 1 == wEventCount)
    ok = AppendNewest();
  else
    ok = RewriteFile();
  if (!ok) ok = RewriteFile();
  // After a failure the next write goes through RewriteFile, which also saves the entries missed
  // now.
  fInSync = ok;
  if (ok) fDropped = false;
  return ok ? TRUE : FALSE;
}

void AddEventLogLine(WORD wKind, LPCSTR lpszFormat, ...) {
  char text[160];
  va_list ap;
  va_start(ap, lpszFormat);
  vsnprintf(text, sizeof text, lpszFormat, ap);
  va_end(ap);
  ADDEVENTLOGITEM(wKind, text);
}

extern "C" BOOL WINAPI ADDEVENTLOGITEM(WORD wKind, LPCSTR lpszText) {
  if (!fEventLogLoaded) LoadEventLog(0);
  // The kind needs an allowed category bit and an allowed type bit: LOG_ERROR | LOG_COMMS is
  // refused when either of the two is switched off. A refused entry returns 0, as a failed one
  // does.
  if (!(wKind & wEventAllowed & LOG_CATEGORIES) || !(wKind & wEventAllowed & LOG_TYPES)) return FALSE;
  EVENTLOGREC r;
  memset(&r, 0, sizeof r);
  r.wDate = GetTodayPacked();
  r.wTime = GetNowPacked();
  r.wKind = wKind;
  CopyField(r.szText, sizeof r.szText, lpszText);
  if (!AppendEventRecord(&r)) return FALSE;
  return WriteEventLog();
}

// Copies one entry to lpRec and returns its position, counted from 0 at the newest, or -1. Mode 0
// takes the newest, 1 the oldest, 2 the entry at n, and 3 the first from n onwards that matches.
extern "C" int WINAPI GETNEXTEVENTLOGITEM(int nMode, int n, LPEVENTLOGREC lpRec) {
  if (!fEventLogLoaded) LoadEventLog(0);
  if (!lpNewestEntry) return -1;
  switch (nMode) {
    case 0:
      *lpRec = lpNewestEntry->rec;
      return 0;
    case 1:
      *lpRec = lpOldestEntry->rec;
      return wEventCount - 1;
    case 2: {
      int i = 0;
      EVENTLOGNODE* p = lpNewestEntry;
      for (; p && i < n; ++i) p = p->lpOlder;
      if (!p) return -1;
      *lpRec = p->rec;
      return i;
    }
    case 3: {
      // In mode 3 lpRec also carries the input: the wanted bits, of which one shared bit is
      // enough. To go on, a caller passes the returned position plus 1.
      WORD want = lpRec->wKind;
      int i = 0;
      EVENTLOGNODE* p = lpNewestEntry;
      for (; p && i < n; ++i) p = p->lpOlder;
      for (; p; p = p->lpOlder, ++i) {
        if (p->rec.wKind & want) {
          *lpRec = p->rec;
          return i;
        }
      }
      return -1;
    }
    default:
      return -1;
  }
}

// The list is freed first, which makes RewriteFile take its deleting branch.
BOOL ClearEventLog() {
  FreeAll();
  fDropped = false;
  BOOL ok = RewriteFile();
  fInSync = ok;
  return ok;
}

BOOL SaveEventLogAs(LPCSTR path) {
  OFSTRUCT of;
  HFILE h = OpenFile(path, &of, OF_CREATE | OF_WRITE);
  if (h == HFILE_ERROR) return FALSE;
  bool ok = true;
  for (EVENTLOGNODE* p = lpNewestEntry; p && ok; p = p->lpOlder) {
    DATEREC d;
    TIMEREC t;
    UnpackDate(p->rec.wDate, &d);
    UnpackTime(p->rec.wTime, &t);
    char date[DATE_TEXT_MAX], time[TIME_TEXT_MAX], line[256];
    FormatShortDate(&d, date);
    FormatTime(&t, time);
    // The error bit wins over the warning bit; a kind with neither is shown as M.
    char c = (p->rec.wKind & LOG_ERROR) ? 'E' : (p->rec.wKind & LOG_WARNING) ? 'W' : 'M';
    int len = snprintf(line, sizeof line, "%c %s %s %s\r\n", c, date, time, p->rec.szText);
    ok = WriteAll(h, line, (DWORD)len);
  }
  ok = _lclose(h) != HFILE_ERROR && ok;
  return ok ? TRUE : FALSE;
}

BOOL SetEventLogOptions(WORD wAllowed, int nLimit) {
  if (nLimit < 1 || nLimit > EVENTLOG_MAX_LIMIT) return FALSE;
  // Loading sets both values from the settings file, so it must come before the new ones are
  // stored.
  if (!fEventLogLoaded) LoadEventLog(0);
  wEventAllowed = wAllowed;
  wEventLimit = (WORD)nLimit;
  char t[8];
  snprintf(t, sizeof t, "%d", nLimit);
  WritePrivateProfileString("Settings", "eventlogmax", t, szIniFile);
  snprintf(t, sizeof t, "%u", (unsigned)wAllowed);
  WritePrivateProfileString("Settings", "eventlogallowed", t, szIniFile);
  return TRUE;
}

// Leaves event.log alone; with the loaded flag cleared, the next entry or query reads it again.
void ResetEventLog() {
  FreeAll();
  fEventLogLoaded = FALSE;
  fInSync = false;
  fDropped = false;
  wOnDisk = 0;
}
