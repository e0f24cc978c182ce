/*
 * Supplies the stock system font until another function is put in lpfnGetTivorFont.
 */
#include "shell/controls/tivorfont.h"

HFONT GetTivorFontSystemDefault(int) { return HFONT(GetStockObject(SYSTEM_FONT)); }

GETTIVORFONTPROC lpfnGetTivorFont = GetTivorFontSystemDefault;
