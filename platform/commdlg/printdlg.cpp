// PrintDlg: the Print and Print Setup dialogs, and the DEVMODE and DEVNAMES
// blocks that say which printer and page were chosen.
#include <cstdio>
#include <cstring>
#include <map>

#include "commdlg/commdlg_internal.h"
#include "print/printer.h"

namespace platform::commdlg {
namespace {

// Working state of one PrintDlg call. It lives on RunPrintDialog's stack, and both dialogs reach
// it by pointer, so a printer picked in Print Setup is seen by the Print dialog behind it. The
// device and dm reach the caller's blocks only after the dialog that was started first ends with
// OK.
struct PrintChoice {
  PRINTDLG* pd = nullptr;
  print::Device device;
  bool isDefault = true;
  DEVMODE dm{};
  std::vector<print::Device> all;
  UINT helpMsg = 0;
};

// Finds the state for a dialog window. Each dialog adds its entry at WM_INITDIALOG and drops it at
// WM_DESTROY. While Print Setup is open over Print, two windows map to the same PrintChoice.
std::map<HWND, PrintChoice*>& Open() {
  static std::map<HWND, PrintChoice*> m;
  return m;
}

// Built-in layout for the Print dialog. PrintProc finds the controls by these ids, and its
// CheckRadioButton call treats rad1 to rad3 as one run of ids, so the three range buttons must
// stay consecutive.
dlg::Template PrintTemplate() {
  dlg::Template t;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
  t.x = 36;
  t.y = 52;
  t.cx = 225;
  t.cy = 130;
  t.caption = "Print";
  t.pointSize = 8;
  t.face = "Helv";
  t.items = {
      Control("STATIC", 0xFFFF, SS_LEFT, 4, 4, 40, 8, "Printer:"),
      Control("STATIC", stc1, SS_LEFT | SS_NOPREFIX, 44, 4, 120, 18),
      Control("BUTTON", grp1, BS_GROUPBOX, 4, 27, 132, 67, "Print Range"),
      Control("BUTTON", rad1, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 39, 76, 12, "&All"),
      Control("BUTTON", rad2, BS_AUTORADIOBUTTON, 10, 52, 76, 12, "S&election"),
      Control("BUTTON", rad3, BS_AUTORADIOBUTTON, 10, 65, 76, 12, "&Pages"),
      Control("STATIC", stc2, SS_RIGHT, 24, 80, 24, 9, "&From:"),
      Control("EDIT", edt1, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 52, 78, 26, 12),
      Control("STATIC", stc3, SS_RIGHT, 82, 80, 16, 9, "&To:"),
      Control("EDIT", edt2, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 102, 78, 26, 12),
      Control("STATIC", stc4, SS_LEFT, 4, 100, 50, 9, "Print &Quality:"),
      Control("COMBOBOX", cmb1, CBS_DROPDOWNLIST | WS_BORDER | WS_TABSTOP, 55, 98, 81, 36),
      Control("STATIC", stc5, SS_LEFT, 153, 100, 29, 9, "&Copies:"),
      Control("EDIT", edt3, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 184, 98, 22, 12),
      Control("BUTTON", chx1, BS_AUTOCHECKBOX | WS_TABSTOP, 4, 113, 71, 12, "Print to Fi&le"),
      Control("BUTTON", chx2, BS_AUTOCHECKBOX | WS_TABSTOP, 153, 113, 67, 12, "Collate Cop&ies"),
      Control("BUTTON", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 170, 4, 50, 14, "OK"),
      Control("BUTTON", IDCANCEL, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 170, 21, 50, 14, "Cancel"),
      Control("BUTTON", psh1, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 170, 41, 50, 14, "&Setup..."),
      Control("BUTTON", psh15, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 170, 75, 50, 14, "&Help"),
  };
  return t;
}

// Built-in layout for Print Setup. The ids are shared with the Print dialog but mean other things
// here: rad1 and rad2 are the orientation, rad3 and rad4 choose between default and specific
// printer, and cmb1 lists printers instead of print quality.
dlg::Template SetupTemplate() {
  dlg::Template t;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
  t.x = 30;
  t.y = 23;
  t.cx = 287;
  t.cy = 122;
  t.caption = "Print Setup";
  t.pointSize = 8;
  t.face = "Helv";
  t.items = {
      Control("BUTTON", grp1, BS_GROUPBOX, 4, 6, 224, 66, "Printer"),
      Control("BUTTON", rad3, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 8, 16, 80, 12, "&Default Printer"),
      Control("STATIC", stc1, SS_LEFT | SS_NOPREFIX, 18, 30, 208, 9),
      Control("BUTTON", rad4, BS_AUTORADIOBUTTON, 8, 42, 80, 12, "Specific &Printer:"),
      Control("COMBOBOX", cmb1, CBS_DROPDOWNLIST | WS_BORDER | WS_TABSTOP | WS_GROUP, 18, 56, 208, 80),
      Control("BUTTON", grp2, BS_GROUPBOX, 4, 74, 68, 44, "Orientation"),
      Control("BUTTON", rad1, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 86, 56, 12, "Po&rtrait"),
      Control("BUTTON", rad2, BS_AUTORADIOBUTTON, 10, 100, 56, 12, "&Landscape"),
      Control("BUTTON", 0xFFFF, BS_GROUPBOX, 76, 74, 152, 44, "Paper"),
      Control("STATIC", stc2, SS_LEFT, 82, 88, 24, 9, "Si&ze:"),
      Control("COMBOBOX", cmb2, CBS_DROPDOWNLIST | WS_BORDER | WS_TABSTOP | WS_GROUP, 110, 86, 112, 60),
      Control("BUTTON", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 232, 8, 50, 14, "OK"),
      Control("BUTTON", IDCANCEL, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 232, 26, 50, 14, "Cancel"),
      Control("BUTTON", psh15, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 232, 62, 50, 14, "&Help"),
  };
  return t;
}

struct Paper {
  int16_t id;
  const char* name;
};
// SetupProc fills the paper list in this order and turns the selected index straight back into an
// entry here, so the list box must not be sorted.
constexpr Paper kPapers[] = {
    {DMPAPER_LETTER, "Letter 8 1/2 x 11 in"}, {DMPAPER_LEGAL, "Legal 8 1/2 x 14 in"}, {DMPAPER_A4, "A4 210 x 297 mm"}};

std::string Describe(const print::Device& d, bool isDefault) {
  std::string s = d.name + " on " + d.port;
  return isDefault ? "Default Printer (" + s + ")" : s;
}

// Builds a DEVNAMES block: the header, then the driver, device and port strings, each with its
// terminator. Offsets count bytes from the start of the block. With a 7-character driver name, the
// device name begins 8 bytes after the driver name does. Returns 0 if the allocation fails;
// otherwise the caller owns the handle.
HGLOBAL NewDevNames(const print::Device& d, bool isDefault) {
  // The 3 makes room for the three string terminators.
  size_t size = sizeof(DEVNAMES) + d.driver.size() + d.name.size() + d.port.size() + 3;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(size));
  if (!h) return 0;
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  DEVNAMES dn{};
  size_t at = sizeof(DEVNAMES);
  dn.wDriverOffset = UINT(at);
  std::memcpy(p + at, d.driver.c_str(), d.driver.size() + 1);
  at += d.driver.size() + 1;
  dn.wDeviceOffset = UINT(at);
  std::memcpy(p + at, d.name.c_str(), d.name.size() + 1);
  at += d.name.size() + 1;
  dn.wOutputOffset = UINT(at);
  std::memcpy(p + at, d.port.c_str(), d.port.size() + 1);
  dn.wDefault = isDefault ? DN_DEFAULTPRN : 0;
  // The header goes in last because its offsets are only known once the strings have been placed.
  std::memcpy(p, &dn, sizeof dn);
  GlobalUnlock(h);
  return h;
}

// Replaces (or makes) a block with these bytes.
HGLOBAL Store(HGLOBAL h, const void* data, size_t size) {
  if (h) {
    HGLOBAL r = GlobalReAlloc(h, DWORD(size), GMEM_MOVEABLE);
    if (r) h = r;
  } else {
    h = GlobalAlloc(GMEM_MOVEABLE, DWORD(size));
  }
  if (!h) return 0;
  std::memcpy(GlobalLock(h), data, size);
  GlobalUnlock(h);
  return h;
}

// Shows the current printer in the Print dialog, at the start and again after Print Setup has
// changed it.
void Fill(HWND h, PrintChoice* c) { SetDlgItemText(h, stc1, Describe(c->device, c->isDefault).c_str()); }

// Dialog procedure for Print Setup. The controls hold the pending choices, and only OK copies them
// into the PrintChoice, so Cancel leaves it as it was.
BOOL CALLBACK SetupProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  PRINTDLG* pd = nullptr;
  PrintChoice* c = nullptr;
  // Only WM_INITDIALOG carries the PrintChoice pointer in l. Messages that arrive before it find
  // no entry and are left unhandled.
  if (m == WM_INITDIALOG) {
    c = reinterpret_cast<PrintChoice*>(l);
    Open()[h] = c;
  } else if (auto it = Open().find(h); it != Open().end()) {
    c = it->second;
  }
  if (!c) return FALSE;
  pd = c->pd;
  bool hook = (pd->Flags & PD_ENABLESETUPHOOK) && pd->lpfnSetupHook;
  if (m == WM_INITDIALOG) {
    print::Device def;
    print::DefaultDevice(def);
    SetDlgItemText(h, stc1, (def.name + " on " + def.port).c_str());
    for (const print::Device& d : c->all)
      SendDlgItemMessage(h, cmb1, CB_ADDSTRING, 0, LPARAM((d.name + " on " + d.port).c_str()));
    // The printer list was filled in the order of c->all, so a list index is also an index into
    // that vector. If no name matches, the first printer is selected.
    int at = 0;
    for (size_t i = 0; i < c->all.size(); ++i)
      if (c->all[i].name == c->device.name) at = int(i);
    SendDlgItemMessage(h, cmb1, CB_SETCURSEL, WPARAM(at), 0);
    CheckRadioButton(h, rad3, rad4, c->isDefault ? rad3 : rad4);
    CheckRadioButton(h, rad1, rad2, c->dm.dmOrientation == DMORIENT_LANDSCAPE ? rad2 : rad1);
    int sel = 0;
    for (size_t i = 0; i < std::size(kPapers); ++i) {
      SendDlgItemMessage(h, cmb2, CB_ADDSTRING, 0, LPARAM(kPapers[i].name));
      if (kPapers[i].id == c->dm.dmPaperSize) sel = int(i);
    }
    SendDlgItemMessage(h, cmb2, CB_SETCURSEL, WPARAM(sel), 0);
    if (!(pd->Flags & PD_SHOWHELP)) ShowWindow(GetDlgItem(h, psh15), SW_HIDE);
    // The hook runs after the controls are filled, so it can change them. It gets the caller's
    // PRINTDLG in place of the internal pointer.
    return hook ? BOOL(pd->lpfnSetupHook(h, m, w, LPARAM(pd))) : TRUE;
  }
  // After initialisation the hook sees each message first, and a nonzero result stops the handling
  // here.
  if (hook && pd->lpfnSetupHook(h, m, w, l)) return TRUE;
  if (m == WM_DESTROY) {
    Open().erase(h);
    return FALSE;
  }
  if (m != WM_COMMAND) return FALSE;
  // The whole of w is compared with the control ids, so this relies on WM_COMMAND carrying nothing
  // but the id there.
  switch (w) {
    case IDOK: {
      bool specific = IsDlgButtonChecked(h, rad4) != 0;
      int at = int(SendDlgItemMessage(h, cmb1, CB_GETCURSEL, 0, 0));
      // Starting from the current device means that a list with no selection keeps the printer
      // unchanged.
      print::Device chosen = c->device;
      if (!specific) {
        print::DefaultDevice(chosen);
      } else if (at >= 0 && size_t(at) < c->all.size()) {
        chosen = c->all[size_t(at)];
      }
      // A different printer gets its own default DEVMODE, while the same printer keeps the
      // settings it had. This must come before the orientation and paper are stored, or the
      // defaults would overwrite them.
      if (chosen.name != c->device.name) print::DefaultDevMode(chosen.name.c_str(), c->dm);
      c->device = chosen;
      c->isDefault = !specific;
      // dmFields marks which DEVMODE members hold valid values, so the bits are set along with the
      // members.
      c->dm.dmFields |= DM_ORIENTATION | DM_PAPERSIZE;
      c->dm.dmOrientation = IsDlgButtonChecked(h, rad2) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
      int paper = int(SendDlgItemMessage(h, cmb2, CB_GETCURSEL, 0, 0));
      if (paper >= 0 && size_t(paper) < std::size(kPapers)) c->dm.dmPaperSize = kPapers[paper].id;
      EndDialog(h, IDOK);
      return TRUE;
    }
    case IDCANCEL:
      EndDialog(h, IDCANCEL);
      return TRUE;
    case psh15:
      // Help is passed to the owner as the registered HELPMSGSTRING message; without an owner the
      // button does nothing.
      if (pd->hwndOwner) SendMessage(pd->hwndOwner, c->helpMsg, WPARAM(h), LPARAM(pd));
      return TRUE;
    default:
      return FALSE;
  }
}

// Runs Print Setup, either as the only dialog or on top of the Print dialog. When the caller
// supplies a template handle, it travels in the argument that otherwise holds the instance.
int RunSetup(HWND owner, PrintChoice* c) {
  PRINTDLG* pd = c->pd;
  bool byHandle = (pd->Flags & PD_ENABLESETUPTEMPLATEHANDLE) != 0;
  return Run(owner, SetupTemplate(), (pd->Flags & PD_ENABLESETUPTEMPLATE) != 0, byHandle,
             byHandle ? HINSTANCE(pd->hSetupTemplate) : pd->hInstance, pd->lpSetupTemplateName, SetupProc, LPARAM(c));
}

// Dialog procedure for Print. Page range, copies and flags go straight into the caller's PRINTDLG
// on OK. Print Setup may change the PrintChoice while this dialog is open, but a later Cancel here
// makes RunPrintDialog return before that reaches the caller's blocks.
BOOL CALLBACK PrintProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  PrintChoice* c = nullptr;
  if (m == WM_INITDIALOG) {
    c = reinterpret_cast<PrintChoice*>(l);
    Open()[h] = c;
  } else if (auto it = Open().find(h); it != Open().end()) {
    c = it->second;
  }
  if (!c) return FALSE;
  PRINTDLG* pd = c->pd;
  bool hook = (pd->Flags & PD_ENABLEPRINTHOOK) && pd->lpfnPrintHook;
  if (m == WM_INITDIALOG) {
    Fill(h, c);
    // If both flags are set, PD_PAGENUMS wins over PD_SELECTION; with neither, All is checked.
    int range = (pd->Flags & PD_PAGENUMS) ? rad3 : (pd->Flags & PD_SELECTION) ? rad2 : rad1;
    CheckRadioButton(h, rad1, rad3, range);
    if (pd->Flags & PD_NOSELECTION) EnableWindow(GetDlgItem(h, rad2), FALSE);
    if (pd->Flags & PD_NOPAGENUMS)
      for (int id : {rad3, edt1, edt2, stc2, stc3}) EnableWindow(GetDlgItem(h, id), FALSE);
    SetDlgItemInt(h, edt1, pd->nFromPage, FALSE);
    SetDlgItemInt(h, edt2, pd->nToPage, FALSE);
    // A zero count is shown as 1, since OK refuses anything below 1.
    SetDlgItemInt(h, edt3, pd->nCopies ? pd->nCopies : 1, FALSE);
    SendDlgItemMessage(h, cmb1, CB_ADDSTRING, 0, LPARAM("300 dpi"));
    SendDlgItemMessage(h, cmb1, CB_SETCURSEL, 0, 0);
    CheckDlgButton(h, chx1, (pd->Flags & PD_PRINTTOFILE) ? 1 : 0);
    CheckDlgButton(h, chx2, (pd->Flags & PD_COLLATE) ? 1 : 0);
    if (pd->Flags & PD_DISABLEPRINTTOFILE) EnableWindow(GetDlgItem(h, chx1), FALSE);
    if (pd->Flags & PD_HIDEPRINTTOFILE) ShowWindow(GetDlgItem(h, chx1), SW_HIDE);
    if (!(pd->Flags & PD_SHOWHELP)) ShowWindow(GetDlgItem(h, psh15), SW_HIDE);
    return hook ? BOOL(pd->lpfnPrintHook(h, m, w, LPARAM(pd))) : TRUE;
  }
  if (hook && pd->lpfnPrintHook(h, m, w, l)) return TRUE;
  if (m == WM_DESTROY) {
    Open().erase(h);
    return FALSE;
  }
  if (m != WM_COMMAND) return FALSE;
  switch (w) {
    case IDOK: {
      BOOL ok = FALSE;
      UINT copies = GetDlgItemInt(h, edt3, &ok, FALSE);
      // ok is FALSE when the text is not a number, an empty box included. Returning without
      // EndDialog keeps the dialog open for a correction.
      if (!ok || copies < 1 || copies > 999) {
        MessageBox(h, "The Copies value must be between 1 and 999.", "Print", MB_OK | MB_ICONEXCLAMATION);
        return TRUE;
      }
      // Unless Pages is checked, the caller's page numbers are written back unchanged.
      UINT from = pd->nFromPage, to = pd->nToPage;
      if (IsDlgButtonChecked(h, rad3)) {
        BOOL okFrom = FALSE, okTo = FALSE;
        from = GetDlgItemInt(h, edt1, &okFrom, FALSE);
        to = GetDlgItemInt(h, edt2, &okTo, FALSE);
        // An unreadable To box means a single page: From 5 with To left empty gives 5 to 5.
        if (!okTo) to = from;
        bool inRange =
            okFrom && from >= pd->nMinPage && from <= pd->nMaxPage && to >= pd->nMinPage && to <= pd->nMaxPage;
        // With limits 1 and 10, the range 3 to 12 fails the limits, while 7 to 3 passes them and
        // is caught by the order test.
        if (!inRange || from > to) {
          char text[128];
          std::snprintf(text, sizeof text, "This value is not within the page range.\nType a number between %u and %u.",
                        unsigned(pd->nMinPage), unsigned(pd->nMaxPage));
          MessageBox(h, text, "Print", MB_OK | MB_ICONEXCLAMATION);
          return TRUE;
        }
      }
      // All checks are done by now, so a refused OK leaves the PRINTDLG untouched. These four bits
      // are cleared first so that they report the controls and not what the caller passed in; the
      // other flags survive.
      pd->Flags &= ~(PD_SELECTION | PD_PAGENUMS | PD_PRINTTOFILE | PD_COLLATE);
      if (IsDlgButtonChecked(h, rad2)) pd->Flags |= PD_SELECTION;
      if (IsDlgButtonChecked(h, rad3)) pd->Flags |= PD_PAGENUMS;
      if (IsDlgButtonChecked(h, chx1)) pd->Flags |= PD_PRINTTOFILE;
      if (IsDlgButtonChecked(h, chx2)) pd->Flags |= PD_COLLATE;
      pd->nFromPage = from;
      pd->nToPage = to;
      pd->nCopies = copies;
      // The count is also put in the DEVMODE that RunPrintDialog returns and uses to create the
      // device context.
      c->dm.dmCopies = int16_t(copies);
      EndDialog(h, IDOK);
      return TRUE;
    }
    case IDCANCEL:
      EndDialog(h, IDCANCEL);
      return TRUE;
    case psh1:
      // Print Setup alters the choice only on OK, so the printer line needs no refresh otherwise.
      if (RunSetup(h, c) == IDOK) Fill(h, c);
      return TRUE;
    case psh15:
      if (pd->hwndOwner) SendMessage(pd->hwndOwner, c->helpMsg, WPARAM(h), LPARAM(pd));
      return TRUE;
    default:
      return FALSE;
  }
}

// What the caller's blocks name, checked against WIN.INI.
bool StartFrom(PRINTDLG* pd, PrintChoice& c) {
  c.all = print::Devices();
  print::Device def;
  bool haveDefault = print::DefaultDevice(def);
  if (pd->hDevNames) {
    auto* p = static_cast<const char*>(GlobalLock(pd->hDevNames));
    if (!p) {
      SetError(CDERR_MEMLOCKFAILURE);
      return false;
    }
    DEVNAMES dn;
    std::memcpy(&dn, p, sizeof dn);
    DWORD size = GlobalSize(pd->hDevNames);
    // Offsets come from the caller's block, so reads are bounded by its size. In a 40-byte block,
    // offset 30 reads at most 10 bytes, and offset 40 or more gives an empty string.
    auto str = [&](UINT off) {
      return off < size ? std::string(p + off, strnlen(p + off, size - off)) : std::string();
    };
    // Only the device name is taken from the block. Driver and port come from the matching
    // installed printer.
    std::string device = str(dn.wDeviceOffset);
    GlobalUnlock(pd->hDevNames);
    bool found = false;
    for (const print::Device& d : c.all)
      if (strcasecmp(d.name.c_str(), device.c_str()) == 0) {
        c.device = d;
        found = true;
      }
    if (!found) {
      SetError(PDERR_PRINTERNOTFOUND);
      return false;
    }
    // Compared with the present default printer; the wDefault flag in the caller's block is not
    // consulted.
    c.isDefault = haveDefault && strcasecmp(def.name.c_str(), device.c_str()) == 0;
  } else {
    if (!haveDefault) {
      SetError(c.all.empty() ? PDERR_NODEVICES : PDERR_NODEFAULTPRN);
      return false;
    }
    c.device = def;
    c.isDefault = true;
  }
  // The printer's defaults stand unless the caller passed a DEVMODE, which then replaces them
  // whole.
  print::DefaultDevMode(c.device.name.c_str(), c.dm);
  if (pd->hDevMode) {
    const void* p = GlobalLock(pd->hDevMode);
    if (!p) {
      SetError(CDERR_MEMLOCKFAILURE);
      return false;
    }
    DEVMODE given;
    std::memcpy(&given, p, std::min<size_t>(sizeof given, GlobalSize(pd->hDevMode)));
    GlobalUnlock(pd->hDevMode);
    // Both blocks must name the same printer. Case is ignored, and the comparison stops at the
    // size of the dmDeviceName array.
    if (strncasecmp(given.dmDeviceName, c.device.name.c_str(), CCHDEVICENAME) != 0) {
      SetError(PDERR_DNDMMISMATCH);
      return false;
    }
    c.dm = given;
  }
  return true;
}

}  // namespace

// Checks the request, works out the starting printer, runs one of the two dialogs and then hands
// the result back through the PRINTDLG. Nothing is shown if the checks or StartFrom fail.
BOOL RunPrintDialog(PRINTDLG* pd) {
  // Clearing the old error first lets a caller tell a cancel, which sets none here, from a
  // failure.
  SetError(0);
  if (!pd) {
    SetError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (pd->lStructSize != sizeof(PRINTDLG)) {
    SetError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (((pd->Flags & PD_ENABLEPRINTHOOK) && !pd->lpfnPrintHook) ||
      ((pd->Flags & PD_ENABLESETUPHOOK) && !pd->lpfnSetupHook)) {
    SetError(CDERR_NOHOOK);
    return FALSE;
  }
  // PD_RETURNDEFAULT asks for fresh blocks, so both handles must be null on entry. StartFrom then
  // always takes the default printer, and no dialog is run.
  if ((pd->Flags & PD_RETURNDEFAULT) && (pd->hDevMode || pd->hDevNames)) {
    SetError(PDERR_RETDEFFAILURE);
    return FALSE;
  }
  PrintChoice c;
  c.pd = pd;
  c.helpMsg = RegisterWindowMessage(HELPMSGSTRING);
  if (!StartFrom(pd, c)) return FALSE;
  if (!(pd->Flags & PD_RETURNDEFAULT)) {
    int r;
    if (pd->Flags & PD_PRINTSETUP) {
      r = RunSetup(pd->hwndOwner, &c);
    } else {
      bool byHandle = (pd->Flags & PD_ENABLEPRINTTEMPLATEHANDLE) != 0;
      r = Run(pd->hwndOwner, PrintTemplate(), (pd->Flags & PD_ENABLEPRINTTEMPLATE) != 0, byHandle,
              byHandle ? HINSTANCE(pd->hPrintTemplate) : pd->hInstance, pd->lpPrintTemplateName, PrintProc, LPARAM(&c));
    }
    if (r != IDOK) return FALSE;
  }
  HGLOBAL dm = Store(pd->hDevMode, &c.dm, sizeof c.dm);
  if (pd->hDevNames) GlobalFree(pd->hDevNames);
  HGLOBAL dn = NewDevNames(c.device, c.isDefault);
  if (!dm || !dn) {
    SetError(CDERR_MEMALLOCFAILURE);
    return FALSE;
  }
  // Both blocks now belong to the caller, who has to free them.
  pd->hDevMode = dm;
  pd->hDevNames = dn;
  // PD_RETURNDC wins if both flags are set. The handles stored above stay in the PRINTDLG even
  // when creating the context fails.
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
    pd->hDC = (pd->Flags & PD_RETURNDC)
                  ? CreateDC(c.device.driver.c_str(), c.device.name.c_str(), c.device.port.c_str(), &c.dm)
                  : CreateIC(c.device.driver.c_str(), c.device.name.c_str(), c.device.port.c_str(), &c.dm);
    if (!pd->hDC) {
      SetError(PDERR_CREATEICFAILURE);
      return FALSE;
    }
  }
  return TRUE;
}

}  // namespace platform::commdlg

extern "C" WINAPI_EXPORT BOOL WINAPI PrintDlg(PRINTDLG FAR* lppd) { return platform::commdlg::RunPrintDialog(lppd); }
