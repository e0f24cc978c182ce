// The Lists window over fixture downloads and list files: what it shows, how the
// selection keeps to entries, the requests it queues and the script they give,
// joins and resigns by membership, Find, and damaged or oversized lists.
#include <algorithm>
#include <cstring>

#include "lists_fixture.h"
#include "msgbase/alloc.h"
#include "msgbase/dates.h"
#include "msgbase/delete.h"
#include "res/conflist.h"
#include "res/findtext.h"
#include "res/lists.h"
#include "session/commsettings.h"
#include "session/connectscript.h"
#include "shell/controls/biglist.h"
#include "shell/controls/tabbar.h"
#include "views/conflist.h"
#include "views/listswnd.h"

namespace {

// Rows: 0 "AVab conferences", 1 "A", 2 "BGeneral", 3 chat, 4 demo, 5 secret (closed),
// 6 "A", 7 "BComputing", 8 winapps, 9 the long name, 10 "ATrailing text line".
const char kConferences[] =
    "Vab conferences\r\n"
    "(o=open, c=closed)\r\n"
    "-\r\n"
    "General\r\n"
    "o chat      Chat about anything\r\n"
    "o demo      A demo of things\r\n"
    "c secret    Closed group\r\n"
    "-\r\n"
    "Computing\r\n"
    "o winapps   Windows applications and demo disks\r\n"
    "o averyveryverylongname   A name wider than its column\r\n"
    "Trailing text line\r\n";

class ListsWindow : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    hfontVabLists = hfontVabListsBold = hfontVabListsLink = 0;
    crActiveConf = RGB(255, 0, 0);
    lpfnFrameClosing = nullptr;
  }
  void ResetArea() override {
    lpfnListsShowResume = nullptr;
    lpfnListsLooks = nullptr;
    ListsTest::ResetArea();
  }

  HWND Open() {
    HWND h = OpenListsWindow(&wpVabListWnd);
    testkit::Pump();
    EXPECT_NE(h, 0);
    EXPECT_EQ(h, hwndLists);
    return h;
  }
  static HWND List(HWND h) { return GetDlgItem(h, IDC_LW_LIST); }
  // The list file dated 5 March 1994, 14:20, and shown again: pictures then keep still.
  static void Redate(HWND h, const char* name) {
    HFILE f = TVOPENFILE(name, FOLDER_DATA, OF_READWRITE);
    ASSERT_NE(f, HFILE_ERROR);
    WORD date = WORD((1994 - 1980) << 9 | 3 << 5 | 5), time = WORD(14 << 11 | 20 << 5);
    TV_SETFILETIME(f, MAKELONG(time, date));
    _lclose(f);
    LoadListFile(h, name);
    testkit::Pump();
  }
  static HWND Inner(HWND h) { return GetDlgItem(List(h), BL_LISTID); }
  static long Sel(HWND h) { return long(SendMessage(List(h), BLM_GETCURSEL, 0, 0)); }
  static void Select(HWND h, DWORD row) {
    SendMessage(List(h), BLM_SETCURSEL, BLQ_GOTO, LPARAM(row));
    SendMessage(h, WM_COMMAND, IDC_LW_LIST, MAKELPARAM(List(h), LBN_SELCHANGE));
    testkit::Pump();
  }
  static void DoubleClick(HWND h) {
    SendMessage(h, WM_COMMAND, IDC_LW_LIST, MAKELPARAM(List(h), LBN_DBLCLK));
    testkit::Pump();
  }
  static void Tab(HWND h, int tab) {
    SendMessage(GetDlgItem(h, IDC_LW_TABS), TABM_SETCURSEL, WPARAM(tab), 0);
    Command(h, IDC_LW_TABS, TABN_SELCHANGE);
  }
  static std::string Row(HWND h, DWORD row) {
    BIGLISTREQ r{};
    r.wCtlId = IDC_LW_LIST;
    r.dwIndex = r.dwKey = row;
    SendMessage(h, BLQ_GETTEXT, 0, LPARAM(&r));
    return r.wStatus == 0 && r.lpText ? r.lpText : "<none>";
  }
  // A click on a visible row of the inner list box.
  static void ClickRow(HWND h, int row) {
    RECT rc;
    ASSERT_NE(SendMessage(Inner(h), LB_GETITEMRECT, WPARAM(row), LPARAM(&rc)), LB_ERR);
    POINT pt{rc.left + 30, (rc.top + rc.bottom) / 2};
    ClientToScreen(Inner(h), &pt);
    testkit::Click(pt.x, pt.y);
    testkit::Pump();
  }
  static void KeyInList(HWND h, UINT vk) {
    SetFocus(Inner(h));
    testkit::Key(vk);
    testkit::Pump();
  }
  // Runs the Find dialog with the text and OK.
  static void FindText(HWND h, const char* text) {
    static std::string t;
    t = text;
    WithDialog(
        [](HWND d) {
          SetDlgItemText(d, IDC_FT_TEXT, t.c_str());
          SendMessage(d, WM_COMMAND, IDOK, 0);
        },
        [&] { Command(h, IDC_LW_FIND); });
  }
  std::string ScriptLines() {
    fInternalComms = TRUE;
    csConnect = CONNECTSETTINGS{10, FALSE, FALSE, TRUE, FALSE, FALSE, 74, "usenet"};
    EXPECT_TRUE(BuildConnectScript(0));
    return Slurp(Root("NEWMES.SCR"));
  }
};

// A line of the script: a service command sent on its own or one of the batch.
bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : {"put \"" + line + "\"", " " + line, line})
    if (text.find("\r\n" + l + "\r\n") != std::string::npos) return true;
  return false;
}

TEST_F(ListsWindow, OpensOnTheConvertedConferenceList) {
  Put(Root("VAB.LST"), kConferences);
  HCONF chat = CREATECONFERENCE("chat");
  CREATETOPIC(chat, "general");
  HWND h = Open();
  EXPECT_FALSE(Exists(Root("VAB.LST")));
  EXPECT_TRUE(Exists(Data("VAB.DAT")));
  EXPECT_EQ(ItemText(h, IDC_LW_COUNT), "5 entries in list");
  EXPECT_TRUE(ItemText(h, IDC_LW_STATE).starts_with("Last updated: ")) << ItemText(h, IDC_LW_STATE);
  EXPECT_EQ(Sel(h), 3);
  EXPECT_EQ(Row(h, 3), "@ochat\tChat about anything");
  for (int id : {IDC_LW_JOIN, IDC_LW_FIND, IDC_LW_RESIGN}) EXPECT_TRUE(Enabled(h, id)) << id;
  EXPECT_TRUE(Visible(h, IDC_LW_JOIN));
  EXPECT_FALSE(Visible(h, IDC_LW_RESUME));
  // One window: the command activates it again.
  EXPECT_EQ(OpenListsWindow(&wpVabListWnd), h);
  MoveWindow(h, 0, 0, 560, 380, TRUE);
  Redate(h, "vab.dat");
  DATEREC d{1994, 3, 5, 0};
  TIMEREC t{14, 20, 0, 0};
  char date[DATE_TEXT_MAX], time[TIME_TEXT_MAX];
  EXPECT_EQ(ItemText(h, IDC_LW_STATE),
            std::string("Last updated: ") + FormatLongDate(&d, date) + " at " + FormatTime(&t, time));
  Select(h, 4);
  ExpectGolden(h, "conferences");
  // Each record is one printed line, without its kind byte.
  EXPECT_STREQ(ListsPrintLine(0, nullptr), "Vab conferences");
  EXPECT_STREQ(ListsPrintLine(1, nullptr), "");
  EXPECT_STREQ(ListsPrintLine(3, nullptr), "ochat\tChat about anything");
  EXPECT_EQ(ListsPrintLine(11, nullptr), nullptr);
  SendMessage(h, WM_CLOSE, 0, 0);
  testkit::Pump();
  EXPECT_EQ(hwndLists, 0);
  EXPECT_EQ(ldVabList.lpBlock, nullptr);
}

// Pixels of the active-conference colour in a row of the inner list box.
int RedPixels(HWND inner, int row) {
  RECT rc;
  if (SendMessage(inner, LB_GETITEMRECT, WPARAM(row), LPARAM(&rc)) == LB_ERR) return -1;
  POINT a{rc.left, rc.top}, b{rc.right, rc.bottom};
  ClientToScreen(inner, &a);
  ClientToScreen(inner, &b);
  int n = 0;
  for (int y = a.y; y < b.y; ++y)
    for (int x = a.x; x < b.x; ++x) n += testkit::ScreenPixel(x, y) == RGB(255, 0, 0);
  return n;
}

TEST_F(ListsWindow, NamesTurnToTheHeldColourWhenTheBaseChanges) {
  Put(Root("VAB.LST"), kConferences);
  HWND h = Open();
  UpdateWindow(h);
  testkit::Pump();
  EXPECT_EQ(RedPixels(Inner(h), 4), 0);
  CREATETOPIC(CREATECONFERENCE("demo"), "general");
  testkit::Pump();
  UpdateWindow(Inner(h));
  EXPECT_GT(RedPixels(Inner(h), 4), 0);
  EXPECT_EQ(RedPixels(Inner(h), 8), 0);
}

TEST_F(ListsWindow, FontsComeFromTheShellAtOpenAndAtEachChange) {
  Put(Root("VAB.LST"), kConferences);
  static std::vector<HWND> calls;
  static HFONT font;
  calls.clear();
  font = 0;
  lpfnListsLooks = [](HWND h) {
    calls.push_back(h);
    hfontVabLists = font;
  };
  HWND h = Open();
  font = HFONT(GetStockObject(ANSI_FIXED_FONT));
  SendMessage(h, 1027, 5, 0);  // the font settings made a new lists font
  testkit::Pump();
  EXPECT_EQ(HFONT(SendMessage(List(h), WM_GETFONT, 0, 0)), font);
  SendMessage(h, WM_CLOSE, 0, 0);
  testkit::Pump();
  EXPECT_EQ(calls, (std::vector<HWND>{h, h, 0}));
  lpfnListsLooks = nullptr;
}

TEST_F(ListsWindow, SelectionKeepsToEntries) {
  Put(Root("VAB.LST"), kConferences);
  HWND h = Open();
  SetFocus(Inner(h));
  Select(h, 5);
  // Down onto the blank line before a heading goes on to the entry below it.
  KeyInList(h, VK_DOWN);
  EXPECT_EQ(Sel(h), 8);
  // End onto the trailing text line moves up to the last entry.
  KeyInList(h, VK_END);
  EXPECT_EQ(Sel(h), 9);
  // Home onto the title line goes down to the first entry.
  KeyInList(h, VK_HOME);
  EXPECT_EQ(Sel(h), 3);
  // A click on a heading puts the selection back.
  Select(h, 4);
  ClickRow(h, 2);
  EXPECT_EQ(Sel(h), 4);
  ClickRow(h, 3);
  EXPECT_EQ(Sel(h), 3);
}

// The padlock of a closed conference lies on its row's background, selected or not.
TEST_F(ListsWindow, TheClosedGlyphShowsTheRowBackgroundThroughIt) {
  Put(Root("VAB.LST"), kConferences);
  HWND h = Open();
  HWND inner = Inner(h);
  auto corner = [&](int row) {
    RECT rc;
    EXPECT_NE(SendMessage(inner, LB_GETITEMRECT, WPARAM(row), LPARAM(&rc)), LB_ERR);
    POINT p{rc.left + 4, rc.top + 2};  // clear of the glyph's drawing
    ClientToScreen(inner, &p);
    return testkit::ScreenPixel(p.x, p.y);
  };
  ASSERT_EQ(Row(h, 5).substr(0, 2), "@c");  // the closed one
  Select(h, 4);
  Select(h, 5);
  EXPECT_EQ(corner(5), GetSysColor(COLOR_HIGHLIGHT));
  Select(h, 4);
  EXPECT_EQ(corner(5), GetSysColor(COLOR_WINDOW));
}

TEST_F(ListsWindow, UpdateQueuesEachTabsRequestOnce) {
  Put(Root("VAB.LST"), kConferences);
  Put(Root("USENET.LST"), "alt.test\r\n");
  Put(Root("USERS.LST"), "ann Ann A\r\n");
  HWND h = Open();
  answers = {IDYES};
  Command(h, IDC_LW_UPDATE);
  answers = {IDYES};
  Command(h, IDC_LW_UPDATE);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Update full conference list next time you connect to Vab ?",
                                                  "Full conference list already marked for updating"}));
  // Newsgroups: Usenet access is asked for first; No ends the command.
  Tab(h, LT_NEWSGROUPS);
  EXPECT_EQ(ListsCurrentTab(), LT_NEWSGROUPS);
  EXPECT_EQ(ItemText(h, IDC_LW_COUNT), "1 entries in list");
  boxes.clear();
  answers = {IDNO};
  Command(h, IDC_LW_UPDATE);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(GetPrivateProfileInt("Settings", "usenet", 0, szIniFile), 0);
  answers = {IDYES, IDYES};
  Command(h, IDC_LW_UPDATE);
  EXPECT_EQ(GetPrivateProfileInt("Settings", "usenet", 0, szIniFile), 1);
  // Users: Resume takes Join's place.
  Tab(h, LT_USERS);
  EXPECT_TRUE(Visible(h, IDC_LW_RESUME));
  EXPECT_TRUE(Enabled(h, IDC_LW_RESUME));
  EXPECT_FALSE(Visible(h, IDC_LW_JOIN));
  EXPECT_FALSE(Visible(h, IDC_LW_RESIGN));
  boxes.clear();
  answers = {IDYES};
  Command(h, IDC_LW_UPDATE);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Update full user list next time you connect to Vab ?");
  Tab(h, LT_CONFERENCES);
  EXPECT_TRUE(Visible(h, IDC_LW_JOIN));
  EXPECT_FALSE(Visible(h, IDC_LW_RESUME));
  EXPECT_FALSE(Enabled(h, IDC_LW_RESUME));

  auto q = Queue();
  ASSERT_EQ(q.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    OBJHEADER plain;
    BuildPlainObject(&plain, BYTE(i == 0 ? OBJ_GETCONFLIST : i == 1 ? OBJ_GETNEWSLIST : OBJ_GETUSERLIST));
    EXPECT_EQ(Head(q[i]), Head(Bytes(plain))) << i;
    EXPECT_EQ(q[i].size(), 17u);
  }
  std::string s = ScriptLines();
  EXPECT_TRUE(HasLine(s, "file show all")) << s;
  EXPECT_TRUE(HasLine(s, "download \"c:\\vab.lst\"")) << s;
  EXPECT_TRUE(HasLine(s, "download \"c:\\users.lst\"")) << s;
  EXPECT_TRUE(HasLine(s, "download \"c:\\usenet.lst\"")) << s;
  EXPECT_TRUE(HasLine(s, "file show par all")) << s;
  EXPECT_TRUE(HasLine(s, "file newsgrouplist")) << s;
}

TEST_F(ListsWindow, JoinAndResignFollowMembership) {
  Put(Root("VAB.LST"), kConferences);
  HCONF chat = CREATECONFERENCE("chat");
  CREATETOPIC(chat, "general");
  HCONF win = CREATECONFERENCE("winapps");
  SETTOPICFLAGS(CREATETOPIC(win, "news"), TF_RESIGNED, TRUE);
  HWND h = Open();

  Select(h, 3);  // chat, joined
  Command(h, IDC_LW_JOIN);
  Select(h, 5);  // secret, closed
  Command(h, IDC_LW_JOIN);
  Select(h, 4);  // demo, not held
  Command(h, IDC_LW_RESIGN);
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{
                "You are already a member of conference 'chat'",
                "Conference 'secret' is a closed conference. Mail the moderators if you wish to gain access.",
                "You are not a member of conference 'demo'"}));

  // A double-click joins what is not joined: all topics resigned counts as not joined.
  static std::string field;
  for (DWORD row : {4u, 8u}) {
    Select(h, row);
    WithDialog(
        [](HWND d) {
          char buf[100] = "";
          GetDlgItemText(d, IDC_JD_CONFERENCE, buf, sizeof buf);
          field = buf;
          SendMessage(d, WM_COMMAND, IDOK, 0);
        },
        [&] { DoubleClick(h); });
    EXPECT_EQ(field, row == 4 ? "demo" : "winapps");
  }
  // ... and resigns what is.
  boxes.clear();
  answers = {IDYES};
  Select(h, 3);
  DoubleClick(h);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Resign conference 'chat' ?");
  EXPECT_TRUE(AllTopicsResigned(chat));

  auto q = Queue();
  ASSERT_EQ(q.size(), 3u);
  CONFNAMEOBJ want;
  BuildConfNameObject(&want, OBJ_JOIN, "demo");
  EXPECT_EQ(Body(q[0]), Body(Bytes(want)));
  EXPECT_EQ(Head(q[0]), Head(Bytes(want)));
  BuildConfNameObject(&want, OBJ_JOIN, "winapps");
  EXPECT_EQ(Body(q[1]), Body(Bytes(want)));
  BuildConfNameObject(&want, OBJ_RESIGN, "chat");
  EXPECT_EQ(Head(q[2]), Head(Bytes(want)));
  EXPECT_EQ(Body(q[2]), Body(Bytes(want)));
  std::string s = ScriptLines();
  EXPECT_TRUE(HasLine(s, "j demo")) << s;
  EXPECT_TRUE(HasLine(s, "j winapps")) << s;
  EXPECT_TRUE(HasLine(s, "resi chat")) << s;
}

TEST_F(ListsWindow, NewsgroupsJoinAgainWhenResigned) {
  Put(Root("USENET.LST"), "! The groups\r\nalt.test\r\ncomp.misc  Misc things\r\n");
  WritePrivateProfileString("Settings", "usenet", "1", szIniFile);
  HCONF usenet = CREATECONFERENCE("UseNet");
  SETTOPICFLAGS(CREATETOPIC(usenet, "comp.misc"), TF_RESIGNED, TRUE);
  HWND h = Open();
  Tab(h, LT_NEWSGROUPS);
  EXPECT_EQ(Sel(h), 0);
  EXPECT_EQ(Row(h, 1), "@ocomp.misc\tMisc things");
  Command(h, IDC_LW_RESIGN);  // alt.test is no topic
  Select(h, 1);
  Command(h, IDC_LW_RESIGN);  // comp.misc is resigned already
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"You are not a member of newsgroup 'alt.test'",
                                                  "You have already resigned from 'comp.misc'."}));
  static std::string field;
  WithDialog(
      [](HWND d) {
        char buf[100] = "";
        GetDlgItemText(d, IDC_JD_NEWSGROUP, buf, sizeof buf);
        field = buf;
        SendMessage(d, WM_COMMAND, IDOK, 0);
      },
      [&] { DoubleClick(h); });
  EXPECT_EQ(field, "comp.misc");
  auto q = Queue();
  ASSERT_EQ(q.size(), 1u);
  NEWSGROUPOBJ want;
  BuildNewsgroupObject(&want, OBJ_JOINNEWS, "comp.misc");
  EXPECT_EQ(Head(q[0]), Head(Bytes(want)));
  EXPECT_EQ(Body(q[0]), Body(Bytes(want)));
  EXPECT_TRUE(HasLine(ScriptLines(), "join comp.misc 10"));
}

TEST_F(ListsWindow, FindWrapsAndStopsWhereItStarted) {
  Put(Root("VAB.LST"), kConferences);
  HWND h = Open();
  FindText(h, "DEMO");
  EXPECT_EQ(Sel(h), 4);
  SendMessage(h, WM_COMMAND, 2071, 0);  // F3: the next match
  testkit::Pump();
  EXPECT_EQ(Sel(h), 8);
  EXPECT_TRUE(boxes.empty());
  SendMessage(h, WM_COMMAND, 2071, 0);  // wraps, then reaches the row Find started on
  testkit::Pump();
  EXPECT_EQ(Sel(h), 8);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"No match found"}));
  // A fresh tab forgets the text: F3 asks for one.
  Tab(h, LT_CONFERENCES);
  static bool asked;
  asked = false;
  WithDialog(
      [](HWND d) {
        asked = true;
        SendMessage(d, WM_COMMAND, IDCANCEL, 0);
      },
      [&] {
        SendMessage(h, WM_COMMAND, 2071, 0);
        testkit::Pump();
      });
  EXPECT_TRUE(asked);
}

TEST_F(ListsWindow, ResumeShowsTheSelectedUser) {
  Put(Root("USERS.LST"), "ann Ann Able\r\nbob Bob Baker\r\n");
  static std::string shown;
  shown.clear();
  lpfnListsShowResume = [](HWND, LPCSTR nick) { shown = nick; };
  HWND h = Open();
  Tab(h, LT_USERS);
  Select(h, 3);  // "A", heading "B- B -", then bob
  EXPECT_EQ(Row(h, 3), "@obob\tBob Baker");
  DoubleClick(h);
  EXPECT_EQ(shown, "bob");
  Select(h, 0);
  Command(h, IDC_LW_RESUME);
  EXPECT_EQ(shown, "ann");
}

TEST_F(ListsWindow, MissingOldAndDamagedListsLeaveTheWindowOpen) {
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
    std::string state;
  };
  const Case cases[] = {
      {"missing", "", "List not downloaded. Select Update to download the list."},
      {"older format", std::string("\x12\x34\0\0", 4), "Old format list. Select Update to update the list."},
      {"count beyond its records",
       std::string("\x91\x48"
                   "Aone\0"
                   "\x07\0",
                   9),
       "List damaged. Select Update to download the list again."},
      {"record past the end",
       std::string("\x91\x48"
                   "Aone"
                   "\x01\0",
                   8),
       "List damaged. Select Update to download the list again."},
  };
  HWND h = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Data("USERS.DAT"));
    if (!c.bytes.empty()) Put(Data("USERS.DAT"), c.bytes);
    if (!h) {
      Put(Root("VAB.LST"), kConferences);
      h = Open();
    }
    Tab(h, LT_USERS);
    EXPECT_EQ(ItemText(h, IDC_LW_STATE), c.state);
    EXPECT_EQ(ItemText(h, IDC_LW_COUNT), "");
    {  // the whole text shows on the state line
      HWND st = GetDlgItem(h, IDC_LW_STATE);
      HDC dc = GetDC(st);
      HGDIOBJ old = SelectObject(dc, HFONT(SendMessage(st, WM_GETFONT, 0, 0)));
      SIZE sz{};
      GetTextExtentPoint(dc, c.state.c_str(), int(c.state.size()), &sz);
      SelectObject(dc, old);
      ReleaseDC(st, dc);
      RECT rc;
      GetClientRect(st, &rc);
      EXPECT_LE(sz.cx, rc.right) << "the state line is cut";
    }
    EXPECT_FALSE(Enabled(h, IDC_LW_FIND));
    EXPECT_EQ(SendMessage(List(h), BLM_GETCOUNT, 0, 0), 0);
    Command(h, IDC_LW_RESUME);  // nothing selected: nothing happens
    Tab(h, LT_CONFERENCES);
    EXPECT_TRUE(Enabled(h, IDC_LW_FIND));
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ListsWindow, OutOfMemoryLeavesAnEmptyListAndTheButtons) {
  Put(Root("VAB.LST"), kConferences);
  HWND h = Open();
  // Each block the load takes: the file, the records, their index.
  for (long n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    AllocFailNth(n);
    LoadListFile(h, "vab.dat");
    AllocFailNth(0);
    EXPECT_EQ(ItemText(h, IDC_LW_STATE), "Not enough memory to display list");
    EXPECT_EQ(SendMessage(List(h), BLM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(ldVabList.lpBlock, nullptr);
    EXPECT_TRUE(Enabled(h, IDC_LW_FIND));
  }
  LoadListFile(h, "vab.dat");
  EXPECT_EQ(SendMessage(List(h), BLM_GETCOUNT, 0, 0), 11);
  EXPECT_EQ(ItemText(h, IDC_LW_COUNT), "5 entries in list");
}

TEST_F(ListsWindow, UsenetScratchpadIsNotTheNewsgroupList) {
  // The connect run's Usenet scratchpad lies in the current directory under the
  // name the newsgroup list has in the data directory.
  Put(Root("USENET.DAT"), "#! rnews 5\nHello\n");
  Put(Root("VAB.LST"), kConferences);
  HWND h = Open();
  Tab(h, LT_NEWSGROUPS);
  EXPECT_EQ(ItemText(h, IDC_LW_STATE), "List not downloaded. Select Update to download the list.");
  EXPECT_EQ(Slurp(Root("USENET.DAT")), "#! rnews 5\nHello\n");
  EXPECT_FALSE(Exists(Data("USENET.DAT")));
}

TEST_F(ListsWindow, RowRequestsAreBounded) {
  // A record longer than any row, then two short ones.
  std::string longName(300, 'x');
  std::string file = std::string("\x91\x48", 2) + "@o" + longName + "\tdesc" + '\0' + "Ashort" + '\0' + "@oend\t" +
                     '\0' + std::string("\x03\0", 2);
  Put(Data("VAB.DAT"), file);
  HWND h = Open();
  EXPECT_EQ(ItemText(h, IDC_LW_COUNT), "2 entries in list");
  std::string row0 = Row(h, 0);
  EXPECT_LT(row0.size(), 300u);
  EXPECT_EQ(row0.substr(0, 12), "@o" + std::string(10, 'x'));
  EXPECT_EQ(Row(h, 3), "<none>");
  BIGLISTREQ r{};
  for (UINT q : {BLQ_GOTO, BLQ_GETDATA, BLQ_NEXT}) {
    r.dwIndex = r.dwKey = q == BLQ_NEXT ? 2 : 1000;
    SendMessage(h, q, 0, LPARAM(&r));
    EXPECT_EQ(r.wStatus, WORD(-1)) << q;
  }
  // A row typed as a number is kept inside the list.
  r = BIGLISTREQ{};
  r.lpFind = "999999";
  SendMessage(h, BLQ_FIND, 0, LPARAM(&r));
  EXPECT_EQ(r.wStatus, 0);
  EXPECT_EQ(r.dwIndex, 2u);
  r.lpFind = "none";
  SendMessage(h, BLQ_FINDEXACT, 0, LPARAM(&r));
  EXPECT_EQ(r.wStatus, WORD(-1));
  r = BIGLISTREQ{};
  SendMessage(h, BLQ_COUNT, 0, LPARAM(&r));
  EXPECT_EQ(r.dwIndex, 3u);
  // The long record is drawn clipped, not left blank.
  MoveWindow(h, 0, 0, 560, 300, TRUE);
  Redate(h, "vab.dat");
  ExpectGolden(h, "longrecord");
}

TEST_F(ListsWindow, ListBeyondSixtyFiveThousandRecordsShowsWhole) {
  std::string users;
  for (int i = 0; i < 70000; ++i) users += "u" + std::to_string(100000 + i) + " User " + std::to_string(i) + "\r\n";
  Put(Root("USERS.LST"), users);
  Put(Root("VAB.LST"), kConferences);
  HWND h = Open();
  Tab(h, LT_USERS);
  EXPECT_EQ(ItemText(h, IDC_LW_COUNT), "70,000 entries in list");
  EXPECT_EQ(SendMessage(List(h), BLM_GETCOUNT, 0, 0), 70001);  // and the heading
  EXPECT_EQ(Row(h, 0), "B- U -");
  EXPECT_EQ(Sel(h), 1);
  KeyInList(h, VK_END);
  EXPECT_EQ(Sel(h), 70000);
  EXPECT_EQ(Row(h, 70000), "@ou169999\tUser 69999");
}

}  // namespace
