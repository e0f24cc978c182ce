#include "views/servicehelp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "msgbase/alloc.h"
#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/records.h"
#include "views/sidefile.h"

LPHELPNODE lpFirstHelp, lpLastHelp;
BOOL fHelpListLoaded;
WORD wHelpListDate, wHelpListTime;

namespace {

constexpr const char* kListName = "helplist.dat";
constexpr const char* kDownloadName = "vabhelp.dat";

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

void ReadNode(LPVOID node, const BYTE* rec) { ReadHelpListRec(rec, &static_cast<LPHELPNODE>(node)->rec); }
void WriteNode(BYTE* rec, LPCVOID node) { WriteHelpListRec(rec, &static_cast<const HELPNODE*>(node)->rec); }
LPVOID NextNode(LPVOID node) { return node ? static_cast<LPHELPNODE>(node)->lpNext : lpFirstHelp; }
// A topic listed twice (an older merge) is kept once, with its file name.
BOOL AdoptNode(LPVOID p) {
  auto* n = static_cast<LPHELPNODE>(p);
  LPHELPNODE same = FindHelpTopic(n->rec.szTopic);
  if (same) {
    if (!same->rec.szHelpFile[0]) strcpy(same->rec.szHelpFile, n->rec.szHelpFile);
    return FALSE;
  }
  InsertSorted(n);
  return TRUE;
}

const SIDESTORE kStore = {kListName, FOLDER_VABHELP, HELPLISTREC_SIZE, sizeof(HELPNODE), ReadNode, AdoptNode, WriteNode,
                          NextNode,  FALSE};

// The topics of vabhelp.dat: every line after the three of its header that does not
// begin with "=", by its first word (at most 43 characters).
template <typename F>
void EachDownloadedTopic(const char* data, DWORD len, F each) {
  const char* p = data;
  const char* end = data + len;
  int line = 0;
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
      if (n && !each(topic)) return;
    }
    p = next;
  }
}

int CompareNodes(const void* a, const void* b) {
  return strcmp((*static_cast<const LPHELPNODE*>(a))->rec.szTopic, (*static_cast<const LPHELPNODE*>(b))->rec.szTopic);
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
    int r = LoadSideStore(&kStore, nullptr);
    // Damaged, unreadable or no memory: not loaded, so nothing is saved over it.
    if (r != SS_OK && r != SS_MISSING) return FALSE;
    if (r == SS_OK) {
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
  // The listed topics: those the list holds (found by search, so an old list that is
  // not sorted never makes a second node of a topic) and new nodes for the others.
  // Nothing changes in the list until helplist.dat is written.
  DWORD count = 0;
  EachDownloadedTopic(data, len, [&](const char*) { return ++count, true; });
  auto* listed = count ? static_cast<LPHELPNODE*>(AllocGlobalMem(count * sizeof(LPHELPNODE))) : nullptr;
  DWORD n = 0;
  bool ok = !count || listed;
  if (ok)
    EachDownloadedTopic(data, len, [&](const char* topic) {
      for (DWORD i = 0; i < n; ++i)
        if (strcmp(listed[i]->rec.szTopic, topic) == 0) return true;
      LPHELPNODE node = FindHelpTopic(topic);
      if (!node) {
        node = static_cast<LPHELPNODE>(AllocMem(sizeof(HELPNODE)));
        if (!node) return ok = false;
        CopyField(node->rec.szTopic, sizeof node->rec.szTopic, topic);
      }
      listed[n++] = node;
      return true;
    });
  FreeGlobalMem(data);
  if (ok) qsort(listed, n, sizeof *listed, CompareNodes);
  int r = ok ? SaveSideNodes(&kStore, reinterpret_cast<LPVOID const*>(listed), n) : SS_NOMEMORY;
  for (DWORD i = 0; i < n; ++i) {
    bool fresh = !listed[i]->lpPrev && !listed[i]->lpNext && lpFirstHelp != listed[i];
    if (!fresh) continue;
    // New topics join the list, in their sorted places, once they are written.
    if (r == SS_OK)
      InsertSorted(listed[i]);
    else
      FreeMem(listed[i]);
  }
  if (listed) FreeGlobalMem(listed);
  if (r != SS_OK) {
    ADDEVENTLOGITEM(LOG_ERROR | LOG_DISKIO, "helplist.dat cannot be written; vabhelp.dat kept");
    return FALSE;
  }
  // Topics the download no longer lists stay until the end of the program, but are
  // not written.
  fHelpListLoaded = TRUE;
  RememberListTime();
  TVDELETEFILE(kDownloadName, FOLDER_VABHELP);
  return TRUE;
}

BOOL SaveHelpList() {
  // A list that was not loaded would write part of the topics over the file.
  if (!fHelpListLoaded) return FALSE;
  return SaveSideStore(&kStore) == SS_OK;
}

BOOL HelpTopicFileName(LPCSTR topic, LPSTR out) {
  out[0] = 0;
  if (!topic || (!fHelpListLoaded && !LoadHelpList())) return FALSE;
  LPHELPNODE n = FindHelpTopic(topic);
  // A request holds 39 characters of a topic: a longer topic comes back cut so.
  if (!n && strlen(topic) == 39) {
    for (LPHELPNODE x = lpFirstHelp; x; x = x->lpNext) {
      if (strncmp(x->rec.szTopic, topic, 39) != 0) continue;
      if (n) return FALSE;  // two topics begin alike: no telling which one came
      n = x;
    }
  }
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
      if (lstrcmpi(x->rec.szHelpFile, base) == 0) used = true;
    if (used) continue;
    strcpy(n->rec.szHelpFile, base);
    SaveHelpList();
    strcpy(out, base);
    return TRUE;
  }
  return FALSE;
}
