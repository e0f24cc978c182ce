// MAPISendMail through the mail command: arguments one by one, the text on
// standard input, and what is refused before anything runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <mapi.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/mapi/mapi_internal.h"

namespace {

namespace mapi = platform::mapi;

// Each test gets its own temporary directory holding a C: drive, a stand-alone mail script and the
// files that script writes. The tests call MAPI, then read those files to see which arguments and
// body text arrived.
class MapiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tivor-mapi-XXXXXX";
    // mkdtemp replaces the X's in the array itself, so tmpl has to be writable and dir_ can only
    // be taken from it afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/c/TIVOR");
    std::ofstream(dir_ + "/c/TIVOR/NOTES.TXT") << "attached";
    // The script writes one bracketed line per argument, so argument boundaries stay visible even
    // when the text holds spaces. Standard input goes to a second file, and the exit status is
    // MAILEXIT, or 0 when that is unset.
    std::ofstream(dir_ + "/mail") << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" << dir_
                                  << "/args'\ncat > '" << dir_ << "/body'\nexit ${MAILEXIT:-0}\n";
    std::filesystem::permissions(dir_ + "/mail", std::filesystem::perms::owner_all);
    setenv("TIVOR_DRIVE_C", (dir_ + "/c").c_str(), 1);
    setenv("TIVOR_MAIL_COMMAND", (dir_ + "/mail").c_str(), 1);
    // The reload has to follow setenv, so that the configuration is read with the new drive and
    // command in place.
    platform::config::Reload();
    platform::dos::ResetForTests();
    // The record of sent mail outlives a single test, and the tests check its exact size.
    mapi::ClearSentMail();
  }
  void TearDown() override {
    unsetenv("TIVOR_DRIVE_C");
    unsetenv("TIVOR_MAIL_COMMAND");
    unsetenv("MAILEXIT");
    platform::config::Reload();
    platform::dos::ResetForTests();
    std::filesystem::remove_all(dir_);
  }
  // A file that does not exist reads as an empty string.
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir_;
};

// The MAPI structures take non-const LPSTR, hence the casts. Only the pointers are stored, so the
// strings must outlive the descriptor.
MapiRecipDesc Recip(ULONG cls, const char* name, const char* address) {
  return MapiRecipDesc{0, cls, const_cast<LPSTR>(name), const_cast<LPSTR>(address), 0, nullptr};
}

TEST_F(MapiTest, TheMessageGoesToTheMailCommandArgumentByArgument) {
  // Two ways of naming a recipient: Ann's address has an SMTP: prefix that is expected to be
  // dropped, and Bob has no address, so his name stands in for it.
  MapiRecipDesc r[] = {Recip(MAPI_TO, "Ann", "SMTP:ann@example.org"), Recip(MAPI_TO, "bob@example.org", nullptr),
                       Recip(MAPI_CC, "Cy", "cy@example.org"), Recip(MAPI_BCC, "Di", "di@example.org")};
  MapiFileDesc f{0, 0, 0, const_cast<LPSTR>("C:\\TIVOR\\NOTES.TXT"), nullptr, nullptr};
  MapiMessage m{};
  // Shell syntax in the subject has to arrive as plain text in a single argument, with $(date) not
  // expanded.
  m.lpszSubject = const_cast<LPSTR>("Re: the meeting; $(date)");
  m.lpszNoteText = const_cast<LPSTR>("Line one\r\nLine two\r\n");
  m.nRecipCount = 4;
  m.lpRecips = r;
  m.nFileCount = 1;
  m.lpFiles = &f;
  LHANDLE session = 0;
  ASSERT_EQ(MAPILogon(0, nullptr, nullptr, MAPI_LOGON_UI, 0, &session), ULONG(SUCCESS_SUCCESS));
  EXPECT_EQ(MAPISendMail(session, 0, &m, MAPI_LOGON_UI, 0), ULONG(SUCCESS_SUCCESS));
  EXPECT_EQ(MAPILogoff(session, 0, 0, 0), ULONG(SUCCESS_SUCCESS));
  // Options come first and the MAPI_TO addresses last, without an option of their own. The
  // attachment's DOS path appears as the host path under dir_.
  EXPECT_EQ(Read("args"), "[-s]\n[Re: the meeting; $(date)]\n[-A]\n[" + dir_ +
                              "/c/TIVOR/NOTES.TXT]\n[-c]\n[cy@example.org]\n[-b]\n[di@example.org]\n"
                              "[ann@example.org]\n[bob@example.org]\n");
  EXPECT_EQ(Read("body"), "Line one\nLine two\n");
  ASSERT_EQ(mapi::SentMail().size(), 1u);
  EXPECT_EQ(mapi::SentMail()[0].to, (std::vector<std::string>{"ann@example.org", "bob@example.org"}));
}

TEST_F(MapiTest, WhatCannotBeSentIsRefusedBeforeTheCommandRuns) {
  MapiRecipDesc opt = Recip(MAPI_TO, "x", "-oQ/tmp/evil");
  MapiRecipDesc split = Recip(MAPI_TO, "x", "a@b\nBcc: c@d");
  MapiRecipDesc orig = Recip(MAPI_ORIG, "me", "me@example.org");
  MapiRecipDesc good = Recip(MAPI_TO, "ann", "ann@example.org");
  MapiFileDesc missing{0, 0, 0, const_cast<LPSTR>("C:\\TIVOR\\GONE.TXT"), nullptr, nullptr};
  struct Case {
    const char* name;
    MapiRecipDesc* recip;
    ULONG nRecip;
    MapiFileDesc* file;
    const char* subject;
    ULONG result;
  };
  // Each row breaks one thing and keeps the rest valid, so the result code can be tied to that one
  // cause.
  const Case kCases[] = {
      {"an address read as an option", &opt, 1, nullptr, "s", MAPI_E_UNKNOWN_RECIPIENT},
      {"an address with a line break", &split, 1, nullptr, "s", MAPI_E_UNKNOWN_RECIPIENT},
      {"a recipient of no class", &orig, 1, nullptr, "s", MAPI_E_BAD_RECIPTYPE},
      {"nobody", nullptr, 0, nullptr, "s", MAPI_E_UNKNOWN_RECIPIENT},
      {"a missing attachment", &good, 1, &missing, "s", MAPI_E_ATTACHMENT_NOT_FOUND},
      {"a subject with a line break", &good, 1, nullptr, "a\nBcc: x", MAPI_E_INVALID_MESSAGE},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MapiMessage m{};
    m.lpszSubject = const_cast<LPSTR>(c.subject);
    m.nRecipCount = c.nRecip;
    m.lpRecips = c.recip;
    m.nFileCount = c.file ? 1 : 0;
    m.lpFiles = c.file;
    EXPECT_EQ(MAPISendMail(0, 0, &m, 0, 0), c.result);
    // The script creates args before anything else, so a missing file shows that it was not
    // started.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/args"));
  }
  EXPECT_EQ(mapi::SentMail().size(), std::size(kCases)) << "every attempt is recorded";
}

TEST_F(MapiTest, WithoutAMailCommandOrWhenItFails) {
  MapiRecipDesc good = Recip(MAPI_TO, "ann", "ann@example.org");
  MapiMessage m{};
  m.nRecipCount = 1;
  m.lpRecips = &good;
  // The script itself reads MAILEXIT from its inherited environment, so no configuration reload is
  // needed here, unlike for the command below.
  setenv("MAILEXIT", "1", 1);
  EXPECT_EQ(MAPISendMail(0, 0, &m, 0, 0), ULONG(MAPI_E_FAILURE));
  unsetenv("TIVOR_MAIL_COMMAND");
  platform::config::Reload();
  LHANDLE session = 0;
  EXPECT_EQ(MAPILogon(0, nullptr, nullptr, 0, 0, &session), ULONG(MAPI_E_LOGIN_FAILURE));
  EXPECT_EQ(MAPISendMail(0, 0, &m, 0, 0), ULONG(MAPI_E_LOGIN_FAILURE));
  // The failed logon leaves no entry; the two sends do. With no command configured, the second has
  // no argument list.
  ASSERT_EQ(mapi::SentMail().size(), 2u);
  EXPECT_TRUE(mapi::SentMail()[1].argv.empty());
}

}  // namespace
