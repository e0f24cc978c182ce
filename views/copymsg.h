// Copy and move of a message to another topic. Between two topics of the service the
// service makes the copy; otherwise the message is posted again (a new message, a
// mail or a Usenet article) under a line that names its source, and into a local
// topic the copy is stored at once. A move then withdraws the source from the
// service, or, for a message the service does not hold as such (a local topic, Mail,
// UseNet), deletes or marks it here.
#pragma once

#include <tivor.h>

#include <cstddef>

// The line that names the source: "*** COPIED FROM: >>>conf/topic 123 fred(456)10Jan94
// 14:03", then " c100*" for a comment to 100 and "m" when it has comments.
void FormatCopyHeader(HMSG hMsg, LPSTR lpszOut, size_t cbOut);

// The Copy command: the conference picker names the destination; with the Ctrl key
// down it is a move. 0 when cancelled, else 1.
int CopyMoveCommand(HWND hwndOwner, HMSG hMsg);
// 1 done, 0 not done (refused, cancelled or out of memory, after saying so).
BOOL CopyMessageToTopic(HWND hwndOwner, HMSG hMsg, HCONF hSrcConf, HTOPIC hSrcTopic, HCONF hDstConf, HTOPIC hDstTopic,
                        BOOL fMove);

// lParam: a 144-byte buffer for the recipient. 1 with the recipient, 0 on Cancel.
BOOL CALLBACK MailMessageDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The destination picker and the recipient question as the commands run them; a
// test puts its own here. The picker fills a CONFPICKREC and gives 1 on OK.
extern BOOL(FAR* lpfnCopyPickTopic)(HWND hwndOwner, LPCONFPICKREC lpRequest);
extern int(FAR* lpfnAskMailRecipient)(HWND hwndOwner, LPSTR lpszRecipient);

// The message window's Copy: CopyMoveCommand for its current message.
BOOL CopyMessageCommand(HWND hwndFrame);
