// The sign-up run: the wizard, then registration tries on a port of its own with
// the service's shared sign-up account, the service's prices and terms, and the
// completion pages.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "msgbase/alloc.h"
#include "msgbase/files.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "res/signup.h"
#include "res/terminal.h"
#include "session/commsettings.h"
#include "session/modem.h"
#include "session/script.h"
#include "session/sessionstate.h"
#include "session/signup.h"
#include "session/terminal.h"
#include "session/upcalls.h"
#include "session/wait.h"
#include "tvcomm16/tvcomm16.h"
#include "views/basedlg.h"

// Cleared at the start of RunSignUpDialogue, so a retry does not inherit the answer of the try
// before; SignUpNewUser reads it to choose the completion page.
BOOL fSignUpOtherNickname;

namespace {

const char szSettings[] = "Settings";
const char szNewQuick[] = "newquick";
// One byte goes to the terminator, so a captured text holds at most 31999 characters. The value
// has to stay within a WORD, because SignUpCaptureText casts it for AllocMem.
const UINT kCaptureBytes = 32000;
const char* const aszJoinList[] = {"vab/manual", "vab/usenet",          "vab/internet", "vab/fax",
                                   "vab/modems", "vabnews/information", "vab/5problems"};

HFONT hfontSignUpText;  // the prices' and terms' text
// Each dialog has a flag of its own and gives the same one to BaseDlgProc and to BaseDlgDefault.
BOOL fInDefProgress, fInDefText, fInDefComplete;

// The volatile pointer makes the compiler keep the writes, even for a buffer that is not read
// again afterwards.
void Wipe(void* p, size_t n) {
  volatile char* q = static_cast<volatile char*>(p);
  while (n--) *q++ = 0;
}

HWND hwndSignUpProgress;

// Does nothing while there is no progress window, so the dialogue also runs when that window could
// not be created.
void Status(LPCSTR lpszText) {
  if (hwndSignUpProgress) SetDlgItemText(hwndSignUpProgress, IDC_SU_STATUS, lpszText);
}

// TRUE once the text has arrived. The dialogue returns at once on FALSE and leaves the reason in
// nSessionState.
BOOL Wait(LPCSTR lpsz) {
  LPCSTR a[1] = {lpsz};
  return WaitForStrings(0, 1, a) == 0;
}

// Gives the index of the text that came first, 0 or 1; callers take a negative result as a failed
// wait.
int Wait2(LPCSTR lpsz0, LPCSTR lpsz1) {
  LPCSTR a[2] = {lpsz0, lpsz1};
  return WaitForStrings(0, 2, a);
}

void Send(LPCSTR lpsz) { SignUpSendLine(0, lpsz); }

void WriteNewQuick(LPCSTR lpszNickname) { WritePrivateProfileString(szSettings, szNewQuick, lpszNickname, szIniFile); }
void DeleteNewQuick() { WritePrivateProfileString(szSettings, szNewQuick, nullptr, szIniFile); }

// The nickname the service offers: up to 14 characters before a "'".
BOOL ReadOfferedNickname(LPSTR lpszNickname) {
  // Runs after the dialogue has consumed " of '", so the first byte read already belongs to the
  // name. A quote straight away gives an empty name, which IsValidOfferedNickname refuses.
  int n = 0;
  BYTE b;
  lpszNickname[0] = 0;
  while (n < 14) {
    if (!TVC_READCHARTIMED(hwndTerminal, idSessionPort, &b, 500)) break;
    if (b == '\'') break;
    lpszNickname[n++] = char(b);
  }
  lpszNickname[n] = 0;
  return IsValidOfferedNickname(lpszNickname);
}

LRESULT ProgressHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      SendDlgItemMessage(hDlg, IDC_SU_STATUS, WM_SETFONT, WPARAM(GetStockObject(SYSTEM_FONT)), 0);
      return 1;
    case WM_COMMAND:
      // Cancel does not close the window. It sets the state that ends the running wait; the
      // dialogue then returns, and SignUpNewUser hangs up, destroys the window and asks whether to
      // try again.
      if (LOWORD(wParam) == IDCANCEL) nSessionState = SS_STOPPED;
      return 0;
    default:
      return BaseDlgDefault<&fInDefProgress>(hDlg, uMsg, wParam, lParam);
  }
}

BOOL CALLBACK ProgressDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<ProgressHandler, &fInDefProgress>(hDlg, uMsg, wParam, lParam);
}

// The prices or the terms: "I Agree" ends with IDOK; the text goes when it ends.
LRESULT TextHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG: {
      // The text belongs to CaptureAndAgree, which frees it after the modal dialog has ended; the
      // edit control works on its own copy.
      LPSTR lpszText = reinterpret_cast<LPSTR>(lParam);
      if (hfontSignUpText) SendDlgItemMessage(hDlg, IDC_SU_TEXT, WM_SETFONT, WPARAM(hfontSignUpText), 0);
      SetDlgItemText(hDlg, IDC_SU_TEXT, lpszText ? lpszText : "");
      if (!SessionHost.lpfnPrintPlainText) EnableWindow(GetDlgItem(hDlg, IDC_SU_PRINT), FALSE);
      SetFocus(GetDlgItem(hDlg, IDOK));  // the text unselected, for reading
      // Zero tells the dialog manager that the focus is already set; otherwise it would move it to
      // the first control.
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
          EndDialog(hDlg, LOWORD(wParam));
          return 0;
        case IDC_SU_PRINT:
          if (SessionHost.lpfnPrintPlainText) {
            char szCaption[80] = "";
            GetWindowText(hDlg, szCaption, sizeof szCaption);
            HWND hEdit = GetDlgItem(hDlg, IDC_SU_TEXT);
            int cch = GetWindowTextLength(hEdit);
            // One character more than the text length, because GetWindowText also writes the
            // terminator.
            std::string text(size_t(cch) + 1, '\0');
            GetWindowText(hEdit, text.data(), cch + 1);
            SessionHost.lpfnPrintPlainText(hDlg, szCaption, text.c_str());
          }
          return 0;
      }
      return 0;
    default:
      return BaseDlgDefault<&fInDefText>(hDlg, uMsg, wParam, lParam);
  }
}

BOOL CALLBACK TextDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<TextHandler, &fInDefText>(hDlg, uMsg, wParam, lParam);
}

LRESULT CompleteHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      // Serves both closing pages: the completion page passes the nickname, the welcome page
      // passes 0 and leaves the field alone.
      if (lParam) SetDlgItemText(hDlg, IDC_SU_NEWNICK, reinterpret_cast<LPCSTR>(lParam));
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(hDlg, IDOK);
      return 0;
    default:
      return BaseDlgDefault<&fInDefComplete>(hDlg, uMsg, wParam, lParam);
  }
}

BOOL CALLBACK CompleteDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<CompleteHandler, &fInDefComplete>(hDlg, uMsg, wParam, lParam);
}

// Captures a text from its start marker's end up to lpszEnd and shows it in the
// dialog; FALSE when the user did not agree or the line failed.
BOOL CaptureAndAgree(LPCSTR lpszEnd, UINT uDialog) {
  // The order matters, as SignUpCaptureText acts on the index: 0 ends the text, 1 is answered with
  // CR, 2 is just removed. The third marker starts with six backspaces, one for each character of
  // "More ?".
  LPCSTR aMarkers[3] = {lpszEnd, "More ?", "\b\b\b\b\b\b \b"};
  LPSTR lpszText = nullptr;
  if (!SignUpCaptureText(3, aMarkers, hwndSignUpProgress, &lpszText)) {
    // The capture also fails when its buffer cannot be allocated, and then the state is still
    // SS_RUNNING. SignUpNewUser would take that for a completed registration, so an error is set
    // here.
    if (nSessionState == SS_RUNNING) nSessionState = SS_PORTERROR;
    return FALSE;
  }
  if (hwndSignUpProgress) ShowWindow(hwndSignUpProgress, SW_HIDE);
  int r = RunBaseDialog(GetParent(hwndSignUpProgress), uDialog, TextDlgProc, LPARAM(lpszText));
  FreeMem(lpszText);
  // Anything but "I Agree" counts as the user stopping the run. The progress window stays hidden
  // in that case, as SignUpNewUser is about to destroy it.
  if (r != IDOK) {
    nSessionState = SS_STOPPED;
    return FALSE;
  }
  if (hwndSignUpProgress) ShowWindow(hwndSignUpProgress, SW_SHOW);
  return TRUE;
}

void SettingUp(LPCSTR lpszWhat) {
  char sz[100];
  snprintf(sz, sizeof sz, LoadText(IDS_SU_SETTINGUP), lpszWhat);
  Status(sz);
}

}  // namespace

// Clears whole arrays rather than just the text up to its terminator. The name, the wanted
// nickname and the special code stay for the next wizard run.
void ClearRegistrationSecrets(void) {
  Wipe(szRegAddress1, sizeof szRegAddress1);
  Wipe(szRegAddress2, sizeof szRegAddress2);
  Wipe(szRegAddress3, sizeof szRegAddress3);
  Wipe(szRegPhone, sizeof szRegPhone);
  Wipe(szCardNumber, sizeof szCardNumber);
  Wipe(szCardExpiry, sizeof szCardExpiry);
  Wipe(szCardOwner, sizeof szCardOwner);
  Wipe(szRegPassword, sizeof szRegPassword);
  wCardType = CARD_NONE;
}

void SignUpSendLine(HWND hDlg, LPCSTR lpszText) {
  // Input still waiting is read away first, so that the CR which ends SkipToChar below is the
  // echo's and not one left over from the service's earlier output.
  BYTE b;
  while (nSessionState == SS_RUNNING && TVC_ISCHARREADY(idSessionPort))
    if (!ReadCommChar(hDlg, &b)) break;
  if (nSessionState != SS_RUNNING) return;
  size_t n = strlen(lpszText);
  // The first byte of the line carries the TRUE flag. For an empty text that byte is the CR
  // itself, hence n == 0 in the call below.
  for (size_t i = 0; i < n; ++i) TVC_WRITECHAR(idSessionPort, BYTE(lpszText[i]), i == 0);
  TVC_WRITECHAR(idSessionPort, 13, n == 0);
  SkipToChar(hDlg, 13);
}

BOOL SignUpCaptureText(int nMarkers, LPCSTR FAR* lpMarkers, HWND hDlg, LPSTR FAR* lplpszText) {
  *lplpszText = nullptr;
  LPSTR lpsz = static_cast<LPSTR>(AllocMem(WORD(kCaptureBytes)));
  if (!lpsz) return FALSE;
  size_t cchLongest = 0;
  // The window is as long as the longest marker: 16 bytes for "End Prices info:", against 6 for
  // "More ?" and 8 for the erasure. Shorter markers are compared with the window's tail.
  for (int i = 0; i < nMarkers; ++i) cchLongest = std::max(cchLongest, strlen(lpMarkers[i]));
  // The last received bytes, each with whether it went into the buffer.
  std::string window(cchLongest, '\0');
  std::string kept(cchLongest, '\0');
  UINT n = 0;
  BYTE b;
  while (ReadCommChar(hDlg, &b)) {
    // When the buffer is full, bytes are still read and matched but no longer stored, so a long
    // text is cut at the end and the end marker still finishes the capture.
    BOOL fKept = n < kCaptureBytes - 1;
    if (fKept) lpsz[n++] = char(b);
    window.erase(0, 1);
    window.push_back(char(b));
    kept.erase(0, 1);
    kept.push_back(fKept ? 1 : 0);
    for (int i = 0; i < nMarkers; ++i) {
      size_t cch = strlen(lpMarkers[i]);
      if (!cch || memcmp(window.data() + cchLongest - cch, lpMarkers[i], cch) != 0) continue;
      // The marker's own bytes leave the text.
      for (size_t k = 0; k < cch; ++k)
        if (kept[cchLongest - 1 - k] && n > 0) --n;
      // With the flags cleared, a later marker that overlaps these bytes in the window cannot take
      // them out of the text a second time.
      std::fill(kept.begin(), kept.end(), 0);
      if (i == 0) {
        lpsz[n] = 0;
        *lplpszText = lpsz;
        return TRUE;
      }
      if (i == 1) TVC_WRITECHAR(idSessionPort, 13, FALSE);
      break;
    }
  }
  // Reached when ReadCommChar fails before the end marker; the partial text is dropped and the
  // caller's pointer stays null.
  FreeMem(lpsz);
  return FALSE;
}

void RunSignUpDialogue(HWND hwndProgress, LPCSTR lpszLogin, LPCSTR lpszPassword) {
  // A fixed sequence of prompts and answers. SignUpNewUser judges the try by nSessionState alone,
  // and SS_RUNNING on return means success. An early return added here must therefore leave
  // another state behind, as the SS_NONICK cases do.
  hwndSignUpProgress = hwndProgress;
  fSignUpOtherNickname = FALSE;
  BOOL fTelnet = strcmp(szCommPort, "TELNET") == 0;
  // A network link has no modem to set up or dial.
  if (!fTelnet) {
    Status("Initialising Modem");
    if (InitModem(0, idSessionPort) != 0) return;
    Status("Dialling Vab");
    if (DialService(0, idSessionPort) != 0) return;
  }
  Status("Connected to Vab");
  // The first letter is left out so that both "Login:" and "login:" match.
  if (!Wait("ogin:")) return;
  wOnline = ONLINE_CONNECTED;
  Send(lpszLogin);
  Status("Logging onto Vab");
  if (!Wait("new user) ")) return;
  Send("newquick");
  // The service may ask for the account's password or go straight on to the name question; both
  // ways meet at "names:".
  int i = Wait2("Password:", "names:");
  if (i < 0) return;
  if (i == 0) {
    Send(lpszPassword);
    if (!Wait("names:")) return;
  }

  Status("Getting Vab login name");
  Send(szRegName);
  if (!Wait(" of '")) return;
  char szOffered[15];
  if (!ReadOfferedNickname(szOffered)) {
    // Nothing usable: a name that could not go into a command or a setting.
    if (nSessionState == SS_RUNNING) nSessionState = SS_NONICK;
    return;
  }
  snprintf(szNickname, sizeof szNickname, "%s", szOffered);
  // Noted as soon as the nickname is known. SignUpNewUser deletes the entry after success and on
  // giving up, so it stays behind when the program ends in between.
  WriteNewQuick(szNickname);
  // The program's own password becomes the new account's. SignUpNewUser holds the former one and
  // puts it back if the run is given up.
  snprintf(szPassword, sizeof szPassword, "%s", szRegPassword);
  if (!Wait("(y/n)?")) return;
  if (!szWantedNickname[0]) {
    snprintf(szWantedNickname, sizeof szWantedNickname, "%s", szOffered);
    Send("y");
  } else {
    Send("n");
    if (!Wait("quit'):")) return;
    Send(szWantedNickname);
    // Index 0 is a refusal, 1 an acceptance. After a refusal the prompt comes again and is
    // answered with the nickname the service had offered; if that is refused too, the try ends
    // with SS_NONICK.
    i = Wait2("Sorry", "Nickname is now");
    if (i < 0) return;
    if (i == 1) {
      snprintf(szNickname, sizeof szNickname, "%s", szWantedNickname);
      WriteNewQuick(szNickname);
    } else {
      if (!Wait("quit'):")) return;
      Send(szOffered);
      i = Wait2("Sorry", "Nickname is now");
      if (i < 0) return;
      if (i == 0) {
        nSessionState = SS_NONICK;
        return;
      }
      // szNickname still holds the offered name here. The wanted one is changed to match it, and
      // the flag selects the completion page for a replaced nickname.
      snprintf(szWantedNickname, sizeof szWantedNickname, "%s", szOffered);
      fSignUpOtherNickname = TRUE;
      WriteNewQuick(szNickname);
    }
    if (!Wait("(y/n)?")) return;
    Send("y");
  }

  Status("Setting your password");
  if (!Wait("password:")) return;
  Send(szRegPassword);
  if (!Wait("password:")) return;
  Send(szRegPassword);

  Status("Processing your address details");
  for (LPCSTR lpszLine : {szRegAddress1, szRegAddress2, szRegAddress3}) {
    if (!Wait("of 3):")) return;
    Send(lpszLine);
  }
  if (!Wait("number:")) return;
  Send(szRegPhone);

  Status("Processing credit card details");
  if (!Wait(" ? ) :")) return;
  // CARD_NONE is 0xFFFF and so fails the range test; an empty line is sent instead of reading past
  // the four letters.
  Send(wCardType < CARD_TYPES ? aszCardLetter[wCardType] : "");
  if (!Wait("Number :")) return;
  Send(szCardNumber);
  if (!Wait("name :")) return;
  Send(szCardOwner);
  if (!Wait("(mm/yy) :")) return;
  Send(szCardExpiry);
  if (!Wait("(y/n)?")) return;

  if (!szSpecialCode[0]) {
    Send("n");
    if (!Wait("Prices info:")) return;
  } else {
    Status("Processing special code");
    Send("y");
    if (!Wait("code :")) return;
    Send(szSpecialCode);
    // A refused special code does not end the registration: the question is answered with "n" the
    // second time. Each way through this block has to consume "Prices info:", because the capture
    // below starts with the very next byte.
    i = Wait2("Sorry", "Prices info:");
    if (i < 0) return;
    if (i == 0) {
      if (!Wait("(y/n)?")) return;
      Send("n");
      if (!Wait("Prices info:")) return;
    }
  }

  Status("Getting Vab pricing information");
  if (!CaptureAndAgree("End Prices info:", IDD_SU_PRICING)) return;
  Status("Getting Vab Terms and Conditions");
  // Consumes the start marker, so that the captured terms begin right after it.
  if (!Wait("T&C info:")) return;
  if (!CaptureAndAgree("End T&C info:", IDD_SU_TERMS)) return;

  Status("Verifying details");
  if (!Wait("continue")) return;
  Send("");
  if (!Wait("(y/n)?")) return;
  Send("y");

  Status("Creating account");
  if (!Wait("Main:")) return;
  Status("Setting up your topics");
  SettingUp("learn");
  Send("resi learn");
  if (!Wait("Main:")) return;
  SettingUp("tivornews");
  Send("join tivornews");
  if (!Wait("(y/n)?")) return;
  Send("");
  if (!Wait("Topic? ")) return;
  Send("quit");
  if (!Wait("Main:")) return;
  for (LPCSTR lpszConf : aszJoinList) {
    char sz[60];
    SettingUp(lpszConf);
    // The longest name, "vabnews/information", makes a command of 24 characters, well inside the
    // 60 bytes.
    snprintf(sz, sizeof sz, "join %s", lpszConf);
    Send(sz);
    if (!Wait("Read:")) return;
    Send("hea skip to last");
    if (!Wait("Read:")) return;
    Send("hea skip back 30");
    if (!Wait("Read:")) return;
  }
  Send("q");
  if (!Wait("Main:")) return;
  Send("bye");
  Wait("!!!HANGUP");
}

int SignUpNewUser(HWND hwndParent) {
  HINSTANCE hLib = 0;
  if (FileExists("TVREG100.DLL")) hLib = LoadLibrary("TVREG100.DLL");
  // Covers a missing file, where the handle is still 0, and the Windows 3.x convention that
  // LoadLibrary reports an error as a value below 32.
  if (hLib < HINSTANCE(32)) {
    ShowMessageBox(hwndParent, 0, LoadText(IDS_SU_NOLIBRARY), MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // The service's shared sign-up account is a setting, never part of the program.
  char szLogin[40] = "", szAccountPassword[40] = "";
  GetPrivateProfileString(szSettings, "signup_login", "", szLogin, sizeof szLogin, szIniFile);
  GetPrivateProfileString(szSettings, "signup_password", "", szAccountPassword, sizeof szAccountPassword, szIniFile);
  if (!szLogin[0] || !szAccountPassword[0]) {
    snprintf(szScratch, sizeof szScratch, LoadText(IDS_SU_NOACCOUNT), szIniFile);
    ShowMessageBox(hwndParent, 0, szScratch, MB_OK | MB_ICONEXCLAMATION);
    Wipe(szAccountPassword, sizeof szAccountPassword);
    FreeLibrary(hLib);
    return 1;
  }

  HDC hdc = GetDC(0);
  // Eight points in pixels: at 96 dots per inch MulDiv gives 11, and the minus sign asks for
  // character height rather than cell height. The fixed pitch keeps columns of prices aligned.
  hfontSignUpText =
      CreateFont(-MulDiv(8, GetDeviceCaps(hdc, LOGPIXELSY), 72), 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET,
                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier");
  ReleaseDC(0, hdc);
  // From here on each return goes through finish, which clears the secrets and releases the font
  // and the library. It must not run while the wizard is open, since the wizard paints its
  // pictures from that library.
  auto finish = [&](int nResult) {
    ClearRegistrationSecrets();
    Wipe(szAccountPassword, sizeof szAccountPassword);
    if (hfontSignUpText) DeleteObject(hfontSignUpText);
    hfontSignUpText = 0;
    hSignUpLibrary = 0;
    FreeLibrary(hLib);
    return nResult;
  };

  hSignUpLibrary = hLib;
  nSignUpPage = 0;
  RunBaseDialog(hwndParent, IDD_SIGNUPWIZARD, SignUpWizardDlgProc, 0);
  if (nSignUpPage == -1) return finish(0);

  char szOldPassword[sizeof szPassword];
  memcpy(szOldPassword, szPassword, sizeof szOldPassword);
  // Restores the password from szOldPassword, so it has to be called before that copy is wiped.
  auto giveUp = [&]() {
    snprintf(szNickname, sizeof szNickname, "new");
    memcpy(szPassword, szOldPassword, sizeof szPassword);
    DeleteNewQuick();
  };
  // A network link carries the card in the clear: only with the user's word.
  if (strcmp(szCommPort, "TELNET") == 0 && (fAutoMode || ShowMessageBox(hwndParent, 0, LoadText(IDS_SU_UNENCRYPTED),
                                                                        MB_YESNO | MB_ICONEXCLAMATION) != IDYES)) {
    // An unattended run is refused here without a question, because fAutoMode is tested before the
    // box would be shown.
    giveUp();
    Wipe(szOldPassword, sizeof szOldPassword);
    return finish(1);
  }

  for (;;) {
    // Each pass is one complete try and must start from SS_RUNNING; a state left by the try before
    // would end the first wait at once.
    nSessionState = SS_RUNNING;
    // SendMessage returns after the window has handled WM_CLOSE, so this is done before the port
    // is opened.
    if (hwndTerminal) SendMessage(hwndTerminal, WM_CLOSE, 0, 0);
    int idPort = TVC_OPENCONNECTION(0, szCommPort, wBaudRate, FALSE);
    if (idPort < 0) {
      snprintf(szScratch, sizeof szScratch, LoadText(IDS_CANNOTCONNECTPORT), szCommPort);
      ShowMessageBox(hwndParent, 487, szScratch, MB_OK | MB_ICONEXCLAMATION);
      giveUp();
      break;
    }
    // The session's port, terminal and time-out are borrowed for the try and put back after the
    // connection is closed, whatever the dialogue's result.
    int idSavedPort = idSessionPort, nSavedTimeout = nReceiveTimeout;
    HWND hwndSavedTerminal = hwndTerminal;
    idSessionPort = idPort;
    hwndTerminal = 0;  // nothing that the line carries is shown or logged
    wOnline = ONLINE_CONNECTING;
    // Ten minutes without a byte before a wait gives up.
    nReceiveTimeout = 600;
    HWND hwndProgress = CreateBaseDialog(hwndParent, IDD_SU_PROGRESS, ProgressDlgProc, 0);
    RunSignUpDialogue(hwndProgress, szLogin, szAccountPassword);
    Status("Disconnecting from Vab");
    if (strcmp(szCommPort, "TELNET") != 0) HangUp(idPort);
    // Cleared before the window goes, so that Status cannot write to a destroyed window.
    hwndSignUpProgress = 0;
    if (hwndProgress) DestroyWindow(hwndProgress);
    wOnline = ONLINE_IDLE;
    TVC_CLOSECONNECTION(0, idPort);
    idSessionPort = idSavedPort;
    hwndTerminal = hwndSavedTerminal;
    nReceiveTimeout = nSavedTimeout;

    if (nSessionState == SS_RUNNING) {
      DeleteNewQuick();
      RunBaseDialog(hwndParent, fSignUpOtherNickname ? IDD_SU_COMPLETEOTHER : IDD_SU_COMPLETE, CompleteDlgProc,
                    LPARAM(szNickname));
      RunBaseDialog(hwndParent, IDD_SU_WELCOME, CompleteDlgProc, 0);
      break;
    }
    // A failure offers Retry and Cancel, while a stop by the user asks a yes/no question; that is
    // why both IDRETRY and IDYES lead to another try.
    UINT uText, uButtons = MB_RETRYCANCEL;
    switch (nSessionState) {
      case SS_NONICK:
        uText = IDS_SU_NONICK;
        break;
      case SS_STOPPED:
        uText = IDS_SU_CANCELLED;
        uButtons = MB_YESNO;
        break;
      case SS_TIMEOUT:
        uText = IDS_SU_NORESPONSE;
        break;
      case SS_NOMODEM:
        uText = IDS_SU_NOMODEM;
        break;
      case 10:
        uText = IDS_SU_BUSY;
        break;
      default:
        uText = IDS_SU_COMMSERROR;
        break;
    }
    int r = ShowMessageBox(hwndParent, 0, LoadText(uText), uButtons | MB_ICONEXCLAMATION);
    // Unattended, nobody can fix what failed: no second try.
    if (!fAutoMode && (r == IDRETRY || r == IDYES)) continue;
    giveUp();
    break;
  }
  Wipe(szOldPassword, sizeof szOldPassword);
  return finish(1);
}
