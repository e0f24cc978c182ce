// tivor_rc [-I dir]... [-D NAME[=value]]... -o out.cpp [-d out.d] file.rc
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "rc.h"

namespace {

// Exit status 2 marks a bad command line; failures while compiling or writing return 1.
int Usage() {
  std::fprintf(stderr, "usage: tivor_rc [-I dir]... [-D NAME[=value]]... -o out.cpp [-d deps.d] file.rc\n");
  return 2;
}

// Writes through a temporary so that a failed run leaves the old output whole.
bool WriteFileSafely(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp";
  {
    // The inner scope closes the file before the rename. Flushing first makes a late write error
    // show in the stream's state.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << text;
    f.flush();
    if (!f) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

std::string DepEscape(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == ' ' || c == '#') o += '\\';
    if (c == '$') o += '$';
    o += c;
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  rc::Options options;
  std::string out, deps, input;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes an option's value from the same argument or from the next, so -Idir and -I dir both
    // work. Advancing i keeps the next argument from being read again as an option; with none left
    // the value is empty.
    auto value = [&](size_t skip) -> std::string {
      if (a.size() > skip) return a.substr(skip);
      if (i + 1 < argc) return argv[++i];
      return {};
    };
    if (a.rfind("-I", 0) == 0)
      options.includeDirs.push_back(value(2));
    else if (a.rfind("-D", 0) == 0) {
      std::string d = value(2);
      size_t eq = d.find('=');
      // Without "=" the macro is 1; "-D X=" gives an empty body. A later -D of the same name wins.
      options.defines[d.substr(0, eq)] = eq == std::string::npos ? "1" : d.substr(eq + 1);
    } else if (a == "-o")
      out = value(2);
    else if (a == "-d")
      deps = value(2);
    else if (!a.empty() && a[0] == '-')
      return Usage();
    else if (input.empty())
      input = a;
    else
      return Usage();
  }
  // Also catches a final -o that has no value.
  if (input.empty() || out.empty()) return Usage();
  try {
    // Compilation finishes before any file is opened for writing, so a script error leaves both
    // outputs alone.
    rc::Output result = rc::CompileFile(input, options);
    if (!WriteFileSafely(out, rc::EmitCpp(result.resources, input))) {
      std::fprintf(stderr, "tivor_rc: cannot write %s\n", out.c_str());
      return 1;
    }
    if (!deps.empty()) {
      // One make rule with the output as target and each dependency on a continued line of its
      // own.
      std::string d = DepEscape(out) + ":";
      for (const auto& f : result.dependencies) d += " \\\n  " + DepEscape(f);
      if (!WriteFileSafely(deps, d + "\n")) {
        std::fprintf(stderr, "tivor_rc: cannot write %s\n", deps.c_str());
        return 1;
      }
    }
  } catch (const rc::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: error: %s\n", input.c_str(), e.what());
    return 1;
  }
  return 0;
}
