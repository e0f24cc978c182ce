// Power cuts at every mutating file operation of an operation, through the fault
// injector of the DOS layer.
#pragma once

#include <functional>
#include <string>

namespace tivortest {

// Replaces the folder to with a copy of the folder from.
void CopyFolder(const std::string& from, const std::string& to);

struct CrashPoints {
  std::string what;                  // named in failure messages
  std::function<void()> restore;     // back to the state before the operation
  std::function<void()> op;          // the operation under test
  std::function<void()> counted;     // after the uninterrupted run (may be empty)
  std::function<void(int k)> check;  // after the run cut at point k
  bool expectCrash = true;           // every run but the last must be cut
};

// Runs op once uninterrupted to count its mutating file operations n (which must be
// positive), then once per crash point k = 1..n, each from restore() with the
// injector reset. Stops at the first fatal failure; *points gets n when every run
// got through.
void EveryCrashPoint(const CrashPoints& run, int* points = nullptr);

}  // namespace tivortest
