// The Settings menu's commands for the fonts, the display, the colours and the
// signatures.
#include "shell/colours.h"
#include "shell/display.h"
#include "shell/fonts.h"
#include "shell/shell.h"
#include "shell/signatures.h"

namespace {

// Adapts four settings dialogs to the command table's handler form: each handler passes on just
// the frame window and returns non-zero unless the dialog's result is negative.
LRESULT FontsCommand(HWND hwndFrame, WORD, HWND, WORD) { return FontSettings(hwndFrame) >= 0; }
LRESULT DisplayCommand(HWND hwndFrame, WORD, HWND, WORD) { return DisplaySettings(hwndFrame) >= 0; }
LRESULT ColoursCommand(HWND hwndFrame, WORD, HWND, WORD) { return ColourSettings(hwndFrame) >= 0; }
LRESULT SignatureCommand(HWND hwndFrame, WORD, HWND, WORD) { return SignatureSettings(hwndFrame) >= 0; }

}  // namespace

// The ids need existing rows in the command table, as the results of SetCommandHandler are
// ignored.
void InstallSettingsCommands() {
  SetCommandHandler(2070, FontsCommand);
  SetCommandHandler(2100, DisplayCommand);
  SetCommandHandler(2105, ColoursCommand);
  SetCommandHandler(2076, SignatureCommand);
}
