// The dialog manager's keys in a dialog built from the test program's
// template, and the modal loop with its message filter.
#include <functional>
#include <string>

#include "dlg_fixture.h"

using namespace dlgtest;
using testkit::Key;
using testkit::KeyDown;
using testkit::KeyUp;

namespace {

// Types keys at dialogs and checks the focus, the WM_COMMAND ids and the button states that
// result. For a modeless dialog a test queues keys and PumpDialog feeds them to IsDialogMessage;
// for a modal one a ModalScript step queues them while DialogBox is running. Commands reach the
// tests through the shared Log, which is cleared just before the keys that matter. Window, hook
// and dialog procedures leave what they saw in globals, since they cannot capture a test's locals,
// so tests clear or set these before use.
void Alt(UINT vk) {
  KeyDown(VK_MENU);
  Key(vk);
  KeyUp(VK_MENU);
}
// Takes no arguments so that it can stand in the key table as a row's keys by name.
void ShiftTab() {
  KeyDown(VK_SHIFT);
  Key(VK_TAB);
  KeyUp(VK_SHIFT);
}

// One row of the key table. The checked list is complete for the three radio buttons and the check
// box: one that is not named must be off, and an empty list means that none of the four is
// checked.
struct KeyCase {
  const char* name;
  int start;                      // control with the focus first
  std::function<void()> keys;     // what the person types
  int focus;                      // control with the focus after
  std::vector<int> commands;      // WM_COMMAND ids the dialog got
  std::vector<int> checked = {};  // buttons checked after
};

class DialogKeys : public DialogTest {};

TEST_F(DialogKeys, KeyTable) {
  const KeyCase cases[] = {
      {"Tab into a radio group leaves the choice alone", IDC_FIRST, [] { Key(VK_TAB); }, IDC_RED, {}},
      {"Tab into a radio group goes to its checked button",
       IDC_FIRST,
       [] {
         // The dialog is found through the focus because the row is written before any dialog
         // exists. This runs after the loop has reset the group, so the check on the green button
         // is still there when Tab arrives.
         CheckRadioButton(GetParent(GetFocus()), IDC_RED, IDC_BLUE, IDC_GREEN);
         Key(VK_TAB);
       },
       IDC_GREEN,
       {},
       {IDC_GREEN}},
      {"Tab skips a disabled tab stop", IDC_WRAP, [] { Key(VK_TAB); }, IDOK, {}},
      {"Tab wraps to the first", IDCANCEL, [] { Key(VK_TAB); }, IDC_FIRST, {}},
      {"Shift+Tab goes back and wraps", IDC_FIRST, ShiftTab, IDCANCEL, {}},
      {"Down moves within the group and checks", IDC_RED, [] { Key(VK_DOWN); }, IDC_GREEN, {IDC_GREEN}, {IDC_GREEN}},
      {"Up wraps within the group", IDC_RED, [] { Key(VK_UP); }, IDC_BLUE, {IDC_BLUE}, {IDC_BLUE}},
      {"Right from the last goes round the group", IDC_BLUE, [] { Key(VK_RIGHT); }, IDC_RED, {IDC_RED}, {IDC_RED}},
      {"Enter on a check box is the default button", IDC_WRAP, [] { Key(VK_RETURN); }, IDC_WRAP, {IDOK}},
      {"Enter on a push button is that button", IDC_FIRST, [] { Key(VK_RETURN); }, IDC_FIRST, {IDC_FIRST}},
      {"Esc is IDCANCEL", IDC_WRAP, [] { Key(VK_ESCAPE); }, IDC_WRAP, {IDCANCEL}},
      {"A letter without Alt picks the check box", IDC_FIRST, [] { Key('W'); }, IDC_WRAP, {IDC_WRAP}, {IDC_WRAP}},
      {"Alt+letter of a label goes to the control after it", IDCANCEL, [] { Alt('N'); }, IDC_FIRST, {}},
      {"A text without & matches its first letter", IDC_FIRST, [] { Key('B'); }, IDC_BLUE, {IDC_BLUE}, {IDC_BLUE}},
      {"Alt+letter of a push button presses it where the focus is", IDC_WRAP, [] { Alt('F'); }, IDC_WRAP, {IDC_FIRST}},
      {"A group box's letter goes into the group", IDC_FIRST, [] { Alt('C'); }, IDC_RED, {}},
      {"No mnemonic in a SS_NOPREFIX text", IDC_FIRST, [] { Key('Z'); }, IDC_FIRST, {}},
      {"A disabled control's mnemonic is skipped for the next match", IDC_FIRST, [] { Key('O'); }, IDC_FIRST, {IDOK}},
      {"Space on a check box toggles it", IDC_WRAP, [] { Key(VK_SPACE); }, IDC_WRAP, {IDC_WRAP}, {IDC_WRAP}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a new dialog, so focus and checks from one row cannot decide the next.
    HWND dlg = Keys();
    ASSERT_NE(dlg, 0);
    // Pumping right after the focus change uses up the messages it caused, before the row's own
    // keys are queued.
    SetFocus(GetDlgItem(dlg, c.start));
    PumpDialog(dlg);
    // The start may have clicked a radio button; begin from a known state.
    CheckRadioButton(dlg, IDC_RED, IDC_BLUE, c.start >= IDC_RED && c.start <= IDC_BLUE ? c.start : 0);
    // Commands sent while the start state was set up are dropped here, so the comparison below
    // sees the ones that the keys caused.
    Log().clear();
    c.keys();
    PumpDialog(dlg);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focus);
    EXPECT_EQ(Commands(), c.commands);
    // Buttons that should be off are checked too. In the row for Down from red, red starts checked
    // and must end at 0 while green ends at 1.
    for (int id : {IDC_RED, IDC_GREEN, IDC_BLUE, IDC_WRAP}) {
      bool want = std::find(c.checked.begin(), c.checked.end(), id) != c.checked.end();
      EXPECT_EQ(IsDlgButtonChecked(dlg, id), want ? 1u : 0u) << "button " << id;
    }
    DestroyWindow(dlg);
  }
}

TEST_F(DialogKeys, DefaultLookFollowsAFocusedPushButtonAndEnterFollowsDefId) {
  HWND dlg = Keys();
  ASSERT_NE(dlg, 0);
  // The low four bits of a button's style hold its type, which is how the default look shows.
  auto look = [&](int id) { return GetWindowLong(GetDlgItem(dlg, id), GWL_STYLE) & 0x0F; };
  // TRUE in the last argument says that the WPARAM is a window handle and not a direction.
  SendMessage(dlg, WM_NEXTDLGCTL, WPARAM(GetDlgItem(dlg, IDCANCEL)), TRUE);
  EXPECT_EQ(look(IDCANCEL), BS_DEFPUSHBUTTON);
  EXPECT_EQ(look(IDOK), BS_PUSHBUTTON);
  // A check box cannot carry the default look, so it goes back to the button that the default id
  // names.
  SendMessage(dlg, WM_NEXTDLGCTL, WPARAM(GetDlgItem(dlg, IDC_WRAP)), TRUE);
  EXPECT_EQ(look(IDCANCEL), BS_PUSHBUTTON);
  EXPECT_EQ(look(IDOK), BS_DEFPUSHBUTTON);
  // The low word of the answer is the id and the high word is the flag that says there is one.
  EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID)) << "the default id does not move";

  // The focus is still on the check box. On a push button, Enter would press that button and the
  // new id would not be tested.
  SendMessage(dlg, DM_SETDEFID, IDC_FIRST, 0);
  Log().clear();
  Key(VK_RETURN);
  PumpDialog(dlg);
  EXPECT_EQ(Commands(), std::vector<int>{IDC_FIRST});
  // WM_NEXTDLGCTL without a handle moves like Tab.
  SendMessage(dlg, WM_NEXTDLGCTL, 0, 0);
  // The disabled control after the check box is passed over, so the next stop is OK.
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDOK);
  // A nonzero WPARAM with FALSE goes backwards, from OK to the check box again.
  SendMessage(dlg, WM_NEXTDLGCTL, 1, 0);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_WRAP);
  // A disabled default button takes no Enter.
  EnableWindow(GetDlgItem(dlg, IDC_FIRST), FALSE);
  Log().clear();
  Key(VK_RETURN);
  PumpDialog(dlg);
  EXPECT_TRUE(Commands().empty());
}

// A window that is no dialog but lets DefDlgProc keep its default button.
LRESULT CALLBACK DefIdWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The default id messages are all that goes to DefDlgProc; the rest gets plain window handling.
  // Commands are logged as well, so that Commands() works for this window as it does for a dialog.
  if (msg == DM_GETDEFID || msg == DM_SETDEFID) return DefDlgProc(h, msg, wp, lp);
  if (msg == WM_COMMAND) Log().push_back({h, msg, wp, lp});
  return DefWindowProc(h, msg, wp, lp);
}

TEST_F(DialogKeys, DefIdWorksOnAWindowThatIsNotADialog) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefIdWindowProc;
  wc.lpszClassName = "DefIdHost";
  ASSERT_NE(RegisterClass(&wc), 0);
  // A lambda, because the test needs the same window twice: once to change its default id and once
  // more after the first is destroyed. The edit comes first so that the focus can rest on
  // something other than a push button.
  auto host = [&] {
    HWND w = CreateWindow("DefIdHost", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, 0, 0, inst, nullptr);
    CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 4, 4, 100, 20, w, HMENU(IDC_FIRST), inst, nullptr);
    CreateWindow("BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 4, 40, 60, 20, w, HMENU(IDOK), inst,
                 nullptr);
    CreateWindow("BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 70, 40, 60, 20, w, HMENU(IDCANCEL), inst,
                 nullptr);
    return w;
  };
  HWND w = host();
  ASSERT_NE(w, 0);
  auto look = [&](int id) { return GetWindowLong(GetDlgItem(w, id), GWL_STYLE) & 0x0F; };
  SetFocus(GetDlgItem(w, IDC_FIRST));
  // No id has been set yet, so the answer comes from the child that has the BS_DEFPUSHBUTTON
  // style.
  EXPECT_EQ(SendMessage(w, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID)) << "the button that looks default";

  // Setting the id also restyles both buttons: Cancel gains the default look and OK loses it.
  EXPECT_TRUE(SendMessage(w, DM_SETDEFID, IDCANCEL, 0));
  EXPECT_EQ(SendMessage(w, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
  EXPECT_EQ(look(IDCANCEL), BS_DEFPUSHBUTTON);
  EXPECT_EQ(look(IDOK), BS_PUSHBUTTON);

  // The focus is in the edit, so Enter has to go by the default id. PumpDialog hands the key to
  // IsDialogMessage, which serves this window although it is not a dialog.
  Log().clear();
  Key(VK_RETURN);
  PumpDialog(w);
  EXPECT_EQ(Commands(), std::vector<int>{IDCANCEL}) << "Enter goes to the new default";

  // With the focus outside the window the buttons still follow the new id.
  SetFocus(owner);
  EXPECT_TRUE(SendMessage(w, DM_SETDEFID, IDOK, 0));
  EXPECT_EQ(look(IDOK), BS_DEFPUSHBUTTON);
  EXPECT_EQ(look(IDCANCEL), BS_PUSHBUTTON);

  // The id dies with the window; a new one starts from its own buttons.
  DestroyWindow(w);
  // A message to a destroyed window answers 0, which has no DC_HASDEFID in it.
  EXPECT_EQ(SendMessage(w, DM_GETDEFID, 0, 0), 0);
  HWND again = host();
  ASSERT_NE(again, 0);
  w = again;
  EXPECT_EQ(SendMessage(again, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  DestroyWindow(again);
}

TEST_F(DialogKeys, GroupAndTabItemsSkipHiddenAndDisabledControls) {
  HWND dlg = Keys();
  ASSERT_NE(dlg, 0);
  HWND red = GetDlgItem(dlg, IDC_RED), green = GetDlgItem(dlg, IDC_GREEN), blue = GetDlgItem(dlg, IDC_BLUE);
  // The last argument is the direction: FALSE looks forward and TRUE looks back.
  EXPECT_EQ(GetNextDlgGroupItem(dlg, red, FALSE), green);
  ShowWindow(green, SW_HIDE);
  // With green hidden the group is in effect red and blue, so either one leads to the other in
  // both directions.
  EXPECT_EQ(GetNextDlgGroupItem(dlg, red, FALSE), blue);
  EXPECT_EQ(GetNextDlgGroupItem(dlg, blue, FALSE), red);
  EXPECT_EQ(GetNextDlgGroupItem(dlg, red, TRUE), blue);
  // With no control to start from, the search gives the first tab stop going forward and the last
  // going back.
  EXPECT_EQ(GetNextDlgTabItem(dlg, 0, FALSE), GetDlgItem(dlg, IDC_FIRST));
  EXPECT_EQ(GetNextDlgTabItem(dlg, 0, TRUE), GetDlgItem(dlg, IDCANCEL));
  // Enabling this control puts it back in the tab order directly after the check box, where Tab
  // went on to OK while it was disabled.
  EnableWindow(GetDlgItem(dlg, IDC_OFF), TRUE);
  EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(dlg, IDC_WRAP), FALSE), GetDlgItem(dlg, IDC_OFF));
}

// A control that asks for keys through WM_GETDLGCODE, as an edit does.
LRESULT g_wantCode = 0;
std::vector<std::pair<UINT, WPARAM>> g_gotKeys;
// One window class plays every kind of control in the test, because its answer to WM_GETDLGCODE is
// read from g_wantCode. A key down recorded here is one that the dialog manager let through.
LRESULT CALLBACK KeenProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_GETDLGCODE) return g_wantCode;
  if (msg == WM_KEYDOWN || msg == WM_CHAR) g_gotKeys.push_back({msg, wp});
  return DefWindowProc(h, msg, wp, lp);
}

TEST_F(DialogKeys, DlgCodeDecidesWhichKeysTheControlKeeps) {
  WNDCLASS wc{};
  wc.lpfnWndProc = KeenProc;
  wc.lpszClassName = "Keen";
  // Registered once, ahead of the loop, since registering the same class name again would fail.
  ASSERT_NE(RegisterClass(&wc), 0);
  struct Case {
    const char* name;
    LRESULT code;
    UINT key;
    bool controlGetsKeyDown;
    int focusAfter;  // 0: stays on the control
    std::vector<int> commands;
  } cases[] = {
      {"arrows wanted", DLGC_WANTARROWS, VK_DOWN, true, 0, {}},
      {"arrows not wanted move in the group", 0, VK_UP, false, IDC_FIRST, {}},
      {"Tab wanted", DLGC_WANTTAB, VK_TAB, true, 0, {}},
      {"all keys but Tab", DLGC_WANTALLKEYS, VK_TAB, false, IDC_RED, {}},
      {"all keys take Enter", DLGC_WANTALLKEYS, VK_RETURN, true, 0, {}},
      {"Enter not wanted is the default button", DLGC_WANTCHARS, VK_RETURN, false, 0, {IDOK}},
      {"Esc not wanted is Cancel", DLGC_WANTARROWS, VK_ESCAPE, false, 0, {IDCANCEL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND dlg = Keys();
    ASSERT_NE(dlg, 0);
    // In the first group, after the First button.
    HWND keen =
        CreateWindow("Keen", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 10, dlg, HMENU(77), inst, nullptr);
    // A new child is last in the window order, which is also the tab and group order. Moving it
    // behind the First button makes Up lead to First and Tab lead to the radio group, as the table
    // expects.
    SetWindowPos(keen, GetDlgItem(dlg, IDC_FIRST), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Set before the focus moves, so that any question the dialog manager asks in this row gets
    // this row's code.
    g_wantCode = c.code;
    SetFocus(keen);
    PumpDialog(dlg);
    g_gotKeys.clear();
    Log().clear();
    Key(c.key);
    PumpDialog(dlg);
    bool got = false;
    // Both the message and the key must match, so a WM_CHAR or some other key does not count as
    // the key down being delivered.
    for (auto& [m, w] : g_gotKeys) got |= m == WM_KEYDOWN && w == c.key;
    EXPECT_EQ(got, c.controlGetsKeyDown);
    // Where focusAfter is 0, the control itself must still have the focus.
    EXPECT_EQ(GetFocus(), c.focusAfter ? GetDlgItem(dlg, c.focusAfter) : keen);
    EXPECT_EQ(Commands(), c.commands);
    DestroyWindow(dlg);
  }
}

// ---- The modal loop ----

std::vector<std::pair<int, UINT>> g_filtered;  // (code, message)
// A nonzero return tells the caller that the message is used up and must not be handled further.
// The message is recorded before that choice, so F1 shows up in g_filtered too.
LRESULT CALLBACK FilterHook(int code, WPARAM, LPARAM lp) {
  auto* m = reinterpret_cast<MSG*>(lp);
  g_filtered.push_back({code, m->message});
  // F1 is taken by the filter, as a help hook does.
  return m->message == WM_KEYDOWN && m->wParam == VK_F1;
}

// Adds 40 to the id so that the result shows who ended the dialog: OK gives 41 and Cancel gives
// 42, while a bare id cannot have come from here. RecordingProc is called for its log and its
// answer is dropped.
BOOL CALLBACK EndingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  RecordingProc(h, msg, wp, lp);
  if (msg == WM_COMMAND && (wp == IDOK || wp == IDCANCEL)) {
    EndDialog(h, 40 + int(wp));
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

TEST_F(DialogKeys, DialogBoxRunsUntilEndDialogWithItsOwnerDisabled) {
  testkit::ModalScript script;
  bool ownerWasDisabled = false;
  HWND seen = 0;
  // The owner's state and the active window are sampled inside the step, because by the time
  // DialogBoxParam returns the owner is enabled and active again.
  script.Then(MSGF_DIALOGBOX, [&] {
    ownerWasDisabled = !IsWindowEnabled(owner);
    seen = GetActiveWindow();
    // Tab is needed first. The focus starts on the First push button, where Enter would send
    // IDC_FIRST, and EndingProc does not end on that. From the radio group Enter means OK.
    Key(VK_TAB);
    Key(VK_RETURN);
    return 0;
  });
  int r = DialogBoxParam(inst, MAKEINTRESOURCE(IDD_KEYS), owner, EndingProc, 0);
  EXPECT_EQ(r, 40 + IDOK);
  EXPECT_TRUE(ownerWasDisabled);
  EXPECT_NE(seen, owner);
  EXPECT_FALSE(IsWindow(seen)) << "the dialog is gone when DialogBox returns";
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_TRUE(script.Done());
}

HWND g_endedAtOnce = 0;
// Keeps the handle before ending, as the test has no other way to name the dialog afterwards. The
// result is the creation parameter, so passing 77 must bring 77 back.
BOOL CALLBACK EndAtOnceProc(HWND h, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    g_endedAtOnce = h;
    EndDialog(h, int(lp));
    return TRUE;
  }
  return FALSE;
}

TEST_F(DialogKeys, EndDialogInInitDialogReturnsWithoutShowingOrWaiting) {
  testkit::ModalScript script;
  bool idled = false;
  // This step is here to prove that it does not run: idled turns true if the modal loop ever gets
  // as far as waiting.
  script.Then(MSGF_DIALOGBOX, [&] {
    idled = true;
    return 0;
  });
  // The spy has to exist before the dialog is created, or a WM_SHOWWINDOW sent during creation
  // would be missed.
  testkit::MessageSpy spy;
  EXPECT_EQ(DialogBoxParam(inst, MAKEINTRESOURCE(IDD_KEYS), owner, EndAtOnceProc, 77), 77);
  EXPECT_FALSE(idled);
  // A WM_SHOWWINDOW with a zero WPARAM is about hiding, so just the ones that show the dialog
  // count against it.
  for (const auto& r : spy.Records())
    EXPECT_FALSE(r.hwnd == g_endedAtOnce && r.msg == WM_SHOWWINDOW && r.wParam) << "the dialog was never shown";
  EXPECT_NE(g_endedAtOnce, 0);
  EXPECT_FALSE(IsWindow(g_endedAtOnce));
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogKeys, ModalLoopAndIsDialogMessageCallTheMessageFilter) {
  g_filtered.clear();
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, FilterHook, 0, GetCurrentTask());
  ASSERT_NE(hook, 0);
  testkit::MessageSpy spy;
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [&] {
    Key(VK_F1);
    Key(VK_ESCAPE);
    return 0;
  });
  int r = DialogBox(inst, MAKEINTRESOURCE(IDD_KEYS), owner, EndingProc);
  EXPECT_EQ(r, 40 + IDCANCEL);
  // Counts every key down the filter saw, not just F1. If the modal loop and IsDialogMessage both
  // called the filter for one key, the two keys would give four.
  int f1 = 0;
  for (auto& [code, msg] : g_filtered)
    if (msg == WM_KEYDOWN) {
      EXPECT_EQ(code, MSGF_DIALOGBOX);
      ++f1;
    }
  EXPECT_EQ(f1, 2) << "F1 and Esc, each seen once";
  for (const auto& rec : spy.Records())
    EXPECT_FALSE(rec.msg == WM_KEYDOWN && rec.wParam == VK_F1) << "the filter kept F1 from the controls";

  // A modeless dialog's IsDialogMessage asks the same filter.
  g_filtered.clear();
  HWND dlg = Keys();
  Key(VK_F1);
  PumpDialog(dlg);
  ASSERT_FALSE(g_filtered.empty());
  EXPECT_EQ(g_filtered.front().first, MSGF_DIALOGBOX);
  // The hook belongs to the task and not to a dialog, so it is taken off here before later tests
  // run.
  UnhookWindowsHookEx(hook);
}

TEST_F(DialogKeys, QuitEndsTheModalLoopAndIsKeptForTheCaller) {
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [] {
    PostQuitMessage(3);
    return 0;
  });
  int r = DialogBox(inst, MAKEINTRESOURCE(IDD_KEYS), owner, EndingProc);
  // A bare IDCANCEL shows that the loop ended by itself; ending through EndingProc would have
  // given 42.
  EXPECT_EQ(r, IDCANCEL);
  MSG m;
  // The quit message is in the queue again with its exit code of 3, so an outer message loop can
  // still see it and stop.
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, 3);
}

TEST_F(DialogKeys, CloseCommandIsCancelUnlessCancelIsDisabled) {
  HWND dlg = Keys();
  ASSERT_NE(dlg, 0);
  Log().clear();
  // RecordingProc does not destroy the dialog on IDCANCEL, so the same dialog serves for the
  // second half.
  SendMessage(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
  testkit::Pump();
  EXPECT_EQ(Commands(), std::vector<int>{IDCANCEL});
  EnableWindow(GetDlgItem(dlg, IDCANCEL), FALSE);
  Log().clear();
  // With Cancel disabled the close request sends no command, and the window stays open.
  SendMessage(dlg, WM_CLOSE, 0, 0);
  testkit::Pump();
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(IsWindow(dlg));
}

}  // namespace
