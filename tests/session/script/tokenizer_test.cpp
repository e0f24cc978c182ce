// The tokenizer, operands and conditions on single lines.
#include <gtest/gtest.h>

#include <cstring>

#include "msgbase/texts.h"
#include "session/commsettings.h"
#include "session/script.h"
#include "script_fixture.h"
#include "session/sessionstate.h"

using scripttest::g_boxes;
using scripttest::ScriptTest;

namespace {

// The scanner keeps its position and results in globals: BeginScriptLine sets the line, each
// NextScriptToken call moves on, and a token's value is left in nScriptNumber or szScriptString.
class Tokenizer : public ScriptTest {
 protected:
  std::vector<int> Tokens(const char* line) {
    BeginScriptLine(line);
    std::vector<int> out;
    // The limit of 40 ends the loop even if the scanner fails to reach TOK_EOL; the list then
    // differs from the expected one instead of the test hanging. At least one token is stored, so
    // callers may read element 0.
    for (int i = 0; i < 40; ++i) {
      int t = NextScriptToken();
      out.push_back(t);
      if (t == TOK_EOL) break;
    }
    return out;
  }
};

// Operators are matched longest first, from the left: "<<<=>=" splits into "<<", "<=" and ">="
// with no blanks needed.
TEST_F(Tokenizer, OperatorsKeywordsAndWords) {
  struct Case {
    const char* line;
    std::vector<int> tokens;
  } cases[] = {
      {"( ) , << == != <= >= < > ! +",
       {TOK_LPAREN, TOK_RPAREN, TOK_COMMA, TOK_HEREDOC, TOK_EQ, TOK_NE, TOK_LE, TOK_GE, TOK_LT, TOK_GT, TOK_NOT,
        TOK_PLUS, TOK_EOL}},
      {"<<<=>=", {TOK_HEREDOC, TOK_LE, TOK_GE, TOK_EOL}},
      {"\t  WaitFor(PUT,putnocr)", {TOK_WAITFOR, TOK_LPAREN, TOK_PUT, TOK_COMMA, TOK_PUTNOCR, TOK_RPAREN, TOK_EOL}},
      {"if lasterror != 0", {TOK_IF, TOK_LASTERROR, TOK_NE, TOK_NUMBER, TOK_EOL}},
      // The first 13 characters of a word are kept: a longer word is no keyword.
      {"while_ endwhilex _x1 putnocrputnocr", {TOK_WORD, TOK_WORD, TOK_WORD, TOK_WORD, TOK_EOL}},
      {"", {TOK_EOL}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.line), c.tokens) << c.line;
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(nSessionState, SS_RUNNING);
}

TEST_F(Tokenizer, AllThirtyTwoKeywordsAnyCase) {
  // The token values are written as plain numbers, so renumbering the enumeration makes this test
  // fail even where code using the names would still agree.
  struct K {
    const char* word;
    int token;
  } keywords[] = {{"break", 39},  {"clear", 15},    {"closelog", 16}, {"continue", 40}, {"copy", 12},
                  {"delete", 14}, {"download", 10}, {"end", 17},      {"endif", 28},    {"endwhile", 42},
                  {"hangup", 18}, {"holdlog", 19},  {"if", 27},       {"include", 23},  {"lasterror", 43},
                  {"name", 7},    {"olrindex", 25}, {"openlog", 20},  {"password", 8},  {"pause", 1},
                  {"put", 2},     {"putnocr", 26},  {"recover", 44},  {"rem", 21},      {"resumelog", 22},
                  {"set", 45},    {"status", 9},    {"success", 24},  {"timeout", 46},  {"upload", 11},
                  {"waitfor", 3}, {"while", 41}};
  for (const K& k : keywords) {
    std::string upper = k.word;
    // The cast matters because toupper is undefined for negative char values.
    for (char& ch : upper) ch = char(std::toupper((unsigned char)ch));
    EXPECT_EQ(Tokens(k.word)[0], k.token) << k.word;
    EXPECT_EQ(Tokens(upper.c_str())[0], k.token) << upper;
  }
}

TEST_F(Tokenizer, NumbersInThreeBasesWrapAndCharacterConstants) {
  // Values keep their low 16 bits and are read as signed: 70000 - 65536 = 4464, 65535 becomes -1,
  // and 0x12345 loses its top digit. A leading 0 means octal, so 017 is 1 * 8 + 7 = 15.
  struct Case {
    const char* text;
    int16_t value;
  } cases[] = {{"0x1F", 31}, {"0X1f", 31},    {"017", 15},         {"0", 0},    {"65535", -1},
               {"65536", 0}, {"70000", 4464}, {"0x12345", 0x2345}, {"'A'", 65}, {"' '", 32}};
  for (const Case& c : cases) {
    BeginScriptLine(c.text);
    EXPECT_EQ(NextScriptToken(), TOK_NUMBER) << c.text;
    EXPECT_EQ(nScriptNumber, c.value) << c.text;
    EXPECT_EQ(NextScriptToken(), TOK_EOL) << c.text;
  }
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Tokenizer, StringsWithDoubledQuotes) {
  // Inside a string two quotes stand for one, so four quotes in a row are a string holding a
  // single quote, while two are an empty string.
  struct Case {
    const char* line;
    const char* value;
  } cases[] = {{"\"say \"\"hi\"\"\"", "say \"hi\""}, {"\"\"", ""}, {"\"\"\"\"", "\""}, {"\"a,b\" x", "a,b"}};
  for (const Case& c : cases) {
    BeginScriptLine(c.line);
    EXPECT_EQ(NextScriptToken(), TOK_STRING) << c.line;
    EXPECT_STREQ(szScriptString, c.value) << c.line;
  }
  // A string of exactly the buffer's size is whole.
  std::string full = "\"" + std::string(512, 'x') + "\"";
  // 512 characters is the longest string accepted without an error; the terminating zero comes on
  // top of that.
  BeginScriptLine(full.c_str());
  EXPECT_EQ(NextScriptToken(), TOK_STRING);
  EXPECT_EQ(std::strlen(szScriptString), 512u);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Tokenizer, ErrorsAreReportedWithScriptNameAndLineAndSetState4) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"\"open", "Open string at end of macro"}, {"''", "Empty character constant"},
      {"'ab'", "Too many chars in constant"},    {"= x", "Unknown character '0x3d'"},
      {"#", "Unknown character '0x23'"},
  };
  // The expected message holds only CONNECT.SCR, so the directory part has to be removed before
  // the name is shown.
  std::strcpy(szScriptName, "C:\\SCRIPTS\\CONNECT.SCR");
  nScriptLine = 7;
  for (const Case& c : cases) {
    g_boxes.clear();
    // The previous case left SS_SCRIPTERROR behind; without this reset the state check below would
    // pass even if the new error did not set it.
    nSessionState = SS_RUNNING;
    Tokens(c.line);
    ASSERT_EQ(g_boxes.size(), 1u) << c.line;
    EXPECT_EQ(g_boxes[0], std::string("Script Error in 'CONNECT.SCR', line 7\n\n") + c.message);
    EXPECT_EQ(nSessionState, SS_SCRIPTERROR);
  }
  // The scan goes on after an unknown character.
  nSessionState = SS_RUNNING;
  // The single "=" is reported but yields no token, so the list starts with the "==" after it.
  EXPECT_EQ(Tokens("= =="), (std::vector<int>{TOK_EQ, TOK_EOL}));

  // An overlong string is reported once and cut at 512 characters.
  g_boxes.clear();
  // The 188 characters beyond the limit are skipped up to the closing quote. The 5 must then come
  // out as a number, which shows that the scan resumed after the string and not inside it.
  std::string big = "\"" + std::string(700, 'y') + "\" 5";
  BeginScriptLine(big.c_str());
  EXPECT_EQ(NextScriptToken(), TOK_STRING);
  EXPECT_EQ(std::strlen(szScriptString), 512u);
  EXPECT_EQ(NextScriptToken(), TOK_NUMBER);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("String too big for buffer"), std::string::npos);
}

TEST_F(Tokenizer, UnattendedErrorsShowNothingButStillStop) {
  fAutoMode = TRUE;
  Tokens("''");
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(nSessionState, SS_SCRIPTERROR);
}

TEST_F(Tokenizer, ConditionsCompareEachRightOperandWithTheLeft) {
  // Differs from the 30 set by the fixture, so the timeout case proves that the operand reads the
  // current value.
  nDefaultTimeout = 45;
  // In a chain each comparison uses the first operand and replaces the result: "2 == 3 == 2" gives
  // 0 for 2 against 3, then 1 for 2 against 2. "!" negates the whole comparison after it, so "! 1
  // == 2" is 1; applied to the 1 alone it would give 0 == 2, which is 0.
  struct Case {
    const char* line;
    int value;
  } cases[] = {
      {"1 == 1", 1},      {"1 != 1", 0},        {"7", 1},  // a bare number decides by itself
      {"0xFFFF < 0", 1},                                   // signed 16-bit
      {"3 <= 3", 1},      {"3 >= 4", 0},        {"5 > 4", 1},
      {"5 < 4", 0},       {"2 == 2 == 3", 0},  // the last comparison, against the left operand
      {"2 == 3 == 2", 1}, {"(1 == 2) == 0", 1}, {"! 1 == 2", 1},
      {"!(1 == 1)", 0},   {"timeout == 45", 1}, {"'A' == 65", 1},
  };
  for (const Case& c : cases) {
    BeginScriptLine(c.line);
    EXPECT_EQ(EvaluateCondition(), c.value) << c.line;
    // The evaluator must have consumed the whole condition, as leftover tokens would show up here.
    EXPECT_EQ(NextScriptToken(), TOK_EOL) << c.line;
  }
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Tokenizer, LasterrorIsClearedByReading) {
  fLastError = 1;
  BeginScriptLine("lasterror != 0");
  EXPECT_EQ(EvaluateCondition(), 1);
  EXPECT_EQ(fLastError, 0);
  // The same text now gives 0, because the first evaluation reset the flag as it read it.
  BeginScriptLine("lasterror != 0");
  EXPECT_EQ(EvaluateCondition(), 0);
}

TEST_F(Tokenizer, OperandErrors) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"\"x\" == 1", "Invalid operand"},
      {"(1 == 1", ") expected"},
      {"waitfor \"a\"", "( expected"},
      {"waitfor(1)", "String expected"},
      {"waitfor(\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\",\"11\")",
       "Too many parameters for WAITFOR"},
  };
  for (const Case& c : cases) {
    g_boxes.clear();
    nSessionState = SS_RUNNING;
    BeginScriptLine(c.line);
    EvaluateCondition();
    // One mistake may lead to further messages, so at least one box is required and only the first
    // is compared.
    ASSERT_FALSE(g_boxes.empty()) << c.line;
    EXPECT_NE(g_boxes[0].find(c.message), std::string::npos) << c.line << ": " << g_boxes[0];
    EXPECT_EQ(nSessionState, SS_SCRIPTERROR);
  }
}

TEST_F(Tokenizer, CaretCodesBothWays) {
  struct Case {
    const char* in;
    std::string decoded;
  } cases[] = {{"^M^J", "\r\n"}, {"a^^b", "a^b"}, {"end^", "end^"}, {"^[[0m", "\x1b[0m"}, {"plain", "plain"}};
  for (const Case& c : cases) {
    char buf[64];
    std::strcpy(buf, c.in);
    // FALSE decodes and TRUE encodes, both in place, and the return value is the new length. A
    // caret with nothing after it stays as it is, as in "end^".
    int n = EncodeCaretCodes(buf, FALSE);
    EXPECT_EQ(std::string(buf, size_t(n)), c.decoded) << c.in;
  }
  // The literal is split because a hex escape takes in every hex digit that follows, and b is one.
  char buf[64] =
      "a\r\n\x1b"
      "b";
  // CR, LF and escape grow to two characters each and the letters stay single: 1 + 2 + 2 + 2 + 1 =
  // 8. The buffer needs room for that growth.
  EXPECT_EQ(EncodeCaretCodes(buf, TRUE), 8);
  EXPECT_STREQ(buf, "a^M^J^[b");
}

}  // namespace
