// USER behaviours mended late: a window made minimised, and observers that come
// and go while a message is being delivered.
#include "platform/user/window.h"
#include "user_fixture.h"

using testkit::MessageSpy;
using namespace usertest;

namespace {

// Checks the size messages of a window created minimised, and that an observer removed in the
// middle of a delivery is left out of it.
class OpenItemsTest : public UserTest {};

TEST_F(OpenItemsTest, AWindowMadeMinimisedNeverHearsARestoredSize) {
  for (DWORD visible : {DWORD(WS_VISIBLE), DWORD(0)}) {
    SCOPED_TRACE(visible ? "visible" : "hidden");
    std::vector<WPARAM> sizes;
    Handlers()[WM_SIZE] = [&](HWND, UINT, WPARAM w, LPARAM, bool* handled) -> LRESULT {
      sizes.push_back(w);
      *handled = false;
      return 0;
    };
    HWND h = Top("icon", WS_OVERLAPPEDWINDOW | WS_MINIMIZE | visible);
    ASSERT_NE(h, 0);
    EXPECT_TRUE(IsIconic(h));
    // front is undefined on an empty vector, so the list is asserted to be filled first.
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.front(), WPARAM(SIZE_MINIMIZED));
    for (WPARAM w : sizes) EXPECT_NE(w, WPARAM(SIZE_RESTORED));
    sizes.clear();
    ShowWindow(h, SW_RESTORE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), WPARAM(SIZE_RESTORED));
    // The handler refers to sizes, which ends with this pass of the loop. Destroying the window
    // with it still installed could write through a dead reference.
    Handlers().clear();
    DestroyWindow(h);
  }
}

TEST_F(OpenItemsTest, AnObserverRemovedDuringACallIsNotCalledAgain) {
  HWND h = Top("w");
  int firstCalls = 0, secondCalls = 0;
  // Declared before the first observer, which captures it by reference; the real id is filled in
  // below. The second message makes the first observer remove the same id again.
  int second = 0;
  int first = platform::user::AddObserver([&](const platform::user::ProcCall& c) {
    if (c.msg != WM_USER + 5) return;
    ++firstCalls;
    platform::user::RemoveObserver(second);  // the later one goes before its turn
  });
  second = platform::user::AddObserver([&](const platform::user::ProcCall& c) {
    if (c.msg == WM_USER + 5) ++secondCalls;
  });
  SendMessage(h, WM_USER + 5, 0, 0);
  SendMessage(h, WM_USER + 5, 0, 0);
  EXPECT_EQ(firstCalls, 2);
  EXPECT_EQ(secondCalls, 0);
  platform::user::RemoveObserver(first);
  SendMessage(h, WM_USER + 5, 0, 0);
  EXPECT_EQ(firstCalls, 2);
}

}  // namespace
