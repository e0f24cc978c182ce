// Any bytes as a scratchpad: the reader must not crash, and must write nothing outside
// the data folders (the input file's own folder aside).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "session/scratchpad.h"
#include "msgbase/texts.h"
#include "views/resumes.h"
#include "views/servicehelp.h"

namespace fs = std::filesystem;

// Empty until Setup has run, which is how the entry point knows to run it only once per process.
static std::string gRoot;

static void Setup() {
  // The process id keeps fuzzers running in parallel out of each other's trees.
  gRoot = fs::temp_directory_path().string() + "/tivor_scratchpad_fuzz_" + std::to_string(getpid());
  fs::create_directories(gRoot + "/c/IN");
  setenv("TIVOR_CONFIG", (gRoot + "/platform.ini").c_str(), 1);
  setenv("TIVOR_DRIVE_C", (gRoot + "/c").c_str(), 1);
  platform::config::Reload();
  _getdrive();
  strcpy(szDataDir, "C:\\TIVOR\\DATA");
  strcpy(szArchiveDir, "C:\\TIVOR\\ARCHIVE");
  strcpy(szMailDomain, "vab.com");
  strcpy(szNickname, "me");
  fAutoMode = TRUE;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gRoot.empty()) Setup();
  // The fuzzer calls this many times in one process, so state left by the previous input is
  // dropped before the data folder is rebuilt and loaded again.
  FreeDatabase();
  FreeResumeIndex();
  FreeHelpList();
  ResetEventLog();
  platform::dos::ResetForTests();
  fs::remove_all(gRoot + "/c/TIVOR");
  fs::create_directories(gRoot + "/c/TIVOR/DATA");
  DataDirsInit();
  LoadDatabase();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before ReadScratchpad needs it.
  std::ofstream(gRoot + "/c/IN/SCRATCHP.DAT", std::ios::binary).write(reinterpret_cast<const char*>(data), (long)size);
  ReadScratchpad(0, "C:\\IN\\SCRATCHP.DAT", 0);
  for (auto& e : fs::recursive_directory_iterator(gRoot)) {
    std::string p = e.path().string().substr(gRoot.size());
    // rfind with position 0 is a prefix test, while "/c" and "/c/TIVOR" must match exactly, so
    // "/c/X.TXT" falls through to the abort.
    if (p.rfind("/c/TIVOR/DATA", 0) == 0 || p.rfind("/c/IN", 0) == 0 || p == "/c" || p == "/c/TIVOR" ||
        p.rfind("/c/WINDOWS", 0) == 0 || p == "/platform.ini")
      continue;
    fprintf(stderr, "written outside the data folders: %s\n", p.c_str());
    abort();
  }
  return 0;
}
