/* COMMDLG: the common dialogs (open and save, print, font, colour) with their
 * Windows 3.1 records, flags, control ids and error codes.
 *
 * Each dialog is a real modal dialog built from its standard template (or the
 * caller's, with the ENABLETEMPLATE flags) with the standard control ids below,
 * so a hook or a custom template finds the controls where it expects them.
 * Headless tests answer them through the test kit's modal script
 * (platform/testkit/commdlg_kit.h). Pointers in the records are native. */
#ifndef COMMDLG_H
#define COMMDLG_H

#include <windows.h>

/* Declares the records through which a program and the common dialogs exchange data. The caller
   fills in a record, sets its size and flags, and passes it to the matching function; on success
   the choices come back in the same record and in buffers the caller owns. Many fields count only
   when a flag turns them on, so flags and fields have to be set together. When a dialog function
   returns FALSE, CommDlgExtendedError tells a cancelled dialog from a failed one. */
WIN_BEGIN_DECLS

typedef UINT(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
/* The hooks take the same parameters as a window procedure but return UINT. For most messages,
   nonzero tells the dialog that the hook has handled the message and zero lets the standard
   handling go on. */
typedef UINT(CALLBACK* LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT(CALLBACK* LPPRINTHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT(CALLBACK* LPSETUPHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

/* ---- Open and save ---- */
typedef struct tagOFN {
  /* Set to sizeof the record before the call; a wrong size is reported as CDERR_STRUCTSIZE. Use
     sizeof rather than a fixed number, since native pointers change the size. */
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  /* Pairs of strings, a description and then its pattern, each ended by a null, with one more null
     after the last pair. Without that last null the reader runs past the list. */
  LPCSTR lpstrFilter;
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  /* Counts filter pairs from 1, not 0; the second pair is 2. Zero stands for the custom filter. */
  DWORD nFilterIndex;
  /* Used both ways: it holds the name to start with and receives the chosen path. Put a null in
     the first byte when there is no starting name, or leftover bytes are taken for one. nMaxFile
     gives the size of the buffer. */
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  /* Offsets into lpstrFile, counted from 0. For C:\DOCS\A.TXT the name starts at 8 and the
     extension, after its dot, at 10. */
  UINT nFileOffset;
  UINT nFileExtension;
  /* Written without the dot; it is added when the user types a name with no extension. */
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  /* Ignored unless OFN_ENABLEHOOK is set; the other records tie their hooks to flags in the same
     way. */
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
} OPENFILENAME, FAR* LPOPENFILENAME;

/* Single bits, combined with OR. Some also carry answers: after the call this one tells whether
   the read only box was checked, so read Flags again rather than keeping the value passed in. */
#define OFN_READONLY 0x00000001L
#define OFN_OVERWRITEPROMPT 0x00000002L
#define OFN_HIDEREADONLY 0x00000004L
#define OFN_NOCHANGEDIR 0x00000008L
#define OFN_SHOWHELP 0x00000010L
#define OFN_ENABLEHOOK 0x00000020L
#define OFN_ENABLETEMPLATE 0x00000040L
#define OFN_ENABLETEMPLATEHANDLE 0x00000080L
#define OFN_NOVALIDATE 0x00000100L
#define OFN_ALLOWMULTISELECT 0x00000200L
/* Set on return when the chosen extension differs from lpstrDefExt. */
#define OFN_EXTENSIONDIFFERENT 0x00000400L
#define OFN_PATHMUSTEXIST 0x00000800L
#define OFN_FILEMUSTEXIST 0x00001000L
#define OFN_CREATEPROMPT 0x00002000L
#define OFN_SHAREAWARE 0x00004000L
#define OFN_NOREADONLYRETURN 0x00008000L
#define OFN_NOTESTFILECREATE 0x00010000L

/* Answers a hook gives to the SHAREVISTRING message. They are plain values, not bits for Flags. */
#define OFN_SHAREFALLTHROUGH 2
#define OFN_SHARENOWARN 1
#define OFN_SHAREWARN 0

WINAPI_EXPORT BOOL WINAPI GetOpenFileName(OPENFILENAME FAR* lpofn);
WINAPI_EXPORT BOOL WINAPI GetSaveFileName(OPENFILENAME FAR* lpofn);
/* Returns 0 on success, a negative number for an invalid name, and a positive number, the size
   needed, when the buffer is too small. A nonzero result is therefore not success. */
WINAPI_EXPORT int WINAPI GetFileTitle(LPCSTR lpszFile, LPSTR lpszTitle, UINT cbBuf);

/* ---- Print and print setup ---- */
typedef struct tagPD {
  DWORD lStructSize;
  HWND hwndOwner;
  /* Movable global memory. The dialog may allocate or replace these two blocks, so read the
     handles back after the call; the caller frees them. */
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  /* Filled in only with PD_RETURNDC or PD_RETURNIC, and then the caller must delete it with
     DeleteDC. */
  HDC hDC;
  DWORD Flags;
  /* The page range counts only when PD_PAGENUMS is set, and lies between nMinPage and nMaxPage. */
  UINT nFromPage;
  UINT nToPage;
  UINT nMinPage;
  UINT nMaxPage;
  UINT nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPRINTHOOKPROC lpfnPrintHook;
  LPSETUPHOOKPROC lpfnSetupHook;
  LPCSTR lpPrintTemplateName;
  LPCSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
} PRINTDLG, FAR* LPPRINTDLG;

/* Zero, so it can't be tested with AND; all pages means that neither PD_SELECTION nor PD_PAGENUMS
   is set. */
#define PD_ALLPAGES 0x00000000L
#define PD_SELECTION 0x00000001L
#define PD_PAGENUMS 0x00000002L
#define PD_NOSELECTION 0x00000004L
#define PD_NOPAGENUMS 0x00000008L
#define PD_COLLATE 0x00000010L
#define PD_PRINTTOFILE 0x00000020L
#define PD_PRINTSETUP 0x00000040L
#define PD_NOWARNING 0x00000080L
#define PD_RETURNDC 0x00000100L
#define PD_RETURNIC 0x00000200L
/* Fills in the default printer without showing a dialog; hDevMode and hDevNames must both be null
   on entry. */
#define PD_RETURNDEFAULT 0x00000400L
#define PD_SHOWHELP 0x00000800L
#define PD_ENABLEPRINTHOOK 0x00001000L
#define PD_ENABLESETUPHOOK 0x00002000L
#define PD_ENABLEPRINTTEMPLATE 0x00004000L
#define PD_ENABLESETUPTEMPLATE 0x00008000L
#define PD_ENABLEPRINTTEMPLATEHANDLE 0x00010000L
#define PD_ENABLESETUPTEMPLATEHANDLE 0x00020000L
#define PD_USEDEVMODECOPIES 0x00040000L
#define PD_DISABLEPRINTTOFILE 0x00080000L
#define PD_HIDEPRINTTOFILE 0x00100000L

/* The names of a printer: offsets from the start of the block to three strings. */
typedef struct tagDEVNAMES {
  UINT wDriverOffset;
  UINT wDeviceOffset;
  UINT wOutputOffset;
  UINT wDefault;
} DEVNAMES, FAR* LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001

/* Template ids of the standard dialogs. */
#define PRINTDLGORD 1538
#define PRNSETUPDLGORD 1539

WINAPI_EXPORT BOOL WINAPI PrintDlg(PRINTDLG FAR* lppd);

/* ---- Fonts ---- */
typedef struct tagCHOOSEFONT {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  /* The caller's record: it receives the chosen font, and supplies the starting one when
     CF_INITTOLOGFONTSTRUCT is set. */
  LOGFONT FAR* lpLogFont;
  /* A 12 point font is 120 here. */
  int iPointSize; /* tenths of a point */
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  HINSTANCE hInstance;
  LPSTR lpszStyle;
  UINT nFontType;
  /* The limits apply only with CF_LIMITSIZE and are in whole points, unlike iPointSize. */
  int nSizeMin;
  int nSizeMax;
} CHOOSEFONT, FAR* LPCHOOSEFONT;

#define CF_SCREENFONTS 0x00000001L
#define CF_PRINTERFONTS 0x00000002L
/* Two bits, value 3. ANDing with it is nonzero when just one is set, so compare the result with
   CF_BOTH to test for both. */
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004L
#define CF_ENABLEHOOK 0x00000008L
#define CF_ENABLETEMPLATE 0x00000010L
#define CF_ENABLETEMPLATEHANDLE 0x00000020L
#define CF_INITTOLOGFONTSTRUCT 0x00000040L
#define CF_USESTYLE 0x00000080L
#define CF_EFFECTS 0x00000100L
#define CF_APPLY 0x00000200L
#define CF_ANSIONLY 0x00000400L
#define CF_NOVECTORFONTS 0x00000800L
#define CF_NOSIMULATIONS 0x00001000L
#define CF_LIMITSIZE 0x00002000L
#define CF_FIXEDPITCHONLY 0x00004000L
#define CF_WYSIWYG 0x00008000L
#define CF_FORCEFONTEXIST 0x00010000L
#define CF_SCALABLEONLY 0x00020000L
#define CF_TTONLY 0x00040000L
#define CF_NOFACESEL 0x00080000L
#define CF_NOSTYLESEL 0x00100000L
#define CF_NOSIZESEL 0x00200000L

/* Bits for nFontType, which can be combined: a bold italic screen font is 0x2000 + 0x0100 + 0x0200
   = 0x2300. */
#define SIMULATED_FONTTYPE 0x8000
#define PRINTER_FONTTYPE 0x4000
#define SCREEN_FONTTYPE 0x2000
#define BOLD_FONTTYPE 0x0100
#define ITALIC_FONTTYPE 0x0200
#define REGULAR_FONTTYPE 0x0400

#define WM_CHOOSEFONT_GETLOGFONT (WM_USER + 1)
#define FORMATDLGORD31 1543

WINAPI_EXPORT BOOL WINAPI ChooseFont(CHOOSEFONT FAR* lpcf);

/* ---- Colours ---- */
typedef struct tagCHOOSECOLOR {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  /* Receives the chosen colour; it is also the starting colour when CC_RGBINIT is set. */
  COLORREF rgbResult;
  COLORREF FAR* lpCustColors; /* 16 custom colours, kept by the caller */
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
} CHOOSECOLOR, FAR* LPCHOOSECOLOR;

#define CC_RGBINIT 0x00000001L
#define CC_FULLOPEN 0x00000002L
#define CC_PREVENTFULLOPEN 0x00000004L
#define CC_SHOWHELP 0x00000008L
#define CC_ENABLEHOOK 0x00000010L
#define CC_ENABLETEMPLATE 0x00000020L
#define CC_ENABLETEMPLATEHANDLE 0x00000040L

/* Controls of the Color dialog. */
#define COLOR_RED 706
#define COLOR_GREEN 707
#define COLOR_BLUE 708
#define COLOR_ADD 712
#define COLOR_MIX 719
/* Ids run on from here by row: row 2, column 3, both from 0, is 0x0500 + 19 = 0x0513. The last is
   0x052F, below the custom colours. */
#define COLOR_BASIC1 0x0500  /* the 48 basic colours, in rows of 8 */
#define COLOR_CUSTOM1 0x0540 /* the 16 custom colours */
#define CHOOSECOLORORD 1541

WINAPI_EXPORT BOOL WINAPI ChooseColor(CHOOSECOLOR FAR* lpcc);

/* ---- Registered messages sent to hooks and owners ---- */
#define LBSELCHSTRING "commdlg_LBSelChangedNotify"
/* These names go to RegisterWindowMessage, which gives the message number at run time. The number
   is not a constant, so it can't be a case label. */
#define SHAREVISTRING "commdlg_ShareViolation"
/* A hook that returns nonzero to this message refuses the name and keeps the dialog open. */
#define FILEOKSTRING "commdlg_FileNameOK"
#define COLOROKSTRING "commdlg_ColorOK"
#define SETRGBSTRING "commdlg_SetRGBColor"
#define HELPMSGSTRING "commdlg_help"
#define FINDMSGSTRING "commdlg_FindReplace"

#define CD_LBSELNOITEMS (-1)
#define CD_LBSELCHANGE 0
#define CD_LBSELSUB 1
#define CD_LBSELADD 2

/* ---- Standard control ids ---- */
#define ctlFirst 0x0400
/* Each kind of control has its own range and its names count from 1, so rad3 is 0x0420 + 2 =
   0x0422. Templates and hooks rely on these numbers. */
#define chx1 0x0410
#define chx2 0x0411
#define psh1 0x0400
#define psh2 0x0401
#define psh3 0x0402
#define psh15 0x040e
#define pshHelp psh15
#define psh16 0x040f
#define rad1 0x0420
#define rad2 0x0421
#define rad3 0x0422
#define rad4 0x0423
#define grp1 0x0430
#define grp2 0x0431
#define stc1 0x0440
#define stc2 0x0441
#define stc3 0x0442
#define stc4 0x0443
#define stc5 0x0444
#define stc6 0x0445
#define lst1 0x0460
#define lst2 0x0461
#define lst3 0x0462
#define cmb1 0x0470
#define cmb2 0x0471
#define cmb3 0x0472
#define cmb4 0x0473
#define edt1 0x0480
#define edt2 0x0481
#define edt3 0x0482

/* ---- Errors ---- */
#define CDERR_DIALOGFAILURE 0xFFFF
/* The top hex digit gives the group: 0 general, 1 printing, 2 fonts, 3 file names, 5 colours.
   CDERR_DIALOGFAILURE, 0xFFFF, falls outside this scheme. */
#define CDERR_GENERALCODES 0x0000
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_LOADSTRFAILURE 0x0005
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_LOADRESFAILURE 0x0007
#define CDERR_LOCKRESFAILURE 0x0008
#define CDERR_MEMALLOCFAILURE 0x0009
#define CDERR_MEMLOCKFAILURE 0x000A
#define CDERR_NOHOOK 0x000B
#define CDERR_REGISTERMSGFAIL 0x000C
#define PDERR_PRINTERCODES 0x1000
#define PDERR_SETUPFAILURE 0x1001
#define PDERR_PARSEFAILURE 0x1002
#define PDERR_RETDEFFAILURE 0x1003
#define PDERR_LOADDRVFAILURE 0x1004
#define PDERR_GETDEVMODEFAIL 0x1005
#define PDERR_INITFAILURE 0x1006
#define PDERR_NODEVICES 0x1007
#define PDERR_NODEFAULTPRN 0x1008
#define PDERR_DNDMMISMATCH 0x1009
#define PDERR_CREATEICFAILURE 0x100A
#define PDERR_PRINTERNOTFOUND 0x100B
#define CFERR_CHOOSEFONTCODES 0x2000
#define CFERR_NOFONTS 0x2001
#define FNERR_FILENAMECODES 0x3000
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003
#define CCERR_CHOOSECOLORCODES 0x5000

/* Zero after a dialog returned FALSE means the user cancelled. Ask before opening another common
   dialog, which replaces the code. */
WINAPI_EXPORT DWORD WINAPI CommDlgExtendedError(void);

WIN_END_DECLS

#endif
