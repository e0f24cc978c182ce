// The UUDecode dialog: the file inside a message, decoded into a folder.
#pragma once

#include <tivor.h>

BOOL CALLBACK UUDecodeDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The message window's UUDecode command on a message.
int OpenUUDecodeDialog(HWND hwndOwner, HMSG hMsg);
