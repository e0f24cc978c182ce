// ShellExecute without a command interpreter: programs, documents by their
// WIN.INI association, URLs by the configured opener; and ExtractIcon.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <shellapi.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/testkit/user_kit.h"

namespace {

// Builds a small drive C in a temporary folder, with an association for txt files and scripts in
// place of real programs. A script records its arguments in a file, and Ran waits for that file
// and returns its text.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tivor-sh-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/c/WINDOWS");
    std::filesystem::create_directories(dir_ + "/c/BIN");
    // The ^.txt part is replaced by the document's path, so opening c:\notes.txt runs VIEW.EXE
    // with C:\NOTES.TXT.
    std::ofstream(dir_ + "/c/WINDOWS/WIN.INI") << "[extensions]\r\ntxt=C:\\BIN\\VIEW.EXE ^.txt\r\n";
    Script("c/BIN/VIEW.EXE");
    Script("opener");
    std::ofstream(dir_ + "/c/NOTES.TXT") << "x";
    std::ofstream(dir_ + "/c/PHOTO.PCX") << "x";
    setenv("TIVOR_DRIVE_C", (dir_ + "/c").c_str(), 1);
    setenv("TIVOR_SHELL_OPEN", (dir_ + "/opener").c_str(), 1);
    // The variables are set before the reload, and the user session starts last, once settings and
    // drives are in place.
    platform::config::Reload();
    platform::dos::ResetForTests();
    session_ = std::make_unique<testkit::UserSession>();
  }
  void TearDown() override {
    // Taken down in reverse: the session ends while its drive still exists, and the folder is
    // removed last.
    session_.reset();
    unsetenv("TIVOR_DRIVE_C");
    unsetenv("TIVOR_SHELL_OPEN");
    platform::config::Reload();
    platform::dos::ResetForTests();
    std::filesystem::remove_all(dir_);
  }
  // A program that writes its arguments, one a line, to <dir>/ran.
  void Script(const std::string& rel) {
    // The script writes to a temporary name and then renames it, so a reader never finds a
    // half-written list.
    std::ofstream(dir_ + "/" + rel) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" << dir_
                                    << "/ran.tmp'\nmv '" << dir_ << "/ran.tmp' '" << dir_ << "/ran'\n";
    std::filesystem::permissions(dir_ + "/" + rel, std::filesystem::perms::owner_all);
  }
  std::string Ran() {
    // The started program runs on its own, so this polls for up to 500 * 10 ms = 5 seconds. The
    // file is removed after reading so that the next case cannot pick up an old result; if nothing
    // ran, the text is empty.
    for (int i = 0; i < 500 && !std::filesystem::exists(dir_ + "/ran"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(dir_ + "/ran");
    std::stringstream ss;
    ss << in.rdbuf();
    std::filesystem::remove(dir_ + "/ran");
    return ss.str();
  }
  std::string dir_;
  std::unique_ptr<testkit::UserSession> session_;
};

TEST_F(ShellTest, ProgramsDocumentsAndUrlsOpenWithoutAShell) {
  struct Case {
    const char* name;
    const char* file;
    const char* params;
    std::string ran;
  };
  // Parameters are split at blanks but $(two) stays as written. The associated program gets a
  // drive path, the opener gets the host's path, and a URL stays one argument despite its blank
  // and semicolon.
  const Case kCases[] = {
      {"a program with parameters", "C:\\BIN\\VIEW.EXE", "one $(two)", "[one]\n[$(two)]\n"},
      {"a document by its association", "c:\\notes.txt", nullptr, "[C:\\NOTES.TXT]\n"},
      {"a document with none, by the opener", "C:\\PHOTO.PCX", nullptr, "[" + dir_ + "/c/PHOTO.PCX]\n"},
      {"a URL, one argument", "http://example.org/a b;rm", nullptr, "[http://example.org/a b;rm]\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HINSTANCE h = ShellExecute(0, "open", c.file, c.params, nullptr, SW_SHOWNORMAL);
    EXPECT_GE(h, 32u);
    EXPECT_EQ(Ran(), c.ran);
  }
}

TEST_F(ShellTest, FailuresSayWhy) {
  EXPECT_EQ(ShellExecute(0, "open", "C:\\NONE.TXT", nullptr, nullptr, 1), HINSTANCE(SE_ERR_FNF));
  EXPECT_EQ(ShellExecute(0, "open", "C:\\NODIR\\A.TXT", nullptr, nullptr, 1), HINSTANCE(SE_ERR_PNF));
  // This document has an association, so it is the verb that is refused here.
  EXPECT_EQ(ShellExecute(0, "explore", "C:\\NOTES.TXT", nullptr, nullptr, 1), HINSTANCE(SE_ERR_NOASSOC));
  // With the opener gone, a document without an association has nothing left to open it.
  unsetenv("TIVOR_SHELL_OPEN");
  platform::config::Reload();
  EXPECT_EQ(ShellExecute(0, nullptr, "C:\\PHOTO.PCX", nullptr, nullptr, 1), HINSTANCE(SE_ERR_NOASSOC));
  char exe[260];
  EXPECT_EQ(FindExecutable("C:\\NOTES.TXT", nullptr, exe), HINSTANCE(33));
  EXPECT_STREQ(exe, "C:\\BIN\\VIEW.EXE");
  EXPECT_EQ(FindExecutable("C:\\PHOTO.PCX", nullptr, exe), HINSTANCE(SE_ERR_NOASSOC));
}

TEST_F(ShellTest, ExtractIconOfFilesThatAreNoProgramOrNotLoaded) {
  // ExtractIcon returns 1 for a file that is not a program and 0 when there are no icons. An index
  // of -1 asks for the number of icons.
  EXPECT_EQ(ExtractIcon(0, "C:\\NOTES.TXT", 0), HICON(1)) << "not a program";
  EXPECT_EQ(ExtractIcon(0, "C:\\BIN\\VIEW.EXE", UINT(-1)), HICON(0)) << "not loaded: no icons, nothing run";
  EXPECT_EQ(ExtractIcon(0, "C:\\BIN\\VIEW.EXE", 0), HICON(0));
}

}  // namespace

namespace {

TEST(Registration, TheOrganisationIsString515OfUser) {
  setenv("TIVOR_USER_NAME", "Ann Smith", 1);
  setenv("TIVOR_USER_ORGANISATION", "Harbour Reading Circle", 1);
  platform::config::Reload();
  HINSTANCE user = GetModuleHandle("USER");
  ASSERT_NE(user, 0);
  EXPECT_EQ(GetModuleHandle("USER.EXE"), user);
  char buf[80];
  // The result is the length without the terminator, 22 characters. An 8 byte buffer therefore
  // yields 7, and an undefined string yields 0.
  EXPECT_EQ(LoadString(user, 515, buf, sizeof buf), 22);
  EXPECT_STREQ(buf, "Harbour Reading Circle");
  LoadString(user, 514, buf, sizeof buf);
  EXPECT_STREQ(buf, "Ann Smith");
  EXPECT_EQ(LoadString(user, 516, buf, sizeof buf), 0);
  char small[8];
  EXPECT_EQ(LoadString(user, 515, small, sizeof small), 7) << "cut to the buffer";
  unsetenv("TIVOR_USER_NAME");
  unsetenv("TIVOR_USER_ORGANISATION");
  platform::config::Reload();
}

}  // namespace
