// A page kept as a Windows metafile, drawn on cairo in device dots: text with the
// screen's faces (as PDF text), lines, shapes, brushes and bitmaps.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gdi/font.h"
#include "gdi/gdi_internal.h"
#include "print/printer.h"

namespace platform::print {
namespace {

// Plays a page's metafile records onto a cairo context. DrawPage makes a fresh Player; Play cuts
// the bytes into records, and Record changes the drawing state, fills an object slot or draws.
// Coordinates pass through Dx and Dy, and lengths through Sx and Sy, on their way from logical
// units to cairo. Shapes build a cairo path, then Fill and Stroke set colour, width and rule from
// the selected brush and pen. Records select objects by slot number, so creations and deletions
// must be followed in the order of the records.
struct Pen {
  int style = PS_SOLID, width = 1;
  COLORREF color = 0;
};
struct Brush {
  int style = BS_SOLID;
  COLORREF color = RGB(255, 255, 255);
  int hatch = 0;
  cairo_surface_t* pattern = nullptr;  // 8 x 8 cells of a pattern brush
  Brush() = default;
  // The destructor frees the surface, so a copy would free it twice; brushes are shared by pointer
  // instead.
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;
  ~Brush() {
    if (pattern) cairo_surface_destroy(pattern);
  }
};
struct Obj {
  enum { None, PenK, BrushK, FontK, Other } kind = None;
  Pen pen;
  std::shared_ptr<Brush> brush;
  LOGFONT font{};
};

// What SAVEDC keeps and RESTOREDC brings back. The brush pointer is set from the start, as Fill
// reads through it without a test; cur is in logical units.
struct State {
  Pen pen;
  std::shared_ptr<Brush> brush = std::make_shared<Brush>();
  LOGFONT font{};
  bool haveFont = false;
  COLORREF text = 0, bk = RGB(255, 255, 255);
  int bkMode = OPAQUE, align = 0, mapMode = MM_TEXT, polyFill = ALTERNATE, charExtra = 0;
  POINT wOrg{}, vOrg{};
  SIZE wExt{1, 1}, vExt{1, 1};
  POINT cur{};
};

// cairo's own FreeType faces: the screen's faces are shared with GDI, whose
// sizes cairo must not change.
struct CairoFaces {
  FT_Library ft = nullptr;
  std::map<std::string, std::pair<FT_Face, cairo_font_face_t*>> byFile;
  ~CairoFaces() {
    for (auto& [file, p] : byFile) {
      cairo_font_face_destroy(p.second);
      FT_Done_Face(p.first);
    }
    if (ft) FT_Done_FreeType(ft);
  }
  // Gives the cached face for a file or opens it, setting out on success only. A failure returns
  // null and is not remembered, so the next call tries again.
  cairo_font_face_t* For(const std::string& file, FT_Face* out) {
    auto it = byFile.find(file);
    if (it != byFile.end()) {
      *out = it->second.first;
      return it->second.second;
    }
    if (!ft && FT_Init_FreeType(&ft) != 0) return nullptr;
    FT_Face f = nullptr;
    if (FT_New_Face(ft, file.c_str(), 0, &f) != 0) return nullptr;
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(f, FT_LOAD_NO_HINTING);
    byFile[file] = {f, cf};
    *out = f;
    return cf;
  }
};
CairoFaces& Faces() {
  static CairoFaces c;
  return c;
}

class Player {
 public:
  explicit Player(cairo_t* cr) : cr_(cr) {}
  void Play(const std::vector<uint8_t>& mf);

 private:
  cairo_t* cr_;
  State s_;
  std::vector<State> saved_;
  std::vector<Obj> objs_;

  static int16_t S16(const uint16_t* p, size_t i) { return int16_t(p[i]); }
  // The low word comes first: words 0x8040 and 0x0020 make 0x00208040, which is red 0x40, green
  // 0x80, blue 0x20. Raster operation codes are read the same way.
  static COLORREF Colour(const uint16_t* p, size_t i) { return COLORREF(p[i]) | (COLORREF(p[i + 1]) << 16); }

  void SetColour(COLORREF c) {
    cairo_set_source_rgb(cr_, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  }
  void Fixed() {
    // The fixed mapping modes at 300 dots per inch.
    auto set = [&](int we, int ve) {
      // The negative height turns the y axis, since these modes count upwards and cairo counts
      // down. In MM_LOENGLISH 100 units are 300 dots, so with both origins at 0 the point (250,
      // -100) falls at dot (750, 300).
      s_.wExt = SIZE{we, we};
      s_.vExt = SIZE{ve, -ve};
    };
    switch (s_.mapMode) {
      case MM_LOMETRIC:
        set(254, 300);
        break;
      case MM_HIMETRIC:
        set(2540, 300);
        break;
      case MM_LOENGLISH:
        set(100, 300);
        break;
      case MM_HIENGLISH:
        set(1000, 300);
        break;
      case MM_TWIPS:
        set(1440, 300);
        break;
      default:
        break;
    }
  }
  // Logical to device: take off the window origin, scale by viewport over window extent, add the
  // viewport origin. A window extent of 0 counts as 1 to keep the division defined.
  double Dx(double x) const {
    if (s_.mapMode == MM_TEXT) return x - s_.wOrg.x + s_.vOrg.x;
    return (x - s_.wOrg.x) * s_.vExt.cx / double(s_.wExt.cx ? s_.wExt.cx : 1) + s_.vOrg.x;
  }
  double Dy(double y) const {
    if (s_.mapMode == MM_TEXT) return y - s_.wOrg.y + s_.vOrg.y;
    return (y - s_.wOrg.y) * s_.vExt.cy / double(s_.wExt.cy ? s_.wExt.cy : 1) + s_.vOrg.y;
  }
  // A length, so no origin is added and the signs of the extents are dropped: a mode whose y runs
  // upwards still gives a positive height for a positive value.
  double Sx(double v) const {
    return s_.mapMode == MM_TEXT ? v : v * std::abs(double(s_.vExt.cx)) / std::abs(double(s_.wExt.cx ? s_.wExt.cx : 1));
  }
  double Sy(double v) const {
    return s_.mapMode == MM_TEXT ? v : v * std::abs(double(s_.vExt.cy)) / std::abs(double(s_.wExt.cy ? s_.wExt.cy : 1));
  }

  // Sets cairo up for the pen and tells whether there is one to draw with; the caller strokes. On
  // false nothing was set, and a path already built must be cleared by the caller.
  bool Stroke() {
    if (s_.pen.style == PS_NULL) return false;
    SetColour(s_.pen.color);
    double w = std::max(1.0, Sx(s_.pen.width));
    cairo_set_line_width(cr_, w);
    static const double kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6},
                        kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (s_.pen.style) {
      case PS_DASH:
        cairo_set_dash(cr_, kDash, 2, 0);
        break;
      case PS_DOT:
        cairo_set_dash(cr_, kDot, 2, 0);
        break;
      case PS_DASHDOT:
        cairo_set_dash(cr_, kDashDot, 4, 0);
        break;
      case PS_DASHDOTDOT:
        cairo_set_dash(cr_, kDashDotDot, 6, 0);
        break;
      // Solid lines must clear the dashes, which cairo keeps from the pen before.
      default:
        cairo_set_dash(cr_, nullptr, 0, 0);
        break;
    }
    return true;
  }
  bool Fill() {
    const Brush& b = *s_.brush;
    if (b.style == BS_NULL) return false;
    if (b.pattern) {
      cairo_pattern_t* p = cairo_pattern_create_for_surface(b.pattern);
      cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
      cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
      cairo_set_source(cr_, p);
      cairo_pattern_destroy(p);
    } else {
      SetColour(b.color);
    }
    cairo_set_fill_rule(cr_, s_.polyFill == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    return true;
  }
  // Fills then outlines the current path.
  void Shape() {
    // Filling comes first so the outline lies on top. Both calls keep the path for the next step,
    // so it is cleared at the end or it would join the following shape.
    if (Fill()) cairo_fill_preserve(cr_);
    if (Stroke()) cairo_stroke_preserve(cr_);
    cairo_new_path(cr_);
  }
  // Adds a rectangle to the path without drawing it. Corners may come in either order, as a mode
  // with y upwards swaps top and bottom while cairo takes a corner and a size.
  void Rect(double l, double t, double r, double b) {
    cairo_rectangle(cr_, std::min(l, r), std::min(t, b), std::abs(r - l), std::abs(b - t));
  }

  void Text(double x, double y, UINT options, const RECT* rc, const uint8_t* str, int n, const int16_t* dx);
  void Dib(double xd, double yd, double wd, double hd, int xs, int ys, int ws, int hs, const uint8_t* dib, size_t size,
           DWORD rop);
  void Create(Obj o) {
    // The first free slot is taken because later records name objects by slot number. With slots 0
    // to 2 in use and 1 deleted, the next object becomes 1; appending it as 3 would make later
    // selections miss.
    for (Obj& slot : objs_)
      if (slot.kind == Obj::None) {
        slot = std::move(o);
        return;
      }
    objs_.push_back(std::move(o));
  }
  void Record(uint16_t fn, const uint16_t* p, size_t n);
};

// A DIB as a cairo image (top row first); null when it cannot be read.
cairo_surface_t* DibImage(const uint8_t* d, size_t size, int* w, int* h) {
  if (size < 40) return nullptr;
  auto u32 = [&](size_t o) {
    return uint32_t(d[o]) | uint32_t(d[o + 1]) << 8 | uint32_t(d[o + 2]) << 16 | uint32_t(d[o + 3]) << 24;
  };
  uint32_t hdr = u32(0);
  int width = int32_t(u32(4)), height = int32_t(u32(8));
  int bpp = d[14] | (d[15] << 8);
  uint32_t comp = u32(16), used = u32(32);
  if (hdr < 40 || hdr > size || comp != 0 || width <= 0 || width > 20000 || height == 0 || std::abs(height) > 20000)
    return nullptr;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
  size_t colours = bpp <= 8 ? (used ? used : (1u << bpp)) : 0;
  size_t palette = hdr;
  size_t bits = palette + colours * 4;
  // Rows are padded to whole 32-bit units: 10 pixels of 24 bits are 240 bits, which rounds up to 8
  // units or 32 bytes.
  size_t row = ((size_t(width) * size_t(bpp) + 31) / 32) * 4;
  int rows = std::abs(height);
  if (bits > size || row * size_t(rows) > size - bits) return nullptr;
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, rows);
  if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(img);
    return nullptr;
  }
  cairo_surface_flush(img);
  auto* out = cairo_image_surface_get_data(img);
  int stride = cairo_image_surface_get_stride(img);
  for (int y = 0; y < rows; ++y) {
    // A positive height means the bottom row is stored first, so rows are taken from the end; with
    // a negative height the top row is first already.
    const uint8_t* src = d + bits + row * size_t(height > 0 ? rows - 1 - y : y);
    auto* dst = reinterpret_cast<uint32_t*>(out + size_t(y) * size_t(stride));
    for (int x = 0; x < width; ++x) {
      uint32_t px = 0;
      if (bpp <= 8) {
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0. An index past the palette stays black.
        unsigned idx = bpp == 8   ? src[x]
                       : bpp == 4 ? (src[x / 2] >> ((1 - x % 2) * 4)) & 15
                                  : (src[x / 8] >> (7 - x % 8)) & 1;
        if (idx < colours) {
          const uint8_t* q = d + palette + idx * 4;
          px = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
        }
      } else {
        const uint8_t* q = src + size_t(x) * size_t(bpp / 8);
        px = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
      }
      dst[x] = px;
    }
  }
  cairo_surface_mark_dirty(img);
  *w = width;
  *h = rows;
  return img;
}

// Draws ws by hs image pixels into a box of wd by hd dots. The two fixed-colour operations need no
// image and are handled before it is decoded; other operation codes are drawn as a plain copy.
void Player::Dib(double xd, double yd, double wd, double hd, int xs, int ys, int ws, int hs, const uint8_t* dib,
                 size_t size, DWORD rop) {
  if (rop == 0x00000042 || rop == 0x00FF0062) {  // BLACKNESS, WHITENESS
    SetColour(rop == 0x42 ? RGB(0, 0, 0) : RGB(255, 255, 255));
    Rect(xd, yd, xd + wd, yd + hd);
    cairo_fill(cr_);
    return;
  }
  int w = 0, h = 0;
  cairo_surface_t* img = DibImage(dib, size, &w, &h);
  if (!img || ws == 0 || hs == 0) {
    if (img) cairo_surface_destroy(img);
    return;
  }
  cairo_save(cr_);
  Rect(xd, yd, xd + wd, yd + hd);
  cairo_clip(cr_);
  cairo_translate(cr_, xd, yd);
  cairo_scale(cr_, wd / ws, hd / hs);
  // The offset is in image pixels because the scale is already set: pixel (xs, ys) lands on the
  // box's corner. A part 100 pixels wide drawn 300 dots wide gets scale 3.
  cairo_set_source_surface(cr_, img, -xs, -ys);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  cairo_paint(cr_);
  cairo_restore(cr_);
  cairo_surface_destroy(img);
}

// Writes up to three bytes, enough for code points to 0xFFFF: the euro sign, 0x20AC, becomes E2 82
// AC.
void Utf8(char32_t u, std::string& out) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

void Player::Text(double x, double y, UINT options, const RECT* rc, const uint8_t* str, int n, const int16_t* dx) {
  LOGFONT lf = s_.font;
  if (!s_.haveFont) {
    std::memset(&lf, 0, sizeof lf);
    std::strcpy(lf.lfFaceName, "Courier New");
    lf.lfHeight = -50;  // 12 points at 300 dots per inch
  }
  // The sign is kept through the scaling because it carries meaning in a LOGFONT: negative is the
  // character height, positive the cell height.
  int devH = int(std::lround(lf.lfHeight < 0 ? -Sy(-lf.lfHeight) : Sy(lf.lfHeight)));
  int devW = int(std::lround(Sx(std::abs(lf.lfWidth))));
  gdi::RealFont* rf = gdi::RealizeFont(lf, devH, devW);
  double px = Dx(x), py = Dy(y);
  if (s_.align & TA_UPDATECP) {
    px = Dx(s_.cur.x);
    py = Dy(s_.cur.y);
  }
  // Advances as GDI measures them, so the page keeps the layout the program measured.
  std::vector<double> adv(size_t(std::max(n, 0)));
  double total = 0;
  for (int i = 0; i < n; ++i) {
    // Spacing from the record is logical and gets scaled; measured advances are in dots already,
    // and charExtra is added just to these.
    adv[size_t(i)] = dx ? Sx(dx[i]) : rf->Advance(str[i]) + Sx(s_.charExtra);
    total += adv[size_t(i)];
  }
  const TEXTMETRIC& tm = rf->tm;
  // TA_CENTER contains the bit of TA_RIGHT (6 and 2), so both are masked and compared whole. The
  // vertical test below has the same overlap, 24 and 8.
  if ((s_.align & (TA_CENTER | TA_RIGHT)) == TA_CENTER)
    px -= total / 2;
  else if ((s_.align & (TA_CENTER | TA_RIGHT)) == TA_RIGHT)
    px -= total;
  double base = py;
  if ((s_.align & (TA_BASELINE | TA_BOTTOM)) == 0)
    base = py + tm.tmAscent;
  else if ((s_.align & (TA_BASELINE | TA_BOTTOM)) == TA_BOTTOM)
    base = py - tm.tmDescent;

  cairo_save(cr_);
  // Backgrounds go down before the glyphs: first the record's whole rectangle, then, after the
  // clip is set, the cell behind the text.
  if (rc && (options & ETO_OPAQUE)) {
    SetColour(s_.bk);
    Rect(Dx(rc->left), Dy(rc->top), Dx(rc->right), Dy(rc->bottom));
    cairo_fill(cr_);
  }
  if (rc && (options & ETO_CLIPPED)) {
    Rect(Dx(rc->left), Dy(rc->top), Dx(rc->right), Dy(rc->bottom));
    cairo_clip(cr_);
  }
  if (s_.bkMode == OPAQUE && n > 0) {
    SetColour(s_.bk);
    Rect(px, base - tm.tmAscent, px + total, base + tm.tmDescent);
    cairo_fill(cr_);
  }
  auto* gface = static_cast<FT_Face>(rf->face);
  FT_Face face = nullptr;
  cairo_font_face_t* cf = nullptr;
  if (gface && gface->stream && gface->stream->pathname.pointer)
    cf = Faces().For(static_cast<const char*>(gface->stream->pathname.pointer), &face);
  if (cf && n > 0) {
    cairo_set_font_face(cr_, cf);
    cairo_set_font_size(cr_, rf->ppemY);
    std::string utf8;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    double pen = px;
    for (int i = 0; i < n; ++i) {
      unsigned char c = str[i];
      char32_t u = rf->cp == gdi::CodePage::Oem ? gdi::Cp437ToUnicode(c) : gdi::Cp1252ToUnicode(c);
      size_t before = utf8.size();
      Utf8(u, utf8);
      FT_UInt index = FT_Get_Char_Index(face, u);
      glyphs.push_back(cairo_glyph_t{index, pen, base});
      // Ties the bytes of one character to one glyph, so that text in a PDF can be searched and
      // copied.
      clusters.push_back(cairo_text_cluster_t{int(utf8.size() - before), 1});
      pen += adv[size_t(i)];
    }
    SetColour(s_.text);
    cairo_show_text_glyphs(cr_, utf8.c_str(), int(utf8.size()), glyphs.data(), int(glyphs.size()), clusters.data(),
                           int(clusters.size()), cairo_text_cluster_flags_t(0));
    if (lf.lfUnderline || lf.lfStrikeOut) {
      cairo_set_line_width(cr_, std::max(1, rf->underlineThick));
      if (lf.lfUnderline) {
        cairo_move_to(cr_, px, base + rf->underlinePos);
        cairo_line_to(cr_, px + total, base + rf->underlinePos);
      }
      if (lf.lfStrikeOut) {
        cairo_move_to(cr_, px, base - rf->strikePos);
        cairo_line_to(cr_, px + total, base - rf->strikePos);
      }
      cairo_stroke(cr_);
    }
  }
  cairo_restore(cr_);
  // Turns the drawn width back into logical units: 300 dots in MM_LOENGLISH move the position by
  // 300 * 100 / 300 = 100.
  if (s_.align & TA_UPDATECP)
    s_.cur.x += LONG(std::lround(total * (s_.mapMode == MM_TEXT ? 1.0 : double(s_.wExt.cx) / s_.vExt.cx)));
}

void Player::Record(uint16_t fn, const uint16_t* p, size_t n) {
  auto need = [&](size_t k) { return n >= k; };
  switch (fn) {
    case META_SETBKCOLOR:
      if (need(2)) s_.bk = Colour(p, 0);
      break;
    case META_SETTEXTCOLOR:
      if (need(2)) s_.text = Colour(p, 0);
      break;
    case META_SETBKMODE:
      if (need(1)) s_.bkMode = p[0];
      break;
    case META_SETMAPMODE:
      if (need(1)) {
        s_.mapMode = p[0];
        Fixed();
      }
      break;
    case META_SETPOLYFILLMODE:
      if (need(1)) s_.polyFill = p[0];
      break;
    case META_SETTEXTALIGN:
      if (need(1)) s_.align = p[0];
      break;
    case META_SETTEXTCHAREXTRA:
      if (need(1)) s_.charExtra = S16(p, 0);
      break;
    case META_SETWINDOWORG:
      if (need(2)) s_.wOrg = POINT{S16(p, 1), S16(p, 0)};
      break;
    case META_SETWINDOWEXT:
      // In the fixed modes the extents belong to Fixed, so this record is ignored there.
      if (need(2) && (s_.mapMode == MM_ISOTROPIC || s_.mapMode == MM_ANISOTROPIC)) s_.wExt = SIZE{S16(p, 1), S16(p, 0)};
      break;
    case META_SETVIEWPORTORG:
      if (need(2)) s_.vOrg = POINT{S16(p, 1), S16(p, 0)};
      break;
    case META_SETVIEWPORTEXT:
      if (need(2) && (s_.mapMode == MM_ISOTROPIC || s_.mapMode == MM_ANISOTROPIC)) s_.vExt = SIZE{S16(p, 1), S16(p, 0)};
      break;
    case META_OFFSETWINDOWORG:
      if (need(2)) {
        s_.wOrg.x += S16(p, 1);
        s_.wOrg.y += S16(p, 0);
      }
      break;
    case META_OFFSETVIEWPORTORG:
      if (need(2)) {
        s_.vOrg.x += S16(p, 1);
        s_.vOrg.y += S16(p, 0);
      }
      break;
    case META_SAVEDC:
      saved_.push_back(s_);
      // Pairs the saved state with a cairo_save, as clipping lives in cairo and not in State.
      cairo_save(cr_);
      break;
    case META_RESTOREDC: {
      int k = need(1) ? S16(p, 0) : -1;
      // Negative k counts back from the newest save, positive k names a save from 1. With three
      // saved, -1 gives target 2 and pops one, while 1 gives target 0 and pops three. A record
      // without k acts as -1.
      int target = k < 0 ? int(saved_.size()) + k : k - 1;
      while (int(saved_.size()) > std::max(target, 0) && !saved_.empty()) {
        s_ = saved_.back();
        saved_.pop_back();
        cairo_restore(cr_);
      }
      break;
    }
    case META_INTERSECTCLIPRECT:
      if (need(4)) {
        Rect(Dx(S16(p, 3)), Dy(S16(p, 2)), Dx(S16(p, 1)), Dy(S16(p, 0)));
        cairo_clip(cr_);
      }
      break;
    case META_MOVETO:
      if (need(2)) s_.cur = POINT{S16(p, 1), S16(p, 0)};
      break;
    case META_LINETO:
      if (need(2)) {
        POINT to{S16(p, 1), S16(p, 0)};
        if (Stroke()) {
          cairo_move_to(cr_, Dx(s_.cur.x), Dy(s_.cur.y));
          cairo_line_to(cr_, Dx(to.x), Dy(to.y));
          cairo_stroke(cr_);
        }
        s_.cur = to;
      }
      break;
    case META_RECTANGLE:
    case META_ELLIPSE:
    case META_ROUNDRECT: {
      size_t o = fn == META_ROUNDRECT ? 2 : 0;
      if (!need(4 + o)) break;
      double l = Dx(S16(p, o + 3)), t = Dy(S16(p, o + 2)), r = Dx(S16(p, o + 1)), b = Dy(S16(p, o + 0));
      if (fn == META_ELLIPSE) {
        cairo_save(cr_);
        cairo_translate(cr_, (l + r) / 2, (t + b) / 2);
        // A scaled unit circle gives the ellipse. A radius of at least half a dot keeps the matrix
        // invertible when the box is flat, and the restore comes before Shape so that the pen is
        // not stretched with it.
        cairo_scale(cr_, std::max(std::abs(r - l) / 2, 0.5), std::max(std::abs(b - t) / 2, 0.5));
        cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr_);
      } else {
        Rect(l, t, r, b);
      }
      Shape();
      break;
    }
    case META_POLYLINE:
    case META_POLYGON: {
      if (!need(1) || n < 1 + size_t(p[0]) * 2) break;
      for (int i = 0; i < p[0]; ++i) {
        double x = Dx(S16(p, 1 + size_t(i) * 2)), y = Dy(S16(p, 2 + size_t(i) * 2));
        if (i == 0)
          cairo_move_to(cr_, x, y);
        else
          cairo_line_to(cr_, x, y);
      }
      if (fn == META_POLYGON) {
        cairo_close_path(cr_);
        Shape();
      } else if (Stroke()) {
        cairo_stroke(cr_);
      } else {
        cairo_new_path(cr_);
      }
      break;
    }
    case META_POLYPOLYGON: {
      if (!need(1)) break;
      size_t polys = p[0], at = 1 + polys;
      if (n < at) break;
      // The polygons form one path and are filled together, so the fill rule can leave holes where
      // they overlap. A polygon cut short ends the loop, and those before it are still drawn.
      for (size_t k = 0; k < polys; ++k) {
        size_t cnt = p[1 + k];
        if (n < at + cnt * 2) break;
        for (size_t i = 0; i < cnt; ++i) {
          double x = Dx(S16(p, at + i * 2)), y = Dy(S16(p, at + i * 2 + 1));
          if (i == 0)
            cairo_move_to(cr_, x, y);
          else
            cairo_line_to(cr_, x, y);
        }
        cairo_close_path(cr_);
        at += cnt * 2;
      }
      Shape();
      break;
    }
    case META_SETPIXEL:
      if (need(4)) {
        SetColour(Colour(p, 0));
        Rect(Dx(S16(p, 3)), Dy(S16(p, 2)), Dx(S16(p, 3)) + 1, Dy(S16(p, 2)) + 1);
        cairo_fill(cr_);
      }
      break;
    case META_PATBLT: {
      if (!need(6)) break;
      DWORD rop = Colour(p, 0);
      double h = Sy(S16(p, 2)), w = Sx(S16(p, 3)), y = Dy(S16(p, 4)), x = Dx(S16(p, 5));
      if (rop == 0x00000042 || rop == 0x00FF0062) {
        SetColour(rop == 0x42 ? RGB(0, 0, 0) : RGB(255, 255, 255));
      } else if (rop == 0x00F00021) {
        if (!Fill()) break;
      } else {
        break;  // inverting operations have no place on paper
      }
      Rect(x, y, x + w, y + h);
      cairo_fill(cr_);
      break;
    }
    case META_TEXTOUT: {
      if (!need(1)) break;
      int count = p[0];
      // Strings are padded to whole words: 5 characters take 3, and y and x follow them.
      size_t words = (size_t(count) + 1) / 2;
      if (n < 1 + words + 2) break;
      // Play stored the words by value; on a little-endian machine their bytes lie in file order
      // again.
      const auto* str = reinterpret_cast<const uint8_t*>(p + 1);
      Text(S16(p, 1 + words + 1), S16(p, 1 + words), 0, nullptr, str, count, nullptr);
      break;
    }
    case META_EXTTEXTOUT: {
      if (!need(4)) break;
      int y = S16(p, 0), x = S16(p, 1), count = p[2];
      UINT opt = p[3];
      size_t at = 4;
      RECT rc{};
      bool hasRect = (opt & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
      if (hasRect) {
        if (!need(8)) break;
        rc = RECT{S16(p, 4), S16(p, 5), S16(p, 6), S16(p, 7)};
        at = 8;
      }
      size_t words = (size_t(count) + 1) / 2;
      if (n < at + words) break;
      const auto* str = reinterpret_cast<const uint8_t*>(p + at);
      // The spacing array has no flag here and is recognised by the record's length. With a
      // rectangle and 5 characters the text starts at word 8 and the array at 11, so it is there
      // when n is 16 or more.
      const int16_t* dx = n >= at + words + size_t(count) ? reinterpret_cast<const int16_t*>(p + at + words) : nullptr;
      Text(x, y, opt, hasRect ? &rc : nullptr, str, count, count > 0 ? dx : nullptr);
      break;
    }
    case META_DIBSTRETCHBLT:
      if (need(10))
        Dib(Dx(S16(p, 9)), Dy(S16(p, 8)), Sx(S16(p, 7)), Sy(S16(p, 6)), S16(p, 5), S16(p, 4), S16(p, 3), S16(p, 2),
            reinterpret_cast<const uint8_t*>(p + 10), (n - 10) * 2, Colour(p, 0));
      break;
    case META_STRETCHDIB:
      if (need(11))
        Dib(Dx(S16(p, 10)), Dy(S16(p, 9)), Sx(S16(p, 8)), Sy(S16(p, 7)), S16(p, 6), S16(p, 5), S16(p, 4), S16(p, 3),
            reinterpret_cast<const uint8_t*>(p + 11), (n - 11) * 2, Colour(p, 0));
      break;
    case META_CREATEPENINDIRECT:
      if (need(5)) {
        Obj o;
        o.kind = Obj::PenK;
        o.pen = Pen{p[0], S16(p, 1), Colour(p, 3)};
        Create(std::move(o));
      }
      break;
    case META_CREATEBRUSHINDIRECT:
      if (need(4)) {
        Obj o;
        o.kind = Obj::BrushK;
        o.brush = std::make_shared<Brush>();
        o.brush->style = p[0];
        o.brush->color = Colour(p, 1);
        o.brush->hatch = p[3];
        Create(std::move(o));
      }
      break;
    case META_DIBCREATEPATTERNBRUSH:
      if (need(2)) {
        Obj o;
        o.kind = Obj::BrushK;
        o.brush = std::make_shared<Brush>();
        int w = 0, h = 0;
        o.brush->pattern = DibImage(reinterpret_cast<const uint8_t*>(p + 2), (n - 2) * 2, &w, &h);
        // A pattern that cannot be read fills nothing but still takes its slot, so later object
        // numbers stay right.
        if (!o.brush->pattern) o.brush->style = BS_NULL;
        Create(std::move(o));
      }
      break;
    case META_CREATEFONTINDIRECT:
      if (need(9)) {
        Obj o;
        o.kind = Obj::FontK;
        LOGFONT& lf = o.font;
        lf.lfHeight = S16(p, 0);
        lf.lfWidth = S16(p, 1);
        lf.lfEscapement = S16(p, 2);
        lf.lfOrientation = S16(p, 3);
        lf.lfWeight = S16(p, 4);
        const auto* b = reinterpret_cast<const uint8_t*>(p + 5);
        size_t bytes = (n - 5) * 2;
        lf.lfItalic = b[0];
        lf.lfUnderline = b[1];
        lf.lfStrikeOut = b[2];
        lf.lfCharSet = b[3];
        lf.lfOutPrecision = b[4];
        lf.lfClipPrecision = b[5];
        lf.lfQuality = b[6];
        lf.lfPitchAndFamily = b[7];
        size_t face = std::min<size_t>(bytes > 8 ? bytes - 8 : 0, LF_FACESIZE - 1);
        std::memcpy(lf.lfFaceName, b + 8, face);
        lf.lfFaceName[face] = 0;
        Create(std::move(o));
      }
      break;
    case META_SELECTOBJECT:
      if (need(1) && p[0] < objs_.size()) {
        // State takes a copy of the pen or font and a share of the brush, so deleting the object
        // leaves the selection working.
        const Obj& o = objs_[p[0]];
        if (o.kind == Obj::PenK) s_.pen = o.pen;
        if (o.kind == Obj::BrushK) s_.brush = o.brush;
        if (o.kind == Obj::FontK) {
          s_.font = o.font;
          s_.haveFont = true;
        }
      }
      break;
    case META_DELETEOBJECT:
      // Emptied in place: erasing would shift the numbers of the slots after it.
      if (need(1) && p[0] < objs_.size()) objs_[p[0]] = Obj{};
      break;
    default:
      // Records without a CREATE take a slot all the same, as the player counts them.
      if ((fn & 0xFF) >= 0xF7 && fn != META_DIBCREATEPATTERNBRUSH) Create(Obj{Obj::Other});
      break;
  }
}

void Player::Play(const std::vector<uint8_t>& mf) {
  if (mf.size() < 18) return;
  size_t at = size_t(mf[2] | (mf[3] << 8)) * 2;  // header size in words
  std::vector<uint16_t> words;
  while (at + 6 <= mf.size()) {
    uint32_t size =
        uint32_t(mf[at]) | uint32_t(mf[at + 1]) << 8 | uint32_t(mf[at + 2]) << 16 | uint32_t(mf[at + 3]) << 24;
    uint16_t fn = uint16_t(mf[at + 4] | (mf[at + 5] << 8));
    // The size counts words and includes the three that hold size and function, so a smaller one
    // would make n wrap. Comparing with the bytes left keeps the reads inside the data; function 0
    // ends the metafile.
    if (size < 3 || size_t(size) * 2 > mf.size() - at || fn == 0) break;
    size_t n = size - 3;
    words.assign(n, 0);
    for (size_t i = 0; i < n; ++i) words[i] = uint16_t(mf[at + 6 + i * 2] | (mf[at + 7 + i * 2] << 8));
    Record(fn, words.data(), n);
    // A record of size 5 has 2 parameter words, and the next one starts 10 bytes on.
    at += size_t(size) * 2;
  }
}

}  // namespace

// The untyped pointer must be a cairo_t. A new Player for the call means the page starts with the
// default pen, brush and mapping and with no objects from another page.
void DrawPage(void* cairo, const std::vector<uint8_t>& metafile) {
  auto* cr = static_cast<cairo_t*>(cairo);
  cairo_save(cr);
  Player(cr).Play(metafile);
  cairo_restore(cr);
}

}  // namespace platform::print
