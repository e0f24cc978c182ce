// The service mail directory's dialogs: the directory listing (browse or pick),
// Download, Send File (binmail), Erase, Rename and Export, the Upload File command,
// and the binmail cover note question.
#pragma once

#include <tivor.h>

#include "msgbase/objrec.h"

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

// The message window's Download File command, up to the download dialog of the topic
// file lists: the file name is the file-like text selected in the shown text
// (lpszText, selection lSelStart..lSelEnd; equal ends: none), else the first word of
// the title; the record gets the topic, the name and its extension's folder. 0 when
// the user declines the question for a topic without a file list.
BOOL BuildDownloadFileRequest(HWND hwndOwner, HTOPIC hTopic, LPCSTR lpszText, LONG lSelStart, LONG lSelEnd,
                              LPCSTR lpszTitle, DOWNLOADOBJ* lpRecord);
// The file name part of the command alone (15 bytes out; "" when none).
void DownloadFileName(LPCSTR lpszText, LONG lSelStart, LONG lSelEnd, LPCSTR lpszTitle, LPSTR lpszName);
