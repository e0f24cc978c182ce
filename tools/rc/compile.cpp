// The resource compiler's core: tokens, constant expressions, names and
// memory options, the resource list, and the statement dispatch to each type.
#include <fstream>
#include <sstream>

#include "compiler.h"

namespace rc {

// Parses a token list by recursive descent and collects binary resources in the caller's Output.
// CompileFile reads the script, CompileText preprocesses it, and Run takes statements until the
// end token, then calls FinishStrings once. Statement reads a name, a type and memory options,
// lets the type's own parser build the bytes, and hands them to Add, which refuses duplicates. The
// parsers share one cursor, pos_, and each leaves it just after what it consumed. Errors are
// thrown, so the first one ends the compile.
Compiler::Compiler(std::vector<Token> toks, const std::string& path, const Options& o, Output& out)
    : t_(std::move(toks)), path_(path), options_(o), out_(out) {
  // The script's folder is the first place ReadFileArg looks: "res/app.rc" gives "res", and a bare
  // "app.rc" gives ".".
  size_t s = path.rfind('/');
  dir_ = s == std::string::npos ? "." : path.substr(0, s);
  end_.where = path + "(end)";
}

void Compiler::Run() {
  while (Peek().kind != Tok::End) Statement();
  FinishStrings();
}

// ---- tokens ----
const Token& Compiler::Peek(size_t ahead) const { return pos_ + ahead < t_.size() ? t_[pos_ + ahead] : end_; }
// At the end this returns end_ again without moving. The reference points into t_ or at end_, not
// at the cursor, so it stays valid after further calls; ReadFileArg relies on that for its error
// position.
const Token& Compiler::Next() {
  const Token& t = Peek();
  if (pos_ < t_.size()) ++pos_;
  return t;
}

bool Compiler::IsPunct(const char* p, size_t ahead) const {
  return Peek(ahead).kind == Tok::Punct && Peek(ahead).text == p;
}

// Consumes nothing on a mismatch, so a caller can try one alternative after another.
bool Compiler::Accept(const char* p) {
  if (!IsPunct(p)) return false;
  ++pos_;
  return true;
}

void Compiler::Expect(const char* p, const char* what) {
  if (!Accept(p)) Fail(std::string("expected '") + p + "' " + what);
}

// An error about a whole statement, reported at its first line.
void Compiler::FailStatement(const std::string& what) const { throw Error(statementWhere_, what); }
void Compiler::Fail(const std::string& what) const {
  const Token& t = Peek();
  std::string near = t.kind == Tok::End ? "end of file" : "'" + t.text + "'";
  throw Error(t.where, what + " (at " + near + ")");
}

bool Compiler::AtBegin() const { return Is(Peek(), "BEGIN") || IsPunct("{"); }
void Compiler::Begin() {
  if (!AtBegin()) Fail("expected BEGIN");
  ++pos_;
}

// Serves as the loop condition of each block. Failing at the end of the file is what stops such a
// loop when END is missing.
bool Compiler::AcceptEnd() {
  if (Is(Peek(), "END") || IsPunct("}")) {
    ++pos_;
    return true;
  }
  if (Peek().kind == Tok::End) Fail("missing END");
  return false;
}

// ---- numbers ----
// A constant expression: | ^ & << >> + - * / % with unary - ~ and parentheses.
// Casts such as (WORD) that C headers put on their values are skipped.
uint32_t Compiler::Expr() {
  // Reset here and set in Unary, so after the call sawLong_ tells whether this expression
  // contained a long number.
  sawLong_ = false;
  return uint32_t(Binary(0));
}

// Precedence climbing: takes one operand, then each operator that binds at least as tightly as
// minPrec. In 2 + 3 * 4 the right side of + is read with minPrec 5, takes 3 * 4 as 12, and the sum
// is 14.
int64_t Compiler::Binary(int minPrec) {
  int64_t lhs = Unary();
  for (;;) {
    const Token& t = Peek();
    int prec = -1;
    if (t.kind == Tok::Punct) {
      static const std::pair<const char*, int> kOps[] = {{"|", 0}, {"^", 1}, {"&", 2}, {"<<", 3}, {">>", 3},
                                                         {"+", 4}, {"-", 4}, {"*", 5}, {"/", 5},  {"%", 5}};
      for (auto& [op, p] : kOps)
        if (t.text == op) prec = p;
    }
    if (prec < minPrec || prec < 0) return lhs;
    // While Style is reading, | is left for it to consume, because the next term may begin with
    // NOT.
    if (noOr_ && t.text == "|") return lhs;
    std::string op = Next().text;
    // One level higher makes equal operators group to the left: 10 - 4 - 3 is (10 - 4) - 3 = 3.
    int64_t rhs = Binary(prec + 1);
    if (op == "|")
      lhs |= rhs;
    else if (op == "^")
      lhs ^= rhs;
    else if (op == "&")
      lhs &= rhs;
    else if (op == "<<")
      lhs = int64_t(uint64_t(lhs) << (rhs & 31));
    else if (op == ">>")
      lhs = int64_t(uint32_t(lhs) >> (rhs & 31));
    else if (op == "+")
      lhs += rhs;
    else if (op == "-")
      lhs -= rhs;
    else if (op == "*")
      lhs *= rhs;
    else if (rhs == 0)
      Fail("division by zero");
    else if (op == "/")
      lhs /= rhs;
    else
      lhs %= rhs;
    // Each step wraps to 32 bits, so a negative result is carried as a large unsigned one: 3 - 5
    // becomes 0xFFFFFFFE. Division, remainder and right shift therefore work on unsigned values.
    lhs &= 0xFFFFFFFF;
  }
}

int64_t Compiler::Unary() {
  const Token& t = Peek();
  if (t.kind == Tok::Number) {
    sawLong_ = sawLong_ || t.isLong;
    return Next().value;
  }
  if (t.kind == Tok::Ident) {
    if (auto v = BuiltinSymbol(t.text)) {
      Next();
      return *v;
    }
    Fail("unknown symbol " + t.text);
  }
  if (IsPunct("-")) {
    Next();
    // Applies to the next operand alone: -2 + 3 is 0xFFFFFFFE + 3, which wraps to 1.
    return (-Unary()) & 0xFFFFFFFF;
  }
  if (IsPunct("+")) {
    Next();
    return Unary();
  }
  if (IsPunct("~")) {
    Next();
    return (~Unary()) & 0xFFFFFFFF;
  }
  if (IsPunct("(")) {
    static const char* const kCasts[] = {"WORD", "DWORD", "UINT", "INT", "LONG", "BYTE", "SHORT", "USHORT", "ULONG"};
    // A cast is exactly three tokens: parenthesis, one of these words, parenthesis. It is skipped
    // without narrowing, so (BYTE)300 stays 300; any other word is read as a parenthesized
    // expression.
    if (Peek(1).kind == Tok::Ident && IsPunct(")", 2)) {
      for (const char* c : kCasts)
        if (Peek(1).text == c) {
          pos_ += 3;
          return Unary();
        }
    }
    Next();
    // Inside parentheses | is an ordinary operator again, even within a style; the old setting
    // returns afterwards.
    bool saved = noOr_;
    noOr_ = false;
    int64_t v = Binary(0);
    noOr_ = saved;
    Expect(")", "to close the expression");
    return v;
  }
  Fail("expected a number");
}

// Accepts 0 to 0xFFFF and also -32768 to -1, which Expr delivers as 0xFFFF8000 and up. So -1
// becomes 0xFFFF, while 65536 and -40000 are refused.
uint16_t Compiler::Word16(const char* what) {
  uint32_t v = Expr();
  if (v > 0xFFFF && v < 0xFFFF8000u) Fail(std::string(what) + " does not fit in 16 bits");
  return uint16_t(v);
}

// A style: `a | b | NOT c` starting from `base`; NOT clears bits.
uint32_t Compiler::Style(uint32_t base) {
  uint32_t s = base;
  for (;;) {
    bool clear = false;
    if (Is(Peek(), "NOT")) {
      Next();
      clear = true;
    }
    bool saved = noOr_;
    noOr_ = true;
    uint32_t v = uint32_t(Binary(0));
    noOr_ = saved;
    // Terms apply from left to right, so a later one wins. From base 0x50010000, "NOT 0x10000 | 2"
    // gives 0x50000002.
    s = clear ? (s & ~v) : (s | v);
    if (!Accept("|")) return s;
  }
}

// ---- names, files, options ----
Id Compiler::Name() {
  const Token& t = Peek();
  Id id;
  if (t.kind == Tok::String) {
    id.isName = true;
    // Names are kept in upper case, so Add finds duplicates whatever case the script uses.
    id.name = Upper(std::string(t.bytes.begin(), t.bytes.end()));
    Next();
  } else if (t.kind == Tok::Ident && !BuiltinSymbol(t.text)) {
    id.isName = true;
    id.name = Upper(t.text);
    Next();
  } else {
    // Reached by numbers and also by identifiers that BuiltinSymbol knows, which stand for their
    // value.
    id.number = Word16("a resource id");
    if (id.number == 0) Fail("a resource id must not be 0");
  }
  if (id.isName && id.name.empty()) Fail("empty resource name");
  return id;
}

// Starts from the type's defaults and changes them word by word; of two opposites such as PRELOAD
// and LOADONCALL, the last one counts.
uint16_t Compiler::MemoryOptions(uint16_t flags) {
  for (;;) {
    const Token& t = Peek();
    if (Is(t, "PRELOAD"))
      flags |= kPreload;
    else if (Is(t, "LOADONCALL"))
      flags &= ~kPreload;
    else if (Is(t, "MOVEABLE"))
      flags |= kMoveable;
    else if (Is(t, "FIXED"))
      flags &= ~kMoveable;
    else if (Is(t, "DISCARDABLE"))
      flags |= kDiscardable;
    else if (Is(t, "PURE"))
      flags |= kPure;
    else if (Is(t, "IMPURE"))
      flags &= ~kPure;
    else
      return flags;
    Next();
  }
}

Bytes Compiler::ReadFileArg(std::string* shownName) {
  const Token& t = Peek();
  if (t.kind != Tok::String && t.kind != Tok::Ident) Fail("expected a file name");
  std::string name = Next().text;
  for (char& c : name)
    if (c == '\\') c = '/';
  std::vector<std::string> dirs{dir_};
  for (const auto& d : options_.includeDirs) dirs.push_back(d);
  for (const auto& d : dirs) {
    // An absolute path is used as it stands; otherwise the first folder in which the file opens
    // wins.
    std::string p = !name.empty() && name[0] == '/' ? name : d + "/" + name;
    std::ifstream f(p, std::ios::binary);
    if (!f) continue;
    std::ostringstream ss;
    ss << f.rdbuf();
    std::string s = ss.str();
    // The path actually opened is recorded, not the name written in the script.
    out_.dependencies.push_back(p);
    if (shownName) *shownName = p;
    return Bytes(s.begin(), s.end());
  }
  throw Error(t.where, "cannot open file \"" + name + "\"");
}

void Compiler::Add(uint16_t type, Id name, uint16_t flags, Bytes data, const std::string& where) {
  Id ty;
  ty.number = type;
  Add(ty, std::move(name), flags, std::move(data), where);
}

void Compiler::Add(Id type, Id name, uint16_t flags, Bytes data, const std::string& where) {
  for (const auto& r : out_.resources)
    if (r.type == type && r.name == name)
      throw Error(where, "duplicate resource " + (name.isName ? name.name : std::to_string(name.number)));
  out_.resources.push_back({std::move(type), std::move(name), flags, std::move(data)});
}

// Icons and cursors count separately. Ids already used for the type are passed over, as a script
// can add such a resource by type number: with 1 and 2 taken and the counter at 1, the result is
// 3.
uint16_t Compiler::NextImageId(uint16_t type) {
  uint16_t& next = type == RT_ICON ? nextIcon_ : nextCursor_;
  for (;;) {
    uint16_t id = next++;
    bool used = false;
    for (const auto& r : out_.resources)
      if (!r.type.isName && r.type.number == type && !r.name.isName && r.name.number == id) used = true;
    if (!used) return id;
  }
}

// ---- statements ----
void Compiler::Statement() {
  std::string where = Peek().where;
  // Kept for FailStatement, which is called when the cursor has already moved past the body.
  statementWhere_ = where;
  if (Is(Peek(), "STRINGTABLE")) {
    Next();
    StringTable();
    return;
  }
  // Checked before Name, which would otherwise take the word as a resource name.
  static const char* const kUnsupported[] = {"LANGUAGE", "DIALOGEX", "MENUEX"};
  for (const char* u : kUnsupported)
    if (Is(Peek(), u)) Fail(std::string(u) + " is not a Windows 3.1 resource statement");
  Id name = Name();
  const Token& type = Peek();
  if (type.kind == Tok::End) Fail("expected a resource type after the name");
  constexpr uint16_t kDefault = kMoveable | kPure | kDiscardable;
  if (Is(type, "DIALOG")) {
    Next();
    // Read in a statement of its own: the order in which Add's arguments are evaluated is not
    // fixed, and the options must be consumed before the body.
    uint16_t flags = MemoryOptions(kDefault);
    Add(RT_DIALOG, name, flags, Dialog(), where);
  } else if (Is(type, "MENU")) {
    Next();
    uint16_t flags = MemoryOptions(kDefault);
    Add(RT_MENU, name, flags, Menu(), where);
  } else if (Is(type, "ACCELERATORS")) {
    Next();
    uint16_t flags = MemoryOptions(kMoveable | kPure);
    Add(RT_ACCELERATOR, name, flags, Accelerators(), where);
  } else if (Is(type, "BITMAP")) {
    Next();
    uint16_t flags = MemoryOptions(kMoveable | kPure);
    std::string file;
    Bytes f = ReadFileArg(&file);
    Add(RT_BITMAP, name, flags, BitmapFromFile(f, where + " " + file), where);
  } else if (Is(type, "ICON") || Is(type, "CURSOR")) {
    bool cursor = Is(type, "CURSOR");
    Next();
    uint16_t flags = MemoryOptions(kMoveable | kDiscardable);
    std::string file;
    Bytes f = ReadFileArg(&file);
    auto images = IconsFromFile(f, cursor, where + " " + file);
    // The group is a directory: three words (0, 1 for icons or 2 for cursors, the image count),
    // then for each image its row and the id it was given.
    Bytes group;
    PutWord(group, 0);
    PutWord(group, cursor ? 2 : 1);
    PutWord(group, uint32_t(images.size()));
    for (auto& img : images) {
      Id imgId;
      imgId.number = NextImageId(cursor ? RT_CURSOR : RT_ICON);
      group.insert(group.end(), img.directoryRow.begin(), img.directoryRow.end());
      PutWord(group, imgId.number);
      // Each image is added before the next id is drawn, so NextImageId sees it as used.
      Add(cursor ? RT_CURSOR : RT_ICON, imgId, flags, std::move(img.data), where);
    }
    Add(cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON, name, flags, std::move(group), where);
  } else if (Is(type, "VERSIONINFO")) {
    Next();
    for (const auto& r : out_.resources)
      if (!r.type.isName && r.type.number == RT_VERSION) Fail("a module has one VERSIONINFO");
    uint16_t flags = MemoryOptions(kMoveable | kPure);
    Add(RT_VERSION, name, flags, VersionInfo(), where);
  } else if (Is(type, "RCDATA")) {
    Next();
    uint16_t flags = MemoryOptions(kMoveable | kPure);
    // The data is either a block in the script or the contents of a named file.
    Bytes data = AtBegin() ? Data() : ReadFileArg();
    Add(RT_RCDATA, name, flags, std::move(data), where);
  } else {
    // A type of the program's own, by number or name.
    Id ty;
    if (type.kind == Tok::Ident) {
      static const char* const kReserved[] = {"STRINGTABLE", "FONT", "MENUITEM", "POPUP", "BEGIN", "END"};
      // Stops a misplaced keyword from being accepted as a type name.
      for (const char* r : kReserved)
        if (Is(type, r)) Fail(std::string(r) + " is not a resource type here");
      ty.isName = true;
      ty.name = Upper(type.text);
      Next();
    } else if (type.kind == Tok::String) {
      ty.isName = true;
      ty.name = Upper(std::string(type.bytes.begin(), type.bytes.end()));
      Next();
    } else {
      // A predefined type given by its number also lands here, and its data is stored as it stands
      // instead of being parsed.
      ty.number = Word16("a resource type");
      if (ty.number == 0) Fail("a resource type must not be 0");
    }
    uint16_t flags = MemoryOptions(kMoveable | kPure);
    Bytes data = AtBegin() ? Data() : ReadFileArg();
    Add(ty, name, flags, std::move(data), where);
  }
}

Output CompileText(const std::string& text, const std::string& path, const Options& options) {
  Output out;
  // The script itself comes first in the dependencies; Preprocess and ReadFileArg append to the
  // same list.
  out.dependencies.push_back(path);
  std::vector<Token> toks = Preprocess(text, path, options, out.dependencies);
  Compiler(std::move(toks), path, options, out).Run();
  return out;
}

Output CompileFile(const std::string& path, const Options& options) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw Error(path, "cannot open the resource script");
  std::ostringstream ss;
  ss << f.rdbuf();
  return CompileText(ss.str(), path, options);
}

}  // namespace rc
