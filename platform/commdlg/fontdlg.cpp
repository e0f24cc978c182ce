// ChooseFont: the Font dialog over the faces of the screen, the printer or both.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "commdlg/commdlg_internal.h"

namespace platform::commdlg {
namespace {

// Runs the Font dialog: it gathers the faces of the screen, the printer or both, lets the user
// combine face, style and size, and returns the choice as a LOGFONT. RunFontDialog checks the
// caller's record and blocks in Run with the state on its stack; FontProc finds the state by
// window handle. Init fills the lists through FillFaces and preselects from the record. Later
// clicks go through SelectFace and SelectStyle, and Read turns the controls back into a LOGFONT
// for OK or for a program that asks. Items of the face list carry indexes into the faces vector,
// so it must keep its order once filled.
struct Face {
  std::string name;
  int type = 0;  // *_FONTTYPE bits of the enumeration
  bool fixed = false;
  BYTE charset = ANSI_CHARSET;
  std::vector<int> sizes;  // points of a raster face; empty: scalable
  bool printer = false, screen = false;
};

struct FontDlg {
  CHOOSEFONT* cf = nullptr;
  std::vector<Face> faces;
  // Index into faces, or -1 until a face has been selected.
  int face = -1;
  UINT helpMsg = 0;
};

// The entries point to state on RunFontDialog's stack and are removed at WM_DESTROY.
std::map<HWND, FontDlg*>& Open() {
  static std::map<HWND, FontDlg*> m;
  return m;
}

// The index is a pair of bits, 1 for italic and 2 for bold, so 3 is "Bold Italic". Init, Read and
// the OK branch all depend on this order.
const char* kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
// Point sizes offered for a face that has no size list of its own.
const int kScalable[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
struct Colour {
  COLORREF rgb;
  const char* name;
};
// The combo box is filled in this order and does not sort, so its selection is directly an index
// into this table.
const Colour kColours[] = {{RGB(0, 0, 0), "Black"},      {RGB(128, 0, 0), "Maroon"},    {RGB(0, 128, 0), "Green"},
                           {RGB(128, 128, 0), "Olive"},  {RGB(0, 0, 128), "Navy"},      {RGB(128, 0, 128), "Purple"},
                           {RGB(0, 128, 128), "Teal"},   {RGB(128, 128, 128), "Gray"},  {RGB(192, 192, 192), "Silver"},
                           {RGB(255, 0, 0), "Red"},      {RGB(0, 255, 0), "Lime"},      {RGB(255, 255, 0), "Yellow"},
                           {RGB(0, 0, 255), "Blue"},     {RGB(255, 0, 255), "Fuchsia"}, {RGB(0, 255, 255), "Aqua"},
                           {RGB(255, 255, 255), "White"}};

dlg::Template FontTemplate() {
  dlg::Template t;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
  t.x = 13;
  t.y = 54;
  t.cx = 264;
  t.cy = 154;
  t.caption = "Font";
  t.pointSize = 8;
  t.face = "Helv";
  // The face list adds sorting for itself. The style list must keep the order of kStyles, and
  // sizes sorted as text would put "10" before "8".
  const DWORD list = LBS_NOTIFY | LBS_HASSTRINGS | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
  t.items = {
      Control("STATIC", stc1, SS_LEFT, 6, 3, 40, 9, "&Font:"),
      Control("EDIT", edt1, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 6, 13, 94, 12),
      Control("LISTBOX", lst1, list | LBS_SORT, 6, 26, 94, 42),
      Control("STATIC", stc2, SS_LEFT, 108, 3, 44, 9, "Font St&yle:"),
      Control("EDIT", edt2, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP, 108, 13, 64, 12),
      Control("LISTBOX", lst2, list, 108, 26, 64, 42),
      Control("STATIC", stc3, SS_LEFT, 179, 3, 30, 9, "&Size:"),
      Control("EDIT", edt3, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 179, 13, 32, 12),
      Control("LISTBOX", lst3, list, 179, 26, 32, 42),
      Control("BUTTON", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 218, 6, 40, 14, "OK"),
      Control("BUTTON", IDCANCEL, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 218, 23, 40, 14, "Cancel"),
      Control("BUTTON", psh3, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 218, 40, 40, 14, "&Apply"),
      Control("BUTTON", pshHelp, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 218, 57, 40, 14, "&Help"),
      Control("BUTTON", grp1, BS_GROUPBOX, 6, 72, 84, 34, "Effects"),
      Control("BUTTON", chx1, BS_AUTOCHECKBOX | WS_TABSTOP, 10, 82, 49, 10, "Stri&keout"),
      Control("BUTTON", chx2, BS_AUTOCHECKBOX | WS_TABSTOP, 10, 94, 51, 10, "&Underline"),
      Control("STATIC", stc4, SS_LEFT, 6, 110, 30, 9, "&Color:"),
      Control("COMBOBOX", cmb4, CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_BORDER | WS_TABSTOP, 6, 120, 84, 100),
      Control("BUTTON", grp2, BS_GROUPBOX, 98, 72, 160, 49, "Sample"),
      Control("STATIC", stc5, SS_CENTER | SS_NOPREFIX, 104, 88, 149, 20, "AaBbYyZz"),
      Control("STATIC", stc6, SS_LEFT | SS_NOPREFIX, 98, 124, 160, 27),
  };
  return t;
}

int CALLBACK Collect(const LOGFONT* lf, const TEXTMETRIC*, int type, LPARAM lp) {
  auto* out = reinterpret_cast<std::vector<Face>*>(lp);
  Face f;
  f.name = lf->lfFaceName;
  f.type = type;
  // The low two bits of lfPitchAndFamily hold the pitch; the rest is the family.
  f.fixed = (lf->lfPitchAndFamily & 3) == FIXED_PITCH;
  f.charset = lf->lfCharSet;
  out->push_back(f);
  // A nonzero result keeps the enumeration going.
  return 1;
}

// The faces of a device; raster faces list the sizes EnumFonts gives.
std::vector<Face> FacesOf(HDC dc) {
  std::vector<Face> v;
  if (!dc) return v;
  // Without a face name this gives one entry per family; the sizes of the faces that are not
  // TrueType need the second enumeration below.
  EnumFontFamilies(dc, nullptr, Collect, LPARAM(&v));
  for (Face& f : v) {
    // sizes stays empty, which marks the face as scalable.
    if (f.type & TRUETYPE_FONTTYPE) continue;
    std::vector<Face> sizes;
    EnumFonts(
        dc, f.name.c_str(),
        [](const LOGFONT* lf, const TEXTMETRIC* tm, int, LPARAM lp) -> int {
          auto* s = reinterpret_cast<std::vector<Face>*>(lp);
          Face one;
          // Cell height less internal leading is the character height, the measure that point
          // sizes refer to.
          one.sizes.push_back(tm ? tm->tmHeight - tm->tmInternalLeading : std::abs(lf->lfHeight));
          s->push_back(one);
          return 1;
        },
        LPARAM(&sizes));
    int lp = GetDeviceCaps(dc, LOGPIXELSY);
    for (const Face& s : sizes) {
      // Pixels become points: a cell of 16 with leading 3 is 13 pixels, and at 96 dots per inch 13
      // * 72 / 96 is 9.75, rounded to 10. Different heights can round to the same size, so repeats
      // are dropped.
      int pt = MulDiv(s.sizes[0], 72, lp ? lp : 96);
      if (pt > 0 && std::find(f.sizes.begin(), f.sizes.end(), pt) == f.sizes.end()) f.sizes.push_back(pt);
    }
    std::sort(f.sizes.begin(), f.sizes.end());
  }
  return v;
}

void FillFaces(HWND h, FontDlg* d) {
  CHOOSEFONT* cf = d->cf;
  std::vector<Face> all;
  if (cf->Flags & CF_SCREENFONTS) {
    HDC screen = GetDC(0);
    for (Face f : FacesOf(screen)) {
      f.screen = true;
      all.push_back(f);
    }
    ReleaseDC(0, screen);
  }
  if ((cf->Flags & CF_PRINTERFONTS) && cf->hDC) {
    for (Face f : FacesOf(cf->hDC)) {
      // A printer face with the name of a screen face is merged into it. The screen's type, pitch
      // and sizes are kept, and only the printer mark is added.
      auto it = std::find_if(all.begin(), all.end(), [&](const Face& a) { return a.name == f.name; });
      if (it != all.end()) {
        it->printer = true;
      } else {
        f.printer = true;
        all.push_back(f);
      }
    }
  }
  for (const Face& f : all) {
    bool scalable = f.sizes.empty();
    if ((cf->Flags & CF_TTONLY) && !(f.type & TRUETYPE_FONTTYPE)) continue;
    if ((cf->Flags & CF_SCALABLEONLY) && !scalable) continue;
    if ((cf->Flags & CF_FIXEDPITCHONLY) && !f.fixed) continue;
    if ((cf->Flags & CF_ANSIONLY) && f.charset != ANSI_CHARSET) continue;
    // Wants faces that both devices have, so it can be tested only after the two lists have been
    // merged.
    if ((cf->Flags & CF_WYSIWYG) && !(f.screen && f.printer)) continue;
    d->faces.push_back(f);
  }
  std::sort(d->faces.begin(), d->faces.end(), [](const Face& a, const Face& b) { return a.name < b.name; });
  for (size_t i = 0; i < d->faces.size(); ++i) {
    int at = int(SendDlgItemMessage(h, lst1, LB_ADDSTRING, 0, LPARAM(d->faces[i].name.c_str())));
    // The list box sorts by its own rules, which may not match the order of the vector, so each
    // line carries its index instead of relying on its position.
    SendDlgItemMessage(h, lst1, LB_SETITEMDATA, WPARAM(at), LPARAM(i));
  }
}

// With CF_LIMITSIZE both ends of the range are allowed; otherwise any size from 1 to 999 is.
bool SizeAllowed(const CHOOSEFONT* cf, int pt) {
  if (!(cf->Flags & CF_LIMITSIZE)) return pt > 0 && pt < 1000;
  return pt >= cf->nSizeMin && pt <= cf->nSizeMax;
}

void FillSizes(HWND h, FontDlg* d) {
  SendDlgItemMessage(h, lst3, LB_RESETCONTENT, 0, 0);
  if (d->face < 0) return;
  const Face& f = d->faces[size_t(d->face)];
  std::vector<int> sizes = f.sizes.empty() ? std::vector<int>(std::begin(kScalable), std::end(kScalable)) : f.sizes;
  for (int pt : sizes) {
    if (!SizeAllowed(d->cf, pt)) continue;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%d", pt);
    SendDlgItemMessage(h, lst3, LB_ADDSTRING, 0, LPARAM(buf));
  }
  // The first case that fits wins. The last one is an empty text, which clears the note left by
  // the face before.
  const char* kind = (f.type & TRUETYPE_FONTTYPE)
                         ? "This is a TrueType font. The same font will be used on both your printer and your screen."
                     : f.printer && !f.screen
                         ? "This is a printer font. The closest matching font will be used on your screen."
                     : f.screen && !f.printer && (d->cf->Flags & CF_PRINTERFONTS)
                         ? "This is a screen font. The closest matching font will be used on your printer."
                         : "";
  SetDlgItemText(h, stc6, kind);
}

// An unknown name changes nothing, so the earlier face stays selected. Setting the selection by
// message sends no LBN_SELCHANGE, so this does not call itself again through FontProc.
void SelectFace(HWND h, FontDlg* d, const std::string& name) {
  int at = int(SendDlgItemMessage(h, lst1, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name.c_str())));
  if (at < 0) return;
  SendDlgItemMessage(h, lst1, LB_SETCURSEL, WPARAM(at), 0);
  d->face = int(SendDlgItemMessage(h, lst1, LB_GETITEMDATA, WPARAM(at), 0));
  // Puts the list's own spelling in the edit box, since the search ignores case.
  SetDlgItemText(h, edt1, d->faces[size_t(d->face)].name.c_str());
  FillSizes(h, d);
}

// style must be 0 to 3, as it indexes kStyles directly.
void SelectStyle(HWND h, int style) {
  SendDlgItemMessage(h, lst2, LB_SETCURSEL, WPARAM(style), 0);
  SetDlgItemText(h, edt2, kStyles[style]);
}

void Init(HWND h, FontDlg* d) {
  CHOOSEFONT* cf = d->cf;
  FillFaces(h, d);
  for (const char* s : kStyles) SendDlgItemMessage(h, lst2, LB_ADDSTRING, 0, LPARAM(s));
  for (const Colour& c : kColours) SendDlgItemMessage(h, cmb4, CB_ADDSTRING, 0, LPARAM(c.name));
  // A colour that is not in the table shows as entry 0, Black.
  int colour = 0;
  for (size_t i = 0; i < std::size(kColours); ++i)
    if (kColours[i].rgb == (cf->rgbColors & 0xFFFFFF)) colour = int(i);
  SendDlgItemMessage(h, cmb4, CB_SETCURSEL, WPARAM(colour), 0);
  // Hidden controls keep working, which is why the OK branch tests CF_EFFECTS again before it
  // returns a colour.
  if (!(cf->Flags & CF_EFFECTS))
    for (int id : {grp1, chx1, chx2, stc4, cmb4}) ShowWindow(GetDlgItem(h, id), SW_HIDE);
  if (!(cf->Flags & CF_APPLY)) ShowWindow(GetDlgItem(h, psh3), SW_HIDE);
  if (!(cf->Flags & CF_SHOWHELP)) ShowWindow(GetDlgItem(h, pshHelp), SW_HIDE);
  std::string face = "Arial";
  int style = 0, pt = 10;
  if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) && cf->lpLogFont) {
    const LOGFONT& lf = *cf->lpLogFont;
    face = lf.lfFaceName;
    // Any weight from FW_BOLD up counts as bold: weight 800 with italic gives 2 + 1 = 3, "Bold
    // Italic".
    style = (lf.lfWeight >= FW_BOLD ? 2 : 0) + (lf.lfItalic ? 1 : 0);
    HDC dc = cf->hDC && (cf->Flags & CF_PRINTERFONTS) && !(cf->Flags & CF_SCREENFONTS) ? cf->hDC : GetDC(0);
    int lp = GetDeviceCaps(dc, LOGPIXELSY);
    // The caller's device context is not ours to release; the one from GetDC is.
    if (dc != cf->hDC) ReleaseDC(0, dc);
    // A height of 0 keeps the default of 10 points. A height of -13 at 96 dots per inch also comes
    // out as 10, the reverse of the conversion in Read.
    if (lf.lfHeight) pt = MulDiv(std::abs(lf.lfHeight), 72, lp ? lp : 96);
    CheckDlgButton(h, chx1, lf.lfStrikeOut ? 1 : 0);
    CheckDlgButton(h, chx2, lf.lfUnderline ? 1 : 0);
  }
  // A style name that matches replaces the style taken from the LOGFONT; one that does not match
  // leaves it alone.
  if ((cf->Flags & CF_USESTYLE) && cf->lpszStyle)
    for (int i = 0; i < 4; ++i)
      if (strcasecmp(cf->lpszStyle, kStyles[i]) == 0) style = i;
  SelectFace(h, d, face);
  // Falls back to the first face when the wanted one is not in the list, perhaps because a flag
  // filtered it out.
  if (d->face < 0 && !d->faces.empty()) SelectFace(h, d, d->faces[0].name);
  SelectStyle(h, style);
  SetDlgItemInt(h, edt3, UINT(pt), FALSE);
}

// The choice as a LOGFONT; false (and a message) when the size is refused.
bool Read(HWND h, FontDlg* d, LOGFONT& lf, int& pt, int& style) {
  CHOOSEFONT* cf = d->cf;
  BOOL ok = FALSE;
  pt = int(GetDlgItemInt(h, edt3, &ok, FALSE));
  // ok is FALSE when the text is not a whole number. The check comes before lf is touched, so a
  // refused size leaves it as it was.
  if (!ok || !SizeAllowed(cf, pt)) {
    char text[96];
    if (cf->Flags & CF_LIMITSIZE)
      std::snprintf(text, sizeof text, "Size must be between %d and %d points.", cf->nSizeMin, cf->nSizeMax);
    else
      std::snprintf(text, sizeof text, "Size must be a number.");
    MessageBox(h, text, "Font", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  char name[LF_FACESIZE];
  GetDlgItemText(h, edt1, name, sizeof name);
  int at = int(SendDlgItemMessage(h, lst1, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name)));
  // Without CF_FORCEFONTEXIST a typed name that is not in the list is accepted; it then gets the
  // ANSI character set and variable pitch below.
  if (at < 0 && (cf->Flags & CF_FORCEFONTEXIST)) {
    MessageBox(h, "There is no font with that name.\nChoose a font from the list of fonts.", "Font",
               MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  style = int(SendDlgItemMessage(h, lst2, LB_GETCURSEL, 0, 0));
  if (style < 0) style = 0;
  HDC dc = (cf->Flags & CF_PRINTERFONTS) && cf->hDC ? cf->hDC : GetDC(0);
  int lp = GetDeviceCaps(dc, LOGPIXELSY);
  if (dc != cf->hDC) ReleaseDC(0, dc);
  // Clears the fields not set below, and supplies the terminator that strncpy leaves out when the
  // name fills its limit.
  std::memset(&lf, 0, sizeof lf);
  // A negative height asks for character height rather than cell height: 10 points at 96 dots per
  // inch is 13.33, stored as -13.
  lf.lfHeight = int16_t(-MulDiv(pt, lp ? lp : 96, 72));
  lf.lfWeight = (style & 2) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (style & 1) ? 1 : 0;
  lf.lfUnderline = IsDlgButtonChecked(h, chx2) ? 1 : 0;
  lf.lfStrikeOut = IsDlgButtonChecked(h, chx1) ? 1 : 0;
  const Face* f = at >= 0 ? &d->faces[size_t(SendDlgItemMessage(h, lst1, LB_GETITEMDATA, WPARAM(at), 0))] : nullptr;
  lf.lfCharSet = f ? f->charset : ANSI_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = BYTE(f && f->fixed ? FIXED_PITCH : VARIABLE_PITCH);
  std::strncpy(lf.lfFaceName, name, LF_FACESIZE - 1);
  return true;
}

BOOL CALLBACK FontProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  FontDlg* d = nullptr;
  if (m == WM_INITDIALOG) {
    d = reinterpret_cast<FontDlg*>(l);
    Open()[h] = d;
  } else if (auto it = Open().find(h); it != Open().end()) {
    d = it->second;
  }
  // Messages sent before WM_INITDIALOG have no state and get the default handling.
  if (!d) return FALSE;
  CHOOSEFONT* cf = d->cf;
  bool hook = (cf->Flags & CF_ENABLEHOOK) && cf->lpfnHook;
  if (m == WM_INITDIALOG) {
    Init(h, d);
    // Init has finished by now, so the hook sees filled controls, and it gets the record instead
    // of the state pointer.
    return hook ? BOOL(cf->lpfnHook(h, m, w, LPARAM(cf))) : TRUE;
  }
  // A nonzero answer from the hook ends the handling of the message here.
  if (hook && cf->lpfnHook(h, m, w, l)) return TRUE;
  switch (m) {
    case WM_DESTROY:
      Open().erase(h);
      return FALSE;
    case WM_CHOOSEFONT_GETLOGFONT: {
      LOGFONT lf;
      int pt, style;
      // Read fills a local LOGFONT, so the sender's structure is not changed when the choice is
      // refused. A refusal also shows its message box.
      if (!l || !Read(h, d, lf, pt, style)) return FALSE;
      *reinterpret_cast<LOGFONT*>(l) = lf;
      return TRUE;
    }
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  WORD code = HIWORD(l);
  switch (w) {
    case lst1:
      if (code == LBN_SELCHANGE) {
        char buf[LF_FACESIZE];
        int at = int(SendDlgItemMessage(h, lst1, LB_GETCURSEL, 0, 0));
        if (at >= 0 && SendDlgItemMessage(h, lst1, LB_GETTEXT, WPARAM(at), LPARAM(buf)) > 0) SelectFace(h, d, buf);
      }
      return TRUE;
    case lst2:
      // No selection gives -1, which is raised to 0, Regular, to stay inside kStyles.
      if (code == LBN_SELCHANGE) SelectStyle(h, std::max(0, int(SendDlgItemMessage(h, lst2, LB_GETCURSEL, 0, 0))));
      return TRUE;
    case lst3:
      if (code == LBN_SELCHANGE) {
        char buf[8];
        int at = int(SendDlgItemMessage(h, lst3, LB_GETCURSEL, 0, 0));
        if (at >= 0 && SendDlgItemMessage(h, lst3, LB_GETTEXT, WPARAM(at), LPARAM(buf)) > 0)
          SetDlgItemText(h, edt3, buf);
      }
      return TRUE;
    case IDOK: {
      LOGFONT lf;
      int pt, style;
      // Read has already told the user what is wrong, and the dialog stays open.
      if (!Read(h, d, lf, pt, style)) return TRUE;
      if (cf->lpLogFont) *cf->lpLogFont = lf;
      // iPointSize is in tenths of a point, so 10 points is stored as 100.
      cf->iPointSize = pt * 10;
      int colour = int(SendDlgItemMessage(h, cmb4, CB_GETCURSEL, 0, 0));
      if ((cf->Flags & CF_EFFECTS) && colour >= 0 && size_t(colour) < std::size(kColours))
        cf->rgbColors = kColours[colour].rgb;
      if ((cf->Flags & CF_USESTYLE) && cf->lpszStyle) std::strcpy(cf->lpszStyle, kStyles[style]);
      // The face is looked up again by name because the user may have typed it, in which case
      // d->face can still be an earlier choice.
      int at = int(SendDlgItemMessage(h, lst1, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(lf.lfFaceName)));
      UINT type = (style & 2) ? BOLD_FONTTYPE : 0;
      if (style & 1) type |= ITALIC_FONTTYPE;
      // Regular is reported only when neither the bold nor the italic bit is set.
      if (!(style & 3)) type |= REGULAR_FONTTYPE;
      // A face that is not in the list returns the style bits alone, as nothing is known about its
      // device or type.
      if (at >= 0) {
        const Face& f = d->faces[size_t(SendDlgItemMessage(h, lst1, LB_GETITEMDATA, WPARAM(at), 0))];
        if (f.printer) type |= PRINTER_FONTTYPE;
        if (f.screen) type |= SCREEN_FONTTYPE;
        type |= UINT(f.type & (TRUETYPE_FONTTYPE | DEVICE_FONTTYPE | RASTER_FONTTYPE));
      }
      cf->nFontType = type;
      EndDialog(h, IDOK);
      return TRUE;
    }
    case IDCANCEL:
      EndDialog(h, IDCANCEL);
      return TRUE;
    case pshHelp:
      if (cf->hwndOwner) SendMessage(cf->hwndOwner, d->helpMsg, WPARAM(h), LPARAM(cf));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

BOOL RunFontDialog(CHOOSEFONT* cf) {
  SetError(0);
  if (!cf) {
    SetError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (cf->lStructSize != sizeof(CHOOSEFONT)) {
    SetError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if ((cf->Flags & CF_ENABLEHOOK) && !cf->lpfnHook) {
    SetError(CDERR_NOHOOK);
    return FALSE;
  }
  // Fails when neither screen nor printer fonts are asked for, or when printer fonts alone are
  // wanted without a device context. With both asked for and no context, FillFaces lists just the
  // screen faces.
  if (!(cf->Flags & CF_BOTH) || ((cf->Flags & CF_BOTH) == CF_PRINTERFONTS && !cf->hDC)) {
    SetError(CFERR_NOFONTS);
    return FALSE;
  }
  // May live on the stack, since the modal dialog ends before Run returns.
  FontDlg d;
  d.cf = cf;
  d.helpMsg = RegisterWindowMessage(HELPMSGSTRING);
  int r = Run(cf->hwndOwner, FontTemplate(), (cf->Flags & CF_ENABLETEMPLATE) != 0,
              (cf->Flags & CF_ENABLETEMPLATEHANDLE) != 0, cf->hInstance, cf->lpTemplateName, FontProc, LPARAM(&d));
  // Cancel and a failed start both give FALSE; after Cancel the error code is still the 0 set on
  // entry.
  return r == IDOK ? TRUE : FALSE;
}

}  // namespace platform::commdlg

extern "C" WINAPI_EXPORT BOOL WINAPI ChooseFont(CHOOSEFONT FAR* lpcf) { return platform::commdlg::RunFontDialog(lpcf); }
