// The commands that open compose windows: the message window's Say, Comment and
// Reply, Forward, Upload File and Add to Address Book, and the frame's Create Mail
// and Create Fax. Each prepares the record its window edits.
#include <stdio.h>
#include <string.h>

#include "msgbase/alloc.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "res/addrbook.h"
#include "res/compose.h"
#include "views/addrbook.h"
#include "views/addrbookwnd.h"
#include "views/compose.h"
#include "views/msgwnd.h"

namespace {

// Each command here fills a record on the stack and hands it to the window that edits it.
// ComposeMessageCommand takes the topic and message from the message window's data and passes them
// to a helper, while the frame's commands start from the active message window, if there is one.
// In Say and Comment the topic's conference decides between a mail, a Usenet and a conference
// record. Comment also looks for a matching object in the queue and asks before opening it again.
// Nothing is kept here between commands; settings come from ComposeHost and the user's name from
// szNickname.
BOOL CcToSender() { return ComposeHost.lpfCcToSender ? *ComposeHost.lpfCcToSender : TRUE; }
BYTE MailFlags() { return CcToSender() ? 0 : MAILF_NOCOPY; }

// A read-only topic stays open to its moderators. The info starts zeroed, so a topic whose flags
// are not filled in counts as writable.
bool ReadOnlyForUser(HTOPIC t) {
  TOPICINFO ti{};
  GETTOPICINFO(t, &ti);
  return (ti.wFlags & TF_READONLY) && !ISMODERATOR(CONFERENCEFROMTOPIC(t), szNickname);
}

// Asks whether to edit the object already queued: IDYES edit it, IDNO a new one,
// IDCANCEL nothing. IDNO when none is queued.
int OfferQueued(HWND hwnd, HOBJECT h) {
  if (!h) return IDNO;
  return ShowMessageBox(hwnd, 518, LoadText(IDS_CW_COMMENTQUEUED), MB_YESNOCANCEL | MB_ICONQUESTION);
}

// The mail a reply answers: the user's own mail is passed back over to the one it
// answered.
HMSG ReplyTarget(HMSG m) {
  // Ends at the first mail by someone else, at one that answers nothing, or where the answered
  // mail cannot be found. If the user's mail 12 answers mail 9 from another person, 12 leads to 9.
  // The name comparison ignores case.
  for (;;) {
    MSGINFO i;
    GETMSGINFO(m, &i);
    if (lstrcmpi(i.szAuthor, szNickname) || !i.dwCommentTo) return m;
    HMSG prev = GETPREVIOUSMSG(m, MO_REFERENCE);
    if (!prev) return m;
    m = prev;
  }
}

void Say(HWND hwnd, HTOPIC t) {
  HCONF c = CONFERENCEFROMTOPIC(t);
  if (IsMailConference(c)) {
    MAILOBJ r;
    BuildMailObject(&r, "", "", "", "", MailFlags());
    OpenMailWindow(0, &r, hwnd, nullptr);
  } else if (IsUsenetConference(c)) {
    USENETOBJ r;
    BuildUsenetObject(&r, GETTOPICNAME(t), "", "");
    OpenUsenetWindow(0, &r, hwnd);
  } else {
    SAYOBJ r;
    BuildSayObject(&r, GETCONFERENCENAME(c), GETTOPICNAME(t), "");
    OpenSayWindow(0, &r, hwnd);
  }
}

// Without a current message, mail and Usenet still open an empty window, but a conference comment
// needs a message number and does nothing.
void Comment(HWND hwnd, HTOPIC t, HMSG m) {
  HCONF c = CONFERENCEFROMTOPIC(t);
  if (IsMailConference(c)) {
    MAILOBJ r;
    if (m) {
      MSGINFO i;
      // Author, title and id all come from the target, so replying to one's own mail writes again
      // to the person it was sent in answer to.
      GETMSGINFO(ReplyTarget(m), &i);
      char subject[81];
      ReplySubject(i.szTitle, subject, sizeof subject);
      BuildMailObject(&r, i.szAuthor, "", subject, i.szMessageId, MailFlags());
    } else {
      BuildMailObject(&r, "", "", "", "", MailFlags());
    }
    // The new record doubles as the search key, so it must be complete before the lookup. Only Yes
    // passes the found handle on; No passes null, which makes a new object.
    HOBJECT h = FINDOBJECT(&r);
    int a = OfferQueued(hwnd, h);
    if (a != IDCANCEL) OpenMailWindow(a == IDYES ? h : nullptr, &r, hwnd, nullptr);
    return;
  }
  if (IsUsenetConference(c)) {
    USENETOBJ r;
    if (m) {
      MSGINFO i;
      GETMSGINFO(m, &i);
      char subject[81];
      ReplySubject(i.szTitle, subject, sizeof subject);
      BuildUsenetObject(&r, GETTOPICNAME(t), subject, i.szMessageId);
    } else {
      BuildUsenetObject(&r, GETTOPICNAME(t), "", "");
    }
    HOBJECT h = FINDOBJECT(&r);
    int a = OfferQueued(hwnd, h);
    if (a != IDCANCEL) OpenUsenetWindow(a == IDYES ? h : nullptr, &r, hwnd);
    return;
  }
  if (!m) return;
  COMMENTOBJ r;
  BuildCommentObject(&r, GETCONFERENCENAME(c), GETTOPICNAME(t), m->rec.dwNumber);
  HOBJECT h = FINDOBJECT(&r);
  int a = OfferQueued(hwnd, h);
  if (a != IDCANCEL) OpenCommentWindow(a == IDYES ? h : nullptr, &r, hwnd);
}

void Forward(HWND hwnd, HTOPIC t, HMSG m) {
  if (!m) return;
  HCONF c = CONFERENCEFROMTOPIC(t);
  MSGINFO i;
  GETMSGINFO(m, &i);
  char subject[200];
  if (IsMailConference(c))
    snprintf(subject, sizeof subject, LoadText(IDS_CW_FORWARDEDMAIL), szNickname);
  else
    snprintf(subject, sizeof subject, LoadText(IDS_CW_FORWARDED), GETCONFERENCENAME(c), GETTOPICNAME(t),
             (unsigned long)i.dwNumber);
  // Checked before the text is fetched, so a message that is too long opens no window at all.
  if (GETMSGTEXTLENGTH(m) > 65520) {
    ShowMessageBox(hwnd, 0, LoadText(IDS_CW_FORWARDTOOLONG), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  LPSTR text = GETMSGTEXT(m);
  LPSTR ready = nullptr;
  if (text) {
    size_t n = strlen(text);
    // The window takes over and frees a global block, whereas the message text must go back
    // through FREEMSGTEXTBUFFER, hence the copy. The extra byte carries the terminator. If either
    // step fails, ready stays null and the mail opens without the text.
    if ((ready = static_cast<LPSTR>(AllocGlobalMem(DWORD(n + 1))))) memcpy(ready, text, n + 1);
    FREEMSGTEXTBUFFER(text);
  }
  MAILOBJ r;
  BuildMailObject(&r, "", "", subject, "", MailFlags());
  // The message window last focused is preferred as the source; hwnd steps in when the host
  // supplies none or the stored handle is 0.
  HWND last = ComposeHost.lphwndLastMsgWnd ? *ComposeHost.lphwndLastMsgWnd : hwnd;
  OpenMailWindow(0, &r, last ? last : hwnd, ready);
}

void Upload(HWND hwnd, HTOPIC t) {
  TOPICINFO ti{};
  GETTOPICINFO(t, &ti);
  // The question comes up only for a topic without a file list, and any answer but Yes drops the
  // command.
  if (!(ti.wFlags & TF_FILES) &&
      ShowMessageBox(hwnd, 479, LoadText(IDS_MD_NOFILELIST), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  UPLOADOBJ r;
  BuildUploadObject(&r, GETCONFERENCENAME(CONFERENCEFROMTOPIC(t)), GETTOPICNAME(t), "");
  OpenUploadWindow(0, &r, hwnd);
}

HMSG ActiveMessage(HWND* lphwnd) {
  *lphwnd = hwndMsgWnd;
  return hwndMsgWnd ? MessageWindowMessage(hwndMsgWnd) : nullptr;
}

}  // namespace

void ReplySubject(LPCSTR lpszTitle, LPSTR lpszOut, size_t cbOut) {
  // The test ignores case: "re: Lunch" is copied as it is, "Lunch" becomes "Re: Lunch". Output
  // that does not fit is cut and still terminated.
  if (!_strnicmp(lpszTitle, "Re:", 3))
    snprintf(lpszOut, cbOut, "%s", lpszTitle);
  else
    snprintf(lpszOut, cbOut, "%s %s", "Re:", lpszTitle);
}

BOOL ComposeMessageCommand(HWND hwnd, WORD wId) {
  // Foreign ids are turned away before the window's data is touched, so a new command must be
  // added to both switches.
  switch (wId) {
    case 2026:
    case 2027:
    case 2152:
    case 2128:
    case 2075:
      break;
    default:
      return FALSE;
  }
  MSGWNDDATA* d = GetMessageWindowData(hwnd);
  HTOPIC t = d ? d->hTopic : nullptr;
  HMSG m = d ? d->hMsg : nullptr;
  // Without a topic the command still counts as consumed, so the caller does not look for another
  // handler.
  if (!t) return TRUE;
  switch (wId) {
    case 2026:
      if (!ReadOnlyForUser(t)) Say(hwnd, t);
      break;
    case 2027:
      if (!ReadOnlyForUser(t)) Comment(hwnd, t, m);
      break;
    case 2152:
      Forward(hwnd, t, m);
      break;
    case 2128:
      Upload(hwnd, t);
      break;
    case 2075:
      if (m) {
        MSGINFO i;
        GETMSGINFO(m, &i);
        OfferAddressBookEntry(hwnd, i.szAuthor);
      }
      break;
  }
  return TRUE;
}

LRESULT CreateMailCommand(HWND, WORD, HWND, WORD) {
  HWND src = 0;
  HMSG m = ActiveMessage(&src);
  MAILOBJ r;
  MSGINFO i{};
  if (m) GETMSGINFO(m, &i);
  BuildMailObject(&r, m ? i.szAuthor : "", "", "", "", MailFlags());
  OpenMailWindow(0, &r, src, nullptr);
  return 1;
}

LRESULT CreateFaxCommand(HWND, WORD, HWND, WORD) {
  HWND src = 0;
  HMSG m = ActiveMessage(&src);
  ADDRBOOKENTRY to{}, me{};
  if (m) {
    MSGINFO i;
    GETMSGINFO(m, &i);
    // A failed lookup resets the entry, so the fax opens with blank fields instead of partly
    // filled ones.
    if (!GETADDRESSBOOK(i.szAuthor, &to)) to = ADDRBOOKENTRY{};
    if (!GETADDRESSBOOK(szNickname, &me)) me = ADDRBOOKENTRY{};
  }
  FAXOBJ r;
  BuildFaxObject(&r, 0, to.szFax, to.szFullName, me.szFullName, "");
  OpenFaxWindow(0, &r);
  return 1;
}

void OpenMailTo(LPCSTR lpszTo) {
  MAILOBJ r;
  BuildMailObject(&r, lpszTo ? lpszTo : "", "", "", "", 0);
  OpenMailWindow(0, &r, 0, nullptr);
}
