// Moves, marks, threads and the back history of the message window.
#include "views/msgnav.h"

#include <string.h>
#include <strings.h>

#include "msgbase/msgbase.h"

// Works out where the message window goes next and what a mark command changes. A move takes the
// current topic, message and view order, walks the message base and writes the target to a second
// position. A mark command changes flags and returns MK_ bits that tell the window what to repaint
// or post. The back history is a global array with the newest entry last, so pushes and pops both
// work at the nMsgHistory end.
HISTORYENTRY MsgHistory[MAX_MSGHISTORY];
int nMsgHistory;

namespace {

bool IsThreadOrder(int nViewMode) { return nViewMode == MO_REFERENCE || nViewMode == MO_ROOTS; }

// The next or previous topic, across conferences, wrapping at either end; the
// topic itself when it is the only one.
HTOPIC StepTopic(HTOPIC t, bool forward) {
  HCONF c0 = CONFERENCEFROMTOPIC(t);
  if (forward) {
    if (HTOPIC n = GETTOPIC(c0, t)) return n;
    // Conferences without topics are passed over. A null c means the end was reached, so the walk
    // restarts at the first conference. It comes back to c0 last, whose first topic is t itself
    // when there is no other.
    for (HCONF c = GETCONFERENCE(c0);; c = GETCONFERENCE(c)) {
      if (!c) c = GETCONFERENCE(nullptr);
      if (HTOPIC n = GETTOPIC(c, nullptr)) return n;
      if (c == c0) return t;
    }
  }
  if (HTOPIC p = GETPREVIOUSTOPIC(t)) return p;
  for (HCONF c = GETPREVIOUSCONFERENCE(c0);; c = GETPREVIOUSCONFERENCE(c)) {
    if (!c) c = GETLASTCONFERENCE();
    if (HTOPIC p = GETLASTTOPIC(c)) return p;
    if (c == c0) return t;
  }
}

HMSG ThreadRoot(HMSG m) { return m ? GETROOTMSG(m, TRUE) : nullptr; }

int Moved(MSGPOS* to, HTOPIC t, HMSG m) {
  to->hTopic = t;
  to->hMsg = m;
  return MV_MOVED;
}

int NextUnread(WORD wId, int order, const MSGPOS* from, MSGPOS* to) {
  if (from->hMsg) {
    // Marked before the search, and it stays marked when the search finds nothing or Read on stays
    // put. The caller must therefore repaint even though the position is unchanged.
    MARKMSGREAD(from->hMsg, TRUE);
    NotifyUnreadChanged();
  }
  CURMSG cur{from->hTopic ? CONFERENCEFROMTOPIC(from->hTopic) : nullptr, from->hTopic, from->hMsg};
  if (!GETNEXTUNREADMSG(&cur, order)) return MV_NOUNREAD;
  // The search has moved cur. Without a current message Read on may enter another topic.
  if (wId == 9017 && from->hMsg && cur.hTopic != from->hTopic) return MV_STAYED;
  HMSG m = cur.hMsg;
  if (order == MO_ROOTS) {
    // When the search leaves the current thread, the new one is entered at its root. Inside the
    // same thread the unread comment itself is the target.
    HMSG r = ThreadRoot(m);
    if (r && r != ThreadRoot(from->hMsg)) m = r;
  }
  return Moved(to, cur.hTopic, m);
}

int NextMessage(int order, const MSGPOS* from, MSGPOS* to) {
  HTOPIC t = from->hTopic;
  if (!t) return MV_NONE;
  HMSG m = GETNEXTMSG(t, from->hMsg, order);
  if (m) return Moved(to, t, m);
  // StepTopic wraps, so t comes round last and is tried from its first message. At the end of the
  // only topic the move therefore goes back to its start.
  for (HTOPIC n = StepTopic(t, true);; n = StepTopic(n, true)) {
    if (HMSG f = GETNEXTMSG(n, nullptr, order)) return Moved(to, n, f);
    if (n == t) return MV_NONE;
  }
}

int PreviousMessage(int order, const MSGPOS* from, MSGPOS* to) {
  HTOPIC t = from->hTopic;
  if (!t) return MV_NONE;
  if (from->hMsg) {
    // At the topic's first message the move goes on to earlier topics; only a position without a
    // message enters its own topic at the end.
    if (HMSG p = GETPREVIOUSMSG(from->hMsg, order)) return Moved(to, t, p);
  } else if (HMSG l = GETLASTMSG(t, order)) {
    return Moved(to, t, l);
  }
  for (HTOPIC p = StepTopic(t, false);; p = StepTopic(p, false)) {
    if (HMSG l = GETLASTMSG(p, order)) return Moved(to, p, l);
    if (p == t) return MV_NONE;
  }
}

}  // namespace

BOOL IsMoveCommand(WORD wId) {
  switch (wId) {
    case 2040:
    case 9017:
    case 2025:
    case 2024:
    case 9009:
    case 9010:
    case 9013:
    case 9014:
    case 9015:
    case 9016:
      return TRUE;
    default:
      return FALSE;
  }
}

HMSG FirstUnreadOfTopic(HTOPIC t, int order) {
  TOPICINFO ti;
  GETTOPICINFO(t, &ti);
  if (!ti.dwUnread) return nullptr;
  // From the topic's start; a find in another topic means its count was stale.
  CURMSG cur{CONFERENCEFROMTOPIC(t), t, nullptr};
  return GETNEXTUNREADMSG(&cur, order) && cur.hTopic == t ? cur.hMsg : nullptr;
}

HMSG TopicEntryMessage(HTOPIC t, int order) {
  if (HMSG m = FirstUnreadOfTopic(t, order)) return m;
  // The last message is taken in reference order whatever the view order, and a null result passes
  // through ThreadRoot unchanged.
  return ThreadRoot(GETLASTMSG(t, MO_REFERENCE));
}

// The target starts as a copy of the current position, so a result other than MV_MOVED leaves it
// there.
int MoveMessagePosition(WORD wId, int order, const MSGPOS* from, MSGPOS* to) {
  *to = *from;
  HMSG m = from->hMsg;
  switch (wId) {
    case 2040:
    case 9017:
      return NextUnread(wId, order, from, to);
    case 2025:
      return NextMessage(order, from, to);
    case 2024:
      return PreviousMessage(order, from, to);
    case 9009: {
      // From a comment the link leads back into the same thread, so the move goes to its own root.
      // From a root it leads to the end of the thread before.
      HMSG p = m ? m->lpPrevThread : nullptr;
      return p ? Moved(to, from->hTopic, ThreadRoot(p)) : MV_NONE;
    }
    case 9010: {
      HMSG n = m ? GETROOTMSG(m, FALSE) : nullptr;
      return n ? Moved(to, from->hTopic, n) : MV_NONE;
    }
    case 9013:
    case 9014: {
      if (!m) return MV_NONE;
      // Follows the thread links whatever the view order, starting beside m, and does not wrap.
      for (HMSG p = wId == 9013 ? m->lpPrevThread : m->lpNextThread; p;
           p = wId == 9013 ? p->lpPrevThread : p->lpNextThread)
        if (!ISREAD(p)) return Moved(to, from->hTopic, p);
      return MV_NONE;
    }
    case 9015:
    case 9016: {
      if (!from->hTopic) return MV_NONE;
      HTOPIC t = StepTopic(from->hTopic, wId == 9016);
      // An empty topic is still entered: the result is MV_MOVED with a null message.
      return Moved(to, t, TopicEntryMessage(t, order));
    }
    default:
      return MV_NONE;
  }
}

BOOL IsMarkCommand(WORD wId) {
  switch (wId) {
    case 2049:
    case 2060:
    case 2072:
    case 2097:
    case 2108:
    case 2164:
    case 2095:
    case 2139:
    case 9011:
      return TRUE;
    default:
      return FALSE;
  }
}

UINT ToggleMessageMark(WORD wId, HMSG m, int order) {
  if (!m) return 0;
  // Read before the marks change, because deleting may alter the read state too.
  const bool wasUnread = !ISREAD(m);
  const UINT counts = MK_LIST | MK_INFOBAR | MK_UNREAD;
  switch (wId) {
    case 2049:
      MARKMSGREAD(m, !ISREAD(m));
      return counts;
    case 2060:
      MARKMSGKEEP(m, !ISKEPT(m));
      return MK_LIST;
    case 2072:
      MARKMSG(m, !ISMARKED(m));
      return MK_LIST;
    case 2097:
      MARKMSGIGNORE(m, !ISIGNORED(m));
      return counts;
    case 2108: {
      const bool had = ISPRIORITY(m) != 0;
      MARKMSGPRIORITY(m, !had);
      // Without its priority the message no longer belongs in a priority-only list, so a repaint
      // is not enough.
      return had && order == MO_PRIORITY ? MK_REREAD : MK_LIST;
    }
    case 2164:
      // A read-locked message stays unread, so the lock must come off before the message can be
      // marked read.
      if (ISREADLOCK(m)) {
        MARKMSGREADLOCK(m, FALSE);
        MARKMSGREAD(m, TRUE);
      } else {
        MARKMSGREAD(m, FALSE);
        MARKMSGREADLOCK(m, TRUE);
      }
      return counts;
    case 2095: {
      const bool deleting = !ISDELETED(m);
      MARKMSGDELETE(m, deleting);
      UINT r = MK_LIST | (wasUnread && ISREAD(m) ? MK_INFOBAR | MK_UNREAD : 0);
      if (!CanWithdrawMessage(m)) return r;
      return r | (deleting && !ISWITHDRAWN(m) ? MK_WITHDRAWOFFER : MK_WITHDRAWREMOVE);
    }
    case 2139:
      if (!CanWithdrawMessage(m)) return 0;
      return ISWITHDRAWN(m) ? MK_WITHDRAWREMOVE : MK_WITHDRAWOFFER;
    case 9011:
      MarkThreadRead(m);
      return counts | MK_NEXTUNREAD;
    default:
      return 0;
  }
}

void MarkTopicRead(HTOPIC t) {
  if (!t) return;
  for (HMSG m = GETNEXTMSG(t, nullptr, MO_CHRONOLOGICAL); m; m = GETNEXTMSG(t, m, MO_CHRONOLOGICAL))
    MARKMSGREAD(m, TRUE);
  // One notification serves the whole topic, after the last mark is set.
  NotifyUnreadChanged();
}

BOOL CanWithdrawMessage(HMSG m) {
  if (!m) return FALSE;
  HTOPIC t = TOPICFROMMSG(m);
  HCONF c = CONFERENCEFROMTOPIC(t);
  if (IsMailConference(c) || IsUsenetConference(c) || IsLocalTopic(t)) return FALSE;
  MSGINFO i;
  GETMSGINFO(m, &i);
  return strcasecmp(i.szAuthor, szNickname) == 0 || ISMODERATOR(c, szNickname);
}

BOOL ThreadCommand(WORD wId, int order, MSGPOS* pos) {
  HMSG m = pos->hMsg;
  if (!m || !IsThreadOrder(order)) return FALSE;
  if (wId == 9007) wId = GetThreadExpanded(m) ? 9005 : 9004;
  if (wId == 9004) return SetThreadExpanded(m, 1) != nullptr;
  if (wId != 9005 || !SetThreadExpanded(m, 0)) return FALSE;
  pos->hMsg = IsRootMsg(m) ? m : GETROOTMSG(m, FALSE);
  return TRUE;
}

BOOL RootsOrderExpansion(HMSG hOld, HMSG hNew) {
  BOOL refill = FALSE;
  if (hOld && hNew && ThreadRoot(hOld) != ThreadRoot(hNew)) {
    if (GetThreadExpanded(hOld) && SetThreadExpanded(hOld, 0)) refill = TRUE;
    // A comment needs its thread open to have a row. A root has one anyway, so its thread stays
    // closed on arrival.
    if (!IsRootMsg(hNew) && SetThreadExpanded(hNew, 1)) refill = TRUE;
  } else if (hOld) {
    // The selection stays in one thread or goes away: a closed thread opens when its root was the
    // old selection.
    if (IsRootMsg(hOld) && !GetThreadExpanded(hOld) && SetThreadExpanded(hOld, 1)) refill = TRUE;
  } else if (hNew) {
    if (!GetThreadExpanded(hNew) && SetThreadExpanded(hNew, 1)) refill = TRUE;
  }
  return refill;
}

void PushHistoryEntry(HMSG m) {
  if (!m) return;
  if (nMsgHistory == MAX_MSGHISTORY) {
    memmove(MsgHistory, MsgHistory + 1, sizeof MsgHistory[0] * (MAX_MSGHISTORY - 1));
    --nMsgHistory;
  }
  HTOPIC t = TOPICFROMMSG(m);
  // Keeps the number rather than the message pointer; FindHistoryMessage looks the message up
  // again when the entry is used.
  MsgHistory[nMsgHistory++] = HISTORYENTRY{CONFERENCEFROMTOPIC(t), t, m->rec.dwNumber};
}

BOOL PopHistoryEntry(HISTORYENTRY* e) {
  if (nMsgHistory == 0) return FALSE;
  *e = MsgHistory[--nMsgHistory];
  return TRUE;
}

HMSG FindHistoryMessage(const HISTORYENTRY* e) {
  // GETMSG starts from a message of the topic, so the first one serves; an empty topic gives null.
  HMSG first = GETNEXTMSG(e->hTopic, nullptr, MO_CHRONOLOGICAL);
  return first ? GETMSG(first, e->dwNumber) : nullptr;
}

void RemoveHistoryEntries(HCONF c, HTOPIC t, HMSG m) {
  HTOPIC mt = m ? TOPICFROMMSG(m) : nullptr;
  DWORD n = m ? m->rec.dwNumber : 0;
  int k = 0;
  for (int i = 0; i < nMsgHistory; ++i) {
    const HISTORYENTRY& e = MsgHistory[i];
    bool drop = (c && e.hConf == c) || (t && e.hTopic == t) || (m && e.hTopic == mt && e.dwNumber == n);
    // Kept entries slide down in place and stay in order. Of entries 0 to 3 with 1 dropped, 2 and
    // 3 move to 1 and 2. k never passes i, so no unread entry is overwritten.
    if (!drop) MsgHistory[k++] = e;
  }
  nMsgHistory = k;
}

void ClearMessageHistory() { nMsgHistory = 0; }
