// What the payment page and the dialogue check: card numbers by type, expiry
// dates, and the nickname that the service offers.
#include <gtest/gtest.h>

#include "session/signup.h"

namespace {

TEST(SignUpChecks, CardNumbersNeedTheirTypesLengthPrefixAndCheckDigit) {
  struct Case {
    WORD type;
    const char* number;
    BOOL valid;
  } const cases[] = {
      {CARD_ACCESS, "5105105105105100", TRUE},   {CARD_ACCESS, "5555 5555 5555 4444", TRUE},  // blanks are dropped
      {CARD_ACCESS, "5605105105105105", FALSE},  // 56 is no Mastercard prefix (check digit right)
      {CARD_ACCESS, "5005105105105101", FALSE},  // nor is 50
      {CARD_ACCESS, "5105105105105101", FALSE},  // check digit wrong
      {CARD_ACCESS, "510510510510510", FALSE},   // 15 digits
      {CARD_VISA, "4111111111111111", TRUE},     {CARD_VISA, "4222222222222", TRUE},      // 13 digits
      {CARD_VISA, "41111111111114", FALSE},      {CARD_VISA, "5105105105105100", FALSE},  // a Mastercard number
      {CARD_DINERS, "30569309025904", TRUE},     {CARD_DINERS, "38520000023237", TRUE},
      {CARD_DINERS, "31569309025903", FALSE},    {CARD_AMEX, "378282246310005", TRUE},
      {CARD_AMEX, "341111111111111", TRUE},      {CARD_AMEX, "351111111111118", FALSE},
      {CARD_AMEX, "37828224631000a", FALSE},  // not a digit
      {CARD_VISA, "4111-1111-1111-1111", FALSE}, {CARD_VISA, "", FALSE},
      {CARD_NONE, "4111111111111111", FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidCardNumber(c.type, c.number), c.valid) << c.type << " " << c.number;
}

TEST(SignUpChecks, ExpiryIsMonthSlashYearOfThisCenturyAndNotBeforeThisMonth) {
  // Today: March 2027.
  struct Case {
    const char* expiry;
    BOOL valid;
  } const cases[] = {
      {"03/27", TRUE},                         // this month
      {"02/27", FALSE},                        // last month
      {"12/26", FALSE},                        // last year
      {"01/28", TRUE},                         // next year
      {"12/99", TRUE},                         // 2099, not 1999
      {"3/27", TRUE},                          // one-digit month
      {" 04 / 27 ", TRUE},                     // blanks around the parts
      {"04/2027", TRUE},                       // a four-digit year
      {"02/2027", FALSE},  {"04/202", FALSE},  // three digits is no year
      {"13/27", FALSE},    {"00/28", FALSE},  {"04-27", FALSE}, {"04/27x", FALSE},
      {"/27", FALSE},      {"04/", FALSE},    {"", FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidExpiryAt(c.expiry, 2027, 3), c.valid) << "'" << c.expiry << "'";
  // Against the real date: a card that ran out in 2001 is refused, one of the far
  // future accepted.
  EXPECT_FALSE(IsValidExpiry("01/01"));
  EXPECT_TRUE(IsValidExpiry("12/98"));
  // What is sent is mm/yy, as the service asks.
  char out[6] = "x";
  EXPECT_TRUE(NormaliseExpiry(" 4/2031", out));
  EXPECT_STREQ(out, "04/31");
  EXPECT_TRUE(NormaliseExpiry("11/29", out));
  EXPECT_STREQ(out, "11/29");
  EXPECT_FALSE(NormaliseExpiry("13/29", out));
}

TEST(SignUpChecks, OfferedNicknameMayHoldOnlyNicknameCharacters) {
  struct Case {
    const char* nick;
    BOOL valid;
  } const cases[] = {
      {"jsmith", TRUE},
      {"j_smith-2.x", TRUE},
      {"a", TRUE},
      {"abcdefghijklmn", TRUE},  // 14
      {"abcdefghijklmno", FALSE},
      {"", FALSE},
      {"_jsmith", FALSE},
      {"j smith", FALSE},
      {"jsm\rith", FALSE},
      {"js;bye", FALSE},
      {"js^Mq", FALSE},
      {"..\\x", FALSE},
      {"js=x", FALSE},
      {"js]x", FALSE},
      {"j\xe9s", FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidOfferedNickname(c.nick), c.valid) << "'" << c.nick << "'";
}

}  // namespace
