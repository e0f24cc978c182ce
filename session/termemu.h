// The terminal's screen buffer and its two emulations (plain TTY and VT100/ANSI):
// pure code over one TERMSCREEN, reaching the window and the line through TERMHOST.
#pragma once

#include <windows.h>

#define TERM_MIN_LINES 10
#define TERM_MAX_LINES 999
#define TERM_ANSI_ROWS 24
#define TERM_MAX_PARAMS 16  /* further parameters are read and dropped */
#define TERM_MAX_PARAM 9999 /* larger values are held at this */
#define TERM_MAX_PRIVATE 8

/* Attribute byte: bits 0-2 foreground, bit 3 underline, bits 4-6 background, bit 7 bold. */
#define TA_FGMASK 0x07
#define TA_UNDERLINE 0x08
#define TA_BGMASK 0x70
#define TA_BOLD 0x80
#define MAKETERMATTR(fg, bg) ((BYTE)(((fg)&7) | (((bg)&7) << 4)))

#define IDM_TERM_SENDFILE 2102
#define IDM_TERM_RECEIVEFILE 2103

/* What the emulation asks of the window and the line. ctx is the host's own. */
typedef struct tagTERMHOST {
  void* ctx;
  void (*Answer)(void* ctx, LPCSTR lpsz, int cb); /* a report to the port */
  void (*Beep)(void* ctx);
  void (*PostCommand)(void* ctx, WORD wId); /* the ZMODEM auto-start */
  void (*Log)(void* ctx, BYTE b);           /* only called while fLogging */
} TERMHOST;

typedef struct tagTERMSCREEN {
  /* Settings. */
  int cColumns;  /* 80..132 */
  int cLines;    /* TERM_MIN_LINES..TERM_MAX_LINES */
  BOOL fNewline; /* CR -> CR/LF */
  BOOL fAutowrap;
  BOOL fSound;
  BOOL fAnsiSetting; /* the `ansi` setting; the emulation runs while lpAttrs exists */
  BOOL fInSession;   /* a connect run owns the line: no ZMODEM auto-start */
  BOOL fSendSetup;   /* a send is being set up: an armed "1" posts nothing */
  BOOL fLogging;

  /* The buffer: a ring of cLines lines; line 0 of the buffer is ring line iBase. */
  LPBYTE lpChars;
  LPBYTE lpAttrs; /* null while the emulation is off */
  int iBase;

  BYTE bBaseAttr; /* the configured colours */
  BYTE bDefAttr;  /* the current attribute */
  BOOL fReverse;

  int nCol, nLine; /* the cursor in the buffer */
  int nViewTop;    /* the buffer line at the top of the live view */
  int nViewLeft;
  int cClientRows, cClientCols;  /* what the window has room for */
  int cViewRows, cViewCols;      /* the view, within its limits */
  int nTopMargin, nBottomMargin; /* rows of the view */
  WORD fOriginMode;
  int nSavedCol, nSavedRow; /* the saved cursor, as a view position */

  /* Parser. */
  int nState;
  int cParams;
  WORD aParams[TERM_MAX_PARAMS];
  BOOL fParamOpen;
  int cPrivate;
  WORD aPrivate[TERM_MAX_PRIVATE];

  /* History. */
  int nMaxViewTop; /* vertical scroll range */
  int nMaxColumn;  /* horizontal scroll range */

  /* ZMODEM auto-start. */
  BYTE bLast, bBeforeLast;
  BOOL fCanMark, fArmed;

  /* What changed since the window last looked: view rows to redraw and how far
     the view's image moved up. */
  int nDirtyFirst, nDirtyLast; /* view rows, first > last when none */
  int cScrolled;

  DWORD cbWritten; /* bytes handed to TermWrite */

  TERMHOST host;
} TERMSCREEN, FAR* LPTERMSCREEN;

/* Allocates the buffer (and the attributes with fAnsiSetting); 0 when memory fails. */
BOOL TermCreate(LPTERMSCREEN lpts, int cColumns, int cLines, BYTE bBaseAttr);
void TermDestroy(LPTERMSCREEN lpts);
/* Emulation on (attributes allocated, view limited) or off (plain output). */
BOOL TermSetAnsi(LPTERMSCREEN lpts, BOOL fOn);
/* The window's room in character cells; recomputes the view and the margins. */
void TermSetClientSize(LPTERMSCREEN lpts, int cRows, int cCols);
/* New configured colours: the current attribute and every cell take them. */
void TermSetBaseAttr(LPTERMSCREEN lpts, BYTE bBaseAttr);

void TermPutChar(LPTERMSCREEN lpts, BYTE ch);
void TermWrite(LPTERMSCREEN lpts, const BYTE FAR* lpb, int cb);
void TermPlainChar(LPTERMSCREEN lpts, BYTE ch);
void TermAnsiChar(LPTERMSCREEN lpts, BYTE ch);
/* Clears the screen as FF does in ANSI mode. */
void TermClearScreen(LPTERMSCREEN lpts);

/* Buffer line (0 = oldest) as a pointer into the ring; null outside. */
LPBYTE TermLineChars(const TERMSCREEN* lpts, int nLine);
LPBYTE TermLineAttrs(const TERMSCREEN* lpts, int nLine);
int TermCursorRow(const TERMSCREEN* lpts);
void TermClearDirty(LPTERMSCREEN lpts);
