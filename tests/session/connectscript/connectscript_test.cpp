// newmes.scr from out-basket fixtures, compared with files written by hand; the
// batch as the interpreter's copy writes it; uuencoded mail decoded by uudecode;
// and a failed batch upload against the service double keeping every message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "session/commsettings.h"
#include "session/connectscript.h"
#include "platform/core/clock.h"
#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "session/script.h"
#include "tests/session/script/script_fixture.h"
#include "session/sessionstate.h"

using scripttest::g_boxes;
using scripttest::LineScriptTest;

// The address book, as far as these fixtures need one.
BOOL IsAddressBookGroup(LPCSTR lpszName) { return std::strcmp(lpszName, "group1") == 0; }
// Members are asked for by index: 0 gives dave, 1 gives erin, and any other index or group gives
// FALSE, which marks the end of the list. The name is cut to fit cchOut, its terminator included.
BOOL GetAddressBookGroupMember(LPCSTR lpszGroup, int i, LPSTR lpszOut, int cchOut) {
  static const char* members[] = {"dave", "erin"};
  if (std::strcmp(lpszGroup, "group1") != 0 || i < 0 || i > 1) return FALSE;
  lstrcpyn(lpszOut, members[i], cchOut);
  return TRUE;
}

namespace {

// Read in binary so that the CR LF line ends stay as they are. A file that cannot be opened gives
// an empty string, which then shows up as a mismatch.
std::string Golden(const std::string& name) {
  std::ifstream f(std::string(TIVOR_CONNECTSCRIPT_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Splits at CR LF. A last line without a line end still counts, while a final CR LF adds no empty
// line: "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// Line by line, so that a mismatch names its line.
void ExpectSameLines(const std::string& actual, const std::string& expected) {
  auto a = Lines(actual), e = Lines(expected);
  for (size_t i = 0; i < std::max(a.size(), e.size()); ++i)
    EXPECT_EQ(i < a.size() ? a[i] : "<missing>", i < e.size() ? e[i] : "<extra>") << "line " << i + 1;
  // The split hides whether the last line had its CR LF, so the whole texts are compared as well.
  EXPECT_EQ(actual, expected);
}

// Objects are put into the out-basket, BuildConnectScript turns them into newmes.scr, and the
// tests read that file back as text. Settings, clock and success numbers are fixed in SetUp,
// because all of them can show in the script.
class ConnectScript : public LineScriptTest {
 protected:
  void SetUp() override {
    LineScriptTest::SetUp();
    std::filesystem::create_directories(base_ + "/c/DATA");
    std::filesystem::create_directories(base_ + "/c/ARCHIVE");
    std::filesystem::create_directories(base_ + "/c/DL");
    std::strcpy(szDataDir, "C:\\DATA");
    std::strcpy(szArchiveDir, "C:\\ARCHIVE");
    FreeOutBasket();
    ResetEventLog();
    // The numbers given to objects appear in the script's success lines, so counting starts at the
    // same value for each test.
    wNextSuccessId = 5;
    dwScriptGeneration = 0;
    fInSession = FALSE;
    fOutBasketInternalComms = TRUE;
    fInternalComms = TRUE;
    fAutoMode = TRUE;
    // Assigned as a whole, so that a flag switched on by one test, such as fUuencode or fUsenet,
    // does not reach the next.
    csConnect = CONNECTSETTINGS{10, FALSE, FALSE, FALSE, FALSE, FALSE, 74, "usenet"};
    // 5 November 1995, 10:30:00: the marker number is 21440 + 8037.
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0. The two parts of the marker are the packed DOS
    // time, 10 * 2048 + 30 * 32 + 0 = 21440, and date, 15 * 512 + 11 * 32 + 5 = 8037, whose years
    // count from 1980.
    tm.tm_year = 95;
    tm.tm_mon = 10;
    tm.tm_mday = 5;
    tm.tm_hour = 10;
    tm.tm_min = 30;
    tm.tm_isdst = -1;
    platform::clock::UseVirtual(true);
    platform::clock::SetNow(std::mktime(&tm));
  }
  // The clock and the out-basket belong to the whole process and would otherwise carry over into
  // the next test.
  void TearDown() override {
    platform::clock::UseVirtual(false);
    FreeOutBasket();
    LineScriptTest::TearDown();
  }
  // A null handle is reported here but still returned: ASSERT cannot be used in a function that
  // returns a value.
  HOBJECT Put(const void* rec, const char* text = nullptr) {
    HOBJECT h = PUTOBJECT(0, rec, text);
    EXPECT_NE(h, nullptr);
    return h;
  }
  std::string NewMes() { return ReadFile("newmes.scr"); }
  // The here-document of newmes.scr, written by the interpreter's copy statement.
  std::string BatchAsCopied() {
    std::string text = NewMes();
    // Body lines carry a leading blank in newmes.scr, so a message line "<<" stands there as " <<"
    // and cannot be taken for the closing marker, which begins its line.
    size_t a = text.find("copy \"script.scr\" <<\r\n");
    size_t b = text.find("\r\n<<\r\n", a);
    EXPECT_NE(a, std::string::npos);
    EXPECT_NE(b, std::string::npos);
    WriteScript("batch.scr", "");
    // The closing marker with the line ends around it is six characters, so b + 6 - a takes the
    // statement up to the end of that line. Running it as a script of its own leaves script.scr
    // with the leading blanks removed.
    std::ofstream(Host("batch.scr"), std::ios::binary) << text.substr(a, b + 6 - a);
    EXPECT_EQ(Run("batch.scr"), 1);
    return ReadFile("script.scr");
  }

  void FillFixture() {
    SAYOBJ say;
    BuildSayObject(&say, "vab", "chat", "Held back");
    HOBJECT held = Put(&say, "Not yet.\r\n");
    // The held object is put first on purpose: the test for held objects reaches it through
    // lpFirstObject. Byte 3 of the record carries the flags.
    held->abRecord[3] |= OF_HOLD;

    COMMENTOBJ com;
    BuildCommentObject(&com, "vab", "chat", 42);
    std::string para;
    // 150 characters with a blank at every tenth: at a width of 74 the cuts fall after characters
    // 70 and 140. The text around it brings quotes and a line that is only a dot, which would end
    // the message early if sent as it is.
    for (int i = 0; i < 14; ++i) para += "abcdefghi ";
    para += "0123456789";
    Put(&com, ("Hello \"world\"\r\n.\r\n" + para + "\r\nBye\r\n").c_str());

    MAILOBJ mail;
    // The quotes keep John Smith together as one recipient, and group1 is the group the functions
    // above know, with dave and erin in it.
    BuildMailObject(&mail, "'John Smith' group1", "carol", "Plans", "", 0);
    Put(&mail, "See you.\r\n");

    CONFNAMEOBJ join;
    BuildConfNameObject(&join, OBJ_JOIN, "newconf");
    Put(&join);
    RETRIEVEOBJ ret;
    BuildRetrieveObject(&ret, 10, 12, "vab", "chat");
    Put(&ret);
    RESUMEOBJ res;
    BuildResumeObject(&res, OBJ_GETRESUME, "bob", "");
    Put(&res);
    DOWNLOADOBJ dl;
    BuildDownloadObject(&dl, "vab", "files", "prog.zip", "PROG.ZIP", "C:\\DL", DLF_NOTMEMBER);
    Put(&dl);
    MAILERASEOBJ era;
    BuildMailEraseObject(&era, "old.txt");
    Put(&era);
    MAILRENAMEOBJ ren;
    // A caret starts a control character in a script string, so this name needs its caret doubled
    // to arrive as typed.
    BuildMailRenameObject(&ren, "a^Mb", "c.txt");
    Put(&ren);
  }
};

TEST_F(ConnectScript, EveryPassForAMixedOutBasketMatchesTheHandWrittenScript) {
  FillFixture();
  ASSERT_TRUE(BuildConnectScript(0));
  ExpectSameLines(NewMes(), Golden("NEWMES.SCR"));
  // The script is compared first as written, then the batch as the interpreter would copy it,
  // which also checks that the here-document can be read back.
  ExpectSameLines(BatchAsCopied(), Golden("script.scr"));
}

TEST_F(ConnectScript, OnlyHeldUnavailableOrNewObjectsStillGiveTheFrame) {
  FillFixture();
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) h->abRecord[3] |= (h == lpFirstObject ? OF_NEW : OF_UNAVAILABLE);
  lpFirstObject->abRecord[3] = OF_HOLD;
  // Having nothing to send is no failure: the build still returns TRUE and writes a script.
  ASSERT_TRUE(BuildConnectScript(0));
  ExpectSameLines(NewMes(), Golden("HELD_ONLY.SCR"));
}

TEST_F(ConnectScript, AnOlderScriptIsBackedUpAndAMissingFolderFails) {
  ASSERT_TRUE(BuildConnectScript(0));
  std::string first = NewMes();
  // The flag makes the second script differ from the first, so the two can be told apart. The
  // first is expected in the archive folder as NEWMES.001.
  ASSERT_TRUE(BuildConnectScript(BCS_NONEWMESSAGES));
  EXPECT_NE(NewMes(), first);
  EXPECT_TRUE(std::filesystem::exists(base_ + "/c/ARCHIVE/NEWMES.001"));
  std::strcpy(szScriptDir, "C:\\NOSUCH");
  EXPECT_FALSE(BuildConnectScript(0));
}

TEST_F(ConnectScript, ConnectAndUploadDownloadsOnlyWhenSomethingNeedsIt) {
  COMMENTOBJ com;
  BuildCommentObject(&com, "vab", "chat", 1);
  Put(&com, "Hi\r\n");
  ASSERT_TRUE(BuildConnectScript(BCS_NONEWMESSAGES));
  std::string s = NewMes();
  // A comment is sent in the batch and brings nothing back, so neither the read command nor a
  // scratchpad download is wanted.
  EXPECT_EQ(s.find("file read all"), std::string::npos);
  EXPECT_EQ(s.find("scratchp.dat"), std::string::npos);
  EXPECT_NE(s.find("success 0"), std::string::npos);

  RESUMEOBJ res;
  BuildResumeObject(&res, OBJ_GETRESUME, "bob", "");
  Put(&res);
  ASSERT_TRUE(BuildConnectScript(BCS_NONEWMESSAGES));
  s = NewMes();
  EXPECT_EQ(s.find("file read all"), std::string::npos);
  // The resume request has the service produce text, so the download returns although new messages
  // are still not asked for.
  EXPECT_NE(s.find("download \"c:\\scratchp.dat\""), std::string::npos);
  // A batch that fails to go up skips its block; the download is armed for
  // recovery all the same, so that a cut there is recovered next time.
  size_t at = s.find("put \"download\"\r\ndownload \"c:\\scratchp.dat\"");
  ASSERT_NE(at, std::string::npos) << s;
  // Both searches go backwards from the download. If the nearest "set recover 1" comes after the
  // nearest endif, it stands outside the block that a failed upload skips.
  size_t endif = s.rfind("endif\r\n", at), armed = s.rfind("set recover 1\r\n", at);
  ASSERT_NE(endif, std::string::npos);
  ASSERT_NE(armed, std::string::npos);
  EXPECT_GT(armed, endif) << s;
}

TEST_F(ConnectScript, WrappedTextQuotedAndUnquoted) {
  struct Case {
    const char* text;
    BOOL fQuoted;
    int width;
    // In the quoted form each line becomes a put statement, with quotes and carets doubled. In the
    // unquoted form each line starts with one blank and an empty line comes before the final dot.
    // A tab widens to eight blanks, so "\tx" is written with nine in front of the x.
    const char* expected;
  } cases[] = {
      {"say \"hi\"", TRUE, 74, "put \"say \"\"hi\"\"\"\r\nput \".\"\r\n"},
      {".\r\n", TRUE, 74, "put \". \"\r\nput \".\"\r\n"},
      {"a^Mb", TRUE, 74, "put \"a^^Mb\"\r\nput \".\"\r\n"},
      {"", FALSE, 74, " \r\n .\r\n"},
      {"\tx", FALSE, 74, "         x\r\n \r\n .\r\n"},
      // Cut after the last blank; the blank stays at the end of the piece.
      {"aaa bbb ccc", FALSE, 9, " aaa bbb \r\n ccc\r\n \r\n .\r\n"},
      // No blank: cut at the width, and the remainder joins the next source line.
      {"abcdefghijkl\r\nmn\r\n\r\nop", FALSE, 5, " abcde\r\n fghij\r\n klmn\r\n \r\n op\r\n \r\n .\r\n"},
  };
  for (const Case& c : cases) {
    HFILE hf = _lcreat("wrap.txt", 0);
    ASSERT_NE(hf, HFILE_ERROR);
    fBatchClosed = FALSE;  // a batch is open: no copy line first
    WriteWrappedText(hf, c.text, c.fQuoted, c.width);
    _lclose(hf);
    EXPECT_EQ(ReadFile("wrap.txt"), c.expected) << c.text;
  }
}

TEST_F(ConnectScript, NoMessageLineCanEndTheHereDocumentOrInjectACommand) {
  COMMENTOBJ com;
  BuildCommentObject(&com, "vab", "chat", 7);
  // The text holds the end marker twice, with a command between: if its lines were written without
  // the leading blank, the script would run that put itself.
  const char* text = "<<\r\nput \"bye\"\r\n<<\r\n";
  Put(&com, text);
  ASSERT_TRUE(BuildConnectScript(0));
  std::string batch = BatchAsCopied();
  // After the copy the text is back exactly as typed, followed by the empty line, the dot and the
  // q that close the message.
  EXPECT_NE(batch.find("com 7\r\n<<\r\nput \"bye\"\r\n<<\r\n\r\n.\r\nq\r\n"), std::string::npos) << batch;
  // The statement never reached the script itself.
  // One here-document ends once, at its own marker; the text's lines are batch lines.
  auto lines = Lines(NewMes());
  // The opening line also ends in "<<" but is not equal to it, so only the closing marker is
  // counted.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("<<")), 1);
  auto open = std::find(lines.begin(), lines.end(), std::string("copy \"script.scr\" <<"));
  auto close = std::find(lines.begin(), lines.end(), std::string("<<"));
  ASSERT_LT(open, close);
  // substr on an empty line gives an empty string, so a body line that lost its blank fails here
  // too instead of throwing.
  for (auto it = open + 1; it != close; ++it) EXPECT_EQ(it->substr(0, 1), " ") << *it;
}

TEST_F(ConnectScript, UuencodedBinmailIsMailedInPartsThatUudecodeRestores) {
  csConnect.fUuencode = TRUE;
  std::string data;
  // 45001 bytes are 1000 full uuencode lines of 45 bytes and one byte more. With the begin line,
  // the short line, the zero-length line and the end line that makes 1004 lines, hence parts of
  // 500, 500 and 4.
  for (int i = 0; i < 45001; ++i) data += char((i * 7 + i / 45) & 0xFF);
  std::ofstream(base_ + "/c/DATA/X.BIN", std::ios::binary) << data;
  BINMAILOBJ bm;
  BuildBinmailObject(&bm, "C:\\DATA\\X.BIN", "bob", DWORD(data.size()), BMF_UUENCODE);
  Put(&bm);
  ASSERT_TRUE(BuildConnectScript(BCS_NONEWMESSAGES));
  std::vector<std::string> batch = Lines(BatchAsCopied());

  // Each part: "mail to bob", its subject, the lines, the empty line and ".".
  std::vector<size_t> partLines;
  std::string uu;
  for (size_t i = 0; i < batch.size(); ++i) {
    if (batch[i] != "mail to bob") continue;  // parts carry no copy to the sender
    ASSERT_LT(i + 1, batch.size());
    // partLines holds the parts already finished, so its size plus one is the number of this part.
    EXPECT_EQ(batch[i + 1], "X.BIN: part " + std::to_string(partLines.size() + 1) + " of 3");
    size_t n = 0;
    // Encoded lines are collected up to the empty line that closes the part; joined over all parts
    // they must form one unbroken uuencoded file.
    for (size_t j = i + 2; j < batch.size() && batch[j] != ""; ++j, ++n) uu += batch[j] + "\n";
    partLines.push_back(n);
  }
  EXPECT_EQ(partLines, (std::vector<size_t>{500, 500, 4}));
  std::string uuFile = base_ + "/mail.uu";
  std::ofstream(uuFile) << uu;
  // The system's uudecode does the check, so the encoding is judged by an independent program. The
  // -o option overrides the name in the begin line.
  std::string cmd = "cd " + base_ + " && uudecode -o " + base_ + "/decoded.bin " + uuFile;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream f(base_ + "/decoded.bin", std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  EXPECT_EQ(s.str(), data);
  // The binmail itself goes by the transfer pass: no binmail command for it.
  EXPECT_EQ(NewMes().find("put \"binmail"), std::string::npos);
}

// Matches a whole line, where a plain search would also find the text inside a put statement.
bool HasLine(const std::string& text, const std::string& line) {
  auto lines = Lines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(ConnectScript, ExternalCommunicationsWritesPlainLinesAndStopsAfterTheBatch) {
  fInternalComms = FALSE;
  COMMENTOBJ com;
  BuildCommentObject(&com, "vab", "chat", 9);
  // With no put statement around it, the text keeps its quotes single.
  Put(&com, "Plain \"text\"\r\n");
  DOWNLOADOBJ dl;
  BuildDownloadObject(&dl, "vab", "files", "a.zip", "A.ZIP", "C:\\DL", 0);
  Put(&dl);
  ASSERT_TRUE(BuildConnectScript(0));
  std::string s = NewMes();
  EXPECT_TRUE(s.starts_with("opt terse unix y\r\n")) << s;
  EXPECT_TRUE(HasLine(s, "j vab/chat"));
  EXPECT_TRUE(HasLine(s, "Plain \"text\""));
  EXPECT_TRUE(s.ends_with("file all\r\nq\r\n")) << s;
  EXPECT_EQ(s.find("copy "), std::string::npos);
  EXPECT_EQ(s.find("put "), std::string::npos);
  EXPECT_EQ(s.find("fdl a.zip"), std::string::npos);  // transfers are the internal run's
}

TEST_F(ConnectScript, UsenetArticlesAreBatchLinesAndConfirmedOnlyAfterTheirUpload) {
  csConnect.fUsenet = TRUE;
  USENETOBJ art;
  BuildUsenetObject(&art, "comp.misc", "Test", "ref@x");
  Put(&art, "Body line\r\n<<\r\n");
  NEWSGROUPOBJ join;
  BuildNewsgroupObject(&join, OBJ_JOINNEWS, "alt.test");
  HOBJECT hJoin = Put(&join);
  // The expected text is searched for as one piece, so the order of the statements is checked too.
  // "success 3" confirms the articles and stands inside the lasterror test, while the join has its
  // own number and is confirmed after its own waitfor.
  ASSERT_TRUE(BuildConnectScript(0));
  std::string s = NewMes();
  std::string expected =
      "put \"go usenet\"\r\n"
      "if waitfor(\"^JPlinket:\", \"M:\") == 0\r\n"
      "copy \"script.scr\" <<\r\n"
      " #! rnews 90\r\n"  // 5+5+21+11+19+13+5+0+9+2 characters, line ends not counted
      " From:\r\n Path:\r\n Newsgroups: comp.misc\r\n Message-ID:\r\n References: <ref@x>\r\n"
      " Subject: Test\r\n Date:\r\n \r\n Body line\r\n <<\r\n"
      "<<\r\n"
      "put \"upload messages\"\r\n"
      "upload \"script.scr\"\r\n"
      "if lasterror == 0\r\nsuccess 3\r\nendif\r\n"
      "put \"join alt.test 10\"\r\nwaitfor \"Plinket:\"\r\nsuccess " +
      std::to_string(hJoin->wSuccessId) +
      "\r\n"
      "put \"batch all endbatch\"\r\n"
      "if waitfor(\"Plinket:\", \"(Y/N)\") == 1\r\nput \"Y\"\r\nput \"endbatch\"\r\nendif\r\n"
      "put \"download messages\"\r\ndownload \"c:\\usenet.dat\"\r\n"
      "put \"quit\"\r\nwaitfor \"M:\"\r\ndelete \"script.scr\"\r\nendif\r\n";
  EXPECT_NE(s.find(expected), std::string::npos) << s;
}

TEST_F(ConnectScript, AMissingUploadFileAsksAndYesHoldsTheObject) {
  MAILUPLOADOBJ up;
  BuildMailUploadObject(&up, "C:\\NOFILE.TXT");
  HOBJECT h = Put(&up);
  // Unattended the answer is No: no script for this run.
  EXPECT_FALSE(BuildConnectScript(0));
  // The refusal leaves the object as it was, still queued and not held, so a later run meets the
  // same missing file again.
  EXPECT_EQ(h->abRecord[3] & OF_HOLD, 0);

  fAutoMode = FALSE;
  // Static because the answer function is a plain function pointer: a lambda with a capture would
  // not convert to one.
  static int answer;
  lpfnMessageBoxAnswer = [](LPCSTR text, UINT, int help) {
    g_boxes.push_back(text);
    EXPECT_EQ(help, HELP_UPLOADMISSING);
    return answer;
  };
  answer = IDNO;
  EXPECT_FALSE(BuildConnectScript(0));
  answer = IDYES;
  EXPECT_TRUE(BuildConnectScript(0));
  // One box for each of the two attended builds.
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0], "Cannot upload file 'C:\\NOFILE.TXT' - file not found. Do you want to continue?");
  // Yes puts the object on hold: it stays in the out-basket but is left out of this script.
  EXPECT_NE(h->abRecord[3] & OF_HOLD, 0);
  EXPECT_EQ(NewMes().find("NOFILE"), std::string::npos);
}

TEST_F(ConnectScript, ModeratorCommandsAndServiceScriptsWithCaretsEscaped) {
  PARTICIPANTSOBJ add;
  // Two names, the second in quotes because of its blank. Each gets its own comod command, without
  // the quotes, and one success line after the last covers the whole object.
  BuildParticipantsObject(&add, OBJ_ADDMOD, "vab", "amy 'Big Ben'");
  HOBJECT hAdd = Put(&add);
  // The waitfor line is not carried into the batch, and PUT in capitals has to be recognised like
  // put.
  WriteScript("svc.scr", "put \"show ^^M\"\nwaitfor \"x\"\nPUT \"Download\"\n");
  SCRIPTOBJ svc;
  BuildScriptObject(&svc, OBJ_SVCSCRIPT, "svc.scr", "Service");
  Put(&svc);
  ASSERT_TRUE(BuildConnectScript(BCS_NONEWMESSAGES));
  std::string s = NewMes();
  std::string mod =
      "put \"mod vab\"\r\nwaitfor \"Mod:\"\r\nput \"comod amy\"\r\nwaitfor \"Mod:\"\r\n"
      "put \"comod Big Ben\"\r\nwaitfor \"Mod:\"\r\nput \"q\"\r\nsuccess " +
      std::to_string(hAdd->wSuccessId) + "\r\n";
  EXPECT_NE(s.find(mod), std::string::npos) << s;
  // The put strings go into the batch as they are; "download" asks for the scratchpad.
  EXPECT_NE(s.find("copy \"script.scr\" <<\r\n show ^^M\r\n Download\r\n"), std::string::npos) << s;
  EXPECT_TRUE(HasLine(s, "download \"c:\\scratchp.dat\""));
}

TEST_F(ConnectScript, AFailedBatchUploadKeepsEveryMessageQueued) {
  COMMENTOBJ com;
  BuildCommentObject(&com, "vab", "chat", 3);
  Put(&com, "A comment.\r\n");
  MAILOBJ mail;
  BuildMailObject(&mail, "bob", "", "Hi", "", MAILF_NOCOPY);
  Put(&mail, "A letter.\r\n");
  ASSERT_TRUE(BuildConnectScript(0));
  ASSERT_EQ(GETOBJECTCOUNT(), 2);

  // The service refuses the upload; the scratchpad does not exist.
  ASSERT_TRUE(
      OpenService("nick alice\npassword secret\n"
                  "reply upl => ERROR\n"
                  "reply download => No scratchpad\n"));
  WriteScript("login.scr", "waitfor \"login: \"\nput name\nwaitfor \"assword: \"\nput password\nwaitfor \"M:\"\n");
  // The login brings the session to SS_RUNNING, the state in which newmes.scr is then run.
  ASSERT_EQ(Run("login.scr"), 1);
  ASSERT_EQ(nSessionState, SS_RUNNING);
  // A refused upload does not make the run fail: the script goes on to its end and returns 1, so
  // the return value says nothing about what was sent.
  ASSERT_EQ(Run("newmes.scr"), 1);
  EXPECT_EQ(nSessionState, SS_RUNNING);
  EXPECT_TRUE(service_.WaitFor("service: hangup"));
  // The batch is started by the command "script"; its absence shows that the block after the
  // failed upload was skipped, along with the success lines in it.
  EXPECT_EQ(service_.Output().find("command script\n"), std::string::npos);
  EXPECT_EQ(GETOBJECTCOUNT(), 2);

  // The same objects go once their group succeeds: the lines above were what kept them.
  WriteScript("ok.scr", "success 0\nsuccess 2\n");
  // The service has hung up by now, so the state is set by hand before another script is run.
  nSessionState = SS_RUNNING;
  ASSERT_EQ(Run("ok.scr"), 1);
  // Group 0 confirms the comment and group 2 the mail, which together empties the out-basket.
  EXPECT_EQ(GETOBJECTCOUNT(), 0);
}

// Each transfer type's statements and success line, in queue order, in the frame of a
// run without new messages.
TEST_F(ConnectScript, EveryTransferTypeMatchesTheHandCheckedScript) {
  csConnect.fArcScratch = TRUE;
  std::ofstream(base_ + "/c/DATA/X.BIN", std::ios::binary) << "binary";
  // This file has to exist: fAutoMode is on, and a missing upload file would make the build return
  // FALSE.
  std::ofstream(base_ + "/c/DATA/UP.TXT", std::ios::binary) << "upload";
  OBJHEADER plain;
  BuildPlainObject(&plain, OBJ_GETCONFLIST);
  Put(&plain);
  BuildPlainObject(&plain, OBJ_GETUSERLIST);
  Put(&plain);
  DOWNLOADOBJ dl;
  BuildDownloadObject(&dl, "vab", "files", "a.zip", "A.ZIP", "C:\\DL", 0);
  Put(&dl);
  RESUMEOBJ res;
  BuildResumeObject(&res, OBJ_PUTRESUME, "", "ALICE.RES");
  Put(&res);
  // Uploaded first, to a name and a group; and one with the mail domain after the name.
  BINMAILOBJ bm;
  // The size of 6 is that of the six bytes written to X.BIN above.
  BuildBinmailObject(&bm, "C:\\DATA\\X.BIN", "carol group1", 6, BMF_UPLOADFIRST | BMF_ERASE);
  Put(&bm);
  // BMF_UUENCODE is set on the object only; csConnect.fUuencode stays FALSE here, unlike in the
  // test of the uuencoded parts.
  BuildBinmailObject(&bm, "C:\\DATA\\X.BIN", "bob", 6, BMF_UUENCODE);
  Put(&bm);
  MAILUPLOADOBJ mup;
  BuildMailUploadObject(&mup, "C:\\DATA\\UP.TXT");
  Put(&mup);
  MAILDOWNLOADOBJ mdl;
  BuildMailDownloadObject(&mdl, "in.txt", "IN.TXT", "C:\\DL");
  Put(&mdl);
  BuildPlainObject(&plain, OBJ_MAILDIR);
  Put(&plain);
  SCRIPTOBJ scr;
  BuildScriptObject(&scr, OBJ_SCRIPT, "mine.scr", "Mine");
  Put(&scr);
  UPLOADOBJ up;
  BuildUploadObject(&up, "vab", "files", "C:\\DATA\\UP.TXT");
  // The quotes in the description check that text belonging to a transfer is escaped as well.
  Put(&up, "A \"tool\".\r\n");
  MAILEXPORTOBJ exp;
  BuildMailExportObject(&exp, "vab", "chat", "notes.txt", MEF_ERASE);
  Put(&exp);
  MAILRENAMEOBJ ren;
  BuildMailRenameObject(&ren, "old.txt", "new.txt");
  Put(&ren);
  ASSERT_TRUE(BuildConnectScript(BCS_NONEWMESSAGES));
  // The order of the Put calls matters, since the kept script lists the transfers in queue order;
  // a new type added in the middle moves the lines after it.
  ExpectSameLines(NewMes(), Golden("TRANSFERS.SCR"));
}

}  // namespace
