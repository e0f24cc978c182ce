/* KERNEL: global and local memory, atoms, text, time, tasks and system information. */
#ifndef WIN_KERNEL_H
#define WIN_KERNEL_H

#include "win/types.h"

WIN_BEGIN_DECLS

WIN_END_DECLS

#endif
