// setup.inf image: normalising and lookups (no file or window calls here).
#include "setup/setupinf.h"

#include <new>

namespace {

// Turns the text of setup.inf into a compact image and answers lookups by walking its zero-ended
// lines. MakeInfImage runs NormaliseInfText twice, first to count and then to write, and the first
// image made becomes the default that a null image pointer stands for. FindInfSection gives a
// section's first line and NextInfLine the ones after it; GetInfKey and GetInfReference build on
// them. Lines are pointers into the image, so they are valid until FreeInfImage.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char Fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool EqualNoCase(LPCSTR a, LPCSTR b, DWORD n) {
  for (DWORD i = 0; i < n; ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

DWORD Length(LPCSTR s) {
  DWORD n = 0;
  while (s[n]) ++n;
  return n;
}

// Copies n bytes (cut to the buffer) and ends them.
void CopyOut(LPSTR lpOut, UINT cbOut, LPCSTR from, DWORD n) {
  if (!lpOut || cbOut == 0) return;
  if (n >= cbOut) n = cbOut - 1;
  for (DWORD i = 0; i < n; ++i) lpOut[i] = from[i];
  lpOut[n] = 0;
}

void Clear(LPSTR lpOut, UINT cbOut) {
  if (lpOut && cbOut) lpOut[0] = 0;
}

// Position of the first unquoted ch in the line, or -1.
int FindUnquoted(LPCSTR line, char ch) {
  bool quoted = false;
  for (int i = 0; line[i]; ++i) {
    if (line[i] == '"')
      quoted = !quoted;
    else if (!quoted && line[i] == ch)
      return i;
  }
  return -1;
}

LPSTR g_lpDefaultImage = nullptr;

}  // namespace

// Both passes must take the same branches, because the count from the pass with a null lpImage
// sizes the buffer for the second one.
DWORD NormaliseInfText(LPCSTR lpText, DWORD cbText, LPSTR lpImage) {
  DWORD n = 0;
  auto put = [&](char c) {
    if (lpImage) lpImage[n] = c;
    ++n;
  };
  bool quoted = false;
  bool comment = false;
  DWORD i = 0;
  // Skips the blanks and line ends that follow a line end (or start the file).
  auto skipGap = [&]() {
    while (i < cbText && (IsBlank(lpText[i]) || lpText[i] == '\r' || lpText[i] == '\n')) ++i;
  };
  skipGap();
  bool wrote = false;  // something of the current line is in the image
  while (i < cbText) {
    char c = lpText[i];
    if (c == '\n') {
      ++i;
      quoted = comment = false;
      skipGap();
      if (i >= cbText) break;
      if (lpText[i] == ';') continue;  // a comment line leaves no line behind
      // The zero of the last written line is held back until another line is known to follow. The
      // text "a=1", ";x", "b=2" therefore gives "a=1", one zero, "b=2", with no empty line for the
      // comment.
      if (wrote) put(0);
      // The second zero marks the header. A header that opens the image has nothing before it and
      // gets none.
      if (lpText[i] == '[' && n > 0) put(0);
      wrote = false;
      continue;
    }
    ++i;
    if (comment || c == '\r') continue;
    // Tested before the quotes, so a semicolon inside a quoted text also starts a comment.
    if (c == ';') {
      comment = true;
      continue;
    }
    if (c == '"')
      quoted = !quoted;
    else if (IsBlank(c) && !quoted)
      continue;
    // A zero byte in the text would end a line early: it is dropped.
    if (c == 0) continue;
    put(c);
    wrote = true;
  }
  // The first zero ends the last line; the second one and 0x1A form the end mark on which
  // FindInfSection stops. Empty text gives these three bytes alone.
  put(0);
  put(0);
  put(0x1A);
  return n;
}

LPSTR MakeInfImage(LPCSTR lpText, DWORD cbText) {
  DWORD cb = NormaliseInfText(lpText, cbText, nullptr);
  LPSTR img = new (std::nothrow) char[cb];
  if (!img) return nullptr;
  NormaliseInfText(lpText, cbText, img);
  if (!g_lpDefaultImage) g_lpDefaultImage = img;
  return img;
}

void FreeInfImage(LPSTR lpImage) {
  if (!lpImage) return;
  if (lpImage == g_lpDefaultImage) g_lpDefaultImage = nullptr;
  delete[] lpImage;
}

LPSTR GetDefaultInfImage(void) { return g_lpDefaultImage; }

LPCSTR FindInfSection(LPCSTR lpImage, LPCSTR lpszSection) {
  LPCSTR p = lpImage ? lpImage : g_lpDefaultImage;
  if (!p || !lpszSection) return nullptr;
  DWORD cbName = Length(lpszSection);
  for (;;) {
    // A zero at a line start comes before a header, or begins the end mark.
    if (*p == 0) {
      // Of two zeros between sections the first was already stepped over as a line end, so p
      // stands on the second, right before "[".
      if (p[1] != '[') return nullptr;
      ++p;
      continue;
    }
    DWORD cbLine = Length(p);
    // The length test comes first so that the "]" is looked for inside the line: "[data]" has 6
    // characters, the name 4, and the bracket is at p[5].
    if (p[0] == '[' && cbLine >= cbName + 2 && EqualNoCase(p + 1, lpszSection, cbName) && p[cbName + 1] == ']') {
      LPCSTR next = p + cbLine + 1;
      if (*next == 0 || *next == '[') return nullptr;
      return next;
    }
    p += cbLine + 1;
  }
  return nullptr;
}

LPCSTR NextInfLine(LPCSTR lpLine) {
  if (!lpLine) return nullptr;
  LPCSTR next = lpLine + Length(lpLine) + 1;
  // A line that starts with zero or "[" belongs to the next section or the end mark, so the walk
  // stops there.
  if (*next == 0 || *next == '[') return nullptr;
  return next;
}

UINT CountInfLines(LPCSTR lpLine) {
  UINT n = 0;
  for (; lpLine; lpLine = NextInfLine(lpLine)) ++n;
  return n;
}

int GetInfKey(LPCSTR lpImage, LPCSTR lpszSection, LPCSTR lpszKey, LPSTR lpOut, UINT cbOut) {
  Clear(lpOut, cbOut);
  if (!lpszKey) return 0;
  DWORD cbKey = Length(lpszKey);
  for (LPCSTR line = FindInfSection(lpImage, lpszSection); line; line = NextInfLine(line)) {
    if (Length(line) < cbKey || !EqualNoCase(line, lpszKey, cbKey)) continue;
    LPCSTR v = line + cbKey;
    while (IsBlank(*v)) ++v;
    // The match so far is a prefix: asked for "def", the line "defdir=C:\X" passes it but has "d"
    // here and is skipped.
    if (*v != '=') continue;
    ++v;
    // A value with several parts is returned whole with its quotes, so that GetInfField can still
    // split it. A single value loses its outer quotes and blanks.
    if (FindUnquoted(v, '=') >= 0 || FindUnquoted(v, ',') >= 0) {
      CopyOut(lpOut, cbOut, v, Length(v));
      return 1;
    }
    while (IsBlank(*v) || *v == '"') ++v;
    DWORD n = Length(v);
    while (n && (IsBlank(v[n - 1]) || v[n - 1] == '"')) --n;
    CopyOut(lpOut, cbOut, v, n);
    return 1;
  }
  return 0;
}

int GetInfField(LPCSTR lpLine, int nField, LPSTR lpOut, UINT cbOut) {
  Clear(lpOut, cbOut);
  if (!lpLine || nField < 0) return 0;
  int eq = FindUnquoted(lpLine, '=');
  LPCSTR p = lpLine;
  if (nField == 0) {
    if (eq < 0) return 0;
    DWORD n = DWORD(eq);
    while (n && IsBlank(p[n - 1])) --n;
    CopyOut(lpOut, cbOut, p, n);
    return 1;
  }
  // Without an unquoted "=" the whole line counts as the field list.
  if (eq >= 0) p += eq + 1;
  // Walk to the start of the field.
  bool quoted = false;
  // Commas inside quotes do not separate: in x=a,"b,c",d field 2 is b,c and field 3 is d. Asking
  // for field 4 returns 0.
  for (int f = 1; f < nField; ++f) {
    while (*p && (quoted || *p != ',')) {
      if (*p == '"') quoted = !quoted;
      ++p;
    }
    if (!*p) return 0;
    ++p;
  }
  while (IsBlank(*p)) ++p;
  DWORD n = 0;
  quoted = false;
  for (; *p && (quoted || *p != ','); ++p) {
    if (*p == '"') {
      quoted = !quoted;
      continue;
    }
    if (lpOut && n + 1 < cbOut) lpOut[n] = *p;
    ++n;
  }
  if (lpOut && cbOut) {
    // n also counted characters that did not fit, so it is brought back to what was stored before
    // the end is trimmed.
    if (n >= cbOut) n = cbOut - 1;
    while (n && IsBlank(lpOut[n - 1])) --n;
    lpOut[n] = 0;
  }
  return 1;
}

int GetInfReference(LPCSTR lpszRef, LPSTR lpOut, UINT cbOut) {
  Clear(lpOut, cbOut);
  if (!lpszRef) return 0;
  int dot = -1;
  // The last dot wins: "needed.space.minspace" is key "minspace" in section "needed.space".
  for (int i = 0; lpszRef[i]; ++i)
    if (lpszRef[i] == '.') dot = i;
  if (dot <= 0 || lpszRef[dot + 1] == 0) return 0;
  char szSection[128];
  if (dot >= int(sizeof szSection)) return 0;
  for (int i = 0; i < dot; ++i) szSection[i] = lpszRef[i];
  szSection[dot] = 0;
  return GetInfKey(nullptr, szSection, lpszRef + dot + 1, lpOut, cbOut);
}
