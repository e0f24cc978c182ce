// The Program Manager stand-in: a hidden window that answers DDE for the
// service and topic PROGMAN, keeps its groups in PROGMAN.INI and one group file
// each in the Windows folder, and writes a freedesktop launcher for each item
// into the folder the platform configuration names ([progman] desktop=).
#include "dde/progman.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <dde.h>

#include "core/config.h"
#include "dos/dos.h"

namespace platform::dde {
namespace {

constexpr const char* kClass = "Progman";

struct Item {
  // command is the whole command line, arguments included; index picks the icon within the file
  // icon.
  std::string title, command, icon, dir;
  int index = 0;
};
struct Group {
  std::string name, file;  // file: DOS path of the group file
  int showCmd = SW_SHOWNORMAL;
  std::vector<Item> items;
};

struct State {
  HWND window = 0;
  std::vector<Group> groups;
  // An index into groups, or -1 for none. AddItem, ReplaceItem and DeleteItem work on this group
  // and fail without it.
  int active = -1;
  int replaceAt = -1;  // where ReplaceItem left a gap
  std::vector<std::string> log;
  // silent is tested first, so it wins when both are set.
  bool refuse = false, silent = false;
};
State& St() {
  static State s;
  return s;
}

std::string Upper(std::string s) {
  // The cast matters: toupper is undefined for the negative values a plain char can hold for
  // accented letters.
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}
bool Same(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

std::string IniPath() { return dos::WindowsDir() + "\\PROGMAN.INI"; }

// A missing key and an empty value both come back as an empty string. Load relies on this to find
// the end of the group list.
std::string GetIni(const std::string& file, const char* section, const std::string& key) {
  char buf[512];
  GetPrivateProfileString(section, key.c_str(), "", buf, sizeof buf, file.c_str());
  return buf;
}
void SetIni(const std::string& file, const char* section, const std::string& key, const std::string& value) {
  WritePrivateProfileString(section, key.c_str(), value.c_str(), file.c_str());
}

// Builds an 8.3 name from the letters and digits of the group's name: "Main Tools 95" gives
// MAINTOOL.GRP. If another group has that file, the base is cut to six characters to leave room
// for a number, giving MAINTO1.GRP, then MAINTO2.GRP.
std::string FileNameFor(const std::string& group) {
  std::string base;
  for (char c : group)
    if (std::isalnum(uint8_t(c)) && base.size() < 8) base += char(std::toupper(uint8_t(c)));
  if (base.empty()) base = "GROUP";
  std::string path = dos::WindowsDir() + "\\" + base + ".GRP";
  for (int n = 1; n < 100; ++n) {
    bool taken = false;
    for (const Group& g : St().groups) taken |= Same(g.file, path);
    if (!taken) break;
    path = dos::WindowsDir() + "\\" + base.substr(0, 6) + std::to_string(n) + ".GRP";
  }
  return path;
}

// ---- freedesktop launchers ----

std::string DesktopFolder() { return config::Get("progman", "desktop"); }

// Letters and digits are lowered and everything else becomes '-', so a slash in a title cannot
// change the folder: "My App!" gives "my-app-".
std::string Safe(const std::string& s) {
  std::string out;
  for (char c : s) out += std::isalnum(uint8_t(c)) ? char(std::tolower(uint8_t(c))) : '-';
  return out.empty() ? std::string("item") : out;
}

std::string LauncherPath(const Group& g, const Item& it) {
  return DesktopFolder() + "/tivor-" + Safe(g.name) + "-" + Safe(it.title) + ".desktop";
}

// An argument quoted as the Desktop Entry Exec key wants it.
std::string ExecQuote(const std::string& a) {
  // An empty argument does not count as plain, since only a pair of quotes can show that it is
  // there.
  bool plain = !a.empty() && a.find_first_of(" \t\n\"'\\><~|&;$*?#()`%=") == std::string::npos;
  if (plain) return a;
  std::string out = "\"";
  for (char c : a) {
    // Inside the quotes these four need a backslash, while a percent sign is doubled because a
    // single one starts a field code: 50% $x becomes "50%% \$x".
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// Turns a DOS path into the host's path, or an empty string if it does not resolve or nothing
// exists there. WriteLauncher then writes no launcher, or leaves out the Path line.
std::string HostOf(const std::string& dosPath) {
  dos::Resolved r;
  if (dos::Resolve(dosPath.c_str(), r) != 0 || !r.exists) return {};
  return r.host;
}

void WriteLauncher(const Group& g, const Item& it) {
  // An empty desktop= setting turns launchers off; the groups are still kept in their own files.
  if (DesktopFolder().empty()) return;
  // The program is the first word of the command line; the rest are its arguments.
  std::string cmd = it.command, prog, rest;
  size_t sp = cmd.find(' ');
  prog = cmd.substr(0, sp);
  if (sp != std::string::npos) rest = cmd.substr(sp + 1);
  std::string host = HostOf(prog);
  if (host.empty()) return;  // nothing on this machine to start
  std::string exec = ExecQuote(host);
  size_t at = 0;
  // Quotes each argument by itself. Runs of blanks yield empty words, which are dropped: "/a  b"
  // gives /a and b.
  while (at < rest.size()) {
    size_t end = rest.find(' ', at);
    std::string word = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!word.empty()) exec += " " + ExecQuote(word);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(DesktopFolder(), ec);
  std::string path = LauncherPath(g, it);
  // The launcher is written under a temporary name and then renamed, so a desktop watching the
  // folder does not pick up a half-written one. The inner block closes the stream before the
  // rename.
  std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp);
    // A line break inside a value would start a new key in the launcher, so it becomes a blank.
    auto line = [](std::string s) {
      for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
      return s;
    };
    f << "[Desktop Entry]\nType=Application\nName=" << line(it.title) << "\nExec=" << line(exec) << "\n";
    std::string dir = it.dir.empty() ? std::string() : HostOf(it.dir);
    if (!dir.empty()) f << "Path=" << line(dir) << "\n";
    f << "Categories=Network;\nX-Tivor-Group=" << line(g.name) << "\n";
    if (!f) return;
  }
  std::filesystem::rename(tmp, path, ec);
}

void RemoveLauncher(const Group& g, const Item& it) {
  if (DesktopFolder().empty()) return;
  std::error_code ec;
  // The error code overload does not throw, so an item that never got a launcher can be removed
  // too.
  std::filesystem::remove(LauncherPath(g, it), ec);
}

// ---- the store ----

void SaveGroup(const Group& g) {
  // A null key deletes the whole section. Without this, shrinking a group from three items to two
  // would leave Title3 and its companions behind.
  WritePrivateProfileString("Group", nullptr, nullptr, g.file.c_str());
  WritePrivateProfileString("Items", nullptr, nullptr, g.file.c_str());
  SetIni(g.file, "Group", "Name", g.name);
  SetIni(g.file, "Group", "ShowCmd", std::to_string(g.showCmd));
  SetIni(g.file, "Group", "Items", std::to_string(g.items.size()));
  for (size_t i = 0; i < g.items.size(); ++i) {
    const Item& it = g.items[i];
    std::string n = std::to_string(i + 1);
    SetIni(g.file, "Items", "Title" + n, it.title);
    SetIni(g.file, "Items", "Command" + n, it.command);
    SetIni(g.file, "Items", "Icon" + n, it.icon);
    SetIni(g.file, "Items", "Index" + n, std::to_string(it.index));
    if (!it.dir.empty()) SetIni(g.file, "Items", "Dir" + n, it.dir);
  }
}

void SaveList() {
  std::string ini = IniPath();
  // The section is emptied first for the same reason: Load reads GroupN until one is missing, so a
  // leftover entry would bring a deleted group back.
  WritePrivateProfileString("Groups", nullptr, nullptr, ini.c_str());
  std::string order;
  for (size_t i = 0; i < St().groups.size(); ++i) {
    SetIni(ini, "Groups", "Group" + std::to_string(i + 1), St().groups[i].file);
    // Three groups give "1 2 3".
    order += (i ? " " : "") + std::to_string(i + 1);
  }
  SetIni(ini, "Settings", "Order", order);
}

void Load() {
  State& s = St();
  s.groups.clear();
  std::string ini = IniPath();
  for (int n = 1; n < 1000; ++n) {
    std::string file = GetIni(ini, "Groups", "Group" + std::to_string(n));
    // Numbering has no gaps, so the first missing entry ends the list.
    if (file.empty()) break;
    Group g;
    g.file = file;
    g.name = GetIni(file, "Group", "Name");
    // A listed group file that is gone or has no name is passed over, and the groups after it
    // still load.
    if (g.name.empty()) continue;
    g.showCmd = GetPrivateProfileInt("Group", "ShowCmd", SW_SHOWNORMAL, file.c_str());
    // Count in [Items] is only the fallback; the Items value in [Group], which SaveGroup writes,
    // takes precedence.
    int count = GetPrivateProfileInt("Items", "Count", 0, file.c_str());
    count = GetPrivateProfileInt("Group", "Items", count, file.c_str());
    for (int i = 1; i <= count && i < 1000; ++i) {
      std::string k = std::to_string(i);
      Item it;
      it.title = GetIni(file, "Items", "Title" + k);
      it.command = GetIni(file, "Items", "Command" + k);
      it.icon = GetIni(file, "Items", "Icon" + k);
      it.index = GetPrivateProfileInt("Items", ("Index" + k).c_str(), 0, file.c_str());
      it.dir = GetIni(file, "Items", "Dir" + k);
      g.items.push_back(it);
    }
    s.groups.push_back(std::move(g));
  }
}

int FindGroup(const std::string& name) {
  for (size_t i = 0; i < St().groups.size(); ++i)
    if (Same(St().groups[i].name, name)) return int(i);
  return -1;
}

// ---- the commands ----

struct Command {
  std::string name;
  std::vector<std::string> args;
};

// "[name(arg,"quoted, arg",...)]..." ; false on a malformed string.
bool Parse(const std::string& s, std::vector<Command>& out) {
  // For example, [CreateGroup(Tools)][AddItem(C:\ED.EXE,"Ed, new")] gives two commands, the second
  // with two arguments because the quoted comma does not split. On failure out may already hold
  // the commands before the bad one; Execute then discards them all.
  size_t i = 0;
  auto skip = [&] {
    while (i < s.size() && std::isspace(uint8_t(s[i]))) ++i;
  };
  for (;;) {
    skip();
    // The end is only valid between commands, and text without a single command counts as
    // malformed.
    if (i >= s.size()) return !out.empty();
    if (s[i] != '[') return false;
    ++i;
    Command c;
    while (i < s.size() && s[i] != '(' && s[i] != ']') c.name += s[i++];
    while (!c.name.empty() && std::isspace(uint8_t(c.name.back()))) c.name.pop_back();
    // The argument list is optional, as in [Reload]. An empty pair of parentheses yields one empty
    // argument, which Arg makes look the same as a missing one.
    if (i < s.size() && s[i] == '(') {
      ++i;
      for (;;) {
        skip();
        std::string arg;
        if (i < s.size() && s[i] == '"') {
          ++i;
          while (i < s.size() && s[i] != '"') arg += s[i++];
          if (i >= s.size()) return false;
          ++i;
          skip();
        } else {
          while (i < s.size() && s[i] != ',' && s[i] != ')') arg += s[i++];
          while (!arg.empty() && std::isspace(uint8_t(arg.back()))) arg.pop_back();
        }
        c.args.push_back(arg);
        if (i >= s.size()) return false;
        if (s[i] == ',') {
          ++i;
          continue;
        }
        if (s[i] == ')') {
          ++i;
          break;
        }
        return false;
      }
    }
    skip();
    if (i >= s.size() || s[i] != ']') return false;
    ++i;
    if (c.name.empty()) return false;
    out.push_back(std::move(c));
  }
}

// Missing arguments read as empty, so Run needs no count checks.
std::string Arg(const Command& c, size_t i) { return i < c.args.size() ? c.args[i] : std::string(); }

// Carries out one command and saves what it changed at once. False means an unknown name, a
// missing group or item, or a required argument left empty; client is used only by ExitProgman.
bool Run(const Command& c, HWND client) {
  State& s = St();
  std::string n = Upper(c.name);
  if (n == "CREATEGROUP") {
    std::string name = Arg(c, 0);
    if (name.empty()) return false;
    int g = FindGroup(name);
    // Creating a group that exists just makes it active; its file and items stay, and a file
    // argument is ignored.
    if (g < 0) {
      Group grp;
      grp.name = name;
      grp.file = Arg(c, 1).empty() ? FileNameFor(name) : Arg(c, 1);
      s.groups.push_back(grp);
      g = int(s.groups.size()) - 1;
      SaveGroup(s.groups[size_t(g)]);
      SaveList();
    }
    s.active = g;
    s.replaceAt = -1;
    return true;
  }
  if (n == "SHOWGROUP") {
    int g = FindGroup(Arg(c, 0));
    if (g < 0) return false;
    s.groups[size_t(g)].showCmd = std::atoi(Arg(c, 1).c_str());
    s.active = g;
    SaveGroup(s.groups[size_t(g)]);
    return true;
  }
  if (n == "DELETEGROUP") {
    int g = FindGroup(Arg(c, 0));
    if (g < 0) return false;
    Group grp = s.groups[size_t(g)];
    // Launcher paths are derived from the group name and item titles, so they have to go while
    // both are still known.
    for (const Item& it : grp.items) RemoveLauncher(grp, it);
    dos::Resolved r;
    if (dos::Resolve(grp.file.c_str(), r) == 0 && r.exists) DosRemove(grp.file.c_str());
    s.groups.erase(s.groups.begin() + g);
    // Erasing shifts the later indexes, so no group stays active; the client must name one with
    // CreateGroup or ShowGroup before its next item command.
    s.active = -1;
    SaveList();
    return true;
  }
  if (n == "ADDITEM" || n == "REPLACEITEM" || n == "DELETEITEM") {
    // The upper bound is checked too, because Reload can shorten the list while active keeps its
    // value.
    if (s.active < 0 || size_t(s.active) >= s.groups.size()) return false;
    Group& grp = s.groups[size_t(s.active)];
    if (n == "ADDITEM") {
      Item it;
      it.command = Arg(c, 0);
      if (it.command.empty()) return false;
      it.title = Arg(c, 1);
      // Without a title the program's file name serves: "C:\APPS\EDIT.EXE /r" gives "EDIT.EXE".
      if (it.title.empty()) {
        std::string base = it.command.substr(0, it.command.find(' '));
        size_t cut = base.find_last_of("\\:");
        it.title = cut == std::string::npos ? base : base.substr(cut + 1);
      }
      it.icon = Arg(c, 2);
      it.index = std::atoi(Arg(c, 3).c_str());
      // The working folder is the seventh argument; the fifth and sixth are not read.
      it.dir = Arg(c, 6);
      // After a ReplaceItem the new item takes the removed one's place; otherwise it goes to the
      // end. The gap is used once.
      size_t at = s.replaceAt >= 0 ? size_t(s.replaceAt) : grp.items.size();
      grp.items.insert(grp.items.begin() + long(std::min(at, grp.items.size())), it);
      s.replaceAt = -1;
      WriteLauncher(grp, it);
    } else {
      std::string title = Arg(c, 0);
      size_t i = 0;
      while (i < grp.items.size() && !Same(grp.items[i].title, title)) ++i;
      if (i == grp.items.size()) return false;
      RemoveLauncher(grp, grp.items[i]);
      grp.items.erase(grp.items.begin() + long(i));
      // ReplaceItem only removes: the client's following AddItem supplies the successor.
      // DeleteItem forgets any earlier gap.
      s.replaceAt = n == "REPLACEITEM" ? int(i) : -1;
    }
    SaveGroup(grp);
    return true;
  }
  if (n == "RELOAD") {
    Load();
    return true;
  }
  if (n == "EXITPROGMAN") {
    SaveList();
    for (const Group& g : s.groups) SaveGroup(g);
    // The terminate message is posted while s.window is still valid, since destroying the window
    // makes WM_DESTROY set it to 0.
    PostMessage(client, WM_DDE_TERMINATE, s.window, 0);
    DestroyWindow(s.window);
    return true;
  }
  return false;
}

// The whole string is parsed before anything runs, so a malformed tail leaves nothing done. If a
// command fails while running, the rest are skipped but those before it stay in effect. 0 is the
// negative answer.
WORD Execute(const std::string& text, HWND client) {
  std::vector<Command> cmds;
  if (!Parse(text, cmds)) return 0;
  for (const Command& c : cmds)
    if (!Run(c, client)) return 0;
  return DDE_FACK;
}

LRESULT CALLBACK ProgmanProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  State& s = St();
  switch (m) {
    case WM_DDE_INITIATE: {
      char app[64] = "", topic[64] = "";
      if (LOWORD(l)) GlobalGetAtomName(ATOM(LOWORD(l)), app, sizeof app);
      if (HIWORD(l)) GlobalGetAtomName(ATOM(HIWORD(l)), topic, sizeof topic);
      // A zero atom is a wildcard, so a client asking for any service or topic is answered too.
      bool appOk = !LOWORD(l) || Same(app, "PROGMAN");
      bool topicOk = !HIWORD(l) || Same(topic, "PROGMAN");
      // The window passes over its own broadcast. DDE wants the answer to an initiate sent, not
      // posted.
      if (appOk && topicOk && HWND(w) != h)
        SendMessage(HWND(w), WM_DDE_ACK, h, MAKELPARAM(GlobalAddAtom("PROGMAN"), GlobalAddAtom("PROGMAN")));
      return 0;
    }
    case WM_DDE_EXECUTE: {
      HGLOBAL commands = HGLOBAL(HIWORD(l));
      const char* p = static_cast<const char*>(GlobalLock(commands));
      std::string text;
      // The length is bounded by the block's size, so a string without a final zero is not read
      // past its end.
      if (p) text.assign(p, strnlen(p, GlobalSize(commands)));
      GlobalUnlock(commands);
      // Logged before the test switches are looked at, so refused and unanswered strings appear as
      // well.
      s.log.push_back(text);
      if (s.silent) return 0;
      WORD status = s.refuse || !p ? WORD(0) : Execute(text, HWND(w));
      // Running the commands can take the client's window away, hence the check. The ack carries
      // the command block's handle back, as the client has to free it.
      if (IsWindow(HWND(w))) PostMessage(HWND(w), WM_DDE_ACK, h, MAKELPARAM(status, commands));
      return 0;
    }
    case WM_DDE_TERMINATE:
      PostMessage(HWND(w), WM_DDE_TERMINATE, h, 0);
      return 0;
    case WM_DESTROY:
      // Clearing the handle lets StartProgman build a new window later.
      if (s.window == h) s.window = 0;
      return 0;
    default:
      return DefWindowProc(h, m, w, l);
  }
}

}  // namespace

bool IsProgman(const std::string& program) {
  // Takes the first word, cuts the folder and ignores case: "C:\WINDOWS\progman.exe /x" matches.
  std::string base = program.substr(0, program.find(' '));
  size_t cut = base.find_last_of("\\/:");
  if (cut != std::string::npos) base = base.substr(cut + 1);
  base = Upper(base);
  return base == "PROGMAN" || base == "PROGMAN.EXE";
}

HWND StartProgman() {
  State& s = St();
  // A test switch: the program is not there, as on a machine without it.
  if (config::GetInt("progman", "absent", 0)) return 0;
  // A second start returns the running window and leaves the groups in memory alone.
  if (s.window && IsWindow(s.window)) return s.window;
  WNDCLASS wc{};
  // The class outlives its window, so a restart finds it registered.
  if (!GetClassInfo(0, kClass, &wc)) {
    wc = WNDCLASS{};
    wc.lpfnWndProc = ProgmanProc;
    wc.lpszClassName = kClass;
    if (!RegisterClass(&wc)) return 0;
  }
  // The groups are read before the window exists, so its first DDE message already finds them.
  Load();
  s.active = -1;
  s.window = CreateWindow(kClass, "Program Manager", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 0, nullptr);
  return s.window;
}

const std::vector<std::string>& ExecuteLog() { return St().log; }
void ClearExecuteLog() { St().log.clear(); }
void SetRefuseAll(bool on) { St().refuse = on; }
void SetNeverAnswer(bool on) { St().silent = on; }

}  // namespace platform::dde
