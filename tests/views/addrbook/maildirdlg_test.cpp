// The mail directory dialogs driven headless over a mail.lst fixture, and the
// requests they leave in the out-basket.
#include "dialog_fixture.h"

#include "msgbase/msgbase.h"
#include "msgbase/objrec.h"
#include "res/addrbook.h"
#include "views/addrbookui.h"
#include "views/maildir.h"
#include "views/maildirdlg.h"

namespace {

// Drives the mail directory dialogs from callbacks and checks the requests they leave in the
// out-basket. OnDialog callbacks are registered first and run in order inside the Open or Pick
// call that follows, so a dialog opened from another one takes the next callback. Message boxes
// are answered with boxAnswer and collected in boxes. After the call returns, Count and Last walk
// the list at lpFirstObject to see what was queued. The host hooks set in SetUp supply the
// directory and author that the dialogs show.
class MailDirDlgTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // PutList writes MAIL.LST into the folder behind C:\, so the current directory has to be that
    // root.
    _chdir("C:\\");
    abHost = ADDRBOOKHOST{};
    // The answer depends on the name, which lets a test see which file name the dialog asked
    // about. The search is case-sensitive: REPORT.ZIP gives C:\ZIPS, while notes.txt gives C:\DL.
    abHost.lpfnExtensionDirectory = [](LPCSTR name, LPSTR dir, size_t cb) {
      lstrcpyn(dir, std::strstr(name, ".ZIP") ? "C:\\ZIPS" : "C:\\DL", (int)cb);
    };
    abHost.lpfnLastMessageAuthor = [](LPSTR a, size_t cb) { lstrcpyn(a, "dave", (int)cb); };
  }
  void TearDown() override {
    abHost = ADDRBOOKHOST{};
    // SendFile's test sets this global. Resetting it here also covers a test that stops early at a
    // failed ASSERT.
    fUencode = FALSE;
    DialogTest::TearDown();
  }
  // The three files are out of name order and mix upper and lower case, so the row order the tests
  // expect can only come from sorting.
  void PutList() {
    Put(base_ + "/c/MAIL.LST",
        "Mail directory of you\r\n\r\nName Size Date\r\n"
        "REPORT.ZIP 12345 12-Mar-94\r\n"
        "..\\..\\EVIL.BAT 66 13-Mar-94\r\n"
        "notes.txt 10 14-Mar-94\r\n");
  }
  static int Count(int type) {
    int n = 0;
    // The comparison adds 1 for a matching object and 0 for another, and the whole list is walked.
    for (HOBJECT h = lpFirstObject; h; h = h->lpNext) n += GETOUTBASKETOBJECTTYPE(h) == type;
    return n;
  }
  template <class T>
  static T Last(int type) {
    // Later matches overwrite earlier ones, so the last object of the type in list order wins.
    // With no match the record stays zeroed and its strings are empty. T must be the record type
    // that belongs to the object type, because sizeof r bytes are copied unchecked.
    T r{};
    for (HOBJECT h = lpFirstObject; h; h = h->lpNext)
      if (GETOUTBASKETOBJECTTYPE(h) == type) std::memcpy(&r, h->abRecord, sizeof r);
    return r;
  }
};

TEST_F(MailDirDlgTest, BrowseModeListsTheDirectoryAndQueuesItsActions) {
  PutList();
  OnDialog([&](HWND d) {
    // Sorting ignores case: notes.txt comes before REPORT.ZIP, although a plain byte comparison
    // would put the capital R first. Row numbers used below refer to this order.
    EXPECT_EQ(ListRows(d, IDC_AB_LIST),
              (std::vector<std::string>{"..\\..\\EVIL.BAT\t66\t13-Mar-94", "notes.txt\t10\t14-Mar-94",
                                        "REPORT.ZIP\t12345\t12-Mar-94"}));
    EXPECT_EQ(ItemText(d, IDOK), "&Close");
    EXPECT_FALSE(Visible(d, IDCANCEL));
    SelectRow(d, IDC_AB_LIST, 1);
    Click(d, IDC_MD_ERASE);
    Click(d, IDC_MD_ERASE);  // refused the second time
    boxAnswer = IDYES;
    Click(d, IDC_MD_UPDATE);
    // Drops the box of the first Update, so the count below covers the second click alone.
    boxes.clear();
    Click(d, IDC_MD_UPDATE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Mail directory already marked for updating");
    // Row 0 is the name with a path in it. The Download click opens a second dialog, which the
    // next callback handles.
    SelectRow(d, IDC_AB_LIST, 0);
    Click(d, IDC_MD_DOWNLOAD);
  });
  OnDialog([&](HWND d) {  // the Download dialog on the hostile name
    EXPECT_EQ(ItemText(d, IDC_MF_NAME), "..\\..\\EVIL.BAT");
    EXPECT_EQ(ItemText(d, IDC_MF_DIRECTORY), "C:\\DL");
    EXPECT_FALSE(Visible(d, IDC_MF_PICK));
    Click(d, IDOK);
  });
  OnDialog([&](HWND d) { Click(d, IDOK); });  // Close
  EXPECT_EQ(OpenMailDirectory(hwndFrame), 1);
  EXPECT_EQ(Count(OBJ_MAILERASE), 1);
  EXPECT_EQ(Count(OBJ_MAILDIR), 1);
  auto dl = Last<MAILDOWNLOADOBJ>(OBJ_MAILDOWNLOAD);
  // The request keeps the listed name whole, since that is what identifies the remote file. The
  // local name is only its last path component, so the file lands in szDirectory and not two
  // levels above it.
  EXPECT_STREQ(dl.szFileName, "..\\..\\EVIL.BAT");
  EXPECT_EQ(lstrcmpi(dl.szLocalName, "EVIL.BAT"), 0);
  EXPECT_STREQ(dl.szDirectory, "C:\\DL");
}

TEST_F(MailDirDlgTest, WithoutAListingTheDirectoryOffersToFetchIt) {
  // PutList is not called here, so there is no listing. Answering yes queues one OBJ_MAILDIR
  // request and the call returns 1.
  boxAnswer = IDYES;
  EXPECT_EQ(OpenMailDirectory(hwndFrame), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Mail directory not available. Download from Vab ?");
  EXPECT_EQ(Count(OBJ_MAILDIR), 1);
  boxes.clear();
  // The buffer starts filled to prove that PickMailFile empties it when there is nothing to pick.
  // The fetch is already queued, so the box only reports that.
  char name[16] = "stale";
  EXPECT_EQ(PickMailFile(hwndFrame, name), 1);
  EXPECT_STREQ(name, "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Mail directory already marked for downloading");
  // The file dialogs then take a typed name and show no picker button.
  OnDialog([&](HWND d) {
    EXPECT_FALSE(Visible(d, IDC_MF_PICK));
    EXPECT_TRUE(Visible(d, IDC_MF_LABEL));
    SetText(d, IDC_MF_NAME, "X.TXT");
    Click(d, IDOK);
  });
  EXPECT_EQ(OpenMailErase(hwndFrame, nullptr), 1);
  EXPECT_EQ(Count(OBJ_MAILERASE), 1);
}

TEST_F(MailDirDlgTest, ThePickerFillsTheDownloadDialog) {
  PutList();
  OnDialog([&](HWND d) {
    EXPECT_TRUE(Visible(d, IDC_MF_PICK));
    EXPECT_FALSE(Enabled(d, IDOK));
    Click(d, IDC_MF_PICK);
  });
  OnDialog([&](HWND d) {  // the picker
    // The picker is the browse dialog with its action buttons hidden and Cancel shown.
    for (int id : {IDC_MD_UPDATE, IDC_MD_DOWNLOAD, IDC_MD_ERASE, IDC_MD_BINMAIL, IDC_MD_EXPORT, IDC_MD_RENAME})
      EXPECT_FALSE(Visible(d, id)) << id;
    EXPECT_TRUE(Visible(d, IDCANCEL));
    // Row 2 in sorted order is REPORT.ZIP.
    SelectRow(d, IDC_AB_LIST, 2);
    Click(d, IDOK);
  });
  OnDialog([&](HWND d) {
    EXPECT_EQ(ItemText(d, IDC_MF_NAME), "REPORT.ZIP");
    // The directory follows the picked name: the hook is asked again and answers C:\ZIPS for a
    // .ZIP.
    EXPECT_EQ(ItemText(d, IDC_MF_DIRECTORY), "C:\\ZIPS");
    Click(d, IDOK);
  });
  EXPECT_EQ(OpenMailDownload(hwndFrame, nullptr), 1);
  EXPECT_STREQ(Last<MAILDOWNLOADOBJ>(OBJ_MAILDOWNLOAD).szLocalName, "REPORT.ZIP");
  // The same download again is refused and keeps the dialog.
  OnDialog([&](HWND d) {
    EXPECT_EQ(ItemText(d, IDC_MF_DIRECTORY), "C:\\ZIPS");  // kept from the last use
    Click(d, IDOK);
    EXPECT_TRUE(IsWindow(d));
    Click(d, IDCANCEL);
  });
  // Cancelling after the refusal returns 0, and the count below shows that no second request was
  // added.
  EXPECT_EQ(OpenMailDownload(hwndFrame, "REPORT.ZIP"), 0);
  EXPECT_EQ(Count(OBJ_MAILDOWNLOAD), 1);
}

TEST_F(MailDirDlgTest, SendFileChecksTheLocalFileAndSetsItsFlags) {
  PutList();
  Put(base_ + "/c/LOCAL.BIN", "12345678");
  fUencode = TRUE;
  OnDialog([&](HWND d) {
    EXPECT_TRUE(Visible(d, IDC_MF_PICK));  // a local file
    // The recipient field starts with the author given by the lpfnLastMessageAuthor hook.
    EXPECT_EQ(ItemText(d, IDC_MF_RECIPIENTS), "dave");
    EXPECT_TRUE(IsDlgButtonChecked(d, IDC_MF_COVERNOTE));
    SetText(d, IDC_MF_NAME, "C:\\MISSING.BIN");
    boxes.clear();
    Click(d, IDOK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "File not found: C:\\MISSING.BIN");
    EXPECT_TRUE(IsWindow(d));
    SetText(d, IDC_MF_NAME, "C:\\LOCAL.BIN");
    // CheckDlgButton sets the mark without notifying the dialog. The Click then delivers the
    // command that disables the cover note and delete options.
    CheckDlgButton(d, IDC_MF_UUENCODE, 1);
    Click(d, IDC_MF_UUENCODE);
    EXPECT_FALSE(Enabled(d, IDC_MF_COVERNOTE));
    EXPECT_FALSE(Enabled(d, IDC_MF_DELETE));
    Click(d, IDOK);
  });
  EXPECT_EQ(OpenSendFile(hwndFrame, nullptr), 1);
  auto r = Last<BINMAILOBJ>(OBJ_BINMAIL);
  EXPECT_STREQ(r.szFileName, "C:\\LOCAL.BIN");
  // The cover note box started checked, but uuencoding drops that flag. A local file must be
  // uploaded first, hence the second flag. Its size, 8, is read from the file on disk.
  EXPECT_EQ(r.bBinmailFlags, BMF_UUENCODE | BMF_UPLOADFIRST);
  EXPECT_EQ(DWORD(r.dwFileSize), 8u);
  // A mail directory file: its listed size, the label instead of the button.
  OnDialog([&](HWND d) {
    EXPECT_FALSE(Visible(d, IDC_MF_PICK));
    EXPECT_TRUE(Visible(d, IDC_MF_LABEL));
    Click(d, IDOK);
  });
  EXPECT_EQ(OpenSendFile(hwndFrame, "REPORT.ZIP"), 1);
  r = Last<BINMAILOBJ>(OBJ_BINMAIL);
  // A file already in the mail directory needs no upload, so only the default cover note flag is
  // left, and the size comes from the listing.
  EXPECT_EQ(r.bBinmailFlags, BMF_COVERNOTE);
  EXPECT_EQ(DWORD(r.dwFileSize), 12345u);
}

TEST_F(MailDirDlgTest, RenameAndExportRefuseWhatTheyCannotQueue) {
  PutList();
  OnDialog([&](HWND d) {
    EXPECT_EQ(ItemText(d, IDC_MF_OLDNAME), "notes.txt");
    EXPECT_FALSE(Enabled(d, IDOK));
    SetText(d, IDC_MF_NEWNAME, "old.txt");
    Click(d, IDOK);
  });
  EXPECT_EQ(OpenMailRename(hwndFrame, "notes.txt"), 1);
  OnDialog([&](HWND d) {
    // Entering the same pair of names again matches the queued rename, so OK does nothing but keep
    // the dialog open.
    SetText(d, IDC_MF_NEWNAME, "old.txt");
    Click(d, IDOK);
    EXPECT_TRUE(IsWindow(d));  // the same rename is queued already
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(OpenMailRename(hwndFrame, "notes.txt"), 0);
  EXPECT_EQ(Count(OBJ_MAILRENAME), 1);

  OnDialog([&](HWND d) {
    SetText(d, IDC_MF_NAME, "A-NAME-OF-20-CHARS.X");
    SetText(d, IDC_MF_CONFERENCE, "vab");
    SetText(d, IDC_MF_TOPIC, "files");
    boxes.clear();
    Click(d, IDOK);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(IsWindow(d));  // refused, not cut to another file's name
    // The refused dialog keeps its other fields, so correcting the name is enough for the
    // conference and topic to reach the request.
    SetText(d, IDC_MF_NAME, "notes.txt");
    CheckDlgButton(d, IDC_MF_DELETE, 1);
    Click(d, IDOK);
  });
  EXPECT_EQ(OpenMailExport(hwndFrame, nullptr), 1);
  auto ex = Last<MAILEXPORTOBJ>(OBJ_MAILEXPORT);
  EXPECT_STREQ(ex.szFileName, "notes.txt");
  EXPECT_STREQ(ex.szConference, "vab");
  EXPECT_STREQ(ex.szTopic, "files");
  EXPECT_EQ(WORD(ex.wExportFlags), MEF_ERASE);
}

TEST_F(MailDirDlgTest, ACoverNoteAsksOnceAndQueuesItsFile) {
  ASSERT_TRUE(LoadDatabase());
  HTOPIC t = CREATETOPIC(CREATECONFERENCE("Mail"), "Mail");
  HMSG m = Store(t, 1, 0, "From: x\r\n\r\nX-OLR: Binmail ..\\REPORT.ZIP 12345\r\n");
  // Marks the message as holding a cover note. The same call with -1 reads the mark, which must be
  // 0 at the end so that the question is not asked again.
  GetSetMsgBinmail(m, 1);
  boxAnswer = IDYES;
  BinmailCoverNote(hwndFrame, m);
  ASSERT_GE(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first,
            "Binmail cover note received\n\nDownload ..\\REPORT.ZIP (12345 bytes) on next connection ?");
  auto dl = Last<MAILDOWNLOADOBJ>(OBJ_MAILDOWNLOAD);
  EXPECT_STREQ(dl.szLocalName, "REPORT.ZIP");
  EXPECT_STREQ(dl.szDirectory, "C:\\ZIPS");
  EXPECT_EQ(GetSetMsgBinmail(m, -1), 0);
}

}  // namespace

namespace {

// Offsets are half-open: 4 to 16 covers the quoted name and the quotes are stripped, while 4 to 7
// leaves RE. A name is cut at 14 characters. With no selection, the first word of the title is
// used after skipping a leading "Title:", and a word with a wildcard gives an empty name.
TEST(DownloadFileNameTest, TheSelectionOrTheTitleNamesTheFile) {
  struct Case {
    const char* text;
    LONG from, to;
    const char* title;
    const char* name;
  } cases[] = {
      {"get \"REPORT.ZIP\" now", 4, 16, "", "REPORT.ZIP"},
      {"get \"REPORT.ZIP\" now", 4, 7, "", "RE"},
      {"get \"R now", 4, 6, "", ""},  // fewer than two characters left
      {"averyveryverylongname.txt", 0, 25, "", "averyveryveryl"},
      {"", 0, 0, "  Title:  NEWS.TXT the news", "NEWS.TXT"},
      {"", 0, 0, "README", "README"},
      {"", 0, 0, "bad*name.txt here", ""},
  };
  for (const auto& c : cases) {
    char name[16];
    DownloadFileName(c.text, c.from, c.to, c.title, name);
    EXPECT_STREQ(name, c.name) << c.text << "|" << c.title;
  }
}

}  // namespace

TEST_F(MailDirDlgTest, DownloadFileAsksForATopicWithoutAFileList) {
  ASSERT_TRUE(LoadDatabase());
  HTOPIC t = CREATETOPIC(CREATECONFERENCE("vab"), "files");
  DOWNLOADOBJ r;
  boxAnswer = IDNO;
  // Answering no makes the builder return FALSE. Answering yes fills the conference and topic from
  // the topic handle, the file from the title and the directory from the hook.
  EXPECT_FALSE(BuildDownloadFileRequest(hwndFrame, t, "", 0, 0, "REPORT.ZIP", &r));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Topic may not have a file list. Continue ?");
  boxAnswer = IDYES;
  ASSERT_TRUE(BuildDownloadFileRequest(hwndFrame, t, "", 0, 0, "REPORT.ZIP", &r));
  EXPECT_STREQ(r.szConference, "vab");
  EXPECT_STREQ(r.szTopic, "files");
  EXPECT_STREQ(r.szFile, "REPORT.ZIP");
  EXPECT_STREQ(r.szDirectory, "C:\\ZIPS");
}
