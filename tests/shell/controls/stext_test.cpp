// stext: the markup read into commands, and one heading drawn from a picture
// with magenta see-through and a text beside it.
#include "fixture.h"

#include "shell/controls/controls.h"
#include "shell/controls/tivorfont.h"

namespace {

// Checks how stext markup becomes a list of commands and how a window of that class draws such a
// list. The parse test compares ParseStext's items with these expected ones, where the three
// numbers count only for the F command. The drawing test registers the class, creates a window
// whose text is the markup, and reads the pixels back.
struct Want {
  char cmd;
  std::string arg;
  int height, weight, italic;
};

TEST(StextParse, CommandsAndArguments) {
  // F falls back to height 10, weight 400 and no italic when its numbers are left out altogether.
  // A height field that is there but empty reads as 0, while an empty weight still gives 400.
  // Quotes are optional and may stay unclosed, blank commands vanish, and the long face is cut to
  // 31 characters.
  struct Case {
    const char* text;
    std::vector<Want> want;
  } cases[] = {
      {"BLOGO;F\"MS Sans Serif\",12,700,1;T\"Welcome, friend\"",
       {{'B', "LOGO", 0, 0, 0}, {'F', "MS Sans Serif", 12, 700, 1}, {'T', "Welcome, friend", 0, 0, 0}}},
      {"F\"Arial\";", {{'F', "Arial", 10, 400, 0}}},
      {"F\"Arial\",,;", {{'F', "Arial", 0, 400, 0}}},
      {"FArial,14;N;R;Tplain",
       {{'F', "Arial", 14, 400, 0}, {'N', "", 0, 0, 0}, {'R', "", 0, 0, 0}, {'T', "plain", 0, 0, 0}}},
      {"T\"unclosed", {{'T', "unclosed", 0, 0, 0}}},
      {"; ;", {}},
      {"F\"A face name far longer than any font's thirty-one\",9",
       {{'F', "A face name far longer than any", 9, 400, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    STEXTITEM items[8];
    int n = ParseStext(c.text, items, 8);
    ASSERT_EQ(n, int(c.want.size()));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(items[i].cCommand, c.want[size_t(i)].cmd) << i;
      EXPECT_EQ(std::string(items[i].szArg), c.want[size_t(i)].arg) << i;
      if (items[i].cCommand == 'F') {
        EXPECT_EQ(items[i].nHeight, c.want[size_t(i)].height);
        EXPECT_EQ(items[i].nWeight, c.want[size_t(i)].weight);
        EXPECT_EQ(items[i].nItalic, c.want[size_t(i)].italic);
      }
    }
  }
  // Five commands for two items: the count returned is the number stored, so a caller can loop up
  // to it without leaving the array.
  STEXTITEM few[2];
  EXPECT_EQ(ParseStext("NNNNN", few, 2), 2) << "no more than there is room for";
  EXPECT_EQ(ParseStext(nullptr, few, 2), 0);
}

class StextTest : public ctltest::ControlTest {};

TEST_F(StextTest, PictureThenTextCentredOnItsHeight) {
  ASSERT_EQ(RegisterStextClass(inst), 1);
  HWND st = CreateWindow("stext", "BMAGENTA;F\"Helv\",8,400,0;THi", WS_CHILD | WS_VISIBLE, 10, 10, 200, 40, parent,
                         HMENU(1), inst, nullptr);
  ASSERT_NE(st, 0);
  UpdateWindow(st);
  auto s = ctltest::Capture(st);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(s.At(0, 0), RGB(0, 0, 255)) << "the picture at the top left";
  // Column 11 of row 15 is the last pixel of a picture 12 wide and 16 high, which is where the 12
  // and the 16 further down come from.
  EXPECT_EQ(s.At(11, 15), RGB(0, 128, 0));
  EXPECT_EQ(s.At(5, 7), face) << "magenta shows the background";
  EXPECT_EQ(s.At(12, 3), face) << "nothing right of the picture but the gap";
  EXPECT_EQ(s.At(13, 3), face);
  // The start values lie outside the window. If no pixel differs from the background, bottom stays
  // -1 and the ASSERT below stops before the other bounds are judged. The scan begins at column 12
  // to leave the picture out.
  int top = 99, bottom = -1, left = 999;
  for (int y = 0; y < 40; ++y)
    for (int x = 12; x < 200; ++x)
      if (s.At(x, y) != face) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
      }
  ASSERT_GE(bottom, 0) << "the text is drawn";
  EXPECT_GE(left, 14) << "after the picture's width and 2";
  EXPECT_LT(bottom, 16);
  // The middle of the inked rows is compared with row 8, the middle of the picture. The 3 rows of
  // tolerance allow for letters that do not fill their cell evenly.
  EXPECT_LE(std::abs((top + bottom) / 2 - 8), 3) << "centred on the picture's 16 rows";

  // A new text shows at once; a missing picture draws nothing.
  SetWindowText(st, "BNOSUCH;THi");
  auto t = ctltest::Capture(st);
  EXPECT_EQ(t.At(0, 0), face);
}

}  // namespace
