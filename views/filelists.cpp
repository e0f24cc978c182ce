/*
 * Loads a topic's file list and hands it on line by line with each line's kind, and turns service
 * dates into text. ReadFileList gets the name from FileListName, formats the date on the first
 * line, then passes the further lines through ClassifyFileListLine to the callback until that
 * returns FALSE. FormatServiceDate rests on ParseServiceDate and leaves its text empty when year,
 * month or day came out as 0.
 */
#include "views/filelists.h"

#include <cstdio>
#include <cstring>

#include "msgbase/alloc.h"
#include "msgbase/dates.h"
#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "views/sidefile.h"

namespace {

const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}
unsigned Number(const char*& p, int* digits = nullptr) {
  unsigned v = 0;
  int n = 0;
  while (*p >= '0' && *p <= '9') {
    // Digits beyond the cap are still consumed but no longer added, so v stays below 10,000,000
    // and cannot overflow.
    if (v < 1000000) v = v * 10 + (unsigned)(*p - '0');
    ++p;
    ++n;
  }
  if (digits) *digits = n;
  return v;
}

}  // namespace

int LookupMonth(LPCSTR name, BOOL fAnyCase) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i)
    if ((fAnyCase ? lstrcmpi(name, kMonths[i]) : strcmp(name, kMonths[i])) == 0) return i + 1;
  return 0;
}

WORD ExpandYear(unsigned y) {
  if (y >= 100) return (WORD)(y > 0xFFFF ? 0xFFFF : y);
  return (WORD)(y < 80 ? 2000 + y : 1900 + y);
}

void ParseServiceDate(LPCSTR text, LPDATEREC d, LPTIMEREC t) {
  memset(d, 0, sizeof *d);
  memset(t, 0, sizeof *t);
  const char* p = SkipBlanks(text);
  char mon[4] = {0};
  int n = 0;
  while (*p && *p != ' ') {
    // Three letters are kept and the rest of the word is skipped, so "September" is looked up as
    // "Sep".
    if (n < 3) mon[n++] = *p;
    ++p;
  }
  if (!*p) return;
  WORD month = (WORD)LookupMonth(mon, FALSE);
  p = SkipBlanks(p);
  unsigned day = Number(p);
  p = SkipBlanks(p);
  unsigned hour = Number(p);
  if (*p == ':') ++p;
  unsigned minute = Number(p);
  p = SkipBlanks(p);
  int digits = 0;
  unsigned year = Number(p, &digits);
  d->wMonth = month;
  d->wDay = (WORD)(day > 31 ? 0 : day);
  d->wYear = digits ? ExpandYear(year) : 0;
  t->wHour = (WORD)(hour > 23 ? 0 : hour);
  t->wMinute = (WORD)(minute > 59 ? 0 : minute);
}

void FormatServiceDate(LPCSTR text, LPSTR out, size_t cbOut) {
  if (!cbOut) return;
  out[0] = 0;
  DATEREC d;
  TIMEREC t;
  ParseServiceDate(text, &d, &t);
  if (!d.wYear || !d.wMonth || !d.wDay) return;
  DATEREC full;
  // The parser fills in just day, month and year, so the long date is made from a record rebuilt
  // out of the packed date.
  UnpackDate(PackDate(&d), &full);
  char date[DATE_TEXT_MAX * 2], time[TIME_TEXT_MAX * 2];
  FormatLongDate(&full, date);
  FormatTime(&t, time);
  snprintf(out, cbOut, "%s at %s", date, time);
}

int ClassifyFileListLine(LPCSTR line) {
  if (!line || !*line) return FLK_TEXT;
  if (*line == ' ' || *line == '\t') return FLK_CONTINUATION;
  const char* p = line;
  while (*p && *p != ' ' && *p != '\t') {
    if (*p != '.' && !IsFileNameChar((unsigned char)*p)) return FLK_TEXT;
    ++p;
  }
  p = SkipBlanks(p);
  if (!(*p >= '0' && *p <= '9')) return FLK_TEXT;
  while (*p >= '0' && *p <= '9') ++p;
  // The digits must end the word: "A.ZIP 120 Tools" is an entry, "A.ZIP 12K" is text.
  return (*p == 0 || *p == ' ' || *p == '\t') ? FLK_ENTRY : FLK_TEXT;
}

void FileListName(HTOPIC t, LPSTR out) {
  char base[9];
  GetTopicFileName(t, base);
  snprintf(out, 13, "%.8s.FLS", base);
}

BOOL ReadFileList(HTOPIC t, LPSTR date, size_t cbDate, BOOL (*fn)(void*, int, LPCSTR), void* user) {
  if (date && cbDate) date[0] = 0;
  char name[13];
  FileListName(t, name);
  DWORD len = 0;
  LPSTR data = ReadSideFile(name, FOLDER_FLIST, &len);
  if (!data) return FALSE;
  char line[99];
  bool first = true;
  for (DWORD at = 0; at < len;) {
    DWORD n = 0;
    while (at < len && data[at] != '\n') {
      char c = data[at++];
      if (c == '\r') continue;
      // A line is cut to 98 characters while its rest is still consumed; a NUL becomes a blank, as
      // it would end the string early.
      if (n < sizeof line - 1) line[n++] = c ? c : ' ';
    }
    if (at < len) ++at;
    line[n] = 0;
    if (first) {
      first = false;
      // The first word of the date line is skipped; the date starts after it.
      const char* p = SkipBlanks(line);
      while (*p && *p != ' ') ++p;
      if (date) FormatServiceDate(p, date, cbDate);
      continue;
    }
    if (fn && !fn(user, ClassifyFileListLine(line), line)) break;
  }
  FreeGlobalMem(data);
  return TRUE;
}
