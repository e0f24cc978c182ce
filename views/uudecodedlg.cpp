/*
 * Runs the dialog that saves a uuencoded file found in a message. Opening it passes the message
 * handle to Init, which looks for a file name in the text, fills the fields and keeps the handle
 * for Decode. OK makes Decode fetch the text again, build the path and write the file, so the
 * message must stay valid while the dialog is open. The folder, the typed name and the LF choice
 * live in statics, which all uses of the dialog share.
 */
#include "views/uudecodedlg.h"

#include <cstdio>
#include <cstring>

#include "msgbase/files.h"
#include "msgbase/texts.h"
#include "res/addrbook.h"
#include "views/addrbookui.h"
#include "views/maildir.h"
#include "views/uudecode.h"

namespace {

BOOL fInDefUUDecode;
// Kept between uses of the dialog.
char szSaveAs[15];
char szDirectory[PATH_MAX_DOS];
BOOL fExpandLF;
HMSG hDecodeMsg;

// Without a caret hook the result is -1 and the character 0, so only markers in the text can then
// locate a file.
LONG Caret(HMSG h, int* lpch) {
  *lpch = 0;
  return abHost.lpfnMessageCaret ? abHost.lpfnMessageCaret(h, lpch) : -1;
}

void EnableOk(HWND hDlg) {
  EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_UU_SAVEAS) && ItemHasText(hDlg, IDC_UU_DIRECTORY));
}

LRESULT Init(HWND hDlg, HMSG hMsg) {
  LPSTR text = hMsg ? GETMSGTEXT(hMsg) : nullptr;
  if (!text) {
    ShowTextBox(hDlg, 420, MB_OK | MB_ICONEXCLAMATION, IDS_UU_NOMEMORY);
    EndDialog(hDlg, 0);
    return 1;
  }
  MSGINFO mi{};
  GETMSGINFO(hMsg, &mi);
  mi.szTitle[sizeof mi.szTitle - 1] = 0;
  int ch;
  Caret(hMsg, &ch);
  char name[UU_NAME_MAX + 1];
  BOOL fAppend;
  BOOL found = FindUUOriginalName(text, mi.szTitle, ch, name, sizeof name, &fAppend);
  // The name is already copied into a local buffer, so the text can go before either outcome is
  // handled.
  FREEMSGTEXTBUFFER(text);
  if (!found) {
    ShowTextBox(hDlg, 0, MB_OK | MB_ICONEXCLAMATION, IDS_UU_NOFILE);
    EndDialog(hDlg, 0);
    return 1;
  }
  hDecodeMsg = hMsg;
  SetDlgItemText(hDlg, IDC_UU_ORIGINAL, name);
  // A name from a mail names no folder: only its base name is offered.
  char local[16];
  if (!MakeSafeLocalName(name, local, sizeof local)) local[0] = 0;
  SetDlgItemText(hDlg, IDC_UU_SAVEAS, local);
  if (abHost.lpfnExtensionDirectory) abHost.lpfnExtensionDirectory(local, szDirectory, sizeof szDirectory);
  SetDlgItemText(hDlg, IDC_UU_DIRECTORY, szDirectory);
  // 14 characters and the NUL exactly fill szSaveAs.
  SendDlgItemMessage(hDlg, IDC_UU_SAVEAS, EM_LIMITTEXT, 14, 0);
  SendDlgItemMessage(hDlg, IDC_UU_DIRECTORY, EM_LIMITTEXT, PATH_MAX_DOS - 1, 0);
  CheckDlgButton(hDlg, IDC_UU_APPEND, fAppend ? 1 : 0);
  CheckDlgButton(hDlg, IDC_UU_EXPANDLF, fExpandLF ? 1 : 0);
  EnableOk(hDlg);
  return 1;
}

void Decode(HWND hDlg) {
  LPSTR text = GETMSGTEXT(hDecodeMsg);
  if (!text) {
    ShowTextBox(hDlg, 420, MB_OK | MB_ICONEXCLAMATION, IDS_UU_NOMEMORY);
    return;
  }
  char dir[PATH_MAX_DOS], name[16], path[PATH_MAX_DOS + 16];
  GetItemText(hDlg, IDC_UU_DIRECTORY, dir, sizeof dir);
  GetItemText(hDlg, IDC_UU_SAVEAS, szSaveAs, sizeof szSaveAs);
  // The folder is remembered as typed, before a backslash is added for the join.
  std::snprintf(szDirectory, sizeof szDirectory, "%s", dir);
  size_t n = std::strlen(dir);
  // "C:\MAIL" becomes "C:\MAIL\". A folder that already fills dir gets none, but any name then
  // makes the path too long for the check below.
  if (n && dir[n - 1] != '\\' && n + 1 < sizeof dir) std::strcat(dir, "\\");
  if (!MakeDosFileName(hDlg, szSaveAs, name, TRUE)) {
    FREEMSGTEXTBUFFER(text);
    return;  // the user cancelled the name: the dialog stays
  }
  std::snprintf(path, sizeof path, "%s%s", dir, name);
  // path has 16 bytes beyond the limit, so the longest folder and name fit uncut and this test
  // sees their real length.
  if (std::strlen(path) >= PATH_MAX_DOS) {
    FREEMSGTEXTBUFFER(text);
    ShowTextBox(hDlg, 0, MB_OK | MB_ICONEXCLAMATION, IDS_UU_PATHTOOLONG, path);
    return;
  }
  fExpandLF = IsDlgButtonChecked(hDlg, IDC_UU_EXPANDLF) ? TRUE : FALSE;
  BOOL fAppend = IsDlgButtonChecked(hDlg, IDC_UU_APPEND) ? TRUE : FALSE;
  int ch;
  // A marker in the text wins over the caret. Decoding starts on the line after this offset, so a
  // caret used as the start belongs in the line before the data.
  LONG start = FindUUDataStart(text, Caret(hDecodeMsg, &ch));
  UURESULT r{};
  int res = start < 0 ? UUD_NODATA
                      : UUDecodeToFile(text, (DWORD)std::strlen(text), (DWORD)start, path, fAppend, fExpandLF, &r);
  FREEMSGTEXTBUFFER(text);
  switch (res) {
    case UUD_NODATA:
      ShowTextBox(hDlg, 0, MB_OK | MB_ICONEXCLAMATION, IDS_UU_NOSTART);
      return;
    case UUD_NOMEMORY:
      ShowTextBox(hDlg, 420, MB_OK | MB_ICONEXCLAMATION, IDS_UU_NOMEMORY);
      return;
    case UUD_CANNOTOPEN:
      ShowTextBox(hDlg, 488, MB_OK | MB_ICONEXCLAMATION, IDS_UU_CANNOTOPEN, path);
      return;
    case UUD_WRITEERROR:
      ShowTextBox(hDlg, 0, MB_OK | MB_ICONEXCLAMATION, IDS_UU_WRITEERROR, path);
      return;
  }
  // The file is already written here, even when no end line was found; only the message differs,
  // and the dialog closes either way.
  if (r.fEnd)
    ShowTextBox(hDlg, 0, MB_OK | MB_ICONINFORMATION, IDS_UU_COMPLETE, (unsigned long)r.dwBytes);
  else
    ShowTextBox(hDlg, 0, MB_OK | MB_ICONEXCLAMATION, IDS_UU_INCOMPLETE, (unsigned long)r.dwBytes);
  EndDialog(hDlg, 1);
}

LRESULT Handler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_TVDMHELPID:
      return ControlHelpText(IDD_UUDECODE, (int)wParam);
    case WM_INITDIALOG:
      return Init(hDlg, reinterpret_cast<HMSG>(lParam));
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          Decode(hDlg);
          return 1;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_UU_SAVEAS:
        case IDC_UU_DIRECTORY:
          // The notification code is in the high word of lParam, as in 16-bit Windows messages.
          if (HIWORD(lParam) == EN_CHANGE) EnableOk(hDlg);
          return 1;
      }
      break;
  }
  return DialogDefault(&fInDefUUDecode, hDlg, uMsg, wParam, lParam);
}

}  // namespace

BOOL CALLBACK UUDecodeDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefUUDecode, Handler, hDlg, uMsg, wParam, lParam);
}

int OpenUUDecodeDialog(HWND hwndOwner, HMSG hMsg) {
  return TvdmDialog(hwndOwner, IDD_UUDECODE, UUDecodeDlgProc, reinterpret_cast<LPARAM>(hMsg));
}
