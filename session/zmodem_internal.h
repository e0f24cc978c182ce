// Inside the ZMODEM engine: the line, the state of one transfer and the steps that
// framing, receiving and sending share.
#pragma once

#include <cstdio>
#include <cstring>

#include "session/crc.h"
#include "session/transfer.h"
#include "session/zmodem.h"

namespace zmodem_detail {

constexpr BYTE XON = 0x11, XOFF = 0x13, CAN = 0x18, BS = 0x08;
constexpr int kMaxBlock = 1024;
constexpr int kMaxErrors = 10;
constexpr int kUserCancel = -4;  // Esc, Stop or a quit while waiting
constexpr BYTE kZero[4] = {};
// Cancel seen inside ZDLE decoding: kept apart from every data byte (ZCAN is 16,
// which is also a byte of data).
constexpr int kGotCan = GOTOR | 0x18;

inline ZMSETTINGS zmSettings = {"", 19200, FALSE, FALSE, 10000};
inline ZMPORTLOOKUP lpfnPortLookup = nullptr;
inline ZMMAKENAME lpfnMakeName = ZmodemDefaultDosName;
inline int nRecvPort = -1;  // port of the running receive, for ZmodemCancel
inline TRANSFERSTATUS* lpStatusNow = nullptr;
inline BOOL fStatusSend = FALSE;

inline const char* const kFrameNames[] = {"ZRQINIT",    "ZRINIT", "ZSINIT", "ZACK",     "ZFILE",    "ZSKIP",  "ZNAK",
                                          "ZABORT",     "ZFIN",   "ZRPOS",  "ZDATA",    "ZEOF",     "ZFERR",  "ZCRC",
                                          "ZCHALLENGE", "ZCOMPL", "ZCAN",   "ZFREECNT", "ZCOMMAND", "ZSTDERR"};

inline bool IsFlow(int c) { return (c & 0x7F) == XON || (c & 0x7F) == XOFF; }

// Bytes the send side always escapes.
constexpr bool SendEscapes(BYTE c) {
  switch (c) {
    case 0x0D:
    case 0x10:
    case 0x11:
    case 0x13:
    case 0x18:
    case 0x8D:
    case 0x90:
    case 0x91:
    case 0x93:
      return true;
    default:
      return false;
  }
}

struct EscapeTable {
  bool send[256];
  constexpr EscapeTable() : send() {
    for (int i = 0; i < 256; ++i) send[i] = SendEscapes(BYTE(i));
  }
};
constexpr EscapeTable kEscape;

// Appends one byte ZDLE-escaped. The receive side escapes CR only after "@" so that
// a "@" CR pair cannot read as a telnet or modem escape; a sender that asked for
// escaped control characters drops unescaped ones, so they are all escaped for it.
inline void PutEscaped(BYTE*& o, BYTE c, int nMode, BYTE& last) {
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

inline const char kHexDigits[] = "0123456789abcdef";

inline void PutHex(BYTE*& o, BYTE b) {
  *o++ = BYTE(kHexDigits[b >> 4]);
  *o++ = BYTE(kHexDigits[b & 15]);
}

inline DWORD HeaderPos(const BYTE h[4]) {
  return DWORD(h[0]) | (DWORD(h[1]) << 8) | (DWORD(h[2]) << 16) | (DWORD(h[3]) << 24);
}

inline void PosHeader(DWORD pos, BYTE h[4]) {
  h[0] = BYTE(pos), h[1] = BYTE(pos >> 8), h[2] = BYTE(pos >> 16), h[3] = BYTE(pos >> 24);
}

// The line with a read buffer, and the waits both directions use.
class Line {
 public:
  explicit Line(const ZMPORT* p) : p_(p) {}

  // One byte, waiting up to ms; ZTIMEOUT or ZNOCARRIER.
  int Get(DWORD ms) {
    if (pos_ < len_) return buf_[pos_++];
    int n = p_->Read(p_->lpUser, buf_, fSingle_ ? 1 : int(sizeof buf_), ms);
    if (n < 0) return ZNOCARRIER;
    if (n == 0) return ZTIMEOUT;
    len_ = n, pos_ = 0;
    return buf_[pos_++];
  }
  bool Buffered() const { return pos_ < len_; }
  // Copies buffered bytes that need no decoding (all but ZDLE, XON and XOFF), at
  // most cb, up to the first that does; the number taken.
  int TakePlain(BYTE* out, int cb) {
    int i = pos_, end = len_ - pos_ < cb ? len_ : pos_ + cb;
    while (i < end) {
      BYTE c = buf_[i];
      if (c == ZDLE || (c & 0x7F) == XON || (c & 0x7F) == XOFF) break;
      *out++ = c;
      ++i;
    }
    int n = i - pos_;
    pos_ = i;
    return n;
  }
  // From now on one byte at a time from the port, so that nothing is taken from
  // the line past what the transfer reads itself.
  void ReadSingly() { fSingle_ = true; }
  // What was read from the port and not used goes back to it.
  void GiveBack() {
    if (pos_ < len_ && p_->Unread) p_->Unread(p_->lpUser, buf_ + pos_, len_ - pos_);
    pos_ = len_ = 0;
  }
  void Unget() {
    if (pos_ > 0) --pos_;
  }
  // Bytes taken from the line, in front of what it holds still.
  void PutBack(const BYTE* lp, int cb) {
    int rest = len_ - pos_;
    if (cb <= 0 || cb + rest > int(sizeof buf_)) return;
    std::memmove(buf_ + cb, buf_ + pos_, size_t(rest));
    std::memcpy(buf_, lp, size_t(cb));
    pos_ = 0;
    len_ = cb + rest;
  }
  void Purge() {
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
  DWORD dwDone;  // bytes of this file moved in this call
  DWORD dwSize;
  DWORD dwExpected;  // bytes this call has to move for the file
  DWORD dwStart;     // ticks at the start of the file (receive) or call (send)
  DWORD dwCps;
  DWORD dwLastPump;
  unsigned nSincePump;
  bool fUserCancel;
  bool fHeaderStarted;
  bool fRxCrc32;  // the last header was a CRC-32 one: so are its subpackets
  bool fEscCtl;   // the sender asked for every control character escaped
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
  DWORD cbPending;   // received bytes not yet written to the file
  BYTE bInitHeader;  // ZRINIT, or ZSKIP once after a skipped file
  TRANSFERSTATUS status;
};

inline const TRANSFERHOST* Host() { return GetTransferHost(); }
inline const TRANSFERFILES* Files() { return GetTransferFiles(); }

enum OpenResult { OPEN_FAILED, OPEN_SKIP, OPEN_OK };
enum SendResult { SEND_FAILED, SEND_DONE, SEND_SKIPPED };

// frame
void Show(ZMSTATE& s, UINT changed);
void SetMessage(ZMSTATE& s, const char* text);
void ShowFrame(ZMSTATE& s, int nFrame);
void AddError(ZMSTATE& s);
bool AbortRequested();
bool PumpAndCheck(ZMSTATE& s);
int WaitChar(ZMSTATE& s, DWORD ms);
int ReadChar(ZMSTATE& s, DWORD ms = 0);
int ZdlRead(ZMSTATE& s, DWORD ms);
int HexNibble(int c);
int HexChar(ZMSTATE& s, DWORD ms);
int ReadHexHeader(ZMSTATE& s, BYTE hdr[4], DWORD ms);
int ReadBinHeader(ZMSTATE& s, BYTE hdr[4], bool fCrc32, DWORD ms);
int GetHeader(ZMSTATE& s, BYTE hdr[4]);
int RecvData(ZMSTATE& s, BYTE* buf, int cbMax, int* lpcb);
bool SendHex(ZMSTATE& s, BYTE type, const BYTE hdr[4]);
bool SendHexPos(ZMSTATE& s, BYTE type, DWORD pos);
bool SendBin(ZMSTATE& s, BYTE type, const BYTE hdr[4], bool fCrc32);
void SendAttn(ZMSTATE& s);
void UpdateProgress(ZMSTATE& s);
void Pause(ZMSTATE& s, DWORD ms);
void RecvCancelSequence(Line& line);
void SendCancelSequence(Line& line);
const ZMPORT* LookupPort(int nPort);
void BeginTransfer(ZMSTATE& s, Line& line, bool fSend);
void EndTransfer(ZMSTATE& s);
// receive
void AckFin(ZMSTATE& s);
void SplitNameArgument(LPCSTR lpszFile, char* dir, size_t cbDir, char* forced, size_t cbForced);
bool OfferedName(const BYTE* info, int cb, char* out, size_t cbOut);
void ParseFileInfo(const BYTE* info, int cb, DWORD* size, DWORD* mtime);
void LogLine(int level, const char* fmt, const char* name);
OpenResult OpenReceiveFile(ZMSTATE& s, const BYTE* info, int cb, LPCSTR lpszFile);
bool FlushWrites(ZMSTATE& s);
bool Buffer(ZMSTATE& s, const BYTE* data, int cb);
void CloseReceiveFile(ZMSTATE& s);
int ReceiveFile(ZMSTATE& s, LPCSTR lpszFile);
int RecvInit(ZMSTATE& s, BYTE* info, int* lpcbInfo, bool* lpfCommand);
// send
bool SendSubpacket(ZMSTATE& s, const BYTE* data, int cb, BYTE end, bool fCrc32);
bool CarrierLost(ZMSTATE& s);
bool ReceiverInterrupts(ZMSTATE& s, int& noise);
SendResult SendFileData(ZMSTATE& s, int hf, bool fCrc32);
const char* BaseName(const char* path);
SendResult SendOneFile(ZMSTATE& s, const char* path);

}  // namespace zmodem_detail
