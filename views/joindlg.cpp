/*
 * Runs three modal dialogs that share one pattern: the creation parameter fills the fields on
 * WM_INITDIALOG, a change in a field enables or disables OK, and OK checks the input, acts and
 * ends the dialog. The two join dialogs queue a request object with PUTOBJECT after checking that
 * the same one is not waiting already; the third changes the message base directly. Refused input
 * leaves the dialog open, so that the user can correct it. The lookups at the end ignore case, so
 * that a name already in the message base is reused instead of doubled.
 */
#include "views/joindlg.h"

#include <cstdio>
#include <cstring>

#include "msgbase/delete.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "res/lists.h"
#include "views/basedlg.h"

namespace {

// Each dialog has a flag of its own, and its BaseDlgProc and BaseDlgDefault must be given the same
// one.
BOOL fInDefJoinConf, fInDefJoinNews, fInDefLocalTopic;

// Lengths without the NUL: they limit both the typing (EM_LIMITTEXT) and the copies, and the
// buffers for these names add 1. A newsgroup name is held to TOPIC_MAX too.
constexpr int CONF_MAX = 14;
constexpr int TOPIC_MAX = 77;

const HELPTEXT aJoinConfHelp[] = {{IDOK, IDS_JCH_OK},
                                  {IDCANCEL, 7108},
                                  {IDC_JD_HELP, IDS_JCH_HELP},
                                  {IDC_JD_CONFERENCE, IDS_JCH_CONFERENCE},
                                  {IDC_JD_TOPIC, IDS_JCH_TOPIC}};
const HELPTEXT aJoinNewsHelp[] = {
    {IDOK, IDS_JNH_OK}, {IDCANCEL, 7108}, {IDC_JD_HELP, IDS_JNH_HELP}, {IDC_JD_NEWSGROUP, IDS_JNH_NEWSGROUP}};
const HELPTEXT aLocalTopicHelp[] = {{IDOK, IDS_LTH_OK},
                                    {IDCANCEL, 7108},
                                    {IDC_JD_HELP, IDS_LTH_HELP},
                                    {IDC_JD_CONFERENCE, IDS_LTH_CONFERENCE},
                                    {IDC_JD_TOPIC, IDS_LTH_TOPIC}};

int Box(HWND hDlg, int nHelp, UINT uStyle, UINT uText, LPCSTR lpszArg = nullptr) {
  char text[400];
  snprintf(text, sizeof text, LoadText(uText), lpszArg ? lpszArg : "");
  return ShowMessageBox(hDlg, nHelp, text, uStyle);
}

void Lower(LPSTR s) {
  for (; *s; ++s)
    if (*s >= 'A' && *s <= 'Z') *s = char(*s - 'A' + 'a');
}

// A field's text, cut to nMax characters.
void Field(HWND hDlg, int nId, LPSTR lpszOut, int nMax) {
  lpszOut[0] = 0;
  GetDlgItemText(hDlg, nId, lpszOut, nMax + 1);
}

BOOL Filled(HWND hDlg, int nId) { return GetWindowTextLength(GetDlgItem(hDlg, nId)) > 0; }

void FocusSelected(HWND hDlg, int nId) {
  HWND h = GetDlgItem(hDlg, nId);
  SetFocus(h);
  SendMessage(h, EM_SETSEL, 0, MAKELPARAM(0, -1));
}

BOOL UsenetAllowed() { return GetPrivateProfileInt("Settings", "usenet", 0, szIniFile) != 0; }

// Looks before it creates, so "CHAT" typed for an existing "chat" gives the existing conference.
// The result is null when the creation gives null, and both callers test for that.
HCONF OpenOrCreateConference(LPCSTR lpszName) {
  HCONF c = FindConferenceAnyCase(lpszName);
  return c ? c : CREATECONFERENCE(lpszName);
}

// ---------------------------------------------------------------- Join Host Conference

void InitJoinConf(HWND hDlg, LPCSTR lpszInitial) {
  char conf[CONF_MAX + 1] = "", topic[TOPIC_MAX + 1] = "";
  if (lpszInitial) {
    const char* slash = strchr(lpszInitial, '/');
    size_t n = slash ? size_t(slash - lpszInitial) : strlen(lpszInitial);
    lstrcpyn(conf, lpszInitial, int(n < CONF_MAX ? n : CONF_MAX) + 1);
    if (slash) lstrcpyn(topic, slash + 1, sizeof topic);
  }
  Lower(conf);
  Lower(topic);
  SendDlgItemMessage(hDlg, IDC_JD_CONFERENCE, EM_LIMITTEXT, CONF_MAX, 0);
  SendDlgItemMessage(hDlg, IDC_JD_TOPIC, EM_LIMITTEXT, TOPIC_MAX, 0);
  SetDlgItemText(hDlg, IDC_JD_CONFERENCE, conf);
  SetDlgItemText(hDlg, IDC_JD_TOPIC, topic);
  // Only the conference is required; an empty topic means a join of the conference as a whole.
  EnableWindow(GetDlgItem(hDlg, IDOK), conf[0] != 0);
  FocusSelected(hDlg, IDC_JD_CONFERENCE);
}

void JoinConfOk(HWND hDlg) {
  // text has room for the longest pair: 14 characters, the slash, 77 characters and the NUL make
  // 93 bytes.
  char conf[CONF_MAX + 1], topic[TOPIC_MAX + 1], text[CONF_MAX + 1 + TOPIC_MAX + 1];
  Field(hDlg, IDC_JD_CONFERENCE, conf, CONF_MAX);
  Field(hDlg, IDC_JD_TOPIC, topic, TOPIC_MAX);
  if (!conf[0]) return;
  // An existing conference keeps the case the service gave it, so that the
  // messages of the join come into it and not into a second one.
  if (HCONF c = FindConferenceAnyCase(conf)) lstrcpyn(conf, c->rec.szName, sizeof conf);
  // A topic the conference already has takes its stored case in the same way; a new one keeps what
  // was typed. Both names must be settled before the object is built, since it is built from them.
  if (topic[0]) {
    HCONF c = FindConferenceAnyCase(conf);
    if (HTOPIC t = c ? FindTopicAnyCase(c, topic) : nullptr) lstrcpyn(topic, t->rec.szName, sizeof topic);
    snprintf(text, sizeof text, "%s/%s", conf, topic);
  } else {
    lstrcpyn(text, conf, sizeof text);
  }
  CONFNAMEOBJ rec;
  BuildConfNameObject(&rec, OBJ_JOIN, text);
  // The same join is waiting already: nothing is added, and the dialog stays open for another
  // name.
  if (FINDOBJECT(&rec)) {
    Box(hDlg, 408, MB_OK | MB_ICONEXCLAMATION, IDS_JD_CONFQUEUED, text);
    return;
  }
  // Queued before the message base is touched, so that a failing PUTOBJECT leaves no new
  // conference or topic behind.
  if (!PUTOBJECT(nullptr, &rec, nullptr)) return;
  // Only a join with a topic creates anything here, so that the topic exists at once; a conference
  // name alone is just queued.
  if (topic[0]) {
    HCONF c = OpenOrCreateConference(conf);
    if (c && !FindTopicAnyCase(c, topic)) CREATETOPIC(c, topic);
  }
  EndDialog(hDlg, 1);
}

LRESULT JoinConfHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      InitJoinConf(hDlg, reinterpret_cast<LPCSTR>(lParam));
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          JoinConfOk(hDlg);
          return 0;
        // Cancel ends with the same 1 as OK, so the result does not tell the caller whether a join
        // was queued.
        case IDCANCEL:
          EndDialog(hDlg, 1);
          return 0;
        case IDC_JD_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
        case IDC_JD_CONFERENCE:
          if (HIWORD(lParam) == EN_CHANGE) EnableWindow(GetDlgItem(hDlg, IDOK), Filled(hDlg, IDC_JD_CONFERENCE));
          return 0;
      }
      return 0;
    case WM_TVDMHELPID:
      return HelpTextFor(aJoinConfHelp, wParam);
    case WM_TVDMHELP:
      nHelpContext = 206;
      return 0;
  }
  return BaseDlgDefault<&fInDefJoinConf>(hDlg, uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- Join Usenet Newsgroup

void JoinNewsOk(HWND hDlg) {
  char name[TOPIC_MAX + 1];
  Field(hDlg, IDC_JD_NEWSGROUP, name, TOPIC_MAX);
  if (!name[0]) return;
  NEWSGROUPOBJ rec;
  BuildNewsgroupObject(&rec, OBJ_JOINNEWS, name);
  if (FINDOBJECT(&rec)) {
    Box(hDlg, 486, MB_OK | MB_ICONEXCLAMATION, IDS_JD_NEWSQUEUED, name);
    return;
  }
  // Asked after the duplicate test, so that a name already waiting does not bring up the question.
  // No leaves the dialog open with nothing queued. Yes is stored before PUTOBJECT and stays stored
  // even if that fails.
  if (!UsenetAllowed()) {
    if (Box(hDlg, 546, MB_YESNO | MB_ICONQUESTION, IDS_JD_ENABLEUSENET) != IDYES) return;
    WritePrivateProfileString("Settings", "usenet", "1", szIniFile);
  }
  if (!PUTOBJECT(nullptr, &rec, nullptr)) return;
  EndDialog(hDlg, 1);
}

LRESULT JoinNewsHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG: {
      LPCSTR initial = reinterpret_cast<LPCSTR>(lParam);
      char name[TOPIC_MAX + 1] = "";
      if (initial) lstrcpyn(name, initial, sizeof name);
      SendDlgItemMessage(hDlg, IDC_JD_NEWSGROUP, EM_LIMITTEXT, TOPIC_MAX, 0);
      SetDlgItemText(hDlg, IDC_JD_NEWSGROUP, name);
      EnableWindow(GetDlgItem(hDlg, IDOK), name[0] != 0);
      FocusSelected(hDlg, IDC_JD_NEWSGROUP);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          JoinNewsOk(hDlg);
          return 0;
        case IDCANCEL:
          EndDialog(hDlg, 1);
          return 0;
        case IDC_JD_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
        case IDC_JD_NEWSGROUP:
          if (HIWORD(lParam) == EN_CHANGE) EnableWindow(GetDlgItem(hDlg, IDOK), Filled(hDlg, IDC_JD_NEWSGROUP));
          return 0;
      }
      return 0;
    case WM_TVDMHELPID:
      return HelpTextFor(aJoinNewsHelp, wParam);
    case WM_TVDMHELP:
      nHelpContext = 244;
      return 0;
  }
  return BaseDlgDefault<&fInDefJoinNews>(hDlg, uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- Create Local Topic

void EnableLocalOk(HWND hDlg) {
  // Unlike the join dialog, this one needs both names, and LocalTopicOk tests both again.
  EnableWindow(GetDlgItem(hDlg, IDOK), Filled(hDlg, IDC_JD_CONFERENCE) && Filled(hDlg, IDC_JD_TOPIC));
}

void LocalTopicOk(HWND hDlg) {
  char conf[CONF_MAX + 1], topic[TOPIC_MAX + 1];
  Field(hDlg, IDC_JD_CONFERENCE, conf, CONF_MAX);
  Field(hDlg, IDC_JD_TOPIC, topic, TOPIC_MAX);
  if (!conf[0] || !topic[0]) return;
  // A space in either name is refused before anything is created.
  if (strchr(conf, ' ') || strchr(topic, ' ')) {
    Box(hDlg, 0, MB_OK | MB_ICONEXCLAMATION, IDS_JD_NOSPACES);
    return;
  }
  // The topic test and the creation both need the conference's handle. Without one nothing more
  // can be done, and the dialog closes.
  HCONF c = OpenOrCreateConference(conf);
  if (!c) {
    EndDialog(hDlg, 1);
    return;
  }
  if (OPENTOPIC(c, topic)) {
    Box(hDlg, 577, MB_OK | MB_ICONEXCLAMATION, IDS_JD_TOPICEXISTS);
    return;
  }
  // CREATETOPIC takes no flags, so the topic is marked TF_LOCAL in a second step.
  if (HTOPIC t = CREATETOPIC(c, topic)) SETTOPICFLAGS(t, TF_LOCAL, TRUE);
  EndDialog(hDlg, 1);
}

LRESULT LocalTopicHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG: {
      LPCSTR initial = reinterpret_cast<LPCSTR>(lParam);
      char conf[CONF_MAX + 1] = "";
      if (initial) lstrcpyn(conf, initial, sizeof conf);
      SendDlgItemMessage(hDlg, IDC_JD_CONFERENCE, EM_LIMITTEXT, CONF_MAX, 0);
      SendDlgItemMessage(hDlg, IDC_JD_TOPIC, EM_LIMITTEXT, TOPIC_MAX, 0);
      SetDlgItemText(hDlg, IDC_JD_CONFERENCE, conf);
      EnableLocalOk(hDlg);
      FocusSelected(hDlg, IDC_JD_CONFERENCE);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          LocalTopicOk(hDlg);
          return 0;
        case IDCANCEL:
          EndDialog(hDlg, 1);
          return 0;
        case IDC_JD_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
        case IDC_JD_CONFERENCE:
        case IDC_JD_TOPIC:
          if (HIWORD(lParam) == EN_CHANGE) EnableLocalOk(hDlg);
          return 0;
      }
      return 0;
    case WM_TVDMHELPID:
      return HelpTextFor(aLocalTopicHelp, wParam);
    case WM_TVDMHELP:
      nHelpContext = 261;
      return 0;
  }
  return BaseDlgDefault<&fInDefLocalTopic>(hDlg, uMsg, wParam, lParam);
}

}  // namespace

// The exact lookup goes first: with both "Chat" and "chat" present, the name as typed wins over
// whichever comes first in the list. An empty or null name finds nothing.
HCONF FindConferenceAnyCase(LPCSTR lpszName) {
  if (!lpszName || !*lpszName) return nullptr;
  if (HCONF c = OPENCONFERENCE(lpszName)) return c;
  for (HCONF c = GETCONFERENCE(nullptr); c; c = GETCONFERENCE(c))
    if (lstrcmpi(c->rec.szName, lpszName) == 0) return c;
  return nullptr;
}

// Works like FindConferenceAnyCase, but walks the conference's own chain of topics. A null
// conference gives null, so a failed conference lookup can be passed straight in.
HTOPIC FindTopicAnyCase(HCONF hConf, LPCSTR lpszName) {
  if (!hConf || !lpszName || !*lpszName) return nullptr;
  if (HTOPIC t = OPENTOPIC(hConf, lpszName)) return t;
  for (HTOPIC t = hConf->lpFirstTopic; t; t = t->lpNext)
    if (lstrcmpi(t->rec.szName, lpszName) == 0) return t;
  return nullptr;
}

// Searches the first conference that IsUsenetConference accepts and returns that answer even when
// it is null; later conferences are not tried.
HTOPIC FindNewsgroupTopic(LPCSTR lpszNewsgroup) {
  for (HCONF c = GETCONFERENCE(nullptr); c; c = GETCONFERENCE(c))
    if (IsUsenetConference(c)) return FindTopicAnyCase(c, lpszNewsgroup);
  return nullptr;
}

BOOL CALLBACK JoinConferenceDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<JoinConfHandler, &fInDefJoinConf>(hDlg, uMsg, wParam, lParam);
}
BOOL CALLBACK JoinNewsgroupDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<JoinNewsHandler, &fInDefJoinNews>(hDlg, uMsg, wParam, lParam);
}
BOOL CALLBACK CreateLocalTopicDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<LocalTopicHandler, &fInDefLocalTopic>(hDlg, uMsg, wParam, lParam);
}

// The pointer travels as the lParam of WM_INITDIALOG, where the text is copied into the fields;
// the handlers do not keep it after that.
int JoinConferenceDialog(HWND hwndOwner, LPCSTR lpszInitial) {
  return RunBaseDialog(hwndOwner, IDD_JOINCONF, JoinConferenceDlgProc, reinterpret_cast<LPARAM>(lpszInitial));
}
int JoinNewsgroupDialog(HWND hwndOwner, LPCSTR lpszInitial) {
  return RunBaseDialog(hwndOwner, IDD_JOINNEWS, JoinNewsgroupDlgProc, reinterpret_cast<LPARAM>(lpszInitial));
}
int CreateLocalTopicDialog(HWND hwndOwner, LPCSTR lpszInitial) {
  return RunBaseDialog(hwndOwner, IDD_LOCALTOPIC, CreateLocalTopicDlgProc, reinterpret_cast<LPARAM>(lpszInitial));
}
