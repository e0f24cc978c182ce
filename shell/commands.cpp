// The command table: every command of the menus and keys, with the window that
// runs it. A window's code fills its row with SetCommandHandler; a row still empty
// tells the user which window is not built yet.
#include "shell/shell.h"

#include <cstdio>

#include "res/shell.h"

namespace {

// Rows stay private to the unnamed namespace and no pointer to one leaves this file, so other code
// reaches them by command id through the functions below.
struct COMMANDROW {
  // Must be unique: FindRow stops at the first match, so a second row with the same id would never
  // get a handler, yet GetCommandIds would still list it.
  WORD wId;
  LPCSTR lpszWindow;  // the window that runs it; 0: the shell runs it itself
  // Null in every row at start; SetCommandHandler fills it.
  COMMANDHANDLER lpfn;
};

// The names are the ones the user sees in the menus.
COMMANDROW aCommands[] = {
    {2000, "Connect", nullptr},
    {2002, "Vab Settings", nullptr},
    {2010, "Conference List", nullptr},
    {2041, "Lists", nullptr},
    {2042, "Print Setup", nullptr},
    {2044, "Address Book", nullptr},
    {2046, "Modem Settings", nullptr},
    {2047, "Terminal", nullptr},
    {2051, "Mail", nullptr},
    {2055, "Terminal Settings", nullptr},
    {2058, "Default Purge Options", nullptr},
    {2059, "Purge Settings", nullptr},
    {2068, "Export", nullptr},
    {2070, "Font Settings", nullptr},
    {2071, "Find", nullptr},
    {2076, "Signature Editor", nullptr},
    {2087, "Resume List", nullptr},
    {2090, "Join Host Conference", nullptr},
    {2092, "Utilities Settings", nullptr},
    {2100, "Display Settings", nullptr},
    {2105, "Colour Settings", nullptr},
    {2110, "Fax", nullptr},
    {2112, "Directories", nullptr},
    {2113, "Import", nullptr},
    {2114, "Connect", nullptr},
    {2115, "Upload Mail File", nullptr},
    {2116, "Download Mail File", nullptr},
    {2117, "Send File", nullptr},
    {2118, "Mail Directory", nullptr},
    {2122, "Erase Mail File", nullptr},
    {2127, "Script", nullptr},
    {2132, "Join Usenet Newsgroup", nullptr},
    {2137, "Vab Index", nullptr},
    {2140, "Connect", nullptr},
    {2142, "Check and Repair", nullptr},
    {2144, "Event Log", nullptr},
    {2146, "Create Local Topic", nullptr},
    {2149, "Vab Help Contents", nullptr},
    {2150, "Configure Toolbar", nullptr},
    {2151, "Page Setup", nullptr},
    {2153, "Communication Settings", nullptr},
    {2154, "Usenet Settings", nullptr},
    {2158, "Export File", nullptr},
    {2159, "Rename Mail File", nullptr},
    // Commands of the windows themselves: offered to the active window first.
    {2028, "Print", nullptr},
    {2174, "Conference List", nullptr},
    {2173, "Conference List", nullptr},
    {9004, "Conference List", nullptr},
    {2169, "Conference List", nullptr},
    {9005, "Conference List", nullptr},
    {2171, "Conference List", nullptr},
    {2172, "Conference List", nullptr},
    {2086, "File List", nullptr},
    {2101, "Message", nullptr},
    {2128, "Message", nullptr},
    {2111, "Message", nullptr},
    {9011, "Message", nullptr},
    {2050, "Message", nullptr},
    {2148, "Participants", nullptr},
    {2023, "Message", nullptr},
    {2029, "Message", nullptr},
    {2026, "Say", nullptr},
    {2027, "Comment", nullptr},
    {2085, "Copy Message", nullptr},
    {2152, "Forward", nullptr},
    {2161, "UUDecode", nullptr},
    {2049, "Message", nullptr},
    {2164, "Message", nullptr},
    {2072, "Message", nullptr},
    {2060, "Message", nullptr},
    {2095, "Message", nullptr},
    {2139, "Message", nullptr},
    {2097, "Message", nullptr},
    {2108, "Message", nullptr},
    {2075, "Address Book", nullptr},
    {2133, "Resume", nullptr},
    {2024, "Message", nullptr},
    {2025, "Message", nullptr},
    {2035, "Editor", nullptr},
    {2036, "Editor", nullptr},
    {2022, "Editor", nullptr},
    {2037, "Editor", nullptr},
    {2038, "Editor", nullptr},
    {2053, "Editor", nullptr},
    {2081, "Editor", nullptr},
    {2129, "Editor", nullptr},
    {2179, "Editor", nullptr},
    {2057, "Terminal", nullptr},
    {2056, "Terminal", nullptr},
    {2104, "Terminal", nullptr},
    {2138, "Terminal", nullptr},
    {2123, "Terminal", nullptr},
    {2124, "Terminal", nullptr},
    {2102, "Terminal", nullptr},
    {2103, "Terminal", nullptr},
    {2012, nullptr, nullptr},
    {2014, nullptr, nullptr},
    {2016, nullptr, nullptr},
    {2018, nullptr, nullptr},
    {2020, nullptr, nullptr},
    // The shell's own commands.
    {2001, nullptr, nullptr},
    {2003, nullptr, nullptr},
    {2004, nullptr, nullptr},
    {2005, nullptr, nullptr},
    {2006, nullptr, nullptr},
    {2007, nullptr, nullptr},
    {2008, nullptr, nullptr},
    {2009, nullptr, nullptr},
    {2013, nullptr, nullptr},
    {2015, nullptr, nullptr},
    {2017, nullptr, nullptr},
    {2019, nullptr, nullptr},
    {2021, nullptr, nullptr},
    {2040, nullptr, nullptr},
    {2062, nullptr, nullptr},
    {2063, nullptr, nullptr},
    {2069, nullptr, nullptr},
    {2077, nullptr, nullptr},
    {2078, nullptr, nullptr},
    {2079, nullptr, nullptr},
    {2106, nullptr, nullptr},
    {2107, nullptr, nullptr},
    {2134, nullptr, nullptr},
    {2135, nullptr, nullptr},
    {2136, nullptr, nullptr},
    {2147, nullptr, nullptr},
    {2156, nullptr, nullptr},
    {2157, nullptr, nullptr},
    {9002, nullptr, nullptr},
};

// Searches from the top, so row order does not matter to a lookup. The result points into
// aCommands itself: a write through it changes the table.
COMMANDROW* FindRow(WORD wId) {
  for (COMMANDROW& r : aCommands)
    if (r.wId == wId) return &r;
  // An unknown id is an ordinary result, so callers must test for null before using the row.
  return nullptr;
}

}  // namespace

// Replaces whatever handler the row held; a null lpfn empties the row again. The table never
// grows: an id without a row gives FALSE and changes nothing, so a new command needs its row in
// aCommands first.
BOOL SetCommandHandler(WORD idCommand, COMMANDHANDLER lpfn) {
  COMMANDROW* r = FindRow(idCommand);
  if (!r) return FALSE;
  r->lpfn = lpfn;
  return TRUE;
}

// Null has two meanings here: the id is not in the table, or its row has no handler yet.
COMMANDHANDLER GetCommandHandler(WORD idCommand) {
  COMMANDROW* r = FindRow(idCommand);
  return r ? r->lpfn : nullptr;
}

// Null for an unknown id and also for a row without a window name, such as 2001. ShowNotBuilt
// accepts that null.
LPCSTR GetCommandWindowName(WORD idCommand) {
  COMMANDROW* r = FindRow(idCommand);
  return r ? r->lpszWindow : nullptr;
}

// Copies ids in table order until nMax are written: with nMax 3 the caller gets 2000, 2002 and
// 2010. The result is the number written, not the table size, so a result equal to nMax can mean
// the list was cut. With nMax 0 or less, lpIds is not touched.
int GetCommandIds(WORD* lpIds, int nMax) {
  int n = 0;
  for (const COMMANDROW& r : aCommands)
    if (n < nMax) lpIds[n++] = r.wId;
  return n;
}

LRESULT ShowNotBuilt(HWND hwndOwner, LPCSTR lpszWindow) {
  char text[200];
  // The loaded text is the format string and gets one string argument, so IDS_NOTBUILT may hold
  // one %s at most and no other conversion. A longer result is cut at 199 characters and still
  // ends in a zero.
  std::snprintf(text, sizeof text, LoadText(IDS_NOTBUILT), lpszWindow ? lpszWindow : "?");
  ShowMessageBox(hwndOwner, 0, text, MB_OK | MB_ICONINFORMATION);
  return 1;
}
