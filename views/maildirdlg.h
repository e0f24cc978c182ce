// The service mail directory's dialogs: the directory listing (browse or pick),
// Download, Send File (binmail), Erase, Rename and Export, the Upload File command,
// and the binmail cover note question.
#pragma once

#include <tivor.h>

BOOL CALLBACK MailDirDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DownloadMailFileDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK SendFileDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK EraseMailFileDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RenameMailFileDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK ExportMailFileDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The commands: each runs its dialog; lpszName is a mail directory file name or 0.
// The Mail Directory in browse mode (the Directory command, and File List in the
// Mail conference).
int OpenMailDirectory(HWND hwndOwner);
// The picker: 1 with the chosen name in lpszName (16 bytes; emptied when mail.lst is missing).
int PickMailFile(HWND hwndOwner, LPSTR lpszName);
int OpenMailDownload(HWND hwndOwner, LPCSTR lpszName);
int OpenSendFile(HWND hwndOwner, LPCSTR lpszName);
int OpenMailErase(HWND hwndOwner, LPCSTR lpszName);
int OpenMailRename(HWND hwndOwner, LPCSTR lpszName);
int OpenMailExport(HWND hwndOwner, LPCSTR lpszName);
// The Upload File command: the Open dialog, then the upload request.
BOOL QueueUploadFile(HWND hwndOwner);
// A message with the binmail mark is shown: asks to download the file its cover note
// names, and clears the mark whatever the answer.
void BinmailCoverNote(HWND hwndOwner, HMSG hMsg);
