// The Program Manager stand-in driven over DDE by another program of the
// session, as a setup program drives it: groups, items, the stores and the
// desktop launchers, and the answers to bad commands.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <dde.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/config.h"
#include "platform/dde/progman.h"
#include "platform/dos/dos.h"
#include "platform/testkit/user_kit.h"

namespace {

namespace dde = platform::dde;

// The client: the other program's window, which hears the server's answers.
struct Client {
  HWND hwnd = 0;
  // Zero until an initiate is answered. ClientProc tells the first acknowledgement from the later
  // ones by this field alone.
  HWND server = 0;
  int acks = 0;
  // Starts at a value that matches neither answer the tests expect, 0 for refused or DDE_FACK for
  // done.
  WORD status = 0xFFFF;
  HGLOBAL returned = 0;
  bool terminated = false;
};
// The window procedure is a plain function and finds the fixture's client through this pointer.
// While it is null, messages fall through to DefWindowProc and nothing is recorded.
Client* g_client = nullptr;

// WM_DDE_ACK has two layouts. Answering an initiate, it carries the server window and two atoms,
// which the receiver must delete. Answering an execute, it carries the status in the low word of
// lParam and the command block's handle in the high word.
LRESULT CALLBACK ClientProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  Client* c = g_client;
  if (c && m == WM_DDE_ACK) {
    if (!c->server) {
      c->server = HWND(w);  // the answer to the initiate
      GlobalDeleteAtom(ATOM(LOWORD(l)));
      GlobalDeleteAtom(ATOM(HIWORD(l)));
    } else {
      ++c->acks;
      c->status = LOWORD(l);
      c->returned = HGLOBAL(HIWORD(l));
    }
    return 0;
  }
  if (c && m == WM_DDE_TERMINATE) {
    c->terminated = true;
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

class ProgmanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/tivor-pm-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/c/WINDOWS");
    std::filesystem::create_directories(dir_ + "/c/TIVOR");
    std::ofstream(dir_ + "/c/TIVOR/TIVOR.EXE") << "x";
    setenv("TIVOR_DRIVE_C", (dir_ + "/c").c_str(), 1);
    setenv("TIVOR_PROGMAN_DESKTOP", (dir_ + "/applications").c_str(), 1);
    // The reload must follow the setenv calls, and Begin comes last so that the session starts
    // with the temporary drive in place.
    platform::config::Reload();
    platform::dos::ResetForTests();
    dde::ClearExecuteLog();
    Begin();
  }
  void TearDown() override {
    // Cleared before the session goes, so that messages sent while its windows are destroyed are
    // not recorded in the client.
    g_client = nullptr;
    session_.reset();
    dde::SetRefuseAll(false);
    dde::SetNeverAnswer(false);
    unsetenv("TIVOR_DRIVE_C");
    unsetenv("TIVOR_PROGMAN_DESKTOP");
    unsetenv("TIVOR_PROGMAN_ABSENT");
    platform::config::Reload();
    platform::dos::ResetForTests();
    std::filesystem::remove_all(dir_);
  }
  // A fresh session with the client's window.
  void Begin() {
    g_client = nullptr;
    // The old session is dropped explicitly because make_unique would otherwise build the new one
    // while the old one was still alive.
    session_.reset();
    session_ = std::make_unique<testkit::UserSession>();
    WNDCLASS wc{};
    wc.lpfnWndProc = ClientProc;
    wc.lpszClassName = "SetupClient";
    RegisterClass(&wc);
    client_ = Client{};
    client_.hwnd = CreateWindow("SetupClient", "setup", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 1, nullptr);
    g_client = &client_;
  }
  // Sends the initiate as a broadcast. SendMessage returns after the windows have handled it, so
  // ClientProc has already stored the server, if there is one. The server is zeroed first because
  // ClientProc would otherwise count the answer as one to a command.
  bool Connect() {
    ATOM app = GlobalAddAtom("PROGMAN"), topic = GlobalAddAtom("PROGMAN");
    client_.server = 0;
    SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, client_.hwnd, MAKELPARAM(app, topic));
    GlobalDeleteAtom(app);
    GlobalDeleteAtom(topic);
    return client_.server != 0;
  }
  // Sends one execute string and waits for its answer: the status, or -1 for none.
  int Execute(const std::string& text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, DWORD(text.size() + 1));
    std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    int before = client_.acks;
    // The command is posted, not sent, so nothing happens until the pump runs both the server's
    // handling and its answer. The block has to stay allocated until then.
    PostMessage(client_.server, WM_DDE_EXECUTE, client_.hwnd, MAKELPARAM(0, h));
    testkit::Pump();
    GlobalFree(h);  // the client frees the commands
    // The count decides whether an answer came, because the status field may still hold the one
    // from an earlier command.
    if (client_.acks == before) return -1;
    EXPECT_EQ(client_.returned, h) << "the answer hands the commands back";
    return client_.status;
  }
  std::string Read(const std::string& rel) {
    std::ifstream in(dir_ + "/" + rel);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // A missing file, section or key gives the empty default, so the tests compare with "" to show
  // that an entry is absent.
  std::string Ini(const char* file, const char* section, const char* key) {
    char buf[256];
    GetPrivateProfileString(section, key, "", buf, sizeof buf, file);
    return buf;
  }
  std::string dir_;
  Client client_;
  std::unique_ptr<testkit::UserSession> session_;
};

// Four commands in one string. The second title has a comma inside its quotes, which must not
// split the arguments, and its command line has a dollar sign that the launcher must escape.
const char kInstall[] =
    "[CreateGroup(TIVOR)][AddItem(C:\\TIVOR\\TIVOR.EXE,\"TIVOR\",C:\\TIVOR\\TIVOR.EXE,0)]"
    "[AddItem(C:\\TIVOR\\TIVOR.EXE /setup $HOME,\"TIVOR Setup, again\",C:\\TIVOR\\TIVOR.EXE,1)][ShowGroup(TIVOR,2)]";

TEST_F(ProgmanTest, ASetupProgramMakesAGroupThatIsStoredAndOnTheDesktop) {
  EXPECT_FALSE(Connect()) << "not started yet";
  // WinExec reports failure with values below 32.
  ASSERT_GE(WinExec("PROGMAN.EXE", SW_HIDE), 32u);
  ASSERT_TRUE(Connect());
  EXPECT_EQ(Execute(kInstall), DDE_FACK);
  // The log holds one entry for each execute string, not for each command in it.
  ASSERT_EQ(dde::ExecuteLog().size(), 1u);
  EXPECT_EQ(dde::ExecuteLog()[0], kInstall);

  EXPECT_EQ(Ini("PROGMAN.INI", "Groups", "Group1"), "C:\\WINDOWS\\TIVOR.GRP");
  EXPECT_EQ(Ini("C:\\WINDOWS\\TIVOR.GRP", "Group", "Name"), "TIVOR");
  EXPECT_EQ(Ini("C:\\WINDOWS\\TIVOR.GRP", "Group", "ShowCmd"), "2");
  EXPECT_EQ(Ini("C:\\WINDOWS\\TIVOR.GRP", "Items", "Title2"), "TIVOR Setup, again");
  EXPECT_EQ(Ini("C:\\WINDOWS\\TIVOR.GRP", "Items", "Command1"), "C:\\TIVOR\\TIVOR.EXE");

  std::string host = dir_ + "/c/TIVOR/TIVOR.EXE";
  // The launcher's name ends in the item's title in lower case. In the second item's name the
  // comma and the space each become a hyphen, so "Setup, again" gives "setup--again".
  EXPECT_EQ(Read("applications/tivor-tivor-tivor.desktop"), "[Desktop Entry]\nType=Application\nName=TIVOR\nExec=" +
                                                                host + "\nCategories=Network;\nX-Tivor-Group=TIVOR\n");
  std::string second = Read("applications/tivor-tivor-tivor-setup--again.desktop");
  EXPECT_NE(second.find("Exec=" + host + " /setup \"\\$HOME\"\n"), std::string::npos) << second;

  // The conversation ends as it began.
  PostMessage(client_.server, WM_DDE_TERMINATE, client_.hwnd, 0);
  testkit::Pump();
  EXPECT_TRUE(client_.terminated);
}

TEST_F(ProgmanTest, GroupsSurviveARestartAndItemsAreReplacedInTheirPlace) {
  ASSERT_GE(WinExec("PROGMAN", SW_HIDE), 32u);
  ASSERT_TRUE(Connect());
  ASSERT_EQ(Execute(kInstall), DDE_FACK);
  ASSERT_EQ(Execute("[ExitProgman(1)]"), DDE_FACK);
  testkit::Pump();
  EXPECT_TRUE(client_.terminated);

  Begin();  // a new session finds what the last one stored
  ASSERT_GE(WinExec("PROGMAN.EXE", SW_HIDE), 32u);
  ASSERT_TRUE(Connect());
  EXPECT_EQ(Execute("[ShowGroup(TIVOR,1)]"), DDE_FACK) << "the group is known again";
  // The lower-case name picks the existing group. ReplaceItem takes out the first item and leaves
  // its place for the next AddItem, so "TIVOR 2" becomes Title1 and Title2 keeps its number.
  EXPECT_EQ(Execute("[CreateGroup(tivor)][ReplaceItem(\"TIVOR\")][AddItem(C:\\TIVOR\\TIVOR.EXE,\"TIVOR 2\")]"),
            DDE_FACK);
  EXPECT_EQ(Ini("C:\\WINDOWS\\TIVOR.GRP", "Items", "Title1"), "TIVOR 2");
  EXPECT_EQ(Ini("C:\\WINDOWS\\TIVOR.GRP", "Items", "Title2"), "TIVOR Setup, again");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/applications/tivor-tivor-tivor.desktop"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/applications/tivor-tivor-tivor-2.desktop"));

  EXPECT_EQ(Execute("[DeleteGroup(TIVOR)]"), DDE_FACK);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/c/WINDOWS/TIVOR.GRP"));
  EXPECT_TRUE(std::filesystem::is_empty(dir_ + "/applications"));
  EXPECT_EQ(Ini("PROGMAN.INI", "Groups", "Group1"), "");
}

TEST_F(ProgmanTest, BadCommandsAreRefusedAndTheSwitchesHold) {
  ASSERT_GE(WinExec("PROGMAN.EXE", SW_HIDE), 32u);
  ASSERT_TRUE(Connect());
  // Each string breaks one rule: unknown group, missing closing bracket, unknown command, no
  // brackets, item without a group, unclosed quote. They share one session, so the fifth also
  // depends on none of the earlier ones having made a group.
  const char* kBad[] = {"[ShowGroup(NOPE,1)]",
                        "[CreateGroup(X)",
                        "[Bogus()]",
                        "CreateGroup(X)",
                        "[AddItem(C:\\A.EXE)]" /* no group yet */,
                        "[CreateGroup(\"open)]"};
  for (const char* bad : kBad) EXPECT_EQ(Execute(bad), 0) << bad;
  EXPECT_EQ(Ini("PROGMAN.INI", "Groups", "Group1"), "") << "nothing was made";
  dde::SetRefuseAll(true);
  EXPECT_EQ(Execute("[CreateGroup(TIVOR)]"), 0);
  dde::SetRefuseAll(false);
  dde::SetNeverAnswer(true);
  EXPECT_EQ(Execute("[CreateGroup(TIVOR)]"), -1);
  // Strings are logged even when they are refused or left unanswered: six bad ones and the two
  // sent under the switches make eight.
  EXPECT_EQ(dde::ExecuteLog().size(), std::size(kBad) + 2);
}

TEST_F(ProgmanTest, WithoutProgramManagerThereIsNoServer) {
  setenv("TIVOR_PROGMAN_ABSENT", "1", 1);
  // SetUp has already loaded the configuration, so the new variable needs another reload to count.
  platform::config::Reload();
  EXPECT_LT(WinExec("PROGMAN.EXE", SW_HIDE), 32u);
  EXPECT_FALSE(Connect());
}

}  // namespace
