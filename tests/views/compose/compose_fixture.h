// A headless TIVOR with a small message base to write in: a service conference with
// a topic and a local topic, the Mail conference and one newsgroup.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "msgbase/alloc.h"
#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"
#include "res/compose.h"
#include "tests/shell/frame/shell_fixture.h"
#include "views/compose.h"
#include "views/msgwnd.h"

// A test starts with a running program and four locked topics. apples holds message 1 by ann and
// message 2 by bob commenting on it, inbox holds three mails of which the second answers the
// first, and notes and group start empty. The helpers drive windows through the messages a user's
// actions would produce, and read results back from the message base and the out-basket.
class ComposeTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(Start());
    // Boxes shown while starting are dropped, so that a test counts just its own.
    shelltest::Boxes().clear();
    HCONF chat = CREATECONFERENCE("chat");
    apples = CREATETOPIC(chat, "apples");
    notes = CREATETOPIC(chat, "notes");
    SETTOPICFLAGS(notes, TF_LOCAL, TRUE);
    HCONF mail = OPENCONFERENCE("Mail");
    if (!mail) mail = CREATECONFERENCE("Mail");
    inbox = OPENTOPIC(mail, "messages");
    if (!inbox) inbox = CREATETOPIC(mail, "messages");
    HCONF news = OPENCONFERENCE("UseNet");
    if (!news) news = CREATECONFERENCE("UseNet");
    group = CREATETOPIC(news, "comp.misc");
    // Each lock here is paired with the unlock in TearDown, so the handles are held for the whole
    // test.
    for (HTOPIC t : {apples, notes, inbox, group}) LOCKTOPIC(t);
    Add(apples, 1, 0, "ann", "Pies", "<1@vab>", "Apple pie is best.\r\n");
    Add(apples, 2, 1, "bob", "Re: Pies", "<2@vab>", "Pears are better.\r\n");
    // Mail is numbered locally, from 1.
    Add(inbox, 1, 0, "ann", "Lunch", "<5@vab>", "Lunch on Friday?\r\n");
    Add(inbox, 2, 1, "joe", "Re: Lunch", "<6@vab>", "Yes.\r\n");
    Add(inbox, 3, 0, "bob", "Parcel", "<7@vab>", "Your parcel came.\r\n");
    FlushTopicWrites();
  }
  void TearDown() override {
    // gtest runs TearDown even after a failed assertion in SetUp, when some handles may still be
    // null. The topics are unlocked before the base class shuts down.
    for (HTOPIC t : {apples, notes, inbox, group})
      if (t) UNLOCKTOPIC(t);
    ShellTest::TearDown();
  }

  // c is the number of the message commented on, 0 for none. All messages get the same date and
  // time, so tests tell them apart by number.
  static HMSG Add(HTOPIC t, DWORD n, DWORD c, const char* author, const char* title, const char* id, const char* text) {
    HMSG m = nullptr;
    DATEREC d{1994, 3, 5, 0};
    TIMEREC tm{9, 7, 0, 0};
    CREATEMSG(t, &m, n, c, title, author, id, &d, &tm, text, DWORD(strlen(text)));
    return m;
  }
  static HMSG Msg(HTOPIC t, DWORD n) {
    // GETMSG looks a number up starting from a message, so the topic's first one serves as the way
    // in. An empty topic gives null.
    HMSG first = GETNEXTMSG(t, nullptr, MO_CHRONOLOGICAL);
    return first ? GETMSG(first, n) : nullptr;
  }
  // The compose window of a class, the newest first.
  static HWND Window(const char* cls) {
    // GW_CHILD starts at the top of the Z order, so of several windows of one class the one
    // activated last is found.
    for (HWND h = GetWindow(hwndMDIClient, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
      char name[32] = "";
      GetClassName(h, name, sizeof name);
      if (!lstrcmpi(name, cls)) return h;
    }
    return 0;
  }
  static int Count(const char* cls) {
    int n = 0;
    for (HWND h = GetWindow(hwndMDIClient, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
      char name[32] = "";
      GetClassName(h, name, sizeof name);
      if (!lstrcmpi(name, cls)) ++n;
    }
    return n;
  }
  static std::string Text(HWND w, int id) {
    HWND c = GetDlgItem(w, id);
    // One extra byte takes the terminating null, and the string is then cut at that null: "Hi"
    // needs 3 bytes and ends with size 2.
    std::string s(size_t(GetWindowTextLength(c)) + 1, '\0');
    GetWindowText(c, s.data(), int(s.size()));
    s.resize(strlen(s.c_str()));
    return s;
  }
  // As the user types: the text replaces the field's and the field is modified.
  static void Type(HWND w, int id, const std::string& text) {
    HWND c = GetDlgItem(w, id);
    // Typed keys go to the window with the focus, so it is set first. The old text is then
    // selected from 0 to -1, which means all of it, and cleared.
    SetFocus(c);
    SendMessage(c, EM_SETSEL, 0, MAKELPARAM(0, -1));
    SendMessage(c, WM_CLEAR, 0, 0);
    testkit::TypeText(text.c_str());
    testkit::Pump();
  }
  static void Set(HWND w, int id, const std::string& text) {
    SetDlgItemText(w, id, text.c_str());
    // Text set by the program does not count as the user's change, so the flag is set by hand, and
    // EN_UPDATE makes the window look at its fields again.
    SendMessage(GetDlgItem(w, id), EM_SETMODIFY, TRUE, 0);
    SendMessage(w, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(w, id), EN_UPDATE));
  }
  static void Press(HWND w, int id) {
    // This sends just the notification of a click. It does not toggle a check box, so callers set
    // the state with CheckDlgButton first, and it does not test whether the button is enabled.
    SendMessage(w, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(w, id), BN_CLICKED));
    testkit::Pump();
  }
  static bool Enabled(HWND w, int id) { return IsWindowEnabled(GetDlgItem(w, id)) != 0; }

  HWND OpenTopic(HTOPIC t, HMSG m) {
    // With FALSE a second call for the same topic moves its open window to the new message, which
    // the mail tests rely on.
    HWND h = OpenMessageWindow(t, m, FALSE);
    testkit::Pump();
    return h;
  }
  static void Command(HWND w, WORD id) {
    SendMessage(w, WM_COMMAND, id, 0);
    testkit::Pump();
  }

  // The queued objects in order.
  static std::vector<HOBJECT> Objects() {
    std::vector<HOBJECT> v;
    for (HOBJECT h = GETOUTBASKETOBJECT(nullptr); h; h = GETOUTBASKETOBJECT(h)) v.push_back(h);
    return v;
  }
  static std::string Record(HOBJECT h) {
    // The buffer starts zeroed, so a call that fills in nothing gives an empty string. The size
    // follows the type byte, low byte first: 2C 01 means 300.
    BYTE buf[OBJ_MAX_SIZE] = {};
    GETOBJECTINFO(h, buf);
    WORD size = WORD(buf[1] | buf[2] << 8);
    return std::string(reinterpret_cast<char*>(buf), size);
  }
  static std::string ObjectText(HOBJECT h) {
    // The caller owns the returned text and must free it. An object without text reads as an empty
    // string.
    LPSTR p = GETOBJECTTEXT(h);
    std::string s = p ? p : "";
    if (p) FreeMem(p);
    return s;
  }
  // The object's record against the expected one: type, size, body byte for byte.
  static void ExpectRecord(HOBJECT h, const void* expected, WORD size) {
    std::string got = Record(h);
    std::string want(static_cast<const char*>(expected), size);
    // Sizes are compared first so that the byte loop cannot run past either string. A fatal
    // failure leaves this helper but not the test that called it.
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got[0], want[0]) << "type";
    EXPECT_EQ(got.substr(1, 2), want.substr(1, 2)) << "size";
    for (size_t i = OBJHEADER_SIZE; i < got.size(); ++i)
      ASSERT_EQ(int(BYTE(got[i])), int(BYTE(want[i]))) << "byte " << i;
  }
  std::string IndexFile() {
    char path[200];
    snprintf(path, sizeof path, "%s\\%s", szDataDir, OUTBASKET_IDX);
    return Slurp(Host(path));
  }
  // The messages of a topic as "author|title|text".
  static std::vector<std::string> Stored(HTOPIC t) {
    std::vector<std::string> v;
    for (HMSG m = GETNEXTMSG(t, nullptr, MO_CHRONOLOGICAL); m; m = GETNEXTMSG(t, m, MO_CHRONOLOGICAL)) {
      MSGINFO i;
      GETMSGINFO(m, &i);
      LPSTR text = GETMSGTEXT(m);
      // A message without text gives an empty last part. The text buffer is freed before the next
      // message is read.
      v.push_back(std::string(i.szAuthor) + "|" + i.szTitle + "|" + (text ? text : ""));
      if (text) FREEMSGTEXTBUFFER(text);
    }
    return v;
  }

  HTOPIC apples{}, notes{}, inbox{}, group{};
};
