// RunScript without a line: control flow, here-documents, files, includes, errors.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "session/commsettings.h"
#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/intl.h"
#include "msgbase/texts.h"
#include "session/commsettings.h"
#include "session/script.h"
#include "script_fixture.h"
#include "session/sessionstate.h"

using scripttest::g_boxes;
using scripttest::ScriptTest;

namespace {

using Interpreter = ScriptTest;

// Each marker line appends its text to out.txt, so the file shows what ran.
std::string Mark(const std::string& text) { return "copy \"out.txt\" << +\n " + text + "\n<<\n"; }

// Unattended, what the boxes would have said is the event log's, on one line each.
TEST_F(Interpreter, MissingFileAsksNothingUnattendedAndReturns0) {
  // The log is a file in the data folder, so the folder must exist before anything is logged.
  std::filesystem::create_directories(base_ + "/c/DATA");
  std::strcpy(szDataDir, "C:\\DATA");
  ResetEventLog();
  EXPECT_EQ(Run("nothere.scr"), 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "nothere.scr\n\nScript file not found");
  // Attended, the message goes to the box alone; unattended, to the log alone.
  std::string logged = ReadFile("DATA/EVENT.LOG");
  EXPECT_EQ(logged.find("Script file not found"), std::string::npos) << "the box said it";
  fAutoMode = TRUE;
  g_boxes.clear();
  EXPECT_EQ(Run("nothere.scr"), 0);
  EXPECT_TRUE(g_boxes.empty());
  // A missing file is reported but is no script error, so the state stays at running. The unknown
  // command in bad.scr is one and changes it.
  EXPECT_EQ(nSessionState, SS_RUNNING);
  WriteScript("bad.scr", "frobnicate 12\n");
  Run("bad.scr");
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(nSessionState, SS_SCRIPTERROR);
  logged = ReadFile("DATA/EVENT.LOG");
  // The box text "nothere.scr", two line ends and "Script file not found" becomes a single line
  // joined by ": ".
  EXPECT_NE(logged.find("nothere.scr: Script file not found"), std::string::npos) << logged;
  EXPECT_NE(logged.find("Script Error in 'bad.scr', line 1: "), std::string::npos) << logged;
}

TEST_F(Interpreter, HereDocumentDropsFirstCharacterAndEndsAtExactMarker) {
  // The first character of a body line is dropped whatever it is, which lets a line start with the
  // marker text. After "<<" a "+" appends; without it the file is started anew.
  WriteScript("t.scr",
              "copy \"batch.txt\" <<\n"
              " mail to bob\n"
              "xsecond\n"
              "\n"
              "y\n"
              " <<\n"  // not the marker: a text line
              "<< \n"  // nor this one
              "<<\n"
              "copy \"batch.txt\" << +\n"
              " appended\n"
              "<<\n"
              "copy \"fresh.txt\" <<\n"
              " one\n"
              "<<\n"
              "copy \"fresh.txt\" <<\n"
              " two\n");  // no marker: the end of the file ends it
  EXPECT_EQ(Run("t.scr"), 1);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes[0];
  // Both "" and "y" give an empty line, " <<" gives "<<" and "<< " gives "< ". The second copy
  // appended its line here, while the second copy to fresh.txt replaced "one" by "two".
  EXPECT_EQ(ReadFile("batch.txt"), "mail to bob\r\nsecond\r\n\r\n\r\n<<\r\n< \r\nappended\r\n");
  EXPECT_EQ(ReadFile("fresh.txt"), "two\r\n");
  EXPECT_EQ(nSessionState, SS_RUNNING);
}

TEST_F(Interpreter, HereDocumentLinesAreKeptWholeWhateverTheirLength) {
  std::string longLine(5000, 'z');
  WriteScript("t.scr", "copy \"a.txt\" <<\n " + longLine + "\n<<\n");
  EXPECT_EQ(Run("t.scr"), 1);
  // One line end, at the end: the text was neither cut nor split.
  EXPECT_EQ(ReadFile("a.txt"), longLine + "\r\n");
}

TEST_F(Interpreter, CopyErrorsSkipTheBodyAndStop) {
  // The body of a failed copy never runs as statements.
  RunText(
      "copy \"NOSUCHDIR\\x.txt\" <<\n"
      "delete \"keep.txt\"\n"
      "<<\n" +
      Mark("after"));
  ASSERT_EQ(g_boxes.size(), 1u);
  // The line is 3, not 1: the body up to its marker is stepped over before the error is reported,
  // so the count stands on the marker line.
  EXPECT_EQ(g_boxes[0], "Script Error in 't.scr', line 3\n\nCannot create output file \"NOSUCHDIR\\x.txt\"");
  EXPECT_FALSE(Exists("out.txt"));
  EXPECT_EQ(nSessionState, SS_SCRIPTERROR);

  g_boxes.clear();
  // The error state is global and outlasts a script, so it is set back before the next one.
  nSessionState = SS_RUNNING;
  RunText("copy \"x.txt\"\n");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("<< expected after COPY"), std::string::npos);
}

TEST_F(Interpreter, IfSkipsToTheMatchingEndifAndCountsSkippedLines) {
  RunText(
      "rem line 1\n"
      "if 1 == 0\n"
      " if 1 == 1\n"
      "  bogus\n"
      " endif\n"
      " bogus\n"
      "endif\n" +
      Mark("ran") +  // lines 8-10
      "if 1 == 1\n"  // 11
      "endif\n"      // 12
      "rem 13\n"
      "bogus here\n");  // 14
  EXPECT_EQ(ReadFile("out.txt"), "ran\r\n");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Script Error in 't.scr', line 14\n\nBad or misspelt command");
}

TEST_F(Interpreter, ErrorOnLine12AfterASkippedIfBlockOfFiveLines) {
  RunText(
      "rem 1\nrem 2\nrem 3\nrem 4\n"
      "if 0 != 0\n"  // 5
      " a\n b\n c\n d\n e\n"
      "endif\n"  // 11
      "waitfor 5\n");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Script Error in 't.scr', line 12\n\nString expected");
}

TEST_F(Interpreter, SkippedBlocksStepOverHereDocumentsThatLookLikeStatements) {
  RunText(
      "if 1 == 0\n"
      "copy \"x.txt\" <<\n"
      " endif\n"
      " bogus\n"
      "<<\n"
      "endif\n" +
      Mark("after"));
  // If the skipping looked at body lines, " endif" would end the block and " bogus" would run and
  // raise a box.
  EXPECT_TRUE(g_boxes.empty()) << g_boxes[0];
  EXPECT_EQ(ReadFile("out.txt"), "after\r\n");
  EXPECT_FALSE(Exists("x.txt"));
}

TEST_F(Interpreter, AnErrorEndsTheScriptAfterItsLine) {
  RunText(
      "set timeout 7 junk\n"  // words after the arguments are ignored
      "hello\n"
      "set timeout 9\n");
  // 7 shows that the first line took effect in spite of the extra word, and that the third line,
  // which sets 9, never ran.
  EXPECT_EQ(nReceiveTimeout, 7);
  EXPECT_EQ(nSessionState, SS_SCRIPTERROR);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Script Error in 't.scr', line 2\n\nBad or misspelt command");
  // A string, a number, an operator and a readable value may appear inside statements, but none of
  // them can begin one.
  for (const char* line : {"\"text\"", "5", "==", "lasterror"}) {
    g_boxes.clear();
    nSessionState = SS_RUNNING;
    RunText(line);
    ASSERT_EQ(g_boxes.size(), 1u) << line;
    EXPECT_NE(g_boxes[0].find("Bad or misspelt command"), std::string::npos) << line;
  }
}

TEST_F(Interpreter, EndStopsAndStateSetStopsBeforeTheNextLine) {
  RunText(Mark("one") + "end\n" + Mark("two"));
  // Mark appends to out.txt, so a line "two" would have shown up if end had not stopped the
  // script.
  EXPECT_EQ(ReadFile("out.txt"), "one\r\n");
  nSessionState = SS_STOPPED;
  // The state is looked at after a line has run, not before the first. The whole copy with its
  // body counts as one statement here. The result is 1 as after an error; 0 is what a missing file
  // gives.
  EXPECT_EQ(RunText(Mark("three")), 1);
  EXPECT_EQ(ReadFile("out.txt"), "one\r\nthree\r\n");  // the first line ran, nothing after
}

TEST_F(Interpreter, SetRecoverAndTimeout) {
  // Two different values, so that the script's timeout shows which one it reads: it still equals
  // 12 after the set changed the receive timeout to 16.
  nReceiveTimeout = 30;
  nDefaultTimeout = 12;
  RunText(
      "set recover 1\n"
      "if recover == 1\n" +
      Mark("recover on") +
      "endif\n"
      "set timeout 0x10\n"
      "if timeout == 12\n" +
      Mark("timeout is the default") +
      "endif\n"
      "set nothing 5\n");
  // The last line sets a name that is not known, and that raises no error.
  EXPECT_TRUE(g_boxes.empty()) << g_boxes[0];
  EXPECT_EQ(GetIniInt("Settings", "recover", 0), 1);
  EXPECT_EQ(nReceiveTimeout, 16);
  EXPECT_EQ(ReadFile("out.txt"), "recover on\r\ntimeout is the default\r\n");
  RunText("set recover 0\n");
  // The fallback is 5 here and 0 above, so in both places the expected value can come just from
  // the stored setting.
  EXPECT_EQ(GetIniInt("Settings", "recover", 5), 0);
}

TEST_F(Interpreter, WhileFalseSkipsBreakAndContinueLeaveTheStackAsFound) {
  RunText(
      "while 1 == 0\n"
      " while 1 == 1\n"
      " endwhile\n"
      " bogus\n"
      "endwhile\n" +
      Mark("after false") + "while 1 == 1\n" + Mark("in loop") +
      " if 1 == 1\n"
      "  break\n"
      " endif\n"
      "endwhile\n" +
      Mark("after break") + "endwhile\n");  // the stack is empty again
  // The inner endwhile did not end the skipped outer loop, and "in loop" appears once because
  // break left a loop whose condition stays true, from inside an if.
  EXPECT_EQ(ReadFile("out.txt"), "after false\r\nin loop\r\nafter break\r\n");
  ASSERT_EQ(g_boxes.size(), 1u);
  // Had the skipped loops or the break left an entry behind, this last endwhile would have found a
  // loop to go back to.
  EXPECT_NE(g_boxes[0].find("ENDWHILE without WHILE"), std::string::npos);
}

TEST_F(Interpreter, LoopErrors) {
  struct Case {
    std::string script;
    const char* message;
    int line;
  } cases[] = {
      {"rem\nendwhile\n", "ENDWHILE without WHILE", 2},
      {"continue\n", "Illegal CONTINUE", 1},
      {"while 1 == 1\nbreak\n", "Illegal BREAK", 2},
      {"rem\nwhile 0 == 1\nrem\n", "Missing ENDWHILE", 2},
      {"while 1\nwhile 2\nwhile 3\nwhile 4\nwhile 5\nwhile 6\nwhile 7\nwhile 8\nwhile 9\nwhile 10\nwhile 11\n",
       "Too many nested WHILE/ENDWHILE loops", 11},
  };
  for (const Case& c : cases) {
    g_boxes.clear();
    nSessionState = SS_RUNNING;
    // An error inside the script still returns 1; the failure shows in nSessionState and the box.
    EXPECT_EQ(RunText(c.script), 1);
    ASSERT_EQ(g_boxes.size(), 1u) << c.message;
    EXPECT_EQ(g_boxes[0], "Script Error in 't.scr', line " + std::to_string(c.line) + "\n\n" + c.message);
    EXPECT_EQ(nSessionState, SS_SCRIPTERROR);
  }
  // A new script starts with an empty stack even after one ended inside loops.
  g_boxes.clear();
  nSessionState = SS_RUNNING;
  // end leaves with the loop still open. If the stack survived, the endwhile in the next script
  // would jump instead of failing.
  RunText("while 1 == 1\nend\n");
  RunText("endwhile\n");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("ENDWHILE without WHILE"), std::string::npos);
}

TEST_F(Interpreter, IncludeRunsTheFileAndComesBack) {
  WriteScript("inc.scr", Mark("inside") + "rem\n");
  RunText(Mark("before") + "include \"inc.scr\"\n" + Mark("after") + "oops\n");  // oops is line 8
  EXPECT_EQ(ReadFile("out.txt"), "before\r\ninside\r\nafter\r\n");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Script Error in 't.scr', line 8\n\nBad or misspelt command");

  // A missing include is reported and the script goes on; an error inside one stops both.
  g_boxes.clear();
  nSessionState = SS_RUNNING;
  WriteScript("bad.scr", "rem\nbogus\n");
  RunText("include \"gone.scr\"\n" + Mark("went on") + "include \"bad.scr\"\n" + Mark("never"));
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0], "gone.scr\n\nScript file not found");
  // The error names the included file and the line inside it, not the include statement of the
  // outer script.
  EXPECT_EQ(g_boxes[1], "Script Error in 'bad.scr', line 2\n\nBad or misspelt command");
  // out.txt is appended to across both scripts, so just "went on" is new and "never" is absent.
  EXPECT_EQ(ReadFile("out.txt"), "before\r\ninside\r\nafter\r\nwent on\r\n");
}

TEST_F(Interpreter, AScriptThatIncludesItselfIsStopped) {
  WriteScript("self.scr", Mark("x") + "include \"self.scr\"\n");
  EXPECT_EQ(Run("self.scr"), 1);
  // The limit is hit in the innermost copy and ends all the outer ones as well, with a single box
  // and not one for each level.
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("Too many nested INCLUDE files"), std::string::npos);
  EXPECT_EQ(nSessionState, SS_SCRIPTERROR);
}

TEST_F(Interpreter, DeleteRemovesTheFile) {
  // Deleting a file that does not exist, as in the last line, is no error and raises no box.
  RunText("copy \"gone.txt\" <<\n x\n<<\ndelete \"gone.txt\"\ndelete \"never.txt\"\n");
  EXPECT_FALSE(Exists("gone.txt"));
  EXPECT_TRUE(g_boxes.empty());
}

}  // namespace
