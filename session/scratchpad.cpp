/*
 * Reads a downloaded text file line by line and cuts it into messages, resumes, lists, help texts
 * and conference data. ReadScratchpad opens the file, resets the shared spState and runs the loop:
 * NextLine fetches a line, and HandleLine passes it to the handler for spState.wLineState. The
 * handlers collect text with AppendLine and choose the next state. A message is finished by
 * SpFlush when the next item starts or the file ends, so a handler has to flush before it
 * overwrites the fields of spState. Blocks are written at their own end marker instead.
 */
#include "session/scratchpad.h"
#include "session/upcalls.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "msgbase/alloc.h"
#include "msgbase/dates.h"
#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/records.h"
#include "msgbase/texts.h"
#include "session/arc.h"
#include "session/scratchpad_internal.h"
#include "session/scratchpad_parse.h"
#include "msgbase/delete.h"
#include "msgbase/outbasket.h"
#include "views/filelists.h"
#include "views/participants.h"
#include "views/resumes.h"
#include "views/servicehelp.h"
#include "views/sidefile.h"

// Values of wLineState: 0 between items, 1 the header after a separator, 2, 3 and 11 the lines
// between that header and the text, 4 message text, 5 mail headers, 6 Usenet headers, 10 and 20
// the lines before those headers, 12 to 16 the blocks kept as files, 17 to 19 a conference
// description.
SCRATCHPADSTATE spState = {.wLineState = 0, .wStyle = 1, .wLabelMode = 4};
HWND hwndStatusDlg;

// Points to a local variable of ReadScratchpad while a read runs and is null otherwise. The line
// handlers use it without a test, so they may run only inside that loop.
SPREADER* lpReader;

// Replaces an archive by its extracted contents under the same name. A file that is no archive is
// left as it is, so a second call on an extracted text file does no harm.
void UncompressDownload(LPCSTR file) {
  if (!IsArcFile(file)) return;
  char temp[PATH_MAX_DOS];
  snprintf(temp, sizeof temp, "%s", file);
  char* dot = strrchr(temp, '.');
  char* slash = strrchr(temp, '\\');
  // A dot counts only behind the last backslash: "C:\A.B\FILE" becomes "C:\A.B\FILE.$AR" and keeps
  // its folder.
  if (dot && (!slash || dot > slash)) *dot = 0;
  // Makes room for the four characters of ".$AR" and the closing zero. With a longer name the
  // archive stays packed.
  if (strlen(temp) + 5 >= sizeof temp) return;
  strcat(temp, ".$AR");
  // The archive stays when the extraction fails: it is then read as it is and the
  // messages in it are not lost.
  if (ExtractArc(0, file, temp) == 1)
    ReplaceFileSafely(temp, file);
  else
    DosRemove(temp);
}

namespace {

// TEXT_START is the size of the text buffer at the start of a read, TEXT_STEP the unit in which
// AppendLine enlarges it.
constexpr DWORD TEXT_START = 65520;
constexpr DWORD TEXT_STEP = 2048;

// ---------------------------------------------------------------- the display

void ShowLabels(WORD mode, const char* label, const char* name, const char* name2) {
  if (SessionHost.lpfnScratchpadLabels) SessionHost.lpfnScratchpadLabels(mode, label, name, name2);
}
void ShowConfTopic() {
  spState.wLabelMode = 4;
  ShowLabels(4, "Conference:", spState.szConference, spState.szTopic);
}
void Labels(WORD mode, const char* label, const char* name) {
  spState.wLabelMode = mode;
  ShowLabels(mode, label, name, "");
}

// ---------------------------------------------------------------- reading lines

// The next line without its line end; NUL bytes read as blanks. False at the end.
bool NextLine() {
  std::string& l = lpReader->line;
  l.clear();
  // Tells an empty line, which is returned, from the end of the file.
  bool any = false;
  for (;;) {
    if (lpReader->bufAt == lpReader->bufEnd) {
      if (lpReader->eof) break;
      long got = ReadAll(lpReader->hFile, lpReader->buf.data(), (DWORD)lpReader->buf.size());
      if (got <= 0) {
        lpReader->eof = true;
        break;
      }
      lpReader->bufAt = 0;
      lpReader->bufEnd = (size_t)got;
    }
    const char* b = lpReader->buf.data() + lpReader->bufAt;
    size_t n = lpReader->bufEnd - lpReader->bufAt;
    const char* nl = static_cast<const char*>(memchr(b, '\n', n));
    size_t take = nl ? (size_t)(nl - b) : n;
    // A line may cross from one buffer fill into the next, so its pieces are joined until a line
    // feed or the end of the file. A last line without a line feed still counts.
    l.append(b, take);
    any = true;
    lpReader->bufAt += take + (nl ? 1 : 0);
    // Counts line feeds too, so that dwPos reaches the file size and the gauge can be worked out
    // from it.
    lpReader->dwPos += (DWORD)(take + (nl ? 1 : 0));
    if (nl) break;
  }
  if (!any) return false;
  // Done on the joined line, because the carriage return may have come with the previous fill.
  if (!l.empty() && l.back() == '\r') l.pop_back();
  // The handlers take the line as a C string, which a NUL byte would cut short.
  for (char& c : l)
    if (c == 0) c = ' ';
  return true;
}

// ---------------------------------------------------------------- text collection

void AppendLine(const char* p, size_t n) {
  if (spState.dwTextLength + n + 3 >= spState.dwCapacity) {
    // Grows in whole steps, at least half again, so that a large item is not copied
    // once per step.
    DWORD want = spState.dwTextLength + (DWORD)n + 3 + TEXT_STEP;
    // With a capacity of 65520, 65500 bytes used and a line of 100, 2131 more bytes are wanted.
    // Half the capacity, 32760, is larger and is rounded up to 32768, which gives 98288.
    DWORD grow =
        spState.dwCapacity / 2 > want - spState.dwCapacity ? spState.dwCapacity / 2 : want - spState.dwCapacity;
    grow = (grow + TEXT_STEP - 1) / TEXT_STEP * TEXT_STEP;
    auto* t = static_cast<char*>(ReallocGlobalMem(spState.lpText, spState.dwCapacity + grow));
    if (!t) return;
    spState.lpText = t;
    spState.dwCapacity += grow;
  }
  memcpy(spState.lpText + spState.dwTextLength, p, n);
  spState.lpText[spState.dwTextLength + n] = '\r';
  spState.lpText[spState.dwTextLength + n + 1] = '\n';
  spState.lpText[spState.dwTextLength + n + 2] = 0;
  spState.dwTextLength += (DWORD)n + 2;
  spState.dwCounted += (DWORD)n + 1;
}

void ClearCounters() { spState.dwLength = spState.dwTextLength = spState.dwCounted = 0; }

// The flags of a Joining line belong to the joined topic (named alone or as
// conference/topic): any other item starts without them.
void KeepJoinedFlags() {
  if (!SpIsJoinedTopic(spState.szJoinedTopic, spState.szConference, spState.szTopic)) spState.wTopicFlags = 0;
}
void DropJoinedFlags() {
  spState.wTopicFlags = 0;
  spState.szJoinedTopic[0] = 0;
}

// Every item starts from nothing: no title, author, id, date or numbers of the last.
void ResetItem() {
  spState.szTitle[0] = spState.szAuthor[0] = spState.szMessageId[0] = 0;
  memset(&spState.date, 0, sizeof spState.date);
  memset(&spState.time, 0, sizeof spState.time);
  spState.dwCommentTo = 0;
  spState.fBinmail = 0;
  spState.fScanInReplyTo = spState.fScanBinmail = 0;
  spState.fTitleFromText = 0;
  if (lpReader) lpReader->refs.clear();
}

// ---------------------------------------------------------------- line states

void HandleLine(const char* line, size_t len);

// Takes the line after a separator. The flush comes first because the previous message still has
// its names, title and text in spState.
void StateHeaderLine(const char* line) {
  if (!SpFlush()) return;
  SPSEPHEADER h;
  SpParseSeparatorHeader(line, &h);
  // A header that names no conference and topic leaves those of the item before it in force.
  if (h.fConfTopic) {
    strcpy(spState.szConference, h.szConference);
    strcpy(spState.szTopic, h.szTopic);
    ShowConfTopic();
  }
  ResetItem();
  spState.dwNumber = h.dwNumber;
  CopyField(spState.szAuthor, sizeof spState.szAuthor, h.szAuthor);
  spState.dwLength = h.dwLength;
  if (SpIsMailName(spState.szConference) || SpIsUsenetName(spState.szConference)) {
    bool mail = SpIsMailName(spState.szConference);
    spState.dwCommentTo = spState.dwTextLength = spState.dwCounted = 0;
    DropJoinedFlags();
    // The number in the header is not used for mail and Usenet items. A later Message-Id (mail) or
    // Article (Usenet) header can replace this value.
    spState.dwNumber = SP_NEXT_LOCAL;
    spState.szMessageId[0] = 0;
    if (mail) spState.fScanInReplyTo = spState.fScanBinmail = 1;
    // The headers give the title, or the no-subject title when they have none.
    spState.fTitleFromText = 1;
    spState.wLineState = mail ? 10 : 20;
    return;
  }
  KeepJoinedFlags();
  ParseServiceDate(h.lpszDate, &spState.date, &spState.time);
  spState.dwTextLength = spState.dwCounted = 0;
  spState.fTitleFromText = 0;
  spState.dwCommentTo = 0;
  spState.szMessageId[0] = spState.szTitle[0] = 0;
  // The two separator styles have different lines before the text: style 2 is read in state 2,
  // style 0 in state 11.
  spState.wLineState = spState.wStyle == 2 ? 2 : 11;
}

void MailItem(const char* line) {
  if (!SpFlush()) return;
  ClearCounters();
  DWORD number;
  if (!SpParseMemoLine(line, &number, &spState.dwLength)) return;
  // ResetItem leaves dwLength alone, so the length just read from the memo line survives. The
  // number has to be set after it.
  ResetItem();
  spState.dwNumber = number;
  strcpy(spState.szConference, "Mail");
  strcpy(spState.szTopic, "messages");
  ShowConfTopic();
  DropJoinedFlags();
  spState.fScanInReplyTo = spState.fScanBinmail = 1;
  spState.fTitleFromText = 1;
  spState.wLineState = 5;
}

void BlockStart(const char* rest, WORD state) {
  // Has to come before the names are read: a resume's name overwrites szAuthor and a participants
  // list's name szConference, and the message before may still need both.
  if (!SpFlush()) return;
  ClearCounters();
  DropJoinedFlags();
  switch (state) {
    case 12:
      SpBlockName(rest, spState.szAuthor, 15);
      Labels(3, "Resume:", spState.szAuthor);
      break;
    case 13:
      SpBlockName(rest, spState.szConference, sizeof spState.szConference);
      Labels(2, "Participants List:", spState.szConference);
      break;
    case 15:
      SpBlockName(rest, spState.szHelpTopic, sizeof spState.szHelpTopic);
      Labels(1, "Help Topic:", spState.szHelpTopic);
      break;
    case 16:
      SpBlockName(rest, spState.szFileList, sizeof spState.szFileList);
      Labels(0, "File List:", spState.szFileList);
      break;
  }
  spState.wLineState = state;
}

// States 0 and 4 with the text complete.
void StateBetween(const char* line, size_t len) {
  const char* m;
  // A READ ONLY line counts only in state 0, where a Joining line leaves the reader. After a
  // message's text, in state 4, it is ignored and sets no flag.
  bool zero = spState.wLineState == 0;
  if (SpStartsWith(line, "Memo #")) {
    MailItem(line);
  } else if ((m = SpMarker(line, len, "!*_ShowConfStart_"))) {
    if (!SpFlush()) return;
    BOOL fNoTopics;
    SpParseConfStart(m, spState.szConference, sizeof spState.szConference, &fNoTopics);
    spState.fNoTopics = (WORD)fNoTopics;
    spState.fTopicListEnded = 0;
    ClearCounters();
    DropJoinedFlags();
    spState.wLineState = 17;
  } else if ((m = SpMarker(line, len, "!*_HelpListStart_"))) {
    if (!SpFlush()) return;
    ClearCounters();
    DropJoinedFlags();
    spState.wLineState = 14;
  } else if ((m = SpMarker(line, len, "!*_FileListStart_"))) {
    BlockStart(m, 16);
  } else if ((m = SpMarker(line, len, "!*_ID_"))) {
    m = SpSkipBlanks(m);
    // Kept for the resume that follows: its end marker is accepted only with this number, so a
    // marker with another number inside the resume is stored as text.
    spState.wItemId = SpWord16(SpNumber(m));
  } else if ((m = SpMarker(line, len, "!*_HelpStart_"))) {
    BlockStart(m, 15);
  } else if ((m = SpMarker(line, len, "!*_ParListStart_"))) {
    BlockStart(m, 13);
  } else if ((m = SpMarker(line, len, "!*_ResumeStart_"))) {
    BlockStart(m, 12);
  } else if (SpStartsWith(line, "#! rnews ")) {
    if (!SpFlush()) return;
    ClearCounters();
    spState.dwLength = SpParseRnewsLine(line);
    // Without a length no item is started and the state stays as it is.
    if (!spState.dwLength) return;
    ResetItem();
    DropJoinedFlags();
    strcpy(spState.szConference, "UseNet");
    // The topic is not known yet; the Article header supplies it in StateHeaders.
    spState.szTopic[0] = 0;
    spState.dwNumber = SP_NEXT_LOCAL;
    spState.fTitleFromText = 1;
    spState.wLineState = 6;
  } else if (SpStartsWith(line, "Joining")) {
    if (!SpFlush()) return;
    SPJOINING j;
    SpParseJoining(line + 7, &j);
    // The flags wait here for the items of the joined topic. KeepJoinedFlags clears them once an
    // item belongs elsewhere.
    spState.wTopicFlags = j.wFlags;
    strcpy(spState.szJoinedTopic, j.szTopic);
    spState.wLineState = 0;
  } else if (SpStartsWith(line, ">>>")) {
    // Only a complete header starts a message; any other ">>>" line is ignored here.
    SPTHREADHEADER h;
    // Parsed before the flush, so an incomplete header leaves the current item untouched.
    if (!SpParseThreadHeader(line + 3, &h)) return;
    if (!SpFlush()) return;
    ResetItem();
    strcpy(spState.szConference, h.szConference);
    strcpy(spState.szTopic, h.szTopic);
    ShowConfTopic();
    KeepJoinedFlags();
    spState.dwNumber = h.dwNumber;
    CopyField(spState.szAuthor, sizeof spState.szAuthor, h.szAuthor);
    spState.dwLength = h.dwLength;
    spState.date = h.date;
    spState.time = h.time;
    spState.dwCommentTo = h.dwCommentTo;
    // The first text line of a comment is not taken as its title, which stays empty here.
    spState.fTitleFromText = h.fComment ? 0 : 1;
    spState.szTitle[0] = 0;
    spState.dwTextLength = spState.dwCounted = 0;
    spState.wStyle = 1;
    spState.wLineState = 4;
  } else if (zero && (strcmp(line, "This topic is READ ONLY") == 0 || strcmp(line, "READ ONLY") == 0)) {
    spState.wTopicFlags |= TF_READONLY;
  } else if (zero && strcmp(line, "TOPIC FULL") == 0) {
  } else if (SpIsRun(line, len, '=', 26)) {
    // The length of the rule tells the layout of what follows: 26 signs mean style 0, ten mean
    // style 2.
    spState.wStyle = 0;
    spState.wLineState = 1;
  } else if (SpIsRun(line, len, '=', 10)) {
    spState.wStyle = 2;
    spState.wLineState = 1;
  } else if (SpStartsWith(line, "Checking for conference activity") || SpStartsWith(line, "No unread messages")) {
    spState.wLineState = 0;
  }
}

// A reply's parent named by Message-Id: looked up when the item is stored.
void NoteReference(void*, LPCSTR id) { lpReader->refs.emplace_back(id); }

void InReplyTo(const char* value) {
  char id[80];
  DWORD memo;
  // A memo number is the parent itself and ends the search. A bare id is only noted, and the scan
  // of the first body line stays on, as that line may still give a number.
  if (SpParseInReplyTo(value, &memo, id, sizeof id)) {
    spState.dwCommentTo = memo;
    spState.fScanInReplyTo = 0;
  } else if (id[0]) {
    NoteReference(nullptr, id);
  }
}

// From and Reply-To; with fCut the service's own domain is cut from the address.
void Address(const char* value, bool fCut) {
  SPADDRESS a;
  SpParseAddress(value, fCut ? szMailDomain : nullptr, &a);
  CopyField(spState.szAuthor, sizeof spState.szAuthor, a.szAddress);
  // A full name is passed on only when the address gave an author to attach it to.
  if (!a.szFullName[0] || !spState.szAuthor[0]) return;
  if (SessionHost.lpfnNoteFullName) SessionHost.lpfnNoteFullName(spState.szAuthor, a.szFullName);
  SetResumeFullName(spState.szAuthor, a.szFullName);
}

void StateText(const char* line, size_t len) {
  if (spState.fTitleFromText) {
    // The line used as the title also stays in the text, since AppendLine below takes it as well.
    SpCopyN(spState.szTitle, sizeof spState.szTitle, line, len);
    spState.fTitleFromText = 0;
  }
  char name[21];
  const char* value;
  // This scan and the next look at the first body line alone: their flags are cleared whether or
  // not it matches.
  if (spState.fScanInReplyTo) {
    if (SpSplitHeader(line, 19, name, &value) && lstrcmpi(name, "In-Reply-To") == 0) InReplyTo(value);
    spState.fScanInReplyTo = 0;
  }
  if (spState.fScanBinmail) {
    // A message whose author is szNickname is not marked, even when its first line matches.
    if (SpIsBinmailLine(line) && strcmp(spState.szAuthor, szNickname) != 0) spState.fBinmail = 1;
    spState.fScanBinmail = 0;
  }
  AppendLine(line, len);
}

void StateHeaders(const char* line, size_t len, bool mail) {
  // Header lines are part of the stored text and count towards dwLength, so this comes before they
  // are examined.
  AppendLine(line, len);
  const char* p = SpSkipBlanks(line);
  // The blank line ends the headers, however much has been counted by then. State 4 then takes the
  // rest of the announced length as body text.
  if (!*p) {
    if (spState.fTitleFromText) {
      strcpy(spState.szTitle, mail ? "== No Subject ==" : "*** NO TITLE ***");
      spState.fTitleFromText = 0;
    }
    spState.wLineState = 4;
    return;
  }
  char name[21];
  const char* v;
  if (!SpSplitHeader(p, 20, name, &v)) return;
  if (lstrcmpi(name, "Date") == 0) {
    ParseMailDate(v, &spState.date, &spState.time);
  } else if (lstrcmpi(name, "From") == 0) {
    // In mail, Reply-To wins in either order: From fills the author only while it is empty, and
    // Reply-To replaces it. An author from the separator header also keeps From out. In Usenet
    // items From is taken as it comes.
    if (!mail || !spState.szAuthor[0]) Address(v, mail);
  } else if (mail && lstrcmpi(name, "Reply-To") == 0) {
    Address(v, true);
  } else if (lstrcmpi(name, "Message-Id") == 0) {
    SpParseMessageId(v, spState.szMessageId, sizeof spState.szMessageId);
    DWORD memo;
    // A memo number found in the id takes the place of the local number given when the item began.
    if (mail && SpMemoNumber(spState.szMessageId, &memo)) spState.dwNumber = memo;
  } else if (mail && lstrcmpi(name, "In-Reply-To") == 0) {
    InReplyTo(v);
  } else if (!mail && lstrcmpi(name, "References") == 0) {
    // The last id found wins.
    spState.dwCommentTo = 0;
    // NoteReference adds to this list, so ids from an earlier line must go first.
    lpReader->refs.clear();
    SpParseReferences(v, NoteReference, nullptr);
  } else if (!mail && lstrcmpi(name, "Article") == 0) {
    if (SpParseArticle(v, &spState.dwNumber, spState.szTopic, sizeof spState.szTopic)) ShowConfTopic();
  } else if (lstrcmpi(name, "Subject") == 0) {
    SpCopyN(spState.szTitle, 79, v, strlen(v));
    spState.fTitleFromText = 0;
  }
}

// Drops the collected text, so the handlers write their file before they call it.
void EndBlock() {
  spState.dwTextLength = 0;
  spState.wLineState = 0;
}

// The file is written first and indexed afterwards. A user name that gives no file name ends in a
// warning, and the text is dropped.
void WriteResume() {
  char file[24];
  if (!ResumeFileNameFor(spState.szAuthor, file)) {
    SpWarn("No resume for '%s' - invalid user name", spState.szAuthor);
    return;
  }
  if (!WriteSideFile(file, FOLDER_RESUME, spState.lpText, spState.dwTextLength)) return;
  if (!IndexResumeFile(file, TRUE)) SpWarn("No resume for '%s' - invalid user name", spState.szAuthor);
}

void StateBlock(const char* line, size_t len) {
  const char* m;
  switch (spState.wLineState) {
    case 12:
      if ((m = SpMarker(line, len, "!*_ResumeEnd_")) && (m = SpSkipBlanks(m), SpNumber(m) == spState.wItemId)) {
        WriteResume();
        EndBlock();
      } else {
        AppendLine(line, len);
      }
      break;
    case 13:
      if (SpMarker(line, len, "!*_ParListEnd_")) {
        HCONF c = SpFindConference(spState.szConference);
        // A list for a conference that is not found is dropped; unlike a conference description,
        // it does not create one.
        if (c) {
          char name[16];
          ParticipantsFileName(c, name);
          WriteSideFile(name, FOLDER_PARLIST, spState.lpText, spState.dwTextLength);
        }
        EndBlock();
      } else if (!SpStartsWith(line, "Not a member of")) {
        AppendLine(line, len);
      }
      break;
    case 14:
      if (SpMarker(line, len, "!*_HelpListEnd_")) {
        if (WriteSideFile("vabhelp.dat", FOLDER_VABHELP, spState.lpText, spState.dwTextLength)) LoadHelpList();
        EndBlock();
      } else {
        AppendLine(line, len);
      }
      break;
    case 15:
      if (SpMarker(line, len, "!*_HelpEnd_")) {
        char base[16], name[24];
        // An empty help text is not written, so it cannot replace a help file that is already
        // there.
        if (spState.dwTextLength && HelpTopicFileName(spState.szHelpTopic, base)) {
          snprintf(name, sizeof name, "%s.hlp", base);
          WriteSideFile(name, FOLDER_VABHELP, spState.lpText, spState.dwTextLength);
        }
        EndBlock();
      } else {
        AppendLine(line, len);
      }
      break;
    case 16:
      if (SpMarker(line, len, "!*_FileListEnd_")) {
        // The name comes from the service: only a plain name inside the folder.
        if (IsSafeDosName(spState.szFileList))
          WriteSideFile(spState.szFileList, FOLDER_FLIST, spState.lpText, spState.dwTextLength);
        else
          SpWarn("File list '%s' not stored - invalid file name", spState.szFileList);
        EndBlock();
      } else {
        AppendLine(line, len);
      }
      break;
  }
}

// The states follow the order of the lines: 17 expects the moderators, 18 the creation date and 19
// the topics. A line that is not the expected one is used up, and the reader still moves on. When
// the moderators are missing, it goes straight to 19 without looking for a date.
void StateConference(const char* line, size_t len) {
  bool end = SpMarker(line, len, "!*_ShowConfEnd_") != nullptr;
  switch (spState.wLineState) {
    case 17:
      if (end) {
        EndBlock();
      } else if (SpStartsWith(line, "Moderator (s) \t")) {
        HCONF c = SpOpenOrCreateConference(spState.szConference);
        // The label with its tab is 15 characters long; the names follow, and the full stop that
        // closes the list is cut off.
        std::string list(line + 15);
        if (!list.empty() && list.back() == '.') list.pop_back();
        if (c) {
          char szList[80];
          lstrcpyn(szList, list.c_str(), sizeof szList);
          GETSETMODERATORLIST(c, szList, TRUE);
        }
        spState.wLineState = 18;
      } else {
        spState.wLineState = 19;
      }
      break;
    case 18:
      if (SpStartsWith(line, "Created:       ")) {
        HCONF c = SpOpenOrCreateConference(spState.szConference);
        DATEREC d;
        TIMEREC t;
        ParseServiceDate(line + 15, &d, &t);
        // A date that could not be read leaves the stored creation date alone.
        if (c && SpHasDate(d)) SetConferenceCreated(c, PackDate(&d), PackTime(&t));
      }
      spState.wLineState = 19;
      break;
    case 19:
      if (end) {
        spState.fTopicListEnded = 0;
        EndBlock();
      } else if (!*line || *line == ' ' || *line == '\t') {
        // A blank or indented line closes the topic list. What follows is ignored until the end
        // marker, so running text does not turn into topics.
        spState.fTopicListEnded = 1;
      } else if (*line == '-' || *line == '=' || spState.fTopicListEnded || spState.fNoTopics) {
        // Rules (a separator before the next item among them) are never topics.
      } else {
        const char* e = line;
        while (*e && *e != ' ' && *e != '\t') ++e;
        char topic[78];
        // The topic is the first word of the line: "general  Talk on this and that" gives
        // "general".
        SpCopyN(topic, sizeof topic, line, (size_t)(e - line));
        SpOpenOrCreateTopic(SpOpenOrCreateConference(spState.szConference), topic);
      }
      break;
  }
}

// Indexed by wLineState, hence the twelve empty names for states 0 to 11. A new state must keep
// the positions in step.
const char* kBlockNames[] = {"",
                             "",
                             "",
                             "",
                             "",
                             "",
                             "",
                             "",
                             "",
                             "",
                             "",
                             "",
                             "resume",
                             "participants list",
                             "help list",
                             "help text",
                             "file list",
                             "conference description",
                             "conference description",
                             "conference description"};

// Decides in a fixed order. A header right after a remembered separator comes first, then a new
// separator, then a line that starts another item, and last the handler for the state. The early
// tests recover from a wrong length or a lost end marker, so that one damaged item does not
// swallow those after it.
void HandleLine(const char* line, size_t len) {
  WORD st = spState.wLineState;
  // Text is pending while fewer characters are counted than announced. Mail and Usenet headers
  // count as pending whatever the numbers say, since they run to their blank line.
  bool pendingText = (st == 4 && spState.dwCounted < spState.dwLength) || st == 5 || st == 6;
  bool block = st >= 12 && st <= 19;

  // A separator inside text that is still pending, followed by a complete header:
  // the text ended early, the separator and header start the next message.
  if (lpReader->fSepPending) {
    // The flag holds for one line: a separator counts only when the header follows directly.
    // Otherwise it was ordinary text and has already been stored as such.
    lpReader->fSepPending = false;
    SPSEPHEADER h;
    if ((pendingText || block) && SpParseSeparatorHeader(line, &h)) {
      if (block) {
        SpWarn("The %s block ends without its end marker", kBlockNames[st]);
        spState.dwTextLength = 0;
      } else {
        // Takes the separator off again, which was appended as text one line earlier. With the
        // mark at 200, a rule of ten signs had brought the length to 212.
        spState.dwTextLength = lpReader->dwSepMark;
        spState.dwCounted = lpReader->dwSepCounted;
        if (spState.lpText) spState.lpText[spState.dwTextLength] = 0;
      }
      spState.wStyle = lpReader->wSepStyle;
      spState.wLineState = 1;
      StateHeaderLine(line);
      return;
    }
  }
  if ((pendingText || block) && (SpIsRun(line, len, '=', 26) || SpIsRun(line, len, '=', 10))) {
    // The rule is only remembered here and still goes to its handler as text, because just the
    // next line can tell whether a message starts.
    lpReader->fSepPending = true;
    lpReader->dwSepMark = spState.dwTextLength;
    lpReader->dwSepCounted = spState.dwCounted;
    lpReader->wSepStyle = len == 26 ? 0 : 2;
  }
  if ((pendingText && SpIsItemStart(line, len)) || (block && (SpIsItemStart(line, len) || SpIsBlockStart(line, len)))) {
    if (block) {
      // An unfinished block is dropped, while an unfinished message keeps its text and is flushed
      // by StateBetween.
      SpWarn("The %s block ends without its end marker", kBlockNames[st]);
      spState.dwTextLength = 0;
    }
    lpReader->fSepPending = false;
    spState.wLineState = 0;
    StateBetween(line, len);
    return;
  }

  switch (st) {
    case 0:
      StateBetween(line, len);
      break;
    case 4:
      // With a dwLength of 12, two lines of five characters count 6 each and complete the text.
      // The third line is then read as the start of something new.
      if (spState.dwCounted >= spState.dwLength)
        StateBetween(line, len);
      else
        StateText(line, len);
      break;
    case 1:
      StateHeaderLine(line);
      break;
    case 2:
      // A rule of ten dashes leads straight to the text. A "Comments." or "Comment to" line goes
      // through state 3, which uses up one more line. After "Comment to" the title is not taken
      // from the text.
      if (spState.wStyle == 2 && SpIsRun(line, len, '-', 10)) {
        spState.fTitleFromText = 1;
        spState.wLineState = 4;
      } else if (strcmp(line, "Comments.") == 0) {
        spState.fTitleFromText = 1;
        spState.wLineState = 3;
      } else if (SpStartsWith(line, "Comment to ")) {
        const char* p = line + 11;
        spState.dwCommentTo = SpNumber(p);
        spState.wLineState = 3;
      }
      break;
    case 3:
      spState.wLineState = 4;
      break;
    case 11:
      // Only the rule of 26 dashes ends this state. Lines before it that match none of the tests
      // are passed over.
      if (spState.wStyle == 0 && SpIsRun(line, len, '-', 26)) {
        spState.fTitleFromText = 1;
        spState.wLineState = 4;
      } else if (SpStartsWith(line, "There are more comments to ") ||
                 strcmp(line, "There are comments to this message.") == 0) {
        spState.fTitleFromText = 1;
      } else if (SpStartsWith(line, "This is a comment to message ")) {
        const char* p = line + 29;
        spState.dwCommentTo = SpNumber(p);
      }
      break;
    case 10:
    case 20:
      // Drops the "Comment to" lines and also the first line that is not one; the headers begin on
      // the line after that.
      if (!SpStartsWithI(line, "Comment to ")) spState.wLineState = st == 10 ? 5 : 6;
      break;
    case 5:
      StateHeaders(line, len, true);
      break;
    case 6:
      StateHeaders(line, len, false);
      break;
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
      StateBlock(line, len);
      break;
    case 17:
    case 18:
    case 19:
      StateConference(line, len);
      break;
    default:
      break;
  }
}

void Gauge(WORD percent) {
  // The callback runs only when the percentage changes, not for each line read.
  if (percent == lpReader->wGauge) return;
  lpReader->wGauge = percent;
  if (SessionHost.lpfnScratchpadGauge) SessionHost.lpfnScratchpadGauge(percent);
}

// The name last used is offered first, and Usenet files have a key of their own. Without a dialog
// callback the stored name is taken as it is, and an empty one means failure.
bool AskName(HWND parent, WORD fUsenet, char* name, size_t cb) {
  const char* key = fUsenet ? "usenetscratchpad" : "scratchpad";
  GetPrivateProfileString("Settings", key, "", name, (int)cb, szIniFile);
  if (!SessionHost.lpfnAskScratchpadName) return name[0] != 0;
  if (!SessionHost.lpfnAskScratchpadName(parent, fUsenet, name, cb)) return false;
  WritePrivateProfileString("Settings", key, name, szIniFile);
  return true;
}

void EnableFrame(BOOL fEnable) {
  if (hwndFrame) EnableWindow(hwndFrame, fEnable);
}

}  // namespace

// TRUE means that the file was read without a stop or a store error and that the database was
// saved. The sweeper is stopped at the start, so each way out has to start it again.
BOOL ReadScratchpad(HWND hwndParent, LPCSTR lpszFile, WORD fUsenet) {
  spState.hLastTopic = nullptr;
  if (SessionHost.lpfnStopSweeper) SessionHost.lpfnStopSweeper();
  char name[PATH_MAX_DOS];
  name[0] = 0;
  if (lpszFile && *lpszFile) {
    snprintf(name, sizeof name, "%s", lpszFile);
  } else if (!AskName(hwndParent, fUsenet, name, sizeof name)) {
    if (SessionHost.lpfnStartSweeper) SessionHost.lpfnStartSweeper();
    return FALSE;
  }
  UncompressDownload(name);
  HFILE h;
  for (;;) {
    h = _lopen(name, OF_READ);
    if (h != HFILE_ERROR) break;
    char msg[PATH_MAX_DOS + 40];
    FormatText(msg, sizeof msg, "Cannot open '%s'", name);
    // Retry tries the same name again, for instance after the file was closed elsewhere. Any other
    // answer leads to the name dialog. Automatic mode shows neither and gives up.
    if (!fAutoMode && ShowMessageBox(hwndParent, 434, msg, MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY) continue;
    if (fAutoMode || !SessionHost.lpfnAskScratchpadName || !AskName(hwndParent, fUsenet, name, sizeof name)) {
      if (SessionHost.lpfnStartSweeper) SessionHost.lpfnStartSweeper();
      return FALSE;
    }
    // The newly chosen file may be an archive too and must be unpacked before the next attempt to
    // open it.
    UncompressDownload(name);
  }

  // Messages are pumped during the read, so the frame is disabled to keep its commands from being
  // used meanwhile.
  EnableFrame(FALSE);
  if (SessionHost.lpfnScratchpadStatus) SessionHost.lpfnScratchpadStatus(TRUE);
  spState.fStopRequested = 0;
  SPREADER reader;
  lpReader = &reader;
  // The size is found by seeking to the end, and the second seek goes back for the reading. A
  // failed seek gives size 0, which leaves the gauge at rest and avoids a division by zero.
  LONG size = _llseek(h, 0, 2);
  _llseek(h, 0, 0);
  reader.hFile = h;
  reader.dwSize = size > 0 ? (DWORD)size : 0;
  spState.lpText = static_cast<char*>(AllocGlobalMem(TEXT_START));
  if (!spState.lpText) {
    _lclose(h);
    if (SessionHost.lpfnScratchpadStatus) SessionHost.lpfnScratchpadStatus(FALSE);
    EnableFrame(TRUE);
    ShowMessageBox(0, 420, "Out of memory", MB_OK | MB_ICONEXCLAMATION);
    lpReader = nullptr;
    if (SessionHost.lpfnStartSweeper) SessionHost.lpfnStartSweeper();
    return FALSE;
  }
  reader.buf.resize(0x10000);
  spState.dwCapacity = TEXT_START;
  // spState outlives the read, so whatever an earlier file left in it is cleared before the first
  // line.
  spState.wLineState = 0;
  spState.wStyle = 1;
  spState.fTitleFromText = 0;
  spState.wStoreError = 0;
  spState.wLabelMode = 4;
  DropJoinedFlags();
  ClearCounters();
  ResetItem();
  spState.szConference[0] = spState.szTopic[0] = 0;
  spState.dwNumber = 0;
  Gauge(0);

  DWORD lines = 0;
  while (!spState.fStopRequested && !spState.wStoreError) {
    if (!NextLine()) break;
    // Worked out in floating point, because dwPos * 100 would overflow a DWORD in files above
    // about 42 MB.
    if (reader.dwSize) Gauge((WORD)((double)reader.dwPos * (100.0 / reader.dwSize)));
    // The pump is cheap but not free: every few lines keeps the screen live.
    if ((++lines & 15) == 0) {
      // A false result ends the loop like the end of the file: what was read so far is still
      // flushed and saved.
      if (!PumpMessage(0)) break;
    }
    if (SessionHost.lpfnScratchpadPoll) SessionHost.lpfnScratchpadPoll();
    // Stop may have come during the pump or the poll, so it is tested again before the line is
    // handled.
    if (spState.fStopRequested) break;
    HandleLine(reader.line.c_str(), reader.line.size());
  }

  if (!spState.fStopRequested && !spState.wStoreError) {
    Gauge(100);
    // No later header comes to flush the last message, so it is done here, even when its text is
    // shorter than announced. A block still open is reported, and its text is dropped below.
    if (spState.dwTextLength) {
      if (spState.wLabelMode == 4 && (spState.wLineState == 4 || spState.wLineState == 5 || spState.wLineState == 6)) {
        SpFlush();
      } else if (spState.wLineState >= 12 && spState.wLineState <= 16) {
        SpWarn("The %s block ends without its end marker", kBlockNames[spState.wLineState]);
      }
    }
  }
  spState.dwTextLength = 0;
  // Comes after the last flush, when the file's messages have been handed over. It also runs after
  // a stop, but not after a store error.
  if (!spState.wStoreError) SpStoreDeferred();
  spState.wLineState = 0;

  EnableFrame(TRUE);
  if (SessionHost.lpfnScratchpadStatus) SessionHost.lpfnScratchpadStatus(FALSE);
  hwndStatusDlg = 0;
  BroadcastToMdiChildren(WM_SETVIEWMODE, 0, 0);
  if (hwndFrame) SendMessage(hwndFrame, WM_UPDATEUNREAD, 0, 0);
  _lclose(h);
  FreeGlobalMem(spState.lpText);
  spState.lpText = nullptr;
  spState.dwCapacity = 0;
  lpReader = nullptr;
  if (SessionHost.lpfnStartSweeper) SessionHost.lpfnStartSweeper();

  // After a store error there is no save: what was stored before it still goes to
  // its files now.
  if (spState.wStoreError) FlushTopicWrites();
  // Runs after a stop as well, so the messages stored before it are kept. A failed save counts as
  // a store error and makes the result FALSE.
  if (!spState.wStoreError && !SaveDatabase()) {
    WriteErrorBox(hwndFrame);
    spState.wStoreError = 1;
  }
  if (spState.fStopRequested) {
    const char* t = LoadText(7645);
    ShowMessageBox(hwndParent, 435, *t ? t : "Interrupted by user.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (spState.wStoreError) {
    const char* t = LoadText(7643);
    ShowMessageBox(hwndParent, 431,
                   *t ? t
                      : "Uncorrected errors found while reading scratchpad. Some messages may be lost.\n\n"
                        "Correct the error and repeat the command.",
                   MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  return TRUE;
}

// Tries the four names in turn. A missing file is no failure, so with none of them present the
// result is TRUE. A file that could not be read stays in place for the next call, and the others
// are still tried.
BOOL ReadDownloadedScratchpads(HWND hwndParent) {
  static const struct {
    const char* name;
    WORD fUsenet;
  } kFiles[] = {{"scratchp.rcv", 0}, {"scratchp.dat", 0}, {"usenet.dat", 1}, {"usenet.rcv", 1}};
  BOOL all = TRUE;
  for (const auto& f : kFiles) {
    OFSTRUCT of;
    // OF_EXIST tests for the file and closes it again, so there is no handle to free.
    if (OpenFile(f.name, &of, OF_EXIST) == HFILE_ERROR) continue;
    UncompressDownload(f.name);
    if (!ReadScratchpad(hwndParent, f.name, f.fUsenet)) {
      all = FALSE;
      continue;
    }
    if (BackupFile(f.name)) continue;
    // The file must not be read again next time, nor be lost: it stays as stem.BAK.
    char stem[9], bak[16];
    // At most eight characters are copied, which with the closing zero fills stem exactly:
    // "usenet.dat" gives "usenet" and then "usenet.BAK".
    size_t n = 0;
    while (n < 8 && f.name[n] && f.name[n] != '.') {
      stem[n] = f.name[n];
      ++n;
    }
    stem[n] = 0;
    snprintf(bak, sizeof bak, "%s.BAK", stem);
    if (!fAutoMode) {
      const char* fmt = LoadText(7550);
      if (!*fmt)
        fmt =
            "File %s could not be archived. Check that the archive directory exists and that you have write "
            "permission for the directory.\n\nTivor will preserve the original %s file in %s.";
      char msg[400];
      FormatText(msg, sizeof msg, fmt, f.name, f.name, bak);
      ShowMessageBox(hwndParent, 549, msg, MB_OK | MB_ICONEXCLAMATION);
    }
    // A rename does not replace an existing file under DOS, so an older .BAK has to go first.
    DosRemove(bak);
    DosRename(f.name, bak);
  }
  return all;
}
