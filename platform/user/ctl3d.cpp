// A stand-in for CTL3D: grey dialogs and controls with 3-D edges.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "core/config.h"
#include "user/controls_internal.h"

using namespace platform::user::ctl;

namespace {

// Gives dialogs and their controls a grey, sunken look by putting its own window procedures in
// front of theirs. SubclassDialog, called directly or by AutoHook as a dialog is created, installs
// DlgProc3d, and SubclassChildren puts CtlProc on the chosen controls. The procedures call the old
// ones kept in State, and draw edges or answer colour requests around those calls. An instance
// must register first; when no registration is left, existing subclasses stay in place but merely
// pass messages through.
constexpr WORD kDefaultVersion = 0x0231;

struct State {
  // An instance may register several times and needs as many calls to unregister. One entry for
  // any instance is enough to turn the look on.
  std::map<HINSTANCE, int> registered;  // instance -> registrations
  std::map<HINSTANCE, HHOOK> autoHooks;
  std::map<HWND, WNDPROC> dialogs;   // subclassed dialogs and their procedures
  std::map<HWND, WNDPROC> controls;  // subclassed controls
  // The control classes wanted for each dialog, kept so that WM_INITDIALOG can apply them to
  // controls created after the subclassing.
  std::map<HWND, DWORD> grbits;
};

State& St() {
  static State s;
  return s;
}

bool Registered() { return !St().registered.empty(); }

// Which bit of the grbit a control's class answers to (0: none).
DWORD KindOf(HWND h) {
  char cls[32] = {};
  GetClassName(h, cls, sizeof cls);
  DWORD style = DWORD(GetWindowLong(h, GWL_STYLE));
  if (!lstrcmpi(cls, "EDIT")) return CTL3D_EDITS;
  if (!lstrcmpi(cls, "LISTBOX")) return CTL3D_LISTBOXES;
  if (!lstrcmpi(cls, "COMBOBOX")) return CTL3D_COMBOS;
  if (!lstrcmpi(cls, "BUTTON")) return CTL3D_BUTTONS;
  if (!lstrcmpi(cls, "STATIC")) {
    // The low four bits hold the kind of static control. Kinds 4 to 9 answer to the frames bit,
    // the others to the texts bit.
    DWORD ss = style & 0x0F;
    return (ss >= 4 && ss <= 9) ? CTL3D_STATICFRAMES : CTL3D_STATICTEXTS;
  }
  return 0;
}

// Only edit, list and combo boxes with WS_BORDER qualify, because the inner edge is painted over
// that border.
bool WantsSunken(HWND h) {
  DWORD k = KindOf(h);
  return (k == CTL3D_EDITS || k == CTL3D_LISTBOXES || k == CTL3D_COMBOS) && (GetWindowLong(h, GWL_STYLE) & WS_BORDER);
}

// The inner half of the sunken edge takes the place of the control's own border:
// black above and left, the face colour below and right.
void PaintSunkenInner(HWND h) {
  // The border lies outside the client area, so this needs a window DC, whose origin is the
  // window's corner. The rectangle is shifted to 0, 0 to match.
  HDC dc = GetWindowDC(h);
  if (!dc) return;
  RECT r;
  GetWindowRect(h, &r);
  OffsetRect(&r, -r.left, -r.top);
  if (r.right - r.left >= 2 && r.bottom - r.top >= 2) {
    COLORREF tl = GetSysColor(COLOR_WINDOWFRAME), br = GetSysColor(COLOR_BTNFACE);
    // The dark strips stop one pixel short, which leaves the top right and bottom left corners to
    // the face colour.
    FillSolid(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, tl);
    FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, tl);
    FillSolid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
    FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
  }
  ReleaseDC(h, dc);
}

// The outer half lies on the dialog, one pixel round each bordered control, so the
// dialog draws it again whenever it paints.
void PaintSunkenOuter(HWND dlg, HWND ctl) {
  if (!IsWindowVisible(ctl)) return;
  RECT r;
  GetWindowRect(ctl, &r);
  POINT tl{r.left, r.top}, br{r.right, r.bottom};
  ScreenToClient(dlg, &tl);
  ScreenToClient(dlg, &br);
  HDC dc = GetDC(dlg);
  if (!dc) return;
  // Grows the control's rectangle by one pixel on each side: a control from 10, 10 to 60, 30 gets
  // its edge from 9, 9 to 61, 31.
  DrawEdge3d(dc, RECT{tl.x - 1, tl.y - 1, br.x + 1, br.y + 1}, true);
  ReleaseDC(dlg, dc);
}

// Walks the direct children and draws only round those in the controls map, so controls left out
// by the grbit stay plain.
void PaintSunkenEdges(HWND dlg) {
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (St().controls.count(c) && WantsSunken(c)) PaintSunkenOuter(dlg, c);
}

LRESULT CALLBACK CtlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto it = St().controls.find(hwnd);
  WNDPROC old = it == St().controls.end() ? nullptr : it->second;
  if (!old) return DefWindowProc(hwnd, msg, wp, lp);
  // The last message: the entry is dropped and the old procedure restored before it is passed on.
  if (msg == WM_NCDESTROY) {
    St().controls.erase(hwnd);
    SetWindowLong(hwnd, GWL_WNDPROC, LONG_PTR(old));
    return CallWindowProc(old, hwnd, msg, wp, lp);
  }
  // The control paints its own border first, so that the inner edge lands on top of it.
  LRESULT r = CallWindowProc(old, hwnd, msg, wp, lp);
  if (msg == WM_NCPAINT && Registered() && WantsSunken(hwnd)) {
    PaintSunkenInner(hwnd);
    if (HWND parent = GetParent(hwnd)) PaintSunkenOuter(parent, hwnd);
  }
  return r;
}

BOOL SubclassCtl(HWND h) {
  // A control that is already subclassed counts as success and is left alone. Saving its procedure
  // again would record CtlProc as its own predecessor.
  if (!IsWindow(h) || St().controls.count(h)) return IsWindow(h);
  WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLong(h, GWL_WNDPROC));
  if (!old || old == CtlProc) return FALSE;
  // Stored before the procedure is switched, because CtlProc looks here for where to pass
  // messages.
  St().controls[h] = old;
  SetWindowLong(h, GWL_WNDPROC, LONG_PTR(CtlProc));
  // Moves and sizes nothing; SWP_FRAMECHANGED makes the control redo its frame, which brings in
  // the new edge.
  SetWindowPos(h, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

void SubclassChildren(HWND dlg, DWORD grbit) {
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (KindOf(c) & grbit) SubclassCtl(c);
}

LRESULT CALLBACK DlgProc3d(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto it = St().dialogs.find(hwnd);
  WNDPROC old = it == St().dialogs.end() ? nullptr : it->second;
  if (!old) return DefWindowProc(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCDESTROY:
      St().dialogs.erase(hwnd);
      St().grbits.erase(hwnd);
      SetWindowLong(hwnd, GWL_WNDPROC, LONG_PTR(old));
      return CallWindowProc(old, hwnd, msg, wp, lp);
    // Answered here while registered, so the dialog's own procedure does not see the colour
    // request.
    case WM_CTLCOLOR:
      if (Registered()) return LRESULT(Ctl3dCtlColorEx(msg, wp, lp));
      break;
    case WM_INITDIALOG: {
      // The dialog initialises first, so controls it adds then are subclassed as well. The grbit
      // is looked up afterwards because the dialog may have been destroyed meanwhile.
      LRESULT r = CallWindowProc(old, hwnd, msg, wp, lp);
      auto g = St().grbits.find(hwnd);
      if (g != St().grbits.end()) SubclassChildren(hwnd, g->second);
      return r;
    }
    case WM_PAINT: {
      // The edges are drawn after the dialog's own painting, which could otherwise cover them.
      LRESULT r = CallWindowProc(old, hwnd, msg, wp, lp);
      if (Registered()) PaintSunkenEdges(hwnd);
      return r;
    }
    case WM_ERASEBKGND:
      if (Registered()) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        HBRUSH br = Ctl3dCtlColorEx(WM_CTLCOLOR, wp, MAKELONG(hwnd, CTLCOLOR_DLG));
        FillRect(HDC(wp), &rc, br);
        return 1;
      }
      break;
    default:
      break;
  }
  return CallWindowProc(old, hwnd, msg, wp, lp);
}

BOOL SubclassDialog(HWND h, DWORD grbit) {
  if (!Registered() || !IsWindow(h)) return FALSE;
  // Stored even for a dialog that is already subclassed, so a later call can change the set.
  // Controls subclassed earlier stay so.
  St().grbits[h] = grbit;
  if (!St().dialogs.count(h)) {
    WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLong(h, GWL_WNDPROC));
    if (!old) return FALSE;
    St().dialogs[h] = old;
    SetWindowLong(h, GWL_WNDPROC, LONG_PTR(DlgProc3d));
  }
  SubclassChildren(h, grbit);
  return TRUE;
}

// Sees windows as they are created and subclasses dialogs with all control classes. The children
// do not exist yet, so they are picked up at WM_INITDIALOG.
LRESULT CALLBACK AutoHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND && Registered()) {
    auto* cw = reinterpret_cast<CBT_CREATEWND*>(lp);
    HWND h = HWND(wp);
    if (cw && cw->lpcs && (cw->lpcs->lpszClass == WC_DIALOG || GetClassWord(h, GCW_ATOM) == 0x8002))
      SubclassDialog(h, CTL3D_ALL);
  }
  HHOOK any = St().autoHooks.empty() ? 0 : St().autoHooks.begin()->second;
  return CallNextHookEx(any, code, wp, lp);
}

}  // namespace

namespace platform::user::ctl {

// True for a subclassed control or dialog, and also for any direct child of a subclassed dialog.
bool Ctl3dWants(HWND hwnd) {
  if (!Registered()) return false;
  return St().controls.count(hwnd) || St().dialogs.count(hwnd) || St().dialogs.count(GetParent(hwnd));
}

}  // namespace platform::user::ctl

extern "C" {

WINAPI_EXPORT WORD WINAPI Ctl3dGetVer(void) {
  std::string v = platform::config::Get("ctl3d", "version");
  if (v.empty()) return kDefaultVersion;
  char* end = nullptr;
  // Base 0 accepts decimal and hexadecimal, so "512" and "0x200" mean the same. Text without a
  // leading number, or a value that does not fit in a WORD, gives the default.
  long n = strtol(v.c_str(), &end, 0);
  if (end == v.c_str() || n < 0 || n > 0xFFFF) return kDefaultVersion;
  return WORD(n);
}

WINAPI_EXPORT BOOL WINAPI Ctl3dRegister(HINSTANCE hinst) {
  if (platform::config::GetInt("ctl3d", "fail_register", 0) != 0) return FALSE;
  ++St().registered[hinst];
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI Ctl3dUnregister(HINSTANCE hinst) {
  auto it = St().registered.find(hinst);
  if (it == St().registered.end()) return FALSE;
  // The hook goes only with the instance's last registration.
  if (--it->second <= 0) {
    St().registered.erase(it);
    auto h = St().autoHooks.find(hinst);
    if (h != St().autoHooks.end()) {
      UnhookWindowsHookEx(h->second);
      St().autoHooks.erase(h);
    }
  }
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI Ctl3dAutoSubclass(HINSTANCE hinst) {
  if (!St().registered.count(hinst)) return FALSE;
  // A second call keeps the existing hook, so a dialog is not put through two hooks of one
  // instance.
  if (St().autoHooks.count(hinst)) return TRUE;
  HHOOK h = SetWindowsHookEx(WH_CBT, AutoHook, hinst, GetCurrentTask());
  if (!h) return FALSE;
  St().autoHooks[hinst] = h;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI Ctl3dSubclassDlg(HWND hwndDlg, WORD grbit) { return SubclassDialog(hwndDlg, grbit); }

WINAPI_EXPORT BOOL WINAPI Ctl3dSubclassDlgEx(HWND hwndDlg, DWORD grbit) { return SubclassDialog(hwndDlg, grbit); }

WINAPI_EXPORT BOOL WINAPI Ctl3dSubclassCtl(HWND hwnd) {
  if (!Registered()) return FALSE;
  return SubclassCtl(hwnd);
}

WINAPI_EXPORT HBRUSH WINAPI Ctl3dCtlColorEx(UINT wm, WPARAM wp, LPARAM lp) {
  HDC hdc = HDC(wp);
  int type = HIWORD(lp);
  // Edit fields, lists and scroll bars are excluded and keep their usual window or scroll bar
  // colours; other types get the button face.
  bool grey = Registered() && wm == WM_CTLCOLOR && type != CTLCOLOR_EDIT && type != CTLCOLOR_LISTBOX &&
              type != CTLCOLOR_SCROLLBAR;
  if (grey) {
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    return GetSysColorBrush(COLOR_BTNFACE);
  }
  if (type == CTLCOLOR_SCROLLBAR) return GetSysColorBrush(COLOR_SCROLLBAR);
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
  return GetSysColorBrush(COLOR_WINDOW);
}

WINAPI_EXPORT BOOL WINAPI Ctl3dColorChange(void) {
  // The brushes are the system's own and follow SetSysColors; repaint what is ours.
  if (!Registered()) return FALSE;
  for (auto& [h, p] : St().dialogs) InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI Ctl3dEnabled(void) { return Registered() ? TRUE : FALSE; }

}  // extern "C"
