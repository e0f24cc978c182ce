// The file-list window of a topic: its .FLS file listed, searched, and the files
// and list updates queued for download; and the Download File dialog, which the
// message window runs too.
//
//   OpenFileListWindow(lpwpFileListWnd, hTopic);   // the File List command
#pragma once

#include <tivor.h>

#include "msgbase/objrec.h"
#include "msgbase/texts.h"

HWND OpenFileListWindow(WINPLACEMENT* lpwp, HTOPIC hTopic);
// The File List command: the window of the Conference List's or the current
// message's topic.
int OpenCurrentFileList(HWND hwndOwner);
BOOL LoadFileList(HWND hwnd, HTOPIC hTopic);
LRESULT CALLBACK FileListWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Dialog 6219 on a type-7 record to complete; 1 when it was queued (or found queued).
BOOL CALLBACK DownloadFileDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
int RunDownloadFileDialog(HWND hwndOwner, DOWNLOADOBJ* lpRecord);

// Only file entries can be selected: the row a selection change lands on, given the
// rows' kinds, the previous selection and how the move was made.
int AdjustEntrySelection(const BYTE* lpKinds, int nRows, int nPrev, int nRow, BOOL fByMouse, BOOL fUpwards);
// The parts of a row's text: for a file entry the name (at most 14 characters), the
// size (9) and the description (99); other rows give only a description.
void SplitFileListRow(int nKind, LPCSTR lpszText, LPSTR lpszName, LPSTR lpszSize, LPSTR lpszDesc);
