/*
 * Wraps the Windows profile calls so that integers come back as signed 16-bit values and fractions
 * are written as text with three decimals.
 */
#include "intl.h"

#include <cstdio>
#include <cstdlib>

char szIniFile[144] = "TIVOR.INI";

void GetIntlString(LPCSTR key, LPCSTR def, LPSTR out, size_t cb) {
  if (cb == 0) return;
  GetProfileString("intl", key, def, out, (int)cb);
  out[cb - 1] = 0;
}

// The cast brings back negative settings: a stored -1 that arrives as 65535 becomes -1 again.
int GetIntlInt(LPCSTR key, int def) { return (int)(int16_t)GetProfileInt("intl", key, def); }

int GetIniInt(LPCSTR section, LPCSTR key, int def) {
  return (int)(int16_t)GetPrivateProfileInt(section, key, def, szIniFile);
}

void WriteIniInt(LPCSTR section, LPCSTR key, int16_t v, LPCSTR ini) {
  char t[8];
  snprintf(t, sizeof t, "%d", v);
  WritePrivateProfileString(section, key, t, ini);
}

void WriteIniFloat(LPCSTR section, LPCSTR key, double v, LPCSTR ini) {
  char t[32];
  snprintf(t, sizeof t, "%.3f", v);
  WritePrivateProfileString(section, key, t, ini);
}

double ReadIniFloat(LPCSTR section, LPCSTR key, double def) {
  // Seven bytes leave six characters and the zero, so 1234.567 is read as 1234.5.
  char t[7];
  GetPrivateProfileString(section, key, "", t, sizeof t, szIniFile);
  if (!t[0]) return def;
  char* end = nullptr;
  double v = strtod(t, &end);
  return end == t ? def : v;
}
