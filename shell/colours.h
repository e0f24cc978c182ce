// The nineteen colours of the program's windows, kept in the INI section Colours, and
// the Colour Settings dialog with its palette of 48 colours.
#pragma once

#include <windows.h>

enum COLOURITEM {
  CI_MESSAGE,
  CI_EDIT,
  CI_STATUS,
  CI_NORMAL,
  CI_TERMINAL,
  CI_TERMINALBACKGND,
  CI_MARKED,
  CI_IGNORED,
  CI_PRIORITY,
  CI_UNREAD,
  CI_HIGHLIGHT,
  CI_HIGHLIGHTTEXT,
  CI_AUTHOR,
  CI_INFOBAR,
  CI_IGNOREDTOPIC,
  CI_RESIGNEDTOPIC,
  CI_BALLOONHELP,
  CI_BALLOONHELPTEXT,
  CI_ACTIVECONF,
  CI_COUNT
};

constexpr int PALETTE_COLOURS = 48;
constexpr int PALETTE_BUTTONS = 64;  // the last sixteen buttons hold no colour

// The colours in use (RGB, system colours resolved).
extern COLORREF aColours[CI_COUNT];

// An item's INI key and the name the dialog lists.
LPCSTR ColourKey(int nItem);
LPCSTR ColourName(int nItem);
// The default: an RGB value, or 0xFF in the top byte and a system colour index.
DWORD ColourDefault(int nItem);
// A default or stored value as the RGB it stands for now.
COLORREF ResolveColour(DWORD dwValue);
COLORREF PaletteColour(int nPosition);  // 0 outside the palette
int PalettePosition(COLORREF cr);       // -1 when the colour is not in it

// "%d %d %d" (red, green, blue); FALSE when the text does not hold three numbers.
BOOL ParseColour(LPCSTR lpszText, COLORREF* lpcr);
void FormatColour(COLORREF cr, LPSTR lpszOut, size_t cbOut);

// Reads the colours (start-up, after the fonts) and hands the popup-help ones to TVDM.
void LoadColours();

// The Colour Settings dialog (template 6207).
BOOL CALLBACK ColoursDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
int ColourSettings(HWND hwndOwner);
