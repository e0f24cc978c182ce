/*
 * Keeps the address book in memory as one linked list of entries and groups, and loads and saves
 * it as fixed-width records. A group holds an array of pointers to entry nodes of the same list,
 * so deleting an entry must also take it out of the groups. LoadAddressBook takes in a text list,
 * if there is one, and then the book file; SaveAddressBook writes a temporary file that replaces
 * the book. Changes set fAddrBookDirty, without which a save does nothing, and most report through
 * NotifyAddressBookChanged. Names and addresses are compared without regard to case.
 */
#include "views/addrbook.h"

#include <cstdio>
#include <cstring>

#include "msgbase/alloc.h"
#include "msgbase/buffile.h"
#include "msgbase/files.h"
#include "views/resumes.h"

// Head of the list, which owns its nodes.
LPADDRBOOKNODE lpAddrBook;
BOOL fAddrBookDirty;
// The node last added, or the group last given a member; set to null when that node is deleted, so
// it does not dangle.
LPADDRBOOKNODE lpAddrBookLast;
void(FAR* lpfnAddrBookChanged)(void);

namespace {

constexpr const char* kBookName = "addrbook.dat";
constexpr const char* kTempName = "addrbook.tmp";
constexpr const char* kImportName = "addrbook.lst";

// From 0x10000 up, so that a list row's data tells a node from a letter heading.
DWORD dwNextId = 0x10000;
// Set when addrbook.dat could not be read whole: saving would lose the rest of it.
BOOL fAddrBookPartial;

// Copies at most cchMax characters and always terminates.
void CopyField(LPSTR lpOut, size_t cbOut, LPCSTR lpIn, size_t cchMax) {
  // One byte is kept for the terminator: "Johnson" into 5 bytes gives "John". A null input gives
  // an empty string, and the rest of the buffer is zeroed, so nothing of a longer old value
  // remains.
  size_t n = 0;
  if (lpIn)
    while (n < cchMax && n + 1 < cbOut && lpIn[n]) ++n;
  std::memcpy(lpOut, lpIn ? lpIn : "", n);
  std::memset(lpOut + n, 0, cbOut - n);
}

// A fixed-width field of the file: terminated within its width whatever it holds.
void ReadField(LPSTR lpOut, size_t cbOut, const BYTE* p, size_t cbField, size_t cbAvail) {
  size_t n = 0;
  // cbAvail is what is left of the data, so a record cut short yields short or empty fields rather
  // than a read past the end.
  size_t lim = cbField < cbAvail ? cbField : cbAvail;
  while (n < lim && n + 1 < cbOut && p[n]) ++n;
  std::memcpy(lpOut, p, n);
  std::memset(lpOut + n, 0, cbOut - n);
}

void PutField(BYTE* p, size_t cbField, LPCSTR lpsz) {
  // Text that fills the whole width is stored without a terminator; ReadField stops at the width,
  // so it reads back correctly.
  std::memset(p, 0, cbField);
  size_t n = std::strlen(lpsz);
  std::memcpy(p, lpsz, n < cbField ? n : cbField);
}

LPADDRBOOKNODE NewNode(WORD wKind) {
  auto* n = static_cast<LPADDRBOOKNODE>(AllocMem(sizeof(ADDRBOOKNODE)));
  if (!n) return nullptr;
  n->wKind = wKind;
  n->dwId = dwNextId++;
  return n;
}

void FreeNode(LPADDRBOOKNODE n) {
  // Only the array goes: the members are entries that the list itself owns. The node must already
  // be out of the list.
  if (n->lpMembers) FreeMem(n->lpMembers);
  FreeMem(n);
}

// Links n before q (at the end when q is null).
void LinkBefore(LPADDRBOOKNODE n, LPADDRBOOKNODE q) {
  // Walking the links rather than the nodes makes the head no special case: pp ends at the link
  // that leads to q, or at the final null one.
  LPADDRBOOKNODE FAR* pp = &lpAddrBook;
  while (*pp && *pp != q) pp = &(*pp)->lpNext;
  n->lpNext = *pp;
  *pp = n;
}

void Unlink(LPADDRBOOKNODE n) {
  for (LPADDRBOOKNODE FAR* pp = &lpAddrBook; *pp; pp = &(*pp)->lpNext)
    if (*pp == n) {
      *pp = n->lpNext;
      n->lpNext = nullptr;
      return;
    }
}

// The first node whose name sorts after the name.
LPADDRBOOKNODE FirstGreater(LPCSTR lpszName, LPADDRBOOKNODE lpExcept) {
  // Equal names are passed over, so a new node lands after those of the same name. lpExcept skips
  // the node being moved.
  for (LPADDRBOOKNODE q = lpAddrBook; q; q = q->lpNext)
    if (q != lpExcept && lstrcmpi(q->szName, lpszName) > 0) return q;
  return nullptr;
}

void Report(LPCSTR lpszWhat) {
  char sz[120];
  std::snprintf(sz, sizeof sz, "Address book: %s", lpszWhat);
  ADDEVENTLOGITEM(LOG_DISKIO | LOG_ERROR, sz);
}

// A member by full name: the first entry of that name, or a new bare entry.
LPADDRBOOKNODE MemberEntry(LPCSTR lpszFullName, BOOL* lpfNew) {
  *lpfNew = FALSE;
  // The book is only mostly sorted (an edit that keeps the initial keeps the place),
  // so the search runs to the end.
  if (LPADDRBOOKNODE e = FindEntryNodeByFullName(lpszFullName, nullptr)) return e;
  LPADDRBOOKNODE e = NewNode(AB_ENTRY);
  if (!e) return nullptr;
  CopyField(e->szName, sizeof e->szName, lpszFullName, AB_FULLNAME_MAX);
  // Groups are stepped over here: the new entry goes before the first entry with a greater name,
  // or at the end.
  LPADDRBOOKNODE q = lpAddrBook;
  while (q && (q->wKind != AB_ENTRY || lstrcmpi(q->szName, e->szName) <= 0)) q = q->lpNext;
  LinkBefore(e, q);
  *lpfNew = TRUE;
  return e;
}

BOOL AddMemberByName(LPADDRBOOKNODE g, LPCSTR lpszFullName) {
  // A name that is already in the group counts as success and adds nothing.
  for (WORD i = 0; i < g->wCount; ++i)
    if (lstrcmpi(g->lpMembers[i]->szName, lpszFullName) == 0) return TRUE;
  BOOL fNew;
  LPADDRBOOKNODE e = MemberEntry(lpszFullName, &fNew);
  if (!e) return FALSE;
  if (!AddGroupMemberNode(g, e)) {
    // Undoes only an entry made by this call, so a failed add leaves no stray one behind; an entry
    // that existed before stays.
    if (fNew) {
      Unlink(e);
      FreeNode(e);
    }
    return FALSE;
  }
  return TRUE;
}

LPADDRBOOKNODE CreateGroup(LPCSTR lpszName) {
  LPADDRBOOKNODE g = NewNode(AB_GROUP);
  if (!g) return nullptr;
  CopyField(g->szName, sizeof g->szName, lpszName, AB_GROUPNAME_MAX);
  LinkBefore(g, FirstGreater(g->szName, nullptr));
  fAddrBookDirty = TRUE;
  lpAddrBookLast = g;
  return g;
}

// Sets an entry from a caller's record (entries only: a group of that name is left alone).
BOOL SetEntry(LPADDRBOOKENTRY r) {
  char szFull[AB_FULLNAME_MAX + 1];
  // Cut to the stored length first, so that the search compares what a node would really hold.
  CopyField(szFull, sizeof szFull, r->szFullName, AB_FULLNAME_MAX);
  if (LPADDRBOOKNODE e = FindEntryNodeByFullName(szFull, nullptr)) {
    CopyField(e->szAddress, sizeof e->szAddress, r->szAddress, AB_ADDRESS_MAX);
    CopyField(e->szFax, sizeof e->szFax, r->szFax, AB_FAX_MAX);
    fAddrBookDirty = TRUE;
    return TRUE;
  }
  // FALSE says that no entry of that name existed, not that the insert worked; ReadBook looks the
  // name up again to find out.
  InsertAddressBookEntry(r->szAddress, szFull, r->szFax);
  return FALSE;
}

// Reads addrbook.lst into the book; 1 when a file was imported.
BOOL ImportList() {
  if (!TVQUERYFILEEXISTS(kImportName, FOLDER_DATA)) return FALSE;
  HFILE h = TVOPENFILE(kImportName, FOLDER_DATA, OF_READ);
  if (h == HFILE_ERROR) {
    Report("addrbook.lst cannot be opened");
    return FALSE;
  }
  LPBUFFILE bf = OpenBufFile(h, 0);
  if (!bf) {
    _lclose(h);
    return FALSE;
  }
  char szLine[200];
  WORD cch;
  BOOL more;
  do {
    more = ReadBufFileLine(bf, szLine, sizeof szLine, &cch);
    szLine[sizeof szLine - 1] = 0;
    // A longer line is read up to its limit; the rest is skipped, not taken as a line.
    for (WORD piece = cch; more && piece == std::strlen(szLine) && piece == sizeof szLine - 1;) {
      char rest[sizeof szLine];
      more = ReadBufFileLine(bf, rest, sizeof rest, &piece);
      if (piece != std::strlen(rest) || piece < sizeof rest - 1) break;
    }
    ADDRBOOKENTRY r;
    // Lines that do not parse are skipped. A failed insert marks the book as partial, which blocks
    // saving and so keeps addrbook.lst for another load.
    if (ParseAddressBookLine(szLine, &r) && !InsertAddressBookEntry(r.szAddress, r.szFullName, r.szFax))
      fAddrBookPartial = TRUE;
  } while (more);
  CloseBufFile(bf);
  fAddrBookDirty = TRUE;
  return TRUE;
}

// Reads addrbook.dat; 0 when it exists but could not be read whole.
BOOL ReadBook() {
  // No file simply means an empty book, since SaveAddressBook deletes the file when the list is
  // empty.
  if (!TVQUERYFILEEXISTS(kBookName, FOLDER_ADDRBOOK)) return TRUE;
  HFILE h = TVOPENFILE(kBookName, FOLDER_ADDRBOOK, OF_READ);
  if (h == HFILE_ERROR) return FALSE;
  LONG size = _llseek(h, 0, 2);
  if (size < 0 || _llseek(h, 0, 0) != 0) {
    _lclose(h);
    return FALSE;
  }
  // The extra byte keeps the request above zero for an empty file.
  auto* buf = static_cast<BYTE*>(AllocGlobalMem((DWORD)size + 1));
  if (!buf) {
    _lclose(h);
    return FALSE;
  }
  long got = ReadAll(h, buf, (DWORD)size);
  _lclose(h);
  BOOL ok = got == size;
  size_t len = got > 0 ? (size_t)got : 0, pos = 0;
  // Each record starts with a two-byte kind; a single byte left at the end is ignored.
  while (ok && len - pos >= 2) {
    WORD kind = (WORD)(buf[pos] | buf[pos + 1] << 8);
    pos += 2;
    if (kind != AB_ENTRY) {
      char szName[AB_GROUPNAME_MAX + 1];
      ReadField(szName, sizeof szName, buf + pos, 99, len - pos);
      // Every step is limited to what is left, so pos never passes len and len - pos, being
      // unsigned, cannot wrap round.
      pos += len - pos < 99 ? len - pos : 99;
      WORD count = 0;
      if (len - pos >= 2) count = (WORD)(buf[pos] | buf[pos + 1] << 8);
      pos += len - pos < 2 ? len - pos : 2;
      LPADDRBOOKNODE g = CreateGroup(szName);
      if (!g) ok = FALSE;
      for (WORD i = 0; ok && i < count && pos < len; ++i) {
        char szMember[AB_FULLNAME_MAX + 1];
        ReadField(szMember, sizeof szMember, buf + pos, AB_MEMBER_RECORD, len - pos);
        pos += len - pos < AB_MEMBER_RECORD ? len - pos : AB_MEMBER_RECORD;
        // Members are stored by name. When a group comes before its members' own records, this
        // creates bare entries, and SetEntry fills in their address and fax when those records are
        // reached.
        if (!AddMemberByName(g, szMember)) ok = FALSE;
      }
    } else {
      ADDRBOOKENTRY r;
      // The record's offsets count from its kind word, which has already been read, hence the 2
      // bytes back.
      ReadAddrBookEntryRecord(buf + pos - 2, len - pos + 2, &r);
      pos += len - pos < AB_ENTRY_RECORD - 2 ? len - pos : AB_ENTRY_RECORD - 2;
      if (!r.szFullName[0]) CopyField(r.szFullName, sizeof r.szFullName, r.szAddress, AB_FULLNAME_MAX);
      SetEntry(&r);
      if (!FindEntryNodeByFullName(r.szFullName, nullptr)) ok = FALSE;  // out of memory
    }
  }
  FreeGlobalMem(buf);
  return ok;
}

}  // namespace

void NotifyAddressBookChanged() {
  // Inserting entries during a load calls this too, so the callback may see a book that is only
  // partly read.
  if (lpfnAddrBookChanged) lpfnAddrBookChanged();
}

void WriteAddrBookEntryRecord(BYTE* p, const ADDRBOOKNODE FAR* n) {
  // The record is 201 bytes: the kind at 0, the address at 2, the name at 101 and the fax at 181
  // with its 20 bytes. ReadAddrBookEntryRecord uses the same offsets, and both must change
  // together.
  p[0] = 0;
  p[1] = 0;
  PutField(p + 2, 99, n->szAddress);
  PutField(p + 101, 80, n->szName);
  PutField(p + 181, 20, n->szFax);
}

void ReadAddrBookEntryRecord(const BYTE* p, size_t cb, LPADDRBOOKENTRY r) {
  std::memset(r, 0, sizeof *r);
  // With cb = 150, the name at 101 has 49 bytes to read and the fax at 181 has none, so it comes
  // out empty.
  auto avail = [&](size_t off) { return cb > off ? cb - off : 0; };
  ReadField(r->szAddress, AB_ADDRESS_MAX + 1, p + 2, 99, avail(2));
  ReadField(r->szFullName, sizeof r->szFullName, p + 101, 80, avail(101));
  ReadField(r->szFax, sizeof r->szFax, p + 181, 20, avail(181));
}

// Splits a line into address, full name and fax. For ann "Ann Lee" "123", the address ends at the
// first blank, the name runs from after its quote to the next one, and the fax is taken likewise.
// Without quotes, all after the blanks is the name and the fax stays empty. A line with no blank,
// or starting with one, is refused.
BOOL ParseAddressBookLine(LPCSTR s, LPADDRBOOKENTRY r) {
  std::memset(r, 0, sizeof *r);
  const char* blank = std::strchr(s, ' ');
  if (!blank || blank == s) return FALSE;
  CopyField(r->szAddress, AB_ADDRESS_MAX + 1, s, (size_t)(blank - s));
  const char* p = blank;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '"') ++p;
  const char* q = std::strchr(p, '"');
  size_t n = q ? (size_t)(q - p) : std::strlen(p);
  CopyField(r->szFullName, sizeof r->szFullName, p, n < (size_t)AB_FULLNAME_MAX ? n : AB_FULLNAME_MAX);
  if (q) {
    p = q + 1;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '"') ++p;
    q = std::strchr(p, '"');
    n = q ? (size_t)(q - p) : std::strlen(p);
    CopyField(r->szFax, sizeof r->szFax, p, n < (size_t)AB_FAX_MAX ? n : AB_FAX_MAX);
  }
  return TRUE;
}

BOOL AddressBookFullName(LPCSTR lpszNick, LPSTR lpszOut, size_t cbOut) {
  ADDRBOOKENTRY r;
  if (!cbOut || !GETADDRESSBOOK(lpszNick, &r)) return FALSE;
  CopyField(lpszOut, cbOut, r.szFullName, cbOut - 1);
  return TRUE;
}

BOOL LoadAddressBook() {
  fAddrBookPartial = FALSE;
  // The import comes first, so a record in addrbook.dat overwrites the address and fax of an
  // imported entry with the same name.
  BOOL fImported = ImportList();
  if (!ReadBook()) {
    fAddrBookPartial = TRUE;
    Report("addrbook.dat could not be read whole; it is kept as it is");
  }
  // The list file is deleted only once its entries are in the saved book; otherwise it stays and
  // is imported again at the next load.
  if (fImported && !fAddrBookPartial && SaveAddressBook() == 1) TVDELETEFILE(kImportName, FOLDER_DATA);
  // Building the list set the flag, though nothing has been edited yet.
  fAddrBookDirty = FALSE;
  NotifyAddressBookChanged();
  return !fAddrBookPartial;
}

// Returns 1 when saved, 0 when there was nothing to save and -1 on failure. A failure leaves the
// dirty flag set, so a later call tries again.
int SaveAddressBook() {
  if (!fAddrBookDirty) return 0;
  if (fAddrBookPartial) {
    Report("not saved: addrbook.dat was not read whole");
    return -1;
  }
  if (!lpAddrBook) {
    if (TVQUERYFILEEXISTS(kBookName, FOLDER_ADDRBOOK) && !TVDELETEFILE(kBookName, FOLDER_ADDRBOOK)) {
      Report("addrbook.dat cannot be deleted");
      return -1;
    }
    fAddrBookDirty = FALSE;
    return 1;
  }
  DWORD cb = 0;
  // Must add up exactly what the second loop writes. One entry and a group of two need
  // AB_ENTRY_RECORD + AB_GROUP_RECORD + 2 * AB_MEMBER_RECORD bytes.
  for (LPADDRBOOKNODE n = lpAddrBook; n; n = n->lpNext)
    cb += n->wKind == AB_ENTRY ? AB_ENTRY_RECORD : AB_GROUP_RECORD + AB_MEMBER_RECORD * n->wCount;
  auto* buf = static_cast<BYTE*>(AllocGlobalMem(cb));
  if (!buf) {
    Report("not saved: out of memory");
    return -1;
  }
  BYTE* p = buf;
  for (LPADDRBOOKNODE n = lpAddrBook; n; n = n->lpNext) {
    if (n->wKind == AB_ENTRY) {
      WriteAddrBookEntryRecord(p, n);
      p += AB_ENTRY_RECORD;
      continue;
    }
    p[0] = 1;
    p[1] = 0;
    PutField(p + 2, 99, n->szName);
    // Low byte first, as ReadBook expects: 300 members are stored as 0x2C, 0x01.
    p[101] = (BYTE)n->wCount;
    p[102] = (BYTE)(n->wCount >> 8);
    p += AB_GROUP_RECORD;
    for (WORD i = 0; i < n->wCount; ++i, p += AB_MEMBER_RECORD) PutField(p, AB_MEMBER_RECORD, n->lpMembers[i]->szName);
  }
  char szTemp[PATH_MAX_DOS], szTarget[PATH_MAX_DOS];
  BOOL ok = MakeFolderPath(szTemp, sizeof szTemp, kTempName, FOLDER_ADDRBOOK) &&
            MakeFolderPath(szTarget, sizeof szTarget, kBookName, FOLDER_ADDRBOOK);
  HFILE h = ok ? TVCREATEFILE(kTempName, FOLDER_ADDRBOOK, 0) : HFILE_ERROR;
  if (h == HFILE_ERROR) {
    FreeGlobalMem(buf);
    Report("not saved: addrbook.tmp cannot be created");
    return -1;
  }
  // The new book is complete on disk before it replaces the old one.
  ok = WriteAll(h, buf, cb) && _commit(h) == 0;
  // A write error may show up only on closing, so this result counts as well.
  if (_lclose(h) != 0) ok = FALSE;
  FreeGlobalMem(buf);
  if (!ok || !ReplaceFileSafely(szTemp, szTarget)) {
    // The old book is still in place here; only the unfinished copy is removed.
    DosRemove(szTemp);
    Report(ok ? "not saved: addrbook.dat cannot be replaced" : "not saved: write error");
    return -1;
  }
  fAddrBookDirty = FALSE;
  return 1;
}

void ClearAddressBook() {
  while (LPADDRBOOKNODE n = lpAddrBook) {
    // The head moves on before the node is freed, as lpNext cannot be read afterwards.
    lpAddrBook = n->lpNext;
    FreeNode(n);
  }
  lpAddrBookLast = nullptr;
  fAddrBookDirty = TRUE;
  NotifyAddressBookChanged();
}

BOOL InsertAddressBookEntry(LPCSTR lpszAddress, LPCSTR lpszFullName, LPCSTR lpszFax) {
  LPADDRBOOKNODE e = NewNode(AB_ENTRY);
  if (!e) return FALSE;
  CopyField(e->szAddress, sizeof e->szAddress, lpszAddress, AB_ADDRESS_MAX);
  CopyField(e->szName, sizeof e->szName, lpszFullName, AB_FULLNAME_MAX);
  CopyField(e->szFax, sizeof e->szFax, lpszFax, AB_FAX_MAX);
  LPADDRBOOKNODE q = lpAddrBook;
  for (; q; q = q->lpNext) {
    // A named entry is placed by name among entries and groups alike. A nameless one is compared
    // by address with entries, but by its empty name with groups, so it stops before the first
    // group that has a name.
    if (q->wKind != AB_ENTRY || e->szName[0]) {
      if (lstrcmpi(q->szName, e->szName) > 0) break;
    } else if (e->szAddress[0] && lstrcmpi(q->szAddress, e->szAddress) > 0) {
      break;
    }
  }
  LinkBefore(e, q);
  // The resumes are told the full name that goes with this address.
  if (e->szName[0]) SetResumeFullName(e->szAddress, e->szName);
  fAddrBookDirty = TRUE;
  lpAddrBookLast = e;
  NotifyAddressBookChanged();
  return TRUE;
}

void DeleteAddressBookEntry(LPADDRBOOKNODE lpNode) {
  if (!lpNode) return;
  Unlink(lpNode);
  if (lpNode->wKind == AB_ENTRY) {
    // next is fetched first because g may be freed in the loop.
    for (LPADDRBOOKNODE g = lpAddrBook, next; g; g = next) {
      next = g->lpNext;
      if (g->wKind != AB_GROUP) continue;
      WORD k = 0;
      // Closes the gap in place and keeps the order: removing B from A, B, C leaves A, C with k =
      // 2.
      for (WORD i = 0; i < g->wCount; ++i)
        if (g->lpMembers[i] != lpNode) g->lpMembers[k++] = g->lpMembers[i];
      // The group did not hold the entry. This also spares groups that were empty before; only one
      // that loses its last member here is deleted.
      if (k == g->wCount) continue;
      g->wCount = k;
      if (k == 0) {
        Unlink(g);
        if (lpAddrBookLast == g) lpAddrBookLast = nullptr;
        FreeNode(g);
      }
    }
  }
  if (lpAddrBookLast == lpNode) lpAddrBookLast = nullptr;
  FreeNode(lpNode);
  fAddrBookDirty = TRUE;
  NotifyAddressBookChanged();
}

LPADDRBOOKNODE FindEntryNodeByFullName(LPCSTR lpszFullName, LPADDRBOOKNODE lpExcept) {
  for (LPADDRBOOKNODE n = lpAddrBook; n; n = n->lpNext)
    if (n->wKind == AB_ENTRY && n != lpExcept && lstrcmpi(n->szName, lpszFullName) == 0) return n;
  return nullptr;
}

BOOL FindEntryByFullName(LPCSTR lpszFullName, LPADDRBOOKENTRY r) {
  LPADDRBOOKNODE n = FindEntryNodeByFullName(lpszFullName, nullptr);
  if (!n) return FALSE;
  // A null r makes this a plain test for existence.
  if (r) {
    CopyField(r->szAddress, sizeof r->szAddress, n->szAddress, AB_ADDRESS_MAX);
    CopyField(r->szFullName, sizeof r->szFullName, n->szName, AB_FULLNAME_MAX);
    CopyField(r->szFax, sizeof r->szFax, n->szFax, AB_FAX_MAX);
  }
  return TRUE;
}

LPADDRBOOKNODE FindAddressBookGroup(LPCSTR lpszName) {
  if (!lpszName) return nullptr;
  for (LPADDRBOOKNODE n = lpAddrBook; n; n = n->lpNext)
    if (n->wKind == AB_GROUP && lstrcmpi(n->szName, lpszName) == 0) return n;
  return nullptr;
}

LPADDRBOOKNODE FindAddressBookNode(DWORD dwId) {
  for (LPADDRBOOKNODE n = lpAddrBook; n; n = n->lpNext)
    if (n->dwId == dwId) return n;
  return nullptr;
}

BOOL GetAddressBookGroupMember(LPCSTR lpszGroup, int iMember, LPSTR lpszOut, int cchOut) {
  LPADDRBOOKNODE g = FindAddressBookGroup(lpszGroup);
  if (!g || iMember < 0 || iMember >= g->wCount || cchOut <= 0) return FALSE;
  // Gives the member's address, not its name; cchOut counts the terminator.
  CopyField(lpszOut, (size_t)cchOut, g->lpMembers[iMember]->szAddress, (size_t)cchOut - 1);
  return TRUE;
}

BOOL IsAddressBookGroup(LPCSTR lpszName) { return FindAddressBookGroup(lpszName) != nullptr; }

// Call this after changing a node's name. The node itself only moves within the list, so its id
// and the groups' pointers to it stay valid. The caller must notify.
void ResortAddressBookNode(LPADDRBOOKNODE n) {
  Unlink(n);
  LinkBefore(n, FirstGreater(n->szName, n));
  fAddrBookDirty = TRUE;
}

BOOL AddGroupMemberNode(LPADDRBOOKNODE g, LPADDRBOOKNODE e) {
  for (WORD i = 0; i < g->wCount; ++i)
    if (g->lpMembers[i] == e) return TRUE;
  // Keeps the array's byte count within a WORD: with 4-byte pointers, 16000 members take 64000
  // bytes.
  if (g->wCount >= 16000) return FALSE;
  WORD cb = (WORD)(sizeof(LPADDRBOOKNODE) * (g->wCount + 1u));
  // The result goes into m first, so that on failure the group still has its old array and count.
  auto* m = static_cast<LPADDRBOOKNODE FAR*>(g->lpMembers ? ReallocMem(g->lpMembers, cb) : AllocMem(cb));
  if (!m) return FALSE;
  g->lpMembers = m;
  g->lpMembers[g->wCount++] = e;
  fAddrBookDirty = TRUE;
  lpAddrBookLast = g;
  return TRUE;
}

// ---------------------------------------------------------------- exports

extern "C" BOOL WINAPI GETADDRESSBOOK(LPCSTR lpszAddress, LPADDRBOOKENTRY r) {
  if (!lpszAddress || !r) return FALSE;
  // Searches by address, unlike the lookups by full name; the first match wins.
  for (LPADDRBOOKNODE n = lpAddrBook; n; n = n->lpNext)
    if (n->wKind == AB_ENTRY && lstrcmpi(n->szAddress, lpszAddress) == 0) {
      CopyField(r->szAddress, sizeof r->szAddress, n->szAddress, AB_ADDRESS_MAX);
      CopyField(r->szFullName, sizeof r->szFullName, n->szName, AB_FULLNAME_MAX);
      CopyField(r->szFax, sizeof r->szFax, n->szFax, AB_FAX_MAX);
      return TRUE;
    }
  return FALSE;
}

extern "C" BOOL WINAPI SETADDRESSBOOK(LPCSTR lpszFullName, LPADDRBOOKENTRY r) {
  // With a record this updates or adds an entry, returning TRUE only for an update. Without one it
  // deletes the first node, entry or group, that has the given name.
  if (r) {
    BOOL res = SetEntry(r);
    NotifyAddressBookChanged();
    return res;
  }
  if (!lpszFullName) return FALSE;
  for (LPADDRBOOKNODE n = lpAddrBook; n; n = n->lpNext)
    if (lstrcmpi(n->szName, lpszFullName) == 0) {
      DeleteAddressBookEntry(n);
      return TRUE;
    }
  return FALSE;
}

extern "C" int WINAPI GETADDRESSBOOKGROUP(LPCSTR lpszGroup, LPSTR FAR* lplpszMembers) {
  LPADDRBOOKNODE g = FindAddressBookGroup(lpszGroup);
  if (!g) return 0;
  // A null array just asks for the count, so a caller can size its buffers first; each must hold
  // 100 bytes.
  if (lplpszMembers)
    for (WORD i = 0; i < g->wCount; ++i) CopyField(lplpszMembers[i], 100, g->lpMembers[i]->szAddress, AB_ADDRESS_MAX);
  return g->wCount;
}

extern "C" BOOL WINAPI CREATEADDRESSBOOKGROUP(LPCSTR lpszGroup) {
  if (!lpszGroup) return FALSE;
  BOOL ok = CreateGroup(lpszGroup) != nullptr;
  if (ok) NotifyAddressBookChanged();
  return ok;
}

extern "C" BOOL WINAPI DELETEADDRESSBOOKGROUP(LPCSTR lpszGroup) {
  LPADDRBOOKNODE g = FindAddressBookGroup(lpszGroup);
  if (!g) return FALSE;
  // Only the group goes; its members remain in the book as entries.
  DeleteAddressBookEntry(g);
  return TRUE;
}

extern "C" BOOL WINAPI ADDADDRESSBOOKGROUPITEM(LPCSTR lpszGroup, LPCSTR lpszFullName) {
  LPADDRBOOKNODE g = FindAddressBookGroup(lpszGroup);
  // An unknown group is ignored and reported as TRUE; FALSE means that the member could not be
  // added.
  if (!g || !lpszFullName) return TRUE;
  BOOL ok = AddMemberByName(g, lpszFullName);
  NotifyAddressBookChanged();
  return ok;
}
