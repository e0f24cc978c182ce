// DOS file handles: _lopen and friends, OpenFile, share modes and region locks.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/config.h"
#include "core/handles.h"
#include "dos/dos.h"
#include "dos/faults.h"
#include "dos/files.h"
#include "win/dosfile.h"

namespace platform::dos {
namespace {

// One open handle, which owns its descriptor: erasing it from the table closes the file. Copying
// is deleted because two copies would close the same descriptor twice. The device and inode pair
// says which file this is, whatever name it was opened by.
struct File {
  int fd = -1;
  std::string host;
  std::string dos;
  int access = 0;  // 0 read, 1 write, 2 both
  int share = 0;   // OF_SHARE_* value
  dev_t dev = 0;
  ino_t ino = 0;
  bool archived = false;  // the archive bit was set since the open
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (fd >= 0) ::close(fd);
  }
};

// A locked byte range, from off up to but not including off + len. The fields are 64 bits wide so
// that the sum of two DWORD values cannot wrap. Locks of all handles sit in one list, so a single
// scan finds those held by others.
struct Lock {
  dev_t dev;
  ino_t ino;
  HFILE owner;
  uint64_t off, len;
};

struct Files {
  // DOS keeps handles 0-4 for its standard devices.
  HandleTable<File> table{5, 254};
  std::vector<Lock> locks;
};

Files& F() {
  static Files f;
  return f;
}

// Gives null for a number out of range, HFILE_ERROR included, or for one not in the table. The
// pointer is good only until the handle is erased, so the exported calls hold Mutex() for as long
// as they use it.
File* Get(HFILE hf) {
  if (hf < 0 || hf > 0xFFFF) return nullptr;
  return F().table.Lookup(uintptr_t(hf));
}

// Tells whether a handle with sharing mode deny shuts out an open with this access. Access 2 both
// reads and writes, so either kind of denial stops it.
bool Denies(int deny, int access) {
  bool r = access != 1, w = access != 0;
  switch (deny) {
    case OF_SHARE_EXCLUSIVE:
      return true;
    case OF_SHARE_DENY_WRITE:
      return w;
    case OF_SHARE_DENY_READ:
      return r;
    default:
      return false;
  }
}

// Compatibility mode shares freely with itself; against the sharing modes a read-only
// open counts as deny-write and any other as exclusive.
int Effective(int share, int access) {
  if (share != OF_SHARE_COMPAT) return share;
  return access == 0 ? OF_SHARE_DENY_WRITE : OF_SHARE_EXCLUSIVE;
}

// Both sides must agree: neither handle's sharing mode may deny what the other does. For example,
// a compatibility read-only handle counts as deny-write, so a later deny-none open for reading
// passes and one for writing conflicts.
bool Conflicts(int a_access, int a_share, int b_access, int b_share) {
  if (a_share == OF_SHARE_COMPAT && b_share == OF_SHARE_COMPAT) return false;
  return Denies(Effective(a_share, a_access), b_access) || Denies(Effective(b_share, b_access), a_access);
}

// Identifies the file by device and inode, so two names for one file compare equal. When the file
// can't be found it returns false and leaves dev and ino unset, so they must not be read then.
bool SameFile(const std::string& host, dev_t& dev, ino_t& ino) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return false;
  dev = st.st_dev;
  ino = st.st_ino;
  return true;
}

// Compares a planned open with every handle already open on the same file. It must run before
// Insert, or the new handle would be checked against itself. A file that does not exist yet has
// nothing to conflict with.
int ShareCheck(const std::string& host, int access, int share) {
  if (!DosShareInstalled()) return 0;
  dev_t dev;
  ino_t ino;
  if (!SameFile(host, dev, ino)) return 0;
  int error = 0;
  F().table.ForEach([&](uint16_t, const File& f) {
    if (!error && f.dev == dev && f.ino == ino && Conflicts(f.access, f.share, access, share))
      error = DOSERR_SHARING_VIOLATION;
  });
  return error;
}

// A region locked by another handle refuses reads and writes.
int LockCheck(HFILE hf, const File& f, uint64_t pos, uint64_t n) {
  // Two ranges overlap when each starts before the other ends. With a lock on 100 to 109, a
  // 10-byte read at 105 is refused and one at 110 passes. A handle's own locks don't stop it.
  if (n == 0) return 0;
  for (const Lock& l : F().locks)
    if (l.dev == f.dev && l.ino == f.ino && l.owner != hf && pos < l.off + l.len && l.off < pos + n)
      return DOSERR_LOCK_VIOLATION;
  return 0;
}

// Clears only the list in memory. The kernel's copies of these locks belong to the open file
// description and go when its last descriptor is closed.
void DropLocks(HFILE hf) {
  auto& v = F().locks;
  for (size_t i = 0; i < v.size();)
    if (v[i].owner == hf)
      v.erase(v.begin() + long(i));
    else
      ++i;
}

// Takes over fd whether or not it succeeds: the File owns it from the first lines on. It leaves
// the DOS error set either way, and OpenResolved and CreateResolved read that error back when the
// table is full.
HFILE Insert(int fd, const Resolved& r, int access, int share) {
  auto f = std::make_unique<File>();
  f->fd = fd;
  f->host = r.host;
  f->dos = r.path.Dos();
  f->access = access;
  f->share = share;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    f->dev = st.st_dev;
    f->ino = st.st_ino;
  }
  uint16_t h = F().table.Insert(std::move(f));
  if (!h) {
    SetError(DOSERR_TOO_MANY_OPEN_FILES);
    return HFILE_ERROR;  // the unique_ptr closed the descriptor
  }
  SetError(0);
  return HFILE(h);
}

// On the virtual clock a file changed gets the clock's time, as the host's
// own clock would have stamped it.
void StampVirtual(int fd) {
  if (!platform::clock::IsVirtual() || fd < 0) return;
  struct timespec ts[2];
  // Entry 0 is the access time and entry 1 the modification time. Both get the clock's whole
  // second.
  ts[0].tv_sec = ts[1].tv_sec = platform::clock::Now();
  ts[0].tv_nsec = ts[1].tv_nsec = 0;
  ::futimens(fd, ts);
}

// DOS marks a changed file for the next backup.
void MarkChanged(File& f) {
  StampVirtual(f.fd);
  // The flag saves reading and writing the host attributes again on each further write through
  // this handle. The time stamp above is still renewed every time.
  if (f.archived) return;
  f.archived = true;
  unsigned a = HostAttributes(f.host, false);
  if (!(a & _A_ARCH)) SetHostAttributes(f.host, a | _A_ARCH);
}

int Flags(int access) { return access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR; }

// Seeking by 0 from the current place reports the file pointer without moving it. A failure is
// read as position 0.
uint64_t Pos(int fd) {
  off_t p = ::lseek(fd, 0, SEEK_CUR);
  return p < 0 ? 0 : uint64_t(p);
}

// Sets the DOS error and gives it back, for the calls that return the error number.
unsigned Refuse(int dos_error) {
  Fail(dos_error);
  return unsigned(dos_error);
}

// Shared body of _lwrite and _hwrite. The order is handle, parameters, access, region locks and
// then the fault hook, so a write refused by the earlier checks is not counted as a mutating
// operation.
long WriteImpl(HFILE hf, const char* buf, long cb) {
  std::lock_guard g(Mutex());
  File* f = Get(hf);
  if (!f) return Fail(DOSERR_INVALID_HANDLE);
  if (cb < 0 || (cb > 0 && !buf)) return Fail(DOSERR_INVALID_PARAMETER);
  if (f->access == 0) return Fail(DOSERR_ACCESS_DENIED);
  // The file pointer is only needed for a truncation or against region locks.
  const uint64_t pos = cb == 0 || !F().locks.empty() ? Pos(f->fd) : 0;
  if (cb == 0) {
    // A write of nothing sets the file's end at the file pointer.
    if (int e = faults::hook::Mutating(faults::Op::Write)) return Fail(e);
    // The new end may lie before or after the old one: with the pointer at 80, a 100-byte file is
    // cut to 80 bytes, and a 50-byte file grows to 80 with zeros.
    if (::ftruncate(f->fd, off_t(pos)) != 0) return Fail(FromHostErrno(errno));
    MarkChanged(*f);
    SetError(0);
    return 0;
  }
  // When no locks exist pos was left at 0, which does no harm because the check then has nothing
  // to compare.
  if (int e = LockCheck(hf, *f, pos, uint64_t(cb))) return Fail(e);
  size_t allowed = 0;
  if (int e = faults::hook::Write(size_t(cb), allowed)) return Fail(e);
  size_t done = 0;
  // A grant smaller than the request counts as a full disk from the start. With 1000 bytes asked
  // and 300 allowed, 300 are written, 300 is returned and the DOS error is 39.
  int error = allowed < size_t(cb) ? DOSERR_HANDLE_DISK_FULL : 0;
  while (done < allowed) {
    ssize_t n = ::write(f->fd, buf + done, allowed - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = FromHostErrno(errno);
      // Only an error before the first byte fails the call. Once bytes have reached the file the
      // caller has to learn how many, so the count is returned with the error set beside it.
      if (done == 0 && error != DOSERR_HANDLE_DISK_FULL) return Fail(error);
      break;
    }
    done += size_t(n);
  }
  if (done) MarkChanged(*f);
  // A full disk is a short count, not a failure, as DOS reports it.
  SetError(error);
  if (error) errno = ErrnoFor(error);
  return long(done);
}

// Shared body of _lread and _hread. It keeps reading until the request is filled or the file ends,
// so a short count means end of file. A host error part way through fails the whole call, although
// the file pointer has already moved.
long ReadImpl(HFILE hf, void* buf, long cb) {
  std::lock_guard g(Mutex());
  File* f = Get(hf);
  if (!f) return Fail(DOSERR_INVALID_HANDLE);
  if (cb < 0 || (cb > 0 && !buf)) return Fail(DOSERR_INVALID_PARAMETER);
  if (f->access == 1) return Fail(DOSERR_ACCESS_DENIED);
  if (!F().locks.empty())
    if (int e = LockCheck(hf, *f, Pos(f->fd), uint64_t(cb))) return Fail(e);
  long done = 0;
  char* p = static_cast<char*>(buf);
  while (done < cb) {
    ssize_t n = ::read(f->fd, p + done, size_t(cb - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(DOSERR_READ_FAULT);
    }
    if (n == 0) break;
    done += long(n);
  }
  SetError(0);
  return done;
}

}  // namespace

// Matches by file identity, so another name for an open file is found too. It does not take
// Mutex() itself.
bool IsOpen(const std::string& host) {
  dev_t dev;
  ino_t ino;
  if (!SameFile(host, dev, ino)) return false;
  bool open = false;
  F().table.ForEach([&](uint16_t, const File& f) { open = open || (f.dev == dev && f.ino == ino); });
  return open;
}

void CloseAll() {
  std::lock_guard g(Mutex());
  // The handles are collected first so that the table is not changed while ForEach walks it.
  std::vector<uint16_t> hs;
  F().table.ForEach([&](uint16_t h, const File&) { hs.push_back(h); });
  for (uint16_t h : hs) F().table.Erase(h);
  F().locks.clear();
}

// Opens a resolved host path below its drive's folder, following no link on the way:
// a folder swapped for a link after the lookup fails the open instead of leading out
// of the drive. Never blocks (a FIFO opens at once, and is then refused: only regular
// files are opened). The descriptor, or -1 with errno set.
int OpenBeneath(const Resolved& r, int flags, mode_t mode) {
  // The path must be the drive's root itself or go on with a slash after it. With a root of
  // /srv/c, the path /srv/cd/x shares the prefix but is refused.
  Drive* d = FindDrive(r.path.drive);
  if (!d || r.host.compare(0, d->root.size(), d->root) != 0 ||
      (r.host.size() > d->root.size() && r.host[d->root.size()] != '/')) {
    errno = EACCES;
    return -1;
  }
  std::string rel = r.host.substr(d->root.size());
  while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
  if (rel.empty()) {
    errno = EISDIR;
    return -1;
  }
  int root = ::open(d->root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return -1;
  // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOFOLLOW refuses a link as the last
  // part of the path. The fallback below uses the same flags for its final step.
  flags |= O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  open_how how{};
  how.flags = uint64_t(flags);
  // openat2 rejects a nonzero mode unless the flags create a file, so it is passed on only then.
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  int fd = int(::syscall(SYS_openat2, root, rel.c_str(), &how, sizeof how));
  if (fd < 0 && (errno == ENOSYS || errno == E2BIG)) {
    // No openat2: one folder at a time, none of them a link.
    int dir = ::dup(root);
    // Each folder is opened relative to the one before, so a rename higher up can't redirect the
    // walk. For a/b/c.txt, a and b are opened as folders and c.txt with the caller's flags. On
    // leaving the loop, dir is either the last folder, still to be closed, or -1 after a failed
    // step.
    size_t i = 0;
    fd = -1;
    while (dir >= 0) {
      size_t j = rel.find('/', i);
      std::string comp = rel.substr(i, j == std::string::npos ? std::string::npos : j - i);
      // With no RESOLVE_BENEATH here, a dot-dot part would climb above the root, so it is refused
      // by name.
      if (comp == ".." || comp == ".") {
        errno = EACCES;
        break;
      }
      if (j == std::string::npos) {
        fd = ::openat(dir, comp.c_str(), flags, mode);
        break;
      }
      int next = ::openat(dir, comp.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      ::close(dir);
      dir = next;
      i = j + 1;
    }
    int saved = errno;
    if (dir >= 0) ::close(dir);
    errno = saved;
  }
  // Closing the root may overwrite errno, which the caller needs to learn why the open failed.
  int saved = errno;
  ::close(root);
  errno = saved;
  if (fd < 0) {
    // A link or a way out of the drive is reported as plain access denied.
    if (errno == ELOOP || errno == EXDEV) errno = EACCES;
    return -1;
  }
  // The type is checked on the open descriptor, not on the path, so the file can't be exchanged
  // between the check and its use.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Opens an existing file and puts its handle in out, returning 0 or the DOS error. The injected
// fault comes before the existence test, so opens of missing files count towards FailNth as well.
int OpenResolved(const Resolved& r, int mode, HFILE& out) {
  // The low two bits are the access and bits 4 to 6 the sharing mode: 0x22 means read and write
  // with deny-write. An access of 3 or a sharing value above deny-none is invalid.
  int access = mode & 3, share = mode & 0x70;
  if (access == 3 || share > OF_SHARE_DENY_NONE) return DOSERR_INVALID_ACCESS;
  if (int e = faults::hook::Plain(faults::Op::Open)) return e;
  if (!r.exists) return DOSERR_FILE_NOT_FOUND;
  if (r.is_dir) return DOSERR_ACCESS_DENIED;
  if (access != 0 && (HostAttributes(r.host, false) & _A_RDONLY)) return DOSERR_ACCESS_DENIED;
  if (int e = ShareCheck(r.host, access, share)) return e;
  int fd = OpenBeneath(r, Flags(access), 0);
  // ENXIO is what a non-blocking open for writing gives on a FIFO that has no reader.
  if (fd < 0) return errno == ENXIO ? DOSERR_ACCESS_DENIED : FromHostErrno(errno);
  out = Insert(fd, r, access, share);
  return out == HFILE_ERROR ? LastError() : 0;
}

// Creates the file or empties an existing one. Everything that can refuse an existing file must
// come before OpenBeneath, because O_TRUNC destroys the contents as part of the open.
int CreateResolved(const Resolved& r, int mode, unsigned attrib, HFILE& out) {
  int access = mode & 3, share = mode & 0x70;
  if (access == 3 || share > OF_SHARE_DENY_NONE) return DOSERR_INVALID_ACCESS;
  if (r.is_dir || r.is_root) return DOSERR_ACCESS_DENIED;
  if (int e = faults::hook::Mutating(faults::Op::Create)) return e;
  if (r.exists) {
    if (HostAttributes(r.host, false) & _A_RDONLY) return DOSERR_ACCESS_DENIED;
    // Emptying the file is itself a write, so it is first checked as a read and write open in
    // compatibility mode. That conflicts with any handle opened in a sharing mode, and passes
    // beside compatibility handles. The second check covers the access and sharing the new handle
    // will have.
    if (int e = ShareCheck(r.host, 2, OF_SHARE_COMPAT)) return e;
    if (int e = ShareCheck(r.host, access, share)) return e;
  }
  // The descriptor is opened for reading and writing whatever access was asked for, as truncating
  // needs write access.
  int fd = OpenBeneath(r, O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return errno == ENXIO ? DOSERR_ACCESS_DENIED : FromHostErrno(errno);
  StampVirtual(fd);
  // Only these three bits are taken from the caller; others are dropped. A new file with none of
  // them set gets no attribute call, while an existing one has its old attributes replaced.
  unsigned keep = attrib & (_A_RDONLY | _A_HIDDEN | _A_SYSTEM);
  if (keep || r.exists) SetHostAttributes(r.host, keep | _A_ARCH);
  if (access != 2) {
    // The file is made; the handle gets the access that was asked for.
    int fd2 = OpenBeneath(r, Flags(access), 0);
    ::close(fd);
    if (fd2 < 0) return FromHostErrno(errno);
    fd = fd2;
  }
  out = Insert(fd, r, access, share);
  return out == HFILE_ERROR ? LastError() : 0;
}

// Serves a block of memory as a read-only file handle. The data is copied into an anonymous file,
// so the caller may free its block afterwards, and that file vanishes when the handle is closed. A
// size of 0 gives an empty file.
HFILE OpenMemoryFile(const void* data, size_t size, const char* name) {
  int fd = int(::syscall(SYS_memfd_create, name ? name : "memory", 1U /* MFD_CLOEXEC */));
  if (fd < 0) {
    SetError(FromHostErrno(errno));
    return HFILE_ERROR;
  }
  const char* p = static_cast<const char*>(data);
  for (size_t done = 0; done < size;) {
    ssize_t n = ::write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      SetError(DOSERR_ACCESS_DENIED);
      return HFILE_ERROR;
    }
    done += size_t(n);
  }
  // The handle reads only: a fresh descriptor of the same file, read-only.
  char self[64];
  snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  // Duplicating the descriptor would not do: it would share the write access and a file pointer
  // standing at the end of the data. Opening it anew starts at 0.
  int ro = ::open(self, O_RDONLY | O_CLOEXEC);
  ::close(fd);
  if (ro < 0) {
    SetError(FromHostErrno(errno));
    return HFILE_ERROR;
  }
  Resolved r;
  r.exists = true;
  return Insert(ro, r, 0, OF_SHARE_DENY_NONE);
}

// The descriptor still belongs to the handle: the caller must not close it, and it is gone once
// the handle is closed.
int HostFd(HFILE hf) {
  File* f = Get(hf);
  return f ? f->fd : -1;
}

}  // namespace platform::dos

using namespace platform::dos;
namespace faults = platform::faults;

extern "C" {

WINAPI_EXPORT int PlatformDosError(void) { return LastError(); }

WINAPI_EXPORT int* PlatformDosErrnoPtr(void) { return ErrorSlot(); }

// Sharing is on unless the setting is 0. Turned off, ShareCheck lets every open pass and the
// region lock calls fail with DOSERR_INVALID_FUNCTION.
WINAPI_EXPORT BOOL DosShareInstalled(void) { return platform::config::GetInt("dos", "share", 1) != 0; }

WINAPI_EXPORT HFILE _lopen(LPCSTR lpszFileName, int fnOpenMode) {
  std::lock_guard g(Mutex());
  Resolved r;
  if (int e = Resolve(lpszFileName, r)) return Fail(e);
  HFILE h = HFILE_ERROR;
  if (int e = OpenResolved(r, fnOpenMode, h)) return Fail(e);
  return h;
}

// The new handle is for reading and writing in compatibility mode, as OF_READWRITE carries no
// sharing bits.
WINAPI_EXPORT HFILE _lcreat(LPCSTR lpszFileName, int fnAttribute) {
  std::lock_guard g(Mutex());
  Resolved r;
  if (int e = Resolve(lpszFileName, r)) return Fail(e);
  HFILE h = HFILE_ERROR;
  if (int e = CreateResolved(r, OF_READWRITE, unsigned(fnAttribute), h)) return Fail(e);
  return h;
}

// The result is unsigned, so failure shows as HFILE_ERROR converted to UINT, the largest value.
// Callers must compare with that and can't test for a negative number.
WINAPI_EXPORT UINT _lread(HFILE hf, void* lpvBuffer, UINT cbBuffer) {
  long n = ReadImpl(hf, lpvBuffer, long(cbBuffer));
  return n < 0 ? UINT(HFILE_ERROR) : UINT(n);
}

WINAPI_EXPORT UINT _lwrite(HFILE hf, LPCSTR lpvBuffer, UINT cbBuffer) {
  long n = WriteImpl(hf, lpvBuffer, long(cbBuffer));
  return n < 0 ? UINT(HFILE_ERROR) : UINT(n);
}

WINAPI_EXPORT long _hread(HFILE hf, void* lpvBuffer, long cbBuffer) { return ReadImpl(hf, lpvBuffer, cbBuffer); }

WINAPI_EXPORT long _hwrite(HFILE hf, LPCSTR lpvBuffer, long cbBuffer) { return WriteImpl(hf, lpvBuffer, cbBuffer); }

// Works out the target and checks it before moving, so a seek refused for its range leaves the
// file pointer where it was. In a 100-byte file, -20 from the end gives 80, and -120 gives -20,
// which is refused. A target past the end is allowed and does not grow the file.
WINAPI_EXPORT LONG _llseek(HFILE hf, LONG lOffset, int nOrigin) {
  std::lock_guard g(Mutex());
  File* f = Get(hf);
  if (!f) return Fail(DOSERR_INVALID_HANDLE);
  int whence = nOrigin == 0 ? SEEK_SET : nOrigin == 1 ? SEEK_CUR : nOrigin == 2 ? SEEK_END : -1;
  if (whence < 0) return Fail(DOSERR_INVALID_FUNCTION);
  off_t base = 0;
  if (whence == SEEK_CUR) {
    base = ::lseek(f->fd, 0, SEEK_CUR);
  } else if (whence == SEEK_END) {
    struct stat st;
    base = ::fstat(f->fd, &st) == 0 ? st.st_size : 0;
  }
  int64_t target = int64_t(base) + lOffset;
  if (target < 0 || target > INT32_MAX) return Fail(DOSERR_NEGATIVE_SEEK);
  if (::lseek(f->fd, off_t(target), SEEK_SET) < 0) return Fail(DOSERR_SEEK);
  SetError(0);
  return LONG(target);
}

WINAPI_EXPORT HFILE _lclose(HFILE hf) {
  std::lock_guard g(Mutex());
  if (!Get(hf)) return Fail(DOSERR_INVALID_HANDLE);
  int e = faults::hook::Plain(faults::Op::Close);
  // Locks are found by handle number, and numbers can be used again. An entry left behind would
  // pass to the next file given this number. An injected close error is reported only after this
  // clean-up.
  DropLocks(hf);
  F().table.Erase(uintptr_t(hf));
  if (e) return Fail(e);
  SetError(0);
  return 0;
}

// Fills in the OFSTRUCT and then parses, deletes, creates, tests or opens according to the mode
// bits. The result is a handle only for a real open or create: OF_PARSE gives 0, and OF_DELETE and
// OF_EXIST give 1.
WINAPI_EXPORT HFILE OpenFile(LPCSTR lpszFileName, OFSTRUCT* of, UINT fuMode) {
  std::lock_guard g(Mutex());
  if (!of) return Fail(DOSERR_INVALID_PARAMETER);
  // The name is copied before anything in the structure is written, since OF_REOPEN reads it from
  // there. The bounded length covers a path field with no terminator.
  std::string name = (fuMode & OF_REOPEN) ? std::string(of->szPathName, strnlen(of->szPathName, OFS_MAXPATHNAME))
                                          : std::string(lpszFileName ? lpszFileName : "");
  of->cBytes = BYTE(sizeof(OFSTRUCT));
  of->fFixedDisk = 0;
  auto fail = [&](int e) {
    of->nErrCode = UINT(e);
    Fail(e);
    return HFILE_ERROR;
  };
  Path p;
  if (int e = Parse(name.c_str(), p)) return fail(e);
  std::string dos = p.Dos();
  // The path and its closing zero must fit the structure's field, hence the refusal already at
  // equal length.
  if (dos.size() >= OFS_MAXPATHNAME) return fail(DOSERR_PATH_NOT_FOUND);
  if (fuMode & OF_PARSE) {
    std::memcpy(of->szPathName, dos.c_str(), dos.size() + 1);
    if (Drive* d = FindDrive(p.drive)) of->fFixedDisk = d->type == DRIVE_FIXED;
    of->nErrCode = 0;
    SetError(0);
    return 0;
  }
  Resolved r;
  int e = Lookup(p, r);
  // A bare name that is not here is looked for in the Windows and system folders.
  bool bare = name.find_first_of(":\\/") == std::string::npos;
  if (bare && !(fuMode & OF_CREATE) && (e || !r.exists)) {
    // The first hit replaces the result, Windows folder before system folder, and also decides
    // what OF_DELETE removes. With no hit the first lookup stands, and a missing file is then
    // reported by the open or delete.
    for (const std::string& dir : {WindowsDir(), SystemDir()}) {
      Resolved alt;
      Path ap;
      if (Parse((dir + "\\" + name).c_str(), ap) == 0 && Lookup(ap, alt) == 0 && alt.exists && !alt.is_dir) {
        r = alt;
        e = 0;
        break;
      }
    }
  }
  if (e) return fail(e);
  std::string full = r.path.Dos();
  std::memcpy(of->szPathName, full.c_str(), full.size() + 1);
  if (Drive* d = FindDrive(r.path.drive)) of->fFixedDisk = d->type == DRIVE_FIXED;
  of->nErrCode = 0;
  if (fuMode & OF_DELETE) {
    if (DosRemove(full.c_str()) != 0) return fail(LastError());
    return 1;
  }
  HFILE h = HFILE_ERROR;
  // Keeps the access bits (0x03) and the sharing bits (0x70) and drops the command bits, which the
  // called functions don't expect.
  int mode = fuMode & 0x73;
  if (fuMode & OF_CREATE)
    e = CreateResolved(r, mode, 0, h);
  else
    e = OpenResolved(r, mode, h);
  if (e) return fail(e);
  if (fuMode & OF_EXIST) {
    // This takes Mutex() again while it is already held here, so that mutex has to stay recursive.
    // The close also counts as a Close for the fault rules.
    _lclose(h);
    SetError(0);
    return 1;
  }
  return h;
}

WINAPI_EXPORT long _filelength(int handle) {
  std::lock_guard g(Mutex());
  File* f = Get(handle);
  if (!f) return Fail(DOSERR_INVALID_HANDLE);
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return Fail(FromHostErrno(errno));
  SetError(0);
  // Sizes past the signed 32-bit range are reported as the largest value in it.
  return st.st_size > INT32_MAX ? INT32_MAX : long(st.st_size);
}

WINAPI_EXPORT int _chsize(int handle, long size) {
  std::lock_guard g(Mutex());
  File* f = Get(handle);
  if (!f) return Fail(DOSERR_INVALID_HANDLE);
  if (size < 0) return Fail(DOSERR_INVALID_PARAMETER);
  if (f->access == 0) return Fail(DOSERR_ACCESS_DENIED);
  if (int e = faults::hook::Mutating(faults::Op::Write)) return Fail(e);
  struct stat st;
  if (::fstat(f->fd, &st) == 0 && size > st.st_size) {
    // A growth that does not fit is refused whole, not cut short as a write would be: from 100 to
    // 500 bytes with 300 left, the 400 needed are too many and the file stays as it is. With no
    // injected limit the space is SIZE_MAX and the test passes.
    size_t left = faults::hook::SpaceLeft();
    if (uint64_t(size - st.st_size) > left) return Fail(DOSERR_HANDLE_DISK_FULL);
  }
  if (::ftruncate(f->fd, off_t(size)) != 0) return Fail(FromHostErrno(errno));
  SetError(0);
  return 0;
}

WINAPI_EXPORT int _commit(int handle) {
  std::lock_guard g(Mutex());
  File* f = Get(handle);
  if (!f) return Fail(DOSERR_INVALID_HANDLE);
  // Counts as a step towards the crash point, but no FailNth rule can pick it out.
  if (int e = faults::hook::Mutating(faults::Op::Any)) return Fail(e);
  if (::fsync(f->fd) != 0) return Fail(FromHostErrno(errno));
  SetError(0);
  return 0;
}

// Returns the DOS error number itself, not -1, as do _dos_setftime and the region calls. The two
// results are written only on success.
WINAPI_EXPORT unsigned _dos_getftime(int handle, unsigned* date, unsigned* time) {
  std::lock_guard g(Mutex());
  File* f = Get(handle);
  if (!f) return Refuse(DOSERR_INVALID_HANDLE);
  if (!date || !time) return Refuse(DOSERR_INVALID_PARAMETER);
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return Refuse(FromHostErrno(errno));
  uint16_t d, t;
  PackDosTime(st.st_mtime, d, t);
  *date = d;
  *time = t;
  SetError(0);
  return 0;
}

WINAPI_EXPORT unsigned _dos_setftime(int handle, unsigned date, unsigned time) {
  std::lock_guard g(Mutex());
  File* f = Get(handle);
  if (!f) return Refuse(DOSERR_INVALID_HANDLE);
  time_t when;
  // An invalid date is refused before the hook, so it does not count as a mutating operation.
  if (!UnpackDosTime(uint16_t(date), uint16_t(time), when)) return Refuse(DOSERR_INVALID_PARAMETER);
  if (int e = faults::hook::Mutating(faults::Op::Any)) return Refuse(e);
  struct timespec ts[2];
  // The access time is set along with the modification time. A later write stamps the file again,
  // so callers should set the time after their last write.
  ts[0].tv_sec = ts[1].tv_sec = when;
  ts[0].tv_nsec = ts[1].tv_nsec = 0;
  if (::futimens(f->fd, ts) != 0) return Refuse(FromHostErrno(errno));
  SetError(0);
  return 0;
}

namespace {

// What both region calls check first; 0 when the call may go on.
unsigned RegionCallRefused(const File* f) {
  if (!f) return Refuse(DOSERR_INVALID_HANDLE);
  if (!DosShareInstalled()) return Refuse(DOSERR_INVALID_FUNCTION);
  return 0;
}

}  // namespace

// Records the lock in the list, which LockCheck consults, and asks the kernel for it too. Any
// overlap on the same file is refused, even with a lock of the same handle. A length of 0 succeeds
// and locks nothing.
WINAPI_EXPORT unsigned DosLockRegion(HFILE hf, DWORD offset, DWORD length) {
  std::lock_guard g(Mutex());
  File* f = Get(hf);
  if (unsigned e = RegionCallRefused(f)) return e;
  if (length == 0) {
    SetError(0);
    return 0;
  }
  uint64_t off = offset, len = length;
  for (const Lock& l : F().locks) {
    if (l.dev == f->dev && l.ino == f->ino && off < l.off + l.len && l.off < off + len)
      return Refuse(DOSERR_LOCK_VIOLATION);
  }
  // Other processes see the lock as well.
  struct flock fl {};
  // The kernel grants a write lock only on a descriptor open for writing, so a read-only handle
  // asks for a read lock.
  fl.l_type = f->access == 0 ? F_RDLCK : F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(off);
  fl.l_len = off_t(len);
  // The lock belongs to the open file description and not to the process, so closing another
  // handle on the same file does not release it. Only a refusal because of someone else's lock
  // stops the call; on other errors the lock still holds within this program.
  if (::fcntl(f->fd, F_OFD_SETLK, &fl) != 0 && (errno == EAGAIN || errno == EACCES))
    return Refuse(DOSERR_LOCK_VIOLATION);
  F().locks.push_back({f->dev, f->ino, hf, off, len});
  SetError(0);
  return 0;
}

WINAPI_EXPORT unsigned DosUnlockRegion(HFILE hf, DWORD offset, DWORD length) {
  std::lock_guard g(Mutex());
  File* f = Get(hf);
  if (unsigned e = RegionCallRefused(f)) return e;
  if (length == 0) {
    SetError(0);
    return 0;
  }
  auto& v = F().locks;
  for (size_t i = 0; i < v.size(); ++i) {
    // The range must match a lock of this handle exactly. After locking 100 bytes at 0, unlocking
    // 50 bytes at 0 is refused and the lock stays.
    if (v[i].owner == hf && v[i].off == offset && v[i].len == length) {
      struct flock fl {};
      fl.l_type = F_UNLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = off_t(offset);
      fl.l_len = off_t(length);
      ::fcntl(f->fd, F_OFD_SETLK, &fl);
      v.erase(v.begin() + long(i));
      SetError(0);
      return 0;
    }
  }
  return Refuse(DOSERR_LOCK_VIOLATION);
}

// Locks or unlocks nbytes from the file pointer. The position is read once, so all retries ask for
// the same range even if the pointer moves meanwhile.
WINAPI_EXPORT int _locking(int handle, int mode, long nbytes) {
  LONG pos;
  {
    std::lock_guard g(Mutex());
    if (!Get(handle)) return Fail(DOSERR_INVALID_HANDLE);
    if (nbytes < 0 || mode < LK_UNLCK || mode > LK_NBRLCK) return Fail(DOSERR_INVALID_PARAMETER);
    pos = LONG(::lseek(HostFd(handle), 0, SEEK_CUR));
  }
  if (mode == LK_UNLCK) return DosUnlockRegion(handle, DWORD(pos), DWORD(nbytes)) ? -1 : 0;
  bool wait = mode == LK_LOCK || mode == LK_RLCK;
  // Waiting modes make ten tries with nine one-second pauses between them; the others give up at
  // the first refusal. Mutex() is not held during the pause, so another thread can release the
  // region.
  for (int attempt = 0;; ++attempt) {
    unsigned e = DosLockRegion(handle, DWORD(pos), DWORD(nbytes));
    if (e == 0) return 0;
    if (e != DOSERR_LOCK_VIOLATION || !wait || attempt == 9) {
      Fail(int(e));
      errno = wait ? 36 : 13;  // EDEADLOCK after the retries, EACCES at once
      return -1;
    }
    // On the virtual clock the pause only moves the clock on, so the retries take no real time.
    if (platform::clock::IsVirtual())
      platform::clock::Advance(1000);
    else
      std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

}  // extern "C"
