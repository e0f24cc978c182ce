// Declarations the platform's headers do not carry yet (the functions exist in the
// platform library): remove each once its header declares it.
#pragma once

#include <windows.h>

WIN_BEGIN_DECLS
WINAPI_EXPORT int GetPrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault,
                                          LPSTR lpszReturnBuffer, int cbReturnBuffer, LPCSTR lpszFilename);
WINAPI_EXPORT UINT GetPrivateProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault, LPCSTR lpszFilename);
WINAPI_EXPORT BOOL WritePrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString,
                                             LPCSTR lpszFilename);
WIN_END_DECLS

// USER's GetCurrentTime until USER implements it: the platform clock it reads.
namespace platform::clock {
uint32_t Ticks();
}
#pragma weak GetCurrentTime
inline DWORD SessionTicks() {
  if (&GetCurrentTime != nullptr) return GetCurrentTime();
  return platform::clock::Ticks();
}
