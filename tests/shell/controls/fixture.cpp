/*
 * Creates the parent window the control tests share and records what it receives. LogParentProc
 * puts WM_COMMAND and WM_DRAWITEM into the single log that Log() returns, unless the log's hook
 * answers first, and the tests read them back from there. SetUp and TearDown both reset that log,
 * so nothing recorded in one test reaches the next.
 */
#include "fixture.h"

MODULE_PROGRAM("SHELLTEST", MODULE_NO_EXPORTS, MODULE_NO_IMPORTS)

// fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace ctltest {
namespace {

LRESULT CALLBACK LogParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ParentLog& log = Log();
  LRESULT r = 0;
  if (log.hook && log.hook(h, msg, wp, lp, &r)) return r;
  if (msg == WM_COMMAND) {
    log.commands.push_back({wp, lp});
    return 0;
  }
  if (msg == WM_DRAWITEM) {
    const DRAWITEMSTRUCT* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    log.drawn.push_back(
        {d->CtlType, d->CtlID, d->itemID, d->itemAction, d->itemState, d->hwndItem, d->rcItem, d->itemData});
    HBRUSH b = CreateSolidBrush(log.ownerFill);
    FillRect(d->hDC, &d->rcItem, b);
    DeleteObject(b);
    return 1;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

ParentLog& Log() {
  static ParentLog log;
  return log;
}

HWND MakeParent(HINSTANCE inst, int x, int y, int cx, int cy, DWORD style) {
  WNDCLASS wc{};
  // The class stays registered after its window is gone, so later calls find it here and skip the
  // registration.
  if (!GetClassInfo(inst, "CtlTestParent", &wc)) {
    wc.lpfnWndProc = LogParentProc;
    wc.hInstance = inst;
    wc.hbrBackground = HBRUSH(COLOR_APPWORKSPACE + 1);
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = "CtlTestParent";
    RegisterClass(&wc);
  }
  return CreateWindow("CtlTestParent", "", style, x, y, cx, cy, 0, 0, inst, nullptr);
}

void ControlTest::SetUp() {
  Log() = ParentLog{};
  inst = GetModuleHandle("SHELLTEST");
  parent = MakeParent(inst, 20, 20, 480, 320);
  ASSERT_NE(parent, 0);
  testkit::Pump();
}

void ControlTest::TearDown() {
  // Destroyed before the log is reset, so that whatever the closing windows send is dropped too.
  if (parent) DestroyWindow(parent);
  Log() = ParentLog{};
}

}  // namespace ctltest
