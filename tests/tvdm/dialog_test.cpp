// Set-up, the dialog subclass and the creation wrappers.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/config.h"
#include "fixture.h"

namespace tvdmtest {
namespace {

using testkit::Pump;

// Drives TVDM's exported dialog calls against real windows and checks the outcome from geometry,
// fonts, focus and recorded messages. The fixture supplies an initialised task and a frame window;
// most dialogs come from Create, whose RecordingProc writes to Log for CountSeen to read. The
// frame window and the dialog mode are settings that outlast a single dialog, so tests that depend
// on them set them before creating one. INITTVDM and EXITTVDM work per task, and a test that calls
// them itself must leave this task initialised for TearDown.
class TvdmDialog : public TvdmTest {};

// Brings functions of different signatures to one pointer type so that a table can hold them. The
// result is only compared; calling through it needs a cast back to the true signature.
template <class F>
FARPROC Far(F f) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(f));
}

TEST_F(TvdmDialog, EveryExportSitsAtItsOrdinal) {
  struct Case {
    int ordinal;
    const char* name;
    FARPROC fn;
  };
  const Case cases[] = {
      {1, "WEP", Far(WEP)},
      {2, "SPOPUPWNDFN", Far(SPOPUPWNDFN)},
      {3, "TVDMCREATEDIALOG", Far(TVDMCREATEDIALOG)},
      {4, "TVDMBILLBOARDPROC", Far(TVDMBILLBOARDPROC)},
      {5, "TVDMMDIDIALOG", Far(TVDMMDIDIALOG)},
      {6, "DEFTVDMMDIDLGPROC", Far(DEFTVDMMDIDLGPROC)},
      {7, "ICONPROC", Far(ICONPROC)},
      {8, "TVDMSYSCOLORCHANGE", Far(TVDMSYSCOLORCHANGE)},
      {9, "TVDMCREATENOFOCUSDIALOG", Far(TVDMCREATENOFOCUSDIALOG)},
      {10, "TVDMSETPOPUPHELPCOLOURS", Far(TVDMSETPOPUPHELPCOLOURS)},
      {11, "MSGBOXDLGPROC", Far(MSGBOXDLGPROC)},
      {12, "TVDMMSGBOX", Far(TVDMMSGBOX)},
      {14, "TVDMCBTFILTERHOOK", Far(TVDMCBTFILTERHOOK)},
      {15, "TVDMDRAWDIALOG", Far(TVDMDRAWDIALOG)},
      {16, "INITTVDM", Far(INITTVDM)},
      {17, "EXITTVDM", Far(EXITTVDM)},
      {18, "TVDMBILLBOARD", Far(TVDMBILLBOARD)},
      {19, "TVDMMSGFILTERHOOK", Far(TVDMMSGFILTERHOOK)},
      {20, "TVDMSETFRAMEWINDOW", Far(TVDMSETFRAMEWINDOW)},
      {21, "TVDMSETDIALOGMODE", Far(TVDMSETDIALOGMODE)},
      {22, "TVDMDIALOG", Far(TVDMDIALOG)},
  };
  for (const Case& c : cases) {
    // MAKEINTRESOURCE puts the number where a name pointer would go, which is how GetProcAddress
    // tells an ordinal from a name. Both lookups must give the address this program links to, so a
    // direct call in the other tests runs the same code as the export.
    EXPECT_EQ(GetProcAddress(hLib, MAKEINTRESOURCE(c.ordinal)), c.fn) << c.name;
    EXPECT_EQ(GetProcAddress(hLib, c.name), c.fn) << c.name;
  }
  EXPECT_EQ(GetProcAddress(hLib, MAKEINTRESOURCE(13)), nullptr) << "ordinal 13 is not used";
  using WepFn = int(WINAPI*)(int);
  // WEP takes an int, so the pointer is cast back to that signature before the call.
  auto wep = reinterpret_cast<WepFn>(reinterpret_cast<void*>(GetProcAddress(hLib, MAKEINTRESOURCE(1))));
  EXPECT_EQ(wep(0), 1);
}

TEST_F(TvdmDialog, DialogIsPlacedHalfAcrossAndAThirdDownItsReference) {
  struct Case {
    const char* what;
    RECT frame;  // empty: no frame set
    int id;
  };
  // With a 200 by 100 dialog, the first frame (560 by 400 at 40,30) would give x = 40 + 360 / 2 =
  // 220 and y = 30 + 300 / 3 = 130.
  const Case cases[] = {
      {"smaller than the frame", {40, 30, 600, 430}, IDD_SMALL},
      {"larger than the frame", {10, 10, 110, 90}, IDD_LARGE},
      {"no frame: the screen", {0, 0, 0, 0}, IDD_SMALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Log()[0] is read below as this dialog's first message, so entries of the previous case must
    // go.
    Log().clear();
    RECT ref = c.frame;
    // A zero right edge marks the case without a frame.
    if (ref.right) {
      SetWindowPos(frame, 0, ref.left, ref.top, ref.right - ref.left, ref.bottom - ref.top, SWP_NOZORDER);
      TVDMSETFRAMEWINDOW(frame);
    } else {
      // The frame given in the previous case is still set; passing 0 clears it, and the screen
      // becomes the reference.
      TVDMSETFRAMEWINDOW(0);
      ref = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    HWND dlg = Create(c.id);
    ASSERT_NE(dlg, 0);
    RECT rc = WindowRect(dlg);
    int dw = rc.right - rc.left, dh = rc.bottom - rc.top;
    // Integer division truncates toward zero, which matters when the dialog is larger than its
    // reference: 100 - 301 = -201 gives -100, not -101. The expected values hold only if the
    // library rounds the same way.
    int x = ref.left + ((ref.right - ref.left) - dw) / 2;
    int y = ref.top + ((ref.bottom - ref.top) - dh) / 3;
    EXPECT_EQ(rc.left, x) << Dump(rc);
    EXPECT_EQ(rc.top, y) << Dump(rc);
    ASSERT_EQ(CountSeen(WM_INITDIALOG), 1);
    EXPECT_EQ(Log()[0].rcWindow.left, x) << "placed before the dialog's own procedure sees WM_INITDIALOG";
    if (c.id == IDD_LARGE) {
      EXPECT_LT(rc.left, ref.left) << "a larger dialog gets a negative offset";
    }
    DestroyWindow(dlg);
  }
}

TEST_F(TvdmDialog, HelpButtonPostsHelpAndNeverReachesTheDialog) {
  TVDMSETFRAMEWINDOW(frame);
  HWND dlg = Create(IDD_SMALL);
  ASSERT_NE(dlg, 0);
  ShowWindow(dlg, SW_SHOW);
  PumpDialog(dlg);
  // The queue is emptied after each click, so the help message from the first button is delivered
  // before the second is pressed.
  for (int id : {6002, IDOK}) {
    RECT rc = WindowRect(GetDlgItem(dlg, id));
    testkit::Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    PumpDialog(dlg);
  }
  EXPECT_EQ(CountSeen(WM_COMMAND, 6002), 0);
  EXPECT_EQ(CountSeen(WM_TVDMHELP), 1);
  // This also proves that the simulated clicks arrive, without which the zero count for 6002 would
  // mean nothing.
  EXPECT_EQ(CountSeen(WM_COMMAND, IDOK), 1) << "other buttons reach the dialog";
  DestroyWindow(dlg);
}

TEST_F(TvdmDialog, DialogModeShowsAnEightPointTemplateAtTenPoints) {
  HRSRC hrsrc = FindResource(inst, MAKEINTRESOURCE(IDD_SMALL), RT_DIALOG);
  ASSERT_NE(hrsrc, 0);
  HGLOBAL hres = LoadResource(inst, hrsrc);
  const BYTE* lpb = static_cast<const BYTE*>(LockResource(hres));
  // A copy of the whole resource, compared at the end. The resource stays loaded in between, so a
  // change made to the template in memory would show.
  std::vector<BYTE> before(lpb, lpb + SizeofResource(inst, hrsrc));

  // Gives 0 when the dialog has no font of its own. A negative lfHeight is a character height in
  // pixels: at 96 dpi, 8 points give -11 and 10 points give -13.
  auto fontHeight = [](HWND dlg) {
    LOGFONT lf{};
    HFONT hf = HFONT(SendMessage(dlg, WM_GETFONT, 0, 0));
    return hf && GetObject(hf, sizeof(lf), &lf) ? int(lf.lfHeight) : 0;
  };
  HDC hdc = GetDC(0);
  int dpi = GetDeviceCaps(hdc, LOGPIXELSY);
  ReleaseDC(0, hdc);

  HWND normal = Create(IDD_SMALL);
  ASSERT_NE(normal, 0);
  EXPECT_EQ(fontHeight(normal), -MulDiv(8, dpi, 72));
  RECT rcNormal = WindowRect(normal);
  DestroyWindow(normal);

  EXPECT_EQ(TVDMSETDIALOGMODE(TRUE), TRUE);
  HWND big = Create(IDD_SMALL);
  ASSERT_NE(big, 0);
  EXPECT_EQ(fontHeight(big), -MulDiv(10, dpi, 72));
  RECT rcBig = WindowRect(big);
  // Dialog units scale with the font, so the same template must come out wider.
  EXPECT_GT(rcBig.right - rcBig.left, rcNormal.right - rcNormal.left);
  EXPECT_EQ(CountSeen(WM_INITDIALOG), 2) << "the procedure and its parameter are kept";
  DestroyWindow(big);

  // The modal form, ended from inside its loop.
  testkit::ModalScript script;
  // The step has to be in place before TVDMDIALOG is called, since that call returns only once the
  // dialog has ended. The value given to EndDialog becomes its result.
  script.Then(MSGF_DIALOGBOX, [] {
    EndDialog(GetActiveWindow(), 42);
    return 0;
  });
  EXPECT_EQ(TVDMDIALOG(inst, frame, MAKEINTRESOURCE(IDD_SMALL), RecordingProc, 0), 42);

  const BYTE* lpAfter = static_cast<const BYTE*>(LockResource(hres));
  EXPECT_EQ(std::vector<BYTE>(lpAfter, lpAfter + before.size()), before) << "the resource is unchanged";
  UnlockResource(hres);
  FreeResource(hres);

  // The mode is still on here. Both forms answer 0 for a missing template, so a 0 from TVDMDIALOG
  // cannot be told from a dialog ended with 0.
  EXPECT_EQ(Create(999), 0) << "a template that is not there";
  EXPECT_EQ(TVDMDIALOG(inst, frame, MAKEINTRESOURCE(999), RecordingProc, 0), 0);
  TVDMSETDIALOGMODE(FALSE);
}

TEST_F(TvdmDialog, NoFocusDialogShowsAndFocusesByFrameStateAndActivation) {
  struct Case {
    bool iconic;
    BOOL fActivate;
    bool visible;
    bool focusInDialog;
  };
  // The frame's state outranks fActivate: over a minimised frame the dialog stays hidden and takes
  // no focus, even when activation is asked for.
  const Case cases[] = {
      {false, FALSE, true, false},
      {false, TRUE, true, true},
      {true, FALSE, false, false},
      {true, TRUE, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "iconic " << c.iconic << " activate " << c.fActivate);
    // The frame must be in its final state before the dialog is created, because showing and
    // focusing are decided by that call.
    ShowWindow(frame, c.iconic ? SW_MINIMIZE : SW_RESTORE);
    TVDMSETFRAMEWINDOW(frame);
    // Gives the focus a known owner, so that the check below can tell whether the call moved it.
    SetFocus(frame);
    Pump();
    HWND dlg = TVDMCREATENOFOCUSDIALOG(inst, frame, MAKEINTRESOURCE(IDD_SMALL), RecordingProc, 0, c.fActivate);
    ASSERT_NE(dlg, 0);
    Pump();
    EXPECT_EQ(bool(IsWindowVisible(dlg)), c.visible);
    EXPECT_TRUE(IsWindowEnabled(dlg));
    HWND focus = GetFocus();
    // Activation may put the focus on the dialog itself or on one of its controls; either counts.
    EXPECT_EQ(focus == dlg || IsChild(dlg, focus), c.focusInDialog);
    if (!c.focusInDialog) {
      EXPECT_EQ(focus, frame) << "the focus stays where it was";
    }
    DestroyWindow(dlg);
  }
}

TEST_F(TvdmDialog, BillboardIsShownAndPaintedAtOnce) {
  HWND board = TVDMBILLBOARD(inst, frame, MAKEINTRESOURCE(IDD_BOARD));
  ASSERT_NE(board, 0);
  EXPECT_TRUE(IsWindowVisible(board));
  RECT rc;
  // No messages are pumped after the creation, so an empty update region means the painting was
  // done inside TVDMBILLBOARD.
  EXPECT_FALSE(GetUpdateRect(board, &rc, FALSE)) << "painted before the caller's long operation";
  // FALSE tells the dialog manager that the procedure did not handle the message. The casts give
  // the list a single element type.
  for (UINT msg : {UINT(WM_INITDIALOG), UINT(WM_COMMAND), UINT(WM_CLOSE)})
    EXPECT_EQ(TVDMBILLBOARDPROC(board, msg, IDOK, 0), FALSE);
  DestroyWindow(board);
  EXPECT_EQ(TVDMBILLBOARD(inst, frame, MAKEINTRESOURCE(999)), 0);
}

// True while the task's message filter turns F1 into help.
bool FilterHooked(HWND ctl) {
  // The message is built by hand and passed straight to the filter, so it never enters the queue.
  MSG m{};
  m.hwnd = ctl;
  m.message = WM_KEYDOWN;
  m.wParam = VK_F1;
  return CallMsgFilter(&m, MSGF_DIALOGBOX);
}

// A null value removes the variable, which brings the default back. The reload has to follow for
// the change to be picked up.
void SetConf(const char* var, const char* value) {
  if (value)
    setenv(var, value, 1);
  else
    unsetenv(var);
  platform::config::Reload();
}

TEST_F(TvdmDialog, InitReportsAnOldOrUnregisteredCtl3dAndRemovesTheHooks) {
  HWND dlg = Create(IDD_SMALL);
  ASSERT_NE(dlg, 0);
  HWND ctl = GetDlgItem(dlg, IDC_NAME);
  ASSERT_TRUE(FilterHooked(ctl));
  // Undoes the fixture's INITTVDM, so the cases start with no filter installed.
  EXITTVDM(inst);
  EXPECT_FALSE(FilterHooked(ctl));
  struct Case {
    const char* version;
    const char* fail;
    int result;
  };
  // 0x01FF is the last version refused with -1 and 0x0200 the first one accepted; with that
  // version a failed registration gives -3.
  const Case cases[] = {
      {"0x0105", nullptr, -1}, {"0x01FF", nullptr, -1}, {"0x0200", "1", -3},
      {"0x0200", nullptr, 0},  {nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.version ? c.version : "default") << " fail " << (c.fail ? 1 : 0));
    SetConf("TIVOR_CTL3D_VERSION", c.version);
    SetConf("TIVOR_CTL3D_FAIL_REGISTER", c.fail);
    EXPECT_EQ(INITTVDM(inst), c.result);
    EXPECT_EQ(FilterHooked(ctl), c.result == 0);
    // Called after failed set-ups too, where it must leave the filter absent.
    EXITTVDM(inst);
    EXPECT_FALSE(FilterHooked(ctl));
  }
  // Environment variables outlive the test, so both are removed before the final INITTVDM, which
  // TearDown's EXITTVDM pairs with.
  SetConf("TIVOR_CTL3D_VERSION", nullptr);
  SetConf("TIVOR_CTL3D_FAIL_REGISTER", nullptr);
  ASSERT_EQ(INITTVDM(inst), 0);
  DestroyWindow(dlg);
}

TEST_F(TvdmDialog, TwentyFirstTaskGetsNoHookEntry) {
  // This task holds one entry; nineteen more tasks fill the table.
  for (int i = 1; i <= 19; ++i) {
    // The handles run from 0x7001 to 0x7013. Later, 0x7005 is one of them and 0x7100 is not, so
    // 0x7100 stands for a newcomer.
    PlatformSetCurrentTaskForTests(HTASK(0x7000 + i));
    ASSERT_EQ(INITTVDM(inst), 0) << "task " << i + 1;
  }
  PlatformSetCurrentTaskForTests(HTASK(0x7100));
  EXPECT_EQ(INITTVDM(inst), -4);
  // One task leaves: its entry is free for the next one.
  PlatformSetCurrentTaskForTests(HTASK(0x7005));
  EXPECT_EQ(EXITTVDM(inst), 1);
  PlatformSetCurrentTaskForTests(HTASK(0x7100));
  EXPECT_EQ(INITTVDM(inst), 0);
  EXPECT_EQ(EXITTVDM(inst), 1);
  for (int i = 1; i <= 19; ++i) {
    // 0x7005 has already left, so its second EXITTVDM finds no entry; the result is not checked
    // here.
    PlatformSetCurrentTaskForTests(HTASK(0x7000 + i));
    EXITTVDM(inst);
  }
  // Back to the real task, whose entry from the fixture must have survived the others coming and
  // going.
  PlatformSetCurrentTaskForTests(0);
  // Dialogs of this task still get their help keys.
  HWND dlg = Create(IDD_SMALL);
  ASSERT_NE(dlg, 0);
  EXPECT_TRUE(FilterHooked(GetDlgItem(dlg, IDC_NAME)));
  DestroyWindow(dlg);
}

// Its address serves as the mark: a window of this class that still reports PlainProc has not been
// subclassed.
LRESULT CALLBACK PlainProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(h, msg, wp, lp); }

TEST_F(TvdmDialog, DialogDestroyedBeforeItsFirstControlIsNeverSubclassedLater) {
  // A template with no controls: the dialog is pending until some window follows.
  const BYTE tmpl[] = {0x00, 0x00, 0xC0, 0x80, 0, 0, 0, 0, 0, 60, 0, 30, 0, 0, 0, 'E', 0};
  HWND dlg = CreateDialogIndirect(inst, tmpl, frame, RecordingProc);
  ASSERT_NE(dlg, 0);
  // Destroyed before another window is created, so the dialog is still pending at this point.
  DestroyWindow(dlg);
  WNDCLASS wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "Plain";
  wc.hInstance = inst;
  ASSERT_NE(RegisterClass(&wc), 0);
  // The first window created after the dialog has gone. If the pending state had survived, this
  // creation would be the one to act on it.
  HWND plain = CreateWindow("Plain", "", WS_CHILD, 0, 0, 10, 10, frame, 0, inst, nullptr);
  ASSERT_NE(plain, 0);
  EXPECT_EQ(GetWindowLong(plain, GWL_WNDPROC), LONG_PTR(PlainProc));
  // A dialog that does get controls is subclassed and placed as usual.
  TVDMSETFRAMEWINDOW(frame);
  Log().clear();
  HWND next = Create(IDD_SMALL);
  ASSERT_NE(next, 0);
  RECT rc = WindowRect(next), rf = WindowRect(frame);
  EXPECT_EQ(rc.left, rf.left + ((rf.right - rf.left) - (rc.right - rc.left)) / 2);
  DestroyWindow(next);
}

}  // namespace
}  // namespace tvdmtest
