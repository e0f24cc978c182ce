/*
 * Drives dialogs from a test by queueing steps on a ModalScript, and reads a file dialog's
 * controls into plain strings. Each queued step looks up the active window when it runs, not when
 * it is queued, because the dialog need not exist yet.
 */
#include "testkit/commdlg_kit.h"

#include <commdlg.h>

namespace testkit {
namespace {

// List boxes and combo boxes use different message numbers, so the caller passes the pair that
// fits the control.
std::vector<std::string> ListItems(HWND list, UINT count, UINT get) {
  std::vector<std::string> out;
  int n = int(SendMessage(list, count, 0, 0));
  for (int i = 0; i < n; ++i) {
    char buf[256] = {0};
    SendMessage(list, get, WPARAM(i), LPARAM(buf));
    out.push_back(buf);
  }
  return out;
}

std::string Text(HWND h) {
  char buf[256] = {0};
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

}  // namespace

HWND ActiveDialog() { return GetActiveWindow(); }

// A modal loop runs one step each time it goes idle: a message keeps it turning
// so that the next step comes even when this one changed nothing on the screen.
void Nudge(HWND dlg) {
  if (IsWindow(dlg)) PostMessage(dlg, WM_NULL, 0, 0);
}

void TypeAndPress(ModalScript& s, int id, const std::string& text, int button) {
  // The values are captured by copy, since the step runs after this function has returned.
  s.Then(MSGF_DIALOGBOX, [id, text, button]() {
    HWND dlg = ActiveDialog();
    SetDlgItemText(dlg, id, text.c_str());
    // Sends the notification a click would cause. The dialog may be gone afterwards, which Nudge
    // checks for.
    SendMessage(dlg, WM_COMMAND, WPARAM(button), MAKELPARAM(GetDlgItem(dlg, button), BN_CLICKED));
    Nudge(dlg);
    return 0;
  });
}

void Press(ModalScript& s, int button) {
  s.Then(MSGF_DIALOGBOX, [button]() {
    HWND dlg = ActiveDialog();
    SendMessage(dlg, WM_COMMAND, WPARAM(button), MAKELPARAM(GetDlgItem(dlg, button), BN_CLICKED));
    Nudge(dlg);
    return 0;
  });
}

void AnswerMessageBox(ModalScript& s, int answer) {
  // Here the step's return value is itself the answer; the dialog steps return 0.
  s.Then(MSGF_MESSAGEBOX, [answer]() { return answer; });
}

void Look(ModalScript& s, std::function<void(HWND)> look) {
  s.Then(MSGF_DIALOGBOX, [look]() {
    HWND dlg = ActiveDialog();
    look(dlg);
    Nudge(dlg);
    return 0;
  });
}

FileDialogView ViewFileDialog(HWND dlg) {
  FileDialogView v;
  v.title = Text(dlg);
  v.folder = Text(GetDlgItem(dlg, stc1));
  v.name = Text(GetDlgItem(dlg, edt1));
  v.files = ListItems(GetDlgItem(dlg, lst1), LB_GETCOUNT, LB_GETTEXT);
  v.folders = ListItems(GetDlgItem(dlg, lst2), LB_GETCOUNT, LB_GETTEXT);
  v.filters = ListItems(GetDlgItem(dlg, cmb1), CB_GETCOUNT, CB_GETLBTEXT);
  return v;
}

}  // namespace testkit
