// A fresh C: drive with an empty data directory, and a message base with nothing
// loaded, for each test (the pattern of the message base's own tests).
#pragma once

#include <gtest/gtest.h>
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

#include "alloc.h"
#include "core/config.h"
#include "dos/dos.h"
#include "dos/faults.h"
#include "eventlog.h"
#include "intl.h"
#include "files.h"
#include "msgbase.h"
#include "texts.h"
#include "check.h"
#include "delete.h"
#include "purge.h"

// Gives each test its own folder on the host, mapped as drive C:, and puts the message base's
// global state back to a known start. Helpers store messages through CREATEMSG, and others turn
// the tree or the files into strings and maps that a test can compare in one line. Message boxes
// are answered by a hook that records them, so nothing waits for a user. The tree, the counts and
// the recorded boxes are globals or statics shared by all tests of the process, which is why both
// SetUp and TearDown clear them.
class MaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process number keeps two runs of the same test at one time out of each other's folder.
    base_ = ::testing::TempDir() + "tivor_mt_" + info->test_suite_name() + "_" + info->name() + "_" +
            std::to_string(::getpid());
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_ + "/c/TIVOR/DATA");
    // The variables must be set before the configuration is reloaded, or the drive would still
    // point at the earlier place.
    setenv("TIVOR_CONFIG", (base_ + "/platform.ini").c_str(), 1);
    setenv("TIVOR_DRIVE_C", (base_ + "/c").c_str(), 1);
    platform::config::Reload();
    platform::dos::ResetForTests();
    platform::faults::Reset();
    _getdrive();
    strcpy(szDataDir, "C:\\TIVOR\\DATA");
    strcpy(szArchiveDir, "C:\\TIVOR\\ARCHIVE");
    ResetState();
    boxes.clear();
    boxAnswer = 1;  // IDOK
    lpfnMessageBoxAnswer = &MaintTest::Answer;
  }

  void TearDown() override {
    // Planned file and allocation failures are switched off first, so that the cleanup below does
    // not run into them.
    platform::faults::Reset();
    AllocFailNth(0);
    FreeDatabase();
    ResetEventLog();
    lpfnMessageBoxAnswer = nullptr;
    platform::dos::ResetForTests();
    unsetenv("TIVOR_CONFIG");
    unsetenv("TIVOR_DRIVE_C");
    platform::config::Reload();
    std::error_code ec;
    // The form with an error code does not throw, so a folder that cannot be removed does not fail
    // the test.
    std::filesystem::remove_all(base_, ec);
  }

  // Frees the tree before the header and flags are set again, so that they do not describe nodes
  // of an earlier test.
  static void ResetState() {
    FreeDatabase();
    ResetEventLog();
    fMailFirst = TRUE;
    fDatabaseDirty = FALSE;
    dbHeader = DBHEADER{DB_MAGIC, DB_VERSION, {PO_MAXMSGS | PO_COMPACT, 100, 30}};
    bShareInstalled = 0;
  }

  // Message boxes shown, as (text, style).
  static inline std::vector<std::pair<std::string, UINT>> boxes;
  static inline int boxAnswer = 1;  // IDOK
  // It is static because the hook is a plain function pointer; for the same reason the record and
  // the answer are static. Set boxAnswer before the call that shows the box.
  static int Answer(LPCSTR text, UINT style, int) {
    boxes.emplace_back(text, style);
    return boxAnswer;
  }

  // Host path of a file in the data directory (names are stored in upper case).
  std::string Data(const std::string& name) const {
    std::string up = name;
    // The cast matters: toupper is undefined for negative values, which a plain char above 127 can
    // have.
    for (char& c : up) c = (char)toupper((unsigned char)c);
    return base_ + "/c/TIVOR/DATA/" + up;
  }
  // A missing file gives an empty string, just like an empty file; use Exists to tell them apart.
  static std::string Slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static void Put(const std::string& p, const std::string& data) {
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream f(p, std::ios::binary);
    f << data;
  }
  static bool Exists(const std::string& p) { return std::filesystem::exists(p); }

  // A message with a text, stored through CREATEMSG.
  static HMSG Store(HTOPIC t, DWORD n, DWORD c, const std::string& text, const char* title = "T",
                    const char* id = "", int* result = nullptr) {
    HMSG m = nullptr;
    DATEREC d{1994, 3, 5, 0};
    TIMEREC tm{9, 7, 0, 0};
    int r = CREATEMSG(t, &m, n, c, title, "author", id, &d, &tm, text.data(), (DWORD)text.size());
    if (result) *result = r;
    return m;
  }

  // Numbers of a topic in thread order, with depths: "10 12:1 11:1".
  static std::string Thread(HTOPIC t) {
    std::string s;
    for (HMSG m = t->lpFirstThread; m; m = m->lpNextThread) {
      if (!s.empty()) s += ' ';
      s += std::to_string(m->rec.dwNumber);
      if (m->dwDepth) s += ":" + std::to_string(m->dwDepth);
    }
    return s;
  }
  static std::string Numbers(HTOPIC t) {
    std::string s;
    for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum) {
      if (!s.empty()) s += ' ';
      s += std::to_string(m->rec.dwNumber);
    }
    return s;
  }

  // Every count of the tree against a recount of the nodes.
  static void ExpectCountsExact() {
    DWORD tu = 0, tm = 0, tp = 0;
    for (HCONF c = lpFirstConf; c; c = c->lpNext) {
      DWORD cm = 0, cu = 0;
      for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
        if (!LoadTopicMsgs(t, FALSE)) {
          // A topic without a .THD stays as the index describes it; any other
          // failure is one.
          ASSERT_EQ(nLastLoadFailure, LF_NOFILE);
          cm += t->rec.dwMsgs;
          cu += t->rec.dwUnread;
          tu += t->rec.dwUnread;
          tm += t->rec.dwMarked;
          tp += t->rec.dwPriority;
          continue;
        }
        DWORD n = 0, u = 0, mk = 0, p = 0;
        for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum) {
          ++n;
          u += !(m->rec.wAttr & MA_READ);
          mk += !!(m->rec.wAttr & MA_MARKED);
          p += !!(m->rec.wAttr & MA_PRIORITY);
          if (m->dwDepth == 0) {
            DWORD ru = 0, rp = 0;
            // A root's counts cover its replies but not itself, and the next message of depth 0
            // ends the thread. An unread root with two unread replies adds 3 to the topic, but its
            // own dwUnread is 2.
            for (HMSG q = m->lpNextThread; q && q->dwDepth; q = q->lpNextThread) {
              ru += !(q->rec.wAttr & MA_READ);
              rp += !!(q->rec.wAttr & MA_PRIORITY);
              EXPECT_EQ(q->lpRoot, m);
            }
            EXPECT_EQ(m->dwUnread, ru) << "root " << m->rec.dwNumber;
            EXPECT_EQ(m->dwPriority, rp) << "root " << m->rec.dwNumber;
          }
        }
        EXPECT_EQ(t->rec.dwMsgs, n);
        EXPECT_EQ(t->rec.dwUnread, u);
        EXPECT_EQ(t->rec.dwMarked, mk);
        EXPECT_EQ(t->rec.dwPriority, p);
        cm += n;
        cu += u;
        tu += u;
        tm += mk;
        tp += p;
      }
      EXPECT_EQ(c->dwMsgs, cm);
      EXPECT_EQ(c->dwUnread, cu);
    }
    EXPECT_EQ(dwTotalUnread, tu);
    EXPECT_EQ(dwTotalMarked, tm);
    EXPECT_EQ(dwTotalPriority, tp);
  }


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

  std::string base_;
};




