// The resource compiler on its own: the preprocessor, the statements' layouts
// and defaults, and the errors it gives for bad scripts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/rc/rc.h"

namespace {

using rc::Bytes;
namespace fs = std::filesystem;

// A scratch folder that lives as long as the object. The destructor deletes the whole tree, so
// paths into it hold only while the object is in scope.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the unique name over the six X, so the template has to be a writable array
    // and not a literal.
    char tmpl[] = "/tmp/rctestXXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  void Write(const std::string& name, const std::string& text) const {
    // A name may contain a folder, as in sub/more.rc, which has to exist before the file can be
    // opened. Binary mode keeps line ends and high bytes as the test gave them.
    fs::create_directories(fs::path(path + "/" + name).parent_path());
    std::ofstream(path + "/" + name, std::ios::binary) << text;
  }
  std::string path;
};

rc::Output Compile(const std::string& text, const TempDir* dir = nullptr) {
  // One folder serves the calls that bring none of their own; it is made on first use and removed
  // at exit. The script itself is never written there: the path gives it a name for error messages
  // and a place from which relative file names are resolved.
  static TempDir scratch;
  const TempDir& d = dir ? *dir : scratch;
  return rc::CompileText(text, d.path + "/test.rc", {});
}

// The bytes of the only resource a script makes.
Bytes Only(const std::string& text) {
  rc::Output out = Compile(text);
  // An ASSERT cannot be used in a function that returns a value, so a script that makes no
  // resource yields empty bytes instead of an index past the end, and the caller's comparison
  // fails too.
  EXPECT_EQ(out.resources.size(), 1u) << text;
  return out.resources.empty() ? Bytes{} : out.resources[0].data;
}

// Numbers as a resource stores them, two bytes each with the low one first: Le({0x15, 7}) is 15 00
// 07 00.
Bytes Le(std::initializer_list<unsigned> words) {
  Bytes b;
  for (unsigned w : words) rc::PutWord(b, w);
  return b;
}

Bytes Chars(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Values are cut to 16 bits, so -2 becomes 0xFFFE, and precedence is that of C, so 2+3*4 is 14. B
// expands through A to 5 | 0x10 = 0x15. In the nested case the inner #endif must not close the
// outer #if 0; then #elif 1 supplies the 2 and the #else is skipped. Comment marks inside quotes
// stay text, and an L suffix widens a number to four bytes.
TEST(RcPreprocessor, DefinesConditionsAndExpressions) {
  struct Case {
    const char* script;
    Bytes want;
  } cases[] = {
      {"#define A 5\n1 RCDATA BEGIN A END", Le({5})},
      {"#define A 5\n#define B (A | 0x10)\n1 RCDATA BEGIN B, ((WORD)7) END", Le({0x15, 7})},
      {"1 RCDATA BEGIN 2+3*4, (1<<4)|1, ~0 & 0xFF, -2, 10/3, 10%3 END", Le({14, 17, 0xFF, 0xFFFE, 3, 1})},
      {"#define A\n#ifdef A\n1 RCDATA BEGIN 1 END\n#else\n1 RCDATA BEGIN 2 END\n#endif", Le({1})},
      {"#ifndef A\n1 RCDATA BEGIN 1 END\n#else\n1 RCDATA BEGIN 2 END\n#endif", Le({1})},
      {"#define A 4\n#if defined(A) && A > 3\n1 RCDATA BEGIN 1 END\n#endif", Le({1})},
      {"#if 0\n#if 1\n1 RCDATA BEGIN 9 END\n#endif\n#elif 1\n1 RCDATA BEGIN 2 END\n#else\n1 RCDATA BEGIN 3 END\n#endif",
       Le({2})},
      {"#define A 1\n#undef A\n#ifdef A\n1 RCDATA BEGIN 1 END\n#else\n1 RCDATA BEGIN 2 END\n#endif", Le({2})},
      {"#ifdef WS_CHILD\n1 RCDATA BEGIN 1 END\n#endif", Le({1})},  // built-in names count as defined
      {"#ifdef RC_INVOKED\n1 RCDATA BEGIN 1 END\n#endif", Le({1})},
      {"1 RCDATA BEGIN 1, \\\n 2 END", Le({1, 2})},
      {"1 RCDATA /* a\n comment */ BEGIN 1 // two\n END", Le({1})},
      {"1 RCDATA { \"a//b\" \"c/*d\" }", Chars("a//bc/*d")},
      {"1 RCDATA BEGIN 010, 0x1F END", Le({10, 31})},  // decimal despite the zero
      {"1 RCDATA BEGIN 1L, 2 END", Bytes{1, 0, 0, 0, 2, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(Only(c.script), c.want) << c.script;
}

// Both \x41 and \101 give A, and \0 puts a zero in the data without ending the string. \a gives
// 0x08, not the 0x07 of C. UTF-8 text is converted to code page 1252, so C3 A9 becomes E9, while
// bytes that do not form UTF-8 are kept as they are. No closing zero is added to a string in
// RCDATA.
TEST(RcPreprocessor, StringEscapesAndCodePage) {
  struct Case {
    const char* script;
    Bytes want;
  } cases[] = {
      {R"(1 RCDATA BEGIN "a\tb\nc\\d\"e" END)", Chars("a\tb\nc\\d\"e")},
      {R"(1 RCDATA BEGIN "say ""hi""" END)", Chars("say \"hi\"")},
      {R"(1 RCDATA BEGIN "\x41\101\0z" END)", Bytes{'A', 'A', 0, 'z'}},
      {R"(1 RCDATA BEGIN "\a" END)", Bytes{0x08}},
      {"1 RCDATA BEGIN \"\xC3\xA9\xE2\x82\xAC\xE2\x80\x9C\" END", Bytes{0xE9, 0x80, 0x93}},  // é € “
      {"1 RCDATA BEGIN \"\xE9t\xE9\" END", Bytes{0xE9, 't', 0xE9}},                          // already code page 1252
  };
  for (const auto& c : cases) EXPECT_EQ(Only(c.script), c.want) << c.script;
}

TEST(RcPreprocessor, IncludesTakeOnlyTheDirectivesOfHeaders) {
  TempDir dir;
  // The function and the variable would be errors in a script, so they show that only the
  // directives of a header count. FN does no harm as long as no statement uses it.
  dir.Write("ids.h",
            "#ifndef IDS_H\n#define IDS_H\n#define IDD_X 200\nint f(int);\nstatic char c = 'x';\n"
            "#define FN(a) ((a)+1)\n#endif\n");
  // The ../ works only when the path is taken from the including file's own folder. Unlike a
  // header, a .rc file that is included adds its statements.
  dir.Write("sub/more.rc", "#include \"../ids.h\"\n2 RCDATA BEGIN IDD_X END\n");
  dir.Write("test.rc",
            "#include <windows.h>\n#include \"ids.h\"\n#include \"ids.h\"\n"
            "#include \"sub/more.rc\"\n1 RCDATA BEGIN IDD_X + 1 END\n");
  rc::Output out = rc::CompileFile(dir.path + "/test.rc", {});
  ASSERT_EQ(out.resources.size(), 2u);
  // Resources keep the order in which they are met: number 2 from the included script comes first,
  // with IDD_X = 200, then number 1 with 200 + 1.
  EXPECT_EQ(out.resources[0].data, Le({200}));
  EXPECT_EQ(out.resources[1].data, Le({201}));
  // Every file read is a dependency of the output.
  EXPECT_EQ(out.dependencies.size(), 5u);

  // more.rc does not lie beside x.rc, so it can be found only through includeDirs. It brings
  // resource 2 along first, which puts the one made by x.rc at index 1; its value 7 comes from
  // defines.
  rc::Options withDirs;
  withDirs.includeDirs.push_back(dir.path + "/sub");
  withDirs.defines["EXTRA"] = "7";
  dir.Write("other/x.rc", "#include \"more.rc\"\n3 RCDATA BEGIN EXTRA END\n");
  rc::Output out2 = rc::CompileFile(dir.path + "/other/x.rc", withDirs);
  ASSERT_EQ(out2.resources.size(), 2u);
  EXPECT_EQ(out2.resources[1].data, Le({7}));
}

// Each control statement's class and the style Windows' rc gives it.
TEST(RcDialog, ControlStatementsGetTheirClassesAndDefaultStyles) {
  // A visible child window is 0x50000000, the base of these styles; WS_TABSTOP adds 0x10000,
  // WS_GROUP 0x20000 and WS_BORDER 0x800000. EDITTEXT has the base, a border and a tab stop, hence
  // 0x50810000. NOT takes a default away: a PUSHBUTTON with NOT WS_TABSTOP | WS_GROUP goes from
  // 0x50010000 to 0x50020000. CONTROL starts from the base alone, whatever its class, so its EDIT
  // has neither border nor tab stop.
  struct Case {
    const char* control;
    uint8_t cls;
    uint32_t style;
  } cases[] = {
      {"LTEXT \"t\", 1, 1, 2, 3, 4", 0x82, 0x50020000},
      {"RTEXT \"t\", 1, 1, 2, 3, 4", 0x82, 0x50020002},
      {"CTEXT \"t\", 1, 1, 2, 3, 4", 0x82, 0x50020001},
      {"PUSHBUTTON \"t\", 1, 1, 2, 3, 4", 0x80, 0x50010000},
      {"DEFPUSHBUTTON \"t\", 1, 1, 2, 3, 4", 0x80, 0x50010001},
      {"CHECKBOX \"t\", 1, 1, 2, 3, 4", 0x80, 0x50010002},
      {"AUTOCHECKBOX \"t\", 1, 1, 2, 3, 4", 0x80, 0x50010003},
      {"RADIOBUTTON \"t\", 1, 1, 2, 3, 4", 0x80, 0x50010004},
      {"AUTORADIOBUTTON \"t\", 1, 1, 2, 3, 4", 0x80, 0x50010009},
      {"GROUPBOX \"t\", 1, 1, 2, 3, 4", 0x80, 0x50000007},
      {"EDITTEXT 1, 1, 2, 3, 4", 0x81, 0x50810000},
      {"LISTBOX 1, 1, 2, 3, 4", 0x83, 0x50800001},
      {"COMBOBOX 1, 1, 2, 3, 4, CBS_DROPDOWNLIST | WS_VSCROLL", 0x85, 0x50210003},
      {"SCROLLBAR 1, 1, 2, 3, 4, SBS_VERT", 0x84, 0x50000001},
      {"ICON \"I\", 1, 1, 2", 0x82, 0x50000003},
      {"PUSHBUTTON \"t\", 1, 1, 2, 3, 4, NOT WS_TABSTOP | WS_GROUP", 0x80, 0x50020000},
      {"EDITTEXT 1, 1, 2, 3, 4, NOT WS_VISIBLE", 0x81, 0x40810000},
      {"CONTROL \"t\", 1, \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP, 1, 2, 3, 4", 0x80, 0x50010003},
      {"CONTROL \"t\", 1, EDIT, ES_MULTILINE, 1, 2, 3, 4", 0x81, 0x50000004},
      {"CONTROL \"t\", 1, ComboBox, 0, 1, 2, 3, 4", 0x85, 0x50000000},
      {"CONTROL \"t\", 1, ScrollBar, NOT WS_VISIBLE, 1, 2, 3, 4", 0x84, 0x40000000},
      {"CONTROL \"t\", 1, listbox, 0, 1, 2, 3, 4", 0x83, 0x50000000},
      {"CONTROL \"t\", 1, static, 0, 1, 2, 3, 4", 0x82, 0x50000000},
  };
  for (const auto& c : cases) {
    Bytes d = Only(std::string("1 DIALOG 0, 0, 10, 10\nBEGIN\n") + c.control + "\nEND");
    // 13-byte header, three empty strings, then x, y, cx, cy, id and the style.
    ASSERT_GE(d.size(), 16u + 10 + 5) << c.control;
    // The header and strings take 13 + 3 = 16 bytes and the five words 10, so the style starts at
    // 26 and the class byte is at 30. The top byte is made unsigned before the shift, as a set
    // high bit would not fit a signed int.
    uint32_t style = d[26] | d[27] << 8 | d[28] << 16 | uint32_t(d[29]) << 24;
    EXPECT_EQ(style, c.style) << c.control;
    EXPECT_EQ(d[30], c.cls) << c.control;
  }
}

TEST(RcDialog, OrdinalsClassesAndHeaderStatements) {
  Bytes d = Only(
      "1 DIALOG 1, 2, 3, 4\n"
      "STYLE WS_CHILD\nCLASS \"MyDlg\"\nMENU 6175\nCAPTION \"C\"\nFONT 10, \"MS Sans Serif\"\n"
      "BEGIN\n CONTROL 6108, 5, \"picture\", SS_ICON, 1, 2, 3, 4\nEND");
  Bytes want;
  // STYLE gives only 0x40000000; the CAPTION statement adds 0x00C00000 and the FONT statement
  // 0x40.
  rc::PutDword(want, 0x40C00040);  // WS_CHILD | WS_CAPTION | DS_SETFONT, no default popup bits
  rc::PutByte(want, 1);
  for (unsigned v : {1, 2, 3, 4}) rc::PutWord(want, v);
  // 0xFF in the place of a string's first byte says that a 16-bit number follows instead of text.
  rc::PutByte(want, 0xFF);  // menu by ordinal
  rc::PutWord(want, 6175);
  rc::PutString(want, Chars("MyDlg"));
  rc::PutString(want, Chars("C"));
  // Size and face name are present only because DS_SETFONT is set; without that bit a reader would
  // take them for the first control.
  rc::PutWord(want, 10);
  rc::PutString(want, Chars("MS Sans Serif"));
  // The script names the id before the rectangle, but the resource stores x, y, cx and cy first
  // and the id, 5, last.
  for (unsigned v : {1, 2, 3, 4, 5}) rc::PutWord(want, v);
  rc::PutDword(want, 0x50000003);
  // A class that is not one of the predefined ones is written as a string, where those take a
  // single byte from 0x80 to 0x85.
  rc::PutString(want, Chars("picture"));
  rc::PutByte(want, 0xFF);  // text by ordinal: an icon id
  rc::PutWord(want, 6108);
  // The length of the control's creation data; none follows.
  rc::PutByte(want, 0);
  EXPECT_EQ(d, want);
}

TEST(RcMenu, NestedPopupsEndEachLevel) {
  Bytes d = Only(
      "M MENU BEGIN POPUP \"A\" BEGIN POPUP \"B\" BEGIN MENUITEM \"x\", 1, MENUBREAK END "
      "MENUITEM \"y\", 2 INACTIVE END MENUITEM \"z\", 3, MENUBARBREAK END");
  // An item starts with its flags: 0x10 marks a popup, which has no id, and 0x80 the last item of
  // its level. That bit is the only sign that a level ends, so x closes B, y closes A and z closes
  // the bar. If it were missing, the items after it would be read into the wrong popup.
  Bytes want = Le({0, 0, 0x10});  // header; A is a popup and not the bar's last
  rc::PutString(want, Chars("A"));
  rc::PutWord(want, 0x10);  // B: a popup, followed by y
  rc::PutString(want, Chars("B"));
  rc::PutWord(want, 0x40 | 0x80);
  rc::PutWord(want, 1);
  rc::PutString(want, Chars("x"));
  rc::PutWord(want, 0x02 | 0x80);
  rc::PutWord(want, 2);
  rc::PutString(want, Chars("y"));
  rc::PutWord(want, 0x20 | 0x80);
  rc::PutWord(want, 3);
  rc::PutString(want, Chars("z"));
  EXPECT_EQ(d, want);
}

TEST(RcResources, NamesTypesAndMemoryOptions) {
  rc::Output out = Compile(
      "#define IDB 300\n"
      "dlgname RCDATA PRELOAD FIXED BEGIN 1 END\n"
      "\"Quoted\" 400 IMPURE BEGIN 1 END\n"
      "IDB Picture LOADONCALL DISCARDABLE BEGIN 1 END\n");
  ASSERT_EQ(out.resources.size(), 3u);
  // The defaults are MOVEABLE (0x10) and PURE (0x20), and options change single bits. FIXED clears
  // 0x10, IMPURE clears 0x20, and DISCARDABLE adds 0x1000. Names are stored in upper case, quoted
  // or not, while IDB is expanded first and so gives the number 300.
  const auto& r0 = out.resources[0];
  EXPECT_TRUE(r0.name.isName);
  EXPECT_EQ(r0.name.name, "DLGNAME");
  EXPECT_EQ(r0.type.number, 10);
  EXPECT_EQ(r0.flags, 0x0040 | 0x0020);  // PRELOAD, PURE; not MOVEABLE
  EXPECT_EQ(out.resources[1].name.name, "QUOTED");
  EXPECT_EQ(out.resources[1].type.number, 400);
  EXPECT_EQ(out.resources[1].flags, 0x0010);
  EXPECT_EQ(out.resources[2].name.number, 300);
  EXPECT_TRUE(out.resources[2].type.isName);
  EXPECT_EQ(out.resources[2].type.name, "PICTURE");
  EXPECT_EQ(out.resources[2].flags, 0x0010 | 0x0020 | 0x1000);
}

TEST(RcErrors, BadScriptsGiveAClearErrorAtTheirLine) {
  TempDir dir;
  dir.Write("bad.ico", "not an icon");
  dir.Write("bad.bmp", "BM not really");
  // The lengths are passed because the literals contain zero bytes, which would otherwise end them
  // early. Header and entry make 6 + 16 = 22 bytes, with no image behind them. CURSOR is given the
  // same file and must reject its kind rather than report the missing image.
  std::string ico("\0\0\1\0\1\0", 6);
  ico += std::string("\2\2\0\0\1\0\1\0", 8) + std::string("\x40\0\0\0\x16\1\0\0", 8);  // image past the end
  dir.Write("cut.ico", ico);
  struct Case {
    std::string script;
    std::string message;
    // The line the error has to name, or 0 where the trouble shows only at the end of the input,
    // as with a missing END. Duplicates are reported at the second definition, and a macro with
    // parameters where it is used, not where it is defined.
    int line;
  } cases[] = {
      {"1 RCDATA BEGIN \"abc END", "unterminated string", 1},
      {"1 RCDATA BEGIN\n NOSUCH END", "unknown symbol NOSUCH", 2},
      {"1 RCDATA BEGIN 1", "missing END", 0},
      {"1 RCDATA BEGIN 1 END\n1 RCDATA BEGIN 2 END", "duplicate resource 1", 2},
      {"STRINGTABLE BEGIN 1 \"a\"\n 1 \"b\" END", "string 1 defined twice", 2},
      {"STRINGTABLE BEGIN 1 \"" + std::string(256, 'x') + "\" END", "longer than 255", 1},
      {"#include \"missing.h\"", "cannot find include file \"missing.h\"", 1},
      {"#if 1\n1 RCDATA BEGIN 1 END", "#if without #endif", 0},
      {"#else", "#else without #if", 1},
      {"#endif", "#endif without #if", 1},
      {"#bogus", "unknown directive #bogus", 1},
      {"#error stop here", "#error stop here", 1},
      {"#define F(x) x\n1 RCDATA BEGIN F(1) END", "macro F cannot be used here", 2},
      {"1 RCDATA BEGIN \"\xE2\x9C\x93\" END", "not in code page 1252", 1},
      {"1 RCDATA BEGIN 5 / 0 END", "division by zero", 1},
      {"0 RCDATA BEGIN 1 END", "must not be 0", 1},
      {"70000 RCDATA BEGIN 1 END", "does not fit in 16 bits", 1},
      {"1 DIALOG 0, 0, 1, 1\nBEGIN\n BUTTON \"x\", 1, 2, 3, 4, 5\nEND", "expected a control statement", 3},
      {"1 DIALOG 0, 0, 1, 1 STYLE DS_SETFONT BEGIN END", "DS_SETFONT needs a FONT", 1},
      {"1 DIALOG 0, 0, 1 BEGIN END", "expected ','", 1},
      {"1 ACCELERATORS BEGIN \"ab\", 1 END", "one character", 1},
      {"1 ACCELERATORS BEGIN \"^C\", 1, VIRTKEY END", "cannot be a VIRTKEY", 1},
      {"1 ACCELERATORS BEGIN \"a\", 1, ASCII, VIRTKEY END", "not both", 1},
      {"1 ACCELERATORS BEGIN 65, 1, BOGUS END", "unknown accelerator option", 1},
      {"1 ACCELERATORS BEGIN END", "at least one entry", 1},
      {"1 MENU BEGIN POPUP \"a\" BEGIN END END", "POPUP needs at least one item", 1},
      {"1 MENU BEGIN MENUITEM \"a\", 1, BOGUS END", "unknown menu item option", 1},
      {"1 MENU BEGIN END", "at least one item", 1},
      {"1 ICON \"bad.ico\"", "not an ICO file", 1},
      {"1 ICON \"cut.ico\"", "lies outside the file", 1},
      {"1 CURSOR \"cut.ico\"", "not a CUR file", 1},
      {"1 BITMAP \"bad.bmp\"", "BMP", 1},
      {"1 BITMAP \"none.bmp\"", "cannot open file \"none.bmp\"", 1},
      {"LANGUAGE 9, 1", "not a Windows 3.1 resource statement", 1},
      {"1 RCDATA BEGIN 1 END $", "unexpected character '$'", 1},
      {"1", "expected a resource type", 0},
      {"1 VERSIONINFO BEGIN END\n2 VERSIONINFO BEGIN END", "one VERSIONINFO", 2},
      {"1 VERSIONINFO FILEVERSION 1,2 BOGUS BEGIN END", "expected a VERSIONINFO statement", 1},
      {"1 VERSIONINFO BEGIN VALUE \"a\", 1 BLOCKX END", "expected BLOCK or VALUE", 1},
  };
  for (const auto& c : cases) {
    try {
      Compile(c.script, &dir);
      // Reached only when nothing was thrown. The failure is recorded and the loop goes on, so one
      // run shows every script that was wrongly accepted.
      ADD_FAILURE() << "no error for: " << c.script;
    } catch (const rc::Error& e) {
      std::string m = e.what();
      EXPECT_NE(m.find(c.message), std::string::npos) << m << "\nfor: " << c.script;
      // With a line the message must contain, for example, test.rc(2); without one only the file
      // name is looked for.
      std::string at = c.line ? "test.rc(" + std::to_string(c.line) + ")" : "test.rc";
      EXPECT_NE(m.find(at), std::string::npos) << m << "\nfor: " << c.script;
    }
  }
}

TEST(RcTool, FailedRunKeepsThePreviousOutputAndSaysWhy) {
  TempDir dir;
  dir.Write("a.rc", "1 RCDATA BEGIN 1 END\n");
  std::string out = dir.path + "/a.cpp", err = dir.path + "/err.txt";
  // The same command runs twice, over a good and then a bad a.rc. The shell empties err.txt at
  // each start, so the text read at the end comes from the second run alone.
  std::string cmd = std::string(TIVOR_RC_EXE) + " -o " + out + " -d " + out + ".d " + dir.path + "/a.rc 2>" + err;
  // Fatal on failure, because the rest of the test compares against what this run wrote.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream f(out);
  std::string good((std::istreambuf_iterator<char>(f)), {});
  EXPECT_NE(good.find("tivor_module_resources = {1, kEntries}"), std::string::npos);
  std::ifstream fd(out + ".d");
  std::string deps((std::istreambuf_iterator<char>(fd)), {});
  EXPECT_NE(deps.find(dir.path + "/a.rc"), std::string::npos);

  // The missing END is noticed only after the whole script has been read, so an output file opened
  // too early would already have lost its contents.
  dir.Write("a.rc", "1 RCDATA BEGIN\n 1\n");
  EXPECT_NE(std::system(cmd.c_str()), 0);
  std::ifstream f2(out);
  // Must match the first run byte for byte: a failed compile may neither empty the old output nor
  // leave part of a new one.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(f2)), {}), good);
  std::ifstream fe(err);
  std::string msg((std::istreambuf_iterator<char>(fe)), {});
  EXPECT_NE(msg.find("error: missing END"), std::string::npos) << msg;
}

}  // namespace
