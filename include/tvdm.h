/* TVDM.DLL: the dialog manager every dialog and MDI dialog window goes through.
 *
 * Ordinals are fixed; add-ons and the main program may bind them by number. */
#ifndef TVDM_H
#define TVDM_H

#include <windows.h>
#include <ctl3d.h>
#include "win/dialog.h"
#include "win/mdi.h"

/* Private messages TVDM sends or posts to dialogs and MDI dialog windows. */
#define WM_TVDMHELPID 1224       /* sent, wParam control id: -> far text, string id, or 0 */
#define WM_TVDMHELP 1225         /* posted: open the dialog's help topic (F1, Help button) */
#define WM_TVDMF12 1226          /* posted: F12 was pressed in the dialog */
#define WM_TVDMMOVECONTROLS 1227 /* sent: LOWORD(lParam) dx, HIWORD(lParam) dy, signed */

/* The Help button of every dialog. */
#define IDD_TVDMHELP 6002

/* INITTVDM results. */
#define TVDM_OK 0
#define TVDM_OLDCTL3D (-1)
#define TVDM_NOCTL3D (-2)
#define TVDM_CTL3DREGISTER (-3)
#define TVDM_NOHOOKENTRY (-4)

/* TVDMMSGBOX: flags, extra button sets and control ids. */
#define TVMB_HELP 0x0001
#define TVMB_DEFBUTTON4 0x0100
#define TVMB_YESNOALL 0x0006
#define TVMB_YESNOALLCANCEL 0x0007
#define IDALL 8
#define IDTVMBHELP 300
#define IDTVMBICON 2704
#define IDTVMBTEXT 2705

/* Hung on an MDI dialog window as the property "tvdm_windinfo": a 12-byte global block. */
typedef struct tagMDIDLGINFO {
  WORD wClientWidth; /* client size the controls are laid out for */
  WORD wClientHeight;
  WORD wMinTrackWidth; /* the template's window size: the smallest the user may drag to */
  WORD wMinTrackHeight;
  HFONT hFont;    /* the controls' font, deleted with the window */
  HWND hwndFocus; /* the control that last had the focus in the window */
} MDIDLGINFO, FAR* LPMDIDLGINFO;

#ifdef __cplusplus
static_assert(sizeof(MDIDLGINFO) == 12, "MDIDLGINFO is six 16-bit words");
#endif

WIN_BEGIN_DECLS

typedef LRESULT(CALLBACK* TVDMMSGBOXHOOK)(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

/* Set-up per task, and library-wide settings. */
int WINAPI INITTVDM(HINSTANCE hInstance);                                  /* 16 */
int WINAPI EXITTVDM(HINSTANCE hInstance);                                  /* 17 */
BOOL WINAPI TVDMSETDIALOGMODE(BOOL fMode);                                 /* 21 */
HWND WINAPI TVDMSETFRAMEWINDOW(HWND hwnd);                                 /* 20 */
COLORREF WINAPI TVDMSETPOPUPHELPCOLOURS(COLORREF crBack, COLORREF crText); /* 10 */
BOOL WINAPI TVDMSYSCOLORCHANGE(void);                                      /* 8 */

/* Dialogs. */
int WINAPI TVDMDIALOG(HINSTANCE hInstance, HWND hwndParent, LPCSTR lpszTemplate, DLGPROC lpfnDlg,
                      LPARAM lParam); /* 22 */
HWND WINAPI TVDMCREATEDIALOG(HINSTANCE hInstance, HWND hwndParent, LPCSTR lpszTemplate, DLGPROC lpfnDlg,
                             LPARAM lParam);                                          /* 3 */
HWND WINAPI TVDMBILLBOARD(HINSTANCE hInstance, HWND hwndParent, LPCSTR lpszTemplate); /* 18 */
BOOL CALLBACK TVDMBILLBOARDPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);   /* 4 */
HWND WINAPI TVDMCREATENOFOCUSDIALOG(HINSTANCE hInstance, HWND hwndParent, LPCSTR lpszTemplate, DLGPROC lpfnDlg,
                                    LPARAM lParam, BOOL fActivate); /* 9 */

/* Hooks and the popup help window. */
LRESULT CALLBACK TVDMCBTFILTERHOOK(int nCode, WPARAM wParam, LPARAM lParam);     /* 14 */
LRESULT CALLBACK TVDMMSGFILTERHOOK(int nCode, WPARAM wParam, LPARAM lParam);     /* 19 */
LRESULT CALLBACK SPOPUPWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam); /* 2 */

/* MDI dialog windows. */
HWND WINAPI TVDMMDIDIALOG(HWND hwnd, LPCSTR lpszTemplate, const MDICREATESTRUCT FAR* lpMdiCreate); /* 5 */
DWORD WINAPI TVDMDRAWDIALOG(HWND hwnd, LPCSTR lpszTemplate);                                       /* 15 */
LRESULT CALLBACK DEFTVDMMDIDLGPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);             /* 6 */

/* The message box. */
int WINAPI TVDMMSGBOX(HWND hwndOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT wType, UINT wFlags,
                      TVDMMSGBOXHOOK lpfnHook);                                 /* 12 */
BOOL CALLBACK MSGBOXDLGPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam); /* 11 */
LRESULT CALLBACK ICONPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);   /* 7 */

int WINAPI WEP(int nParameter); /* 1 */

WIN_END_DECLS

#endif
