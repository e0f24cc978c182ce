/*
 * Swaps the program module's paths on construction and puts the saved ones back on destruction.
 */
#include "testkit/module_kit.h"

#include "module/module_internal.h"

namespace testkit {

namespace mod = platform::module;

ProgramAt::ProgramAt(const std::string& hostFile) {
  mod::Module* m = mod::Find(mod::Program());
  if (!m) return;
  host_ = m->hostPath;
  dos_ = m->dosPath;
  m->hostPath = hostFile;
  m->dosPath = mod::HostToDos(hostFile);
}

ProgramAt::~ProgramAt() {
  mod::Module* m = mod::Find(mod::Program());
  // An empty host_ counts as nothing saved, so nothing is restored.
  if (!m || host_.empty()) return;
  m->hostPath = host_;
  m->dosPath = dos_;
}

}  // namespace testkit
