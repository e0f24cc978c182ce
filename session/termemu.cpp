// The terminal's screen buffer, its plain output and its VT100 (ANSI) interpreter.
// The buffer is a ring of lines, so a full buffer drops its oldest line without
// moving the rest.
#include "session/termemu.h"

#include <stdio.h>
#include <string.h>

// Values of nState. ST_CSI waits for a parameter or the final byte after ESC [, ST_PARAM is inside
// a number, and ST_PRIVATE reads the modes after ESC [ ?.
#define ST_GROUND 0
#define ST_ESC 1
#define ST_CSI 2
#define ST_PARAM 3
#define ST_CHARSET_G0 4
#define ST_CHARSET_G1 5
#define ST_PRIVATE 6

#define CH_BEL 7
#define CH_BS 8
#define CH_TAB 9
#define CH_LF 10
#define CH_FF 12
#define CH_CR 13
#define CH_SO 14
#define CH_SI 15
#define CH_CAN 24
#define CH_ESC 27
#define CH_DEL 127

// GPTR memory comes zeroed. Only the pointer is kept; FreeBlock recovers the handle from it.
static LPBYTE AllocBlock(DWORD cb) {
  HGLOBAL h = GlobalAlloc(GPTR, cb);
  return h ? (LPBYTE)GlobalLock(h) : NULL;
}

static void FreeBlock(LPBYTE lp) {
  if (lp) GlobalFree(GlobalPtrHandle(lp));
}

static inline int Clamp(int n, int lo, int hi) { return n < lo ? lo : (n > hi ? hi : n); }

static inline int RingLine(const TERMSCREEN* lpts, int nLine) {
  int i = lpts->iBase + nLine;
  return i >= lpts->cLines ? i - lpts->cLines : i;
}

// The pointer is good for one line of cColumns cells only, because the next line may sit at the
// start of the ring. Lines outside the buffer give NULL.
LPBYTE TermLineChars(const TERMSCREEN* lpts, int nLine) {
  if (!lpts->lpChars || nLine < 0 || nLine >= lpts->cLines) return NULL;
  return lpts->lpChars + (DWORD)RingLine(lpts, nLine) * (DWORD)lpts->cColumns;
}

LPBYTE TermLineAttrs(const TERMSCREEN* lpts, int nLine) {
  if (!lpts->lpAttrs || nLine < 0 || nLine >= lpts->cLines) return NULL;
  return lpts->lpAttrs + (DWORD)RingLine(lpts, nLine) * (DWORD)lpts->cColumns;
}

int TermCursorRow(const TERMSCREEN* lpts) { return lpts->nLine - lpts->nViewTop; }

// A first row greater than the last one stands for "nothing dirty"; the other dirty-range
// functions test for exactly that.
void TermClearDirty(LPTERMSCREEN lpts) {
  lpts->nDirtyFirst = 1;
  lpts->nDirtyLast = 0;
  lpts->cScrolled = 0;
}

// Keeps a single range that grows to cover everything marked: rows 2 and 9 together make 2..9.
// Ends outside the view are pulled to its edge rows.
static void DirtyRows(LPTERMSCREEN lpts, int nFirst, int nLast) {
  nFirst = Clamp(nFirst, 0, lpts->cViewRows - 1);
  nLast = Clamp(nLast, 0, lpts->cViewRows - 1);
  if (nFirst > nLast) return;
  if (lpts->nDirtyFirst > lpts->nDirtyLast) {
    lpts->nDirtyFirst = nFirst;
    lpts->nDirtyLast = nLast;
    return;
  }
  if (nFirst < lpts->nDirtyFirst) lpts->nDirtyFirst = nFirst;
  if (nLast > lpts->nDirtyLast) lpts->nDirtyLast = nLast;
}

// Unlike DirtyRows, this ignores a line outside the view instead of moving it to an edge row, so
// changes in the scrolled-off part cause no repaint.
static inline void DirtyLine(LPTERMSCREEN lpts, int nLine) {
  int nRow = nLine - lpts->nViewTop;
  if (nRow < 0 || nRow >= lpts->cViewRows) return;
  if (lpts->nDirtyFirst > lpts->nDirtyLast) {
    lpts->nDirtyFirst = lpts->nDirtyLast = nRow;
  } else if (nRow < lpts->nDirtyFirst) {
    lpts->nDirtyFirst = nRow;
  } else if (nRow > lpts->nDirtyLast) {
    lpts->nDirtyLast = nRow;
  }
}

/* The image moved up by n rows: what was dirty moved with it, the new rows are dirty. */
static void ImageScrolled(LPTERMSCREEN lpts, int n) {
  lpts->cScrolled += n;
  if (lpts->nDirtyFirst <= lpts->nDirtyLast) {
    // With 24 rows, a dirty range 3..5 scrolled by one becomes 2..4, and the new bottom row then
    // widens it to 2..23. A range pushed wholly off the top is set back to empty.
    lpts->nDirtyFirst -= n;
    lpts->nDirtyLast -= n;
    if (lpts->nDirtyLast < 0) {
      lpts->nDirtyFirst = 1;
      lpts->nDirtyLast = 0;
    } else if (lpts->nDirtyFirst < 0) {
      lpts->nDirtyFirst = 0;
    }
  }
  DirtyRows(lpts, lpts->cViewRows - n, lpts->cViewRows - 1);
}

// Blanks columns nFrom up to but not including nTo. With fAttrs FALSE the cells keep the
// attributes they had.
static void BlankCells(LPTERMSCREEN lpts, int nLine, int nFrom, int nTo, BOOL fAttrs) {
  LPBYTE lpc = TermLineChars(lpts, nLine);
  if (!lpc) return;
  nFrom = Clamp(nFrom, 0, lpts->cColumns);
  nTo = Clamp(nTo, 0, lpts->cColumns);
  if (nFrom >= nTo) return;
  memset(lpc + nFrom, ' ', (size_t)(nTo - nFrom));
  LPBYTE lpa = fAttrs ? TermLineAttrs(lpts, nLine) : NULL;
  if (lpa) memset(lpa + nFrom, lpts->bDefAttr, (size_t)(nTo - nFrom));
  DirtyLine(lpts, nLine);
}

static void BlankLine(LPTERMSCREEN lpts, int nLine) { BlankCells(lpts, nLine, 0, lpts->cColumns, TRUE); }

// Fits view size, margins and view top to the client area. It has to run after each change of
// client size or ANSI mode, since the row functions rely on the cursor line being in view and the
// view being inside the buffer.
static void ComputeView(LPTERMSCREEN lpts) {
  int cRows = lpts->cClientRows > 0 ? lpts->cClientRows : 1;
  int cCols = lpts->cClientCols > 0 ? lpts->cClientCols : 1;
  if (lpts->lpAttrs) {
    if (cRows > TERM_ANSI_ROWS) cRows = TERM_ANSI_ROWS;
    if (cCols > lpts->cColumns) cCols = lpts->cColumns;
  }
  /* The view never reaches past the buffer, so every view row is a buffer line. */
  if (cRows > lpts->cLines) cRows = lpts->cLines;
  lpts->cViewRows = cRows;
  lpts->cViewCols = cCols;
  // Without origin mode the bottom margin goes back to the last row on each call; with it, a
  // margin that still fits is kept.
  if (!lpts->fOriginMode || lpts->nBottomMargin >= cRows) lpts->nBottomMargin = cRows - 1;
  if (lpts->nTopMargin >= lpts->nBottomMargin) lpts->nTopMargin = 0;
  if (lpts->nViewTop + cRows > lpts->cLines) lpts->nViewTop = lpts->cLines - cRows;
  if (lpts->nLine - lpts->nViewTop >= cRows) lpts->nViewTop = lpts->nLine - cRows + 1;
  if (lpts->nLine < lpts->nViewTop) lpts->nViewTop = lpts->nLine;
  if (lpts->nViewTop < 0) lpts->nViewTop = 0;
  if (lpts->nMaxViewTop < lpts->nViewTop) lpts->nMaxViewTop = lpts->nViewTop;
  lpts->nSavedRow = Clamp(lpts->nSavedRow, 0, cRows - 1);
  /* A new view is drawn whole; what was dirty in the old one may lie outside it. */
  lpts->nDirtyFirst = 0;
  lpts->nDirtyLast = cRows - 1;
}

// Builds a fresh buffer while carrying over the host hooks, settings and client size. These fields
// and both block pointers are read first, so the structure must be zeroed or already in use before
// the first call. On failure no block remains allocated.
BOOL TermCreate(LPTERMSCREEN lpts, int cColumns, int cLines, BYTE bBaseAttr) {
  TERMHOST host = lpts->host;
  BOOL fNewline = lpts->fNewline, fAutowrap = lpts->fAutowrap, fSound = lpts->fSound;
  BOOL fAnsi = lpts->fAnsiSetting, fInSession = lpts->fInSession;
  int cClientRows = lpts->cClientRows, cClientCols = lpts->cClientCols;
  // The old blocks must go before the memset, which would wipe the only pointers to them.
  TermDestroy(lpts);
  memset(lpts, 0, sizeof *lpts);
  lpts->host = host;
  lpts->fNewline = fNewline;
  lpts->fAutowrap = fAutowrap;
  lpts->fSound = fSound;
  lpts->fAnsiSetting = fAnsi;
  lpts->fInSession = fInSession;
  lpts->cColumns = Clamp(cColumns, 80, 132);
  lpts->cLines = Clamp(cLines, TERM_MIN_LINES, TERM_MAX_LINES);
  // Only the colour bits of the base attribute are kept; bold and underline come from escape
  // sequences.
  lpts->bBaseAttr = lpts->bDefAttr = bBaseAttr & (TA_FGMASK | TA_BGMASK);
  lpts->cClientRows = cClientRows > 0 ? cClientRows : TERM_ANSI_ROWS;
  lpts->cClientCols = cClientCols > 0 ? cClientCols : lpts->cColumns;
  DWORD cb = (DWORD)lpts->cColumns * (DWORD)lpts->cLines;
  lpts->lpChars = AllocBlock(cb);
  if (!lpts->lpChars) return FALSE;
  memset(lpts->lpChars, ' ', cb);
  if (fAnsi && !TermSetAnsi(lpts, TRUE)) {
    TermDestroy(lpts);
    return FALSE;
  }
  ComputeView(lpts);
  return TRUE;
}

void TermDestroy(LPTERMSCREEN lpts) {
  FreeBlock(lpts->lpChars);
  FreeBlock(lpts->lpAttrs);
  lpts->lpChars = NULL;
  lpts->lpAttrs = NULL;
}

// The attribute block doubles as the mode switch: TermPutChar and TermWrite interpret escape
// sequences only while lpAttrs is set. Turning ANSI off therefore discards all colours, and
// turning it on starts with bDefAttr in every cell.
BOOL TermSetAnsi(LPTERMSCREEN lpts, BOOL fOn) {
  if (fOn && !lpts->lpAttrs) {
    DWORD cb = (DWORD)lpts->cColumns * (DWORD)lpts->cLines;
    lpts->lpAttrs = AllocBlock(cb);
    if (!lpts->lpAttrs) return FALSE;
    memset(lpts->lpAttrs, lpts->bDefAttr, cb);
  } else if (!fOn && lpts->lpAttrs) {
    FreeBlock(lpts->lpAttrs);
    lpts->lpAttrs = NULL;
  }
  // A half-read sequence is dropped so that its rest is not taken up when the interpreter runs
  // again.
  lpts->nState = ST_GROUND;
  ComputeView(lpts);
  return TRUE;
}

void TermSetClientSize(LPTERMSCREEN lpts, int cRows, int cCols) {
  lpts->cClientRows = cRows;
  lpts->cClientCols = cCols;
  ComputeView(lpts);
}

// Recolours the whole buffer, scrollback included. fReverse is cleared because the new default
// holds its colours unswapped.
void TermSetBaseAttr(LPTERMSCREEN lpts, BYTE bBaseAttr) {
  lpts->bBaseAttr = lpts->bDefAttr = bBaseAttr & (TA_FGMASK | TA_BGMASK);
  lpts->fReverse = FALSE;
  if (lpts->lpAttrs) memset(lpts->lpAttrs, lpts->bDefAttr, (size_t)lpts->cColumns * (size_t)lpts->cLines);
  DirtyRows(lpts, 0, lpts->cViewRows - 1);
}

static void LogByte(LPTERMSCREEN lpts, BYTE b) {
  if (lpts->fLogging && lpts->host.Log) lpts->host.Log(lpts->host.ctx, b);
}

/* The oldest line leaves the buffer; the freed last line is blank. */
static void ShiftBuffer(LPTERMSCREEN lpts) {
  // Moving iBase on makes the slot of the old first line the last line, so it has to be blanked
  // before use.
  lpts->iBase = RingLine(lpts, 1);
  BlankLine(lpts, lpts->cLines - 1);
  // Every line number just fell by one. Lowering nViewTop keeps the same text in view; at 0 it
  // cannot follow, so the image itself moves. The caller corrects nLine.
  if (lpts->nViewTop > 0) {
    lpts->nViewTop--;
  } else {
    ImageScrolled(lpts, 1);
  }
  if (lpts->nMaxViewTop > 0) lpts->nMaxViewTop--;
}

static void LineFeed(LPTERMSCREEN lpts) {
  DirtyLine(lpts, lpts->nLine);
  lpts->nLine++;
  if (lpts->nLine >= lpts->cLines) {
    ShiftBuffer(lpts);
    lpts->nLine = lpts->cLines - 1;
  }
  if (lpts->nLine - lpts->nViewTop >= lpts->cViewRows) {
    lpts->nViewTop = lpts->nLine - lpts->cViewRows + 1;
    ImageScrolled(lpts, 1);
    if (lpts->nViewTop > lpts->nMaxViewTop) lpts->nMaxViewTop = lpts->nViewTop;
  }
  DirtyLine(lpts, lpts->nLine);
}

static void PutCell(LPTERMSCREEN lpts, BYTE ch) {
  if (lpts->nCol < 0 || lpts->nCol >= lpts->cColumns) return;
  DWORD i = (DWORD)RingLine(lpts, lpts->nLine) * (DWORD)lpts->cColumns + (DWORD)lpts->nCol;
  lpts->lpChars[i] = ch;
  if (lpts->lpAttrs) lpts->lpAttrs[i] = lpts->bDefAttr;
  DirtyLine(lpts, lpts->nLine);
  LogByte(lpts, ch);
  lpts->nCol++;
  if (lpts->nCol > lpts->nMaxColumn) lpts->nMaxColumn = lpts->nCol > lpts->cColumns ? lpts->cColumns : lpts->nCol;
  if (lpts->nCol >= lpts->cColumns) {
    // The wrap happens as soon as the last column is filled, not at the next character, and is
    // logged as a line feed. Without autowrap the cursor stays in the last column, where later
    // characters overwrite each other.
    if (lpts->fAutowrap) {
      lpts->nCol = 0;
      LineFeed(lpts);
      LogByte(lpts, CH_LF);
    } else {
      lpts->nCol = lpts->cColumns - 1;
    }
  }
}

// Moves the view down until the cursor's row is its top, so the lines above the cursor remain as
// scrollback, then blanks the view.
void TermClearScreen(LPTERMSCREEN lpts) {
  int nRow = TermCursorRow(lpts);
  int nTop = lpts->nViewTop + nRow;
  int nExcess = nTop + lpts->cViewRows - lpts->cLines;
  // Makes room at the buffer's end by dropping old lines. With 500 lines, 24 rows and a wanted top
  // of 490, 14 lines go and the top becomes 476.
  while (nExcess-- > 0) {
    lpts->iBase = RingLine(lpts, 1);
    BlankLine(lpts, lpts->cLines - 1);
    nTop--;
  }
  lpts->nViewTop = nTop;
  if (lpts->nViewTop > lpts->nMaxViewTop) lpts->nMaxViewTop = lpts->nViewTop;
  /* What stood below the cursor would stay on a "cleared" screen: blank the view. */
  for (int i = 0; i < lpts->cViewRows; i++) BlankLine(lpts, lpts->nViewTop + i);
  lpts->nLine = lpts->nViewTop;
  lpts->nCol = 0;
  TermClearDirty(lpts);
  DirtyRows(lpts, 0, lpts->cViewRows - 1);
  // Set last because TermClearDirty zeroes it; the count stands for a scroll by the whole view.
  lpts->cScrolled = lpts->cViewRows;
}

static BOOL AutoStartOn(const TERMSCREEN* lpts) { return !lpts->fInSession; }

// Handles one byte outside escape sequences. Outside a session it also watches for transfer
// starts: ** CAN B 0 0 posts IDM_TERM_RECEIVEFILE, and ** CAN B 0 1 posts IDM_TERM_SENDFILE unless
// fSendSetup is set. The two stars set up fCanMark at the CAN, the first 0 turns it into fArmed,
// and the second digit decides.
void TermPlainChar(LPTERMSCREEN lpts, BYTE ch) {
  BYTE bLast = lpts->bLast, bBeforeLast = lpts->bBeforeLast;
  lpts->bBeforeLast = bLast;
  lpts->bLast = ch;
  switch (ch) {
    case CH_DEL:
    case 0:
      return;
    case CH_BEL:
      lpts->fCanMark = FALSE;
      if (lpts->fSound && lpts->host.Beep) lpts->host.Beep(lpts->host.ctx);
      LogByte(lpts, ch);
      return;
    case CH_BS:
      lpts->fCanMark = FALSE;
      if (lpts->nCol > 0) lpts->nCol--;
      LogByte(lpts, ch);
      return;
    case CH_TAB: {
      lpts->fCanMark = FALSE;
      int nLast = (lpts->cViewCols < lpts->cColumns ? lpts->cViewCols : lpts->cColumns) - 1;
      // Tab stops lie every 8 columns and the cells passed over keep their text. In an 80-column
      // view a tab from column 70 goes to 72, but one from 72 reaches 80 and starts a new line
      // instead.
      lpts->nCol = (lpts->nCol / 8 + 1) * 8;
      LogByte(lpts, ch);
      if (lpts->nCol >= nLast) {
        lpts->nCol = 0;
        LineFeed(lpts);
      }
      return;
    }
    case CH_FF:
      if (lpts->fAnsiSetting) {
        lpts->fCanMark = FALSE;
        TermClearScreen(lpts);
        return;
      }
      break;
    case CH_CR:
      lpts->fCanMark = FALSE;
      lpts->nCol = 0;
      LogByte(lpts, ch);
      if (lpts->fNewline) {
        LineFeed(lpts);
        LogByte(lpts, CH_LF);
      }
      return;
    case CH_LF:
      lpts->fCanMark = FALSE;
      // A line feed also returns to column 0, so hosts that send it without a carriage return
      // still start at the left.
      lpts->nCol = 0;
      LineFeed(lpts);
      LogByte(lpts, CH_LF);
      return;
    case CH_CAN:
      if (AutoStartOn(lpts)) {
        if (bLast == '*' && bBeforeLast == '*') lpts->fCanMark = TRUE;
        return;
      }
      break;
    case '0':
      if (AutoStartOn(lpts)) {
        if (lpts->fArmed) {
          lpts->fArmed = FALSE;
          if (lpts->host.PostCommand) lpts->host.PostCommand(lpts->host.ctx, IDM_TERM_RECEIVEFILE);
          // Returning here skips PutCell, so the digit that starts the transfer does not appear on
          // the screen.
          return;
        }
        if (lpts->fCanMark) {
          lpts->fCanMark = FALSE;
          lpts->fArmed = TRUE;
        }
      }
      break;
    case '1':
      if (AutoStartOn(lpts) && lpts->fArmed) {
        lpts->fArmed = FALSE;
        if (!lpts->fSendSetup && lpts->host.PostCommand) lpts->host.PostCommand(lpts->host.ctx, IDM_TERM_SENDFILE);
        return;
      }
      break;
    default:
      break;
  }
  PutCell(lpts, ch);
}

/* ---- The ANSI interpreter ---------------------------------------------------------- */

static int Param(const TERMSCREEN* lpts, int i, int nDefault) {
  return i < lpts->cParams ? (int)lpts->aParams[i] : nDefault;
}

static void Answer(LPTERMSCREEN lpts, LPCSTR lpsz) {
  if (lpts->host.Answer) lpts->host.Answer(lpts->host.ctx, lpsz, (int)strlen(lpsz));
}

// The row counts from the view's top and is clamped to it, so cursor sequences do not scroll. Both
// the old and the new line are marked so that the cursor can be redrawn.
static void SetRow(LPTERMSCREEN lpts, int nRow) {
  DirtyLine(lpts, lpts->nLine);
  lpts->nLine = lpts->nViewTop + Clamp(nRow, 0, lpts->cViewRows - 1);
  DirtyLine(lpts, lpts->nLine);
}

/* Lines nFrom..nTo of the view move by one: up (fUp) or down; the freed line is blank. */
static void ScrollBand(LPTERMSCREEN lpts, int nFrom, int nTo, BOOL fUp) {
  int cb = lpts->cColumns;
  if (nFrom >= nTo) {
    BlankLine(lpts, lpts->nViewTop + nFrom);
    return;
  }
  if (fUp) {
    // Copying runs away from the freed line so that each line is read before it is overwritten:
    // for rows 5..7, 6 goes to 5, 7 to 6, and 7 is blanked. Lines are copied singly because
    // neighbours may lie at opposite ends of the ring.
    for (int r = nFrom; r < nTo; r++) {
      memcpy(TermLineChars(lpts, lpts->nViewTop + r), TermLineChars(lpts, lpts->nViewTop + r + 1), (size_t)cb);
      if (lpts->lpAttrs)
        memcpy(TermLineAttrs(lpts, lpts->nViewTop + r), TermLineAttrs(lpts, lpts->nViewTop + r + 1), (size_t)cb);
    }
    BlankLine(lpts, lpts->nViewTop + nTo);
  } else {
    for (int r = nTo; r > nFrom; r--) {
      memcpy(TermLineChars(lpts, lpts->nViewTop + r), TermLineChars(lpts, lpts->nViewTop + r - 1), (size_t)cb);
      if (lpts->lpAttrs)
        memcpy(TermLineAttrs(lpts, lpts->nViewTop + r), TermLineAttrs(lpts, lpts->nViewTop + r - 1), (size_t)cb);
    }
    BlankLine(lpts, lpts->nViewTop + nFrom);
  }
  DirtyRows(lpts, nFrom, nTo);
}

// Scrolls only when the cursor is exactly on the bottom margin. Below that margin it moves down to
// the last row and stops there, leaving the scroll band alone.
static void Index(LPTERMSCREEN lpts) {
  int nRow = TermCursorRow(lpts);
  if (nRow == lpts->nBottomMargin) {
    ScrollBand(lpts, lpts->nTopMargin, lpts->nBottomMargin, TRUE);
  } else if (nRow < lpts->cViewRows - 1) {
    SetRow(lpts, nRow + 1);
  }
}

static void ReverseIndex(LPTERMSCREEN lpts) {
  int nRow = TermCursorRow(lpts);
  if (nRow == lpts->nTopMargin) {
    ScrollBand(lpts, lpts->nTopMargin, lpts->nBottomMargin, FALSE);
  } else if (nRow > 0) {
    SetRow(lpts, nRow - 1);
  }
}

// The row is saved relative to the view, so a restore returns to the same screen row even if the
// text has scrolled meanwhile.
static void SaveCursor(LPTERMSCREEN lpts) {
  lpts->nSavedCol = lpts->nCol;
  lpts->nSavedRow = TermCursorRow(lpts);
}

static void RestoreCursor(LPTERMSCREEN lpts) {
  lpts->nCol = Clamp(lpts->nSavedCol, 0, lpts->cColumns - 1);
  SetRow(lpts, lpts->nSavedRow);
}

static void EraseInView(LPTERMSCREEN lpts, int n) {
  int nRow = TermCursorRow(lpts);
  int nTop = lpts->nViewTop;
  if (n == 0) {
    BlankCells(lpts, lpts->nLine, lpts->nCol, lpts->cColumns, TRUE);
    for (int r = nRow + 1; r < lpts->cViewRows; r++) BlankLine(lpts, nTop + r);
  } else if (n == 1) {
    for (int r = 0; r < nRow; r++) BlankLine(lpts, nTop + r);
    // The end column is exclusive, so nCol + 1 includes the cursor's own cell.
    BlankCells(lpts, lpts->nLine, 0, lpts->nCol + 1, TRUE);
  } else if (n == 2) {
    for (int r = 0; r < lpts->cViewRows; r++) BlankLine(lpts, nTop + r);
  }
}

static void EraseInLine(LPTERMSCREEN lpts, int n) {
  if (n == 0)
    BlankCells(lpts, lpts->nLine, lpts->nCol, lpts->cColumns, FALSE);
  else if (n == 1)
    BlankCells(lpts, lpts->nLine, 0, lpts->nCol + 1, TRUE);
  else if (n == 2)
    BlankCells(lpts, lpts->nLine, 0, lpts->cColumns, FALSE);
}

static void SelectAttributes(LPTERMSCREEN lpts) {
  // No parameter counts as a single 0, so ESC [ m resets the attributes.
  int c = lpts->cParams ? lpts->cParams : 1;
  for (int i = 0; i < c; i++) {
    int n = Param(lpts, i, 0);
    BYTE b = lpts->bDefAttr;
    if (n == 0) {
      lpts->fReverse = FALSE;
      b = lpts->bBaseAttr;
    } else if (n == 1) {
      b |= TA_BOLD;
    } else if (n == 2) {
      b &= (BYTE)~TA_BOLD;
    } else if (n == 4) {
      b |= TA_UNDERLINE;
    } else if (n == 7) {
      // The flag keeps a second 7 from swapping the colours back. Foreground 1 on background 4 is
      // 0x41 and becomes 0x14, with bold and underline kept.
      if (!lpts->fReverse) {
        lpts->fReverse = TRUE;
        b = (BYTE)((b & (TA_BOLD | TA_UNDERLINE)) | ((b & TA_FGMASK) << 4) | ((b & TA_BGMASK) >> 4));
      }
    } else if (n >= 30 && n <= 37) {
      b = (BYTE)((b & ~TA_FGMASK) | (n - 30));
    } else if (n >= 40 && n <= 47) {
      b = (BYTE)((b & ~TA_BGMASK) | ((n - 40) << 4));
    }
    // Stored after each parameter so that the next one builds on it: "1;0" ends plain, "0;1" ends
    // bold.
    lpts->bDefAttr = b;
  }
}

static void ExecuteFinal(LPTERMSCREEN lpts, BYTE ch) {
  int n1 = Param(lpts, 0, 0);
  int nCount = n1 ? n1 : 1; /* a count of 0 counts as 1 */
  int nRow = TermCursorRow(lpts);
  char sz[32];
  switch (ch) {
    case 'A': {
      // From the top margin or below, the cursor stops at that margin; from above it, it may go up
      // to row 0. Case B mirrors this at the bottom.
      int nLimit = nRow >= lpts->nTopMargin ? lpts->nTopMargin : 0;
      int n = nRow - nCount;
      SetRow(lpts, n < nLimit ? nLimit : n);
      break;
    }
    case 'B': {
      int nLimit = nRow <= lpts->nBottomMargin ? lpts->nBottomMargin : lpts->cViewRows - 1;
      int n = nRow + nCount;
      SetRow(lpts, n > nLimit ? nLimit : n);
      break;
    }
    case 'C':
      lpts->nCol = Clamp(lpts->nCol + nCount, 0, lpts->cColumns - 1);
      break;
    case 'D':
      lpts->nCol = Clamp(lpts->nCol - nCount, 0, lpts->cColumns - 1);
      break;
    case 'H':
    case 'f':
      if (lpts->cParams == 0) {
        SetRow(lpts, lpts->fOriginMode ? lpts->nTopMargin : 0);
        lpts->nCol = 0;
      } else {
        SetRow(lpts, nCount - 1);
        int m = Param(lpts, 1, 0);
        // Positions arrive counted from 1, with 0 taken as 1: ESC [ 5;10 H goes to row 4, column
        // 9. A missing column, or a view shifted sideways, gives column 0.
        lpts->nCol = (lpts->cParams < 2 || lpts->nViewLeft > 0) ? 0 : Clamp((m ? m : 1) - 1, 0, lpts->cColumns - 1);
      }
      break;
    case 'J':
      EraseInView(lpts, n1);
      break;
    case 'K':
      EraseInLine(lpts, n1);
      break;
    case 'c':
      if (n1 == 0) Answer(lpts, "\033[?1;2c");
      break;
    case 'm':
      SelectAttributes(lpts);
      break;
    case 'n':
      if (n1 == 5) {
        Answer(lpts, "\033[0n");
      } else if (n1 == 6) {
        // The report counts from 1 and from the visible left edge: row 4, column 9 with nViewLeft
        // 0 is sent as 5;10.
        snprintf(sz, sizeof sz, "\033[%d;%dR", nRow + 1, lpts->nCol - lpts->nViewLeft + 1);
        Answer(lpts, sz);
      }
      break;
    case 'r': {
      // A missing or zero bound means the view's own edge, so ESC [ r makes the whole view the
      // scroll band again.
      int nTop = lpts->cParams >= 1 && n1 ? n1 - 1 : 0;
      int nBottom = lpts->cParams >= 2 && Param(lpts, 1, 0) ? Param(lpts, 1, 0) - 1 : lpts->cViewRows - 1;
      nTop = Clamp(nTop, 0, lpts->cViewRows - 1);
      nBottom = Clamp(nBottom, 0, lpts->cViewRows - 1);
      /* A band of less than two rows would not scroll: such a request is dropped. */
      if (nTop < nBottom) {
        lpts->nTopMargin = nTop;
        lpts->nBottomMargin = nBottom;
      }
      break;
    }
    case 's':
      SaveCursor(lpts);
      break;
    case 'u':
      RestoreCursor(lpts);
      break;
    default:
      break; /* h, l and the rest */
  }
  // Moves within a line change only nCol, so the line is marked here to get the cursor redrawn.
  DirtyLine(lpts, lpts->nLine);
}

static inline BOOL IsFinal(BYTE ch) { return ch >= 0x40 && ch <= 0x7E; }
static inline BOOL IsDigit(BYTE ch) { return ch >= '0' && ch <= '9'; }

// Capping at each digit keeps an endless number from wrapping around in the WORD.
static void Accumulate(WORD* pw, BYTE ch) {
  int n = (int)*pw * 10 + (ch - '0');
  *pw = (WORD)(n > TERM_MAX_PARAM ? TERM_MAX_PARAM : n);
}

// Takes one byte further through the sequence. State and parameters live in the screen structure,
// so a sequence may be split across several writes.
void TermAnsiChar(LPTERMSCREEN lpts, BYTE ch) {
  switch (lpts->nState) {
    case ST_GROUND:
      if (ch == CH_SO || ch == CH_SI) return;
      if (ch == CH_ESC) {
        lpts->nState = ST_ESC;
        return;
      }
      TermPlainChar(lpts, ch);
      return;
    case ST_ESC:
      // Set before the switch, so only the codes that expect more bytes need to choose another
      // state.
      lpts->nState = ST_GROUND;
      switch (ch) {
        case '(':
          lpts->nState = ST_CHARSET_G0;
          return;
        case ')':
          lpts->nState = ST_CHARSET_G1;
          return;
        case '7':
          SaveCursor(lpts);
          return;
        case '8':
          RestoreCursor(lpts);
          return;
        case '=':
        case '>':
        case 'C':
          return;
        case 'D':
          Index(lpts);
          return;
        case 'E':
          lpts->nCol = 0;
          Index(lpts);
          return;
        case 'M':
          ReverseIndex(lpts);
          return;
        case '[':
          lpts->nState = ST_CSI;
          lpts->cParams = 0;
          lpts->fParamOpen = FALSE;
          return;
        case 'c':
          lpts->cParams = 0;
          return;
        default:
          TermPlainChar(lpts, ch);
          return;
      }
    case ST_CHARSET_G0:
    case ST_CHARSET_G1:
      // The byte naming the character set is swallowed; otherwise it would show up as text.
      lpts->nState = ST_GROUND;
      return;
    case ST_CSI:
      if (IsDigit(ch)) {
        lpts->nState = ST_PARAM;
        // When the parameter array is full the number stays closed, and its digits are read
        // without being stored.
        lpts->fParamOpen = lpts->cParams < TERM_MAX_PARAMS;
        if (lpts->fParamOpen) lpts->aParams[lpts->cParams++] = (WORD)(ch - '0');
        return;
      }
      if (ch == '?') {
        lpts->nState = ST_PRIVATE;
        lpts->cPrivate = 0;
        lpts->fParamOpen = FALSE;
        return;
      }
      if (!IsFinal(ch)) return;
      lpts->nState = ST_GROUND;
      ExecuteFinal(lpts, ch);
      return;
    case ST_PARAM:
      if (IsDigit(ch)) {
        if (lpts->fParamOpen) Accumulate(&lpts->aParams[lpts->cParams - 1], ch);
        return;
      }
      lpts->fParamOpen = FALSE;
      if (ch == ';') {
        // Going back to ST_CSI keeps the parameters collected so far. In ESC [ 12;5 H the 5 opens
        // a second entry, and the final H sees 12 and 5.
        lpts->nState = ST_CSI;
        return;
      }
      lpts->nState = ST_GROUND;
      ExecuteFinal(lpts, ch);
      return;
    case ST_PRIVATE:
      /* Every digit of every mode is read, so an unknown mode leaves nothing behind. */
      if (IsDigit(ch)) {
        // An entry is opened by its first digit and closed by a semicolon, so empty entries take
        // no place.
        if (!lpts->fParamOpen && lpts->cPrivate < TERM_MAX_PRIVATE) {
          lpts->aPrivate[lpts->cPrivate++] = 0;
          lpts->fParamOpen = TRUE;
        }
        if (lpts->fParamOpen) Accumulate(&lpts->aPrivate[lpts->cPrivate - 1], ch);
        return;
      }
      if (ch == ';') {
        lpts->fParamOpen = FALSE;
        return;
      }
      if (!IsFinal(ch)) return;
      lpts->nState = ST_GROUND;
      // Only mode 6 has an effect: h turns fOriginMode on and l turns it off.
      if (ch == 'h' || ch == 'l') {
        for (int i = 0; i < lpts->cPrivate; i++)
          if (lpts->aPrivate[i] == 6) lpts->fOriginMode = ch == 'h';
      }
      return;
    default:
      lpts->nState = ST_GROUND;
      return;
  }
}

void TermPutChar(LPTERMSCREEN lpts, BYTE ch) {
  if (!lpts->lpChars) return;
  if (lpts->lpAttrs)
    TermAnsiChar(lpts, ch);
  else
    TermPlainChar(lpts, ch);
}

void TermWrite(LPTERMSCREEN lpts, const BYTE FAR* lpb, int cb) {
  if (!lpts->lpChars || cb <= 0) return;
  // Counts the bytes received, control bytes included; TermPutChar does not add to it.
  lpts->cbWritten += (DWORD)cb;
  if (lpts->lpAttrs) {
    for (int i = 0; i < cb; i++) TermAnsiChar(lpts, lpb[i]);
  } else {
    for (int i = 0; i < cb; i++) TermPlainChar(lpts, lpb[i]);
  }
}
