// Out-basket object records: every queued action is a 17-byte OBJHEADER followed by
// a body whose layout its type fixes. A record crosses the add-on interface and is
// stored in outbaskt.idx exactly as these packed layouts lie (little-endian), so
// equal fields give equal bytes and FINDOBJECT can compare bodies byte for byte.
//
//   SAYOBJ say;
//   BuildSayObject(&say, "vab", "chat", "Hello");
//   PUTOBJECT(0, &say, lpszText);
//
// Writers zero-fill the whole record (the builders do); strings are NUL-terminated
// inside their fields and cut to fit. The header's flags, date, time and text fields
// belong to PUTOBJECT.
#pragma once

#include <tivor.h>

#include <bit>
#include <cstddef>

static_assert(std::endian::native == std::endian::little, "object records are little-endian");

// ---------------------------------------------------------------- types
#define OBJ_MAIL 0
#define OBJ_COMMENT 1
#define OBJ_SAY 2
#define OBJ_FAX 3
#define OBJ_GETRESUME 4
#define OBJ_GETCONFLIST 5
#define OBJ_GETFILELIST 6
#define OBJ_DOWNLOAD 7
#define OBJ_JOIN 8
#define OBJ_RESIGN 9
#define OBJ_COPYMSG 10
#define OBJ_PUTRESUME 11
#define OBJ_WITHDRAW 12
#define OBJ_BINMAIL 13
#define OBJ_MAILUPLOAD 14
#define OBJ_MAILDOWNLOAD 15
#define OBJ_MAILERASE 16
#define OBJ_MAILDIR 17
#define OBJ_SCRIPT 18
#define OBJ_UPLOAD 19
#define OBJ_JOINNEWS 20
#define OBJ_RESIGNNEWS 21
#define OBJ_SVCSCRIPT 22
#define OBJ_INDEXSEARCH 23
#define OBJ_INDEXDOWNLOAD 24
#define OBJ_RETRIEVE 25
#define OBJ_MAILEXPORT 26
#define OBJ_GETPARTLIST 27
#define OBJ_ADDPART 28
#define OBJ_REMOVEPART 29
#define OBJ_USENET 30
#define OBJ_GETHELPLIST 32
#define OBJ_GETHELP 33
#define OBJ_REMOVEMOD 34
#define OBJ_ADDMOD 35
#define OBJ_GETNEWSLIST 36
#define OBJ_GETUSERLIST 37
#define OBJ_MAILRENAME 38
#define OBJ_STARTSCRIPT 39
#define OBJ_LASTTYPE 39

// Success groups; the other types get a running id of their own.
#define SG_BATCH 0
#define SG_INDEX 1
#define SG_MAIL 2
#define SG_USENET 3
#define SG_RUNNING 0xFF
#define SG_FIRSTRUNNING 5

// Option bits of the bodies.
#define MAILF_NOCOPY 0x01
#define FAXO_NOCOVER 0x01
#define FAXO_SECONDPAGE 0x02
#define FAXO_HIRES 0x04
#define FAXO_132COLUMNS 0x08
#define DLF_NOTMEMBER 0x0001
#define BMF_COVERNOTE 0x01
#define BMF_UUENCODE 0x02
#define BMF_ERASE 0x04
#define BMF_UPLOADFIRST 0x08
#define MEF_ERASE 0x0004

constexpr WORD OBJHEADER_SIZE = 17;
constexpr WORD OBJ_MAX_SIZE = 437;

#pragma pack(push, 1)

typedef struct tagOBJHEADER {
  BYTE bType;
  WORD wSize;
  BYTE bFlags;
  BYTE bReserved;
  WORD wDate;
  WORD wTime;
  DWORD dwTextOffset;
  DWORD dwTextLength;
} OBJHEADER, FAR* LPOBJHEADER;

// Types 5, 17, 32, 36 and 37 are a bare OBJHEADER.

typedef struct tagMAILOBJ {  // 0
  OBJHEADER hdr;
  char szTo[100];
  char szCc[144];
  char szSubject[81];
  char szReplyMessageId[81];
  BYTE bMailFlags;
  BYTE bZero;
} MAILOBJ;

typedef struct tagCOMMENTOBJ {  // 1
  OBJHEADER hdr;
  char szConference[15];
  char szTopic[78];
  DWORD dwCommentTo;
} COMMENTOBJ;

typedef struct tagSAYOBJ {  // 2
  OBJHEADER hdr;
  char szConference[15];
  char szTopic[78];
  char szTitle[80];
} SAYOBJ;

typedef struct tagFAXOBJ {  // 3
  OBJHEADER hdr;
  BYTE bFaxOptions;
  BYTE bZero;
  char szFaxNumber[21];
  char szTo[32];
  char szFrom[32];
  char szSubject[61];
} FAXOBJ;

typedef struct tagRESUMEOBJ {  // 4, 11
  OBJHEADER hdr;
  char szUser[100];
  char szFile[13];
} RESUMEOBJ;

typedef struct tagFILELISTOBJ {  // 6
  OBJHEADER hdr;
  char szConference[15];
  char szTopic[78];
  char szFileList[13];
} FILELISTOBJ;

typedef struct tagDOWNLOADOBJ {  // 7
  OBJHEADER hdr;
  char szConference[15];
  char szTopic[78];
  char szFile[15];
  char szLocalName[13];
  char szDirectory[144];
  WORD wFlags;
} DOWNLOADOBJ;

typedef struct tagCONFNAMEOBJ {  // 8, 9
  OBJHEADER hdr;
  char szName[93];
} CONFNAMEOBJ;

typedef struct tagCOPYMSGOBJ {  // 10
  OBJHEADER hdr;
  DWORD dwNumber;
  char szDestConference[15];
  char szDestTopic[78];
  char szSrcConference[15];
  char szSrcTopic[78];
} COPYMSGOBJ;

typedef struct tagWITHDRAWOBJ {  // 12
  OBJHEADER hdr;
  DWORD dwNumber;
  char szConference[15];
  char szTopic[78];
} WITHDRAWOBJ;

typedef struct tagBINMAILOBJ {  // 13
  OBJHEADER hdr;
  char szFileName[261];
  char szRecipients[144];
  DWORD dwFileSize;
  BYTE bBinmailFlags;
  BYTE bZero;  // the script generator reads the flags as a word
} BINMAILOBJ;

typedef struct tagMAILUPLOADOBJ {  // 14
  OBJHEADER hdr;
  char szFileName[261];
} MAILUPLOADOBJ;

typedef struct tagMAILDOWNLOADOBJ {  // 15
  OBJHEADER hdr;
  char szFileName[15];
  char szLocalName[261];
  char szDirectory[144];
} MAILDOWNLOADOBJ;

typedef struct tagMAILERASEOBJ {  // 16
  OBJHEADER hdr;
  char szFileName[15];
} MAILERASEOBJ;

typedef struct tagSCRIPTOBJ {  // 18, 22, 39
  OBJHEADER hdr;
  char szFile[261];
  char szDescription[80];
} SCRIPTOBJ;

typedef struct tagUPLOADOBJ {  // 19
  OBJHEADER hdr;
  char szConference[15];
  char szTopic[78];
  char szFileName[261];
} UPLOADOBJ;

typedef struct tagNEWSGROUPOBJ {  // 20, 21
  OBJHEADER hdr;
  char szNewsgroup[78];
} NEWSGROUPOBJ;

typedef struct tagINDEXSEARCHOBJ {  // 23
  OBJHEADER hdr;
  char szCategory[40];
  char szSearch[100];
  WORD wLimit;
} INDEXSEARCHOBJ;

typedef struct tagINDEXDOWNLOADOBJ {  // 24
  OBJHEADER hdr;
  char szCategory[40];
  char szFile[15];
  char szLocalName[13];
  char szDirectory[144];
} INDEXDOWNLOADOBJ;

typedef struct tagRETRIEVEOBJ {  // 25
  OBJHEADER hdr;
  DWORD dwFrom;
  DWORD dwTo;
  char szConference[15];
  char szTopic[78];
} RETRIEVEOBJ;

typedef struct tagMAILEXPORTOBJ {  // 26
  OBJHEADER hdr;
  char szConference[15];
  char szTopic[78];
  char szFileName[15];
  WORD wExportFlags;
} MAILEXPORTOBJ;

typedef struct tagPARTLISTOBJ {  // 27
  OBJHEADER hdr;
  char szConference[15];
} PARTLISTOBJ;

typedef struct tagPARTICIPANTSOBJ {  // 28, 29, 34, 35
  OBJHEADER hdr;
  char szConference[15];
  char szNames[144];
} PARTICIPANTSOBJ;

typedef struct tagUSENETOBJ {  // 30
  OBJHEADER hdr;
  char szNewsgroups[100];
  char szSubject[81];
  char szReferences[81];
  WORD wZero;
} USENETOBJ;

typedef struct tagHELPOBJ {  // 33
  OBJHEADER hdr;
  char szTopic[40];
} HELPOBJ;

typedef struct tagMAILRENAMEOBJ {  // 38
  OBJHEADER hdr;
  char szOldName[15];
  char szNewName[15];
} MAILRENAMEOBJ;

#pragma pack(pop)

static_assert(sizeof(OBJHEADER) == OBJHEADER_SIZE);
static_assert(offsetof(OBJHEADER, dwTextOffset) == 9 && offsetof(OBJHEADER, dwTextLength) == 13);
static_assert(sizeof(MAILOBJ) == 425 && offsetof(MAILOBJ, szCc) == 117 && offsetof(MAILOBJ, szSubject) == 261 &&
              offsetof(MAILOBJ, szReplyMessageId) == 342 && offsetof(MAILOBJ, bMailFlags) == 423);
static_assert(sizeof(COMMENTOBJ) == 114 && offsetof(COMMENTOBJ, dwCommentTo) == 110);
static_assert(sizeof(SAYOBJ) == 190 && offsetof(SAYOBJ, szTitle) == 110);
static_assert(sizeof(FAXOBJ) == 165 && offsetof(FAXOBJ, szFaxNumber) == 19 && offsetof(FAXOBJ, szTo) == 40 &&
              offsetof(FAXOBJ, szFrom) == 72 && offsetof(FAXOBJ, szSubject) == 104);
static_assert(sizeof(RESUMEOBJ) == 130 && offsetof(RESUMEOBJ, szFile) == 117);
static_assert(sizeof(FILELISTOBJ) == 123 && offsetof(FILELISTOBJ, szFileList) == 110);
static_assert(sizeof(DOWNLOADOBJ) == 284 && offsetof(DOWNLOADOBJ, szFile) == 110 &&
              offsetof(DOWNLOADOBJ, szLocalName) == 125 && offsetof(DOWNLOADOBJ, szDirectory) == 138 &&
              offsetof(DOWNLOADOBJ, wFlags) == 282);
static_assert(sizeof(CONFNAMEOBJ) == 110);
static_assert(sizeof(COPYMSGOBJ) == 207 && offsetof(COPYMSGOBJ, szDestConference) == 21 &&
              offsetof(COPYMSGOBJ, szDestTopic) == 36 && offsetof(COPYMSGOBJ, szSrcConference) == 114 &&
              offsetof(COPYMSGOBJ, szSrcTopic) == 129);
static_assert(sizeof(WITHDRAWOBJ) == 114 && offsetof(WITHDRAWOBJ, szTopic) == 36);
static_assert(sizeof(BINMAILOBJ) == 428 && offsetof(BINMAILOBJ, szRecipients) == 278 &&
              offsetof(BINMAILOBJ, dwFileSize) == 422 && offsetof(BINMAILOBJ, bBinmailFlags) == 426);
static_assert(sizeof(MAILUPLOADOBJ) == 278);
static_assert(sizeof(MAILDOWNLOADOBJ) == 437 && offsetof(MAILDOWNLOADOBJ, szLocalName) == 32 &&
              offsetof(MAILDOWNLOADOBJ, szDirectory) == 293);
static_assert(sizeof(MAILERASEOBJ) == 32);
static_assert(sizeof(SCRIPTOBJ) == 358 && offsetof(SCRIPTOBJ, szDescription) == 278);
static_assert(sizeof(UPLOADOBJ) == 371 && offsetof(UPLOADOBJ, szFileName) == 110);
static_assert(sizeof(NEWSGROUPOBJ) == 95);
static_assert(sizeof(INDEXSEARCHOBJ) == 159 && offsetof(INDEXSEARCHOBJ, szSearch) == 57 &&
              offsetof(INDEXSEARCHOBJ, wLimit) == 157);
static_assert(sizeof(INDEXDOWNLOADOBJ) == 229 && offsetof(INDEXDOWNLOADOBJ, szFile) == 57 &&
              offsetof(INDEXDOWNLOADOBJ, szLocalName) == 72 && offsetof(INDEXDOWNLOADOBJ, szDirectory) == 85);
static_assert(sizeof(RETRIEVEOBJ) == 118 && offsetof(RETRIEVEOBJ, szConference) == 25 &&
              offsetof(RETRIEVEOBJ, szTopic) == 40);
static_assert(sizeof(MAILEXPORTOBJ) == 127 && offsetof(MAILEXPORTOBJ, szFileName) == 110 &&
              offsetof(MAILEXPORTOBJ, wExportFlags) == 125);
static_assert(sizeof(PARTLISTOBJ) == 32);
static_assert(sizeof(PARTICIPANTSOBJ) == 176 && offsetof(PARTICIPANTSOBJ, szNames) == 32);
static_assert(sizeof(USENETOBJ) == 281 && offsetof(USENETOBJ, szSubject) == 117 &&
              offsetof(USENETOBJ, szReferences) == 198 && offsetof(USENETOBJ, wZero) == 279);
static_assert(sizeof(HELPOBJ) == 57);
static_assert(sizeof(MAILRENAMEOBJ) == 47 && offsetof(MAILRENAMEOBJ, szNewName) == 32);

// ---------------------------------------------------------------- the type table
struct OBJTYPEINFO {
  WORD wSize;      // 0: no such type
  BYTE bGroup;     // SG_BATCH ... SG_USENET, or SG_RUNNING
  BYTE fExternal;  // may be sent with external communications
  BYTE fEditable;  // the out-basket window opens it in an editor
  BYTE fText;      // may carry a text
};
// The entry of a type, or 0 for a type that does not exist (31, above 39).
const OBJTYPEINFO* GetObjTypeInfo(int nType);
// The record size of a type, 0 when there is no such type.
WORD GetObjTypeSize(int nType);
BOOL IsObjTypeExternal(int nType);

// ---------------------------------------------------------------- header access
// Field by field, little-endian, from and to the record's first 17 bytes.
void ReadObjHeader(const BYTE* p, OBJHEADER* h);
void WriteObjHeader(BYTE* p, const OBJHEADER* h);

// ---------------------------------------------------------------- validation
enum OBJCHECK {
  OC_OK = 0,
  OC_SHORT,        // fewer bytes than a header, or than the record's wSize
  OC_BADTYPE,      // no such type
  OC_BADSIZE,      // wSize is not the type's size
  OC_UNTERMINATED  // a string field without its NUL
};
// Checks a record of cbAvail bytes against its type's layout.
OBJCHECK CheckObjectRecord(const BYTE* lpRec, size_t cbAvail);
// Terminates every string field of a record whose type and size are right; the count
// of fields that had to be cut.
int TerminateObjectStrings(BYTE* lpRec);

// ---------------------------------------------------------------- row text
// The text of the object's row in the out-basket window, cut to fit cbOut.
void FormatObjectRow(const BYTE* lpRec, LPSTR lpszOut, size_t cbOut);

// ---------------------------------------------------------------- builders
// Each zero-fills the whole record, sets bType and wSize, and copies the fields in,
// each string cut to its field. Types that share a layout take the type.
void InitObjectRecord(LPVOID lpRec, BYTE bType);
void BuildMailObject(MAILOBJ* r, LPCSTR lpszTo, LPCSTR lpszCc, LPCSTR lpszSubject, LPCSTR lpszReplyId, BYTE bMailFlags);
void BuildCommentObject(COMMENTOBJ* r, LPCSTR lpszConf, LPCSTR lpszTopic, DWORD dwCommentTo);
void BuildSayObject(SAYOBJ* r, LPCSTR lpszConf, LPCSTR lpszTopic, LPCSTR lpszTitle);
void BuildFaxObject(FAXOBJ* r, BYTE bOptions, LPCSTR lpszFaxNumber, LPCSTR lpszTo, LPCSTR lpszFrom, LPCSTR lpszSubject);
void BuildResumeObject(RESUMEOBJ* r, BYTE bType, LPCSTR lpszUser, LPCSTR lpszFile);  // 4, 11
void BuildFileListObject(FILELISTOBJ* r, LPCSTR lpszConf, LPCSTR lpszTopic, LPCSTR lpszFileList);
void BuildDownloadObject(DOWNLOADOBJ* r, LPCSTR lpszConf, LPCSTR lpszTopic, LPCSTR lpszFile, LPCSTR lpszLocalName,
                         LPCSTR lpszDirectory, WORD wFlags);
void BuildConfNameObject(CONFNAMEOBJ* r, BYTE bType, LPCSTR lpszName);  // 8, 9
void BuildCopyMsgObject(COPYMSGOBJ* r, DWORD dwNumber, LPCSTR lpszDestConf, LPCSTR lpszDestTopic, LPCSTR lpszSrcConf,
                        LPCSTR lpszSrcTopic);
void BuildWithdrawObject(WITHDRAWOBJ* r, DWORD dwNumber, LPCSTR lpszConf, LPCSTR lpszTopic);
void BuildBinmailObject(BINMAILOBJ* r, LPCSTR lpszFileName, LPCSTR lpszRecipients, DWORD dwFileSize, BYTE bFlags);
void BuildMailUploadObject(MAILUPLOADOBJ* r, LPCSTR lpszFileName);
void BuildMailDownloadObject(MAILDOWNLOADOBJ* r, LPCSTR lpszFileName, LPCSTR lpszLocalName, LPCSTR lpszDirectory);
void BuildMailEraseObject(MAILERASEOBJ* r, LPCSTR lpszFileName);
void BuildScriptObject(SCRIPTOBJ* r, BYTE bType, LPCSTR lpszFile, LPCSTR lpszDescription);  // 18, 22, 39
void BuildUploadObject(UPLOADOBJ* r, LPCSTR lpszConf, LPCSTR lpszTopic, LPCSTR lpszFileName);
void BuildNewsgroupObject(NEWSGROUPOBJ* r, BYTE bType, LPCSTR lpszNewsgroup);  // 20, 21
// An empty category and search with a limit of 0 ask for the list of categories.
void BuildIndexSearchObject(INDEXSEARCHOBJ* r, LPCSTR lpszCategory, LPCSTR lpszSearch, WORD wLimit);
void BuildIndexDownloadObject(INDEXDOWNLOADOBJ* r, LPCSTR lpszCategory, LPCSTR lpszFile, LPCSTR lpszLocalName,
                              LPCSTR lpszDirectory);
void BuildRetrieveObject(RETRIEVEOBJ* r, DWORD dwFrom, DWORD dwTo, LPCSTR lpszConf, LPCSTR lpszTopic);
void BuildMailExportObject(MAILEXPORTOBJ* r, LPCSTR lpszConf, LPCSTR lpszTopic, LPCSTR lpszFileName, WORD wExportFlags);
void BuildPartListObject(PARTLISTOBJ* r, LPCSTR lpszConf);
void BuildParticipantsObject(PARTICIPANTSOBJ* r, BYTE bType, LPCSTR lpszConf, LPCSTR lpszNames);  // 28,29,34,35
void BuildUsenetObject(USENETOBJ* r, LPCSTR lpszNewsgroups, LPCSTR lpszSubject, LPCSTR lpszReferences);
void BuildHelpObject(HELPOBJ* r, LPCSTR lpszTopic);
void BuildMailRenameObject(MAILRENAMEOBJ* r, LPCSTR lpszOldName, LPCSTR lpszNewName);
// Types without a body: 5, 17, 32, 36, 37.
void BuildPlainObject(OBJHEADER* r, BYTE bType);
