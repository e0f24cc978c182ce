// The program's file as a test places it, for what the program finds beside itself.
#pragma once

#include <string>

namespace testkit {

// While the object lives, the program's file is `hostFile` (which need not exist):
// GetModuleFileName gives its DOS name when it lies on a drive, else the host path,
// and the program's folder is the folder of that file.
class ProgramAt {
 public:
  explicit ProgramAt(const std::string& hostFile);
  ~ProgramAt();
  ProgramAt(const ProgramAt&) = delete;
  ProgramAt& operator=(const ProgramAt&) = delete;

 private:
  std::string host_, dos_;
};

}  // namespace testkit
