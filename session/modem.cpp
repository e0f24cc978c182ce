// InitModem, DialService, HangUp.
#include "modem.h"
#include "session/upcalls.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "commsettings.h"
#include <windows.h>
#include "sessionstate.h"
#include "msgbase/texts.h"
#include "tvcomm16/tvcomm16.h"
#include "wait.h"

#ifndef MB_RETRYCANCEL
#define MB_RETRYCANCEL 0x0005
#endif
#ifndef IDRETRY
#define IDRETRY 4
#endif

// Does nothing when the host has set no status callback, so the callers need no test of their own.
static void StatusText(LPCSTR lpszText) {
  if (SessionHost.lpfnSetStatusText) SessionHost.lpfnSetStatusText(lpszText);
}

// A missing text and an empty one are treated alike: both give the built-in wording.
static LPCSTR TextOr(UINT uId, LPCSTR lpszBuiltIn) {
  LPSTR lpsz = LoadText(uId);
  return lpsz && *lpsz ? lpsz : lpszBuiltIn;
}

/* The serial driver's FIFO key of SYSTEM.INI, when it reads "true" instead of 1. */
static BOOL FifoKeyIsWrong(LPSTR lpszKey, int cbKey) {
  char szValue[100];
  int i;
  snprintf(lpszKey, (size_t)cbKey, "%sfifo", szCommPort);
  for (i = 0; lpszKey[i]; ++i) lpszKey[i] = (char)tolower((unsigned char)lpszKey[i]);
  GetPrivateProfileString("386enh", lpszKey, "", szValue, sizeof szValue, "SYSTEM.INI");
  return lstrcmpi(szValue, "true") == 0;
}

// The result is nSessionState as it stands at the end, so the caller sees a failure through that
// variable and not through a code of this function. The two replies are matched by index: 0 is
// szModemAck, 1 is szModemNack.
int InitModem(HWND hDlg, int idPort) {
  LPCSTR aReplies[2] = {szModemAck, szModemNack};
  HWND hwndOwner = hDlg ? hDlg : hwndTerminal;

  // Automatic mode skips this test, so no box waits for an answer.
  if (!fAutoMode) {
    char szKey[160];
    if (FifoKeyIsWrong(szKey, sizeof szKey)) {
      char szText[600];
      snprintf(szText, sizeof szText,
               TextOr(IDS_FIFOSYNTAX,
                      "%s=true\n\nInvalid syntax in your SYSTEM.INI file. Correct this statement "
                      "to read\n\n%s=1\n\nand restart Windows."),
               szKey, szKey);
      ShowMessageBox(hwndOwner, HELP_FIFOSYNTAX, szText, MB_OK | MB_ICONEXCLAMATION);
      nSessionState = SS_PORTERROR;
      return nSessionState;
    }
  }

  if (fCtsDetect) {
    // Retry reads the CTS line again. In automatic mode nobody is asked, and the first low reading
    // ends with SS_NOMODEM.
    while (!TVC_ISCTSACTIVE(idPort)) {
      if (fAutoMode || ShowMessageBox(hwndOwner, HELP_CTSLOW, TextOr(IDS_CTSLOW, "CTS Low"),
                                      MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY) {
        nSessionState = SS_NOMODEM;
        return nSessionState;
      }
    }
  }

  if (!PumpWait(hDlg, 100)) return nSessionState;
  // Old bytes in either queue go before the reset, as a leftover reply could be matched as the
  // answer to it.
  TVC_CLEARINBOUND(idPort);
  TVC_CLEAROUTBOUND(idPort);

  if (!SendModemCommand(idPort, szModemReset)) return nSessionState;
  /* An error reply ends the initialisation: dialling goes on without it. */
  if (WaitForStrings(hDlg, 2, aReplies) != 0) return nSessionState;

  PumpWait(hDlg, 1000);
  if (SendModemCommand(idPort, szModemInit)) {
    // The result is not looked at: dialling goes on whether the init string is accepted, refused
    // or unanswered.
    WaitForStrings(hDlg, 2, aReplies);
    PumpWait(hDlg, 200);
  }
  return nSessionState;
}

// Goes through the list up to the first empty entry and repeats that DIAL_PASSES times: two
// numbers give at most 10 calls. An empty list falls through to SS_NOCONNECT. The case numbers
// below are the positions in aReplies, so the two must change together.
int DialService(HWND hDlg, int idPort) {
  LPCSTR aReplies[5] = {szConnectMsg, szConnectFail, szLineBusy, "RINGING", "VOICE"};

  for (int nPass = 0; nPass < DIAL_PASSES; ++nPass) {
    for (int i = 0; i < PHONE_ENTRIES && szPhoneNumber[i][0]; ++i) {
      char szText[160];
      snprintf(szText, sizeof szText, "Dialling %s", szPhoneNumber[i]);
      StatusText(szText);
      snprintf(szText, sizeof szText, "%s%s", nDialType == 1 ? szDialTone : szDialPulse, szPhoneNumber[i]);
      if (!SendModemCommand(idPort, szText)) return nSessionState;

      int nRinging = 0;
      BOOL fNext = FALSE;
      while (!fNext) {
        switch (WaitForStrings(hDlg, 5, aReplies)) {
          case 0:
            iConnectedPhone = i;
            nSessionState = SS_RUNNING;
            return 0;
          case 1:
            fNext = TRUE;
            break;
          case 2:
            StatusText("Line busy");
            PumpWait(hDlg, 2000);
            fNext = TRUE;
            break;
          case 3:
            // With RINGS_WAITED at 3, the fourth RINGING gives the number up.
            if (++nRinging > RINGS_WAITED) fNext = TRUE;
            break;
          case 4:
            // A voice answer moves on to the next number. On the last one it ends the dialling at
            // once, even with passes left.
            if (i + 1 < PHONE_ENTRIES && szPhoneNumber[i + 1][0]) {
              fNext = TRUE;
              break;
            }
            nSessionState = SS_NOCONNECT;
            return nSessionState;
          default:
            return nSessionState;
        }
      }
    }
  }
  nSessionState = SS_NOCONNECT;
  return nSessionState;
}

void DropDtr(int idPort) {
  wOnline = ONLINE_IDLE;
  EscapeCommFunction(idPort, CLRDTR);
}

// The pauses around the escape string are the guard time by which Hayes-type modems tell it from
// data.
void ModemHangUp(int idPort) {
  wOnline = ONLINE_CONNECTING;
  PumpWait(0, 1500);
  TVC_WRITESTRING(idPort, szModemEscape, (int)strlen(szModemEscape), FALSE);
  PumpWait(0, 1500);
  SendModemCommand(idPort, szHangUpCmd);
}

int HangUp(int idPort) {
  if (fCarrierDetect) {
    DropDtr(idPort);
  } else {
    // SS_RUNNING holds just while the modem is hung up. The earlier state is put back, so the
    // caller still learns how the session ended.
    int nKept = nSessionState;
    nSessionState = SS_RUNNING;
    ModemHangUp(idPort);
    nSessionState = nKept;
  }
  return nSessionState;
}
