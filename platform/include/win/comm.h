/* The comm API. */
#ifndef WIN_COMM_H
#define WIN_COMM_H

#include "win/types.h"

WIN_BEGIN_DECLS

WIN_END_DECLS

#endif
