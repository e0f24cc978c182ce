// The purge's windows: the option dialogs of new topics, of one topic and of a
// conference; Purge Settings, the list of every topic's setting; and the Purging
// and Compacting progress with their Stop button.
//
//   PurgeSettingsCommand(hwndFrame, 0);    // the Global menu's Purge Settings
//   PurgeNowCommand(hwndFrame, hTopic);    // a topic, a conference or 0 for all
#pragma once

#include <windows.h>

#include <tivor.h>

BOOL CALLBACK DefaultPurgeOptionsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Dialogs 6343 (lParam a HTOPIC) and 6203 (a HCONF).
BOOL CALLBACK ConfPurgeOptionsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// lParam: the conference or topic to select, or 0.
BOOL CALLBACK PurgeSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK PurgeProgressDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// 0 when a number is out of range (the field's complaint was shown and it has the
// focus). Without fDefaults the enable box is read too.
BOOL PurgeOptionsFromDialog(HWND hDlg, PURGEOPTIONS* lpOptions, BOOL fDefaults);
void PurgeOptionsToDialog(HWND hDlg, const PURGEOPTIONS* lpOptions, BOOL fDefaults);

// The commands. Each returns 1 when something was changed or run.
BOOL DefaultPurgeOptionsCommand(HWND hwndOwner);
// Topic Purge Options for a HTOPIC, Conference Purge Options for a HCONF.
BOOL PurgeOptionsCommand(HWND hwndOwner, LPVOID lpTarget);
BOOL PurgeSettingsCommand(HWND hwndOwner, LPVOID lpSelect);
// Purges a topic, a conference or (0) everything behind the Purging window.
BOOL PurgeNowCommand(HWND hwndOwner, LPVOID lpTarget);
// Asks, then compacts every topic behind the Compacting window.
BOOL CompactAllCommand(HWND hwndOwner);

// The progress window while a purge or compaction runs, else 0.
extern HWND hwndPurgeProgress;
