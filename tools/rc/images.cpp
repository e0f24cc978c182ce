// Bitmaps, icons and cursors from their files, checked before they are used.
#include "rc.h"

namespace rc {
namespace {

// Little-endian reads without a bounds check: the caller must first make sure the bytes are there.
uint32_t Word(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t Dword(const Bytes& b, size_t at) { return Word(b, at) | (Word(b, at + 2) << 16); }

// Bytes of a DIB's header and colour table.
size_t DibHeaderSize(const Bytes& b, size_t at, size_t end, const std::string& where) {
  // The first test also keeps end - at from wrapping. Twelve bytes is the smallest header
  // accepted, and enough for the core header's fields.
  if (end < at + 4 || end - at < 12) throw Error(where, "image too short for a bitmap header");
  uint32_t hdr = Dword(b, at);
  if (hdr == 12) {  // BITMAPCOREHEADER: RGB triples
    uint32_t bits = Word(b, at + 10);
    // With 4 bits per pixel this gives 12 + 16 * 3 = 60 bytes; above 8 bits there is no table.
    return 12 + (bits <= 8 ? (size_t(1) << bits) * 3 : 0);
  }
  if (hdr < 40 || end - at < hdr) throw Error(where, "unknown bitmap header size " + std::to_string(hdr));
  uint32_t bits = Word(b, at + 14);
  uint32_t compression = Dword(b, at + 16);
  uint32_t used = Dword(b, at + 32);
  // A zero count means the full table for the depth: 8 bits give 256 entries, so 40 + 256 * 4 =
  // 1064 bytes in all.
  size_t colours = used ? used : (bits <= 8 ? size_t(1) << bits : 0);
  if (colours > 256 && bits <= 8) throw Error(where, "bitmap colour count too large");
  // With a 40-byte header the three DWORD colour masks follow it and push the colour table back by
  // 12 bytes.
  size_t masks = (compression == 3 && hdr == 40) ? 12 : 0;
  return hdr + masks + colours * 4;
}

}  // namespace

Bytes BitmapFromFile(const Bytes& f, const std::string& where) {
  // Room for the 14-byte file header and the smallest bitmap header, so the reads below stay
  // inside the file.
  if (f.size() < 14 + 12 || f[0] != 'B' || f[1] != 'M') throw Error(where, "not a BMP file");
  uint32_t offBits = Dword(f, 10);
  size_t head = DibHeaderSize(f, 14, f.size(), where);
  // The bits may start later than the table's end but not inside it. For the 1064-byte head above,
  // offBits must be at least 1078.
  if (14 + head > f.size() || offBits < 14 + head || offBits > f.size())
    throw Error(where, "BMP file header and bitmap data disagree");
  // The DIB keeps its bits right after the colour table, as LoadBitmap expects.
  Bytes dib(f.begin() + 14, f.begin() + 14 + head);
  // Any gap between the colour table and offBits is left out here.
  dib.insert(dib.end(), f.begin() + offBits, f.end());
  return dib;
}

std::vector<IconImage> IconsFromFile(const Bytes& f, bool cursor, const std::string& where) {
  const char* what = cursor ? "cursor" : "icon";
  // The second word tells the kinds apart: 1 for icons, 2 for cursors.
  if (f.size() < 6 || Word(f, 0) != 0 || Word(f, 2) != (cursor ? 2u : 1u))
    throw Error(where, cursor ? "not a CUR file" : "not an ICO file");
  uint32_t count = Word(f, 4);
  if (count == 0) throw Error(where, std::string("the ") + what + " file holds no image");
  // Each directory entry takes 16 bytes after the 6-byte header; checking them all here lets the
  // loop read entries freely.
  if (f.size() < 6 + size_t(count) * 16) throw Error(where, std::string(what) + " directory cut short");
  std::vector<IconImage> out;
  for (uint32_t i = 0; i < count; ++i) {
    size_t e = 6 + size_t(i) * 16;
    uint32_t size = Dword(f, e + 8), offset = Dword(f, e + 12);
    // The offset is tested first so that f.size() - offset cannot wrap. The 40-byte minimum covers
    // the planes and bits read below.
    if (offset > f.size() || size > f.size() - offset || size < 40)
      throw Error(where, std::string(what) + " image " + std::to_string(i + 1) + " lies outside the file");
    // Called for its checks alone: it throws on a bad header, and the size it returns is not
    // needed.
    DibHeaderSize(f, offset, offset + size, where);
    uint32_t planes = Word(f, offset + 12), bits = Word(f, offset + 14);
    IconImage img;
    if (cursor) {
      // A cursor's data starts with its hot spot, two WORDs taken from the directory entry. These
      // 4 bytes are why its row records size + 4.
      PutWord(img.data, Word(f, e + 4));  // hot spot x
      PutWord(img.data, Word(f, e + 6));  // hot spot y
      img.data.insert(img.data.end(), f.begin() + offset, f.begin() + offset + size);
      // The group row gives the height of both masks together.
      PutWord(img.directoryRow, f[e]);
      PutWord(img.directoryRow, uint32_t(f[e + 1]) * 2);
      PutWord(img.directoryRow, planes);
      PutWord(img.directoryRow, bits);
      PutDword(img.directoryRow, size + 4);
    } else {
      img.data.assign(f.begin() + offset, f.begin() + offset + size);
      PutByte(img.directoryRow, f[e]);
      PutByte(img.directoryRow, f[e + 1]);
      PutByte(img.directoryRow, f[e + 2]);
      PutByte(img.directoryRow, 0);
      // A directory entry may leave planes or bit count at 0; the image's own header then supplies
      // them.
      PutWord(img.directoryRow, Word(f, e + 4) ? Word(f, e + 4) : planes);
      PutWord(img.directoryRow, Word(f, e + 6) ? Word(f, e + 6) : bits);
      PutDword(img.directoryRow, size);
    }
    out.push_back(std::move(img));
  }
  return out;
}

}  // namespace rc
