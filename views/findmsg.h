// Find in messages: the criteria dialog, the modeless search dialog with Find Next,
// Mark and Close, and the walk over conferences, topics and messages behind them.
//
// Between two presses the search keeps its place by names and numbers, never by
// handles, so a message, topic or conference deleted meanwhile (or a purge) leaves
// nothing dangling: the next press goes on from what follows the deleted one.
#pragma once

#include <tivor.h>

// The dates typed into Find and Export.
//   day, month and year in the order of WIN.INI's [intl] "iDate" (0 month first,
//   1 day first, 2 year first; day first when unset), separated by "sDate";
//   a two-digit year below 80 is 20xx, from 80 on 19xx; four digits are taken as
//   they stand (1980-2107, the range of the packed dates).
// 1 and *lpDate filled, -1 when the text is empty (*lpDate unchanged), 0 when it is
// no valid date.
int ParseDateText(LPCSTR lpszText, char chSep, int iDateOrder, DATEREC* lpDate);
// The dialog field: 1 when empty (the record keeps its defaults) or valid, 0 after
// the "Error in date format" box with the field focused and selected.
BOOL ParseDlgDate(HWND hDlg, int nId, DATEREC* lpDate);
constexpr int DATE_FIELD_LIMIT = 10;  // "31/12/1994"

// What a search looks for, as the criteria dialog stores it.
struct FINDCRITERIA {
  char szText[100];  // empty: no text condition
  BOOL fMatchCase;
  BOOL fMarkAll;
  char szAuthor[144];     // empty: any author
  WORD wDateFrom;         // packed; 0: no lower bound
  WORD wDateTo;           // packed; 0xFFFF: no upper bound
  char szScopeConf[15];   // empty: all conferences
  char szScopeTopic[78];  // empty: all topics of the scope conference
};
extern FINDCRITERIA FindCriteria;

extern HWND hwndFindDlg;  // the search dialog, 0 while none is open

// A new search from the criteria: the place goes back to the start of the scope and
// any lock or text of the last search is released.
void StartFindSearch();
// Finds from the current place: 1 when it stopped at a match, the number of marked
// messages in mark-all mode, 0 when nothing was found. hDlg may be 0 (no dialog).
int FindInMessages(HWND hDlg);
// Moves the place past the current message (Find Next without a find text).
void FindStepPast();
// Releases the search's topic lock and text.
void EndFindSearch();

// Where a match is shown; by default in the message window, with the found text
// selected (dwStart, dwLength: characters of the whole message text).
extern void(FAR* lpfnFindShowMatch)(HTOPIC hTopic, HMSG hMsg, DWORD dwStart, DWORD dwLength);
// Selects [dwStart, dwStart + dwLength) of the message's text in the message window's
// text pane, counted as the pane shows the text; nothing when it lies outside it.
void SelectFoundText(HWND hwndMsgWnd, HMSG hMsg, DWORD dwStart, DWORD dwLength);

BOOL CALLBACK FindDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK FindNextDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The frame's Find (F3) when no list window takes it: an open search dialog comes to the top, otherwise the criteria
// dialog runs and, when confirmed, the search dialog opens. 1 when it ran.
BOOL MessageFindCommand(HWND hwndFrame);

// The scope drop-downs of Find and Export (conference IDC_FX_CONFERENCE, topic
// IDC_FX_TOPIC): "(All conferences)" and every conference, "(All topics)" and the
// topics of the chosen one, with hConf and hTopic selected (0: the first rows).
void FillScopeCombos(HWND hDlg, HCONF hConf, HTOPIC hTopic);
void FillScopeTopics(HWND hDlg, HCONF hConf, HTOPIC hTopic);
// The chosen conference and topic, 0 for the first rows.
void ReadScopeCombos(HWND hDlg, HCONF* lphConf, HTOPIC* lphTopic);
// The message window's topic when one is active, else 0.
HTOPIC ActiveMessageTopic();

// A topic's text file read whole, so that a walk over its messages reads it once
// instead of once per message. The buffer is kept (and reused) from topic to topic.
struct TOPICTEXTS {
  HTOPIC hTopic;  // the topic read, 0 none
  BOOL fRead;     // the file could be read whole
  char* lpData;
  DWORD dwSize, dwCapacity;
};
// Reads the topic's file unless it is the one held; held texts of CREATEMSG are
// written first.
void ReadTopicTexts(TOPICTEXTS* lpTexts, HTOPIC hTopic);
// The message's text within the file (dwTextLength bytes), or 0 when it lies
// outside what was read.
const char* TopicMsgText(TOPICTEXTS* lpTexts, HMSG hMsg, DWORD* lpdwLength);
void FreeTopicTexts(TOPICTEXTS* lpTexts);
