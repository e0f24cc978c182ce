// The EDIT control, single- and multi-line. The text is kept in a moveable block
// of a local heap (the one in the hInstance segment when that holds a heap, else
// the task's), so EM_GETHANDLE/EM_SETHANDLE and the heap's limits hold.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "user/controls_internal.h"

using namespace platform::user::ctl;

namespace {

// Implements the EDIT window class, from text storage and line layout to keys, mouse, clipboard
// and painting. EditProc creates an Edit record in WM_NCCREATE, looks it up for later messages and
// drops it in WM_NCDESTROY. An edit goes through Replace or SetText: Store copies the new text to
// the local heap, then the string changes, then Changed rewraps, scrolls and notifies the parent.
// The line table holds offsets into the string, so Wrap must run after a text change before LineOf
// or PosOf is used. Notifications run parent code that may destroy the control, hence the repeated
// Get calls.
constexpr int kDefaultLimit = 30000;

// The break after a line takes next - (start + len) bytes: 0 at a soft wrap or the end of the
// text, 1 for a lone CR or LF, 2 for CR LF, 3 for a soft-break mark. EM_FMTLINES tells soft wraps
// by that 0.
struct Line {
  int start = 0, len = 0;  // len excludes the break
  int next = 0;            // where the following line starts
};

// State of one control. Offsets are bytes into text, and anchor and caret stay within 0 and Len().
struct Edit {
  HWND hwnd = 0;
  DWORD style = 0;
  HGLOBAL heap = 0;      // 0: the task's heap
  bool ownHeap = false;  // a segment of its own, freed with the control
  // Holds the same text as the string, with a terminator. Store may replace the handle, so it must
  // not be cached elsewhere.
  HLOCAL block = 0;
  // The working copy that layout, painting and queries read; Store writes the block, and
  // EM_SETHANDLE reads from one.
  std::string text;
  // The anchor is the end of the selection that stays put and the caret the end that moves, so
  // either may be the larger. Equal values mean no selection.
  int anchor = 0, caret = 0;
  int limit = kDefaultLimit;
  bool modified = false;
  bool focused = false;
  bool captured = false;
  bool fmtLines = false;
  char password = 0;
  HFONT font = 0;
  FontMetrics fm;
  std::vector<int> tabs;  // pixels; empty: every 32 dialog units
  RECT fmt{};             // formatting rectangle, client coordinates
  // While false, FormatRect works the rectangle out from the client area again on each call.
  bool fmtSet = false;
  std::vector<Line> lines;
  int firstLine = 0;
  // Pixels scrolled off to the left; PosOf subtracts it.
  int xOffset = 0;
  int widest = 0;  // pixels, of the widest line (kept when there is a horizontal bar)
  EDITWORDBREAKPROC wordBreak = nullptr;
  // Undo: the text and selection before the last change.
  bool canUndo = false;
  std::string undoText;
  int undoAnchor = 0, undoCaret = 0;
  bool typing = false;  // a run of typed characters shares one undo

  bool Multi() const { return style & ES_MULTILINE; }
  int Len() const { return int(text.size()); }
  int SelMin() const { return std::min(anchor, caret); }
  int SelMax() const { return std::max(anchor, caret); }
};

std::map<HWND, std::unique_ptr<Edit>>& Edits() {
  static std::map<HWND, std::unique_ptr<Edit>> m;
  return m;
}

// Null once WM_NCDESTROY has erased the record, which is how callers notice that a notification
// destroyed the control.
Edit* Get(HWND h) {
  auto it = Edits().find(h);
  return it == Edits().end() ? nullptr : it->second.get();
}

// A segment holding a local heap (and not a module's instance handle).
bool IsHeap(HGLOBAL seg) { return seg && !ModuleDescriptor(HINSTANCE(seg)) && LocalShrink(seg, 0xFFFF) != 0; }

// Where the text lives: the heap named by hInstance; in a dialog without
// DS_LOCALEDIT a segment of the control's own; else the task's heap.
bool ChooseHeap(Edit* e, const CREATESTRUCT* cs) {
  // Tried first, so a program that passes its own heap segment as hInstance gets the text there
  // and can reach it through EM_GETHANDLE.
  if (IsHeap(HGLOBAL(cs->hInstance))) {
    e->heap = HGLOBAL(cs->hInstance);
    return true;
  }
  HWND parent = cs->hwndParent;
  bool inDialog = parent && GetClassWord(parent, GCW_ATOM) == 0x8002;
  if (inDialog && !(GetWindowLong(parent, GWL_STYLE) & DS_LOCALEDIT)) {
    HGLOBAL seg = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1024);
    if (!seg) return false;
    // The heap spans offsets 0 to 1023 of the new 1024-byte segment.
    if (!LocalInit(UINT(seg), 0, 1023)) {
      GlobalFree(seg);
      return false;
    }
    e->heap = seg;
    e->ownHeap = true;
  }
  return true;
}

// The block goes before the segment that contains it. A heap supplied through hInstance is left
// alone, and the cleared fields make a second call do nothing.
void FreeText(Edit* e) {
  if (e->block) {
    LocalHeapScope scope(e->heap);
    LocalFree(e->block);
    e->block = 0;
  }
  if (e->ownHeap) {
    GlobalUnlock(e->heap);  // the lock LocalInit took
    GlobalFree(e->heap);
    e->heap = 0;
    e->ownHeap = false;
  }
}

// Copies the text into its local block; false (nothing changed) when the heap is full.
bool Store(Edit* e, const std::string& t) {
  // The Local calls below work on the control's heap while this scope lasts.
  LocalHeapScope scope(e->heap);
  UINT need = UINT(t.size() + 1);
  // Text and terminator must fit in one local heap segment, which is below 64K.
  if (t.size() + 1 > 0xFFF0) return false;
  HLOCAL h = e->block;
  if (!h) {
    h = LocalAlloc(LMEM_MOVEABLE, need);
  } else if (LocalSize(h) < need || LocalSize(h) > need + 1024) {
    // Resizes when the block is too small or more than 1024 bytes too large. For a need of 101, a
    // block of 100 or 1126 bytes is resized and one of 1125 is kept. A failed LocalReAlloc leaves
    // the old block valid, so the old text survives.
    HLOCAL n = LocalReAlloc(h, need, LMEM_MOVEABLE);
    if (!n) return false;
    h = n;
  }
  if (!h) return false;
  char* p = static_cast<char*>(LocalLock(h));
  if (!p) return false;
  memcpy(p, t.c_str(), need);
  LocalUnlock(h);
  e->block = h;
  return true;
}

// A rectangle set by the program wins; otherwise it is the client area less one pixel at the left
// and right, never of negative width.
RECT FormatRect(Edit* e) {
  if (e->fmtSet) return e->fmt;
  RECT rc;
  GetClientRect(e->hwnd, &rc);
  if (e->Multi())
    InflateRect(&rc, -1, 0);
  else
    InflateRect(&rc, -1, 0);
  if (rc.right < rc.left) rc.right = rc.left;
  return rc;
}

int TabWidthAt(Edit* e, int x) {
  // With several stops the first one beyond x counts. Past the last stop the width falls back to
  // steps of eight average characters.
  if (e->tabs.size() > 1) {
    for (int t : e->tabs)
      if (t > x) return t - x;
  }
  // A single stop repeats: with a step of 40 and x = 50 the tab is 30 wide and ends at 80.
  int step = e->tabs.size() == 1 ? e->tabs[0] : 8 * e->fm.aveWidth;
  if (step <= 0) step = 8 * e->fm.aveWidth;
  return step - x % step;
}

// x is the distance from the line start; a tab's width depends on it, so widths have to be added
// up from left to right.
int CharWidth(Edit* e, char c, int x) {
  if (e->password) return e->fm.Width(uint8_t(e->password));
  if (c == '\t' && e->Multi()) return TabWidthAt(e, x);
  return e->fm.Width(uint8_t(c));
}

// x starts at 0, so tab stops are measured from `from`.
int Width(Edit* e, int from, int n) {
  int x = 0;
  for (int i = 0; i < n; ++i) x += CharWidth(e, e->text[size_t(from + i)], x);
  return x;
}

bool IsBreakChar(char c) { return c == ' ' || c == '\t'; }

// Rebuilds the whole line table from the text. It leaves at least one line, which LineOf, PosOf
// and CharFromPoint rely on when they index it.
void Wrap(Edit* e) {
  e->lines.clear();
  const std::string& t = e->text;
  int n = e->Len();
  bool wrap = e->Multi() && !(e->style & ES_AUTOHSCROLL);
  RECT fr = FormatRect(e);
  // At least one pixel, so a window with no width still goes through the loop below.
  int width = std::max(1, int(fr.right - fr.left));
  if (!e->Multi()) {
    e->lines.push_back(Line{0, n, n});
    e->widest = (e->style & WS_HSCROLL) ? Width(e, 0, n) : 0;
    return;
  }
  int i = 0;
  while (true) {
    int start = i, x = 0, lastBreak = -1;
    while (i < n) {
      char c = t[size_t(i)];
      if (c == '\r' || c == '\n') break;
      if (wrap) {
        int w = CharWidth(e, c, x);
        // The test i > start lets a line take at least one character even when it is too wide;
        // without it the outer loop would not advance.
        if (x + w > width && i > start) {
          if (e->wordBreak) {
            // The callback sees the text from the start of this line, so its answer is relative to
            // start.
            int b = e->wordBreak(const_cast<char*>(t.c_str()) + start, i - start, i - start, WB_LEFT);
            if (b > 0) lastBreak = start + b;
          }
          // Goes back to just after the last blank, or splits the word when there is none. At 10
          // pixels a character and a width of 50, "abc defgh" overflows at 'e' and is cut at
          // offset 4, giving "abc " and "defgh".
          if (lastBreak > start) i = lastBreak;
          break;
        }
        x += w;
        if (IsBreakChar(c)) lastBreak = i + 1;
      }
      ++i;
    }
    Line ln{start, i - start, i};
    if (i < n && (t[size_t(i)] == '\r' || t[size_t(i)] == '\n')) {
      // "\r\r\n" is a soft break of EM_FMTLINES; "\r\n" or a lone one ends the line.
      if (t.compare(size_t(i), 3, "\r\r\n") == 0)
        ln.next = i + 3;
      else if (t.compare(size_t(i), 2, "\r\n") == 0)
        ln.next = i + 2;
      else
        ln.next = i + 1;
      e->lines.push_back(ln);
      i = ln.next;
      // Text that ends in a break gets an empty last line for the caret: "ab\r\n" gives the lines
      // {0, 2, 4} and {4, 0, 4}.
      if (i >= n) {
        e->lines.push_back(Line{n, 0, n});
        break;
      }
      continue;
    }
    if (i >= n) {
      e->lines.push_back(ln);
      break;
    }
    // A soft break: trailing blanks stay on this line.
    e->lines.push_back(ln);
  }
  if (e->lines.empty()) e->lines.push_back(Line{0, 0, 0});
  e->widest = 0;
  if (e->style & WS_HSCROLL)
    for (const Line& l : e->lines) e->widest = std::max(e->widest, Width(e, l.start, l.len));
}

int LineOf(Edit* e, int ch) {
  ch = std::clamp(ch, 0, e->Len());
  auto it = std::upper_bound(e->lines.begin(), e->lines.end(), ch, [](int c, const Line& l) { return c < l.start; });
  int li = int(it - e->lines.begin()) - 1;
  li = std::max(0, li);
  // A character at a soft wrap belongs to the next line.
  return li;
}

// Counts whole lines: a height of 100 with a 16-pixel font gives 6. At least 1, so paging still
// moves in a very low window.
int VisibleLines(Edit* e) {
  RECT fr = FormatRect(e);
  return std::max(1, int(fr.bottom - fr.top) / std::max(1, e->fm.height));
}

POINT PosOf(Edit* e, int ch) {
  RECT fr = FormatRect(e);
  int li = LineOf(e, ch);
  const Line& l = e->lines[size_t(li)];
  // An offset inside the break is placed at the end of the line's visible text.
  int x = Width(e, l.start, std::min(ch, l.start + l.len) - l.start);
  int lineW = Width(e, l.start, l.len);
  int w = fr.right - fr.left;
  // Alignment applies while the line fits: centring 80 pixels in 200 shifts by 60, and a wider
  // line starts at the left edge.
  int shift = 0;
  if (e->style & ES_CENTER)
    shift = std::max(0, (w - lineW) / 2);
  else if (e->style & ES_RIGHT)
    shift = std::max(0, w - lineW);
  return POINT{fr.left + shift + x - e->xOffset, fr.top + (li - e->firstLine) * e->fm.height};
}

int CharFromPoint(Edit* e, POINT p) {
  RECT fr = FormatRect(e);
  int li = e->Multi() ? e->firstLine + (p.y - fr.top) / std::max(1, e->fm.height) : 0;
  // Division rounds toward zero, so a point just above the rectangle would count as the first
  // line. Taking the line before it lets a drag upwards scroll.
  if (p.y < fr.top && e->Multi()) li = e->firstLine - 1;
  li = std::clamp(li, 0, int(e->lines.size()) - 1);
  const Line& l = e->lines[size_t(li)];
  // Taking the origin from PosOf brings in the alignment shift and the horizontal scroll.
  POINT origin = PosOf(e, l.start);
  int x = p.x - origin.x, acc = 0;
  for (int i = 0; i < l.len; ++i) {
    int w = CharWidth(e, e->text[size_t(l.start + i)], acc);
    // The nearer edge wins: on a 10-pixel character, x = 4 gives the position before it and x = 5
    // the one after.
    if (x < acc + w / 2) return l.start + i;
    acc += w;
  }
  return l.start + l.len;
}

// The bars run 0-100, the thumb standing for the share scrolled (EM_GETTHUMB),
// or 0-0 (hidden) when everything shows.
void SetBar(HWND h, int bar, bool needed, int pos) {
  int mn = 0, mx = 0;
  GetScrollRange(h, bar, &mn, &mx);
  int want = needed ? 100 : 0;
  // The range is set when it differs, which spares the bar needless updates while typing.
  if (mn != 0 || mx != want) SetScrollRange(h, bar, 0, want, FALSE);
  if (needed) SetScrollPos(h, bar, std::clamp(pos, 0, 100), TRUE);
}

int VThumb(Edit* e) {
  int over = int(e->lines.size()) - VisibleLines(e);
  // With 30 lines, 10 visible and firstLine 5, 20 lines are hidden and the thumb stands at 25.
  // LineScroll can bring the last line to the top, beyond that 20, hence the cap at 100.
  return over > 0 ? std::min(100, e->firstLine * 100 / over) : 0;
}

void UpdateScrollBars(Edit* e) {
  DWORD st = GetWindowLong(e->hwnd, GWL_STYLE);
  // Either style will do: the window's bit may be off while the bar is hidden, and the creation
  // style still tells that the control has one.
  if (e->Multi() && (st & WS_VSCROLL || e->style & WS_VSCROLL)) {
    SetBar(e->hwnd, SB_VERT, int(e->lines.size()) > VisibleLines(e), VThumb(e));
  }
  if (st & WS_HSCROLL || e->style & WS_HSCROLL) {
    RECT fr = FormatRect(e);
    int over = e->widest - (fr.right - fr.left);
    // The bar stays while the text is scrolled even if it now fits, so the user can scroll back.
    SetBar(e->hwnd, SB_HORZ, over > 0 || e->xOffset > 0, over > 0 ? e->xOffset * 100 / over : 100);
  }
}

void Caret(Edit* e) {
  // The caret is shared between windows, so a control without the focus must not move it.
  if (!e->focused) return;
  POINT p = PosOf(e, e->caret);
  SetCaretPos(p.x, p.y);
}

void Redraw(Edit* e) {
  InvalidateRect(e->hwnd, nullptr, TRUE);
  Caret(e);
}

// Scrolls so that the caret shows; tells the parent when it scrolled.
void ShowCaretPos(Edit* e) {
  RECT fr = FormatRect(e);
  bool scrolled = false;
  if (e->Multi()) {
    int li = LineOf(e, e->caret), vis = VisibleLines(e);
    if (li < e->firstLine)
      e->firstLine = li, scrolled = true;
    else if (li >= e->firstLine + vis)
      e->firstLine = li - vis + 1, scrolled = true;
    if (scrolled) Notify(e->hwnd, EN_VSCROLL);
  }
  const Line& l = e->lines[size_t(LineOf(e, e->caret))];
  int x = Width(e, l.start, e->caret - l.start);
  int w = fr.right - fr.left;
  int old = e->xOffset;
  // Jumps by a third of the width, so typing at the edge does not scroll on each character. With w
  // = 90, offset 0 and x = 100 the new offset is 40, which puts the caret at 60.
  if (x < e->xOffset)
    e->xOffset = std::max(0, x - w / 3);
  else if (x - e->xOffset > w - 1)
    e->xOffset = x - w + std::max(1, w / 3);
  if (old != e->xOffset) {
    scrolled = true;
    Notify(e->hwnd, EN_HSCROLL);
  }
  if (scrolled) {
    UpdateScrollBars(e);
    InvalidateRect(e->hwnd, nullptr, TRUE);
  }
  Caret(e);
}

// Call after the text and caret are set. EN_UPDATE goes out before the repaint is requested,
// EN_CHANGE after layout and scroll bars are up to date.
void Changed(Edit* e) {
  HWND h = e->hwnd;
  Wrap(e);
  e->firstLine = std::min(e->firstLine, std::max(0, int(e->lines.size()) - 1));
  Notify(h, EN_UPDATE);
  // The parent may have destroyed the control while handling EN_UPDATE.
  if (!(e = Get(h))) return;
  InvalidateRect(h, nullptr, TRUE);
  ShowCaretPos(e);
  UpdateScrollBars(e);
  Notify(h, EN_CHANGE);
}

std::string Filter(Edit* e, std::string s) {
  if (e->style & ES_UPPERCASE)
    AnsiUpperBuff(s.data(), UINT(s.size()));
  else if (e->style & ES_LOWERCASE)
    AnsiLowerBuff(s.data(), UINT(s.size()));
  // The round trip through the OEM character set leaves what that set can represent, so the text
  // can later be converted without surprises.
  if (e->style & ES_OEMCONVERT) {
    std::string o(s.size(), '\0');
    AnsiToOemBuff(s.c_str(), o.data(), UINT(s.size()));
    OemToAnsiBuff(o.c_str(), s.data(), UINT(o.size()));
  }
  if (!e->Multi()) {
    // A single line holds no line breaks.
    size_t cut = s.find_first_of("\r\n");
    // The rest after the first line break is dropped, not joined on.
    if (cut != std::string::npos) s.resize(cut);
  }
  return s;
}

// Must run before the text changes. It keeps one level: a new snapshot replaces the last.
void SaveUndo(Edit* e) {
  e->undoText = e->text;
  e->undoAnchor = e->anchor;
  e->undoCaret = e->caret;
  e->canUndo = true;
}

// Puts s in place of the selection. Returns false when nothing could go in. The text
// limit holds for what a person enters and for a program's EM_REPLACESEL (limited).
bool Replace(Edit* e, std::string s, bool byUser, bool undoable, bool typing = false, bool limited = false) {
  HWND h = e->hwnd;
  if (byUser) s = Filter(e, s);
  int a = e->SelMin(), b = e->SelMax();
  // The selection is about to go, so its length counts as free: a limit of 10 with 8 characters, 3
  // of them selected, leaves room for 5.
  int room = e->limit - (e->Len() - (b - a));
  bool clipped = false;
  if ((byUser || limited) && int(s.size()) > room) {
    // Room is negative when the text already exceeds the limit, as it may after SetText, which
    // does not check it.
    s.resize(size_t(std::max(0, room)));
    clipped = true;
  }
  // With a selection the call goes on even if nothing is left to insert, and the selection is
  // deleted.
  if (clipped && s.empty() && a == b) {
    Notify(h, EN_MAXTEXT);
    return false;
  }
  std::string next = e->text.substr(0, size_t(a)) + s + e->text.substr(size_t(b));
  // A single line without ES_AUTOHSCROLL takes no more than fits.
  if (byUser && !e->Multi() && !(e->style & ES_AUTOHSCROLL) && !s.empty()) {
    RECT fr = FormatRect(e);
    std::string keep = e->text;
    // Width measures e->text, so the candidate is put in for the measurement and then taken out
    // again.
    e->text = next;
    int w = Width(e, 0, e->Len());
    e->text = keep;
    if (w > fr.right - fr.left) {
      Notify(h, EN_MAXTEXT);
      return false;
    }
  }
  // Without ES_AUTOVSCROLL the lines a person types stop at the bottom of the window.
  if (byUser && e->Multi() && !(e->style & ES_AUTOVSCROLL) && !s.empty()) {
    std::string keep = std::move(e->text);
    e->text = next;
    // The candidate is wrapped on trial to count its lines; the second Wrap brings the line table
    // back in step with the restored text.
    Wrap(e);
    bool over = int(e->lines.size()) > VisibleLines(e);
    e->text = std::move(keep);
    Wrap(e);
    if (over) {
      Notify(h, EN_MAXTEXT);
      return false;
    }
  }
  // Storing comes before the fields change, so a full heap leaves text, selection and undo as they
  // were.
  if (!Store(e, next)) {
    Notify(h, EN_ERRSPACE);
    return false;
  }
  if (!(e = Get(h))) return false;
  // A run of typing saves its state at the first character: after typing "abc", one undo takes
  // back all three.
  if (undoable && !(typing && e->typing)) SaveUndo(e);
  e->typing = typing;
  e->text = std::move(next);
  e->anchor = e->caret = a + int(s.size());
  e->modified = true;
  Changed(e);
  // Part of the text went in, so the parent hears of the limit after the change; the control may
  // be gone by then.
  if (clipped && (e = Get(h))) Notify(h, EN_MAXTEXT);
  return true;
}

// Replaces everything and starts afresh: caret and scroll at 0, no undo, not modified. The text
// limit does not apply, and the parent still gets EN_UPDATE and EN_CHANGE.
bool SetText(Edit* e, const char* s) {
  std::string t = s ? s : "";
  if (!Store(e, t)) {
    Notify(e->hwnd, EN_ERRSPACE);
    return false;
  }
  e->text = std::move(t);
  e->anchor = e->caret = 0;
  e->firstLine = 0;
  e->xOffset = 0;
  e->canUndo = false;
  e->typing = false;
  e->modified = false;
  Changed(e);
  return true;
}

void Select(Edit* e, int anchor, int caret, bool scroll = true) {
  anchor = std::clamp(anchor, 0, e->Len());
  caret = std::clamp(caret, 0, e->Len());
  // An unchanged selection causes no repaint and leaves a run of typing open.
  if (anchor == e->anchor && caret == e->caret) return;
  e->anchor = anchor;
  e->caret = caret;
  // Moving the caret ends the run, so the next typed character saves a new undo state.
  e->typing = false;
  InvalidateRect(e->hwnd, nullptr, TRUE);
  if (scroll)
    ShowCaretPos(e);
  else
    Caret(e);
}

// Returns true once the text has been handed to the clipboard; the cut paths delete the selection
// on that condition. Password text is refused.
bool Copy(Edit* e) {
  if (e->password || e->SelMin() == e->SelMax()) return false;
  std::string s = e->text.substr(size_t(e->SelMin()), size_t(e->SelMax() - e->SelMin()));
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, DWORD(s.size() + 1));
  if (!g) return false;
  char* p = static_cast<char*>(GlobalLock(g));
  memcpy(p, s.c_str(), s.size() + 1);
  GlobalUnlock(g);
  if (!OpenClipboard(e->hwnd)) {
    // Freed here because the clipboard did not take it; after SetClipboardData the block belongs
    // to the system.
    GlobalFree(g);
    return false;
  }
  EmptyClipboard();
  SetClipboardData(CF_TEXT, g);
  CloseClipboard();
  return true;
}

void Paste(Edit* e) {
  if (!OpenClipboard(e->hwnd)) return;
  std::string s;
  if (HGLOBAL g = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(g))) {
      // The length is bounded by the block's size, in case the data has no terminator.
      s.assign(p, strnlen(p, GlobalSize(g)));
      GlobalUnlock(g);
    }
  }
  CloseClipboard();
  // Runs after the clipboard is closed, since Replace notifies the parent, whose code may want the
  // clipboard itself.
  if (!s.empty()) Replace(e, s, true, true);
}

bool ReadOnly(Edit* e) { return e->style & ES_READONLY; }

// Skips blanks to the left, then the word before them: in "one two", offset 7 gives 4 and offset 4
// gives 0. The built-in search stops a word at a line feed; a callback's answer is kept from going
// below 0.
int WordLeft(Edit* e, int i) {
  if (e->wordBreak) return std::max(0, e->wordBreak(e->text.data(), i, e->Len(), WB_LEFT));
  while (i > 0 && IsBreakChar(e->text[size_t(i - 1)])) --i;
  while (i > 0 && !IsBreakChar(e->text[size_t(i - 1)]) && e->text[size_t(i - 1)] != '\n') --i;
  return i;
}

// Skips the rest of the word and the blanks after it, so offset 0 in "one two" gives 4.
int WordRight(Edit* e, int i) {
  if (e->wordBreak) return std::min(e->Len(), e->wordBreak(e->text.data(), i, e->Len(), WB_RIGHT));
  int n = e->Len();
  while (i < n && !IsBreakChar(e->text[size_t(i)]) && e->text[size_t(i)] != '\r') ++i;
  while (i < n && IsBreakChar(e->text[size_t(i)])) ++i;
  if (i < n && e->text[size_t(i)] == '\r' && i == 0) ++i;
  return i;
}

// Movement keys compute a target and end in Select; editing and clipboard keys return before that.
void OnKey(Edit* e, WPARAM vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  int to = e->caret;
  int li = LineOf(e, e->caret);
  auto col = [&](int line) {
    POINT p = PosOf(e, e->caret);
    RECT fr = FormatRect(e);
    // Builds a point at the caret's x on the wanted line. The y uses firstLine just as
    // CharFromPoint does, so both must see the same value.
    POINT q{p.x, fr.top + (line - e->firstLine) * e->fm.height};
    return CharFromPoint(e, q);
  };
  switch (vk) {
    case VK_LEFT:
      // Without Shift, a selection collapses to its left end and the caret moves no further.
      if (!shift && e->anchor != e->caret)
        to = e->SelMin();
      else
        to = ctrl ? WordLeft(e, e->caret) : e->caret - 1;
      // Steps over CR LF as one unit, so the caret does not stop between the two.
      if (to > 0 && to < e->Len() && e->text[size_t(to)] == '\n' && e->text[size_t(to - 1)] == '\r') --to;
      break;
    case VK_RIGHT:
      if (!shift && e->anchor != e->caret)
        to = e->SelMax();
      else if (ctrl)
        to = WordRight(e, e->caret);
      else if (e->text.compare(size_t(e->caret), 2, "\r\n") == 0)
        to = e->caret + 2;
      else
        to = e->caret + 1;
      break;
    case VK_UP:
      if (!e->Multi()) {
        to = e->caret - 1;
        break;
      }
      if (li > 0) to = col(li - 1);
      break;
    case VK_DOWN:
      if (!e->Multi()) {
        to = e->caret + 1;
        break;
      }
      if (li + 1 < int(e->lines.size())) to = col(li + 1);
      break;
    case VK_PRIOR:
      if (e->Multi()) {
        int vis = VisibleLines(e);
        e->firstLine = std::max(0, e->firstLine - vis);
        to = col(std::max(0, li - vis));
      }
      break;
    case VK_NEXT:
      if (e->Multi()) {
        int vis = VisibleLines(e);
        e->firstLine = std::min(std::max(0, int(e->lines.size()) - vis), e->firstLine + vis);
        to = col(std::min(int(e->lines.size()) - 1, li + vis));
      }
      break;
    case VK_HOME:
      to = ctrl ? 0 : e->lines[size_t(li)].start;
      break;
    case VK_END:
      to = ctrl ? e->Len() : e->lines[size_t(li)].start + e->lines[size_t(li)].len;
      break;
    case VK_DELETE:
      if (ReadOnly(e)) return;
      if (shift) {
        // Shift+Delete cuts: the text is deleted once the copy has succeeded.
        if (Copy(e)) Replace(e, "", true, true);
        return;
      }
      if (e->anchor == e->caret) {
        if (e->caret >= e->Len()) return;
        int n = e->text.compare(size_t(e->caret), 2, "\r\n") == 0 ? 2 : 1;
        // Deleting without a selection selects the next character, or the CR LF pair, and then
        // replaces it with nothing.
        e->anchor = e->caret + n;
      }
      Replace(e, "", true, true);
      return;
    case VK_INSERT:
      if (ctrl)
        Copy(e);
      else if (shift && !ReadOnly(e))
        Paste(e);
      return;
    default:
      return;
  }
  // Left at the start gives -1 and right at the end gives Len() + 1; both are brought back into
  // range here.
  to = std::clamp(to, 0, e->Len());
  Select(e, shift ? e->anchor : to, to);
}

void OnChar(Edit* e, WPARAM ch) {
  HWND h = e->hwnd;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (ch) {
    // Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z arrive as the characters 3, 22, 24 and 26.
    case 3:
      Copy(e);
      return;
    case 22:
      if (!ReadOnly(e)) Paste(e);
      return;
    case 24:
      if (!ReadOnly(e) && Copy(e)) Replace(e, "", true, true);
      return;
    case 26:
      if (!ReadOnly(e)) SendMessage(h, EM_UNDO, 0, 0);
      return;
    default:
      break;
  }
  if (ReadOnly(e)) return;
  if (ch == VK_BACK) {
    if (e->anchor == e->caret) {
      if (e->caret == 0) return;
      // Backspace removes a CR LF pair as a whole, so no lone CR is left behind.
      int n = e->caret >= 2 && e->text.compare(size_t(e->caret - 2), 2, "\r\n") == 0 ? 2 : 1;
      e->anchor = e->caret - n;
    }
    Replace(e, "", true, true);
    return;
  }
  std::string s;
  if (ch == '\r' || ch == '\n') {
    if (!e->Multi()) return;
    s = "\r\n";
  } else if (ch == '\t') {
    if (!e->Multi()) return;
    s = "\t";
  } else if (ch < ' ' || (ctrl && ch < 0x80 && ch != ' ')) {
    return;
  } else {
    s.assign(1, char(ch));
  }
  // The third flag marks typing, which lets consecutive characters share one undo.
  Replace(e, s, true, true, true);
}

void Paint(Edit* e, HDC hdc) {
  RECT rc;
  GetClientRect(e->hwnd, &rc);
  // The parent may choose the brush and colours, so this comes before the colours are read back
  // below.
  HBRUSH br = CtlColor(e->hwnd, hdc, CTLCOLOR_EDIT);
  FillRect(hdc, &rc, br);
  HGDIOBJ oldFont = e->font ? SelectObject(hdc, e->font) : 0;
  RECT fr = FormatRect(e);
  bool showSel = e->focused || (e->style & ES_NOHIDESEL);
  int a = e->SelMin(), b = e->SelMax();
  // One more than fits, so a line cut off at the bottom is drawn too.
  int vis = VisibleLines(e) + 1;
  bool disabled = !IsWindowEnabled(e->hwnd);
  if (disabled) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  // Saved after the grey is set, so unselected runs of a disabled control go back to grey after a
  // selected run.
  COLORREF text = GetTextColor(hdc), bk = GetBkColor(hdc);
  for (int li = e->firstLine; li < int(e->lines.size()) && li < e->firstLine + vis; ++li) {
    const Line& l = e->lines[size_t(li)];
    POINT o = PosOf(e, l.start);
    // Draw in runs: before, inside and after the selection.
    int cuts[4] = {l.start, std::clamp(a, l.start, l.start + l.len), std::clamp(b, l.start, l.start + l.len),
                   l.start + l.len};
    for (int k = 0; k < 3; ++k) {
      int from = cuts[k], to = cuts[k + 1];
      if (to <= from) continue;
      bool sel = k == 1 && showSel && a != b;
      int x = o.x + Width(e, l.start, from - l.start);
      std::string run;
      if (e->password)
        run.assign(size_t(to - from), e->password);
      else
        run = e->text.substr(size_t(from), size_t(to - from));
      int w = Width(e, from, to - from);
      (void)w;
      if (sel) {
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkColor(hdc, GetSysColor(COLOR_HIGHLIGHT));
        SetBkMode(hdc, OPAQUE);
        FillSolid(hdc, RECT{x, o.y, x + Width(e, from, to - from), o.y + e->fm.height}, GetSysColor(COLOR_HIGHLIGHT));
      } else {
        SetTextColor(hdc, text);
        SetBkColor(hdc, bk);
        SetBkMode(hdc, TRANSPARENT);
      }
      if (e->Multi() && run.find('\t') != std::string::npos) {
        std::vector<int> tabs = e->tabs;
        // The same default as in TabWidthAt, so the drawn tabs agree with the measured ones.
        if (tabs.empty()) tabs.push_back(8 * e->fm.aveWidth);
        // The tab origin is the line start, not the run start, so a run that begins mid-line keeps
        // its stops.
        TabbedTextOut(hdc, x, o.y, run.c_str(), int(run.size()), int(tabs.size()), tabs.data(), o.x);
      } else {
        TextOut(hdc, x, o.y, run.c_str(), int(run.size()));
      }
    }
  }
  (void)fr;
  SetTextColor(hdc, text);
  SetBkColor(hdc, bk);
  if (oldFont) SelectObject(hdc, oldFont);
}

// Converts dialog units to pixels, four units to one base width: 32 units with a base of 8 give 64
// pixels. A count of 0 leaves the list empty, which selects the default stops.
void SetTabs(Edit* e, int n, const int* t) {
  e->tabs.clear();
  DWORD base = GetDialogBaseUnits();
  int bx = std::max(1, int(LOWORD(base)));
  if (n == 1 && t)
    e->tabs.push_back(t[0] * bx / 4);
  else if (n > 1 && t)
    for (int k = 0; k < n; ++k) e->tabs.push_back(t[k] * bx / 4);
}

int LineScroll(Edit* e, int lines, int chars) {
  if (!e->Multi()) return FALSE;
  int old = e->firstLine;
  // The last line may become the top line. The distance is relative, and callers with a target
  // position pass the difference from firstLine.
  e->firstLine = std::clamp(e->firstLine + lines, 0, std::max(0, int(e->lines.size()) - 1));
  int ox = e->xOffset;
  e->xOffset = std::max(0, e->xOffset + chars * e->fm.aveWidth);
  if (old != e->firstLine || ox != e->xOffset) {
    UpdateScrollBars(e);
    Redraw(e);
  }
  return TRUE;
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The record is made here because later messages depend on it; those arriving earlier go to
  // DefWindowProc.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
    auto e = std::make_unique<Edit>();
    e->hwnd = hwnd;
    e->style = DWORD(cs->style);
    if (e->style & ES_PASSWORD) e->password = '*';
    // No room for the text: the window is refused.
    if (!ChooseHeap(e.get(), cs) || !Store(e.get(), "")) {
      FreeText(e.get());
      return FALSE;
    }
    Edits()[hwnd] = std::move(e);
    return DefWindowProc(hwnd, msg, wp, lp);
  }
  Edit* e = Get(hwnd);
  if (!e) return DefWindowProc(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
      e->fm = Measure(0);
      Wrap(e);
      // The name may be a resource ordinal instead of a pointer, and must not be read as a string
      // then.
      const char* name = cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : "";
      if (*name && !SetText(e, name)) return -1;
      if ((e = Get(hwnd))) e->modified = false;
      return 0;
    }
    case WM_NCDESTROY: {
      // Heap memory goes first, since erasing the record destroys the handles needed to free it.
      FreeText(e);
      Edits().erase(hwnd);
      return DefWindowProc(hwnd, msg, wp, lp);
    }
    case WM_SIZE:
      Wrap(e);
      UpdateScrollBars(e);
      Redraw(e);
      return 0;
    case WM_SETFONT:
      e->font = HFONT(wp);
      e->fm = Measure(e->font);
      Wrap(e);
      if (e->focused) {
        // The caret's height follows the font, so a focused control needs a new one.
        CreateCaret(hwnd, 0, 1, e->fm.height);
        Caret(e);
        ShowCaret(hwnd);
      }
      if (lp) Redraw(e);
      return 0;
    case WM_GETFONT:
      return LRESULT(e->font);
    case WM_SETTEXT:
      return SetText(e, reinterpret_cast<const char*>(lp));
    case WM_GETTEXT: {
      char* out = reinterpret_cast<char*>(lp);
      int cb = int(wp);
      if (!out || cb <= 0) return 0;
      // Cut to fit with a terminator; the returned count leaves the terminator out.
      int n = std::min(cb - 1, e->Len());
      memcpy(out, e->text.data(), size_t(n));
      out[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH:
      return e->Len();
    case WM_GETDLGCODE: {
      // WANTCHARS keeps the dialog from taking letters as mnemonics, and WANTALLKEYS keeps Enter
      // from pressing the default button. WANTTAB is not claimed, so Tab still moves the focus.
      LRESULT code = 0x0080 /* WANTCHARS */ | 0x0008 /* HASSETSEL */ | 0x0001 /* WANTARROWS */;
      if (e->Multi() && (e->style & ES_WANTRETURN)) code |= 0x0004 /* WANTALLKEYS */;
      return code;
    }
    case WM_SETFOCUS:
      e->focused = true;
      CreateCaret(hwnd, 0, 1, e->fm.height);
      Caret(e);
      ShowCaret(hwnd);
      // The selection may show only while focused, so a focus change needs a repaint.
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e->focused = false;
      DestroyCaret();
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself; erasing before that would only flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc && (e = Get(hwnd))) {
        // The caret is hidden while drawing, so it does not leave marks on the new pixels.
        if (e->focused) HideCaret(hwnd);
        Paint(e, hdc);
        if (e->focused) ShowCaret(hwnd);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN:
      OnKey(e, wp);
      return 0;
    case WM_CHAR:
      OnChar(e, wp);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (!(e = Get(hwnd))) return 0;
      // The coordinates are signed: during capture the mouse can be left of or above the client
      // area.
      POINT p{int(int16_t(LOWORD(lp))), int(int16_t(HIWORD(lp)))};
      int c = CharFromPoint(e, p);
      Select(e, (wp & MK_SHIFT) ? e->anchor : c, c);
      e->captured = true;
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e->captured) {
        POINT p{int(int16_t(LOWORD(lp))), int(int16_t(HIWORD(lp)))};
        Select(e, e->anchor, CharFromPoint(e, p));
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (e->captured) {
        e->captured = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK: {
      POINT p{int(int16_t(LOWORD(lp))), int(int16_t(HIWORD(lp)))};
      int c = CharFromPoint(e, p);
      // Selects the word with the blanks after it, since WordRight skips those too.
      Select(e, WordLeft(e, c), WordRight(e, c));
      return 0;
    }
    case WM_VSCROLL: {
      int vis = VisibleLines(e);
      switch (wp) {
        case SB_LINEUP:
          LineScroll(e, -1, 0);
          break;
        case SB_LINEDOWN:
          LineScroll(e, 1, 0);
          break;
        case SB_PAGEUP:
          LineScroll(e, -vis, 0);
          break;
        case SB_PAGEDOWN:
          LineScroll(e, vis, 0);
          break;
        case SB_TOP:
          LineScroll(e, -e->firstLine, 0);
          break;
        case SB_BOTTOM:
          LineScroll(e, int(e->lines.size()), 0);
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          int over = std::max(0, int(e->lines.size()) - vis);
          LineScroll(e, int(LOWORD(lp)) * over / 100 - e->firstLine, 0);
          break;
        }
        default:
          return 0;
      }
      if ((e = Get(hwnd))) Notify(hwnd, EN_VSCROLL);
      return 0;
    }
    case WM_HSCROLL: {
      int step = e->fm.aveWidth;
      switch (wp) {
        case SB_LINELEFT:
          e->xOffset = std::max(0, e->xOffset - step);
          break;
        case SB_LINERIGHT:
          e->xOffset += step;
          break;
        case SB_PAGELEFT:
          e->xOffset = std::max(0, e->xOffset - 8 * step);
          break;
        case SB_PAGERIGHT:
          e->xOffset += 8 * step;
          break;
        case SB_LEFT:
          e->xOffset = 0;
          break;
        default:
          return 0;
      }
      Redraw(e);
      Notify(hwnd, EN_HSCROLL);
      return 0;
    }
    case WM_CUT:
      // Sent as a program's change, not a user's, so the filter and the fit checks of Replace are
      // skipped; it can still be undone.
      if (!ReadOnly(e) && Copy(e)) Replace(e, "", false, true);
      return 0;
    case WM_COPY:
      Copy(e);
      return 0;
    case WM_PASTE:
      if (!ReadOnly(e)) Paste(e);
      return 0;
    case WM_CLEAR:
      if (!ReadOnly(e) && e->anchor != e->caret) Replace(e, "", false, true);
      return 0;
    case WM_UNDO:
    case EM_UNDO: {
      if (!e->canUndo) return FALSE;
      std::string t = e->undoText;
      if (!Store(e, t)) {
        Notify(hwnd, EN_ERRSPACE);
        return FALSE;
      }
      // The present text becomes the new undo state and canUndo stays set, so a second undo brings
      // the change back.
      std::string cur = e->text;
      int ca = e->anchor, cc = e->caret;
      e->text = std::move(t);
      e->anchor = std::clamp(e->undoAnchor, 0, e->Len());
      e->caret = std::clamp(e->undoCaret, 0, e->Len());
      e->undoText = std::move(cur);
      e->undoAnchor = ca;
      e->undoCaret = cc;
      e->typing = false;
      e->modified = true;
      Changed(e);
      return TRUE;
    }

    case EM_GETSEL:
      return MAKELONG(WORD(e->SelMin()), WORD(e->SelMax()));
    case EM_SETSEL: {
      int a = int(int16_t(LOWORD(lp))), b = int(int16_t(HIWORD(lp)));
      // A start of -1 removes the selection and leaves the caret where it is.
      if (a == -1) {
        Select(e, e->caret, e->caret);
        return TRUE;
      }
      // An end of -1 means the end of the text, so 0 and -1 select everything.
      if (b == -1 || b > e->Len()) b = e->Len();
      if (a > e->Len() || LOWORD(lp) == 0xFFFF) a = e->Len();
      if (b < 0) b = 0;
      Select(e, a, b, wp == 0);  // a non-zero wParam leaves the caret out of view
      return TRUE;
    }
    case EM_REPLACESEL:
      // Not filtered as user input, but the text limit applies through the last argument.
      Replace(e, reinterpret_cast<const char*>(lp) ? reinterpret_cast<const char*>(lp) : "", false, true, false, true);
      return 0;
    case EM_GETLINECOUNT:
      return e->Multi() ? LRESULT(e->lines.size()) : 1;
    case EM_LINEINDEX: {
      int li = int(int16_t(wp));
      if (li == -1) li = LineOf(e, e->caret);
      if (li < 0 || li >= int(e->lines.size())) return -1;
      return e->lines[size_t(li)].start;
    }
    case EM_LINEFROMCHAR: {
      int c = int(int16_t(wp));
      if (!e->Multi()) return 0;
      if (c == -1) return LineOf(e, e->SelMin());
      return LineOf(e, c);
    }
    case EM_LINELENGTH: {
      int c = int(int16_t(wp));
      if (c == -1) {
        // The characters of the selected lines that are not selected.
        int la = LineOf(e, e->SelMin()), lb = LineOf(e, e->SelMax());
        const Line& A = e->lines[size_t(la)];
        const Line& B = e->lines[size_t(lb)];
        // For a line of 10 characters with 3-6 selected this gives 3 + 4 = 7.
        return (e->SelMin() - A.start) + (B.start + B.len - e->SelMax());
      }
      if (c < 0 || c > e->Len()) return 0;
      return e->lines[size_t(LineOf(e, c))].len;
    }
    case EM_GETLINE: {
      char* buf = reinterpret_cast<char*>(lp);
      if (!buf) return 0;
      WORD max = 0;
      // The caller passes the buffer's size in its first word, which must be read before the text
      // overwrites it. No terminator is added, so the returned count is what tells the length.
      memcpy(&max, buf, sizeof max);
      int li = e->Multi() ? int(int16_t(wp)) : 0;
      if (li < 0 || li >= int(e->lines.size())) return 0;
      const Line& l = e->lines[size_t(li)];
      int n = std::min(int(max), l.len);
      memcpy(buf, e->text.data() + l.start, size_t(n));
      return n;
    }
    case EM_LIMITTEXT:
      // Zero means the largest limit, 65535, not "no text".
      e->limit = wp ? int(wp) : 0xFFFF;
      return 0;
    case EM_CANUNDO:
      return e->canUndo;
    case EM_EMPTYUNDOBUFFER:
      e->canUndo = false;
      e->undoText.clear();
      e->typing = false;
      return 0;
    case EM_GETMODIFY:
      return e->modified;
    case EM_SETMODIFY:
      e->modified = wp != 0;
      return 0;
    case EM_SETTABSTOPS:
      if (!e->Multi()) return FALSE;
      SetTabs(e, int(wp), reinterpret_cast<const int*>(lp));
      Wrap(e);
      Redraw(e);
      return TRUE;
    case EM_FMTLINES: {
      if (!e->Multi()) return FALSE;
      std::string t;
      if (wp) {
        // Mark each soft break with "\r\r\n".
        for (size_t k = 0; k < e->lines.size(); ++k) {
          const Line& l = e->lines[k];
          t.append(e->text, size_t(l.start), size_t(l.next - l.start));
          // A hard break was already copied with its line, so the mark is added where the line has
          // no break of its own; the last line gets none.
          if (l.next == l.start + l.len && k + 1 < e->lines.size()) t += "\r\r\n";
        }
      } else {
        t = e->text;
        for (size_t p; (p = t.find("\r\r\n")) != std::string::npos;) t.erase(p, 3);
      }
      if (!Store(e, t)) {
        Notify(hwnd, EN_ERRSPACE);
        return FALSE;
      }
      e->fmtLines = wp != 0;
      e->text = std::move(t);
      e->anchor = std::min(e->anchor, e->Len());
      e->caret = std::min(e->caret, e->Len());
      Wrap(e);
      return wp != 0;
    }
    case EM_GETHANDLE:
      return LRESULT(e->block);
    case EM_SETHANDLE: {
      HLOCAL h = HLOCAL(wp);
      std::string t;
      {
        // The handle must come from the control's own heap, because the lock is taken there. If
        // that fails, nothing changes.
        LocalHeapScope scope(e->heap);
        const char* p = h ? static_cast<const char*>(LocalLock(h)) : nullptr;
        if (!p) return 0;
        t.assign(p, strnlen(p, LocalSize(h)));
        LocalUnlock(h);
      }
      // The old block is the caller's to free.
      e->block = h;
      e->text = std::move(t);
      e->anchor = e->caret = 0;
      e->firstLine = 0;
      e->xOffset = 0;
      e->canUndo = false;
      e->modified = false;
      Wrap(e);
      UpdateScrollBars(e);
      Redraw(e);
      return 0;
    }
    case EM_SETREADONLY:
      if (wp)
        e->style |= ES_READONLY;
      else
        e->style &= ~DWORD(ES_READONLY);
      // ReadOnly tests e->style, while other code sees the window's style, so both are kept in
      // step.
      SetWindowLong(hwnd, GWL_STYLE,
                    LONG_PTR((GetWindowLong(hwnd, GWL_STYLE) & ~ES_READONLY) | (e->style & ES_READONLY)));
      return TRUE;
    case EM_SETPASSWORDCHAR:
      if (e->Multi()) return FALSE;
      // Zero turns masking off. The widths change with the character, hence the new layout.
      e->password = char(wp);
      Wrap(e);
      Redraw(e);
      return TRUE;
    case EM_GETPASSWORDCHAR:
      return uint8_t(e->password);
    case EM_GETRECT: {
      RECT* r = reinterpret_cast<RECT*>(lp);
      if (r) *r = FormatRect(e);
      return 0;
    }
    case EM_SETRECT:
    case EM_SETRECTNP: {
      RECT* r = reinterpret_cast<RECT*>(lp);
      if (r) {
        // The rectangle is copied, so the caller's may go away; a null pointer brings back the
        // computed one.
        e->fmt = *r;
        e->fmtSet = true;
      } else {
        e->fmtSet = false;
      }
      Wrap(e);
      if (msg == EM_SETRECT) Redraw(e);
      return 0;
    }
    case EM_SCROLL: {
      if (!e->Multi()) return FALSE;
      int vis = VisibleLines(e), old = e->firstLine;
      switch (wp) {
        case SB_LINEUP:
          LineScroll(e, -1, 0);
          break;
        case SB_LINEDOWN:
          LineScroll(e, 1, 0);
          break;
        case SB_PAGEUP:
          LineScroll(e, -vis, 0);
          break;
        case SB_PAGEDOWN:
          LineScroll(e, vis, 0);
          break;
        default:
          return FALSE;
      }
      // Reports the lines really scrolled, which can be fewer than asked for at either end of the
      // text.
      return MAKELONG(WORD(e->firstLine - old), TRUE);
    }
    case EM_LINESCROLL:
      return LineScroll(e, int(int16_t(LOWORD(lp))), int(int16_t(HIWORD(lp))));
    case EM_GETFIRSTVISIBLELINE:
      // For a single line this is the index of the first visible character instead of a line
      // number.
      if (!e->Multi()) return CharFromPoint(e, POINT{FormatRect(e).left, FormatRect(e).top});
      return e->firstLine;
    case EM_GETTHUMB:
      return VThumb(e);
    case EM_SETWORDBREAKPROC:
      // The wrapping asks this callback for its break points, so the lines are laid out again;
      // null restores the built-in rule.
      e->wordBreak = reinterpret_cast<EDITWORDBREAKPROC>(lp);
      Wrap(e);
      return 0;
    case EM_GETWORDBREAKPROC:
      return LRESULT(e->wordBreak);
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace

namespace platform::user::ctl {

void RegisterEditClass() {
  WNDCLASS wc{};
  if (GetClassInfo(0, "EDIT", &wc)) return;
  // Cleared again, since the lookup may have written to the structure.
  wc = WNDCLASS{};
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, on which word selection depends.
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC;
  wc.lpfnWndProc = EditProc;
  wc.hCursor = LoadCursor(0, IDC_IBEAM);
  wc.lpszClassName = "EDIT";
  RegisterClass(&wc);
}

}  // namespace platform::user::ctl
