// The compose windows: MDI dialog windows in which the user writes what goes to the
// service (new message, comment, topic upload, mail, Usenet article, fax). Save
// queues the window's out-basket record with its text, or stores the message at once
// in a local topic; the window closes only when that worked.
//
//   SAYOBJ r;
//   BuildSayObject(&r, "chat", "apples", "");
//   OpenSayWindow(0, &r, hwndMsgWnd);   // 0: a new object
#pragma once

#include <tivor.h>

#include <cstddef>

#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"

// The window's data in window long 30. The MDI dialog base frees it and gives the
// focus back to the control in wFocusId (the record's tenth word) on activation.
struct COMPOSEWNDDATA {
  HOBJECT hObject;  // the object edited, 0 for a new one
  WORD awUnused[5];
  WORD wFocusId;  // the control focused when the window was last deactivated
  // What the window was opened for: the message it answers (for quoting and the
  // appended original), kept by name and number so that it is found again, or found
  // missing, whatever the message windows do meanwhile.
  BOOL fHasSource;
  char szSourceConf[15];
  char szSourceTopic[78];
  DWORD dwSourceNumber;
  char szSourceId[81];
  BYTE bKind;  // CK_
};
static_assert(offsetof(COMPOSEWNDDATA, wFocusId) == 18, "the MDI dialog base reads the focus id at word 9");

enum COMPOSEKIND : BYTE { CK_SAY, CK_COMMENT, CK_UPLOAD, CK_MAIL, CK_USENET, CK_FAX, CK_COUNT };

// The program's state and services the windows work with; the shell fills it at
// start-up. A null member: the window's own default (see each).
struct COMPOSEHOST {
  HWND* lphwndQuoteMsgWnd;       // the message window the last compose window came from
  HWND* lphwndLastMsgWnd;        // the message window last focused (told to re-read)
  HFONT* lphfontEdit;            // the editor font (0: the dialog's)
  HFONT* lphfontFixed;           // the fixed font of Fixed Font
  int* lpnWordWrap;              // the wrap column of the editor rectangle (74)
  WINPLACEMENT* lpwpEditWnd;     // [Settings] editwindow
  WINPLACEMENT* lpwpMailWnd;     // [Settings] mailwindow
  WINPLACEMENT* lpwpFaxMailWnd;  // [Settings] faxmailwindow
  BOOL* lpfClosing;              // the program is closing (the save question has no Cancel)
  BOOL* lpfCcToSender;           // [Settings] cc_to_sender (1)
  BOOL* lpfUsenetAccess;         // [Settings] usenet (0)
  BOOL* lpfStripUsenetHeaders;   // quoting skips the header block of mail and articles
  LPCSTR lpszUploadDir;          // where Browse starts
  WNDPROC lpfnDefProc;           // the MDI dialog base (DEFTIVORMDIDLGPROC); null: TVDM's
  // Help topic n of tivor.hlp.
  void (*lpfnHelp)(HWND hwndOwner, DWORD dwContext);
  // Prints the text under the title with the font; null: Print does nothing.
  void (*lpfnPrintText)(HWND hwndOwner, LPCSTR lpszTitle, const LOGFONT* lplf, LPCSTR lpszText);
  // Quote lines of a text, as the MDI dialog base's Quote Message writes them.
  void (*lpfnQuoteText)(LPCSTR lpszText, int nWrap, BOOL fSkipHeaders, void (*lpfnOut)(LPCSTR, void*), void* lpv);
};
extern COMPOSEHOST ComposeHost;

// ---------------------------------------------------------------- openers
// hObject: the object to edit, 0 for a new one; lpRecord: a complete record of the
// window's type; hwndSource: the message window the command came from, or 0. An
// object already being edited only activates its window. All return 0.
int OpenSayWindow(HOBJECT hObject, const void* lpRecord, HWND hwndSource);
int OpenCommentWindow(HOBJECT hObject, const void* lpRecord, HWND hwndSource);
int OpenUploadWindow(HOBJECT hObject, const void* lpRecord, HWND hwndSource);
// lpReadyText: a global block (AllocGlobalMem) that becomes the text and is freed.
int OpenMailWindow(HOBJECT hObject, const void* lpRecord, HWND hwndSource, LPSTR lpReadyText);
int OpenUsenetWindow(HOBJECT hObject, const void* lpRecord, HWND hwndSource);
int OpenFaxWindow(HOBJECT hObject, const void* lpRecord);
// The out-basket window's Open: the editor of the object's type with a copy of its
// record.
void OpenObjectEditor(HOBJECT hObject, const BYTE* lpRecord);
// The window that edits the object, or 0.
HWND FindComposeWindow(HOBJECT hObject);

// ---------------------------------------------------------------- window procedures
LRESULT CALLBACK SayWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CommentWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK UploadWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MailWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK UsenetWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK FaxWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The procedure of a compose window class ("tvx_saywnd", ...), 0 for another name.
WNDPROC ComposeWindowProc(LPCSTR lpszClass);
// Their command handlers; 1 when the command was consumed.
BOOL SayWndCommand(HWND hwnd, WORD wId, WORD wNotify);
BOOL CommentCommand(HWND hwnd, WORD wId, WORD wNotify);
BOOL UploadWndCommand(HWND hwnd, WORD wId, WORD wNotify);
BOOL MailWndCommand(HWND hwnd, WORD wId, WORD wNotify);
BOOL UsenetWndCommand(HWND hwnd, WORD wId, WORD wNotify);
BOOL FaxWndCommand(HWND hwnd, WORD wId, WORD wNotify);
// What the mail picker chose goes into To (6052) or Cc (6057) whole, or not at all:
// a list longer than the field holds is refused with a message (0).
BOOL SetRecipientField(HWND hwnd, int nId, LPCSTR lpszList);
// The File menu's Print for a compose window; 0 for another window.
BOOL PrintComposeWindow(HWND hwnd);

// ---------------------------------------------------------------- shared pieces
COMPOSEWNDDATA* GetComposeData(HWND hwnd);
// Conferences other than Mail and UseNet into combo 6061 (those whose topics are all
// local only when fLocal), selecting lpszConf; then the conference's topics.
void FillConferenceCombo(HWND hwnd, LPCSTR lpszConf, BOOL fLocal);
void FillTopicCombo(HWND hwnd, LPCSTR lpszConf, LPCSTR lpszTopic, BOOL fLocal);
// The signature of the record's conference and topic into the editor.
void InsertSignature(HWND hwndEditor, const void* lpRecord);
// The editor text with the signature block: CR LF CR LF, the file's bytes, NUL; 0
// when the file is too long for the editor (lpfTooLong set) or memory ran out.
LPSTR BuildSignatureBlock(const char* lpFile, DWORD dwLength, BOOL* lpfTooLong);
constexpr DWORD SIGNATURE_BLOCK_MAX = 65000;
// Formats the editor's rectangle to about nColumns characters of the editor font.
void SetEditorWrapRect(HWND hwndEditor, int nColumns);
// Switches a control between its own font and the fixed font.
void ToggleFixedFont(HWND hwnd, int nId);
// The editor's text in a global block (NUL-terminated); 0 after saying out of memory.
LPSTR CopyEditorText(HWND hwnd, DWORD* lpdwLength);
// Queues the record, or says why it could not be; the handle or 0.
HOBJECT QueueComposed(HWND hwnd, HOBJECT hObject, const void* lpRecord, LPCSTR lpszText);
// Stores the text as a new message of the local topic (after the title line when
// lpszTitleLine is given); 1 when stored, else 0 after saying why.
BOOL StoreComposed(HWND hwnd, HTOPIC hTopic, DWORD dwCommentTo, LPCSTR lpszTitle, LPCSTR lpszTitleLine,
                   LPCSTR lpszText);
// A reply answers the message of this Message-Id in the source message's topic
// (which may be another than the one shown, as when one's own mail is answered).
void RememberAnsweredMessage(HWND hwnd, LPCSTR lpszMessageId);
// The message the window was opened for, or 0 after saying that it no longer exists;
// 0 without a word when the window has none (lpfHad says which).
HMSG ComposeSourceMessage(HWND hwnd, BOOL* lpfHad);
// The end of a good Save: clears the quote source and destroys the window.
void ComposeSaved(HWND hwnd, BOOL fClearQuote = TRUE);
// WM_CLOSE: the save question. fChanged: what the kind counts as changed besides
// the editor.
void ComposeClose(HWND hwnd, BOOL fChanged);
// The common handling of every compose window; the kind's procedure calls it for
// what it does not handle itself.
LRESULT ComposeDefault(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The creation common to every kind; FALSE when the window cannot be made.
BOOL ComposeCreate(HWND hwnd, LPARAM lParam, COMPOSEKIND kind, int nTemplate);
// The record handed to the window being created.
const BYTE* ComposeCreateRecord();
// The owner of a modal dialog run from the window: the frame, so that the dialog
// becomes the active window (an MDI child cannot own one).
HWND DialogOwner(HWND hwnd);
// A field's text, at most cb - 1 characters, terminated.
void GetFieldText(HWND hwnd, int nId, LPSTR lpsz, int cb);

// ---------------------------------------------------------------- fax cost
// The cost of a fax in pence: the number's rates (built in, or the first fax.ini
// line whose prefix matches), the extras of the options, and one page more for every
// page of lines (hard line ends only). lpszFaxIni: the tariff file (null: fax.ini in
// the current directory).
LONG FaxCost(LPCSTR lpszText, LPCSTR lpszNumber, BYTE bOptions, LPCSTR lpszFaxIni = nullptr);
// Shows the cost of the fax just queued.
void ShowFaxCost(HWND hwnd, LPCSTR lpszText, LPCSTR lpszNumber, BYTE bOptions);

// ---------------------------------------------------------------- the commands
// The message window's Say, Comment/Reply, Forward, Upload File and Add to Address
// Book; 1 when the id is one of them.
BOOL ComposeMessageCommand(HWND hwndMsgWnd, WORD wId);
// The frame's Create Mail (2051) and Create Fax (2110).
LRESULT CreateMailCommand(HWND hwndFrame, WORD wId, HWND hwndCtl, WORD wNotify);
LRESULT CreateFaxCommand(HWND hwndFrame, WORD wId, HWND hwndCtl, WORD wNotify);
// The address book's Mail button: a new mail to lpszTo.
void OpenMailTo(LPCSTR lpszTo);
// "Re: title", or the title when it already starts with "Re:".
void ReplySubject(LPCSTR lpszTitle, LPSTR lpszOut, size_t cbOut);
