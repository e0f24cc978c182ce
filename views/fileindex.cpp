/*
 * Turns the text report INDEX.REP into a list of categories and one file of fixed-size hit records
 * for each searched category, and reads both back. ParseIndexReport walks the report line by line,
 * finds or adds categories, gathers packed records in memory and writes them when a section ends;
 * then it saves the list and tells the index window. The categories are a global linked list that
 * has to be loaded before it can be saved. Hit files have no header, so a record is reached by its
 * number times the record size.
 */
#include "views/fileindex.h"
#include "views/upcalls.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "msgbase/alloc.h"
#include "msgbase/buffile.h"
#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "msgbase/records.h"
#include "views/filelists.h"
#include "views/fileindexwnd.h"
#include "views/findtext.h"
#include "views/sidefile.h"

LPINDEXCATNODE lpFirstIndexCat, lpLastIndexCat;
BOOL fIndexCatsLoaded;
VIEWSHOST ViewsHost;

namespace {

constexpr const char* kCatFile = "platform.idx";

// Numbers are stored low byte first and put together byte by byte, so a field may lie at an odd
// offset: 34 12 (hex) reads as 0x1234.
WORD GetW(const BYTE* p) { return (WORD)(p[0] | p[1] << 8); }
void PutW(BYTE* p, WORD w) {
  p[0] = (BYTE)w;
  p[1] = (BYTE)(w >> 8);
}
DWORD GetD(const BYTE* p) { return (DWORD)GetW(p) | (DWORD)GetW(p + 2) << 16; }
void PutD(BYTE* p, DWORD d) {
  PutW(p, (WORD)d);
  PutW(p + 2, (WORD)(d >> 16));
}

bool IsSpace(char c) { return c && isspace((unsigned char)c); }
const char* SkipSpace(const char* p) {
  while (IsSpace(*p)) ++p;
  return p;
}
// Moves p past the digits and reports through any whether there were some, which tells a real 0
// from a missing number.
DWORD Number(const char*& p, bool* any) {
  unsigned long long v = 0;
  *any = false;
  while (*p >= '0' && *p <= '9') {
    // Once the value reaches the DWORD limit further digits are consumed but not added, so v
    // cannot overflow its 64 bits and a huge number comes back as 0xFFFFFFFF.
    if (v < 0xFFFFFFFFull) v = v * 10 + (unsigned)(*p - '0');
    ++p;
    *any = true;
  }
  return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)v;
}

// Derives the hit count from the file length; a trailing partial record is dropped, so 300 bytes
// give 2 records.
WORD HitsOf(const char* base) {
  char name[16];
  snprintf(name, sizeof name, "%s.IXN", base);
  HFILE h = TVOPENFILE(name, FOLDER_INDEX, OF_READ);
  if (h == HFILE_ERROR) return 0;
  LONG size = _llseek(h, 0, 2);
  _lclose(h);
  DWORD n = size > 0 ? (DWORD)size / INDEXHITREC_SIZE : 0;
  return (WORD)(n > 0xFFFF ? 0xFFFF : n);
}

void AppendCat(LPINDEXCATNODE n) {
  n->lpNext = nullptr;
  if (lpLastIndexCat)
    lpLastIndexCat->lpNext = n;
  else
    lpFirstIndexCat = n;
  lpLastIndexCat = n;
}

void ReadNode(LPVOID node, const BYTE* rec) { ReadIndexCatRec(rec, &static_cast<LPINDEXCATNODE>(node)->rec); }
void WriteNode(BYTE* rec, LPCVOID node) { WriteIndexCatRec(rec, &static_cast<const INDEXCATNODE*>(node)->rec); }
LPVOID NextNode(LPVOID node) { return node ? static_cast<LPINDEXCATNODE>(node)->lpNext : lpFirstIndexCat; }
// The hit count is not part of the stored record and is worked out anew at every load. The name
// read from disk is checked before it is used to open a file; a refused one counts as 0 hits.
BOOL AdoptNode(LPVOID p) {
  auto* n = static_cast<LPINDEXCATNODE>(p);
  n->wHits = IsSafeDosName(n->rec.szHitFile) ? HitsOf(n->rec.szHitFile) : 0;
  AppendCat(n);
  return TRUE;
}

const SIDESTORE kStore = {
    kCatFile, FOLDER_INDEX, INDEXCATREC_SIZE, sizeof(INDEXCATNODE), ReadNode, AdoptNode, WriteNode, NextNode, FALSE};

}  // namespace

void ReadIndexCatRec(const BYTE* p, INDEXCATREC* r) {
  memcpy(r->szCategory, p, 40);
  // The last byte is forced to 0 because the file may hold a text that fills its whole field.
  r->szCategory[39] = 0;
  memcpy(r->szHitFile, p + 40, 9);
  r->szHitFile[8] = 0;
}
void WriteIndexCatRec(BYTE* p, const INDEXCATREC* r) {
  memset(p, 0, INDEXCATREC_SIZE);
  PutText(p, r->szCategory, 39);
  PutText(p + 40, r->szHitFile, 8);
}
// The packed layout is number at 0, size at 2, file at 6, description at 21 and four date words
// from 141, together 149 bytes. WriteIndexHitRec and the search in FindIndexHit use the same
// offsets and must change with it.
void ReadIndexHitRec(const BYTE* p, INDEXHITREC* r) {
  r->wNumber = GetW(p);
  r->dwSize = GetD(p + 2);
  memcpy(r->szFile, p + 6, 15);
  r->szFile[14] = 0;
  memcpy(r->szDescription, p + 21, 120);
  r->szDescription[119] = 0;
  r->date.wYear = GetW(p + 141);
  r->date.wMonth = GetW(p + 143);
  r->date.wDay = GetW(p + 145);
  r->date.wDayOfWeek = GetW(p + 147);
}
void WriteIndexHitRec(BYTE* p, const INDEXHITREC* r) {
  // Cleared first, so that bytes behind a short text do not carry over what the caller's buffer
  // held.
  memset(p, 0, INDEXHITREC_SIZE);
  PutW(p, r->wNumber);
  PutD(p + 2, r->dwSize);
  PutText(p + 6, r->szFile, 14);
  PutText(p + 21, r->szDescription, 119);
  PutW(p + 141, r->date.wYear);
  PutW(p + 143, r->date.wMonth);
  PutW(p + 145, r->date.wDay);
  PutW(p + 147, r->date.wDayOfWeek);
}

void FreeIndexCategories() {
  for (LPINDEXCATNODE n = lpFirstIndexCat; n;) {
    LPINDEXCATNODE next = n->lpNext;
    FreeMem(n);
    n = next;
  }
  lpFirstIndexCat = lpLastIndexCat = nullptr;
  fIndexCatsLoaded = FALSE;
}

// Frees the present nodes first, so a node pointer kept from before this call is no longer valid.
WORD LoadIndexCategories() {
  FreeIndexCategories();
  DWORD count = 0;
  int r = LoadSideStore(&kStore, &count);
  // A missing or damaged list starts empty (a damaged one is logged); no memory or a
  // failed read refuse, so that no save replaces the list with part of it.
  if (r == SS_NOMEMORY || r == SS_READ) return 0;
  fIndexCatsLoaded = TRUE;
  return r == SS_OK ? (WORD)(count > 0xFFFF ? 0xFFFF : count) : 0;
}

BOOL SaveIndexCategories() {
  if (!fIndexCatsLoaded) return FALSE;
  return SaveSideStore(&kStore) == SS_OK;
}

LPINDEXCATNODE FindIndexCategory(LPCSTR name) {
  for (LPINDEXCATNODE n = lpFirstIndexCat; n; n = n->lpNext)
    if (lstrcmpi(n->rec.szCategory, name) == 0) return n;
  return nullptr;
}

LPINDEXCATNODE AddIndexCategory(LPCSTR name) {
  // A known name, in whatever case, gives back its node, so a repeated category keeps its one hit
  // file.
  LPINDEXCATNODE n = FindIndexCategory(name);
  if (n) return n;
  n = static_cast<LPINDEXCATNODE>(AllocMem(sizeof(INDEXCATNODE)));
  if (!n) return nullptr;
  CopyField(n->rec.szCategory, sizeof n->rec.szCategory, name);
  if (!MakeUniqueFileName(n->rec.szCategory, "IXN", TRUE, n->rec.szHitFile, FOLDER_INDEX)) {
    FreeMem(n);
    return nullptr;
  }
  // Linked only after it has a hit file name; the failure path above can therefore free the node
  // without unlinking it.
  AppendCat(n);
  return n;
}

// Fields are separated by white space: "12 FOO.ZIP 34567 5 11 94 Some text" gives number 12, the
// file, size 34567, day 5, month 11, year 94 for ExpandYear, and the rest as description.
BOOL ParseIndexHit(LPCSTR line, INDEXHITREC* r) {
  memset(r, 0, sizeof *r);
  const char* p = SkipSpace(line);
  if (!*p) return FALSE;
  bool any;
  DWORD number = Number(p, &any);
  r->wNumber = (WORD)(number > 0xFFFF ? 0xFFFF : number);
  p = SkipSpace(p);
  size_t n = 0;
  while (*p && !IsSpace(*p)) {
    // A longer name is cut at 14 characters but still read to its end, so that the size is looked
    // for in the right place.
    if (n < 14) r->szFile[n++] = *p;
    ++p;
  }
  p = SkipSpace(p);
  r->dwSize = Number(p, &any);
  p = SkipSpace(p);
  bool d1, d2, d3;
  DWORD day = Number(p, &d1);
  p = SkipSpace(p);
  DWORD month = Number(p, &d2);
  p = SkipSpace(p);
  DWORD year = Number(p, &d3);
  p = SkipSpace(p);
  CopyField(r->szDescription, sizeof r->szDescription, p);
  // Only a whole, possible date is kept: a partial one would show as a wrong date.
  if (d1 && d2 && d3 && day >= 1 && day <= 31 && month >= 1 && month <= 12) {
    r->date.wDay = (WORD)day;
    r->date.wMonth = (WORD)month;
    r->date.wYear = ExpandYear(year);
  }
  return TRUE;
}

BOOL ParseIndexReport(LPCSTR dir) {
  char path[PATH_MAX_DOS];
  snprintf(path, sizeof path, "%s\\INDEX.REP", dir);
  HFILE h = _lopen(path, OF_READ);
  if (h == HFILE_ERROR) return FALSE;
  LPBUFFILE bf = OpenBufFile(h, 0);
  if (!bf) {
    // Without a buffer the handle still has to be closed here; later exits close through
    // CloseBufFile.
    _lclose(h);
    return FALSE;
  }
  CloseIndexHitFile();  // its file is about to be replaced
  if (!fIndexCatsLoaded) LoadIndexCategories();
  // The categories could not be read: the report waits for the next time.
  if (!fIndexCatsLoaded) {
    CloseBufFile(bf);
    return FALSE;
  }
  // The category whose section is being read; while it is null, hit lines are ignored.
  LPINDEXCATNODE current = nullptr;
  std::string hits;
  int categoriesLeft = 0;
  // A category's hits replace its file only once its section is complete.
  auto finish = [&] {
    if (!current) return;
    char name[16];
    snprintf(name, sizeof name, "%s.IXN", current->rec.szHitFile);
    if (!WriteSideFile(name, FOLDER_INDEX, hits.data(), (DWORD)hits.size()))
      ADDEVENTLOGITEM(LOG_ERROR | LOG_DISKIO, "Index hits could not be written");
    current = nullptr;
    hits.clear();
  };
  char line[200];
  WORD count;
  for (;;) {
    BOOL more = ReadBufFileLine(bf, line, sizeof line, &count);
    // A last line without a line end comes with more false but text in the buffer, so it is still
    // handled before the loop ends.
    if (!more && !line[0]) break;
    // The announced number of lines are taken as category names whatever they contain; blank ones
    // count but add nothing.
    if (categoriesLeft > 0) {
      --categoriesLeft;
      char cat[40];
      CopyField(cat, sizeof cat, line);
      if (cat[0]) AddIndexCategory(cat);
    } else if (strncmp(line, "OLRINDEX:", 9) == 0) {
      const char* p = SkipSpace(line + 9);
      if (strncmp(p, "platform:", 9) == 0) {
        p = SkipSpace(p + 9);
        // Up to five characters are stepped over unread before the count: "platform: ABCDE 12"
        // announces 12 names.
        for (int i = 0; i < 5 && *p; ++i) ++p;
        p = SkipSpace(p);
        bool any;
        DWORD n = Number(p, &any);
        categoriesLeft = (int)(n > 0xFFFF ? 0xFFFF : n);
      } else if (strncmp(p, "search both", 11) == 0) {
        p = SkipSpace(p + 11);
        char cat[40];
        size_t n = 0;
        while (*p && !IsSpace(*p) && n < sizeof cat - 1) cat[n++] = *p++;
        cat[n] = 0;
        // Must run before current changes, since it writes the gathered records under the old
        // category's file name.
        finish();
        current = n ? AddIndexCategory(cat) : nullptr;
        // A new section replaces the earlier hits, so its count starts from 0.
        if (current) current->wHits = 0;
      }
    } else if (current) {
      INDEXHITREC r;
      if (ParseIndexHit(line, &r)) {
        BYTE b[INDEXHITREC_SIZE];
        WriteIndexHitRec(b, &r);
        hits.append(reinterpret_cast<char*>(b), sizeof b);
        if (current->wHits < 0xFFFF) current->wHits++;
      }
    }
    if (!more) break;
  }
  finish();
  CloseBufFile(bf);
  // The list is saved and the window told only after the last section is written, because the
  // window reads the hit files and counts. The report is closed by then, so BackupFile can move
  // it.
  SaveIndexCategories();
  IndexReportParsed();
  return BackupFile(path);
}

BOOL ParseIndexReport() {
  char dir[144] = ".";
  if (ViewsHost.lpfnDownloadDirectory) ViewsHost.lpfnDownloadDirectory(dir, sizeof dir);
  return ParseIndexReport(dir[0] ? dir : ".");
}

BOOL ReadIndexHitAt(HFILE h, LONG n, INDEXHITREC* r) {
  BYTE b[INDEXHITREC_SIZE];
  LONG at = n * LONG(INDEXHITREC_SIZE);
  // The seek must land exactly on the record and the read must be complete, so a number past the
  // end or a cut-off record returns FALSE.
  if (h == HFILE_ERROR || n < 0 || _llseek(h, at, 0) != at || ReadAll(h, b, sizeof b) != long(sizeof b)) return FALSE;
  ReadIndexHitRec(b, r);
  return TRUE;
}

LONG FindIndexHit(LPCSTR base, LONG from, LPCSTR text) {
  char name[16];
  snprintf(name, sizeof name, "%.8s.IXN", base);
  HFILE h = TVOPENFILE(name, FOLDER_INDEX, OF_READ);
  if (h == HFILE_ERROR) return -1;
  LONG size = _llseek(h, 0, 2);
  LONG count = size > 0 ? size / LONG(INDEXHITREC_SIZE) : 0;
  if (count <= 0) {
    _lclose(h);
    return -1;
  }
  if (from < 0 || from >= count) from = 0;
  // Whole blocks of records, each description searched where it lies.
  constexpr LONG kBlock = 440;  // records of a read, about 64 KB
  std::string buf(size_t(kBlock) * INDEXHITREC_SIZE, '\0');
  LONG found = -1;
  // The first pass runs from the start record to the end, the second from 0 up to the start: with
  // 10 records and from 7, records 7 to 9 and then 0 to 6.
  for (int pass = 0; pass < 2 && found < 0; ++pass) {
    LONG first = pass == 0 ? from : 0, last = pass == 0 ? count : from;
    for (LONG at = first; at < last && found < 0; at += kBlock) {
      LONG n = last - at < kBlock ? last - at : kBlock;
      if (_llseek(h, at * LONG(INDEXHITREC_SIZE), 0) != at * LONG(INDEXHITREC_SIZE) ||
          ReadAll(h, buf.data(), DWORD(n) * INDEXHITREC_SIZE) != long(n) * long(INDEXHITREC_SIZE)) {
        // Ends both loops; a failed read gives -1 instead of going on with the second pass.
        pass = 2;
        break;
      }
      for (LONG i = 0; i < n; ++i) {
        const char* desc = buf.data() + size_t(i) * INDEXHITREC_SIZE + 21;
        if (MatchTextSpan(desc, 119, text, FALSE) >= 0) {
          found = at + i;
          break;
        }
      }
    }
  }
  _lclose(h);
  return found;
}
