// DATABASE.DAT: loading the index (with the conversions of the older versions),
// saving it through DATABASE.TMP, freeing the tree, and making base names.
#include "alloc.h"
#include "appends.h"
#include "eventlog.h"
#include "files.h"
#include "msgbase.h"
#include "msgindex.h"
#include "texts.h"
#include "upcalls.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

DBHEADER dbHeader = {DB_MAGIC, DB_VERSION, {PO_MAXMSGS | PO_COMPACT, 100, 30}};
HTOPIC lpThdTopic;
HFILE hThdFile = HFILE_ERROR;
HTOPIC lpTxtTopic;
HFILE hTxtFile = HFILE_ERROR;
int bShareInstalled;
BOOL fDatabaseTruncated;

namespace {

const char kDat[] = "DATABASE.DAT";
const char kTmp[] = "DATABASE.TMP";
const char kBad[] = "DATABASE.BAD";

std::string DataPath(const char* name) {
  char p[PATH_MAX_DOS];
  if (!MakeFolderPath(p, sizeof p, name, FOLDER_DATA)) return {};
  return p;
}

bool Exists(const char* name, int folder) {
  char p[PATH_MAX_DOS];
  return MakeFolderPath(p, sizeof p, name, folder) && _access(p, 0) == 0;
}

// Reads a whole file of the data folder; false when it cannot be opened or read.
bool ReadDataFile(const char* name, std::vector<BYTE>& out, int* dosError) {
  out.clear();
  HFILE h = TVOPENFILE(name, FOLDER_DATA, OF_READ);
  if (h == HFILE_ERROR) {
    if (dosError) *dosError = PlatformDosError();
    return false;
  }
  bool ok = ReadOpenFile(h, out, dosError);
  _lclose(h);
  return ok;
}

// An index that parses to its last byte. A save cut short by a crash does not, and
// must never be taken for the base.
bool IsWholeIndex(const std::vector<BYTE>& f) {
  if (f.size() < DBHEADER_SIZE) return false;
  DBHEADER h{};
  ReadDbHeader(f.data(), &h);
  const bool v100 = h.wVersion == DB_VERSION_100;
  if (!((h.wVersion == DB_VERSION && h.wMagic == DB_MAGIC) || h.wVersion == DB_VERSION_110 || v100)) return false;
  const size_t confSize = v100 ? CONFREC100_SIZE : CONFREC_SIZE;
  const size_t topicSize = v100 ? TOPICREC100_SIZE : TOPICREC_SIZE;
  size_t at = DBHEADER_SIZE;
  while (at < f.size()) {
    if (f.size() - at < confSize) return false;
    CONFREC cr;
    if (v100)
      ReadConfRec100(f.data() + at, &cr);
    else
      ReadConfRec(f.data() + at, &cr);
    at += confSize;
    const size_t need = size_t(cr.wTopics) * topicSize;
    if (f.size() - at < need) return false;
    at += need;
  }
  return true;
}

void Report(const char* text, WORD kind) {
  ADDEVENTLOGITEM(kind, text);
  ShowMessageBox(hwndFrame, 0, text, MB_ICONEXCLAMATION);
}

void ResetTree() {
  lpFirstConf = lpLastConf = nullptr;
  dwTotalUnread = dwTotalMarked = dwTotalPriority = 0;
  lpThdTopic = nullptr;
}

// ---------------------------------------------------------------- conversions

// The progress dialogs of the conversion, when the windows give them.
constexpr UINT kConvertingDialog = 6295;
constexpr UINT kRenumberingDialog = 6296;

HWND OpenProgress(UINT idTemplate, UINT idText, int nRange) {
  return MsgbaseHost.lpfnOpenProgress ? MsgbaseHost.lpfnOpenProgress(idTemplate, idText, nRange) : 0;
}
void StepProgress(HWND hDlg, int nPos) {
  if (hDlg && MsgbaseHost.lpfnStepProgress) MsgbaseHost.lpfnStepProgress(hDlg, nPos);
}
void CloseProgress(HWND hDlg) {
  if (hDlg && MsgbaseHost.lpfnCloseProgress) MsgbaseHost.lpfnCloseProgress(hDlg);
}

// A .THD of the older layout whose slots name their own offsets; anything else (a
// file already converted, for one) is left alone, so a topic is never converted twice.
bool SlotsNameTheirOffsets(const std::vector<BYTE>& f, size_t recSize, size_t posField) {
  if (f.size() % recSize) return false;
  for (size_t i = 0; i * recSize < f.size(); ++i) {
    const BYTE* p = f.data() + i * recSize + posField;
    DWORD pos = (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
    if (pos != i * recSize) return false;
  }
  return true;
}

bool WriteNewFile(const char* name, const std::vector<BYTE>& data) {
  HFILE h = TVCREATEFILE(name, FOLDER_DATA, 0);
  if (h == HFILE_ERROR) return false;
  bool ok = WriteAll(h, data.data(), (DWORD)data.size());
  ok = _commit(h) == 0 && ok;
  ok = _lclose(h) != HFILE_ERROR && ok;
  if (!ok) TVDELETEFILE(name, FOLDER_DATA);
  return ok;
}

bool Swap(const char* work, const char* target) {
  return ReplaceFileSafely(DataPath(work).c_str(), DataPath(target).c_str());
}

// 0 done or skipped, -1 a write failed (the whole conversion stops).
int ConvertTopic110(HTOPIC t) {
  std::string base = t->rec.szFileName;
  std::string thd = base + ".THD", xxx = base + ".XXX";
  std::vector<BYTE> old;
  if (!ReadDataFile(thd.c_str(), old, nullptr)) return 0;
  if (!SlotsNameTheirOffsets(old, THDREC110_SIZE, 142)) return 0;
  std::vector<BYTE> out(old.size() / THDREC110_SIZE * THDREC_SIZE);
  for (size_t i = 0; i * THDREC110_SIZE < old.size(); ++i) {
    THDREC r;
    ReadThdRec110(old.data() + i * THDREC110_SIZE, &r);
    r.dwThdPos = (DWORD)(i * THDREC_SIZE);
    WriteThdRec(out.data() + i * THDREC_SIZE, &r);
  }
  if (!WriteNewFile(xxx.c_str(), out)) return -1;
  if (!Swap(xxx.c_str(), thd.c_str())) {
    TVDELETEFILE(xxx.c_str(), FOLDER_DATA);
    return -1;
  }
  return 0;
}

// The new .TXT (.YYY) is written before the new .THD (.XXX), and swapped in first.
// So .XXX without .YYY means the .TXT swap happened and .XXX is whole: the next
// start completes the .THD swap. Both present: nothing was swapped, start again.
int ConvertTopic100(HTOPIC t) {
  std::string base = t->rec.szFileName;
  std::string thd = base + ".THD", txt = base + ".TXT", xxx = base + ".XXX", yyy = base + ".YYY";
  if (Exists(xxx.c_str(), FOLDER_DATA)) {
    if (!Exists(yyy.c_str(), FOLDER_DATA)) {
      std::vector<BYTE> done;
      if (!ReadDataFile(xxx.c_str(), done, nullptr) || !SlotsNameTheirOffsets(done, THDREC_SIZE, 182)) {
        char text[120];
        snprintf(text, sizeof text, "Conversion of %s left in %s", thd.c_str(), xxx.c_str());
        ADDEVENTLOGITEM(LOG_ERROR | LOG_DATABASE, text);
        return 0;
      }
      return Swap(xxx.c_str(), thd.c_str()) ? 0 : -1;
    }
    TVDELETEFILE(xxx.c_str(), FOLDER_DATA);
  }
  if (Exists(yyy.c_str(), FOLDER_DATA)) TVDELETEFILE(yyy.c_str(), FOLDER_DATA);
  std::vector<BYTE> old, text;
  if (!ReadDataFile(thd.c_str(), old, nullptr)) return 0;
  if (!SlotsNameTheirOffsets(old, THDREC100_SIZE, 182)) return 0;
  if (!ReadDataFile(txt.c_str(), text, nullptr)) text.clear();
  TXTHEADER th;
  memset(&th, 0, sizeof th);
  th.wMagic = TXT_MAGIC;
  CopyField(th.szConference, sizeof th.szConference, t->hConf->rec.szName);
  CopyField(th.szTopic, sizeof th.szTopic, t->rec.szName);
  CopyField(th.szConfFile, sizeof th.szConfFile, t->hConf->rec.szFileName);
  std::vector<BYTE> newTxt(TXTHEADER_SIZE), newThd;
  WriteTxtHeader(newTxt.data(), &th);
  DWORD prio = 0;
  for (size_t i = 0; i * THDREC100_SIZE < old.size(); ++i) {
    PumpMessage(0);
    THDREC r;
    ReadThdRec100(old.data() + i * THDREC100_SIZE, &r);
    if (r.wAttr & MA_REMOVED) continue;
    if ((unsigned long long)r.dwTextOffset + r.dwTextLength > text.size()) continue;
    DWORD off = (DWORD)newTxt.size();
    newTxt.insert(newTxt.end(), text.begin() + r.dwTextOffset, text.begin() + r.dwTextOffset + r.dwTextLength);
    r.dwTextOffset = off;
    r.dwThdPos = (DWORD)newThd.size();
    r.dwOrigNumber = 0;
    if (r.wAttr & MA_PRIORITY) ++prio;
    size_t at = newThd.size();
    newThd.resize(at + THDREC_SIZE);
    WriteThdRec(newThd.data() + at, &r);
  }
  if (!WriteNewFile(yyy.c_str(), newTxt)) return -1;
  if (!WriteNewFile(xxx.c_str(), newThd)) {
    TVDELETEFILE(yyy.c_str(), FOLDER_DATA);
    return -1;
  }
  if (!Swap(yyy.c_str(), txt.c_str()) || !Swap(xxx.c_str(), thd.c_str())) return -1;
  t->rec.dwPriority = prio;
  return 0;
}

void RenumberMail() {
  HCONF c = OPENCONFERENCE("mail");
  HTOPIC t = c ? OPENTOPIC(c, "messages") : nullptr;
  if (!t || !LoadTopicMsgs(t, TRUE)) return;
  HWND hDlg = OpenProgress(kRenumberingDialog, 0, int(t->rec.dwMsgs));
  LOCKTOPIC(t);
  DWORD counter = 1;
  for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum) {
    if (hDlg) {
      PumpMessage(hDlg);
      StepProgress(hDlg, int(counter));
    }
    // The conversion left every service number 0: one already set means this
    // message was renumbered by a run that stopped, and is left as it is.
    if (m->rec.dwOrigNumber != 0) {
      counter = m->rec.dwNumber + 1;
      continue;
    }
    HFILE h = LockMsgRecord(m);
    if (h == HFILE_ERROR) continue;
    THDREC old = m->rec;
    IndexRecordChanging(t, m, &old);
    m->rec.dwOrigNumber = old.dwNumber;
    m->rec.dwNumber = counter++;
    if (m->rec.dwCommentTo) {
      for (HMSG p = m->lpPrevThread; p; p = p->lpPrevThread) {
        if (p->rec.dwOrigNumber == m->rec.dwCommentTo) {
          m->rec.dwCommentTo = p->rec.dwNumber;
          break;
        }
      }
    }
    IndexRecordChanged(t, m);
    UnlockMsgRecord(h, m);
  }
  t->rec.dwFirst = 1;
  t->rec.dwLast = counter - 1;
  ReleaseTopicLock(t);
  CloseProgress(hDlg);
  // The numbers changed under the index: the next use reads the topic afresh.
  FreeTopicMsgs(t);
}

int ConvertAll(WORD version) {
  int nTopics = 0;
  for (HCONF c = lpFirstConf; c; c = c->lpNext)
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) ++nTopics;
  HWND hDlg = OpenProgress(kConvertingDialog, version == DB_VERSION_110 ? 8130 : 8129, nTopics);
  int done = 0, result = 0;
  for (HCONF c = lpFirstConf; c && result == 0; c = c->lpNext)
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
      if (hDlg) PumpMessage(hDlg);
      if ((version == DB_VERSION_110 ? ConvertTopic110(t) : ConvertTopic100(t)) < 0) {
        result = -1;
        break;
      }
      StepProgress(hDlg, ++done);
    }
  CloseProgress(hDlg);
  return result;
}

}  // namespace

void CloseThdFile() {
  appends::WriteHeld();
  if (hThdFile != HFILE_ERROR) _lclose(hThdFile);
  hThdFile = HFILE_ERROR;
  lpThdTopic = nullptr;
  if (hTxtFile != HFILE_ERROR) _lclose(hTxtFile);
  hTxtFile = HFILE_ERROR;
  lpTxtTopic = nullptr;
  appends::Reset();
}

BOOL FlushTopicWrites() {
  appends::WriteHeld();
  return !appends::TakeFailure();
}

namespace {

constexpr unsigned kFirstNumber = 1000, kLastNumber = 65535;

// The number of a base name made under the two characters ("ab1234" -> 1234; case
// aside, as DOS names are), or 0 for another kind of name.
unsigned NumberUnder(const char (&base)[9], char c1, char c2) {
  if (toupper((unsigned char)base[0]) != toupper((unsigned char)c1) ||
      toupper((unsigned char)base[1]) != toupper((unsigned char)c2) || base[2] < '1' || base[2] > '9')
    return 0;
  unsigned n = 0;
  for (size_t i = 2; i < sizeof base && base[i]; ++i) {
    if (base[i] < '0' || base[i] > '9') return 0;
    n = n * 10 + unsigned(base[i] - '0');
    if (n > kLastNumber) return 0;
  }
  return n >= kFirstNumber ? n : 0;
}

// The numbers under the two characters that the loaded base gives its topics' or its
// conferences' files. One of them is never handed out again, even when its files went:
// two topics on one base name would write into each other's files. One walk of the
// tree instead of a look at the disk for each number.
std::vector<bool> NumbersInUse(char c1, char c2, bool topics) {
  std::vector<bool> used(kLastNumber + 1 - kFirstNumber);
  auto note = [&](const char(&base)[9]) {
    if (unsigned n = NumberUnder(base, c1, c2)) used[n - kFirstNumber] = true;
  };
  for (HCONF c = lpFirstConf; c; c = c->lpNext) {
    if (!topics)
      note(c->rec.szFileName);
    else
      for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) note(t->rec.szFileName);
  }
  return used;
}

}  // namespace

BOOL MakeUniqueFileName(LPCSTR name, LPCSTR ext, BOOL fCreate, LPSTR out, int nFolder) {
  char c1 = name[0], c2 = name[0] ? name[1] : 0;
  if (!IsFileNameChar((unsigned char)c1)) c1 = '_';
  if (!IsFileNameChar((unsigned char)c2)) c2 = '_';
  const char* e = ext[0] == '.' ? ext + 1 : ext;
  bool topic = strcmp(e, "TXT") == 0;
  bool conf = strcmp(e, "CNF") == 0;
  std::vector<bool> used;
  if (nFolder == FOLDER_DATA && (topic || conf)) used = NumbersInUse(c1, c2, topic);
  for (unsigned n = kFirstNumber; n <= kLastNumber; ++n) {
    if (!used.empty() && used[n - kFirstNumber]) continue;
    char base[9], file[16];
    snprintf(base, sizeof base, "%c%c%u", c1, c2, n);
    snprintf(file, sizeof file, "%s.%s", base, e);
    if (Exists(file, nFolder)) continue;
    // Files a crash or a delete left under this base must not be inherited.
    bool taken = false;
    if (topic) {
      for (const char* x : {"THD", "WRK", "BAK", "XXX", "YYY"}) {
        snprintf(file, sizeof file, "%s.%s", base, x);
        taken = taken || Exists(file, nFolder);
      }
      snprintf(file, sizeof file, "%s.FLS", base);
      taken = taken || Exists(file, FOLDER_FLIST);
    }
    if (conf) {
      snprintf(file, sizeof file, "%s.PAR", base);
      taken = taken || Exists(file, FOLDER_PARLIST);
    }
    if (taken) continue;
    strcpy(out, base);
    if (fCreate) {
      snprintf(file, sizeof file, "%s.%s", base, e);
      HFILE h = TVCREATEFILE(file, nFolder, 0);
      if (h != HFILE_ERROR) _lclose(h);
    }
    return TRUE;
  }
  out[0] = 0;
  return FALSE;
}

BOOL LoadDatabase() {
  dbHeader = DBHEADER{DB_MAGIC, DB_VERSION, {PO_MAXMSGS | PO_COMPACT, 100, 30}};
  fDatabaseTruncated = FALSE;
  std::vector<BYTE> f;
  int err = 0;
  if (!ReadDataFile(kDat, f, &err)) {
    bool missing = err == DOSERR_FILE_NOT_FOUND || err == DOSERR_PATH_NOT_FOUND;
    if (!missing) {
      // An index that exists but cannot be read is not an empty base.
      char text[200];
      snprintf(text, sizeof text, "Database file '%s' cannot be read", kDat);
      Report(text, LOG_ERROR | LOG_DATABASE);
      return FALSE;
    }
    // A save that stopped after writing DATABASE.TMP whole: that file is the index.
    // One cut short by a crash is kept as DATABASE.BAD and the base starts empty.
    std::vector<BYTE> tmp;
    const bool haveTmp = Exists(kTmp, FOLDER_DATA);
    if (haveTmp && ReadDataFile(kTmp, tmp, nullptr) && IsWholeIndex(tmp) && Swap(kTmp, kDat) &&
        ReadDataFile(kDat, f, &err)) {
      ADDEVENTLOGITEM(LOG_WARNING | LOG_DATABASE, "Database index recovered from DATABASE.TMP");
    } else {
      if (haveTmp && Exists(kTmp, FOLDER_DATA)) {
        if (Swap(kTmp, kBad))
          ADDEVENTLOGITEM(LOG_WARNING | LOG_DATABASE, "Incomplete DATABASE.TMP kept as DATABASE.BAD");
        else
          ADDEVENTLOGITEM(LOG_ERROR | LOG_DATABASE, "Incomplete DATABASE.TMP could not be kept as DATABASE.BAD");
      }
      fDatabaseDirty = FALSE;
      NotifyUnreadChanged();
      return TRUE;
    }
  }
  bShareInstalled = DosShareInstalled() ? -1 : 0;
  DBHEADER h{};
  bool ok = f.size() >= DBHEADER_SIZE;
  if (ok) {
    ReadDbHeader(f.data(), &h);
    ok = (h.wVersion == DB_VERSION && h.wMagic == DB_MAGIC) || h.wVersion == DB_VERSION_110 ||
         h.wVersion == DB_VERSION_100;
  }
  if (!ok) {
    char fmt[256], text[300];
    snprintf(fmt, sizeof fmt, "%s", LoadText(7630));
    if (!strstr(fmt, "%s")) snprintf(fmt, sizeof fmt, "Database file '%%s' is not valid for this version of Tivor");
    snprintf(text, sizeof text, fmt, kDat);
    ShowMessageBox(0, 0, text, MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (h.wVersion == DB_VERSION_100) {
    if (MsgbaseHost.lpfnAskConvertDatabase) {
      if (!MsgbaseHost.lpfnAskConvertDatabase(hwndFrame)) return FALSE;
    } else {
      int answer = ShowMessageBox(hwndFrame, 0,
                                  "Your database format is out of date. Tivor needs to convert your existing "
                                  "database to the new format before it can continue.",
                                  MB_ICONEXCLAMATION | 0x0001 /* MB_OKCANCEL */);
      if (answer != IDOK) return FALSE;
    }
  }
  dbHeader.poDefault = h.poDefault;
  const size_t confSize = h.wVersion == DB_VERSION_100 ? CONFREC100_SIZE : CONFREC_SIZE;
  const size_t topicSize = h.wVersion == DB_VERSION_100 ? TOPICREC100_SIZE : TOPICREC_SIZE;
  size_t at = DBHEADER_SIZE;
  bool truncated = false;
  std::unordered_map<std::string, HCONF> confs;
  std::unordered_map<std::string, HTOPIC> topics;  // conference pointer + name
  while (at < f.size()) {
    if (f.size() - at < confSize) {
      truncated = true;
      break;
    }
    CONFREC cr;
    if (h.wVersion == DB_VERSION_100)
      ReadConfRec100(f.data() + at, &cr);
    else
      ReadConfRec(f.data() + at, &cr);
    at += confSize;
    WORD wTopics = cr.wTopics;
    cr.wTopics = 0;
    HCONF c;
    auto ci = confs.find(cr.szName);
    if (ci != confs.end()) {
      c = ci->second;
    } else {
      c = InsertConferenceNode(&cr, FALSE);
      if (!c) {
        FreeDatabase();
        return FALSE;
      }
      confs.emplace(cr.szName, c);
      if (h.wVersion == DB_VERSION_100) MakeUniqueFileName(c->rec.szName, "CNF", TRUE, c->rec.szFileName, FOLDER_DATA);
    }
    for (WORD i = 0; i < wTopics; ++i) {
      if (f.size() - at < topicSize) {
        truncated = true;
        break;
      }
      TOPICREC tr;
      if (h.wVersion == DB_VERSION_100)
        ReadTopicRec100(f.data() + at, &tr);
      else
        ReadTopicRec(f.data() + at, &tr);
      at += topicSize;
      std::string key = std::to_string((uintptr_t)c) + "/" + tr.szName;
      auto ti = topics.find(key);
      if (ti != topics.end()) {
        // The same topic twice: counted once. A second topic of that name with files
        // of its own stays a topic of its own, so its messages are not orphaned.
        if (strcmp(ti->second->rec.szFileName, tr.szFileName) == 0) continue;
        char text[200];
        snprintf(text, sizeof text, "Duplicate topic %s/%s kept", c->rec.szName, tr.szName);
        ADDEVENTLOGITEM(LOG_WARNING | LOG_DATABASE, text);
      }
      HTOPIC t = InsertTopicNode(c, &tr);
      if (!t) {
        FreeDatabase();
        return FALSE;
      }
      if (ti == topics.end()) topics.emplace(key, t);
      dwTotalUnread += tr.dwUnread;
      dwTotalMarked += tr.dwMarked;
      dwTotalPriority += tr.dwPriority;
      c->dwMsgs += tr.dwMsgs;
      c->dwUnread += tr.dwUnread;
    }
    if (truncated) break;
  }
  if (truncated) {
    // Reported, never taken silently for a smaller base; the next save keeps the
    // damaged file as DATABASE.BAD.
    fDatabaseTruncated = TRUE;
    char text[256];
    snprintf(text, sizeof text,
             "Database file '%s' is cut short: conferences or topics after byte %u could not be read", kDat,
             (unsigned)at);
    Report(text, LOG_ERROR | LOG_DATABASE);
  }
  bool converted = false;
  if (h.wVersion == DB_VERSION_110 || h.wVersion == DB_VERSION_100) {
    if (ConvertAll(h.wVersion) < 0) {
      char text[200];
      snprintf(text, sizeof text, "%s", LoadText(7627));
      if (!text[0])
        snprintf(text, sizeof text,
                 "Tivor ran out of disk space during the conversion - the database conversion is incomplete");
      Report(text, LOG_ERROR | LOG_DATABASE);
      FreeDatabase();
      return FALSE;
    }
    if (h.wVersion == DB_VERSION_100) RenumberMail();
    converted = true;
  }
  if (converted) {
    fDatabaseDirty = TRUE;
    if (!SaveDatabase()) return FALSE;
    if (h.wVersion == DB_VERSION_100) TVRENAMEFILE("signatur.txt", "global.sig", FOLDER_SIG);
  }
  NotifyUnreadChanged();
  fDatabaseDirty = FALSE;
  return TRUE;
}

BOOL SaveDatabase() {
  SweepIdleTopics();
  CloseThdFile();
  // A held message write that failed makes the save fail too, once; the index is
  // written all the same, with the messages as they now are.
  const BOOL ok = !appends::TakeFailure();
  if (!fDatabaseDirty) return ok;
  if (!lpFirstConf) {
    TVDELETEFILE(kDat, FOLDER_DATA);
    if (Exists(kDat, FOLDER_DATA)) return FALSE;
    fDatabaseDirty = FALSE;
    return ok;
  }
  std::vector<BYTE> buf(DBHEADER_SIZE);
  DBHEADER h{DB_MAGIC, DB_VERSION, dbHeader.poDefault};
  WriteDbHeader(buf.data(), &h);
  for (HCONF c = lpFirstConf; c; c = c->lpNext) {
    size_t at = buf.size();
    buf.resize(at + CONFREC_SIZE);
    WriteConfRec(buf.data() + at, &c->rec);
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
      at = buf.size();
      buf.resize(at + TOPICREC_SIZE);
      WriteTopicRec(buf.data() + at, &t->rec);
    }
  }
  if (!WriteNewFile(kTmp, buf)) return FALSE;
  if (fDatabaseTruncated && Exists(kDat, FOLDER_DATA) && !Swap(kDat, kBad)) {
    TVDELETEFILE(kTmp, FOLDER_DATA);
    ADDEVENTLOGITEM(LOG_ERROR | LOG_DATABASE, "Database file could not be kept as DATABASE.BAD");
    return FALSE;
  }
  if (!Swap(kTmp, kDat)) {
    TVDELETEFILE(kTmp, FOLDER_DATA);
    return FALSE;
  }
  dbHeader = h;
  fDatabaseTruncated = FALSE;
  fDatabaseDirty = FALSE;
  return ok;
}

void FreeDatabase() {
  CloseThdFile();
  // A held write that failed here is in the event log; the messages it concerned
  // are gone with the tree (callers save first).
  appends::TakeFailure();
  BroadcastToMdiChildren(WM_CONFDELETED, (WPARAM)-1, 0);
  RaiseEvent(5, -1);
  for (HCONF c = lpFirstConf; c;) {
    HCONF nc = c->lpNext;
    for (HTOPIC t = c->lpFirstTopic; t;) {
      HTOPIC nt = t->lpNext;
      t->wLockCount = 0;
      FreeTopicMsgs(t);
      t->bTag = 0;
      FreeMem(t);
      t = nt;
    }
    c->bTag = 0;
    FreeMem(c);
    c = nc;
  }
  ResetTree();
  // Freeing changes nothing on disk: the index must not be saved from an empty tree.
  fDatabaseDirty = FALSE;
}
