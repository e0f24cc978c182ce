// The terminal window on a live line: what arrives is shown, what is typed and
// pasted goes out, reports are answered, the log masks the password, and the
// window's commands and settings keep the line safe under a running connection.
#include <sys/wait.h>

#include "session/scriptlist.h"
#include "tvcomm16/tvcomm16.h"
#include "window_fixture.h"

namespace termtest {
namespace {

// Drives the terminal window over a live line, with the test holding the far end as peer. Most
// tests call Open first, push data in through Receive or window messages, then check the shown
// rows, the buffer state in tsTerminal, or the bytes that reach the peer. Settings, online state
// and session state are globals shared with the window, so tests set them directly to choose a
// situation. fInSession matters most: it makes hang-up, close, rebuild and auto-start behave
// differently, and several tests cover both sides of it.
class TerminalWindow : public TerminalTest {};

TEST_F(TerminalWindow, OpensOnceWithItsCaptionAndPort) {
  Open();
  char sz[100] = {};
  GetWindowText(hwndTerminal, sz, sizeof sz);
  EXPECT_STREQ(sz, "Terminal Emulator");
  GetClassName(hwndTerminal, sz, sizeof sz);
  EXPECT_STREQ(sz, TERMINAL_CLASS);
  HWND first = hwndTerminal;
  // A second open hands back the port already in use and keeps the same window, so a caller need
  // not check whether one exists.
  EXPECT_EQ(OpenTerminalWindow(hwndMDIClient, TRUE), idTerminalPort);
  EXPECT_EQ(hwndTerminal, first);
}

TEST_F(TerminalWindow, PortThatCannotOpenGivesMessageAndNoWindow) {
  std::strcpy(szCommPort, "COM9");
  std::vector<std::string> boxes;
  // The message hook captures nothing, so it reaches the local vector through this static pointer,
  // which is set afresh on each run.
  static std::vector<std::string>* seen;
  seen = &boxes;
  lpfnMessageBoxAnswer = [](LPCSTR text, UINT, int) {
    seen->push_back(text);
    return IDOK;
  };
  EXPECT_EQ(OpenTerminalWindow(hwndMDIClient, TRUE), -1);
  // The hook writes into boxes, so it is taken out before that vector goes out of scope.
  lpfnMessageBoxAnswer = nullptr;
  EXPECT_EQ(hwndTerminal, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Cannot connect to COM9. Check your port settings");
  // A failed open must not leave cell buffers behind without a window to free them.
  EXPECT_EQ(tsTerminal.lpChars, nullptr);
}

TEST_F(TerminalWindow, ReceivedTextIsShownAndReportsAnswered) {
  Open();
  Receive("Welcome to Vab\r\nM:\x1b[6n");
  EXPECT_EQ(Row(0), "Welcome to Vab");
  EXPECT_EQ(Row(1), "M:");
  // ESC [6n asks for the cursor position, and the answer counts from one. After "M:" the cursor is
  // at row 1, column 2 counted from zero, so the report says 2;3.
  EXPECT_EQ(linekit::ReadN(peer, 6, 3000), "\x1b[2;3R");
}

TEST_F(TerminalWindow, TypedCharactersGoOutStrippedAndEchoed) {
  Open();
  fTermLocalEcho = TRUE;
  SendMessage(hwndTerminal, WM_CHAR, 'a', 0);
  // With the high bit stripped, 0xE9 becomes 0x69, which is "i". Both the line and the local echo
  // get the stripped character.
  SendMessage(hwndTerminal, WM_CHAR, 0xE9, 0);
  EXPECT_EQ(linekit::ReadN(peer, 2, 3000), "ai");
  EXPECT_EQ(Row(0), "ai");
  // With stripping off, the same key must go out as the full byte 0xE9.
  fTermStripHigh = FALSE;
  SendMessage(hwndTerminal, WM_CHAR, 0xE9, 0);
  EXPECT_EQ(linekit::ReadN(peer, 1, 3000), "\xE9");
  // These are program globals that outlive the window, so they are put back for later tests.
  fTermLocalEcho = FALSE;
  fTermStripHigh = TRUE;
}

TEST_F(TerminalWindow, ArrowKeysSendCursorSequences) {
  Open();
  for (UINT vk : {VK_UP, VK_DOWN, VK_RIGHT, VK_LEFT}) SendMessage(hwndTerminal, WM_KEYDOWN, vk, 0);
  // Four sequences of three bytes make 12. The keys are sent in the order up, down, right, left,
  // to match the final letters A to D.
  EXPECT_EQ(linekit::ReadN(peer, 12, 3000), "\x1b[A\x1b[B\x1b[C\x1b[D");
}

TEST_F(TerminalWindow, CopyTakesTheSelectionAndPasteSendsItAsItIs) {
  Open();
  Receive("line one   \r\nline two\r\n");
  // The arguments are column then row, and both ends are included: column 5 of row 0 to column 3
  // of row 1. The spaces after "one" are dropped from the copied text, and the rows are joined by
  // CR LF.
  TerminalSelect(5, 0, 3, 1);
  TerminalCopy();
  ASSERT_TRUE(OpenClipboard(hwndTerminal));
  HGLOBAL h = GetClipboardData(CF_TEXT);
  ASSERT_NE(h, 0);
  EXPECT_STREQ(static_cast<LPCSTR>(GlobalLock(h)), "one\r\nline");
  GlobalUnlock(h);
  CloseClipboard();

  // Copying leaves the selection in place, so it can still be sent without selecting again.
  TerminalSendSelection();
  EXPECT_EQ(linekit::ReadN(peer, 9, 3000), "one\r\nline");

  const char kText[] = "a\r\nb\r\nc";
  // sizeof counts the closing zero, which CF_TEXT needs to mark the end of the text.
  HGLOBAL hp = GlobalAlloc(GMEM_MOVEABLE, sizeof kText);
  std::memcpy(GlobalLock(hp), kText, sizeof kText);
  GlobalUnlock(hp);
  ASSERT_TRUE(OpenClipboard(hwndTerminal));
  EmptyClipboard();
  // Once this succeeds the clipboard owns the block, so the test must not free hp.
  SetClipboardData(CF_TEXT, hp);
  CloseClipboard();
  TerminalPaste();
  EXPECT_EQ(linekit::ReadN(peer, 7, 3000), "a\r\nb\r\nc");
}

TEST_F(TerminalWindow, MouseSelectsWordsAndTheRightButtonSendsThem) {
  Open();
  Receive("first second third\r\n");
  int cx = TerminalCharWidth(), cy = TerminalCharHeight();
  // "second" fills columns 6 to 11, so a double click just inside column 8 lands within it and
  // must widen to the whole word.
  SendMessage(hwndTerminal, WM_LBUTTONDBLCLK, 0, MAKELONG(8 * cx + 2, cy / 2));
  EXPECT_TRUE(TerminalHasSelection());
  SendMessage(hwndTerminal, WM_RBUTTONDOWN, 0, MAKELONG(8 * cx + 2, cy / 2));
  testkit::Pump();  // the posted Send
  EXPECT_EQ(linekit::ReadN(peer, 6, 3000), "second");
  // A drag from "first" into "third" selects across the words; typing drops it.
  SendMessage(hwndTerminal, WM_LBUTTONDOWN, 0, MAKELONG(1, cy / 2));
  // "third" starts at column 13, so a drag ending in column 15 takes in "thi". With "first second
  // " before it, that makes 16 characters.
  SendMessage(hwndTerminal, WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(15 * cx + 2, cy / 2));
  SendMessage(hwndTerminal, WM_LBUTTONUP, 0, MAKELONG(15 * cx + 2, cy / 2));
  TerminalSendSelection();
  EXPECT_EQ(linekit::ReadN(peer, 16, 3000), "first second thi");
  SendMessage(hwndTerminal, WM_CHAR, 'x', 0);
  EXPECT_FALSE(TerminalHasSelection());
}

TEST_F(TerminalWindow, PageKeysScrollBackAndEndReturnsToTheLiveView) {
  Open();
  std::string text;
  // Sixty rows overflow the view but fit in the buffer of 100 lines, so the oldest row stays
  // reachable at scroll position 0.
  for (int i = 0; i < 60; i++) text += "row " + std::to_string(i) + "\r\n";
  Receive(text);
  int live = tsTerminal.nViewTop;
  EXPECT_EQ(GetScrollPos(hwndTerminal, SB_VERT), live);
  SendMessage(hwndTerminal, WM_KEYDOWN, VK_PRIOR, 0);
  EXPECT_EQ(GetScrollPos(hwndTerminal, SB_VERT), live - tsTerminal.cViewRows);
  SendMessage(hwndTerminal, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(GetScrollPos(hwndTerminal, SB_VERT), 0);
  Receive("more\r\n");  // reading the history is not interrupted
  EXPECT_EQ(GetScrollPos(hwndTerminal, SB_VERT), 0);
  SendMessage(hwndTerminal, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(GetScrollPos(hwndTerminal, SB_VERT), tsTerminal.nViewTop);
  EXPECT_EQ(tsTerminal.nViewTop, live + 1) << "the emulation's view went on meanwhile";
}

TEST_F(TerminalWindow, ColourChangeReachesEveryCell) {
  Open();
  Receive("\x1b[31mred");
  // These are static because the colour callback captures nothing and can only use variables that
  // need no capture.
  static COLORREF text, back;
  text = RGB(0, 0, 0);
  back = RGB(255, 255, 255);
  TERMINALSHELL sh{};
  sh.GetColours = [](COLORREF* t, COLORREF* b) {
    *t = text;
    *b = back;
  };
  SetTerminalShell(&sh);
  SendMessage(hwndTerminal, 1040, 0, 0);
  EXPECT_EQ(tsTerminal.bDefAttr, MAKETERMATTR(0, 7));
  // This cell held the red "r". It now has the default attribute too, so the change rewrites
  // stored cells and not just the colours of later output.
  EXPECT_EQ(TermLineAttrs(&tsTerminal, 0)[0], MAKETERMATTR(0, 7));
}

TEST_F(TerminalWindow, SelectAllRunsFromTheStartToTheCursor) {
  Open();
  Receive("abc\r\ndef");
  TerminalSelectAll();
  TerminalSendSelection();
  // The selection stops at the cursor, after "def", so the blank rows below add no line ends: 3 +
  // 2 + 3 bytes.
  EXPECT_EQ(linekit::ReadN(peer, 8, 3000), "abc\r\ndef");
}

TEST_F(TerminalWindow, ClearBufferKeepsTheHistory) {
  Open();
  Receive("one\r\ntwo\r\n");
  TerminalCommand(hwndTerminal, IDM_TERM_CLEAR);
  EXPECT_EQ(Row(0), "");
  EXPECT_EQ(tsTerminal.nViewTop, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(TermLineChars(&tsTerminal, 0)), 3), "one");
}

TEST_F(TerminalWindow, LogMasksThePasswordAcrossReadsAndPauses) {
  Open();
  std::strcpy(szPassword, "secret");
  ASSERT_TRUE(OpenTerminalLog("C:\\TERM.LOG"));
  EXPECT_EQ(GetTerminalLogState(), TERMLOG_RECORDING);
  char sz[100] = {};
  GetWindowText(hwndTerminal, sz, sizeof sz);
  EXPECT_STREQ(sz, "Terminal Emulator - C:\\TERM.LOG");
  // The password is split over two reads, so a match begun in one must carry on into the next.
  Receive("pass: sec");
  Receive("ret\r\nsecsecret s");
  TerminalPauseLog();
  EXPECT_EQ(GetTerminalLogState(), TERMLOG_PAUSED);
  Receive("not logged secret");
  TerminalPauseLog();
  Receive("\r\nsecre");
  TerminalToggleLog();  // closes: the log is open
  EXPECT_EQ(GetTerminalLogState(), TERMLOG_NONE);
  GetWindowText(hwndTerminal, sz, sizeof sz);
  EXPECT_STREQ(sz, "Terminal Emulator");
  // Six stars stand for the six letters of "secret". In "secsecret" the false start "sec" stays
  // readable and the match begins again after it. The lone "s" before the pause and the unfinished
  // "secre" at closing are partial matches, and both must still reach the file. Text received
  // while paused is left out altogether.
  EXPECT_EQ(ReadFile(drive + "/TERM.LOG"), "pass: ******\r\nsec****** s\r\nsecre");
}

TEST_F(TerminalWindow, LogThatCannotBeCreatedLeavesNoLog) {
  Open();
  EXPECT_FALSE(OpenTerminalLog("C:\\NOFOLDER\\TERM.LOG"));
  EXPECT_EQ(GetTerminalLogState(), TERMLOG_NONE);
  // The failed open left nothing to close, so closing reports FALSE.
  EXPECT_FALSE(CloseTerminalLog());
}

TEST_F(TerminalWindow, ScriptLogStatementsDriveTheWindow) {
  Open();
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // script before RunScript reads it. Four backslashes in the literal leave two in the script
  // text.
  std::ofstream(drive + "/LOGS.SCR") << "openlog \"C:\\\\S.LOG\"\r\nholdlog\r\n";
  idSessionPort = idTerminalPort;
  RunScript(idTerminalPort, "C:\\LOGS.SCR");
  // The log belongs to the window and not to the script, so it stays paused after the script ends
  // and the next one can resume it.
  EXPECT_EQ(GetTerminalLogState(), TERMLOG_PAUSED);
  std::ofstream(drive + "/LOGS2.SCR") << "resumelog\r\nclear\r\n";
  RunScript(idTerminalPort, "C:\\LOGS2.SCR");
  EXPECT_EQ(GetTerminalLogState(), TERMLOG_RECORDING);
  std::ofstream(drive + "/LOGS3.SCR") << "closelog\r\n";
  RunScript(idTerminalPort, "C:\\LOGS3.SCR");
  EXPECT_EQ(GetTerminalLogState(), TERMLOG_NONE);
  EXPECT_TRUE(std::filesystem::exists(drive + "/S.LOG"));
}

TEST_F(TerminalWindow, HangUpOutsideARunHangsUp) {
  Open();
  static int enabled;
  // A static keeps its value when the test is repeated in one process, so the count starts again
  // here.
  enabled = 0;
  TERMINALSHELL sh{};
  sh.GetColours = TestColours;
  sh.EnableFullConnect = [] { enabled++; };
  SetTerminalShell(&sh);
  fCarrierDetect = TRUE;
  wOnline = ONLINE_CONNECTED;
  TerminalCommand(hwndTerminal, IDM_TERM_HANGUP);
  EXPECT_EQ(wOnline, ONLINE_IDLE);
  // Outside a run there is nothing to stop, so the session state stays as it was and only the line
  // goes down.
  EXPECT_EQ(nSessionState, SS_RUNNING);
  EXPECT_EQ(enabled, 1);
  // The line was dropped: the service side reads the end of the connection.
  char c;
  EXPECT_TRUE(linekit::WaitReadable(peer, 3000));
  EXPECT_EQ(read(peer, &c, 1), 0);
}

TEST_F(TerminalWindow, HangUpDuringARunStopsTheRun) {
  Open();
  fCarrierDetect = TRUE;
  wOnline = ONLINE_CONNECTED;
  // This marks a run in progress; the same hang-up must now also set the session state to stopped.
  fInSession = TRUE;
  TerminalHangUp();
  EXPECT_EQ(nSessionState, SS_STOPPED);
  EXPECT_EQ(wOnline, ONLINE_IDLE);
}

TEST_F(TerminalWindow, CloseDuringARunOnlyStopsIt) {
  Open();
  wOnline = ONLINE_CONNECTED;
  fInSession = TRUE;
  SendMessage(hwndTerminal, WM_CLOSE, 0, 0);
  // The run still uses the window and its port, so closing only asks it to stop and both must
  // survive.
  EXPECT_TRUE(IsWindow(hwndTerminal));
  EXPECT_EQ(nSessionState, SS_STOPPED);
  EXPECT_GE(idTerminalPort, 0);
}

TEST_F(TerminalWindow, CloseFreesTheBuffersAndThePort) {
  Open();
  ASSERT_TRUE(OpenTerminalLog("C:\\T.LOG"));
  SendMessage(hwndTerminal, WM_CLOSE, 0, 0);
  testkit::Pump();
  EXPECT_EQ(hwndTerminal, 0);
  // A closed port is marked by -1, because 0 counts as a valid port id.
  EXPECT_EQ(idTerminalPort, -1);
  EXPECT_EQ(tsTerminal.lpChars, nullptr);
  EXPECT_EQ(GetTerminalLogState(), TERMLOG_NONE);
  char c;
  EXPECT_TRUE(linekit::WaitReadable(peer, 3000));
  EXPECT_EQ(read(peer, &c, 1), 0);
}

TEST_F(TerminalWindow, RebuildIsRefusedWhileAConnectRunOwnsTheLine) {
  Open();
  Receive("keep me");
  fInSession = TRUE;
  nTermBufferSize = 50;
  // nTermBufferSize is only the wanted size. A refused rebuild must leave the 100 lines and their
  // text untouched, and cLines follows the setting only when a rebuild goes through.
  EXPECT_FALSE(RebuildTerminalBuffers());
  EXPECT_TRUE(IsWindow(hwndTerminal));
  EXPECT_EQ(Row(0), "keep me");
  EXPECT_EQ(tsTerminal.cLines, 100);
  fInSession = FALSE;
  EXPECT_TRUE(RebuildTerminalBuffers());
  EXPECT_EQ(tsTerminal.cLines, 50);
  // A rebuild starts with empty cells; the old text is not carried over.
  EXPECT_EQ(Row(0), "");
}

TEST_F(TerminalWindow, InitMenuGraysWhatCannotRun) {
  Open();
  HMENU h = CreateMenu();
  for (UINT id : {IDM_TERM_FULLCONNECT, IDM_TERM_COPY, IDM_TERM_SEND, IDM_TERM_PAUSE, IDM_TERM_RUNSCRIPT,
                  IDM_TERM_TERMINAL, IDM_TERM_OPENLOG})
    AppendMenu(h, MF_STRING, id, "x");
  wOnline = ONLINE_CONNECTED;
  SendMessage(hwndTerminal, WM_INITMENU, WPARAM(h), 0);
  // GetMenuState returns all bits set for an id the menu lacks, which would read as grayed, so the
  // ids asked about must be among those appended above.
  auto Grayed = [h](UINT id) { return (GetMenuState(h, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  EXPECT_TRUE(Grayed(IDM_TERM_FULLCONNECT));
  EXPECT_TRUE(Grayed(IDM_TERM_COPY));
  // Copy and Send have no selection to work on yet, and Pause has no open log. The second
  // WM_INITMENU below shows Copy and Pause coming back once those exist.
  EXPECT_TRUE(Grayed(IDM_TERM_SEND));
  EXPECT_TRUE(Grayed(IDM_TERM_PAUSE));
  EXPECT_FALSE(Grayed(IDM_TERM_RUNSCRIPT));
  EXPECT_TRUE(Grayed(IDM_TERM_TERMINAL));
  TerminalSelect(0, 0, 1, 0);
  ASSERT_TRUE(OpenTerminalLog("C:\\M.LOG"));
  SendMessage(hwndTerminal, WM_INITMENU, WPARAM(h), 0);
  EXPECT_FALSE(Grayed(IDM_TERM_COPY));
  EXPECT_FALSE(Grayed(IDM_TERM_PAUSE));
  char sz[40] = {};
  GetMenuString(h, IDM_TERM_OPENLOG, sz, sizeof sz, MF_BYCOMMAND);
  // One menu item serves both ways: its text changes to closing while a log is open.
  EXPECT_STREQ(sz, "Cl&ose Log");
  DestroyMenu(h);
  wOnline = ONLINE_IDLE;
}

TEST_F(TerminalWindow, AutoStartPostsReceiveOnlyOutsideARun) {
  Open();
  testkit::MessageSpy spy;
  spy.Watch(hwndTerminal);
  fInSession = TRUE;
  // The literal is split because a \x escape swallows all hex digits that follow, and "B00"
  // consists of such digits. The six bytes are the start of a ZMODEM hex header of type 0, with
  // which a sender announces itself.
  TERMINAL_WRITESTRING(hwndTerminal,
                       "**\x18"
                       "B00",
                       6, TRUE);
  EXPECT_EQ(spy.Count(hwndTerminal, WM_COMMAND), 0);
  fInSession = FALSE;
  // Seven bytes stop one short of the full sequence, and the last "0" comes in a separate write,
  // so recognition must carry over between writes.
  TERMINAL_WRITESTRING(hwndTerminal,
                       "\r\n**\x18"
                       "B0",
                       7, TRUE);
  TERMINAL_WRITESTRING(hwndTerminal, "0", 1, TRUE);
  MSG m;
  // PM_REMOVE takes the posted command off the queue without dispatching it, so no file receive
  // starts here.
  ASSERT_TRUE(PeekMessage(&m, hwndTerminal, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(m.wParam, WPARAM(IDM_TERM_RECEIVEFILE));
}

// The settings dialog: a bad buffer size keeps it open; OK writes the keys and,
// outside a run, rebuilds the open terminal.
TEST_F(TerminalWindow, SettingsDialogValidatesWritesAndRebuilds) {
  Open();
  testkit::ModalScript script;
  HWND dlg = 0;
  // The dialog call blocks until the dialog closes, so the steps are queued first and act from
  // inside its modal loop, in this order.
  script.Then(MSGF_DIALOGBOX, [&] {
    dlg = GetActiveWindow();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_TSET_BUFFERSIZE)));
    SetDlgItemText(dlg, IDC_TSET_BUFFERSIZE, "5");
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
    return 0;
  });
  script.Then(-1, [&] { return IDOK; });  // the number message
  script.Then(MSGF_DIALOGBOX, [&] {
    EXPECT_TRUE(IsWindow(dlg)) << "a bad size keeps the dialog open";
    SetDlgItemText(dlg, IDC_TSET_BUFFERSIZE, "50");
    // The first two ids give the radio group's range, in which only the third is left checked.
    CheckRadioButton(dlg, IDC_TSET_WIDTH80, IDC_TSET_WIDTH132, IDC_TSET_WIDTH132);
    CheckDlgButton(dlg, IDC_TSET_NEWLINE, 1);
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
    return 0;
  });
  // With no answer hook set, the number message is left to the script's middle step.
  lpfnMessageBoxAnswer = nullptr;
  EXPECT_EQ(TerminalSettingsDialog(hwndFrame), 1);
  EXPECT_EQ(nTermBufferSize, 50);
  EXPECT_EQ(nTermLineWidth, 132);
  EXPECT_TRUE(fTermNewline);
  EXPECT_EQ(tsTerminal.cLines, 50);
  EXPECT_EQ(tsTerminal.cColumns, 132);
  // The fallback of 0 differs from the expected values, so a key that was never written fails the
  // check.
  EXPECT_EQ(GetPrivateProfileInt("Terminal", "buffersize", 0, szIniFile), 50u);
  EXPECT_EQ(GetPrivateProfileInt("Terminal", "linewidth", 0, szIniFile), 132u);
  EXPECT_EQ(GetPrivateProfileInt("Terminal", "newline", 0, szIniFile), 1u);
  // The dialog changed program globals, so they return to the values other tests expect.
  fTermNewline = FALSE;
  nTermBufferSize = 100;
  nTermLineWidth = 80;
}

TEST_F(TerminalWindow, SettingsDialogUnderARunKeepsTheBuffers) {
  Open();
  Receive("still here");
  fInSession = TRUE;
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND dlg = GetActiveWindow();
    // A size change would need a rebuild, which is refused during a run, so the field and its
    // label are disabled.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_TSET_BUFFERSIZE)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_TSET_BUFFERLABEL)));
    // Sound needs no new buffers, so it can still be changed and must take effect although the
    // rebuild is left out.
    CheckDlgButton(dlg, IDC_TSET_SOUND, 1);
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
    return 0;
  });
  EXPECT_EQ(TerminalSettingsDialog(hwndFrame), 1);
  EXPECT_TRUE(IsWindow(hwndTerminal));
  EXPECT_EQ(Row(0), "still here");
  EXPECT_TRUE(fTermSound);
  fTermSound = FALSE;
  fInSession = FALSE;
}

TEST_F(TerminalWindow, SettingsAreReadWithinTheirLimits) {
  WritePrivateProfileString("Terminal", "buffersize", "5000", szIniFile);
  WritePrivateProfileString("Terminal", "linewidth", "20", szIniFile);
  WritePrivateProfileString("Terminal", "ansi", "0", szIniFile);
  ReadTerminalSettings();
  // Values out of range are corrected and not refused: 5000 lines come back as 999, and a width of
  // 20 as 80.
  EXPECT_EQ(nTermBufferSize, 999);
  EXPECT_EQ(nTermLineWidth, 80);
  EXPECT_FALSE(fTermAnsi);
  // A null key name deletes the whole section, so the next read finds no keys and must fall back
  // to the defaults. That also puts the globals back.
  WritePrivateProfileString("Terminal", nullptr, nullptr, szIniFile);
  ReadTerminalSettings();
  EXPECT_EQ(nTermBufferSize, 100);
  EXPECT_TRUE(fTermAnsi);
  EXPECT_TRUE(fTermStripHigh);
  EXPECT_TRUE(fTermAutowrap);
}

}  // namespace
}  // namespace termtest
