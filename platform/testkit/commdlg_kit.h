// The common dialogs in the test kit: steps of a modal script that answer
// them as a person would, and a read-out of what the file dialog shows.
#pragma once

#include <string>
#include <vector>

#include "testkit/user_kit.h"

namespace testkit {

// The dialog that is up (the active window while a modal script step runs).
HWND ActiveDialog();

// Types `text` into the dialog's control `id` and presses the button `button`.
void TypeAndPress(ModalScript& s, int id, const std::string& text, int button = IDOK);
// Presses a button of the dialog that is up.
void Press(ModalScript& s, int button);
// Answers the next message box with `answer` (IDOK, IDYES, ...).
void AnswerMessageBox(ModalScript& s, int answer);
// Runs `look` on the dialog that is up, then lets the next step go on.
void Look(ModalScript& s, std::function<void(HWND dlg)> look);

// What an open or save dialog shows.
struct FileDialogView {
  std::string title, folder, name;
  std::vector<std::string> files, folders, filters;
};
FileDialogView ViewFileDialog(HWND dlg);

}  // namespace testkit
