// The index window: the hits of one category of the service's file index at a
// time, searched, and the files marked for download; and the index search dialog.
//
//   OpenIndexWindow(lpwpIndexWnd);   // at start-up when platform.idx exists
#pragma once

#include <tivor.h>

#include "msgbase/texts.h"
#include "views/fileindex.h"

extern HWND hwndIndexWnd;

HWND OpenIndexWindow(WINPLACEMENT* lpwp);
LRESULT CALLBACK IndexWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK IndexSearchDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The frame's index search command.
int IndexSearchCommand(HWND hwndOwner);
// After a report was parsed: the open window shows the new hits, else it opens.
void IndexReportParsed();
// Closes the hit file the window keeps open.
void CloseIndexHitFile();
// Fills the category drop-down with the categories that have hits; the first one
// added, or 0.
LPINDEXCATNODE FillIndexCategories(HWND hwnd);
BOOL LoadCategoryHits(HWND hwnd, LPINDEXCATNODE lpCat);
