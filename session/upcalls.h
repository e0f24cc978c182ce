// What the online sessions ask of the windows above them: one record, filled by the
// shell at start-up. Each row names what fills it and whether that code is built (1)
// or comes with a later window (0); a member left null does what its row says.
#pragma once

#include <windows.h>

#include <cstddef>

// X(result, name, parameters, filled by, built, when null)
#define SESSION_UPCALLS(X)                                                                                            \
  X(void, ScratchpadGauge, (WORD wPercent), "the scratchpad progress dialog", 0, "no gauge is shown")                 \
  X(void, ScratchpadLabels, (WORD wMode, LPCSTR lpszLabel, LPCSTR lpszName, LPCSTR lpszName2),                        \
    "the scratchpad progress dialog", 1, "no labels are shown")                                                       \
  X(BOOL, AskScratchpadName, (HWND hwndParent, WORD fUsenet, LPSTR lpszName, size_t cbName),                          \
    "the scratchpad name dialog", 1, "a scratchpad that cannot be opened is not asked for again")                     \
  X(void, ScratchpadPoll, (), "the scratchpad progress dialog's Stop button", 0, "nothing stops a read")              \
  X(void, ScratchpadStatus, (BOOL fOpen), "the scratchpad progress dialog", 1, "no progress is shown")                \
  X(void, NoteFullName, (LPCSTR lpszAuthor, LPCSTR lpszFullName), "the address book", 0, "the full name is not kept") \
  X(void, SetStatusText, (LPCSTR lpszText), "the frame's status line", 1, "the session's text is not shown")          \
  X(void, StopSweeper, (), "the frame's idle-topic sweeper", 1, "topics are not swept meanwhile anyway")              \
  X(void, StartSweeper, (), "the frame's idle-topic sweeper", 1, "the sweeper is not restarted")                      \
  X(BOOL, PrintPlainText, (HWND hwndOwner, LPCSTR lpszTitle, LPCSTR lpszText), "the shell's printing", 1,             \
    "the sign-up's Print buttons are disabled")                                                                       \
  X(BOOL, CloseAfterSession, (), "the frame's close during a connection", 1, "the run never closes the frame")        \
  X(void, NoteConnectTicks, (DWORD dwTicks), "the frame's clock pane", 1, "the clock shows the time of day")          \
  X(void, GetDownloadDir, (LPSTR lpszDir, size_t cbDir), "the Directories settings", 1,                               \
    "downloads land in the current directory")                                                                        \
  X(int, SelectedWord, (LPSTR lpszWord, int nMax), "the active message window's text pane", 1,                        \
    "the templates' Input starts empty")

struct SESSIONHOST {
#define SESSION_UPCALL_MEMBER(result, name, params, who, built, none) result(FAR* lpfn##name) params;
  SESSION_UPCALLS(SESSION_UPCALL_MEMBER)
#undef SESSION_UPCALL_MEMBER
};

extern SESSIONHOST SessionHost;
