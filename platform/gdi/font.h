// Fonts realised for drawing: FreeType faces at a pixel size, rendered in one bit
// per pixel, with the Windows metrics the programs measure with.
#pragma once

#include <string>
#include <vector>

#include "gdi/gdi_internal.h"

namespace platform::gdi {

struct Glyph {
  bool ready = false;     // bitmap rendered
  bool measured = false;  // advance known
  int advance = 0;
  int left = 0, top = 0, w = 0, h = 0;  // bitmap position from the pen on the baseline
  std::vector<uint8_t> bits;            // w * h, 1 where ink
};

enum class CodePage { Ansi, Oem, Symbol };

struct RealFont {
  RealFont() = default;
  RealFont(const RealFont&) = delete;
  RealFont& operator=(const RealFont&) = delete;
  ~RealFont();
  void* face = nullptr;  // FT_Face
  void* size = nullptr;  // FT_Size
  int ppemX = 0, ppemY = 0;
  bool synthBold = false, synthItalic = false;
  CodePage cp = CodePage::Ansi;
  TEXTMETRIC tm{};
  std::string faceName;
  bool trueType = false;
  int underlinePos = 0, underlineThick = 1, strikePos = 0;
  Glyph glyphs[256];

  const Glyph& G(unsigned char c);
  int Advance(unsigned char c);

 private:
  // Loads the glyph's outline at this size; false when the face has none.
  bool Load(unsigned char c);
};

// The font a DC draws with, at the DC's scale; never null (falls back to the
// system font's face).
RealFont* FontFor(DcObj& dc);
// The font of a LOGFONT at a device pixel height (negative: character height).
// The pointer stays good until the next call that realises another font.
RealFont* RealizeFont(const LOGFONT& lf, int deviceHeight, int deviceWidth);

}  // namespace platform::gdi
