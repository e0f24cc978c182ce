// The two bases of the MDI children: plain windows and the MDI dialog windows,
// with the dialog keys the message loops give the latter.
#include "shell/shell.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <commdlg.h>

#include "msgbase/alloc.h"
#include "msgbase/dlgfield.h"
#include "msgbase/msgbase.h"
#include "res/shell.h"
#include "shell/tvdmbind.h"

// Two default window procedures serve the MDI children, one for plain windows and one for dialog
// windows, and both record the active child in shared globals. A message loop offers its messages
// to MdiDialogKeyFilter first; TRUE there means the message is used up and must not be dispatched
// again. Commands that reach a dialog window go through MdiDialogEditCommand, which passes window
// commands on to MdiChildWindowCommand and runs quoting and file insertion itself. Caret display
// and automatic indentation share the posted message WM_LINECOLUMN, with pending flags carrying
// state from the key handling to its handler.
BOOL fAutoIndent = 1, fQuoteStop;
int nWordWrap = 76;

namespace {

// The blanks AutoIndent saved for the next WM_LINECOLUMN. There is one slot for all windows, valid
// while fIndentPending is set.
char szIndent[40];
// fIndentPending makes the next WM_LINECOLUMN insert szIndent; fLineColumnPending is set on a key
// press and makes the next key release post WM_LINECOLUMN.
BOOL fIndentPending, fLineColumnPending;

// A null window matches no class, so callers can pass the result of GetFocus unchecked.
bool ClassIs(HWND hwnd, const char* name) {
  char cls[32] = "";
  if (!hwnd) return false;
  GetClassName(hwnd, cls, sizeof cls);
  return !lstrcmpi(cls, name);
}

LONG Style(HWND hwnd) { return LONG(GetWindowLong(hwnd, GWL_STYLE)); }
bool IsMultiLineEdit(HWND hwnd) { return ClassIs(hwnd, "edit") && (Style(hwnd) & ES_MULTILINE); }

// Output callback for QuoteText, with the edit window carried in lpv. EM_REPLACESEL leaves the
// caret behind the inserted text, so successive lines follow one another.
void InsertLine(LPCSTR lpszLine, void* lpv) {
  HWND hwndEdit = HWND(reinterpret_cast<intptr_t>(lpv));
  std::string s = std::string(lpszLine) + "\r\n";
  SendMessage(hwndEdit, EM_REPLACESEL, 0, LPARAM(s.c_str()));
}

// A file's text at the caret of the window's focus edit; the caret stays before it.
void InsertFile(HWND hwnd) {
  // Taken before the file dialog opens, because the dialog moves the focus. It is given back
  // afterwards even when the user cancels.
  HWND hwndFocus = GetFocus();
  char file[260] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hwnd;
  ofn.lpstrFilter = "Documents (*.doc;*.txt)\0*.doc;*.txt\0Log files (*.log)\0*.log\0All Files (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = "Insert File";
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  BOOL ok = GetOpenFileName(&ofn);
  if (hwndFocus && IsWindow(hwndFocus)) SetFocus(hwndFocus);
  if (!ok || !hwndFocus || !IsMultiLineEdit(hwndFocus)) return;
  auto fail = [&](int id, int help) {
    char text[400];
    std::snprintf(text, sizeof text, LoadText(id), file);
    ShowMessageBox(hwndFocus, help, text, MB_OK | MB_ICONEXCLAMATION);
  };
  HFILE hf = _lopen(file, OF_READ);
  if (hf == HFILE_ERROR) return fail(7532, 483);
  LONG size = _llseek(hf, 0, 2);
  _llseek(hf, 0, 0);
  // The largest accepted size is 65520; with the terminator that makes 65521 bytes, which still
  // fits the WORD passed to AllocMem.
  if (size < 0 || size >= 65521) {
    _lclose(hf);
    return fail(7533, 484);
  }
  auto text = static_cast<LPSTR>(AllocMem(WORD(size + 1)));
  if (!text) {
    _lclose(hf);
    return fail(7534, 485);
  }
  UINT got = _lread(hf, text, UINT(size));
  _lclose(hf);
  // A short read counts as a failure and gives the same message as a file that can't be opened. A
  // read error returns HFILE_ERROR, which differs from the size as well.
  if (got != UINT(size)) {
    FreeMem(text);
    return fail(7532, 483);
  }
  text[size] = 0;
  // A closing Ctrl+Z, the old DOS end-of-file mark, is dropped from the text.
  if (size > 0 && text[size - 1] == 0x1A) text[size - 1] = 0;
  // The returned pointer replaces the old one: it is the text inserted below and the one passed to
  // FreeMem.
  text = ConvertLfToCrLf(text);
  // Start and end of the selection come packed in one value, which EM_SETSEL takes back unchanged.
  // With the caret at 120 both halves are 120, so the caret returns to 120, in front of the
  // inserted text.
  DWORD sel = DWORD(SendMessage(hwndFocus, EM_GETSEL, 0, 0));
  SendMessage(hwndFocus, WM_SETREDRAW, FALSE, 0);
  SendMessage(hwndFocus, EM_REPLACESEL, 0, LPARAM(text));
  SendMessage(hwndFocus, EM_SETSEL, 0, LPARAM(sel));
  SendMessage(hwndFocus, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hwndFocus, nullptr, TRUE);
  FreeMem(text);
}

// Appends nothing and reports nothing when there is no source window, no edit control 6031, no
// callback or no message text.
void QuoteMessage(HWND hwnd) {
  HWND hwndEdit = GetDlgItem(hwnd, 6031);
  if (!hwndQuoteMsgWnd || !hwndEdit) return;
  HMSG hMsg = lpfnQuoteMessage ? lpfnQuoteMessage(hwndQuoteMsgWnd) : 0;
  if (!hMsg) return;
  LPSTR text = GETMSGTEXT(hMsg);
  if (!text) return;
  SendMessage(hwndEdit, WM_SETREDRAW, FALSE, 0);
  // Must be cleared before QuoteText runs, since a flag left over from an earlier full edit
  // control would end the loop before its first line.
  fQuoteStop = FALSE;
  HCONF c = CONFERENCEFROMTOPIC(TOPICFROMMSG(hMsg));
  QuoteText(text, nWordWrap, (IsMailConference(c) || IsUsenetConference(c)) && fStripUsenetHeaders, InsertLine,
            reinterpret_cast<void*>(intptr_t(hwndEdit)));
  FREEMSGTEXTBUFFER(text);
  SendMessage(hwndEdit, WM_SETREDRAW, TRUE, 0);
}

}  // namespace

// Supplies the message to quote from a given message window. While it is null, QuoteMessage does
// nothing.
HMSG(FAR* lpfnQuoteMessage)(HWND hwndMsgWnd);

// Passes p to out line by line, each with "> " in front and without a line end. An empty source
// line gives a bare "> ". The loop ends at the terminator or once fQuoteStop is set, which out can
// cause indirectly when the edit control reports that it is full.
void QuoteText(LPCSTR p, int nWrap, BOOL fSkipHeaders, void (*out)(LPCSTR, void*), void* lpv) {
  if (fSkipHeaders) {
    // The headers end at the first empty line. Text without one is quoted whole.
    if (const char* body = std::strstr(p, "\r\n\r\n")) p = body + 4;
  }
  // The limit counts the "> " too. Widths from 3 to 96 are used as given, others become 97; a
  // width of 2 or less would leave no room for text and the loop would never advance.
  int limit = nWrap > 2 && nWrap < 97 ? nWrap : 97;
  while (*p && !fQuoteStop) {
    std::string line = "> ";
    while (*p && *p != '\r' && *p != '\n' && int(line.size()) < limit) line += *p++;
    if (*p && *p != '\r' && *p != '\n') {
      // Cut at the last blank after the "> "; the rest starts the next line.
      size_t blank = line.find_last_of(' ');
      // With a limit of 10, "hello world" first fills "> hello wo". The blank is at index 7, so 10
      // - 7 - 1 = 2 characters go back, "> hello" is put out and the next line starts at "world".
      // A blank at index 1 is the prefix's own, so a word too long for the line is cut at the
      // limit.
      if (blank != std::string::npos && blank >= 2) {
        size_t back = line.size() - blank - 1;
        line.resize(blank);
        p -= back;
      }
    } else if (*p == '\r') {
      ++p;
      if (*p == '\n') ++p;
    } else if (*p == '\n') {
      ++p;
    }
    out(line.c_str(), lpv);
  }
}

BOOL MdiChildWindowCommand(HWND hwnd, WORD wId) {
  // The window commands are the even numbers from 2012 to 2020. For these the result is TRUE even
  // if the window's state leaves nothing to do.
  if (wId < 2012 || wId > 2020 || (wId & 1)) return FALSE;
  BOOL fZoomed = IsZoomed(hwnd), fIconic = IsIconic(hwnd);
  switch (wId) {
    case 2012:
      if (fZoomed || fIconic) SendMessage(hwndMDIClient, WM_MDIRESTORE, WPARAM(hwnd), 0);
      break;
    case 2014:
    case 2016:
      // Posted, so the modal move or size loop starts after this command has returned.
      if (!fZoomed && !fIconic) PostMessage(hwnd, WM_SYSCOMMAND, wId == 2014 ? SC_MOVE : SC_SIZE, 0);
      break;
    case 2018:
      if (!fIconic) ShowWindow(hwnd, SW_MINIMIZE);
      break;
    case 2020:
      if (!fZoomed) SendMessage(hwndMDIClient, WM_MDIMAXIMIZE, WPARAM(hwnd), 0);
      break;
  }
  return TRUE;
}

// Returns FALSE for commands it doesn't handle, which the dialog procedure then hands to
// DefDlgProc.
BOOL MdiDialogEditCommand(HWND hwnd, WORD wId, HWND hwndCtl, WORD wNotify) {
  // The edit control sends this notification while QuoteText is still inserting. Setting
  // fQuoteStop makes that loop end after the current line instead of showing the message box for
  // each further one.
  if (wId == 6031 && (wNotify == EN_ERRSPACE || wNotify == EN_MAXTEXT)) {
    ShowMessageBox(hwnd, 420, LoadText(7531), MB_OK | MB_ICONEXCLAMATION);
    fQuoteStop = TRUE;
    return TRUE;
  }
  HWND f = GetFocus();
  switch (wId) {
    case 2:
      SendMessage(hwnd, WM_CLOSE, 0, 0);
      return TRUE;
    case 2012:
    case 2014:
    case 2016:
    case 2018:
    case 2020:
      return MdiChildWindowCommand(hwnd, wId);
    case 2022:
      if (f) SendMessage(f, WM_COPY, 0, 0);
      return TRUE;
    case 2035:
      if (f) SendMessage(f, WM_UNDO, 0, 0);
      return TRUE;
    case 2036:
      if (f) SendMessage(f, WM_CUT, 0, 0);
      return TRUE;
    case 2037:
      if (f) SendMessage(f, WM_PASTE, 0, 0);
      return TRUE;
    case 2038:
      if (f) SendMessage(f, WM_CLEAR, 0, 0);
      return TRUE;
    case 2053:
      // Start 0 and end -1, packed in lParam, select the whole text.
      if (f) SendMessage(f, EM_SETSEL, 0, MAKELPARAM(0, -1));
      return TRUE;
    case 2081:
      QuoteMessage(hwnd);
      return TRUE;
    case 2129:
      InsertFile(hwnd);
      return TRUE;
    case 2174:
      if (hwndConfList) {
        SendMessage(hwndConfList, WM_COMMAND, 2174, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

LRESULT CALLBACK DefMdiChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 0;
    case WM_COMMAND:
      if (MdiChildWindowCommand(hwnd, WORD(wParam))) return 0;
      break;
    case WM_INITMENU:
      UpdateMenuState(hwnd, HMENU(wParam));
      return 0;
    case WM_MDIACTIVATE:
      if (wParam)
        hwndActiveChild = hwnd;
      else if (hwndActiveChild == hwnd)
        hwndActiveChild = 0;
      break;
    case WM_DESTROY:
      if (hwndActiveChild == hwnd) hwndActiveChild = 0;
      break;
  }
  return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

// The frame shows a menu bar, with its second-last popup as the window list. The
// Conference List has the main menu while active and leaves the message-window menu.
void SetFrameMenu(HMENU hMenu) {
  int n = hMenu ? GetMenuItemCount(hMenu) : 0;
  HMENU hWindow = n >= 2 ? GetSubMenu(hMenu, n - 2) : 0;
  if (hMenu && hwndFrame && IsWindow(hwndFrame))
    SendMessage(hwndFrame, WM_SETFRAMEMENU, WPARAM(hMenu), LPARAM(hWindow));
}

extern "C" LRESULT CALLBACK DEFTIVORMDIDLGPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // This message number is a variable and can't be a case label. The test for zero keeps WM_NULL,
  // whose number is 0, from opening the help.
  if (uCommDlgHelpMsg && msg == uCommDlgHelpMsg) {
    ShellHelp(hwnd, "tivor.hlp", HELP_CONTEXT, 294);
    return 1;
  }
  switch (msg) {
    case WM_DESTROY: {
      // The window's extra bytes at offset 30 hold a pointer to a record the window owns. It is
      // freed here and set to 0 so that later messages find no stale pointer.
      void* rec = reinterpret_cast<void*>(GetWindowLongPtr(hwnd, 30));
      if (rec) {
        FreeMem(rec);
        SetWindowLongPtr(hwnd, 30, 0);
      }
      RemoveProp(hwnd, "tvx_font");
      if (hwndActiveMdiDlg == hwnd) hwndActiveMdiDlg = 0;
      if (hwndActiveChild == hwnd) hwndActiveChild = 0;
      break;
    }
    case WM_COMMAND:
      if (!MdiDialogEditCommand(hwnd, WORD(wParam), HWND(LOWORD(lParam)), HIWORD(lParam)))
        DefDlgProc(hwnd, msg, wParam, lParam);
      return 0;
    case WM_INITMENU:
      UpdateMenuState(hwnd, HMENU(wParam));
      return 0;
    case WM_MDIACTIVATE:
      if (hwnd == hwndConfList) SetFrameMenu(wParam ? hMenuMain : hMenuMessage);
      if (wParam) {
        hwndActiveMdiDlg = hwndActiveChild = hwnd;
        // Word 9 of the record is the ID of the control that gets the focus on activation. This is
        // skipped while the frame is inactive, so the focus isn't pulled to it.
        const WORD* rec = reinterpret_cast<const WORD*>(GetWindowLongPtr(hwnd, 30));
        if (rec && fFrameActive) {
          HWND hwndFocus = GetDlgItem(hwnd, rec[9]);
          if (hwndFocus) SetFocus(hwndFocus);
        }
      } else {
        SetStatusText(2, "");
        SetStatusText(3, "");
        if (hwndActiveMdiDlg == hwnd) hwndActiveMdiDlg = 0;
        if (hwndActiveChild == hwnd) hwndActiveChild = 0;
      }
      break;
    case WM_LINECOLUMN: {
      HWND hwndEdit = HWND(wParam);
      // The message is usually posted, so the edit control may be gone by the time it arrives.
      if (!IsWindow(hwndEdit)) return 0;
      if (fIndentPending) {
        SendMessage(hwndEdit, EM_REPLACESEL, 0, LPARAM(szIndent));
        fIndentPending = FALSE;
        // Posted again, now with the flag cleared, so the status line shows the caret behind the
        // inserted indentation.
        if (hwndActiveMdiDlg) PostMessage(hwndActiveMdiDlg, WM_LINECOLUMN, wParam, 0);
        return 0;
      }
      // Line and column are shown counting from 1. A caret at 47 in the third line, which starts
      // at 40, gives "00003" and "008".
      int caret = HIWORD(SendMessage(hwndEdit, EM_GETSEL, 0, 0));
      int line = int(SendMessage(hwndEdit, EM_LINEFROMCHAR, WPARAM(caret), 0)) + 1;
      int col = caret - int(SendMessage(hwndEdit, EM_LINEINDEX, WPARAM(-1), 0)) + 1;
      char text[16];
      std::snprintf(text, sizeof text, "%.5d", line);
      SetStatusText(2, text);
      std::snprintf(text, sizeof text, "%.3d", col);
      SetStatusText(3, text);
      return 0;
    }
    case WM_REPAINTDLG:
      InvalidateRect(hwnd, nullptr, TRUE);
      UpdateWindow(hwnd);
      return 0;
  }
  // This default procedure is bound at run time; without it the plain MDI default handles the
  // message.
  return Tvdm.DefMdiDlgProc ? Tvdm.DefMdiDlgProc(hwnd, msg, wParam, lParam)
                            : DefMDIChildProc(hwnd, msg, wParam, lParam);
}

namespace {

// Enter in an editor: keep the line's leading blanks for the new line.
BOOL AutoIndent(HWND hwndEdit, MSG* lpMsg) {
  // The line is read before Enter is dispatched, because afterwards the caret is on the new line.
  // For "    foo" k becomes 4 and four blanks are saved.
  int caret = HIWORD(SendMessage(hwndEdit, EM_GETSEL, 0, 0));
  int line = int(SendMessage(hwndEdit, EM_LINEFROMCHAR, WPARAM(caret), 0));
  // EM_GETLINE reads the buffer size from its first word and writes no terminator. Passing 39
  // keeps the last byte free for one.
  char buf[40] = {};
  *reinterpret_cast<WORD*>(buf) = 39;
  int n = int(SendMessage(hwndEdit, EM_GETLINE, WPARAM(line), LPARAM(buf)));
  if (n < 0) n = 0;
  if (n > 39) n = 39;
  buf[n] = 0;
  int k = 0;
  while (k < n && (buf[k] == ' ' || buf[k] == '\t')) ++k;
  if (k == n) k = 0;  // a line of blanks only gives no indentation
  std::memcpy(szIndent, buf, size_t(k));
  szIndent[k] = 0;
  // Saved before dispatching, since the messages handled below may activate or destroy windows.
  HWND hwndDlg = hwndActiveMdiDlg;
  TranslateMessage(lpMsg);
  DispatchMessage(lpMsg);
  // The messages already waiting go first, so the indent lands after the break;
  // a quit request ends the draining and is posted again.
  MSG m;
  // The limit of 1000 keeps messages that post new ones from holding the loop here forever. These
  // messages bypass MdiDialogKeyFilter, so a queued Enter doesn't start another AutoIndent from
  // this loop.
  for (int i = 0; i < 1000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++i) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (hwndFrame && hAccelCurrent && TranslateAccelerator(hwndFrame, hAccelCurrent, &m)) continue;
    if (hwndMDIClient && TranslateMDISysAccel(hwndMDIClient, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  if (!hwndDlg || !IsWindow(hwndDlg) || !IsWindow(hwndEdit)) return TRUE;
  // Set after the draining, so that an older WM_LINECOLUMN in the queue can't use up the
  // indentation too early.
  fIndentPending = k > 0;
  PostMessage(hwndDlg, WM_LINECOLUMN, WPARAM(hwndEdit), 0);
  return TRUE;
}

// Looks among the direct children for an enabled one whose text has ch after its first '&',
// ignoring case. TRUE means the key was used.
BOOL Mnemonic(HWND hwndDlg, char ch) {
  char want = char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
  for (HWND h = GetWindow(hwndDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    char text[128];
    GetWindowText(h, text, sizeof text);
    const char* amp = std::strchr(text, '&');
    if (!amp || !amp[1]) continue;
    char c = amp[1];
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (c != want || !IsWindowEnabled(h)) continue;
    if (ClassIs(h, "button")) {
      SetFocus(h);
      // No real click takes place, so the button is shown pressed and released, the automatic
      // types get their new check state by hand, and the dialog is sent the BN_CLICKED a click
      // would cause.
      SendMessage(h, BM_SETSTATE, TRUE, 0);
      SendMessage(h, BM_SETSTATE, FALSE, 0);
      LONG type = Style(h) & 0x0F;
      if (type == BS_AUTOCHECKBOX) SendMessage(h, BM_SETCHECK, !SendMessage(h, BM_GETCHECK, 0, 0), 0);
      if (type == BS_AUTORADIOBUTTON) SendMessage(h, BM_SETCHECK, 1, 0);
      SendMessage(hwndDlg, WM_COMMAND, WPARAM(GetDlgCtrlID(h)), MAKELPARAM(h, BN_CLICKED));
      return TRUE;
    }
    if (ClassIs(h, "tivor_tabbar")) {
      SendMessage(hwndDlg, WM_COMMAND, WPARAM(GetDlgCtrlID(h)), MAKELPARAM(h, 0x101));
      continue;
    }
    HWND target = h;
    // A label can't take input, so its key goes to the next sibling that isn't static: "&Name"
    // before an edit control focuses that control.
    if (ClassIs(h, "static"))
      for (target = GetWindow(h, GW_HWNDNEXT); target && ClassIs(target, "static");
           target = GetWindow(target, GW_HWNDNEXT)) {
      }
    if (!target) return TRUE;
    SetFocus(target);
    if (ClassIs(target, "edit") && !(Style(target) & ES_MULTILINE))
      SendMessage(target, EM_SETSEL, 0, MAKELPARAM(0, -1));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

BOOL MdiDialogKeyFilter(HWND hwndDlg, MSG* m) {
  if (!hwndDlg || !IsWindow(hwndDlg)) return FALSE;
  HWND f = GetFocus();
  if (m->message == WM_KEYDOWN) {
    bool fShift = GetKeyState(VK_SHIFT) < 0, fCtrl = GetKeyState(VK_CONTROL) < 0;
    switch (m->wParam) {
      case VK_F3:
        PostMessage(hwndDlg, WM_FINDNEXT, 0, 0);
        return TRUE;
      case VK_TAB:
        // A plain Tab belongs to a multi-line edit as text; with Shift or Ctrl it moves between
        // controls as it does elsewhere.
        if (IsMultiLineEdit(f) && !fShift && !fCtrl) {
          fLineColumnPending = TRUE;
          return FALSE;
        } else {
          HWND next = GetNextDlgTabItem(hwndDlg, f, fShift);
          if (next) {
            SetFocus(next);
            if (ClassIs(next, "edit") && !(Style(next) & ES_MULTILINE))
              SendMessage(next, EM_SETSEL, 0, MAKELPARAM(0, -1));
          }
          return TRUE;
        }
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN:
        if (f && (SendMessage(f, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) {
          bool fBack = m->wParam == VK_LEFT || m->wParam == VK_UP;
          HWND next = f;
          // Skips disabled buttons in the group. Coming back to f means there is no other choice,
          // and the bound of 64 ends the search in any case.
          for (int i = 0; i < 64; ++i) {
            next = GetNextDlgGroupItem(hwndDlg, next, fBack);
            if (!next || next == f || IsWindowEnabled(next)) break;
          }
          if (next && next != f) {
            SendMessage(f, BM_SETCHECK, 0, 0);
            SetFocus(next);
            SendMessage(next, BM_SETCHECK, 1, 0);
          }
          return TRUE;
        }
        break;
      case VK_RETURN:
        if (IsIconic(hwndDlg)) {
          SendMessage(hwndMDIClient, WM_MDIRESTORE, WPARAM(hwndDlg), 0);
          return TRUE;
        }
        if (IsMultiLineEdit(f)) {
          if (!(Style(f) & ES_READONLY) && fAutoIndent) {
            fLineColumnPending = TRUE;
            return AutoIndent(f, m);
          }
          return CallMsgFilter(m, MSGF_DIALOGBOX);
        } else {
          LRESULT def = SendMessage(hwndDlg, DM_GETDEFID, 0, 0);
          // The high word says whether there is a default button and the low word is its ID. If
          // that button is disabled nothing is posted, but Enter is still used up.
          if (HIWORD(def) == DC_HASDEFID) {
            HWND b = GetDlgItem(hwndDlg, LOWORD(def));
            if (!b || IsWindowEnabled(b)) PostMessage(hwndDlg, WM_COMMAND, LOWORD(def), MAKELPARAM(b, 1));
          }
          return TRUE;
        }
      case VK_ESCAPE:
        // MdiDialogEditCommand answers this command by sending WM_CLOSE, so Escape closes the
        // window.
        PostMessage(hwndDlg, WM_COMMAND, IDCANCEL, MAKELPARAM(0, 1));
        return TRUE;
    }
    if (IsMultiLineEdit(f)) fLineColumnPending = TRUE;
    return CallMsgFilter(m, MSGF_DIALOGBOX);
  }
  if (m->message == WM_KEYUP) {
    // The position is requested on release, when the edit control has already handled the key
    // press and moved its caret.
    if (fLineColumnPending) {
      PostMessage(hwndDlg, WM_LINECOLUMN, WPARAM(f), 0);
      fLineColumnPending = FALSE;
    }
    return CallMsgFilter(m, MSGF_DIALOGBOX);
  }
  // Bit 29 of lParam is set while Alt is held down.
  if (m->message == WM_SYSCHAR && (m->lParam & (1L << 29)) && !IsIconic(hwndDlg)) {
    char ch = char(m->wParam);
    if (((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z') || (ch >= '0' && ch <= '9'))
      if (Mnemonic(hwndDlg, ch)) return TRUE;
    return CallMsgFilter(m, MSGF_DIALOGBOX);
  }
  if (m->message == WM_LBUTTONDOWN) {
    // Posted, so it is handled after the click itself has been dispatched and has moved the caret.
    if (IsMultiLineEdit(m->hwnd)) PostMessage(hwndDlg, WM_LINECOLUMN, WPARAM(m->hwnd), 0);
    return CallMsgFilter(m, MSGF_DIALOGBOX);
  }
  if (m->message == WM_RBUTTONDOWN && ClassIs(m->hwnd, "edit") && GetParent(m->hwnd) == hwndActiveChild) {
    // The coordinates are signed and relative to the edit control, while TrackPopupMenu wants
    // screen coordinates. The chosen command goes to hwndDlg.
    POINT pt{short(LOWORD(m->lParam)), short(HIWORD(m->lParam))};
    ClientToScreen(m->hwnd, &pt);
    HMENU pop = GetSubMenu(hMenuPopups, 0);
    if (pop) TrackPopupMenu(pop, TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, hwndDlg, nullptr);
    return TRUE;
  }
  return CallMsgFilter(m, MSGF_DIALOGBOX);
}
