// setup.inf: the normalised image and its lookups, as a table of inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "setup/setupinf.h"

namespace {

using namespace std::string_literals;

// Checks how setup.inf text becomes a normalised image and how sections, keys, fields and lines
// are looked up in it. Image calls NormaliseInfText directly and compares bytes, while the lookup
// tests go through MakeInfImage and free the result in TearDown. A section is reached as a pointer
// to its first line, which NextInfLine moves on until it returns null.
std::string Image(const std::string& text) {
  // With no output buffer the call just measures. The second call must return the same count, and
  // the 0x7F filling, found in no expected image, would show a byte it failed to write.
  DWORD cb = NormaliseInfText(text.data(), DWORD(text.size()), nullptr);
  std::string img(cb, '\x7F');
  EXPECT_EQ(NormaliseInfText(text.data(), DWORD(text.size()), img.data()), cb);
  return img;
}

TEST(SetupInf, TheImageIsNormalisedAndSizedForWhatItHolds) {
  struct Case {
    const char* text;
    // A std::string, because the images contain zero bytes that would end a C string early.
    std::string image;
  };
  const Case cases[] = {
      {"[a]\r\nk=v\r\n", "[a]\0k=v\0\0\x1A"s},
      // LF endings and no final line end: the image outgrows the file.
      {"[a]\nk=v", "[a]\0k=v\0\0\x1A"s},
      {"[a]\nk=v\n[b]\nx\n", "[a]\0k=v\0\0[b]\0x\0\0\x1A"s},
      // Blanks outside quotes vanish; inside they stay with the quotes.
      {"[a]\n  k = \"a b\" , c d\n", "[a]\0k=\"a b\",cd\0\0\x1A"s},
      // Comments go to the line end, quotes or not; comment lines leave nothing.
      {"; head\n[a]\n;x\nk=1 ; note\nj=\"p;q\"\n", "[a]\0k=1\0j=\"p\0\0\x1A"s},
      {"\n\n  \t\r\n", "\0\0\x1A"s},
      {"", "\0\0\x1A"s},
  };
  // For "[a]\nk=v", 7 bytes go in and 10 come out: 4 for the header with its zero, 4 for the line
  // with its zero, one more zero that ends the section, and the \x1A.
  for (const Case& c : cases) EXPECT_EQ(Image(c.text), c.image) << c.text;
}

class SetupInfLookup : public ::testing::Test {
 protected:
  void Load(const std::string& text) {
    img_ = MakeInfImage(text.data(), DWORD(text.size()));
    ASSERT_NE(img_, nullptr);
  }
  void TearDown() override { FreeInfImage(img_); }
  // The buffer is not initialised, so a failed lookup must still leave a terminated string in it.
  std::string Key(const char* section, const char* key, int* found = nullptr) {
    char out[128];
    int r = GetInfKey(img_, section, key, out, sizeof out);
    if (found) *found = r;
    return out;
  }
  LPSTR img_ = nullptr;
};

TEST_F(SetupInfLookup, KeysAreFoundAcrossCaseQuotesAndCommas) {
  Load(
      "[Data]\r\ndefdir = C:\\TIVOR\r\nshortname=\"Tivor\"\r\nlist=a,\"b\",c\r\neq=x=y\r\n"
      "[needed.space]\r\nminspace=1500000\r\n[empty]\r\n[dialog]\r\ncaption=\"Tivor Setup\"\r\n");
  struct Case {
    const char* section;
    const char* key;
    int found;
    const char* value;
  };
  const Case cases[] = {
      {"data", "DEFDIR", 1, "C:\\TIVOR"},
      {"DATA", "shortname", 1, "Tivor"},
      {"data", "list", 1, "a,\"b\",c"},  // an unquoted comma: the whole rest
      {"data", "eq", 1, "x=y"},
      {"data", "short", 0, ""},  // a prefix of a key is not the key
      {"data", "missing", 0, ""},
      {"empty", "x", 0, ""},
      {"nosuch", "x", 0, ""},
      {"dialog", "caption", 1, "Tivor Setup"},
  };
  for (const Case& c : cases) {
    int found = -1;
    EXPECT_EQ(Key(c.section, c.key, &found), c.value) << c.section << "." << c.key;
    EXPECT_EQ(found, c.found) << c.section << "." << c.key;
  }
  // A section without lines gives null, just as an absent one does.
  EXPECT_EQ(FindInfSection(img_, "empty"), nullptr);
  EXPECT_EQ(CountInfLines(FindInfSection(img_, "data")), 4u);

  // References split at the last ".", against the default image.
  char out[64];
  // Loading made this image the default, which GetInfReference relies on, as it takes no image. In
  // the reference below, the split at the last "." gives section needed.space and key minspace.
  EXPECT_EQ(GetDefaultInfImage(), img_);
  EXPECT_EQ(GetInfReference("needed.space.minspace", out, sizeof out), 1);
  EXPECT_STREQ(out, "1500000");
  // No dot, an empty key, an empty section, an unknown key and a label: each returns 0 and empties
  // the buffer, which still holds 1500000 from the call before.
  for (const char* text : {"Continue", "data.", ".x", "data.nokey", "&Continue Setup"}) {
    EXPECT_EQ(GetInfReference(text, out, sizeof out), 0) << text;
    EXPECT_STREQ(out, "");
  }
  // A value longer than the buffer is cut, never overrun.
  char small[4];
  // Four bytes hold three characters and the terminator, and the key still counts as found.
  EXPECT_EQ(GetInfKey(img_, "data", "defdir", small, sizeof small), 1);
  EXPECT_STREQ(small, "C:\\");
}

TEST_F(SetupInfLookup, FieldsAreSplitAtUnquotedCommas) {
  Load(
      "[files]\n1:TIVOR.EXE\n1:system\\CTL3D.DLL, system\n#extra\n"
      "[group1]\n\"Tivor Help\", \"@\\notepad.exe readme.txt\" , moricons.dll, 5 ; icon\n"
      "key = a , \"b,c\" ,, d\n");
  LPCSTR line = FindInfSection(img_, "group1");
  ASSERT_NE(line, nullptr);
  struct Case {
    int field;
    int found;
    const char* value;
  };
  // Fields count from 1. Field 0 is the key before "=", which this line lacks, so it is not found.
  const Case first[] = {{1, 1, "Tivor Help"},
                        {2, 1, "@\\notepad.exe readme.txt"},
                        {3, 1, "moricons.dll"},
                        {4, 1, "5"},
                        {5, 0, ""},
                        {0, 0, ""}};
  char out[64];
  for (const Case& c : first) {
    EXPECT_EQ(GetInfField(line, c.field, out, sizeof out), c.found) << c.field;
    EXPECT_STREQ(out, c.value) << c.field;
  }
  line = NextInfLine(line);
  ASSERT_NE(line, nullptr);
  // The empty field between two commas is found with an empty value, while field 5 beyond the end
  // is not found.
  const Case second[] = {{0, 1, "key"}, {1, 1, "a"}, {2, 1, "b,c"}, {3, 1, ""}, {4, 1, "d"}, {5, 0, ""}};
  for (const Case& c : second) {
    EXPECT_EQ(GetInfField(line, c.field, out, sizeof out), c.found) << c.field;
    EXPECT_STREQ(out, c.value) << c.field;
  }
  EXPECT_EQ(NextInfLine(line), nullptr);

  line = FindInfSection(img_, "files");
  // The "#extra" line counts like the others.
  EXPECT_EQ(CountInfLines(line), 3u);
  line = NextInfLine(line);
  EXPECT_EQ(GetInfField(line, 2, out, sizeof out), 1);
  EXPECT_STREQ(out, "system");
}

TEST_F(SetupInfLookup, DamagedFilesStayInsideTheirImage) {
  // Unterminated quotes, zero bytes, a header without "]", a lone "=".
  const std::string text("[a\n\"open=1,2\n[b]\n=\n\0k\0=v\n[", 26);
  // The length is given as 26 since the text holds zero bytes, and it reaches up to the lone "["
  // at the end.
  Load(text);
  char out[16];
  EXPECT_EQ(FindInfSection(img_, "a"), nullptr);
  LPCSTR b = FindInfSection(img_, "b");
  ASSERT_NE(b, nullptr);
  // A lone "=" has a key, though an empty one, so field 0 is found.
  EXPECT_EQ(GetInfField(b, 0, out, sizeof out), 1);
  EXPECT_STREQ(out, "");
  // The zero bytes around the k are dropped, which leaves the line "k=v".
  EXPECT_EQ(Key("b", "k"), "v");
  EXPECT_EQ(CountInfLines(b), 2u);
}

}  // namespace
