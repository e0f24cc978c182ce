// Check, repair and rebuild of the message base.
#include "check.h"

#include "dates.h"
#include "delete.h"
#include "eventlog.h"
#include "files.h"
#include "msgindex.h"
#include "purge.h"
#include "msgbase/upcalls.h"
#include "texts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// CheckDatabase copies the options here before and after its dialog; the check itself works from
// the REPAIROPTIONS passed to it.
BOOL fRepairAutoFix = TRUE, fRepairReport = TRUE, fRepairRebuild = FALSE, fRepairUsenet = FALSE;
LPARAM lCheckProgressParam;

REPAIROPTIONS DefaultRepairOptions() { return REPAIROPTIONS{TRUE, TRUE, FALSE, FALSE}; }

namespace {

constexpr UINT IDS_MODERATORS = 7621, IDS_CONFNAME = 7622, IDS_CONFFILE = 7624, IDS_FIRST = 7639, IDS_LAST = 7640,
               IDS_MSGS = 8120, IDS_MARKED = 7631, IDS_UNREAD = 7632, IDS_PRIORITY = 7633, IDS_MSGID = 7637,
               IDS_REFS = 7636;

// Used by Text when LoadText gives an empty string. The texts 7618 and 7620 are formats for two
// strings, 7619 and 8153 for one, so a loaded replacement has to take the same arguments.
const char* DefaultText(UINT id) {
  switch (id) {
    case 7618:
      return "Tivor Database Check Started - %s %s";
    case 7619:
      return "Tivor cannot create the repair log file: %s\n\nTivor will continue to check and repair, but it will "
             "not generate a status report.";
    case 7620:
      return "Tivor Database Check Complete - %s %s";
    case IDS_MODERATORS:
      return "Fixed 1.10 bug damage caused by moderator list overflow";
    case IDS_CONFNAME:
      return "Missing conference filename created";
    case IDS_CONFFILE:
      return "Created missing conference file";
    case IDS_FIRST:
      return "Adjusted value of lowest message in topic";
    case IDS_LAST:
      return "Adjusted value of highest message in topic";
    case IDS_MSGS:
      return "Fixed incorrect count of messages";
    case IDS_MARKED:
      return "Fixed incorrect count of marked messages";
    case IDS_UNREAD:
      return "Fixed incorrect count of unread messages";
    case IDS_PRIORITY:
      return "Fixed incorrect count of priority messages";
    case IDS_MSGID:
      return "Fixed incomplete Usenet message identification";
    case IDS_REFS:
      return "Fixed unconnected Usenet reference(s)";
    case 7625:
      return "Tivor has not detected any problems with your database";
    case 7626:
      return "Tivor detected problems with your database that have been fixed";
    case 7634:
      return "Tivor detected problems with your database that have been fixed. Please refer to the REPAIR.LOG file "
             "in your Tivor directory for details of these fixes.";
    case 7857:
      return "Tivor detected problems with your database.";
    case 8153:
      return "Your %s file is getting very large. Do you want to empty it ?";
  }
  return "";
}

std::string Text(UINT id) {
  LPCSTR s = LoadText(id);
  return s[0] ? s : DefaultText(id);
}

// Texts of the checks that find what the index does not know.
const char kTopicUnreadable[] = "Topic files could not be read";
const char kTextMissing[] = "Message text missing from the text file";
const char kTextHeader[] = "Text file header is damaged";
const char kOrphan[] = "Topic files not listed in the index";
const char kAdopted[] = "Topic recovered from its files";
const char kSuperseded[] = "Removed files left by an interrupted compaction";

// Does nothing without a log, so callers can write lines whether or not a report is wanted.
void Line(HFILE h, const char* s) {
  if (h != HFILE_ERROR) WriteAll(h, s, (DWORD)strlen(s));
}

void StampLine(HFILE h, UINT id) {
  DATEREC d;
  GetToday(&d);
  WORD now = GetNowPacked();
  TIMEREC tm;
  UnpackTime(now, &tm);
  char ds[DATE_TEXT_MAX], ts[TIME_TEXT_MAX], line[256];
  FormatShortDate(&d, ds);
  FormatTime(&tm, ts);
  snprintf(line, sizeof line, Text(id).c_str(), ds, ts);
  Line(h, line);
  Line(h, "\r\n");
}

// Names the place as conference/topic, or the conference alone, padded to 24 columns so that the
// texts line up.
void LogLine(HFILE h, HCONF c, HTOPIC t, const char* text) {
  if (h == HFILE_ERROR) return;
  char who[200], line[400];
  if (t)
    snprintf(who, sizeof who, "%s/%s", c ? c->rec.szName : "", t->rec.szName);
  else
    snprintf(who, sizeof who, "%s", c ? c->rec.szName : "");
  snprintf(line, sizeof line, "%-24s : %s\r\n", who, text);
  Line(h, line);
}

// The state of one run. The same progress record is passed to every callback, so its fields hold
// the place the check has reached. Once stopped is set, the loops over conferences, topics and
// messages end.
struct Checker {
  REPAIROPTIONS o;
  CHECKPROC cb;
  LPARAM lp;
  HFILE hLog = HFILE_ERROR;
  CHECKPROGRESS pp{};
  bool stopped = false;

  bool Tell(int phase) {
    if (!cb) return true;
    // A zero answer stops the check, except after CK_FIX: that call only announces a problem, and
    // its answer is ignored.
    if (!cb(phase, &pp, lp)) stopped = stopped || phase != CK_FIX;
    return !stopped;
  }
  // A problem found: counted and reported (a line only with a text id or text).
  void Found(HCONF c, HTOPIC t, UINT id, const char* text, bool line = true) {
    pp.dwErrors++;
    std::string s = text ? std::string(text) : Text(id);
    if (line) LogLine(hLog, c, t, s.c_str());
    pp.uFixId = id;
    pp.lpszFix = s.c_str();
    Tell(CK_FIX);
    pp.lpszFix = nullptr;
    pp.uFixId = 0;
  }

  void CheckConference(HCONF c);
  void CheckTopic(HTOPIC t);
  void CheckUsenet(HTOPIC t, bool& fixed);
  void CheckTexts(HTOPIC t);
  void ScanForOrphans();
};

bool CnfExists(HCONF c) {
  char name[16];
  snprintf(name, sizeof name, "%s.cnf", c->rec.szFileName);
  return TVQUERYFILEEXISTS(name, FOLDER_DATA);
}

void CreateCnf(HCONF c) {
  char name[16];
  snprintf(name, sizeof name, "%s.cnf", c->rec.szFileName);
  HFILE h = TVCREATEFILE(name, FOLDER_DATA, 0);
  if (h != HFILE_ERROR) _lclose(h);
}

// The file name is put right before the .cnf is looked for, so that a newly made name also gets
// its file in the same run.
void Checker::CheckConference(HCONF c) {
  pp.hConf = c;
  pp.hTopic = nullptr;
  pp.hMsg = nullptr;
  if (!Tell(CK_CONFERENCE)) return;
  if (!FieldTerminated(c->rec.szModerators, sizeof c->rec.szModerators)) {
    // An unterminated list is emptied as a whole, since nothing marks where its valid part ends.
    if (o.fAutoFix) memset(c->rec.szModerators, 0, sizeof c->rec.szModerators);
    Found(c, nullptr, IDS_MODERATORS, nullptr);
  }
  if (!c->rec.szFileName[0]) {
    if (o.fAutoFix) MakeUniqueFileName(c->rec.szName, "CNF", TRUE, c->rec.szFileName, FOLDER_DATA);
    // A base name has at most 8 characters and a closing zero within its 9 bytes. A longer or
    // unterminated one is replaced, and counted without a line in the log.
    Found(c, nullptr, IDS_CONFNAME, nullptr);
  } else if (!FieldTerminated(c->rec.szFileName, 9) || FieldLength(c->rec.szFileName, 9) > 8) {
    if (o.fAutoFix) MakeUniqueFileName(c->rec.szName, "CNF", TRUE, c->rec.szFileName, FOLDER_DATA);
    Found(c, nullptr, 0, "", false);
  }
  if (c->rec.szFileName[0] && !CnfExists(c)) {
    if (o.fAutoFix) CreateCnf(c);
    Found(c, nullptr, IDS_CONFFILE, nullptr);
  }
  if (c->rec.wExpanded > 1) {
    if (o.fAutoFix) c->rec.wExpanded = 1;
    Found(c, nullptr, 0, "", false);
  }
  memset(c->rec.abReserved, 0, sizeof c->rec.abReserved);
  for (HTOPIC t = c->lpFirstTopic; t && !stopped; t = t->lpNext) CheckTopic(t);
}

// Moves a count, and the conference's and the total with it.
void MoveCount(DWORD& stored, DWORD counted, DWORD* conf, DWORD* total) {
  long long d = (long long)counted - (long long)stored;
  auto mv = [d](DWORD* v) {
    if (!v) return;
    long long n = (long long)*v + d;
    *v = n < 0 ? 0 : (DWORD)n;
  };
  mv(conf);
  mv(total);
  stored = counted;
}

// Reports progress while RewriteTopicThd goes through the records; ctx is the Checker, and FALSE
// hands on a request to stop.
BOOL EachRecord(HMSG m, LPVOID ctx) {
  auto* k = static_cast<Checker*>(ctx);
  k->pp.hMsg = m;
  k->pp.dwNumber = m->rec.dwNumber;
  return k->Tell(CK_MESSAGE);
}

// Loads the topic, counts its messages afresh, compares the counts with the stored ones, then
// checks Usenet headers and texts. The rewrite comes last so that the repairs made before it are
// in the records it writes. The lock taken after loading is released before the messages are
// unloaded.
void Checker::CheckTopic(HTOPIC t) {
  HCONF c = t->hConf;
  pp.hTopic = t;
  pp.hMsg = nullptr;
  if (!Tell(CK_TOPIC)) return;
  bool loaded = LoadTopicMsgs(t, FALSE) != 0;
  // A missing file is normal only while the index counts no messages. With a count above 0 the
  // same failure is reported as unreadable below.
  if (!loaded && nLastLoadFailure == LF_NOFILE && t->rec.dwMsgs == 0) {
    // A topic that never had a message: nothing to compare.
    pp.dwTopicsDone++;
    Tell(CK_TOPICDONE);
    return;
  }
  if (!loaded) {
    // Never written from: what could not be read stays as it is.
    Found(c, t, 0, kTopicUnreadable);
    pp.dwTopicsDone++;
    Tell(CK_TOPICDONE);
    return;
  }
  LOCKTOPIC(t);
  DWORD msgs = 0, unread = 0, marked = 0, prio = 0, first = 0, last = 0;
  for (HMSG m = t->lpFirstMsg; m && !stopped; m = m->lpNextNum) {
    pp.hMsg = m;
    pp.dwNumber = m->rec.dwNumber;
    if (!Tell(CK_MESSAGE)) break;
    ++msgs;
    if (!(m->rec.wAttr & MA_READ)) ++unread;
    if (m->rec.wAttr & MA_MARKED) ++marked;
    if (m->rec.wAttr & MA_PRIORITY) ++prio;
    // A first of 0 means that no number has been taken yet.
    if (!first || m->rec.dwNumber < first) first = m->rec.dwNumber;
    if (m->rec.dwNumber > last) last = m->rec.dwNumber;
  }
  bool fixed = false;
  // After a stop the counts cover just part of the topic, so comparing them would report errors
  // that do not exist. A topic without messages is not compared either.
  if (!stopped && msgs) {
    // Without automatic repair a difference is still reported, but the stored value stays. The two
    // pointers name the sums that include the value: the lowest and highest number have none, the
    // message count has one in the conference, marked and priority counts have one in the total,
    // and unread has both.
    auto cmp = [&](DWORD& stored, DWORD counted, DWORD* conf, DWORD* total, UINT id) {
      if (stored == counted) return false;
      if (o.fAutoFix) MoveCount(stored, counted, conf, total);
      Found(c, t, id, nullptr);
      fixed = true;
      return true;
    };
    cmp(t->rec.dwFirst, first, nullptr, nullptr, IDS_FIRST);
    cmp(t->rec.dwLast, last, nullptr, nullptr, IDS_LAST);
    cmp(t->rec.dwMsgs, msgs, &c->dwMsgs, nullptr, IDS_MSGS);
    cmp(t->rec.dwMarked, marked, nullptr, &dwTotalMarked, IDS_MARKED);
    // cmp stands first in the condition because it must run even when nothing is to be repaired.
    // The windows are told after the counts have moved, so that they can show the new ones.
    if (cmp(t->rec.dwUnread, unread, &c->dwUnread, &dwTotalUnread, IDS_UNREAD) && o.fAutoFix) {
      if (hwndFrame) SendMessage(hwndFrame, (UINT)WM_UPDATEUNREAD, 0, (LPARAM)t);
      if (hwndConfList) SendMessage(hwndConfList, (UINT)WM_UPDATEUNREAD, 0, (LPARAM)t);
    }
    cmp(t->rec.dwPriority, prio, nullptr, &dwTotalPriority, IDS_PRIORITY);
  }
  if (!stopped && o.fUsenet && IsUsenetConference(c)) CheckUsenet(t, fixed);
  if (!stopped) CheckTexts(t);
  // The .THD is rewritten when something was repaired or when a rebuild was asked for, not after a
  // check that changed nothing.
  if (!stopped && ((fixed && o.fAutoFix) || o.fRebuild) && t->lpFirstMsg) {
    if (RewriteTopicThd(t, EachRecord, this) == 1) LogLine(hLog, c, t, "Message file could not be rewritten");
  }
  if (fixed && o.fAutoFix) fDatabaseDirty = TRUE;
  ReleaseTopicLock(t);
  UnloadTopicMsgs(t);
  pp.hMsg = nullptr;
  pp.dwTopicsDone++;
  Tell(CK_TOPICDONE);
}

// The texts against their file: one open, one size, the header.
void Checker::CheckTexts(HTOPIC t) {
  bool any = false;
  for (HMSG m = t->lpFirstMsg; m && !any; m = m->lpNextNum) any = m->rec.dwTextLength != 0;
  if (!any) return;
  char name[16];
  snprintf(name, sizeof name, "%s.TXT", t->rec.szFileName);
  HFILE h = TVOPENFILE(name, FOLDER_DATA, OF_READ);
  // Stays -1 when the file cannot be opened; then each message with a text counts as missing and
  // the header as damaged.
  LONG size = -1;
  bool header = false;
  if (h != HFILE_ERROR) {
    size = _llseek(h, 0, 2);
    BYTE b[TXTHEADER_SIZE];
    if (size >= (LONG)TXTHEADER_SIZE && _llseek(h, 0, 0) == 0 && ReadAll(h, b, sizeof b) == (long)sizeof b) {
      TXTHEADER th;
      ReadTxtHeader(b, &th);
      header = th.wMagic == TXT_MAGIC;
    }
    _lclose(h);
  }
  if (!header) Found(t->hConf, t, 0, kTextHeader);
  DWORD missing = 0;
  for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum) {
    DWORD off = m->rec.dwTextOffset, len = m->rec.dwTextLength;
    // The offset is tested first so that size - off cannot wrap. With a size of 1000, an offset of
    // 900 and a length of 200, only 100 bytes are left and the text is missing.
    if (len && (size < 0 || off > (DWORD)size || len > (DWORD)size - off)) ++missing;
  }
  // One problem for the whole topic, with the number of messages in brackets.
  if (missing) {
    char text[120];
    snprintf(text, sizeof text, "%s (%lu)", kTextMissing, (unsigned long)missing);
    Found(t->hConf, t, 0, text);
  }
}

// Folds a header name for comparison.
bool SameName(const char* a, size_t n, const char* b) {
  if (strlen(b) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Reads the header at the start of each stored text and compares its Message-Id and References
// with the message's record. In each line i is the start, e the end and colon the end of the name.
// A topic whose text file cannot be opened is passed over here; CheckTexts reports it.
void Checker::CheckUsenet(HTOPIC t, bool& fixed) {
  char name[16];
  snprintf(name, sizeof name, "%s.TXT", t->rec.szFileName);
  HFILE h = TVOPENFILE(name, FOLDER_DATA, OF_READ);
  if (h == HFILE_ERROR) return;
  LONG size = _llseek(h, 0, 2);
  std::vector<char> text;
  bool anyId = false, anyRef = false;
  for (HMSG m = t->lpFirstMsg; m && !stopped; m = m->lpNextNum) {
    DWORD off = m->rec.dwTextOffset, len = m->rec.dwTextLength;
    // The same range test as in CheckTexts; a message without a readable text keeps its record.
    if (!len || size < 0 || off > (DWORD)size || len > (DWORD)size - off) continue;
    // Only the header is needed; it is bounded by the text.
    DWORD want = len < 16384 ? len : 16384;
    text.resize(want);
    if (_llseek(h, (LONG)off, 0) != (LONG)off || ReadAll(h, text.data(), want) != (long)want) continue;
    size_t i = 0;
    while (i < want) {
      size_t e = i;
      while (e < want && text[e] != '\r' && text[e] != '\n') ++e;
      size_t j = i;
      while (j < e && (text[j] == ' ' || text[j] == '\t')) ++j;
      if (j == e) break;  // an empty or blank line ends the header
      size_t colon = i;
      while (colon < e && text[colon] != ':' && colon - i < 19) ++colon;
      bool done = false;
      if (colon < e && text[colon] == ':') {
        const char* v = text.data() + colon + 1;
        size_t vn = e - colon - 1;
        if (SameName(text.data() + i, colon - i, "Message-Id")) {
          std::string id(v, vn);
          // The id is what stands between the angle brackets: <1234> gives 1234. Without a closing
          // bracket the rest of the line is taken, and without brackets the value less its leading
          // blanks.
          size_t lt = id.find('<');
          if (lt != std::string::npos) {
            size_t gt = id.find('>', lt);
            id = id.substr(lt + 1, gt == std::string::npos ? std::string::npos : gt - lt - 1);
          } else {
            size_t a = id.find_first_not_of(" \t");
            id = a == std::string::npos ? "" : id.substr(a);
          }
          // Cut before comparing, because a longer id would otherwise differ from its stored form
          // in every check.
          if (id.size() > 79) id.resize(79);
          if (id != m->rec.szMessageId) {
            if (o.fAutoFix) {
              THDREC old = m->rec;
              // The index is told before the record changes, with the old values, and again
              // afterwards. Without this pair a lookup by message id could still find the message
              // under its old id.
              IndexRecordChanging(t, m, &old);
              CopyField(m->rec.szMessageId, sizeof m->rec.szMessageId, id.c_str());
              IndexRecordChanged(t, m);
            }
            fixed = true;
            // The first case in a topic is logged; later ones only add to the error count, so a
            // long topic does not fill the log.
            if (!anyId)
              Found(t->hConf, t, IDS_MSGID, nullptr);
            else
              pp.dwErrors++;
            anyId = true;
          }
        } else if (SameName(text.data() + i, colon - i, "References")) {
          DWORD parent = 0;
          std::string refs(v, vn);
          // The last reference that is found in this topic wins. With <1> <2> <3> and only the
          // first two present, the message becomes a comment to 2; when none is present the parent
          // is 0.
          for (size_t p = refs.find('<'); p != std::string::npos; p = refs.find('<', p + 1)) {
            size_t q = refs.find('>', p);
            if (q == std::string::npos) break;
            std::string ref = refs.substr(p + 1, q - p - 1);
            HMSG r = ref.empty() ? nullptr : IndexLowestWithMsgId(t, ref.c_str());
            if (r) parent = r->rec.dwNumber;
          }
          if (parent != m->rec.dwCommentTo) {
            if (o.fAutoFix) {
              THDREC old = m->rec;
              IndexRecordChanging(t, m, &old);
              m->rec.dwCommentTo = parent;
              IndexRecordChanged(t, m);
            }
            fixed = true;
            if (!anyRef)
              Found(t->hConf, t, IDS_REFS, nullptr);
            else
              pp.dwErrors++;
            anyRef = true;
          }
          done = true;
        }
      }
      if (done) break;
      i = e;
      // CR, LF and CR LF each count as one line end.
      if (i < want && text[i] == '\r') ++i;
      if (i < want && text[i] == '\n') ++i;
    }
  }
  _lclose(h);
}

// ---------------------------------------------------------------- orphan topics

bool ReadHeaderOf(const char* file, TXTHEADER* th) {
  HFILE h = TVOPENFILE(file, FOLDER_DATA, OF_READ);
  if (h == HFILE_ERROR) return false;
  BYTE b[TXTHEADER_SIZE];
  bool ok = ReadAll(h, b, sizeof b) == (long)sizeof b;
  _lclose(h);
  if (!ok) return false;
  ReadTxtHeader(b, th);
  return th->wMagic == TXT_MAGIC;
}

bool SameBase(const char* a, const char* b) { return SameName(a, strlen(a), b); }

HTOPIC TopicWithBase(const char* base) {
  for (HCONF c = lpFirstConf; c; c = c->lpNext)
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext)
      if (SameBase(t->rec.szFileName, base)) return t;
  return nullptr;
}

// The conference a header names; its field holds only 15 characters of a name.
HCONF ConferenceOfHeader(const TXTHEADER& th) {
  HCONF hit = nullptr;
  int n = 0;
  for (HCONF c = lpFirstConf; c; c = c->lpNext) {
    if (strcmp(c->rec.szName, th.szConference) == 0) return c;
    if (strlen(th.szConference) == 15 && strncmp(c->rec.szName, th.szConference, 15) == 0) {
      hit = c;
      ++n;
    }
  }
  return n == 1 ? hit : nullptr;
}

// An indexed topic whose texts were compacted out of these files.
HTOPIC SupersedingTopic(const char* base, const TXTHEADER& th) {
  for (HCONF c = lpFirstConf; c; c = c->lpNext)
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
      if (strcmp(t->rec.szName, th.szTopic) != 0) continue;
      char name[16];
      snprintf(name, sizeof name, "%s.TXT", t->rec.szFileName);
      TXTHEADER own;
      if (!ReadHeaderOf(name, &own)) continue;
      // One byte longer than what is copied, so the name is terminated even when all nine bytes
      // are used.
      char prev[10] = {0};
      memcpy(prev, own.abReserved, 9);
      if (SameBase(prev, base)) return t;
    }
  return nullptr;
}

// The backup and the file list move to the topic's present base name unless it already has its
// own; in that case the old ones stay where they are.
void RemoveSuperseded(const char* base, HTOPIC t) {
  char from[16], to[16];
  snprintf(from, sizeof from, "%s.BAK", base);
  snprintf(to, sizeof to, "%s.BAK", t->rec.szFileName);
  if (!TVQUERYFILEEXISTS(to, FOLDER_DATA)) TVRENAMEFILE(from, to, FOLDER_DATA);
  snprintf(from, sizeof from, "%s.FLS", base);
  snprintf(to, sizeof to, "%s.FLS", t->rec.szFileName);
  if (!TVQUERYFILEEXISTS(to, FOLDER_FLIST)) TVRENAMEFILE(from, to, FOLDER_FLIST);
  // The .TXT last: until it goes the leftovers can still be recognised.
  for (const char* ext : {"THD", "WRK", "TXT"}) {
    snprintf(from, sizeof from, "%s.%s", base, ext);
    TVDELETEFILE(from, FOLDER_DATA);
  }
}

bool ConfBaseInUse(const char* base) {
  for (HCONF c = lpFirstConf; c; c = c->lpNext)
    if (SameBase(c->rec.szFileName, base)) return true;
  return false;
}

// Takes a topic's files into the index: its conference (found or made), a topic with
// the default settings, and its messages with their attributes from the .THD.
HTOPIC AdoptTopicFiles(const char* base, const TXTHEADER& th) {
  HCONF c = ConferenceOfHeader(th);
  if (!c) {
    CONFREC r;
    memset(&r, 0, sizeof r);
    CopyField(r.szName, sizeof r.szName, th.szConference[0] ? th.szConference : "Recovered");
    r.wExpanded = 1;
    r.wCreatedDate = GetTodayPacked();
    r.wCreatedTime = GetNowPacked();
    // The file name from the header is kept when it is plain, fits 8 characters and belongs to no
    // other conference, so that the recovered conference finds its old .cnf again. Otherwise a new
    // name is made.
    if (th.szConfFile[0] && IsPlainFileName(th.szConfFile) && strlen(th.szConfFile) <= 8 &&
        !ConfBaseInUse(th.szConfFile))
      CopyField(r.szFileName, sizeof r.szFileName, th.szConfFile);
    else
      MakeUniqueFileName(r.szName, "CNF", TRUE, r.szFileName, FOLDER_DATA);
    c = InsertConferenceNode(&r, TRUE);
    if (!c) return nullptr;
    if (!CnfExists(c)) CreateCnf(c);
  }
  TOPICREC r;
  memset(&r, 0, sizeof r);
  CopyField(r.szName, sizeof r.szName, th.szTopic);
  CopyField(r.szFileName, sizeof r.szFileName, base);
  r.po = dbHeader.poDefault;
  char fls[16];
  snprintf(fls, sizeof fls, "%s.FLS", base);
  if (TVQUERYFILEEXISTS(fls, FOLDER_FLIST)) r.wFlags |= TF_FILES;
  HTOPIC t = InsertTopicNode(c, &r);
  if (!t) return nullptr;
  // The counts start at 0: the load's repair adds the messages found to the topic,
  // its conference and the totals.
  if (!LoadTopicMsgs(t, TRUE) && nLastLoadFailure == LF_NOFILE) AcceptEmptyTopic(t);
  UnloadTopicMsgs(t);
  fDatabaseDirty = TRUE;
  return t;
}

// The names are gathered before any of them is handled, because the callers delete files from the
// same folder while they work through the list. Names with no characters or more than 8 before the
// dot are left out.
std::vector<std::string> TextFileBases() {
  std::vector<std::string> v;
  struct find_t f;
  if (FindFirstInFolder("*.TXT", FOLDER_DATA, 0, &f) != 0) return v;
  do {
    std::string n = f.name;
    size_t dot = n.find('.');
    if (dot != std::string::npos && dot > 0 && dot <= 8) v.push_back(n.substr(0, dot));
  } while (FindNextEntry(0, &f) == 0);
  return v;
}

// Each text file without a topic goes one of three ways: without a valid header it is passed over,
// as the leftover of a compacted topic it is removed, and otherwise it is reported and taken into
// the index. Without automatic repair the last two are only reported.
void Checker::ScanForOrphans() {
  for (const std::string& base : TextFileBases()) {
    if (stopped) return;
    if (TopicWithBase(base.c_str())) continue;
    char file[16];
    snprintf(file, sizeof file, "%s.TXT", base.c_str());
    TXTHEADER th;
    if (!ReadHeaderOf(file, &th)) continue;
    if (HTOPIC s = SupersedingTopic(base.c_str(), th)) {
      if (o.fAutoFix) RemoveSuperseded(base.c_str(), s);
      Found(s->hConf, s, 0, kSuperseded);
      continue;
    }
    std::string what = std::string(kOrphan) + " (" + file + ")";
    // Reported here rather than through Found, because the conference and topic exist only as
    // names in the header until the files are adopted.
    pp.dwErrors++;
    if (hLog != HFILE_ERROR) {
      char who[120];
      snprintf(who, sizeof who, "%s/%s", th.szConference, th.szTopic);
      char line[300];
      snprintf(line, sizeof line, "%-24s : %s\r\n", who, what.c_str());
      Line(hLog, line);
    }
    // The progress window shows what was found.
    pp.lpszFix = what.c_str();
    Tell(CK_FIX);
    pp.lpszFix = nullptr;
    if (o.fAutoFix) {
      HTOPIC t = AdoptTopicFiles(base.c_str(), th);
      if (t) LogLine(hLog, t->hConf, t, kAdopted);
    }
  }
}

// Opens the log for adding at its end, or creates it. HFILE_ERROR does not end the check; the
// later log calls then do nothing.
HFILE OpenRepairLog() {
  HFILE h = _lopen(REPAIR_LOG, OF_WRITE);
  if (h == HFILE_ERROR) h = _lcreat(REPAIR_LOG, 0);
  if (h == HFILE_ERROR) {
    char text[400];
    snprintf(text, sizeof text, Text(7619).c_str(), REPAIR_LOG);
    ShowMessageBox(hwndFrame, 0, text, MB_OK | MB_ICONEXCLAMATION);
    return HFILE_ERROR;
  }
  LONG size = _llseek(h, 0, 2);
  // Above 60,000 bytes the user is asked whether to empty the log; 6 is the answer Yes. After
  // either answer the position goes to the end again.
  if (size > 60000) {
    char text[300];
    snprintf(text, sizeof text, Text(8153).c_str(), REPAIR_LOG);
    if (ShowMessageBox(hwndFrame, 0, text, 0x0004 /* MB_YESNO */ | 0x0020 /* MB_ICONQUESTION */) == 6) {
      _llseek(h, 0, 0);
      _chsize(h, 0);
    }
    _llseek(h, 0, 2);
  }
  return h;
}

// Writes a header with the current default purge options and no conferences. The data is committed
// to disk under a temporary name before it replaces DATABASE.DAT, so a failure before that step
// leaves the index file untouched.
bool WriteEmptyIndex() {
  BYTE b[DBHEADER_SIZE];
  DBHEADER h{DB_MAGIC, DB_VERSION, dbHeader.poDefault};
  WriteDbHeader(b, &h);
  const char kNew[] = "DATABASE.NEW";
  HFILE f = TVCREATEFILE(kNew, FOLDER_DATA, 0);
  if (f == HFILE_ERROR) return false;
  bool ok = WriteAll(f, b, sizeof b) && _commit(f) == 0;
  // The close stands first in the condition so that the handle is closed even after a failed
  // write.
  ok = _lclose(f) != HFILE_ERROR && ok;
  char from[PATH_MAX_DOS], to[PATH_MAX_DOS];
  ok = ok && MakeFolderPath(from, sizeof from, kNew, FOLDER_DATA) &&
       MakeFolderPath(to, sizeof to, "DATABASE.DAT", FOLDER_DATA) && ReplaceFileSafely(from, to);
  if (!ok) TVDELETEFILE(kNew, FOLDER_DATA);
  return ok;
}

// Adds up the stored topic counts, which serve here as the total for the progress display.
DWORD CountTopics() {
  DWORD n = 0;
  for (HCONF c = lpFirstConf; c; c = c->lpNext) n += c->rec.wTopics;
  return n;
}

}  // namespace

void WriteRepairLogLine(HFILE h, HCONF c, HTOPIC t, UINT id) { LogLine(h, c, t, Text(id).c_str()); }

// Checks every conference with its topics, then looks for files the index does not know, and
// returns the number of problems. With a missing or damaged index it tries a rebuild instead and
// returns 0, so the caller must look at rebuilt before taking 0 for a good result.
DWORD RunDatabaseCheck(const REPAIROPTIONS* opts, CHECKPROC cb, LPARAM lp, BOOL* rebuilt) {
  if (rebuilt) *rebuilt = FALSE;
  Checker k{opts ? *opts : DefaultRepairOptions(), cb, lp};
  if (k.o.fReport) k.hLog = OpenRepairLog();
  StampLine(k.hLog, 7618);
  if (!TVQUERYFILEEXISTS("DATABASE.DAT", FOLDER_DATA) || fDatabaseTruncated) {
    BOOL r = RebuildDatabase(hwndFrame);
    if (rebuilt) *rebuilt = r;
    if (r) LogLine(k.hLog, nullptr, nullptr, "Database index rebuilt from the topic files");
    StampLine(k.hLog, 7620);
    Line(k.hLog, "\r\n");
    if (k.hLog != HFILE_ERROR) _lclose(k.hLog);
    return 0;
  }
  // Closing the cached handles first also writes the appends still held in memory, so the check
  // finds them in the files.
  CloseThdFile();
  k.pp.dwTopicsTotal = CountTopics();
  for (HCONF c = lpFirstConf; c && !k.stopped; c = c->lpNext) k.CheckConference(c);
  // Runs after the conferences, so topics adopted here are not checked again in the same run.
  if (!k.stopped) k.ScanForOrphans();
  StampLine(k.hLog, 7620);
  Line(k.hLog, "\r\n");
  if (k.hLog != HFILE_ERROR) _lclose(k.hLog);
  // A run without problems leaves the save to whoever next acts on this flag; with problems the
  // index is saved at once.
  fDatabaseDirty = TRUE;
  if (k.pp.dwErrors && !SaveDatabase())
    ADDEVENTLOGITEM(LOG_ERROR | LOG_DATABASE, "Database index not saved after the check");
  NotifyUnreadChanged();
  return k.pp.dwErrors;
}

// TRUE when the index was rebuilt or problems were found; FALSE when the dialog was cancelled or
// nothing was found.
BOOL CheckDatabase() {
  REPAIROPTIONS o = DefaultRepairOptions();
  fRepairAutoFix = o.fAutoFix;
  fRepairReport = o.fReport;
  fRepairRebuild = o.fRebuild;
  fRepairUsenet = o.fUsenet;
  if (MsgbaseHost.lpfnRepairOptionsDialog && !MsgbaseHost.lpfnRepairOptionsDialog(hwndFrame, &o)) return FALSE;
  fRepairAutoFix = o.fAutoFix;
  fRepairReport = o.fReport;
  fRepairRebuild = o.fRebuild;
  fRepairUsenet = o.fUsenet;
  // The main window is disabled while the check runs, as progress callbacks come in the middle of
  // walks over the topics and messages.
  if (hwndFrame) EnableWindow(hwndFrame, FALSE);
  BOOL rebuilt = FALSE;
  DWORD found = RunDatabaseCheck(&o, MsgbaseHost.lpfnCheckProgress, lCheckProgressParam, &rebuilt);
  if (hwndFrame) EnableWindow(hwndFrame, TRUE);
  if (rebuilt) return TRUE;
  if (!found) {
    ShowMessageBox(hwndFrame, 0, Text(7625).c_str(), MB_OK | 0x0040 /* MB_ICONINFORMATION */);
    return FALSE;
  }
  UINT id = o.fReport ? 7634 : o.fAutoFix ? 7626 : 7857;
  ShowMessageBox(hwndFrame, 0, Text(id).c_str(), MB_OK | 0x0040);
  return TRUE;
}

// Asks first, then takes the topic files the index does not name back into it, saves and loads the
// result. TRUE means that the new index was both saved and read back; a refusal or a failure of
// either gives FALSE.
BOOL RebuildDatabase(HWND owner) {
  bool missing = !TVQUERYFILEEXISTS("DATABASE.DAT", FOLDER_DATA);
  const char* ask =
      missing ? "Tivor could not find the database index file.\n\nTivor can attempt to rebuild the index from the "
                "individual message files. Messages keep their threading and their attributes (unread, kept, "
                "ignored), and file and participant lists are found again, but the settings of conferences and "
                "topics are lost: every topic gets the default purge options and no signature, local and "
                "read-only topics become ordinary ones, moderator lists are empty and conferences are sorted by "
                "name.\n\nShould Tivor go ahead and rebuild ?"
              : "The database index file is damaged: some conferences or topics could not be read from it.\n\n"
                "Tivor can attempt to take them back from the individual message files. They keep their messages "
                "with their attributes, but come back with the default settings.\n\nShould Tivor go ahead "
                "and rebuild ?";
  if (ShowMessageBox(owner, 521, ask, 0x0004 /* MB_YESNO */ | 0x0020 /* MB_ICONQUESTION */) != 6) return FALSE;
  CloseThdFile();
  // An empty index first: it loads as the missing one does, and a save that a crash
  // cuts short is then never taken for the index (a lone DATABASE.TMP would be).
  if (missing && !WriteEmptyIndex()) return FALSE;
  // What the index still holds stays with its settings; every topic file it does not
  // name is taken back. A file with the names of a topic already taken is a topic of
  // its own: its texts are in its own file.
  for (const std::string& base : TextFileBases()) {
    // The same choice as in ScanForOrphans, but without counting or logging, as the user has
    // already agreed to the repair.
    if (TopicWithBase(base.c_str())) continue;
    char file[16];
    snprintf(file, sizeof file, "%s.TXT", base.c_str());
    TXTHEADER th;
    if (!ReadHeaderOf(file, &th)) continue;
    if (HTOPIC s = SupersedingTopic(base.c_str(), th)) {
      RemoveSuperseded(base.c_str(), s);
      continue;
    }
    HTOPIC t = AdoptTopicFiles(base.c_str(), th);
    if (t && MsgbaseHost.lpfnCheckProgress) {
      CHECKPROGRESS pp{};
      pp.hConf = t->hConf;
      pp.hTopic = t;
      MsgbaseHost.lpfnCheckProgress(CK_TOPIC, &pp, lCheckProgressParam);
    }
  }
  fDatabaseDirty = TRUE;
  if (!SaveDatabase()) {
    // The rebuilt tree stays in memory for the next save.
    ADDEVENTLOGITEM(LOG_ERROR | LOG_DATABASE, "Rebuilt database index could not be saved");
    return FALSE;
  }
  // Loading again makes memory match the saved file. Conference, topic and message handles taken
  // before this point must not be used afterwards, so the list window is told once the new tree is
  // in place.
  FreeDatabase();
  if (!LoadDatabase()) return FALSE;
  if (hwndConfList) SendMessage(hwndConfList, (UINT)WM_CONFCREATED, 0, 0);
  return TRUE;
}
