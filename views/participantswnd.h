// The Participants List dialog: a conference's participants or moderators, with
// Add, Remove and Update queued for the next connection, and the Add dialogs.
//
//   TvdmDialog(hwndFrame, IDD_PARTICIPANTS, ParticipantsDlgProc, LPARAM(hConf));
#pragma once

#include <tivor.h>

#include <string>
#include <vector>

BOOL CALLBACK ParticipantsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The Participants command (2148) with the conference to show first (may be null).
int ParticipantsCommand(HWND hwndOwner, HCONF hConf);
BOOL LoadParticipants(HWND hDlg, HCONF hConf, BOOL fModerators);

// The Add dialogs' request: the names collected, in list order.
struct ADDNAMESREQ {
  std::vector<std::string> names;
};
BOOL CALLBACK AddNamesDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Names joined by single blanks into lists each shorter than cchLimit characters;
// a name that alone reaches the limit is a list of its own (cut to cchMax).
std::vector<std::string> PackNames(const std::vector<std::string>& names, size_t cchLimit, size_t cchMax);
// The same from the frame, on the Conference List's or the current message's
// conference (else the first).
int OpenParticipants(HWND hwndOwner);
