/*
 * Picks one of three ways to carry a message to another topic. A local destination gets the copy
 * at once through CREATEMSG; otherwise a record is queued, either with the whole text or with just
 * the message's number and the names of both topics. CopyMoveCommand finds the destination and
 * CopyMessageToTopic decides. A move touches the source only after the copy has been stored or
 * queued, so a refusal or a cancel leaves the message as it was. The dialog at the end asks for
 * the recipient of a mail.
 */
#include "views/copymsg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "msgbase/alloc.h"
#include "msgbase/dates.h"
#include "msgbase/delete.h"
#include "msgbase/msgbase.h"
#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "res/findexp.h"
#include "res/msgbase.h"
#include "views/addrbookpick.h"
#include "views/basedlg.h"
#include "views/confpicker.h"
#include "views/msgwnd.h"

namespace {

const char* const aszMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

BOOL fInDefMailMessage;

int DefaultAskMailRecipient(HWND hwndOwner, LPSTR lpszRecipient) {
  return RunBaseDialog(hwndOwner, IDD_MAILMESSAGE, MailMessageDlgProc, reinterpret_cast<LPARAM>(lpszRecipient));
}

// PUTOBJECT refuses a text of 64 KB or more, among others: said, nothing else done.
bool Queue(HWND hwndOwner, LPCVOID lpRecord, LPCSTR lpszText) {
  if (PUTOBJECT(nullptr, lpRecord, lpszText)) return true;
  ShowMessageBox(hwndOwner, 0, LoadText(IDS_FX_NOTQUEUED), MB_OK | MB_ICONEXCLAMATION);
  return false;
}

void NoMemory(HWND hwndOwner) { ShowMessageBox(hwndOwner, 420, LoadText(IDS_FX_NOMEMORY), MB_OK | MB_ICONEXCLAMATION); }

// The message's text, NUL-terminated, in a std::string; false when it cannot be had.
bool CopyText(HMSG m, std::string* out) {
  LPSTR b = GETMSGTEXT(m);
  if (!b) return false;
  // The text is copied so that the library's buffer can go back at once and callers may return
  // early without owning it.
  out->assign(b);
  FREEMSGTEXTBUFFER(b);
  return true;
}

// Tells the windows about a copy stored into a local topic.
void LocalCopyStored(HTOPIC t) {
  NotifyUnreadChanged();
  if (hwndFrame) SendMessage(hwndFrame, WM_UPDATEUNREAD, 0, 0);
  if (hwndConfList) SendMessage(hwndConfList, WM_UPDATEUNREAD, 0, LPARAM(t));
  if (!hwndMDIClient) return;
  HWND active = HWND(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0));
  HWND below = active ? NextMessageWindow(active, nullptr) : 0;
  MSGWNDDATA* d = below ? GetMessageWindowData(below) : nullptr;
  if (d && d->hTopic == t) SendMessage(below, WM_SETVIEWMODE, 0, 0);
}

BOOL CopyIntoLocalTopic(HWND hwndOwner, HMSG m, HTOPIC dst, BOOL fMove) {
  std::string text;
  // The text is fetched before the topic is locked, so this return has nothing to release.
  if (!CopyText(m, &text)) {
    NoMemory(hwndOwner);
    return FALSE;
  }
  char header[200];
  FormatCopyHeader(m, header, sizeof header);
  std::string body = std::string(header) + "\r\n" + text;
  LOCKTOPIC(dst);
  // The copy gets the number after the last message: 42 after 41, and 1 in an empty topic. The
  // messages have to be loaded before lpLastMsg can be read, and nLastLoadFailure is looked at
  // only after a load that failed.
  DWORD next = 1;
  if ((dst->rec.wFlags & TF_NOTLOADED) == 0 || LoadTopicMsgs(dst, TRUE) || nLastLoadFailure == LF_NOFILE)
    if (dst->lpLastMsg) next = dst->lpLastMsg->rec.dwNumber + 1;
  DATEREC d;
  TIMEREC tm;
  // Date, time, title and author are the source's own; only the first line of the body tells that
  // this is a copy.
  UnpackDate(m->rec.wDate, &d);
  UnpackTime(m->rec.wTime, &tm);
  HMSG copy = nullptr;
  int r = CREATEMSG(dst, &copy, next, 0, m->rec.szTitle, m->rec.szAuthor, "", &d, &tm, body.data(), DWORD(body.size()));
  if (copy) MARKMSGREAD(copy, TRUE);
  ReleaseTopicLock(dst);
  // Either sign counts as failure, and the source of a move is still untouched here.
  if (!copy || r == CM_NOMEMORY) {
    NoMemory(hwndOwner);
    return FALSE;
  }
  LocalCopyStored(dst);
  if (fMove) DELETEMSG(m);
  return TRUE;
}

bool IsMail(HCONF c) { return IsMailConference(c) != 0; }
bool IsUsenet(HCONF c) { return IsUsenetConference(c) != 0; }

// A move's second half for a source in a topic of the service: the withdraw request
// (once) and the mark.
void WithdrawSource(HMSG m, HCONF srcConf, HTOPIC srcTopic) {
  WITHDRAWOBJ w;
  BuildWithdrawObject(&w, m->rec.dwNumber, GETCONFERENCENAME(srcConf), GETTOPICNAME(srcTopic));
  // The same record serves for the search and for the queue: a request already waiting is not
  // doubled, but the mark is set all the same.
  if (!FINDOBJECT(&w)) PUTOBJECT(nullptr, &w, nullptr);
  MARKMSGWITHDRAWN(m, TRUE);
}

}  // namespace

BOOL(FAR* lpfnCopyPickTopic)(HWND, LPCONFPICKREC) = ConfPickerCommand;
int(FAR* lpfnAskMailRecipient)(HWND, LPSTR) = DefaultAskMailRecipient;

void FormatCopyHeader(HMSG m, LPSTR out, size_t cb) {
  MSGINFO i;
  GETMSGINFO(m, &i);
  HTOPIC t = TOPICFROMMSG(m);
  WORD d = i.wDate, tm = i.wTime;
  int month = (d >> 5) & 15;
  int n = snprintf(out, cb, LoadText(IDS_FX_COPYHEADER), GETCONFERENCENAME(CONFERENCEFROMTOPIC(t)), GETTOPICNAME(t),
                   (unsigned long)i.dwNumber, i.szAuthor, unsigned(m->rec.dwTextLength), d & 31,
                   month >= 1 && month <= 12 ? aszMonths[month - 1] : "???", (d >> 9) + 80, tm >> 11, (tm >> 5) & 63);
  // snprintf returns the length it wanted, not what fitted, so more is added only while n lies
  // inside the buffer; past it, cb - n would wrap. With cb 200 and n 195, " c100*" makes n 201 and
  // the "m" is left out.
  if (n < 0 || size_t(n) >= cb) return;
  if (i.dwCommentTo) n += snprintf(out + n, cb - size_t(n), " c%lu*", (unsigned long)i.dwCommentTo);
  if (n >= 0 && size_t(n) < cb && m->dwComments) snprintf(out + n, cb - size_t(n), "m");
}

BOOL CopyMessageToTopic(HWND hwndOwner, HMSG m, HCONF srcConf, HTOPIC srcTopic, HCONF dstConf, HTOPIC dstTopic,
                        BOOL fMove) {
  if (!m || !dstConf || !dstTopic) return FALSE;
  // Taken before the read-only test and the question, so neither applies to a local destination.
  if (dstTopic->rec.wFlags & TF_LOCAL) return CopyIntoLocalTopic(hwndOwner, m, dstTopic, fMove);

  if ((dstTopic->rec.wFlags & TF_READONLY) && !ISMODERATOR(dstConf, szNickname)) {
    ShowMessageBox(hwndOwner, 580, LoadText(IDS_FX_READONLY), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  char text[300];
  // Mail is not asked about here, as its recipient dialog below can still be cancelled.
  if (!IsMail(dstConf)) {
    snprintf(text, sizeof text, LoadText(IDS_FX_COPYASK), GETCONFERENCENAME(dstConf), GETTOPICNAME(dstTopic));
    if (ShowMessageBox(hwndOwner, 417, text, MB_YESNO | MB_ICONQUESTION) != IDYES) return FALSE;
  }
  // A message the service holds as such: the local topics, Mail and UseNet are not.
  const bool serviceSource = !IsMail(srcConf) && !IsUsenet(srcConf) && !IsLocalTopic(srcTopic);
  // Message 123 going from one service topic to another is queued by number, without text; the
  // same copy from Mail queues the whole text. A withdrawn message is also posted again from the
  // text held here.
  const bool repost = IsMail(dstConf) || IsUsenet(dstConf) || !serviceSource || (m->rec.wAttr & MA_WITHDRAWN);
  if (repost) {
    std::string body;
    if (!CopyText(m, &body)) {
      NoMemory(hwndOwner);
      return FALSE;
    }
    char header[200];
    // Here the source line goes into the record and the text is queued unchanged;
    // CopyIntoLocalTopic puts the line into the text instead.
    FormatCopyHeader(m, header, sizeof header);
    // The builders cut the line to the record's field.
    if (IsMail(dstConf)) {
      char to[RECIPIENTS_SIZE] = "";
      if (lpfnAskMailRecipient(hwndOwner, to) != 1) return FALSE;
      MAILOBJ r;
      BuildMailObject(&r, to, "", header, "", 0);
      if (!Queue(hwndOwner, &r, body.c_str())) return FALSE;
    } else if (IsUsenet(dstConf)) {
      USENETOBJ r;
      BuildUsenetObject(&r, GETTOPICNAME(dstTopic), header, "");
      if (!Queue(hwndOwner, &r, body.c_str())) return FALSE;
    } else {
      SAYOBJ r;
      BuildSayObject(&r, GETCONFERENCENAME(dstConf), GETTOPICNAME(dstTopic), header);
      if (!Queue(hwndOwner, &r, body.c_str())) return FALSE;
    }
  } else {
    COPYMSGOBJ r;
    BuildCopyMsgObject(&r, m->rec.dwNumber, GETCONFERENCENAME(dstConf), GETTOPICNAME(dstTopic),
                       GETCONFERENCENAME(srcConf), GETTOPICNAME(srcTopic));
    if (!Queue(hwndOwner, &r, nullptr)) return FALSE;
  }
  if (!fMove) return TRUE;
  if (serviceSource) {
    WithdrawSource(m, srcConf, srcTopic);
  } else if (IsLocalTopic(srcTopic)) {
    DELETEMSG(m);  // only here: nothing to withdraw
  } else {
    MARKMSGDELETE(m, TRUE);  // Mail and UseNet: the service has no message to withdraw
  }
  return TRUE;
}

int CopyMoveCommand(HWND hwndOwner, HMSG m) {
  if (!m) return 0;
  // Read before the picker opens, so pressing or releasing the key in the dialog does not change a
  // copy into a move or back.
  const BOOL move = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
  CONFPICKREC r{};
  r.wMode = CPM_TOPICONLY;
  lstrcpyn(r.szCaption, LoadText(move ? IDS_MOVEMESSAGE : IDS_COPYMESSAGE), sizeof r.szCaption);
  r.wHelpContext = 285;
  if (!lpfnCopyPickTopic(hwndOwner, &r)) return 0;
  // The result is split in place at the first slash: "conf/topic" becomes "conf" and "topic".
  // Without a slash it names no topic and is dropped.
  char* slash = strchr(r.szResult, '/');
  if (!slash) return 0;
  *slash = 0;
  HCONF dc = OPENCONFERENCE(r.szResult);
  HTOPIC dt = dc ? OPENTOPIC(dc, slash + 1) : nullptr;
  if (!dt) return 0;
  HTOPIC st = TOPICFROMMSG(m);
  return CopyMessageToTopic(hwndOwner, m, CONFERENCEFROMTOPIC(st), st, dc, dt, move) ? 1 : 0;
}

BOOL CopyMessageCommand(HWND hwndFrame) {
  // The handle may belong to a window already closed, hence the IsWindow test before its data are
  // read.
  MSGWNDDATA* d = hwndMsgWnd && IsWindow(hwndMsgWnd) ? GetMessageWindowData(hwndMsgWnd) : nullptr;
  if (d && d->hMsg) return CopyMoveCommand(hwndFrame, d->hMsg);
  // The command table's words for why the command is not available.
  constexpr UINT IDS_DISABLEDBECAUSE = 7673, IDS_NOMESSAGEWINDOW = 7665;
  char text[300];
  snprintf(text, sizeof text, "%s%s", LoadText(IDS_DISABLEDBECAUSE), LoadText(IDS_NOMESSAGEWINDOW));
  ShowMessageBox(hwndFrame, 0, text, MB_OK | MB_ICONEXCLAMATION);
  return FALSE;
}

// ---------------------------------------------------------------- the Mail Message dialog

namespace {

// The out-basket's To field holds this much.
constexpr int RECIPIENT_LIMIT = int(sizeof(MAILOBJ{}.szTo)) - 1;

const HELPTEXT aMailMessageHelp[] = {{IDCANCEL, 7108}};

LRESULT MailMessageHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      // The caller's buffer travels in DWL_USER; it must hold RECIPIENTS_SIZE bytes and is written
      // only by OK.
      SetWindowLongPtr(hDlg, DWL_USER, lParam);
      // EM_LIMITTEXT holds back typing and pasting but not SetDlgItemText, which is why IDOK
      // measures the text again.
      SendDlgItemMessage(hDlg, IDC_FX_TEXT, EM_LIMITTEXT, RECIPIENT_LIMIT, 0);
      EnableWindow(GetDlgItem(hDlg, IDOK), FALSE);
      return 1;
    case WM_COMMAND: {
      auto* buf = reinterpret_cast<LPSTR>(GetWindowLongPtr(hDlg, DWL_USER));
      switch (LOWORD(wParam)) {
        case IDC_FX_TEXT:
          if (HIWORD(lParam) == EN_CHANGE)
            EnableWindow(GetDlgItem(hDlg, IDOK), GetWindowTextLength(GetDlgItem(hDlg, IDC_FX_TEXT)) > 0);
          return 0;
        case IDC_MM_TO: {
          char list[RECIPIENTS_SIZE] = "";
          GetDlgItemText(hDlg, IDC_FX_TEXT, list, sizeof list);
          // The picker is given what the field holds; on any result but 1 the field is left alone.
          if (RunMailPicker(hDlg, list) == 1) SetDlgItemText(hDlg, IDC_FX_TEXT, list);
          SetFocus(GetDlgItem(hDlg, IDC_FX_TEXT));
          return 0;
        }
        case IDOK: {
          char to[RECIPIENTS_SIZE] = "";
          GetDlgItemText(hDlg, IDC_FX_TEXT, to, sizeof to);
          // A list from the address book may be longer than the record keeps.
          if (int(strlen(to)) > RECIPIENT_LIMIT) {
            ShowMessageBox(hDlg, 293, LoadText(IDS_FX_TOOLONG), MB_OK | MB_ICONEXCLAMATION);
            SetFocus(GetDlgItem(hDlg, IDC_FX_TEXT));
            return 0;
          }
          if (buf) lstrcpyn(buf, to, RECIPIENTS_SIZE);
          EndDialog(hDlg, 1);
          return 0;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_FX_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
      }
      return 0;
    }
    case WM_TVDMHELPID:
      return HelpTextFor(aMailMessageHelp, wParam);
    case WM_TVDMHELP:
      nHelpContext = 293;
      return 0;
    default:
      return BaseDlgDefault<&fInDefMailMessage>(hDlg, uMsg, wParam, lParam);
  }
}

}  // namespace

BOOL CALLBACK MailMessageDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<MailMessageHandler, &fInDefMailMessage>(hDlg, uMsg, wParam, lParam);
}
