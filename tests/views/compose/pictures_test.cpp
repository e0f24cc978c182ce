// Pictures of each compose window, against the golden ones.
#include <filesystem>

#include "compose_fixture.h"
#include "platform/testkit/screen_kit.h"

namespace {

// Opens the compose windows of one table in turn, puts the same text in each and compares its
// picture pixel by pixel with a stored PNG. ExpectPicture forces a full repaint, cuts the window's
// rectangle out of an image of the whole screen and saves it before comparing, so the picture is
// there to look at when the comparison fails. Anything lying over a window would be in its
// picture.
void ExpectPicture(HWND w, const std::string& name) {
  RedrawWindow(w, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  testkit::Pump();
  RECT rc;
  GetWindowRect(w, &rc);
  testkit::Image all = testkit::ScreenImage(), now;
  now.width = rc.right - rc.left;
  now.height = rc.bottom - rc.top;
  // Pixels are appended row by row, and right and bottom are exclusive: a rectangle from 10,10 to
  // 13,12 gives 3 by 2, six pixels.
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) now.px.push_back(all.At(x, y));
  std::string dir = std::string(TIVOR_TEST_BINARY_DIR) + "/snapshots";
  std::filesystem::create_directories(dir);
  std::string built = dir + "/compose_" + name + ".png";
  ASSERT_TRUE(testkit::SavePng(built, now));
  std::string golden = std::string(TIVOR_TEST_SOURCE_DIR) + "/tests/views/compose/golden/" + name + ".png";
  // The golden file is rewritten before it is loaded, so in this mode the picture is compared with
  // itself.
  if (getenv("TIVOR_UPDATE_GOLDEN")) {
    ASSERT_TRUE(testkit::SavePng(golden, now));
  }
  testkit::Image want;
  ASSERT_TRUE(testkit::LoadPng(golden, want)) << golden;
  testkit::ImageDiff d = testkit::Compare(want, now);
  EXPECT_EQ(d.count, 0) << name << " differs first at " << d.first.x << "," << d.first.y << "; see " << built;
}

TEST_F(ComposeTest, PicturesOfEveryWindow) {
  const std::string text =
      "A line of the message that is long enough to show where the editor wraps its lines "
      "on the screen.\r\nSecond line.";
  struct Case {
    const char* name;
    const char* cls;
    void (*open)();
  } cases[] = {
      {"say", "tvx_saywnd",
       [] {
         SAYOBJ r;
         BuildSayObject(&r, "chat", "apples", "Pies");
         OpenSayWindow(0, &r, 0);
       }},
      {"comment", "tvx_commentwnd",
       [] {
         COMMENTOBJ r;
         BuildCommentObject(&r, "chat", "apples", 2);
         OpenCommentWindow(0, &r, 0);
       }},
      {"upload", "tvx_uploadwnd",
       [] {
         UPLOADOBJ r;
         BuildUploadObject(&r, "chat", "apples", "C:\\UP\\PIES.ZIP");
         OpenUploadWindow(0, &r, 0);
       }},
      {"mail", "tvx_mailwnd",
       [] {
         MAILOBJ r;
         BuildMailObject(&r, "bob 'Ann Smith'", "cy@example.org", "Re: Parcel", "<7@vab>", 0);
         OpenMailWindow(0, &r, 0, nullptr);
       }},
      {"usenet", "tvx_usenetwnd",
       [] {
         USENETOBJ r;
         BuildUsenetObject(&r, "comp.misc", "Question", "");
         OpenUsenetWindow(0, &r, 0);
       }},
      {"fax", "tvx_faxmailwnd",
       [] {
         FAXOBJ r;
         BuildFaxObject(&r, FAXO_HIRES, "010,49 30 1234", "Hans", "Joe", "Order");
         OpenFaxWindow(0, &r);
       }},
  };
  for (const Case& c : cases) {
    c.open();
    testkit::Pump();
    HWND w = Window(c.cls);
    ASSERT_NE(w, 0) << c.name;
    SetDlgItemText(w, IDC_CW_EDITOR, text.c_str());
    // Sent by hand in the 16-bit layout: the control's id in wParam, its handle in the low word of
    // lParam and the notification code in the high word.
    SendMessage(w, WM_COMMAND, IDC_CW_EDITOR, MAKELPARAM(GetDlgItem(w, IDC_CW_EDITOR), EN_UPDATE));
    ExpectPicture(w, c.name);
    // Each window is destroyed before the next opens, so it cannot cover the next one's picture.
    SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(w), 0);
    testkit::Pump();
  }
}

}  // namespace
