// The event log, check and repair, topic and conference settings and the conference
// picker, driven through their controls and read back from the base and its files.
#include <filesystem>

#include "dialogs_fixture.h"
#include "msgbase/check.h"
#include "msgbase/dates.h"
#include "msgbase/eventlog.h"
#include "msgbase/intl.h"
#include "msgbase/upcalls.h"
#include "views/checkdlg.h"
#include "views/confpicker.h"
#include "views/eventlogdlg.h"
#include "views/topicdlg.h"

namespace {

// Drives each dialog by its controls and then reads the outcome from the records in memory, the
// ini file and the files on disk. Some dialogs are opened modeless and stepped through; those that
// a command runs modally are answered by a ModalScript queued beforehand, because the command does
// not return until they end. Message boxes are collected in boxes and answered from boxAnswer,
// unless a test puts in its own answer function. The hooks and the ini name are globals, so
// ResetArea puts them back for the next test.
class BaseDialogs : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // A full path, because the profile functions look for a bare file name in the Windows
    // directory.
    snprintf(szIniFile, sizeof szIniFile, "%s", "C:\\TIVOR.INI");
  }
  void ResetArea() override {
    MsgbaseHost.lpfnRepairOptionsDialog = nullptr;
    MsgbaseHost.lpfnCheckProgress = nullptr;
    lpfnPickerCurrentTopic = LastMessageWindowTopic;
    lpfnEventLogSaveName = EventLogSaveName;
    // With three nulls this call flushes the cached copy of the named ini file, so it has to run
    // before szIniFile gets its old name back.
    WritePrivateProfileString(nullptr, nullptr, nullptr, szIniFile);
    snprintf(szIniFile, sizeof szIniFile, "%s", "TIVOR.INI");
    DialogTest::ResetArea();
  }
  // The default "(none)" stands for a key that is absent, which lets a test tell "never written"
  // from "written empty".
  std::string Ini(const char* key) {
    char sz[64] = {};
    GetPrivateProfileString("Settings", key, "(none)", sz, sizeof sz, szIniFile);
    return sz;
  }
  // Reads the node behind each row instead of its drawn text. Topic rows get two spaces in front,
  // so an open conference reads "Beta", "  news".
  std::vector<std::string> Rows(HWND hList) {
    std::vector<std::string> out;
    int n = int(SendMessage(hList, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      LPVOID node = reinterpret_cast<LPVOID>(SendMessage(hList, LB_GETITEMDATA, WPARAM(i), 0));
      out.push_back(IsTopicNode(node) ? std::string("  ") + static_cast<HTOPIC>(node)->rec.szName
                                      : std::string(static_cast<HCONF>(node)->rec.szName));
    }
    return out;
  }
};

// ---------------------------------------------------------------- event log

TEST_F(BaseDialogs, EventLogListsNewestFirstAndClearDeletesTheFile) {
  ADDEVENTLOGITEM(LOG_ERROR | LOG_COMMS, "Carrier lost");
  ADDEVENTLOGITEM(LOG_WARNING | LOG_DATABASE, "Topic repaired");
  ASSERT_TRUE(Exists(Data("EVENT.LOG")));
  // A fixed day and time, for the picture.
  DATEREC day{1994, 3, 5, 0};
  TIMEREC at{9, 7, 0, 0};
  // Walks from the newest entry to the oldest and restamps the records in memory. This comes
  // before the dialog opens, so that it draws the fixed stamps.
  for (EVENTLOGNODE* p = lpNewestEntry; p; p = p->lpOlder) {
    p->rec.wDate = PackDate(&day);
    p->rec.wTime = PackTime(&at);
  }
  HWND hDlg = Open(IDD_EVENTLOG, EventLogDlgProc);
  ASSERT_NE(hDlg, 0);
  HWND hList = GetDlgItem(hDlg, IDC_MB_LIST);
  ASSERT_EQ(SendMessage(hList, LB_GETCOUNT, 0, 0), 2);
  // Each row's item data points at the log entry itself, so this may be called only while the
  // entries exist, that is, before Clear is confirmed.
  auto text = [&](int i) {
    return std::string(reinterpret_cast<EVENTLOGNODE*>(SendMessage(hList, LB_GETITEMDATA, WPARAM(i), 0))->rec.szText);
  };
  EXPECT_EQ(text(0), "Topic repaired");
  EXPECT_EQ(text(1), "Carrier lost");
  EXPECT_EQ(SendMessage(hList, LB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(Enabled(hDlg, IDC_EL_CLEAR));
  EXPECT_TRUE(Enabled(hDlg, IDC_EL_SAVEAS));
  ExpectGolden(hDlg, "eventlog");
  // The first round answers No and must leave the file alone; only the second, answered Yes, may
  // delete it.
  boxAnswer = IDNO;
  Command(hDlg, IDC_EL_CLEAR);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Clear all events. Are you sure ?");
  EXPECT_TRUE(Exists(Data("EVENT.LOG")));
  boxAnswer = IDYES;
  Command(hDlg, IDC_EL_CLEAR);
  EXPECT_FALSE(Exists(Data("EVENT.LOG")));
  EXPECT_EQ(wEventCount, 0);
  // The test does not rely on Clear closing the dialog or leaving it open, hence the IsWindow
  // guard.
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
  // An empty log offers neither Clear nor Save As.
  hDlg = Open(IDD_EVENTLOG, EventLogDlgProc);
  EXPECT_FALSE(Enabled(hDlg, IDC_EL_CLEAR));
  EXPECT_FALSE(Enabled(hDlg, IDC_EL_SAVEAS));
  DestroyWindow(hDlg);
}

TEST_F(BaseDialogs, EventLogSaveAsWritesTheChosenFileOrComplains) {
  ADDEVENTLOGITEM(LOG_WARNING | LOG_DATABASE, "Low disk");
  // Static because the hook is a plain function pointer: its lambda can capture nothing, but it
  // can still read a static. Set it before each Save As.
  static std::string chosen;
  lpfnEventLogSaveName = [](HWND, LPCSTR title, LPSTR path, int cb) -> BOOL {
    EXPECT_STREQ(title, "Save Event Log");
    lstrcpyn(path, chosen.c_str(), cb);
    return TRUE;
  };
  chosen = "C:\\SAVED.LOG";
  HWND hDlg = Open(IDD_EVENTLOG, EventLogDlgProc);
  ASSERT_TRUE(Enabled(hDlg, IDC_EL_SAVEAS));
  Command(hDlg, IDC_EL_SAVEAS);
  std::string saved = Slurp(base_ + "/c/SAVED.LOG");
  EXPECT_EQ(saved.substr(0, 2), "W ");
  EXPECT_NE(saved.find("Low disk\r\n"), std::string::npos) << saved;
  EXPECT_TRUE(boxes.empty());
  // The folder does not exist, so the file cannot be created. The first save raised no box, which
  // makes a count of one here belong to this failure alone.
  chosen = "C:\\NOFOLDER\\SAVED.LOG";
  Command(hDlg, IDC_EL_SAVEAS);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Cannot create save file");
  EXPECT_TRUE(IsWindow(hDlg));
  DestroyWindow(hDlg);
}

TEST_F(BaseDialogs, EventLogOptionsShowAndWriteTheSettings) {
  HWND hDlg = Open(IDD_EVENTLOGOPTIONS, EventLogOptionsDlgProc);
  ASSERT_NE(hDlg, 0);
  for (int id : {IDC_EO_DISKIO, IDC_EO_DATABASE, IDC_EO_COMMS, IDC_EO_STARTUP, IDC_EO_MAINTENANCE, IDC_EO_ERRORS,
                 IDC_EO_WARNINGS, IDC_EO_MESSAGES})
    EXPECT_EQ(Check(hDlg, id), 1u) << id;
  EXPECT_EQ(ItemText(hDlg, IDC_EO_LIMIT), "100");
  // Zero, a number that is too large and text that is no number are each refused with one box. The
  // key must still be absent afterwards, which shows that the limit is checked before anything is
  // written. Clearing boxes in each round keeps the count per value.
  for (const char* bad : {"0", "30001", "abc"}) {
    boxes.clear();
    Type(hDlg, IDC_EO_LIMIT, bad);
    Command(hDlg, IDOK);
    EXPECT_EQ(boxes.size(), 1u) << bad;
    EXPECT_EQ(Ini("eventlogmax"), "(none)") << bad;
  }
  Type(hDlg, IDC_EO_LIMIT, "3");
  // Six of the eight boxes are cleared, leaving Errors and Database, so the stored mask must be
  // exactly LOG_ERROR | LOG_DATABASE.
  SetCheck(hDlg, IDC_EO_WARNINGS, 0);
  SetCheck(hDlg, IDC_EO_MESSAGES, 0);
  SetCheck(hDlg, IDC_EO_COMMS, 0);
  SetCheck(hDlg, IDC_EO_STARTUP, 0);
  SetCheck(hDlg, IDC_EO_MAINTENANCE, 0);
  SetCheck(hDlg, IDC_EO_DISKIO, 0);
  Command(hDlg, IDOK);
  EXPECT_EQ(Ini("eventlogmax"), "3");
  EXPECT_EQ(Ini("eventlogallowed"), std::to_string(LOG_ERROR | LOG_DATABASE));
  // What the options now allow is what is recorded.
  EXPECT_EQ(ADDEVENTLOGITEM(LOG_WARNING | LOG_DATABASE, "no"), 0);
  EXPECT_NE(ADDEVENTLOGITEM(LOG_ERROR | LOG_DATABASE, "yes"), 0);
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
}

// ---------------------------------------------------------------- check and repair

TEST_F(BaseDialogs, RepairOptionsStartWithTheGivenOptionsAndCancelKeepsThem) {
  REPAIROPTIONS o = DefaultRepairOptions();
  // The dialog gets the address of o and writes the choices back through it on OK, so o has to
  // outlive the dialog.
  HWND hDlg = Open(IDD_REPAIROPTIONS, RepairOptionsDlgProc, reinterpret_cast<LPARAM>(&o));
  ASSERT_NE(hDlg, 0);
  EXPECT_EQ(Check(hDlg, IDC_RO_AUTOFIX), 1u);
  EXPECT_EQ(Check(hDlg, IDC_RO_REPORT), 1u);
  EXPECT_EQ(Check(hDlg, IDC_RO_REBUILD), 0u);
  EXPECT_EQ(Check(hDlg, IDC_RO_USENET), 0u);
  ExpectGolden(hDlg, "repairoptions");
  SetCheck(hDlg, IDC_RO_REPORT, 0);
  SetCheck(hDlg, IDC_RO_USENET, 1);
  Command(hDlg, IDOK);
  EXPECT_FALSE(o.fReport);
  EXPECT_TRUE(o.fUsenet);
  EXPECT_TRUE(o.fAutoFix);
  if (IsWindow(hDlg)) DestroyWindow(hDlg);

  // Through the message base's row: Cancel ends the command with nothing checked.
  MsgbaseHost.lpfnRepairOptionsDialog = RepairOptionsDialog;
  testkit::ModalScript script;
  // Queued before the command runs, because the options dialog is modal and the step must act from
  // inside its message loop.
  script.Then(MSGF_DIALOGBOX, [] {
    HWND d = GetActiveWindow();
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    return 0;
  });
  EXPECT_FALSE(CheckDatabaseCommand(hwndFrame));
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(Exists(base_ + "/c/REPAIR.LOG"));
}

TEST_F(BaseDialogs, CheckFindsAndAdoptsAnOrphanTopicBehindItsProgressWindow) {
  // An index from before the last topic was made: its files are orphans.
  HCONF c = Conference("Conf", {"Kept", "Lost"}, 3);
  std::string lostBase = Topic("Conf", "Lost")->rec.szFileName;
  ASSERT_TRUE(SaveDatabase());
  std::string dat = Slurp(Data("DATABASE.DAT"));
  // Drops the last topic record, the one for "Lost", while that topic's own files stay on disk.
  dat.resize(dat.size() - TOPICREC_SIZE);
  // Brings the conference's count down from 2 to 1 to match the records left. Otherwise the index
  // would promise a topic that it does not hold, instead of merely being out of date.
  dat[DBHEADER_SIZE + 80] = 1;  // wTopics
  Put(Data("DATABASE.DAT"), dat);
  // The tree in memory still lists "Lost", so it is freed and read again from the altered index.
  // Handles from before this point are stale, which is why c is opened anew.
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  c = OPENCONFERENCE("Conf");
  ASSERT_EQ(OPENTOPIC(c, "Lost"), nullptr);

  MsgbaseHost.lpfnRepairOptionsDialog = RepairOptionsDialog;
  MsgbaseHost.lpfnCheckProgress = CheckProgress;
  static int windows;
  static std::string shownFix, errorText;
  // Statics keep their values if the test is run again in the same process, so they are reset
  // here.
  windows = 0;
  shownFix.clear();
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [] {
    HWND d = GetActiveWindow();
    CheckDlgButton(d, IDC_RO_REPORT, 0);
    SendMessage(d, WM_COMMAND, IDOK, 0);
    return 0;
  });
  // The final box: the progress window is still there to look at.
  lpfnMessageBoxAnswer = [](LPCSTR text, UINT style, int) {
    boxes.emplace_back(text, style);
    if (hwndCheckProgress) {
      ++windows;
      shownFix = DialogTest::ItemText(hwndCheckProgress, IDC_CK_LASTFIX);
      errorText = DialogTest::ItemText(hwndCheckProgress, IDC_CK_ERRORTEXT);
    }
    return IDOK;
  };
  EXPECT_TRUE(CheckDatabaseCommand(hwndFrame));
  EXPECT_EQ(windows, 1);
  EXPECT_NE(shownFix.find("Topic files not listed in the index"), std::string::npos) << shownFix;
  EXPECT_EQ(errorText, "errors repaired so far");
  EXPECT_EQ(hwndCheckProgress, HWND(0));
  EXPECT_TRUE(IsWindowEnabled(hwndFrame));
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().first, "Tivor detected problems with your database that have been fixed");
  HTOPIC back = OPENTOPIC(OPENCONFERENCE("Conf"), "Lost");
  ASSERT_NE(back, nullptr);
  // The same file name, compared without regard to case, and all three messages show that the old
  // files were taken up again and not replaced by an empty topic.
  EXPECT_EQ(lstrcmpi(back->rec.szFileName, lostBase.c_str()), 0) << back->rec.szFileName;
  EXPECT_EQ(back->rec.dwMsgs, 3u);
}

TEST_F(BaseDialogs, AMissingOrCutShortIndexIsOfferedTheRebuildWithWhatItKeeps) {
  struct Case {
    const char* what;
    const char* starts;
  } cases[] = {{"missing", "Tivor could not find the database index file."},
               {"cut short", "The database index file is damaged"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Both cases share one test body, so each round clears the state and deletes the data files
    // left by the round before.
    ResetState();
    for (auto& e : std::filesystem::directory_iterator(base_ + "/c/TIVOR/DATA"))
      if (!e.is_directory()) std::filesystem::remove(e.path());
    ASSERT_TRUE(LoadDatabase());
    Conference("Conf", {"One", "Two"}, 2);
    ASSERT_TRUE(SaveDatabase());
    // Without its index the base can be rebuilt only from the topic files, so the stored messages
    // must be on disk before the memory is freed.
    FlushTopicWrites();
    FreeDatabase();
    if (std::string(k.what) == "missing") {
      std::filesystem::remove(Data("DATABASE.DAT"));
    } else {
      std::string dat = Slurp(Data("DATABASE.DAT"));
      // Cutting half a record makes the file end in the middle of one, unlike the whole record
      // removed in the orphan test, and the index then counts as damaged.
      Put(Data("DATABASE.DAT"), dat.substr(0, dat.size() - TOPICREC_SIZE / 2));
    }
    LoadDatabase();
    MsgbaseHost.lpfnRepairOptionsDialog = RepairOptionsDialog;
    static std::vector<std::string> captions;
    captions.clear();
    // Wraps the real progress function. That call goes first, so the window already exists when
    // its caption is read on the opening phase, and its result is handed on because it tells the
    // check whether to continue.
    MsgbaseHost.lpfnCheckProgress = [](int phase, const CHECKPROGRESS FAR* p, LPARAM l) -> BOOL {
      BOOL r = CheckProgress(phase, p, l);
      if (hwndCheckProgress) captions.push_back(DialogTest::Text(hwndCheckProgress));
      return r;
    };
    testkit::ModalScript script;
    script.Then(MSGF_DIALOGBOX, [] {
      SendMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0);
      return 0;
    });
    boxes.clear();
    boxAnswer = IDYES;
    CheckDatabaseCommand(hwndFrame);
    ASSERT_FALSE(boxes.empty());
    // rfind with position 0 can match only at the very start, so this tests how the box text
    // begins.
    EXPECT_EQ(boxes[0].first.rfind(k.starts, 0), 0u) << boxes[0].first;
    EXPECT_NE(boxes[0].first.find("attributes"), std::string::npos);
    EXPECT_EQ(boxes[0].first.find("will lose individual message attributes"), std::string::npos);
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions[0], "Building Database");
    EXPECT_EQ(hwndCheckProgress, HWND(0));
    HTOPIC two = Topic("Conf", "Two");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->rec.dwMsgs, 2u);
  }
}

TEST_F(BaseDialogs, CheckProgressStopsAtStopAndSaysFoundWhenNotFixing) {
  // Set before the first call, which creates the window: this flag decides between "found" and
  // "repaired" in its text.
  fRepairAutoFix = FALSE;
  CHECKPROGRESS p{};
  p.dwTopicsTotal = 4;
  EXPECT_TRUE(CheckProgress(CK_CONFERENCE, &p, 0));
  ASSERT_NE(hwndCheckProgress, HWND(0));
  EXPECT_EQ(Text(hwndCheckProgress), "Checking Database");
  EXPECT_EQ(ItemText(hwndCheckProgress, IDC_CK_ERRORTEXT), "errors found so far.");
  // A count of zero is shown as the word "No", so the two fields read as one sentence; 2 errors
  // are shown as "2".
  EXPECT_EQ(ItemText(hwndCheckProgress, IDC_CK_ERRORS), "No");
  p.dwErrors = 2;
  p.lpszFix = "Fixed incorrect count of unread messages";
  EXPECT_TRUE(CheckProgress(CK_FIX, &p, 0));
  EXPECT_EQ(ItemText(hwndCheckProgress, IDC_CK_ERRORS), "2");
  p.dwTopicsDone = 1;
  EXPECT_TRUE(CheckProgress(CK_TOPICDONE, &p, 0));
  ExpectGolden(hwndCheckProgress, "checking");
  // Stop does not end anything at once. It is remembered, and the next progress call returns FALSE
  // to end the check.
  Command(hwndCheckProgress, IDCANCEL);
  EXPECT_FALSE(CheckProgress(CK_MESSAGE, &p, 0));
  DestroyWindow(hwndCheckProgress);
  // The handle is a global that later calls test, so it must not go on naming a destroyed window.
  hwndCheckProgress = 0;
}

// ---------------------------------------------------------------- topic and conference settings

class SettingsDialogs : public BaseDialogs {
 protected:
  // Makes the folder on first use and adds one signature file. The lists show the name without its
  // extension, so "WORK.SIG" is offered as "WORK".
  void Signature(const char* name) {
    std::filesystem::create_directories(base_ + "/c/TIVOR/DATA/SIG");
    Put(base_ + "/c/TIVOR/DATA/SIG/" + name, "-- \r\nme\r\n");
  }
};

TEST_F(SettingsDialogs, TopicSettingsShowWriteAndTellWhatTheListShows) {
  Signature("WORK.SIG");
  Signature("HOME.SIG");
  Conference("Conf", {"T"});
  HTOPIC t = Topic("Conf", "T");
  t->rec.wFlags |= TF_READONLY;
  HWND hDlg = Open(IDD_TOPICSETTINGS, TopicSettingsDlgProc, reinterpret_cast<LPARAM>(t));
  ASSERT_NE(hDlg, 0);
  EXPECT_EQ(Check(hDlg, IDC_TPS_READONLY), 1u);
  EXPECT_EQ(Check(hDlg, IDC_TPS_LOCAL), 0u);
  HWND sig = GetDlgItem(hDlg, IDC_TPS_SIGNATURE);
  EXPECT_EQ(SendMessage(sig, CB_GETCOUNT, 0, 0), 3);  // GLOBAL, HOME, WORK
  char sz[16] = {};
  SendMessage(sig, CB_GETLBTEXT, WPARAM(SendMessage(sig, CB_GETCURSEL, 0, 0)), LPARAM(sz));
  EXPECT_STREQ(sz, "GLOBAL");
  ExpectGolden(hDlg, "topicsettings");
  // Read-only alone is not shown by the list: result 0; the message window's caption is renewed.
  static std::vector<HTOPIC> renewed;
  renewed.clear();
  lpfnTopicCaptionChanged = [](HTOPIC h) { renewed.push_back(h); };
  SetCheck(hDlg, IDC_TPS_READONLY, 0);
  Command(hDlg, IDOK);
  // ResetArea does not restore this hook, so it is put back here, ahead of the checks.
  lpfnTopicCaptionChanged = RenewTopicCaption;
  EXPECT_EQ(renewed, std::vector<HTOPIC>{t});
  EXPECT_EQ(t->rec.wFlags & TF_READONLY, 0);
  // A new topic has an empty signature, which the dialog shows as GLOBAL; OK then writes that word
  // into the record.
  EXPECT_STREQ(t->rec.szSignature, "GLOBAL");
  DestroyWindow(hDlg);

  struct Case {
    int box;
    WORD flag;
    bool shown;
  } cases[] = {
      {IDC_TPS_LOCAL, TF_LOCAL, true}, {IDC_TPS_RESIGNED, TF_RESIGNED, true}, {IDC_TPS_READONLY, TF_READONLY, false}};
  // The rounds share one topic, so flags pile up, and each result reflects only the flag added in
  // that round: 1 for local, 1 for resigned, 0 for read-only.
  for (const Case& c : cases) {
    static int result;
    result = -1;
    testkit::ModalScript script;
    script.Then(MSGF_DIALOGBOX, [&] {
      HWND d = GetActiveWindow();
      CheckDlgButton(d, c.box, 1);
      SendMessage(d, WM_COMMAND, IDOK, 0);
      return 0;
    });
    result = SettingsCommand(hwndFrame, t);
    EXPECT_EQ(result, c.shown ? 1 : 0) << c.box;
    EXPECT_EQ(t->rec.wFlags & c.flag, c.flag) << c.box;
  }
}

TEST_F(SettingsDialogs, AMissingSignatureFileKeepsTheDialogOpenWithNothingWritten) {
  Signature("WORK.SIG");
  Conference("Conf", {"T"});
  HTOPIC t = Topic("Conf", "T");
  HWND hDlg = Open(IDD_TOPICSETTINGS, TopicSettingsDlgProc, reinterpret_cast<LPARAM>(t));
  HWND sig = GetDlgItem(hDlg, IDC_TPS_SIGNATURE);
  SendMessage(sig, CB_SETCURSEL, WPARAM(SendMessage(sig, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("WORK"))), 0);
  // Removed after the list was filled, so the choice is still on offer although its file has gone.
  std::filesystem::remove(base_ + "/c/TIVOR/DATA/SIG/WORK.SIG");
  SetCheck(hDlg, IDC_TPS_NOUNREAD, 1);
  Command(hDlg, IDOK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Signature file 'WORK.SIG' not found");
  // The flag was ticked along with the bad signature and is still not set, so the signature is
  // checked before the first write.
  EXPECT_EQ(t->rec.wFlags & TF_NOUNREAD, 0);
  EXPECT_STREQ(t->rec.szSignature, "");
  EXPECT_TRUE(IsWindow(hDlg));
  DestroyWindow(hDlg);
}

TEST_F(SettingsDialogs, ConferenceSettingsGreyWhereTopicsDifferAndKeepTheirOwn) {
  Signature("WORK.SIG");
  HCONF c = Conference("Conf", {"A", "B"});
  HTOPIC a = Topic("Conf", "A"), b = Topic("Conf", "B");
  // A and B are made to differ in one flag and in signature, which gives a box in its third state,
  // 2, and a signature list with nothing selected.
  a->rec.wFlags |= TF_READONLY;
  SetTopicSignature(a, "WORK");
  char mods[80] = "alice bob";
  // The last argument picks the direction: 1 stores the list from mods, 0 reads it back into mods.
  GETSETMODERATORLIST(c, mods, 1);
  DATEREC created{1994, 3, 5, 0};
  SetConferenceCreated(c, PackDate(&created), 0);
  HWND hDlg = Open(IDD_CONFSETTINGS, ConfSettingsDlgProc, reinterpret_cast<LPARAM>(c));
  ASSERT_NE(hDlg, 0);
  EXPECT_EQ(ItemText(hDlg, IDC_TPS_NAME), "Conf");
  EXPECT_NE(ItemText(hDlg, IDC_TPS_CREATED).find(" at "), std::string::npos);
  EXPECT_EQ(ItemText(hDlg, IDC_TPS_MODERATORS), "alice bob");
  EXPECT_EQ(Check(hDlg, IDC_TPS_READONLY), 2u);
  EXPECT_EQ(Check(hDlg, IDC_TPS_FILES), 0u);
  EXPECT_EQ(SendDlgItemMessage(hDlg, IDC_TPS_SIGNATURE, CB_GETCURSEL, 0, 0), CB_ERR);  // they differ
  SetCheck(hDlg, IDC_TPS_NOUNREAD, 1);
  // Semicolons and commas both separate names, and the empty entry between the two commas is
  // dropped, giving "carol dave erin".
  Type(hDlg, IDC_TPS_MODERATORS, "carol;dave,,erin");
  Command(hDlg, IDOK);
  // The grey read-only box was left alone, so A keeps the flag and B stays without it, while the
  // ticked box reaches both topics.
  EXPECT_EQ(a->rec.wFlags & (TF_READONLY | TF_NOUNREAD), TF_READONLY | TF_NOUNREAD);
  EXPECT_EQ(b->rec.wFlags & (TF_READONLY | TF_NOUNREAD), TF_NOUNREAD);
  EXPECT_STREQ(a->rec.szSignature, "WORK");  // nothing selected: each keeps its own
  EXPECT_STREQ(b->rec.szSignature, "");
  GETSETMODERATORLIST(c, mods, 0);
  EXPECT_STREQ(mods, "carol dave erin");
  DestroyWindow(hDlg);
  // Checking a grey box sets the flag everywhere; Cancel writes nothing.
  hDlg = Open(IDD_CONFSETTINGS, ConfSettingsDlgProc, reinterpret_cast<LPARAM>(c));
  SetCheck(hDlg, IDC_TPS_READONLY, 1);
  Command(hDlg, IDCANCEL);
  // A had the flag from the start, so only B can show whether it was written.
  EXPECT_EQ(b->rec.wFlags & TF_READONLY, 0);
  DestroyWindow(hDlg);
  hDlg = Open(IDD_CONFSETTINGS, ConfSettingsDlgProc, reinterpret_cast<LPARAM>(c));
  SetCheck(hDlg, IDC_TPS_READONLY, 1);
  Command(hDlg, IDOK);
  EXPECT_EQ(b->rec.wFlags & TF_READONLY, TF_READONLY);
  DestroyWindow(hDlg);
}

TEST_F(SettingsDialogs, UsenetKeepsItsModeratorsAndItsFilesAndReadOnlyFlags) {
  HCONF c = Conference("UseNet", {"alt.test"});
  HTOPIC t = Topic("UseNet", "alt.test");
  t->rec.wFlags |= TF_READONLY;
  char mods[80] = "news admin";
  GETSETMODERATORLIST(c, mods, 1);
  HWND hDlg = Open(IDD_CONFSETTINGS, ConfSettingsDlgProc, reinterpret_cast<LPARAM>(c));
  EXPECT_FALSE(Enabled(hDlg, IDC_TPS_MODERATORS));
  EXPECT_FALSE(Enabled(hDlg, IDC_TPS_READONLY));
  EXPECT_EQ(ItemText(hDlg, IDC_TPS_CREATED), "");
  // CheckDlgButton changes even a disabled box. OK must therefore ignore the state of disabled
  // controls, or the flag would be cleared here.
  CheckDlgButton(hDlg, IDC_TPS_READONLY, 0);
  Command(hDlg, IDOK);
  GETSETMODERATORLIST(c, mods, 0);
  EXPECT_STREQ(mods, "news admin");
  EXPECT_EQ(t->rec.wFlags & TF_READONLY, TF_READONLY);
  DestroyWindow(hDlg);
}

TEST_F(SettingsDialogs, MailSettingsChangeOnlyDontMarkUnreadAndTheSignature) {
  Signature("WORK.SIG");
  HCONF mail = Conference("Mail", {"messages", "sent"});
  ASSERT_TRUE(IsMailConference(mail));
  HTOPIC m = Topic("Mail", "messages");
  m->rec.wFlags |= TF_FILES;
  HWND hDlg = Open(IDD_MAILSETTINGS, ConfSettingsDlgProc, reinterpret_cast<LPARAM>(mail));
  ASSERT_NE(hDlg, 0);
  EXPECT_EQ(Text(hDlg), "Mail Settings");
  // The mail template uses the same dialog procedure but has no such box. A missing box reads as
  // unchecked, so writing it back blindly would clear the TF_FILES flag set above; the check after
  // the loop guards against that.
  EXPECT_EQ(GetDlgItem(hDlg, IDC_TPS_FILES), HWND(0));
  HWND sig = GetDlgItem(hDlg, IDC_TPS_SIGNATURE);
  SendMessage(sig, CB_SETCURSEL, WPARAM(SendMessage(sig, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("WORK"))), 0);
  SetCheck(hDlg, IDC_TPS_NOUNREAD, 1);
  Command(hDlg, IDOK);
  for (HTOPIC t = mail->lpFirstTopic; t; t = t->lpNext) {
    EXPECT_EQ(t->rec.wFlags & TF_NOUNREAD, TF_NOUNREAD);
    EXPECT_STREQ(t->rec.szSignature, "WORK");
  }
  EXPECT_EQ(m->rec.wFlags & TF_FILES, TF_FILES);
  DestroyWindow(hDlg);
}

// ---------------------------------------------------------------- conference picker

class PickerTest : public BaseDialogs {
 protected:
  // A member, not a local of OpenPicker, because the dialog holds its address and writes szResult
  // when OK comes, long after OpenPicker has returned.
  CONFPICKREC rec{};
  HWND hDlg = 0, hList = 0;
  void OpenPicker(WORD mode) {
    rec = CONFPICKREC{};
    rec.wMode = mode;
    lstrcpy(rec.szCaption, "Move Message");
    rec.wHelpContext = 285;
    hDlg = Open(IDD_CONFPICKER, CONFPICKER, reinterpret_cast<LPARAM>(&rec));
    ASSERT_NE(hDlg, 0);
    hList = GetDlgItem(hDlg, IDC_MB_LIST);
  }
  // Closes a dialog left open by a failed assertion or a finished test while the window session
  // still exists.
  void TearDown() override {
    if (hDlg && IsWindow(hDlg)) DestroyWindow(hDlg);
    BaseDialogs::TearDown();
  }
  // LB_SETCURSEL sends the parent no notification, so LBN_SELCHANGE is sent by hand; the dialog
  // needs it to update OK and to restart type-ahead.
  void SelectRow(int i) {
    SendMessage(hList, LB_SETCURSEL, WPARAM(i), 0);
    SendMessage(hDlg, WM_COMMAND, IDC_MB_LIST, MAKELPARAM(hList, LBN_SELCHANGE));
  }
  // With everything expanded the rows are 0 Mail, 1 messages, 2 Alpha, 3 general, 4 games, 5 Beta,
  // 6 news. The row numbers in the tests rest on this order.
  void Fill() {
    Conference("Mail", {"messages"});
    Conference("Alpha", {"general", "games"});
    Conference("Beta", {"news"});
  }
};

TEST_F(PickerTest, TopicOnlyModeEnablesOkOnTopicRowsAndGivesConfSlashTopic) {
  Fill();
  OpenPicker(CPM_TOPICONLY);
  EXPECT_EQ(Text(hDlg), "Move Message");
  EXPECT_EQ(Rows(hList),
            (std::vector<std::string>{"Mail", "  messages", "Alpha", "  general", "  games", "Beta", "  news"}));
  EXPECT_EQ(SendMessage(hList, LB_GETCURSEL, 0, 0), 0);  // no message window: the first row
  EXPECT_FALSE(Enabled(hDlg, IDOK));
  // Command sends the message even though the button is disabled, so the dialog procedure itself
  // has to refuse the row.
  Command(hDlg, IDOK);  // Enter on a conference row does nothing
  EXPECT_STREQ(rec.szResult, "");
  SelectRow(4);
  EXPECT_TRUE(Enabled(hDlg, IDOK));
  ExpectGolden(hDlg, "confpicker");
  Command(hDlg, IDOK);
  EXPECT_STREQ(rec.szResult, "Alpha/games");
}

TEST_F(PickerTest, CollapsedModeDoubleClickExpandsAndAConferenceCanBeChosen) {
  Fill();
  OpenPicker(CPM_COLLAPSED | CPM_NOMAILMSGS);
  // The Mail conference holding only "messages" is left out.
  EXPECT_EQ(Rows(hList), (std::vector<std::string>{"Alpha", "Beta"}));
  SendMessage(hList, LB_SETCURSEL, 1, 0);
  // The first double click opens Beta and the next one closes it. The selection stays on row 1
  // throughout, so both act on the same conference.
  SendMessage(hDlg, WM_COMMAND, IDC_MB_LIST, MAKELPARAM(hList, LBN_DBLCLK));
  testkit::Pump();
  EXPECT_EQ(Rows(hList), (std::vector<std::string>{"Alpha", "Beta", "  news"}));
  EXPECT_EQ(SendMessage(hList, LB_GETCURSEL, 0, 0), 1);
  SendMessage(hDlg, WM_COMMAND, IDC_MB_LIST, MAKELPARAM(hList, LBN_DBLCLK));
  testkit::Pump();
  EXPECT_EQ(Rows(hList), (std::vector<std::string>{"Alpha", "Beta"}));
  // Without CPM_TOPICONLY a conference row is a valid choice, and the result is its bare name with
  // no slash.
  EXPECT_TRUE(Enabled(hDlg, IDOK));
  Command(hDlg, IDOK);
  EXPECT_STREQ(rec.szResult, "Beta");
}

TEST_F(PickerTest, TypeAheadFindsRowsAndTheCurrentTopicIsSelected) {
  Fill();
  // Set before the picker opens, since the starting row is chosen then; "news" is row 6.
  lpfnPickerCurrentTopic = [] { return Topic("Beta", "news"); };
  OpenPicker(CPM_TOPICONLY);
  EXPECT_EQ(SendMessage(hList, LB_GETCURSEL, 0, 0), 6);
  SetFocus(hList);
  // The search starts from row 6 and goes on from the top. "general" shares only the "g", so
  // landing on row 4 shows that both letters count.
  testkit::TypeText("ga");
  testkit::Pump();
  EXPECT_EQ(SendMessage(hList, LB_GETCURSEL, 0, 0), 4);  // wrapped round to "games"
  testkit::TypeText("x");
  testkit::Pump();
  EXPECT_EQ(SendMessage(hList, LB_GETCURSEL, 0, 0), 4);  // no row starts "gax": it stays
  SelectRow(0);                                          // a change of row starts the typing again
  // With the earlier letters forgotten, "n" alone finds "news" at row 6; had they been kept, the
  // search would be for "gaxn" and match nothing.
  testkit::TypeText("n");
  testkit::Pump();
  EXPECT_EQ(SendMessage(hList, LB_GETCURSEL, 0, 0), 6);
}

}  // namespace
