// pixart: turns the program's pixel pictures (text, one character a pixel, in the
// sixteen colours of the standard VGA palette) into the .ico, .cur and .bmp files
// the resource compiler reads.
//
//   pixart in.txt out.{ico,cur,bmp}
//
// The text: "kind icon|cursor|bitmap", "size W H", for a cursor "hotspot X Y",
// then H rows of W characters. 0-9 a-f are the palette colours; in icons and
// cursors "." is transparent and "x" inverts the screen. Lines starting with "#"
// are comments.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns a text picture into one image file in three stages. The input is read into rows and
// checked in full before output starts. The pixels are then packed into a colour array and a mask
// array. Last, the headers, colour table and arrays are joined in memory, as a BMP or as an icon
// or cursor directory with one image, and written in one go. Each failure ends main through Fail
// with exit code 1.
const uint8_t kPalette[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                 {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                 {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                 {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

using Bytes = std::vector<uint8_t>;
// Low byte first, as these formats need whatever machine runs the tool. Bits above the sixteenth
// are dropped.
void W16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void W32(Bytes& b, uint32_t v) {
  W16(b, v & 0xFFFF);
  W16(b, v >> 16);
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "pixart: %s\n", why.c_str());
  return 1;
}

// Gives -1 for anything but a palette digit, capitals included. "." and "x" also give -1, so main
// handles them apart.
int Colour(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A BITMAPINFOHEADER with the given height (icons count both masks).
void InfoHeader(Bytes& b, int w, int h, int bits, uint32_t imageSize, int colours) {
  W32(b, 40);
  W32(b, uint32_t(w));
  W32(b, uint32_t(h));
  W16(b, 1);
  W16(b, uint32_t(bits));
  W32(b, 0);
  W32(b, imageSize);
  W32(b, 0);
  W32(b, 0);
  W32(b, uint32_t(colours));
  W32(b, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: pixart in.txt out");
  std::ifstream in(argv[1]);
  if (!in) return Fail(std::string("cannot read ") + argv[1]);
  std::string kind, line;
  int w = 0, h = 0, hx = 0, hy = 0;
  std::vector<std::string> rows;
  while (std::getline(in, line)) {
    // Files with CR LF line ends would otherwise have rows one character too wide.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string word;
    ls >> word;
    // A line is a setting only if its first word is one of the three keys. Everything else counts
    // as a pixel row, so a misspelt key shows up later as a wrong row count.
    if (word == "kind")
      ls >> kind;
    else if (word == "size")
      ls >> w >> h;
    else if (word == "hotspot")
      ls >> hx >> hy;
    else
      rows.push_back(line);
  }
  if (kind != "icon" && kind != "cursor" && kind != "bitmap") return Fail(std::string(argv[1]) + ": no kind");
  // 256 is the most an icon directory can state, since it has one byte for each side.
  if (w <= 0 || h <= 0 || w > 256 || h > 256) return Fail(std::string(argv[1]) + ": bad size");
  if ((int)rows.size() != h) return Fail(std::string(argv[1]) + ": expected " + std::to_string(h) + " rows");
  for (auto& r : rows) {
    if ((int)r.size() != w) return Fail(std::string(argv[1]) + ": a row is not " + std::to_string(w) + " wide");
    for (char c : r)
      if (Colour(c) < 0 && !(kind != "bitmap" && (c == '.' || c == 'x')))
        return Fail(std::string(argv[1]) + ": unknown pixel '" + c + "'");
  }
  bool cursor = kind == "cursor";
  int bits = cursor ? 1 : 4;
  // Rows are padded to whole 32-bit units. A width of 20 at 4 bits is 80 bits, so (80 + 31) / 32 =
  // 3 units, or 12 bytes; its mask row takes 4.
  int stride = ((w * bits + 31) / 32) * 4;
  int maskStride = ((w + 31) / 32) * 4;
  Bytes xorBits(size_t(stride) * h, 0), andBits(size_t(maskStride) * h, 0);
  for (int y = 0; y < h; ++y) {
    const std::string& r = rows[size_t(h - 1 - y)];  // bottom-up
    for (int x = 0; x < w; ++x) {
      char c = r[size_t(x)];
      int v = Colour(c);
      bool transparent = c == '.' || c == 'x';
      // The screen is ANDed with the mask and then XORed with the colour. Both "." and "x" set the
      // mask bit to keep the screen; "x" adds all ones, which inverts it, and "." adds zero.
      if (c == 'x') v = cursor ? 1 : 15;
      if (c == '.') v = 0;
      // A cursor has one bit a pixel, so 0 stays black and every other colour becomes white.
      if (cursor) v = (v == 15) ? 1 : (v == 0 ? 0 : 1);
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      if (transparent) andBits[size_t(y * maskStride + x / 8)] |= uint8_t(0x80 >> (x % 8));
      // Two pixels share a byte, the left one in the high half: "c3" packs to 0xC3.
      if (bits == 4)
        xorBits[size_t(y * stride + x / 2)] |= uint8_t((x % 2) ? v : v << 4);
      else if (v)
        xorBits[size_t(y * stride + x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
  }
  int colours = 1 << bits;
  Bytes table;
  for (int i = 0; i < colours; ++i) {
    const uint8_t* p = cursor ? kPalette[i ? 15 : 0] : kPalette[i];
    // Colour table entries are stored blue, green, red and a zero byte, the reverse of kPalette.
    table.push_back(p[2]);
    table.push_back(p[1]);
    table.push_back(p[0]);
    table.push_back(0);
  }
  Bytes out;
  if (kind == "bitmap") {
    Bytes dib;
    InfoHeader(dib, w, h, bits, uint32_t(xorBits.size()), colours);
    dib.insert(dib.end(), table.begin(), table.end());
    // Pixels start after the 14-byte file header, the 40-byte info header and the table. With 16
    // colours that is 14 + 40 + 64 = 118.
    uint32_t off = 14 + 40 + uint32_t(table.size());
    out.push_back('B');
    out.push_back('M');
    W32(out, off + uint32_t(xorBits.size()));
    W32(out, 0);
    W32(out, off);
    out.insert(out.end(), dib.begin(), dib.end());
    out.insert(out.end(), xorBits.begin(), xorBits.end());
  } else {
    Bytes img;
    // The height is doubled because the colour rows and the mask rows are stacked in one image.
    InfoHeader(img, w, h * 2, bits, uint32_t(xorBits.size() + andBits.size()), colours);
    img.insert(img.end(), table.begin(), table.end());
    img.insert(img.end(), xorBits.begin(), xorBits.end());
    img.insert(img.end(), andBits.begin(), andBits.end());
    W16(out, 0);
    W16(out, cursor ? 2 : 1);
    W16(out, 1);
    // A side of 256 wraps to 0 here, which the format reads as 256.
    out.push_back(uint8_t(w));
    out.push_back(uint8_t(h));
    out.push_back(uint8_t(cursor ? 0 : 16));
    out.push_back(0);
    // Icons hold planes and bit count in these two fields; cursors hold the hotspot there.
    W16(out, cursor ? uint32_t(hx) : 1);
    W16(out, cursor ? uint32_t(hy) : uint32_t(bits));
    W32(out, uint32_t(img.size()));
    // The image follows the 6-byte directory header and its single 16-byte entry.
    W32(out, 6 + 16);
    out.insert(out.end(), img.begin(), img.end());
  }
  std::ofstream o(argv[2], std::ios::binary);
  o.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  // A failed open also leaves the stream bad, so this one test covers open and write.
  if (!o) return Fail(std::string("cannot write ") + argv[2]);
  return 0;
}
