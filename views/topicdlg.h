// Topic Settings, Conference Settings and Mail Settings: a topic's flags and
// signature; the flags of all topics of a conference (grey where they differ), their
// signature and the conference's moderator list.
//
//   if (SettingsCommand(hwndConfList, hNode)) ...;  // repaint: the list shows a change
#pragma once

#include <windows.h>

#include <tivor.h>

// lParam: the HTOPIC. Ends with 1 when a flag the Conference List shows changed.
BOOL CALLBACK TopicSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Conference Settings and Mail Settings; lParam: the HCONF.
BOOL CALLBACK ConfSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The base names of the signature folder's "*.sig" files, and GLOBAL.
void FillSignatureList(HWND hCombo);

// Topic Settings for a HTOPIC; Mail Settings for the Mail conference, Conference
// Settings for another HCONF. 1 when the Conference List must repaint.
BOOL SettingsCommand(HWND hwndOwner, LPVOID lpNode);

// Told when a topic's files, read-only or local flag changed, so that the message
// window showing it renews its caption (RenewTopicCaption: the message window last
// focused, when it shows the topic); may be null.
void RenewTopicCaption(HTOPIC hTopic);
extern void(FAR* lpfnTopicCaptionChanged)(HTOPIC hTopic);
