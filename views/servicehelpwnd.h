// The service's help texts on screen: the Help Contents dialog (topics held and
// requested, View, Update) and the one help window that shows a downloaded text.
//
//   TvdmDialog(hwndFrame, IDD_HELPCONTENTS, HelpContentsDlgProc, 0);   // Vab Help Contents
#pragma once

#include <tivor.h>

#include "views/servicehelp.h"

extern HWND hwndVabHelp;

BOOL CALLBACK HelpContentsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The frame's Vab Help Contents command.
int HelpContentsCommand(HWND hwndOwner);
// Creates the help window when there is none and shows the node's topic in it.
HWND ShowHelpWindow(LPHELPNODE lpNode);
// Shows the node's held text; 0 (nothing shown) when it has none or it cannot be read.
BOOL ShowHelpText(HWND hwndOwner, LPHELPNODE lpNode);
LRESULT CALLBACK HelpWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
