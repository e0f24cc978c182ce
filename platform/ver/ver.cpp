// Version blocks of module files, VerFindFile and VerInstallFile.
#include <ver.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/config.h"
#include "dos/dos.h"
#include "module/module_internal.h"
#include "ver/szdd.h"

namespace platform::ver {
namespace {

// Reads version blocks out of module files and uses them to decide where a file belongs and
// whether it may be replaced. BlockOf turns a DOS path into the raw block, which
// GetFileVersionInfo hands out and VerQueryValue walks; Fixed and Translation are short forms of
// that walk for VerInstallFile. VerFindFile and VerInstallFile share Exists and InUse for the
// state on disk and CopyOut for returned strings. DOS paths are resolved to host paths before a
// file is touched.
std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

std::string BaseName(const std::string& p) {
  // A colon counts as a separator too, so C:VER.DLL gives VER.DLL.
  size_t cut = p.find_last_of("\\/:");
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

std::string Join(std::string dir, const std::string& name) {
  // After a bare drive no backslash is added: C: and A.DLL give C:A.DLL. An empty dir gives the
  // name alone.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir += '\\';
  return dir + name;
}

void Put16(std::vector<uint8_t>& b, unsigned v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutKey(std::vector<uint8_t>& b, const char* s) {
  // The terminator is part of the key. The padding after it counts from the start of b, so b has
  // to begin where the block begins.
  b.insert(b.end(), s, s + std::strlen(s) + 1);
  while (b.size() % 4) b.push_back(0);
}

// VER.DLL's own block (3.10.0.103): the setup program checks it before it copies.
std::vector<uint8_t> VerDllBlock() {
  std::vector<uint8_t> b;
  // Room for the total length, which is filled in at the end.
  Put16(b, 0);
  Put16(b, 52);
  PutKey(b, "VS_VERSION_INFO");
  // Thirteen values of 4 bytes make the 52 declared above. 0x0003000A holds 3 and 10, 0x00000067
  // holds 0 and 103.
  for (uint32_t v : {0xFEEF04BDu, 0x00010000u, 0x0003000Au, 0x00000067u, 0x0003000Au, 0x00000067u, 0x3Fu, 0u,
                     0x00010001u, 2u, 0u, 0u, 0u})
    Put32(b, v);
  // Here 4 bytes of header, 16 of key and 52 of value make 72.
  b[0] = uint8_t(b.size());
  b[1] = uint8_t(b.size() >> 8);
  return b;
}

// The version block of a DOS path; empty when the file has none.
bool BlockOf(const char* dosPath, std::vector<uint8_t>& out) {
  out.clear();
  if (!dosPath) return false;
  dos::Resolved r;
  // A file on disk comes first: if it has no block the answer is false, even for VER.DLL. The
  // built-in block serves just when no such file is found.
  if (dos::Resolve(dosPath, r) == 0 && r.exists && !r.is_dir) {
    std::vector<uint8_t> raw;
    if (module::ReadVersionResource(r.host, out)) return true;
    return false;
  }
  if (Upper(BaseName(dosPath)) == "VER.DLL") {
    out = VerDllBlock();
    return true;
  }
  return false;
}

// The result points into b, so b must outlive it and stay unchanged.
const VS_FIXEDFILEINFO* Fixed(const std::vector<uint8_t>& b) {
  void* p = nullptr;
  UINT n = 0;
  if (b.empty() || !VerQueryValue(b.data(), "\\", &p, &n) || n < sizeof(VS_FIXEDFILEINFO)) return nullptr;
  return static_cast<const VS_FIXEDFILEINFO*>(p);
}

bool Translation(const std::vector<uint8_t>& b, WORD* lang, WORD* cp) {
  void* p = nullptr;
  UINT n = 0;
  // Takes the first pair, language then code page, low bytes first: 09 04 E4 04 gives 0x0409 and
  // 0x04E4. On false, lang and cp are left as they were.
  if (b.empty() || !VerQueryValue(b.data(), "\\VarFileInfo\\Translation", &p, &n) || n < 4) return false;
  const auto* q = static_cast<const uint8_t*>(p);
  *lang = WORD(q[0] | (q[1] << 8));
  *cp = WORD(q[2] | (q[3] << 8));
  return true;
}

// Names listed in [ver] inuse= count as in use, so tests need no second program.
bool InUse(const std::string& host, const std::string& dosName) {
  std::string listed = Upper(config::Get("ver", "inuse"));
  std::string me = Upper(BaseName(dosName));
  size_t at = 0;
  while (!listed.empty()) {
    size_t cut = listed.find(',', at);
    std::string item = listed.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
    while (!item.empty() && item.front() == ' ') item.erase(item.begin());
    while (!item.empty() && item.back() == ' ') item.pop_back();
    // Whole names are compared after blanks are trimmed and case is folded, so "a.dll, b.dll"
    // matches B.DLL.
    if (item == me) return true;
    if (cut == std::string::npos) break;
    at = cut + 1;
  }
  // A module file a program has loaded holds a shared lock.
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened counts as not in use.
  if (fd < 0) return false;
  // An exclusive lock is refused while another open of the file holds a lock, shared or not;
  // LOCK_NB makes that an answer instead of a wait. A lock gained by the test is given up at once.
  bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (!busy) ::flock(fd, LOCK_UN);
  ::close(fd);
  return busy;
}

// A folder of that name does not count. Pass r to get the host path as well.
bool Exists(const std::string& dosPath, dos::Resolved* r = nullptr) {
  dos::Resolved local;
  dos::Resolved& x = r ? *r : local;
  return dos::Resolve(dosPath.c_str(), x) == 0 && x.exists && !x.is_dir;
}

UINT CopyOut(const std::string& s, LPSTR buf, UINT* len) {
  UINT need = UINT(s.size() + 1);
  bool fits = buf && len && *len >= need;
  if (buf && len && *len) {
    size_t n = std::min<size_t>(s.size(), *len - 1);
    std::memcpy(buf, s.c_str(), n);
    buf[n] = 0;
  }
  if (len) *len = need;
  return fits ? 0 : 1;
}

}  // namespace
}  // namespace platform::ver

using namespace platform::ver;
namespace dos = platform::dos;

extern "C" {

WINAPI_EXPORT DWORD WINAPI GetFileVersionInfoSize(LPCSTR name, DWORD FAR* handle) {
  // The handle carries nothing, and GetFileVersionInfo ignores the matching argument.
  if (handle) *handle = 0;
  std::vector<uint8_t> b;
  return BlockOf(name, b) ? DWORD(b.size()) : 0;
}

WINAPI_EXPORT BOOL WINAPI GetFileVersionInfo(LPCSTR name, DWORD, DWORD cb, void FAR* data) {
  std::vector<uint8_t> b;
  if (!data || !BlockOf(name, b)) return FALSE;
  // A short buffer gets the first cb bytes, and the call still succeeds.
  std::memcpy(data, b.data(), std::min<size_t>(cb, b.size()));
  return TRUE;
}

// The block tree: WORD cbBlock, WORD cbValue, key, value, children, each on 4-byte bounds.
WINAPI_EXPORT BOOL WINAPI VerQueryValue(const void FAR* block, LPCSTR sub, void FAR* FAR* out, UINT FAR* cb) {
  if (!block || !sub || !out || !cb) return FALSE;
  const auto* base = static_cast<const uint8_t*>(block);
  // No buffer size is passed in, so the block's own first word bounds the walk; the caller's
  // buffer must hold that many bytes.
  size_t end = size_t(base[0] | (base[1] << 8));
  size_t at = 0;
  std::string path = sub;
  std::vector<std::string> parts;
  for (size_t i = 0; i <= path.size();) {
    size_t cut = path.find('\\', i);
    if (cut == std::string::npos) cut = path.size();
    // Empty pieces are dropped: "\" gives no parts and so names the root, while
    // "\VarFileInfo\Translation" gives two.
    if (cut > i) parts.push_back(path.substr(i, cut - i));
    i = cut + 1;
  }
  // Rounds up to a multiple of 4, so 5 becomes 8 and 8 stays. Offsets count from the start of the
  // whole block, not of the node.
  auto align = [](size_t v) { return (v + 3) & ~size_t(3); };
  // Node at `at`: returns the value and child range.
  auto node = [&](size_t n, size_t limit, size_t* valAt, size_t* valLen, size_t* kidsAt, size_t* kidsEnd,
                  std::string* key) {
    if (n + 4 > limit) return false;
    size_t len = size_t(base[n] | (base[n + 1] << 8)), vlen = size_t(base[n + 2] | (base[n + 3] << 8));
    // A node must fit inside its parent, so a bad length cannot lead the walk out of the block.
    if (len < 4 || n + len > limit) return false;
    size_t k = n + 4;
    while (k < n + len && base[k]) ++k;
    // The key's terminator has to lie within the node.
    if (k >= n + len) return false;
    *key = std::string(reinterpret_cast<const char*>(base + n + 4), k - (n + 4));
    *valAt = align(k + 1);
    *valLen = vlen;
    if (*valAt + vlen > n + len) return false;
    *kidsAt = align(*valAt + vlen);
    *kidsEnd = n + len;
    return true;
  };
  size_t valAt, valLen, kidsAt, kidsEnd;
  std::string key;
  if (!node(at, end, &valAt, &valLen, &kidsAt, &kidsEnd, &key)) return FALSE;
  for (const std::string& want : parts) {
    bool found = false;
    for (size_t c = kidsAt; c + 4 <= kidsEnd;) {
      size_t len = size_t(base[c] | (base[c + 1] << 8));
      size_t va, vl, ka, ke;
      std::string k;
      // A child of length 0 would leave c where it is and the loop would not end, so a short
      // length fails the whole query.
      if (len < 4 || !node(c, kidsEnd, &va, &vl, &ka, &ke, &k)) return FALSE;
      if (strcasecmp(k.c_str(), want.c_str()) == 0) {
        // Steps down one level: the next part is looked for among this child's own children.
        valAt = va;
        valLen = vl;
        kidsAt = ka;
        kidsEnd = ke;
        found = true;
        break;
      }
      c = align(c + len);
    }
    if (!found) return FALSE;
  }
  *out = const_cast<uint8_t*>(base + valAt);
  *cb = UINT(valLen);
  // A node that only groups children has no value and answers FALSE, even though it was found.
  return valLen > 0;
}

WINAPI_EXPORT UINT WINAPI VerFindFile(UINT flags, LPCSTR file, LPCSTR winDir, LPCSTR appDir, LPSTR curDir,
                                      UINT FAR* curLen, LPSTR destDir, UINT FAR* destLen) {
  std::string name = file ? file : "";
  // Null and empty both mean the Windows folder.
  std::string win = winDir && *winDir ? winDir : dos::WindowsDir();
  std::string sys = dos::SystemDir();
  std::string app = appDir ? appDir : "";
  bool shared = (flags & VFFF_ISSHAREDFILE) != 0;
  // A shared file belongs in the system folder, a private one with its application. The search
  // below starts with that same folder, so a copy already in the right place is found before
  // others.
  std::string dest = shared ? sys : app;
  std::string cur;
  std::vector<std::string> look =
      shared ? std::vector<std::string>{sys, win, app} : std::vector<std::string>{app, win, sys};
  dos::Resolved r;
  for (const std::string& d : look)
    if (!d.empty() && Exists(Join(d, name), &r)) {
      // The first hit wins, and r keeps its host path for the InUse test below.
      cur = d;
      break;
    }
  UINT result = 0;
  // Folders are compared as text without case; a file found nowhere sets neither this flag nor the
  // next.
  if (!cur.empty() && Upper(cur) != Upper(dest)) result |= VFF_CURNEDEST;
  if (!cur.empty() && InUse(r.host, name)) result |= VFF_FILEINUSE;
  // Both strings are copied even if the first does not fit, so one call reports both lengths.
  if (CopyOut(cur, curDir, curLen)) result |= VFF_BUFFTOOSMALL;
  if (CopyOut(dest, destDir, destLen)) result |= VFF_BUFFTOOSMALL;
  return result;
}

WINAPI_EXPORT DWORD WINAPI VerInstallFile(UINT flags, LPCSTR srcName, LPCSTR destName, LPCSTR srcDir, LPCSTR destDir,
                                          LPCSTR curDir, LPSTR tmpFile, UINT FAR* tmpLen) {
  // Works in stages: read and expand the source, write it to a temporary file beside the
  // destination, compare versions, then rename it into place. Until the rename the installed file
  // is untouched. A refusal after the temporary file is written leaves it there and reports its
  // name, so the caller can ask the user and call again.
  if (!srcName || !destName || !srcDir || !destDir) return VIF_CANNOTREADSRC;
  std::string src = Join(srcDir, srcName);
  dos::Resolved rs;
  if (!Exists(src, &rs)) return VIF_CANNOTREADSRC;
  std::vector<uint8_t> data;
  {
    std::ifstream in(rs.host, std::ios::binary);
    if (!in) return VIF_CANNOTREADSRC;
    data.assign(std::istreambuf_iterator<char>(in), {});
  }
  struct stat sst {};
  ::stat(rs.host.c_str(), &sst);
  if (IsSzdd(data.data(), data.size())) {
    std::vector<uint8_t> out;
    // A damaged source fails here, before anything is written.
    if (Expand(data, out) != 0) return VIF_CANNOTREADSRC;
    data.swap(out);
  }

  // The temporary file in the destination folder, named as the DOS service names it.
  dos::Resolved rd;
  std::string destDos = Join(destDir, destName);
  // The destination need not exist yet, but its path has to resolve.
  if (dos::Resolve(destDos.c_str(), rd) != 0) return VIF_CANNOTCREATE;
  // The temporary file goes into the same folder so that the final rename stays on one file
  // system.
  std::string folder = rd.host.substr(0, rd.host.find_last_of('/'));
  std::string tmpName, tmpHost;
  // The temporary file an earlier call left is installed as it stands.
  bool keepTemp = tmpFile && tmpLen && *tmpFile && Upper(tmpFile) == Upper(srcName) &&
                  rs.host.substr(0, rs.host.find_last_of('/')) == folder;
  // The second call names the temporary file as both srcName and tmpFile, with srcDir leading to
  // the destination folder; then nothing is written again.
  if (keepTemp) {
    tmpName = tmpFile;
    tmpHost = rs.host;
  } else {
    // Takes the first free name: with ~VER0000.TMP and ~VER0001.TMP there, it picks ~VER0002.TMP.
    for (int n = 0; n < 10000 && tmpName.empty(); ++n) {
      char buf[24];
      std::snprintf(buf, sizeof buf, "~VER%04d.TMP", n % 10000);
      struct stat st;
      if (::stat((folder + "/" + buf).c_str(), &st) != 0) {
        tmpName = buf;
        tmpHost = folder + "/" + buf;
      }
    }
    if (tmpName.empty()) return VIF_CANNOTCREATE;
    // O_EXCL makes the open fail if the name has been taken since the stat above, instead of
    // overwriting that file.
    int fd = ::open(tmpHost.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, (sst.st_mode & 07777) | S_IWUSR);
    if (fd < 0) return errno == ENOSPC ? VIF_OUTOFSPACE : VIF_CANNOTCREATE;
    size_t done = 0;
    while (done < data.size()) {
      ssize_t k = ::write(fd, data.data() + done, data.size() - done);
      // A signal before any byte was written is no error, so the write is tried again.
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) {
        int e = errno;
        ::close(fd);
        ::unlink(tmpHost.c_str());
        return e == ENOSPC ? VIF_OUTOFSPACE : VIF_CANNOTCREATE;
      }
      // A write may take less than asked: if 4096 of 10000 bytes went out, the next one starts at
      // 4096.
      done += size_t(k);
    }
    ::fchmod(fd, sst.st_mode & 07777);
    // Disk errors can show up as late as this, so the data is flushed while the old file is still
    // in place.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
      ::unlink(tmpHost.c_str());
      return VIF_OUTOFSPACE;
    }
  }
  // Used by the refusals from here on: adds VIF_TEMPFILE to the result and gives the name back,
  // with a further flag if it does not fit.
  auto withTemp = [&](DWORD r) {
    if (tmpLen) {
      UINT len = *tmpLen;
      if (CopyOut(tmpName, tmpFile, &len)) r |= VIF_BUFFTOOSMALL;
      *tmpLen = len;
    }
    return r | VIF_TEMPFILE;
  };

  // The file that is there now: in curDir when given, else in destDir.
  std::string cur = (curDir && *curDir) ? Join(curDir, destName) : destDos;
  dos::Resolved rc;
  bool hasCur = Exists(cur, &rc);
  // A forced install skips the version comparison, but not the write and in-use tests further
  // down.
  if (hasCur && !(flags & VIFF_FORCEINSTALL)) {
    std::vector<uint8_t> newBlock, oldBlock;
    newBlock.clear();
    // Read from the temporary file because the source itself may be compressed.
    platform::module::ReadVersionResource(tmpHost, newBlock);
    BlockOf(cur.c_str(), oldBlock);
    const VS_FIXEDFILEINFO* nv = Fixed(newBlock);
    const VS_FIXEDFILEINFO* ov = Fixed(oldBlock);
    DWORD r = 0;
    // If either side lacks fixed information there is nothing to compare, and the install goes
    // ahead.
    if (nv && ov) {
      uint64_t n = (uint64_t(nv->dwFileVersionMS) << 32) | nv->dwFileVersionLS;
      uint64_t o = (uint64_t(ov->dwFileVersionMS) << 32) | ov->dwFileVersionLS;
      // The same version counts as old too, so installing it again needs the force flag.
      if (n <= o) r |= VIF_SRCOLD;
      WORD nl = 0, nc = 0, ol = 0, oc = 0;
      // Language and code page are compared only when both files state them.
      if (Translation(newBlock, &nl, &nc) && Translation(oldBlock, &ol, &oc)) {
        if (nl != ol) r |= VIF_DIFFLANG | VIF_MISMATCH;
        if (nc != oc) r |= VIF_DIFFCODEPG | VIF_MISMATCH;
      }
      if (nv->dwFileType != ov->dwFileType) r |= VIF_DIFFTYPE | VIF_MISMATCH;
    }
    if (r) return withTemp(r);
  }
  dos::Resolved rdst;
  bool hasDest = Exists(destDos, &rdst);
  if (hasDest) {
    // A rename asks for rights on the folder, not on the file it replaces, so a read-only file has
    // to be caught here.
    if (::access(rdst.host.c_str(), W_OK) != 0) return withTemp(VIF_WRITEPROT);
    if (InUse(rdst.host, destName)) return withTemp(VIF_FILEINUSE);
  }
  std::string finalHost = hasDest ? rdst.host : rd.host;
  // Replaces an existing file in one step, so no half-written module is seen under the final name.
  if (::rename(tmpHost.c_str(), finalHost.c_str()) != 0) {
    int e = errno;
    DWORD r = e == EACCES || e == EPERM ? VIF_ACCESSVIOLATION : e == EBUSY ? VIF_SHARINGVIOLATION : VIF_CANNOTRENAME;
    return withTemp(r);
  }
  // The temporary file is gone after the rename, so its name is cleared from the caller's buffer.
  if (tmpLen && tmpFile && *tmpLen) tmpFile[0] = 0;
  // The old copy goes only once the new one is in place. Comparing the paths keeps the new file
  // from being deleted when curDir and destDir are the same folder.
  if (hasCur && curDir && *curDir && Upper(rc.host) != Upper(finalHost) && !(flags & VIFF_DONTDELETEOLD)) {
    // The new file is already installed when this is returned.
    if (::unlink(rc.host.c_str()) != 0) return VIF_CANNOTDELETECUR;
  }
  return 0;
}

WINAPI_EXPORT UINT WINAPI VerLanguageName(UINT lang, LPSTR buf, UINT cb) {
  // Stands for a language not listed below, so an unknown number is no error.
  const char* name = "Language Neutral";
  switch (lang) {
    case 0x0407:
      name = "German";
      break;
    case 0x0409:
      name = "U.S. English";
      break;
    case 0x0809:
      name = "U.K. English";
      break;
    case 0x040C:
      name = "French";
      break;
    case 0x0410:
      name = "Italian";
      break;
    case 0x0C0A:
      name = "Spanish (Modern Sort)";
      break;
    default:
      break;
  }
  // Without a buffer the length is returned, not counting the terminator.
  if (!buf || cb == 0) return UINT(std::strlen(name));
  std::strncpy(buf, name, cb - 1);
  // strncpy adds no terminator when the name is cut: with cb 5, German becomes Germ and the result
  // is 4.
  buf[cb - 1] = 0;
  return UINT(std::strlen(buf));
}
}
