// PumpWait, ReadCommChar, WaitForStrings, SkipToChar, SendModemCommand, CheckCarrier.
#include "wait.h"

#include <string.h>

#include <string>

#include "commsettings.h"
#include <windows.h>
#include "sessionstate.h"
#include "msgbase/texts.h"
#include "tvcomm16/tvcomm16.h"

/* PumpMessage runs at most once per clock tick while bytes keep arriving, so that
 * reading a byte costs no message-queue round of its own. */
static DWORD dwLastPump = 0xFFFFFFFFu;

// A quit seen by the pump becomes SS_STOPPED, which ends the loops that test nSessionState.
// Without fForce, a second call within the same tick returns TRUE without pumping.
static BOOL Pump(HWND hDlg, BOOL fForce) {
  DWORD dwNow = GetCurrentTime();
  if (!fForce && dwNow == dwLastPump) return TRUE;
  dwLastPump = dwNow;
  if (!PumpMessage(hDlg)) {
    nSessionState = SS_STOPPED;
    return FALSE;
  }
  return TRUE;
}

BOOL CheckCarrier(int idPort) {
  if (fCarrierDetect && wOnline == ONLINE_CONNECTED && !TVC_ISDTRACTIVE(idPort)) nSessionState = SS_CARRIER;
  return nSessionState == SS_RUNNING;
}

BOOL PumpWait(HWND hDlg, UINT wMilliseconds) {
  WORD wStart = LOWORD(GetCurrentTime());
  for (;;) {
    // Unsigned 16-bit arithmetic carries the count over a wrap: from 65530 to 4 is 10 ms.
    // wMilliseconds must therefore stay below 65536.
    WORD wElapsed = (WORD)(LOWORD(GetCurrentTime()) - wStart);
    if (wElapsed >= wMilliseconds || nSessionState != SS_RUNNING) break;
    if (!Pump(hDlg, TRUE)) return FALSE;
    CheckCarrier(idSessionPort);
    if (nSessionState != SS_RUNNING) break;
    PlatformWaitComm(-1, (UINT)(wMilliseconds - wElapsed));
  }
  return nSessionState == SS_RUNNING;
}

// The timeout, in seconds, starts afresh for each byte; 0 or less means no limit. After FALSE the
// reason is in nSessionState.
BOOL ReadCommChar(HWND hDlg, LPBYTE lpb) {
  DWORD dwStart = GetCurrentTime();
  BOOL fIdle = FALSE;
  while (nSessionState == SS_RUNNING) {
    DWORD dwElapsed = GetCurrentTime() - dwStart;
    if (nReceiveTimeout > 0 && dwElapsed / 1000 >= (DWORD)nReceiveTimeout) break;
    if (!Pump(hDlg, fIdle)) return FALSE;
    if (TVC_READCHAR(hwndTerminal, idSessionPort, lpb)) return TRUE;
    CheckCarrier(idSessionPort);
    if (nSessionState != SS_RUNNING) break;
    /* Nothing yet: wait for bytes, messages or the next check. */
    UINT uLeft = 1000;
    if (nReceiveTimeout > 0) {
      DWORD dwLimit = (DWORD)nReceiveTimeout * 1000;
      // At most a second passes before the carrier is checked again. With a limit of 30 and 29400
      // ms gone, the wait is 600 ms.
      uLeft = dwLimit > dwElapsed ? (UINT)(dwLimit - dwElapsed < 1000 ? dwLimit - dwElapsed : 1000) : 1;
    }
    PlatformWaitComm(idSessionPort, uLeft);
    fIdle = TRUE;
  }
  if (nSessionState == SS_RUNNING) nSessionState = SS_TIMEOUT;
  return FALSE;
}

int WaitForStrings(HWND hDlg, int n, LPCSTR FAR* lpStrings) {
  size_t cchLongest = 0;
  BOOL fRetried = FALSE;
  if (n <= 0 || !lpStrings) return -1;
  for (int i = 0; i < n; ++i)
    if (lpStrings[i] && strlen(lpStrings[i]) > cchLongest) cchLongest = strlen(lpStrings[i]);
  if (cchLongest == 0) return -1;

  /* The last cchLongest bytes received during this call, the newest at the end. */
  std::string window(cchLongest, '\0');
  for (;;) {
    BYTE b;
    if (!ReadCommChar(hDlg, &b)) {
      if (nSessionState == SS_TIMEOUT && !fRetried) {
        /* One nudge: a CR, and the wait starts again with the window kept. */
        fRetried = TRUE;
        TVC_WRITECHAR(idSessionPort, 13, FALSE);
        // ReadCommChar reads only in SS_RUNNING, so the timeout has to be undone first.
        nSessionState = SS_RUNNING;
        continue;
      }
      return -1;
    }
    window.erase(0, 1);
    window.push_back((char)b);
    for (int i = 0; i < n; ++i) {
      size_t cch = lpStrings[i] ? strlen(lpStrings[i]) : 0;
      // Each string is compared with the tail of the window: beside "CONNECT" the window has 7
      // bytes, and "OK" is held against the last 2. The zeros it starts with match no string, and
      // the lowest index wins a tie.
      if (cch && memcmp(window.data() + cchLongest - cch, lpStrings[i], cch) == 0) return i;
    }
  }
}

// A zero byte also ends the skip, and TRUE does not tell which of the two came.
BOOL SkipToChar(HWND hDlg, BYTE ch) {
  BYTE b;
  while (ReadCommChar(hDlg, &b))
    if (b == ch || b == 0) break;
  return nSessionState == SS_RUNNING;
}

// Works in place, since the output never outgrows the input. "^M" gives 77 - 64 = 13, "^^" a
// single caret, and a caret at the very end stays. "^@" gives a zero byte, so callers need the
// returned length and not strlen.
int DecodeCaretCodes(LPSTR lpsz) {
  char* pOut = lpsz;
  for (const char* p = lpsz; *p; ++p) {
    if (*p == '^' && p[1]) {
      ++p;
      *pOut++ = *p == '^' ? '^' : (char)(*p - 64);
    } else {
      *pOut++ = *p;
    }
  }
  *pOut = 0;
  return (int)(pOut - lpsz);
}

BOOL SendModemCommand(int idPort, LPCSTR lpszCommand) {
  char szText[200];
  if (nSessionState != SS_RUNNING) return FALSE;
  size_t cchCommand = strnlen(lpszCommand, sizeof szText - 1);
  memcpy(szText, lpszCommand, cchCommand);
  // The command has first claim on the 199 characters; after one of 150 the suffix gets at most
  // 49.
  size_t cchSuffix = strnlen(szModemSuffix, sizeof szText - 1 - cchCommand);
  memcpy(szText + cchCommand, szModemSuffix, cchSuffix);
  szText[cchCommand + cchSuffix] = 0;
  int cch = DecodeCaretCodes(szText);
  TVC_WRITESTRING(idPort, szText, cch, FALSE);
  return nSessionState == SS_RUNNING;
}
