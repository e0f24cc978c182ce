// The Conference List: an MDI dialog window over the tree of conferences and their
// topics with unread and total counts. It follows the message window (the topic
// being read is selected, its conference expanded) and is where topics are opened,
// resigned, deleted, moved and set up.
//
//   OpenConfListWindow(&wpConfListWnd);                       // at start-up
//   SendMessage(hwndConfList, WM_SELECTTOPIC, 0, LPARAM(t));  // the message window reads t
#pragma once

#include <windows.h>

#include <tivor.h>

#include "msgbase/texts.h"
#include "views/msgwnd.h"  // WM_SELECTTOPIC, WM_TOPICRESIGNED, WM_CONFRESIGNED

constexpr UINT WM_DROPTARGET = 1043;  // wParam row, lParam 0 draw the frame, 1 take it off

// A row of the list: a conference or one of its topics.
struct CONFLISTITEM {
  LPVOID hNode;
  WORD wKind;   // CLK_CONF, CLK_TOPIC
  BYTE bFlags;  // CLF_EXPANDED, CLF_AUTO (only with CLF_EXPANDED)
};
constexpr WORD CLK_CONF = 0;
constexpr WORD CLK_TOPIC = 1;
constexpr BYTE CLF_EXPANDED = 0x01;
constexpr BYTE CLF_AUTO = 0x02;

// Modes of RefillConfList.
constexpr int RCL_ALLEXPANDED = 1;
constexpr int RCL_ALLCOLLAPSED = 2;
constexpr int RCL_COLLAPSED = 0x80;
constexpr int RCL_NOMAILMSGS = 0x40;

extern WINPLACEMENT wpConfListWnd;  // [Settings] conferencelistwindow
extern BOOL fAutoExpand;            // [Settings] autoexpand
// Fonts and colours of the rows; the shell fills them (0 / the defaults until then).
extern HFONT hfontConfList, hfontConfListBold;
extern COLORREF crConfListUnread, crResignedTopic, crIgnoredTopic;

// The message window's side. OpenMessageWindow opens (or with fNewWindow always
// creates) a message window on the topic at the message; null: nothing opens.
extern HWND(FAR* lpfnMsgWndOpenMessageWindow)(HTOPIC hTopic, HMSG hMsg, BOOL fNewWindow);
// The topic of the message window last focused; null or 0: none.
extern HTOPIC(FAR* lpfnMsgWndCurrentTopic)();

// Creates the window (or gives the one there); it records its placement into *lpwp.
HWND OpenConfListWindow(WINPLACEMENT* lpwp);
LRESULT CALLBACK ConfListWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL RegisterConfListClass(HINSTANCE hInstance);
// Rebuilds the rows; the index of the selected item's conference row.
int RefillConfList(HWND hwnd, LPVOID lpSelect, int nMode, int nTop, BOOL fMain);
// 1 when the selected row is a topic row; *lphConf its conference (0 without a selection).
BOOL SelectedConference(HCONF FAR* lphConf);
// Expands or collapses the conference of a row; 1 when the list changed.
BOOL ExpandConfRow(HWND hwnd, int nRow, BOOL fAuto);
BOOL CollapseConfRow(HWND hwnd, int nRow);
// The window's commands (buttons, menu items, keys).
BOOL ConfListCommand(HWND hwnd, WORD wId, WORD wNotify);
// 1 when a resign object was queued for the row.
BOOL ResignConference(HWND hwnd, int nRow, BOOL fInteractive);
BOOL AllTopicsResigned(HCONF hConf);
// Queues the resign of a conference (lpNode an HCONF), a topic or a newsgroup (an
// HTOPIC) after the checks and questions; 1 when it was queued. lpszName is the
// name the service knows ("conf", "conf/topic" or the newsgroup).
BOOL QueueResign(HWND hwndOwner, LPCSTR lpszName, LPVOID lpNode, BOOL fNews, BOOL fTopic, BOOL fInteractive);
// The row's record; 0 for no row.
CONFLISTITEM FAR* ConfListItem(HWND hList, int nRow);

// 1 while the frame closes (the window then closes for real); the shell fills it.
extern BOOL(FAR* lpfnFrameClosing)();
