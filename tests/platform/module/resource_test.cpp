// Compiled resources read back through FindResource and LoadResource, against
// bytes written out by hand from the Windows 3.1 layouts.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/module/module_internal.h"
#include "tests/platform/module/resource_ids.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Spells out an expected layout: B byte, W word, D dword, S string with its NUL,
// R raw characters.
struct Layout {
  Bytes b;
  // Keeps only the low 8 bits; W relies on that for its high byte.
  Layout& B(unsigned v) {
    b.push_back(uint8_t(v));
    return *this;
  }
  // Low byte first: 0x1234 becomes 34 12.
  Layout& W(unsigned v) { return B(v & 0xFF).B(v >> 8); }
  // Low word first: 0x80C800C0 becomes C0 00 C8 80.
  Layout& D(uint32_t v) { return W(v & 0xFFFF).W(v >> 16); }
  Layout& R(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Layout& S(const std::string& s) { return R(s).B(0); }
  // The string is built with a length, so its NULs count as characters and all n are appended.
  Layout& Z(size_t n) { return R(std::string(n, '\0')); }
  Layout& Add(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
};

std::string FixturePath(const char* name) {
  // The environment variable wins over the folder compiled in, so the tests can run against a
  // source tree that has moved.
  const char* src = getenv("TIVOR_SOURCE_DIR");
  return std::string(src ? src : TIVOR_TEST_SOURCE_DIR) + "/tests/fixtures/rc/" + name;
}

Bytes Fixture(const char* name) {
  std::string path = FixturePath(name);
  std::ifstream f(path, std::ios::binary);
  // A missing file fails the test here but does not stop it; the caller then gets no bytes.
  EXPECT_TRUE(f) << path;
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// The caller must keep from + n within b; nothing checks it.
Bytes Slice(const Bytes& b, size_t from, size_t n) { return Bytes(b.begin() + from, b.begin() + from + n); }

class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    static char name[] = "TESTPROG";
    char* argv[] = {name, nullptr};
    hInst = PlatformStart(1, argv);
    ASSERT_GE(hInst, 32);
  }
  void TearDown() override { PlatformShutdown(); }

  // The bytes of a resource, loaded, locked, copied, unlocked and freed.
  Bytes Read(HINSTANCE h, LPCSTR name, LPCSTR type) {
    HRSRC r = FindResource(h, name, type);
    // A resource that is not found reads as no bytes, so a test can compare against an empty
    // vector.
    if (!r) return {};
    HGLOBAL g = LoadResource(h, r);
    EXPECT_NE(g, 0);
    auto* p = static_cast<const uint8_t*>(LockResource(g));
    EXPECT_NE(p, nullptr);
    // The length comes from SizeofResource because the global block may be larger than the
    // resource.
    Bytes out(p, p + SizeofResource(h, r));
    UnlockResource(g);
    // FALSE is the success value of FreeResource.
    EXPECT_FALSE(FreeResource(g));
    return out;
  }
  Bytes Read(LPCSTR name, LPCSTR type) { return Read(hInst, name, type); }

  HINSTANCE hInst = 0;
};

TEST_F(Resources, DialogTemplateHasTheWin16Layout) {
  Layout want;
  // The fixed part is 13 bytes: style, a count of 6 controls and four words of position and size.
  // Menu, class and caption follow. Bit 0x40 in the style says that a point size and font name
  // come next.
  want.D(0x80C800C0).B(6).W(10).W(20).W(217).W(74).S("").S("").S("Sample").W(8).S("Helv");
  // x, y, cx, cy, id, style, class, text, creation bytes
  want.W(6).W(8).W(30).W(8).W(0xFFFF).D(0x50020000).B(0x82).S("&Name:").B(0);
  // The bytes 0x80, 0x81 and 0x82 stand for the built-in button, edit and static classes.
  want.W(40).W(6).W(60).W(12).W(6029).D(0x50810080).B(0x81).S("").B(0);
  want.W(6).W(50).W(40).W(14).W(1).D(0x50010001).B(0x80).S("OK").B(0);
  // 6002 is the value of IDC_HELP, written as (6000 + 2) in the shared header.
  want.W(50).W(50).W(40).W(14).W(6002).D(0x50000000).B(0x80).S("&Help").B(0);
  // A class without a one-byte code is stored as its name.
  want.W(100).W(6).W(50).W(10).W(6021).D(0x50800000).S("gauge").S("").B(0);
  want.W(150).W(6).W(0).W(0).W(6108).D(0x50000003).B(0x82).S("TIVOR").B(0);
  EXPECT_EQ(Read(MAKEINTRESOURCE(IDD_SAMPLE), RT_DIALOG), want.b);

  // No STYLE, CAPTION or FONT: the default popup style and no font fields.
  Layout plain;
  // Bit 0x40 is clear in this style, so the first control follows the caption directly.
  plain.D(0x80880000).B(1).W(0).W(0).W(100).W(50).S("MAINMENU").S("").S("");
  plain.W(2).W(3).W(4).W(5).W(1).D(0x50010009).B(0x80).S("A").B(0);
  EXPECT_EQ(Read("plain", RT_DIALOG), plain.b);
}

TEST_F(Resources, MenuAcceleratorsAndDataHaveTheirLayouts) {
  Layout menu;
  menu.W(0).W(0);
  // A popup has flags and text but no id; its items follow at once, up to the one with 0x80 set.
  menu.W(0x10).S("&File");
  menu.W(0).W(100).S("&Open...\tCtrl+O");
  menu.W(0).W(0).S("");              // separator
  // 0x81 is 0x80 for the last item plus 0x01 for grayed.
  menu.W(0x81).W(101).S("E&xit");    // GRAYED, last of the popup
  // 0x4088 is 0x4000 for help, 0x80 for the last item and 0x08 for checked.
  menu.W(0x4088).W(102).S("&Help");  // HELP | CHECKED, last of the bar
  EXPECT_EQ(Read("MAINMENU", RT_MENU), menu.b);

  Layout acc;
  // Each entry is five bytes here: flags, key and command id. There is no count; the flag 0x80
  // marks the end.
  acc.B(0x01).W(0x70).W(9001);  // VK_F1, VIRTKEY
  acc.B(0x00).W(0x03).W(9002);  // "^C"
  acc.B(0x1F).W('A').W(9003);   // VIRTKEY SHIFT CONTROL ALT NOINVERT
  acc.B(0x80).W('b').W(9004);   // last entry
  EXPECT_EQ(Read(MAKEINTRESOURCE(6136), RT_ACCELERATOR), acc.b);

  Layout data;
  // Numbers are words unless written as long, and the text gets no NUL of its own.
  data.W(1).W(0x1234).D(65536).R("ab").W(0xFFFF);
  EXPECT_EQ(Read(MAKEINTRESOURCE(7), RT_RCDATA), data.b);

  EXPECT_EQ(Read(MAKEINTRESOURCE(1000), "DMFDATA"), Fixture("picture.dmf"));
  // Type names match in any case, as resource names do.
  EXPECT_EQ(Read(MAKEINTRESOURCE(1000), "dmfdata"), Fixture("picture.dmf"));
  EXPECT_EQ(Read("Named", MAKEINTRESOURCE(300)), (Layout{}.R("xy").b));
  EXPECT_EQ(Read("#300", "#7"), Bytes{});  // no such pair
  // "#300" means the same as the number 300.
  EXPECT_EQ(Read("named", "#300"), (Layout{}.R("xy").b));
}

TEST_F(Resources, StringTablesAreBlocksOfSixteen) {
  Layout block1;
  // A block always holds 16 strings, each a length byte and its characters, so an empty slot is
  // one zero byte. Here slot 0, 14 empty slots and slot 15 make 16.
  block1.B(5).R("First").Z(14).B(7).R("Fifteen");
  EXPECT_EQ(Read(MAKEINTRESOURCE(1), RT_STRING), block1.b);
  Layout block2;
  block2.B(7).R("Sixteen").Z(15);
  EXPECT_EQ(Read(MAKEINTRESOURCE(2), RT_STRING), block2.b);
  Layout block438;  // 7000 / 16 + 1; 7000 is its ninth string
  // 437 * 16 = 6992, so 7000 is at index 8 with eight empty slots before it. The literal is split
  // because the e would otherwise be read as another hex digit of \xDF.
  block438.Z(8)
      .B(19)
      .R("Stra\xDF"
         "e \"quoted\"\tend")
      .Z(7);
  EXPECT_EQ(Read(MAKEINTRESOURCE(438), RT_STRING), block438.b);
}

TEST_F(Resources, LoadStringCopiesAndTruncatesAsWindows) {
  // cb counts the NUL, while len is the number of characters copied, not the full length of the
  // string.
  struct Case {
    UINT id;
    int cb;
    int len;
    std::string text;
  } cases[] = {
      {IDS_FIRST, 64, 5, "First"},
      {IDS_LAST_OF_BLOCK, 64, 7, "Fifteen"},
      {IDS_NEXT_BLOCK, 64, 7, "Sixteen"},
      {IDS_LONG, 64, 19,
       "Stra\xDF"
       "e \"quoted\"\tend"},
      {IDS_FIRST, 6, 5, "First"},  // exactly room for the NUL
      {IDS_FIRST, 5, 4, "Firs"},   // one short: cut, still terminated
      {IDS_FIRST, 1, 0, ""},
      {1, 64, 0, ""},     // an empty slot of a block that exists
      {7001, 64, 0, ""},  // an empty string
      {100, 64, 0, ""},   // a block that does not exist
  };
  for (const auto& c : cases) {
    char buf[80];
    // The filler shows a missing NUL as well as a write too far. buf is larger than the biggest
    // cb, so buf[c.cb] is always inside it.
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(LoadString(hInst, c.id, buf, c.cb), c.len) << c.id << "/" << c.cb;
    EXPECT_EQ(std::string(buf), c.text) << c.id << "/" << c.cb;
    EXPECT_EQ(buf[c.cb], 'x') << "wrote past the buffer";
  }
  char buf[8] = "keep";
  // With no room even for a NUL the buffer must stay as it was.
  EXPECT_EQ(LoadString(hInst, IDS_FIRST, buf, 0), 0);
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(LoadString(hInst, IDS_FIRST, nullptr, 10), 0);
  EXPECT_EQ(LoadString(0x7777, IDS_FIRST, buf, sizeof buf), 0);
}

TEST_F(Resources, BitmapsAreDibsWithoutTheFileHeader) {
  Bytes rgb = Fixture("rgb.bmp");
  // The first 14 bytes are the bitmap file header, which a resource does not keep.
  EXPECT_EQ(Read("RGB", RT_BITMAP), Bytes(rgb.begin() + 14, rgb.end()));
  // Bits that lay after a gap follow the colour table at once.
  Bytes gap = Fixture("gap.bmp");
  // The 48 bytes of header and colour table end at offset 62 and the bits start at 64; the two
  // bytes between are dropped.
  EXPECT_EQ(Read("GAP", RT_BITMAP), Layout{}.Add(Slice(gap, 14, 48)).Add(Slice(gap, 64, 8)).b);
}

TEST_F(Resources, IconsAndCursorsAreGroupsOverTheirImages) {
  Bytes ico = Fixture("two.ico");
  Layout group;
  group.W(0).W(1).W(2);
  // One entry is width, height, colours, a reserved byte, planes, bits per pixel, image size and
  // the id of the RT_ICON resource.
  group.B(2).B(2).B(2).B(0).W(1).W(1).D(64).W(1);
  group.B(2).B(2).B(0).B(0).W(1).W(1).D(64).W(2);  // planes and bits from the image
  EXPECT_EQ(Read("TIVOR", RT_GROUP_ICON), group.b);
  // The file has a 6-byte header and two 16-byte entries, so the images start at 38 and 38 + 64 =
  // 102.
  EXPECT_EQ(Read(MAKEINTRESOURCE(1), RT_ICON), Slice(ico, 38, 64));
  EXPECT_EQ(Read(MAKEINTRESOURCE(2), RT_ICON), Slice(ico, 102, 64));

  Bytes cur = Fixture("arrow.cur");
  Layout cgroup;
  cgroup.W(0).W(2).W(1);
  // Width and height are words here. The height 4 covers two masks of 2 rows, and 68 is the
  // 64-byte image plus 4 bytes of hot spot.
  cgroup.W(2).W(4).W(1).W(1).D(68).W(1);  // height of both masks; size with the hot spot
  EXPECT_EQ(Read(MAKEINTRESOURCE(6171), RT_GROUP_CURSOR), cgroup.b);
  // The hot spot (1, 0) moves from the file's directory to the front of the image, which starts at
  // 6 + 16 = 22.
  EXPECT_EQ(Read(MAKEINTRESOURCE(1), RT_CURSOR), Layout{}.W(1).W(0).Add(Slice(cur, 22, 64)).b);
}

TEST_F(Resources, LoadedTemplateIsAWritableGlobalBlockCountedByLoads) {
  HRSRC r = FindResource(hInst, MAKEINTRESOURCE(IDD_SAMPLE), RT_DIALOG);
  ASSERT_NE(r, 0);
  EXPECT_EQ(FindResource(hInst, MAKEINTRESOURCE(IDD_SAMPLE), RT_DIALOG), r);
  DWORD size = SizeofResource(hInst, r);
  HGLOBAL g1 = LoadResource(hInst, r);
  HGLOBAL g2 = LoadResource(hInst, r);
  ASSERT_NE(g1, 0);
  // Loading again gives the same block and one more use, not a second copy.
  EXPECT_EQ(g1, g2);
  EXPECT_GE(GlobalSize(g1), size);
  auto* p = static_cast<uint8_t*>(LockResource(g1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(GlobalLock(g1)), p);
  GlobalUnlock(g1);
  // The point size sits after the 13-byte header and three strings ("", "", "Sample").
  const size_t pointAt = 13 + 1 + 1 + 7;
  // 13 + 1 + 1 + 7 = 22, where the 7 is "Sample" with its NUL.
  ASSERT_EQ(p[pointAt], 8);
  p[pointAt] = 10;
  UnlockResource(g1);
  EXPECT_FALSE(FreeResource(g1));  // one load still holds it
  // The change made through g1 shows through g2, since both name one block.
  EXPECT_EQ(static_cast<uint8_t*>(LockResource(g2))[pointAt], 10);
  UnlockResource(g2);
  // This releases the second and last load. FALSE only means that the handle was accepted, not
  // that the block remains.
  EXPECT_FALSE(FreeResource(g2));
  EXPECT_TRUE(FreeResource(g2));  // gone now
  // A fresh load starts from the compiled bytes again.
  HGLOBAL g3 = LoadResource(hInst, r);
  EXPECT_EQ(static_cast<uint8_t*>(LockResource(g3))[pointAt], 8);
  UnlockResource(g3);
  FreeResource(g3);
}

TEST_F(Resources, AccessResourceGivesAReadOnlyFileOfTheResourceBytes) {
  Bytes want = Read(MAKEINTRESOURCE(IDD_SAMPLE), RT_DIALOG);
  ASSERT_FALSE(want.empty());
  HRSRC r = FindResource(hInst, MAKEINTRESOURCE(IDD_SAMPLE), RT_DIALOG);
  HFILE hf = AccessResource(hInst, r);
  ASSERT_NE(hf, HFILE_ERROR);
  // Eight bytes of slack, so a file that ran on past the resource would show up in the count.
  Bytes got(want.size() + 8, 0);
  UINT n = _lread(hf, got.data(), UINT(got.size()));
  ASSERT_EQ(n, want.size()) << "the resource and no more";
  got.resize(n);
  EXPECT_EQ(got, want);
  EXPECT_EQ(_lwrite(hf, "x", 1), UINT(HFILE_ERROR)) << "read-only";
  EXPECT_EQ(_llseek(hf, 2, 0), 2);
  uint8_t b = 0;
  EXPECT_EQ(_lread(hf, &b, 1), 1u);
  // Reading byte 2 after the seek shows that offsets count from the start of the resource, not of
  // the file that holds it.
  EXPECT_EQ(b, want[2]);
  EXPECT_EQ(_lclose(hf), 0);
  // Each call gives a handle of its own.
  HFILE a = AccessResource(hInst, r), c = AccessResource(hInst, r);
  EXPECT_NE(a, HFILE_ERROR);
  EXPECT_NE(a, c);
  _lclose(a);
  _lclose(c);
  EXPECT_EQ(AccessResource(hInst, 0), HFILE_ERROR);
  EXPECT_EQ(AccessResource(0x7777, r), HFILE_ERROR);
}

TEST_F(Resources, BadArgumentsGiveTheFailureValues) {
  HRSRC r = FindResource(hInst, MAKEINTRESOURCE(IDD_SAMPLE), RT_DIALOG);
  ASSERT_NE(r, 0);
  // Each row spoils one part of a lookup that works. "#" has no digits, "#99999" does not fit in
  // 16 bits and "#6184x" has a character after the number.
  struct Find {
    HINSTANCE h;
    LPCSTR name, type;
  } finds[] = {
      {0, MAKEINTRESOURCE(IDD_SAMPLE), RT_DIALOG},
      {0x7777, MAKEINTRESOURCE(IDD_SAMPLE), RT_DIALOG},
      {hInst, nullptr, RT_DIALOG},
      {hInst, MAKEINTRESOURCE(IDD_SAMPLE), nullptr},
      {hInst, MAKEINTRESOURCE(IDD_SAMPLE), RT_MENU},
      {hInst, "", RT_DIALOG},
      {hInst, "#", RT_DIALOG},
      {hInst, "#99999", RT_DIALOG},
      {hInst, "#6184x", RT_DIALOG},
      {hInst, "NOSUCH", RT_DIALOG},
  };
  for (const auto& f : finds) EXPECT_EQ(FindResource(f.h, f.name, f.type), 0);
  EXPECT_EQ(FindResource(hInst, "#6184", RT_DIALOG), r);
  // RT_DIALOG is type 5, so "#5" names the same type.
  EXPECT_EQ(FindResource(hInst, MAKEINTRESOURCE(IDD_SAMPLE), "#5"), r);
  EXPECT_EQ(LoadResource(hInst, 0), 0);
  EXPECT_EQ(LoadResource(hInst, 0x7777), 0);
  EXPECT_EQ(LoadResource(0x7777, r), 0);
  EXPECT_EQ(SizeofResource(hInst, 0), 0u);
  EXPECT_EQ(SizeofResource(0x7777, r), 0u);
  EXPECT_EQ(LockResource(0), nullptr);
  EXPECT_FALSE(UnlockResource(0));
  // TRUE is the failure value here, unlike in the calls above.
  EXPECT_TRUE(FreeResource(0));
  EXPECT_TRUE(FreeResource(0x7777));
}

TEST_F(Resources, EachModuleFindsItsOwnResources) {
  // A library built without resources has none, and says so.
  HINSTANCE hBare = LoadLibrary("TESTLIB.DLL");
  ASSERT_GE(hBare, 32) << ModuleLastError();
  char bare[8] = "keep";
  EXPECT_EQ(FindResource(hBare, MAKEINTRESOURCE(7), RT_RCDATA), 0);
  EXPECT_EQ(LoadString(hBare, IDS_FIRST, bare, sizeof bare), 0);
  // A string that is not found still empties the buffer, so the old text cannot be taken for the
  // answer.
  EXPECT_STREQ(bare, "");
  FreeLibrary(hBare);

  HINSTANCE hLib = LoadLibrary("RESLIB.DLL");
  ASSERT_GE(hLib, 32) << ModuleLastError();
  char buf[32];
  EXPECT_EQ(LoadString(hLib, 0, buf, sizeof buf), 14);
  EXPECT_STREQ(buf, "library string");
  // Both modules have a string 0; the handle alone decides which one is read.
  EXPECT_EQ(LoadString(hInst, 0, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "First");
  EXPECT_EQ(Read(hLib, MAKEINTRESOURCE(7), RT_RCDATA), (Layout{}.R("lib").b));
  HRSRC r = FindResource(hLib, MAKEINTRESOURCE(7), RT_RCDATA);
  ASSERT_NE(r, 0);
  EXPECT_EQ(LoadResource(hInst, r), 0);  // another module's resource
  HGLOBAL g = LoadResource(hLib, r);
  ASSERT_NE(g, 0);
  // Freeing the library frees what it had loaded; its handles are refused afterwards.
  FreeLibrary(hLib);
  EXPECT_EQ(SizeofResource(hLib, r), 0u);
  // TRUE because the block already went with the library.
  EXPECT_TRUE(FreeResource(g));
  EXPECT_EQ(FindResource(hLib, MAKEINTRESOURCE(7), RT_RCDATA), 0);
}

TEST_F(Resources, VersionInfoIsReadableFromTheResourceAndFromTheFile) {
  Layout want;
  // 168 is the whole block and 52 the fixed part, the 13 double words below. Lengths and key take
  // 4 + 16 = 20 bytes, so the children start at 72.
  want.W(168).W(52).S("VS_VERSION_INFO");
  want.D(0xFEEF04BD).D(0x00010000).D(0x0001000C).D(0x000000C9).D(0x0001000C).D(0);
  want.D(0x3F).D(0).D(0x00010001).D(2).D(0).D(0).D(0);
  // 57 runs from 72 to 129 and leaves out the padding after the last child, which brings the next
  // block to 132.
  want.W(57).W(0).S("StringFileInfo").Z(1);    // 72: children start on 4-byte bounds
  want.W(37).W(0).S("040904E4").Z(3);          // 92
  want.W(21).W(5).S("FileVersion").S("1.12");  // 108: the text gets its NUL
  want.Z(3);
  want.W(36).W(0).S("VarFileInfo");  // 132
  // The same pair as the key "040904E4": 0x04E4 is 1252.
  want.W(20).W(4).S("Translation").W(0x409).W(1252);
  HINSTANCE hLib = LoadLibrary("RESLIB.DLL");
  ASSERT_GE(hLib, 32) << ModuleLastError();
  EXPECT_EQ(Read(hLib, MAKEINTRESOURCE(1), MAKEINTRESOURCE(16)), want.b);
  std::string file = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "RESLIB.DLL").string();
  Bytes fromFile;
  // Reads the file by its path without a module handle and must give the same bytes as the loaded
  // resource.
  ASSERT_TRUE(platform::module::ReadVersionResource(file, fromFile));
  EXPECT_EQ(fromFile, want.b);
  FreeLibrary(hLib);
  // Files without the block, or no module at all.
  std::string bare = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "TESTLIB.DLL").string();
  EXPECT_FALSE(platform::module::ReadVersionResource(bare, fromFile));
  EXPECT_FALSE(platform::module::ReadVersionResource(FixturePath("rgb.bmp"), fromFile));
  EXPECT_FALSE(platform::module::ReadVersionResource("/nonexistent/X.DLL", fromFile));
  // It still held the block from the good read, so empty means that a failed read clears it.
  EXPECT_TRUE(fromFile.empty());
}

}  // namespace
