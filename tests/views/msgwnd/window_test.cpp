// The message window in a headless session: an MDI frame and client over the small
// base, read and marked with the keyboard and the mouse, and its picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/testkit/screen_kit.h"
#include "msgbase/delete.h"
#include "res/msgwnd.h"
#include "shell/controls/headerbar.h"
#include "tests/views/msgwnd/msgwnd_fixture.h"
#include "views/msgwnd.h"

namespace {

HWND hwndClientForFrame;
// The window's own defaults, before a test of the whole shell points it elsewhere.
const MSGWNDLINKS kOwnLinks = MsgWndLinks;
LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return DefFrameProc(h, hwndClientForFrame, msg, wp, lp);
}

}  // namespace

class MsgWindow : public MsgWndTest {
 protected:
  void SetUp() override {
    MsgWndTest::SetUp();
    ControlsRegisterClasses();
    WNDCLASS wc{};
    wc.hInstance = hInst;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "tvx_frame";
    RegisterClass(&wc);
    hwndFrame = CreateWindow("tvx_frame", "Tivor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 640, 460,
                             0, 0, hInst, nullptr);
    ASSERT_NE(hwndFrame, 0);
    CLIENTCREATESTRUCT ccs{0, 0xFF00};
    RECT rc;
    GetClientRect(hwndFrame, &rc);
    hwndMDIClient = hwndClientForFrame = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0,
                                                      0, rc.right, rc.bottom, hwndFrame, HMENU(1), hInst, &ccs);
    ASSERT_NE(hwndMDIClient, 0);
    MsgWndLinks = kOwnLinks;
    ASSERT_TRUE(RegisterMessageWindowClasses(hInst));
    *MsgWndLinks.lphwndLastMsgWnd = 0;
    *MsgWndLinks.lpnViewMode = MO_REFERENCE;
    *MsgWndLinks.lpnSplitterPos = 50;
    *MsgWndLinks.lpwpMessageWnd = WINPLACEMENT{0, 0, 0, 0, 600, 400};
    ClearMessageHistory();
    BuildBase();
    testkit::Pump();
  }
  void TearDown() override {
    if (hwndFrame) DestroyWindow(hwndFrame);
    hwndFrame = hwndMDIClient = hwndClientForFrame = 0;
    *MsgWndLinks.lphwndLastMsgWnd = 0;
    hwndMsgWnd = 0;
    MsgWndTest::TearDown();
  }

  HWND List(HWND h) { return GetDlgItem(h, IDC_MW_LIST); }
  std::string Current(HWND h) {
    MSGWNDDATA* d = GetMessageWindowData(h);
    if (!d || !d->hTopic) return "-";
    return std::string(GETTOPICNAME(d->hTopic)) + "/" + (d->hMsg ? std::to_string(d->hMsg->rec.dwNumber) : "-");
  }
  std::string Rows(HWND h) {
    std::string s;
    int n = (int)SendMessage(List(h), LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      HMSG m = (HMSG)SendMessage(List(h), LB_GETITEMDATA, i, 0);
      if (!s.empty()) s += ' ';
      s += std::to_string(m->rec.dwNumber);
    }
    return s;
  }
  std::string Text(HWND h) {
    char sz[400];
    GetWindowText(GetDlgItem(h, IDC_MW_TEXT), sz, sizeof sz);
    return sz;
  }
  void Press(UINT vk) {
    testkit::Key(vk);
    testkit::Pump();
  }

  HWND hwndFrame{};
};

TEST_F(MsgWindow, OpensOnATopicAndReadsItWithTheKeyboard) {
  HWND h = OpenMessageWindow(one, nullptr, FALSE);
  ASSERT_NE(h, 0);
  testkit::Pump();
  EXPECT_EQ(hwndMsgWnd, h);
  EXPECT_EQ(*MsgWndLinks.lphwndLastMsgWnd, h);
  char cap[80];
  GetWindowText(h, cap, sizeof cap);
  EXPECT_STREQ(cap, "alpha/one");
  EXPECT_EQ(Rows(h), "10 11 12 13 14 15");
  EXPECT_EQ(Current(h), "one/-");
  SetFocus(List(h));
  struct Step {
    UINT vk;
    const char* where;
  } steps[] = {{VK_RETURN, "one/10"}, {VK_RETURN, "one/11"}, {VK_SPACE, "one/12"},   {VK_RIGHT, "one/13"},
               {VK_LEFT, "one/10"},   {'R', "one/10"},       {VK_RETURN, "one/12"},  {VK_RETURN, "one/13"},
               {VK_RETURN, "one/14"}, {VK_RETURN, "one/15"}, {VK_RETURN, "three/30"}};
  for (const Step& s : steps) {
    Press(s.vk);
    EXPECT_EQ(Current(h), s.where) << "after key " << s.vk;
  }
  EXPECT_TRUE(ISREAD(Msg(one, 15)));
  EXPECT_EQ(Rows(h), "30 31");
  GetWindowText(h, cap, sizeof cap);
  EXPECT_STREQ(cap, "alpha/three");
  EXPECT_EQ(Text(h), "text of 30");
  // Marks from the keys.
  Press('K');
  EXPECT_TRUE(ISKEPT(Msg(three, 30)));
  Press(VK_INSERT);
  EXPECT_TRUE(ISMARKED(Msg(three, 30)));
  Press('P');
  EXPECT_TRUE(ISPRIORITY(Msg(three, 30)));
  Press('P');  // already priority: swallowed
  EXPECT_TRUE(ISPRIORITY(Msg(three, 30)));
  Press('N');
  EXPECT_FALSE(ISPRIORITY(Msg(three, 30)));
  // Back goes over the topics read.
  Press(VK_BACK);
  EXPECT_EQ(Current(h), "one/15");
  EXPECT_EQ(Rows(h), "10 11 12 13 14 15");
  // The exports agree.
  CURMSG cur{};
  ASSERT_TRUE(GETCURRENTMSG(&cur));
  EXPECT_EQ(cur.hTopic, one);
  EXPECT_EQ(cur.hMsg, Msg(one, 15));
  EXPECT_EQ(cur.hConf, CONFERENCEFROMTOPIC(one));
  CURMSG to{nullptr, four, Msg(four, 41)};
  EXPECT_TRUE(SETCURRENTMSG(&to));
  EXPECT_EQ(Current(h), "four/41");
  Press(VK_BACK);
  EXPECT_EQ(Current(h), "one/15");
}

TEST_F(MsgWindow, TheMouseSelectsAndTheSplitBarHidesTheList) {
  HWND h = OpenMessageWindow(one, Msg(one, 10), FALSE);
  ASSERT_NE(h, 0);
  testkit::Pump();
  RECT rl;
  GetWindowRect(List(h), &rl);
  int cy = (int)SendMessage(List(h), LB_GETITEMHEIGHT, 0, 0);
  ASSERT_GT(cy, 0);
  testkit::Click(rl.left + 100, rl.top + cy * 3 + cy / 2);  // the fourth row
  testkit::Pump();
  EXPECT_EQ(Current(h), "one/13");
  EXPECT_EQ(nMsgHistory, 1);  // the place left
  EXPECT_EQ(Text(h), "text of 13");
  // Double click on the split bar hides list and header bar; again shows them.
  RECT rs;
  GetWindowRect(GetDlgItem(h, IDC_MW_SPLIT), &rs);
  testkit::DoubleClick(rs.left + 50, rs.top + 1);
  testkit::Pump();
  EXPECT_FALSE(IsWindowVisible(List(h)));
  EXPECT_EQ(GetMessageWindowData(h)->wSplit, 0);
  GetWindowRect(GetDlgItem(h, IDC_MW_SPLIT), &rs);
  testkit::DoubleClick(rs.left + 50, rs.top + 1);
  testkit::Pump();
  EXPECT_TRUE(IsWindowVisible(List(h)));
  EXPECT_EQ(GetMessageWindowData(h)->wSplit, 50);
  // The list starts right under the header bar: a gap there is painted by nobody and
  // keeps whatever a menu or dialog left over it.
  RECT rh;
  GetWindowRect(GetDlgItem(h, IDC_MW_HEADER), &rh);
  GetWindowRect(List(h), &rl);
  EXPECT_EQ(rl.top, rh.bottom);
}

TEST_F(MsgWindow, DoubleClickTogglesTheThreadAtTheLeftElseMarks) {
  HWND h = OpenMessageWindow(one, Msg(one, 10), FALSE);
  ASSERT_NE(h, 0);
  testkit::Pump();
  RECT rl;
  GetWindowRect(List(h), &rl);
  int cy = (int)SendMessage(List(h), LB_GETITEMHEIGHT, 0, 0);
  testkit::DoubleClick(rl.left + 8, rl.top + cy / 2);  // the box end of row 10
  testkit::Pump();
  EXPECT_EQ(Rows(h), "10 13 14 15");
  EXPECT_FALSE(ISMARKED(Msg(one, 10)));
  testkit::DoubleClick(rl.left + 8, rl.top + cy / 2);
  testkit::Pump();
  EXPECT_EQ(Rows(h), "10 11 12 13 14 15");
  testkit::DoubleClick(rl.left + 200, rl.top + cy / 2);
  testkit::Pump();
  EXPECT_TRUE(ISMARKED(Msg(one, 10)));
  EXPECT_EQ(Rows(h), "10 11 12 13 14 15");
}

TEST_F(MsgWindow, ReuseCascadeAndClose) {
  HWND a = OpenMessageWindow(one, Msg(one, 10), FALSE);
  ASSERT_NE(a, 0);
  EXPECT_EQ(OpenMessageWindow(three, Msg(three, 30), FALSE), a);  // reused
  EXPECT_EQ(Current(a), "three/30");
  EXPECT_EQ(one->wLockCount, 1) << "the window's lock on the old topic goes";
  HWND b = OpenMessageWindow(four, Msg(four, 40), TRUE);
  ASSERT_NE(b, 0);
  ASSERT_NE(b, a);
  RECT ra, rb;
  GetWindowRect(a, &ra);
  GetWindowRect(b, &rb);
  EXPECT_GT(rb.left, ra.left);
  EXPECT_GT(rb.top, ra.top);
  EXPECT_EQ(*MsgWndLinks.lphwndLastMsgWnd, b);
  PushHistoryEntry(Msg(four, 41));
  SendMessage(b, WM_CLOSE, 0, 0);
  testkit::Pump();
  EXPECT_EQ(*MsgWndLinks.lphwndLastMsgWnd, a);
  EXPECT_EQ(nMsgHistory, 1) << "another window is open: the history stays";
  SendMessage(a, WM_CLOSE, 0, 0);
  testkit::Pump();
  EXPECT_EQ(*MsgWndLinks.lphwndLastMsgWnd, 0);
  EXPECT_EQ(nMsgHistory, 0);
  EXPECT_EQ(three->wLockCount, 1);  // the fixture's own lock
  CURMSG cur{};
  EXPECT_FALSE(GETCURRENTMSG(&cur));
}

TEST_F(MsgWindow, BroadcastsMoveOrCloseTheWindow) {
  HWND h = OpenMessageWindow(one, Msg(one, 12), FALSE);
  ASSERT_NE(h, 0);
  SendMessage(h, WM_MSGDELETED, 0, (LPARAM)Msg(one, 12));
  EXPECT_EQ(Current(h), "one/13");
  EXPECT_EQ(Rows(h), "10 11 13 14 15") << "the message about to go leaves the rows at once";
  SendMessage(h, WM_TOPICDELETED, 0, (LPARAM)three);
  EXPECT_TRUE(IsWindow(h));
  // A resigned topic, or a new view order, is read again: roots order starts closed.
  *MsgWndLinks.lpnViewMode = MO_ROOTS;
  SendMessage(h, WM_TOPICRESIGNED, 0, (LPARAM)one);
  testkit::Pump();
  EXPECT_EQ(Rows(h), "10 13 14 15");
  EXPECT_EQ(Current(h), "one/13");
  *MsgWndLinks.lpnViewMode = MO_REFERENCE;
  SendMessage(h, WM_SETVIEWMODE, 0, 0);
  EXPECT_EQ(Rows(h), "10 11 12 13 14 15");
  SendMessage(h, WM_CONFDELETED, 0, (LPARAM)CONFERENCEFROMTOPIC(one));
  testkit::Pump();
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(MsgWindow, TextPaneRules) {
  DWORD s;
  struct Case {
    std::string text;
    BOOL strip;
    std::string shown;
  } cases[] = {
      {"abc\r\n\r\n", FALSE, "abc"},
      {"\r\n\r\n", FALSE, "\r"},  // the first character stays
      {"", FALSE, ""},
      {"From: x\r\nTo: y\r\n\r\nbody\r\n", TRUE, "body"},
      {"From: x\r\nTo: y\r\n\r\nbody\r\n", FALSE, "From: x\r\nTo: y\r\n\r\nbody"},
      {"no header block\r\n", TRUE, "no header block"},
  };
  for (const Case& c : cases) {
    DWORD n = PrepareMessageText(c.text.data(), (DWORD)c.text.size(), c.strip, &s);
    EXPECT_EQ(c.text.substr(s, n), c.shown) << c.text;
  }
  std::string big = "Subject: x\r\n\r\n" + std::string(40000, 'a');
  DWORD n = PrepareMessageText(big.data(), (DWORD)big.size(), TRUE, &s);
  EXPECT_EQ(s, 14u);
  EXPECT_EQ(n, 32000u);
}

TEST_F(MsgWindow, Picture) {
  MARKMSGREAD(Msg(one, 10), TRUE);
  MARKMSGKEEP(Msg(one, 13), TRUE);
  MARKMSG(Msg(one, 14), TRUE);
  MARKMSGPRIORITY(Msg(one, 15), TRUE);
  MARKMSGREAD(Msg(one, 15), TRUE);
  HWND h = OpenMessageWindow(one, Msg(one, 12), FALSE);
  ASSERT_NE(h, 0);
  testkit::Pump();
  RedrawWindow(h, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  testkit::Pump();
  RECT rc;
  GetWindowRect(h, &rc);
  testkit::Image all = testkit::ScreenImage(), now;
  now.width = rc.right - rc.left;
  now.height = rc.bottom - rc.top;
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) now.px.push_back(all.At(x, y));
  std::string dir = std::string(TIVOR_TEST_BINARY_DIR) + "/snapshots";
  std::filesystem::create_directories(dir);
  std::string built = dir + "/msgwnd.png";
  ASSERT_TRUE(testkit::SavePng(built, now));
  std::string golden = std::string(TIVOR_TEST_SOURCE_DIR) + "/tests/views/msgwnd/golden/msgwnd.png";
  if (getenv("TIVOR_UPDATE_GOLDEN")) {
    ASSERT_TRUE(testkit::SavePng(golden, now));
  }
  testkit::Image want;
  ASSERT_TRUE(testkit::LoadPng(golden, want)) << golden;
  testkit::ImageDiff d = testkit::Compare(want, now);
  EXPECT_EQ(d.count, 0) << "first difference at " << d.first.x << "," << d.first.y << "; see " << built;
}

// The row's glyphs lie on the row's own background: the transparent part of the
// unread envelope shows the highlight on the selected row and the window colour on
// the others.
TEST_F(MsgWindow, GlyphsShowTheRowBackgroundThroughThem) {
  HWND h = OpenMessageWindow(one, Msg(one, 12), FALSE);
  ASSERT_NE(h, 0);
  testkit::Pump();
  HWND l = List(h);
  int sel = (int)SendMessage(l, LB_GETCURSEL, 0, 0);
  ASSERT_GE(sel, 1);
  auto corner = [&](int row) {
    RECT r{};
    SendMessage(l, LB_GETITEMRECT, WPARAM(row), LPARAM(&r));
    HDC dc = GetDC(l);
    COLORREF c = GetPixel(dc, r.left, r.top + (r.bottom - r.top - 16) / 2);
    ReleaseDC(l, dc);
    return c;
  };
  HDC dc = GetDC(l);
  COLORREF highlight = GetNearestColor(dc, *MsgWndLinks.lpcrHighlight);
  COLORREF window = GetNearestColor(dc, GetSysColor(COLOR_WINDOW));
  ReleaseDC(l, dc);
  EXPECT_EQ(corner(sel), highlight) << "selected row " << sel;
  EXPECT_EQ(corner(sel - 1), window) << "row above it";
  SendMessage(l, LB_SETCURSEL, WPARAM(sel - 1), 0);
  testkit::Pump();
  EXPECT_EQ(corner(sel - 1), highlight) << "newly selected";
  EXPECT_EQ(corner(sel), window) << "no longer selected";
}

// A topic far longer than the window: the list holds the rows it shows and a page
// more, wherever the keys, the scroll bar and Next Unread take it.
TEST_F(MsgWindow, LongTopicKeepsOnlyAPageMoreThanItShows) {
  HCONF c = CREATECONFERENCE("long");
  HTOPIC t = CREATETOPIC(c, "many");
  LOCKTOPIC(t);
  const DWORD kCount = 600;
  for (DWORD n = 1; n <= kCount; ++n) StoreBy(t, 1000 + n, n % 3 ? 1000 + n - 1 : 0, "ann");  // threads of three
  FlushTopicWrites();
  UNLOCKTOPIC(t);
  HWND h = OpenMessageWindow(t, GETNEXTMSG(t, nullptr, MO_REFERENCE), FALSE);
  ASSERT_NE(h, 0);
  testkit::Pump();
  SetFocus(List(h));
  HWND list = List(h);
  RECT rc;
  GetClientRect(list, &rc);
  const int shown = rc.bottom / int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(shown, 2);
  EXPECT_EQ(MessageListRows(h), kCount);
  // The list's rows are always consecutive rows of the topic around those shown.
  auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    EXPECT_LE(n, 2 * shown);
    DWORD top = MessageListTop(h);
    DWORD base = top - DWORD(SendMessage(list, LB_GETTOPINDEX, 0, 0));
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(HMSG(SendMessage(list, LB_GETITEMDATA, WPARAM(i), 0)), MessageListRowMessage(h, base + DWORD(i))) << i;
    LONG sel = MessageListSelection(h);
    if (sel >= LONG(base) && sel < LONG(base) + n) {
      EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), sel - LONG(base));
    } else {
      EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    }
    MSGWNDDATA* d = GetMessageWindowData(h);
    if (sel >= 0) {
      EXPECT_EQ(MessageListRowMessage(h, DWORD(sel)), d->hMsg);
    }
  };
  auto row = [&](DWORD r) { return "many/" + std::to_string(MessageListRowMessage(h, r)->rec.dwNumber); };
  check("opened");
  Press(VK_END);
  EXPECT_EQ(Current(h), row(kCount - 1));
  EXPECT_EQ(MessageListTop(h), kCount - DWORD(shown));
  check("End");
  Press(VK_HOME);
  EXPECT_EQ(Current(h), row(0));
  EXPECT_EQ(MessageListTop(h), 0u);
  check("Home");
  for (int i = 0; i < 3 * shown; ++i) Press(VK_DOWN);
  EXPECT_EQ(Current(h), row(DWORD(3 * shown)));
  EXPECT_EQ(MessageListSelection(h) - LONG(MessageListTop(h)), shown / 2) << "Down centres the row";
  check("Down");
  // The topic's scroll bar pages the list without moving the selection.
  HWND bar = GetDlgItem(h, IDC_MW_SCROLL);
  ASSERT_NE(bar, 0);
  DWORD top = MessageListTop(h);
  SendMessage(h, WM_VSCROLL, SB_PAGEDOWN, MAKELONG(0, bar));
  EXPECT_EQ(MessageListTop(h), top + DWORD(shown - 1));
  EXPECT_EQ(Current(h), row(DWORD(3 * shown)));
  check("page down");
  SendMessage(h, WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(300, bar));
  EXPECT_EQ(MessageListTop(h), 300u);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 300);
  check("thumb");
  // A click on a row of the new page selects its message.
  POINT pt{20, int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0)) * 2 + 2};
  ClientToScreen(list, &pt);
  testkit::Click(pt.x, pt.y);
  testkit::Pump();
  EXPECT_EQ(Current(h), row(302));
  check("click");
  // Next Unread from the first row reads the whole topic, row after row.
  Press(VK_HOME);
  for (DWORD r = 1; r < kCount; ++r) {
    SendMessage(h, WM_COMMAND, 2040, 0);
    ASSERT_EQ(MessageListSelection(h), LONG(r));
    if (r % 97 == 0) check("Next Unread");
  }
  for (HMSG m = GETNEXTMSG(t, nullptr, MO_CHRONOLOGICAL); m; m = GETNEXTMSG(t, m, MO_CHRONOLOGICAL))
    if (m != GetMessageWindowData(h)->hMsg) {
      ASSERT_TRUE(ISREAD(m)) << m->rec.dwNumber;
    }
  // In the roots order each move into another thread opens it and closes the last;
  // the rows stay those of a walk of the whole topic.
  auto same = [&](const char* what) {
    SCOPED_TRACE(what);
    DWORD r = 0;
    for (HMSG m = GETNEXTMSG(t, nullptr, MO_ROOTS); m; m = GETNEXTMSG(t, m, MO_ROOTS), ++r)
      ASSERT_EQ(MessageListRowMessage(h, r), m) << r;
    EXPECT_EQ(MessageListRows(h), r);
    check(what);
  };
  for (HMSG m = GETNEXTMSG(t, nullptr, MO_CHRONOLOGICAL); m; m = GETNEXTMSG(t, m, MO_CHRONOLOGICAL)) MARKMSGREAD(m, 0);
  *MsgWndLinks.lpnViewMode = MO_ROOTS;
  SendMessage(h, WM_SETVIEWMODE, 0, 0);
  Press(VK_HOME);
  same("roots");
  for (int i = 0; i < 40; ++i) {
    SendMessage(h, WM_COMMAND, 2040, 0);
    same("roots: Next Unread");
  }
  for (WORD id : {9005, 9004, 9007, 9007}) {
    SendMessage(h, WM_COMMAND, id, 0);
    same("roots: thread command");
  }
  *MsgWndLinks.lpnViewMode = MO_REFERENCE;
}

// What the mail directory and uudecode dialogs ask of the window: the caret in the
// shown text and the author of the current message.
TEST_F(MsgWindow, CaretAndAuthorOfTheCurrentMessage) {
  HWND h = OpenMessageWindow(one, Msg(one, 12), FALSE);
  ASSERT_NE(h, 0);
  testkit::Pump();
  char author[100];
  LastMessageAuthor(author, sizeof author);
  EXPECT_STREQ(author, "bob");
  EXPECT_EQ(LastMessageTopic(), one);
  HWND text = GetDlgItem(h, IDC_MW_TEXT);
  ASSERT_EQ(Text(h), "text of 12");
  struct Case {
    int from, to;
    HMSG m;
    LONG caret;
    int ch;
  } cases[] = {
      {5, 5, Msg(one, 12), 5, 'o'},   // "text of 12": the caret before "of"
      {0, 0, Msg(one, 12), 0, 't'},   //
      {0, 4, Msg(one, 12), -1, 0},    // a selection: no caret
      {5, 5, Msg(one, 11), -1, 0},    // another message than the one shown
      {10, 10, Msg(one, 12), 10, 0},  // the end of the text
  };
  for (const Case& c : cases) {
    SendMessage(text, EM_SETSEL, 0, MAKELPARAM(c.from, c.to));
    int ch = -1;
    EXPECT_EQ(MessageWindowCaret(c.m, &ch), c.caret) << c.from << "," << c.to;
    EXPECT_EQ(ch, c.ch) << c.from << "," << c.to;
  }
  // Mail with its headers hidden: the caret counts from the start of the whole text.
  HTOPIC mail = CREATETOPIC(CREATECONFERENCE("Mail"), "messages");
  LOCKTOPIC(mail);
  HMSG m = nullptr;
  char body[] = "From: ann\r\n\r\nbegin 644 x";
  CREATEMSG(mail, &m, 1, 0, "x", "ann", "", nullptr, nullptr, body, DWORD(strlen(body)));
  ASSERT_NE(m, nullptr);
  BOOL strip = TRUE;
  BOOL* was = MsgWndLinks.lpfStripUsenetHeaders;
  MsgWndLinks.lpfStripUsenetHeaders = &strip;
  OpenMessageWindow(mail, m, FALSE);
  testkit::Pump();
  EXPECT_EQ(Text(h), "begin 644 x");
  SendMessage(text, EM_SETSEL, 0, MAKELPARAM(0, 0));
  int ch = 0;
  EXPECT_EQ(MessageWindowCaret(m, &ch), 13);
  EXPECT_EQ(ch, 'b');
  MsgWndLinks.lpfStripUsenetHeaders = was;
  UNLOCKTOPIC(mail);
}
