// Checksums, header and subpacket coding, the frame parser, and receive sessions
// played from a fixed script (names the peer offers, limits).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "session/crc.h"
#include "tests/session/arc/testfiles.h"
#include "tests/session/zmodem/harness.h"
#include "session/transfer.h"
#include "session/zmodem.h"

namespace {

using zmtest::Bytes;

// Both routines take and return a running value, so the CRC-32 is started at all ones and
// complemented by the caller, while the CRC-16 starts at 0 and is used as it comes.
TEST(ZmodemCrc, CheckValuesAndResidues) {
  const BYTE s[] = "123456789";
  EXPECT_EQ(UpdateCrc16(0, s, 9), 0x31C3);
  EXPECT_EQ(~UpdateCrc32(0xFFFFFFFFUL, s, 9), 0xCBF43926UL);
  // Appended high byte first, the CRC-16 brings the running value to 0, which is how a receiver
  // can check data and CRC in one pass.
  WORD c16 = UpdateCrc16(0, s, 9);
  BYTE t16[2] = {BYTE(c16 >> 8), BYTE(c16)};
  EXPECT_EQ(UpdateCrc16(c16, t16, 2), 0);
  // The CRC-32 is appended complemented and low byte first. The running value then ends at a fixed
  // residue instead of 0, whatever the data was.
  DWORD c32 = ~UpdateCrc32(0xFFFFFFFFUL, s, 9);
  BYTE t32[4] = {BYTE(c32), BYTE(c32 >> 8), BYTE(c32 >> 16), BYTE(c32 >> 24)};
  EXPECT_EQ(UpdateCrc32(UpdateCrc32(0xFFFFFFFFUL, s, 9), t32, 4), CRC32_RESIDUE);
  // The byte forms continue the same value.
  WORD b16 = 0;
  DWORD b32 = 0xFFFFFFFFUL;
  for (int i = 0; i < 9; ++i) b16 = UpdateCrc16Byte(b16, s[i]), b32 = UpdateCrc32Byte(b32, s[i]);
  EXPECT_EQ(b16, 0x31C3);
  EXPECT_EQ(~b32, 0xCBF43926UL);
}

TEST(ZmodemCoding, HexHeadersAreLowercaseWithXonUnlessAckOrFin) {
  BYTE out[32];
  const BYTE flags[4] = {0, 0, 0, 0x27};
  int n = ZmodemHexHeader(ZRINIT, flags, out);
  std::string s(reinterpret_cast<char*>(out), size_t(n));
  // The literal is split after \x18 because a B directly behind it would be read as a further hex
  // digit of the escape.
  ASSERT_EQ(s.substr(0, 4), std::string("**\x18"
                                        "B",
                                        4));
  // Fourteen digits follow the four lead bytes: two for the type, eight for the header bytes and
  // four for the CRC-16. Here 01 is ZRINIT and 00000027 the flags in the order given.
  std::string hex = s.substr(4, 14);
  EXPECT_EQ(hex.substr(0, 10), "0100000027");
  for (char c : hex) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << hex;
  EXPECT_EQ(s.substr(18), "\r\n\x11");
  const BYTE pos[4] = {0x10, 0x20, 0, 0};
  // For these two types the line feed must be the last byte, with no XON behind it.
  for (BYTE type : {BYTE(ZACK), BYTE(ZFIN)}) {
    n = ZmodemHexHeader(type, pos, out);
    EXPECT_EQ(out[n - 1], 0x0A) << int(type);
  }
}

// Encodes and parses back: what the send side writes the receive side reads.
struct Parsed {
  std::vector<int> types;
  std::vector<DWORD> positions;
  std::vector<Bytes> data;
  std::vector<int> ends;
};

// The callback for ZmodemParseStream. An end of 0 marks a header; any other value is the end of a
// subpacket with cb bytes. Failures come the same two ways: ZERROR or ZCAN is a type outside a
// subpacket and an end inside one.
void Collect(void* u, int type, const BYTE hdr[4], const BYTE* p, int cb, int end) {
  auto* r = static_cast<Parsed*>(u);
  if (end == 0) {
    r->types.push_back(type);
    // Header bytes are put together low byte first, so 18 11 0D 90 becomes 0x900D1118.
    r->positions.push_back(DWORD(hdr[0]) | DWORD(hdr[1]) << 8 | DWORD(hdr[2]) << 16 | DWORD(hdr[3]) << 24);
  } else {
    r->data.emplace_back(p, p + cb);
    r->ends.push_back(end);
  }
}

Parsed Parse(const Bytes& b) {
  Parsed r;
  ZmodemParseStream(b.data(), int(b.size()), Collect, &r);
  return r;
}

void Append(Bytes& b, const BYTE* p, int n) { b.insert(b.end(), p, p + n); }

TEST(ZmodemCoding, EveryByteSurvivesBothCrcKindsAndOnlyTheSetIsEscaped) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[size_t(i)] = BYTE(i);
  for (BOOL crc32 : {FALSE, TRUE}) {
    SCOPED_TRACE(crc32 ? "crc32" : "crc16");
    Bytes wire;
    BYTE buf[ZM_SUBPACKET_ROOM(1024)];
    const BYTE pos[4] = {0x18, 0x11, 0x0D, 0x90};  // header bytes that need escaping
    Append(wire, buf, ZmodemBinHeader(ZDATA, pos, crc32, ZMESC_SEND, buf));
    int n = ZmodemDataSubpacket(all.data(), 256, ZCRCW, crc32, buf);
    // Escaped data bytes: exactly the nine of the send side.
    int escapes = 0;
    // The byte after a ZDLE belongs to the same escape, so it is stepped over and each pair counts
    // once. The frame end is such a pair too, hence the one added to the nine below.
    for (int i = 0; i < n; ++i)
      if (buf[i] == ZDLE) ++escapes, ++i;
    EXPECT_GE(escapes, 9 + 1);  // the nine, the frame end, maybe CRC bytes
    for (int v : {0x0D, 0x10, 0x11, 0x13, 0x18, 0x8D, 0x90, 0x91, 0x93}) {
      bool raw = false;
      // The scan stops short of the end, where the frame end and CRC stand, and skips the second
      // half of each escape so that it stays in step with the coding.
      for (int i = 0; i + 1 < n - 6; ++i)
        if (buf[i] == ZDLE)
          ++i;
        else if (buf[i] == v)
          raw = true;
      EXPECT_FALSE(raw) << std::hex << v;
    }
    Append(wire, buf, n);
    Parsed p = Parse(wire);
    ASSERT_EQ(p.types.size(), 1u);
    EXPECT_EQ(p.types[0], ZDATA);
    EXPECT_EQ(p.positions[0], 0x900D1118UL);
    ASSERT_EQ(p.data.size(), 1u);
    EXPECT_EQ(p.data[0], all);
    EXPECT_EQ(p.ends[0], GOTCRCW);
  }
}

TEST(ZmodemCoding, ReceiverHeadersEscapeCrOnlyAfterAt) {
  BYTE out[32];
  // Type ZRPOS with bytes "@", CR, "x", CR: the CR after "@" is escaped, the other not.
  const BYTE h[4] = {'@', 0x0D, 'x', 0x0D};
  int n = ZmodemBinHeader(ZRPOS, h, FALSE, ZMESC_RECEIVE, out);
  std::string s(reinterpret_cast<char*>(out), size_t(n));
  // An escaped byte is sent as ZDLE and the byte with bit 0x40 flipped, so CR (0x0D) becomes 0x4D,
  // the letter M.
  EXPECT_NE(s.find(std::string("@\x18M", 3)), std::string::npos);
  EXPECT_NE(s.find("x\r"), std::string::npos);
  Bytes wire(out, out + n);
  Parsed p = Parse(wire);
  ASSERT_EQ(p.types.size(), 1u);
  EXPECT_EQ(p.types[0], ZRPOS);
}

TEST(ZmodemParser, RejectsDamageAndHonoursCancel) {
  BYTE buf[64];
  const BYTE zero[4] = {};
  // The header is written to buf while the end pointer is worked out, and the vector copies it
  // afterwards, so buf is free for the next header.
  Bytes good(buf, buf + ZmodemHexHeader(ZRQINIT, zero, buf));
  // These values give hex digits that are letters; with an all-zero header, the change to upper
  // case might have nothing to act on.
  const BYTE letters[4] = {0xAB, 0xCD, 0xEF, 0};
  Bytes upper(buf, buf + ZmodemHexHeader(ZRPOS, letters, buf));
  for (auto& c : upper)
    if (c >= 'a' && c <= 'f') c = BYTE(c - 'a' + 'A');
  // A header whose CRC does not match.
  Bytes flipped = good;
  // The type stands at indexes 4 and 5, so index 6 is the first digit of the first header byte. It
  // stays a valid digit, which leaves the CRC as the thing that fails.
  flipped[6] = flipped[6] == '0' ? '1' : '0';
  Bytes binFlip(buf, buf + ZmodemBinHeader(ZFIN, zero, TRUE, ZMESC_SEND, buf));
  // In a binary header the type is at index 3 and the header bytes start at 4. None of these
  // values needs an escape, so this changes the second header byte from 0 to 1.
  binFlip[5] ^= 0x01;
  Bytes cancel = {0x18, 0x18, 0x18, 0x18, 0x18, 'x'};
  Bytes subTooLong;
  Append(subTooLong, buf, ZmodemBinHeader(ZDATA, zero, FALSE, ZMESC_SEND, buf));
  Bytes big(1100, 'a');
  BYTE sub[ZM_SUBPACKET_ROOM(1100)];
  Append(subTooLong, sub, ZmodemDataSubpacket(big.data(), 1100, ZCRCW, FALSE, sub));
  // Cancel in the middle of a subpacket, and raw 0x10 bytes (ZCAN's number) as data.
  Bytes cancelInData;
  Append(cancelInData, buf, ZmodemBinHeader(ZDATA, zero, TRUE, ZMESC_SEND, buf));
  Bytes some(300, 'a');
  // Taking eight bytes off the end leaves the subpacket unfinished, so the CANs added next arrive
  // while the parser is still inside it.
  Append(cancelInData, sub, ZmodemDataSubpacket(some.data(), 300, ZCRCG, TRUE, sub) - 8);
  cancelInData.insert(cancelInData.end(), 10, 0x18);
  Bytes dle(20, 0x10);
  Bytes rawDle;
  Append(rawDle, buf, ZmodemBinHeader(ZDATA, zero, FALSE, ZMESC_SEND, buf));
  int nd = ZmodemDataSubpacket(dle.data(), 20, ZCRCW, FALSE, sub);
  // Turns each escaped 0x10 (ZDLE 0x50) back into the raw byte. The CRC covers the decoded data,
  // so it still matches and the subpacket must be accepted.
  for (int i = 0; i < nd; ++i) {
    if (i + 1 < nd && sub[i] == 0x18 && sub[i + 1] == 0x50) {
      rawDle.push_back(0x10);
      ++i;
    } else {
      rawDle.push_back(sub[i]);
    }
  }
  struct Case {
    const char* name;
    Bytes wire;
    std::vector<int> types;
    int end;  // of the first subpacket, 0 for none
  } cases[] = {
      {"cancel inside a subpacket", cancelInData, {ZDATA}, ZCAN},
      {"unescaped 0x10 is data", rawDle, {ZDATA}, GOTCRCW},
      {"good hex header", good, {ZRQINIT}, 0},
      {"upper-case hex digits", upper, {ZERROR}, 0},
      {"hex crc mismatch", flipped, {ZERROR}, 0},
      {"binary crc-32 mismatch", binFlip, {ZERROR}, 0},
      {"five CAN", cancel, {ZCAN}, 0},
      {"subpacket above 1024 bytes", subTooLong, {ZDATA}, ZERROR},
      {"noise, then a header",
       [&] {
         // The noise ends in a star, so three stars stand in a row before the ZDLE. The parser
         // must not lose the header by counting the stars from the wrong one.
         Bytes b = {'x', 0x11, 'y', 0x93, '*'};
         b.insert(b.end(), good.begin(), good.end());
         return b;
       }(),
       {ZRQINIT},
       0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p = Parse(c.wire);
    // The expected types are a prefix: what the parser reports after them, as it looks for the
    // next header in the remaining bytes, is not checked.
    ASSERT_GE(p.types.size(), c.types.size());
    for (size_t i = 0; i < c.types.size(); ++i) EXPECT_EQ(p.types[i], c.types[i]);
    if (c.end) {
      ASSERT_FALSE(p.ends.empty());
      EXPECT_EQ(p.ends[0], c.end);
      // The raw 0x10 case is the one that ends in GOTCRCW, so its data can be compared with dle
      // here.
      if (c.end == GOTCRCW) {
        EXPECT_EQ(p.data[0], dle);
      }
    }
  }
}

TEST(ZmodemText, FrameNamesAndTimes) {
  // The send flag picks the name of a subpacket end: GOTCRCE reads ZCRCE when sending, while
  // GOTCRCW keeps its name when receiving. Unknown numbers are shown in brackets.
  struct {
    int frame;
    BOOL send;
    const char* text;
  } names[] = {{ZRQINIT, FALSE, "ZRQINIT"},  {ZSTDERR, FALSE, "ZSTDERR"}, {ZNOCARRIER, FALSE, "ZNOCARRIER"},
               {ZTIMEOUT, TRUE, "ZTIMEOUT"}, {ZERROR, TRUE, "ZERROR"},    {GOTCRCW, FALSE, "GOTCRCW"},
               {GOTCRCE, TRUE, "ZCRCE"},     {42, FALSE, "ZUNKNOWN (42)"}};
  char out[64];
  for (auto& n : names) {
    ZmodemFrameText(n.frame, n.send, out, sizeof out);
    EXPECT_STREQ(out, n.text);
  }
  // The text shows one second more than it is given, so 0 reads as 1 sec. and 59 as a full minute.
  // When no seconds are left over, the space after "min." remains.
  struct {
    DWORD secs;
    const char* text;
  } times[] = {{0, "1 sec."},         {58, "59 sec."},  {59, "1 min. "},
               {60, "1 min. 1 sec."}, {119, "2 min. "}, {130, "2 min. 11 sec."}};
  for (auto& t : times) {
    FormatTransferTime(t.secs, out, sizeof out);
    EXPECT_STREQ(out, t.text) << t.secs;
  }
}

// A scripted sender: each turn of the script arrives once the receiver has written
// its answer to the turn before, as from a peer that waits for its prompt.
struct ScriptLine {
  std::vector<Bytes> turns;
  // The turn being read, and how many of its bytes have been handed out.
  size_t turn = 0, pos = 0;
  // Set by any write and cleared when a turn comes up, so a write made while the turn is still
  // being read counts as its answer.
  bool answered = true;
  Bytes out;
  ZMPORT port{};
  // The first turn can be read at once. Clearing answered holds back the second until the receiver
  // has written something.
  void Load(std::vector<Bytes> t) {
    turns = std::move(t);
    turn = pos = 0;
    answered = false;
    out.clear();
    given.clear();
  }
  ScriptLine() {
    port.lpUser = this;
    port.Read = [](void* u, BYTE* b, int cb, DWORD) -> int {
      auto* l = static_cast<ScriptLine*>(u);
      // Moving on clears answered, so one call advances by one turn at most, and an empty turn
      // needs an answer of its own.
      while (l->turn < l->turns.size() && l->pos >= l->turns[l->turn].size() && l->answered) {
        ++l->turn, l->pos = 0;
        l->answered = false;
      }
      // Returning 0 stands for a read that timed out. It comes back at once, without waiting for
      // the time the caller allowed.
      if (l->turn >= l->turns.size() || l->pos >= l->turns[l->turn].size()) return 0;
      size_t n = std::min(size_t(cb), l->turns[l->turn].size() - l->pos);
      std::memcpy(b, l->turns[l->turn].data() + l->pos, n);
      l->pos += n;
      return int(n);
    };
    port.Write = [](void* u, const BYTE* b, int cb) -> BOOL {
      auto* l = static_cast<ScriptLine*>(u);
      l->out.insert(l->out.end(), b, b + cb);
      l->answered = true;
      return TRUE;
    };
    // Drops what is left of the current turn. Later turns have not arrived yet from the receiver's
    // point of view, so they stay.
    port.ClearInbound = [](void* u) {
      auto* l = static_cast<ScriptLine*>(u);
      if (l->turn < l->turns.size()) l->pos = l->turns[l->turn].size();
    };
    port.ClearOutbound = [](void*) {};
    port.IsCarrier = [](void*) -> BOOL { return TRUE; };
    // Bytes given back are kept apart and Read does not hand them out again, so they show what the
    // session leaves to whoever reads next.
    port.Unread = [](void* u, const BYTE* b, int cb) {
      auto* l = static_cast<ScriptLine*>(u);
      l->given.insert(l->given.end(), b, b + cb);
    };
  }
  bool Sent(const BYTE* p, int n) const { return std::search(out.begin(), out.end(), p, p + n) != out.end(); }
  // What the next reader of the line gets: the bytes given back, then the rest.
  Bytes given;
  // Bytes given back come first because they were read before the rest. The current turn then
  // counts from pos on, and later turns count whole, even if they were never released.
  Bytes Rest() const {
    Bytes r = given;
    for (size_t t = turn; t < turns.size(); ++t)
      r.insert(r.end(), turns[t].begin() + long(t == turn ? std::min(pos, turns[t].size()) : 0), turns[t].end());
    return r;
  }
};

// The port lookup is a lambda without captures, so it reaches the line of the running test through
// this pointer. SetUp sets it, and TearDown removes the lookup before the line is destroyed.
ScriptLine* scriptNow = nullptr;

// Turns: ZFILE with its information, then the data and ZEOF, then ZFIN and "OO".
std::vector<Bytes> OneFileSession(const std::string& name, const Bytes& data, DWORD mtime = 0) {
  Bytes w, first;
  BYTE buf[ZM_SUBPACKET_ROOM(1024)];
  BYTE h[4] = {};
  Append(w, buf, ZmodemBinHeader(ZFILE, h, TRUE, ZMESC_SEND, buf));
  char info[600];
  // The name, a NUL, the size in decimal, the time in octal and another NUL. The count includes
  // both NULs: report.txt with 4 bytes of data gives 11 + 3 + 1 = 15. The whole must stay under
  // 600 bytes, since snprintf returns the full length even when it cuts the text.
  int n = std::snprintf(info, sizeof info, "%s%c%zu %o%c", name.c_str(), 0, data.size(), unsigned(mtime), 0);
  Append(first, buf, ZmodemDataSubpacket(reinterpret_cast<BYTE*>(info), n, ZCRCW, TRUE, buf));
  first.insert(first.begin(), w.begin(), w.end());
  w.clear();
  // h is still all zero here, so the data starts at position 0.
  Append(w, buf, ZmodemBinHeader(ZDATA, h, TRUE, ZMESC_SEND, buf));
  size_t at = 0;
  // The body runs at least once, so an empty file still gets a subpacket with the closing ZCRCE.
  // 3000 bytes go out as 1024, 1024 and 952, the first two ending in ZCRCG.
  do {
    size_t n1 = std::min<size_t>(1024, data.size() - at);
    BYTE end = at + n1 >= data.size() ? ZCRCE : ZCRCG;
    Append(w, buf, ZmodemDataSubpacket(data.data() + at, int(n1), end, TRUE, buf));
    at += n1;
  } while (at < data.size());
  // ZEOF carries the file size, low byte first. Two bytes are filled in, so the data must be
  // shorter than 65536 bytes.
  h[0] = BYTE(data.size());
  h[1] = BYTE(data.size() >> 8);
  Append(w, buf, ZmodemBinHeader(ZEOF, h, TRUE, ZMESC_SEND, buf));
  BYTE fin[32];
  const BYTE zero[4] = {};
  return {first, w, Bytes(fin, fin + ZmodemHexHeader(ZFIN, zero, fin)), Bytes{'O', 'O'}};
}

// Each test gets its own folder, recorder and line. The host, file, port and settings hooks are
// global, so SetUp installs them anew and TearDown takes out the first three before these members
// are gone.
class ScriptedReceive : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTransferFiles(testfiles::Files());
    // The host's callbacks go through this pointer, so it is set before the host is installed.
    zmtest::CurrentRecorder() = &rec;
    SetTransferHost(zmtest::RecordingHost());
    scriptNow = &line;
    ZmodemSetPortLookup([](int) -> const ZMPORT* { return &scriptNow->port; });
    ZMSETTINGS st{};
    std::snprintf(st.szDownloadDir, sizeof st.szDownloadDir, "%s/DL", dir.path.c_str());
    st.dwBaudRate = 19200;
    st.fConnectRun = TRUE;
    st.dwCharTimeout = 10000;
    ZmodemSetSettings(&st);
    std::system(("mkdir -p '" + dir.path + "/DL'").c_str());
  }
  void TearDown() override {
    SetTransferHost(nullptr);
    SetTransferFiles(nullptr);
    ZmodemSetPortLookup(nullptr);
  }
  // Host paths of everything under the temp dir.
  std::vector<std::string> Tree() {
    // The paths are relative and sorted, so a test can compare the whole list at once. Just plain
    // files are listed, which means an empty DL does not show.
    std::vector<std::string> v;
    FILE* p = popen(("cd '" + dir.path + "' && find . -type f | sort").c_str(), "r");
    char b[512];
    while (p && fgets(b, sizeof b, p)) v.push_back(std::string(b, strcspn(b, "\n")));
    if (p) pclose(p);
    return v;
  }
  zmtest::TempDir dir;
  zmtest::Recorder rec;
  ScriptLine line;
};

TEST_F(ScriptedReceive, OfferedNamesStayInsideTheDownloadFolder) {
  Bytes data = {'d', 'a', 't', 'a'};
  // The name is what follows the last slash, backslash or colon, put in upper case and cut to
  // eight and three characters: verylongname.text becomes VERYLONG.TEX. If nothing usable remains,
  // the file is skipped.
  struct Case {
    const char* offered;
    const char* stored;  // nullptr: skipped
  } cases[] = {
      {"report.txt", "./DL/REPORT.TXT"},
      {"../../evil.txt", "./DL/EVIL.TXT"},
      {"C:\\DOS\\COMMAND.COM", "./DL/COMMAND.COM"},
      {"a/b\\c:d.txt", "./DL/D.TXT"},
      {"verylongname.text", "./DL/VERYLONG.TEX"},
      {"..", nullptr},
      {".", nullptr},
      {"", nullptr},
      {"dir/", nullptr},
      {"x/..", nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.offered);
    std::system(("rm -rf '" + dir.path + "/DL'/* '" + dir.path + "/evil.txt'").c_str());
    auto turns = OneFileSession(c.offered, data);
    if (!c.stored) turns.erase(turns.begin() + 1);  // a skipped file gets no data
    line.Load(turns);
    // A skipped file does not fail the session; the result is 1 in both kinds of case.
    EXPECT_EQ(ZmodemReceive(0, 1, nullptr, FALSE), 1);
    std::vector<std::string> tree = Tree();
    if (c.stored) {
      ASSERT_EQ(tree, std::vector<std::string>{c.stored});
      EXPECT_EQ(zmtest::ReadFile(dir.path + "/" + c.stored), data);
    } else {
      EXPECT_TRUE(tree.empty()) << tree.size();
      // The skip is answered: the next init header is ZSKIP.
      BYTE h[4] = {};
      BYTE skip[32];
      int n = ZmodemHexHeader(ZSKIP, h, skip);
      EXPECT_TRUE(line.Sent(skip, n));
    }
  }
}

TEST_F(ScriptedReceive, ForcedNameAndDirectoryArgument) {
  Bytes data(3000, 'q');
  std::system(("mkdir -p '" + dir.path + "/OTHER'").c_str());
  // The argument may be an existing folder, which keeps the offered name, a folder and a file
  // name, which replaces it, or *.*, which leaves the default download folder in use.
  struct Case {
    std::string arg;
    const char* stored;
  } cases[] = {
      {dir.path + "/OTHER", "./OTHER/OFFERED.BIN"},
      {dir.path + "/OTHER\\FORCED.DAT", "./OTHER/FORCED.DAT"},
      {"*.*", "./DL/OFFERED.BIN"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.arg);
    std::system(("rm -rf '" + dir.path + "/DL'/* '" + dir.path + "/OTHER'/*").c_str());
    line.Load(OneFileSession("offered.bin", data));
    EXPECT_EQ(ZmodemReceive(0, 1, c.arg.c_str(), FALSE), 1);
    EXPECT_EQ(Tree(), std::vector<std::string>{c.stored});
  }
}

TEST_F(ScriptedReceive, AttentionStringIsBoundedAndFreeSpaceAnswered) {
  BYTE buf[ZM_SUBPACKET_ROOM(1024)];
  BYTE h[4] = {};
  // buf serves for both parts and for every call, since Append copies the bytes out before the
  // next encoding overwrites them.
  auto zsinit = [&](const Bytes& attn) {
    Bytes w;
    Append(w, buf, ZmodemBinHeader(ZSINIT, h, FALSE, ZMESC_SEND, buf));
    Append(w, buf, ZmodemDataSubpacket(attn.data(), int(attn.size()), ZCRCW, FALSE, buf));
    return w;
  };
  Bytes freecnt(buf, buf + ZmodemHexHeader(ZFREECNT, h, buf));
  Bytes fin(buf, buf + ZmodemHexHeader(ZFIN, h, buf));
  // 32 bytes fit the buffer; 40 do not and are answered ZNAK.
  line.Load({zsinit(Bytes(32, 'A')), zsinit(Bytes(40, 'B')), freecnt, fin, Bytes{'O', 'O'}});
  EXPECT_EQ(ZmodemReceive(0, 1, nullptr, FALSE), 1);
  // An accepted ZSINIT is answered with a ZACK whose position is 1, which tells it apart from the
  // free space reply further down.
  const BYTE one[4] = {1, 0, 0, 0};
  BYTE ack[32], nak[32];
  int na = ZmodemHexHeader(ZACK, one, ack);
  int nn = ZmodemHexHeader(ZNAK, h, nak);
  EXPECT_TRUE(line.Sent(ack, na));
  EXPECT_TRUE(line.Sent(nak, nn));
  // ZFREECNT: a ZACK with the free bytes of the download drive.
  DWORD free = testfiles::GetFreeDiskSpace((dir.path + "/DL").c_str());
  bool found = false;
  // Free space can change between the receiver's reading and this one, so any figure within 1 MiB
  // either way is taken, in steps of 4096 bytes.
  for (DWORD delta = 0; delta < 1u << 20 && !found; delta += 4096) {
    BYTE p[4];
    for (DWORD v : {free - delta, free + delta}) {
      p[0] = BYTE(v), p[1] = BYTE(v >> 8), p[2] = BYTE(v >> 16), p[3] = BYTE(v >> 24);
      int n = ZmodemHexHeader(ZACK, p, ack);
      if (line.Sent(ack, n)) found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(ScriptedReceive, OversizedFileInformationIsRefused) {
  BYTE buf[ZM_SUBPACKET_ROOM(1100)];
  BYTE h[4] = {};
  Bytes w;
  Append(w, buf, ZmodemBinHeader(ZFILE, h, TRUE, ZMESC_SEND, buf));
  // 1100 bytes is over the 1024 a subpacket may hold. The peer then goes straight to ZFIN, and the
  // session must still close normally with no file made.
  Bytes info(1100, 'n');
  Append(w, buf, ZmodemDataSubpacket(info.data(), int(info.size()), ZCRCW, TRUE, buf));
  Bytes fin(buf, buf + ZmodemHexHeader(ZFIN, h, buf));
  line.Load({w, fin, Bytes{'O', 'O'}});
  EXPECT_EQ(ZmodemReceive(0, 1, nullptr, FALSE), 1);
  EXPECT_TRUE(Tree().empty());
}

TEST_F(ScriptedReceive, SilenceEndsWithTimeoutAndTheCancelSequence) {
  ZMSETTINGS st = *ZmodemGetSettings();
  // Shorter than the 10000 from SetUp, for this test alone, since SetUp stores fresh settings for
  // the next one.
  st.dwCharTimeout = 200;
  ZmodemSetSettings(&st);
  line.Load({});
  EXPECT_EQ(ZmodemReceive(0, 1, nullptr, FALSE), 0);
  EXPECT_EQ(std::string(rec.last.szLastMessage), "Timeout");
  ASSERT_GE(line.out.size(), 20u);
  // Ten CANs followed by ten backspaces must be the last thing written.
  EXPECT_EQ(Bytes(line.out.end() - 20, line.out.end()),
            (Bytes{0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}));
  EXPECT_FALSE(rec.inTransfer);
  // One call of the hook at the start and one at the end, with fInTransfer already matching the
  // argument each time.
  EXPECT_EQ(rec.inTransferCalls, 2);
  EXPECT_TRUE(rec.flagFollowed);
  EXPECT_EQ(fInTransfer, 0);
}

}  // namespace

namespace {

// A receiver that answers the sender from what it writes: a 2048-byte buffer, with
// or without CRC-32; every window is acknowledged and measured.
struct WindowedReceiver {
  bool crc32 = true;
  // Answers waiting for the sender's next read.
  Bytes pending;
  // Set between the ZFILE header and its subpacket, so that the file information is not taken for
  // file data.
  bool afterFile = false;
  // pos counts all the file bytes received, window those since the last ZACK.
  DWORD pos = 0, window = 0, maxWindow = 0;
  int windows = 0, openEnds = 0, headersA = 0, headersC = 0;
  Bytes received;
  ZMPORT port{};

  void Queue(BYTE type, DWORD p) {
    BYTE h[4] = {BYTE(p), BYTE(p >> 8), BYTE(p >> 16), BYTE(p >> 24)};
    BYTE out[32];
    int n = ZmodemHexHeader(type, h, out);
    pending.insert(pending.end(), out, out + n);
  }
  // Each write is told apart by its first bytes, so this relies on the sender passing every header
  // and every subpacket in a write of its own.
  void OnWrite(const BYTE* b, int cb) {
    if (cb == 2 && b[0] == 'O' && b[1] == 'O') return;  // the session's last word
    if (cb >= 6 && b[0] == '*' && b[1] == '*' && b[2] == 0x18 && b[3] == 'B') {
      int type = std::stoi(std::string(reinterpret_cast<const char*>(b) + 4, 2), nullptr, 16);
      if (type == ZRQINIT) {
        // The first two bytes give the buffer size, low byte first: 00 08 is 0x0800, or 2048.
        // CANFC32 is what lets the sender choose CRC-32.
        BYTE h[4] = {0x00, 0x08, 0, BYTE(CANFDX | CANOVIO | (crc32 ? CANFC32 : 0))};
        BYTE out[32];
        int n = ZmodemHexHeader(ZRINIT, h, out);
        pending.insert(pending.end(), out, out + n);
      } else if (type == ZFIN) {
        Queue(ZFIN, 0);
      }
      return;
    }
    if (cb >= 4 && b[0] == '*' && b[1] == 0x18 && (b[2] == 'A' || b[2] == 'C')) {
      (b[2] == 'A' ? headersA : headersC)++;
      if (b[3] == ZFILE) afterFile = true;
      // This ZRINIT has no flags or buffer size, which is enough because no second file follows.
      if (b[3] == ZEOF) Queue(ZRINIT, 0);
      return;
    }
    // A subpacket: data up to ZDLE and its frame end.
    int n = 0;
    BYTE end = 0;
    for (int i = 0; i < cb; ++i) {
      // A ZDLE before h to k is the frame end, and what follows it is CRC. Any other pair is one
      // data byte, so n grows by one for it.
      if (b[i] == 0x18) {
        if (i + 1 < cb && b[i + 1] >= 'h' && b[i + 1] <= 'k') {
          end = b[i + 1];
          break;
        }
        if (!afterFile) received.push_back(BYTE(b[i + 1] ^ 0x40));
        ++i;
      } else if (!afterFile) {
        received.push_back(b[i]);
      }
      ++n;
    }
    if (afterFile) {
      afterFile = false;
      Queue(ZRPOS, 0);
      return;
    }
    pos += DWORD(n);
    window += DWORD(n);
    // ZCRCW means that the sender now waits, so the window is measured and acknowledged with the
    // total so far. Without the ZACK it would not go on.
    if (end == ZCRCW) {
      maxWindow = std::max(maxWindow, window);
      ++windows;
      window = 0;
      Queue(ZACK, pos);
    } else if (window >= 2048) {
      ++openEnds;  // the buffer is full but the sender did not wait
    }
  }
  WindowedReceiver() {
    port.lpUser = this;
    port.Read = [](void* u, BYTE* b, int cb, DWORD) -> int {
      auto* r = static_cast<WindowedReceiver*>(u);
      int n = int(std::min(size_t(cb), r->pending.size()));
      std::memcpy(b, r->pending.data(), size_t(n));
      r->pending.erase(r->pending.begin(), r->pending.begin() + n);
      return n;
    };
    port.Write = [](void* u, const BYTE* b, int cb) -> BOOL {
      static_cast<WindowedReceiver*>(u)->OnWrite(b, cb);
      return TRUE;
    };
    // Drops the answers not read yet, as clearing a real line would.
    port.ClearInbound = [](void* u) { static_cast<WindowedReceiver*>(u)->pending.clear(); };
    port.ClearOutbound = [](void*) {};
    port.IsCarrier = [](void*) -> BOOL { return TRUE; };
  }
};

WindowedReceiver* windowedNow = nullptr;

}  // namespace

TEST_F(ScriptedReceive, SenderKeepsToTheReceiversBufferWithEitherCrc) {
  Bytes data = zmtest::RandomBytes(10000, 21);
  std::string path = dir.path + "/win.bin";
  zmtest::WriteFile(path, data);
  for (bool crc32 : {true, false}) {
    SCOPED_TRACE(crc32 ? "crc-32" : "crc-16");
    WindowedReceiver r;
    r.crc32 = crc32;
    windowedNow = &r;
    // Replaces the lookup from SetUp, so the sender talks to r instead of the script. As before, a
    // global carries the pointer because the lambda has no captures.
    ZmodemSetPortLookup([](int) -> const ZMPORT* { return &windowedNow->port; });
    ASSERT_EQ(ZmodemSend(0, 1, path.c_str(), 0), 1);
    EXPECT_EQ(r.received, data);
    EXPECT_LE(r.maxWindow, 2048u);
    EXPECT_EQ(r.windows, 5);  // 10000 bytes in windows of 2048, the last one short
    EXPECT_EQ(r.openEnds, 0);
    // The binary headers must all be of the agreed kind: A with CRC-16, C with CRC-32. Hex headers
    // are not counted.
    EXPECT_EQ(crc32 ? r.headersA : r.headersC, 0);
    EXPECT_GT(crc32 ? r.headersC : r.headersA, 0);
  }
}

// After the session the service's next prompt follows at once: whatever the sender
// does about its "OO", the closing exchange leaves every byte that is not its own
// for the script's wait.
TEST_F(ScriptedReceive, ClosingExchangeGivesTheNextPromptBack) {
  BYTE fin[32];
  const BYTE zero[4] = {};
  const Bytes finHeader(fin, fin + ZmodemHexHeader(ZFIN, zero, fin));
  auto text = [](const char* t) { return Bytes(t, t + std::strlen(t)); };
  auto join = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // A repeated ZFIN and up to two O's belong to the protocol and are used up. Anything else goes
  // back, even when it was read in search of them: "Ox M:" leaves "x M:", and two stars that begin
  // no header are returned whole.
  struct Case {
    const char* name;
    std::vector<Bytes> closing;  // the turns after the sender's ZFIN
    Bytes nextReader;
  } cases[] = {
      {"OO, then the prompt", {text("OO\r\nRf: ")}, text("\r\nRf: ")},
      {"only OO", {text("OO")}, {}},
      {"the OO was lost", {text("\r\nRf: ")}, text("\r\nRf: ")},
      {"a single O", {text("Ox M:")}, text("x M:")},
      {"no OO, and the prompt starts with a star", {text("** Main: ")}, text("** Main: ")},
      {"the sender repeats its ZFIN", {finHeader, text("OOM:")}, text("M:")},
      {"a sender that did not wait", {join(finHeader, text("OOM:"))}, text("M:")},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::system(("rm -rf '" + dir.path + "/DL'/*").c_str());
    auto turns = OneFileSession("page.txt", text("page"));
    turns.pop_back();  // the "OO"
    // Here the closing turn brings its own ZFIN, so the scripted one goes too. ZFIN, OO and prompt
    // then arrive together, with no pause for an answer.
    if (std::string(c.name) == "a sender that did not wait") turns.pop_back();
    turns.insert(turns.end(), c.closing.begin(), c.closing.end());
    line.Load(turns);
    EXPECT_EQ(ZmodemReceive(0, 1, nullptr, FALSE), 1);
    // Compares the bytes given back and the bytes never read as one run, so the receiver is free
    // to stop early or to read too far and return the rest.
    EXPECT_EQ(line.Rest(), c.nextReader);
    EXPECT_EQ(zmtest::ReadFile(dir.path + "/DL/PAGE.TXT"), text("page"));
  }
}
