/*
 * Reads numbers typed into dialog fields, reports bad ones to the user, and writes numbers back.
 * Integer fields pass through FieldText and ParseLongText; GetDlgInt and GetDlgLong add the error
 * box and put the user back in the field. The GetDlg functions write the caller's variable only on
 * success, so a failed read leaves it as it was. ConvertLfToCrLf stands apart and works on a heap
 * block.
 */
#include "dlgfield.h"

#include "alloc.h"
#include "texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void FieldText(HWND hDlg, int id, char (&buf)[20]) {
  buf[0] = 0;
  GetDlgItemText(hDlg, id, buf, (int)sizeof buf);
  buf[sizeof buf - 1] = 0;
}
}  // namespace

DWORD ParseLongText(LPCSTR s, BOOL FAR* ok) {
  *ok = FALSE;
  while (*s == ' ') ++s;
  unsigned long long v = 0;
  if (*s >= '0' && *s <= '9') *ok = TRUE;
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + (unsigned)(*s++ - '0');
    // Tested after each digit, so v cannot wrap: 4294967295 passes, 4294967296 ends the parse.
    if (v > 0xFFFFFFFFull) {
      *ok = FALSE;
      return 0;
    }
  }
  while (*s == ' ') ++s;
  if (*s) *ok = FALSE;
  return (DWORD)v;
}

DWORD ParseDlgLong(HWND hDlg, int id, BOOL FAR* ok) {
  char buf[20];
  FieldText(hDlg, id, buf);
  return ParseLongText(buf, ok);
}

void FocusAndSelect(HWND hDlg, int id) {
  HWND h = GetDlgItem(hDlg, id);
  if (!h) return;
  SetFocus(h);
  SendMessage(h, EM_SETSEL, 0, MAKELPARAM(0, 32767));
}

BOOL GetDlgInt(HWND hDlg, int id, WORD FAR* out, int low, int high) {
  BOOL ok;
  DWORD v = ParseDlgLong(hDlg, id, &ok);
  // The 0xFFFF test comes first, so the signed comparisons see a small non-negative number.
  if (ok && v <= 0xFFFF && (long)v >= low && (long)v <= high) {
    *out = (WORD)v;
    return TRUE;
  }
  char fmt[256];
  snprintf(fmt, sizeof fmt, "%s", LoadText(7650));
  // LoadText's string serves as a format; without a %u the range would not show, so a fixed text
  // replaces it.
  if (!strstr(fmt, "%u")) snprintf(fmt, sizeof fmt, "Incorrect number. Valid range is %%u to %%u.");
  snprintf(szScratch, sizeof szScratch, fmt, (unsigned)low, (unsigned)high);
  ShowMessageBox(hDlg, 419, szScratch, MB_ICONEXCLAMATION);
  FocusAndSelect(hDlg, id);
  return FALSE;
}

BOOL GetDlgLong(HWND hDlg, int id, DWORD FAR* out) {
  BOOL ok;
  DWORD v = ParseDlgLong(hDlg, id, &ok);
  if (ok) {
    *out = v;
    return TRUE;
  }
  ShowMessageBox(hDlg, 419, "Error in number", MB_ICONEXCLAMATION);
  FocusAndSelect(hDlg, id);
  return FALSE;
}

void SetDlgULong(HWND hDlg, int id, DWORD v) {
  char t[16];
  snprintf(t, sizeof t, "%lu", (unsigned long)v);
  SetDlgItemText(hDlg, id, t);
}

void SetDlgFloat(HWND hDlg, int id, double v) {
  char t[32];
  snprintf(t, sizeof t, "%2.2f", v);
  SetDlgItemText(hDlg, id, t);
}

BOOL GetDlgFloat(HWND hDlg, int id, double FAR* out) {
  char buf[20];
  FieldText(hDlg, id, buf);
  char* end = nullptr;
  double v = strtod(buf, &end);
  if (end == buf) return FALSE;  // not a number: the caller keeps its value
  *out = v;
  return TRUE;
}

BOOL SetCloseCaption(HWND hDlg, int id) {
  SetDlgItemText(hDlg, id, "&Close");
  return TRUE;
}

LPSTR ConvertLfToCrLf(LPSTR text) {
  size_t len = strlen(text), add = 0;
  for (size_t i = 0; i < len; ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++add;
  if (!add) return text;
  // The block's size is 16 bits: a text that would pass it stays as it is.
  if (len + add + 1 > 0xFFFF) return text;
  auto* p = static_cast<LPSTR>(ReallocMem(text, (WORD)(len + add + 1)));
  if (!p) return text;
  size_t w = len + add;
  p[w] = 0;
  // Filled from the end, so no character is overwritten before it is moved: "a\nb" grows from 3 to
  // 4, b goes to 3, LF to 2, CR to 1, and a stays at 0.
  for (size_t r = len; r-- > 0;) {
    p[--w] = p[r];
    if (p[r] == '\n' && (r == 0 || p[r - 1] != '\r')) p[--w] = '\r';
  }
  return p;
}
