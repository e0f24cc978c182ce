#include "views/uudecode.h"

#include <cstring>

#include "msgbase/alloc.h"
#include "msgbase/files.h"

namespace {

constexpr char kBegin[] = "begin ";
constexpr char kHeaderStart[] = "BINMAIL_HEADER_START";
constexpr char kDataStart[] = "BINMAIL_DATA_START";
constexpr char kDataEnd[] = "BINMAIL_DATA_END";

// The first "begin " at the start of the text or right after a CR or LF.
LPCSTR FindBeginLine(LPCSTR t) {
  for (LPCSTR p = t; (p = std::strstr(p, kBegin)) != nullptr; ++p)
    if (p == t || p[-1] == '\r' || p[-1] == '\n') return p;
  return nullptr;
}

inline int Dec(unsigned char c) { return (c - 32) & 0x3F; }

// Decoded values, with 0x40 set for a character that no encoder writes (below the
// blank or past the grave accent): such a line is text, not data.
struct DecTable {
  BYTE v[256];
  constexpr DecTable() : v() {
    for (int c = 0; c < 256; ++c) v[c] = (BYTE)(c >= 32 && c <= 96 ? (c - 32) & 0x3F : 0x40);
  }
};
constexpr DecTable kDec;

// Two characters at once: their 12 bits, with 0x8000 set when either is no encoder's.
struct PairTable {
  WORD v[65536];
  PairTable() {
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b)
        v[a << 8 | b] =
            (WORD)(((kDec.v[a] | kDec.v[b]) & 0x40 ? 0x8000 : 0) | (kDec.v[a] & 0x3F) << 6 | (kDec.v[b] & 0x3F));
  }
};
const PairTable& Pairs() {
  static const PairTable t;
  return t;
}

bool StartsWithEnd(LPCSTR p, size_t len) {
  return len >= 3 && (p[0] | 0x20) == 'e' && (p[1] | 0x20) == 'n' && (p[2] | 0x20) == 'd';
}

size_t TrimmedLength(LPCSTR p, size_t len) {
  while (len && (p[len - 1] == ' ' || p[len - 1] == '\t')) --len;
  return len;
}

// The line that ends the data: "BINMAIL_DATA_END", or one beginning with "end" in any
// case that cannot be a data line of its own count ("END" can begin a full line of 37
// bytes, which must decode).
bool IsEndLine(LPCSTR p, size_t len) {
  size_t t = TrimmedLength(p, len);
  if (t == sizeof kDataEnd - 1 && std::memcmp(p, kDataEnd, t) == 0) return true;
  if (!StartsWithEnd(p, t)) return false;
  unsigned char c = (unsigned char)p[0];
  if (c < 32 || c > 96) return true;
  int n = Dec(c);
  return t < (size_t)((n + 2) / 3 * 4 + 1);
}

void SkipLineEnd(LPCSTR t, DWORD cb, DWORD& i) {
  if (i < cb && t[i] == '\r') ++i;
  if (i < cb && t[i] == '\n') ++i;
}

// The folder part of a path ("" when it has none), for a temporary file beside it.
void FolderOf(LPCSTR lpszPath, LPSTR lpszOut, size_t cbOut) {
  LPCSTR slash = std::strrchr(lpszPath, '\\');
  LPCSTR colon = std::strrchr(lpszPath, ':');
  LPCSTR end = slash ? slash + 1 : colon ? colon + 1 : lpszPath;
  size_t n = (size_t)(end - lpszPath);
  if (n >= cbOut) n = cbOut - 1;
  std::memcpy(lpszOut, lpszPath, n);
  lpszOut[n] = 0;
}

}  // namespace

BOOL FindUUOriginalName(LPCSTR lpText, LPCSTR lpszTitle, int chAtCaret, LPSTR lpszName, size_t cbName,
                        BOOL* lpfAppend) {
  if (lpfAppend) *lpfAppend = FALSE;
  if (cbName) lpszName[0] = 0;
  LPCSTR src = nullptr;
  if (LPCSTR b = FindBeginLine(lpText)) {
    src = b + sizeof kBegin - 1;
    while (*src == ' ') ++src;
    while (*src >= '0' && *src <= '9') ++src;
    while (*src == ' ') ++src;
  } else if (std::strstr(lpText, kHeaderStart)) {
    src = lpszTitle ? lpszTitle : "";
    if (lpfAppend) *lpfAppend = TRUE;
  } else if (chAtCaret == 'M') {
    src = lpszTitle ? lpszTitle : "";
  } else {
    return FALSE;
  }
  size_t n = 0;
  while (n < (size_t)UU_NAME_MAX && n + 1 < cbName && src[n] && !std::strchr(":\r\n ", src[n])) {
    lpszName[n] = src[n];
    ++n;
  }
  if (cbName) lpszName[n] = 0;
  return TRUE;
}

LONG FindUUDataStart(LPCSTR lpText, LONG lCaret) {
  if (LPCSTR b = FindBeginLine(lpText)) return (LONG)(b - lpText);
  if (LPCSTR d = std::strstr(lpText, kDataStart)) return (LONG)(d - lpText);
  return lCaret >= 0 ? lCaret : -1;
}

namespace {

// One data line of count n whose text p holds `have` characters; false when a
// character is no encoder's (the line is text and nothing was stored).
inline bool DecodeLine(const unsigned char* p, size_t have, int n, BOOL fExpandLF, LPBYTE& o) {
  size_t need = (size_t)(n + 2) / 3 * 4;
  LPBYTE start = o;
  int bad = 0;
  if (have >= need && !fExpandLF) {
    // The common full line.
    const WORD* pairs = Pairs().v;
    int k = n;
    unsigned badPairs = 0;
    if (k == 45) {
      // The full line of every encoder: a fixed count the compiler can unroll.
      for (int g = 0; g < 15; ++g, p += 4, o += 3) {
        unsigned hi = pairs[p[0] << 8 | p[1]], lo = pairs[p[2] << 8 | p[3]];
        badPairs |= hi | lo;
        unsigned v = (hi & 0xFFF) << 12 | (lo & 0xFFF);
        o[0] = (BYTE)(v >> 16);
        o[1] = (BYTE)(v >> 8);
        o[2] = (BYTE)v;
      }
      k = 0;
    }
    for (; k >= 3; k -= 3, p += 4) {
      unsigned hi = pairs[p[0] << 8 | p[1]], lo = pairs[p[2] << 8 | p[3]];
      badPairs |= hi | lo;
      unsigned v = (hi & 0xFFF) << 12 | (lo & 0xFFF);
      o[0] = (BYTE)(v >> 16);
      o[1] = (BYTE)(v >> 8);
      o[2] = (BYTE)v;
      o += 3;
    }
    if (badPairs & 0x8000) bad |= 0x40;
    if (k > 0) {
      int a = kDec.v[p[0]], b = kDec.v[p[1]], c = kDec.v[p[2]];
      bad |= a | b | c;
      *o++ = (BYTE)(a << 2 | (b & 0x3F) >> 4);
      if (k > 1) *o++ = (BYTE)(b << 4 | (c & 0x3F) >> 2);
    }
  } else {
    // Characters past the line's end count as blanks (lost in transit): value 0.
    for (size_t g = 0; n > 0; ++g, n -= 3) {
      int x[4];
      for (int j = 0; j < 4; ++j) {
        size_t at = g * 4 + (size_t)j;
        x[j] = at < have ? kDec.v[p[at]] : 0;
        bad |= x[j];
        x[j] &= 0x3F;
      }
      BYTE bytes[3] = {(BYTE)(x[0] << 2 | x[1] >> 4), (BYTE)(x[1] << 4 | x[2] >> 2), (BYTE)(x[2] << 6 | x[3])};
      for (int j = 0; j < (n < 3 ? n : 3); ++j) {
        if (fExpandLF && bytes[j] == 0x0A) *o++ = 0x0D;
        *o++ = bytes[j];
      }
    }
  }
  if (bad & 0x40) {
    o = start;
    return false;
  }
  return true;
}

}  // namespace

BOOL UUDecodeText(LPCSTR t, DWORD cb, DWORD i, BOOL fExpandLF, UUOUT* out, UURESULT* r) {
  *r = UURESULT{};
  // The rest of the start line, then one CR and one LF.
  while (i < cb && t[i] && t[i] != '\r' && t[i] != '\n') ++i;
  SkipLineEnd(t, cb, i);
  LPBYTE o = out->lpBuf + out->cbUsed;
  LPBYTE limit = out->lpBuf + out->cbBuf - 2 * 64;
  BOOL ok = TRUE;
  while (i < cb && t[i]) {
    if (o > limit) {
      out->cbUsed = (DWORD)(o - out->lpBuf);
      if (!out->lpfnFlush(out)) return FALSE;
      o = out->lpBuf + out->cbUsed;
    }
    unsigned char c0 = (unsigned char)t[i];
    int n = Dec(c0);
    // A full line ends where its count says: no scan for the line end is needed,
    // since a CR, LF or NUL inside it fails the character check.
    size_t need = (size_t)(n + 2) / 3 * 4;
    if (n && !(kDec.v[c0] & 0x40) && (c0 | 0x20) != 'e' && i + 1 + need < cb &&
        (t[i + 1 + need] == '\r' || t[i + 1 + need] == '\n') &&
        DecodeLine((const unsigned char*)t + i + 1, need, n, fExpandLF, o)) {
      r->dwBytes += (DWORD)n;
      r->fData = TRUE;
      i += (DWORD)(1 + need);
      SkipLineEnd(t, cb, i);
      continue;
    }
    DWORD start = i;
    while (i < cb && t[i] && t[i] != '\r' && t[i] != '\n') ++i;
    LPCSTR line = t + start;
    size_t len = i - start;
    SkipLineEnd(t, cb, i);
    if (IsEndLine(line, len)) {
      r->fEnd = TRUE;
      break;
    }
    if (len == 0 || kDec.v[(unsigned char)line[0]] & 0x40) break;
    n = Dec((unsigned char)line[0]);
    if (n == 0) {
      // The zero-count line; the end line follows it (blank lines aside).
      while (i < cb && t[i]) {
        DWORD s2 = i;
        while (i < cb && t[i] && t[i] != '\r' && t[i] != '\n') ++i;
        size_t l2 = i - s2;
        SkipLineEnd(t, cb, i);
        if (TrimmedLength(t + s2, l2) == 0) continue;
        r->fEnd = IsEndLine(t + s2, l2);
        break;
      }
      break;
    }
    if (!DecodeLine((const unsigned char*)line + 1, len - 1, n, fExpandLF, o)) break;
    r->dwBytes += (DWORD)n;
    r->fData = TRUE;
  }
  out->cbUsed = (DWORD)(o - out->lpBuf);
  if (ok && out->cbUsed) ok = out->lpfnFlush(out);
  return ok;
}

namespace {

constexpr DWORD kOutBuf = 60u * 1024;

struct FileOut {
  LPCSTR lpszPath;
  char szTemp[PATH_MAX_DOS];
  BOOL fAppend;
  HFILE h = HFILE_ERROR;
  BOOL fReplacing = FALSE;
  int nError = UUD_OK;
};

// The temporary file opens with the first decoded bytes, so that a text without
// data creates nothing.
BOOL OpenTemp(FileOut* f) {
  if (f->h != HFILE_ERROR) return TRUE;
  f->fReplacing = FileExists(f->lpszPath);
  if (f->fAppend && f->fReplacing) {
    // The old file is extended on a copy, so a failed write leaves it whole.
    if (CopyFile(f->lpszPath, f->szTemp) == 0) f->h = _lopen(f->szTemp, OF_READWRITE);
    if (f->h != HFILE_ERROR && _llseek(f->h, 0, 2) < 0) {
      _lclose(f->h);
      f->h = HFILE_ERROR;
    }
  } else {
    f->h = _lcreat(f->szTemp, 0);
  }
  if (f->h == HFILE_ERROR) f->nError = UUD_CANNOTOPEN;
  return f->h != HFILE_ERROR;
}

BOOL FlushToFile(UUOUT* out) {
  auto* f = static_cast<FileOut*>(out->lpUser);
  if (!OpenTemp(f)) return FALSE;
  if (!WriteAll(f->h, out->lpBuf, out->cbUsed)) {
    f->nError = UUD_WRITEERROR;
    return FALSE;
  }
  out->cbUsed = 0;
  return TRUE;
}

}  // namespace

int UUDecodeToFile(LPCSTR lpText, DWORD cbText, DWORD dwStart, LPCSTR lpszPath, BOOL fAppend, BOOL fExpandLF,
                   UURESULT* r) {
  *r = UURESULT{};
  FileOut f;
  f.lpszPath = lpszPath;
  f.fAppend = fAppend;
  FolderOf(lpszPath, f.szTemp, sizeof f.szTemp - 13);
  std::strcat(f.szTemp, "UUDECODE.$$$");
  auto* buf = static_cast<LPBYTE>(AllocMem((WORD)kOutBuf));
  if (!buf) return UUD_NOMEMORY;
  UUOUT out{buf, kOutBuf, 0, FlushToFile, &f};
  BOOL ok = UUDecodeText(lpText, cbText, dwStart, fExpandLF, &out, r);
  FreeMem(buf);
  if (ok && !r->fData && !r->fEnd) return UUD_NODATA;
  if (ok && !OpenTemp(&f)) ok = FALSE;  // an empty file is a file
  if (f.h != HFILE_ERROR) {
    // A file that replaces another is on disk before the rename; a new one needs no wait.
    if (ok && f.fReplacing && _commit(f.h) != 0) {
      f.nError = UUD_WRITEERROR;
      ok = FALSE;
    }
    if (_lclose(f.h) != 0 && ok) {
      f.nError = UUD_WRITEERROR;
      ok = FALSE;
    }
  }
  if (ok && !ReplaceFileSafely(f.szTemp, lpszPath)) {
    f.nError = UUD_CANNOTOPEN;
    ok = FALSE;
  }
  if (!ok) {
    DosRemove(f.szTemp);
    return f.nError != UUD_OK ? f.nError : UUD_WRITEERROR;
  }
  return UUD_OK;
}
