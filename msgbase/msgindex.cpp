/*
 * Keeps lookup tables beside a loaded topic's node lists: sorted runs for numbers and roots, and
 * maps keyed by comment-to, dwOrigNumber and folded Message-Id. The last two maps stay empty until
 * a first lookup walks the number list; from then on adds and removals keep them current. They
 * hold numbers, which are turned into handles through byNumber. Removal finds an entry by the
 * values in the record, so a message is taken out before those values change and put back
 * afterwards.
 */
#include "msgindex.h"

#include "alloc.h"

#include <algorithm>
#include <cstring>

TOPICINDEX* TopicIndex(HTOPIC t) {
  if (!t->lpIndex) t->lpIndex = new TOPICINDEX;
  return t->lpIndex;
}

void DropTopicIndex(HTOPIC t) {
  // The blocks hold message nodes, so no handle into them may be used after this call.
  if (t->lpIndex)
    for (LPVOID b : t->lpIndex->nodeBlocks) FreeGlobalMem(b);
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
  // Before the map is built an add can be dropped, because the building walk will find the message
  // in the number list.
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

size_t NUMBERINDEX::FirstRunNotBelow(DWORD n) const {
  size_t lo = 0, hi = aRuns.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (aRuns[mid].back().n < n)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

HMSG NUMBERINDEX::Find(DWORD n) const {
  size_t i = FirstRunNotBelow(n);
  if (i == aRuns.size()) return nullptr;
  const auto& r = aRuns[i];
  auto it = std::lower_bound(r.begin(), r.end(), n, [](const ENTRY& e, DWORD k) { return e.n < k; });
  return it != r.end() && it->n == n ? it->m : nullptr;
}

HMSG NUMBERINDEX::After(DWORD n) const {
  if (!nCount || aRuns.back().back().n <= n) return nullptr;
  size_t i = FirstRunNotBelow(n);
  const auto* r = &aRuns[i];
  // With runs 1..10 and 11..20, After(10) lands on the first run, moves to the second and returns
  // 11. The next run exists because the test above ruled out n being the highest number.
  if (r->back().n == n) r = &aRuns[i + 1];  // n ends its run: the next run starts above it
  auto it = std::upper_bound(r->begin(), r->end(), n, [](DWORD k, const ENTRY& e) { return k < e.n; });
  return it->m;
}

void NUMBERINDEX::Put(DWORD n, HMSG m) {
  if (aRuns.empty() || aRuns.back().back().n < n) {
    if (aRuns.empty() || aRuns.back().size() >= RUN) {
      aRuns.emplace_back();
      aRuns.back().reserve(RUN);
    }
    aRuns.back().push_back({n, m});
    ++nCount;
    return;
  }
  size_t i = FirstRunNotBelow(n);
  auto& r = aRuns[i];
  auto it = std::lower_bound(r.begin(), r.end(), n, [](const ENTRY& e, DWORD k) { return e.n < k; });
  // The run's last number is n or more, so the search cannot end past the run and it can be read
  // without a test.
  if (it->n == n) {
    it->m = m;
    return;
  }
  r.insert(it, {n, m});
  ++nCount;
  // A run that reaches 1024 entries is cut into two of 512, which bounds what a later insert has
  // to move.
  if (r.size() >= 2 * RUN) {
    std::vector<ENTRY> tail(r.begin() + RUN, r.end());
    r.resize(RUN);
    aRuns.insert(aRuns.begin() + long(i) + 1, std::move(tail));
  }
}

void NUMBERINDEX::Remove(DWORD n, HMSG m) {
  size_t i = FirstRunNotBelow(n);
  if (i == aRuns.size()) return;
  auto& r = aRuns[i];
  auto it = std::lower_bound(r.begin(), r.end(), n, [](const ENTRY& e, DWORD k) { return e.n < k; });
  // The handle must match too: if another node has since been put under this number, its entry
  // stays.
  if (it == r.end() || it->n != n || it->m != m) return;
  r.erase(it);
  --nCount;
  if (r.empty()) aRuns.erase(aRuns.begin() + long(i));
}

void IndexAddNumber(HTOPIC t, HMSG m) {
  TOPICINDEX* x = TopicIndex(t);
  x->byNumber.Put(m->rec.dwNumber, m);
  OrigAdd(x, m);
  IdAdd(x, m);
}

void IndexRemoveNumber(HTOPIC t, HMSG m) {
  TOPICINDEX* x = TopicIndex(t);
  x->byNumber.Remove(m->rec.dwNumber, m);
  OrigRemove(x, m->rec.dwOrigNumber, m->rec.dwNumber);
  IdRemove(x, m->rec.szMessageId, m->rec.dwNumber);
}

void IndexAddRoot(HTOPIC t, HMSG m) {
  TOPICINDEX* x = TopicIndex(t);
  x->roots.Put(m->rec.dwNumber, m);
  OrphanAdd(x, m);
}

void IndexRemoveRoot(HTOPIC t, HMSG m) {
  TOPICINDEX* x = TopicIndex(t);
  x->roots.Remove(m->rec.dwNumber, m);
  OrphanRemove(x, m->rec.dwCommentTo, m);
}

// Call it while m is still in its old root state, and follow it with IndexRecordChanged. The
// byNumber and roots entries are not touched, so the number itself must not change between the
// two.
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

HMSG IndexFindNumber(HTOPIC t, DWORD n) { return TopicIndex(t)->byNumber.Find(n); }

HMSG IndexHighestWithOrig(HTOPIC t, DWORD orig) {
  TOPICINDEX* x = TopicIndex(t);
  if (!x->fOrigBuilt) {
    // The flag is set before the walk, since OrigAdd does nothing while it is false.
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
