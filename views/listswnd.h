// The Lists window: the service's directories of conferences, Usenet newsgroups and
// users on three tabs over one big list. From it the user joins and resigns, looks at
// a user's resume, searches and prints the list and asks for a fresh copy of it.
//
//   OpenListsWindow(&wpVabListWnd);  // the frame's Lists command
#pragma once

#include <windows.h>

#include <tivor.h>

#include "msgbase/texts.h"
#include "views/servicelists.h"

constexpr int LT_CONFERENCES = 0;
constexpr int LT_NEWSGROUPS = 1;
constexpr int LT_USERS = 2;

extern HWND hwndLists;             // 0 while the window is closed
extern WINPLACEMENT wpVabListWnd;  // [Settings] vablistwindow
extern LISTDATA ldVabList;         // the list on show
// The rows' fonts and the colour of an entry held locally; the shell fills them
// (the system font and red until then).
extern HFONT hfontVabLists, hfontVabListsBold, hfontVabListsLink;
extern LOGFONT lfVabLists;
extern COLORREF crActiveConf;
// The shell fills the fonts and the colour above from its settings; called with the
// window when it opens and when the display or the fonts change, with 0 when it closes.
extern void(FAR* lpfnListsLooks)(HWND hwndLists);
// The resume window shows a user's resume; null: Resume does nothing.
extern void(FAR* lpfnListsShowResume)(HWND hwndOwner, LPCSTR lpszNick);

// Activates the window, or creates it at the placement (maximised when the active
// child is); it records its placement into *lpwp.
HWND OpenListsWindow(WINPLACEMENT* lpwp);
LRESULT CALLBACK ListsWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL RegisterListsClass(HINSTANCE hInstance);
// Frees the list on show and loads the named list file of the data directory into the
// window, with its status texts and buttons. Always 1.
BOOL LoadListFile(HWND hwnd, LPCSTR lpszListFile);
// The tab on show (LT_).
int ListsCurrentTab();
// The window's commands: its buttons, F3 (2071) and Find Next; 1 when handled.
BOOL ListsCommand(HWND hwnd, WORD wId);
// The lines that Print prints: each record without its kind byte; null after the last.
LPCSTR ListsPrintLine(int nLine, void* lpv);
