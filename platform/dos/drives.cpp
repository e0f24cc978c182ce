// The drive table, DOS path rules and the last DOS error.
#include <dirent.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <unordered_map>
#include <memory>

#include "core/config.h"
#include "dos/dos.h"
#include "win/dosfile.h"

namespace platform::dos {
namespace {

// Host extended attribute that keeps the DOS hidden, system and archive bits.
constexpr const char* kAttrName = "user.dos.attrib";

thread_local int t_error = 0;

struct Table {
  std::map<char, Drive> drives;
  char current = 'C';
};

std::unique_ptr<Table>& TablePtr() {
  static std::unique_ptr<Table> t;
  return t;
}

char Up(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string UpStr(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = Up(c);
  return r;
}

bool IsSep(char c) { return c == '\\' || c == '/'; }

std::string DriveKey(char letter, const char* what) {
  std::string dotted = std::string(1, letter) + "." + what;
  std::string v = config::Get("drive", dotted);
  if (v.empty()) v = config::Get("drive", std::string(1, letter) + "_" + what);
  return v;
}

bool MakeDirs(const std::string& p) {
  if (p.empty()) return false;
  std::string cur;
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    cur = p.substr(0, j);
    if (!cur.empty()) {
      struct stat st;
      if (::stat(cur.c_str(), &st) != 0) {
        if (::mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
      } else if (!S_ISDIR(st.st_mode)) {
        return false;
      }
    }
    i = j + 1;
  }
  return true;
}

std::string Canonical(const std::string& p) {
  char buf[PATH_MAX];
  if (!::realpath(p.c_str(), buf)) return {};
  return buf;
}

// The DOS names of a host folder, so that a lookup is a hash probe rather than a
// scan or a system call per name. Where the kernel reports the folder's changes
// (inotify, on local file systems) the index follows every create, delete and rename,
// ours and other programs' alike, and is never read again. Elsewhere it is trusted
// only while the folder's time stamp is unchanged and old enough that a change within
// the same clock tick cannot hide behind it.
enum class Kind : unsigned char { Unknown, File, Dir, Link };

struct Entry {
  std::string host;  // the name as the host has it
  Kind kind = Kind::Unknown;
  bool dup = false;  // another host name differs from it only in case
};

struct FolderIndex {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime {};
  bool racy = true;
  int wd = -1;                                   // the folder's watch; -1: validated by its time stamp
  std::unordered_map<std::string, Entry> names;  // upper case -> entry
};

constexpr int64_t kRacyNs = 20'000'000;
constexpr size_t kMaxFolders = 256;

std::unordered_map<std::string, FolderIndex>& Folders() {
  static std::unordered_map<std::string, FolderIndex> f;
  return f;
}

// The change queue of the indexed folders: one inotify descriptor for the process.
struct Watcher {
  int fd = -1;
  bool tried = false;
  std::unordered_map<int, std::string> dirs;  // watch -> folder
};

Watcher& W() {
  static Watcher w;
  return w;
}

// A child made by fork shares the parent's queue: it must not read its events.
bool g_forked = false;
// Off: every folder is validated by its time stamp (tests of that path).
bool g_watching = true;

void CloseWatcher() {
  Watcher& w = W();
  if (w.fd >= 0) ::close(w.fd);
  w = Watcher{};
}

int WatcherFd() {
  Watcher& w = W();
  if (g_forked) {
    g_forked = false;
    Folders().clear();
    CloseWatcher();
  }
  if (!w.tried) {
    w.tried = true;
    static bool registered = [] {
      ::pthread_atfork(nullptr, nullptr, [] { g_forked = true; });
      return true;
    }();
    (void)registered;
    w.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  }
  return w.fd;
}

// File systems whose changes, made by any program on this machine, the kernel reports.
bool ReportsChanges(const std::string& dir) {
  struct statfs fs;
  if (::statfs(dir.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0xF2F52010:  // f2fs
    case 0x794C7630:  // overlayfs
    case 0x2FC12FC1:  // zfs
    case 0x3153464A:  // jfs
    case 0x52654973:  // reiserfs
      return true;
    default:
      return false;
  }
}

void Forget(std::unordered_map<std::string, FolderIndex>::iterator it) {
  Watcher& w = W();
  if (it->second.wd >= 0 && w.fd >= 0) {
    w.dirs.erase(it->second.wd);
    ::inotify_rm_watch(w.fd, it->second.wd);
  }
  Folders().erase(it);
}

void ForgetAll() {
  auto& all = Folders();
  while (!all.empty()) Forget(all.begin());
}

// Forgets the index of a folder and of every folder below it.
void ForgetUnder(const std::string& dir) {
  auto& all = Folders();
  for (auto it = all.begin(); it != all.end();) {
    const std::string& k = it->first;
    bool under = k.size() >= dir.size() && k.compare(0, dir.size(), dir) == 0 &&
                 (k.size() == dir.size() || k[dir.size()] == '/');
    auto next = std::next(it);
    if (under) Forget(it);
    it = next;
  }
}

Kind KindOf(mode_t m) {
  if (S_ISLNK(m)) return Kind::Link;
  if (S_ISDIR(m)) return Kind::Dir;
  return Kind::File;
}

Kind KindOf(unsigned char d_type) {
  switch (d_type) {
    case DT_DIR:
      return Kind::Dir;
    case DT_REG:
      return Kind::File;
    case DT_LNK:
      return Kind::Link;
    default:
      return Kind::Unknown;
  }
}

void Add(FolderIndex& idx, std::string_view host, Kind kind) {
  std::string key = UpStr(host);
  auto [it, fresh] = idx.names.try_emplace(key);
  Entry& e = it->second;
  if (!fresh && e.host != host) {
    e.dup = true;
    // The canonical spelling wins, as an exact lookup would find it.
    if (host != key) return;
  }
  e.host = std::string(host);
  e.kind = kind;
}

// Brings one name of an indexed folder up to date with the host. False when the
// index can no longer be trusted.
bool Refresh(FolderIndex& idx, const std::string& dir, const std::string& name) {
  if (!IsDosName(name)) return true;
  struct stat st;
  if (::lstat((dir + "/" + name).c_str(), &st) == 0) {
    Add(idx, name, KindOf(st.st_mode));
    return true;
  }
  auto it = idx.names.find(UpStr(name));
  if (it == idx.names.end() || it->second.host != name) return true;
  // Another spelling of the same name may still be there: only a scan can tell.
  if (it->second.dup) return false;
  idx.names.erase(it);
  return true;
}

// Applies the changes the kernel reported since the last call.
void Drain() {
  Watcher& w = W();
  int fd = WatcherFd();
  if (fd < 0) return;
  alignas(struct inotify_event) char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + at);
      at += ssize_t(sizeof(struct inotify_event) + ev->len);
      if (ev->mask & IN_Q_OVERFLOW) {
        ForgetAll();
        continue;
      }
      auto d = w.dirs.find(ev->wd);
      if (d == w.dirs.end()) continue;
      std::string dir = d->second;
      auto& all = Folders();
      auto it = all.find(dir);
      if (it == all.end() || it->second.wd != ev->wd) continue;
      if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        ForgetUnder(dir);
        continue;
      }
      if (!ev->len) continue;
      std::string name(ev->name);
      // A folder that went or came: whatever was indexed below that path is stale.
      if (ev->mask & IN_ISDIR) ForgetUnder(dir + "/" + name);
      it = all.find(dir);
      if (it != all.end() && !Refresh(it->second, dir, name)) Forget(it);
    }
  }
}

bool Racy(const struct timespec& t) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return (int64_t(now.tv_sec) - t.tv_sec) * 1'000'000'000 + (now.tv_nsec - t.tv_nsec) < kRacyNs;
}

// The index of a host folder, or null when the folder cannot be read. The caller has
// drained the change queue.
const FolderIndex* IndexOf(const std::string& dir) {
  auto& all = Folders();
  auto it = all.find(dir);
  if (it != all.end() && it->second.wd >= 0) return &it->second;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (it != all.end()) Forget(it);
    return nullptr;
  }
  if (it != all.end() && !it->second.racy && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
      it->second.mtime.tv_sec == st.st_mtim.tv_sec && it->second.mtime.tv_nsec == st.st_mtim.tv_nsec)
    return &it->second;
  if (it != all.end()) Forget(it);
  if (all.size() >= kMaxFolders) ForgetAll();
  FolderIndex idx;
  idx.dev = st.st_dev;
  idx.ino = st.st_ino;
  idx.mtime = st.st_mtim;
  idx.racy = Racy(st.st_mtim);
  // The watch comes before the scan, so that no change falls between the two.
  Watcher& w = W();
  int fd = WatcherFd();
  if (fd >= 0 && g_watching && ReportsChanges(dir)) {
    int wd = ::inotify_add_watch(fd, dir.c_str(),
                                 IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                     IN_ONLYDIR | IN_EXCL_UNLINK);
    // A folder already watched under another path is left to its time stamp.
    if (wd >= 0 && !w.dirs.count(wd)) {
      idx.wd = wd;
      w.dirs[wd] = dir;
    }
  }
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    if (idx.wd >= 0) {
      w.dirs.erase(idx.wd);
      ::inotify_rm_watch(fd, idx.wd);
    }
    return nullptr;
  }
  while (dirent* e = ::readdir(d)) {
    std::string_view n(e->d_name);
    if (n == "." || n == ".." || !IsDosName(n)) continue;
    Add(idx, n, KindOf(e->d_type));
  }
  ::closedir(d);
  return &(all[dir] = std::move(idx));
}

// Finds an entry of a host folder whose name matches a canonical DOS name. The caller
// has drained the change queue.
bool FindEntry(const std::string& dir, const std::string& name, std::string& found, Kind* kind = nullptr) {
  if (kind) *kind = Kind::Unknown;
  auto& all = Folders();
  auto known = all.find(dir);
  // Where changes are reported a folder is indexed at its first use; elsewhere only a
  // name that is not there as written costs the scan.
  bool watchable = g_watching && WatcherFd() >= 0;
  if (known == all.end() ? !watchable : known->second.wd < 0) {
    struct stat st;
    std::string exact = dir + "/" + name;
    if (::lstat(exact.c_str(), &st) == 0) {
      found = name;
      return true;
    }
  }
  const FolderIndex* idx = IndexOf(dir);
  if (!idx) return false;
  auto it = idx->names.find(name);
  if (it == idx->names.end()) return false;
  found = it->second.host;
  if (kind && idx->wd >= 0) *kind = it->second.kind;
  return true;
}

bool Inside(const std::string& root, const std::string& p) {
  if (p.size() < root.size() || p.compare(0, root.size(), root) != 0) return false;
  return p.size() == root.size() || p[root.size()] == '/' || root == "/";
}

void EnsureFile(const std::string& p) {
  struct stat st;
  if (::stat(p.c_str(), &st) == 0) return;
  std::ofstream f(p, std::ios::binary);
}

Drive LoadDrive(char letter, const std::string& folder) {
  Drive d;
  d.letter = letter;
  std::string type = UpStr(DriveKey(letter, "type"));
  if (type == "REMOVABLE" || type == "FLOPPY")
    d.type = DRIVE_REMOVABLE;
  else if (type == "REMOTE" || type == "NETWORK")
    d.type = DRIVE_REMOTE;
  else if (type == "CDROM" || type == "CD-ROM")
    d.type = DRIVE_REMOTE;  // as CD-ROM drives report themselves
  else
    d.type = DRIVE_FIXED;
  d.cdrom = type == "CDROM" || type == "CD-ROM";
  d.ramdisk = type == "RAMDISK" || type == "RAM";
  d.label = UpStr(DriveKey(letter, "label")).substr(0, 11);
  d.network = DriveKey(letter, "network");
  std::string ready = DriveKey(letter, "ready");
  d.ready = ready.empty() || ready != "0";
  if (letter == 'C') MakeDirs(folder);
  d.root = Canonical(folder);
  if (d.root.empty()) {
    d.ready = false;
    d.root = folder;
  }
  return d;
}

Table& Tab() {
  auto& t = TablePtr();
  if (t) return *t;
  t = std::make_unique<Table>();
  std::string c = config::Get("drive", "C");
  if (c.empty()) c = config::DataHome() + "/C";
  t->drives['C'] = LoadDrive('C', c);
  for (const std::string& key : config::Keys("drive")) {
    if (key.size() != 1) continue;
    char l = Up(key[0]);
    if (l < 'A' || l > 'Z' || l == 'C') continue;
    std::string folder = config::Get("drive", key);
    if (!folder.empty()) t->drives[l] = LoadDrive(l, folder);
  }
  Drive& cd = t->drives['C'];
  if (cd.ready) {
    // Folders already there in another case are taken as they are.
    Drain();
    auto folder = [](const std::string& parent, const char* name) {
      std::string found;
      if (FindEntry(parent, name, found)) return parent + "/" + found;
      std::string made = parent + "/" + name;
      ::mkdir(made.c_str(), 0777);
      return made;
    };
    std::string win = folder(cd.root, "WINDOWS");
    folder(win, "SYSTEM");
    folder(cd.root, "TIVOR");
    std::string found;
    for (const char* ini : {"WIN.INI", "SYSTEM.INI"})
      if (!FindEntry(win, ini, found)) EnsureFile(win + "/" + ini);
  }
  return *t;
}

}  // namespace

std::recursive_mutex& Mutex() {
  static std::recursive_mutex m;
  return m;
}

void SetError(int dos_error) { t_error = dos_error; }
int LastError() { return t_error; }
int* ErrorSlot() { return &t_error; }

int ErrnoFor(int e) {
  switch (e) {
    case 0:
      return 0;
    case DOSERR_FILE_NOT_FOUND:
    case DOSERR_PATH_NOT_FOUND:
    case DOSERR_INVALID_DRIVE:
    case DOSERR_NO_MORE_FILES:
    case DOSERR_NOT_READY:
      return 2;  // ENOENT
    case DOSERR_TOO_MANY_OPEN_FILES:
      return 24;  // EMFILE
    case DOSERR_INVALID_HANDLE:
      return 9;  // EBADF
    case DOSERR_NOT_SAME_DEVICE:
      return 18;  // EXDEV
    case DOSERR_FILE_EXISTS:
      return 17;  // EEXIST
    case DOSERR_HANDLE_DISK_FULL:
      return 28;  // ENOSPC
    case DOSERR_LOCK_VIOLATION:
      return 36;  // EDEADLOCK
    case DOSERR_INVALID_PARAMETER:
    case DOSERR_NEGATIVE_SEEK:
    case DOSERR_INVALID_FUNCTION:
      return 22;  // EINVAL
    default:
      return 13;  // EACCES
  }
}

int Fail(int dos_error) {
  SetError(dos_error);
  errno = ErrnoFor(dos_error);
  return -1;
}

int FromHostErrno(int e) {
  switch (e) {
    case ENOENT:
      return DOSERR_FILE_NOT_FOUND;
    case ENOTDIR:
      return DOSERR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return DOSERR_TOO_MANY_OPEN_FILES;
    case EBADF:
      return DOSERR_INVALID_HANDLE;
    case EXDEV:
      return DOSERR_NOT_SAME_DEVICE;
    case EEXIST:
      return DOSERR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DOSERR_HANDLE_DISK_FULL;
    case EIO:
      return DOSERR_WRITE_FAULT;
    case EINVAL:
      return DOSERR_INVALID_PARAMETER;
    default:
      return DOSERR_ACCESS_DENIED;
  }
}

Drive* FindDrive(char letter) {
  std::lock_guard g(Mutex());
  Table& t = Tab();
  auto it = t.drives.find(Up(letter));
  return it == t.drives.end() ? nullptr : &it->second;
}

char CurrentDrive() { return Tab().current; }

bool SetCurrentDrive(char letter) {
  Drive* d = FindDrive(letter);
  if (!d) return false;
  Tab().current = d->letter;
  return true;
}

std::string DriveLetters() {
  std::string r;
  for (auto& [l, d] : Tab().drives) r += l;
  return r;
}

void SetFolderWatching(bool on) {
  std::lock_guard g(Mutex());
  ForgetAll();
  g_watching = on;
}

void ResetForTests() {
  std::lock_guard g(Mutex());
  CloseAll();
  ForgetCachedFiles();
  ForgetAll();
  g_watching = true;
  TablePtr().reset();
  t_error = 0;
}

std::string WindowsDir() { return "C:\\WINDOWS"; }
std::string SystemDir() { return "C:\\WINDOWS\\SYSTEM"; }

bool NormalizeName(std::string_view name, bool wild, std::string& out) {
  // Trailing dots and blanks do not belong to a DOS name ("readme." is README).
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  if (name.empty()) return false;
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || ext.find('.') != std::string_view::npos) return false;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || std::strchr("\"+,/:;<=>[\\]|", c)) return false;
    if ((c == '*' || c == '?') && !wild) return false;
  }
  out = UpStr(base.substr(0, 8));
  if (!ext.empty()) {
    out += '.';
    out += UpStr(ext.substr(0, 3));
  }
  return true;
}

bool IsDeviceName(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  std::string base = UpStr(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
  for (const char* d : kDevices)
    if (base == d) return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
         base[3] <= '9';
}

bool IsDosName(std::string_view n) {
  if (n.empty() || n.back() == '.' || n.back() == ' ') return false;
  if (IsDeviceName(n)) return false;
  std::string canon;
  if (!NormalizeName(n, false, canon)) return false;
  return canon.size() == n.size() && canon == UpStr(n);
}

std::string Path::Dos() const {
  std::string r(1, drive);
  r += ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) r += '\\';
    r += parts[i];
  }
  return r;
}

int Parse(const char* path, Path& out, bool wild_last) {
  std::lock_guard g(Mutex());
  if (!path || !*path) return DOSERR_PATH_NOT_FOUND;
  std::string_view p(path);
  Drive* d = nullptr;
  if (p.size() >= 2 && p[1] == ':') {
    char l = Up(p[0]);
    if (l < 'A' || l > 'Z') return DOSERR_INVALID_DRIVE;
    d = FindDrive(l);
    if (!d) return DOSERR_INVALID_DRIVE;
    p.remove_prefix(2);
  } else {
    d = FindDrive(CurrentDrive());
    if (!d) return DOSERR_INVALID_DRIVE;
  }
  if (!d->ready) return DOSERR_NOT_READY;
  out.drive = d->letter;
  out.parts.clear();
  if (p.empty() || !IsSep(p[0])) out.parts = d->cwd;
  size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && IsSep(p[i])) ++i;
    if (i >= p.size()) break;
    size_t j = i;
    while (j < p.size() && !IsSep(p[j])) ++j;
    std::string_view comp = p.substr(i, j - i);
    bool last = j >= p.size() || p.find_first_not_of("\\/", j) == std::string_view::npos;
    i = j;
    if (comp == ".") continue;
    if (comp == "..") {
      if (out.parts.empty()) return DOSERR_PATH_NOT_FOUND;  // never above the root
      out.parts.pop_back();
      continue;
    }
    std::string canon;
    if (!NormalizeName(comp, wild_last && last, canon)) return last ? DOSERR_FILE_NOT_FOUND : DOSERR_PATH_NOT_FOUND;
    // A device name is no file here, with any extension and in any folder.
    if (IsDeviceName(canon)) return last ? DOSERR_ACCESS_DENIED : DOSERR_PATH_NOT_FOUND;
    out.parts.push_back(std::move(canon));
  }
  if (out.Dos().size() >= _MAX_PATH) return DOSERR_PATH_NOT_FOUND;
  return 0;
}

int Lookup(const Path& path, Resolved& out) {
  std::lock_guard g(Mutex());
  Drive* d = FindDrive(path.drive);
  if (!d) return DOSERR_INVALID_DRIVE;
  if (!d->ready) return DOSERR_NOT_READY;
  out = Resolved{};
  out.path = path;
  std::string host = d->root;
  struct stat st;
  Drain();
  for (size_t i = 0; i < path.parts.size(); ++i) {
    bool last = i + 1 == path.parts.size();
    std::string found;
    Kind kind;
    if (!FindEntry(host, path.parts[i], found, &kind)) {
      if (!last) return DOSERR_PATH_NOT_FOUND;
      out.host = host + "/" + path.parts[i];
      return 0;
    }
    std::string next = host + "/" + found;
    // A watched folder knows what its entries are; links and the rest are asked.
    if (kind == Kind::File || kind == Kind::Dir) {
      st.st_mode = kind == Kind::Dir ? S_IFDIR : S_IFREG;
    } else if (::lstat(next.c_str(), &st) != 0) {
      return last ? DOSERR_FILE_NOT_FOUND : DOSERR_PATH_NOT_FOUND;
    }
    if (S_ISLNK(st.st_mode)) {
      std::string target = Canonical(next);
      // A dangling link or one that leads out of the drive is refused.
      if (target.empty() || !Inside(d->root, target)) return last ? DOSERR_ACCESS_DENIED : DOSERR_PATH_NOT_FOUND;
      next = target;
      if (::stat(next.c_str(), &st) != 0) return DOSERR_ACCESS_DENIED;
    }
    if (!last && !S_ISDIR(st.st_mode)) return DOSERR_PATH_NOT_FOUND;
    host = next;
    if (last) {
      out.exists = true;
      out.is_dir = S_ISDIR(st.st_mode);
    }
  }
  if (path.parts.empty()) {
    out.exists = out.is_dir = out.is_root = true;
  }
  out.host = host;
  return 0;
}

int Resolve(const char* path, Resolved& out) {
  Path p;
  if (int e = Parse(path, p)) return e;
  return Lookup(p, out);
}

unsigned HostAttributes(const std::string& host, bool is_dir) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return 0;
  unsigned a = 0;
  unsigned char kept = 0;
  ssize_t n = ::getxattr(host.c_str(), kAttrName, &kept, 1);
  if (n == 1)
    a = kept & (_A_HIDDEN | _A_SYSTEM | _A_ARCH);
  else if (!is_dir)
    a = _A_ARCH;
  if (!(st.st_mode & S_IWUSR)) a |= _A_RDONLY;
  if (is_dir) a |= _A_SUBDIR;
  return a;
}

int SetHostAttributes(const std::string& host, unsigned attrib) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return FromHostErrno(errno);
  bool is_dir = S_ISDIR(st.st_mode);
  unsigned char kept = static_cast<unsigned char>(attrib & (_A_HIDDEN | _A_SYSTEM | _A_ARCH));
  bool plain = is_dir ? kept == 0 : kept == _A_ARCH;
  mode_t mode = st.st_mode & 07777;
  mode_t want = (attrib & _A_RDONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  // A file must still be writable while its extended attribute is set.
  if (!(attrib & _A_RDONLY) && want != mode && ::chmod(host.c_str(), want) != 0) return FromHostErrno(errno);
  // Without extended attributes only read-only and archive survive.
  if (::setxattr(host.c_str(), kAttrName, &kept, 1, 0) != 0 && !plain) return DOSERR_ACCESS_DENIED;
  if ((attrib & _A_RDONLY) && want != mode && ::chmod(host.c_str(), want) != 0) return FromHostErrno(errno);
  return 0;
}

}  // namespace platform::dos
