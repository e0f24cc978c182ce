// Per-task set-up, the CBT hook, the dialog subclass and the dialog creation wrappers.
#include <cstring>
#include <vector>

#include "tvdm_internal.h"

HINSTANCE hInstLib;
HOOKENTRY aHookTable[TVDM_MAXTASKS];
BOOL fCtl3dRegistered;
BOOL fDialogMode;
HWND hwndFrameRef;
HINSTANCE hInstClient;

static HWND hwndPendingDialog;
static int nCbtDepth;

#define WC_DIALOGATOM 0x8002

HOOKENTRY* FindHookEntry(HTASK hTask) {
  if (!hTask) return NULL;
  for (HOOKENTRY& e : aHookTable)
    if (e.hTask == hTask) return &e;
  return NULL;
}

static void FreeHookEntry(HOOKENTRY* pe) {
  if (pe->hhkMsgFilter) UnhookWindowsHookEx(pe->hhkMsgFilter);
  if (pe->hhkCbt) UnhookWindowsHookEx(pe->hhkCbt);
  pe->hTask = 0;
  pe->hhkMsgFilter = 0;
  pe->hhkCbt = 0;
}

extern "C" int WINAPI LibMain(HINSTANCE hInstance, WORD, WORD, LPSTR) {
  hInstLib = hInstance;
  memset(aHookTable, 0, sizeof(aHookTable));
  return 1;
}

extern "C" int WINAPI WEP(int) { return 1; }

extern "C" int WINAPI INITTVDM(HINSTANCE hInstance) {
  fCtl3dRegistered = FALSE;
  HTASK hTask = GetCurrentTask();
  HOOKENTRY* pe = NULL;
  for (HOOKENTRY& e : aHookTable)
    if (!e.hTask) {
      pe = &e;
      break;
    }
  if (!pe) return TVDM_NOHOOKENTRY;
  pe->hTask = hTask;
  pe->hhkMsgFilter = SetWindowsHookEx(WH_MSGFILTER, TVDMMSGFILTERHOOK, hInstance, hTask);
  pe->hhkCbt = SetWindowsHookEx(WH_CBT, TVDMCBTFILTERHOOK, hInstance, hTask);
  // A task without its hooks, or without the popup class, would get dialogs with
  // no help; give the entry back rather than keep it for a task that will end.
  if (!pe->hhkMsgFilter || !pe->hhkCbt || !RegisterPopupClass()) {
    FreeHookEntry(pe);
    return TVDM_NOHOOKENTRY;
  }
  if (Ctl3dGetVer() < 0x0200) {
    FreeHookEntry(pe);
    return TVDM_OLDCTL3D;
  }
  if (!Ctl3dRegister(hInstance)) {
    FreeHookEntry(pe);
    return TVDM_CTL3DREGISTER;
  }
  Ctl3dAutoSubclass(hInstance);
  fCtl3dRegistered = TRUE;
  fDialogMode = FALSE;
  hInstClient = hInstance;
  crPopupBack = 0x0000FFFFUL;
  crPopupText = 0;
  hwndFrameRef = 0;
  CreatePopupFonts();
  return TVDM_OK;
}

extern "C" int WINAPI EXITTVDM(HINSTANCE hInstance) {
  ClosePopup(0);
  Ctl3dUnregister(hInstance);
  if (HOOKENTRY* pe = FindHookEntry(GetCurrentTask())) FreeHookEntry(pe);
  DeletePopupFonts();
  return 1;
}

extern "C" BOOL WINAPI TVDMSETDIALOGMODE(BOOL fMode) {
  fDialogMode = fMode;
  return fMode;
}

extern "C" HWND WINAPI TVDMSETFRAMEWINDOW(HWND hwnd) {
  hwndFrameRef = hwnd;
  return hwnd;
}

extern "C" BOOL WINAPI TVDMSYSCOLORCHANGE(void) { return Ctl3dColorChange(); }

// ---- The dialog subclass ----

// The previous procedure is kept in two properties, its low and high 32 bits. They
// are named by text, so that they outlive any one task's set-up.
static const char szLowProc[] = "tvdmlowproc";
static const char szHighProc[] = "tvdmhighproc";

static WNDPROC OldDialogProc(HWND hwnd) {
  uintptr_t lo = uintptr_t(GetProp(hwnd, szLowProc)) & 0xFFFFFFFFu;
  uintptr_t hi = uintptr_t(GetProp(hwnd, szHighProc)) & 0xFFFFFFFFu;
  return (WNDPROC)((hi << 16 << 16) | lo);
}

static void PlaceOverFrame(HWND hwnd) {
  RECT rcRef, rcDlg;
  if (hwndFrameRef && IsWindow(hwndFrameRef)) {
    GetWindowRect(hwndFrameRef, &rcRef);
  } else {
    rcRef.left = rcRef.top = 0;
    rcRef.right = GetSystemMetrics(SM_CXSCREEN);
    rcRef.bottom = GetSystemMetrics(SM_CYSCREEN);
  }
  GetWindowRect(hwnd, &rcDlg);
  int rw = rcRef.right - rcRef.left, rh = rcRef.bottom - rcRef.top;
  int dw = rcDlg.right - rcDlg.left, dh = rcDlg.bottom - rcDlg.top;
  int x = rcRef.left + (rw - dw) / 2;
  int y = rcRef.top + (rh - dh) / 3;
  SetWindowPos(hwnd, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

static LRESULT CALLBACK DialogSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC lpfnOld = OldDialogProc(hwnd);
  if (!lpfnOld) return DefDlgProc(hwnd, msg, wParam, lParam);
  if (fCtl3dRegistered) {
    switch (msg) {
      case WM_CTLCOLOR:
        if (HBRUSH hbr = Ctl3dCtlColorEx(msg, wParam, lParam)) return LRESULT(hbr);
        break;
      case WM_INITDIALOG:
        PlaceOverFrame(hwnd);
        break;
      case WM_COMMAND:
        if (wParam == IDD_TVDMHELP) {
          PostMessage(hwnd, WM_TVDMHELP, 0, 0);
          return 0;
        }
        break;
      case WM_NCDESTROY:
        RemoveProp(hwnd, szLowProc);
        RemoveProp(hwnd, szHighProc);
        SetWindowLong(hwnd, GWL_WNDPROC, LONG_PTR(lpfnOld));
        break;
    }
  }
  return CallWindowProc(lpfnOld, hwnd, msg, wParam, lParam);
}

static BOOL IsDialogClass(HWND hwnd) {
  char sz[16];
  return IsWindow(hwnd) && GetClassName(hwnd, sz, sizeof(sz)) && strcmp(sz, "#32770") == 0;
}

static void SubclassDialog(HWND hwnd) {
  // The handle may have been destroyed and reused since it was seen created.
  if (!IsDialogClass(hwnd) || GetProp(hwnd, szLowProc)) return;
  WNDPROC lpfnOld = (WNDPROC)GetWindowLong(hwnd, GWL_WNDPROC);
  if (!lpfnOld || lpfnOld == DialogSubclassProc) return;
  uintptr_t u = uintptr_t(lpfnOld);
  SetProp(hwnd, szLowProc, LONG_PTR(u & 0xFFFFFFFFu));
  SetProp(hwnd, szHighProc, LONG_PTR(u >> 16 >> 16));
  SetWindowLong(hwnd, GWL_WNDPROC, LONG_PTR(DialogSubclassProc));
}

extern "C" LRESULT CALLBACK TVDMCBTFILTERHOOK(int nCode, WPARAM wParam, LPARAM lParam) {
  // Our hook chain is shared by every task that uses the library: a call made by
  // our own CallNextHookEx has been handled already.
  if (nCbtDepth) return 0;
  if (nCode == HCBT_CREATEWND && fCtl3dRegistered) {
    const CBT_CREATEWND* pcw = (const CBT_CREATEWND*)lParam;
    LPCSTR lpszClass = pcw && pcw->lpcs ? pcw->lpcs->lpszClass : NULL;
    if (uintptr_t(lpszClass) == WC_DIALOGATOM) {
      hwndPendingDialog = HWND(wParam);
    } else if (hwndPendingDialog) {
      HWND hwnd = hwndPendingDialog;
      hwndPendingDialog = 0;
      SubclassDialog(hwnd);
    }
  } else if (nCode == HCBT_DESTROYWND && HWND(wParam) == hwndPendingDialog) {
    hwndPendingDialog = 0;
  }
  HOOKENTRY* pe = FindHookEntry(GetCurrentTask());
  ++nCbtDepth;
  LRESULT r = CallNextHookEx(pe ? pe->hhkCbt : 0, nCode, wParam, lParam);
  --nCbtDepth;
  return r;
}

// ---- Creating dialogs ----

// A copy of the template with its point size at 10; 0 when it cannot be found.
static HGLOBAL TenPointTemplate(HINSTANCE hInstance, LPCSTR lpszTemplate) {
  HRSRC hrsrc = FindResource(hInstance, lpszTemplate, RT_DIALOG);
  if (!hrsrc) return 0;
  HGLOBAL hres = LoadResource(hInstance, hrsrc);
  if (!hres) return 0;
  const BYTE* lpb = (const BYTE*)LockResource(hres);
  DWORD cb = SizeofResource(hInstance, hrsrc);
  HGLOBAL hCopy = 0;
  if (lpb && cb) {
    hCopy = GlobalAlloc(GMEM_MOVEABLE, cb);
    if (BYTE* lpCopy = hCopy ? (BYTE*)GlobalLock(hCopy) : NULL) {
      memcpy(lpCopy, lpb, cb);
      TEMPLATEREADER tr = {lpCopy, cb, 0, FALSE};
      DWORD dwStyle = TrDword(&tr);
      tr.pos = 13;  // style, item count, x, y, cx, cy
      TrString(&tr, NULL);
      TrString(&tr, NULL);
      TrString(&tr, NULL);
      // The resource itself stays as it is: only the copy shows at 10 points.
      if (!tr.fBad && (dwStyle & DS_SETFONT) && tr.pos < cb) lpCopy[tr.pos] = 10;
      GlobalUnlock(hCopy);
    } else if (hCopy) {
      GlobalFree(hCopy);
      hCopy = 0;
    }
  }
  UnlockResource(hres);
  FreeResource(hres);
  return hCopy;
}

extern "C" int WINAPI TVDMDIALOG(HINSTANCE hInstance, HWND hwndParent, LPCSTR lpszTemplate, DLGPROC lpfnDlg,
                                 LPARAM lParam) {
  if (!fDialogMode) return DialogBoxParam(hInstance, lpszTemplate, hwndParent, lpfnDlg, lParam);
  HGLOBAL hCopy = TenPointTemplate(hInstance, lpszTemplate);
  if (!hCopy) return 0;
  int r = DialogBoxIndirectParam(hInstance, hCopy, hwndParent, lpfnDlg, lParam);
  GlobalFree(hCopy);
  return r;
}

extern "C" HWND WINAPI TVDMCREATEDIALOG(HINSTANCE hInstance, HWND hwndParent, LPCSTR lpszTemplate, DLGPROC lpfnDlg,
                                        LPARAM lParam) {
  if (!fDialogMode) return CreateDialogParam(hInstance, lpszTemplate, hwndParent, lpfnDlg, lParam);
  HGLOBAL hCopy = TenPointTemplate(hInstance, lpszTemplate);
  if (!hCopy) return 0;
  HWND hwnd = 0;
  if (const void* lp = GlobalLock(hCopy)) {
    hwnd = CreateDialogIndirectParam(hInstance, lp, hwndParent, lpfnDlg, lParam);
    GlobalUnlock(hCopy);
  }
  GlobalFree(hCopy);
  return hwnd;
}

extern "C" BOOL CALLBACK TVDMBILLBOARDPROC(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

extern "C" HWND WINAPI TVDMBILLBOARD(HINSTANCE hInstance, HWND hwndParent, LPCSTR lpszTemplate) {
  HWND hwnd = TVDMCREATEDIALOG(hInstance, hwndParent, lpszTemplate, TVDMBILLBOARDPROC, 0);
  if (hwnd) {
    // It must paint before the long operation that follows takes the task.
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
  }
  return hwnd;
}

extern "C" HWND WINAPI TVDMCREATENOFOCUSDIALOG(HINSTANCE hInstance, HWND hwndParent, LPCSTR lpszTemplate,
                                               DLGPROC lpfnDlg, LPARAM lParam, BOOL fActivate) {
  // Kept even when activating: a dialog hidden under an iconic frame must not hold it.
  HWND hwndFocus = GetFocus();
  HWND hwnd = TVDMCREATEDIALOG(hInstance, hwndParent, lpszTemplate, lpfnDlg, lParam);
  if (!hwnd) return 0;
  EnableWindow(hwnd, TRUE);
  BOOL fIconic = hwndFrameRef && IsIconic(hwndFrameRef);
  if (fActivate && !fIconic)
    SetFocus(hwnd);
  else if (hwndFocus && IsWindow(hwndFocus))
    SetFocus(hwndFocus);
  ShowWindow(hwnd, fIconic ? SW_HIDE : fActivate ? SW_SHOW : SW_SHOWNA);
  UpdateWindow(hwnd);
  return hwnd;
}
