// The font mapper: Windows face names onto pinned Debian fonts (Liberation and
// DejaVu), FreeType rendering without anti-aliasing, metrics and enumeration.
#include "gdi/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <strings.h>
#include <tuple>

namespace platform::gdi {
namespace {

// The host families, each in four styles.
enum Family { Sans, Serif, Mono, TermMono, SymbolSans, kFamilies };

struct FamilyFiles {
  const char* fc;         // fontconfig family
  // Indexed by the style number RealizeFont builds: 1 for bold plus 2 for italic, so bold italic
  // is 3 and the regular face is 0.
  const char* styles[4];  // regular, bold, italic, bold italic
};

// Rows are looked up by the Family value, so they must stay in the order of that enum.
constexpr FamilyFiles kFamilyFiles[kFamilies] = {
    {"Liberation Sans", {"Regular", "Bold", "Italic", "Bold Italic"}},
    {"Liberation Serif", {"Regular", "Bold", "Italic", "Bold Italic"}},
    {"Liberation Mono", {"Regular", "Bold", "Italic", "Bold Italic"}},
    {"DejaVu Sans Mono", {"Book", "Bold", "Oblique", "Bold Oblique"}},
    {"DejaVu Sans", {"Book", "Bold", "Oblique", "Bold Oblique"}},
};

// The Windows faces this platform knows.
struct FaceEntry {
  const char* name;
  Family family;
  bool trueType;
  bool fixed;
  BYTE family_bits;  // FF_*
  BYTE charset;
  // A face that is not TrueType needs at least one size here: EnumFace builds its variants from
  // this list and takes the first of them when all faces are listed.
  std::vector<int> points;  // sizes of a raster face
};

// Built on first use and not changed afterwards, because FindFace hands out pointers into the
// vector. The order here is the order in which Enumerate reports the faces.
const std::vector<FaceEntry>& Faces() {
  static const std::vector<FaceEntry> f = {
      {"Arial", Sans, true, false, FF_SWISS, ANSI_CHARSET, {}},
      {"Courier", Mono, false, true, FF_MODERN, ANSI_CHARSET, {10, 12, 15}},
      {"Courier New", Mono, true, true, FF_MODERN, ANSI_CHARSET, {}},
      {"Fixedsys", Mono, false, true, FF_MODERN, ANSI_CHARSET, {9}},
      {"MS Sans Serif", Sans, false, false, FF_SWISS, ANSI_CHARSET, {8, 10, 12, 14, 18, 24}},
      {"MS Serif", Serif, false, false, FF_ROMAN, ANSI_CHARSET, {8, 10, 12, 14, 18, 24}},
      {"Small Fonts", Sans, false, false, FF_SWISS, ANSI_CHARSET, {2, 3, 4, 5, 6, 7}},
      {"Symbol", SymbolSans, true, false, FF_DECORATIVE, SYMBOL_CHARSET, {}},
      {"System", Sans, false, false, FF_SWISS, ANSI_CHARSET, {10}},
      {"Terminal", TermMono, false, true, FF_MODERN, OEM_CHARSET, {9, 12}},
      {"Times New Roman", Serif, true, false, FF_ROMAN, ANSI_CHARSET, {}},
  };
  return f;
}

// Names that are not enumerated but are understood.
struct Alias {
  const char* name;
  // Must match a name in Faces(): MapFace passes the FindFace result on and RealizeFont
  // dereferences it without a check.
  const char* face;
};
constexpr Alias kAliases[] = {
    {"Helv", "MS Sans Serif"},
    {"Helvetica", "Arial"},
    {"Tms Rmn", "MS Serif"},
    {"Times", "Times New Roman"},
    {"Roman", "Times New Roman"},
    {"Modern", "Courier New"},
    {"Swiss", "Arial"},
    {"Liberation Sans", "Arial"},
    {"Liberation Serif", "Times New Roman"},
    {"Liberation Mono", "Courier New"},
};

// Exact match on the whole name, ignoring case. Aliases are not consulted, and a null or empty
// name finds nothing.
const FaceEntry* FindFace(const char* name) {
  if (!name || !*name) return nullptr;
  for (auto& f : Faces())
    if (strcasecmp(f.name, name) == 0) return &f;
  return nullptr;
}

struct Mapped {
  const FaceEntry* entry;
  // For an alias this is the alias, not the entry's own name: asking for "helv" uses the MS Sans
  // Serif entry but reports "Helv", as spelled in kAliases.
  std::string shownName;  // what GetTextFace reports
};

// Picks a table entry for any request, in falling priority: OEM charset, known face, alias, symbol
// charset, then a guess from pitch and family. The last step has a default, so there is always an
// entry.
Mapped MapFace(const LOGFONT& lf) {
  // One byte longer than the field and zero-filled, so a name that uses all LF_FACESIZE bytes
  // still ends in a zero.
  char name[LF_FACESIZE + 1] = {};
  std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
  // The charset beats the name here: "Arial" with OEM_CHARSET becomes Terminal. The symbol charset
  // is weaker and is tried only after the name has failed.
  if (lf.lfCharSet == OEM_CHARSET) {
    const FaceEntry* t = FindFace("Terminal");
    return {t, t->name};
  }
  if (const FaceEntry* f = FindFace(name)) return {f, f->name};
  for (auto& a : kAliases)
    if (strcasecmp(a.name, name) == 0) return {FindFace(a.face), a.name};
  if (lf.lfCharSet == SYMBOL_CHARSET) return {FindFace("Symbol"), "Symbol"};
  // The low two bits hold the pitch and the high four the family. Fixed pitch is tested first, so
  // an unknown name with FIXED_PITCH and FF_ROMAN gets Courier New.
  int pitch = lf.lfPitchAndFamily & 3, fam = lf.lfPitchAndFamily & 0xF0;
  const char* fallback = "Arial";
  if (pitch == FIXED_PITCH || fam == FF_MODERN)
    fallback = "Courier New";
  else if (fam == FF_ROMAN)
    fallback = "Times New Roman";
  return {FindFace(fallback), fallback};
}

// Owns the FreeType library, one shared FT_Face per family and style, and the realised fonts.
// Faces are opened on demand and stay open until the destructor runs.
struct Library {
  FT_Library ft = nullptr;
  std::string files[kFamilies][4];
  FT_Face faces[kFamilies][4] = {};
  // Set at the first attempt, whether or not it succeeds, so a font that cannot be opened does not
  // cost a fontconfig search every time.
  bool looked[kFamilies][4] = {};
  // The key holds everything that changes the glyphs or the reported metrics; RealizeFont builds
  // it.
  std::map<std::tuple<int, int, int, int, int, int, int, int, int, std::string>, std::unique_ptr<RealFont>> cache;

  Library() {
    if (FT_Init_FreeType(&ft) != 0) ft = nullptr;
  }
  ~Library() {
    // The cached fonts release their FT_Size objects here. This must come before FT_Done_Face,
    // which frees the sizes still attached to a face and would leave them to be freed twice.
    cache.clear();
    for (auto& fam : faces)
      for (auto& f : fam)
        if (f) FT_Done_Face(f);
    if (ft) FT_Done_FreeType(ft);
    if (usedFc) FcFini();
  }
  bool usedFc = false;

  // Asks fontconfig for a pattern such as "Liberation Sans:style=Bold" and returns the path of the
  // best match, or an empty string if there is none.
  std::string Locate(Family fam, int style) {
    std::string want = std::string(kFamilyFiles[fam].fc) + ":style=" + kFamilyFiles[fam].styles[style];
    std::string result;
    usedFc = true;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(want.c_str()));
    if (!pat) return result;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult r;
    FcPattern* match = FcFontMatch(nullptr, pat, &r);
    if (match) {
      FcChar8* file = nullptr;
      FcChar8* family = nullptr;
      // The strings belong to the matched pattern, so the path is copied into result before the
      // pattern is destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) result = reinterpret_cast<char*>(file);
      // Fontconfig answers with its nearest font when the wanted one is absent, so the family name
      // has to be compared. The substitute's path is still returned; only a warning is printed.
      if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
          strcasecmp(reinterpret_cast<char*>(family), kFamilyFiles[fam].fc) != 0) {
        std::fprintf(stderr, "tivor: font \"%s\" is not installed; text uses \"%s\" and will not measure alike\n",
                     kFamilyFiles[fam].fc, reinterpret_cast<char*>(family));
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return result;
  }

  // The face of a family and style, or of the regular style when the style is missing.
  FT_Face Face(Family fam, int style) {
    // Returns null without FreeType, or when the file is missing or cannot be opened. Falling back
    // to the regular style is done by the caller, RealizeFont, which then also asks for synthetic
    // bold or italic.
    if (!ft) return nullptr;
    if (!looked[fam][style]) {
      looked[fam][style] = true;
      files[fam][style] = Locate(fam, style);
      if (!files[fam][style].empty() && FT_New_Face(ft, files[fam][style].c_str(), 0, &faces[fam][style]) != 0)
        faces[fam][style] = nullptr;
    }
    return faces[fam][style];
  }
};

Library& Lib() {
  static Library lib;
  return lib;
}

// Font units to pixels, rounded to nearest for non-negative values: 1854 units at 13 pixels per em
// of 2048 is (24102 + 1024) / 2048 = 12. The product is taken in 64 bits so that it cannot
// overflow.
int Scale(int units, int ppem, int upem) { return int((int64_t(units) * ppem + upem / 2) / upem); }

// Symbol-font letters are Greek.
char32_t SymbolToUnicode(unsigned char c) {
  // Indexed by letter, in the Symbol font's order rather than the Greek alphabet's: 'C' gives chi
  // (0x3A7) and 'Q' gives theta (0x398).
  static const char32_t upper[26] = {0x391, 0x392, 0x3A7, 0x394, 0x395, 0x3A6, 0x393, 0x397, 0x399,
                                     0x3D1, 0x39A, 0x39B, 0x39C, 0x39D, 0x39F, 0x3A0, 0x398, 0x3A1,
                                     0x3A3, 0x3A4, 0x3A5, 0x3C2, 0x3A9, 0x39E, 0x3A8, 0x396};
  static const char32_t lower[26] = {0x3B1, 0x3B2, 0x3C7, 0x3B4, 0x3B5, 0x3C6, 0x3B3, 0x3B7, 0x3B9,
                                     0x3D5, 0x3BA, 0x3BB, 0x3BC, 0x3BD, 0x3BF, 0x3C0, 0x3B8, 0x3C1,
                                     0x3C3, 0x3C4, 0x3C5, 0x3D6, 0x3C9, 0x3BE, 0x3C8, 0x3B6};
  if (c >= 'A' && c <= 'Z') return upper[c - 'A'];
  if (c >= 'a' && c <= 'z') return lower[c - 'a'];
  // Digits, punctuation and the upper half of the range are read as code page 1252.
  return Cp1252ToUnicode(c);
}

}  // namespace

RealFont::~RealFont() {
  // Only the size belongs to this font. The face is shared with other fonts and is closed by
  // Library.
  if (size) FT_Done_Size(static_cast<FT_Size>(size));
}

// Loads the hinted outline into the face's single glyph slot and records the advance. The slot is
// overwritten by the next load on the same face, so G must render straight after calling this.
bool RealFont::Load(unsigned char c) {
  auto* f = static_cast<FT_Face>(face);
  if (!f || !size) return false;
  // Fonts of different sizes share one FT_Face, so the size and the transform are set again on
  // each load.
  FT_Activate_Size(static_cast<FT_Size>(size));
  if (synthItalic) {
    // A shear in 16.16 fixed point: 0x3800 / 0x10000 is about 0.22, so a point 16 pixels above the
    // baseline moves 3.5 pixels to the right.
    FT_Matrix m{0x10000, 0x3800, 0, 0x10000};
    FT_Set_Transform(f, &m, nullptr);
  } else {
    // Clears the slant that a synthetic italic font may have left on the shared face.
    FT_Set_Transform(f, nullptr, nullptr);
  }
  char32_t u = cp == CodePage::Oem      ? Cp437ToUnicode(c)
               : cp == CodePage::Symbol ? SymbolToUnicode(c)
                                        : Cp1252ToUnicode(c);
  FT_UInt index = FT_Get_Char_Index(f, u);
  // Codes that land in the control range 0x80 to 0x9F show a question mark. Other characters the
  // font lacks keep index 0, its missing-glyph shape.
  if (index == 0 && u >= 0x80 && u < 0xA0) index = FT_Get_Char_Index(f, '?');
  // Embedded bitmaps are refused so that the slot holds an outline, which the emboldening below
  // needs.
  if (FT_Load_Glyph(f, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = f->glyph;
  // The strength is in 1/64 pixel: a sixteenth of the em, but at least one pixel. At 16 pixels per
  // em it is 64, one pixel; at 32 it is 128, two pixels.
  if (synthBold && slot->format == FT_GLYPH_FORMAT_OUTLINE)
    FT_Outline_Embolden(&slot->outline, std::max<FT_Pos>(64, FT_Pos(ppemY) * 4));
  Glyph& g = glyphs[c];
  // The advance is in 1/64 pixel and is rounded to whole pixels: 455 becomes (455 + 32) >> 6 = 7.
  // Synthetic bold adds one pixel at any size.
  g.advance = int((slot->advance.x + 32) >> 6) + (synthBold ? 1 : 0);
  g.measured = true;
  return true;
}

// Measures without rendering, and once per character. A character that cannot be loaded gets the
// average width, which is remembered too.
int RealFont::Advance(unsigned char c) {
  Glyph& g = glyphs[c];
  if (!g.measured) {
    if (!Load(c)) {
      g.advance = tm.tmAveCharWidth;
      g.measured = true;
    }
  }
  return g.advance;
}

const Glyph& RealFont::G(unsigned char c) {
  Glyph& g = glyphs[c];
  if (g.ready) return g;
  // Set before the attempt, so a glyph that fails to load or render stays blank and is not tried
  // again.
  g.ready = true;
  // Needed even when the advance is already known, since the slot may hold another character by
  // now.
  if (!Load(c)) {
    if (!g.measured) g.advance = tm.tmAveCharWidth;
    g.measured = true;
    return g;
  }
  FT_GlyphSlot slot = static_cast<FT_Face>(face)->glyph;
  // On failure the glyph keeps its advance with an empty bitmap, so text still moves on by the
  // right amount.
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
  const FT_Bitmap& bm = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.w = int(bm.width);
  g.h = int(bm.rows);
  g.bits.assign(size_t(g.w) * size_t(g.h), 0);
  for (int y = 0; y < g.h; ++y) {
    // Rows are padded, so the step is the pitch and not the width. Eight pixels share a byte with
    // the leftmost in the top bit: x = 10 is byte 1, shifted right by 5.
    const unsigned char* row = bm.buffer + y * bm.pitch;
    for (int x = 0; x < g.w; ++x) g.bits[size_t(y * g.w + x)] = (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
  return g;
}

// Maps the request to a face, finds or opens its file, works out the pixel size, fills the metrics
// and caches the result. The cache owns the returned font.
RealFont* RealizeFont(const LOGFONT& lfIn, int devHeight, int devWidth) {
  Library& lib = Lib();
  Mapped m = MapFace(lfIn);
  const FaceEntry& e = *m.entry;
  // Semibold and above use the bold file; lighter weights use the regular one.
  bool bold = lfIn.lfWeight >= FW_SEMIBOLD;
  bool italic = lfIn.lfItalic != 0;
  int style = (bold ? 1 : 0) | (italic ? 2 : 0);
  // The weight is part of the key besides the style because the metrics report it as requested:
  // 400 and 500 draw alike but differ in tmWeight.
  auto key = std::make_tuple(int(e.family), style, devHeight, devWidth, int(lfIn.lfUnderline != 0),
                             int(lfIn.lfStrikeOut != 0), int(lfIn.lfWeight), int(lfIn.lfCharSet), 0, m.shownName);
  auto it = lib.cache.find(key);
  if (it != lib.cache.end()) return it->second.get();

  auto rf = std::make_unique<RealFont>();
  FT_Face face = lib.Face(e.family, style);
  // Without a file for this style, the regular one is thickened and slanted at load time.
  if (!face) {
    face = lib.Face(e.family, 0);
    rf->synthBold = bold;
    rf->synthItalic = italic;
  }
  if (!face) {
    // Last resort: the regular style of whichever family opens first. If none does, face stays
    // null, the metrics come from the defaults below and every width is the average.
    for (int fam = 0; fam < kFamilies && !face; ++fam) face = lib.Face(Family(fam), 0);
  }
  rf->face = face;
  rf->faceName = m.shownName;
  rf->trueType = e.trueType;
  rf->cp = e.charset == OEM_CHARSET ? CodePage::Oem : e.charset == SYMBOL_CHARSET ? CodePage::Symbol : CodePage::Ansi;

  int upem = 2048, winAsc = 1854, winDesc = 434, avgUnits = 904, gap = 67;
  if (face) {
    upem = face->units_per_EM ? face->units_per_EM : 2048;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    // FreeType marks a missing OS/2 table with version 0xFFFF; the general ascender and descender
    // serve then.
    if (os2 && os2->version != 0xFFFF) {
      winAsc = os2->usWinAscent;
      winDesc = os2->usWinDescent;
      avgUnits = os2->xAvgCharWidth;
    } else {
      winAsc = face->ascender;
      // FreeType counts the descender as negative below the baseline, while winDesc is a positive
      // depth.
      winDesc = -face->descender;
    }
    // The external leading is what the hhea line spacing has beyond the Windows cell. With gap 67,
    // ascender 1854, descender -434 and a Windows cell of 1900 + 434, it is 21.
    if (hhea) gap = std::max(0, int(hhea->Line_Gap) + int(hhea->Ascender) - int(hhea->Descender) - winAsc - winDesc);
  }
  // A negative height is the character height (the em); a positive one the cell.
  int cell = 0, ppem = 0;
  if (devHeight < 0) {
    ppem = -devHeight;
  } else {
    cell = devHeight == 0 ? 16 : devHeight;
    // Finds the em whose cell has the wanted height. With the default metrics, a cell of 16 gives
    // (16 * 2048 + 1144) / 2288 = 14 pixels per em.
    ppem = std::max(1, int((int64_t(cell) * upem + (winAsc + winDesc) / 2) / (winAsc + winDesc)));
  }
  ppem = std::clamp(ppem, 1, 1000);
  int ascent = Scale(winAsc, ppem, upem);
  int descent = Scale(winDesc, ppem, upem);
  // Ascent and descent are rounded separately and may miss the requested cell, so the descent
  // takes up the difference. With the default metrics a cell of 13 gives 12 per em, ascent 11 and
  // descent 3; the descent becomes 2.
  if (cell) descent = std::max(0, cell - ascent);
  int avg = std::max(1, Scale(avgUnits, ppem, upem));
  int ppemX = ppem;
  // A requested width stretches the horizontal size in proportion to the natural average. At 14
  // per em with average 6, a width of 8 gives (14 * 8 + 3) / 6 = 19.
  if (devWidth > 0) ppemX = std::clamp(int((int64_t(ppem) * devWidth + avg / 2) / avg), 1, 1000);
  rf->ppemY = ppem;
  rf->ppemX = ppemX;
  if (face) {
    FT_Size size = nullptr;
    if (FT_New_Size(face, &size) == 0) {
      // FT_Set_Pixel_Sizes changes the active size of the face, so the new one is activated first;
      // otherwise another cached font would be resized.
      FT_Activate_Size(size);
      FT_Set_Pixel_Sizes(face, FT_UInt(ppemX), FT_UInt(ppem));
      rf->size = size;
    }
  }
  TEXTMETRIC& tm = rf->tm;
  tm.tmAscent = ascent;
  tm.tmDescent = descent;
  tm.tmHeight = ascent + descent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - ppem);
  tm.tmExternalLeading = Scale(gap, ppem, upem);
  tm.tmAveCharWidth = devWidth > 0 ? devWidth : avg;
  tm.tmWeight = lfIn.lfWeight ? lfIn.lfWeight : FW_NORMAL;
  tm.tmItalic = italic;
  tm.tmUnderlined = lfIn.lfUnderline ? 1 : 0;
  tm.tmStruckOut = lfIn.lfStrikeOut ? 1 : 0;
  tm.tmFirstChar = e.trueType ? 30 : 32;
  tm.tmLastChar = 255;
  tm.tmDefaultChar = e.trueType ? 31 : 128;
  tm.tmBreakChar = 32;
  // Bit 0 set means a variable pitch, as Windows has it.
  tm.tmPitchAndFamily =
      BYTE(e.family_bits | (e.fixed ? 0 : TMPF_FIXED_PITCH) | (e.trueType ? TMPF_TRUETYPE | TMPF_VECTOR : 0));
  tm.tmCharSet = e.charset;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = LogPixels();
  tm.tmDigitizedAspectY = LogPixels();
  if (face) {
    // FreeType gives the underline position as negative below the baseline; this turns it into a
    // distance downwards of at least one pixel.
    rf->underlinePos = std::max(1, -Scale(face->underline_position, ppem, upem));
    rf->underlineThick = std::max(1, Scale(face->underline_thickness, ppem, upem));
    rf->strikePos = std::max(1, ascent * 3 / 8);
  }
  // Widths come from the glyphs themselves, hinted at this size.
  int maxw = 0;
  // Runs after the size, code page, synthetic flags and average width are set, since Advance
  // depends on all of them.
  for (int c = 32; c < 256; ++c) maxw = std::max(maxw, rf->Advance(static_cast<unsigned char>(c)));
  tm.tmMaxCharWidth = maxw;
  // In a fixed face the hinted width of a digit replaces the scaled average, unless the caller
  // asked for a width.
  if (e.fixed && devWidth <= 0) tm.tmAveCharWidth = rf->Advance('0');
  RealFont* raw = rf.get();
  // A bound on the sizes kept: a metafile or a program going through many sizes
  // starts the cache afresh rather than growing it without end.
  if (lib.cache.size() >= 256) lib.cache.clear();
  lib.cache.emplace(key, std::move(rf));
  return raw;
}

RealFont* FontFor(DcObj& dc) {
  auto* f = Get<FontObj>(dc.a.font, Kind::Font);
  // A DC whose font handle is no longer a font draws with the stock system font.
  if (!f) f = Get<FontObj>(GetStockObject(SYSTEM_FONT), Kind::Font);
  LOGFONT lf = f->lf;
  int h = lf.lfHeight, w = lf.lfWidth;
  // The sign says whether the height is an em or a cell, not a direction, so only the magnitude is
  // scaled and the sign is put back.
  int dh = h < 0 ? -dc.ScaleY(-h) : dc.ScaleY(h);
  // A height that scales down to nothing becomes one pixel, because 0 would ask RealizeFont for
  // its default cell of 16.
  if (h != 0 && dh == 0) dh = h < 0 ? -1 : 1;
  // Zero stays zero and means the natural width; a negative width counts by its magnitude.
  int dw = w ? std::max(1, dc.ScaleX(std::abs(w))) : 0;
  return RealizeFont(lf, dh, dw);
}

// Only swaps the handle. The font is not realised until FontFor is called for measuring or
// drawing.
HGDIOBJ SelectFontObj(DcObj& dc, HFONT h) {
  HGDIOBJ old = dc.a.font;
  dc.a.font = h;
  return old;
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace {

void FillLogFont(const FaceEntry& e, int height, int weight, bool italic, LOGFONT& lf) {
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = int16_t(height);
  lf.lfWeight = int16_t(weight);
  lf.lfItalic = italic;
  lf.lfCharSet = e.charset;
  lf.lfOutPrecision = e.trueType ? OUT_STROKE_PRECIS : OUT_CHARACTER_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = e.trueType ? PROOF_QUALITY : DRAFT_QUALITY;
  lf.lfPitchAndFamily = BYTE((e.fixed ? FIXED_PITCH : VARIABLE_PITCH) | e.family_bits);
  // The structure was zeroed, so stopping one byte short keeps the name terminated.
  std::strncpy(lf.lfFaceName, e.name, LF_FACESIZE - 1);
}

// One callback per style of a TrueType face or per size of a raster face; one per
// face when all faces are listed.
int EnumFace(const FaceEntry& e, bool allStyles, FONTENUMPROC proc, LPARAM lp) {
  struct Variant {
    int height, weight;
    bool italic;
    const char* style;
  };
  std::vector<Variant> vs;
  int lpx = LogPixels();
  if (e.trueType) {
    // The sample size is 12 points: at 96 pixels per inch, 12 * 96 / 72 = 16, passed as -16 to
    // mean the em height.
    vs = {{-MulDivRound(12, lpx, 72), FW_NORMAL, false, "Regular"},
          {-MulDivRound(12, lpx, 72), FW_BOLD, false, "Bold"},
          {-MulDivRound(12, lpx, 72), FW_NORMAL, true, "Italic"},
          {-MulDivRound(12, lpx, 72), FW_BOLD, true, "Bold Italic"}};
  } else {
    for (int pt : e.points) {
      int w = strcasecmp(e.name, "System") == 0 ? FW_BOLD : FW_NORMAL;
      vs.push_back({-MulDivRound(pt, lpx, 72), w, false, w == FW_BOLD ? "Bold" : "Regular"});
    }
  }
  if (!allStyles) vs.resize(1);
  int result = 1;
  for (auto& v : vs) {
    ENUMLOGFONT elf{};
    FillLogFont(e, v.height, v.weight, v.italic, elf.elfLogFont);
    // Realised afresh in each round and not used after the callback, which may itself realise
    // fonts and empty the cache.
    RealFont* rf = RealizeFont(elf.elfLogFont, v.height, 0);
    // Callbacks see the cell height, as Windows reports enumerated fonts.
    elf.elfLogFont.lfHeight = int16_t(rf->tm.tmHeight);
    // The regular style adds nothing to the full name: "Arial", but "Arial Bold".
    std::snprintf(elf.elfFullName, sizeof elf.elfFullName, "%s%s%s", e.name, std::strcmp(v.style, "Regular") ? " " : "",
                  std::strcmp(v.style, "Regular") ? v.style : "");
    std::strncpy(elf.elfStyle, v.style, LF_FACESIZE - 1);
    NEWTEXTMETRIC ntm{};
    // Relies on NEWTEXTMETRIC starting with the same fields as TEXTMETRIC; the ntm fields after
    // them are filled separately.
    std::memcpy(&ntm, &rf->tm, sizeof(TEXTMETRIC));
    ntm.ntmFlags = (v.weight >= FW_BOLD ? NTM_BOLD : 0) | (v.italic ? NTM_ITALIC : 0) |
                   (v.weight < FW_BOLD && !v.italic ? NTM_REGULAR : 0);
    ntm.ntmSizeEM = 2048;
    ntm.ntmCellHeight = UINT(rf->tm.tmHeight);
    ntm.ntmAvgWidth = UINT(rf->tm.tmAveCharWidth);
    int type = e.trueType ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
    // A zero from the callback ends the enumeration, and that zero is passed up through Enumerate.
    result = proc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRIC*>(&ntm), type, lp);
    if (!result) break;
  }
  return result;
}

// With a name, reports all the variants of that face; with a null or empty one, a single entry per
// face. An unknown name, aliases included, makes no callback and returns 1, while a bad DC or null
// callback returns 0.
int Enumerate(HDC hdc, LPCSTR name, FONTENUMPROC proc, LPARAM lp) {
  if (!GetDc(hdc) || !proc) return 0;
  if (name && *name) {
    const FaceEntry* e = FindFace(name);
    if (!e) return 1;
    return EnumFace(*e, true, proc, lp);
  }
  int result = 1;
  for (auto& e : Faces()) {
    result = EnumFace(e, false, proc, lp);
    if (!result) break;
  }
  return result;
}

}  // namespace

extern "C" {

// Stores the request as given, with the name terminated. Mapping to a real face waits until the
// font is used, since the pixel size depends on the DC.
WINAPI_EXPORT HFONT WINAPI CreateFontIndirect(const LOGFONT FAR* lf) {
  EnsureInit();
  if (!lf) return 0;
  auto f = std::make_unique<FontObj>();
  f->lf = *lf;
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return Insert(std::move(f));
}

WINAPI_EXPORT HFONT WINAPI CreateFont(int h, int w, int esc, int orient, int weight, BYTE italic, BYTE underline,
                                      BYTE strike, BYTE charset, BYTE outPrec, BYTE clipPrec, BYTE quality, BYTE pitch,
                                      LPCSTR face) {
  LOGFONT lf{};
  lf.lfHeight = int16_t(h);
  lf.lfWidth = int16_t(w);
  lf.lfEscapement = int16_t(esc);
  lf.lfOrientation = int16_t(orient);
  lf.lfWeight = int16_t(weight);
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strike;
  lf.lfCharSet = charset;
  lf.lfOutPrecision = outPrec;
  lf.lfClipPrecision = clipPrec;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitch;
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

WINAPI_EXPORT BOOL WINAPI GetTextMetrics(HDC hdc, TEXTMETRIC FAR* tm) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !tm) return FALSE;
  RealFont* rf = FontFor(*dc);
  *tm = rf->tm;
  // In MM_TEXT a logical unit is a pixel. Otherwise lengths are multiplied by window extent over
  // viewport extent: 16 pixels with extents 1000 and 500 become 32. Extents can be negative, hence
  // the absolute value.
  if (!dc->IsText()) {
    // Reported in logical units.
    auto back = [&](int v) { return std::abs(MulDivRound(v, dc->a.wExt.cy, dc->a.vExt.cy)); };
    auto backX = [&](int v) { return std::abs(MulDivRound(v, dc->a.wExt.cx, dc->a.vExt.cx)); };
    tm->tmHeight = back(tm->tmHeight);
    tm->tmAscent = back(tm->tmAscent);
    tm->tmDescent = back(tm->tmDescent);
    tm->tmInternalLeading = back(tm->tmInternalLeading);
    tm->tmExternalLeading = back(tm->tmExternalLeading);
    tm->tmAveCharWidth = backX(tm->tmAveCharWidth);
    tm->tmMaxCharWidth = backX(tm->tmMaxCharWidth);
  }
  return TRUE;
}

// Copies at most cb - 1 characters and a zero, and returns the count without the zero: "Arial"
// with cb = 4 gives "Ari" and 3.
WINAPI_EXPORT int WINAPI GetTextFace(HDC hdc, int cb, LPSTR out) {
  DcObj* dc = GetDc(hdc);
  if (!dc || cb <= 0 || !out) return 0;
  RealFont* rf = FontFor(*dc);
  size_t n = std::min(size_t(cb - 1), rf->faceName.size());
  std::memcpy(out, rf->faceName.data(), n);
  out[n] = 0;
  return int(n);
}

WINAPI_EXPORT BOOL WINAPI GetCharWidth(HDC hdc, UINT first, UINT last, int FAR* widths) {
  DcObj* dc = GetDc(hdc);
  // The limit of 255 keeps the character within one byte; without it the cast below would wrap
  // round. The caller's array needs last - first + 1 entries.
  if (!dc || !widths || first > last || last > 255) return FALSE;
  RealFont* rf = FontFor(*dc);
  for (UINT c = first; c <= last; ++c) {
    int w = rf->Advance(static_cast<unsigned char>(c));
    widths[c - first] = dc->IsText() ? w : std::abs(MulDivRound(w, dc->a.wExt.cx, dc->a.vExt.cx));
  }
  return TRUE;
}

WINAPI_EXPORT int WINAPI EnumFontFamilies(HDC hdc, LPCSTR family, FONTENUMPROC proc, LPARAM lp) {
  return Enumerate(hdc, family, proc, lp);
}

WINAPI_EXPORT int WINAPI EnumFonts(HDC hdc, LPCSTR face, OLDFONTENUMPROC proc, LPARAM lp) {
  return Enumerate(hdc, face, proc, lp);
}

// Font files of Windows are not read here: the faces are fixed.
WINAPI_EXPORT int WINAPI AddFontResource(LPCSTR) { return 0; }
WINAPI_EXPORT BOOL WINAPI RemoveFontResource(LPCSTR) { return FALSE; }

// Writes the fixed little-endian layout: five 16-bit values, eight single bytes, then the face
// name at offset 18. The buffer must hold LOGFONT_BYTES.
WINAPI_EXPORT void WINAPI LogFontToBytes(const LOGFONT FAR* lf, BYTE FAR* b) {
  if (!lf || !b) return;
  // Low byte first, whatever the host's order: a height of -16 is written as F0 FF.
  auto put16 = [&](int off, int16_t v) {
    b[off] = BYTE(uint16_t(v) & 0xFF);
    b[off + 1] = BYTE(uint16_t(v) >> 8);
  };
  put16(0, lf->lfHeight);
  put16(2, lf->lfWidth);
  put16(4, lf->lfEscapement);
  put16(6, lf->lfOrientation);
  put16(8, lf->lfWeight);
  b[10] = lf->lfItalic;
  b[11] = lf->lfUnderline;
  b[12] = lf->lfStrikeOut;
  b[13] = lf->lfCharSet;
  b[14] = lf->lfOutPrecision;
  b[15] = lf->lfClipPrecision;
  b[16] = lf->lfQuality;
  b[17] = lf->lfPitchAndFamily;
  std::memcpy(b + 18, lf->lfFaceName, LF_FACESIZE);
}

WINAPI_EXPORT BOOL WINAPI LogFontFromBytes(const BYTE FAR* b, UINT cb, LOGFONT FAR* lf) {
  // A longer buffer is accepted and its extra bytes are ignored.
  if (!b || !lf || cb < LOGFONT_BYTES) return FALSE;
  // Going through 16 bits brings the sign back: F0 FF is 0xFFF0, which becomes -16.
  auto get16 = [&](int off) { return int16_t(uint16_t(b[off] | (b[off + 1] << 8))); };
  lf->lfHeight = get16(0);
  lf->lfWidth = get16(2);
  lf->lfEscapement = get16(4);
  lf->lfOrientation = get16(6);
  lf->lfWeight = get16(8);
  lf->lfItalic = b[10];
  lf->lfUnderline = b[11];
  lf->lfStrikeOut = b[12];
  lf->lfCharSet = b[13];
  lf->lfOutPrecision = b[14];
  lf->lfClipPrecision = b[15];
  lf->lfQuality = b[16];
  lf->lfPitchAndFamily = b[17];
  std::memcpy(lf->lfFaceName, b + 18, LF_FACESIZE);
  // The bytes may hold a name without a terminator, so the last one is forced to zero.
  lf->lfFaceName[LF_FACESIZE - 1] = 0;
  return TRUE;
}

}  // extern "C"

static_assert(sizeof(LOGFONT) == LOGFONT_BYTES, "LOGFONT keeps the 50-byte Windows 3.1 layout");
