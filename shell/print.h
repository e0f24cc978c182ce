// Printing: the kept printer, the Print and Print Setup dialogs, the print job with
// its Printing box, lines and word-wrapped text inside the margins, messages and
// lists of lines; and the printer settings of Page Setup.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <tivor.h>

// One print run, owned by its caller for the run.
struct PRINTJOB {
  PRINTDLG pd;                       // after the dialog: hDC the printer, nCopies, Flags the range
  char szTitle[100];                 // the document name
  int cyLine;                        // tmHeight + tmExternalLeading of the print font
  int x, y;                          // left edge of every line; top of the next line
  int xLeft, yTop, xRight, yBottom;  // the printable rectangle inside the margins
};

// What a caller hands to PrintDialog.
struct PRINTREQUEST {
  LPCSTR lpTemplateName;     // MAKEINTRESOURCE(6045 or 6197), or 0 for the plain common dialog
  LPPRINTHOOKPROC lpfnHook;  // 0: PrintFontHook
  PRINTJOB* lpJob;
  LOGFONT lfFont;  // the printed window's font (print font type 1)
};

// ---------------------------------------------------------------- state
extern HGLOBAL hDevModeKept, hDevNamesKept;
extern PRINTJOB* lpCurrentJob;
extern LOGFONT lfWindowPrint;
extern HFONT hfontPrint;
extern HWND hwndPrinting;
extern BOOL fPrintCancelled;
extern int nDocResult;
extern DWORD dwRangeFrom, dwRangeTo, dwTopicFirst, dwTopicLast;

// Printer settings (Page Setup), centimetres and the font choice.
extern float flLeftMargin, flRightMargin, flTopMargin, flBottomMargin;
extern int nPrintFontType;  // 0 the printer's font, 1 the window's, 2 lfPrinter
extern LOGFONT lfPrinter;   // height: a negative character height in screen pixels

// ---------------------------------------------------------------- the printer
// 1 when the user confirmed and a printer DC was made.
BOOL PrintDialog(HWND hwndOwner, PRINTREQUEST* lpReq);
// PrintDlg with the kept printer handed in and taken back.
BOOL RunPrintDlg(PRINTDLG* lppd);
// The Print Setup dialog (command 2042).
BOOL PrinterSetup();
// Follows the Windows default printer (flag 0: only when the kept one is the default).
BOOL RefreshPrinterSettings(BOOL fForce);
// A DC for the kept printer, or 0 when there is none.
HDC CreatePrinterDC();
// Frees the kept printer (the end of the program, and tests).
void ForgetPrinter();

// ---------------------------------------------------------------- the job
// 1 when the document was started; on 0 the job is over (no EndPrintJob).
BOOL RunPrintJob(HWND hwndOwner, PRINTJOB* lpJob);
BOOL PrintStartPage(HWND hwndOwner, PRINTJOB* lpJob);
BOOL PrintEndPage(HWND hwndOwner, PRINTJOB* lpJob);
BOOL PrintLine(HWND hwndOwner, PRINTJOB* lpJob, LPCSTR lpszText);
BOOL PrintText(HWND hwndOwner, PRINTJOB* lpJob, const char _huge* lpText);
BOOL EndPrintJob(HWND hwndOwner, PRINTJOB* lpJob);
// How many characters of the text fit the width (widths: characters 0-255).
int FitLineChars(HDC hdc, const int* lpWidths, LPCSTR lpszText, int nWidth);
// A page error's message, once; the code handed back has SP_NOTREPORTED cleared.
int PrintErrorMessage(HWND hwndOwner, int nCode);
BOOL CALLBACK PrintAbortProc(HDC hdc, int nCode);
BOOL CALLBACK PrintingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
UINT CALLBACK PrintFontHook(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
UINT CALLBACK PrintRangeHook(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------- what is printed
// One message with its header lines; 0 as soon as a line fails.
BOOL PrintMessage(HWND hwndOwner, PRINTJOB* lpJob, HTOPIC hTopic, HMSG hMsg);
// The message window's Print: -1 cancelled, 0 the job did not start, else 1.
int PrintMessagesDialog(HWND hwndMsgWnd, HTOPIC hTopic, HMSG hMsg);
// The messages of a confirmed dialog (pd.Flags: the range choice) into a started job.
BOOL PrintMessagesJob(HWND hwndOwner, PRINTJOB* lpJob, HTOPIC hTopic, HMSG hMsg);
// A list of lines (a window's rows) under a title, through dialog 6045:
// -1 cancelled, 0 the job did not start, else 1.
typedef LPCSTR(FAR* PRINTLINESOURCE)(int nLine, void* lpv);  // 0 ends the list
int PrintLinesDialog(HWND hwndOwner, LPCSTR lpszTitle, const LOGFONT* lplfWindow, PRINTLINESOURCE lpfnLine, void* lpv);
BOOL PrintLinesJob(HWND hwndOwner, PRINTJOB* lpJob, PRINTLINESOURCE lpfnLine, void* lpv);

// The File menu's Print (2028): the active window prints itself through this seam
// (non-zero when it did); without one the shell says the window is not built.
extern BOOL(FAR* lpfnPrintWindow)(HWND hwndChild);
LRESULT PrintCommand(HWND hwndFrame, WORD wId, HWND hwndCtl, WORD wNotify);

// ---------------------------------------------------------------- Page Setup
BOOL LoadPrinterSettings();
BOOL CALLBACK PageSetupDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
int PageSetup(HWND hwndOwner);  // command 2151
void StyleToLogFont(LPCSTR lpszStyle, LOGFONT* lplf);
void LogFontToStyle(const LOGFONT* lplf, LPSTR lpszOut, size_t cbOut);
void ShowPrinterFontText(HWND hwndCtl, const LOGFONT* lplf);
// The margins against the page of a printer DC: 0 when they leave no room (the
// message is shown, owner hDlg) or lie in the unprintable edge.
BOOL CheckMarginsForPrinter(HWND hDlg, HDC hdc, float flLeft, float flRight, float flTop, float flBottom);
