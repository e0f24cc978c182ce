// Template expansion: the codes, their arguments, numbered copies and queuing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "script_fixture.h"
#include "session/templates.h"

using scripttest::g_boxes;

namespace {

// One recorded question. Fields that a kind of dialog does not supply stay empty or zero, so one
// list can hold the three kinds in the order they were asked.
struct Asked {
  std::string kind, caption, prompt, filter;
  WORD mode = 0;
  BOOL save = FALSE;
  DWORD flags = 0;
};
std::vector<Asked> g_asked;
std::vector<std::string> g_answers;  // "" cancels

// Hands out the next queued answer, cut to fit cch. An exhausted queue cancels just as "" does. A
// cancelling "" is not removed, so later questions are cancelled too until the test refills the
// queue.
BOOL Answer(LPSTR out, int cch) {
  if (g_answers.empty() || g_answers.front().empty()) return FALSE;
  lstrcpyn(out, g_answers.front().c_str(), cch);
  g_answers.erase(g_answers.begin());
  return TRUE;
}
BOOL AskInput(HWND, INPUTREC* in) {
  g_asked.push_back({"input", in->szCaption, in->szPrompt, "", 0, FALSE, 0});
  return Answer(in->lpszAnswer, in->cchMax);
}
BOOL AskConference(HWND, LPCSTR caption, WORD mode, LPSTR out, int cch) {
  g_asked.push_back({"conf", caption, "", "", mode, FALSE, 0});
  return Answer(out, cch);
}
BOOL AskFile(HWND, BOOL save, LPCSTR title, DWORD flags, LPCSTR filter, LPSTR out, int cch) {
  std::string f;
  // The filter is a run of zero-terminated strings closed by an empty one. Each part is copied
  // with a bar after it, so "Text", "*.txt" becomes "Text|*.txt|" and can be compared as one
  // string.
  for (LPCSTR p = filter; *p; p += std::strlen(p) + 1) f += std::string(p) + "|";
  g_asked.push_back({"file", title, "", f, 0, save, flags});
  return Answer(out, cch);
}

class Templates : public scripttest::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    std::filesystem::create_directories(base_ + "/c/DATA");
    std::strcpy(szDataDir, "C:\\DATA");
    // The out-basket is global, so objects queued by an earlier test would otherwise still be
    // there; TearDown frees it again.
    FreeOutBasket();
    ResetEventLog();
    lpfnTemplateInput = AskInput;
    lpfnTemplateConference = AskConference;
    lpfnTemplateFile = AskFile;
    g_asked.clear();
    g_answers.clear();
  }
  void TearDown() override {
    FreeOutBasket();
    ScriptTest::TearDown();
  }
  // Expands a one-template node; "" when it failed.
  std::string Expand(const std::string& lines, BOOL* putOnly = nullptr) {
    // Each call rewrites the template but leaves earlier expansions in place, so repeated calls
    // produce successive numbered copies. The result is therefore read by the name returned in
    // out.
    WriteScript("connect.scr", lines);
    SCRIPTNODE node{};
    std::strcpy(node.szFile, "connect.scr");
    std::strcpy(node.szDescription, "Connect");
    char out[144] = "";
    if (!ExpandScriptTemplate(0, &node, out, putOnly)) return "";
    std::string name = out;
    // Drops the drive and directory, since ReadFile looks names up in the root of the test drive:
    // "C:\connect.000" becomes "connect.000".
    return ReadFile(name.substr(name.find_last_of('\\') + 1));
  }
};

TEST_F(Templates, CodesAndTheirArguments) {
  // A null caption means that no question may be asked; a null prompt means that the prompt is not
  // checked.
  struct Case {
    const char* line;
    std::vector<std::string> answers;
    const char* expanded;
    const char* caption;
    const char* prompt;
  } cases[] = {
      {"put %s(,'Your name:')", {"Bob"}, "put Bob", "Input", "Your name:"},
      {"put %s", {"x"}, "put x", "", ""},  // arguments at the line's end read as empty
      {"x %s('Cap','Q\\'s\\n','extra') y", {"A"}, "x A y", "Cap", "Q's\n"},
      // A blank before the comma: the comma then stands for the default.
      {"x %s( 'Cap' , 'Q') y", {"B"}, "x B y", "Cap", ""},
      {"100%% %x %", {}, "100% x ", nullptr, nullptr},
      {"%%s stays", {}, "%s stays", nullptr, nullptr},
      {"j %c('Pick a topic')", {"vab/chat"}, "j vab/chat", "Pick a topic", nullptr},
  };
  for (const Case& c : cases) {
    g_asked.clear();
    g_answers = c.answers;
    EXPECT_EQ(Expand(c.line), std::string(c.expanded) + "\r\n") << c.line;
    if (!c.caption) {
      EXPECT_TRUE(g_asked.empty()) << c.line;
      continue;
    }
    ASSERT_EQ(g_asked.size(), 1u) << c.line;
    EXPECT_EQ(g_asked[0].caption, c.caption) << c.line;
    if (c.prompt) {
      EXPECT_EQ(g_asked[0].prompt, c.prompt) << c.line;
    }
  }
}

TEST_F(Templates, ConferenceModesAndFileDialogs) {
  // The four codes take these answers from left to right, so their order must follow the template
  // line.
  g_answers = {"vab", "vab/chat", "C:\\OUT.TXT", "C:\\IN.TXT"};
  EXPECT_EQ(Expand("%c('Pick','2') %c() %fs('Save as','0x0','Text (*.txt)\\f*.txt\\f') %f(,'0x10')"),
            "vab vab/chat C:\\OUT.TXT C:\\IN.TXT\r\n");
  ASSERT_EQ(g_asked.size(), 4u);
  // The argument '2' arrives as mode 2, while the empty argument list of the second code gives
  // mode 1 and the default caption.
  EXPECT_EQ(g_asked[0].mode, 2);
  EXPECT_EQ(g_asked[1].mode, 1);
  EXPECT_EQ(g_asked[1].caption, "Conference List");
  EXPECT_TRUE(g_asked[2].save);
  EXPECT_EQ(g_asked[2].caption, "Save as");
  // Each \f in the template ends one filter part, and the entry for all files is added after the
  // script's own.
  EXPECT_EQ(g_asked[2].filter, "Text (*.txt)|*.txt|All Files (*.*)|*.*|");
  EXPECT_EQ(g_asked[2].flags,
            DWORD(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_CREATEPROMPT));
  EXPECT_FALSE(g_asked[3].save);
  EXPECT_EQ(g_asked[3].caption, "Open File");
  // The 0x10 from the template is kept and the open dialog's own flags are added to it.
  EXPECT_EQ(g_asked[3].flags, DWORD(0x10 | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST));
}

TEST_F(Templates, NumberedCopiesLastLineAndCancel) {
  // With number 000 taken, the first expansion has to move on to 001.
  std::ofstream(Host("connect.000")) << "old";
  WriteScript("connect.scr", "put \"a\"\n");
  // Appended directly because WriteScript would end the line with CR LF. The expansion is expected
  // to leave this unterminated line out.
  std::ofstream(Host("connect.scr"), std::ios::app | std::ios::binary) << "put \"no line end\"";
  SCRIPTNODE node{};
  std::strcpy(node.szFile, "connect.scr");
  char out[144];
  ASSERT_TRUE(ExpandScriptTemplate(0, &node, out, nullptr));
  EXPECT_STREQ(out, "C:\\connect.001");
  EXPECT_EQ(ReadFile("connect.001"), "put \"a\"\r\n");

  // A cancelled question leaves nothing behind.
  WriteScript("connect.scr", "put \"a\"\nput %s\n");
  // No answer is queued, so %s is cancelled after the first line was already processed. Copies 000
  // and 001 exist, which makes 002 the name to look for.
  EXPECT_FALSE(ExpandScriptTemplate(0, &node, out, nullptr));
  EXPECT_FALSE(Exists("connect.002"));
  EXPECT_TRUE(g_boxes.empty());

  // A missing template: its message, and the output removed.
  std::strcpy(node.szFile, "gone.scr");
  EXPECT_FALSE(ExpandScriptTemplate(0, &node, out, nullptr));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Cannot find script file 'gone.scr'.");
  EXPECT_FALSE(Exists("gone.000"));
}

TEST_F(Templates, QueuedAsServiceScriptOnlyWhenEveryLineIsPutOrEmpty) {
  // An empty line and an upper-case PUT still count towards a service script, but a blank before
  // put makes it an ordinary one.
  struct Case {
    const char* lines;
    int type;
  } cases[] = {{"put \"a\"\n\nPUT \"b\"\n", OBJ_SVCSCRIPT},
               {"put \"a\"\nwaitfor \"M:\"\n", OBJ_SCRIPT},
               {" put \"a\"\n", OBJ_SCRIPT}};
  // Copies from earlier rounds stay on the drive, so the three cases yield Q.000, Q.001 and Q.002.
  // The name is built with a single digit, which holds for up to ten cases.
  int n = 0;
  for (const Case& c : cases) {
    WriteScript("q.scr", c.lines);
    SCRIPTNODE node{};
    std::strcpy(node.szFile, "q.scr");
    std::strcpy(node.szDescription, "Queued one");
    g_boxes.clear();
    ASSERT_TRUE(QueueScript(0, &node)) << c.lines;
    ASSERT_NE(lpLastObject, nullptr);
    // The record's first byte is its type; the same bytes are then viewed as a SCRIPTOBJ to reach
    // the description and file name.
    EXPECT_EQ(lpLastObject->abRecord[0], c.type) << c.lines;
    const SCRIPTOBJ* r = reinterpret_cast<const SCRIPTOBJ*>(lpLastObject->abRecord);
    EXPECT_STREQ(r->szDescription, "Queued one");
    EXPECT_EQ(std::string(r->szFile), "C:\\Q.00" + std::to_string(n++));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Script added to the out-basket.");
  }
}

}  // namespace
