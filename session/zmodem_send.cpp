// ZMODEM send: files from a list, with the receiver's buffer and recovery rules.
#include "session/zmodem_internal.h"

namespace zmodem_detail {

// The file is read 32 KB at a time and handed out a subpacket at a time; a new
// frame (after ZRPOS) starts the read-ahead afresh from its position.
constexpr DWORD kReadAhead = 32768;
BYTE abAhead[kReadAhead];
DWORD cbAhead, posAhead;

bool ReadAhead(int hf, BYTE* out, DWORD n) {
  if (cbAhead - posAhead < n) {
    std::memmove(abAhead, abAhead + posAhead, cbAhead - posAhead);
    cbAhead -= posAhead;
    posAhead = 0;
    LONG got = Files()->Read(hf, abAhead + cbAhead, kReadAhead - cbAhead);
    if (got > 0) cbAhead += DWORD(got);
    if (cbAhead < n) return false;
  }
  std::memcpy(out, abAhead + posAhead, n);
  posAhead += n;
  return true;
}

bool SendSubpacket(ZMSTATE& s, const BYTE* data, int cb, BYTE end, bool fCrc32) {
  static BYTE out[ZM_SUBPACKET_ROOM(kMaxBlock)];
  int n = ZmodemDataSubpacket(data, cb, end, fCrc32, out);
  return s.line->Write(out, n);
}

bool CarrierLost(ZMSTATE& s) { return zmSettings.fDtr && !s.line->Carrier(); }

// Between subpackets: a header start or CAN from the receiver, or too much noise,
// ends the frame.
bool ReceiverInterrupts(ZMSTATE& s, int& noise) {
  for (;;) {
    int c = s.line->Get(0);
    if (c < 0) return false;
    int c7 = c & 0x7F;
    if (c7 == ZPAD || c7 == CAN) {
      s.line->Unget();
      return true;
    }
    if (c7 == XON || c7 == XOFF) continue;
    noise += 2;
    if (noise > 100) return true;
  }
}

SendResult SendFileData(ZMSTATE& s, int hf, bool fCrc32) {
  static BYTE buf[kMaxBlock];
  BYTE hdr[4];
  bool recovering = false;
  bool fEofSent = false;
  int nSilent = 0;  // time-outs and damaged headers; ZRPOS has its own limit
  DWORD dwLastRpos = ~DWORD(0);
  int nSameRpos = 0;
  for (;;) {
    // A new frame from dwPos.
    if (Files()->Seek(hf, LONG(s.dwPos), 0) != LONG(s.dwPos)) return SEND_FAILED;
    cbAhead = posAhead = 0;
    if (s.dwPos < s.dwSize) {
      PosHeader(s.dwPos, hdr);
      SendBin(s, ZDATA, hdr, fCrc32);
      int noise = 0;
      DWORD window = 0;
      BYTE end = ZCRCG;
      while (s.dwPos < s.dwSize) {
        if (AbortRequested() || !PumpAndCheck(s)) {
          s.fUserCancel = true;
          SetMessage(s, "Aborted from keyboard");
          return SEND_FAILED;
        }
        if (CarrierLost(s)) {
          ShowFrame(s, ZNOCARRIER);
          return SEND_FAILED;
        }
        if (ReceiverInterrupts(s, noise)) {
          SendSubpacket(s, buf, 0, ZCRCE, fCrc32);
          end = ZCRCE;
          break;
        }
        DWORD n = s.dwSize - s.dwPos < DWORD(kMaxBlock) ? s.dwSize - s.dwPos : DWORD(kMaxBlock);
        if (s.dwRxBuf && n > s.dwRxBuf - window) n = s.dwRxBuf - window;
        if (!ReadAhead(hf, buf, n)) {
          SetMessage(s, "Error reading file");
          return SEND_FAILED;
        }
        end = ZCRCG;
        if (s.dwPos + n >= s.dwSize || (s.dwRxBuf && window + n >= s.dwRxBuf) ||
            (!s.dwRxBuf && !(s.bRxFlags & CANOVIO)) || recovering)
          end = ZCRCW;
        if (!SendSubpacket(s, buf, int(n), end, fCrc32)) {
          // The line gave up the write: the user stopped it while it waited,
          // or the line is gone.
          if (AbortRequested()) {
            s.fUserCancel = true;
            SetMessage(s, "Aborted from keyboard");
          }
          return SEND_FAILED;
        }
        s.dwPos += n;
        s.dwDone += n;
        window += n;
        UpdateProgress(s);
        if (end == ZCRCW) break;
      }
    }
    if (s.dwPos >= s.dwSize) {
      PosHeader(s.dwPos, hdr);
      SendBin(s, ZEOF, hdr, fCrc32);
      fEofSent = true;
    }
    // Headers after a frame or after ZEOF.
    bool again = false;
    while (!again) {
      int c = GetHeader(s, hdr);
      ShowFrame(s, c);
      switch (c) {
        case ZACK:
          recovering = false;
          if (s.dwPos < s.dwSize) again = true;
          break;
        case ZRPOS:
          // Only positions inside the file can be resent.
          if (HeaderPos(hdr) > s.dwSize) {
            AddError(s);
            return SEND_FAILED;
          }
          // Shown as an error; only asking again and again for the same
          // position without progress ends the send.
          AddError(s);
          if (HeaderPos(hdr) == dwLastRpos && ++nSameRpos > kMaxErrors) return SEND_FAILED;
          if (HeaderPos(hdr) != dwLastRpos) nSameRpos = 0;
          dwLastRpos = HeaderPos(hdr);
          s.dwPos = dwLastRpos;
          recovering = true;
          // What the receiver sent meanwhile answers frames it skipped: a
          // receiver far behind repeats the same request for each of them,
          // and those repeats must not count as requests without progress.
          s.line->Purge();
          again = true;
          break;
        case ZRINIT:
          // The receiver takes ZEOF only at its own end of the file: after one,
          // a ZRINIT means the file is complete even when a late repeat of an
          // earlier ZRPOS has set us back since.
          if (s.dwPos >= s.dwSize || fEofSent) {
            s.dwPos = s.dwSize;
            return SEND_DONE;
          }
          return SEND_FAILED;
        case ZSKIP:
          return s.dwPos >= s.dwSize ? SEND_DONE : SEND_FAILED;
        case ZCAN:
        case ZNOCARRIER:
        case ZABORT:
        case ZFERR:
          return SEND_FAILED;
        case ZTIMEOUT:
        case ZERROR:
          AddError(s);
          if (++nSilent > kMaxErrors) return SEND_FAILED;
          if (s.dwPos >= s.dwSize) {
            PosHeader(s.dwPos, hdr);
            SendBin(s, ZEOF, hdr, fCrc32);
          }
          break;
        default:
          break;  // ignored
      }
    }
  }
}

const char* BaseName(const char* path) {
  const char* b = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == ':' || *p == '/') b = p + 1;
  return b;
}

SendResult SendOneFile(ZMSTATE& s, const char* path) {
  int hf = Files()->Open(path, FALSE);
  if (hf < 0) {
    SetMessage(s, "Error opening file");
    return SEND_FAILED;
  }
  LONG size = Files()->Seek(hf, 0, 2);
  if (size < 0) {
    Files()->Close(hf);
    return SEND_FAILED;
  }
  s.dwSize = DWORD(size);
  s.dwPos = 0;
  s.dwDone = 0;
  s.dwExpected = s.dwSize;
  s.status.nGauge = -1;
  const char* base = BaseName(path);
  std::snprintf(s.status.szFileName, sizeof s.status.szFileName, "%.255s", base);
  s.status.dwFileSize = s.dwSize;
  Show(s, TSF_NAME | TSF_SIZE);

  BYTE info[300];
  int cbInfo = std::snprintf(reinterpret_cast<char*>(info), sizeof info, "%s%c%ld%c", base, 0, long(size), 0);
  bool fCrc32 = (s.bRxFlags & CANFC32) != 0;
  BYTE hdr[4] = {};
  int errorsAtStart = s.nErrors;
  SendResult r = SEND_FAILED;
  bool fSendHeader = true;
  for (;;) {
    BYTE zero[4] = {};
    if (fSendHeader) {
      SendBin(s, ZFILE, zero, fCrc32);
      SendSubpacket(s, info, cbInfo, ZCRCW, fCrc32);
    }
    int c = GetHeader(s, hdr);
    ShowFrame(s, c);
    // A receiver that repeated its ZRINIT before our ZFILE reached it answers the
    // ZFILE after the repeat: wait for that answer once rather than send the file
    // header again, which would get two answers to each later header.
    if (c == ZRINIT && fSendHeader) {
      fSendHeader = false;
      continue;
    }
    fSendHeader = true;
    if (c == ZSKIP) {
      r = SEND_SKIPPED;
      break;
    }
    if (c == ZRPOS) {
      s.dwPos = HeaderPos(hdr) <= s.dwSize ? HeaderPos(hdr) : 0;
      s.dwExpected = s.dwSize - s.dwPos;
      r = SendFileData(s, hf, fCrc32);
      break;
    }
    if (c == ZCAN || c == ZNOCARRIER) break;
    AddError(s);
    if (s.nErrors - errorsAtStart > kMaxErrors) break;
  }
  Files()->Close(hf);
  if (r == SEND_DONE) {
    s.status.nGauge = 100;
    Show(s, TSF_GAUGE);
    DWORD secs = (Host()->GetTickCount() - s.dwStart) / 1000;
    DWORD rate = secs ? s.dwDone / secs : 0;
    if (s.nErrors == errorsAtStart && rate) {
      char t[32], text[400];
      FormatTransferTime(s.dwExpected / rate, t, sizeof t);
      std::snprintf(text, sizeof text, "ZMODEM upload '%s' complete, %s at %u cps", base, t, unsigned(rate));
      Host()->AddEventLogItem(TLOG_MESSAGE, text);
    }
  }
  return r;
}

}  // namespace zmodem_detail
