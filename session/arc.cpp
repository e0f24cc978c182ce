/*
 * Unpacks the first member of an ARC archive, from memory to a callback or from file to file, and
 * checks its size and CRC. An ArcSource feeds an Unpacker, whose ReadHeader must run before Unpack
 * because both draw on one input buffer. The method byte picks a decoder; decoded bytes pass
 * through Put into an output buffer, which Flush adds to the CRC and hands to an ArcOutput.
 * Failures travel as ArcFailure up to the entry point, which turns them into a return of 0.
 */
#include "arc.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "crc.h"
#include "transfer.h"

namespace {

constexpr DWORD kInBufSize = 65280;
constexpr DWORD kOutBufSize = 65280;
constexpr BYTE kDle = 0x90;

// Reset at the start of UnpackArcBuffer and ExtractArc only, so it describes the latest of those
// calls. ParseArcHeader and IsArcFile leave it alone.
int nArcError = ARCERR_NONE;

// The extractor's one error exit: thrown by the nested readers, caught in the entry
// points, never let out of this file.
struct ArcFailure {
  int nError;
};

[[noreturn]] void Fail(int nError) { throw ArcFailure{nError}; }

WORD GetWord(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
DWORD GetDword(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }

class ArcSource {
 public:
  virtual ~ArcSource() = default;
  // Bytes placed in lpBuf; 0 at the end of the archive.
  virtual DWORD Fill(BYTE* lpBuf, DWORD cb) = 0;
};

class ArcOutput {
 public:
  virtual ~ArcOutput() = default;
  virtual BOOL Write(const BYTE* lpData, DWORD cb) = 0;
};

class MemorySource : public ArcSource {
 public:
  MemorySource(const BYTE* p, DWORD cb) : p_(p), cb_(cb) {}
  DWORD Fill(BYTE* lpBuf, DWORD cb) override {
    DWORD n = cb < cb_ - pos_ ? cb : cb_ - pos_;
    if (n) std::memcpy(lpBuf, p_ + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const BYTE* p_;
  DWORD cb_;
  DWORD pos_ = 0;
};

class FileSource : public ArcSource {
 public:
  explicit FileSource(int hf) : hf_(hf) {}
  DWORD Fill(BYTE* lpBuf, DWORD cb) override {
    LONG n = GetTransferFiles()->Read(hf_, lpBuf, cb);
    if (n < 0) Fail(ARCERR_TRUNCATED);
    return DWORD(n);
  }

 private:
  int hf_;
};

class SinkOutput : public ArcOutput {
 public:
  SinkOutput(ARCSINK fn, void* u) : fn_(fn), u_(u) {}
  // The bytes lie in the Unpacker's output buffer, which is filled again after the call, so a sink
  // that needs them later must copy them. A return of FALSE ends the unpacking with ARCERR_WRITE.
  BOOL Write(const BYTE* p, DWORD cb) override { return fn_(u_, p, cb); }

 private:
  ARCSINK fn_;
  void* u_;
};

class FileOutput : public ArcOutput {
 public:
  explicit FileOutput(int hf) : hf_(hf) {}
  BOOL Write(const BYTE* p, DWORD cb) override { return GetTransferFiles()->Write(hf_, p, cb) == LONG(cb); }

 private:
  int hf_;
};

// Decodes one member: input limited to its compressed size, output checked against
// its declared size and CRC.
class Unpacker {
 public:
  Unpacker(ArcSource& src, DWORD cbArchive, HWND hwndGauge) : src_(src), hwndGauge_(hwndGauge) {
    DWORD cb = cbArchive && cbArchive < kInBufSize ? cbArchive : kInBufSize;
    in_.reset(new (std::nothrow) BYTE[cb]);
    if (!in_) Fail(ARCERR_MEMORY);
    inSize_ = cb;
  }

  // 1 with the header filled; 0 for no header.
  int ReadHeader(ARCHEADER* h) {
    BYTE raw[ARC_HEADER_SIZE] = {};
    if (!ReadRaw(raw, 2) || raw[0] != ARC_MARKER || raw[1] == 0) return 0;
    // Method 1 has a shorter header without an original size, hence the use of dwCompSize for it
    // below. Reading the longer form would swallow the member's first bytes.
    DWORD cbRest = (raw[1] == 1 ? ARC_HEADER1_SIZE : ARC_HEADER_SIZE) - 2;
    if (!ReadRaw(raw + 2, cbRest)) return 0;
    std::memset(h, 0, sizeof(*h));
    h->bMethod = raw[1];
    std::memcpy(h->szName, raw + 2, 13);
    h->szName[12] = 0;
    h->dwCompSize = GetDword(raw + 15);
    h->wDate = GetWord(raw + 19);
    h->wTime = GetWord(raw + 21);
    h->wCrc = GetWord(raw + 23);
    h->dwOrigSize = raw[1] == 1 ? h->dwCompSize : GetDword(raw + 25);
    return 1;
  }

  // Decodes by method into out; throws on any failure.
  void Unpack(const ARCHEADER& h, ArcOutput& out) {
    // An Unpacker serves one member: crc_, total_, rle_ and the bit and code state start from
    // their initialisers and are not reset here.
    out_ = &out;
    outBuf_.reset(new (std::nothrow) BYTE[kOutBufSize]);
    if (!outBuf_) Fail(ARCERR_MEMORY);
    left_ = h.dwCompSize;
    limit_ = h.dwOrigSize;
    nextGauge_ = 0;
    Progress();
    switch (h.bMethod) {
      case 1:
      case 2:
        Copy();
        break;
      case 3:
        rle_ = true;
        Copy();
        break;
      case 4:
        rle_ = true;
        Unsqueeze();
        break;
      case 5:
        OldLzw(false);
        break;
      case 6:
        rle_ = true;
        OldLzw(false);
        break;
      case 7:
        rle_ = true;
        OldLzw(true);
        break;
      case 8:
        rle_ = true;
        DynLzw(12);
        break;
      case 9:
        DynLzw(13);
        break;
      default:
        Fail(ARCERR_METHOD);
    }
    // The last part-filled buffer must go out before the checks, since crc_ covers only flushed
    // bytes. The output thus has the data before it is verified, and the caller must discard it on
    // failure.
    Flush();
    if (total_ != limit_) Fail(ARCERR_SIZE);
    if (crc_ != h.wCrc) Fail(ARCERR_CRC);
  }

 private:
  // Archive bytes outside the member's data (the header).
  bool ReadRaw(BYTE* p, DWORD cb) {
    while (cb) {
      if (inPos_ == inLen_ && !Refill()) return false;
      DWORD n = inLen_ - inPos_ < cb ? inLen_ - inPos_ : cb;
      std::memcpy(p, in_.get() + inPos_, n);
      inPos_ += n, p += n, cb -= n;
    }
    return true;
  }

  bool Refill() {
    inLen_ = src_.Fill(in_.get(), inSize_);
    inPos_ = 0;
    return inLen_ != 0;
  }

  // Next byte of the member's data, -1 at its end; the archive ending first is a
  // truncated archive.
  int GetByte() {
    if (left_ == 0) return -1;
    if (inPos_ == inLen_ && !Refill()) Fail(ARCERR_TRUNCATED);
    --left_;
    return in_[inPos_++];
  }

  void Put(BYTE b) {
    // Tested before storing, so damaged data cannot expand past the declared size. Output that is
    // too short is found at the end of Unpack.
    if (total_ >= limit_) Fail(ARCERR_SIZE);
    outBuf_[outLen_++] = b;
    ++total_;
    if (outLen_ == kOutBufSize) Flush();
    if (total_ >= nextGauge_) Progress();
  }

  // Run-length expansion: 0x90 n repeats the byte before it until it occurs n times.
  void Emit(BYTE c) {
    if (!rle_) {
      Put(c);
    } else if (inRep_) {
      inRep_ = false;
      // The bytes 41 90 05 give five A's: one when 41 arrived and four here. A count of 1 adds
      // nothing, and 0 stands for a literal 0x90, which leaves last_ unchanged.
      if (c == 0) {
        Put(kDle);
      } else {
        while (--c) Put(last_);
      }
    } else if (c == kDle) {
      inRep_ = true;
    } else {
      Put(last_ = c);
    }
  }

  void Flush() {
    if (!outLen_) return;
    crc_ = UpdateArcCrc(crc_, outBuf_.get(), outLen_);
    if (!out_->Write(outBuf_.get(), outLen_)) Fail(ARCERR_WRITE);
    outLen_ = 0;
  }

  // The gauge moves by whole percent; the pump runs at each step so the dialog
  // stays live without a round per byte.
  void Progress() {
    int nPercent = limit_ ? int(double(total_) * (100.0 / double(limit_))) : 100;
    if (nPercent != lastGauge_) {
      lastGauge_ = nPercent;
      GetTransferHost()->SetGauge(hwndGauge_, nPercent);
    }
    GetTransferHost()->PumpMessage();
    // The byte count at which the gauge is due again: with limit_ 1000 it is 10, then 20. The
    // 64-bit product keeps large sizes from overflowing. For members under 100 bytes the result
    // may not lie ahead of total_, so the next line moves it on by one byte.
    nextGauge_ = limit_ ? DWORD((unsigned long long)limit_ * DWORD(nPercent + 1) / 100) : ~DWORD(0);
    if (nextGauge_ <= total_) nextGauge_ = total_ + 1;
  }

  void Copy() {
    if (!rle_) {
      // Stored: straight through the output buffer.
      while (left_) {
        if (inPos_ == inLen_ && !Refill()) Fail(ARCERR_TRUNCATED);
        DWORD n = inLen_ - inPos_;
        // The input buffer may run on past this member's data, so the count is cut to what the
        // member still has.
        if (n > left_) n = left_;
        for (DWORD i = 0; i < n; ++i) Put(in_[inPos_ + i]);
        inPos_ += n, left_ -= n;
      }
      return;
    }
    for (int c; (c = GetByte()) >= 0;) Emit(BYTE(c));
  }

  void Unsqueeze() {
    constexpr int kEof = 256;
    int lo = GetByte(), hi = GetByte();
    if (hi < 0) Fail(ARCERR_TRUNCATED);
    int nNodes = int16_t(lo | (hi << 8));
    if (nNodes < 0 || nNodes > 256) Fail(ARCERR_DAMAGED);
    if (nNodes == 0) return;
    std::unique_ptr<int16_t[]> tree(new (std::nothrow) int16_t[2 * 257]);
    if (!tree) Fail(ARCERR_MEMORY);
    for (int i = 0; i < 2 * nNodes; ++i) {
      int a = GetByte(), b = GetByte();
      if (b < 0) Fail(ARCERR_TRUNCATED);
      int16_t v = int16_t(a | (b << 8));
      // A child is a node below the count or a leaf (stored complemented) up to EOF.
      if (v >= nNodes || v < -(kEof + 1)) Fail(ARCERR_DAMAGED);
      tree[i] = v;
    }
    for (;;) {
      int node = 0;
      do {
        if (bitPos_ == 8) {
          int c = GetByte();
          if (c < 0) return;
          bitByte_ = c, bitPos_ = 0;
        }
        // Bits are taken from the lowest up, each choosing one of two children. A damaged tree
        // that loops still uses up input, so the walk ends when GetByte has no more.
        node = tree[2 * node + ((bitByte_ >> bitPos_++) & 1)];
      } while (node >= 0);
      // The complement is undone here: -66 gives 65, the letter A, and -257 gives 256, the end
      // mark.
      int value = ~node;
      if (value == kEof) return;
      Emit(BYTE(value));
    }
  }

  // 12-bit LZW whose codes are slots of a hashed table.
  struct OldEntry {
    // A slot describes a string by the slot of its prefix, wPred, and its last byte, bFoll;
    // kNoPred marks a single byte. wNext links slots whose hashes collided, and 0 ends the chain.
    bool fUsed;
    WORD wNext;
    WORD wPred;
    BYTE bFoll;
  };
  static constexpr WORD kNoPred = 0xFFFF;
  static constexpr unsigned kTabSize = 4096;

  static unsigned OldHash(unsigned pred, unsigned foll, bool fNew) {
    // Codes are slot numbers, so the hash must place strings exactly as the packer did. The single
    // byte 0x41 with kNoPred lands in slot 2112 here and in slot 64 by the other formula.
    if (fNew) return ((pred + foll) * 15073u) & 0x0FFF;
    // Mid-square hash over a 16-bit sum.
    DWORD local = ((pred + foll) & 0xFFFF) | 0x0800;
    local *= local;
    return (local >> 6) & 0x0FFF;
  }

  static void OldAdd(OldEntry* tab, unsigned pred, unsigned foll, bool fNew) {
    unsigned slot = OldHash(pred, foll, fNew);
    if (tab[slot].fUsed) {
      // Collision: go to the end of this slot's chain, then probe from 101 on.
      while (tab[slot].wNext) slot = tab[slot].wNext;
      // The probe ends only if a slot is free; OldLzw guarantees that by counting nFree down and
      // adding nothing at 0.
      unsigned probe = (slot + 101) & 0x0FFF;
      while (tab[probe].fUsed) probe = (probe + 1) & 0x0FFF;
      tab[slot].wNext = WORD(probe);
      slot = probe;
    }
    tab[slot].fUsed = true;
    tab[slot].wNext = 0;
    tab[slot].wPred = WORD(pred);
    tab[slot].bFoll = BYTE(foll);
  }

  int GetCode12() {
    if (!half_) {
      int a = GetByte();
      if (a < 0) return -1;
      int b = GetByte();
      if (b < 0) return -1;
      pending_ = b, half_ = true;
      // Two codes share three bytes: 12 34 56 gives 0x123 now and 0x456 on the next call, which
      // uses the low half of the byte kept in pending_.
      return (a << 4) | (b >> 4);
    }
    half_ = false;
    int c = GetByte();
    if (c < 0) return -1;
    return ((pending_ & 0x0F) << 8) | c;
  }

  void OldLzw(bool fNew) {
    std::unique_ptr<OldEntry[]> tab(new (std::nothrow) OldEntry[kTabSize]);
    std::unique_ptr<BYTE[]> stack(new (std::nothrow) BYTE[kTabSize]);
    if (!tab || !stack) Fail(ARCERR_MEMORY);
    for (unsigned i = 0; i < kTabSize; ++i) tab[i] = OldEntry{false, 0, kNoPred, 0};
    for (unsigned i = 0; i < 256; ++i) OldAdd(tab.get(), kNoPred, i, fNew);
    unsigned nFree = kTabSize - 256;

    int code = GetCode12();
    if (code < 0) return;
    if (!tab[code].fUsed) Fail(ARCERR_DAMAGED);
    unsigned oldcode = unsigned(code);
    BYTE finchar = tab[code].bFoll;
    Emit(finchar);
    while ((code = GetCode12()) >= 0) {
      unsigned incode = unsigned(code), c = unsigned(code), sp = 0;
      if (!tab[c].fUsed) {
        // The code names the string about to be added: the previous string plus its own first
        // byte. If the previous string was A, this gives AA.
        stack[sp++] = finchar;
        c = oldcode;
      }
      while (tab[c].wPred != kNoPred) {
        if (sp >= kTabSize - 1) Fail(ARCERR_DAMAGED);
        stack[sp++] = tab[c].bFoll;
        c = tab[c].wPred;
      }
      finchar = tab[c].bFoll;
      Emit(finchar);
      while (sp) Emit(stack[--sp]);
      // Once all 4096 slots are taken the table stays as it is, since this decoder has no clear
      // code.
      if (nFree) {
        OldAdd(tab.get(), oldcode, finchar, fNew);
        --nFree;
      }
      oldcode = incode;
    }
  }

  // Growing-width LZW: codes of 9 bits up to nMaxBits, read in groups of as many
  // bytes as the width (a width change drops the rest of a group); 256 clears.
  void DynLzw(int nMaxBits) {
    constexpr unsigned kClear = 256, kFirst = 257;
    if (nMaxBits == 12) {
      int lead = GetByte();
      if (lead < 0) Fail(ARCERR_TRUNCATED);
      if (lead != 12) Fail(ARCERR_DAMAGED);
    }
    const unsigned maxmax = 1u << nMaxBits;
    std::unique_ptr<WORD[]> prefix(new (std::nothrow) WORD[maxmax]);
    std::unique_ptr<BYTE[]> suffix(new (std::nothrow) BYTE[maxmax]);
    std::unique_ptr<BYTE[]> stack(new (std::nothrow) BYTE[maxmax]);
    if (!prefix || !suffix || !stack) Fail(ARCERR_MEMORY);
    for (unsigned i = 0; i < maxmax; ++i) prefix[i] = 0, suffix[i] = BYTE(i);

    int nBits = 9;
    unsigned maxcode = (1u << nBits) - 1, freeEnt = kFirst;
    bool fClear = false;
    BYTE group[16];
    int offset = 0, size = 0;
    auto getcode = [&]() -> int {
      if (fClear || offset >= size || freeEnt > maxcode) {
        if (freeEnt > maxcode) {
          ++nBits;
          // When freeEnt reaches 512 it passes 511, and 9-bit codes give way to 10-bit ones. At
          // the greatest width maxcode is maxmax, which freeEnt cannot pass, so the width stops
          // growing.
          maxcode = nBits == nMaxBits ? maxmax : (1u << nBits) - 1;
        }
        if (fClear) {
          nBits = 9;
          maxcode = (1u << nBits) - 1;
          fClear = false;
        }
        int got = 0;
        std::memset(group, 0, sizeof group);
        for (; got < nBits; ++got) {
          int c = GetByte();
          if (c < 0) break;
          group[got] = BYTE(c);
        }
        if (got == 0) return -1;
        offset = 0;
        // The limit for offsets at which a whole code still fits: 9 bytes at 9 bits give 72 - 8 =
        // 64, so the eight codes at 0, 9 and so on to 63. A final group of 2 bytes gives 8, room
        // for one code.
        size = (got << 3) - (nBits - 1);
        if (size <= 0) return -1;
      }
      int byte = offset >> 3, shift = offset & 7;
      // A code can straddle three bytes: 13 bits from shift 7 end at bit 19. The group array is
      // longer than the widest group, so the two bytes after the first can be read.
      DWORD bits = DWORD(group[byte]) | (DWORD(group[byte + 1]) << 8) | (DWORD(group[byte + 2]) << 16);
      offset += nBits;
      return int((bits >> shift) & ((1u << nBits) - 1));
    };

    int code = getcode();
    if (code < 0) return;
    if (code >= 256) Fail(ARCERR_DAMAGED);
    unsigned oldcode = unsigned(code);
    BYTE finchar = BYTE(code);
    Emit(finchar);
    while ((code = getcode()) >= 0) {
      if (unsigned(code) == kClear) {
        fClear = true;
        // One below kFirst, because the first code after a clear still adds an entry built on the
        // code before it. That entry falls into slot 256, and the next one gets 257, as at the
        // start.
        freeEnt = kFirst - 1;
        if ((code = getcode()) < 0) break;
      }
      unsigned c = unsigned(code), incode = c, sp = 0;
      if (c > freeEnt) Fail(ARCERR_DAMAGED);
      if (c == freeEnt) {
        stack[sp++] = finchar;
        c = oldcode;
      }
      while (c >= 256) {
        if (sp >= maxmax - 1) Fail(ARCERR_DAMAGED);
        // The chain yields a string's bytes from last to first, so they are stacked; the first
        // byte leaves the loop as finchar and is emitted ahead of them.
        stack[sp++] = suffix[c];
        c = prefix[c];
      }
      finchar = BYTE(c);
      Emit(finchar);
      while (sp) Emit(stack[--sp]);
      if (freeEnt < maxmax) {
        prefix[freeEnt] = WORD(oldcode);
        suffix[freeEnt] = finchar;
        ++freeEnt;
      }
      oldcode = incode;
    }
  }

  ArcSource& src_;
  HWND hwndGauge_;
  std::unique_ptr<BYTE[]> in_;
  DWORD inSize_ = 0, inPos_ = 0, inLen_ = 0;
  DWORD left_ = 0;

  ArcOutput* out_ = nullptr;
  std::unique_ptr<BYTE[]> outBuf_;
  DWORD outLen_ = 0, total_ = 0, limit_ = 0, nextGauge_ = 0;
  int lastGauge_ = -1;
  WORD crc_ = 0;

  bool rle_ = false, inRep_ = false;
  BYTE last_ = 0;
  int bitByte_ = 0, bitPos_ = 8;
  int pending_ = 0;
  bool half_ = false;
};

}  // namespace

int GetArcError(void) { return nArcError; }

int ParseArcHeader(const BYTE* lpData, DWORD cbData, ARCHEADER* lpHeader) {
  try {
    MemorySource src(lpData, cbData);
    Unpacker u(src, cbData, 0);
    return u.ReadHeader(lpHeader);
  } catch (const ArcFailure&) {
    return 0;
  }
}

int IsArcFile(LPCSTR lpszPath) {
  const TRANSFERFILES* f = GetTransferFiles();
  int hf = f->Open(lpszPath, FALSE);
  if (hf < 0) return 0;
  BYTE b = 0;
  LONG n = f->Read(hf, &b, 1);
  f->Close(hf);
  return n == 1 && b == ARC_MARKER;
}

int UnpackArcBuffer(const BYTE* lpArchive, DWORD cbArchive, ARCSINK lpfnSink, void* lpUser, ARCHEADER* lpHeader) {
  ARCHEADER h{};
  nArcError = ARCERR_NONE;
  try {
    MemorySource src(lpArchive, cbArchive);
    Unpacker u(src, cbArchive, 0);
    if (!u.ReadHeader(&h)) Fail(ARCERR_NOHEADER);
    // Filled before decoding, so the caller has the header even when unpacking fails. The sink may
    // by then have received part of the data.
    if (lpHeader) *lpHeader = h;
    SinkOutput out(lpfnSink, lpUser);
    u.Unpack(h, out);
    return 1;
  } catch (const ArcFailure& e) {
    nArcError = e.nError;
    return 0;
  }
}

int ExtractArc(HWND hwndGauge, LPCSTR lpszArchive, LPCSTR lpszOutput) {
  const TRANSFERFILES* f = GetTransferFiles();
  nArcError = ARCERR_NONE;
  int hfIn = f->Open(lpszArchive, FALSE);
  if (hfIn < 0) {
    nArcError = ARCERR_OPEN;
    return 0;
  }
  LONG cbArchive = f->Seek(hfIn, 0, 2);
  if (cbArchive < 0 || f->Seek(hfIn, 0, 0) != 0) {
    f->Close(hfIn);
    nArcError = ARCERR_OPEN;
    return 0;
  }
  int hfOut = -1;
  int nResult = 0;
  try {
    FileSource src(hfIn);
    Unpacker u(src, DWORD(cbArchive), hwndGauge);
    ARCHEADER h{};
    if (!u.ReadHeader(&h)) Fail(ARCERR_NOHEADER);
    // Created only after a header was read, so an input that is no archive leaves an existing
    // output file untouched.
    hfOut = f->Create(lpszOutput);
    if (hfOut < 0) Fail(ARCERR_CREATE);
    FileOutput out(hfOut);
    u.Unpack(h, out);
    f->SetFileTime(hfOut, h.wDate, h.wTime);
    f->Close(hfOut);
    // Marks the output as closed, so the cleanup below cannot close it a second time.
    hfOut = -1;
    nResult = 1;
  } catch (const ArcFailure& e) {
    nArcError = e.nError;
  }
  if (!nResult && hfOut >= 0) {
    // A damaged member leaves nothing behind that could be taken for the data.
    f->Close(hfOut);
    f->Delete(lpszOutput);
  }
  f->Close(hfIn);
  return nResult;
}
