/* GDI: device contexts, drawing objects, text, bitmaps and metafiles. */
#ifndef WIN_GDI_H
#define WIN_GDI_H

#include "win/types.h"

WIN_BEGIN_DECLS

WIN_END_DECLS

#endif
