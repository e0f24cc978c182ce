/*
 * Takes an export from the dialog to the finished file. ExportMessages loops over the dialog, the
 * overwrite question and RunExport, and the dialog hands its choices over in the global
 * ExportSettings. RunExport opens the file and starts the walk for the mode: one message, a thread
 * or a scope. The walks pass messages to WriteOne, which formats them into a buffer that Flush
 * writes out in blocks. Between messages Pump lets the progress dialog work, whose Stop reaches
 * the walks through fExportStop. The last flush and the close must come before the temporary file
 * replaces the target.
 */
#include "views/exportmsg.h"

#include <commdlg.h>

#include <charconv>
#include <cstdio>
#include <cstring>

#include "msgbase/dates.h"
#include "msgbase/dlgfield.h"
#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "res/findexp.h"
#include "res/shell.h"
#include "views/basedlg.h"
#include "views/conflist.h"
#include "views/findmsg.h"
#include "views/msgwnd.h"

EXPORTSETTINGS ExportSettings = {"", FALSE, EXM_ALL, "", "", 0, 0, "", 0, 0xFFFF};
BOOL fExportStop;
HWND hwndExportProgress;

namespace {

const char* const aszMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// lpszPath goes both ways: its text on entry is the name the dialog opens with. There is no
// overwrite prompt among the flags because ExportMessages asks that question itself, also for a
// path that was typed.
BOOL DefaultBrowse(HWND hwndOwner, LPSTR lpszPath, int cbPath) {
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hwndOwner;
  ofn.lpstrFilter = "All Files (*.*)\0*.*\0";
  ofn.lpstrFile = lpszPath;
  ofn.nMaxFile = DWORD(cbPath);
  ofn.lpstrTitle = "Export";
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  return GetSaveFileName(&ofn);
}

}  // namespace

BOOL(FAR* lpfnExportBrowse)(HWND, LPSTR, int) = DefaultBrowse;

namespace {

// Counted in runs of at most 255 bytes with a byte-wide count, which the compiler
// turns into wide compares: a whole base's export counts every byte of its texts.
DWORD CountCarriageReturns(const char* p, DWORD n) {
  DWORD total = 0;
  while (n) {
    // 255 is the longest run whose count still fits the byte when all of it is carriage returns;
    // 256 of them would wrap to 0. 600 bytes go as 255, 255 and 90.
    const DWORD run = n < 255 ? n : 255;
    unsigned char count = 0;
    for (DWORD i = 0; i < run; ++i) count = (unsigned char)(count + (p[i] == '\r'));
    total += count;
    p += run;
    n -= run;
  }
  return total;
}

}  // namespace

void FormatMsgAsText(HMSG m, const char* p, DWORD n, std::string* out) {
  // The cut at the NUL comes before the count, so the header's figure and the text appended below
  // cover the same bytes.
  if (p)
    if (const void* nul = memchr(p, 0, n)) n = DWORD(static_cast<const char*>(nul) - p);
  // Carriage returns are left out of the figure: "a\r\nb" is 4 bytes and is shown as 3 chars.
  const DWORD chars = p ? n - CountCarriageReturns(p, n) : 0;
  HTOPIC t = m->hTopic;
  WORD d = m->rec.wDate, tm = m->rec.wTime;
  // The date is packed as day in bits 0 to 4, month in bits 5 to 8 and years since 1980 above
  // them. 0x2A4F gives day 15, month 2 and 21, which prints as "Feb 15" and the year 101.
  int month = (d >> 5) & 15;
  // The line's fixed form: the minute unpadded, the year less 1900. Built by hand:
  // a whole base's export spends much of its time here.
  char line[400];
  char* w = line;
  // Copies without a check for room, so line must hold the fixed words, both names, the author and
  // the numbers together. Enlarge it when something is added to the header.
  auto text = [&](const char* f, size_t n) {
    memcpy(w, f, n);
    w += n;
  };
  // Stops at the NUL or at the field's full width, so a name that fills its array without a
  // terminator is still copied right.
  auto field = [&](const char* f, size_t cb) { text(f, strnlen(f, cb)); };
  auto number = [&](unsigned long v) { w = std::to_chars(w, line + sizeof line, v).ptr; };
  text("==========\r\n", 12);
  field(t->hConf->rec.szName, sizeof t->hConf->rec.szName);
  *w++ = '/';
  field(t->rec.szName, sizeof t->rec.szName);
  text(" #", 2);
  number(m->rec.dwNumber);
  text(", from ", 7);
  field(m->rec.szAuthor, sizeof m->rec.szAuthor);
  text(", ", 2);
  number(chars);
  text(" chars, ", 8);
  // The month field can hold 0 and 13 to 15, which have no name; the check keeps the index inside
  // the table.
  text(month >= 1 && month <= 12 ? aszMonths[month - 1] : "???", 3);
  *w++ = ' ';
  number(d & 31);
  *w++ = ' ';
  number(tm >> 11);
  *w++ = ':';
  number((tm >> 5) & 63);
  *w++ = ' ';
  number((d >> 9) + 80);
  text("\r\n", 2);
  // 0 means the message is not a comment to another, and the line is left out.
  if (m->rec.dwCommentTo) {
    text("Comment to ", 11);
    number(m->rec.dwCommentTo);
    text(".\r\n", 3);
  }
  text("----------\r\n", 12);
  out->append(line, size_t(w - line));
  if (p)
    out->append(p, n);
  else
    out->append("*** ERROR : Message could not be retrieved ***\n");
  out->append("\r\n");
}

namespace {

// One flag for each dialog. BaseDlgProc and BaseDlgDefault take its address as a template
// argument, and both calls of one dialog must name the same flag.
BOOL fInDefExport, fInDefProgress;

// ---------------------------------------------------------------- writing

// The output, written in blocks; the texts of the topic being written, read whole.
struct EXPORTRUN {
  HFILE hFile;
  std::string out;
  // Stays set after the first failed write; Flush then writes no more and keeps returning false.
  bool fFailed;
  DWORD dwWritten;
  TOPICTEXTS texts;
  // The count last put in the progress dialog and the tick when that was done, which ShowCount
  // compares against.
  DWORD dwShownCount;
  DWORD dwShownTick;
};

// The size at which WriteOne flushes. It is tested after a message is appended, so the buffer can
// run past it by that message.
constexpr size_t EXPORT_BLOCK = 1 << 20;

// Returns whether the run is still free of write errors, not whether something was written: an
// empty buffer gives true unless an earlier write failed. The buffer is emptied after a failure
// too.
bool Flush(EXPORTRUN* r) {
  if (r->out.empty() || r->fFailed) return !r->fFailed;
  if (!WriteAll(r->hFile, r->out.data(), DWORD(r->out.size()))) r->fFailed = true;
  r->out.clear();
  return !r->fFailed;
}

// Formats one message into the buffer. The topic's texts are tried first; GETMSGTEXT is the
// fallback, and its buffer has to be freed here. If that gives nothing either, the message is
// still written, with the error line in place of its text, and it counts.
bool WriteOne(EXPORTRUN* r, HMSG m) {
  ReadTopicTexts(&r->texts, m->hTopic);
  DWORD len;
  if (const char* p = TopicMsgText(&r->texts, m, &len)) {
    FormatMsgAsText(m, p, len, &r->out);
  } else {
    LPSTR b = GETMSGTEXT(m);  // a purged message's notice, or nothing
    FormatMsgAsText(m, b, b ? DWORD(strlen(b)) : 0, &r->out);
    if (b) FREEMSGTEXTBUFFER(b);
  }
  if (r->out.size() >= EXPORT_BLOCK && !Flush(r)) return false;
  // Counts messages formatted, not yet on disk: up to a block of them may wait in the buffer until
  // RunExport's last Flush.
  r->dwWritten++;
  return true;
}

void ShowCount(EXPORTRUN* r, bool fNow) {
  if (!hwndExportProgress || r->dwShownCount == r->dwWritten) return;
  DWORD tick = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms. fNow skips the wait, so that the final count of a topic or thread is not left unshown.
  if (!fNow && tick - r->dwShownTick < 100) return;  // a text that changes faster is not seen
  char text[80];
  snprintf(text, sizeof text, LoadText(IDS_FX_WRITTEN), (unsigned long)r->dwWritten);
  SetDlgItemText(hwndExportProgress, IDC_COUNT, text);
  r->dwShownCount = r->dwWritten;
  r->dwShownTick = tick;
}

void ShowNames(HTOPIC t) {
  if (!hwndExportProgress) return;
  SetDlgItemText(hwndExportProgress, IDC_CONFERENCE, t->hConf->rec.szName);
  SetDlgItemText(hwndExportProgress, IDC_TOPIC, t->rec.szName);
}

// False when the user stopped.
bool Pump() {
  // A false from PumpMessage ends the export just as a confirmed Stop does. Without a progress
  // window no messages are pumped here.
  if (hwndExportProgress && !PumpMessage(hwndExportProgress)) fExportStop = TRUE;
  return !fExportStop;
}

// The filter for the scope walk. Both ends of a range belong to it, and authors are compared
// whole, without regard to case. Packed dates can be compared as plain numbers because the year is
// in the high bits, then the month, then the day.
bool Wanted(HMSG m) {
  const EXPORTSETTINGS& s = ExportSettings;
  switch (s.nMode) {
    case EXM_RANGE:
      return m->rec.dwNumber >= s.dwFrom && m->rec.dwNumber <= s.dwTo;
    case EXM_AUTHOR:
      return lstrcmpi(m->rec.szAuthor, s.szAuthor) == 0;
    case EXM_DATES:
      return m->rec.wDate >= s.wDateFrom && m->rec.wDate <= s.wDateTo;
    default:
      return true;
  }
}

// Writes the wanted messages of one topic in number order. False stands for a stop, a failed write
// or a failed load alike, and ends the whole export. The loop leaves by break, not return, so that
// the lock is released on each path.
bool ExportTopic(EXPORTRUN* r, HTOPIC t) {
  LOCKTOPIC(t);
  ShowNames(t);
  // A load that fails with LF_NOFILE does not count as an error, so such a topic does not end the
  // export of a conference or base. After another failure the loop below is skipped.
  bool ok = (t->rec.wFlags & TF_NOTLOADED) == 0 || LoadTopicMsgs(t, TRUE) || nLastLoadFailure == LF_NOFILE;
  for (HMSG m = ok ? t->lpFirstMsg : nullptr; m; m = m->lpNextNum) {
    // Pumped before the filter, so that Stop also answers during a long stretch of messages that
    // do not match.
    if (!Pump()) {
      ok = false;
      break;
    }
    if (Wanted(m) && !WriteOne(r, m)) {
      ok = false;
      break;
    }
    ShowCount(r, false);
  }
  ShowCount(r, true);
  ReleaseTopicLock(t);
  return ok;
}

// Starts at the root even when the current message is a reply, so the whole thread is written.
// Replies follow along lpNextThread until the next message of depth 0.
bool ExportThread(EXPORTRUN* r, HMSG m) {
  HMSG root = m->lpRoot ? m->lpRoot : m;
  ShowNames(m->hTopic);
  for (HMSG x = root; x; x = x->lpNextThread) {
    if (x != root && x->dwDepth == 0) break;  // the next thread
    if (!WriteOne(r, x) || !Pump()) return false;
    ShowCount(r, false);
  }
  ShowCount(r, true);
  return true;
}

// Walks conferences, then their topics. A named conference or topic makes its loop run once.
// szTopic counts only together with szConf.
bool ExportScope(EXPORTRUN* r) {
  const EXPORTSETTINGS& s = ExportSettings;
  HCONF only = s.szConf[0] ? OPENCONFERENCE(s.szConf) : nullptr;
  if (s.szConf[0] && !only) return true;  // gone: nothing to write
  for (HCONF c = only ? only : GETCONFERENCE(nullptr); c; c = only ? nullptr : GETCONFERENCE(c)) {
    HTOPIC one = only && s.szTopic[0] ? OPENTOPIC(c, s.szTopic) : nullptr;
    // A topic that can no longer be opened is no error: nothing gets written, and ExportMessages
    // then reports that no messages were found.
    if (only && s.szTopic[0] && !one) return true;
    for (HTOPIC t = one ? one : GETTOPIC(c, nullptr); t; t = one ? nullptr : GETTOPIC(c, t))
      if (!ExportTopic(r, t)) return false;
  }
  return true;
}

// A temporary file beside the target, so that the rename stays on its drive.
void TempNameBeside(LPCSTR lpszTarget, LPSTR lpszTemp, size_t cb) {
  // Keeps the target's directory part: "C:\OUT\A.TXT" gives "C:\OUT\~TVEXP.TMP", "C:A.TXT" gives
  // "C:~TVEXP.TMP" and "A.TXT" gives "~TVEXP.TMP". A backslash is preferred to the colon because
  // it comes later in a full path.
  const char* slash = strrchr(lpszTarget, '\\');
  const char* colon = strrchr(lpszTarget, ':');
  const char* end = slash ? slash + 1 : colon ? colon + 1 : lpszTarget;
  snprintf(lpszTemp, cb, "%.*s~TVEXP.TMP", int(end - lpszTarget), lpszTarget);
}

void DeletePath(LPCSTR lpszPath) {
  OFSTRUCT of;
  OpenFile(lpszPath, &of, OF_DELETE);
}

// Cancel just sets the flag after a Yes; the window stays until RunExport destroys it. The handler
// runs inside Pump, so the export waits while the question is open.
LRESULT ProgressHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      SetWindowText(hDlg, LoadText(IDS_FX_EXPORTING));
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL &&
          ShowMessageBox(hDlg, 526, LoadText(IDS_ABORTQUERY), MB_YESNO | MB_ICONQUESTION) == IDYES)
        fExportStop = TRUE;
      return 0;
    default:
      return BaseDlgDefault<&fInDefProgress>(hDlg, uMsg, wParam, lParam);
  }
}

BOOL CALLBACK ExportProgressDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<ProgressHandler, &fInDefProgress>(hDlg, uMsg, wParam, lParam);
}

}  // namespace

int RunExport(HWND hwndOwner, HMSG hMsg, DWORD* lpdwWritten) {
  *lpdwWritten = 0;
  EXPORTSETTINGS& s = ExportSettings;
  const int mode = s.nMode;
  // Tested before a file is opened, so this failure leaves nothing on disk.
  if ((mode == EXM_CURMSG || mode == EXM_THREAD) && !hMsg) return EXR_FAILED;
  EXPORTRUN r{};
  char temp[300] = "";
  bool created = false, existed = false;
  if (s.fAppend && FileExists(s.szPath)) {
    // A file that is there but cannot be opened is never created anew over itself.
    r.hFile = _lopen(s.szPath, OF_WRITE);
    // Moves to the end of the file (origin 2), so that the new messages follow the old ones.
    if (r.hFile != HFILE_ERROR && _llseek(r.hFile, 0, 2) < 0) {
      _lclose(r.hFile);
      return EXR_CANNOTOPEN;
    }
  } else if (s.fAppend) {
    r.hFile = _lcreat(s.szPath, 0);
    // Remembers that this run made the file, so that it can be removed again if no message is
    // written. A file that was there before is not deleted.
    created = true;
  } else {
    existed = FileExists(s.szPath) != 0;
    TempNameBeside(s.szPath, temp, sizeof temp);
    r.hFile = _lcreat(temp, 0);
  }
  if (r.hFile == HFILE_ERROR) return EXR_CANNOTOPEN;

  // Cleared before the progress dialog exists, or a Stop from the previous export would end this
  // one at its first Pump.
  fExportStop = FALSE;
  if (mode != EXM_CURMSG) {
    // The progress dialog is modeless, so the frame is disabled to keep the user from working in
    // it while the message lists are being walked. A single message needs neither.
    if (hwndFrame) EnableWindow(hwndFrame, FALSE);
    HWND over = hwndOwner ? hwndOwner : hwndFrame;
    hwndExportProgress = CreateBaseDialog(over, IDD_PROGRESS, ExportProgressDlgProc, 0);
  }
  bool ok;
  if (mode == EXM_CURMSG)
    ok = WriteOne(&r, hMsg);
  else if (mode == EXM_THREAD)
    ok = ExportThread(&r, hMsg);
  else
    ok = ExportScope(&r);
  // Flush stands first so that && cannot skip it: after a stop, the messages still in the buffer
  // are written too.
  ok = Flush(&r) && ok;
  FreeTopicTexts(&r.texts);
  if (hwndExportProgress) {
    // The frame is enabled before the dialog goes; a disabled frame could not take the activation,
    // and Windows would give it to another window.
    if (hwndFrame) EnableWindow(hwndFrame, TRUE);
    DestroyWindow(hwndExportProgress);
    hwndExportProgress = 0;
  }
  // The close also runs after an earlier failure, and its own error counts as a failed export. It
  // must come before the rename or delete below.
  ok = _lclose(r.hFile) != HFILE_ERROR && ok;
  *lpdwWritten = r.dwWritten;
  if (!s.fAppend) {
    // What was written replaces the target; with nothing written, or a failure over a
    // file that was there, the target stays as it was.
    if (r.dwWritten == 0 || (!ok && existed)) {
      DeletePath(temp);
    } else if (!ReplaceFileSafely(temp, s.szPath)) {
      DeletePath(temp);
      ok = false;
    }
  } else if (created && r.dwWritten == 0) {
    DeletePath(s.szPath);
  }
  return ok ? EXR_DONE : EXR_FAILED;
}

// ---------------------------------------------------------------- the dialog

namespace {

const HELPTEXT aExportHelp[] = {
    {IDOK, 7711},          {IDCANCEL, 7108},          {IDC_FX_HELP, 7712},       {IDC_FX_TEXT, 7153},
    {IDC_EX_APPEND, 7164}, {IDC_FX_CONFERENCE, 7160}, {IDC_FX_TOPIC, 7184},      {IDC_EX_ALL, 7152},
    {IDC_EX_CURMSG, 7154}, {IDC_EX_THREAD, 7154},     {IDC_EX_RANGE, 7165},      {IDC_EX_AUTHOR, 7161},
    {IDC_EX_DATES, 7162},  {IDC_EX_RANGEFROM, 7157},  {IDC_EX_AUTHORTEXT, 7155}, {IDC_EX_RANGETO, 7156},
    {IDC_EX_BROWSE, 7163}, {IDC_FX_DATEFROM, 7159},   {IDC_FX_DATETO, 7158}};

// Indexed by the EXM_ modes: SelectMode looks a button up by mode and CheckedMode returns the
// index as the mode, so the order must match the enum.
constexpr int kModeIds[] = {IDC_EX_ALL, IDC_EX_CURMSG, IDC_EX_THREAD, IDC_EX_RANGE, IDC_EX_AUTHOR, IDC_EX_DATES};

HMSG ActiveMessage() {
  // The handle may outlast its window, hence the IsWindow test before the data is read.
  if (!hwndMsgWnd || !IsWindow(hwndMsgWnd)) return nullptr;
  MSGWNDDATA* d = GetMessageWindowData(hwndMsgWnd);
  return d ? d->hMsg : nullptr;
}

void SelectMode(HWND hDlg, int nMode) { CheckRadioButton(hDlg, IDC_EX_ALL, IDC_EX_DATES, kModeIds[nMode]); }

int CheckedMode(HWND hDlg) {
  for (int i = 0; i < 6; ++i)
    if (IsDlgButtonChecked(hDlg, kModeIds[i])) return i;
  return EXM_ALL;
}

void Enable(HWND hDlg, int nId, bool f) { EnableWindow(GetDlgItem(hDlg, nId), f); }
void Show(HWND hDlg, int nId, bool f) { ShowWindow(GetDlgItem(hDlg, nId), f ? SW_SHOW : SW_HIDE); }

// After the start and every change of the scope; fChanged: the mode goes back to All.
void UpdateExportControls(HWND hDlg, bool fChanged) {
  HCONF c;
  HTOPIC t;
  ReadScopeCombos(hDlg, &c, &t);
  HTOPIC windowTopic = ActiveMessageTopic();
  // True when the chosen topic is the one in the message window and a message is open there; only
  // then do the current message and its thread make sense.
  const bool current = t && windowTopic == t && ActiveMessage();
  if (t) {
    TOPICINFO ti;
    GETTOPICINFO(t, &ti);
    // The loaded list gives the real first and last numbers; if the load fails, those from
    // GETTOPICINFO stand.
    if ((t->rec.wFlags & TF_NOTLOADED) == 0 || LoadTopicMsgs(t, TRUE)) {
      ti.dwFirst = t->lpFirstMsg ? t->lpFirstMsg->rec.dwNumber : 0;
      ti.dwLast = t->lpLastMsg ? t->lpLastMsg->rec.dwNumber : 0;
    }
    SetDlgULong(hDlg, IDC_EX_RANGEFROM, ti.dwFirst);
    SetDlgULong(hDlg, IDC_EX_RANGETO, ti.dwLast);
  } else {
    SetDlgItemText(hDlg, IDC_EX_RANGEFROM, "");
    SetDlgItemText(hDlg, IDC_EX_RANGETO, "");
  }
  for (int id : {IDC_EX_RANGE, IDC_EX_RANGEFROM, IDC_EX_RANGETO}) Enable(hDlg, id, t != nullptr);
  // Exactly one of these two buttons is visible, depending on whether there is a current message
  // in the chosen topic.
  Show(hDlg, IDC_EX_CURMSG, current);
  Show(hDlg, IDC_EX_ALL, !current);
  Enable(hDlg, IDC_EX_CURMSG, current);
  Enable(hDlg, IDC_EX_THREAD, current);
  int mode = CheckedMode(hDlg);
  if (fChanged || (mode == EXM_RANGE && !t) || ((mode == EXM_CURMSG || mode == EXM_THREAD) && !current))
    mode = current ? EXM_CURMSG : EXM_ALL;
  // The All button is hidden in this case, so the choice moves to the visible one.
  if (mode == EXM_ALL && current) mode = EXM_CURMSG;
  if (mode == EXM_CURMSG && !current) mode = EXM_ALL;
  SelectMode(hDlg, mode);
}

void UpdateSaveButton(HWND hDlg) {
  // Three characters are enough to tell an empty path from a filled one.
  char sz[4] = "";
  GetDlgItemText(hDlg, IDC_FX_TEXT, sz, sizeof sz);
  Enable(hDlg, IDOK, sz[0] != 0);
}

void InitExportDialog(HWND hDlg) {
  // The limits are the sizes of szPath and szAuthor less the terminator.
  SendDlgItemMessage(hDlg, IDC_FX_TEXT, EM_LIMITTEXT, 259, 0);
  SendDlgItemMessage(hDlg, IDC_EX_AUTHORTEXT, EM_LIMITTEXT, 39, 0);
  SendDlgItemMessage(hDlg, IDC_FX_DATEFROM, EM_LIMITTEXT, DATE_FIELD_LIMIT, 0);
  SendDlgItemMessage(hDlg, IDC_FX_DATETO, EM_LIMITTEXT, DATE_FIELD_LIMIT, 0);
  SetDlgItemText(hDlg, IDC_FX_TEXT, ExportSettings.szPath);
  SetDlgItemText(hDlg, IDC_EX_AUTHORTEXT, ExportSettings.szAuthor);
  CheckDlgButton(hDlg, IDC_EX_APPEND, ExportSettings.fAppend ? 1 : 0);
  HTOPIC t = ActiveMessageTopic();
  HCONF c = t ? t->hConf : nullptr;
  // Without a message window's topic, the conference selected in the conference list is preset,
  // provided that list is the active child window.
  if (!t && hwndConfList && hwndMDIClient && HWND(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0)) == hwndConfList)
    SelectedConference(&c);
  FillScopeCombos(hDlg, c, t);
  // The combos and a mode must be set first, since UpdateExportControls reads both back from the
  // dialog.
  SelectMode(hDlg, t && ActiveMessage() ? EXM_CURMSG : EXM_ALL);
  UpdateExportControls(hDlg, false);
  UpdateSaveButton(hDlg);
}

// Reads the dialog into ExportSettings; FALSE (the dialog stays) on a bad field.
BOOL AcceptExportDialog(HWND hDlg) {
  // Works on a copy that is stored at the end, so a refused field leaves the previous settings
  // whole. Fields of modes not chosen keep their old values.
  EXPORTSETTINGS s = ExportSettings;
  GetDlgItemText(hDlg, IDC_FX_TEXT, s.szPath, sizeof s.szPath);
  if (!IsValidFileName(s.szPath)) {
    ShowMessageBox(hDlg, 463, LoadText(IDS_FX_BADFILENAME), MB_OK | MB_ICONEXCLAMATION);
    FocusAndSelect(hDlg, IDC_FX_TEXT);
    return FALSE;
  }
  HCONF c;
  HTOPIC t;
  ReadScopeCombos(hDlg, &c, &t);
  lstrcpyn(s.szConf, c ? c->rec.szName : "", sizeof s.szConf);
  lstrcpyn(s.szTopic, t ? t->rec.szName : "", sizeof s.szTopic);
  s.nMode = CheckedMode(hDlg);
  if (s.nMode == EXM_RANGE) {
    if (!GetDlgLong(hDlg, IDC_EX_RANGEFROM, &s.dwFrom) || !GetDlgLong(hDlg, IDC_EX_RANGETO, &s.dwTo)) return FALSE;
    if (s.dwFrom > s.dwTo) {
      ShowMessageBox(hDlg, 423, LoadText(IDS_FX_RANGEORDER), MB_OK | MB_ICONEXCLAMATION);
      FocusAndSelect(hDlg, IDC_EX_RANGEFROM);
      return FALSE;
    }
  }
  if (s.nMode == EXM_AUTHOR) GetDlgItemText(hDlg, IDC_EX_AUTHORTEXT, s.szAuthor, sizeof s.szAuthor);
  if (s.nMode == EXM_DATES) {
    // To is preset to today and From to zeros before the fields are parsed.
    DATEREC from{0, 0, 0, 0}, to;
    GetToday(&to);
    if (!ParseDlgDate(hDlg, IDC_FX_DATEFROM, &from) || !ParseDlgDate(hDlg, IDC_FX_DATETO, &to)) return FALSE;
    // An empty From sets no lower bound.
    s.wDateFrom = from.wYear ? PackDate(&from) : 0;
    s.wDateTo = PackDate(&to);
    if (s.wDateTo < s.wDateFrom) {
      ShowMessageBox(hDlg, 424, LoadText(IDS_FX_DATEORDER), MB_OK | MB_ICONEXCLAMATION);
      FocusAndSelect(hDlg, IDC_FX_DATEFROM);
      return FALSE;
    }
  }
  s.fAppend = IsDlgButtonChecked(hDlg, IDC_EX_APPEND) != 0;
  ExportSettings = s;
  return TRUE;
}

LRESULT ExportHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      InitExportDialog(hDlg);
      return 1;
    case WM_COMMAND: {
      // The notification code is taken from the high word of lParam, the 16-bit layout of
      // WM_COMMAND.
      const WORD id = LOWORD(wParam), code = HIWORD(lParam);
      switch (id) {
        case IDOK:
          if (AcceptExportDialog(hDlg)) EndDialog(hDlg, 1);
          return 0;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_FX_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
        case IDC_EX_BROWSE: {
          char path[260] = "";
          GetDlgItemText(hDlg, IDC_FX_TEXT, path, sizeof path);
          if (lpfnExportBrowse && lpfnExportBrowse(hDlg, path, sizeof path)) SetDlgItemText(hDlg, IDC_FX_TEXT, path);
          FocusAndSelect(hDlg, IDC_FX_TEXT);
          return 0;
        }
        case IDC_FX_TEXT:
          if (code == EN_CHANGE) UpdateSaveButton(hDlg);
          return 0;
        case IDC_FX_CONFERENCE:
          if (code == CBN_SELCHANGE) {
            HCONF c;
            HTOPIC t;
            ReadScopeCombos(hDlg, &c, &t);
            // The topic list is refilled for the new conference before the update, which reads the
            // chosen topic from it.
            FillScopeTopics(hDlg, c, nullptr);
            UpdateExportControls(hDlg, true);
          }
          return 0;
        case IDC_FX_TOPIC:
          if (code == CBN_SELCHANGE) UpdateExportControls(hDlg, true);
          return 0;
        case IDC_EX_RANGEFROM:
        case IDC_EX_RANGETO:
          // Entering a field picks its mode. Focus is used rather than EN_CHANGE, which would also
          // come when UpdateExportControls fills in the range itself.
          if (code == EN_SETFOCUS) SelectMode(hDlg, EXM_RANGE);
          return 0;
        case IDC_EX_AUTHORTEXT:
          if (code == EN_SETFOCUS) SelectMode(hDlg, EXM_AUTHOR);
          return 0;
        case IDC_FX_DATEFROM:
        case IDC_FX_DATETO:
          if (code == EN_SETFOCUS) SelectMode(hDlg, EXM_DATES);
          return 0;
      }
      return 0;
    }
    case WM_TVDMHELPID:
      return HelpTextFor(aExportHelp, wParam);
    case WM_TVDMHELP:
      nHelpContext = 218;
      return 0;
    default:
      return BaseDlgDefault<&fInDefExport>(hDlg, uMsg, wParam, lParam);
  }
}

int DefaultExportDialog(HWND hwndOwner) { return RunBaseDialog(hwndOwner, IDD_EXPORT, ExportDlgProc, 0); }

}  // namespace

int(FAR* lpfnRunExportDialog)(HWND) = DefaultExportDialog;

BOOL CALLBACK ExportDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<ExportHandler, &fInDefExport>(hDlg, uMsg, wParam, lParam);
}

int ExportMessages(HWND hwndOwner, HTOPIC hTopic) {
  HMSG cur = ActiveMessage();
  // A message from another topic is dropped; the current message and thread modes then fail in
  // RunExport.
  if (cur && hTopic && cur->hTopic != hTopic) cur = nullptr;
  int result;
  DWORD written = 0;
  char text[400];
  for (;;) {
    // Each new round shows the dialog again, filled from ExportSettings, so a No to overwriting or
    // a Retry lets the user change the path. A result other than 1 counts as cancelled.
    if (lpfnRunExportDialog(hwndOwner) != 1) return 0;
    if (!ExportSettings.fAppend && FileExists(ExportSettings.szPath)) {
      snprintf(text, sizeof text, LoadText(IDS_FX_OVERWRITE), ExportSettings.szPath);
      if (ShowMessageBox(hwndOwner, 422, text, MB_YESNO | MB_ICONQUESTION) != IDYES) continue;
    }
    result = RunExport(hwndOwner, cur, &written);
    if (result != EXR_CANNOTOPEN) break;
    snprintf(text, sizeof text, LoadText(IDS_FX_CANNOTOPEN), ExportSettings.szPath);
    if (ShowMessageBox(hwndOwner, 488, text, MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY) return 0;
  }
  // The failure text takes precedence over the count, even if some messages were written.
  if (result != EXR_DONE)
    snprintf(text, sizeof text, "%s", LoadText(IDS_FX_EXPORTERROR));
  else if (written)
    snprintf(text, sizeof text, LoadText(IDS_FX_WRITTEN), (unsigned long)written);
  else
    snprintf(text, sizeof text, "%s", LoadText(IDS_FX_NONEFOUND));
  ShowMessageBox(hwndOwner, 422, text, MB_OK | MB_ICONEXCLAMATION);
  return 1;
}

BOOL ExportCommand(HWND hwndFrame) { return ExportMessages(hwndFrame, ActiveMessageTopic()) != 0; }
