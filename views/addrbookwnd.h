// The Address Book window, its entry, group and Add To Group dialogs, and the offer
// to add a message's author.
#pragma once

#include <tivor.h>

#include "views/addrbook.h"

#include "msgbase/texts.h"

extern HWND hwndAddrBook;
// Where the window was last ([Settings] addrbookwindow; the shell reads and writes it).
extern WINPLACEMENT wpAddrBookWnd;

// Registers the window's class, replacing one registered with another procedure.
BOOL RegisterAddressBookClass(HINSTANCE hInstance);
// The frame's Address Book command: activates the open window, or creates it.
HWND OpenAddressBookWindow(HWND hwndMDIClient);
LRESULT CALLBACK AddressBookWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Empties the list and fills it with headings and nodes, selecting the node (or the first).
void FillAddressBookList(HWND hwnd, LPADDRBOOKNODE lpSelect);
// A tab of the tab bar was clicked (0 "A" .. 25 "Z"): the first node of that letter
// is scrolled to the top and selected. 0 when there is none.
BOOL AddressBookSelectLetter(HWND hwnd, int nTab);
// The tab of a name: its upper-cased initial minus "A"; 0 for no letter.
int AddressBookTabIndex(LPCSTR lpszName);
// The tab the window shows (where the tab bar would be moved to).
extern int nAddrBookTab;

BOOL CALLBACK EntryDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK GroupDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK AddToGroupDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
int RunEntryDialog(HWND hwndOwner, LPADDRBOOKNODE lpNode);
int RunGroupDialog(HWND hwndOwner, LPADDRBOOKNODE lpGroup);

// The message window's Add to Address Book command: 1 when the entry dialog was
// shown, 0 when the user declined to edit an existing entry.
BOOL OfferAddressBookEntry(HWND hwndOwner, LPCSTR lpszAddress);

// Row data of the lists: below 0x10000 a letter heading, else a node's id.
inline bool IsHeadingRow(DWORD dwData) { return dwData < 0x10000; }
