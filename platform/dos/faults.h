// The file fault injector: fails or shortens chosen file operations and models a
// power cut, for the crash tests of the stores built on the DOS layer.
//
// A crash test runs an operation once to count its mutating operations (N), then for
// k in 1..N restores the files, calls Reset() and CrashAt(k), runs it again and loads
// the result.
#pragma once

#include <cstddef>

namespace platform::faults {

enum class Op { Write, Create, Open, Rename, Delete, Close, Any };

// No faults, every counter 0.
void Reset();
// The nth operation of this kind from now fails with dos_error (Any: of any kind).
// Write: _lwrite/_hwrite (a write of 0 bytes too) and _chsize. Create: _lcreat,
// OpenFile(OF_CREATE), _mkdir and a profile's temporary file. Open: opening an existing
// file (OpenFile(OF_EXIST) too). Rename: DosRename, DosReplaceFile and a profile's
// final rename. Delete: DosRemove, OpenFile(OF_DELETE), _rmdir. Close: _lclose (the
// handle is closed all the same). Profile reads are never counted.
void FailNth(Op op, int n, int dos_error = 5);
// The nth write from now writes only `bytes` and reports disk full (39).
void ShortenNth(int n, size_t bytes);
// Writes beyond this many more bytes are cut short as on a full disk (39); the free
// space reported for a drive is at most what is left.
void DiskFullAfter(size_t bytes);
// Crash point: mutating operations after the nth (writes, creates, truncates, renames,
// deletes, attribute and time changes, mkdir/rmdir, flushes) have no effect on disk
// and fail with error 5; reads keep working. Models a power cut.
void CrashAt(int n);
// True once the crash point has been reached (the power is off).
bool Crashed();
// Mutating operations since Reset (attempted ones included).
int MutatingOps();

// Hooks for the DOS layer. Each returns 0 to go on, or the DOS error to fail with.
namespace hook {
// A non-mutating operation (Open, Close).
int Plain(Op op);
// A mutating operation; op is the kind FailNth counts it as (Any: none).
int Mutating(Op op);
// A write of `requested` bytes: on 0, `allowed` is how many may be written.
int Write(size_t requested, size_t& allowed);
// Bytes left before the injected disk-full, or SIZE_MAX.
size_t SpaceLeft();
}  // namespace hook

}  // namespace platform::faults
