#include "views/findmsg.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "msgbase/alloc.h"
#include "msgbase/appends.h"
#include "msgbase/dates.h"
#include "msgbase/dlgfield.h"
#include "msgbase/files.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "res/findexp.h"
#include "res/msgwnd.h"
#include "views/basedlg.h"
#include "views/findtext.h"
#include "views/msgwnd.h"

FINDCRITERIA FindCriteria = {"", FALSE, FALSE, "", 0, 0xFFFF, "", ""};
HWND hwndFindDlg;

namespace {

// ---------------------------------------------------------------- dates

bool ReadNumber(const char*& p, int nMaxDigits, int* lpValue, int* lpDigits) {
  int v = 0, n = 0;
  while (*p >= '0' && *p <= '9' && n < nMaxDigits) {
    v = v * 10 + (*p++ - '0');
    ++n;
  }
  *lpValue = v;
  *lpDigits = n;
  return n > 0;
}

int DaysIn(int nYear, int nMonth) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
  return nMonth == 2 && leap ? 29 : days[nMonth - 1];
}

}  // namespace

int ParseDateText(LPCSTR lpszText, char chSep, int iDateOrder, DATEREC* lpDate) {
  const char* p = lpszText;
  while (*p == ' ') ++p;
  if (!*p) return -1;
  int v[3], digits[3];
  for (int i = 0; i < 3; ++i) {
    if (i && *p++ != chSep) return 0;
    if (!ReadNumber(p, 4, &v[i], &digits[i])) return 0;
  }
  while (*p == ' ') ++p;
  if (*p) return 0;
  int day, month, year, yearDigits;
  switch (iDateOrder) {
    case 0:
      month = v[0], day = v[1], year = v[2], yearDigits = digits[2];
      if (digits[0] > 2 || digits[1] > 2) return 0;
      break;
    case 2:
      year = v[0], month = v[1], day = v[2], yearDigits = digits[0];
      if (digits[1] > 2 || digits[2] > 2) return 0;
      break;
    default:
      day = v[0], month = v[1], year = v[2], yearDigits = digits[2];
      if (digits[0] > 2 || digits[1] > 2) return 0;
      break;
  }
  if (yearDigits <= 2)
    year += year < 80 ? 2000 : 1900;
  else if (yearDigits != 4)
    return 0;
  if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 || day > DaysIn(year, month)) return 0;
  lpDate->wYear = WORD(year);
  lpDate->wMonth = WORD(month);
  lpDate->wDay = WORD(day);
  lpDate->wDayOfWeek = WORD(DayOfWeek(year, month, day));
  return 1;
}

BOOL ParseDlgDate(HWND hDlg, int nId, DATEREC* lpDate) {
  char text[DATE_FIELD_LIMIT + 2] = "";
  GetDlgItemText(hDlg, nId, text, sizeof text);
  char sep[4] = "";
  GetIntlString("sDate", "/", sep, sizeof sep);
  int r = ParseDateText(text, sep[0] ? sep[0] : '/', GetIntlInt("iDate", 1), lpDate);
  if (r) return TRUE;
  ShowMessageBox(hDlg, 425, LoadText(IDS_FX_DATEFORMAT), MB_OK | MB_ICONEXCLAMATION);
  FocusAndSelect(hDlg, nId);
  return FALSE;
}

namespace {

// ---------------------------------------------------------------- the place

// The place kept between presses: names and numbers, with the indexes they had so
// that a deleted conference or topic is followed by the one that took its place.
struct FINDPLACE {
  BOOL fConf;
  char szConf[15];
  int iConf;
  BOOL fTopic;
  char szTopic[78];
  int iTopic;
  BOOL fMsg;
  DWORD dwMsg;
  BOOL fTopicDone;  // the topic's messages are all searched
  BOOL fConfDone;   // the conference's topics are all searched
  BOOL fScopeDone;  // stepped past the end of the scope: the next call says so
};
FINDPLACE Place;
HTOPIC hLockedTopic;  // the topic the search holds a lock on, 0 none
LPSTR lpszHeldText;   // the current message's text while a search goes on inside it
DWORD dwHeldLength;
DWORD dwHeldRecLength;  // the message's text length when its text was taken
DWORD dwSearchOffset;   // where the next search inside the held text starts
BOOL fFirstSearch, fSearching, fDialogClosed;

int IndexOfConf(HCONF c) {
  int i = 0;
  for (HCONF p = lpFirstConf; p; p = p->lpNext, ++i)
    if (p == c) return i;
  return -1;
}
HCONF ConfAt(int i) {
  HCONF c = lpFirstConf;
  while (c && i-- > 0) c = c->lpNext;
  return i > 0 ? nullptr : c;
}
int IndexOfTopic(HTOPIC t) {
  int i = 0;
  for (HTOPIC p = t->hConf->lpFirstTopic; p; p = p->lpNext, ++i)
    if (p == t) return i;
  return -1;
}
HTOPIC TopicAt(HCONF c, int i) {
  HTOPIC t = c->lpFirstTopic;
  while (t && i-- > 0) t = t->lpNext;
  return t;
}
bool IsLiveTopic(HTOPIC t) {
  for (HCONF c = lpFirstConf; c; c = c->lpNext)
    for (HTOPIC p = c->lpFirstTopic; p; p = p->lpNext)
      if (p == t) return true;
  return false;
}

void FreeHeldText() {
  if (lpszHeldText) FREEMSGTEXTBUFFER(lpszHeldText);
  lpszHeldText = nullptr;
  dwHeldLength = dwSearchOffset = 0;
}

void ReleaseLock() {
  // A topic deleted meanwhile took its lock with it.
  if (hLockedTopic && IsLiveTopic(hLockedTopic)) ReleaseTopicLock(hLockedTopic);
  hLockedTopic = nullptr;
}

void HoldLock(HTOPIC t) {
  if (hLockedTopic == t) return;
  ReleaseLock();
  LOCKTOPIC(t);
  hLockedTopic = t;
}

// The scope: 0 in *lphConf / *lphTopic for all; FALSE when a named scope is gone.
BOOL ResolveScope(HCONF* lphConf, HTOPIC* lphTopic) {
  *lphConf = nullptr;
  *lphTopic = nullptr;
  if (!FindCriteria.szScopeConf[0]) return TRUE;
  *lphConf = OPENCONFERENCE(FindCriteria.szScopeConf);
  if (!*lphConf) return FALSE;
  if (!FindCriteria.szScopeTopic[0]) return TRUE;
  *lphTopic = OPENTOPIC(*lphConf, FindCriteria.szScopeTopic);
  return *lphTopic != nullptr;
}

void SavePlace(HCONF c, HTOPIC t, HMSG m) {
  Place = FINDPLACE{};
  if (c) {
    Place.fConf = TRUE;
    lstrcpyn(Place.szConf, c->rec.szName, sizeof Place.szConf);
    Place.iConf = IndexOfConf(c);
  }
  if (t) {
    Place.fTopic = TRUE;
    lstrcpyn(Place.szTopic, t->rec.szName, sizeof Place.szTopic);
    Place.iTopic = IndexOfTopic(t);
  }
  if (m) {
    Place.fMsg = TRUE;
    Place.dwMsg = m->rec.dwNumber;
  }
}

bool LoadTopic(HTOPIC t) { return (t->rec.wFlags & TF_NOTLOADED) == 0 || LoadTopicMsgs(t, TRUE); }

// The kept place as handles.
struct RESOLVED {
  HCONF hConf;
  HTOPIC hTopic;
  HMSG hMsg;
  BOOL fSame;       // hMsg is the message the place names (not the one after a deleted one)
  BOOL fTopicDone;  // nothing of the topic is left to search
  BOOL fConfDone;   // nothing of the conference is left to search
};
RESOLVED ResolvePlace() {
  RESOLVED r{};
  if (!Place.fConf) return r;
  HCONF c = OPENCONFERENCE(Place.szConf);
  if (!c) {
    // Deleted: the one that followed it has taken its index; start there afresh.
    FreeHeldText();
    r.hConf = ConfAt(Place.iConf);
    r.fConfDone = r.hConf == nullptr;  // it was the last: the walk is at its end
    return r;
  }
  r.hConf = c;
  r.fConfDone = Place.fConfDone;
  if (r.fConfDone || !Place.fTopic) return r;
  HTOPIC t = OPENTOPIC(c, Place.szTopic);
  if (!t) {
    FreeHeldText();
    r.hTopic = TopicAt(c, Place.iTopic);
    r.fConfDone = r.hTopic == nullptr;
    return r;
  }
  r.hTopic = t;
  r.fTopicDone = Place.fTopicDone;
  if (r.fTopicDone || !Place.fMsg || !LoadTopic(t)) return r;
  for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum)
    if (m->rec.dwNumber >= Place.dwMsg) {
      r.hMsg = m;
      r.fSame = m->rec.dwNumber == Place.dwMsg;
      break;
    }
  // A purge may have left the message as a stub without its text.
  if (!r.fSame || (lpszHeldText && r.hMsg->rec.dwTextLength != dwHeldRecLength)) FreeHeldText();
  r.fTopicDone = r.hMsg == nullptr;  // the rest of the topic was deleted
  return r;
}

// ---------------------------------------------------------------- the texts of a topic

TOPICTEXTS Texts;

void DropTopicTexts() { FreeTopicTexts(&Texts); }

// The message's text: a view into the topic's file, or a block from GETMSGTEXT when
// the file could not be read whole (*lppBlock then owns it). False without a text.
bool MessageText(HMSG m, const char** lplpText, DWORD* lpdwLength, LPSTR* lppBlock) {
  *lppBlock = nullptr;
  ReadTopicTexts(&Texts, m->hTopic);
  if (const char* p = TopicMsgText(&Texts, m, lpdwLength)) {
    *lplpText = p;
    return true;
  }
  LPSTR b = GETMSGTEXT(m);
  if (!b) return false;
  *lppBlock = b;
  *lplpText = b;
  *lpdwLength = DWORD(strlen(b));
  return true;
}

// The offset where the body starts: after the first empty line for Mail and UseNet
// when their headers are hidden, else 0.
DWORD HeaderLength(HMSG m, const char* p, DWORD n) {
  HCONF c = m->hTopic->hConf;
  if (!*MsgWndLinks.lpfStripUsenetHeaders || !(IsMailConference(c) || IsUsenetConference(c))) return 0;
  for (DWORD i = 0; i + 3 < n; ++i)
    if (p[i] == '\r' && p[i + 1] == '\n' && p[i + 2] == '\r' && p[i + 3] == '\n') return i + 4;
  return 0;
}

// The search inside a text stops once it has moved past this offset.
constexpr DWORD SEARCH_OFFSET_LIMIT = 31999;

// The conditions a message's record alone decides: the author and the date.
bool RecordConditionsHold(const THDREC& r) {
  if (FindCriteria.szAuthor[0] && lstrcmpi(r.szAuthor, FindCriteria.szAuthor) != 0) return false;
  return r.wDate >= FindCriteria.wDateFrom && r.wDate <= FindCriteria.wDateTo;
}
bool CheapConditionsHold(HMSG m) { return RecordConditionsHold(m->rec); }
BOOL RecordWanted(const THDREC* lpRec, LPVOID) { return RecordConditionsHold(*lpRec); }

void DefaultShowMatch(HTOPIC t, HMSG m, DWORD dwStart, DWORD dwLength) {
  HWND h = OpenMessageWindow(t, m, FALSE);
  if (h) SelectFoundText(h, m, dwStart, dwLength);
}

void SetSearchingText(HWND hDlg, HTOPIC t) {
  if (!hDlg) return;
  char text[200];
  snprintf(text, sizeof text, "%s/%s", t->hConf->rec.szName, t->rec.szName);
  SetDlgItemText(hDlg, IDC_FN_SEARCHING, text);
}

bool EscapePressed() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

// Messages searched between two looks at the user's input.
constexpr DWORD INPUT_INTERVAL = 32;

}  // namespace

void(FAR* lpfnFindShowMatch)(HTOPIC, HMSG, DWORD, DWORD) = DefaultShowMatch;

void SelectFoundText(HWND hwnd, HMSG m, DWORD dwStart, DWORD dwLength) {
  HWND text = GetDlgItem(hwnd, IDC_MW_TEXT);
  if (!text) return;
  // The pane shows the text from its header's end, cut; positions are counted in 32
  // bits and only a selection inside what the pane holds is made.
  LPSTR body = GETMSGTEXT(m);
  if (!body) return;
  HCONF c = m->hTopic->hConf;
  BOOL strip = *MsgWndLinks.lpfStripUsenetHeaders && (IsMailConference(c) || IsUsenetConference(c));
  DWORD shownStart = 0, shown = PrepareMessageText(body, DWORD(strlen(body)), strip, &shownStart);
  FREEMSGTEXTBUFFER(body);
  if (dwStart < shownStart) return;
  DWORD a = dwStart - shownStart, b = a + dwLength;
  if (b > shown || b > 0x7FFF) return;
  SendMessage(text, EM_SETSEL, 0, MAKELPARAM(WORD(a), WORD(b)));
}

void StartFindSearch() {
  EndFindSearch();
  Place = FINDPLACE{};
  HCONF c;
  HTOPIC t;
  ResolveScope(&c, &t);
  SavePlace(c, t, nullptr);
  fFirstSearch = TRUE;
}

void EndFindSearch() {
  FreeHeldText();
  ReleaseLock();
  DropTopicTexts();
}

void FindStepPast() {
  HCONF scopeConf;
  HTOPIC scopeTopic;
  if (!ResolveScope(&scopeConf, &scopeTopic)) return;
  RESOLVED r = ResolvePlace();
  FreeHeldText();
  if (!r.fSame || !r.hMsg) {
    // A deleted current message: its follower is already the place.
    SavePlace(r.hConf, r.hTopic, r.hMsg);
    Place.fTopicDone = r.fTopicDone;
    Place.fConfDone = r.fConfDone;
    return;
  }
  HCONF c = r.hConf;
  HTOPIC t = r.hTopic;
  HMSG m = r.hMsg->lpNextNum;
  if (m) {
    SavePlace(c, t, m);
    return;
  }
  // Past the last message of the scope the walk has ended: the next call reports
  // it instead of coming round to the first match again unannounced.
  if (!scopeTopic && t->lpNext) {
    t = t->lpNext;
    HoldLock(t);
    SavePlace(c, t, nullptr);
    return;
  }
  if (!scopeTopic && !scopeConf && c->lpNext) {
    ReleaseLock();
    SavePlace(c->lpNext, nullptr, nullptr);
    return;
  }
  ReleaseLock();
  SavePlace(c, t, nullptr);
  Place.fScopeDone = TRUE;
}

namespace {

// One message against the conditions; *lpdwAt is where the find text starts.
bool MessageMatches(HMSG m, bool fHold, DWORD* lpdwAt) {
  *lpdwAt = 0;
  if (!CheapConditionsHold(m)) return false;
  if (!FindCriteria.szText[0]) return true;
  if (lpszHeldText) {
    if (dwSearchOffset > SEARCH_OFFSET_LIMIT || dwSearchOffset >= dwHeldLength) return false;
    long pos = MatchTextSpan(lpszHeldText + dwSearchOffset, dwHeldLength - dwSearchOffset, FindCriteria.szText,
                             FindCriteria.fMatchCase);
    if (pos < 0) return false;
    *lpdwAt = dwSearchOffset + DWORD(pos);
    return true;
  }
  const char* p;
  DWORD n;
  LPSTR block;
  if (!MessageText(m, &p, &n, &block)) return false;
  bool hit = false;
  DWORD from = dwSearchOffset ? dwSearchOffset : HeaderLength(m, p, n);
  if (from <= SEARCH_OFFSET_LIMIT && from < n) {
    long pos = MatchTextSpan(p + from, n - from, FindCriteria.szText, FindCriteria.fMatchCase);
    if (pos >= 0) {
      hit = true;
      *lpdwAt = from + DWORD(pos);
      if (fHold) {
        // The next press goes on inside this text.
        if (!block) {
          block = static_cast<LPSTR>(AllocGlobalMem(n + 1));
          if (block) memcpy(block, p, n);
        }
        lpszHeldText = block;
        dwHeldLength = block ? n : 0;
        dwHeldRecLength = m->rec.dwTextLength;
        block = nullptr;
      }
    }
  }
  if (block) FREEMSGTEXTBUFFER(block);
  return hit;
}

}  // namespace

int FindInMessages(HWND hDlg) {
  HCONF scopeConf;
  HTOPIC scopeTopic;
  if (!ResolveScope(&scopeConf, &scopeTopic)) {
    EndFindSearch();
    return 0;
  }
  if (Place.fScopeDone) {
    StartFindSearch();
    return 0;
  }
  RESOLVED r = ResolvePlace();
  HCONF c = r.hConf;
  HTOPIC t = r.hTopic;
  HMSG m = r.hMsg;
  bool topicDone = r.fTopicDone, confDone = r.fConfDone;
  // A place outside the scope starts the scope afresh.
  if ((scopeConf && c != scopeConf) || (scopeTopic && t != scopeTopic)) {
    FreeHeldText();
    c = scopeConf, t = scopeTopic, m = nullptr, topicDone = confDone = false;
  }

  HCURSOR hOld = SetCursor(LoadCursor(0, IDC_WAIT));
  if (hDlg) {
    if (hwndFrame) EnableWindow(hwndFrame, FALSE);
    SetCapture(hDlg);
    ShowWindow(GetDlgItem(hDlg, IDC_FN_ESCTEXT), SW_SHOW);
  }
  fSearching = TRUE;
  const bool markAll = FindCriteria.fMarkAll != 0;
  int count = 0;
  DWORD nWalked = 0;
  bool matched = false, stopped = false;
  for (;;) {
    if (confDone) {
      confDone = false;
      ReleaseLock();
      t = nullptr;
      if (scopeConf) break;  // the next call starts again at its first topic
      c = c ? c->lpNext : nullptr;
      if (!c) break;  // the next call starts again at the first conference
    }
    if (!c) {
      c = GETCONFERENCE(nullptr);
      if (!c) break;
    }
    if (!t) {
      t = GETTOPIC(c, nullptr);
      m = nullptr;
      if (!t) {
        confDone = true;
        continue;
      }
    }
    HoldLock(t);
    // A search by author or date looks at an unloaded topic's records first and
    // loads the topic only when one of them may match.
    bool skip = !topicDone && !m && !FindCriteria.szText[0] && !TopicNeedsLoad(t, RecordWanted, nullptr);
    if (skip || topicDone || !LoadTopic(t))
      m = nullptr;
    else if (!m)
      m = t->lpFirstMsg;
    topicDone = false;
    SetSearchingText(hDlg, t);
    while (m) {
      // The queue and the Esc key are looked at every few messages: the interface
      // stays as alive, and a walk over headers alone is not held up by it.
      bool look = (nWalked++ % INPUT_INTERVAL) == 0;
      if ((hDlg && ((look && !PumpMessage(hDlg)) || fDialogClosed)) || (look && EscapePressed())) {
        stopped = true;
        break;
      }
      DWORD at;
      if (MessageMatches(m, !markAll, &at)) {
        ++count;
        if (!markAll) {
          matched = true;
          dwSearchOffset = at + 1;
          if (!FindCriteria.szText[0]) FreeHeldText();
          SavePlace(c, t, m);
          if (lpfnFindShowMatch) lpfnFindShowMatch(t, m, at, DWORD(strlen(FindCriteria.szText)));
          break;
        }
        MARKMSG(m, TRUE);
      }
      FreeHeldText();
      m = m->lpNextNum;
    }
    if (matched) break;
    if (stopped) break;
    // The end of the topic.
    ReleaseLock();
    if (scopeTopic) break;  // the next call starts again at its first message
    t = t->lpNext;
    m = nullptr;
    if (!t) confDone = true;
  }
  if (stopped) {
    SavePlace(c, t, m);
  } else if (!matched) {
    SavePlace(c, scopeTopic ? t : nullptr, nullptr);
    if (!scopeConf && !c) Place = FINDPLACE{};
  }
  DropTopicTexts();
  fSearching = FALSE;
  if (hDlg) {
    ShowWindow(GetDlgItem(hDlg, IDC_FN_ESCTEXT), SW_HIDE);
    ReleaseCapture();
    if (hwndFrame) EnableWindow(hwndFrame, TRUE);
  }
  SetCursor(hOld);
  if (markAll && count) {
    char text[80];
    snprintf(text, sizeof text, LoadText(IDS_FX_MARKED), unsigned(count));
    ShowMessageBox(hDlg, 430, text, MB_OK | MB_ICONEXCLAMATION);
  }
  return count;
}

// ---------------------------------------------------------------- scope drop-downs

void FillScopeTopics(HWND hDlg, HCONF hConf, HTOPIC hTopic) {
  HWND h = GetDlgItem(hDlg, IDC_FX_TOPIC);
  SendMessage(h, WM_SETREDRAW, FALSE, 0);
  SendMessage(h, CB_RESETCONTENT, 0, 0);
  SendMessage(h, CB_SETITEMDATA, WPARAM(SendMessage(h, CB_ADDSTRING, 0, LPARAM(LoadText(IDS_FX_ALLTOPICS)))), 0);
  int sel = 0;
  for (HTOPIC t = hConf ? GETTOPIC(hConf, nullptr) : nullptr; t; t = GETTOPIC(hConf, t)) {
    int i = int(SendMessage(h, CB_ADDSTRING, 0, LPARAM(GETTOPICNAME(t))));
    SendMessage(h, CB_SETITEMDATA, WPARAM(i), LPARAM(t));
    if (t == hTopic) sel = i;
  }
  SendMessage(h, CB_SETCURSEL, WPARAM(sel), 0);
  SendMessage(h, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(h, nullptr, TRUE);
}

void FillScopeCombos(HWND hDlg, HCONF hConf, HTOPIC hTopic) {
  HWND h = GetDlgItem(hDlg, IDC_FX_CONFERENCE);
  SendMessage(h, CB_RESETCONTENT, 0, 0);
  SendMessage(h, CB_SETITEMDATA, WPARAM(SendMessage(h, CB_ADDSTRING, 0, LPARAM(LoadText(IDS_FX_ALLCONFS)))), 0);
  int sel = 0;
  for (HCONF c = GETCONFERENCE(nullptr); c; c = GETCONFERENCE(c)) {
    int i = int(SendMessage(h, CB_ADDSTRING, 0, LPARAM(GETCONFERENCENAME(c))));
    SendMessage(h, CB_SETITEMDATA, WPARAM(i), LPARAM(c));
    if (c == hConf) sel = i;
  }
  SendMessage(h, CB_SETCURSEL, WPARAM(sel), 0);
  FillScopeTopics(hDlg, sel ? hConf : nullptr, hTopic);
}

void ReadScopeCombos(HWND hDlg, HCONF* lphConf, HTOPIC* lphTopic) {
  auto pick = [&](int id) -> LPARAM {
    HWND h = GetDlgItem(hDlg, id);
    LRESULT i = SendMessage(h, CB_GETCURSEL, 0, 0);
    return i > 0 ? SendMessage(h, CB_GETITEMDATA, WPARAM(i), 0) : 0;
  };
  *lphConf = reinterpret_cast<HCONF>(pick(IDC_FX_CONFERENCE));
  *lphTopic = *lphConf ? reinterpret_cast<HTOPIC>(pick(IDC_FX_TOPIC)) : nullptr;
}

HTOPIC ActiveMessageTopic() {
  if (!hwndMsgWnd || !IsWindow(hwndMsgWnd)) return nullptr;
  MSGWNDDATA* d = GetMessageWindowData(hwndMsgWnd);
  return d ? d->hTopic : nullptr;
}

// ---------------------------------------------------------------- the criteria dialog

namespace {

BOOL fInDefFind, fInDefFindNext;

const HELPTEXT aFindHelp[] = {{IDOK, 7417},
                              {IDCANCEL, 7108},
                              {IDC_FX_HELP, 7733},
                              {IDC_FX_TEXT, 7414},
                              {IDC_FD_MARK, 7415},
                              {IDC_FD_MATCHCASE, 7416},
                              {IDC_FX_CONFERENCE, 7413},
                              {IDC_FX_TOPIC, 7729},
                              {IDC_FX_DATEFROM, 7731},
                              {IDC_FX_DATETO, 7732},
                              {IDC_FD_AUTHOR, 7730}};
const HELPTEXT aFindNextHelp[] = {{IDOK, 7419}, {IDCANCEL, 7420}, {IDC_FN_MARK, 7418}};

bool FieldEmpty(HWND hDlg, int nId) {
  char sz[4] = "";
  GetDlgItemText(hDlg, nId, sz, sizeof sz);
  for (const char* p = sz; *p; ++p)
    if (*p != ' ') return false;
  return true;
}

void UpdateFindButton(HWND hDlg) {
  bool any = !FieldEmpty(hDlg, IDC_FX_TEXT) || !FieldEmpty(hDlg, IDC_FD_AUTHOR) || !FieldEmpty(hDlg, IDC_FX_DATEFROM) ||
             !FieldEmpty(hDlg, IDC_FX_DATETO);
  EnableWindow(GetDlgItem(hDlg, IDOK), any);
}

void InitFindDialog(HWND hDlg) {
  SendDlgItemMessage(hDlg, IDC_FX_TEXT, EM_LIMITTEXT, 99, 0);
  SendDlgItemMessage(hDlg, IDC_FD_AUTHOR, EM_LIMITTEXT, 143, 0);
  SendDlgItemMessage(hDlg, IDC_FX_DATEFROM, EM_LIMITTEXT, DATE_FIELD_LIMIT, 0);
  SendDlgItemMessage(hDlg, IDC_FX_DATETO, EM_LIMITTEXT, DATE_FIELD_LIMIT, 0);
  SetDlgItemText(hDlg, IDC_FX_TEXT, FindCriteria.szText);
  SetDlgItemText(hDlg, IDC_FD_AUTHOR, FindCriteria.szAuthor);
  CheckDlgButton(hDlg, IDC_FD_MATCHCASE, FindCriteria.fMatchCase ? 1 : 0);
  CheckDlgButton(hDlg, IDC_FD_MARK, FindCriteria.fMarkAll ? 1 : 0);
  HTOPIC t = ActiveMessageTopic();
  FillScopeCombos(hDlg, t ? t->hConf : nullptr, t);
  UpdateFindButton(hDlg);
}

// Reads the dialog into FindCriteria; FALSE (and the dialog stays) on a bad date.
BOOL AcceptFindDialog(HWND hDlg) {
  bool fromGiven = !FieldEmpty(hDlg, IDC_FX_DATEFROM), toGiven = !FieldEmpty(hDlg, IDC_FX_DATETO);
  WORD from = 0, to = 0xFFFF;
  if (fromGiven || toGiven) {
    DATEREC dFrom{1980, 1, 1, 0}, dTo;
    GetToday(&dTo);
    if (!ParseDlgDate(hDlg, IDC_FX_DATEFROM, &dFrom) || !ParseDlgDate(hDlg, IDC_FX_DATETO, &dTo)) return FALSE;
    // An empty From sets no lower bound.
    from = fromGiven ? PackDate(&dFrom) : 0;
    to = PackDate(&dTo);
    if (to < from) {
      ShowMessageBox(hDlg, 424, LoadText(IDS_FX_DATEORDER), MB_OK | MB_ICONEXCLAMATION);
      FocusAndSelect(hDlg, IDC_FX_DATEFROM);
      return FALSE;
    }
  }
  FINDCRITERIA& f = FindCriteria;
  GetDlgItemText(hDlg, IDC_FX_TEXT, f.szText, sizeof f.szText);
  f.fMatchCase = IsDlgButtonChecked(hDlg, IDC_FD_MATCHCASE) != 0;
  f.fMarkAll = IsDlgButtonChecked(hDlg, IDC_FD_MARK) != 0;
  f.wDateFrom = from;
  f.wDateTo = to;
  GetDlgItemText(hDlg, IDC_FD_AUTHOR, f.szAuthor, sizeof f.szAuthor);
  HCONF c;
  HTOPIC t;
  ReadScopeCombos(hDlg, &c, &t);
  lstrcpyn(f.szScopeConf, c ? c->rec.szName : "", sizeof f.szScopeConf);
  lstrcpyn(f.szScopeTopic, t ? t->rec.szName : "", sizeof f.szScopeTopic);
  return TRUE;
}

LRESULT FindHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      InitFindDialog(hDlg);
      return 1;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          if (AcceptFindDialog(hDlg)) EndDialog(hDlg, 1);
          return 0;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_FX_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
        case IDC_FX_CONFERENCE:
          if (HIWORD(lParam) == CBN_SELCHANGE) {
            HCONF c;
            HTOPIC t;
            ReadScopeCombos(hDlg, &c, &t);
            FillScopeTopics(hDlg, c, nullptr);
          }
          return 0;
        case IDC_FX_TEXT:
        case IDC_FD_AUTHOR:
        case IDC_FX_DATEFROM:
        case IDC_FX_DATETO:
          if (HIWORD(lParam) == EN_CHANGE) UpdateFindButton(hDlg);
          return 0;
      }
      return 0;
    case WM_TVDMHELPID:
      return HelpTextFor(aFindHelp, wParam);
    case WM_TVDMHELP:
      nHelpContext = 229;
      return 0;
    default:
      return BaseDlgDefault<&fInDefFind>(hDlg, uMsg, wParam, lParam);
  }
}

// ---------------------------------------------------------------- the search dialog

bool HasCurrentMessage() { return Place.fMsg != 0; }

void FindNext(HWND hDlg) {
  EnableWindow(GetDlgItem(hDlg, IDOK), FALSE);
  EnableWindow(GetDlgItem(hDlg, IDC_FN_MARK), FALSE);
  if (!fFirstSearch && !FindCriteria.szText[0]) FindStepPast();
  if (FindInMessages(hDlg) == 0 && !fDialogClosed)
    ShowMessageBox(hDlg, 430, LoadText(IDS_FX_NOMATCH), MB_OK | MB_ICONEXCLAMATION);
  if (fDialogClosed) return;
  EnableWindow(GetDlgItem(hDlg, IDOK), TRUE);
  EnableWindow(GetDlgItem(hDlg, IDC_FN_MARK), HasCurrentMessage());
  SetFocus(GetDlgItem(hDlg, IDOK));
  fFirstSearch = FALSE;
}

void MarkCurrent() {
  RESOLVED r = ResolvePlace();
  if (!r.fSame || !r.hMsg) return;
  MARKMSG(r.hMsg, TRUE);
  OpenMessageWindow(r.hTopic, r.hMsg, FALSE);
}

LRESULT FindNextHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG: {
      fDialogClosed = FALSE;
      fFirstSearch = TRUE;
      HCONF c;
      HTOPIC t;
      if (ResolveScope(&c, &t) && t) HoldLock(t);
      ShowWindow(GetDlgItem(hDlg, IDC_FN_ESCTEXT), SW_HIDE);
      PostMessage(hDlg, WM_COMMAND, IDOK, 0);
      return 1;
    }
    case WM_ACTIVATE:
      // The main loop gives the active one its dialog keys.
      if (LOWORD(wParam) != WA_INACTIVE)
        hwndActiveMdiDlg = hDlg;
      else if (hwndActiveMdiDlg == hDlg)
        hwndActiveMdiDlg = 0;
      return 0;
    case WM_SETCURSOR:
      if (fSearching) {
        SetCursor(LoadCursor(0, IDC_WAIT));
        return 1;
      }
      return BaseDlgDefault<&fInDefFindNext>(hDlg, uMsg, wParam, lParam);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          if (!fSearching) FindNext(hDlg);
          return 0;
        case IDC_FN_MARK:
          MarkCurrent();
          return 0;
        case IDCANCEL:
          EndFindSearch();
          fDialogClosed = TRUE;
          PostMessage(hDlg, WM_CLOSE, 0, 0);
          return 0;
      }
      return 0;
    case WM_CLOSE:
      // Any close (Alt+F4, the system menu) lets go of the topic as well.
      fDialogClosed = TRUE;
      EndFindSearch();
      DestroyWindow(hDlg);
      return 0;
    case WM_DESTROY:
      if (hwndFindDlg == hDlg) hwndFindDlg = 0;
      if (hwndActiveMdiDlg == hDlg) hwndActiveMdiDlg = 0;
      return 0;
    case WM_TVDMHELPID:
      return HelpTextFor(aFindNextHelp, wParam);
    case WM_TVDMHELP:
      nHelpContext = 251;
      return 0;
    default:
      return BaseDlgDefault<&fInDefFindNext>(hDlg, uMsg, wParam, lParam);
  }
}

}  // namespace

BOOL CALLBACK FindDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<FindHandler, &fInDefFind>(hDlg, uMsg, wParam, lParam);
}

BOOL CALLBACK FindNextDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<FindNextHandler, &fInDefFindNext>(hDlg, uMsg, wParam, lParam);
}

BOOL MessageFindCommand(HWND hwndOwner) {
  if (hwndFindDlg && IsWindow(hwndFindDlg)) {
    BringWindowToTop(hwndFindDlg);
    SetActiveWindow(hwndFindDlg);
    return TRUE;
  }
  if (RunBaseDialog(hwndOwner, IDD_FINDCRITERIA, FindDlgProc, 0) != 1) return FALSE;
  StartFindSearch();
  hwndFindDlg = CreateBaseDialog(hwndOwner, IDD_FINDNEXT, FindNextDlgProc, 0);
  return hwndFindDlg != 0;
}

// ---------------------------------------------------------------- the texts of a topic

void ReadTopicTexts(TOPICTEXTS* x, HTOPIC t) {
  if (x->hTopic == t) return;
  x->hTopic = t;
  x->fRead = FALSE;
  x->dwSize = 0;
  if (t == lpTxtTopic) FlushTopicWrites();
  char name[16];
  snprintf(name, sizeof name, "%.8s.TXT", t->rec.szFileName);
  HFILE h = TVOPENFILE(name, FOLDER_DATA, OF_READ);
  if (h == HFILE_ERROR) return;
  LONG size = _llseek(h, 0, 2);
  if (size >= 0 && _llseek(h, 0, 0) == 0) {
    if (DWORD(size) > x->dwCapacity) {
      delete[] x->lpData;
      x->lpData = new (std::nothrow) char[size_t(size)];
      x->dwCapacity = x->lpData ? DWORD(size) : 0;
    }
    if (x->lpData && ReadAll(h, x->lpData, DWORD(size)) == size) {
      x->dwSize = DWORD(size);
      x->fRead = TRUE;
    }
  }
  _lclose(h);
}

const char* TopicMsgText(TOPICTEXTS* x, HMSG m, DWORD* lpdwLength) {
  DWORD off = m->rec.dwTextOffset, len = m->rec.dwTextLength;
  if (!x->fRead || x->hTopic != m->hTopic || !len || off > x->dwSize || len > x->dwSize - off) return nullptr;
  *lpdwLength = len;
  return x->lpData + off;
}

void FreeTopicTexts(TOPICTEXTS* x) {
  delete[] x->lpData;
  *x = TOPICTEXTS{};
}
