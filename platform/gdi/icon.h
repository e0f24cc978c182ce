// Icons and cursors for USER: the images behind an HICON or HCURSOR.
#pragma once

#include "gdi/gdi_internal.h"

namespace platform::gdi {

// The icon or cursor of a handle, or null. Its AND mask is monochrome (white keeps
// the screen); its XOR image is drawn over; hotspot is for cursors.
const IconObj* IconOf(HICON h);
// Draws an icon with its top-left corner at surface point (x, y).
void DrawIconAt(DcObj& dc, int x, int y, const IconObj& icon);

}  // namespace platform::gdi
