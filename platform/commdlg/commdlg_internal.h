// What the common dialogs share: the extended error, template helpers and
// running a dialog with its hook and its standard or custom template.
#pragma once

#include <map>
#include <string>

#include "user/dialog_internal.h"
#include <commdlg.h>

namespace platform::commdlg {
namespace dlg = platform::user::dlg;

void SetError(DWORD code);

// A control of a standard template, in dialog units.
dlg::Item Control(const char* cls, WORD id, DWORD style, int x, int y, int cx, int cy, const char* text = "");

// Runs a modal dialog: the caller's template when asked for (by name from
// hInstance, or the template handle), else `standard`. -1 when it cannot be made.
int Run(HWND owner, const dlg::Template& standard, bool useTemplate, bool useHandle, HINSTANCE inst,
        LPCSTR templateName, DLGPROC proc, LPARAM param);

// A case-insensitive copy of a DOS path in the form the dialogs return (lower case).
std::string Lower(std::string s);

}  // namespace platform::commdlg
