// What the dialog manager, message boxes, buttons, statics and menus share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

namespace platform::user::dlg {

// Registers the dialog, BUTTON, STATIC and popup-menu classes and plugs the
// menu bar into USER when they are missing (after a reset too).
void EnsureClasses();
void RegisterButtonClass();
void RegisterStaticClass();
void InstallMenus();  // menu.cpp: the menu hooks and the popup class

// One control of a template, as read.
struct Item {
  int x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  DWORD style = 0;
  std::string cls;  // a class name ("BUTTON" for 0x80 ...)
  std::string text;
  bool textIsId = false;
  WORD textId = 0;
  std::vector<uint8_t> data;  // creation bytes
};

struct Template {
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string menu, cls, caption;
  bool menuIsId = false;
  WORD menuId = 0;
  int pointSize = 0;
  std::string face;
  std::vector<Item> items;
};

// Reads a Windows 3.1 dialog template of at most `size` bytes; false (and a
// reason) when it is cut short.
bool ParseTemplate(const uint8_t* p, size_t size, Template* out, std::string* error);

// Writes a template in the same layout (message boxes build theirs so).
std::vector<uint8_t> WriteTemplate(const Template& t);

// The average width of "A".."Z","a".."z" and the height of the font on the screen.
void FontUnits(HFONT font, int* cx, int* cy);

// Runs the modal loop of a dialog until EndDialog; `kind` is the MSGF_ code.
int RunModal(HWND hDlg, HWND owner, int kind);

// IsDialogMessage without the message filter (the modal loop calls that itself).
bool DialogMessage(HWND hDlg, MSG* m);
// Focus to a control as the dialog manager gives it (edit text selected, default button look).
void SetDlgFocus(HWND hDlg, HWND ctl);
WORD DefIdOf(HWND hDlg);
// Forgets the default ids of windows that are not dialogs when they go; once per USER reset.
void WatchDefIds();

// A dialog from a parsed template (the public functions all come here).
HWND CreateFromTemplate(HINSTANCE inst, const Template& t, HWND owner, DLGPROC proc, LPARAM param);

}  // namespace platform::user::dlg
