// Withdraw, retrieve and Original.
#include "views/msgcmds.h"

#include <stdio.h>

#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "res/msgwnd.h"
#include "views/compose.h"

namespace {

// Turns commands on a shown message into out-basket requests and finds the message a comment
// answers. Each request is built from a message number, conference name and topic name, then
// looked up with FINDOBJECT before the user is asked, so a request already waiting is not added
// twice. Offering and removing a withdrawal share one builder, which lets the second find what the
// first queued. The window procedure at the end tries the compose commands before passing messages
// on.
void BuildWithdraw(WITHDRAWOBJ* r, HMSG m) {
  HTOPIC t = TOPICFROMMSG(m);
  BuildWithdrawObject(r, m->rec.dwNumber, GETCONFERENCENAME(CONFERENCEFROMTOPIC(t)), GETTOPICNAME(t));
}

bool IsServiceTopic(HTOPIC t) {
  HCONF c = CONFERENCEFROMTOPIC(t);
  return !IsMailConference(c) && !IsUsenetConference(c) && !IsLocalTopic(t);
}

}  // namespace

BOOL OfferWithdraw(HWND owner, HMSG m) {
  WITHDRAWOBJ r;
  BuildWithdraw(&r, m);
  if (FINDOBJECT(&r)) {
    ShowMessageBox(owner, 466, LoadText(IDS_MW_WITHDRAWQUEUED), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (ShowMessageBox(owner, 467, LoadText(IDS_MW_WITHDRAWASK), MB_YESNO | MB_ICONQUESTION) != IDYES) return FALSE;
  // The message is marked only after the request is in the out-basket, so a failed put leaves no
  // mark.
  if (!PUTOBJECT(0, &r, nullptr)) return FALSE;
  MARKMSGWITHDRAWN(m, TRUE);
  return TRUE;
}

BOOL RemoveWithdraw(HMSG m) {
  WITHDRAWOBJ r;
  BuildWithdraw(&r, m);
  HOBJECT h = FINDOBJECT(&r);
  // With no request waiting, the mark is left untouched.
  if (!h) return FALSE;
  REMOVEOBJECT(h);
  MARKMSGWITHDRAWN(m, FALSE);
  return TRUE;
}

int QueueRetrieveMessage(HWND owner, HTOPIC t, DWORD n) {
  HCONF c = CONFERENCEFROMTOPIC(t);
  const bool usenet = IsUsenetConference(c);
  RETRIEVEOBJ r;
  // The request takes a range, so a single message is given as both first and last number.
  BuildRetrieveObject(&r, n, n, GETCONFERENCENAME(c), GETTOPICNAME(t));
  char text[400];
  if (FINDOBJECT(&r)) {
    snprintf(text, sizeof text, LoadText(usenet ? IDS_MW_ARTICLEQUEUED : IDS_MW_RETRIEVEQUEUED), (unsigned long)n);
    // This box has only an OK button, so the caller does not get IDYES for a request that was
    // already there.
    return ShowMessageBox(owner, 538, text, MB_OK | MB_ICONEXCLAMATION);
  }
  bool enable = false;
  if (usenet && GetPrivateProfileInt("Settings", "usenet", 0, szIniFile)) {
    snprintf(text, sizeof text, LoadText(IDS_MW_ARTICLEASK), (unsigned long)n, GETTOPICNAME(t));
  } else if (usenet) {
    snprintf(text, sizeof text, LoadText(IDS_MW_ENABLEUSENET), (unsigned long)n);
    enable = true;
  } else {
    snprintf(text, sizeof text, LoadText(IDS_MW_RETRIEVEASK), (unsigned long)n);
  }
  int answer = ShowMessageBox(owner, 516, text, MB_YESNO | MB_ICONEXCLAMATION);
  if (answer != IDYES) return answer;
  // The setting is written only after Yes; declining leaves Usenet access off.
  if (enable) WritePrivateProfileString("Settings", "usenet", "1", szIniFile);
  PUTOBJECT(0, &r, nullptr);
  return answer;
}

HMSG OriginalMessage(HWND owner, HMSG m) {
  if (!m) return nullptr;
  MSGINFO i;
  GETMSGINFO(m, &i);
  HTOPIC t = TOPICFROMMSG(m);
  if (i.bDepth > 0) {
    if (HMSG o = GETMSG(m, i.dwCommentTo)) return o;
    ShowMessageBox(owner, 469, LoadText(IDS_MW_NOORIGINAL), MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  // At depth 0 the number decides: 0 means the message starts its thread, while 57 names an
  // original that is not above it here, and the request below asks for 57 to 57.
  if (!i.dwCommentTo) {
    ShowMessageBox(owner, 517, LoadText(IDS_MW_ROOTMESSAGE), MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  if (!IsServiceTopic(t)) {
    ShowMessageBox(owner, 469, LoadText(IDS_MW_NOORIGINAL), MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  HCONF c = CONFERENCEFROMTOPIC(t);
  RETRIEVEOBJ r;
  BuildRetrieveObject(&r, i.dwCommentTo, i.dwCommentTo, GETCONFERENCENAME(c), GETTOPICNAME(t));
  char text[200];
  if (FINDOBJECT(&r)) {
    snprintf(text, sizeof text, LoadText(IDS_MW_RETRIEVEQUEUED), (unsigned long)i.dwCommentTo);
    ShowMessageBox(owner, 538, text, MB_OK | MB_ICONEXCLAMATION);
  } else if (ShowMessageBox(owner, 501, LoadText(IDS_MW_ORIGINALASK), MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
    PUTOBJECT(0, &r, nullptr);
  }
  // Even after Yes the result is null, because the original has only been requested.
  return nullptr;
}

WNDPROC lpfnMessageCommandNext;

LRESULT CALLBACK MessageCommandProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_COMMAND && ComposeMessageCommand(hwnd, LOWORD(wParam))) return 1;
  // A saved window procedure has to be called through CallWindowProc; when none is set, the MDI
  // child default takes over.
  if (lpfnMessageCommandNext) return CallWindowProc(lpfnMessageCommandNext, hwnd, uMsg, wParam, lParam);
  return DefMDIChildProc(hwnd, uMsg, wParam, lParam);
}
