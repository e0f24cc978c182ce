// The fax window and the cost of a fax.
#include <fstream>

#include "compose_fixture.h"

namespace {

using shelltest::Boxes;
using shelltest::CountBoxesWith;

// The cost depends on line feeds, so a text made of nothing else sets the page count directly.
std::string Lines(int n) { return std::string(size_t(n), '\n'); }

class FaxCostTest : public ComposeTest {
 protected:
  void WriteFaxIni(const std::string& text) {
    // Binary mode keeps the line ends exactly as given, and opening the file replaces an earlier
    // tariff.
    std::ofstream f(Host("C:\\TIVOR\\FAX.INI"), std::ios::binary);
    f << text;
  }
};

TEST_F(FaxCostTest, RatesPagesAndExtras) {
  // Costs are in pence. A page costs 30 for the first and 20 for each later one, unless the number
  // picks other rates, and each extra adds 20 to every page.
  struct Case {
    const char* what;
    std::string text;
    const char* number;
    BYTE options;
    LONG pence;
  } cases[] = {
      {"no lines: the first page", "", "123", 0, 30},
      {"29 lines fit the first page", Lines(29), "123", 0, 30},
      {"30 line feeds make a second page", Lines(30), "123", 0, 50},
      {"then every 66 another", Lines(30 + 66), "123", 0, 70},
      {"65 after the first page stay on the second", Lines(30 + 65), "123", 0, 50},
      {"no cover page: 66 on the first", Lines(65), "123", FAXO_NOCOVER, 30},
      {"second page: as no cover", Lines(66), "123", FAXO_SECONDPAGE, 50},
      {"both extras on every page", Lines(30), "123", FAXO_HIRES | FAXO_132COLUMNS, 70 + 60},
      {"one extra", "", "123", FAXO_HIRES, 50},
      {"inland 0 and two digits keeps 30/20", Lines(30), "0208 123", 0, 50},
      {"international 010", Lines(30), "010,49 30", 0, 175 + 125},
      {"other 0: 70/45", Lines(30), "00 1", 0, 70 + 45},
      {"01 and a blank", "", "01 2", 0, 70},
      {"a lone 0", "", "0", 0, 70},
      {"0 and one digit above 1 ends early", Lines(30), "02", 0, 50},
      {"blanks before the number", "", "  010", 0, 175},
      {"carriage returns do not count", std::string(40, '\r'), "1", 0, 30},
      {"a byte above 0x7F counts below 0", "", "0\xE9", 0, 70},
  };
  // The named tariff file does not exist, so the built-in rates apply. For 96 line feeds, the
  // first 30 begin page two and the next 66 page three: 30 + 20 + 20 = 70. With both extras, two
  // pages cost 30 + 40 and 20 + 40.
  for (const Case& c : cases)
    EXPECT_EQ(FaxCost(c.text.c_str(), c.number, c.options, "C:\\NONE.INI"), c.pence) << c.what;
}

TEST_F(FaxCostTest, TheFirstMatchingTariffLineWins) {
  WriteFaxIni(
      "; tariffs\r\n"
      "\r\n"
      "   \r\n"
      "49 100 80\r\n"
      "4930 1 1\r\n"
      "6\t35 25\r\n"
      "77 12\r\n"
      "88\r\n"
      "99999 99999 99999\r\n"
      "5 7 9");  // the last line has no line end
  // Thirty line feeds make two pages, so each sum is the first cost plus the next. 0206 drops its
  // first three characters, and the rest matches the line for 6: 35 + 25 = 60. 4930 stops at the
  // earlier line for 49, which gives 100 + 80, although a longer prefix follows.
  struct Case {
    const char* what;
    const char* number;
    LONG pence;  // with 30 line feeds: first + next
  } cases[] = {
      {"after 010 and the comma", "010,4930 123", 180},
      {"after the three characters of an inland number", "0206 123", 60},
      {"no match keeps the number's rates", "0300", 50},
      {"a line ending after its first cost", "77", 12},
      {"a line ending after its prefix", "88", 0},
      {"costs beyond 16 bits stop at the largest", "99999", 2 * 32767},
      {"the last line without a line end", "5", 16},
  };
  // These calls name no tariff file, so the directory of FAX.INI is made the current one.
  _chdir("C:\\TIVOR");
  for (const Case& c : cases) EXPECT_EQ(FaxCost(Lines(30).c_str(), c.number, 0), c.pence) << c.what;
  WriteFaxIni("\r\n 3 4\r\n");
  // The blank line is passed over. The next one starts with a space, so its prefix is empty and 3
  // is the cost of the first page.
  EXPECT_EQ(FaxCost("", "anything", 0), 3) << "an empty prefix matches every number";
}

TEST_F(FaxCostTest, ALongFaxDoesNotWrapTheSum) {
  WriteFaxIni("1 32767 32767\r\n");
  _chdir("C:\\TIVOR");
  std::string text = Lines(65000);
  // The first 30 feeds end page one, and the 64970 left hold 984 full pages of 66 with a part page
  // after them, 986 in all. At 32807 pence each the sum is 32347702, far beyond 16 bits.
  LONG pages = 1 + (65000 - 30) / 66 + 1;
  EXPECT_EQ(FaxCost(text.c_str(), "1", FAXO_HIRES | FAXO_132COLUMNS), pages * (32767 + 40));
  EXPECT_GT(FaxCost(text.c_str(), "1", 0), 0);
}

TEST_F(FaxCostTest, TheWindowQueuesTheFaxAndShowsItsCost) {
  Command(hwndFrame, 2110);
  HWND w = Window("tvx_faxmailwnd");
  ASSERT_NE(w, 0);
  testkit::Pump();
  EXPECT_FALSE(Enabled(w, IDOK));
  EXPECT_EQ(GetFocus(), GetDlgItem(w, IDC_FX_NUMBER)) << "the first empty field";
  Set(w, IDC_FX_NUMBER, "010,49 30 1234");
  // 31 line feeds carry the fax onto a second page, so both rates count in the cost below.
  Set(w, IDC_CW_EDITOR, Lines(31) + "end");
  EXPECT_FALSE(Enabled(w, IDOK)) << "a cover page needs To and From";
  // Without a cover page, To and From are no longer required, and the fields that belong to it are
  // disabled.
  CheckDlgButton(w, IDC_FX_NOCOVER, 1);
  Press(w, IDC_FX_NOCOVER);
  EXPECT_TRUE(Enabled(w, IDOK));
  EXPECT_FALSE(Enabled(w, IDC_FX_FROM));
  EXPECT_FALSE(Enabled(w, IDC_FX_SECONDPAGE));
  EXPECT_TRUE(Enabled(w, IDC_FX_NUMBER));
  CheckDlgButton(w, IDC_FX_NOCOVER, 0);
  Press(w, IDC_FX_NOCOVER);
  Set(w, IDC_FX_TO, "Hans");
  Set(w, IDC_FX_FROM, "Joe");
  Set(w, IDC_FX_SUBJECT, "Order");
  CheckDlgButton(w, IDC_FX_HIRES, 1);
  EXPECT_TRUE(Enabled(w, IDOK));
  Boxes().clear();
  Press(w, IDOK);
  EXPECT_FALSE(IsWindow(w));
  ASSERT_EQ(Objects().size(), 1u);
  FAXOBJ want;
  BuildFaxObject(&want, FAXO_HIRES, "010,49 30 1234", "Hans", "Joe", "Order");
  ExpectRecord(Objects()[0], &want, sizeof want);
  EXPECT_EQ(ObjectText(Objects()[0]), Lines(31) + "end");
  // 175 + 20 for the first page, 125 + 20 for the second.
  ASSERT_EQ(Boxes().size(), 1u);
  // The literal is split because the 3 would otherwise be read as another digit of the hex escape.
  EXPECT_EQ(Boxes()[0].text,
            "Total cost of this fax : \xA3"
            "3.40");
  EXPECT_EQ(Boxes()[0].help, 421);
  // Reopened, the boxes follow the record.
  BYTE rec[OBJ_MAX_SIZE];
  GETOBJECTINFO(Objects()[0], rec);
  // The editor is opened from the queued record, so the chosen extra and the name must have been
  // saved in it.
  OpenObjectEditor(Objects()[0], rec);
  w = Window("tvx_faxmailwnd");
  EXPECT_TRUE(IsDlgButtonChecked(w, IDC_FX_HIRES));
  EXPECT_FALSE(IsDlgButtonChecked(w, IDC_FX_132));
  EXPECT_EQ(Text(w, IDC_FX_TO), "Hans");
}

}  // namespace
