// The fax window and the cost of a fax from the tariff file.
#include <stdio.h>
#include <string.h>
#include <tvdm.h>

#include <climits>
#include <cstdint>

#include "msgbase/alloc.h"
#include "msgbase/buffile.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "res/compose.h"
#include "views/addrbookpick.h"
#include "views/addrbookui.h"
#include "views/basedlg.h"
#include "views/compose.h"

namespace {

// Posted by FaxCreate with the control's handle in wParam. FaxWndProc has no case for it, so it
// goes on to ComposeDefault.
constexpr UINT WM_FOCUSCONTROL = 1034;

const HELPTEXT aFaxHelp[] = {{IDOK, IDS_CW_FAXESTIMATE},
                             {IDCANCEL, 7108},
                             {IDC_CW_HELP, IDS_CW_FXHELP},
                             {IDC_FX_NUMBER, IDS_CW_FXNUMBER},
                             {IDC_FX_NUMBERBUTTON, IDS_CW_FXNUMBERBUTTON},
                             {IDC_FX_TOBUTTON, IDS_CW_FXTOBUTTON},
                             {IDC_FX_TO, IDS_CW_FXTO},
                             {IDC_FX_FROM, IDS_CW_FXFROM},
                             {IDC_FX_SUBJECT, IDS_CW_FXSUBJECT},
                             {IDC_CW_EDITOR, IDS_CW_FXTEXT},
                             {IDC_FX_NOCOVER, IDS_CW_FXNOCOVER},
                             {IDC_FX_SECONDPAGE, IDS_CW_FXSECONDPAGE},
                             {IDC_FX_HIRES, IDS_CW_FXHIRES},
                             {IDC_FX_132, IDS_CW_FX132}};

// Pairs each check box with its option bit. FaxCreate sets the boxes from it and OptionsOf reads
// them back, so a new option needs one row here.
const struct {
  int nId;
  BYTE bBit;
} aOptionBoxes[] = {{IDC_FX_NOCOVER, FAXO_NOCOVER},
                    {IDC_FX_SECONDPAGE, FAXO_SECONDPAGE},
                    {IDC_FX_HIRES, FAXO_HIRES},
                    {IDC_FX_132, FAXO_132COLUMNS}};

HWND Item(HWND h, int id) { return GetDlgItem(h, id); }
int Length(HWND h, int id) { return GetWindowTextLength(Item(h, id)); }
bool Modified(HWND hwnd, int id) { return SendMessage(Item(hwnd, id), EM_GETMODIFY, 0, 0) != 0; }
bool Blank(char c) { return c == ' ' || c == '\t'; }

// A cost of the tariff: decimal digits after blanks, as far as they go; at most the
// 16-bit maximum, so that a long number cannot wrap into a small or negative cost.
LONG ReadCost(const char** pp) {
  // Leaves the caller's pointer after the digits, so a second call reads the next cost. Where no
  // digit follows the blanks the cost is 0.
  const char* p = *pp;
  while (Blank(*p)) ++p;
  LONG v = 0;
  // From 3277 on another digit would pass 32767, so the value sticks there: "40000" reaches 4000
  // and then becomes 32767. "32769" still gets through as 3276 * 10 + 9 and is cut at the return.
  for (; *p >= '0' && *p <= '9'; ++p) v = v < 3277 ? v * 10 + (*p - '0') : SHRT_MAX;
  *pp = p;
  return v > SHRT_MAX ? SHRT_MAX : v;
}

// A tariff line: the prefix and both costs; FALSE for a blank or comment line.
// The prefix is the digits at the very start: a line that starts with a blank has an
// empty prefix, which matches every number.
BOOL ParseTariffLine(const char* p, char* lpszPrefix, size_t cbPrefix, LONG* lFirst, LONG* lNext) {
  // q only looks past the blanks to recognise a blank or comment line; p stays at the line's
  // start, where the prefix must begin. "171 35 25" gives the prefix "171" and the costs 35 and
  // 25.
  const char* q = p;
  while (Blank(*q)) ++q;
  if (!*q || *q == ';' || *q == '\r' || *q == '\n') return FALSE;
  size_t n = 0;
  while (*p >= '0' && *p <= '9') {
    // Digits that do not fit are dropped but still stepped over, so that they are not read as the
    // first cost.
    if (n + 1 < cbPrefix) lpszPrefix[n++] = *p;
    ++p;
  }
  lpszPrefix[n] = 0;
  *lFirst = ReadCost(&p);
  *lNext = ReadCost(&p);
  return TRUE;
}

BYTE OptionsOf(HWND hwnd) {
  BYTE b = 0;
  for (const auto& o : aOptionBoxes)
    if (IsDlgButtonChecked(hwnd, o.nId)) b |= o.bBit;
  return b;
}

// OK needs a number and a text, and with a cover page also From and To. An empty subject does not
// hold it back.
void FaxEnable(HWND hwnd) {
  BOOL f = Length(hwnd, IDC_FX_NUMBER) > 0 && Length(hwnd, IDC_CW_EDITOR) > 0;
  if (!IsDlgButtonChecked(hwnd, IDC_FX_NOCOVER)) f = f && Length(hwnd, IDC_FX_FROM) > 0 && Length(hwnd, IDC_FX_TO) > 0;
  EnableWindow(Item(hwnd, IDOK), f);
}

// The cover page's fields are of use only with a cover. FaxEnable follows because the box also
// changes which fields are required.
void CoverPage(HWND hwnd) {
  BOOL f = !IsDlgButtonChecked(hwnd, IDC_FX_NOCOVER);
  for (int id : {IDC_FX_FROMLABEL, IDC_FX_SUBJECTLABEL, IDC_FX_FROM, IDC_FX_TO, IDC_FX_SUBJECT, IDC_FX_SECONDPAGE,
                 IDC_FX_TOBUTTON})
    EnableWindow(Item(hwnd, id), f);
  FaxEnable(hwnd);
}

// Disabled fields are passed over, so without a cover page the focus goes to the number or
// straight to the editor.
HWND FirstEmptyFaxField(HWND hwnd) {
  for (int id : {IDC_FX_NUMBER, IDC_FX_TO, IDC_FX_FROM, IDC_FX_SUBJECT})
    if (!Length(hwnd, id) && IsWindowEnabled(Item(hwnd, id))) return Item(hwnd, id);
  return Item(hwnd, IDC_CW_EDITOR);
}

void PickFaxNumber(HWND hwnd) {
  FAXPICK pick{};
  GetFieldText(hwnd, IDC_FX_TO, pick.szTo, sizeof pick.szTo);
  GetFieldText(hwnd, IDC_FX_NUMBER, pick.szFax, sizeof pick.szFax);
  // A negative result leaves both fields as they were. The picker starts from their present
  // contents.
  if (RunFaxPicker(DialogOwner(hwnd), &pick) >= 0) {
    // Both strings are terminated by force before they go to the controls, whatever the picker
    // left in the last byte.
    pick.szTo[sizeof pick.szTo - 1] = pick.szFax[sizeof pick.szFax - 1] = 0;
    SetDlgItemText(hwnd, IDC_FX_TO, pick.szTo);
    SetDlgItemText(hwnd, IDC_FX_NUMBER, pick.szFax);
  }
  FaxEnable(hwnd);
  SetFocus(FirstEmptyFaxField(hwnd));
}

// Queues the fax, then shows its cost, then tells the compose window it was saved. The text copy
// belongs to this function: the cost still needs it after queueing, and it is freed whether or not
// queueing worked. The field sizes must agree with those in FaxCreate.
BOOL FaxSave(HWND hwnd) {
  COMPOSEWNDDATA* d = GetComposeData(hwnd);
  FAXOBJ r;
  InitObjectRecord(&r, OBJ_FAX);
  GetFieldText(hwnd, IDC_FX_NUMBER, r.szFaxNumber, 21);
  GetFieldText(hwnd, IDC_FX_TO, r.szTo, 32);
  GetFieldText(hwnd, IDC_FX_FROM, r.szFrom, 32);
  GetFieldText(hwnd, IDC_FX_SUBJECT, r.szSubject, 61);
  r.bFaxOptions = OptionsOf(hwnd);
  DWORD len = 0;
  LPSTR text = CopyEditorText(hwnd, &len);
  if (!text) return FALSE;
  BOOL ok = QueueComposed(hwnd, d->hObject, &r, text) != nullptr;
  if (ok) ShowFaxCost(hwnd, text, r.szFaxNumber, r.bFaxOptions);
  FreeGlobalMem(text);
  if (ok) ComposeSaved(hwnd, FALSE);
  return ok;
}

LRESULT FaxCreate(HWND hwnd) {
  const auto* r = reinterpret_cast<const FAXOBJ*>(ComposeCreateRecord());
  const struct {
    int id;
    const char* text;
    int cb;
  } fields[] = {{IDC_FX_NUMBER, r->szFaxNumber, 21},
                {IDC_FX_TO, r->szTo, 32},
                {IDC_FX_FROM, r->szFrom, 32},
                {IDC_FX_SUBJECT, r->szSubject, 61}};
  for (const auto& f : fields) {
    // Must hold the largest size in the table, 61. The copy is cut to the field's size, and the
    // edit limit leaves room for the terminator, so a number takes at most 20 characters.
    char buf[64];
    lstrcpyn(buf, f.text, f.cb);
    SetDlgItemText(hwnd, f.id, buf);
    SendMessage(Item(hwnd, f.id), EM_LIMITTEXT, WPARAM(f.cb - 1), 0);
  }
  for (const auto& o : aOptionBoxes) CheckDlgButton(hwnd, o.nId, (r->bFaxOptions & o.bBit) ? 1 : 0);
  SetWindowText(hwnd, "Fax Message");
  // Posts a click without changing the box, so CoverPage runs once the window is created and
  // matches the fields to the options just set.
  PostMessage(hwnd, WM_COMMAND, IDC_FX_NOCOVER, MAKELPARAM(Item(hwnd, IDC_FX_NOCOVER), BN_CLICKED));
  PostMessage(hwnd, WM_FOCUSCONTROL, WPARAM(FirstEmptyFaxField(hwnd)), 0);
  return 0;
}

}  // namespace

// Estimates in pence: a price for the first page and one for each later page. The number's start
// picks built-in prices, and the first matching tariff line replaces both.
LONG FaxCost(LPCSTR lpszText, LPCSTR lpszNumber, BYTE bOptions, LPCSTR lpszFaxIni) {
  LONG first = 30, next = 20;
  const char* p = lpszNumber ? lpszNumber : "";
  while (Blank(*p)) ++p;
  if (*p == '0') {
    // Signed comparisons: a byte above 0x7F counts as below "0".
    signed char c1 = (signed char)p[1], c2 = c1 ? (signed char)p[2] : 0;
    int skip = 1;
    // The leading characters pick the prices and how much is removed before the tariff lookup.
    // "0171234" keeps 30 and 20 and is looked up as "1234". "010,33123" takes 175 and 125 and
    // becomes "33123" once the comma is dropped. "0044" takes 70 and 45 and becomes "044".
    if ((c1 > '0' && c2 > '0') || c1 > '1') {
      skip = 3;
    } else if (c1 == '1' && c2 == '0') {
      first = 175;
      next = 125;
      skip = 3;
    } else {
      first = 70;
      next = 45;
    }
    // A number that ends sooner is not read past its end.
    while (skip-- > 0 && *p) ++p;
    if (*p == ',') ++p;
  }
  // With no file, or no line that matches, the built-in prices stand.
  HFILE hf = _lopen(lpszFaxIni ? lpszFaxIni : "fax.ini", OF_READ);
  if (hf != HFILE_ERROR) {
    if (LPBUFFILE bf = OpenBufFile(hf, 0)) {
      char line[100];
      WORD n = 0;
      for (;;) {
        // Emptied first, so that a read which stores nothing is taken as a blank line and not as
        // the previous one again.
        line[0] = 0;
        BOOL more = ReadBufFileLine(bf, line, sizeof line, &n);
        char prefix[100];
        LONG f = 0, x = 0;
        // The first match wins, so in the file longer prefixes must stand before shorter ones they
        // begin with, and a line with an empty prefix must come last.
        if (ParseTariffLine(line, prefix, sizeof prefix, &f, &x) && strncmp(prefix, p, strlen(prefix)) == 0) {
          first = f;
          next = x;
          break;
        }
        if (!more) break;  // the last line may end without its line end
      }
      CloseBufFile(bf);
    } else {
      // Needed just when no buffered file was made; otherwise the handle is left to CloseBufFile.
      _lclose(hf);
    }
  }
  // Each of the two options adds 20 to the first page and to each later one.
  LONG extra = ((bOptions & FAXO_132COLUMNS) ? 20 : 0) + ((bOptions & FAXO_HIRES) ? 20 : 0);
  int64_t total = first + extra;
  // The first page holds 30 lines when it shares the sheet with the cover, else 66; later pages
  // hold 66.
  int perPage = (bOptions & (FAXO_SECONDPAGE | FAXO_NOCOVER)) ? 66 : 30, lines = 0;
  for (const char* t = lpszText ? lpszText : ""; *t; ++t) {
    if (*t != '\n') continue;
    // A page is charged as soon as the one before it is full, even if no text follows. With a
    // cover and the default prices, 100 line ends fill pages at 30 and 96, which gives 30 + 20 +
    // 20 = 70.
    if (++lines == perPage) {
      lines = 0;
      total += next + extra;
      perPage = 66;
    }
  }
  return total > LONG_MAX ? LONG_MAX : LONG(total);
}

void ShowFaxCost(HWND hwnd, LPCSTR lpszText, LPCSTR lpszNumber, BYTE bOptions) {
  // The message gets whole pounds and pence separately: 175 is passed as 1 and 75.
  LONG pence = FaxCost(lpszText, lpszNumber, bOptions);
  char text[120];
  // Amounts are 32-bit here: a long fax cannot wrap into a small or negative cost.
  snprintf(text, sizeof text, LoadText(IDS_CW_FAXCOST), int(pence / 100), int(pence % 100));
  ShowMessageBox(hwnd, 421, text, MB_OK | MB_ICONEXCLAMATION);
}

// TRUE means the command is finished. Edit notifications return FALSE after the OK button is
// updated, so that ComposeDefault sees them as well. The subject has no case because it does not
// affect that button.
BOOL FaxWndCommand(HWND hwnd, WORD wId, WORD wNotify) {
  switch (wId) {
    case IDOK:
      FaxSave(hwnd);
      return TRUE;
    case IDC_FX_NOCOVER:
      CoverPage(hwnd);
      return TRUE;
    case IDC_FX_NUMBERBUTTON:
    case IDC_FX_TOBUTTON:
      PickFaxNumber(hwnd);
      return TRUE;
    case IDC_FX_NUMBER:
    case IDC_FX_TO:
    case IDC_FX_FROM:
    case IDC_CW_EDITOR:
      if (wNotify == EN_UPDATE || wNotify == EN_CHANGE) FaxEnable(hwnd);
      return FALSE;
  }
  return FALSE;
}

LRESULT CALLBACK FaxWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      // -1 makes Windows give up creating the window when ComposeCreate fails.
      return ComposeCreate(hwnd, lParam, CK_FAX, IDD_FAXWND) ? FaxCreate(hwnd) : -1;
    case WM_TVDMHELPID:
      return HelpTextFor(aFaxHelp, wParam);
    case WM_COMMAND:
      if (FaxWndCommand(hwnd, LOWORD(wParam), HIWORD(lParam))) return 0;
      break;
    case WM_CLOSE:
      // Passes on whether one of the four fields was edited; the editor's own state is not part of
      // this flag.
      ComposeClose(hwnd, Modified(hwnd, IDC_FX_NUMBER) || Modified(hwnd, IDC_FX_TO) || Modified(hwnd, IDC_FX_FROM) ||
                             Modified(hwnd, IDC_FX_SUBJECT));
      return 0;
  }
  return ComposeDefault(hwnd, uMsg, wParam, lParam);
}
