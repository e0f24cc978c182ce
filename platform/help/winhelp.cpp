// WinHelp: a help window that names the file and topic asked for, and the record
// of calls. Programs that used the help window are counted, so that HELP_QUIT
// closes it only when the last one lets it go, as the help program did.
#include <algorithm>
#include <cstdio>
#include <set>

#include "help/help.h"
#include "win/help.h"
#include "win/gdi.h"
#include "win/user.h"

namespace platform::help {
namespace {

// Turns each WinHelp call into a recorded Call and, for commands that show something, a few lines
// of text in one shared window. WinHelp logs the call first, then handles quitting, builds the
// lines and passes them to Show, which stores them in the single HelpState and invalidates the
// window. HelpProc later paints from that same state, so the lines must be stored before a repaint
// is asked for. Destroying the window resets the handle and the set of users, whichever way it was
// closed.
constexpr const char* kClass = "MS_WINHELP";

struct HelpState {
  std::vector<Call> calls;
  HWND window = 0;
  std::set<HWND> users;  // main windows that asked for help and have not quit
  std::string file;
  std::vector<std::string> lines;
};

HelpState& H() {
  static HelpState h;
  return h;
}

// Cuts after the last backslash, slash or colon, so both C:\HELP\APP.HLP and C:APP.HLP give
// APP.HLP. A path that ends in a separator gives an empty string.
std::string BaseName(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

LRESULT CALLBACK HelpProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      int y = 8;
      TEXTMETRIC tm{};
      GetTextMetrics(dc, &tm);
      SetBkMode(dc, TRANSPARENT);
      for (const std::string& line : H().lines) {
        TextOut(dc, 8, y, line.c_str(), int(line.size()));
        y += tm.tmHeight + tm.tmExternalLeading;
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      // The count of users belongs to the window that is going away. Clearing it here makes the
      // next help window start with no users, even when this one was closed by hand rather than by
      // HELP_QUIT.
      if (H().window == hwnd) {
        H().window = 0;
        H().users.clear();
      }
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wp, lp);
  }
}

bool RegisterHelpClass() {
  WNDCLASS wc{};
  // The class outlives the window, so a second help window finds it here; registering the same
  // name twice would fail.
  if (GetClassInfo(0, kClass, &wc)) return true;
  wc = WNDCLASS{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = HelpProc;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  // A class background may be a system colour index plus one, which keeps index 0 distinct from
  // having no brush.
  wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
  wc.lpszClassName = kClass;
  return RegisterClass(&wc) != 0;
}

// Shows the window with these lines, creating it when needed.
bool Show(const std::string& file, std::vector<std::string> lines) {
  HelpState& h = H();
  // A nonzero handle is not enough: it may name a window that no longer exists, so it is checked
  // before reuse.
  if (!h.window || !IsWindow(h.window)) {
    if (!RegisterHelpClass()) return false;
    h.window = CreateWindow(kClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400, 300, 0, 0, 0, nullptr);
    if (!h.window) return false;
  }
  h.file = file;
  h.lines = std::move(lines);
  std::string title = "Windows Help - " + BaseName(file);
  SetWindowText(h.window, title.c_str());
  InvalidateRect(h.window, nullptr, TRUE);
  ShowWindow(h.window, SW_SHOWNORMAL);
  return true;
}

// Reads data as a pointer only for the commands that pass one; for HELP_CONTEXT it is a number and
// must not be followed. A multikey request with key list K and phrase print gives K:print. A null
// pointer gives an empty key.
std::string KeyOf(UINT command, LPARAM data) {
  const char* p = reinterpret_cast<const char*>(data);
  if (command == HELP_MULTIKEY && p) {
    const auto* mk = reinterpret_cast<const MULTIKEYHELP*>(p);
    return std::string(1, char(mk->mkKeylist)) + ":" + reinterpret_cast<const char*>(mk->szKeyphrase);
  }
  if (command == HELP_KEY || command == HELP_PARTIALKEY || command == HELP_COMMAND) return p ? p : "";
  return {};
}

}  // namespace

const std::vector<Call>& Calls() { return H().calls; }
// Forgets the record only; an open help window and its users stay as they are.
void ClearCalls() { H().calls.clear(); }
HWND Window() { return (H().window && IsWindow(H().window)) ? H().window : 0; }
// The stored lines outlive the window, so they are reported only while it exists.
std::vector<std::string> Lines() { return Window() ? H().lines : std::vector<std::string>{}; }

}  // namespace platform::help

using namespace platform::help;

extern "C" {

WINAPI_EXPORT BOOL WINAPI WinHelp(HWND hwndMain, LPCSTR lpszHelpFile, UINT fuCommand, LPARAM dwData) {
  HelpState& h = H();
  std::string file = lpszHelpFile ? lpszHelpFile : "";
  // Help on help needs no file from the caller; the name set here also gets it past the empty name
  // test below.
  if (fuCommand == HELP_HELPONHELP) file = "WINHELP.HLP";
  // Recorded before any test, so a quit or a call without a file is logged too. The key is copied,
  // so the record doesn't depend on the caller's string.
  h.calls.push_back(Call{hwndMain, file, fuCommand, dwData, KeyOf(fuCommand, dwData)});
  const std::string& key = h.calls.back().key;

  if (fuCommand == HELP_QUIT) {
    h.users.erase(hwndMain);
    // With A and B as users, A's quit leaves B and the window stays; B's quit empties the set and
    // destroys it. HelpProc resets the handle during DestroyWindow.
    if (h.users.empty() && Window()) DestroyWindow(h.window);
    return TRUE;
  }
  if (file.empty()) return FALSE;
  std::string upper = BaseName(file);
  // The cast keeps characters above 127 from reaching toupper as negative values, which it does
  // not accept.
  for (char& c : upper) c = char(std::toupper(uint8_t(c)));
  std::vector<std::string> lines{"Help file: " + upper};
  char buf[64];
  switch (fuCommand) {
    case HELP_CONTEXT:
    case HELP_CONTEXTPOPUP:
      // For C:\APP\demo.hlp and context 12 the window shows Help file: DEMO.HLP, then Context: 12,
      // then the closing line.
      std::snprintf(buf, sizeof buf, "Context: %lu", static_cast<unsigned long>(dwData));
      lines.push_back(buf);
      break;
    case HELP_CONTENTS:
    case HELP_HELPONHELP:
      lines.push_back("Contents");
      break;
    case HELP_SETCONTENTS:
      // Only remembers the contents topic: nothing is shown.
      return TRUE;
    case HELP_KEY:
    case HELP_MULTIKEY:
      lines.push_back("Keyword: " + key);
      break;
    case HELP_PARTIALKEY:
      lines.push_back(key.empty() ? std::string("Search") : "Search: " + key);
      break;
    case HELP_COMMAND:
      lines.push_back("Macro: " + key);
      break;
    case HELP_FORCEFILE:
      break;
    case HELP_SETWINPOS:
      return TRUE;
    default:
      // An unknown command is taken back out of the record. This ends the life of the string key
      // refers to, so key must not be used after it.
      h.calls.pop_back();
      return FALSE;
  }
  lines.push_back("This help file is not installed.");
  if (!Show(file, std::move(lines))) return FALSE;
  // Counted only once the window is up. The set holds each main window once, however often it
  // asks, so one HELP_QUIT releases it.
  if (hwndMain) h.users.insert(hwndMain);
  return TRUE;
}
}
