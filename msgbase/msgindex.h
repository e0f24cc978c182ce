// Lookups over a loaded topic's messages, so that inserting, adopting, mapping Mail
// numbers and finding Message-Ids cost a lookup instead of a walk. The lists of the
// nodes stay the truth; every change of a node's number, comment-to, root state or
// Message-Id goes through these functions.
#pragma once

#include "msgbase.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct TOPICINDEX {
  std::map<DWORD, HMSG> byNumber;
  std::map<DWORD, HMSG> roots;                           // roots by number
  std::unordered_map<DWORD, std::vector<HMSG>> orphans;  // roots by their dwCommentTo
  bool fOrigBuilt = false;
  std::unordered_map<DWORD, std::set<DWORD>> byOrig;  // dwOrigNumber -> numbers
  bool fIdsBuilt = false;
  std::unordered_map<std::string, std::set<DWORD>> byMsgId;  // folded Message-Id -> numbers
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
