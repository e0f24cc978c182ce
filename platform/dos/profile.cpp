// Profile (INI) files: parsed once, cached by host path, replaced whole on write.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/faults.h"
#include "win/dosfile.h"
#include "win/profile.h"

namespace platform::dos {
namespace {

struct Line {
  enum Kind { Other, Section, Key } kind = Other;
  std::string text;   // the line as it stands in the file
  std::string name;   // section or key, trimmed
  std::string value;  // trimmed value of a key
};

struct Stamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime {};
  bool operator==(const Stamp& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

struct Ini {
  Stamp stamp;
  // Changed too close to the read for the time stamp to tell a later change apart.
  bool racy = true;
  // Longer than kMaxIniBytes: only the first part was read, and writes are refused.
  bool cut = false;
  std::vector<Line> lines;
};

// The most of a profile file read: a larger one is not the settings file it claims to be.
constexpr size_t kMaxIniBytes = 1 << 20;

// A file time within this of the read may hide a change made in the same tick.
constexpr int64_t kRacyNs = 100'000'000;

bool IsRacy(const Stamp& s) {
  if (!s.exists) return false;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  int64_t age = (int64_t(now.tv_sec) - s.mtime.tv_sec) * 1'000'000'000 + (now.tv_nsec - s.mtime.tv_nsec);
  return age < kRacyNs;
}

std::map<std::string, Ini>& Cache() {
  static std::map<std::string, Ini> c;
  return c;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

char Up(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Up(a[i]) != Up(b[i])) return false;
  return true;
}

Line ParseLine(std::string text) {
  Line l;
  std::string t = Trim(text);
  if (!t.empty() && t[0] == '[') {
    size_t close = t.find(']');
    l.kind = Line::Section;
    l.name = Trim(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
  } else if (!t.empty() && t[0] != ';') {
    size_t eq = t.find('=');
    if (eq != std::string::npos) {
      l.name = Trim(std::string_view(t).substr(0, eq));
      l.value = Trim(std::string_view(t).substr(eq + 1));
      if (!l.name.empty()) l.kind = Line::Key;
    }
  }
  l.text = std::move(text);
  return l;
}

std::vector<Line> Parse(const std::string& data) {
  std::vector<Line> lines;
  size_t i = 0;
  while (i < data.size()) {
    size_t j = data.find('\n', i);
    size_t end = j == std::string::npos ? data.size() : j;
    size_t cut = end > i && data[end - 1] == '\r' ? end - 1 : end;
    std::string text = data.substr(i, cut - i);
    // A DOS end-of-file mark ends the text.
    if (size_t z = text.find('\x1a'); z != std::string::npos) {
      text.resize(z);
      if (!text.empty()) lines.push_back(ParseLine(std::move(text)));
      break;
    }
    lines.push_back(ParseLine(std::move(text)));
    i = j == std::string::npos ? data.size() : j + 1;
  }
  return lines;
}

Stamp StampOf(const std::string& host) {
  Stamp s;
  struct stat st;
  if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime = st.st_mtim;
  return s;
}

// Reads at most kMaxIniBytes; cut tells whether the file held more.
bool ReadHost(const std::string& host, std::string& out, bool& cut) {
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  out.clear();
  cut = false;
  char buf[8192];
  for (;;) {
    size_t want = std::min(sizeof buf, kMaxIniBytes + 1 - out.size());
    ssize_t n = ::read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, size_t(n));
    if (out.size() > kMaxIniBytes) {
      out.resize(kMaxIniBytes);
      cut = true;
      break;
    }
  }
  ::close(fd);
  return true;
}

// The host path of a profile file name. 0 or the DOS error.
int HostPath(const char* file, Resolved& r) {
  if (!file || !*file) return DOSERR_FILE_NOT_FOUND;
  std::string name(file);
  if (name.find_first_of(":\\/") == std::string::npos) name = WindowsDir() + "\\" + name;
  if (int e = Resolve(name.c_str(), r)) return e;
  if (r.is_dir) return DOSERR_ACCESS_DENIED;
  return 0;
}

// The parsed file (empty when missing or unreadable), read again when it changed.
const Ini* Load(const char* file, Resolved& r) {
  if (HostPath(file, r)) return nullptr;
  Stamp now = StampOf(r.host);
  auto& cache = Cache();
  auto it = cache.find(r.host);
  if (it != cache.end() && it->second.stamp == now && !it->second.racy) return &it->second;
  Ini ini;
  ini.stamp = now;
  ini.racy = IsRacy(now);
  std::string data;
  if (now.exists && ReadHost(r.host, data, ini.cut)) {
    if (ini.cut)
      std::fprintf(stderr, "tivor: %s is larger than %zu bytes: only its start is read, and it is not written\n",
                   r.path.Dos().c_str(), kMaxIniBytes);
    ini.lines = Parse(data);
  }
  return &(cache[r.host] = std::move(ini));
}

size_t FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == Line::Section && Same(lines[i].name, section)) return i;
  return std::string::npos;
}

size_t SectionEnd(const std::vector<Line>& lines, size_t start) {
  size_t i = start + 1;
  while (i < lines.size() && lines[i].kind != Line::Section) ++i;
  return i;
}

size_t FindKey(const std::vector<Line>& lines, size_t sec, std::string_view key) {
  size_t end = SectionEnd(lines, sec);
  for (size_t i = sec + 1; i < end; ++i)
    if (lines[i].kind == Line::Key && Same(lines[i].name, key)) return i;
  return std::string::npos;
}

std::string Unquote(const std::string& v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

std::optional<std::string> Lookup(const char* section, const char* key, const char* file) {
  Resolved r;
  const Ini* ini = Load(file, r);
  if (!ini) return std::nullopt;
  size_t sec = FindSection(ini->lines, Trim(section));
  if (sec == std::string::npos) return std::nullopt;
  size_t k = FindKey(ini->lines, sec, Trim(key));
  if (k == std::string::npos) return std::nullopt;
  return Unquote(ini->lines[k].value);
}

int CopyValue(const std::string& v, char* buf, int size) {
  size_t n = std::min(v.size(), size_t(size - 1));
  std::memcpy(buf, v.data(), n);
  buf[n] = 0;
  return int(n);
}

// Names, each with its NUL, then one more NUL; cut to fit as Windows cuts it.
int CopyList(const std::vector<std::string>& names, char* buf, int size) {
  std::string all;
  for (const auto& n : names) {
    all += n;
    all += '\0';
  }
  if (all.size() + 1 <= size_t(size)) {
    std::memcpy(buf, all.data(), all.size());
    buf[all.size()] = 0;
    if (all.empty() && size >= 2) buf[1] = 0;
    return int(all.size());
  }
  if (size < 2) {
    buf[0] = 0;
    return 0;
  }
  std::memcpy(buf, all.data(), size_t(size - 2));
  buf[size - 2] = 0;
  buf[size - 1] = 0;
  return size - 2;
}

std::string Serialize(const std::vector<Line>& lines) {
  std::string out;
  for (const auto& l : lines) {
    out += l.text;
    out += "\r\n";
  }
  return out;
}

// Writes data as the new content of host: a temporary file beside it, flushed, then
// renamed over it. Any failure leaves the old file as it was. 0 or the DOS error.
int ReplaceHost(const std::string& host, const std::string& data) {
  size_t slash = host.rfind('/');
  std::string dir = host.substr(0, slash);
  // Not a DOS name, so DOS listings never show a leftover.
  // Named for this process and write: writers elsewhere never share it.
  static std::atomic<unsigned> serial{0};
  std::string tmp =
      dir + "/." + host.substr(slash + 1) + "." + std::to_string(::getpid()) + "." + std::to_string(++serial) + ".tmp";
  struct stat old {};
  bool had = ::stat(host.c_str(), &old) == 0;
  if (int e = faults::hook::Mutating(faults::Op::Create)) return e;
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return FromHostErrno(errno);
  auto give_up = [&](int e) {
    ::close(fd);
    if (!faults::Crashed()) ::unlink(tmp.c_str());
    return e;
  };
  if (had) ::fchmod(fd, old.st_mode & 07777);
  if (!data.empty()) {
    size_t allowed = 0;
    if (int e = faults::hook::Write(data.size(), allowed)) return give_up(e);
    size_t done = 0;
    while (done < allowed) {
      ssize_t n = ::write(fd, data.data() + done, allowed - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return give_up(n < 0 ? FromHostErrno(errno) : DOSERR_HANDLE_DISK_FULL);
      done += size_t(n);
    }
    if (done < data.size()) return give_up(DOSERR_HANDLE_DISK_FULL);
  }
  if (int e = faults::hook::Mutating(faults::Op::Any)) return give_up(e);
  if (::fsync(fd) != 0) return give_up(FromHostErrno(errno));
  if (::close(fd) != 0) {
    if (!faults::Crashed()) ::unlink(tmp.c_str());
    return DOSERR_WRITE_FAULT;
  }
  if (int e = faults::hook::Mutating(faults::Op::Rename)) {
    if (!faults::Crashed()) ::unlink(tmp.c_str());
    return e;
  }
  if (::rename(tmp.c_str(), host.c_str()) != 0) {
    int e = FromHostErrno(errno);
    ::unlink(tmp.c_str());
    return e;
  }
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

// Holds a lock against writers in other processes. The file itself is replaced by a
// rename, so the lock is taken on its folder, whose inode stays.
class WriteLock {
 public:
  explicit WriteLock(const std::string& host) : host_(host) {
    size_t slash = host.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~WriteLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Held() const { return fd_ >= 0; }
  // After a failed write: a file that the lock alone made goes again.
  void DropMade() {
    struct stat st {};
    if (created_ && ::stat(host_.c_str(), &st) == 0 && st.st_size == 0) ::unlink(host_.c_str());
  }

 private:
  std::string host_;
  int fd_ = -1;
  bool existed_ = false, created_ = false;
};

BOOL Write(const char* section, const char* key, const char* value, const char* file) {
  if (!section && !key && !value) {
    Cache().clear();
    SetError(0);
    return TRUE;
  }
  if (!section) {
    SetError(DOSERR_INVALID_PARAMETER);
    return FALSE;
  }
  // A line break or a bracket in the wrong place would make other entries of the text.
  auto bad = [](const char* s, const char* refused) { return s && std::strpbrk(s, refused); };
  std::string tk = key ? Trim(key) : "";
  // Ctrl+Z ends the text for DOS readers: whatever followed it would be lost.
  if (bad(section, "\r\n]\x1a") || bad(key, "\r\n=\x1a") || bad(value, "\r\n\x1a") || Trim(section).empty() ||
      (key && (tk.empty() || tk[0] == ';' || tk[0] == '['))) {
    SetError(DOSERR_INVALID_PARAMETER);
    return FALSE;
  }
  Resolved r;
  if (int e = HostPath(file, r)) {
    SetError(e);
    return FALSE;
  }
  if (StampOf(r.host).exists && (HostAttributes(r.host, false) & _A_RDONLY)) {
    SetError(DOSERR_ACCESS_DENIED);
    return FALSE;
  }
  // Under the lock the file is read again: what another writer added stays.
  WriteLock lock(r.host);
  if (!lock.Held()) {
    SetError(FromHostErrno(errno));
    return FALSE;
  }
  Cache().erase(r.host);
  const Ini* ini = Load(file, r);
  if (!ini) {
    SetError(HostPath(file, r));
    return FALSE;
  }
  if (ini->cut) {
    SetError(DOSERR_ACCESS_DENIED);
    return FALSE;
  }
  std::vector<Line> lines = ini->lines;
  std::string sec_name = Trim(section);
  size_t sec = FindSection(lines, sec_name);
  bool changed = false;
  if (!key) {
    if (sec != std::string::npos) {
      lines.erase(lines.begin() + long(sec), lines.begin() + long(SectionEnd(lines, sec)));
      changed = true;
    }
  } else {
    std::string key_name = Trim(key);
    size_t k = sec == std::string::npos ? std::string::npos : FindKey(lines, sec, key_name);
    if (!value) {
      if (k != std::string::npos) {
        lines.erase(lines.begin() + long(k));
        changed = true;
      }
    } else if (k != std::string::npos) {
      Line l = ParseLine(lines[k].name + "=" + value);
      if (l.text != lines[k].text) {
        lines[k] = std::move(l);
        changed = true;
      }
    } else {
      Line l = ParseLine(key_name + "=" + value);
      if (sec == std::string::npos) {
        if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back(ParseLine(""));
        lines.push_back(ParseLine("[" + sec_name + "]"));
        lines.push_back(std::move(l));
      } else {
        // After the section's last entry, before the blank lines that part it from the next.
        size_t at = SectionEnd(lines, sec);
        while (at > sec + 1 && Trim(lines[at - 1].text).empty()) --at;
        lines.insert(lines.begin() + long(at), std::move(l));
      }
      changed = true;
    }
  }
  if (!changed) {
    lock.DropMade();
    SetError(0);
    return TRUE;
  }
  int e = ReplaceHost(r.host, Serialize(lines));
  Cache().erase(r.host);
  if (e) {
    if (!faults::Crashed()) lock.DropMade();
    SetError(e);
    return FALSE;
  }
  Ini fresh;
  fresh.stamp = StampOf(r.host);
  fresh.racy = IsRacy(fresh.stamp);
  fresh.lines = std::move(lines);
  Cache()[r.host] = std::move(fresh);
  SetError(0);
  return TRUE;
}

int GetString(const char* section, const char* key, const char* def, char* buf, int size, const char* file) {
  if (!buf || size <= 0) return 0;
  if (!section || !key) {
    std::vector<std::string> names;
    Resolved r;
    if (const Ini* ini = Load(file, r)) {
      auto add = [&](const std::string& n) {
        for (const auto& have : names)
          if (Same(have, n)) return;
        names.push_back(n);
      };
      if (!section) {
        for (const auto& l : ini->lines)
          if (l.kind == Line::Section) add(l.name);
      } else if (size_t sec = FindSection(ini->lines, Trim(section)); sec != std::string::npos) {
        size_t end = SectionEnd(ini->lines, sec);
        for (size_t i = sec + 1; i < end; ++i)
          if (ini->lines[i].kind == Line::Key) add(ini->lines[i].name);
      }
    }
    return CopyList(names, buf, size);
  }
  if (auto v = Lookup(section, key, file)) return CopyValue(*v, buf, size);
  // Windows drops trailing blanks from the default.
  std::string d = def ? def : "";
  while (!d.empty() && IsBlank(d.back())) d.pop_back();
  return CopyValue(d, buf, size);
}

UINT GetInt(const char* section, const char* key, int def, const char* file) {
  if (!section || !key) return UINT(def);
  auto v = Lookup(section, key, file);
  if (!v || v->empty()) return UINT(def);
  const char* p = v->c_str();
  bool neg = *p == '-';
  if (neg) ++p;
  if (*p < '0' || *p > '9') return 0;
  uint32_t n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) n = (n * 10 + uint32_t(*p - '0')) & 0xFFFF;
  return UINT(neg ? (0x10000 - n) & 0xFFFF : n);
}

constexpr const char* kWinIni = "WIN.INI";

}  // namespace

void ForgetCachedFiles() {
  std::lock_guard g(Mutex());
  Cache().clear();
}

}  // namespace platform::dos

using namespace platform::dos;

extern "C" {

WINAPI_EXPORT int GetPrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault,
                                          LPSTR lpszReturnBuffer, int cbReturnBuffer, LPCSTR lpszFilename) {
  std::lock_guard g(Mutex());
  return GetString(lpszSection, lpszEntry, lpszDefault, lpszReturnBuffer, cbReturnBuffer, lpszFilename);
}

WINAPI_EXPORT UINT GetPrivateProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault, LPCSTR lpszFilename) {
  std::lock_guard g(Mutex());
  return GetInt(lpszSection, lpszEntry, nDefault, lpszFilename);
}

WINAPI_EXPORT BOOL WritePrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString,
                                             LPCSTR lpszFilename) {
  std::lock_guard g(Mutex());
  return Write(lpszSection, lpszEntry, lpszString, lpszFilename);
}

WINAPI_EXPORT int GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault, LPSTR lpszReturnBuffer,
                                   int cbReturnBuffer) {
  std::lock_guard g(Mutex());
  return GetString(lpszSection, lpszEntry, lpszDefault, lpszReturnBuffer, cbReturnBuffer, kWinIni);
}

WINAPI_EXPORT UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault) {
  std::lock_guard g(Mutex());
  return GetInt(lpszSection, lpszEntry, nDefault, kWinIni);
}

WINAPI_EXPORT BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString) {
  std::lock_guard g(Mutex());
  return Write(lpszSection, lpszEntry, lpszString, kWinIni);
}

}  // extern "C"
