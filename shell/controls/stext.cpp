/*
 * Draws a window whose text is a small script of bitmaps, fonts, texts, line breaks and steps to
 * the right. ParseStext turns the script into a list of commands; PaintStext does this at each
 * paint and runs the list with a pen position and the height of the tallest item so far in the
 * row. Only the window text lasts from one paint to the next, so setting it is enough to change
 * the picture.
 */
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "msgbase/drawing.h"
#include "shell/controls/controls.h"
#include "shell/controls/tivorfont.h"

namespace {

// An argument: quoted up to the closing quote, else up to ';' or ','; a ','
// after it is skipped. False when there is none (the end, or a separator).
bool TakeArg(const char*& p, char* out, size_t cb, bool* present) {
  size_t n = 0;
  *present = false;
  if (*p == '"') {
    ++p;
    *present = true;
    // Quoted text may hold ';' and ',' but no quote. What does not fit in cb is dropped while p
    // still moves on, so the next argument starts in the right place.
    while (*p && *p != '"') {
      if (n + 1 < cb) out[n++] = *p;
      ++p;
    }
    if (*p == '"') ++p;
  } else {
    // Only ';' or the end means no argument; a ',' here yields an empty one and is skipped.
    if (*p == ';' || !*p) {
      out[0] = 0;
      return false;
    }
    *present = true;
    while (*p && *p != ';' && *p != ',') {
      if (n + 1 < cb) out[n++] = *p;
      ++p;
    }
  }
  out[n] = 0;
  if (*p == ',') ++p;
  return true;
}

}  // namespace

int ParseStext(LPCSTR lpszText, STEXTITEM* items, int nMax) {
  if (!lpszText || !items) return 0;
  int n = 0;
  const char* p = lpszText;
  while (*p && n < nMax) {
    char c = char(toupper(static_cast<unsigned char>(*p)));
    if (c != 'B' && c != 'F' && c != 'N' && c != 'R' && c != 'T') {
      ++p;  // anything else separates commands
      continue;
    }
    ++p;
    STEXTITEM& it = items[n];
    it = STEXTITEM{};
    it.cCommand = c;
    bool present = false;
    if (c == 'B' || c == 'T') {
      TakeArg(p, it.szArg, c == 'B' ? 64 : sizeof it.szArg, &present);
    } else if (c == 'F') {
      it.nHeight = 10;
      it.nWeight = 400;
      char num[16];
      // Arguments left off at the end keep their defaults: F"Helv",12; gives height 12, weight 400
      // and no italics, because the ';' stops the loop.
      if (TakeArg(p, it.szArg, STEXT_MAXFACE + 1, &present)) {
        int* fields[] = {&it.nHeight, &it.nWeight, &it.nItalic};
        for (int* f : fields) {
          if (!TakeArg(p, num, sizeof num, &present)) break;
          *f = atoi(num);  // an empty number counts as 0
        }
      }
    }
    ++n;
  }
  return n;
}

namespace {

void PaintStext(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(hdc, &client, HBRUSH(COLOR_BTNFACE + 1));
  char text[STEXT_MAXTEXT + 1];
  GetWindowText(hwnd, text, sizeof text);
  // Commands after the 64th are not drawn.
  std::vector<STEXTITEM> items(64);
  int n = ParseStext(text, items.data(), int(items.size()));
  HINSTANCE inst = HINSTANCE(GetWindowWord(hwnd, GWW_HINSTANCE));
  HFONT made = 0;
  HGDIOBJ oldFont = SelectObject(hdc, lpfnGetTivorFont(TIVORFONT_SMALL));
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  int x = 0, y = 0, line = 0;
  for (int i = 0; i < n; ++i) {
    const STEXTITEM& it = items[size_t(i)];
    switch (it.cCommand) {
      case 'B': {
        HBITMAP hbm = LoadBitmap(inst, it.szArg);
        if (!hbm) break;
        BITMAP bm{};
        GetObject(hbm, sizeof bm, &bm);
        DrawTransparentBitmap(hdc, x, y, hbm);
        DeleteObject(hbm);
        x += bm.bmWidth + 2;
        if (bm.bmHeight > line) line = bm.bmHeight;
        break;
      }
      case 'F': {
        int dpi = GetDeviceCaps(hdc, LOGPIXELSY);
        HFONT f =
            CreateFont(-MulDiv(it.nHeight, dpi, 72), 0, 0, 0, it.nWeight, BYTE(it.nItalic ? 1 : 0), 0, 0, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, it.szArg);
        if (!f) break;
        // A font must not be deleted while selected, so the new one goes in before the previous
        // one is deleted.
        SelectObject(hdc, f);
        if (made) DeleteObject(made);
        made = f;
        break;
      }
      case 'N':
        // After a 32-pixel bitmap the next row starts 34 lower; an empty row takes 2.
        y += line + 2;
        x = 0;
        line = 0;
        break;
      case 'R':
        x += 10;
        break;
      case 'T': {
        int len = int(strlen(it.szArg));
        RECT calc{x, y, client.right, client.bottom};
        // Measured first, since wrapping decides the width and height that move x and line.
        DrawText(hdc, it.szArg, len, &calc, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        int h = calc.bottom - calc.top, w = calc.right - calc.left;
        RECT rc{x, y, client.right, client.bottom};
        // Text lower than the row is centred on it: 16 pixels beside a 32-pixel bitmap start 8
        // down. Items already drawn do not move when a taller one follows.
        if (h < line) rc.top += (line - h) / 2;
        DrawText(hdc, it.szArg, len, &rc, DT_WORDBREAK | DT_NOPREFIX);
        x += w;
        if (h > line) line = h;
        break;
      }
    }
  }
  SelectObject(hdc, oldFont);
  if (made) DeleteObject(made);
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT CALLBACK StextWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintStext(hwnd);
      return 0;
    case WM_SETTEXT: {
      // DefWindowProc stores the text that PaintStext reads, so it has to run before the repaint.
      LRESULT r = DefWindowProc(hwnd, uMsg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      UpdateWindow(hwnd);
      return r;
    }
  }
  return DefWindowProc(hwnd, uMsg, wParam, lParam);
}

BOOL RegisterStextClass(HINSTANCE hInstance) {
  WNDCLASS wc{};
  if (GetClassInfo(hInstance, "stext", &wc)) return 1;
  wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = StextWndProc;
  wc.hInstance = hInstance;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
  wc.lpszClassName = "stext";
  return RegisterClass(&wc) != 0;
}
