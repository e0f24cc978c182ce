// The emulator as byte scripts with expected screens: characters, attributes and the
// cursor after each script, the same whether the bytes come in one read or two.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/termemu.h"

using namespace std::string_literals;

namespace {

// Runs the terminal emulator without a window: bytes go in, and the buffer, the view and the
// requests made of the host are compared with what is expected. Screen sets up a TERMSCREEN from
// Options, points its callbacks at a Host that records them, and creates the buffer. Feed then
// passes bytes to TermWrite, and Row, Attr and Dump read back what the view holds. Two tables of
// scripts drive the parameterised tests, while the single tests set options or fields of ts
// directly to reach wrapping, history, logging, resizing and repainting.
struct Host {
  std::string answers;
  std::string log;
  std::vector<WORD> posted;
  int beeps = 0;
};

// ctx is the Host whose address Screen put in ts.host. The answer is taken by its length cb, not
// up to a zero byte.
void HostAnswer(void* ctx, LPCSTR lpsz, int cb) { static_cast<Host*>(ctx)->answers.append(lpsz, size_t(cb)); }
void HostBeep(void* ctx) { static_cast<Host*>(ctx)->beeps++; }
void HostPost(void* ctx, WORD w) { static_cast<Host*>(ctx)->posted.push_back(w); }
void HostLog(void* ctx, BYTE b) { static_cast<Host*>(ctx)->log.push_back(char(b)); }

struct Options {
  bool ansi = true;
  bool autowrap = true;
  bool newline = false;
  bool sound = false;
  bool inSession = false;
  int lines = 100;
  int rows = 24;
  int columns = 80;
  int clientCols = 0;  // 0: the line width
};

// One screen under test, with a host that records what the emulation asks for.
struct Screen {
  // Value-initialised, so the fields that the constructor does not set, such as fLogging and
  // fSendSetup, start at zero.
  TERMSCREEN ts{};
  Host host;
  explicit Screen(const Options& o = Options()) {
    // ts keeps the address of this object's host, so a Screen must stay where it was built and not
    // be copied.
    ts.host = {&host, HostAnswer, HostBeep, HostPost, HostLog};
    ts.fAnsiSetting = o.ansi;
    ts.fAutowrap = o.autowrap;
    ts.fNewline = o.newline;
    ts.fSound = o.sound;
    ts.fInSession = o.inSession;
    ts.cClientRows = o.rows;
    // The client size goes in before TermCreate, as tests read the view size and margins straight
    // after construction.
    ts.cClientCols = o.clientCols ? o.clientCols : o.columns;
    EXPECT_TRUE(TermCreate(&ts, o.columns, o.lines, MAKETERMATTR(7, 0)));
  }
  ~Screen() { TermDestroy(&ts); }
  // The length comes from the string, so a zero byte inside a script reaches the emulator too.
  void Feed(const std::string& s) { TermWrite(&ts, reinterpret_cast<const BYTE*>(s.data()), int(s.size())); }
  // View row r, trailing blanks removed.
  std::string Row(int r) const {
    // View row r is buffer line nViewTop + r. The text is cut at cColumns, not at a terminator.
    LPBYTE p = TermLineChars(&ts, ts.nViewTop + r);
    if (!p) return "<none>";
    std::string s(reinterpret_cast<const char*>(p), size_t(ts.cColumns));
    // For "ab" and blanks the last non-blank is at 1, so erasing starts at 2. On a blank row the
    // search gives npos, and npos + 1 wraps to 0, which empties the string.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  BYTE Attr(int r, int c) const {
    LPBYTE p = TermLineAttrs(&ts, ts.nViewTop + r);
    return p ? p[c] : 0xFF;
  }
  // The non-blank rows of the view as "row:text" lines, then the cursor.
  std::string Dump() const {
    std::string out;
    for (int r = 0; r < ts.cViewRows; r++) {
      std::string t = Row(r);
      if (!t.empty()) out += std::to_string(r) + ":" + t + "\n";
    }
    // The row counts from the top of the view and the column from 0, so a script that asks for
    // 5;10 and writes one character ends at "cursor 4,10".
    out += "cursor " + std::to_string(TermCursorRow(&ts)) + "," + std::to_string(ts.nCol);
    return out;
  }
};

// What must hold after any input: the cursor lies in the buffer and in the view, the view lies
// wholly in the buffer, and the margins are view rows, both inclusive, in order.
void ExpectInside(const TERMSCREEN& ts) {
  EXPECT_GE(ts.nLine, 0);
  EXPECT_LT(ts.nLine, ts.cLines);
  EXPECT_GE(ts.nCol, 0);
  EXPECT_LT(ts.nCol, ts.cColumns);
  EXPECT_GE(ts.nViewTop, 0);
  EXPECT_LE(ts.nViewTop + ts.cViewRows, ts.cLines);
  EXPECT_GE(TermCursorRow(&ts), 0);
  EXPECT_LT(TermCursorRow(&ts), ts.cViewRows);
  EXPECT_LE(ts.nTopMargin, ts.nBottomMargin);
  EXPECT_LT(ts.nBottomMargin, ts.cViewRows);
}

struct Case {
  const char* name;
  std::string input;
  std::string screen;  // Dump() after the input
  // Rows that leave this out expect the emulator to send nothing back.
  std::string answers = "";
};

// Literals are split after some hex escapes because an escape takes in every hex digit that
// follows: "\x0f" and "b" written together would be one character. Scripts with a zero byte need
// the s suffix, or they would end there. In ScrollRegionIndexScrollsOnlyTheBand the region 5;20 is
// view rows 4 to 19; an index on row 19 lifts "20" to row 18 and pushes "5" out, while "1" on row
// 0 and "21" on row 20 stay.
const Case kCases[] = {
    {"PlainText", "Hello", "0:Hello\ncursor 0,5"},
    {"CrLf", "ab\r\ncd", "0:ab\n1:cd\ncursor 1,2"},
    {"LfAloneReturnsToColumnZero", "ab\ncd", "0:ab\n1:cd\ncursor 1,2"},
    {"CrOverwrites", "abc\rX", "0:Xbc\ncursor 0,1"},
    {"BackspaceStopsAtZero", "a\b\b\bX", "0:X\ncursor 0,1"},
    {"TabToMultipleOfEight", "a\tb\tc", "0:a       b       c\ncursor 0,17"},
    {"DelAndNulNotShown", "a\x7f\x00z"s, "0:az\ncursor 0,2"},
    {"ShiftInOutIgnored",
     "a\x0e\x0f"
     "b",
     "0:ab\ncursor 0,2"},
    {"HighBytesShown", "\xc9\xcd\xbb", "0:\xc9\xcd\xbb\ncursor 0,3"},
    {"EraseViewKeepsCursor", "abc\r\ndef\x1b[2J", "cursor 1,3"},
    {"EraseViewThenHome", "abc\r\ndef\x1b[2J\x1b[H", "cursor 0,0"},
    {"EraseToEndOfView", "abc\r\ndef\r\nghi\x1b[2;2H\x1b[J", "0:abc\n1:d\ncursor 1,1"},
    {"EraseToCursorInView", "abc\r\ndef\r\nghi\x1b[2;2H\x1b[1J", "1:  f\n2:ghi\ncursor 1,1"},
    {"EraseLineToEnd", "abcdef\x1b[1;3H\x1b[K", "0:ab\ncursor 0,2"},
    {"EraseLineToCursor", "abcdef\x1b[1;3H\x1b[1K", "0:   def\ncursor 0,2"},
    {"EraseWholeLine", "abcdef\x1b[2K", "cursor 0,6"},
    {"CursorPosition", "\x1b[5;10HX", "4:         X\ncursor 4,10"},
    {"CursorPositionF", "\x1b[3;2fY", "2: Y\ncursor 2,2"},
    {"CursorPositionRowOnly", "abc\x1b[3HZ", "0:abc\n2:Z\ncursor 2,1"},
    {"ZeroPositionsCountAsOne", "\x1b[0;0HX", "0:X\ncursor 0,1"},
    {"PositionsBeyondTheViewStopAtTheEdges", "\x1b[99;999H\x1b[6n", "cursor 23,79", "\x1b[24;80R"},
    {"HugeParameterIsHeld", "\x1b[99999999999999999999;5HX", "23:    X\ncursor 23,5"},
    {"CursorUpStopsAtTop", "\x1b[3;1H\x1b[10AX", "0:X\ncursor 0,1"},
    {"CursorDownStopsAtBottom", "\x1b[50BX", "23:X\ncursor 23,1"},
    {"CursorRightStopsAtLastColumn", "\x1b[200C", "cursor 0,79"},
    {"CursorLeftStopsAtZero", "abc\x1b[9DX", "0:Xbc\ncursor 0,1"},
    {"CursorMovesDefaultToOne", "\x1b[5;5H\x1b[A\x1b[D\x1b[B\x1b[C\x1b[0CX", "4:     X\ncursor 4,6"},
    {"SaveRestoreEsc",
     "\x1b[3;4H\x1b"
     "7\x1b[10;10H\x1b"
     "8X",
     "2:   X\ncursor 2,4"},
    {"SaveRestoreCsi", "\x1b[3;4H\x1b[s\x1b[10;10H\x1b[uX", "2:   X\ncursor 2,4"},
    {"CharsetDesignatorsDropped", "\x1b(Ba\x1b)0b", "0:ab\ncursor 0,2"},
    {"IgnoredEscapes",
     "\x1b=\x1b>\x1b"
     "Ca",
     "0:a\ncursor 0,1"},
    {"EscCOnlyEndsTheSequence",
     "ab\x1b"
     "cX",
     "0:abX\ncursor 0,3"},
    {"UnknownEscapeShowsTheByte", "\x1bQ", "0:Q\ncursor 0,1"},
    {"NextLine",
     "abc\x1b"
     "Ed",
     "0:abc\n1:d\ncursor 1,1"},
    {"IndexMovesDown",
     "ab\x1b"
     "Dc",
     "0:ab\n1:  c\ncursor 1,3"},
    {"ReverseIndexAtTopScrollsDown", "top\x1bMX", "0:   X\n1:top\ncursor 0,4"},
    {"ScrollRegionIndexScrollsOnlyTheBand",
     "\x1b[1;1H1\x1b[5;1H5\x1b[20;1H20\x1b[21;1H21\x1b[5;20r\x1b[20;1H\x1b"
     "D",
     "0:1\n18:20\n20:21\ncursor 19,0"},
    {"ScrollRegionDoesNotMoveCursor", "\x1b[4;4H\x1b[2;10rX", "3:   X\ncursor 3,4"},
    {"ReverseIndexInsideBand", "\x1b[5;1Htop\x1b[7;1Hbot\x1b[5;7r\x1b[5;1H\x1bM", "5:top\ncursor 4,0"},
    {"InvertedRegionIgnored",
     "\x1b[10;5r\x1b[24;1H\x1b"
     "D\x1b"
     "DX",
     "23:X\ncursor 23,1"},
    {"OriginModeHomesToTopMargin", "\x1b[?6h\x1b[5;10r\x1b[HX", "4:X\ncursor 4,1"},
    {"OriginModeOffHomesToZero", "\x1b[?6h\x1b[5;10r\x1b[?6l\x1b[HX", "0:X\ncursor 0,1"},
    {"LongPrivateModeReadWhole", "a\x1b[?25lb\x1b[?1049hc\x1b[?7;25hd", "0:abcd\ncursor 0,4"},
    {"ModesIgnored", "a\x1b[4hb\x1b[20lc", "0:abc\ncursor 0,3"},
    {"ControlBytesBeforeAParameterIgnored", "\x1b[\r2;3HX", "1:  X\ncursor 1,3"},
    {"OtherByteInAParameterEndsTheSequence", "\x1b[2\r;3HX", "0:;3HX\ncursor 0,4"},
    {"EmptyFirstParameterIgnored", "\x1b[;5HX", "4:X\ncursor 4,1"},
    {"ManyParametersBounded", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;31mX", "0:X\ncursor 0,1"},
    {"DeviceAttributes", "\x1b[c\x1b[0c\x1b[1c", "cursor 0,0", "\x1b[?1;2c\x1b[?1;2c"},
    {"StatusReport", "\x1b[5n", "cursor 0,0", "\x1b[0n"},
    {"CursorReportFromOne", "\x1b[6n\x1b[7;12H\x1b[6n", "cursor 6,11", "\x1b[1;1R\x1b[7;12R"},
    {"AutowrapAtTheLastColumn", std::string(81, 'x'), "0:" + std::string(80, 'x') + "\n1:x\ncursor 1,1"},
    {"ScrollsAtTheBottomOfTheView",
     "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n14\r\n15\r\n"
     "16\r\n17\r\n18\r\n19\r\n20\r\n21\r\n22\r\n23\r\n24\r\n25",
     "0:2\n1:3\n2:4\n3:5\n4:6\n5:7\n6:8\n7:9\n8:10\n9:11\n10:12\n11:13\n12:14\n13:15\n14:16\n15:17\n16:18\n17:19\n"
     "18:20\n19:21\n20:22\n21:23\n22:24\n23:25\ncursor 23,2"},
    {"FormFeedClearsTheView", "old\r\nline\x0cnew", "0:new\ncursor 0,3"},
    {"FormFeedAfterPositioningClearsEverything", "a\r\nb\r\nc\x1b[1;1H\x0c", "cursor 0,0"},
    {"ZmodemPatternNotShown",
     "**\x18"
     "B00",
     "0:**B0\ncursor 0,4"},
};

// GoogleTest finds this by argument type and names the case in its messages instead of dumping the
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EmulatorTable : public ::testing::TestWithParam<Case> {};

TEST_P(EmulatorTable, ScreenAfterScript) {
  const Case& c = GetParam();
  Screen whole;
  whole.Feed(c.input);
  EXPECT_EQ(whole.Dump(), c.screen);
  EXPECT_EQ(whole.host.answers, c.answers);
  ExpectInside(whole.ts);
}

// Every split into two reads gives the same screen, attributes and answers.
TEST_P(EmulatorTable, SameScreenSplitAtEveryByte) {
  const Case& c = GetParam();
  Screen whole;
  whole.Feed(c.input);
  // k stops short of the whole length, so both parts hold at least one byte. This cuts inside each
  // escape sequence, where the state must last from one TermWrite to the next.
  for (size_t k = 1; k < c.input.size(); k++) {
    Screen split;
    split.Feed(c.input.substr(0, k));
    split.Feed(c.input.substr(k));
    // ASSERT stops at the first split that differs, as the later ones would mostly repeat the same
    // failure.
    ASSERT_EQ(split.Dump(), whole.Dump()) << "split at " << k;
    ASSERT_EQ(split.host.answers, whole.host.answers) << "split at " << k;
    // Dump holds characters only, so the attributes are compared separately, over full rows and
    // including blank cells.
    for (int r = 0; r < whole.ts.cViewRows; r++)
      ASSERT_EQ(0, memcmp(TermLineAttrs(&split.ts, split.ts.nViewTop + r),
                          TermLineAttrs(&whole.ts, whole.ts.nViewTop + r), size_t(whole.ts.cColumns)))
          << "attributes of row " << r << ", split at " << k;
  }
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, EmulatorTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(Attributes, BoldWhiteOnBlueThenReset) {
  Screen s;
  // 37 sets foreground 7 and 44 sets background 4. The third cell is never written and keeps the
  // attribute given to TermCreate.
  s.Feed("\x1b[1;37;44mA\x1b[0mB");
  EXPECT_EQ(s.Attr(0, 0), BYTE(TA_BOLD | MAKETERMATTR(7, 4)));
  EXPECT_EQ(s.Attr(0, 1), MAKETERMATTR(7, 0));
  EXPECT_EQ(s.Attr(0, 2), MAKETERMATTR(7, 0));
}

TEST(Attributes, ReverseTwiceSwapsOnce) {
  Screen s;
  // 31 and 42 give 1 on 2, and the first 7 makes that 2 on 1. A second swap would undo it, so
  // reverse has to be remembered as a state. An m without a number resets like 0.
  s.Feed("\x1b[31;42m\x1b[7m\x1b[7mA\x1b[mB");
  EXPECT_EQ(s.Attr(0, 0), MAKETERMATTR(2, 1));
  EXPECT_EQ(s.Attr(0, 1), MAKETERMATTR(7, 0));
}

TEST(Attributes, UnderlineBoldOffAndUnknownCodes) {
  Screen s;
  // 1 and 4 take effect while 5 and 99 change nothing. The later 2 removes bold and leaves
  // underline.
  s.Feed("\x1b[1;4;5;99mA\x1b[2mB");
  EXPECT_EQ(s.Attr(0, 0), BYTE(TA_BOLD | TA_UNDERLINE | MAKETERMATTR(7, 0)));
  EXPECT_EQ(s.Attr(0, 1), BYTE(TA_UNDERLINE | MAKETERMATTR(7, 0)));
}

TEST(Attributes, EraseTakesTheCurrentAttribute) {
  Screen s;
  // The cursor goes to column 1, and erasing up to it includes its own cell. Columns 0 and 1 take
  // the blue background, while the "c" in column 2 keeps its old attribute.
  s.Feed("abc\x1b[44m\x1b[1;2H\x1b[1K");
  EXPECT_EQ(s.Attr(0, 0), MAKETERMATTR(7, 4));
  EXPECT_EQ(s.Attr(0, 1), MAKETERMATTR(7, 4));
  EXPECT_EQ(s.Attr(0, 2), MAKETERMATTR(7, 0));
  s.Feed("\x1b[2J");
  EXPECT_EQ(s.Attr(5, 40), MAKETERMATTR(7, 4));
}

TEST(Attributes, NewColoursReachEveryCell) {
  Screen s;
  s.Feed("\x1b[31mred");
  // The new base replaces even a colour that the text had set for itself, here the red.
  TermSetBaseAttr(&s.ts, MAKETERMATTR(0, 7));
  EXPECT_EQ(s.Attr(0, 0), MAKETERMATTR(0, 7));
  EXPECT_EQ(s.ts.bDefAttr, MAKETERMATTR(0, 7));
}

TEST(Wrap, WithoutAutowrapTheLastCellIsOverwritten) {
  Options o;
  o.autowrap = false;
  Screen s(o);
  // The 80 characters fill columns 0 to 79. The cursor stays on 79 rather than passing the edge,
  // so the "Y" replaces the last one.
  s.Feed(std::string(80, 'x') + "Y");
  EXPECT_EQ(s.Row(0), std::string(79, 'x') + "Y");
  EXPECT_EQ(s.Row(1), "");
  EXPECT_EQ(s.ts.nCol, 79);
}

TEST(Wrap, TabAtTheEndGoesToTheNextLine) {
  Screen s;
  // From column 75 the next multiple of eight is 80, one past the last column, so the tab moves on
  // to the start of the next row.
  s.Feed(std::string(75, 'x') + "\tY");
  EXPECT_EQ(s.Row(1), "Y");
}

TEST(Buffer, FullBufferDropsTheOldestLine) {
  Options o;
  o.lines = 30;
  Screen s(o);
  for (int i = 0; i < 40; i++) s.Feed("line " + std::to_string(i) + "\r\n");
  // 30 lines kept: "line 11" .. "line 39" and the empty cursor line.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(TermLineChars(&s.ts, 0)), 7), "line 11");
  // The last view row is the empty cursor line, so the newest text is one row above it.
  EXPECT_EQ(s.Row(s.ts.cViewRows - 2), "line 39");
  EXPECT_EQ(s.ts.nLine, 29);
  EXPECT_EQ(s.ts.nViewTop, 30 - 24);
  EXPECT_EQ(s.ts.nMaxViewTop, 30 - 24);
  ExpectInside(s.ts);
}

TEST(Buffer, BufferSmallerThanTheWindowKeepsTheViewInside) {
  Options o;
  o.lines = 10;
  Screen s(o);
  EXPECT_EQ(s.ts.cViewRows, 10);
  // Row 50 is held at row 10, the last that the buffer can show. The "X" moves the cursor on one
  // column, hence the answer 10;2 counted from one.
  s.Feed("\x1b[50;1HX\x1b[6n");
  EXPECT_EQ(s.host.answers, "\x1b[10;2R");
  for (int i = 0; i < 25; i++) s.Feed("x\r\n");
  ExpectInside(s.ts);
}

TEST(Buffer, FormFeedKeepsTheOldScreenInTheHistory) {
  Screen s;
  s.Feed("one\r\ntwo\r\nthree\r\n\x0c");
  EXPECT_EQ(s.ts.nViewTop, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(TermLineChars(&s.ts, 1)), 3), "two");
  EXPECT_EQ(s.Dump(), "cursor 0,0");
  EXPECT_EQ(s.ts.nMaxViewTop, 3);
}

TEST(Buffer, FormFeedWithoutRoomMovesTheBufferUp) {
  Options o;
  o.lines = 30;
  Screen s(o);
  for (int i = 0; i < 29; i++) s.Feed("l" + std::to_string(i) + "\r\n");
  s.Feed(
      "\x0c"
      "after");
  ExpectInside(s.ts);
  EXPECT_EQ(s.Dump(), "0:after\ncursor 0,5");
  EXPECT_EQ(s.ts.nViewTop, 30 - 24);
}

TEST(Plain, EscapesShownWhenTheEmulationIsOff) {
  Options o;
  o.ansi = false;
  Screen s(o);
  // With the setting off, the escape sequence and the form feed are stored as ordinary characters,
  // and no attributes are allocated.
  s.Feed("\x1b[2Jx\x0c");
  EXPECT_EQ(s.Row(0), "\x1b[2Jx\x0c");
  EXPECT_EQ(s.ts.lpAttrs, nullptr);
}

TEST(Plain, EmulationOffWhileTheSettingStaysOnIsPlainButFormFeedClears) {
  Screen s;
  TermSetAnsi(&s.ts, FALSE);
  s.Feed("\x1b[1mA\r\nB\x0c");
  EXPECT_EQ(s.ts.nViewTop, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(TermLineChars(&s.ts, 0)), 5), "\x1b[1mA");
}

TEST(Plain, ViewLimitsFollowTheEmulation) {
  Options o;
  o.rows = 40;
  o.clientCols = 150;
  Screen s(o);
  // Under emulation the view is held to 24 by 80 although the window has room for 40 by 150. Plain
  // mode uses the whole window.
  EXPECT_EQ(s.ts.cViewRows, 24);
  EXPECT_EQ(s.ts.cViewCols, 80);
  TermSetAnsi(&s.ts, FALSE);
  EXPECT_EQ(s.ts.cViewRows, 40);
  EXPECT_EQ(s.ts.cViewCols, 150);
  TermSetAnsi(&s.ts, TRUE);
  EXPECT_EQ(s.ts.cViewRows, 24);
}

TEST(Plain, NewlineOptionAndBell) {
  Options o;
  o.newline = true;
  o.sound = true;
  Screen s(o);
  // With the newline option a carriage return alone also moves down a line. The bell reaches the
  // host only if fSound is set, as the second screen shows.
  s.Feed("a\rb\x07");
  EXPECT_EQ(s.Dump(), "0:a\n1:b\ncursor 1,1");
  EXPECT_EQ(s.host.beeps, 1);
  Screen quiet;
  quiet.Feed("\x07");
  EXPECT_EQ(quiet.host.beeps, 0);
}

TEST(Log, ShownBytesAndLineControlsOnly) {
  Screen s;
  s.ts.fLogging = TRUE;
  // The colour sequence, the zero byte and DEL leave no trace in the log; the bell, backspace, tab
  // and line ends do. That makes nine bytes.
  s.Feed(
      "ab\x1b[31mc\x07\b\t\r\n\x00\x7f"
      "d"s);
  EXPECT_EQ(s.host.log, std::string("abc\x07\b\t\r\nd", 9));
}

TEST(Log, AutowrapLogsTheLineFeed) {
  Screen s;
  s.ts.fLogging = TRUE;
  // The wrap before the 81st character is logged as a line feed without a carriage return.
  s.Feed(std::string(81, 'x'));
  EXPECT_EQ(s.host.log, std::string(80, 'x') + "\n" + "x");
}

struct StartCase {
  const char* name;
  std::string input;
  std::vector<WORD> posted;
  std::string row0;
};

// The digit that completes the mark is swallowed along with the \x18, so row0 has one digit less
// than the input: B01 shows as B0. A final 0 posts the receive command and a final 1 the send
// command.
const StartCase kStarts[] = {
    {"SenderStartsReceive",
     "**\x18"
     "B00000000000000\r",
     {IDM_TERM_RECEIVEFILE},
     "**B0000000000000"},
    {"ReceiverStartsSend",
     "**\x18"
     "B0100000023be50\r",
     {IDM_TERM_SENDFILE},
     "**B000000023be50"},
    {"OneStarIsNotEnough",
     "*\x18"
     "B00",
     {},
     "*B00"},
    {"LineEndClearsTheMark", "**\x18\r\nB00", {}, "**"},
    {"PlainZeroesPostNothing", "000111", {}, "000111"},
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class AutoStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(AutoStart, PostsTheTransferCommand) {
  const StartCase& c = GetParam();
  // k starts at 0, so one pass feeds an empty read first. A new Screen in each pass shows that the
  // command is posted once wherever the mark is cut.
  for (size_t k = 0; k < c.input.size(); k++) {
    Screen s;
    s.Feed(c.input.substr(0, k));
    s.Feed(c.input.substr(k));
    EXPECT_EQ(s.host.posted, c.posted) << "split at " << k;
    EXPECT_EQ(s.Row(0), c.row0) << "split at " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, AutoStart, ::testing::ValuesIn(kStarts),
                         [](const ::testing::TestParamInfo<StartCase>& i) { return std::string(i.param.name); });

TEST(AutoStartRules, NoneDuringAConnectRun) {
  Options o;
  o.inSession = true;
  Screen s(o);
  // During a session the mark is not looked for, so even the \x18 is stored as a character.
  s.Feed(
      "**\x18"
      "B00");
  EXPECT_TRUE(s.host.posted.empty());
  EXPECT_EQ(s.Row(0),
            "**\x18"
            "B00");
}

TEST(AutoStartRules, ArmedOneWhileASendIsSetUpPostsNothing) {
  Screen s;
  // This holds back the command only; the mark is still recognised and its last digit still
  // swallowed.
  s.ts.fSendSetup = TRUE;
  s.Feed(
      "**\x18"
      "B01");
  EXPECT_TRUE(s.host.posted.empty());
  EXPECT_EQ(s.Row(0), "**B0");
}

TEST(Resize, BottomMarginFollowsTheWindowUnlessOriginMode) {
  Options o;
  o.ansi = false;
  o.rows = 30;
  Screen s(o);
  EXPECT_EQ(s.ts.nBottomMargin, 29);
  TermSetClientSize(&s.ts, 20, 80);
  EXPECT_EQ(s.ts.nBottomMargin, 19);
  // The fields are set directly because the emulation is off here and no escape sequence would be
  // obeyed. The margin of 10 fits in the new 15 rows and must be left alone, where it would
  // otherwise become 14.
  s.ts.fOriginMode = TRUE;
  s.ts.nBottomMargin = 10;
  TermSetClientSize(&s.ts, 15, 80);
  EXPECT_EQ(s.ts.nBottomMargin, 10);
}

TEST(Resize, ShrinkingKeepsTheCursorInTheView) {
  Options o;
  o.ansi = false;
  o.rows = 30;
  Screen s(o);
  // The line ends carry "X" below the fifth row, so after the resize the view has to move for the
  // cursor to stay in it.
  s.Feed("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nX");
  TermSetClientSize(&s.ts, 5, 80);
  ExpectInside(s.ts);
  EXPECT_EQ(s.Row(TermCursorRow(&s.ts)), "X");
}

TEST(Dirty, ShrinkingTheViewKeepsTheChangedRowsInsideIt) {
  Screen s;
  // Writing on row 23 marks it as changed. That row is gone once the view has five rows, so the
  // range must be cut back to 0 to 4.
  s.Feed("\x1b[24;1Hbottom");
  TermSetClientSize(&s.ts, 5, 80);
  EXPECT_EQ(s.ts.nDirtyFirst, 0);
  EXPECT_EQ(s.ts.nDirtyLast, 4);
}

TEST(Dirty, ScrollingReportsTheImageMove) {
  Screen s;
  // These line ends bring the cursor to row 23 without scrolling. Clearing the marks next leaves
  // only the changes of the following text to be counted.
  for (int i = 0; i < 23; i++) s.Feed("\r\n");
  TermClearDirty(&s.ts);
  s.Feed("a\r\nb\r\nc");
  EXPECT_EQ(s.ts.cScrolled, 2);
  // "a" was written on row 23 and moved up by both scrolls to row 21, so the changed range must
  // start there or higher.
  EXPECT_LE(s.ts.nDirtyFirst, 21);
  EXPECT_EQ(s.ts.nDirtyLast, 23);
}

}  // namespace
