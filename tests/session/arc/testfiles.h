// Host files for the transfer code under test: DOS paths with "\" map to host paths,
// DOS dates and times to local modification times.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <string>

#include "session/transfer.h"

namespace testfiles {

// Only the separators change; letter case and a drive prefix pass through as they are.
inline std::string HostPath(LPCSTR p) {
  std::string s(p);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

inline void DosToTm(WORD d, WORD t, std::tm* tm) {
  *tm = {};
  // tm_year counts from 1900 and the DOS year from 1980, hence the 80.
  tm->tm_year = ((d >> 9) & 0x7F) + 80;
  tm->tm_mon = ((d >> 5) & 0x0F) - 1;
  tm->tm_mday = d & 0x1F;
  tm->tm_hour = (t >> 11) & 0x1F;
  tm->tm_min = (t >> 5) & 0x3F;
  // Seconds are stored halved. 0x6C21 splits into 13, 33 and 1, which is 13:33:02.
  tm->tm_sec = (t & 0x1F) * 2;
  // Lets mktime work out daylight saving time; a fixed 0 could shift the hour in summer.
  tm->tm_isdst = -1;
}

// An odd second is rounded down: 33 is stored as 16 and reads back as 32.
inline void TmToDos(const std::tm& tm, WORD* d, WORD* t) {
  *d = WORD(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  *t = WORD((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

inline void TimeToDos(time_t tt, WORD* d, WORD* t) {
  std::tm tm{};
  // Local time matches the mktime call in SetFileTime, so a date that was set reads back
  // unchanged.
  localtime_r(&tt, &tm);
  TmToDos(tm, d, t);
}

// Paths of open handles, so that a date can be set on an open file.
inline std::map<int, std::string>& OpenPaths() {
  static std::map<int, std::string> m;
  return m;
}

// The file must exist, even for writing. A failure gives -1, and nothing is recorded for it.
inline int Open(LPCSTR p, BOOL fWrite) {
  int fd = ::open(HostPath(p).c_str(), fWrite ? O_RDWR : O_RDONLY);
  if (fd >= 0) OpenPaths()[fd] = HostPath(p);
  return fd;
}
// Empties a file that exists already. Missing folders are not made, so a path through one gives
// -1.
inline int Create(LPCSTR p) {
  int fd = ::open(HostPath(p).c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) OpenPaths()[fd] = HostPath(p);
  return fd;
}
// May return fewer bytes than asked for, 0 at the end of the file and -1 on an error.
inline LONG Read(int hf, void* b, DWORD cb) { return LONG(::read(hf, b, cb)); }
inline LONG Write(int hf, const void* b, DWORD cb) { return LONG(::write(hf, b, cb)); }
inline LONG Seek(int hf, LONG off, int origin) { return LONG(::lseek(hf, off, origin)); }
inline void Close(int hf) {
  OpenPaths().erase(hf);
  ::close(hf);
}
inline BOOL SetFileTime(int hf, WORD d, WORD t) {
  std::tm tm{};
  DosToTm(d, t, &tm);
  struct timespec ts[2];
  // Access and modification time get the same value.
  ts[0].tv_sec = ts[1].tv_sec = mktime(&tm);
  ts[0].tv_nsec = ts[1].tv_nsec = 0;
  return ::futimens(hf, ts) == 0;
}
inline BOOL Delete(LPCSTR p) { return ::unlink(HostPath(p).c_str()) == 0; }
// On failure the results are left unset, so the return value has to be checked first.
inline BOOL FindFile(LPCSTR p, DWORD* size, WORD* d, WORD* t, BOOL* dir) {
  struct stat st;
  if (::stat(HostPath(p).c_str(), &st) != 0) return FALSE;
  *size = DWORD(st.st_size);
  TimeToDos(st.st_mtime, d, t);
  *dir = S_ISDIR(st.st_mode);
  return TRUE;
}
inline BOOL MakeDirectoryPath(LPCSTR p) {
  std::string s = HostPath(p);
  // Makes each leading part in turn: "/tmp/a/b" tries "/tmp", "/tmp/a" and "/tmp/a/b". Starting at
  // 1 skips the empty part before a leading slash.
  for (size_t i = 1; i <= s.size(); ++i)
    if (i == s.size() || s[i] == '/') ::mkdir(s.substr(0, i).c_str(), 0755);
  struct stat st;
  // The results of mkdir are ignored, since it fails for folders that exist; this check decides
  // whether the path is there.
  return ::stat(s.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
inline DWORD GetFreeDiskSpace(LPCSTR p) {
  struct statvfs v;
  if (::statvfs(HostPath(p).c_str(), &v) != 0) return 0;
  // The product is formed in 64 bits and then capped at 0xFFFFFFFF, so a large disk does not wrap
  // round to a small number.
  unsigned long long n = (unsigned long long)v.f_bavail * v.f_frsize;
  return n > 0xFFFFFFFFull ? 0xFFFFFFFFu : DWORD(n);
}
// A time of 0 means none is known, and the present time is used.
inline void UnixToDosTime(DWORD u, WORD* d, WORD* t) { TimeToDos(u ? time_t(u) : time(nullptr), d, t); }

inline const TRANSFERFILES* Files() {
  // The functions are matched to the fields by position, so this order must follow the struct. The
  // table is static, so the pointer stays valid after the call.
  static const TRANSFERFILES f = {Open,
                                  Create,
                                  Read,
                                  Write,
                                  Seek,
                                  Close,
                                  SetFileTime,
                                  Delete,
                                  FindFile,
                                  MakeDirectoryPath,
                                  GetFreeDiskSpace,
                                  UnixToDosTime};
  return &f;
}

}  // namespace testfiles
