// The wizard's pages: moving on checks a page, moving back does not (except the
// nickname's length and the modem settings, which are stored either way).
#include "signup_fixture.h"

namespace {

using signuptest::boxes;
using signuptest::SignUpTest;

// Drives the sign-up wizard by the commands its buttons send, then checks the page number, the
// record, the controls and the message boxes. At fills the record and opens the wizard on a page;
// Next and Back move it, and the outcome is read from nSignUpPage and the controls. Boxes gather
// in the shared list boxes, which TakeBox reads and empties, so a test takes the box of one step
// before a later step can add another. Tests with a table of cases open a fresh wizard for each
// row.
class Wizard : public SignUpTest {
 protected:
  // The wizard on page nPage, with the record filled as a user would have.
  HWND At(int nPage) {
    // The record is filled before OpenWizard because a page shows it on opening. These values pass
    // the checks from page 5 to page 12, so a test need spoil just the field it is about.
    std::strcpy(szRegName, "Jo Smith");
    std::strcpy(szRegAddress1, "1 High Street");
    std::strcpy(szRegAddress2, "Kingston");
    std::strcpy(szRegPhone, "0181 555 0100");
    wCardType = CARD_VISA;
    std::strcpy(szCardNumber, "4111111111111111");
    std::strcpy(szCardExpiry, "12/38");
    std::strcpy(szCardOwner, "J SMITH");
    std::strcpy(szRegPassword, "tulip7");
    return OpenWizard(nPage);
  }
  void Next(HWND h) { Command(h, IDC_SU_NEXT); }
  void Back(HWND h) { Command(h, IDC_SU_BACK); }
  // IsWindowVisible also needs the parent windows to be visible, so true means that the wizard
  // itself is on screen too.
  static bool Shown(HWND h, int id) { return IsWindowVisible(GetDlgItem(h, id)) != 0; }
  static bool Enabled(HWND h, int id) { return IsWindowEnabled(GetDlgItem(h, id)) != 0; }
  // The one box shown since the last call, "" when none.
  static std::string TakeBox() {
    std::string s = boxes.empty() ? "" : boxes.back().first;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The list
    // is then emptied even after a failure, so one surplus box does not spoil the next step.
    EXPECT_LE(boxes.size(), 1u);
    boxes.clear();
    return s;
  }
};

TEST_F(Wizard, PicturesThenPagesThenTheLastPictureWithContinue) {
  HWND h = At(0);
  ASSERT_NE(h, 0);
  EXPECT_FALSE(Enabled(h, IDC_SU_BACK));
  EXPECT_TRUE(Enabled(h, IDC_SU_NEXT));
  EXPECT_FALSE(Shown(h, IDC_SU_CONTINUE));
  // Pages 0 to 4 are the pictures, so five steps reach page 5, the first with fields. Seven more
  // reach page 12, the last picture.
  for (int i = 0; i < 5; ++i) Next(h);
  EXPECT_EQ(nSignUpPage, 5);
  EXPECT_EQ(Item(h, IDC_SU_NAME), "Jo Smith") << "the page shows the record";
  EXPECT_TRUE(Enabled(h, IDC_SU_BACK));
  for (int i = 0; i < 7; ++i) Next(h);
  EXPECT_EQ(nSignUpPage, 12);
  // Nothing has emptied the list since the start, so this covers all twelve steps. The text after
  // << is evaluated only on failure, when boxes[0] exists.
  EXPECT_TRUE(boxes.empty()) << boxes[0].first;
  EXPECT_FALSE(Enabled(h, IDC_SU_NEXT));
  EXPECT_TRUE(Shown(h, IDC_SU_CONTINUE));
  EXPECT_EQ(GetDlgItem(h, IDC_SU_NAME), HWND(0)) << "the pages' controls went";
  // The command is sent although the button was just found disabled; the page number must hold at
  // 12 all the same.
  Next(h);
  EXPECT_EQ(nSignUpPage, 12) << "nothing after the last page";
  Back(h);
  EXPECT_EQ(nSignUpPage, 11);
  EXPECT_EQ(Item(h, IDC_SU_CF_NAME), "Jo Smith");
  EXPECT_FALSE(Shown(h, IDC_SU_CONTINUE));
  Command(h, IDCANCEL);
  EXPECT_EQ(nSignUpPage, -1) << "cancelled";
}

TEST_F(Wizard, DetailsNeedANameAndAnAddressGoingOn) {
  HWND h = At(5);
  Type(h, IDC_SU_NAME, "");
  Next(h);
  EXPECT_EQ(TakeBox(), "Please enter your full name.");
  EXPECT_EQ(nSignUpPage, 5);
  EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_SU_NAME));
  // The name is put back so that the check gets past it and reaches the address.
  Type(h, IDC_SU_NAME, "Jo Smith");
  Type(h, IDC_SU_ADDRESS1, "");
  Next(h);
  EXPECT_EQ(TakeBox(), "Please enter your address.");
  EXPECT_EQ(nSignUpPage, 5);
  // Back does not check, but keeps what was typed.
  Type(h, IDC_SU_NAME, "");
  Type(h, IDC_SU_ADDRESS3, "Surrey");
  Back(h);
  EXPECT_EQ(TakeBox(), "");
  EXPECT_EQ(nSignUpPage, 4);
  EXPECT_STREQ(szRegAddress3, "Surrey");
  // Going back stores even an empty name, so the record can hold a value that Next would refuse.
  EXPECT_STREQ(szRegName, "");
}

TEST_F(Wizard, PaymentRefusesEachMissingOrWrongField) {
  // Each refused row has one thing wrong, so its box can come from one check only. The same number
  // is right for IDC_SU_VISA and wrong for IDC_SU_AMEX: the check depends on the chosen card. The
  // accepted row must stay last, since the stored values are checked after the loop.
  struct Case {
    int type;  // radio button, 0 for none
    const char *number, *expiry, *owner, *box;
  } const cases[] = {
      {0, "4111111111111111", "12/38", "J SMITH", "Please select one of the credit cards."},
      {IDC_SU_VISA, "", "12/38", "J SMITH", "Please enter your credit card number."},
      {IDC_SU_VISA, "4111111111111111", "", "J SMITH", "Please enter your credit card expiry date."},
      {IDC_SU_VISA, "4111111111111111", "12/38", "", "Please enter the name that appears printed on your credit card."},
      {IDC_SU_VISA, "4111111111111111", "01/20", "J SMITH", "That is not a valid expiry date."},
      {IDC_SU_VISA, "4111111111111111", "1/2", "J SMITH", "That is not a valid expiry date."},
      {IDC_SU_ACCESS, "5605105105105105", "12/38", "J SMITH", "That is not a valid credit card number."},
      {IDC_SU_AMEX, "4111111111111111", "12/38", "J SMITH", "That is not a valid credit card number."},
      {IDC_SU_AMEX, "3782 8224 6310 005", "12/2038", "J SMITH", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    HWND h = At(6);
    // CheckDlgButton does not clear the other buttons of a group, so each one is set or cleared
    // here. Type 0 matches no id and leaves all four clear, although At stored a card type.
    for (int id : {IDC_SU_ACCESS, IDC_SU_VISA, IDC_SU_DINERS, IDC_SU_AMEX}) CheckDlgButton(h, id, id == c.type);
    Type(h, IDC_SU_CARDNUMBER, c.number);
    Type(h, IDC_SU_EXPIRY, c.expiry);
    Type(h, IDC_SU_CARDOWNER, c.owner);
    Next(h);
    EXPECT_EQ(TakeBox(), c.box);
    // An empty box text marks a row that is accepted: the page moves on to 7, otherwise it stays
    // at 6.
    EXPECT_EQ(nSignUpPage, *c.box ? 6 : 7);
    DestroyWindow(h);
  }
  EXPECT_EQ(wCardType, CARD_AMEX);
  EXPECT_STREQ(szCardExpiry, "12/38") << "kept as the service asks for it, mm/yy";
}

TEST_F(Wizard, NicknameOfOneCharacterIsRefusedBothWaysAndEmptyLetsVabChoose) {
  HWND h = At(7);
  Type(h, IDC_SU_WANTEDNICK, "x");
  Next(h);
  EXPECT_EQ(TakeBox(), "Vab nicknames should be between 2 and 14 characters.");
  // The first TakeBox emptied the list, so this second box can only come from Back. The page is
  // still 7 after both attempts.
  Back(h);
  EXPECT_EQ(TakeBox(), "Vab nicknames should be between 2 and 14 characters.");
  EXPECT_EQ(nSignUpPage, 7);
  Type(h, IDC_SU_WANTEDNICK, "");
  Next(h);
  EXPECT_EQ(TakeBox(), "");
  EXPECT_EQ(nSignUpPage, 8);
}

TEST_F(Wizard, PasswordNeedsFourToFourteenCharactersTypedTwice) {
  // Three characters fail and four pass, which fixes the lower limit. The accepted row is last
  // because the stored password is compared after the loop.
  struct Case {
    const char *first, *second, *box;
  } const cases[] = {
      {"", "", "Please enter a password."},
      {"abc", "abc", "Vab passwords should be between 4 and 14 characters."},
      {"abcd", "abce", "Passwords do not match. Please enter the password in both fields again."},
      {"abcd", "abcd", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    HWND h = At(8);
    EXPECT_EQ(Item(h, IDC_SU_PASSWORD2), "tulip7") << "both fields show the stored password";
    Type(h, IDC_SU_PASSWORD1, c.first);
    Type(h, IDC_SU_PASSWORD2, c.second);
    Next(h);
    EXPECT_EQ(TakeBox(), c.box);
    EXPECT_EQ(nSignUpPage, *c.box ? 8 : 9);
    // Only a mismatch empties both fields. Wrapping one side in std::string compares the text; two
    // plain pointers would compare addresses.
    if (std::string(c.first) != c.second) {
      EXPECT_EQ(Item(h, IDC_SU_PASSWORD1), "");
      EXPECT_EQ(Item(h, IDC_SU_PASSWORD2), "");
    }
    DestroyWindow(h);
  }
  EXPECT_STREQ(szRegPassword, "abcd");
}

TEST_F(Wizard, ModemPageStoresTheChosenModemPortAndSpeedEvenGoingBack) {
  {
    // The inner block closes the file, and so writes it out, before the wizard opens and reads the
    // list of modems.
    std::ofstream ini(drive + "/modems.ini");
    ini << "[Hayes Compatible]\r\nDial Tone=ATDT\r\n[Fast Modem 288]\r\nInitialise=AT&F1^M\r\nDial Pulse=ATDP9,\r\n";
  }
  std::strcpy(szModemName, "Fast Modem 288");
  HWND h = At(10);
  HWND hModems = GetDlgItem(h, IDC_SU_MODEMLIST);
  ASSERT_EQ(SendMessage(hModems, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessage(hModems, CB_GETCURSEL, 0, 0), 1) << "the current modem chosen";
  EXPECT_EQ(IsDlgButtonChecked(h, IDC_SU_TONE), 1u);
  HWND hPorts = GetDlgItem(h, IDC_SU_PORT);
  EXPECT_EQ(SendMessage(hPorts, CB_GETCURSEL, 0, 0),
            SendMessage(hPorts, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("TELNET")));
  ExpectGolden(h, "page_modem");
  CheckDlgButton(h, IDC_SU_TONE, 0);
  // Both buttons are set by hand, since checking one in code does not clear the other.
  CheckDlgButton(h, IDC_SU_PULSE, 1);
  SendDlgItemMessage(h, IDC_SU_PORT, CB_SELECTSTRING, WPARAM(-1), LPARAM("COM2"));
  SendDlgItemMessage(h, IDC_SU_BAUD, CB_SETCURSEL, 4, 0);  // 9600
  Back(h);
  EXPECT_EQ(nSignUpPage, 9);
  EXPECT_EQ(Ini("port"), "COM2");
  EXPECT_EQ(Ini("baud"), "9600");
  EXPECT_EQ(Ini("dialtype"), "0");
  EXPECT_EQ(Ini("modem"), "Fast Modem 288");
  // The caret and the M are stored as the two characters written in the file, not turned into a
  // carriage return.
  EXPECT_STREQ(szModemInit, "AT&F1^M");
  EXPECT_STREQ(szDialPulse, "ATDP9,");
  EXPECT_STREQ(szDialTone, "ATDT") << "a key the section lacks takes its default";
  EXPECT_STREQ(szCommPort, "COM2");
  EXPECT_EQ(wBaudRate, 9600u);
}

TEST_F(Wizard, PagesLookAsLaidOut) {
  HWND h = At(5);
  ExpectGolden(h, "page_details");
  DestroyWindow(h);
  h = At(6);
  ExpectGolden(h, "page_payment");
  DestroyWindow(h);
  h = At(11);
  EXPECT_EQ(Item(h, IDC_SU_CF_NICKNAME), "(Chosen by Vab)");
  EXPECT_EQ(Item(h, IDC_SU_CF_SPECIAL), "(None)");
  EXPECT_EQ(Item(h, IDC_SU_CF_CARD), "Visa or Barclaycard");
  ExpectGolden(h, "page_confirm");
}

}  // namespace
