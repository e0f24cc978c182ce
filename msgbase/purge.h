// The purge (deleted-only, newest N, older than N days; kept messages stay; threads
// are never split), the text backup of purged messages, and text compaction.
//
//   PurgeTopic(hTopic, MyProgress);   // rewrites the .THD, compacts with PO_COMPACT
//
// Nothing is written from a topic whose messages could not be loaded.
#pragma once

#include "msgbase.h"

struct PURGEPROGRESS {
  HCONF hConf;
  HTOPIC hTopic;
  HMSG hMsg;
  DWORD dwNumber;
};
// Phases: 1 a topic's purge starts, 3 a message is handled, 4 a compaction starts.
// 0 stops.
typedef BOOL(CALLBACK* PURGEPROC)(int nPhase, PURGEPROGRESS FAR* lpProgress);

constexpr int PP_TOPIC = 1;
constexpr int PP_MESSAGE = 3;
constexpr int PP_COMPACT = 4;

// The number of failures (1 when the callback stopped it).
int PurgeTopic(HTOPIC hTopic, PURGEPROC lpfnProgress);
int PurgeConference(HCONF hConf, PURGEPROC lpfnProgress);
// With a callback each deleted message is reported first; -1 when it said stop
// (the messages taken out so far are in memory only: the caller unloads the topic).
int PurgeDeletedMsgs(HTOPIC hTopic, const PURGEOPTIONS* lpOptions, PURGEPROC lpfnProgress = nullptr,
                     PURGEPROGRESS* lpProgress = nullptr);
void MakePurgeStub(HMSG hMsg);
BOOL BackupPurgedMsg(HMSG hMsg);
BOOL WriteMsgAsText(HFILE hFile, HMSG hMsg);
BOOL WriteTextChecked(HFILE hFile, LPCSTR lpszText);
BOOL WriteBlockChecked(HFILE hFile, const char _huge* lpData, DWORD dwLength);
// 0 done, 1 failed or stopped. The new .TXT and .THD are written whole under a new
// base name and become the topic's with the index save, in one step; the old files
// go after that.
int CompactTopicText(HTOPIC hTopic, PURGEPROC lpfnProgress);

// Rewrites a loaded topic's .THD from its nodes in number order, through <base>.WRK
// replaced in one step; the nodes' slot positions follow. lpfnEach (may be 0) is
// called before each record; 0 from it stops. 0 done, 1 failed, 2 stopped.
typedef BOOL (*RECORDPROC)(HMSG hMsg, LPVOID lpContext);
int RewriteTopicThd(HTOPIC hTopic, RECORDPROC lpfnEach, LPVOID lpContext);

// Purge of one topic (a HTOPIC), one conference (a HCONF) or everything (0), with
// the window's progress callback (may be 0); the windows reload afterwards. The
// Stop button sets fPurgeStop: an all-conferences purge ends after the conference
// during which it was set. 1.
extern BOOL fPurgeStop;
BOOL PurgeWithProgress(HWND hwndOwner, LPVOID lpTarget, PURGEPROC lpfnProgress);
// Asks first; 0 when the user declined, else 1.
BOOL CompactAllTopics(HWND hwndOwner, PURGEPROC lpfnProgress);
DWORD CountAllTopics();

// The write-error box is shown once per failing file; this resets that.
extern BOOL fWriteErrorShown;
