// The service's help topics: helplist.dat in the VABHELP folder, a list in memory,
// and the <base>.hlp texts of the same folder.
#pragma once

#include <tivor.h>

#include <cstddef>

struct HELPLISTREC {
  char szTopic[44];
  char szHelpFile[13];
};
constexpr size_t HELPLISTREC_SIZE = 57;
static_assert(sizeof(HELPLISTREC::szTopic) + sizeof(HELPLISTREC::szHelpFile) == HELPLISTREC_SIZE);

void ReadHelpListRec(const BYTE* p, HELPLISTREC* r);
void WriteHelpListRec(BYTE* p, const HELPLISTREC* r);

struct HELPNODE {
  HELPNODE FAR* lpPrev;
  HELPNODE FAR* lpNext;
  HELPLISTREC rec;
};
typedef HELPNODE FAR* LPHELPNODE;

extern LPHELPNODE lpFirstHelp, lpLastHelp;
extern BOOL fHelpListLoaded;
extern WORD wHelpListDate, wHelpListTime;

// 1 when a topic list is available (loaded before, read, or merged from a waiting
// vabhelp.dat). A damaged helplist.dat (no whole number of records) is refused with
// an event-log error and kept as it is.
BOOL LoadHelpList();
// Merges vabhelp.dat into the list and writes helplist.dat: 0 without vabhelp.dat or
// when helplist.dat cannot be written (vabhelp.dat then stays for the next try).
BOOL RebuildHelpList();
BOOL SaveHelpList();
// The help file's base name of a topic (exact match), assigned on first use and
// never shared with another topic. 0 when the topic is not listed.
BOOL HelpTopicFileName(LPCSTR lpszTopic, LPSTR lpszOut);
LPHELPNODE FindHelpTopic(LPCSTR lpszTopic);
void FreeHelpList();
