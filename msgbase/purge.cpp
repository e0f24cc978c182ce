// Purge and text compaction.
#include "purge.h"

#include "alloc.h"
#include "dates.h"
#include "delete.h"
#include "eventlog.h"
#include "files.h"
#include "outbasket.h"
#include "texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Raised by the first failed write and lowered at the start of PurgeTopic, so a full disk gives
// one box for a topic's purge, not one for each block.
BOOL fWriteErrorShown;
BOOL fPurgeStop;

namespace {

constexpr DWORD kIoChunk = 1u << 20;

// An eight-character base, the dot, a three-letter extension and the NUL take 13 of the 16 bytes;
// snprintf would cut a longer name.
void TopicFile(char (&out)[16], const char* base, const char* ext) { snprintf(out, sizeof out, "%s.%s", base, ext); }

void ShowWriteErrorOnce() {
  if (fWriteErrorShown) return;
  fWriteErrorShown = TRUE;
  WriteErrorBox(hwndFrame);
}

// A file written from the front in large pieces.
struct BlockWriter {
  HFILE h;
  std::vector<char> buf;
  DWORD dwWritten = 0;  // bytes handed to the file
  bool ok = true;
  explicit BlockWriter(HFILE hf) : h(hf) { buf.reserve(kIoChunk); }
  // The file offset the next byte put will get, counting what is still buffered. This holds only
  // because the file is written from offset 0. CompactLocked reads it just before copying a text
  // to learn that text's new offset.
  DWORD Pos() const { return dwWritten + (DWORD)buf.size(); }
  // Fills the buffer to exactly kIoChunk (1,048,576 bytes) before flushing. With 1,048,000 bytes
  // held, 1,000 new ones are split: 576 complete the block, which is written, and 424 start the
  // next. After a failed write the rest is dropped without a word, so callers must look at ok or
  // Finish.
  void Put(const void* p, DWORD n) {
    const char* s = static_cast<const char*>(p);
    while (ok && n) {
      DWORD room = kIoChunk - (DWORD)buf.size();
      DWORD k = n < room ? n : room;
      buf.insert(buf.end(), s, s + k);
      s += k;
      n -= k;
      if (buf.size() == kIoChunk) Flush();
    }
  }
  void Flush() {
    if (!ok || buf.empty()) return;
    if (!WriteAll(h, buf.data(), (DWORD)buf.size())) {
      ok = false;
      ShowWriteErrorOnce();
    }
    dwWritten += (DWORD)buf.size();
    buf.clear();
  }
  // Everything written and on the disk.
  bool Finish() {
    // The last partial block goes out first, then _commit makes the system put its own buffers on
    // the disk. It must run before the handle is closed, and before a rename or an index save
    // makes the file count.
    Flush();
    return ok && _commit(h) == 0;
  }
};

// Sequential reads of a file in large pieces; a range behind the window seeks back.
struct BlockReader {
  HFILE h;
  std::vector<char> buf;
  DWORD dwStart = 0, dwEnd = 0;  // the window held in buf
  bool ok = true;
  explicit BlockReader(HFILE hf) : h(hf), buf(kIoChunk) {}
  bool Fill(DWORD at) {
    if (_llseek(h, (LONG)at, 0) != (LONG)at) return false;
    long got = ReadAll(h, buf.data(), kIoChunk);
    // Nothing read counts as a failure too; otherwise CopyTo would ask for the same offset for
    // ever when the file ends early.
    if (got <= 0) return false;
    dwStart = at;
    dwEnd = at + (DWORD)got;
    return true;
  }
  // Copies [off, off+len) to the writer.
  bool CopyTo(BlockWriter& w, DWORD off, DWORD len) {
    // The window starts as 0 to 0, so the first pass always fills it. A text of 1,000 bytes at
    // 1,048,000, with the first 1,048,576 bytes in the window, is copied as 576 bytes, then a
    // refill at 1,048,576, then 424.
    while (len) {
      if (off < dwStart || off >= dwEnd) {
        if (!Fill(off)) return false;
      }
      DWORD k = std::min(len, dwEnd - off);
      w.Put(buf.data() + (off - dwStart), k);
      // False stands for a failed read as well as a failed write; the caller tells them apart by
      // w.ok.
      if (!w.ok) return false;
      off += k;
      len -= k;
    }
    return true;
  }
};

// The .BAK's length before a purge, to take back what a purge that did not go
// through had appended.
LONG FileLengthOf(const char* name) {
  HFILE h = TVOPENFILE(name, FOLDER_DATA, OF_READ);
  if (h == HFILE_ERROR) return -1;
  LONG n = _llseek(h, 0, 2);
  _lclose(h);
  return n;
}

// A len of -1 (the file could not be opened before) or 0 deletes the file; a larger one shortens
// it. A backup of 5,000 bytes that has grown to 7,200 is cut to 5,000 again, and one that has not
// grown is left alone.
void CutBackTo(const char* name, LONG len) {
  LONG now = FileLengthOf(name);
  if (now < 0 || now <= (len < 0 ? 0 : len)) return;
  if (len <= 0) {
    TVDELETEFILE(name, FOLDER_DATA);
    return;
  }
  HFILE h = TVOPENFILE(name, FOLDER_DATA, OF_WRITE);
  if (h == HFILE_ERROR) return;
  _chsize(h, len);
  _lclose(h);
}

// Packed dates hold the year in the top bits, then month, then day, so they compare as plain
// numbers: 31 December 1995 is 8095 and 1 January 1996 is 8225. A message of the cutoff day itself
// is not older and stays.
bool Dated(HMSG m, WORD cutoff) { return m->rec.wDate < cutoff; }

// The messages of one thread: the root and the deeper messages after it.
std::vector<HMSG> ThreadOf(HMSG root) {
  std::vector<HMSG> v{root};
  for (HMSG p = root->lpNextThread; p && p->dwDepth; p = p->lpNextThread) v.push_back(p);
  return v;
}

// Collects the handles of the whole topic before anything is unlinked, so callers can remove
// messages without disturbing the walk. A thread ends where the next message of depth 0 begins.
std::vector<std::vector<HMSG>> Threads(HTOPIC t) {
  std::vector<std::vector<HMSG>> all;
  for (HMSG m = t->lpFirstThread; m;) {
    all.push_back(ThreadOf(m));
    HMSG last = all.back().back();
    m = last->lpNextThread;
  }
  return all;
}

// Backup first (with PO_BACKUP); false when the backup failed.
bool RemoveMsg(HMSG m, const PURGEOPTIONS* po, int* failures) {
  if ((po->wFlags & PO_BACKUP) && !BackupPurgedMsg(m)) {
    ++*failures;
    return false;
  }
  UnlinkMsg(m, FALSE, 0);
  return true;
}

// Without a callback the answer is to go on. The same progress record is reused for each message,
// so a callback must not keep the pointer for later.
bool Report(PURGEPROC cb, PURGEPROGRESS* pp, HMSG m) {
  if (!cb) return true;
  pp->hMsg = m;
  pp->dwNumber = m ? m->rec.dwNumber : 0;
  return cb(PP_MESSAGE, pp) != 0;
}

struct RewriteCtx {
  PURGEPROC cb;
  PURGEPROGRESS* pp;
};

// Gives Report the RECORDPROC form, so that RewriteTopicThd can pass each record to the purge's
// callback; the context carries the callback and its progress record.
BOOL RewriteReport(HMSG m, LPVOID ctx) {
  auto* c = static_cast<RewriteCtx*>(ctx);
  return Report(c->cb, c->pp, m);
}

// A topic that may be written from: loaded, or one that has never had a .THD.
bool LoadForWriting(HTOPIC t, const char* what) {
  if (LoadTopicMsgs(t, TRUE)) return true;
  // A missing file means an empty topic only if the index counts no messages for it. With a count
  // above 0 the messages are unreadable, not absent, and writing from the empty list would replace
  // them with nothing.
  if (nLastLoadFailure == LF_NOFILE && t->rec.dwMsgs == 0) {
    AcceptEmptyTopic(t);
    return true;
  }
  char text[256];
  snprintf(text, sizeof text, "%s skipped: %s/%s could not be read", what, t->hConf->rec.szName, t->rec.szName);
  ADDEVENTLOGITEM(LOG_ERROR | LOG_MAINTENANCE, text);
  return false;
}

}  // namespace

BOOL WriteTextChecked(HFILE h, LPCSTR s) { return WriteBlockChecked(h, s, (DWORD)strlen(s)); }

BOOL WriteBlockChecked(HFILE h, const char _huge* p, DWORD n) {
  if (WriteAll(h, p, n)) return TRUE;
  ShowWriteErrorOnce();
  return FALSE;
}

BOOL WriteMsgAsText(HFILE h, HMSG m) {
  static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  HTOPIC t = m->hTopic;
  LPSTR text = GETMSGTEXT(m);
  // Carriage returns are left out of the count: "ab" followed by CR LF counts as 3.
  DWORD chars = 0;
  if (text)
    for (const char* p = text; *p; ++p) chars += *p != '\r';
  WORD d = m->rec.wDate, tm = m->rec.wTime;
  int month = (d >> 5) & 15;
  char line[512];
  snprintf(line, sizeof line, "%s/%s #%lu, from %s, %lu chars, %s %d %d:%d %d\r\n", t->hConf->rec.szName, t->rec.szName,
           (unsigned long)m->rec.dwNumber, m->rec.szAuthor, (unsigned long)chars,
           month >= 1 && month <= 12 ? months[month - 1] : "???", d & 31, tm >> 11, (tm >> 5) & 63, (d >> 9) + 80);
  bool ok = WriteTextChecked(h, "==========\r\n") && WriteTextChecked(h, line);
  if (ok && m->rec.dwCommentTo) {
    snprintf(line, sizeof line, "Comment to %lu.\r\n", (unsigned long)m->rec.dwCommentTo);
    ok = WriteTextChecked(h, line);
  }
  ok = ok && WriteTextChecked(h, "----------\r\n");
  // A text that cannot be fetched is replaced by the marker line and the entry still counts as
  // written; only a failed write makes the result 0.
  if (ok)
    ok = text ? WriteTextChecked(h, text) : WriteTextChecked(h, "*** ERROR : Message could not be retrieved ***\n");
  ok = ok && WriteTextChecked(h, "\r\n");
  if (text) FREEMSGTEXTBUFFER(text);
  return ok;
}

BOOL BackupPurgedMsg(HMSG m) {
  char name[16];
  TopicFile(name, m->hTopic->rec.szFileName, "BAK");
  HFILE h = TVOPENFILE(name, FOLDER_DATA, OF_WRITE);
  // The file is created only when it does not exist. After any other open failure, such as a
  // sharing conflict, creating it could wipe the earlier backups.
  if (h == HFILE_ERROR && PlatformDosError() == DOSERR_FILE_NOT_FOUND) h = TVCREATEFILE(name, FOLDER_DATA, 0);
  if (h == HFILE_ERROR) {
    AddEventLogLine(LOG_ERROR | LOG_DATABASE, "File create failure: %s", name);
    return FALSE;
  }
  bool ok = _llseek(h, 0, 2) >= 0 && WriteMsgAsText(h, m);
  // The close comes first in the expression so that it runs even after a failed write, and its own
  // failure counts as a failed backup.
  ok = _lclose(h) != HFILE_ERROR && ok;
  return ok;
}

// Keeps the record as a placeholder so that the remaining comments keep their place in the thread.
// A text length of 0 makes the next compaction leave the text behind, and clearing MA_DELETED
// keeps later purges from treating the stub as a deleted message again.
void MakePurgeStub(HMSG m) {
  m->rec.dwTextLength = 0;
  m->rec.wAttr = (WORD)((m->rec.wAttr & ~MA_DELETED) | MA_PURGED);
  LPCSTR title = LoadText(8132);
  CopyField(m->rec.szTitle, sizeof m->rec.szTitle, title[0] ? title : "*** Deleted by Tivor Purge ***");
  m->hTopic->rec.wFlags |= TF_MODIFIED;
}

int PurgeDeletedMsgs(HTOPIC t, const PURGEOPTIONS* po, PURGEPROC cb, PURGEPROGRESS* pp) {
  int failures = 0;
  for (auto& thread : Threads(t)) {
    size_t comments = thread.size() - 1, deletedComments = 0;
    bool any = false;
    for (size_t i = 0; i < thread.size(); ++i) {
      bool del = (thread[i]->rec.wAttr & MA_DELETED) != 0;
      any = any || del;
      if (i && del) ++deletedComments;
    }
    if (!any) continue;
    // Deleted messages are unlinked only when every comment of the thread is deleted; otherwise
    // they become stubs. With a root and three comments, three deleted comments are taken out, and
    // the root too if it is deleted. With two deleted, those two become stubs. A deleted root
    // without comments has 0 of 0 and goes.
    bool remove = deletedComments == comments;
    for (HMSG m : thread) {
      if (!(m->rec.wAttr & MA_DELETED)) continue;
      if (pp && !Report(cb, pp, m)) return -1;
      // A failed backup leaves this message and the rest of its thread as they are, counts once,
      // and the next thread is tried.
      if ((po->wFlags & PO_BACKUP) && !BackupPurgedMsg(m)) {
        ++failures;
        break;
      }
      if (remove)
        UnlinkMsg(m, FALSE, 0);
      else
        MakePurgeStub(m);
    }
  }
  fDatabaseDirty = TRUE;
  return failures;
}

int RewriteTopicThd(HTOPIC t, RECORDPROC each, LPVOID ctx) {
  char wrk[16], thd[16];
  TopicFile(wrk, t->rec.szFileName, "WRK");
  TopicFile(thd, t->rec.szFileName, "THD");
  CloseThdFile();
  HFILE h = TVCREATEFILE(wrk, FOLDER_DATA, 0);
  if (h == HFILE_ERROR) {
    AddEventLogLine(LOG_ERROR | LOG_DATABASE, "File create failure: %s", wrk);
    return 1;
  }
  BlockWriter w(h);
  int result = 0;
  BYTE rec[THDREC_SIZE];
  DWORD slot = 0;
  // The slot is the record's byte offset in the new file: 0, THDREC_SIZE, twice THDREC_SIZE and so
  // on. It goes into the copy r, not the node, because the old file and its positions stay valid
  // until the replacement has succeeded.
  for (HMSG m = t->lpFirstMsg; m && w.ok; m = m->lpNextNum, slot += THDREC_SIZE) {
    if (each && !each(m, ctx)) {
      result = 2;
      break;
    }
    THDREC r = m->rec;
    r.dwThdPos = slot;
    WriteThdRec(rec, &r);
    w.Put(rec, sizeof rec);
  }
  bool ok = result == 0 && w.Finish();
  // The handle is closed on every path, since the file is renamed or deleted next.
  ok = _lclose(h) != HFILE_ERROR && ok;
  char pw[PATH_MAX_DOS], pt[PATH_MAX_DOS];
  if (ok)
    ok = GetTopicPath(t, "WRK", pw, sizeof pw) && GetTopicPath(t, "THD", pt, sizeof pt) && ReplaceFileSafely(pw, pt);
  if (!ok) {
    // The old .THD stays, and the slot positions in memory with it.
    TVDELETEFILE(wrk, FOLDER_DATA);
    // A stop by the callback (2) is the user's choice and is not logged as an error.
    if (result == 0) {
      AddEventLogLine(LOG_ERROR | LOG_DATABASE, "Database write failure: %s", thd);
      result = 1;
    }
    return result;
  }
  slot = 0;
  for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum, slot += THDREC_SIZE) m->rec.dwThdPos = slot;
  return 0;
}

// Runs one of three modes, tested in this order: deleted only, newest N, older than N days.
// Removals happen in memory, RewriteTopicThd makes them real, and unloading the topic throws away
// whatever did not reach the file.
int PurgeTopic(HTOPIC t, PURGEPROC cb) {
  if (!t) return 1;
  CloseThdFile();
  fWriteErrorShown = FALSE;
  PURGEOPTIONS po = t->rec.po;
  // Leaves before anything is loaded, so a disabled topic is not compacted either, even with
  // PO_COMPACT set.
  if (po.wFlags & PO_DISABLED) {
    fDatabaseDirty = TRUE;
    return 0;
  }
  if (!LoadForWriting(t, "Purge")) return 1;
  PURGEPROGRESS pp{t->hConf, t, nullptr, 0};
  LOCKTOPIC(t);
  // The way out for every stop. After removals the topic has to be unloaded (TRUE), so that the
  // next load reads the untouched .THD; before them there is nothing to discard.
  auto stop = [&](bool unload) {
    ReleaseTopicLock(t);
    if (unload) UnloadTopicMsgs(t);
    return 1;
  };
  if (cb && !cb(PP_TOPIC, &pp)) return stop(false);

  char bak[16];
  TopicFile(bak, t->rec.szFileName, "BAK");
  // Must be taken before the first message is backed up, because every later CutBackTo returns to
  // this length.
  LONG bakBefore = FileLengthOf(bak);
  int failures = 0;
  bool rewrite = true;
  if (po.wFlags & PO_DELETEDONLY) {
    // The work file must be possible before anything is taken out.
    char wrk[16];
    TopicFile(wrk, t->rec.szFileName, "WRK");
    HFILE h = TVCREATEFILE(wrk, FOLDER_DATA, 0);
    if (h == HFILE_ERROR) {
      AddEventLogLine(LOG_ERROR | LOG_DATABASE, "File create failure: %s", wrk);
      ++failures;
      rewrite = false;
    } else {
      // Only the proof that the file can be created was wanted; RewriteTopicThd creates the same
      // name again and needs it closed.
      _lclose(h);
      int r = PurgeDeletedMsgs(t, &po, cb, &pp);
      if (r < 0) {
        CutBackTo(bak, bakBefore);
        return stop(true);
      }
      failures += r;
    }
  } else if (po.wFlags & PO_MAXMSGS) {
    int deleted = PurgeDeletedMsgs(t, &po, cb, &pp);
    if (deleted < 0) {
      CutBackTo(bak, bakBefore);
      return stop(true);
    }
    failures += deleted;
    // The cut: wMaxMsgs places from the end, moved back to its thread's root.
    HMSG cut = t->lpLastThread;
    // With a limit of 3 and the order A, A1, B, B1, B2, C the walk starts at C and takes two steps
    // to B1; the climb to depth 0 then gives B. A and A1 are older, and four messages remain,
    // since the thread of B is not split.
    for (WORD i = 1; cut && i < po.wMaxMsgs; ++i) cut = cut->lpPrevThread;
    // A limit of 0 leaves no cut, so every message counts as older. A topic with fewer messages
    // than the limit runs off the front instead, and its cut becomes the first message, so nothing
    // is older.
    if (po.wMaxMsgs == 0)
      cut = nullptr;
    else if (!cut)
      cut = t->lpFirstThread;
    while (cut && cut->dwDepth) cut = cut->lpPrevThread;
    // Listed first, because unlinking changes the chain this loop follows.
    std::vector<HMSG> older;
    for (HMSG m = t->lpFirstThread; m && m != cut; m = m->lpNextThread) older.push_back(m);
    for (HMSG m : older) {
      if (m->rec.wAttr & MA_KEEP) continue;
      if (!Report(cb, &pp, m)) {
        CutBackTo(bak, bakBefore);
        return stop(true);
      }
      // A failed backup ends the cut for the whole topic here, while the age mode below gives up
      // only the thread concerned. What was removed before it is still written out.
      if (!RemoveMsg(m, &po, &failures)) break;
    }
  } else if (po.wFlags & PO_MAXAGE) {
    int deleted = PurgeDeletedMsgs(t, &po, cb, &pp);
    if (deleted < 0) {
      CutBackTo(bak, bakBefore);
      return stop(true);
    }
    failures += deleted;
    DATEREC today;
    GetToday(&today);
    // With 7 days on 10 March the cutoff is 3 March: messages of 2 March are old, those of 3 March
    // stay.
    AddDays(&today, (int16_t) - (int)po.wMaxDays);
    WORD cutoff = PackDate(&today);
    auto threads = Threads(t);
    for (auto it = threads.rbegin(); it != threads.rend(); ++it) {
      // One recent comment saves the whole thread, however old its root is.
      if (!std::all_of(it->begin(), it->end(), [&](HMSG m) { return Dated(m, cutoff); })) continue;
      for (HMSG m : *it) {
        if (m->rec.wAttr & MA_KEEP) continue;
        if (!Report(cb, &pp, m)) {
          CutBackTo(bak, bakBefore);
          return stop(true);
        }
        if (!RemoveMsg(m, &po, &failures)) break;
      }
    }
  } else {
    // With no mode set nothing is removed and the .THD is left alone, but PO_COMPACT is still
    // honoured below.
    rewrite = false;
  }

  if (rewrite) {
    RewriteCtx ctx{cb, &pp};
    int r = RewriteTopicThd(t, cb ? RewriteReport : nullptr, &ctx);
    if (r) {
      // The removals did not reach the file: neither do their backups.
      CutBackTo(bak, bakBefore);
      if (r == 2) return stop(true);
      ++failures;
    }
  }
  ReleaseTopicLock(t);
  // Must come before the compaction, which loads the topic again: it then works from the records
  // in the .THD, not from removals that a failed rewrite left only in memory.
  UnloadTopicMsgs(t);
  if (po.wFlags & PO_COMPACT) failures += CompactTopicText(t, cb);
  fDatabaseDirty = TRUE;
  NotifyUnreadChanged();
  return failures;
}

int PurgeConference(HCONF c, PURGEPROC cb) {
  int failures = 0;
  // A topic that was stopped adds 1 like a failure, and the loop goes on to the next topic.
  for (HTOPIC t = c ? c->lpFirstTopic : nullptr; t; t = t->lpNext) failures += PurgeTopic(t, cb);
  return failures;
}

namespace {

struct Piece {
  HMSG m;
  DWORD dwOld, dwNew;
};

void DeleteBase(const char* base) {
  char name[16];
  TopicFile(name, base, "TXT");
  TVDELETEFILE(name, FOLDER_DATA);
  TopicFile(name, base, "THD");
  TVDELETEFILE(name, FOLDER_DATA);
}

// Expects the topic loaded and locked by the caller. Copies the texts that are still referenced
// into a new .TXT, writes a matching .THD, and switches over by saving the index. Until that save
// the old pair stays whole, so each earlier failure only has to delete the new pair.
int CompactLocked(HTOPIC t, PURGEPROC cb, PURGEPROGRESS* pp) {
  HCONF c = t->hConf;
  char oldBase[9];
  CopyField(oldBase, sizeof oldBase, t->rec.szFileName);
  char txt[16], thd[16];
  TopicFile(txt, oldBase, "TXT");
  TopicFile(thd, oldBase, "THD");
  HFILE hOld = TVOPENFILE(txt, FOLDER_DATA, OF_READ);
  if (hOld == HFILE_ERROR) {
    AddEventLogLine(LOG_ERROR | LOG_DATABASE, "File open failure: %s", txt);
    return 1;
  }
  LONG oldSize = _llseek(hOld, 0, 2);
  BYTE hb[TXTHEADER_SIZE];
  if (oldSize < (LONG)TXTHEADER_SIZE || _llseek(hOld, 0, 0) != 0 || ReadAll(hOld, hb, sizeof hb) != (long)sizeof hb) {
    _lclose(hOld);
    AddEventLogLine(LOG_ERROR | LOG_DATABASE, "File read failure: %s", txt);
    return 1;
  }
  TXTHEADER th;
  ReadTxtHeader(hb, &th);
  // An unusable header is rebuilt from the index. The texts can still be copied, since their
  // offsets come from the message records and not from the header.
  if (th.wMagic != TXT_MAGIC) {
    memset(&th, 0, sizeof th);
    th.wMagic = TXT_MAGIC;
    CopyField(th.szConference, sizeof th.szConference, c->rec.szName);
    CopyField(th.szTopic, sizeof th.szTopic, t->rec.szName);
    CopyField(th.szConfFile, sizeof th.szConfFile, c->rec.szFileName);
  }
  // The conference's base name and its .CNF.
  if (!c->rec.szFileName[0]) {
    if (th.szConfFile[0])
      CopyField(c->rec.szFileName, sizeof c->rec.szFileName, th.szConfFile);
    else
      MakeUniqueFileName(c->rec.szName, "CNF", TRUE, c->rec.szFileName, FOLDER_DATA);
    fDatabaseDirty = TRUE;
  }
  if (!th.szConfFile[0]) CopyField(th.szConfFile, sizeof th.szConfFile, c->rec.szFileName);
  char cnf[16];
  TopicFile(cnf, c->rec.szFileName, "cnf");
  if (c->rec.szFileName[0] && !TVQUERYFILEEXISTS(cnf, FOLDER_DATA)) {
    HFILE h = TVCREATEFILE(cnf, FOLDER_DATA, 0);
    if (h != HFILE_ERROR) _lclose(h);
  }

  // Nobody else may be changing a record while the texts move: the whole .THD is
  // locked, and a record held elsewhere fails the compaction.
  HFILE hThd = HFILE_ERROR;
  LONG thdLen = 0;
  if (bShareInstalled) {
    hThd = TVOPENFILE(thd, FOLDER_DATA, OF_READ | OF_SHARE_DENY_NONE);
    if (hThd != HFILE_ERROR) {
      thdLen = _llseek(hThd, 0, 2);
      if (thdLen > 0 && (_llseek(hThd, 0, 0) != 0 || !LockFileRegion(hThd, (DWORD)thdLen))) {
        _lclose(hThd);
        _lclose(hOld);
        AddEventLogLine(LOG_ERROR | LOG_DATABASE, "Database lock failure: %s", thd);
        return 1;
      }
    }
  }
  // Seeks to 0 and uses the same length as the lock did, so both cover the same region. Resetting
  // the handle makes a second call harmless.
  auto releaseThd = [&] {
    if (hThd == HFILE_ERROR) return;
    if (thdLen > 0 && _llseek(hThd, 0, 0) == 0) UnlockFileRegion(hThd, (DWORD)thdLen);
    _lclose(hThd);
    hThd = HFILE_ERROR;
  };

  char newBase[9];
  if (!MakeUniqueFileName(t->rec.szName, "TXT", TRUE, newBase, FOLDER_DATA)) {
    releaseThd();
    _lclose(hOld);
    AddEventLogLine(LOG_ERROR | LOG_DATABASE, "File create failure: %s", txt);
    return 1;
  }
  // The base the texts came from: a check that finds its files left behind by a
  // crash knows them for superseded copies.
  CopyField(reinterpret_cast<char*>(th.abReserved), 9, oldBase);
  char ntxt[16], nthd[16];
  TopicFile(ntxt, newBase, "TXT");
  TopicFile(nthd, newBase, "THD");
  int result = 0;
  std::vector<Piece> pieces;
  // Messages with a text length of 0, purge stubs among them, get no piece, which is how their old
  // text is dropped.
  for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum)
    if (m->rec.dwTextLength) pieces.push_back({m, m->rec.dwTextOffset, 0});
  // Texts in file order: the old file is read once, front to back.
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.dwOld < b.dwOld; });

  HFILE hNew = TVCREATEFILE(ntxt, FOLDER_DATA, 0);
  if (hNew == HFILE_ERROR) {
    AddEventLogLine(LOG_ERROR | LOG_DATABASE, "File create failure: %s", ntxt);
    result = 1;
  } else {
    BlockWriter w(hNew);
    BYTE nh[TXTHEADER_SIZE];
    WriteTxtHeader(nh, &th);
    w.Put(nh, sizeof nh);
    BlockReader rd(hOld);
    for (Piece& p : pieces) {
      if (!Report(cb, pp, p.m)) {
        result = 1;
        break;
      }
      DWORD off = p.dwOld, len = p.m->rec.dwTextLength;
      // Written as a subtraction because off + len could wrap around in 32 bits. In a file of
      // 1,000 bytes, offset 900 with length 200 fails, as 200 is more than the 100 left. One bad
      // range gives up the whole compaction, and the old files stay.
      if (off > (DWORD)oldSize || len > (DWORD)oldSize - off) {
        char text[160];
        snprintf(text, sizeof text, "Compaction of %s stopped: text of message %lu is missing", txt,
                 (unsigned long)p.m->rec.dwNumber);
        ADDEVENTLOGITEM(LOG_ERROR | LOG_DATABASE, text);
        result = 1;
        break;
      }
      p.dwNew = w.Pos();
      if (!rd.CopyTo(w, off, len)) {
        // A failed write has already shown its box, so only a failed read is logged here.
        if (w.ok) AddEventLogLine(LOG_ERROR | LOG_DATABASE, "File read failure: %s", txt);
        result = 1;
        break;
      }
    }
    // The texts must be on the disk before the index can name their file.
    if (result == 0 && !w.Finish()) result = 1;
    if (_lclose(hNew) == HFILE_ERROR) result = 1;
  }
  _lclose(hOld);

  // The new .THD: every record in number order with its new offset and slot.
  if (result == 0) {
    std::vector<DWORD> newOff;
    HFILE h = TVCREATEFILE(nthd, FOLDER_DATA, 0);
    if (h == HFILE_ERROR) {
      result = 1;
    } else {
      // Offsets by node, in number order.
      std::vector<std::pair<HMSG, DWORD>> byNode;
      byNode.reserve(pieces.size());
      for (const Piece& p : pieces) byNode.push_back({p.m, p.dwNew});
      // The pairs are ordered by node address for the binary search below. Searching for (m, 0)
      // lands on the pair of m, because no offset is smaller than 0. The pair exists, as both
      // loops select messages by a non-zero text length.
      std::sort(byNode.begin(), byNode.end());
      BlockWriter w(h);
      BYTE rec[THDREC_SIZE];
      DWORD slot = 0;
      for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum, slot += THDREC_SIZE) {
        THDREC r = m->rec;
        r.dwThdPos = slot;
        if (r.dwTextLength) {
          auto it = std::lower_bound(byNode.begin(), byNode.end(), std::make_pair(m, (DWORD)0));
          r.dwTextOffset = it->second;
        }
        WriteThdRec(rec, &r);
        w.Put(rec, sizeof rec);
      }
      if (!w.Finish()) result = 1;
      if (_lclose(h) == HFILE_ERROR) result = 1;
    }
  }

  // One step makes the new pair the topic's: the index that names it.
  if (result == 0) {
    CopyField(t->rec.szFileName, sizeof t->rec.szFileName, newBase);
    t->rec.wFlags |= TF_MODIFIED;
    fDatabaseDirty = TRUE;
    // If the save fails the old name goes back into the record, so memory and the index on disk
    // again name the same pair.
    if (!SaveDatabase()) {
      CopyField(t->rec.szFileName, sizeof t->rec.szFileName, oldBase);
      AddEventLogLine(LOG_ERROR | LOG_DATABASE, "Database write failure: %s", "DATABASE.DAT");
      result = 1;
    }
  }
  // The open handle has to go before the deletion, which may concern this very .THD.
  releaseThd();
  if (result) {
    DeleteBase(newBase);
    return 1;
  }
  // The nodes change only now; after a failure they still describe the old files.
  for (const Piece& p : pieces) p.m->rec.dwTextOffset = p.dwNew;
  DWORD slot = 0;
  for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum, slot += THDREC_SIZE) m->rec.dwThdPos = slot;
  // The old files go; the backup and the file list move with the topic.
  DeleteBase(oldBase);
  char from[16], to[16];
  TopicFile(from, oldBase, "WRK");
  TVDELETEFILE(from, FOLDER_DATA);
  TopicFile(from, oldBase, "BAK");
  TopicFile(to, newBase, "BAK");
  TVRENAMEFILE(from, to, FOLDER_DATA);
  TopicFile(from, oldBase, "FLS");
  TopicFile(to, newBase, "FLS");
  TVRENAMEFILE(from, to, FOLDER_FLIST);
  return 0;
}

}  // namespace

int CompactTopicText(HTOPIC t, PURGEPROC cb) {
  if (!t) return 1;
  PURGEPROGRESS pp{t->hConf, t, nullptr, 0};
  CloseThdFile();
  if (!LoadForWriting(t, "Compaction")) return 1;
  if (cb && !cb(PP_COMPACT, &pp)) return 1;
  LOCKTOPIC(t);
  int r = CompactLocked(t, cb, &pp);
  ReleaseTopicLock(t);
  UnloadTopicMsgs(t);
  fDatabaseDirty = TRUE;
  return r;
}

DWORD CountAllTopics() {
  DWORD n = 0;
  for (HCONF c = lpFirstConf; c; c = c->lpNext)
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) ++n;
  return n;
}

namespace {

// The windows show what the purge left.
void PurgeDone(HWND owner) {
  if (owner) EnableWindow(owner, TRUE);
  BroadcastToMdiChildren(WM_SETVIEWMODE, 0, 0);
  if (hwndFrame) PostMessage(hwndFrame, (UINT)WM_UPDATEUNREAD, 0, 0);
}

}  // namespace

BOOL PurgeWithProgress(HWND owner, LPVOID target, PURGEPROC cb) {
  fPurgeStop = FALSE;
  if (owner) EnableWindow(owner, FALSE);
  // A target that is not a topic node is taken for a conference without a further test, so callers
  // may pass only these two kinds of handle or 0.
  if (target && IsTopicNode(target)) {
    PurgeTopic(static_cast<HTOPIC>(target), cb);
  } else if (target) {
    PurgeConference(static_cast<HCONF>(target), cb);
  } else {
    for (HCONF c = lpFirstConf; c && !fPurgeStop;) {
      // The next conference is fetched before the purge, so the loop does not need c afterwards.
      HCONF next = c->lpNext;
      PurgeConference(c, cb);
      c = next;
    }
  }
  PurgeDone(owner);
  return TRUE;
}

BOOL CompactAllTopics(HWND owner, PURGEPROC cb) {
  LPCSTR ask = LoadText(7565);
  if (ShowMessageBox(owner, 493, ask[0] ? ask : "Compact all topics. Are you sure ?", 0x0004 | 0x0020) != 6)
    return FALSE;
  fPurgeStop = FALSE;
  if (owner) EnableWindow(owner, FALSE);
  // The stop flag is looked at between conferences; within one, every topic gets its call.
  for (HCONF c = lpFirstConf; c && !fPurgeStop; c = c->lpNext)
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) CompactTopicText(t, cb);
  PurgeDone(owner);
  return TRUE;
}
