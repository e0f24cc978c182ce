// Program Manager groups from setup.inf through DDE execute commands.
#pragma once

#include <windows.h>

// Registers ddeClass and creates the hidden client window.
HWND CreateDdeWindow(HINSTANCE hInstance, HINSTANCE hPrevInstance);
void DestroyDdeWindow(void);
// 0 when the section is missing or empty, else 1.
int BuildProgmanGroups(HWND hwndOwner, LPCSTR lpszSection);
void WriteProgmanWindow(void);
HWND ProgmanInitiate(LPCSTR lpszApplication, LPCSTR lpszTopic);
// 0x8000 acknowledged; 0 refused, not sent, timed out or quit; 1 data.
UINT ProgmanExecute(HWND hwndServer, LPCSTR lpszCommand);
UINT ProgmanWaitAck(HWND hwndServer);
HWND CreateProgmanGroup(LPCSTR lpszGroup);
UINT AddProgmanItem(LPCSTR lpszTitle, LPCSTR lpszPath, LPCSTR lpszIconFile, int nIconIndex);
UINT MinimiseProgmanGroup(LPCSTR lpszGroup);
void ReactivateProgmanGroup(void);
int CloseProgmanConnection(void);
// A text that may stand in a DDE command: none of '"', ')', ']', ',' , '(' , '['.
BOOL IsDdeSafeText(LPCSTR lpsz);
// How long one answer is awaited (milliseconds).
extern DWORD dwProgmanTimeout;
