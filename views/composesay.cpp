// The three compose windows bound to a conference and topic: new message, comment
// and topic upload.
#include <commdlg.h>
#include <stdio.h>
#include <string.h>
#include <tvdm.h>

#include "msgbase/alloc.h"
#include "msgbase/dlgfield.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "res/compose.h"
#include "views/addrbookui.h"
#include "views/basedlg.h"
#include "views/compose.h"

namespace {

// Three windows share one course here: the procedure lets ComposeCreate build the window, then the
// kind's own create function fills the controls from ComposeCreateRecord. Edit notifications
// switch the OK button, and OK runs the kind's save function. Saving reads the controls afresh
// into a new record; messages and comments for a local topic are stored at once, everything else
// is queued. ComposeSaved destroys the window, so it comes last, after the text block is freed.
// Messages not handled here go on to ComposeDefault.
constexpr UINT WM_FOCUSCONTROL = 1034;

const HELPTEXT aSayHelp[] = {{IDOK, IDS_CW_SAYSAVE},          {IDCANCEL, 7108},
                             {IDC_CW_HELP, IDS_CW_SAYHELP},   {IDC_CW_CONF, IDS_CW_SAYCONF},
                             {IDC_CW_TOPIC, IDS_CW_SAYTOPIC}, {IDC_CW_TITLE, IDS_CW_SAYTITLE},
                             {IDC_CW_EDITOR, IDS_CW_SAYTEXT}};
const HELPTEXT aCommentHelp[] = {{IDOK, IDS_CW_COMSAVE},          {IDCANCEL, 7108},
                                 {IDC_CW_HELP, IDS_CW_COMHELP},   {IDC_CW_CONF, IDS_CW_COMCONF},
                                 {IDC_CW_TOPIC, IDS_CW_COMTOPIC}, {IDC_CW_NUMBER, IDS_CW_COMNUMBER},
                                 {IDC_CW_EDITOR, IDS_CW_COMTEXT}};
const HELPTEXT aUploadHelp[] = {{IDOK, IDS_CW_UPSAVE},
                                {IDCANCEL, 7108},
                                {IDC_CW_HELP, IDS_CW_UPHELP},
                                {IDC_CW_CONF, IDS_CW_UPCONF},
                                {IDC_CW_TOPIC, IDS_CW_UPTOPIC},
                                {IDC_CW_FILE, IDS_CW_UPFILE},
                                {IDC_CW_BROWSE, IDS_CW_UPBROWSE},
                                {IDC_CW_DESCRIBE, IDS_CW_UPDESCRIBE},
                                {IDC_CW_EDITOR, IDS_CW_UPTEXT}};

HWND Item(HWND h, int id) { return GetDlgItem(h, id); }

// The topic the combos name, or 0.
HTOPIC ChosenTopic(HWND hwnd, LPSTR lpszConf, int cbConf, LPSTR lpszTopic, int cbTopic) {
  // Both buffers are filled even when no topic is found, and the save functions rely on this to
  // fill their records. An empty name is not looked up.
  GetFieldText(hwnd, IDC_CW_CONF, lpszConf, cbConf);
  GetFieldText(hwnd, IDC_CW_TOPIC, lpszTopic, cbTopic);
  HCONF c = *lpszConf ? OPENCONFERENCE(lpszConf) : nullptr;
  return c && *lpszTopic ? OPENTOPIC(c, lpszTopic) : nullptr;
}

bool IsLocal(HTOPIC t) {
  // A topic that could not be opened counts as not local, which sends the text to the out-basket.
  if (!t) return false;
  TOPICINFO ti{};
  GETTOPICINFO(t, &ti);
  return (ti.wFlags & TF_LOCAL) != 0;
}

void EnableSave(HWND hwnd, BOOL f) { EnableWindow(Item(hwnd, IDOK), f); }

void RefillTopics(HWND hwnd, WORD wNotify, BOOL fLocal) {
  // Other combo notifications must not rebuild the list. fLocal has to match what the window used
  // at creation, or the choice of topics would change with the first selection.
  if (wNotify != CBN_SELCHANGE) return;
  char conf[15];
  GetFieldText(hwnd, IDC_CW_CONF, conf, sizeof conf);
  FillTopicCombo(hwnd, conf, nullptr, fLocal);
}

// ---------------------------------------------------------------- new message

BOOL SaySave(HWND hwnd) {
  COMPOSEWNDDATA* d = GetComposeData(hwnd);
  SAYOBJ r;
  InitObjectRecord(&r, OBJ_SAY);
  HTOPIC t = ChosenTopic(hwnd, r.szConference, sizeof r.szConference, r.szTopic, sizeof r.szTopic);
  GetFieldText(hwnd, IDC_CW_TITLE, r.szTitle, sizeof r.szTitle);
  DWORD len = 0;
  LPSTR text = CopyEditorText(hwnd, &len);
  // CopyEditorText has already told the user; the window stays open with its text.
  if (!text) return FALSE;
  BOOL ok;
  if (IsLocal(t))
    ok = StoreComposed(hwnd, t, 0, r.szTitle, r.szTitle, text);
  else
    ok = QueueComposed(hwnd, d->hObject, &r, text) != nullptr;
  FreeGlobalMem(text);
  // The window goes away here, so neither hwnd nor d may be used afterwards. After a failure it
  // stays open for another try.
  if (ok) ComposeSaved(hwnd);
  return ok;
}

LRESULT SayCreate(HWND hwnd) {
  const auto* r = reinterpret_cast<const SAYOBJ*>(ComposeCreateRecord());
  SetDlgItemText(hwnd, IDC_CW_TITLE, r->szTitle);
  // One less than the field, which leaves room for the terminator when SaySave reads the title
  // back.
  SendMessage(Item(hwnd, IDC_CW_TITLE), EM_LIMITTEXT, sizeof r->szTitle - 1, 0);
  FillConferenceCombo(hwnd, r->szConference, TRUE);
  FillTopicCombo(hwnd, r->szConference, r->szTopic, TRUE);
  SetWindowText(hwnd, "New Message");
  // Posted, not sent, so that the focus moves only after WM_CREATE has returned. A record that
  // already has a title puts the user straight into the text.
  PostMessage(hwnd, WM_FOCUSCONTROL, WPARAM(Item(hwnd, r->szTitle[0] ? IDC_CW_EDITOR : IDC_CW_TITLE)), 0);
  return 0;
}

// ---------------------------------------------------------------- comment

BOOL CommentSave(HWND hwnd) {
  COMPOSEWNDDATA* d = GetComposeData(hwnd);
  COMMENTOBJ r;
  InitObjectRecord(&r, OBJ_COMMENT);
  DWORD n = 0;
  if (!GetDlgLong(hwnd, IDC_CW_NUMBER, &n)) return FALSE;
  // 0 is the value SaySave stores for a message that answers nothing, so it cannot serve as a
  // comment's target.
  if (n == 0) {
    ShowMessageBox(hwnd, 419, LoadText(IDS_CW_NOZERO), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  r.dwCommentTo = n;
  // The object may have left the out-basket while the window was open. A handle that is no longer
  // a node is dropped, and the text is queued as a new object.
  HOBJECT hObject = d->hObject && IsObjectNode(d->hObject) ? d->hObject : nullptr;
  if (hObject) {
    BYTE stored[OBJ_MAX_SIZE] = {};
    GETOBJECTINFO(hObject, stored);
    DWORD was = 0;
    // 110 must remain the offset of the comment number in the stored record; the buffer is
    // untyped, so the compiler does not check it.
    memcpy(&was, stored + 110, sizeof was);
    // Say the queued comment answers 41 and the field now reads 57. Yes clears the handle, so a
    // second object is queued and the one for 41 stays; No saves 57 into the existing object;
    // Cancel returns to the window. Nothing is allocated yet, so leaving here frees nothing.
    if (was != n) {
      int a = ShowMessageBox(hwnd, 0, LoadText(IDS_CW_NUMBERCHANGED), MB_YESNOCANCEL | MB_ICONQUESTION);
      if (a == IDCANCEL) return FALSE;
      if (a == IDYES) hObject = nullptr;
    }
  }
  HTOPIC t = ChosenTopic(hwnd, r.szConference, sizeof r.szConference, r.szTopic, sizeof r.szTopic);
  DWORD len = 0;
  LPSTR text = CopyEditorText(hwnd, &len);
  if (!text) return FALSE;
  BOOL ok;
  if (IsLocal(t)) {
    ok = StoreComposed(hwnd, t, n, "", nullptr, text);
  } else {
    HOBJECT h = QueueComposed(hwnd, hObject, &r, text);
    ok = h != nullptr;
    // Must come before ComposeSaved, while the window's data still exists.
    if (ok) d->hObject = h;
  }
  FreeGlobalMem(text);
  if (ok) ComposeSaved(hwnd);
  return ok;
}

LRESULT CommentCreate(HWND hwnd) {
  const auto* r = reinterpret_cast<const COMMENTOBJ*>(ComposeCreateRecord());
  FillConferenceCombo(hwnd, r->szConference, TRUE);
  FillTopicCombo(hwnd, r->szConference, r->szTopic, TRUE);
  SetDlgULong(hwnd, IDC_CW_NUMBER, r->dwCommentTo);
  char caption[200];
  snprintf(caption, sizeof caption, LoadText(IDS_CW_COMMENTCAPTION), (unsigned long)r->dwCommentTo, r->szConference,
           r->szTopic);
  SetWindowText(hwnd, caption);
  PostMessage(hwnd, WM_FOCUSCONTROL, WPARAM(Item(hwnd, IDC_CW_EDITOR)), 0);
  return 0;
}

// ---------------------------------------------------------------- topic upload

BOOL UploadSave(HWND hwnd) {
  COMPOSEWNDDATA* d = GetComposeData(hwnd);
  UPLOADOBJ r;
  InitObjectRecord(&r, OBJ_UPLOAD);
  // Only the names are wanted, so the returned topic is ignored: an upload is always queued, never
  // stored locally.
  ChosenTopic(hwnd, r.szConference, sizeof r.szConference, r.szTopic, sizeof r.szTopic);
  GetFieldText(hwnd, IDC_CW_FILE, r.szFileName, sizeof r.szFileName);
  LPSTR text = nullptr;
  // With the box cleared the object is queued without text, even if something is still in the
  // editor.
  if (IsDlgButtonChecked(hwnd, IDC_CW_DESCRIBE)) {
    DWORD len = 0;
    if (!(text = CopyEditorText(hwnd, &len))) return FALSE;
  }
  BOOL ok = QueueComposed(hwnd, d->hObject, &r, text) != nullptr;
  if (text) FreeGlobalMem(text);
  if (ok) ComposeSaved(hwnd);
  return ok;
}

void UploadEnable(HWND hwnd) {
  BOOL f = GetWindowTextLength(Item(hwnd, IDC_CW_FILE)) > 0;
  // With the box checked, a file name alone is not enough: OK stays disabled until the editor
  // holds text or the box is cleared.
  if (IsDlgButtonChecked(hwnd, IDC_CW_DESCRIBE)) f = f && GetWindowTextLength(Item(hwnd, IDC_CW_EDITOR)) > 0;
  EnableSave(hwnd, f);
}

void UploadBrowse(HWND hwnd) {
  char file[261] = "";
  char filter[120];
  lstrcpyn(filter, LoadText(IDS_CW_FILEFILTER), sizeof filter);
  // The dialog expects strings separated by NULs with an empty one at the end. "Text|*.txt|"
  // becomes two strings, and its last bar together with the terminator closes the list. The loop
  // steps past each NUL it writes before testing the next character, so it does not stop early.
  for (char* p = filter; *p; ++p)
    if (*p == '|') *p = 0;
  char title[40];
  lstrcpyn(title, LoadText(IDS_CW_UPLOADTITLE), sizeof title);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hwnd;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = ComposeHost.lpszUploadDir;
  ofn.lpstrTitle = title;
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  // Cancel or an error leaves the file name already in the field untouched.
  if (!GetOpenFileName(&ofn)) return;
  SetDlgItemText(hwnd, IDC_CW_FILE, file);
  // The range is packed into lParam in the 16-bit manner, start 0 and end -1, which selects the
  // whole name.
  SendMessage(Item(hwnd, IDC_CW_FILE), EM_SETSEL, 0, MAKELPARAM(0, -1));
  SetFocus(Item(hwnd, IDC_CW_FILE));
  UploadEnable(hwnd);
}

LRESULT UploadCreate(HWND hwnd) {
  const auto* r = reinterpret_cast<const UPLOADOBJ*>(ComposeCreateRecord());
  FillConferenceCombo(hwnd, r->szConference, FALSE);
  char conf[15];
  // The conference is read back from the combo because FillConferenceCombo leaves out those with
  // only local topics. The topic list then fits the conference shown, even if it is not the
  // record's.
  GetFieldText(hwnd, IDC_CW_CONF, conf, sizeof conf);
  FillTopicCombo(hwnd, conf, r->szTopic, FALSE);
  SetDlgItemText(hwnd, IDC_CW_FILE, r->szFileName);
  SendMessage(Item(hwnd, IDC_CW_FILE), EM_LIMITTEXT, sizeof r->szFileName - 1, 0);
  // The box starts checked, so UploadEnable asks for a description until the user clears it.
  CheckDlgButton(hwnd, IDC_CW_DESCRIBE, 1);
  char caption[200];
  snprintf(caption, sizeof caption, LoadText(IDS_CW_UPLOADCAPTION), r->szConference, r->szTopic);
  SetWindowText(hwnd, caption);
  PostMessage(hwnd, WM_FOCUSCONTROL, WPARAM(Item(hwnd, IDC_CW_EDITOR)), 0);
  return 0;
}

// An edit control clears this flag when its text is set by the program, so the title filled in by
// SayCreate does not count as a change.
bool Modified(HWND hwnd, int id) { return SendMessage(Item(hwnd, id), EM_GETMODIFY, 0, 0) != 0; }

}  // namespace

BOOL SayWndCommand(HWND hwnd, WORD wId, WORD wNotify) {
  switch (wId) {
    case IDOK:
      SaySave(hwnd);
      return TRUE;
    case IDC_CW_CONF:
      RefillTopics(hwnd, wNotify, TRUE);
      return TRUE;
    case IDC_CW_EDITOR:
    case IDC_CW_TITLE:
      if (wNotify == EN_UPDATE || wNotify == EN_CHANGE)
        EnableSave(hwnd, GetWindowTextLength(Item(hwnd, IDC_CW_EDITOR)) > 0 &&
                             GetWindowTextLength(Item(hwnd, IDC_CW_TITLE)) > 0);
      // FALSE lets the notification travel on to ComposeDefault, so the shared handling sees it
      // too.
      return FALSE;
  }
  return FALSE;
}

BOOL CommentCommand(HWND hwnd, WORD wId, WORD wNotify) {
  switch (wId) {
    case IDOK:
      CommentSave(hwnd);
      return TRUE;
    case IDC_CW_CONF:
      RefillTopics(hwnd, wNotify, TRUE);
      return TRUE;
    case IDC_CW_EDITOR:
    case IDC_CW_NUMBER:
      // A comment has no title; here the number field must be filled besides the text. Whether the
      // number is valid is left to CommentSave.
      if (wNotify == EN_UPDATE || wNotify == EN_CHANGE)
        EnableSave(hwnd, GetWindowTextLength(Item(hwnd, IDC_CW_EDITOR)) > 0 &&
                             GetWindowTextLength(Item(hwnd, IDC_CW_NUMBER)) > 0);
      return FALSE;
  }
  return FALSE;
}

BOOL UploadWndCommand(HWND hwnd, WORD wId, WORD wNotify) {
  switch (wId) {
    case IDOK:
      UploadSave(hwnd);
      return TRUE;
    case IDC_CW_CONF:
      RefillTopics(hwnd, wNotify, FALSE);
      return TRUE;
    case IDC_CW_BROWSE:
      UploadBrowse(hwnd);
      return TRUE;
    case IDC_CW_DESCRIBE:
      // The box changes what Save requires, so OK is judged again at once, without waiting for an
      // edit.
      UploadEnable(hwnd);
      return TRUE;
    case IDC_CW_EDITOR:
    case IDC_CW_FILE:
      if (wNotify == EN_UPDATE || wNotify == EN_CHANGE) UploadEnable(hwnd);
      return FALSE;
  }
  return FALSE;
}

LRESULT CALLBACK SayWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      // Returning -1 from WM_CREATE makes the window's creation fail, and the create function is
      // not run on a window without controls.
      return ComposeCreate(hwnd, lParam, CK_SAY, IDD_SAYWND) ? SayCreate(hwnd) : -1;
    case WM_TVDMHELPID:
      return HelpTextFor(aSayHelp, wParam);
    case WM_COMMAND:
      // Commands arrive in the 16-bit layout: the control id in wParam and the notification code
      // in the high word of lParam.
      if (SayWndCommand(hwnd, LOWORD(wParam), HIWORD(lParam))) return 0;
      break;
    case WM_CLOSE:
      ComposeClose(hwnd, Modified(hwnd, IDC_CW_TITLE));
      return 0;
  }
  return ComposeDefault(hwnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK CommentWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      return ComposeCreate(hwnd, lParam, CK_COMMENT, IDD_COMMENTWND) ? CommentCreate(hwnd) : -1;
    case WM_TVDMHELPID:
      return HelpTextFor(aCommentHelp, wParam);
    case WM_COMMAND:
      if (CommentCommand(hwnd, LOWORD(wParam), HIWORD(lParam))) return 0;
      break;
    case WM_CLOSE:
      ComposeClose(hwnd, FALSE);
      return 0;
  }
  return ComposeDefault(hwnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK UploadWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      return ComposeCreate(hwnd, lParam, CK_UPLOAD, IDD_UPLOADWND) ? UploadCreate(hwnd) : -1;
    case WM_TVDMHELPID:
      return HelpTextFor(aUploadHelp, wParam);
    case WM_COMMAND:
      if (UploadWndCommand(hwnd, LOWORD(wParam), HIWORD(lParam))) return 0;
      break;
    case WM_CLOSE:
      // FALSE adds nothing to the editor's own state, so a new file name or topic alone does not
      // count as a change.
      ComposeClose(hwnd, FALSE);
      return 0;
  }
  return ComposeDefault(hwnd, uMsg, wParam, lParam);
}
