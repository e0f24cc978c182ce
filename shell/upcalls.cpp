// Every call the lower parts make up to the program, filled once at start-up. An
// entry left empty names the window that fills it when it comes.
#include "shell/addons.h"
#include "shell/print.h"
#include "shell/shell.h"

#include <cstdio>

#include "msgbase/check.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "msgbase/upcalls.h"
#include "res/shell.h"
#include "views/checkdlg.h"
#include "views/compose.h"
#include "views/msgwnd.h"
#include "session/scratchpad.h"
#include "shell/tvdmbind.h"
#include "session/templates.h"
#include "session/transferhost.h"
#include "session/importdlg.h"
#include "session/upcalls.h"
#include "views/upcalls.h"

void NoteConnectTicks(DWORD dwTicks);  // the frame's clock pane

namespace {

void StatusLine(LPCSTR lpszText) { SetStatusText(0, lpszText); }

// The scratchpad reader's progress goes to the running step's dialog.
void ScratchpadGauge(WORD wPercent) {
  if (hwndStatusDlg && IsWindow(hwndStatusDlg)) SendDlgItemMessage(hwndStatusDlg, IDC_GAUGE, 1024, wPercent, 0);
}
// A text under its title, word-wrapped, on the chosen printer.
BOOL PrintPlainText(HWND hwndOwner, LPCSTR lpszTitle, LPCSTR lpszText) {
  PRINTJOB job{};
  PRINTREQUEST req{};
  req.lpJob = &job;
  std::snprintf(job.szTitle, sizeof job.szTitle, "%s", lpszTitle);
  if (!PrintDialog(hwndOwner, &req) || !RunPrintJob(hwndOwner, &job)) return FALSE;
  BOOL fOk = PrintStartPage(hwndOwner, &job) && PrintLine(hwndOwner, &job, lpszTitle) &&
             PrintLine(hwndOwner, &job, "") && PrintText(hwndOwner, &job, lpszText);
  if (fOk) fOk = PrintEndPage(hwndOwner, &job);
  return EndPrintJob(hwndOwner, &job) && fOk;
}
void ScratchpadPoll() {
  if (!PumpMessage(hwndStatusDlg)) fStopRequested = TRUE;
}

// The program's message box: TVDM's, with a Help button when the text has a help
// context, which opens that topic.
LRESULT CALLBACK MessageBoxHelpHook(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_TVDMHELP || (msg == WM_COMMAND && wParam == IDTVMBHELP))
    ShellHelp(hDlg, "tivor.hlp", HELP_CONTEXT, DWORD(nHelpContext));
  return 0;
}

BOOL CloseAfterSession() { return fCloseAfterSession; }
int ActiveSelectedWord(LPSTR lpszWord, int nMax) { return SelectedWord(hwndMsgWnd, lpszWord, nMax); }
void DownloadDir(LPSTR lpszDir, size_t cbDir) { lstrcpyn(lpszDir, szDownloadDir, int(cbDir)); }

// The tool-bar buttons of the transfers come with the tool bar.
void SetInTransfer(BOOL f) { fInTransfer = f; }

}  // namespace

int TvdmMessageBox(HWND hwndOwner, LPCSTR lpszText, UINT uStyle, int nHelp) {
  HWND owner = hwndOwner ? hwndOwner : GetActiveWindow();
  if (!owner) owner = hwndFrame;
  if (!Tvdm.MsgBox) return MessageBox(owner, lpszText, "Tivor", uStyle);
  return Tvdm.MsgBox(owner, lpszText, "Tivor", uStyle, nHelp ? TVMB_HELP : 0, MessageBoxHelpHook);
}

// A key for the MDI dialog that is active, while an operation pumps messages.
static BOOL FilterActiveMdiDialogKey(MSG FAR* lpMsg) {
  return hwndActiveMdiDlg && IsWindow(hwndActiveMdiDlg) && MdiDialogKeyFilter(hwndActiveMdiDlg, lpMsg);
}

// The message base raises its events with one value.
// Where the connection leaves what it downloads.
static void DownloadDirectory(LPSTR lpszDir, size_t cbDir) { snprintf(lpszDir, cbDir, "%s", szDownloadDir); }

static BOOL RaiseMsgbaseEvent(int nEvent, LPARAM lValue) { return RaiseEvent(nEvent, lValue, 0); }

void InstallUpcalls() {
  // The message base (msgbase/upcalls.h).
  MsgbaseHost.lpfnSetStatusText = StatusLine;                 // the frame's status line
  MsgbaseHost.lpfnMessageBox = TvdmMessageBox;                // TVDM's box with its Help button
  MsgbaseHost.lpfnRepairOptionsDialog = RepairOptionsDialog;  // the Check and Repair dialog
  MsgbaseHost.lpfnCheckProgress = CheckProgress;              // the Checking Database progress window
  MsgbaseHost.lpfnRaiseEvent = RaiseMsgbaseEvent;             // the add-on manager's event lists
  MsgbaseHost.lpfnFindObjectWindow = FindComposeWindow;       // the compose windows
  MsgbaseHost.lpfnAskConvertDatabase = AskConvertDatabase;    // the Convert Database dialog
  MsgbaseHost.lpfnOpenProgress = OpenConversionProgress;      // the conversion's progress dialogs
  MsgbaseHost.lpfnStepProgress = StepConversionProgress;
  MsgbaseHost.lpfnCloseProgress = CloseConversionProgress;
  MsgbaseHost.lpfnShowDataDirBillboard = ShowDataDirBillboard;    // the data directory billboard
  MsgbaseHost.lpfnAskDosFileName = AskDosFileName;                // the Convert File Name dialog
  MsgbaseHost.lpfnFilterMdiDialogKey = FilterActiveMdiDialogKey;  // the active MDI dialog's keys
  // The sessions (session/upcalls.h).
  SessionHost.lpfnSetStatusText = StatusLine;                   // the frame's status line
  SessionHost.lpfnStopSweeper = StopSweeper;                    // the frame's sweeper
  SessionHost.lpfnStartSweeper = StartSweeper;                  // the frame's sweeper
  SessionHost.lpfnScratchpadGauge = ScratchpadGauge;            // the running step's dialog
  SessionHost.lpfnScratchpadPoll = ScratchpadPoll;              // pumps the running step's dialog
  SessionHost.lpfnScratchpadLabels = ScratchpadStatusLabels;    // the Reading Scratchpad dialog
  SessionHost.lpfnScratchpadStatus = ScratchpadStatusDialog;    // the Reading Scratchpad dialog
  SessionHost.lpfnAskScratchpadName = ImportAskScratchpadName;  // the scratchpad name dialogs of the Import
  SessionHost.lpfnNoteFullName = nullptr;                       // the address book
  // The script templates' questions are set with the windows' services
  // (InstallScriptTemplateQuestions, InstallFileDialogs).
  SessionHost.lpfnPrintPlainText = PrintPlainText;        // the sign-up's prices and terms
  SessionHost.lpfnCloseAfterSession = CloseAfterSession;  // the frame's close during a run
  SessionHost.lpfnNoteConnectTicks = NoteConnectTicks;    // the frame's clock pane
  SessionHost.lpfnGetDownloadDir = DownloadDir;           // the Directories settings
  SessionHost.lpfnSelectedWord = ActiveSelectedWord;      // the active message window's text pane
  static const TRANSFERHOST shell = {nullptr,       nullptr, nullptr, nullptr, nullptr,
                                     SetInTransfer, nullptr, nullptr, nullptr};
  TransferUseProgramServices(&shell);  // fInTransfer; tool-bar buttons with the tool bar
  // The side-file stores (views/upcalls.h).
  ViewsHost.lpfnDownloadDirectory = DownloadDirectory;  // the directories settings
  ViewsHost.lpfnUncompressList = UncompressDownload;    // the ARC extractor
  ViewsHost.lpfnDefMdiDlgProc = DEFTIVORMDIDLGPROC;     // the MDI dialog base
}
