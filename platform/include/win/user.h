/* USER: windows, messages, hooks, timers, input and painting. */
#ifndef WIN_USER_H
#define WIN_USER_H

#include "win/types.h"

WIN_BEGIN_DECLS

WIN_END_DECLS

#endif
