// MDI dialog windows: controls built from a template, sized to it, told how far
// they must move when the window changes size.
#include <cstring>
#include <strings.h>
#include <vector>

#include "tvdm_internal.h"

// Fills an MDI child window with the controls of a dialog template and then gives it dialog-like
// behaviour. TVDMMDIDIALOG builds the controls, hangs an MDIDLGINFO block on the window as a
// property and sizes the window; DEFTVDMMDIDLGPROC finds that block again on later messages. The
// block carries the font, the minimum size, the last client size and the control to refocus. A
// change of size reaches the window as WM_TVDMMOVECONTROLS, holding the difference from the
// recorded size. WM_DESTROY releases the block, its font and the private edit heaps.
static const char szWindInfo[] = "tvdm_windinfo";
static const char szDefId[] = "tvdm_defid";
static const char szIconic[] = "tvdm_iconic";

#define BIGEDIT_HEAP 0xFFF1

// The private heaps given to "bigedit" controls; only these are ever freed.
typedef struct tagBIGEDITHEAP {
  HWND hwndEdit;
  HGLOBAL hSeg;
} BIGEDITHEAP;
static std::vector<BIGEDITHEAP> aBigEditHeaps;

// Returns a global block already set up as a local heap, which the caller then owns. On 0 the
// caller still creates the control, with the window's own instance.
static HGLOBAL NewBigEditHeap(void) {
  HGLOBAL hSeg = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, BIGEDIT_HEAP);
  if (!hSeg) return 0;
  if (!LocalInit(UINT(hSeg), 0, BIGEDIT_HEAP)) {
    GlobalFree(hSeg);
    return 0;
  }
  GlobalUnlock(hSeg);  // LocalInit's own lock: the heap is left unlocked
  return hSeg;
}

// A class is stored either as one byte from 0x80 up or as a string. The byte indexes the table, so
// its order matters: 0x81 gives entry 1, "EDIT". A byte above 0x85 gives an empty name, and the
// reader still moves past it.
static LPCSTR ItemClass(TEMPLATEREADER* tr) {
  static const char* const aszClass[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
  if (tr->pos < tr->cb && tr->lpb[tr->pos] >= 0x80) {
    BYTE b = TrByte(tr);
    return b <= 0x85 ? aszClass[b - 0x80] : "";
  }
  return TrString(tr, NULL);
}

// Builds the template's controls in hwnd; the window size it asks for, or 0.
static DWORD DrawDialog(HWND hwnd, LPCSTR lpszTemplate, HFONT* phFont) {
  *phFont = 0;
  HINSTANCE hInst = HINSTANCE(GetWindowWord(hwnd, GWW_HINSTANCE));
  HRSRC hrsrc = FindResource(hInst, lpszTemplate, RT_DIALOG);
  if (!hrsrc) return 0;
  HGLOBAL hres = LoadResource(hInst, hrsrc);
  const BYTE* lpb = hres ? (const BYTE*)LockResource(hres) : NULL;
  if (!lpb) {
    if (hres) FreeResource(hres);
    return 0;
  }
  TEMPLATEREADER tr = {lpb, SizeofResource(hInst, hrsrc), 0, FALSE};
  DWORD dwStyle = TrDword(&tr);
  int nItems = TrByte(&tr);
  TrWord(&tr);
  TrWord(&tr);
  // Read through short, so that a negative 16-bit value keeps its sign in the wider int.
  int cxTmpl = short(TrWord(&tr));
  int cyTmpl = short(TrWord(&tr));
  // Two strings are read only to move the reader on to the third, the caption.
  TrString(&tr, NULL);
  TrString(&tr, NULL);
  LPCSTR lpszCaption = TrString(&tr, NULL);
  int nPoints = 8;
  LPCSTR lpszFace = "";
  if (dwStyle & DS_SETFONT) {
    nPoints = short(TrWord(&tr));
    lpszFace = TrString(&tr, NULL);
  }
  // Checked before the window is touched: a damaged header leaves it without a new caption or any
  // controls.
  if (tr.fBad) {
    UnlockResource(hres);
    FreeResource(hres);
    return 0;
  }
  if (*lpszCaption) SetWindowText(hwnd, lpszCaption);

  HFONT hFont;
  if (fDialogMode) {
    hFont = HFONT(GetStockObject(SYSTEM_FONT));
  } else {
    LOGFONT lf;
    memset(&lf, 0, sizeof(lf));
    HDC hdc = GetDC(0);
    // A negative height asks for character height without internal leading. At 96 dots per inch, 8
    // points give MulDiv(8, 96, 72) = 11, so lfHeight is -11.
    lf.lfHeight = int16_t(-MulDiv(nPoints, GetDeviceCaps(hdc, LOGPIXELSY), 72));
    ReleaseDC(0, hdc);
    lf.lfWeight = 700;
    // The memset above supplies the terminator when the face name fills the whole copy.
    strncpy(lf.lfFaceName, lpszFace, LF_FACESIZE - 1);
    hFont = CreateFontIndirect(&lf);
    if (!hFont) hFont = HFONT(GetStockObject(SYSTEM_FONT));
  }
  int bx, by;
  FontBaseUnits(hFont, &bx, &by);

  for (int i = 0; i < nItems; ++i) {
    int x = short(TrWord(&tr)), y = short(TrWord(&tr));
    int cx = short(TrWord(&tr)), cy = short(TrWord(&tr));
    WORD id = TrWord(&tr);
    DWORD dwItemStyle = TrDword(&tr);
    LPCSTR lpszClass = ItemClass(&tr);
    LPCSTR lpszText = TrString(&tr, NULL);
    BYTE cbExtra = TrByte(&tr);
    const BYTE* lpExtra = tr.lpb + tr.pos;
    // The creation data is used in place, inside the locked resource, so the resource may be
    // unlocked only after the last control is made.
    if (tr.fBad || tr.pos + cbExtra > tr.cb) break;  // a cut template: keep what was built
    tr.pos += cbExtra;

    HINSTANCE hInstCtl = hInst;
    HGLOBAL hHeap = 0;
    // A 16-bit edit control takes its text memory from the local heap of the instance it is
    // created with. Passing the private heap as the instance gives this control a heap of its own.
    // The class name must become "EDIT" first, as "bigedit" is only a template name.
    if (lstrcmpi(lpszClass, "bigedit") == 0) {
      lpszClass = "EDIT";
      if ((hHeap = NewBigEditHeap()) != 0) hInstCtl = HINSTANCE(hHeap);
    }
    // Dialog units are quarters of the base width and eighths of the base height: with bx = 8 and
    // by = 16, an item at (10, 14) lands at pixel (20, 28).
    HWND hwndCtl =
        CreateWindow(lpszClass, lpszText, dwItemStyle | WS_CHILD, MulDiv(x, bx, 4), MulDiv(y, by, 8), MulDiv(cx, bx, 4),
                     MulDiv(cy, by, 8), hwnd, HMENU(id), hInstCtl, cbExtra ? (void*)lpExtra : NULL);
    // The heap is recorded with its control so that DestroyMdiDialog can free it; without a
    // control nothing would use it, so it goes back at once.
    if (hHeap) {
      if (hwndCtl)
        aBigEditHeaps.push_back({hwndCtl, hHeap});
      else
        GlobalFree(hHeap);
    }
    if (!hwndCtl) continue;
    SendMessage(hwndCtl, WM_SETFONT, WPARAM(hFont), 0);
    // The low four style bits hold the button kind. The window is told the id so that it can
    // answer DM_GETDEFID later.
    if (lstrcmpi(lpszClass, "BUTTON") == 0 && (dwItemStyle & 0x0F) == BS_DEFPUSHBUTTON)
      SendMessage(hwnd, DM_SETDEFID, id, 0);
  }
  // Comes after the loop because it works on the child controls that exist by then.
  Ctl3dSubclassDlgEx(hwnd, CTL3D_ALL);
  UnlockResource(hres);
  FreeResource(hres);
  *phFont = hFont;
  // The template gives a client size; the frame on both sides, and below also the caption, turn it
  // into a window size. With 200 units, bx = 8 and a 4-pixel frame, w = 400 + 8 = 408.
  int w = MulDiv(cxTmpl, bx, 4) + 2 * GetSystemMetrics(SM_CXFRAME);
  int h = MulDiv(cyTmpl, by, 8) + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
  return MAKELONG(w, h);
}

// The system font is a stock object shared by everyone, so only a font made by DrawDialog is
// deleted.
static void DeleteTemplateFont(HFONT hFont) {
  if (hFont && HGDIOBJ(hFont) != GetStockObject(SYSTEM_FONT)) DeleteObject(hFont);
}

extern "C" DWORD WINAPI TVDMDRAWDIALOG(HWND hwnd, LPCSTR lpszTemplate) {
  HFONT hFont;
  return DrawDialog(hwnd, lpszTemplate, &hFont);
}

static HGLOBAL InfoHandle(HWND hwnd) { return HGLOBAL(GetProp(hwnd, szWindInfo)); }

// Works on a window that already exists and returns it, or 0 on failure. Once SetProp succeeds the
// block belongs to the window and is released in WM_DESTROY, so the early exits free it only
// before that point.
extern "C" HWND WINAPI TVDMMDIDIALOG(HWND hwnd, LPCSTR lpszTemplate, const MDICREATESTRUCT FAR* lpMdiCreate) {
  HFONT hFont;
  DWORD dwSize = DrawDialog(hwnd, lpszTemplate, &hFont);
  if (!dwSize) return 0;
  HGLOBAL hInfo = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(MDIDLGINFO));
  if (!hInfo) {
    DeleteTemplateFont(hFont);
    return 0;
  }
  if (!SetProp(hwnd, szWindInfo, LONG_PTR(hInfo))) {
    GlobalFree(hInfo);
    DeleteTemplateFont(hFont);
    return 0;
  }
  int w = LOWORD(dwSize), h = HIWORD(dwSize);
  int cx = lpMdiCreate && lpMdiCreate->cx ? lpMdiCreate->cx : w;
  int cy = lpMdiCreate && lpMdiCreate->cy ? lpMdiCreate->cy : h;
  // CW_USEDEFAULT in the create record leaves the size to the template.
  if (cx == CW_USEDEFAULT) cx = w;
  if (cy == CW_USEDEFAULT) cy = h;
  {
    // Only the font is stored now. The zero wMinTrackWidth marks the block as not ready until the
    // sizing below is over.
    LPMDIDLGINFO lpInfo = (LPMDIDLGINFO)GlobalLock(hInfo);
    lpInfo->hFont = hFont;
    GlobalUnlock(hInfo);
  }
  // A window asked for iconic may not be minimised yet while it is being created.
  BOOL fIconic = IsIconic(hwnd) || (lpMdiCreate && (lpMdiCreate->style & WS_MINIMIZE));
  // The WM_SIZE of this sizing finds no template size yet and sends nothing:
  // the difference goes out once, below.
  if (!fIconic) SetWindowPos(hwnd, 0, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  LPMDIDLGINFO lpInfo = (LPMDIDLGINFO)GlobalLock(hInfo);
  lpInfo->wMinTrackWidth = WORD(w);
  lpInfo->wMinTrackHeight = WORD(h);
  lpInfo->wClientWidth = WORD(w - 2 * GetSystemMetrics(SM_CXFRAME));
  lpInfo->wClientHeight = WORD(h - 2 * GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION));
  // With a template width of 408 and 508 asked for, dx is 100: the controls are told 100, and the
  // recorded client width goes from 400 to 500.
  int dx = cx - w, dy = cy - h;
  GlobalUnlock(hInfo);
  // Until it is first minimised, a size the window is given is not a restore.
  if (fIconic && !IsIconic(hwnd)) SetProp(hwnd, szIconic, 1);
  // An iconic window keeps the template's client size on record, so the first WM_SIZE after its
  // restore sends the whole difference.
  if (!fIconic) {
    // Each half is a signed 16-bit amount: -20 travels as 0xFFEC, and a handler must widen it with
    // its sign.
    SendMessage(hwnd, WM_TVDMMOVECONTROLS, 0, MAKELONG(WORD(dx), WORD(dy)));
    lpInfo = (LPMDIDLGINFO)GlobalLock(hInfo);
    lpInfo->wClientWidth = WORD(lpInfo->wClientWidth + dx);
    lpInfo->wClientHeight = WORD(lpInfo->wClientHeight + dy);
    GlobalUnlock(hInfo);
  }
  return hwnd;
}

static BOOL CanTakeFocus(HWND hwnd, HWND hwndCtl) {
  return hwndCtl && IsWindow(hwndCtl) && IsChild(hwnd, hwndCtl) && IsWindowVisible(hwndCtl) && IsWindowEnabled(hwndCtl);
}

// A null handle or a window outside this one is ignored, so the control remembered earlier
// survives.
static void RememberFocus(HWND hwnd, HWND hwndCtl) {
  HGLOBAL hInfo = InfoHandle(hwnd);
  if (!hInfo || !hwndCtl || !IsChild(hwnd, hwndCtl)) return;
  LPMDIDLGINFO lpInfo = (LPMDIDLGINFO)GlobalLock(hInfo);
  lpInfo->hwndFocus = hwndCtl;
  GlobalUnlock(hInfo);
}

// The control to focus: the one that last had the focus, else the first tab stop.
static HWND FocusTarget(HWND hwnd, HWND hwndRemembered) {
  if (CanTakeFocus(hwnd, hwndRemembered)) return hwndRemembered;
  for (HWND h = GetWindow(hwnd, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if ((GetWindowLong(h, GWL_STYLE) & WS_TABSTOP) && CanTakeFocus(hwnd, h)) return h;
  return 0;
}

// Must run while the children still exist, as they do when a parent gets WM_DESTROY. An edit whose
// instance differs from the window's is looked up in aBigEditHeaps, and both handle and segment
// must match before anything is freed.
static void DestroyMdiDialog(HWND hwnd) {
  HINSTANCE hInst = HINSTANCE(GetWindowWord(hwnd, GWW_HINSTANCE));
  HWND hwndNext;
  for (HWND h = GetWindow(hwnd, GW_CHILD); h; h = hwndNext) {
    // Fetched first, since h may be destroyed before the loop steps on.
    hwndNext = GetWindow(h, GW_HWNDNEXT);
    char sz[8];
    GetClassName(h, sz, sizeof(sz));
    if (_strnicmp(sz, "edit", 4) != 0 || HINSTANCE(GetWindowWord(h, GWW_HINSTANCE)) == hInst) continue;
    for (size_t i = 0; i < aBigEditHeaps.size(); ++i)
      if (aBigEditHeaps[i].hwndEdit == h &&
          HINSTANCE(aBigEditHeaps[i].hSeg) == HINSTANCE(GetWindowWord(h, GWW_HINSTANCE))) {
        HGLOBAL hSeg = aBigEditHeaps[i].hSeg;
        aBigEditHeaps.erase(aBigEditHeaps.begin() + long(i));
        // The control goes before its heap, because it still uses that memory while it is being
        // destroyed.
        DestroyWindow(h);
        GlobalFree(hSeg);
        break;
      }
  }
  if (HGLOBAL hInfo = InfoHandle(hwnd)) {
    LPMDIDLGINFO lpInfo = (LPMDIDLGINFO)GlobalLock(hInfo);
    DeleteTemplateFont(lpInfo->hFont);
    GlobalUnlock(hInfo);
    RemoveProp(hwnd, szWindInfo);
    GlobalFree(hInfo);
  }
  RemoveProp(hwnd, szDefId);
  RemoveProp(hwnd, szIconic);
}

extern "C" LRESULT CALLBACK DEFTVDMMDIDLGPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HGLOBAL hInfo = InfoHandle(hwnd);
  switch (msg) {
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) RemoveProp(hwnd, szIconic);
      if (hInfo && wParam != SIZE_MINIMIZED && !GetProp(hwnd, szIconic)) {
        LPMDIDLGINFO lpInfo = (LPMDIDLGINFO)GlobalLock(hInfo);
        // False during the first sizing in TVDMMDIDIALOG, which sends the difference itself.
        BOOL fReady = lpInfo->wMinTrackWidth != 0;
        int cx = LOWORD(lParam), cy = HIWORD(lParam);
        int dx = cx - lpInfo->wClientWidth, dy = cy - lpInfo->wClientHeight;
        if (fReady) {
          lpInfo->wClientWidth = WORD(cx);
          lpInfo->wClientHeight = WORD(cy);
        }
        // The new size is stored and the block unlocked before the message goes out, so a WM_SIZE
        // caused by the handler is measured from the new size.
        GlobalUnlock(hInfo);
        if (fReady) SendMessage(hwnd, WM_TVDMMOVECONTROLS, 0, MAKELONG(WORD(dx), WORD(dy)));
      }
      // MDI children must pass WM_SIZE on, or the maximised state is not handled properly.
      DefMDIChildProc(hwnd, msg, wParam, lParam);
      return 0;
    case WM_GETMINMAXINFO:
      // The default fills the structure first; then only the minimum is replaced, with
      // whole-window sizes, frame included.
      DefMDIChildProc(hwnd, msg, wParam, lParam);
      if (hInfo && lParam) {
        LPMDIDLGINFO lpInfo = (LPMDIDLGINFO)GlobalLock(hInfo);
        MINMAXINFO* lpmmi = (MINMAXINFO*)lParam;
        lpmmi->ptMinTrackSize.x = lpInfo->wMinTrackWidth;
        lpmmi->ptMinTrackSize.y = lpInfo->wMinTrackHeight;
        GlobalUnlock(hInfo);
      }
      return 0;
    case WM_ERASEBKGND: {
      HDC hdc = HDC(wParam);
      HBRUSH hbr = Ctl3dCtlColorEx(WM_CTLCOLOR, WPARAM(hdc), MAKELONG(hwnd, CTLCOLOR_DLG));
      if (!hbr) return DefMDIChildProc(hwnd, msg, wParam, lParam);
      RECT rc;
      GetClipBox(hdc, &rc);
      FillRect(hdc, &rc, hbr);
      return 1;
    }
    case WM_SETFOCUS: {
      HWND hwndRemembered = 0;
      // wParam is the window losing the focus. If it is a child of this one, it is remembered and
      // so gets the focus straight back when it can take it.
      if (HWND(wParam) && IsChild(hwnd, HWND(wParam))) RememberFocus(hwnd, HWND(wParam));
      if (hInfo) {
        LPMDIDLGINFO lpInfo = (LPMDIDLGINFO)GlobalLock(hInfo);
        hwndRemembered = lpInfo->hwndFocus;
        GlobalUnlock(hInfo);
      }
      if (HWND hwndTarget = FocusTarget(hwnd, hwndRemembered)) SetFocus(hwndTarget);
      return 0;
    }
    case WM_MDIACTIVATE:
      // Leaving the window: remember where its focus was.
      if (!wParam) RememberFocus(hwnd, GetFocus());
      return DefMDIChildProc(hwnd, msg, wParam, lParam);
    case WM_DESTROY:
      DestroyMdiDialog(hwnd);
      DefMDIChildProc(hwnd, msg, wParam, lParam);
      return 0;
    // The dialog manager keeps a default id only for dialogs: the window keeps its own.
    case DM_GETDEFID: {
      // A non-zero answer from DefDlgProc wins. Otherwise the stored id is used; an id of 0 cannot
      // be told from a missing property and counts as none.
      LRESULT r = DefDlgProc(hwnd, msg, wParam, lParam);
      if (!r && GetProp(hwnd, szDefId)) r = MAKELONG(WORD(GetProp(hwnd, szDefId)), DC_HASDEFID);
      return r;
    }
    case DM_SETDEFID:
      DefDlgProc(hwnd, msg, wParam, lParam);
      SetProp(hwnd, szDefId, LONG_PTR(wParam));
      return TRUE;
  }
  return DefMDIChildProc(hwnd, msg, wParam, lParam);
}
