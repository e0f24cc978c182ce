// ZMODEM framing: headers, data subpackets, escapes, waits and the status shown.
#include "session/zmodem_internal.h"

namespace zmodem_detail {

void Show(ZMSTATE& s, UINT changed) { Host()->ShowStatus(&s.status, changed); }

void SetMessage(ZMSTATE& s, const char* text) {
  std::snprintf(s.status.szLastMessage, sizeof s.status.szLastMessage, "%s", text);
  Show(s, TSF_MESSAGE);
}

void ShowFrame(ZMSTATE& s, int nFrame) {
  ZmodemFrameText(nFrame, s.fSend, s.status.szLastMessage, sizeof s.status.szLastMessage);
  Show(s, TSF_MESSAGE);
}

// The count is kept in the state and copied to the status record, so the limit checks and the
// display agree.
void AddError(ZMSTATE& s) {
  ++s.nErrors;
  s.status.nErrors = s.nErrors;
  Show(s, TSF_ERRORS);
}

bool AbortRequested() { return fTransferCancel || Host()->IsEscapeDown(); }

// One pump round at most every 100 ms while bytes flow, so that the interface stays
// live without a round per byte. FALSE when the user asked to stop.
bool PumpAndCheck(ZMSTATE& s) {
  DWORD now = Host()->GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms. A stop request skips the limit and is handled at once.
  if (now - s.dwLastPump < 100 && !AbortRequested()) return true;
  s.dwLastPump = now;
  // The request is tested again after the pump, since a message handled there may have made it.
  if (!Host()->PumpMessage() || AbortRequested()) {
    s.fUserCancel = true;
    return false;
  }
  return true;
}

// A byte within ms, in 100 ms slices with the pump and abort checks between them.
int WaitChar(ZMSTATE& s, DWORD ms) {
  if (s.line->Buffered()) {
    // Buffered bytes are served without a look at the clock except every few KB.
    if ((++s.nSincePump & 0xFFF) == 0 && !PumpAndCheck(s)) return kUserCancel;
    return s.line->Get(0);
  }
  DWORD waited = 0;
  for (;;) {
    // A wait of 250 ms runs as 100, 100 and 50. A wait of 0 polls once, checks for a stop and
    // reports a time-out.
    DWORD slice = ms - waited < 100 ? ms - waited : 100;
    int c = s.line->Get(slice);
    if (c != ZTIMEOUT) {
      if (c >= 0 && !PumpAndCheck(s)) return kUserCancel;
      return c;
    }
    waited += slice;
    // Clearing the time lets the next check pump now instead of being held back by the 100 ms
    // limit.
    s.dwLastPump = 0;
    if (!PumpAndCheck(s)) return kUserCancel;
    if (waited >= ms) return ZTIMEOUT;
  }
}

// Receive side: the 10-second character limit; send side: ms as given.
int ReadChar(ZMSTATE& s, DWORD ms) {
  // The receive side replaces whatever was passed, which is why its callers can pass 0.
  if (!s.fSend) ms = zmSettings.dwCharTimeout;
  return WaitChar(s, ms);
}

// ZDLE decoding: a byte, GOTOR | frame end, kGotCan, or ZERROR/ZTIMEOUT/ZNOCARRIER.
int ZdlRead(ZMSTATE& s, DWORD ms) {
  int c;
  for (;;) {
    c = ReadChar(s, ms);
    // A stop by the user is reported like a cancel from the other end, so callers need one test
    // for both.
    if (c < 0) return c == kUserCancel ? kGotCan : c;
    // Printable bytes, with or without the top bit, need no decoding. Only 0x00 to 0x1F and 0x80
    // to 0x9F go on to the checks below.
    if (c & 0x60) return c;
    if (c == ZDLE) break;
    // The peer escapes flow control bytes that belong to the data, so a bare one came from the
    // line and is dropped.
    if (IsFlow(c)) continue;
    return c;
  }
  for (;;) {
    c = ReadChar(s, ms);
    // ZDLE and four more CAN cancel.
    for (int k = 0; k < 3 && c == CAN; ++k) c = ReadChar(s, ms);
    if (c < 0) return c == kUserCancel ? kGotCan : c;
    switch (c) {
      case CAN:
        return kGotCan;
      case ZCRCE:
      case ZCRCG:
      case ZCRCQ:
      case ZCRCW:
        return c | GOTOR;
      case ZRUB0:
        return 0x7F;
      case ZRUB1:
        return 0xFF;
      case XON:
      case XOFF:
      case XON | 0x80:
      case XOFF | 0x80:
        continue;
      default:
        // An escaped byte travels with bit 6 flipped: ZDLE 0x58 is 0x18 and ZDLE 0xCD is 0x8D.
        // Only 0x40 to 0x5F and 0xC0 to 0xDF are valid here.
        if ((c & 0x60) == 0x40) return c ^ 0x40;
        return ZERROR;
    }
  }
}

int HexNibble(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper case included: the digits are lowercase
}

// A hex header character: top bit stripped, flow control skipped.
int HexChar(ZMSTATE& s, DWORD ms) {
  for (;;) {
    int c = ReadChar(s, ms);
    if (c < 0) return c;
    c &= 0x7F;
    if (c == XON || c == XOFF) continue;
    return c;
  }
}

int ReadHexHeader(ZMSTATE& s, BYTE hdr[4], DWORD ms) {
  // The type, four header bytes and two CRC bytes, sent as 14 digits.
  BYTE b[7];
  for (int i = 0; i < 7; ++i) {
    int hi = HexChar(s, ms);
    if (hi < 0) return hi == kUserCancel ? ZCAN : hi;
    int lo = HexChar(s, ms);
    if (lo < 0) return lo == kUserCancel ? ZCAN : lo;
    int a = HexNibble(hi), z = HexNibble(lo);
    if (a < 0 || z < 0) {
      AddError(s);
      return ZERROR;
    }
    b[i] = BYTE((a << 4) | z);
  }
  // Run over the data and its own CRC, the 16-bit CRC comes to 0 when nothing was damaged.
  if (UpdateCrc16(0, b, 7) != 0) {
    AddError(s);
    return ZERROR;
  }
  // The header is already verified, so a missing line end does not reject it. An XON after the LF
  // is left for the next hunt, which skips it.
  int c = ReadChar(s, ms);
  if (c >= 0 && (c & 0x7F) == 0x0D) ReadChar(s, ms);  // the LF
  std::memcpy(hdr, b + 1, 4);
  s.fRxCrc32 = false;
  return b[0];
}

int ReadBinHeader(ZMSTATE& s, BYTE hdr[4], bool fCrc32, DWORD ms) {
  BYTE b[9];
  // The type and four header bytes, then a CRC of four bytes or two.
  int n = fCrc32 ? 9 : 7;
  for (int i = 0; i < n; ++i) {
    int c = ZdlRead(s, ms);
    if (c < 0) return c;
    if (c == kGotCan) return ZCAN;
    // A frame end cannot occur inside a header, so this one is damaged.
    if (c & GOTOR) {
      AddError(s);
      return ZERROR;
    }
    b[i] = BYTE(c);
  }
  bool ok = fCrc32 ? UpdateCrc32(0xFFFFFFFFUL, b, 9) == CRC32_RESIDUE : UpdateCrc16(0, b, 7) == 0;
  if (!ok) {
    AddError(s);
    return ZERROR;
  }
  std::memcpy(hdr, b + 1, 4);
  // RecvData reads this to know which CRC closes the subpackets that follow.
  s.fRxCrc32 = fCrc32;
  return b[0];
}

// Hunts for the next header. Receive side: at most the baud rate's number of
// characters; send side: ten 1-second silences or 2048 stray characters.
int GetHeader(ZMSTATE& s, BYTE hdr[4]) {
  const DWORD hunt = s.fSend ? 1000 : 0, hdrms = s.fSend ? 2500 : 0;
  // At 19200 baud the receive side gives up after 19200 stray characters; at 300 baud the floor of
  // 1024 applies.
  const DWORD limit = s.fSend ? 2048 : (zmSettings.dwBaudRate > 1024 ? zmSettings.dwBaudRate : 1024);
  DWORD stray = 0;
  int nCan = 0, nTimeouts = 0;
  int c;
  if (s.fHeaderStarted) {
    s.fHeaderStarted = false;
    goto format;
  }
  for (;;) {
    c = ReadChar(s, hunt);
    // The send side rides out nine silences and reports the tenth. Any character starts the count
    // again.
    if (c == ZTIMEOUT && s.fSend && ++nTimeouts < 10) continue;
    if (c < 0) return c == kUserCancel ? ZCAN : c;
    nTimeouts = 0;
    c &= 0x7F;
    if (c == XON || c == XOFF) continue;
    if (c == CAN) {
      if (++nCan >= 5) return ZCAN;
      continue;
    }
    if (c == ZPAD) {
      // A hex header begins with two pads, and noise may add more, so the whole run is read before
      // ZDLE is looked for.
      do {
        c = ReadChar(s, hdrms);
        if (c < 0) return c == kUserCancel ? ZCAN : c;
        c &= 0x7F;
      } while (c == ZPAD || c == XON || c == XOFF);
      if (c == ZDLE) {
        // ZDLE and CAN are the same byte, so this one already counts as the first of the five that
        // cancel.
        nCan = 1;
        goto format;
      }
    } else {
      nCan = 0;
    }
    if (++stray > limit) {
      AddError(s);
      return ZERROR;
    }
    continue;
  format:
    c = ReadChar(s, hdrms);
    if (c < 0) return c == kUserCancel ? ZCAN : c;
    switch (c & 0x7F) {
      case ZBIN:
        return ReadBinHeader(s, hdr, false, hdrms);
      case ZBIN32:
        return ReadBinHeader(s, hdr, true, hdrms);
      case ZHEX:
        return ReadHexHeader(s, hdr, hdrms);
      case CAN:
        if (++nCan >= 5) return ZCAN;
        break;
      default:
        break;
    }
    if (++stray > limit) {
      AddError(s);
      return ZERROR;
    }
  }
}

// A data subpacket into buf: the frame end (GOTCRCx) or an error.
int RecvData(ZMSTATE& s, BYTE* buf, int cbMax, int* lpcb) {
  int n = 0;
  *lpcb = 0;
  for (;;) {
    // Runs of plain bytes straight from the line's buffer, with the pump and
    // abort checks every few KB as for single bytes.
    if (int k = s.line->TakePlain(buf + n, cbMax - n)) {
      // The exclusive or shows whether the count crossed a multiple of 4096, even when a run jumps
      // over it: from 4000 to 4200 bit 12 changes and the check is made.
      unsigned before = s.nSincePump;
      s.nSincePump += unsigned(k);
      n += k;
      if (((before ^ s.nSincePump) & ~0xFFFu) && !PumpAndCheck(s)) return ZCAN;
    }
    int c = ZdlRead(s, 0);
    if (c < 0) {
      if (c == ZERROR) s.line->Purge();
      return c;
    }
    if (c == kGotCan) return ZCAN;
    if (c & GOTOR) {
      // Dropping GOTOR gives back the byte as sent, which the CRC covers.
      BYTE end = BYTE(c);
      BYTE crc[4];
      int ncrc = s.fRxCrc32 ? 4 : 2;
      for (int i = 0; i < ncrc; ++i) {
        int k = ZdlRead(s, 0);
        if (k == kGotCan) return ZCAN;
        if (k < 0 || (k & GOTOR)) {
          if (k == ZERROR || k >= 0) s.line->Purge();
          return k < 0 ? k : ZERROR;
        }
        crc[i] = BYTE(k);
      }
      bool ok;
      if (s.fRxCrc32) {
        // The order must match the sender's: data, frame end, then the received CRC. The result is
        // then the fixed residue.
        DWORD v = UpdateCrc32(UpdateCrc32Byte(UpdateCrc32(0xFFFFFFFFUL, buf, n), end), crc, 4);
        ok = v == CRC32_RESIDUE;
      } else {
        WORD v = UpdateCrc16(UpdateCrc16Byte(UpdateCrc16(0, buf, n), end), crc, 2);
        ok = v == 0;
      }
      if (!ok) {
        AddError(s);
        // The rest of the burst is dropped, so the next header hunt does not have to wade through
        // it.
        s.line->Purge();
        return ZERROR;
      }
      *lpcb = n;
      return c;
    }
    // Tested after the frame end, so a subpacket of exactly cbMax bytes is accepted and one more
    // byte is an error.
    if (n >= cbMax) {
      s.line->Purge();
      return ZERROR;
    }
    buf[n++] = BYTE(c);
  }
}

bool SendHex(ZMSTATE& s, BYTE type, const BYTE hdr[4]) {
  // A hex header takes at most 21 bytes: 4 to open, 14 digits, CR, LF and XON.
  BYTE out[32];
  return s.line->Write(out, ZmodemHexHeader(type, hdr, out));
}

bool SendHexPos(ZMSTATE& s, BYTE type, DWORD pos) {
  BYTE h[4];
  PosHeader(pos, h);
  return SendHex(s, type, h);
}

bool SendBin(ZMSTATE& s, BYTE type, const BYTE hdr[4], bool fCrc32) {
  BYTE out[32];
  int mode = s.fSend ? ZMESC_SEND : s.fEscCtl ? ZMESC_ALLCTL : ZMESC_RECEIVE;
  return s.line->Write(out, ZmodemBinHeader(type, hdr, fCrc32, mode, out));
}

void SendAttn(ZMSTATE& s) {
  if (s.cbAttn) s.line->Write(reinterpret_cast<const BYTE*>(s.szAttn), s.cbAttn);
}

// Whole seconds since the start and the rate; the dialog's time fields.
void UpdateProgress(ZMSTATE& s) {
  UINT changed = 0;
  // The product needs 64 bits: 50,000,000 times 100 does not fit in 32. An empty or unknown size
  // shows 100.
  int pct = s.dwSize ? int((unsigned long long)s.dwPos * 100 / s.dwSize) : 100;
  if (pct > 100) pct = 100;
  if (pct != s.status.nGauge) {
    s.status.nGauge = pct;
    changed |= TSF_GAUGE;
  }
  DWORD secs = (Host()->GetTickCount() - s.dwStart) / 1000;
  if (secs >= 1) {
    // The rate is an average since dwStart: 30000 bytes in 7 seconds give 4285. A rate of 0 is
    // passed over, as it divides below.
    DWORD rate = s.dwDone / secs;
    if (rate && rate != s.dwCps) {
      s.dwCps = rate;
      s.status.dwCps = rate;
      // Both values are unsigned, so without the test a file longer than announced would show a
      // huge time left.
      DWORD left = s.dwExpected > s.dwDone ? s.dwExpected - s.dwDone : 0;
      FormatTransferTime(left / rate, s.status.szTimeRemaining, sizeof s.status.szTimeRemaining);
      FormatTransferTime(s.dwExpected / rate, s.status.szTransferTime, sizeof s.status.szTransferTime);
      changed |= TSF_CPS | TSF_TIME | TSF_REMAINING;
    }
  }
  if (changed) Show(s, changed);
}

// Waits by reading the line and dropping what comes. A byte ends Get early, so the clock is looked
// at again; a lost line ends the pause at once.
void Pause(ZMSTATE& s, DWORD ms) {
  DWORD start = Host()->GetTickCount();
  while (Host()->GetTickCount() - start < ms) {
    if (s.line->Get(ms - (Host()->GetTickCount() - start)) == ZNOCARRIER) return;
  }
}

// The receive side's cancel sequence.
void RecvCancelSequence(Line& line) {
  // Queued data goes first, so that the cancel is not stuck behind it.
  line.ClearOutbound();
  ZMSTATE s{};
  s.line = &line;
  const BYTE can = CAN;
  // Ten are sent over about a second, twice the five that GetHeader needs, so some may be lost.
  for (int i = 0; i < 10; ++i) {
    line.Write(&can, 1);
    Pause(s, 100);
  }
  const BYTE bs[10] = {BS, BS, BS, BS, BS, BS, BS, BS, BS, BS};
  line.Write(bs, 10);
}

// The send side's: one write, then whatever waits is read and dropped.
void SendCancelSequence(Line& line) {
  static const BYTE seq[20] = {CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN,
                               BS,  BS,  BS,  BS,  BS,  BS,  BS,  BS,  BS,  BS};
  line.Write(seq, 20);
  // Ends at the first 100 ms of silence, when the line or carrier is gone, or after 65536 bytes
  // from a peer that keeps sending.
  for (int n = 0; n < 65536 && line.Carrier(); ++n)
    if (line.Get(100) < 0) break;
  line.Purge();
}

// Null when no lookup is installed; the entry points then return before touching any state.
const ZMPORT* LookupPort(int nPort) { return lpfnPortLookup ? lpfnPortLookup(nPort) : nullptr; }

// Start and end of both entry points: status record, fInTransfer, error count.
void BeginTransfer(ZMSTATE& s, Line& line, bool fSend) {
  s.line = &line;
  s.fSend = fSend;
  // Marks that no file is open, which the zero from initialization would not.
  s.hFile = -1;
  s.bInitHeader = ZRINIT;
  s.dwStart = Host()->GetTickCount();
  // No percentage equals -1, so the first UpdateProgress shows the gauge even at 0.
  s.status.nGauge = -1;
  std::snprintf(s.status.szCaption, sizeof s.status.szCaption, "%s", fSend ? "ZMODEM Send" : "ZMODEM Receive");
  // A stop left from an earlier transfer must not end this one.
  fTransferCancel = 0;
  // Points into the caller's own state, so EndTransfer has to clear it before that state goes
  // away.
  lpStatusNow = &s.status;
  fStatusSend = fSend;
  if (Host()->OpenStatus) Host()->OpenStatus(fSend ? TRUE : FALSE);
  Show(s, TSF_CAPTION | TSF_ERRORS);
  fInTransfer = 1;
  Host()->SetInTransfer(TRUE);
}

// Needed on every path after BeginTransfer, early returns included.
void EndTransfer(ZMSTATE& s) {
  if (Host()->CloseStatus) Host()->CloseStatus();
  fInTransfer = 0;
  Host()->SetInTransfer(FALSE);
  lpStatusNow = nullptr;
}

}  // namespace zmodem_detail

using namespace zmodem_detail;

// ---------------------------------------------------------------- coding

int ZmodemHexHeader(BYTE bType, const BYTE hdr[4], BYTE* lpOut) {
  BYTE* o = lpOut;
  *o++ = ZPAD;
  *o++ = ZPAD;
  *o++ = ZDLE;
  *o++ = ZHEX;
  BYTE b[5] = {bType, hdr[0], hdr[1], hdr[2], hdr[3]};
  for (BYTE x : b) PutHex(o, x);
  // The CRC covers the raw bytes, not their digits, and goes out high byte first, which brings the
  // reader's check to 0. For ZRQINIT with a zero header all 14 digits are "0".
  WORD crc = UpdateCrc16(0, b, 5);
  PutHex(o, BYTE(crc >> 8));
  PutHex(o, BYTE(crc));
  *o++ = 0x0D;
  *o++ = 0x0A;
  // XON releases a peer that a stray XOFF has stopped; ZACK and ZFIN go without it.
  if (bType != ZACK && bType != ZFIN) *o++ = XON;
  return int(o - lpOut);
}

int ZmodemBinHeader(BYTE bType, const BYTE hdr[4], BOOL fCrc32, int nMode, BYTE* lpOut) {
  BYTE* o = lpOut;
  // Carries the byte written before from call to call, for the rule that escapes CR only after
  // "@".
  BYTE last = 0;
  *o++ = ZPAD;
  *o++ = ZDLE;
  *o++ = fCrc32 ? ZBIN32 : ZBIN;
  BYTE b[5] = {bType, hdr[0], hdr[1], hdr[2], hdr[3]};
  for (BYTE x : b) PutEscaped(o, x, nMode, last);
  if (fCrc32) {
    // The 32-bit CRC is complemented and sent low byte first, unlike the 16-bit one below.
    DWORD crc = ~UpdateCrc32(0xFFFFFFFFUL, b, 5);
    for (int i = 0; i < 4; ++i) PutEscaped(o, BYTE(crc >> (8 * i)), nMode, last);
  } else {
    WORD crc = UpdateCrc16(0, b, 5);
    PutEscaped(o, BYTE(crc >> 8), nMode, last);
    PutEscaped(o, BYTE(crc), nMode, last);
  }
  return int(o - lpOut);
}

// At worst each data and CRC byte doubles, giving 2 * cb + 11 with the frame end and XON, which
// fits in ZM_SUBPACKET_ROOM.
int ZmodemDataSubpacket(const BYTE* lpData, int cb, BYTE bEnd, BOOL fCrc32, BYTE* lpOut) {
  BYTE* o = lpOut;
  BYTE last = 0;
  for (int i = 0; i < cb; ++i) {
    BYTE c = lpData[i];
    if (kEscape.send[c]) {
      *o++ = ZDLE;
      *o++ = BYTE(c ^ 0x40);
    } else {
      *o++ = c;
    }
  }
  *o++ = ZDLE;
  *o++ = bEnd;
  if (fCrc32) {
    // Taken over the data before escaping and then the frame end, without its ZDLE, just as
    // RecvData checks it.
    DWORD crc = ~UpdateCrc32Byte(UpdateCrc32(0xFFFFFFFFUL, lpData, size_t(cb)), bEnd);
    for (int i = 0; i < 4; ++i) PutEscaped(o, BYTE(crc >> (8 * i)), ZMESC_SEND, last);
  } else {
    WORD crc = UpdateCrc16Byte(UpdateCrc16(0, lpData, size_t(cb)), bEnd);
    PutEscaped(o, BYTE(crc >> 8), ZMESC_SEND, last);
    PutEscaped(o, BYTE(crc), ZMESC_SEND, last);
  }
  // After ZCRCW the sender waits for an answer. RecvData does not read this XON; the next header
  // hunt skips it.
  if (bEnd == ZCRCW) *o++ = XON;
  return int(o - lpOut);
}
