/*
 * Keeps a table of watched descriptors and hands poll results to their callbacks, one pass per
 * RunOnce. Each pass builds its poll array afresh, so a Watch or SetEvents made inside a callback
 * counts from the next pass. Wake writes a byte into a pipe that stands first in that array, and
 * RunOnce drains it.
 */
#include "core/loop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <vector>

namespace platform::loop {
namespace {
struct WatchRec {
  int fd;
  short events;
  FdCallback cb;
};

struct State {
  std::map<int, WatchRec> watches;
  // Ids start at 1 because RunOnce marks the wake pipe's entry with 0.
  int next_id = 1;
  int wake_pipe[2] = {-1, -1};

  State() {
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  }
};

State& S() {
  static State s;
  return s;
}
}  // namespace

int Watch(int fd, short events, FdCallback cb) {
  State& s = S();
  int id = s.next_id++;
  s.watches[id] = WatchRec{fd, events, std::move(cb)};
  return id;
}

void Unwatch(int id) { S().watches.erase(id); }

void SetEvents(int id, short events) {
  auto it = S().watches.find(id);
  if (it != S().watches.end()) it->second.events = events;
}

bool RunOnce(int timeout_ms) {
  State& s = S();
  std::vector<pollfd> fds;
  std::vector<int> ids;
  if (s.wake_pipe[0] >= 0) {
    fds.push_back({s.wake_pipe[0], POLLIN, 0});
    ids.push_back(0);
  }
  for (auto& [id, w] : s.watches) {
    if (!w.events) continue;
    fds.push_back({w.fd, w.events, 0});
    ids.push_back(id);
  }
  int n;
  do {
    n = ::poll(fds.data(), fds.size(), timeout_ms);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  bool any = false;
  for (size_t i = 0; i < fds.size(); ++i) {
    if (!fds[i].revents) continue;
    any = true;
    if (ids[i] == 0) {
      char buf[64];
      // The pipe is non-blocking, so this ends with -1 once it is empty; several wakes collapse
      // into one.
      while (::read(s.wake_pipe[0], buf, sizeof buf) > 0) {
      }
      continue;
    }
    // A callback may unwatch itself or others: look it up afresh.
    auto it = s.watches.find(ids[i]);
    if (it == s.watches.end()) continue;
    // The copy keeps the callable alive if it unwatches itself, which erases the record holding
    // it.
    FdCallback cb = it->second.cb;
    cb(fds[i].fd, fds[i].revents);
  }
  return any;
}

void Wake() {
  State& s = S();
  if (s.wake_pipe[1] >= 0) {
    char c = 1;
    ssize_t r = ::write(s.wake_pipe[1], &c, 1);
    (void)r;
  }
}

}  // namespace platform::loop
