/* DOS files through the run time: handles, OpenFile, directory search, attributes, locks. */
#ifndef WIN_DOSFILE_H
#define WIN_DOSFILE_H

#include "win/types.h"

WIN_BEGIN_DECLS

WIN_END_DECLS

#endif
