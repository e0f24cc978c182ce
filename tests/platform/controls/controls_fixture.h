// A headless session with a parent window that records its controls'
// notifications and answers the owner-draw messages as each test wants.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/testkit/user_kit.h"

namespace ctltest {

// Stands between the controls under test and the tests: a parent window whose procedure stores
// what the controls send and answers owner-draw questions. SetUp points CurrentParent() at the
// test's own Parent before it creates the window, and ParentProc looks that pointer up for each
// message. Tests set the callbacks, make children with Make and read the recorded vectors. The
// pointer is shared by the whole process, so one test at a time can be recorded.
struct Note {
  int id;
  HWND from;
  int code;
  bool operator==(const Note& o) const { return id == o.id && from == o.from && code == o.code; }
};

struct Parent {
  std::vector<Note> notes;
  std::vector<UINT> ownerMsgs;  // WM_DRAWITEM, WM_MEASUREITEM, WM_DELETEITEM, WM_COMPAREITEM, ...
  std::vector<DRAWITEMSTRUCT> draws;
  std::vector<ULONG_PTR> deleted;
  std::vector<std::pair<int, int>> hscroll, vscroll;  // code, pos
  // An empty callback selects the default answer in ParentProc: comparison by item data here, -1
  // for the two key callbacks below.
  std::function<int(const COMPAREITEMSTRUCT&)> compare;
  std::function<int(WPARAM vk, int caret)> vkeyToItem;
  std::function<int(WPARAM ch, int caret)> charToItem;
  // Zero means no fixed height; ParentProc then goes by the item's data.
  int measureHeight = 0;
  std::function<void(const Note&)> onNote;  // runs inside the notification
  std::vector<int> codes(HWND from) const {
    std::vector<int> v;
    for (auto& n : notes)
      if (n.from == from) v.push_back(n.code);
    return v;
  }
};

// Returns a reference so that SetUp and TearDown can assign through it.
inline Parent*& CurrentParent() {
  static Parent* p = nullptr;
  return p;
}

inline LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Parent* p = CurrentParent();
  if (p) {
    switch (msg) {
      case WM_COMMAND:
        // Win16 packing: the id is in wParam, the control in the low word of lParam and the code
        // in the high word. A zero low word means a menu or an accelerator, which is not recorded.
        if (LOWORD(lp)) {
          // The code passes through int16_t so that negative codes keep their sign.
          Note n{int(wp), HWND(LOWORD(lp)), int(int16_t(HIWORD(lp)))};
          p->notes.push_back(n);
          if (p->onNote) p->onNote(n);
        }
        return 0;
      case WM_DRAWITEM:
        p->ownerMsgs.push_back(msg);
        p->draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
        return TRUE;
      case WM_MEASUREITEM: {
        p->ownerMsgs.push_back(msg);
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        // A fixed height wins. Otherwise item data 1230 gives 1230 % 100 = 30, and with zero data
        // the height stays as the sender filled it in.
        if (p->measureHeight)
          mis->itemHeight = UINT(p->measureHeight);
        else if (mis->itemData)
          mis->itemHeight = UINT(mis->itemData % 100);
        return TRUE;
      }
      case WM_DELETEITEM:
        p->ownerMsgs.push_back(msg);
        p->deleted.push_back(reinterpret_cast<DELETEITEMSTRUCT*>(lp)->itemData);
        return TRUE;
      case WM_COMPAREITEM: {
        p->ownerMsgs.push_back(msg);
        auto* cis = reinterpret_cast<COMPAREITEMSTRUCT*>(lp);
        if (p->compare) return p->compare(*cis);
        return cis->itemData1 < cis->itemData2 ? -1 : cis->itemData1 > cis->itemData2 ? 1 : 0;
      }
      case WM_VKEYTOITEM:
        p->ownerMsgs.push_back(msg);
        // -1 leaves the key to the list box's default handling.
        return p->vkeyToItem ? p->vkeyToItem(wp, int(HIWORD(lp))) : -1;
      case WM_CHARTOITEM:
        p->ownerMsgs.push_back(msg);
        return p->charToItem ? p->charToItem(wp, int(HIWORD(lp))) : -1;
      case WM_HSCROLL:
        p->hscroll.push_back({int(wp), int(int16_t(LOWORD(lp)))});
        return 0;
      case WM_VSCROLL:
        p->vscroll.push_back({int(wp), int(int16_t(LOWORD(lp)))});
        return 0;
      default:
        break;
    }
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ControlsRegisterClasses();
    CurrentParent() = &parent_;
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "CtlTestParent";
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    RegisterClass(&wc);
    top_ = CreateWindow("CtlTestParent", "Parent", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600,
                        400, 0, 0, 0, nullptr);
    ASSERT_NE(top_, 0);
    testkit::Pump();
  }
  // parent_ is destroyed before session_, so the pointer is cleared first and a message sent while
  // the session ends cannot reach a dead Parent.
  void TearDown() override { CurrentParent() = nullptr; }

  HWND Make(LPCSTR cls, DWORD style, int id, int x = 10, int y = 10, int cx = 200, int cy = 100, LPCSTR text = "",
            HINSTANCE inst = 0) {
    HWND h = CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, top_, HMENU(id), inst, nullptr);
    testkit::Pump();
    return h;
  }

  // A client point of a control on the screen.
  static POINT At(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    return p;
  }

  static std::string Text(HWND h) {
    // One byte more than the text, for the terminator, which is cut off again below.
    std::string s(size_t(GetWindowTextLength(h)) + 1, '\0');
    GetWindowText(h, s.data(), int(s.size()));
    s.resize(strlen(s.c_str()));
    return s;
  }

  // Declared first, so it is built before the other members and destroyed after them.
  testkit::UserSession session_;
  Parent parent_;
  HWND top_ = 0;
};

}  // namespace ctltest
