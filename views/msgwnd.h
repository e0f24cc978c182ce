// The message window: one topic's thread list, the information bar and the text of
// the current message, with a split bar between list and bar. Any number may be
// open; the last focused one is reused.
#pragma once

#include <tivor.h>

#include "msgbase/texts.h"
#include "views/msgnav.h"

constexpr UINT WM_SETUPSYSMENU = 1025;
constexpr UINT WM_SELECTTOPIC = 1041;
constexpr UINT WM_MW_REPAINT = 1040;         // repaint at once
constexpr UINT WM_MW_DISPLAYCHANGED = 1027;  // wParam 2 message font, 3 list font, 4 layout, 6 fixed font
constexpr UINT WM_MW_HEADERSCHANGED = 1033;
constexpr UINT WM_TOPICRESIGNED = 1046;
constexpr UINT WM_CONFRESIGNED = 1047;
constexpr UINT WM_MW_HELPID = 1224;
constexpr WORD IDM_MW_SPLIT = 9006;

struct MSGWNDROWS;  // the rows of the topic in the view order, and which are in the list

// What the window keeps of its topic.
struct MSGWNDDATA {
  HTOPIC hTopic;
  HMSG hMsg;
  WORD wSplit;        // percent of the client height for header bar and list; 0 hides them
  DWORD dwTextStart;  // where the shown text starts in the message's text
  MSGWNDROWS* lpRows;
};

// The list holds only the rows it shows and one page more; these work on the
// rows of the whole topic. The first row shown, the selected row (-1 none), the
// number of rows, the message of a row (0 none) and the row of a message (-1).
DWORD MessageListTop(HWND hwnd);
LONG MessageListSelection(HWND hwnd);
DWORD MessageListRows(HWND hwnd);
HMSG MessageListRowMessage(HWND hwnd, DWORD dwRow);
LONG MessageListRowOf(HWND hwnd, HMSG hMsg);
// Scrolls the list so that the row is the first shown (as far as the rows allow).
void SetMessageListTop(HWND hwnd, DWORD dwRow);

// The shell's state the window works with; the shell points these at its own
// variables at start-up. Until then they point at the window's own defaults.
struct MSGWNDLINKS {
  HWND* lphwndLastMsgWnd;   // the message window last focused
  HWND* lphwndQuoteMsgWnd;  // the window whose message Quote Message quotes
  int* lpnViewMode;         // MO_ order of every list
  int* lpnSplitterPos;      // wSplit of a new window (0-100)
  WNDPROC lpfnDefProc;      // the MDI child base
  // Fonts and colours, read at each use (the settings may change them): 0 selects
  // a stock font.
  HFONT *lphfontThread, *lphfontThreadBold, *lphfontMessage, *lphfontInfo, *lphfontInfoBold;
  COLORREF* alpcrRow[6];  // by MRC_: normal, highlight text, priority, author, ignored, marked
  COLORREF *lpcrHighlight, *lpcrInfoBar, *lpcrMessage;
  BOOL* lpfStripUsenetHeaders;
  BOOL* lpfMsgBeep;
  WINPLACEMENT* lpwpMessageWnd;  // where the first window opens
  // A message dropped on a topic of the Conference List: copied there, or moved.
  void (*lpfnCopyMessageToTopic)(HWND hwndOwner, HMSG hMsg, HCONF hConf, HTOPIC hTopic, BOOL fMove);
  // The frame's status bar shows the text alone; 0 gives it its parts again.
  void (*lpfnStatusSimple)(LPCSTR lpszText);
};
extern MSGWNDLINKS MsgWndLinks;

extern HWND hwndMsgWnd;  // the active message window, 0 when none is active

BOOL RegisterMessageWindowClasses(HINSTANCE hInstance);
LRESULT CALLBACK MessageWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK InfoBarWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Shows the topic with the message current in the last focused message window, or
// in a new one when there is none or fNewWindow is set; the window, or 0 when it
// could not be created.
HWND OpenMessageWindow(HTOPIC hTopic, HMSG hMsg, WORD fNewWindow);
void FillMessageList(HWND hwnd, HTOPIC hTopic, int nTopIndex);
void ShowMessageText(HWND hwnd, HMSG hMsg, BOOL fSelect);
// Makes the message of the topic current in the active message window; 0 without one.
BOOL SelectMessage(HTOPIC hTopic, HMSG hMsg, BOOL fSelect);
void CentreMessageListItem(HWND hwnd);
void SetMessageCaption(HWND hwnd, HTOPIC hTopic);
HWND NextMessageWindow(HWND hwnd, HCONF hConf);
MSGWNDDATA* GetMessageWindowData(HWND hwnd);
// Pushes the active window's current place onto the back history.
void PushMessageHistory();
// The message the window shows (the Quote Message command's source).
HMSG MessageWindowMessage(HWND hwnd);
// 1 when the window is a message window.
BOOL IsMessageWindow(HWND hwnd);
// The caret of the active message window's text pane as an offset into hMsg's text,
// with the character there; -1 when that window does not show hMsg or text is selected.
LONG MessageWindowCaret(HMSG hMsg, int* lpchAtCaret);
// The word selected in the window's text pane, in the text as shown: leading blanks
// skipped, then, when at least two characters of the selection remain, the
// characters up to the next blank, CR or LF, at most nMax and never past the
// selection. lpszWord holds nMax + 1; empty otherwise. Returns the word's length.
int SelectedWord(HWND hwnd, LPSTR lpszWord, int nMax);
// What the join and create-topic dialogs start from in a message window: its
// selected word (at most 92 characters), else its topic's conference name; FALSE
// (and empty) when it has neither.
BOOL MessageWindowStartName(HWND hwnd, LPSTR lpszName, size_t cbName);
// New Message Window: a further window on the topic the selected word names
// ("conference/topic" or a conference, exact names), else on the topic after the
// window's own, at its first unread message or else its last; 0 when none opened.
HWND NewMessageWindow(HWND hwnd);
// The author of the current message of the last focused message window ("" none).
void LastMessageAuthor(LPSTR lpszAuthor, size_t cbAuthor);
// The topic of the last focused message window; 0 when none is open.
HTOPIC LastMessageTopic();

// The text as the pane shows it: headers skipped (Mail and Usenet, when asked), cut
// at 32 000 characters, trailing CR and LF removed (never the first character).
// Returns the shown length; *lpdwStart is the offset of its first character.
DWORD PrepareMessageText(LPCSTR lpText, DWORD dwLength, BOOL fStripHeaders, DWORD* lpdwStart);

// The layout of the panes for a client of cx x cy.
struct MSGWNDLAYOUT {
  BOOL fListShown;
  RECT rcHeader, rcList, rcSplit, rcInfo, rcText;  // left, top, right, bottom
};
// cyListReal(cyWanted): the height the list takes when offered cyWanted (whole rows).
void LayoutMessageWindow(int cx, int cy, WORD wSplit, int cyHeader, int cyInfoText, int cyItem, MSGWNDLAYOUT* lpLayout);

// The cascade of a new window from an existing one (rectangles in client coordinates).
void CascadeMessageWindow(const RECT* lprcFrom, int cxClient, int cyClient, int dx, int dy, RECT* lprcOut);

// Goto: the dialog (its number goes to dwGotoNumber), and the message of that number
// in the topic, searched from hCurrent; 0 after saying why there is none or after
// offering to retrieve it.
extern DWORD dwGotoNumber;
BOOL CALLBACK GotoDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
HMSG GotoMessageNumber(HWND hwnd, HTOPIC hTopic, HMSG hCurrent, DWORD dwNumber);

// The toolbar buttons of the message commands follow the active message window.
void UpdateMessageCommands();

// Dragging the message from the list (ptStart in its client coordinates) onto the
// Conference List; TRUE when it was dropped on a row. The row of the Conference
// List's list under a screen point (-1 none), and the topic a row stands for (a
// conference row: its first topic).
BOOL DragMessageToTopic(HWND hwndList, HMSG hMsg, POINT ptStart, BOOL fMove);
int ConfListRowAt(POINT ptScreen);
BOOL IsMessageDragging();
// The frame's status bar shows the text alone (0: its parts again).
void MessageStatusSimple(UINT uText);
void CancelMessageDrag();  // WM_CANCELMODE: the drag ends at once
BOOL ConfListRowTopic(int nRow, HCONF* lphConf, HTOPIC* lphTopic);

// Add-on exports.
extern "C" BOOL WINAPI GETCURRENTMSG(LPCURMSG lpCur);
extern "C" BOOL WINAPI SETCURRENTMSG(LPCURMSG lpCur);
