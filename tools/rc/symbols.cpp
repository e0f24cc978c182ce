// The Windows 3.1 names a resource script may use without including a header.
#include <string_view>
#include <unordered_map>

#include "rc.h"

namespace rc {
namespace {

// Resolves symbol names used in resource scripts to their 32-bit values, for callers that reach it
// through BuiltinSymbol. The first lookup builds one hash table from a literal list plus two loops
// for the numbered key names; later lookups only read it. The keys are string_views, which own no
// characters, so each must point at text that lives as long as the program, as the string literals
// here do. Names are unique keys, but values are not: WS_GROUP and WS_MINIMIZEBOX are both
// 0x00020000, so a value cannot be turned back into one name.
const std::unordered_map<std::string_view, uint32_t>& Table() {
  // The lambda runs once, when control first gets here, and the language makes that initialisation
  // thread-safe. Building on first use also means a lookup from another static initialiser finds a
  // complete table, whatever order the source files are initialised in.
  static const std::unordered_map<std::string_view, uint32_t> t = [] {
    // The map is not const inside the lambda so that the loops below can add to it. Combined
    // styles are written out as finished numbers, so a change to one part does not reach them:
    // WS_OVERLAPPEDWINDOW, 0x00CF0000, is WS_CAPTION 0x00C00000 + WS_SYSMENU 0x00080000 +
    // WS_THICKFRAME 0x00040000 + WS_MINIMIZEBOX 0x00020000 + WS_MAXIMIZEBOX 0x00010000.
    // LBS_STANDARD likewise holds WS_BORDER and WS_VSCROLL beside LBS_NOTIFY and LBS_SORT. If a
    // name is entered twice, only one entry is kept and no error is raised.
    std::unordered_map<std::string_view, uint32_t> m = {
        // window styles
        {"WS_OVERLAPPED", 0x00000000}, {"WS_TILED", 0x00000000}, {"WS_POPUP", 0x80000000},
        {"WS_CHILD", 0x40000000}, {"WS_CHILDWINDOW", 0x40000000}, {"WS_MINIMIZE", 0x20000000},
        {"WS_ICONIC", 0x20000000}, {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000},
        {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000},
        {"WS_CAPTION", 0x00C00000}, {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000},
        {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000},
        {"WS_THICKFRAME", 0x00040000}, {"WS_SIZEBOX", 0x00040000}, {"WS_GROUP", 0x00020000},
        {"WS_TABSTOP", 0x00010000}, {"WS_MINIMIZEBOX", 0x00020000}, {"WS_MAXIMIZEBOX", 0x00010000},
        {"WS_OVERLAPPEDWINDOW", 0x00CF0000}, {"WS_TILEDWINDOW", 0x00CF0000}, {"WS_POPUPWINDOW", 0x80880000},
        {"WS_EX_DLGMODALFRAME", 0x0001}, {"WS_EX_NOPARENTNOTIFY", 0x0004}, {"WS_EX_TOPMOST", 0x0008},
        {"WS_EX_ACCEPTFILES", 0x0010}, {"WS_EX_TRANSPARENT", 0x0020},
        // dialog styles
        {"DS_ABSALIGN", 0x01}, {"DS_SYSMODAL", 0x02}, {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40},
        {"DS_MODALFRAME", 0x80}, {"DS_NOIDLEMSG", 0x100},
        // edit
        {"ES_LEFT", 0x0000}, {"ES_CENTER", 0x0001}, {"ES_RIGHT", 0x0002}, {"ES_MULTILINE", 0x0004},
        {"ES_UPPERCASE", 0x0008}, {"ES_LOWERCASE", 0x0010}, {"ES_PASSWORD", 0x0020},
        {"ES_AUTOVSCROLL", 0x0040}, {"ES_AUTOHSCROLL", 0x0080}, {"ES_NOHIDESEL", 0x0100},
        {"ES_OEMCONVERT", 0x0400}, {"ES_READONLY", 0x0800}, {"ES_WANTRETURN", 0x1000},
        // buttons
        {"BS_PUSHBUTTON", 0x00}, {"BS_DEFPUSHBUTTON", 0x01}, {"BS_CHECKBOX", 0x02},
        {"BS_AUTOCHECKBOX", 0x03}, {"BS_RADIOBUTTON", 0x04}, {"BS_3STATE", 0x05}, {"BS_AUTO3STATE", 0x06},
        {"BS_GROUPBOX", 0x07}, {"BS_USERBUTTON", 0x08}, {"BS_AUTORADIOBUTTON", 0x09},
        {"BS_OWNERDRAW", 0x0B}, {"BS_LEFTTEXT", 0x20},
        // statics
        {"SS_LEFT", 0x00}, {"SS_CENTER", 0x01}, {"SS_RIGHT", 0x02}, {"SS_ICON", 0x03},
        {"SS_BLACKRECT", 0x04}, {"SS_GRAYRECT", 0x05}, {"SS_WHITERECT", 0x06}, {"SS_BLACKFRAME", 0x07},
        {"SS_GRAYFRAME", 0x08}, {"SS_WHITEFRAME", 0x09}, {"SS_USERITEM", 0x0A}, {"SS_SIMPLE", 0x0B},
        {"SS_LEFTNOWORDWRAP", 0x0C}, {"SS_NOPREFIX", 0x80},
        // list boxes
        {"LBS_NOTIFY", 0x0001}, {"LBS_SORT", 0x0002}, {"LBS_NOREDRAW", 0x0004},
        {"LBS_MULTIPLESEL", 0x0008}, {"LBS_OWNERDRAWFIXED", 0x0010}, {"LBS_OWNERDRAWVARIABLE", 0x0020},
        {"LBS_HASSTRINGS", 0x0040}, {"LBS_USETABSTOPS", 0x0080}, {"LBS_NOINTEGRALHEIGHT", 0x0100},
        {"LBS_MULTICOLUMN", 0x0200}, {"LBS_WANTKEYBOARDINPUT", 0x0400}, {"LBS_EXTENDEDSEL", 0x0800},
        {"LBS_DISABLENOSCROLL", 0x1000}, {"LBS_STANDARD", 0x00A00003},
        // combo boxes
        {"CBS_SIMPLE", 0x0001}, {"CBS_DROPDOWN", 0x0002}, {"CBS_DROPDOWNLIST", 0x0003},
        {"CBS_OWNERDRAWFIXED", 0x0010}, {"CBS_OWNERDRAWVARIABLE", 0x0020}, {"CBS_AUTOHSCROLL", 0x0040},
        {"CBS_OEMCONVERT", 0x0080}, {"CBS_SORT", 0x0100}, {"CBS_HASSTRINGS", 0x0200},
        {"CBS_NOINTEGRALHEIGHT", 0x0400}, {"CBS_DISABLENOSCROLL", 0x0800},
        // scroll bars
        {"SBS_HORZ", 0x0000}, {"SBS_VERT", 0x0001}, {"SBS_TOPALIGN", 0x0002}, {"SBS_LEFTALIGN", 0x0002},
        {"SBS_BOTTOMALIGN", 0x0004}, {"SBS_RIGHTALIGN", 0x0004}, {"SBS_SIZEBOXTOPLEFTALIGN", 0x0002},
        {"SBS_SIZEBOXBOTTOMRIGHTALIGN", 0x0004}, {"SBS_SIZEBOX", 0x0008},
        // dialog results
        {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5}, {"IDYES", 6},
        {"IDNO", 7},
        // version information
        {"VS_FF_DEBUG", 0x01}, {"VS_FF_PRERELEASE", 0x02}, {"VS_FF_PATCHED", 0x04},
        {"VS_FF_PRIVATEBUILD", 0x08}, {"VS_FF_INFOINFERRED", 0x10}, {"VS_FF_SPECIALBUILD", 0x20},
        {"VS_FFI_FILEFLAGSMASK", 0x3F}, {"VOS_UNKNOWN", 0}, {"VOS_DOS", 0x00010000},
        {"VOS_OS216", 0x00020000}, {"VOS_OS232", 0x00030000}, {"VOS_NT", 0x00040000},
        {"VOS__WINDOWS16", 1}, {"VOS__PM16", 2}, {"VOS__PM32", 3}, {"VOS__WINDOWS32", 4},
        {"VOS_DOS_WINDOWS16", 0x00010001}, {"VOS_DOS_WINDOWS32", 0x00010004},
        {"VFT_UNKNOWN", 0}, {"VFT_APP", 1}, {"VFT_DLL", 2}, {"VFT_DRV", 3}, {"VFT_FONT", 4},
        {"VFT_VXD", 5}, {"VFT_STATIC_LIB", 7}, {"VFT2_UNKNOWN", 0}, {"VFT2_DRV_PRINTER", 1},
        {"VFT2_DRV_KEYBOARD", 2}, {"VFT2_DRV_LANGUAGE", 3}, {"VFT2_DRV_DISPLAY", 4},
        {"VFT2_DRV_MOUSE", 5}, {"VFT2_DRV_NETWORK", 6}, {"VFT2_DRV_SYSTEM", 7},
        {"VFT2_DRV_INSTALLABLE", 8}, {"VFT2_DRV_SOUND", 9}, {"VFT2_DRV_COMM", 10},
        {"VFT2_FONT_RASTER", 1}, {"VFT2_FONT_VECTOR", 2}, {"VFT2_FONT_TRUETYPE", 3},
        // virtual keys
        {"VK_LBUTTON", 0x01}, {"VK_RBUTTON", 0x02}, {"VK_CANCEL", 0x03}, {"VK_MBUTTON", 0x04},
        {"VK_BACK", 0x08}, {"VK_TAB", 0x09}, {"VK_CLEAR", 0x0C}, {"VK_RETURN", 0x0D}, {"VK_SHIFT", 0x10},
        {"VK_CONTROL", 0x11}, {"VK_MENU", 0x12}, {"VK_PAUSE", 0x13}, {"VK_CAPITAL", 0x14},
        {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20}, {"VK_PRIOR", 0x21}, {"VK_NEXT", 0x22}, {"VK_END", 0x23},
        {"VK_HOME", 0x24}, {"VK_LEFT", 0x25}, {"VK_UP", 0x26}, {"VK_RIGHT", 0x27}, {"VK_DOWN", 0x28},
        {"VK_SELECT", 0x29}, {"VK_PRINT", 0x2A}, {"VK_EXECUTE", 0x2B}, {"VK_SNAPSHOT", 0x2C},
        {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E}, {"VK_HELP", 0x2F}, {"VK_MULTIPLY", 0x6A},
        {"VK_ADD", 0x6B}, {"VK_SEPARATOR", 0x6C}, {"VK_SUBTRACT", 0x6D}, {"VK_DECIMAL", 0x6E},
        {"VK_DIVIDE", 0x6F}, {"VK_NUMLOCK", 0x90}, {"VK_SCROLL", 0x91},
    };
    // The position in this array is the digit, so the order must not change. The names are spelled
    // out rather than joined at run time because a view of a temporary string would dangle once
    // the loop step ended.
    static const char* const kNumpad[] = {"VK_NUMPAD0", "VK_NUMPAD1", "VK_NUMPAD2", "VK_NUMPAD3",
                                          "VK_NUMPAD4", "VK_NUMPAD5", "VK_NUMPAD6", "VK_NUMPAD7",
                                          "VK_NUMPAD8", "VK_NUMPAD9"};
    // VK_NUMPAD5 gets 0x60 + 5 = 0x65, and the last, VK_NUMPAD9, gets 0x69, just below VK_MULTIPLY
    // at 0x6A. The bound must match the array's length; emplace would leave a name already in the
    // list above with its old value.
    for (uint32_t i = 0; i < 10; ++i) m.emplace(kNumpad[i], 0x60 + i);
    // The index is one less than the number in the name, since these keys start at F1 and not at
    // F0.
    static const char* const kF[] = {"VK_F1",  "VK_F2",  "VK_F3",  "VK_F4",  "VK_F5",  "VK_F6",
                                     "VK_F7",  "VK_F8",  "VK_F9",  "VK_F10", "VK_F11", "VK_F12",
                                     "VK_F13", "VK_F14", "VK_F15", "VK_F16", "VK_F17", "VK_F18",
                                     "VK_F19", "VK_F20", "VK_F21", "VK_F22", "VK_F23", "VK_F24"};
    // VK_F1 at index 0 gets 0x70, right after VK_DIVIDE at 0x6F; VK_F10 at index 9 gets 0x79;
    // VK_F24 at index 23 gets 0x87, still below VK_NUMLOCK at 0x90.
    for (uint32_t i = 0; i < 24; ++i) m.emplace(kF[i], 0x70 + i);
    return m;
  }();
  return t;
}

}  // namespace

// The match is exact and case-sensitive, so "ws_child" is not found. The string is viewed only
// during the lookup and need not outlive the call.
std::optional<uint32_t> BuiltinSymbol(const std::string& name) {
  auto it = Table().find(name);
  // An unknown name must stay distinct from a known name whose value is zero: WS_OVERLAPPED yields
  // an optional that holds 0, so callers have to test has_value() and not the number.
  if (it == Table().end()) return std::nullopt;
  return it->second;
}

}  // namespace rc
