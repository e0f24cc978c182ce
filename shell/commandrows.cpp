// The windows built so far fill their rows of the command table, and the shell gives
// them what they ask of it.
#include <tivor.h>

#include "msgbase/eventlog.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "shell/controls/tivorfont.h"
#include "session/commsettingsdlg.h"
#include "session/connect.h"
#include "session/importdlg.h"
#include "session/scriptlist.h"
#include "session/terminal.h"
#include "session/usenet.h"
#include "shell/addons.h"
#include "shell/changedir.h"
#include "shell/colours.h"
#include "shell/controls/biglist.h"
#include "shell/controls/controls.h"
#include "shell/controls/splitter.h"
#include "shell/controls/tabbar.h"
#include "shell/controls/toolbar.h"
#include "shell/directories.h"
#include "shell/display.h"
#include "shell/fonts.h"
#include "shell/print.h"
#include "shell/shell.h"
#include "shell/signatures.h"
#include "views/addrbookui.h"
#include "views/addrbookwnd.h"
#include "views/checkdlg.h"
#include "views/compose.h"
#include "views/conflist.h"
#include "views/copymsg.h"
#include "views/eventlogdlg.h"
#include "views/joindlg.h"
#include "views/listswnd.h"
#include "views/exportmsg.h"
#include "views/findmsg.h"
#include "views/maildirdlg.h"
#include "views/msgcmds.h"
#include "views/msgwnd.h"
#include "views/outbasketwnd.h"
#include "views/purgedlg.h"
#include "views/resumeswnd.h"
#include "views/sidefilewnd.h"
#include "views/fileindexwnd.h"
#include "views/filelistswnd.h"
#include "views/participantswnd.h"
#include "views/servicehelpwnd.h"

namespace {

// A command whose window asks nothing more than its owner.
template <int (*Open)(HWND)>
LRESULT Opens(HWND hwndFrame, WORD, HWND, WORD) {
  Open(hwndFrame);
  return 1;
}
template <BOOL (*Open)(HWND)>
LRESULT Runs(HWND hwndFrame, WORD, HWND, WORD) {
  Open(hwndFrame);
  return 1;
}

LRESULT AddressBook(HWND, WORD, HWND, WORD) {
  OpenAddressBookWindow(hwndMDIClient);
  return 1;
}
LRESULT MailDownload(HWND hwndFrame, WORD, HWND, WORD) {
  OpenMailDownload(hwndFrame, nullptr);
  return 1;
}
template <int (*Open)(HWND, LPCSTR)>
LRESULT OpensNamed(HWND hwndFrame, WORD, HWND, WORD) {
  Open(hwndFrame, nullptr);
  return 1;
}
LRESULT UsenetSettings(HWND hwndFrame, WORD, HWND, WORD) {
  OpenUsenetSettings(hwndFrame);
  return 1;
}
LRESULT PurgeSettings(HWND hwndFrame, WORD, HWND, WORD) {
  PurgeSettingsCommand(hwndFrame, nullptr);
  return 1;
}
LRESULT PrintSetup(HWND, WORD, HWND, WORD) {
  PrinterSetup();
  return 1;
}
LRESULT Toolbar(HWND hwndFrame, WORD, HWND, WORD) {
  ConfigureToolbar(hwndFrame);
  return 1;
}

// The terminal's needs of the program.
void TerminalColours(COLORREF* lpcrText, COLORREF* lpcrBack) {
  *lpcrText = aColours[CI_TERMINAL];
  *lpcrBack = aColours[CI_TERMINALBACKGND];
}
HFONT TerminalFont() { return aFonts[FI_TERMINAL]; }
// The frame shows the terminal's menu and keys while it is active.
void TerminalActivated(HWND hwnd, BOOL fActive) {
  // The frame hands the commands of its menu to the active child.
  if (fActive)
    hwndActiveChild = hwnd;
  else if (hwndActiveChild == hwnd)
    hwndActiveChild = 0;
  SetFrameMenu(fActive ? hMenuTerminal : hMenuMessage);
  hAccelCurrent = fActive ? hAccelTerminal : hAccelMain;
}
void TerminalSweeper(BOOL fRun) {
  if (fRun)
    StartSweeper();
  else
    StopSweeper();
}
void TerminalFullConnect() { SetToolbarButtonState(2000, TRUE); }
void TerminalHelp(UINT uContext) { ShellHelp(hwndFrame, "tivor.hlp", HELP_CONTEXT, uContext); }
BOOL TerminalPlacement(RECT* lprc, BOOL* lpfMaximized) {
  const WINPLACEMENT& wp = aPlacements[PL_TERMINAL];
  if (wp.cx <= 0 || wp.cy <= 0) return FALSE;
  *lprc = RECT{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
  *lpfMaximized = (wp.dwState & WP_MAXIMIZED) != 0;
  return TRUE;
}
void TerminalSavePlacement(HWND hwnd) { RecordWindowPlacement(hwnd, &aPlacements[PL_TERMINAL]); }

// What the address book and the mail directory ask of the program.
void ExtensionDirectory(LPCSTR lpszName, LPSTR lpszDir, size_t cbDir) {
  GetExtensionDirectory(lpszDir, cbDir, lpszName);
}
void FillConferences(HWND hwndCombo, LPCSTR lpszSelect) {
  SendMessage(hwndCombo, CB_RESETCONTENT, 0, 0);
  for (HCONF c = GETCONFERENCE(nullptr); c; c = GETCONFERENCE(c)) {
    if (IsMailConference(c) || IsUsenetConference(c)) continue;  // service conferences only
    SendMessage(hwndCombo, CB_ADDSTRING, 0, LPARAM(GETCONFERENCENAME(c)));
  }
  LRESULT i = lpszSelect ? SendMessage(hwndCombo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(lpszSelect)) : -1;
  SendMessage(hwndCombo, CB_SETCURSEL, WPARAM(i >= 0 ? i : 0), 0);
}
void FillTopics(HWND hwndCombo, LPCSTR lpszConf, LPCSTR lpszSelect) {
  SendMessage(hwndCombo, CB_RESETCONTENT, 0, 0);
  HCONF c = lpszConf ? OPENCONFERENCE(lpszConf) : nullptr;
  for (HTOPIC t = c ? GETTOPIC(c, nullptr) : nullptr; t; t = GETTOPIC(c, t))
    SendMessage(hwndCombo, CB_ADDSTRING, 0, LPARAM(GETTOPICNAME(t)));
  LRESULT i = lpszSelect ? SendMessage(hwndCombo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(lpszSelect)) : -1;
  SendMessage(hwndCombo, CB_SETCURSEL, WPARAM(i >= 0 ? i : 0), 0);
}

// The Export dialog's default: the topic of the last message window, else the
// Conference List's row when it is the active child, else the first conference;
// Mail gives way to the conference after it.
void DefaultExportTopic(LPSTR lpszConf, size_t cbConf, LPSTR lpszTopic, size_t cbTopic) {
  *lpszConf = *lpszTopic = 0;
  HTOPIC t = LastMessageTopic();
  HCONF c = t ? CONFERENCEFROMTOPIC(t) : nullptr;
  if (!c && hwndConfList && HWND(LOWORD(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0))) == hwndConfList) {
    HWND list = GetDlgItem(hwndConfList, 6018);
    if (CONFLISTITEM FAR* item = ConfListItem(list, int(SendMessage(list, LB_GETCURSEL, 0, 0)))) {
      t = item->wKind == CLK_TOPIC ? HTOPIC(item->hNode) : nullptr;
      c = t ? CONFERENCEFROMTOPIC(t) : HCONF(item->hNode);
    }
  }
  if (!c) c = GETCONFERENCE(nullptr);
  if (c && IsMailConference(c)) {
    c = GETCONFERENCE(c);
    t = nullptr;
  }
  if (!c) return;
  if (!t) t = GETTOPIC(c, nullptr);
  lstrcpyn(lpszConf, GETCONFERENCENAME(c), int(cbConf));
  if (t) lstrcpyn(lpszTopic, GETTOPICNAME(t), int(cbTopic));
}

// The Conference List and the out-basket window draw with the program's fonts and
// colours as they are when the window opens.
void ListWindowLooks() {
  hfontConfList = aFonts[FI_CONFLIST];
  hfontConfListBold = aFonts[FI_CONFLISTBOLD];
  crConfListUnread = aColours[CI_UNREAD];
  crResignedTopic = aColours[CI_RESIGNEDTOPIC];
  crIgnoredTopic = aColours[CI_IGNOREDTOPIC];
  hfontOutBasket = GETTIVORFONT(FI_HELV10);
}
LRESULT ConferenceList(HWND, WORD, HWND, WORD) {
  ListWindowLooks();
  HWND h = OpenConfListWindow(&aPlacements[PL_CONFLIST]);
  if (!h) return 1;
  if (IsIconic(h)) SendMessage(hwndMDIClient, WM_MDIRESTORE, WPARAM(h), 0);
  SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(h), 0);
  return 1;
}
// The Lists window draws with the program's fonts and colour as they are now; the
// font settings tell it of a new lists font.
void ListsLooks(HWND hwnd) {
  hfontVabLists = aFonts[FI_VABLISTS];
  hfontVabListsBold = aFonts[FI_VABLISTSBOLD];
  hfontVabListsLink = aFonts[FI_VABLISTSLINK];
  lfVabLists = aUserFonts[UF_VABLISTS];
  crActiveConf = aColours[CI_ACTIVECONF];
  hwndFontLists = hwnd;
}
LRESULT Lists(HWND, WORD, HWND, WORD) {
  HWND h = OpenListsWindow(&aPlacements[PL_VABLIST]);
  if (h && IsIconic(h)) SendMessage(hwndMDIClient, WM_MDIRESTORE, WPARAM(h), 0);
  return 1;
}
// The name to start from: the conference of the Conference List's selected row, or
// the active message window's selected word or else its topic's conference.
LPCSTR CurrentConferenceName() {
  HCONF c = nullptr;
  if (hwndConfList && HWND(LOWORD(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0))) == hwndConfList) {
    SelectedConference(&c);
  } else if (hwndMsgWnd && hwndActiveChild == hwndMsgWnd) {
    static char szName[93];  // the selected word, else the conference's name
    return MessageWindowStartName(hwndMsgWnd, szName, sizeof szName) ? szName : nullptr;
  }
  return c ? c->rec.szName : nullptr;
}
LRESULT JoinConference(HWND hwndFrame, WORD, HWND, WORD) {
  JoinConferenceDialog(hwndFrame, CurrentConferenceName());
  return 1;
}
LRESULT CreateLocalTopic(HWND hwndFrame, WORD, HWND, WORD) {
  CreateLocalTopicDialog(hwndFrame, CurrentConferenceName());
  return 1;
}
LRESULT JoinNewsgroup(HWND hwndFrame, WORD, HWND, WORD) {
  JoinNewsgroupDialog(hwndFrame, nullptr);
  return 1;
}
// F3 and Find go to the window that searches.
LRESULT FindCommand(HWND hwndFrame, WORD wId, HWND, WORD) {
  if (hwndLists && hwndActiveChild == hwndLists) return ListsCommand(hwndLists, wId);
  if (SideWindowCommand(hwndActiveChild, wId)) return 1;
  MessageFindCommand(hwndFrame);
  return 1;
}
BOOL PrintListsWindow(HWND hwndChild) {
  if (!hwndLists || hwndChild != hwndLists) return FALSE;
  char title[80] = "";
  GetWindowText(hwndLists, title, sizeof title);
  PrintLinesDialog(hwndLists, title, &lfVabLists, ListsPrintLine, nullptr);
  return TRUE;
}

// The View menu's commands for the list act on the Conference List.
LRESULT ConfListMenuCommand(HWND hwndFrame, WORD wId, HWND, WORD) {
  if (wId == 2174 && hwndMsgWnd && hwndActiveChild == hwndMsgWnd) return 0;  // the message window's own
  if (!hwndConfList) ConferenceList(hwndFrame, 2010, 0, 0);
  if (hwndConfList) ConfListCommand(hwndConfList, wId, 0);
  return 1;
}

const TERMINALSHELL kTerminalShell = {TerminalColours,   TerminalFont,      nullptr,
                                      TerminalActivated, TerminalSweeper,   TerminalFullConnect,
                                      TerminalHelp,      TerminalPlacement, TerminalSavePlacement};

// The message window works with the shell's own settings, fonts and colours.
void InstallMessageWindow() {
  MSGWNDLINKS& l = MsgWndLinks;
  l.lphwndLastMsgWnd = &hwndLastMsgWnd;
  l.lphwndQuoteMsgWnd = &hwndQuoteMsgWnd;
  l.lpnViewMode = &nViewMode;
  l.lpnSplitterPos = &nSplitter;
  l.lpfnDefProc = DefMdiChildProc;
  l.lphfontThread = &aFonts[FI_THREAD];
  l.lphfontThreadBold = &aFonts[FI_THREADBOLD];
  l.lphfontMessage = &aFonts[FI_MESSAGE];
  l.lphfontInfo = &aFonts[fStdFont ? FI_HELV10 : FI_SMALL];
  l.lphfontInfoBold = &aFonts[fStdFont ? FI_SYSTEM : FI_SMALLBOLD];
  const int rows[6] = {CI_NORMAL, CI_HIGHLIGHTTEXT, CI_PRIORITY, CI_AUTHOR, CI_IGNORED, CI_MARKED};
  for (int i = 0; i < 6; ++i) l.alpcrRow[i] = &aColours[rows[i]];
  l.lpcrHighlight = &aColours[CI_HIGHLIGHT];
  l.lpcrInfoBar = &aColours[CI_INFOBAR];
  l.lpcrMessage = &aColours[CI_MESSAGE];
  l.lpfStripUsenetHeaders = &fStripUsenetHeaders;
  l.lpfMsgBeep = &fMsgBeep;
  l.lpwpMessageWnd = &aPlacements[PL_MESSAGE];
  lpfnQuoteMessage = MessageWindowMessage;
  l.lpfnStatusSimple = [](LPCSTR lpszText) {
    SetStatusSimple(lpszText != nullptr);
    if (lpszText) SetStatusText(0xFF, lpszText);
  };
  // The copy and move of messages come with their own window.
  l.lpfnCopyMessageToTopic = [](HWND hwndOwner, HMSG, HCONF, HTOPIC, BOOL fMove) {
    ShowNotBuilt(hwndOwner, fMove ? "Move Message" : "Copy Message");
  };
  RegisterSplitterClass(hInst);  // the window's own classes are the shell's
}

// The compose windows work with the shell's state, fonts, printing and help.
LPCSTR ComposeTextLine(int nLine, void* lpv) { return nLine == 0 ? static_cast<LPCSTR>(lpv) : nullptr; }
void ComposePrint(HWND hwndOwner, LPCSTR lpszTitle, const LOGFONT* lplf, LPCSTR lpszText) {
  PrintLinesDialog(hwndOwner, lpszTitle, lplf, ComposeTextLine, const_cast<LPSTR>(lpszText));
}
BOOL(FAR* lpfnPrintOtherWindow)(HWND);
void InstallComposeWindows() {
  COMPOSEHOST& h = ComposeHost;
  h.lphwndQuoteMsgWnd = &hwndQuoteMsgWnd;
  h.lphwndLastMsgWnd = &hwndLastMsgWnd;
  h.lphfontEdit = &aFonts[FI_EDIT];
  h.lphfontFixed = &aFonts[FI_FIXED];
  h.lpnWordWrap = &nWordWrap;
  h.lpwpEditWnd = &aPlacements[PL_EDIT];
  h.lpwpMailWnd = &aPlacements[PL_MAIL];
  h.lpwpFaxMailWnd = &aPlacements[PL_FAXMAIL];
  h.lpfClosing = &fClosing;
  h.lpfCcToSender = &fCcToSender;
  h.lpfUsenetAccess = &fUsenet;
  h.lpfStripUsenetHeaders = &fStripUsenetHeaders;
  h.lpszUploadDir = szUploadDir;
  h.lpfnDefProc = DEFTIVORMDIDLGPROC;
  h.lpfnHelp = [](HWND hwnd, DWORD n) { ShellHelp(hwnd, "tivor.hlp", HELP_CONTEXT, n); };
  h.lpfnPrintText = ComposePrint;
  h.lpfnQuoteText = QuoteText;
  lpfnOpenObjectEditor = OpenObjectEditor;  // the out-basket window's Open
  abHost.lpfnOpenMail = OpenMailTo;         // the address book's Mail button
  // Say, Comment, Reply, Forward, Upload File and Add to Address Book of the message window.
  lpfnMessageCommandNext = MsgWndLinks.lpfnDefProc;
  MsgWndLinks.lpfnDefProc = MessageCommandProc;
  lpfnPrintOtherWindow = lpfnPrintWindow;
  lpfnPrintWindow = [](HWND hwnd) -> BOOL {
    return PrintComposeWindow(hwnd) || (lpfnPrintOtherWindow && lpfnPrintOtherWindow(hwnd));
  };
}

}  // namespace

void InstallWindowCommands() {
  // Settings.
  SetCommandHandler(2070, Opens<FontSettings>);
  SetCommandHandler(2100, Opens<DisplaySettings>);
  SetCommandHandler(2105, Opens<ColourSettings>);
  SetCommandHandler(2076, Opens<SignatureSettings>);
  SetCommandHandler(2154, UsenetSettings);
  SetCommandHandler(2112, Opens<DirectorySettings>);
  SetCommandHandler(2113, Opens<RunImport>);
  SetCommandHandler(2150, Toolbar);
  SetCommandHandler(2092, UtilitiesSettings);
  // The message base's dialogs.
  SetCommandHandler(2058, Runs<DefaultPurgeOptionsCommand>);
  SetCommandHandler(2059, PurgeSettings);
  SetCommandHandler(2144, Runs<EventLogCommand>);
  SetCommandHandler(2142, Runs<CheckDatabaseCommand>);
  // Mail and the address book.
  SetCommandHandler(2044, AddressBook);
  SetCommandHandler(2051, CreateMailCommand);
  SetCommandHandler(2110, CreateFaxCommand);
  SetCommandHandler(2115, Runs<QueueUploadFile>);
  SetCommandHandler(2116, MailDownload);
  SetCommandHandler(2117, OpensNamed<OpenSendFile>);
  SetCommandHandler(2118, Opens<OpenMailDirectory>);
  SetCommandHandler(2122, OpensNamed<OpenMailErase>);
  SetCommandHandler(2159, OpensNamed<OpenMailRename>);
  SetCommandHandler(2158, OpensNamed<OpenMailExport>);
  // The Conference List.
  SetCommandHandler(2010, ConferenceList);
  for (WORD id : {2174, 2173, 9004, 9005, 2169, 2171, 2172}) SetCommandHandler(id, ConfListMenuCommand);
  // The service's lists and the joins.
  SetCommandHandler(2041, Lists);
  SetCommandHandler(2090, JoinConference);
  SetCommandHandler(2132, JoinNewsgroup);
  SetCommandHandler(2146, CreateLocalTopic);
  SetCommandHandler(2071, FindCommand);
  lpfnPrintWindow = [](HWND h) -> BOOL { return PrintListsWindow(h) || PrintSideWindow(h); };
  lpfnListsLooks = ListsLooks;
  // The terminal and the scripts.
  RegisterTerminalClass(hInst);  // before the shell's stand-in class of the same name
  SetCommandHandler(2047, TerminalCommandRow);
  SetCommandHandler(2000, ConnectCommand);
  SetCommandHandler(2114, ConnectCommand);
  SetCommandHandler(2140, ConnectCommand);
  SetCommandHandler(2002, Opens<VabSettingsDialog>);
  SetCommandHandler(2153, Opens<CommSettingsDialog>);
  SetCommandHandler(2046, Opens<ModemSettingsDialog>);
  SetCommandHandler(2055, Opens<TerminalSettingsDialog>);
  SetCommandHandler(2127, Opens<ScriptDialog>);
  // Find, export, copy and move of messages.
  SetCommandHandler(2068, Runs<ExportCommand>);
  SetCommandHandler(2085, Runs<CopyMessageCommand>);
  // Printing and the printer's settings.
  SetCommandHandler(2028, PrintCommand);
  SetCommandHandler(2151, Opens<PageSetup>);
  SetCommandHandler(2042, PrintSetup);
  // The service's side windows.
  SetCommandHandler(2149, Opens<HelpContentsCommand>);
  SetCommandHandler(2148, Opens<OpenParticipants>);
  SetCommandHandler(2086, Opens<OpenCurrentFileList>);
  SetCommandHandler(2087, Opens<ResumeListCommand>);
  SetCommandHandler(2137, Opens<IndexSearchCommand>);
}

void OpenListWindows() {
  ListWindowLooks();
  OpenConfListWindow(&aPlacements[PL_CONFLIST]);
  OpenOutBasketWindow(&aPlacements[PL_OUTBASKET]);
  // The Vab Index window when a search left its hits.
  if (TVQUERYFILEEXISTS("platform.idx", 5)) OpenIndexWindow(&aPlacements[PL_INDEX]);
  // They usually start as icons: each takes its own place in the row.
  if (hwndMDIClient) SendMessage(hwndMDIClient, WM_MDIICONARRANGE, 0, 0);
}

void InstallWindowServices() {
  InstallMessageWindow();
  InstallComposeWindows();
  RegisterTerminalClass(hInst);
  SetTerminalShell(&kTerminalShell);
  ReadTerminalSettings();
  LoadScriptList();
  LoadPrinterSettings();
  RefreshPrinterSettings(FALSE);
  InstallFileDialogs();  // before the templates' questions, which take the file dialog
  InstallScriptTemplateQuestions();
  abHost.lpfnExtensionDirectory = ExtensionDirectory;  // the [Extensions] section
  abHost.lpfnFillConferenceCombo = FillConferences;
  abHost.lpfnFillTopicCombo = FillTopics;
  abHost.lpfnMessageCaret = MessageWindowCaret;
  abHost.lpfnLastMessageAuthor = LastMessageAuthor;
  abHost.lpfnDefaultExportTopic = DefaultExportTopic;
  // The classes that the windows' templates name.
  RegisterTabBarClass(hInst);
  RegisterBigListClass(hInst);
  RegisterStextClass(hInst);
  RegisterAddressBookClass(hInst);
  abHost.lpfnShowResume = [](HWND, LPCSTR lpszAddress) { ShowResume(lpszAddress); };
  lpfnListsShowResume = [](HWND, LPCSTR lpszNick) { ShowResume(lpszNick); };
  // The side windows print their lines through the shell's list printer.
  lpfnSidePrintLines = [](HWND hwndOwner, LPCSTR lpszTitle, const LOGFONT* lplf, SIDEPRINTLINE lpfnLine, void* lpv) {
    return PrintLinesDialog(hwndOwner, lpszTitle, lplf, lpfnLine, lpv);
  };
  lpwpVabHelpWnd = &aPlacements[PL_VABHELP];
  lpwpResumeWnd = &aPlacements[PL_RESUME];
  lpwpFileListWnd = &aPlacements[PL_FILELIST];
  lpwpIndexWnd = &aPlacements[PL_INDEX];
  lpfSideStdFont = &fStdFont;
  lpfnSideFrameClosing = [] { return fClosing; };
  lpfnFrameClosing = [] { return fClosing; };
  // The Conference List opens topics in the message window.
  lpfnMsgWndOpenMessageWindow = [](HTOPIC hTopic, HMSG hMsg, BOOL fNew) -> HWND {
    return OpenMessageWindow(hTopic, hMsg, WORD(fNew));
  };
  lpfnOutBasketFrameClosing = [] { return fClosing; };
  lpfnGetTivorFont = [](int nFont) { return GETTIVORFONT(WORD(nFont)); };
  // TVCOMM16 is loaded as a module, so that its import of TERMINAL_WRITESTRING binds.
  if (LoadLibrary("TVCOMM16.DLL") < HINSTANCE(32))
    ADDEVENTLOGITEM(LOG_ERROR | LOG_STARTUP, "TVCOMM16.DLL could not be loaded");
}
