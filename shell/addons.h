// The add-on manager: the installed tools from the INI file's Tools section, their
// Utilities menu in the three menu bars, the items tools insert, hot keys and the
// program's events.
#pragma once

#include <windows.h>

#include <cstddef>

#include <tivor.h>

constexpr WORD TOOL_FIRSTID = 8000, TOOL_LASTID = 8100;
constexpr WORD TK_TOOL = 0, TK_MENUITEM = 1;

struct tagTOOLNODE {
  tagTOOLNODE* lpNext;
  WORD wKind;
  char szPath[80];
  char szMenuText[40];
  char szHelpText[160];
  HINSTANCE hInstance;  // the library while resident (tool); the inserting tool (item)
  WORD wKey;
  WORD wCommandId;
  BOOL fStarted;  // a tool that StartUtilities has handled
};
typedef tagTOOLNODE TOOLNODE;

// The copy FindToolByFileName hands back.
struct TOOLRECORD {
  char szPath[80];
  char szMenuText[40];
  char szHelpText[160];
  HINSTANCE hInstance;
  WORD wKey;
  WORD wCommandId;
};

// Start-up: reads the Tools section into nodes and menus (no library is loaded).
void LoadUtilities();
// Loads and starts every tool not yet handled; tools refused are dropped.
void StartUtilities();
// Tells resident tools to end, writes the Tools section and empties the list.
void SaveAndUnloadUtilities();
// Adds a tool node and its Utilities item; 0 when out of memory or of menu ids.
BOOL AddToolNode(LPCSTR lpszPath, LPCSTR lpszMenu, WORD wKey, LPCSTR lpszHelp);
void RemoveToolNode(TOOLNODE* lpNode);
// Runs a tool (Exec) or an inserted item (Command); 1 when run.
BOOL RunUtility(TOOLNODE* lpNode);
// The frame's and tool bar's entry: 0 when no node has the id.
BOOL RunToolCommand(WORD wId);
// The message loop's hot keys; 1 when the key ran a tool.
BOOL HandleToolHotKey(HWND hwndFrame, const MSG* lpMsg);
// 1 when the library at lpszPath is a tool this program can run; its description
// (bounded by cbDescription) is copied out.
BOOL CheckAddonLibrary(HWND hwndOwner, LPSTR lpszDescription, size_t cbDescription, LPCSTR lpszPath);
BOOL FindToolByFileName(LPCSTR lpszFileName, TOOLRECORD* lpOut);
BOOL GetToolHelpText(WORD wId, LPSTR lpszOut, size_t cbOut);
// Calls the event's callbacks in order; 0 when one stopped the chain.
BOOL RaiseEvent(int nEvent, LPARAM lParam1, LPARAM lParam2);

// Key codes: virtual key | 0x1000 Ctrl | 0x2000 Shift | 0x4000 Alt.
int ParseKeyName(LPCSTR lpszText);  // -1 when unknown
void FormatKeyName(WORD wKey, LPSTR lpszOut, size_t cbOut);
LPCSTR GetFileBaseName(LPCSTR lpszPath);
void ReplaceExtension(LPSTR lpszPath, size_t cbPath, LPCSTR lpszExtension);
// A menu text made from a tool's file name with a mnemonic not yet used in lpszUsed.
void MakeMenuMnemonic(LPCSTR lpszFileName, LPCSTR lpszUsed, LPSTR lpszOut, size_t cbOut);
// Splits a Tools value; 1 when it has a path.
BOOL SplitToolValue(LPCSTR lpszValue, LPSTR lpszPath, LPSTR lpszMenu, LPSTR lpszKey, size_t cbKey, LPSTR lpszHelp);
// 1 when dwRequired can run on dwHave.
BOOL VersionAccepted(DWORD dwRequired, DWORD dwHave);

// The list, for tests and the Utilities dialog.
TOOLNODE* FirstToolNode();
int CountEventCallbacks(int nEvent);
// Whether a tool was dropped at start-up since the last message 7578.
extern BOOL fToolDropped;

// The Utilities Settings dialog (command 2092).
BOOL CALLBACK UtilitiesDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT UtilitiesSettings(HWND hwndFrame, WORD wId, HWND hwndCtl, WORD wNotify);
