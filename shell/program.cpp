// TIVOR's module: its exports by ordinal, TVDM bound by ordinal, and WinMain.
#include <windows.h>

#include <tivor.h>

#include "shell/addons.h"
#include "shell/addons_table.h"
#include "shell/shell.h"
#include "shell/tvdmbind.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
// Builds the module's export and import tables from macro lists, ties them to the program name and
// passes the Windows entry point on to ShellMain.
MODULE_EXPORTS_BEGIN(aProgramExports)
TIVOR_PROGRAM_EXPORTS
MODULE_EXPORTS_END
MODULE_IMPORTS_BEGIN(aTivorImports)
SHELL_TVDM_IMPORTS
MODULE_IMPORTS_END
#pragma GCC diagnostic pop
MODULE_PROGRAM("TIVOR", aProgramExports, aTivorImports)

extern "C" int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow) {
  // ShellMain's result becomes the program's exit code.
  return ShellMain(hInstance, lpCmdLine, nCmdShow);
}
