// The Find dialog of the list windows and the wildcard match shared with the
// message search.
#include <random>
#include <string>

#include "dialogs_fixture.h"
#include "platform/testkit/commdlg_kit.h"
#include "res/findtext.h"
#include "views/findtext.h"

namespace {

// The rule written out plainly: position by position, the first character literal,
// "?" after it any one character, A-Z folded without fCase.
long Reference(const std::string& text, const std::string& pat, bool fCase) {
  auto fold = [&](unsigned char c) { return !fCase && c >= 'A' && c <= 'Z' ? c + 32 : c; };
  if (pat.empty()) return -1;
  for (size_t p = 0; p < text.size() && text[p]; ++p) {
    if (fold(text[p]) != fold(pat[0])) continue;
    size_t i = 1;
    while (i < pat.size() && p + i < text.size() && text[p + i] && (pat[i] == '?' || fold(text[p + i]) == fold(pat[i])))
      ++i;
    if (i == pat.size()) return long(p);
  }
  return -1;
}

TEST(MatchText, Table) {
  struct Case {
    const char* text;
    const char* pattern;
    BOOL fCase;
    int want;
  } cases[] = {
      {"Conference list", "list", FALSE, 11},
      {"Conference list", "LIST", FALSE, 11},
      {"Conference list", "LIST", TRUE, -1},
      {"ABC", "b", TRUE, -1},
      {"ABC", "b", FALSE, 1},
      {"file1.zip", "file?.zip", FALSE, 0},
      {"x?y", "?y", FALSE, 1},  // a leading "?" is itself
      {"abc", "?c", FALSE, -1},
      {"xa", "ab", FALSE, -1},  // longer than what is left
      {"abc", "", FALSE, -1},   // an empty pattern finds nothing
      {"", "a", FALSE, -1},
      {"aaab", "aab", TRUE, 1},
      {"a?c abc", "a?c", TRUE, 0},
      {"\xC4pfel \xE4pfel", "\xE4p", FALSE, 6},  // only A-Z fold
      {"end.", "d.?", FALSE, -1},                // the text's end stops "?"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchText(c.text, c.pattern, c.fCase), c.want) << c.text << " / " << c.pattern << " / " << c.fCase;
    EXPECT_EQ(Reference(c.text, c.pattern, c.fCase), c.want) << "reference: " << c.text << " / " << c.pattern;
  }
}

TEST(MatchText, HugeTextsFindMatchesPastSixtyFourKilobytesAndAgreeWithTheRule) {
  std::string big(200000, 'x');
  big.replace(150000, 6, "Needle");
  EXPECT_EQ(MatchHugeText(big.c_str(), "needle", FALSE), 150000);
  EXPECT_EQ(MatchHugeText(big.c_str(), "n??dle", FALSE), 150000);
  EXPECT_EQ(MatchHugeText(big.c_str(), "needle", TRUE), -1);
  // A counted span stops at its length and at a NUL inside it.
  EXPECT_EQ(MatchTextSpan(big.data(), 150003, "Needle", TRUE), -1);
  big[100] = 0;
  EXPECT_EQ(MatchTextSpan(big.data(), DWORD(big.size()), "Needle", TRUE), -1);

  // Random texts over a small alphabet, against the plain rule.
  std::mt19937 rng(7);
  const char alphabet[] = "aAbB?c";
  for (int round = 0; round < 3000; ++round) {
    std::string text, pat;
    int nText = rng() % 40, nPat = 1 + rng() % 4;
    for (int i = 0; i < nText; ++i) text += alphabet[rng() % 6];
    for (int i = 0; i < nPat; ++i) pat += alphabet[rng() % 6];
    BOOL fCase = rng() % 2;
    ASSERT_EQ(MatchHugeText(text.c_str(), pat.c_str(), fCase), Reference(text, pat, fCase))
        << text << " / " << pat << " / " << fCase;
  }
}

class FindTextDialog : public DialogTest {};

TEST_F(FindTextDialog, OfferTheLastTextKeepItOnCancelAndTakeWhatWasTypedOnOk) {
  char szFind[FINDTEXT_MAX] = "old text";
  {
    testkit::ModalScript s;
    testkit::Look(s, [&](HWND dlg) {
      EXPECT_EQ(Text(dlg), "Find");
      EXPECT_EQ(ItemText(dlg, IDC_FT_TEXT), "old text");
      ExpectGolden(dlg, "findtext");
      EXPECT_EQ(SendDlgItemMessage(dlg, IDC_FT_TEXT, WM_TVDMHELPID, 0, 0), 0);
      EXPECT_EQ(SendMessage(dlg, WM_TVDMHELPID, IDC_FT_TEXT, 0), IDS_FT_HELPTEXT);
      EXPECT_EQ(SendMessage(dlg, WM_TVDMHELPID, IDOK, 0), IDS_FT_HELPOK);
      EXPECT_EQ(SendMessage(dlg, WM_TVDMHELPID, IDCANCEL, 0), 7108);
    });
    testkit::TypeAndPress(s, IDC_FT_TEXT, "thrown away", IDCANCEL);
    EXPECT_EQ(RunFindTextDialog(hwndFrame, szFind), 0);
    EXPECT_TRUE(s.Done());
  }
  EXPECT_STREQ(szFind, "old text");
  {
    // The text is cut to what the buffer holds.
    testkit::ModalScript s;
    testkit::TypeAndPress(s, IDC_FT_TEXT, std::string(150, 'q'), IDOK);
    EXPECT_EQ(RunFindTextDialog(hwndFrame, szFind), 1);
  }
  EXPECT_EQ(std::string(szFind), std::string(FINDTEXT_MAX - 1, 'q'));
  {
    testkit::ModalScript s;
    testkit::TypeAndPress(s, IDC_FT_TEXT, "", IDOK);
    EXPECT_EQ(RunFindTextDialog(hwndFrame, szFind), 1);
  }
  EXPECT_STREQ(szFind, "");
  EXPECT_EQ(MatchText("anything", szFind, FALSE), -1);
}

}  // namespace
