// The Import command: the list of the built-in scratchpad readers and the import
// filters (".CNV" libraries in the program's own folder, never one that downloads
// reach), and the scratchpad-name dialogs.
#pragma once

#include <windows.h>

#include <cstddef>

// The program's version as filters see it: byte 2 major, byte 1 minor, byte 0 build.
#define IMPORT_TIVOR_VERSION 0x00010C65UL

// Runs the Import dialog and then the chosen import; 1 always.
int RunImport(HWND hwndParent);
// Fills the Import dialog's list (the two built-in rows and every usable filter).
void FillImportList(HWND hDlg);
BOOL CALLBACK ImportDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Dialogs 6348 and 6349; lParam is the name to show, or null.
BOOL CALLBACK ImportScratchpadDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Asks for a scratchpad's name through dialog 6348 (6349 for Usenet), the name shown
// first taken from the buffer; TRUE on Start with the buffer holding the new name.
BOOL ImportAskScratchpadName(HWND hwndParent, WORD fUsenet, LPSTR lpszName, size_t cbName);
// The check a filter passes before it is listed: it loads, has AddonVersion and
// needs no newer program. lpszPath is the full name (a DOS or a host path); every
// refusal shows its box. TRUE with its description copied.
BOOL CheckImportLibrary(HWND hwndOwner, LPSTR lpszDescription, size_t cbDescription, LPCSTR lpszPath);
// While an import runs: TRUE (the command is refused, and the frame stays closed).
BOOL IsImportRunning(void);

// The reading progress dialog "Reading Scratchpad": opened (into hwndStatusDlg) and
// closed around a read, its labels set as the reader goes; its Stop asks first.
BOOL CALLBACK ReadingScratchpadDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
void ScratchpadStatusDialog(BOOL fOpen);
void ScratchpadStatusLabels(WORD wMode, LPCSTR lpszLabel, LPCSTR lpszName, LPCSTR lpszName2);
