// Writes the compiled resources as a C++ source: one byte array per resource and
// the table the module's descriptor points at.
#include <cstdio>
#include <sstream>

#include "rc.h"

namespace rc {
namespace {

std::string CString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\')
      out += '\\', out += char(c);
    else if (c >= 0x20 && c < 0x7F)
      out += char(c);
    else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

}  // namespace

std::string EmitCpp(const std::vector<Resource>& resources, const std::string& sourceName) {
  std::ostringstream o;
  o << "// Compiled from " << sourceName << " by the resource compiler; do not edit.\n"
    << "#include \"win/module.h\"\n\nnamespace {\n";
  for (size_t i = 0; i < resources.size(); ++i) {
    const Bytes& d = resources[i].data;
    // The version block also goes to a section of its own, where a reader finds
    // it in the file without loading the module.
    bool version = !resources[i].type.isName && resources[i].type.number == 16;
    o << (version ? "__attribute__((section(\".tivor_version\"), used, aligned(4))) " : "") << "const BYTE kRes" << i
      << "[" << (d.empty() ? 1 : d.size()) << "] = {";
    for (size_t k = 0; k < d.size(); ++k) {
      if (k % 20 == 0) o << "\n ";
      o << ' ' << unsigned(d[k]) << ',';
    }
    if (d.empty()) o << "0";
    o << "\n};\n";
  }
  if (!resources.empty()) {
    o << "const RESOURCEENTRY kEntries[] = {\n";
    for (size_t i = 0; i < resources.size(); ++i) {
      const Resource& r = resources[i];
      o << "  {" << (r.type.isName ? 0 : r.type.number) << ", " << (r.type.isName ? CString(r.type.name) : "nullptr")
        << ", " << (r.name.isName ? 0 : r.name.number) << ", " << (r.name.isName ? CString(r.name.name) : "nullptr")
        << ", " << r.flags << ", " << r.data.size() << "u, kRes" << i << "},\n";
    }
    o << "};\n";
  }
  o << "}  // namespace\n\n"
    << "extern \"C\" __attribute__((visibility(\"hidden\"))) const RESOURCETABLE tivor_module_resources = {"
    << resources.size() << ", " << (resources.empty() ? "nullptr" : "kEntries") << "};\n";
  return o.str();
}

}  // namespace rc
