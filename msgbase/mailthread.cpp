#include "mailthread.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "msgindex.h"

namespace {

inline bool Unread(HMSG m) { return !(m->rec.wAttr & MA_READ); }
inline bool Prio(HMSG m) { return (m->rec.wAttr & MA_PRIORITY) != 0; }

// Moves the root a and its sub-thread under the parent, with new numbers after the
// topic's highest.
void Adopt(HTOPIC t, HMSG parent, HMSG a) {
  HMSG last = SubThreadEnd(a);
  std::vector<HMSG> run;
  for (HMSG p = a;; p = p->lpNextThread) {
    run.push_back(p);
    if (p == last) break;
  }
  IndexRemoveRoot(t, a);
  std::unordered_map<DWORD, DWORD> renumbered;
  DWORD next = t->lpLastMsg ? t->lpLastMsg->rec.dwNumber : t->rec.dwLast;
  for (HMSG p : run) {
    IndexRemoveNumber(t, p);
    NumberUnlink(t, p);
    renumbered[p->rec.dwNumber] = ++next;
  }
  for (HMSG p : run) {
    if (p == a) {
      p->rec.dwCommentTo = parent->rec.dwNumber;
    } else {
      auto it = renumbered.find(p->rec.dwCommentTo);
      if (it != renumbered.end()) p->rec.dwCommentTo = it->second;
    }
    p->rec.dwNumber = renumbered[p->rec.dwNumber];
    NumberAppend(t, p);
    IndexAddNumber(t, p);
  }

  HMSG root = parent->lpRoot ? parent->lpRoot : parent;
  ThreadUnlink(t, a, last);
  ThreadInsertAfter(t, SubThreadEnd(parent), a, last);
  DWORD delta = parent->dwDepth + 1;
  for (HMSG p : run) {
    p->dwDepth += delta;
    p->lpRoot = root;
  }
  root->dwUnread += a->dwUnread + (Unread(a) ? 1 : 0);
  root->dwPriority += a->dwPriority + (Prio(a) ? 1 : 0);
  a->dwUnread = a->dwPriority = 0;
  parent->dwComments++;
  parent->lpLastComment = a;

  t->rec.dwFirst = t->lpFirstMsg->rec.dwNumber;
  t->rec.dwLast = t->lpLastMsg->rec.dwNumber;
  // Memory first, then each slot; a slot that cannot be written is in the event log
  // and the topic reads back from its file as it was.
  for (HMSG p : run) {
    HFILE h = LockMsgRecord(p);
    if (h != HFILE_ERROR) UnlockMsgRecord(h, p);
  }
}

}  // namespace

DWORD AdoptMailReplies(HMSG parent, MAILAWAITSPROC awaits) {
  if (!parent || !awaits) return 0;
  HTOPIC t = parent->hTopic;
  if (!IsMailConference(t->hConf) || !(parent->rec.wAttr & MA_LOCALNUM)) return 0;
  const DWORD service = parent->rec.dwOrigNumber;
  if (!service || service == 0xFFFFFFFF) return 0;
  TOPICINDEX* x = TopicIndex(t);
  auto it = x->orphans.find(service);
  if (it == x->orphans.end()) return 0;
  HMSG parentRoot = parent->lpRoot ? parent->lpRoot : parent;
  std::vector<HMSG> waiting;
  for (HMSG a : it->second)
    if (a != parentRoot && !a->lpRoot && (a->rec.wAttr & MA_LOCALNUM) && a->rec.dwCommentTo == service)
      waiting.push_back(a);
  std::sort(waiting.begin(), waiting.end(), [](HMSG p, HMSG q) { return p->rec.dwNumber < q->rec.dwNumber; });
  LOCKTOPIC(t);
  DWORD moved = 0;
  for (HMSG a : waiting) {
    // The text is read here, after the loop over the index, which Adopt changes.
    if (!awaits(a, service)) continue;
    Adopt(t, parent, a);
    ++moved;
  }
  if (moved) {
    t->rec.wFlags |= TF_MODIFIED;
    fDatabaseDirty = TRUE;
  }
  ReleaseTopicLock(t);
  return moved;
}
