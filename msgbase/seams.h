// Stand-ins while the platform's USER layer and the dialog manager are written.
//
// - Calls not declared yet (MessageBox, IsDialogMessage, the accelerator calls) have
//   stand-ins that take "...": once the platform declares the real function,
//   overload resolution picks it and the stand-in is never called. Until then a
//   message box answers IDOK without showing anything.
// - Declared USER calls are weak, so msgbase links and runs headless whichever of
//   them exist; UserReady() tells whether the window side is there.
// Remove this header when USER and the dialog manager are complete.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace msgbase_seams {

// USER calls that are not declared yet.
// The first parameter is exact and the rest go through "...", so a real declaration
// always wins the overload.
inline int MessageBox(HWND, ...) { return 1; }
inline BOOL IsDialogMessage(HWND, ...) { return FALSE; }
inline int TranslateAccelerator(HWND, ...) { return 0; }
inline BOOL TranslateMDISysAccel(HWND, ...) { return FALSE; }

}  // namespace msgbase_seams

using namespace msgbase_seams;

#ifndef MB_OK
#define MB_OK 0x0000
#endif
#ifndef MB_ICONEXCLAMATION
#define MB_ICONEXCLAMATION 0x0030
#endif
#ifndef MB_TASKMODAL
#define MB_TASKMODAL 0x2000
#endif
#ifndef IDOK
#define IDOK 1
#endif
#ifndef GW_HWNDNEXT
#define GW_HWNDNEXT 2
#endif
#ifndef GW_OWNER
#define GW_OWNER 4
#endif
#ifndef GW_CHILD
#define GW_CHILD 5
#endif

// USER calls that are declared but may not be built yet: weak, so the program links
// while they are missing and calls them once they are there (test with UserReady()).
#pragma weak PeekMessage
#pragma weak PostQuitMessage
#pragma weak TranslateMessage
#pragma weak DispatchMessage
#pragma weak SendMessage
#pragma weak PostMessage
#pragma weak GetWindow
#pragma weak IsIconic
#pragma weak GetFocus
inline bool UserReady() {
  return (void*)&PeekMessage != nullptr && (void*)&SendMessage != nullptr && (void*)&GetWindow != nullptr &&
         (void*)&PostMessage != nullptr;
}
