/*
 * Shows the out-basket as an MDI child with an owner-drawn list, one row for each object in the
 * chain from lpFirstObject to lpLastObject. The rows hold only node pointers; text, glyphs and
 * button titles are read from the object's record at each use, so a change of flags needs a
 * repaint but a change of the chain needs OutBasketRefill. Buttons, menu choices and the list's
 * keys all arrive as WM_COMMAND and meet in OutBasketCommand. Flag changes end in Changed, which
 * saves and repaints. Closing the window normally turns it into an icon; it is destroyed only
 * while the frame is closing.
 */
#include "views/outbasketwnd.h"

#include "views/basedlg.h"
#include <cstdio>
#include <vector>

#include "msgbase/drawing.h"
#include "msgbase/msgbase.h"
#include "msgbase/objrec.h"
#include "res/conflist.h"
#include "views/addrbookui.h"

WINPLACEMENT wpOutBasketWnd;
HBITMAP hbmOutBasketGlyphs;
HFONT hfontOutBasket;
// Both hooks may be null: without the first, Open does nothing; without the second, the frame
// counts as not closing and the window only shrinks to an icon.
void(FAR* lpfnOpenObjectEditor)(HOBJECT, const BYTE*);
BOOL(FAR* lpfnOutBasketFrameClosing)();

namespace {

// Where WM_MOVE and WM_SIZE record the placement; OpenOutBasketWindow may point it at the caller's
// structure.
WINPLACEMENT* lpwpPlacement = &wpOutBasketWnd;
const char kClass[] = "tvx_outbasket";
// The list's own window procedure, saved in WM_CREATE, called by ListProc and put back in
// WM_DESTROY.
WNDPROC lpfnListProc;

HWND List(HWND hwnd) { return GetDlgItem(hwnd, IDC_OB_LIST); }
int Selected(HWND hList) {
  LRESULT i = SendMessage(hList, LB_GETCURSEL, 0, 0);
  return i == LB_ERR ? -1 : int(i);
}
// The item data is the node pointer itself. It passes IsObjectNode before anyone reads through it,
// and no selection (-1), a bad row or a rejected pointer all give null.
HOBJECT RowObject(HWND hList, int nRow) {
  if (nRow < 0) return nullptr;
  LRESULT d = SendMessage(hList, LB_GETITEMDATA, WPARAM(nRow), 0);
  HOBJECT h = d == LB_ERR ? nullptr : reinterpret_cast<HOBJECT>(d);
  return IsObjectNode(h) ? h : nullptr;
}
HOBJECT SelectedObject(HWND hwnd) { return RowObject(List(hwnd), Selected(List(hwnd))); }
// Byte 3 of the record holds the OF_ flag bits; byte 0, which Editable tests, holds the kind of
// object.
BYTE Flags(HOBJECT h) { return h->abRecord[3]; }
void SetFlags(HOBJECT h, BYTE b) { h->abRecord[3] = b; }
BOOL Shift() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
BOOL Editable(HOBJECT h) {
  switch (h->abRecord[0]) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 19:
    case 30:
      return TRUE;
  }
  return FALSE;
}

HFONT RowFont() { return hfontOutBasket; }

// The common end of each flag change. The rows stay as they are and are only repainted, which
// keeps the selection; the focus goes back to the list because a click on a button has taken it.
void Changed(HWND hwnd) {
  fOutBasketDirty = TRUE;
  InvalidateRect(List(hwnd), nullptr, TRUE);
  SaveOutBasket();
  OutBasketUpdateButtons(hwnd);
  SetFocus(List(hwnd));
}

void Toggle(HWND hwnd, BYTE bFlag) {
  HOBJECT h = SelectedObject(hwnd);
  if (!h) return;
  SetFlags(h, BYTE(Flags(h) ^ bFlag));
  Changed(hwnd);
}

// Walks the object chain, not the list box. For bFlag 4, a flag byte of 1 becomes 5 when set, 1
// when cleared and 5 when reversed; a byte of 5 becomes 5, 1 and 1.
void All(HWND hwnd, BYTE bFlag, int nHow) {  // 1 set, 0 clear, -1 reverse
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    BYTE f = Flags(h);
    f = nHow > 0 ? BYTE(f | bFlag) : nHow == 0 ? BYTE(f & ~bFlag) : BYTE(f ^ bFlag);
    SetFlags(h, f);
  }
  Changed(hwnd);
}

void DeleteOne(HWND hwnd) {
  HWND hList = List(hwnd);
  int row = Selected(hList);
  HOBJECT h = RowObject(hList, row);
  if (!h) return;
  // An object the running session carries is refused before the question is asked.
  if (ObjectInUse(h)) {
    ShowMessageBox(hwnd, 0, LoadText(IDS_OB_INUSE), MB_OK | MB_ICONEXCLAMATION);
  } else if (ShowMessageBox(hwnd, 0, LoadText(IDS_OB_DELETE), MB_YESNO | MB_ICONQUESTION) == IDYES) {
    RemoveObjects(&h, 1);
    OutBasketRefill(hwnd);
  }
  SetFocus(hList);
}

// Objects in use are left in place and reported once at the end. The walk finishes before anything
// is removed, so no link is read from a node that is already gone.
void DeleteAll(HWND hwnd) {
  if (!lpFirstObject) return;
  if (ShowMessageBox(hwnd, 0, LoadText(IDS_OB_DELETEALL), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  std::vector<HOBJECT> drop;
  BOOL kept = FALSE;
  for (HOBJECT h = lpLastObject; h; h = h->lpPrev) {
    if (ObjectInUse(h))
      kept = TRUE;
    else
      drop.push_back(h);
  }
  HWND hList = List(hwnd);
  SendMessage(hList, WM_SETREDRAW, FALSE, 0);
  RemoveObjects(drop.data(), int(drop.size()));
  OutBasketRefill(hwnd);
  SendMessage(hList, WM_SETREDRAW, TRUE, 0);
  // Nothing was painted while redraw was off, so the whole list is marked for painting now.
  InvalidateRect(hList, nullptr, TRUE);
  if (kept) ShowMessageBox(hwnd, 0, LoadText(IDS_OB_INUSE), MB_OK | MB_ICONEXCLAMATION);
  SetFocus(hList);
}

void OpenSelected(HWND hwnd) {
  HOBJECT h = SelectedObject(hwnd);
  if (!h || !Editable(h) || !lpfnOpenObjectEditor) return;
  // The editor gets a pointer into this local buffer, good only until the call returns; an editor
  // that stays open must take its own copy.
  BYTE rec[OBJ_MAX_SIZE];
  GETOBJECTINFO(h, rec);
  lpfnOpenObjectEditor(h, rec);
}

// The menu is loaded anew each time, so the texts and the greying set here last for one showing.
// The choice reaches the window as WM_COMMAND and takes the same path as the buttons.
void ContextMenu(HWND hwnd, POINT pt) {
  HMENU hMenus = LoadMenu(hInst, MAKEINTRESOURCE(6380));
  HMENU hPopup = hMenus ? GetSubMenu(hMenus, 3) : HMENU(0);
  HOBJECT h = SelectedObject(hwnd);
  if (hPopup && h) {
    ModifyMenu(hPopup, IDC_OB_HOLD, MF_BYCOMMAND | MF_STRING, IDC_OB_HOLD,
               LoadText((Flags(h) & OF_HOLD) ? IDS_OB_MRELEASE : IDS_OB_MHOLD));
    ModifyMenu(hPopup, IDC_OB_KEEP, MF_BYCOMMAND | MF_STRING, IDC_OB_KEEP,
               LoadText((Flags(h) & OF_KEEP) ? IDS_OB_MUNKEEP : IDS_OB_MKEEP));
    EnableMenuItem(hPopup, IDC_OB_OPEN, MF_BYCOMMAND | (Editable(h) ? MF_ENABLED : MF_GRAYED));
    TrackPopupMenu(hPopup, TPM_RIGHTBUTTON, pt.x, pt.y, 0, hwnd, nullptr);
  }
  if (hMenus) DestroyMenu(hMenus);
}

LRESULT CALLBACK ListProc(HWND hList, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = GetParent(hList);
  switch (uMsg) {
    case WM_KEYDOWN:
      if (wParam == VK_DELETE) {
        // Posted, not sent, so that the list has finished with the key before a command asks a
        // question or refills it. Shift turns Delete and Pause into the commands for all objects.
        PostMessage(hwnd, WM_COMMAND, Shift() ? IDM_OB_DELETEALL : IDC_OB_DELETE, 0);
        return 0;
      }
      if (wParam == VK_PAUSE) {
        PostMessage(hwnd, WM_COMMAND, Shift() ? IDM_OB_HOLDALL : IDC_OB_HOLD, 0);
        return 0;
      }
      break;
    case WM_RBUTTONDOWN: {
      // A list box does not select on the right button. A left press and release are played to its
      // own procedure first, so the menu is about the row under the pointer; the release also ends
      // the list's mouse tracking.
      CallWindowProc(lpfnListProc, hList, WM_LBUTTONDOWN, wParam, lParam);
      CallWindowProc(lpfnListProc, hList, WM_LBUTTONUP, wParam, lParam);
      if (SelectedObject(hwnd) && hwndMDIClient && HWND(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0)) == hwnd) {
        POINT pt{short(LOWORD(lParam)), short(HIWORD(lParam))};
        ClientToScreen(hList, &pt);
        ContextMenu(hwnd, pt);
      }
      return 0;
    }
  }
  return CallWindowProc(lpfnListProc, hList, uMsg, wParam, lParam);
}

void DrawRow(const DRAWITEMSTRUCT FAR* d) {
  // An empty list asks for its focus to be drawn with item -1; there is no object behind it.
  if (d->itemID == UINT(-1)) return;
  // DrawFocusRect inverts pixels, so the same call draws the frame and takes it away again; the
  // row itself need not be repainted.
  if (d->itemAction == ODA_FOCUS) {
    DrawFocusRect(d->hDC, &d->rcItem);
    return;
  }
  HOBJECT h = reinterpret_cast<HOBJECT>(d->itemData);
  if (!IsObjectNode(h)) return;
  HDC hdc = d->hDC;
  RECT rc = d->rcItem;
  HFONT font = RowFont();
  HFONT old = font ? HFONT(SelectObject(hdc, font)) : HFONT(0);
  BOOL sel = (d->itemState & ODS_SELECTED) != 0;
  COLORREF back = GetSysColor(sel ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  // An unavailable object keeps its grey text even when the row is selected.
  COLORREF text = (Flags(h) & OF_UNAVAILABLE) ? GetSysColor(COLOR_BTNSHADOW)
                                              : GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  // Two glyph cells of 16 pixels: hold at the left edge, keep 16 further right. The text starts at
  // 32 whether or not a glyph is shown, so the rows line up.
  RECT glyphs{rc.left, rc.top, rc.left + 32, rc.bottom};
  // The glyphs stand on the row's own background, the highlight when it is selected.
  HBRUSH br = CreateSolidBrush(back);
  FillRect(hdc, &glyphs, br);
  DeleteObject(br);
  SetBkColor(hdc, back);
  if (hbmOutBasketGlyphs) {
    if (Flags(h) & OF_HOLD) DrawTransparentBitmapCell(hdc, rc.left, rc.top, 16, 16, hbmOutBasketGlyphs, 1);
    if (Flags(h) & OF_KEEP) DrawTransparentBitmapCell(hdc, rc.left + 16, rc.top, 16, 16, hbmOutBasketGlyphs, 2);
  }
  char row[300];
  FormatObjectRow(h->abRecord, row, sizeof row);
  SetTextColor(hdc, text);
  SetBkColor(hdc, back);
  RECT t{rc.left + 32, rc.top, rc.right, rc.bottom};
  // ETO_OPAQUE also fills the rest of the row with the background colour, which wipes out what was
  // there before.
  ExtTextOut(hdc, t.left, t.top, ETO_OPAQUE | ETO_CLIPPED, &t, row, UINT(lstrlen(row)), nullptr);
  if (old) SelectObject(hdc, old);
  if (d->itemState & ODS_FOCUS) DrawFocusRect(hdc, &rc);
}

}  // namespace

// True only during a session, and only for an object marked with the current script generation:
// one marked 3 is free again once the generation is 4. The test for zero keeps an unmarked object
// from matching a generation of 0.
BOOL ObjectInUse(HOBJECT h) {
  return fInSession && IsObjectNode(h) && h->dwCarriedBy && h->dwCarriedBy == dwScriptGeneration;
}

// Must run after each change of selection or flags. Without a selection the titles stay as they
// were and the buttons are disabled.
void OutBasketUpdateButtons(HWND hwnd) {
  HOBJECT h = SelectedObject(hwnd);
  if (h) {
    SetDlgItemText(hwnd, IDC_OB_HOLD, LoadText((Flags(h) & OF_HOLD) ? IDS_OB_RELEASE : IDS_OB_HOLD));
    SetDlgItemText(hwnd, IDC_OB_KEEP, LoadText((Flags(h) & OF_KEEP) ? IDS_OB_UNKEEP : IDS_OB_KEEP));
  }
  EnableWindow(GetDlgItem(hwnd, IDC_OB_OPEN), h && Editable(h));
  for (int id : {IDC_OB_DELETE, IDC_OB_HOLD, IDC_OB_KEEP}) EnableWindow(GetDlgItem(hwnd, id), h != nullptr);
}

void OutBasketShowCount(HWND hwnd) {
  char text[40];
  // The loaded text serves as the format and must take exactly one int; a longer result is cut to
  // fit the buffer.
  snprintf(text, sizeof text, LoadText(IDS_OB_TOTAL), int(SendMessage(List(hwnd), LB_GETCOUNT, 0, 0)));
  SetDlgItemText(hwnd, IDC_OB_COUNT, text);
  OutBasketUpdateButtons(hwnd);
}

// Adds one row without a refill, so the selection and scroll position stay. With no window open
// there is nothing to do, as opening one fills the list from the chain.
void OutBasketAddRow(HOBJECT hObject) {
  if (!hwndOutBasket || !IsObjectNode(hObject)) return;
  HWND hList = List(hwndOutBasket);
  SendMessage(hList, LB_ADDSTRING, 0, LPARAM(hObject));
  if (Selected(hList) < 0) SendMessage(hList, LB_SETCURSEL, 0, 0);
  OutBasketShowCount(hwndOutBasket);
}

// The selection is kept by row number, not by object. After the last of five rows (4) is deleted,
// n is 4 and row 3 is selected; with no earlier selection it is row 0. LB_SETCURSEL sends no
// LBN_SELCHANGE, so the buttons are brought up to date through OutBasketShowCount.
void OutBasketRefill(HWND hwnd) {
  HWND hList = List(hwnd);
  int sel = Selected(hList);
  SendMessage(hList, LB_RESETCONTENT, 0, 0);
  int n = 0;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext, ++n) SendMessage(hList, LB_ADDSTRING, 0, LPARAM(h));
  if (n) SendMessage(hList, LB_SETCURSEL, WPARAM(sel < 0 ? 0 : sel >= n ? n - 1 : sel), 0);
  OutBasketShowCount(hwnd);
}

// TRUE means the command was dealt with; FALSE lets the window procedure pass it on to the
// default.
BOOL OutBasketCommand(HWND hwnd, WORD wId, WORD wNotify) {
  switch (wId) {
    case IDOK:
    case IDCANCEL:
      PostMessage(hwnd, WM_CLOSE, 0, 0);
      return TRUE;
    case IDC_OB_HELP:
      WinHelp(hwnd, "tivor.hlp", HELP_CONTEXT, 258);
      return TRUE;
    case IDC_OB_LIST:
      if (wNotify == LBN_SELCHANGE) OutBasketUpdateButtons(hwnd);
      if (wNotify == LBN_DBLCLK) OpenSelected(hwnd);
      return TRUE;
    case IDC_OB_OPEN:
      OpenSelected(hwnd);
      return TRUE;
    case IDC_OB_DELETE:
      DeleteOne(hwnd);
      return TRUE;
    case IDC_OB_HOLD:
      Toggle(hwnd, OF_HOLD);
      return TRUE;
    case IDC_OB_KEEP:
      Toggle(hwnd, OF_KEEP);
      return TRUE;
    case IDM_OB_HOLDALL:
      All(hwnd, OF_HOLD, 1);
      return TRUE;
    case IDM_OB_RELEASEALL:
      All(hwnd, OF_HOLD, 0);
      return TRUE;
    case IDM_OB_KEEPALL:
      All(hwnd, OF_KEEP, -1);
      return TRUE;
    case IDM_OB_DELETEALL:
      DeleteAll(hwnd);
      return TRUE;
  }
  return FALSE;
}

LRESULT CALLBACK OutBasketWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT FAR*>(lParam);
      // For an MDI child, lpCreateParams points at the MDICREATESTRUCT given to WM_MDICREATE.
      // Returning -1 makes the creation fail, and OpenOutBasketWindow then returns 0.
      if (!TvdmMdiDialog(hwnd, IDD_OUTBASKET, static_cast<const MDICREATESTRUCT FAR*>(cs->lpCreateParams))) return -1;
      hwndOutBasket = hwnd;
      // Loaded once and kept after the window is destroyed, for the next one to use.
      if (!hbmOutBasketGlyphs) hbmOutBasketGlyphs = LoadBitmap(hInst, MAKEINTRESOURCE(6167));
      HWND hList = List(hwnd);
      lpfnListProc = reinterpret_cast<WNDPROC>(GetWindowLong(hList, GWL_WNDPROC));
      SetWindowLong(hList, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc));
      return 0;
    }
    case WM_SETFOCUS:
      SetFocus(List(hwnd));
      return 0;
    case WM_CLOSE: {
      if (lpfnOutBasketFrameClosing && lpfnOutBasketFrameClosing()) {
        SendMessage(GetParent(hwnd), WM_MDIDESTROY, WPARAM(hwnd), 0);
        return 0;
      }
      // Already an icon: nothing to do (a close sent to every child must not
      // reorder them again and again).
      if (IsIconic(hwnd)) return 0;
      // Another child is made active first, so the window is not the active one when it shrinks.
      // If that child is an icon too, SW_SHOWMINIMIZED is used; if it is open, or this is the only
      // child, SW_SHOWMINNOACTIVE leaves the activation alone.
      SendMessage(GetParent(hwnd), WM_MDINEXT, WPARAM(hwnd), 0);
      HWND active = HWND(SendMessage(GetParent(hwnd), WM_MDIGETACTIVE, 0, 0));
      ShowWindow(hwnd, active && active != hwnd && IsIconic(active) ? SW_SHOWMINIMIZED : SW_SHOWMINNOACTIVE);
      return 0;
    }
    case WM_MOVE:
    case WM_SIZE:
      // Moves and sizes that arrive before WM_CREATE has set hwndOutBasket, or while the frame is
      // closing, are not recorded, so they cannot overwrite the saved placement.
      if (!(lpfnOutBasketFrameClosing && lpfnOutBasketFrameClosing()) && hwndOutBasket == hwnd)
        RecordWindowPlacement(hwnd, lpwpPlacement);
      break;
    case WM_DESTROY:
      if (hwndOutBasket == hwnd) hwndOutBasket = 0;
      // Child windows still exist during the parent's WM_DESTROY, so the list can be given its own
      // procedure back here.
      if (HWND hList = List(hwnd)) SetWindowLong(hList, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(lpfnListProc));
      break;
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT FAR*>(lParam);
      HDC hdc = GetDC(hwnd);
      HFONT f = RowFont();
      HFONT old = f ? HFONT(SelectObject(hdc, f)) : HFONT(0);
      TEXTMETRIC tm;
      GetTextMetrics(hdc, &tm);
      if (old) SelectObject(hdc, old);
      ReleaseDC(hwnd, hdc);
      int h = tm.tmHeight + tm.tmExternalLeading;
      // A row is never lower than the 16 pixels of a glyph: a font height of 13 gives 16, one of
      // 20 gives 20.
      m->itemHeight = UINT(h < 16 ? 16 : h);
      return 1;
    }
    case WM_DRAWITEM:
      DrawRow(reinterpret_cast<const DRAWITEMSTRUCT FAR*>(lParam));
      return 1;
    case WM_UPDATEUNREAD:  // the out-basket changed
      OutBasketRefill(hwnd);
      return 0;
    case WM_TVDMHELPID:
      if (IsIconic(hwnd)) return 7115;
      switch (int(wParam)) {
        case IDCANCEL:
          return 7183;
        case IDC_OB_HELP:
          return 7773;
        case IDC_OB_OPEN:
          return 7180;
        case IDC_OB_DELETE:
          return 7182;
        case IDC_OB_HOLD:
          return 7181;
        case IDC_OB_KEEP:
          return 8149;
      }
      return 0;
    case WM_TVDMMOVECONTROLS: {
      // Signed, as both values are negative when the window shrinks. The buttons and the count
      // only move sideways, while the list takes up the change in both directions.
      int dx = short(LOWORD(lParam)), dy = short(HIWORD(lParam));
      for (int id : {IDCANCEL, IDC_OB_HELP, IDC_OB_OPEN, IDC_OB_DELETE, IDC_OB_HOLD, IDC_OB_KEEP, IDC_OB_COUNT})
        MoveWindowBy(GetDlgItem(hwnd, id), dx, 0);
      GrowWindow(List(hwnd), dx, dy);
      return 0;
    }
    case WM_COMMAND:
      if (OutBasketCommand(hwnd, LOWORD(wParam), HIWORD(lParam))) return 0;
      break;
  }
  return TvdmDefMdiDlgProc(hwnd, uMsg, wParam, lParam);
}

BOOL RegisterOutBasketClass(HINSTANCE hInstance) { return RegisterMdiWindowClass(hInstance, kClass, OutBasketWndProc); }

// An open window is returned as it is, and lpwp is then ignored. Otherwise lpwp must outlive the
// window, since each move or size is written through it. A null lpwp, or one without a positive
// width and height, leaves position and size to Windows.
HWND OpenOutBasketWindow(WINPLACEMENT* lpwp) {
  if (hwndOutBasket && IsWindow(hwndOutBasket)) return hwndOutBasket;
  if (!RegisterOutBasketClass(hInst) || !hwndMDIClient) return 0;
  if (lpwp) lpwpPlacement = lpwp;
  BOOL placed = lpwp && lpwp->cx > 0 && lpwp->cy > 0;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                WS_MAXIMIZEBOX | (lpwp ? lpwp->dwState : 0);
  MDICREATESTRUCT mcs{kClass,
                      "",
                      hInst,
                      placed ? lpwp->x : CW_USEDEFAULT,
                      placed ? lpwp->y : CW_USEDEFAULT,
                      placed ? lpwp->cx : CW_USEDEFAULT,
                      placed ? lpwp->cy : CW_USEDEFAULT,
                      style,
                      0};
  HWND h = HWND(SendMessage(hwndMDIClient, WM_MDICREATE, 0, LPARAM(&mcs)));
  if (!h) return 0;
  // WM_CREATE leaves the list empty; this fills it, selects the first row and sets the count and
  // buttons.
  OutBasketRefill(h);
  return h;
}
