// Archive extraction against archives written by `arc` and members that `nomarch`
// decodes, plus the damaged-archive paths.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "session/arc.h"
#include "session/crc.h"
#include "tests/session/arc/arcencode.h"
#include "tests/session/arc/testfiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Owns a temporary folder and removes it with its contents when it goes out of scope. A copy would
// share the folder and delete it twice, so pass it by reference.
struct TempDir {
  std::string path;
  TempDir() {
    char t[] = "/tmp/tivorxXXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string operator/(const std::string& n) const { return path + "/" + n; }
};

// A file that cannot be opened gives an empty vector, so tests that need to tell missing from
// empty call Exists.
Bytes ReadFile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& p, const Bytes& d) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
}

bool Exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// Gives the exit code alone. A shell that cannot find the command returns 127, so a missing arc
// fails the checks for 0.
int Shell(const std::string& cmd) { return WEXITSTATUS(std::system(cmd.c_str())); }

// Output of a command as bytes.
Bytes Capture(const std::string& cmd) {
  Bytes out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
  // The exit status is dropped; a command that fails shows up as output that differs from the
  // expected bytes.
  pclose(p);
  return out;
}

Bytes Text(size_t n) {
  static const char* words[] = {"conference ", "topic ",     "message ", "the ", "reply ",  "Vab ",
                                "offline ",    "reader\r\n", "and ",     "of ",  "thread ", "mail "};
  // The fixed seed makes the bytes the same on each run, and a shorter text is the start of a
  // longer one. The modulo below is used without a library distribution, whose results may differ
  // between platforms.
  std::mt19937 rng(7);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[rng() % 12];
    b.insert(b.end(), w, w + strlen(w));
  }
  // The last word may run past n and is cut here.
  b.resize(n);
  return b;
}

Bytes Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

// Runs, literal 0x90 bytes and runs of 0x90 exercise the run-length coding.
Bytes Runs() {
  Bytes b;
  // Run lengths grow from 3 to 276 (3 + 39 * 7), past the 255 that one count byte can hold. One to
  // five bytes of 0x90 follow each run, then the plain byte i.
  for (int i = 0; i < 40; ++i) {
    b.insert(b.end(), size_t(3 + i * 7), uint8_t('A' + i % 26));
    b.push_back(0x90);
    b.insert(b.end(), size_t(i % 5), 0x90);
    b.push_back(uint8_t(i));
  }
  // 700 needs three counted runs: 255, 255 and 190.
  b.insert(b.end(), 700, 'Z');
  return b;
}

// Letters of very uneven frequency and no runs: squeezing wins over packing.
Bytes Skewed(size_t n) {
  std::mt19937 rng(1);
  const char* alphabet = "aaaaaaaabbbbccdeeeeeeffg";
  Bytes b;
  while (b.size() < n) {
    uint8_t c = uint8_t(alphabet[rng() % 24]);
    // A letter equal to the one before is drawn again, so no two neighbours match and run-length
    // coding gains nothing. The alphabet still favours 'a' with 8 of 24 places against 1 for 'd'.
    if (!b.empty() && b.back() == c) continue;
    b.push_back(c);
  }
  return b;
}

// Puts the test file functions in place for the extraction code and takes them out again. Tests
// that extract by path need this fixture.
class ArcTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTransferFiles(testfiles::Files()); }
  void TearDown() override { SetTransferFiles(nullptr); }
  TempDir dir;
};

// Extracts through the file path and checks bytes, result and the member's date.
void ExpectExtracts(const std::string& archive, const std::string& out, const Bytes& original) {
  // A failed ASSERT leaves this helper but not the calling test, which goes on with its next case.
  ASSERT_EQ(ExtractArc(0, archive.c_str(), out.c_str()), 1) << "error " << GetArcError();
  EXPECT_EQ(ReadFile(out), original);
  Bytes a = ReadFile(archive);
  ARCHEADER h{};
  ASSERT_EQ(ParseArcHeader(a.data(), DWORD(a.size()), &h), 1);
  DWORD size;
  WORD d, t;
  BOOL fDir;
  // The file's time is turned back into DOS words, so the comparison works at the 2-second step
  // that the header stores.
  ASSERT_TRUE(testfiles::FindFile(out.c_str(), &size, &d, &t, &fDir));
  EXPECT_EQ(d, h.wDate);
  EXPECT_EQ(t, h.wTime);
}

TEST(ArcCrc, MatchesCheckValue) {
  // The array also holds a NUL, so the length is given as 9 and not as sizeof.
  const BYTE s[] = "123456789";
  EXPECT_EQ(UpdateArcCrc(0, s, 9), 0xBB3D);
}

TEST_F(ArcTest, ExtractsEveryMethodArcWrites) {
  struct Case {
    const char* name;
    Bytes data;
    const char* flags;
    // arc picks the method itself, so each data set is shaped to make one method win: random bytes
    // are stored, long runs packed, uneven letters squeezed. The "q" flag asks for squashing.
    int method;
  } cases[] = {
      {"stored.bin", Random(2000, 3), "", 2},
      {"packed.txt",
       [] {
         Bytes b(250, 'A');
         b.push_back(0x90);
         b.insert(b.end(), 250, 'B');
         b.insert(b.end(), {'x', 'y', 'z'});
         b.insert(b.end(), 250, 'C');
         return b;
       }(),
       "", 3},
      {"squeezed.txt", Skewed(3000), "", 4},
      {"crunched.txt", Text(9000), "", 8},
      // Long enough to fill the code table and make arc clear it (arc wants 8.3 names).
      {"bigcrun.dat",
       [] {
         // The text fills the table, and the random bytes after it fit those codes badly; the
         // final text has to decode after the clearing.
         Bytes b = Text(200000);
         Bytes r = Random(120000, 5);
         b.insert(b.end(), r.begin(), r.end());
         Bytes t = Text(100000);
         b.insert(b.end(), t.begin(), t.end());
         return b;
       }(),
       "", 8},
      {"squashed.txt", Text(150000), "q", 9},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The index in the table makes the archive name, m0.arc and so on. The stem is declared before
    // the archive path because that path uses it.
    std::string src = dir / c.name, stem = "m" + std::to_string(&c - cases) + ".arc", archive = dir / stem;
    WriteFile(src, c.data);
    // The command changes to the folder first, so that arc gets plain names without a path.
    ASSERT_EQ(Shell("cd '" + dir.path + "' && arc a" + c.flags + " " + stem + " " + c.name + " >/dev/null"), 0);
    Bytes a = ReadFile(archive);
    ARCHEADER h{};
    ASSERT_EQ(ParseArcHeader(a.data(), DWORD(a.size()), &h), 1);
    ASSERT_EQ(h.bMethod, c.method) << "arc chose another method; the case no longer covers it";
    EXPECT_EQ(h.dwOrigSize, c.data.size());
    ExpectExtracts(archive, dir / "out", c.data);
  }
}

TEST_F(ArcTest, DecodesMembersOfTheOldMethodsThatNomarchAccepts) {
  // The 30000 random bytes bring in more new pairs than a table of 4096 codes can take. The "full"
  // cases therefore go on decoding after the table has stopped growing.
  Bytes big = Text(60000);
  Bytes rnd = Random(30000, 9);
  big.insert(big.end(), rnd.begin(), rnd.end());
  struct Case {
    const char* name;
    int method;
    Bytes data;
  } cases[] = {
      {"packed", 3, Runs()},       {"crunch5", 5, Text(5000)}, {"crunch5full", 5, big},   {"crunch6", 6, Runs()},
      {"crunch7", 7, Text(20000)}, {"crunch7full", 7, big},    {"stored1", 1, Text(300)}, {"single", 5, Bytes{'x'}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes packed;
    // Method 5 is LZW alone. Methods 6 and 7 run the run-length coding first and differ in the
    // hash that assigns the codes.
    switch (c.method) {
      case 1:
        packed = c.data;
        break;
      case 3:
        packed = arcenc::Rle(c.data);
        break;
      case 5:
        packed = arcenc::OldLzw(c.data, false);
        break;
      case 6:
        packed = arcenc::OldLzw(arcenc::Rle(c.data), false);
        break;
      case 7:
        packed = arcenc::OldLzw(arcenc::Rle(c.data), true);
        break;
    }
    std::string archive = dir / (std::string(c.name) + ".arc");
    WriteFile(archive, arcenc::Archive(uint8_t(c.method), packed, c.data));
    // The encoder is only trusted where independent decoders agree (nomarch has
    // no method 7).
    Bytes printed = Capture("arc p '" + archive + "' 2>/dev/null");
    // The byte is dropped when the output is exactly one longer, so other differences in length
    // still fail the comparison.
    if (printed.size() == c.data.size() + 1) printed.pop_back();  // arc ends with a form feed
    ASSERT_EQ(printed, c.data);
    if (c.method != 7) {
      ASSERT_EQ(Capture("nomarch -p '" + archive + "' 2>/dev/null"), c.data);
    }
    ExpectExtracts(archive, dir / "out", c.data);
  }
}

TEST_F(ArcTest, EmptyStoredMemberGivesEmptyFileWithItsDate) {
  std::string archive = dir / "empty.arc";
  // Both sizes are 0, so the end marker follows the header at once. The time 0x7BC0 is 15:30:00,
  // and the output must carry it although no data was written.
  WriteFile(archive, arcenc::Archive(1, {}, {}, 0x4A21, 0x7BC0));
  ExpectExtracts(archive, dir / "out", {});
}

TEST_F(ArcTest, FailsWithoutOutput) {
  Bytes data = Text(3000);
  Bytes good = arcenc::Archive(5, arcenc::OldLzw(data, false), data);
  Bytes badCrc = good;
  // The CRC starts at offset 23: 2 bytes of mark and method, 13 of name, 4 of packed size, 2 of
  // date and 2 of time. One changed bit is enough.
  badCrc[23] ^= 1;
  Bytes shortSize = arcenc::Archive(5, arcenc::OldLzw(data, false), data);
  // Offsets 25 to 28 hold the original size, low byte first. It now says 10 while the data unpacks
  // to 3000 bytes.
  shortSize[25] = 10, shortSize[26] = shortSize[27] = shortSize[28] = 0;
  Bytes lead = arcenc::Archive(8, {11, 0, 0, 0}, {'a'});
  // Node count 2, the first node's child points at node 5.
  Bytes tree = arcenc::Archive(4, {2, 0, 5, 0, 0xFF, 0xFF, 0xFE, 0xFF, 0xFD, 0xFF, 0x00}, {'a'});
  // The count is read low byte first: 0x01, 0x03 is 0x0301, or 769 nodes.
  Bytes nodes = arcenc::Archive(4, {0x01, 0x03, 0, 0, 0, 0}, {'a'});
  // A 9-bit code far above the next free code.
  Bytes code = arcenc::Archive(9, {'a', 0xFF, 0x03, 0, 0, 0, 0, 0, 0}, {'a', 'b'});
  struct Case {
    const char* name;
    Bytes archive;
    // The error code tells the failures apart, so a case must fail for its own reason and not just
    // return 0.
    int error;
  } cases[] = {
      {"end marker only", {0x1A, 0}, ARCERR_NOHEADER},
      {"no marker", {'P', 'K', 3, 4}, ARCERR_NOHEADER},
      {"empty file", {}, ARCERR_NOHEADER},
      {"short header", Bytes(good.begin(), good.begin() + 20), ARCERR_NOHEADER},
      {"crc mismatch", badCrc, ARCERR_CRC},
      {"more output than declared", shortSize, ARCERR_SIZE},
      {"method 8 lead byte not 12", lead, ARCERR_DAMAGED},
      {"squeeze child out of range", tree, ARCERR_DAMAGED},
      {"squeeze node count above 256", nodes, ARCERR_DAMAGED},
      {"lzw code above next free", code, ARCERR_DAMAGED},
      {"method 10", arcenc::Archive(10, data, data), ARCERR_METHOD},
      {"method 30", arcenc::Archive(30, data, data), ARCERR_METHOD},
      {"truncated data", Bytes(good.begin(), good.begin() + 200), ARCERR_TRUNCATED},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share both names, so an output file left by one failure would show up in the check
    // for its absence.
    std::string archive = dir / "bad.arc", out = dir / "out";
    WriteFile(archive, c.archive);
    EXPECT_EQ(ExtractArc(0, archive.c_str(), out.c_str()), 0);
    EXPECT_EQ(GetArcError(), c.error);
    EXPECT_FALSE(Exists(out));
    EXPECT_EQ(ReadFile(archive), c.archive) << "the archive itself is never touched";
  }
}

TEST_F(ArcTest, MissingArchiveAndUncreatableOutputFail) {
  std::string out = dir / "out";
  EXPECT_EQ(ExtractArc(0, (dir / "none.arc").c_str(), out.c_str()), 0);
  EXPECT_EQ(GetArcError(), ARCERR_OPEN);
  std::string archive = dir / "a.arc";
  // The archive is valid, which leaves the missing output folder as the cause of the error.
  WriteFile(archive, arcenc::Archive(2, {'x'}, {'x'}));
  EXPECT_EQ(ExtractArc(0, archive.c_str(), (dir / "no/such/dir/out").c_str()), 0);
  EXPECT_EQ(GetArcError(), ARCERR_CREATE);
}

TEST_F(ArcTest, IsArcFileLooksAtTheFirstByte) {
  // These two bytes are just an end marker. The file counts as an archive here although extracting
  // the same bytes gives ARCERR_NOHEADER.
  WriteFile(dir / "a", {0x1A, 0});
  WriteFile(dir / "b", {'M', 'e', 'm', 'o'});
  WriteFile(dir / "c", {});
  EXPECT_EQ(IsArcFile((dir / "a").c_str()), 1);
  EXPECT_EQ(IsArcFile((dir / "b").c_str()), 0);
  EXPECT_EQ(IsArcFile((dir / "c").c_str()), 0);
  EXPECT_EQ(IsArcFile((dir / "missing").c_str()), 0);
}

// Every truncation point and every single-bit flip of small members of each method:
// never a crash, and a success only with the original bytes.
TEST(ArcDamage, TruncatedAndFlippedArchivesNeverYieldWrongData) {
  Bytes text = Text(1500);
  // Four members are built by hand for methods 2, 3, 5 and 7. The loop below adds four that arc
  // writes, two files with each flag.
  std::vector<std::pair<Bytes, Bytes>> members = {
      {arcenc::Archive(2, text, text), text},
      {arcenc::Archive(3, arcenc::Rle(Runs()), Runs()), Runs()},
      {arcenc::Archive(5, arcenc::OldLzw(text, false), text), text},
      {arcenc::Archive(7, arcenc::OldLzw(arcenc::Rle(Runs()), true), Runs()), Runs()},
  };
  TempDir dir;
  for (const char* flags : {"", "q"}) {
    for (auto& [name, data] : {std::pair<std::string, Bytes>{"s.txt", Skewed(1200)}, {"t.txt", text}}) {
      WriteFile(dir / name, data);
      // The list grows by one each time, so the names run from d4.arc to d7.arc and arc starts a
      // new archive for each.
      std::string stem = "d" + std::to_string(members.size()) + ".arc", a = dir / stem;
      ASSERT_EQ(Shell("cd '" + dir.path + "' && arc a" + flags + " " + stem + " " + name + " >/dev/null"), 0);
      members.push_back({ReadFile(a), data});
    }
  }
  // The lambda captures nothing, so it can be passed as a plain callback; the output vector
  // arrives through the user pointer.
  auto sink = [](void* u, const BYTE* p, DWORD cb) -> BOOL {
    static_cast<Bytes*>(u)->insert(static_cast<Bytes*>(u)->end(), p, p + cb);
    return TRUE;
  };
  int nFailed = 0;
  for (auto& [archive, data] : members) {
    Bytes out;
    // The undamaged archive has to unpack first, or the failures below would prove nothing.
    ASSERT_EQ(UnpackArcBuffer(archive.data(), DWORD(archive.size()), sink, &out, nullptr), 1);
    ASSERT_EQ(out, data);
    // Cuts that take away just the 2-byte end marker are left out, because the member is still
    // whole then. The longest one tested lacks a single data byte.
    for (size_t cut = 0; cut + 2 < archive.size(); ++cut) {
      // The sink may have received data before the failure was found, so out is cleared before
      // each call and not compared here.
      out.clear();
      EXPECT_EQ(UnpackArcBuffer(archive.data(), DWORD(cut), sink, &out, nullptr), 0) << cut;
    }
    for (size_t i = 0; i < archive.size(); ++i) {
      {
        Bytes bad = archive;
        // One bit per byte is flipped, chosen by position: bit 0 in byte 0, bit 1 in byte 9.
        bad[i] ^= uint8_t(1 << (i % 8));
        out.clear();
        // A flip in the name or date may leave the data readable, so success is allowed as long as
        // the bytes are right.
        if (UnpackArcBuffer(bad.data(), DWORD(bad.size()), sink, &out, nullptr))
          EXPECT_EQ(out, data) << "flip at " << i;
        else
          ++nFailed;
      }
    }
  }
  // Guards against a loop in which no damage was ever noticed.
  EXPECT_GT(nFailed, 0);
}

}  // namespace
