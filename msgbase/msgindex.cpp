#include "msgindex.h"

#include <algorithm>
#include <cstring>

TOPICINDEX* TopicIndex(HTOPIC t) {
  if (!t->lpIndex) t->lpIndex = new TOPICINDEX;
  return t->lpIndex;
}

void DropTopicIndex(HTOPIC t) {
  delete t->lpIndex;
  t->lpIndex = nullptr;
}

std::string FoldMessageId(LPCSTR id) {
  std::string s(id ? id : "");
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}

namespace {

void OrigAdd(TOPICINDEX* x, HMSG m) {
  if (x->fOrigBuilt) x->byOrig[m->rec.dwOrigNumber].insert(m->rec.dwNumber);
}
void OrigRemove(TOPICINDEX* x, DWORD orig, DWORD number) {
  if (!x->fOrigBuilt) return;
  auto it = x->byOrig.find(orig);
  if (it == x->byOrig.end()) return;
  it->second.erase(number);
  if (it->second.empty()) x->byOrig.erase(it);
}
void IdAdd(TOPICINDEX* x, HMSG m) {
  if (x->fIdsBuilt && m->rec.szMessageId[0]) x->byMsgId[FoldMessageId(m->rec.szMessageId)].insert(m->rec.dwNumber);
}
void IdRemove(TOPICINDEX* x, const char* id, DWORD number) {
  if (!x->fIdsBuilt || !id[0]) return;
  auto it = x->byMsgId.find(FoldMessageId(id));
  if (it == x->byMsgId.end()) return;
  it->second.erase(number);
  if (it->second.empty()) x->byMsgId.erase(it);
}
void OrphanAdd(TOPICINDEX* x, HMSG m) {
  if (m->rec.dwCommentTo) x->orphans[m->rec.dwCommentTo].push_back(m);
}
void OrphanRemove(TOPICINDEX* x, DWORD commentTo, HMSG m) {
  if (!commentTo) return;
  auto it = x->orphans.find(commentTo);
  if (it == x->orphans.end()) return;
  auto& v = it->second;
  v.erase(std::remove(v.begin(), v.end(), m), v.end());
  if (v.empty()) x->orphans.erase(it);
}

}  // namespace

namespace {

// Numbers mostly arrive in ascending order: those go in at the end without a search.
void Put(std::map<DWORD, HMSG>& map, DWORD n, HMSG m) {
  if (map.empty() || map.rbegin()->first < n)
    map.emplace_hint(map.end(), n, m);
  else
    map[n] = m;
}

}  // namespace

void IndexAddNumber(HTOPIC t, HMSG m) {
  TOPICINDEX* x = TopicIndex(t);
  Put(x->byNumber, m->rec.dwNumber, m);
  OrigAdd(x, m);
  IdAdd(x, m);
}

void IndexRemoveNumber(HTOPIC t, HMSG m) {
  TOPICINDEX* x = TopicIndex(t);
  auto it = x->byNumber.find(m->rec.dwNumber);
  if (it != x->byNumber.end() && it->second == m) x->byNumber.erase(it);
  OrigRemove(x, m->rec.dwOrigNumber, m->rec.dwNumber);
  IdRemove(x, m->rec.szMessageId, m->rec.dwNumber);
}

void IndexAddRoot(HTOPIC t, HMSG m) {
  TOPICINDEX* x = TopicIndex(t);
  Put(x->roots, m->rec.dwNumber, m);
  OrphanAdd(x, m);
}

void IndexRemoveRoot(HTOPIC t, HMSG m) {
  TOPICINDEX* x = TopicIndex(t);
  auto it = x->roots.find(m->rec.dwNumber);
  if (it != x->roots.end() && it->second == m) x->roots.erase(it);
  OrphanRemove(x, m->rec.dwCommentTo, m);
}

void IndexRecordChanging(HTOPIC t, HMSG m, const THDREC* old) {
  TOPICINDEX* x = TopicIndex(t);
  OrigRemove(x, old->dwOrigNumber, old->dwNumber);
  IdRemove(x, old->szMessageId, old->dwNumber);
  if (!m->lpRoot) OrphanRemove(x, old->dwCommentTo, m);
}

void IndexRecordChanged(HTOPIC t, HMSG m) {
  TOPICINDEX* x = TopicIndex(t);
  OrigAdd(x, m);
  IdAdd(x, m);
  if (!m->lpRoot) OrphanAdd(x, m);
}

HMSG IndexFindNumber(HTOPIC t, DWORD n) {
  TOPICINDEX* x = TopicIndex(t);
  if (x->byNumber.empty() || x->byNumber.rbegin()->first < n) return nullptr;
  auto it = x->byNumber.find(n);
  return it == x->byNumber.end() ? nullptr : it->second;
}

HMSG IndexHighestWithOrig(HTOPIC t, DWORD orig) {
  TOPICINDEX* x = TopicIndex(t);
  if (!x->fOrigBuilt) {
    x->fOrigBuilt = true;
    for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum) OrigAdd(x, m);
  }
  auto it = x->byOrig.find(orig);
  if (it == x->byOrig.end() || it->second.empty()) return nullptr;
  return IndexFindNumber(t, *it->second.rbegin());
}

HMSG IndexLowestWithMsgId(HTOPIC t, LPCSTR id) {
  TOPICINDEX* x = TopicIndex(t);
  if (!x->fIdsBuilt) {
    x->fIdsBuilt = true;
    for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum) IdAdd(x, m);
  }
  auto it = x->byMsgId.find(FoldMessageId(id));
  if (it == x->byMsgId.end() || it->second.empty()) return nullptr;
  return IndexFindNumber(t, *it->second.begin());
}
