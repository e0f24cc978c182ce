/*
 * Edits the purge options of a topic, a conference or the defaults, runs purging and compacting
 * behind a progress window, and lists the settings of all topics. Targets are untyped pointers to
 * a topic or a conference, told apart by IsTopicNode. A run calls back into a progress function
 * that moves the gauge, pumps messages and returns 0 once fPurgeStop is set. The settings list
 * stores the node pointers and draws from their records, so a change needs only a repaint.
 */
#include "views/purgedlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "msgbase/delete.h"
#include "msgbase/dlgfield.h"
#include "msgbase/msgbase.h"
#include "msgbase/purge.h"
#include "msgbase/texts.h"
#include "res/msgbase.h"
#include "views/basedlg.h"
#include "views/listicons.h"

// Non-null while a run shows its window. Both run commands refuse to start then, so CloseProgress
// must reset it or no later run could begin.
HWND hwndPurgeProgress;

namespace {

// The bits that exclude one another; they are cleared together before one is set.
constexpr WORD MODE_BITS = PO_MAXMSGS | PO_MAXAGE | PO_DELETEDONLY;
constexpr int GAUGE_RANGE = 1000;  // the gauge's range is 16 bits; steps are scaled to it

// Each dialog has its own flag, and the same one must be named in its BaseDlgProc and
// BaseDlgDefault.
BOOL fInDefDefaultPurge, fInDefConfPurge, fInDefPurgeSettings, fInDefPurgeProgress;
BOOL fFilling;  // the fields are being set: their changes select no button

const HELPTEXT aPurgeHelp[] = {{IDOK, 7267},           {IDCANCEL, 7108},           {IDC_MB_HELP, 7268},
                               {IDC_PO_MAXMSGS, 7269}, {IDC_PO_MSGCOUNT, 7270},    {IDC_PO_MAXAGE, 7271},
                               {IDC_PO_DAYS, 7272},    {IDC_PO_DELETEDONLY, 7679}, {IDC_PO_COMPACT, 7273},
                               {IDC_PO_BACKUP, 7680},  {IDC_PO_ENABLE, 7274}};
const HELPTEXT aSettingsHelp[] = {{IDOK, 7717},         {IDC_PS_EDIT, 7718}, {IDC_PS_DEFAULT, 7719},
                                  {IDC_PS_PURGE, 7720}, {IDC_MB_LIST, 7721}, {IDC_MB_HELP, 7275}};

// ---------------------------------------------------------------- the option controls

int ModeButton(WORD wFlags) {
  // The order decides when more than one bit is set: deleted-only goes before the count and the
  // count before the age. SettingText tests them in the same order, so dialog and list agree.
  if (wFlags & PO_DELETEDONLY) return IDC_PO_DELETEDONLY;
  if (wFlags & PO_MAXMSGS) return IDC_PO_MAXMSGS;
  if (wFlags & PO_MAXAGE) return IDC_PO_MAXAGE;
  return 0;
}

// Passing 0 clears all three buttons, as for a conference whose topics differ.
void SelectMode(HWND hDlg, int nButton) {
  for (int id : {IDC_PO_MAXMSGS, IDC_PO_MAXAGE, IDC_PO_DELETEDONLY}) CheckDlgButton(hDlg, id, id == nButton ? 1 : 0);
}

// Gives 0 when no button is selected; for a conference that means every topic keeps its own mode.
int SelectedMode(HWND hDlg) {
  for (int id : {IDC_PO_MAXMSGS, IDC_PO_MAXAGE, IDC_PO_DELETEDONLY})
    if (IsDlgButtonChecked(hDlg, id) == 1) return id;
  return 0;
}

WORD FlagOfMode(int nButton) {
  switch (nButton) {
    case IDC_PO_MAXMSGS:
      return PO_MAXMSGS;
    case IDC_PO_MAXAGE:
      return PO_MAXAGE;
    case IDC_PO_DELETEDONLY:
      return PO_DELETEDONLY;
    default:
      return 0;
  }
}

// The controls under the enable box follow it.
void EnableOptionControls(HWND hDlg, BOOL fEnable) {
  // The enable box itself is not in this list, or it could not be switched on again. Controls a
  // template does not have are passed over.
  for (int id :
       {IDC_PO_MAXMSGS, IDC_PO_MSGCOUNT, IDC_PO_MAXAGE, IDC_PO_DAYS, IDC_PO_DELETEDONLY, IDC_PO_COMPACT, IDC_PO_BACKUP})
    if (HWND h = GetDlgItem(hDlg, id)) EnableWindow(h, fEnable);
}

void SetFields(HWND hDlg, WORD wMaxMsgs, WORD wMaxDays) {
  // SetDlgItemInt makes the field send EN_CHANGE before it returns. Without the flag the days
  // field, set last, would leave the age button selected whatever the options say.
  fFilling = TRUE;
  SetDlgItemInt(hDlg, IDC_PO_MSGCOUNT, wMaxMsgs, FALSE);
  SetDlgItemInt(hDlg, IDC_PO_DAYS, wMaxDays, FALSE);
  fFilling = FALSE;
}

// The number of the mode's field. A topic kept at no messages at all would lose
// every message that is not kept: the count starts at 1.
BOOL ReadModeNumber(HWND hDlg, int nButton, WORD* lpwValue) {
  if (nButton == IDC_PO_MAXMSGS) return GetDlgInt(hDlg, IDC_PO_MSGCOUNT, lpwValue, 1, 9999);
  if (nButton == IDC_PO_MAXAGE) return GetDlgInt(hDlg, IDC_PO_DAYS, lpwValue, 0, 999);
  // The mode has no number: the caller's value stays untouched and the check counts as passed.
  return TRUE;
}

// The lengths fit the largest numbers accepted, 9999 messages and 999 days.
void LimitFields(HWND hDlg) {
  SendDlgItemMessage(hDlg, IDC_PO_MSGCOUNT, EM_LIMITTEXT, 4, 0);
  SendDlgItemMessage(hDlg, IDC_PO_DAYS, EM_LIMITTEXT, 3, 0);
}

// Typing in a field selects its button and clears the other two.
void FieldChanged(HWND hDlg, WORD wId, WORD wNotify) {
  if (wNotify != EN_CHANGE || fFilling) return;
  SelectMode(hDlg, wId == IDC_PO_MSGCOUNT ? IDC_PO_MAXMSGS : IDC_PO_MAXAGE);
}

}  // namespace

void PurgeOptionsToDialog(HWND hDlg, const PURGEOPTIONS* po, BOOL fDefaults) {
  SelectMode(hDlg, ModeButton(po->wFlags));
  SetFields(hDlg, po->wMaxMsgs, po->wMaxDays);
  CheckDlgButton(hDlg, IDC_PO_COMPACT, (po->wFlags & PO_COMPACT) ? 1 : 0);
  CheckDlgButton(hDlg, IDC_PO_BACKUP, (po->wFlags & PO_BACKUP) ? 1 : 0);
  if (!fDefaults) {
    // The box shows the opposite of the stored bit, since the record keeps "disabled". The default
    // options leave the box and the enabling of the controls alone.
    BOOL on = !(po->wFlags & PO_DISABLED);
    CheckDlgButton(hDlg, IDC_PO_ENABLE, on ? 1 : 0);
    EnableOptionControls(hDlg, on);
  }
}

BOOL PurgeOptionsFromDialog(HWND hDlg, PURGEOPTIONS* po, BOOL fDefaults) {
  // Filled apart and copied to the caller only at the end, so a refused number leaves *po as it
  // was.
  PURGEOPTIONS o{};
  int mode = SelectedMode(hDlg);
  // Both numbers are kept; the one of the chosen mode must make sense.
  if (!GetDlgInt(hDlg, IDC_PO_MSGCOUNT, &o.wMaxMsgs, mode == IDC_PO_MAXMSGS ? 1 : 0, 9999)) return FALSE;
  if (!GetDlgInt(hDlg, IDC_PO_DAYS, &o.wMaxDays, 0, 999)) return FALSE;
  o.wFlags = FlagOfMode(mode);
  if (IsDlgButtonChecked(hDlg, IDC_PO_COMPACT) == 1) o.wFlags |= PO_COMPACT;
  if (IsDlgButtonChecked(hDlg, IDC_PO_BACKUP) == 1) o.wFlags |= PO_BACKUP;
  // Only an unchecked enable box sets the bit; default options never get it from here.
  if (!fDefaults && IsDlgButtonChecked(hDlg, IDC_PO_ENABLE) != 1) o.wFlags |= PO_DISABLED;
  *po = o;
  return TRUE;
}

namespace {

// ---------------------------------------------------------------- Default Purge Options

LRESULT DefaultPurgeHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG: {
      PURGEOPTIONS po{};
      // A null topic stands for the defaults; the last argument is 0 to read and 1 to write.
      GETSETPURGEOPTIONS(nullptr, &po, 0);
      LimitFields(hDlg);
      PurgeOptionsToDialog(hDlg, &po, TRUE);
      // The focus goes to the field of the current mode, or to the deleted-only button when
      // neither number applies. The handler returns 0 because it has set the focus itself.
      int focus = (po.wFlags & PO_MAXMSGS)  ? IDC_PO_MSGCOUNT
                  : (po.wFlags & PO_MAXAGE) ? IDC_PO_DAYS
                                            : IDC_PO_DELETEDONLY;
      SetFocus(GetDlgItem(hDlg, focus));
      return 0;
    }
    case WM_COMMAND:
      switch (wParam) {
        case IDOK: {
          PURGEOPTIONS po{};
          // A number out of range keeps the dialog open and the stored defaults unchanged.
          if (!PurgeOptionsFromDialog(hDlg, &po, TRUE)) return 0;
          GETSETPURGEOPTIONS(nullptr, &po, 1);
          EndDialog(hDlg, 1);
          return 0;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_MB_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
        case IDC_PO_MSGCOUNT:
        case IDC_PO_DAYS:
          FieldChanged(hDlg, wParam, HIWORD(lParam));
          return 0;
      }
      return 0;
    case WM_TVDMHELPID:
      return HelpTextFor(aPurgeHelp, wParam);
    case WM_TVDMHELP:
      nHelpContext = 204;
      return 0;
    default:
      return BaseDlgDefault<&fInDefDefaultPurge>(hDlg, uMsg, wParam, lParam);
  }
}

// ---------------------------------------------------------------- Topic and Conference Purge Options

// The dialog's target, kept in its window data.
LPVOID Target(HWND hDlg) { return reinterpret_cast<LPVOID>(GetWindowLong(hDlg, DWL_USER)); }

// All topics agree on yes: 1; on no: 0; otherwise 2.
int Agreement(HCONF c, WORD wBit, BOOL fSetMeansYes) {
  // The result is a button state, 2 being the undetermined one. fSetMeansYes at 0 turns
  // PO_DISABLED into "enabled": with one topic disabled and one not, both counters are 1 and the
  // result is 2. A conference without topics gives 1.
  int yes = 0, no = 0;
  for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
    BOOL set = (t->rec.po.wFlags & wBit) != 0;
    ((set == fSetMeansYes) ? yes : no)++;
  }
  return yes && no ? 2 : no ? 0 : 1;
}

void InitConfPurge(HWND hDlg, HCONF c) {
  CheckDlgButton(hDlg, IDC_PO_ENABLE, UINT(Agreement(c, PO_DISABLED, FALSE)));
  CheckDlgButton(hDlg, IDC_PO_COMPACT, UINT(Agreement(c, PO_COMPACT, TRUE)));
  CheckDlgButton(hDlg, IDC_PO_BACKUP, UINT(Agreement(c, PO_BACKUP, TRUE)));
  // A button only when every topic has that mode; the fields show the last topic's.
  int mode = -1;
  WORD msgs = 0, days = 0;
  for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
    int m = ModeButton(t->rec.po.wFlags);
    // Starts at -1, takes the first topic's button and falls to 0 at the first topic that differs,
    // where it stays. Topics in count, count and age mode give the count button twice and then 0.
    mode = mode == -1 ? m : mode == m ? m : 0;
    msgs = t->rec.po.wMaxMsgs;
    days = t->rec.po.wMaxDays;
  }
  SelectMode(hDlg, mode > 0 ? mode : 0);
  SetFields(hDlg, msgs, days);
}

// Every value is read and checked before any topic changes.
BOOL ApplyConfPurge(HWND hDlg, HCONF c) {
  int mode = SelectedMode(hDlg);
  WORD value = 0;
  if (!ReadModeNumber(hDlg, mode, &value)) return FALSE;
  UINT enable = IsDlgButtonChecked(hDlg, IDC_PO_ENABLE);
  UINT compact = IsDlgButtonChecked(hDlg, IDC_PO_COMPACT);
  UINT backup = IsDlgButtonChecked(hDlg, IDC_PO_BACKUP);
  for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
    PURGEOPTIONS po{};
    // The topic's present options are read first, so whatever the dialog leaves open is written
    // back as it was.
    GETSETPURGEOPTIONS(t, &po, 0);
    // State 2 means the box was left undetermined: the topic keeps its own setting. The other two
    // boxes follow the same rule.
    if (enable != 2) po.wFlags = WORD(enable ? po.wFlags & ~PO_DISABLED : po.wFlags | PO_DISABLED);
    // Without a chosen mode neither mode nor numbers change. With one, only its own number is
    // replaced: choosing 500 messages leaves each topic's days as they were.
    if (mode) {
      po.wFlags = WORD((po.wFlags & ~MODE_BITS) | FlagOfMode(mode));
      if (mode == IDC_PO_MAXMSGS) po.wMaxMsgs = value;
      if (mode == IDC_PO_MAXAGE) po.wMaxDays = value;
    }
    if (compact != 2) po.wFlags = WORD(compact ? po.wFlags | PO_COMPACT : po.wFlags & ~PO_COMPACT);
    if (backup != 2) po.wFlags = WORD(backup ? po.wFlags | PO_BACKUP : po.wFlags & ~PO_BACKUP);
    GETSETPURGEOPTIONS(t, &po, 1);
  }
  return TRUE;
}

LRESULT ConfPurgeHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG: {
      // Kept in the window data because later WM_COMMAND messages no longer carry the target.
      SetWindowLong(hDlg, DWL_USER, lParam);
      LimitFields(hDlg);
      LPVOID target = reinterpret_cast<LPVOID>(lParam);
      // One handler serves both kinds of target, so the kind has to be settled before the pointer
      // is cast.
      if (target && IsTopicNode(target)) {
        PURGEOPTIONS po{};
        GETSETPURGEOPTIONS(static_cast<HTOPIC>(target), &po, 0);
        PurgeOptionsToDialog(hDlg, &po, FALSE);
      } else if (target) {
        InitConfPurge(hDlg, static_cast<HCONF>(target));
      }
      return 1;
    }
    case WM_COMMAND: {
      LPVOID target = Target(hDlg);
      BOOL topic = target && IsTopicNode(target);
      switch (wParam) {
        case IDOK:
          if (topic) {
            PURGEOPTIONS po{};
            if (!PurgeOptionsFromDialog(hDlg, &po, FALSE)) return 0;
            // Only the mode's number is checked strictly; a count of 0 is not kept.
            if ((po.wFlags & PO_MAXMSGS) && !po.wMaxMsgs) return 0;
            GETSETPURGEOPTIONS(static_cast<HTOPIC>(target), &po, 1);
          } else if (target && !ApplyConfPurge(hDlg, static_cast<HCONF>(target))) {
            return 0;
          }
          EndDialog(hDlg, 1);
          return 0;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_MB_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
        case IDC_PO_ENABLE:
          // Only a topic greys its controls. For a conference they stay usable, as its topics may
          // differ in whether purging is enabled.
          if (topic && HIWORD(lParam) == BN_CLICKED)
            EnableOptionControls(hDlg, IsDlgButtonChecked(hDlg, IDC_PO_ENABLE) == 1);
          return 0;
        case IDC_PO_MSGCOUNT:
        case IDC_PO_DAYS:
          FieldChanged(hDlg, wParam, HIWORD(lParam));
          return 0;
      }
      return 0;
    }
    case WM_TVDMHELPID:
      return HelpTextFor(aPurgeHelp, wParam);
    case WM_TVDMHELP:
      nHelpContext = 223;
      return 0;
    default:
      return BaseDlgDefault<&fInDefConfPurge>(hDlg, uMsg, wParam, lParam);
  }
}

// ---------------------------------------------------------------- progress

struct PROGRESSSTATE {
  // The unit depends on the run: messages when one topic is purged, topics when a conference or
  // everything is purged or compacted.
  DWORD dwTotal;
  DWORD dwDone;
};
PROGRESSSTATE progress;
HWND hwndPendingOwner;  // the Compacting window waits for the answer to the question
// Set by CompactAllCommand before the question and cleared by the first progress call, or by the
// command itself if no call came.
BOOL fPendingCompact;

void ProgressText(int nId, LPCSTR lpszText) {
  if (hwndPurgeProgress) SetDlgItemText(hwndPurgeProgress, nId, lpszText);
}

void ProgressNames(const PURGEPROGRESS FAR* p) {
  // A null conference or topic empties its line, so no name of an earlier step stays on show.
  ProgressText(IDC_PP_CONFERENCE, p->hConf ? p->hConf->rec.szName : "");
  ProgressText(IDC_PP_TOPIC, p->hTopic ? p->hTopic->rec.szName : "");
}

void ProgressStep() {
  // Stops at the total, so extra steps cannot push the gauge past its end.
  if (progress.dwDone < progress.dwTotal) ++progress.dwDone;
  if (!hwndPurgeProgress) return;
  // Widened to 64 bits because dwDone times 1000 would overflow 32 bits from 4294968 on. Step 250
  // of 2000 gives 125; a total of 0 leaves the gauge at 0.
  DWORD pos = progress.dwTotal ? DWORD(progress.dwDone * (unsigned long long)GAUGE_RANGE / progress.dwTotal) : 0;
  SendDlgItemMessage(hwndPurgeProgress, IDC_MB_GAUGE, GAUGE_SETPOS, WPARAM(pos), 0);
}

// The message pump between units of work; 0 stops the run.
BOOL ProgressMessage(const PURGEPROGRESS FAR* p) {
  // A click on Stop is handled inside this call and sets fPurgeStop, so the flag is tested right
  // after it. A 0 from PumpMessage stops the run as well.
  if (!PumpMessage(hwndPurgeProgress)) fPurgeStop = TRUE;
  if (fPurgeStop) return FALSE;
  char sz[16];
  snprintf(sz, sizeof sz, "%lu", (unsigned long)p->dwNumber);
  ProgressText(IDC_MB_MESSAGE, sz);
  return TRUE;
}

// Stop takes effect at once: inside a topic, and before the next topic starts.
BOOL CALLBACK PurgeConfProgress(int nPhase, PURGEPROGRESS FAR* p) {
  switch (nPhase) {
    case PP_TOPIC:
      if (fPurgeStop) return FALSE;
      // The gauge moves by topics here; single messages only change the number shown.
      ProgressStep();
      ProgressText(IDC_PP_STATUS, "Purging");
      ProgressNames(p);
      return TRUE;
    case PP_MESSAGE:
      return ProgressMessage(p);
    case PP_COMPACT:
      if (fPurgeStop) return FALSE;
      ProgressText(IDC_PP_STATUS, "Compacting");
      ProgressNames(p);
      return TRUE;
  }
  return !fPurgeStop;
}

BOOL CALLBACK PurgeTopicProgress(int nPhase, PURGEPROGRESS FAR* p) {
  switch (nPhase) {
    case PP_TOPIC:
      ProgressText(IDC_PP_STATUS, "Purging");
      ProgressNames(p);
      return !fPurgeStop;
    case PP_MESSAGE:
      // The gauge moves by messages here, so it also advances inside a single long topic.
      ProgressStep();
      return ProgressMessage(p);
    case PP_COMPACT:
      if (fPurgeStop) return FALSE;
      ProgressText(IDC_PP_STATUS, "Compacting");
      ProgressNames(p);
      return TRUE;
  }
  return !fPurgeStop;
}

BOOL CALLBACK CompactProgress(int nPhase, PURGEPROGRESS FAR* p) {
  if (fPendingCompact && !hwndPurgeProgress) {
    // Cleared before the window is created, so creation is tried only once. If it fails, the run
    // goes on without a window: ProgressText and ProgressStep do nothing then.
    fPendingCompact = FALSE;
    hwndPurgeProgress = CreateBaseDialog(hwndPendingOwner, IDD_COMPACTING, PurgeProgressDlgProc, 0);
  }
  switch (nPhase) {
    case PP_MESSAGE:
      return ProgressMessage(p);
    case PP_COMPACT:
      if (fPurgeStop) return FALSE;
      // One step for each topic, matching the total from CountAllTopics.
      ProgressStep();
      ProgressNames(p);
      return TRUE;
  }
  return !fPurgeStop;
}

LRESULT PurgeProgressHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      // The range has to be the one ProgressStep scales its positions to.
      SendDlgItemMessage(hDlg, IDC_MB_GAUGE, GAUGE_SETRANGE, GAUGE_RANGE, 0);
      SendDlgItemMessage(hDlg, IDC_MB_GAUGE, GAUGE_SETPOS, 0, 0);
      return 1;
    case WM_COMMAND:
      if (wParam == IDCANCEL) fPurgeStop = TRUE;  // the run sees it and ends; its caller destroys us
      return 0;
    default:
      return BaseDlgDefault<&fInDefPurgeProgress>(hDlg, uMsg, wParam, lParam);
  }
}

void OpenProgress(HWND hwndOwner, UINT uTemplate, DWORD dwTotal) {
  // The counters start afresh before the window exists, so no step of an earlier run is carried
  // over.
  progress = PROGRESSSTATE{dwTotal, 0};
  hwndPurgeProgress = CreateBaseDialog(hwndOwner, uTemplate, PurgeProgressDlgProc, 0);
}

void CloseProgress() {
  // There may be no window, as when a compacting run ended before its first progress call.
  if (!hwndPurgeProgress) return;
  SendDlgItemMessage(hwndPurgeProgress, IDC_MB_GAUGE, GAUGE_SETPOS, GAUGE_RANGE, 0);
  DestroyWindow(hwndPurgeProgress);
  hwndPurgeProgress = 0;
}

}  // namespace

BOOL CALLBACK PurgeProgressDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<PurgeProgressHandler, &fInDefPurgeProgress>(hDlg, uMsg, wParam, lParam);
}

BOOL PurgeNowCommand(HWND hwndOwner, LPVOID lpTarget) {
  if (hwndPurgeProgress) return FALSE;  // one run at a time
  DWORD total;
  // Total and callback belong together: PurgeTopicProgress counts messages, PurgeConfProgress
  // topics. A mismatch would make the gauge fill at once or hardly move.
  PURGEPROC cb;
  if (lpTarget && IsTopicNode(lpTarget)) {
    HTOPIC t = static_cast<HTOPIC>(lpTarget);
    // A topic that is also compacted counts double, which leaves half of the gauge for the second
    // pass: 300 messages make a total of 600, and after 300 steps the gauge stands at 500 of 1000.
    total = t->rec.dwMsgs * ((t->rec.po.wFlags & PO_COMPACT) ? 2 : 1);
    cb = PurgeTopicProgress;
  } else if (lpTarget) {
    HCONF c = static_cast<HCONF>(lpTarget);
    total = 0;
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) ++total;
    cb = PurgeConfProgress;
  } else {
    total = CountAllTopics();
    cb = PurgeConfProgress;
  }
  OpenProgress(hwndOwner, IDD_PURGING, total);
  // Cleared before the run starts, or a Stop from an earlier run would end this one at its first
  // callback.
  fPurgeStop = FALSE;
  BOOL r = PurgeWithProgress(hwndOwner, lpTarget, cb);
  CloseProgress();
  return r;
}

BOOL CompactAllCommand(HWND hwndOwner) {
  if (hwndPurgeProgress) return FALSE;
  // The message base asks first; the window opens with the first topic.
  progress = PROGRESSSTATE{CountAllTopics(), 0};
  // Kept for CompactProgress, which creates the window later and is not handed the owner.
  hwndPendingOwner = hwndOwner;
  fPendingCompact = TRUE;
  BOOL r = CompactAllTopics(hwndOwner, CompactProgress);
  // Still set if no progress call came; left that way, it would outlive this command.
  fPendingCompact = FALSE;
  CloseProgress();
  return r;
}

namespace {

// ---------------------------------------------------------------- Purge Settings

struct PURGELIST {
  // Filled when the settings dialog opens and used by both drawing and mouse handling. The dialog
  // does not delete the fonts.
  HFONT hFont, hBold;
  int xSettings, xBackup, xCompact;  // header left edges in the list's pixels
  WNDPROC lpfnOldList;
};
PURGELIST purgeList;

// A row's item data is a conference or a topic pointer. A row number out of range gives null,
// which callers test before asking IsTopicNode.
LPVOID RowNode(HWND hList, int nRow) {
  LRESULT d = SendMessage(hList, LB_GETITEMDATA, WPARAM(nRow), 0);
  return d == LB_ERR ? nullptr : reinterpret_cast<LPVOID>(d);
}

void SettingText(const PURGEOPTIONS& po, char* sz, size_t cb) {
  // Tested first, so a switched-off topic shows no mode although its record still holds one. With
  // no mode bit at all the text is empty.
  if (po.wFlags & PO_DISABLED)
    snprintf(sz, cb, "Disabled");
  else if (po.wFlags & PO_DELETEDONLY)
    snprintf(sz, cb, "Purge deleted messages");
  else if (po.wFlags & PO_MAXMSGS)
    snprintf(sz, cb, "Maintain topic at %u messages", po.wMaxMsgs);
  else if (po.wFlags & PO_MAXAGE)
    snprintf(sz, cb, "Purge messages older than %u days", po.wMaxDays);
  else
    sz[0] = 0;
}

// Where a header starts in the list's client pixels.
int HeaderX(HWND hDlg, int nId) {
  // Header and list have different origins, so the left edge goes through screen coordinates to
  // become an x in the list.
  RECT r{};
  GetWindowRect(GetDlgItem(hDlg, nId), &r);
  POINT pt{r.left, r.top};
  ScreenToClient(GetDlgItem(hDlg, IDC_MB_LIST), &pt);
  return pt.x;
}

// The box is 14 wide and 16 high and starts 15 right of its header's edge: an x of 300 gives 315
// to 328. DrawPurgeRow draws with the same offset, and both must change together or clicks would
// miss the boxes.
RECT BoxRect(const RECT& row, int x) { return RECT{x + 15, row.top, x + 29, row.top + 16}; }

void DrawPurgeRow(const DRAWITEMSTRUCT* d) {
  HDC hdc = d->hDC;
  RECT rc = d->rcItem;
  LPVOID node = reinterpret_cast<LPVOID>(d->itemData);
  // An empty list is drawn with item -1, and there is no node to read.
  if (d->itemID == UINT(-1) || !node) return;
  // DrawFocusRect inverts, so a change of focus alone needs just this call; a second one removes
  // the frame.
  if (d->itemAction == ODA_FOCUS) {
    DrawFocusRect(hdc, &rc);
    return;
  }
  BOOL sel = (d->itemState & ODS_SELECTED) != 0;
  COLORREF back = GetSysColor(sel ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  COLORREF fore = GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  HBRUSH hbr = CreateSolidBrush(back);
  FillRect(hdc, &rc, hbr);
  DeleteObject(hbr);
  SetBkColor(hdc, back);
  SetTextColor(hdc, fore);
  SetBkMode(hdc, TRANSPARENT);
  if (!IsTopicNode(node)) {
    HCONF c = static_cast<HCONF>(node);
    HGDIOBJ old = SelectObject(hdc, purgeList.hBold);
    DrawListIcon(hdc, rc.left + 2, rc.top + (rc.bottom - rc.top - 16) / 2, LIC_OPENBOX);
    TextOut(hdc, rc.left + 20, rc.top, c->rec.szName, lstrlen(c->rec.szName));
    SelectObject(hdc, old);
  } else {
    HTOPIC t = static_cast<HTOPIC>(node);
    HGDIOBJ old = SelectObject(hdc, purgeList.hFont);
    HPEN pen = CreatePen(PS_SOLID, 1, fore);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    int mid = (rc.top + rc.bottom) / 2;
    // The vertical line runs through the row while another topic follows and stops at the middle
    // for the last one, which closes the branch.
    BOOL nextTopic = t->lpNext != nullptr;
    MoveTo(hdc, rc.left + 8, rc.top);
    LineTo(hdc, rc.left + 8, nextTopic ? rc.bottom : mid);
    MoveTo(hdc, rc.left + 8, mid);
    LineTo(hdc, rc.left + 23, mid);
    // The pen has to leave the DC before it is deleted.
    SelectObject(hdc, oldPen);
    DeleteObject(pen);
    // Ends 2 pixels before the settings column; DrawText clips a longer name there.
    RECT name{rc.left + 24, rc.top, rc.left + purgeList.xSettings - 2, rc.bottom};
    DrawText(hdc, t->rec.szName, -1, &name, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    char sz[64];
    SettingText(t->rec.po, sz, sizeof sz);
    // Grey marks a disabled topic, except in a selected row, where the highlight text colour is
    // kept. The colour is put back before the boxes are drawn.
    if (t->rec.po.wFlags & PO_DISABLED) SetTextColor(hdc, sel ? fore : RGB(128, 128, 128));
    RECT set{rc.left + purgeList.xSettings, rc.top, rc.left + purgeList.xBackup, rc.bottom};
    DrawText(hdc, sz, -1, &set, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    SetTextColor(hdc, fore);
    DrawCheckBox(hdc, rc.left + purgeList.xBackup + 15, rc.top, (t->rec.po.wFlags & PO_BACKUP) ? CB_CROSSED : 0);
    DrawCheckBox(hdc, rc.left + purgeList.xCompact + 15, rc.top, (t->rec.po.wFlags & PO_COMPACT) ? CB_CROSSED : 0);
    SelectObject(hdc, old);
  }
  if (d->itemState & ODS_FOCUS) DrawFocusRect(hdc, &rc);
}

void RepaintRow(HWND hList, int nRow) {
  RECT r{};
  // No erasing is needed, since DrawPurgeRow fills the whole row itself.
  if (SendMessage(hList, LB_GETITEMRECT, WPARAM(nRow), LPARAM(&r)) != LB_ERR) InvalidateRect(hList, &r, FALSE);
}

void RepaintNode(HWND hList, LPVOID node) {
  int n = int(SendMessage(hList, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    LPVOID r = RowNode(hList, i);
    // For a conference its topic rows are repainted too, because a command on it may have changed
    // each of them.
    if (r == node || (IsTopicNode(r) && static_cast<HTOPIC>(r)->hConf == node)) RepaintRow(hList, i);
  }
}

// Pressed while the button is held and the pointer inside; toggled on release inside.
void TrackPurgeCheckBox(HWND hList, HTOPIC t, WORD wBit, RECT box) {
  HDC hdc = GetDC(hList);
  // Reads the option anew each time, so the same call shows the old state while tracking and the
  // new one after the toggle.
  auto draw = [&](BOOL pressed) {
    DrawCheckBox(hdc, box.left, box.top, (pressed ? CB_PRESSED : 0) | ((t->rec.po.wFlags & wBit) ? CB_CROSSED : 0));
  };
  draw(TRUE);
  // With the capture the list also gets mouse moves outside its window, and so notices the pointer
  // leaving the box.
  SetCapture(hList);
  int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  BOOL inside = TRUE;
  MSG msg;
  for (;;) {
    if (!GetMessage(&msg, 0, 0, 0)) {
      // This inner loop has taken WM_QUIT out of the queue; it is posted again so that the outer
      // loop ends too.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP) {
      // The cast to short keeps the sign: left of or above the list the coordinates are negative.
      POINT pt{short(LOWORD(msg.lParam)), short(HIWORD(msg.lParam))};
      // The message may belong to another window, whose coordinates must be turned into the list's
      // before the box is tested.
      if (msg.hwnd != hList) {
        ClientToScreen(msg.hwnd, &pt);
        ScreenToClient(hList, &pt);
      }
      BOOL now = PtInRect(&box, pt);
      if (msg.message != WM_MOUSEMOVE) {
        inside = now;
        break;
      }
      // Redraws only when the pointer crosses the box's edge.
      if (now != inside) draw(inside = now);
      // The button may be up without its release having come through here; the loop then ends with
      // the position just tested.
      if (!(GetKeyState(button) & 0x8000)) break;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  ReleaseCapture();
  if (inside) {
    // The record is changed directly, not through GETSETPURGEOPTIONS, so the database has to be
    // marked as changed here.
    t->rec.po.wFlags ^= wBit;
    fDatabaseDirty = TRUE;
  }
  draw(FALSE);
  ReleaseDC(hList, hdc);
}

void PurgeListClick(HWND hList, LPARAM lParam) {
  POINT pt{short(LOWORD(lParam)), short(HIWORD(lParam))};
  // Counts rows down from the top one: with row 10 on top, a height of 17 and y at 40, the row is
  // 10 + 2 = 12. The minimum of 1 prevents a division by zero. Below the last row RowNode gives
  // null and the click is ignored.
  int row = int(SendMessage(hList, LB_GETTOPINDEX, 0, 0)) +
            pt.y / std::max(1, int(SendMessage(hList, LB_GETITEMHEIGHT, 0, 0)));
  LPVOID node = RowNode(hList, row);
  if (!node || !IsTopicNode(node)) return;
  HTOPIC t = static_cast<HTOPIC>(node);
  // The boxes of a disabled topic do not react; purging has to be enabled first.
  if (t->rec.po.wFlags & PO_DISABLED) return;
  RECT rc{};
  SendMessage(hList, LB_GETITEMRECT, WPARAM(row), LPARAM(&rc));
  RECT backup = BoxRect(rc, purgeList.xBackup), compact = BoxRect(rc, purgeList.xCompact);
  if (PtInRect(&backup, pt))
    TrackPurgeCheckBox(hList, t, PO_BACKUP, backup);
  else if (PtInRect(&compact, pt))
    TrackPurgeCheckBox(hList, t, PO_COMPACT, compact);
}

LRESULT CALLBACK PurgeListProc(HWND hList, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // A quick second click comes as a double click; without it, every other fast click on a box
  // would be lost.
  if (uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONDBLCLK) {
    // The list selects the row first.
    LRESULT r = CallWindowProc(purgeList.lpfnOldList, hList, uMsg, wParam, lParam);
    // The list box takes the capture on a button press; it is given up here so that
    // TrackPurgeCheckBox can take its own.
    if (GetCapture() == hList) ReleaseCapture();
    PurgeListClick(hList, lParam);
    return r;
  }
  return CallWindowProc(purgeList.lpfnOldList, hList, uMsg, wParam, lParam);
}

void FillPurgeList(HWND hDlg, LPVOID select) {
  HWND hList = GetDlgItem(hDlg, IDC_MB_LIST);
  SendMessage(hList, LB_RESETCONTENT, 0, 0);
  int selRow = -1;
  for (HCONF c = lpFirstConf; c; c = c->lpNext) {
    // The node pointer goes in place of a string: an owner-drawn list without LBS_HASSTRINGS
    // stores it as the item data that RowNode reads back. The nodes must therefore outlive the
    // rows.
    int i = int(SendMessage(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c)));
    if (c == select) selRow = i;
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
      i = int(SendMessage(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t)));
      if (t == select) selRow = i;
    }
  }
  // Nothing is selected when the node asked for is null or not in the list.
  if (selRow >= 0) SendMessage(hList, LB_SETCURSEL, WPARAM(selRow), 0);
}

LPVOID SelectedNode(HWND hDlg) {
  HWND hList = GetDlgItem(hDlg, IDC_MB_LIST);
  LRESULT i = SendMessage(hList, LB_GETCURSEL, 0, 0);
  return i == LB_ERR ? nullptr : RowNode(hList, int(i));
}

void PurgeSettingsCommandId(HWND hDlg, WORD wId) {
  HWND hList = GetDlgItem(hDlg, IDC_MB_LIST);
  // Null without a selection; Edit, Default and Purge then do nothing but give the focus back.
  LPVOID node = SelectedNode(hDlg);
  switch (wId) {
    case IDOK:
    case IDCANCEL:
      // Changes are stored as they are made, so there is nothing to cancel and both ways out give
      // 1.
      EndDialog(hDlg, 1);
      return;
    case IDC_MB_HELP:
      PostMessage(hDlg, WM_TVDMHELP, 0, 0);
      return;
    case IDC_PS_EDIT:
      // Repaints only after OK, the one case in which options can have changed.
      if (node && PurgeOptionsCommand(hDlg, node)) RepaintNode(hList, node);
      break;
    case IDC_PS_DEFAULT:
      if (node) {
        PURGEOPTIONS po{};
        GETSETPURGEOPTIONS(nullptr, &po, 0);
        if (IsTopicNode(node))
          GETSETPURGEOPTIONS(static_cast<HTOPIC>(node), &po, 1);
        else
          for (HTOPIC t = static_cast<HCONF>(node)->lpFirstTopic; t; t = t->lpNext) GETSETPURGEOPTIONS(t, &po, 1);
        RepaintNode(hList, node);
      }
      break;
    case IDC_PS_PURGE:
      if (node) {
        char sz[300];
        if (IsTopicNode(node)) {
          HTOPIC t = static_cast<HTOPIC>(node);
          FormatText(sz, sizeof sz, LoadText(IDS_PURGETOPIC), t->hConf->rec.szName, t->rec.szName);
        } else {
          FormatText(sz, sizeof sz, LoadText(IDS_PURGECONF), static_cast<HCONF>(node)->rec.szName);
        }
        // Only Yes starts the run; No or closing the box leaves the messages alone.
        if (ShowMessageBox(hDlg, 492, sz, MB_YESNO | MB_ICONQUESTION) == IDYES) {
          PurgeNowCommand(hDlg, node);
          InvalidateRect(hList, nullptr, FALSE);
        }
      }
      break;
  }
  // After a button's work the keyboard goes back to the list; closing and Help return earlier and
  // skip this.
  SetFocus(hList);
}

LRESULT PurgeSettingsHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // For a list of fixed row height this message comes before WM_INITDIALOG, so the font is
      // asked for here and not taken from purgeList. The minimum of 17 leaves room for icons and
      // boxes 16 pixels high.
      m->itemHeight = UINT(std::max(FontHeight(BaseListFont(TRUE)), 17));
      return 1;
    }
    case WM_INITDIALOG: {
      purgeList.hFont = BaseListFont(FALSE);
      purgeList.hBold = BaseListFont(TRUE);
      // Measured once from the dialog's header controls, so the columns follow the template.
      purgeList.xSettings = HeaderX(hDlg, IDC_PS_SETTINGS);
      purgeList.xBackup = HeaderX(hDlg, IDC_PS_BACKUP);
      purgeList.xCompact = HeaderX(hDlg, IDC_PS_COMPACT);
      FillPurgeList(hDlg, reinterpret_cast<LPVOID>(lParam));
      HWND hList = GetDlgItem(hDlg, IDC_MB_LIST);
      // SetWindowLong returns the procedure it replaces, which PurgeListProc needs for every
      // message it passes on.
      purgeList.lpfnOldList = WNDPROC(SetWindowLong(hList, GWL_WNDPROC, LONG_PTR(PurgeListProc)));
      SetFocus(hList);
      return 0;
    }
    case WM_DRAWITEM:
      DrawPurgeRow(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return 1;
    case WM_COMMAND:
      // The list's own notifications are dropped; clicks on the boxes are handled in
      // PurgeListProc.
      if (wParam != IDC_MB_LIST) PurgeSettingsCommandId(hDlg, wParam);
      return 0;
    case WM_DESTROY:
      if (purgeList.lpfnOldList)
        SetWindowLong(GetDlgItem(hDlg, IDC_MB_LIST), GWL_WNDPROC, LONG_PTR(purgeList.lpfnOldList));
      // Null marks the list as no longer subclassed.
      purgeList.lpfnOldList = nullptr;
      return 0;
    case WM_TVDMHELPID:
      return HelpTextFor(aSettingsHelp, wParam);
    case WM_TVDMHELP:
      nHelpContext = 284;
      return 0;
    default:
      return BaseDlgDefault<&fInDefPurgeSettings>(hDlg, uMsg, wParam, lParam);
  }
}

}  // namespace

BOOL CALLBACK DefaultPurgeOptionsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<DefaultPurgeHandler, &fInDefDefaultPurge>(hDlg, uMsg, wParam, lParam);
}

BOOL CALLBACK ConfPurgeOptionsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<ConfPurgeHandler, &fInDefConfPurge>(hDlg, uMsg, wParam, lParam);
}

BOOL CALLBACK PurgeSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<PurgeSettingsHandler, &fInDefPurgeSettings>(hDlg, uMsg, wParam, lParam);
}

BOOL DefaultPurgeOptionsCommand(HWND hwndOwner) {
  return RunBaseDialog(hwndOwner, IDD_DEFAULTPURGE, DefaultPurgeOptionsDlgProc, 0) == 1;
}

BOOL PurgeOptionsCommand(HWND hwndOwner, LPVOID lpTarget) {
  if (!lpTarget) return FALSE;
  // Topic and conference differ in the template only; both run through ConfPurgeOptionsDlgProc,
  // which tells them apart again.
  UINT id = IsTopicNode(lpTarget) ? IDD_TOPICPURGE : IDD_CONFPURGE;
  return RunBaseDialog(hwndOwner, id, ConfPurgeOptionsDlgProc, reinterpret_cast<LPARAM>(lpTarget)) == 1;
}

BOOL PurgeSettingsCommand(HWND hwndOwner, LPVOID lpSelect) {
  return RunBaseDialog(hwndOwner, IDD_PURGESETTINGS, PurgeSettingsDlgProc, reinterpret_cast<LPARAM>(lpSelect)) == 1;
}
