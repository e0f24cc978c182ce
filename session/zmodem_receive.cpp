// ZMODEM receive: files offered by the sender, resumed or skipped by their dates.
#include "session/zmodem_internal.h"

namespace zmodem_detail {

// The closing exchange: ZFIN until the sender's "OO" (or silence). The sender
// answers at once and every file is already closed, so a short wait is enough; a
// sender that flushes its line on exit may lose the "OO" altogether. What follows
// is the service's next prompt: the exchange reads the line one byte at a time and
// gives back every byte that is not its own, so that the prompt reaches the next
// reader whole.
constexpr DWORD kFinWait = 2000;

void AckFin(ZMSTATE& s) {
  BYTE zero[4] = {};
  s.line->ReadSingly();
  for (int i = 0; i < 4; ++i) {
    SendBin(s, ZFIN, zero, false);
    int c = WaitChar(s, kFinWait);
    if (c == 'O') {
      int c2 = WaitChar(s, 100);
      if (c2 >= 0 && c2 != 'O') s.line->Unget();
      break;
    }
    if (c < 0) break;
    if ((c & 0x7F) != ZPAD) {
      // Not the sender's: the line has moved on without an "OO".
      s.line->Unget();
      break;
    }
    // The sender repeats its ZFIN when "*", maybe another "*", ZDLE and a
    // header format follow; anything else is the next text, given back whole.
    BYTE seen[4] = {BYTE(c)};
    int n = 1, k = WaitChar(s, 100);
    if (k >= 0) seen[n++] = BYTE(k);
    if (k >= 0 && (k & 0x7F) == ZPAD) {
      k = WaitChar(s, 100);
      if (k >= 0) seen[n++] = BYTE(k);
    }
    int format = -1;
    if (k == ZDLE) {
      k = WaitChar(s, 100);
      if (k >= 0) seen[n++] = BYTE(k);
      if (k == ZHEX || k == ZBIN || k == ZBIN32) format = k;
    }
    if (format < 0) {
      s.line->PutBack(seen, n);
      break;
    }
    BYTE hdr[4];
    int h = format == ZHEX ? ReadHexHeader(s, hdr, 0) : ReadBinHeader(s, hdr, format == ZBIN32, 0);
    if (h < 0) break;
  }
  s.line->GiveBack();
}

// Splits the caller's name argument into a directory and a forced name.
void SplitNameArgument(LPCSTR lpszFile, char* dir, size_t cbDir, char* forced, size_t cbForced) {
  std::snprintf(dir, cbDir, "%s", zmSettings.szDownloadDir);
  forced[0] = 0;
  if (!lpszFile || !*lpszFile) return;
  DWORD size;
  WORD d, t;
  BOOL fDir = FALSE;
  if (Files()->FindFile(lpszFile, &size, &d, &t, &fDir) && fDir) {
    std::snprintf(dir, cbDir, "%s", lpszFile);
    return;
  }
  const char* cut = nullptr;
  for (const char* p = lpszFile; *p; ++p)
    if (*p == '\\' || *p == ':' || *p == '/') cut = p;
  const char* name = cut ? cut + 1 : lpszFile;
  if (cut && cut > lpszFile) {
    size_t n = size_t(cut - lpszFile) + (*cut == ':' ? 1 : 0);
    if (n >= cbDir) n = cbDir - 1;
    std::memcpy(dir, lpszFile, n);
    dir[n] = 0;
  }
  if (!std::strpbrk(name, "?*")) std::snprintf(forced, cbForced, "%s", name);
}

// The last component of an offered name, upper-cased; "/" counts as a separator
// too, so no part of the name can lead out of the download directory.
bool OfferedName(const BYTE* info, int cb, char* out, size_t cbOut) {
  char name[256];
  int n = 0;
  for (int i = 0; i < cb && info[i] && n < 255; ++i) name[n++] = char(info[i]);
  name[n] = 0;
  const char* last = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == ':' || *p == '/') last = p + 1;
  size_t k = 0;
  for (const char* p = last; *p && k + 1 < cbOut; ++p) {
    char c = *p;
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    out[k++] = c;
  }
  out[k] = 0;
  return k > 0 && std::strcmp(out, ".") != 0 && std::strcmp(out, "..") != 0;
}

// File information: name, size (decimal), time (octal seconds since 1970, UTC).
void ParseFileInfo(const BYTE* info, int cb, DWORD* size, DWORD* mtime) {
  int i = 0;
  while (i < cb && info[i]) ++i;
  ++i;
  *size = 0;
  *mtime = 0;
  while (i < cb && info[i] == ' ') ++i;
  while (i < cb && info[i] >= '0' && info[i] <= '9') *size = *size * 10 + DWORD(info[i++] - '0');
  while (i < cb && info[i] == ' ') ++i;
  while (i < cb && info[i] >= '0' && info[i] <= '7') *mtime = *mtime * 8 + DWORD(info[i++] - '0');
}

void LogLine(int level, const char* fmt, const char* name) {
  char text[400];
  std::snprintf(text, sizeof text, fmt, name);
  Host()->AddEventLogItem(level, text);
}

OpenResult OpenReceiveFile(ZMSTATE& s, const BYTE* info, int cb, LPCSTR lpszFile) {
  char dir[260], forced[256], offered[256], name[256];
  SplitNameArgument(lpszFile, dir, sizeof dir, forced, sizeof forced);
  DWORD mtime;
  ParseFileInfo(info, cb, &s.dwSize, &mtime);
  bool fOffered = OfferedName(info, cb, offered, sizeof offered);
  if (forced[0]) {
    std::snprintf(name, sizeof name, "%s", forced);
  } else if (!fOffered || !lpfnMakeName(offered, name, sizeof name, !zmSettings.fConnectRun)) {
    SetMessage(s, "Skipped: unusable file name");
    return OPEN_SKIP;
  }
  Files()->UnixToDosTime(mtime, &s.wDate, &s.wTime);
  size_t dl = std::strlen(dir);
  // A path that does not fit is refused rather than cut to another name.
  if (std::snprintf(s.szFile, sizeof s.szFile, "%s%s%s", dir,
                    dl && dir[dl - 1] != '\\' && dir[dl - 1] != ':' ? "\\" : "", name) >= int(sizeof s.szFile)) {
    SetMessage(s, "Error opening file");
    return OPEN_FAILED;
  }
  std::snprintf(s.szShownName, sizeof s.szShownName, "%s", name);
  std::snprintf(s.status.szFileName, sizeof s.status.szFileName, "%s", name);
  s.status.dwFileSize = s.dwSize;
  s.dwResume = 0;

  DWORD have;
  WORD d, t;
  BOOL fDir = FALSE;
  if (Files()->FindFile(s.szFile, &have, &d, &t, &fDir)) {
    if (fDir) {
      SetMessage(s, "Error opening file");
      return OPEN_FAILED;
    }
    bool sameTime = d == s.wDate && t == s.wTime;
    if (sameTime && have == s.dwSize) {
      Show(s, TSF_NAME);
      SetMessage(s, "File is already complete");
      LogLine(TLOG_WARNING, "Skipped download '%s' - file already complete", name);
      return OPEN_SKIP;
    }
    if (sameTime && have < s.dwSize) {
      s.hFile = Files()->Open(s.szFile, TRUE);
      if (s.hFile < 0) {
        SetMessage(s, "Error opening file");
        return OPEN_FAILED;
      }
      if (Files()->Seek(s.hFile, 0, 2) != LONG(have)) {
        Files()->Close(s.hFile);
        s.hFile = -1;
        SetMessage(s, "Error positioning file");
        return OPEN_FAILED;
      }
      s.dwResume = have;
      SetMessage(s, "Recovering");
      LogLine(TLOG_WARNING, "Recovering download of '%s'", name);
    }
  }
  if (s.hFile < 0) {
    s.hFile = Files()->Create(s.szFile);
    if (s.hFile < 0) {
      Files()->MakeDirectoryPath(dir);
      s.hFile = Files()->Create(s.szFile);
    }
    if (s.hFile < 0) {
      SetMessage(s, "Error opening file");
      return OPEN_FAILED;
    }
    // Dated at once, so that a broken transfer is recognised and resumed.
    Files()->SetFileTime(s.hFile, s.wDate, s.wTime);
  }
  s.dwPos = s.dwResume;
  s.dwDone = 0;
  s.dwExpected = s.dwSize > s.dwResume ? s.dwSize - s.dwResume : 0;
  s.dwStart = Host()->GetTickCount();
  s.dwCps = 0;
  s.status.nGauge = -1;
  Show(s, TSF_NAME | TSF_SIZE);
  UpdateProgress(s);
  return OPEN_OK;
}

// Received data goes to the file a few blocks at a time. Every write moves the
// file's time, so the file is dated again at once after each: however the receive
// ends, a kill included, the partial file carries the offered date and is resumed
// (from what reached the disk).
constexpr DWORD kWriteBuffer = 32768;
BYTE abPending[kWriteBuffer];

bool FlushWrites(ZMSTATE& s) {
  if (!s.cbPending) return true;
  bool ok = Files()->Write(s.hFile, abPending, s.cbPending) == LONG(s.cbPending);
  s.cbPending = 0;
  Files()->SetFileTime(s.hFile, s.wDate, s.wTime);
  return ok;
}

bool Buffer(ZMSTATE& s, const BYTE* data, int cb) {
  if (s.cbPending + DWORD(cb) > kWriteBuffer && !FlushWrites(s)) return false;
  std::memcpy(abPending + s.cbPending, data, size_t(cb));
  s.cbPending += DWORD(cb);
  return true;
}

void CloseReceiveFile(ZMSTATE& s) {
  if (s.hFile < 0) return;
  FlushWrites(s);
  Files()->SetFileTime(s.hFile, s.wDate, s.wTime);
  Files()->Close(s.hFile);
  s.hFile = -1;
}

// 1 when the file is complete, 0 when it failed.
int ReceiveFile(ZMSTATE& s, LPCSTR lpszFile) {
  static BYTE buf[kMaxBlock];
  BYTE hdr[4];
  int retries = 10;
  bool sendPos = true;
  for (;;) {
    if (sendPos) {
      if (retries <= 0) return 0;
      SendHexPos(s, ZRPOS, s.dwPos);
    }
    sendPos = true;
    int c = GetHeader(s, hdr);
    ShowFrame(s, c);
    switch (c) {
      case ZDATA: {
        if (HeaderPos(hdr) != s.dwPos) {
          AddError(s);
          SetMessage(s, "Bad position");
          SendAttn(s);
          --retries;
          continue;
        }
        for (;;) {
          int cb;
          int end = RecvData(s, buf, kMaxBlock, &cb);
          if (end == ZCAN || end == ZNOCARRIER) return 0;
          if (end == ZTIMEOUT || end == ZERROR) {
            if (end == ZERROR) SendAttn(s);
            --retries;
            break;
          }
          if (AbortRequested() || s.fUserCancel) {
            SetMessage(s, "Aborted from keyboard");
            s.fUserCancel = true;
            return 0;
          }
          if (!Buffer(s, buf, cb)) {
            SetMessage(s, "Disk write error");
            return 0;
          }
          s.dwPos += DWORD(cb);
          s.dwDone += DWORD(cb);
          retries = 10;
          UpdateProgress(s);
          if (end == GOTCRCW || end == GOTCRCQ) SendHexPos(s, ZACK, s.dwPos);
          if (end == GOTCRCW || end == GOTCRCE) {
            sendPos = false;
            break;
          }
        }
        continue;
      }
      case ZFILE: {
        int cb;
        RecvData(s, buf, kMaxBlock, &cb);
        continue;
      }
      case ZNAK:
      case ZTIMEOUT:
        --retries;
        continue;
      case ZERROR:
        --retries;
        SendAttn(s);
        continue;
      case ZEOF:
        if (HeaderPos(hdr) == s.dwPos) {
          if (FlushWrites(s)) return 1;
          SetMessage(s, "Disk write error");
          return 0;
        }
        sendPos = false;
        continue;
      default:
        return 0;
    }
  }
}

// ZRINIT and the headers that answer it: ZFILE (info in buf), ZFIN/ZCOMPL, or a
// failure.
int RecvInit(ZMSTATE& s, BYTE* info, int* lpcbInfo, bool* lpfCommand) {
  BYTE hdr[4];
  s.cbAttn = 0;
  s.szAttn[0] = 0;
  for (int tries = 0; tries < 10; ++tries) {
    BYTE init[4] = {0, 0, 0, CANFDX | CANOVIO | CANBRK | CANFC32};
    SendHex(s, s.bInitHeader, s.bInitHeader == ZRINIT ? init : kZero);
    s.bInitHeader = ZRINIT;
    for (;;) {
      int c = GetHeader(s, hdr);
      ShowFrame(s, c);
      if (c == ZSINIT) {
        s.fEscCtl = (hdr[3] & 0x40) != 0;
        BYTE attn[33];
        int cb;
        int end = RecvData(s, attn, 32, &cb);
        if (end == GOTCRCW) {
          // At most 31 bytes are kept so that the string stays terminated.
          s.cbAttn = cb > 31 ? 31 : cb;
          std::memcpy(s.szAttn, attn, size_t(s.cbAttn));
          s.szAttn[s.cbAttn] = 0;
          SendHexPos(s, ZACK, 1);
        } else {
          SendHexPos(s, ZNAK, 0);
        }
        continue;
      }
      if (c == ZFILE) {
        int end = RecvData(s, info, kMaxBlock, lpcbInfo);
        if (end == GOTCRCW) return ZFILE;
        SendHexPos(s, ZNAK, 0);
        continue;
      }
      if (c == ZFIN || c == ZCOMPL) return c;
      if (c == ZCAN || c == ZNOCARRIER) return c;
      if (c == ZFREECNT) {
        SendHexPos(s, ZACK, Files()->GetFreeDiskSpace(zmSettings.szDownloadDir));
        continue;
      }
      if (c == ZCOMMAND) {
        // The peer's command is read and never run.
        int cb;
        RecvData(s, info, kMaxBlock, &cb);
        *lpfCommand = true;
        SetMessage(s, "Command refused");
        for (int i = 0; i < 11; ++i) {
          SendHexPos(s, ZCOMPL, 0);
          int k = GetHeader(s, hdr);
          if (k == ZFIN || k == ZCAN || k == ZNOCARRIER) return k;
        }
        return ZERROR;
      }
      break;  // anything else: the next try
    }
  }
  SetMessage(s, "Timeout");
  return ZTIMEOUT;
}

}  // namespace zmodem_detail
