// The message base in memory: conferences, their topics, and each loaded topic's
// messages linked twice, in number order and in thread order (depth-first, roots
// ascending). Handles are pointers to the nodes.
//
// An import stores through the exports and saves the index at the end:
//
//   HCONF c = OPENCONFERENCE(name);  if (!c) c = CREATECONFERENCE(name);
//   HTOPIC t = OPENTOPIC(c, topic);  if (!t) t = CREATETOPIC(c, topic);
//   LOCKTOPIC(t);                      // handles stay valid across message pumps
//   CREATEMSG(t, &m, number, commentTo, title, author, id, &date, &time, text, len);
//   UNLOCKTOPIC(t);
//   SaveDatabase();
//
// CREATEMSG may hold its file writes until another topic's message, an unload, a
// read of the topic's files or the save (appends.h); FlushTopicWrites() writes them.
//
// Message handles are valid only while their topic is loaded; the sweep unloads
// every topic nobody has locked. Code that rewrites a topic's files calls
// CloseThdFile() first and checks LoadTopicMsgs() before it writes anything.
#pragma once

#include "records.h"

#include <tivor.h>

struct TOPICINDEX;

constexpr BYTE TAG_CONF = 0x85;
constexpr BYTE TAG_TOPIC = 0x90;
constexpr BYTE TAG_MSG = 0x67;

struct tagCONFNODE {
  BYTE bTag;
  HCONF lpNext, lpPrev;
  HTOPIC lpFirstTopic, lpLastTopic;
  DWORD dwMsgs;
  DWORD dwUnread;
  CONFREC rec;
};
typedef tagCONFNODE CONFNODE;

struct tagTOPICNODE {
  BYTE bTag;
  HTOPIC lpNext, lpPrev;
  HMSG lpFirstMsg, lpLastMsg;        // number order
  HMSG lpFirstThread, lpLastThread;  // thread order
  HCONF hConf;
  HMSG lpLastInserted;
  WORD wLockCount;
  TOPICREC rec;
  TOPICINDEX* lpIndex;  // lookups over the loaded messages; 0 while unloaded
};
typedef tagTOPICNODE TOPICNODE;

// Depth and the root's counts are 32 bits in memory: a reply chain of 256 or more
// must not wrap to a root. They are cut to the interface's widths in MSGINFO.
struct tagMSGNODE {
  BYTE bTag;
  BYTE bInBlock;  // one of the nodes a load makes in one block (freed with the topic)
  HMSG lpNextNum, lpPrevNum;
  HTOPIC hTopic;
  HMSG lpNextThread, lpPrevThread;
  HMSG lpRoot;  // 0 for a root
  DWORD dwOldOffset;
  DWORD dwDepth;
  DWORD dwPriority;  // on a root: the rest of its thread with MA_PRIORITY
  DWORD dwComments;  // direct comments
  DWORD dwUnread;    // on a root: the rest of its thread without MA_READ
  WORD wExpanded;
  WORD wListIndex;
  BYTE bLockCount;
  HMSG lpLastComment;  // the last direct comment in thread order, 0 without any
  THDREC rec;
};
typedef tagMSGNODE MSGNODE;

// ---------------------------------------------------------------- globals
extern HCONF lpFirstConf, lpLastConf;
extern DWORD dwTotalUnread, dwTotalMarked, dwTotalPriority;
extern BOOL fMailFirst;
extern BOOL fDatabaseDirty;
extern DBHEADER dbHeader;
extern HTOPIC lpThdTopic;
extern HFILE hThdFile;
extern HTOPIC lpTxtTopic;  // the topic whose .TXT CREATEMSG keeps open for appending
extern HFILE hTxtFile;
extern int bShareInstalled;
extern char szNickname[40];
extern char szMailDomain[64];

// ---------------------------------------------------------------- database files
BOOL LoadDatabase();
BOOL SaveDatabase();
void FreeDatabase();
BOOL MakeUniqueFileName(LPCSTR lpszName, LPCSTR lpszExt, BOOL fCreate, LPSTR lpszOut, int nFolder);
// Writes what CREATEMSG holds back, then closes the cached .THD handle and the cached
// .TXT append handle. Anything that rewrites, renames or deletes a topic's files
// calls it first.
void CloseThdFile();
// Writes what CREATEMSG holds back for the open topic. FALSE when this or an earlier
// held write failed since the last report (CREATEMSG's CM_WRITEERROR, SaveDatabase's
// FALSE or this): those messages are kept without their texts.
BOOL FlushTopicWrites();
// Set by LoadDatabase when DATABASE.DAT was cut short; the next save keeps the old
// file as DATABASE.BAD before it replaces it.
extern BOOL fDatabaseTruncated;

// ---------------------------------------------------------------- tree
HCONF InsertConferenceNode(const CONFREC* lpRec, BOOL fSorted);
HTOPIC InsertTopicNode(HCONF hConf, const TOPICREC* lpRec);
// fLoading: the record comes from the topic's file; the topic, conference and total
// counts are left to the load, which counts the final nodes.
// hSpare: a zeroed node for the message (a load's, from its block), used unless the
// record replaces a message; lpRec may be its own record.
HMSG InsertMsgNode(HTOPIC hTopic, THDREC* lpRec, DWORD FAR* lpdwOldPos, BOOL FAR* lpfReplaced, BOOL fLocalNum,
                   BOOL fLoading = FALSE, HMSG hSpare = nullptr);
// Lets go of a message node that is out of every list; the handle reads as no
// message from then on.
void FreeMsgNode(HMSG hMsg);
BOOL IsMailConference(HCONF hConf);
BOOL IsUsenetConference(HCONF hConf);
BOOL IsTopicNode(LPCVOID lpNode);
DWORD FindMsgByMessageId(HTOPIC hTopic, LPCSTR lpszMessageId);
// The title of a text: the first non-blank line, at most 79 characters.
void MakeTitleFromText(LPSTR lpszTitle, const char* lpText, DWORD dwLength);
DWORD FirstLineLength(const char* lpText, DWORD dwLength);
HMSG SubThreadEnd(HMSG hMsg);
// Takes a topic out of its conference's list and count; the node stays allocated.
void DetachTopicNode(HTOPIC hTopic);
// Thread order is one list; a sub-thread is a run [first, last] of it.
void ThreadUnlink(HTOPIC hTopic, HMSG first, HMSG last);
// Takes m out of the number order / puts it at its end (the caller keeps the order).
void NumberUnlink(HTOPIC hTopic, HMSG m);
void NumberAppend(HTOPIC hTopic, HMSG m);
// Splices [first, last] after `after`, or at the front when after is 0.
void ThreadInsertAfter(HTOPIC hTopic, HMSG after, HMSG first, HMSG last);

// ---------------------------------------------------------------- loading
BOOL LoadTopicMsgs(HTOPIC hTopic, BOOL fRepair);
// Why the last LoadTopicMsgs failed.
enum LOADFAIL { LF_NONE, LF_NOFILE, LF_NOMEMORY, LF_READ };
extern LOADFAIL nLastLoadFailure;
void UnloadTopicMsgs(HTOPIC hTopic);
// For a search over records alone: reads an unloaded topic's records without making
// its messages. FALSE only when the file was read whole, none of the records a load
// would keep is wanted (lpfnWanted), and a load would find the counts the topic has
// now, so that loading it would show or change nothing; TRUE when the topic is
// loaded, may hold a wanted message, or only a load can tell.
BOOL TopicNeedsLoad(HTOPIC hTopic, BOOL (*lpfnWanted)(const THDREC* lpRec, LPVOID lpData), LPVOID lpData);
void ReleaseTopicLock(HTOPIC hTopic);
void SweepIdleTopics();
void FreeTopicMsgs(HTOPIC hTopic);  // unconditionally; the topic becomes unloaded
// A topic without a .THD holds no messages: loaded and empty, its counts repaired.
void AcceptEmptyTopic(HTOPIC hTopic);
BOOL GetTopicPath(HTOPIC hTopic, LPCSTR lpszExt, LPSTR lpszOut, size_t cbOut);

// ---------------------------------------------------------------- attributes
HFILE LockMsgRecord(HMSG hMsg);
void UnlockMsgRecord(HFILE hFile, HMSG hMsg);
BOOL LockFileRegion(HFILE hFile, DWORD dwLength);
BOOL UnlockFileRegion(HFILE hFile, DWORD dwLength);
void MarkThreadRead(HMSG hMsg);
WORD GetSetMsgBinmail(HMSG hMsg, int nMode);
// Count changes of one message by one step, for the setters and the tree.
void AdjustUnread(HMSG hMsg, long nDelta);
void AdjustMarked(HMSG hMsg, long nDelta);
void AdjustPriority(HMSG hMsg, long nDelta);

// ---------------------------------------------------------------- navigation
HMSG GetNextUnreadPriorityMsg(HTOPIC hTopic, HMSG hMsg, int nOrder, BOOL fForward);
HMSG FindRootMsg(HMSG hMsg, BOOL fBackward);
BOOL IsRootMsg(HMSG hMsg);
WORD GetThreadExpanded(HMSG hMsg);
void SetMsgExpanded(HMSG hMsg, WORD wValue);
HMSG SetThreadExpanded(HMSG hMsg, WORD wValue);
void SetMsgListIndex(HMSG hMsg, WORD wRow);
WORD GetMsgListIndex(HMSG hMsg);
void GetTopicFileName(HTOPIC hTopic, LPSTR lpszOut);
WORD IsLocalTopic(HTOPIC hTopic);
BOOL AllTopicsLocal(HCONF hConf);
BOOL IsOwnAddress(LPCSTR lpszAddress);

// ---------------------------------------------------------------- notifications
// Messages of the message base to the windows.
constexpr UINT WM_CONFDELETED = 1029;
constexpr UINT WM_TOPICDELETED = 1028;
constexpr UINT WM_UPDATEUNREAD = 1035;
constexpr UINT WM_MSGDELETED = 1036;
constexpr UINT WM_TOPICCREATED = 1038;
constexpr UINT WM_CONFCREATED = 1039;
// Add-on events, through MsgbaseHost.
void RaiseEvent(int nEvent, LPARAM lValue);
void NotifyUnreadChanged();
