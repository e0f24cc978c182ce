// The mail directory's listing, the cover note, and the requests queued from them,
// with names from the service that try to leave their folder.
#include "store_fixture.h"

#include "msgbase/objrec.h"
#include "views/maildir.h"

namespace {

// Feeds made-up mail listings, file names and cover notes to the mail directory code, then checks
// the parsed rows and the records queued for the service. PutList writes the listing and Rows
// reads it back through the callback; Queued copies the records of one type out of the shared
// object list. The tests look at both the return value and the queue, so that a refused request is
// seen to add nothing.
class MailDirTest : public AddrBookTest {
 protected:
  void SetUp() override {
    AddrBookTest::SetUp();
    // The listing is written to the root of drive C, so that is made the current directory.
    _chdir("C:\\");
  }
  // Puts three heading lines before the body; none of them may turn up as a row.
  void PutList(const std::string& body) {
    Put(base_ + "/c/MAIL.LST", "Mail directory\r\nName Size Date\r\n----\r\n" + body);
  }
  // The callback is a plain function, so the vector travels through the user pointer. Each row is
  // copied into a string there.
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    ReadMailList([](LPCSTR row, void* u) { static_cast<std::vector<std::string>*>(u)->push_back(row); }, &rows);
    return rows;
  }
  // T must be the record type that belongs to the given type number, as the bytes are copied
  // unchecked. The result keeps the list's order, which the tests index by.
  template <class T>
  static std::vector<T> Queued(int type) {
    std::vector<T> out;
    for (HOBJECT h = lpFirstObject; h; h = h->lpNext)
      if (GETOUTBASKETOBJECTTYPE(h) == type) {
        T r;
        std::memcpy(&r, h->abRecord, sizeof r);
        out.push_back(r);
      }
    return out;
  }
};

TEST_F(MailDirTest, ListingRowsSplitNameSizeAndTheRest) {
  // Each row comes back as name, size and rest with tabs between them. The blank line and the
  // over-long name give no row, a missing size still gives both tabs, and blanks at the end of the
  // rest are kept.
  PutList(
      "REPORT.ZIP 12345 12-Mar-94 10:11\r\n"
      "   lead.txt   7    yesterday  \r\n"
      "\r\n"
      "much-too-long-name.txt 5 x\r\n"
      "nosize\r\n");
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{"REPORT.ZIP\t12345\t12-Mar-94 10:11", "lead.txt\t7\tyesterday  ", "nosize\t\t"}));
  EXPECT_EQ(MailFileSize("report.zip"), 12345u);
  EXPECT_EQ(MailFileSize("LEAD.TXT"), 7u);
  // A file that is not listed has size 0, as has every file when there is no listing.
  EXPECT_EQ(MailFileSize("other"), 0u);
  // A line longer than 79 characters is cut; its rest is no row of its own.
  PutList("LONG.TXT 5 " + std::string(100, 'd') + " TAIL.EXE 99\r\nNEXT.TXT 1 x\r\n");
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  // The name, the size and their blanks take 11 of the 79 characters, which leaves 68 of the
  // letter d.
  EXPECT_EQ(rows[0], "LONG.TXT\t5\t" + std::string(79 - 11, 'd'));
  EXPECT_EQ(rows[1], "NEXT.TXT\t1\tx");
  EXPECT_EQ(MailFileSize("TAIL.EXE"), 0u);
  // A listing with only its heading gives no rows; a missing file makes ReadMailList itself fail.
  PutList("");
  EXPECT_TRUE(Rows().empty());
  std::filesystem::remove(base_ + "/c/MAIL.LST");
  EXPECT_FALSE(MailListExists());
  EXPECT_FALSE(ReadMailList([](LPCSTR, void*) {}, nullptr));
  EXPECT_EQ(MailFileSize("report.zip"), 0u);
}

TEST_F(MailDirTest, ServiceNamesBecomePlainBaseNames) {
  // Only what follows the last backslash, slash or colon is kept, and it is cut to eight and three
  // characters: longername.text becomes longerna.tex.
  struct Case {
    const char* name;
    const char* local;
  } cases[] = {
      {"REPORT.ZIP", "REPORT.ZIP"},
      {"..\\EVIL.BAT", "EVIL.BAT"},
      {"C:\\AUTOEXEC.BAT", "AUTOEXEC.BAT"},
      {"../../etc/passwd", "passwd"},
      {"a\\..\\..\\x.txt", "x.txt"},
      {"C:CONFIG.SYS", "CONFIG.SYS"},
      {"longername.text", "longerna.tex"},
      {"..", "noname"},  // nothing of it names a file
      {"\\", "noname"},
      {"*?.*", "noname"},
  };
  for (const auto& c : cases) {
    char out[16];
    BOOL ok = MakeSafeLocalName(c.name, out, sizeof out);
    EXPECT_EQ(ok, *c.local != 0) << c.name;
    if (!ok) continue;
    EXPECT_EQ(lstrcmpi(out, c.local), 0) << c.name << " -> " << out;
    EXPECT_EQ(std::strpbrk(out, "\\/:"), nullptr) << c.name;
  }
}

TEST_F(MailDirTest, DownloadsOfHostileNamesStayInTheirFolder) {
  const char* names[] = {"..\\EVIL.BAT", "C:\\X.EXE", "../../up.txt", "sub\\..\\a.b"};
  for (const char* n : names) EXPECT_TRUE(QueueMailDownload(0, n, "C:\\TIVOR\\DOWNLOAD")) << n;
  auto q = Queued<MAILDOWNLOADOBJ>(OBJ_MAILDOWNLOAD);
  ASSERT_EQ(q.size(), 4u);
  for (const auto& r : q) {
    EXPECT_EQ(std::strpbrk(r.szLocalName, "\\/:"), nullptr) << r.szFileName;
    EXPECT_NE(std::string(r.szLocalName), "..") << r.szFileName;
    EXPECT_STREQ(r.szDirectory, "C:\\TIVOR\\DOWNLOAD");
  }
  // Only the local name is reduced; the request must still name the file as the service knows it.
  EXPECT_STREQ(q[0].szFileName, "..\\EVIL.BAT");  // the service's name goes to the service
  // The same request again is refused and says so.
  boxes.clear();
  EXPECT_FALSE(QueueMailDownload(0, "..\\EVIL.BAT", "C:\\TIVOR\\DOWNLOAD"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "File '..\\EVIL.BAT' already marked for downloading");
  // Fifteen characters are one more than a record takes, so the request is refused and the queue
  // stays at four.
  EXPECT_FALSE(QueueMailDownload(0, "fifteen-chars.x", "C:\\"));
  EXPECT_EQ(Queued<MAILDOWNLOADOBJ>(OBJ_MAILDOWNLOAD).size(), 4u);
}

TEST_F(MailDirTest, EraseRenameAndExportRefuseDuplicatesAndLongNames) {
  EXPECT_TRUE(QueueMailErase(0, "A.TXT"));
  EXPECT_FALSE(QueueMailErase(0, "A.TXT"));
  EXPECT_TRUE(QueueMailRename(0, "A.TXT", "B.TXT"));
  EXPECT_TRUE(QueueMailRename(0, "A.TXT", "C.TXT"));  // another new name is another request
  EXPECT_FALSE(QueueMailRename(0, "A.TXT", "B.TXT"));
  EXPECT_TRUE(QueueMailExport(0, "A.TXT", "vab", "files", TRUE));
  EXPECT_FALSE(QueueMailExport(0, "A.TXT", "vab", "files", TRUE));
  // A name too long for the record is refused, not cut to another file's name.
  boxes.clear();
  // Sixteen characters. Cutting them to fit could make the request act on a different file.
  EXPECT_FALSE(QueueMailExport(0, "0123456789ABCDEF", "vab", "files", TRUE));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].first.find("at most 14 characters"), std::string::npos);
  auto ex = Queued<MAILEXPORTOBJ>(OBJ_MAILEXPORT);
  ASSERT_EQ(ex.size(), 1u);
  EXPECT_STREQ(ex[0].szFileName, "A.TXT");
  // The last argument, TRUE, arrives in the record as the erase flag.
  EXPECT_EQ(WORD(ex[0].wExportFlags), MEF_ERASE);
  EXPECT_EQ(Queued<MAILRENAMEOBJ>(OBJ_MAILRENAME).size(), 2u);
  EXPECT_EQ(Queued<MAILERASEOBJ>(OBJ_MAILERASE).size(), 1u);
}

TEST_F(MailDirTest, BinmailFlagsFollowTheRecipientsAndTheFile) {
  PutList("DIR.ZIP 777 today\r\n");
  Put(base_ + "/c/LOCAL.BIN", std::string(1234, 'x'));
  // A global setting, put back to FALSE once the requests are queued.
  fUencode = TRUE;
  // An Internet address makes it uuencoded: no cover note then.
  EXPECT_TRUE(QueueBinmail(0, "DIR.ZIP", FALSE, "dave bob@example.com", TRUE, FALSE, FALSE, TRUE));
  // A local file carries its size and the local flag, uuencoded or not.
  EXPECT_TRUE(QueueBinmail(0, "C:\\LOCAL.BIN", TRUE, "x@y.z", TRUE, FALSE, FALSE, TRUE));
  EXPECT_TRUE(QueueBinmail(0, "C:\\LOCAL.BIN", TRUE, "dave", TRUE, TRUE, FALSE, FALSE));
  EXPECT_FALSE(QueueBinmail(0, "C:\\LOCAL.BIN", TRUE, "dave", TRUE, TRUE, FALSE, FALSE));
  fUencode = FALSE;
  auto q = Queued<BINMAILOBJ>(OBJ_BINMAIL);
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].bBinmailFlags, BMF_UUENCODE);
  // The size of a file in the mail directory comes from the listing, that of a local file from the
  // file itself.
  EXPECT_EQ(DWORD(q[0].dwFileSize), 777u);
  EXPECT_EQ(q[1].bBinmailFlags, BMF_UUENCODE | BMF_UPLOADFIRST);
  EXPECT_EQ(DWORD(q[1].dwFileSize), 1234u);
  // A plain user name is not uuencoded, so here the cover note is kept.
  EXPECT_EQ(q[2].bBinmailFlags, BMF_COVERNOTE | BMF_ERASE | BMF_UPLOADFIRST);
}

TEST_F(MailDirTest, CoverNotesNameTheirFileAndSize) {
  // The marker may stand after other lines, and extra blanks are skipped. A missing size counts as
  // 0, while a missing name or one of fifteen characters makes the parse fail.
  struct Case {
    const char* text;
    bool ok;
    const char* name;
    DWORD size;
  } cases[] = {
      {"From: x\r\n\r\nX-OLR: Binmail   REPORT.ZIP   12345\r\nmore", true, "REPORT.ZIP", 12345},
      {"X-OLR: Binmail ..\\..\\WIN.INI 9", true, "..\\..\\WIN.INI", 9},
      {"X-OLR: Binmail NAME", true, "NAME", 0},
      {"X-OLR: Binmail fifteen-chars.x 5", false, "", 0},
      {"X-OLR: Binmail \r\n", false, "", 0},
      {"no marker here", false, "", 0},
  };
  for (const auto& c : cases) {
    char name[16];
    // Starts at 99 so that a note without a size is seen to set it to 0.
    DWORD size = 99;
    EXPECT_EQ(ParseBinmailCoverNote(c.text, name, &size), c.ok) << c.text;
    // Checked on failure as well: the name must then be empty.
    EXPECT_STREQ(name, c.name) << c.text;
    if (c.ok) {
      EXPECT_EQ(size, c.size) << c.text;
    }
  }
  // Its download lands in the folder whatever the note says.
  char name[16];
  DWORD size;
  ASSERT_TRUE(ParseBinmailCoverNote("X-OLR: Binmail ..\\..\\WIN.INI 9", name, &size));
  ASSERT_TRUE(QueueMailDownload(0, name, "C:\\DL"));
  auto q = Queued<MAILDOWNLOADOBJ>(OBJ_MAILDOWNLOAD);
  ASSERT_EQ(q.size(), 1u);
  // The parser returns the path just as the note gave it; it is QueueMailDownload that reduces it
  // to the plain name.
  EXPECT_EQ(lstrcmpi(q[0].szLocalName, "WIN.INI"), 0);
}

TEST_F(MailDirTest, TheListingRequestIsQueuedOnce) {
  // The queue must start without a listing request, or the last check would prove nothing.
  EXPECT_FALSE(IsMailDirQueued());
  EXPECT_TRUE(QueueMailDirRequest());
  EXPECT_TRUE(IsMailDirQueued());
}

}  // namespace
