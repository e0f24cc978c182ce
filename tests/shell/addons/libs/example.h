// What the example tool saw, for the tests.
#pragma once

#include <windows.h>

#include <tivor.h>

// Holds the example tool's record: Load, Exec, Command, Unload and the event callback fill it, and
// tests read it through EXAMPLE_STATE's pointer while the library stays loaded.
struct EXAMPLESTATE {
  HWND hwndFrame;
  int nLoads, nExecs, nCommands, nUnloads;
  int anEvents[EV_COUNT];
  LPARAM lLastParam;
  WORD wItemId, wLastCommand;
  HMENU hItemPopup;
  int nBadMenuBar, nUtilityId;
  int nCurrentMsg;
  DWORD dwVersion;
  char szVersion[40];
  HWND hwndToolBar;
  APPWINDOWS awWindows;
  char szNick[40];
  int nNickLength;
  char szIni[13];
  int nIniLength;
  BOOL fQuitting, fQueued;
  int nObjects;
};
typedef EXAMPLESTATE*(WINAPI* EXAMPLESTATEPROC)(void);
