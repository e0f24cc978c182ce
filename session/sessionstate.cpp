#include "sessionstate.h"

int nSessionState = 0;
