/* Modules, libraries and resources. */
#ifndef WIN_MODULE_H
#define WIN_MODULE_H

#include "win/types.h"

WIN_BEGIN_DECLS

WIN_END_DECLS

#endif
