// What the EDIT, LISTBOX, COMBOBOX, SCROLLBAR, MDI and 3-D code share.
#pragma once

#include <array>
#include <string>

#include <windows.h>

namespace platform::user::ctl {

// WM_COMMAND to the parent, Win16 packing: wParam the id, lParam MAKELONG(hwnd, code).
void Notify(HWND hwnd, int code);
// The parent's brush for a control (WM_CTLCOLOR, type in the high word), text and
// background colours set in hdc; a system brush when the parent has no answer.
HBRUSH CtlColor(HWND hwnd, HDC hdc, int type);

// Widths of the 256 characters and the height of a font on the screen.
struct FontMetrics {
  int height = 16;
  int ascent = 13;
  int aveWidth = 8;
  std::array<int, 256> widths{};
  int Width(unsigned char c) const { return widths[c]; }
};
FontMetrics Measure(HFONT font);

// A raised (button face) or sunken edge, one pixel wide, inside r.
void DrawEdge3d(HDC hdc, const RECT& r, bool sunken);
// A scroll arrow button: dir 0 up, 1 down, 2 left, 3 right.
void DrawArrowButton(HDC hdc, const RECT& r, int dir, bool pressed, bool disabled);
void FillSolid(HDC hdc, const RECT& r, COLORREF c);

// The 3-D look is on for this window's dialog (Ctl3dSubclassDlg/Ex or auto-subclass).
bool Ctl3dWants(HWND hwnd);

// Each class registers itself (idempotent).
void RegisterEditClass();
void RegisterListBoxClass();
void RegisterComboClass();
void RegisterScrollBarClass();
void RegisterMdiClientClass();

// Case-insensitive compare of Windows text (code page 1252), as lstrcmpi does.
int CompareText(const char* a, const char* b);
bool PrefixMatches(const char* prefix, const char* text);

}  // namespace platform::user::ctl
