// The line and session settings of the private INI file's Settings section, and
// the modem command sets of modems.ini.
#pragma once

#include <windows.h>

#define PHONE_ENTRIES 3
#define USENET_HEADERS 16
#define MODEM_STRING 40
#define COMMPORT_NAME 128 /* "TELNET" and any configured device name */

typedef struct tagUSENETHEADER {
  char szName[20];
  char szValue[80];
} USENETHEADER;

extern char szCommPort[COMMPORT_NAME];
extern UINT wBaudRate;
extern int nRecent;
extern int fGetParList;
extern int nDialType; /* 1 tone, 0 pulse */
extern BOOL fCarrierDetect;
extern BOOL fCtsDetect;
extern BOOL fInternalComms;
extern BOOL fLogConnection;
extern BOOL fCcToSender;
extern BOOL fArcScratch;
extern BOOL fUsenet;
extern BOOL fStripUsenetHeaders;
extern int nDefaultTimeout; /* seconds */
extern char szPhoneScript[PHONE_ENTRIES][144];
extern char szPhoneNumber[PHONE_ENTRIES][40];
extern char szModemName[100];
extern char szCmdLine[100];
extern USENETHEADER aUsenetHeaders[USENET_HEADERS];
extern int nUsenetHeaders;

extern char szModemInit[80];
extern char szModemReset[MODEM_STRING];
extern char szDialTone[MODEM_STRING];
extern char szDialPulse[MODEM_STRING];
extern char szHangUpCmd[MODEM_STRING];
extern char szModemSuffix[MODEM_STRING];
extern char szModemEscape[MODEM_STRING];
extern char szModemAck[MODEM_STRING];
extern char szModemNack[MODEM_STRING];
extern char szConnectMsg[MODEM_STRING];
extern char szConnectFail[MODEM_STRING];
extern char szLineBusy[MODEM_STRING];

/* The service's dial-up number, the default of the old "phone" key. */
extern char szDefaultServiceNumber[40];

/* The twelve modem strings: Settings key, modems.ini key, default, global, size. */
typedef struct tagMODEMSTRING {
  LPCSTR lpszSettingsKey;
  LPCSTR lpszModemsKey;
  LPCSTR lpszDefault;
  LPSTR lpszValue;
  int cbValue;
} MODEMSTRING;
#define MODEM_STRINGS 12
extern const MODEMSTRING aModemStrings[MODEM_STRINGS];

/* Reads the Settings section (converting the older keys once). */
void ReadCommsSettings(void);
/* Writes "modem" and the twelve modem strings to Settings. */
void WriteModemSettings(void);
/* Fills the modem strings from a modems.ini section (absent keys: defaults). */
void ReadModemSection(LPCSTR lpszModem);
/* Writes the modem strings into a modems.ini section; values equal to their
 * defaults (any case) are deleted. */
void WriteModemSection(LPCSTR lpszModem);
/* Splits "script number" into its two fields. */
void SplitPhoneEntry(LPCSTR lpszValue, LPSTR lpszScript, int cbScript, LPSTR lpszNumber, int cbNumber);
/* The default port for the first-run dialog: of the WIN.INI ports named COMn, the
 * first that opens with CTS high, else the first that opens, else "". */
void ProbeCommPort(LPSTR lpszPort, int cbPort);
/* The modems.ini file the modem lists read (in the current directory). */
extern char szModemsIni[144];
