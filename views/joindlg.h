// The dialogs that join a conference (or one of its topics) or a Usenet newsgroup at
// the next connection, and the one that creates a local topic at once.
//
//   JoinConferenceDialog(hwnd, "chat/news");  // queues the join of chat/news
#pragma once

#include <windows.h>

#include <tivor.h>

// Each takes its initial text (or null) as the creation parameter and ends with 1.
BOOL CALLBACK JoinConferenceDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK JoinNewsgroupDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK CreateLocalTopicDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The dialogs run modally: a conference name optionally followed by "/" and a topic,
// a newsgroup name, a conference name.
int JoinConferenceDialog(HWND hwndOwner, LPCSTR lpszInitial);
int JoinNewsgroupDialog(HWND hwndOwner, LPCSTR lpszInitial);
int CreateLocalTopicDialog(HWND hwndOwner, LPCSTR lpszInitial);

// The conference of that name in the message base, its case as the service's
// scratchpads gave it: an exact match first, else one that differs only in case.
HCONF FindConferenceAnyCase(LPCSTR lpszName);
// The same for a topic of a conference.
HTOPIC FindTopicAnyCase(HCONF hConf, LPCSTR lpszName);
// The "UseNet" conference's topic of the newsgroup; null when it has none.
HTOPIC FindNewsgroupTopic(LPCSTR lpszNewsgroup);
