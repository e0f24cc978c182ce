/*
 * Counts file operations and decides which of them fail, with all of its state in one object
 * behind one mutex. Tests arm faults in that state, and the DOS layer asks a hook before it
 * touches the disk and obeys the answer. Mutating operations are counted before the verdict, so
 * refused ones count too. A crash point is compared with the count since Reset, not since the call
 * that set it.
 */
#include "dos/faults.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include "dos/dos.h"

namespace platform::faults {
namespace {

struct Rule {
  Op op;
  int remaining;
  int error;
};

struct State {
  std::vector<Rule> rules;
  int shorten_remaining = 0;
  size_t shorten_bytes = 0;
  bool disk_limited = false;
  size_t disk_left = 0;
  int crash_at = 0;  // 0: no crash point
  int mutating = 0;
};

std::mutex& Mu() {
  static std::mutex m;
  return m;
}

State& S() {
  static State s;
  return s;
}

// Counts op against every rule that watches it; the first rule that runs out fails it.
int CountRules(State& s, Op op) {
  int error = 0;
  for (auto it = s.rules.begin(); it != s.rules.end();) {
    if (it->op == op || (it->op == Op::Any && op != Op::Any)) {
      if (--it->remaining == 0) {
        if (!error) error = it->error;
        it = s.rules.erase(it);
        continue;
      }
    }
    ++it;
  }
  return error;
}

// The nth operation itself still goes through. After CrashAt(3) the third one is let past and the
// fourth gets error 5, while Crashed() is already true after the third.
bool PowerOff(const State& s) { return s.crash_at > 0 && s.mutating > s.crash_at; }

}  // namespace

void Reset() {
  {
    std::lock_guard g(Mu());
    S() = State{};
  }
  // Files restored behind the layer's back must be read again.
  platform::dos::ForgetCachedFiles();
}

void FailNth(Op op, int n, int dos_error) {
  if (n <= 0) return;
  std::lock_guard g(Mu());
  S().rules.push_back({op, n, dos_error ? dos_error : 5});
}

void ShortenNth(int n, size_t bytes) {
  if (n <= 0) return;
  std::lock_guard g(Mu());
  S().shorten_remaining = n;
  S().shorten_bytes = bytes;
}

void DiskFullAfter(size_t bytes) {
  std::lock_guard g(Mu());
  S().disk_limited = true;
  S().disk_left = bytes;
}

void CrashAt(int n) {
  std::lock_guard g(Mu());
  S().crash_at = n > 0 ? n : 0;
}

bool Crashed() {
  std::lock_guard g(Mu());
  return S().crash_at > 0 && S().mutating >= S().crash_at;
}

int MutatingOps() {
  std::lock_guard g(Mu());
  return S().mutating;
}

namespace hook {

int Plain(Op op) {
  std::lock_guard g(Mu());
  return CountRules(S(), op);
}

int Mutating(Op op) {
  std::lock_guard g(Mu());
  State& s = S();
  ++s.mutating;
  // Any must not reach CountRules here, since it would match the rules armed for Any and use them
  // up.
  int error = op == Op::Any ? 0 : CountRules(s, op);
  if (PowerOff(s)) return 5;
  return error;
}

int Write(size_t requested, size_t& allowed) {
  std::lock_guard g(Mu());
  State& s = S();
  ++s.mutating;
  int error = CountRules(s, Op::Write);
  if (PowerOff(s)) return 5;
  allowed = requested;
  if (s.shorten_remaining > 0 && --s.shorten_remaining == 0 && s.shorten_bytes < allowed) allowed = s.shorten_bytes;
  if (error) return error;
  if (s.disk_limited) {
    // The tighter limit wins: 100 bytes requested, shortened to 40, with 30 left on the disk,
    // gives 30 and leaves 0.
    if (allowed > s.disk_left) allowed = s.disk_left;
    s.disk_left -= allowed;
  }
  return 0;
}

size_t SpaceLeft() {
  std::lock_guard g(Mu());
  return S().disk_limited ? S().disk_left : SIZE_MAX;
}

}  // namespace hook
}  // namespace platform::faults
