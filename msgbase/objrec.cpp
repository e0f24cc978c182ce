/*
 * Turns queued out-basket actions into packed byte records, checks and repairs such records, and
 * renders them as one line of text. Two tables indexed by the type byte drive the work: one gives
 * a record's size and properties, the other the places of its strings. A builder has
 * InitObjectRecord clear the record and write its header, then fills the body through Put. On the
 * reading side CheckObjectRecord must accept a record before its strings are used as C text, and
 * FormatObjectRow runs that check itself. TerminateObjectStrings can be run first to rescue a
 * record whose only trouble is a string that fills its field.
 */
#include "objrec.h"

#include "records.h"

#include <cstdio>
#include <cstring>

namespace {

// Every type: size, success group, external, editable, text.
constexpr OBJTYPEINFO aTypes[OBJ_LASTTYPE + 1] = {
    {425, SG_MAIL, 1, 1, 1},     // 0 mail
    {114, SG_BATCH, 1, 1, 1},    // 1 comment
    {190, SG_BATCH, 1, 1, 1},    // 2 say
    {165, SG_MAIL, 1, 1, 1},     // 3 fax
    {130, SG_BATCH, 1, 0, 0},    // 4 get resume
    {17, SG_RUNNING, 0, 0, 0},   // 5 conference list
    {123, SG_BATCH, 1, 0, 0},    // 6 file list
    {284, SG_RUNNING, 0, 0, 0},  // 7 download
    {110, SG_BATCH, 1, 0, 0},    // 8 join
    {110, SG_BATCH, 1, 0, 0},    // 9 resign
    {207, SG_BATCH, 1, 0, 0},    // 10 copy message
    {130, SG_RUNNING, 0, 0, 0},  // 11 put resume
    {114, SG_BATCH, 1, 0, 0},    // 12 withdraw
    {428, SG_RUNNING, 0, 0, 0},  // 13 binmail
    {278, SG_RUNNING, 0, 0, 0},  // 14 mail upload
    {437, SG_RUNNING, 0, 0, 0},  // 15 mail download
    {32, SG_RUNNING, 0, 0, 0},   // 16 mail erase
    {17, SG_RUNNING, 0, 0, 0},   // 17 mail directory
    {358, SG_RUNNING, 0, 0, 0},  // 18 script
    {371, SG_RUNNING, 1, 1, 1},  // 19 upload
    {95, SG_RUNNING, 0, 0, 0},   // 20 join newsgroup
    {95, SG_RUNNING, 0, 0, 0},   // 21 resign newsgroup
    {358, SG_BATCH, 1, 0, 0},    // 22 service script
    {159, SG_INDEX, 0, 0, 0},    // 23 index search
    {229, SG_INDEX, 0, 0, 0},    // 24 index download
    {118, SG_BATCH, 1, 0, 0},    // 25 retrieve
    {127, SG_RUNNING, 0, 0, 0},  // 26 mail export
    {32, SG_BATCH, 1, 0, 0},     // 27 participants list
    {176, SG_RUNNING, 0, 0, 0},  // 28 add participants
    {176, SG_RUNNING, 0, 0, 0},  // 29 remove participants
    {281, SG_USENET, 0, 1, 1},   // 30 usenet
    {0, 0, 0, 0, 0},             // 31 none
    {17, SG_BATCH, 1, 0, 0},     // 32 help list
    {57, SG_BATCH, 1, 0, 0},     // 33 help
    {176, SG_RUNNING, 0, 0, 0},  // 34 remove moderators
    {176, SG_RUNNING, 0, 0, 0},  // 35 add moderators
    {17, SG_RUNNING, 0, 0, 0},   // 36 newsgroup list
    {17, SG_RUNNING, 0, 0, 0},   // 37 user list
    {47, SG_RUNNING, 0, 0, 0},   // 38 mail rename
    {358, SG_RUNNING, 0, 0, 0},  // 39 start script
};

// The string fields of each type's body: offset and width, ended by {0, 0}.
struct STRFIELD {
  // Offsets count from the start of the record, header included, so a body begins at 17. Widths
  // include the NUL. Only wWidth is tested to find the end of a list.
  WORD wOffset, wWidth;
};
// Each offset is the sum of what precedes it: 17 + 100 = 117, 117 + 144 = 261, 261 + 81 = 342. The
// list stops at 423, where the flag bytes begin. A change to the struct in objrec.h must be
// repeated here, because nothing ties these numbers to it at compile time.
constexpr STRFIELD aMailStr[] = {{17, 100}, {117, 144}, {261, 81}, {342, 81}, {0, 0}};
constexpr STRFIELD aConfTopicStr[] = {{17, 15}, {32, 78}, {0, 0}};  // comment
constexpr STRFIELD aSayStr[] = {{17, 15}, {32, 78}, {110, 80}, {0, 0}};
// Starts at 19 because two single-byte fields lie between the header and the fax number.
constexpr STRFIELD aFaxStr[] = {{19, 21}, {40, 32}, {72, 32}, {104, 61}, {0, 0}};
constexpr STRFIELD aResumeStr[] = {{17, 100}, {117, 13}, {0, 0}};
constexpr STRFIELD aFileListStr[] = {{17, 15}, {32, 78}, {110, 13}, {0, 0}};
// The last string ends at 138 + 144 = 282, leaving the two bytes of wFlags out of the list.
constexpr STRFIELD aDownloadStr[] = {{17, 15}, {32, 78}, {110, 15}, {125, 13}, {138, 144}, {0, 0}};
constexpr STRFIELD aConfNameStr[] = {{17, 93}, {0, 0}};
// The message number fills bytes 17 to 20, so the strings start at 21, destination pair before
// source pair.
constexpr STRFIELD aCopyMsgStr[] = {{21, 15}, {36, 78}, {114, 15}, {129, 78}, {0, 0}};
constexpr STRFIELD aWithdrawStr[] = {{21, 15}, {36, 78}, {0, 0}};
constexpr STRFIELD aBinmailStr[] = {{17, 261}, {278, 144}, {0, 0}};
constexpr STRFIELD aMailUploadStr[] = {{17, 261}, {0, 0}};
constexpr STRFIELD aMailDownloadStr[] = {{17, 15}, {32, 261}, {293, 144}, {0, 0}};
constexpr STRFIELD aShortNameStr[] = {{17, 15}, {0, 0}};  // mail erase, participants list
constexpr STRFIELD aScriptStr[] = {{17, 261}, {278, 80}, {0, 0}};
constexpr STRFIELD aUploadStr[] = {{17, 15}, {32, 78}, {110, 261}, {0, 0}};
constexpr STRFIELD aNewsgroupStr[] = {{17, 78}, {0, 0}};
constexpr STRFIELD aIndexSearchStr[] = {{17, 40}, {57, 100}, {0, 0}};
constexpr STRFIELD aIndexDownloadStr[] = {{17, 40}, {57, 15}, {72, 13}, {85, 144}, {0, 0}};
// Two DWORD message numbers come first, hence 17 + 8 = 25.
constexpr STRFIELD aRetrieveStr[] = {{25, 15}, {40, 78}, {0, 0}};
constexpr STRFIELD aMailExportStr[] = {{17, 15}, {32, 78}, {110, 15}, {0, 0}};
constexpr STRFIELD aParticipantsStr[] = {{17, 15}, {32, 144}, {0, 0}};
constexpr STRFIELD aUsenetStr[] = {{17, 100}, {117, 81}, {198, 81}, {0, 0}};
constexpr STRFIELD aHelpStr[] = {{17, 40}, {0, 0}};
constexpr STRFIELD aMailRenameStr[] = {{17, 15}, {32, 15}, {0, 0}};
// Holds just the end marker, so loops over a type without strings run zero times and need no null
// test.
constexpr STRFIELD aNoStr[] = {{0, 0}};

// Position is the type number, so the order must match aTypes. Types with the same layout share a
// list, such as 18, 22 and 39 for scripts, and the unused 31 still needs its slot to keep later
// types in place.
constexpr const STRFIELD* aStrFields[OBJ_LASTTYPE + 1] = {
    aMailStr,         aConfTopicStr,  aSayStr,       aFaxStr,          aResumeStr,
    aNoStr,           aFileListStr,   aDownloadStr,  aConfNameStr,     aConfNameStr,
    aCopyMsgStr,      aResumeStr,     aWithdrawStr,  aBinmailStr,      aMailUploadStr,
    aMailDownloadStr, aShortNameStr,  aNoStr,        aScriptStr,       aUploadStr,
    aNewsgroupStr,    aNewsgroupStr,  aScriptStr,    aIndexSearchStr,  aIndexDownloadStr,
    aRetrieveStr,     aMailExportStr, aShortNameStr, aParticipantsStr, aParticipantsStr,
    aUsenetStr,       aNoStr,         aNoStr,        aHelpStr,         aParticipantsStr,
    aParticipantsStr, aNoStr,         aNoStr,        aMailRenameStr,   aScriptStr,
};

// Reading byte by byte works at odd addresses, which the packed layout produces: wSize sits at
// offset 1. Bytes 0x11 0x01 give 0x0111.
WORD GetW(const BYTE* p) { return (WORD)(p[0] | (p[1] << 8)); }
// Each byte is widened to DWORD before its shift. Otherwise a top byte of 0x80 or more would be
// shifted into the sign bit of an int.
DWORD GetD(const BYTE* p) { return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24); }
void PutW(BYTE* p, WORD v) {
  p[0] = (BYTE)v;
  p[1] = (BYTE)(v >> 8);
}
// Lowest byte first, the mirror of GetD: 0x01020304 is stored as 04 03 02 01.
void PutD(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = (BYTE)(v >> (8 * i));
}

// A string field of a checked record, as text (the record's fields hold their NUL).
const char* S(const BYTE* rec, WORD off) { return reinterpret_cast<const char*>(rec + off); }

// N is deduced from the array itself, so the limit handed to CopyField follows the field's
// declared size. A pointer argument would not compile.
template <size_t N>
void Put(char (&field)[N], LPCSTR text) {
  // A null argument counts as empty text, so callers of the builders may pass null for a string
  // they don't have.
  CopyField(field, N, text ? text : "");
}

}  // namespace

// The gate to both tables: the other functions index aStrFields only after this has returned an
// entry. The parameter is an int, so negative values are refused as well as those past the last
// type, and a size of 0 rejects the gap at 31. The result points into a constant table and must
// not be freed.
const OBJTYPEINFO* GetObjTypeInfo(int nType) {
  if (nType < 0 || nType > OBJ_LASTTYPE || aTypes[nType].wSize == 0) return nullptr;
  return &aTypes[nType];
}

WORD GetObjTypeSize(int nType) {
  const OBJTYPEINFO* t = GetObjTypeInfo(nType);
  return t ? t->wSize : 0;
}

// An unknown type counts as not external, so a FALSE doesn't prove that the type exists.
BOOL IsObjTypeExternal(int nType) {
  const OBJTYPEINFO* t = GetObjTypeInfo(nType);
  return t && t->fExternal;
}

// Makes no checks: p must have 17 readable bytes, and the type and size come back as found.
// CheckObjectRecord is what validates them.
void ReadObjHeader(const BYTE* p, OBJHEADER* h) {
  h->bType = p[0];
  h->wSize = GetW(p + 1);
  h->bFlags = p[3];
  h->bReserved = p[4];
  h->wDate = GetW(p + 5);
  h->wTime = GetW(p + 7);
  h->dwTextOffset = GetD(p + 9);
  h->dwTextLength = GetD(p + 13);
}

// Writes the bytes at the same offsets ReadObjHeader uses, so a header read and written back is
// unchanged. The body after byte 16 is not touched.
void WriteObjHeader(BYTE* p, const OBJHEADER* h) {
  p[0] = h->bType;
  PutW(p + 1, h->wSize);
  p[3] = h->bFlags;
  p[4] = h->bReserved;
  PutW(p + 5, h->wDate);
  PutW(p + 7, h->wTime);
  PutD(p + 9, h->dwTextOffset);
  PutD(p + 13, h->dwTextLength);
}

// The order of the tests matters, as each makes the next one's reads valid. The header length
// comes before the type and size are read, the type before the tables are indexed, and the full
// length before the strings are searched. For a say record, wSize must be 190 and at least 190
// bytes must be available. Extra bytes are accepted, since records may be followed by other data
// in the buffer.
OBJCHECK CheckObjectRecord(const BYTE* rec, size_t cbAvail) {
  if (!rec || cbAvail < OBJHEADER_SIZE) return OC_SHORT;
  const OBJTYPEINFO* t = GetObjTypeInfo(rec[0]);
  if (!t) return OC_BADTYPE;
  WORD wSize = GetW(rec + 1);
  // An exact match is needed because the string offsets are fixed per type. A smaller record could
  // end before its last field.
  if (wSize != t->wSize) return OC_BADSIZE;
  if (cbAvail < wSize) return OC_SHORT;
  // One NUL anywhere within the field is enough. Bytes after it, and the numbers and flags of the
  // body, are not examined.
  for (const STRFIELD* f = aStrFields[rec[0]]; f->wWidth; ++f)
    if (!memchr(rec + f->wOffset, 0, f->wWidth)) return OC_UNTERMINATED;
  return OC_OK;
}

// There is no length parameter, so the caller must supply a non-null record with at least its
// type's size in bytes. Run it before CheckObjectRecord to turn OC_UNTERMINATED into OC_OK.
int TerminateObjectStrings(BYTE* rec) {
  const OBJTYPEINFO* t = GetObjTypeInfo(rec[0]);
  // With a wrong type or size the field positions mean nothing, so the record is left alone. The 0
  // returned is the same as for a record that needed no cut.
  if (!t || GetW(rec + 1) != t->wSize) return 0;
  int n = 0;
  for (const STRFIELD* f = aStrFields[rec[0]]; f->wWidth; ++f) {
    if (memchr(rec + f->wOffset, 0, f->wWidth)) continue;
    // The last character is given up for the NUL: a 15-byte field at 17 filled to the brim gets
    // its NUL at 31 and keeps 14 characters.
    rec[f->wOffset + f->wWidth - 1] = 0;
    ++n;
  }
  return n;
}

// Writes an empty string for a null record or one that fails its check, so a caller that wants
// text for an unterminated record must repair it first. The offsets below are those asserted in
// objrec.h and must move with them.
void FormatObjectRow(const BYTE* rec, LPSTR out, size_t cb) {
  if (!out || cb == 0) return;
  out[0] = 0;
  // The type's own size is passed as the available length, so the caller guarantees that the
  // buffer is that long. An unknown type has size 0 and fails as too short.
  if (!rec || CheckObjectRecord(rec, GetObjTypeSize(rec[0])) != OC_OK) return;
  // The cast makes the argument match %lu whatever type DWORD is defined as.
  auto U = [rec](WORD off) { return (unsigned long)GetD(rec + off); };
  switch (rec[0]) {
    case OBJ_MAIL:
      // Offset 342 is the reply id, and a non-empty one turns the row into a reply. Both formats
      // take the same two arguments, recipient and subject.
      snprintf(out, cb, *S(rec, 342) ? "Reply to %s - %s" : "Mail to %s - %s", S(rec, 17), S(rec, 261));
      break;
    case OBJ_COMMENT:
      snprintf(out, cb, "Comment to message %lu in %s/%s", U(110), S(rec, 17), S(rec, 32));
      break;
    case OBJ_SAY:
      snprintf(out, cb, "New message in %s/%s - %s", S(rec, 17), S(rec, 32), S(rec, 110));
      break;
    case OBJ_FAX:
      snprintf(out, cb, "Fax to %s - %s", S(rec, 19), S(rec, 104));
      break;
    case OBJ_GETRESUME:
      snprintf(out, cb, "Download resume for '%s'", S(rec, 17));
      break;
    case OBJ_GETCONFLIST:
      snprintf(out, cb, "Download full conference list");
      break;
    case OBJ_GETFILELIST:
      snprintf(out, cb, "Download file list for %s/%s", S(rec, 17), S(rec, 32));
      break;
    case OBJ_DOWNLOAD:
      snprintf(out, cb, "Download file '%s' from %s/%s", S(rec, 110), S(rec, 17), S(rec, 32));
      break;
    case OBJ_JOIN:
      snprintf(out, cb, "Join %s", S(rec, 17));
      break;
    case OBJ_RESIGN:
      snprintf(out, cb, "Resign %s", S(rec, 17));
      break;
    case OBJ_COPYMSG:
      // The row names the source first, though the record stores the destination first: 114 and
      // 129 are the source, 21 and 36 the destination.
      snprintf(out, cb, "Copy message %lu from %s/%s to %s/%s", U(17), S(rec, 114), S(rec, 129), S(rec, 21),
               S(rec, 36));
      break;
    case OBJ_PUTRESUME:
      snprintf(out, cb, "Upload personal resume to Vab");
      break;
    case OBJ_WITHDRAW:
      snprintf(out, cb, "Withdraw message %lu from %s/%s", U(17), S(rec, 21), S(rec, 36));
      break;
    case OBJ_BINMAIL:
      snprintf(out, cb, "Binmail file '%s' to '%s'", S(rec, 17), S(rec, 278));
      break;
    case OBJ_MAILUPLOAD:
      snprintf(out, cb, "Upload file '%s' to mail directory", S(rec, 17));
      break;
    case OBJ_MAILDOWNLOAD:
      snprintf(out, cb, "Download file '%s' from mail directory", S(rec, 17));
      break;
    case OBJ_MAILERASE:
      snprintf(out, cb, "Erase file '%s' from mail directory", S(rec, 17));
      break;
    case OBJ_MAILDIR:
      snprintf(out, cb, "Download mail directory");
      break;
    case OBJ_SCRIPT:
    case OBJ_SVCSCRIPT:
    case OBJ_STARTSCRIPT:
      // Scripts show their stored description instead of the file name. It goes through %s so that
      // a percent sign in it is printed and not taken as a format.
      snprintf(out, cb, "%s", S(rec, 278));
      break;
    case OBJ_UPLOAD:
      snprintf(out, cb, "Upload file '%s' to %s/%s", S(rec, 110), S(rec, 17), S(rec, 32));
      break;
    case OBJ_JOINNEWS:
      snprintf(out, cb, "Join Usenet newsgroup '%s'", S(rec, 17));
      break;
    case OBJ_RESIGNNEWS:
      snprintf(out, cb, "Resign Usenet newsgroup '%s'", S(rec, 17));
      break;
    case OBJ_INDEXSEARCH:
      // Tests the first four bytes of the category as one number, which is 0 in a zero-filled
      // record with an empty category. A short name such as "ab" still makes it non-zero. The
      // search text and limit play no part in the choice.
      if (GetD(rec + 17) == 0)
        snprintf(out, cb, "Download list of index categories");
      else
        snprintf(out, cb, "Search index category '%s' for '%s'", S(rec, 17), S(rec, 57));
      break;
    case OBJ_INDEXDOWNLOAD:
      snprintf(out, cb, "Download file '%s' from category '%s'", S(rec, 57), S(rec, 17));
      break;
    case OBJ_RETRIEVE: {
      // The longest text is 18 + 10 + 4 + 10 = 42 characters with two ten-digit numbers, so it
      // fits with its NUL.
      char range[64];
      if (U(17) == U(21))
        snprintf(range, sizeof range, "Retrieve message %lu", U(17));
      else
        snprintf(range, sizeof range, "Retrieve messages %lu to %lu", U(17), U(21));
      snprintf(out, cb, "%s from %s/%s", range, S(rec, 25), S(rec, 40));
      break;
    }
    case OBJ_MAILEXPORT:
      snprintf(out, cb, "Export file '%s' to %s/%s", S(rec, 110), S(rec, 17), S(rec, 32));
      break;
    case OBJ_GETPARTLIST:
      snprintf(out, cb, "Download participants list for '%s'", S(rec, 17));
      break;
    case OBJ_ADDPART:
      snprintf(out, cb, "Add '%s' as participant(s) to %s", S(rec, 32), S(rec, 17));
      break;
    case OBJ_REMOVEPART:
      snprintf(out, cb, "Remove participant(s) '%s' from %s", S(rec, 32), S(rec, 17));
      break;
    case OBJ_USENET:
      // Offset 198 holds the references, and their presence marks a reply, as the reply id does
      // for mail.
      snprintf(out, cb, *S(rec, 198) ? "Usenet reply to %s - %s" : "Usenet message to %s - %s", S(rec, 17),
               S(rec, 117));
      break;
    case OBJ_GETHELPLIST:
      snprintf(out, cb, "Download Vab help list");
      break;
    case OBJ_GETHELP:
      snprintf(out, cb, "Download Vab help for '%s'", S(rec, 17));
      break;
    case OBJ_REMOVEMOD:
      snprintf(out, cb, "Remove moderator(s) '%s' from %s", S(rec, 32), S(rec, 17));
      break;
    case OBJ_ADDMOD:
      snprintf(out, cb, "Add '%s' as moderator(s) to %s", S(rec, 32), S(rec, 17));
      break;
    case OBJ_GETNEWSLIST:
      snprintf(out, cb, "Download Usenet newsgroup list");
      break;
    case OBJ_GETUSERLIST:
      snprintf(out, cb, "Download Vab users list");
      break;
    case OBJ_MAILRENAME:
      snprintf(out, cb, "Rename file '%s' to '%s' in mail directory", S(rec, 17), S(rec, 32));
      break;
  }
}

// ---------------------------------------------------------------- builders

void InitObjectRecord(LPVOID lpRec, BYTE bType) {
  WORD wSize = GetObjTypeSize(bType);
  if (!lpRec || !wSize) return;
  // Also clears the bytes behind each string's NUL and the reserved fields, so that records with
  // equal fields compare equal byte for byte.
  memset(lpRec, 0, wSize);
  OBJHEADER h{};
  h.bType = bType;
  h.wSize = wSize;
  WriteObjHeader(static_cast<BYTE*>(lpRec), &h);
}

// As in the other builders, InitObjectRecord must come first, because its memset would wipe fields
// already set. The record pointer must be valid, since the fields are written through it.
void BuildMailObject(MAILOBJ* r, LPCSTR to, LPCSTR cc, LPCSTR subject, LPCSTR replyId, BYTE flags) {
  InitObjectRecord(r, OBJ_MAIL);
  Put(r->szTo, to);
  Put(r->szCc, cc);
  Put(r->szSubject, subject);
  Put(r->szReplyMessageId, replyId);
  r->bMailFlags = flags;
}

void BuildCommentObject(COMMENTOBJ* r, LPCSTR conf, LPCSTR topic, DWORD commentTo) {
  InitObjectRecord(r, OBJ_COMMENT);
  Put(r->szConference, conf);
  Put(r->szTopic, topic);
  r->dwCommentTo = commentTo;
}

void BuildSayObject(SAYOBJ* r, LPCSTR conf, LPCSTR topic, LPCSTR title) {
  InitObjectRecord(r, OBJ_SAY);
  Put(r->szConference, conf);
  Put(r->szTopic, topic);
  Put(r->szTitle, title);
}

void BuildFaxObject(FAXOBJ* r, BYTE options, LPCSTR number, LPCSTR to, LPCSTR from, LPCSTR subject) {
  InitObjectRecord(r, OBJ_FAX);
  r->bFaxOptions = options;
  Put(r->szFaxNumber, number);
  Put(r->szTo, to);
  Put(r->szFrom, from);
  Put(r->szSubject, subject);
}

void BuildResumeObject(RESUMEOBJ* r, BYTE bType, LPCSTR user, LPCSTR file) {
  // Any type but OBJ_PUTRESUME becomes OBJ_GETRESUME. Both are 130 bytes, so a stray type can't
  // make InitObjectRecord clear more than the struct holds or pair this body with another layout's
  // header.
  InitObjectRecord(r, bType == OBJ_PUTRESUME ? OBJ_PUTRESUME : OBJ_GETRESUME);
  Put(r->szUser, user);
  Put(r->szFile, file);
}

void BuildFileListObject(FILELISTOBJ* r, LPCSTR conf, LPCSTR topic, LPCSTR fileList) {
  InitObjectRecord(r, OBJ_GETFILELIST);
  Put(r->szConference, conf);
  Put(r->szTopic, topic);
  Put(r->szFileList, fileList);
}

void BuildDownloadObject(DOWNLOADOBJ* r, LPCSTR conf, LPCSTR topic, LPCSTR file, LPCSTR localName, LPCSTR dir,
                         WORD flags) {
  InitObjectRecord(r, OBJ_DOWNLOAD);
  Put(r->szConference, conf);
  Put(r->szTopic, topic);
  Put(r->szFile, file);
  Put(r->szLocalName, localName);
  Put(r->szDirectory, dir);
  r->wFlags = flags;
}

void BuildConfNameObject(CONFNAMEOBJ* r, BYTE bType, LPCSTR name) {
  InitObjectRecord(r, bType == OBJ_RESIGN ? OBJ_RESIGN : OBJ_JOIN);
  Put(r->szName, name);
}

// Two pairs of strings of the same C type follow each other here, so the compiler won't notice if
// destination and source are swapped.
void BuildCopyMsgObject(COPYMSGOBJ* r, DWORD number, LPCSTR destConf, LPCSTR destTopic, LPCSTR srcConf,
                        LPCSTR srcTopic) {
  InitObjectRecord(r, OBJ_COPYMSG);
  r->dwNumber = number;
  Put(r->szDestConference, destConf);
  Put(r->szDestTopic, destTopic);
  Put(r->szSrcConference, srcConf);
  Put(r->szSrcTopic, srcTopic);
}

void BuildWithdrawObject(WITHDRAWOBJ* r, DWORD number, LPCSTR conf, LPCSTR topic) {
  InitObjectRecord(r, OBJ_WITHDRAW);
  r->dwNumber = number;
  Put(r->szConference, conf);
  Put(r->szTopic, topic);
}

void BuildBinmailObject(BINMAILOBJ* r, LPCSTR fileName, LPCSTR recipients, DWORD fileSize, BYTE flags) {
  InitObjectRecord(r, OBJ_BINMAIL);
  Put(r->szFileName, fileName);
  Put(r->szRecipients, recipients);
  r->dwFileSize = fileSize;
  r->bBinmailFlags = flags;
}

void BuildMailUploadObject(MAILUPLOADOBJ* r, LPCSTR fileName) {
  InitObjectRecord(r, OBJ_MAILUPLOAD);
  Put(r->szFileName, fileName);
}

void BuildMailDownloadObject(MAILDOWNLOADOBJ* r, LPCSTR fileName, LPCSTR localName, LPCSTR dir) {
  InitObjectRecord(r, OBJ_MAILDOWNLOAD);
  Put(r->szFileName, fileName);
  Put(r->szLocalName, localName);
  Put(r->szDirectory, dir);
}

void BuildMailEraseObject(MAILERASEOBJ* r, LPCSTR fileName) {
  InitObjectRecord(r, OBJ_MAILERASE);
  Put(r->szFileName, fileName);
}

void BuildScriptObject(SCRIPTOBJ* r, BYTE bType, LPCSTR file, LPCSTR description) {
  // Accepts the three types with the 358-byte script layout and falls back to OBJ_SCRIPT for
  // others. The cast keeps the whole expression a BYTE.
  InitObjectRecord(r, (bType == OBJ_SVCSCRIPT || bType == OBJ_STARTSCRIPT) ? bType : (BYTE)OBJ_SCRIPT);
  Put(r->szFile, file);
  Put(r->szDescription, description);
}

void BuildUploadObject(UPLOADOBJ* r, LPCSTR conf, LPCSTR topic, LPCSTR fileName) {
  InitObjectRecord(r, OBJ_UPLOAD);
  Put(r->szConference, conf);
  Put(r->szTopic, topic);
  Put(r->szFileName, fileName);
}

void BuildNewsgroupObject(NEWSGROUPOBJ* r, BYTE bType, LPCSTR newsgroup) {
  InitObjectRecord(r, bType == OBJ_RESIGNNEWS ? OBJ_RESIGNNEWS : OBJ_JOINNEWS);
  Put(r->szNewsgroup, newsgroup);
}

void BuildIndexSearchObject(INDEXSEARCHOBJ* r, LPCSTR category, LPCSTR search, WORD limit) {
  InitObjectRecord(r, OBJ_INDEXSEARCH);
  Put(r->szCategory, category);
  Put(r->szSearch, search);
  r->wLimit = limit;
}

void BuildIndexDownloadObject(INDEXDOWNLOADOBJ* r, LPCSTR category, LPCSTR file, LPCSTR localName, LPCSTR dir) {
  InitObjectRecord(r, OBJ_INDEXDOWNLOAD);
  Put(r->szCategory, category);
  Put(r->szFile, file);
  Put(r->szLocalName, localName);
  Put(r->szDirectory, dir);
}

// Equal numbers ask for one message, and FormatObjectRow then words the row in the singular. The
// order of from and to is not checked.
void BuildRetrieveObject(RETRIEVEOBJ* r, DWORD from, DWORD to, LPCSTR conf, LPCSTR topic) {
  InitObjectRecord(r, OBJ_RETRIEVE);
  r->dwFrom = from;
  r->dwTo = to;
  Put(r->szConference, conf);
  Put(r->szTopic, topic);
}

void BuildMailExportObject(MAILEXPORTOBJ* r, LPCSTR conf, LPCSTR topic, LPCSTR fileName, WORD flags) {
  InitObjectRecord(r, OBJ_MAILEXPORT);
  Put(r->szConference, conf);
  Put(r->szTopic, topic);
  Put(r->szFileName, fileName);
  r->wExportFlags = flags;
}

void BuildPartListObject(PARTLISTOBJ* r, LPCSTR conf) {
  InitObjectRecord(r, OBJ_GETPARTLIST);
  Put(r->szConference, conf);
}

void BuildParticipantsObject(PARTICIPANTSOBJ* r, BYTE bType, LPCSTR conf, LPCSTR names) {
  bool ok = bType == OBJ_ADDPART || bType == OBJ_REMOVEPART || bType == OBJ_ADDMOD || bType == OBJ_REMOVEMOD;
  // Four types share this layout, and a type outside them is queued as adding participants, not
  // refused. Callers must therefore pass the right type, as no error is returned.
  InitObjectRecord(r, ok ? bType : (BYTE)OBJ_ADDPART);
  Put(r->szConference, conf);
  Put(r->szNames, names);
}

// Leaving the references null or empty makes this a new message and not a reply. wZero keeps the 0
// from InitObjectRecord.
void BuildUsenetObject(USENETOBJ* r, LPCSTR newsgroups, LPCSTR subject, LPCSTR references) {
  InitObjectRecord(r, OBJ_USENET);
  Put(r->szNewsgroups, newsgroups);
  Put(r->szSubject, subject);
  Put(r->szReferences, references);
}

void BuildHelpObject(HELPOBJ* r, LPCSTR topic) {
  InitObjectRecord(r, OBJ_GETHELP);
  Put(r->szTopic, topic);
}

void BuildMailRenameObject(MAILRENAMEOBJ* r, LPCSTR oldName, LPCSTR newName) {
  InitObjectRecord(r, OBJ_MAILRENAME);
  Put(r->szOldName, oldName);
  Put(r->szNewName, newName);
}

void BuildPlainObject(OBJHEADER* r, BYTE bType) {
  bool ok = bType == OBJ_GETCONFLIST || bType == OBJ_MAILDIR || bType == OBJ_GETHELPLIST || bType == OBJ_GETNEWSLIST ||
            bType == OBJ_GETUSERLIST;
  // The accepted types are exactly 17 bytes long, like the OBJHEADER passed in. A type with a body
  // would clear far past it, 425 bytes for mail, so others become OBJ_GETCONFLIST.
  InitObjectRecord(r, ok ? bType : (BYTE)OBJ_GETCONFLIST);
}
