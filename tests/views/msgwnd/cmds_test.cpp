// Withdraw, retrieve and Original: what is asked, and what reaches the out-basket.
#include <gtest/gtest.h>

#include <cstring>

#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"
#include "tests/views/msgwnd/msgwnd_fixture.h"
#include "views/msgcmds.h"
#include "views/msgnav.h"

// These tests run the withdraw, original and retrieve commands and then read the out-basket back:
// Queued and RetrieveQueued build the object a command should have queued and ask FINDOBJECT for
// its match. boxAnswer holds the reply given to questions and stays set until changed, while boxes
// collects the texts shown, so it is cleared before a step whose first text is checked. The
// out-basket is emptied on both sides of each test, so an object left by one cannot satisfy a
// lookup in the next.
class MsgCmds : public MsgWndTest {
 protected:
  void SetUp() override {
    MsgWndTest::SetUp();
    FreeOutBasket();
    BuildBase();
  }
  void TearDown() override {
    FreeOutBasket();
    MsgWndTest::TearDown();
  }
  static bool Queued(HMSG m) {
    WITHDRAWOBJ r;
    BuildWithdrawObject(&r, m->rec.dwNumber, "alpha", "one");
    return FINDOBJECT(&r) != nullptr;
  }
  static bool RetrieveQueued(const char* conf, const char* topic, DWORD n) {
    RETRIEVEOBJ r;
    BuildRetrieveObject(&r, n, n, conf, topic);
    return FINDOBJECT(&r) != nullptr;
  }
};

TEST_F(MsgCmds, DeleteOwnMessageOffersWithdrawAndUndeleteTakesItBack) {
  HMSG own = Msg(one, 11);
  boxAnswer = IDNO;
  // Answering No must leave both traces of a withdrawal unset: the queued object and the mark on
  // the message.
  EXPECT_FALSE(OfferWithdraw(0, own));
  EXPECT_FALSE(Queued(own));
  EXPECT_FALSE(ISWITHDRAWN(own));
  boxAnswer = IDYES;
  EXPECT_TRUE(OfferWithdraw(0, own));
  EXPECT_TRUE(Queued(own));
  EXPECT_TRUE(ISWITHDRAWN(own));
  boxes.clear();
  EXPECT_FALSE(OfferWithdraw(0, own));  // already queued: said, not queued twice
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "This message has already been marked for withdrawing");
  EXPECT_TRUE(RemoveWithdraw(own));
  EXPECT_FALSE(Queued(own));
  EXPECT_FALSE(ISWITHDRAWN(own));
  // The object is already gone, so a second removal has nothing to take back and returns FALSE.
  EXPECT_FALSE(RemoveWithdraw(own));
}

TEST_F(MsgCmds, OriginalOfACommentRootAndOrphan) {
  EXPECT_EQ(OriginalMessage(0, Msg(one, 12)), Msg(one, 11));
  boxes.clear();
  EXPECT_EQ(OriginalMessage(0, Msg(one, 10)), nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "This is a root message");
  // 14 comments on 9, which the topic lacks: the service is asked for it.
  boxes.clear();
  boxAnswer = IDYES;
  EXPECT_EQ(OriginalMessage(0, Msg(one, 14)), nullptr);
  EXPECT_EQ(boxes[0].first, "The original message is not available. Download it from Vab ?");
  EXPECT_TRUE(RetrieveQueued("alpha", "one", 9));
  boxes.clear();
  // The Yes given above queued message 9, so asking again only reports that.
  OriginalMessage(0, Msg(one, 14));
  EXPECT_EQ(boxes[0].first, "Message 9 already marked for retrieval.");
}

TEST_F(MsgCmds, RetrieveInUsenetEnablesAccessFirst) {
  HTOPIC news = CREATETOPIC(CREATECONFERENCE("UseNet"), "comp.misc");
  boxAnswer = IDNO;
  EXPECT_EQ(QueueRetrieveMessage(0, news, 77), IDNO);
  EXPECT_FALSE(RetrieveQueued("UseNet", "comp.misc", 77));
  // Refusing leaves the setting off as well as the queue empty, so the next attempt has to ask
  // about access again.
  EXPECT_EQ(GetPrivateProfileInt("Settings", "usenet", 0, szIniFile), 0u);
  boxAnswer = IDYES;
  boxes.clear();
  EXPECT_EQ(QueueRetrieveMessage(0, news, 77), IDYES);
  EXPECT_NE(boxes[0].first.find("enable Usenet access"), std::string::npos);
  EXPECT_TRUE(RetrieveQueued("UseNet", "comp.misc", 77));
  EXPECT_EQ(GetPrivateProfileInt("Settings", "usenet", 0, szIniFile), 1u);
  boxes.clear();
  // Access is now on, so the first box is the retrieve question itself.
  QueueRetrieveMessage(0, news, 78);
  EXPECT_EQ(boxes[0].first, "Retrieve article 78 from newsgroup 'comp.misc' ?");
  boxes.clear();
  QueueRetrieveMessage(0, news, 78);
  EXPECT_EQ(boxes[0].first, "Article 78 already marked for retrieval.");
  boxes.clear();
  QueueRetrieveMessage(0, one, 99);
  EXPECT_EQ(boxes[0].first, "Message 99 is not available. Download it from Vab ?");
}
