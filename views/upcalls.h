// What the side-file stores ask of the windows: one record, filled by the shell at
// start-up. Each row names what fills it and whether that code is built (1) or comes
// with a later window (0); a member left null does what its row says.
#pragma once

#include <windows.h>

#include <cstddef>

// X(result, name, parameters, filled by, built, when null)
#define VIEWS_UPCALLS(X)                                                                                            \
  X(void, DownloadDirectory, (LPSTR lpszDir, size_t cbDir), "the directories settings", 1, "the current directory") \
  X(void, UncompressList, (LPCSTR lpszFile), "the ARC extractor", 1, "the list is converted as it lies")            \
  X(LRESULT, DefMdiDlgProc, (HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam), "the MDI dialog base", 1,         \
    "TVDM's MDI dialog default")

struct VIEWSHOST {
#define VIEWS_UPCALL_MEMBER(result, name, params, who, built, none) result(FAR* lpfn##name) params;
  VIEWS_UPCALLS(VIEWS_UPCALL_MEMBER)
#undef VIEWS_UPCALL_MEMBER
};

extern VIEWSHOST ViewsHost;
