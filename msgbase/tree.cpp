// Creation and threading: conferences, topics and messages, and the insert that
// places a message in number order and thread order and keeps the counts.
#include "alloc.h"
#include "msgbase/dlist.h"
#include "appends.h"
#include "dates.h"
#include "eventlog.h"
#include "files.h"
#include "msgbase.h"
#include "msgindex.h"
#include "texts.h"

#include <tvmail.h>

#include <algorithm>
#include <cstring>
#include <vector>

HCONF lpFirstConf, lpLastConf;
DWORD dwTotalUnread, dwTotalMarked, dwTotalPriority;
BOOL fMailFirst = TRUE;
BOOL fDatabaseDirty;
char szNickname[40];
char szMailDomain[64] = TIVOR_MAIL_DOMAIN;

namespace {

int FoldCompare(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int x = (unsigned char)*a, y = (unsigned char)*b;
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y || !x) return x - y;
  }
}

void ThreadInsertBefore(HTOPIC t, HMSG before, HMSG m) {
  ThreadInsertAfter(t, before ? before->lpPrevThread : t->lpLastThread, m, m);
}

void NumberInsertBefore(HTOPIC t, HMSG before, HMSG m) {
  HMSG prev = before ? before->lpPrevNum : t->lpLastMsg;
  m->lpPrevNum = prev;
  m->lpNextNum = before;
  if (prev)
    prev->lpNextNum = m;
  else
    t->lpFirstMsg = m;
  if (before)
    before->lpPrevNum = m;
  else
    t->lpLastMsg = m;
}

inline bool Unread(HMSG m) { return !(m->rec.wAttr & MA_READ); }
inline bool Prio(HMSG m) { return (m->rec.wAttr & MA_PRIORITY) != 0; }

void Sub(DWORD& v, DWORD d) { v = v > d ? v - d : 0; }

}  // namespace

// Number order is one list too.
void NumberUnlink(HTOPIC t, HMSG m) {
  if (m->lpPrevNum)
    m->lpPrevNum->lpNextNum = m->lpNextNum;
  else
    t->lpFirstMsg = m->lpNextNum;
  if (m->lpNextNum)
    m->lpNextNum->lpPrevNum = m->lpPrevNum;
  else
    t->lpLastMsg = m->lpPrevNum;
  m->lpPrevNum = m->lpNextNum = nullptr;
}

void NumberAppend(HTOPIC t, HMSG m) {
  m->lpPrevNum = t->lpLastMsg;
  m->lpNextNum = nullptr;
  if (t->lpLastMsg)
    t->lpLastMsg->lpNextNum = m;
  else
    t->lpFirstMsg = m;
  t->lpLastMsg = m;
}

// Thread order is one list; a sub-thread is a run [first, last] of it.
void ThreadUnlink(HTOPIC t, HMSG first, HMSG last) {
  if (first->lpPrevThread)
    first->lpPrevThread->lpNextThread = last->lpNextThread;
  else
    t->lpFirstThread = last->lpNextThread;
  if (last->lpNextThread)
    last->lpNextThread->lpPrevThread = first->lpPrevThread;
  else
    t->lpLastThread = first->lpPrevThread;
  first->lpPrevThread = nullptr;
  last->lpNextThread = nullptr;
}

// Splices [first, last] after `after`, or at the front when after is 0.
void ThreadInsertAfter(HTOPIC t, HMSG after, HMSG first, HMSG last) {
  HMSG next = after ? after->lpNextThread : t->lpFirstThread;
  first->lpPrevThread = after;
  last->lpNextThread = next;
  if (after)
    after->lpNextThread = first;
  else
    t->lpFirstThread = first;
  if (next)
    next->lpPrevThread = last;
  else
    t->lpLastThread = last;
}

HMSG SubThreadEnd(HMSG m) {
  while (m->lpLastComment) m = m->lpLastComment;
  return m;
}

BOOL IsMailConference(HCONF c) { return c && FoldCompare(c->rec.szName, "Mail") == 0; }
BOOL IsUsenetConference(HCONF c) { return c && FoldCompare(c->rec.szName, "UseNet") == 0; }
BOOL IsTopicNode(LPCVOID p) { return p && *static_cast<const BYTE*>(p) == TAG_TOPIC; }

HCONF InsertConferenceNode(const CONFREC* r, BOOL fSorted) {
  auto* c = static_cast<HCONF>(AllocMem(sizeof(CONFNODE)));
  if (!c) return nullptr;
  c->bTag = TAG_CONF;
  c->rec = *r;
  HCONF before = nullptr;
  if (fSorted) {
    if (fMailFirst && IsMailConference(c)) {
      before = lpFirstConf;
    } else {
      HCONF p = lpFirstConf;
      if (fMailFirst && p && IsMailConference(p)) p = p->lpNext;
      while (p && FoldCompare(p->rec.szName, c->rec.szName) <= 0) p = p->lpNext;
      before = p;
    }
  }
  ListInsertBefore(c, before, lpFirstConf, lpLastConf);
  if (fSorted) {
    BroadcastToMdiChildren(WM_CONFCREATED, 0, (LPARAM)c);
    RaiseEvent(2, (LPARAM)c);
  }
  return c;
}

HTOPIC InsertTopicNode(HCONF c, const TOPICREC* r) {
  auto* t = static_cast<HTOPIC>(AllocMem(sizeof(TOPICNODE)));
  if (!t) return nullptr;
  t->bTag = TAG_TOPIC;
  t->rec = *r;
  t->rec.wFlags |= TF_NOTLOADED;
  t->hConf = c;
  ListAppend(t, c->lpFirstTopic, c->lpLastTopic);
  c->rec.wTopics++;
  return t;
}

extern "C" HCONF WINAPI CREATECONFERENCE(LPCSTR name) {
  CONFREC r;
  memset(&r, 0, sizeof r);
  CopyField(r.szName, sizeof r.szName, name);
  r.wExpanded = 1;
  // The base name first: a conference without one could not keep its files.
  if (!MakeUniqueFileName(r.szName, "CNF", TRUE, r.szFileName, FOLDER_DATA)) return nullptr;
  HCONF c = InsertConferenceNode(&r, TRUE);
  if (!c) {
    char cnf[16];
    snprintf(cnf, sizeof cnf, "%s.CNF", r.szFileName);
    TVDELETEFILE(cnf, FOLDER_DATA);
    return nullptr;
  }
  fDatabaseDirty = TRUE;
  return c;
}

extern "C" HCONF WINAPI OPENCONFERENCE(LPCSTR name) {
  for (HCONF c = lpFirstConf; c; c = c->lpNext)
    if (strcmp(c->rec.szName, name) == 0) return c;
  return nullptr;
}

extern "C" HTOPIC WINAPI OPENTOPIC(HCONF c, LPCSTR name) {
  if (!c) return nullptr;
  for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext)
    if (strcmp(t->rec.szName, name) == 0) return t;
  return nullptr;
}

BOOL GetTopicPath(HTOPIC t, LPCSTR ext, LPSTR out, size_t cb) {
  char name[16];
  snprintf(name, sizeof name, "%s.%s", t->rec.szFileName, ext);
  return MakeFolderPath(out, cb, name, FOLDER_DATA);
}

namespace {

void TopicFileName(HTOPIC t, const char* ext, char (&name)[16]) {
  snprintf(name, sizeof name, "%s.%s", t->rec.szFileName, ext);
}

bool WriteTxtHeaderTo(HFILE h, HTOPIC t) {
  TXTHEADER th;
  memset(&th, 0, sizeof th);
  th.wMagic = TXT_MAGIC;
  // The conference field holds 15 characters; longer names are cut here, never
  // let into the topic field.
  CopyField(th.szConference, sizeof th.szConference, t->hConf->rec.szName);
  CopyField(th.szTopic, sizeof th.szTopic, t->rec.szName);
  CopyField(th.szConfFile, sizeof th.szConfFile, t->hConf->rec.szFileName);
  BYTE buf[TXTHEADER_SIZE];
  WriteTxtHeader(buf, &th);
  return WriteAll(h, buf, sizeof buf);
}

void UnlinkTopicNode(HTOPIC t) {
  DetachTopicNode(t);
  FreeMem(t);
}

}  // namespace

void DetachTopicNode(HTOPIC t) {
  HCONF c = t->hConf;
  ListUnlink(t, c->lpFirstTopic, c->lpLastTopic);
  if (c->rec.wTopics) c->rec.wTopics--;
}

extern "C" HTOPIC WINAPI CREATETOPIC(HCONF c, LPCSTR name) {
  if (!c) return nullptr;
  TOPICREC r;
  memset(&r, 0, sizeof r);
  CopyField(r.szName, sizeof r.szName, name);
  HTOPIC t = InsertTopicNode(c, &r);
  if (!t) return nullptr;
  if (!MakeUniqueFileName(t->rec.szName, "TXT", TRUE, t->rec.szFileName, FOLDER_DATA)) {
    UnlinkTopicNode(t);
    return nullptr;
  }
  char txt[16];
  TopicFileName(t, "TXT", txt);
  HFILE h = TVOPENFILE(txt, FOLDER_DATA, OF_WRITE);
  bool ok = h != HFILE_ERROR && WriteTxtHeaderTo(h, t);
  if (h != HFILE_ERROR && _lclose(h) == HFILE_ERROR) ok = false;
  if (!ok) {
    // A topic whose text file has no header could not be rebuilt from its files.
    TVDELETEFILE(txt, FOLDER_DATA);
    char msg[120];
    snprintf(msg, sizeof msg, "File create failure: %s", txt);
    ADDEVENTLOGITEM(LOG_ERROR | LOG_DATABASE, msg);
    UnlinkTopicNode(t);
    return nullptr;
  }
  t->rec.dwMsgs = t->rec.dwFirst = t->rec.dwLast = 0;
  t->rec.po = dbHeader.poDefault;
  t->wLockCount = 0;
  t->rec.wFlags = 0;
  BroadcastToMdiChildren(WM_TOPICCREATED, 0, (LPARAM)t);
  RaiseEvent(3, (LPARAM)t);
  fDatabaseDirty = TRUE;
  return t;
}

void FreeMsgNode(HMSG m) {
  m->bTag = 0;  // a stale handle must not pass for a message
  if (!m->bInBlock) FreeMem(m);
}

HMSG InsertMsgNode(HTOPIC t, THDREC* r, DWORD FAR* lpdwOldPos, BOOL FAR* lpfReplaced, BOOL fLocalNum, BOOL fLoading,
                   HMSG hSpare) {
  if (lpdwOldPos) *lpdwOldPos = 0;
  if (lpfReplaced) *lpfReplaced = FALSE;
  if (r->dwNumber == 0xFFFFFFFF) r->dwNumber = t->rec.dwLast + 1;
  const DWORD n = r->dwNumber, c = r->dwCommentTo;
  // A parent always has a lower number than its comment.
  HMSG parent = (c && c < n) ? IndexFindNumber(t, c) : nullptr;
  HMSG m = IndexFindNumber(t, n);
  bool replaced = m != nullptr;
  bool wasRead = false, hadLock = false;
  if (replaced) {
    wasRead = !Unread(m);
    hadLock = (m->rec.wAttr & MA_READLOCK) != 0;
    if (!fLoading) {
      if (Unread(m)) AdjustUnread(m, -1);
      if (m->rec.wAttr & MA_MARKED) AdjustMarked(m, -1);
      if (Prio(m)) AdjustPriority(m, -1);
    } else if (m->lpRoot) {
      if (Unread(m)) Sub(m->lpRoot->dwUnread, 1);
      if (Prio(m)) Sub(m->lpRoot->dwPriority, 1);
    }
    if (lpdwOldPos) *lpdwOldPos = m->rec.dwThdPos;
    if (lpfReplaced) *lpfReplaced = TRUE;
    IndexRecordChanging(t, m, &m->rec);
    m->rec = *r;
    IndexRecordChanged(t, m);
  } else {
    m = hSpare ? hSpare : static_cast<HMSG>(AllocMem(sizeof(MSGNODE)));
    if (!m) return nullptr;
    m->bTag = TAG_MSG;
    m->hTopic = t;
    if (&m->rec != r) m->rec = *r;
    m->wExpanded = 1;
    TOPICINDEX* x = TopicIndex(t);
    NumberInsertBefore(t, x->byNumber.After(n), m);
    if (parent) {
      m->dwDepth = parent->dwDepth + 1;
      parent->dwComments++;
      ThreadInsertAfter(t, SubThreadEnd(parent), m, m);
      parent->lpLastComment = m;
      m->lpRoot = parent->lpRoot ? parent->lpRoot : parent;
    } else {
      ThreadInsertBefore(t, x->roots.After(n), m);
    }
    IndexAddNumber(t, m);
    if (!m->lpRoot) IndexAddRoot(t, m);
  }
  m->bLockCount = 0;

  // Adoption: roots later in thread order that comment on this number join its
  // sub-thread, in the order met. The node's own thread is never adopted.
  HMSG root = m->lpRoot ? m->lpRoot : m;
  TOPICINDEX* x = TopicIndex(t);
  auto it = x->orphans.find(n);
  if (it != x->orphans.end()) {
    std::vector<HMSG> adopt;
    for (HMSG a : it->second)
      if (a != m && a != root && a->rec.dwNumber > root->rec.dwNumber) adopt.push_back(a);
    std::sort(adopt.begin(), adopt.end(), [](HMSG p, HMSG q) { return p->rec.dwNumber < q->rec.dwNumber; });
    for (HMSG a : adopt) {
      IndexRemoveRoot(t, a);
      HMSG last = SubThreadEnd(a);
      ThreadUnlink(t, a, last);
      ThreadInsertAfter(t, SubThreadEnd(m), a, last);
      DWORD delta = m->dwDepth + 1;
      for (HMSG p = a;; p = p->lpNextThread) {
        p->dwDepth += delta;
        p->lpRoot = root;
        if (p == last) break;
      }
      root->dwUnread += a->dwUnread + (Unread(a) ? 1 : 0);
      root->dwPriority += a->dwPriority + (Prio(a) ? 1 : 0);
      a->dwUnread = a->dwPriority = 0;
      m->dwComments++;
      m->lpLastComment = a;
    }
  }

  // Attributes passed on and kept.
  if (parent && (parent->rec.wAttr & MA_IGNORED)) m->rec.wAttr |= MA_IGNORED | MA_READ;
  if (parent && Prio(parent)) m->rec.wAttr |= MA_PRIORITY;
  if (hadLock) m->rec.wAttr |= MA_READLOCK;
  if ((t->rec.wFlags & TF_NOUNREAD) || wasRead) m->rec.wAttr |= MA_READ;
  if (fLocalNum) m->rec.wAttr |= MA_LOCALNUM;
  r->wAttr = m->rec.wAttr;

  if (m->lpRoot) {
    if (Unread(m)) m->lpRoot->dwUnread++;
    if (Prio(m)) m->lpRoot->dwPriority++;
  }
  t->lpLastInserted = m;
  return m;
}

DWORD FirstLineLength(const char* p, DWORD len) {
  DWORD i = 0;
  while (i < len && p[i] && p[i] != '\r' && p[i] != '\n') ++i;
  return i;
}

void MakeTitleFromText(LPSTR title, const char* text, DWORD len) {
  DWORD i = 0;
  if (!text) len = 0;
  // Skip lines of blanks and tabs that end in CR.
  for (;;) {
    DWORD j = i;
    while (j < len && (text[j] == ' ' || text[j] == '\t')) ++j;
    if (j < len && text[j] == '\r') {
      ++j;
      if (j < len && text[j] == '\n') ++j;
      i = j;
      continue;
    }
    break;
  }
  DWORD n = FirstLineLength(text + i, len - i);
  if (n >= 80) {
    memcpy(title, text + i, 76);
    memcpy(title + 76, "...", 4);
  } else {
    memcpy(title, text + i, n);
    title[n] = 0;
  }
}

DWORD FindMsgByMessageId(HTOPIC t, LPCSTR id) {
  if (!id || !*id || !LoadTopicMsgs(t, TRUE)) return 0;
  HMSG m = IndexLowestWithMsgId(t, id);
  return m ? m->rec.dwNumber : 0;
}

namespace {

// The cached .TXT and .THD handles always belong to one topic: a message of another
// topic first writes out and closes the old topic's.
void SwitchTopic(HTOPIC t) {
  if ((lpThdTopic && lpThdTopic != t) || (lpTxtTopic && lpTxtTopic != t)) CloseThdFile();
}

// The topic's .THD through the one cached handle; created only when it is missing,
// never over a file that exists but cannot be opened.
HFILE ThdHandleFor(HTOPIC t) {
  if (lpThdTopic == t && hThdFile != HFILE_ERROR) return hThdFile;
  SwitchTopic(t);
  char name[16];
  TopicFileName(t, "THD", name);
  HFILE h = TVOPENFILE(name, FOLDER_DATA, OF_WRITE | OF_SHARE_DENY_NONE);
  if (h == HFILE_ERROR && PlatformDosError() == DOSERR_FILE_NOT_FOUND) h = TVCREATEFILE(name, FOLDER_DATA, 0);
  if (h == HFILE_ERROR) return HFILE_ERROR;
  hThdFile = h;
  lpThdTopic = t;
  return h;
}

// The topic's .TXT for appending, through its cached handle; made with its header
// only when it is missing.
HFILE TxtHandleFor(HTOPIC t, int* result) {
  if (lpTxtTopic == t && hTxtFile != HFILE_ERROR) return hTxtFile;
  SwitchTopic(t);
  char txt[16];
  TopicFileName(t, "TXT", txt);
  HFILE h = TVOPENFILE(txt, FOLDER_DATA, OF_WRITE);
  if (h == HFILE_ERROR) {
    if (PlatformDosError() != DOSERR_FILE_NOT_FOUND) {
      *result = CM_NOTEXTFILE;
      return HFILE_ERROR;
    }
    h = TVCREATEFILE(txt, FOLDER_DATA, 0);
    if (h == HFILE_ERROR) {
      *result = CM_NOTEXTFILE;
      return HFILE_ERROR;
    }
    if (!WriteTxtHeaderTo(h, t)) {
      _lclose(h);
      TVDELETEFILE(txt, FOLDER_DATA);
      *result = CM_WRITEERROR;
      return HFILE_ERROR;
    }
  }
  hTxtFile = h;
  lpTxtTopic = t;
  return h;
}

}  // namespace

extern "C" int WINAPI CREATEMSG(HTOPIC t, HMSG FAR* lphMsg, DWORD dwNumber, DWORD dwCommentTo, LPCSTR title,
                                LPCSTR author, LPCSTR msgId, const DATEREC FAR* lpDate, const TIMEREC FAR* lpTime,
                                const char _huge* text, DWORD len) {
  if (lphMsg) *lphMsg = nullptr;
  if (!t) return CM_NOMEMORY;
  if (!text) len = 0;
  THDREC r;
  memset(&r, 0, sizeof r);
  r.dwNumber = dwNumber;
  r.dwCommentTo = dwCommentTo;
  // Everything here may come from the service: every field is cut to fit.
  CopyField(r.szAuthor, sizeof r.szAuthor, author);
  CopyField(r.szMessageId, sizeof r.szMessageId, msgId);
  if (title && *title)
    CopyField(r.szTitle, sizeof r.szTitle, title);
  else
    MakeTitleFromText(r.szTitle, text, text ? len : 0);
  if (lpDate) r.wDate = PackDate(lpDate);
  if (lpTime) r.wTime = PackTime(lpTime);

  // A topic that could not be read must not get a message on top of a stale tree.
  if (!LoadTopicMsgs(t, TRUE)) {
    if (nLastLoadFailure != LF_NOFILE) return nLastLoadFailure == LF_NOMEMORY ? CM_NOMEMORY : CM_WRITEERROR;
    // No .THD yet: the topic is empty, whatever the index said.
    AcceptEmptyTopic(t);
  }
  LOCKTOPIC(t);
  int result = CM_OK;
  HMSG m = nullptr;
  BOOL fLocal = FALSE;
  if (IsMailConference(t->hConf) && dwNumber != 0xFFFFFFFF) {
    HMSG same = IndexHighestWithOrig(t, dwNumber);
    HMSG parent = dwCommentTo ? IndexHighestWithOrig(t, dwCommentTo) : nullptr;
    r.dwNumber = same ? same->rec.dwNumber : t->rec.dwLast + 1;
    if (parent) r.dwCommentTo = parent->rec.dwNumber;
    fLocal = TRUE;
  }
  DWORD oldPos = 0;
  BOOL replaced = FALSE;
  m = InsertMsgNode(t, &r, &oldPos, &replaced, fLocal);
  // A replaced message that has no slot in the file gets a new one.
  const BOOL overSlot = replaced && oldPos != appends::kNoSlot;
  if (!m) {
    result = CM_NOMEMORY;
  } else {
    // The text first: a record on disk never points at text that is not there.
    // The append handle stays open for the next message of the same topic, and the
    // writes may be held until a later message or a flush (appends.h).
    HFILE h = TxtHandleFor(t, &result);
    appends::Begin(t, h != HFILE_ERROR ? len : 0, overSlot, oldPos);
    if (h != HFILE_ERROR) {
      if (len == 0) ADDEVENTLOGITEM(LOG_WARNING | LOG_DATABASE, "CreateMsg got a zero length message");
      if (int w = appends::PutText(h, m, text, len)) result = w;
    }
    // Counts.
    if (!replaced) {
      t->rec.dwMsgs++;
      t->hConf->dwMsgs++;
    }
    if (m->rec.wAttr & MA_PRIORITY) {
      t->rec.dwPriority++;
      dwTotalPriority++;
    }
    if (!(m->rec.wAttr & MA_READ)) {
      t->rec.dwUnread++;
      t->hConf->dwUnread++;
      dwTotalUnread++;
    }
    DWORD num = m->rec.dwNumber;
    if (t->rec.dwFirst == 0 || num < t->rec.dwFirst) t->rec.dwFirst = num;
    if (t->rec.dwLast == 0 || num > t->rec.dwLast) t->rec.dwLast = num;
    t->rec.wFlags = (WORD)((t->rec.wFlags | TF_MODIFIED) & ~TF_RESIGNED);

    // The record: over the replaced slot, else appended after the last whole slot.
    HFILE th = ThdHandleFor(t);
    DWORD pos = 0;
    if (th == HFILE_ERROR || !appends::SlotPos(th, overSlot, oldPos, &pos)) {
      result = CM_WRITEERROR;
    } else {
      m->rec.dwThdPos = pos;
      m->rec.dwOrigNumber = dwNumber;
      TOPICINDEX* x = TopicIndex(t);
      if (x->fOrigBuilt) {
        THDREC old = m->rec;
        old.dwOrigNumber = r.dwOrigNumber;
        IndexRecordChanging(t, m, &old);
        IndexRecordChanged(t, m);
      }
      if (int w = appends::PutSlot(th, m)) result = w;
    }
  }
  // A held write of an earlier message that failed is reported here at the latest.
  if (result == CM_OK && appends::TakeFailure()) result = CM_WRITEERROR;
  if (lphMsg) *lphMsg = m;
  ReleaseTopicLock(t);
  RaiseEvent(4, (LPARAM)m);
  fDatabaseDirty = TRUE;
  return result;
}
