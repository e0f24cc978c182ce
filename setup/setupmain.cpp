// The setup program: the background window, the dialogs over it, and the
// steps from choosing the directory to restarting Windows.
#include "setup/setupmain.h"

#include <ctl3d.h>
#include <ver.h>

#include <string>

#include "setup/copyengine.h"
#include "setup/progman.h"
#include "setup/setupinf.h"
#include "setup/setupres.h"
#include "setup/setupsteps.h"
#include "shell/controls/controls.h"

namespace {

// Runs the installation from the first window to the restart of Windows. SetupWinMain creates the
// background window, loads setup.inf, lets ChooseDirectory settle the target and then starts
// CopyFiles, which reports back through CopyCallback. While files are copied, PumpSetupMessages
// keeps the windows alive. A confirmed cancel destroys the background window, which clears
// hwndBackground and posts WM_QUIT, and both are how the copy and SetupWinMain learn of it.
HINSTANCE hInst;
// Owner of the dialogs. WM_DESTROY sets it to 0, so a zero after the copy means that the user
// stopped Setup.
HWND hwndBackground;
char szShortName[64];
// Number of open requests for the progress dialog: ShowProgress creates it at the first one,
// CloseProgress destroys it at the last.
int nProgressUse;
// Command id that the progress dialog posts to the background window when its Cancel is pressed.
constexpr UINT kCancelCopy = 110;

std::string LoadText(UINT id) {
  char buf[512];
  // A missing string gives an empty text, which CopyErrorText uses to notice that a code has no
  // message of its own.
  if (!LoadString(hInst, id, buf, sizeof buf)) return {};
  return buf;
}

int Message(UINT id, UINT style, UINT idCaption = 0) {
  std::string caption = idCaption ? LoadText(idCaption) : std::string("Setup");
  return MessageBox(hwndBackground, LoadText(id).c_str(), caption.c_str(), style);
}

void CentreDialog(HWND hwnd) {
  RECT rc;
  GetWindowRect(hwnd, &rc);
  int x = (GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left)) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - (rc.bottom - rc.top)) / 2;
  SetWindowPos(hwnd, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Texts put into a dialog's fields when it opens (a table ended by a null text).
struct DialogText {
  // The table holds borrowed pointers, read while WM_INITDIALOG is handled, so the texts must live
  // until then. The callers keep them in locals around a modal call.
  int id;
  const char* text;
};

BOOL CALLBACK SetupDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      CentreDialog(hwnd);
      // References are replaced before the caller's texts go in. The other way round, a path such
      // as "C:\A.B" would be looked up as section "C:\A" and key "B".
      SubstituteInfTexts(hwnd);
      const DialogText* t = reinterpret_cast<const DialogText*>(lParam);
      for (; t && t->text; ++t) SetDlgItemText(hwnd, t->id, t->text);
      if (GetDlgItem(hwnd, IDC_INSTALLTO)) SendDlgItemMessage(hwnd, IDC_INSTALLTO, EM_SETSEL, 0, MAKELPARAM(0, -1));
      // A modal dialog disables its owner; the background window is enabled again while the dialog
      // is open.
      if (GetParent(hwnd) == hwndBackground) EnableWindow(hwndBackground, TRUE);
      return TRUE;
    }
    case WM_COMMAND:
      // The gauge marks the progress dialog. It is modeless, so EndDialog must not close it, and
      // posting lets the question be asked outside this message.
      if (wParam == IDCANCEL && GetDlgItem(hwnd, IDC_GAUGE)) {
        // The progress dialog's Cancel asks the background window.
        PostMessage(hwndBackground, WM_COMMAND, kCancelCopy, 0);
        return TRUE;
      }
      // Here wParam is the control's id and the high word of lParam the notification code.
      // BN_CLICKED is 0, so notifications with another code, such as those of an edit, do not
      // close the dialog.
      if (HIWORD(lParam) == BN_CLICKED) EndDialog(hwnd, int(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

int Dialog(int id, const DialogText* texts = nullptr) {
  return DialogBoxParam(hInst, MAKEINTRESOURCE(id), hwndBackground, SetupDlgProc, LPARAM(texts));
}

// A dialog with an edit (WINSETUP, INSERTDISK): the edit's text comes back.
char szEditResult[261];
BOOL CALLBACK EditDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL || wParam == IDC_EXITQ)) {
    // The text is fetched before the dialog ends, since its controls are gone once DialogBoxParam
    // returns. It is also stored on Cancel, so callers look at the result first.
    GetDlgItemText(hwnd, IDC_INSTALLTO, szEditResult, sizeof szEditResult);
    EndDialog(hwnd, int(wParam));
    return TRUE;
  }
  // Windows uses the low four bits of wParam internally, hence the mask before the comparison.
  if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) return TRUE;  // ignored
  // Commands other than the three above stop here; passed on, SetupDlgProc would end the dialog at
  // a click on any control.
  if (msg == WM_COMMAND) return TRUE;
  return SetupDlgProc(hwnd, msg, wParam, lParam);
}

int EditDialog(int id, const DialogText* texts) {
  return DialogBoxParam(hInst, MAKEINTRESOURCE(id), hwndBackground, EditDlgProc, LPARAM(texts));
}

HWND Modeless(int id) {
  HWND h = CreateDialogParam(hInst, MAKEINTRESOURCE(id), hwndBackground, SetupDlgProc, 0);
  if (h) {
    // Shown and painted at once, because the callers go on with work that may not return to a
    // message loop soon.
    ShowWindow(h, SW_SHOW);
    UpdateWindow(h);
  }
  return h;
}

void ShowProgress() {
  if (nProgressUse++ == 0) hwndCopyProgress = Modeless(IDD_PROGRESS);
}

void CloseProgress() {
  // The count drops even when the dialog could not be created, so calls stay paired with
  // ShowProgress. A call without an open request does nothing.
  if (nProgressUse > 0 && --nProgressUse == 0 && hwndCopyProgress) {
    DestroyWindow(hwndCopyProgress);
    hwndCopyProgress = 0;
  }
}

// Dispatches what is waiting: FALSE when it held WM_QUIT.
BOOL PumpSetupMessages() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PeekMessage has removed WM_QUIT, so it is posted again; later pumps and message loops see
      // it too.
      PostQuitMessage(int(msg.wParam));
      return FALSE;
    }
    // IsDialogMessage gives the progress dialog its keyboard handling, and a message it has dealt
    // with must not be dispatched again.
    if (!hwndCopyProgress || !IsDialogMessage(hwndCopyProgress, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  return TRUE;
}

std::string CopyErrorText(int code, LPCSTR path) {
  std::string text = LoadText(UINT(IDS_DOSERROR + code));
  if (text.empty()) {
    char buf[64];
    // Without a text of its own the code is put into a general one, chosen by whether the code is
    // at most 32.
    wsprintf(buf, LoadText(code <= 32 ? IDS_DOSERROR : 20032).c_str(), code);
    text = buf;
  }
  text += "\n";
  if (code == 29 && path[0] && path[1] == ':') {
    struct diskfree_t df {};
    char d = path[0] >= 'a' ? char(path[0] - 32) : path[0];
    // Drives count from 1 for A:. The first factor is widened so that the product cannot overflow
    // 32 bits: 10 clusters of 8 sectors of 512 bytes are 40960, below 50000, and the space text is
    // added.
    if (_dos_getdiskfree(unsigned(d - 'A' + 1), &df) == 0 &&
        (unsigned long long)df.avail_clusters * df.sectors_per_cluster * df.bytes_per_sector < 50000)
      text += LoadText(IDS_NOSPACE);
  }
  return text + path;
}

// The meaning of the result depends on the event, so each case turns its dialog's button into the
// number for that event.
int CopyCallback(int nEvent, int nValue, LPCSTR lpsz) {
  switch (nEvent) {
    case CE_ERROR: {
      std::string text = CopyErrorText(nValue, lpsz);
      DialogText t[] = {{IDC_ERRORTEXT, text.c_str()}, {0, nullptr}};
      int r = Dialog(IDD_COPYERROR, t);
      // Cancel and a dialog that could not be opened both end up as 0.
      return r == IDC_RETRY ? 2 : r == IDC_IGNORE ? 1 : 0;
    }
    case CE_PROGRESS:
      // FALSE once WM_QUIT has arrived, which is how a confirmed cancel reaches the copier.
      return PumpSetupMessages();
    case CE_NEEDDISK: {
      // nValue is the character that names the disk, used as a one-letter key in section "disks".
      char szKey[2] = {char(nValue), 0}, szValue[260], szLabel[128] = "";
      if (GetInfKey(nullptr, "disks", szKey, szValue, sizeof szValue)) {
        // GetInfField takes fields after the first unquoted "=", so a dummy key is put in front;
        // field 2 of the value is the label. Without a second field the label is empty.
        std::string line = std::string("x=") + szValue;
        GetInfField(line.c_str(), 2, szLabel, sizeof szLabel);
      }
      MessageBeep(0);
      DialogText t[] = {{IDC_DISKLABEL, szLabel}, {IDC_DISKPATH, lpsz}, {0, nullptr}};
      if (EditDialog(IDD_INSERTDISK, t) != IDOK) return 1;
      lstrcpyn(szSourceDir, szEditResult, 129);
      return 2;
    }
    case CE_MAYCOPY:
      return CopyEntryAllowed(lpsz);
    case CE_LISTSTART:
      // While a list is copied Windows shows no critical-error box of its own, and the failed call
      // returns an error instead. CE_LISTEND turns the boxes on again.
      SetErrorMode(SEM_FAILCRITICALERRORS);
      return 1;
    case CE_LISTEND:
      SetErrorMode(0);
      return 1;
    case CE_REPLACE: {
      DialogText t[] = {{IDC_REPLACENAME, lpsz}, {0, nullptr}};
      int r = Dialog(IDD_REPLACEFILE, t);
      return r == IDC_REPLACEALL ? 104 : r == IDCANCEL ? 2 : 1;
    }
    default:
      return 1;
  }
}

// The logo at (x, y), its pure green see-through: a mask of the green, then the
// picture XORed in, masked and XORed again.
void DrawLogo(HDC hdc, int x, int y) {
  HBITMAP hbm = LoadBitmap(hInst, MAKEINTRESOURCE(IDB_LOGO));
  if (!hbm) return;
  BITMAP bm;
  GetObject(hbm, sizeof bm, &bm);
  HDC hdcImage = CreateCompatibleDC(hdc), hdcMask = CreateCompatibleDC(hdc);
  HBITMAP hbmMask = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
  HGDIOBJ oldImage = SelectObject(hdcImage, hbm), oldMask = SelectObject(hdcMask, hbmMask);
  SetBkColor(hdcImage, RGB(0, 255, 0));
  // Copying colour to monochrome turns pixels of the source's background colour white and the rest
  // black, so green becomes white in the mask.
  BitBlt(hdcMask, 0, 0, bm.bmWidth, bm.bmHeight, hdcImage, 0, 0, SRCCOPY);
  // Where the mask is black the picture is kept; the green becomes black in it.
  SetBkColor(hdcImage, RGB(0, 0, 0));
  // Copying monochrome to colour gives black bits the text colour and white bits the background
  // colour. The AND thus blackens the green pixels and leaves the others as they are.
  SetTextColor(hdcImage, RGB(255, 255, 255));
  BitBlt(hdcImage, 0, 0, bm.bmWidth, bm.bmHeight, hdcMask, 0, 0, SRCAND);
  // On the target the colours are the other way round: the first copy clears the logo's shape and
  // keeps the surroundings, and the OR then fills the black shape with the picture.
  COLORREF oldBk = SetBkColor(hdc, RGB(255, 255, 255)), oldText = SetTextColor(hdc, RGB(0, 0, 0));
  BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, hdcMask, 0, 0, SRCAND);
  BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, hdcImage, 0, 0, SRCPAINT);
  SetBkColor(hdc, oldBk);
  SetTextColor(hdc, oldText);
  // The bitmaps are selected out first, because a bitmap cannot be deleted while a device context
  // holds it.
  SelectObject(hdcImage, oldImage);
  SelectObject(hdcMask, oldMask);
  DeleteDC(hdcImage);
  DeleteDC(hdcMask);
  DeleteObject(hbmMask);
  DeleteObject(hbm);
}

LRESULT CALLBACK BackgroundWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      int top = 0, left = rc.bottom;
      for (int i = 0; i < 256; ++i) {
        // Dividing what is left by the bands still to draw spreads the rounding. With a height of
        // 300, bands 0 to 211 are 1 pixel high and the last 44 are 2, so 212 + 88 reaches the
        // bottom exactly.
        int h = (left - top) / (256 - i);
        RECT band = {0, top, rc.right, top + h};
        HBRUSH br = CreateSolidBrush(RGB(0, 0, 255 - i));
        FillRect(hdc, &band, br);
        DeleteObject(br);
        top += h;
      }
      DrawLogo(hdc, 5, 5);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCACTIVATE:
      // TRUE keeps the title bar drawn as active while one of the dialogs has the focus.
      return DefWindowProc(hwnd, msg, TRUE, lParam);
    case WM_COMMAND:
      if (wParam == kCancelCopy) {
        char text[300];
        wsprintf(text, LoadText(IDS_NOTCOMPLETE).c_str(), (LPSTR)szShortName);
        if (MessageBox(hwnd, text, LoadText(IDS_SETUPERROR).c_str(),
                       MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION | MB_SYSTEMMODAL) == IDYES) {
          while (nProgressUse) CloseProgress();
          // The progress dialog is closed beforehand. As an owned window it would go down with
          // this one and leave hwndCopyProgress naming a window that no longer exists.
          DestroyWindow(hwnd);
        }
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      hwndBackground = 0;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void EndSetup() {
  // On the cancel path the window is already gone and the handle 0. The other two calls undo what
  // SetupWinMain set up at its start.
  if (hwndBackground) DestroyWindow(hwndBackground);
  DestroyDdeWindow();
  Ctl3dUnregister(hInst);
}

// TRUE once TIVOR is not running (closed on request), FALSE to end Setup.
BOOL MakeSureTivorIsClosed() {
  for (HWND hwnd; (hwnd = FindWindow("tvx_frame", nullptr)) != 0;) {
    if (Dialog(IDD_TIVORRUNNING) != IDC_EXITTIVOR) return FALSE;
    HWND closing = Modeless(IDD_CLOSINGTIVOR);
    // SendMessage returns after the other program has handled WM_CLOSE, so the notice stays up for
    // that time.
    SendMessage(hwnd, WM_CLOSE, 0, 0);
    if (closing) DestroyWindow(closing);
    // Asked again while TIVOR is still there: it may have refused to close.
  }
  return TRUE;
}

BOOL VerDllIsGood() {
  DWORD handle = 0;
  DWORD cb = GetFileVersionInfoSize("VER.DLL", &handle);
  // If no version can be read, Setup carries on; a version known to be too old is the one reason
  // for FALSE.
  if (!cb) return TRUE;
  std::string block(cb, '\0');
  if (!GetFileVersionInfo("VER.DLL", handle, cb, block.data())) return TRUE;
  void* p = nullptr;
  UINT n = 0;
  if (!VerQueryValue(block.data(), "\\", &p, &n) || n < sizeof(VS_FIXEDFILEINFO)) return TRUE;
  const VS_FIXEDFILEINFO* f = static_cast<const VS_FIXEDFILEINFO*>(p);
  return !(f->dwProductVersionMS == 0x0003000A && HIWORD(f->dwProductVersionLS) == 0 &&
           LOWORD(f->dwProductVersionLS) < 103);
}

// The directory loop: TRUE with szInstallDir set, FALSE to end Setup.
BOOL ChooseDirectory() {
  char szDir[261];
  FindDefaultDirectory(szDir, sizeof szDir);
  for (;;) {
    DialogText t[] = {{IDC_INSTALLTO, szDir}, {0, nullptr}};
    int r = EditDialog(IDD_WINSETUP, t);
    if (r != IDOK) {
      if (Dialog(IDD_QRYEXITSETUP) == IDC_EXITQ) return FALSE;
      continue;
    }
    // The typed text is kept in szDir, so after a refusal the dialog opens with it again.
    lstrcpyn(szDir, szEditResult, sizeof szDir);
    char szValid[261];
    if (!ValidateInstallDir(szDir, szValid, sizeof szValid)) {
      Message(IDS_BADDIR, MB_OK | MB_ICONEXCLAMATION, IDS_SETUPERROR);
      continue;
    }
    // The question is asked for a directory that does not exist yet; nothing is created at this
    // point.
    if (_access(szValid, 0) != 0 && Message(IDS_CREATEDIR, MB_YESNO | MB_ICONEXCLAMATION | MB_SYSTEMMODAL) != IDYES)
      continue;
    lstrcpyn(szDir, szValid, sizeof szDir);
    // Stored before the remaining checks, so the directory is remembered even when one of them
    // leads back to the dialog.
    WriteProfileString("Tivor", "Setup", szValid);
    // "C:\" has its end at index 3 and already ends in a separator; "C:\TIVOR" needs one before
    // the file name.
    std::string exe = std::string(szValid) + (szValid[3] ? "\\" : "") + "TIVOR.EXE";
    if (_access(exe.c_str(), 0) == 0 && Dialog(IDD_OVREXISTING) != IDC_OVR_CONTINUE) continue;
    if (!CheckFreeSpace(szValid)) {
      Message(IDS_NOSPACE, MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL, IDS_SETUPERROR);
      continue;
    }
    lstrcpyn(szInstallDir, szValid, sizeof szInstallDir);
    // "C:\" stays as it is; a deeper directory has no trailing "\".
    if (lstrlen(szInstallDir) == 3) szInstallDir[2] = 0;
    SetInfInstallDir(szInstallDir);
    return TRUE;
  }
}

}  // namespace

int SetupWinMain(HINSTANCE hInstance) {
  hInst = hInstance;
  nProgressUse = 0;
  fFilesInUse = fReplaceAll = FALSE;
  // Before this succeeds there is nothing to undo, so this return is the one that skips EndSetup.
  if (!Ctl3dRegister(hInstance)) return 0;
  Ctl3dAutoSubclass(hInstance);
  CreateDdeWindow(hInstance, 0);
  SetCursor(LoadCursor(0, IDC_WAIT));
  // No background brush is set, so the painting is left entirely to WM_PAINT, which fills the
  // client area with its bands.
  WNDCLASS wc{};
  wc.lpfnWndProc = BackgroundWndProc;
  wc.hInstance = hInstance;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = MAKEINTATOM(1000);
  RegisterClass(&wc);
  hwndBackground = CreateWindow(MAKEINTATOM(1000), "Setup", WS_OVERLAPPEDWINDOW, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                GetSystemMetrics(SM_CYSCREEN), 0, 0, hInstance, nullptr);
  ShowWindow(hwndBackground, SW_SHOWMAXIMIZED);
  UpdateWindow(hwndBackground);
  // The class must exist before the progress dialog is created, since a dialog with a control of
  // an unknown class fails to open.
  RegisterGaugeClass(hInstance);

  char szCwd[129];
  if (!_getcwd(szCwd, sizeof szCwd)) szCwd[0] = 0;
  lstrcpyn(szSourceDir, szCwd, sizeof szSourceDir);
  std::string inf = std::string(szSourceDir) + (lstrlen(szSourceDir) > 3 ? "\\" : "") + LoadText(IDS_SETUPINF);
  // LoadInfImage returns null for a missing file as well as for lack of memory. Testing for the
  // file first lets the two be reported with different messages.
  if (_access(inf.c_str(), 0) != 0) {
    Message(IDS_NOSETUPINF, MB_OK | MB_ICONEXCLAMATION);
    EndSetup();
    return 0;
  }
  HWND init = Modeless(IDD_SETUPINIT);
  GlobalCompact(0xFFFFFFFF);
  // The loaded image becomes the default one, which the lookups with a null image and the dialog
  // texts below depend on.
  if (!LoadInfImage(inf.c_str())) {
    if (init) DestroyWindow(init);
    Message(IDS_NOMEMORY, MB_OK | MB_ICONEXCLAMATION);
    EndSetup();
    return 0;
  }
  GetInfKey(nullptr, "data", "shortname", szShortName, sizeof szShortName);
  char szCaption[128];
  if (GetInfReference("dialog.caption", szCaption, sizeof szCaption)) SetWindowText(hwndBackground, szCaption);
  if (init) DestroyWindow(init);

  if (!VerDllIsGood()) {
    Dialog(IDD_ILLEGALVERDLL);
    EndSetup();
    return 0;
  }
  // The directory is asked for after TIVOR is closed, and not at all when the user leaves at the
  // first question.
  if (!MakeSureTivorIsClosed() || !ChooseDirectory()) {
    EndSetup();
    return 0;
  }

  ShowProgress();
  // hwndBackground is tested too, so a cancel counts whatever CopyFiles returned. The result is 1
  // in any case, because the copy has started.
  if (!CopyFiles(CopyCallback) || !hwndBackground) {
    while (nProgressUse) CloseProgress();
    EndSetup();
    return 1;
  }
  CloseProgress();
  HWND updating = Modeless(IDD_UPDATEMODEMSLIST);
  int merged = MergeModemsDb(szInstallDir);
  if (updating) DestroyWindow(updating);
  // 0 means that there was no modem list to merge, a negative result that a write failed; neither
  // stops Setup.
  if (merged == 0) Dialog(IDD_MISSINGMODEMSDBFILE);
  if (merged < 0) Message(IDS_MODEMSNOTMERGED, MB_OK | MB_ICONEXCLAMATION);
  if (Message(IDS_ADDTOPROGMAN, MB_YESNO | MB_ICONQUESTION) == IDYES) {
    ShowProgress();
    BuildProgmanGroups(hwndBackground, "progman.group");
    CloseProgress();
  }

  if (fFilesInUse) {
    char szMover[300], szCommand[600];
    // Files that were in use are left to the mover program, which is started from the install
    // directory and gets that directory as its argument.
    wsprintf(szMover, "%s\\%s", (LPSTR)szInstallDir, (LPSTR) "_TVSETUP.EXE");
    if (Dialog(IDD_RESTARTWIN) == IDOK) {
      if (hwndBackground) DestroyWindow(hwndBackground);
      ExitWindowsExec(szMover, szInstallDir);
    }
    // Where to run the mover, and with what.
    wsprintf(szCommand, "%s %s", (LPSTR)szMover, (LPSTR)szInstallDir);
    DialogText t[] = {{IDC_PROGRAMNAME, szCommand}, {0, nullptr}};
    Dialog(IDD_PROMPTRESTARTWIN, t);
  } else {
    Dialog(IDD_SETUPDONE);
  }
  EndSetup();
  return 1;
}
