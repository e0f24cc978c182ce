// TVREG100.DLL: a library of resources only, the sign-up wizard's pictures.
#include <windows.h>

MODULE_LIBRARY("TVREG100", MODULE_NO_EXPORTS, MODULE_NO_IMPORTS, NULL, NULL)
