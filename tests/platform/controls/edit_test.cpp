// EDIT: the EM_ messages in their Win16 packing, notifications, limits, the
// private heap, undo, the clipboard, styles and keys.
#include "controls_fixture.h"
#include "platform/testkit/screen_kit.h"

using namespace ctltest;

namespace {

// Drives EDIT controls by messages, keys and the mouse and checks text, selection, line layout,
// notifications and pixels. S sends a message, Line and the fixture's Text read the content back,
// and selections travel as two 16-bit positions in one value, the start in the low word. Tests
// that type give the control the focus first and pump the queue before they look. Several tables
// of cases run on a single control, where a step starts from the state the step before it left, so
// their order matters.
class EditTest : public ControlTest {
 protected:
  LRESULT S(HWND h, UINT m, WPARAM w = 0, LPARAM l = 0) { return SendMessage(h, m, w, l); }
  std::string Line(HWND h, int line) {
    char buf[128] = {};
    // EM_GETLINE reads the buffer's capacity from its first word, so it has to be stored there
    // before the call. One byte is held back from the 128.
    WORD max = sizeof buf - 1;
    memcpy(buf, &max, sizeof max);
    LRESULT n = S(h, EM_GETLINE, WPARAM(line), LPARAM(buf));
    // The length comes from the answer, not from a terminator, since EM_GETLINE does not write
    // one. A line past the end answers 0 and gives an empty string.
    return std::string(buf, size_t(n));
  }
};

TEST_F(EditTest, MessageNumbersArePackedTheWin16Way) {
  EXPECT_EQ(EM_GETSEL, WM_USER + 0);
  EXPECT_EQ(EM_SETSEL, WM_USER + 1);
  EXPECT_EQ(EM_LIMITTEXT, WM_USER + 21);
  EXPECT_EQ(EM_GETFIRSTVISIBLELINE, WM_USER + 30);
  EXPECT_EQ(EN_CHANGE, 0x300);
  EXPECT_EQ(EN_MAXTEXT, 0x501);
  HWND e = Make("EDIT", WS_BORDER | ES_AUTOHSCROLL, 30, 10, 10, 200, 24, "Hello world");
  ASSERT_NE(e, 0);
  EXPECT_EQ(Text(e), "Hello world");
  // The text given at creation does not count as a modification.
  EXPECT_EQ(S(e, EM_GETMODIFY), FALSE);
  struct Case {
    LPARAM set;
    DWORD want;
  };
  const Case cases[] = {
      {MAKELONG(2, 5), MAKELONG(2, 5)},        {MAKELONG(5, 2), MAKELONG(2, 5)},  // answered low to high
      {MAKELONG(0, 0xFFFF), MAKELONG(0, 11)},                                     // -1: to the end
      {MAKELONG(3, 400), MAKELONG(3, 11)},                                        // clamped
      {MAKELONG(0xFFFF, 0), MAKELONG(11, 11)},  // start -1: nothing selected, the caret (at the end) stays
  };
  // The cases share one control: the last one expects the caret at 11, where the clamped case
  // before it left it.
  for (const Case& c : cases) {
    S(e, EM_SETSEL, 0, c.set);
    EXPECT_EQ(DWORD(S(e, EM_GETSEL)), c.want) << std::hex << c.set;
  }
  S(e, EM_SETSEL, 0, MAKELONG(6, 11));
  // Replaces positions 6 to 11, "world", and leaves the caret behind the new text, again at 11.
  S(e, EM_REPLACESEL, 0, LPARAM("there"));
  EXPECT_EQ(Text(e), "Hello there");
  EXPECT_EQ(DWORD(S(e, EM_GETSEL)), DWORD(MAKELONG(11, 11)));
  EXPECT_TRUE(S(e, EM_GETMODIFY));
  S(e, EM_SETMODIFY, FALSE);
  EXPECT_FALSE(S(e, EM_GETMODIFY));
  EXPECT_EQ(S(e, EM_GETLINECOUNT), 1);
  EXPECT_EQ(Line(e, 0), "Hello there");
}

TEST_F(EditTest, MultiLineLinesIndexesAndLengths) {
  HWND e = Make("EDIT", WS_BORDER | ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_VSCROLL, 31, 10, 10, 300, 120,
                "one\r\ntwo two\r\n\r\nfour");
  struct Case {
    const char* what;
    UINT msg;
    WPARAM wp;
    LRESULT want;
  };
  const Case cases[] = {
      {"line count", EM_GETLINECOUNT, 0, 4},
      {"index of line 1", EM_LINEINDEX, 1, 5},
      {"index of the empty line", EM_LINEINDEX, 2, 14},
      {"index of line 3", EM_LINEINDEX, 3, 16},
      {"index past the end", EM_LINEINDEX, 9, -1},
      {"line of a character", EM_LINEFROMCHAR, 7, 1},
      {"line of the last character", EM_LINEFROMCHAR, 19, 3},
      {"length of line 1 (from any of its characters)", EM_LINELENGTH, 8, 7},
      {"length of the empty line", EM_LINELENGTH, 14, 0},
      {"first visible line", EM_GETFIRSTVISIBLELINE, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(S(e, c.msg, c.wp, 0), c.want) << c.what;
  EXPECT_EQ(Line(e, 1), "two two");
  EXPECT_EQ(Line(e, 3), "four");
  EXPECT_EQ(Line(e, 7), "");
  // The caret's line when asked with -1.
  S(e, EM_SETSEL, 0, MAKELONG(17, 17));
  EXPECT_EQ(S(e, EM_LINEINDEX, WPARAM(-1)), 16);
  EXPECT_EQ(S(e, EM_LINEFROMCHAR, WPARAM(-1)), 3);
  // Scrolling by lines; the low word of EM_LINESCROLL is the vertical count.
  EXPECT_TRUE(S(e, EM_LINESCROLL, 0, MAKELONG(2, 0)));
  EXPECT_EQ(S(e, EM_GETFIRSTVISIBLELINE), 2);
  EXPECT_TRUE(S(e, EM_LINESCROLL, 0, MAKELONG(WORD(-5), 0)));
  EXPECT_EQ(S(e, EM_GETFIRSTVISIBLELINE), 0);
}

TEST_F(EditTest, VerticalBarRunsZeroToHundredAndHidesWhenAllFits) {
  HWND e = Make("EDIT", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 56, 10, 10, 300, 100, "short");
  // The style asked for the bar, but one short line fits, so the control takes the style bit away.
  EXPECT_FALSE(GetWindowLong(e, GWL_STYLE) & WS_VSCROLL);
  std::string text;
  // Each line ends in a break, so the 50 lines are followed by an empty one and the line count is
  // 51.
  for (int i = 0; i < 50; ++i) text += "line " + std::to_string(i) + "\r\n";
  S(e, WM_SETTEXT, 0, LPARAM(text.c_str()));
  EXPECT_TRUE(GetWindowLong(e, GWL_STYLE) & WS_VSCROLL);
  int mn = -1, mx = -1;
  GetScrollRange(e, SB_VERT, &mn, &mx);
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 100);
  EXPECT_EQ(S(e, EM_GETTHUMB), 0);
  // More lines than there are; the scrolling stops at the end, and the thumb stands at 100.
  S(e, EM_LINESCROLL, 0, MAKELONG(100, 0));
  EXPECT_EQ(S(e, EM_GETTHUMB), 100);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 100);
  // The thumb dragged to the middle shows the middle of the text.
  S(e, WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(50, 0));
  int first = int(S(e, EM_GETFIRSTVISIBLELINE));
  // Takes a line as about 16 pixels high: 100 / 16 = 6 lines are visible, and 51 - 6 = 45 can be
  // scrolled. Half of that is 22, and the tolerance of 3 allows for another font height.
  int over = int(S(e, EM_GETLINECOUNT)) - 100 / 16;
  EXPECT_NEAR(first, over / 2, 3);
  // A range the program set stays while the text scrolls.
  SetScrollRange(e, SB_VERT, 0, 100, FALSE);
  S(e, EM_LINESCROLL, 0, MAKELONG(WORD(-3), 0));
  GetScrollRange(e, SB_VERT, &mn, &mx);
  EXPECT_EQ(mx, 100);
}

TEST_F(EditTest, WithoutAutoScrollTypingStopsAtTheEdges) {
  // A single line without ES_AUTOHSCROLL takes what fits its width.
  HWND one = Make("EDIT", 0, 57, 10, 10, 40, 24);
  SetFocus(one);
  parent_.notes.clear();
  testkit::TypeText("MMMMMMMMMMMMMMMMMMMM");
  testkit::Pump();
  int kept = GetWindowTextLength(one);
  EXPECT_GT(kept, 0);
  // Forty pixels cannot hold twenty wide letters, so some are kept and the rest refused.
  EXPECT_LT(kept, 20);
  std::vector<int> codes = parent_.codes(one);
  // The width refuses text with the same code as the character limit does, though no limit was set
  // here.
  EXPECT_NE(std::find(codes.begin(), codes.end(), EN_MAXTEXT), codes.end());
  // A multi-line edit without ES_AUTOVSCROLL takes no line past its bottom.
  HWND multi = Make("EDIT", ES_MULTILINE, 58, 10, 40, 200, 40);
  SetFocus(multi);
  for (int i = 0; i < 10; ++i) {
    testkit::TypeText("x");
    testkit::Key(VK_RETURN);
  }
  testkit::Pump();
  // Ten times Enter would make 11 lines; a height of 40 pixels stops it long before that.
  EXPECT_LT(SendMessage(multi, EM_GETLINECOUNT, 0, 0), 5);
  EXPECT_GE(SendMessage(multi, EM_GETLINECOUNT, 0, 0), 2);
  // With it, the text goes on.
  HWND grows = Make("EDIT", ES_MULTILINE | ES_AUTOVSCROLL, 59, 220, 40, 200, 40);
  SetFocus(grows);
  for (int i = 0; i < 10; ++i) {
    testkit::TypeText("x");
    testkit::Key(VK_RETURN);
  }
  testkit::Pump();
  // Ten breaks make 11 lines, the last one empty, and the view has scrolled to follow the caret.
  EXPECT_EQ(SendMessage(grows, EM_GETLINECOUNT, 0, 0), 11);
  EXPECT_GT(SendMessage(grows, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(EditTest, WordWrapBreaksAtBlanksAndFmtLinesMarksSoftBreaks) {
  // Without ES_AUTOHSCROLL a multi-line edit wraps its text at its width.
  HWND e = Make("EDIT", ES_MULTILINE, 32, 10, 10, 80, 200);
  std::string text = "alpha beta gamma delta epsilon";
  S(e, WM_SETTEXT, 0, LPARAM(text.c_str()));
  LRESULT lines = S(e, EM_GETLINECOUNT);
  EXPECT_GT(lines, 2);
  for (int i = 1; i < lines; ++i) {
    LRESULT at = S(e, EM_LINEINDEX, WPARAM(i));
    ASSERT_GT(at, 0);
    EXPECT_EQ(text[size_t(at - 1)], ' ') << "line " << i << " starts mid-word";
  }
  // With this on, the text read back shows a wrap as two returns and a line feed, while a typed
  // break has one return. The layout is untouched, so the line count stays the same.
  EXPECT_TRUE(S(e, EM_FMTLINES, TRUE));
  std::string soft = Text(e);
  EXPECT_NE(soft.find("\r\r\n"), std::string::npos);
  EXPECT_EQ(S(e, EM_GETLINECOUNT), lines);
  S(e, EM_FMTLINES, FALSE);
  EXPECT_EQ(Text(e), text);
}

// Says that no character is a delimiter and otherwise returns the position it was given, so a line
// may break right there.
int CALLBACK BreakAnywhere(LPSTR, int ich, int, int code) { return code == WB_ISDELIMITER ? FALSE : ich; }

TEST_F(EditTest, WordBreakProcDecidesWhereLinesWrap) {
  HWND e = Make("EDIT", ES_MULTILINE, 38, 10, 10, 80, 200);
  // There is no blank in it, so breaking at words has nowhere to break.
  std::string text = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz";
  S(e, WM_SETTEXT, 0, LPARAM(text.c_str()));
  LRESULT plain = S(e, EM_GETLINECOUNT);
  S(e, EM_SETWORDBREAKPROC, 0, LPARAM(BreakAnywhere));
  EXPECT_EQ(S(e, EM_GETWORDBREAKPROC), LRESULT(BreakAnywhere));
  // The text is set again so that it is laid out with the new procedure in place.
  S(e, WM_SETTEXT, 0, LPARAM(text.c_str()));
  LRESULT lines = S(e, EM_GETLINECOUNT);
  EXPECT_GT(lines, 2);
  EXPECT_GE(lines, plain);
  // Every character is still there, in order, across the lines.
  std::string joined;
  // The 52 characters are far below what Line can read, so nothing is cut off here.
  for (int i = 0; i < lines; ++i) joined += Line(e, i);
  EXPECT_EQ(joined, text);
}

TEST_F(EditTest, TypingNotifiesUpdateThenChangeAndStopsAtTheLimit) {
  HWND e = Make("EDIT", WS_BORDER | ES_AUTOHSCROLL, 33, 10, 10, 200, 24);
  S(e, EM_LIMITTEXT, 5);
  SetFocus(e);
  parent_.notes.clear();
  testkit::TypeText("abcdefg");
  testkit::Pump();
  EXPECT_EQ(Text(e), "abcde");
  std::vector<int> codes = parent_.codes(e);
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[0], EN_UPDATE);
  EXPECT_EQ(codes[1], EN_CHANGE);
  // Seven characters against a limit of 5: five are taken, each with one change, and the other two
  // each give EN_MAXTEXT.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 5);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 2);
  // Pasting more than fits takes what fits.
  S(e, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
  // The limit drops below the length of the text, which stays until the clear removes the
  // selection. Then "xyzw" is typed and only three characters fit.
  S(e, EM_LIMITTEXT, 3);
  S(e, WM_CLEAR);
  EXPECT_EQ(Text(e), "");
  testkit::TypeText("xyzw");
  testkit::Pump();
  EXPECT_EQ(Text(e), "xyz");
  // WM_SETTEXT is the program's own and is not limited.
  EXPECT_TRUE(S(e, WM_SETTEXT, 0, LPARAM("longer than three")));
  EXPECT_EQ(Text(e), "longer than three");
}

// A program's insertion keeps to the text limit too: it takes what fits and tells
// EN_MAXTEXT, at a small limit and at the default one.
TEST_F(EditTest, ReplaceSelKeepsToTheTextLimit) {
  struct Case {
    int limit;  // 0: the default
    int want;
  } cases[] = {{10, 10}, {0, 30000}};
  for (const Case& c : cases) {
    HWND e = Make("EDIT", WS_BORDER | ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, 35, 10, 10, 200, 60);
    ASSERT_NE(e, 0);
    if (c.limit) S(e, EM_LIMITTEXT, WPARAM(c.limit));
    parent_.notes.clear();
    std::string chunk(c.limit ? 7 : 1001, 'q');
    // The caret stays behind the inserted text, so the pieces join up. With limit 10, the second
    // piece of 7 gives only 3 characters. With the default, 29 pieces of 1001 make 29029 and the
    // last gives 971, up to 30000.
    for (int i = 0; i < (c.limit ? 2 : 30); ++i) S(e, EM_REPLACESEL, 0, LPARAM(chunk.c_str()));
    EXPECT_EQ(GetWindowTextLength(e), c.want) << c.limit;
    std::vector<int> codes = parent_.codes(e);
    EXPECT_NE(std::find(codes.begin(), codes.end(), EN_MAXTEXT), codes.end()) << c.limit;
    // At the limit nothing more goes in, and what was there stays.
    S(e, EM_REPLACESEL, 0, LPARAM("more"));
    EXPECT_EQ(GetWindowTextLength(e), c.want) << c.limit;
    DestroyWindow(e);
  }
}

TEST_F(EditTest, PrivateHeapHoldsTheTextAndItsLimitHolds) {
  // A segment of 2 KB with a local heap, named as the control's instance.
  HGLOBAL seg = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2048);
  ASSERT_NE(seg, 0);
  // Sets up a local heap inside the segment; without it the control could not allocate its text
  // there.
  ASSERT_TRUE(LocalInit(UINT(seg), 0, 2047));
  HWND e = Make("EDIT", ES_MULTILINE | ES_AUTOVSCROLL, 34, 10, 10, 300, 100, "seed", HINSTANCE(seg));
  ASSERT_NE(e, 0);
  HLOCAL h = HLOCAL(S(e, EM_GETHANDLE));
  ASSERT_NE(h, 0);
  {
    // The handle belongs to the heap in seg, so the Local calls on it run inside this scope.
    LocalHeapScope scope(seg);
    const char* p = static_cast<const char*>(LocalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "seed");
    EXPECT_EQ(LocalHandle(p), h);
    LocalUnlock(h);
  }
  S(e, EM_LIMITTEXT, 0);  // no limit of its own: the heap is the limit
  std::string big(1000, 'x');
  parent_.notes.clear();
  int fits = 0;
  for (int i = 0; i < 200; ++i) {
    // Puts the caret at the end: a position past the end is clamped, and 0xFFFE avoids 0xFFFF,
    // which has a meaning of its own.
    S(e, EM_SETSEL, 0, MAKELONG(0xFFFE, 0xFFFE));
    int before = GetWindowTextLength(e);
    S(e, EM_REPLACESEL, 0, LPARAM(big.c_str()));
    // An unchanged length means that the piece was refused; fits counts the ones that went in.
    if (GetWindowTextLength(e) == before) break;
    ++fits;
  }
  // The 64 KB segment ceiling stops it well before 200 KB, and no text is lost.
  EXPECT_LT(fits, 200);
  EXPECT_GT(fits, 0);
  std::vector<int> codes = parent_.codes(e);
  EXPECT_NE(std::find(codes.begin(), codes.end(), EN_ERRSPACE), codes.end());
  // The 4 characters of "seed" and whole pieces of 1000: an insertion that finds no room adds
  // nothing, not even a part.
  EXPECT_EQ(GetWindowTextLength(e), 4 + fits * 1000);
  // A refused WM_SETTEXT answers FALSE and keeps the text.
  std::string tooBig(70000, 'y');
  int len = GetWindowTextLength(e);
  EXPECT_FALSE(S(e, WM_SETTEXT, 0, LPARAM(tooBig.c_str())));
  EXPECT_EQ(GetWindowTextLength(e), len);
  // The control has to go before the segment, because its text lies in the segment's heap.
  DestroyWindow(e);
  // The text went back to the heap; the segment is ours to free.
  GlobalUnlock(seg);  // the lock LocalInit took
  // GlobalFree answers 0 when the block was freed.
  EXPECT_EQ(GlobalFree(seg), 0);
}

TEST_F(EditTest, DialogEditsGetSegmentsOfTheirOwnUnlessDsLocalEdit) {
  DialogRegisterClasses();
  ControlsRegisterClasses();
  // One text of 40000 fits a 64 KB segment, but two need 80000 bytes. Whether the second edit
  // takes its text therefore shows whether the two share a heap.
  std::string big(40000, 'b');
  struct Case {
    DWORD dlgStyle;
    bool bothFit;
  };
  for (Case c : {Case{0, true}, Case{DS_LOCALEDIT, false}}) {
    HWND dlg = CreateWindow(WC_DIALOG, "", WS_POPUP | c.dlgStyle, 0, 0, 300, 200, top_, 0, 0, nullptr);
    ASSERT_NE(dlg, 0);
    HWND a = CreateWindow("EDIT", "", WS_CHILD | ES_MULTILINE, 0, 0, 100, 50, dlg, HMENU(1), 0, nullptr);
    HWND b = CreateWindow("EDIT", "", WS_CHILD | ES_MULTILINE, 0, 60, 100, 50, dlg, HMENU(2), 0, nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(SendMessage(a, WM_SETTEXT, 0, LPARAM(big.c_str())));
    // With DS_LOCALEDIT the second text is refused; the check after it makes sure that the first
    // edit still has its own.
    EXPECT_EQ(SendMessage(b, WM_SETTEXT, 0, LPARAM(big.c_str())) != 0, c.bothFit) << std::hex << c.dlgStyle;
    EXPECT_EQ(GetWindowTextLength(a), 40000);
    DestroyWindow(dlg);
  }
}

TEST_F(EditTest, SetHandleAdoptsABlockOfTheHeap) {
  HWND e = Make("EDIT", ES_MULTILINE, 35, 10, 10, 300, 100, "old");
  HLOCAL old = HLOCAL(S(e, EM_GETHANDLE));
  // Allocated in the current local heap, which must be the one the control uses. The text written
  // below takes 17 of the 32 bytes with its terminator.
  HLOCAL fresh = LocalAlloc(LMEM_MOVEABLE, 32);
  ASSERT_NE(fresh, 0);
  char* p = static_cast<char*>(LocalLock(fresh));
  strcpy(p, "new text\r\nline 2");
  LocalUnlock(fresh);
  S(e, EM_SETHANDLE, WPARAM(fresh), 0);
  EXPECT_EQ(Text(e), "new text\r\nline 2");
  EXPECT_EQ(S(e, EM_GETLINECOUNT), 2);
  EXPECT_EQ(HLOCAL(S(e, EM_GETHANDLE)), fresh);
  // Undo would refer to the text of the old block, so the exchange empties it.
  EXPECT_FALSE(S(e, EM_CANUNDO));
  LocalFree(old);  // the old block is the caller's
  // A bad handle is refused and changes nothing.
  S(e, EM_SETHANDLE, WPARAM(0x7777), 0);
  EXPECT_EQ(Text(e), "new text\r\nline 2");
}

TEST_F(EditTest, UndoSwapsBackAndForthAndTypingIsOneStep) {
  HWND e = Make("EDIT", ES_AUTOHSCROLL, 36, 10, 10, 200, 24);
  SetFocus(e);
  EXPECT_FALSE(S(e, EM_CANUNDO));
  testkit::TypeText("abc");
  testkit::Pump();
  EXPECT_TRUE(S(e, EM_CANUNDO));
  // The three typed characters go in one step.
  EXPECT_TRUE(S(e, EM_UNDO));
  EXPECT_EQ(Text(e), "");
  EXPECT_TRUE(S(e, WM_UNDO));  // undo of the undo
  EXPECT_EQ(Text(e), "abc");
  // After this neither the text before nor the text after the last step can be brought back, and
  // the text itself stays.
  S(e, EM_EMPTYUNDOBUFFER);
  EXPECT_FALSE(S(e, EM_CANUNDO));
  EXPECT_FALSE(S(e, EM_UNDO));
  EXPECT_EQ(Text(e), "abc");
}

TEST_F(EditTest, ClipboardCutCopyPasteClear) {
  HWND e = Make("EDIT", ES_AUTOHSCROLL, 37, 10, 10, 200, 24, "copy me");
  S(e, EM_SETSEL, 0, MAKELONG(0, 4));
  S(e, WM_COPY);
  ASSERT_TRUE(OpenClipboard(top_));
  // The handle stays the clipboard's property: it is locked, compared and unlocked before the
  // clipboard is closed, but not freed.
  HGLOBAL g = GetClipboardData(CF_TEXT);
  ASSERT_NE(g, 0);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(g)), "copy");
  GlobalUnlock(g);
  CloseClipboard();
  // Copying left the selection at 0 to 4, so the cut takes the same four characters.
  S(e, WM_CUT);
  EXPECT_EQ(Text(e), " me");
  S(e, EM_SETSEL, 0, MAKELONG(3, 3));
  S(e, WM_PASTE);
  EXPECT_EQ(Text(e), " mecopy");
  S(e, EM_SETSEL, 0, MAKELONG(0, 1));
  S(e, WM_CLEAR);
  EXPECT_EQ(Text(e), "mecopy");
  // Clearing can be undone like typing: the deleted blank comes back at the front.
  EXPECT_TRUE(S(e, EM_UNDO));
  EXPECT_EQ(Text(e), " mecopy");
}

TEST_F(EditTest, StylesShapeWhatIsTyped) {
  struct Case {
    DWORD style;
    const char* typed;
    const char* want;
  };
  const Case cases[] = {
      {ES_UPPERCASE, "MiXed", "MIXED"},
      {ES_LOWERCASE, "MiXed", "mixed"},
      {ES_READONLY, "abc", "seed"},
      {ES_PASSWORD, "pw", "seedpw"},
      {0, "a\rb", "seedab"},  // a single line takes no Enter
  };
  int id = 40;
  for (const Case& c : cases) {
    HWND e = Make("EDIT", ES_AUTOHSCROLL | c.style, id++, 10, 10, 200, 24, "seed");
    SetFocus(e);
    S(e, EM_SETSEL, 0, MAKELONG(0xFFFF, 0xFFFF));
    // Puts the caret behind "seed", so that typed characters are appended to it.
    S(e, EM_SETSEL, 0, MAKELONG(4, 4));
    // The two case styles start from an empty text, so that the result holds the typed letters
    // only.
    if (c.style & (ES_UPPERCASE | ES_LOWERCASE)) S(e, WM_SETTEXT, 0, LPARAM(""));
    testkit::TypeText(c.typed);
    testkit::Pump();
    EXPECT_EQ(Text(e), c.want) << std::hex << c.style;
    DestroyWindow(e);
  }
  HWND pw = Make("EDIT", ES_PASSWORD | ES_AUTOHSCROLL, 50, 10, 10, 200, 24, "secret");
  EXPECT_EQ(S(pw, EM_GETPASSWORDCHAR), '*');
  S(pw, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
  ASSERT_TRUE(OpenClipboard(top_));
  // Emptied first, so that text found afterwards could only come from the copy below.
  EmptyClipboard();
  CloseClipboard();
  S(pw, WM_COPY);  // a password is never copied
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(S(pw, EM_SETPASSWORDCHAR, '#'));
  EXPECT_EQ(S(pw, EM_GETPASSWORDCHAR), '#');
  HWND ro = Make("EDIT", ES_AUTOHSCROLL, 51, 10, 40, 200, 24, "x");
  S(ro, EM_SETREADONLY, TRUE);
  // Setting it by message changes the style bit too, so the style can be read to learn the state.
  EXPECT_TRUE(GetWindowLong(ro, GWL_STYLE) & ES_READONLY);
}

TEST_F(EditTest, KeysMoveTheCaretAndShiftSelects) {
  // Positions 0 to 6 are "abc def", 7 and 8 the break, 9 to 11 "ghi", and 12 is the end.
  HWND e = Make("EDIT", ES_MULTILINE | ES_AUTOHSCROLL, 52, 10, 10, 300, 100, "abc def\r\nghi");
  SetFocus(e);
  S(e, EM_SETSEL, 0, MAKELONG(0, 0));
  struct KeyCase {
    UINT vk;
    bool shift, ctrl;
    DWORD want;
  };
  const KeyCase keys[] = {
      {VK_RIGHT, false, false, MAKELONG(1, 1)},  {VK_END, false, false, MAKELONG(7, 7)},
      {VK_RIGHT, false, false, MAKELONG(9, 9)},  // over the line break at once
      {VK_LEFT, false, false, MAKELONG(7, 7)},   {VK_HOME, true, false, MAKELONG(0, 7)},
      {VK_END, false, true, MAKELONG(12, 12)},   {VK_HOME, false, true, MAKELONG(0, 0)},
      {VK_RIGHT, false, true, MAKELONG(4, 4)},  // a word to the right
      {VK_DOWN, false, false, MAKELONG(12, 12)},
  };
  // Each key starts from where the one before left the caret. The last, Down from column 4 of the
  // first line, lands at the end of the second at 12, because that line has only three characters.
  for (const KeyCase& k : keys) {
    if (k.shift) testkit::KeyDown(VK_SHIFT);
    if (k.ctrl) testkit::KeyDown(VK_CONTROL);
    testkit::Key(k.vk);
    // The modifiers are released within the same step, or they would still be held for the next
    // key.
    if (k.ctrl) testkit::KeyUp(VK_CONTROL);
    if (k.shift) testkit::KeyUp(VK_SHIFT);
    testkit::Pump();
    EXPECT_EQ(DWORD(S(e, EM_GETSEL)), k.want) << "key " << k.vk;
  }
  testkit::Key(VK_BACK);
  testkit::Pump();
  EXPECT_EQ(Text(e), "abc def\r\ngh");
  S(e, EM_SETSEL, 0, MAKELONG(9, 9));
  // The caret stands at 9, right behind the break, and both characters of the break are removed
  // together.
  testkit::Key(VK_BACK);  // a line break goes as one
  testkit::Pump();
  EXPECT_EQ(Text(e), "abc defgh");
}

TEST_F(EditTest, ClickPlacesTheCaretAndDragSelects) {
  HWND e = Make("EDIT", ES_AUTOHSCROLL, 53, 10, 10, 300, 24, "abcdefghij");
  // One pixel in from the left is still the near half of the first letter, so the caret goes
  // before it, to 0.
  POINT start = At(e, 1, 5);
  testkit::Click(start.x, start.y);
  testkit::Pump();
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(DWORD(S(e, EM_GETSEL)), DWORD(MAKELONG(0, 0)));
  testkit::ButtonDown(start.x, start.y);
  // Far to the right of the ten letters, so the selection reaches the end of the text.
  POINT end = At(e, 290, 5);
  testkit::MoveMouse(end.x, end.y);
  testkit::ButtonUp(end.x, end.y);
  testkit::Pump();
  EXPECT_EQ(DWORD(S(e, EM_GETSEL)), DWORD(MAKELONG(0, 10)));
}

TEST_F(EditTest, AlignmentPlacesTheCaret) {
  struct Case {
    DWORD style;
    int minX, maxX;  // where the caret at the end of "ab" may be, in pixels
  };
  // The control is 300 pixels wide: a centred text ends near 150, a right-aligned one near 300.
  // The ranges leave room for the width of the font and the border.
  for (Case c : {Case{ES_LEFT, 0, 60}, Case{ES_CENTER, 100, 200}, Case{ES_RIGHT, 240, 300}}) {
    HWND e = Make("EDIT", ES_MULTILINE | c.style, 61, 10, 10, 300, 60, "ab");
    // The caret belongs to the window with the focus, so GetCaretPos has nothing to tell about
    // this edit without it.
    SetFocus(e);
    SendMessage(e, EM_SETSEL, 0, MAKELONG(2, 2));
    POINT p{};
    GetCaretPos(&p);
    EXPECT_GE(p.x, c.minX) << c.style;
    EXPECT_LE(p.x, c.maxX) << c.style;
    DestroyWindow(e);
  }
}

TEST_F(EditTest, RectAndTabStops) {
  HWND e = Make("EDIT", ES_MULTILINE, 54, 10, 10, 300, 100, "a\tb");
  RECT r{};
  S(e, EM_GETRECT, 0, LPARAM(&r));
  EXPECT_GT(r.right, r.left);
  // Lies well inside the 300 by 100 control, so it is taken over unchanged.
  RECT want{5, 5, 100, 60};
  S(e, EM_SETRECT, 0, LPARAM(&want));
  S(e, EM_GETRECT, 0, LPARAM(&r));
  EXPECT_TRUE(EqualRect(&r, &want));
  int tabs[1] = {16};
  EXPECT_TRUE(S(e, EM_SETTABSTOPS, 1, LPARAM(tabs)));
  HWND single = Make("EDIT", 0, 55, 10, 120, 100, 24);
  // Tab stops exist in multi-line edits only.
  EXPECT_FALSE(S(single, EM_SETTABSTOPS, 1, LPARAM(tabs)));
}

}  // namespace

namespace {

TEST_F(EditTest, SelectionShowsInTheHighlightColourOnlyWithFocusOrNoHideSel) {
  struct Case {
    DWORD style;
    bool focus;
    bool highlighted;
  };
  int id = 60;
  // The first two cases differ only in the focus, the last two only in ES_NOHIDESEL.
  for (Case c : {Case{0, true, true}, Case{0, false, false}, Case{ES_NOHIDESEL, false, true}}) {
    HWND e = Make("EDIT", ES_AUTOHSCROLL | c.style, id++, 20, 20, 200, 24, "MMMMMMMM");
    S(e, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
    if (c.focus)
      SetFocus(e);
    else
      SetFocus(top_);
    // Paints at once, so that the pixels read below show the new state.
    UpdateWindow(e);
    RECT r{};
    S(e, EM_GETRECT, 0, LPARAM(&r));
    // Count highlight pixels over the first characters.
    int hits = 0;
    for (int x = 2; x < 30; ++x)
      for (int y = 2; y < 12; ++y) {
        POINT p = At(e, x, y);
        hits += testkit::ScreenPixel(p.x, p.y) == GetSysColor(COLOR_HIGHLIGHT);
      }
    // The area has 28 x 10 = 280 pixels, of which the letters cover a part, so more than 50 in the
    // highlight colour counts as highlighted.
    EXPECT_EQ(hits > 50, c.highlighted) << std::hex << c.style << " focus " << c.focus << " hits " << hits;
    DestroyWindow(e);
  }
  // Unselected text is ink on the window colour.
  HWND e = Make("EDIT", ES_AUTOHSCROLL, 70, 20, 20, 200, 24, "MMMMMMMM");
  UpdateWindow(e);
  int ink = 0, hl = 0;
  for (int x = 2; x < 40; ++x)
    for (int y = 2; y < 14; ++y) {
      POINT p = At(e, x, y);
      COLORREF c = testkit::ScreenPixel(p.x, p.y);
      ink += c == GetSysColor(COLOR_WINDOWTEXT);
      hl += c == GetSysColor(COLOR_HIGHLIGHT);
    }
  // Only a lower bound, since how many pixels the letters cover depends on the font; the highlight
  // colour must not occur at all.
  EXPECT_GT(ink, 10);
  EXPECT_EQ(hl, 0);
}

}  // namespace
