// Participant lists: <conference base>.PAR in the PARLIST folder, one nickname a line.
#pragma once

#include <tivor.h>

void ParticipantsFileName(HCONF hConf, LPSTR lpszOut);
// Every nickname of the list in file order: the first word of each line (at most 97
// characters a line); blank lines are skipped. 0 when there is no list.
BOOL ReadParticipants(HCONF hConf, BOOL (*lpfnName)(void* lpUser, LPCSTR lpszName), void* lpUser);
