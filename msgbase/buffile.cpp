/*
 * Reads a file line by line or gathers small writes through one buffer, and builds texts in a
 * single growing block. When reading, the bytes from lpCurrent to lpEnd are still unread: Peek
 * refills them when they run out, Take steps over one, and ReadBufFileLine is built on both. When
 * writing, the bytes before lpCurrent wait until the buffer is full or CloseBufFile writes the
 * rest, so a writer must be closed to be complete. Formatted and wrapped text both end in
 * AppendLine, which makes room through Reserve before it changes a count.
 */
#include "buffile.h"

#include "alloc.h"

#include <cstring>

// When this returns null the handle is still open and still the caller's.
LPBUFFILE OpenBufFile(HFILE hFile, WORD wMode) {
  auto* bf = static_cast<LPBUFFILE>(AllocMem(sizeof(BUFFILE)));
  if (!bf) return nullptr;
  bf->hFile = hFile;
  bf->wMode = wMode;
  if (wMode == 0) {
    LONG len = _llseek(hFile, 0, 2);
    _llseek(hFile, 0, 0);
    bf->dwFileSize = len > 0 ? (DWORD)len : 0;
    // One byte more than is read at a time, for the zero that Refill puts behind the data: a file
    // of 100 bytes gets a buffer of 101.
    bf->wBufSize = (WORD)((bf->dwFileSize < BUFFILE_MAX ? bf->dwFileSize : BUFFILE_MAX) + 1);
  } else {
    bf->wBufSize = BUFFILE_MAX;
  }
  bf->lpBuffer = static_cast<LPBYTE>(AllocMem(bf->wBufSize));
  if (!bf->lpBuffer) {
    FreeMem(bf);
    return nullptr;
  }
  bf->lpCurrent = bf->lpEnd = bf->lpBuffer;
  return bf;
}

namespace {

// Refills the read buffer; false at the end of the file.
bool Refill(LPBUFFILE bf) {
  if (bf->fEof) return false;
  UINT got = _lread(bf->hFile, bf->lpBuffer, (UINT)(bf->wBufSize - 1));
  // A read error ends the data just as the end of the file does.
  if (got == (UINT)HFILE_ERROR || got == 0) {
    bf->fEof = TRUE;
    bf->lpCurrent = bf->lpEnd = bf->lpBuffer;
    return false;
  }
  bf->lpCurrent = bf->lpBuffer;
  bf->lpEnd = bf->lpBuffer + got;
  *bf->lpEnd = 0;
  return true;
}

// The next byte, refilling as needed; -1 at the end of the file.
int Peek(LPBUFFILE bf) {
  if (bf->lpCurrent >= bf->lpEnd && !Refill(bf)) return -1;
  return *bf->lpCurrent;
}

void Take(LPBUFFILE bf) {
  ++bf->lpCurrent;
  ++bf->dwPosition;
}

}  // namespace

BOOL ReadBufFileLine(LPBUFFILE bf, LPSTR line, WORD cbLine, WORD FAR* lpwCount) {
  WORD stored = 0, ends = 0;
  bool eof = false;
  if (cbLine == 0) return FALSE;
  for (;;) {
    int c = Peek(bf);
    if (c < 0) {
      eof = true;
      break;
    }
    if (c == '\r' || c == '\n') break;
    if (stored >= cbLine - 1) break;
    Take(bf);
    if (c == 0) continue;  // a zero byte is not text; it must not end the data
    line[stored++] = (char)c;
  }
  // This also holds for a line that fills the buffer exactly: with cbLine 5, "abcd" and its CR LF
  // give 4 characters and a count of 6, and the next call does not start with an empty line.
  if (!eof && stored < cbLine - 1 + 1) {
    int c = Peek(bf);
    if (c == '\r') {
      Take(bf);
      ++ends;
      // Peek may refill here, so a CR LF split between two buffers still counts as one line end.
      if (Peek(bf) == '\n') {
        Take(bf);
        ++ends;
      }
    } else if (c == '\n') {
      Take(bf);
      ++ends;
    }
  }
  line[stored] = 0;
  if (lpwCount) *lpwCount = (WORD)(stored + ends);
  if (eof) return FALSE;
  // A cut piece or a line end: more may follow. A last line without its end comes
  // back with 0 only when the file ends right after it.
  if (ends == 0 && Peek(bf) < 0 && stored == 0) return FALSE;
  return TRUE;
}

BOOL WriteBufFile(LPBUFFILE bf, LPCVOID data, WORD cb) {
  DWORD waiting = (DWORD)(bf->lpCurrent - bf->lpBuffer);
  // With 65,000 bytes waiting, 300 more would pass 65,280, so the 65,000 are written first and the
  // 300 start the buffer again. fError stays set after a failure, so CloseBufFile still reports
  // it.
  if (waiting + cb > bf->wBufSize) {
    if (waiting && _lwrite(bf->hFile, (LPCSTR)bf->lpBuffer, (UINT)waiting) != waiting) bf->fError = TRUE;
    bf->lpCurrent = bf->lpBuffer;
    bf->dwPosition = 0;
    if (bf->fError) return FALSE;
  }
  if (cb > bf->wBufSize) return FALSE;
  memcpy(bf->lpCurrent, data, cb);
  bf->lpCurrent += cb;
  bf->dwPosition += cb;
  return TRUE;
}

// Meant for reading: what is buffered is dropped, not written.
void SeekBufFile(LPBUFFILE bf, DWORD off) {
  _llseek(bf->hFile, (LONG)off, 0);
  bf->lpCurrent = bf->lpEnd = bf->lpBuffer;
  bf->lpBuffer[0] = 0;
  bf->fEof = FALSE;
  bf->dwPosition = off;
}

DWORD GetBufFileSize(LPBUFFILE bf) { return bf->dwFileSize; }
DWORD GetBufFilePos(LPBUFFILE bf) { return bf->dwPosition; }

BOOL CloseBufFile(LPBUFFILE bf) {
  BOOL ok = !bf->fError;
  if (bf->wMode == 1) {
    UINT waiting = (UINT)(bf->lpCurrent - bf->lpBuffer);
    if (waiting && _lwrite(bf->hFile, (LPCSTR)bf->lpBuffer, waiting) != waiting) ok = FALSE;
  }
  if (_lclose(bf->hFile) == HFILE_ERROR) ok = FALSE;
  FreeMem(bf->lpBuffer);
  FreeMem(bf);
  return ok;
}

// ---------------------------------------------------------------- TEXTBUILD

LPTEXTBUILD CreateTextBuild(WORD wKind, WORD wFlags) {
  auto* tb = static_cast<LPTEXTBUILD>(AllocMem(sizeof(TEXTBUILD)));
  if (!tb) return nullptr;
  tb->wKind = wKind;
  tb->wFlags = wFlags;
  return tb;
}

namespace {

// The text grows by half again each time, so a long text is not copied per line.
bool Reserve(LPTEXTBUILD tb, DWORD need) {
  // With a capacity of 256 and 200 bytes used, 100 more raise it to 384. When growing fails, the
  // old text and capacity stay.
  if (tb->dwSize + need <= tb->dwCapacity) return true;
  DWORD cap = tb->dwCapacity + tb->dwCapacity / 2;
  if (cap < tb->dwSize + need) cap = tb->dwSize + need;
  if (cap < 256) cap = 256;
  LPSTR p = static_cast<LPSTR>(tb->lpText ? ReallocGlobalMem(tb->lpText, cap) : AllocGlobalMem(cap));
  if (!p) return false;
  tb->lpText = p;
  tb->dwCapacity = cap;
  return true;
}

BOOL AppendLine(LPTEXTBUILD tb, const char* line, size_t len) {
  if (len > TEXTBUILD_LINE_MAX) len = TEXTBUILD_LINE_MAX;
  // The 4 are the leading blank, CR, LF and the closing zero, which dwSize leaves out.
  if (!Reserve(tb, (DWORD)len + 4)) return FALSE;
  char* p = tb->lpText + tb->dwSize;
  if (tb->wFlags & TB_LEADINGBLANK) {
    *p++ = ' ';
    tb->dwLength += 1;
    tb->dwSize += 1;
  }
  memcpy(p, line, len);
  p[len] = '\r';
  p[len + 1] = '\n';
  p[len + 2] = 0;
  tb->dwLength += (DWORD)len;
  tb->dwSize += (DWORD)len + 2;
  return TRUE;
}

}  // namespace

BOOL AppendTextBuildLineV(LPTEXTBUILD tb, LPCSTR fmt, va_list args) {
  char work[1100];
  wvsprintf(work, fmt, args);
  work[sizeof work - 1] = 0;
  return AppendLine(tb, work, strnlen(work, TEXTBUILD_LINE_MAX));
}

BOOL AppendTextBuildLine(LPTEXTBUILD tb, LPCSTR fmt, ...) {
  va_list args;
  va_start(args, fmt);
  BOOL ok = AppendTextBuildLineV(tb, fmt, args);
  va_end(args);
  return ok;
}

BOOL AppendWrappedText(LPTEXTBUILD tb, LPCSTR in) {
  size_t pos = 0;
  for (;;) {
    char line[WRAP_COLUMNS + 8 + 1];
    int col = 0;
    size_t start = pos;
    long breakPos = -1;
    int breakCol = -1;
    while (col < WRAP_COLUMNS) {
      char c = in[pos];
      if (c == 0 || c == '\r') break;
      if (c == ' ' && in[pos + 1] == '\r') {  // a blank at a line end joins the lines
        line[col++] = ' ';
        pos += 2;
        if (in[pos] == '\n') ++pos;
        continue;
      }
      if (c == ' ' || c == '\t') {
        breakPos = (long)pos;
        breakCol = col;
      }
      if (c == '\t') {
        do line[col++] = ' ';
        while (col % 8);
        ++pos;
        continue;
      }
      line[col++] = c;
      ++pos;
    }
    // A full line goes back to its last blank, which stays at its end: with that blank at column
    // 70 the line has 71 characters and the next begins behind it. A word without a blank before
    // it is cut at 74.
    if (col >= WRAP_COLUMNS && in[pos] != '\r' && in[pos] != 0 && breakPos > (long)start) {
      col = breakCol + 1;
      pos = (size_t)breakPos + 1;
    }
    if (col > WRAP_COLUMNS + 6) col = WRAP_COLUMNS + 6;
    if (!AppendLine(tb, line, (size_t)col)) return FALSE;
    if (in[pos] == '\r') ++pos;
    if (in[pos] == '\n') ++pos;
    if (in[pos] == 0) break;
  }
  return TRUE;
}

// Appending may move the block, so a pointer taken earlier must be fetched again.
LPSTR GetTextBuildText(LPTEXTBUILD tb) { return tb->lpText; }
DWORD GetTextBuildLength(LPTEXTBUILD tb) { return tb->dwLength; }
DWORD GetTextBuildSize(LPTEXTBUILD tb) { return tb->dwSize; }

BOOL FreeTextBuild(LPTEXTBUILD tb) {
  if (tb->lpText) FreeGlobalMem(tb->lpText);
  FreeMem(tb);
  return TRUE;
}
