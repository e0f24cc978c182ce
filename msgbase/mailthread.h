// Mail replies stored before their parents: in the Mail conference a reply whose
// parent is not there keeps the service's number of that parent as its comment-to,
// and stays a root until the parent comes, in the same read or any later one.
#pragma once

#include "msgbase.h"

// Whether a message waits for the parent with this service number (the caller knows
// how the service names a parent in the text).
typedef BOOL (*MAILAWAITSPROC)(HMSG hMsg, DWORD dwServiceNumber);

// Moves the waiting replies of hParent (roots of its topic whose comment-to is the
// parent's service number and that lpfnAwaits confirms) with their sub-threads under
// it, oldest first. A comment must have a higher number than its parent, so each
// moved message gets the topic's next local number; comment-tos inside a moved
// sub-thread follow. The slots are written at once. Returns the replies moved.
DWORD AdoptMailReplies(HMSG hParent, MAILAWAITSPROC lpfnAwaits);
