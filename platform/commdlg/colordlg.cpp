// ChooseColor: the Color dialog, its 48 basic and 16 custom colours, and the
// red, green and blue fields of "Define Custom Colors".
#include <cstring>
#include <map>

#include "commdlg/commdlg_internal.h"

namespace platform::commdlg {
namespace {

// The state of one running dialog. It lives on RunColorDialog's stack and holds working copies of
// the colours, so a cancelled dialog leaves the caller's structure and custom colours as they
// were.
struct ColorDlg {
  CHOOSECOLOR* cc = nullptr;
  COLORREF current = 0;
  COLORREF custom[16] = {};
  // Set once the mixing half is showing and not cleared again, so a second press of the Define
  // button does nothing.
  bool full = false;
  UINT okMsg = 0, setMsg = 0, helpMsg = 0;
  // True while ShowFields writes the edit fields, so that the EN_CHANGE notices this causes are
  // not taken for typing.
  bool updating = false;
  int nextCustom = 0;  // the custom slot "Add" fills next
};

// Finds the state from the window handle. ColorProc adds the entry at WM_INITDIALOG and erases it
// at WM_DESTROY.
std::map<HWND, ColorDlg*>& Open() {
  static std::map<HWND, ColorDlg*> m;
  return m;
}

// Six rows of eight, as the dialog lays them out.
const COLORREF kBasic[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),   RGB(128, 255, 255),
    RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0),     RGB(255, 255, 0),
    RGB(128, 255, 0),   RGB(0, 255, 64),    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192),
    RGB(255, 0, 255),   RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),   RGB(128, 0, 0),
    RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),    RGB(0, 0, 255),     RGB(0, 0, 160),
    RGB(128, 0, 128),   RGB(128, 0, 255),   RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),
    RGB(0, 64, 64),     RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128), RGB(64, 128, 128),
    RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255)};

// Positions and sizes are in dialog units. The controls of the mixing half are created even in the
// narrow form, so opening it later takes just a wider window and ShowMixer.
dlg::Template ColorTemplate(bool full) {
  dlg::Template t;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
  t.x = 2;
  t.y = 0;
  t.cx = full ? 298 : 152;
  t.cy = 188;
  t.caption = "Color";
  t.pointSize = 8;
  t.face = "Helv";
  t.items.push_back(Control("STATIC", 0xFFFF, SS_LEFT, 4, 4, 140, 9, "&Basic Colors:"));
  // Only the first swatch is a tab stop and starts a group: Tab enters the grid once and the arrow
  // keys move within it. Swatch 10 is column 2 of row 1, at x = 4 + 2 * 18 = 40 and y = 14 + 14 =
  // 28.
  for (int i = 0; i < 48; ++i)
    t.items.push_back(Control("BUTTON", WORD(COLOR_BASIC1 + i), BS_OWNERDRAW | (i == 0 ? WS_TABSTOP | WS_GROUP : 0),
                              4 + (i % 8) * 18, 14 + (i / 8) * 14, 16, 12));
  t.items.push_back(Control("STATIC", 0xFFFF, SS_LEFT, 4, 106, 140, 9, "&Custom Colors:"));
  for (int i = 0; i < 16; ++i)
    t.items.push_back(Control("BUTTON", WORD(COLOR_CUSTOM1 + i), BS_OWNERDRAW | (i == 0 ? WS_TABSTOP | WS_GROUP : 0),
                              4 + (i % 8) * 18, 116 + (i / 8) * 14, 16, 12));
  t.items.push_back(
      Control("BUTTON", COLOR_MIX, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 4, 150, 140, 14, "&Define Custom Colors..."));
  t.items.push_back(Control("BUTTON", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 4, 166, 44, 14, "OK"));
  t.items.push_back(Control("BUTTON", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 52, 166, 44, 14, "Cancel"));
  t.items.push_back(Control("BUTTON", pshHelp, BS_PUSHBUTTON | WS_TABSTOP, 100, 166, 44, 14, "&Help"));
  // The mixing half, shown when the dialog opens fully.
  t.items.push_back(Control("STATIC", stc1, SS_LEFT, 156, 4, 60, 9, "Color|Solid"));
  t.items.push_back(Control("BUTTON", stc2, BS_OWNERDRAW, 156, 14, 60, 40));
  t.items.push_back(Control("STATIC", 0xFFFF, SS_RIGHT, 222, 20, 30, 9, "&Red:"));
  t.items.push_back(Control("EDIT", COLOR_RED, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 256, 18, 24, 12));
  t.items.push_back(Control("STATIC", 0xFFFF, SS_RIGHT, 222, 34, 30, 9, "&Green:"));
  t.items.push_back(Control("EDIT", COLOR_GREEN, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 256, 32, 24, 12));
  t.items.push_back(Control("STATIC", 0xFFFF, SS_RIGHT, 222, 48, 30, 9, "Bl&ue:"));
  t.items.push_back(Control("EDIT", COLOR_BLUE, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 256, 46, 24, 12));
  t.items.push_back(
      Control("BUTTON", COLOR_ADD, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 156, 150, 136, 14, "&Add to Custom Colors"));
  return t;
}

void ShowFields(HWND h, ColorDlg* d) {
  d->updating = true;
  SetDlgItemInt(h, COLOR_RED, GetRValue(d->current), FALSE);
  SetDlgItemInt(h, COLOR_GREEN, GetGValue(d->current), FALSE);
  SetDlgItemInt(h, COLOR_BLUE, GetBValue(d->current), FALSE);
  d->updating = false;
  InvalidateRect(GetDlgItem(h, stc2), nullptr, TRUE);
}

// The labels of the three fields share the id 0xFFFF with other texts and cannot be picked out
// here; at x = 222 they lie beyond the 152 units of the narrow form.
void ShowMixer(HWND h, bool on) {
  for (int id : {stc1, stc2, COLOR_RED, COLOR_GREEN, COLOR_BLUE, COLOR_ADD})
    ShowWindow(GetDlgItem(h, id), on ? SW_SHOW : SW_HIDE);
}

BOOL CALLBACK ColorProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  ColorDlg* d = nullptr;
  // The pointer to the state arrives with this message. Messages sent before it find no entry and
  // go to the default handling.
  if (m == WM_INITDIALOG) {
    d = reinterpret_cast<ColorDlg*>(l);
    Open()[h] = d;
  } else if (auto it = Open().find(h); it != Open().end()) {
    d = it->second;
  }
  if (!d) return FALSE;
  CHOOSECOLOR* cc = d->cc;
  bool hook = (cc->Flags & CC_ENABLEHOOK) && cc->lpfnHook;
  if (m == WM_INITDIALOG) {
    ShowFields(h, d);
    ShowMixer(h, d->full);
    if (cc->Flags & CC_PREVENTFULLOPEN) EnableWindow(GetDlgItem(h, COLOR_MIX), FALSE);
    if (!(cc->Flags & CC_SHOWHELP)) ShowWindow(GetDlgItem(h, pshHelp), SW_HIDE);
    // The hook sees the fields already filled in and gets the CHOOSECOLOR itself as lParam; its
    // result then stands for the dialog's own.
    return hook ? BOOL(cc->lpfnHook(h, m, w, LPARAM(cc))) : TRUE;
  }
  if (hook && cc->lpfnHook(h, m, w, l)) return TRUE;
  // A registration that failed leaves setMsg at 0, which is also the number of WM_NULL, so 0 must
  // not match.
  if (m == d->setMsg && d->setMsg) {
    d->current = COLORREF(l) & 0xFFFFFF;
    ShowFields(h, d);
    return TRUE;
  }
  switch (m) {
    case WM_DESTROY:
      Open().erase(h);
      return FALSE;
    case WM_DRAWITEM: {
      const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
      COLORREF c = 0;
      if (di->CtlID == stc2)
        c = d->current;
      else if (di->CtlID >= COLOR_BASIC1 && di->CtlID < COLOR_BASIC1 + 48)
        c = kBasic[di->CtlID - COLOR_BASIC1];
      else if (di->CtlID >= COLOR_CUSTOM1 && di->CtlID < COLOR_CUSTOM1 + 16)
        c = d->custom[di->CtlID - COLOR_CUSTOM1];
      else
        return FALSE;
      RECT r = di->rcItem;
      // The black frame marks a swatch by its colour and not by its position, so several can be
      // marked at once: RGB(64, 0, 64) stands at 38 and 46 of kBasic and both get it.
      HBRUSH frame = CreateSolidBrush(c == d->current || di->CtlID == stc2 ? RGB(0, 0, 0) : RGB(128, 128, 128));
      FrameRect(di->hDC, &r, frame);
      DeleteObject(frame);
      InflateRect(&r, -2, -2);
      HBRUSH fill = CreateSolidBrush(c);
      FillRect(di->hDC, &r, fill);
      DeleteObject(fill);
      return TRUE;
    }
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  // wParam is the bare control id here; the notice code comes in the high word of lParam.
  if (w >= COLOR_BASIC1 && w < COLOR_BASIC1 + 48) {
    d->current = kBasic[w - COLOR_BASIC1];
    ShowFields(h, d);
    // The whole dialog is redrawn, since the swatch chosen before must lose its black frame as the
    // new one gains it.
    InvalidateRect(h, nullptr, FALSE);
    return TRUE;
  }
  if (w >= COLOR_CUSTOM1 && w < COLOR_CUSTOM1 + 16) {
    d->current = d->custom[w - COLOR_CUSTOM1];
    ShowFields(h, d);
    InvalidateRect(h, nullptr, FALSE);
    return TRUE;
  }
  switch (w) {
    case COLOR_RED:
    case COLOR_GREEN:
    case COLOR_BLUE:
      if (HIWORD(l) == EN_CHANGE && !d->updating) {
        BOOL ok = FALSE;
        UINT v = GetDlgItemInt(h, int(w), &ok, FALSE);
        // An empty field does not count as zero: the colour stays as it was while the user clears
        // the field and types anew.
        if (!ok) return TRUE;
        if (v > 255) v = 255;
        // One channel is replaced and the other two are kept. With RGB(10, 20, 30) current, 300
        // typed into green gives RGB(10, 255, 30).
        BYTE r = GetRValue(d->current), g = GetGValue(d->current), b = GetBValue(d->current);
        (w == COLOR_RED ? r : w == COLOR_GREEN ? g : b) = BYTE(v);
        d->current = RGB(r, g, b);
        InvalidateRect(GetDlgItem(h, stc2), nullptr, TRUE);
      }
      return TRUE;
    case COLOR_MIX:
      if (!(cc->Flags & CC_PREVENTFULLOPEN) && !d->full) {
        d->full = true;
        RECT rc;
        GetWindowRect(h, &rc);
        RECT wide{0, 0, 298, 188};
        MapDialogRect(h, &wide);
        // The window's width less the narrow client width is the border, which is added to the
        // wide client width. If 298 units are 596 pixels, 152 are 304, and a window 310 wide grows
        // to 596 + 310 - 304 = 602.
        SetWindowPos(h, 0, 0, 0, wide.right + (rc.right - rc.left) - MulDiv(152, wide.right, 298), rc.bottom - rc.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        ShowMixer(h, true);
      }
      return TRUE;
    case COLOR_ADD: {
      // The custom slots fill in turn, round the 16.
      d->custom[d->nextCustom] = d->current;
      // Filling starts at slot 0 in each dialog, over whatever colours the caller passed in, and a
      // seventeenth Add overwrites the first.
      d->nextCustom = (d->nextCustom + 1) % 16;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case IDOK:
      // The result is stored before the hook is asked, because the hook judges the colour through
      // cc. A nonzero answer keeps the dialog open.
      cc->rgbResult = d->current;
      if (hook && cc->lpfnHook(h, d->okMsg, 0, LPARAM(cc))) return TRUE;
      // Custom colours go back to the caller only here, after an accepted OK, so those added
      // before a Cancel are dropped.
      if (cc->lpCustColors) std::memcpy(cc->lpCustColors, d->custom, sizeof d->custom);
      EndDialog(h, IDOK);
      return TRUE;
    case IDCANCEL:
      EndDialog(h, IDCANCEL);
      return TRUE;
    case pshHelp:
      if (cc->hwndOwner) SendMessage(cc->hwndOwner, d->helpMsg, WPARAM(h), LPARAM(cc));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

BOOL RunColorDialog(CHOOSECOLOR* cc) {
  // Cleared first, so that a code from an earlier call is not mistaken for the outcome of this
  // one.
  SetError(0);
  if (!cc) {
    SetError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (cc->lStructSize != sizeof(CHOOSECOLOR)) {
    SetError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if ((cc->Flags & CC_ENABLEHOOK) && !cc->lpfnHook) {
    SetError(CDERR_NOHOOK);
    return FALSE;
  }
  ColorDlg d;
  d.cc = cc;
  // The top byte is cleared so that the colour compares equal to a swatch of the same red, green
  // and blue.
  d.current = (cc->Flags & CC_RGBINIT) ? cc->rgbResult & 0xFFFFFF : RGB(0, 0, 0);
  if (cc->lpCustColors) std::memcpy(d.custom, cc->lpCustColors, sizeof d.custom);
  // CC_PREVENTFULLOPEN wins when both flags are set.
  d.full = (cc->Flags & CC_FULLOPEN) && !(cc->Flags & CC_PREVENTFULLOPEN);
  // The numbers come from names, so a hook or an owner that registers the same strings gets the
  // same messages.
  d.okMsg = RegisterWindowMessage(COLOROKSTRING);
  d.setMsg = RegisterWindowMessage(SETRGBSTRING);
  d.helpMsg = RegisterWindowMessage(HELPMSGSTRING);
  bool byHandle = (cc->Flags & CC_ENABLETEMPLATEHANDLE) != 0;
  int r = Run(cc->hwndOwner, ColorTemplate(d.full), (cc->Flags & CC_ENABLETEMPLATE) != 0, byHandle,
              HINSTANCE(cc->hInstance), cc->lpTemplateName, ColorProc, LPARAM(&d));
  return r == IDOK ? TRUE : FALSE;
}

}  // namespace platform::commdlg

extern "C" WINAPI_EXPORT BOOL WINAPI ChooseColor(CHOOSECOLOR FAR* lpcc) {
  return platform::commdlg::RunColorDialog(lpcc);
}
