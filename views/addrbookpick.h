// The address pickers: the mail picker builds a recipient list from the book, the
// fax picker takes a fax number from it.
#pragma once

#include <tivor.h>

#include <cstddef>

constexpr size_t RECIPIENTS_SIZE = 144;  // the caller's buffer, NUL included
constexpr int RECIPIENT_ITEM_MAX = 99;

// Calls lpfn for each item of a recipient list ("a b 'c d'"); at most 99 characters
// of an item are kept.
void ParseRecipientList(LPCSTR lpszList, void (*lpfnItem)(LPCSTR lpszItem, void* lpUser), void* lpUser);
// Appends an item to a list being built (quoted when it holds a blank); 0 when it
// would bring the list to cbList characters or more (the list is left as it was).
BOOL AppendRecipient(LPSTR lpszList, size_t cbList, LPCSTR lpszItem);

// Dragging between the lists shows these (the shell loads them at start-up; the
// arrow and the no-entry cursor when it did not).
extern HCURSOR hcurDrag, hcurNoDrop;

// lParam: the caller's 144-byte recipient buffer. 1 rewritten, 0 cancelled.
BOOL CALLBACK MailPickerDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
int RunMailPicker(HWND hwndOwner, LPSTR lpszRecipients);

// The fax picker's request: the fax window's To (31) and fax number (20) fields, in
// and out.
struct FAXPICK {
  char szTo[31];
  char szFax[20];
};
// 1 after OK, 0 after a double click (the fields are set either way) or Cancel.
BOOL CALLBACK FaxPickerDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
int RunFaxPicker(HWND hwndOwner, FAXPICK* lpPick);
