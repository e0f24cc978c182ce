// RESLIB.DLL: a library of resources only, as the sign-up pictures' library is.
#include <windows.h>

MODULE_LIBRARY("RESLIB", MODULE_NO_EXPORTS, MODULE_NO_IMPORTS, NULL, NULL)
