// The run time's DOS calls: directory search, attributes, folders, rename and remove,
// paths, free space and drives.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>

#include "core/clock.h"
#include "core/config.h"
#include "dos/dos.h"
#include "dos/faults.h"
#include "dos/files.h"
#include "win/dosfile.h"

namespace platform::dos {

// Implements the C run time's and Windows' DOS file calls on host folders. Most take the DOS lock,
// turn a DOS path into a host path with Parse, Lookup or Resolve, check the DOS rules, and then
// make the host call. Calls that change the disk ask the fault hook last, just before the host is
// touched. Results leave through Result, Fail or SetError, which keep the DOS error in step with
// the return value. A directory search is collected whole by _dos_findfirst and stepped through by
// _dos_findnext, with the find_t buffer holding its id and position.
void PackDosTime(time_t t, uint16_t& date, uint16_t& time) {
  struct tm tm {};
  // DOS dates begin in 1980, so an earlier time, or one that can't be converted, becomes 1 January
  // 1980 at midnight.
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
    date = (1 << 5) | 1;
    time = 0;
    return;
  }
  // Seven bits of year end at 2107; later times are held at the last value, 31 December 2107,
  // 23:59:58.
  if (tm.tm_year > 207) {
    date = uint16_t((127 << 9) | (12 << 5) | 31);
    time = uint16_t((23 << 11) | (59 << 5) | 29);
    return;
  }
  // Year since 1980, month and day share one word; hours, minutes and two-second steps the other.
  // 29 February 2000 at 13:45:30 gives (20 << 9) | (2 << 5) | 29 = 0x285D and (13 << 11) | (45 <<
  // 5) | 15 = 0x6DAF.
  date = uint16_t(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

// The reverse of PackDosTime, in local time. The fields are checked first because mktime would
// quietly turn 31 April into 1 May. Returns false for an impossible date or time and leaves out
// untouched in that case.
bool UnpackDosTime(uint16_t date, uint16_t time, time_t& out) {
  int year = 1980 + (date >> 9), month = (date >> 5) & 15, day = date & 31;
  int hour = time >> 11, minute = (time >> 5) & 63, sec = (time & 31) * 2;
  // February is let through with 29 days here; the leap-year test below settles it.
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return false;
  // Seconds are stored halved, so the raw values 30 and 31 mean 60 and 62 and are refused.
  if (hour > 23 || minute > 59 || sec > 59) return false;
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = sec;
  // Lets the C library work out whether summer time applied on that date.
  tm.tm_isdst = -1;
  out = mktime(&tm);
  return out != time_t(-1);
}

namespace {

// The 11 characters of a name as a directory entry holds them ("README  TXT"); a '*'
// fills the rest of its field with '?'.
std::string Fcb(std::string_view name) {
  // The dots would otherwise be taken for the separator and leave the whole name blank.
  if (name == "." || name == "..") return std::string(name) + std::string(11 - name.size(), ' ');
  std::string r(11, ' ');
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  auto fill = [&](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < width && i < part.size(); ++i) {
      if (part[i] == '*') {
        for (size_t k = i; k < width; ++k) r[at + k] = '?';
        return;
      }
      r[at + i] = part[i];
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return r;
}

// Both strings must be in the 11-character form that Fcb makes. A '?' also matches the blank
// padding, so "A?.TXT" finds "A.TXT".
bool FcbMatch(const std::string& pattern, const std::string& name) {
  for (size_t i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

// Changes a to z alone; other bytes, accented letters included, stay as they are.
std::string Upper(std::string_view s) {
  std::string r(s);
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

// One found name with its data already in DOS form, taken when the search began. Later changes on
// the disk don't show in it.
struct Entry {
  std::string name;
  uint8_t attrib;
  uint16_t time, date;
  int32_t size;
};

struct Search {
  std::vector<Entry> entries;
};

// Searches live until evicted: DOS has no call that ends one.
constexpr size_t kMaxSearches = 256;
// Marks a find_t that Fill has written, so _dos_findnext can turn away a buffer that no search has
// filled.
constexpr char kMagic[4] = {'T', 'v', 'F', 's'};

// The live searches by id, with the ids also listed from oldest to newest so that the oldest can
// be evicted first. Both containers must change together.
struct Searches {
  std::map<uint32_t, Search> live;
  std::list<uint32_t> order;
  uint32_t next = 1;
};

Searches& Srch() {
  static Searches s;
  return s;
}

Entry MakeEntry(const std::string& name, const std::string& host, const struct stat& st) {
  Entry e;
  e.name = name;
  bool dir = S_ISDIR(st.st_mode);
  e.attrib = uint8_t(HostAttributes(host, dir));
  PackDosTime(st.st_mtime, e.date, e.time);
  // Folders report size 0, and a file beyond the signed 32-bit range reports INT32_MAX.
  e.size = dir ? 0 : st.st_size > INT32_MAX ? INT32_MAX : int32_t(st.st_size);
  return e;
}

// Writes one entry and the search's place into the caller's buffer: marker, id and index fill the
// first 12 reserved bytes. They are copied with memcpy because the reserved bytes needn't be
// aligned for a 32-bit access.
void Fill(find_t* buf, uint32_t id, uint32_t index, const Entry& e) {
  std::memset(buf, 0, sizeof *buf);
  std::memcpy(buf->reserved, kMagic, 4);
  std::memcpy(buf->reserved + 4, &id, 4);
  std::memcpy(buf->reserved + 8, &index, 4);
  buf->attrib = char(e.attrib);
  buf->wr_time = e.time;
  buf->wr_date = e.date;
  buf->size = e.size;
  // An 8.3 name has at most 12 characters, and the memset above has already placed the zero behind
  // it.
  std::memcpy(buf->name, e.name.c_str(), std::min<size_t>(e.name.size(), 12));
}

// For functions that return the DOS error itself; a zero clears the error left by an earlier call.
unsigned Result(int e) {
  if (e)
    Fail(e);
  else
    SetError(0);
  return unsigned(e);
}

// The character after the prefix must be a slash or the end, or "/data/cd" would count as inside
// "/data/c".
bool Inside(const std::string& root, const std::string& p) {
  return p.size() >= root.size() && p.compare(0, root.size(), root) == 0 &&
         (p.size() == root.size() || p[root.size()] == '/');
}

// A path that must name an existing entry.
int Existing(const char* path, Resolved& r) {
  if (int e = Resolve(path, r)) return e;
  if (!r.exists) return DOSERR_FILE_NOT_FOUND;
  return 0;
}

// Flushes the folder that holds host, so that a rename in it survives a power loss. "a" has its
// folder in ".", and "/a" in "/". Failures are ignored, because the rename itself has already
// taken place.
void SyncFolder(const std::string& host) {
  size_t slash = host.rfind('/');
  std::string dir = slash == std::string::npos ? "." : host.substr(0, slash ? slash : 1);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Renames without overwriting, and returns -1 with errno set on failure. The kernel does check and
// rename in one step; where the kernel or file system lacks that, the target is looked for first.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat st;
  // lstat rather than stat, so a link whose target is missing still counts as an existing name.
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

// Hands a path out the way _getcwd and _fullpath promise. With a null buf the memory comes from
// malloc and the caller frees it; otherwise the text and its zero must fit in maxlen.
char* CopyOut(const std::string& s, char* buf, size_t maxlen) {
  if (!buf) {
    size_t n = std::max(maxlen, s.size() + 1);
    buf = static_cast<char*>(std::malloc(n));
    if (!buf) {
      Fail(DOSERR_INVALID_PARAMETER);
      // Set after Fail, so that this is the value the caller finds.
      errno = 12;  // ENOMEM
      return nullptr;
    }
  } else if (s.size() + 1 > maxlen) {
    SetError(DOSERR_INVALID_PARAMETER);
    errno = 34;  // ERANGE
    return nullptr;
  }
  std::memcpy(buf, s.c_str(), s.size() + 1);
  SetError(0);
  return buf;
}

}  // namespace
}  // namespace platform::dos

using namespace platform::dos;
namespace faults = platform::faults;

extern "C" {

// Builds the full, sorted list of matches, stores it under a new id and returns its first entry.
// An empty list is reported as "no more files" and leaves no search behind.
WINAPI_EXPORT unsigned _dos_findfirst(const char* path, unsigned attrib, struct find_t* buf) {
  std::lock_guard g(Mutex());
  if (!buf) return Result(DOSERR_INVALID_PARAMETER);
  Path p;
  if (int e = Parse(path, p, true)) return Result(e == DOSERR_FILE_NOT_FOUND ? DOSERR_NO_MORE_FILES : e);
  Drive* d = FindDrive(p.drive);
  Search s;
  if (attrib == _A_VOLID) {
    // The volume label alone.
    if (!d || d->label.empty()) return Result(DOSERR_NO_MORE_FILES);
    Entry e{d->label, _A_VOLID, 0, (1 << 5) | 1, 0};
    struct stat st;
    if (::stat(d->root.c_str(), &st) == 0) PackDosTime(st.st_mtime, e.date, e.time);
    s.entries.push_back(e);
  } else {
    if (p.parts.empty()) return Result(DOSERR_NO_MORE_FILES);
    std::string pattern = Fcb(p.parts.back());
    Path dir = p;
    // The last part is the pattern; what remains is the folder to search.
    dir.parts.pop_back();
    Resolved rd;
    if (int e = Lookup(dir, rd)) return Result(e);
    if (!rd.exists || !rd.is_dir) return Result(DOSERR_PATH_NOT_FOUND);
    // The special kinds the caller didn't ask for. With attrib 0, hidden, system and folder
    // entries are all skipped; with _A_SUBDIR, folders appear in addition to plain files.
    unsigned hide = (_A_HIDDEN | _A_SYSTEM | _A_SUBDIR) & ~attrib;
    struct stat st;
    // A root folder has no dot entries. They go into the result before the sorted names, so they
    // stay in front.
    if (!rd.is_root && (attrib & _A_SUBDIR) && ::stat(rd.host.c_str(), &st) == 0) {
      for (const char* dots : {".", ".."})
        if (FcbMatch(pattern, Fcb(dots))) s.entries.push_back(MakeEntry(dots, rd.host, st));
    }
    DIR* dh = ::opendir(rd.host.c_str());
    if (!dh) return Result(DOSERR_PATH_NOT_FOUND);
    std::vector<Entry> found;
    while (dirent* de = ::readdir(dh)) {
      std::string_view n(de->d_name);
      // Host names that don't fit DOS naming can't be addressed by a program, so they aren't
      // listed.
      if (n == "." || n == ".." || !IsDosName(n)) continue;
      std::string name = Upper(n);
      if (!FcbMatch(pattern, Fcb(name))) continue;
      std::string host = rd.host + "/" + std::string(n);
      if (::lstat(host.c_str(), &st) != 0) continue;
      if (S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        // A link is followed only if its target lies inside the drive's root. st then describes
        // the target, so the entry shows the target's size and time.
        if (!::realpath(host.c_str(), real) || !Inside(d->root, real) || ::stat(real, &st) != 0) continue;
      }
      if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
      Entry e = MakeEntry(name, host, st);
      if (e.attrib & hide) continue;
      found.push_back(std::move(e));
    }
    ::closedir(dh);
    // The sort gives a fixed order whatever the host returns, and puts equal names side by side,
    // which std::unique needs.
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    // Host names that differ only in case are one DOS name.
    found.erase(
        std::unique(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.name == b.name; }),
        found.end());
    for (auto& e : found) s.entries.push_back(std::move(e));
  }
  if (s.entries.empty()) return Result(DOSERR_NO_MORE_FILES);
  Searches& all = Srch();
  uint32_t id = all.next++;
  if (all.next == 0) all.next = 1;
  // Must come before the move below, which empties s.
  Fill(buf, id, 0, s.entries[0]);
  all.live.emplace(id, std::move(s));
  all.order.push_back(id);
  // Beyond 256 searches the oldest goes; _dos_findnext on its buffer then reports no more files.
  while (all.order.size() > kMaxSearches) {
    all.live.erase(all.order.front());
    all.order.pop_front();
  }
  return Result(0);
}

// The position lives in the caller's buffer, not in the stored search, so a copied find_t
// continues on its own. At the end the buffer is left as it was.
WINAPI_EXPORT unsigned _dos_findnext(struct find_t* buf) {
  std::lock_guard g(Mutex());
  if (!buf || std::memcmp(buf->reserved, kMagic, 4) != 0) return Result(DOSERR_NO_MORE_FILES);
  uint32_t id, index;
  std::memcpy(&id, buf->reserved + 4, 4);
  std::memcpy(&index, buf->reserved + 8, 4);
  Searches& all = Srch();
  auto it = all.live.find(id);
  if (it == all.live.end() || index + 1 >= it->second.entries.size()) return Result(DOSERR_NO_MORE_FILES);
  Fill(buf, id, index + 1, it->second.entries[index + 1]);
  return Result(0);
}

WINAPI_EXPORT unsigned _dos_getfileattr(const char* path, unsigned* attrib) {
  std::lock_guard g(Mutex());
  if (!attrib) return Result(DOSERR_INVALID_PARAMETER);
  Resolved r;
  if (int e = Existing(path, r)) return Result(e);
  *attrib = HostAttributes(r.host, r.is_dir);
  return Result(0);
}

WINAPI_EXPORT unsigned _dos_setfileattr(const char* path, unsigned attrib) {
  std::lock_guard g(Mutex());
  Resolved r;
  if (int e = Existing(path, r)) return Result(e);
  // The root can't be changed, the label and folder bits can't be set, and a folder can't be made
  // read-only.
  if (r.is_root || (attrib & (_A_VOLID | _A_SUBDIR)) || (r.is_dir && (attrib & _A_RDONLY)))
    return Result(DOSERR_ACCESS_DENIED);
  if (int e = faults::hook::Mutating(faults::Op::Any)) return Result(e);
  return Result(SetHostAttributes(r.host, attrib));
}

WINAPI_EXPORT unsigned _dos_getdiskfree(unsigned drive, struct diskfree_t* df) {
  std::lock_guard g(Mutex());
  if (!df) return Result(DOSERR_INVALID_PARAMETER);
  // Here 0 is the current drive and 1 is A:. GetDriveType and the CD-ROM calls count from 0 for A:
  // instead.
  char letter = drive == 0 ? CurrentDrive() : char('A' + drive - 1);
  Drive* d = drive > 26 ? nullptr : FindDrive(letter);
  if (!d) return Result(DOSERR_INVALID_DRIVE);
  if (!d->ready) return Result(DOSERR_NOT_READY);
  struct statvfs vs;
  if (::statvfs(d->root.c_str(), &vs) != 0) return Result(DOSERR_NOT_READY);
  uint64_t total = uint64_t(vs.f_blocks) * vs.f_frsize;
  uint64_t avail = uint64_t(vs.f_bavail) * vs.f_frsize;
  avail = std::min<uint64_t>(avail, faults::hook::SpaceLeft());
  // The smallest cluster that keeps the count within 16 bits, as FAT chooses.
  unsigned spc = 1;
  while (spc < 64 && total / (512ull * spc) > 65535) spc *= 2;
  // For 100 MB the counts run 204800, 102400, 51200, so the loop stops at 4 sectors. From about 2
  // GB up it stops at 64, and the count below is held at 65535.
  uint64_t cluster = 512ull * spc;
  df->bytes_per_sector = 512;
  df->sectors_per_cluster = spc;
  df->total_clusters = unsigned(std::min<uint64_t>(total / cluster, 65535));
  // Limited by the total, so a capped volume never shows more free clusters than it has.
  df->avail_clusters = unsigned(std::min<uint64_t>(avail / cluster, df->total_clusters));
  return Result(0);
}

WINAPI_EXPORT void _dos_getdrive(unsigned* drive) {
  std::lock_guard g(Mutex());
  if (drive) *drive = unsigned(CurrentDrive() - 'A' + 1);
}

WINAPI_EXPORT void _dos_setdrive(unsigned drive, unsigned* numdrives) {
  std::lock_guard g(Mutex());
  // A number out of range is ignored without an error; a caller finds out by asking for the
  // current drive.
  if (drive >= 1 && drive <= 26) SetCurrentDrive(char('A' + drive - 1));
  if (numdrives) {
    std::string letters = DriveLetters();
    // The count runs up to the last letter and is at least 5: with C: alone it is 5, with G: as
    // the last drive 7.
    char last = letters.empty() ? 'E' : std::max('E', letters.back());
    *numdrives = unsigned(last - 'A' + 1);
  }
}

WINAPI_EXPORT int _getdrive(void) {
  std::lock_guard g(Mutex());
  return CurrentDrive() - 'A' + 1;
}

WINAPI_EXPORT int _chdrive(int drive) {
  std::lock_guard g(Mutex());
  if (drive < 1 || drive > 26 || !SetCurrentDrive(char('A' + drive - 1))) {
    Fail(DOSERR_INVALID_DRIVE);
    errno = 13;
    return -1;
  }
  SetError(0);
  return 0;
}

// A name that already exists, file or folder, is refused with access denied.
WINAPI_EXPORT int _mkdir(const char* path) {
  std::lock_guard g(Mutex());
  Resolved r;
  if (int e = Resolve(path, r)) return Fail(e);
  if (r.exists) return Fail(DOSERR_ACCESS_DENIED);
  if (int e = faults::hook::Mutating(faults::Op::Create)) return Fail(e);
  if (::mkdir(r.host.c_str(), 0777) != 0) return Fail(FromHostErrno(errno));
  SetError(0);
  return 0;
}

WINAPI_EXPORT int _rmdir(const char* path) {
  std::lock_guard g(Mutex());
  Resolved r;
  if (int e = Resolve(path, r)) return Fail(e);
  if (!r.exists) return Fail(DOSERR_PATH_NOT_FOUND);
  if (!r.is_dir || r.is_root) return Fail(DOSERR_ACCESS_DENIED);
  Drive* d = FindDrive(r.path.drive);
  const auto& cwd = d->cwd;
  // The current directory of its drive (or a folder above it) stays.
  if (cwd.size() >= r.path.parts.size() && std::equal(r.path.parts.begin(), r.path.parts.end(), cwd.begin()))
    return Fail(DOSERR_CURRENT_DIRECTORY);
  if (int e = faults::hook::Mutating(faults::Op::Delete)) return Fail(e);
  // Any refusal by the host, such as a folder that isn't empty, is reported as access denied.
  if (::rmdir(r.host.c_str()) != 0) return Fail(DOSERR_ACCESS_DENIED);
  SetError(0);
  return 0;
}

WINAPI_EXPORT int _chdir(const char* path) {
  std::lock_guard g(Mutex());
  Resolved r;
  if (int e = Resolve(path, r)) return Fail(e);
  if (!r.exists || !r.is_dir) return Fail(DOSERR_PATH_NOT_FOUND);
  // Changes the directory of the named drive, which needn't be the current drive. The host process
  // keeps its own working directory.
  FindDrive(r.path.drive)->cwd = r.path.parts;
  SetError(0);
  return 0;
}

WINAPI_EXPORT char* _getdcwd(int drive, char* buf, int maxlen) {
  std::lock_guard g(Mutex());
  char letter = drive == 0 ? CurrentDrive() : char('A' + drive - 1);
  Drive* d = drive < 0 || drive > 26 ? nullptr : FindDrive(letter);
  if (!d) {
    Fail(DOSERR_INVALID_DRIVE);
    errno = 13;
    return nullptr;
  }
  Path p;
  p.drive = d->letter;
  p.parts = d->cwd;
  // A negative length counts as 0, so a caller's buffer is then refused as too small.
  return CopyOut(p.Dos(), buf, maxlen < 0 ? 0 : size_t(maxlen));
}

WINAPI_EXPORT char* _getcwd(char* buf, int maxlen) { return _getdcwd(0, buf, maxlen); }

// Moves a file or renames a folder on one drive, and refuses a target that exists. The target's
// folder may differ for a file.
WINAPI_EXPORT int DosRename(const char* oldname, const char* newname) {
  std::lock_guard g(Mutex());
  Resolved from, to;
  if (int e = Existing(oldname, from)) return Fail(e);
  Path tp;
  if (int e = Parse(newname, tp)) return Fail(e);
  if (tp.drive != from.path.drive) return Fail(DOSERR_NOT_SAME_DEVICE);
  if (int e = Lookup(tp, to)) return Fail(e);
  // Refusing the root here also protects the folder test below, whose parts.end() - 1 needs at
  // least one part.
  if (from.is_root || to.exists) return Fail(DOSERR_ACCESS_DENIED);
  // DOS moves files between folders, but a folder only within its parent.
  if (from.is_dir && std::vector(from.path.parts.begin(), from.path.parts.end() - 1) !=
                         std::vector(tp.parts.begin(), tp.parts.end() - 1))
    return Fail(DOSERR_ACCESS_DENIED);
  if (DosShareInstalled() && !from.is_dir && IsOpen(from.host)) return Fail(DOSERR_SHARING_VIOLATION);
  if (int e = faults::hook::Mutating(faults::Op::Rename)) return Fail(e);
  // Still checks for an existing target, in case one has appeared since the lookup above.
  if (RenameNoReplace(from.host, to.host) != 0) return Fail(FromHostErrno(errno));
  SetError(0);
  return 0;
}

WINAPI_EXPORT int DosRemove(const char* path) {
  std::lock_guard g(Mutex());
  Resolved r;
  if (int e = Existing(path, r)) return Fail(e);
  if (r.is_dir) return Fail(DOSERR_ACCESS_DENIED);
  // The host would delete the file regardless, since unlink looks at the folder's permissions, so
  // the DOS rule is enforced here.
  if (HostAttributes(r.host, false) & _A_RDONLY) return Fail(DOSERR_ACCESS_DENIED);
  if (DosShareInstalled() && IsOpen(r.host)) return Fail(DOSERR_SHARING_VIOLATION);
  if (int e = faults::hook::Mutating(faults::Op::Delete)) return Fail(e);
  if (::unlink(r.host.c_str()) != 0) return Fail(FromHostErrno(errno));
  SetError(0);
  return 0;
}

// Puts source in the place of target, which may or may not exist. The host's rename swaps the name
// in one step, so target is at no moment missing or half written.
WINAPI_EXPORT int DosReplaceFile(const char* source, const char* target) {
  std::lock_guard g(Mutex());
  Resolved from, to;
  if (int e = Existing(source, from)) return Fail(e);
  if (from.is_dir) return Fail(DOSERR_ACCESS_DENIED);
  Path tp;
  if (int e = Parse(target, tp)) return Fail(e);
  if (tp.drive != from.path.drive) return Fail(DOSERR_NOT_SAME_DEVICE);
  if (int e = Lookup(tp, to)) return Fail(e);
  if (to.exists && (to.is_dir || (HostAttributes(to.host, false) & _A_RDONLY))) return Fail(DOSERR_ACCESS_DENIED);
  if (DosShareInstalled() && (IsOpen(from.host) || (to.exists && IsOpen(to.host))))
    return Fail(DOSERR_SHARING_VIOLATION);
  // A file replacing itself is a success with nothing to do.
  if (from.host == to.host) {
    SetError(0);
    return 0;
  }
  if (int e = faults::hook::Mutating(faults::Op::Rename)) return Fail(e);
  if (::rename(from.host.c_str(), to.host.c_str()) != 0) return Fail(FromHostErrno(errno));
  SyncFolder(to.host);
  SetError(0);
  return 0;
}

WINAPI_EXPORT int _access(const char* path, int mode) {
  std::lock_guard g(Mutex());
  Resolved r;
  if (int e = Existing(path, r)) return Fail(e);
  // Bit 2 asks for write access; without it, existence is enough.
  if ((mode & 2) && (HostAttributes(r.host, r.is_dir) & _A_RDONLY)) return Fail(DOSERR_ACCESS_DENIED);
  SetError(0);
  return 0;
}

WINAPI_EXPORT char* _fullpath(char* buf, const char* path, size_t maxlen) {
  std::lock_guard g(Mutex());
  Path p;
  // A null or empty path means the current directory. The path is only parsed, so the file it
  // names needn't exist.
  int e = Parse(path && *path ? path : ".", p, true);
  if (e) {
    Fail(e);
    return nullptr;
  }
  return CopyOut(p.Dos(), buf, buf ? maxlen : std::max<size_t>(maxlen, _MAX_PATH));
}

// Works on the text alone, without the lock or the disk. "C:\DOS\EDIT.COM" splits into "C:",
// "\DOS\", "EDIT" and ".COM". A null output is skipped, and a part too long for its buffer is cut.
WINAPI_EXPORT void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  std::string_view p(path ? path : "");
  auto put = [](char* out, std::string_view v, size_t cap) {
    if (!out) return;
    size_t n = std::min(v.size(), cap - 1);
    // An absent part is a view with a null pointer, which must not reach memcpy.
    if (n) std::memcpy(out, v.data(), n);
    out[n] = 0;
  };
  std::string_view dv;
  if (p.size() >= 2 && p[1] == ':') {
    dv = p.substr(0, 2);
    p.remove_prefix(2);
  }
  size_t sep = p.find_last_of("\\/");
  std::string_view dirv = sep == std::string_view::npos ? std::string_view{} : p.substr(0, sep + 1);
  std::string_view name = sep == std::string_view::npos ? p : p.substr(sep + 1);
  // Searched in the last component alone, so a dot in a folder name doesn't start an extension.
  size_t dot = name.rfind('.');
  std::string_view fv = dot == std::string_view::npos ? name : name.substr(0, dot);
  std::string_view ev = dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
  put(drive, dv, _MAX_DRIVE);
  put(dir, dirv, _MAX_DIR);
  put(fname, fv, _MAX_FNAME);
  put(ext, ev, _MAX_EXT);
}

// Joins the parts and adds a colon, backslash or dot where one is missing. The result is built in
// r first, so path may overlap an input. It is cut to fit _MAX_PATH, the size path must have.
WINAPI_EXPORT void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
  if (!path) return;
  std::string r;
  if (drive && *drive) {
    r += drive[0];
    r += ':';
  }
  if (dir && *dir) {
    r += dir;
    if (r.back() != '\\' && r.back() != '/') r += '\\';
  }
  if (fname) r += fname;
  if (ext && *ext) {
    if (*ext != '.') r += '.';
    r += ext;
  }
  r = r.substr(0, _MAX_PATH - 1);
  std::memcpy(path, r.c_str(), r.size() + 1);
}

WINAPI_EXPORT UINT GetDriveType(int nDrive) {
  std::lock_guard g(Mutex());
  if (nDrive < 0 || nDrive > 25) return 0;
  Drive* d = FindDrive(char('A' + nDrive));
  // Zero stands for a drive that doesn't exist.
  return d ? d->type : 0;
}

WINAPI_EXPORT UINT DosCdromDriveCount(void) {
  std::lock_guard g(Mutex());
  UINT n = 0;
  for (char l : DriveLetters()) n += FindDrive(l)->cdrom ? 1 : 0;
  return n;
}

WINAPI_EXPORT BOOL DosIsCdromDrive(UINT nDrive) {
  std::lock_guard g(Mutex());
  Drive* d = nDrive > 25 ? nullptr : FindDrive(char('A' + nDrive));
  return d && d->cdrom;
}

// Makes up sector contents instead of reading a disk: sector 0 looks like a FAT16 boot sector,
// others come back as zeros. The buffer must hold cSectors times 512 bytes.
WINAPI_EXPORT UINT DosAbsoluteRead(int nDrive, DWORD dwSector, UINT cSectors, void* lpBuffer) {
  std::lock_guard g(Mutex());
  Drive* d = nDrive < 0 || nDrive > 25 ? nullptr : FindDrive(char('A' + nDrive));
  if (!d) return Result(DOSERR_INVALID_DRIVE);
  if (!lpBuffer) return Result(DOSERR_INVALID_PARAMETER);
  if (!d->ready) return Result(DOSERR_NOT_READY);
  if (d->cdrom || d->type == DRIVE_REMOTE) return Result(DOSERR_INVALID_FUNCTION);
  auto* out = static_cast<uint8_t*>(lpBuffer);
  std::memset(out, 0, size_t(cSectors) * 512);
  if (dwSector == 0 && cSectors > 0) {
    // A FAT boot sector: what a reader of the media byte and FAT count expects.
    static const uint8_t kJump[3] = {0xEB, 0x3C, 0x90};
    std::memcpy(out, kJump, 3);
    std::memcpy(out + 3, "TIVOR1.0", 8);
    // Words are stored low byte first: 0x00, 0x02 is 0x0200 = 512.
    out[11] = 0x00;  // 512 bytes a sector
    out[12] = 0x02;
    out[13] = 64;  // sectors a cluster
    out[14] = 1;   // reserved sectors
    out[16] = d->ramdisk ? 1 : 2;
    out[17] = 0x00;  // 512 root entries
    out[18] = 0x02;
    out[21] = d->type == DRIVE_REMOVABLE ? 0xF0 : 0xF8;
    out[38] = 0x29;
    std::string label = d->label.empty() ? "NO NAME" : d->label;
    // The label field is exactly 11 characters, padded with blanks or cut.
    label.resize(11, ' ');
    std::memcpy(out + 43, label.data(), 11);
    std::memcpy(out + 54, "FAT16   ", 8);
    out[510] = 0x55;
    out[511] = 0xAA;
  }
  return Result(0);
}

WINAPI_EXPORT UINT WNetGetConnection(LPSTR lpszLocalName, LPSTR lpszRemoteName, UINT* cbRemoteName) {
  std::lock_guard g(Mutex());
  if (!lpszLocalName || !lpszRemoteName || !cbRemoteName) return WN_BAD_POINTER;
  std::string_view local(lpszLocalName);
  if (local.size() != 2 || local[1] != ':') return WN_BAD_LOCALNAME;
  Drive* d = FindDrive(local[0]);
  if (!d) return WN_BAD_LOCALNAME;
  if (d->type != DRIVE_REMOTE || d->network.empty()) return WN_NOT_CONNECTED;
  // The size counts the closing zero. When it is too small, the size needed is handed back so the
  // caller can try again.
  if (d->network.size() + 1 > *cbRemoteName) {
    *cbRemoteName = UINT(d->network.size() + 1);
    return WN_MORE_DATA;
  }
  std::memcpy(lpszRemoteName, d->network.c_str(), d->network.size() + 1);
  return WN_SUCCESS;
}

// With uUnique non-zero this only builds the name, without looking at the disk. With zero it finds
// a free number, creates an empty file to reserve the name and returns the number; the file is the
// caller's to delete. Returns 0 on failure.
WINAPI_EXPORT int GetTempFileName(BYTE bDriveLetter, LPCSTR lpszPrefixString, UINT uUnique, LPSTR lpszTempFileName) {
  std::lock_guard g(Mutex());
  if (!lpszTempFileName) {
    Fail(DOSERR_INVALID_PARAMETER);
    return 0;
  }
  std::string dir = platform::config::Get("dos", "temp", "C:\\WINDOWS\\TEMP");
  if (bDriveLetter & TF_FORCEDRIVE) {
    // That drive (0: the current one): its temporary folder, or else its root.
    char letter = char(bDriveLetter & 0x7F);
    std::string want = Upper(std::string(1, letter ? letter : CurrentDrive())) + ":";
    // If the configured folder is on C: and D: is asked for, the result is D:\.
    if (Upper(dir.substr(0, 2)) != want) dir = want + "\\";
  }
  Resolved rd;
  if (Resolve(dir.c_str(), rd) != 0) {
    Fail(DOSERR_PATH_NOT_FOUND);
    return 0;
  }
  // _mkdir takes the same lock again, so Mutex() has to allow re-entry by one thread. Its result
  // isn't needed: if the folder is still missing, creating the file below fails.
  if (!rd.exists) _mkdir(dir.c_str());
  std::string prefix = Upper(std::string(lpszPrefixString ? lpszPrefixString : "")).substr(0, 3);
  std::string base = rd.path.Dos();
  if (base.back() != '\\') base += '\\';
  auto name = [&](unsigned n) {
    char tail[16];
    // Tilde, up to three prefix letters and four hex digits make at most 8 characters, which fits
    // an 8.3 name.
    std::snprintf(tail, sizeof tail, "%04X.TMP", n & 0xFFFF);
    return base + "~" + prefix + tail;
  };
  if (uUnique) {
    std::string s = name(uUnique);
    std::memcpy(lpszTempFileName, s.c_str(), s.size() + 1);
    SetError(0);
    return int(uUnique);
  }
  unsigned start = (platform::clock::Ticks() & 0xFFFF) | 1;
  for (unsigned i = 0; i < 0xFFFF; ++i) {
    // Runs through 1 to 65535 once and skips 0, which means failure. From a start of 65535 the
    // numbers are 65535, 1, 2 and so on.
    unsigned n = ((start + i - 1) % 0xFFFF) + 1;
    std::string s = name(n);
    Resolved r;
    if (Resolve(s.c_str(), r) != 0) break;
    if (r.exists) continue;
    HFILE h = HFILE_ERROR;
    if (CreateResolved(r, OF_READWRITE, 0, h) != 0) break;
    _lclose(h);
    std::memcpy(lpszTempFileName, s.c_str(), s.size() + 1);
    SetError(0);
    return int(n);
  }
  Fail(DOSERR_ACCESS_DENIED);
  return 0;
}

}  // extern "C"
