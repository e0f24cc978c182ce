// The program's fonts as the controls ask for them. The fonts settings fill this
// in with their GETTIVORFONT; until they do, every number gives the system font.
#pragma once

#include <windows.h>

#define TIVORFONT_SMALL 5      // the small font
#define TIVORFONT_SMALLBOLD 6  // its bold copy

typedef HFONT (*GETTIVORFONTPROC)(int nFont);
// Never NULL; set it to the fonts settings' GETTIVORFONT when they exist.
extern GETTIVORFONTPROC lpfnGetTivorFont;
// The default: the system font, whatever the number.
HFONT GetTivorFontSystemDefault(int nFont);
