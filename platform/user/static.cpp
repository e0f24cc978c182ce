// The STATIC class: texts, icons, frames and rectangles.
#include "user/controls_internal.h"
#include "user/dialog_internal.h"
#include "user/window.h"

namespace platform::user::dlg {
namespace {

// Window words: the icon and the font.
constexpr int kIcon = 0, kFont = 2, kExtra = 4;

// The low four bits of the style hold a single type number, not separate flags, so it must be
// compared as a whole.
UINT Type(HWND h) { return UINT(GetWindowLong(h, GWL_STYLE) & 0x0F); }

// Frames and rectangles are finished without asking the parent for colours. Icons and text first
// fetch a background brush from it.
void Paint(HWND h, HDC hdc) {
  UINT t = Type(h);
  DWORD style = DWORD(GetWindowLong(h, GWL_STYLE));
  RECT rc;
  GetClientRect(h, &rc);
  HWND parent = GetParent(h);
  switch (t) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME: {
      if ((t == SS_GRAYRECT || t == SS_GRAYFRAME) && ctl::Ctl3dWants(h)) {
        // Under the 3-D look grey frames and rectangles are sunken: the shadow above
        // and left, the highlight below and right, so a thin one is an etched line.
        if (t == SS_GRAYRECT) FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
        // Two frames one pixel apart make the sunken edge, with the shadow drawn over the
        // highlight. A control 100 by 2 gets the shadow on row 0 and the highlight on row 1; one a
        // single pixel high has no room for either frame and is filled with the shadow colour.
        RECT lo{rc.left + 1, rc.top + 1, rc.right, rc.bottom}, hi{rc.left, rc.top, rc.right - 1, rc.bottom - 1};
        if (lo.right > lo.left && lo.bottom > lo.top) FrameRect(hdc, &lo, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        if (hi.right > hi.left && hi.bottom > hi.top)
          FrameRect(hdc, &hi, GetSysColorBrush(COLOR_BTNSHADOW));
        else
          FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
        return;
      }
      int color = (t == SS_BLACKRECT || t == SS_BLACKFRAME) ? COLOR_WINDOWFRAME
                  : (t == SS_GRAYRECT || t == SS_GRAYFRAME) ? COLOR_BACKGROUND
                                                            : COLOR_WINDOW;
      // This relies on the numbering of the types, where the three rectangles come before the
      // three frames.
      if (t <= SS_WHITERECT)
        FillRect(hdc, &rc, GetSysColorBrush(color));
      else
        FrameRect(hdc, &rc, GetSysColorBrush(color));
      return;
    }
    default:
      break;
  }
  // The parent may set text and background colours on the DC while answering, so this must come
  // before any text is drawn.
  HBRUSH br = parent ? HBRUSH(SendMessage(parent, WM_CTLCOLOR, WPARAM(hdc), MAKELPARAM(h, CTLCOLOR_STATIC))) : 0;
  if (!br) br = GetSysColorBrush(COLOR_WINDOW);
  if (t == SS_ICON) {
    FillRect(hdc, &rc, br);
    if (HICON icon = HICON(GetWindowWord(h, kIcon))) DrawIcon(hdc, 0, 0, icon);
    return;
  }
  // Nothing is drawn for this type, not even the background.
  if (t == SS_USERITEM) return;
  HFONT font = HFONT(GetWindowWord(h, kFont));
  HGDIOBJ old = font ? SelectObject(hdc, font) : 0;
  char text[1024];
  int n = GetWindowText(h, text, sizeof text);
  UINT fmt = DT_EXPANDTABS;
  switch (t) {
    case SS_CENTER:
      fmt |= DT_CENTER | DT_WORDBREAK;
      break;
    case SS_RIGHT:
      fmt |= DT_RIGHT | DT_WORDBREAK;
      break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
      fmt |= DT_SINGLELINE;
      break;
    default:
      fmt |= DT_WORDBREAK;
      break;
  }
  if (style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
  // SS_SIMPLE skips this fill because its opaque ExtTextOut covers the rectangle itself.
  if (t != SS_SIMPLE) FillRect(hdc, &rc, br);
  SetBkMode(hdc, t == SS_SIMPLE ? OPAQUE : TRANSPARENT);
  // Set after the parent's answer, so grey wins over any text colour the parent chose.
  if (!IsWindowEnabled(h)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  if (t == SS_SIMPLE) {
    // One line, left, no clipping of its own beyond the control.
    ExtTextOut(hdc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &rc, text, UINT(n), nullptr);
  } else {
    DrawText(hdc, text, n, &rc, fmt);
  }
  // The DC must not keep the control's font selected, since the font belongs to whoever sent
  // WM_SETFONT.
  if (old) SelectObject(hdc, old);
}

// Stores the handle and resizes the window to the system icon size, keeping its place. A null icon
// clears the word and leaves the size alone. The icon it replaces is not destroyed.
void SetIcon(HWND h, HICON icon) {
  SetWindowWord(h, kIcon, icon);
  if (!icon) return;
  int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
  SetWindowPos(h, 0, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The icon and font handles live in the window's extra words, so no memory is allocated for a
// control.
LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  UINT t = Type(h);
  switch (msg) {
    case WM_CREATE:
      if (t == SS_ICON) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
        HICON icon = 0;
        // The name may be a resource number instead of a pointer, so that is tested before its
        // first character is read.
        if (cs && cs->lpszName && (IS_INTRESOURCE(cs->lpszName) || cs->lpszName[0]))
          icon = LoadIcon(cs->hInstance, cs->lpszName);
        // The text is set before the icon because SetWindowText sends WM_SETTEXT, and for SS_ICON
        // that handler replaces the stored icon. SetIcon then puts the loaded one in place.
        SetWindowText(h, "");
        SetIcon(h, icon);
      }
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      // The control is transparent to the mouse, so clicks fall through to the window beneath,
      // usually the dialog.
      return HTTRANSPARENT;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(h, &ps);
      if (hdc) Paint(h, hdc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_SETTEXT: {
      // For an icon control the text is a resource name, looked up in the module that created the
      // window; it is not kept as a caption.
      if (t == SS_ICON) {
        LPCSTR name = LPCSTR(lp);
        HICON icon = name ? LoadIcon(HINSTANCE(GetWindowWord(h, GWW_HINSTANCE)), name) : 0;
        SetIcon(h, icon);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
      }
      LRESULT r = DefWindowProc(h, msg, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      // New text is painted at once instead of waiting for the next WM_PAINT, so progress messages
      // show during long work.
      UpdateWindow(h);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      SetWindowWord(h, kFont, WORD(wp));
      // lParam says whether to redraw. A dialog setting fonts before it is shown can pass 0.
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return GetWindowWord(h, kFont);
    case STM_GETICON:
      return GetWindowWord(h, kIcon);
    case STM_SETICON: {
      // Other types refuse an icon. For SS_ICON the previous handle goes back to the sender, who
      // decides what to do with it.
      if (t != SS_ICON) return 0;
      HICON old = HICON(GetWindowWord(h, kIcon));
      SetIcon(h, HICON(wp));
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

void RegisterStaticClass() {
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS | CS_PARENTDC;
  wc.lpfnWndProc = StaticProc;
  // Reserves the four bytes that hold the icon at offset 0 and the font at offset 2.
  wc.cbWndExtra = kExtra;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = "STATIC";
  RegisterClass(&wc);
}

}  // namespace platform::user::dlg
