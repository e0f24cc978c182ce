// Inside the resource compiler: the statement compiler shared by its files.
// compile.cpp holds the tokens, expressions and the statement dispatch; each
// compile_<type>.cpp holds the statements of one resource type and its layout.
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "rc.h"

namespace rc {

constexpr uint16_t RT_CURSOR = 1, RT_BITMAP = 2, RT_ICON = 3, RT_MENU = 4, RT_DIALOG = 5, RT_STRING = 6,
                   RT_ACCELERATOR = 9, RT_RCDATA = 10, RT_GROUP_CURSOR = 12, RT_GROUP_ICON = 14, RT_VERSION = 16;

// Memory options of a resource.
constexpr uint16_t kMoveable = 0x0010, kPure = 0x0020, kPreload = 0x0040, kDiscardable = 0x1000;

// Whether `t` is the keyword `word` (given in upper case), in any case.
inline bool Is(const Token& t, const char* word) {
  if (t.kind != Tok::Ident) return false;
  const std::string& s = t.text;
  size_t n = std::char_traits<char>::length(word);
  if (s.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (toupper(uint8_t(s[i])) != word[i]) return false;
  return true;
}

inline std::string Upper(std::string s) {
  for (char& c : s) c = char(toupper(uint8_t(c)));
  return s;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

class Compiler {
 public:
  Compiler(std::vector<Token> toks, const std::string& path, const Options& o, Output& out);
  void Run();

 private:
  struct MenuItem {
    uint16_t flags = 0;
    uint16_t id = 0;
    Bytes text;
    bool popup = false;
    std::vector<MenuItem> children;
  };
  struct Control {
    uint16_t x, y, cx, cy, id;
    uint32_t style;
    uint8_t classByte = 0;  // 0: classText
    Bytes classText;
    bool textOrdinal = false;
    uint16_t ordinal = 0;
    Bytes text;
  };

  // ---- tokens (compile.cpp) ----
  const Token& Peek(size_t ahead = 0) const;
  const Token& Next();
  bool IsPunct(const char* p, size_t ahead = 0) const;
  bool Accept(const char* p);
  void Expect(const char* p, const char* what);
  [[noreturn]] void FailStatement(const std::string& what) const;
  [[noreturn]] void Fail(const std::string& what) const;
  bool AtBegin() const;
  void Begin();
  bool AcceptEnd();

  // ---- numbers (compile.cpp) ----
  uint32_t Expr();
  int64_t Binary(int minPrec);
  int64_t Unary();
  uint16_t Word16(const char* what);
  uint32_t Style(uint32_t base);

  // ---- names, files, options, the resource list (compile.cpp) ----
  Id Name();
  uint16_t MemoryOptions(uint16_t flags);
  Bytes ReadFileArg(std::string* shownName = nullptr);
  void Add(uint16_t type, Id name, uint16_t flags, Bytes data, const std::string& where);
  void Add(Id type, Id name, uint16_t flags, Bytes data, const std::string& where);
  uint16_t NextImageId(uint16_t type);

  // ---- statements (compile.cpp) ----
  void Statement();

  // ---- RCDATA and custom blocks (compile_rcdata.cpp) ----
  Bytes Data();

  // ---- string tables (compile_strings.cpp) ----
  void StringTable();
  void FinishStrings();

  // ---- menus (compile_menu.cpp) ----
  Bytes Menu();
  uint16_t MenuOptions();
  std::vector<MenuItem> MenuItems();
  static void EncodeMenu(Bytes& b, const std::vector<MenuItem>& items);

  // ---- accelerators (compile_accelerators.cpp) ----
  Bytes Accelerators();

  // ---- version information (compile_version.cpp) ----
  Bytes VersionInfo();
  void VersionBlocks(Bytes& b, int depth);

  // ---- dialogs (compile_dialog.cpp) ----
  void Comma();
  void ControlText(Control& c);
  void Rect(Control& c);
  bool ParseControl(Control& c);
  Bytes Dialog();

  std::vector<Token> t_;
  size_t pos_ = 0;
  Token end_;
  std::string path_, dir_;
  std::string statementWhere_;
  const Options& options_;
  Output& out_;
  bool sawLong_ = false;
  bool noOr_ = false;
  std::map<uint16_t, std::pair<Bytes, std::string>> strings_;
  uint16_t stringFlags_ = 0;
  bool stringFlagsSet_ = false;
  uint16_t nextIcon_ = 1, nextCursor_ = 1;
};

}  // namespace rc
