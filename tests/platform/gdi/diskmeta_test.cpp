// Metafiles on disk: recorded to a file, read back, copied.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/testkit/screen_kit.h"

namespace {

TEST(DiskMetaFile, ARecordingGoesToItsFileAndComesBack) {
  char tmpl[] = "/tmp/tivor-wmf-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  setenv("TIVOR_DRIVE_C", dir.c_str(), 1);
  platform::config::Reload();
  platform::dos::ResetForTests();

  // A bad folder is reported when the recording starts, not when it is closed.
  EXPECT_EQ(CreateMetaFile("C:\\NODIR\\PIC.WMF"), 0) << "the folder must exist";
  HDC mf = CreateMetaFile("C:\\PIC.WMF");
  ASSERT_NE(mf, 0);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(mf, blue);
  Rectangle(mf, 2, 2, 12, 12);
  HMETAFILE h = CloseMetaFile(mf);
  ASSERT_NE(h, 0);
  std::ifstream in(dir + "/PIC.WMF", std::ios::binary);
  std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  // The header of a metafile takes 18 bytes, and the byte at offset 2 gives that size as 9 words
  // of two bytes.
  ASSERT_GE(bytes.size(), 18u);
  EXPECT_EQ(bytes[0], 2) << "a disk metafile's header says so";
  EXPECT_EQ(bytes[2], 9);

  HMETAFILE back = GetMetaFile("C:\\PIC.WMF");
  ASSERT_NE(back, 0);
  testkit::Canvas c(20, 20);
  ASSERT_TRUE(PlayMetaFile(c.dc(), back));
  // The rectangle covers 10 by 10 pixels, and its one-pixel outline takes one from each side,
  // which leaves 8 by 8 in blue.
  EXPECT_EQ(c.Count(RGB(0, 0, 255)), 8 * 8);
  HMETAFILE copy = CopyMetaFile(back, "C:\\COPY.WMF");
  ASSERT_NE(copy, 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/COPY.WMF"));
  // A missing file, an empty one and one with other content all give 0 rather than a handle that
  // would fail later when played.
  EXPECT_EQ(GetMetaFile("C:\\NONE.WMF"), 0);
  std::ofstream(dir + "/EMPTY.WMF");
  EXPECT_EQ(GetMetaFile("C:\\EMPTY.WMF"), 0);
  std::ofstream(dir + "/JUNK.WMF") << "not a metafile at all";
  EXPECT_EQ(GetMetaFile("C:\\JUNK.WMF"), 0);
  for (HMETAFILE m : {h, back, copy}) DeleteMetaFile(m);
  DeleteObject(blue);

  unsetenv("TIVOR_DRIVE_C");
  platform::config::Reload();
  platform::dos::ResetForTests();
  std::filesystem::remove_all(dir);
}

}  // namespace
