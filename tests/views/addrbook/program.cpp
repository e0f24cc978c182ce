// The test binary is a stand-in TIVOR exporting the address book at its ordinals.
#include <windows.h>

#include "views/addrbook.h"

MODULE_EXPORTS_BEGIN(aAddrBookExports)
#define X(ordinal, name, built) MODULE_EXPORT(ordinal, #name, name)
X(84, GETADDRESSBOOK, 1)
X(85, SETADDRESSBOOK, 1)
X(86, GETADDRESSBOOKGROUP, 1)
X(87, CREATEADDRESSBOOKGROUP, 1)
X(88, DELETEADDRESSBOOKGROUP, 1)
X(89, ADDADDRESSBOOKGROUPITEM, 1)
#undef X
MODULE_EXPORTS_END
MODULE_PROGRAM("TIVOR", aAddrBookExports, MODULE_NO_IMPORTS)

// fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
