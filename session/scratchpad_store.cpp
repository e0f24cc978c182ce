// Storing the reader's pending items into the message base.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "msgbase/alloc.h"
#include "msgbase/dates.h"
#include "msgbase/eventlog.h"
#include "msgbase/mailthread.h"
#include "msgbase/msgbase.h"
#include "msgbase/records.h"
#include "msgbase/texts.h"
#include "session/scratchpad_internal.h"
#include "session/scratchpad_parse.h"
#include "msgbase/delete.h"
#include "msgbase/outbasket.h"

// ---------------------------------------------------------------- conferences

HCONF SpFindConference(LPCSTR name) {
  // An exact open comes first; the walk over the loaded list, which ignores case, is made just for
  // mail and Usenet names. Nothing is created here, so callers can use it to ask whether a
  // conference exists; null means it does not.
  HCONF c = OPENCONFERENCE(name);
  if (c) return c;
  if (SpIsMailName(name) || SpIsUsenetName(name))
    for (c = lpFirstConf; c; c = c->lpNext)
      if (lstrcmpi(c->rec.szName, name) == 0) return c;
  return nullptr;
}
HCONF SpOpenOrCreateConference(LPCSTR name) {
  if (!*name) return nullptr;
  HCONF c = SpFindConference(name);
  if (c) return c;
  // Spellings that count as mail or Usenet are created under one fixed name, so variants of the
  // name don't become separate conferences.
  if (SpIsMailName(name)) return CREATECONFERENCE("Mail");
  if (SpIsUsenetName(name)) return CREATECONFERENCE("UseNet");
  return CREATECONFERENCE(name);
}
HTOPIC SpOpenOrCreateTopic(HCONF c, LPCSTR name) {
  // A null conference passes straight through as a null topic, so the two open-or-create calls can
  // be chained and StoreMessage needs to test the topic alone.
  if (!c || !*name) return nullptr;
  HTOPIC t = OPENTOPIC(c, name);
  return t ? t : CREATETOPIC(c, name);
}

void SpWarn(LPCSTR format, LPCSTR name) {
  char text[320];
  // The format has to hold exactly one %s, for the name. Text beyond 319 characters is cut.
  snprintf(text, sizeof text, format, name);
  ADDEVENTLOGITEM(LOG_WARNING | LOG_COMMS, text);
}

namespace {

HMSG FindByNumber(HTOPIC t, DWORD n) {
  for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum)
    if (m->rec.dwNumber == n) return m;
  return nullptr;
}
// Compares the service's number, not the base's own. A topic whose messages can't be loaded counts
// as not having the number, which makes ParentMissing hold the reply back.
bool HasServiceNumber(HTOPIC t, DWORD n) {
  if (!LoadTopicMsgs(t, TRUE)) return false;
  for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum)
    if (m->rec.dwOrigNumber == n) return true;
  return false;
}

// The number a reply refers to, from a Message-Id: in mail the service's number of
// the message found (the base maps it to its own), elsewhere the message's number.
DWORD LookupMessageId(const char* id) {
  HCONF c = SpFindConference(spState.szConference);
  HTOPIC t = c ? OPENTOPIC(c, spState.szTopic) : nullptr;
  if (!t) return 0;
  DWORD n = FindMsgByMessageId(t, id);
  if (!n || !IsMailConference(c)) return n;
  HMSG m = FindByNumber(t, n);
  // A mail found without a service number gives 0, the same as nothing found, so SpFlush leaves
  // its comment-to alone.
  return m && m->rec.dwOrigNumber ? m->rec.dwOrigNumber : 0;
}

// ---------------------------------------------------------------- storing

// A message of the topic with this author, date, time and text: an item without a
// number or Message-Id that an earlier read stored already.
bool HasSameMessage(HTOPIC t, const char* author, const DATEREC& date, const TIMEREC& time, const char* text,
                    DWORD length) {
  if (!LoadTopicMsgs(t, TRUE)) return false;
  bool dated = SpHasDate(date);
  // Stored dates are packed words, so the item's date is packed once and compared in that form. An
  // undated item skips the date test and matches on author and text alone.
  WORD wDate = dated ? PackDate(&date) : 0, wTime = dated ? PackTime(&time) : 0;
  for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum) {
    // The length is compared before the text is fetched, which spares loading most texts and makes
    // the memcmp below stay within both buffers.
    if (GETMSGTEXTLENGTH(m) != length || strcmp(m->rec.szAuthor, author) != 0) continue;
    if (dated && (m->rec.wDate != wDate || m->rec.wTime != wTime)) continue;
    LPSTR stored = GETMSGTEXT(m);
    if (!stored) continue;
    bool same = memcmp(stored, text, length) == 0;
    FREEMSGTEXTBUFFER(stored);
    if (same) return true;
  }
  return false;
}

// Whether a stored mail names the service's message n as its parent: an In-Reply-To
// of "memo.n" among its headers or on the first line after them, where the reader
// took it from. A comment-to alone may be a local number whose message was deleted.
BOOL AwaitsParent(HMSG m, DWORD n) {
  // Passed to AdoptMailReplies as its test for each candidate. The text is copied and its buffer
  // freed at once, so the scan can stop anywhere without a leak.
  LPSTR text = GETMSGTEXT(m);
  if (!text) return FALSE;
  std::string all(text, GETMSGTEXTLENGTH(m));
  FREEMSGTEXTBUFFER(text);
  bool inBody = false, found = false;
  for (size_t at = 0; at < all.size() && !found;) {
    size_t end = all.find_first_of("\r\n", at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    // CR LF counts as one line end, a lone CR or LF also as one. With "Subject:
    // x\r\n\r\nIn-Reply-To: <memo.12>" the scan goes from 0 to 12 and then, after the empty line,
    // to 14, the first body line.
    at = end < all.size() && all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n' ? end + 2 : end + 1;
    const char* p = inBody ? line.c_str() : SpSkipBlanks(line.c_str());
    const char* colon = strchr(p, ':');
    // 11 is the length of "In-Reply-To"; the test makes sure the colon follows directly, so a
    // longer header name starting the same way is refused.
    if (colon && (size_t)(colon - p) == 11 && SpStartsWithI(p, "In-Reply-To")) {
      const char* v = SpSkipBlanks(colon + 1);
      if (*v == '<') ++v;
      DWORD memo;
      if (SpMemoNumber(v, &memo)) found = memo == n;
    }
    // The first body line has now been looked at, and the rest of the text is not searched: a
    // quoted header further down must not count.
    if (inBody) break;
    if (!*p) inBody = true;
  }
  return found;
}

int StoreMessage(const char* conf, const char* topicName, DWORD number, DWORD commentTo, const char* title,
                 const char* author, const char* id, const DATEREC& date, const TIMEREC& time, WORD flags, WORD binmail,
                 const char* text, DWORD length) {
  HCONF c = SpOpenOrCreateConference(conf);
  HTOPIC t = SpOpenOrCreateTopic(c, *topicName ? topicName : "unknown");
  // A conference or topic that could not be had, also because of an empty conference name, is
  // reported as lack of memory.
  if (!t) return CM_NOMEMORY;
  if (flags) SETTOPICFLAGS(t, flags, TRUE);
  // Keeps the messages of one topic loaded at a time: moving to another topic unloads the previous
  // one.
  if (spState.hLastTopic && spState.hLastTopic != t) UnloadTopicMsgs(spState.hLastTopic);
  spState.hLastTopic = t;
  // The same article or mail read again (no number to replace it by) is not stored twice.
  if (number == SP_NEXT_LOCAL &&
      (*id ? FindMsgByMessageId(t, id) != 0 : HasSameMessage(t, author, date, time, text, length)))
    return CM_OK;
  // The duplicate test above returns before the lock is taken; from here on each path reaches
  // ReleaseTopicLock, also when CREATEMSG fails.
  LOCKTOPIC(t);
  HMSG m = nullptr;
  bool dated = SpHasDate(date);
  int r = CREATEMSG(t, &m, number, commentTo, title, author, id, dated ? &date : nullptr, dated ? &time : nullptr, text,
                    length);
  if (r == CM_OK && m) {
    if (IsOwnAddress(author)) MARKMSGPRIORITY(m, 1);
    if (binmail) GetSetMsgBinmail(m, 1);
    // Replies stored by an earlier read, before this parent came.
    if (number != SP_NEXT_LOCAL && IsMailConference(c)) AdoptMailReplies(m, AwaitsParent);
  }
  ReleaseTopicLock(t);
  return r;
}

// Retries as the user asks; 0 stored, else the final failure.
int StoreWithRetry(const char* conf, const char* topic, DWORD number, DWORD commentTo, const char* title,
                   const char* author, const char* id, const DATEREC& date, const TIMEREC& time, WORD flags,
                   WORD binmail, const char* text, DWORD length) {
  // Each round runs StoreMessage from the start. A duplicate comes back as CM_OK and so counts as
  // stored.
  for (;;) {
    int r = StoreMessage(conf, topic, number, commentTo, title, author, id, date, time, flags, binmail, text, length);
    if (r == CM_OK) return 0;
    // Unattended, nobody can correct the cause: no retry.
    bool retry = false;
    if (r == CM_NOMEMORY) {
      // fAutoMode is tested first, so the box isn't even shown when unattended.
      retry = !fAutoMode && OutOfMemoryBox(hwndFrame);
    } else if (r == CM_NOTEXTFILE) {
      char file[16] = "";
      // StoreMessage returns just a code, so the topic is looked up again for its file name, with
      // the same "unknown" fallback and without creating anything.
      HCONF c = SpFindConference(conf);
      HTOPIC t = c ? OPENTOPIC(c, *topic ? topic : "unknown") : nullptr;
      if (t) GetTopicFileName(t, file);
      char name[24];
      snprintf(name, sizeof name, "%s.TXT", file);
      for (char* p = name; *p; ++p) *p = (char)toupper((unsigned char)*p);
      const char* fmt = LoadText(7646);
      if (!*fmt) fmt = "Tivor cannot create or open the file '%s'.";
      char msg[200];
      FormatText(msg, sizeof msg, fmt, name);
      retry = !fAutoMode && ShowMessageBox(0, 439, msg, MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY;
    } else {
      // Any other failure is taken as a write error: the user is told and no retry is offered.
      WriteErrorBox(hwndFrame);
    }
    if (!retry) return r;
  }
}

// Concerns mail replies alone. A topic that doesn't exist yet can't hold the parent, so that
// counts as missing too.
bool ParentMissing() {
  if (!SpIsMailName(spState.szConference) || !spState.dwCommentTo) return false;
  HCONF c = SpFindConference("Mail");
  HTOPIC t = c ? OPENTOPIC(c, spState.szTopic) : nullptr;
  return !t || !HasServiceNumber(t, spState.dwCommentTo);
}

}  // namespace

BOOL SpFlush() {
  // The text length marks a pending item: zero means there is nothing to store, and a second call
  // after a flush does nothing.
  if (!spState.dwTextLength) return TRUE;
  if (spState.fStopRequested) {
    // After a stop request the item is dropped, yet the caller is told all went well.
    spState.dwTextLength = 0;
    return TRUE;
  }
  // The last id found wins.
  for (const auto& id : lpReader->refs) {
    DWORD found = LookupMessageId(id.c_str());
    if (found) spState.dwCommentTo = found;
  }
  lpReader->refs.clear();
  int r = 0;
  if (ParentMissing()) {
    // Held back until SpStoreDeferred. The strings are copied because spState is filled again by
    // the next item. The values are matched by position, so their order has to follow the fields
    // of SPDEFERRED.
    SPDEFERRED d{spState.szConference, spState.szTopic,     spState.szTitle,
                 spState.szAuthor,     spState.szMessageId, std::string(spState.lpText, spState.dwTextLength),
                 spState.dwNumber,     spState.dwCommentTo, spState.date,
                 spState.time,         spState.wTopicFlags, spState.fBinmail};
    lpReader->deferred.push_back(std::move(d));
  } else {
    r = StoreWithRetry(spState.szConference, spState.szTopic, spState.dwNumber, spState.dwCommentTo, spState.szTitle,
                       spState.szAuthor, spState.szMessageId, spState.date, spState.time, spState.wTopicFlags,
                       spState.fBinmail, spState.lpText, spState.dwTextLength);
  }
  // Cleared on failure as well, so a failed item is not stored again by the next flush; the code
  // stays in wStoreError.
  spState.dwTextLength = 0;
  spState.fBinmail = 0;
  if (r) {
    spState.wStoreError = (WORD)r;
    return FALSE;
  }
  spState.wTopicFlags = 0;
  return TRUE;
}

// Stores one held item per round, parents before replies where possible, and stops at the first
// store error.
void SpStoreDeferred() {
  auto& list = lpReader->deferred;
  while (!list.empty() && !spState.wStoreError) {
    size_t pick = list.size();
    // Takes the first item whose parent is stored by now. If A answers 12 and B is number 12
    // answering a stored 11, the first round picks B and the next one A, which is why the search
    // starts from the front each time.
    for (size_t i = 0; i < list.size() && pick == list.size(); ++i) {
      HCONF c = SpFindConference("Mail");
      HTOPIC t = c ? OPENTOPIC(c, list[i].topic.c_str()) : nullptr;
      if (t && HasServiceNumber(t, list[i].dwCommentTo)) pick = i;
    }
    // No parent has arrived for any of them: the oldest is stored without one. As each round
    // removes an item, the loop ends even if two items name each other as parent.
    if (pick == list.size()) pick = 0;
    SPDEFERRED d = std::move(list[pick]);
    list.erase(list.begin() + (long)pick);
    int r =
        StoreWithRetry(d.conf.c_str(), d.topic.c_str(), d.dwNumber, d.dwCommentTo, d.title.c_str(), d.author.c_str(),
                       d.id.c_str(), d.date, d.time, d.wTopicFlags, d.fBinmail, d.text.data(), (DWORD)d.text.size());
    if (r) spState.wStoreError = (WORD)r;
  }
}
