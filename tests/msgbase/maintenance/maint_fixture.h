// A fresh C: drive with an empty data directory, and a message base with nothing
// loaded, for each test, with the helpers the maintenance tests share.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "msgbase/check.h"
#include "msgbase/delete.h"
#include "tests/support/msgbase_fixture.h"
#include "msgbase/purge.h"
#include "msgbase/upcalls.h"

class MaintTest : public BaseTest {
 protected:
  MaintTest() : BaseTest("tivor_mt_") {}

  // Every text of a topic by number, read through GETMSGTEXT.
  static std::map<DWORD, std::string> Texts(HTOPIC t) {
    std::map<DWORD, std::string> out;
    EXPECT_TRUE(LoadTopicMsgs(t, TRUE));
    for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum) {
      LPSTR s = GETMSGTEXT(m);
      out[m->rec.dwNumber] = s ? s : "<none>";
      if (s) FREEMSGTEXTBUFFER(s);
    }
    return out;
  }
  // A message dated on a given day.
  static HMSG StoreDated(HTOPIC t, DWORD n, DWORD c, WORD y, WORD mo, WORD d, const std::string& text) {
    HMSG m = nullptr;
    DATEREC dr{y, mo, d, 0};
    TIMEREC tm{9, 7, 0, 0};
    CREATEMSG(t, &m, n, c, "T", "author", "", &dr, &tm, text.data(), (DWORD)text.size());
    return m;
  }
  // Frees the tree and loads it again from the files.
  static void Reload() {
    FreeDatabase();
    ASSERT_TRUE(LoadDatabase());
  }
  static HTOPIC Find(const char* conf, const char* topic) { return OPENTOPIC(OPENCONFERENCE(conf), topic); }
};
