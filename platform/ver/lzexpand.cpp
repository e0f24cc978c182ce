// LZOpenFile, LZInit, LZRead, LZSeek, LZCopy and GetExpandedName over SZDD files.
// A compressed file is expanded whole when it is opened: setup files are small,
// and a damaged one is refused at once instead of halfway through a copy.
#include <lzexpand.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ver/szdd.h"

namespace platform::ver {
namespace {

// Gives callers one kind of handle for compressed and plain files. LZInit expands an SZDD file
// into memory and enters it in the static table behind Files() under a number from kBase up; a
// plain file keeps its DOS handle. LZRead, LZSeek and LZClose look in the table first and pass
// other numbers below kBase to the DOS file calls. LZCopy chains LZInit and LZRead, while
// GetExpandedName reads just a header to rebuild a name.
constexpr HFILE kBase = 400;

struct LzFile {
  // Kept so that LZClose can close it along with the entry.
  HFILE dos = HFILE_ERROR;
  std::vector<uint8_t> data;
  // Stays within 0 and data.size(): LZSeek refuses a place outside, and LZRead adds no more than
  // is left.
  size_t pos = 0;
};

std::map<HFILE, LzFile>& Files() {
  static std::map<HFILE, LzFile> f;
  return f;
}

LzFile* Find(HFILE h) {
  auto it = Files().find(h);
  return it == Files().end() ? nullptr : &it->second;
}

}  // namespace
}  // namespace platform::ver

using namespace platform::ver;

extern "C" {

WINAPI_EXPORT HFILE WINAPI LZStart(void) { return 1; }
WINAPI_EXPORT void WINAPI LZDone(void) {}

WINAPI_EXPORT HFILE WINAPI LZInit(HFILE hf) {
  if (hf < 0) return LZERROR_BADINHANDLE;
  uint8_t head[kSzddHeader];
  // A move of 0 from the current place reports the offset, so a plain file can be put back there
  // before its own handle is returned.
  LONG at = _llseek(hf, 0, 1);
  UINT got = _lread(hf, head, sizeof head);
  if (got == UINT(HFILE_ERROR) || got < kSzddHeader || !IsSzdd(head, got)) {
    _llseek(hf, at, 0);
    return hf;  // not compressed: read as it stands
  }
  // The header already read goes in first, because Expand checks the magic and finds the size
  // there.
  std::vector<uint8_t> whole(head, head + got);
  uint8_t buf[8192];
  for (;;) {
    UINT n = _lread(hf, buf, sizeof buf);
    if (n == UINT(HFILE_ERROR)) return LZERROR_READ;
    if (n == 0) break;
    whole.insert(whole.end(), buf, buf + n);
  }
  LzFile f;
  f.dos = hf;
  if (int e = Expand(whole, f.data)) return e;
  // Takes the lowest free number: with 400 and 401 open the next is 402, and a closed 400 is given
  // out again.
  HFILE h = kBase;
  while (Files().count(h)) ++h;
  Files()[h] = std::move(f);
  return h;
}

WINAPI_EXPORT HFILE WINAPI LZOpenFile(LPCSTR name, OFSTRUCT FAR* of, UINT style) {
  OFSTRUCT local{};
  HFILE hf = OpenFile(name, of ? of : &local, style);
  if (hf == HFILE_ERROR) return HFILE_ERROR;
  // Expansion is for plain reading; a handle opened to write, or with one of these flags, goes
  // back as OpenFile gave it.
  if ((style & 0x000F) != OF_READ || (style & (OF_EXIST | OF_PARSE | OF_DELETE | OF_CREATE))) return hf;
  HFILE h = LZInit(hf);
  // LZInit leaves hf open when it fails, and the caller sees just the error code, so the handle
  // has to be closed here.
  if (h < 0) _lclose(hf);
  return h;
}

WINAPI_EXPORT int WINAPI LZRead(HFILE hf, void FAR* buf, int cb) {
  if (cb < 0 || (!buf && cb > 0)) return LZERROR_BADVALUE;
  if (LzFile* f = Find(hf)) {
    // With 100 bytes, pos 90 and cb 50 this gives 10; at the end it gives 0, which LZCopy takes as
    // the end of the data.
    size_t n = std::min(size_t(cb), f->data.size() - std::min(f->pos, f->data.size()));
    if (n) std::memcpy(buf, f->data.data() + f->pos, n);
    f->pos += n;
    return int(n);
  }
  if (hf >= kBase) return LZERROR_BADINHANDLE;
  UINT n = _lread(hf, buf, UINT(cb));
  return n == UINT(HFILE_ERROR) ? LZERROR_READ : int(n);
}

WINAPI_EXPORT LONG WINAPI LZSeek(HFILE hf, LONG off, int origin) {
  if (LzFile* f = Find(hf)) {
    // An unknown origin becomes -1 and is refused below. Seeking exactly to the end is allowed.
    long base = origin == 0 ? 0 : origin == 1 ? long(f->pos) : origin == 2 ? long(f->data.size()) : -1;
    if (base < 0 || base + off < 0 || size_t(base + off) > f->data.size()) return LZERROR_BADVALUE;
    f->pos = size_t(base + off);
    return LONG(f->pos);
  }
  if (hf >= kBase) return LZERROR_BADINHANDLE;
  return _llseek(hf, off, origin);
}

WINAPI_EXPORT void WINAPI LZClose(HFILE hf) {
  if (LzFile* f = Find(hf)) {
    // Must come before the erase, which destroys the entry f points at.
    _lclose(f->dos);
    Files().erase(hf);
    return;
  }
  if (hf >= 0 && hf < kBase) _lclose(hf);
}

WINAPI_EXPORT LONG WINAPI LZCopy(HFILE src, HFILE dst) {
  if (dst < 0 || dst >= kBase) return LZERROR_BADOUTHANDLE;
  HFILE in = src;
  bool opened = false;
  // A source already in the table is read on from its present position and stays open afterwards.
  if (!Find(src)) {
    if (src < 0 || src >= kBase) return LZERROR_BADINHANDLE;
    in = LZInit(src);
    if (in < 0) return in;
    opened = in != src;
  }
  LONG total = 0;
  uint8_t buf[8192];
  for (;;) {
    int n = LZRead(in, buf, sizeof buf);
    if (n < 0) return n;
    if (n == 0) break;
    if (_lwrite(dst, reinterpret_cast<LPCSTR>(buf), UINT(n)) != UINT(n)) return LZERROR_WRITE;
    total += n;
  }
  if (opened) {
    // The caller closes its own DOS handle; only the expansion goes.
    Files().erase(in);
  }
  return total;
}

WINAPI_EXPORT LONG WINAPI CopyLZFile(HFILE src, HFILE dst) { return LZCopy(src, dst); }

WINAPI_EXPORT int WINAPI GetExpandedName(LPCSTR source, LPSTR buffer) {
  if (!source || !buffer) return LZERROR_BADVALUE;
  OFSTRUCT of{};
  HFILE hf = OpenFile(source, &of, OF_READ);
  std::string name = source;
  if (hf != HFILE_ERROR) {
    uint8_t head[kSzddHeader];
    UINT got = _lread(hf, head, sizeof head);
    _lclose(hf);
    if (got == kSzddHeader && IsSzdd(head, got) && !name.empty() && name.back() == '_') {
      char c = char(head[9]);
      name.pop_back();
      if (c) {
        // The stored letter takes the case of the name.
        bool lower = false;
        // The last letter decides: setup.ex_ with a stored E becomes setup.exe, SETUP.EX_ becomes
        // SETUP.EXE.
        for (char k : name)
          if (std::isalpha(uint8_t(k))) lower = std::islower(uint8_t(k));
        name += lower ? char(std::tolower(uint8_t(c))) : char(std::toupper(uint8_t(c)));
      } else if (!name.empty() && name.back() == '.') {
        // With no stored letter, README._ becomes README, without a dangling dot.
        name.pop_back();
      }
    }
  }
  std::strcpy(buffer, name.c_str());
  return 1;
}
}
