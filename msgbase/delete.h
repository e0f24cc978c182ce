// Removing messages, topics and conferences with their files; moving conferences
// and topics in their lists; the settings kept in their records.
#pragma once

#include "msgbase.h"

constexpr UINT WM_SETVIEWMODE = 1030;

WIN_BEGIN_DECLS
BOOL WINAPI DELETECONFERENCE(HCONF hConf);
BOOL WINAPI DELETETOPIC(HTOPIC hTopic);
BOOL WINAPI DELETEMSG(HMSG hMsg);
BOOL WINAPI GETSETMODERATORLIST(HCONF hConf, LPSTR lpszBuffer, WORD fSet);
void WINAPI SETTOPICFLAGS(HTOPIC hTopic, WORD wBits, WORD fSet);
BOOL WINAPI GETSETPURGEOPTIONS(HTOPIC hTopic, LPPURGEOPTIONS lpOptions, WORD fSet);
WIN_END_DECLS

// Takes the message out of the tree (its comments are lifted to roots), with the
// counts; with fFreeSlot its .THD slot is marked free. 1 when the node was freed.
BOOL UnlinkMsg(HMSG hMsg, BOOL fFreeSlot, WPARAM wParam);
// Negative places move towards the start of the list. 1 when it moved.
BOOL MoveConference(HCONF hConf, int nPlaces);
BOOL MoveTopic(HTOPIC hTopic, int nPlaces);
void SetTopicSignature(HTOPIC hTopic, LPCSTR lpszPath);
void SetConferenceCreated(HCONF hConf, WORD wDate, WORD wTime);
WORD TestConferenceExpanded(HCONF hConf, WORD wBits);
WORD SetConferenceExpanded(HCONF hConf, WORD wBits, BOOL fSet);
// Deletes a topic's files (.THD, .TXT, work files, .FLS); the purge backup stays.
void DeleteTopicFiles(LPCSTR lpszBase);
