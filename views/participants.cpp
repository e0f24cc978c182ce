/*
 * Builds the name of a conference's list file and walks that file, handing one nickname per line
 * to a callback. The file is loaded whole and freed after the walk.
 */
#include "views/participants.h"

#include <cstdio>
#include <cstring>

#include "msgbase/alloc.h"
#include "views/sidefile.h"

void ParticipantsFileName(HCONF c, LPSTR out) {
  CONFINFO ci;
  memset(&ci, 0, sizeof ci);
  GETCONFERENCEINFO(c, &ci);
  snprintf(out, 13, "%.8s.PAR", ci.szFileName);
}

BOOL ReadParticipants(HCONF c, BOOL (*fn)(void*, LPCSTR), void* user) {
  if (!c) return FALSE;
  char name[13];
  ParticipantsFileName(c, name);
  DWORD len = 0;
  LPSTR data = ReadSideFile(name, FOLDER_PARLIST, &len);
  if (!data) return FALSE;
  char line[98];
  for (DWORD at = 0; at < len;) {
    DWORD n = 0;
    while (at < len && data[at] != '\n') {
      char ch = data[at++];
      if (ch == '\r') continue;
      // Characters past the 97th are read but dropped, so the rest of a long line never becomes
      // another name.
      if (n < sizeof line - 1) line[n++] = ch ? ch : ' ';
    }
    if (at < len) ++at;
    line[n] = 0;
    // A row names one user: a line with blanks must not turn into several names.
    char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    char* e = p;
    while (*e && *e != ' ' && *e != '\t') ++e;
    *e = 0;
    // A 0 from the callback ends the walk early, but the result is still 1.
    if (*p && fn && !fn(user, p)) break;
  }
  FreeGlobalMem(data);
  return TRUE;
}
