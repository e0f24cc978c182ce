// Metafiles: records of GDI calls kept in memory and played back into a DC,
// including placeable metafiles (22-byte header first).
#include <algorithm>
#include <cstring>

#include "gdi/bitmap.h"
#include "gdi/gdi_internal.h"

using namespace platform::gdi;

// Stores metafiles as raw bytes and plays them back by decoding one record after another.
// FromBytes strips a placeable header, checks the standard one and keeps a copy of the bytes.
// PlayAll walks that copy and hands each record either to PlayMetaFileRecord, which decodes it
// through Play, or to an application callback, which may call PlayMetaFileRecord itself. Objects
// created by records live in a handle table that later records address by index, so slot numbering
// must stay in step; whatever is left there is deleted at the end. The global memory functions are
// weak and are tested for null before use.
extern "C" void FAR* WINAPI GlobalLock(HGLOBAL) __attribute__((weak));
extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL) __attribute__((weak));
extern "C" DWORD WINAPI GlobalSize(HGLOBAL) __attribute__((weak));
extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL) __attribute__((weak));
extern "C" HGLOBAL WINAPI GlobalAlloc(UINT, DWORD) __attribute__((weak));

namespace {

// Size of the standard header in bytes, nine 16-bit words; the first record starts right after it.
constexpr size_t kHeader = 18;

// Reads byte by byte, so the pointer needs no alignment.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return uint32_t(Le16(p)) | (uint32_t(Le16(p + 2)) << 16); }

MetaFileObj* Mf(HMETAFILE h) { return Get<MetaFileObj>(h, Kind::MetaFile); }

// Checks a METAHEADER and gives the metafile's length in bytes (at most avail).
bool CheckHeader(const uint8_t* p, size_t avail, size_t& length) {
  if (avail < kHeader) return false;
  uint16_t type = Le16(p), hsize = Le16(p + 2);
  // The header gives its own size in words, so 9 stands for the 18 bytes of kHeader.
  if ((type != 1 && type != 2) || hsize != 9) return false;
  size_t words = Le32(p + 6);
  // The length field counts words. With 200 bytes available, a claim of 50 words keeps 100 bytes
  // and drops the rest, while a claim of 150 words is cut to 200, so a truncated metafile is still
  // accepted.
  length = std::min(avail, words * 2);
  return length >= kHeader;
}

HMETAFILE FromBytes(const uint8_t* p, size_t n, HGLOBAL hmem) {
  EnsureInit();
  if (!p) return 0;
  // The size test comes first, both for the key read and so that the unsigned subtraction below
  // cannot wrap.
  if (n >= PLACEABLEMETAHEADER_BYTES && Le32(p) == PLACEABLE_METAFILE_KEY) {
    p += PLACEABLEMETAHEADER_BYTES;
    n -= PLACEABLEMETAHEADER_BYTES;
  }
  size_t len = 0;
  if (!CheckHeader(p, n, len)) return 0;
  auto m = std::make_unique<MetaFileObj>();
  m->bits.assign(p, p + len);
  // Only remembered so that DeleteMetaFile can free the block; playback uses the copied bytes.
  // Zero means there is no block to free.
  m->hmem = hmem;
  return Insert(std::move(m));
}

// The target DC and the handle table for one record. The table belongs to the caller and must have
// room for count handles.
struct Player {
  HDC hdc;
  HGDIOBJ* table;
  UINT count;

  // Takes the lowest free slot, because records refer to objects by that position. With slots 0 to
  // 2 in use, deleting 1 makes the next created object number 1.
  int AddObject(HGDIOBJ h) {
    for (UINT i = 0; i < count; ++i)
      if (!table[i]) {
        table[i] = h;
        return int(i);
      }
    // No room: the object cannot be used by later records.
    if (h) DeleteObject(h);
    return -1;
  }
  // An index outside the table gives 0, the same as an empty slot, so callers need only one test.
  HGDIOBJ At(int i) const { return (i >= 0 && UINT(i) < count) ? table[i] : 0; }
};

// Coordinates are stored as unsigned words but are signed: 0xFFFF is -1.
int16_t S(const uint16_t* p, size_t i) { return int16_t(p[i]); }

// A DIB carried in a record: header, colours and bits within `avail` bytes.
void DibRecord(HDC h, const uint8_t* dib, size_t avail, UINT use, DWORD rop, int xd, int yd, int wd, int hd, int xs,
               int ys, int ws, int hs) {
  Dib d;
  // Parsed here to learn where the header and colours end; a DIB that cannot be parsed draws
  // nothing.
  if (!ParseDib(dib, avail, use, GetDc(h), d)) return;
  StretchDibBytes(h, xd, yd, wd, hd, xs, ys, ws, hs, dib, avail, dib + d.headerBytes, avail - d.headerBytes, use, rop);
}

// Plays one record; words holds rdParm, n of them.
void Play(Player& pl, WORD fn, const uint16_t* w, size_t n, const uint8_t* bytes) {
  HDC h = pl.hdc;
  // Guards the reads of w: a record with too few parameters is skipped, or gets a substitute
  // object if it is one that creates something.
  auto need = [&](size_t k) { return n >= k; };
  // The low word comes first: 0x00FF followed by 0x0000 is 0x0000FF, pure red.
  auto colour = [&](size_t i) { return COLORREF(w[i] | (uint32_t(w[i + 1]) << 16)); };
  switch (fn) {
    case META_SAVEDC:
      SaveDC(h);
      break;
    case META_RESTOREDC:
      if (need(1)) RestoreDC(h, S(w, 0));
      break;
    case META_SETBKCOLOR:
      if (need(2)) SetBkColor(h, colour(0));
      break;
    case META_SETTEXTCOLOR:
      if (need(2)) SetTextColor(h, colour(0));
      break;
    case META_SETBKMODE:
      if (need(1)) SetBkMode(h, S(w, 0));
      break;
    case META_SETMAPMODE:
      if (need(1)) SetMapMode(h, S(w, 0));
      break;
    case META_SETROP2:
      if (need(1)) SetROP2(h, S(w, 0));
      break;
    case META_SETPOLYFILLMODE:
      if (need(1)) SetPolyFillMode(h, S(w, 0));
      break;
    case META_SETSTRETCHBLTMODE:
      if (need(1)) SetStretchBltMode(h, S(w, 0));
      break;
    case META_SETTEXTCHAREXTRA:
      if (need(1)) SetTextCharacterExtra(h, S(w, 0));
      break;
    case META_SETTEXTALIGN:
      if (need(1)) SetTextAlign(h, w[0]);
      break;
    case META_SETTEXTJUSTIFICATION:
      // Parameters of most simple calls are stored last argument first, so the highest index holds
      // the first argument. The same reversal explains the descending indices in the cases below.
      if (need(2)) SetTextJustification(h, S(w, 1), S(w, 0));
      break;
    case META_SETWINDOWORG:
      if (need(2)) SetWindowOrg(h, S(w, 1), S(w, 0));
      break;
    case META_SETWINDOWEXT:
      if (need(2)) SetWindowExt(h, S(w, 1), S(w, 0));
      break;
    case META_SETVIEWPORTORG:
      if (need(2)) SetViewportOrg(h, S(w, 1), S(w, 0));
      break;
    case META_SETVIEWPORTEXT:
      if (need(2)) SetViewportExt(h, S(w, 1), S(w, 0));
      break;
    case META_OFFSETWINDOWORG:
      if (need(2)) OffsetWindowOrg(h, S(w, 1), S(w, 0));
      break;
    case META_OFFSETVIEWPORTORG:
      if (need(2)) OffsetViewportOrg(h, S(w, 1), S(w, 0));
      break;
    case META_SCALEWINDOWEXT:
      if (need(4)) ScaleWindowExt(h, S(w, 3), S(w, 2), S(w, 1), S(w, 0));
      break;
    case META_SCALEVIEWPORTEXT:
      if (need(4)) ScaleViewportExt(h, S(w, 3), S(w, 2), S(w, 1), S(w, 0));
      break;
    case META_LINETO:
      if (need(2)) LineTo(h, S(w, 1), S(w, 0));
      break;
    case META_MOVETO:
      if (need(2)) MoveTo(h, S(w, 1), S(w, 0));
      break;
    case META_EXCLUDECLIPRECT:
      if (need(4)) ExcludeClipRect(h, S(w, 3), S(w, 2), S(w, 1), S(w, 0));
      break;
    case META_INTERSECTCLIPRECT:
      if (need(4)) IntersectClipRect(h, S(w, 3), S(w, 2), S(w, 1), S(w, 0));
      break;
    case META_OFFSETCLIPRGN:
      if (need(2)) OffsetClipRgn(h, S(w, 1), S(w, 0));
      break;
    case META_RECTANGLE:
      if (need(4)) Rectangle(h, S(w, 3), S(w, 2), S(w, 1), S(w, 0));
      break;
    case META_ELLIPSE:
      if (need(4)) Ellipse(h, S(w, 3), S(w, 2), S(w, 1), S(w, 0));
      break;
    case META_ROUNDRECT:
      if (need(6)) RoundRect(h, S(w, 5), S(w, 4), S(w, 3), S(w, 2), S(w, 1), S(w, 0));
      break;
    case META_ARC:
    case META_PIE:
    case META_CHORD:
      if (!need(8)) break;
      (fn == META_ARC   ? Arc
       : fn == META_PIE ? Pie
                        : Chord)(h, S(w, 7), S(w, 6), S(w, 5), S(w, 4), S(w, 3), S(w, 2), S(w, 1), S(w, 0));
      break;
    case META_SETPIXEL:
      if (need(4)) SetPixel(h, S(w, 3), S(w, 2), colour(0));
      break;
    case META_PATBLT:
      if (need(6)) PatBlt(h, S(w, 5), S(w, 4), S(w, 3), S(w, 2), colour(0));
      break;
    case META_FLOODFILL:
      if (need(4)) FloodFill(h, S(w, 3), S(w, 2), colour(0));
      break;
    case META_EXTFLOODFILL:
      // The fill mode is the first word here, which moves the colour to words 1 and 2.
      if (need(5)) ExtFloodFill(h, S(w, 4), S(w, 3), colour(1), UINT(w[0]));
      break;
    case META_POLYGON:
    case META_POLYLINE: {
      if (!need(1)) break;
      size_t cnt = w[0];
      if (!need(1 + cnt * 2)) break;
      std::vector<POINT> pts(cnt);
      // Points follow the count in natural order, x before y, unlike the reversed scalar
      // parameters.
      for (size_t i = 0; i < cnt; ++i) pts[i] = POINT{S(w, 1 + i * 2), S(w, 2 + i * 2)};
      if (fn == META_POLYGON)
        Polygon(h, pts.data(), int(cnt));
      else
        Polyline(h, pts.data(), int(cnt));
      break;
    }
    case META_POLYPOLYGON: {
      if (!need(1)) break;
      size_t polys = w[0];
      if (!need(1 + polys)) break;
      std::vector<int> counts(polys);
      size_t total = 0;
      // Stores each polygon's point count and sums it in one step. Counts 3 and 4 give a total of
      // 7; the points then start at word 3 and the record needs 1 + 2 + 14 = 17 words.
      for (size_t i = 0; i < polys; ++i) total += counts[i] = w[1 + i];
      if (!need(1 + polys + total * 2)) break;
      std::vector<POINT> pts(total);
      const uint16_t* q = w + 1 + polys;
      for (size_t i = 0; i < total; ++i) pts[i] = POINT{int16_t(q[i * 2]), int16_t(q[i * 2 + 1])};
      PolyPolygon(h, pts.data(), counts.data(), int(polys));
      break;
    }
    case META_TEXTOUT: {
      if (!need(1)) break;
      // The string is padded to whole words: 5 characters take 3 words, which puts y in word 4 and
      // x in word 5.
      size_t cnt = w[0], words = (cnt + 1) / 2;
      if (!need(1 + words + 2)) break;
      const char* s = reinterpret_cast<const char*>(bytes + 2);
      TextOut(h, S(w, 1 + words + 1), S(w, 1 + words), s, int(cnt));
      break;
    }
    case META_EXTTEXTOUT: {
      if (!need(4)) break;
      int y = S(w, 0), x = S(w, 1);
      size_t cnt = w[2];
      UINT opts = w[3];
      size_t at = 4;
      RECT rc{};
      bool haveRect = (opts & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
      // The rectangle is present only when one of the two flags is set; it then moves the start of
      // the string from word 4 to word 8.
      if (haveRect) {
        if (!need(8)) break;
        rc = RECT{S(w, 4), S(w, 5), S(w, 6), S(w, 7)};
        at = 8;
      }
      size_t words = (cnt + 1) / 2;
      if (!need(at + words)) break;
      const char* s = reinterpret_cast<const char*>(bytes + at * 2);
      std::vector<int> dx;
      // Character advances are optional and recognised by the record's length. Five characters
      // without a rectangle use words 4 to 6 for the string and 7 to 11 for the advances, so at
      // least 12 words are needed; with fewer, null is passed.
      if (need(at + words + cnt))
        for (size_t i = 0; i < cnt; ++i) dx.push_back(S(w, at + words + i));
      ExtTextOut(h, x, y, opts, haveRect ? &rc : nullptr, s, UINT(cnt), dx.empty() ? nullptr : dx.data());
      break;
    }
    case META_CREATEPENINDIRECT: {
      if (!need(5)) {
        // Even a damaged record must fill a slot; otherwise each object created later would get a
        // number too low and records would select the wrong one. The other create records use
        // substitutes for the same reason.
        pl.AddObject(CreatePen(PS_SOLID, 1, 0));
        break;
      }
      LOGPEN lp{w[0], POINT{S(w, 1), S(w, 2)}, colour(3)};
      HPEN p = CreatePenIndirect(&lp);
      pl.AddObject(p ? p : CreatePen(PS_SOLID, 1, 0));
      break;
    }
    case META_CREATEBRUSHINDIRECT: {
      HBRUSH b = 0;
      if (need(4)) {
        LOGBRUSH lb{w[0], colour(1), S(w, 3)};
        // For these styles lbHatch would be taken as a handle, and a number stored in a metafile
        // names no live object, so the brush becomes solid.
        if (lb.lbStyle == BS_PATTERN || lb.lbStyle == BS_DIBPATTERN) lb.lbStyle = BS_SOLID;
        b = CreateBrushIndirect(&lb);
      }
      pl.AddObject(b ? b : CreateSolidBrush(0));
      break;
    }
    case META_CREATEFONTINDIRECT: {
      LOGFONT lf{};
      uint8_t buf[LOGFONT_BYTES] = {};
      // At most LOGFONT_BYTES are copied, and fields missing from a short record stay zero.
      std::memcpy(buf, bytes, std::min(n * 2, size_t(LOGFONT_BYTES)));
      LogFontFromBytes(buf, LOGFONT_BYTES, &lf);
      pl.AddObject(CreateFontIndirect(&lf));
      break;
    }
    case META_CREATEPALETTE: {
      std::vector<uint8_t> lp(4 + 4 * 256, 0);
      // An entry takes two words after the version and the count, so the count is limited to what
      // the record really holds.
      size_t entries = need(2) ? std::min<size_t>(w[1], (n - 2) / 2) : 0;
      if (entries == 0) {
        // With no entries there is no palette to build; an empty region occupies the slot instead.
        pl.AddObject(CreateRectRgn(0, 0, 0, 0));
        break;
      }
      std::vector<uint8_t> mem(sizeof(LOGPALETTE) + entries * sizeof(PALETTEENTRY));
      auto* p = reinterpret_cast<LOGPALETTE*>(mem.data());
      p->palVersion = 0x300;
      p->palNumEntries = WORD(entries);
      std::memcpy(p->palPalEntry, bytes + 4, entries * 4);
      pl.AddObject(CreatePalette(p));
      break;
    }
    case META_DIBCREATEPATTERNBRUSH: {
      // The DIB starts after two words, the second of which tells how its colour table is to be
      // read.
      HBRUSH b = need(2) ? CreateDIBPatternBrushFromBytes(bytes + 4, n * 2 - 4, w[1]) : 0;
      pl.AddObject(b ? b : CreateSolidBrush(0));
      break;
    }
    case META_CREATEPATTERNBRUSH:
      // The pattern in the record is not rebuilt; a mid-grey brush takes its slot.
      pl.AddObject(CreateSolidBrush(RGB(128, 128, 128)));
      break;
    case META_CREATEREGION: {
      // Scans of [left, right) pairs between top and bottom.
      HRGN r = CreateRectRgn(0, 0, 0, 0);
      if (need(10)) {
        // Ten words of region header come first, with the number of scans in word 5. A scan is a
        // count c, top, bottom, c x-values and the count repeated: with c = 4 it holds two pairs
        // and takes 3 + 4 + 1 = 8 words.
        size_t scans = w[5], at = 10;
        for (size_t k = 0; k < scans && need(at + 3); ++k) {
          size_t c = w[at];
          int top = S(w, at + 1), bottom = S(w, at + 2);
          if (!need(at + 3 + c + 1)) break;
          for (size_t j = 0; j + 1 < c; j += 2) {
            HRGN piece = CreateRectRgn(S(w, at + 3 + j), top, S(w, at + 4 + j), bottom);
            // The region grows by union, so each piece is only temporary. A scan cut short ends
            // the loop and keeps what was gathered so far.
            CombineRgn(r, r, piece, RGN_OR);
            DeleteObject(piece);
          }
          at += 3 + c + 1;
        }
      }
      pl.AddObject(r);
      break;
    }
    case META_SELECTOBJECT: {
      if (!need(1)) break;
      HGDIOBJ o = pl.At(w[0]);
      if (o) SelectObject(h, o);
      break;
    }
    case META_SELECTPALETTE:
      if (need(1) && pl.At(w[0])) SelectPalette(h, pl.At(w[0]), FALSE);
      break;
    case META_REALIZEPALETTE:
      RealizePalette(h);
      break;
    case META_DELETEOBJECT: {
      if (!need(1) || !pl.At(w[0])) break;
      HGDIOBJ o = pl.At(w[0]);
      // A selected object is swapped for a stock one before it goes.
      if (DcObj* dc = GetDc(h)) {
        if (dc->a.pen == o) SelectObject(h, GetStockObject(BLACK_PEN));
        if (dc->a.brush == o) SelectObject(h, GetStockObject(WHITE_BRUSH));
        if (dc->a.font == o) SelectObject(h, GetStockObject(SYSTEM_FONT));
      }
      DeleteObject(o);
      // Clearing the slot lets the next created object reuse it and keeps PlayAll from deleting
      // the same handle twice. The index is in range, since At returned a handle for it.
      pl.table[w[0]] = 0;
      break;
    }
    case META_SELECTCLIPREGION:
      if (need(1)) SelectClipRgn(h, pl.At(w[0]));
      break;
    case META_FILLREGION:
      if (need(2)) FillRgn(h, pl.At(w[0]), pl.At(w[1]));
      break;
    case META_FRAMEREGION:
      // Region and brush come in call order, but height is stored before width.
      if (need(4)) FrameRgn(h, pl.At(w[0]), pl.At(w[1]), S(w, 3), S(w, 2));
      break;
    case META_PAINTREGION:
      if (need(1)) PaintRgn(h, pl.At(w[0]));
      break;
    case META_INVERTREGION:
      if (need(1)) InvertRgn(h, pl.At(w[0]));
      break;
    case META_STRETCHDIB: {
      if (!need(11)) break;
      // The DIB follows 11 words, hence byte 22. Word 2 says how its colours are to be read;
      // source and destination are stored as height, width, y, x.
      DibRecord(h, bytes + 22, n * 2 - 22, w[2], colour(0), S(w, 10), S(w, 9), S(w, 8), S(w, 7), S(w, 6), S(w, 5),
                S(w, 4), S(w, 3));
      break;
    }
    case META_DIBSTRETCHBLT: {
      // Without a bitmap the record has exactly its 11 parameters.
      bool withBits = n != 11;
      if (!need(withBits ? 10 : 11)) break;
      DWORD rop = colour(0);
      if (!withBits) {
        // Without a bitmap an extra word follows the source position, so the destination sits one
        // word higher than in the form with bits.
        PatBlt(h, S(w, 10), S(w, 9), S(w, 8), S(w, 7), rop);
        break;
      }
      DibRecord(h, bytes + 20, n * 2 - 20, DIB_RGB_COLORS, rop, S(w, 9), S(w, 8), S(w, 7), S(w, 6), S(w, 5), S(w, 4),
                S(w, 3), S(w, 2));
      break;
    }
    case META_DIBBITBLT: {
      // A record of exactly 9 words has no bitmap; as above, an extra word then shifts the
      // destination by one.
      bool withBits = n != 9;
      if (!need(8)) break;
      DWORD rop = colour(0);
      if (!withBits) {
        PatBlt(h, S(w, 8), S(w, 7), S(w, 6), S(w, 5), rop);
        break;
      }
      // Nothing is scaled, so the destination width and height are passed again as the source
      // size. The DIB starts after 8 words.
      DibRecord(h, bytes + 16, n * 2 - 16, DIB_RGB_COLORS, rop, S(w, 7), S(w, 6), S(w, 5), S(w, 4), S(w, 3), S(w, 2),
                S(w, 5), S(w, 4));
      break;
    }
    case META_SETDIBTODEV: {
      if (!need(9)) break;
      // The record holds the whole band; it is drawn one to one.
      DibRecord(h, bytes + 18, n * 2 - 18, w[0], SRCCOPY, S(w, 8), S(w, 7), S(w, 6), S(w, 5), S(w, 4), S(w, 3), S(w, 6),
                S(w, 5));
      break;
    }
    default:
      // Records with no drawing effect here (escapes, mapper flags, flood fills).
      break;
  }
}

// Walks the records: f(record bytes, size in bytes) until EOF; false on a broken record.
template <class F>
bool Walk(const std::vector<uint8_t>& bits, F&& f) {
  size_t at = kHeader;
  while (at + 6 <= bits.size()) {
    uint32_t words = Le32(&bits[at]);
    WORD fn = Le16(&bits[at + 4]);
    // Three words are the size and function fields alone. A smaller value is broken, and zero
    // would keep the loop on the same record for ever; the second test keeps the record inside the
    // data.
    if (words < 3 || at + size_t(words) * 2 > bits.size()) return false;
    if (fn == META_EOF) return true;
    // A callback that asks to stop is not an error. Data that ends without an EOF record also
    // counts as success.
    if (!f(&bits[at], size_t(words) * 2)) return true;
    at += size_t(words) * 2;
  }
  return true;
}

// The header's object count, which sets the size of the handle table.
WORD ObjectsOf(const std::vector<uint8_t>& bits) { return bits.size() >= kHeader ? Le16(&bits[10]) : 0; }

BOOL PlayAll(HDC hdc, MetaFileObj& mf, MFENUMPROC proc, LPARAM lp) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return FALSE;
  std::vector<uint8_t> bits = mf.bits;  // a callback may delete the metafile
  // At least one slot, so that the table is never empty.
  UINT nObj = std::max<UINT>(ObjectsOf(bits), 1);
  std::vector<HGDIOBJ> table(nObj, 0);
  // Remembered so that they can be selected again afterwards, whatever the records selected.
  HGDIOBJ pen = dc->a.pen, brush = dc->a.brush, font = dc->a.font;
  bool ok = Walk(bits, [&](const uint8_t* rec, size_t size) {
    // Records are copied so that their words are aligned.
    std::vector<uint16_t> words(size / 2 + 1, 0);
    std::memcpy(words.data(), rec, size);
    auto* mr = reinterpret_cast<METARECORD*>(words.data());
    // A callback result of zero ends the walk. The callback draws nothing unless it does so
    // itself, for example by passing the record to PlayMetaFileRecord.
    if (proc) return proc(hdc, reinterpret_cast<HANDLETABLE*>(table.data()), mr, int(nObj), lp) != 0;
    PlayMetaFileRecord(hdc, reinterpret_cast<HANDLETABLE*>(table.data()), mr, nObj);
    return true;
  });
  // Looked up again because a callback may have deleted the DC. The old objects must go back in
  // before the loop below, so that nothing still selected is deleted.
  if (GetDc(hdc)) {
    SelectObject(hdc, pen);
    SelectObject(hdc, brush);
    SelectObject(hdc, font);
  }
  for (HGDIOBJ o : table)
    if (o) DeleteObject(o);
  return ok;
}

}  // namespace

extern "C" {

// Zero as the block: the caller keeps its buffer and may free it at once, since the bytes are
// copied.
WINAPI_EXPORT HMETAFILE WINAPI SetMetaFileBitsEx(DWORD cb, const BYTE FAR* data) { return FromBytes(data, cb, 0); }

WINAPI_EXPORT HMETAFILE WINAPI SetMetaFileBits(HGLOBAL hmem) {
  if (!hmem || !GlobalLock) return 0;
  const auto* p = static_cast<const uint8_t*>(GlobalLock(hmem));
  if (!p) return 0;
  // Without GlobalSize the length is taken as 0, which makes FromBytes fail.
  size_t n = GlobalSize ? GlobalSize(hmem) : 0;
  // On success the metafile takes over hmem and frees it in DeleteMetaFile; on failure the block
  // stays with the caller. It is unlocked in both cases.
  HMETAFILE h = FromBytes(p, n, hmem);
  if (GlobalUnlock) GlobalUnlock(hmem);
  return h;
}

WINAPI_EXPORT HMETAFILE WINAPI SetMetaFileBitsBetter(HGLOBAL hmem) { return SetMetaFileBits(hmem); }

WINAPI_EXPORT DWORD WINAPI GetMetaFileBitsEx(HMETAFILE hmf, DWORD size, void FAR* out) {
  MetaFileObj* m = Mf(hmf);
  if (!m) return 0;
  // A null buffer asks for the size needed. The bytes have no placeable header, since FromBytes
  // removed it.
  if (!out) return DWORD(m->bits.size());
  DWORD n = std::min<DWORD>(size, DWORD(m->bits.size()));
  std::memcpy(out, m->bits.data(), n);
  return n;
}

WINAPI_EXPORT HGLOBAL WINAPI GetMetaFileBits(HMETAFILE hmf) {
  MetaFileObj* m = Mf(hmf);
  if (!m || !GlobalAlloc || !GlobalLock) return 0;
  HGLOBAL g = GlobalAlloc(0x0002 /* GMEM_MOVEABLE */, DWORD(m->bits.size()));
  if (!g) return 0;
  void* p = GlobalLock(g);
  if (!p) return 0;
  // Has to come before the Erase below, which destroys the object that holds the bits. The caller
  // then owns the new block.
  std::memcpy(p, m->bits.data(), m->bits.size());
  if (GlobalUnlock) GlobalUnlock(g);
  // The metafile handle is spent; its bits now live in the block.
  m->hmem = 0;
  Objects().Erase(hmf);
  return g;
}

WINAPI_EXPORT BOOL WINAPI DeleteMetaFile(HMETAFILE hmf) {
  MetaFileObj* m = Mf(hmf);
  if (!m) return FALSE;
  // Read before the Erase, because m is no longer valid after it.
  HGLOBAL g = m->hmem;
  Objects().Erase(hmf);
  if (g && GlobalFree) GlobalFree(g);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI PlayMetaFile(HDC hdc, HMETAFILE hmf) {
  MetaFileObj* m = Mf(hmf);
  if (!m) return FALSE;
  return PlayAll(hdc, *m, nullptr, 0);
}

WINAPI_EXPORT BOOL WINAPI EnumMetaFile(HDC hdc, HMETAFILE hmf, MFENUMPROC proc, LPARAM lp) {
  MetaFileObj* m = Mf(hmf);
  // A null callback is refused here, because PlayAll would take it as a request for plain
  // playback.
  if (!m || !proc) return FALSE;
  return PlayAll(hdc, *m, proc, lp);
}

// Plays a single record, both for PlayAll and for callbacks. mr must really hold the rdSize words
// it claims, and ht must have nHandles slots, as neither can be checked here.
WINAPI_EXPORT void WINAPI PlayMetaFileRecord(HDC hdc, HANDLETABLE FAR* ht, METARECORD FAR* mr, UINT nHandles) {
  if (!GetDc(hdc) || !mr || !ht) return;
  uint32_t words = mr->rdSize;
  if (words < 3) return;
  Player pl{hdc, ht->objectHandle, nHandles};
  const auto* base = reinterpret_cast<const uint8_t*>(mr);
  // rdSize counts the whole record; its first three words are the 32-bit size and the function
  // number, so the parameters start at byte 6.
  size_t n = size_t(words) - 3;
  Play(pl, mr->rdFunction, reinterpret_cast<const uint16_t*>(base + 6), n, base + 6);
}

WINAPI_EXPORT BOOL WINAPI ReadPlaceableMetaHeader(const BYTE FAR* p, UINT cb, PLACEABLEMETAHEADER FAR* out) {
  if (!p || !out || cb < PLACEABLEMETAHEADER_BYTES) return FALSE;
  if (Le32(p) != PLACEABLE_METAFILE_KEY) return FALSE;
  WORD sum = 0;
  // The checksum is the XOR of the first ten words and is kept in the eleventh, at byte 20. On a
  // mismatch out is left untouched.
  for (int i = 0; i < 10; ++i) sum ^= Le16(p + i * 2);
  if (sum != Le16(p + 20)) return FALSE;
  out->key = Le32(p);
  // Fields are read at fixed byte offsets, so the layout of the structure in memory need not match
  // the 22 bytes of the file.
  out->hmf = Le16(p + 4);
  out->left = int16_t(Le16(p + 6));
  out->top = int16_t(Le16(p + 8));
  out->right = int16_t(Le16(p + 10));
  out->bottom = int16_t(Le16(p + 12));
  out->inch = Le16(p + 14);
  out->reserved = Le32(p + 16);
  out->checksum = Le16(p + 20);
  return TRUE;
}

}  // extern "C"
