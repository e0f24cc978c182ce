// SZDD files: what the test encoder makes expands byte for byte, a hand-made
// file expands as the format says, and damaged files fail cleanly.
#include <random>

#include "platform/ver/szdd.h"
#include "ver_fixture.h"

namespace {

using vertest::Bytes;
using vertest::VerTest;
namespace ver = platform::ver;

// Packs made-up data with the encoder, expands it in memory and through the LZ calls on files, and
// compares the bytes. Text gives repetitive data and Random gives data that hardly packs; both
// yield the same bytes on every run, so a failure can be repeated. Hand-written files check the
// decoder without the encoder's help, and damaged copies of a good file must give the same error
// through each way in.
Bytes Text(size_t n) {
  Bytes b;
  const char* words[] = {"conference ", "topic ", "message ", "reply ", "the ", "\r\n"};
  for (size_t i = 0; b.size() < n; ++i) {
    const char* w = words[(i * 7 + i / 3) % 6];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

// The fixed seed makes the bytes repeatable; each is the low 8 bits of one generator value.
Bytes Random(size_t n, unsigned seed) {
  std::mt19937 r(seed);
  Bytes b(n);
  for (auto& c : b) c = uint8_t(r());
  return b;
}

TEST_F(VerTest, WhatTheEncoderMakesExpandsByteForByte) {
  Bytes every(512);
  // The index wraps at 256, so each value occurs twice.
  for (size_t i = 0; i < every.size(); ++i) every[i] = uint8_t(i);
  struct Case {
    const char* name;
    Bytes data;
  };
  const Case kCases[] = {
      {"empty", {}},
      {"one byte", {'x'}},
      {"text with repeats", Text(20000)},
      {"random bytes", Random(9000, 7)},
      {"blanks, as the window starts", Bytes(5000, ' ')},
      {"every byte value", every},
      {"longer than the window, repeating",
       [] {
         // Four copies of 3000 random bytes make 12000, more than the 4096-byte window. The
         // repeats lie 3000 bytes back, still within reach of a reference.
         Bytes b = Random(3000, 3);
         Bytes out;
         for (int i = 0; i < 4; ++i) out.insert(out.end(), b.begin(), b.end());
         return out;
       }()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes packed = ver::Compress(c.data, 'E');
    Bytes back;
    ASSERT_EQ(ver::Expand(packed, back), 0);
    EXPECT_EQ(back, c.data);
    // Through the Windows calls: a file on A: expanded into C:.
    Write("a/SETUP.EX_", packed);
    OFSTRUCT of{};
    HFILE src = LZOpenFile("A:\\SETUP.EX_", &of, OF_READ);
    ASSERT_GE(src, 0);
    HFILE dst = _lcreat("C:\\SETUP.EXE", 0);
    ASSERT_NE(dst, HFILE_ERROR);
    // LZCopy answers with the number of expanded bytes, which is 0 for the empty case.
    EXPECT_EQ(LZCopy(src, dst), LONG(c.data.size()));
    _lclose(dst);
    LZClose(src);
    EXPECT_EQ(Read("c/SETUP.EXE"), c.data);
  }
  EXPECT_LT(ver::Compress(Text(20000), 'E').size(), 20000u / 2) << "text packs";
}

// The reference overlaps its own output, so it must be copied one byte at a time: the 'a' at 4080
// goes to 4081, that one to 4082, and so on. A block copy would pick up blanks that were still in
// the window.
TEST_F(VerTest, AHandMadeFileExpandsAsTheFormatSays) {
  // A literal 'a', then a reference to window position 4080 (where writing
  // starts) of length 3 that reads the bytes it writes: "aaaa".
  Bytes file = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', 'T', 4, 0, 0, 0, 0x01, 'a', 0xF0, 0xF0};
  Bytes out;
  char last = 0;
  ASSERT_EQ(ver::Expand(file, out, &last), 0);
  EXPECT_EQ(out, (Bytes{'a', 'a', 'a', 'a'}));
  EXPECT_EQ(last, 'T');
  EXPECT_EQ(ver::Compress(Bytes{'a', 'a', 'a', 'a'}, 'T'), file) << "the encoder makes the same bytes";
  // A reference into the blank window before anything was written.
  Bytes blanks = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', 0, 5, 0, 0, 0, 0x00, 0x00, 0x02};
  // The window starts full of blanks, so such a reference is valid. The buffer still holds "aaaa"
  // from before, and Expand must replace it, not append.
  ASSERT_EQ(ver::Expand(blanks, out), 0);
  EXPECT_EQ(out, Bytes(5, ' '));
}

TEST_F(VerTest, DamagedFilesFailCleanly) {
  Bytes good = ver::Compress(Text(4000), 'T');
  Bytes shortData(good.begin(), good.end() - 40);
  Bytes badMode = good;
  badMode[8] = 'B';
  Bytes hugeSize = good;
  // Byte 13 is the highest byte of the stored size, so 4000 becomes 0x7F000FA0, over two thousand
  // million. It must be refused before memory is set aside for it.
  hugeSize[13] = 0x7F;
  struct Case {
    const char* name;
    Bytes data;
    int error;
  };
  const Case kCases[] = {
      {"data stops short", shortData, LZERROR_READ},
      {"header only", Bytes(good.begin(), good.begin() + 14), LZERROR_READ},
      {"unknown method", badMode, LZERROR_UNKNOWNALG},
      {"size beyond reason", hugeSize, LZERROR_BADVALUE},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    EXPECT_EQ(ver::Expand(c.data, out), c.error);
    Write("a/BROKEN.DL_", c.data);
    OFSTRUCT of{};
    EXPECT_EQ(LZOpenFile("A:\\BROKEN.DL_", &of, OF_READ), c.error);
    HFILE in = _lopen("A:\\BROKEN.DL_", OF_READ);
    HFILE outFile = _lcreat("C:\\BROKEN.DLL", 0);
    // The source was opened with plain _lopen, so LZCopy has to recognise the packed file itself
    // and report the same error.
    EXPECT_EQ(LZCopy(in, outFile), c.error);
    _lclose(in);
    _lclose(outFile);
  }
}

TEST_F(VerTest, PlainFilesReadAsTheyStandAndNamesExpand) {
  Write("a/README.TXT", Text(300));
  OFSTRUCT of{};
  HFILE h = LZOpenFile("A:\\README.TXT", &of, OF_READ);
  ASSERT_GE(h, 0);
  EXPECT_LT(h, 400) << "a plain file keeps its DOS handle";
  char buf[16];
  EXPECT_EQ(LZRead(h, buf, 10), 10);
  EXPECT_EQ(std::memcmp(buf, Text(10).data(), 10), 0);
  LZClose(h);

  Write("a/TVDM.DL_", ver::Compress(Text(100), 'L'));
  Write("a/setup.in_", ver::Compress(Text(100), 'F'));
  Write("a/NOEXT._", ver::Compress(Text(100), 0));
  struct Case {
    const char* in;
    const char* out;
  };
  // The stored character replaces the underscore, in the case of the name around it: 'F' turns
  // "setup.in_" into "setup.inf". A stored 0 drops the underscore and the bare dot.
  const Case kCases[] = {{"A:\\TVDM.DL_", "A:\\TVDM.DLL"},
                         {"A:\\setup.in_", "A:\\setup.inf"},
                         {"A:\\NOEXT._", "A:\\NOEXT"},
                         {"A:\\README.TXT", "A:\\README.TXT"}};
  for (const Case& c : kCases) {
    char name[80];
    EXPECT_EQ(GetExpandedName(c.in, name), 1);
    EXPECT_STREQ(name, c.out);
  }
  // Seeking in the expansion.
  h = LZOpenFile("A:\\TVDM.DL_", &of, OF_READ);
  // Handles for packed files start at 400, which keeps them apart from DOS handles.
  ASSERT_GE(h, 400);
  EXPECT_EQ(LZSeek(h, 50, 0), 50);
  EXPECT_EQ(LZRead(h, buf, 5), 5);
  EXPECT_EQ(std::memcmp(buf, Text(100).data() + 50, 5), 0);
  // The expansion is 100 bytes long, so 1000 is refused.
  EXPECT_EQ(LZSeek(h, 1000, 0), LZERROR_BADVALUE);
  LZClose(h);
}

}  // namespace
