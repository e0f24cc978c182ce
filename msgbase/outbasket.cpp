// The out-basket store: the object list, outbaskt.idx and outbaskt.txt.
#include "outbasket.h"
#include "msgbase/dlist.h"

#include "alloc.h"
#include "dates.h"
#include "eventlog.h"
#include "files.h"
#include "intl.h"
#include "msgbase.h"
#include "records.h"
#include "msgbase/upcalls.h"
#include "texts.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#ifndef MB_RETRYCANCEL
#define MB_RETRYCANCEL 0x0005
#endif
#ifndef IDRETRY
#define IDRETRY 4
#endif

// Head and tail of the list that mirrors outbaskt.idx. Its order is the order of the records in
// the index and, after a compaction, of the texts in outbaskt.txt.
HOBJECT lpFirstObject, lpLastObject;
// Set when the list differs from the index on disk. SaveOutBasket writes nothing while it is
// clear, so code that changes a record must set it.
BOOL fOutBasketDirty;
WORD wNextSuccessId = SG_FIRSTRUNNING;
// Zero means that no generation has begun. A node's dwCarriedBy uses zero for "in no script", so
// the two must never match on that value.
DWORD dwScriptGeneration;
HWND hwndOutBasket;
BOOL fOutBasketInternalComms = TRUE;
// While this is set, objects being put get OF_NEW, which protects them from RemoveSucceededObjects
// until ClearNewObjectFlags runs.
BOOL fInSession;

namespace {

constexpr DWORD OBJ_TEXT_MAX = 65534;  // a text and its NUL fit one AllocMem block

// Set when the load could not take the whole index (no memory, a read error): the
// files then hold more than memory, so nothing may be written over them.
BOOL fOutBasketPartial;

bool DataPath(char* out, const char* name) { return MakeFolderPath(out, PATH_MAX_DOS, name, FOLDER_DATA); }

// Returns a copy of the header. Changes to it reach the node only through SetHdr.
OBJHEADER Hdr(HOBJECT h) {
  OBJHEADER x;
  ReadObjHeader(h->abRecord, &x);
  return x;
}
void SetHdr(HOBJECT h, const OBJHEADER& x) { WriteObjHeader(h->abRecord, &x); }

void Link(HOBJECT h) { ListAppend(h, lpFirstObject, lpLastObject); }

void Unlink(HOBJECT h) { ListUnlink(h, lpFirstObject, lpLastObject); }

// The caller must have unlinked the node first, or be discarding the whole list as FreeOutBasket
// does.
void FreeNode(HOBJECT h) {
  h->bTag = 0;
  FreeMem(h);
}

void NotifyFrame() {
  // The frame handles this before the call returns, so the list must already be consistent here.
  // The out-basket window gets a posted message and handles it later.
  if (hwndFrame) SendMessage(hwndFrame, (UINT)WM_UPDATEUNREAD, 0, 0);
  // The out-basket window shows the list again.
  if (hwndOutBasket) PostMessage(hwndOutBasket, (UINT)WM_UPDATEUNREAD, 0, 0);
}

// Running ids never fall back into the fixed groups when the counter wraps.
WORD NextRunningId() {
  // After id 65535 is handed out the counter wraps to 0, which is below SG_FIRSTRUNNING, so the
  // next line moves it back up.
  WORD id = wNextSuccessId++;
  if (wNextSuccessId < SG_FIRSTRUNNING) wNextSuccessId = SG_FIRSTRUNNING;
  return id;
}

// The flags that follow the program's state rather than the caller's record.
BYTE StateFlags(BYTE bType, BYTE bFlags) {
  // Only hold and keep are taken from the caller. A stale OF_NEW or OF_UNAVAILABLE in the record
  // is dropped and worked out again below.
  bFlags &= (BYTE)(OF_HOLD | OF_KEEP);
  if (fInSession) bFlags |= OF_NEW;
  if (!fOutBasketInternalComms && !IsObjTypeExternal(bType)) bFlags |= OF_UNAVAILABLE;
  return bFlags;
}

// Returns -1 when the file cannot be opened, which callers tell apart from 0 for an empty file.
long FileSizeOf(const char* path) {
  HFILE hf = _lopen(path, READ);
  if (hf == HFILE_ERROR) return -1;
  long n = _llseek(hf, 0, 2);
  _lclose(hf);
  return n;
}

// Writes every record under OUTBASKT.NEW and renames it over outbaskt.idx: the old
// index stays whole until the new one is complete on disk.
bool WriteIndexFile() {
  char tmp[PATH_MAX_DOS], idx[PATH_MAX_DOS];
  if (!DataPath(tmp, OUTBASKET_NEW) || !DataPath(idx, OUTBASKET_IDX)) return false;
  HFILE hf = _lcreat(tmp, 0);
  if (hf == HFILE_ERROR) return false;
  BYTE buf[16384];
  size_t n = 0;
  bool ok = true;
  for (HOBJECT h = lpFirstObject; h && ok; h = h->lpNext) {
    WORD w = Hdr(h).wSize;
    // Flushes when the next record would not fit. With 16300 bytes waiting and a record of 200,
    // 16500 exceeds 16384, so the 16300 go out and the record starts at 0.
    if (n + w > sizeof buf) {
      ok = WriteAll(hf, buf, (DWORD)n);
      n = 0;
    }
    memcpy(buf + n, h->abRecord, w);
    n += w;
  }
  // Writes the last part of the buffer and commits it before the rename, so the name outbaskt.idx
  // never passes to data that is not yet on disk.
  ok = ok && WriteAll(hf, buf, (DWORD)n) && _commit(hf) == 0;
  // The close stands outside the chain above so that the handle is released after a failed write
  // too.
  if (_lclose(hf) == HFILE_ERROR) ok = false;
  if (ok && ReplaceFileSafely(tmp, idx)) return true;
  DosRemove(tmp);
  return false;
}

// Appends a text to outbaskt.txt and commits it; a failed write is cut back off.
bool AppendText(LPCSTR text, DWORD len, DWORD* pdwOffset) {
  char path[PATH_MAX_DOS];
  if (!DataPath(path, OUTBASKET_TXT)) return false;
  HFILE hf = _lopen(path, READ_WRITE);
  if (hf == HFILE_ERROR) {
    // A file that exists but will not open must not reach _lcreat, which would truncate it and
    // lose every stored text.
    if (FileExists(path)) return false;
    hf = _lcreat(path, 0);
    if (hf == HFILE_ERROR) return false;
  }
  // The old end of the file is where the new text starts, and it becomes the dwTextOffset of the
  // object.
  LONG end = _llseek(hf, 0, 2);
  bool ok = end >= 0 && WriteAll(hf, text, len) && _commit(hf) == 0;
  if (!ok && end >= 0) {
    _llseek(hf, end, 0);
    // Writing zero bytes with _lwrite sets the end of the file at the current position. If the
    // file was 1000 bytes long and 300 of 500 new bytes got out, it is 1000 long again.
    _lwrite(hf, "", 0);
  }
  if (_lclose(hf) == HFILE_ERROR) ok = false;
  if (ok) *pdwOffset = (DWORD)end;
  return ok;
}

// Deletes a script object's file, only when it lies in the scripts directory.
void DeleteScriptFile(const char* file) {
  if (!*file) return;
  char full[PATH_MAX_DOS], dir[PATH_MAX_DOS];
  char joined[PATH_MAX_DOS];
  JoinPath(joined, szScriptDir, file);
  // Both paths are made absolute first, so that ".." parts are resolved before the comparison. If
  // either fails the file is kept.
  if (!*szScriptDir || !_fullpath(full, joined, sizeof full) || !_fullpath(dir, szScriptDir, sizeof dir)) {
    AddEventLogLine(LOG_WARNING | LOG_DISKIO, "Script file kept: %.60s", file);
    return;
  }
  size_t n = strlen(dir);
  while (n && (dir[n - 1] == '\\' || dir[n - 1] == '/')) dir[--n] = 0;
  // The separator check stops a longer directory name from matching. With dir C:\T\SCRIPTS, n is
  // 12, and in C:\T\SCRIPTS2\A.SCR the character at 12 is '2', so that file is kept. The length
  // test demands at least one character of name.
  bool inside = strlen(full) > n + 1 && _strnicmp(full, dir, n) == 0 && (full[n] == '\\' || full[n] == '/');
  const char* name = inside ? full + n + 1 : "";
  // Only a file directly in the directory qualifies, not one in a subdirectory.
  inside = inside && !strchr(name, '\\') && !strchr(name, '/') && IsPlainFileName(name);
  if (!inside) {
    AddEventLogLine(LOG_WARNING | LOG_DISKIO, "Script file outside the scripts directory kept: %.40s", file);
    return;
  }
  DosRemove(full);
}

// Must run while the node is still valid, because the window is looked up by its handle.
// SendMessage returns only after the request has been handled.
void DestroyEditor(HOBJECT h) {
  HWND w = FindObjectWindow(h);
  if (w && hwndMDIClient) SendMessage(hwndMDIClient, (UINT)WM_MDIDESTROY, (WPARAM)w, 0);
}

// Takes one object out of the list; its script file, when it has one, goes into
// lpScripts to be deleted once the index no longer holds it.
void DropObject(HOBJECT h, std::vector<std::string>* lpScripts) {
  DestroyEditor(h);
  // The name is copied out here because FreeNode releases the record that holds it.
  if (h->abRecord[0] == OBJ_SVCSCRIPT) lpScripts->emplace_back(reinterpret_cast<const SCRIPTOBJ*>(h->abRecord)->szFile);
  Unlink(h);
  FreeNode(h);
  fOutBasketDirty = TRUE;
}

// Recomputes OF_UNAVAILABLE for the whole list and reports whether a flag changed. It does not set
// fOutBasketDirty; that is left to the caller.
bool ApplyCommsMode(BOOL fInternal) {
  bool changed = false;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    OBJHEADER x = Hdr(h);
    BYTE f = x.bFlags & (BYTE)~OF_UNAVAILABLE;
    if (!fInternal && !IsObjTypeExternal(x.bType)) f |= OF_UNAVAILABLE;
    if (f != x.bFlags) {
      x.bFlags = f;
      SetHdr(h, x);
      changed = true;
    }
  }
  return changed;
}

// The texts lie back to back from 0 in list order and fill exactly lTotal bytes.
bool TextsPacked(long lTotal) {
  // Objects without a text are skipped whatever their offset. Lengths 100, 0 and 50 with the texts
  // at 0 and 100 are packed for a total of 150; a total of 160 means waste at the end and gives
  // false.
  DWORD pos = 0;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    OBJHEADER x = Hdr(h);
    if (!x.dwTextLength) continue;
    if (x.dwTextOffset != pos) return false;
    pos += x.dwTextLength;
  }
  return (long)pos == lTotal;
}

// A leftover outbaskt.tmp is the text file of the index exactly when the index's
// texts fill it back to back: the compaction renamed the index and not yet the texts.
void RecoverCompaction() {
  char tmp[PATH_MAX_DOS], txt[PATH_MAX_DOS];
  if (fOutBasketPartial) return;  // the list does not describe the files
  if (!DataPath(tmp, OUTBASKET_TMP) || !DataPath(txt, OUTBASKET_TXT) || !FileExists(tmp)) return;
  long size = FileSizeOf(tmp);
  // If the old index was already packed and only the tail of outbaskt.txt was waste, the test also
  // holds before the index was renamed. The rename is still right then, since the same texts lie
  // at the same offsets in both files.
  if (size >= 0 && TextsPacked(size)) {
    if (ReplaceFileSafely(tmp, txt)) {
      AddEventLogLine(LOG_MESSAGE | LOG_DISKIO, "Out-basket texts recovered from outbaskt.tmp");
    } else {
      AddEventLogLine(LOG_ERROR | LOG_DISKIO, "Out-basket: outbaskt.tmp could not be renamed");
      // The index now describes outbaskt.tmp, not outbaskt.txt. The flag blocks saving, queuing
      // and compacting, so that the pair survives and the next load can try the rename again.
      fOutBasketPartial = TRUE;
    }
    return;
  }
  DosRemove(tmp);  // an unfinished compaction: the old pair holds
}

// Objects whose text is not in outbaskt.txt are held, so that none is sent empty.
void CheckTextRanges() {
  char txt[PATH_MAX_DOS];
  if (!DataPath(txt, OUTBASKET_TXT)) return;
  long size = FileSizeOf(txt);
  // A missing text file counts as empty, so every object that claims a text is held.
  if (size < 0) size = 0;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    OBJHEADER x = Hdr(h);
    if (!x.dwTextLength) continue;
    // The sum needs 64 bits. An offset of 4294967000 plus a length of 1000 would wrap to 704 in a
    // DWORD and could pass as lying inside the file.
    unsigned long long end = (unsigned long long)x.dwTextOffset + x.dwTextLength;
    if (x.dwTextLength <= OBJ_TEXT_MAX && end <= (unsigned long long)size) continue;
    char row[80];
    FormatObjectRow(h->abRecord, row, sizeof row);
    AddEventLogLine(LOG_WARNING | LOG_DATABASE, "Out-basket text lost, held: %.50s", row);
    x.bFlags |= OF_HOLD;
    // With no text claimed any more, compaction will not try to read the lost range, and the next
    // load does not report it again.
    x.dwTextOffset = x.dwTextLength = 0;
    SetHdr(h, x);
    fOutBasketDirty = TRUE;
  }
}

// Reads outbaskt.idx into the list; a record that does not fit its type ends it.
void ReadIndex() {
  char idx[PATH_MAX_DOS];
  if (!DataPath(idx, OUTBASKET_IDX)) return;
  HFILE hf = _lopen(idx, READ);
  if (hf == HFILE_ERROR) return;
  long size = _llseek(hf, 0, 2);
  _llseek(hf, 0, 0);
  if (size <= 0) {
    _lclose(hf);
    return;
  }
  BYTE* buf = static_cast<BYTE*>(AllocGlobalMem((DWORD)size));
  if (!buf) {
    _lclose(hf);
    AddEventLogLine(LOG_ERROR | LOG_DATABASE, "Out-basket not loaded: out of memory");
    fOutBasketPartial = TRUE;
    return;
  }
  long got = ReadAll(hf, buf, (DWORD)size);
  _lclose(hf);
  // After a short read the records that arrived whole are still loaded and can be viewed, but the
  // flag keeps the fuller file on disk from being overwritten.
  if (got != size) {
    AddEventLogLine(LOG_ERROR | LOG_DISKIO, "Out-basket index could not be read");
    fOutBasketPartial = TRUE;
    if (got < 0) got = 0;
  }
  long off = 0;
  while (off < got) {
    BYTE* rec = buf + off;
    OBJCHECK c = CheckObjectRecord(rec, (size_t)(got - off));
    if (c == OC_UNTERMINATED) {
      // The record is repaired in place in the buffer and then added like a good one, so the loop
      // goes on.
      TerminateObjectStrings(rec);
      AddEventLogLine(LOG_WARNING | LOG_DATABASE, "Out-basket item %ld: a field was cut", off);
      fOutBasketDirty = TRUE;
    } else if (c != OC_OK) {
      // Only a fully read file is called damaged. After a short read the last record is naturally
      // cut, and that was reported above.
      if (got == size) {
        // The damaged bytes are kept aside before the next save drops them.
        char bad[PATH_MAX_DOS];
        if (DataPath(bad, OUTBASKET_BAD)) CopyFile(idx, bad);
        AddEventLogLine(LOG_ERROR | LOG_DATABASE, "Out-basket index damaged at byte %ld: %ld bytes dropped", off,
                        got - off);
        fOutBasketDirty = TRUE;
      }
      // There is no way to resume after a bad record, since the start of the next one is found
      // only from the size of this one.
      break;
    }
    if (!AddObjectNode(rec)) {
      AddEventLogLine(LOG_ERROR | LOG_DATABASE, "Out-basket not wholly loaded: out of memory");
      fOutBasketPartial = TRUE;
      break;
    }
    off += GetObjTypeSize(rec[0]);
  }
  FreeGlobalMem(buf);
}

LPCSTR TextOr(UINT id, LPCSTR lpszDefault) {
  LPSTR t = LoadText(id);
  return *t ? t : lpszDefault;
}

}  // namespace

// Compares the handle with the live nodes and reads the tag only after a match, so a handle to a
// freed node is not dereferenced. The cost grows with the length of the list.
BOOL IsObjectNode(HOBJECT hObject) {
  if (!hObject) return FALSE;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext)
    if (h == hObject) return h->bTag == TAG_OBJECT;
  return FALSE;
}

// Copies as many bytes as the type prescribes, so the caller must have checked that the record has
// them. Returns null for a null record, an unknown type or lack of memory. Marking the basket
// dirty is left to the caller.
HOBJECT AddObjectNode(LPCVOID lpRecord) {
  const BYTE* rec = static_cast<const BYTE*>(lpRecord);
  const OBJTYPEINFO* t = rec ? GetObjTypeInfo(rec[0]) : nullptr;
  if (!t) return nullptr;
  HOBJECT h = static_cast<HOBJECT>(AllocMem((WORD)sizeof(OBJNODE)));
  if (!h) return nullptr;
  h->bTag = TAG_OBJECT;
  memcpy(h->abRecord, rec, t->wSize);
  // Types in the SG_RUNNING group get an id of their own, so each object can succeed separately.
  // Objects of another type share their group's number and are removed together.
  h->wSuccessId = t->bGroup == SG_RUNNING ? NextRunningId() : t->bGroup;
  h->dwCarriedBy = 0;
  Link(h);
  return h;
}

// TRUE means that nothing is left to write. After a failure fOutBasketDirty stays set, so the next
// call tries again.
BOOL SaveOutBasket() {
  if (!fOutBasketDirty) return TRUE;
  if (fOutBasketPartial) return FALSE;
  if (lpFirstObject) {
    if (!WriteIndexFile()) {
      AddEventLogLine(LOG_ERROR | LOG_DISKIO, "Out-basket index could not be written");
      return FALSE;
    }
  } else {
    // The index goes first: texts without an index are only waste.
    char idx[PATH_MAX_DOS], txt[PATH_MAX_DOS];
    if (!DataPath(idx, OUTBASKET_IDX) || !DataPath(txt, OUTBASKET_TXT)) return FALSE;
    if (FileExists(idx) && DosRemove(idx) != 0) {
      AddEventLogLine(LOG_ERROR | LOG_DISKIO, "Out-basket index could not be deleted");
      return FALSE;
    }
    if (FileExists(txt)) DosRemove(txt);
  }
  fOutBasketDirty = FALSE;
  return TRUE;
}

void FreeOutBasket() {
  for (HOBJECT h = lpFirstObject; h;) {
    HOBJECT next = h->lpNext;
    FreeNode(h);
    h = next;
  }
  lpFirstObject = lpLastObject = nullptr;
  // Memory no longer describes the files: a save now must not delete them.
  fOutBasketDirty = FALSE;
  fOutBasketPartial = FALSE;
}

BOOL LoadOutBasket() {
  FreeOutBasket();
  if (*szIniFile) fOutBasketInternalComms = GetPrivateProfileInt("Settings", "internalcomms", 1, szIniFile) != 0;
  char tmp[PATH_MAX_DOS];
  if (DataPath(tmp, OUTBASKET_NEW) && FileExists(tmp)) DosRemove(tmp);  // an index counts once renamed
  // The order of these steps matters. Recovery compares the offsets in the list with outbaskt.tmp,
  // so the index comes first. The range check must see the text file that recovery put in place,
  // and compaction reads the ranges that the check has passed.
  ReadIndex();
  RecoverCompaction();
  CheckTextRanges();
  // The result is ignored because this flag is worked out afresh at each load and needs no save of
  // its own.
  ApplyCommsMode(fOutBasketInternalComms);
  if (!fOutBasketPartial) {
    CompactOutBasketText();
    // A compaction that moved texts has already written the index and cleared the flag. This save
    // covers repairs made when there was nothing to move.
    if (fOutBasketDirty) SaveOutBasket();
  }
  fOutBasketDirty = FALSE;
  return !fOutBasketPartial;
}

// Copies the live texts in list order to outbaskt.tmp, writes an index with the new offsets, then
// renames the texts into place. TRUE also covers the case where there was nothing to do.
BOOL CompactOutBasketText() {
  if (fOutBasketPartial) return FALSE;
  char txt[PATH_MAX_DOS], tmp[PATH_MAX_DOS];
  if (!DataPath(txt, OUTBASKET_TXT) || !DataPath(tmp, OUTBASKET_TMP)) return FALSE;
  long size = FileSizeOf(txt);
  DWORD total = 0;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) total += Hdr(h).dwTextLength;
  if (total == 0) {
    if (size >= 0) DosRemove(txt);  // no object has a text
    return TRUE;
  }
  if (TextsPacked(size)) return TRUE;  // nothing to reclaim

  HFILE hin = _lopen(txt, READ);
  if (hin == HFILE_ERROR) return FALSE;
  HFILE hout = _lcreat(tmp, 0);
  if (hout == HFILE_ERROR) {
    _lclose(hin);
    return FALSE;
  }
  BYTE* buf = static_cast<BYTE*>(AllocMem((WORD)OBJ_TEXT_MAX));
  bool ok = buf != nullptr;
  std::vector<DWORD> newOffsets;
  DWORD pos = 0;
  for (HOBJECT h = lpFirstObject; h && ok; h = h->lpNext) {
    OBJHEADER x = Hdr(h);
    // An entry is added for objects without a text too, so that position i in the vector matches
    // position i in the list. Lengths 100, 0 and 50 give 0, 100 and 100.
    newOffsets.push_back(pos);
    if (!x.dwTextLength) continue;
    ok = _llseek(hin, (LONG)x.dwTextOffset, 0) == (LONG)x.dwTextOffset &&
         ReadAll(hin, buf, x.dwTextLength) == (long)x.dwTextLength && WriteAll(hout, buf, x.dwTextLength);
    pos += x.dwTextLength;
  }
  if (buf) FreeMem(buf);
  _lclose(hin);
  // The texts must be on disk before an index that refers to them is written.
  ok = ok && _commit(hout) == 0;
  if (_lclose(hout) == HFILE_ERROR) ok = false;
  if (!ok) {
    DosRemove(tmp);
    return FALSE;
  }

  // The index with the new offsets is the commit point; the texts follow it.
  std::vector<DWORD> oldOffsets;
  size_t i = 0;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext, ++i) {
    OBJHEADER x = Hdr(h);
    oldOffsets.push_back(DWORD{x.dwTextOffset});
    if (x.dwTextLength) x.dwTextOffset = newOffsets[i];
    SetHdr(h, x);
  }
  auto restore = [&] {
    size_t j = 0;
    for (HOBJECT h = lpFirstObject; h; h = h->lpNext, ++j) {
      OBJHEADER x = Hdr(h);
      x.dwTextOffset = oldOffsets[j];
      SetHdr(h, x);
    }
  };
  if (!WriteIndexFile()) {
    // The old index is still in place, so memory goes back to the old offsets and the copy is
    // useless.
    restore();
    DosRemove(tmp);
    return FALSE;
  }
  if (!ReplaceFileSafely(tmp, txt)) {
    // Back to the old offsets; outbaskt.tmp stays until an index without it is down.
    restore();
    fOutBasketDirty = TRUE;
    // If this write fails too, the index on disk still has the new offsets and outbaskt.tmp is its
    // text file. It is left for RecoverCompaction to find at the next load.
    if (WriteIndexFile()) {
      fOutBasketDirty = FALSE;
      DosRemove(tmp);
    }
    AddEventLogLine(LOG_ERROR | LOG_DISKIO, "Out-basket texts could not be compacted");
    return FALSE;
  }
  fOutBasketDirty = FALSE;
  return TRUE;
}

void MarkObjectsForCommsMode(BOOL fInternal) {
  fOutBasketInternalComms = fInternal;
  if (ApplyCommsMode(fInternal)) {
    fOutBasketDirty = TRUE;
    SaveOutBasket();
  }
}

BOOL RemoveSucceededObjects(WORD wSuccessId) {
  std::vector<std::string> scripts;
  int n = 0;
  // Without a generation no object can have been carried by a script, so nothing may be removed.
  if (dwScriptGeneration && !fOutBasketPartial) {
    for (HOBJECT h = lpFirstObject; h;) {
      // Taken before DropObject frees the node.
      HOBJECT next = h->lpNext;
      OBJHEADER x = Hdr(h);
      // An object goes only if the current script carried it. One that was edited after the script
      // was written has dwCarriedBy 0 and stays, so its new version is not lost.
      if (h->wSuccessId == wSuccessId && h->dwCarriedBy == dwScriptGeneration &&
          !(x.bFlags & (OF_HOLD | OF_UNAVAILABLE | OF_KEEP | OF_NEW))) {
        DropObject(h, &scripts);
        ++n;
      }
      h = next;
    }
  }
  if (n) NotifyFrame();
  // If the save fails, the index on disk still lists these objects, so the script files they name
  // must stay.
  if (SaveOutBasket())
    for (const auto& s : scripts) DeleteScriptFile(s.c_str());
  return TRUE;
}

// Makes objects that were put during a session eligible for removal in later runs.
BOOL ClearNewObjectFlags() {
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    OBJHEADER x = Hdr(h);
    if (!(x.bFlags & OF_NEW)) continue;
    x.bFlags &= (BYTE)~OF_NEW;
    SetHdr(h, x);
    fOutBasketDirty = TRUE;
  }
  SaveOutBasket();
  return TRUE;
}

DWORD BeginScriptGeneration() {
  // Skips 0 when the counter wraps, since 0 stands for no generation.
  if (++dwScriptGeneration == 0) dwScriptGeneration = 1;
  return dwScriptGeneration;
}

// Links the object to the current generation; RemoveSucceededObjects drops only objects with this
// mark. A handle that is not in the list is ignored.
void MarkObjectCarried(HOBJECT hObject) {
  if (IsObjectNode(hObject)) hObject->dwCarriedBy = dwScriptGeneration;
}

HWND FindObjectWindow(HOBJECT hObject) {
  if (!hObject || !MsgbaseHost.lpfnFindObjectWindow) return 0;
  return MsgbaseHost.lpfnFindObjectWindow(hObject);
}

// TRUE means that the user chose to retry.
BOOL OutOfMemoryBox(HWND hwndOwner) {
  return ShowMessageBox(hwndOwner, 0, TextOr(7647, "Tivor has run out of memory."),
                        MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY;
}

BOOL WriteErrorBox(HWND hwndOwner) {
  char fmt[128];
  FormatText(fmt, sizeof fmt, "%s", TextOr(7648, "Write error writing to drive %c:"));
  snprintf(szScratch, sizeof szScratch, fmt, GetPathDrive(szDataDir));
  ShowMessageBox(hwndOwner, 0, szScratch, MB_OK | MB_ICONEXCLAMATION);
  return FALSE;
}

// ---------------------------------------------------------------- exports

extern "C" HOBJECT WINAPI PUTOBJECT(HOBJECT hObject, LPCVOID lpRecord, LPCSTR lpszText) {
  const BYTE* rec = static_cast<const BYTE*>(lpRecord);
  if (!rec || CheckObjectRecord(rec, GetObjTypeSize(rec[0])) != OC_OK) {
    AddEventLogLine(LOG_WARNING | LOG_DATABASE, "Out-basket item refused: bad record of type %d", rec ? rec[0] : -1);
    return nullptr;
  }
  // The scan stops at 65535 characters, which is enough to know that the text is too long.
  DWORD len = lpszText ? (DWORD)strnlen(lpszText, OBJ_TEXT_MAX + 1) : 0;
  if (len > OBJ_TEXT_MAX) {
    AddEventLogLine(LOG_WARNING | LOG_DATABASE, "Out-basket item refused: text of 64 KB or more");
    return nullptr;
  }
  if (fOutBasketPartial) {  // the files hold items memory does not
    AddEventLogLine(LOG_ERROR | LOG_DATABASE, "Out-basket not loaded whole: nothing can be queued");
    return nullptr;
  }
  WORD wSize = GetObjTypeSize(rec[0]);
  BYTE abOld[OBJ_MAX_SIZE];
  DWORD dwOldCarried = 0;
  HOBJECT h;
  BYTE bKeep = 0;
  if (hObject) {
    // An edit may not change the type, because the record size and the success id of the node both
    // follow from it.
    if (!IsObjectNode(hObject) || hObject->abRecord[0] != rec[0]) return nullptr;
    h = hObject;
    memcpy(abOld, h->abRecord, OBJ_MAX_SIZE);
    dwOldCarried = h->dwCarriedBy;
    // Hold and keep survive an edit even when the caller's record lacks them.
    bKeep = Hdr(h).bFlags & (BYTE)(OF_HOLD | OF_KEEP);
    memcpy(h->abRecord, rec, wSize);
    h->dwCarriedBy = 0;  // a script written before holds the old version
  } else {
    h = AddObjectNode(rec);
    if (!h) return nullptr;
  }
  // Restores memory only. A text already appended stays in outbaskt.txt as waste until a
  // compaction drops it.
  auto undo = [&] {
    if (hObject) {
      memcpy(h->abRecord, abOld, OBJ_MAX_SIZE);
      h->dwCarriedBy = dwOldCarried;
    } else {
      Unlink(h);
      FreeNode(h);
    }
  };

  OBJHEADER x = Hdr(h);
  x.bFlags = StateFlags(x.bType, (BYTE)(x.bFlags | bKeep));
  x.bReserved = 0;
  // The caller's text fields are not used. An edit without a text therefore removes the old one
  // from the object, and its bytes stay in the file until a compaction.
  x.dwTextOffset = x.dwTextLength = 0;
  if (len) {
    DWORD off = 0;
    // The text is committed before the index is saved, so the index never points at bytes that
    // were not written.
    if (!AppendText(lpszText, len, &off)) {
      AddEventLogLine(LOG_ERROR | LOG_DISKIO, "Out-basket text could not be written");
      undo();
      return nullptr;
    }
    x.dwTextOffset = off;
    x.dwTextLength = len;
  }
  x.wDate = GetTodayPacked();
  x.wTime = GetNowPacked();
  SetHdr(h, x);
  fOutBasketDirty = TRUE;
  if (!SaveOutBasket()) {
    undo();
    fOutBasketDirty = TRUE;
    return nullptr;
  }
  NotifyFrame();
  return h;
}

// Finds the first object of the same type whose bytes after the header are equal. Flags, dates and
// texts play no part, but bytes behind the NUL of a string do count.
extern "C" HOBJECT WINAPI FINDOBJECT(LPCVOID lpRecord) {
  const BYTE* rec = static_cast<const BYTE*>(lpRecord);
  WORD wSize = rec ? GetObjTypeSize(rec[0]) : 0;
  if (!wSize || CheckObjectRecord(rec, wSize) == OC_BADSIZE) return nullptr;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext)
    if (h->abRecord[0] == rec[0] &&
        memcmp(h->abRecord + OBJHEADER_SIZE, rec + OBJHEADER_SIZE, wSize - OBJHEADER_SIZE) == 0)
      return h;
  return nullptr;
}

// Returns a newly allocated block that is not kept here, so it belongs to the caller. Null stands
// for an object without a text as well as for a failure.
extern "C" LPSTR WINAPI GETOBJECTTEXT(HOBJECT hObject) {
  if (!IsObjectNode(hObject)) return nullptr;
  OBJHEADER x = Hdr(hObject);
  // The limit also keeps the allocation below in range: 65534 plus the NUL is 65535, the largest
  // WORD.
  if (!x.dwTextLength || x.dwTextLength > OBJ_TEXT_MAX) return nullptr;
  char path[PATH_MAX_DOS];
  if (!DataPath(path, OUTBASKET_TXT)) return nullptr;
  HFILE hf = _lopen(path, READ);
  if (hf == HFILE_ERROR) return nullptr;
  LPSTR text = static_cast<LPSTR>(AllocMem((WORD)(x.dwTextLength + 1)));
  bool ok = text && _llseek(hf, (LONG)x.dwTextOffset, 0) == (LONG)x.dwTextOffset &&
            ReadAll(hf, text, x.dwTextLength) == (long)x.dwTextLength;
  _lclose(hf);
  if (!ok) {
    if (text) FreeMem(text);
    return nullptr;
  }
  text[x.dwTextLength] = 0;
  return text;
}

// FALSE after a failed save does not mean that the object is still there. It has left the list,
// its handle is dead, and only the index on disk still holds it.
extern "C" BOOL WINAPI REMOVEOBJECT(HOBJECT hObject) {
  if (!IsObjectNode(hObject) || fOutBasketPartial) return FALSE;
  std::vector<std::string> scripts;
  DropObject(hObject, &scripts);
  NotifyFrame();
  BOOL ok = SaveOutBasket();
  if (ok)
    for (const auto& s : scripts) DeleteScriptFile(s.c_str());
  return ok;
}

BOOL RemoveObjects(const HOBJECT* lphObjects, int nCount) {
  if (fOutBasketPartial) return FALSE;
  // The live nodes in one walk, not a walk of the list for each handle; a handle
  // given twice is dropped once.
  std::unordered_set<HOBJECT> live;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext)
    if (h->bTag == TAG_OBJECT) live.insert(h);
  std::vector<std::string> scripts;
  int n = 0;
  // A null or unknown handle is not in the set either, so erase returns 0 and the handle is passed
  // over without being dereferenced.
  for (int i = 0; i < nCount; ++i)
    if (live.erase(lphObjects[i])) {
      DropObject(lphObjects[i], &scripts);
      ++n;
    }
  if (!n) return TRUE;
  NotifyFrame();
  // One save serves the whole batch, so the index is written once however many objects were
  // dropped.
  BOOL ok = SaveOutBasket();
  if (ok)
    for (const auto& s : scripts) DeleteScriptFile(s.c_str());
  return ok;
}

// The buffer must have room for the full record of the object's type. With an invalid handle it is
// left untouched, and the caller gets no sign of that.
extern "C" void WINAPI GETOBJECTINFO(HOBJECT hObject, LPVOID lpBuffer) {
  if (!lpBuffer || !IsObjectNode(hObject)) return;
  memcpy(lpBuffer, hObject->abRecord, Hdr(hObject).wSize);
}

extern "C" int WINAPI GETOUTBASKETOBJECTTYPE(HOBJECT hObject) {
  return IsObjectNode(hObject) ? hObject->abRecord[0] : -1;
}

extern "C" int WINAPI GETOBJECTCOUNT(void) {
  int n = 0;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) ++n;
  return n;
}

// Walks the list: null gives the first object, and each result passed back gives the next until
// null. A caller that removes objects on the way must fetch the next one first, since a removed
// handle ends the walk.
extern "C" HOBJECT WINAPI GETOUTBASKETOBJECT(HOBJECT hObject) {
  if (!hObject) return lpFirstObject;
  return IsObjectNode(hObject) ? hObject->lpNext : nullptr;
}
