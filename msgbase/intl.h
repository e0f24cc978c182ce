// WIN.INI's intl section and the program's private INI file.
#pragma once

#include <windows.h>

#include <cstddef>

void GetIntlString(LPCSTR lpszKey, LPCSTR lpszDefault, LPSTR lpszOut, size_t cbOut);
int GetIntlInt(LPCSTR lpszKey, int nDefault);

// The private INI file (TIVOR.INI unless the start-up names another).
extern char szIniFile[144];
int GetIniInt(LPCSTR lpszSection, LPCSTR lpszKey, int nDefault);
void WriteIniInt(LPCSTR lpszSection, LPCSTR lpszKey, int16_t nValue, LPCSTR lpszIniFile);
void WriteIniFloat(LPCSTR lpszSection, LPCSTR lpszKey, double dValue, LPCSTR lpszIniFile);
// The key read as at most 6 characters; the default when missing, empty or not a number.
double ReadIniFloat(LPCSTR lpszSection, LPCSTR lpszKey, double dDefault);
