// The service mail directory as its last listing (mail.lst) shows it, the binmail
// cover note, and the out-basket requests the mail directory dialogs queue.
#pragma once

#include <tivor.h>

#include <cstddef>

constexpr int MAILNAME_MAX = 14;  // service file names
constexpr const char* MAIL_LIST_NAME = "mail.lst";

// One listing line: the name, its size and the rest of the line. 0 for a line without
// a name, or with one longer than a service name can be (it would name another file).
BOOL ParseMailListLine(LPCSTR lpszLine, LPSTR lpszName, DWORD* lpdwSize, LPSTR lpszSize, size_t cbSize, LPSTR lpszRest,
                       size_t cbRest);
// The list row "name\tsize\trest" of a listing line; 0 as above.
BOOL MailListRow(LPCSTR lpszLine, LPSTR lpszRow, size_t cbRow);
// Calls lpfnRow for each row of mail.lst (the current directory); 0 when it is missing.
BOOL ReadMailList(void (*lpfnRow)(LPCSTR lpszRow, void* lpUser), void* lpUser);
BOOL MailListExists();
// The size that mail.lst gives for a name; 0 when not listed or mail.lst is missing.
DWORD MailFileSize(LPCSTR lpszName);

// The file a binmail cover note announces ("X-OLR: Binmail name size"); 0 when the
// text holds no such line or its name cannot be a service name.
BOOL ParseBinmailCoverNote(LPCSTR lpText, LPSTR lpszName, DWORD* lpdwSize);

// A name from the service or a mail as a local file name: the plain 8.3 base name,
// never a drive, folder or "..". 0 when nothing of it can name a file.
BOOL MakeSafeLocalName(LPCSTR lpszName, LPSTR lpszOut, size_t cbOut);

// Queue requests; each returns 1 when queued, 0 when not (a message says why).
BOOL QueueMailDownload(HWND hwndOwner, LPCSTR lpszName, LPCSTR lpszDirectory);
BOOL QueueMailErase(HWND hwndOwner, LPCSTR lpszName);
BOOL QueueMailRename(HWND hwndOwner, LPCSTR lpszOld, LPCSTR lpszNew);
// 1 queued; 0 already queued or refused (a name longer than a service name).
BOOL QueueMailExport(HWND hwndOwner, LPCSTR lpszName, LPCSTR lpszConf, LPCSTR lpszTopic, BOOL fDelete);
// The binmail request of the Send File dialog: fLocal for a local file, the box
// states, and the uencode switch. Queues it unless an equal one is queued (message).
BOOL QueueBinmail(HWND hwndOwner, LPCSTR lpszFile, BOOL fLocal, LPCSTR lpszRecipients, BOOL fCoverNote, BOOL fDelete,
                  BOOL fUuencoded, BOOL fUencodeSwitch);
// The mail directory's listing request (asked or reported as the dialogs do).
BOOL IsMailDirQueued();
BOOL QueueMailDirRequest();

// The switch `uencode`: files for external addresses go as uuencoded mail.
extern BOOL fUencode;
