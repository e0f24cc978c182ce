// Small window classes that the program's dialog templates name: htext (a static
// text in a normal-weight face), stext (a heading with pictures and fonts),
// picture (a bitmap resource with white see-through) and gauge (a progress bar);
// and the round check mark of radio-style menu items.
#pragma once

#include <windows.h>

// Gauge messages; each answers 0.
#define GGM_SETPOS 1024   /* position := wParam */
#define GGM_SETRANGE 1025 /* range := wParam unless 0 */
#define GGM_DELTAPOS 1026 /* position += wParam */
#define GGM_SETSTYLE 1027 /* style := wParam, no repaint */

// Gauge style bit: a sunken 3-D border instead of a black frame.
#define GGS_3D 0x0001

// Gauge window words.
#define GGW_POS 0
#define GGW_RANGE 2
#define GGW_STYLE 4

// htext styles: the low nibble aligns, 0x80 shows ampersands as they are.
#define HTS_LEFT 0x0000
#define HTS_CENTER 0x0001
#define HTS_RIGHT 0x0002
#define HTS_LEFTNOWRAP 0x000C
#define HTS_NOPREFIX 0x0080

// Each registers a global class; 1 on success.
BOOL RegisterHtextClass(HINSTANCE hInstance);
BOOL RegisterPictureClass(HINSTANCE hInstance);
BOOL RegisterGaugeClass(HINSTANCE hInstance);

LRESULT CALLBACK HtextWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PictureWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK GaugeWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The menu items uFirst..uLast get a filled circle as their check mark (made once
// and kept in hbmRadioCheck); uChosen is checked and the others unchecked.
extern HBITMAP hbmRadioCheck;
void CreateRadioCheckBitmap(HMENU hMenu, UINT uFirst, UINT uLast, UINT uChosen);
// At shut-down.
void DeleteRadioCheckBitmap(void);

// ---- stext: a static text with a small markup of pictures, fonts and texts.

#define STEXT_MAXTEXT 512
#define STEXT_MAXFACE 31

// One command of the markup: 'B' bitmap, 'F' font, 'N' new line, 'R' move
// right, 'T' text.
struct STEXTITEM {
  char cCommand;
  char szArg[STEXT_MAXTEXT + 1];  // B: the bitmap's name; F: the face; T: the text
  int nHeight, nWeight, nItalic;  // F
};

// Reads the markup into at most nMax items; the number read.
int ParseStext(LPCSTR lpszText, STEXTITEM* lpItems, int nMax);
BOOL RegisterStextClass(HINSTANCE hInstance);
LRESULT CALLBACK StextWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
