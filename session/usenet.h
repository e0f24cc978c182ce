// The Usenet settings dialog: the gateway switch and the custom header lines.
#pragma once

#include <tivor.h>

// 1 when a header type may be written as "type: value" into every article: no
// colon, blank or control character, and none of the headers written for each article.
BOOL IsValidUsenetHeaderType(LPCSTR lpszType);
BOOL CALLBACK UsenetSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The frame's Usenet settings command.
void OpenUsenetSettings(HWND hwndOwner);
