// TIVOR's module: its exports by ordinal, TVDM bound by ordinal, and WinMain.
#include <windows.h>

#include <tivor.h>

#include "shell/shell.h"
#include "shell/tvdmbind.h"
#include "msgbase/delete.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "views/addrbook.h"
#include "views/confpicker.h"
#include "session/terminal.h"
#include "session/scheduler.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
#define TIVOR_EXPORT_IF_1(ordinal, name) MODULE_EXPORT(ordinal, #name, name)
#define TIVOR_EXPORT_IF_0(ordinal, name)
#define TIVOR_EXPORT_BUILT(ordinal, name, built) TIVOR_EXPORT_IF_##built(ordinal, name)
MODULE_EXPORTS_BEGIN(aProgramExports)
  TIVOR_EXPORTS(TIVOR_EXPORT_BUILT)
  MODULE_EXPORT(70, "DEFTIVORMDIDLGPROC", DEFTIVORMDIDLGPROC)
MODULE_EXPORTS_END
MODULE_IMPORTS_BEGIN(aTivorImports)
  SHELL_TVDM_IMPORTS
MODULE_IMPORTS_END
#pragma GCC diagnostic pop
MODULE_PROGRAM("TIVOR", aProgramExports, aTivorImports)

extern "C" int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow) {
  return ShellMain(hInstance, lpCmdLine, nCmdShow);
}
