// Metafiles written by hand, played into bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/testkit/screen_kit.h"

using testkit::Canvas;

namespace {

// Plays metafiles into canvases and checks the pixels, the return values and the objects left
// behind. MetaWriter assembles the bytes by hand and Picture uses it for the sample that most
// tests load, scaled by MapInto and stepped through by Each. DrawScene serves the opposite
// direction: it draws once on a bitmap and once into a recording DC, and the two results must
// match. Records refer to objects by table slot, so the order in which they create and delete
// objects decides what a later select picks.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Writes metafile records word by word, little-endian.
class MetaWriter {
 public:
  // The size counts words and includes the record's own three-word head, two for the size and one
  // for the function, so a record with four parameters has size 7. The largest size goes into the
  // file header later. META_EOF is written but left out of the count, because enumeration does not
  // hand it to the callback.
  void Record(WORD fn, std::vector<WORD> params) {
    DWORD size = DWORD(3 + params.size());
    Word(WORD(size & 0xFFFF));
    Word(WORD(size >> 16));
    Word(fn);
    for (WORD p : params) Word(p);
    maxRecord_ = std::max(maxRecord_, size);
    if (fn != META_EOF) ++records_;
  }
  // A colour takes two words, low word first: red, 0x000000FF, becomes 0x00FF and 0.
  static std::vector<WORD> Colour(COLORREF c) { return {WORD(c & 0xFFFF), WORD(c >> 16)}; }

  // METAHEADER and records, with the placeable header first when asked.
  std::vector<BYTE> Bytes(WORD objects, bool placeable, RECT box = {0, 0, 100, 100}) const {
    std::vector<BYTE> out;
    auto w16 = [&](WORD v) {
      out.push_back(BYTE(v));
      out.push_back(BYTE(v >> 8));
    };
    if (placeable) {
      WORD h[10] = {WORD(PLACEABLE_METAFILE_KEY & 0xFFFF),
                    WORD(PLACEABLE_METAFILE_KEY >> 16),
                    0,
                    WORD(box.left),
                    WORD(box.top),
                    WORD(box.right),
                    WORD(box.bottom),
                    1440,
                    0,
                    0};
      // The checksum is the XOR of the ten words before it. With it the placeable header is 11
      // words, or 22 bytes, long.
      WORD sum = 0;
      for (WORD v : h) {
        w16(v);
        sum ^= v;
      }
      w16(sum);
    }
    // The total counts the nine header words and all records, but not the placeable header, which
    // lies outside the metafile proper.
    DWORD total = DWORD(9 + words_.size());
    for (WORD v : {WORD(1), WORD(9), WORD(0x300), WORD(total & 0xFFFF), WORD(total >> 16), objects,
                   WORD(maxRecord_ & 0xFFFF), WORD(maxRecord_ >> 16), WORD(0)})
      w16(v);
    for (WORD v : words_) w16(v);
    return out;
  }
  int records() const { return records_; }

 private:
  void Word(WORD w) { words_.push_back(w); }
  std::vector<WORD> words_;
  DWORD maxRecord_ = 0;
  int records_ = 0;
};

std::vector<WORD> Cat(std::vector<WORD> a, const std::vector<WORD>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A picture in a 100 x 100 logical space: a red square, a blue triangle and a word.
MetaWriter Picture() {
  // Three slots are in use at once: red brush in 0, null pen in 1, blue brush in 2. That is why
  // callers pass 3 as the object count to Bytes.
  MetaWriter m;
  m.Record(META_SETBKMODE, {TRANSPARENT});
  m.Record(META_CREATEBRUSHINDIRECT, Cat(Cat({BS_SOLID}, MetaWriter::Colour(kRed)), {0}));
  m.Record(META_SELECTOBJECT, {0});
  m.Record(META_CREATEPENINDIRECT, Cat({PS_NULL, 0, 0}, MetaWriter::Colour(0)));
  m.Record(META_SELECTOBJECT, {1});
  m.Record(META_RECTANGLE, {50, 50, 10, 10});  // bottom, right, top, left
  m.Record(META_CREATEBRUSHINDIRECT, Cat(Cat({BS_SOLID}, MetaWriter::Colour(kBlue)), {0}));
  m.Record(META_SELECTOBJECT, {2});
  // The point count comes first and the points follow as x, y pairs, unlike the rectangle, whose
  // parameters run backwards.
  m.Record(META_POLYGON, {3, 60, 10, 90, 10, 75, 40});
  // The red brush can go now, since selecting slot 2 took it out of the DC. The lowest free slot
  // is reused, so the font created next lands in 0.
  m.Record(META_DELETEOBJECT, {0});
  // A font in the freed slot 0, then text with it.
  LOGFONT lf{};
  lf.lfHeight = -10;
  lf.lfWeight = 700;
  std::strcpy(lf.lfFaceName, "Arial");
  BYTE b[LOGFONT_BYTES];
  LogFontToBytes(&lf, b);
  std::vector<WORD> font;
  // Bytes are packed in pairs, low byte first, which needs LOGFONT_BYTES to be even.
  for (int i = 0; i < LOGFONT_BYTES; i += 2) font.push_back(WORD(b[i] | (b[i + 1] << 8)));
  m.Record(META_CREATEFONTINDIRECT, font);
  m.Record(META_SELECTOBJECT, {0});
  m.Record(META_SETTEXTCOLOR, MetaWriter::Colour(RGB(0, 0, 0)));
  m.Record(META_TEXTOUT, {2, WORD('H' | ('i' << 8)), 60, 10});  // count, text, y, x
  m.Record(META_EOF, {});
  return m;
}

void MapInto(HDC dc, int size) {
  // The mode has to come first, because extents set in a fixed mode such as MM_TEXT are ignored.
  // With size 200 each logical unit becomes two pixels, so 10 maps to 20.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrg(dc, 0, 0);
  SetWindowExt(dc, 100, 100);
  SetViewportOrg(dc, 0, 0);
  SetViewportExt(dc, size, size);
}

struct Played {
  int records = 0;
  // A negative value means no limit.
  int stopAfter = -1;
  std::vector<HGDIOBJ> objects;
};

int CALLBACK Each(HDC hdc, HANDLETABLE FAR* ht, METARECORD FAR* mr, int nObj, LPARAM lp) {
  auto* p = reinterpret_cast<Played*>(lp);
  // The limit is tested before the record is played, so with a limit of 5 the sixth call returns 0
  // and the count stays at 5.
  if (p->stopAfter >= 0 && p->records >= p->stopAfter) return 0;
  ++p->records;
  PlayMetaFileRecord(hdc, ht, mr, UINT(nObj));
  // The table is scanned after every record, so the same handle is gathered many times. This also
  // catches objects that a later record deletes.
  for (int i = 0; i < nObj; ++i)
    if (ht->objectHandle[i]) p->objects.push_back(ht->objectHandle[i]);
  return 1;
}

TEST(MetaFile, PlaceablePictureEnumeratedIntoAnAnisotropicBitmap) {
  MetaWriter m = Picture();
  std::vector<BYTE> bytes = m.Bytes(3, true);
  PLACEABLEMETAHEADER ph{};
  ASSERT_TRUE(ReadPlaceableMetaHeader(bytes.data(), UINT(bytes.size()), &ph));
  EXPECT_EQ(ph.right, 100);
  EXPECT_EQ(ph.inch, 1440);
  HMETAFILE mf = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
  ASSERT_NE(mf, 0);
  Canvas cv(200, 200);
  MapInto(cv.dc(), 200);
  Played p;
  ASSERT_TRUE(EnumMetaFile(cv.dc(), mf, Each, LPARAM(&p)));
  // Picture has 14 records besides META_EOF, and each must reach the callback once.
  EXPECT_EQ(p.records, m.records());
  RECT red = cv.Bounds(kRed);
  EXPECT_EQ(red.left, 20);
  EXPECT_EQ(red.top, 20);
  EXPECT_EQ(red.right, 99);  // a rectangle without a pen is one pixel short
  EXPECT_EQ(red.bottom, 99);
  RECT blue = cv.Bounds(kBlue);
  // The triangle's corners (60,10), (90,10) and (75,40) double to (120,20), (180,20) and (150,80).
  EXPECT_GE(blue.left, 120);
  EXPECT_LE(blue.right, 180);
  EXPECT_GE(blue.top, 20);
  EXPECT_LE(blue.bottom, 80);
  EXPECT_EQ(cv.At(150, 22), kBlue);
  EXPECT_GT(cv.Count(RGB(0, 0, 0), RECT{20, 120, 80, 160}), 10);
  // The objects the records made are gone with the playback, and the DC has its own back.
  for (HGDIOBJ o : p.objects) EXPECT_FALSE(IsGDIObject(o)) << o;
  // SelectObject returns the previous brush. A fresh DC starts with the white stock brush, so
  // getting it here shows that the played brushes were taken out again.
  EXPECT_EQ(SelectObject(cv.dc(), GetStockObject(BLACK_BRUSH)), GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(DeleteMetaFile(mf));
  EXPECT_FALSE(DeleteMetaFile(mf));
}

TEST(MetaFile, PlayMetaFileDrawsWhatEnumerationDraws) {
  std::vector<BYTE> bytes = Picture().Bytes(3, false);
  HMETAFILE mf = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
  ASSERT_NE(mf, 0);
  Canvas a(100, 100), b(100, 100);
  MapInto(a.dc(), 100);
  MapInto(b.dc(), 100);
  EXPECT_TRUE(PlayMetaFile(a.dc(), mf));
  Played p;
  EnumMetaFile(b.dc(), mf, Each, LPARAM(&p));
  EXPECT_EQ(testkit::Compare(a.Snapshot(), b.Snapshot()).count, 0);
  // Two blank canvases would also compare equal, so some red has to be there.
  EXPECT_GT(a.Count(kRed), 0);
  // A null buffer only asks for the size. It equals the input length because these bytes have no
  // placeable header.
  UINT size = GetMetaFileBitsEx(mf, 0, nullptr);
  EXPECT_EQ(size, bytes.size());
  DeleteMetaFile(mf);
}

TEST(MetaFile, EnumerationStopsWhenTheCallbackSaysSo) {
  std::vector<BYTE> bytes = Picture().Bytes(3, true);
  HMETAFILE mf = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
  Canvas cv(100, 100);
  MapInto(cv.dc(), 100);
  Played p;
  p.stopAfter = 5;  // before the rectangle
  EnumMetaFile(cv.dc(), mf, Each, LPARAM(&p));
  EXPECT_EQ(p.records, 5);
  // The first five records only set the background mode and create and select the brush and pen,
  // so every pixel is still white.
  EXPECT_EQ(cv.Count(kWhite), 100 * 100);
  DeleteMetaFile(mf);
}

TEST(MetaFile, BrokenMetafilesAreRefusedOrStopSafely) {
  std::vector<BYTE> good = Picture().Bytes(3, false);
  std::vector<BYTE> badType = good;
  // The first header word is the metafile type, which Bytes writes as 1.
  badType[0] = 7;
  EXPECT_EQ(SetMetaFileBitsEx(UINT(badType.size()), badType.data()), 0);
  // Ten bytes cannot hold the 18-byte header.
  EXPECT_EQ(SetMetaFileBitsEx(10, good.data()), 0);
  EXPECT_EQ(SetMetaFileBitsEx(0, nullptr), 0);
  std::vector<BYTE> badSum = Picture().Bytes(3, true);
  // Byte 20 is the low half of the checksum, right after the ten words it covers.
  badSum[20] ^= 1;
  PLACEABLEMETAHEADER ph{};
  EXPECT_FALSE(ReadPlaceableMetaHeader(badSum.data(), UINT(badSum.size()), &ph));
  EXPECT_FALSE(ReadPlaceableMetaHeader(badSum.data(), 21, &ph));

  // A record claiming more words than there are ends the playback with FALSE.
  MetaWriter m;
  m.Record(META_CREATEBRUSHINDIRECT, Cat(Cat({BS_SOLID}, MetaWriter::Colour(kRed)), {0}));
  m.Record(META_SELECTOBJECT, {0});
  m.Record(META_RECTANGLE, {2, 2});  // too few parameters: ignored
  m.Record(META_RECTANGLE, {50, 50, 0, 0});
  m.Record(META_EOF, {});
  std::vector<BYTE> bytes = m.Bytes(1, false);
  HMETAFILE ok = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
  Canvas cv(100, 100);
  EXPECT_TRUE(PlayMetaFile(cv.dc(), ok));
  EXPECT_GT(cv.Count(kRed), 0);
  DeleteMetaFile(ok);
  // The header takes 18 bytes, then come the brush record of 7 words, the select of 4 and the
  // short rectangle of 5, which puts the record at byte 50.
  size_t rect = 18 + 7 * 2 + 4 * 2 + 5 * 2;  // the last RECTANGLE record
  // The record's size now reads 0x7FFF words, far more than remain. Loading still succeeds,
  // because the length is only found wrong during playback.
  bytes[rect] = 0xFF;
  bytes[rect + 1] = 0x7F;
  HMETAFILE broken = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
  ASSERT_NE(broken, 0);
  Canvas cv2(100, 100);
  EXPECT_FALSE(PlayMetaFile(cv2.dc(), broken));
  EXPECT_EQ(cv2.Count(kRed), 0);
  DeleteMetaFile(broken);

  // More objects than the header has room for: the extra ones are not kept.
  MetaWriter many;
  for (int i = 0; i < 3; ++i)
    many.Record(META_CREATEBRUSHINDIRECT, Cat(Cat({BS_SOLID}, MetaWriter::Colour(kBlue)), {0}));
  // With room for one object only slot 0 was filled, so this select finds nothing and the
  // rectangle is painted with the brush the DC already had. Playback still counts as successful.
  many.Record(META_SELECTOBJECT, {2});
  many.Record(META_RECTANGLE, {50, 50, 0, 0});
  many.Record(META_EOF, {});
  bytes = many.Bytes(1, false);
  HMETAFILE mf = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
  Canvas cv3(100, 100);
  EXPECT_TRUE(PlayMetaFile(cv3.dc(), mf));
  EXPECT_EQ(cv3.Count(kBlue), 0);
  DeleteMetaFile(mf);
  // A deleted handle and one that was never a metafile both make playback return FALSE.
  EXPECT_FALSE(PlayMetaFile(cv3.dc(), mf));
  EXPECT_FALSE(PlayMetaFile(0x7777, 0x7777));
}

TEST(MetaFile, StretchDibRecordDrawsItsPicture) {
  // A 2 x 2 24-bit DIB, bottom row first: red green / blue white.
  std::vector<WORD> dib = {40, 0, 2, 0, 2, 0, 1, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Pixels are stored blue, green, red, and each row of 6 bytes is padded to 8.
  const BYTE rows[16] = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
  for (int i = 0; i < 16; i += 2) dib.push_back(WORD(rows[i] | (rows[i + 1] << 8)));
  MetaWriter m;
  // rop, colour use, source height, width, y, x, destination height, width, y, x, then the DIB.
  m.Record(META_STRETCHDIB, Cat(Cat(MetaWriter::Colour(SRCCOPY), {DIB_RGB_COLORS, 2, 2, 0, 0, 40, 40, 10, 10}), dib));
  // Without a bitmap the DIB blit records paint with the brush.
  m.Record(META_DIBSTRETCHBLT, Cat(MetaWriter::Colour(BLACKNESS), {0, 0, 0, 0, 0, 10, 10, 0, 0}));
  m.Record(META_EOF, {});
  std::vector<BYTE> bytes = m.Bytes(0, false);
  HMETAFILE mf = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
  ASSERT_NE(mf, 0);
  Canvas cv(60, 60);
  ASSERT_TRUE(PlayMetaFile(cv.dc(), mf));
  // The 2 x 2 picture is stretched to 40 x 40 at (10,10), so each source pixel covers 20 x 20 and
  // these four points fall in different ones.
  EXPECT_EQ(cv.At(15, 15), kRed);
  EXPECT_EQ(cv.At(45, 15), RGB(0, 255, 0));
  EXPECT_EQ(cv.At(15, 45), kBlue);
  EXPECT_EQ(cv.At(45, 45), kWhite);
  EXPECT_EQ(cv.Count(RGB(0, 0, 0), RECT{0, 0, 10, 10}), 100);
  DeleteMetaFile(mf);
}

TEST(MetaFile, DamagedBytesNeverReadOutsideTheMetafile) {
  // Random damage to a real picture; the sanitizers catch any stray read.
  MetaWriter m = Picture();
  std::vector<BYTE> good = m.Bytes(3, false);
  // The fixed seed makes every run damage the same bytes, so a failure can be repeated.
  std::mt19937 rng(1234);
  Canvas cv(50, 50);
  int played = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<BYTE> b = good;
    int hits = 1 + int(rng() % 6);
    // Damage starts at byte 18, past the header, so that it reaches the records instead of being
    // turned away on loading.
    for (int i = 0; i < hits; ++i) b[18 + rng() % (b.size() - 18)] = BYTE(rng());
    if (round % 4 == 0) b.resize(18 + rng() % (b.size() - 18));
    HMETAFILE mf = SetMetaFileBitsEx(UINT(b.size()), b.data());
    if (!mf) continue;
    // The result is not checked, since a damaged picture may play to the end or stop early.
    PlayMetaFile(cv.dc(), mf);
    ++played;
    DeleteMetaFile(mf);
  }
  // Only 300 of the 400 rounds keep their full length, so more than 300 means that some shortened
  // ones were loaded and played too.
  EXPECT_GT(played, 300);
  // The DC came through with its own objects.
  EXPECT_EQ(SelectObject(cv.dc(), GetStockObject(WHITE_BRUSH)), GetStockObject(WHITE_BRUSH));
}

// The same drawing, on a bitmap or recorded.
void DrawScene(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 128, 0));
  HBRUSH brush = CreateSolidBrush(kRed);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, kBlue);
  HFONT font = CreateFont(-14, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  // The old objects are kept so that the new ones can be taken out of the DC before they are
  // deleted.
  HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, brush), of = SelectObject(dc, font);
  Rectangle(dc, 5, 5, 60, 40);
  SelectObject(dc, hatch);
  Ellipse(dc, 70, 5, 120, 50);
  const POINT tri[3] = {{10, 90}, {60, 50}, {110, 90}};
  Polygon(dc, tri, 3);
  MoveTo(dc, 0, 99);
  LineTo(dc, 119, 60);
  SetTextColor(dc, RGB(0, 0, 128));
  TextOut(dc, 8, 60, "Vab", 3);
  const int dx[3] = {15, 15, 15};
  ExtTextOut(dc, 60, 60, 0, nullptr, "ABC", 3, dx);
  // The bits follow the header directly, as a 24-bit DIB needs no colour table.
  struct {
    BITMAPINFOHEADER h;
    BYTE bits[16];
  } dib{};
  dib.h.biSize = sizeof(BITMAPINFOHEADER);
  dib.h.biWidth = 2;
  dib.h.biHeight = 2;
  dib.h.biPlanes = 1;
  dib.h.biBitCount = 24;
  const BYTE px[16] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
  std::memcpy(dib.bits, px, sizeof px);
  StretchDIBits(dc, 95, 75, 20, 20, 0, 0, 2, 2, dib.bits, reinterpret_cast<BITMAPINFO*>(&dib.h), DIB_RGB_COLORS,
                SRCCOPY);
  // A blit from a bitmap, and a monochrome one in the destination's colours.
  Canvas src(10, 10, RGB(200, 100, 50));
  SetPixel(src.dc(), 2, 2, RGB(1, 2, 3));
  BitBlt(dc, 2, 42, 10, 10, src.dc(), 0, 0, SRCCOPY);
  Canvas mono(6, 6, RGB(0, 0, 0), true);
  SetPixel(mono.dc(), 1, 1, RGB(255, 255, 255));
  // Set before the blit, because white source pixels take the background colour and black ones the
  // text colour.
  SetBkColor(dc, RGB(255, 255, 0));
  StretchBlt(dc, 14, 42, 12, 12, mono.dc(), 0, 0, 6, 6, SRCCOPY);
  SelectObject(dc, op);
  SelectObject(dc, ob);
  SelectObject(dc, of);
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteObject(hatch);
  DeleteObject(font);
}

TEST(MetaFile, RecordedDrawingPlaysBackPixelForPixel) {
  Canvas direct(120, 100), played(120, 100);
  DrawScene(direct.dc());
  HDC rec = CreateMetaFile(nullptr);
  ASSERT_NE(rec, 0);
  DrawScene(rec);
  HMETAFILE mf = CloseMetaFile(rec);
  ASSERT_NE(mf, 0);
  EXPECT_FALSE(DeleteDC(rec)) << "CloseMetaFile ends the DC";
  ASSERT_TRUE(PlayMetaFile(played.dc(), mf));
  testkit::ImageDiff d = testkit::Compare(direct.Snapshot(), played.Snapshot());
  EXPECT_EQ(d.count, 0) << "first difference at " << d.first.x << "," << d.first.y;
  EXPECT_GT(played.Count(kRed), 100);
  // Blue is the first pixel of the bottom row, so it fills the lower left 10 x 10 quarter of the
  // picture stretched at (95,75).
  EXPECT_EQ(played.Count(RGB(0, 0, 255), RECT{95, 85, 105, 95}), 100);  // the DIB's blue corner
  // The pixel at (2,2) of the source, moved by the blit's target (2,42).
  EXPECT_EQ(played.At(4, 44), RGB(1, 2, 3));
  // The single white pixel of the monochrome bitmap, doubled each way, gives 2 x 2 yellow ones.
  EXPECT_EQ(played.Count(RGB(255, 255, 0), RECT{14, 42, 26, 54}), 4);

  // Its bits make the same metafile again.
  std::vector<BYTE> bits(GetMetaFileBitsEx(mf, 0, nullptr));
  ASSERT_EQ(GetMetaFileBitsEx(mf, DWORD(bits.size()), bits.data()), bits.size());
  HMETAFILE again = SetMetaFileBitsEx(DWORD(bits.size()), bits.data());
  Canvas third(120, 100);
  PlayMetaFile(third.dc(), again);
  EXPECT_EQ(testkit::Compare(direct.Snapshot(), third.Snapshot()).count, 0);
  DeleteMetaFile(mf);
  DeleteMetaFile(again);
  EXPECT_EQ(CreateMetaFile("C:\\NO\\SUCH\\PICTURE.WMF"), 0) << "a disk metafile needs its folder";
  EXPECT_EQ(CloseMetaFile(0x7777), 0);
}

}  // namespace
