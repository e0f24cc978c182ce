// Lookups over a loaded topic's messages, so that inserting, adopting, mapping Mail
// numbers and finding Message-Ids cost a lookup instead of a walk. The lists of the
// nodes stay the truth; every change of a node's number, comment-to, root state or
// Message-Id goes through these functions.
#pragma once

#include "msgbase.h"

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// Numbers to nodes in ascending order, held as short sorted runs: adding above the
// highest number (a load, a new message) appends, and no other insert or removal
// moves more than one run.
class NUMBERINDEX {
 public:
  bool Empty() const { return nCount == 0; }
  HMSG Find(DWORD n) const;
  HMSG After(DWORD n) const;     // the lowest number above n, or 0
  void Put(DWORD n, HMSG m);     // adds or replaces
  void Remove(DWORD n, HMSG m);  // only while n is m's

 private:
  struct ENTRY {
    DWORD n;
    HMSG m;
  };
  static constexpr size_t RUN = 512;
  size_t FirstRunNotBelow(DWORD n) const;  // the first run whose last number is n or more
  std::vector<std::vector<ENTRY>> aRuns;   // none is empty
  size_t nCount = 0;
};

struct TOPICINDEX {
  NUMBERINDEX byNumber;
  NUMBERINDEX roots;                                     // roots by number
  std::unordered_map<DWORD, std::vector<HMSG>> orphans;  // roots by their dwCommentTo
  bool fOrigBuilt = false;
  std::unordered_map<DWORD, std::set<DWORD>> byOrig;  // dwOrigNumber -> numbers
  bool fIdsBuilt = false;
  std::unordered_map<std::string, std::set<DWORD>> byMsgId;  // folded Message-Id -> numbers
  std::vector<LPVOID> nodeBlocks;                            // the loads' node blocks
};

TOPICINDEX* TopicIndex(HTOPIC hTopic);  // made on first use
void DropTopicIndex(HTOPIC hTopic);

void IndexAddNumber(HTOPIC t, HMSG m);
void IndexRemoveNumber(HTOPIC t, HMSG m);
void IndexAddRoot(HTOPIC t, HMSG m);
void IndexRemoveRoot(HTOPIC t, HMSG m);
// The record of m is about to change from lpOld to its new content.
void IndexRecordChanging(HTOPIC t, HMSG m, const THDREC* lpOld);
void IndexRecordChanged(HTOPIC t, HMSG m);
HMSG IndexFindNumber(HTOPIC t, DWORD dwNumber);
HMSG IndexHighestWithOrig(HTOPIC t, DWORD dwOrig);
HMSG IndexLowestWithMsgId(HTOPIC t, LPCSTR lpszId);
std::string FoldMessageId(LPCSTR lpszId);
