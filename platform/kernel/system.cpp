// System information, the clock as KERNEL and the run time see it, debugging output.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/clock.h"
#include "dos/dos.h"
#include "win/kernel.h"

namespace platform::kernel {
namespace {

// Holds the version numbers, flags, error mode and DOS environment that the exported calls below
// report, and formats the date and time. The settings live in one record reached through Sys();
// the setters swap in a new value and return the old one, so a caller can restore it. Dates and
// times start from clock::Now(), broken down by LocalNow(), while tick counts come straight from
// clock::Ticks(). Directory queries share CopyPath(), which defines what happens when a buffer is
// too small.
struct SystemState {
  WORD windowsVersion = 0x0A03;  // 3.10
  WORD dosVersion = 0x0500;      // 5.00
  DWORD winFlags = WF_PMODE | WF_CPU486 | WF_ENHANCED | WF_80x87 | WF_PAGING;
  UINT errorMode = 0;
  std::string environment;
};

SystemState& Sys() {
  static SystemState s;
  return s;
}

// The result tells success from failure. For the 10 characters of "C:\WINDOWS", a cb of 11 copies
// the path and returns 10, while a cb of 10 leaves buf untouched and returns 11, the size needed
// with the terminator.
UINT CopyPath(const std::string& path, LPSTR buf, UINT cb) {
  if (!buf || cb <= path.size()) return UINT(path.size() + 1);
  std::memcpy(buf, path.c_str(), path.size() + 1);
  return UINT(path.size());
}

std::tm LocalNow() {
  time_t now = clock::Now();
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

}  // namespace
}  // namespace platform::kernel

using namespace platform::kernel;
namespace clk = platform::clock;

extern "C" {

WINAPI_EXPORT DWORD GetTickCount(void) { return clk::Ticks(); }
WINAPI_EXPORT DWORD GetCurrentTime(void) { return clk::Ticks(); }

WINAPI_EXPORT time_t PlatformTime(time_t* t) {
  time_t now = clk::Now();
  if (t) *t = now;
  return now;
}

WINAPI_EXPORT void _dos_getdate(struct dosdate_t* date) {
  if (!date) return;
  std::tm tm = LocalNow();
  date->day = (unsigned char)tm.tm_mday;
  date->month = (unsigned char)(tm.tm_mon + 1);
  date->year = unsigned(tm.tm_year + 1900);
  date->dayofweek = (unsigned char)tm.tm_wday;
}

WINAPI_EXPORT void _dos_gettime(struct dostime_t* time) {
  if (!time) return;
  std::tm tm = LocalNow();
  time->hour = (unsigned char)tm.tm_hour;
  time->minute = (unsigned char)tm.tm_min;
  time->second = (unsigned char)tm.tm_sec;
  // Whole hundredths of the current second, 0 to 99: a tick count of 12345 gives 345 / 10 = 34.
  time->hsecond = (unsigned char)(clk::Ticks() % 1000 / 10);
}

WINAPI_EXPORT char* _strdate(char* buf) {
  if (!buf) return buf;
  std::tm tm = LocalNow();
  // The remainders hold each field to two digits, so the text always fills exactly 8 characters
  // plus the terminator. tm_year counts from 1900, so 124 prints as 24.
  std::snprintf(buf, 9, "%02u/%02u/%02u", unsigned(tm.tm_mon + 1) % 100u, unsigned(tm.tm_mday) % 100u,
                unsigned(tm.tm_year) % 100u);
  return buf;
}

WINAPI_EXPORT char* _strtime(char* buf) {
  if (!buf) return buf;
  std::tm tm = LocalNow();
  std::snprintf(buf, 9, "%02u:%02u:%02u", unsigned(tm.tm_hour) % 100u, unsigned(tm.tm_min) % 100u,
                unsigned(tm.tm_sec) % 100u);
  return buf;
}

// The Windows version goes in the low word and the DOS version in the high word; the defaults give
// 0x05000A03.
WINAPI_EXPORT DWORD GetVersion(void) { return DWORD(Sys().windowsVersion) | (DWORD(Sys().dosVersion) << 16); }

WINAPI_EXPORT DWORD GetWinFlags(void) { return Sys().winFlags; }

WINAPI_EXPORT WORD PlatformSetWindowsVersion(WORD wVersion) {
  WORD old = Sys().windowsVersion;
  Sys().windowsVersion = wVersion;
  return old;
}

WINAPI_EXPORT DWORD PlatformSetWinFlags(DWORD dwFlags) {
  DWORD old = Sys().winFlags;
  Sys().winFlags = dwFlags;
  return old;
}

WINAPI_EXPORT UINT GetWindowsDirectory(LPSTR lpszSysPath, UINT cbSysPath) {
  return CopyPath(platform::dos::WindowsDir(), lpszSysPath, cbSysPath);
}

WINAPI_EXPORT UINT GetSystemDirectory(LPSTR lpszSysPath, UINT cbSysPath) {
  return CopyPath(platform::dos::SystemDir(), lpszSysPath, cbSysPath);
}

WINAPI_EXPORT BYTE GetTempDrive(char chDriveLetter) { return BYTE(platform::dos::WindowsDir()[0]); }

WINAPI_EXPORT UINT SetErrorMode(UINT fuErrorMode) {
  UINT old = Sys().errorMode;
  Sys().errorMode = fuErrorMode;
  return old;
}

WINAPI_EXPORT LPSTR GetDOSEnvironment(void) {
  std::string& env = Sys().environment;
  // Built on the first call only. The closing NUL keeps the string from being empty afterwards, so
  // it is not rebuilt and the returned pointer stays valid.
  if (env.empty()) {
    const std::string windir = platform::dos::WindowsDir();
    const std::string drive = windir.substr(0, 2);
    // vars and values are joined by index, so both need the same length and order. PROMPT carries
    // its whole text in vars and pairs with an empty value.
    const char* vars[] = {"COMSPEC=", "PATH=", "PROMPT=$p$g", "TEMP=", "windir="};
    const std::string values[] = {drive + "\\COMMAND.COM",
                                  windir + ";" + platform::dos::SystemDir() + ";" + drive + "\\", "", windir + "\\TEMP",
                                  windir};
    for (size_t i = 0; i < std::size(vars); ++i) {
      env += vars[i];
      env += values[i];
      env += '\0';
    }
    // A second NUL after the last entry marks the end of the block.
    env += '\0';
  }
  return env.data();
}

WINAPI_EXPORT void FatalAppExit(UINT fuAction, LPCSTR lpszMessageText) {
  std::fprintf(stderr, "FatalAppExit: %s\n", lpszMessageText ? lpszMessageText : "");
  // _Exit runs no atexit handlers or destructors and need not flush streams, so buffered output is
  // written out first.
  std::fflush(nullptr);
  std::_Exit(3);
}

WINAPI_EXPORT void FatalExit(int nErrCode) {
  std::fprintf(stderr, "FatalExit: %d\n", nErrCode);
  std::fflush(nullptr);
  std::_Exit(3);
}

// Code here needs no thunk per instance, so the procedure serves as its own instance and
// FreeProcInstance has nothing to release.
WINAPI_EXPORT FARPROC MakeProcInstance(FARPROC lpProc, HINSTANCE hinst) { return lpProc; }
WINAPI_EXPORT void FreeProcInstance(FARPROC lpProc) {}

WINAPI_EXPORT void DebugBreak(void) { std::raise(SIGTRAP); }

WINAPI_EXPORT void OutputDebugString(LPCSTR lpszOutputString) {
  if (lpszOutputString) std::fputs(lpszOutputString, stderr);
}

}  // extern "C"
