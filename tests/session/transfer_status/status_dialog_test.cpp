// The transfer status dialog: its template, its place between transfers, the Stop
// button and the fields a transfer fills.
#include <cstring>

#include "fixture.h"

namespace {

using tstest::Field;
using tstest::Text;
using tstest::WindowRect;

// Opens, fills and closes the transfer status dialog without a transfer, and checks the windows a
// person would see. The tests share three pieces of program state with the dialog: hwndStatusDlg,
// which is 0 while no dialog is up, fTransferCancel, which Stop sets, and the saved place in
// TIVOR.INI. The fixture builds the session, frame and terminal window anew for each test. Input
// goes in as clicks, keys or messages, and has to be pumped before its effect is checked, except
// where SendMessage delivers it directly.
class StatusDialog : public tstest::StatusTest {};

TEST_F(StatusDialog, OpensFromItsTemplateWithTheTransfersFields) {
  TRANSFERSTATUS st{};
  for (BOOL fSend : {FALSE, TRUE}) {
    SCOPED_TRACE(fSend ? "send" : "receive");
    TransferStatusOpen(fSend);
    ASSERT_NE(hwndStatusDlg, 0);
    EXPECT_TRUE(IsWindowVisible(hwndStatusDlg));
    // A child window cannot own another window, so Windows takes the top-level window above the
    // terminal, which is the frame.
    EXPECT_EQ(GetWindow(hwndStatusDlg, GW_OWNER), hwndFrame) << "owned through the terminal window";
    EXPECT_EQ(Text(hwndStatusDlg), "(Title)");
    // The template's title stands until the caption flag is shown. The test never puts the
    // direction into st, so the caption follows from the argument of TransferStatusOpen.
    TransferStatusShow(&st, TSF_CAPTION);
    EXPECT_EQ(Text(hwndStatusDlg), fSend ? "ZMODEM Send" : "ZMODEM Receive");

    char cls[32];
    HWND gauge = GetDlgItem(hwndStatusDlg, IDC_TS_GAUGE);
    ASSERT_NE(gauge, 0);
    GetClassName(gauge, cls, sizeof cls);
    EXPECT_STREQ(cls, "gauge");
    EXPECT_EQ(GetWindowWord(gauge, GGW_STYLE), GGS_3D);
    HWND stop = GetDlgItem(hwndStatusDlg, IDCANCEL);
    ASSERT_NE(stop, 0);
    EXPECT_EQ(Text(stop), "&Stop");

    // Each label with its value field beside it, in the template's order.
    const std::pair<const char*, int> rows[] = {
        {"File name:", IDC_TS_FILENAME},   {"File size:", IDC_TS_FILESIZE},       {"Chars per Second:", IDC_TS_CPS},
        {"Transfer time:", IDC_TS_TIME},   {"Time remaining:", IDC_TS_REMAINING}, {"Error count:", IDC_TS_ERRORS},
        {"Last Message:", IDC_TS_MESSAGE},
    };
    // Controls follow one another in the order of the template, so stepping with GW_HWNDNEXT
    // checks that order as well as the controls.
    HWND h = GetWindow(gauge, GW_HWNDNEXT);
    EXPECT_EQ(h, stop);
    RECT client;
    GetClientRect(hwndStatusDlg, &client);
    // GetClientRect counts from the dialog's own corner, while WindowRect gives screen positions.
    // The two corners are mapped to the screen so that they can be compared below.
    MapWindowPoints(hwndStatusDlg, 0, reinterpret_cast<POINT*>(&client), 2);
    // The index matters later: 0 is the gauge, 1 is Stop, and from 2 on labels and values take
    // turns, up to 15 for the seven rows.
    std::vector<RECT> placed = {WindowRect(gauge), WindowRect(stop)};
    for (auto [label, id] : rows) {
      SCOPED_TRACE(label);
      h = GetWindow(h, GW_HWNDNEXT);
      ASSERT_NE(h, 0);
      EXPECT_EQ(Text(h), label);
      HDC dc = GetDC(h);
      // A fresh DC holds the system font; the text has to be measured in the font the dialog gives
      // its controls.
      SelectObject(dc, HFONT(SendMessage(hwndStatusDlg, WM_GETFONT, 0, 0)));
      SIZE ext{};
      GetTextExtentPoint(dc, label, int(std::strlen(label)), &ext);
      ReleaseDC(h, dc);
      RECT rc;
      GetClientRect(h, &rc);
      EXPECT_LE(ext.cx, rc.right) << "the label fits on its line";
      // The low bits of a static control's style hold its kind, and the mask drops the general
      // window styles above them.
      EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & 0x0F, SS_RIGHT);
      HWND value = GetWindow(h, GW_HWNDNEXT);
      ASSERT_EQ(value, GetDlgItem(hwndStatusDlg, id));
      GetClassName(value, cls, sizeof cls);
      EXPECT_STREQ(cls, "htext");
      RECT rl = WindowRect(h), rv = WindowRect(value);
      EXPECT_EQ(rl.top, rv.top) << "on one line";
      EXPECT_LE(rl.right, rv.left) << "the value right of its label";
      placed.push_back(rl);
      placed.push_back(rv);
      // The next round steps on from the value, which leads to the next label.
      h = value;
    }
    // A frame around the labels and the gauge comes last; nothing else overlaps.
    HWND frame = GetWindow(h, GW_HWNDNEXT);
    ASSERT_NE(frame, 0);
    EXPECT_EQ(GetWindow(frame, GW_HWNDNEXT), 0);
    RECT rf = WindowRect(frame);
    for (size_t i = 0; i < placed.size(); ++i) {
      RECT r = placed[i], x;
      EXPECT_TRUE(r.left >= client.left && r.top >= client.top && r.right <= client.right && r.bottom <= client.bottom)
          << "control " << i << " inside the dialog";
      bool framed = r.left > rf.left && r.top > rf.top && r.right < rf.right && r.bottom < rf.bottom;
      EXPECT_EQ(framed, i != 1) << "control " << i << ": only Stop lies outside the frame";
      // Starting at i + 1 takes each pair once. Rectangles that merely touch do not intersect,
      // since right and bottom lie just outside.
      for (size_t j = i + 1; j < placed.size(); ++j)
        EXPECT_FALSE(IntersectRect(&x, &r, &placed[j])) << "controls " << i << " and " << j << " overlap";
    }
    if (!fSend) {
      std::snprintf(st.szFileName, sizeof st.szFileName, "%s", "SCRATCH.ARC");
      st.dwFileSize = 1234567;
      st.dwCps = 5432;
      std::snprintf(st.szTransferTime, sizeof st.szTransferTime, "%s", "3 min. 48 sec.");
      std::snprintf(st.szTimeRemaining, sizeof st.szTimeRemaining, "%s", "2 min. 1 sec.");
      st.nErrors = 2;
      std::snprintf(st.szLastMessage, sizeof st.szLastMessage, "%s", "GOTCRCG");
      st.nGauge = 37;
      TransferStatusShow(&st, 0xFFFF);
      testkit::Pump();
      // Every label and value shows on the screen: none is painted over by another.
      testkit::Image screen = testkit::ScreenImage();
      const COLORREF face = GetSysColor(COLOR_BTNFACE);
      // Starts past the gauge and Stop, which are not text fields. A pixel that differs from the
      // dialog's face colour counts as ink, and more than 10 of them are asked for so that a few
      // stray ones do not pass as text.
      for (size_t i = 2; i < placed.size(); ++i) {
        int ink = 0;
        for (int y = placed[i].top; y < placed[i].bottom; ++y)
          for (int x = placed[i].left; x < placed[i].right; ++x) ink += screen.Rgb(x, y) != face;
        EXPECT_GT(ink, 10) << "control " << i << " shows its text";
      }
      std::string png = testkit::SaveScreenSnapshot("transfer_status_dialog");
      EXPECT_FALSE(png.empty());
    }
    TransferStatusClose();
  }
}

TEST_F(StatusDialog, ShowFillsTheFieldsThatChanged) {
  TransferStatusOpen(FALSE);
  ASSERT_NE(hwndStatusDlg, 0);
  TRANSFERSTATUS st{};
  std::snprintf(st.szFileName, sizeof st.szFileName, "%s", "BIG.BIN");
  // The size is shown with commas between thousands, the speed below without them.
  st.dwFileSize = 1048576;
  st.dwCps = 11520;
  std::snprintf(st.szTransferTime, sizeof st.szTransferTime, "%s", "1 min. 32 sec.");
  std::snprintf(st.szTimeRemaining, sizeof st.szTimeRemaining, "%s", "45 sec.");
  st.nErrors = 3;
  std::snprintf(st.szLastMessage, sizeof st.szLastMessage, "%s", "ZDATA");
  st.nGauge = 42;
  HWND gauge = GetDlgItem(hwndStatusDlg, IDC_TS_GAUGE);
  struct Case {
    UINT flag;
    int id;  // 0: the gauge
    const char* shown;
  } cases[] = {
      {TSF_NAME, IDC_TS_FILENAME, "BIG.BIN"},
      {TSF_SIZE, IDC_TS_FILESIZE, "1,048,576"},
      {TSF_CPS, IDC_TS_CPS, "11520"},
      {TSF_TIME, IDC_TS_TIME, "1 min. 32 sec."},
      {TSF_REMAINING, IDC_TS_REMAINING, "45 sec."},
      {TSF_ERRORS, IDC_TS_ERRORS, "3"},
      {TSF_MESSAGE, IDC_TS_MESSAGE, "ZDATA"},
      {TSF_GAUGE, 0, "42"},
  };
  // Gives the gauge's position as text, so that it goes through the same comparison as the other
  // fields.
  auto shown = [&](const Case& c) { return c.id ? Field(c.id) : std::to_string(GetWindowWord(gauge, GGW_POS)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    std::vector<std::string> before;
    // Taken before each call to show that a flag touches its own field alone. With TSF_SIZE, for
    // example, the size becomes 1,048,576 while the name stays BIG.BIN from the round before and
    // the speed is not yet filled.
    for (const Case& o : cases) before.push_back(shown(o));
    TransferStatusShow(&st, c.flag);
    for (size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(shown(cases[i]), &cases[i] == &c ? std::string(c.shown) : before[i]) << cases[i].shown;
  }
  // A gauge not yet known (-1) leaves the bar as it is.
  st.nGauge = -1;
  TransferStatusShow(&st, TSF_GAUGE);
  EXPECT_EQ(GetWindowWord(gauge, GGW_POS), 42);
  // Nothing to show into once the dialog is gone.
  TransferStatusClose();
  TransferStatusShow(&st, 0xFFFF);
  EXPECT_EQ(hwndStatusDlg, 0);
}

TEST_F(StatusDialog, KeepsTheTemplatePlaceUnlessBothSavedValuesArePositive) {
  TransferStatusOpen(FALSE);
  ASSERT_NE(hwndStatusDlg, 0);
  const RECT home = WindowRect(hwndStatusDlg);
  // Placed over the frame as every dialog is.
  const RECT frame = WindowRect(hwndFrame);
  // Centred across the frame: a dialog 300 wide over a frame 600 wide at 20 would stand at 20 +
  // 300 / 2 = 170.
  EXPECT_EQ(home.left, frame.left + ((frame.right - frame.left) - (home.right - home.left)) / 2);
  TransferStatusClose();
  // One value that is zero, negative or absent sends both back to the template's place, even when
  // the other is good. A pair of 1 and 1 is the smallest that counts.
  struct Case {
    const char* ini;
    bool moved;
  } cases[] = {
      {"", false},
      {"[Settings]\nStatusDialogX=0\nStatusDialogY=70\n", false},
      {"[Settings]\nStatusDialogX=90\nStatusDialogY=0\n", false},
      {"[Settings]\nStatusDialogX=-12\nStatusDialogY=70\n", false},
      {"[Settings]\nStatusDialogX=90\nStatusDialogY=-3\n", false},
      {"[Settings]\nStatusDialogX=90\n", false},
      {"[Settings]\nStatusDialogX=90\nStatusDialogY=70\n", true},
      {"[Settings]\nStatusDialogX=1\nStatusDialogY=1\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    // Replaces the whole file and drops the cached copy, so the place saved when the previous
    // dialog closed does not reach this case.
    WriteIni(c.ini);
    TransferStatusOpen(FALSE);
    ASSERT_NE(hwndStatusDlg, 0);
    RECT r = WindowRect(hwndStatusDlg);
    // Finds the end of the key, and x + 2 then steps over "X=" to the number. Either pointer is
    // null where the key is absent, so they are read for the moved cases alone.
    const char* x = std::strstr(c.ini, "X=");
    const char* y = std::strstr(c.ini, "Y=");
    if (c.moved) {
      EXPECT_EQ(r.left, std::atoi(x + 2));
      EXPECT_EQ(r.top, std::atoi(y + 2));
    } else {
      EXPECT_EQ(r.left, home.left);
      EXPECT_EQ(r.top, home.top);
    }
    EXPECT_EQ(r.right - r.left, home.right - home.left) << "never resized";
    // Closing only saves the place: the dialog is closed without moving.
    TransferStatusClose();
  }
}

TEST_F(StatusDialog, AMovedDialogComesBackForTheNextTransferAndAfterARestart) {
  TransferStatusOpen(TRUE);
  ASSERT_NE(hwndStatusDlg, 0);
  // Kept because the global is cleared on closing; the old handle shows that the window itself is
  // gone.
  HWND first = hwndStatusDlg;
  RECT r = WindowRect(hwndStatusDlg);
  // SWP_NOSIZE makes the two zeros for width and height count for nothing.
  SetWindowPos(hwndStatusDlg, 0, 137, 211, 0, 0, SWP_NOSIZE | SWP_NOZORDER);  // the person drags it
  TransferStatusClose();
  EXPECT_EQ(hwndStatusDlg, 0);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_NE(ReadIni().find("StatusDialogX=137"), std::string::npos) << ReadIni();
  EXPECT_NE(ReadIni().find("StatusDialogY=211"), std::string::npos) << ReadIni();

  // The first dialog was for a send and this one is for a receive: both directions share one saved
  // place.
  TransferStatusOpen(FALSE);
  ASSERT_NE(hwndStatusDlg, 0);
  EXPECT_EQ(WindowRect(hwndStatusDlg).left, 137);
  EXPECT_EQ(WindowRect(hwndStatusDlg).top, 211);
  TransferStatusClose();

  // A new run reads the INI file afresh.
  StopProgram();
  // Empties the profile cache, so the values below have to come from the file on the drive.
  WritePrivateProfileString(nullptr, nullptr, nullptr, szIniFile);
  StartProgram();
  TransferStatusOpen(FALSE);
  ASSERT_NE(hwndStatusDlg, 0);
  RECT again = WindowRect(hwndStatusDlg);
  EXPECT_EQ(again.left, 137);
  EXPECT_EQ(again.top, 211);
  EXPECT_EQ(again.right - again.left, r.right - r.left);
}

TEST_F(StatusDialog, StopSetsTheFlagAndLeavesTheDialogOpen) {
  fTransferCancel = 1;  // left from an earlier transfer
  TransferStatusOpen(FALSE);
  ASSERT_NE(hwndStatusDlg, 0);
  EXPECT_EQ(fTransferCancel, 0) << "a new dialog starts a new transfer";
  TRANSFERSTATUS st{};
  std::snprintf(st.szFileName, sizeof st.szFileName, "%s", "A.TXT");
  TransferStatusShow(&st, TSF_NAME);
  const RECT before = WindowRect(hwndStatusDlg);
  RECT b = WindowRect(GetDlgItem(hwndStatusDlg, IDCANCEL));
  // The second press finds the flag already set, and must neither close the dialog nor clear its
  // fields.
  for (int press = 1; press <= 2; ++press) {
    SCOPED_TRACE("press " + std::to_string(press));
    testkit::Click((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    testkit::Pump();
    EXPECT_EQ(fTransferCancel, 1);
    ASSERT_TRUE(IsWindow(hwndStatusDlg));
    EXPECT_TRUE(IsWindowVisible(hwndStatusDlg));
    EXPECT_EQ(WindowRect(hwndStatusDlg).left, before.left);
    EXPECT_EQ(Field(IDC_TS_FILENAME), "A.TXT");
  }
  // Other commands do nothing.
  fTransferCancel = 0;
  // SendMessage returns after the dialog has handled the command, so the flag can be checked
  // without pumping.
  SendMessage(hwndStatusDlg, WM_COMMAND, IDOK, 0);
  SendMessage(hwndStatusDlg, WM_COMMAND, IDC_TS_GAUGE, 0);
  EXPECT_EQ(fTransferCancel, 0);
  EXPECT_TRUE(IsWindow(hwndStatusDlg));
  // Closing it from its system menu is Stop too.
  SendMessage(hwndStatusDlg, WM_CLOSE, 0, 0);
  testkit::Pump();
  EXPECT_EQ(fTransferCancel, 1);
  EXPECT_TRUE(IsWindow(hwndStatusDlg));
}

TEST_F(StatusDialog, TakesTheFocusOnlyFromTheActiveTerminal) {
  struct Case {
    const char* name;
    bool terminalActive;
    bool wantFocus;
  } cases[] = {
      {"another window active", false, false},
      {"the terminal active", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(c.terminalActive ? hwndTerminal : other), 0);
    SetActiveWindow(hwndFrame);
    testkit::Pump();
    // Noted before the dialog opens, to tell afterwards whether the focus stayed where it was.
    HWND focus = GetFocus();
    ASSERT_NE(focus, 0);
    TransferStatusOpen(FALSE);
    ASSERT_NE(hwndStatusDlg, 0);
    testkit::Pump();
    HWND now = GetFocus();
    // A dialog usually passes the focus on to one of its controls, so a child counts as well.
    bool inDialog = now == hwndStatusDlg || IsChild(hwndStatusDlg, now);
    EXPECT_EQ(inDialog, c.wantFocus);
    if (!c.wantFocus) {
      EXPECT_EQ(now, focus);
    } else {
      // With the focus, Esc through the transfer's pump is Stop.
      fTransferCancel = 0;
      testkit::Key(VK_ESCAPE);
      // Esc turns into the Stop command through the dialog's keyboard handling, so the messages
      // are pumped with the dialog's handle. Twenty rounds leave room for other messages that are
      // queued before the key.
      for (int i = 0; i < 20; ++i) PumpMessage(hwndStatusDlg);
      EXPECT_EQ(fTransferCancel, 1);
      EXPECT_TRUE(IsWindow(hwndStatusDlg));
    }
    TransferStatusClose();
  }
}

TEST_F(StatusDialog, AMissingTemplateLeavesTheTransferWithoutADialog) {
  HINSTANCE real = hInst;
  hInst = hTvdm;  // a module without the program's templates
  fTransferCancel = 1;
  TransferStatusOpen(FALSE);
  EXPECT_EQ(hwndStatusDlg, 0);
  TRANSFERSTATUS st{};
  TransferStatusShow(&st, 0xFFFF);  // nothing to fill, nothing breaks
  TransferStatusClose();
  EXPECT_EQ(hwndStatusDlg, 0);
  EXPECT_EQ(ReadIni().find("StatusDialog"), std::string::npos) << "no place is saved without a dialog";
  // The module has to be put back before TearDown, which passes hInst to TVDM's Exit.
  hInst = real;
}

}  // namespace
