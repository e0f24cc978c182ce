// ZMODEM: the entry points, the default DOS name and the stream parser for tests.
#include "session/zmodem_internal.h"

using namespace zmodem_detail;

// ---------------------------------------------------------------- entry points

void ZmodemSetPortLookup(ZMPORTLOOKUP lpfnLookup) { lpfnPortLookup = lpfnLookup; }
// The settings are copied whole, so the caller's structure need not outlive the call. Waits and
// the header hunt read the copy at each use, so a change takes effect even during a transfer.
void ZmodemSetSettings(const ZMSETTINGS* lpSettings) { zmSettings = *lpSettings; }
const ZMSETTINGS* ZmodemGetSettings(void) { return &zmSettings; }
// Null puts the default back, so lpfnMakeName stays callable.
void ZmodemSetNameMaker(ZMMAKENAME lpfn) { lpfnMakeName = lpfn ? lpfn : ZmodemDefaultDosName; }

namespace {
// Compares an upper-cased copy of the base name without its extension. "com1" matches, while
// "COM0" and "COM10" do not, as the port forms need exactly four characters and a digit from 1 to
// 9.
bool IsDosDeviceName(const char* base) {
  char up[9] = {};
  for (int i = 0; i < 8 && base[i]; ++i) up[i] = (base[i] >= 'a' && base[i] <= 'z') ? char(base[i] - 32) : base[i];
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
  for (const char* d : kDevices)
    if (std::strcmp(up, d) == 0) return true;
  return std::strlen(up) == 4 && (std::strncmp(up, "COM", 3) == 0 || std::strncmp(up, "LPT", 3) == 0) && up[3] >= '1' &&
         up[3] <= '9';
}
}  // namespace

// The last dot splits base from extension and earlier dots become "_": "my file.tar.gz" gives
// "my_file_.gz". Leading dots are dropped, so ".profile" has no base left and is refused. fMayAsk
// is not used here.
BOOL ZmodemDefaultDosName(LPCSTR lpszOffered, char* lpszOut, size_t cbOut, BOOL fMayAsk) {
  // Eight characters, a dot and three, with what DOS refuses made "_".
  const char* bad = "\"*+,/:;<=>?[\\]| ";
  const char* dot = std::strrchr(lpszOffered, '.');
  char base[9] = {}, ext[4] = {};
  int nb = 0, ne = 0;
  for (const char* p = lpszOffered; *p && p != dot && nb < 8; ++p) {
    char c = *p;
    if (c == '.' && nb == 0) continue;
    // The cast to BYTE keeps characters from 0x80 up from comparing as negative, which would turn
    // them into "_" where char is signed.
    base[nb++] = (BYTE(c) < 0x20 || std::strchr(bad, c) || c == '.') ? '_' : c;
  }
  if (dot)
    for (const char* p = dot + 1; *p && ne < 3; ++p) ext[ne++] = (BYTE(*p) < 0x20 || std::strchr(bad, *p)) ? '_' : *p;
  // 13 is eight characters, the dot, three more and the closing zero.
  if (nb == 0 || cbOut < 13) return FALSE;
  // DOS opens a device for these names, whatever the extension: never a file.
  if (IsDosDeviceName(base) && nb < 8) base[nb++] = '_';
  // A name that ends in a dot has no extension characters and comes out without the dot.
  std::snprintf(lpszOut, cbOut, ne ? "%s.%s" : "%s", base, ext);
  return TRUE;
}

// The four frame ends are consecutive codes, so the distance from GOTCRCE picks the letter:
// GOTCRCQ is 2 further on and gives "GOTCRCQ", or "ZCRCQ" when sending.
void ZmodemFrameText(int nFrame, BOOL fSend, char* lpszOut, size_t cbOut) {
  if (nFrame >= 0 && nFrame < 20)
    std::snprintf(lpszOut, cbOut, "%s", kFrameNames[nFrame]);
  else if (nFrame == ZNOCARRIER)
    std::snprintf(lpszOut, cbOut, "ZNOCARRIER");
  else if (nFrame == ZTIMEOUT)
    std::snprintf(lpszOut, cbOut, "ZTIMEOUT");
  else if (nFrame == ZERROR)
    std::snprintf(lpszOut, cbOut, "ZERROR");
  else if (nFrame >= GOTCRCE && nFrame <= GOTCRCW)
    std::snprintf(lpszOut, cbOut, "%s%c", fSend ? "ZCRC" : "GOTCRC", "EGQW"[nFrame - GOTCRCE]);
  else
    std::snprintf(lpszOut, cbOut, "ZUNKNOWN (%d)", nFrame);
}

// lpStatusNow is set only between BeginTransfer and EndTransfer; outside a transfer the call does
// nothing.
void ZmodemFrameName(int nFrame) {
  if (!lpStatusNow) return;
  ZmodemFrameText(nFrame, fStatusSend, lpStatusNow->szLastMessage, sizeof lpStatusNow->szLastMessage);
  GetTransferHost()->ShowStatus(lpStatusNow, TSF_MESSAGE);
}

// Each round takes one header from RecvInit and, for a ZFILE, opens, receives and closes one file.
// ZFIN or ZCOMPL ends the session in order; every other way out of the loop leaves result 0 and
// leads to the cancel sequence.
int ZmodemReceive(HWND hwndOwner, int nPort, LPCSTR lpszFile, BOOL fHeaderStarted) {
  const ZMPORT* port = LookupPort(nPort);
  if (!port) return 0;
  static BYTE info[kMaxBlock];
  Line line(port);
  ZMSTATE s{};
  BeginTransfer(s, line, false);
  // A quit that is already pending ends the call before anything is sent. EndTransfer must still
  // run, because BeginTransfer has published the status record and set fInTransfer.
  if (!Host()->PumpMessage()) {
    EndTransfer(s);
    return 0;
  }
  nRecvPort = nPort;
  // Set when the caller has already read the pad and ZDLE of the first header; GetHeader then
  // starts at the format character.
  s.fHeaderStarted = fHeaderStarted != 0;
  int result = 0;
  bool fCommand = false;
  char lastName[256] = "";
  for (;;) {
    int cbInfo = 0;
    int c = RecvInit(s, info, &cbInfo, &fCommand);
    if (c == ZFIN || c == ZCOMPL) {
      AckFin(s);
      result = fCommand ? 0 : 1;
      break;
    }
    if (c != ZFILE) break;
    OpenResult o = OpenReceiveFile(s, info, cbInfo, lpszFile);
    if (o == OPEN_FAILED) break;
    if (o == OPEN_SKIP) {
      s.bInitHeader = ZSKIP;
      continue;
    }
    int ok = ReceiveFile(s, lpszFile);
    // Closed before ok is tested, so a file that failed is closed too.
    CloseReceiveFile(s);
    if (!ok) break;
    std::snprintf(lastName, sizeof lastName, "%s", s.szShownName);
  }
  // dwCps is also the divisor below. UpdateProgress sets it only after a whole second, so a
  // session without a measured rate writes no log entry.
  if (result && lastName[0] && s.dwCps) {
    char t[32], text[400];
    FormatTransferTime(s.dwExpected / s.dwCps, t, sizeof t);
    std::snprintf(text, sizeof text, "ZMODEM download '%s' complete OK, %s at %u cps", lastName, t, unsigned(s.dwCps));
    Host()->AddEventLogItem(TLOG_MESSAGE, text);
  }
  if (!result) {
    CloseReceiveFile(s);
    if (s.fUserCancel) SetMessage(s, "Aborted from keyboard");
    line.ClearOutbound();
    RecvCancelSequence(line);
    // Drops what the sender still had under way, so that file data does not reach the next reader
    // of the port.
    line.Purge();
  }
  nRecvPort = -1;
  EndTransfer(s);
  return result;
}

int ZmodemSend(HWND hwndOwner, int nPort, LPCSTR lpszFiles, int nUnused) {
  const ZMPORT* port = LookupPort(nPort);
  if (!port) return 0;
  Line line(port);
  ZMSTATE s{};
  BeginTransfer(s, line, true);
  if (!Host()->PumpMessage()) {
    EndTransfer(s);
    return 0;
  }
  BYTE hdr[4] = {};
  bool ok = false;
  SendHex(s, ZRQINIT, hdr);
  for (;;) {
    int c = GetHeader(s, hdr);
    ShowFrame(s, c);
    if (c == ZRINIT) {
      // The receiver's buffer size comes low byte first: 0x00, 0x04 means 1024. The capability
      // flags, ZF0, are in the last header byte.
      s.dwRxBuf = DWORD(hdr[0]) + 256 * DWORD(hdr[1]);
      s.bRxFlags = hdr[3];
      ok = true;
      break;
    }
    if (c == ZCAN || c == ZNOCARRIER) break;
    AddError(s);
    if (s.nErrors > kMaxErrors) break;
    // Only silence repeats the request; after a damaged or unexpected header the loop just reads
    // on.
    if (c == ZTIMEOUT) SendHex(s, ZRQINIT, kZero);
  }
  // The list: names separated by blanks, commas or semicolons.
  const char* p = lpszFiles ? lpszFiles : "";
  while (ok && *p) {
    while (*p == ' ' || *p == ',' || *p == ';') ++p;
    if (!*p) break;
    char name[260];
    size_t n = 0;
    while (*p && *p != ' ' && *p != ',' && *p != ';') {
      // An overlong name is cut at 259 characters, but p still moves on to the separator, so the
      // rest is not taken for another file.
      if (n + 1 < sizeof name) name[n++] = *p;
      ++p;
    }
    name[n] = 0;
    // A failure ends the list and the session; a skipped file does not.
    if (SendOneFile(s, name) == SEND_FAILED) ok = false;
  }
  if (ok) {
    // Close the session: ZFIN until the receiver answers ZFIN, then "OO".
    BYTE zero[4] = {};
    ok = false;
    // Counted apart from the files' errors: a late repeat of a header the
    // receiver sent during the files must not end the session.
    // Another header is a late repeat of one from the files: read on, as a
    // second ZFIN would have the receiver take it for its "OO".
    bool fSendFin = true;
    for (int nFinErrors = 0;;) {
      if (fSendFin) SendHex(s, ZFIN, zero);
      int c = GetHeader(s, hdr);
      fSendFin = c == ZTIMEOUT || c == ZERROR;
      if (c == ZFIN) {
        line.Write(reinterpret_cast<const BYTE*>("OO"), 2);
        ok = true;
        break;
      }
      if (c == ZCAN || c == ZNOCARRIER) break;
      AddError(s);
      if (++nFinErrors > kMaxErrors) break;
    }
  }
  if (!ok) SendCancelSequence(line);
  EndTransfer(s);
  return ok ? 1 : 0;
}

void ZmodemSendCancel(HWND hwndOwner, int nPort) {
  const ZMPORT* port = LookupPort(nPort);
  if (!port) return;
  Line line(port);
  SendCancelSequence(line);
}

// Works only while ZmodemReceive has its port in nRecvPort. The new Line starts with an empty
// buffer and leaves the running receive's buffered bytes alone.
void ZmodemCancel(void) {
  const ZMPORT* port = nRecvPort >= 0 ? LookupPort(nRecvPort) : nullptr;
  if (!port) return;
  Line line(port);
  RecvCancelSequence(line);
}

namespace {

struct MemoryLine {
  const BYTE* p;
  int cb;
  int pos;
};

// The end of the data is reported as a lost line, which Line turns into ZNOCARRIER and the parser
// takes as its signal to stop. The time-out is ignored, so parsing never waits here.
int MemRead(void* u, BYTE* b, int cb, DWORD) {
  auto* m = static_cast<MemoryLine*>(u);
  if (m->pos >= m->cb) return -1;
  int n = m->cb - m->pos < cb ? m->cb - m->pos : cb;
  std::memcpy(b, m->p + m->pos, size_t(n));
  m->pos += n;
  return n;
}
BOOL MemWrite(void*, const BYTE*, int) { return TRUE; }
// Line::Purge still empties its own buffer, so after a bad subpacket parsing resumes at the next
// bytes not yet read from memory.
void MemClear(void*) {}
BOOL MemCarrier(void*) { return TRUE; }

}  // namespace

void ZmodemParseStream(const BYTE* lpData, int cb, ZMFRAMEFN lpfnFrame, void* lpUser) {
  MemoryLine m{lpData, cb, 0};
  ZMPORT port = {&m, MemRead, MemWrite, MemClear, MemClear, MemCarrier};
  Line line(&port);
  // With fSend false the headers are read by the receive side's rules.
  ZMSTATE s{};
  s.line = &line;
  s.hFile = -1;
  static BYTE buf[kMaxBlock];
  BYTE hdr[4];
  for (int guard = 0; guard < 100000; ++guard) {
    int c = GetHeader(s, hdr);
    if (c == ZNOCARRIER) return;
    lpfnFrame(lpUser, c, hdr, nullptr, 0, 0);
    // Only these four header types are followed by subpackets.
    if (c != ZDATA && c != ZFILE && c != ZSINIT && c != ZCOMMAND) continue;
    for (;;) {
      int n;
      // A ZSINIT subpacket holds the attention string, limited to the 32 bytes of szAttn.
      int end = RecvData(s, buf, c == ZSINIT ? 32 : kMaxBlock, &n);
      if (end == ZNOCARRIER) return;
      lpfnFrame(lpUser, c, hdr, buf, n, end);
      // ZCRCG and ZCRCQ announce another subpacket. ZCRCE, ZCRCW and errors go back to the header
      // hunt.
      if (end != GOTCRCG && end != GOTCRCQ) break;
    }
  }
}
