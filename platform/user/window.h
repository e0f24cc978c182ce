// USER's internal records: classes, windows, the queue's state, and the small
// interfaces the pieces of USER (and the dialog, control and menu code built
// on it) use between themselves.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/handles.h"
#include "core/screen.h"
#include "user/rects.h"
#include "win/user.h"

namespace platform::user {

struct Class {
  ATOM atom = 0;
  std::string name;  // as registered (empty for an integer atom)
  UINT style = 0;
  WNDPROC proc = nullptr;
  int cbClsExtra = 0, cbWndExtra = 0;
  HINSTANCE inst = 0;
  HICON icon = 0;
  HCURSOR cursor = 0;
  HBRUSH background = 0;
  std::string menuName;  // empty with menuId for an integer id
  uintptr_t menuId = 0;
  std::vector<uint8_t> extra;
  std::map<int, intptr_t> wideLongs;  // full values of longs stored at extra offsets
  int windows = 0;                    // live windows of the class
  std::string menuNameStore;
};

struct ScrollState {
  int min = 0, max = 100, pos = 0;
  bool shown = false;
  UINT disabled = 0;  // ESB_ bits
};

struct Prop {
  ATOM atom = 0;     // integer-atom name, or 0
  std::string name;  // upper-cased string name
  LONG_PTR value = 0;
  std::string display;  // the name as given, for EnumProps
};

struct Remote {
  int pid = 0;
  HWND hwnd = 0;  // the handle inside the other session
  std::string socket;
};

struct Window {
  HWND hwnd = 0;
  Class* cls = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0, exStyle = 0;
  HWND parent = 0;  // the desktop for top-level windows
  HWND owner = 0;
  HINSTANCE inst = 0;
  uintptr_t idOrMenu = 0;  // child id, or the menu of a top-level window
  std::string text;
  RECT rcWindow{};             // in the parent's client coordinates
  RECT rcClient{};             // in the parent's client coordinates
  std::vector<HWND> children;  // top of the Z order first
  std::vector<uint8_t> extra;
  std::map<int, intptr_t> wideLongs;
  std::vector<Prop> props;

  // Painting: update region in window coordinates (origin at rcWindow's corner).
  RectList update;
  bool erase = false;
  bool ncPaint = false;
  bool internalPaint = false;
  bool redraw = true;  // WM_SETREDRAW
  HDC ownDC = 0;

  // Placement.
  RECT rcNormal{};  // restored rectangle, parent client coordinates
  POINT ptIcon{-1, -1};
  POINT ptMax{-1, -1};
  bool restoreToMax = false;
  bool everShown = false;
  bool created = false;  // WM_CREATE answered
  bool destroying = false;
  bool flashed = false;          // FlashWindow's caption state
  bool captionOn = false;        // the caption as the last WM_NCACTIVATE left it (an MDI child's too)
  bool hiddenWithOwner = false;  // an owned popup hidden while its owner is an icon

  ScrollState hscroll, vscroll;
  HWND lastActivePopup = 0;
  HWND focusChild = 0;  // focus to restore when the window is reactivated

  std::unique_ptr<Remote> remote;
};

struct WindowTable {
  HandleTable<Window> table{0x0010, 0xFFEF};
};

// Every window and the desktop.
Window* Find(HWND hwnd);
// A live local window (not a remote stand-in).
Window* FindLocal(HWND hwnd);
HWND Desktop();
bool IsTopLevel(const Window* w);  // parent is the desktop
HWND TopLevelOf(HWND hwnd);

// Coordinates.
POINT ClientOrigin(HWND hwnd);  // client area's top-left on the screen
POINT WindowOrigin(HWND hwnd);  // window's top-left on the screen
RECT ScreenWindowRect(HWND hwnd);
RECT ScreenClientRect(HWND hwnd);

// Message plumbing.
LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CallHooks(int idHook, int code, WPARAM wp, LPARAM lp, bool* called = nullptr);
bool HasHook(int idHook);

// Observers see every call of a window procedure (spies).
struct ProcCall {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool posted;  // came through DispatchMessage
};
using Observer = std::function<void(const ProcCall&)>;
int AddObserver(Observer ob);
void RemoveObserver(int id);

// Modal loops (move and size now; dialogs and message boxes later) call
// ModalIdle before each wait; a test answers there by acting (injecting input,
// ending the loop). A message box asks AskModalAnswerer({MSGF_MESSAGEBOX,
// owner, text, style}) first: any answer but -1 is the button pressed, and the
// box is not shown. A modal loop dispatches only what CallMsgFilter(&msg, kind)
// leaves.
struct ModalInfo {
  int kind;  // MSGF_ code of the loop
  HWND hwnd;
  std::string text;  // message boxes: the text
  UINT style = 0;
};
using ModalAnswerer = std::function<int(const ModalInfo&)>;  // -1: run normally
void SetModalAnswerer(ModalAnswerer fn);
int AskModalAnswerer(const ModalInfo& info);
void ModalIdle(int kind, HWND hwnd);  // called by modal loops when idle

// Window positions.
bool SetPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
void GetMinMax(HWND hwnd, MINMAXINFO* mmi);
void NcCalcSize(Window* w, RECT* rc);  // default non-client sizes
// The width of the frame a window of this style draws; thick tells a sizing frame.
int BorderOf(DWORD style, DWORD exStyle, bool* thick);
RECT DefaultNcClient(DWORD style, DWORD exStyle, bool menu, const RECT& rcWindow);
int DefHitTest(HWND hwnd, POINT screen);
HWND WindowUnder(POINT screen);  // where the mouse goes, asking WM_NCHITTEST

// Activation and focus.
void Activate(HWND hwnd, int how, bool fromMouse);  // how: WA_ACTIVE or WA_CLICKACTIVE
void ActivateOther(HWND leaving);
void FocusGone(HWND destroyed);
void CaptureGone(HWND destroyed);

// Painting.
void InvalidateWindowArea(HWND hwnd, const RECT* rcWindowCoords, bool erase, bool children, bool frame);
void InvalidateScreen(const RECT& screenRect);
RectList VisibleRegion(HWND hwnd, bool client, bool clipChildren, bool clipSiblings = true);
bool NeedsPaint(const Window* w);
void MarkPaintPending();
HWND FindPaintWindow(HWND filter);
void PaintDesktop();
bool DesktopNeedsPaint();
void SendNcPaint(HWND hwnd);
void WindowsChanged(const RECT& oldScreen, HWND moved);
void DrawNonClient(HWND hwnd, bool active);
// Whether a repaint of the frame shows the caption active: the active window, or one
// whose last WM_NCACTIVATE turned it on (the active MDI child).
bool CaptionShownActive(HWND hwnd);
void PresentScreen(const RECT& r);

// Timers, input, registry.
bool NextTimer(HWND filter, UINT first, UINT last, MSG* out, bool remove);
int64_t MsUntilNextTimer();  // -1: no timer
void KillWindowTimers(HWND hwnd);
bool TimerProcValid(HWND hwnd, UINT id, LPARAM proc);
void DrainScreenInput();
bool HaveInput();
bool NextInputMessage(HWND filter, UINT first, UINT last, MSG* out, bool remove);
void InjectFallback(const screen::InputEvent& ev);  // when no screen is linked
void SetKeyStateFor(const MSG& msg);
bool MouseButtonsSwapped();
void RegistryEnsure();   // listen for other programs once there is a top-level window
void RegistryServe();    // run requests waiting from other programs
void RegistryChanged();  // a top-level window came, went or changed its title
bool RegistryHasWork();
HWND RegistryFind(LPCSTR cls, LPCSTR title);
LRESULT RemoteSend(Window* proxy, UINT msg, WPARAM wp, LPARAM lp, bool post, bool* ok);
BOOL RemoteShow(Window* proxy, int cmd);
BOOL RemoteActivate(Window* proxy);
BOOL RemoteIsWindow(Window* proxy);
int RemoteText(Window* proxy, char* buf, int cb);
void RegistryShutdown();

// Menus plug their bar into the non-client area here (set by the menu code).
struct MenuHooks {
  int (*barHeight)(HWND hwnd, int width) = nullptr;
  void (*drawBar)(HWND hwnd, HDC hdc, const RECT& bar) = nullptr;
  void (*trackBar)(HWND hwnd, POINT screen, UINT key) = nullptr;
  void (*systemMenu)(HWND hwnd, POINT screen) = nullptr;
  // Loads the class menu (WNDCLASS lpszMenuName) of a top-level window created without one.
  HMENU (*classMenu)(HINSTANCE inst, LPCSTR name) = nullptr;
};
MenuHooks& Menus();

// Test support: every window destroyed, classes, timers, hooks and state cleared.
void ResetForTests();
void ResetInputForTests();
void ResetSystemForTests();
void ForgetWindowDCs(HWND hwnd);

// The task this session runs (one per process).
HTASK CurrentTask();

// Case-insensitive compare of Windows names.
bool NameEquals(const std::string& a, const char* b);
std::string Upper(const char* s);

}  // namespace platform::user
