// What the status bar, the header bar and the tab bar share: part records whose
// data is a text in a moveable global block or an owner's value, and the lock of
// an instance block kept in window word 0.
#pragma once

#include <windows.h>

#define BARF_NOBORDER 0x0100
#define BARF_RAISED 0x0200
#define BARF_CENTER 0x0400
#define BARF_RIGHT 0x0800
#define BARF_OWNERDRAW 0x1000

struct BARPART {
  int16_t left;
  int16_t right;  // -1: up to the bar's end
  WORD wFlags;
  LPARAM data;  // HGLOBAL of the text, or the owner's value with BARF_OWNERDRAW
};

// The text of a part (empty for owner-drawn parts or none).
int BarPartTextLength(const BARPART* part);
// Copies the text with its NUL into lpBuf (the caller sized it from the length).
int BarPartCopyText(const BARPART* part, LPSTR lpBuf);
// Frees the part's text block, if any, and clears the part.
void BarPartFree(BARPART* part);
// Replaces the part's content; FALSE (part unchanged) when the copy fails.
BOOL BarPartSet(BARPART* part, WORD wFlags, LPARAM lParam);
// The getters' answer: low word the length, high word the flags; the owner's
// value for owner-drawn parts.
LRESULT BarPartGet(const BARPART* part, LPSTR lpBuf);
// Draws a text part: one line, vertically centred, no prefixes, transparent.
void BarPartDrawText(HDC hdc, const BARPART* part, RECT rc, int nInset);
// Asks the parent to draw an owner-drawn part.
void BarPartOwnerDraw(HWND hwnd, HDC hdc, const BARPART* part, RECT rc);

// Locks the instance block named by window word 0 while it lives.
template <typename T>
class BarLock {
 public:
  explicit BarLock(HWND hwnd) : h_(HGLOBAL(GetWindowWord(hwnd, 0))) {
    p_ = h_ && h_ != 0xFFFF ? static_cast<T*>(GlobalLock(h_)) : nullptr;
  }
  ~BarLock() {
    if (p_) GlobalUnlock(h_);
  }
  BarLock(const BarLock&) = delete;
  BarLock& operator=(const BarLock&) = delete;
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  HGLOBAL h_;
  T* p_ = nullptr;
};

// One-pixel lines and fills in a colour, without brushes of the caller's.
void BarFill(HDC hdc, int x, int y, int cx, int cy, COLORREF cr);
