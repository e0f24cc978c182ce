/*
 * Defines the shell's callback record; static storage starts every member null.
 */
#include "session/upcalls.h"

SESSIONHOST SessionHost;
