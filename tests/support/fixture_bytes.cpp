/*
 * Turns a readable fixture into raw bytes. It picks the file, skips to the wanted section and then
 * reads each line token by token, adding to one string. A missing file or section throws, so a
 * test cannot run on empty data by mistake.
 */
#include "fixture_bytes.h"

#include <stdlib.h>

#include <cctype>
#include <fstream>
#include <stdexcept>

namespace tivortest {

std::string ReadFixtureBytes(const std::string& area, const std::string& fallback, const std::string& file,
                             const std::string& section) {
  // An empty variable counts as unset.
  const char* src = getenv("TIVOR_SOURCE_DIR");
  std::string path = src && *src ? std::string(src) + "/tests/fixtures/" + area + "/" + file : fallback + "/" + file;
  std::ifstream f(path);
  if (!f) {
    path = fallback + "/" + file;  // an area may keep its fixtures beside its tests
    f.open(path);
  }
  if (!f) throw std::runtime_error("no fixture " + path);
  std::string out, line;
  // Without a section, reading starts at the first line.
  bool in = section.empty(), found = section.empty();
  while (std::getline(f, line)) {
    // Only a section request makes "@" lines markers; otherwise they are read as tokens.
    if (!section.empty() && !line.empty() && line[0] == '@') {
      in = line.substr(1) == section;
      found = found || in;
      continue;
    }
    if (!in) continue;
    size_t i = 0;
    while (i < line.size()) {
      char c = line[i];
      // A '#' inside quotes is never seen here, because quoted text is skipped in one step.
      if (c == '#') break;
      if (isspace((unsigned char)c)) {
        ++i;
        continue;
      }
      if (c == '"') {
        size_t j = line.find('"', i + 1);
        if (j == std::string::npos) throw std::runtime_error("unterminated text in " + path);
        out += line.substr(i + 1, j - i - 1);
        i = j + 1;
        continue;
      }
      size_t j = i;
      while (j < line.size() && !isspace((unsigned char)line[j])) ++j;
      std::string tok = line.substr(i, j - i);
      i = j;
      if (tok[0] == 'z') {
        out.append(std::stoul(tok.substr(1)), '\0');
      } else if (tok.rfind("w:", 0) == 0) {
        // Base 0 accepts decimal and 0x forms: w:0x1234 gives 34 12.
        unsigned long v = std::stoul(tok.substr(2), nullptr, 0);
        out += (char)(v & 0xFF);
        out += (char)((v >> 8) & 0xFF);
      } else if (tok.rfind("d:", 0) == 0) {
        unsigned long v = std::stoul(tok.substr(2), nullptr, 0);
        for (int k = 0; k < 4; ++k) out += (char)((v >> (8 * k)) & 0xFF);
      } else {
        // Only the low byte of the hex number is kept.
        out += (char)std::stoul(tok, nullptr, 16);
      }
    }
  }
  if (!found) throw std::runtime_error("no section " + section + " in " + path);
  return out;
}

}  // namespace tivortest
