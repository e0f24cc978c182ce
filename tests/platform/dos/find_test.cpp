/*
 * Checks DOS directory searches over a prepared folder, C:\D. The fixture fills it with plain,
 * hidden, system and read-only files, a lower-case name and two names that DOS cannot express.
 * List() runs one search to its end and returns the names in the order found. The other tests work
 * on the search record directly, since it carries a search from _dos_findfirst to the following
 * _dos_findnext calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/dos/drive_fixture.h"
#include "win/dosfile.h"

namespace {

static_assert(sizeof(find_t) == 43, "the DOS search record is 43 bytes");

class DosFind : public DriveTest {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    for (const char* f : {"README.TXT", "A.TXT", "LONGNAM1.TXT", "NOEXT", "ABC.C", "HID.TXT", "SYS.DAT", "RO.TXT"})
      Put(C(std::string("D/") + f), f);
    Put(C("D/lower.txt"), "lower");
    Put(C("D/verylongname.txt"), "not a DOS name");
    Put(C("D/two.dots.txt"), "not a DOS name");
    std::filesystem::create_directories(C("D/SUB"));
    _dos_setfileattr("C:\\D\\HID.TXT", _A_HIDDEN);
    _dos_setfileattr("C:\\D\\SYS.DAT", _A_SYSTEM);
    _dos_setfileattr("C:\\D\\RO.TXT", _A_RDONLY);
  }

  // An ending other than DOSERR_NO_MORE_FILES is recorded as a failure, so a search that stops on
  // a bad path is not taken for an empty one.
  std::vector<std::string> List(const char* pattern, unsigned attrib) {
    std::vector<std::string> names;
    find_t f;
    unsigned rc = _dos_findfirst(pattern, attrib, &f);
    while (rc == 0) {
      names.push_back(f.name);
      rc = _dos_findnext(&f);
    }
    EXPECT_EQ(rc, unsigned(DOSERR_NO_MORE_FILES));
    return names;
  }
};

using V = std::vector<std::string>;

TEST_F(DosFind, WildcardsAndAttributes) {
  struct Case {
    const char* pattern;
    unsigned attrib;
    V names;
  } cases[] = {
      {"C:\\D\\*.*", _A_NORMAL, {"A.TXT", "ABC.C", "LONGNAM1.TXT", "LOWER.TXT", "NOEXT", "README.TXT", "RO.TXT"}},
      {"c:/d/*.*",
       _A_SUBDIR,
       {".", "..", "A.TXT", "ABC.C", "LONGNAM1.TXT", "LOWER.TXT", "NOEXT", "README.TXT", "RO.TXT", "SUB"}},
      {"C:\\D\\*.TXT",
       _A_HIDDEN | _A_SYSTEM,
       {"A.TXT", "HID.TXT", "LONGNAM1.TXT", "LOWER.TXT", "README.TXT", "RO.TXT"}},
      {"C:\\D\\*.DAT", _A_SYSTEM, {"SYS.DAT"}},
      {"C:\\D\\*.DAT", _A_NORMAL, {}},
      {"C:\\D\\?.TXT", 0, {"A.TXT"}},
      {"C:\\D\\??????.TXT", 0, {"A.TXT", "LOWER.TXT", "README.TXT", "RO.TXT"}},
      {"C:\\D\\*", 0, {"NOEXT"}},
      {"C:\\D\\*.", 0, {"NOEXT"}},
      {"C:\\D\\LONG*.*", 0, {"LONGNAM1.TXT"}},
      {"C:\\D\\*ZZZ.TXT", 0, {"A.TXT", "LONGNAM1.TXT", "LOWER.TXT", "README.TXT", "RO.TXT"}},  // after '*' is ignored
      {"C:\\D\\A?C.?", 0, {"ABC.C"}},
      {"C:\\D\\readme.txt", 0, {"README.TXT"}},
      {"C:\\D\\SUB", _A_SUBDIR, {"SUB"}},
      {"C:\\D\\SUB", 0, {}},
      {"C:\\D\\SUB\\*.*", _A_SUBDIR, {".", ".."}},
      {"C:\\*.*", _A_SUBDIR, {"D", "TIVOR", "WINDOWS"}},
  };
  for (const auto& c : cases) EXPECT_EQ(List(c.pattern, c.attrib), c.names) << c.pattern << " attrib " << c.attrib;
}

TEST_F(DosFind, RecordCarriesAttributesSizeAndTheSearch) {
  find_t f;
  ASSERT_EQ(_dos_findfirst("C:\\D\\R*.TXT", _A_HIDDEN, &f), 0u);
  EXPECT_STREQ(f.name, "README.TXT");
  // The fixture wrote the file's own name as its contents, and README.TXT has ten characters.
  EXPECT_EQ(f.size, 10);
  EXPECT_EQ(f.attrib & ~_A_ARCH, 0);
  find_t copy = f;  // a copied record goes on by itself
  ASSERT_EQ(_dos_findnext(&f), 0u);
  EXPECT_STREQ(f.name, "RO.TXT");
  EXPECT_EQ(f.attrib & _A_RDONLY, _A_RDONLY);
  EXPECT_EQ(_dos_findnext(&f), unsigned(DOSERR_NO_MORE_FILES));
  // The search in f has reached its end, yet the copy still stands at README.TXT and finds RO.TXT
  // next.
  ASSERT_EQ(_dos_findnext(&copy), 0u);
  EXPECT_STREQ(copy.name, "RO.TXT");
  ASSERT_EQ(_dos_findfirst("C:\\D\\SUB", _A_SUBDIR, &f), 0u);
  EXPECT_EQ(f.attrib, char(_A_SUBDIR));
}

TEST_F(DosFind, MissingFoldersAndEmptyResults) {
  find_t f;
  // A missing folder or a climb above the root is a path error, whereas an existing folder without
  // a match just has no more files.
  EXPECT_EQ(_dos_findfirst("C:\\NONE\\*.*", 0, &f), unsigned(DOSERR_PATH_NOT_FOUND));
  EXPECT_EQ(_dos_findfirst("C:\\D\\*.XYZ", 0, &f), unsigned(DOSERR_NO_MORE_FILES));
  EXPECT_EQ(_dos_findfirst("C:\\..\\*.*", 0, &f), unsigned(DOSERR_PATH_NOT_FOUND));
  EXPECT_EQ(_dos_findfirst("Q:\\*.*", 0, &f), unsigned(DOSERR_INVALID_DRIVE));
  EXPECT_EQ(_dos_findfirst("C:\\*.*", _A_VOLID, &f), unsigned(DOSERR_NO_MORE_FILES)) << "no label set";
}

TEST_F(DosFind, ManySearchesAtOnce) {
  std::vector<find_t> live(300);
  for (auto& f : live) ASSERT_EQ(_dos_findfirst("C:\\D\\*.TXT", 0, &f), 0u);
  // The newest searches go on; the oldest may be forgotten but fail cleanly.
  EXPECT_EQ(_dos_findnext(&live.back()), 0u);
  unsigned rc = _dos_findnext(&live.front());
  EXPECT_TRUE(rc == 0 || rc == unsigned(DOSERR_NO_MORE_FILES));
}

}  // namespace
