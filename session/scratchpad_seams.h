// Message-base and frame calls the reader needs that the message base does not
// offer yet, written to their documented behaviour on its records. Replace each by
// the message base's own once it exists.
#pragma once

#include <tivor.h>

#include <cstdio>
#include <cstring>

#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "msgbase/records.h"
#include "msgbase/texts.h"

constexpr UINT WM_SETVIEWMODE_SP = 1030;

// Sets the bits on the topic; a change marks it modified and the database changed.
inline void SpSetTopicFlags(HTOPIC t, WORD bits) {
  if ((t->rec.wFlags & bits) == bits) return;
  t->rec.wFlags = (WORD)(t->rec.wFlags | bits | TF_MODIFIED);
  fDatabaseDirty = TRUE;
}

// Words split at '.', blank, ';' and ','; stored one blank apart, at most 79 characters.
inline void SpSetModeratorList(HCONF c, LPCSTR text) {
  char out[80];
  size_t n = 0;
  const char* p = text;
  while (*p) {
    while (*p && strchr(". ;,\t", *p)) ++p;
    if (!*p) break;
    if (n && n < sizeof out - 1) out[n++] = ' ';
    while (*p && !strchr(". ;,\t", *p)) {
      if (n < sizeof out - 1) out[n++] = *p;
      ++p;
    }
  }
  out[n] = 0;
  CopyField(c->rec.szModerators, sizeof c->rec.szModerators, out);
  fDatabaseDirty = TRUE;
}

inline void SpSetConferenceCreated(HCONF c, WORD wDate, WORD wTime) {
  c->rec.wCreatedDate = wDate;
  c->rec.wCreatedTime = wTime;
  fDatabaseDirty = TRUE;
}

inline int SpOutOfMemoryBox(BOOL) {
  const char* t = LoadText(7647);
  return ShowMessageBox(0, 0, *t ? t : "Tivor has run out of memory.", 0x0005 | 0x0030);
}

inline void SpWriteErrorBox(LPCSTR lpszDataDir) {
  const char* t = LoadText(7648);
  char msg[80];
  FormatText(msg, sizeof msg, *t ? t : "Write error writing to drive %c:", GetPathDrive(lpszDataDir));
  ShowMessageBox(0, 0, msg, 0x0030);
}
