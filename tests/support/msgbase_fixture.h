// A fresh C: drive with an empty data directory, and a message base with nothing
// loaded, for each test; message boxes are answered and recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "msgbase/alloc.h"
#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/dos/faults.h"
#include "drive_fixture.h"
#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"

// A message a test stored, to look for again after a crash.
struct Stored {
  std::string conf, topic;
  DWORD number;
  std::string text;
};

class BaseTest : public tivortest::DriveTest {
 protected:
  explicit BaseTest(const char* prefix = "tivor_mb_") : DriveTest(prefix) {}

  void SetUp() override {
    DriveTest::SetUp();
    ResetState();
    boxes.clear();
    boxAnswer = 1;  // IDOK
    lpfnMessageBoxAnswer = &BaseTest::Answer;
  }

  void ResetArea() override {
    FreeDatabase();
    ResetEventLog();
    lpfnMessageBoxAnswer = nullptr;
  }

  static void ResetState() {
    FreeDatabase();
    ResetEventLog();
    fMailFirst = TRUE;
    fDatabaseDirty = FALSE;
    dbHeader = DBHEADER{DB_MAGIC, DB_VERSION, {PO_MAXMSGS | PO_COMPACT, 100, 30}};
    bShareInstalled = 0;
  }

  // As at a new start: the fault injector cleared, the tree and the event log
  // freed, the DOS layer's open files and caches dropped.
  static void Restart() {
    platform::faults::Reset();
    FreeDatabase();
    ResetEventLog();
    platform::dos::ResetForTests();
  }

  // Message boxes shown, as (text, style).
  static inline std::vector<std::pair<std::string, UINT>> boxes;
  static inline int boxAnswer = 1;  // IDOK
  static int Answer(LPCSTR text, UINT style, int) {
    boxes.emplace_back(text, style);
    return boxAnswer;
  }

  // A message with a text, stored through CREATEMSG.
  static HMSG Store(HTOPIC t, DWORD n, DWORD c, const std::string& text, const char* title = "T", const char* id = "",
                    int* result = nullptr) {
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
};
