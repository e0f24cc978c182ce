/*
 * Reads the mail directory listing in mail.lst and turns requests about its files into out-basket
 * records. One line reader feeds both the list rows and the size lookup, and the parsing helpers
 * turn down an over-long name instead of cutting it. The functions that queue work on a file check
 * the names, build a record, ask FINDOBJECT whether it is already waiting, and pass a new one to
 * PUTOBJECT. Their messages are formatted in the shared szScratch and shown at once, so its text
 * lasts only until the next use. mail.lst is opened by its bare name, so the current directory
 * decides which listing is read.
 */
#include "views/maildir.h"

#include <cstdio>
#include <cstring>

#include "msgbase/buffile.h"
#include "msgbase/files.h"
#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "res/addrbook.h"
#include "views/sidefile.h"

BOOL fUencode = TRUE;  // the shell sets it from the command line

namespace {

constexpr int kLineMax = 79;

// Cuts the text to cb - 1 characters and always ends it with a zero, unless cb is 0. The source
// needs no terminator, so callers can pass a slice of a line with its length.
void Copy(LPSTR out, size_t cb, const char* p, size_t n) {
  if (!cb) return;
  if (n >= cb) n = cb - 1;
  std::memcpy(out, p, n);
  out[n] = 0;
}

int Box(HWND owner, int help, LPCSTR text) { return ShowMessageBox(owner, help, text, MB_OK | MB_ICONEXCLAMATION); }

// Null and empty names get the same message as names over 14 characters, so a caller that goes on
// holds 1 to 14 characters.
BOOL NameFits(HWND owner, LPCSTR name) {
  if (name && *name && std::strlen(name) <= (size_t)MAILNAME_MAX) return TRUE;
  FormatText(szScratch, sizeof szScratch, LoadText(IDS_MD_NAMETOOLONG), name ? name : "");
  Box(owner, 0, szScratch);
  return FALSE;
}

// Reads mail.lst line by line (up to 79 characters each); lpfn gets the line number.
template <class F>
BOOL EachListLine(F f) {
  // FALSE means that the file could not be opened or buffered. A callback that stops the reading
  // early still gives TRUE.
  HFILE h = _lopen(MAIL_LIST_NAME, OF_READ);
  if (h == HFILE_ERROR) return FALSE;
  LPBUFFILE bf = OpenBufFile(h, 0);
  if (!bf) {
    _lclose(h);
    return FALSE;
  }
  char line[kLineMax + 1];
  WORD cch;
  BOOL more;
  int n = 0;
  do {
    more = ReadBufFileLine(bf, line, sizeof line, &cch);
    line[kLineMax] = 0;
    // A longer line is read up to its limit; the rest is skipped, not taken as a line.
    for (WORD piece = cch; more && piece == std::strlen(line) && piece == kLineMax;) {
      char rest[kLineMax + 1];
      more = ReadBufFileLine(bf, rest, sizeof rest, &piece);
      if (piece != std::strlen(rest)) break;  // this piece had the line end
      if (piece < kLineMax) break;
    }
    // An empty read at the end of the file is not a line, but last text without a line end still
    // goes to the callback.
    if (!more && !line[0]) break;
    if (!f(n++, line)) break;
  } while (more);
  CloseBufFile(bf);
  return TRUE;
}

}  // namespace

BOOL ParseMailListLine(LPCSTR s, LPSTR name, DWORD* lpdwSize, LPSTR size, size_t cbSize, LPSTR rest, size_t cbRest) {
  while (*s == ' ' || *s == '\t') ++s;
  const char* e = s;
  while (*e && *e != ' ' && *e != '\t') ++e;
  if (e == s || e - s > MAILNAME_MAX) return FALSE;
  Copy(name, MAILNAME_MAX + 1, s, (size_t)(e - s));
  s = e;
  while (*s == ' ' || *s == '\t') ++s;
  e = s;
  DWORD v = 0;
  while (*e && *e != ' ' && *e != '\t') {
    // Characters other than digits are passed over, so "12,345" gives 12345. The limit keeps the
    // DWORD from wrapping: the largest value let through, 399999999, becomes at most 3999999999.
    if (*e >= '0' && *e <= '9' && v < 400000000u) v = v * 10 + (DWORD)(*e - '0');
    ++e;
  }
  if (lpdwSize) *lpdwSize = v;
  Copy(size, cbSize, s, (size_t)(e - s));
  s = e;
  while (*s == ' ' || *s == '\t') ++s;
  Copy(rest, cbRest, s, std::strlen(s));
  return TRUE;
}

BOOL MailListRow(LPCSTR line, LPSTR row, size_t cbRow) {
  char name[MAILNAME_MAX + 1], size[kLineMax + 1], rest[kLineMax + 1];
  if (!ParseMailListLine(line, name, nullptr, size, sizeof size, rest, sizeof rest)) return FALSE;
  FormatText(row, cbRow, "%s\t%s\t%s", name, size, rest);
  return TRUE;
}

BOOL ReadMailList(void (*lpfnRow)(LPCSTR, void*), void* lpUser) {
  return EachListLine([&](int n, LPCSTR line) {
    char row[3 * (kLineMax + 1)];
    // Rows begin with the fourth line, as n counts from 0. A line without a usable name gives no
    // row, but the reading goes on.
    if (n >= 3 && MailListRow(line, row, sizeof row)) lpfnRow(row, lpUser);
    return true;
  });
}

BOOL MailListExists() { return FileExists(MAIL_LIST_NAME); }

DWORD MailFileSize(LPCSTR lpszName) {
  DWORD found = 0;
  EachListLine([&](int, LPCSTR line) {
    const char* s = line;
    while (*s == ' ' || *s == '\t') ++s;
    const char* e = s;
    while (*e && *e != ' ' && *e != '\t') ++e;
    size_t n = (size_t)(e - s) < (size_t)MAILNAME_MAX ? (size_t)(e - s) : (size_t)MAILNAME_MAX;
    char word[MAILNAME_MAX + 1];
    Copy(word, sizeof word, s, n);
    // The comparison ignores case. The first match returns false from the callback, which ends the
    // reading.
    if (lstrcmpi(word, lpszName) != 0) return true;
    while (*e == ' ' || *e == '\t') ++e;
    DWORD v = 0;
    for (; *e >= '0' && *e <= '9'; ++e) v = v * 10 + (DWORD)(*e - '0');
    found = v;
    return false;
  });
  return found;
}

// Takes the first marker anywhere in the text. "X-OLR: Binmail report.zip 20480" gives
// "report.zip" and 20480; without digits after the name the size is 0 and the result is still
// TRUE.
BOOL ParseBinmailCoverNote(LPCSTR lpText, LPSTR lpszName, DWORD* lpdwSize) {
  lpszName[0] = 0;
  *lpdwSize = 0;
  const char* marker = "X-OLR: Binmail ";
  const char* p = lpText ? std::strstr(lpText, marker) : nullptr;
  if (!p) return FALSE;
  p += std::strlen(marker);
  while (*p == ' ') ++p;
  const char* e = p;
  while (*e && *e != ' ' && *e != '\r' && *e != '\n' && *e != '\t') ++e;
  // A longer name is none of the service's: cutting it would name another file.
  if (e == p || e - p > MAILNAME_MAX) return FALSE;
  Copy(lpszName, MAILNAME_MAX + 1, p, (size_t)(e - p));
  while (*e == ' ') ++e;
  DWORD v = 0;
  for (; *e >= '0' && *e <= '9'; ++e)
    if (v < 400000000u) v = v * 10 + (DWORD)(*e - '0');
  *lpdwSize = v;
  return TRUE;
}

BOOL MakeSafeLocalName(LPCSTR lpszName, LPSTR lpszOut, size_t cbOut) {
  // An 8.3 name needs 8 + 1 + 3 characters and the closing zero, 13 bytes in all.
  if (cbOut < 13) return FALSE;
  lpszOut[0] = 0;
  if (!lpszName) return FALSE;
  // Only the base name counts: whatever folder a name points into is dropped.
  const char* base = lpszName;
  // The base moves past each separator, so the last one decides: "C:\DOS\A.TXT" leaves "A.TXT".
  for (const char* p = lpszName; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  char conv[16];
  if (IsSafeDosName(base)) {
    Copy(conv, sizeof conv, base, std::strlen(base));
  } else {
    char tmp[PATH_MAX_DOS];
    Copy(tmp, sizeof tmp, base, std::strlen(base));
    char made[PATH_MAX_DOS] = {};
    if (!MakeDosFileName(0, tmp, made, TRUE)) return FALSE;  // the user refused the name
    size_t n = std::strlen(made);
    if (n && made[n - 1] == '.') made[--n] = 0;  // no extension
    if (!IsSafeDosName(made)) return FALSE;
    Copy(conv, sizeof conv, made, n);
  }
  // Copy cuts at 15 characters, so the test is made again on the text that is really handed out.
  if (!IsSafeDosName(conv)) return FALSE;
  Copy(lpszOut, cbOut, conv, std::strlen(conv));
  return TRUE;
}

// The record carries two names: the service's own, and the local one made from it. A refused
// conversion gives the same message as a name that is too long.
BOOL QueueMailDownload(HWND owner, LPCSTR name, LPCSTR dir) {
  if (!NameFits(owner, name)) return FALSE;
  char local[16];
  if (!MakeSafeLocalName(name, local, sizeof local)) {
    FormatText(szScratch, sizeof szScratch, LoadText(IDS_MD_NAMETOOLONG), name);
    Box(owner, 0, szScratch);
    return FALSE;
  }
  MAILDOWNLOADOBJ r;
  BuildMailDownloadObject(&r, name, local, dir);
  // The record is complete before the search because FINDOBJECT takes the whole record to look
  // for.
  if (FINDOBJECT(&r)) {
    FormatText(szScratch, sizeof szScratch, LoadText(IDS_MD_DLQUEUED), name);
    Box(owner, 474, szScratch);
    return FALSE;
  }
  FormatText(szScratch, sizeof szScratch, LoadText(IDS_MD_DLMARKED), name);
  Box(owner, 476, szScratch);
  return PUTOBJECT(0, &r, nullptr) != 0;
}

BOOL QueueMailErase(HWND owner, LPCSTR name) {
  if (!NameFits(owner, name)) return FALSE;
  MAILERASEOBJ r;
  BuildMailEraseObject(&r, name);
  if (FINDOBJECT(&r)) {
    FormatText(szScratch, sizeof szScratch, LoadText(IDS_MD_ERASEQUEUED), name);
    Box(owner, 475, szScratch);
    return FALSE;
  }
  FormatText(szScratch, sizeof szScratch, LoadText(IDS_MD_ERASEMARKED), name);
  Box(owner, 477, szScratch);
  return PUTOBJECT(0, &r, nullptr) != 0;
}

BOOL QueueMailRename(HWND owner, LPCSTR oldName, LPCSTR newName) {
  // The old name is checked first, and a refusal there skips the second check, so the user sees
  // one message at a time.
  if (!NameFits(owner, oldName) || !NameFits(owner, newName)) return FALSE;
  MAILRENAMEOBJ r;
  BuildMailRenameObject(&r, oldName, newName);
  if (FINDOBJECT(&r)) {
    FormatText(szScratch, sizeof szScratch, LoadText(IDS_MD_RENAMEQUEUED), oldName);
    Box(owner, 583, szScratch);
    return FALSE;
  }
  FormatText(szScratch, sizeof szScratch, LoadText(IDS_MD_RENAMED), oldName, newName);
  Box(owner, 584, szScratch);
  return PUTOBJECT(0, &r, nullptr) != 0;
}

BOOL QueueMailExport(HWND owner, LPCSTR name, LPCSTR conf, LPCSTR topic, BOOL fDelete) {
  if (!NameFits(owner, name)) return FALSE;
  MAILEXPORTOBJ r;
  BuildMailExportObject(&r, conf, topic, name, fDelete ? MEF_ERASE : 0);
  if (FINDOBJECT(&r)) {
    FormatText(szScratch, sizeof szScratch, LoadText(IDS_MD_EXPORTQUEUED), name, conf, topic);
    Box(owner, 520, szScratch);
    return FALSE;
  }
  FormatText(szScratch, sizeof szScratch, LoadText(IDS_MD_EXPORTMARKED), name, conf, topic);
  Box(owner, 519, szScratch);
  return PUTOBJECT(0, &r, nullptr) != 0;
}

BOOL QueueBinmail(HWND owner, LPCSTR file, BOOL fLocal, LPCSTR recipients, BOOL fCoverNote, BOOL fDelete,
                  BOOL fUuencoded, BOOL fUencodeSwitch) {
  // Only a name in the mail directory is held to 14 characters; a local file comes with its path.
  if (!fLocal && !NameFits(owner, file)) return FALSE;
  if (fUencodeSwitch) {
    // Any external address makes it uuencoded mail.
    for (const char* p = recipients; *p;) {
      while (*p == ' ') ++p;
      const char* e = p;
      while (*e && *e != ' ') ++e;
      // One recipient with an @ is enough to switch the whole request, whatever the other
      // recipients are.
      if (std::memchr(p, '@', (size_t)(e - p))) fUuencoded = TRUE;
      p = e;
    }
  }
  // The size and the local flag go with the file however it is sent: the generator
  // tells a local path from a mail directory name by the flag.
  DWORD size = 0;
  BYTE flags = 0;
  if (fLocal) {
    flags |= BMF_UPLOADFIRST;
    HFILE h = _lopen(file, OF_READ);
    if (h != HFILE_ERROR) {
      // Seeking to the end returns the length. A file that cannot be opened or measured is queued
      // with size 0.
      LONG cb = _llseek(h, 0, 2);
      size = cb > 0 ? (DWORD)cb : 0;
      _lclose(h);
    }
  } else {
    size = MailFileSize(file);
  }
  // Uuencoding wins over the cover note: with both asked for, only BMF_UUENCODE is set.
  if (fCoverNote && !fUuencoded) flags |= BMF_COVERNOTE;
  if (fUuencoded) flags |= BMF_UUENCODE;
  if (fDelete) flags |= BMF_ERASE;
  BINMAILOBJ r;
  BuildBinmailObject(&r, file, recipients, size, flags);
  if (FINDOBJECT(&r)) {
    FormatText(szScratch, sizeof szScratch, LoadText(IDS_MD_BINMAILQUEUED), file, recipients);
    Box(owner, 470, szScratch);
    return FALSE;
  }
  return PUTOBJECT(0, &r, nullptr) != 0;
}

BOOL IsMailDirQueued() {
  OBJHEADER r;
  BuildPlainObject(&r, OBJ_MAILDIR);
  return FINDOBJECT(&r) != 0;
}

// Makes no search for an equal request, so callers ask IsMailDirQueued first.
BOOL QueueMailDirRequest() {
  OBJHEADER r;
  BuildPlainObject(&r, OBJ_MAILDIR);
  return PUTOBJECT(0, &r, nullptr) != 0;
}
