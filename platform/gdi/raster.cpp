// Raster operations: the 16 binary and 256 ternary codes, pattern fills, and
// BitBlt/StretchBlt with the monochrome/colour conversion rules.
#include <algorithm>
#include <cstring>

#include "gdi/gdi_internal.h"
#include "gdi/metarec.h"

namespace platform::gdi {
namespace {

// Bit i of the truth table T is the result for P = bit 2, S = bit 1, D = bit 0 of i.
template <unsigned T>
inline uint32_t R3(uint32_t p, uint32_t s, uint32_t d) {
  // The result is the OR of the minterms whose bit is set in T, worked on 32 bits at once. For T =
  // 0x88 bits 3 and 7 are set, giving (~p & s & d) | (p & s & d), which is s & d. The other terms
  // are dropped at compile time.
  uint32_t r = 0;
  if constexpr ((T & 0x01) != 0) r |= ~p & ~s & ~d;
  if constexpr ((T & 0x02) != 0) r |= ~p & ~s & d;
  if constexpr ((T & 0x04) != 0) r |= ~p & s & ~d;
  if constexpr ((T & 0x08) != 0) r |= ~p & s & d;
  if constexpr ((T & 0x10) != 0) r |= p & ~s & ~d;
  if constexpr ((T & 0x20) != 0) r |= p & ~s & d;
  if constexpr ((T & 0x40) != 0) r |= p & s & ~d;
  if constexpr ((T & 0x80) != 0) r |= p & s & d;
  return r;
}

// A code ignores S when its bits for S = 1 repeat those for S = 0. The shift by 2 lays the first
// set over the second: 0xCC gives 0x33 against 0x00, so S is read; 0xF0 gives 0x30 against 0x30,
// so it is not. UsesP and UsesD do the same for bits 2 and 0 of the index.
constexpr bool UsesS(unsigned t) { return ((t >> 2) & 0x33) != (t & 0x33); }
constexpr bool UsesP(unsigned t) { return ((t >> 4) & 0x0F) != (t & 0x0F); }
constexpr bool UsesD(unsigned t) { return ((t >> 1) & 0x55) != (t & 0x55); }

// One row: d[i] = rop(pattern cell, s[i], d[i]). prow holds the 8 cells of this
// row of the pattern; phase is the cell of d[0].
using RowFn = void (*)(Pixel* d, const Pixel* s, const Pixel* prow, int phase, int n);

// Operands the code ignores are not read, so s may be null when UsesS(T) is false, as it is in
// ApplyRect. For 0xCC s must not overlap d, because that case is a memcpy; Blit meets this by
// passing a buffer.
template <unsigned T>
void Row(Pixel* d, const Pixel* s, const Pixel* prow, int phase, int n) {
  if constexpr (T == 0xCC) {
    std::memcpy(d, s, size_t(n) * sizeof(Pixel));
  } else {
    // The pattern row laid out flat, a chunk at a time, so the loop runs straight.
    constexpr int kChunk = 256;
    // 256 is a multiple of 8, so a chunk starts at the same pattern cell as the one before it and
    // pat is built once for the whole row.
    Pixel pat[kChunk];
    if constexpr (UsesP(T)) {
      for (int i = 0; i < 8; ++i) pat[i] = prow[(phase + i) & 7];
      int fill = std::min(n, kChunk);
      // The filled part doubles until it covers the row: for n = 20, len 8 copies 8 cells, len 16
      // copies 16, and 32 cells are ready. The min keeps a copy inside pat.
      for (int len = 8; len < fill; len *= 2)
        std::memcpy(pat + len, pat, size_t(std::min(len, kChunk - len)) * sizeof(Pixel));
    }
    for (int base = 0; base < n; base += kChunk) {
      int m = std::min(kChunk, n - base);
      Pixel* dd = d + base;
      const Pixel* ss = UsesS(T) ? s + base : nullptr;
      for (int i = 0; i < m; ++i) {
        uint32_t p = UsesP(T) ? pat[i] : 0;
        uint32_t sv = UsesS(T) ? ss[i] : 0;
        uint32_t dv = UsesD(T) ? dd[i] : 0;
        // The complemented terms in R3 also set bits above the 24 colour bits, so these are
        // cleared before kAlpha goes in.
        dd[i] = (R3<T>(p, sv, dv) & 0x00FFFFFF) | kAlpha;
      }
    }
  }
}

template <unsigned... I>
constexpr std::array<RowFn, sizeof...(I)> MakeTable(std::integer_sequence<unsigned, I...>) {
  return {&Row<I>...};
}

const std::array<RowFn, 256>& Table() {
  static const auto t = MakeTable(std::make_integer_sequence<unsigned, 256>{});
  return t;
}

// The ternary code that applies a binary code to pattern and destination.
uint8_t Rop2As3(int code) {
  // Binary codes count from 1, so code - 1 is a truth table with P as bit 1 and D as bit 0.
  // R2_COPYPEN is 13: t is 1100 in binary, its bits 2 and 3 are the P = 1 cases, and the loop
  // spreads them to r = 0xF0.
  unsigned t = unsigned(code - 1) & 15;
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) {
    int p = (i >> 2) & 1, d = i & 1;
    // S, bit 1 of i, is not looked at, so the result is the same for both its values and UsesS is
    // false for it. ApplyRect relies on that when it passes no source.
    if ((t >> (p * 2 + d)) & 1) r |= uint8_t(1 << i);
  }
  return r;
}

RECT Clamp(RECT r, const Surface& s) {
  return RECT{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, s.width), std::min(r.bottom, s.height)};
}

bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

template <class F>
void ForClipRects(DcObj& dc, RECT r, F&& f) {
  if (!dc.surf) return;
  // f gets non-empty pieces that lie inside r, the surface and one clip rectangle, so it can index
  // pixels without further checks. The break below needs the clip rectangles in order of their top
  // edge.
  r = Clamp(r, *dc.surf);
  if (EmptyRect(r)) return;
  for (const RECT& c : dc.Clip().rects) {
    if (c.top >= r.bottom) break;
    RECT q{std::max(c.left, r.left), std::max(c.top, r.top), std::min(c.right, r.right), std::min(c.bottom, r.bottom)};
    if (!EmptyRect(q)) f(q);
  }
}

void ApplyRect(DcObj& dc, RECT r, const Pattern& p, uint8_t rop) {
  RowFn fn = Table()[rop];
  // The surface is dereferenced before ForClipRects tests it, so callers check it first.
  Surface& s = *dc.surf;
  ForClipRects(dc, r, [&](const RECT& q) {
    for (int y = q.top; y < q.bottom; ++y) {
      // The mask also wraps negative differences: -1 gives row 7. The cell depends on the surface
      // position and not on q, so the pattern runs on unbroken from one clip piece to the next.
      const Pixel* prow = &p.cell[((y - p.oy) & 7) * 8];
      fn(s.Row(y) + q.left, nullptr, prow, (q.left - p.ox) & 7, q.right - q.left);
    }
  });
}

// Pixel-by-pixel path for brushes whose background is transparent.
void ApplyRectSkip(DcObj& dc, RECT r, const Pattern& p, int rop2) {
  Surface& s = *dc.surf;
  ForClipRects(dc, r, [&](const RECT& q) {
    for (int y = q.top; y < q.bottom; ++y) {
      Pixel* row = s.Row(y);
      for (int x = q.left; x < q.right; ++x)
        if (!p.Skip(x, y)) row[x] = Rop2(rop2, p.At(x, y), row[x]);
    }
  });
}

}  // namespace

// The 0 passed as source has no effect, since Rop2As3 gives codes that ignore S.
Pixel Rop2(int code, Pixel pen, Pixel dst) { return (Rop3(Rop2As3(code), pen, 0, dst) & 0x00FFFFFF) | kAlpha; }

// The run-time counterpart of R3 for single pixels. The top byte is combined like the rest, so a
// caller that wants a pixel masks it off and sets kAlpha, as Rop2 does.
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((code >> i) & 1)) continue;
    uint32_t m = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    r |= m;
  }
  return r;
}

void FillSurfaceRect(DcObj& dc, RECT r, const Pattern& p, int rop2) {
  if (p.null || !dc.surf || rop2 == R2_NOP) return;
  if (p.skip)
    ApplyRectSkip(dc, r, p, rop2);
  else
    ApplyRect(dc, r, p, Rop2As3(rop2));
}

void FillSpans(DcObj& dc, const std::vector<Region::Span>& spans, const Pattern& p, int rop2) {
  if (p.null || !dc.surf || rop2 == R2_NOP) return;
  // A span runs from x0 up to but not including x1. Overlapping spans would be painted twice,
  // which changes the outcome for codes that read the destination, such as R2_XORPEN.
  for (auto& sp : spans) FillSurfaceRect(dc, RECT{sp.x0, sp.y, sp.x1, sp.y + 1}, p, rop2);
}

void PatRect(DcObj& dc, RECT r, const Pattern& p, uint8_t rop3) {
  // ApplyRect passes a null source row, which a code that reads S would dereference.
  if (!dc.surf || UsesS(rop3)) return;
  ApplyRect(dc, r, p, rop3);
}

// Copies source pixels as the destination sees them: monochrome sources take the
// destination's text (0) and background (1) colours; colour sources going to a
// monochrome destination are white where they equal the source's background colour.
struct Converter {
  enum { Same, MonoToColour, ColourToMono } mode = Same;
  Pixel fg = 0, bg = 0, key = 0;
  Pixel operator()(Pixel v) const {
    switch (mode) {
      case MonoToColour:
        return (v & 0xFFFFFF) ? bg : fg;
      case ColourToMono:
        // The XOR has 24 zero bits when the colours match, whatever the top byte holds.
        return ((v ^ key) & 0xFFFFFF) == 0 ? kWhite : kBlack;
      default:
        return v;
    }
  }
};

// The two directions take their colours from different DCs: mono to colour from the destination,
// colour to mono from the source. Both surfaces must exist.
Converter MakeConverter(const DcObj& dst, const DcObj& src) {
  Converter c;
  if (src.surf->mono && !dst.surf->mono) {
    c.mode = Converter::MonoToColour;
    c.fg = DeviceColour(dst, dst.a.text);
    c.bg = DeviceColour(dst, dst.a.bk);
  } else if (!src.surf->mono && dst.surf->mono) {
    c.mode = Converter::ColourToMono;
    c.key = DeviceColour(src, src.a.bk);
  }
  return c;
}

// The general blit in surface coordinates: dst (dw x dh at dx, dy) from src (sw x sh
// at sx, sy), mirrored when flipX/flipY.
void Blit(DcObj& dst, int dx, int dy, int dw, int dh, DcObj* src, int sx, int sy, int sw, int sh, bool flipX,
          bool flipY, uint8_t rop, const Pattern& pat) {
  if (!dst.surf || dw <= 0 || dh <= 0) return;
  RowFn fn = Table()[rop];
  if (!UsesS(rop) || !src) {
    PatRect(dst, RECT{dx, dy, dx + dw, dy + dh}, pat, rop);
    return;
  }
  if (!src->surf || sw <= 0 || sh <= 0) return;
  Surface& S = *src->surf;
  Surface& D = *dst.surf;
  Converter conv = MakeConverter(dst, *src);
  bool stretch = sw != dw || sh != dh;
  bool same = &S == &D;
  std::vector<Pixel> buf;

  if (!stretch && !flipX && !flipY) {
    // Only the part that lies on the source surface is copied.
    int ox = dx - sx, oy = dy - sy;
    // This is the source surface shifted into destination coordinates. With sx = -5 and dx = 10,
    // ox is 15 and the left edge is 0 + 15, so columns 10 to 14 have no source and stay unpainted.
    RECT srcOnDst{std::max(sx, 0) + ox, std::max(sy, 0) + oy, std::min(sx + sw, S.width) + ox,
                  std::min(sy + sh, S.height) + oy};
    RECT r{std::max(dx, int(srcOnDst.left)), std::max(dy, int(srcOnDst.top)), std::min(dx + dw, int(srcOnDst.right)),
           std::min(dy + dh, int(srcOnDst.bottom))};
    std::vector<RECT> parts;
    ForClipRects(dst, r, [&](const RECT& q) { parts.push_back(q); });
    if (parts.empty()) return;
    // On one surface, copy against the direction of the move: rows from the bottom
    // when moving down, pieces of a row from the right when moving right.
    bool bottomUp = same && oy > 0, rightToLeft = same && ox > 0;
    int top = parts.front().top, bottom = parts.back().bottom;
    std::vector<const RECT*> row;
    for (int k = 0; k < bottom - top; ++k) {
      int y = bottomUp ? bottom - 1 - k : top + k;
      row.clear();
      for (const RECT& q : parts)
        if (q.top <= y && y < q.bottom) row.push_back(&q);
      // Moving right by 10 with pieces [10,30) and [30,50), the right piece reads 20 to 39;
      // writing the left piece first would already have overwritten 20 to 29.
      if (rightToLeft) std::reverse(row.begin(), row.end());
      const Pixel* prow = &pat.cell[((y - pat.oy) & 7) * 8];
      for (const RECT* q : row) {
        int n = q->right - q->left;
        // A piece of a row goes through buf, so that a source overlapping its destination is read
        // in full before the writing starts.
        buf.resize(size_t(n));
        const Pixel* srow = S.Row(y - oy) + (q->left - ox);
        if (conv.mode == Converter::Same) {
          std::memcpy(buf.data(), srow, size_t(n) * sizeof(Pixel));
        } else {
          for (int i = 0; i < n; ++i) buf[size_t(i)] = conv(srow[i]);
        }
        fn(D.Row(y) + q->left, buf.data(), prow, (q->left - pat.ox) & 7, n);
      }
    }
    return;
  }

  // Stretching: each destination pixel takes the source pixels that map onto it,
  // kept as the first of them, or ANDed / ORed together for the Windows shrink modes.
  int mode = dst.a.stretchMode;
  std::vector<Pixel> copy;
  // A scaled or mirrored copy within one surface may read a pixel after it has been written, so
  // reads come from a snapshot.
  if (same) {
    copy.assign(S.store.begin(), S.store.end());
  }
  const Pixel* base = same ? copy.data() : S.px;
  auto srcPix = [&](int x, int y) -> Pixel { return base[size_t(y) * size_t(S.stride) + size_t(x)]; };
  std::vector<int> x0(static_cast<size_t>(dw)), x1(static_cast<size_t>(dw));
  for (int i = 0; i < dw; ++i) {
    // Column i covers source columns a up to b; 64 bits keep the product from overflowing.
    // Shrinking 10 to 4 gives [0,2), [2,5), [5,7), [7,10). Enlarging 2 to 4 gives empty ranges for
    // i = 0 and 2, which the next line widens to one pixel.
    int a = int(int64_t(i) * sw / dw), b = int(int64_t(i + 1) * sw / dw);
    if (b <= a) b = a + 1;
    if (flipX) {
      int na = sw - b, nb = sw - a;
      a = na;
      b = nb;
    }
    x0[size_t(i)] = sx + a;
    x1[size_t(i)] = sx + b;
  }
  ForClipRects(dst, RECT{dx, dy, dx + dw, dy + dh}, [&](const RECT& q) {
    int n = q.right - q.left;
    buf.resize(size_t(n));
    for (int y = q.top; y < q.bottom; ++y) {
      int j = y - dy;
      int a = int(int64_t(j) * sh / dh), b = int(int64_t(j + 1) * sh / dh);
      if (b <= a) b = a + 1;
      if (flipY) {
        int na = sh - b, nb = sh - a;
        a = na;
        b = nb;
      }
      int ya = sy + a, yb = sy + b;
      for (int i = 0; i < n; ++i) {
        // Counted from the unclipped dx, so clipping does not shift the scaled picture.
        int di = q.left + i - dx;
        int xa = x0[size_t(di)], xb = x1[size_t(di)];
        bool any = false;
        Pixel v = 0;
        // COLORONCOLOR keeps one pixel of the range, the last one when mirrored. For sh = 10,
        // [0,2) gives 0 and its mirror [8,10) gives 9, so a flipped copy picks the mirror image of
        // the same pixel.
        int ylo = mode == COLORONCOLOR ? (flipY ? yb - 1 : ya) : ya;
        int yhi = mode == COLORONCOLOR ? ylo + 1 : yb;
        int xlo = mode == COLORONCOLOR ? (flipX ? xb - 1 : xa) : xa;
        int xhi = mode == COLORONCOLOR ? xlo + 1 : xb;
        for (int yy = ylo; yy < yhi; ++yy) {
          if (yy < 0 || yy >= S.height) continue;
          for (int xx = xlo; xx < xhi; ++xx) {
            if (xx < 0 || xx >= S.width) continue;
            Pixel p = conv(srcPix(xx, yy));
            if (!any)
              v = p;
            else if (mode == WHITEONBLACK)
              v |= p;
            else
              v &= p;
            any = true;
          }
        }
        // When the range lies wholly off the source surface, the destination's own pixel serves as
        // source, so a plain copy leaves it as it was.
        buf[size_t(i)] = any ? v : D.Row(y)[q.left + i];
      }
      const Pixel* prow = &pat.cell[((y - pat.oy) & 7) * 8];
      fn(D.Row(y) + q.left, buf.data(), prow, (q.left - pat.ox) & 7, n);
    }
  });
}

}  // namespace platform::gdi

using namespace platform::gdi;

extern "C" {

WINAPI_EXPORT BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return FALSE;
  // The ternary code sits in bits 16 to 23: PATCOPY, 0x00F00021, gives 0xF0.
  uint8_t code = uint8_t(rop >> 16);
  if (UsesS(code)) return FALSE;
  if (Rec(*dc, META_PATBLT, {int(rop & 0xFFFF), int(rop >> 16), h, w, y, x})) return TRUE;
  RECT r = dc->ToSurfaceRect(x, y, x + w, y + h);
  Pattern p = Realize(*dc, dc->a.brush);
  if (p.null) {
    if (UsesP(code)) return TRUE;  // a null brush paints nothing
    p = SolidPattern(kBlack);
  }
  PatRect(*dc, r, p, code);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI StretchBlt(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws,
                                     int hs, DWORD rop) {
  DcObj* dst = GetDc(hdcDest);
  if (!dst) return FALSE;
  uint8_t code = uint8_t(rop >> 16);
  DcObj* src = nullptr;
  if (UsesS(code)) {
    src = GetDc(hdcSrc);
    if (!src || !src->surf) return FALSE;
  }
  // Recording is handled before the surface test, so a recording destination needs no surface.
  if (Recording(*dst)) {
    if (src)
      RecBlt(*dst, xd, yd, wd, hd, *src, xs, ys, ws, hs, rop);
    else
      Rec(*dst, META_PATBLT, {int(rop & 0xFFFF), int(rop >> 16), hd, wd, yd, xd});
    return TRUE;
  }
  if (!dst->surf) return FALSE;
  POINT d0 = dst->ToDevice(xd, yd), d1 = dst->ToDevice(xd + wd, yd + hd);
  int dw = d1.x - d0.x, dh = d1.y - d0.y;
  int sw = 0, sh = 0;
  POINT s0{}, s1{};
  if (src) {
    s0 = src->ToDevice(xs, ys);
    s1 = src->ToDevice(xs + ws, ys + hs);
    sw = s1.x - s0.x;
    sh = s1.y - s0.y;
  }
  // Two negative extents cancel; the picture is mirrored when source and destination run in
  // opposite directions.
  bool flipX = src && ((dw < 0) != (sw < 0));
  bool flipY = src && ((dh < 0) != (sh < 0));
  // A negative extent runs back from the origin, which stays inside the rectangle.
  auto low = [](int a, int b) { return b < a ? b + 1 : a; };
  // For an extent from 10 to 5, low gives 6, so the five pixels are 6 to 10 and the origin pixel
  // 10 is among them.
  int dxl = low(d0.x, d1.x) + dst->origin.x, dyt = low(d0.y, d1.y) + dst->origin.y;
  int sxl = src ? low(s0.x, s1.x) + src->origin.x : 0;
  int syt = src ? low(s0.y, s1.y) + src->origin.y : 0;
  Pattern p = Realize(*dst, dst->a.brush);
  if (p.null) p = SolidPattern(kBlack);
  Blit(*dst, dxl, dyt, std::abs(dw), std::abs(dh), src, sxl, syt, std::abs(sw), std::abs(sh), flipX, flipY, code, p);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI BitBlt(HDC hdcDest, int xd, int yd, int w, int h, HDC hdcSrc, int xs, int ys, DWORD rop) {
  DcObj* dst = GetDc(hdcDest);
  if (!dst) return FALSE;
  uint8_t code = uint8_t(rop >> 16);
  if (!UsesS(code)) return PatBlt(hdcDest, xd, yd, w, h, rop);
  DcObj* src = GetDc(hdcSrc);
  if (!src) return FALSE;
  if (dst->IsText() && src->IsText() && !Recording(*dst)) {
    // The common case: no scaling, so no rounding of extents.
    if (!dst->surf || !src->surf) return FALSE;
    POINT d = dst->ToDevice(xd, yd), s = src->ToDevice(xs, ys);
    int dxl = d.x + dst->origin.x, dyt = d.y + dst->origin.y, sxl = s.x + src->origin.x, syt = s.y + src->origin.y;
    // With w = -5 the columns are xd - 4 to xd. Both sides shift alike, so nothing is mirrored.
    if (w < 0) {
      dxl += w + 1;
      sxl += w + 1;
    }
    if (h < 0) {
      dyt += h + 1;
      syt += h + 1;
    }
    Pattern p = Realize(*dst, dst->a.brush);
    if (p.null) p = SolidPattern(kBlack);
    Blit(*dst, dxl, dyt, std::abs(w), std::abs(h), src, sxl, syt, std::abs(w), std::abs(h), false, false, code, p);
    return TRUE;
  }
  // The logical sizes are equal, but the two DCs may map them to different device sizes, so
  // StretchBlt works out the extents.
  return StretchBlt(hdcDest, xd, yd, w, h, hdcSrc, xs, ys, w, h, rop);
}

}  // extern "C"
