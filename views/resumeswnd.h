// Resumes on screen: the resume window (other users' read-only, the user's own
// editable, saved and offered for upload), the Resume List and Get Resume dialogs.
//
//   ShowResume("fred");           // a window, or the download offered
//   ResumeListCommand(hwndFrame); // the Resume List command
#pragma once

#include <tivor.h>

#include "views/resumes.h"

// A new resume window for a held resume; otherwise the download is offered and 0.
HWND ShowResume(LPCSTR lpszNick);
BOOL ShowResumeText(HWND hwnd, LPCSTR lpszNick, BOOL fFill);
// 1 when the window may close (its changes saved or given up), 0 to stay.
BOOL CloseResumeCheck(HWND hwnd);
// Closes every resume window that shows this user's resume and drops the user
// from the others' lists (before the resume is deleted).
void CloseResumeWindowsOf(LPCSTR lpszNick);
LRESULT CALLBACK ResumeWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Dialog 6243; the parameter is a buffer of at least 100 bytes for the chosen name.
BOOL CALLBACK ResumeListDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK GetResumeDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
int ResumeListCommand(HWND hwndOwner);
// 1 when a resume of this name may be asked of the service: no at sign before the
// first blank, or the service's own mail domain after it.
BOOL ResumeNameAllowed(LPCSTR lpszNick);
