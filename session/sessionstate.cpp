/*
 * Holds the shared state of the online step with its idle start values, and folds a message box's
 * text into one event log line for unattended runs.
 */
#include "session/sessionstate.h"

#include <tivor.h>

#include <string>

#include "msgbase/texts.h"

int nSessionState = 0;
WORD wOnline = ONLINE_IDLE;
int iConnectedPhone = 0;
int idSessionPort = -1;
HWND hwndTerminal = 0;
int nReceiveTimeout = 30;

void LogInPlaceOfBox(WORD wKind, LPCSTR lpszText) {
  if (!fAutoMode || !lpszText) return;
  // A box's paragraphs become parts of one line.
  std::string line;
  for (LPCSTR p = lpszText; *p; ++p) {
    if (*p == '\r') continue;
    if (*p == '\n') {
      // "a\r\n\r\nb" is logged as "a: b", while "a\r\nb" becomes "a b".
      bool para = p[1] == '\n' || (p[1] == '\r' && p[2] == '\n');
      if (para) {
        while (p[1] == '\r' || p[1] == '\n') ++p;
        line += ": ";
      } else {
        line += ' ';
      }
      continue;
    }
    line += *p;
  }
  ADDEVENTLOGITEM(wKind, line.c_str());
}
