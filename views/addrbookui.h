// What the address book's, the mail directory's, UUDecode's and the Usenet
// settings' dialogs share: TVDM bound by ordinal, the three-piece dialog procedure,
// and small control helpers.
#pragma once

#include <tivor.h>
#include "views/listicons.h"
#include <tvdm.h>

#include <cstddef>

// A modal dialog through TVDM (-1 when TVDM is not loaded).
int TvdmDialog(HWND hwndOwner, int nTemplate, DLGPROC lpfnDlg, LPARAM lParam);
HWND TvdmMdiDialog(HWND hwnd, int nTemplate, const MDICREATESTRUCT FAR* lpMdiCreate);
LRESULT TvdmDefMdiDlgProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The outer piece: the re-entry flag, then the handler, whose result becomes the
// message result (six messages return it themselves).
BOOL DialogPieces(BOOL* lpfInDef, LRESULT (*lpfnHandler)(HWND, UINT, WPARAM, LPARAM), HWND hDlg, UINT uMsg,
                  WPARAM wParam, LPARAM lParam);
// The default piece: the dialog's own handling of a message.
LRESULT DialogDefault(BOOL* lpfInDef, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// A dialog item's text, at most cb - 1 characters, terminated.
void GetItemText(HWND hDlg, int nId, LPSTR lpsz, int cb);
BOOL ItemHasText(HWND hDlg, int nId);
void EnableItem(HWND hDlg, int nId, BOOL fEnable);
void ShowItem(HWND hDlg, int nId, BOOL fShow);
// The x of a control in the client coordinates of its parent (column starts).
int ItemLeft(HWND hDlg, int nId);
// Shows a text from the resources formatted with arguments.
int ShowTextBox(HWND hwndOwner, int nHelp, UINT uStyle, UINT uText, ...);
// The string id that answers WM_TVDMHELPID for a control of a template; 0 none.
LRESULT ControlHelpText(int nDialog, int nControl);
// A row of text split at TABs, drawn at the given column starts (xs[0] is the first).
// crText: the text colour of an unselected row (CLR_DEFAULT_TEXT: the window text colour).
constexpr COLORREF CLR_DEFAULT_TEXT = 0xFFFFFFFFu;
// nIcon: a cell of the list glyph strip drawn at the row's left, or -1 for none.
void DrawTabbedRow(const DRAWITEMSTRUCT FAR* lpdis, LPCSTR lpszRow, const int* lpxCols, int nCols,
                   COLORREF crText = CLR_DEFAULT_TEXT, int nIcon = -1);

// What these windows and dialogs need of the program around them, handed down once
// by the shell at start-up; a missing entry means the service is not there.
struct ADDRBOOKHOST {
  // The folder that files with this name's extension go to.
  void (*lpfnExtensionDirectory)(LPCSTR lpszName, LPSTR lpszDir, size_t cbDir);
  // The active message window's caret in the shown text of hMsg and the character
  // there; -1 when no message window shows it or text is selected.
  LONG (*lpfnMessageCaret)(HMSG hMsg, int* lpchAtCaret);
  // The author of the current message of the last message window ("" none).
  void (*lpfnLastMessageAuthor)(LPSTR lpszAuthor, size_t cbAuthor);
  // A new mail window addressed to lpszTo.
  void (*lpfnOpenMail)(LPCSTR lpszTo);
  // The resume of a user.
  void (*lpfnShowResume)(HWND hwndOwner, LPCSTR lpszAddress);
  // The system Open dialog (COMMDLG); 1 with the chosen path.
  BOOL (*lpfnOpenFileDialog)(HWND hwndOwner, LPCSTR lpszTitle, LPSTR lpszPath, size_t cbPath, BOOL fMustExist);
  // The conferences and topics for the Export dialog's combos (service ones only).
  void (*lpfnFillConferenceCombo)(HWND hwndCombo, LPCSTR lpszSelect);
  void (*lpfnFillTopicCombo)(HWND hwndCombo, LPCSTR lpszConf, LPCSTR lpszSelect);
  // The conference and topic a new export defaults to.
  void (*lpfnDefaultExportTopic)(LPSTR lpszConf, size_t cbConf, LPSTR lpszTopic, size_t cbTopic);
};
extern ADDRBOOKHOST abHost;
