// Inside the DOS layer: the drive table, DOS path resolution and the last error.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace platform::dos {

// Serializes the layer's tables.
std::recursive_mutex& Mutex();

// The last DOS error; Fail also sets errno to the run time's number for it.
void SetError(int dos_error);
int LastError();
// Where the last error lives (this thread's).
int* ErrorSlot();
// Sets the error and errno; returns -1 for the caller's convenience.
int Fail(int dos_error);
int ErrnoFor(int dos_error);
// DOS error for a host errno value.
int FromHostErrno(int e);

struct Drive {
  char letter = 'C';
  std::string root;  // canonical host folder
  UINT type = 3;     // DRIVE_FIXED
  std::string label;
  std::string network;
  bool ready = true;
  bool cdrom = false;            // reported by the CD-ROM extensions
  bool ramdisk = false;          // a fixed drive whose boot sector says RAM disk
  std::vector<std::string> cwd;  // current directory, components below the root
};

// The drive of a letter (upper or lower case), or null.
Drive* FindDrive(char letter);
// The current drive's letter.
char CurrentDrive();
bool SetCurrentDrive(char letter);
// Letters of the configured drives, in order.
std::string DriveLetters();

// Reads the drive table again from the configuration and forgets open files,
// searches and cached profiles (tests).
void ResetForTests();
// Folder indexes follow the kernel's change reports where it gives them (the default);
// off, every folder is checked by its time stamp instead.
void SetFolderWatching(bool on);
// Closes every open file (shutdown).
void CloseAll();
// Forgets cached file contents (profiles), so the next read goes to the disk.
void ForgetCachedFiles();

// "C:\WINDOWS" and "C:\WINDOWS\SYSTEM".
std::string WindowsDir();
std::string SystemDir();

// A DOS file name component made canonical: upper case, cut to 8.3, trailing dots
// dropped. False for a name DOS refuses. Wildcards only with wild.
bool NormalizeName(std::string_view name, bool wild, std::string& out);
// True for the names of DOS's devices (CON, PRN, AUX, NUL, CLOCK$, COM1-9, LPT1-9),
// with or without an extension: never a file.
bool IsDeviceName(std::string_view name);
// True when a host entry name is a DOS name as it stands (case aside).
bool IsDosName(std::string_view host_name);

struct Path {
  char drive = 'C';
  std::vector<std::string> parts;  // canonical components below the root
  std::string Dos() const;         // "C:\DIR\NAME"
};

// Parses a DOS path against the current drive and directory. 0 or the DOS error.
// With wild_last the last component may hold wildcards (it is kept as given, upper case).
int Parse(const char* path, Path& out, bool wild_last = false);

struct Resolved {
  Path path;
  std::string host;  // host path (canonical for every existing component)
  bool exists = false;
  bool is_dir = false;
  bool is_root = false;
};

// Finds the host entry of a parsed path: every folder on the way must exist (3), a
// link must stay inside the drive (5). 0 or the DOS error. A missing last component
// gets its canonical (upper case) name.
int Lookup(const Path& path, Resolved& out);
// Parse and Lookup.
int Resolve(const char* path, Resolved& out);

// DOS attributes of a host entry (read-only from its mode, the others kept aside).
unsigned HostAttributes(const std::string& host, bool is_dir);
int SetHostAttributes(const std::string& host, unsigned attrib);

// Open files that refer to the same host file (share modes, delete refusal).
bool IsOpen(const std::string& host);

}  // namespace platform::dos
