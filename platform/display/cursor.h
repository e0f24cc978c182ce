// The mouse pointer's shape that USER last set with screen::SetCursorShape: the
// SDL window shows the cursor's picture; a headless screen only remembers it.
#pragma once

#include "win/types.h"

namespace platform::display {

HCURSOR CursorShape();

}  // namespace platform::display
