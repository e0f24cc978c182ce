// The connect run: script, line, the service's prompts and closing questions,
// hang-up, and the downloads read into the message base.
#include "session/connect.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "res/shell.h"
#include "session/arc.h"
#include "session/commsettings.h"
#include "session/connectscript.h"
#include "session/runwait.h"
#include "session/scratchpad.h"
#include "session/script.h"
#include "session/sessionstate.h"
#include "session/terminal.h"
#include "session/upcalls.h"
#include "session/wait.h"
#include "session/modem.h"
#include "session/zmodem.h"
#include "shell/controls/controls.h"
#include "shell/controls/toolbar.h"
#include "tvcomm16/tvcomm16.h"
#include "views/fileindex.h"
#include "views/msgwnd.h"

// Carries a connection from the recovery question to the first unread message. RunOnlineSession
// prepares toolbar, time-outs and transfer settings, has the connect script built, then runs an
// external command line or lets DriveLine work the port, modem and service dialogue. The steps
// share nSessionState: they go on while it is SS_RUNNING, and its final value selects the failure
// report. Once the line is down, partial downloads are set aside, archives extracted and the
// scratchpads read, in that order. fInSession is set during the run, and the command entry points
// test it to refuse a second one.
DWORD dwSessionConnectTicks;

namespace {

const char kSettings[] = "Settings";
const UINT kSessionButtons[] = {2000, 2047, 2114, 2140, 2138};

// A text of the string table, or the built-in one when the table has none.
LPCSTR Text(UINT uId, LPCSTR lpszDefault) {
  // An empty string counts as missing too, so the built-in text replaces it.
  LPCSTR s = LoadText(uId);
  return s && *s ? s : lpszDefault;
}

void Status(LPCSTR lpszText) {
  // The SessionHost callbacks are optional; the code here tests each one before calling it.
  if (SessionHost.lpfnSetStatusText) SessionHost.lpfnSetStatusText(lpszText);
}

// The run's status is over: the frame's line shows the unread count again.
void CloseStatus() {
  // Posted, not sent, so the run goes on without waiting for the frame to repaint its line.
  if (hwndFrame) PostMessage(hwndFrame, WM_UPDATEUNREAD, 0, 0);
}

void SessionButtons(BOOL fEnabled) {
  for (UINT id : kSessionButtons) SetToolbarButtonState(id, fEnabled);
}

void Sweeper(BOOL fRun) {
  if (fRun && SessionHost.lpfnStartSweeper) SessionHost.lpfnStartSweeper();
  if (!fRun && SessionHost.lpfnStopSweeper) SessionHost.lpfnStopSweeper();
}

// FALSE when the host has no callback. The host is asked again at each use, so the answer may
// change during a run.
BOOL ClosingAfterSession() { return SessionHost.lpfnCloseAfterSession && SessionHost.lpfnCloseAfterSession(); }

void Send(int idPort, LPCSTR lpsz) { TVC_WRITESTRING(idPort, lpsz, int(std::strlen(lpsz)), 0); }

// The main prompt: "More ?" pages are turned, sub-prompts left, and a prompt counts
// only when the service stays silent after it.
void WaitForMainPrompt(int idPort) {
  // The order matters, because the code below tests index ranges: 0 is the pager, 1 and 2 are the
  // main prompt, and 3 and up are sub-prompts. "R:" is index 3 and is answered with "q".
  static LPCSTR aPrompts[] = {"More ?", "Main:", "M:", "R:", "Rf:", "Read:", "Mail:", "Ml:"};
  while (nSessionState == SS_RUNNING) {
    int i = WaitForLinePrompt(8, aPrompts, nullptr, 0);
    if (i < 0) return;
    if (i == 0) {
      TVC_WRITECHAR(idPort, 13, 0);
      continue;
    }
    if (i >= 3) {
      // A sub-prompt is never the main prompt: leave it and wait for the next.
      Send(idPort, "q\n");
      continue;
    }
    // Characters arriving during this pause show that the match was only part of running output,
    // so the loop waits for the next prompt.
    if (!PumpWait(0, 200)) return;
    if (!TVC_ISCHARREADY(idPort)) return;
  }
}

// The closing questions up to "HANGUP".
void AnswerClosingQuestions(int idPort) {
  static LPCSTR aQuestions[] = {"y/n)? ", "HANGUP", "y/n/q)? "};
  // Index 1 is "HANGUP" and ends the dialogue; a negative index means nSessionState has been set.
  // For the other two, szLine holds the question line from which the answer is chosen.
  while (nSessionState == SS_RUNNING) {
    char szLine[300];
    int i = WaitForLineEnd(3, aQuestions, szLine, sizeof szLine);
    if (i == 1 || i < 0) return;
    char c = AnswerServiceQuestion(szLine);
    // One letter and a carriage return: an answer of 'N' goes out as "N\r".
    char reply[3] = {c, '\r', 0};
    Send(idPort, reply);
  }
}

// Turns the final nSessionState into an event-log entry and, outside automatic mode, a message
// box. States without a case, SS_RUNNING among them, return silently.
void ReportFailure() {
  UINT uText = 0;
  int nHelp = 0;
  LPCSTR lpszDefault = "";
  switch (nSessionState) {
    case SS_STOPPED:
      uText = IDS_INTERRUPTED, nHelp = HELP_INTERRUPTED, lpszDefault = "Connect interrupted by user";
      break;
    case SS_TIMEOUT:
      uText = IDS_TIMEDOUT, nHelp = HELP_TIMEDOUT, lpszDefault = "Timed-out waiting for a response";
      break;
    case SS_NOCONNECT:
      uText = IDS_NOCONNECTION, nHelp = HELP_NOCONNECTION, lpszDefault = "Could not connect to Vab";
      break;
    case SS_CARRIER:
      uText = IDS_CARRIERDROPPED, nHelp = HELP_CARRIERDROPPED, lpszDefault = "Carrier dropped";
      break;
    default:
      return;
  }
  char szText[200];
  lstrcpyn(szText, Text(uText, lpszDefault), sizeof szText);
  ADDEVENTLOGITEM(LOG_COMMS | LOG_ERROR, szText);
  if (!fAutoMode) ShowMessageBox(hwndTerminal, nHelp, szText, MB_OK | MB_ICONEXCLAMATION);
}

void OpenFirstUnread(WORD wFlags) {
  CURMSG cur{};
  int nOrder = MsgWndLinks.lpnViewMode ? *MsgWndLinks.lpnViewMode : MO_REFERENCE;
  // A message is opened only when the search succeeds and both handles are set; otherwise the
  // notice below may appear, but not for a run with SF_NONEWMESSAGES or in automatic mode.
  if (GETNEXTUNREADMSG(&cur, nOrder) && cur.hTopic && cur.hMsg) {
    OpenMessageWindow(cur.hTopic, cur.hMsg, 0);
    return;
  }
  if (!(wFlags & SF_NONEWMESSAGES) && !fAutoMode)
    ShowMessageBox(hwndFrame, HELP_NONEWMESSAGES, Text(IDS_NONEWMESSAGES, "No new messages were downloaded."),
                   MB_OK | MB_ICONEXCLAMATION);
}

// Asks about an interrupted connection's scratchpad: -1 cancel, else recover 0 or 1.
int RecoveryQuestion() {
  // The "recover" key is the only sign of an interrupted connection. Automatic mode accepts the
  // recovery without asking.
  if (!GetPrivateProfileInt(kSettings, "recover", 0, szIniFile)) return 0;
  if (fAutoMode) return 1;
  int a =
      ShowMessageBox(hwndFrame, HELP_RECOVER,
                     Text(IDS_RECOVERQUESTION,
                          "Last connection was interrupted.\n\nDo you want Tivor to try to recover the scratchpad ?"),
                     MB_YESNOCANCEL | MB_ICONQUESTION);
  if (a == IDCANCEL) return -1;
  if (a == IDNO) {
    // Clearing the key keeps the next run from asking again. Cancel leaves it set, so the question
    // returns next time.
    WritePrivateProfileString(kSettings, "recover", "0", szIniFile);
    return 0;
  }
  return 1;
}

// TVDM is bound by ordinal; without the library there is no dialog.
HWND CreateNoFocusDialog(HWND hwndParent, LPCSTR lpszTemplate, DLGPROC lpfnDlg) {
  using CREATENOFOCUS = HWND(WINAPI*)(HINSTANCE, HWND, LPCSTR, DLGPROC, LPARAM, BOOL);
  // GetModuleHandle finds the library only if it is already loaded and takes no reference, so
  // there is nothing to free.
  HMODULE hTvdm = GetModuleHandle("TVDM");
  auto lpfn =
      hTvdm
          ? reinterpret_cast<CREATENOFOCUS>(reinterpret_cast<void (*)(void)>(GetProcAddress(hTvdm, MAKEINTRESOURCE(9))))
          : nullptr;
  return lpfn ? lpfn(hInst, hwndParent, lpszTemplate, lpfnDlg, 0, FALSE) : 0;
}

// The dialog has no controls to handle: UncompressWithProgress fills it in and destroys it.
BOOL CALLBACK UncompressDlgProc(HWND, UINT uMsg, WPARAM, LPARAM) { return uMsg == WM_INITDIALOG; }

// A scratchpad whose download was cut short is not read: what it holds comes whole
// with the recovery at the next connection. It is kept in the archive directory.
void SetAsidePartialDownload() {
  if (!GetPrivateProfileInt(kSettings, "recover", 0, szIniFile)) return;
  for (const char* name : {"scratchp.dat", "scratchp.rcv"}) {
    OFSTRUCT of;
    if (OpenFile(name, &of, OF_EXIST) == HFILE_ERROR) continue;
    AddEventLogLine(LOG_COMMS | LOG_WARNING, "Incomplete download %s not read", name);
    // If the backup fails the file is deleted, so that ExtractDownloads cannot pick it up
    // afterwards.
    if (!BackupFile(name)) DosRemove(name);
    return;
  }
}

// A compressed download that does not extract is kept in the archive directory
// instead of being read as text.
void ExtractDownloads(HWND hwndParent) {
  for (const char* name : {"scratchp.rcv", "scratchp.dat", "usenet.dat", "usenet.rcv"}) {
    OFSTRUCT of;
    if (OpenFile(name, &of, OF_EXIST) == HFILE_ERROR) continue;
    // Plain text files also return TRUE here, so only archives that failed to extract reach the
    // backup.
    if (!UncompressDownloadFile(hwndParent, name)) {
      if (!BackupFile(name)) {
        char szBak[16];
        // The name is cut to eight characters and the extension then placed at the first dot.
        // "usenet.dat" first gives "usenet.d.BAK", which the next line shortens to "usenet.BAK".
        std::snprintf(szBak, sizeof szBak, "%.8s.BAK", name);
        if (char* dot = std::strchr(szBak, '.')) std::strcpy(dot, ".BAK");
        // An older backup is removed first so that the name is free for the rename.
        DosRemove(szBak);
        DosRename(name, szBak);
      }
    }
  }
}

// Only the first phone entry is checked: its number and its script must both be filled in.
BOOL ConfigurationComplete() { return szNickname[0] && szPassword[0] && szPhoneNumber[0][0] && szPhoneScript[0][0]; }

// The line part of the run: terminal, modem, connection script, the service's
// prompts, newmes.scr, closing questions, hang-up and the failure report.
void DriveLine(HWND, LPCSTR lpszScript, WORD wFlags, bool fTelnet) {
  const bool fTerminal = (wFlags & SF_TERMINAL) != 0;
  Sweeper(FALSE);
  Status(Text(IDS_CONNECTING, "Connecting to Vab"));
  nSessionState = SS_RUNNING;
  wOnline = ONLINE_CONNECTING;
  Status(Text(IDS_INITIALIZING, "Initializing..."));

  // A negative port number means the terminal could not open its port; fHangUp then stays false
  // and the hang-up is skipped.
  int idPort = OpenTerminalWindow(hwndMDIClient, FALSE);
  bool fHangUp = false;
  if (idPort < 0) {
    nSessionState = SS_PORTERROR;
  } else {
    idSessionPort = idPort;
    // The wait primitives read the line themselves.
    TVC_ENABLENOTIFICATIONS(hwndTerminal, idPort, 0);
    if (!fTerminal) SetTerminalAnsiMode(0);
    if (hwndTerminal) SetFocus(hwndTerminal);
    fHangUp = true;
    // A modem that fails to initialize is not hung up, but a failed dial is. Telnet skips both
    // calls.
    if (!fTelnet && InitModem(0, idPort) != 0) {
      fHangUp = false;
    } else if (!fTelnet && DialService(0, idPort) != 0) {
      // hang up below
    } else {
      // Notes the start tick that LogConnectTime(1) subtracts. wOnline becomes ONLINE_CONNECTED
      // only here, so a failed dial logs no duration.
      LogConnectTime(0);
      wOnline = ONLINE_CONNECTED;
      if (fLogConnection) {
        BackupFile("connect.log");
        OpenTerminalLog("connect.log");
      }
      Status(Text(IDS_CONNECTED, "Connected to Vab"));
      // Telnet has its own script, whatever the caller passed; next comes the caller's script,
      // then that of the phone entry at iConnectedPhone.
      LPCSTR lpszConnect = fTelnet ? "TELNET.SCR" : lpszScript ? lpszScript : szPhoneScript[iConnectedPhone];
      // SS_SCRIPTEND is set only over SS_RUNNING, so a more exact cause such as SS_TIMEOUT or
      // SS_CARRIER survives for ReportFailure.
      if (!RunScript(idPort, lpszConnect) && nSessionState == SS_RUNNING) nSessionState = SS_SCRIPTEND;
      if (fTerminal) CloseStatus();
      if (fTerminal && nSessionState == SS_RUNNING) {
        // The line stays up for the user.
        TVC_ENABLENOTIFICATIONS(hwndTerminal, idPort, 1);
        if (hwndTerminal) SetFocus(hwndTerminal);
        Sweeper(TRUE);
        // Leaves without hanging up and with wOnline still ONLINE_CONNECTED, which is how
        // RunOnlineSession recognizes a terminal session still in progress.
        return;
      }
      if (!fTerminal) {
        // Returns at once if the connection script failed, since its loop runs only in SS_RUNNING.
        WaitForMainPrompt(idPort);
        if (nSessionState == SS_RUNNING && !RunScript(idPort, "NEWMES.SCR") && nSessionState == SS_RUNNING)
          nSessionState = SS_SCRIPTEND;
        Status(Text(IDS_DISCONNECTING, "Disconnecting from Vab"));
        Status(Text(IDS_PLEASEWAIT, "Please wait..."));
        if (nSessionState == SS_RUNNING) AnswerClosingQuestions(idPort);
      }
    }
  }
  if (fHangUp) {
    if (wOnline == ONLINE_CONNECTED) LogConnectTime(1);
    if (!fTelnet) HangUp(idPort);
    CloseTerminalLog();
  }
  // Set before ReportFailure, whose message box can stay open for long, so the line does not count
  // as online meanwhile.
  wOnline = ONLINE_IDLE;
  CloseStatus();
  ReportFailure();
  if (hwndTerminal) {
    // After a terminal session the window stays open with notifications back on, unless the
    // program is closing or no port was opened.
    if (fTerminal && !ClosingAfterSession() && idPort >= 0)
      TVC_ENABLENOTIFICATIONS(hwndTerminal, idPort, 1);
    else
      SendMessage(hwndTerminal, WM_CLOSE, 0, 0);
  }
}

}  // namespace

// Leaves one of the two files: success deletes the archive, failure deletes the partial output.
// The dialog is optional, and without it ExtractArc gets a null gauge.
BOOL UncompressWithProgress(HWND hwndParent, LPCSTR lpszArchive, LPCSTR lpszOutput) {
  (void)hwndParent;
  hwndStatusDlg = CreateNoFocusDialog(hwndFrame, MAKEINTRESOURCE(IDD_UNCOMPRESS), UncompressDlgProc);
  HWND hwndGauge = 0;
  if (hwndStatusDlg) {
    char sz[200];
    // The string table's text is used as the format, so it must hold exactly one %s.
    std::snprintf(sz, sizeof sz, Text(IDS_UNCOMPRESSING, "Uncompressing: %s"), lpszOutput);
    SetDlgItemText(hwndStatusDlg, IDC_PROGTEXT, sz);
    PumpMessage(hwndStatusDlg);
    hwndGauge = GetDlgItem(hwndStatusDlg, IDC_GAUGE);
    if (hwndGauge) SendMessage(hwndGauge, GGM_SETSTYLE, 1, 0);
  }
  int ok = ExtractArc(hwndGauge, lpszArchive, lpszOutput);
  if (hwndStatusDlg) DestroyWindow(hwndStatusDlg);
  // The handle is global, so it is cleared to keep other code from using a destroyed window.
  hwndStatusDlg = 0;
  if (ok == 1) {
    DosRemove(lpszArchive);
    return TRUE;
  }
  // This also frees the name that UncompressDownloadFile needs to rename the archive back.
  DosRemove(lpszOutput);
  LPCSTR lpszText = Text(IDS_UNCOMPRESSERROR,
                         "Error uncompressing file.\n\nFile may be invalid or there was not enough disk space to "
                         "uncompress the file.");
  if (!fAutoMode) ShowMessageBox(hwndFrame, HELP_UNCOMPRESSERROR, lpszText, MB_OK | MB_ICONEXCLAMATION);
  LogInPlaceOfBox(LOG_DISKIO | LOG_ERROR, lpszText);
  return FALSE;
}

BOOL UncompressDownloadFile(HWND hwndParent, LPCSTR lpszFile) {
  if (!IsArcFile(lpszFile)) return TRUE;
  char szTemp[PATH_MAX_DOS];
  GetTempFileName(0x80, "ASC", 0, szTemp);
  // With a unique number of 0, GetTempFileName creates the file; it must go before the rename can
  // take its name.
  DosRemove(szTemp);
  if (DosRename(lpszFile, szTemp) != 0) return FALSE;
  if (UncompressWithProgress(hwndParent, szTemp, lpszFile)) return TRUE;
  // The archive goes back under its own name, as it came.
  DosRename(szTemp, lpszFile);
  return FALSE;
}

// Parts that are zero are left out and each part ends in a blank: 3725 gives "1 hour 2 minutes 5
// seconds ", 3600 gives "1 hour ", and 0 gives an empty string.
void FormatConnectDuration(DWORD dwSeconds, LPSTR lpszOut, size_t cbOut) {
  std::string s;
  const DWORD parts[3] = {dwSeconds / 3600, dwSeconds / 60 % 60, dwSeconds % 60};
  const char* names[3] = {"hour", "minute", "second"};
  for (int i = 0; i < 3; ++i) {
    if (!parts[i]) continue;
    char sz[40];
    std::snprintf(sz, sizeof sz, "%d %s%s ", int(parts[i]), names[i], parts[i] >= 2 ? "s" : "");
    s += sz;
  }
  lstrcpyn(lpszOut, s.c_str(), int(cbOut));
}

void LogConnectTime(WORD wWhat) {
  char sz[160];
  if (wWhat == 0) {
    dwSessionConnectTicks = GetCurrentTime();
    if (SessionHost.lpfnNoteConnectTicks) SessionHost.lpfnNoteConnectTicks(dwSessionConnectTicks);
    std::snprintf(sz, sizeof sz, Text(IDS_CONNECTEDAT, "Connected to Vab at %u baud"), wBaudRate);
  } else {
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000F00
    // is 0x1000, or 4096 milliseconds, logged as 4 seconds.
    DWORD dwSeconds = (DWORD(GetCurrentTime()) - dwSessionConnectTicks) / 1000;
    char szDuration[100];
    FormatConnectDuration(dwSeconds, szDuration, sizeof szDuration);
    std::snprintf(sz, sizeof sz, "%s%s", Text(IDS_DISCONNECTED, "Disconnected from Vab. Duration = "), szDuration);
  }
  ADDEVENTLOGITEM(LOG_COMMS | LOG_MESSAGE, sz);
}

int RunOnlineSession(HWND hwndParent, LPCSTR lpszScript, WORD wFlags) {
  const bool fTerminal = (wFlags & SF_TERMINAL) != 0;
  int nRecover = 0;
  if (!fTerminal) {
    nRecover = RecoveryQuestion();
    // Cancel leaves before anything has been changed, so the result is the state of the previous
    // run.
    if (nRecover < 0) return nSessionState;
  }
  const bool fTelnet = std::strcmp(szCommPort, "TELNET") == 0;
  SessionButtons(FALSE);
  // Added before the start event, so that its handlers see the flag as well.
  if (fInternalComms) wFlags |= SF_INTERNAL;
  RaiseEvent(EV_SESSIONSTART, LPARAM(wFlags));
  fInSession = 1;
  nReceiveTimeout = nDefaultTimeout;
  ReadConnectScriptSettings();
  nSessionState = SS_RUNNING;

  // The transfers of the run go to the download folder and never ask.
  ZMSETTINGS zsBefore = *ZmodemGetSettings();
  // zsBefore keeps the settings from before the run. They are put back on the exits below, except
  // when a terminal session stays connected.
  ZMSETTINGS zs = zsBefore;
  if (SessionHost.lpfnGetDownloadDir) SessionHost.lpfnGetDownloadDir(zs.szDownloadDir, sizeof zs.szDownloadDir);
  zs.dwBaudRate = wBaudRate;
  zs.fDtr = fCarrierDetect;
  zs.fConnectRun = TRUE;
  if (!zs.dwCharTimeout) zs.dwCharTimeout = 10000;
  ZmodemSetSettings(&zs);

  // The session flags are translated into the script builder's own: SF_MAILONLY with an accepted
  // recovery gives BCS_MAILONLY | BCS_RECOVER.
  WORD wGenerator = WORD((wFlags & SF_NONEWMESSAGES ? BCS_NONEWMESSAGES : 0) | (nRecover ? BCS_RECOVER : 0) |
                         (wFlags & SF_MAILONLY ? BCS_MAILONLY : 0));
  bool fRead = false;
  // If the script cannot be built, fRead stays false: no end event is raised and no downloads are
  // read, but the cleanup still runs.
  if (BuildConnectScript(wGenerator)) {
    if (!(wFlags & SF_INTERNAL)) {
      RunProgramAndWait(szCmdLine, SW_SHOW, hInst);
      fRead = true;
    } else if (!ConfigurationComplete()) {
      LPCSTR lpszText = Text(IDS_CONFIGINCOMPLETE,
                             "Your Tivor configuration is incomplete. Ensure that your Vab name and password is set "
                             "in the Vab Settings dialog, and that at least one phone number and connection script "
                             "is defined in the Communications Settings dialog.");
      if (!fAutoMode) ShowMessageBox(hwndFrame, HELP_CONFIGINCOMPLETE, lpszText, MB_OK | MB_ICONEXCLAMATION);
      LogInPlaceOfBox(LOG_COMMS | LOG_ERROR, lpszText);
      // This early return must undo the setup itself: buttons, fInSession and transfer settings.
      SessionButtons(TRUE);
      fInSession = 0;
      ZmodemSetSettings(&zsBefore);
      return nSessionState;
    } else {
      DriveLine(hwndParent, lpszScript, wFlags, fTelnet);
      // Matches DriveLine's early return with the line still up. Nothing has been downloaded for
      // reading, so only the buttons, the busy flag and the new-object flags are reset.
      if (fTerminal && nSessionState == SS_RUNNING && wOnline == ONLINE_CONNECTED) {
        SessionButtons(TRUE);
        fInSession = 0;
        ClearNewObjectFlags();
        zs.fConnectRun = FALSE;  // the user's own transfers in the terminal may ask
        ZmodemSetSettings(&zs);
        return nSessionState;
      }
      fRead = true;
    }
  }
  if (fRead) {
    RaiseEvent(EV_SESSIONEND, LPARAM(nSessionState));
    if (!ClosingAfterSession() && !fTerminal) {
      // The order is needed: a partial file must be gone before extraction, and archives must be
      // text before the scratchpads are read.
      SetAsidePartialDownload();
      ExtractDownloads(hwndFrame);
      ReadDownloadedScratchpads(hwndFrame);
      ParseIndexReport();
      Sweeper(TRUE);
    } else if (!ClosingAfterSession()) {
      Sweeper(TRUE);
    }
  }
  ZmodemSetSettings(&zsBefore);
  SessionButtons(TRUE);
  fInSession = 0;
  ClearNewObjectFlags();
  // Only a run that ended without failure shows a message, and only after fInSession is cleared,
  // so the commands work again while the window or notice is up.
  if (fRead && nSessionState == SS_RUNNING && !ClosingAfterSession() && !fTerminal) OpenFirstUnread(wFlags);
  // Comes last because it closes the frame, which the steps above still use.
  if (ClosingAfterSession() && hwndFrame) SendMessage(hwndFrame, WM_CLOSE, 0, 0);
  return nSessionState;
}

void TerminalConnectCommand(HWND hwndParent) {
  if (fInSession) return;
  // Automatic mode takes the No branch: the terminal opens without dialling.
  int a = fAutoMode ? IDNO
                    : ShowMessageBox(hwndParent, HELP_CONNECTQUESTION, Text(IDS_CONNECTQUESTION, "Connect to Vab ?"),
                                     MB_YESNO | MB_ICONQUESTION);
  if (a == IDYES) {
    RunOnlineSession(hwndParent, nullptr, SF_TERMINAL);
    return;
  }
  ReadConnectScriptSettings();
  BuildConnectScript(0);
  OpenTerminalWindow(hwndMDIClient, TRUE);
}

LRESULT ConnectCommand(HWND hwndFrame, WORD wId, HWND, WORD) {
  if (fInSession) return 1;
  // Any other id, such as 2000, gives no flags and so a full connect. The parameter hwndFrame
  // hides the global of the same name here.
  WORD wFlags = wId == 2114 ? SF_NONEWMESSAGES : wId == 2140 ? SF_MAILONLY : 0;
  RunOnlineSession(hwndFrame, nullptr, wFlags);
  return 1;
}

LRESULT TerminalCommandRow(HWND hwndFrame, WORD, HWND, WORD) {
  // The test for a running session is made inside this call.
  TerminalConnectCommand(hwndFrame);
  return 1;
}
