// The resume window, the Resume List and Get Resume over fixture .RSM files: own
// and other resumes, saving and uploading, deletion with windows open, and what
// each request queues and the connect script then sends.
#include "sidewin_fixture.h"

#include <tvdm.h>

#include <chrono>
#include <ctime>

#include "platform/dos/faults.h"
#include "res/sidewin.h"
#include "views/addrbookui.h"
#include "views/resumeswnd.h"

namespace {

// Held supplies resumes that are on disk and in the index, and the two readers below fetch what a
// window shows. Saving, freeing and loading the index again stands for a restart of the program.
class ResumeTest : public SideWinTest {
 protected:
  // Writes the resume and enters it in the index, unseen. The file must begin with the "was last
  // on" line, since a name with nothing after it is not indexed. A failed assertion here leaves
  // only this helper, and the test goes on.
  void Held(const std::string& nick, const std::string& file, const std::string& body = "About me\n") {
    PutFolder("RESUME", file, nick + " was last on Mon Jan 10 14:03:55 1994\n" + body);
    ASSERT_NE(IndexResumeFile(file.c_str(), TRUE), nullptr);
  }
  void SetUp() override {
    SideWinTest::SetUp();
    PutFolder("RESUME", "placeholder.txt", "");  // the folder exists, no resume.dat yet
    ASSERT_TRUE(LoadResumeIndex());
  }
  // Reads the window's list of held resumes. Each name is copied into 40 bytes, so the fixture
  // names must stay shorter than that.
  static std::vector<std::string> ComboRows(HWND h) {
    std::vector<std::string> v;
    HWND c = GetDlgItem(h, IDC_SW_LIST);
    for (int i = 0; i < int(SendMessage(c, CB_GETCOUNT, 0, 0)); ++i) {
      char buf[40] = {};
      SendMessage(c, CB_GETLBTEXT, WPARAM(i), LPARAM(buf));
      v.push_back(buf);
    }
    return v;
  }
  static std::string Caption(HWND h) {
    char buf[100];
    GetWindowText(h, buf, sizeof buf);
    return buf;
  }
};

TEST_F(ResumeTest, ExternalUsersAreRefusedAndAMissingResumeIsOfferedOnce) {
  // An address elsewhere is refused at once, while one at the service's own domain counts as a
  // user there. That one is asked about and queued on the first call and only reported on the
  // second, so one answer is enough.
  EXPECT_EQ(ShowResume("fred@elsewhere.org"), 0);
  answers = {IDYES};
  EXPECT_EQ(ShowResume("fred@VAB.example"), 0);
  EXPECT_EQ(ShowResume("fred@VAB.example"), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Tivor cannot download the resume for an external user.",
                                                  "Resume for 'fred@VAB.example' not held locally. Download from Vab ?",
                                                  "Resume for 'fred@VAB.example' is already marked for downloading"}));
  auto objs = Objects();
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(objs[0][0], OBJ_GETRESUME);
  EXPECT_STREQ(As<RESUMEOBJ>(objs[0]).szUser, "fred@VAB.example");
  EXPECT_NE(Script().find("file show resume fred@VAB.example"), std::string::npos);
}

TEST_F(ResumeTest, AnotherUsersResumeIsReadOnlyAndSeenOnceClosedEvenAfterARestart) {
  Held("fred", "FRED.RSM", "Line one\nLine two\n");
  Held("alice", "ALICE.RSM");
  ASSERT_TRUE(SaveResumeIndex());  // arrived in an earlier session, not yet seen
  // The index is dropped and read back from disk, so both resumes come from the saved file with
  // their unseen marks.
  FreeResumeIndex();
  ASSERT_TRUE(LoadResumeIndex());
  HWND h = ShowResume("fred");
  testkit::Pump();
  ASSERT_NE(h, 0);
  EXPECT_EQ(Caption(h), "Resume for 'fred'");
  EXPECT_TRUE(Visible(h, IDC_SW_EDIT));
  EXPECT_FALSE(Visible(h, IDC_SW_EDIT2));
  EXPECT_TRUE(Enabled(h, IDC_SW_MAIL));
  // The first 40 characters end within the year, at "199". The lines after it are checked
  // separately for their CR LF breaks.
  EXPECT_EQ(ItemText(h, IDC_SW_EDIT).substr(0, 40), "fred was last on Mon Jan 10 14:03:55 199");
  EXPECT_NE(ItemText(h, IDC_SW_EDIT).find("\r\nLine one\r\nLine two\r\n"), std::string::npos);
  // The status gives a date of its own, 12 January, and not the 10 January written in the resume's
  // first line.
  EXPECT_EQ(ItemText(h, IDC_SW_STATUS), "Last updated: 12 January 1994 at 9:30:00 am");
  EXPECT_EQ(ComboRows(h), (std::vector<std::string>{"alice", "fred"}));
  answers = {IDYES};
  Command(h, IDC_SW_UPDATE);
  Command(h, IDC_SW_UPDATE);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Update resume for 'fred' ?",
                                                  "Resume for 'fred' is already marked for updating"}));
  auto objs = Objects();
  ASSERT_EQ(objs.size(), 1u);
  // An update names the file already held, where a first request has only the user to go by.
  EXPECT_STREQ(As<RESUMEOBJ>(objs[0]).szFile, "FRED.RSM");
  ExpectGolden(h, "resume_window");
  // Closing the window marks the resume as seen. The index is then saved and reloaded to prove
  // that the mark reaches the disk, while alice, never opened, stays unseen.
  SendMessage(h, WM_CLOSE, 0, 0);
  testkit::Pump();
  EXPECT_FALSE(IsWindow(h));
  ASSERT_TRUE(SaveResumeIndex());
  FreeResumeIndex();
  ASSERT_TRUE(LoadResumeIndex());
  EXPECT_EQ(FindResume("fred")->rec.wSeen, 1);
  EXPECT_EQ(FindResume("alice")->rec.wSeen, 0);
}

TEST_F(ResumeTest, TheOwnResumeIsSavedThroughATemporaryFileAndOfferedForUpload) {
  Held("tester", "TESTER.RSM", "Old text\n");
  // The name is matched without regard to case, and the caption shows it as indexed. One's own
  // resume opens in the second edit control, with Mail disabled.
  HWND h = ShowResume("TESTER");
  testkit::Pump();
  ASSERT_NE(h, 0);
  EXPECT_EQ(Caption(h), "Personal Resume for 'tester'");
  EXPECT_TRUE(Visible(h, IDC_SW_EDIT2));
  EXPECT_FALSE(Visible(h, IDC_SW_EDIT));
  EXPECT_FALSE(Enabled(h, IDC_SW_MAIL));
  EXPECT_EQ(ShowResume("tester"), h);  // one window edits it
  HWND text = GetDlgItem(h, IDC_SW_EDIT2);
  // A failed write keeps the old file and the window.
  SetWindowText(text, "New text\r\nSecond line\r\n");
  // Setting the text by program clears the edit control's modified flag, so it is set by hand.
  // Without it the window would have no change to save on closing.
  SendMessage(text, EM_SETMODIFY, TRUE, 0);
  // The first write fails after the user has agreed to save. Since the text goes to a temporary
  // file first, the old resume is still whole, and the window stays open with the new text in it.
  platform::faults::FailNth(platform::faults::Op::Write, 1);
  answers = {IDYES};
  SendMessage(h, WM_CLOSE, 0, 0);
  testkit::Pump();
  platform::faults::Reset();
  EXPECT_TRUE(IsWindow(h));
  EXPECT_EQ(BoxTexts().back(), "Your resume could not be saved. The resume file was not changed.");
  EXPECT_NE(Slurp(Folder("RESUME", "TESTER.RSM")).find("Old text"), std::string::npos);
  // The first Yes saves the resume and the second accepts the offer to upload it.
  answers = {IDYES, IDYES};
  SendMessage(h, WM_CLOSE, 0, 0);
  testkit::Pump();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(Slurp(Folder("RESUME", "TESTER.RSM")), "New text\r\nSecond line\r\n");
  auto objs = Objects();
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(objs[0][0], OBJ_PUTRESUME);
  EXPECT_STREQ(As<RESUMEOBJ>(objs[0]).szUser, "tester");
  EXPECT_STREQ(As<RESUMEOBJ>(objs[0]).szFile, "TESTER.RSM");
  std::string s = Script();
  EXPECT_NE(s.find("RESUME\\TESTER.RSM"), std::string::npos) << s;
}

TEST_F(ResumeTest, DeletingFromTheListClosesItsWindowsAndKeepsAQueuedUploadOnNo) {
  Held("alice", "ALICE.RSM");
  Held("fred", "FRED.RSM");
  Held("tester", "TESTER.RSM");
  RESUMEOBJ up;
  // An upload of the own resume is queued beforehand, so deleting that resume needs a question of
  // its own.
  BuildResumeObject(&up, OBJ_PUTRESUME, "tester", "TESTER.RSM");
  ASSERT_NE(PUTOBJECT(nullptr, &up, nullptr), nullptr);
  HWND fred = ShowResume("fred");
  HWND alice = ShowResume("alice");
  testkit::Pump();
  ASSERT_NE(fred, 0);
  ASSERT_NE(alice, 0);
  std::vector<std::string> rows, left;
  OnDialog([&](HWND d) {
    rows = ListRows(d, IDC_SW_LIST);
    Select(d, IDC_SW_LIST, {1, 2});  // fred and tester
    // View needs exactly one selected resume, so it is disabled for two.
    EXPECT_FALSE(Enabled(d, IDOK));
    // All would cover tester too, but a queued upload is asked about regardless. Hence two boxes:
    // fred is deleted, and tester keeps both its file and its upload.
    answers = {IDALL, IDNO};  // All, then No to dropping the queued upload
    Click(d, IDC_SW_DELETE);
    left = ListRows(d, IDC_SW_LIST);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(ResumeListCommand(hwndFrame), 0);
  testkit::Pump();
  EXPECT_EQ(rows, (std::vector<std::string>{"alice", "fred", "tester"}));
  EXPECT_EQ(left, (std::vector<std::string>{"alice", "tester"}));
  EXPECT_FALSE(IsWindow(fred));
  EXPECT_TRUE(IsWindow(alice));
  // A window that stays open must drop the deleted name from its own list, or it would offer a
  // resume that is gone.
  EXPECT_EQ(ComboRows(alice), (std::vector<std::string>{"alice", "tester"}));
  EXPECT_EQ(FindResume("fred"), nullptr);
  EXPECT_FALSE(Exists(Folder("RESUME", "FRED.RSM")));
  EXPECT_TRUE(Exists(Folder("RESUME", "TESTER.RSM")));
  EXPECT_EQ(Types(), std::vector<int>{OBJ_PUTRESUME});
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"Delete resume for 'fred' ?",
                                      "Resume for 'tester' has been marked for uploading. Deleting this resume will "
                                      "prevent it from being uploaded to Vab.\n\nDo you want to delete the resume ?"}));
  SendMessage(alice, WM_CLOSE, 0, 0);  // touches only what is still there
  testkit::Pump();
  ASSERT_TRUE(SaveResumeIndex());
  std::string dat = Slurp(Folder("RESUME", "resume.dat"));
  // Two fixed-size records remain, for alice and tester.
  EXPECT_EQ(dat.size(), 2 * RESUMEREC_SIZE);
  EXPECT_EQ(dat.find("fred"), std::string::npos);
}

TEST_F(ResumeTest, ViewAndGetChooseTheNameAndUpdateAsksForSeveral) {
  Held("alice", "ALICE.RSM");
  Held("fred", "FRED.RSM");
  OnDialog([&](HWND d) {
    Select(d, IDC_SW_LIST, {0, 1});
    // Several resumes are confirmed by one question, so a single Yes queues both requests.
    answers = {IDYES};
    Click(d, IDC_SW_UPDATE);
    EXPECT_EQ(Types(), (std::vector<int>{OBJ_GETRESUME, OBJ_GETRESUME}));
    Select(d, IDC_SW_LIST, {1});
    EXPECT_TRUE(Enabled(d, IDOK));
    Click(d, IDOK);
  });
  EXPECT_EQ(ResumeListCommand(hwndFrame), 1);
  testkit::Pump();
  HWND h = HWND(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0));
  EXPECT_EQ(Caption(h), "Resume for 'fred'");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Update all selected resumes ?"});
  boxes.clear();
  // Get ends in a second dialog for the name, which the next handler serves. An outside address is
  // refused there and leaves it open for another try, and "bob" then leads to the usual download
  // question.
  OnDialog([&](HWND d) { Click(d, IDC_SW_GET); });
  OnDialog([&](HWND g) {
    EXPECT_FALSE(Enabled(g, IDOK));
    SetDlgItemText(g, IDC_SW_EDIT, "bob@elsewhere.org");
    Click(g, IDOK);
    EXPECT_TRUE(IsWindow(g));
    SetDlgItemText(g, IDC_SW_EDIT, "bob");
    Click(g, IDOK);
  });
  answers = {IDYES};
  // The result is 1 whenever a name was chosen, even if its resume is only requested and no window
  // opens. Cancel gives 0.
  EXPECT_EQ(ResumeListCommand(hwndFrame), 1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Tivor cannot download the resume for an external user.",
                                                  "Resume for 'bob' not held locally. Download from Vab ?"}));
  EXPECT_EQ(Types().back(), OBJ_GETRESUME);
}

TEST_F(ResumeTest, AMissingIndexIsRebuiltFromTheResumeFiles) {
  // Empties the index in memory, so that the load below has to build it from the files put in
  // next.
  FreeResumeIndex();
  PutFolder("RESUME", "FRED.RSM", "fred was last on Mon Jan 10 14:03:55 1994\r\n");
  PutFolder("RESUME", "BARE.RSM", "bare\r\n");  // nothing after the name: not indexed
  // A reply saying that there is no resume is not indexed, and the rebuild deletes its file.
  PutFolder("RESUME", "NONE.RSM", "No resume for ghost\r\n");
  ASSERT_TRUE(LoadResumeIndex());
  ASSERT_NE(FindResume("fred"), nullptr);
  EXPECT_EQ(FindResume("bare"), nullptr);
  EXPECT_FALSE(Exists(Folder("RESUME", "NONE.RSM")));
  // One record shows that only fred was indexed and that the rebuilt index was written at once.
  EXPECT_EQ(Slurp(Folder("RESUME", "resume.dat")).size(), RESUMEREC_SIZE);
  // Rebuilt entries count as seen, unlike those that Held adds.
  EXPECT_EQ(FindResume("fred")->rec.wSeen, 1);
}

}  // namespace
