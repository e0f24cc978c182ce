/*
 * Asks for a search text in a modal dialog and finds a pattern in message text. The caller's
 * buffer travels as the dialog parameter: it fills the edit field at the start and is rewritten
 * only on OK. The matching functions funnel into one span search that returns the offset of the
 * first match, or -1. The two halves share no state.
 */
#include "views/findtext.h"

#include <cstring>

#include "msgbase/texts.h"
#include "res/findtext.h"
#include "views/basedlg.h"

namespace {

// Folds only A to Z; accented letters and other bytes above 127 must match exactly even when case
// is ignored.
inline unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// The rest of the pattern from its second character against the text at p.
inline bool RestMatches(const unsigned char* p, const unsigned char* end, const unsigned char* pat, size_t cPat,
                        bool fCase) {
  // A trailing '?' still needs a character: "ab?" does not match a text ending in "ab".
  if (size_t(end - p) < cPat) return false;
  for (size_t i = 1; i < cPat; ++i) {
    unsigned char pc = pat[i], tc = p[i];
    if (pc == '?') continue;
    if (fCase ? pc != tc : Fold(pc) != Fold(tc)) return false;
  }
  return true;
}

// The next place at or after p holding c, or end.
inline const unsigned char* Next(const unsigned char* p, const unsigned char* end, unsigned char c) {
  auto q = static_cast<const unsigned char*>(std::memchr(p, c, size_t(end - p)));
  return q ? q : end;
}

BOOL fInDefFindText;

const HELPTEXT aFindTextHelp[] = {{IDOK, IDS_FT_HELPOK}, {IDCANCEL, 7108}, {IDC_FT_TEXT, IDS_FT_HELPTEXT}};

LRESULT FindTextHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG: {
      auto lpsz = reinterpret_cast<LPSTR>(lParam);
      // Kept in the window because later messages no longer carry the pointer; the buffer must
      // outlive the dialog.
      SetWindowLong(hDlg, DWL_USER, lParam);
      SendDlgItemMessage(hDlg, IDC_FT_TEXT, EM_LIMITTEXT, FINDTEXT_MAX - 1, 0);
      if (lpsz) SetDlgItemText(hDlg, IDC_FT_TEXT, lpsz);
      return 1;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          auto lpsz = reinterpret_cast<LPSTR>(GetWindowLong(hDlg, DWL_USER));
          // The buffer must hold FINDTEXT_MAX bytes, terminator included; Cancel leaves it
          // untouched.
          if (lpsz) GetDlgItemText(hDlg, IDC_FT_TEXT, lpsz, FINDTEXT_MAX);
          EndDialog(hDlg, 1);
          return 0;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_FT_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
      }
      return 0;
    case WM_TVDMHELPID:
      return HelpTextFor(aFindTextHelp, wParam);
    case WM_TVDMHELP:
      nHelpContext = 216;
      WinHelp(hDlg, "tivor.hlp", HELP_CONTEXT, 216);
      return 0;
    default:
      return BaseDlgDefault<&fInDefFindText>(hDlg, uMsg, wParam, lParam);
  }
}

}  // namespace

BOOL CALLBACK FindTextDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<FindTextHandler, &fInDefFindText>(hDlg, uMsg, wParam, lParam);
}

int RunFindTextDialog(HWND hwndOwner, LPSTR lpszFindText) {
  return RunBaseDialog(hwndOwner, IDD_FINDTEXT, FindTextDlgProc, reinterpret_cast<LPARAM>(lpszFindText));
}

// The search ends at cbText or at the first null byte, whichever comes first. A null or empty
// pattern gives -1, while 0 is a match at the very start.
LONG MatchTextSpan(LPCSTR lpText, DWORD cbText, LPCSTR lpszPattern, BOOL fCase) {
  if (!lpText || !lpszPattern || !*lpszPattern) return -1;
  auto text = reinterpret_cast<const unsigned char*>(lpText);
  const void* nul = std::memchr(text, 0, cbText);
  const unsigned char* end = nul ? static_cast<const unsigned char*>(nul) : text + cbText;
  auto pat = reinterpret_cast<const unsigned char*>(lpszPattern);
  size_t cPat = std::strlen(lpszPattern);
  // The first pattern character is always literal.
  unsigned char c0 = pat[0];
  // Without a wildcard after the first character, an exact search is a plain byte comparison.
  if (fCase && !std::memchr(pat + 1, '?', cPat - 1)) {
    void* hit = memmem(text, size_t(end - text), pat, cPat);
    return hit ? LONG(static_cast<const unsigned char*>(hit) - text) : -1;
  }
  unsigned char lo = fCase ? c0 : Fold(c0);
  unsigned char up = (!fCase && lo >= 'a' && lo <= 'z') ? lo - ('a' - 'A') : lo;
  // Each of the two spellings of the first character is looked for with memchr and
  // only moved on once passed, so the walk stays linear.
  const unsigned char* nextLo = Next(text, end, lo);
  const unsigned char* nextUp = up == lo ? nextLo : Next(text, end, up);
  // Ignoring case, "ab" in "xAcab" tries offset 1 first, fails on 'c', moves nextUp to end, then
  // matches at 3.
  for (;;) {
    const unsigned char* p = nextLo < nextUp ? nextLo : nextUp;
    // p is the earlier candidate, so when too little text is left here, later ones cannot fit
    // either.
    if (p >= end || size_t(end - p) < cPat) return -1;
    if (RestMatches(p, end, pat, cPat, fCase)) return LONG(p - text);
    if (p == nextLo) nextLo = Next(p + 1, end, lo);
    // With a single spelling both pointers must move together; a stale nextUp would be picked
    // again forever.
    if (up == lo)
      nextUp = nextLo;
    else if (p == nextUp)
      nextUp = Next(p + 1, end, up);
  }
}

// The text must be null-terminated, as its length is measured here.
LONG MatchHugeText(LPCSTR lpszText, LPCSTR lpszPattern, BOOL fCase) {
  if (!lpszText) return -1;
  return MatchTextSpan(lpszText, DWORD(std::strlen(lpszText)), lpszPattern, fCase);
}

int MatchText(LPCSTR lpszText, LPCSTR lpszPattern, BOOL fCase) {
  return int(MatchHugeText(lpszText, lpszPattern, fCase));
}
