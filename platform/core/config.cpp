/*
 * Looks up settings by section and key: an environment variable comes first, then the ini file,
 * then the caller's default. The file is parsed on first need into a cached table that stays until
 * Reload drops it, while the environment is read afresh on each lookup. Names are upper-cased both
 * when stored and when looked up, so their case in the file or the call does not matter.
 */
#include "core/config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

extern char** environ;

namespace platform::config {
namespace {

std::string Upper(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string ConfigPath() {
  if (auto p = Env("TIVOR_CONFIG"); !p.empty()) return p;
  if (auto x = Env("XDG_CONFIG_HOME"); !x.empty()) return x + "/tivor/platform.ini";
  if (auto h = Env("HOME"); !h.empty()) return h + "/.config/tivor/platform.ini";
  return "";
}

// Sections and keys are kept in upper case.
using Table = std::map<std::string, std::map<std::string, std::string>>;

std::optional<Table>& Cache() {
  static std::optional<Table> t;
  return t;
}

// A missing file gives an empty table, which is cached too. The returned reference is good only
// until Reload.
const Table& Load() {
  auto& cache = Cache();
  if (cache) return *cache;
  Table t;
  std::ifstream in(ConfigPath());
  std::string line, section;
  while (in && std::getline(in, line)) {
    std::string s = Trim(line);
    if (s.empty() || s[0] == ';' || s[0] == '#') continue;
    if (s.front() == '[' && s.back() == ']') {
      section = Upper(Trim(std::string_view(s).substr(1, s.size() - 2)));
      continue;
    }
    auto eq = s.find('=');
    if (eq == std::string::npos) continue;
    // Only the first equals sign splits the line, so "opt = a=b" stores "a=b" under OPT. A
    // repeated key keeps its last value.
    t[section][Upper(Trim(std::string_view(s).substr(0, eq)))] = Trim(std::string_view(s).substr(eq + 1));
  }
  cache = std::move(t);
  return *cache;
}

}  // namespace

std::string Get(std::string_view section, std::string_view key, std::string_view def) {
  std::string env = "TIVOR_" + Upper(section) + "_" + Upper(key);
  // A variable that is set but empty still counts and hides the value in the file.
  if (const char* v = std::getenv(env.c_str())) return v;
  const Table& t = Load();
  auto s = t.find(Upper(section));
  if (s != t.end()) {
    auto k = s->second.find(Upper(key));
    if (k != s->second.end()) return k->second;
  }
  return std::string(def);
}

int GetInt(std::string_view section, std::string_view key, int def) {
  std::string v = Get(section, key);
  if (v.empty()) return def;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 0);
  // Base 0 reads 0x10 as 16 and 010 as 8. Trailing text, as in "12px", gives the default.
  return end && *end == 0 ? int(n) : def;
}

std::vector<std::string> Keys(std::string_view section) {
  std::vector<std::string> keys;
  const Table& t = Load();
  if (auto s = t.find(Upper(section)); s != t.end())
    for (auto& [k, v] : s->second) keys.push_back(k);
  std::string prefix = "TIVOR_" + Upper(section) + "_";
  for (char** e = environ; e && *e; ++e) {
    std::string_view kv(*e);
    if (kv.substr(0, prefix.size()) != prefix) continue;
    auto eq = kv.find('=');
    if (eq == std::string_view::npos) continue;
    keys.push_back(std::string(kv.substr(prefix.size(), eq - prefix.size())));
  }
  // A key can come from both the file and the environment. Sorting puts such duplicates side by
  // side, which std::unique needs to remove them.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

std::string DataHome() {
  if (auto p = Env("TIVOR_HOME"); !p.empty()) return p;
  if (auto x = Env("XDG_DATA_HOME"); !x.empty()) return x + "/tivor";
  if (auto h = Env("HOME"); !h.empty()) return h + "/.local/share/tivor";
  return "/tmp/tivor";
}

void Reload() { Cache().reset(); }

}  // namespace platform::config
