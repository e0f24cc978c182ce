// Message attributes: every change is made in memory with its counts and written at
// once to the message's slot in the topic's .THD, under a record lock.
#include "appends.h"
#include "eventlog.h"
#include "files.h"
#include "msgbase.h"

#include <cstdio>

namespace {

// Fields of the packed records are never bound to references.
DWORD Stepped(DWORD v, long d) {
  // Works in 64 bits and stops at 0: a count of 0 stepped by -1 stays 0 instead of wrapping to
  // 4294967295.
  long long n = (long long)v + d;
  return n < 0 ? 0 : (DWORD)n;
}

void LogThd(const char* what, HMSG m) {
  AddEventLogLine(LOG_ERROR | LOG_DATABASE, "%s: %s.THD", what, m->hTopic->rec.szFileName);
}

inline bool Has(HMSG m, WORD bit) { return (m->rec.wAttr & bit) != 0; }

// One setter's change of one message: lock, change, write, or nothing at all.
template <typename F>
bool Change(HMSG m, F&& change, bool fMarkModified = true) {
  // When the lock fails, change() does not run, so the attribute and its counts stay as they were.
  // A change() may call other setters on the same message: they nest in the lock count, and the
  // outermost UnlockMsgRecord writes the slot once.
  HFILE h = LockMsgRecord(m);
  if (h == HFILE_ERROR) return false;
  change();
  if (fMarkModified) m->hTopic->rec.wFlags |= TF_MODIFIED;
  UnlockMsgRecord(h, m);
  if (fMarkModified) fDatabaseDirty = TRUE;
  return true;
}

// Moves the counts without looking at the old bit, so callers must first check that it really
// changes; a second call with the same value would count the message twice.
void SetRead(HMSG m, bool set) {
  AdjustUnread(m, set ? -1 : 1);
  m->rec.wAttr = (WORD)(set ? m->rec.wAttr | MA_READ : m->rec.wAttr & ~MA_READ);
}

void SetPriority(HMSG m, bool set) {
  AdjustPriority(m, set ? 1 : -1);
  m->rec.wAttr = (WORD)(set ? m->rec.wAttr | MA_PRIORITY : m->rec.wAttr & ~MA_PRIORITY);
}

void SetBit(HMSG m, WORD bit, bool set) { m->rec.wAttr = (WORD)(set ? m->rec.wAttr | bit : m->rec.wAttr & ~bit); }

// The message and the following messages in thread order that are deeper.
template <typename F>
void ForSubThread(HMSG m, F&& f) {
  // Started at depth 1 with followers at depths 2, 3, 2 and 1, the walk covers m and the first
  // three and stops at the next message of depth 1.
  DWORD depth = m->dwDepth;
  f(m);
  for (HMSG p = m->lpNextThread; p && p->dwDepth > depth; p = p->lpNextThread) f(p);
}

}  // namespace

// An unread message counts in its topic, its conference, the total and, when it has a root, at the
// root of its thread. These must move together.
void AdjustUnread(HMSG m, long d) {
  HTOPIC t = m->hTopic;
  t->rec.dwUnread = Stepped(t->rec.dwUnread, d);
  t->hConf->dwUnread = Stepped(t->hConf->dwUnread, d);
  dwTotalUnread = Stepped(dwTotalUnread, d);
  if (m->lpRoot) m->lpRoot->dwUnread = Stepped(m->lpRoot->dwUnread, d);
}

void AdjustMarked(HMSG m, long d) {
  m->hTopic->rec.dwMarked = Stepped(m->hTopic->rec.dwMarked, d);
  dwTotalMarked = Stepped(dwTotalMarked, d);
}

void AdjustPriority(HMSG m, long d) {
  m->hTopic->rec.dwPriority = Stepped(m->hTopic->rec.dwPriority, d);
  dwTotalPriority = Stepped(dwTotalPriority, d);
  if (m->lpRoot) m->lpRoot->dwPriority = Stepped(m->lpRoot->dwPriority, d);
}

// _locking starts at the handle's current position, so the caller has to seek to the record first.
// When bShareInstalled is not set nothing is locked and the call succeeds.
BOOL LockFileRegion(HFILE h, DWORD len) {
  if (!bShareInstalled) return TRUE;
  return _locking(h, LK_LOCK, (long)len) == 0;
}

BOOL UnlockFileRegion(HFILE h, DWORD len) {
  if (!bShareInstalled) return TRUE;
  return _locking(h, LK_UNLCK, (long)len) == 0;
}

HFILE LockMsgRecord(HMSG m) {
  HTOPIC t = m->hTopic;
  if (m->rec.dwThdPos == appends::kNoSlot) {
    LogThd("Database seek failure", m);
    return HFILE_ERROR;
  }
  // A slot still held by CREATEMSG goes to the file before it is changed there.
  if (appends::SlotHeld(t, m->rec.dwThdPos)) appends::WriteHeld();
  if (lpThdTopic != t || hThdFile == HFILE_ERROR) {
    CloseThdFile();
    char name[16];
    snprintf(name, sizeof name, "%s.THD", t->rec.szFileName);
    HFILE h = TVOPENFILE(name, FOLDER_DATA, OF_WRITE | OF_SHARE_DENY_NONE);
    if (h == HFILE_ERROR) {
      LogThd("File open failure", m);
      return HFILE_ERROR;
    }
    hThdFile = h;
    lpThdTopic = t;
  }
  // A nested lock returns the open handle without seeking or locking again, as the region is
  // already held.
  if (m->bLockCount > 0) {
    m->bLockCount++;
    return hThdFile;
  }
  if (_llseek(hThdFile, (LONG)m->rec.dwThdPos, 0) != (LONG)m->rec.dwThdPos) {
    LogThd("Database seek failure", m);
    return HFILE_ERROR;
  }
  if (!LockFileRegion(hThdFile, THDREC_SIZE)) {
    LogThd("Database lock failure", m);
    return HFILE_ERROR;
  }
  m->bLockCount = 1;
  return hThdFile;
}

// The call that brings the count to 0 unlocks and writes the record; inner calls just step the
// count down.
void UnlockMsgRecord(HFILE h, HMSG m) {
  if (m->bLockCount == 0) return;
  if (--m->bLockCount) return;
  // Seek again: nested calls may have moved the handle's position.
  if (_llseek(h, (LONG)m->rec.dwThdPos, 0) != (LONG)m->rec.dwThdPos) {
    LogThd("Database seek failure", m);
    return;
  }
  bool unlocked = UnlockFileRegion(h, THDREC_SIZE);
  if (!unlocked) LogThd("Database unlock failure", m);
  // The write goes ahead even when the unlock failed: the lock is this handle's own,
  // and memory and file must not drift apart.
  if (_llseek(h, (LONG)m->rec.dwThdPos, 0) != (LONG)m->rec.dwThdPos) return;
  BYTE buf[THDREC_SIZE];
  WriteThdRec(buf, &m->rec);
  if (!WriteAll(h, buf, sizeof buf)) LogThd("Database write failure", m);
}

// Returns the former state. A read lock blocks the change in both directions.
extern "C" BOOL WINAPI MARKMSGREAD(HMSG m, WORD fSet) {
  bool was = Has(m, MA_READ);
  if (Has(m, MA_READLOCK) || was == (fSet != 0)) return was;
  Change(m, [&] { SetRead(m, fSet != 0); });
  return was;
}

extern "C" void WINAPI MARKMSGKEEP(HMSG m, WORD fSet) {
  if (Has(m, MA_KEEP) == (fSet != 0)) return;
  Change(m, [&] { SetBit(m, MA_KEEP, fSet != 0); });
}

extern "C" void WINAPI MARKMSG(HMSG m, WORD fSet) {
  if (Has(m, MA_MARKED) == (fSet != 0)) return;
  Change(m, [&] {
    AdjustMarked(m, fSet ? 1 : -1);
    SetBit(m, MA_MARKED, fSet != 0);
  });
}

extern "C" void WINAPI MARKMSGDELETE(HMSG m, WORD fSet) {
  if (Has(m, MA_DELETED) == (fSet != 0)) return;
  Change(m, [&] {
    if (fSet) {
      // These three run inside the outer lock, so the whole deletion ends in one slot write. A
      // read-locked message keeps its unread state, as MARKMSGREAD refuses it. Clearing the
      // deletion later does not bring the marks back.
      MARKMSG(m, 0);
      MARKMSGKEEP(m, 0);
      MARKMSGREAD(m, 1);
    }
    SetBit(m, MA_DELETED, fSet != 0);
  });
}

extern "C" void WINAPI MARKMSGIGNORE(HMSG m, WORD fSet) {
  bool set = fSet != 0;
  ForSubThread(m, [&](HMSG p) {
    // When setting, an ignored message that is still unread is not skipped, since ignoring also
    // makes it read. Clearing leaves the read state alone.
    if (Has(p, MA_IGNORED) == set && (!set || Has(p, MA_READ))) return;
    Change(p, [&] {
      SetBit(p, MA_IGNORED, set);
      if (set && !Has(p, MA_READ)) SetRead(p, true);
    });
  });
}

// Returns the former bit as a mask, MA_WITHDRAWN or 0, not as 1 or 0.
extern "C" WORD WINAPI MARKMSGWITHDRAWN(HMSG m, WORD fSet) {
  WORD was = (WORD)(m->rec.wAttr & MA_WITHDRAWN);
  if ((was != 0) == (fSet != 0)) return was;
  Change(m, [&] { SetBit(m, MA_WITHDRAWN, fSet != 0); });
  return was;
}

extern "C" void WINAPI MARKMSGPRIORITY(HMSG m, WORD fSet) {
  bool set = fSet != 0;
  ForSubThread(m, [&](HMSG p) {
    if (Has(p, MA_PRIORITY) == set) return;
    Change(p, [&] { SetPriority(p, set); });
  });
}

extern "C" WORD WINAPI MARKMSGREADLOCK(HMSG m, WORD fSet) {
  WORD was = (WORD)(m->rec.wAttr & MA_READLOCK);
  if ((was != 0) == (fSet != 0)) return was;
  Change(m, [&] { SetBit(m, MA_READLOCK, fSet != 0); });
  return was;
}

void MarkThreadRead(HMSG m) {
  ForSubThread(m, [&](HMSG p) {
    if (Has(p, MA_READ)) return;
    Change(p, [&] { SetRead(p, true); });
  });
}

// Mode 0 clears, 1 sets and another value just asks; the result is the bit after the call. The
// change goes to the slot without marking the topic or the database as modified.
WORD GetSetMsgBinmail(HMSG m, int nMode) {
  if ((nMode == 0 || nMode == 1) && Has(m, MA_BINMAIL) != (nMode == 1))
    Change(
        m, [&] { SetBit(m, MA_BINMAIL, nMode == 1); }, false);
  return (WORD)(m->rec.wAttr & MA_BINMAIL);
}
