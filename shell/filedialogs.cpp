// The common file dialogs and the conference picker, for the windows and the script
// templates that ask for a file or a topic.
#include <commdlg.h>
#include <tivor.h>

#include <cstdio>
#include <cstring>

#include "session/scriptlist.h"
#include "session/templates.h"
#include "shell/shell.h"
#include "views/addrbookui.h"
#include "views/confpicker.h"

namespace {

// GetOpenFileName or GetSaveFileName with the owner, a title, the flags and a filter
// list of description and pattern pairs; the chosen path into lpszFile.
BOOL AskFile(HWND hwndOwner, BOOL fSave, LPCSTR lpszTitle, DWORD dwFlags, LPCSTR lpszFilter, LPSTR lpszFile,
             int cchFile) {
  if (!lpszFile || cchFile <= 0) return FALSE;
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hwndOwner ? hwndOwner : hwndFrame;
  ofn.lpstrFilter = lpszFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = lpszFile;
  ofn.nMaxFile = DWORD(cchFile);
  ofn.lpstrTitle = lpszTitle;
  ofn.Flags = dwFlags;
  return fSave ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
}

// The windows' Open dialog: any file, one that must exist or a new one.
BOOL OpenFile(HWND hwndOwner, LPCSTR lpszTitle, LPSTR lpszPath, size_t cbPath, BOOL fMustExist) {
  if (!lpszPath || cbPath == 0) return FALSE;
  char file[144];
  std::snprintf(file, sizeof file, "%s", lpszPath);
  DWORD flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (fMustExist ? OFN_FILEMUSTEXIST : OFN_PATHMUSTEXIST);
  if (!AskFile(hwndOwner, FALSE, lpszTitle, flags, "All Files (*.*)\0*.*\0", file, sizeof file)) return FALSE;
  if (std::strlen(file) >= cbPath) return FALSE;  // never a cut path
  std::memcpy(lpszPath, file, std::strlen(file) + 1);
  return TRUE;
}

// A template's %c: the conference picker with the template's caption and mode.
BOOL AskConference(HWND hwndOwner, LPCSTR lpszCaption, WORD wMode, LPSTR lpszResult, int cchResult) {
  if (!lpszResult || cchResult <= 0) return FALSE;
  CONFPICKREC r{};
  r.wMode = wMode;
  std::snprintf(r.szCaption, sizeof r.szCaption, "%s", lpszCaption ? lpszCaption : "");
  if (!ConfPickerCommand(hwndOwner ? hwndOwner : hwndFrame, &r)) return FALSE;
  r.szResult[sizeof r.szResult - 1] = 0;
  if (std::strlen(r.szResult) >= size_t(cchResult)) return FALSE;
  std::memcpy(lpszResult, r.szResult, std::strlen(r.szResult) + 1);
  return TRUE;
}

}  // namespace

void InstallFileDialogs() {
  lpfnScriptFileDialog = AskFile;  // the script list's Browse and the templates' %f
  lpfnTemplateFile = AskFile;
  lpfnTemplateConference = AskConference;
  abHost.lpfnOpenFileDialog = OpenFile;
}
