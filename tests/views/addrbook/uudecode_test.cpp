// The uudecoder against texts made by sharutils' uuencode, and its file output.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/msgbase/base/base_fixture.h"
#include "views/uudecode.h"

namespace {

// Checks the uudecoder against real uuencode output and against short texts written by hand.
// Uuencode runs the external tool and gives its output mail line ends; Decode finds the start of
// the data, decodes through a very small buffer and collects the flushed bytes for comparison with
// the original. The later tests go through UUDecodeToFile on a fixture drive, with disk faults
// switched on, to see when an existing file may be changed. The uuencode program must be
// installed, or the tests that call it fail.
std::string Uuencode(const std::string& data, const std::string& name) {
  // The process id in the name keeps test processes that run at the same time from overwriting
  // each other's input.
  std::string in = ::testing::TempDir() + "uu_in_" + std::to_string(::getpid());
  std::ofstream(in, std::ios::binary) << data;
  std::string cmd = "uuencode '" + in + "' '" + name + "'";
  FILE* f = popen(cmd.c_str(), "r");
  EXPECT_NE(f, nullptr);
  std::string out;
  char buf[4096];
  size_t n;
  while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  if (f) {
    EXPECT_EQ(pclose(f), 0);
  }
  std::filesystem::remove(in);
  // Mail carries CR LF line ends.
  std::string crlf;
  for (char c : out) {
    // Each LF gets a CR in front, so "end\n" becomes "end\r\n".
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

std::string Random(size_t n, unsigned seed) {
  // A fixed seed gives the same bytes in each run, so a failure can be repeated.
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = (char)(g() & 0xFF);
  return s;
}

// bytes is what came through the flush callback and r is the decoder's own report; the tests
// compare the two.
struct Decoded {
  std::string bytes;
  UURESULT r;
};

Decoded Decode(const std::string& text, BOOL fExpandLF = FALSE, LONG caret = -1) {
  Decoded d{};
  // The default caret of -1 means no caret position, so the start has to be found in the text
  // itself. A negative result ends the helper early, as it would make no valid offset for the
  // decoder.
  LONG start = FindUUDataStart(text.c_str(), caret);
  EXPECT_GE(start, 0);
  if (start < 0) return d;
  // A small buffer, so that lines meet its flushes at every offset.
  BYTE buf[UU_OUT_MIN + 3];
  UUOUT out{buf, sizeof buf, 0,
            [](UUOUT* o) {
              // The lambda captures nothing and so reaches the string through lpUser. Setting
              // cbUsed to 0 hands the buffer back empty; without it the same bytes would be
              // appended again.
              static_cast<std::string*>(o->lpUser)->append((const char*)o->lpBuf, o->cbUsed);
              o->cbUsed = 0;
              return TRUE;
            },
            &d.bytes};
  EXPECT_TRUE(UUDecodeText(text.c_str(), (DWORD)text.size(), (DWORD)start, fExpandLF, &out, &d.r));
  return d;
}

TEST(UUDecodeTest, DecodesWhatUuencodeMade) {
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"every byte value",
       [] {
         std::string s;
         // 256 leaves a remainder of 1 when divided by 3, so over the three rounds each value
         // stands once at each place of a three-byte group: 0 comes at offsets 0, 256 and 512.
         for (int i = 0; i < 256 * 3; ++i) s += (char)i;
         return s;
       }()},
      {"random binary", Random(100003, 1)},
      {"exactly 45-byte lines", Random(45 * 7, 2)},
      {"one byte", "x"},
      {"two bytes", "xy"},
      {"a line starting END", std::string("\xba\x40\x00", 3) + std::string(34, '0') + Random(50, 3)},
  };
  for (const auto& c : cases) {
    // Mail header lines stand before the data and a signature after it; neither may add a byte to
    // the result.
    std::string text = "Subject: file\r\n\r\n" + Uuencode(c.data, "out.bin") + "-- \r\nsignature\r\n";
    char name[64];
    // Starts as TRUE, so the FALSE expected below must have been written by the call.
    BOOL fAppend = TRUE;
    ASSERT_TRUE(FindUUOriginalName(text.c_str(), "title", 0, name, sizeof name, &fAppend)) << c.what;
    EXPECT_STREQ(name, "out.bin") << c.what;
    EXPECT_FALSE(fAppend);
    Decoded d = Decode(text);
    EXPECT_EQ(d.bytes, c.data) << c.what;
    EXPECT_EQ(d.r.dwBytes, c.data.size()) << c.what;
    EXPECT_TRUE(d.r.fEnd) << c.what;
  }
}

TEST(UUDecodeTest, AnEmptyFileHasNoDataButReachesTheEnd) {
  Decoded d = Decode(Uuencode("", "empty"));
  EXPECT_EQ(d.bytes, "");
  // fData and fEnd are separate answers: there was nothing to decode, yet the end line was seen.
  EXPECT_FALSE(d.r.fData);
  EXPECT_TRUE(d.r.fEnd);
}

TEST(UUDecodeTest, ATruncatedMessageIsNotComplete) {
  std::string data = Random(5000, 4);
  std::string text = Uuencode(data, "cut.bin");
  text.resize(text.size() / 2);
  // Cuts back to the last whole line, so that the text stops between two lines. Of the 5000 bytes
  // about 55 lines of 45 remain, roughly 2475 bytes.
  text.resize(text.rfind("\r\n") + 2);
  Decoded d = Decode(text);
  EXPECT_TRUE(d.r.fData);
  EXPECT_FALSE(d.r.fEnd);
  EXPECT_EQ(d.bytes, data.substr(0, d.bytes.size()));
  // Without a lower bound the prefix check above would also pass for an empty result.
  EXPECT_GT(d.bytes.size(), 1000u);
}

TEST(UUDecodeTest, SeveralPartsDecodeOneAfterTheOther) {
  // Thirty full lines of 45 bytes and one of 7, so the third part holds the short line and the
  // end.
  std::string data = Random(45 * 30 + 7, 5);
  std::string text = Uuencode(data, "parts.bin");
  // Three mails: the begin line and ten data lines, ten more, the rest.
  std::vector<std::string> lines;
  for (size_t p = 0, q; (q = text.find("\r\n", p)) != std::string::npos; p = q + 2)
    lines.push_back(text.substr(p, q - p + 2));
  // Takes the lines from a up to but not including b, so join(0, 11) is the begin line and ten
  // data lines, and the next part starts at 11.
  auto join = [&](size_t a, size_t b) {
    std::string s;
    for (size_t i = a; i < b && i < lines.size(); ++i) s += lines[i];
    return s;
  };
  std::string part1 = "Subject: parts.bin: part 1 of 3\r\n\r\n" + join(0, 11);
  std::string part2 = "BINMAIL_DATA_START\r\n" + join(11, 21);
  std::string part3 = join(21, lines.size());  // the data starts at the caret
  // The third part has no start line of its own, so caret 0 supplies the start; the line "x" adds
  // no bytes to the result.
  Decoded d1 = Decode(part1), d2 = Decode(part2), d3 = Decode("x\r\n" + part3, FALSE, 0);
  EXPECT_FALSE(d1.r.fEnd);
  EXPECT_FALSE(d2.r.fEnd);
  EXPECT_TRUE(d3.r.fEnd);
  EXPECT_EQ(d1.bytes + d2.bytes + d3.bytes, data);
}

// In "#86)C" the "#" is 35 - 32 = 3, the count of bytes. The other characters less 32 are 24, 22,
// 9 and 35, four groups of six bits which together make 0x61 0x62 0x63, "abc". A count whose
// characters are missing is filled up as if with blanks, which gives zero bytes.
TEST(UUDecodeTest, LineShapesFromTheWild) {
  struct Case {
    const char* what;
    std::string body;  // after "begin 644 f"
    std::string bytes;
    bool fEnd;
  } cases[] = {
      {"lower-case end", "#86)C\r\nend\r\n", "abc", true},
      {"upper-case END", "#86)C\r\nEND\r\n", "abc", true},
      {"binmail end", "#86)C\r\nBINMAIL_DATA_END\r\nrest\r\n", "abc", true},
      {"grave accent line, then end", "#86)C\r\n`\r\n\r\nend\r\n", "abc", true},
      {"grave accent line alone", "#86)C\r\n`\r\n", "abc", false},
      {"lost trailing blanks", "#\r\n", std::string(3, '\0'), false},
      {"blank line ends", "#86)C\r\n\r\n#86)C\r\n", "abc", false},
      {"a text line ends", "#86)C\r\nthanks, bye\r\n", "abc", false},
      {"text after a short count", "#86)C\r\n!a\r\n", "abc", false},
      {"LF line ends", "#86)C\n`\nend\n", "abc", true},
      {"a longer line than 79 characters", "_" + std::string(84, '!') + "\r\n`\r\nend\r\n",
       [] {
         std::string s;
         // "_" counts 95 - 32 = 63 bytes, which take 84 characters. Each "!" is the value 1, and
         // four of them make the bytes 04 10 41, hence 21 groups.
         for (int i = 0; i < 21; ++i) s += std::string("\x04\x10\x41", 3);
         return s;
       }(),
       true},
  };
  for (const auto& c : cases) {
    Decoded d = Decode("begin 644 f\r\n" + c.body);
    EXPECT_EQ(d.bytes, c.bytes) << c.what;
    EXPECT_EQ(d.r.dwBytes, c.bytes.size()) << c.what;
    // Only an end line counts as the end; a grave accent line alone or a line of plain text stops
    // the data but leaves fEnd FALSE.
    EXPECT_EQ(d.r.fEnd, c.fEnd) << c.what;
  }
}

TEST(UUDecodeTest, ExpandLFAddsCRsThatTheTotalDoesNotCount) {
  Decoded d = Decode(Uuencode("a\nb\n", "t.txt"), TRUE);
  EXPECT_EQ(d.bytes, "a\r\nb\r\n");
  // The file has 4 bytes and 6 come out; the total keeps to the size before the CRs were added.
  EXPECT_EQ(d.r.dwBytes, 4u);
}

TEST(UUDecodeTest, NamesAndStartsAreFoundOnlyWhereTheyBelong) {
  char name[80];
  BOOL fAppend;
  // "begin " inside a line is no header.
  EXPECT_FALSE(FindUUOriginalName("say begin 644 x\r\n", "t", 0, name, sizeof name, &fAppend));
  EXPECT_EQ(FindUUDataStart("say begin 644 x\r\n", -1), -1);
  // A caret is taken as the start even in the middle of a line, where the search alone finds
  // nothing.
  EXPECT_EQ(FindUUDataStart("say begin 644 x\r\n", 4), 4);
  ASSERT_TRUE(FindUUOriginalName("x\nbegin 600  my file:x\r\n", "t", 0, name, sizeof name, &fAppend));
  // Blanks before the name are skipped and the next blank ends it, so " my file:x" gives "my".
  EXPECT_STREQ(name, "my");
  ASSERT_TRUE(FindUUOriginalName("BINMAIL_HEADER_START\r\n", "REPORT.ZIP", 0, name, sizeof name, &fAppend));
  EXPECT_STREQ(name, "REPORT.ZIP");
  EXPECT_TRUE(fAppend);
  // There is no header here; with 'M' as the third argument the call still succeeds, takes the
  // title as the name and does not ask for appending.
  ASSERT_TRUE(FindUUOriginalName("M5 data\r\n", "T.BIN", 'M', name, sizeof name, &fAppend));
  EXPECT_STREQ(name, "T.BIN");
  EXPECT_FALSE(fAppend);
  std::string longName = "begin 644 " + std::string(100, 'n') + "\r\n";
  ASSERT_TRUE(FindUUOriginalName(longName.c_str(), "", 0, name, sizeof name, &fAppend));
  // The hundred characters are cut to UU_NAME_MAX, which is below the size of the buffer passed
  // in.
  EXPECT_EQ(std::strlen(name), (size_t)UU_NAME_MAX);
}

class UUDecodeFileTest : public tivortest::DriveTest {
 protected:
  UUDecodeFileTest() : DriveTest("tivor_uu_") {}
  int ToFile(const std::string& text, BOOL fAppend, UURESULT* r) {
    // A text without a start is decoded from offset 0, so that the call still gets a valid offset.
    LONG start = FindUUDataStart(text.c_str(), -1);
    return UUDecodeToFile(text.c_str(), (DWORD)text.size(), (DWORD)(start < 0 ? 0 : start), "C:\\OUT.BIN", fAppend,
                          FALSE, r);
  }
  std::string Out() const { return Slurp(base_ + "/c/OUT.BIN"); }
};

TEST_F(UUDecodeFileTest, AnExistingFileIsReplacedOnlyByAFinishedDecode) {
  UURESULT r;
  Put(base_ + "/c/OUT.BIN", "old contents");
  // A start line without data leaves the file alone.
  EXPECT_EQ(ToFile("begin 644 x\r\nnot data\r\n", FALSE, &r), UUD_NODATA);
  EXPECT_EQ(ToFile("begin 644 x\r\n", FALSE, &r), UUD_NODATA);
  EXPECT_EQ(Out(), "old contents");
  // A failing write or rename leaves it alone too.
  std::string data = Random(20000, 6), text = Uuencode(data, "x");
  for (auto op : {platform::faults::Op::Write, platform::faults::Op::Rename, platform::faults::Op::Create}) {
    platform::faults::Reset();
    // The first call of the chosen kind fails. Reset comes before it, so that no count is left
    // from the round before, and after it, so that the fault ends with the decode.
    platform::faults::FailNth(op, 1);
    EXPECT_NE(ToFile(text, FALSE, &r), UUD_OK);
    platform::faults::Reset();
    EXPECT_EQ(Out(), "old contents");
  }
  // The disk fills after 1000 of the 20000 bytes, in append mode. The part already written must
  // not stay behind the old contents.
  platform::faults::DiskFullAfter(1000);
  EXPECT_EQ(ToFile(text, TRUE, &r), UUD_WRITEERROR);
  platform::faults::Reset();
  EXPECT_EQ(Out(), "old contents");
  EXPECT_FALSE(Exists(base_ + "/c/UUDECODE.$$$"));
  // The same text succeeds once the faults are off, so the failures above came from the disk and
  // not from the data.
  EXPECT_EQ(ToFile(text, FALSE, &r), UUD_OK);
  EXPECT_EQ(Out(), data);
  EXPECT_TRUE(r.fEnd);
}

TEST_F(UUDecodeFileTest, AppendExtendsTheFileOrCreatesIt) {
  UURESULT r;
  // No OUT.BIN exists yet, so this append has to create it; the next one extends it.
  EXPECT_EQ(ToFile(Uuencode("first ", "x"), TRUE, &r), UUD_OK);
  EXPECT_EQ(ToFile(Uuencode("second", "x"), TRUE, &r), UUD_OK);
  EXPECT_EQ(Out(), "first second");
  // Nothing is decoded here either, but the end line was reached, so this is UUD_OK and not
  // UUD_NODATA.
  EXPECT_EQ(ToFile(Uuencode("", "x"), FALSE, &r), UUD_OK);  // an empty file is a file
  EXPECT_EQ(Out(), "");
}

}  // namespace
