// The USER half of the test kit: a headless session on the virtual clock, an
// input injector, message spies that record message sequences, and scripted
// answers for modal loops.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace testkit {

// A fresh USER state on a headless screen with the virtual clock; the
// destructor destroys every window and restores real time.
class UserSession {
 public:
  UserSession();
  ~UserSession();
  UserSession(const UserSession&) = delete;
  UserSession& operator=(const UserSession&) = delete;
};

// Dispatches messages until none is waiting (at most `limit`); returns how many.
int Pump(int limit = 10000);
// Moves the virtual clock on and pumps.
void Advance(uint32_t ms);

// Input, as if the person did it (queued; Pump delivers it).
void KeyDown(UINT vk, bool repeat = false);
void KeyUp(UINT vk);
void Key(UINT vk);                // down and up
void TypeChar(unsigned ch);       // a character with no key (as a keyboard layout types it)
void TypeText(const char* text);  // key down, character and key up for each letter
void MoveMouse(int x, int y);
void ButtonDown(int x, int y, int button = 1);
void ButtonUp(int x, int y, int button = 1);
void Click(int x, int y, int button = 1);
void DoubleClick(int x, int y, int button = 1);
void Wheel(int x, int y, int notches);  // positive: away from the person
void Quit();                            // the person closes the screen

// One window procedure call seen by a spy.
struct SpyRecord {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool posted;
};

// An expected message: wParam/lParam are only compared when given.
struct Expect {
  HWND hwnd;
  UINT msg;
  std::optional<WPARAM> wParam = std::nullopt;
  std::optional<LPARAM> lParam = std::nullopt;
};

// Records window procedure calls in order, while it lives.
class MessageSpy {
 public:
  MessageSpy();
  ~MessageSpy();
  MessageSpy(const MessageSpy&) = delete;
  MessageSpy& operator=(const MessageSpy&) = delete;

  // Only these windows are recorded (all, when none is given).
  void Watch(HWND hwnd);
  // Messages left out of the record (WM_NCHITTEST, WM_SETCURSOR by default).
  void Ignore(UINT msg);
  void Keep(UINT msg);
  void Clear();
  const std::vector<SpyRecord>& Records() const { return records_; }
  std::vector<UINT> Messages(HWND hwnd = 0) const;
  bool Saw(HWND hwnd, UINT msg) const;
  int Count(HWND hwnd, UINT msg) const;

  // "" when the records are exactly the expected sequence, else a side-by-side
  // dump of both with the first difference marked.
  std::string Compare(const std::vector<Expect>& expected) const;
  // The same, comparing only the records of the messages named in `expected`
  // (a subsequence check for the messages the test cares about).
  std::string CompareOnly(const std::vector<Expect>& expected) const;

 private:
  int id_ = 0;
  std::vector<HWND> watch_;
  std::vector<UINT> ignore_;
  std::vector<SpyRecord> records_;
};

std::string MessageName(UINT msg);

// Scripted answers for modal loops: each loop that waits (move/size loops,
// scroll tracking, dialogs and message boxes) runs the next step for its kind.
struct ModalStep {
  int kind;                     // MSGF_* of the loop, or -1 for any
  std::function<int()> action;  // what to do; for message boxes, the answer
};
class ModalScript {
 public:
  ModalScript();
  ~ModalScript();
  void Then(int kind, std::function<int()> action);
  // Message boxes and dialogs that asked, in order, with their texts.
  const std::vector<std::string>& Asked() const { return asked_; }
  bool Done() const { return steps_.empty(); }

 private:
  std::vector<ModalStep> steps_;
  std::vector<std::string> asked_;
};

}  // namespace testkit
