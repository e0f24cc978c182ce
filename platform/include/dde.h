/* DDE in its message form (no DDEML): the WM_DDE_ messages, their Windows 3.1
 * packing, and the records of the DDESHARE blocks.
 *
 *   WM_DDE_INITIATE  wParam client, lParam MAKELPARAM(aApplication, aTopic)
 *   WM_DDE_ACK       to an initiate: MAKELPARAM(aApplication, aTopic), sent;
 *                    to an execute: MAKELPARAM(wStatus, hCommands), posted
 *   WM_DDE_EXECUTE   lParam MAKELPARAM(0, hCommands): a GMEM_DDESHARE block
 *                    holding "[command(args)]..." that the client frees
 *   WM_DDE_TERMINATE wParam the window that ends the conversation
 *
 * The Program Manager of this platform answers the service and topic
 * "PROGMAN" once WinExec("PROGMAN.EXE") has started it: CreateGroup, ShowGroup,
 * AddItem, ReplaceItem, DeleteItem, DeleteGroup, Reload and ExitProgman. */
#ifndef DDE_H
#define DDE_H

#include <windows.h>

#define WM_DDE_FIRST 0x03E0
#define WM_DDE_INITIATE (WM_DDE_FIRST)
#define WM_DDE_TERMINATE (WM_DDE_FIRST + 1)
#define WM_DDE_ADVISE (WM_DDE_FIRST + 2)
#define WM_DDE_UNADVISE (WM_DDE_FIRST + 3)
#define WM_DDE_ACK (WM_DDE_FIRST + 4)
#define WM_DDE_DATA (WM_DDE_FIRST + 5)
#define WM_DDE_REQUEST (WM_DDE_FIRST + 6)
#define WM_DDE_POKE (WM_DDE_FIRST + 7)
#define WM_DDE_EXECUTE (WM_DDE_FIRST + 8)
#define WM_DDE_LAST (WM_DDE_FIRST + 8)

/* Bits of the status word of WM_DDE_ACK. */
#define DDE_FACK 0x8000
#define DDE_FBUSY 0x4000
#define DDE_FAPPSTATUS 0x00FF

typedef struct tagDDEACK {
  WORD bAppReturnCode : 8, reserved : 6, fBusy : 1, fAck : 1;
} DDEACK;

#endif
