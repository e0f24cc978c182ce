// The out-basket: everything the user queued for the next connection, as a list in
// memory and two files of the data directory, outbaskt.idx (the records, back to
// back, in list order) and outbaskt.txt (their texts).
//
//   HOBJECT h = PUTOBJECT(0, &rec, lpszText);   // 0: nothing was queued, keep the text
//
// Durability. The index is only ever replaced whole (written under OUTBASKT.NEW,
// committed, renamed over); a text is appended to outbaskt.txt and committed before
// an index that points at it is written. The start-up compaction writes the new
// texts to outbaskt.tmp and the new index to OUTBASKT.NEW, then renames the index
// first: the load takes a leftover outbaskt.tmp as the text file exactly when the
// index's texts lie back to back from 0 and fill it.
//
// Script generations. A `success` line must remove only what the script that ran
// actually carried, never an object queued or edited after that script was written.
// The connect-script generator calls BeginScriptGeneration() once it has created
// newmes.scr and MarkObjectCarried() for every object whose commands it writes;
// RemoveSucceededObjects(id) then removes only objects of group id that the latest
// generation carried (and that are not held, unavailable, kept or new). A
// replacement through PUTOBJECT clears the mark, since the script holds the old
// version. Generations live in memory only, like the success ids: newmes.scr is
// written again at every start, so a script of an earlier run never meets them.
#pragma once

#include "files.h"
#include "objrec.h"

#include <tivor.h>

typedef struct tagOBJNODE FAR* HOBJECT;

struct tagOBJNODE {
  BYTE bTag;
  HOBJECT lpNext, lpPrev;
  WORD wSuccessId;
  DWORD dwCarriedBy;  // the script generation that carried it; 0 none
  BYTE abRecord[OBJ_MAX_SIZE];
};
typedef tagOBJNODE OBJNODE;

constexpr BYTE TAG_OBJECT = 0x4F;

extern HOBJECT lpFirstObject, lpLastObject;
extern BOOL fOutBasketDirty;
extern WORD wNextSuccessId;
extern DWORD dwScriptGeneration;  // the generation of the latest newmes.scr; 0 none
extern HWND hwndOutBasket;
// The communications mode the marks follow (MarkObjectsForCommsMode).
extern BOOL fOutBasketInternalComms;
// 1 while a connection session runs: objects queued meanwhile get OF_NEW.
extern BOOL fInSession;

// ---------------------------------------------------------------- exports
WIN_BEGIN_DECLS
HOBJECT WINAPI PUTOBJECT(HOBJECT hObject, LPCVOID lpRecord, LPCSTR lpszText);
HOBJECT WINAPI FINDOBJECT(LPCVOID lpRecord);
LPSTR WINAPI GETOBJECTTEXT(HOBJECT hObject);
BOOL WINAPI REMOVEOBJECT(HOBJECT hObject);
// Copies the record (wSize bytes, at most OBJ_MAX_SIZE) into the buffer.
void WINAPI GETOBJECTINFO(HOBJECT hObject, LPVOID lpBuffer);
int WINAPI GETOUTBASKETOBJECTTYPE(HOBJECT hObject);
int WINAPI GETOBJECTCOUNT(void);
HOBJECT WINAPI GETOUTBASKETOBJECT(HOBJECT hObject);
WIN_END_DECLS

// ---------------------------------------------------------------- internal
BOOL LoadOutBasket();
// 1 when the files match memory (nothing to do, written, or deleted when empty).
BOOL SaveOutBasket();
void FreeOutBasket();
HOBJECT AddObjectNode(LPCVOID lpRecord);
// 1 when the texts were compacted or there was nothing to reclaim.
BOOL CompactOutBasketText();
void MarkObjectsForCommsMode(BOOL fInternal);
BOOL RemoveSucceededObjects(WORD wSuccessId);
BOOL ClearNewObjectFlags();
// Removes every live object of the array and writes the index once.
BOOL RemoveObjects(const HOBJECT* lphObjects, int nCount);
HWND FindObjectWindow(HOBJECT hObject);
BOOL OutOfMemoryBox(HWND hwndOwner);
BOOL WriteErrorBox(HWND hwndOwner);
// A handle that is a live object node.
BOOL IsObjectNode(HOBJECT hObject);

DWORD BeginScriptGeneration();
void MarkObjectCarried(HOBJECT hObject);

// File names in the data directory.
#define OUTBASKET_IDX "outbaskt.idx"
#define OUTBASKET_TXT "outbaskt.txt"
#define OUTBASKET_TMP "outbaskt.tmp"
#define OUTBASKET_NEW "outbaskt.new"
#define OUTBASKET_BAD "outbaskt.bad"
