// The start on a fresh drive, with a missing, damaged or old message base, the
// directories, the staged end and one instance per user.
#include "shell_fixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <cstring>
#include <thread>

#include "msgbase/files.h"
#include "msgbase/records.h"
#include "platform/testkit/commdlg_kit.h"
#include "res/connect.h"
#include "res/shell.h"

// Runs the shell's start against a temporary C: drive and checks what it leaves behind: windows,
// start stage, INI keys, message base files and message boxes. Tests shape the drive and queue
// dialog answers before the start, because dialogs open and the disk is read inside it. Those that
// start twice in one process clear quit_ in between, since it stays true once a quit was seen. The
// last two tests spawn the built program as another process; environ passes it the same TIVOR_
// variables, so it gets the same drive and registry directory.
extern char** environ;

namespace shelltest {
namespace {

TEST_F(ShellTest, FreshDriveStartsToTheFrameAndClosesCleanly) {
  std::filesystem::remove(base_ + "/c/WINDOWS/TIVOR.INI");
  // The first run asks how to reach the service, and at the end offers a first
  // connection, which is declined.
  testkit::ModalScript first;
  std::string asked;
  testkit::Look(first, [&](HWND dlg) {
    char t[64] = "";
    GetWindowText(dlg, t, sizeof t);
    asked = t;
  });
  testkit::TypeAndPress(first, IDC_FC_NUMBER, "555-0100", IDOK);
  testkit::Press(first, IDCANCEL);
  ASSERT_TRUE(Start());
  EXPECT_TRUE(first.Done());
  EXPECT_EQ(asked, "First Time Communication Settings");
  EXPECT_TRUE(fFirstRun);
  EXPECT_TRUE(IsZoomed(hwndFrame)) << "the first run shows the frame maximised";
  char cls[32] = "";
  GetClassName(hwndFrame, cls, sizeof cls);
  EXPECT_STREQ(cls, "tvx_frame");
  EXPECT_EQ(GetMenu(hwndFrame), hMenuMessage) << "the Conference List gave way to the out-basket window";
  EXPECT_EQ(GetMenuItemCount(hMenuMain), 8);
  ASSERT_NE(hwndMDIClient, 0);
  EXPECT_EQ(GetDlgCtrlID(hwndMDIClient), ID_MDICLIENT);
  EXPECT_EQ(nStartStage, 10);
  EXPECT_EQ(hAccelCurrent, hAccelMain);
  // The five directories were made and their keys written.
  for (const char* d : {"DATA", "DOWNLOAD", "UPLOAD", "SCRIPT", "ARCHIVE"})
    EXPECT_TRUE(std::filesystem::is_directory(base_ + "/c/TIVOR/" + d)) << d;
  EXPECT_EQ(nDirectoryKeysWritten, 5);
  EXPECT_NE(Ini().find("data=c:\\tivor\\data"), std::string::npos) << Ini();
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;
  EXPECT_NE(Ini().find("port="), std::string::npos) << Ini();
  EXPECT_TRUE(Stop()) << "the loop gets its quit";
  EXPECT_EQ(hwndFrame, 0);
  EXPECT_EQ(nStartStage, 0);
  // Ini() reads the file afresh on each call, so these checks see the keys as they stand after the
  // close.
  EXPECT_NE(Ini().find("messagewindow=[10,10,"), std::string::npos) << Ini();
  EXPECT_NE(Ini().find("maximized=1"), std::string::npos) << "it was left maximised";
}

// Low byte first, in place: 0x1C65 becomes 65 1C. The string must already hold at + 2 bytes, for
// nothing here makes it longer.
void W16(std::string& s, size_t at, WORD v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char(v >> 8);
}
void W32(std::string& s, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
}
// No terminator is copied. The records are made of zero bytes beforehand, and the zeros left
// behind the text end it; at + v.size() must stay inside s.
void Str(std::string& s, size_t at, const std::string& v) { std::memcpy(&s[at], v.data(), v.size()); }

// A base of an older version: one conference "Conf" with one topic of two messages.
void WriteOldBase(const std::string& data, WORD version) {
  // The DB_VERSION_100 form differs in more than the number: it gets 0 in place of the magic, no
  // header in the text file, no CO1000.CNF, and its own record sizes and offsets.
  const bool v100 = version == DB_VERSION_100;
  std::string dat(DBHEADER_SIZE, '\0');
  W16(dat, 0, v100 ? 0 : DB_MAGIC);
  W16(dat, 2, version);
  W16(dat, 4, PO_MAXMSGS);
  W16(dat, 6, 50);
  W16(dat, 8, 30);
  std::string conf(v100 ? CONFREC100_SIZE : CONFREC_SIZE, '\0');
  Str(conf, 0, "Conf");
  W16(conf, 80, 1);
  if (!v100) {
    Str(conf, 162, "CO1000");
    W16(conf, 171, 1);
  }
  std::string topic(v100 ? TOPICREC100_SIZE : TOPICREC_SIZE, '\0');
  Str(topic, 0, "Topic");
  Str(topic, 80, "TO1000");
  std::string thd, txt = v100 ? "" : std::string(TXTHEADER_SIZE, '\0');
  if (!v100) {
    W16(txt, 0, TXT_MAGIC);
    Str(txt, 2, "Conf");
    Str(txt, 18, "Topic");
    Str(txt, 98, "CO1000");
  }
  const size_t slot = v100 ? THDREC100_SIZE : THDREC110_SIZE;
  for (DWORD n = 1; n <= 2; ++n) {
    std::string text = "old text " + std::to_string(n) + "\r\n";
    std::string r(slot, '\0');
    W32(r, 0, n);
    W32(r, 4, n > 1 ? 1 : 0);
    Str(r, 8, "title");
    Str(r, 88, "author");
    size_t base = v100 ? 168 : 128;
    W16(r, base, 0x1C65);
    // txt.size() is taken before this text is appended, so it is where the text begins. Each text
    // is 12 bytes long: the offsets are 0 and 12 in the DB_VERSION_100 form, and TXTHEADER_SIZE
    // and TXTHEADER_SIZE + 12 in the other.
    W32(r, base + 4, DWORD(txt.size()));
    W32(r, base + 8, DWORD(text.size()));
    if (v100) {
      // The record's own byte offset in the .THD file: 0 for the first, slot for the second.
      W32(r, 182, DWORD((n - 1) * slot));
    } else {
      W32(r, 142, DWORD((n - 1) * slot));
    }
    txt += text;
    thd += r;
  }
  std::filesystem::create_directories(data);
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before a start reads them. The conference record comes before the topic record in this one
  // file.
  std::ofstream(data + "/DATABASE.DAT", std::ios::binary) << dat + conf + topic;
  std::ofstream(data + "/TO1000.THD", std::ios::binary) << thd;
  std::ofstream(data + "/TO1000.TXT", std::ios::binary) << txt;
  if (!v100) std::ofstream(data + "/CO1000.CNF");
}

TEST_F(ShellTest, OldBasesAreConvertedAtTheSecondPhase) {
  for (WORD version : {DB_VERSION_110, DB_VERSION_100}) {
    SCOPED_TRACE(version);
    // A true left by the first round would let Stop() report a quit that the second round's loop
    // never got.
    quit_ = false;
    WriteOldBase(base_ + "/c/TIVOR/DATA", version);
    // The oldest layout asks first, in the Convert Database dialog.
    testkit::ModalScript s;
    std::string asked;
    if (version == DB_VERSION_100) {
      testkit::Look(s, [&](HWND dlg) {
        char t[64] = "";
        GetWindowText(dlg, t, sizeof t);
        asked = t;
        EXPECT_FALSE(IsWindowEnabled(hwndFrame)) << "the frame waits for the answer";
      });
      testkit::Press(s, IDOK);
    }
    ASSERT_TRUE(Start());
    if (version == DB_VERSION_100) {
      EXPECT_EQ(asked, "Convert Database");
    }
    EXPECT_TRUE(s.Done());
    EXPECT_TRUE(IsWindow(hwndFrame));
    HCONF c = OPENCONFERENCE("Conf");
    ASSERT_NE(c, nullptr) << "the converted base is open";
    EXPECT_NE(OPENTOPIC(c, "Topic"), nullptr);
    EXPECT_TRUE(IsWindowEnabled(hwndFrame));
    ASSERT_TRUE(Stop());
    std::string dat = Slurp(base_ + "/c/TIVOR/DATA/DATABASE.DAT");
    ASSERT_GE(dat.size(), 4u);
    // The version is the word at offset 2, low byte first. The BYTE casts keep a byte of 0x80 or
    // more from being sign-extended into the high bits.
    EXPECT_EQ(WORD(BYTE(dat[2]) | BYTE(dat[3]) << 8), DB_VERSION) << "saved in today's layout";
    std::filesystem::remove_all(base_ + "/c/TIVOR/DATA");
  }
}

TEST_F(ShellTest, ExitInTheConvertDatabaseDialogLeavesTheOldBaseAsItWas) {
  WriteOldBase(base_ + "/c/TIVOR/DATA", DB_VERSION_100);
  std::string before = Slurp(base_ + "/c/TIVOR/DATA/TO1000.THD");
  testkit::ModalScript s;
  testkit::Press(s, IDCANCEL);
  Start();
  EXPECT_TRUE(s.Done());
  EXPECT_EQ(OPENCONFERENCE("Conf"), nullptr) << "nothing was loaded";
  EXPECT_EQ(Slurp(base_ + "/c/TIVOR/DATA/TO1000.THD"), before);
  std::string dat = Slurp(base_ + "/c/TIVOR/DATA/DATABASE.DAT");
  ASSERT_GE(dat.size(), 4u);
  EXPECT_EQ(WORD(BYTE(dat[2]) | BYTE(dat[3]) << 8), DB_VERSION_100);
  Stop();
}

TEST_F(ShellTest, MessageBaseStatesAtTheSecondPhase) {
  struct Case {
    const char* what;
    std::string database;  // "" none
    bool frameStays;
  } cases[] = {
      {"missing", "", true},
      {"damaged", std::string("not a database at all, just text that is long enough to be read"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Boxes().clear();
    std::filesystem::create_directories(base_ + "/c/TIVOR/DATA");
    if (!c.database.empty()) std::ofstream(base_ + "/c/TIVOR/DATA/DATABASE.DAT") << c.database;
    // The return value is not used. PumpToQuit() serves the queue until a quit or until it is
    // empty, and only then does hwndFrame show whether the frame stayed.
    ShellStart(inst_, "joe secret", SW_SHOWNORMAL);
    PumpToQuit();
    EXPECT_EQ(hwndFrame != 0, c.frameStays);
    if (!c.frameStays) {
      EXPECT_FALSE(Boxes().empty()) << "the user is told";
    }
    Stop();
    quit_ = false;
    std::filesystem::remove(base_ + "/c/TIVOR/DATA/DATABASE.DAT");
  }
}

TEST_F(ShellTest, ExistingBaseOpensWithItsConferences) {
  ASSERT_TRUE(Start());
  HCONF c = CREATECONFERENCE("vab");
  ASSERT_NE(c, nullptr);
  ASSERT_NE(CREATETOPIC(c, "general"), nullptr);
  ASSERT_TRUE(Stop());
  quit_ = false;
  // The handle c belongs to the first run, so after this start the conference is looked up again
  // by name.
  ASSERT_TRUE(Start());
  EXPECT_NE(OPENCONFERENCE("vab"), nullptr) << "the second start opened the saved base";
}

TEST_F(ShellTest, MissingConfiguredDirectoryIsResetOnceAndKeysRewritten) {
  std::filesystem::create_directories(base_ + "/c/WINDOWS");
  // Opening the stream replaces the INI written by SetUp(). The four other directories are not on
  // the drive either, yet only c:\gone, which is not a default, is expected to raise a box.
  std::ofstream(base_ + "/c/WINDOWS/TIVOR.INI") << "[Settings]\r\nport=COM1\r\n"
                                                   "[Directories]\r\ndata=c:\\tivor\\data\r\ndownload=c:\\gone\r\n"
                                                   "upload=c:\\tivor\\upload\r\nscript=c:\\tivor\\script\r\n"
                                                   "archive=c:\\tivor\\archive\r\n";
  ASSERT_TRUE(Start());
  EXPECT_EQ(CountBoxesWith("cannot be found"), 1);
  EXPECT_STREQ(szDownloadDir, "c:\\tivor\\download");
  EXPECT_EQ(nDirectoryKeysWritten, 5);
  EXPECT_NE(Ini().find("download=c:\\tivor\\download"), std::string::npos);
}

TEST_F(ShellTest, DirectoryOnADriveOutOfReachKeepsItsSetting) {
  std::filesystem::create_directories(base_ + "/c/WINDOWS");
  // SetUp() maps only C:, so q: plays the drive out of reach. Unlike a directory missing from C:,
  // it must not lose its INI key: the default is used while the key stays.
  std::ofstream(base_ + "/c/WINDOWS/TIVOR.INI")
      << "[Settings]\r\nport=COM1\r\n[Directories]\r\ndata=c:\\tivor\\data\r\ndownload=q:\\shared\\dl\r\n"
         "upload=c:\\tivor\\upload\r\nscript=c:\\tivor\\script\r\n"
         "archive=c:\\tivor\\archive\r\n";
  ASSERT_TRUE(Start());
  EXPECT_EQ(CountBoxesWith("cannot be reached now"), 1);
  EXPECT_STREQ(szDownloadDir, "c:\\tivor\\download") << "this run uses the default";
  EXPECT_NE(Ini().find("download=q:\\shared\\dl"), std::string::npos) << "the key is kept: " << Ini();
}

TEST_F(ShellTest, ReadOnlyIniStopsTheStart) {
  std::filesystem::create_directories(base_ + "/c/WINDOWS");
  std::string ini = base_ + "/c/WINDOWS/TIVOR.INI";
  std::ofstream(ini) << "[Settings]\r\n";
  // Write permission goes only after the text is in the file. The directory keeps its own rights,
  // so TearDown() can still delete the file.
  std::filesystem::permissions(ini, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  EXPECT_FALSE(Start());
  EXPECT_EQ(CountBoxesWith("read-only"), 1);
  EXPECT_EQ(hwndFrame, 0);
  EXPECT_EQ(nStartStage, 0) << "what was made is released";
}

// The registry of windows is joined before the first window of the process.
class ShellRegistryTest : public ShellTest {
 protected:
  void SetUp() override {
    reg_ = ::testing::TempDir() + "shellreg_" + std::to_string(::getpid());
    std::filesystem::create_directories(reg_);
    std::filesystem::permissions(reg_, std::filesystem::perms::owner_all);  // the registry wants it private
    setenv("TIVOR_REGISTRY", reg_.c_str(), 1);
    // Comes last because it creates the UserSession, and TIVOR_REGISTRY must be set by then.
    ShellTest::SetUp();
  }
  void TearDown() override {
    ShellTest::TearDown();
    unsetenv("TIVOR_REGISTRY");
    std::error_code ec;
    std::filesystem::remove_all(reg_, ec);
  }
  std::string reg_;
};

TEST_F(ShellRegistryTest, SecondStartInAnotherProcessShowsTheFirstAndEnds) {
  ASSERT_TRUE(Start());
  std::string exe = std::string(TIVOR_TEST_BINARY_DIR) + "/bin/TIVOR";
  char* argv[] = {exe.data(), const_cast<char*>("other"), const_cast<char*>("pw"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
  // On Linux, -1 does not read as a normal exit: its low seven bits are set, where WIFEXITED wants
  // them zero. A child that does not end in time is thus caught below.
  int status = -1;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    // Polling with WNOHANG lets this process go on serving its windows while the child runs; a
    // blocking waitpid would stop the loop that the first instance needs to answer.
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) ServeMessage(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!WIFEXITED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the second start did not end";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(IsWindow(hwndFrame)) << "the first runs on";
}

// A password on the command line is gone from what other processes see of it.
TEST_F(ShellRegistryTest, APasswordLeavesTheProcesssVisibleArguments) {
  std::string exe = std::string(TIVOR_TEST_BINARY_DIR) + "/bin/TIVOR";
  char* argv[] = {exe.data(), const_cast<char*>("tester"), const_cast<char*>("hunter2secret"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
  std::string path = "/proc/" + std::to_string(pid) + "/cmdline", seen;
  bool hidden = false;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!hidden && std::chrono::steady_clock::now() < until) {
    std::ifstream f(path, std::ios::binary);
    seen.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    // The user name must be seen too. An empty read, as from a process that has ended but is not
    // yet reaped, also lacks the password and would otherwise pass as hidden.
    hidden = seen.find("tester") != std::string::npos && seen.find("hunter2secret") == std::string::npos;
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(hidden) << "last seen: " << seen;
}

}  // namespace
}  // namespace shelltest
