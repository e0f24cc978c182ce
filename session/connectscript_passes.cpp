// The passes over the out-basket that make newmes.scr: the options, one batch of
// every queued message (a here-document that the service runs as its own script),
// the lists and transfers, and success lines that remove from the out-basket only
// what the script carried and what arrived. The text itself comes from the writers.
#include <cstring>
#include <string>

#include "msgbase/alloc.h"
#include "msgbase/buffile.h"
#include "msgbase/dates.h"
#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "session/commsettings.h"
#include "session/connectscript.h"
#include "session/connectscript_text.h"

using namespace connectscript;

namespace {

// Each pass asks this afresh, so a hold that MissingUploadGoesOn sets in one pass also keeps the
// object out of the later ones.
bool Skipped(HOBJECT h) { return (h->abRecord[3] & (OF_HOLD | OF_UNAVAILABLE | OF_NEW)) != 0; }
int TypeOf(HOBJECT h) { return h->abRecord[0]; }
template <class T>
const T& Rec(HOBJECT h) {
  // The cast checks nothing; test TypeOf first, since the record layout depends on the type.
  return *reinterpret_cast<const T*>(h->abRecord);
}

// MessagePass and TransferUpload both ask this about an upload, and the answer decides which of
// them writes the description. A conference that cannot be opened counts as not moderated.
bool IsModeratorOf(LPCSTR lpszConf) {
  HCONF hConf = OPENCONFERENCE(lpszConf);
  return hConf && ISMODERATOR(hConf, szNickname);
}

// Asks about a missing upload file; TRUE goes on without the object (held).
bool MissingUploadGoesOn(HOBJECT h, LPCSTR lpszFile) {
  // With nobody there to answer, a missing file counts as a no, and the whole script is given up.
  if (fAutoMode || fClosing) return false;
  char szText[400];
  LPCSTR lpszFormat = LoadText(IDS_UPLOADMISSING);
  if (!*lpszFormat) lpszFormat = "Cannot upload file '%s' - file not found. Do you want to continue?";
  FormatText(szText, sizeof szText, lpszFormat, lpszFile);
  if (ShowMessageBox(GetFocus(), HELP_UPLOADMISSING, szText, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return false;
  // The hold takes the object out of the rest of this run and leaves it in the out-basket; the
  // dirty flag marks the basket as changed.
  h->abRecord[3] |= OF_HOLD;
  fOutBasketDirty = TRUE;
  return true;
}

std::string LongToday() {
  DATEREC d;
  GetToday(&d);
  char sz[80];
  FormatLongDate(&d, sz);
  return sz;
}

// ---------------------------------------------------------------- the passes

struct RUNSTATE {
  HFILE hFile;
  WORD wFlags;
  // Nonzero means that there is a batch to close and upload. It is used as a yes or no, not as an
  // exact number of objects.
  int cBatch = 0;
  // Set when something in the batch leaves output in the scratchpad that has to be fetched after
  // the service has run it.
  bool fNeedDownload = false;
  // Set by transfers that change the mail directory, so that one new listing is requested after
  // all of them.
  bool fMailDirChanged = false;
  // The same number ends each closing marker and the !*_ID_ line of one run.
  WORD wEchoId = 0;
  bool MailOnly() const { return (wFlags & BCS_MAILONLY) != 0; }
};

void Carried(HOBJECT h) { MarkObjectCarried(h); }

void ModeratorPass(RUNSTATE& rs) {
  HFILE f = rs.hFile;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h)) continue;
    int t = TypeOf(h);
    // These types share one record layout. They are typed live at the moderator prompt, ahead of
    // the batch, which is why each command waits for its answer.
    if (t == OBJ_ADDPART || t == OBJ_REMOVEPART || t == OBJ_REMOVEMOD || t == OBJ_ADDMOD) {
      const PARTICIPANTSOBJ& r = Rec<PARTICIPANTSOBJ>(h);
      ServiceText(f, Fmt("mod %s", r.szConference));
      WaitLine(f, "Mod:");
      if (t == OBJ_ADDPART || t == OBJ_REMOVEPART) {
        ServiceText(f, Fmt(t == OBJ_ADDPART ? "add par %s" : "rem par %s", r.szNames));
        WaitLine(f, "Mod:");
      } else {
        // add par and rem par take the whole list on one line, but comod and exmod get one name
        // each, so the list is taken apart here.
        LPCSTR p = r.szNames;
        for (int guard = 0; *p && guard < 200; ++guard) {
          char w[100];
          p = NextListWord(p, w, 99);
          if (!*w) continue;
          ServiceText(f, Fmt(t == OBJ_REMOVEMOD ? "exmod %s" : "comod %s", w));
          WaitLine(f, "Mod:");
        }
      }
      ServiceText(f, "q");
    } else if (t == OBJ_STARTSCRIPT) {
      const SCRIPTOBJ& r = Rec<SCRIPTOBJ>(h);
      Script(f, "include " + Quoted(r.szFile));
      // The running script deletes the file after including it, so a queued script runs once.
      Script(f, "delete " + Quoted(r.szFile));
    } else {
      continue;
    }
    Carried(h);
    SuccessLine(f, h);
  }
}

// FALSE: the user chose not to go on without a missing upload file.
bool MessagePass(RUNSTATE& rs) {
  HFILE f = rs.hFile;
  // Marks the here-document as not yet open, so that the first message writes its opening line.
  fBatchClosed = TRUE;
  rs.cBatch = 0;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h)) continue;
    int t = TypeOf(h);
    bool fMailType = t == OBJ_MAIL || t == OBJ_FAX || t == OBJ_BINMAIL;
    // Types passed over here are not marked as carried and stay in the out-basket.
    if (rs.MailOnly() && !fMailType) continue;
    switch (t) {
      case OBJ_MAIL: {
        const MAILOBJ& r = Rec<MAILOBJ>(h);
        LPSTR lpText = GETOBJECTTEXT(h);
        // The copy to the sender follows the message's own flag here, not the cc_to_sender setting
        // that binmail notices use.
        WriteMailCommand(f, r.szTo, r.szCc, r.szReplyMessageId, r.szSubject, lpText, !(r.bMailFlags & MAILF_NOCOPY));
        if (lpText) FreeMem(lpText);
        break;
      }
      case OBJ_COMMENT: {
        const COMMENTOBJ& r = Rec<COMMENTOBJ>(h);
        // The blocks that join a conference end with q, so that the next one starts from the main
        // prompt again.
        BatchText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
        BatchText(f, Fmt("com %lu", (unsigned long)r.dwCommentTo));
        WriteObjectText(f, h, FALSE, csConnect.nWordWrap);
        BatchText(f, "q");
        break;
      }
      case OBJ_SAY: {
        const SAYOBJ& r = Rec<SAYOBJ>(h);
        BatchText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
        BatchText(f, "say");
        BatchText(f, r.szTitle);
        WriteObjectText(f, h, FALSE, csConnect.nWordWrap);
        BatchText(f, "q");
        break;
      }
      case OBJ_FAX: {
        const FAXOBJ& r = Rec<FAXOBJ>(h);
        BatchText(f, Fmt("mail to faxmachine %s", szNickname));
        // The empty line stands where WriteMailCommand puts the subject; the fax subject travels
        // as a control line instead.
        BatchText(f, "");
        WriteFaxControl(f, "Faxno=%s", r.szFaxNumber);
        // No cover wins over the second-page option: with both set, only Cover=N is written.
        if (r.bFaxOptions & FAXO_NOCOVER)
          WriteFaxControl(f, "Cover=N");
        else if (r.bFaxOptions & FAXO_SECONDPAGE)
          WriteFaxControl(f, "Automemo=N");
        WriteFaxControl(f, "To=%s", r.szTo);
        WriteFaxControl(f, "From=%s", r.szFrom);
        WriteFaxControl(f, "Subject=%s", r.szSubject);
        if (r.bFaxOptions & FAXO_132COLUMNS) WriteFaxControl(f, "Columns=132");
        if (r.bFaxOptions & FAXO_HIRES) WriteFaxControl(f, "DPI=200");
        // Closes the control lines, so the message text must come after it.
        WriteFaxControl(f, "End");
        WriteObjectText(f, h, FALSE, csConnect.nWordWrap);
        BatchText(f, "send");
        BatchText(f, "q");
        break;
      }
      case OBJ_JOIN:
        BatchText(f, Fmt("j %s", Rec<CONFNAMEOBJ>(h).szName));
        BatchText(f, "q");
        break;
      case OBJ_RESIGN:
        BatchText(f, Fmt("resi %s", Rec<CONFNAMEOBJ>(h).szName));
        break;
      case OBJ_COPYMSG: {
        const COPYMSGOBJ& r = Rec<COPYMSGOBJ>(h);
        BatchText(f, Fmt("j %s/%s", r.szSrcConference, r.szSrcTopic));
        BatchText(f, Fmt("copy %lu to %s/%s", (unsigned long)r.dwNumber, r.szDestConference, r.szDestTopic));
        BatchText(f, "q");
        break;
      }
      case OBJ_WITHDRAW: {
        const WITHDRAWOBJ& r = Rec<WITHDRAWOBJ>(h);
        BatchText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
        BatchText(f, Fmt("withdraw %lu", (unsigned long)r.dwNumber));
        BatchText(f, "q");
        break;
      }
      case OBJ_BINMAIL: {
        // Works on a copy, because WriteBinmailNotice may change the size. The new size is then
        // stored in the queued object below.
        BINMAILOBJ r = Rec<BINMAILOBJ>(h);
        if (csConnect.fUuencode && (r.bBinmailFlags & BMF_UUENCODE)) WriteUuencodedMail(f, &r);
        if (r.bBinmailFlags & BMF_COVERNOTE) {
          WriteBinmailNotice(f, &r);
          reinterpret_cast<BINMAILOBJ*>(h->abRecord)->dwFileSize = r.dwFileSize;
        }
        continue;  // neither counts; the transfer pass carries the object
      }
      case OBJ_UPLOAD: {
        const UPLOADOBJ& r = Rec<UPLOADOBJ>(h);
        LPSTR lpText = GETOBJECTTEXT(h);
        // Must be worked out before the text is freed.
        bool fDescribed = lpText && *lpText;
        if (lpText) FreeMem(lpText);
        // Without moderator rights, or without a description, nothing is written here and the
        // object is not marked; TransferUpload deals with it later.
        if (!IsModeratorOf(r.szConference) || !fDescribed) continue;
        bool fExists;
        DWORD cb = FileSizeOf(r.szFileName, fExists);
        if (!fExists) {
          if (!MissingUploadGoesOn(h, r.szFileName)) return false;
          continue;
        }
        BatchText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
        BatchText(f, "say");
        BatchText(f, FilePart(r.szFileName));
        BatchText(f, "");
        BatchText(f, Fmt("    Filename: %s", FilePart(r.szFileName)));
        BatchText(f, Fmt("  File Size: %lu bytes", (unsigned long)cb));
        BatchText(f, Fmt("Contributor: %s", szNickname));
        BatchText(f, Fmt("       Date: %s", LongToday().c_str()));
        BatchText(f, "");
        BatchText(f, " Description:");
        WriteObjectText(f, h, FALSE, 69);
        BatchText(f, "q");
        break;
      }
      default:
        continue;
    }
    // Reached only by the cases that end in break. A continue inside the switch goes to the next
    // object, so what it skips is neither marked nor counted.
    Carried(h);
    ++rs.cBatch;
  }
  return true;
}

void RetrievePass(RUNSTATE& rs) {
  HFILE f = rs.hFile;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h)) continue;
    int t = TypeOf(h);
    if (t == OBJ_SVCSCRIPT) {
      const SCRIPTOBJ& r = Rec<SCRIPTOBJ>(h);
      char szPath[PATH_MAX_DOS];
      JoinPath(szPath, szScriptDir, r.szFile);
      std::string text;
      if (!ReadWholeFile(szPath, text)) {
        ADDEVENTLOGITEM(LOG_ERROR | LOG_DISKIO, Fmt("Service script %s could not be read", r.szFile).c_str());
        // An unreadable script is logged and stays queued, while the rest of the pass goes on.
        continue;
      }
      ForEachLine(text, [&](std::string_view line) {
        if (CopyServiceScriptLine(f, std::string(line).c_str())) rs.fNeedDownload = true;
      });
    } else if (t == OBJ_RETRIEVE && !rs.MailOnly()) {
      const RETRIEVEOBJ& r = Rec<RETRIEVEOBJ>(h);
      // UsenetPass handles these with its own batch commands, so they must not be marked here.
      if (lstrcmpi(r.szConference, "UseNet") == 0) continue;
      BatchText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
      // 12 to 12 gives "file 12", 12 to 20 gives "file 12 to 20".
      if (r.dwFrom == r.dwTo)
        BatchText(f, Fmt("file %lu", (unsigned long)r.dwFrom));
      else
        BatchText(f, Fmt("file %lu to %lu", (unsigned long)r.dwFrom, (unsigned long)r.dwTo));
      BatchText(f, "q");
      rs.fNeedDownload = true;
    } else {
      continue;
    }
    Carried(h);
    ++rs.cBatch;
  }
}

void EndMarker(RUNSTATE& rs, LPCSTR lpszMarker) { BatchText(rs.hFile, Fmt("file echo %s %u", lpszMarker, rs.wEchoId)); }

// Each request puts its output between a start and an end marker, so that the blocks can be told
// apart in one scratchpad. cBatch is not raised here; the !*_ID_ line written before this pass has
// already been counted.
void ListPass(RUNSTATE& rs) {
  HFILE f = rs.hFile;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h)) continue;
    switch (TypeOf(h)) {
      case OBJ_GETRESUME: {
        const RESUMEOBJ& r = Rec<RESUMEOBJ>(h);
        BatchText(f, Fmt("file echo %s %s", "!*_ResumeStart_", r.szUser));
        BatchText(f, Fmt("file show resume %s", r.szUser));
        BatchText(f, "file echo");
        EndMarker(rs, "!*_ResumeEnd_");
        rs.fNeedDownload = true;
        break;
      }
      case OBJ_GETFILELIST: {
        const FILELISTOBJ& r = Rec<FILELISTOBJ>(h);
        BatchText(f, Fmt("file echo %s %s", "!*_FileListStart_", r.szFileList));
        BatchText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
        BatchText(f, "file time flist");
        BatchText(f, "q");
        BatchText(f, "file echo");
        EndMarker(rs, "!*_FileListEnd_");
        rs.fNeedDownload = true;
        break;
      }
      case OBJ_JOIN: {
        const CONFNAMEOBJ& r = Rec<CONFNAMEOBJ>(h);
        // A name with a topic in it gets no conference listing. The search stops at 14 characters
        // or the terminator. The join itself was written and marked by MessagePass.
        if (memchr(r.szName, '/', strnlen(r.szName, 14))) continue;
        // The last field is 0 for a block that belongs to a join and 1 for the same block in a
        // participant list request.
        BatchText(f, Fmt("file echo %s %s 0", "!*_ShowConfStart_", r.szName));
        BatchText(f, Fmt("file show %s", r.szName));
        EndMarker(rs, "!*_ShowConfEnd_");
        if (csConnect.fGetParList) {
          BatchText(f, Fmt("file echo %s %s", "!*_ParListStart_", r.szName));
          BatchText(f, Fmt("file show par %s", r.szName));
          EndMarker(rs, "!*_ParListEnd_");
        }
        break;
      }
      case OBJ_GETPARTLIST: {
        const PARTLISTOBJ& r = Rec<PARTLISTOBJ>(h);
        BatchText(f, Fmt("file echo %s %s", "!*_ParListStart_", r.szConference));
        BatchText(f, Fmt("file show par %s", r.szConference));
        EndMarker(rs, "!*_ParListEnd_");
        BatchText(f, Fmt("file echo %s %s 1", "!*_ShowConfStart_", r.szConference));
        BatchText(f, Fmt("file show %s", r.szConference));
        EndMarker(rs, "!*_ShowConfEnd_");
        rs.fNeedDownload = true;
        break;
      }
      case OBJ_GETHELPLIST:
        BatchText(f, Fmt("file echo %s", "!*_HelpListStart_"));
        BatchText(f, "run listhelpfiles");
        EndMarker(rs, "!*_HelpListEnd_");
        rs.fNeedDownload = true;
        break;
      case OBJ_GETHELP: {
        const HELPOBJ& r = Rec<HELPOBJ>(h);
        BatchText(f, Fmt("file echo %s %s", "!*_HelpStart_", r.szTopic));
        BatchText(f, Fmt("file help %s", r.szTopic));
        BatchText(f, "file echo");
        EndMarker(rs, "!*_HelpEnd_");
        rs.fNeedDownload = true;
        break;
      }
      default:
        continue;
    }
    Carried(h);
  }
}

// ---------------------------------------------------------------- transfers, by object type

bool UploadFileOrAsk(HOBJECT h, LPCSTR lpszFile, bool& fStop) {
  bool fExists;
  FileSizeOf(lpszFile, fExists);
  if (fExists) return true;
  // A false result has two meanings: with fStop set the script is given up, otherwise the object
  // was put on hold and only this transfer is left out.
  fStop = !MissingUploadGoesOn(h, lpszFile);
  return false;
}

// What a transfer did with its object: carried it, left it queued, or stopped the
// script at a missing upload file.
enum XFER { XF_CARRIED, XF_SKIPPED, XF_STOPPED };

// The conference list or the user list, by scratchpad.
XFER TransferList(RUNSTATE& rs, HOBJECT h) {
  HFILE f = rs.hFile;
  bool fConf = TypeOf(h) == OBJ_GETCONFLIST;
  // Each list starts with an empty scratchpad, so that its file holds that list alone.
  ServiceText(f, "killscratch");
  WaitLine(f, "M:");
  ServiceText(f, fConf ? "file show all" : "file show par all");
  WaitLine(f, "M:");
  if (csConnect.fArcScratch) {
    ServiceText(f, "arcscratch");
    WaitLine(f, "M:");
  }
  ScratchpadDownload(f, fConf ? "vab.lst" : "users.lst");
  GuardedSuccess(f, h);
  return XF_CARRIED;
}

XFER TransferDownload(RUNSTATE& rs, HOBJECT h) {
  HFILE f = rs.hFile;
  const DOWNLOADOBJ& r = Rec<DOWNLOADOBJ>(h);
  ServiceText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
  if (r.wFlags & DLF_NOTMEMBER) {
    // waitfor gives the index of the prompt that came: 0 is the question, which is answered with
    // y, and 1 is the R: prompt, where nothing needs an answer.
    Script(f, "if waitfor(\"(y/n)? \", \"R:\") == 0");
    ServiceText(f, "y");
    Script(f, "endif");
  }
  ServiceText(f, Fmt("fdl %s", r.szFile));
  Script(f, "download " + Quoted(Fmt("%s\\%s", r.szDirectory, r.szLocalName).c_str()));
  ServiceText(f, "q");
  // The topic was joined only to fetch the file, so it is resigned again.
  if (r.wFlags & DLF_NOTMEMBER) {
    ServiceText(f, Fmt("resi %s/%s", r.szConference, r.szTopic));
    WaitLine(f, "M:");
  }
  GuardedSuccess(f, h);
  return XF_CARRIED;
}

XFER TransferPutResume(RUNSTATE& rs, HOBJECT h) {
  HFILE f = rs.hFile;
  const RESUMEOBJ& r = Rec<RESUMEOBJ>(h);
  ServiceText(f, "upl");
  // The same steps as for the message batch: upl, the local upload, then scput with the kind of
  // text.
  Script(f, "upload " + Quoted(Fmt("%s\\RESUME\\%s", szDataDir, r.szFile).c_str()));
  ServiceText(f, "scput res");
  GuardedSuccess(f, h);
  return XF_CARRIED;
}

XFER TransferBinmail(RUNSTATE& rs, HOBJECT h) {
  HFILE f = rs.hFile;
  const BINMAILOBJ& r = Rec<BINMAILOBJ>(h);
  ServiceText(f, "mail");
  WaitLine(f, "Ml:");
  if (r.bBinmailFlags & BMF_UPLOADFIRST) {
    ServiceText(f, "ful");
    Script(f, "upload " + Quoted(r.szFileName));
    // The uploaded file is new in the mail directory, so the listing has to be requested again.
    rs.fMailDirChanged = true;
  }
  // A uuencoded binmail went as mail in the message batch.
  if (!(csConnect.fUuencode && (r.bBinmailFlags & BMF_UUENCODE))) WriteBinmailCommands(f, &r);
  if (r.bBinmailFlags & BMF_ERASE) {
    ServiceText(f, Fmt("era %s", FilePart(r.szFileName)));
    WaitLine(f, "Ml:");
  }
  ServiceText(f, "q");
  // lasterror says something about this object only if a file was uploaded for it; otherwise the
  // success line is written without a test.
  if (r.bBinmailFlags & BMF_UPLOADFIRST)
    GuardedSuccess(f, h);
  else
    SuccessLine(f, h);
  return XF_CARRIED;
}

XFER TransferMailUpload(RUNSTATE& rs, HOBJECT h) {
  HFILE f = rs.hFile;
  const MAILUPLOADOBJ& r = Rec<MAILUPLOADOBJ>(h);
  bool fStop = false;
  // A file put on hold leaves the pass running; a refusal ends it.
  if (!UploadFileOrAsk(h, r.szFileName, fStop)) return fStop ? XF_STOPPED : XF_SKIPPED;
  ServiceText(f, "mail");
  WaitLine(f, "Ml:");
  ServiceText(f, "ful");
  Script(f, "upload " + Quoted(r.szFileName));
  ServiceText(f, "q");
  GuardedSuccess(f, h);
  rs.fMailDirChanged = true;
  return XF_CARRIED;
}

XFER TransferMailDownload(RUNSTATE& rs, HOBJECT h) {
  HFILE f = rs.hFile;
  const MAILDOWNLOADOBJ& r = Rec<MAILDOWNLOADOBJ>(h);
  ServiceText(f, "mail");
  WaitLine(f, "Ml:");
  ServiceText(f, Fmt("fdl %s", r.szFileName));
  Script(f, "download " + Quoted(Fmt("%s\\%s", r.szDirectory, r.szLocalName).c_str()));
  ServiceText(f, "q");
  GuardedSuccess(f, h);
  return XF_CARRIED;
}

XFER TransferMailErase(RUNSTATE& rs, HOBJECT h) {
  HFILE f = rs.hFile;
  ServiceText(f, "mail");
  WaitLine(f, "Ml:");
  ServiceText(f, Fmt("era %s", Rec<MAILERASEOBJ>(h).szFileName));
  WaitLine(f, "Ml:");
  ServiceText(f, "q");
  // No file is transferred here, so there is no lasterror to test.
  SuccessLine(f, h);
  rs.fMailDirChanged = true;
  return XF_CARRIED;
}

XFER TransferMailDir(RUNSTATE& rs, HOBJECT h) {
  HFILE f = rs.hFile;
  WriteMailDirRequest(f);
  GuardedSuccess(f, h);
  // The listing just requested covers the changes so far. A later transfer can set the flag again
  // and so cause another one at the end.
  rs.fMailDirChanged = false;
  return XF_CARRIED;
}

XFER TransferScript(RUNSTATE& rs, HOBJECT h) {
  HFILE f = rs.hFile;
  const SCRIPTOBJ& r = Rec<SCRIPTOBJ>(h);
  Script(f, "include " + Quoted(r.szFile));
  Script(f, "delete " + Quoted(r.szFile));
  SuccessLine(f, h);
  return XF_CARRIED;
}

// A file contribution; for a topic the user does not moderate it goes with the
// contribution message the service asks for.
XFER TransferUpload(RUNSTATE& rs, HOBJECT h) {
  HFILE f = rs.hFile;
  const UPLOADOBJ& r = Rec<UPLOADOBJ>(h);
  bool fStop = false;
  if (!UploadFileOrAsk(h, r.szFileName, fStop)) return fStop ? XF_STOPPED : XF_SKIPPED;
  bool fExists;
  DWORD cb = FileSizeOf(r.szFileName, fExists);
  ServiceText(f, "killscratch");
  WaitLine(f, "M:");
  ServiceText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
  ServiceText(f, "ful");
  Script(f, "upload " + Quoted(r.szFileName));
  // A moderator's description went out with the batch as a message of its own, so only other users
  // fill in the contribution message here.
  if (!IsModeratorOf(r.szConference)) {
    Script(f, "if lasterror == 0");
    // Answers y to each question until the subject prompt, index 1, or any other result ends the
    // loop.
    Script(f, "while waitfor(\" (y/n)? \", \"subject: \") == 0");
    Script(f, "put \"y\"");
    Script(f, "endwhile");
    // This line answers the subject prompt; the text of the message starts with the next one.
    ServiceText(f, Fmt("File contribution from %s to %s/%s", szNickname, r.szConference, r.szTopic));
    ServiceText(f, "");
    ServiceText(f, Fmt("   Filename: %s", FilePart(r.szFileName)));
    ServiceText(f, Fmt("  File Size: %lu bytes", (unsigned long)cb));
    ServiceText(f, Fmt("Contributor: %s", szNickname));
    ServiceText(f, Fmt("       Date: %s", LongToday().c_str()));
    LPSTR lpText = GETOBJECTTEXT(h);
    if (lpText && *lpText) {
      ServiceText(f, "");
      ServiceText(f, "Description:");
      // These lines are typed live, outside the here-document, so they need the quoted form. It
      // writes the closing period itself; the other branch has to send its own.
      WriteWrappedText(f, lpText, TRUE, 69);
    } else {
      ServiceText(f, ".");
    }
    if (lpText) FreeMem(lpText);
    if (csConnect.fCcToSender) ServiceText(f, Fmt("to %s", szNickname));
    ServiceText(f, "send");
    WaitLine(f, "Ml:");
    ServiceText(f, "q");
    // Reading lasterror cleared it: the success belongs inside this block.
    SuccessLine(f, h);
    Script(f, "endif");
    // Stands after the endif, so the topic is left even when the upload failed.
    ServiceText(f, "q");
    WaitLine(f, "M:");
  } else {
    ServiceText(f, "q");
    WaitLine(f, "M:");
    GuardedSuccess(f, h);
  }
  return XF_CARRIED;
}

XFER TransferMailExport(RUNSTATE& rs, HOBJECT h) {
  HFILE f = rs.hFile;
  const MAILEXPORTOBJ& r = Rec<MAILEXPORTOBJ>(h);
  ServiceText(f, Fmt("j %s/%s", r.szConference, r.szTopic));
  ServiceText(f, "mail");
  WaitLine(f, "Ml:");
  ServiceText(f, Fmt("export %s", r.szFileName));
  WaitLine(f, "Ml:");
  if (r.wExportFlags & MEF_ERASE) {
    ServiceText(f, Fmt("era %s", r.szFileName));
    WaitLine(f, "Ml:");
  }
  // The first q leaves mail, the second the topic joined above.
  ServiceText(f, "q");
  ServiceText(f, "q");
  SuccessLine(f, h);
  return XF_CARRIED;
}

XFER TransferMailRename(RUNSTATE& rs, HOBJECT h) {
  HFILE f = rs.hFile;
  const MAILRENAMEOBJ& r = Rec<MAILRENAMEOBJ>(h);
  ServiceText(f, "mail");
  WaitLine(f, "Ml:");
  ServiceText(f, Fmt("ren %s %s", r.szOldName, r.szNewName));
  WaitLine(f, "Ml:");
  ServiceText(f, "q");
  SuccessLine(f, h);
  rs.fMailDirChanged = true;
  return XF_CARRIED;
}

// FALSE: stopped at a missing upload file.
bool TransferPass(RUNSTATE& rs) {
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h)) continue;
    // Each case sets it and the default skips the rest of the loop, so it is never read unset.
    XFER xf;
    switch (TypeOf(h)) {
      case OBJ_GETCONFLIST:
      case OBJ_GETUSERLIST:
        xf = TransferList(rs, h);
        break;
      case OBJ_DOWNLOAD:
        xf = TransferDownload(rs, h);
        break;
      case OBJ_PUTRESUME:
        xf = TransferPutResume(rs, h);
        break;
      case OBJ_BINMAIL:
        xf = TransferBinmail(rs, h);
        break;
      case OBJ_MAILUPLOAD:
        xf = TransferMailUpload(rs, h);
        break;
      case OBJ_MAILDOWNLOAD:
        xf = TransferMailDownload(rs, h);
        break;
      case OBJ_MAILERASE:
        xf = TransferMailErase(rs, h);
        break;
      case OBJ_MAILDIR:
        xf = TransferMailDir(rs, h);
        break;
      case OBJ_SCRIPT:
        xf = TransferScript(rs, h);
        break;
      case OBJ_UPLOAD:
        xf = TransferUpload(rs, h);
        break;
      case OBJ_MAILEXPORT:
        xf = TransferMailExport(rs, h);
        break;
      case OBJ_MAILRENAME:
        xf = TransferMailRename(rs, h);
        break;
      default:
        continue;
    }
    if (xf == XF_STOPPED) return false;
    // An object that was just put on hold is not marked, so it stays in the out-basket.
    if (xf == XF_CARRIED) Carried(h);
  }
  return true;
}

void IndexPass(RUNSTATE& rs) {
  HFILE f = rs.hFile;
  bool fAny = false;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h)) continue;
    int t = TypeOf(h);
    if (t != OBJ_INDEXSEARCH && t != OBJ_INDEXDOWNLOAD) continue;
    // A search without a category is passed over and stays queued.
    if (t == OBJ_INDEXSEARCH && !*Rec<INDEXSEARCHOBJ>(h).szCategory) continue;
    // The opening line is written with the first request, so with none queued no file is made and
    // the pass writes nothing. It uses Out because BatchText would open script.scr instead.
    if (!fAny) Script(f, "copy \"olrindex.scr\" <<");
    fAny = true;
    if (t == OBJ_INDEXSEARCH) {
      const INDEXSEARCHOBJ& r = Rec<INDEXSEARCHOBJ>(h);
      Out(f, Fmt(" search both %s \"%s\" limit %u\r\n", r.szCategory, r.szSearch, r.wLimit));
    } else {
      const INDEXDOWNLOADOBJ& r = Rec<INDEXDOWNLOADOBJ>(h);
      Out(f, Fmt(" get %s %s\r\n", r.szCategory, r.szFile));
    }
    Carried(h);
  }
  if (!fAny) return;
  Out(f, " platform\r\n report\r\n<<\r\n");
  Script(f, "olrindex");
  Script(f, "delete \"olrindex.scr\"");
  Script(f, "if lasterror == 0");
  // One success line stands for all index requests, in place of a SuccessLine for each object.
  Script(f, "success 1");
  Script(f, "endif");
}

void UsenetPass(RUNSTATE& rs) {
  HFILE f = rs.hFile;
  ServiceText(f, Fmt("go %s", csConnect.szUsenetArea));
  // The rest of the pass lies inside this test, up to the endif on its last line, so nothing is
  // typed if the news prompt did not come up.
  Script(f, "if waitfor(\"^JPlinket:\", \"M:\") == 0");
  // The message batch was closed and its script.scr deleted earlier in the run; the articles start
  // a new file of the same name.
  fBatchClosed = TRUE;
  bool fBatch = false;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h) || TypeOf(h) != OBJ_USENET) continue;
    const USENETOBJ& r = Rec<USENETOBJ>(h);
    std::string article = "From:\r\nPath:\r\n" + Fmt("Newsgroups: %s\r\n", r.szNewsgroups) + "Message-ID:\r\n";
    // A new article has no references, and the header line is then left out altogether.
    if (*r.szReferences) article += Fmt("References: <%s>\r\n", r.szReferences);
    article += Fmt("Subject: %s\r\n", r.szSubject) + "Date:\r\n\r\n";
    LPTEXTBUILD tb = CreateTextBuild(0, 0);
    LPSTR lpText = GETOBJECTTEXT(h);
    if (tb && lpText) AppendWrappedText(tb, lpText);
    if (tb && GetTextBuildText(tb)) article += GetTextBuildText(tb);
    if (lpText) FreeMem(lpText);
    if (tb) FreeTextBuild(tb);
    unsigned long cch = 0;
    for (char c : article)
      if (c != '\r' && c != '\n') ++cch;
    BatchText(f, Fmt("#! rnews %lu", cch));
    // Each article line is a batch line of its own, so that no line of the article
    // can end the here-document.
    BatchText(f, article);
    fBatch = true;
    Carried(h);
  }
  if (fBatch) {
    CloseBatch(f);
    ServiceText(f, "upload messages");
    Script(f, "upload \"script.scr\"");
    Script(f, "if lasterror == 0");
    // Confirms the articles together, and only if the upload went through.
    Script(f, "success 3");
    Script(f, "endif");
  }
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h) || TypeOf(h) != OBJ_GETNEWSLIST) continue;
    ServiceText(f, "killscratch");
    WaitLine(f, "Plinket:");
    ServiceText(f, "file newsgrouplist");
    WaitLine(f, "Plinket:");
    if (csConnect.fArcScratch) {
      ServiceText(f, "arcbatch");
      WaitLine(f, "Plinket:");
    }
    ServiceText(f, "download messages");
    DownloadLine(f, "usenet.lst");
    GuardedSuccess(f, h);
    Carried(h);
  }
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    if (Skipped(h)) continue;
    int t = TypeOf(h);
    if (t == OBJ_JOINNEWS) {
      ServiceText(f, Fmt("join %s %d", Rec<NEWSGROUPOBJ>(h).szNewsgroup, csConnect.nRecent));
    } else if (t == OBJ_RESIGNNEWS) {
      ServiceText(f, Fmt("resign %s", Rec<NEWSGROUPOBJ>(h).szNewsgroup));
    } else if (t == OBJ_RETRIEVE && lstrcmpi(Rec<RETRIEVEOBJ>(h).szConference, "UseNet") == 0) {
      // From 5 to 7 sends 5, 6 and 7, each on its own line between batch and endbatch. If dwFrom
      // is above dwTo, no number is sent.
      const RETRIEVEOBJ& r = Rec<RETRIEVEOBJ>(h);
      ServiceText(f, "batch");
      ServiceText(f, r.szTopic);
      // A range from the service is bounded so that a bad record cannot flood the script.
      for (DWORD n = r.dwFrom; n <= r.dwTo && n - r.dwFrom < 10000; ++n) ServiceText(f, Fmt("%lu", (unsigned long)n));
      ServiceText(f, "endbatch");
    } else {
      continue;
    }
    // Shared by the three kinds of request above; other types have already gone on to the next
    // object.
    WaitLine(f, "Plinket:");
    SuccessLine(f, h);
    Carried(h);
  }
  ServiceText(f, "batch all endbatch");
  Script(f, "if waitfor(\"Plinket:\", \"(Y/N)\") == 1");
  // The endif stands in different places. In recovery only the N depends on the question, and the
  // download to usenet.rcv and the new batch command run in either case. Otherwise both the Y and
  // the endbatch are sent only if the question came.
  if (rs.wFlags & BCS_RECOVER) {
    Script(f, "put \"N\"");
    Script(f, "endif");
    ServiceText(f, "download messages");
    DownloadLine(f, "usenet.rcv");
    ServiceText(f, "batch all endbatch");
  } else {
    Script(f, "put \"Y\"");
    ServiceText(f, "endbatch");
    Script(f, "endif");
  }
  if (csConnect.fArcScratch) {
    ServiceText(f, "arcbatch");
    WaitLine(f, "Plinket:");
  }
  ServiceText(f, "download messages");
  DownloadLine(f, "usenet.dat");
  ServiceText(f, "quit");
  WaitLine(f, "M:");
  Script(f, "delete \"script.scr\"");
  // Closes the test for the news prompt at the top of the pass.
  Script(f, "endif");
}

}  // namespace

// Returns FALSE if the file cannot be created, if a missing upload file stopped a pass, or if a
// write or the close failed. In the last two cases what was written so far stays on disk, so the
// result must be checked before newmes.scr is used.
BOOL BuildConnectScript(WORD wFlags) {
  char szPath[PATH_MAX_DOS];
  JoinPath(szPath, szScriptDir, "newmes.scr");
  // Has to come before _lcreat, which empties an existing file.
  if (FileExists(szPath)) BackupFile(szPath);
  HFILE hf = _lcreat(szPath, 0);
  if (hf == HFILE_ERROR) return FALSE;
  BeginScriptGeneration();
  fScriptWriteError = FALSE;
  RUNSTATE rs;
  rs.hFile = hf;
  rs.wFlags = wFlags;
  bool fNewMessages = !(wFlags & BCS_NONEWMESSAGES);
  // Reading new messages fills the scratchpad, so the download is needed from the start; otherwise
  // the passes switch it on when a request calls for it.
  rs.fNeedDownload = fNewMessages;
  HFILE f = hf;
  if (fInternalComms) Script(f, "status \"Executing New Message Script\"");

  if (!IncludeScriptFile(f, "vabinit.scr")) {
    for (LPCSTR s : {"opt terse unix y", "d z u z", "compact y", "term pag 0", "ref n autorecent y", "edit quiet q",
                     "read forward", "q"})
      ServiceText(f, s);
    WaitLine(f, "M:");
  }
  ServiceText(f, Fmt("opt recent %d q", csConnect.nRecent));
  WaitLine(f, "M:");

  // A recovery run first fetches what the scratchpad still holds. If that fails, the script signs
  // off and ends, so no later killscratch can wipe it. A normal run starts by clearing the
  // scratchpad.
  if (wFlags & BCS_RECOVER) {
    Script(f, "set recover 1");
    ScratchpadDownload(f, "scratchp.rcv");
    Script(f, "if lasterror != 0");
    ServiceText(f, "bye");
    Script(f, "end");
    Script(f, "endif");
    Script(f, "set recover 0");
  } else {
    ServiceText(f, "killscratch");
    WaitLine(f, "M:");
  }

  // Keeps only the low 16 bits of the sum, so different runs can have the same number.
  rs.wEchoId = WORD(GetNowPacked() + GetTodayPacked());

  bool fOk = true;
  if (fInternalComms && !rs.MailOnly()) ModeratorPass(rs);
  fOk = MessagePass(rs);
  if (fOk) {
    RetrievePass(rs);
    // Written in each run that gets this far, so the here-document is open and cBatch is not 0
    // when CloseBatch is reached.
    BatchText(f, Fmt("file echo %s %u", "!*_ID_", rs.wEchoId));
    ++rs.cBatch;
    if (!rs.MailOnly()) ListPass(rs);
    if (fNewMessages || rs.fNeedDownload) {
      if (fInternalComms && fBatchClosed) {
        Out(f, "copy \"script.scr\" <<\r\n");
        fBatchClosed = FALSE;
      }
      if (fNewMessages) {
        // A mail-only run leaves out the conferences and collects just the mail.
        if (!rs.MailOnly()) BatchText(f, "file read all");
        BatchText(f, "mail");
        BatchText(f, "file all");
        BatchText(f, "q");
      }
      // Comes last in the batch, so that it covers the output of all commands before it.
      if (csConnect.fArcScratch) BatchText(f, "arcscratch");
      rs.cBatch = 1;
    }
  }
  // Without internal communications the file is the plain batch and ends here; no transfers, index
  // requests or sign-off are added.
  if (fOk && !fInternalComms) {
    bool fWritten = !fScriptWriteError;
    // _lclose stands first in the expression, so the file is closed even after a failed write.
    return _lclose(hf) != HFILE_ERROR && fWritten;
  }
  if (fOk) {
    if (rs.cBatch) {
      CloseBatch(f);
      ServiceText(f, "upl");
      Script(f, "upload \"script.scr\"");
      // The messages are confirmed only when the batch really went up.
      Script(f, "if lasterror == 0");
      // Set before the service runs the batch, because from then on the scratchpad holds output
      // that would be lost if the line dropped.
      if (rs.fNeedDownload) Script(f, "set recover 1");
      ServiceText(f, "scput script");
      WaitLine(f, "M:");
      ServiceText(f, "script");
      if (!rs.MailOnly()) Script(f, "success 0");
      Script(f, "success 2");
      WaitLine(f, "M:");
      Script(f, "endif");
    }
    if (rs.fNeedDownload) {
      // Armed also when the batch did not go up: a cut download is recovered.
      Script(f, "set recover 1");
      ScratchpadDownload(f, "scratchp.dat");
    }
    if (rs.cBatch) Script(f, "delete \"script.scr\"");
    if (rs.fNeedDownload) {
      // After a failed download the script signs off and ends before "set recover 0", so recovery
      // stays armed and nothing below can clear the scratchpad.
      Script(f, "if lasterror != 0");
      ServiceText(f, "bye");
      Script(f, "end");
      Script(f, "endif");
      Script(f, "set recover 0");
    }
    // Must follow the scratchpad download, since several transfers begin with killscratch.
    if (!rs.MailOnly()) fOk = TransferPass(rs);
  }
  if (!fOk) {
    _lclose(hf);
    return FALSE;
  }
  // Requested once, after all transfers, and only if something changed since the last listing.
  if (rs.fMailDirChanged) WriteMailDirRequest(f);
  if (!rs.MailOnly()) IndexPass(rs);
  if (csConnect.fUsenet && fNewMessages && !rs.MailOnly()) UsenetPass(rs);
  // The result is ignored because the file is optional; the sign-off below is written either way.
  IncludeScriptFile(f, "vabterm.scr");
  Script(f, "status \"Logging off from Vab\"");
  ServiceText(f, "bye");
  bool fWritten = !fScriptWriteError;
  return _lclose(hf) != HFILE_ERROR && fWritten;
}
