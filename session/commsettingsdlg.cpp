// The dialogs of the communication settings: Vab Settings, Communication Settings,
// Modem Settings with Save Modem Settings, and the first run's settings.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "msgbase/dlgfield.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "res/connect.h"
#include "session/commsettings.h"
#include "session/commsettingsdlg.h"
#include "session/script.h"
#include "session/scriptlist.h"
#include "tvcomm16/tvcomm16.h"
#include "views/addrbook.h"
#include "views/addrbookui.h"

namespace {

const char kSettings[] = "Settings";
const UINT kBauds[] = {300, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600};
const char kTelnet[] = "TELNET";

BOOL fInDefVab, fInDefComms, fInDefModem, fInDefSaveModem, fInDefFirst;

struct HELPROW {
  WORD wDialog, wControl, wString;
};
const HELPROW kHelp[] = {
    {IDD_VABSETTINGS, IDOK, 7210},
    {IDD_VABSETTINGS, IDCANCEL, 7108},
    {IDD_VABSETTINGS, IDC_CONNECT_HELP, 7688},
    {IDD_VABSETTINGS, IDC_VS_NICKNAME, 7202},
    {IDD_VABSETTINGS, IDC_VS_RECENT, 7207},
    {IDD_VABSETTINGS, IDC_VS_PASSWORD, 7203},
    {IDD_VABSETTINGS, IDC_VS_ARCSCRATCH, 7439},
    {IDD_VABSETTINGS, IDC_VS_CCSENDER, 7925},
    {IDD_VABSETTINGS, IDC_VS_PARLIST, 7924},
    {IDD_COMMSETTINGS, IDOK, 7852},
    {IDD_COMMSETTINGS, IDCANCEL, 7108},
    {IDD_COMMSETTINGS, IDC_CONNECT_HELP, 7851},
    {IDD_COMMSETTINGS, IDC_CS_PORT, 7208},
    {IDD_COMMSETTINGS, IDC_CS_SCRIPT1, 7853},
    {IDD_COMMSETTINGS, IDC_CS_SCRIPT2, 7853},
    {IDD_COMMSETTINGS, IDC_CS_SCRIPT3, 7853},
    {IDD_COMMSETTINGS, IDC_CS_NUMBER1, 7204},
    {IDD_COMMSETTINGS, IDC_CS_NUMBER2, 7204},
    {IDD_COMMSETTINGS, IDC_CS_NUMBER3, 7204},
    {IDD_COMMSETTINGS, IDC_CS_BAUD, 7209},
    {IDD_COMMSETTINGS, IDC_CS_TONE, 7206},
    {IDD_COMMSETTINGS, IDC_CS_PULSE, 7205},
    {IDD_COMMSETTINGS, IDC_CS_TIMEOUT, 7303},
    {IDD_COMMSETTINGS, IDC_CS_CMDLINE, 7436},
    {IDD_COMMSETTINGS, IDC_CS_MODEM, 7304},
    {IDD_COMMSETTINGS, IDC_CS_CARRIER, 7337},
    {IDD_COMMSETTINGS, IDC_CS_CTS, 7338},
    {IDD_COMMSETTINGS, IDC_CS_LOG, 7401},
    {IDD_COMMSETTINGS, IDC_CS_INTERNAL, 7437},
    {IDD_COMMSETTINGS, IDC_CS_EXTERNAL, 7438},
    {IDD_MODEMSETTINGS, IDOK, 7222},
    {IDD_MODEMSETTINGS, IDCANCEL, 7108},
    {IDD_MODEMSETTINGS, IDC_CONNECT_HELP, 7689},
    {IDD_MODEMSETTINGS, IDC_MS_INIT, 7211},
    {IDD_MODEMSETTINGS, IDC_MS_RESET, 7213},
    {IDD_MODEMSETTINGS, IDC_MS_DIALTONE, 7214},
    {IDD_MODEMSETTINGS, IDC_MS_DIALPULSE, 7215},
    {IDD_MODEMSETTINGS, IDC_MS_HANGUP, 7216},
    {IDD_MODEMSETTINGS, IDC_MS_SUFFIX, 7217},
    {IDD_MODEMSETTINGS, IDC_MS_ESCAPE, 7218},
    {IDD_MODEMSETTINGS, IDC_MS_ACK, 7219},
    {IDD_MODEMSETTINGS, IDC_MS_CONNECT, 7220},
    {IDD_MODEMSETTINGS, IDC_MS_FAIL, 7221},
    {IDD_MODEMSETTINGS, IDC_MS_LIST, 7422},
    {IDD_MODEMSETTINGS, IDC_MS_BUSY, 7691},
    {IDD_MODEMSETTINGS, IDC_MS_ERROR, 7692},
    {IDD_MODEMSETTINGS, IDC_MS_SAVEAS, 7690},
    {IDD_SAVEMODEM, IDOK, 7814},
    {IDD_SAVEMODEM, IDCANCEL, 7108},
    {IDD_SAVEMODEM, IDC_CONNECT_HELP, 7815},
    {IDD_SAVEMODEM, IDC_SM_NAME, 7813},
};

LRESULT HelpText(int nDialog, WPARAM wControl) {
  for (const HELPROW& h : kHelp)
    if (h.wDialog == nDialog && h.wControl == wControl) return h.wString;
  return 0;
}

// The modem string fields in the order of aModemStrings.
const int kModemFields[MODEM_STRINGS] = {IDC_MS_INIT,   IDC_MS_RESET,   IDC_MS_DIALTONE, IDC_MS_DIALPULSE,
                                         IDC_MS_HANGUP, IDC_MS_SUFFIX,  IDC_MS_ESCAPE,   IDC_MS_ACK,
                                         IDC_MS_ERROR,  IDC_MS_CONNECT, IDC_MS_FAIL,     IDC_MS_BUSY};

std::string ItemText(HWND hDlg, int nId, int cb = 260) {
  std::vector<char> buf(size_t(cb) + 1, 0);
  GetItemText(hDlg, nId, buf.data(), cb + 1);
  return buf.data();
}

// The chosen row of a drop-down list ("" when none).
std::string ComboText(HWND hDlg, int nId) {
  HWND h = GetDlgItem(hDlg, nId);
  LRESULT i = SendMessage(h, CB_GETCURSEL, 0, 0);
  if (i == CB_ERR) return "";
  LRESULT n = SendMessage(h, CB_GETLBTEXTLEN, WPARAM(i), 0);
  if (n == CB_ERR || n <= 0) return "";
  std::string s(size_t(n) + 1, '\0');
  SendMessage(h, CB_GETLBTEXT, WPARAM(i), LPARAM(s.data()));
  s.resize(std::strlen(s.c_str()));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

void FillBauds(HWND hDlg, int nId, UINT wSelect) {
  HWND h = GetDlgItem(hDlg, nId);
  SendMessage(h, CB_RESETCONTENT, 0, 0);
  for (UINT b : kBauds) {
    char sz[12];
    std::snprintf(sz, sizeof sz, "%u", b);
    LRESULT i = SendMessage(h, CB_ADDSTRING, 0, LPARAM(sz));
    if (b == wSelect) SendMessage(h, CB_SETCURSEL, WPARAM(i), 0);
  }
  if (SendMessage(h, CB_GETCURSEL, 0, 0) == CB_ERR) {
    char sz[12];
    std::snprintf(sz, sizeof sz, "%u", wSelect);
    SendMessage(h, CB_SETCURSEL, WPARAM(SendMessage(h, CB_ADDSTRING, 0, LPARAM(sz))), 0);
  }
}

UINT SelectedBaud(HWND hDlg, int nId) {
  std::string s = ComboText(hDlg, nId);
  UINT b = UINT(std::strtoul(s.c_str(), nullptr, 10));
  return b ? b : wBaudRate;
}

// The COM ports of WIN.INI, "TELNET" (the network link), and the current port when
// it is another device, so that OK never puts a different port in its place.
void FillPorts(HWND hDlg, int nId, LPCSTR lpszSelect) {
  HWND h = GetDlgItem(hDlg, nId);
  SendMessage(h, CB_RESETCONTENT, 0, 0);
  char szKeys[1000];
  int cch = GetProfileString("ports", nullptr, "", szKeys, sizeof szKeys);
  for (const char* p = szKeys; p < szKeys + cch && *p; p += std::strlen(p) + 1) {
    if (strncasecmp(p, "COM", 3) != 0) continue;
    std::string name = p;
    if (!name.empty() && name.back() == ':') name.pop_back();
    if (SendMessage(h, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name.c_str())) == CB_ERR)
      SendMessage(h, CB_ADDSTRING, 0, LPARAM(name.c_str()));
  }
  SendMessage(h, CB_ADDSTRING, 0, LPARAM(kTelnet));
  if (lpszSelect && *lpszSelect && SendMessage(h, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(lpszSelect)) == CB_ERR)
    SendMessage(h, CB_ADDSTRING, 0, LPARAM(lpszSelect));
  LRESULT i = lpszSelect && *lpszSelect ? SendMessage(h, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(lpszSelect)) : 0;
  SendMessage(h, CB_SETCURSEL, WPARAM(i == CB_ERR ? 0 : i), 0);
}

// The section names of modems.ini: each line that starts with "[", up to "]".
std::vector<std::string> ModemNames() {
  std::vector<std::string> out;
  HFILE hf = _lopen(szModemsIni, OF_READ);
  if (hf == HFILE_ERROR) return out;
  std::string text;
  char buf[4096];
  for (;;) {
    UINT n = _lread(hf, buf, sizeof buf);
    if (n == 0 || n == UINT(-1)) break;
    text.append(buf, n);
  }
  _lclose(hf);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    if (text[pos] == '[') {
      size_t close = text.find(']', pos);
      if (close != std::string::npos && close < end) out.push_back(text.substr(pos + 1, close - pos - 1));
    }
    pos = end + 1;
  }
  return out;
}

void FillModems(HWND hDlg, int nId, LPCSTR lpszSelect) {
  HWND h = GetDlgItem(hDlg, nId);
  SendMessage(h, CB_RESETCONTENT, 0, 0);
  for (const std::string& m : ModemNames()) SendMessage(h, CB_ADDSTRING, 0, LPARAM(m.c_str()));
  LRESULT i = SendMessage(h, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(lpszSelect));
  if (i != CB_ERR) SendMessage(h, CB_SETCURSEL, WPARAM(i), 0);
}

// The modem strings as they stand, kept while a section's values are looked at.
struct ModemStrings {
  std::vector<std::string> v;
  ModemStrings() {
    for (const MODEMSTRING& m : aModemStrings) v.push_back(m.lpszValue);
  }
  void Restore() const {
    for (int i = 0; i < MODEM_STRINGS; ++i)
      lstrcpyn(aModemStrings[i].lpszValue, v[size_t(i)].c_str(), aModemStrings[i].cbValue);
  }
};

void ShowModemStrings(HWND hDlg) {
  for (int i = 0; i < MODEM_STRINGS; ++i) SetDlgItemText(hDlg, kModemFields[i], aModemStrings[i].lpszValue);
}
void TakeModemStrings(HWND hDlg) {
  for (int i = 0; i < MODEM_STRINGS; ++i)
    GetItemText(hDlg, kModemFields[i], aModemStrings[i].lpszValue, aModemStrings[i].cbValue);
}

// The user's nickname gets an address-book entry of its own when it has none.
void AddOwnAddress() {
  if (!szNickname[0]) return;
  ADDRBOOKENTRY e{};
  if (GETADDRESSBOOK(szNickname, &e)) return;
  lstrcpyn(e.szAddress, szNickname, sizeof e.szAddress);
  lstrcpyn(e.szFullName, szNickname, sizeof e.szFullName);
  SETADDRESSBOOK(szNickname, &e);
}

void WriteInt(LPCSTR lpszKey, int n) {
  char sz[16];
  std::snprintf(sz, sizeof sz, "%d", n);
  WritePrivateProfileString(kSettings, lpszKey, sz, szIniFile);
}

// ---------------------------------------------------------------- Vab Settings

void VabEnableOk(HWND hDlg) {
  EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_VS_NICKNAME) && ItemHasText(hDlg, IDC_VS_PASSWORD));
}

LRESULT VabInit(HWND hDlg) {
  SendDlgItemMessage(hDlg, IDC_VS_NICKNAME, EM_LIMITTEXT, 39, 0);
  SendDlgItemMessage(hDlg, IDC_VS_PASSWORD, EM_LIMITTEXT, 39, 0);
  SendDlgItemMessage(hDlg, IDC_VS_RECENT, EM_LIMITTEXT, 3, 0);
  SetDlgItemText(hDlg, IDC_VS_NICKNAME, szNickname);
  SetDlgItemText(hDlg, IDC_VS_PASSWORD, szPassword);
  SetDlgItemInt(hDlg, IDC_VS_RECENT, UINT(nRecent), FALSE);
  CheckDlgButton(hDlg, IDC_VS_ARCSCRATCH, fArcScratch ? 1 : 0);
  CheckDlgButton(hDlg, IDC_VS_CCSENDER, fCcToSender ? 1 : 0);
  CheckDlgButton(hDlg, IDC_VS_PARLIST, fGetParList ? 1 : 0);
  VabEnableOk(hDlg);
  return 1;
}

void VabOk(HWND hDlg) {
  WORD wRecent = 0;
  if (!GetDlgInt(hDlg, IDC_VS_RECENT, &wRecent, 1, 999)) return;
  std::string nick = Trim(ItemText(hDlg, IDC_VS_NICKNAME, 39));
  lstrcpyn(szNickname, nick.c_str(), sizeof szNickname);
  // The password stays in memory only: it is never written to the settings.
  GetItemText(hDlg, IDC_VS_PASSWORD, szPassword, sizeof szPassword);
  nRecent = wRecent;
  fArcScratch = IsDlgButtonChecked(hDlg, IDC_VS_ARCSCRATCH) ? TRUE : FALSE;
  fCcToSender = IsDlgButtonChecked(hDlg, IDC_VS_CCSENDER) ? TRUE : FALSE;
  fGetParList = IsDlgButtonChecked(hDlg, IDC_VS_PARLIST) ? 1 : 0;
  AddOwnAddress();
  WriteInt("recent", nRecent);
  WriteInt("arcscratch", fArcScratch);
  WriteInt("cc_to_sender", fCcToSender);
  WriteInt("getparlist", fGetParList);
  EndDialog(hDlg, 1);
}

LRESULT VabHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return VabInit(hDlg);
    case WM_TVDMHELPID:
      return HelpText(IDD_VABSETTINGS, wParam);
    case WM_TVDMHELP:
      OpenProgramHelp(hDlg, HELP_VABSETTINGS);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          VabOk(hDlg);
          return 1;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_CONNECT_HELP:
          OpenProgramHelp(hDlg, HELP_VABSETTINGS);
          return 1;
        case IDC_VS_NICKNAME:
        case IDC_VS_PASSWORD:
          if (HIWORD(lParam) == EN_CHANGE) VabEnableOk(hDlg);
          return 1;
      }
      break;
  }
  return DialogDefault(&fInDefVab, hDlg, uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- Communication Settings

const int kNumbers[PHONE_ENTRIES] = {IDC_CS_NUMBER1, IDC_CS_NUMBER2, IDC_CS_NUMBER3};
const int kScripts[PHONE_ENTRIES] = {IDC_CS_SCRIPT1, IDC_CS_SCRIPT2, IDC_CS_SCRIPT3};
const int kLineControls[] = {IDC_CS_BAUD,    IDC_CS_PORT,    IDC_CS_TIMEOUT, IDC_CS_TONE,    IDC_CS_PULSE,
                             IDC_CS_CARRIER, IDC_CS_CTS,     IDC_CS_LOG,     IDC_CS_MODEM,   IDC_CS_NUMBER1,
                             IDC_CS_NUMBER2, IDC_CS_NUMBER3, IDC_CS_SCRIPT1, IDC_CS_SCRIPT2, IDC_CS_SCRIPT3};

void CommsEnable(HWND hDlg) {
  BOOL fInternal = IsDlgButtonChecked(hDlg, IDC_CS_INTERNAL) != 0;
  for (int id : kLineControls) EnableItem(hDlg, id, fInternal);
  EnableItem(hDlg, IDC_CS_CMDLINE, !fInternal);
  EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_CS_NUMBER1) && ItemHasText(hDlg, IDC_CS_SCRIPT1));
}

LRESULT CommsInit(HWND hDlg) {
  CheckRadioButton(hDlg, IDC_CS_INTERNAL, IDC_CS_EXTERNAL, fInternalComms ? IDC_CS_INTERNAL : IDC_CS_EXTERNAL);
  SetDlgItemText(hDlg, IDC_CS_DRIVER, TVC_COMMIDENTIFY());
  FillBauds(hDlg, IDC_CS_BAUD, wBaudRate);
  FillPorts(hDlg, IDC_CS_PORT, szCommPort);
  SendDlgItemMessage(hDlg, IDC_CS_TIMEOUT, EM_LIMITTEXT, 3, 0);
  SetDlgItemInt(hDlg, IDC_CS_TIMEOUT, UINT(nDefaultTimeout), FALSE);
  CheckRadioButton(hDlg, IDC_CS_TONE, IDC_CS_PULSE, nDialType ? IDC_CS_TONE : IDC_CS_PULSE);
  CheckDlgButton(hDlg, IDC_CS_CARRIER, fCarrierDetect ? 1 : 0);
  CheckDlgButton(hDlg, IDC_CS_CTS, fCtsDetect ? 1 : 0);
  CheckDlgButton(hDlg, IDC_CS_LOG, fLogConnection ? 1 : 0);
  for (int i = 0; i < PHONE_ENTRIES; ++i) {
    SendDlgItemMessage(hDlg, kNumbers[i], EM_LIMITTEXT, 39, 0);
    SendDlgItemMessage(hDlg, kScripts[i], EM_LIMITTEXT, 143, 0);
    SetDlgItemText(hDlg, kNumbers[i], szPhoneNumber[i]);
    SetDlgItemText(hDlg, kScripts[i], szPhoneScript[i]);
  }
  SendDlgItemMessage(hDlg, IDC_CS_CMDLINE, EM_LIMITTEXT, 99, 0);
  SetDlgItemText(hDlg, IDC_CS_CMDLINE, szCmdLine);
  CommsEnable(hDlg);
  return 1;
}

void CommsOk(HWND hDlg) {
  WORD wTimeout = 0;
  if (!GetDlgInt(hDlg, IDC_CS_TIMEOUT, &wTimeout, 0, 999)) return;
  fInternalComms = IsDlgButtonChecked(hDlg, IDC_CS_INTERNAL) ? TRUE : FALSE;
  std::string port = ComboText(hDlg, IDC_CS_PORT);
  if (!port.empty()) lstrcpyn(szCommPort, port.c_str(), sizeof szCommPort);
  wBaudRate = SelectedBaud(hDlg, IDC_CS_BAUD);
  nDefaultTimeout = wTimeout;
  nDialType = IsDlgButtonChecked(hDlg, IDC_CS_TONE) ? 1 : 0;
  fCarrierDetect = IsDlgButtonChecked(hDlg, IDC_CS_CARRIER) ? TRUE : FALSE;
  fCtsDetect = IsDlgButtonChecked(hDlg, IDC_CS_CTS) ? TRUE : FALSE;
  fLogConnection = IsDlgButtonChecked(hDlg, IDC_CS_LOG) ? TRUE : FALSE;
  for (int i = 0; i < PHONE_ENTRIES; ++i) {
    std::string number = Trim(ItemText(hDlg, kNumbers[i], 39)), script = Trim(ItemText(hDlg, kScripts[i], 143));
    // The script name ends at its first blank when it is read back.
    if (size_t b = script.find(' '); b != std::string::npos) script.resize(b);
    lstrcpyn(szPhoneNumber[i], number.c_str(), sizeof szPhoneNumber[i]);
    lstrcpyn(szPhoneScript[i], script.c_str(), sizeof szPhoneScript[i]);
  }
  GetItemText(hDlg, IDC_CS_CMDLINE, szCmdLine, sizeof szCmdLine);
  AddOwnAddress();
  WritePrivateProfileString(kSettings, "port", szCommPort, szIniFile);
  WritePrivateProfileString(kSettings, "cmdln", szCmdLine, szIniFile);
  WriteInt("internalcomms", fInternalComms);
  WriteInt("baud", int(wBaudRate));
  WriteInt("dialtype", nDialType);
  WriteInt("dtr", fCarrierDetect);
  WriteInt("cts", fCtsDetect);
  WriteInt("connect_log", fLogConnection);
  WriteInt("chardelay", nDefaultTimeout);
  for (int i = 0; i < PHONE_ENTRIES; ++i) {
    char key[12], value[200];
    std::snprintf(key, sizeof key, "phone%d", i + 1);
    std::snprintf(value, sizeof value, "%s %s", szPhoneScript[i], szPhoneNumber[i]);
    WritePrivateProfileString(kSettings, key, szPhoneNumber[i][0] ? value : nullptr, szIniFile);
  }
  MarkObjectsForCommsMode(fInternalComms);
  EndDialog(hDlg, 1);
}

LRESULT CommsHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return CommsInit(hDlg);
    case WM_TVDMHELPID:
      return HelpText(IDD_COMMSETTINGS, wParam);
    case WM_TVDMHELP:
      OpenProgramHelp(hDlg, HELP_COMMSETTINGS);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          CommsOk(hDlg);
          return 1;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_CONNECT_HELP:
          OpenProgramHelp(hDlg, HELP_COMMSETTINGS);
          return 1;
        case IDC_CS_MODEM:
          ModemSettingsDialog(hDlg);
          return 1;
        case IDC_CS_INTERNAL:
        case IDC_CS_EXTERNAL:
          CommsEnable(hDlg);
          return 1;
        case IDC_CS_NUMBER1:
        case IDC_CS_SCRIPT1:
          if (HIWORD(lParam) == EN_CHANGE) CommsEnable(hDlg);
          return 1;
      }
      break;
  }
  return DialogDefault(&fInDefComms, hDlg, uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- Modem Settings

// A modem's strings shown in the fields, the current ones left as they were.
void ShowModemSection(HWND hDlg, LPCSTR lpszModem) {
  ModemStrings kept;
  ReadModemSection(lpszModem);
  ShowModemStrings(hDlg);
  kept.Restore();
}

LRESULT ModemInit(HWND hDlg) {
  FillModems(hDlg, IDC_MS_LIST, szModemName);
  for (int i = 0; i < MODEM_STRINGS; ++i)
    SendDlgItemMessage(hDlg, kModemFields[i], EM_LIMITTEXT, WPARAM(aModemStrings[i].cbValue - 1), 0);
  ShowModemStrings(hDlg);
  return 1;
}

void ModemOk(HWND hDlg) {
  std::string name = ComboText(hDlg, IDC_MS_LIST);
  if (!name.empty()) lstrcpyn(szModemName, name.c_str(), sizeof szModemName);
  TakeModemStrings(hDlg);
  WriteModemSettings();
  EndDialog(hDlg, 1);
}

LRESULT ModemHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return ModemInit(hDlg);
    case WM_TVDMHELPID:
      return HelpText(IDD_MODEMSETTINGS, wParam);
    case WM_TVDMHELP:
      OpenProgramHelp(hDlg, HELP_MODEMSETTINGS);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          ModemOk(hDlg);
          return 1;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_CONNECT_HELP:
          OpenProgramHelp(hDlg, HELP_MODEMSETTINGS);
          return 1;
        case IDC_MS_SAVEAS:
          TvdmDialog(hDlg, IDD_SAVEMODEM, SaveModemDlgProc, LPARAM(hDlg));
          return 1;
        case IDC_MS_LIST:
          if (HIWORD(lParam) == CBN_SELCHANGE) ShowModemSection(hDlg, ComboText(hDlg, IDC_MS_LIST).c_str());
          return 1;
      }
      break;
  }
  return DialogDefault(&fInDefModem, hDlg, uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- Save Modem Settings

HWND hwndModemDlg;  // the Modem Settings dialog whose fields are saved

LRESULT SaveModemInit(HWND hDlg, HWND hwndModem) {
  hwndModemDlg = hwndModem;
  SendDlgItemMessage(hDlg, IDC_SM_NAME, EM_LIMITTEXT, 99, 0);
  SetDlgItemText(hDlg, IDC_SM_NAME, hwndModem ? ComboText(hwndModem, IDC_MS_LIST).c_str() : "");
  EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_SM_NAME));
  return 1;
}

void SaveModemOk(HWND hDlg) {
  std::string name = Trim(ItemText(hDlg, IDC_SM_NAME, 99));
  if (name.empty()) return;
  HWND hList = hwndModemDlg ? GetDlgItem(hwndModemDlg, IDC_MS_LIST) : 0;
  LRESULT i = hList ? SendMessage(hList, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name.c_str())) : CB_ERR;
  if (i != CB_ERR) {
    char sz[200];
    std::snprintf(sz, sizeof sz, LoadText(IDS_REPLACEMODEM), name.c_str());
    if (ShowMessageBox(hDlg, HELP_REPLACEMODEM, sz, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  } else if (hList) {
    i = SendMessage(hList, CB_ADDSTRING, 0, LPARAM(name.c_str()));
  }
  if (hList) SendMessage(hList, CB_SETCURSEL, WPARAM(i), 0);
  lstrcpyn(szModemName, name.c_str(), sizeof szModemName);
  ModemStrings kept;
  if (hwndModemDlg) TakeModemStrings(hwndModemDlg);
  WriteModemSection(szModemName);
  kept.Restore();
  EndDialog(hDlg, 1);
}

LRESULT SaveModemHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return SaveModemInit(hDlg, HWND(lParam));
    case WM_TVDMHELPID:
      return HelpText(IDD_SAVEMODEM, wParam);
    case WM_TVDMHELP:
      OpenProgramHelp(hDlg, HELP_SAVEMODEM);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          SaveModemOk(hDlg);
          return 1;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_CONNECT_HELP:
          OpenProgramHelp(hDlg, HELP_SAVEMODEM);
          return 1;
        case IDC_SM_NAME:
          if (HIWORD(lParam) == EN_CHANGE) EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_SM_NAME));
          return 1;
      }
      break;
  }
  return DialogDefault(&fInDefSaveModem, hDlg, uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- First run

LRESULT FirstInit(HWND hDlg) {
  SendDlgItemMessage(hDlg, IDC_FC_NUMBER, EM_LIMITTEXT, 39, 0);
  SetDlgItemText(hDlg, IDC_FC_NUMBER, szPhoneNumber[0]);
  FillModems(hDlg, IDC_FC_MODEM, szModemName);
  FillBauds(hDlg, IDC_FC_BAUD, 2400);
  char szPort[COMMPORT_NAME];
  ProbeCommPort(szPort, sizeof szPort);
  FillPorts(hDlg, IDC_FC_PORT, szPort[0] ? szPort : szCommPort);
  EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_FC_NUMBER));
  return 1;
}

void FirstContinue(HWND hDlg) {
  std::string number = Trim(ItemText(hDlg, IDC_FC_NUMBER, 39));
  if (number.empty()) return;
  lstrcpyn(szPhoneNumber[0], number.c_str(), sizeof szPhoneNumber[0]);
  std::string port = ComboText(hDlg, IDC_FC_PORT);
  if (!port.empty()) lstrcpyn(szCommPort, port.c_str(), sizeof szCommPort);
  wBaudRate = SelectedBaud(hDlg, IDC_FC_BAUD);
  std::string modem = ComboText(hDlg, IDC_FC_MODEM);
  if (!modem.empty()) {
    lstrcpyn(szModemName, modem.c_str(), sizeof szModemName);
    ReadModemSection(szModemName);
  }
  WriteModemSettings();
  EndDialog(hDlg, 1);
}

LRESULT FirstHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return FirstInit(hDlg);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          FirstContinue(hDlg);
          return 1;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_FC_NUMBER:
          if (HIWORD(lParam) == EN_CHANGE) EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_FC_NUMBER));
          return 1;
      }
      break;
  }
  return DialogDefault(&fInDefFirst, hDlg, uMsg, wParam, lParam);
}

}  // namespace

BOOL CALLBACK VabSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefVab, VabHandler, hDlg, uMsg, wParam, lParam);
}
BOOL CALLBACK CommSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefComms, CommsHandler, hDlg, uMsg, wParam, lParam);
}
BOOL CALLBACK ModemSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefModem, ModemHandler, hDlg, uMsg, wParam, lParam);
}
BOOL CALLBACK SaveModemDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefSaveModem, SaveModemHandler, hDlg, uMsg, wParam, lParam);
}
BOOL CALLBACK FirstCommSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefFirst, FirstHandler, hDlg, uMsg, wParam, lParam);
}

int VabSettingsDialog(HWND hwndOwner) { return TvdmDialog(hwndOwner, IDD_VABSETTINGS, VabSettingsDlgProc, 0); }
int CommSettingsDialog(HWND hwndOwner) { return TvdmDialog(hwndOwner, IDD_COMMSETTINGS, CommSettingsDlgProc, 0); }
int ModemSettingsDialog(HWND hwndOwner) { return TvdmDialog(hwndOwner, IDD_MODEMSETTINGS, ModemSettingsDlgProc, 0); }

BOOL FirstRunCommSettings(void) {
  if (TvdmDialog(hwndFrame, IDD_FIRSTCOMMS, FirstCommSettingsDlgProc, 0) != 1) return FALSE;
  if (!szPhoneScript[0][0]) lstrcpyn(szPhoneScript[0], "CONNECT.SCR", sizeof szPhoneScript[0]);
  char value[200];
  std::snprintf(value, sizeof value, "%s %s", "CONNECT.SCR", szPhoneNumber[0]);
  WritePrivateProfileString(kSettings, "port", szCommPort, szIniFile);
  WriteInt("baud", int(wBaudRate));
  WritePrivateProfileString(kSettings, "phone1", value, szIniFile);
  lstrcpyn(szPhoneScript[0], "CONNECT.SCR", sizeof szPhoneScript[0]);
  return TRUE;
}
