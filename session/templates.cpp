/*
 * Turns an installed script into a numbered copy, replacing its % codes with answers from the
 * user, and can queue that copy as an object. QueueScript calls ExpandScriptTemplate, which builds
 * the copy line by line and gets each answer through one of three global hooks, which must be set
 * beforehand. Each finished line goes through IsScriptCommandLine, and the combined result decides
 * which object type is queued. A cancelled question or a failed write deletes the copy, so a
 * caller that gets FALSE has no output file to deal with.
 */
#include "templates.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "msgbase/buffile.h"
#include "msgbase/files.h"
#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "script.h"
#include "sessionstate.h"

TEMPLATEINPUTPROC lpfnTemplateInput;
TEMPLATECONFPROC lpfnTemplateConference;
TEMPLATEFILEPROC lpfnTemplateFile;

namespace {

LPCSTR TextOr(UINT id, LPCSTR lpszDefault) {
  LPCSTR s = LoadText(id);
  return *s ? s : lpszDefault;
}

// The loaded text is used as the format itself, so it has to take lpszArg as its one string
// argument, just as the default does.
void Box(HWND hwndOwner, int nHelp, UINT idText, LPCSTR lpszDefault, LPCSTR lpszArg) {
  char sz[400];
  FormatText(sz, sizeof sz, TextOr(idText, lpszDefault), lpszArg);
  ShowMessageBox(hwndOwner, nHelp, sz, MB_OK | MB_ICONEXCLAMATION);
}

// The path with its file part's extension replaced by the number.
void NumberedPath(LPCSTR lpszPath, int n, LPSTR lpszOut, size_t cbOut) {
  std::string p = lpszPath;
  // The dot is searched for only behind the last backslash or colon, so a dot in a directory name
  // survives: C:\A.B\LOGON.SCR with number 7 becomes C:\A.B\LOGON.007.
  size_t file = p.find_last_of("\\:");
  file = file == std::string::npos ? 0 : file + 1;
  size_t dot = p.find('.', file);
  if (dot != std::string::npos) p.resize(dot);
  char num[8];
  FormatText(num, sizeof num, ".%3.3d", n);
  p += num;
  lstrcpyn(lpszOut, p.c_str(), int(cbOut));
}

// One argument of a code: blanks skipped; ")" and "," keep the default.
void ReadArgument(const char*& p, std::string& arg, size_t cchMax) {
  while (*p == ' ' || *p == '\t') ++p;
  // The parenthesis is left unread, so further calls for the same code stop here too and keep
  // their defaults.
  if (*p == ')') return;
  if (*p == ',') {
    ++p;
    return;
  }
  // From here the default is replaced. The text runs to a closing quote or the line's end, so
  // commas and parentheses within it are ordinary characters.
  arg.clear();
  if (*p == '\'') ++p;
  while (*p && *p != '\'') {
    char c = *p++;
    if (c == '\\') {
      if (!*p) {
        c = '\\';
      } else {
        char e = *p++;
        // \0 becomes a form feed, not a NUL; the file question later turns form feeds into the
        // NULs that separate filter entries.
        c = (e == '0' || e == 'f') ? '\f' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
      }
    }
    // Characters beyond the limit are read but dropped, so p still arrives at the closing quote.
    if (arg.size() < cchMax) arg += c;
  }
  if (*p == '\'') {
    ++p;
    if (*p == ',') ++p;
  }
}

void SkipPastParen(const char*& p) {
  while (*p && *p != ')') ++p;
  if (*p == ')') ++p;
}

}  // namespace

BOOL IsScriptCommandLine(LPCSTR lpszLine) {
  if (*lpszLine == ' ' || *lpszLine == '\t') return FALSE;
  // Classifying a line must neither show nor stop anything.
  int nState = nSessionState;
  BOOL fAuto = fAutoMode;
  fAutoMode = TRUE;
  BeginScriptLine(lpszLine);
  int tok = NextScriptToken();
  fAutoMode = fAuto;
  nSessionState = nState;
  // An empty line yields TOK_EOL and passes as well, so blank lines do not spoil a put-only
  // script.
  return tok == TOK_EOL || tok == TOK_PUT;
}

// lpszOut needs room for 144 bytes and is filled only on success; lpfPutOnly may be null.
BOOL ExpandScriptTemplate(HWND hwndOwner, const SCRIPTNODE* lpNode, LPSTR lpszOut, BOOL* lpfPutOnly) {
  char szTemplate[PATH_MAX_DOS], szOut[PATH_MAX_DOS];
  JoinPath(szTemplate, szScriptDir, lpNode->szFile);
  int n = 0;
  // Takes the first free number from 0 to 999. If all are taken, n ends at 1000 and nothing is
  // created.
  for (; n < 1000; ++n) {
    NumberedPath(szTemplate, n, szOut, sizeof szOut);
    if (!FileExists(szOut)) break;
  }
  HFILE hOut = n < 1000 ? _lcreat(szOut, 0) : HFILE_ERROR;
  if (hOut == HFILE_ERROR) {
    Box(hwndOwner, HELP_CANNOTOPENOUTPUT, IDS_CANNOTOPENOUTPUT, "Cannot open output script file '%s'.", lpNode->szFile);
    return FALSE;
  }
  HFILE hIn = _lopen(szTemplate, OF_READ);
  LPBUFFILE lpbf = hIn == HFILE_ERROR ? nullptr : OpenBufFile(hIn, 0);
  if (!lpbf) {
    if (hIn != HFILE_ERROR) _lclose(hIn);
    _lclose(hOut);
    OFSTRUCT of;
    // The output was created before the template was opened, so the empty file has to be closed
    // and removed again.
    OpenFile(szOut, &of, OF_DELETE);
    Box(hwndOwner, HELP_CANNOTFINDSCRIPT, IDS_CANNOTFINDSCRIPT, "Cannot find script file '%s'.", lpNode->szFile);
    return FALSE;
  }
  BOOL fPutOnly = TRUE, fCancelled = FALSE, fWriteError = FALSE;
  char szLine[TEMPLATE_LINE_MAX + 1];
  WORD cch;
  while (!fCancelled && ReadBufFileLine(lpbf, szLine, sizeof szLine, &cch)) {
    std::string out;
    const char* p = szLine;
    while (*p && !fCancelled) {
      if (*p != '%') {
        out += *p++;
        continue;
      }
      char c = p[1];
      if (c == '%') {
        out += '%';
        p += 2;
        // The character after %% is copied unexamined: "%%%s" comes out as "%%s" and asks nothing.
        if (*p) out += *p++;
        continue;
      }
      if (c != 's' && c != 'c' && c != 'f') {
        // An unknown code loses its percent sign, so "%x" gives "x"; a lone % at the line's end
        // disappears.
        p += c ? 2 : 1;
        if (c) out += c;
        continue;
      }
      p += 2;
      if (c == 's') {
        if (*p == '(') ++p;
        std::string caption = TextOr(IDS_TEMPLATE_INPUT, "Input"), prompt;
        ReadArgument(p, caption, 39);
        ReadArgument(p, prompt, 99);
        SkipPastParen(p);
        INPUTREC in{};
        lstrcpyn(in.szCaption, caption.c_str(), sizeof in.szCaption);
        lstrcpyn(in.szPrompt, prompt.c_str(), sizeof in.szPrompt);
        char szAnswer[80] = "";
        in.lpszAnswer = szAnswer;
        in.cchMax = sizeof szAnswer;
        if (!lpfnTemplateInput || !lpfnTemplateInput(hwndOwner, &in)) {
          fCancelled = TRUE;
          break;
        }
        szAnswer[sizeof szAnswer - 1] = 0;
        // Line breaks are taken out of the answer so that it cannot split one script line into
        // two.
        for (const char* a = szAnswer; *a; ++a)
          if (*a != '\r' && *a != '\n') out += *a;
      } else if (c == 'c') {
        if (*p == '(') ++p;
        std::string caption = TextOr(IDS_TEMPLATE_CONFLIST, "Conference List"), mode = "1";
        ReadArgument(p, caption, 39);
        ReadArgument(p, mode, 1);
        SkipPastParen(p);
        char szResult[100] = "";
        if (!lpfnTemplateConference ||
            !lpfnTemplateConference(hwndOwner, caption.c_str(), mode == "1" ? 1 : 2, szResult, sizeof szResult)) {
          fCancelled = TRUE;
          break;
        }
        szResult[sizeof szResult - 1] = 0;
        out += szResult;
      } else {
        // "%f(" or "%fs(": the character after the f is always stepped over.
        bool fSave = *p == 's';
        if (*p) ++p;
        if (*p == '(') ++p;
        std::string title = TextOr(IDS_TEMPLATE_OPENFILE, "Open File"), flags = "0", filter;
        ReadArgument(p, title, 39);
        ReadArgument(p, flags, 9);
        ReadArgument(p, filter, 58);
        SkipPastParen(p);
        // Base 0 accepts decimal and hexadecimal alike: "4096" and "0x1000" give the same flags.
        DWORD dwFlags = DWORD(std::strtoul(flags.c_str(), nullptr, 0));
        dwFlags |=
            fSave ? (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_CREATEPROMPT)
                  : (OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST);
        // The form feeds become NULs and one more ends the list: 'Text\0*.txt\0' gives Text,
        // *.txt, All Files (*.*) and *.*, each NUL-ended, then the final NUL.
        filter += "All Files (*.*)\f*.*\f";
        for (char& ch : filter)
          if (ch == '\f') ch = 0;
        filter += '\0';
        char szFile[144] = "";
        if (!lpfnTemplateFile ||
            !lpfnTemplateFile(hwndOwner, fSave, title.c_str(), dwFlags, filter.data(), szFile, sizeof szFile)) {
          fCancelled = TRUE;
          break;
        }
        szFile[sizeof szFile - 1] = 0;
        out += szFile;
      }
    }
    if (fCancelled) break;
    // Insertions beyond the line's room are cut rather than let the line grow.
    if (out.size() > EXPANDED_LINE_MAX) out.resize(EXPANDED_LINE_MAX);
    if (!IsScriptCommandLine(out.c_str())) fPutOnly = FALSE;
    out += "\r\n";
    if (!WriteAll(hOut, out.data(), DWORD(out.size()))) fWriteError = TRUE;
  }
  CloseBufFile(lpbf);
  if (_lclose(hOut) == HFILE_ERROR) fWriteError = TRUE;
  if (fCancelled || fWriteError) {
    OFSTRUCT of;
    OpenFile(szOut, &of, OF_DELETE);
    // A cancelled question ends silently; only a write failure is reported.
    if (fWriteError && !fCancelled)
      Box(hwndOwner, HELP_CANNOTOPENOUTPUT, IDS_CANNOTOPENOUTPUT, "Cannot open output script file '%s'.",
          lpNode->szFile);
    return FALSE;
  }
  lstrcpyn(lpszOut, szOut, 144);
  if (lpfPutOnly) *lpfPutOnly = fPutOnly;
  return TRUE;
}

BOOL QueueScript(HWND hwndOwner, const SCRIPTNODE* lpNode) {
  char szPath[144];
  BOOL fPutOnly = FALSE;
  if (!ExpandScriptTemplate(hwndOwner, lpNode, szPath, &fPutOnly)) return FALSE;
  char szFull[PATH_MAX_DOS];
  // If no full path can be made, the path is queued as ExpandScriptTemplate returned it.
  if (!_fullpath(szFull, szPath, sizeof szFull)) lstrcpyn(szFull, szPath, sizeof szFull);
  SCRIPTOBJ rec;
  BuildScriptObject(&rec, fPutOnly ? OBJ_SVCSCRIPT : OBJ_SCRIPT, szFull, lpNode->szDescription);
  if (!PUTOBJECT(0, &rec, NULL)) return FALSE;
  char sz[200];
  FormatText(sz, sizeof sz, "%s", TextOr(IDS_SCRIPTQUEUED, "Script added to the out-basket."));
  ShowMessageBox(hwndOwner, HELP_SCRIPTQUEUED, sz, MB_OK | MB_ICONEXCLAMATION);
  return TRUE;
}
