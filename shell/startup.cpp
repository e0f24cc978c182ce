// The life of the process: one instance per user, the staged start, the second
// phase in the frame, and the staged end.
#include "shell/shell.h"
#include "shell/addons.h"
#include "views/addrbook.h"
#include "shell/controls/buttonface.h"
#include "shell/controls/toolbar.h"
#include "shell/colours.h"
#include "shell/display.h"
#include "shell/fonts.h"

#include <cstdio>
#include <cstring>

#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "res/shell.h"
#include "session/commsettings.h"
#include "session/commsettingsdlg.h"
#include "session/scratchpad.h"
#include "session/sessionstate.h"
#include "session/signup.h"
#include "shell/controls/controls.h"
#include "shell/tvdmbind.h"
#include "views/msgwnd.h"
#include "views/resumes.h"
#include "views/compose.h"

// The last step of the start that was completed. InitApplication raises it and ShutdownApplication
// releases only what lies at or below it: at 4 the menus, cursors and brushes go, while bitmaps
// and fonts are not touched. A new step that creates something needs its place in both.
int nStartStage;
BOOL fOnlyTask, fFirstRun, fFrameActive, fPenWindows;  // fClosing and fInSession: the sessions and the out-basket
BOOL fToolbar = 1, fStatusBar = 1, fMsgBeep = 1;       // fAutoExpand lives with the Conference List
int nViewMode, nSplitter = 50;
HMENU hMenuMain, hMenuMessage, hMenuTerminal, hMenuPopups;
HACCEL hAccelMain, hAccelTerminal;
HBRUSH hbrWindow, hbrWindow2;
COLORREF crWindow;
HICON hIconTivor;
UINT uCommDlgHelpMsg;

namespace {

HCURSOR ahCursors[5];  // IDC_WAIT and the four of the program
HBITMAP ahBitmaps[3];
BOOL fEndingSession;  // Windows is ending: nothing is asked

// The position matters: RegisterWindowClasses picks special cases by index (0, 1, 3, 11 and 17),
// and kClassIcons runs parallel to this table. A name inserted in the middle shifts both.
const char* const kClassNames[] = {
    "tvx_frame",      "tvx_mdiclient",   "tvx_outbasket", "tvx_newtermwnd",  "tvx_conflist",   "tvx_resumewnd",
    "tvx_vablistwnd", "tvx_addrbookwnd", "tvx_flistwnd",  "tvx_olrindexwnd", "tvx_saywnd",     "tvx_vabhelpwnd",
    "tvx_commentwnd", "tvx_uploadwnd",   "tvx_mailwnd",   "tvx_usenetwnd",   "tvx_faxmailwnd", "tvx_infobar"};
const char* const kClassIcons[] = {"TIVOR",   "TIVORTHRWND", "OUTBASKET", "TERMINAL", "CONFLIST", "RESUME",
                                   "VABLIST", "ADDRBOOK",    "FILELIST",  "OLRINDEX", "EDITOR",   "VABHELP",
                                   "EDITOR",  "UPLOAD",      "MAIL",      "USENET",   "MAIL",     nullptr};

// The cast to 16 bits brings negative values back: a result of 65535 becomes -1, and a default of
// -1 stays -1.
int GetIniInt(LPCSTR key, int def) { return int(int16_t(GetPrivateProfileInt("Settings", key, def, szIniFile))); }
void PutIniInt(LPCSTR key, int v) {
  char t[16];
  std::snprintf(t, sizeof t, "%d", v);
  WritePrivateProfileString("Settings", key, t, szIniFile);
}

// Returns 0 so that a failing step can end with a single return. The shutdown relies on
// nStartStage still naming the step before the failed one.
BOOL Fail(UINT uText) {
  StartupMessage(uText);
  CloseSplash();
  ShutdownApplication(0, 0);
  return 0;
}

// The INI file exists and cannot be written: the start stops.
bool IniReadOnly() {
  // OF_EXIST opens nothing for use but fills in the full path, which the write test needs. A file
  // that does not exist yet is no obstacle.
  OFSTRUCT of{};
  if (OpenFile(szIniFile, &of, OF_EXIST) == HFILE_ERROR) return false;
  return _access(of.szPathName, 2) != 0;
}

// Handed to lpfnIniChanged, so that a call through it reads the communication settings in the same
// way as the start does.
void ReadCommsKeys() { ReadCommsSettings(); }

}  // namespace

// The loaded text serves as the format, with lpszArg for its %s; a null argument becomes an empty
// string. An installed answer function takes the message first; otherwise automatic mode shows
// nothing. The box has no owner, since the frame may not exist yet.
void StartupMessage(UINT uText, LPCSTR lpszArg) {
  char text[400];
  std::snprintf(text, sizeof text, LoadText(uText), lpszArg ? lpszArg : "");
  if (lpfnMessageBoxAnswer)
    lpfnMessageBoxAnswer(text, MB_OK | MB_ICONEXCLAMATION, 0);
  else if (!fAutoMode)
    MessageBox(0, text, "Tivor", MB_OK | MB_ICONEXCLAMATION);
}

// Each class starts from common values, and the branches below change what differs. Returns 0 at
// the first class that cannot be registered; classes already present from an earlier start are
// accepted.
BOOL RegisterWindowClasses() {
  for (size_t i = 0; i < sizeof kClassNames / sizeof kClassNames[0]; ++i) {
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.hInstance = hInst;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = kClassNames[i];
    wc.hIcon = kClassIcons[i] ? LoadIcon(hInst, kClassIcons[i]) : 0;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.cbWndExtra = 34;
    if (i == 0) {
      wc.lpfnWndProc = FrameWndProc;
      wc.cbWndExtra = 0;
      wc.hbrBackground = HBRUSH(COLOR_APPWORKSPACE + 1);
    } else if (i == 1) {
      wc.lpfnWndProc = MessageWndProc;
      wc.hbrBackground = HBRUSH(COLOR_APPWORKSPACE + 1);
      // The size of the pointer decides the total: 34 bytes where LONG_PTR has four, 38 where it
      // has eight.
      wc.cbWndExtra = 30 + int(sizeof(LONG_PTR));  // the window's record at 30
    } else if (i == 3) {
      wc.lpfnWndProc = DefMdiChildProc;
      // With CS_OWNDC each terminal window keeps a device context of its own, so the settings
      // selected into it last between calls.
      wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
      wc.hCursor = LoadCursor(0, IDC_IBEAM);
      wc.cbWndExtra = 36;
    } else if (i == 17) {
      wc.lpfnWndProc = InfoBarWndProc;
      wc.cbWndExtra = 0;
      wc.hbrBackground = HBRUSH(COLOR_APPWORKSPACE + 1);
    } else if (WNDPROC lpfnCompose = ComposeWindowProc(kClassNames[i])) {
      // ComposeWindowProc answers null for a class that is not one of its own, and the class then
      // falls to the general dialog procedure below.
      wc.lpfnWndProc = lpfnCompose;
      wc.cbWndExtra = 30 + int(sizeof(LONG_PTR));  // the window's record at 30
    } else {
      wc.lpfnWndProc = DEFTIVORMDIDLGPROC;
      if (i == 11) wc.hbrBackground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
    }
    // A start after an earlier one in the same process finds its classes there.
    WNDCLASS had;
    if (!GetClassInfo(hInst, kClassNames[i], &had) && !RegisterClass(&wc)) return 0;
  }
  WNDCLASS had;
  return (GetClassInfo(hInst, "htext", &had) || RegisterHtextClass(hInst)) &&
         (GetClassInfo(hInst, "picture", &had) || RegisterPictureClass(hInst)) &&
         (GetClassInfo(hInst, "gauge", &had) || RegisterGaugeClass(hInst));
}

// Builds the program step by step, raising nStartStage after each, and returns 1 when the message
// loop may run. Every early return has already gone through ShutdownApplication, directly or by
// way of Fail, so the caller has nothing to release.
BOOL InitApplication(LPCSTR lpCmdLine, int nCmdShow) {
  hwndTerminal = 0;
  hwndActiveMdiDlg = 0;
  crWindow = GetSysColor(COLOR_WINDOW);
  if (!(hbrWindow = CreateSolidBrush(crWindow))) return Fail(7457);
  nStartStage = 1;
  // A second brush object of the same colour; it has its own stage because it is deleted
  // separately.
  if (!(hbrWindow2 = CreateSolidBrush(crWindow))) return Fail(7457);
  nStartStage = 2;
  lpfnIniChanged = ReadCommsKeys;
  ReadCommsSettings();
  ParseCommandLine(lpCmdLine);
  // The password leaves the command line at once (the program's copy and what others see).
  if (lpCmdLine == PlatformCommandLine()) ScrubCommandLine(PlatformCommandLine());
  if (fStartMinimised) nCmdShow = SW_SHOWMINIMIZED;
  // Does not go through Fail because the message needs the file name as its argument. No splash
  // window is up yet, so none has to be closed.
  if (IniReadOnly()) {
    StartupMessage(7862, szIniFile);
    ShutdownApplication(0, 0);
    return 0;
  }
  ahCursors[0] = LoadCursor(0, IDC_WAIT);
  // These fill slots 1 to 4; slot 0 holds the system's wait cursor.
  static const UINT kCursors[] = {IDC_DRAGMSG, IDC_NODROP, IDC_SPLIT, IDC_DRAGCOPY};
  for (int i = 0; i < 4; ++i)
    if (!(ahCursors[i + 1] = LoadCursor(hInst, MAKEINTRESOURCE(kCursors[i])))) return Fail(7456);
  nStartStage = 3;
  bool fMinimised = nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_SHOWMINNOACTIVE;
  // Without a password the login dialog comes next, so the splash window is not shown at all in
  // that case.
  if (!fMinimised && szPassword[0]) ShowSplash();
  hMenuMessage = LoadMenu(hInst, MAKEINTRESOURCE(IDM_MESSAGEMENU));
  hMenuTerminal = LoadMenu(hInst, MAKEINTRESOURCE(IDM_TERMINALMENU));
  hMenuMain = LoadMenu(hInst, MAKEINTRESOURCE(IDM_MAINMENU));
  hMenuPopups = LoadMenu(hInst, MAKEINTRESOURCE(IDM_POPUPS));
  if (!hMenuMessage || !hMenuTerminal || !hMenuMain || !hMenuPopups) return Fail(7455);
  nStartStage = 4;
  uCommDlgHelpMsg = RegisterWindowMessage("commdlg_help");
  // The count is taken once, before both insertions. With ten items the separator goes to position
  // 8 and the command to 9, so the pair stands just above the two items that were last before.
  if (GetProfileInt("mail", "mapi", 0) == 1) {
    HMENU file = GetSubMenu(hMenuMessage, 0);
    int count = GetMenuItemCount(file);
    InsertMenu(file, UINT(count - 2), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenu(file, UINT(count - 1), MF_BYPOSITION | MF_STRING, 9002, LoadText(7998));
  }
  hAccelMain = LoadAccelerators(hInst, MAKEINTRESOURCE(IDA_MAIN));
  hAccelTerminal = LoadAccelerators(hInst, MAKEINTRESOURCE(IDA_TERMINAL));
  if (!hAccelMain || !hAccelTerminal) return Fail(7454);
  hAccelCurrent = hAccelMain;
  nStartStage = 5;
  ahBitmaps[0] = LoadBitmap(hInst, MAKEINTRESOURCE(IDB_GLYPHS));
  ahBitmaps[1] = LoadBitmap(hInst, MAKEINTRESOURCE(IDB_EVENTGLYPHS));
  ahBitmaps[2] = LoadBitmap(hInst, MAKEINTRESOURCE(IDB_SPAREGLYPH));
  // The third bitmap may be missing without stopping the start; the shutdown tests each handle
  // before deleting it.
  if (!ahBitmaps[0] || !ahBitmaps[1]) return Fail(7460);
  nStartStage = 6;
  // A minimised start wins over the stored maximized state.
  if (GetIniInt("maximized", 0) && !fMinimised) nCmdShow = SW_SHOWMAXIMIZED;
  int fx, fy, fcx, fcy;
  ReadFrameRect(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), &fx, &fy, &fcx, &fcy);
  nViewMode = GetIniInt("viewmode", nViewMode);
  nSplitter = GetIniInt("splitter", 50);
  // The value must lie between 0 and 100; a stored 120, for example, falls back to 50.
  if (nSplitter < 0 || nSplitter > 100) nSplitter = 50;
  fMsgBeep = GetIniInt("msgbeep", 1);
  fNewKeys = GetIniInt("newkeys", 1);
  fStatusBar = GetIniInt("statusbar", 1);
  nStartStage = 7;  // button faces come with the tool bar
  fAutoExpand = GetIniInt("autoexpand", 1);
  fMailFirst = GetIniInt("mailfirst", 1);
  nStartStage = 8;  // the message boxes' help goes through ShellHelp
  ReadDirectories();
  DataDirsInit();
  LoadFonts();
  LoadDisplaySettings();
  LoadColours();
  RegisterToolbarClasses(hInst);
  InitButtonFaces(hInst);
  InstallWindowServices();
  // The data directory stands: the notes of the command line can be logged now.
  LogStartupNotes();
  nStartStage = 9;
  // Either value missing leads here, and both checks can apply in one start: the login dialog may
  // be followed by the first-run settings. The port is tested again after the login, and the
  // nickname "new" skips the settings dialog, since FrameStartup signs that user up.
  if (!szPassword[0] || !szCommPort[0]) {
    if (!szPassword[0]) {
      CloseSplash();
      if (ShellDialog(0, IDD_LOGIN, LoginDlgProc, 0) != 1) {
        ShutdownApplication(0, 0);
        return 0;
      }
    }
    if (!std::strcmp(szNickname, "new")) {
      nCmdShow = SW_SHOWMAXIMIZED;
    } else if (!szCommPort[0]) {
      // The first run: how to reach the service, then a first connection is offered.
      CloseSplash();
      if (!FirstRunCommSettings()) {
        ShutdownApplication(0, 0);
        return 0;
      }
      fFirstRun = TRUE;
      nCmdShow = SW_SHOWMAXIMIZED;
    }
  }
  HWND hwnd = CreateWindow("tvx_frame", "Tivor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, fx, fy, fcx, fcy, 0, hMenuMain,
                           hInst, nullptr);
  // ShellStart set hwndMDIClient to 0 and nothing in this function fills it, so it has to be set
  // while the frame is being created. A frame without it is of no use and is destroyed.
  if (!hwnd || !hwndMDIClient) {
    if (hwnd) DestroyWindow(hwnd);
    return Fail(7459);
  }
  hwndFrame = hwnd;
  ShowWindow(hwnd, nCmdShow);
  ShowWindow(hwndMDIClient, SW_SHOW);
  if (hwndStatusBar && fStatusBar) ShowWindow(hwndStatusBar, SW_SHOW);
  UpdateWindow(hwnd);
  fFrameActive = !(nCmdShow == SW_SHOWMINNOACTIVE || nCmdShow == SW_SHOWNOACTIVATE);
  if (Tvdm.SetFrame) Tvdm.SetFrame(hwnd);
  RECT rc;
  GetClientRect(hwndMDIClient, &rc);
  for (int i = PL_MESSAGE; i <= PL_FAXMAIL; ++i) {
    // Starting values for windows with no stored placement: at 10, 10 and 20 less than the client
    // area each way, so an area of 620 by 400 gives 600 by 380. The list windows get theirs in
    // FrameStartup.
    aPlacements[i] = WINPLACEMENT{0, 0, 10, 10, int16_t(rc.right - 20), int16_t(rc.bottom - 20)};
    ReadWindowPlacement(aszPlacementKeys[i], &aPlacements[i]);
    // A placement stored as an icon is kept for its position and size, but the window does not
    // open as an icon.
    if (aPlacements[i].dwState == WP_ICONIC) aPlacements[i].dwState = 0;
  }
  FillPopupHelpTables();
  if (fDebugTrace) DosRemove("debug.trc");
  LoadUtilities();
  // From here on ShutdownApplication writes the settings back. A start that fails earlier must not
  // reach that, or it would overwrite stored values with ones that were never read.
  nStartStage = 10;
  DrawMenuBar(hwnd);
  nSweepInterval = GetIniInt("sweep", -1);
  StartSweeper();
  // Posted, not sent, so the second phase waits until this function has returned and ShellMain's
  // loop is running.
  PostMessage(hwnd, WM_FRAMESTARTUP, 0, 0);
  return 1;
}

// Tries every store even after one has failed, and returns FALSE if any did. Only the database is
// tried again, for as long as the user picks Retry; with fAsk 0 it gets one attempt and no
// question.
BOOL SaveEverything(HWND hwndOwner, BOOL fAsk) {
  BOOL ok = SaveOutBasket();
  if (SaveAddressBook() < 0) ok = FALSE;
  if (!SaveResumeIndex()) ok = FALSE;
  while (!SaveDatabase()) {
    if (!fAsk || ShowMessageBox(hwndOwner, 513, LoadText(7538), MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY) {
      ok = FALSE;
      break;
    }
  }
  return ok;
}

// Undoes the start from the highest stage down and can be called at any stage. A null owner means
// the start failed before a frame was in use. The stage ends at 0, so a second call skips all the
// staged blocks.
void ShutdownApplication(HWND hwndOwner, BOOL fSave) {
  if (nStartStage >= 10) {
    // While Windows is ending nobody is asked, so a failed save goes to the event log instead.
    if (fSave && !SaveEverything(hwndOwner, !fEndingSession) && fEndingSession)
      ADDEVENTLOGITEM(LOG_ERROR | LOG_STARTUP, LoadText(IDS_ENDSESSIONFAIL));
    SaveAndUnloadUtilities();
    PutIniInt("statusbar", fStatusBar);
    SaveToolbarSettings(szIniFile);
    PutIniInt("viewmode", nViewMode);
    PutIniInt("splitter", nSplitter);
    PutIniInt("autoexpand", fAutoExpand);
    PutIniInt("mailfirst", fMailFirst);
    hwndActiveChild = 0;
    if (hwndOwner && IsWindow(hwndOwner)) {
      PutIniInt("maximized", IsZoomed(hwndOwner) ? 1 : 0);
      // The rectangle of a maximized or minimised window is not the one to restore later, so the
      // stored position then stays as it was.
      if (!IsZoomed(hwndOwner) && !IsIconic(hwndOwner)) {
        RECT rc;
        GetWindowRect(hwndOwner, &rc);
        WriteWindowRect("mainwndpos", &rc);
      }
    }
    static const int kOrder[PL_COUNT] = {PL_MESSAGE,  PL_EDIT,      PL_MAIL,     PL_FAXMAIL, PL_FILELIST,
                                         PL_CONFLIST, PL_OUTBASKET, PL_TERMINAL, PL_VABHELP, PL_RESUME,
                                         PL_VABLIST,  PL_ADDRBOOK,  PL_INDEX};
    for (int i : kOrder) WriteWindowPlacement(aszPlacementKeys[i], &aPlacements[i]);
    DeleteRadioCheckBitmap();
    ShellHelp(hwndOwner, "tivor.hlp", HELP_QUIT, 0);
    // Must follow the saving above, as the data in memory is gone after this. With fSave 0,
    // unsaved changes are dropped.
    FreeDatabase();
    ClearAddressBook();
  }
  if (nStartStage >= 8) {
    FreeButtonFaces();
    FreeFonts();
  }
  if (nStartStage >= 6)
    for (HBITMAP& b : ahBitmaps)
      if (b) {
        DeleteObject(b);
        b = 0;
      }
  // Only for a start that ended without a frame. A menu attached to a window is destroyed together
  // with that window.
  if (nStartStage >= 4 && !hwndOwner) {
    for (HMENU* m : {&hMenuMessage, &hMenuTerminal, &hMenuMain, &hMenuUtilities, &hMenuPopups}) {
      if (*m) DestroyMenu(*m);
      *m = 0;
    }
  }
  // Begins at 1 because slot 0 is a shared system cursor, which the program may not destroy.
  if (nStartStage >= 3)
    for (int i = 1; i < 5; ++i)
      if (ahCursors[i]) {
        DestroyCursor(ahCursors[i]);
        ahCursors[i] = 0;
      }
  if (nStartStage >= 2 && hbrWindow2) {
    DeleteObject(hbrWindow2);
    hbrWindow2 = 0;
  }
  if (nStartStage >= 1 && hbrWindow) {
    DeleteObject(hbrWindow);
    hbrWindow = 0;
  }
  // Outside the stages because Tvdm.Init runs in ShellStart before stage 1, so it needs its
  // counterpart even when the window classes fail to register.
  if (Tvdm.Exit) Tvdm.Exit(hInst);
  nStartStage = 0;
}

// Has to be called before ShutdownApplication, which reads the flag to decide whether questions
// may be asked.
void NoteEndingSession(BOOL f) { fEndingSession = f; }

// The second phase, run with the frame already on screen: it loads the data, opens the list
// windows and then starts at most one first action. Without the database nothing else is loaded
// and the program ends without saving.
void FrameStartup(HWND hwnd) {
  if (!LoadDatabase()) {
    CloseSplash();
    ShutdownApplication(hwnd, 0);
    DestroyWindow(hwnd);
    return;
  }
  // Each list window gets its starting placement, an icon, before the stored one is read over it;
  // all three are ready before OpenListWindows.
  aPlacements[PL_CONFLIST] = WINPLACEMENT{0, WP_ICONIC, 100, 70, 0, 0};
  ReadWindowPlacement(aszPlacementKeys[PL_CONFLIST], &aPlacements[PL_CONFLIST]);
  LoadOutBasket();
  LoadAddressBook();
  // The user's own address is always in the book.
  if (szNickname[0]) {
    ADDRBOOKENTRY own{};
    if (!GETADDRESSBOOK(szNickname, &own)) {
      lstrcpyn(own.szAddress, szNickname, sizeof own.szAddress);
      lstrcpyn(own.szFullName, szNickname, sizeof own.szFullName);
      SETADDRESSBOOK(nullptr, &own);
    }
  }
  StartUtilities();
  aPlacements[PL_OUTBASKET] = WINPLACEMENT{0, WP_ICONIC, 10, 10, 0, 0};
  ReadWindowPlacement(aszPlacementKeys[PL_OUTBASKET], &aPlacements[PL_OUTBASKET]);
  aPlacements[PL_INDEX] = WINPLACEMENT{0, WP_ICONIC, 10, 10, 0, 0};
  ReadWindowPlacement(aszPlacementKeys[PL_INDEX], &aPlacements[PL_INDEX]);
  OpenListWindows();
  CloseSplash();
  PostMessage(hwnd, WM_UPDATEUNREAD, 0, 0);
  if (hwndConfList) PostMessage(hwndConfList, WM_UPDATEUNREAD, 0, 0);
  if (!lstrcmpi(szNickname, "new") && !SignUpNewUser(hwnd)) {
    // Before DestroyWindow, because the shutdown reads the frame's size and state from the window
    // itself.
    ShutdownApplication(hwnd, 0);
    DestroyWindow(hwnd);
    return;
  }
  // The first condition that holds wins: connecting goes before the next unread message, then the
  // offer of a first connection, then the scratchpads. The connect command is posted and so runs
  // after this function has returned.
  if (fAutoConnect || fAutoMode)
    PostMessage(hwnd, WM_COMMAND, 2000, MAKELPARAM(0, 1));
  else if (fNextUnread && dwTotalUnread)
    SendMessage(hwnd, WM_COMMAND, 2040, MAKELPARAM(0, 1));
  else if (fFirstRun)
    OfferFirstConnect(hwnd);
  else if (fReadScratchpads) {
    ReadScratchpad(hwnd, "scratchp.dat", 0);
    ReadScratchpad(hwnd, "usenet.dat", 1);
  }
}

// Returns 0 when the user declines. Otherwise it calls the handler of command 2000 directly, the
// same command that FrameStartup posts for an automatic connection.
BOOL OfferFirstConnect(HWND hwndParent) {
  if (ShellDialog(hwndParent, IDD_FIRSTCONNECT, EndWithCommandDlgProc, 0) == IDCANCEL) return 0;
  if (COMMANDHANDLER lpfn = GetCommandHandler(2000)) return BOOL(lpfn(hwndParent, 2000, 0, 1));
  ShowNotBuilt(hwndParent, "Connect");
  return 1;
}

// One instance per user, then the staged start; 1 when the loop is to run.
BOOL ShellStart(HINSTANCE hInstance, LPCSTR lpCmdLine, int nCmdShow) {
  hInst = hInstance;
  hwndFrame = hwndMDIClient = hwndStatusBar = hwndConfList = hwndOutBasket = 0;
  // Set by hand because globals keep their values when the program is started again in the same
  // process.
  fClosing = fNextUnread = fNewKeys = fAutoMode = fAutoConnect = fFirstRun = fReadScratchpads = 0;
  fCloseAfterSession = fInSession = fDebugTrace = 0;
  fUencode = 1;
  std::snprintf(szIniFile, 144, "TIVOR.INI");
  std::snprintf(szUsenetArea, sizeof szUsenetArea, "plinket");
  // Another copy is already running, so its window is brought forward and 0 ends this one. The INI
  // name must be set before this point, as the maximized setting is read from it.
  if (HWND found = FindWindow("tvx_frame", nullptr)) {
    if (GetPrivateProfileInt("Settings", "maximized", 0, szIniFile) && nCmdShow != SW_SHOWMINIMIZED &&
        nCmdShow != SW_SHOWMINNOACTIVE)
      nCmdShow = SW_SHOWMAXIMIZED;
    ShowWindow(found, nCmdShow);
    BringWindowToTop(found);
    return 0;
  }
  // True when no other task was running at the start; ShellMain uses it after the loop to decide
  // whether to leave Windows too.
  fOnlyTask = GetNumTasks() == 1;
  hIconTivor = LoadIcon(hInst, "TIVOR");
  nStartStage = 0;
  InstallUpcalls();
  InstallWindowCommands();
  // A missing Init counts as a failure. Only two of the codes have a message; the others end the
  // start silently.
  int r = Tvdm.Init ? Tvdm.Init(hInst) : -5;
  if (r < 0) {
    if (r == TVDM_OLDCTL3D)
      StartupMessage(7615);
    else if (r == TVDM_NOCTL3D)
      StartupMessage(7616);
    return 0;
  }
  if (!RegisterWindowClasses()) {
    StartupMessage(7453);
    ShutdownApplication(0, 0);
    return 0;
  }
  return InitApplication(lpCmdLine, nCmdShow);
}

// Offers the message to one taker after another and stops at the first that uses it, so tool hot
// keys come before menu accelerators, and those before dialog keys. The IsWindow tests guard
// against handles of windows already destroyed.
void ServeMessage(MSG* msg) {
  if (hwndFrame && HandleToolHotKey(hwndFrame, msg)) return;
  if (hwndFrame && hAccelCurrent && TranslateAccelerator(hwndFrame, hAccelCurrent, msg)) return;
  if (hwndMDIClient && TranslateMDISysAccel(hwndMDIClient, msg)) return;
  if (hwndModeless && IsWindow(hwndModeless) && IsDialogMessage(hwndModeless, msg)) return;
  if (HWND hTools = ToolbarConfigWindow(); hTools && IsDialogMessage(hTools, msg)) return;
  if (hwndActiveMdiDlg && IsWindow(hwndActiveMdiDlg) && MdiDialogKeyFilter(hwndActiveMdiDlg, msg)) return;
  TranslateMessage(msg);
  DispatchMessage(msg);
}

int ShellMain(HINSTANCE hInstance, LPSTR lpCmdLine, int nCmdShow) {
  BOOL fRun = ShellStart(hInstance, lpCmdLine, nCmdShow);
  // Runs whatever the result, since a start that stops early, such as when another instance is
  // found, never reaches the clearing in InitApplication.
  ScrubCommandLine(lpCmdLine);
  if (!fRun) return 0;
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) ServeMessage(&msg);
  if (fOnlyTask) ShellExitWindows();
  // The loop ends on WM_QUIT, whose wParam is the exit code.
  return int(msg.wParam);
}
