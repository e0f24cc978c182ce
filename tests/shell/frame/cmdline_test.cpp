// The command line: switches, the nickname and the password, and what is kept for
// the event log.
#include "shell_fixture.h"

#include <cstring>

#include "session/commsettings.h"

namespace shelltest {
namespace {

// A copy of the globals that ParseCommandLine fills, so that a check reads plain values instead of
// the live globals. note holds only the first startup note, and is empty when notes is 0.
struct Vars {
  BOOL fAuto, fUencode, fExit;
  UINT wBaud;
  std::string port, usenet, nick, password, ini;
  int notes;
  std::string note;
};

// Sets the switch globals to known values, parses one line and returns a copy of the result. An
// untouched preset is how a check sees that a value was refused: "/baud=115200" must still give
// 2400. szNickname and szPassword are not preset here, so a check on them has to rest on words the
// line itself supplies.
Vars Parse(const char* line) {
  fAutoConnect = 0;
  // This flag starts at 1 while the other two start at 0, so that "/uencode=0" has something to
  // change.
  fUencode = 1;
  fOnlyTask = 0;
  wBaudRate = 2400;
  std::strcpy(szCommPort, "COM2");
  std::strcpy(szUsenetArea, "plinket");
  std::strcpy(szIniFile, "TIVOR.INI");
  ClearStartupNotes();
  ParseCommandLine(line);
  Vars v{fAutoConnect,
         fUencode,
         fOnlyTask,
         wBaudRate,
         szCommPort,
         szUsenetArea,
         szNickname,
         szPassword,
         szIniFile,
         CountStartupNotes(),
         CountStartupNotes() ? GetStartupNote(0) : ""};
  // Cleared only after Vars has copied the count and the first note's text, since the note is read
  // through GetStartupNote.
  ClearStartupNotes();
  return v;
}

// The long values show how much is kept: 12 letters for /usenet leave 9, "TELNET12345" leaves 6
// and a nickname of 52 letters leaves 39.
TEST_F(ShellTest, SwitchesTakeFlagsNumbersAndTextsAsTheLineGivesThem) {
  struct Case {
    const char* line;
    std::function<void(const Vars&)> check;
  } cases[] = {
      {"/AUTO", [](const Vars& v) { EXPECT_EQ(v.fAuto, 1); }},
      {"-auto", [](const Vars& v) { EXPECT_EQ(v.fAuto, 1); }},
      {"/auto=1", [](const Vars& v) { EXPECT_EQ(v.fAuto, 1); }},
      {"/auto = true", [](const Vars& v) { EXPECT_EQ(v.fAuto, 1); }},
      {"/auto=0", [](const Vars& v) { EXPECT_EQ(v.fAuto, 0); }},
      {"/auto=false", [](const Vars& v) { EXPECT_EQ(v.fAuto, 0); }},
      {"/auto=maybe joe", [](const Vars& v) { EXPECT_EQ(v.nick, "joe") << "an odd flag value still parses on"; }},
      {"/uencode=0 joe secret",
       [](const Vars& v) {
         EXPECT_EQ(v.fUencode, 0);
         EXPECT_EQ(v.nick, "joe");
         EXPECT_EQ(v.password, "secret");
       }},
      {"/usenetgroups=x", [](const Vars& v) { EXPECT_EQ(v.usenet, "x") << "the name is cut to 7 characters"; }},
      {"/usenet=abcdefghijkl", [](const Vars& v) { EXPECT_EQ(v.usenet, "abcdefghi"); }},
      {"/baud=abc", [](const Vars& v) { EXPECT_EQ(v.wBaud, 0u); }},
      {"/baud=19200", [](const Vars& v) { EXPECT_EQ(v.wBaud, 19200u); }},
      {"/baud=65535", [](const Vars& v) { EXPECT_EQ(v.wBaud, 65535u); }},
      {"/baud=115200 joe",
       [](const Vars& v) {
         // 115200 - 65536 = 49664 is what 16 bits would keep. The preset 2400 must survive
         // instead, and 65535 in the case above is the largest value still taken.
         EXPECT_EQ(v.wBaud, 2400u) << "refused, not wrapped to 49664";
         EXPECT_EQ(v.notes, 1);
         EXPECT_NE(v.note.find("115200"), std::string::npos) << v.note;
         EXPECT_EQ(v.nick, "joe");
       }},
      {"/port=COM1: more",
       [](const Vars& v) {
         EXPECT_EQ(v.port, "COM1:");
         EXPECT_EQ(v.nick, "more");
       }},
      {"/port=TELNET12345", [](const Vars& v) { EXPECT_EQ(v.port, "TELNET"); }},
      {"/ini=OTHER.INI", [](const Vars& v) { EXPECT_EQ(v.ini, "OTHER.INI"); }},
      {"/exit", [](const Vars& v) { EXPECT_EQ(v.fExit, 1); }},
      {"/bogus=7 fred",
       [](const Vars& v) {
         // Were "=7" left on the line, 7 would become the nickname and fred the password.
         EXPECT_EQ(v.nick, "fred") << "the value is skipped, the word is the nickname";
         EXPECT_EQ(v.notes, 1);
         EXPECT_NE(v.note.find("'bogus'"), std::string::npos) << v.note;
       }},
      {"\"joe bloggs\" \"pa\\tss\"",
       [](const Vars& v) {
         EXPECT_EQ(v.nick, "joe bloggs");
         // The parser itself receives pa\tss, because the C++ literal doubles the backslash. In
         // the cases below \e becomes 0x1B, the unknown \q loses its backslash, and a backslash at
         // the very end stays.
         EXPECT_EQ(v.password, "pa\tss");
       }},
      {"joe a\\\\b\\e\\q\\", [](const Vars& v) { EXPECT_EQ(v.password, std::string("a\\b\x1bq\\")); }},
      {"joe pw\\b", [](const Vars& v) { EXPECT_EQ(v.password, std::string("pw\b")); }},
      {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", [](const Vars& v) { EXPECT_EQ(v.nick.size(), 39u); }},
      {"one two three",
       [](const Vars& v) {
         EXPECT_EQ(v.nick, "one");
         EXPECT_EQ(v.password, "two");
       }},
      {"joe secret\r/auto", [](const Vars& v) { EXPECT_EQ(v.fAuto, 0) << "a carriage return ends the line"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    c.check(Parse(c.line));
  }
}

// The password is overwritten with as many blanks as it took, quotes included, so the rest of the
// line keeps its place. In the second case the 7 characters of "pa ss" with its quotes and the
// blank on either side make 9 blanks.
TEST_F(ShellTest, PasswordIsBlankedInTheCommandLine) {
  struct Case {
    const char* line;
    const char* after;
  } cases[] = {
      {"joe secret", "joe       "},
      {"/auto \"joe b\" \"pa ss\" more", "/auto \"joe b\"         more"},
      {"joe", "joe"},
  };
  for (const Case& c : cases) {
    char line[80];
    // The line is copied into an array because the scrubbing writes into it, which a string
    // literal does not allow.
    std::strcpy(line, c.line);
    ParseCommandLine(line);
    ScrubCommandLine(line);
    EXPECT_STREQ(line, c.after);
  }
}

TEST_F(ShellTest, UnknownSwitchIsLoggedOnlyOnceTheDataDirectoryStands) {
  ClearStartupNotes();
  ASSERT_TRUE(Start("/nosuch joe secret"));
  // Nothing was written at the drive's root, and the note reached the log in the
  // data directory.
  EXPECT_FALSE(std::filesystem::exists(base_ + "/c/EVENT.LOG"));
  // Together with the search below, an empty note list shows that the note was moved into the log
  // and not just dropped.
  EXPECT_EQ(CountStartupNotes(), 0);
  bool found = false;
  EVENTLOGREC rec;
  for (int i = 0; GETNEXTEVENTLOGITEM(2, i, &rec) >= 0; ++i)
    if (std::strstr(rec.szText, "nosuch")) found = true;
  EXPECT_TRUE(found) << "the note is in the event log";
}

TEST_F(ShellTest, PasswordNeverReachesTheEventLog) {
  ASSERT_TRUE(Start("/nosuch joe s3cr3tword"));
  // Proves that the password was taken at all; without this the searches below could pass for
  // nothing.
  EXPECT_STREQ(szPassword, "s3cr3tword");
  EVENTLOGREC rec;
  // Looks for the first six characters only, so a password that was cut short is found as well.
  for (int i = 0; GETNEXTEVENTLOGITEM(2, i, &rec) >= 0; ++i)
    EXPECT_EQ(std::strstr(rec.szText, "s3cr3t"), nullptr) << rec.szText;
  // The program is stopped before the files are read, so that what it writes on its way out is
  // searched too.
  Stop();
  for (auto& e : std::filesystem::recursive_directory_iterator(base_ + "/c"))
    if (e.is_regular_file()) {
      EXPECT_EQ(Slurp(e.path()).find("s3cr3t"), std::string::npos) << e.path();
    }
}

}  // namespace
}  // namespace shelltest
