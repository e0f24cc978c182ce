// Records of the message base files: one definition each, read and written field by
// field, little-endian. In memory the fields keep their natural alignment; the sum of
// their widths is pinned to each file layout below, and the readers and writers
// below are the layout. A record is never written as it lies in memory.
#pragma once

#include <tivor.h>

#include <cstddef>

struct DBHEADER {
  WORD wMagic;
  WORD wVersion;
  PURGEOPTIONS poDefault;
};

struct CONFREC {
  char szName[80];
  WORD wTopics;
  char szModerators[80];
  char szFileName[9];
  WORD wExpanded;
  WORD wCreatedDate;
  WORD wCreatedTime;
  BYTE abReserved[60];
};

struct TOPICREC {
  char szName[78];
  WORD wFlags;
  char szFileName[9];
  DWORD dwMsgs;
  DWORD dwUnread;
  DWORD dwMarked;
  DWORD dwFirst;
  DWORD dwLast;
  PURGEOPTIONS po;
  DWORD dwPriority;
  char szSignature[9];
  BYTE abReserved[51];
};

struct THDREC {
  DWORD dwNumber;
  DWORD dwCommentTo;
  char szTitle[80];
  char szAuthor[80];
  WORD wDate;
  WORD wTime;
  DWORD dwTextOffset;
  DWORD dwTextLength;
  WORD wAttr;  // bAttr | bAttr2 << 8
  DWORD dwThdPos;
  char szMessageId[80];
  DWORD dwOrigNumber;
};

struct TXTHEADER {
  WORD wMagic;
  char szConference[16];
  char szTopic[80];
  char szConfFile[9];
  BYTE abReserved[55];
};

constexpr size_t DBHEADER_SIZE = 10;
constexpr size_t CONFREC_SIZE = 237;
constexpr size_t TOPICREC_SIZE = 179;
constexpr size_t THDREC_SIZE = 270;
constexpr size_t TXTHEADER_SIZE = 162;
constexpr size_t EVENTLOGREC_SIZE = 86;
// Older layouts, read only by the conversions.
constexpr size_t CONFREC100_SIZE = 162;
constexpr size_t TOPICREC100_SIZE = 115;
constexpr size_t THDREC100_SIZE = 226;
constexpr size_t THDREC110_SIZE = 230;

// The widths of the fields, in file order, add up to the layouts.
#define TIVOR_W(T, f) sizeof(T::f)
static_assert(TIVOR_W(DBHEADER, wMagic) + TIVOR_W(DBHEADER, wVersion) + 3 * sizeof(WORD) == DBHEADER_SIZE);
static_assert(TIVOR_W(CONFREC, szName) + TIVOR_W(CONFREC, wTopics) + TIVOR_W(CONFREC, szModerators) +
                  TIVOR_W(CONFREC, szFileName) + TIVOR_W(CONFREC, wExpanded) + TIVOR_W(CONFREC, wCreatedDate) +
                  TIVOR_W(CONFREC, wCreatedTime) + TIVOR_W(CONFREC, abReserved) ==
              CONFREC_SIZE);
static_assert(TIVOR_W(TOPICREC, szName) + TIVOR_W(TOPICREC, wFlags) + TIVOR_W(TOPICREC, szFileName) +
                  5 * sizeof(DWORD) + 3 * sizeof(WORD) + TIVOR_W(TOPICREC, dwPriority) +
                  TIVOR_W(TOPICREC, szSignature) + TIVOR_W(TOPICREC, abReserved) ==
              TOPICREC_SIZE);
static_assert(TIVOR_W(THDREC, dwNumber) + TIVOR_W(THDREC, dwCommentTo) + TIVOR_W(THDREC, szTitle) +
                  TIVOR_W(THDREC, szAuthor) + TIVOR_W(THDREC, wDate) + TIVOR_W(THDREC, wTime) +
                  TIVOR_W(THDREC, dwTextOffset) + TIVOR_W(THDREC, dwTextLength) + TIVOR_W(THDREC, wAttr) +
                  TIVOR_W(THDREC, dwThdPos) + TIVOR_W(THDREC, szMessageId) + TIVOR_W(THDREC, dwOrigNumber) ==
              THDREC_SIZE);
static_assert(TIVOR_W(TXTHEADER, wMagic) + TIVOR_W(TXTHEADER, szConference) + TIVOR_W(TXTHEADER, szTopic) +
                  TIVOR_W(TXTHEADER, szConfFile) + TIVOR_W(TXTHEADER, abReserved) ==
              TXTHEADER_SIZE);
static_assert(sizeof(EVENTLOGREC) == EVENTLOGREC_SIZE);
#undef TIVOR_W

constexpr WORD DB_MAGIC = 0x44BC;
constexpr WORD DB_VERSION = 0x0120;
constexpr WORD DB_VERSION_110 = 0x0110;
constexpr WORD DB_VERSION_100 = 0x0100;
constexpr WORD TXT_MAGIC = 0xDE78;

// Readers take exactly the record's size in bytes; every string field comes back
// NUL-terminated within its field (a field read without its NUL is cut at its last
// byte), so nothing read from a file can run past a field.
void ReadDbHeader(const BYTE* p, DBHEADER* r);
void WriteDbHeader(BYTE* p, const DBHEADER* r);
void ReadConfRec(const BYTE* p, CONFREC* r);
void WriteConfRec(BYTE* p, const CONFREC* r);
void ReadTopicRec(const BYTE* p, TOPICREC* r);
void WriteTopicRec(BYTE* p, const TOPICREC* r);
void ReadThdRec(const BYTE* p, THDREC* r);
WORD ThdRecAttr(const BYTE* p);  // the attribute word of a stored THDREC
void WriteThdRec(BYTE* p, const THDREC* r);
void ReadTxtHeader(const BYTE* p, TXTHEADER* r);
void WriteTxtHeader(BYTE* p, const TXTHEADER* r);
void ReadEventLogRec(const BYTE* p, EVENTLOGREC* r);
void WriteEventLogRec(BYTE* p, const EVENTLOGREC* r);
// The older layouts: the fields they have; the rest of the record is zeroed.
void ReadConfRec100(const BYTE* p, CONFREC* r);
void ReadTopicRec100(const BYTE* p, TOPICREC* r);
void ReadThdRec100(const BYTE* p, THDREC* r);
void ReadThdRec110(const BYTE* p, THDREC* r);

// Copies at most cbField-1 bytes of a text into a fixed field and zero-fills the rest.
void CopyField(char* lpField, size_t cbField, const char* lpszText);
// Length of a fixed field's text: up to its NUL, at most the field.
size_t FieldLength(const char* lpField, size_t cbField);
// Does the field hold its NUL?
bool FieldTerminated(const char* lpField, size_t cbField);
