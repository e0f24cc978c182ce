// The installed scripts: the list kept in script.lst and its three dialogs (Script,
// Script Edit, Run Script), and the templates' Input dialog.
#pragma once

#include <windows.h>

#include "session/templates.h"

/* The writer can make lines of 247 characters (a 143-character name and a
   99-character description); the reader takes lines that long whole. */
#define SCRIPTLIST_LINE_MAX 255

extern LPSCRIPTNODE lpScriptList;
extern LPSCRIPTNODE lpScriptListTail;

/* Reads script.lst of the data directory; -1 when it cannot be opened. */
int LoadScriptList(void);
/* Rewrites script.lst (deletes it for an empty list); -1 when it cannot be created. */
int ScriptListSave(void);
/* A new node at the tail; null when memory fails. */
LPSCRIPTNODE AppendScriptNode(LPCSTR lpszFile, LPCSTR lpszDescription);
/* Unlinks and frees a node (the script file stays). */
void RemoveScriptNode(LPSCRIPTNODE lpNode);
void FreeScriptList(void);

/* The dialogs, run modally. ScriptEditDialog edits lpNode, or makes a new one
   (stored in *lplpNew) when lpNode is null; 1 after OK. */
int ScriptDialog(HWND hwndOwner);
int ScriptEditDialog(HWND hwndOwner, LPSCRIPTNODE lpNode, LPSCRIPTNODE* lplpNew);
int RunScriptDialog(HWND hwndOwner, LPSCRIPTNODE* lplpNode);
/* The Input dialog for a template's %s; 1 after OK. */
BOOL TemplateInputDialog(HWND hwndOwner, INPUTREC* lpInput);
/* The file question of Script Edit's Filename button (the program's file dialog). */
extern TEMPLATEFILEPROC lpfnScriptFileDialog;

BOOL CALLBACK ScriptDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK ScriptEditDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RunScriptDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK InputDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

/* Puts the Input dialog (and the program's file dialog, when set) behind the
   templates' questions. */
void InstallScriptTemplateQuestions(void);
/* Opens a topic of tivor.hlp, when the help engine is there. */
void OpenProgramHelp(HWND hwnd, UINT uContext);
/* Runs a dialog of the program's resources through TVDM (plain DialogBoxParam when
   TVDM is not loaded). */
int RunProgramDialog(HWND hwndOwner, UINT uTemplate, DLGPROC lpfnDlg, LPARAM lParam);
