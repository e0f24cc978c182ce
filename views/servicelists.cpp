/*
 * Converts downloaded text lists into files of tagged records and loads such a file into memory
 * for display by row. Convert runs the common path: it opens the text, Begin starts a temporary
 * file, a lambda for the list in question turns each line into records, and Finish adds the count
 * and swaps the file in. LoadListData checks the same layout (two magic bytes, NUL-terminated
 * records, a two-byte count) and builds an index of record offsets. The row, selection and search
 * functions work on that index and treat a record as an entry only by its kind byte.
 */
#include "views/servicelists.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "msgbase/alloc.h"
#include "msgbase/buffile.h"
#include "msgbase/files.h"
#include "msgbase/texts.h"
#include "res/lists.h"
#include "views/sidefile.h"
#include "views/findtext.h"
#include "views/upcalls.h"

namespace {

// One list file being written: records go to a temporary file that replaces the
// list file only when complete.
struct LISTWRITER {
  LPBUFFILE bf = nullptr;
  // Records written so far. ConvertUserList also reads it to see whether anything precedes a
  // heading.
  DWORD dwCount = 0;
  // Stays set after the first failed write; the conversion runs on, and Finish then discards the
  // result.
  bool fFailed = false;
  char szTemp[PATH_MAX_DOS];
  char szTarget[PATH_MAX_DOS];
};

// On false nothing is left open and no temporary file remains. On true the caller must call
// Finish, even if writing the magic failed, since only Finish closes and removes the file.
bool Begin(LISTWRITER& w, const char* listName) {
  if (!MakeFolderPath(w.szTarget, sizeof w.szTarget, listName, FOLDER_DATA) ||
      !MakeFolderPath(w.szTemp, sizeof w.szTemp, "LISTFILE.$$$", FOLDER_DATA))
    return false;
  HFILE h = _lcreat(w.szTemp, 0);
  if (h == HFILE_ERROR) return false;
  w.bf = OpenBufFile(h, 1);
  if (!w.bf) {
    _lclose(h);
    DosRemove(w.szTemp);
    return false;
  }
  // Low byte first: 0x4891 is stored as 0x91, 0x48, the order LoadListData tests.
  BYTE magic[2] = {(BYTE)(LISTFILE_MAGIC & 0xFF), (BYTE)(LISTFILE_MAGIC >> 8)};
  if (!WriteBufFile(w.bf, magic, 2)) w.fFailed = true;
  return true;
}

// The closing NUL is the only separator between records, so the text must not hold one itself. An
// empty text still takes two bytes, the kind and the NUL.
void Record(LISTWRITER& w, char kind, const char* text, size_t n) {
  std::string r(1, kind);
  r.append(text, n);
  r.push_back(0);
  if (!WriteBufFile(w.bf, r.data(), (WORD)r.size())) w.fFailed = true;
  ++w.dwCount;
}
void Record(LISTWRITER& w, char kind, const char* text) { Record(w, kind, text, strlen(text)); }

// kind, state, the name up to a blank or TAB, a TAB, the rest without its leading blanks.
void Entry(LISTWRITER& w, char state, const char* name) {
  // With state 'o', "chess  Board talk" becomes the record "@ochess", a TAB and "Board talk". The
  // TAB is written even when nothing follows the name.
  const char* e = name;
  while (*e && *e != ' ' && *e != '\t') ++e;
  const char* d = e;
  while (*d == ' ' || *d == '\t') ++d;
  std::string r(1, state);
  r.append(name, (size_t)(e - name));
  r.push_back('\t');
  r.append(d);
  Record(w, LR_ENTRY, r.data(), r.size());
}

bool Finish(LISTWRITER& w) {
  // The count word keeps the file layout; readers count the records themselves.
  BYTE count[2] = {(BYTE)(w.dwCount & 0xFF), (BYTE)((w.dwCount >> 8) & 0xFF)};
  if (!WriteBufFile(w.bf, count, 2)) w.fFailed = true;
  // A failed close counts as a failed write, so the old list file is not replaced by one that may
  // be incomplete.
  if (!CloseBufFile(w.bf)) w.fFailed = true;
  w.bf = nullptr;
  if (w.fFailed || !ReplaceFileSafely(w.szTemp, w.szTarget)) {
    DosRemove(w.szTemp);
    return false;
  }
  return true;
}

template <typename F>
BOOL Convert(HWND, const char* textName, const char* listName, WORD cbLine, F perLine) {
  // A download that came as an ARC archive is extracted in place first.
  OFSTRUCT of;
  // OF_EXIST only tests for the file. The extraction hook is optional and is called only when
  // there is a download.
  if (ViewsHost.lpfnUncompressList && OpenFile(textName, &of, OF_EXIST) != HFILE_ERROR)
    ViewsHost.lpfnUncompressList(textName);
  HFILE h = _lopen(textName, OF_READ);
  if (h == HFILE_ERROR) return FALSE;
  LPBUFFILE in = OpenBufFile(h, 0);
  if (!in) {
    _lclose(h);
    return FALSE;
  }
  LISTWRITER w;
  if (!Begin(w, listName)) {
    CloseBufFile(in);
    return FALSE;
  }
  char line[200];
  WORD n;
  for (;;) {
    BOOL more = ReadBufFileLine(in, line, cbLine, &n);
    // A last line without a line end comes back with more = 0 but n > 0 and is still converted;
    // only 0 with n = 0 means nothing is left.
    if (!more && n == 0) break;
    perLine(w, line);
    if (!more) break;
  }
  CloseBufFile(in);
  // The text file is deleted only after the new list file is in place, so a failed run can be
  // repeated.
  if (!Finish(w)) return FALSE;
  DosRemove(textName);
  return TRUE;
}

}  // namespace

BOOL ConvertConferenceList(HWND parent) {
  // Set by a line that starts with '-': the next plain line becomes a heading with an empty text
  // record before it. "----", "Games", "o chess Board talk" gives an empty text, the heading
  // "Games" and one entry.
  bool headingNext = false;
  return Convert(parent, "vab.lst", "vab.dat", 159, [&](LISTWRITER& w, const char* line) {
    if (lstrcmpi(line, "(o=open, c=closed)") == 0) return;
    if ((line[0] == 'o' || line[0] == 'c') && line[1] == ' ') {
      // Cancels a rule standing directly above an entry, so a later text line is not taken for a
      // heading.
      headingNext = false;
      Entry(w, line[0], line + 2);
    } else if (line[0] == '-') {
      headingNext = true;
    } else if (headingNext) {
      Record(w, LR_TEXT, "");
      Record(w, LR_HEADING, line);
      headingNext = false;
    } else {
      Record(w, LR_TEXT, line);
    }
  });
}

// Empty lines and lines starting with '!' are dropped; the source has no state letter, so each
// entry gets 'o'.
BOOL ConvertNewsgroupList(HWND parent) {
  return Convert(parent, "usenet.lst", "usenet.dat", 160, [&](LISTWRITER& w, const char* line) {
    if (!line[0] || line[0] == '!') return;
    Entry(w, 'o', line);
  });
}

BOOL ConvertUserList(HWND parent) {
  // The letter of the current group. As it starts at 'a', names with a at the top of the list get
  // no heading.
  char running = 'a';
  return Convert(parent, "users.lst", "users.dat", 160, [&](LISTWRITER& w, const char* line) {
    if (!line[0]) return;
    char first = line[0] >= 'A' && line[0] <= 'Z' ? (char)(line[0] - 'A' + 'a') : line[0];
    if (first != running) {
      if (w.dwCount) Record(w, LR_TEXT, "");
      std::string head = "- ";
      // The names are expected in ascending order, so a first character below the current one
      // marks the added names at the end. After a group c, "dora" gives "- D -" but "anna" gives
      // "- Newcomers -"; the letter then restarts at 'a', and a following "bill" gives "- B -".
      if (first == ' ' || (unsigned char)first >= (unsigned char)running)
        head += first >= 'a' && first <= 'z' ? (char)(first - 'a' + 'A') : first;
      else
        head += "Newcomers";
      head += " -";
      Record(w, LR_HEADING, head.c_str());
      running = first;
    }
    Entry(w, 'o', line);
  });
}

BOOL ListNeedsConversion(LPCSTR listFile, LPCSTR textFile) {
  OFSTRUCT of;
  return !TVQUERYFILEEXISTS(listFile, FOLDER_DATA) || OpenFile(textFile, &of, OF_EXIST) != HFILE_ERROR;
}

// The structure must be zeroed or loaded before this call. Clearing it afterwards makes a second
// call harmless.
void FreeListData(LISTDATA* l) {
  if (l->lpBlock) FreeGlobalMem(l->lpBlock);
  if (l->lpIndex) FreeGlobalMem(l->lpIndex);
  memset(l, 0, sizeof *l);
}

int LoadListData(LPCSTR name, LISTDATA* l) {
  // Overwrites the structure without freeing it, so a list loaded earlier must go through
  // FreeListData first.
  memset(l, 0, sizeof *l);
  HFILE h = TVOPENFILE(name, FOLDER_DATA, OF_READ);
  if (h == HFILE_ERROR) return LL_MISSING;
  TV_GETFILETIME(h, &l->wDate, &l->wTime);
  _lclose(h);
  DWORD len = 0;
  LPSTR data = ReadSideFile(name, FOLDER_DATA, &len);
  if (!data) return LL_NOMEMORY;
  if (len < 2 || (BYTE)data[0] != (LISTFILE_MAGIC & 0xFF) || (BYTE)data[1] != (LISTFILE_MAGIC >> 8)) {
    FreeGlobalMem(data);
    return len < 2 ? LL_DAMAGED : LL_OLDFORMAT;
  }
  if (len < 4) {
    FreeGlobalMem(data);
    return LL_DAMAGED;
  }
  // Without the two magic bytes and the two count bytes. A file of exactly 4 bytes with a zero
  // count loads as an empty list.
  DWORD block = len - 4;
  WORD stored = (WORD)((BYTE)data[len - 2] | (BYTE)data[len - 1] << 8);
  // Walk the records within the block: every record must end before the count word.
  DWORD count = 0;
  for (DWORD at = 0; at < block;) {
    const char* nul = static_cast<const char*>(memchr(data + 2 + at, 0, block - at));
    if (!nul) {
      FreeGlobalMem(data);
      return LL_DAMAGED;
    }
    at = (DWORD)(nul - (data + 2)) + 1;
    ++count;
  }
  // Only the low 16 bits can be compared: 70000 records are stored as 4464, and (WORD)70000 is
  // 4464 too.
  if ((WORD)count != stored) {
    FreeGlobalMem(data);
    return LL_DAMAGED;
  }
  l->lpBlock = static_cast<LPSTR>(AllocGlobalMem(block + 1));
  // One spare element keeps the request above zero bytes when the list is empty.
  l->lpIndex = static_cast<DWORD*>(AllocGlobalMem(count * sizeof(DWORD) + sizeof(DWORD)));
  if (!l->lpBlock || !l->lpIndex) {
    FreeGlobalMem(data);
    FreeListData(l);
    return LL_NOMEMORY;
  }
  memcpy(l->lpBlock, data + 2, block);
  l->lpBlock[block] = 0;
  FreeGlobalMem(data);
  l->dwBlockSize = block + 1;
  DWORD at = 0;
  for (DWORD i = 0; i < count; ++i) {
    l->lpIndex[i] = at;
    if (l->lpBlock[at] == LR_ENTRY) {
      if (!l->dwEntries) l->dwFirstEntry = i;
      ++l->dwEntries;
    }
    // The walk above has shown that each record ends within the block, so strlen cannot run past
    // it.
    at += (DWORD)strlen(l->lpBlock + at) + 1;
  }
  l->dwCount = count;
  return LL_OK;
}

LPCSTR ListLoadMessage(int n) {
  switch (n) {
    case LL_MISSING:
      return LoadText(IDS_LW_NOTDOWNLOADED);
    case LL_OLDFORMAT:
      return LoadText(IDS_LW_OLDFORMAT);
    case LL_NOMEMORY:
      return LoadText(IDS_LW_NOMEMORY);
    case LL_DAMAGED:
      return LoadText(IDS_LW_DAMAGED);
  }
  return "";
}

LPCSTR ListRecord(const LISTDATA* l, DWORD dwRow) {
  return l->lpBlock && dwRow < l->dwCount ? l->lpBlock + l->lpIndex[dwRow] : nullptr;
}

// Also requires the state byte after the kind, so callers may start reading the name at record +
// 2.
BOOL IsListEntry(const LISTDATA* l, DWORD dwRow) {
  LPCSTR r = ListRecord(l, dwRow);
  return r && r[0] == LR_ENTRY && r[1];
}

void ListEntryName(LPCSTR lpszRecord, LPSTR lpszOut, size_t cbOut, BOOL fToTab) {
  size_t n = 0;
  if (cbOut == 0) return;
  if (lpszRecord && lpszRecord[0] == LR_ENTRY && lpszRecord[1]) {
    for (LPCSTR p = lpszRecord + 2; *p && *p != '\t' && (fToTab || *p != ' ') && n + 1 < cbOut; ++p) lpszOut[n++] = *p;
  }
  lpszOut[n] = 0;
}

DWORD ListEntrySelection(const LISTDATA* l, DWORD dwPrev, DWORD dwRow, BOOL fByMouse, BOOL fUpwards) {
  if (!l->dwCount) return 0;
  if (dwRow >= l->dwCount) dwRow = l->dwCount - 1;
  if (IsListEntry(l, dwRow)) return dwRow;
  // A previous row that is no longer in the list is replaced by the first entry, or by row 0 when
  // there are no entries.
  if (dwPrev >= l->dwCount) dwPrev = l->dwFirstEntry;
  if (fByMouse) return dwPrev;
  if (fUpwards) {
    // The test comes before the decrement, so row 0 is still tried and the unsigned counter does
    // not wrap inside the loop.
    for (DWORD r = dwRow; r-- > 0;)
      if (IsListEntry(l, r)) return r;
  } else {
    for (DWORD r = dwRow + 1; r < l->dwCount; ++r)
      if (IsListEntry(l, r)) return r;
  }
  return dwPrev;
}

long FindListEntry(const LISTDATA* l, DWORD dwStart, DWORD dwOrigin, LPCSTR lpszText) {
  if (!l->dwCount || !lpszText || !*lpszText) return -1;
  if (dwStart >= l->dwCount) dwStart = 0;
  DWORD r = dwStart;
  // The start row is tested before dwOrigin is looked at, so both may be the same row. With 5
  // rows, start 3 and origin 2, rows 3, 4, 0 and 1 are tried; an origin outside the list gives the
  // full circle.
  do {
    if (IsListEntry(l, r) && MatchHugeText(ListRecord(l, r) + 2, lpszText, FALSE) >= 0) return long(r);
    r = r + 1 < l->dwCount ? r + 1 : 0;
  } while (r != dwStart && r != dwOrigin);
  return -1;
}
