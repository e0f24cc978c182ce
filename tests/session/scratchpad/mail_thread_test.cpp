// Mail replies whose parents come in a later read, across a restart of the program.
#include "reader_fixture.h"

#include <map>

#include "msgbase/delete.h"

namespace {

// A "Memo #" item whose declared length counts its lines as the service does.
std::string Memo(DWORD n, const std::vector<std::string>& lines) {
  size_t len = 0;
  std::string body;
  for (const auto& l : lines) {
    len += l.size() + 1;
    body += l + "\n";
  }
  return "Memo #" + std::to_string(n) + " (" + std::to_string(len) + " chars)\n" + body;
}

class MailThreadTest : public ReaderTest {
 protected:
  static HTOPIC MailTopic() { return Topic("Mail", "messages"); }

  // The messages of the Mail topic by their service numbers.
  static std::map<DWORD, HMSG> ByService() {
    std::map<DWORD, HMSG> m;
    HTOPIC t = MailTopic();
    if (t && LoadTopicMsgs(t, FALSE))
      for (HMSG p = t->lpFirstMsg; p; p = p->lpNextNum) m[p->rec.dwOrigNumber] = p;
    return m;
  }

  // The Mail topic's thread order as service numbers with depths: "501 200 201:1".
  static std::string ServiceThread() {
    std::string s;
    HTOPIC t = MailTopic();
    if (!t || !LoadTopicMsgs(t, FALSE)) return "(no topic)";
    for (HMSG m = t->lpFirstThread; m; m = m->lpNextThread) {
      if (!s.empty()) s += ' ';
      s += std::to_string(m->rec.dwOrigNumber);
      if (m->dwDepth) s += ":" + std::to_string(m->dwDepth);
    }
    return s;
  }

  static void SaveAndRestart() {
    ASSERT_TRUE(SaveDatabase());
    Restart();
    ASSERT_TRUE(LoadDatabase());
  }
};

TEST_F(MailThreadTest, AReplyStoredBeforeItsParentJoinsItInALaterRead) {
  // First read: a reply (with a reply of its own) whose parent 200 is not there, and a
  // pair whose parent is deleted afterwards, so that its reply is left as a root whose
  // comment-to (a local number) equals a service number of the second read.
  ASSERT_TRUE(ReadText(Memo(201, {"From: fred@vab.com", "Subject: Re: plan", "In-Reply-To: <memo.200@vab.com>", "",
                                  "Reply before its parent."}) +
                       Memo(202, {"From: ann@vab.com", "Subject: Re: Re: plan", "In-Reply-To: <memo.201@vab.com>", "",
                                  "Reply to the reply."}) +
                       Memo(500, {"From: bob@vab.com", "Subject: Old", "", "Old parent."}) +
                       Memo(501, {"From: fred@vab.com", "Subject: Re: Old", "In-Reply-To: <memo.500@vab.com>", "",
                                  "Reply to the old one."})));
  auto first = ByService();
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[201]->lpRoot, nullptr) << "its parent has not come";
  EXPECT_EQ(first[201]->rec.dwCommentTo, 200u) << "the service's number waits in the comment-to";
  EXPECT_EQ(first[202]->lpRoot, first[201]);
  ASSERT_EQ(first[500]->rec.dwNumber, 1u);
  ASSERT_TRUE(DELETEMSG(first[500]));
  ASSERT_EQ(ByService()[501]->rec.dwCommentTo, 1u);
  SaveAndRestart();

  // Second read, after a restart: the parent 200, and a mail whose service number is 1.
  ASSERT_TRUE(ReadText(Memo(200, {"From: jane@vab.com", "Subject: plan", "", "The parent."}) +
                       Memo(1, {"From: zed@vab.com", "Subject: First", "", "Number one."})));
  const std::string expected = "501 200 201:1 202:2 1";
  EXPECT_EQ(ServiceThread(), expected);
  auto second = ByService();
  HMSG parent = second[200], reply = second[201], inner = second[202];
  EXPECT_EQ(reply->rec.dwCommentTo, parent->rec.dwNumber);
  EXPECT_GT(reply->rec.dwNumber, parent->rec.dwNumber) << "a comment comes after its parent";
  EXPECT_EQ(inner->rec.dwCommentTo, reply->rec.dwNumber) << "the sub-thread follows its renumbered head";
  EXPECT_EQ(inner->lpRoot, parent);
  EXPECT_EQ(parent->dwComments, 1u);
  EXPECT_EQ(parent->dwUnread, 2u);
  EXPECT_EQ(second[501]->lpRoot, nullptr) << "its text names another parent";
  EXPECT_EQ(second[501]->rec.dwCommentTo, 1u);
  EXPECT_EQ(second[1]->dwComments, 0u);
  EXPECT_NE(Text(reply).find("\r\n\r\nReply before its parent.\r\n"), std::string::npos) << "the text moves with it";
  HTOPIC t = MailTopic();
  EXPECT_EQ(t->rec.dwMsgs, 5u);
  EXPECT_EQ(t->rec.dwLast, t->lpLastMsg->rec.dwNumber);
  EXPECT_EQ(t->rec.dwFirst, t->lpFirstMsg->rec.dwNumber);
  ExpectCountsExact();

  // The move is in the files: the topic reads back the same after another restart,
  // and reading the second scratchpad again changes nothing.
  SaveAndRestart();
  EXPECT_EQ(ServiceThread(), expected);
  ExpectCountsExact();
  ASSERT_TRUE(ReadText(Memo(200, {"From: jane@vab.com", "Subject: plan", "", "The parent."}) +
                       Memo(1, {"From: zed@vab.com", "Subject: First", "", "Number one."})));
  EXPECT_EQ(ServiceThread(), expected);
  EXPECT_EQ(MailTopic()->rec.dwMsgs, 5u);
}

// The parent's number may also come on the first line of the text, as the reader looks
// for it there; a reply read and kept as read stays read when it moves.
TEST_F(MailThreadTest, TheParentNamedOnTheFirstTextLineIsFoundToo) {
  ASSERT_TRUE(
      ReadText(Memo(301, {"From: fred@vab.com", "Subject: Re: x", "", "In-Reply-To: <memo.300@vab.com>", "Body."})));
  HMSG early = ByService()[301];
  ASSERT_NE(early, nullptr);
  ASSERT_EQ(early->rec.dwCommentTo, 300u);
  MARKMSGREAD(early, 1);
  MARKMSG(early, 1);
  ASSERT_TRUE(ReadText(Memo(300, {"From: jane@vab.com", "Subject: x", "", "Parent."})));
  EXPECT_EQ(ServiceThread(), "300 301:1");
  HMSG moved = ByService()[301];
  EXPECT_TRUE(moved->rec.wAttr & MA_READ);
  EXPECT_TRUE(moved->rec.wAttr & MA_MARKED);
  EXPECT_EQ(ByService()[300]->dwUnread, 0u);
  ExpectCountsExact();
}

}  // namespace
