// The message window's moves, marks and threads, and the back history, as plain
// code over the message base: each takes a position and gives the new one, and the
// window shows it.
#pragma once

#include <tivor.h>

// A place in the base: a topic and one of its messages (0 in an empty topic).
struct MSGPOS {
  HTOPIC hTopic;
  HMSG hMsg;
};

// Results of MoveMessagePosition.
enum {
  MV_NONE,      // nothing to move to; the position is unchanged
  MV_MOVED,     // lpTo holds the new position
  MV_NOUNREAD,  // Next Unread found none: "No more unread messages"
  MV_STAYED     // Read on: the next unread lies in another topic; beep and stay
};

// The move commands: 2040 Next Unread, 9017 Read on, 2025 Next Message, 2024
// Previous Message, 9009/9010 Previous/Next Thread, 9013/9014 Previous/Next Unread
// in Topic, 9015/9016 Previous/Next Topic. Next Unread and Read on mark the current
// message read first. Any other id gives MV_NONE.
int MoveMessagePosition(WORD wId, int nViewMode, const MSGPOS* lpFrom, MSGPOS* lpTo);
BOOL IsMoveCommand(WORD wId);
// Where Previous/Next Topic enter a topic: its first unread message when it has
// unread ones, else the thread root of its last message (0 when it is empty).
HMSG TopicEntryMessage(HTOPIC hTopic, int nViewMode);
// The topic's first unread message in the view order, from its start; 0 when none.
HMSG FirstUnreadOfTopic(HTOPIC hTopic, int nViewMode);

// What a mark command asks of the window afterwards.
enum {
  MK_LIST = 0x01,            // repaint the list without erasing
  MK_INFOBAR = 0x02,         // repaint the information bar
  MK_UNREAD = 0x04,          // post WM_UPDATEUNREAD to the frame and the Conference List
  MK_REREAD = 0x08,          // re-read the list (WM_SETVIEWMODE)
  MK_WITHDRAWOFFER = 0x10,   // go on to the withdraw offer
  MK_WITHDRAWREMOVE = 0x20,  // go on to the withdraw removal
  MK_NEXTUNREAD = 0x40       // post Next Unread to the window
};
// 2049 Read/Unread, 2060 Keep, 2072 Mark, 2097 Ignore, 2108 Priority, 2164 Read
// Lock, 2095 Delete, 2139 Withdraw, 9011 Mark Thread Read: changes the message's
// marks and says what follows. 0 for another id or no message.
UINT ToggleMessageMark(WORD wId, HMSG hMsg, int nViewMode);
BOOL IsMarkCommand(WORD wId);
// Marks every message of the topic read (read-locked ones stay unread).
void MarkTopicRead(HTOPIC hTopic);
// Whether a withdraw may be offered for the message: the user's own or a
// moderator's, in a service topic (not Mail, Usenet or local).
BOOL CanWithdrawMessage(HMSG hMsg);

// Threads: 9004 Open, 9005 Close, 9007 Toggle. In the thread orders only; TRUE when
// the list must be filled again (lpPos then holds the position to show).
BOOL ThreadCommand(WORD wId, int nViewMode, MSGPOS* lpPos);
// Roots order: the threads to open and close when the selection moves from hOld to
// hNew; TRUE when the list must be filled again.
BOOL RootsOrderExpansion(HMSG hOld, HMSG hNew);

// The back history: at most 20 places, oldest first, for all message windows.
constexpr int MAX_MSGHISTORY = 20;
struct HISTORYENTRY {
  HCONF hConf;
  HTOPIC hTopic;
  DWORD dwNumber;
};
extern HISTORYENTRY MsgHistory[MAX_MSGHISTORY];
extern int nMsgHistory;
// Appends the message's place, dropping the oldest when full; nothing without one.
void PushHistoryEntry(HMSG hMsg);
// Takes the last entry off; FALSE when the history is empty.
BOOL PopHistoryEntry(HISTORYENTRY* lpEntry);
// The entry's message, found by number in its topic; 0 when it is gone.
HMSG FindHistoryMessage(const HISTORYENTRY* lpEntry);
// Drops the entries of the conference, of the topic, and of the message (same topic
// and number); any argument may be 0.
void RemoveHistoryEntries(HCONF hConf, HTOPIC hTopic, HMSG hMsg);
void ClearMessageHistory();
