// What every compose window shares: opening and placing, the window data, the
// conference and topic combos, the signature, queuing and storing with their
// failures, the remembered source message, the save question, the wrap rectangle,
// print, fixed font and help.
#include "views/compose.h"

#include <commdlg.h>
#include <stdio.h>
#include <string.h>
#include <tvdm.h>

#include <string>

#include "msgbase/alloc.h"
#include "msgbase/buffile.h"
#include "msgbase/dates.h"
#include "msgbase/delete.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "res/compose.h"
#include "views/addrbookui.h"
#include "views/msgwnd.h"

COMPOSEHOST ComposeHost;

namespace {

constexpr UINT WM_FOCUSCONTROL = 1034;
constexpr UINT WM_LINECOLUMN = 1032;
constexpr UINT WM_DISPLAYCHANGED = 1027;
constexpr DWORD COMPOSE_STYLE = 0x54CF0000;

HWND hwndQuoteOwn, hwndLastOwn;
HFONT hfontNone;
int nWrapOwn = 74;
WINPLACEMENT wpEditOwn, wpMailOwn, wpFaxOwn;
BOOL fFalse;

// Each accessor uses the host's variable when ComposeHost points to one, else a default kept here.
// QuoteWnd and Closing return references, so an assignment through them reaches the host's own
// variable.
HWND& QuoteWnd() { return *(ComposeHost.lphwndQuoteMsgWnd ? ComposeHost.lphwndQuoteMsgWnd : &hwndQuoteOwn); }
HWND LastMsgWnd() { return *(ComposeHost.lphwndLastMsgWnd ? ComposeHost.lphwndLastMsgWnd : &hwndLastOwn); }
HFONT EditFont() { return ComposeHost.lphfontEdit ? *ComposeHost.lphfontEdit : hfontNone; }
HFONT FixedFont() {
  return ComposeHost.lphfontFixed ? *ComposeHost.lphfontFixed : HFONT(GetStockObject(ANSI_FIXED_FONT));
}
int WrapColumns() { return ComposeHost.lpnWordWrap ? *ComposeHost.lpnWordWrap : nWrapOwn; }
BOOL& Closing() { return *(ComposeHost.lpfClosing ? ComposeHost.lpfClosing : &fFalse); }

struct KINDINFO {
  LPCSTR lpszClass;
  WNDPROC lpfnProc;
  DWORD dwHelp;
  BYTE bType;
};
const KINDINFO aKinds[CK_COUNT] = {
    {"tvx_saywnd", SayWndProc, 252, OBJ_SAY},          {"tvx_commentwnd", CommentWndProc, 253, OBJ_COMMENT},
    {"tvx_uploadwnd", UploadWndProc, 278, OBJ_UPLOAD}, {"tvx_mailwnd", MailWndProc, 254, OBJ_MAIL},
    {"tvx_usenetwnd", UsenetWndProc, 268, OBJ_USENET}, {"tvx_faxmailwnd", FaxWndProc, 255, OBJ_FAX},
};

// Say, comment, upload and Usenet windows share one placement; mail and fax have their own. The
// result is never null, so OpenCompose reads it and ComposeDefault passes it on without a test.
WINPLACEMENT* Placement(int kind) {
  switch (kind) {
    case CK_MAIL:
      return ComposeHost.lpwpMailWnd ? ComposeHost.lpwpMailWnd : &wpMailOwn;
    case CK_FAX:
      return ComposeHost.lpwpFaxMailWnd ? ComposeHost.lpwpFaxMailWnd : &wpFaxOwn;
    default:
      return ComposeHost.lpwpEditWnd ? ComposeHost.lpwpEditWnd : &wpEditOwn;
  }
}

// What the opener hands the window being created.
const BYTE* lpCreateRecord;
// These two are set by OpenCompose just around WM_MDICREATE, which is handled before SendMessage
// returns; ComposeCreate reads them during that call. Outside it they hold no object and no
// source.
HOBJECT hCreateObject;
HWND hwndCreateSource;

BOOL RegisterComposeClass(int kind) {
  WNDCLASS wc{};
  if (GetClassInfo(hInst, aKinds[kind].lpszClass, &wc)) return TRUE;
  wc.lpfnWndProc = aKinds[kind].lpfnProc;
  wc.hInstance = hInst;
  wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = aKinds[kind].lpszClass;
  wc.cbWndExtra = 30 + sizeof(LONG_PTR);  // the data pointer at 30
  return RegisterClass(&wc) != 0;
}

// Gives the index into aKinds, or -1 for a window of another class. Class names ignore case in
// Windows, hence lstrcmpi.
int KindOfWindow(HWND hwnd) {
  char cls[32] = "";
  GetClassName(hwnd, cls, sizeof cls);
  for (int k = 0; k < CK_COUNT; ++k)
    if (!lstrcmpi(cls, aKinds[k].lpszClass)) return k;
  return -1;
}

HWND Editor(HWND hwnd) { return GetDlgItem(hwnd, IDC_CW_EDITOR); }

// The message a window was opened from: the source window's current message.
void RememberSource(COMPOSEWNDDATA* d, HWND hwndSource) {
  HMSG m = hwndSource && IsWindow(hwndSource) ? MessageWindowMessage(hwndSource) : nullptr;
  // Names, number and message id are copied below instead of the HMSG, so the message can be
  // looked up again later, when the handle may no longer hold. Without a live source window or a
  // current message the data stays as it is.
  if (!m) return;
  HTOPIC t = TOPICFROMMSG(m);
  MSGINFO i;
  GETMSGINFO(m, &i);
  d->fHasSource = TRUE;
  lstrcpyn(d->szSourceConf, GETCONFERENCENAME(CONFERENCEFROMTOPIC(t)), sizeof d->szSourceConf);
  lstrcpyn(d->szSourceTopic, GETTOPICNAME(t), sizeof d->szSourceTopic);
  d->dwSourceNumber = i.dwNumber;
  lstrcpyn(d->szSourceId, i.szMessageId, sizeof d->szSourceId);
}

}  // namespace

// Moves the remembered source to another message of the same topic, found by its id. Nothing
// changes when the window has no source, the id is empty or already remembered, or no message in
// the topic carries it.
void RememberAnsweredMessage(HWND hwnd, LPCSTR lpszMessageId) {
  COMPOSEWNDDATA* d = GetComposeData(hwnd);
  if (!d || !d->fHasSource || !lpszMessageId || !*lpszMessageId || !lstrcmp(d->szSourceId, lpszMessageId)) return;
  HCONF c = OPENCONFERENCE(d->szSourceConf);
  HTOPIC t = c ? OPENTOPIC(c, d->szSourceTopic) : nullptr;
  if (!t) return;
  LOCKTOPIC(t);
  for (HMSG m = GETNEXTMSG(t, nullptr, MO_CHRONOLOGICAL); m; m = GETNEXTMSG(t, m, MO_CHRONOLOGICAL)) {
    MSGINFO i;
    GETMSGINFO(m, &i);
    if (!lstrcmp(i.szMessageId, lpszMessageId)) {
      d->dwSourceNumber = i.dwNumber;
      lstrcpyn(d->szSourceId, i.szMessageId, sizeof d->szSourceId);
      break;
    }
  }
  UNLOCKTOPIC(t);
}

namespace {

void InsertQuoteLine(LPCSTR lpszLine, void* lpv) {
  HWND hwndEdit = HWND(reinterpret_cast<intptr_t>(lpv));
  std::string s = std::string(lpszLine) + "\r\n";
  SendMessage(hwndEdit, EM_REPLACESEL, 0, LPARAM(s.c_str()));
}

// Quote Message from the remembered message; FALSE when the window has none (the
// MDI dialog base then quotes as it always did).
BOOL QuoteSource(HWND hwnd) {
  BOOL had = FALSE;
  HMSG m = ComposeSourceMessage(hwnd, &had);
  // had separates a window without a source (FALSE, the base quotes) from one whose message cannot
  // be found: ComposeSourceMessage has then told the user, and TRUE keeps the base from quoting
  // something else.
  if (!had) return FALSE;
  HWND hwndEdit = Editor(hwnd);
  if (!m || !hwndEdit || !ComposeHost.lpfnQuoteText) return TRUE;
  HTOPIC t = TOPICFROMMSG(m);
  LOCKTOPIC(t);
  LPSTR text = GETMSGTEXT(m);
  if (text) {
    HCONF c = CONFERENCEFROMTOPIC(t);
    BOOL strip = (IsMailConference(c) || IsUsenetConference(c)) && ComposeHost.lpfStripUsenetHeaders &&
                 *ComposeHost.lpfStripUsenetHeaders;
    SendMessage(hwndEdit, WM_SETREDRAW, FALSE, 0);
    ComposeHost.lpfnQuoteText(text, WrapColumns(), strip, InsertQuoteLine, reinterpret_cast<void*>(intptr_t(hwndEdit)));
    SendMessage(hwndEdit, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwndEdit, nullptr, TRUE);
    FREEMSGTEXTBUFFER(text);
  }
  UNLOCKTOPIC(t);
  return TRUE;
}

void PrintEditor(HWND hwnd) {
  if (!ComposeHost.lpfnPrintText) return;
  DWORD len = 0;
  LPSTR text = CopyEditorText(hwnd, &len);
  if (!text) return;
  char title[100] = "";
  GetWindowText(hwnd, title, sizeof title);
  LOGFONT lf{};
  HFONT f = HFONT(SendMessage(Editor(hwnd), WM_GETFONT, 0, 0));
  // A control that uses the system font answers WM_GETFONT with null, so the stock font's
  // description is used then.
  if (!f || !GetObject(f, sizeof lf, &lf)) GetObject(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
  ComposeHost.lpfnPrintText(hwnd, title, &lf, text);
  FreeGlobalMem(text);
}

// Fits the controls to a window that grew by dx and dy, negative when it shrank: the editor takes
// both, the buttons move with the corner, and the wrap rectangle is set last because it is cut to
// the editor's new client area.
void GrowControls(HWND hwnd, int dx, int dy) {
  auto move = [hwnd](int id, int dx, int dy, int dw, int dh) {
    HWND h = GetDlgItem(hwnd, id);
    if (!h) return;
    RECT rc;
    GetWindowRect(h, &rc);
    MapWindowPoints(0, hwnd, reinterpret_cast<POINT*>(&rc), 2);
    MoveWindow(h, rc.left + dx, rc.top + dy, rc.right - rc.left + dw, rc.bottom - rc.top + dh, TRUE);
  };
  move(IDC_CW_EDITOR, 0, 0, dx, dy);
  for (int id : {IDOK, IDCANCEL, IDC_CW_HELP}) move(id, dx, dy, 0, 0);
  // The fields of a line widen with the window (the fax window's sit beside its
  // option boxes and keep their width).
  const COMPOSEWNDDATA* d = reinterpret_cast<const COMPOSEWNDDATA*>(GetWindowLongPtr(hwnd, 30));
  if (d && d->bKind != CK_FAX) {
    for (int id : {IDC_CW_TITLE, IDC_CW_TOPIC, IDC_CW_FILE, IDC_MA_TO, IDC_MA_CC, IDC_MA_SUBJECT, IDC_UN_GROUP})
      move(id, 0, 0, dx, 0);
    move(IDC_CW_BROWSE, dx, 0, 0, 0);
  }
  SetEditorWrapRect(Editor(hwnd), WrapColumns());
}

}  // namespace

// ---------------------------------------------------------------- the data

WNDPROC ComposeWindowProc(LPCSTR lpszClass) {
  for (const KINDINFO& k : aKinds)
    if (lpszClass && !lstrcmpi(lpszClass, k.lpszClass)) return k.lpfnProc;
  return nullptr;
}

COMPOSEWNDDATA* GetComposeData(HWND hwnd) {
  // The class is checked first because offset 30 holds the data pointer only in compose windows.
  // The result is also null before ComposeCreate has stored the pointer.
  if (KindOfWindow(hwnd) < 0) return nullptr;
  return reinterpret_cast<COMPOSEWNDDATA*>(GetWindowLongPtr(hwnd, 30));
}

const BYTE* ComposeCreateRecord() { return lpCreateRecord; }

namespace {
// A window made without its opener edits an empty record of its kind.
BYTE abEmptyRecord[OBJ_MAX_SIZE];
}  // namespace

HWND DialogOwner(HWND hwnd) { return hwndFrame && IsWindow(hwndFrame) ? hwndFrame : hwnd; }

void GetFieldText(HWND hwnd, int nId, LPSTR lpsz, int cb) { GetItemText(hwnd, nId, lpsz, cb); }

HWND FindComposeWindow(HOBJECT hObject) {
  // A new composition has no object and so matches no window: several can be open at once, while a
  // queued object gets just one.
  if (!hObject || !hwndMDIClient) return 0;
  for (HWND h = GetWindow(hwndMDIClient, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    COMPOSEWNDDATA* d = GetComposeData(h);
    if (d && d->hObject == hObject) return h;
  }
  return 0;
}

BOOL PrintComposeWindow(HWND hwnd) {
  if (!GetComposeData(hwnd)) return FALSE;
  PrintEditor(hwnd);
  return TRUE;
}

// ---------------------------------------------------------------- opening

namespace {

// Brings up the window already editing hObject, or creates one. Takes over lpReadyText and frees
// it on every path, so the caller must not use it afterwards. The result is 0 in all cases and
// tells nothing about success.
int OpenCompose(int kind, HOBJECT hObject, const void* lpRecord, HWND hwndSource, LPSTR lpReadyText) {
  if (kind != CK_FAX) QuoteWnd() = hwndSource;
  if (HWND h = FindComposeWindow(hObject)) {
    if (IsIconic(h)) SendMessage(hwndMDIClient, WM_MDIRESTORE, WPARAM(h), 0);
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(h), 0);
    if (lpReadyText) FreeGlobalMem(lpReadyText);
    return 0;
  }
  if (!hwndMDIClient || !lpRecord || !RegisterComposeClass(kind)) {
    if (lpReadyText) FreeGlobalMem(lpReadyText);
    return 0;
  }
  const WINPLACEMENT& wp = *Placement(kind);
  DWORD state = wp.dwState == WP_ICONIC ? 0 : wp.dwState;
  DWORD active = DWORD(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0));
  // In the answer to WM_MDIGETACTIVE the high word is set when the active child is maximized; the
  // new window then opens maximized too, whatever the stored placement says. A stored iconic state
  // was dropped above, so the window opens at normal size instead.
  if (HIWORD(active)) state = WP_MAXIMIZED;
  BOOL placed = wp.cx > 0 && wp.cy > 0;
  MDICREATESTRUCT mcs{aKinds[kind].lpszClass,
                      "",
                      hInst,
                      placed ? wp.x : CW_USEDEFAULT,
                      placed ? wp.y : CW_USEDEFAULT,
                      placed ? wp.cx : CW_USEDEFAULT,
                      placed ? wp.cy : CW_USEDEFAULT,
                      state | COMPOSE_STYLE,
                      LPARAM(lpRecord)};
  lpCreateRecord = static_cast<const BYTE*>(lpRecord);
  hCreateObject = hObject;
  hwndCreateSource = hwndSource;
  HWND h = HWND(SendMessage(hwndMDIClient, WM_MDICREATE, 0, LPARAM(&mcs)));
  // Cleared so that a window created by another route does not pick up this record, object or
  // source.
  lpCreateRecord = nullptr;
  hCreateObject = nullptr;
  hwndCreateSource = 0;
  if (!h) {
    if (lpReadyText) FreeGlobalMem(lpReadyText);
    return 0;
  }
  HWND hwndEdit = Editor(h);
  LPSTR stored = hObject ? GETOBJECTTEXT(hObject) : nullptr;
  // The text comes from lpReadyText, else from the object's stored text, else the editor starts
  // with the signature.
  if (lpReadyText) {
    SetWindowText(hwndEdit, lpReadyText);
    FreeGlobalMem(lpReadyText);
  } else if (stored && *stored) {
    SetWindowText(hwndEdit, stored);
  } else {
    InsertSignature(hwndEdit, lpRecord);
  }
  if (stored) FreeMem(stored);
  // Text put in by the program must not count as a change, else ComposeClose would ask to save an
  // untouched window. The caret then goes to the start, ahead of a signature.
  SendMessage(hwndEdit, EM_SETMODIFY, FALSE, 0);
  SendMessage(hwndEdit, EM_SETSEL, 0, 0);
  // Save's rule for the state reached.
  SendMessage(h, WM_COMMAND, IDC_CW_EDITOR, MAKELPARAM(hwndEdit, EN_UPDATE));
  UpdateWindow(h);
  return 0;
}

}  // namespace

int OpenSayWindow(HOBJECT hObject, const void* lpRecord, HWND hwndSource) {
  return OpenCompose(CK_SAY, hObject, lpRecord, hwndSource, nullptr);
}
int OpenCommentWindow(HOBJECT hObject, const void* lpRecord, HWND hwndSource) {
  return OpenCompose(CK_COMMENT, hObject, lpRecord, hwndSource, nullptr);
}
int OpenUploadWindow(HOBJECT hObject, const void* lpRecord, HWND hwndSource) {
  return OpenCompose(CK_UPLOAD, hObject, lpRecord, hwndSource, nullptr);
}
int OpenMailWindow(HOBJECT hObject, const void* lpRecord, HWND hwndSource, LPSTR lpReadyText) {
  return OpenCompose(CK_MAIL, hObject, lpRecord, hwndSource, lpReadyText);
}
int OpenUsenetWindow(HOBJECT hObject, const void* lpRecord, HWND hwndSource) {
  return OpenCompose(CK_USENET, hObject, lpRecord, hwndSource, nullptr);
}
int OpenFaxWindow(HOBJECT hObject, const void* lpRecord) { return OpenCompose(CK_FAX, hObject, lpRecord, 0, nullptr); }

void OpenObjectEditor(HOBJECT hObject, const BYTE* lpRecord) {
  switch (lpRecord ? lpRecord[0] : 0xFF) {
    case OBJ_SAY:
      OpenSayWindow(hObject, lpRecord, 0);
      break;
    case OBJ_COMMENT:
      OpenCommentWindow(hObject, lpRecord, 0);
      break;
    case OBJ_UPLOAD:
      OpenUploadWindow(hObject, lpRecord, 0);
      break;
    case OBJ_MAIL:
      OpenMailWindow(hObject, lpRecord, 0, nullptr);
      break;
    case OBJ_USENET:
      OpenUsenetWindow(hObject, lpRecord, 0);
      break;
    case OBJ_FAX:
      OpenFaxWindow(hObject, lpRecord);
      break;
  }
}

BOOL ComposeCreate(HWND hwnd, LPARAM lParam, COMPOSEKIND kind, int nTemplate) {
  auto* d = static_cast<COMPOSEWNDDATA*>(AllocMem(sizeof(COMPOSEWNDDATA)));
  if (!d) return FALSE;
  d->bKind = kind;
  // The pointer is stored before TvdmMdiDialog runs, because messages sent while the dialog is
  // built can already reach ComposeDefault, which reads it.
  SetWindowLongPtr(hwnd, 30, LONG_PTR(d));
  auto* cs = reinterpret_cast<CREATESTRUCT FAR*>(lParam);
  if (!TvdmMdiDialog(hwnd, nTemplate, static_cast<const MDICREATESTRUCT FAR*>(cs->lpCreateParams))) return FALSE;
  // A window made without OpenCompose leaves lpCreateRecord on the shared empty record. Finding it
  // there therefore counts as no record, and it is set up again for this window's kind.
  if (!lpCreateRecord || lpCreateRecord == abEmptyRecord) {
    InitObjectRecord(abEmptyRecord, aKinds[kind].bType);
    lpCreateRecord = abEmptyRecord;
  }
  d->hObject = hCreateObject;
  RememberSource(d, hwndCreateSource);
  HWND hwndEdit = Editor(hwnd);
  // Zero lifts the edit control's default limit to the largest it supports; QueueComposed checks
  // the length before queuing.
  SendMessage(hwndEdit, EM_LIMITTEXT, 0, 0);
  if (HFONT f = EditFont()) SendMessage(hwndEdit, WM_SETFONT, WPARAM(f), FALSE);
  SetEditorWrapRect(hwndEdit, WrapColumns());
  return TRUE;
}

// ---------------------------------------------------------------- combos

void FillConferenceCombo(HWND hwnd, LPCSTR lpszConf, BOOL fLocal) {
  HWND combo = GetDlgItem(hwnd, IDC_CW_CONF);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  SendMessage(combo, WM_SETREDRAW, FALSE, 0);
  HCONF want = lpszConf ? OPENCONFERENCE(lpszConf) : nullptr;
  int sel = 0, n = 0;
  for (HCONF c = GETCONFERENCE(nullptr); c; c = GETCONFERENCE(c)) {
    if (IsMailConference(c) || IsUsenetConference(c)) continue;
    if (!fLocal && AllTopicsLocal(c)) continue;
    SendMessage(combo, CB_ADDSTRING, 0, LPARAM(GETCONFERENCENAME(c)));
    // n counts only the names added, so skipped conferences do not shift sel: with mail, A and B
    // listed and B wanted, mail is skipped, A gets 0 and B gets 1. This index holds as long as the
    // combo lists names in the order added. Without a match the first entry is selected.
    if (c == want) sel = n;
    ++n;
  }
  SendMessage(combo, WM_SETREDRAW, TRUE, 0);
  SendMessage(combo, CB_SETCURSEL, WPARAM(sel), 0);
  SendMessage(combo, CB_SETEXTENDEDUI, TRUE, 0);
}

void FillTopicCombo(HWND hwnd, LPCSTR lpszConf, LPCSTR lpszTopic, BOOL fLocal) {
  HWND combo = GetDlgItem(hwnd, IDC_CW_TOPIC);
  HCONF c = lpszConf ? OPENCONFERENCE(lpszConf) : nullptr;
  if (!c) c = GETCONFERENCE(nullptr);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  HTOPIC want = c && lpszTopic ? OPENTOPIC(c, lpszTopic) : nullptr;
  int sel = 0, n = 0;
  for (HTOPIC t = c ? GETTOPIC(c, nullptr) : nullptr; t; t = GETTOPIC(c, t)) {
    if (!fLocal && IsLocalTopic(t)) continue;
    SendMessage(combo, CB_ADDSTRING, 0, LPARAM(GETTOPICNAME(t)));
    if (t == want) sel = n;
    ++n;
  }
  SendMessage(combo, CB_SETCURSEL, WPARAM(sel), 0);
  SendMessage(combo, CB_SETEXTENDEDUI, TRUE, 0);
}

// ---------------------------------------------------------------- signature

LPSTR BuildSignatureBlock(const char* lpFile, DWORD dwLength, BOOL* lpfTooLong) {
  *lpfTooLong = dwLength > SIGNATURE_BLOCK_MAX;
  // A null result has two meanings, told apart by *lpfTooLong: TRUE for a file over the limit,
  // FALSE for lack of memory.
  if (*lpfTooLong) return nullptr;
  // Four bytes for the two line breaks in front and one for the closing zero: a 10-byte file takes
  // 15 bytes, with the zero at index 14. The caller frees the block with FreeGlobalMem.
  auto* p = static_cast<LPSTR>(AllocGlobalMem(dwLength + 5));
  if (!p) return nullptr;
  memcpy(p, "\r\n\r\n", 4);
  memcpy(p + 4, lpFile, dwLength);
  p[dwLength + 4] = 0;
  return p;
}

// Replaces the editor's text with the signature of the topic the record is addressed to. Mail and
// fax use the mail conference's messages topic. An unknown topic, a missing file or one too long
// empties the editor; an unknown record kind leaves it alone.
void InsertSignature(HWND hwndEditor, const void* lpRecord) {
  const BYTE* rec = static_cast<const BYTE*>(lpRecord);
  char conf[100], topic[100];
  switch (rec[0]) {
    case OBJ_MAIL:
    case OBJ_FAX:
      lstrcpy(conf, "mail");
      lstrcpy(topic, "messages");
      break;
    case OBJ_COMMENT:
    case OBJ_SAY:
    case OBJ_UPLOAD:
      // The conference field starts at offset 17 and the topic at 32, so 15 bytes lie between;
      // lstrcpyn ends each copy with a zero inside the given size.
      lstrcpyn(conf, reinterpret_cast<const char*>(rec + 17), 15);
      lstrcpyn(topic, reinterpret_cast<const char*>(rec + 32), 78);
      break;
    case OBJ_USENET:
      lstrcpy(conf, "UseNet");
      lstrcpyn(topic, reinterpret_cast<const char*>(rec + 17), 100);
      break;
    default:
      return;
  }
  HCONF c = OPENCONFERENCE(conf);
  HTOPIC t = c ? OPENTOPIC(c, topic) : nullptr;
  if (!t) {
    SetWindowText(hwndEditor, "");
    return;
  }
  TOPICINFO ti{};
  GETTOPICINFO(t, &ti);
  char name[20];
  ti.szSignature[sizeof ti.szSignature - 1] = 0;
  if (ti.szSignature[0])
    snprintf(name, sizeof name, "%s.sig", ti.szSignature);
  else
    lstrcpy(name, "global.sig");
  HFILE hf = TVOPENFILE(name, FOLDER_SIG, OF_READ);
  if (hf == HFILE_ERROR) {
    SetWindowText(hwndEditor, "");
    return;
  }
  LONG len = _llseek(hf, 0, 2);
  _llseek(hf, 0, 0);
  if (len < 0) len = 0;
  BOOL tooLong = FALSE;
  std::string bytes;
  // A file over the limit is not read: only its length goes to BuildSignatureBlock, which then
  // sets tooLong without touching the empty buffer. A short read cuts bytes to what arrived.
  if (DWORD(len) <= SIGNATURE_BLOCK_MAX) {
    bytes.resize(size_t(len));
    LONG got = len ? LONG(_lread(hf, bytes.data(), UINT(len))) : 0;
    bytes.resize(got > 0 ? size_t(got) : 0);
  }
  _lclose(hf);
  LPSTR block =
      BuildSignatureBlock(bytes.data(), DWORD(DWORD(len) <= SIGNATURE_BLOCK_MAX ? bytes.size() : len), &tooLong);
  if (tooLong) {
    ShowTextBox(GetParent(hwndEditor), 0, MB_OK | MB_ICONEXCLAMATION, IDS_CW_SIGTOOLONG, name);
    SetWindowText(hwndEditor, "");
    return;
  }
  if (!block) return;  // out of memory: the editor stays as it was
  SetWindowText(hwndEditor, block);
  FreeGlobalMem(block);
}

// ---------------------------------------------------------------- the editor

void SetEditorWrapRect(HWND hwndEditor, int nColumns) {
  if (!hwndEditor) return;
  HDC hdc = GetDC(hwndEditor);
  HFONT f = HFONT(SendMessage(hwndEditor, WM_GETFONT, 0, 0));
  if (!f) f = EditFont();
  HGDIOBJ old = f ? SelectObject(hdc, f) : HGDIOBJ(0);
  SIZE sz{};
  GetTextExtentPoint(hdc, "W", 1, &sz);
  if (old) SelectObject(hdc, old);
  ReleaseDC(hwndEditor, hdc);
  RECT fr, cl;
  SendMessage(hwndEditor, EM_GETRECT, 0, LPARAM(&fr));
  GetClientRect(hwndEditor, &cl);
  // Makes room for nColumns characters, measured by the width of W in the editor's font, but not
  // beyond the client area. At 74 columns, 8 pixels per W and a left margin of 1 the width is 75 *
  // 8 + 2 = 602. It must be worked out again after each change of font or size.
  int width = (nColumns + 1) * sz.cx + 2 * fr.left;
  RECT r{0, 0, width, fr.bottom + fr.top};
  if (r.right > cl.right) r.right = cl.right;
  if (r.bottom > cl.bottom) r.bottom = cl.bottom;
  SendMessage(hwndEditor, EM_SETRECT, 0, LPARAM(&r));
}

void ToggleFixedFont(HWND hwnd, int nId) {
  HWND c = GetDlgItem(hwnd, nId);
  if (!c) return;
  // The tvx_font property doubles as the switch: while it is present the fixed font is on, and it
  // holds the font to go back to.
  if (HANDLE own = GetProp(hwnd, "tvx_font")) {
    SendMessage(c, WM_SETFONT, WPARAM(own), TRUE);
    RemoveProp(hwnd, "tvx_font");
  } else {
    HFONT cur = HFONT(SendMessage(c, WM_GETFONT, 0, 0));
    // A control on the system font reports null; a null property would look like no property, so
    // the stock font is stored instead.
    SetProp(hwnd, "tvx_font", cur ? HANDLE(cur) : HANDLE(GetStockObject(SYSTEM_FONT)));
    SendMessage(c, WM_SETFONT, WPARAM(FixedFont()), TRUE);
  }
  if (nId == IDC_CW_EDITOR) SetEditorWrapRect(c, WrapColumns());
}

LPSTR CopyEditorText(HWND hwnd, DWORD* lpdwLength) {
  HWND e = Editor(hwnd);
  DWORD n = DWORD(GetWindowTextLength(e));
  auto* p = static_cast<LPSTR>(AllocGlobalMem(n + 1));
  if (!p) {
    ShowMessageBox(hwnd, 420, LoadText(IDS_CW_NOMEMORY), MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  if (n) GetWindowText(e, p, int(n + 1));
  p[n] = 0;
  // GetWindowTextLength can report more than is copied, so the length handed out is counted from
  // the text itself. The caller frees the buffer with FreeGlobalMem.
  if (lpdwLength) *lpdwLength = DWORD(strlen(p));
  return p;
}

// ---------------------------------------------------------------- storing

HOBJECT QueueComposed(HWND hwnd, HOBJECT hObject, const void* lpRecord, LPCSTR lpszText) {
  if (lpszText && strlen(lpszText) > 65534) {
    ShowMessageBox(hwnd, 0, LoadText(IDS_CW_TOOLONG), MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  // The object may have gone meanwhile (sent by a connection, deleted): queue anew.
  if (hObject && !IsObjectNode(hObject)) hObject = nullptr;
  // A null hObject asks for a new entry; empty text is handed over as null. The result, possibly a
  // new handle, is null on failure, after the user has been told.
  HOBJECT h = PUTOBJECT(hObject, lpRecord, lpszText && *lpszText ? lpszText : nullptr);
  if (!h) ShowMessageBox(hwnd, 0, LoadText(IDS_CW_QUEUEFAILED), MB_OK | MB_ICONEXCLAMATION);
  return h;
}

BOOL StoreComposed(HWND hwnd, HTOPIC hTopic, DWORD dwCommentTo, LPCSTR lpszTitle, LPCSTR lpszTitleLine,
                   LPCSTR lpszText) {
  // The whole text is built before the topic is locked, so running out of memory is reported with
  // nothing written.
  LPTEXTBUILD tb = CreateTextBuild(16, 0);
  BOOL ok = tb != nullptr;
  // The title line goes through %s, so percent signs in it stay plain text.
  if (ok && lpszTitleLine) ok = AppendTextBuildLine(tb, "%s", lpszTitleLine);
  if (ok) ok = AppendWrappedText(tb, lpszText);
  if (!ok) {
    if (tb) FreeTextBuild(tb);
    ShowMessageBox(hwnd, 420, LoadText(IDS_CW_NOMEMORY), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  DATEREC date;
  TIMEREC time;
  UnpackDate(GetTodayPacked(), &date);
  UnpackTime(GetNowPacked(), &time);
  LOCKTOPIC(hTopic);
  HMSG m = nullptr;
  int r = CREATEMSG(hTopic, &m, 0xFFFFFFFF, dwCommentTo, lpszTitle, szNickname, "", &date, &time, GetTextBuildText(tb),
                    GetTextBuildSize(tb));
  // A held write that fails is a failure of this message too.
  if (r == CM_OK && !FlushTopicWrites()) r = CM_WRITEERROR;
  UNLOCKTOPIC(hTopic);
  FreeTextBuild(tb);
  if (r != CM_OK) {
    char text[400];
    snprintf(text, sizeof text, LoadText(IDS_CW_STOREFAILED), GETCONFERENCENAME(CONFERENCEFROMTOPIC(hTopic)),
             GETTOPICNAME(hTopic));
    ShowMessageBox(hwnd, 0, text, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (HWND last = LastMsgWnd(); last && IsWindow(last)) SendMessage(last, WM_SETVIEWMODE, 0, 0);
  if (hwndFrame) SendMessage(hwndFrame, WM_UPDATEUNREAD, 0, 0);
  return TRUE;
}

HMSG ComposeSourceMessage(HWND hwnd, BOOL* lpfHad) {
  COMPOSEWNDDATA* d = GetComposeData(hwnd);
  *lpfHad = d && d->fHasSource;
  if (!*lpfHad) return nullptr;
  HCONF c = OPENCONFERENCE(d->szSourceConf);
  HTOPIC t = c ? OPENTOPIC(c, d->szSourceTopic) : nullptr;
  HMSG m = nullptr;
  if (t) {
    LOCKTOPIC(t);
    HMSG first = GETNEXTMSG(t, nullptr, MO_CHRONOLOGICAL);
    m = first ? GETMSG(first, d->dwSourceNumber) : nullptr;
    if (m && d->szSourceId[0]) {
      MSGINFO i;
      GETMSGINFO(m, &i);
      // A number can come to stand for another message once the topic has changed, so a remembered
      // id must match too. Without an id the number alone decides.
      if (lstrcmp(i.szMessageId, d->szSourceId)) m = nullptr;
    }
    UNLOCKTOPIC(t);
  }
  if (!m) {
    char text[300];
    snprintf(text, sizeof text, LoadText(IDS_CW_NOSOURCE), (unsigned long)d->dwSourceNumber, d->szSourceConf,
             d->szSourceTopic);
    ShowMessageBox(hwnd, 0, text, MB_OK | MB_ICONEXCLAMATION);
  }
  return m;
}

void ComposeSaved(HWND hwnd, BOOL fClearQuote) {
  if (fClearQuote) QuoteWnd() = 0;
  // The window is destroyed within this call: its handle and data must not be used afterwards.
  SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(hwnd), 0);
}

// ---------------------------------------------------------------- closing

void ComposeClose(HWND hwnd, BOOL fChanged) {
  HWND e = Editor(hwnd);
  // The caller reports changes in its own fields through fChanged; the editor counts only when
  // modified and not empty.
  if (!fChanged) fChanged = SendMessage(e, EM_GETMODIFY, 0, 0) && GetWindowTextLength(e) > 0;
  if (!fChanged) {
    SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(hwnd), 0);
    return;
  }
  if (HWND(LOWORD(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0))) != hwnd) ShowWindow(hwnd, SW_RESTORE);
  // While the program is closing the question has no Cancel button. Any answer but Cancel or No
  // goes on to save.
  BOOL closing = Closing();
  int a =
      ShowMessageBox(hwnd, 457, LoadText(IDS_CW_SAVECHANGES), (closing ? MB_YESNO : MB_YESNOCANCEL) | MB_ICONQUESTION);
  if (a == IDCANCEL) {
    Closing() = FALSE;
    return;
  }
  if (a == IDNO) {
    SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(hwnd), 0);
    return;
  }
  // The save runs inside this SendMessage and destroys the window when it succeeds, so IsWindow
  // below tells the outcome.
  SendMessage(hwnd, WM_COMMAND, IDOK, 0);
  // A save that failed keeps the window and its text: the program does not close
  // over it.
  if (IsWindow(hwnd)) Closing() = FALSE;
}

// ---------------------------------------------------------------- the common messages

LRESULT ComposeDefault(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  COMPOSEWNDDATA* d = reinterpret_cast<COMPOSEWNDDATA*>(GetWindowLongPtr(hwnd, 30));
  switch (uMsg) {
    case WM_MOVE:
    case WM_SIZE:
      // While the program closes, moves and sizes are not recorded, so the stored placement
      // survives; d is null as long as ComposeCreate has not stored it.
      if (!Closing() && d) RecordWindowPlacement(hwnd, Placement(d->bKind));
      break;
    case WM_MDIACTIVATE:
      // wParam is nonzero for the window being activated. The one losing activation notes which
      // control had the focus.
      if (wParam) {
        PostMessage(hwnd, WM_LINECOLUMN, WPARAM(Editor(hwnd)), 0);
      } else if (d) {
        HWND f = GetFocus();
        if (f && IsChild(hwnd, f)) d->wFocusId = WORD(GetDlgCtrlID(f));
      }
      break;
    case WM_DISPLAYCHANGED: {
      HWND e = Editor(hwnd);
      if (wParam == 1) {
        // With the fixed font on, only the font to return to is replaced; the visible one changes
        // at the next ToggleFixedFont.
        if (GetProp(hwnd, "tvx_font")) {
          SetProp(hwnd, "tvx_font", HANDLE(EditFont()));
        } else {
          SendMessage(e, WM_SETFONT, WPARAM(EditFont()), TRUE);
          SetEditorWrapRect(e, WrapColumns());
        }
      } else if (wParam == 6 && GetProp(hwnd, "tvx_font")) {
        SendMessage(e, WM_SETFONT, WPARAM(FixedFont()), TRUE);
        SetEditorWrapRect(e, WrapColumns());
      }
      return 0;
    }
    case WM_FOCUSCONTROL:
      if (HWND c = HWND(wParam); c && IsWindow(c)) {
        SetFocus(c);
        if (d) d->wFocusId = WORD(GetDlgCtrlID(c));
      }
      return 0;
    case WM_TVDMMOVECONTROLS:
      // The casts to short keep the sign: a low word of 0xFFF6 means 10 pixels narrower.
      GrowControls(hwnd, short(LOWORD(lParam)), short(HIWORD(lParam)));
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 2028:
          PrintEditor(hwnd);
          return 1;
        case 2179:
          ToggleFixedFont(hwnd, IDC_CW_EDITOR);
          return 1;
        case IDC_CW_HELP:
          if (ComposeHost.lpfnHelp && d) ComposeHost.lpfnHelp(hwnd, aKinds[d->bKind].dwHelp);
          return 1;
        case 2081:
          if (QuoteSource(hwnd)) return 1;
          break;
      }
      break;
  }
  // When the host supplies a base procedure, it takes every message that got this far, and the
  // code after this block does not run.
  if (ComposeHost.lpfnDefProc) {
    LRESULT r = CallWindowProc(ComposeHost.lpfnDefProc, hwnd, uMsg, wParam, lParam);
    // The edit commands the base serves count as run, so that the frame does not
    // look further for them.
    if (uMsg == WM_COMMAND) {
      switch (LOWORD(wParam)) {
        case 2022:
        case 2035:
        case 2036:
        case 2037:
        case 2038:
        case 2053:
        case 2081:
        case 2129:
          return 1;
      }
    }
    return r;
  }
  if (uMsg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    // Posted, so the command finishes before the window can be destroyed.
    PostMessage(hwnd, WM_CLOSE, 0, 0);
    return 0;
  }
  if (uMsg == WM_DESTROY && d) {
    FreeMem(d);
    // Messages still arrive after WM_DESTROY; the zeroed pointer makes them find no data.
    SetWindowLongPtr(hwnd, 30, 0);
  }
  return TvdmDefMdiDlgProc(hwnd, uMsg, wParam, lParam);
}
