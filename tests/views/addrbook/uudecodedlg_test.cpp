// The UUDecode dialog driven headless over a message of a fixture base.
#include "dialog_fixture.h"

#include "res/addrbook.h"
#include "views/addrbookui.h"
#include "views/uudecodedlg.h"

namespace {

// Stores a message in a fixture message base, opens the UUDecode dialog on it and checks the
// proposed names, the message boxes and the file in the download folder. SetUp points the host's
// extension directory hook at C:\DL, which the tests read back under base_/c/DL. A handler queued
// with OnDialog works the dialog while OpenUUDecodeDialog runs; in these tests that call returns 1
// after a file was written and 0 otherwise.
class UUDecodeDlgTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_TRUE(LoadDatabase());
    topic = CREATETOPIC(CREATECONFERENCE("Mail"), "Mail");
    ASSERT_NE(topic, nullptr);
    std::filesystem::create_directories(base_ + "/c/DL");
    abHost = ADDRBOOKHOST{};
    abHost.lpfnExtensionDirectory = [](LPCSTR, LPSTR dir, size_t cb) { lstrcpyn(dir, "C:\\DL", (int)cb); };
  }
  void TearDown() override {
    // Takes the hook out again, so that it does not stay set for tests of other fixtures.
    abHost = ADDRBOOKHOST{};
    DialogTest::TearDown();
  }
  HMSG Message(const std::string& text, const char* title = "T") {
    // Counts on over all tests of the run, so no message number is used twice.
    static DWORD n = 0;
    return Store(topic, ++n, 0, text, title);
  }
  std::string Out(const char* name) const { return Slurp(base_ + "/c/DL/" + name); }
  HTOPIC topic = nullptr;
};

// "hello\n" as uuencode writes it.
const char kHello[] = "From: dave\r\n\r\nbegin 644 ..\\..\\hello.txt\r\n&:&5L;&\\*\r\n`\r\nend\r\n";

TEST_F(UUDecodeDlgTest, DecodesTheMessageIntoTheExtensionsFolder) {
  // In the data line "&" is 38 - 32 = 6 bytes; ":&5L" decodes to "hel" and ";&\*" to "lo" and LF.
  HMSG m = Message(kHello);
  OnDialog([&](HWND d) {
    EXPECT_EQ(ItemText(d, IDC_UU_ORIGINAL), "..\\..\\hello.txt");
    EXPECT_EQ(ItemText(d, IDC_UU_SAVEAS), "hello.txt");  // its base name only
    EXPECT_EQ(ItemText(d, IDC_UU_DIRECTORY), "C:\\DL");
    EXPECT_TRUE(Enabled(d, IDOK));
    CheckDlgButton(d, IDC_UU_EXPANDLF, 1);
    Click(d, IDOK);
  });
  EXPECT_EQ(OpenUUDecodeDialog(hwndFrame, m), 1);
  // Seven bytes are in the file, as Expand LF put a CR before the LF, while the box below reports
  // the 6 decoded ones.
  EXPECT_EQ(Out("HELLO.TXT"), "hello\r\n");
  // Expand LF is remembered for the next use.
  OnDialog([&](HWND d) {
    EXPECT_TRUE(IsDlgButtonChecked(d, IDC_UU_EXPANDLF));
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(OpenUUDecodeDialog(hwndFrame, m), 0);
  // The single box comes from the first opening; the cancelled second one added none.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Complete. 6 bytes written.");
  EXPECT_EQ(boxes[0].second & MB_ICONMASK, (UINT)MB_ICONINFORMATION);
}

TEST_F(UUDecodeDlgTest, NoDataLeavesTheExistingFileAndKeepsTheDialog) {
  Put(base_ + "/c/DL/HELLO.TXT", "precious");
  HMSG m = Message("begin 644 hello.txt\r\nthanks for the file\r\n");
  OnDialog([&](HWND d) {
    Click(d, IDOK);
    // The failed decode has shown its box but not closed the dialog, so another name could be
    // tried.
    EXPECT_TRUE(IsWindow(d));  // still open
    SetText(d, IDC_UU_SAVEAS, "");
    EXPECT_FALSE(Enabled(d, IDOK));
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(OpenUUDecodeDialog(hwndFrame, m), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, LoadText(IDS_UU_NOSTART));
  EXPECT_EQ(Out("HELLO.TXT"), "precious");
}

TEST_F(UUDecodeDlgTest, ACutMessageIsWrittenButNotCalledComplete) {
  HMSG m = Message("begin 644 part.bin\r\n&:&5L;&\\*\r\n");
  OnDialog([&](HWND d) {
    // Expand LF is remembered from one use to the next, so it is set here whatever an earlier test
    // left.
    CheckDlgButton(d, IDC_UU_EXPANDLF, 0);
    Click(d, IDOK);
  });
  // A missing end still counts as a file written, hence 1; only the text of the box tells the
  // difference.
  EXPECT_EQ(OpenUUDecodeDialog(hwndFrame, m), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].first.find("6 bytes written. The end of the uuencoded data was not found"), std::string::npos);
  EXPECT_EQ(Out("PART.BIN"), "hello\n");
}

TEST_F(UUDecodeDlgTest, AMessageWithoutAFileSaysSoAndCloses) {
  // "begin" stands in the middle of a line, which makes no start line. No handler is queued, since
  // no dialog is expected to come up.
  HMSG m = Message("just words, begin 644 x\r\n");
  EXPECT_EQ(OpenUUDecodeDialog(hwndFrame, m), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "The current message does not contain an embedded UUencoded file.");
}

TEST_F(UUDecodeDlgTest, ABinmailNoteAppendsTheNextPart) {
  // The first part is already on disk. The note has no begin line, so the name comes from the
  // message title and the append box is preset.
  Put(base_ + "/c/DL/REPORT.TXT", "part one;");
  HMSG m = Message("BINMAIL_HEADER_START\r\nBINMAIL_DATA_START\r\n&:&5L;&\\*\r\nBINMAIL_DATA_END\r\n", "REPORT.TXT");
  OnDialog([&](HWND d) {
    EXPECT_EQ(ItemText(d, IDC_UU_SAVEAS), "REPORT.TXT");
    EXPECT_TRUE(IsDlgButtonChecked(d, IDC_UU_APPEND));
    CheckDlgButton(d, IDC_UU_EXPANDLF, 0);
    Click(d, IDOK);
  });
  EXPECT_EQ(OpenUUDecodeDialog(hwndFrame, m), 1);
  EXPECT_EQ(Out("REPORT.TXT"), "part one;hello\n");
}

}  // namespace
