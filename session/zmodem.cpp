#include "zmodem.h"

#include <cstdio>
#include <cstring>

#include "crc.h"
#include "transfer.h"

namespace {

constexpr BYTE XON = 0x11, XOFF = 0x13, CAN = 0x18, BS = 0x08;
constexpr int kMaxBlock = 1024;
constexpr int kMaxErrors = 10;
constexpr int kUserCancel = -4;  // Esc, Stop or a quit while waiting
constexpr BYTE kZero[4] = {};
// Cancel seen inside ZDLE decoding: kept apart from every data byte (ZCAN is 16,
// which is also a byte of data).
constexpr int kGotCan = GOTOR | 0x18;

ZMSETTINGS zmSettings = {"", 19200, FALSE, FALSE, 10000};
ZMPORTLOOKUP lpfnPortLookup = nullptr;
ZMMAKENAME lpfnMakeName = ZmodemDefaultDosName;
int nRecvPort = -1;  // port of the running receive, for ZmodemCancel
TRANSFERSTATUS* lpStatusNow = nullptr;
BOOL fStatusSend = FALSE;

const char* const kFrameNames[] = {"ZRQINIT", "ZRINIT", "ZSINIT", "ZACK", "ZFILE", "ZSKIP", "ZNAK",
                                   "ZABORT", "ZFIN", "ZRPOS", "ZDATA", "ZEOF", "ZFERR", "ZCRC",
                                   "ZCHALLENGE", "ZCOMPL", "ZCAN", "ZFREECNT", "ZCOMMAND", "ZSTDERR"};

bool IsFlow(int c) { return (c & 0x7F) == XON || (c & 0x7F) == XOFF; }

// Bytes the send side always escapes.
constexpr bool SendEscapes(BYTE c)
{
    switch (c) {
    case 0x0D: case 0x10: case 0x11: case 0x13: case 0x18:
    case 0x8D: case 0x90: case 0x91: case 0x93:
        return true;
    default:
        return false;
    }
}

struct EscapeTable {
    bool send[256];
    constexpr EscapeTable() : send()
    {
        for (int i = 0; i < 256; ++i) send[i] = SendEscapes(BYTE(i));
    }
};
constexpr EscapeTable kEscape;

// Appends one byte ZDLE-escaped. The receive side escapes CR only after "@" so that
// a "@" CR pair cannot read as a telnet or modem escape; a sender that asked for
// escaped control characters drops unescaped ones, so they are all escaped for it.
inline void PutEscaped(BYTE*& o, BYTE c, int nMode, BYTE& last)
{
    bool esc;
    if (nMode == ZMESC_SEND)
        esc = kEscape.send[c];
    else if (nMode == ZMESC_ALLCTL && (c & 0x60) == 0)
        esc = true;
    else if ((c & 0x7F) == 0x0D)
        esc = (last & 0x7F) == '@';
    else
        esc = kEscape.send[c];
    if (esc) {
        *o++ = ZDLE;
        c ^= 0x40;
    }
    *o++ = c;
    last = c;
}

const char kHexDigits[] = "0123456789abcdef";

inline void PutHex(BYTE*& o, BYTE b)
{
    *o++ = BYTE(kHexDigits[b >> 4]);
    *o++ = BYTE(kHexDigits[b & 15]);
}

DWORD HeaderPos(const BYTE h[4])
{
    return DWORD(h[0]) | (DWORD(h[1]) << 8) | (DWORD(h[2]) << 16) | (DWORD(h[3]) << 24);
}

void PosHeader(DWORD pos, BYTE h[4])
{
    h[0] = BYTE(pos), h[1] = BYTE(pos >> 8), h[2] = BYTE(pos >> 16), h[3] = BYTE(pos >> 24);
}

// The line with a read buffer, and the waits both directions use.
class Line {
public:
    explicit Line(const ZMPORT* p) : p_(p) {}

    // One byte, waiting up to ms; ZTIMEOUT or ZNOCARRIER.
    int Get(DWORD ms)
    {
        if (pos_ < len_) return buf_[pos_++];
        int n = p_->Read(p_->lpUser, buf_, fSingle_ ? 1 : int(sizeof buf_), ms);
        if (n < 0) return ZNOCARRIER;
        if (n == 0) return ZTIMEOUT;
        len_ = n, pos_ = 0;
        return buf_[pos_++];
    }
    bool Buffered() const { return pos_ < len_; }
    // From now on one byte at a time from the port, so that nothing is taken from
    // the line past what the transfer reads itself.
    void ReadSingly() { fSingle_ = true; }
    // What was read from the port and not used goes back to it.
    void GiveBack()
    {
        if (pos_ < len_ && p_->Unread) p_->Unread(p_->lpUser, buf_ + pos_, len_ - pos_);
        pos_ = len_ = 0;
    }
    void Unget() { if (pos_ > 0) --pos_; }
    // Bytes taken from the line, in front of what it holds still.
    void PutBack(const BYTE* lp, int cb)
    {
        int rest = len_ - pos_;
        if (cb <= 0 || cb + rest > int(sizeof buf_)) return;
        std::memmove(buf_ + cb, buf_ + pos_, size_t(rest));
        std::memcpy(buf_, lp, size_t(cb));
        pos_ = 0;
        len_ = cb + rest;
    }
    void Purge()
    {
        pos_ = len_ = 0;
        p_->ClearInbound(p_->lpUser);
    }
    bool Write(const BYTE* lp, int cb) { return cb == 0 || p_->Write(p_->lpUser, lp, cb); }
    void ClearOutbound() { p_->ClearOutbound(p_->lpUser); }
    bool Carrier() { return p_->IsCarrier(p_->lpUser); }

private:
    const ZMPORT* p_;
    BYTE buf_[8192];
    int pos_ = 0, len_ = 0;
    bool fSingle_ = false;
};

// State of one transfer call.
struct ZMSTATE {
    Line* line;
    bool fSend;
    int nErrors;
    DWORD dwPos;
    DWORD dwDone;        // bytes of this file moved in this call
    DWORD dwSize;
    DWORD dwExpected;    // bytes this call has to move for the file
    DWORD dwStart;       // ticks at the start of the file (receive) or call (send)
    DWORD dwCps;
    DWORD dwLastPump;
    unsigned nSincePump;
    bool fUserCancel;
    bool fHeaderStarted;
    bool fRxCrc32;       // the last header was a CRC-32 one: so are its subpackets
    bool fEscCtl;        // the sender asked for every control character escaped
    // send side
    DWORD dwRxBuf;
    BYTE bRxFlags;
    // receive side
    char szAttn[32];
    int cbAttn;
    int hFile;
    char szFile[260];
    char szShownName[256];
    WORD wDate, wTime;
    DWORD dwResume;
    BYTE bInitHeader;    // ZRINIT, or ZSKIP once after a skipped file
    TRANSFERSTATUS status;
};

const TRANSFERHOST* Host() { return GetTransferHost(); }
const TRANSFERFILES* Files() { return GetTransferFiles(); }

void Show(ZMSTATE& s, UINT changed) { Host()->ShowStatus(&s.status, changed); }

void SetMessage(ZMSTATE& s, const char* text)
{
    std::snprintf(s.status.szLastMessage, sizeof s.status.szLastMessage, "%s", text);
    Show(s, TSF_MESSAGE);
}

void ShowFrame(ZMSTATE& s, int nFrame)
{
    ZmodemFrameText(nFrame, s.fSend, s.status.szLastMessage, sizeof s.status.szLastMessage);
    Show(s, TSF_MESSAGE);
}

void AddError(ZMSTATE& s)
{
    ++s.nErrors;
    s.status.nErrors = s.nErrors;
    Show(s, TSF_ERRORS);
}

bool AbortRequested()
{
    return fTransferCancel || Host()->IsEscapeDown();
}

// One pump round at most every 100 ms while bytes flow, so that the interface stays
// live without a round per byte. FALSE when the user asked to stop.
bool PumpAndCheck(ZMSTATE& s)
{
    DWORD now = Host()->GetTickCount();
    if (now - s.dwLastPump < 100 && !AbortRequested()) return true;
    s.dwLastPump = now;
    if (!Host()->PumpMessage() || AbortRequested()) {
        s.fUserCancel = true;
        return false;
    }
    return true;
}

// A byte within ms, in 100 ms slices with the pump and abort checks between them.
int WaitChar(ZMSTATE& s, DWORD ms)
{
    if (s.line->Buffered()) {
        // Buffered bytes are served without a look at the clock except every few KB.
        if ((++s.nSincePump & 0xFFF) == 0 && !PumpAndCheck(s)) return kUserCancel;
        return s.line->Get(0);
    }
    DWORD waited = 0;
    for (;;) {
        DWORD slice = ms - waited < 100 ? ms - waited : 100;
        int c = s.line->Get(slice);
        if (c != ZTIMEOUT) {
            if (c >= 0 && !PumpAndCheck(s)) return kUserCancel;
            return c;
        }
        waited += slice;
        s.dwLastPump = 0;
        if (!PumpAndCheck(s)) return kUserCancel;
        if (waited >= ms) return ZTIMEOUT;
    }
}

// Receive side: the 10-second character limit; send side: ms as given.
int ReadChar(ZMSTATE& s, DWORD ms = 0)
{
    if (!s.fSend) ms = zmSettings.dwCharTimeout;
    return WaitChar(s, ms);
}

// ZDLE decoding: a byte, GOTOR | frame end, kGotCan, or ZERROR/ZTIMEOUT/ZNOCARRIER.
int ZdlRead(ZMSTATE& s, DWORD ms)
{
    int c;
    for (;;) {
        c = ReadChar(s, ms);
        if (c < 0) return c == kUserCancel ? kGotCan : c;
        if (c & 0x60) return c;
        if (c == ZDLE) break;
        if (IsFlow(c)) continue;
        return c;
    }
    for (;;) {
        c = ReadChar(s, ms);
        // ZDLE and four more CAN cancel.
        for (int k = 0; k < 3 && c == CAN; ++k) c = ReadChar(s, ms);
        if (c < 0) return c == kUserCancel ? kGotCan : c;
        switch (c) {
        case CAN: return kGotCan;
        case ZCRCE: case ZCRCG: case ZCRCQ: case ZCRCW: return c | GOTOR;
        case ZRUB0: return 0x7F;
        case ZRUB1: return 0xFF;
        case XON: case XOFF: case XON | 0x80: case XOFF | 0x80: continue;
        default:
            if ((c & 0x60) == 0x40) return c ^ 0x40;
            return ZERROR;
        }
    }
}

int HexNibble(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;  // upper case included: the digits are lowercase
}

// A hex header character: top bit stripped, flow control skipped.
int HexChar(ZMSTATE& s, DWORD ms)
{
    for (;;) {
        int c = ReadChar(s, ms);
        if (c < 0) return c;
        c &= 0x7F;
        if (c == XON || c == XOFF) continue;
        return c;
    }
}

int ReadHexHeader(ZMSTATE& s, BYTE hdr[4], DWORD ms)
{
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
    if (UpdateCrc16(0, b, 7) != 0) {
        AddError(s);
        return ZERROR;
    }
    int c = ReadChar(s, ms);
    if (c >= 0 && (c & 0x7F) == 0x0D) ReadChar(s, ms);  // the LF
    std::memcpy(hdr, b + 1, 4);
    s.fRxCrc32 = false;
    return b[0];
}

int ReadBinHeader(ZMSTATE& s, BYTE hdr[4], bool fCrc32, DWORD ms)
{
    BYTE b[9];
    int n = fCrc32 ? 9 : 7;
    for (int i = 0; i < n; ++i) {
        int c = ZdlRead(s, ms);
        if (c < 0) return c;
        if (c == kGotCan) return ZCAN;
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
    s.fRxCrc32 = fCrc32;
    return b[0];
}

// Hunts for the next header. Receive side: at most the baud rate's number of
// characters; send side: ten 1-second silences or 2048 stray characters.
int GetHeader(ZMSTATE& s, BYTE hdr[4])
{
    const DWORD hunt = s.fSend ? 1000 : 0, hdrms = s.fSend ? 2500 : 0;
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
            do {
                c = ReadChar(s, hdrms);
                if (c < 0) return c == kUserCancel ? ZCAN : c;
                c &= 0x7F;
            } while (c == ZPAD || c == XON || c == XOFF);
            if (c == ZDLE) {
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
        case ZBIN: return ReadBinHeader(s, hdr, false, hdrms);
        case ZBIN32: return ReadBinHeader(s, hdr, true, hdrms);
        case ZHEX: return ReadHexHeader(s, hdr, hdrms);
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
int RecvData(ZMSTATE& s, BYTE* buf, int cbMax, int* lpcb)
{
    int n = 0;
    *lpcb = 0;
    for (;;) {
        int c = ZdlRead(s, 0);
        if (c < 0) {
            if (c == ZERROR) s.line->Purge();
            return c;
        }
        if (c == kGotCan) return ZCAN;
        if (c & GOTOR) {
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
                DWORD v = UpdateCrc32(UpdateCrc32Byte(UpdateCrc32(0xFFFFFFFFUL, buf, n), end), crc, 4);
                ok = v == CRC32_RESIDUE;
            } else {
                WORD v = UpdateCrc16(UpdateCrc16Byte(UpdateCrc16(0, buf, n), end), crc, 2);
                ok = v == 0;
            }
            if (!ok) {
                AddError(s);
                s.line->Purge();
                return ZERROR;
            }
            *lpcb = n;
            return c;
        }
        if (n >= cbMax) {
            s.line->Purge();
            return ZERROR;
        }
        buf[n++] = BYTE(c);
    }
}

bool SendHex(ZMSTATE& s, BYTE type, const BYTE hdr[4])
{
    BYTE out[32];
    return s.line->Write(out, ZmodemHexHeader(type, hdr, out));
}

bool SendHexPos(ZMSTATE& s, BYTE type, DWORD pos)
{
    BYTE h[4];
    PosHeader(pos, h);
    return SendHex(s, type, h);
}

bool SendBin(ZMSTATE& s, BYTE type, const BYTE hdr[4], bool fCrc32)
{
    BYTE out[32];
    int mode = s.fSend ? ZMESC_SEND : s.fEscCtl ? ZMESC_ALLCTL : ZMESC_RECEIVE;
    return s.line->Write(out, ZmodemBinHeader(type, hdr, fCrc32, mode, out));
}

void SendAttn(ZMSTATE& s)
{
    if (s.cbAttn) s.line->Write(reinterpret_cast<const BYTE*>(s.szAttn), s.cbAttn);
}

// Whole seconds since the start and the rate; the dialog's time fields.
void UpdateProgress(ZMSTATE& s)
{
    UINT changed = 0;
    int pct = s.dwSize ? int((unsigned long long)s.dwPos * 100 / s.dwSize) : 100;
    if (pct > 100) pct = 100;
    if (pct != s.status.nGauge) {
        s.status.nGauge = pct;
        changed |= TSF_GAUGE;
    }
    DWORD secs = (Host()->GetTickCount() - s.dwStart) / 1000;
    if (secs >= 1) {
        DWORD rate = s.dwDone / secs;
        if (rate && rate != s.dwCps) {
            s.dwCps = rate;
            s.status.dwCps = rate;
            DWORD left = s.dwExpected > s.dwDone ? s.dwExpected - s.dwDone : 0;
            FormatTransferTime(left / rate, s.status.szTimeRemaining, sizeof s.status.szTimeRemaining);
            FormatTransferTime(s.dwExpected / rate, s.status.szTransferTime, sizeof s.status.szTransferTime);
            changed |= TSF_CPS | TSF_TIME | TSF_REMAINING;
        }
    }
    if (changed) Show(s, changed);
}

void Pause(ZMSTATE& s, DWORD ms)
{
    DWORD start = Host()->GetTickCount();
    while (Host()->GetTickCount() - start < ms) {
        if (s.line->Get(ms - (Host()->GetTickCount() - start)) == ZNOCARRIER) return;
    }
}

// The receive side's cancel sequence.
void RecvCancelSequence(Line& line)
{
    line.ClearOutbound();
    ZMSTATE s{};
    s.line = &line;
    const BYTE can = CAN;
    for (int i = 0; i < 10; ++i) {
        line.Write(&can, 1);
        Pause(s, 100);
    }
    const BYTE bs[10] = {BS, BS, BS, BS, BS, BS, BS, BS, BS, BS};
    line.Write(bs, 10);
}

// The send side's: one write, then whatever waits is read and dropped.
void SendCancelSequence(Line& line)
{
    static const BYTE seq[20] = {CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN,
                                 BS, BS, BS, BS, BS, BS, BS, BS, BS, BS};
    line.Write(seq, 20);
    for (int n = 0; n < 65536 && line.Carrier(); ++n)
        if (line.Get(100) < 0) break;
    line.Purge();
}

const ZMPORT* LookupPort(int nPort) { return lpfnPortLookup ? lpfnPortLookup(nPort) : nullptr; }

// Start and end of both entry points: status record, fInTransfer, error count.
void BeginTransfer(ZMSTATE& s, Line& line, bool fSend)
{
    s.line = &line;
    s.fSend = fSend;
    s.hFile = -1;
    s.bInitHeader = ZRINIT;
    s.dwStart = Host()->GetTickCount();
    s.status.nGauge = -1;
    std::snprintf(s.status.szCaption, sizeof s.status.szCaption, "%s", fSend ? "ZMODEM Send" : "ZMODEM Receive");
    fTransferCancel = 0;
    lpStatusNow = &s.status;
    fStatusSend = fSend;
    if (Host()->OpenStatus) Host()->OpenStatus(fSend ? TRUE : FALSE);
    Show(s, TSF_CAPTION | TSF_ERRORS);
    fInTransfer = 1;
    Host()->SetInTransfer(TRUE);
}

void EndTransfer(ZMSTATE& s)
{
    if (Host()->CloseStatus) Host()->CloseStatus();
    fInTransfer = 0;
    Host()->SetInTransfer(FALSE);
    lpStatusNow = nullptr;
}

// ---------------------------------------------------------------- receive

// The closing exchange: ZFIN until the sender's "OO" (or silence). The sender
// answers at once and every file is already closed, so a short wait is enough; a
// sender that flushes its line on exit may lose the "OO" altogether. What follows
// is the service's next prompt: the exchange reads the line one byte at a time and
// gives back every byte that is not its own, so that the prompt reaches the next
// reader whole.
constexpr DWORD kFinWait = 2000;

void AckFin(ZMSTATE& s)
{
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
void SplitNameArgument(LPCSTR lpszFile, char* dir, size_t cbDir, char* forced, size_t cbForced)
{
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
bool OfferedName(const BYTE* info, int cb, char* out, size_t cbOut)
{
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
void ParseFileInfo(const BYTE* info, int cb, DWORD* size, DWORD* mtime)
{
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

void LogLine(int level, const char* fmt, const char* name)
{
    char text[400];
    std::snprintf(text, sizeof text, fmt, name);
    Host()->AddEventLogItem(level, text);
}

enum OpenResult { OPEN_FAILED, OPEN_SKIP, OPEN_OK };

OpenResult OpenReceiveFile(ZMSTATE& s, const BYTE* info, int cb, LPCSTR lpszFile)
{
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
    if (std::snprintf(s.szFile, sizeof s.szFile, "%s%s%s", dir, dl && dir[dl - 1] != '\\' && dir[dl - 1] != ':' ? "\\" : "",
                      name) >= int(sizeof s.szFile)) {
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

void CloseReceiveFile(ZMSTATE& s)
{
    if (s.hFile < 0) return;
    Files()->SetFileTime(s.hFile, s.wDate, s.wTime);
    Files()->Close(s.hFile);
    s.hFile = -1;
}

// 1 when the file is complete, 0 when it failed.
int ReceiveFile(ZMSTATE& s, LPCSTR lpszFile)
{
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
                if (Files()->Write(s.hFile, buf, DWORD(cb)) != cb) {
                    SetMessage(s, "Disk write error");
                    return 0;
                }
                // Every write moves the file's time: dated again at once, so that
                // however the receive ends (a kill included) the partial file
                // carries the offered date and is resumed.
                Files()->SetFileTime(s.hFile, s.wDate, s.wTime);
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
            if (HeaderPos(hdr) == s.dwPos) return 1;
            sendPos = false;
            continue;
        default:
            return 0;
        }
    }
}

// ZRINIT and the headers that answer it: ZFILE (info in buf), ZFIN/ZCOMPL, or a
// failure.
int RecvInit(ZMSTATE& s, BYTE* info, int* lpcbInfo, bool* lpfCommand)
{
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

// ---------------------------------------------------------------- send

bool SendSubpacket(ZMSTATE& s, const BYTE* data, int cb, BYTE end, bool fCrc32)
{
    static BYTE out[ZM_SUBPACKET_ROOM(kMaxBlock)];
    int n = ZmodemDataSubpacket(data, cb, end, fCrc32, out);
    return s.line->Write(out, n);
}

bool CarrierLost(ZMSTATE& s) { return zmSettings.fDtr && !s.line->Carrier(); }

enum SendResult { SEND_FAILED, SEND_DONE, SEND_SKIPPED };

// Between subpackets: a header start or CAN from the receiver, or too much noise,
// ends the frame.
bool ReceiverInterrupts(ZMSTATE& s, int& noise)
{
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

SendResult SendFileData(ZMSTATE& s, int hf, bool fCrc32)
{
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
                if (Files()->Read(hf, buf, n) != LONG(n)) {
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

const char* BaseName(const char* path)
{
    const char* b = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == ':' || *p == '/') b = p + 1;
    return b;
}

SendResult SendOneFile(ZMSTATE& s, const char* path)
{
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

} // namespace

// ---------------------------------------------------------------- coding

int ZmodemHexHeader(BYTE bType, const BYTE hdr[4], BYTE* lpOut)
{
    BYTE* o = lpOut;
    *o++ = ZPAD;
    *o++ = ZPAD;
    *o++ = ZDLE;
    *o++ = ZHEX;
    BYTE b[5] = {bType, hdr[0], hdr[1], hdr[2], hdr[3]};
    for (BYTE x : b) PutHex(o, x);
    WORD crc = UpdateCrc16(0, b, 5);
    PutHex(o, BYTE(crc >> 8));
    PutHex(o, BYTE(crc));
    *o++ = 0x0D;
    *o++ = 0x0A;
    if (bType != ZACK && bType != ZFIN) *o++ = XON;
    return int(o - lpOut);
}

int ZmodemBinHeader(BYTE bType, const BYTE hdr[4], BOOL fCrc32, int nMode, BYTE* lpOut)
{
    BYTE* o = lpOut;
    BYTE last = 0;
    *o++ = ZPAD;
    *o++ = ZDLE;
    *o++ = fCrc32 ? ZBIN32 : ZBIN;
    BYTE b[5] = {bType, hdr[0], hdr[1], hdr[2], hdr[3]};
    for (BYTE x : b) PutEscaped(o, x, nMode, last);
    if (fCrc32) {
        DWORD crc = ~UpdateCrc32(0xFFFFFFFFUL, b, 5);
        for (int i = 0; i < 4; ++i) PutEscaped(o, BYTE(crc >> (8 * i)), nMode, last);
    } else {
        WORD crc = UpdateCrc16(0, b, 5);
        PutEscaped(o, BYTE(crc >> 8), nMode, last);
        PutEscaped(o, BYTE(crc), nMode, last);
    }
    return int(o - lpOut);
}

int ZmodemDataSubpacket(const BYTE* lpData, int cb, BYTE bEnd, BOOL fCrc32, BYTE* lpOut)
{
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
        DWORD crc = ~UpdateCrc32Byte(UpdateCrc32(0xFFFFFFFFUL, lpData, size_t(cb)), bEnd);
        for (int i = 0; i < 4; ++i) PutEscaped(o, BYTE(crc >> (8 * i)), ZMESC_SEND, last);
    } else {
        WORD crc = UpdateCrc16Byte(UpdateCrc16(0, lpData, size_t(cb)), bEnd);
        PutEscaped(o, BYTE(crc >> 8), ZMESC_SEND, last);
        PutEscaped(o, BYTE(crc), ZMESC_SEND, last);
    }
    if (bEnd == ZCRCW) *o++ = XON;
    return int(o - lpOut);
}

// ---------------------------------------------------------------- entry points

void ZmodemSetPortLookup(ZMPORTLOOKUP lpfnLookup) { lpfnPortLookup = lpfnLookup; }
void ZmodemSetSettings(const ZMSETTINGS* lpSettings) { zmSettings = *lpSettings; }
const ZMSETTINGS* ZmodemGetSettings(void) { return &zmSettings; }
void ZmodemSetNameMaker(ZMMAKENAME lpfn) { lpfnMakeName = lpfn ? lpfn : ZmodemDefaultDosName; }

namespace {
bool IsDosDeviceName(const char* base)
{
    char up[9] = {};
    for (int i = 0; i < 8 && base[i]; ++i) up[i] = (base[i] >= 'a' && base[i] <= 'z') ? char(base[i] - 32) : base[i];
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
    for (const char* d : kDevices)
        if (std::strcmp(up, d) == 0) return true;
    return std::strlen(up) == 4 && (std::strncmp(up, "COM", 3) == 0 || std::strncmp(up, "LPT", 3) == 0) &&
           up[3] >= '1' && up[3] <= '9';
}
} // namespace

BOOL ZmodemDefaultDosName(LPCSTR lpszOffered, char* lpszOut, size_t cbOut, BOOL fMayAsk)
{
    // Eight characters, a dot and three, with what DOS refuses made "_".
    const char* bad = "\"*+,/:;<=>?[\\]| ";
    const char* dot = std::strrchr(lpszOffered, '.');
    char base[9] = {}, ext[4] = {};
    int nb = 0, ne = 0;
    for (const char* p = lpszOffered; *p && p != dot && nb < 8; ++p) {
        char c = *p;
        if (c == '.' && nb == 0) continue;
        base[nb++] = (BYTE(c) < 0x20 || std::strchr(bad, c) || c == '.') ? '_' : c;
    }
    if (dot)
        for (const char* p = dot + 1; *p && ne < 3; ++p)
            ext[ne++] = (BYTE(*p) < 0x20 || std::strchr(bad, *p)) ? '_' : *p;
    if (nb == 0 || cbOut < 13) return FALSE;
    // DOS opens a device for these names, whatever the extension: never a file.
    if (IsDosDeviceName(base) && nb < 8) base[nb++] = '_';
    std::snprintf(lpszOut, cbOut, ne ? "%s.%s" : "%s", base, ext);
    return TRUE;
}

void ZmodemFrameText(int nFrame, BOOL fSend, char* lpszOut, size_t cbOut)
{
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

void ZmodemFrameName(int nFrame)
{
    if (!lpStatusNow) return;
    ZmodemFrameText(nFrame, fStatusSend, lpStatusNow->szLastMessage, sizeof lpStatusNow->szLastMessage);
    GetTransferHost()->ShowStatus(lpStatusNow, TSF_MESSAGE);
}

int ZmodemReceive(HWND hwndOwner, int nPort, LPCSTR lpszFile, BOOL fHeaderStarted)
{
    const ZMPORT* port = LookupPort(nPort);
    if (!port) return 0;
    static BYTE info[kMaxBlock];
    Line line(port);
    ZMSTATE s{};
    BeginTransfer(s, line, false);
    if (!Host()->PumpMessage()) {
        EndTransfer(s);
        return 0;
    }
    nRecvPort = nPort;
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
        CloseReceiveFile(s);
        if (!ok) break;
        std::snprintf(lastName, sizeof lastName, "%s", s.szShownName);
    }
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
        line.Purge();
    }
    nRecvPort = -1;
    EndTransfer(s);
    return result;
}

int ZmodemSend(HWND hwndOwner, int nPort, LPCSTR lpszFiles, int nUnused)
{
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
            s.dwRxBuf = DWORD(hdr[0]) + 256 * DWORD(hdr[1]);
            s.bRxFlags = hdr[3];
            ok = true;
            break;
        }
        if (c == ZCAN || c == ZNOCARRIER) break;
        AddError(s);
        if (s.nErrors > kMaxErrors) break;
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
            if (n + 1 < sizeof name) name[n++] = *p;
            ++p;
        }
        name[n] = 0;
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

void ZmodemSendCancel(HWND hwndOwner, int nPort)
{
    const ZMPORT* port = LookupPort(nPort);
    if (!port) return;
    Line line(port);
    SendCancelSequence(line);
}

void ZmodemCancel(void)
{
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

int MemRead(void* u, BYTE* b, int cb, DWORD)
{
    auto* m = static_cast<MemoryLine*>(u);
    if (m->pos >= m->cb) return -1;
    int n = m->cb - m->pos < cb ? m->cb - m->pos : cb;
    std::memcpy(b, m->p + m->pos, size_t(n));
    m->pos += n;
    return n;
}
BOOL MemWrite(void*, const BYTE*, int) { return TRUE; }
void MemClear(void*) {}
BOOL MemCarrier(void*) { return TRUE; }

} // namespace

void ZmodemParseStream(const BYTE* lpData, int cb, ZMFRAMEFN lpfnFrame, void* lpUser)
{
    MemoryLine m{lpData, cb, 0};
    ZMPORT port = {&m, MemRead, MemWrite, MemClear, MemClear, MemCarrier};
    Line line(&port);
    ZMSTATE s{};
    s.line = &line;
    s.hFile = -1;
    static BYTE buf[kMaxBlock];
    BYTE hdr[4];
    for (int guard = 0; guard < 100000; ++guard) {
        int c = GetHeader(s, hdr);
        if (c == ZNOCARRIER) return;
        lpfnFrame(lpUser, c, hdr, nullptr, 0, 0);
        if (c != ZDATA && c != ZFILE && c != ZSINIT && c != ZCOMMAND) continue;
        for (;;) {
            int n;
            int end = RecvData(s, buf, c == ZSINIT ? 32 : kMaxBlock, &n);
            if (end == ZNOCARRIER) return;
            lpfnFrame(lpUser, c, hdr, buf, n, end);
            if (end != GOTCRCG && end != GOTCRCQ) break;
        }
    }
}
