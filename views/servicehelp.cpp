#include "servicehelp.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "alloc.h"
#include "eventlog.h"
#include "files.h"
#include "records.h"
#include "sidefile.h"

LPHELPNODE lpFirstHelp, lpLastHelp;
BOOL fHelpListLoaded;
WORD wHelpListDate, wHelpListTime;

namespace {

constexpr const char* kListName = "helplist.dat";
constexpr const char* kDownloadName = "vabhelp.dat";

void Unlink(LPHELPNODE n) {
  if (n->lpPrev)
    n->lpPrev->lpNext = n->lpNext;
  else
    lpFirstHelp = n->lpNext;
  if (n->lpNext)
    n->lpNext->lpPrev = n->lpPrev;
  else
    lpLastHelp = n->lpPrev;
  n->lpPrev = n->lpNext = nullptr;
}

void InsertBefore(LPHELPNODE at, LPHELPNODE n) {
  if (!at) {
    n->lpPrev = lpLastHelp;
    n->lpNext = nullptr;
    if (lpLastHelp)
      lpLastHelp->lpNext = n;
    else
      lpFirstHelp = n;
    lpLastHelp = n;
    return;
  }
  n->lpNext = at;
  n->lpPrev = at->lpPrev;
  if (at->lpPrev)
    at->lpPrev->lpNext = n;
  else
    lpFirstHelp = n;
  at->lpPrev = n;
}

// Into the list before the first topic that sorts at or after it (case-sensitive).
void InsertSorted(LPHELPNODE n) {
  if (lpLastHelp && strcmp(lpLastHelp->rec.szTopic, n->rec.szTopic) < 0) {
    InsertBefore(nullptr, n);
    return;
  }
  LPHELPNODE at = lpFirstHelp;
  while (at && strcmp(at->rec.szTopic, n->rec.szTopic) < 0) at = at->lpNext;
  InsertBefore(at, n);
}

void RememberListTime() {
  HFILE h = TVOPENFILE(kListName, FOLDER_VABHELP, OF_READ);
  if (h == HFILE_ERROR) return;
  TV_GETFILETIME(h, &wHelpListDate, &wHelpListTime);
  _lclose(h);
}

}  // namespace

void ReadHelpListRec(const BYTE* p, HELPLISTREC* r) {
  memcpy(r->szTopic, p, 44);
  r->szTopic[43] = 0;
  memcpy(r->szHelpFile, p + 44, 13);
  r->szHelpFile[12] = 0;
}

void WriteHelpListRec(BYTE* p, const HELPLISTREC* r) {
  memset(p, 0, HELPLISTREC_SIZE);
  PutText(p, r->szTopic, 43);
  PutText(p + 44, r->szHelpFile, 12);
}

void FreeHelpList() {
  for (LPHELPNODE n = lpFirstHelp; n;) {
    LPHELPNODE next = n->lpNext;
    FreeMem(n);
    n = next;
  }
  lpFirstHelp = lpLastHelp = nullptr;
  fHelpListLoaded = FALSE;
  wHelpListDate = wHelpListTime = 0;
}

LPHELPNODE FindHelpTopic(LPCSTR topic) {
  for (LPHELPNODE n = lpFirstHelp; n; n = n->lpNext)
    if (strcmp(n->rec.szTopic, topic) == 0) return n;
  return nullptr;
}

BOOL LoadHelpList() {
  if (!fHelpListLoaded) {
    DWORD len = 0;
    LPSTR data = ReadSideFile(kListName, FOLDER_VABHELP, &len);
    if (data) {
      if (len % HELPLISTREC_SIZE) {
        char text[80];
        snprintf(text, sizeof text, "helplist.dat damaged (%lu bytes); not read", (unsigned long)len);
        ADDEVENTLOGITEM(LOG_ERROR | LOG_DISKIO, text);
        FreeGlobalMem(data);
        return FALSE;
      }
      for (DWORD at = 0; at < len; at += HELPLISTREC_SIZE) {
        auto* n = static_cast<LPHELPNODE>(AllocMem(sizeof(HELPNODE)));
        if (!n) break;
        ReadHelpListRec(reinterpret_cast<const BYTE*>(data) + at, &n->rec);
        // A topic listed twice (an older merge) is kept once, with its file name.
        LPHELPNODE same = FindHelpTopic(n->rec.szTopic);
        if (same) {
          if (!same->rec.szHelpFile[0]) strcpy(same->rec.szHelpFile, n->rec.szHelpFile);
          FreeMem(n);
          continue;
        }
        InsertBefore(nullptr, n);
      }
      FreeGlobalMem(data);
      RememberListTime();
      if (!TVQUERYFILEEXISTS(kDownloadName, FOLDER_VABHELP)) {
        fHelpListLoaded = TRUE;
        return TRUE;
      }
    }
  } else if (!TVQUERYFILEEXISTS(kDownloadName, FOLDER_VABHELP)) {
    return TRUE;
  }
  return RebuildHelpList();
}

BOOL RebuildHelpList() {
  DWORD len = 0;
  LPSTR data = ReadSideFile(kDownloadName, FOLDER_VABHELP, &len);
  if (!data) return FALSE;
  // The new list, sorted; topics found by search, so an old list that is not sorted
  // never makes a second node of a topic.
  LPHELPNODE oldFirst = lpFirstHelp, oldLast = lpLastHelp;
  LPHELPNODE first = nullptr, last = nullptr;
  const char* p = data;
  const char* end = data + len;
  int line = 0;
  BOOL ok = TRUE;
  while (p < end) {
    const char* eol = static_cast<const char*>(memchr(p, '\n', (size_t)(end - p)));
    const char* next = eol ? eol + 1 : end;
    const char* stop = eol ? eol : end;
    if (stop > p && stop[-1] == '\r') --stop;
    if (++line > 3 && stop > p && *p != '=') {
      char topic[44];
      size_t n = 0;
      for (const char* q = p; q < stop && *q != ' ' && *q != '\t' && n < 43; ++q) topic[n++] = *q ? *q : ' ';
      topic[n] = 0;
      // Searched in the new list, then in the old one.
      lpFirstHelp = first;
      lpLastHelp = last;
      bool dup = FindHelpTopic(topic) != nullptr;
      lpFirstHelp = oldFirst;
      lpLastHelp = oldLast;
      if (n && !dup) {
        LPHELPNODE node = FindHelpTopic(topic);
        if (node) {
          Unlink(node);
          oldFirst = lpFirstHelp;
          oldLast = lpLastHelp;
        } else {
          node = static_cast<LPHELPNODE>(AllocMem(sizeof(HELPNODE)));
          if (!node) {
            ok = FALSE;
            break;
          }
          CopyField(node->rec.szTopic, sizeof node->rec.szTopic, topic);
        }
        lpFirstHelp = first;
        lpLastHelp = last;
        InsertSorted(node);
        first = lpFirstHelp;
        last = lpLastHelp;
        lpFirstHelp = oldFirst;
        lpLastHelp = oldLast;
      }
    }
    p = next;
  }
  FreeGlobalMem(data);
  // Topics the download no longer lists stay until the end of the program, in
  // their sorted places, but are not written.
  lpFirstHelp = first;
  lpLastHelp = last;
  BOOL written = ok && SaveHelpList();
  for (LPHELPNODE n = oldFirst; n;) {
    LPHELPNODE next = n->lpNext;
    n->lpPrev = n->lpNext = nullptr;
    InsertSorted(n);
    n = next;
  }
  if (!written) {
    ADDEVENTLOGITEM(LOG_ERROR | LOG_DISKIO, "helplist.dat cannot be written; vabhelp.dat kept");
    return FALSE;
  }
  fHelpListLoaded = TRUE;
  RememberListTime();
  TVDELETEFILE(kDownloadName, FOLDER_VABHELP);
  return TRUE;
}

BOOL SaveHelpList() {
  DWORD count = 0;
  for (LPHELPNODE n = lpFirstHelp; n; n = n->lpNext) ++count;
  auto* buf = static_cast<BYTE*>(AllocGlobalMem(count * HELPLISTREC_SIZE + 1));
  if (!buf) return FALSE;
  DWORD at = 0;
  for (LPHELPNODE n = lpFirstHelp; n; n = n->lpNext, at += HELPLISTREC_SIZE) WriteHelpListRec(buf + at, &n->rec);
  BOOL ok = WriteSideFile(kListName, FOLDER_VABHELP, reinterpret_cast<const char*>(buf), at);
  FreeGlobalMem(buf);
  return ok;
}

BOOL HelpTopicFileName(LPCSTR topic, LPSTR out) {
  out[0] = 0;
  if (!topic || (!fHelpListLoaded && !LoadHelpList())) return FALSE;
  LPHELPNODE n = FindHelpTopic(topic);
  if (!n) return FALSE;
  if (n->rec.szHelpFile[0] && IsSafeDosName(n->rec.szHelpFile)) {
    strcpy(out, n->rec.szHelpFile);
    return TRUE;
  }
  char c1 = topic[0], c2 = topic[0] ? topic[1] : 0;
  if (!IsFileNameChar((unsigned char)c1)) c1 = '_';
  if (!IsFileNameChar((unsigned char)c2)) c2 = '_';
  // Unique against the files and against the names already given: two topics
  // requested in one connection must not share a text file.
  for (unsigned k = 1000; k <= 65535; ++k) {
    char base[9], file[16];
    snprintf(base, sizeof base, "%c%c%u", c1, c2, k);
    snprintf(file, sizeof file, "%s.hlp", base);
    if (TVQUERYFILEEXISTS(file, FOLDER_VABHELP)) continue;
    bool used = false;
    for (LPHELPNODE x = lpFirstHelp; x && !used; x = x->lpNext)
      if (strcasecmp(x->rec.szHelpFile, base) == 0) used = true;
    if (used) continue;
    strcpy(n->rec.szHelpFile, base);
    SaveHelpList();
    strcpy(out, base);
    return TRUE;
  }
  return FALSE;
}
