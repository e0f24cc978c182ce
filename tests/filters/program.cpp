// The filter tests are a stand-in TIVOR: the program's resources, and the exports the
// import filters bind by ordinal, taken from the message base itself; the nickname,
// the folder picker and the planted filter's reports are the tests' own.
#include <windows.h>

#include <tivor.h>

#include <cstring>

#include "tests/filters/filters_fixture.h"

char szStandInNickname[41] = "me";
char szStandInFolder[144];
std::vector<std::string> aTestFilterReports;

namespace {
int WINAPI StandInGetRegistry(LPSTR lpszBuffer) {
  strcpy(lpszBuffer, szStandInNickname);
  return int(strlen(lpszBuffer));
}
void WINAPI TestFilterReport(LPCSTR lpszWhat) { aTestFilterReports.push_back(lpszWhat); }
int WINAPI StandInChangeDirectory(LPCHANGEDIRREC lpRec) {
  if (!szStandInFolder[0]) return 0;
  strcpy(lpRec->szPath, szStandInFolder);
  return 1;
}
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
MODULE_EXPORTS_BEGIN(aFilterStandInExports)
MODULE_EXPORT(1, "CREATECONFERENCE", CREATECONFERENCE)
MODULE_EXPORT(2, "OPENCONFERENCE", OPENCONFERENCE)
MODULE_EXPORT(5, "GETCONFERENCE", GETCONFERENCE)
MODULE_EXPORT(7, "GETCONFERENCENAME", GETCONFERENCENAME)
MODULE_EXPORT(8, "CREATETOPIC", CREATETOPIC)
MODULE_EXPORT(9, "OPENTOPIC", OPENTOPIC)
MODULE_EXPORT(17, "CREATEMSG", CREATEMSG)
MODULE_EXPORT(28, "MARKMSGREAD", MARKMSGREAD)
MODULE_EXPORT(48, "LOCKTOPIC", LOCKTOPIC)
MODULE_EXPORT(49, "UNLOCKTOPIC", UNLOCKTOPIC)
MODULE_EXPORT(58, "GETREGISTRY", StandInGetRegistry)
MODULE_EXPORT(96, "MARKMSGPRIORITY", MARKMSGPRIORITY)
MODULE_EXPORT(98, "CHANGEDIRECTORY", StandInChangeDirectory)
MODULE_EXPORT(900, "TESTFILTERREPORT", TestFilterReport)
MODULE_EXPORTS_END
#pragma GCC diagnostic pop
MODULE_PROGRAM("TIVOR", aFilterStandInExports, MODULE_NO_IMPORTS)

// fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
