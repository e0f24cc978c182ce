// A fresh base with its data folders, and the side-file stores emptied.
#pragma once

#include "tests/msgbase/base/base_fixture.h"
#include "msgbase/dates.h"
#include "views/filelists.h"
#include "views/participants.h"
#include "views/resumes.h"
#include "views/servicehelp.h"
#include "views/sidefile.h"

// The resume index and the help list are globals that outlive a test, so both are emptied before
// and after each one.
class SideFilesTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    ASSERT_TRUE(DataDirsInit());
    FreeResumeIndex();
    FreeHelpList();
  }
  void TearDown() override {
    FreeResumeIndex();
    FreeHelpList();
    BaseTest::TearDown();
  }
  // Only the file name is upper-cased, the folder is used as given: "VABHELP" and "vabhelp.dat"
  // give .../DATA/VABHELP/VABHELP.DAT under base_.
  std::string Folder(const std::string& folder, const std::string& name) const {
    std::string up = name;
    for (char& c : up) c = (char)toupper((unsigned char)c);
    return base_ + "/c/TIVOR/DATA/" + folder + "/" + up;
  }
  static WORD Date(int y, int m, int d) {
    DATEREC r{(WORD)y, (WORD)m, (WORD)d, 0};
    return PackDate(&r);
  }
  static WORD Time(int h, int m, int s) {
    TIMEREC r{(WORD)h, (WORD)m, (WORD)s, 0};
    return PackTime(&r);
  }
  bool EventLogHas(const std::string& text) const {
    // Goes from the newest entry to older ones and accepts the text anywhere within an entry.
    for (EVENTLOGNODE* n = lpNewestEntry; n; n = n->lpOlder)
      if (std::string(n->rec.szText).find(text) != std::string::npos) return true;
    return false;
  }
};
