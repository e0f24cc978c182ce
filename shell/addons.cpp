// The add-on manager: the Tools list, loading and starting tools, the Utilities
// popup in the three menu bars, items tools insert, hot keys and events.
#include "shell/addons.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "msgbase/alloc.h"
#include "msgbase/eventlog.h"
#include "msgbase/intl.h"
#include "msgbase/texts.h"
#include "res/addons.h"
#include "session/terminal.h"
#include "shell/shell.h"

namespace {

// Keeps one linked list of tools and of the menu items they insert, and one list of callbacks per
// event. LoadUtilities fills the list from the program's INI file, StartUtilities then loads the
// libraries and keeps those whose Load agrees, and SaveAndUnloadUtilities writes the tools back
// and empties everything. A command id ties a node to its menu entry. Callbacks and items carry
// the instance of their library, and FreeToolLibrary removes them before the library leaves
// memory, so no list or menu refers to code that is gone.
TOOLNODE *lpHead, *lpTail;

// One registered callback. RaiseEvent calls the nodes of an event's list in the order in which
// they were registered.
struct EVENTNODE {
  EVENTNODE* lpNext;
  EVENTPROC lpfnCallback;
  HINSTANCE hOwner;  // the tool that registered it (0: the program)
};
EVENTNODE* alpEvents[EV_COUNT];

// The tool whose code is running now: callbacks it registers belong to it.
HINSTANCE hToolRunning;

const char szToolsSection[] = "Tools";

// Key names as they stand in the INI file, in lower case, with the virtual key each stands for.
// ParseKeyName and FormatKeyName share the table, so a saved key can be read back.
struct KEYNAME {
  const char* lpszName;
  BYTE bVk;
};
const KEYNAME aKeyNames[] = {
    {"f1", 0x70},    {"f2", 0x71},   {"f3", 0x72},   {"f4", 0x73},        {"f5", 0x74},    {"f6", 0x75},
    {"f7", 0x76},    {"f8", 0x77},   {"f9", 0x78},   {"f10", 0x79},       {"f11", 0x7A},   {"f12", 0x7B},
    {"a", 0x41},     {"b", 0x42},    {"c", 0x43},    {"d", 0x44},         {"e", 0x45},     {"f", 0x46},
    {"g", 0x47},     {"h", 0x48},    {"i", 0x49},    {"j", 0x4A},         {"k", 0x4B},     {"l", 0x4C},
    {"m", 0x4D},     {"n", 0x4E},    {"o", 0x4F},    {"p", 0x50},         {"q", 0x51},     {"r", 0x52},
    {"s", 0x53},     {"t", 0x54},    {"u", 0x55},    {"v", 0x56},         {"w", 0x57},     {"x", 0x58},
    {"y", 0x59},     {"z", 0x5A},    {"0", 0x30},    {"1", 0x31},         {"2", 0x32},     {"3", 0x33},
    {"4", 0x34},     {"5", 0x35},    {"6", 0x36},    {"7", 0x37},         {"8", 0x38},     {"9", 0x39},
    {"space", 0x20}, {"esc", 0x1B},  {"tab", 0x09},  {"backspace", 0x08}, {"enter", 0x0D}, {"pause", 0x13},
    {"pgup", 0x21},  {"pgdn", 0x22}, {"end", 0x23},  {"home", 0x24},      {"left", 0x25},  {"up", 0x26},
    {"right", 0x27}, {"down", 0x28}, {"ins", 0x2D},  {"del", 0x2E},       {"num0", 0x60},  {"num1", 0x61},
    {"num2", 0x62},  {"num3", 0x63}, {"num4", 0x64}, {"num5", 0x65},      {"num6", 0x66},  {"num7", 0x67},
    {"num8", 0x68},  {"num9", 0x69}, {"num*", 0x6A}, {"num+", 0x6B},      {"num-", 0x6D},  {"numdel", 0x6E},
    {"num/", 0x6F},
};
static_assert(sizeof aKeyNames / sizeof aKeyNames[0] == 79);

void CopyField(LPSTR lpszOut, size_t cbOut, LPCSTR lpszFrom, size_t cchFrom) {
  if (!cbOut) return;
  // One byte is kept for the end, so longer text is cut instead of overrunning the field.
  size_t n = cchFrom < cbOut - 1 ? cchFrom : cbOut - 1;
  std::memcpy(lpszOut, lpszFrom, n);
  lpszOut[n] = 0;
}
void CopyText(LPSTR lpszOut, size_t cbOut, LPCSTR lpszFrom) {
  CopyField(lpszOut, cbOut, lpszFrom ? lpszFrom : "", lpszFrom ? std::strlen(lpszFrom) : 0);
}

// A box owned by the frame with the exclamation icon; the text takes one argument.
void ToolMessage(HWND hwndOwner, UINT uText, int nHelp, LPCSTR lpszArg, LPCSTR lpszArg2 = nullptr) {
  char text[512];
  std::snprintf(text, sizeof text, LoadText(uText), lpszArg ? lpszArg : "", lpszArg2 ? lpszArg2 : "");
  ShowMessageBox(hwndOwner, nHelp, text, MB_OK | MB_ICONEXCLAMATION);
}

// A tool's entry by its exact name.
template <typename Fn>
Fn ToolEntry(HINSTANCE hLib, LPCSTR lpszName) {
  // A name the library does not export gives a null pointer, which callers test to learn whether
  // the tool offers that entry.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(hLib, lpszName)));
}

// The three menu bars in the order the tools' menu bar numbers name them.
HMENU MenuBarOf(int n) { return n == 0 ? hMenuMessage : n == 1 ? hMenuMain : n == 2 ? hMenuTerminal : 0; }

BOOL ActiveChildMaximised() {
  if (!hwndMDIClient) return FALSE;
  // The high word of this message's result is the maximised flag. It matters because a maximised
  // child adds its own items to the frame's menu bar.
  return HIWORD(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0)) != 0;
}

// The item text: the menu text, and a tab and the key with its letters raised.
void ItemText(LPCSTR lpszMenu, WORD wKey, LPSTR lpszOut, size_t cbOut) {
  CopyText(lpszOut, cbOut, lpszMenu);
  if (!wKey) return;
  char key[40];
  FormatKeyName(wKey, key, sizeof key);
  // The first letter and any letter after a "+" are raised: "ctrl+shift+f5" becomes
  // "Ctrl+Shift+F5".
  BOOL fRaise = TRUE;
  for (char* p = key; *p; ++p) {
    if (fRaise) *p = char(std::toupper((unsigned char)*p));
    fRaise = *p == '+';
  }
  size_t n = std::strlen(lpszOut);
  std::snprintf(lpszOut + n, cbOut - n, "\t%s", key);
}

// The lowest command id no node uses, or 0 when 8000-8100 are all taken. Ids come
// back when their nodes go, so rebuilding the list never runs out.
WORD TakeCommandId() {
  // With 8000 and 8002 in use this gives 8001. The new node must be appended before the next call,
  // or the same id is handed out twice.
  for (WORD id = TOOL_FIRSTID; id <= TOOL_LASTID; ++id) {
    BOOL fUsed = FALSE;
    for (TOOLNODE* p = lpHead; p && !fUsed; p = p->lpNext) fUsed = p->wCommandId == id;
    if (!fUsed) {
      if (id >= wNextToolId) wNextToolId = WORD(id + 1);
      return id;
    }
  }
  return 0;
}
void RecountNextId() {
  // wNextToolId is one above the highest id in use, so it has to be worked out again whenever
  // nodes leave the list.
  WORD w = TOOL_FIRSTID;
  for (TOOLNODE* p = lpHead; p; p = p->lpNext)
    if (p->wCommandId >= w) w = WORD(p->wCommandId + 1);
  wNextToolId = w;
}

// Takes the node out of the list without freeing it; the caller still owns it. A node that is not
// in the list changes nothing.
void Unlink(TOOLNODE* lpNode) {
  TOOLNODE* prev = nullptr;
  for (TOOLNODE* p = lpHead; p; prev = p, p = p->lpNext) {
    if (p != lpNode) continue;
    (prev ? prev->lpNext : lpHead) = p->lpNext;
    if (lpTail == p) lpTail = prev;
    return;
  }
}
void Append(TOOLNODE* lpNode) {
  lpNode->lpNext = nullptr;
  (lpTail ? lpTail->lpNext : lpHead) = lpNode;
  lpTail = lpNode;
}

void RemoveUtilitiesPopup() {
  if (!hMenuUtilities) return;
  for (int n = 0; n < 3; ++n) {
    HMENU hBar = MenuBarOf(n);
    if (!hBar) continue;
    // The same popup hangs in all three bars. RemoveMenu detaches it without destroying it, so it
    // can be destroyed once afterwards. Counting down keeps the positions still to visit valid.
    for (int i = GetMenuItemCount(hBar) - 1; i >= 0; --i)
      if (GetSubMenu(hBar, i) == hMenuUtilities) RemoveMenu(hBar, UINT(i), MF_BYPOSITION);
  }
  DestroyMenu(hMenuUtilities);
  hMenuUtilities = 0;
  if (hwndFrame) DrawMenuBar(hwndFrame);
}

// The inserted items and the event callbacks of a tool whose library goes.
void DropToolInstance(HINSTANCE hLib) {
  if (!hLib) return;
  for (TOOLNODE* p = lpHead; p;) {
    // Fetched now, because the node may be freed before the loop moves on.
    TOOLNODE* next = p->lpNext;
    if (p->wKind == TK_MENUITEM && p->hInstance == hLib) {
      for (int n = 0; n < 3; ++n)
        if (HMENU hBar = MenuBarOf(n)) {
          // The item sits in one of the bar's popups.
          for (int i = GetMenuItemCount(hBar) - 1; i >= 0; --i)
            if (HMENU hPop = GetSubMenu(hBar, i)) RemoveMenu(hPop, p->wCommandId, MF_BYCOMMAND);
        }
      Unlink(p);
      FreeMem(p);
    }
    p = next;
  }
  for (EVENTNODE*& head : alpEvents) {
    // pp points at the link that leads to the node, so the head and later nodes are removed in the
    // same way. After a removal it stays put, since the link already names the next node.
    for (EVENTNODE** pp = &head; *pp;) {
      if ((*pp)->hOwner == hLib) {
        EVENTNODE* dead = *pp;
        *pp = dead->lpNext;
        FreeMem(dead);
      } else {
        pp = &(*pp)->lpNext;
      }
    }
  }
  RecountNextId();
  if (hwndFrame) DrawMenuBar(hwndFrame);
}

// Frees one reference; at the last one the library's items and callbacks go first
// (a check of a tool that is also resident leaves the resident one alone).
void FreeToolLibrary(HINSTANCE hLib) {
  // Values below 32 are no library: 0 for none, load errors, and the 1 with which OpenToolLibrary
  // marks a refusal.
  if (hLib < HINSTANCE(32)) return;
  // The usage count is read before FreeLibrary. At 1 this call unloads the code, so its callbacks
  // must be out of the lists by then.
  if (GetModuleUsage(hLib) <= 1) DropToolInstance(hLib);
  FreeLibrary(hLib);
}

// Steps 1-4 of starting a tool: refused name, file, library, version record.
// Returns the library (32 or more) with its record, or 0 after the message.
HINSTANCE OpenToolLibrary(HWND hwndOwner, LPCSTR lpszPath, LPCSTR lpszShown, LPADDONINFO* lplpInfo) {
  // The base name is compared without regard to case, so the folder does not matter. The result 1
  // differs from 0 so that StartUtilities can drop the tool from the list; callers must therefore
  // test against 32, not against zero.
  if (lstrcmpi(GetFileBaseName(lpszPath), "BILLING.DLL") == 0) {
    ToolMessage(hwndOwner, IDS_TOOLBILLING, 460, lpszShown);
    return HINSTANCE(1);  // refused outright
  }
  OFSTRUCT of;
  // OF_EXIST just tests for the file, so a missing tool and one that will not load get different
  // messages.
  if (OpenFile(lpszPath, &of, OF_EXIST) == HFILE_ERROR) {
    ToolMessage(hwndOwner, IDS_TOOLNOTFOUND, 460, lpszShown);
    return 0;
  }
  HINSTANCE hLib = LoadLibrary(lpszPath);
  if (hLib < HINSTANCE(32)) {
    ToolMessage(hwndOwner, IDS_TOOLCANTLOAD, 461, lpszShown);
    return 0;
  }
  auto lpfnVersion = ToolEntry<ADDONVERSIONPROC>(hLib, "AddonVersion");
  LPADDONINFO lpInfo = nullptr;
  if (lpfnVersion) {
    // The old value is saved and put back because tools can be entered while another is running.
    // Callbacks registered during this call belong to hLib and go with it if the check fails.
    HINSTANCE hSaved = hToolRunning;
    hToolRunning = hLib;
    lpInfo = lpfnVersion();
    hToolRunning = hSaved;
  }
  // Reached both when the entry is missing and when it returns no record.
  if (!lpInfo) {
    ToolMessage(hwndOwner, IDS_TOOLINCOMPATIBLE, 461, lpszShown);
    FreeToolLibrary(hLib);
    return 0;
  }
  if (!VersionAccepted(lpInfo->dwReqVersion, GETTIVORVERSION())) {
    char need[32];
    CopyText(need, sizeof need, EXPANDVERSION(lpInfo->dwReqVersion));
    ToolMessage(hwndOwner, IDS_TOOLNEEDSVERSION, 461, lpszShown, need);
    FreeToolLibrary(hLib);
    return 0;
  }
  *lplpInfo = lpInfo;
  return hLib;
}

void AddMenuToBars() {
  for (int n = 0; n < 3; ++n) {
    HMENU hBar = MenuBarOf(n);
    if (!hBar) continue;
    // The popup goes before the bar's last two items. A maximised child adds its system menu on
    // the left and a button on the right: 9 items become 11, and 11 - 3 = 8 is again the place
    // before those two.
    int nBack = hwndFrame && GetMenu(hwndFrame) == hBar && ActiveChildMaximised() ? 3 : 2;
    int nPos = GetMenuItemCount(hBar) - nBack;
    if (nPos < 0) nPos = 0;
    InsertMenu(hBar, UINT(nPos), MF_BYPOSITION | MF_POPUP, UINT(hMenuUtilities), LoadText(IDS_UTILITIESMENU));
  }
}

}  // namespace

// Set while tools are read or started; StartUtilities then shows one message for all dropped tools
// and clears it.
BOOL fToolDropped;

// ---------------------------------------------------------------- names and paths

LPCSTR GetFileBaseName(LPCSTR lpszPath) {
  // The result points into lpszPath and shares its lifetime. A path that ends in a separator gives
  // an empty name.
  LPCSTR p = lpszPath;
  for (LPCSTR q = lpszPath; *q; ++q)
    if (*q == ':' || *q == '\\' || *q == '/') p = q + 1;
  return p;
}

void ReplaceExtension(LPSTR lpszPath, size_t cbPath, LPCSTR lpszExtension) {
  LPSTR base = const_cast<LPSTR>(GetFileBaseName(lpszPath));
  // The dot is searched in the base name alone, so one in a folder name is left: "C:\A.B\TOOL"
  // gets its extension appended after TOOL.
  if (LPSTR dot = std::strrchr(base, '.')) *dot = 0;
  size_t n = std::strlen(lpszPath);
  if (n < cbPath) std::snprintf(lpszPath + n, cbPath - n, ".%s", lpszExtension);
}

int ParseKeyName(LPCSTR lpszText) {
  // The low byte holds the virtual key, with 0x1000 for Ctrl, 0x2000 for Shift and 0x4000 for Alt.
  // "ctrl+shift+f5" gives 0x3074.
  int nFlags = 0;
  for (;;) {
    if (_strnicmp(lpszText, "shift+", 6) == 0)
      nFlags |= 0x2000, lpszText += 6;
    else if (_strnicmp(lpszText, "ctrl+", 5) == 0)
      nFlags |= 0x1000, lpszText += 5;
    else if (_strnicmp(lpszText, "alt+", 4) == 0)
      nFlags |= 0x4000, lpszText += 4;
    else
      break;
  }
  // Modifiers are accepted in any order and case, but the key name has to match exactly: "Ctrl+f5"
  // is found, "Ctrl+F5" gives -1.
  for (const KEYNAME& k : aKeyNames)
    if (std::strcmp(k.lpszName, lpszText) == 0) return nFlags | k.bVk;
  return -1;
}

void FormatKeyName(WORD wKey, LPSTR lpszOut, size_t cbOut) {
  LPCSTR lpszName = nullptr;
  for (const KEYNAME& k : aKeyNames)
    if (k.bVk == LOBYTE(wKey)) lpszName = k.lpszName;
  if (!lpszName) {
    CopyText(lpszOut, cbOut, LoadText(IDS_KEYUNKNOWN));
    return;
  }
  // The modifiers are written in a fixed order and with the spelling ParseKeyName reads, so 0x3074
  // becomes "ctrl+shift+f5".
  std::snprintf(lpszOut, cbOut, "%s%s%s%s", wKey & 0x4000 ? "alt+" : "", wKey & 0x1000 ? "ctrl+" : "",
                wKey & 0x2000 ? "shift+" : "", lpszName);
}

void MakeMenuMnemonic(LPCSTR lpszFileName, LPCSTR lpszUsed, LPSTR lpszOut, size_t cbOut) {
  char stem[40];
  CopyText(stem, sizeof stem, GetFileBaseName(lpszFileName));
  if (char* dot = std::strchr(stem, '.')) *dot = 0;
  size_t o = 0;
  BOOL fPlaced = FALSE;
  // Each round may add "&" and a character, and the zero needs a place too, hence the 2.
  for (size_t i = 0; stem[i] && o + 2 < cbOut; ++i) {
    char c = i ? char(std::tolower((unsigned char)stem[i])) : stem[i];
    // The first letter or digit not in lpszUsed gets the "&". For TOOLS.DLL with "t" taken the
    // result is "T&ools"; if all are taken there is no mnemonic. lpszUsed must be in lower case.
    if (!fPlaced && std::isalnum((unsigned char)c) && !std::strchr(lpszUsed, std::tolower((unsigned char)c))) {
      lpszOut[o++] = '&';
      fPlaced = TRUE;
    }
    lpszOut[o++] = c;
  }
  if (cbOut) lpszOut[o < cbOut ? o : cbOut - 1] = 0;
}

// Splits a value of the form path,"menu text",key,help. The path buffer must hold 80 bytes, the
// menu text 40 and the help text 160. FALSE means that there was no path.
BOOL SplitToolValue(LPCSTR v, LPSTR lpszPath, LPSTR lpszMenu, LPSTR lpszKey, size_t cbKey, LPSTR lpszHelp) {
  LPCSTR p = v;
  while (*p && *p != ',' && *p != ' ') ++p;
  CopyField(lpszPath, 80, v, size_t(p - v));
  if (*p == ',') ++p;
  while (*p == ' ') ++p;
  if (*p == '"') ++p;
  // The menu text runs to the closing quote, so it may contain commas.
  LPCSTR m = p;
  while (*p && *p != '"') ++p;
  CopyField(lpszMenu, 40, m, size_t(p - m));
  if (*p == '"') ++p;
  if (*p == ',') ++p;
  while (*p == ' ') ++p;
  LPCSTR k = p;
  while (*p && *p != ',') ++p;
  CopyField(lpszKey, cbKey, k, size_t(p - k));
  if (*p == ',') ++p;
  while (*p == ' ') ++p;
  // The help text is the rest of the value, commas included, which is why it stands last.
  CopyText(lpszHelp, 160, p);
  return lpszPath[0] != 0;
}

BOOL VersionAccepted(DWORD dwRequired, DWORD dwHave) {
  // Compares bits 16 to 23 first and the low word when they are equal; the top byte is ignored. A
  // need of 0x00020005 is met by 0x00020010, one of 0x00030000 is not met by 0x0002FFFF.
  BYTE bNeed = BYTE(dwRequired >> 16), bHave = BYTE(dwHave >> 16);
  return bNeed < bHave || (bNeed == bHave && LOWORD(dwRequired) <= LOWORD(dwHave));
}

// ---------------------------------------------------------------- the list

TOOLNODE* FirstToolNode() { return lpHead; }

BOOL AddToolNode(LPCSTR lpszPath, LPCSTR lpszMenu, WORD wKey, LPCSTR lpszHelp) {
  auto* lpNode = static_cast<TOOLNODE*>(AllocMem(sizeof(TOOLNODE)));
  if (!lpNode) return FALSE;
  // Node and id are secured before any menu is touched, so a failure leaves no empty popup behind.
  WORD wId = TakeCommandId();
  if (!wId) {
    FreeMem(lpNode);
    return FALSE;
  }
  // The first tool brings the Utilities popup into being, and RemoveToolNode takes it away with
  // the last.
  if (!hMenuUtilities) {
    hMenuUtilities = CreateMenu();
    AddMenuToBars();
  }
  lpNode->wKind = TK_TOOL;
  CopyText(lpNode->szPath, sizeof lpNode->szPath, lpszPath);
  CopyText(lpNode->szMenuText, sizeof lpNode->szMenuText, lpszMenu);
  CopyText(lpNode->szHelpText, sizeof lpNode->szHelpText, lpszHelp);
  lpNode->wKey = wKey;
  lpNode->wCommandId = wId;
  Append(lpNode);
  char item[80];
  ItemText(lpNode->szMenuText, wKey, item, sizeof item);
  AppendMenu(hMenuUtilities, MF_STRING, wId, item);
  return TRUE;
}

void RemoveToolNode(TOOLNODE* lpNode) {
  Unlink(lpNode);
  if (lpNode->wKind == TK_TOOL) {
    if (hMenuUtilities) DeleteMenu(hMenuUtilities, lpNode->wCommandId, MF_BYCOMMAND);
    // If this was the last reference, the items and callbacks the tool added are removed here as
    // well.
    if (lpNode->hInstance >= HINSTANCE(32)) FreeToolLibrary(lpNode->hInstance);
  }
  FreeMem(lpNode);
  RecountNextId();
  BOOL fTools = FALSE;
  // Inserted items live in other popups, so they do not keep the Utilities popup alive.
  for (TOOLNODE* p = lpHead; p && !fTools; p = p->lpNext) fTools = p->wKind == TK_TOOL;
  if (!fTools) RemoveUtilitiesPopup();
}

void LoadUtilities() {
  // Reading stops at the first missing number: with tool1 and tool3 but no tool2, tool3 is not
  // read.
  for (int n = 1;; ++n) {
    char key[16], value[281];
    std::snprintf(key, sizeof key, "tool%d", n);
    // The default is a text no real entry is expected to have, which tells a missing key from one
    // with an empty value.
    GetPrivateProfileString(szToolsSection, key, "\x7F", value, sizeof value, szIniFile);
    if (std::strcmp(value, "\x7F") == 0) break;
    char path[80], menu[40], keyText[20], help[160];
    if (!SplitToolValue(value, path, menu, keyText, sizeof keyText, help)) {
      fToolDropped = TRUE;  // a value without a path cannot be kept
      continue;
    }
    int nKey = keyText[0] ? ParseKeyName(keyText) : 0;
    // An unknown key name becomes 0, so the tool is kept but has no hot key.
    if (!AddToolNode(path, menu, WORD(nKey < 0 ? 0 : nKey), help)) {
      CloseSplash();
      ToolMessage(hwndFrame, IDS_TOOLNOMEMORY, 459, GetFileBaseName(path));
      fToolDropped = TRUE;
      break;
    }
  }
}

void StartUtilities() {
  // Each pass starts from the head: a tool dropped takes its inserted items along.
  for (;;) {
    TOOLNODE* p = lpHead;
    while (p && (p->wKind != TK_TOOL || p->fStarted)) p = p->lpNext;
    if (!p) break;
    // Marked before it is tried, so a tool that fails and stays in the list is not picked again
    // and the loop ends.
    p->fStarted = TRUE;
    LPADDONINFO lpInfo = nullptr;
    LPCSTR lpszShown = GetFileBaseName(p->szPath);
    // A result of 0 means that the message has been shown. The node stays in the list, and
    // RunUtility tries the file again when the tool is chosen.
    HINSTANCE hLib = OpenToolLibrary(hwndFrame, p->szPath, lpszShown, &lpInfo);
    if (hLib == HINSTANCE(1)) {
      RemoveToolNode(p);
      fToolDropped = TRUE;
    } else if (hLib) {
      auto lpfnLoad = ToolEntry<ADDONLOADPROC>(hLib, "Load");
      if (!lpfnLoad) {
        FreeToolLibrary(hLib);  // run on demand
      } else {
        // Set before Load runs: GETUTILITYMENUID finds a tool by this field, and RemoveToolNode
        // needs it to free the library when Load declines.
        p->hInstance = hLib;
        HINSTANCE hSaved = hToolRunning;
        hToolRunning = hLib;
        BOOL fStay = lpfnLoad(hwndFrame);
        hToolRunning = hSaved;
        if (!fStay) {
          ToolMessage(hwndFrame, IDS_TOOLFAILEDSTART, 505, lpszShown);
          RemoveToolNode(p);  // frees the library
          fToolDropped = TRUE;
        }
      }
    }
  }
  if (hwndFrame) DrawMenuBar(hwndFrame);
  if (fToolDropped) {
    fToolDropped = FALSE;
    ShowMessageBox(hwndFrame, 458, LoadText(IDS_TOOLSDROPPED), MB_OK | MB_ICONEXCLAMATION);
  }
}

void SaveAndUnloadUtilities() {
  // A null key deletes the whole section, so no entry with a higher number survives from a longer
  // list.
  WritePrivateProfileString(szToolsSection, nullptr, nullptr, szIniFile);
  int n = 0;
  // Takes the head anew in each round, because freeing a library can remove further nodes from the
  // list.
  while (TOOLNODE* p = lpHead) {
    Unlink(p);
    if (p->wKind == TK_TOOL) {
      if (p->hInstance >= HINSTANCE(32))
        if (auto lpfnUnload = ToolEntry<ADDONUNLOADPROC>(p->hInstance, "Unload")) {
          HINSTANCE hSaved = hToolRunning;
          hToolRunning = p->hInstance;
          lpfnUnload(0);
          hToolRunning = hSaved;
        }
      char key[16], value[400], keyText[40] = "";
      if (p->wKey) FormatKeyName(p->wKey, keyText, sizeof keyText);
      // Numbers are given out without gaps, as LoadUtilities stops at the first one missing.
      // Inserted items are not saved; their tools add them again.
      std::snprintf(key, sizeof key, "tool%d", ++n);
      std::snprintf(value, sizeof value, "%s,\"%s\",%s,%s", p->szPath, p->szMenuText, keyText, p->szHelpText);
      WritePrivateProfileString(szToolsSection, key, value, szIniFile);
      if (hMenuUtilities) DeleteMenu(hMenuUtilities, p->wCommandId, MF_BYCOMMAND);
      if (p->hInstance >= HINSTANCE(32)) FreeToolLibrary(p->hInstance);
    } else {
      for (int b = 0; b < 3; ++b)
        if (HMENU hBar = MenuBarOf(b))
          for (int i = GetMenuItemCount(hBar) - 1; i >= 0; --i)
            if (HMENU hPop = GetSubMenu(hBar, i)) RemoveMenu(hPop, p->wCommandId, MF_BYCOMMAND);
    }
    FreeMem(p);
  }
  lpHead = lpTail = nullptr;
  wNextToolId = TOOL_FIRSTID;
  RemoveUtilitiesPopup();
}

BOOL RunUtility(TOOLNODE* lpNode) {
  HINSTANCE hLib = lpNode->hInstance;
  BOOL fLoaded = FALSE;
  LPCSTR lpszShown = GetFileBaseName(lpNode->szPath);
  // A tool without Load, or one that could not be started earlier, is loaded for this run alone.
  if (hLib < HINSTANCE(32)) {
    if (lpNode->wKind != TK_TOOL) return FALSE;  // an item whose tool is gone
    OFSTRUCT of;
    if (OpenFile(lpNode->szPath, &of, OF_EXIST) == HFILE_ERROR) {
      ToolMessage(hwndFrame, IDS_TOOLRUNNOTFOUND, 460, lpszShown);
      return FALSE;
    }
    hLib = LoadLibrary(lpNode->szPath);
    if (hLib < HINSTANCE(32)) {
      ToolMessage(hwndFrame, IDS_TOOLRUNCANTLOAD, 461, lpszShown);
      return FALSE;
    }
    fLoaded = TRUE;
  }
  BOOL fRan = FALSE;
  HINSTANCE hSaved = hToolRunning;
  // Set for the whole call, so that what Exec or Command registers is removed together with the
  // library.
  hToolRunning = hLib;
  // An inserted item goes to the library's Command with its id, a tool's own entry to Exec.
  if (lpNode->wKind == TK_MENUITEM) {
    WORD wId = lpNode->wCommandId;
    if (auto lpfn = ToolEntry<ADDONCOMMANDPROC>(hLib, "Command")) {
      lpfn(hwndFrame, wId);
      fRan = TRUE;
    } else {
      char name[80];
      GetModuleFileName(hLib, name, sizeof name);
      ToolMessage(hwndFrame, IDS_TOOLNOCOMMAND, 576, GetFileBaseName(name));
    }
  } else if (auto lpfn = ToolEntry<ADDONEXECPROC>(hLib, "Exec")) {
    lpfn(hwndFrame);
    fRan = TRUE;
  } else {
    ToolMessage(hwndFrame, IDS_TOOLNOEXEC, 462, lpszShown);
  }
  hToolRunning = hSaved;
  // Matches the load above. Unless something else holds the library, items and callbacks added
  // during the run disappear now.
  if (fLoaded) FreeToolLibrary(hLib);  // lpNode may be gone only if it was an item of hLib
  return fRan;
}

BOOL RunToolCommand(WORD wId) {
  for (TOOLNODE* p = lpHead; p; p = p->lpNext)
    if (p->wCommandId == wId) return RunUtility(p);
  return FALSE;
}

BOOL HandleToolHotKey(HWND, const MSG* lpMsg) {
  if (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN) return FALSE;
  if (hwndActiveChild) {
    char cls[40] = "";
    GetClassName(hwndActiveChild, cls, sizeof cls);
    // While a terminal window is active the hot keys are off and the key takes its normal way.
    if (lstrcmpi(cls, TERMINAL_CLASS) == 0) return FALSE;
  }
  // Builds the same layout as ParseKeyName, so the two can be compared directly: F5 with Ctrl and
  // Shift is 0x74 + 0x1000 + 0x2000 = 0x3074.
  WORD wKey = WORD(LOBYTE(lpMsg->wParam));
  if (GetKeyState(VK_CONTROL) < 0) wKey |= 0x1000;
  if (GetKeyState(VK_SHIFT) < 0) wKey |= 0x2000;
  // Bit 29 of a key message's lParam is set while Alt is down.
  if (lpMsg->lParam & 0x20000000) wKey |= 0x4000;
  for (TOOLNODE* p = lpHead; p; p = p->lpNext)
    if (p->wKey && p->wKey == wKey) {
      RunUtility(p);
      // The key counts as used even if the tool could not run, as the user has then seen a
      // message.
      return TRUE;
    }
  return FALSE;
}

BOOL CheckAddonLibrary(HWND hwndOwner, LPSTR lpszDescription, size_t cbDescription, LPCSTR lpszPath) {
  LPADDONINFO lpInfo = nullptr;
  HINSTANCE hLib = OpenToolLibrary(hwndOwner, lpszPath, lpszPath, &lpInfo);
  if (hLib < HINSTANCE(32)) return FALSE;
  // The record lies in the library's memory, so the text is copied before the library is freed.
  // The length is limited to the field in case it has no end mark.
  CopyField(lpszDescription, cbDescription, lpInfo->szDescription,
            strnlen(lpInfo->szDescription, sizeof lpInfo->szDescription));
  FreeToolLibrary(hLib);
  return TRUE;
}

BOOL FindToolByFileName(LPCSTR lpszFileName, TOOLRECORD* lpOut) {
  for (TOOLNODE* p = lpHead; p; p = p->lpNext) {
    if (p->wKind != TK_TOOL || lstrcmpi(GetFileBaseName(p->szPath), lpszFileName) != 0) continue;
    // The caller gets copies, which stay valid when the node is removed later.
    CopyText(lpOut->szPath, sizeof lpOut->szPath, p->szPath);
    CopyText(lpOut->szMenuText, sizeof lpOut->szMenuText, p->szMenuText);
    CopyText(lpOut->szHelpText, sizeof lpOut->szHelpText, p->szHelpText);
    lpOut->hInstance = p->hInstance;
    lpOut->wKey = p->wKey;
    lpOut->wCommandId = p->wCommandId;
    return TRUE;
  }
  return FALSE;
}

BOOL GetToolHelpText(WORD wId, LPSTR lpszOut, size_t cbOut) {
  for (TOOLNODE* p = lpHead; p; p = p->lpNext)
    if (p->wCommandId == wId) {
      CopyText(lpszOut, cbOut, p->szHelpText);
      return TRUE;
    }
  return FALSE;
}

// ---------------------------------------------------------------- events

BOOL RaiseEvent(int nEvent, LPARAM lParam1, LPARAM lParam2) {
  if (nEvent < 0 || nEvent >= EV_COUNT) return TRUE;
  for (EVENTNODE* p = alpEvents[nEvent]; p;) {
    EVENTNODE* next = p->lpNext;  // a callback may unregister itself
    // The first callback to return FALSE ends the round, and the callbacks after it are not
    // called. With no callbacks, or an unknown event number, the result is TRUE.
    if (!p->lpfnCallback(WORD(nEvent), lParam1, lParam2)) return FALSE;
    p = next;
  }
  return TRUE;
}

int CountEventCallbacks(int nEvent) {
  int n = 0;
  if (nEvent >= 0 && nEvent < EV_COUNT)
    for (EVENTNODE* p = alpEvents[nEvent]; p; p = p->lpNext) ++n;
  return n;
}

extern "C" {

BOOL WINAPI REGISTEREVENT(int nEvent, EVENTPROC lpfnCallback) {
  if (nEvent < 0 || nEvent >= EV_COUNT || !lpfnCallback) return FALSE;
  auto* lpNode = static_cast<EVENTNODE*>(AllocMem(sizeof(EVENTNODE)));
  if (!lpNode) return FALSE;
  lpNode->lpfnCallback = lpfnCallback;
  // Ties the callback to the tool now running, so DropToolInstance can remove it. Outside a tool
  // call this is 0 and the callback stays until it is unregistered.
  lpNode->hOwner = hToolRunning;
  // Appended at the end. The same callback may be registered twice; it then runs twice and needs
  // two UNREGISTEREVENT calls.
  EVENTNODE** pp = &alpEvents[nEvent];
  while (*pp) pp = &(*pp)->lpNext;
  *pp = lpNode;
  return TRUE;
}

BOOL WINAPI UNREGISTEREVENT(int nEvent, EVENTPROC lpfnCallback) {
  if (nEvent < 0 || nEvent >= EV_COUNT) return FALSE;
  for (EVENTNODE** pp = &alpEvents[nEvent]; *pp; pp = &(*pp)->lpNext)
    if ((*pp)->lpfnCallback == lpfnCallback) {
      EVENTNODE* dead = *pp;
      *pp = dead->lpNext;
      FreeMem(dead);
      return TRUE;
    }
  return FALSE;
}

// ---------------------------------------------------------------- menu exports

WORD WINAPI INSERTTIVORMENU(LPMENUINSERT lpInsert) {
  HMENU hBar = MenuBarOf(lpInsert->bMenuBar);
  if (lpInsert->bMenuBar > 2 || !hBar) return 0;
  int nPopup = lpInsert->bPopup;
  // A maximised child puts its system menu first in the frame's bar, which moves the tool's popup
  // one place to the right.
  if (hwndFrame && GetMenu(hwndFrame) == hBar && ActiveChildMaximised()) ++nPopup;
  HMENU hPopup = GetSubMenu(hBar, nPopup);
  if (!hPopup) return 0;
  auto* lpNode = static_cast<TOOLNODE*>(AllocMem(sizeof(TOOLNODE)));
  if (!lpNode) return 0;
  // The id is taken before the menu changes, so running out of ids leaves the menu as it was.
  WORD wId = TakeCommandId();
  if (!wId) {
    FreeMem(lpNode);
    return 0;
  }
  lpNode->wKind = TK_MENUITEM;
  CopyText(lpNode->szMenuText, sizeof lpNode->szMenuText, lpInsert->lpszText);
  CopyText(lpNode->szHelpText, sizeof lpNode->szHelpText, lpInsert->lpszHelp);
  // This links the item to its library: RunUtility calls Command there, and DropToolInstance
  // removes the item with it.
  lpNode->hInstance = lpInsert->hInstance;
  lpNode->wKey = lpInsert->wKey;
  lpNode->wCommandId = wId;
  lpNode->fStarted = TRUE;
  Append(lpNode);
  char item[80];
  ItemText(lpNode->szMenuText, lpNode->wKey, item, sizeof item);
  InsertMenu(hPopup, lpInsert->wPosition, MF_BYPOSITION | MF_STRING, wId, item);
  if (hwndFrame) DrawMenuBar(hwndFrame);
  // Handed back because DELETETIVORMENU needs both the popup and the id to remove the item.
  lpInsert->hPopup = hPopup;
  lpInsert->wCommandId = wId;
  return wId;
}

int WINAPI DELETETIVORMENU(HMENU hMenu, WORD wCommandId) {
  for (TOOLNODE* p = lpHead; p; p = p->lpNext)
    if (p->wCommandId == wCommandId && p->wKind == TK_MENUITEM) {
      Unlink(p);
      FreeMem(p);
      RecountNextId();
      break;
    }
  RemoveMenu(hMenu, wCommandId, MF_BYCOMMAND);
  if (hwndFrame) DrawMenuBar(hwndFrame);
  return 0;
}

int WINAPI GETUTILITYMENUID(HINSTANCE hInstance) {
  // The first match in list order is the tool's own node when it is resident, since its items are
  // added later. A tool loaded for a single run has no instance in its node.
  for (TOOLNODE* p = lpHead; p; p = p->lpNext)
    if (p->hInstance == hInstance) return p->wCommandId;
  return -1;
}

HTOOL WINAPI ENUMALLTOOLS(HTOOL hPrevious, LPTOOLINFO lpInfo) {
  // The handle is the node itself, and null starts at the head. It must still be in the list when
  // it is passed back.
  TOOLNODE* p = hPrevious ? hPrevious->lpNext : lpHead;
  while (p && p->wKind != TK_TOOL) p = p->lpNext;
  if (!p) return nullptr;
  HINSTANCE hLib = p->hInstance;
  BOOL fLoaded = FALSE;
  if (hLib < HINSTANCE(32)) {
    hLib = LoadLibrary(p->szPath);
    // The node is returned even so, because null would end the caller's enumeration before the
    // remaining tools.
    if (hLib < HINSTANCE(32)) return p;  // the record stays untouched
    fLoaded = TRUE;
  }
  auto lpfnVersion = ToolEntry<ADDONVERSIONPROC>(hLib, "AddonVersion");
  LPADDONINFO lpAddon = lpfnVersion ? lpfnVersion() : nullptr;
  if (lpAddon) {
    lpInfo->dwFlags = lpAddon->dwFlags;
    LPCSTR base = p->szPath;
    for (LPCSTR q = p->szPath; *q; ++q)
      if (*q == ':' || *q == '\\') base = q + 1;
    // The file name is cut at the first blank and copied without its folder.
    size_t n = 0;
    while (base[n] && base[n] != ' ') ++n;
    CopyField(lpInfo->szFileName, sizeof lpInfo->szFileName, base, n);
    CopyField(lpInfo->szName, sizeof lpInfo->szName, lpAddon->szName, strnlen(lpAddon->szName, sizeof lpAddon->szName));
    CopyField(lpInfo->szDescription, sizeof lpInfo->szDescription, lpAddon->szDescription,
              strnlen(lpAddon->szDescription, sizeof lpAddon->szDescription));
  } else {
    lpInfo->dwFlags = 0;
  }
  // The fields were copied above, so the library's record is no longer needed.
  if (fLoaded) FreeToolLibrary(hLib);
  return p;
}

}  // extern "C"
