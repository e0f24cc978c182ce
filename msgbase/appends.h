// CREATEMSG's appends to the open topic's .TXT and .THD, held in memory and written
// in blocks. A text always reaches its file before any slot that points at it.
// What is held is written before the cached handles change topic or close
// (CloseThdFile), before a record lock touches a held slot, before a text is read,
// and before the index is saved.
//
// Nothing is held beyond the free space of the data drive: when a message does not
// fit, what is held is written and the message goes straight to the files, so a full
// disk fails the CREATEMSG that meets it. A held write that fails later keeps the
// messages it concerned without their texts (as a failed text write always has),
// and the failure stays pending until CREATEMSG or SaveDatabase reports it.
#pragma once

#include "msgbase.h"

namespace appends {

// The slot position of a message whose slot never reached the file: nothing is
// written for it until it is stored again.
constexpr DWORD kNoSlot = 0xFFFFFFFF;

// Begins a message: picks held or direct writing for a text of len bytes and a slot
// (replacing the slot at oldPos when fReplaced). Handles must be open for t.
void Begin(HTOPIC t, DWORD len, BOOL fReplaced, DWORD oldPos);
// The text: sets the message's offset and length (0 and 0 when it failed).
int PutText(HFILE hTxt, HMSG m, const char* text, DWORD len);
// The slot position of the message: the replaced one, or the next after the last
// whole slot.
bool SlotPos(HFILE hThd, BOOL fReplaced, DWORD oldPos, DWORD* pos);
// The slot of m at m->rec.dwThdPos.
int PutSlot(HFILE hThd, HMSG m);

// Writes what is held; false when a write failed now.
bool WriteHeld();
// Whether the slot at pos is held (not yet in the file).
bool SlotHeld(HTOPIC t, DWORD pos);
// Forgets the handles' positions and what is held (after the handles are closed).
void Reset();
// True once after a held write failed.
bool TakeFailure();

}  // namespace appends
