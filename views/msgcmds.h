// The message window's commands that queue out-basket requests: withdrawing a
// message, retrieving a missing one, and finding the original of a comment.
#pragma once

#include <tivor.h>

// Withdraw: queues the request and marks the message withdrawn after the question;
// 1 when queued. A request already queued is reported and not queued again.
BOOL OfferWithdraw(HWND hwndOwner, HMSG hMsg);
// Takes a queued withdraw request back and clears the mark; 1 when one was queued.
BOOL RemoveWithdraw(HMSG hMsg);
// Offers to retrieve message dwNumber of the topic from the service (in Usenet, to
// enable Usenet access first); the answer of the box shown (IDYES when queued).
int QueueRetrieveMessage(HWND hwndOwner, HTOPIC hTopic, DWORD dwNumber);
// The message the current one comments on, or 0 after saying why there is none (and
// offering to retrieve it where the service keeps it).
HMSG OriginalMessage(HWND hwndOwner, HMSG hMsg);

// The message window's base procedure with the compose commands (Say, Comment, Reply,
// Forward, Upload File, Add to Address Book) in front; the rest goes on to
// lpfnMessageCommandNext.
extern WNDPROC lpfnMessageCommandNext;
LRESULT CALLBACK MessageCommandProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
