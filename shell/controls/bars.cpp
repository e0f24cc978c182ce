/*
 * Keeps, measures and draws the content of a bar part. The part's data has two forms, told apart
 * by BARF_OWNERDRAW: the caller's own value, or a global memory handle to a private copy of the
 * text, with 0 for no text. BarPartSet makes that copy and BarPartFree releases it, so flags and
 * data must change together.
 */
#include "shell/controls/bars.h"

#include <cstring>

int BarPartTextLength(const BARPART* part) {
  if ((part->wFlags & BARF_OWNERDRAW) || !part->data) return 0;
  HGLOBAL h = HGLOBAL(part->data);
  const char* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return 0;
  int n = int(strnlen(p, GlobalSize(h)));
  GlobalUnlock(h);
  return n;
}

// lpBuf needs room for BarPartTextLength plus 1 bytes; no size is passed to check against.
int BarPartCopyText(const BARPART* part, LPSTR lpBuf) {
  if (!lpBuf) return 0;
  lpBuf[0] = 0;
  if ((part->wFlags & BARF_OWNERDRAW) || !part->data) return 0;
  HGLOBAL h = HGLOBAL(part->data);
  const char* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return 0;
  int n = int(strnlen(p, GlobalSize(h)));
  memcpy(lpBuf, p, size_t(n));
  lpBuf[n] = 0;
  GlobalUnlock(h);
  return n;
}

void BarPartFree(BARPART* part) {
  if (!(part->wFlags & BARF_OWNERDRAW) && part->data) GlobalFree(HGLOBAL(part->data));
  part->data = 0;
  part->wFlags = 0;
}

BOOL BarPartSet(BARPART* part, WORD wFlags, LPARAM lParam) {
  LPARAM data = lParam;
  if (!(wFlags & BARF_OWNERDRAW)) {
    data = 0;
    LPCSTR text = reinterpret_cast<LPCSTR>(lParam);
    size_t n = text ? strlen(text) : 0;
    if (n) {
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, DWORD(n + 1));
      char* p = h ? static_cast<char*>(GlobalLock(h)) : nullptr;
      if (!p) {
        if (h) GlobalFree(h);
        return FALSE;
      }
      memcpy(p, text, n + 1);
      GlobalUnlock(h);
      data = LPARAM(h);
    }
  }
  // The old content goes only once the new copy exists, so a failed allocation leaves the part
  // unchanged.
  BarPartFree(part);
  part->wFlags = wFlags;
  part->data = data;
  return TRUE;
}

LRESULT BarPartGet(const BARPART* part, LPSTR lpBuf) {
  if (part->wFlags & BARF_OWNERDRAW) return part->data;
  int n = lpBuf ? BarPartCopyText(part, lpBuf) : BarPartTextLength(part);
  // Length in the low word, flags in the high word: "Ready" gives 5 in the low word.
  return LRESULT(MAKELONG(WORD(n), part->wFlags));
}

// Only for text parts: data is locked as a memory handle without a look at BARF_OWNERDRAW. The
// inset applies to left and right alignment, not to centred text.
void BarPartDrawText(HDC hdc, const BARPART* part, RECT rc, int nInset) {
  if (!part->data) return;
  HGLOBAL h = HGLOBAL(part->data);
  const char* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return;
  UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  if (part->wFlags & BARF_CENTER) {
    fmt |= DT_CENTER;
  } else if (part->wFlags & BARF_RIGHT) {
    fmt |= DT_RIGHT;
    rc.right -= nInset;
  } else {
    rc.left += nInset;
  }
  SetBkMode(hdc, TRANSPARENT);
  DrawText(hdc, p, int(strnlen(p, GlobalSize(h))), &rc, fmt);
  GlobalUnlock(h);
}

void BarPartOwnerDraw(HWND hwnd, HDC hdc, const BARPART* part, RECT rc) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = UINT(GetWindowWord(hwnd, GWW_ID));
  dis.itemID = 0;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = 0;
  dis.hwndItem = hwnd;
  dis.hDC = hdc;
  dis.rcItem = rc;
  dis.itemData = ULONG_PTR(part->data);
  COLORREF old = SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
  // SendMessage returns after the parent has drawn, so the structure can live on the stack.
  SendMessage(GetParent(hwnd), WM_DRAWITEM, WPARAM(dis.CtlID), LPARAM(&dis));
  SetBkColor(hdc, old);
}

void BarFill(HDC hdc, int x, int y, int cx, int cy, COLORREF cr) {
  if (cx <= 0 || cy <= 0) return;
  RECT rc{x, y, x + cx, y + cy};
  COLORREF old = SetBkColor(hdc, cr);
  // An opaque text call without characters fills the rectangle in the background colour, with no
  // brush to create or delete.
  ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
  SetBkColor(hdc, old);
}
