/* The Windows 3.1 programming interface of this platform: one umbrella header. */
#ifndef WINDOWS_H
#define WINDOWS_H

#include "win/types.h"
#include "win/kernel.h"
#include "win/dosfile.h"
#include "win/profile.h"
#include "win/module.h"
#include "win/user.h"
#include "win/endsession.h"
#include "win/help.h"
#include "win/gdi.h"
#include "win/print.h"
#include "win/comm.h"
#include "win/host.h"
#include "win/dialog.h"
#include "win/menu.h"

#include "win/controls.h"
#include "win/mdi.h"
#include "ctl3d.h"

WIN_BEGIN_DECLS
/* The program's entry, called by the platform's main() with C linkage. */
int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, int nCmdShow);
WIN_END_DECLS

#endif
