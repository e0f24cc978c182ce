// The BUTTON class: push buttons, check boxes, radio buttons, group boxes, owner-drawn buttons.
#include <algorithm>

#include "user/controls_internal.h"
#include "user/dialog_internal.h"
#include "user/window.h"

#include "win/controls.h"

namespace platform::user::dlg {
namespace {

// Window words: the state and the font.
constexpr int kState = 0, kFont = 2, kExtra = 4;
constexpr WORD kCheckMask = 0x0003, kPushed = BST_PUSHED, kFocus = BST_FOCUS, kMouse = 0x0010, kSpace = 0x0020;

UINT Type(HWND h) { return UINT(GetWindowLong(h, GWL_STYLE) & 0x0F); }
WORD State(HWND h) { return GetWindowWord(h, kState); }
void SetState(HWND h, WORD s) { SetWindowWord(h, kState, s); }

bool IsCheckType(UINT t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_RADIOBUTTON || t == BS_3STATE || t == BS_AUTO3STATE ||
         t == BS_AUTORADIOBUTTON;
}
bool IsRadio(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
bool IsPush(UINT t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON; }

void Notify(HWND h, WORD code) {
  HWND parent = GetParent(h);
  if (parent) SendMessage(parent, WM_COMMAND, WPARAM(GetDlgCtrlID(h)), MAKELPARAM(h, code));
}

void Paint(HWND h, HDC hdc, UINT action);

void Redraw(HWND h, UINT action) {
  if (!IsWindowVisible(h)) return;
  HDC dc = GetDC(h);
  if (!dc) return;
  Paint(h, dc, action);
  ReleaseDC(h, dc);
}

// Auto radio buttons uncheck the others of their group.
void CheckInGroup(HWND h) {
  HWND parent = GetParent(h);
  if (!parent) return;
  HWND first = h;
  for (HWND p = h; p; p = GetWindow(p, GW_HWNDPREV)) {
    first = p;
    if (GetWindowLong(p, GWL_STYLE) & WS_GROUP) break;
  }
  for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (c != first && (GetWindowLong(c, GWL_STYLE) & WS_GROUP)) break;
    if (c == h) continue;
    char cls[16];
    GetClassName(c, cls, sizeof cls);
    if (NameEquals("BUTTON", cls) && Type(c) == BS_AUTORADIOBUTTON && SendMessage(c, BM_GETCHECK, 0, 0))
      SendMessage(c, BM_SETCHECK, 0, 0);
  }
}

void Click(HWND h) {
  UINT t = Type(h);
  WORD check = State(h) & kCheckMask;
  switch (t) {
    case BS_AUTOCHECKBOX:
      SendMessage(h, BM_SETCHECK, check ? 0 : 1, 0);
      break;
    case BS_AUTO3STATE:
      SendMessage(h, BM_SETCHECK, (check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      SendMessage(h, BM_SETCHECK, 1, 0);
      if (IsWindow(h)) CheckInGroup(h);
      break;
    default:
      break;
  }
  if (IsWindow(h)) Notify(h, BN_CLICKED);
}

void SetPushed(HWND h, bool on) {
  WORD s = State(h);
  if (bool(s & kPushed) == on) return;
  SetState(h, on ? WORD(s | kPushed) : WORD(s & ~kPushed));
  UINT t = Type(h);
  if (t == BS_USERBUTTON) Notify(h, on ? BN_HILITE : BN_UNHILITE);
  if (IsWindow(h)) Redraw(h, ODA_SELECT);
}

bool Inside(HWND h, LPARAM lp) {
  RECT rc;
  GetClientRect(h, &rc);
  POINT pt{int16_t(LOWORD(lp)), int16_t(HIWORD(lp))};
  return PtInRect(&rc, pt);
}

HBRUSH ParentBrush(HWND h, HDC hdc) {
  HWND parent = GetParent(h);
  HBRUSH br = parent ? HBRUSH(SendMessage(parent, WM_CTLCOLOR, WPARAM(hdc), MAKELPARAM(h, CTLCOLOR_BTN))) : 0;
  return br ? br : GetSysColorBrush(COLOR_WINDOW);
}

void Frame3D(HDC hdc, RECT r, bool pushed, bool def) {
  HBRUSH black = GetSysColorBrush(COLOR_WINDOWFRAME);
  // Rounded corners: the frame leaves the four corner pixels.
  RECT t{r.left + 1, r.top, r.right - 1, r.top + 1}, b{r.left + 1, r.bottom - 1, r.right - 1, r.bottom};
  RECT l{r.left, r.top + 1, r.left + 1, r.bottom - 1}, rr{r.right - 1, r.top + 1, r.right, r.bottom - 1};
  FillRect(hdc, &t, black);
  FillRect(hdc, &b, black);
  FillRect(hdc, &l, black);
  FillRect(hdc, &rr, black);
  InflateRect(&r, -1, -1);
  if (def) {
    FrameRect(hdc, &r, black);
    InflateRect(&r, -1, -1);
  }
  FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
  HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW), light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
  if (pushed) {
    RECT a{r.left, r.top, r.right, r.top + 1}, c{r.left, r.top, r.left + 1, r.bottom};
    FillRect(hdc, &a, shadow);
    FillRect(hdc, &c, shadow);
  } else {
    RECT a{r.left, r.top, r.right - 1, r.top + 1}, c{r.left, r.top, r.left + 1, r.bottom - 1};
    FillRect(hdc, &a, light);
    FillRect(hdc, &c, light);
    RECT d{r.left, r.bottom - 1, r.right, r.bottom}, e{r.right - 1, r.top, r.right, r.bottom};
    FillRect(hdc, &d, shadow);
    FillRect(hdc, &e, shadow);
    RECT f{r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, g{r.right - 2, r.top + 1, r.right - 1, r.bottom - 1};
    FillRect(hdc, &f, shadow);
    FillRect(hdc, &g, shadow);
  }
}

void Paint(HWND h, HDC hdc, UINT action) {
  UINT t = Type(h);
  WORD s = State(h);
  DWORD style = DWORD(GetWindowLong(h, GWL_STYLE));
  RECT rc;
  GetClientRect(h, &rc);
  bool enabled = IsWindowEnabled(h);
  if (t == BS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = UINT(GetDlgCtrlID(h));
    dis.itemAction = action;
    dis.itemState = ((s & kPushed) ? ODS_SELECTED : 0) | ((s & kFocus) ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED) |
                    ((s & kCheckMask) ? ODS_CHECKED : 0);
    dis.hwndItem = h;
    dis.hDC = hdc;
    dis.rcItem = rc;
    if (HWND parent = GetParent(h)) SendMessage(parent, WM_DRAWITEM, 0, LPARAM(&dis));
    return;
  }
  HFONT font = HFONT(GetWindowWord(h, kFont));
  HGDIOBJ oldFont = font ? SelectObject(hdc, font) : 0;
  HBRUSH bg = ParentBrush(h, hdc);
  char text[256];
  int n = GetWindowText(h, text, sizeof text);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
  if (IsPush(t) || t == BS_USERBUTTON) {
    bool def = t == BS_DEFPUSHBUTTON;
    Frame3D(hdc, rc, (s & kPushed) != 0, def);
    RECT tr = rc;
    if (s & kPushed) OffsetRect(&tr, 1, 1);
    DrawText(hdc, text, n, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (s & kFocus) {
      RECT cr = tr;
      DrawText(hdc, text, n, &cr, DT_CALCRECT | DT_SINGLELINE);
      int w = cr.right - cr.left, hh = cr.bottom - cr.top;
      RECT fr{(tr.left + tr.right - w) / 2 - 2, (tr.top + tr.bottom - hh) / 2 - 1, (tr.left + tr.right + w) / 2 + 2,
              (tr.top + tr.bottom + hh) / 2 + 1};
      IntersectRect(&fr, &fr, &rc);
      DrawFocusRect(hdc, &fr);
    }
  } else if (t == BS_GROUPBOX) {
    FillRect(hdc, &rc, bg);
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    int top = tm.tmHeight / 2;
    RECT fr{rc.left, rc.top + top, rc.right, rc.bottom};
    if (ctl::Ctl3dWants(h)) {
      // Etched: a highlight frame one pixel down and right, the shadow frame over it.
      RECT lo{fr.left + 1, fr.top + 1, fr.right, fr.bottom}, hi{fr.left, fr.top, fr.right - 1, fr.bottom - 1};
      FrameRect(hdc, &lo, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
      FrameRect(hdc, &hi, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
      FrameRect(hdc, &fr, GetSysColorBrush(COLOR_WINDOWFRAME));
    }
    if (n > 0) {
      RECT tr{rc.left + 8, rc.top, rc.right - 8, rc.top + tm.tmHeight};
      RECT cr = tr;
      DrawText(hdc, text, n, &cr, DT_CALCRECT | DT_SINGLELINE);
      RECT gap{tr.left - 1, tr.top, std::min(tr.right, cr.right + 1), tr.bottom};
      FillRect(hdc, &gap, bg);
      DrawText(hdc, text, n, &tr, DT_LEFT | DT_SINGLELINE);
    }
  } else if (IsCheckType(t)) {
    FillRect(hdc, &rc, bg);
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    int box = 13;
    bool left = (style & BS_LEFTTEXT) != 0;
    int by = rc.top + std::max(0, (rc.bottom - rc.top - box) / 2);
    int bx = left ? rc.right - box : rc.left;
    RECT b{bx, by, bx + box, by + box};
    HBRUSH black = GetSysColorBrush(COLOR_WINDOWFRAME);
    WORD check = s & kCheckMask;
    if (IsRadio(t)) {
      HGDIOBJ oldBrush =
          SelectObject(hdc, (s & kPushed) ? GetSysColorBrush(COLOR_BTNFACE) : GetSysColorBrush(COLOR_WINDOW));
      Ellipse(hdc, b.left, b.top, b.right, b.bottom);
      if (check) {
        SelectObject(hdc, black);
        Ellipse(hdc, b.left + 3, b.top + 3, b.right - 3, b.bottom - 3);
      }
      SelectObject(hdc, oldBrush);
    } else {
      RECT inner = b;
      FrameRect(hdc, &b, black);
      InflateRect(&inner, -1, -1);
      FillRect(hdc, &inner,
               (s & kPushed) || check == 2 ? GetSysColorBrush(COLOR_BTNFACE) : GetSysColorBrush(COLOR_WINDOW));
      if (check == 1 || check == 2) {
        HPEN pen = CreatePen(0, 1, check == 2 ? GetSysColor(COLOR_BTNSHADOW) : RGB(0, 0, 0));
        HGDIOBJ oldPen = SelectObject(hdc, pen);
        MoveTo(hdc, b.left + 1, b.top + 1);
        LineTo(hdc, b.right - 1, b.bottom - 1);
        MoveTo(hdc, b.right - 2, b.top + 1);
        LineTo(hdc, b.left, b.bottom - 1);
        SelectObject(hdc, oldPen);
        DeleteObject(pen);
      }
    }
    RECT tr = rc;
    if (left)
      tr.right = bx - 4;
    else
      tr.left = bx + box + 4;
    DrawText(hdc, text, n, &tr, DT_SINGLELINE | DT_VCENTER | (left ? DT_RIGHT : DT_LEFT));
    if (s & kFocus) {
      RECT cr = tr;
      DrawText(hdc, text, n, &cr, DT_CALCRECT | DT_SINGLELINE);
      int hh = cr.bottom - cr.top;
      RECT fr{left ? tr.right - (cr.right - cr.left) - 1 : tr.left - 1, (tr.top + tr.bottom - hh) / 2 - 1,
              left ? tr.right + 1 : tr.left + (cr.right - cr.left) + 1, (tr.top + tr.bottom + hh) / 2 + 1};
      IntersectRect(&fr, &fr, &rc);
      DrawFocusRect(hdc, &fr);
    }
  }
  if (oldFont) SelectObject(hdc, oldFont);
}

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  UINT t = Type(h);
  switch (msg) {
    case WM_CREATE:
      SetState(h, 0);
      return 0;
    case WM_GETDLGCODE:
      switch (t) {
        case BS_PUSHBUTTON:
          return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON:
          return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
          return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
          return DLGC_STATIC;
        default:
          return DLGC_BUTTON;
      }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(h, &ps);
      if (hdc) Paint(h, hdc, ODA_DRAWENTIRE);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_NCHITTEST:
      // A group box lets clicks through to what lies under it.
      if (t == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProc(h, msg, wp, lp);
    case WM_SETFOCUS:
      SetState(h, State(h) | kFocus);
      Redraw(h, ODA_FOCUS);
      return 0;
    case WM_KILLFOCUS: {
      WORD s = State(h);
      SetState(h, WORD(s & ~(kFocus | kSpace)));
      if (s & kMouse) {
        SetState(h, State(h) & ~kMouse);
        if (GetCapture() == h) ReleaseCapture();
      }
      if (s & kPushed) SetPushed(h, false);
      if (IsWindow(h)) Redraw(h, ODA_FOCUS);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (IsRadio(t) || t == BS_OWNERDRAW || t == BS_USERBUTTON) {
        Notify(h, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (t == BS_GROUPBOX) return 0;
      SetState(h, State(h) | kMouse);
      SetCapture(h);
      if (GetFocus() != h) SetFocus(h);
      if (IsWindow(h)) SetPushed(h, true);
      return 0;
    case WM_MOUSEMOVE:
      if (State(h) & kMouse) SetPushed(h, Inside(h, lp));
      return 0;
    case WM_LBUTTONUP: {
      WORD s = State(h);
      if (!(s & kMouse)) return 0;
      SetState(h, WORD(s & ~kMouse));
      if (GetCapture() == h) ReleaseCapture();
      bool inside = Inside(h, lp);
      SetPushed(h, false);
      if (inside && IsWindow(h)) Click(h);
      return 0;
    }
    case WM_CANCELMODE:
      if (State(h) & kMouse) {
        SetState(h, State(h) & ~kMouse);
        if (GetCapture() == h) ReleaseCapture();
        SetPushed(h, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE && t != BS_GROUPBOX && !(State(h) & kMouse)) {
        SetState(h, State(h) | kSpace);
        SetPushed(h, true);
        return 0;
      }
      return DefWindowProc(h, msg, wp, lp);
    case WM_KEYUP:
      if (wp == VK_SPACE && (State(h) & kSpace)) {
        SetState(h, State(h) & ~kSpace);
        SetPushed(h, false);
        if (IsWindow(h)) Click(h);
        return 0;
      }
      return DefWindowProc(h, msg, wp, lp);
    case WM_CHAR:
      // Plus and minus set and clear a check box or radio button without a click.
      if (IsCheckType(t) && (wp == '+' || wp == '=' || wp == '-')) {
        if (t == BS_AUTOCHECKBOX || t == BS_AUTO3STATE || t == BS_AUTORADIOBUTTON) {
          bool on = wp != '-';
          if (!IsRadio(t) || on) {
            SendMessage(h, BM_SETCHECK, on, 0);
            if (on && IsRadio(t)) CheckInGroup(h);
          }
        }
        Notify(h, BN_CLICKED);
        return 0;
      }
      return DefWindowProc(h, msg, wp, lp);
    case BM_GETCHECK:
      return IsCheckType(t) ? (State(h) & kCheckMask) : 0;
    case BM_SETCHECK: {
      if (!IsCheckType(t)) return 0;
      WORD v = WORD(wp);
      if (t == BS_3STATE || t == BS_AUTO3STATE)
        v = std::min<WORD>(v, 2);
      else
        v = v ? 1 : 0;
      WORD s = State(h);
      if ((s & kCheckMask) != v) {
        SetState(h, WORD((s & ~kCheckMask) | v));
        Redraw(h, ODA_SELECT);
      }
      return 0;
    }
    case BM_GETSTATE:
      return State(h) & (kCheckMask | kPushed | kFocus);
    case BM_SETSTATE:
      SetPushed(h, wp != 0);
      return 0;
    case BM_SETSTYLE: {
      LONG_PTR st = GetWindowLong(h, GWL_STYLE);
      SetWindowLong(h, GWL_STYLE, (st & ~LONG_PTR(0x0F)) | LONG_PTR(wp & 0x0F));
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(h, msg, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      SetWindowWord(h, kFont, WORD(wp));
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return GetWindowWord(h, kFont);
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

void RegisterButtonClass() {
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ButtonProc;
  wc.cbWndExtra = kExtra;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = "BUTTON";
  RegisterClass(&wc);
}

}  // namespace platform::user::dlg
