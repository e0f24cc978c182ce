// ReadCommsSettings and the modem string sets.
#include "commsettings.h"

#include <stdio.h>
#include <string.h>

#include "msgbase/intl.h"
#include <windows.h>

char szCommPort[COMMPORT_NAME];
UINT wBaudRate = 2400;
int nRecent = 100;
int fGetParList = 100;
int nDialType = 1;
BOOL fCarrierDetect = TRUE;
BOOL fCtsDetect = TRUE;
BOOL fInternalComms = TRUE;
BOOL fLogConnection = TRUE;
BOOL fCcToSender = TRUE;
BOOL fArcScratch = FALSE;
BOOL fUsenet = FALSE;
BOOL fStripUsenetHeaders = TRUE;
int nDefaultTimeout = 30;
char szPhoneScript[PHONE_ENTRIES][144];
char szPhoneNumber[PHONE_ENTRIES][40];
char szModemName[100] = "Generic";
char szCmdLine[100];
USENETHEADER aUsenetHeaders[USENET_HEADERS];
int nUsenetHeaders;

char szModemInit[80] = "ATZ";
char szModemReset[MODEM_STRING] = "ATZ";
char szDialTone[MODEM_STRING] = "ATDT";
char szDialPulse[MODEM_STRING] = "ATDP";
char szHangUpCmd[MODEM_STRING] = "ATH";
char szModemSuffix[MODEM_STRING] = "^M";
char szModemEscape[MODEM_STRING] = "+++";
char szModemAck[MODEM_STRING] = "OK";
char szModemNack[MODEM_STRING] = "ERROR";
char szConnectMsg[MODEM_STRING] = "CONNECT";
char szConnectFail[MODEM_STRING] = "NO CARRIER";
char szLineBusy[MODEM_STRING] = "BUSY";

char szDefaultServiceNumber[40] = "0";
char szModemsIni[144] = "modems.ini";

const MODEMSTRING aModemStrings[MODEM_STRINGS] = {
    {"initialise", "Initialise", "ATZ^M", szModemInit, sizeof szModemInit},
    {"reset", "Reset", "ATZ", szModemReset, MODEM_STRING},
    {"dialtone", "Dial Tone", "ATDT", szDialTone, MODEM_STRING},
    {"dialpulse", "Dial Pulse", "ATDP", szDialPulse, MODEM_STRING},
    {"hangup", "Hang Up", "ATH", szHangUpCmd, MODEM_STRING},
    {"suffix", "Suffix", "^M", szModemSuffix, MODEM_STRING},
    {"escape", "Escape", "+++", szModemEscape, MODEM_STRING},
    {"modem_ack", "Modem Acknowledge", "OK", szModemAck, MODEM_STRING},
    {"modem_nack", "Error", "ERROR", szModemNack, MODEM_STRING},
    {"connectmessage", "Connect Message", "CONNECT", szConnectMsg, MODEM_STRING},
    {"connectfail", "Connect Failure", "NO CARRIER", szConnectFail, MODEM_STRING},
    {"linebusy", "Line Busy", "BUSY", szLineBusy, MODEM_STRING},
};

static const char szSettings[] = "Settings";
/* A default no INI value can have: tells a missing key from an empty one. */
static const char szMissing[] = "\x7f";

static BOOL ReadKey(LPCSTR lpszKey, LPSTR lpszOut, int cbOut) {
  GetPrivateProfileString(szSettings, lpszKey, szMissing, lpszOut, cbOut, szIniFile);
  if (strcmp(lpszOut, szMissing) == 0) {
    lpszOut[0] = 0;
    return FALSE;
  }
  return TRUE;
}

static void CopyText(LPSTR lpszOut, int cbOut, LPCSTR lpszIn, size_t cchIn) {
  if (cbOut <= 0) return;
  if (cchIn > (size_t)(cbOut - 1)) cchIn = (size_t)(cbOut - 1);
  memcpy(lpszOut, lpszIn, cchIn);
  lpszOut[cchIn] = 0;
}

void SplitPhoneEntry(LPCSTR lpszValue, LPSTR lpszScript, int cbScript, LPSTR lpszNumber, int cbNumber) {
  const char* p = lpszValue;
  const char* pBlank = strchr(p, ' ');
  if (!pBlank) {
    CopyText(lpszScript, cbScript, p, strlen(p));
    CopyText(lpszNumber, cbNumber, "", 0);
    return;
  }
  CopyText(lpszScript, cbScript, p, (size_t)(pBlank - p));
  while (*pBlank == ' ') ++pBlank;
  CopyText(lpszNumber, cbNumber, pBlank, strlen(pBlank));
}

static void ReadPhoneEntries(void) {
  char szValue[256];
  int i;
  memset(szPhoneScript, 0, sizeof szPhoneScript);
  memset(szPhoneNumber, 0, sizeof szPhoneNumber);
  for (i = 0; i < PHONE_ENTRIES; ++i) {
    char szKey[16];
    snprintf(szKey, sizeof szKey, "phone%d", i + 1);
    if (!ReadKey(szKey, szValue, sizeof szValue)) {
      if (i > 0) break;
      /* The older pair of keys becomes phone1, once. */
      char szNumber[40], szScript[144];
      if (!ReadKey("phone", szNumber, sizeof szNumber))
        CopyText(szNumber, sizeof szNumber, szDefaultServiceNumber, strlen(szDefaultServiceNumber));
      if (!ReadKey("connectscript", szScript, sizeof szScript)) strcpy(szScript, "CONNECT.SCR");
      snprintf(szValue, sizeof szValue, "%s %s", szScript, szNumber);
      if (WritePrivateProfileString(szSettings, "phone1", szValue, szIniFile)) {
        WritePrivateProfileString(szSettings, "phone", NULL, szIniFile);
        WritePrivateProfileString(szSettings, "connectscript", NULL, szIniFile);
      }
    }
    SplitPhoneEntry(szValue, szPhoneScript[i], sizeof szPhoneScript[i], szPhoneNumber[i], sizeof szPhoneNumber[i]);
  }
}

static void ReadUsenetHeaders(void) {
  char szValue[256];
  nUsenetHeaders = 0;
  memset(aUsenetHeaders, 0, sizeof aUsenetHeaders);
  for (int i = 0; i < USENET_HEADERS; ++i) {
    char szKey[16];
    snprintf(szKey, sizeof szKey, "uheader%d", i + 1);
    if (!ReadKey(szKey, szValue, sizeof szValue)) break;
    const char* pColon = strchr(szValue, ':');
    USENETHEADER* h = &aUsenetHeaders[nUsenetHeaders++];
    if (pColon) {
      CopyText(h->szName, sizeof h->szName, szValue, (size_t)(pColon - szValue));
      CopyText(h->szValue, sizeof h->szValue, pColon + 1, strlen(pColon + 1));
    } else {
      CopyText(h->szName, sizeof h->szName, szValue, strlen(szValue));
    }
  }
  if (nUsenetHeaders == 0) {
    strcpy(aUsenetHeaders[0].szName, "X-News-Software");
    strcpy(aUsenetHeaders[0].szValue, "Tivor");
    /* The organisation registered with Windows: the platform has none. */
    strcpy(aUsenetHeaders[1].szName, "Organization");
    nUsenetHeaders = 2;
  }
}

static void ReadModemStrings(void) {
  char szPrefix[MODEM_STRING];
  BOOL fPrefix = ReadKey("prefix", szPrefix, sizeof szPrefix);
  for (int i = 0; i < MODEM_STRINGS; ++i) {
    const MODEMSTRING* m = &aModemStrings[i];
    char szValue[256];
    GetPrivateProfileString(szSettings, m->lpszSettingsKey, m->lpszDefault, szValue, m->cbValue, szIniFile);
    /* The old prefix goes in front of the five command strings. */
    if (fPrefix && i <= 4) {
      char szJoined[MODEM_STRING + 256];
      snprintf(szJoined, sizeof szJoined, "%s%s", szPrefix, szValue);
      CopyText(m->lpszValue, m->cbValue, szJoined, strlen(szJoined));
    } else {
      CopyText(m->lpszValue, m->cbValue, szValue, strlen(szValue));
    }
  }
  if (fPrefix) {
    WritePrivateProfileString(szSettings, "prefix", NULL, szIniFile);
    WriteModemSettings();
  }
  /* The suffix is added when a command is sent. */
  size_t cch = strlen(szModemInit);
  if (cch > 2 && strcmp(szModemInit + cch - 2, "^M") == 0) szModemInit[cch - 2] = 0;
}

void ReadCommsSettings(void) {
  char szValue[256];

  ReadKey("port", szValue, sizeof szValue);
  size_t cch = strlen(szValue);
  if (cch && szValue[cch - 1] == ':') szValue[--cch] = 0;
  /* A name that does not fit is not cut into another port's name. */
  if (cch >= sizeof szCommPort) szValue[0] = 0;
  strcpy(szCommPort, szValue);

  wBaudRate = GetPrivateProfileInt(szSettings, "baud", 2400, szIniFile);
  nRecent = (int)GetPrivateProfileInt(szSettings, "recent", 100, szIniFile);
  fGetParList = (int)GetPrivateProfileInt(szSettings, "getparlist", 100, szIniFile);
  nDialType = (int)GetPrivateProfileInt(szSettings, "dialtype", 1, szIniFile);
  fCarrierDetect = (BOOL)GetPrivateProfileInt(szSettings, "dtr", 1, szIniFile);
  fCtsDetect = (BOOL)GetPrivateProfileInt(szSettings, "cts", 1, szIniFile);
  fInternalComms = (BOOL)GetPrivateProfileInt(szSettings, "internalcomms", 1, szIniFile);
  fLogConnection = (BOOL)GetPrivateProfileInt(szSettings, "connect_log", 1, szIniFile);
  fCcToSender = (BOOL)GetPrivateProfileInt(szSettings, "cc_to_sender", 1, szIniFile);
  fArcScratch = (BOOL)GetPrivateProfileInt(szSettings, "arcscratch", 0, szIniFile);
  fUsenet = (BOOL)GetPrivateProfileInt(szSettings, "usenet", 0, szIniFile);
  fStripUsenetHeaders = (BOOL)GetPrivateProfileInt(szSettings, "StripUsenetHeaders", 1, szIniFile);
  nDefaultTimeout = (int)GetPrivateProfileInt(szSettings, "chardelay", 30, szIniFile);
  if (nDefaultTimeout > 9999) nDefaultTimeout /= 1000; /* given in milliseconds */

  // modems.ini lies in the current directory, not in the Windows one that a bare
  // name would mean to the profile functions.
  char szDir[144];
  if (_getcwd(szDir, sizeof szDir)) {
    size_t n = strlen(szDir);
    if (n && szDir[n - 1] == '\\') szDir[--n] = 0;
    if (n + 12 < sizeof szModemsIni) {
      memcpy(szModemsIni, szDir, n);
      strcpy(szModemsIni + n, "\\modems.ini");
    }
  }

  ReadPhoneEntries();
  GetPrivateProfileString(szSettings, "modem", "Generic", szModemName, sizeof szModemName, szIniFile);
  GetPrivateProfileString(szSettings, "cmdln", "", szCmdLine, sizeof szCmdLine, szIniFile);
  ReadUsenetHeaders();
  ReadModemStrings();
}

void WriteModemSettings(void) {
  WritePrivateProfileString(szSettings, "modem", szModemName, szIniFile);
  for (int i = 0; i < MODEM_STRINGS; ++i)
    WritePrivateProfileString(szSettings, aModemStrings[i].lpszSettingsKey, aModemStrings[i].lpszValue, szIniFile);
}

void ReadModemSection(LPCSTR lpszModem) {
  for (int i = 0; i < MODEM_STRINGS; ++i) {
    const MODEMSTRING* m = &aModemStrings[i];
    GetPrivateProfileString(lpszModem, m->lpszModemsKey, m->lpszDefault, m->lpszValue, m->cbValue, szModemsIni);
  }
}

void WriteModemSection(LPCSTR lpszModem) {
  for (int i = 0; i < MODEM_STRINGS; ++i) {
    const MODEMSTRING* m = &aModemStrings[i];
    BOOL fDefault = strcasecmp(m->lpszValue, m->lpszDefault) == 0;
    WritePrivateProfileString(lpszModem, m->lpszModemsKey, fDefault ? NULL : m->lpszValue, szModemsIni);
  }
}

void ProbeCommPort(LPSTR lpszPort, int cbPort) {
  char szKeys[1000];
  char szFirst[COMMPORT_NAME] = "";
  if (cbPort <= 0) return;
  lpszPort[0] = 0;
  int cch = GetProfileString("ports", NULL, "", szKeys, sizeof szKeys);
  for (const char* pKey = szKeys; pKey < szKeys + cch && *pKey; pKey += strlen(pKey) + 1) {
    char szName[COMMPORT_NAME];
    if (strncasecmp(pKey, "COM", 3) != 0) continue;
    CopyText(szName, sizeof szName, pKey, strlen(pKey));
    size_t n = strlen(szName);
    if (n && szName[n - 1] == ':') szName[n - 1] = 0;
    int idComm = OpenComm(szName, 512, 512);
    if (idComm < 0) continue;
    UINT FAR* lpwEvent = SetCommEventMask(idComm, EV_RXCHAR);
    BOOL fCts = lpwEvent && (((const BYTE FAR*)lpwEvent)[COMM_MSR_OFFSET] & MSR_CTS);
    CloseComm(idComm);
    if (fCts) {
      CopyText(lpszPort, cbPort, szName, strlen(szName));
      return;
    }
    if (!szFirst[0]) strcpy(szFirst, szName);
  }
  CopyText(lpszPort, cbPort, szFirst, strlen(szFirst));
}
