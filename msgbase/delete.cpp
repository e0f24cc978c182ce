// Deleting messages, topics and conferences; moving them; their settings.
#include "delete.h"
#include "msgbase/dlist.h"

#include "alloc.h"
#include "eventlog.h"
#include "files.h"
#include "msgindex.h"
#include "texts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

DWORD Less(DWORD v, DWORD d) { return v > d ? v - d : 0; }

// A root's counts of the rest of its thread, from the nodes.
void RecountRoot(HMSG r) {
  r->dwUnread = r->dwPriority = 0;
  for (HMSG p = r->lpNextThread; p && p->dwDepth; p = p->lpNextThread) {
    if (!(p->rec.wAttr & MA_READ)) r->dwUnread++;
    if (p->rec.wAttr & MA_PRIORITY) r->dwPriority++;
  }
}

void DeleteFileIn(const char* base, const char* ext, int folder) {
  char name[16];
  snprintf(name, sizeof name, "%s.%s", base, ext);
  TVDELETEFILE(name, folder);
}

// Counts of a topic that leaves the tree.
void SubtractTopicCounts(HTOPIC t) {
  HCONF c = t->hConf;
  dwTotalUnread = Less(dwTotalUnread, t->rec.dwUnread);
  dwTotalMarked = Less(dwTotalMarked, t->rec.dwMarked);
  dwTotalPriority = Less(dwTotalPriority, t->rec.dwPriority);
  c->dwUnread = Less(c->dwUnread, t->rec.dwUnread);
  c->dwMsgs = Less(c->dwMsgs, t->rec.dwMsgs);
}

void FreeTopicNode(HTOPIC t) {
  FreeTopicMsgs(t);
  t->bTag = 0;
  FreeMem(t);
}

bool IsWordBreak(char ch) { return ch == '.' || ch == ' ' || ch == ';' || ch == ','; }

}  // namespace

void DeleteTopicFiles(LPCSTR base) {
  if (!base || !base[0]) return;
  DeleteFileIn(base, "THD", FOLDER_DATA);
  DeleteFileIn(base, "TXT", FOLDER_DATA);
  DeleteFileIn(base, "WRK", FOLDER_DATA);
  DeleteFileIn(base, "FLS", FOLDER_FLIST);
}

BOOL UnlinkMsg(HMSG m, BOOL fFreeSlot, WPARAM wParam) {
  if (!m || m->bTag != TAG_MSG) return FALSE;
  HTOPIC t = m->hTopic;
  // Windows drop their handles while they are still valid.
  BroadcastToMdiChildren(WM_MSGDELETED, wParam, (LPARAM)m);
  RaiseEvent(7, (LPARAM)m);

  // The parent: the nearest earlier message in thread order with a smaller depth.
  HMSG parent = nullptr;
  if (m->dwDepth)
    for (HMSG p = m->lpPrevThread; p; p = p->lpPrevThread)
      if (p->dwDepth < m->dwDepth) {
        parent = p;
        break;
      }
  if (parent) {
    if (parent->dwComments) parent->dwComments--;
    if (parent->lpLastComment == m) {
      parent->lpLastComment = nullptr;
      for (HMSG p = m->lpPrevThread; p && p != parent; p = p->lpPrevThread)
        if (p->dwDepth == m->dwDepth) {
          parent->lpLastComment = p;
          break;
        }
    }
  }
  HMSG oldRoot = m->lpRoot;  // 0 when m is a root

  // The sub-thread below m, lifted so that m's comments become roots.
  HMSG first = nullptr, last = nullptr;
  if (m->lpNextThread && m->lpNextThread->dwDepth > m->dwDepth) {
    first = m->lpNextThread;
    last = first;
    while (last->lpNextThread && last->lpNextThread->dwDepth > m->dwDepth) last = last->lpNextThread;
  }
  ThreadUnlink(t, m, m);
  if (!oldRoot) IndexRemoveRoot(t, m);
  IndexRemoveNumber(t, m);
  if (first) {
    DWORD lift = m->dwDepth + 1;
    HMSG root = nullptr;
    for (HMSG p = first;; p = p->lpNextThread) {
      p->dwDepth -= lift;
      if (p->dwDepth == 0) {
        root = p;
        p->lpRoot = nullptr;
        IndexAddRoot(t, p);
      } else {
        p->lpRoot = root;
      }
      if (p == last) break;
    }
    // A lifted block inside another thread goes after that thread's end.
    if (oldRoot && last->lpNextThread && last->lpNextThread->dwDepth > 0) {
      HMSG end = last->lpNextThread;
      while (end->lpNextThread && end->lpNextThread->dwDepth > 0) end = end->lpNextThread;
      ThreadUnlink(t, first, last);
      ThreadInsertAfter(t, end, first, last);
    }
    for (HMSG p = first;; p = p->lpNextThread) {
      if (p->dwDepth == 0) RecountRoot(p);
      if (p == last) break;
    }
  }
  if (oldRoot) RecountRoot(oldRoot);

  // Number limits.
  if (t->lpFirstMsg == m && m->lpNextNum) t->rec.dwFirst = m->lpNextNum->rec.dwNumber;
  if (t->lpLastMsg == m && m->lpPrevNum) t->rec.dwLast = m->lpPrevNum->rec.dwNumber;
  NumberUnlink(t, m);
  if (t->lpLastInserted == m) t->lpLastInserted = nullptr;

  // Counts (the root's were recounted above).
  HCONF c = t->hConf;
  if (!(m->rec.wAttr & MA_READ)) {
    t->rec.dwUnread = Less(t->rec.dwUnread, 1);
    c->dwUnread = Less(c->dwUnread, 1);
    dwTotalUnread = Less(dwTotalUnread, 1);
  }
  if (m->rec.wAttr & MA_MARKED) {
    t->rec.dwMarked = Less(t->rec.dwMarked, 1);
    dwTotalMarked = Less(dwTotalMarked, 1);
  }
  if (m->rec.wAttr & MA_PRIORITY) {
    t->rec.dwPriority = Less(t->rec.dwPriority, 1);
    dwTotalPriority = Less(dwTotalPriority, 1);
  }
  t->rec.dwMsgs = Less(t->rec.dwMsgs, 1);
  c->dwMsgs = Less(c->dwMsgs, 1);

  if (fFreeSlot) {
    // The slot is skipped by the next load; a failed lock keeps it (logged).
    m->lpNextThread = m->lpPrevThread = nullptr;
    HFILE h = LockMsgRecord(m);
    if (h != HFILE_ERROR) {
      m->rec.wAttr |= MA_REMOVED;
      UnlockMsgRecord(h, m);
    }
  }
  FreeMsgNode(m);
  return TRUE;
}

extern "C" BOOL WINAPI DELETEMSG(HMSG m) {
  BOOL r = UnlinkMsg(m, TRUE, 1);
  fDatabaseDirty = TRUE;
  return r;
}

extern "C" BOOL WINAPI DELETECONFERENCE(HCONF c) {
  if (!c || c->bTag != TAG_CONF) return FALSE;
  BroadcastToMdiChildren(WM_CONFDELETED, 0, (LPARAM)c);
  RaiseEvent(5, (LPARAM)c);
  ListUnlink(c, lpFirstConf, lpLastConf);
  // Base names of the files, deleted once the index no longer names them.
  std::vector<std::string> bases;
  for (HTOPIC t = c->lpFirstTopic; t;) {
    HTOPIC next = t->lpNext;
    SubtractTopicCounts(t);
    bases.emplace_back(t->rec.szFileName, FieldLength(t->rec.szFileName, sizeof t->rec.szFileName));
    FreeTopicNode(t);
    t = next;
  }
  char cnf[9];
  CopyField(cnf, sizeof cnf, c->rec.szFileName);
  c->bTag = 0;
  FreeMem(c);
  fDatabaseDirty = TRUE;
  // The index first: a crash between the two never leaves an index naming files
  // that are gone.
  if (!SaveDatabase()) ADDEVENTLOGITEM(LOG_ERROR | LOG_DATABASE, "Database index not saved after a delete");
  for (const std::string& b : bases) DeleteTopicFiles(b.c_str());
  if (cnf[0]) {
    DeleteFileIn(cnf, "CNF", FOLDER_DATA);
    DeleteFileIn(cnf, "PAR", FOLDER_PARLIST);
  }
  NotifyUnreadChanged();
  return TRUE;
}

extern "C" BOOL WINAPI DELETETOPIC(HTOPIC t) {
  if (!t || t->bTag != TAG_TOPIC) return FALSE;
  HCONF c = t->hConf;
  if (c->rec.wTopics <= 1) return DELETECONFERENCE(c);
  BroadcastToMdiChildren(WM_TOPICDELETED, 0, (LPARAM)t);
  RaiseEvent(6, (LPARAM)t);
  FreeTopicMsgs(t);
  DetachTopicNode(t);
  SubtractTopicCounts(t);
  char base[9];
  CopyField(base, sizeof base, t->rec.szFileName);
  FreeTopicNode(t);
  fDatabaseDirty = TRUE;
  // Saved at once, before the files go: an index that names deleted files would
  // show a topic that cannot be read after a crash.
  if (!SaveDatabase()) ADDEVENTLOGITEM(LOG_ERROR | LOG_DATABASE, "Database index not saved after a delete");
  DeleteTopicFiles(base);
  NotifyUnreadChanged();
  return TRUE;
}

namespace {

void SwapConfWithNext(HCONF a) { ListSwapWithNext(a, lpFirstConf, lpLastConf); }

void SwapTopicWithNext(HTOPIC a) { ListSwapWithNext(a, a->hConf->lpFirstTopic, a->hConf->lpLastTopic); }

}  // namespace

BOOL MoveConference(HCONF c, int places) {
  if (!c) return FALSE;
  if (fMailFirst && IsMailConference(c) && places > 0) return FALSE;
  bool moved = false;
  for (; places > 0 && c->lpNext; --places, moved = true) SwapConfWithNext(c);
  for (; places < 0 && c->lpPrev; ++places) {
    // The Mail conference stays first while it is pinned.
    if (fMailFirst && IsMailConference(c->lpPrev)) break;
    SwapConfWithNext(c->lpPrev);
    moved = true;
  }
  if (moved) fDatabaseDirty = TRUE;
  return moved;
}

BOOL MoveTopic(HTOPIC t, int places) {
  if (!t) return FALSE;
  bool moved = false;
  for (; places > 0 && t->lpNext; --places, moved = true) SwapTopicWithNext(t);
  for (; places < 0 && t->lpPrev; ++places, moved = true) SwapTopicWithNext(t->lpPrev);
  if (moved) fDatabaseDirty = TRUE;
  return moved;
}

extern "C" BOOL WINAPI GETSETMODERATORLIST(HCONF c, LPSTR buf, WORD fSet) {
  if (!c) return FALSE;
  if (fSet && buf) {
    char out[80] = {0};
    size_t n = 0;
    const char* p = buf;
    // The input is the caller's 80-byte buffer: read no further.
    const char* end = buf + strnlen(buf, 79);
    while (p < end) {
      while (p < end && IsWordBreak(*p)) ++p;
      const char* w = p;
      while (p < end && !IsWordBreak(*p)) ++p;
      size_t len = (size_t)(p - w);
      if (!len) continue;
      if (n && n < 79) out[n++] = ' ';
      if (n >= 79) break;
      if (len > 79 - n) len = 79 - n;  // a word that does not fit is cut
      memcpy(out + n, w, len);
      n += len;
    }
    out[n] = 0;
    CopyField(c->rec.szModerators, sizeof c->rec.szModerators, out);
    fDatabaseDirty = TRUE;
  } else if (buf) {
    size_t len = FieldLength(c->rec.szModerators, sizeof c->rec.szModerators);
    memcpy(buf, c->rec.szModerators, len);
    buf[len] = 0;
  }
  return c->rec.szModerators[0] != 0;
}

extern "C" void WINAPI SETTOPICFLAGS(HTOPIC t, WORD bits, WORD fSet) {
  if (!t) return;
  if (fSet) {
    if ((t->rec.wFlags & bits) == bits) return;
    t->rec.wFlags |= bits | TF_MODIFIED;
  } else {
    if (!(t->rec.wFlags & bits)) return;
    t->rec.wFlags = (WORD)((t->rec.wFlags & ~bits) | TF_MODIFIED);
  }
  fDatabaseDirty = TRUE;
}

extern "C" BOOL WINAPI GETSETPURGEOPTIONS(HTOPIC t, LPPURGEOPTIONS po, WORD fSet) {
  if (!po) return FALSE;
  PURGEOPTIONS& target = t ? t->rec.po : dbHeader.poDefault;
  if (fSet) {
    target = *po;
    fDatabaseDirty = TRUE;
  } else {
    *po = target;
  }
  return TRUE;
}

void SetTopicSignature(HTOPIC t, LPCSTR path) {
  if (!t) return;
  const char* base = path ? path : "";
  for (const char* p = base; *p; ++p)
    if (*p == ':' || *p == '\\') base = p + 1;
  char sig[9];
  size_t n = 0;
  while (n < 8 && base[n] && base[n] != '.') {
    sig[n] = base[n];
    ++n;
  }
  sig[n] = 0;
  CopyField(t->rec.szSignature, sizeof t->rec.szSignature, sig);
  fDatabaseDirty = TRUE;
}

void SetConferenceCreated(HCONF c, WORD wDate, WORD wTime) {
  if (!c) return;
  c->rec.wCreatedDate = wDate;
  c->rec.wCreatedTime = wTime;
  fDatabaseDirty = TRUE;
}

WORD TestConferenceExpanded(HCONF c, WORD bits) { return c ? (WORD)(c->rec.wExpanded & bits) : 0; }

WORD SetConferenceExpanded(HCONF c, WORD bits, BOOL fSet) {
  if (!c) return 0;
  if (fSet) {
    c->rec.wExpanded |= bits;
    fDatabaseDirty = TRUE;
  } else {
    // The collapsed state reaches the index with the next save that has a cause.
    c->rec.wExpanded = (WORD)(c->rec.wExpanded & ~bits);
  }
  return c->rec.wExpanded;
}
