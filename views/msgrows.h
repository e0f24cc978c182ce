// The message list's rows, its column widths and the information bar's text: what
// each row shows, worked out apart from the drawing so that it can be checked alone.
#pragma once

#include <tivor.h>

// Colours a row may take (the Colours section's keys).
enum { MRC_NORMAL, MRC_HIGHLIGHTTEXT, MRC_PRIORITY, MRC_AUTHOR, MRC_IGNORED, MRC_MARKED };

// Cells of the glyph strip used by the list.
enum {
  MLC_NONE = -1,
  MLC_OPENTHREAD = 0,
  MLC_READLOCK = 1,
  MLC_KEEP = 2,
  MLC_DELETED = 3,
  MLC_CLOSEDTHREAD = 4,
  MLC_UNREAD = 5,
  MLC_WITHDRAWN = 8
};

// What a row's drawing needs to know of its message.
struct MSGROWSTATE {
  DWORD dwNumber;
  WORD wAttr;
  DWORD dwDepth;         // in the thread orders; 0 otherwise
  BOOL fThreadMode;      // reference or roots order
  BOOL fPriorityOnly;    // priority order
  BOOL fHasComments;     // a root with comments
  BOOL fExpanded;        // its thread is open
  BOOL fThreadUnread;    // the rest of its thread holds unread messages
  BOOL fThreadPriority;  // the rest of its thread holds priority messages
  BOOL fOrphan;          // a root that comments on a message not in the topic
  BOOL fOwn;             // written by the user
};

struct MSGROWLOOK {
  int nIconCell;        // at the row's left edge
  int nBoxCell;         // at x = 16, for a thread root with comments
  BOOL fUnreadOverlay;  // cell 5 over the state icon: a closed thread holds unread
  BOOL fBold;           // the bold thread font
  BOOL fSelected;       // the highlight background
  int nTextColour;      // RC_
  int cxIndent;         // the number column starts here
  char szNumber[16];
  BOOL fNumberBold;
};

void GetMessageRowState(HMSG hMsg, int nViewMode, MSGROWSTATE* lpState);
void GetMessageRowLook(const MSGROWSTATE* lpState, BOOL fSelected, MSGROWLOOK* lpLook);
// Where the number text starts: at the indent, or shifted left into it when the text
// is wider than the column less 4 pixels.
int NumberTextLeft(int xIndent, int xColumnRight, int cxText);

// The three column widths (number, author, subject) from a "%d,%d,%d" setting; a
// missing or unreadable value keeps the default.
void ParseColumnWidths(LPCSTR lpszText, BOOL fMail, int aWidths[3]);
void ReadColumnWidths(BOOL fMail, int aWidths[3]);
void WriteColumnWidths(BOOL fMail, const int aWidths[3]);
// Mail and Usenet topics keep their own widths.
BOOL UsesMailColumns(HTOPIC hTopic);

// The information bar's text for a message (or 0): bytes 7 and 6 switch to the
// bold font and back.
constexpr char IB_BOLD = 7;
constexpr char IB_NORMAL = 6;
void FormatInfoBarText(HMSG hMsg, LPSTR lpszOut, size_t cbOut);
void FormatInfoBarTextFrom(const MSGINFO* lpInfo, LPSTR lpszOut, size_t cbOut);

// One run of the information bar's text, drawn in one font.
struct INFORUN {
  int nStart, nLength;
  BOOL fBold;
};
// The runs of a text, empty runs left out; the count (at most nMax).
int SplitInfoBarText(LPCSTR lpszText, INFORUN* lpRuns, int nMax);
