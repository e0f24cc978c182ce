// The poll() loop under the message queue: screen input, comm ports, child
// processes and the window registry register their descriptors here.
#pragma once

#include <functional>

namespace platform::loop {

using FdCallback = std::function<void(int fd, short revents)>;

// Watches fd for the poll events given; returns an id for Unwatch (never 0).
int Watch(int fd, short events, FdCallback cb);
void Unwatch(int id);
// Changes the events a watch waits for (0 pauses it).
void SetEvents(int id, short events);

// Waits at most timeout_ms (-1: no limit) for a watched descriptor or a Wake,
// runs the callbacks of those that are ready, and tells whether any was.
bool RunOnce(int timeout_ms);

// Ends a RunOnce that is waiting (safe from a signal handler or another thread).
void Wake();

}  // namespace platform::loop
