// The session-wide state of USER: one task, one queue, one input state.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "user/window.h"

namespace platform::user {

struct Timer {
  HWND hwnd = 0;
  UINT id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  uint32_t due = 0;  // tick count when it next fires
  bool system = false;
  uint64_t serial = 0;
};

struct Hook {
  HHOOK handle = 0;
  int id = 0;
  HOOKPROC proc = nullptr;
  bool removed = false;
};

struct State {
  WindowTable windows;
  HWND desktop = 0;
  std::map<ATOM, std::unique_ptr<Class>> classes;
  std::map<std::string, ATOM> classAtoms;  // upper-cased name -> atom
  std::map<ATOM, std::string> classNames;
  ATOM nextClassAtom = 0xC000;

  // Queue.
  std::deque<MSG> posted;
  bool quit = false;
  int quitCode = 0;
  MSG last{};  // the message last taken, for GetMessagePos/Time
  int inSend = 0;

  // Activation, focus, capture.
  HWND active = 0;
  HWND focus = 0;
  HWND capture = 0;
  HWND sysModal = 0;
  bool appActive = false;

  // Timers.
  std::vector<Timer> timers;
  uint64_t timerSerial = 0;

  // Hooks: chains, newest first.
  std::map<int, std::vector<Hook>> hooks;
  uint16_t nextHook = 1;
  int hookDepth = 0;

  // Observers.
  std::map<int, Observer> observers;
  int nextObserver = 1;
  int notifying = 0;                  // observer calls in progress
  std::vector<int> observersRemoved;  // removed while notifying: erased after
  ModalAnswerer answerer;

  MenuHooks menus;

  // Some window may need WM_PAINT or WM_NCPAINT (cleared by a search that finds none).
  bool paintPending = true;

  // Registered messages.
  std::map<std::string, UINT> registeredMessages;
  UINT nextRegistered = 0xC000;
};

State& S();

}  // namespace platform::user
