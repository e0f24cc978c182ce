// Reading a topic's .THD into nodes, unloading it, the topic locks and the sweep.
#include "alloc.h"
#include "eventlog.h"
#include "files.h"
#include "msgbase.h"
#include "msgindex.h"
#include "msgbase/upcalls.h"
#include "texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

LOADFAIL nLastLoadFailure;
MSGBASEHOST MsgbaseHost;

void RaiseEvent(int nEvent, LPARAM lValue) {
  if (MsgbaseHost.lpfnRaiseEvent) MsgbaseHost.lpfnRaiseEvent(nEvent, lValue);
}

void NotifyUnreadChanged() {
  if (hwndFrame) SendMessage(hwndFrame, (UINT)WM_UPDATEUNREAD, 0, 0);
  if (hwndConfList) PostMessage(hwndConfList, (UINT)WM_UPDATEUNREAD, 0, 0);
}

namespace {

void LogFile(const char* what, HTOPIC t, const char* ext) {
  AddEventLogLine(LOG_ERROR | LOG_DATABASE, "%s: %s.%s", what, t->rec.szFileName, ext);
}

// Moves a stored count to a counted one, and the conference and totals with it.
bool Repair(DWORD stored, DWORD counted, DWORD* conf, DWORD* total) {
  if (stored == counted) return false;
  long long d = (long long)counted - (long long)stored;
  auto move = [d](DWORD* v) {
    if (!v) return;
    long long n = (long long)*v + d;
    *v = n < 0 ? 0 : (DWORD)n;
  };
  move(conf);
  move(total);
  return true;
}

}  // namespace

void FreeTopicMsgs(HTOPIC t) {
  // What CREATEMSG holds for the topic goes out while its nodes can still take a
  // failure.
  if (lpThdTopic == t || lpTxtTopic == t) CloseThdFile();
  for (HMSG m = t->lpFirstMsg; m;) {
    HMSG next = m->lpNextNum;
    FreeMsgNode(m);
    m = next;
  }
  DropTopicIndex(t);  // and the loads' node blocks with it
  t->lpFirstMsg = t->lpLastMsg = t->lpFirstThread = t->lpLastThread = nullptr;
  t->lpLastInserted = nullptr;
  t->rec.wFlags |= TF_NOTLOADED;
}

namespace {

// A topic's counts as the load finds them.
struct LOADCOUNTS {
  DWORD dwMsgs, dwUnread, dwMarked, dwPriority;
  void Add(WORD wAttr, long nStep) {
    dwUnread += DWORD(!(wAttr & MA_READ) ? nStep : 0);
    dwMarked += DWORD((wAttr & MA_MARKED) ? nStep : 0);
    dwPriority += DWORD((wAttr & MA_PRIORITY) ? nStep : 0);
  }
};

void FinishLoad(HTOPIC t, BOOL fRepair, const LOADCOUNTS& k);

// The file's size in whole slots (a short last slot ends the file); false when the
// file cannot be measured.
bool CountSlots(HFILE h, DWORD* lpdwSlots) {
  LONG size = _llseek(h, 0, 2);
  if (size < 0 || _llseek(h, 0, 0) != 0) return false;
  *lpdwSlots = DWORD(size) / (DWORD)THDREC_SIZE;
  return true;
}

// Slots read at a time: a piece small enough to stay in the cache while its records
// are taken apart.
constexpr DWORD PIECE_SLOTS = 240;

}  // namespace

BOOL LoadTopicMsgs(HTOPIC t, BOOL fRepair) {
  nLastLoadFailure = LF_NONE;
  if (!(t->rec.wFlags & TF_NOTLOADED)) return TRUE;
  BOOL isMail = IsMailConference(t->hConf);
  char name[16];
  snprintf(name, sizeof name, "%s.THD", t->rec.szFileName);
  HFILE h = TVOPENFILE(name, FOLDER_DATA, OF_READ);
  if (h == HFILE_ERROR) {
    bool missing = PlatformDosError() == DOSERR_FILE_NOT_FOUND || PlatformDosError() == DOSERR_PATH_NOT_FOUND;
    nLastLoadFailure = missing ? LF_NOFILE : LF_READ;
    if (t->rec.dwMsgs || !missing) LogFile("File open failure", t, "THD");
    return FALSE;
  }
  // Leftovers of an earlier failed load are never built upon.
  if (t->lpFirstMsg) FreeTopicMsgs(t);
  HCURSOR hcurOld = 0;
  bool busy = hwndFrame && GetActiveWindow() == hwndFrame;
  if (busy) hcurOld = SetCursor(LoadCursor(0, IDC_WAIT));

  DWORD slots = 0;
  bool ok = CountSlots(h, &slots);
  if (!ok) nLastLoadFailure = LF_READ;
  std::unique_ptr<BYTE[]> piece;
  HMSG block = nullptr;
  if (ok && slots) {
    // Every node of the file in one block; a slot that replaces an earlier one, or
    // is free, leaves its node unused.
    piece.reset(new (std::nothrow) BYTE[PIECE_SLOTS * THDREC_SIZE]);
    block = piece ? static_cast<HMSG>(AllocGlobalMem(slots * (DWORD)sizeof(MSGNODE))) : nullptr;
    if (!block) {
      nLastLoadFailure = LF_NOMEMORY;
      ok = false;
    } else {
      TopicIndex(t)->nodeBlocks.push_back(block);
    }
  }
  // Counted as the nodes are made: a node's attributes change later in the load only
  // when a later slot of its number replaces it.
  LOADCOUNTS k{};
  for (DWORD first = 0; ok && first < slots; first += PIECE_SLOTS) {
    DWORD want = std::min(PIECE_SLOTS, slots - first);
    long got = ReadAll(h, piece.get(), want * (DWORD)THDREC_SIZE);
    if (got < 0) {
      nLastLoadFailure = LF_READ;
      ok = false;
      break;
    }
    DWORD whole = DWORD(got) / (DWORD)THDREC_SIZE;  // a file cut meanwhile ends here
    for (DWORD j = 0; j < whole; ++j) {
      const BYTE* p = piece.get() + (size_t)j * THDREC_SIZE;
      if (ThdRecAttr(p) & MA_REMOVED) continue;
      const DWORD i = first + j;
      HMSG m = block + i;
      m->bInBlock = 1;
      ReadThdRec(p, &m->rec);
      // Writes go to dwThdPos: it must name the slot the record came from.
      m->rec.dwThdPos = i * (DWORD)THDREC_SIZE;
      DWORD n = m->rec.dwNumber == 0xFFFFFFFF ? t->rec.dwLast + 1 : m->rec.dwNumber;
      HMSG old = t->lpLastMsg && n <= t->lpLastMsg->rec.dwNumber ? IndexFindNumber(t, n) : nullptr;
      if (old) k.Add(old->rec.wAttr, -1);
      BOOL replaced;
      HMSG placed = InsertMsgNode(t, &m->rec, nullptr, &replaced, isMail, TRUE, m);
      if (!placed) {
        nLastLoadFailure = LF_NOMEMORY;
        ok = false;
        break;
      }
      if (!replaced) ++k.dwMsgs;
      k.Add(placed->rec.wAttr, 1);
    }
    if (whole < want) break;
  }
  _lclose(h);
  if (busy) SetCursor(hcurOld);
  if (!ok) {
    FreeTopicMsgs(t);
    if (nLastLoadFailure == LF_READ) LogFile("File read failure", t, "THD");
    return FALSE;
  }

  FinishLoad(t, fRepair, k);
  return TRUE;
}

BOOL TopicNeedsLoad(HTOPIC t, BOOL (*lpfnWanted)(const THDREC*, LPVOID), LPVOID lpData) {
  if (!(t->rec.wFlags & TF_NOTLOADED)) return TRUE;
  char name[16];
  snprintf(name, sizeof name, "%s.THD", t->rec.szFileName);
  HFILE h = TVOPENFILE(name, FOLDER_DATA, OF_READ);
  if (h == HFILE_ERROR) return TRUE;  // the load says why
  DWORD slots = 0;
  std::unique_ptr<BYTE[]> piece(new (std::nothrow) BYTE[PIECE_SLOTS * THDREC_SIZE]);
  bool sure = piece && CountSlots(h, &slots);
  // What a load would make of the records, for files whose numbers only rise: no
  // record replaces another, and a parent comes before its comments with the
  // attributes it passes on.
  struct SEEN {
    DWORD dwNumber;
    WORD wAttr;
  };
  std::vector<SEEN> seen;
  if (sure) seen.reserve(slots);
  LOADCOUNTS k{};
  DWORD first = 0, last = 0;
  for (DWORD at = 0; sure && at < slots; at += PIECE_SLOTS) {
    DWORD want = std::min(PIECE_SLOTS, slots - at);
    long got = ReadAll(h, piece.get(), want * (DWORD)THDREC_SIZE);
    if (got != long(want * THDREC_SIZE)) {
      sure = false;
      break;
    }
    for (DWORD j = 0; j < want; ++j) {
      const BYTE* p = piece.get() + (size_t)j * THDREC_SIZE;
      if (ThdRecAttr(p) & MA_REMOVED) continue;
      THDREC r;
      ReadThdRec(p, &r);
      if (r.dwNumber == 0xFFFFFFFF || (!seen.empty() && r.dwNumber <= last) || lpfnWanted(&r, lpData)) {
        sure = false;
        break;
      }
      WORD a = r.wAttr;
      if (r.dwCommentTo && r.dwCommentTo < r.dwNumber) {
        auto it = std::lower_bound(seen.begin(), seen.end(), r.dwCommentTo,
                                   [](const SEEN& e, DWORD n) { return e.dwNumber < n; });
        if (it != seen.end() && it->dwNumber == r.dwCommentTo) {
          if (it->wAttr & MA_IGNORED) a |= MA_IGNORED | MA_READ;
          if (it->wAttr & MA_PRIORITY) a |= MA_PRIORITY;
        }
      }
      if (t->rec.wFlags & TF_NOUNREAD) a |= MA_READ;
      seen.push_back({r.dwNumber, a});
      if (!k.dwMsgs) first = r.dwNumber;
      last = r.dwNumber;
      ++k.dwMsgs;
      k.Add(a, 1);
    }
  }
  _lclose(h);
  if (!sure) return TRUE;
  // A load would repair counts that differ; only it may do that.
  const TOPICREC& c = t->rec;
  return k.dwMsgs != c.dwMsgs || k.dwUnread != c.dwUnread || k.dwMarked != c.dwMarked || k.dwPriority != c.dwPriority ||
         first != c.dwFirst || last != c.dwLast;
}

void AcceptEmptyTopic(HTOPIC t) {
  FreeTopicMsgs(t);
  FinishLoad(t, TRUE, LOADCOUNTS{});
}

namespace {

void FinishLoad(HTOPIC t, BOOL fRepair, const LOADCOUNTS& k) {
  // A slot that replaced an earlier one counts once.
  const DWORD msgs = k.dwMsgs, unread = k.dwUnread, marked = k.dwMarked, prio = k.dwPriority;
  DWORD first = 0, last = 0;
  if (t->lpFirstMsg) {
    first = t->lpFirstMsg->rec.dwNumber;
    last = t->lpLastMsg->rec.dwNumber;
  }
  if (fRepair) {
    HCONF c = t->hConf;
    bool changed = Repair(t->rec.dwMsgs, msgs, &c->dwMsgs, nullptr);
    bool unreadChanged = Repair(t->rec.dwUnread, unread, &c->dwUnread, &dwTotalUnread);
    changed |= unreadChanged;
    changed |= Repair(t->rec.dwMarked, marked, nullptr, &dwTotalMarked);
    changed |= Repair(t->rec.dwPriority, prio, nullptr, &dwTotalPriority);
    // A stale highest number would make the next new message replace a stored one.
    changed |= t->rec.dwFirst != first || t->rec.dwLast != last;
    t->rec.dwMsgs = msgs;
    t->rec.dwUnread = unread;
    t->rec.dwMarked = marked;
    t->rec.dwPriority = prio;
    t->rec.dwFirst = first;
    t->rec.dwLast = last;
    if (unreadChanged) NotifyUnreadChanged();
    if (changed) {
      char fmt[256];
      snprintf(fmt, sizeof fmt, "%s", LoadText(7629));
      if (!strstr(fmt, "%s")) snprintf(fmt, sizeof fmt, "Repaired database for %%s/%%s");
      char text[256];
      snprintf(text, sizeof text, fmt, c->rec.szName, t->rec.szName);
      if (MsgbaseHost.lpfnSetStatusText) MsgbaseHost.lpfnSetStatusText(text);
      ADDEVENTLOGITEM(LOG_WARNING | LOG_DATABASE, text);
      fDatabaseDirty = TRUE;
    }
  }
  t->rec.wFlags &= ~TF_NOTLOADED;
}

}  // namespace

void UnloadTopicMsgs(HTOPIC t) {
  if ((t->rec.wFlags & TF_NOTLOADED) || t->wLockCount > 0) return;
  FreeTopicMsgs(t);
}

extern "C" void WINAPI LOCKTOPIC(HTOPIC t) {
  if (t && t->wLockCount < 0xFFFF) t->wLockCount++;
}

void ReleaseTopicLock(HTOPIC t) {
  if (t && t->wLockCount) t->wLockCount--;
}

extern "C" void WINAPI UNLOCKTOPIC(HTOPIC t) {
  ReleaseTopicLock(t);
  SweepIdleTopics();
}

void SweepIdleTopics() {
  for (HCONF c = lpFirstConf; c; c = c->lpNext) {
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
      if (t->wLockCount || (t->rec.wFlags & TF_NOTLOADED)) continue;
      MSG msg;
      if (PeekMessage(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)) return;
      if (PeekMessage(&msg, 0, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE)) return;
      UnloadTopicMsgs(t);
    }
  }
}
