// Export of messages to a text file: the current message, its thread, or the
// messages of a topic, a conference or the whole base, all of them or those in a
// number range, by an author or between two dates. Each message is written in the
// message base's plain-text form.
//
// An existing file is never lost: a new export asks before it replaces one, writes
// to a temporary file beside it and puts it in place only when messages were written.
#pragma once

#include <tivor.h>

#include <string>

// Modes, in the order of the dialog's radio buttons.
enum { EXM_ALL, EXM_CURMSG, EXM_THREAD, EXM_RANGE, EXM_AUTHOR, EXM_DATES };

// The settings, kept for the next export of the run.
struct EXPORTSETTINGS {
  char szPath[260];
  BOOL fAppend;
  int nMode;
  char szConf[15];   // empty: every conference
  char szTopic[78];  // empty: every topic of the conference
  DWORD dwFrom, dwTo;
  char szAuthor[40];
  WORD wDateFrom, wDateTo;  // packed; 0 and 0xFFFF leave a side open
};
extern EXPORTSETTINGS ExportSettings;

// The Export command: the dialog, then the export and its result box. hTopic is the
// active message window's topic, or 0. 0 when cancelled, else 1.
int ExportMessages(HWND hwndOwner, HTOPIC hTopic);
BOOL CALLBACK ExportDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The export of ExportSettings into its file, hMsg the current message (for those
// modes); the count of messages written in *lpdwWritten. Results:
enum { EXR_DONE, EXR_FAILED, EXR_CANNOTOPEN, EXR_CANCELLED };
int RunExport(HWND hwndOwner, HMSG hMsg, DWORD* lpdwWritten);

// A message in the plain-text form, appended to lpOut; lpText (dwLength bytes, cut
// at a NUL) is its text, or 0 when it could not be read.
void FormatMsgAsText(HMSG hMsg, const char* lpText, DWORD dwLength, std::string* lpOut);

// The Export dialog as the command runs it (1 accepted); a test puts its own here.
extern int(FAR* lpfnRunExportDialog)(HWND hwndOwner);
// The save-file dialog of Browse; a test puts its own here. TRUE with a name chosen.
extern BOOL(FAR* lpfnExportBrowse)(HWND hwndOwner, LPSTR lpszPath, int cbPath);
// The progress dialog while an export runs, and the flag its Stop sets once the
// user confirmed.
extern HWND hwndExportProgress;
extern BOOL fExportStop;

// The frame's Export: ExportMessages with the active message window's topic.
BOOL ExportCommand(HWND hwndFrame);
