// CreateMetaFile and CloseMetaFile: recording a picture as metafile records.
#include "gdi/metarec.h"

#include <map>
#include <string>

#include "dos/dos.h"
#include "win/dosfile.h"

#include <algorithm>
#include <cstring>

#include "gdi/bitmap.h"

namespace platform::gdi {
namespace {

// Turns drawing calls on a recording DC into 16-bit metafile records, and finished recordings into
// metafile handles or disk files. The recording functions lay out their arguments in stored order
// and pass them to MetaRec::Emit, which appends each record to one word buffer. Selected pens,
// brushes and fonts get numbered slots that later records refer to, so records must stay in call
// order. CreateMetaFile opens a recording; CloseMetaFile ends it with Finish, deletes the DC and
// writes the bytes to disk if DiskFiles holds a path.
std::vector<uint16_t> Words(const uint8_t* p, size_t n) {
  std::vector<uint16_t> w((n + 1) / 2, 0);
  for (size_t i = 0; i < n; ++i) w[i / 2] |= uint16_t(p[i]) << ((i & 1) * 8);
  return w;
}

void Colour(std::vector<uint16_t>& v, COLORREF c) {
  v.push_back(uint16_t(c & 0xFFFF));
  v.push_back(uint16_t(c >> 16));
}

}  // namespace

void MetaRec::Emit(WORD fn, std::initializer_list<int> params) {
  std::vector<uint16_t> v;
  for (int p : params) v.push_back(uint16_t(p));
  Emit(fn, v);
}

// The size counts words, including its own two and the function word. Selecting slot 2 has one
// parameter, so it is stored as 4, 0, META_SELECTOBJECT, 2.
void MetaRec::Emit(WORD fn, const std::vector<uint16_t>& params) {
  uint32_t size = uint32_t(3 + params.size());
  words_.push_back(uint16_t(size & 0xFFFF));
  words_.push_back(uint16_t(size >> 16));
  words_.push_back(fn);
  words_.insert(words_.end(), params.begin(), params.end());
  maxRecord_ = std::max(maxRecord_, size);
}

// A handle already in a slot costs no record. Zero marks a free slot, so h must be a real handle.
// Unknown handles and kinds other than pen, brush and font give -1 and record nothing.
int MetaRec::Use(HGDIOBJ h) {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i] == h) return int(i);
  Object* o = Objects().Lookup(h);
  if (!o) return -1;
  std::vector<uint16_t> v;
  WORD fn = 0;
  switch (o->kind) {
    case Kind::Pen: {
      const LOGPEN& lp = static_cast<PenObj*>(o)->lp;
      v = {uint16_t(lp.lopnStyle), uint16_t(lp.lopnWidth.x), uint16_t(lp.lopnWidth.y)};
      Colour(v, lp.lopnColor);
      fn = META_CREATEPENINDIRECT;
      break;
    }
    case Kind::Brush: {
      auto* b = static_cast<BrushObj*>(o);
      if (b->lb.lbStyle == BS_PATTERN || b->lb.lbStyle == BS_DIBPATTERN) {
        // The 8 x 8 cells as a 24-bit DIB.
        std::vector<uint8_t> dib(40 + 8 * 24, 0);
        // The header fields are set by their low bytes alone, since each value fits in one. A row
        // is 8 * 3 = 24 bytes, already a multiple of four, so it needs no padding.
        dib[0] = 40;
        dib[4] = 8;
        dib[8] = 8;
        dib[12] = 1;
        dib[14] = 24;
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            // DIB rows run bottom up, so stored row 0 takes pattern row 7, cells 56 to 63.
            Pixel p = b->pattern[size_t((7 - y) * 8 + x)];
            uint8_t* q = &dib[40 + size_t(y) * 24 + size_t(x) * 3];
            q[0] = uint8_t(p);
            q[1] = uint8_t(p >> 8);
            q[2] = uint8_t(p >> 16);
          }
        v = {uint16_t(BS_DIBPATTERN), uint16_t(DIB_RGB_COLORS)};
        auto w = Words(dib.data(), dib.size());
        v.insert(v.end(), w.begin(), w.end());
        fn = META_DIBCREATEPATTERNBRUSH;
      } else {
        v = {uint16_t(b->lb.lbStyle)};
        Colour(v, b->lb.lbColor);
        v.push_back(uint16_t(b->lb.lbHatch));
        fn = META_CREATEBRUSHINDIRECT;
      }
      break;
    }
    case Kind::Font: {
      uint8_t b[LOGFONT_BYTES];
      LogFontToBytes(&static_cast<FontObj*>(o)->lf, b);
      v = Words(b, sizeof b);
      fn = META_CREATEFONTINDIRECT;
      break;
    }
    default:
      return -1;
  }
  Emit(fn, v);
  // A creation takes the first free slot, as playback will.
  for (size_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i]) {
      // With A, B and C in slots and B deleted, the next new object gets slot 1, not 3. Another
      // choice would make later select records name the wrong object on playback.
      slots_[i] = h;
      return int(i);
    }
  slots_.push_back(h);
  return int(slots_.size() - 1);
}

bool MetaRec::Forget(HGDIOBJ h) {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i] == h) {
      Emit(META_DELETEOBJECT, {int(i)});
      // The slot is emptied, not removed, so the objects after it keep the numbers already written
      // into records.
      slots_[i] = 0;
      return true;
    }
  return false;
}

// Call this once, last: the end record goes into words_ itself, so a second call would add
// another. Sizes are in words, so an empty recording gives 9 + 3 = 12 words, or 24 bytes.
std::vector<uint8_t> MetaRec::Finish() {
  Emit(META_EOF, std::vector<uint16_t>{});
  uint32_t total = uint32_t(9 + words_.size());
  std::vector<uint16_t> all = {1,
                               9,
                               0x300,
                               uint16_t(total & 0xFFFF),
                               uint16_t(total >> 16),
                               uint16_t(std::max<size_t>(slots_.size(), 0)),
                               uint16_t(maxRecord_ & 0xFFFF),
                               uint16_t(maxRecord_ >> 16),
                               0};
  all.insert(all.end(), words_.begin(), words_.end());
  std::vector<uint8_t> out(all.size() * 2);
  for (size_t i = 0; i < all.size(); ++i) {
    out[i * 2] = uint8_t(all[i]);
    out[i * 2 + 1] = uint8_t(all[i] >> 8);
  }
  return out;
}

bool Rec(DcObj& dc, WORD fn, std::initializer_list<int> params) {
  if (!dc.rec) return false;
  dc.rec->Emit(fn, params);
  return true;
}

// The dc must already be recording. The two records differ in order: the plain one puts count and
// string before y and x, the extended one starts with the position. An odd string gains a zero
// byte from Words, while the count keeps its true length.
void RecText(DcObj& dc, int x, int y, UINT options, const RECT* rc, const char* s, int n, const int* dx, bool ext) {
  std::vector<uint16_t> v;
  auto text = Words(reinterpret_cast<const uint8_t*>(s), size_t(std::max(n, 0)));
  if (!ext) {
    v.push_back(uint16_t(n));
    v.insert(v.end(), text.begin(), text.end());
    v.push_back(uint16_t(y));
    v.push_back(uint16_t(x));
    dc.rec->Emit(META_TEXTOUT, v);
    return;
  }
  v = {uint16_t(y), uint16_t(x), uint16_t(n), uint16_t(options)};
  // A player learns from the option flags whether four rectangle words stand before the string.
  if (rc && (options & (ETO_OPAQUE | ETO_CLIPPED)))
    v.insert(v.end(), {uint16_t(rc->left), uint16_t(rc->top), uint16_t(rc->right), uint16_t(rc->bottom)});
  v.insert(v.end(), text.begin(), text.end());
  if (dx)
    for (int i = 0; i < n; ++i) v.push_back(uint16_t(dx[i]));
  dc.rec->Emit(META_EXTTEXTOUT, v);
}

// For META_POLYPOLYGON, pts holds the polygons end to end: counts of 3 and 4 give 2, 3, 4 and then
// 7 points as 14 words. For other functions only counts[0] is read.
void RecPoints(DcObj& dc, WORD fn, const POINT* pts, const int* counts, int polys) {
  std::vector<uint16_t> v;
  int total = 0;
  if (fn == META_POLYPOLYGON) {
    v.push_back(uint16_t(polys));
    for (int i = 0; i < polys; ++i) {
      v.push_back(uint16_t(counts[i]));
      total += counts[i];
    }
  } else {
    total = counts[0];
    v.push_back(uint16_t(total));
  }
  for (int i = 0; i < total; ++i) {
    v.push_back(uint16_t(pts[i].x));
    v.push_back(uint16_t(pts[i].y));
  }
  dc.rec->Emit(fn, v);
}

void RecSelect(DcObj& dc, HGDIOBJ h) {
  // Use may emit a creation record, which has to precede the select record naming its slot.
  int slot = dc.rec->Use(h);
  if (slot >= 0) dc.rec->Emit(META_SELECTOBJECT, {slot});
}

// One object may sit in several recordings, so each live one is told. A slot left behind would
// match a later object with the same handle value, whose creation would then go unrecorded.
void RecDelete(HGDIOBJ h) {
  for (DcObj* d : LiveDcs())
    if (d->rec) d->rec->Forget(h);
}

void RecBlt(DcObj& dst, int xd, int yd, int wd, int hd, DcObj& src, int xs, int ys, int ws, int hs, DWORD rop) {
  if (!src.surf) return;
  // A mirrored mapping can swap the corners, so min and max sort them before the area is cut to
  // the surface. An area wholly outside records nothing.
  POINT a = src.ToDevice(xs, ys), b = src.ToDevice(xs + ws, ys + hs);
  int x0 = std::max(std::min(a.x, b.x) + src.origin.x, 0),
      x1 = std::min(std::max(a.x, b.x) + src.origin.x, src.surf->width);
  int y0 = std::max(std::min(a.y, b.y) + src.origin.y, 0),
      y1 = std::min(std::max(a.y, b.y) + src.origin.y, src.surf->height);
  if (x1 <= x0 || y1 <= y0) return;
  // Rows are padded to four bytes: w = 5 needs 15 bytes and gets 16.
  int w = x1 - x0, h = y1 - y0, row = ((w * 3 + 3) / 4) * 4;
  // A monochrome source is kept in the colours the blit would give it.
  Pixel fg = ToPixel(dst.a.text & 0xFFFFFF), bg = ToPixel(dst.a.bk & 0xFFFFFF);
  std::vector<uint8_t> dib(40 + size_t(row) * size_t(h), 0);
  dib[0] = 40;
  for (int i = 0; i < 4; ++i) {
    dib[4 + size_t(i)] = uint8_t(uint32_t(w) >> (8 * i));
    dib[8 + size_t(i)] = uint8_t(uint32_t(h) >> (8 * i));
  }
  dib[12] = 1;
  dib[14] = 24;
  for (int y = 0; y < h; ++y) {
    const Pixel* s = src.surf->Row(y0 + y) + x0;
    uint8_t* q = &dib[40 + size_t(h - 1 - y) * size_t(row)];
    for (int x = 0; x < w; ++x) {
      Pixel p = src.surf->mono ? ((s[x] & 0xFFFFFF) ? bg : fg) : s[x];
      q[x * 3] = uint8_t(p);
      q[x * 3 + 1] = uint8_t(p >> 8);
      q[x * 3 + 2] = uint8_t(p >> 16);
    }
  }
  std::vector<uint16_t> v;
  Colour(v, rop);
  // The source origin is 0, 0 because the DIB holds just the area that was cut out.
  v.insert(v.end(), {uint16_t(h), uint16_t(w), 0, 0, uint16_t(hd), uint16_t(wd), uint16_t(yd), uint16_t(xd)});
  auto words = Words(dib.data(), dib.size());
  v.insert(v.end(), words.begin(), words.end());
  dst.rec->Emit(META_DIBSTRETCHBLT, v);
}

void RecStretchDib(DcObj& dc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
                   const BITMAPINFO* bmi, UINT use, DWORD rop) {
  Dib d;
  if (!ParseDib(reinterpret_cast<const uint8_t*>(bmi), SIZE_MAX / 2, use, nullptr, d) || d.compression != BI_RGB)
    return;
  std::vector<uint8_t> dib(reinterpret_cast<const uint8_t*>(bmi),
                           reinterpret_cast<const uint8_t*>(bmi) + d.headerBytes);
  const auto* b = static_cast<const uint8_t*>(bits);
  // The bits must follow the header bytes directly in the record, though the caller passes the two
  // separately.
  dib.insert(dib.end(), b, b + size_t(d.rowBytes) * size_t(d.height));
  std::vector<uint16_t> v;
  Colour(v, rop);
  v.insert(v.end(), {uint16_t(use), uint16_t(hs), uint16_t(ws), uint16_t(ys), uint16_t(xs), uint16_t(hd), uint16_t(wd),
                     uint16_t(yd), uint16_t(xd)});
  auto w = Words(dib.data(), dib.size());
  v.insert(v.end(), w.begin(), w.end());
  dc.rec->Emit(META_STRETCHDIB, v);
}

// Paths waiting between CreateMetaFile and CloseMetaFile, keyed by the recording DC. A DC without
// an entry makes a memory metafile.
std::map<HDC, std::string>& DiskFiles() {
  static std::map<HDC, std::string> m;
  return m;
}

// Writes a metafile beside its destination and puts it in place in one step.
bool WriteMetaFileBytes(const char* file, const std::vector<uint8_t>& bits) {
  platform::dos::Resolved r;
  if (platform::dos::Resolve(file, r) != 0 || r.is_dir) return false;
  std::string tmp = r.path.Dos();
  size_t cut = tmp.find_last_of('\\');
  // For C:\ART\A.WMF the cut is at 6, giving C:\ART\~WMF0000.TMP. With no backslash, npos + 1
  // wraps to 0 and the bare name remains.
  tmp = tmp.substr(0, cut + 1) + "~WMF0000.TMP";
  HFILE f = _lcreat(tmp.c_str(), 0);
  if (f == HFILE_ERROR) return false;
  bool ok = _hwrite(f, reinterpret_cast<LPCSTR>(bits.data()), long(bits.size())) == long(bits.size());
  // The close stands first so that it runs even after a failed write, and before the file is moved
  // over its destination.
  ok = _lclose(f) == 0 && ok;
  if (ok) ok = DosReplaceFile(tmp.c_str(), file) == 0;
  if (!ok) DosRemove(tmp.c_str());
  return ok;
}

}  // namespace platform::gdi

using namespace platform::gdi;

extern "C" {

WINAPI_EXPORT HDC WINAPI CreateMetaFile(LPCSTR file) {
  EnsureInit();
  // A disk metafile's folder must exist now; the file is written when it closes.
  if (file) {
    platform::dos::Resolved r;
    if (platform::dos::Resolve(file, r) != 0 || r.is_dir) return 0;
  }
  auto dc = std::make_unique<DcObj>();
  dc->type = DcType::Meta;
  // These are set directly, not through SelectObject, so the defaults take no slots and leave no
  // records.
  dc->a.pen = GetStockObject(BLACK_PEN);
  dc->a.brush = GetStockObject(WHITE_BRUSH);
  dc->a.font = GetStockObject(SYSTEM_FONT);
  dc->a.palette = GetStockObject(DEFAULT_PALETTE);
  dc->rec = std::make_unique<MetaRec>();
  HDC h = InsertDc(std::move(dc));
  if (h && file) DiskFiles()[h] = file;
  return h;
}

WINAPI_EXPORT HMETAFILE WINAPI CloseMetaFile(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !dc->rec) return 0;
  // Finish must run before DeleteDC, because the DC owns the recorder. After that hdc serves only
  // as a map key.
  std::vector<uint8_t> bits = dc->rec->Finish();
  DeleteDC(hdc);
  auto it = DiskFiles().find(hdc);
  if (it != DiskFiles().end()) {
    std::string file = it->second;
    // The entry goes before the write is tried, so a failure leaves no path for a later DC with
    // the same handle value.
    DiskFiles().erase(it);
    bits[0] = 2;  // mtType: a metafile on disk
    if (!WriteMetaFileBytes(file.c_str(), bits)) return 0;
  }
  return SetMetaFileBitsEx(DWORD(bits.size()), bits.data());
}

// Reads in pieces until a read returns 0 bytes. A read error, an empty file or more than 64 MB
// gives 0.
WINAPI_EXPORT HMETAFILE WINAPI GetMetaFile(LPCSTR file) {
  if (!file) return 0;
  HFILE f = _lopen(file, OF_READ);
  if (f == HFILE_ERROR) return 0;
  std::vector<uint8_t> bits;
  uint8_t buf[8192];
  for (;;) {
    UINT n = _lread(f, buf, sizeof buf);
    if (n == UINT(HFILE_ERROR)) {
      _lclose(f);
      return 0;
    }
    if (n == 0) break;
    bits.insert(bits.end(), buf, buf + n);
    if (bits.size() > (64u << 20)) {  // no metafile of this program is that large
      _lclose(f);
      return 0;
    }
  }
  _lclose(f);
  if (bits.empty()) return 0;
  return SetMetaFileBitsEx(DWORD(bits.size()), bits.data());
}

WINAPI_EXPORT HMETAFILE WINAPI CopyMetaFile(HMETAFILE hmf, LPCSTR file) {
  DWORD n = GetMetaFileBitsEx(hmf, 0, nullptr);
  if (!n) return 0;
  std::vector<uint8_t> bits(n);
  if (GetMetaFileBitsEx(hmf, n, bits.data()) != n) return 0;
  if (file) {
    bits[0] = 2;
    if (!WriteMetaFileBytes(file, bits)) return 0;
    // Only the disk copy carries type 2; the new handle is made from the memory form.
    bits[0] = 1;
  }
  return SetMetaFileBitsEx(n, bits.data());
}

}  // extern "C"
