// The read-only side: walks over conferences, topics and messages, the searches
// across the base, the info records and the attribute tests.
#include "alloc.h"
#include "appends.h"
#include "files.h"
#include "msgbase.h"
#include "msgindex.h"
#include "texts.h"

#include <cstring>

namespace {

inline bool Has(HMSG m, WORD bit) { return (m->rec.wAttr & bit) != 0; }
inline bool ThreadOrder(int order) { return order == MO_REFERENCE || order == MO_ROOTS || order == MO_PRIORITY; }

// The search starts behind m, so a root passed in is never its own result. Any message with a
// depth above 0 is skipped, and null means no root follows.
HMSG NextRoot(HMSG m) {
  for (m = m->lpNextThread; m && m->dwDepth; m = m->lpNextThread) {
  }
  return m;
}

HMSG FirstIn(HTOPIC t, bool thread) { return thread ? t->lpFirstThread : t->lpFirstMsg; }
HMSG LastIn(HTOPIC t, bool thread) { return thread ? t->lpLastThread : t->lpLastMsg; }
HMSG Next(HMSG m, bool thread) { return thread ? m->lpNextThread : m->lpNextNum; }
HMSG Prev(HMSG m, bool thread) { return thread ? m->lpPrevThread : m->lpPrevNum; }

// The next or previous topic across conferences, wrapping at either end.
HTOPIC StepTopic(HTOPIC t, bool forward) {
  if (forward) {
    if (t->lpNext) return t->lpNext;
    for (HCONF c = t->hConf->lpNext;; c = c->lpNext) {
      if (!c) c = lpFirstConf;
      if (c->lpFirstTopic) return c->lpFirstTopic;
      // Coming round to t's own conference without finding a topic ends a loop that would
      // otherwise circle forever.
      if (c == t->hConf) return t;
    }
  }
  if (t->lpPrev) return t->lpPrev;
  for (HCONF c = t->hConf->lpPrev;; c = c->lpPrev) {
    if (!c) c = lpLastConf;
    if (c->lpLastTopic) return c->lpLastTopic;
    if (c == t->hConf) return t;
  }
}

// The sum comes from the conference records and bounds how many topic steps a search may take.
size_t TopicCount() {
  size_t n = 0;
  for (HCONF c = lpFirstConf; c; c = c->lpNext) n += c->rec.wTopics;
  return n;
}

template <size_t N>
void CopyOut(char* dst, size_t cb, const char (&src)[N]) {
  // At most cb - 1 bytes are copied and the rest is zeroed, so the result ends in a zero even when
  // the source fills its whole array without one. cb must be at least 1.
  size_t n = strnlen(src, (cb - 1 < N ? cb - 1 : N));
  memcpy(dst, src, n);
  memset(dst + n, 0, cb - n);
}

}  // namespace

// Null asks for the first conference and the end comes back as null, so a loop can feed each
// result in again. GETTOPIC works the same way and looks at its conference only when no topic is
// given.
extern "C" HCONF WINAPI GETCONFERENCE(HCONF c) { return c ? c->lpNext : lpFirstConf; }
extern "C" HCONF WINAPI GETPREVIOUSCONFERENCE(HCONF c) { return c ? c->lpPrev : nullptr; }
extern "C" HCONF WINAPI GETLASTCONFERENCE(void) { return lpLastConf; }
extern "C" LPSTR WINAPI GETCONFERENCENAME(HCONF c) { return c->rec.szName; }
extern "C" HTOPIC WINAPI GETTOPIC(HCONF c, HTOPIC t) { return t ? t->lpNext : (c ? c->lpFirstTopic : nullptr); }
extern "C" HTOPIC WINAPI GETPREVIOUSTOPIC(HTOPIC t) { return t ? t->lpPrev : nullptr; }
extern "C" HTOPIC WINAPI GETLASTTOPIC(HCONF c) { return c ? c->lpLastTopic : nullptr; }
extern "C" LPSTR WINAPI GETTOPICNAME(HTOPIC t) { return t->rec.szName; }
extern "C" HCONF WINAPI CONFERENCEFROMTOPIC(HTOPIC t) { return t->hConf; }
extern "C" HTOPIC WINAPI TOPICFROMMSG(HMSG m) { return m->hTopic; }

extern "C" HMSG WINAPI GETNEXTMSG(HTOPIC t, HMSG m, int order) {
  // Only the call without a message loads the topic. With one, m must belong to a topic that is
  // still loaded.
  if (!m) {
    if (!t || !LoadTopicMsgs(t, TRUE)) return nullptr;
    HMSG f = FirstIn(t, ThreadOrder(order));
    if (order == MO_PRIORITY)
      while (f && !Has(f, MA_PRIORITY)) f = f->lpNextThread;
    return f;
  }
  if (order < 0) return nullptr;
  switch (order) {
    case MO_REFERENCE:
    case MO_ROOTS:
      // With root 1, its comments 2 and 3, and root 4, a collapsed 1 is followed by 4 and an
      // expanded 1 by 2.
      return m->wExpanded ? m->lpNextThread : NextRoot(m);
    case MO_CHRONOLOGICAL:
      return m->lpNextNum;
    case MO_PRIORITY: {
      HMSG p = m->wExpanded ? m->lpNextThread : NextRoot(m);
      while (p && !Has(p, MA_PRIORITY)) p = m->wExpanded ? p->lpNextThread : NextRoot(p);
      return p;
    }
    default:
      return nullptr;
  }
}

// Going back ignores wExpanded, so the comments of collapsed threads are returned as well. An
// unknown order gives m itself, where GETNEXTMSG gives null.
extern "C" HMSG WINAPI GETPREVIOUSMSG(HMSG m, int order) {
  switch (order) {
    case MO_REFERENCE:
    case MO_ROOTS:
      return m->lpPrevThread;
    case MO_CHRONOLOGICAL:
      return m->lpPrevNum;
    case MO_PRIORITY: {
      HMSG p = m->lpPrevThread;
      while (p && !Has(p, MA_PRIORITY)) p = p->lpPrevThread;
      return p;
    }
    default:
      return m;
  }
}

extern "C" HMSG WINAPI GETLASTMSG(HTOPIC t, int order) {
  if (!t || !LoadTopicMsgs(t, TRUE)) return nullptr;
  switch (order) {
    case MO_REFERENCE:
    case MO_ROOTS:
      return t->lpLastThread;
    case MO_CHRONOLOGICAL:
      return t->lpLastMsg;
    case MO_PRIORITY: {
      HMSG p = t->lpLastThread;
      while (p && !Has(p, MA_PRIORITY)) p = p->lpPrevThread;
      return p;
    }
    default:
      return nullptr;
  }
}

HMSG FindRootMsg(HMSG m, BOOL fBackward) {
  // Backward, m counts as its own root; forward, the search begins behind it.
  if (fBackward) {
    while (m && m->dwDepth) m = m->lpPrevThread;
    return m;
  }
  return NextRoot(m);
}

extern "C" HMSG WINAPI GETROOTMSG(HMSG m, BOOL fBackward) { return FindRootMsg(m, fBackward); }

extern "C" HMSG WINAPI GETNEARESTMSG(HMSG m, int mode) {
  if (mode != 1) return m;
  HMSG r = FindRootMsg(m, TRUE);
  return r ? r : FindRootMsg(m, FALSE);
}

// start only tells which topic to search; any of its messages will do, and its position has no
// effect.
extern "C" HMSG WINAPI GETMSG(HMSG start, DWORD n) {
  if (!start) return nullptr;
  return IndexFindNumber(start->hTopic, n);
}

// On success cur is moved to the message found; on failure it keeps its contents. With a null cur
// the search begins at the first conference and only the return value reports the result.
extern "C" BOOL WINAPI GETNEXTUNREADMSG(LPCURMSG cur, int order) {
  if (dwTotalUnread == 0) return FALSE;
  HCONF c = cur ? cur->hConf : nullptr;
  HTOPIC t = cur ? cur->hTopic : nullptr;
  HMSG m = cur ? cur->hMsg : nullptr;
  if (t && t->rec.dwUnread) LoadTopicMsgs(t, TRUE);
  if (!c) c = t ? t->hConf : lpFirstConf;
  if (!c) return FALSE;
  if (!t) {
    t = c->lpFirstTopic;
    if (!t) return FALSE;
    if (t->rec.dwUnread) LoadTopicMsgs(t, TRUE);
    // Loading recounts a topic, so the total may have dropped to zero since the test at the top.
    if (dwTotalUnread == 0) return FALSE;
  }
  const bool moveThread = ThreadOrder(order);
  auto matches = [order](HMSG p) {
    if (order == MO_PRIORITY) return Has(p, MA_PRIORITY) && !Has(p, MA_READ);
    if (order == MO_REFERENCE || order == MO_ROOTS || order == MO_CHRONOLOGICAL) return !Has(p, MA_READ);
    return false;
  };
  // Order 0 enters a topic at its first thread, every other order at its lowest number.
  auto enter = [order](HTOPIC x) -> HMSG {
    // A topic whose messages are not in memory offers no entry, and the walk moves on to the next
    // one.
    if (x->rec.wFlags & TF_NOTLOADED) return nullptr;
    return order == MO_REFERENCE ? x->lpFirstThread : x->lpFirstMsg;
  };
  const HTOPIC startTopic = t;
  // The walk begins behind m and tests m last. In number order, from 2 in a topic 1, 2, 3, it
  // tests 3, the other topics with unread messages, then 1 and 2, and stops on meeting 3 again.
  HMSG first = m ? (moveThread ? m->lpNextThread : m->lpNextNum) : enter(t);
  HMSG p = first;
  bool started = false;
  // A total that drifted above the sum of the topics must not make this spin.
  size_t budget = TopicCount() + 2;
  for (;;) {
    for (; p; p = moveThread ? p->lpNextThread : p->lpNextNum) {
      if (started && p == first) return FALSE;
      started = true;
      if (matches(p)) {
        if (cur) {
          cur->hConf = p->hTopic->hConf;
          cur->hTopic = p->hTopic;
          cur->hMsg = p;
        }
        return TRUE;
      }
    }
    HTOPIC n = t;
    // Topics with a zero count are passed without being loaded. The start topic ends the loop
    // whatever its count, so that the messages before m get their turn.
    do {
      n = StepTopic(n, true);
      if (budget-- == 0) return FALSE;
    } while (n != startTopic && n->rec.dwUnread == 0);
    t = n;
    bool loaded = LoadTopicMsgs(t, TRUE);
    if (dwTotalUnread == 0) return FALSE;
    if (t == startTopic && t->rec.dwUnread == 0) return FALSE;
    if (!loaded && t == startTopic) return FALSE;
    p = enter(t);
    // When m was the last of its topic, first is null and nothing could stop the walk. The topic's
    // entry becomes the stop, and started is cleared so that this entry is tested once before it
    // counts as a return.
    if (!first && t == startTopic) {
      first = p;
      started = false;
    }
  }
}

namespace {

// The walk of GETMARKED and GetNextUnreadPriorityMsg.
template <typename Want, typename Worth>
HMSG SearchAcross(HTOPIC t, HMSG m, int order, BOOL fwd, Want want, Worth worth, bool returnStart) {
  if (!t || !LoadTopicMsgs(t, TRUE)) return nullptr;
  bool thread = order != MO_CHRONOLOGICAL;
  HTOPIC start = t;
  HMSG startMsg = m;
  HMSG p = m ? (fwd ? Next(m, thread) : Prev(m, thread)) : (fwd ? FirstIn(t, thread) : LastIn(t, thread));
  size_t budget = TopicCount() + 1;
  for (;;) {
    for (; p; p = fwd ? Next(p, thread) : Prev(p, thread)) {
      // A full circle ends here without calling want: GETMARKED gets its start message back
      // whether or not it is marked, and GetNextUnreadPriorityMsg gets null.
      if (p == startMsg) return returnStart ? p : nullptr;
      if (want(p)) return p;
    }
    HTOPIC n = t;
    // worth looks only at a topic's counts, so topics without a candidate are not loaded. The
    // budget ends the search if the steps never come back to the start.
    do {
      n = StepTopic(n, fwd != 0);
      if (budget-- == 0) return nullptr;
    } while (n != start && !worth(n));
    if (t != start) {
      // Topics passed through are let go again.
      UnloadTopicMsgs(t);
    }
    t = n;
    if (!LoadTopicMsgs(t, TRUE)) {
      if (t == start) return nullptr;
      // With p null the next turn skips the message loop and steps on from the topic that failed
      // to load.
      p = nullptr;
      continue;
    }
    // A null topic makes worth test the totals, which the load just made may have changed.
    if (!worth(nullptr)) return nullptr;
    p = fwd ? FirstIn(t, thread) : LastIn(t, thread);
    if (t == start && !startMsg) {
      // Without a start message the second visit of the start topic ends the walk.
      for (; p; p = fwd ? Next(p, thread) : Prev(p, thread))
        if (want(p)) return p;
      return nullptr;
    }
  }
}

}  // namespace

extern "C" HMSG WINAPI GETMARKED(HTOPIC t, HMSG m, int order, BOOL fwd) {
  return SearchAcross(
      t, m, order, fwd, [](HMSG p) { return Has(p, MA_MARKED); },
      [](HTOPIC n) { return n ? n->rec.dwMarked != 0 : dwTotalMarked != 0; }, true);
}

// Both counts must be nonzero for a topic to be loaded, yet they may come from different messages,
// so each message is still tested for both attributes.
HMSG GetNextUnreadPriorityMsg(HTOPIC t, HMSG m, int order, BOOL fwd) {
  return SearchAcross(
      t, m, order, fwd, [](HMSG p) { return Has(p, MA_PRIORITY) && !Has(p, MA_READ); },
      [](HTOPIC n) {
        return n ? n->rec.dwUnread != 0 && n->rec.dwPriority != 0 : dwTotalUnread + dwTotalPriority != 0;
      },
      false);
}

// The caller owns the returned buffer and gives it back through FREEMSGTEXTBUFFER. Null stands for
// no text as well as for a failed open, read or allocation.
extern "C" LPSTR WINAPI GETMSGTEXT(HMSG m) {
  if (!m) return nullptr;
  // Held texts of the topic go to the file first (a failure cuts this one back).
  if (m->hTopic == lpTxtTopic) appends::WriteHeld();
  // The length is read after the held writes, because a failed one may have changed it. An empty
  // message yields a notice if it was purged and null otherwise.
  if (m->rec.dwTextLength == 0) {
    if (!Has(m, MA_PURGED)) return nullptr;
    char notice[300];
    snprintf(notice, sizeof notice, "%s", LoadText(8132));
    if (!notice[0]) snprintf(notice, sizeof notice, "*** Deleted by Tivor Purge ***");
    strcat(notice, "\r\n");
    auto* b = static_cast<LPSTR>(AllocGlobalMem((DWORD)strlen(notice) + 1));
    if (b) strcpy(b, notice);
    return b;
  }
  char name[16];
  snprintf(name, sizeof name, "%s.TXT", m->hTopic->rec.szFileName);
  HFILE h = TVOPENFILE(name, FOLDER_DATA, OF_READ);
  if (h == HFILE_ERROR) return nullptr;
  // The length comes from a file: it is bounded by the text file, never trusted.
  LONG size = _llseek(h, 0, 2);
  DWORD off = m->rec.dwTextOffset, len = m->rec.dwTextLength;
  // The offset is checked first so that size - off cannot wrap, and len is compared with that
  // remainder instead of being added to off. With size 1000, off 900 and len 0xFFFFFF00 the sum
  // would wrap to 644 and pass; here len exceeds 100 and is refused.
  if (size < 0 || off > (DWORD)size || len > (DWORD)size - off || _llseek(h, (LONG)off, 0) != (LONG)off) {
    _lclose(h);
    return nullptr;
  }
  auto* b = static_cast<LPSTR>(AllocGlobalMem(len + 1));
  if (!b) {
    _lclose(h);
    return nullptr;
  }
  long got = ReadAll(h, b, len);
  _lclose(h);
  // A short read gives no text at all rather than a cut one.
  if (got != (long)len) {
    FreeGlobalMem(b);
    return nullptr;
  }
  b[len] = 0;
  return b;
}

extern "C" DWORD WINAPI GETMSGTEXTLENGTH(HMSG m) { return m->rec.dwTextLength; }
extern "C" void WINAPI FREEMSGTEXTBUFFER(LPSTR p) { FreeGlobalMem(p); }

extern "C" void WINAPI GETMSGINFO(HMSG m, LPMSGINFO i) {
  memset(i, 0, sizeof *i);
  i->dwNumber = m->rec.dwNumber;
  i->dwCommentTo = m->rec.dwCommentTo;
  CopyOut(i->szTitle, sizeof i->szTitle, m->rec.szTitle);
  CopyOut(i->szAuthor, sizeof i->szAuthor, m->rec.szAuthor);
  CopyOut(i->szMessageId, sizeof i->szMessageId, m->rec.szMessageId);
  i->wAttr = m->rec.wAttr;
  i->wDate = m->rec.wDate;
  i->wTime = m->rec.wTime;
  i->dwTopicUnread = m->hTopic->rec.dwUnread;
  // The wider counts stop at the field's maximum: a depth of 256 is reported as 255, where a plain
  // cast would give 0 and make the message look like a root.
  i->bDepth = (BYTE)(m->dwDepth > 255 ? 255 : m->dwDepth);
  i->bPriority = (BYTE)(m->dwPriority > 255 ? 255 : m->dwPriority);
  i->wComments = (WORD)(m->dwComments > 0xFFFF ? 0xFFFF : m->dwComments);
  i->wUnread = (WORD)(m->dwUnread > 0xFFFF ? 0xFFFF : m->dwUnread);
  i->dwOrigNumber = m->rec.dwOrigNumber;
}

extern "C" void WINAPI GETCONFERENCEINFO(HCONF c, LPCONFINFO i) {
  memset(i, 0, sizeof *i);
  CopyOut(i->szName, sizeof i->szName, c->rec.szName);
  CopyOut(i->szFileName, sizeof i->szFileName, c->rec.szFileName);
  i->dwMsgs = c->dwMsgs;
  i->dwUnread = c->dwUnread;
  i->wTopics = c->rec.wTopics;
  i->wCreatedTime = c->rec.wCreatedTime;
  i->wCreatedDate = c->rec.wCreatedDate;
}

// Everything comes from the topic's record, so an unloaded topic can be asked without loading it.
extern "C" void WINAPI GETTOPICINFO(HTOPIC t, LPTOPICINFO i) {
  memset(i, 0, sizeof *i);
  CopyOut(i->szName, sizeof i->szName, t->rec.szName);
  CopyOut(i->szFileName, sizeof i->szFileName, t->rec.szFileName);
  i->wFlags = t->rec.wFlags;
  i->dwMsgs = t->rec.dwMsgs;
  i->dwUnread = t->rec.dwUnread;
  i->dwFirst = t->rec.dwFirst;
  i->dwLast = t->rec.dwLast;
  CopyOut(i->szSignature, sizeof i->szSignature, t->rec.szSignature);
}

// These tests return the attribute bit itself, not 1, so compare the result with zero.
extern "C" WORD WINAPI ISREAD(HMSG m) { return (WORD)(m->rec.wAttr & MA_READ); }
extern "C" WORD WINAPI ISKEPT(HMSG m) { return (WORD)(m->rec.wAttr & MA_KEEP); }
extern "C" WORD WINAPI ISMARKED(HMSG m) { return (WORD)(m->rec.wAttr & MA_MARKED); }
extern "C" WORD WINAPI ISDELETED(HMSG m) { return (WORD)(m->rec.wAttr & MA_DELETED); }
extern "C" WORD WINAPI ISIGNORED(HMSG m) { return (WORD)(m->rec.wAttr & MA_IGNORED); }
extern "C" WORD WINAPI ISWITHDRAWN(HMSG m) { return (WORD)(m->rec.wAttr & MA_WITHDRAWN); }
extern "C" WORD WINAPI ISPRIORITY(HMSG m) { return (WORD)(m->rec.wAttr & MA_PRIORITY); }
extern "C" WORD WINAPI ISREADLOCK(HMSG m) { return (WORD)(m->rec.wAttr & MA_READLOCK); }

namespace {
bool SameName(const char* a, size_t na, const char* b, size_t nb) {
  // Lengths are passed in so that a word inside a longer list can be compared without a
  // terminating zero. Only A to Z are folded; other bytes must match exactly.
  if (na != nb) return false;
  for (size_t i = 0; i < na; ++i) {
    int x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}
}  // namespace

extern "C" BOOL WINAPI ISMODERATOR(HCONF c, LPCSTR nick) {
  if (!c) return FALSE;
  // Without a name the question is about the program's own nickname.
  if (!nick) nick = szNickname;
  size_t nn = strlen(nick);
  const char* p = c->rec.szModerators;
  const char* end = p + FieldLength(p, sizeof c->rec.szModerators);
  while (p < end) {
    while (p < end && (*p == ' ' || *p == ';' || *p == ',' || *p == '.')) ++p;
    const char* w = p;
    while (p < end && *p != ' ' && *p != ';' && *p != ',' && *p != '.') ++p;
    // Whole words are compared, so bob does not match bobby. A name containing a space, semicolon,
    // comma or dot cannot match, since those split the list, and an empty name matches nothing.
    if (p > w && SameName(w, (size_t)(p - w), nick, nn)) return TRUE;
  }
  return FALSE;
}

BOOL IsRootMsg(HMSG m) { return m->dwDepth == 0; }

WORD GetThreadExpanded(HMSG m) {
  HMSG r = FindRootMsg(m, TRUE);
  return r ? r->wExpanded : 0;
}

void SetMsgExpanded(HMSG m, WORD v) { m->wExpanded = v; }

HMSG SetThreadExpanded(HMSG m, WORD v) {
  HMSG r = FindRootMsg(m, TRUE);
  // Null means nothing was changed: no root was found, the thread has no comments, or it is
  // already in the wanted state. Values count as zero or nonzero here, so going from 1 to 2 is no
  // change.
  if (!r || (r->wExpanded != 0) == (v != 0) || r->dwComments == 0) return nullptr;
  r->wExpanded = v;
  return r;
}

void SetMsgListIndex(HMSG m, WORD row) { m->wListIndex = row; }
WORD GetMsgListIndex(HMSG m) { return m->wListIndex; }
// No size is passed, so out must have room for the whole file name and its zero.
void GetTopicFileName(HTOPIC t, LPSTR out) { strcpy(out, t->rec.szFileName); }
WORD IsLocalTopic(HTOPIC t) { return (WORD)(t->rec.wFlags & TF_LOCAL); }

// A conference without topics counts as all local.
BOOL AllTopicsLocal(HCONF c) {
  for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext)
    if (!(t->rec.wFlags & TF_LOCAL)) return FALSE;
  return TRUE;
}

BOOL IsOwnAddress(LPCSTR a) {
  size_t n = strlen(szNickname);
  // The nickname must match in exact case, while the domain below ignores it. With the nickname
  // anna, both anna and anna@ followed by the mail domain are accepted; annab fails because the
  // next character is neither the end nor an @.
  if (!n || strncmp(a, szNickname, n) != 0) return FALSE;
  if (a[n] == 0) return TRUE;
  if (a[n] != '@') return FALSE;
  const char* d = a + n + 1;
  return SameName(d, strlen(d), szMailDomain, strlen(szMailDomain));
}
