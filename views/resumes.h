// The resume index: resume.dat in the RESUME folder and a list sorted by nickname
// without regard to case. Resume texts are <name>.RSM files of the same folder.
#pragma once

#include <tivor.h>

#include <cstddef>

struct RESUMEREC {
  char szUser[16];
  WORD wDate;
  WORD wTime;
  WORD wSeen;
  char szFile[13];
};
constexpr size_t RESUMEREC_SIZE = 35;
static_assert(sizeof(RESUMEREC::szUser) + 3 * sizeof(WORD) + sizeof(RESUMEREC::szFile) == RESUMEREC_SIZE);

void ReadResumeRec(const BYTE* p, RESUMEREC* r);
void WriteResumeRec(BYTE* p, const RESUMEREC* r);

struct RESUMENODE {
  RESUMENODE FAR* lpPrev;
  RESUMENODE FAR* lpNext;
  char szFullName[80];
  RESUMEREC rec;
};
typedef RESUMENODE FAR* LPRESUMENODE;

extern LPRESUMENODE lpFirstResume, lpLastResume;
extern BOOL fResumesLoaded, fResumesChanged;

// A resume's full name comes from the address book (AddressBookFullName).

// 1 loaded (or rebuilt from the .RSM files when resume.dat is missing); 0 when
// resume.dat is damaged (its size is no whole number of records): it is kept as it
// is and the index stays empty.
BOOL LoadResumeIndex();
BOOL RebuildResumeIndex();
LPRESUMENODE IndexResumeFile(LPCSTR lpszFile, BOOL fFresh);
LPRESUMENODE FindResume(LPCSTR lpszNick);
void SetResumeFullName(LPCSTR lpszNick, LPCSTR lpszFullName);
BOOL SaveResumeIndex();
// Deletes the resume file and takes the node out of the index (the node is freed).
void DeleteResume(LPRESUMENODE lpNode);
// Marks a resume as seen (it was shown), so that the next save keeps it so.
void MarkResumeSeen(LPRESUMENODE lpNode);
void FreeResumeIndex();
// The .RSM name for a nickname's resume: the one it has, else a new one that no
// other user's resume uses. 0 when the nickname cannot name a file (empty, or a
// character that is no file-name character).
BOOL ResumeFileNameFor(LPCSTR lpszNick, LPSTR lpszOut);
