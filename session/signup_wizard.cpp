// The "New User Registration" wizard: thirteen pages, the pictures from TVREG100
// and the dialog pages drawn into its frame, each page with its checks.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include <tvdm.h>

#include "msgbase/intl.h"
#include "msgbase/texts.h"
#include "res/signup.h"
#include "session/commsettings.h"
#include "session/signup.h"
#include "views/basedlg.h"

// Each size includes the terminator, and the pages limit their edit fields to one less:
// szRegPassword takes 14 characters. These are globals, so answers outlive the dialog and fill the
// fields when a page is entered again.
char szRegName[31];
char szRegAddress1[41];
char szRegAddress2[41];
char szRegAddress3[41];
char szRegPhone[21];
// Also an index into aszCardLetter, aszCardName and aCardButton, so it must be tested against
// CARD_TYPES before use.
WORD wCardType = CARD_NONE;
char szCardNumber[21];
char szCardExpiry[6];
char szCardOwner[31];
char szRegPassword[15];
char szSpecialCode[11];
char szWantedNickname[15];

// The letter is what RunSignUpDialogue sends as the card type; the order follows the CARD_
// constants.
const char* const aszCardLetter[CARD_TYPES] = {"A", "V", "D", "X"};
const char* const aszCardName[CARD_TYPES] = {"Access, Mastercard or Eurocard", "Visa or Barclaycard", "Diner's Club",
                                             "American Express"};

// 0 to 12 is the page shown, -1 means cancelled, and -2 stands briefly while the dialog starts and
// there is no page to leave.
int nSignUpPage;
HINSTANCE hSignUpLibrary; /* TVREG100, while a sign-up runs */

namespace {

const char szSettings[] = "Settings";
BOOL fInDefWizard;

enum { PAGE_LEAVE = 0, PAGE_ENTER = 1 };
// PAGE_ENTER comes after the page's controls have been created, PAGE_LEAVE before they are
// destroyed. fCheck is TRUE when the user goes forward. FALSE from a PAGE_LEAVE call keeps the
// wizard on the page.
typedef BOOL (*PAGEHANDLER)(HWND hDlg, int nWhat, BOOL fCheck);

struct SIGNUPPAGE {
  int nKind;  // 0 picture, 1 dialog page
  UINT uId;   // DMFDATA resource or template
  // Null for picture pages; MoveToPage calls it for kind 1 alone.
  PAGEHANDLER lpfnHandler;
};

// Clears a text in a way the compiler keeps.
void Wipe(void* p, size_t n) {
  volatile char* q = static_cast<volatile char*>(p);
  while (n--) *q++ = 0;
}

void GetField(HWND hDlg, int nId, LPSTR lpsz, int cb) {
  // Leaves an empty text when the control does not exist.
  lpsz[0] = 0;
  GetDlgItemText(hDlg, nId, lpsz, cb);
}

void Limit(HWND hDlg, int nId, int cch) { SendDlgItemMessage(hDlg, nId, EM_LIMITTEXT, WPARAM(cch), 0); }

// Refuses the page with a message and gives the field the focus.
BOOL Refuse(HWND hDlg, UINT uText, int nFocus) {
  ShowMessageBox(hDlg, 0, LoadText(uText), MB_OK | MB_ICONEXCLAMATION);
  if (HWND h = GetDlgItem(hDlg, nFocus)) {
    SetFocus(h);
    // Selects the whole text, so that typing replaces the refused entry.
    SendMessage(h, EM_SETSEL, 0, MAKELPARAM(0, -1));
  }
  // The constant result lets a page write "return Refuse(...)" and so veto the move.
  return FALSE;
}

// One table serves both directions: it sets limits and texts on entering and reads them back on
// leaving. A new field needs one row here, plus a check if it is compulsory.
BOOL DetailsPage(HWND hDlg, int nWhat, BOOL fCheck) {
  struct {
    int nId;
    LPSTR lpsz;
    int cb;
  } const aFields[] = {{IDC_SU_NAME, szRegName, sizeof szRegName},
                       {IDC_SU_ADDRESS1, szRegAddress1, sizeof szRegAddress1},
                       {IDC_SU_ADDRESS2, szRegAddress2, sizeof szRegAddress2},
                       {IDC_SU_ADDRESS3, szRegAddress3, sizeof szRegAddress3},
                       {IDC_SU_PHONE, szRegPhone, sizeof szRegPhone}};
  if (nWhat == PAGE_ENTER) {
    for (const auto& f : aFields) {
      Limit(hDlg, f.nId, f.cb - 1);
      SetDlgItemText(hDlg, f.nId, f.lpsz);
    }
    SetFocus(GetDlgItem(hDlg, IDC_SU_NAME));
    return TRUE;
  }
  // Stored before the checks, so going back keeps what was typed even if it is incomplete.
  for (const auto& f : aFields) GetField(hDlg, f.nId, f.lpsz, f.cb);
  if (!fCheck) return TRUE;
  if (!szRegName[0]) return Refuse(hDlg, IDS_SU_NONAME, IDC_SU_NAME);
  if (!szRegAddress1[0]) return Refuse(hDlg, IDS_SU_NOADDRESS, IDC_SU_ADDRESS1);
  return TRUE;
}

// The position in this table becomes wCardType, so the order must be that of CARD_ACCESS to
// CARD_AMEX.
const int aCardButton[CARD_TYPES] = {IDC_SU_ACCESS, IDC_SU_VISA, IDC_SU_DINERS, IDC_SU_AMEX};

BOOL PaymentPage(HWND hDlg, int nWhat, BOOL fCheck) {
  if (nWhat == PAGE_ENTER) {
    Limit(hDlg, IDC_SU_CARDNUMBER, sizeof szCardNumber - 1);
    Limit(hDlg, IDC_SU_EXPIRY, 7);  // "mm/yyyy" too; kept as the service asks, "mm/yy"
    Limit(hDlg, IDC_SU_CARDOWNER, sizeof szCardOwner - 1);
    SetDlgItemText(hDlg, IDC_SU_CARDNUMBER, szCardNumber);
    SetDlgItemText(hDlg, IDC_SU_EXPIRY, szCardExpiry);
    SetDlgItemText(hDlg, IDC_SU_CARDOWNER, szCardOwner);
    for (int i = 0; i < CARD_TYPES; ++i) CheckDlgButton(hDlg, aCardButton[i], wCardType == i ? 1 : 0);
    return TRUE;
  }
  // Starts from no type, since no button may be checked; the check below then refuses the page.
  wCardType = CARD_NONE;
  for (int i = 0; i < CARD_TYPES; ++i)
    if (IsDlgButtonChecked(hDlg, aCardButton[i])) wCardType = WORD(i);
  GetField(hDlg, IDC_SU_CARDNUMBER, szCardNumber, sizeof szCardNumber);
  // Room for the seven characters of "mm/yyyy" and the terminator.
  char szTyped[8];
  GetField(hDlg, IDC_SU_EXPIRY, szTyped, sizeof szTyped);
  // "1/2027" is stored as "01/27", the form the service's "(mm/yy)" prompt asks for.
  if (!NormaliseExpiry(szTyped, szCardExpiry)) {
    memcpy(szCardExpiry, szTyped, sizeof szCardExpiry - 1);
    szCardExpiry[sizeof szCardExpiry - 1] = 0;
  }
  // The local copy would otherwise stay on the stack.
  Wipe(szTyped, sizeof szTyped);
  GetField(hDlg, IDC_SU_CARDOWNER, szCardOwner, sizeof szCardOwner);
  if (!fCheck) return TRUE;
  // Missing entries are reported before wrong ones, so the message names what the user left out.
  // The number comes last because its check depends on the chosen card type.
  if (wCardType == CARD_NONE) return Refuse(hDlg, IDS_SU_NOCARDTYPE, IDC_SU_ACCESS);
  if (!szCardNumber[0]) return Refuse(hDlg, IDS_SU_NOCARDNUMBER, IDC_SU_CARDNUMBER);
  if (!szCardExpiry[0]) return Refuse(hDlg, IDS_SU_NOEXPIRY, IDC_SU_EXPIRY);
  if (!szCardOwner[0]) return Refuse(hDlg, IDS_SU_NOOWNER, IDC_SU_CARDOWNER);
  if (!IsValidExpiry(szCardExpiry)) return Refuse(hDlg, IDS_SU_BADEXPIRY, IDC_SU_EXPIRY);
  if (!IsValidCardNumber(wCardType, szCardNumber)) return Refuse(hDlg, IDS_SU_BADCARD, IDC_SU_CARDNUMBER);
  return TRUE;
}

BOOL NicknamePage(HWND hDlg, int nWhat, BOOL) {
  if (nWhat == PAGE_ENTER) {
    Limit(hDlg, IDC_SU_WANTEDNICK, sizeof szWantedNickname - 1);
    SetDlgItemText(hDlg, IDC_SU_WANTEDNICK, szWantedNickname);
    return TRUE;
  }
  // An empty nickname is allowed and leaves the choice to the service; a single character is the
  // one length refused here. The limit of 14 is the same as that of IsValidOfferedNickname.
  GetField(hDlg, IDC_SU_WANTEDNICK, szWantedNickname, sizeof szWantedNickname);
  // Refused in both directions.
  if (strlen(szWantedNickname) == 1) return Refuse(hDlg, IDS_SU_NICKLENGTH, IDC_SU_WANTEDNICK);
  return TRUE;
}

BOOL PasswordPage(HWND hDlg, int nWhat, BOOL fCheck) {
  if (nWhat == PAGE_ENTER) {
    for (int nId : {IDC_SU_PASSWORD1, IDC_SU_PASSWORD2}) {
      Limit(hDlg, nId, sizeof szRegPassword - 1);
      SetDlgItemText(hDlg, nId, szRegPassword);
    }
    return TRUE;
  }
  char szAgain[sizeof szRegPassword];
  GetField(hDlg, IDC_SU_PASSWORD1, szRegPassword, sizeof szRegPassword);
  GetField(hDlg, IDC_SU_PASSWORD2, szAgain, sizeof szAgain);
  // Compared before the second copy is wiped; the result is used further down, once the length has
  // been checked.
  BOOL fSame = strcmp(szRegPassword, szAgain) == 0;
  Wipe(szAgain, sizeof szAgain);
  if (!fCheck) return TRUE;
  size_t n = strlen(szRegPassword);
  if (n == 0) return Refuse(hDlg, IDS_SU_NOPASSWORD, IDC_SU_PASSWORD1);
  if (n < 4) return Refuse(hDlg, IDS_SU_PASSWORDLENGTH, IDC_SU_PASSWORD1);
  if (!fSame) {
    // Both boxes and the stored password are emptied, so that no unconfirmed password remains and
    // the user types both again.
    SetDlgItemText(hDlg, IDC_SU_PASSWORD1, "");
    SetDlgItemText(hDlg, IDC_SU_PASSWORD2, "");
    Wipe(szRegPassword, sizeof szRegPassword);
    return Refuse(hDlg, IDS_SU_PASSWORDSDIFFER, IDC_SU_PASSWORD1);
  }
  return TRUE;
}

BOOL SpecialCodePage(HWND hDlg, int nWhat, BOOL) {
  if (nWhat == PAGE_ENTER) {
    Limit(hDlg, IDC_SU_SPECIALCODE, sizeof szSpecialCode - 1);
    SetDlgItemText(hDlg, IDC_SU_SPECIALCODE, szSpecialCode);
    return TRUE;
  }
  // Nothing to check: with an empty code RunSignUpDialogue answers the service's question with
  // "n".
  GetField(hDlg, IDC_SU_SPECIALCODE, szSpecialCode, sizeof szSpecialCode);
  return TRUE;
}

// The list box position is used as an index here on leaving, so the rates must be added in this
// order and the list must keep it.
const UINT aBaudRates[] = {300, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600};

BOOL ModemPage(HWND hDlg, int nWhat, BOOL) {
  HWND hModems = GetDlgItem(hDlg, IDC_SU_MODEMLIST), hPorts = GetDlgItem(hDlg, IDC_SU_PORT),
       hBauds = GetDlgItem(hDlg, IDC_SU_BAUD);
  char sz[100];
  if (nWhat == PAGE_ENTER) {
    static char szSections[4096];
    // With a null section name the call returns the names of all sections, each ended by a null
    // character and the last followed by another. Every section of the file is offered as a modem.
    int cch = GetPrivateProfileString(nullptr, nullptr, "", szSections, sizeof szSections, szModemsIni);
    for (const char* p = szSections; p < szSections + cch && *p; p += strlen(p) + 1)
      SendMessage(hModems, CB_ADDSTRING, 0, LPARAM(p));
    LRESULT i = SendMessage(hModems, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(szModemName));
    // An unknown modem name selects the first entry.
    SendMessage(hModems, CB_SETCURSEL, WPARAM(i >= 0 ? i : 0), 0);
    CheckDlgButton(hDlg, IDC_SU_TONE, nDialType == 1);
    CheckDlgButton(hDlg, IDC_SU_PULSE, nDialType != 1);
    for (const char* p : {"COM1", "COM2", "COM3", "COM4", "TELNET"}) SendMessage(hPorts, CB_ADDSTRING, 0, LPARAM(p));
    i = szCommPort[0] ? SendMessage(hPorts, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(szCommPort)) : 0;
    // Added to the list so that passing through this page does not replace it with another port.
    if (i < 0) i = SendMessage(hPorts, CB_ADDSTRING, 0, LPARAM(szCommPort));  // a port set up elsewhere
    SendMessage(hPorts, CB_SETCURSEL, WPARAM(i >= 0 ? i : 0), 0);
    for (UINT b : aBaudRates) {
      snprintf(sz, sizeof sz, "%u", b);
      SendMessage(hBauds, CB_ADDSTRING, 0, LPARAM(sz));
    }
    snprintf(sz, sizeof sz, "%u", wBaudRate);
    i = SendMessage(hBauds, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(sz));
    // Without a match the third rate, 2400, is selected.
    SendMessage(hBauds, CB_SETCURSEL, WPARAM(i >= 0 ? i : 2), 0);
    return TRUE;
  }
  // Stored whichever way the user leaves.
  LRESULT i = SendMessage(hModems, CB_GETCURSEL, 0, 0);
  if (i >= 0 && SendMessage(hModems, CB_GETLBTEXT, WPARAM(i), LPARAM(sz)) > 0) {
    snprintf(szModemName, sizeof szModemName, "%s", sz);
    ReadModemSection(szModemName);
    WriteModemSettings();
  }
  char szPort[COMMPORT_NAME] = "";
  i = SendMessage(hPorts, CB_GETCURSEL, 0, 0);
  // The length is asked first because CB_GETLBTEXT copies without a limit; a name too long for
  // szPort leaves the current port as it is.
  if (i >= 0 && SendMessage(hPorts, CB_GETLBTEXTLEN, WPARAM(i), 0) < LRESULT(sizeof szPort) &&
      SendMessage(hPorts, CB_GETLBTEXT, WPARAM(i), LPARAM(szPort)) > 0)
    snprintf(szCommPort, sizeof szCommPort, "%s", szPort);
  i = SendMessage(hBauds, CB_GETCURSEL, 0, 0);
  if (i >= 0 && i < LRESULT(sizeof aBaudRates / sizeof aBaudRates[0])) wBaudRate = aBaudRates[i];
  nDialType = IsDlgButtonChecked(hDlg, IDC_SU_TONE) ? 1 : 0;
  // Written when the page is left, so the choices stay even if the wizard is cancelled on a later
  // page. Cancelling on this page itself stores nothing, as IDCANCEL does not call the page
  // handler.
  WritePrivateProfileString(szSettings, "port", szCommPort, szIniFile);
  // The cast turns 57600 into -7936, the same 16 bits read as a signed number.
  WriteIniInt(szSettings, "baud", int16_t(wBaudRate), szIniFile);
  WriteIniInt(szSettings, "dialtype", int16_t(nDialType), szIniFile);
  return TRUE;
}

BOOL ConfirmPage(HWND hDlg, int nWhat, BOOL) {
  // The page just displays the record, so leaving it has nothing to store or refuse.
  if (nWhat != PAGE_ENTER) return TRUE;
  SetDlgItemText(hDlg, IDC_SU_CF_NAME, szRegName);
  SetDlgItemText(hDlg, IDC_SU_CF_ADDRESS1, szRegAddress1);
  SetDlgItemText(hDlg, IDC_SU_CF_ADDRESS2, szRegAddress2);
  SetDlgItemText(hDlg, IDC_SU_CF_ADDRESS3, szRegAddress3);
  SetDlgItemText(hDlg, IDC_SU_CF_PHONE, szRegPhone);
  SetDlgItemText(hDlg, IDC_SU_CF_CARD, wCardType < CARD_TYPES ? aszCardName[wCardType] : "");
  SetDlgItemText(hDlg, IDC_SU_CF_NUMBER, szCardNumber);
  SetDlgItemText(hDlg, IDC_SU_CF_EXPIRY, szCardExpiry);
  SetDlgItemText(hDlg, IDC_SU_CF_OWNER, szCardOwner);
  SetDlgItemText(hDlg, IDC_SU_CF_NICKNAME, szWantedNickname[0] ? szWantedNickname : LoadText(IDS_SU_CHOSENBYVAB));
  SetDlgItemText(hDlg, IDC_SU_CF_SPECIAL, szSpecialCode[0] ? szSpecialCode : LoadText(IDS_SU_NONE));
  return TRUE;
}

// The index is nSignUpPage: five pictures, seven dialog pages and a closing picture make
// SIGNUP_PAGES. Adding a page means raising that constant too; UpdateButtons and the Continue
// button treat the last entry as the end.
const SIGNUPPAGE aPages[SIGNUP_PAGES] = {
    {0, 1000, nullptr},
    {0, 1001, nullptr},
    {0, 1002, nullptr},
    {0, 1003, nullptr},
    {0, 1004, nullptr},
    {1, IDD_SU_DETAILS, DetailsPage},
    {1, IDD_SU_PAYMENT, PaymentPage},
    {1, IDD_SU_NICKNAME, NicknamePage},
    {1, IDD_SU_PASSWORD, PasswordPage},
    {1, IDD_SU_SPECIAL, SpecialCodePage},
    {1, IDD_SU_MODEM, ModemPage},
    {1, IDD_SU_CONFIRM, ConfirmPage},
    {0, 1005, nullptr},
};

// TVDM's template drawing, bound by ordinal as the program's imports bind it.
DWORD DrawPageTemplate(HWND hDlg, UINT uTemplate) {
  using DRAWFN = DWORD(WINAPI*)(HWND, LPCSTR);
  HMODULE hTvdm = GetModuleHandle("TVDM");
  FARPROC fp = hTvdm ? GetProcAddress(hTvdm, MAKEINTRESOURCE(15)) : nullptr;
  // Without TVDM or its entry no controls are created, and the frame stays empty.
  if (!fp) return 0;
  return reinterpret_cast<DRAWFN>(reinterpret_cast<void (*)()>(fp))(hDlg, MAKEINTRESOURCE(uTemplate));
}

// These belong to the wizard itself. A control added to its template must be listed here, or
// MoveToPage destroys it with the first page.
BOOL IsFrameControl(int nId) {
  switch (nId) {
    case IDCANCEL:
    case IDC_SU_CONTINUE:
    case IDC_SU_NEXT:
    case IDC_SU_BACK:
    case IDC_SU_LINE:
    case IDC_SU_FRAME:
      return TRUE;
  }
  return FALSE;
}

void FrameRect(HWND hDlg, RECT* lprc) {
  GetWindowRect(GetDlgItem(hDlg, IDC_SU_FRAME), lprc);
  // GetWindowRect gives screen coordinates; the two corners are converted one by one to those of
  // the dialog, which InvalidateRect and the drawing need.
  ScreenToClient(hDlg, reinterpret_cast<POINT*>(&lprc->left));
  ScreenToClient(hDlg, reinterpret_cast<POINT*>(&lprc->right));
}

void UpdateButtons(HWND hDlg) {
  EnableWindow(GetDlgItem(hDlg, IDC_SU_NEXT), nSignUpPage + 1 < SIGNUP_PAGES);
  EnableWindow(GetDlgItem(hDlg, IDC_SU_BACK), nSignUpPage > 0);
  ShowWindow(GetDlgItem(hDlg, IDC_SU_CONTINUE), nSignUpPage == SIGNUP_PAGES - 1 ? SW_SHOW : SW_HIDE);
  if (nSignUpPage == SIGNUP_PAGES - 1) {
    SendMessage(hDlg, DM_SETDEFID, IDC_SU_CONTINUE, 0);
    // Next is disabled on the last page, so the focus has to go to Continue.
    SetFocus(GetDlgItem(hDlg, IDC_SU_CONTINUE));
  } else {
    SendMessage(hDlg, DM_SETDEFID, IDC_SU_NEXT, 0);
  }
}

void MoveToPage(HWND hDlg, int nPage, BOOL fCheck) {
  if (nPage < 0 || nPage >= SIGNUP_PAGES) return;
  if (nSignUpPage >= 0 && nSignUpPage < SIGNUP_PAGES) {
    // The page being left has its say first; when it refuses, nothing has changed yet and the
    // wizard stays as it was.
    const SIGNUPPAGE& cur = aPages[nSignUpPage];
    if (cur.nKind == 1 && !cur.lpfnHandler(hDlg, PAGE_LEAVE, fCheck)) return;
  }
  // The page's own controls go; the frame's stay.
  for (HWND h = GetWindow(hDlg, GW_CHILD); h;) {
    // Fetched before DestroyWindow, because a destroyed window can no longer be asked for its
    // neighbour.
    HWND hNext = GetWindow(h, GW_HWNDNEXT);
    if (!IsFrameControl(GetDlgCtrlID(h))) DestroyWindow(h);
    h = hNext;
  }
  // Set before the frame is invalidated, since WM_PAINT chooses the picture by this value.
  nSignUpPage = nPage;
  RECT rc;
  FrameRect(hDlg, &rc);
  InvalidateRect(hDlg, &rc, TRUE);
  const SIGNUPPAGE& next = aPages[nPage];
  if (next.nKind == 1) {
    // Creates the page's controls; the handler must follow it, as it fills them and may set the
    // focus.
    DrawPageTemplate(hDlg, next.uId);
    next.lpfnHandler(hDlg, PAGE_ENTER, FALSE);
  }
  UpdateButtons(hDlg);
  // A picture page has no field to take the focus, and the control that had it may just have been
  // destroyed. The last page was dealt with in UpdateButtons.
  if (next.nKind == 0 && nPage != SIGNUP_PAGES - 1) SetFocus(GetDlgItem(hDlg, IDC_SU_NEXT));
}

LRESULT WizardHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG: {
      // Resumes at a valid page left in nSignUpPage; SignUpNewUser sets 0 before it opens the
      // wizard.
      int nStart = nSignUpPage >= 0 && nSignUpPage < SIGNUP_PAGES ? nSignUpPage : 0;
      nSignUpPage = -2;  // no page to leave yet
      MoveToPage(hDlg, nStart, FALSE);
      EnableWindow(GetDlgItem(hDlg, IDC_SU_BACK), nSignUpPage > 0);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint run for dialog pages too; without them the area stays invalid and
      // WM_PAINT keeps coming.
      HDC hdc = BeginPaint(hDlg, &ps);
      if (nSignUpPage >= 0 && nSignUpPage < SIGNUP_PAGES && aPages[nSignUpPage].nKind == 0 && hSignUpLibrary)
        PaintSignUpPicture(hdc, hSignUpLibrary, hDlg, aPages[nSignUpPage].uId);
      EndPaint(hDlg, &ps);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDCANCEL:
          // SignUpNewUser looks at this value, not at the dialog's result, to see that the user
          // cancelled.
          nSignUpPage = -1;
          EndDialog(hDlg, 0);
          return 0;
        case IDC_SU_CONTINUE:
          if (nSignUpPage == SIGNUP_PAGES - 1) EndDialog(hDlg, 1);
          return 0;
        case IDC_SU_NEXT:
          if (IsWindowEnabled(GetDlgItem(hDlg, IDC_SU_NEXT))) MoveToPage(hDlg, nSignUpPage + 1, TRUE);
          return 0;
        case IDC_SU_BACK:
          // Back passes FALSE, so incomplete pages can be left in this direction.
          if (IsWindowEnabled(GetDlgItem(hDlg, IDC_SU_BACK))) MoveToPage(hDlg, nSignUpPage - 1, FALSE);
          return 0;
      }
      return BaseDlgDefault<&fInDefWizard>(hDlg, uMsg, wParam, lParam);
    default:
      return BaseDlgDefault<&fInDefWizard>(hDlg, uMsg, wParam, lParam);
  }
}

// Put together byte by byte, so the resource data needs no particular alignment.
uint32_t Le32(const BYTE* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// The cast restores the sign: the bytes 38 FF (hex) give -200, as a picture's bounds may be
// negative.
int16_t Le16(const BYTE* p) { return int16_t(p[0] | p[1] << 8); }

int CALLBACK PlayRecord(HDC hdc, HANDLETABLE FAR* lpTable, METARECORD FAR* lpRecord, int nObjects, LPARAM) {
  PlayMetaFileRecord(hdc, lpTable, lpRecord, UINT(nObjects));
  // A non-zero result makes EnumMetaFile go on to the next record.
  return 1;
}

}  // namespace

BOOL CALLBACK SignUpWizardDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<WizardHandler, &fInDefWizard>(hDlg, uMsg, wParam, lParam);
}

void PaintSignUpPicture(HDC hdc, HINSTANCE hLibrary, HWND hwndWizard, UINT uId) {
  HRSRC hrsrc = FindResource(hLibrary, MAKEINTRESOURCE(uId), "DMFDATA");
  if (!hrsrc) return;
  DWORD cbResource = SizeofResource(hLibrary, hrsrc);
  HGLOBAL hres = LoadResource(hLibrary, hrsrc);
  const BYTE* lpb = hres ? static_cast<const BYTE*>(LockResource(hres)) : nullptr;
  if (!lpb) {
    if (hres) FreeResource(hres);
    return;
  }
  // A placeable metafile has an extra header in front with its bounds; the length is tested before
  // the key is read.
  BOOL fPlaceable = cbResource >= PLACEABLEMETAHEADER_BYTES && Le32(lpb) == DWORD(PLACEABLE_METAFILE_KEY);
  const BYTE* lpMeta = fPlaceable ? lpb + PLACEABLEMETAHEADER_BYTES : lpb;
  DWORD cbAvail = cbResource - DWORD(lpMeta - lpb);
  // The metafile's own size, in words, is in its header.
  DWORD cbMeta = cbAvail >= 18 ? Le32(lpMeta + 6) * 2 : 0;
  HGLOBAL hMeta = 0;
  // A size smaller than the 18-byte header or larger than the rest of the resource is rejected, so
  // the copy stays inside the data. A header value of 500 words means 1000 bytes.
  if (cbMeta >= 18 && cbMeta <= cbAvail) {
    // SetMetaFileBits takes over the memory block it is given, so it gets a copy and not the
    // resource itself.
    hMeta = GlobalAlloc(GMEM_MOVEABLE, cbMeta);
    if (void* p = hMeta ? GlobalLock(hMeta) : nullptr) {
      memcpy(p, lpMeta, cbMeta);
      GlobalUnlock(hMeta);
    }
  }
  if (hMeta) {
    RECT rc;
    FrameRect(hwndWizard, &rc);
    InflateRect(&rc, -20 * GetSystemMetrics(SM_CXBORDER), -20 * GetSystemMetrics(SM_CYBORDER));
    int nSaved = SaveDC(hdc);
    // Done before the mapping mode changes, because the rectangle is in pixels and the call takes
    // logical coordinates.
    IntersectClipRect(hdc, rc.left, rc.top, rc.right, rc.bottom);
    SetMapMode(hdc, MM_ANISOTROPIC);
    if (fPlaceable) {
      int l = Le16(lpb + 6), t = Le16(lpb + 8), r = Le16(lpb + 10), b = Le16(lpb + 12);
      SetWindowOrg(hdc, l, t);
      // The bounds are stretched over the whole rectangle, each axis by itself: with a left edge
      // of 0 and a width of 1000 shown on 400 pixels, x = 500 lands 200 pixels from the left.
      SetWindowExt(hdc, abs(r - l), abs(b - t));
    }
    SetViewportOrg(hdc, rc.left, rc.top);
    SetViewportExt(hdc, rc.right - rc.left, rc.bottom - rc.top);
    SetBkMode(hdc, TRANSPARENT);
    if (HMETAFILE hmf = SetMetaFileBits(hMeta)) {
      EnumMetaFile(hdc, hmf, PlayRecord, 0);
      DeleteMetaFile(hmf);  // frees the block too
    } else {
      // On failure the block still belongs to this function.
      GlobalFree(hMeta);
    }
    // Undoes the clipping, mapping and background mode, and what the records selected, before the
    // caller's EndPaint.
    RestoreDC(hdc, nSaved);
  }
  UnlockResource(hres);
  FreeResource(hres);
}
