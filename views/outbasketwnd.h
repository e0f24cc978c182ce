// The out-basket window: every queued object in queue order, held and kept ones
// marked, with Open, Delete, Hold and Keep. Closing it only minimises it.
//
//   OpenOutBasketWindow(&wpOutBasketWnd);   // at start-up, after the out-basket is loaded
#pragma once

#include <windows.h>

#include <tivor.h>

#include "msgbase/outbasket.h"
#include "msgbase/texts.h"

extern WINPLACEMENT wpOutBasketWnd;
// The glyph strip of held and kept rows (bitmap 6167, cells of 16 x 16), loaded with
// the first window.
extern HBITMAP hbmOutBasketGlyphs;
// The rows' font (Helv 10 pt with the standard dialog font size, else 8 pt); 0: the DC's.
extern HFONT hfontOutBasket;
// Opens the editor of an object (an editor already open is only activated); null:
// nothing opens. The record is a copy of the object's.
extern void(FAR* lpfnOpenObjectEditor)(HOBJECT hObject, const BYTE* lpRecord);
// 1 while the frame closes; the shell fills it.
extern BOOL(FAR* lpfnOutBasketFrameClosing)();

// Creates the window (or gives the one there); it records its placement into *lpwp.
HWND OpenOutBasketWindow(WINPLACEMENT* lpwp);
BOOL RegisterOutBasketClass(HINSTANCE hInstance);
LRESULT CALLBACK OutBasketWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL OutBasketCommand(HWND hwnd, WORD wId, WORD wNotify);
void OutBasketUpdateButtons(HWND hwnd);
void OutBasketShowCount(HWND hwnd);
void OutBasketAddRow(HOBJECT hObject);
// Empties the list and adds a row for every object, keeping the selected row.
void OutBasketRefill(HWND hwnd);
// 1 when a running connection's script carries the object (it cannot be deleted).
BOOL ObjectInUse(HOBJECT hObject);
