// The big list: a list control for lists far too long to load. It holds only
// the visible page of rows in an inner LISTBOX (id 100) and asks its parent for
// rows through BIGLISTREQ records; rows are 32-bit indices or opaque keys
// (BLS_KEYS).
#pragma once

#include <windows.h>

#define BLS_KEYS 0x8000L
#define BLS_3DLOOK 0x4000L

#define BL_LISTID 100

// The request record; also the lParam record of several BLM_ messages.
struct BIGLISTREQ {
  WORD wCtlId;
  WORD wStatus;  // the parent's answer: 0 done, else no such row
  DWORD dwKey;
  DWORD dwIndex;
  LPSTR lpText;   // the answered row's text; in BLM_ records the caller's buffer
  LPCSTR lpFind;  // find requests
};

// Requests to the parent: SendMessage(parent, BLQ_x, 0, (LPARAM)&req).
#define BLQ_FINDEXACT 1624
#define BLQ_FIND 1625
#define BLQ_GETDATA 1627
#define BLQ_GETTEXT 1628
#define BLQ_GETTEXTLEN 1629
#define BLQ_FIRST 1630
#define BLQ_PREV 1631
#define BLQ_NEXT 1632
#define BLQ_LAST 1633
#define BLQ_GOTO 1634
#define BLQ_COUNT 1635
#define BLQ_THUMB 1636

// Notifications: wParam the control id, lParam the row.
#define BLN_ROWDROPPED 1724
#define BLN_RESET 1725

#define BLM_RESETCONTENT 1524
#define BLM_SETCURSEL 1525  // wParam BLQ_FIRST..BLQ_GOTO, lParam the item (-1 clears)
#define BLM_GETCURSEL 1526
#define BLM_GETTEXT 1527  // wParam the buffer's size (0: sized by BLM_GETTEXTLEN), lParam record
#define BLM_GETTEXTLEN 1528
#define BLM_GETCOUNT 1529
#define BLM_SELECTSTRING 1530
#define BLM_FINDSTRINGEXACT 1531
#define BLM_GETITEMRECT 1532
#define BLM_GETITEMDATA 1533
#define BLM_SETITEMDATA 1534
#define BLM_SETITEMHEIGHT 1535
#define BLM_GETITEMHEIGHT 1536
#define BLM_FINDSTRING 1537
#define BLM_RELOAD 1538
#define BLM_GETTOPINDEX 1540
#define BLM_SETTOPINDEX 1541
#define BLM_GETHORIZONTALEXTENT 1542
#define BLM_SETHORIZONTALEXTENT 1543
#define BLM_REFRESH 1544
#define BLM_GETVISIBLECOUNT 1545
#define BLM_SCROLL 1546
#define BLM_SCROLLBACK 1547

#define BL_NEVERLOADED 0xFFFFFFFEu
#define BL_UNKNOWN 0xFFFFFFFFu

BOOL RegisterBigListClass(HINSTANCE hInstance);
LRESULT CALLBACK BigListWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
