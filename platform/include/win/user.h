/* USER: windows, messages, hooks, timers, input and painting.
 *
 * How it works, for whoever builds on it (dialogs, controls, menus, MDI):
 * - A window is a record in one 16-bit handle table (platform/user/window.h:
 *   user::FindLocal(hwnd)); a handle is not reused soon after it dies. Every call
 *   looks the handle up afresh, so a window destroyed inside its own message
 *   makes later calls fail with the usual 0/FALSE instead of touching freed
 *   memory; posted messages of a destroyed window are dropped.
 * - Classes are found by atom: a string name gets an atom of USER's class table
 *   (0xC000 up); "#nnnnn" and MAKEINTATOM(n) name the integer atom n. The dialog
 *   class is the atom 0x8002 (WC_DIALOG, "#32770"); USER does not register it:
 *   the dialog manager registers it (CS_GLOBALCLASS, DLGWINDOWEXTRA) and creates
 *   dialogs with CreateWindow(WC_DIALOG, ...), so that WH_CBT sees the atom in
 *   lpcs->lpszClass. Child windows go to the bottom of the Z order, so
 *   GW_CHILD/GW_HWNDNEXT walk them in creation (tab) order.
 * - SendMessage calls the window procedure directly (WH_CALLWNDPROC first).
 *   PostMessage queues and may be called from poll-loop callbacks.
 *   GetMessage/PeekMessage take, in order: posted messages, WM_QUIT, input
 *   (turned into messages only when reached, so hit-testing, capture and
 *   activation are current), WM_PAINT, WM_TIMER/WM_SYSTIMER. Waiting runs the
 *   platform's poll loop (comm ports, child processes, the registry, the
 *   screen). On the virtual clock a wait with only timers pending moves the
 *   clock to the next timer instead of sleeping.
 * - Hooks: one chain per hook type for the task (SetWindowsHookEx's task is 0
 *   or GetCurrentTask()). WH_CBT gets HCBT_CREATEWND with the CREATESTRUCT after
 *   the handle exists and before WM_GETMINMAXINFO/WM_NCCREATE; a non-zero answer
 *   refuses the window. Modal loops call CallMsgFilter(&msg, MSGF_*) for each
 *   message and skip it when that answers TRUE; the dialog manager's loops do the
 *   same with MSGF_DIALOGBOX.
 * - Modal loops call user::ModalIdle(kind, hwnd) before they wait and message
 *   boxes ask user::AskModalAnswerer(): the test kit answers there.
 * - The menu code plugs the menu bar into the non-client area through
 *   user::Menus() (bar height, drawing, tracking, the system menu);
 *   DefWindowProc sends WM_SYSCOMMAND SC_KEYMENU/SC_MOUSEMENU to it. The
 *   dialog manager owns WM_INITDIALOG, DM_* and DefDlgProc; DefWindowProc gives
 *   WM_CTLCOLOR the Windows 3.1 default (window colours).
 * - Scroll bars: a window's own bars (SB_HORZ/SB_VERT) live in its record; a
 *   scroll-bar control keeps its range in its record too (SB_CTL), for the
 *   SCROLLBAR class to draw.
 * - Pointers: window longs (GWL_WNDPROC, offsets into the extra bytes), class
 *   longs and properties are pointer-wide (LONG_PTR). A value stored with
 *   SetWindowLong at an extra-byte offset keeps the Win16 layout (4 bytes,
 *   little-endian, at that offset) and, as long as those 4 bytes are not
 *   overwritten, GetWindowLong gives back the whole pointer: cbWndExtra need
 *   not grow to hold a 64-bit pointer. DWL_MSGRESULT/DWL_USER work the same way.
 * - Top-level windows of other programs: sessions on a person's screen share a
 *   per-user registry (a 0700 folder under $XDG_RUNTIME_DIR or /tmp, or the
 *   folder named by TIVOR_REGISTRY; headless sessions join only when
 *   TIVOR_REGISTRY is set). FindWindow looks there after its own windows; the
 *   handle it returns stands for the remote window: PostMessage, SendMessage,
 *   ShowWindow, SetActiveWindow, BringWindowToTop, IsWindow and GetWindowText
 *   reach it. Only messages without pointers cross: WM_NULL, WM_CLOSE,
 *   WM_QUERYENDSESSION, WM_ENDSESSION, WM_SYSCOMMAND (SC_CLOSE, SC_MINIMIZE,
 *   SC_MAXIMIZE, SC_RESTORE) and WM_COMMAND with lParam 0; others fail (0). */
#ifndef WIN_USER_H
#define WIN_USER_H

#include "win/types.h"

#ifndef WIN_LONG_PTR_DEFINED
#define WIN_LONG_PTR_DEFINED
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
#endif

/* ---- Window messages ---- */
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SYSTEMERROR 0x0017
#define WM_SHOWWINDOW 0x0018
#define WM_CTLCOLOR 0x0019
#define WM_WININICHANGE 0x001A
#define WM_DEVMODECHANGE 0x001B
#define WM_ACTIVATEAPP 0x001C
#define WM_FONTCHANGE 0x001D
#define WM_TIMECHANGE 0x001E
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_QUEUESYNC 0x0023
#define WM_GETMINMAXINFO 0x0024
#define WM_PAINTICON 0x0026
#define WM_ICONERASEBKGND 0x0027
#define WM_NEXTDLGCTL 0x0028
#define WM_SPOOLERSTATUS 0x002A
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_COMPACTING 0x0041
#define WM_COMMNOTIFY 0x0044
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_POWER 0x0048
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_SYSTIMER 0x0118
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSELAST 0x0209
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_MDICREATE 0x0220
#define WM_MDIDESTROY 0x0221
#define WM_MDIACTIVATE 0x0222
#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDITILE 0x0226
#define WM_MDICASCADE 0x0227
#define WM_MDIICONARRANGE 0x0228
#define WM_MDIGETACTIVE 0x0229
#define WM_MDISETMENU 0x0230
#define WM_DROPFILES 0x0233
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_RENDERFORMAT 0x0305
#define WM_RENDERALLFORMATS 0x0306
#define WM_DESTROYCLIPBOARD 0x0307
#define WM_DRAWCLIPBOARD 0x0308
#define WM_PAINTCLIPBOARD 0x0309
#define WM_VSCROLLCLIPBOARD 0x030A
#define WM_SIZECLIPBOARD 0x030B
#define WM_ASKCBFORMATNAME 0x030C
#define WM_CHANGECBCHAIN 0x030D
#define WM_HSCROLLCLIPBOARD 0x030E
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTEISCHANGING 0x0310
#define WM_PALETTECHANGED 0x0311
#define WM_PENWINFIRST 0x0380
#define WM_PENWINLAST 0x038F
#define WM_USER 0x0400

/* WM_ACTIVATE */
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

/* WM_SIZE */
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4
#define SIZENORMAL SIZE_RESTORED
#define SIZEICONIC SIZE_MINIMIZED
#define SIZEFULLSCREEN SIZE_MAXIMIZED

/* WM_SHOWWINDOW lParam */
#define SW_PARENTCLOSING 1
#define SW_OTHERZOOM 2
#define SW_PARENTOPENING 3
#define SW_OTHERUNZOOM 4

/* WM_MOUSEACTIVATE results */
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3

/* WM_NCCALCSIZE results */
#define WVR_ALIGNTOP 0x0010
#define WVR_ALIGNLEFT 0x0020
#define WVR_ALIGNBOTTOM 0x0040
#define WVR_ALIGNRIGHT 0x0080
#define WVR_HREDRAW 0x0100
#define WVR_VREDRAW 0x0200
#define WVR_REDRAW (WVR_HREDRAW | WVR_VREDRAW)
#define WVR_VALIDRECTS 0x0400

/* WM_CTLCOLOR types, in HIWORD(lParam) */
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
#define CTLCOLOR_MAX 8

/* ---- Window styles ---- */
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L

/* ---- Class styles ---- */
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_KEYCVTWINDOW 0x0004
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOKEYCVT 0x0100
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

/* The dialog class atom ("#32770"); reserved for the dialog manager. */
#define WC_DIALOG MAKEINTATOM(0x8002)
#define DLGWINDOWEXTRA 30
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8

#define CW_USEDEFAULT ((int)(short)0x8000)

/* ---- ShowWindow ---- */
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

/* ---- SetWindowPos ---- */
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOREPOSITION SWP_NOOWNERZORDER

#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define HWND_DESKTOP ((HWND)0)
#define HWND_BROADCAST ((HWND)0xFFFF)

/* ---- GetWindow ---- */
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

/* ---- Window and class data ---- */
#define GWL_WNDPROC (-4)
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

#define GCL_MENUNAME (-8)
#define GCW_HBRBACKGROUND (-10)
#define GCW_HCURSOR (-12)
#define GCW_HICON (-14)
#define GCW_HMODULE (-16)
#define GCW_CBWNDEXTRA (-18)
#define GCW_CBCLSEXTRA (-20)
#define GCL_WNDPROC (-24)
#define GCW_STYLE (-26)
#define GCW_ATOM (-32)

/* ---- PeekMessage ---- */
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

/* GetQueueStatus */
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_ALLINPUT 0x007F

/* ---- Virtual keys ---- */
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F13 0x7C
#define VK_F14 0x7D
#define VK_F15 0x7E
#define VK_F16 0x7F
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91

/* Key message lParam bits */
#define KF_EXTENDED 0x0100
#define KF_DLGMODE 0x0800
#define KF_MENUMODE 0x1000
#define KF_ALTDOWN 0x2000
#define KF_REPEAT 0x4000
#define KF_UP 0x8000

/* ---- Mouse key flags ---- */
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

/* ---- Hit-test codes ---- */
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTREDUCE 8
#define HTMINBUTTON HTREDUCE
#define HTZOOM 9
#define HTMAXBUTTON HTZOOM
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTSIZEFIRST HTLEFT
#define HTSIZELAST HTBOTTOMRIGHT

/* ---- System commands ---- */
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_ICON SC_MINIMIZE
#define SC_MAXIMIZE 0xF030
#define SC_ZOOM SC_MAXIMIZE
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_ARRANGE 0xF110
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130
#define SC_SCREENSAVE 0xF140
#define SC_HOTKEY 0xF150

/* ---- Hooks ---- */
#define WH_MSGFILTER (-1)
#define WH_JOURNALRECORD 0
#define WH_JOURNALPLAYBACK 1
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_SYSMSGFILTER 6
#define WH_MOUSE 7
#define WH_HARDWARE 8
#define WH_DEBUG 9
#define WH_SHELL 10

#define HC_ACTION 0
#define HC_GETNEXT 1
#define HC_SKIP 2
#define HC_NOREMOVE 3
#define HC_NOREM HC_NOREMOVE
#define HC_SYSMODALON 4
#define HC_SYSMODALOFF 5

#define HCBT_MOVESIZE 0
#define HCBT_MINMAX 1
#define HCBT_QS 2
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4
#define HCBT_ACTIVATE 5
#define HCBT_CLICKSKIPPED 6
#define HCBT_KEYSKIPPED 7
#define HCBT_SYSCOMMAND 8
#define HCBT_SETFOCUS 9

#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2
#define MSGF_MOVE 3
#define MSGF_SIZE 4
#define MSGF_SCROLLBAR 5
#define MSGF_NEXTWINDOW 6
#define MSGF_MAINLOOP 8
#define MSGF_USER 4096

/* ---- Scroll bars ---- */
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003
#define ESB_DISABLE_LEFT 0x0001
#define ESB_DISABLE_RIGHT 0x0002
#define ESB_DISABLE_UP 0x0001
#define ESB_DISABLE_DOWN 0x0002
#define ESB_DISABLE_LTUP ESB_DISABLE_LEFT
#define ESB_DISABLE_RTDN ESB_DISABLE_RIGHT

/* ScrollWindowEx */
#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004

/* RedrawWindow */
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

/* GetDCEx */
#define DCX_WINDOW 0x00000001L
#define DCX_CACHE 0x00000002L
#define DCX_CLIPCHILDREN 0x00000008L
#define DCX_CLIPSIBLINGS 0x00000010L
#define DCX_PARENTCLIP 0x00000020L
#define DCX_EXCLUDERGN 0x00000040L
#define DCX_INTERSECTRGN 0x00000080L
#define DCX_LOCKWINDOWUPDATE 0x00000400L
#define DCX_USESTYLE 0x00010000L

/* ---- System metrics ---- */
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_RESERVED1 24
#define SM_RESERVED2 25
#define SM_RESERVED3 26
#define SM_RESERVED4 27
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
#define SM_PENWINDOWS 41
#define SM_DBCSENABLED 42
#define SM_CMETRICS 43

/* ---- System colours ---- */
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_ENDCOLORS COLOR_BTNHIGHLIGHT

/* ---- SystemParametersInfo ---- */
#define SPI_GETBEEP 1
#define SPI_SETBEEP 2
#define SPI_GETMOUSE 3
#define SPI_SETMOUSE 4
#define SPI_GETBORDER 5
#define SPI_SETBORDER 6
#define SPI_GETKEYBOARDSPEED 10
#define SPI_SETKEYBOARDSPEED 11
#define SPI_ICONHORIZONTALSPACING 13
#define SPI_GETGRIDGRANULARITY 18
#define SPI_SETGRIDGRANULARITY 19
#define SPI_GETKEYBOARDDELAY 22
#define SPI_SETKEYBOARDDELAY 23
#define SPI_ICONVERTICALSPACING 24
#define SPI_GETICONTITLEWRAP 25
#define SPI_SETICONTITLEWRAP 26
#define SPI_GETMENUDROPALIGNMENT 27
#define SPI_SETMENUDROPALIGNMENT 28
#define SPI_SETDOUBLECLKWIDTH 29
#define SPI_SETDOUBLECLKHEIGHT 30
#define SPI_SETDOUBLECLICKTIME 32
#define SPI_SETMOUSEBUTTONSWAP 33
#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDWININICHANGE 0x0002

/* ---- MessageBeep / FlashWindow ---- */
#define MB_OK 0x0000
#define MB_ICONHAND 0x0010
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040

/* ---- Clipboard ---- */
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_PENDATA 10
#define CF_RIFF 11
#define CF_WAVE 12
#define CF_OWNERDISPLAY 0x0080
#define CF_DSPTEXT 0x0081
#define CF_DSPBITMAP 0x0082
#define CF_DSPMETAFILEPICT 0x0083
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF

WIN_BEGIN_DECLS

/* ---- Records ---- */
typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *PMSG, *NPMSG, *LPMSG;

typedef struct tagWNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASS, *PWNDCLASS, *NPWNDCLASS, *LPWNDCLASS;

typedef struct tagCREATESTRUCT {
  void FAR* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCT, *LPCREATESTRUCT;

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
} PAINTSTRUCT, *PPAINTSTRUCT, *NPPAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO, *LPMINMAXINFO;

typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS, *LPWINDOWPOS;

typedef struct tagNCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS FAR* lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

typedef struct tagWINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
} WINDOWPLACEMENT, *LPWINDOWPLACEMENT;
#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002

typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
typedef void(CALLBACK* TIMERPROC)(HWND hwnd, UINT msg, UINT idTimer, DWORD dwTime);
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND hwnd, LPARAM lParam);
typedef BOOL(CALLBACK* PROPENUMPROC)(HWND hwnd, LPCSTR lpszString, LONG_PTR hData);

typedef struct tagCBT_CREATEWND {
  CREATESTRUCT FAR* lpcs;
  HWND hwndInsertAfter;
} CBT_CREATEWND, *LPCBT_CREATEWND;

typedef struct tagCBTACTIVATESTRUCT {
  BOOL fMouse;
  HWND hWndActive;
} CBTACTIVATESTRUCT, *LPCBTACTIVATESTRUCT;

typedef struct tagMOUSEHOOKSTRUCT {
  POINT pt;
  HWND hwnd;
  UINT wHitTestCode;
  DWORD dwExtraInfo;
} MOUSEHOOKSTRUCT, *LPMOUSEHOOKSTRUCT;

/* WH_CALLWNDPROC's lParam */
typedef struct tagCWPSTRUCT {
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
} CWPSTRUCT, *LPCWPSTRUCT;

/* ---- Window classes ---- */
ATOM WINAPI RegisterClass(const WNDCLASS FAR* lpwc);
BOOL WINAPI UnregisterClass(LPCSTR lpszClassName, HINSTANCE hinst);
BOOL WINAPI GetClassInfo(HINSTANCE hinst, LPCSTR lpszClassName, WNDCLASS FAR* lpwc);
int WINAPI GetClassName(HWND hwnd, LPSTR lpszClassName, int cchClassName);
WORD WINAPI GetClassWord(HWND hwnd, int nIndex);
WORD WINAPI SetClassWord(HWND hwnd, int nIndex, WORD wNewWord);
LONG_PTR WINAPI GetClassLong(HWND hwnd, int nIndex);
LONG_PTR WINAPI SetClassLong(HWND hwnd, int nIndex, LONG_PTR lNewVal);

/* ---- Creating and destroying windows ---- */
HWND WINAPI CreateWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth,
                         int nHeight, HWND hwndParent, HMENU hmenu, HINSTANCE hinst, void FAR* lpvCreateParams);
HWND WINAPI CreateWindowEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                           int nWidth, int nHeight, HWND hwndParent, HMENU hmenu, HINSTANCE hinst,
                           void FAR* lpvCreateParams);
BOOL WINAPI DestroyWindow(HWND hwnd);

/* ---- Window state and tree ---- */
BOOL WINAPI IsWindow(HWND hwnd);
BOOL WINAPI IsWindowVisible(HWND hwnd);
BOOL WINAPI IsWindowEnabled(HWND hwnd);
BOOL WINAPI IsChild(HWND hwndParent, HWND hwnd);
BOOL WINAPI IsIconic(HWND hwnd);
BOOL WINAPI IsZoomed(HWND hwnd);
BOOL WINAPI EnableWindow(HWND hwnd, BOOL fEnable);
HWND WINAPI GetParent(HWND hwnd);
HWND WINAPI SetParent(HWND hwndChild, HWND hwndNewParent);
HWND WINAPI GetWindow(HWND hwnd, UINT fuRel);
HWND WINAPI GetTopWindow(HWND hwnd);
HWND WINAPI GetNextWindow(HWND hwnd, UINT uFlag);
HWND WINAPI GetDesktopWindow(void);
HWND WINAPI GetLastActivePopup(HWND hwndOwner);
BOOL WINAPI EnumChildWindows(HWND hwndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
BOOL WINAPI EnumTaskWindows(HTASK htask, WNDENUMPROC lpEnumFunc, LPARAM lParam);
HWND WINAPI FindWindow(LPCSTR lpszClassName, LPCSTR lpszWindow);
HWND WINAPI GetDlgItem(HWND hwndDlg, int idControl);
int WINAPI GetDlgCtrlID(HWND hwnd);
HTASK WINAPI GetWindowTask(HWND hwnd);

int WINAPI GetWindowText(HWND hwnd, LPSTR lpsz, int cbMax);
void WINAPI SetWindowText(HWND hwnd, LPCSTR lpsz);
int WINAPI GetWindowTextLength(HWND hwnd);

WORD WINAPI GetWindowWord(HWND hwnd, int nOffset);
WORD WINAPI SetWindowWord(HWND hwnd, int nOffset, WORD nVal);
LONG_PTR WINAPI GetWindowLong(HWND hwnd, int nOffset);
LONG_PTR WINAPI SetWindowLong(HWND hwnd, int nOffset, LONG_PTR nVal);
/* The same as GetWindowLong/SetWindowLong; named for code that wants to say so. */
LONG_PTR WINAPI GetWindowLongPtr(HWND hwnd, int nOffset);
LONG_PTR WINAPI SetWindowLongPtr(HWND hwnd, int nOffset, LONG_PTR nVal);

LRESULT WINAPI CallWindowProc(WNDPROC wndprcPrev, HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI DefWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

/* Properties hold pointer-wide values. */
BOOL WINAPI SetProp(HWND hwnd, LPCSTR lpsz, LONG_PTR hData);
LONG_PTR WINAPI GetProp(HWND hwnd, LPCSTR lpsz);
LONG_PTR WINAPI RemoveProp(HWND hwnd, LPCSTR lpsz);
int WINAPI EnumProps(HWND hwnd, PROPENUMPROC lpEnumFunc);

/* ---- Position, size, showing ---- */
BOOL WINAPI ShowWindow(HWND hwnd, int nCmdShow);
BOOL WINAPI MoveWindow(HWND hwnd, int nLeft, int nTop, int nWidth, int nHeight, BOOL fRepaint);
BOOL WINAPI SetWindowPos(HWND hwnd, HWND hwndInsertAfter, int x, int y, int cx, int cy, UINT fuFlags);
HDWP WINAPI BeginDeferWindowPos(int cWindows);
HDWP WINAPI DeferWindowPos(HDWP hdwp, HWND hwnd, HWND hwndInsertAfter, int x, int y, int cx, int cy, UINT fuFlags);
BOOL WINAPI EndDeferWindowPos(HDWP hdwp);
void WINAPI BringWindowToTop(HWND hwnd);
BOOL WINAPI CloseWindow(HWND hwnd);
BOOL WINAPI OpenIcon(HWND hwnd);
UINT WINAPI ArrangeIconicWindows(HWND hwnd);
BOOL WINAPI GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT FAR* lpwndpl);
BOOL WINAPI SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT FAR* lpwndpl);
void WINAPI GetWindowRect(HWND hwnd, RECT FAR* lprc);
void WINAPI GetClientRect(HWND hwnd, RECT FAR* lprc);
void WINAPI ClientToScreen(HWND hwnd, POINT FAR* lppt);
void WINAPI ScreenToClient(HWND hwnd, POINT FAR* lppt);
void WINAPI MapWindowPoints(HWND hwndFrom, HWND hwndTo, POINT FAR* lppt, UINT cPoints);
void WINAPI AdjustWindowRect(RECT FAR* lprc, DWORD dwStyle, BOOL fMenu);
void WINAPI AdjustWindowRectEx(RECT FAR* lprc, DWORD dwStyle, BOOL fMenu, DWORD dwExStyle);
HWND WINAPI WindowFromPoint(POINT pt);
HWND WINAPI ChildWindowFromPoint(HWND hwndParent, POINT pt);

/* ---- Messages ---- */
LRESULT WINAPI SendMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostAppMessage(HTASK htask, UINT uMsg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int nExitCode);
BOOL WINAPI GetMessage(MSG FAR* lpmsg, HWND hwnd, UINT uMsgFilterMin, UINT uMsgFilterMax);
BOOL WINAPI PeekMessage(MSG FAR* lpmsg, HWND hwnd, UINT uFilterFirst, UINT uFilterLast, UINT fuRemove);
BOOL WINAPI TranslateMessage(const MSG FAR* lpmsg);
LONG_PTR WINAPI DispatchMessage(const MSG FAR* lpmsg);
void WINAPI WaitMessage(void);
DWORD WINAPI GetMessagePos(void);
LONG WINAPI GetMessageTime(void);
LPARAM WINAPI GetMessageExtraInfo(void);
BOOL WINAPI InSendMessage(void);
void WINAPI ReplyMessage(LRESULT lResult);
UINT WINAPI RegisterWindowMessage(LPCSTR lpsz);
DWORD WINAPI GetQueueStatus(UINT fuFlags);
BOOL WINAPI GetInputState(void);

/* ---- Hooks ---- */
HHOOK WINAPI SetWindowsHookEx(int idHook, HOOKPROC lpfn, HINSTANCE hInstance, HTASK hTask);
BOOL WINAPI UnhookWindowsHookEx(HHOOK hhook);
LRESULT WINAPI CallNextHookEx(HHOOK hHook, int code, WPARAM wParam, LPARAM lParam);
BOOL WINAPI CallMsgFilter(MSG FAR* lpmsg, int nCode);

/* ---- Timers ---- */
UINT WINAPI SetTimer(HWND hwnd, UINT idTimer, UINT uTimeout, TIMERPROC tmprc);
BOOL WINAPI KillTimer(HWND hwnd, UINT idTimer);
/* Timers that post WM_SYSTIMER (the list box's auto-scroll). */
UINT WINAPI SetSystemTimer(HWND hwnd, UINT idTimer, UINT uTimeout, TIMERPROC tmprc);
BOOL WINAPI KillSystemTimer(HWND hwnd, UINT idTimer);

/* ---- Keyboard ---- */
int WINAPI GetKeyState(int vkey);
int WINAPI GetAsyncKeyState(int vkey);
void WINAPI GetKeyboardState(BYTE FAR* lpbKeyState);
void WINAPI SetKeyboardState(BYTE FAR* lpbKeyState);
UINT WINAPI VkKeyScan(UINT uChar);
UINT WINAPI MapVirtualKey(UINT uKeyCode, UINT fuMapType);
int WINAPI ToAscii(UINT wVirtKey, UINT wScanCode, BYTE FAR* lpKeyState, DWORD FAR* lpChar, UINT wFlags);

/* ---- Mouse and cursor ---- */
HWND WINAPI SetCapture(HWND hwnd);
void WINAPI ReleaseCapture(void);
HWND WINAPI GetCapture(void);
void WINAPI ClipCursor(const RECT FAR* lprc);
void WINAPI GetClipCursor(RECT FAR* lprc);
void WINAPI GetCursorPos(POINT FAR* lppt);
void WINAPI SetCursorPos(int x, int y);
HCURSOR WINAPI SetCursor(HCURSOR hcur);
HCURSOR WINAPI GetCursor(void);
int WINAPI ShowCursor(BOOL fShow);
UINT WINAPI GetDoubleClickTime(void);
void WINAPI SetDoubleClickTime(UINT uInterval);
BOOL WINAPI SwapMouseButton(BOOL fSwap);

/* ---- Focus and activation ---- */
HWND WINAPI SetFocus(HWND hwnd);
HWND WINAPI GetFocus(void);
HWND WINAPI SetActiveWindow(HWND hwnd);
HWND WINAPI GetActiveWindow(void);
HWND WINAPI SetSysModalWindow(HWND hwnd);
HWND WINAPI GetSysModalWindow(void);

/* ---- Carets ---- */
void WINAPI CreateCaret(HWND hwnd, HBITMAP hbmp, int nWidth, int nHeight);
void WINAPI DestroyCaret(void);
void WINAPI HideCaret(HWND hwnd);
void WINAPI ShowCaret(HWND hwnd);
void WINAPI SetCaretPos(int x, int y);
void WINAPI GetCaretPos(POINT FAR* lppt);
void WINAPI SetCaretBlinkTime(UINT uMSeconds);
UINT WINAPI GetCaretBlinkTime(void);

/* ---- Painting ---- */
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT FAR* lprc, BOOL fErase);
BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN hrgn, BOOL fErase);
BOOL WINAPI ValidateRect(HWND hwnd, const RECT FAR* lprc);
BOOL WINAPI ValidateRgn(HWND hwnd, HRGN hrgn);
BOOL WINAPI RedrawWindow(HWND hwnd, const RECT FAR* lprcUpdate, HRGN hrgnUpdate, UINT fuRedraw);
void WINAPI UpdateWindow(HWND hwnd);
BOOL WINAPI GetUpdateRect(HWND hwnd, RECT FAR* lprc, BOOL fErase);
int WINAPI GetUpdateRgn(HWND hwnd, HRGN hrgn, BOOL fErase);
int WINAPI ExcludeUpdateRgn(HDC hdc, HWND hwnd);
HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT FAR* lpps);
void WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT FAR* lpps);
HDC WINAPI GetDC(HWND hwnd);
HDC WINAPI GetDCEx(HWND hwnd, HRGN hrgnClip, DWORD fdwOptions);
HDC WINAPI GetWindowDC(HWND hwnd);
int WINAPI ReleaseDC(HWND hwnd, HDC hdc);
HWND WINAPI WindowFromDC(HDC hdc);
void WINAPI ScrollWindow(HWND hwnd, int dx, int dy, const RECT FAR* lprcScroll, const RECT FAR* lprcClip);
int WINAPI ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT FAR* prcScroll, const RECT FAR* prcClip,
                          HRGN hrgnUpdate, RECT FAR* prcUpdate, UINT flags);
BOOL WINAPI LockWindowUpdate(HWND hwndLock);
BOOL WINAPI ScrollDC(HDC hdc, int dx, int dy, const RECT FAR* lprcScroll, const RECT FAR* lprcClip, HRGN hrgnUpdate,
                     RECT FAR* lprcUpdate);

/* ---- Window scroll bars ---- */
int WINAPI SetScrollPos(HWND hwnd, int fnBar, int nPos, BOOL fRepaint);
int WINAPI GetScrollPos(HWND hwnd, int fnBar);
void WINAPI SetScrollRange(HWND hwnd, int fnBar, int nMin, int nMax, BOOL fRedraw);
void WINAPI GetScrollRange(HWND hwnd, int fnBar, LPINT lpnMinPos, LPINT lpnMaxPos);
void WINAPI ShowScrollBar(HWND hwnd, int fnBar, BOOL fShow);
BOOL WINAPI EnableScrollBar(HWND hwnd, UINT fnSBFlags, UINT fuArrowFlags);

/* ---- Rectangles ---- */
void WINAPI SetRect(RECT FAR* lprc, int nLeft, int nTop, int nRight, int nBottom);
void WINAPI SetRectEmpty(RECT FAR* lprc);
void WINAPI CopyRect(RECT FAR* lprcDst, const RECT FAR* lprcSrc);
BOOL WINAPI IsRectEmpty(const RECT FAR* lprc);
BOOL WINAPI EqualRect(const RECT FAR* lprc1, const RECT FAR* lprc2);
BOOL WINAPI IntersectRect(RECT FAR* lprcDst, const RECT FAR* lprcSrc1, const RECT FAR* lprcSrc2);
BOOL WINAPI UnionRect(RECT FAR* lprcDst, const RECT FAR* lprcSrc1, const RECT FAR* lprcSrc2);
BOOL WINAPI SubtractRect(RECT FAR* lprcDest, const RECT FAR* lprcSource1, const RECT FAR* lprcSource2);
void WINAPI OffsetRect(RECT FAR* lprc, int x, int y);
void WINAPI InflateRect(RECT FAR* lprc, int xAmt, int yAmt);
BOOL WINAPI PtInRect(const RECT FAR* lprc, POINT pt);

/* ---- System metrics, colours, sounds ---- */
int WINAPI GetSystemMetrics(int nIndex);
COLORREF WINAPI GetSysColor(int nDspElement);
void WINAPI SetSysColors(int cDspElements, const int FAR* lpnDspElements, const COLORREF FAR* lpdwRgbValues);
/* A solid brush of a system colour, owned by USER (never delete it). */
HBRUSH WINAPI GetSysColorBrush(int nIndex);
void WINAPI MessageBeep(UINT uAlert);
/* The settings behind the metrics; SPI_SETBORDER re-frames every top-level window. */
BOOL WINAPI SystemParametersInfo(UINT uAction, UINT uParam, void FAR* lpvParam, UINT fuWinIni);
BOOL WINAPI FlashWindow(HWND hwnd, BOOL fInvert);

/* ---- Clipboard ---- */
BOOL WINAPI OpenClipboard(HWND hwnd);
BOOL WINAPI CloseClipboard(void);
BOOL WINAPI EmptyClipboard(void);
HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hData);
HANDLE WINAPI GetClipboardData(UINT uFormat);
BOOL WINAPI IsClipboardFormatAvailable(UINT uFormat);
UINT WINAPI EnumClipboardFormats(UINT uFormat);
int WINAPI CountClipboardFormats(void);
HWND WINAPI GetClipboardOwner(void);
HWND WINAPI GetOpenClipboardWindow(void);
UINT WINAPI RegisterClipboardFormat(LPCSTR lpszFormatName);
int WINAPI GetClipboardFormatName(UINT uFormat, LPSTR lpszFormatName, int cbMax);
HWND WINAPI SetClipboardViewer(HWND hwnd);
HWND WINAPI GetClipboardViewer(void);
BOOL WINAPI ChangeClipboardChain(HWND hwnd, HWND hwndNext);

WIN_END_DECLS

#endif
