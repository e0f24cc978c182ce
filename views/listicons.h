// The lists' glyph strip (bitmap 6167): cells of 16 x 16 drawn with magenta as
// the transparent colour.
#pragma once

#include <tivor.h>

// Cells of the strip.
enum {
  LIC_OPENBOX = 0,     // thread box, open
  LIC_READLOCK = 1,    // read-locked message; held object; closed list entry
  LIC_KEEP = 2,        // kept message or object
  LIC_DELETED = 3,     // message marked for deletion
  LIC_CLOSEDBOX = 4,   // thread box, closed
  LIC_UNREAD = 5,      // unread message
  LIC_PERSON = 6,      // address book entry, participant
  LIC_WITHDRAWN = 8,   // withdrawn message
  LIC_GROUP = 9,       // address book group
  LIC_MODERATOR = 10,  // moderator
};

extern HBITMAP hbmListIcons;

// The strip, loaded on first use; 0 when the resource cannot be loaded.
HBITMAP GetListIcons();

// Draws one cell with its top left corner at (x, y).
void DrawListIcon(HDC hdc, int x, int y, int nCell);
