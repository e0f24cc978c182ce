// A fresh base with its data folders, the reader's hooks reset, and helpers to read
// a scratchpad and look at what it stored.
#pragma once

#include "tests/msgbase/base/base_fixture.h"
#include "session/scratchpad.h"
#include "session/upcalls.h"
#include "msgbase/dates.h"
#include "views/resumes.h"
#include "views/servicehelp.h"

#include <algorithm>

// Gives a test a fresh message base on a mapped drive C:, a known user and empty in-memory lists,
// then short ways to feed text to the reader and look at the result. ReadText and ReadFixture pass
// the text through a file on that drive, so the reader opens it by its DOS path. Msg, Text and the
// counters then find what was stored through the base's own calls, and CheckMessages joins them to
// compare whole messages. The host hooks and the lists are global, so SetUp and TearDown both
// clear them.
class ReaderTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    ASSERT_TRUE(DataDirsInit());
    strcpy(szNickname, "me");
    strcpy(szMailDomain, "vab.com");
    spState.wItemId = 0;
    spState.fTopicListEnded = 0;
    SessionHost.lpfnScratchpadPoll = nullptr;
    SessionHost.lpfnScratchpadGauge = nullptr;
    SessionHost.lpfnNoteFullName = nullptr;
    FreeResumeIndex();
    FreeHelpList();
  }
  void TearDown() override {
    SessionHost.lpfnScratchpadPoll = nullptr;
    SessionHost.lpfnScratchpadGauge = nullptr;
    SessionHost.lpfnNoteFullName = nullptr;
    FreeResumeIndex();
    FreeHelpList();
    BaseTest::TearDown();
  }

  static std::string Fixture(const std::string& name) {
    return Slurp(std::string(TIVOR_SCRATCHPAD_FIXTURES) + "/" + name);
  }
  // Writes the text as C:\IN\SCRATCHP.DAT and reads it.
  BOOL ReadText(const std::string& text) {
    Put(base_ + "/c/IN/SCRATCHP.DAT", text);
    return ReadScratchpad(0, "C:\\IN\\SCRATCHP.DAT", 0);
  }
  BOOL ReadFixture(const std::string& name) { return ReadText(Fixture(name)); }

  static HTOPIC Topic(const char* conf, const char* topic) {
    HCONF c = OPENCONFERENCE(conf);
    return c ? OPENTOPIC(c, topic) : nullptr;
  }
  // Null when the conference, topic or number is missing or the topic does not load, so tests also
  // use it to check absence. The topic must be loaded before its list is walked.
  static HMSG Msg(const char* conf, const char* topic, DWORD n) {
    HTOPIC t = Topic(conf, topic);
    if (!t || !LoadTopicMsgs(t, FALSE)) return nullptr;
    for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum)
      if (m->rec.dwNumber == n) return m;
    return nullptr;
  }
  // Copies by length, not up to a zero byte, and frees the buffer. A message without a text buffer
  // gives the same "" as an empty text.
  static std::string Text(HMSG m) {
    LPSTR t = GETMSGTEXT(m);
    if (!t) return "";
    std::string s(t, GETMSGTEXTLENGTH(m));
    FREEMSGTEXTBUFFER(t);
    return s;
  }
  static WORD Date(int y, int m, int d) {
    DATEREC r{(WORD)y, (WORD)m, (WORD)d, 0};
    return PackDate(&r);
  }
  static WORD Time(int h, int m) {
    TIMEREC r{(WORD)h, (WORD)m, 0, 0};
    return PackTime(&r);
  }
  static int TopicCount(HCONF c) {
    int n = 0;
    for (HTOPIC t = c ? c->lpFirstTopic : nullptr; t; t = t->lpNext) ++n;
    return n;
  }
  static DWORD MsgCount(HTOPIC t) {
    DWORD n = 0;
    if (t && LoadTopicMsgs(t, FALSE))
      for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum) ++n;
    return n;
  }
  std::string Folder(const std::string& folder, const std::string& name) const {
    std::string up = name;
    for (char& c : up) c = (char)toupper((unsigned char)c);
    return base_ + "/c/TIVOR/DATA/" + folder + "/" + up;
  }
  // Every file under the drive, relative to it.
  std::vector<std::string> AllFiles() const {
    std::vector<std::string> v;
    // Size plus 3 also cuts "/c/", which leaves paths such as "IN/SCRATCHP.DAT".
    for (auto& e : std::filesystem::recursive_directory_iterator(base_ + "/c"))
      if (e.is_regular_file()) v.push_back(e.path().string().substr(base_.size() + 3));
    // Directory iteration has no fixed order.
    std::sort(v.begin(), v.end());
    return v;
  }
  struct Expect {
    const char* conf;
    const char* topic;
    DWORD number;
    const char* author;
    WORD date, time;
    const char* title;
    DWORD commentTo;  // as stored
    const char* text;
  };
  // Looks up the listed messages and nothing else; an extra message goes unnoticed unless the
  // caller also checks MsgCount. A missing message ends the loop, but not the calling test.
  static void CheckMessages(const std::vector<Expect>& want) {
    for (const auto& e : want) {
      SCOPED_TRACE(std::string(e.conf) + "/" + e.topic + " #" + std::to_string(e.number));
      HMSG m = Msg(e.conf, e.topic, e.number);
      ASSERT_NE(m, nullptr);
      MSGINFO i;
      GETMSGINFO(m, &i);
      EXPECT_STREQ(i.szAuthor, e.author);
      WORD wDate = i.wDate, wTime = i.wTime;
      DWORD dwCommentTo = i.dwCommentTo;
      EXPECT_EQ(wDate, e.date);
      EXPECT_EQ(wTime, e.time);
      EXPECT_STREQ(i.szTitle, e.title);
      EXPECT_EQ(dwCommentTo, e.commentTo);
      EXPECT_EQ(Text(m), e.text);
    }
  }
  bool EventLogHas(const std::string& text) const {
    for (EVENTLOGNODE* n = lpNewestEntry; n; n = n->lpOlder)
      if (std::string(n->rec.szText).find(text) != std::string::npos) return true;
    return false;
  }
};
