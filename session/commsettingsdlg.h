// The communication settings dialogs: Vab Settings, Communication Settings, Modem
// Settings, Save Modem Settings and the first run's settings.
#pragma once
#include <windows.h>

#define HELP_VABSETTINGS 208
#define HELP_MODEMSETTINGS 210
#define HELP_SAVEMODEM 267
#define HELP_COMMSETTINGS 276
#define HELP_REPLACEMODEM 551

BOOL CALLBACK VabSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK CommSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK ModemSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK SaveModemDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK FirstCommSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The frame's Settings commands (Vab Settings 2002, Communication Settings 2153,
// Modem Settings 2046); 1 after OK.
int VabSettingsDialog(HWND hwndOwner);
int CommSettingsDialog(HWND hwndOwner);
int ModemSettingsDialog(HWND hwndOwner);

// The first run's dialog; TRUE after Continue, with port, baud and phone1 written.
BOOL FirstRunCommSettings(void);
