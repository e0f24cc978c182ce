// The resource compiler: .rc text in, Windows 3.1 binary resources out, as a C++
// source holding the bytes and the table a module's descriptor reaches.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc {

using Bytes = std::vector<uint8_t>;

// A compile error at a place in a source file.
struct Error : std::runtime_error {
  Error(const std::string& where, const std::string& what) : std::runtime_error(where + ": error: " + what) {}
};

// A resource type or name: a number, or an upper-case string.
struct Id {
  bool isName = false;
  uint16_t number = 0;
  std::string name;
  bool operator==(const Id& o) const { return isName == o.isName && (isName ? name == o.name : number == o.number); }
};

struct Resource {
  Id type;
  Id name;
  uint16_t flags = 0;
  Bytes data;
};

struct Options {
  std::vector<std::string> includeDirs;
  std::map<std::string, std::string> defines;  // -D NAME=value
};

struct Output {
  std::vector<Resource> resources;
  std::vector<std::string> dependencies;  // every file read
};

// Compiles one .rc file; throws Error.
Output CompileFile(const std::string& path, const Options& options);
// Compiles .rc text as if read from `path` (its folder is searched for includes).
Output CompileText(const std::string& text, const std::string& path, const Options& options);

// The C++ source for a module's resources.
std::string EmitCpp(const std::vector<Resource>& resources, const std::string& sourceName);

// ---- inside the compiler ----

enum class Tok { End, Number, String, Ident, Punct };

struct Token {
  Tok kind = Tok::End;
  std::string text;    // identifier or punctuation; a string's raw text
  Bytes bytes;         // a string's characters, escapes done, in code page 1252
  uint32_t value = 0;  // a number
  bool isLong = false;
  std::string where;  // file(line)
};

// Preprocesses and splits a file into tokens; records what it read.
std::vector<Token> Preprocess(const std::string& text, const std::string& path, const Options& options,
                              std::vector<std::string>& dependencies);

// The Windows names the compiler knows without a header (WS_*, DS_*, VK_*...).
std::optional<uint32_t> BuiltinSymbol(const std::string& name);

// Images from files: a DIB without its file header; icon and cursor groups.
Bytes BitmapFromFile(const Bytes& file, const std::string& where);
struct IconImage {
  Bytes data;          // RT_ICON / RT_CURSOR bytes (a cursor's starts with its hot spot)
  Bytes directoryRow;  // the group's 14-byte row without its final id WORD (12 bytes)
};
std::vector<IconImage> IconsFromFile(const Bytes& file, bool cursor, const std::string& where);

// Little-endian writers.
inline void PutByte(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)); }
inline void PutWord(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void PutDword(Bytes& b, uint32_t v) {
  PutWord(b, v & 0xFFFF);
  PutWord(b, v >> 16);
}
inline void PutString(Bytes& b, const Bytes& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

}  // namespace rc
