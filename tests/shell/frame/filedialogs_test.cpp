// What the script templates and the windows ask through the shell: a topic from the
// conference picker, a file from the common dialogs.
#include "shell_fixture.h"

#include <commdlg.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/testkit/commdlg_kit.h"
#include "res/msgbase.h"
#include "session/templates.h"
#include "views/addrbookui.h"

namespace shelltest {
namespace {

// Expands a one-line template through the program's own questions; "" when cancelled.
std::string Expand(const std::string& base, const std::string& line) {
  auto slurp = [](const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  // The temporary stream is destroyed at the end of this statement, which closes the file, so the
  // expansion below reads the complete line.
  std::ofstream(base + "/c/TIVOR/SCRIPT/ask.scr", std::ios::binary) << line << "\r\n";
  SCRIPTNODE node{};
  std::strcpy(node.szFile, "ask.scr");
  std::strcpy(node.szDescription, "Ask");
  char out[144] = "";
  if (!ExpandScriptTemplate(hwndFrame, &node, out, nullptr)) return "";
  std::string name = out;
  // Keeps what follows the last backslash. Without a backslash find_last_of gives npos, and npos +
  // 1 is 0, so the whole name is used.
  std::string path = base + "/c/TIVOR/SCRIPT/" + name.substr(name.find_last_of('\\') + 1);
  // The directory is searched without regard to case, because the name the program gives back may
  // differ in case from the one on a disk that tells them apart.
  for (auto& e : std::filesystem::directory_iterator(base + "/c/TIVOR/SCRIPT"))
    if (strcasecmp(e.path().string().c_str(), path.c_str()) == 0) return slurp(e.path().string());
  // A text of its own, so that a missing output file is not mistaken for the "" of a cancelled
  // question.
  return "<no file " + path + ">";
}

// The steps of each ModalScript are queued before the call that opens the dialog, since that call
// returns only once the dialog is closed.
TEST_F(ShellTest, TemplatesAskForATopicAndAFileThroughTheProgramsDialogs) {
  ASSERT_TRUE(Start());
  HCONF c = CREATECONFERENCE("vab");
  CREATETOPIC(c, "chat");
  {
    testkit::ModalScript s;
    std::string caption;
    testkit::Look(s, [&](HWND dlg) {
      char t[64] = "";
      GetWindowText(dlg, t, sizeof t);
      caption = t;
      HWND list = GetDlgItem(dlg, IDC_MB_LIST);
      SendMessage(list, LB_SETCURSEL, 1, 0);  // the topic under the conference
      // LB_SETCURSEL sends no notification of its own, so the dialog is told of the new selection
      // by hand, as a click would do.
      SendMessage(dlg, WM_COMMAND, IDC_MB_LIST, MAKELPARAM(list, LBN_SELCHANGE));
    });
    testkit::Press(s, IDOK);
    EXPECT_EQ(Expand(base_, "join %c('Pick a topic')"), "join vab/chat\r\n");
    EXPECT_TRUE(s.Done());
    EXPECT_EQ(caption, "Pick a topic");
  }
  {
    testkit::ModalScript s;
    testkit::Press(s, IDCANCEL);
    EXPECT_EQ(Expand(base_, "join %c('Pick a topic')"), "") << "Cancel stops the expansion";
  }
  // The file is created in lower case and typed in upper case below, which is why the result is
  // compared without regard to case.
  std::ofstream(base_ + "/c/TIVOR/notes.txt") << "x";
  {
    testkit::ModalScript s;
    std::string title;
    testkit::Look(s, [&](HWND dlg) { title = testkit::ViewFileDialog(dlg).title; });
    testkit::TypeAndPress(s, edt1, "C:\\TIVOR\\NOTES.TXT");
    // The doubled backslashes put \f into the template itself, once after the filter's description
    // and once after its pattern.
    std::string got = Expand(base_, "upload %f('Send which file',0,'Text (*.txt)\\f*.txt\\f')");
    EXPECT_TRUE(s.Done());
    EXPECT_EQ(title, "Send which file");
    EXPECT_NE(got.find("upload "), std::string::npos) << got;
    EXPECT_NE(strcasestr(got.c_str(), "notes.txt"), nullptr) << got;
  }
  {
    // The windows' Open dialog never hands back a path cut to fit.
    testkit::ModalScript s;
    testkit::TypeAndPress(s, edt1, "C:\\TIVOR\\NOTES.TXT");
    // The typed path has 18 characters and needs 19 bytes with its closing zero, so 8 bytes cannot
    // hold it. The call must then fail and leave the buffer empty.
    char small[8] = "";
    EXPECT_FALSE(abHost.lpfnOpenFileDialog(hwndFrame, "Upload File", small, sizeof small, TRUE));
    EXPECT_STREQ(small, "");
  }
}

}  // namespace
}  // namespace shelltest
