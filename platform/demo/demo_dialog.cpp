// The demo's menus and its dialog: a menu bar on one window, a modal dialog
// with the standard buttons and texts, and message boxes.
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Puts a menu bar on an existing window by subclassing it, and opens message boxes and a modal
// dialog from its commands. DemoDialogSetUp builds the menus and swaps in MenuWindowProc, which
// handles the menu commands and hands other messages to the procedure it replaced. RunDialog
// writes a dialog template into memory; DemoDlgProc fills the controls from g_wrap and g_colour
// and stores them back on OK. Those globals outlive the dialog, so its next opening shows the last
// accepted choice, and the Wrap menu item shares g_wrap with the check box.
enum { IDM_DIALOG = 500, IDM_ASK, IDM_WRAP, IDM_ABOUT, IDM_CLOSE };
// The three radio ids must stay consecutive: CheckRadioButton takes the range IDC_RED to IDC_BLUE,
// and the OK handler loops over it.
enum { IDC_NAME = 600, IDC_WRAPBOX, IDC_RED, IDC_GREEN, IDC_BLUE, IDC_STATE };

// The procedure the window had before. Set up one window, once: a second call on it would store
// MenuWindowProc here and make it forward to itself.
WNDPROC g_oldProc = nullptr;
HINSTANCE g_inst = 0;
BOOL g_wrap = TRUE;
int g_colour = IDC_RED;

// A dialog template in the Windows 3.1 layout, written field by field.
class TemplateWriter {
 public:
  TemplateWriter(DWORD style, int cx, int cy, const char* caption) {
    D(style);
    // Remembers where the item count sits, at offset 4 just after the style, so that Item can
    // raise it later.
    count_ = bytes_.size();
    B(0);
    W(0);
    W(0);
    W(WORD(cx));
    W(WORD(cy));
    S("");
    S("");
    S(caption);
    // Font size and name belong to the layout only under DS_SETFONT, so the style passed in must
    // carry that flag; otherwise these bytes would be read as the first item.
    W(8);
    S("Helv");
  }
  // Appends one control. The order of calls is also the tab order and decides which controls a
  // WS_GROUP spans. The count is a single byte, so a template holds at most 255 items.
  void Item(const char* cls, const char* text, WORD id, DWORD style, int x, int y, int cx, int cy) {
    W(WORD(x));
    W(WORD(y));
    W(WORD(cx));
    W(WORD(cy));
    W(id);
    D(style | WS_CHILD | WS_VISIBLE);
    S(cls);
    S(text);
    B(0);
    bytes_[count_]++;
  }
  // Copies the bytes into a movable block that the caller must release with GlobalFree; 0 means
  // the allocation failed.
  HGLOBAL Global() const {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, DWORD(bytes_.size()));
    if (!h) return 0;
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    for (size_t i = 0; i < bytes_.size(); ++i) p[i] = bytes_[i];
    GlobalUnlock(h);
    return h;
  }

 private:
  void B(unsigned v) { bytes_.push_back(BYTE(v)); }
  void W(WORD v) {
    B(v & 0xFF);
    B(v >> 8);
  }
  void D(DWORD v) {
    W(WORD(v & 0xFFFF));
    W(WORD(v >> 16));
  }
  void S(const char* s) {
    for (; *s; ++s) B(BYTE(*s));
    B(0);
  }
  std::vector<BYTE> bytes_;
  size_t count_ = 0;
};

BOOL CALLBACK DemoDlgProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SetDlgItemText(hDlg, IDC_NAME, "Tab, arrows, Alt+letter, Enter and Esc all work here.");
      CheckDlgButton(hDlg, IDC_WRAPBOX, g_wrap);
      CheckRadioButton(hDlg, IDC_RED, IDC_BLUE, g_colour);
      return TRUE;
    case WM_COMMAND:
      switch (wp) {
        case IDOK:
          // The controls are read before EndDialog, and only on this path, so Cancel or Esc leaves
          // both globals as they were.
          g_wrap = IsDlgButtonChecked(hDlg, IDC_WRAPBOX);
          for (int id = IDC_RED; id <= IDC_BLUE; ++id)
            if (IsDlgButtonChecked(hDlg, id)) g_colour = id;
          EndDialog(hDlg, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(hDlg, IDCANCEL);
          return TRUE;
        case IDC_STATE: {
          std::string s = std::string("Wrap is ") + (IsDlgButtonChecked(hDlg, IDC_WRAPBOX) ? "on." : "off.");
          MessageBox(hDlg, s.c_str(), "State", MB_OK | MB_ICONASTERISK);
          return TRUE;
        }
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

void RunDialog(HWND hwnd) {
  TemplateWriter t(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 200, 118, "Demo dialog");
  t.Item("STATIC", "", IDC_NAME, SS_LEFT | SS_NOPREFIX, 8, 6, 184, 18);
  t.Item("BUTTON", "&Colour", 0xFFFF, BS_GROUPBOX, 8, 28, 90, 52);
  // WS_GROUP here opens the radio group and the one on the wrap box ends it, which keeps the arrow
  // keys and the automatic unchecking among the three colours.
  t.Item("BUTTON", "&Red", IDC_RED, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 40, 60, 10);
  t.Item("BUTTON", "&Green", IDC_GREEN, BS_AUTORADIOBUTTON, 14, 52, 60, 10);
  t.Item("BUTTON", "&Blue", IDC_BLUE, BS_AUTORADIOBUTTON, 14, 64, 60, 10);
  t.Item("BUTTON", "&Wrap long lines", IDC_WRAPBOX, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 106, 34, 90, 10);
  t.Item("STATIC", "", 0xFFFF, SS_GRAYFRAME, 106, 50, 86, 30);
  t.Item("BUTTON", "&State...", IDC_STATE, BS_PUSHBUTTON | WS_TABSTOP, 112, 58, 74, 14);
  t.Item("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 52, 94, 44, 14);
  t.Item("BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 104, 94, 44, 14);
  HGLOBAL h = t.Global();
  if (!h) return;
  // The call returns after the dialog has closed, so the template can be freed right behind it.
  DialogBoxIndirect(g_inst, h, hwnd, DemoDlgProc);
  GlobalFree(h);
}

LRESULT CALLBACK MenuWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The mark is refreshed as a popup opens, so neither the dialog nor the menu command has to
  // update it when g_wrap changes.
  if (msg == WM_INITMENUPOPUP) CheckMenuItem(HMENU(wp), IDM_WRAP, g_wrap ? MF_CHECKED : MF_UNCHECKED);
  // A zero low word of lp means a menu sent the command; a control would put its window handle
  // there.
  if (msg == WM_COMMAND && LOWORD(lp) == 0) {
    switch (wp) {
      case IDM_DIALOG:
        RunDialog(hwnd);
        return 0;
      case IDM_ASK: {
        int r = MessageBox(hwnd, "Keep the changes to this window?", "Demo", MB_YESNOCANCEL | MB_ICONQUESTION);
        MessageBox(hwnd, r == IDYES ? "You chose Yes." : r == IDNO ? "You chose No." : "You cancelled.", "Demo", MB_OK);
        return 0;
      }
      case IDM_WRAP:
        g_wrap = !g_wrap;
        return 0;
      case IDM_ABOUT:
        MessageBox(hwnd, "The platform's dialogs, buttons, texts and menus.", "About the demo", MB_OK);
        return 0;
      case IDM_CLOSE:
        // Posted, not sent, so this handler has returned before the window begins to close.
        PostMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
      default:
        break;
    }
  }
  return CallWindowProc(g_oldProc, hwnd, msg, wp, lp);
}

}  // namespace

// Gives `hwnd` a menu bar whose items open the demo dialog and message boxes.
void DemoDialogSetUp(HWND hwnd, HINSTANCE inst) {
  g_inst = inst;
  HMENU bar = CreateMenu(), file = CreatePopupMenu(), view = CreatePopupMenu();
  if (!bar || !file || !view) return;
  AppendMenu(file, MF_STRING, IDM_DIALOG, "&Dialog...");
  AppendMenu(file, MF_STRING, IDM_ASK, "&Ask...");
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  AppendMenu(file, MF_STRING, IDM_CLOSE, "&Close");
  AppendMenu(view, MF_STRING, IDM_WRAP, "&Wrap");
  AppendMenu(view, MF_STRING | MF_GRAYED, 0x7FFF, "&Zoom (not here)");
  AppendMenu(bar, MF_POPUP, file, "&File");
  AppendMenu(bar, MF_POPUP, view, "&View");
  AppendMenu(bar, MF_STRING, IDM_ABOUT, "&About");
  g_oldProc = reinterpret_cast<WNDPROC>(SetWindowLong(hwnd, GWL_WNDPROC, LONG_PTR(MenuWindowProc)));
  SetMenu(hwnd, bar);
}
