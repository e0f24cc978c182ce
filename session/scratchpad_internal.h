// What the reader's line machine and its store share: the context of the call in
// progress and the store of the pending item.
#pragma once

#include <tivor.h>

#include <string>
#include <vector>

#include "session/scratchpad.h"

// dwNumber that asks the base for the topic's next local number.
constexpr DWORD SP_NEXT_LOCAL = 0xFFFFFFFF;

// A complete mail item whose parent has not been stored yet: stored once the rest
// of the file has been read, so that it can be threaded under its parent.
struct SPDEFERRED {
  std::string conf, topic, title, author, id, text;
  DWORD dwNumber, dwCommentTo;
  DATEREC date;
  TIMEREC time;
  WORD wTopicFlags, fBinmail;
};

// The reader's own context for one call.
struct SPREADER {
  HFILE hFile = HFILE_ERROR;
  DWORD dwSize = 0;
  DWORD dwPos = 0;
  std::vector<char> buf;
  size_t bufAt = 0, bufEnd = 0;
  bool eof = false;
  std::string line;
  WORD wGauge = 0xFFFF;
  // A separator met while text was pending: where the text stood before it.
  bool fSepPending = false;
  DWORD dwSepMark = 0, dwSepCounted = 0;
  WORD wSepStyle = 0;
  std::vector<SPDEFERRED> deferred;
  // Message-Ids a reply refers to, looked up when the item is stored: its topic may
  // come from a header after them.
  std::vector<std::string> refs;
};

// The call in progress; null between calls.
extern SPREADER* lpReader;

// "Mail" and "UseNet" are one conference each whatever case the service writes.
HCONF SpFindConference(LPCSTR lpszName);
HCONF SpOpenOrCreateConference(LPCSTR lpszName);
HTOPIC SpOpenOrCreateTopic(HCONF hConf, LPCSTR lpszName);
// Stores the pending message (spState); FALSE when it failed for good (wStoreError
// is then set).
BOOL SpFlush();
// Replies that waited for their parents: parents first, then whatever never came.
void SpStoreDeferred();
// An event-log warning with one name in it.
void SpWarn(LPCSTR lpszFormat, LPCSTR lpszName);
