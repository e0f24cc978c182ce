// The Reading Scratchpad dialog while a scratchpad is read: the frame is disabled,
// the labels follow the reader, Stop asks and stops; and its picture.
#include "connect_fixture.h"
#include "platform/testkit/screen_kit.h"
#include "res/connect.h"
#include "session/scratchpad.h"

namespace connecttest {
namespace {

// A timer callback takes no pointer of its own, so the test and LookAtTheRead share this through
// one global: the test sets stop, the callback fills in the rest.
struct Seen {
  bool dialog = false, frameDisabled = false;
  std::string label, name, topic;
  testkit::Image picture;
  RECT rc{};
  bool stop = false;
};
Seen seen;

void CALLBACK LookAtTheRead(HWND hwnd, UINT, UINT id, DWORD) {
  // Ticks before the dialog exists leave the timer running, so a later one looks again.
  if (!hwndStatusDlg || !IsWindow(hwndStatusDlg)) return;
  seen.dialog = true;
  seen.frameDisabled = !IsWindowEnabled(hwndFrame);
  char sz[100] = {};
  // The names come with the first message.
  GetDlgItemText(hwndStatusDlg, IDC_RS_NAME1, sz, sizeof sz);
  if (!sz[0]) return;
  // Ends the timer before Stop is pressed, so a tick during the question can neither press it
  // again nor overwrite what was seen.
  KillTimer(hwnd, id);
  GetDlgItemText(hwndStatusDlg, IDC_RS_LABEL1, sz, sizeof sz);
  seen.label = sz;
  GetDlgItemText(hwndStatusDlg, IDC_RS_NAME1, sz, sizeof sz);
  seen.name = sz;
  GetDlgItemText(hwndStatusDlg, IDC_RS_NAME2, sz, sizeof sz);
  seen.topic = sz;
  if (seen.stop) {
    // The answer must be in place first: SendMessage returns only after the question has been
    // dealt with.
    shelltest::Answers() = {IDYES};
    SendMessage(hwndStatusDlg, WM_COMMAND, IDCANCEL, 0);
  }
}

class Reading : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    ASSERT_TRUE(StartTivor());
    std::string pad;
    // Numbers run from 2000 to 3499, each item declaring 20 characters (two lines of 9 plus their
    // ends).
    for (int i = 0; i < 1500; ++i) pad += Item("vab", "chat", 2000 + i, "bob", {"Line one.", "Line two."});
    std::ofstream(C("TIVOR/BIG.DAT"), std::ios::binary) << pad;
    seen = Seen{};
  }
};

TEST_F(Reading, TheDialogShowsWhereTheReaderIsAndTheFrameWaits) {
  // Set before the read, because ReadScratchpad returns only when the reading is over.
  SetTimer(0, 1, 1, LookAtTheRead);
  EXPECT_TRUE(ReadScratchpad(hwndFrame, "C:\\TIVOR\\BIG.DAT", 0));
  EXPECT_TRUE(seen.dialog);
  EXPECT_TRUE(seen.frameDisabled);
  EXPECT_EQ(seen.label, "Conference:");
  EXPECT_EQ(seen.name, "vab");
  EXPECT_EQ(seen.topic, "chat");
  EXPECT_EQ(hwndStatusDlg, HWND(0));
  EXPECT_TRUE(IsWindowEnabled(hwndFrame));
}

TEST_F(Reading, StopAsksAndEndsTheRead) {
  seen.stop = true;
  SetTimer(0, 1, 1, LookAtTheRead);
  EXPECT_FALSE(ReadScratchpad(hwndFrame, "C:\\TIVOR\\BIG.DAT", 0));
  EXPECT_EQ(shelltest::CountBoxesWith("Are you sure you want to abort ?"), 1);
  EXPECT_EQ(shelltest::CountBoxesWith("Interrupted by user."), 1);
  HCONF c = OPENCONFERENCE("vab");
  HTOPIC t = c ? OPENTOPIC(c, "chat") : nullptr;
  // Zeroed, so a conference or topic that was never created counts as 0 messages.
  TOPICINFO ti{};
  if (t) GETTOPICINFO(t, &ti);
  DWORD dwMsgs = ti.dwMsgs;
  EXPECT_LT(dwMsgs, 1500u);
  EXPECT_TRUE(IsWindowEnabled(hwndFrame));
}

}  // namespace
}  // namespace connecttest
