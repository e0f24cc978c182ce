// Dialogs: templates, creation, DefDlgProc, the modal loop, EndDialog.
#include <algorithm>
#include <cstring>
#include <map>

#include "user/dialog_internal.h"
#include "user/window.h"

namespace platform::user::dlg {
namespace {

// Builds dialogs from binary templates and runs them. ParseTemplate turns bytes into a Template,
// and CreateFromTemplate chooses the font, scales dialog units to pixels, creates the window and
// its controls, and keeps a DlgState in a map keyed by window handle. DefDlgProc, RunModal and
// EndDialog share that entry. EndDialog only marks it ended; the modal loop sees the mark, gives
// the owner back and destroys the window, and WM_NCDESTROY erases the entry. Handlers can end or
// destroy a dialog at almost every step, which is why existence is tested so often.
struct DlgState {
  HFONT font = 0;
  // Set only for a font made from the template. WM_SETFONT with another font clears it, so a
  // caller's font is not deleted along with the dialog.
  bool ownFont = false;
  int bx = 0, by = 0;  // base units
  // May already be set before the modal loop starts, when WM_INITDIALOG calls EndDialog.
  bool ended = false;
  int result = 0;
  // Zero means no default id is stored.
  WORD defId = 0;
  // The child that had the focus when the dialog was hidden or deactivated; activation gives it
  // back.
  HWND focusSave = 0;
  HWND disabledOwner = 0;  // the owner the modal loop disabled
  bool modal = false;
};

// Map entries keep their address when others are added, so a DlgState pointer survives the opening
// of a nested dialog, though not the erasing of its own entry.
std::map<HWND, DlgState>& Dialogs() {
  static std::map<HWND, DlgState> m;
  return m;
}

DlgState* StateOf(HWND hwnd) {
  auto it = Dialogs().find(hwnd);
  return it == Dialogs().end() ? nullptr : &it->second;
}

// Default ids of windows that are not dialogs but pass DM_SETDEFID to DefDlgProc
// (an MDI child laid out from a template). WM_NCDESTROY need not reach DefDlgProc
// there, so an observer drops the entry when the window goes.
std::map<HWND, WORD>& LooseDefIds() {
  static std::map<HWND, WORD> m;
  return m;
}

WORD StoredDefId(HWND hwnd) {
  // A real dialog's own entry decides, even when its id is 0; the loose map serves only windows
  // without a DlgState.
  if (DlgState* st = StateOf(hwnd)) return st->defId;
  auto it = LooseDefIds().find(hwnd);
  return it == LooseDefIds().end() ? 0 : it->second;
}

// The push button that looks like the default one, when no id was stored.
HWND DefaultLookingButton(HWND hwnd) {
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return c;
  return 0;
}

// Little-endian reader that never reads past the end.
struct Reader {
  const uint8_t* p;
  size_t n, at = 0;
  // Once false it stays false, so a caller can read a run of fields and test once at the end.
  // Failed number reads give 0.
  bool ok = true;
  uint8_t Byte() {
    if (at + 1 > n) return ok = false, 0;
    return p[at++];
  }
  WORD Word() {
    if (at + 2 > n) return ok = false, 0;
    WORD v = WORD(p[at] | (p[at + 1] << 8));
    at += 2;
    return v;
  }
  DWORD Dword() {
    // Two statements fix the order, low word first: bytes 34 12 78 56 give 0x56781234.
    WORD lo = Word();
    WORD hi = Word();
    return DWORD(lo) | (DWORD(hi) << 16);
  }
  std::string Str() {
    std::string s;
    while (true) {
      // Reaching the end before a terminator is a failure, though the characters read so far are
      // returned.
      if (at >= n) return ok = false, s;
      char c = char(p[at++]);
      if (!c) return s;
      s.push_back(c);
    }
  }
  // A string, or 0xFF and a WORD id.
  void NameOrId(std::string* s, bool* isId, WORD* id) {
    if (at < n && p[at] == 0xFF) {
      ++at;
      *isId = true;
      *id = Word();
      return;
    }
    *isId = false;
    *s = Str();
  }
};

// The order is part of the template format: class code 0x80 + index names the entry, so 0x82 is
// STATIC.
const char* kPredefined[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};

HWND OwnerTop(HWND owner) {
  if (!owner || !IsWindow(owner)) return 0;
  HWND h = owner;
  // A child cannot serve as owner, so the climb ends at its top-level window. RunModal disables
  // that window, and with it everything inside.
  while (GetWindowLong(h, GWL_STYLE) & WS_CHILD) {
    HWND p = GetParent(h);
    if (!p) break;
    h = p;
  }
  return h;
}

}  // namespace

bool ParseTemplate(const uint8_t* p, size_t size, Template* t, std::string* error) {
  // On failure *t may be partly filled and must not be used. The error pointer may be null.
  Reader r{p, size};
  *t = Template{};
  t->style = r.Dword();
  int count = r.Byte();
  // Positions and sizes are signed words, so 0xFFF6 is read as -10.
  t->x = int16_t(r.Word());
  t->y = int16_t(r.Word());
  t->cx = int16_t(r.Word());
  t->cy = int16_t(r.Word());
  r.NameOrId(&t->menu, &t->menuIsId, &t->menuId);
  t->cls = r.Str();
  t->caption = r.Str();
  // These two fields exist only with DS_SETFONT. Reading them without the flag would shift every
  // item that follows.
  if (t->style & DS_SETFONT) {
    t->pointSize = r.Word();
    t->face = r.Str();
  }
  if (!r.ok) {
    if (error) *error = "dialog template header is cut short";
    return false;
  }
  for (int i = 0; i < count; ++i) {
    Item it;
    it.x = int16_t(r.Word());
    it.y = int16_t(r.Word());
    it.cx = int16_t(r.Word());
    it.cy = int16_t(r.Word());
    it.id = r.Word();
    it.style = r.Dword();
    // A first byte with the high bit set is a one-byte class code; anything else starts a class
    // name.
    if (r.at < r.n && (r.p[r.at] & 0x80)) {
      uint8_t code = r.Byte();
      if (code < 0x80 || code > 0x85) {
        if (error) *error = "dialog item " + std::to_string(i) + " has an unknown class code";
        return false;
      }
      it.cls = kPredefined[code - 0x80];
    } else {
      it.cls = r.Str();
    }
    r.NameOrId(&it.text, &it.textIsId, &it.textId);
    int extra = r.Byte();
    // The creation data must fit in what is left before it is copied: at offset 95 of 100, a
    // length of 10 fails.
    if (r.at + size_t(extra) > r.n) r.ok = false;
    if (r.ok && extra) it.data.assign(r.p + r.at, r.p + r.at + extra);
    r.at += size_t(extra);
    if (!r.ok) {
      if (error) *error = "dialog item " + std::to_string(i) + " is cut short";
      return false;
    }
    t->items.push_back(std::move(it));
  }
  return true;
}

// The inverse of ParseTemplate, so the field order here must match it exactly. The item count and
// each item's data length are stored in one byte, so both must stay at 255 or less to read back
// the same.
std::vector<uint8_t> WriteTemplate(const Template& t) {
  std::vector<uint8_t> b;
  auto w8 = [&](unsigned v) { b.push_back(uint8_t(v)); };
  auto w16 = [&](unsigned v) {
    w8(v & 0xFF);
    w8((v >> 8) & 0xFF);
  };
  auto w32 = [&](DWORD v) {
    w16(v & 0xFFFF);
    w16(v >> 16);
  };
  auto str = [&](const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    w8(0);
  };
  w32(t.style);
  w8(unsigned(t.items.size()));
  w16(WORD(t.x));
  w16(WORD(t.y));
  w16(WORD(t.cx));
  w16(WORD(t.cy));
  if (t.menuIsId) {
    w8(0xFF);
    w16(t.menuId);
  } else {
    str(t.menu);
  }
  str(t.cls);
  str(t.caption);
  if (t.style & DS_SETFONT) {
    w16(WORD(t.pointSize));
    str(t.face);
  }
  for (const Item& it : t.items) {
    w16(WORD(it.x));
    w16(WORD(it.y));
    w16(WORD(it.cx));
    w16(WORD(it.cy));
    w16(it.id);
    w32(it.style);
    // A predefined class is written as its one-byte code; -1 means the name is spelled out.
    int code = -1;
    for (int k = 0; k < 6; ++k)
      if (NameEquals(kPredefined[k], it.cls.c_str())) code = k;
    if (code >= 0)
      w8(unsigned(0x80 + code));
    else
      str(it.cls);
    if (it.textIsId) {
      w8(0xFF);
      w16(it.textId);
    } else {
      str(it.text);
    }
    w8(unsigned(it.data.size()));
    b.insert(b.end(), it.data.begin(), it.data.end());
  }
  return b;
}

void FontUnits(HFONT font, int* cx, int* cy) {
  *cx = 8;
  *cy = 16;
  // Without a screen DC the values set above, 8 by 16, stand.
  HDC dc = GetDC(0);
  if (!dc) return;
  HGDIOBJ old = font ? SelectObject(dc, font) : 0;
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  DWORD ext = GetTextExtent(dc, kLetters, 52);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // The average width of the 52 letters: an extent of 364 gives 7. The lower limit of 1 keeps a
  // tiny font from producing zero units.
  if (LOWORD(ext)) *cx = std::max(1, int(LOWORD(ext)) / 52);
  if (tm.tmHeight > 0) *cy = tm.tmHeight;
  // The font must be out of the DC before its owner can delete it.
  if (old) SelectObject(dc, old);
  ReleaseDC(0, dc);
}

HWND CreateFromTemplate(HINSTANCE inst, const Template& t, HWND owner, DLGPROC proc, LPARAM param) {
  EnsureClasses();
  if (owner && !IsWindow(owner)) return 0;
  // The font first: the base units come from it.
  HFONT font = 0;
  int bx, by;
  if (t.style & DS_SETFONT) {
    HDC dc = GetDC(0);
    int lpy = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(0, dc);
    // The negative height asks for character height rather than cell height: 8 points at 96 dots
    // per inch is 10.67, rounded to -11.
    font = CreateFont(-MulDiv(t.pointSize, lpy ? lpy : 96, 72), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                      VARIABLE_PITCH | FF_SWISS, t.face.c_str());
    FontUnits(font, &bx, &by);
  } else {
    DWORD u = GetDialogBaseUnits();
    bx = LOWORD(u);
    by = HIWORD(u);
  }

  DWORD style = t.style;
  DWORD exStyle = (style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
  // Horizontal units are a quarter of the base width and vertical ones an eighth of the base
  // height. With base units 8 by 16, a 100 by 50 template gives a client area of 200 by 100
  // pixels.
  RECT rc{0, 0, MulDiv(t.cx, bx, 4), MulDiv(t.cy, by, 8)};
  bool hasMenu = !t.menu.empty() || t.menuIsId;
  AdjustWindowRectEx(&rc, style & ~WS_VISIBLE, hasMenu, exStyle);
  // The adjusted rectangle starts at a negative offset, say -3 for a 3-pixel frame. Adding it
  // moves the frame outward, so the client area lands on the template's position.
  int x = MulDiv(t.x, bx, 4) + rc.left, y = MulDiv(t.y, by, 8) + rc.top;
  HWND parentForPos = (style & WS_CHILD) ? owner : 0;
  // A popup's position counts from the owner's client area unless DS_ABSALIGN is set; a child's is
  // already relative to its parent.
  if (!(style & WS_CHILD) && owner && !(style & DS_ABSALIGN)) {
    POINT o{0, 0};
    ClientToScreen(owner, &o);
    x += o.x;
    y += o.y;
  }
  (void)parentForPos;
  // Keep a popup on the screen.
  if (!(style & WS_CHILD)) {
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // On a 640-pixel screen, a 200-pixel dialog at 500 moves to 440. One wider than the screen
    // starts at 0, so its left edge stays visible.
    if (x + w > sw) x = std::max(0, sw - w);
    if (y + h > sh) y = std::max(0, sh - h);
    if (x < 0) x = 0;
    if (y < 0) y = 0;
  }
  HMENU menu = 0;
  if (hasMenu) menu = LoadMenu(inst, t.menuIsId ? MAKEINTRESOURCE(t.menuId) : t.menu.c_str());

  LPCSTR cls = t.cls.empty() ? WC_DIALOG : t.cls.c_str();
  // Created hidden whatever the template says. It is shown at the end, after WM_INITDIALOG has had
  // its chance to fill the controls.
  HWND hDlg = CreateWindowEx(exStyle, cls, t.caption.c_str(), style & ~WS_VISIBLE, x, y, rc.right - rc.left,
                             rc.bottom - rc.top, owner, menu, inst, nullptr);
  if (!hDlg) {
    // With no window there is no DlgState to own the font, so both handles are released here.
    if (font) DeleteObject(font);
    if (menu) DestroyMenu(menu);
    return 0;
  }
  DlgState& st = Dialogs()[hDlg];
  st = DlgState{};
  st.font = font;
  st.ownFont = font != 0;
  st.bx = bx;
  st.by = by;
  // Set only after creation, so the dialog procedure's first message from this function is
  // WM_SETFONT, or WM_INITDIALOG when the template names no font.
  SetWindowLong(hDlg, DWL_DLGPROC, LONG_PTR(proc));
  if (font) SendMessage(hDlg, WM_SETFONT, WPARAM(font), 0);
  if (!IsWindow(hDlg)) return 0;

  for (const Item& it : t.items) {
    LPCSTR text = it.textIsId ? MAKEINTRESOURCE(it.textId) : it.text.c_str();
    HWND c = CreateWindowEx(WS_EX_NOPARENTNOTIFY, it.cls.c_str(), text, it.style | WS_CHILD, MulDiv(it.x, bx, 4),
                            MulDiv(it.y, by, 8), MulDiv(it.cx, bx, 4), MulDiv(it.cy, by, 8), hDlg, HMENU(it.id), inst,
                            it.data.empty() ? nullptr : const_cast<uint8_t*>(it.data.data()));
    // Creating a control can run program code that destroys the dialog; its handle must not be
    // used after that.
    if (!IsWindow(hDlg)) return 0;
    if (!c) {
      // A control that cannot be made fails the whole dialog, as Windows does.
      DestroyWindow(hDlg);
      return 0;
    }
    if (font) SendMessage(c, WM_SETFONT, WPARAM(font), 0);
    // The low four bits of a button's style hold its type. If several are default buttons, the
    // last one's id stays.
    if (NameEquals("BUTTON", it.cls.c_str()) && (it.style & 0x0F) == BS_DEFPUSHBUTTON)
      if (DlgState* s = StateOf(hDlg)) s->defId = it.id;
  }
  if (!IsWindow(hDlg)) return 0;
  if (style & DS_SYSMODAL) SetSysModalWindow(hDlg);
  HWND first = GetNextDlgTabItem(hDlg, 0, FALSE);
  // TRUE asks for the first tab stop; the template's default button keeps its look.
  if (SendMessage(hDlg, WM_INITDIALOG, WPARAM(first), param) && IsWindow(first)) {
    if (SendMessage(first, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
      SendMessage(first, WM_USER + 1 /* EM_SETSEL */, 0, MAKELONG(0, 0x7FFF));
    SetFocus(first);
  }
  if (!IsWindow(hDlg)) return 0;
  // A dialog ended during WM_INITDIALOG is never shown.
  if ((style & WS_VISIBLE) && !(StateOf(hDlg) && StateOf(hDlg)->ended)) {
    ShowWindow(hDlg, SW_SHOWNORMAL);
    UpdateWindow(hDlg);
  }
  return hDlg;
}

int RunModal(HWND hDlg, HWND owner, int kind) {
  DlgState* st = StateOf(hDlg);
  if (!st) return -1;
  st->modal = true;
  // Only an owner that was enabled is disabled and remembered, so one that was already disabled is
  // not enabled by mistake at the end.
  if (owner && IsWindowEnabled(owner) && !st->ended) {
    EnableWindow(owner, FALSE);
    st->disabledOwner = owner;
  }
  if (!st->ended) {
    if (!IsWindowVisible(hDlg)) ShowWindow(hDlg, SW_SHOWNORMAL);
    UpdateWindow(hDlg);
  }
  bool quit = false;
  int quitCode = 0;
  DWORD style = DWORD(GetWindowLong(hDlg, GWL_STYLE));
  while ((st = StateOf(hDlg)) && !st->ended && IsWindow(hDlg)) {
    MSG m;
    // An empty queue leads to idle work, then WM_ENTERIDLE to the owner, and only then to a
    // blocking wait. Either idle step can end the dialog, so the state is checked after each;
    // otherwise the wait could block with nothing left to wait for.
    if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      ModalIdle(kind, hDlg);
      if (!(st = StateOf(hDlg)) || st->ended) break;
      if (!(style & DS_NOIDLEMSG) && owner && IsWindow(owner))
        SendMessage(owner, WM_ENTERIDLE, WPARAM(kind), LPARAM(hDlg));
      if (!(st = StateOf(hDlg)) || st->ended) break;
      // A message found here falls through to the handling below. GetMessage returns zero only for
      // WM_QUIT.
      if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      } else if (!GetMessage(&m, 0, 0, 0)) {
        quit = true;
        quitCode = int(m.wParam);
        break;
      }
    }
    if (m.message == WM_QUIT) {
      quit = true;
      quitCode = int(m.wParam);
      break;
    }
    // Message filters see the message first, then dialog keys such as Tab are tried, and only what
    // both decline is dispatched normally.
    if (CallMsgFilter(&m, kind)) continue;
    if (!DialogMessage(hDlg, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  // A quit ends the dialog as cancelled; the caller's own loop sees the quit.
  int result = IDCANCEL;
  // A dialog destroyed without EndDialog has no entry left, and its result stays IDCANCEL.
  if ((st = StateOf(hDlg)) && st->ended) result = st->result;
  // The owner must be enabled before the dialog is destroyed, or activation could not return to
  // it.
  if (st && st->disabledOwner && IsWindow(st->disabledOwner)) EnableWindow(st->disabledOwner, TRUE);
  if (st) st->disabledOwner = 0;
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
  // The loop took the quit off the queue, so it is posted again once the dialog is gone.
  if (quit) PostQuitMessage(quitCode);
  return result;
}

namespace {
// The default look goes to the focused push button, else to the default id's button.
// With the focus elsewhere the look is left alone, unless the default id changed.
void UpdateDefaultLook(HWND hDlg, bool idChanged = false) {
  HWND focus = GetFocus();
  if (focus && !IsChild(hDlg, focus)) {
    if (!idChanged) return;
    focus = 0;
  }
  LRESULT fc = focus ? SendMessage(focus, WM_GETDLGCODE, 0, 0) : 0;
  HWND want = 0;
  // Either flag marks a push button, so a focused one takes the default look whether or not it had
  // it before.
  if (fc & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
    want = focus;
  else if (WORD id = StoredDefId(hDlg))
    want = GetDlgItem(hDlg, id);
  // Leaves at most one button with the default look: others that have it lose it, and the wanted
  // one gains it if needed.
  for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    LRESULT code = SendMessage(c, WM_GETDLGCODE, 0, 0);
    if ((code & DLGC_DEFPUSHBUTTON) && c != want) SendMessage(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if ((code & DLGC_UNDEFPUSHBUTTON) && c == want) SendMessage(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
}
}  // namespace

// Focus to a control the way the dialog manager gives it: an edit's text is selected.
void SetDlgFocus(HWND hDlg, HWND ctl) {
  if (!ctl || !IsWindow(ctl)) return;
  LRESULT code = SendMessage(ctl, WM_GETDLGCODE, 0, 0);
  if (code & DLGC_HASSETSEL) SendMessage(ctl, WM_USER + 1 /* EM_SETSEL */, 0, MAKELONG(0, 0x7FFF));
  SetFocus(ctl);
  // The focus change runs handlers that may have destroyed the dialog.
  if (IsWindow(hDlg)) UpdateDefaultLook(hDlg);
}

// Focus given back on activation: the default button's look is left alone.
void RestoreFocus(HWND ctl) {
  if (!ctl || !IsWindow(ctl)) return;
  if (SendMessage(ctl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
    SendMessage(ctl, WM_USER + 1 /* EM_SETSEL */, 0, MAKELONG(0, 0x7FFF));
  SetFocus(ctl);
}

WORD DefIdOf(HWND hDlg) { return StoredDefId(hDlg); }

// Starts with an empty map and drops an entry when its window is destroyed, so a reused handle
// does not inherit an old id. Erasing a handle that has no entry does nothing.
void WatchDefIds() {
  LooseDefIds().clear();
  AddObserver([](const ProcCall& c) {
    if (c.msg == WM_NCDESTROY) LooseDefIds().erase(c.hwnd);
  });
}

}  // namespace platform::user::dlg

using namespace platform::user;
using namespace platform::user::dlg;

extern "C" {

WINAPI_EXPORT HWND WINAPI CreateDialogIndirectParam(HINSTANCE inst, const void FAR* tmpl, HWND owner, DLGPROC proc,
                                                    LPARAM param) {
  if (!tmpl) return 0;
  Template t;
  // A template in memory carries no size; Win16 kept it within one 64 KB segment.
  if (!ParseTemplate(static_cast<const uint8_t*>(tmpl), 0xFFFF, &t, nullptr)) return 0;
  return CreateFromTemplate(inst, t, owner, proc, param);
}

WINAPI_EXPORT HWND WINAPI CreateDialogIndirect(HINSTANCE inst, const void FAR* tmpl, HWND owner, DLGPROC proc) {
  return CreateDialogIndirectParam(inst, tmpl, owner, proc, 0);
}

}  // extern "C"

namespace platform::user::dlg {
namespace {
bool LoadTemplate(HINSTANCE inst, LPCSTR name, Template* t) {
  HRSRC r = FindResource(inst, name, RT_DIALOG);
  if (!r) return false;
  HGLOBAL h = LoadResource(inst, r);
  if (!h) return false;
  const void* p = LockResource(h);
  DWORD size = SizeofResource(inst, r);
  // Parsing copies every string and data block into the Template, so the resource can be released
  // before any window is made.
  bool ok = p && ParseTemplate(static_cast<const uint8_t*>(p), size, t, nullptr);
  UnlockResource(h);
  FreeResource(h);
  return ok;
}
}  // namespace
}  // namespace platform::user::dlg

extern "C" {

WINAPI_EXPORT HWND WINAPI CreateDialogParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  Template t;
  if (!LoadTemplate(inst, name, &t)) return 0;
  return CreateFromTemplate(inst, t, owner, proc, param);
}

WINAPI_EXPORT HWND WINAPI CreateDialog(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc) {
  return CreateDialogParam(inst, name, owner, proc, 0);
}

WINAPI_EXPORT int WINAPI DialogBoxParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  Template t;
  if (!LoadTemplate(inst, name, &t)) return -1;
  // The same top-level window serves as owner at creation and as the window RunModal disables.
  HWND top = OwnerTop(owner);
  HWND h = CreateFromTemplate(inst, t, top, proc, param);
  if (!h) return -1;
  return RunModal(h, top, MSGF_DIALOGBOX);
}

WINAPI_EXPORT int WINAPI DialogBox(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc) {
  return DialogBoxParam(inst, name, owner, proc, 0);
}

WINAPI_EXPORT int WINAPI DialogBoxIndirectParam(HINSTANCE inst, HGLOBAL hTmpl, HWND owner, DLGPROC proc, LPARAM param) {
  const void* p = hTmpl ? GlobalLock(hTmpl) : nullptr;
  if (!p) return -1;
  Template t;
  DWORD size = GlobalSize(hTmpl);
  // A reported size of zero falls back to the 64 KB limit; parsing ends after the last item
  // anyway.
  bool ok = ParseTemplate(static_cast<const uint8_t*>(p), size ? size : 0xFFFF, &t, nullptr);
  GlobalUnlock(hTmpl);
  if (!ok) return -1;
  HWND top = OwnerTop(owner);
  HWND h = CreateFromTemplate(inst, t, top, proc, param);
  if (!h) return -1;
  return RunModal(h, top, MSGF_DIALOGBOX);
}

WINAPI_EXPORT int WINAPI DialogBoxIndirect(HINSTANCE inst, HGLOBAL hTmpl, HWND owner, DLGPROC proc) {
  return DialogBoxIndirectParam(inst, hTmpl, owner, proc, 0);
}

WINAPI_EXPORT void WINAPI EndDialog(HWND hDlg, int result) {
  DlgState* st = StateOf(hDlg);
  if (!st || !IsWindow(hDlg)) return;
  // The window is not destroyed here. For a modal dialog the loop does that after reading the
  // result; a call during WM_INITDIALOG comes before modal is set, so only these two fields change
  // and RunModal returns at once.
  st->ended = true;
  st->result = result;
  if (st->modal) {
    // The owner comes back before the dialog goes, so activation returns to it.
    if (st->disabledOwner && IsWindow(st->disabledOwner)) EnableWindow(st->disabledOwner, TRUE);
    st->disabledOwner = 0;
    ShowWindow(hDlg, SW_HIDE);
  }
}

WINAPI_EXPORT LRESULT WINAPI DefDlgProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (!IsWindow(hDlg)) return 0;
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLong(hDlg, DWL_DLGPROC));
  if (proc) {
    BOOL r = proc(hDlg, msg, wp, lp);
    // The answer to WM_INITDIALOG is returned as it is, because CreateFromTemplate uses it to
    // decide who sets the focus.
    if (!IsWindow(hDlg) || msg == WM_INITDIALOG) return r;
    if (r) {
      // Nonzero means handled. For the messages listed the value is itself the answer, such as a
      // brush; for others the answer is what the procedure stored in DWL_MSGRESULT.
      switch (msg) {
        case WM_CTLCOLOR:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
        case WM_INITDIALOG:
          return r;
        default:
          return GetWindowLong(hDlg, DWL_MSGRESULT);
      }
    }
  }
  DlgState* st = StateOf(hDlg);
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_ERASEBKGND: {
      HDC hdc = HDC(wp);
      // The dialog asks itself for the brush, so its procedure can choose the background colour.
      HBRUSH br = HBRUSH(SendMessage(hDlg, WM_CTLCOLOR, wp, MAKELPARAM(hDlg, CTLCOLOR_DLG)));
      if (hdc && br) {
        RECT rc;
        GetClientRect(hDlg, &rc);
        FillRect(hdc, &rc, br);
      }
      return 1;
    }
    case WM_SHOWWINDOW:
      if (!wp && st) {
        HWND f = GetFocus();
        if (f && IsChild(hDlg, f)) st->focusSave = f;
      }
      return DefWindowProc(hDlg, msg, wp, lp);
    case WM_ACTIVATE:
      if (st) {
        if (LOWORD(wp) == WA_INACTIVE) {
          HWND f = GetFocus();
          if (f && IsChild(hDlg, f)) st->focusSave = f;
        } else {
          HWND f = st->focusSave;
          HWND now = GetFocus();
          if (!f && now && IsChild(hDlg, now)) return 0;  // already inside, where WM_INITDIALOG put it
          // The saved control may be gone or moved elsewhere; the first tab stop then takes its
          // place.
          if (!f || !IsWindow(f) || !IsChild(hDlg, f)) f = GetNextDlgTabItem(hDlg, 0, FALSE);
          if (f) RestoreFocus(f);
        }
      }
      return 0;
    case WM_SETFOCUS: {
      HWND f = st ? st->focusSave : 0;
      if (!f || !IsWindow(f) || !IsChild(hDlg, f)) f = GetNextDlgTabItem(hDlg, 0, FALSE);
      if (f) RestoreFocus(f);
      return 0;
    }
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hDlg, IDCANCEL);
      // A disabled Cancel button blocks closing. With no Cancel button at all, the command is
      // still posted.
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      PostMessage(hDlg, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
      return 0;
    }
    case WM_NCDESTROY: {
      auto it = Dialogs().find(hDlg);
      if (it != Dialogs().end()) {
        if (it->second.ownFont && it->second.font) DeleteObject(it->second.font);
        // Covers a modal dialog destroyed without EndDialog, which would otherwise leave its owner
        // disabled.
        if (it->second.disabledOwner && IsWindow(it->second.disabledOwner))
          EnableWindow(it->second.disabledOwner, TRUE);
        Dialogs().erase(it);
      }
      return DefWindowProc(hDlg, msg, wp, lp);
    }
    case DM_GETDEFID: {
      // The flag in the high word tells a found id from a plain zero, which means no default
      // button.
      if (WORD id = StoredDefId(hDlg)) return LRESULT(MAKELONG(id, DC_HASDEFID));
      HWND b = DefaultLookingButton(hDlg);
      WORD id = b ? WORD(GetDlgCtrlID(b)) : 0;
      return id ? LRESULT(MAKELONG(id, DC_HASDEFID)) : 0;
    }
    case DM_SETDEFID: {
      if (st) {
        st->defId = wp;
      } else {
        EnsureClasses();  // watches for the window's end
        LooseDefIds()[hDlg] = wp;
      }
      UpdateDefaultLook(hDlg, true);
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      // A nonzero low word in lp means wp is the control itself. Otherwise wp gives the direction,
      // and nonzero goes backwards.
      HWND target = LOWORD(lp) ? HWND(wp) : GetNextDlgTabItem(hDlg, GetFocus(), wp != 0);
      if (target && IsChild(hDlg, target)) SetDlgFocus(hDlg, target);
      return 0;
    }
    case WM_SETFONT:
      // CreateFromTemplate sends the very font already stored here. Without this test that font
      // would be deleted while in use.
      if (st && HFONT(wp) != st->font) {
        if (st->ownFont && st->font) DeleteObject(st->font);
        st->ownFont = false;
        st->font = HFONT(wp);
      }
      return 0;
    case WM_GETFONT:
      return st ? st->font : 0;
    default:
      return DefWindowProc(hDlg, msg, wp, lp);
  }
}

WINAPI_EXPORT void WINAPI MapDialogRect(HWND hDlg, RECT FAR* rc) {
  if (!rc) return;
  DlgState* st = StateOf(hDlg);
  int bx, by;
  // A dialog uses the units of its own font, so the result matches how its controls were laid out.
  // Another window falls back to the system font's units.
  if (st) {
    bx = st->bx;
    by = st->by;
  } else {
    if (!IsWindow(hDlg)) return;
    DWORD u = GetDialogBaseUnits();
    bx = LOWORD(u);
    by = HIWORD(u);
  }
  rc->left = MulDiv(rc->left, bx, 4);
  rc->right = MulDiv(rc->right, bx, 4);
  rc->top = MulDiv(rc->top, by, 8);
  rc->bottom = MulDiv(rc->bottom, by, 8);
}

WINAPI_EXPORT DWORD WINAPI GetDialogBaseUnits(void) {
  // The system font never changes in a session; measuring it costs a DC.
  static DWORD cached = 0;
  if (cached) return cached;
  int cx, cy;
  FontUnits(HFONT(GetStockObject(SYSTEM_FONT)), &cx, &cy);
  DWORD units = MAKELONG(cx, cy);
  // The result is kept only if a DC can be had, so the 8 by 16 fallback is not cached for the
  // session.
  if (HDC dc = GetDC(0)) {
    ReleaseDC(0, dc);
    cached = units;
  }
  return units;
}

}  // extern "C"
