// What the side windows (help texts, participants, file lists, resumes, the file
// index) share: the program's fonts and placements as the shell hands them down,
// queuing with the usual questions, MDI child creation and row drawing.
#pragma once

#include <tivor.h>

#include <string>
#include <vector>

#include "msgbase/outbasket.h"
#include "msgbase/texts.h"

// The dialog-font setting (Helv 10 and the system font instead of the small fonts),
// as the settings hold it now; null: the small fonts.
extern const BOOL* lpfSideStdFont;
// The placements the windows record into; the shell points them at its own.
extern WINPLACEMENT* lpwpVabHelpWnd;
extern WINPLACEMENT* lpwpResumeWnd;
extern WINPLACEMENT* lpwpFileListWnd;
extern WINPLACEMENT* lpwpIndexWnd;
// 1 while the program quits (windows that only minimise on close then go).
extern BOOL(FAR* lpfnSideFrameClosing)();

// The program's fonts by their GETTIVORFONT numbers.
enum { SWF_MESSAGE = 4, SWF_SMALL = 5, SWF_SMALLBOLD = 6, SWF_HELV10 = 7, SWF_SYSTEM = 8 };
HFONT SideFont(int nFont);
// The text font of rows: Helv 10 with the dialog-font setting, else the small one.
HFONT SideRowFont(BOOL fBold);
// Text height plus external leading of a font.
int SideFontHeight(HFONT hFont, BOOL fLeading);

// Queues a copy of the record; the handle or 0.
HOBJECT QueueObject(LPCVOID lpRecord);
// Removes an equal queued object first, so that the new one stands last.
HOBJECT QueueReplacing(LPCVOID lpRecord);
// When an equal object is queued: box uQueued (information icon); otherwise the
// question uAsk (Yes/No) and Yes queues. The texts are formatted with a1 and a2.
// 1 when it was queued now.
BOOL OfferToQueue(HWND hwndOwner, LPCVOID lpRecord, UINT uQueued, int nQueuedHelp, UINT uAsk, int nAskHelp,
                  LPCSTR a1 = nullptr, LPCSTR a2 = nullptr);

// Registers an MDI child class with this procedure (in place of one the shell may
// have registered with the default procedure).
BOOL RegisterSideClass(LPCSTR lpszClass, WNDPROC lpfnProc);
// Creates an MDI child at the placement (maximised when the active child is).
HWND CreateSideMdiChild(LPCSTR lpszClass, WNDPROC lpfnProc, const WINPLACEMENT* lpwp, LPVOID lpParam);
// The topic (and conference) the frame's commands act on: the Conference List's
// selected row while it is active, else the current message's; 0 when none.
HTOPIC SideCurrentTopic(HCONF* lphConf);
// Registers the controls' classes the side dialogs use, where the shell has not.
void RegisterSideControls();
// The MDI child that is active, or 0.
HWND ActiveMdiChild();

// Fills an owner-drawn row (highlight colours when selected) and selects its colours.
void FillSideRow(const DRAWITEMSTRUCT FAR* lpdis, BOOL fHighlight);
// A text in the row from x to xRight, vertically centred, no prefix processing.
void DrawSideText(HDC hdc, LPCSTR lpszText, int x, int xRight, const RECT* lprcRow);
// The left edge of a dialog item in the coordinates of another (a list's columns).
int ItemLeftIn(HWND hDlg, int nId, HWND hwndIn);
// The formatted text of a string with a date and time ("Last updated: %s at %s").
void FormatUpdated(UINT uText, WORD wDate, WORD wTime, LPSTR lpszOut, size_t cbOut);
// A file's DOS date and time; 0 when it cannot be opened.
BOOL SideFileTime(LPCSTR lpszName, int nFolder, WORD* lpwDate, WORD* lpwTime);
// Puts a text into an edit control; a text beyond what the control holds is cut at
// the last line end that fits, rather than shown not at all. 1 when shown whole.
BOOL SetEditText(HWND hwndEdit, const std::string& text);
// A text with every bare LF made CR LF.
std::string CrLfText(const char* lpText, DWORD dwLength);

// Printing goes through the shell's list printer: the title, the window's font and
// the lines one by one (null ends them). -1 cancelled, 0 not started, 1 printed.
typedef LPCSTR (*SIDEPRINTLINE)(int nLine, void* lpv);
extern int (*lpfnSidePrintLines)(HWND hwndOwner, LPCSTR lpszTitle, const LOGFONT* lplfFont, SIDEPRINTLINE lpfnLine,
                                 void* lpv);
// A frame command (Find, F3) for the active child when it is a file list or the
// index window: 1 when it was theirs.
BOOL SideWindowCommand(HWND hwndChild, WORD wId);
// Print for the side windows: 0 when hwnd is none of them (or nothing could print).
BOOL PrintSideWindow(HWND hwnd);
// The lines each window prints; 0 when hwnd is not such a window.
BOOL HelpWindowLines(HWND hwnd, std::vector<std::string>* lpLines);
BOOL ResumeWindowLines(HWND hwnd, std::vector<std::string>* lpLines);
BOOL FileListWindowLines(HWND hwnd, std::vector<std::string>* lpLines);
BOOL IndexWindowLines(HWND hwnd, std::vector<std::string>* lpLines);
// A text's lines, soft line breaks (CR CR LF) and hard ones alike.
void SplitTextLines(const std::string& text, std::vector<std::string>* lpLines);
