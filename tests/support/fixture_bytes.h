// Hand-written byte fixtures.
#pragma once

#include <string>

namespace tivortest {

// Bytes from a hand-written fixture: hex bytes, "text" (no NUL), zN (N zero bytes),
// w:N and d:N (16- and 32-bit little-endian); '#' starts a comment. With a section,
// only the lines after "@section" up to the next "@" line are read. The file is
// tests/fixtures/<area>/<file> under TIVOR_SOURCE_DIR, or <fallback>/<file>.
// Throws when the file or the section is missing.
std::string ReadFixtureBytes(const std::string& area, const std::string& fallback, const std::string& file,
                             const std::string& section = "");

}  // namespace tivortest
