// The mail window and the Usenet article window.
#include <stdio.h>
#include <string.h>
#include <tvdm.h>

#include <string>

#include "msgbase/alloc.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "res/compose.h"
#include "views/addrbookpick.h"
#include "views/addrbookui.h"
#include "views/basedlg.h"
#include "views/compose.h"

namespace {

// Runs the two windows in which mail and Usenet articles are written. On WM_CREATE the shared
// ComposeCreate runs first, and then MailCreate or UsenetCreate fills the fields from the pending
// record. Edits come back through the command handlers, which keep the OK button in step with the
// fields. OK gathers the fields into a fresh record and hands it to the out-basket with a copy of
// the editor text. A hidden field carries the id of the answered message from creation to saving.
// Messages the two window procedures do not take go on to ComposeDefault.
constexpr UINT WM_FOCUSCONTROL = 1034;
// These limits serve the typing limit, the check on a picked list and the numbers shown in the
// message boxes, so the three agree.
constexpr int TO_MAX = 99, CC_MAX = 143;

const HELPTEXT aMailHelp[] = {{IDOK, IDS_CW_MASAVE},
                              {IDCANCEL, 7108},
                              {IDC_CW_HELP, IDS_CW_MAHELP},
                              {IDC_MA_TO, IDS_CW_MATO},
                              {IDC_MA_TOBUTTON, IDS_CW_MATOBUTTON},
                              {IDC_MA_CC, IDS_CW_MACC},
                              {IDC_MA_CCBUTTON, IDS_CW_MACCBUTTON},
                              {IDC_MA_SUBJECT, IDS_CW_MASUBJECT},
                              {IDC_MA_COPYSELF, IDS_CW_MACOPYSELF},
                              {IDC_CW_EDITOR, IDS_CW_MATEXT}};
// The title field reuses the mail window's IDC_MA_SUBJECT, so that id needs its own help text
// here.
const HELPTEXT aUsenetHelp[] = {{IDOK, IDS_CW_UNSAVE},
                                {IDCANCEL, 7108},
                                {IDC_CW_HELP, IDS_CW_UNHELP},
                                {IDC_UN_GROUP, IDS_CW_UNGROUP},
                                {IDC_MA_SUBJECT, IDS_CW_UNTITLE},
                                {IDC_CW_EDITOR, IDS_CW_UNTEXT}};

HWND Item(HWND h, int id) { return GetDlgItem(h, id); }
int Length(HWND h, int id) { return GetWindowTextLength(Item(h, id)); }
bool Modified(HWND hwnd, int id) { return SendMessage(Item(hwnd, id), EM_GETMODIFY, 0, 0) != 0; }

// ---------------------------------------------------------------- mail

void MailEnable(HWND hwnd) {
  // Mail needs both a recipient and some text before OK is enabled; Cc and subject may stay empty.
  EnableWindow(Item(hwnd, IDOK), Length(hwnd, IDC_CW_EDITOR) > 0 && Length(hwnd, IDC_MA_TO) > 0);
}

void FocusFirstEmpty(HWND hwnd) {
  // The order is that of filling in a letter; with To and Cc filled but no subject, the subject
  // gets the focus.
  for (int id : {IDC_MA_TO, IDC_MA_CC, IDC_MA_SUBJECT})
    if (!Length(hwnd, id)) {
      SetFocus(Item(hwnd, id));
      return;
    }
  SetFocus(Item(hwnd, IDC_CW_EDITOR));
}

LPCSTR FieldName(int id) { return id == IDC_MA_TO ? "To" : "Cc"; }

void PickRecipients(HWND hwnd, int id) {
  char list[RECIPIENTS_SIZE] = "";
  // The picker starts from what the field holds now, because its result replaces the whole field.
  GetFieldText(hwnd, id, list, 143);
  if (RunMailPicker(DialogOwner(hwnd), list) != 1) return;
  list[sizeof list - 1] = 0;
  // The focus moves on only when the list was accepted; a list that is too long leaves field and
  // focus as they were.
  if (SetRecipientField(hwnd, id, list)) FocusFirstEmpty(hwnd);
}

// The text with the original appended; 0 when the original cannot be read or there
// is no memory (the editor text alone is sent).
LPSTR WithOriginal(LPCSTR text, HMSG m) {
  // The topic stays locked while the text is fetched. The result is a new global block that the
  // caller must release with FreeGlobalMem.
  HTOPIC t = TOPICFROMMSG(m);
  LOCKTOPIC(t);
  LPSTR orig = GETMSGTEXT(m);
  UNLOCKTOPIC(t);
  if (!orig) return nullptr;
  std::string all = std::string(text) + LoadText(IDS_CW_ORIGINAL) + orig;
  FREEMSGTEXTBUFFER(orig);
  auto* p = static_cast<LPSTR>(AllocGlobalMem(DWORD(all.size() + 1)));
  if (p) memcpy(p, all.c_str(), all.size() + 1);
  return p;
}

BOOL MailSave(HWND hwnd) {
  COMPOSEWNDDATA* d = GetComposeData(hwnd);
  MAILOBJ r;
  InitObjectRecord(&r, OBJ_MAIL);
  GetFieldText(hwnd, IDC_MA_HIDDEN, r.szReplyMessageId, sizeof r.szReplyMessageId);
  GetFieldText(hwnd, IDC_MA_TO, r.szTo, sizeof r.szTo);
  GetFieldText(hwnd, IDC_MA_CC, r.szCc, sizeof r.szCc);
  GetFieldText(hwnd, IDC_MA_SUBJECT, r.szSubject, sizeof r.szSubject);
  // The flag is the reverse of the check box: it is set when the user wants no copy. MailCreate
  // turns it round again when it fills the window.
  if (!IsDlgButtonChecked(hwnd, IDC_MA_COPYSELF)) r.bMailFlags |= MAILF_NOCOPY;
  DWORD len = 0;
  LPSTR text = CopyEditorText(hwnd, &len);
  if (!text) return FALSE;
  // The control's own WS_VISIBLE style is read, since MailCreate hides the box when there is
  // nothing to append. IsWindowVisible would also depend on the parent windows.
  if (r.szReplyMessageId[0] && (GetWindowLong(Item(hwnd, IDC_MA_APPEND), GWL_STYLE) & WS_VISIBLE) &&
      IsDlgButtonChecked(hwnd, IDC_MA_APPEND)) {
    // The message the reply was opened for, never whatever a window shows now; when
    // it is gone the mail stays here for the user to decide again.
    BOOL had = FALSE;
    HMSG m = ComposeSourceMessage(hwnd, &had);
    if (had && !m) {
      FreeGlobalMem(text);
      return FALSE;
    }
    // When the original cannot be added, text still points to the editor copy, so the one release
    // below fits both cases.
    if (LPSTR all = m ? WithOriginal(text, m) : nullptr) {
      FreeGlobalMem(text);
      text = all;
    }
  }
  BOOL ok = QueueComposed(hwnd, d->hObject, &r, text) != nullptr;
  FreeGlobalMem(text);
  // The window is told of the save only on success; after a failure it keeps the user's text.
  if (ok) ComposeSaved(hwnd);
  return ok;
}

LRESULT MailCreate(HWND hwnd) {
  const auto* r = reinterpret_cast<const MAILOBJ*>(ComposeCreateRecord());
  COMPOSEWNDDATA* d = GetComposeData(hwnd);
  char field[145];
  lstrcpyn(field, r->szTo, sizeof r->szTo);
  SetDlgItemText(hwnd, IDC_MA_TO, field);
  lstrcpyn(field, r->szCc, sizeof r->szCc);
  SetDlgItemText(hwnd, IDC_MA_CC, field);
  lstrcpyn(field, r->szSubject, sizeof r->szSubject);
  SetDlgItemText(hwnd, IDC_MA_SUBJECT, field);
  lstrcpyn(field, r->szReplyMessageId, sizeof r->szReplyMessageId);
  SetDlgItemText(hwnd, IDC_MA_HIDDEN, field);
  SendMessage(Item(hwnd, IDC_MA_TO), EM_LIMITTEXT, TO_MAX, 0);
  SendMessage(Item(hwnd, IDC_MA_CC), EM_LIMITTEXT, CC_MAX, 0);
  SendMessage(Item(hwnd, IDC_MA_SUBJECT), EM_LIMITTEXT, 80, 0);
  CheckDlgButton(hwnd, IDC_MA_COPYSELF, (r->bMailFlags & MAILF_NOCOPY) ? 0 : 1);
  // At this point field still holds the reply id copied just above, so this call must come before
  // any reuse of the buffer.
  RememberAnsweredMessage(hwnd, field);
  // Append is offered for a reply opened from the message it answers.
  BOOL reply = d->fHasSource && r->szReplyMessageId[0];
  CheckDlgButton(hwnd, IDC_MA_APPEND, 0);
  ShowWindow(Item(hwnd, IDC_MA_APPEND), reply ? SW_SHOW : SW_HIDE);
  SetWindowText(hwnd, "Mail Message");
  // Without a recipient the focus goes to To, with a recipient but no subject to the subject, and
  // with both to the editor.
  int focus = !r->szTo[0] ? IDC_MA_TO : r->szSubject[0] ? IDC_CW_EDITOR : IDC_MA_SUBJECT;
  // The message is posted, not sent, so the focus is set only after WM_CREATE has returned.
  PostMessage(hwnd, WM_FOCUSCONTROL, WPARAM(Item(hwnd, focus)), 0);
  return 0;
}

// ---------------------------------------------------------------- Usenet

BOOL UsenetSave(HWND hwnd) {
  COMPOSEWNDDATA* d = GetComposeData(hwnd);
  // The question comes only while access is off. Yes turns it on for this run and in the settings
  // file; No leaves it off, and the article is saved all the same.
  if (ComposeHost.lpfUsenetAccess && !*ComposeHost.lpfUsenetAccess &&
      ShowMessageBox(hwnd, 546, LoadText(IDS_CW_USENETACCESS), MB_YESNO | MB_ICONQUESTION) == IDYES) {
    *ComposeHost.lpfUsenetAccess = TRUE;
    WritePrivateProfileString("Settings", "usenet", "1", szIniFile);
  }
  USENETOBJ r;
  InitObjectRecord(&r, OBJ_USENET);
  GetFieldText(hwnd, IDC_MA_SUBJECT, r.szSubject, sizeof r.szSubject);
  GetFieldText(hwnd, IDC_MA_HIDDEN, r.szReferences, sizeof r.szReferences);
  HWND combo = Item(hwnd, IDC_UN_GROUP);
  LRESULT sel = SendMessage(combo, CB_GETCURSEL, 0, 0);
  if (sel >= 0) {
    char group[200] = "";
    // CB_GETLBTEXT takes no buffer size, so the length is checked first; a name of 200 characters
    // or more leaves group empty.
    if (SendMessage(combo, CB_GETLBTEXTLEN, WPARAM(sel), 0) < LRESULT(sizeof group))
      SendMessage(combo, CB_GETLBTEXT, WPARAM(sel), LPARAM(group));
    lstrcpyn(r.szNewsgroups, group, sizeof r.szNewsgroups);
  }
  DWORD len = 0;
  LPSTR text = CopyEditorText(hwnd, &len);
  if (!text) return FALSE;
  HCONF c = OPENCONFERENCE("UseNet");
  // The topic is looked up only to learn whether it is local. With no group chosen or no such
  // topic, t is null and the article takes the queue path.
  HTOPIC t = c && r.szNewsgroups[0] ? OPENTOPIC(c, r.szNewsgroups) : nullptr;
  TOPICINFO ti{};
  if (t) GETTOPICINFO(t, &ti);
  BOOL ok;
  // An article for a local topic is stored there directly; others become out-basket requests.
  if (t && (ti.wFlags & TF_LOCAL))
    ok = StoreComposed(hwnd, t, 0, r.szSubject, nullptr, text);
  else
    ok = QueueComposed(hwnd, d->hObject, &r, text) != nullptr;
  FreeGlobalMem(text);
  if (ok) ComposeSaved(hwnd);
  return ok;
}

LRESULT UsenetCreate(HWND hwnd) {
  const auto* r = reinterpret_cast<const USENETOBJ*>(ComposeCreateRecord());
  char field[101];
  lstrcpyn(field, r->szSubject, sizeof r->szSubject);
  SetDlgItemText(hwnd, IDC_MA_SUBJECT, field);
  lstrcpyn(field, r->szReferences, sizeof r->szReferences);
  SetDlgItemText(hwnd, IDC_MA_HIDDEN, field);
  // This must run while field holds the references; the newsgroup name overwrites the buffer
  // further down.
  RememberAnsweredMessage(hwnd, field);
  SendMessage(Item(hwnd, IDC_MA_SUBJECT), EM_LIMITTEXT, 80, 0);
  HWND combo = Item(hwnd, IDC_UN_GROUP);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  if (HCONF c = OPENCONFERENCE("UseNet"))
    for (HTOPIC t = GETTOPIC(c, nullptr); t; t = GETTOPIC(c, t))
      SendMessage(combo, CB_ADDSTRING, 0, LPARAM(GETTOPICNAME(t)));
  lstrcpyn(field, r->szNewsgroups, sizeof r->szNewsgroups);
  // The search starts at the top of the list and needs the whole name to match. A group that is
  // not listed leaves the box without a selection.
  LRESULT i = SendMessage(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(field));
  if (i >= 0) SendMessage(combo, CB_SETCURSEL, WPARAM(i), 0);
  SetWindowText(hwnd, "Usenet Message");
  PostMessage(hwnd, WM_FOCUSCONTROL, WPARAM(Item(hwnd, r->szSubject[0] ? IDC_CW_EDITOR : IDC_MA_SUBJECT)), 0);
  return 0;
}

}  // namespace

BOOL SetRecipientField(HWND hwnd, int nId, LPCSTR lpszList) {
  int max = nId == IDC_MA_TO ? TO_MAX : CC_MAX;
  int n = int(strlen(lpszList));
  // The typing limit does not bind text set by the program, so the length is checked here. A list
  // of 120 characters is refused for To (99) but fits Cc (143); nothing is cut off.
  if (n > max) {
    ShowTextBox(hwnd, 0, MB_OK | MB_ICONEXCLAMATION, IDS_CW_RECIPIENTSFULL, n, FieldName(nId), max);
    return FALSE;
  }
  SetDlgItemText(hwnd, nId, lpszList);
  // Setting the text clears the edit control's modified flag. Without this line, closing the
  // window would not count a picked list as a change.
  SendMessage(Item(hwnd, nId), EM_SETMODIFY, TRUE, 0);
  MailEnable(hwnd);
  return TRUE;
}

// TRUE means the command is used up; FALSE lets the window procedure pass it on to ComposeDefault,
// as happens with plain edit notifications.
BOOL MailWndCommand(HWND hwnd, WORD wId, WORD wNotify) {
  switch (wId) {
    case IDOK:
      MailSave(hwnd);
      return TRUE;
    case IDC_MA_TOBUTTON:
      PickRecipients(hwnd, IDC_MA_TO);
      return TRUE;
    case IDC_MA_CCBUTTON:
      PickRecipients(hwnd, IDC_MA_CC);
      return TRUE;
    case IDC_MA_TO:
    case IDC_MA_CC:
      if (wNotify == EN_MAXTEXT) {
        ShowTextBox(hwnd, 0, MB_OK | MB_ICONEXCLAMATION, IDS_CW_FIELDFULL, FieldName(wId),
                    wId == IDC_MA_TO ? TO_MAX : CC_MAX);
        return TRUE;
      }
      if (wNotify == EN_UPDATE || wNotify == EN_CHANGE) MailEnable(hwnd);
      return FALSE;
    case IDC_CW_EDITOR:
      if (wNotify == EN_UPDATE || wNotify == EN_CHANGE) MailEnable(hwnd);
      return FALSE;
  }
  return FALSE;
}

BOOL UsenetWndCommand(HWND hwnd, WORD wId, WORD wNotify) {
  switch (wId) {
    case IDOK:
      UsenetSave(hwnd);
      return TRUE;
    case IDC_CW_EDITOR:
      // Only the text decides here; unlike mail, an article can be saved without a chosen group.
      if (wNotify == EN_UPDATE || wNotify == EN_CHANGE) EnableWindow(Item(hwnd, IDOK), Length(hwnd, IDC_CW_EDITOR) > 0);
      return FALSE;
  }
  return FALSE;
}

LRESULT CALLBACK MailWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      // Returning -1 from WM_CREATE makes Windows destroy the window and the creating call fail.
      return ComposeCreate(hwnd, lParam, CK_MAIL, IDD_MAILWND) ? MailCreate(hwnd) : -1;
    case WM_TVDMHELPID:
      return HelpTextFor(aMailHelp, wParam);
    case WM_COMMAND:
      // The notification code is taken from the high word of lParam, where 16-bit Windows packs
      // it.
      if (MailWndCommand(hwnd, LOWORD(wParam), HIWORD(lParam))) return 0;
      break;
    case WM_CLOSE:
      // Fields filled at creation count as unmodified, so this flag reports only later changes to
      // the three header fields.
      ComposeClose(hwnd, Modified(hwnd, IDC_MA_TO) || Modified(hwnd, IDC_MA_CC) || Modified(hwnd, IDC_MA_SUBJECT));
      return 0;
  }
  return ComposeDefault(hwnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK UsenetWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      return ComposeCreate(hwnd, lParam, CK_USENET, IDD_USENETWND) ? UsenetCreate(hwnd) : -1;
    case WM_TVDMHELPID:
      return HelpTextFor(aUsenetHelp, wParam);
    case WM_COMMAND:
      if (UsenetWndCommand(hwnd, LOWORD(wParam), HIWORD(lParam))) return 0;
      break;
    case WM_CLOSE:
      ComposeClose(hwnd, Modified(hwnd, IDC_MA_SUBJECT));
      return 0;
  }
  return ComposeDefault(hwnd, uMsg, wParam, lParam);
}
