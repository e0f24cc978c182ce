/* Dialogs, the dialog manager, message boxes, and the BUTTON and STATIC controls.
 *
 * A dialog is a window of the class WC_DIALOG (or of a class whose procedure
 * calls DefDlgProc, with DLGWINDOWEXTRA bytes) built from a template in the
 * Windows 3.1 layout (win/module.h). The controls are created in template
 * order, each seen by WH_CBT before it exists; WM_INITDIALOG comes after the
 * last one. The dialog procedure's answer for a message that gives a value is
 * taken from DWL_MSGRESULT (SetWindowLong) when it returns TRUE.
 *
 * BUTTON and STATIC are registered as global classes by the dialog manager
 * the first time any dialog, menu or message-box function runs, or when
 * DialogRegisterClasses() is called (the platform calls it at start). */
#ifndef WIN_DIALOG_H
#define WIN_DIALOG_H

#include "win/types.h"
#include "win/user.h"

/* ---- Dialog styles ---- */
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L

/* ---- Dialog messages ---- */
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

/* ---- WM_GETDLGCODE results ---- */
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

/* ---- Dialog results ---- */
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

/* ---- BUTTON ---- */
#define BS_PUSHBUTTON 0x00L
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
#define BS_AUTOCHECKBOX 0x03L
#define BS_RADIOBUTTON 0x04L
#define BS_3STATE 0x05L
#define BS_AUTO3STATE 0x06L
#define BS_GROUPBOX 0x07L
#define BS_USERBUTTON 0x08L
#define BS_AUTORADIOBUTTON 0x09L
#define BS_OWNERDRAW 0x0BL
#define BS_LEFTTEXT 0x20L

#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)

#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5

/* ---- STATIC ---- */
#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_ICON 0x03L
#define SS_BLACKRECT 0x04L
#define SS_GRAYRECT 0x05L
#define SS_WHITERECT 0x06L
#define SS_BLACKFRAME 0x07L
#define SS_GRAYFRAME 0x08L
#define SS_WHITEFRAME 0x09L
#define SS_USERITEM 0x0AL
#define SS_SIMPLE 0x0BL
#define SS_LEFTNOWORDWRAP 0x0CL
#define SS_NOPREFIX 0x80L

#define STM_SETICON (WM_USER + 0)
#define STM_GETICON (WM_USER + 1)

/* ---- MessageBox ---- */
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000
#define MB_NOFOCUS 0x8000
#define MB_TYPEMASK 0x000F
#define MB_ICONMASK 0x00F0
#define MB_DEFMASK 0x0F00
#define MB_MODEMASK 0x3000
#define MB_MISCMASK 0xC000

/* Control ids inside a message box. */
#define MSGBOX_IDICON 0x0FFF
#define MSGBOX_IDTEXT 0xFFFF

WIN_BEGIN_DECLS

typedef BOOL(CALLBACK* DLGPROC)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

/* ---- Creating dialogs ---- */
HWND WINAPI CreateDialog(HINSTANCE hinst, LPCSTR lpszTemplate, HWND hwndOwner, DLGPROC dlgprc);
HWND WINAPI CreateDialogParam(HINSTANCE hinst, LPCSTR lpszTemplate, HWND hwndOwner, DLGPROC dlgprc, LPARAM lParamInit);
HWND WINAPI CreateDialogIndirect(HINSTANCE hinst, const void FAR* lpvDlgTmp, HWND hwndOwner, DLGPROC dlgprc);
HWND WINAPI CreateDialogIndirectParam(HINSTANCE hinst, const void FAR* lpvDlgTmp, HWND hwndOwner, DLGPROC dlgprc,
                                      LPARAM lParamInit);
int WINAPI DialogBox(HINSTANCE hinst, LPCSTR lpszTemplate, HWND hwndOwner, DLGPROC dlgprc);
int WINAPI DialogBoxParam(HINSTANCE hinst, LPCSTR lpszTemplate, HWND hwndOwner, DLGPROC dlgprc, LPARAM lParamInit);
/* The template is a global memory handle (GlobalLock gives the bytes). */
int WINAPI DialogBoxIndirect(HINSTANCE hinst, HGLOBAL hglbDlgTemplate, HWND hwndOwner, DLGPROC dlgprc);
int WINAPI DialogBoxIndirectParam(HINSTANCE hinst, HGLOBAL hglbDlgTemplate, HWND hwndOwner, DLGPROC dlgprc,
                                  LPARAM lParamInit);
void WINAPI EndDialog(HWND hwndDlg, int nResult);
LRESULT WINAPI DefDlgProc(HWND hwndDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

/* ---- The dialog manager ---- */
BOOL WINAPI IsDialogMessage(HWND hwndDlg, MSG FAR* lpmsg);
HWND WINAPI GetNextDlgTabItem(HWND hwndDlg, HWND hwndCtrl, BOOL fPrevious);
HWND WINAPI GetNextDlgGroupItem(HWND hwndDlg, HWND hwndCtrl, BOOL fPrevious);
void WINAPI MapDialogRect(HWND hwndDlg, RECT FAR* lprc);
DWORD WINAPI GetDialogBaseUnits(void);

/* ---- Dialog items (GetDlgItem and GetDlgCtrlID are in win/user.h) ---- */
LRESULT WINAPI SendDlgItemMessage(HWND hwndDlg, int idDlgItem, UINT uMsg, WPARAM wParam, LPARAM lParam);
void WINAPI SetDlgItemText(HWND hwndDlg, int idDlgItem, LPCSTR lpsz);
int WINAPI GetDlgItemText(HWND hwndDlg, int idDlgItem, LPSTR lpsz, int cbMax);
void WINAPI SetDlgItemInt(HWND hwndDlg, int idControl, UINT uValue, BOOL fSigned);
UINT WINAPI GetDlgItemInt(HWND hwndDlg, int idControl, BOOL FAR* lpfTranslated, BOOL fSigned);
void WINAPI CheckDlgButton(HWND hwndDlg, int idButton, UINT uCheck);
UINT WINAPI IsDlgButtonChecked(HWND hwndDlg, int idButton);
void WINAPI CheckRadioButton(HWND hwndDlg, int idFirstButton, int idLastButton, int idCheckButton);

/* Directory lists fill a list box or combo box through LB_DIR / CB_DIR. */
int WINAPI DlgDirList(HWND hwndDlg, LPSTR lpszPath, int idListBox, int idStaticPath, UINT uFileType);
BOOL WINAPI DlgDirSelect(HWND hwndDlg, LPSTR lpszPath, int idListBox);
int WINAPI DlgDirListComboBox(HWND hwndDlg, LPSTR lpszPath, int idComboBox, int idStaticPath, UINT uFileType);
BOOL WINAPI DlgDirSelectComboBox(HWND hwndDlg, LPSTR lpszPath, int idComboBox);

/* ---- Message boxes ---- */
int WINAPI MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle);

/* Registers the dialog class, BUTTON and STATIC (again after a reset); idempotent. */
void WINAPI DialogRegisterClasses(void);

WIN_END_DECLS

#endif
