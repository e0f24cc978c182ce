/*
 * Converts the database, message, text header and event log records between their packed bytes on
 * disk and the structures in memory. Each function walks a cursor over the bytes, so the order of
 * its calls is the file layout, and a reader and its writer must list the same fields in the same
 * order. Numbers are stored low byte first, whatever the machine's own order or structure padding.
 * Nothing checks the buffer's length: the caller supplies a whole record. Readers for older,
 * shorter layouts clear the structure first, so fields those layouts lack come out as zero.
 */
#include "records.h"

#include <cstring>

namespace {

// A cursor over a record's bytes.
struct Rd {
  const BYTE* p;
  // The bytes 34 12 give 0x1234.
  WORD W() {
    WORD v = (WORD)(p[0] | (p[1] << 8));
    p += 2;
    return v;
  }
  DWORD D() {
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would not
    // fit after moving up 24 bits.
    DWORD v = (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
    p += 4;
    return v;
  }
  void S(char* f, size_t n) {  // a string field, kept terminated
    memcpy(f, p, n);
    // The last byte is given up for the terminator: a four-byte field holding ABCD reads as ABC.
    // The cursor still moves by the full width.
    f[n - 1] = 0;
    p += n;
  }
  void B(BYTE* f, size_t n) {
    memcpy(f, p, n);
    p += n;
  }
  void Po(PURGEOPTIONS* po) {
    po->wFlags = W();
    po->wMaxMsgs = W();
    po->wMaxDays = W();
  }
};

struct Wr {
  BYTE* p;
  void W(WORD v) {
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
    p += 2;
  }
  void D(DWORD v) {
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
    p[2] = (BYTE)(v >> 16);
    p[3] = (BYTE)(v >> 24);
    p += 4;
  }
  // Bytes after the NUL go out as zero, so equal records give equal files.
  void S(const char* f, size_t n) {
    // AB in a field of eight goes out as two letters and six zeros. A field with no NUL gives n
    // and is cut to n - 1, so the file always gets a terminated string.
    size_t len = FieldLength(f, n);
    if (len >= n) len = n - 1;
    memcpy(p, f, len);
    memset(p + len, 0, n - len);
    p += n;
  }
  void B(const BYTE* f, size_t n) {
    memcpy(p, f, n);
    p += n;
  }
  void Po(const PURGEOPTIONS* po) {
    W(po->wFlags);
    W(po->wMaxMsgs);
    W(po->wMaxDays);
  }
};

}  // namespace

// Returns cbField itself when there is no NUL, so a result equal to the width means the field is
// unterminated.
size_t FieldLength(const char* lpField, size_t cbField) {
  const void* z = memchr(lpField, 0, cbField);
  return z ? (size_t)((const char*)z - lpField) : cbField;
}

bool FieldTerminated(const char* lpField, size_t cbField) { return memchr(lpField, 0, cbField) != nullptr; }

void CopyField(char* lpField, size_t cbField, const char* lpszText) {
  // Needs a width of at least 1, as cbField - 1 would wrap at 0. A twelve-letter name in a field
  // of nine keeps eight letters and the NUL; a null text clears the whole field.
  size_t len = lpszText ? strnlen(lpszText, cbField - 1) : 0;
  memcpy(lpField, lpszText ? lpszText : "", len);
  memset(lpField + len, 0, cbField - len);
}

void ReadDbHeader(const BYTE* p, DBHEADER* r) {
  Rd rd{p};
  r->wMagic = rd.W();
  r->wVersion = rd.W();
  rd.Po(&r->poDefault);
}

void WriteDbHeader(BYTE* p, const DBHEADER* r) {
  Wr w{p};
  w.W(r->wMagic);
  w.W(r->wVersion);
  w.Po(&r->poDefault);
}

void ReadConfRec(const BYTE* p, CONFREC* r) {
  Rd rd{p};
  rd.S(r->szName, sizeof r->szName);
  r->wTopics = rd.W();
  rd.S(r->szModerators, sizeof r->szModerators);
  rd.S(r->szFileName, sizeof r->szFileName);
  r->wExpanded = rd.W();
  r->wCreatedDate = rd.W();
  r->wCreatedTime = rd.W();
  rd.B(r->abReserved, sizeof r->abReserved);
}

void WriteConfRec(BYTE* p, const CONFREC* r) {
  Wr w{p};
  w.S(r->szName, sizeof r->szName);
  w.W(r->wTopics);
  w.S(r->szModerators, sizeof r->szModerators);
  w.S(r->szFileName, sizeof r->szFileName);
  w.W(r->wExpanded);
  w.W(r->wCreatedDate);
  w.W(r->wCreatedTime);
  w.B(r->abReserved, sizeof r->abReserved);
}

// The old record ends after the moderators, so the file name stays empty; CompactLocked finds or
// makes one when it meets such a conference.
void ReadConfRec100(const BYTE* p, CONFREC* r) {
  memset(r, 0, sizeof *r);
  Rd rd{p};
  rd.S(r->szName, sizeof r->szName);
  r->wTopics = rd.W();
  rd.S(r->szModerators, sizeof r->szModerators);
}

void ReadTopicRec(const BYTE* p, TOPICREC* r) {
  Rd rd{p};
  rd.S(r->szName, sizeof r->szName);
  r->wFlags = rd.W();
  rd.S(r->szFileName, sizeof r->szFileName);
  r->dwMsgs = rd.D();
  r->dwUnread = rd.D();
  r->dwMarked = rd.D();
  r->dwFirst = rd.D();
  r->dwLast = rd.D();
  rd.Po(&r->po);
  r->dwPriority = rd.D();
  rd.S(r->szSignature, sizeof r->szSignature);
  rd.B(r->abReserved, sizeof r->abReserved);
}

// Ends after the purge options; priority, signature and reserved bytes stay zero.
void ReadTopicRec100(const BYTE* p, TOPICREC* r) {
  memset(r, 0, sizeof *r);
  Rd rd{p};
  rd.S(r->szName, sizeof r->szName);
  r->wFlags = rd.W();
  rd.S(r->szFileName, sizeof r->szFileName);
  r->dwMsgs = rd.D();
  r->dwUnread = rd.D();
  r->dwMarked = rd.D();
  r->dwFirst = rd.D();
  r->dwLast = rd.D();
  rd.Po(&r->po);
}

void WriteTopicRec(BYTE* p, const TOPICREC* r) {
  Wr w{p};
  w.S(r->szName, sizeof r->szName);
  w.W(r->wFlags);
  w.S(r->szFileName, sizeof r->szFileName);
  w.D(r->dwMsgs);
  w.D(r->dwUnread);
  w.D(r->dwMarked);
  w.D(r->dwFirst);
  w.D(r->dwLast);
  w.Po(&r->po);
  w.D(r->dwPriority);
  w.S(r->szSignature, sizeof r->szSignature);
  w.B(r->abReserved, sizeof r->abReserved);
}

// The fields every version shares, up to the slot position; only the author's
// width differs between them.
static void ReadThdHead(Rd& rd, THDREC* r, size_t cbAuthor) {
  r->dwNumber = rd.D();
  r->dwCommentTo = rd.D();
  rd.S(r->szTitle, sizeof r->szTitle);
  // cbAuthor is the width on disk and may not exceed the field in memory. A narrower one leaves
  // the field's tail untouched, hence the clearing in ReadThdRec110.
  rd.S(r->szAuthor, cbAuthor);
  r->wDate = rd.W();
  r->wTime = rd.W();
  r->dwTextOffset = rd.D();
  r->dwTextLength = rd.D();
  r->wAttr = rd.W();
  r->dwThdPos = rd.D();
}

void ReadThdRec(const BYTE* p, THDREC* r) {
  Rd rd{p};
  ReadThdHead(rd, r, sizeof r->szAuthor);
  rd.S(r->szMessageId, sizeof r->szMessageId);
  r->dwOrigNumber = rd.D();
}

// Picks the attributes out of a packed record without decoding the rest. The offset 180 is the sum
// of the fields before wAttr, so a change to the width of any of them must change it too. It fits
// the current layout, not the one with the 40-byte author.
WORD ThdRecAttr(const BYTE* p) { return (WORD)(p[180] | (p[181] << 8)); }

void WriteThdRec(BYTE* p, const THDREC* r) {
  Wr w{p};
  w.D(r->dwNumber);
  w.D(r->dwCommentTo);
  w.S(r->szTitle, sizeof r->szTitle);
  w.S(r->szAuthor, sizeof r->szAuthor);
  w.W(r->wDate);
  w.W(r->wTime);
  w.D(r->dwTextOffset);
  w.D(r->dwTextLength);
  w.W(r->wAttr);
  w.D(r->dwThdPos);
  w.S(r->szMessageId, sizeof r->szMessageId);
  w.D(r->dwOrigNumber);
}

void ReadThdRec100(const BYTE* p, THDREC* r) {
  memset(r, 0, sizeof *r);
  Rd rd{p};
  ReadThdHead(rd, r, sizeof r->szAuthor);
  // The 40 trailing bytes become the start of the Message-Id when they hold a text.
  char tail[40];
  rd.B((BYTE*)tail, sizeof tail);
  // Without a NUL among the 40 bytes they are not a string, and the Message-Id stays empty.
  if (memchr(tail, 0, sizeof tail)) memcpy(r->szMessageId, tail, sizeof tail);
}

void ReadThdRec110(const BYTE* p, THDREC* r) {
  memset(r, 0, sizeof *r);
  Rd rd{p};
  ReadThdHead(rd, r, 40);
  rd.S(r->szMessageId, sizeof r->szMessageId);
  r->dwOrigNumber = rd.D();
}

void ReadTxtHeader(const BYTE* p, TXTHEADER* r) {
  Rd rd{p};
  r->wMagic = rd.W();
  rd.S(r->szConference, sizeof r->szConference);
  rd.S(r->szTopic, sizeof r->szTopic);
  rd.S(r->szConfFile, sizeof r->szConfFile);
  // Copied as raw bytes, not as a string, so the old base name that CompactLocked stores there
  // comes back unchanged.
  rd.B(r->abReserved, sizeof r->abReserved);
}

void WriteTxtHeader(BYTE* p, const TXTHEADER* r) {
  Wr w{p};
  w.W(r->wMagic);
  w.S(r->szConference, sizeof r->szConference);
  w.S(r->szTopic, sizeof r->szTopic);
  w.S(r->szConfFile, sizeof r->szConfFile);
  w.B(r->abReserved, sizeof r->abReserved);
}

void ReadEventLogRec(const BYTE* p, EVENTLOGREC* r) {
  Rd rd{p};
  r->wDate = rd.W();
  r->wTime = rd.W();
  r->wKind = rd.W();
  rd.S(r->szText, sizeof r->szText);
}

void WriteEventLogRec(BYTE* p, const EVENTLOGREC* r) {
  Wr w{p};
  w.W(r->wDate);
  w.W(r->wTime);
  w.W(r->wKind);
  // The text fills its whole field however short it is, so every record written has the same
  // length.
  w.S(r->szText, sizeof r->szText);
}
