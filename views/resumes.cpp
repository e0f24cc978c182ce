/*
 * Keeps one node per user for the resume files in FOLDER_RESUME, in a doubly linked list saved
 * through the shared side store as fixed-size records. LoadResumeIndex fills the list from the
 * index file or, when that is missing, rebuilds it by scanning the resume files. IndexResumeFile
 * then adds or updates a node from a file's first line, and ResumeFileNameFor picks the name to
 * save a resume under. Changes stay in memory, flagged by fResumesChanged, until SaveResumeIndex
 * writes them.
 */
#include "views/resumes.h"
#include "views/addrbook.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "msgbase/alloc.h"
#include "msgbase/dates.h"
#include "msgbase/files.h"
#include "msgbase/records.h"
#include "msgbase/texts.h"
#include "res/sidewin.h"
#include "views/basedlg.h"
#include "views/filelists.h"
#include "views/sidefile.h"

LPRESUMENODE lpFirstResume, lpLastResume;
// While fResumesLoaded is FALSE the list may still hold nodes, but SaveResumeIndex writes nothing.
BOOL fResumesLoaded, fResumesChanged;

namespace {

constexpr const char* kIndexName = "resume.dat";

// Low byte first, whatever the alignment of p: the bytes 34 12 (hex) give 0x1234.
WORD GetW(const BYTE* p) { return (WORD)(p[0] | p[1] << 8); }
void PutW(BYTE* p, WORD w) {
  p[0] = (BYTE)w;
  p[1] = (BYTE)(w >> 8);
}

// The full name is not in the saved record, so it is looked up again whenever a node is loaded or
// indexed.
void FillFullName(LPRESUMENODE n) {
  n->szFullName[0] = 0;
  AddressBookFullName(n->rec.szUser, n->szFullName, sizeof n->szFullName);
  n->szFullName[sizeof n->szFullName - 1] = 0;
}

void Append(LPRESUMENODE n) {
  n->lpPrev = lpLastResume;
  n->lpNext = nullptr;
  if (lpLastResume)
    lpLastResume->lpNext = n;
  else
    lpFirstResume = n;
  lpLastResume = n;
}

// Goes before the first greater name, ignoring case, so the list must already be in order;
// AdoptNode appends in file order without sorting.
void InsertSorted(LPRESUMENODE n) {
  LPRESUMENODE at = lpFirstResume;
  while (at && lstrcmpi(at->rec.szUser, n->rec.szUser) <= 0) at = at->lpNext;
  if (!at) {
    Append(n);
    return;
  }
  n->lpNext = at;
  n->lpPrev = at->lpPrev;
  if (at->lpPrev)
    at->lpPrev->lpNext = n;
  else
    lpFirstResume = n;
  at->lpPrev = n;
}

bool StartsWithI(const char* p, const char* text) {
  for (; *text; ++p, ++text)
    if (!*p || tolower((unsigned char)*p) != tolower((unsigned char)*text)) return false;
  return true;
}

const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}
// Moves the caller's pointer past all the digits, even those of a number too large. v stops
// growing at six digits, so it cannot overflow, and "70000" comes back as 65535. No digits give 0.
WORD Number(const char*& p) {
  unsigned v = 0;
  while (*p >= '0' && *p <= '9') {
    if (v < 100000) v = v * 10 + (unsigned)(*p - '0');
    ++p;
  }
  return (WORD)(v > 0xFFFF ? 0xFFFF : v);
}

// "Www Mmm d hh:mm:ss yyyy" into packed DOS values; 0 for a date out of range.
void ParseLastOn(const char* p, WORD* pwDate, WORD* pwTime) {
  *pwDate = *pwTime = 0;
  p = SkipBlanks(p);
  while (*p && *p != ' ' && *p != '\t') ++p;
  p = SkipBlanks(p);
  char mon[4] = {0};
  for (int i = 0; i < 3 && *p && *p != ' '; ++i) mon[i] = *p++;
  while (*p && *p != ' ' && *p != '\t') ++p;
  if (!*p) return;
  WORD month = (WORD)LookupMonth(mon, FALSE);
  p = SkipBlanks(p);
  WORD day = Number(p);
  p = SkipBlanks(p);
  WORD h = Number(p);
  if (*p == ':') ++p;
  WORD m = Number(p);
  if (*p == ':') ++p;
  WORD s = Number(p);
  p = SkipBlanks(p);
  WORD y = Number(p);
  // Packing an impossible value would spill into the neighbouring bit fields.
  if (month < 1 || day < 1 || day > 31 || y < 1980 || y > 2107) return;
  // The packed year is a seven-bit offset from 1980, so 2107 (offset 127) is the last that fits.
  DATEREC d{y, month, day, 0};
  *pwDate = PackDate(&d);
  // A bad time leaves only the time at 0; the date is kept.
  if (h < 24 && m < 60 && s < 60) {
    TIMEREC t{h, m, s, 0};
    *pwTime = PackTime(&t);
  }
}

// The nickname a resume text starts with (at most 14 characters kept); false when
// the first line holds nothing after it.
bool FirstLineNick(const char* line, char* nick, const char** rest) {
  const char* p = SkipBlanks(line);
  int n = 0;
  // A bare LF ends the name as a CR does.
  while (*p && *p != ' ' && *p != '\r' && *p != '\n' && *p != '\t') {
    // Characters past the fourteenth are dropped but still skipped, so rest points behind the
    // whole name.
    if (n < 14) nick[n++] = *p;
    ++p;
  }
  nick[n] = 0;
  if (rest) *rest = p;
  // The nick is filled in even when this is false; FileIsUsers relies on that and ignores the
  // result.
  return n && *p && *p != '\r' && *p != '\n';
}

// The first 79 bytes of a resume file, zero-ended; false when it cannot be read.
bool ReadFirstLine(LPCSTR file, char* line) {
  HFILE h = TVOPENFILE(file, FOLDER_RESUME, OF_READ);
  if (h == HFILE_ERROR) return false;
  // One byte less than the callers' 80-byte buffers, leaving room for the ending zero.
  long got = ReadAll(h, line, 79);
  _lclose(h);
  if (got < 0) return false;
  line[got] = 0;
  return true;
}

// Whether a file of the folder holds a resume of this user (the index may not know
// it yet: the program ended before it was saved).
bool FileIsUsers(LPCSTR file, LPCSTR nick) {
  char line[80], first[15], want[15];
  // An unreadable file counts as someone else's, so ResumeFileNameFor avoids its name instead of
  // replacing it.
  if (!ReadFirstLine(file, line)) return false;
  FirstLineNick(line, first, nullptr);
  CopyField(want, sizeof want, nick);
  return first[0] && lstrcmpi(first, want) == 0;
}

void ReadNode(LPVOID node, const BYTE* rec) { ReadResumeRec(rec, &static_cast<LPRESUMENODE>(node)->rec); }
void WriteNode(BYTE* rec, LPCVOID node) { WriteResumeRec(rec, &static_cast<const RESUMENODE*>(node)->rec); }
// A null node asks for the first one, which lets the store walk the list without knowing its head.
LPVOID NextNode(LPVOID node) { return node ? static_cast<LPRESUMENODE>(node)->lpNext : lpFirstResume; }
// In file order; a user indexed while the index was not loaded keeps that newer node.
BOOL AdoptNode(LPVOID p) {
  auto* n = static_cast<LPRESUMENODE>(p);
  if (FindResume(n->rec.szUser)) return FALSE;
  FillFullName(n);
  Append(n);
  return TRUE;
}

BOOL CALLBACK BillboardProc(HWND, UINT uMsg, WPARAM, LPARAM) { return uMsg == WM_INITDIALOG; }

const SIDESTORE kStore = {kIndexName, FOLDER_RESUME, RESUMEREC_SIZE, sizeof(RESUMENODE), ReadNode, AdoptNode, WriteNode,
                          NextNode,   TRUE};

}  // namespace

// Layout: user at 0 (16 bytes), date at 16, time at 18, seen at 20, file name at 22 (13 bytes).
// Both texts are ended by force, since a record read from disk may lack the zero.
void ReadResumeRec(const BYTE* p, RESUMEREC* r) {
  memcpy(r->szUser, p, 16);
  r->szUser[15] = 0;
  r->wDate = GetW(p + 16);
  r->wTime = GetW(p + 18);
  r->wSeen = GetW(p + 20);
  memcpy(r->szFile, p + 22, 13);
  r->szFile[12] = 0;
}

void WriteResumeRec(BYTE* p, const RESUMEREC* r) {
  memset(p, 0, RESUMEREC_SIZE);
  PutText(p, r->szUser, 15);
  PutW(p + 16, r->wDate);
  PutW(p + 18, r->wTime);
  PutW(p + 20, r->wSeen);
  PutText(p + 22, r->szFile, 12);
}

// Drops unsaved changes too, and every node pointer held elsewhere becomes invalid.
void FreeResumeIndex() {
  for (LPRESUMENODE n = lpFirstResume; n;) {
    LPRESUMENODE next = n->lpNext;
    FreeMem(n);
    n = next;
  }
  lpFirstResume = lpLastResume = nullptr;
  fResumesLoaded = fResumesChanged = FALSE;
}

// After a rebuild the result is that of its final save, so FALSE can be returned although the list
// is loaded and usable.
BOOL LoadResumeIndex() {
  if (fResumesLoaded) return TRUE;
  int r = LoadSideStore(&kStore, nullptr);
  if (r == SS_MISSING) return RebuildResumeIndex();
  // Refused (damaged, no memory, unreadable): not loaded, so nothing is saved over it.
  if (r != SS_OK) return FALSE;
  fResumesLoaded = TRUE;
  fResumesChanged = FALSE;
  return TRUE;
}

BOOL RebuildResumeIndex() {
  FreeResumeIndex();
  // Set before the scan: messages handled by PumpMessage then cannot start a second load, and the
  // closing SaveResumeIndex does not skip its work.
  fResumesLoaded = TRUE;
  HWND hBillboard = 0;
  struct find_t f;
  for (int h = FindFirstInFolder("*.RSM", FOLDER_RESUME, 0, &f); h == 0; h = FindNextEntry(h, &f)) {
    char name[13];
    snprintf(name, sizeof name, "%s", f.name);
    // A long rebuild shows what it does and keeps the program alive.
    if (!hBillboard && hwndFrame) hBillboard = CreateBaseDialog(hwndFrame, IDD_BUILDINDEX, BillboardProc, 0);
    PumpMessage(hBillboard);
    // Passing FALSE marks the resumes as seen, so a rebuild does not present old ones as new.
    if (LPRESUMENODE n = IndexResumeFile(name, FALSE))
      if (hBillboard) SetDlgItemText(hBillboard, IDC_SW_USER, n->rec.szUser);
  }
  if (hBillboard) DestroyWindow(hBillboard);
  fResumesChanged = TRUE;
  return SaveResumeIndex();
}

// A second file for the same nick updates the existing node rather than adding one. Null means an
// unsafe name, an unreadable file, a first line with nothing after the nick, a "No" file or no
// memory.
LPRESUMENODE IndexResumeFile(LPCSTR file, BOOL fFresh) {
  if (!IsSafeDosName(file)) return nullptr;
  char line[80], nick[15];
  const char* p;
  if (!ReadFirstLine(file, line) || !FirstLineNick(line, nick, &p)) return nullptr;
  // A file whose first word is "No", in any case, is not indexed but deleted.
  if (lstrcmpi(nick, "No") == 0) {
    TVDELETEFILE(file, FOLDER_RESUME);
    return nullptr;
  }
  WORD wDate = 0, wTime = 0;
  p = SkipBlanks(p);
  // 12 is the length of "was last on "; without that phrase date and time stay 0.
  if (StartsWithI(p, "was last on ")) ParseLastOn(p + 12, &wDate, &wTime);
  // Must come before FindResume, because loading may free and rebuild the whole list. A rebuild
  // may already index this very file as seen; wSeen is reset below.
  if (!fResumesLoaded && fFresh) LoadResumeIndex();
  LPRESUMENODE node = FindResume(nick);
  if (!node) {
    node = static_cast<LPRESUMENODE>(AllocMem(sizeof(RESUMENODE)));
    if (!node) return nullptr;
    // InsertSorted compares by this name, so it has to be set first.
    CopyField(node->rec.szUser, sizeof node->rec.szUser, nick);
    InsertSorted(node);
  }
  // For a node that was found, this takes over the upper and lower case used in the file.
  CopyField(node->rec.szUser, sizeof node->rec.szUser, nick);
  CopyField(node->rec.szFile, sizeof node->rec.szFile, file);
  node->rec.wDate = wDate;
  node->rec.wTime = wTime;
  node->rec.wSeen = fFresh ? 0 : 1;
  FillFullName(node);
  fResumesChanged = TRUE;
  return node;
}

LPRESUMENODE FindResume(LPCSTR nick) {
  for (LPRESUMENODE n = lpFirstResume; n; n = n->lpNext)
    if (lstrcmpi(n->rec.szUser, nick) == 0) return n;
  return nullptr;
}

void SetResumeFullName(LPCSTR nick, LPCSTR full) {
  LPRESUMENODE n = FindResume(nick);
  if (n) CopyField(n->szFullName, sizeof n->szFullName, full ? full : "");
}

BOOL SaveResumeIndex() {
  // Reports success without writing, so an index file that LoadResumeIndex refused is not
  // overwritten.
  if (!fResumesLoaded) return TRUE;
  if (SaveSideStore(&kStore) != SS_OK) return FALSE;
  fResumesChanged = FALSE;
  return TRUE;
}

// Reuses the name the user's node already has, else builds one from the first eight characters
// that are not dots: "john.smithson" gives JOHNSMIT.RSM. out needs 13 bytes and is empty on FALSE.
BOOL ResumeFileNameFor(LPCSTR nick, LPSTR out) {
  out[0] = 0;
  if (!nick || !*nick || strlen(nick) > 14) return FALSE;
  for (const char* p = nick; *p; ++p)
    if (!IsFileNameChar((unsigned char)*p) && *p != '.') return FALSE;
  if (!fResumesLoaded) LoadResumeIndex();
  LPRESUMENODE own = FindResume(nick);
  if (own && IsSafeDosName(own->rec.szFile)) {
    strcpy(out, own->rec.szFile);
    return TRUE;
  }
  char stem[9];
  int n = 0;
  for (const char* p = nick; *p && n < 8; ++p)
    if (*p != '.') stem[n++] = (char)toupper((unsigned char)*p);
  stem[n] = 0;
  // A nick made up of dots alone leaves no stem.
  if (!n) return FALSE;
  char name[24];
  snprintf(name, sizeof name, "%s.RSM", stem);
  // The name of another user's resume (nicknames may share their first eight
  // characters) is never taken over.
  // A file that no node claims but that holds this user's resume is replaced.
  bool taken = false;
  for (LPRESUMENODE r = lpFirstResume; r; r = r->lpNext)
    if (lstrcmpi(r->rec.szFile, name) == 0) taken = true;
  if (!taken && TVQUERYFILEEXISTS(name, FOLDER_RESUME) && !FileIsUsers(name, nick)) taken = true;
  if (!taken) {
    strcpy(out, name);
    return TRUE;
  }
  // The number replaces the end of the stem to stay within eight characters: JOHNSMI1, later
  // JOHNSM10. The limit keeps it to seven digits, so at least one letter of the stem remains.
  for (unsigned k = 1; k < 10000000; ++k) {
    char num[9];
    int digits = snprintf(num, sizeof num, "%u", k);
    int keep = 8 - digits;
    if (keep > n) keep = n;
    snprintf(name, sizeof name, "%.*s%s.RSM", keep, stem, num);
    bool used = false;
    for (LPRESUMENODE r = lpFirstResume; r && !used; r = r->lpNext)
      if (lstrcmpi(r->rec.szFile, name) == 0) used = true;
    // The disk is checked as well as the list, since a file may exist that no node names.
    if (!used && TVQUERYFILEEXISTS(name, FOLDER_RESUME) && !FileIsUsers(name, nick)) used = true;
    if (!used) {
      strcpy(out, name);
      return TRUE;
    }
  }
  return FALSE;
}

// Removes the file and the node; n is invalid afterwards. The saved index still lists the user
// until the next SaveResumeIndex.
void DeleteResume(LPRESUMENODE n) {
  if (!n) return;
  if (IsSafeDosName(n->rec.szFile)) TVDELETEFILE(n->rec.szFile, FOLDER_RESUME);
  if (n->lpPrev)
    n->lpPrev->lpNext = n->lpNext;
  else
    lpFirstResume = n->lpNext;
  if (n->lpNext)
    n->lpNext->lpPrev = n->lpPrev;
  else
    lpLastResume = n->lpPrev;
  FreeMem(n);
  fResumesChanged = TRUE;
}

void MarkResumeSeen(LPRESUMENODE n) {
  if (!n || n->rec.wSeen) return;
  n->rec.wSeen = 1;
  fResumesChanged = TRUE;  // else a resume that came in an earlier session stays unseen
}
