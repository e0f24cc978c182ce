// The frame window: its MDI client and bars, timers, the commands of the whole
// program, and the close and end-of-session sequences.
#include "shell/shell.h"
#include "shell/addons.h"
#include "shell/colours.h"
#include "shell/controls/framebars.h"
#include "shell/controls/statusbar.h"
#include "shell/controls/toolbar.h"
#include "shell/fonts.h"

#include <cstdio>
#include <cstring>

#include "msgbase/dates.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "msgbase/purge.h"
#include "msgbase/check.h"
#include "res/shell.h"
#include "session/commsettings.h"
#include "session/connectscript.h"
#include "session/sessionstate.h"
#include "session/signup.h"
#include "shell/tvdmbind.h"
#include "views/msgwnd.h"

// hwndActiveChild is where the frame passes commands and menu updates it does not deal with
// itself. hwndFocusSaved keeps the focus window while the frame is inactive.
HWND hwndStatusBar, hwndActiveChild, hwndModeless, hwndFocusSaved;  // hwndFindDlg: views/findmsg.cpp
HWND hwndLastMsgWnd, hwndQuoteMsgWnd;
HWND hwndToolDock, hwndToolFloat;
int nToolbarState, cxToolDock, cyToolDock;
// Set when a close or an end of session arrives during a connect run, so that the close can follow
// once the run is over.
BOOL fCloseAfterSession;
// Milliseconds between sweeps; -1 means not yet chosen and 0 means no sweeping.
int nSweepInterval = -1;
// Cleared at the start of Mark All Read and looked at between topics.
BOOL fStopRequested;

namespace {

DWORD dwConnectTicks;  // set by the connect run through its up-call

// Repeats WM_SIZE with the present client size, so the layout runs again when a bar comes or goes
// though the window itself has not changed.
void SendSize(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  SendMessage(hwnd, WM_SIZE, 0, MAKELPARAM(rc.right, rc.bottom));
}

void DoWindowCommand(HWND hwnd, WORD wId, BOOL fFrame) {
  // restore, move, size, minimise, maximise
  int which = (wId - (fFrame ? 2013 : 2012)) / 2;
  // The ids step by two, odd for the frame and even for a child, so both map to 0 to 4: frame
  // command 2017 gives (2017 - 2013) / 2 = 2, size. The state is read once, and each case acts
  // only where it would change something.
  BOOL fZoomed = IsZoomed(hwnd), fIconic = IsIconic(hwnd);
  switch (which) {
    case 0:
      if (fZoomed || fIconic) ShowWindow(hwnd, SW_RESTORE);
      break;
    case 1:
    case 2:
      // Moving and sizing run a message loop of their own; posting lets the present command return
      // first.
      if (!fZoomed && !fIconic) PostMessage(hwnd, WM_SYSCOMMAND, which == 1 ? SC_MOVE : SC_SIZE, 0);
      break;
    case 3:
      if (!fIconic) ShowWindow(hwnd, SW_MINIMIZE);
      break;
    case 4:
      if (!fZoomed) ShowWindow(hwnd, SW_MAXIMIZE);
      break;
  }
}

void SetViewMode(int n) {
  if (n == nViewMode) return;
  // Stored before the broadcast, so a child that reads nViewMode while handling the message sees
  // the new order.
  nViewMode = n;
  BroadcastToMdiChildren(WM_SETVIEWMODE, WPARAM(nViewMode), 0);
}

// Mark All Read with its progress dialog and Stop.
LRESULT MarkAllRead(HWND hwnd) {
  if (ShowMessageBox(hwnd, 494, LoadText(7450), MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
  // The loop below handles messages while it works, so the frame is disabled to keep the user from
  // starting another command halfway through.
  EnableWindow(hwnd, FALSE);
  HWND hDlg = ShellCreateDialog(GetFocus() ? GetFocus() : hwnd, IDD_PROGRESS, ProgressDlgProc, 0);
  fStopRequested = FALSE;
  if (hDlg) SetWindowText(hDlg, LoadText(8000));
  DWORD dwCount = 0;
  for (HCONF c = GETCONFERENCE(0); c && !fStopRequested; c = GETCONFERENCE(c)) {
    for (HTOPIC t = GETTOPIC(c, 0); t && !fStopRequested; t = GETTOPIC(c, t)) {
      // Messages are pumped once for each topic, not for each message, so a Stop takes effect only
      // when the current topic is finished. A 0 from the pump also ends the run.
      if (!PumpMessage(hDlg)) fStopRequested = TRUE;
      // Leaves before LOCKTOPIC, so each lock is still matched by its unlock.
      if (fStopRequested) break;
      LOCKTOPIC(t);
      TOPICINFO ti;
      GETTOPICINFO(t, &ti);
      // Topics with nothing unread are passed over without walking their messages.
      if (ti.dwUnread) {
        if (hDlg) {
          SetDlgItemText(hDlg, IDC_CONFERENCE, GETCONFERENCENAME(c));
          SetDlgItemText(hDlg, IDC_TOPIC, GETTOPICNAME(t));
        }
        for (HMSG m = GETNEXTMSG(t, 0, MO_CHRONOLOGICAL); m; m = GETNEXTMSG(t, m, MO_CHRONOLOGICAL)) {
          if (!ISREAD(m)) {
            MARKMSGREAD(m, 1);
            ++dwCount;
            char text[80];
            std::snprintf(text, sizeof text, LoadText(7536), (unsigned long)dwCount);
            if (hDlg) SetDlgItemText(hDlg, IDC_COUNT, text);
          }
        }
      }
      UNLOCKTOPIC(t);
    }
  }
  BroadcastToMdiChildren(WM_SETVIEWMODE, 0, 0);
  PostMessage(hwnd, WM_UPDATEUNREAD, 0, 0);
  // Must come before the dialog is destroyed. With its owner still disabled, Windows would
  // activate some other program's window instead of the frame.
  EnableWindow(hwnd, TRUE);
  if (hDlg && IsWindow(hDlg)) DestroyWindow(hDlg);
  return 1;
}

// From the first message of the first topic (no message window is open yet).
LRESULT NextMarked(HWND hwnd, BOOL fForward) {
  for (HCONF c = GETCONFERENCE(0); c; c = GETCONFERENCE(c))
    for (HTOPIC t = GETTOPIC(c, 0); t; t = GETTOPIC(c, t)) {
      // The search starts afresh in each topic and the first hit decides. If its window does not
      // open, the result is 0 and no further topic is tried.
      HMSG m = GETMARKED(t, 0, nViewMode, fForward);
      if (m) return OpenMessageWindow(t, m, FALSE) ? 1 : 0;
    }
  ShowMessageBox(hwnd, 586, LoadText(7879), MB_OK | MB_ICONEXCLAMATION);
  // Counts as handled, so the frame does not pass the command on after the message box.
  return 1;
}

LRESULT NextUnread(HWND hwnd, WORD wId) {
  CURMSG cur{};
  BOOL found = FALSE;
  // 2040 leaves the whole search to the message base; the other command looks through the topics
  // one by one for a priority message.
  if (wId == 2040) {
    found = GETNEXTUNREADMSG(&cur, nViewMode);
  } else {
    for (HCONF c = GETCONFERENCE(0); c && !found; c = GETCONFERENCE(c))
      for (HTOPIC t = GETTOPIC(c, 0); t && !found; t = GETTOPIC(c, t)) {
        cur.hMsg = GetNextUnreadPriorityMsg(t, 0, nViewMode, TRUE);
        cur.hTopic = t;
        // Set together with cur.hTopic, and both loops test it, so they stop while cur still names
        // the topic of the hit.
        found = cur.hMsg != 0;
      }
  }
  if (found) {
    // In roots order a comment is reached through its thread's root.
    HMSG m = nViewMode == MO_ROOTS && cur.hMsg ? GETROOTMSG(cur.hMsg, TRUE) : cur.hMsg;
    return OpenMessageWindow(cur.hTopic, m, FALSE) ? 1 : 0;
  }
  if (wId == 2040)
    ShowMessageBox(hwnd, 401, LoadText(7535), MB_OK | MB_ICONEXCLAMATION);
  else
    ShowMessageBox(hwnd, 560, LoadText(7527), MB_OK | MB_ICONEXCLAMATION);
  return 1;
}

LRESULT ReadMail(HWND hwnd) {
  HCONF c = OPENCONFERENCE("mail");
  // The topic is looked for only if the conference exists, so a lack of either ends in the same
  // message below.
  HTOPIC t = c ? OPENTOPIC(c, "messages") : 0;
  if (!t) {
    ShowMessageBox(hwnd, 0, LoadText(7535), MB_OK | MB_ICONEXCLAMATION);
    return 1;
  }
  HMSG m = TopicEntryMessage(t, nViewMode);
  return OpenMessageWindow(t, m, FALSE) ? 1 : 0;
}

// Send Mail through MAPI: only with a message window that has a current message.
LRESULT SendMail(HWND hwnd) {
  if (!hwndLastMsgWnd || !IsWindow(hwndLastMsgWnd)) return ShowNotBuilt(hwnd, "Message");
  HINSTANCE hMapi = LoadLibrary("MAPI.DLL");
  // LoadLibrary reports failure with a value below 32, so only a larger one is a module to free.
  if (hMapi > HINSTANCE(31)) FreeLibrary(hMapi);  // the mail window hands it its message
  return ShowNotBuilt(hwnd, "Message");
}

LRESULT ToggleStatusBar(HWND hwnd) {
  // The flag changes even when there is no bar window. The new layout then gives the bar's strip
  // to the MDI client or takes it back.
  fStatusBar = !fStatusBar;
  if (hwndStatusBar) ShowWindow(hwndStatusBar, fStatusBar ? SW_SHOW : SW_HIDE);
  SendSize(hwnd);
  return 1;
}

LRESULT ToggleToolbar(HWND hwnd) {
  fToolbar = !fToolbar;
  ShowToolbar(fToolbar);
  SendSize(hwnd);
  return 1;
}

}  // namespace

// Hours are not wrapped at 24: 3725 seconds gives 01:02:05 and 360000 gives 100:00:00. Longer text
// is cut to cbOut.
void FormatElapsed(DWORD dwSeconds, LPSTR lpszOut, size_t cbOut) {
  std::snprintf(lpszOut, cbOut, "%2.2u:%2.2u:%2.2u", unsigned(dwSeconds / 3600), unsigned(dwSeconds / 60 % 60),
                unsigned(dwSeconds % 60));
}

void StartSweeper() {
  // Chosen on the first start only; a value set before then is kept, and 0 keeps the timer off.
  if (nSweepInterval == -1) nSweepInterval = GetFreeSpace(0) / 1024 > 4 ? 60000 : 30000;
  if (nSweepInterval == 0 || !hwndFrame) return;
  if (!SetTimer(hwndFrame, 2, UINT(nSweepInterval), nullptr)) ADDEVENTLOGITEM(0x2004, LoadText(7461));
}

// Leaves nSweepInterval alone, so a later StartSweeper uses the same period. It needs hwndFrame,
// so it must run before that is cleared.
void StopSweeper() {
  if (nSweepInterval != 0 && hwndFrame) KillTimer(hwndFrame, 2);
}

// The rectangles given back hold x, y, width and height, not right and bottom. The dock's
// thickness is read from cxDock or cyDock and its length is written to the other. With 640 by 400,
// a status bar of 20 and a dock 50 wide in state 2, the status bar is {0, 380, 640, 20}, the dock
// {0, 0, 50, 380} and the client {50, 0, 590, 380}.
void LayoutFrame(int W, int H, int cyStatus, BOOL fShowStatus, BOOL fShowToolbar, int nState, int* cxDock, int* cyDock,
                 FRAMELAYOUT* o) {
  int x = 0, y = 0, w = W, h = H;
  *o = FRAMELAYOUT{};
  // The status bar takes its strip first, so it runs the full width and a dock at the side ends
  // above it.
  if (fShowStatus) {
    o->rcStatus = RECT{0, H - cyStatus, W, cyStatus};
    h -= cyStatus;
  }
  if (fShowToolbar) {
    switch (nState) {
      case 0:
        y += *cyDock;
        h -= *cyDock;
        *cxDock = w;
        o->rcDock = RECT{0, 0, *cxDock, *cyDock};
        break;
      case 1:
        h -= *cyDock;
        *cxDock = w;
        // h has already lost the dock's height, so it is also the dock's top edge, just under the
        // client area.
        o->rcDock = RECT{0, h, *cxDock, *cyDock};
        break;
      case 2:
        x += *cxDock;
        w -= *cxDock;
        *cyDock = h;
        o->rcDock = RECT{0, 0, *cxDock, *cyDock};
        break;
      case 3:
        w -= *cxDock;
        *cyDock = h;
        // In the same way w, once reduced, is the dock's left edge.
        o->rcDock = RECT{w, 0, *cxDock, *cyDock};
        break;
      // Any other state takes no room and leaves rcDock empty.
      default:
        break;
    }
  }
  o->rcClient = RECT{x, y, w, h};
}

// Tool commands and Connect come first, then the registered handlers, then the switch, so a
// registered handler takes the place of a case with the same id. A result other than 0 means
// handled; 0 lets FrameWndProc offer the command to the active child.
LRESULT FrameCommand(HWND hwnd, WORD wId, HWND hwndCtl, WORD wNotify) {
  if (wId >= 8000 && wId <= 8100) return RunToolCommand(wId);
  if (wId == 2000) {
    // Unattended: the program ends after the connection.
    if (!lstrcmpi(szNickname, "new"))
      SignUpNewUser(hwnd);
    else if (COMMANDHANDLER lpfn = GetCommandHandler(wId))
      lpfn(hwnd, wId, hwndCtl, wNotify);
    else
      ShowNotBuilt(hwnd, "Connect");
    // Posted, so this command has returned before the frame starts to close.
    if (fAutoMode) PostMessage(hwnd, WM_CLOSE, 0, 0);
    return 1;
  }
  if (COMMANDHANDLER lpfn = GetCommandHandler(wId)) return lpfn(hwnd, wId, hwndCtl, wNotify);
  switch (wId) {
    case 2001:
      SendMessage(hwnd, WM_CLOSE, 0, 0);
      return 1;
    case 2003:
      SendMessage(hwndMDIClient, WM_MDICASCADE, 0, 0);
      return 1;
    case 2004:
      // A negative key state means the key is down: Ctrl held while choosing the command tiles
      // side by side.
      SendMessage(hwndMDIClient, WM_MDITILE, GetKeyState(VK_CONTROL) < 0 ? MDITILE_VERTICAL : MDITILE_HORIZONTAL, 0);
      return 1;
    case 2005:
      SendMessage(hwndMDIClient, WM_MDIICONARRANGE, 0, 0);
      return 1;
    case 2006:
      ShellHelp(hwnd, "tivor.hlp", HELP_CONTENTS, 0);
      return 1;
    case 2007:
      ShellHelp(hwnd, "tivor.hlp", HELP_PARTIALKEY, 0);
      return 1;
    case 2008:
      ShellHelp(hwnd, "WINHELP.HLP", HELP_CONTENTS, 0);
      return 1;
    case 2009:
      ShellDialog(hwnd, IDD_ABOUT, AboutDlgProc, 0);
      return 1;
    case 2013:
    case 2015:
    case 2017:
    case 2019:
    case 2021:
      DoWindowCommand(hwnd, wId, TRUE);
      return 1;
    case 2040:
    case 2147:
      // With the message window active, 0 sends the command on to that window instead of searching
      // from here.
      if (hwndLastMsgWnd && hwndActiveChild == hwndLastMsgWnd) return 0;
      return NextUnread(hwnd, wId);
    case 2062:
      if (ShowMessageBox(hwnd, 492, LoadText(7564), MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
      PurgeWithProgress(hwnd, nullptr, nullptr);
      return 1;
    case 2063:
      CompactAllTopics(hwnd, nullptr);
      return 1;
    case 2069:
      return MarkAllRead(hwnd);
    case 2077:
    case 2078:
    case 2079:
      // The three ids are consecutive and give view modes 0, 1 and 2.
      SetViewMode(wId - 2077);
      return 1;
    case 2106:
      return ToggleToolbar(hwnd);
    case 2107:
      return ToggleStatusBar(hwnd);
    case 2134:
      if (hwndFindDlg && IsWindow(hwndFindDlg)) SetFocus(hwndFindDlg);
      return 1;
    case 2135:
    case 2136:
      // As with Next Unread, an active message window gets the command itself.
      if (hwndLastMsgWnd && hwndActiveChild == hwndLastMsgWnd) return 0;
      return NextMarked(hwnd, wId == 2135);
    case 2156:
      return ReadMail(hwnd);
    case 2157:
      fStripUsenetHeaders = !fStripUsenetHeaders;
      BroadcastToMdiChildren(WM_HEADERSCHANGED, 0, 0);
      // Written as soon as it is switched, so the choice does not depend on an orderly exit.
      WritePrivateProfileString("Settings", "StripUsenetHeaders", fStripUsenetHeaders ? "1" : "0", szIniFile);
      return 1;
    case 5004:
      // With notification 1 the sender receives a font handle as the result of its message;
      // otherwise just 1.
      return wNotify == 1 ? LRESULT(GetStockObject(ANSI_VAR_FONT)) : 1;
    case 9002:
      return SendMail(hwnd);
    case 9003:
      if (wNotify == 1 && hwndOutBasket) {
        // Activating a minimised child would leave it an icon, so it is restored instead.
        if (IsIconic(hwndOutBasket))
          SendMessage(hwndMDIClient, WM_MDIRESTORE, WPARAM(hwndOutBasket), 0);
        else
          SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(hwndOutBasket), 0);
      }
      return 1;
  }
  return 0;
}

namespace {

// Asks every MDI child whether the session may end.
BOOL ChildrenAgreeToEnd() {
  if (!hwndMDIClient) return TRUE;
  // The MDI client's children include the title windows of minimised children. Those have an owner
  // and are passed over; the first real child to refuse settles the answer.
  for (HWND h = GetWindow(hwndMDIClient, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (!GetWindow(h, GW_OWNER) && !SendMessage(h, WM_QUERYENDSESSION, 0, 0)) return FALSE;
  return TRUE;
}

// MDI children have to go through WM_MDIDESTROY, so that the client keeps its active child and
// window list in order. A handle that is 0 or already gone is ignored.
void DestroyChild(HWND h) {
  if (h && IsWindow(h)) SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(h), 0);
}

LRESULT CloseFrame(HWND hwnd) {
  // During a connect run nothing is closed yet: the run is told to stop, the wish to close is
  // noted, and every window stays open.
  if (wOnline && fInSession) {
    // The connect run closes the frame when it has ended.
    nSessionState = SS_STOPPED;
    fCloseAfterSession = 1;
    return 0;
  }
  fCloseAfterSession = 0;
  // Set before the children are asked. One that clears it while handling WM_CLOSE calls off the
  // whole close.
  fClosing = 1;
  BuildConnectScript(0);
  BroadcastToMdiChildren(WM_CLOSE, 0, 0);
  if (!fClosing) return 0;
  DestroyChild(hwndOutBasket);
  DestroyChild(hwndConfList);
  DestroyChild(hwndTerminal);
  // Runs while the frame and the MDI client still exist, and only once the children can no longer
  // stop the close.
  ShutdownApplication(hwnd, 1);
  if (hwndMDIClient && IsWindow(hwndMDIClient)) DestroyWindow(hwndMDIClient);
  // Cleared before the frame goes, so a late WM_SIZE finds no client to move.
  hwndMDIClient = 0;
  DestroyWindow(hwnd);
  return 0;
}

// Windows ends whatever the children said: the data is saved in any case.
void EndSession(HWND hwnd) {
  NoteEndingSession(TRUE);
  // Unlike CloseFrame, this does not wait for the run to end; the shutdown follows at once.
  if (wOnline) nSessionState = SS_STOPPED;
  fClosing = 1;
  BuildConnectScript(0);
  ShutdownApplication(hwnd, 1);
}

}  // namespace

LRESULT CALLBACK FrameWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      hwndFrame = hwnd;
      CLIENTCREATESTRUCT ccs{};
      HMENU hMenu = GetMenu(hwnd);
      int n = hMenu ? GetMenuItemCount(hMenu) : 0;
      // The window list goes into the last popup but one: with 8 entries on the bar that is index
      // 6.
      ccs.hWindowMenu = n >= 2 ? GetSubMenu(hMenu, n - 2) : 0;
      ccs.idFirstChild = ID_FIRSTCHILD;
      hwndMDIClient =
          CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | MDIS_ALLCHILDSTYLES,
                       0, 0, 0, 0, hwnd, HMENU(ID_MDICLIENT), hInst, &ccs);
      // Timer 1 drives the clock in the status bar. Failing to get it is logged but does not stop
      // the program.
      if (!SetTimer(hwnd, 1, 1000, nullptr)) ADDEVENTLOGITEM(0x2004, LoadText(7462));
      // The bars: the status bar along the bottom, the tool bar where it was left.
      hwndStatusBar = CreateStatusBar(hwnd, aColours[CI_STATUS], aFonts[FI_STATUSBAR]);
      hwndFontStatusBar = hwndStatusBar;
      if (hwndStatusBar && fStatusBar) ShowWindow(hwndStatusBar, SW_SHOWNA);
      SetToolbarStatusBar(hwndStatusBar);
      LoadToolbar(hwnd, szIniFile);
      // -1 from WM_CREATE makes the creation of the frame fail, as it cannot work without its MDI
      // client.
      return hwndMDIClient ? 0 : -1;
    }
    case WM_SIZE: {
      // Sizes can arrive before the client is created or after CloseFrame has cleared its handle.
      if (!hwndMDIClient) break;
      RECT rc;
      LayoutFrameBars(hwnd, hwndStatusBar, LOWORD(lParam), HIWORD(lParam), &rc);
      // Here rc holds edges, unlike the rectangles of LayoutFrame, so width and height are
      // differences.
      SetWindowPos(hwndMDIClient, 0, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      ShowWindow(hwndMDIClient, SW_SHOW);
      PostMessage(hwnd, WM_UPDATEUNREAD, 0, 0);
      // The status dialog is shown again with the frame, but takes the activation only when the
      // terminal is the active child.
      if ((wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) && hwndStatusDlg && IsWindow(hwndStatusDlg))
        ShowWindow(hwndStatusDlg, hwndActiveChild && hwndActiveChild == hwndTerminal ? SW_SHOW : SW_SHOWNA);
      return 0;
    }
    case WM_ACTIVATE:
      // After a mouse click the focus is left to the click; putting the saved window back would
      // take it away from the one clicked.
      if (LOWORD(wParam) != WA_CLICKACTIVE) {
        if (LOWORD(wParam) == WA_INACTIVE) {
          if (HWND f = GetFocus()) hwndFocusSaved = f;
        } else if (hwndFocusSaved && IsWindow(hwndFocusSaved)) {
          SetFocus(hwndFocusSaved);
        }
      }
      break;
    case WM_ACTIVATEAPP:
      fFrameActive = wParam != 0;
      break;
    case WM_SYSCOLORCHANGE:
      if (Tvdm.SysColorChange) Tvdm.SysColorChange();
      [[fallthrough]];
    case WM_WININICHANGE:
      // A colour change always gets here through the case above. A WIN.INI change counts only when
      // it names the colors section, and lParam can be null when no section is named.
      if (msg == WM_SYSCOLORCHANGE || (lParam && !lstrcmpi(LPCSTR(lParam), "colors"))) {
        // The old brushes are deleted before their handles are overwritten, or they would be lost.
        if (hbrWindow) DeleteObject(hbrWindow);
        if (hbrWindow2) DeleteObject(hbrWindow2);
        crWindow = GetSysColor(COLOR_WINDOW);
        hbrWindow = CreateSolidBrush(crWindow);
        hbrWindow2 = CreateSolidBrush(crWindow);
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
      }
      break;
    case WM_COMMAND: {
      LRESULT r = FrameCommand(hwnd, WORD(wParam), HWND(LOWORD(lParam)), HIWORD(lParam));
      if (r) return r;
      // The child's turn comes only when the frame has returned 0, and a result other than 0 from
      // it ends the matter.
      if (hwndActiveChild && IsWindow(hwndActiveChild)) {
        if (SendMessage(hwndActiveChild, WM_COMMAND, wParam, lParam)) return 0;
      }
      // Nothing ran it. A command the user could choose from the main or message bar (there and
      // not greyed) whose row is still empty says its window is not built yet; one of
      // a window that is not active (greyed, or not on this bar) does nothing, and
      // under a window's own bar that window has taken it.
      WORD wId = WORD(wParam);
      if (wId >= ID_FIRSTCHILD && wId < ID_FIRSTCHILD + 100) break;  // the window list
      if (LPCSTR name = GetCommandWindowName(wId);
          name && (GetMenu(hwnd) == hMenuMain || GetMenu(hwnd) == hMenuMessage)) {
        HMENU hMenu = GetMenu(hwnd);
        // Greying is brought up to date first, because a command from a key or button can arrive
        // without the menu having been opened.
        if (hMenu) UpdateMenuState(hwndActiveChild, hMenu);
        // A state of -1 means the id is not on this menu at all.
        UINT state = hMenu ? GetMenuState(hMenu, wId, MF_BYCOMMAND) : UINT(-1);
        if (state != UINT(-1) && !(state & (MF_GRAYED | MF_DISABLED))) {
          ShowNotBuilt(hwnd, name);
          return 0;
        }
      }
      break;
    }
    case WM_TIMER:
      if (wParam == 1) {
        char text[40];
        if (wOnline == ONLINE_CONNECTED) {
          // Tick counts are unsigned, so the difference stays right when the counter wraps past
          // its maximum.
          FormatElapsed((GetTickCount() - dwConnectTicks) / 1000, text, sizeof text);
        } else {
          struct dostime_t now;
          _dos_gettime(&now);
          TIMEREC t{now.hour, now.minute, now.second, 0};
          FormatTime(&t, text);
        }
        SetStatusText(4, text);
      } else if (wParam == 2) {
        SweepIdleTopics();
      } else if (wParam == 3) {
        FlashWindow(hwnd, TRUE);
      }
      return 0;
    case WM_INITMENU:
      // An active child prepares the menu itself, and its answer is returned as it is.
      if (hwndActiveChild && IsWindow(hwndActiveChild))
        return SendMessage(hwndActiveChild, WM_INITMENU, wParam, lParam);
      // With no child the frame brings its own items up to date (the bars' checks).
      return UpdateMenuState(0, HMENU(wParam));
    case WM_MENUSELECT: {
      WORD wFlags = LOWORD(lParam);
      HMENU hMenu = HMENU(HIWORD(lParam));
      // For a popup wParam holds the menu's handle and for a plain item the command id, so only
      // one of the two is passed and the other is 0.
      if (wFlags & MF_POPUP)
        ShowMenuHelp(hwnd, hMenu, 0, HMENU(wParam), wFlags);
      else
        ShowMenuHelp(hwnd, hMenu, WORD(wParam), 0, wFlags);
      return 0;
    }
    case WM_SETFRAMEMENU:
      // Both handles are checked before the swap. The bar has to be redrawn afterwards, since
      // WM_MDISETMENU does not do it.
      if (IsMenu(HMENU(wParam)) && IsMenu(HMENU(LOWORD(lParam)))) {
        SendMessage(hwndMDIClient, WM_MDISETMENU, wParam, lParam);
        DrawMenuBar(hwnd);
      }
      return 0;
    case WM_FRAMESTARTUP:
      FrameStartup(hwnd);
      return 0;
    case WM_UPDATEUNREAD: {
      char text[80];
      std::snprintf(text, sizeof text, LoadText(7530), (unsigned long)dwTotalUnread);
      SetStatusText(0, text);
      UpdateMessageCommands();  // Next Unread follows the count
      return 0;
    }
    case WM_QUERYENDSESSION:
      // The run is told to stop here, but the answer to Windows still depends only on the
      // children.
      if (wOnline && fInSession) {
        nSessionState = SS_STOPPED;
        fCloseAfterSession = 1;
      }
      return ChildrenAgreeToEnd();
    case WM_ENDSESSION:
      // wParam is 0 when the session goes on after all, and then nothing is shut down.
      if (wParam) EndSession(hwnd);
      return 0;
    case WM_CLOSE:
      return CloseFrame(hwnd);
    case WM_DESTROY: {
      HMENU cur = GetMenu(hwnd);
      for (HMENU* m : {&hMenuMessage, &hMenuTerminal, &hMenuMain}) {
        // Windows destroys the menu attached to the window along with it, so only the others are
        // deleted here.
        if (*m && *m != cur) DestroyMenu(*m);
        *m = 0;
      }
      if (hMenuUtilities) DestroyMenu(hMenuUtilities);
      hMenuUtilities = 0;
      if (hMenuPopups) DestroyMenu(hMenuPopups);
      hMenuPopups = 0;
      KillTimer(hwnd, 1);
      // Has to come before hwndFrame is cleared, or the timer would not be stopped.
      StopSweeper();
      hwndFrame = 0;
      hwndMDIClient = 0;
      PostQuitMessage(0);
      return 0;
    }
  }
  // An MDI frame must end here and not in DefWindowProc: choosing a child from the window list and
  // the children's menu keys depend on it.
  return DefFrameProc(hwnd, hwndMDIClient, msg, wParam, lParam);
}

// The connect run's clock start (the up-call the session fills in).
void NoteConnectTicks(DWORD dwTicks) { dwConnectTicks = dwTicks; }
