/*
 * Runs the settings dialogs for a single topic and for a whole conference, Mail included.
 * SettingsCommand picks the dialog by the kind of node and passes the node as lParam; the handler
 * keeps it in DWL_USER, an Init function fills the controls from it, and OK runs an Apply function
 * that writes back what differs. Both dialogs work from one table pairing check boxes with topic
 * flags, and a box that is disabled is left out when applying. The signature is checked before
 * anything is written, so a refused OK changes nothing and leaves the dialog open. The dialog's
 * result tells the caller whether to repaint.
 */
#include "views/topicdlg.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "msgbase/dates.h"
#include "msgbase/delete.h"
#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "res/msgbase.h"
#include "views/basedlg.h"
#include "views/msgwnd.h"

// The stored handle can outlive its window, hence the IsWindow test before its data is asked for.
// A window showing another topic is left alone.
void RenewTopicCaption(HTOPIC hTopic) {
  HWND h = MsgWndLinks.lphwndLastMsgWnd ? *MsgWndLinks.lphwndLastMsgWnd : HWND(0);
  if (!h || !IsWindow(h)) return;
  MSGWNDDATA* d = GetMessageWindowData(h);
  if (d && d->hTopic == hTopic) SetMessageCaption(h, hTopic);
}

void(FAR* lpfnTopicCaptionChanged)(HTOPIC) = RenewTopicCaption;

namespace {

// One flag per dialog: the dialog procedure and its handler's default branch must both name the
// same one as template argument.
BOOL fInDefTopicSettings, fInDefConfSettings;
constexpr char GLOBAL_SIG[] = "GLOBAL";

// Control ids with their help numbers, searched when WM_TVDMHELPID arrives; a control added to the
// dialog needs a row here to have its own help.
const HELPTEXT aTopicHelp[] = {{IDOK, 7367},
                               {IDCANCEL, 7108},
                               {IDC_MB_HELP, 7749},
                               {IDC_TPS_SIGNATURE, 7748},
                               {IDC_TPS_READONLY, 7371},
                               {IDC_TPS_NOUNREAD, 7423},
                               {IDC_TPS_LOCAL, 8128},
                               {IDC_TPS_RESIGNED, 7369},
                               {IDC_TPS_FILES, 7370}};
const HELPTEXT aConfHelp[] = {{IDOK, 7368},
                              {IDCANCEL, 7108},
                              {IDC_MB_HELP, 7756},
                              {IDC_TPS_SIGNATURE, 7755},
                              {IDC_TPS_MODERATORS, 7372},
                              {IDC_TPS_READONLY, 7754},
                              {IDC_TPS_NOUNREAD, 7757},
                              {IDC_TPS_RESIGNED, 7752},
                              {IDC_TPS_FILES, 7753}};

struct FLAGBOX {
  int nId;
  WORD wFlag;
};
// Drives filling and applying in both dialogs, so a new flag needs only a row here and a box in
// the template. The caption and repaint rules in the Apply functions name their flags separately.
const FLAGBOX aFlagBoxes[] = {{IDC_TPS_RESIGNED, TF_RESIGNED},
                              {IDC_TPS_FILES, TF_FILES},
                              {IDC_TPS_READONLY, TF_READONLY},
                              {IDC_TPS_NOUNREAD, TF_NOUNREAD},
                              {IDC_TPS_LOCAL, TF_LOCAL}};

// The record's name fills up to 8 bytes and then has no terminator, so it is copied into 9 bytes
// and ended here. An empty field reads as GLOBAL.
std::string SignatureOf(HTOPIC t) {
  char sz[9];
  memcpy(sz, t->rec.szSignature, 8);
  sz[8] = 0;
  return sz[0] ? sz : GLOBAL_SIG;
}

// The whole name must match, ignoring case. A name that is not in the list clears the selection,
// and the Apply functions then leave the stored signature as it is.
void SelectSignature(HWND hDlg, const std::string& name) {
  HWND h = GetDlgItem(hDlg, IDC_TPS_SIGNATURE);
  LRESULT i = SendMessage(h, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name.c_str()));
  SendMessage(h, CB_SETCURSEL, WPARAM(i == CB_ERR ? -1 : i), 0);
}

// The selected name, "" with nothing selected.
std::string SelectedSignature(HWND hDlg) {
  HWND h = GetDlgItem(hDlg, IDC_TPS_SIGNATURE);
  LRESULT i = SendMessage(h, CB_GETCURSEL, 0, 0);
  if (i == CB_ERR) return "";
  char sz[64] = "";
  // The length is asked first because CB_GETLBTEXT knows nothing of the buffer's size; a name of
  // 64 characters or more counts as nothing selected.
  if (SendMessage(h, CB_GETLBTEXTLEN, WPARAM(i), 0) >= LRESULT(sizeof sz)) return "";
  SendMessage(h, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(sz));
  return sz;
}

// A named signature's file must be there; GLOBAL stands for the global one, which
// may be missing (no signature then).
BOOL SignatureExists(HWND hDlg, const std::string& name) {
  // An empty name means nothing is selected and nothing will be stored, so there is no file to
  // look for.
  if (name.empty() || lstrcmpi(name.c_str(), GLOBAL_SIG) == 0) return TRUE;
  char file[16];
  snprintf(file, sizeof file, "%.8s.sig", name.c_str());
  if (TVQUERYFILEEXISTS(file, FOLDER_SIG)) return TRUE;
  char sz[300];
  FormatText(sz, sizeof sz, LoadText(IDS_NOSIGFILE), name.c_str());
  ShowMessageBox(hDlg, 530, sz, MB_OK | MB_ICONEXCLAMATION);
  return FALSE;
}

// ---------------------------------------------------------------- Topic Settings

HTOPIC DlgTopic(HWND hDlg) { return reinterpret_cast<HTOPIC>(GetWindowLong(hDlg, DWL_USER)); }
// Holds the lParam of WM_INITDIALOG, so it is valid only in the conference dialogs and null when
// they were opened without a node.
HCONF DlgConf(HWND hDlg) { return reinterpret_cast<HCONF>(GetWindowLong(hDlg, DWL_USER)); }

void InitTopicSettings(HWND hDlg, HTOPIC t) {
  TOPICINFO ti{};
  GETTOPICINFO(t, &ti);
  for (const FLAGBOX& b : aFlagBoxes) CheckDlgButton(hDlg, b.nId, (ti.wFlags & b.wFlag) ? 1 : 0);
  // Disabling is more than display: ApplyTopicSettings skips disabled boxes, so these flags keep
  // their values for such topics even though the boxes show them.
  if (IsMailConference(t->hConf)) {
    for (int id : {IDC_TPS_RESIGNED, IDC_TPS_FILES, IDC_TPS_READONLY}) EnableWindow(GetDlgItem(hDlg, id), FALSE);
  } else if (IsUsenetConference(t->hConf)) {
    for (int id : {IDC_TPS_FILES, IDC_TPS_READONLY}) EnableWindow(GetDlgItem(hDlg, id), FALSE);
  }
  // The list must be filled before the selection, which looks the name up in it.
  FillSignatureList(GetDlgItem(hDlg, IDC_TPS_SIGNATURE));
  SelectSignature(hDlg, SignatureOf(t));
}

// FALSE means the signature was refused and the dialog must stay open; whether the list needs a
// repaint comes back in *lpfResult.
BOOL ApplyTopicSettings(HWND hDlg, HTOPIC t, BOOL* lpfResult) {
  std::string sig = SelectedSignature(hDlg);
  if (!SignatureExists(hDlg, sig)) return FALSE;
  // The flags as they were before the loop; each box is compared with this copy, and only real
  // differences are written.
  WORD before = t->rec.wFlags;
  BOOL shown = FALSE, caption = FALSE;
  for (const FLAGBOX& b : aFlagBoxes) {
    HWND h = GetDlgItem(hDlg, b.nId);
    if (!h || !IsWindowEnabled(h)) continue;
    BOOL want = IsDlgButtonChecked(hDlg, b.nId) == 1;
    if (want == ((before & b.wFlag) != 0)) continue;
    SETTOPICFLAGS(t, b.wFlag, WORD(want));
    // Read-only alone does not ask for a repaint. If just that box changed, the caption is renewed
    // but the dialog ends with 0; a changed files box does both.
    if (b.wFlag != TF_READONLY) shown = TRUE;
    if (b.wFlag == TF_FILES || b.wFlag == TF_READONLY || b.wFlag == TF_LOCAL) caption = TRUE;
  }
  if (caption && lpfnTopicCaptionChanged) lpfnTopicCaptionChanged(t);
  // Stored on each OK with a name selected, changed or not, and without influence on the repaint
  // result.
  if (!sig.empty()) SetTopicSignature(t, sig.c_str());
  *lpfResult = shown;
  return TRUE;
}

LRESULT TopicSettingsHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      SetWindowLong(hDlg, DWL_USER, lParam);
      if (lParam) InitTopicSettings(hDlg, reinterpret_cast<HTOPIC>(lParam));
      return 1;
    case WM_COMMAND:
      switch (wParam) {
        case IDOK: {
          BOOL result = FALSE;
          // A refused signature returns here without EndDialog, so the user can choose another
          // one. Without a topic, OK simply ends with 0.
          if (DlgTopic(hDlg) && !ApplyTopicSettings(hDlg, DlgTopic(hDlg), &result)) return 0;
          EndDialog(hDlg, result);
          return 0;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_MB_HELP:
          // Posted rather than sent, so help starts only after the button's click has been dealt
          // with.
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
      }
      return 0;
    case WM_TVDMHELPID:
      return HelpTextFor(aTopicHelp, wParam);
    case WM_TVDMHELP:
      nHelpContext = 245;
      return 0;
    default:
      return BaseDlgDefault<&fInDefTopicSettings>(hDlg, uMsg, wParam, lParam);
  }
}

// ---------------------------------------------------------------- Conference and Mail Settings

BOOL ShowsModerators(HCONF c) { return !IsMailConference(c) && !IsUsenetConference(c); }

// Serves two templates, the Mail and the conference one, so controls that may be absent are looked
// up before use.
void InitConfSettings(HWND hDlg, HCONF c) {
  if (GetDlgItem(hDlg, IDC_TPS_MODERATORS)) {
    // 79 characters and the terminator fill the 80-byte buffer used for the list.
    SendDlgItemMessage(hDlg, IDC_TPS_MODERATORS, EM_LIMITTEXT, 79, 0);
    if (ShowsModerators(c)) {
      char mods[80] = "";
      GETSETMODERATORLIST(c, mods, 0);
      mods[79] = 0;
      SetDlgItemText(hDlg, IDC_TPS_MODERATORS, mods);
    } else {
      EnableWindow(GetDlgItem(hDlg, IDC_TPS_MODERATORS), FALSE);
    }
  }
  SetDlgItemText(hDlg, IDC_TPS_NAME, c->rec.szName);
  // A zero date means none is recorded; the field then keeps the template's text.
  if (ShowsModerators(c) && c->rec.wCreatedDate) {
    DATEREC d;
    TIMEREC tm;
    UnpackDate(c->rec.wCreatedDate, &d);
    UnpackTime(c->rec.wCreatedTime, &tm);
    char date[DATE_TEXT_MAX], time[TIME_TEXT_MAX], sz[100];
    FormatShortDate(&d, date);
    FormatTime(&tm, time);
    FormatText(sz, sizeof sz, LoadText(IDS_CREATEDAT), date, time);
    SetDlgItemText(hDlg, IDC_TPS_CREATED, sz);
  }
  if (IsUsenetConference(c))
    for (int id : {IDC_TPS_FILES, IDC_TPS_READONLY})
      if (HWND h = GetDlgItem(hDlg, id)) EnableWindow(h, FALSE);
  for (const FLAGBOX& b : aFlagBoxes) {
    if (!GetDlgItem(hDlg, b.nId)) continue;
    int yes = 0, no = 0;
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) ((t->rec.wFlags & b.wFlag) ? yes : no)++;
    // Three states: with the flag set in 2 of 3 topics, yes is 2 and no is 1, which gives 2
    // (grey). Set in all gives 1; set in none, or a conference without topics, gives 0.
    CheckDlgButton(hDlg, b.nId, yes && no ? 2 : yes ? 1 : 0);
  }
  FillSignatureList(GetDlgItem(hDlg, IDC_TPS_SIGNATURE));
  // A name is preselected only when all topics share it. Otherwise nothing is selected, and OK
  // without a choice leaves each topic its own. The set compares by case, so names differing only
  // in case count as two.
  std::set<std::string> sigs;
  for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) sigs.insert(SignatureOf(t));
  if (sigs.size() == 1) SelectSignature(hDlg, *sigs.begin());
}

// Applies the boxes topic by topic and compares with each topic's own flags, so only those that
// differ are written. A chosen signature goes to every topic of the conference.
BOOL ApplyConfSettings(HWND hDlg, HCONF c, BOOL* lpfResult) {
  std::string sig = SelectedSignature(hDlg);
  if (!SignatureExists(hDlg, sig)) return FALSE;
  BOOL mail = IsMailConference(c), changed = FALSE;
  for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
    BOOL caption = FALSE;
    for (const FLAGBOX& b : aFlagBoxes) {
      HWND h = GetDlgItem(hDlg, b.nId);
      if (!h || !IsWindowEnabled(h)) continue;
      // Mail topics take only this one flag from the dialog, even if its template offers other
      // enabled boxes.
      if (mail && b.wFlag != TF_NOUNREAD) continue;
      UINT state = IsDlgButtonChecked(hDlg, b.nId);
      if (state == 2) continue;  // grey: each topic keeps its own
      if ((state == 1) == ((t->rec.wFlags & b.wFlag) != 0)) continue;
      SETTOPICFLAGS(t, b.wFlag, WORD(state == 1));
      // Any flag written asks for a repaint here, read-only included, unlike in
      // ApplyTopicSettings. A new signature or moderator list alone does not.
      changed = TRUE;
      if (b.wFlag == TF_FILES || b.wFlag == TF_READONLY) caption = TRUE;
    }
    if (caption && lpfnTopicCaptionChanged) lpfnTopicCaptionChanged(t);
    if (!sig.empty()) SetTopicSignature(t, sig.c_str());
  }
  // Only a list that was shown is written back: Usenet's stays as it is.
  if (GetDlgItem(hDlg, IDC_TPS_MODERATORS) && ShowsModerators(c)) {
    // At most 79 characters and a terminator are fetched, matching the limit set on the control.
    // The last argument of the call below is 1 to store, where InitConfSettings passes 0 to read.
    char mods[81] = "";
    GetDlgItemText(hDlg, IDC_TPS_MODERATORS, mods, 80);
    GETSETMODERATORLIST(c, mods, 1);
  }
  *lpfResult = changed;
  return TRUE;
}

LRESULT ConfSettingsHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      SetWindowLong(hDlg, DWL_USER, lParam);
      if (lParam) InitConfSettings(hDlg, reinterpret_cast<HCONF>(lParam));
      return 1;
    case WM_COMMAND:
      switch (wParam) {
        case IDOK: {
          BOOL result = FALSE;
          // As in the topic dialog, a refused signature keeps the dialog open with nothing
          // written.
          if (DlgConf(hDlg) && !ApplyConfSettings(hDlg, DlgConf(hDlg), &result)) return 0;
          EndDialog(hDlg, result);
          return 0;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_MB_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
      }
      return 0;
    case WM_TVDMHELPID:
      return HelpTextFor(aConfHelp, wParam);
    case WM_TVDMHELP:
      nHelpContext = 247;
      return 0;
    default:
      return BaseDlgDefault<&fInDefConfSettings>(hDlg, uMsg, wParam, lParam);
  }
}

}  // namespace

// Empties the combo box first, so it can be called again to refresh the list; any selection is
// lost and must be set anew.
void FillSignatureList(HWND hCombo) {
  SendMessage(hCombo, CB_RESETCONTENT, 0, 0);
  struct find_t f;
  if (FindFirstInFolder("*.SIG", FOLDER_SIG, 0, &f) == 0) {
    do {
      std::string n = f.name;
      size_t dot = n.find('.');
      // Only names with 1 to 8 characters before the first dot are listed, since a topic record
      // holds 8: WORK.SIG appears as WORK.
      if (dot == 0 || dot == std::string::npos || dot > 8) continue;
      n = n.substr(0, dot);
      // The search ignores case, so names that differ only in case are listed once.
      if (SendMessage(hCombo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(n.c_str())) == CB_ERR)
        SendMessage(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
    } while (FindNextEntry(0, &f) == 0);
  }
  // A topic without a signature of its own shows GLOBAL, with or without the file.
  if (SendMessage(hCombo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(GLOBAL_SIG)) == CB_ERR)
    SendMessage(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GLOBAL_SIG));
}

BOOL CALLBACK TopicSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<TopicSettingsHandler, &fInDefTopicSettings>(hDlg, uMsg, wParam, lParam);
}

BOOL CALLBACK ConfSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<ConfSettingsHandler, &fInDefConfSettings>(hDlg, uMsg, wParam, lParam);
}

// The node may be a topic or a conference, and IsTopicNode must decide before either cast. Any
// dialog result other than 1 counts as no change.
BOOL SettingsCommand(HWND hwndOwner, LPVOID lpNode) {
  if (!lpNode) return FALSE;
  if (IsTopicNode(lpNode))
    return RunBaseDialog(hwndOwner, IDD_TOPICSETTINGS, TopicSettingsDlgProc, reinterpret_cast<LPARAM>(lpNode)) == 1;
  HCONF c = static_cast<HCONF>(lpNode);
  UINT id = IsMailConference(c) ? IDD_MAILSETTINGS : IDD_CONFSETTINGS;
  return RunBaseDialog(hwndOwner, id, ConfSettingsDlgProc, reinterpret_cast<LPARAM>(c)) == 1;
}
