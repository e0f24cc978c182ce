// Text output and measurement: TextOut, ExtTextOut, DrawText, tabbed text and
// grey strings.
#include <algorithm>
#include <cstring>
#include <string>

#include "gdi/font.h"
#include "gdi/gdi_internal.h"
#include "gdi/metarec.h"

using namespace platform::gdi;

namespace {

// Device advances of each character, with the DC's extra spacing.
std::vector<int> Advances(DcObj& dc, RealFont& rf, const unsigned char* s, int n, const int* dx) {
  std::vector<int> adv(size_t(std::max(n, 0)));
  int extra = dc.ScaleX(dc.a.charExtra);
  int breaks = dc.a.breakCount, breakExtra = dc.ScaleX(dc.a.breakExtra);
  for (int i = 0; i < n; ++i) {
    // Widths passed by the caller replace the font's, and neither charExtra nor break space is
    // added to them.
    if (dx) {
      adv[size_t(i)] = dc.IsText() ? dx[i] : MulDivRound(dx[i], dc.a.vExt.cx, dc.a.wExt.cx);
      continue;
    }
    int a = rf.Advance(s[i]) + extra;
    // A breakExtra of 10 over 3 breaks gives 4, 3, 3. Dividing what is left by the breaks left
    // makes the shares add up to the full amount. Once breaks reaches 0, later break characters
    // get nothing more.
    if (breaks > 0 && s[i] == rf.tm.tmBreakChar) {
      // The extra space is spread over the break characters, the remainder first.
      int share = breakExtra / breaks + ((breakExtra % breaks) > 0 ? 1 : 0);
      breakExtra -= share;
      --breaks;
      a += share;
    }
    adv[size_t(i)] = a;
  }
  return adv;
}

int Sum(const std::vector<int>& v) {
  int t = 0;
  for (int a : v) t += a;
  return t;
}

RECT Intersect(RECT a, RECT b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

bool Empty(RECT r) { return r.right <= r.left || r.bottom <= r.top; }

// Draws glyphs with their top-left cell corner at (x, y) in surface coordinates,
// inside `limit` when given. Underlines the characters flagged in `marks`.
void Glyphs(DcObj& dc, RealFont& rf, int x, int y, const unsigned char* s, int n, const std::vector<int>& adv,
            const RECT* limit, const std::vector<bool>* marks) {
  if (!dc.surf) return;
  Pixel fg = DeviceColour(dc, dc.a.text);
  const Region& clip = dc.Clip();
  RECT bounds{0, 0, dc.surf->width, dc.surf->height};
  // The surface is the outer limit for glyphs and underlines alike, and a limit rectangle can just
  // make it smaller.
  if (limit) bounds = Intersect(bounds, *limit);
  int base = y + rf.tm.tmAscent;
  auto fill = [&](RECT r) {
    r = Intersect(r, bounds);
    if (Empty(r)) return;
    for (const RECT& c : clip.rects) {
      // Stopping here relies on the clip rectangles being ordered by their top edge, as does the
      // glyph loop below.
      if (c.top >= r.bottom) break;
      RECT q = Intersect(r, c);
      if (Empty(q)) continue;
      for (int yy = q.top; yy < q.bottom; ++yy) std::fill(dc.surf->Row(yy) + q.left, dc.surf->Row(yy) + q.right, fg);
    }
  };
  int pen = x;
  for (int i = 0; i < n; ++i) {
    const Glyph& g = rf.G(s[i]);
    if (g.w > 0 && g.h > 0) {
      RECT gb = Intersect(RECT{pen + g.left, base - g.top, pen + g.left + g.w, base - g.top + g.h}, bounds);
      if (!Empty(gb)) {
        for (const RECT& c : clip.rects) {
          if (c.top >= gb.bottom) break;
          RECT q = Intersect(gb, c);
          if (Empty(q)) continue;
          for (int yy = q.top; yy < q.bottom; ++yy) {
            // Glyph rows are g.w bytes apart and a nonzero byte is ink. Offsets are counted from
            // the unclipped box, so clipping does not shift the picture. Pixels without ink are
            // left alone, which is why callers paint an opaque background first.
            const uint8_t* src = &g.bits[size_t((yy - (base - g.top)) * g.w)];
            Pixel* row = dc.surf->Row(yy);
            for (int xx = q.left; xx < q.right; ++xx)
              if (src[xx - (pen + g.left)]) row[xx] = fg;
          }
        }
      }
    }
    // A mark is as wide as the character's advance and not its ink, so marks on neighbouring
    // characters join.
    if (marks && (*marks)[size_t(i)])
      fill(RECT{pen, base + rf.underlinePos, pen + adv[size_t(i)], base + rf.underlinePos + rf.underlineThick});
    pen += adv[size_t(i)];
  }
  // Drawn in one piece from the start to the final pen, so it covers blanks and extra spacing as
  // well.
  if (rf.tm.tmUnderlined) fill(RECT{x, base + rf.underlinePos, pen, base + rf.underlinePos + rf.underlineThick});
  if (rf.tm.tmStruckOut) fill(RECT{x, base - rf.strikePos, pen, base - rf.strikePos + rf.underlineThick});
}

void Opaque(DcObj& dc, RECT r, const RECT* limit) {
  if (limit) r = Intersect(r, *limit);
  if (Empty(r)) return;
  // 0xF0 is the truth table that gives P alone, so the background colour replaces what was there.
  PatRect(dc, r, SolidPattern(DeviceColour(dc, dc.a.bk)), 0xF0);
}

// Text at a logical point, aligned as the DC says. Returns the device width.
int Output(DcObj& dc, int x, int y, UINT options, const RECT* rcLogical, const unsigned char* s, int n, const int* dx,
           const std::vector<bool>* marks) {
  RealFont& rf = *FontFor(dc);
  std::vector<int> adv = Advances(dc, rf, s, n, dx);
  int width = Sum(adv);
  UINT align = dc.a.align;
  // The current position is in logical units, so it is taken before the mapping and replaces the
  // caller's x and y.
  if (align & TA_UPDATECP) {
    x = dc.a.cur.x;
    y = dc.a.cur.y;
  }
  POINT p = dc.ToDevice(x, y);
  p.x += dc.origin.x;
  p.y += dc.origin.y;
  int left = p.x;
  // TA_CENTER contains the TA_RIGHT bit, so its full value is tested first; the other way round,
  // centred text would be set as right-aligned. TA_BASELINE and TA_BOTTOM are related in the same
  // way.
  if ((align & TA_CENTER) == TA_CENTER)
    left -= width / 2;
  else if (align & TA_RIGHT)
    left -= width;
  int top = p.y;
  if ((align & TA_BASELINE) == TA_BASELINE)
    top -= rf.tm.tmAscent;
  else if (align & TA_BOTTOM)
    top -= rf.tm.tmHeight;

  RECT rc{};
  bool haveRect = rcLogical && (options & (ETO_OPAQUE | ETO_CLIPPED));
  if (haveRect) rc = dc.ToSurfaceRect(rcLogical->left, rcLogical->top, rcLogical->right, rcLogical->bottom);
  const RECT* limit = (haveRect && (options & ETO_CLIPPED)) ? &rc : nullptr;
  // The order matters: the rectangle, then the text background, then the glyphs on top. With n = 0
  // and ETO_OPAQUE the rectangle is filled and no text is drawn.
  if (haveRect && (options & ETO_OPAQUE)) Opaque(dc, rc, nullptr);
  if (dc.a.bkMode == OPAQUE && n > 0) Opaque(dc, RECT{left, top, left + width, top + rf.tm.tmHeight}, limit);
  if (n > 0) Glyphs(dc, rf, left, top, s, n, adv, limit, marks);
  // Left-aligned text moves the position right by its width, right-aligned text moves it left, and
  // centred text leaves it where it was. The width is turned into a logical distance first.
  if (align & TA_UPDATECP) {
    int lw = dc.IsText() ? width : std::abs(MulDivRound(width, dc.a.wExt.cx, dc.a.vExt.cx));
    if ((align & TA_CENTER) == TA_CENTER) {
    } else if (align & TA_RIGHT) {
      dc.a.cur.x -= lw;
    } else {
      dc.a.cur.x += lw;
    }
  }
  return width;
}

// Converts a width and not a position, so no origin is involved; abs drops the sign that a flipped
// axis gives.
int ToLogicalX(const DcObj& dc, int v) {
  return dc.IsText() ? v : std::abs(MulDivRound(v, dc.a.wExt.cx, dc.a.vExt.cx));
}
int ToLogicalY(const DcObj& dc, int v) {
  return dc.IsText() ? v : std::abs(MulDivRound(v, dc.a.wExt.cy, dc.a.vExt.cy));
}

int Len(LPCSTR s, int n) {
  if (!s) return 0;
  // A negative count means the string runs to its zero byte, while a count of zero stays an empty
  // text.
  if (n < 0) return int(std::strlen(s));
  return n;
}

// Device widths of tabbed text: tab stops in device units from `origin`.
struct Tabs {
  std::vector<int> stops;  // absolute device x of each stop
  int every = 0;           // regular spacing when there is no list
  int origin = 0;
  int Next(int x, int spaceWidth) const {
    // The result lies beyond x, so a tab moves the pen even when it stands exactly on a stop. The
    // list is searched in the order given and so should ascend. Past the last stop a tab is one
    // space wide.
    if (!stops.empty()) {
      for (int s : stops)
        if (s > x) return s;
      return x + spaceWidth;
    }
    if (every <= 0) return x + spaceWidth;
    int rel = x - origin;
    // With origin = 10, every = 40 and x = 55, rel is 45, 45 / 40 + 1 is 2 and the stop is at 90.
    return origin + (rel / every + 1) * every;
  }
};

Tabs MakeTabs(DcObj& dc, RealFont& rf, int n, const int* positions, int origin) {
  Tabs t;
  t.origin = origin;
  // No list means a stop at every eighth average character width, a single value is a repeating
  // interval, and several values are separate stops counted from the origin.
  if (n <= 0 || !positions) {
    t.every = 8 * rf.tm.tmAveCharWidth;
  } else if (n == 1) {
    t.every = dc.ScaleX(positions[0]);
  } else {
    for (int i = 0; i < n; ++i) t.stops.push_back(origin + dc.ScaleX(positions[i]));
  }
  return t;
}

// Draws or measures tabbed text; returns the device width.
int Tabbed(DcObj& dc, int x, int y, const unsigned char* s, int n, const Tabs& tabs, bool draw, int surfaceX) {
  RealFont& rf = *FontFor(dc);
  int pen = surfaceX;
  int space = rf.Advance(' ');
  int i = 0;
  while (i < n) {
    int j = i;
    while (j < n && s[j] != '\t') ++j;
    std::vector<int> adv = Advances(dc, rf, s + i, j - i, nullptr);
    int w = Sum(adv);
    // With draw false the same steps just add up widths, so measuring and drawing place the tabs
    // alike.
    if (draw && j > i) {
      int top = y;
      if (dc.a.bkMode == OPAQUE) Opaque(dc, RECT{pen, top, pen + w, top + rf.tm.tmHeight}, nullptr);
      Glyphs(dc, rf, pen, top, s + i, j - i, adv, nullptr, nullptr);
    }
    pen += w;
    if (j < n) {
      int next = tabs.Next(pen, space);
      // Without this the old picture would show through the gap the tab leaves in opaque text.
      if (draw && dc.a.bkMode == OPAQUE) Opaque(dc, RECT{pen, y, next, y + rf.tm.tmHeight}, nullptr);
      pen = next;
      ++j;
    }
    i = j;
  }
  // A tab at the end counts towards the width, since pen has already moved to its stop.
  return pen - surfaceX;
}

// ---- DrawText ----

struct Line {
  std::string text;         // without prefixes
  // Kept at the same length as text, so one index serves both; DrawText cuts the same slice from
  // each.
  std::vector<bool> marks;  // underlined characters
};

// Removes "&" prefixes: "&x" underlines x, "&&" is one "&".
void StripPrefix(const std::string& in, bool prefixes, Line& out) {
  out.text.clear();
  out.marks.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    // For "&Save && Exit" the text is "Save & Exit" with the S marked. The character after the
    // prefix is taken here, so the second half of "&&" does not start a prefix of its own.
    if (prefixes && in[i] == '&' && i + 1 < in.size()) {
      ++i;
      out.text.push_back(in[i]);
      out.marks.push_back(in[i] != '&');
      continue;
    }
    // A lone "&" at the very end has nothing to mark and is dropped.
    if (prefixes && in[i] == '&') continue;
    out.text.push_back(in[i]);
    out.marks.push_back(false);
  }
}

int LineWidth(DcObj& dc, RealFont& rf, const std::string& s, bool expandTabs, int tabWidth) {
  if (!expandTabs)
    return Sum(Advances(dc, rf, reinterpret_cast<const unsigned char*>(s.data()), int(s.size()), nullptr));
  // Origin and pen are both 0, so the stops fall at multiples of tabWidth, as for a line that
  // starts at the rectangle's left edge.
  Tabs t;
  t.every = tabWidth;
  return Tabbed(dc, 0, 0, reinterpret_cast<const unsigned char*>(s.data()), int(s.size()), t, false, 0);
}

}  // namespace

extern "C" {

WINAPI_EXPORT BOOL WINAPI ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT FAR* rc, LPCSTR s, UINT n,
                                     const int FAR* dx) {
  DcObj* dc = GetDc(hdc);
  // A null string is accepted with n = 0, so a call can fill the rectangle without any text.
  if (!dc || (!s && n > 0)) return FALSE;
  if (Recording(*dc)) {
    RecText(*dc, x, y, options, rc, s, int(n), dx, true);
    return TRUE;
  }
  Output(*dc, x, y, options, rc, reinterpret_cast<const unsigned char*>(s), int(n), dx, nullptr);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI TextOut(HDC hdc, int x, int y, LPCSTR s, int n) {
  DcObj* dc = GetDc(hdc);
  if (!dc || n < 0 || (!s && n > 0)) return FALSE;
  if (Recording(*dc)) {
    RecText(*dc, x, y, 0, nullptr, s, n, nullptr, false);
    return TRUE;
  }
  Output(*dc, x, y, 0, nullptr, reinterpret_cast<const unsigned char*>(s), n, nullptr, nullptr);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI GetTextExtentPoint(HDC hdc, LPCSTR s, int n, SIZE FAR* size) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !size || n < 0 || (!s && n > 0)) return FALSE;
  RealFont& rf = *FontFor(*dc);
  // Advances adds the DC's character and break spacing, so the extent includes them.
  int w = Sum(Advances(*dc, rf, reinterpret_cast<const unsigned char*>(s), n, nullptr));
  size->cx = ToLogicalX(*dc, w);
  size->cy = ToLogicalY(*dc, rf.tm.tmHeight);
  return TRUE;
}

WINAPI_EXPORT DWORD WINAPI GetTextExtent(HDC hdc, LPCSTR s, int n) {
  SIZE sz{};
  if (!GetTextExtentPoint(hdc, s, n, &sz)) return 0;
  // The width goes in the low word and the height in the high word, so just 16 bits of each are
  // kept.
  return DWORD(MAKELONG(sz.cx, sz.cy));
}

WINAPI_EXPORT LONG WINAPI TabbedTextOut(HDC hdc, int x, int y, LPCSTR s, int n, int nTabs, const int FAR* tabs,
                                        int tabOrigin) {
  DcObj* dc = GetDc(hdc);
  if (!dc || n < 0 || (!s && n > 0)) return 0;
  RealFont& rf = *FontFor(*dc);
  if (dc->a.align & TA_UPDATECP) {
    x = dc->a.cur.x;
    y = dc->a.cur.y;
  }
  POINT p = dc->ToDevice(x, y);
  POINT o = dc->ToDevice(tabOrigin, 0);
  // The stops are in surface units like the pen, so the logical tab origin goes through the same
  // mapping.
  Tabs t = MakeTabs(*dc, rf, nTabs, tabs, o.x + dc->origin.x);
  if (Recording(*dc)) {
    // A page or metafile keeps each run between tabs as text of its own, at
    // the place its tab stop gives it.
    const auto* u = reinterpret_cast<const unsigned char*>(s);
    const int start = p.x + dc->origin.x, space = rf.Advance(' ');
    int pen = start;
    // With i <= n the body also runs for an empty text and after a final tab; the break ends the
    // loop when no tab is left.
    for (int i = 0; i <= n;) {
      int j = i;
      while (j < n && u[j] != '\t') ++j;
      // The pen runs in surface units, so the run's logical x is the starting x plus the scaled
      // distance from start.
      if (j > i) RecText(*dc, x + ToLogicalX(*dc, pen - start), y, 0, nullptr, s + i, j - i, nullptr, false);
      pen += Sum(Advances(*dc, rf, u + i, j - i, nullptr));
      if (j >= n) break;
      pen = t.Next(pen, space);
      i = j + 1;
    }
    int w = pen - start;
    if (dc->a.align & TA_UPDATECP) dc->a.cur.x += ToLogicalX(*dc, w);
    return LONG(MAKELONG(ToLogicalX(*dc, w), ToLogicalY(*dc, rf.tm.tmHeight)));
  }
  int w = Tabbed(*dc, x, p.y + dc->origin.y, reinterpret_cast<const unsigned char*>(s), n, t, true, p.x + dc->origin.x);
  if (dc->a.align & TA_UPDATECP) dc->a.cur.x += ToLogicalX(*dc, w);
  return LONG(MAKELONG(ToLogicalX(*dc, w), ToLogicalY(*dc, rf.tm.tmHeight)));
}

WINAPI_EXPORT DWORD WINAPI GetTabbedTextExtent(HDC hdc, LPCSTR s, int n, int nTabs, const int FAR* tabs) {
  DcObj* dc = GetDc(hdc);
  if (!dc || n < 0 || (!s && n > 0)) return 0;
  RealFont& rf = *FontFor(*dc);
  Tabs t = MakeTabs(*dc, rf, nTabs, tabs, 0);
  int w = Tabbed(*dc, 0, 0, reinterpret_cast<const unsigned char*>(s), n, t, false, 0);
  return DWORD(MAKELONG(ToLogicalX(*dc, w), ToLogicalY(*dc, rf.tm.tmHeight)));
}

WINAPI_EXPORT int WINAPI DrawText(HDC hdc, LPCSTR text, int count, RECT FAR* rc, UINT fmt) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !rc || (!text && count != 0)) return 0;
  int n = Len(text, count);
  RealFont& rf = *FontFor(*dc);
  int tabChars = 8;
  if (fmt & DT_TABSTOP) {
    // With DT_TABSTOP bits 8 to 15 hold the tab size, so they are read and then cleared. Otherwise
    // 0x0400, a size of four, would be taken for DT_CALCRECT. Flags that live in that byte, such
    // as DT_NOPREFIX, are therefore off in this mode.
    tabChars = (fmt >> 8) & 0xFF;
    fmt &= 0x00FF;
  }
  bool single = fmt & DT_SINGLELINE, wrap = (fmt & DT_WORDBREAK) && !single;
  bool prefixes = !(fmt & DT_NOPREFIX), expand = fmt & DT_EXPANDTABS;
  int lineH = rf.tm.tmHeight + ((fmt & DT_EXTERNALLEADING) ? rf.tm.tmExternalLeading : 0);
  int tabW = tabChars * rf.tm.tmAveCharWidth;

  RECT dev = dc->ToSurfaceRect(rc->left, rc->top, rc->right, rc->bottom);
  int maxW = dev.right - dev.left;
  auto width = [&](const std::string& raw) {
    Line l;
    // Widths are taken without the prefixes, while the lines keep them until they are drawn, when
    // the marks are worked out.
    StripPrefix(raw, prefixes, l);
    return LineWidth(*dc, rf, l.text, expand, tabW);
  };

  // Split into lines, then break the lines at words when they are too wide.
  std::vector<std::string> lines;
  std::string cur;
  for (int i = 0; i < n; ++i) {
    char c = text[i];
    // A carriage return followed by a line feed is one break, as is either of them alone. With
    // DT_SINGLELINE they stay in the text as characters.
    if (!single && (c == '\r' || c == '\n')) {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      continue;
    }
    cur.push_back(c);
  }
  // Pushed even when empty, so an empty text still counts as one line high.
  lines.push_back(cur);
  if (wrap) {
    // Whole words go on a line while they fit; a word wider than the rectangle
    // gets a line of its own. Blanks where a line breaks are dropped.
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::vector<std::string> out;
    for (auto& l : lines) {
      std::string line;
      // Stays false until the source line yields its first word. That word is taken at any width,
      // since there is nothing before it to break after.
      bool hasWord = false;
      size_t i = 0;
      while (i < l.size()) {
        size_t gapAt = i;
        while (i < l.size() && blank(l[i])) ++i;
        size_t wordEnd = i;
        while (wordEnd < l.size() && !blank(l[wordEnd])) ++wordEnd;
        std::string gap = l.substr(gapAt, i - gapAt);
        if (wordEnd == i) {  // blanks that end the line
          // Blanks at the end of a line are kept while they fit, so they count in its width;
          // otherwise they are dropped.
          if (!hasWord || width(line + gap) <= maxW) line += gap;
          break;
        }
        std::string word = l.substr(i, wordEnd - i);
        std::string joined = line + gap + word;
        if (!hasWord || width(joined) <= maxW) {
          line = std::move(joined);
        } else {
          // The gap goes into neither line, so the blanks at the break vanish. If "one two three"
          // fits up to "one two", the lines become "one two" and "three".
          out.push_back(std::move(line));
          line = std::move(word);
        }
        hasWord = true;
        i = wordEnd;
      }
      // This also keeps an empty source line as an empty line.
      out.push_back(std::move(line));
    }
    lines = std::move(out);
  }

  int total = int(lines.size()) * lineH;
  // Measures without drawing: left and top stay as they are, while right and bottom move to fit
  // the text.
  if (fmt & DT_CALCRECT) {
    int widest = 0;
    for (auto& l : lines) widest = std::max(widest, width(l));
    if (single || !wrap) {
      rc->right = rc->left + ToLogicalX(*dc, widest);
    } else {
      rc->right = rc->left + ToLogicalX(*dc, std::max(widest, 0));
    }
    rc->bottom = rc->top + ToLogicalY(*dc, total);
    return ToLogicalY(*dc, total);
  }

  int y = dev.top;
  if (single) {
    // Vertical placement applies to DT_SINGLELINE; otherwise the lines start at the top.
    if (fmt & DT_VCENTER)
      y = dev.top + (dev.bottom - dev.top - lineH) / 2;
    else if (fmt & DT_BOTTOM)
      y = dev.bottom - lineH;
  }
  const RECT* limit = (fmt & DT_NOCLIP) ? nullptr : &dev;
  if (Recording(*dc)) {
    // A page or metafile keeps each line (each run between tabs) as text of its own,
    // clipped to the rectangle unless asked not to.
    const RECT logical{rc->left, rc->top, rc->right, rc->bottom};
    const UINT options = limit ? ETO_CLIPPED : 0;
    // Device places become logical ones as distances from the rectangle's corner, so no origin has
    // to be taken off.
    auto lx = [&](int devX) { return rc->left + ToLogicalX(*dc, devX - dev.left); };
    auto ly = [&](int devY) { return rc->top + ToLogicalY(*dc, devY - dev.top); };
    for (auto& raw : lines) {
      Line l;
      StripPrefix(raw, prefixes, l);
      const auto* u = reinterpret_cast<const unsigned char*>(l.text.data());
      int len = int(l.text.size()), w = LineWidth(*dc, rf, l.text, expand, tabW);
      int pen = (fmt & DT_CENTER) ? dev.left + (maxW - w) / 2 : (fmt & DT_RIGHT) ? dev.right - w : dev.left;
      for (int i = 0; i <= len;) {
        int j = i;
        while (expand && j < len && u[j] != '\t') ++j;
        if (!expand) j = len;
        if (j > i)
          RecText(*dc, lx(pen), ly(y), options, limit ? &logical : nullptr, l.text.data() + i, j - i, nullptr, true);
        pen += Sum(Advances(*dc, rf, u + i, j - i, nullptr));
        if (j >= len) break;
        // The next stop right of the pen, counted from dev.left: with tabW = 40, a pen 30 past the
        // edge goes to 40 and one at 40 goes to 80. The max avoids a division by zero when the tab
        // size is 0.
        pen = dev.left + ((pen - dev.left) / std::max(1, tabW) + 1) * std::max(1, tabW);
        i = j + 1;
      }
      y += lineH;
    }
    return ToLogicalY(*dc, total);
  }
  for (auto& raw : lines) {
    Line l;
    StripPrefix(raw, prefixes, l);
    int w = LineWidth(*dc, rf, l.text, expand, tabW);
    int x = dev.left;
    if (fmt & DT_CENTER)
      x = dev.left + (maxW - w) / 2;
    else if (fmt & DT_RIGHT)
      x = dev.right - w;
    const auto* s = reinterpret_cast<const unsigned char*>(l.text.data());
    int len = int(l.text.size());
    if (expand) {
      // Tabs are laid out from the rectangle's left edge.
      int pen = x;
      int i = 0;
      while (i <= len) {
        int j = i;
        while (j < len && s[j] != '\t') ++j;
        std::vector<int> adv = Advances(*dc, rf, s + i, j - i, nullptr);
        // The marks cover the whole line, but Glyphs counts from the start of its run, so it gets
        // the matching slice.
        std::vector<bool> marks(l.marks.begin() + i, l.marks.begin() + j);
        int sw = Sum(adv);
        if (dc->a.bkMode == OPAQUE && j > i) Opaque(*dc, RECT{pen, y, pen + sw, y + rf.tm.tmHeight}, limit);
        Glyphs(*dc, rf, pen, y, s + i, j - i, adv, limit, &marks);
        pen += sw;
        if (j >= len) break;
        pen = dev.left + ((pen - dev.left) / std::max(1, tabW) + 1) * std::max(1, tabW);
        i = j + 1;
      }
    } else {
      std::vector<int> adv = Advances(*dc, rf, s, len, nullptr);
      if (dc->a.bkMode == OPAQUE && len > 0) Opaque(*dc, RECT{x, y, x + w, y + rf.tm.tmHeight}, limit);
      Glyphs(*dc, rf, x, y, s, len, adv, limit, &l.marks);
    }
    // The step may include external leading, while the background boxes are tmHeight high, so the
    // leading between lines is not filled.
    y += lineH;
  }
  return ToLogicalY(*dc, total);
}

WINAPI_EXPORT BOOL WINAPI GrayString(HDC hdc, HBRUSH hbr, GRAYSTRINGPROC proc, LPARAM lp, int cch, int x, int y, int cx,
                                     int cy) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (!dc->surf) return TRUE;  // nothing to draw on
  // With a callback, lp is passed on to it unread; without one it is the string.
  const char* str = proc ? nullptr : reinterpret_cast<const char*>(lp);
  if (!proc && !str) return FALSE;
  if (!proc && cch <= 0) cch = int(std::strlen(str));
  if (cx == 0 || cy == 0) {
    // What a callback draws cannot be measured here, so it needs both sizes from the caller.
    if (!str) return FALSE;
    SIZE sz{};
    GetTextExtentPoint(hdc, str, cch, &sz);
    if (cx == 0) cx = sz.cx;
    if (cy == 0) cy = sz.cy;
  }
  if (cx <= 0 || cy <= 0) return TRUE;
  // The text goes into a monochrome bitmap first, then through a 50% grey mask.
  HDC mem = CreateCompatibleDC(hdc);
  // Sized in device pixels, so one pixel of this bitmap matches one pixel of the surface.
  HBITMAP bm = CreateBitmap(dc->ScaleX(cx), dc->ScaleY(cy), 1, 1, nullptr);
  if (!mem || !bm) {
    if (mem) DeleteDC(mem);
    if (bm) DeleteObject(bm);
    return FALSE;
  }
  HGDIOBJ oldBm = SelectObject(mem, bm);
  HGDIOBJ oldFont = SelectObject(mem, dc->a.font);
  // White paper and black text make a mask: pixels that are still white after the drawing are
  // skipped below.
  PatBlt(mem, 0, 0, dc->ScaleX(cx), dc->ScaleY(cy), WHITENESS);
  SetTextColor(mem, RGB(0, 0, 0));
  SetBkMode(mem, TRANSPARENT);
  BOOL ok = TRUE;
  if (proc)
    ok = proc(mem, lp, cch);
  else
    TextOut(mem, 0, 0, str, cch);
  if (ok) {
    DcObj* m = GetDc(mem);
    Pixel colour = DeviceColour(*dc, dc->a.text);
    // A solid brush sets the colour; with another style, or a handle that is not a brush, the text
    // colour stays.
    if (auto* b = Get<BrushObj>(hbr, Kind::Brush); b && b->lb.lbStyle == BS_SOLID)
      colour = DeviceColour(*dc, b->lb.lbColor);
    POINT p = dc->ToDevice(x, y);
    p.x += dc->origin.x;
    p.y += dc->origin.y;
    const Region& clip = dc->Clip();
    for (int yy = 0; yy < m->surf->height; ++yy)
      for (int xx = 0; xx < m->surf->width; ++xx) {
        int sx = p.x + xx, sy = p.y + yy;
        // The parity of the surface position picks half the pixels in a chessboard: (0,0) and
        // (1,1) can be painted, (1,0) cannot. It does not depend on where the string starts, so
        // strings side by side share one grid.
        if (((sx + sy) & 1) || (m->surf->Row(yy)[xx] & 0xFFFFFF)) continue;
        // Pixels are written straight to the surface, so its bounds and the clip region are tested
        // here one by one.
        if (sx < 0 || sy < 0 || sx >= dc->surf->width || sy >= dc->surf->height || !clip.Contains(sx, sy)) continue;
        dc->surf->Row(sy)[sx] = colour;
      }
  }
  // The old objects go back before the DC is deleted, and the bitmap goes last, because GDI does
  // not delete a bitmap while it is selected into a DC.
  SelectObject(mem, oldFont);
  SelectObject(mem, oldBm);
  DeleteDC(mem);
  DeleteObject(bm);
  return ok;
}

}  // extern "C"
