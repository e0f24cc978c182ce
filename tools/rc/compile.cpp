// The resource statements and the Windows 3.1 layouts they compile to.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "rc.h"

namespace rc {
namespace {

constexpr uint16_t RT_CURSOR = 1, RT_BITMAP = 2, RT_ICON = 3, RT_MENU = 4, RT_DIALOG = 5, RT_STRING = 6,
                   RT_ACCELERATOR = 9, RT_RCDATA = 10, RT_GROUP_CURSOR = 12, RT_GROUP_ICON = 14,
                   RT_VERSION = 16;

constexpr uint16_t kMoveable = 0x0010, kPure = 0x0020, kPreload = 0x0040, kDiscardable = 0x1000;

constexpr uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000,
                   WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_SYSMENU = 0x00080000,
                   WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000, WS_VSCROLL = 0x00200000;
constexpr uint32_t DS_SETFONT = 0x40;

// Menu item flags.
constexpr uint16_t MF_GRAYED = 0x01, MF_DISABLED = 0x02, MF_CHECKED = 0x08, MF_POPUP = 0x10,
                   MF_MENUBARBREAK = 0x20, MF_MENUBREAK = 0x40, MF_END = 0x80, MF_HELP = 0x4000;

// Accelerator flags.
constexpr uint8_t FVIRTKEY = 0x01, FNOINVERT = 0x02, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10,
                  kAccelLast = 0x80;

bool Is(const Token& t, const char* word) {
  if (t.kind != Tok::Ident) return false;
  const std::string& s = t.text;
  size_t n = std::char_traits<char>::length(word);
  if (s.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (toupper(uint8_t(s[i])) != word[i]) return false;
  return true;
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(toupper(uint8_t(c)));
  return s;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct MenuItem {
  uint16_t flags = 0;
  uint16_t id = 0;
  Bytes text;
  bool popup = false;
  std::vector<MenuItem> children;
};

class Compiler {
 public:
  Compiler(std::vector<Token> toks, const std::string& path, const Options& o, Output& out)
      : t_(std::move(toks)), path_(path), options_(o), out_(out) {
    size_t s = path.rfind('/');
    dir_ = s == std::string::npos ? "." : path.substr(0, s);
    end_.where = path + "(end)";
  }

  void Run() {
    while (Peek().kind != Tok::End) Statement();
    FinishStrings();
  }

 private:
  // ---- tokens ----
  const Token& Peek(size_t ahead = 0) const { return pos_ + ahead < t_.size() ? t_[pos_ + ahead] : end_; }
  const Token& Next() {
    const Token& t = Peek();
    if (pos_ < t_.size()) ++pos_;
    return t;
  }
  bool IsPunct(const char* p, size_t ahead = 0) const {
    return Peek(ahead).kind == Tok::Punct && Peek(ahead).text == p;
  }
  bool Accept(const char* p) {
    if (!IsPunct(p)) return false;
    ++pos_;
    return true;
  }
  void Expect(const char* p, const char* what) {
    if (!Accept(p)) Fail(std::string("expected '") + p + "' " + what);
  }
  // An error about a whole statement, reported at its first line.
  [[noreturn]] void FailStatement(const std::string& what) const { throw Error(statementWhere_, what); }
  [[noreturn]] void Fail(const std::string& what) const {
    const Token& t = Peek();
    std::string near = t.kind == Tok::End ? "end of file" : "'" + t.text + "'";
    throw Error(t.where, what + " (at " + near + ")");
  }
  bool AtBegin() const { return Is(Peek(), "BEGIN") || IsPunct("{"); }
  void Begin() {
    if (!AtBegin()) Fail("expected BEGIN");
    ++pos_;
  }
  bool AcceptEnd() {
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
  uint32_t Expr() {
    sawLong_ = false;
    return uint32_t(Binary(0));
  }
  int64_t Binary(int minPrec) {
    int64_t lhs = Unary();
    for (;;) {
      const Token& t = Peek();
      int prec = -1;
      if (t.kind == Tok::Punct) {
        static const std::pair<const char*, int> kOps[] = {{"|", 0}, {"^", 1},  {"&", 2},  {"<<", 3},
                                                           {">>", 3}, {"+", 4}, {"-", 4}, {"*", 5},
                                                           {"/", 5},  {"%", 5}};
        for (auto& [op, p] : kOps)
          if (t.text == op) prec = p;
      }
      if (prec < minPrec || prec < 0) return lhs;
      if (noOr_ && t.text == "|") return lhs;
      std::string op = Next().text;
      int64_t rhs = Binary(prec + 1);
      if (op == "|") lhs |= rhs;
      else if (op == "^") lhs ^= rhs;
      else if (op == "&") lhs &= rhs;
      else if (op == "<<") lhs = int64_t(uint64_t(lhs) << (rhs & 31));
      else if (op == ">>") lhs = int64_t(uint32_t(lhs) >> (rhs & 31));
      else if (op == "+") lhs += rhs;
      else if (op == "-") lhs -= rhs;
      else if (op == "*") lhs *= rhs;
      else if (rhs == 0) Fail("division by zero");
      else if (op == "/") lhs /= rhs;
      else lhs %= rhs;
      lhs &= 0xFFFFFFFF;
    }
  }
  int64_t Unary() {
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
      if (Peek(1).kind == Tok::Ident && IsPunct(")", 2)) {
        for (const char* c : kCasts)
          if (Peek(1).text == c) {
            pos_ += 3;
            return Unary();
          }
      }
      Next();
      bool saved = noOr_;
      noOr_ = false;
      int64_t v = Binary(0);
      noOr_ = saved;
      Expect(")", "to close the expression");
      return v;
    }
    Fail("expected a number");
  }
  uint16_t Word16(const char* what) {
    uint32_t v = Expr();
    if (v > 0xFFFF && v < 0xFFFF8000u) Fail(std::string(what) + " does not fit in 16 bits");
    return uint16_t(v);
  }
  // A style: `a | b | NOT c` starting from `base`; NOT clears bits.
  uint32_t Style(uint32_t base) {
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
      s = clear ? (s & ~v) : (s | v);
      if (!Accept("|")) return s;
    }
  }

  // ---- names, files, options ----
  Id Name() {
    const Token& t = Peek();
    Id id;
    if (t.kind == Tok::String) {
      id.isName = true;
      id.name = Upper(std::string(t.bytes.begin(), t.bytes.end()));
      Next();
    } else if (t.kind == Tok::Ident && !BuiltinSymbol(t.text)) {
      id.isName = true;
      id.name = Upper(t.text);
      Next();
    } else {
      id.number = Word16("a resource id");
      if (id.number == 0) Fail("a resource id must not be 0");
    }
    if (id.isName && id.name.empty()) Fail("empty resource name");
    return id;
  }
  uint16_t MemoryOptions(uint16_t flags) {
    for (;;) {
      const Token& t = Peek();
      if (Is(t, "PRELOAD")) flags |= kPreload;
      else if (Is(t, "LOADONCALL")) flags &= ~kPreload;
      else if (Is(t, "MOVEABLE")) flags |= kMoveable;
      else if (Is(t, "FIXED")) flags &= ~kMoveable;
      else if (Is(t, "DISCARDABLE")) flags |= kDiscardable;
      else if (Is(t, "PURE")) flags |= kPure;
      else if (Is(t, "IMPURE")) flags &= ~kPure;
      else return flags;
      Next();
    }
  }
  Bytes ReadFileArg(std::string* shownName = nullptr) {
    const Token& t = Peek();
    if (t.kind != Tok::String && t.kind != Tok::Ident) Fail("expected a file name");
    std::string name = Next().text;
    for (char& c : name)
      if (c == '\\') c = '/';
    std::vector<std::string> dirs{dir_};
    for (const auto& d : options_.includeDirs) dirs.push_back(d);
    for (const auto& d : dirs) {
      std::string p = !name.empty() && name[0] == '/' ? name : d + "/" + name;
      std::ifstream f(p, std::ios::binary);
      if (!f) continue;
      std::ostringstream ss;
      ss << f.rdbuf();
      std::string s = ss.str();
      out_.dependencies.push_back(p);
      if (shownName) *shownName = p;
      return Bytes(s.begin(), s.end());
    }
    throw Error(t.where, "cannot open file \"" + name + "\"");
  }

  void Add(uint16_t type, Id name, uint16_t flags, Bytes data, const std::string& where) {
    Id ty;
    ty.number = type;
    Add(ty, std::move(name), flags, std::move(data), where);
  }
  void Add(Id type, Id name, uint16_t flags, Bytes data, const std::string& where) {
    for (const auto& r : out_.resources)
      if (r.type == type && r.name == name)
        throw Error(where, "duplicate resource " + (name.isName ? name.name : std::to_string(name.number)));
    out_.resources.push_back({std::move(type), std::move(name), flags, std::move(data)});
  }
  uint16_t NextImageId(uint16_t type) {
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
  void Statement() {
    std::string where = Peek().where;
    statementWhere_ = where;
    if (Is(Peek(), "STRINGTABLE")) {
      Next();
      StringTable();
      return;
    }
    static const char* const kUnsupported[] = {"LANGUAGE", "DIALOGEX", "MENUEX"};
    for (const char* u : kUnsupported)
      if (Is(Peek(), u)) Fail(std::string(u) + " is not a Windows 3.1 resource statement");
    Id name = Name();
    const Token& type = Peek();
    if (type.kind == Tok::End) Fail("expected a resource type after the name");
    constexpr uint16_t kDefault = kMoveable | kPure | kDiscardable;
    if (Is(type, "DIALOG")) {
      Next();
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
      Bytes group;
      PutWord(group, 0);
      PutWord(group, cursor ? 2 : 1);
      PutWord(group, uint32_t(images.size()));
      for (auto& img : images) {
        Id imgId;
        imgId.number = NextImageId(cursor ? RT_CURSOR : RT_ICON);
        group.insert(group.end(), img.directoryRow.begin(), img.directoryRow.end());
        PutWord(group, imgId.number);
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
      Bytes data = AtBegin() ? Data() : ReadFileArg();
      Add(RT_RCDATA, name, flags, std::move(data), where);
    } else {
      // A type of the program's own, by number or name.
      Id ty;
      if (type.kind == Tok::Ident) {
        static const char* const kReserved[] = {"STRINGTABLE", "FONT", "MENUITEM", "POPUP", "BEGIN", "END"};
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
        ty.number = Word16("a resource type");
        if (ty.number == 0) Fail("a resource type must not be 0");
      }
      uint16_t flags = MemoryOptions(kMoveable | kPure);
      Bytes data = AtBegin() ? Data() : ReadFileArg();
      Add(ty, name, flags, std::move(data), where);
    }
  }

  // RCDATA and custom blocks: numbers (a WORD, a DWORD when written with L) and
  // strings (their characters, no NUL), with optional commas between.
  Bytes Data() {
    Begin();
    Bytes b;
    while (!AcceptEnd()) {
      if (Peek().kind == Tok::String) {
        const Bytes& s = Next().bytes;
        b.insert(b.end(), s.begin(), s.end());
      } else {
        uint32_t v = Expr();
        if (sawLong_) PutDword(b, v);
        else PutWord(b, v);
      }
      Accept(",");
    }
    return b;
  }

  void StringTable() {
    uint16_t flags = MemoryOptions(kMoveable | kPure | kDiscardable);
    if (!stringFlagsSet_) {
      stringFlags_ = flags;
      stringFlagsSet_ = true;
    }
    Begin();
    while (!AcceptEnd()) {
      std::string where = Peek().where;
      uint16_t id = Word16("a string id");
      Accept(",");
      if (Peek().kind != Tok::String) Fail("expected the string's text");
      Bytes s = Next().bytes;
      if (s.size() > 255) throw Error(where, "string " + std::to_string(id) + " is longer than 255 characters");
      if (strings_.count(id)) throw Error(where, "string " + std::to_string(id) + " defined twice");
      strings_[id] = {std::move(s), where};
    }
  }

  void FinishStrings() {
    std::map<uint16_t, std::vector<const std::pair<Bytes, std::string>*>> blocks;
    for (const auto& [id, s] : strings_) {
      auto& slots = blocks[uint16_t((id >> 4) + 1)];
      slots.resize(16, nullptr);
      slots[id & 15] = &s;
    }
    for (const auto& [block, slots] : blocks) {
      Bytes b;
      for (const auto* s : slots) {
        PutByte(b, s ? s->first.size() : 0);
        if (s) b.insert(b.end(), s->first.begin(), s->first.end());
      }
      Id name;
      name.number = block;
      const auto* first = *std::find_if(slots.begin(), slots.end(), [](auto* p) { return p != nullptr; });
      Add(RT_STRING, name, stringFlags_, std::move(b), first->second);
    }
  }

  // ---- menus ----
  Bytes Menu() {
    std::vector<MenuItem> items = MenuItems();
    if (items.empty()) FailStatement("a menu needs at least one item");
    Bytes b;
    PutWord(b, 0);  // version
    PutWord(b, 0);  // header size
    EncodeMenu(b, items);
    return b;
  }
  uint16_t MenuOptions() {
    uint16_t f = 0;
    for (;;) {
      size_t save = pos_;
      bool comma = Accept(",");
      const Token& t = Peek();
      uint16_t bit = 0;
      if (Is(t, "GRAYED")) bit = MF_GRAYED;
      else if (Is(t, "INACTIVE")) bit = MF_DISABLED;
      else if (Is(t, "CHECKED")) bit = MF_CHECKED;
      else if (Is(t, "MENUBARBREAK")) bit = MF_MENUBARBREAK;
      else if (Is(t, "MENUBREAK")) bit = MF_MENUBREAK;
      else if (Is(t, "HELP")) bit = MF_HELP;
      if (!bit) {
        pos_ = save;
        if (comma) Fail("unknown menu item option");
        return f;
      }
      Next();
      f |= bit;
    }
  }
  std::vector<MenuItem> MenuItems() {
    Begin();
    std::vector<MenuItem> items;
    while (!AcceptEnd()) {
      MenuItem m;
      if (Is(Peek(), "MENUITEM")) {
        Next();
        if (Is(Peek(), "SEPARATOR")) {
          Next();
        } else {
          if (Peek().kind != Tok::String) Fail("expected the menu item's text");
          m.text = Next().bytes;
          Expect(",", "before the menu item's id");
          m.id = Word16("a menu id");
          m.flags = MenuOptions();
        }
      } else if (Is(Peek(), "POPUP")) {
        Next();
        if (Peek().kind != Tok::String) Fail("expected the popup's text");
        m.text = Next().bytes;
        m.flags = uint16_t(MenuOptions() | MF_POPUP);
        m.popup = true;
        m.children = MenuItems();
        if (m.children.empty()) Fail("a POPUP needs at least one item");
      } else {
        Fail("expected MENUITEM or POPUP");
      }
      items.push_back(std::move(m));
    }
    return items;
  }
  static void EncodeMenu(Bytes& b, const std::vector<MenuItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
      const MenuItem& m = items[i];
      PutWord(b, m.flags | (i + 1 == items.size() ? MF_END : 0));
      if (!m.popup) PutWord(b, m.id);
      PutString(b, m.text);
      if (m.popup) EncodeMenu(b, m.children);
    }
  }

  // ---- accelerators ----
  Bytes Accelerators() {
    Begin();
    Bytes b;
    size_t lastFlags = 0;
    bool any = false;
    while (!AcceptEnd()) {
      std::string where = Peek().where;
      uint32_t key = 0;
      Bytes text;
      bool isText = Peek().kind == Tok::String;
      if (isText) {
        text = Next().bytes;
        if (text.size() == 2 && text[0] == '^') {
          uint8_t c = uint8_t(toupper(text[1]));
          if (c < '@' || c > '_') throw Error(where, "bad control key \"^" + std::string(1, char(text[1])) + "\"");
          key = c - '@';
        } else if (text.size() == 1) {
          key = text[0];
        } else {
          throw Error(where, "an accelerator key is one character or ^ and a letter");
        }
      } else {
        key = Word16("an accelerator key");
      }
      Expect(",", "before the accelerator's command");
      uint16_t cmd = Word16("a command id");
      uint8_t flags = 0;
      bool ascii = false;
      while (IsPunct(",")) {
        Next();
        const Token& t = Peek();
        if (Is(t, "VIRTKEY")) flags |= FVIRTKEY;
        else if (Is(t, "ASCII")) ascii = true;
        else if (Is(t, "NOINVERT")) flags |= FNOINVERT;
        else if (Is(t, "SHIFT")) flags |= FSHIFT;
        else if (Is(t, "CONTROL")) flags |= FCONTROL;
        else if (Is(t, "ALT")) flags |= FALT;
        else Fail("unknown accelerator option");
        Next();
      }
      if (ascii && (flags & FVIRTKEY)) throw Error(where, "an accelerator is ASCII or VIRTKEY, not both");
      if ((flags & FVIRTKEY) && isText) {
        if (text[0] == '^') throw Error(where, "a ^ key cannot be a VIRTKEY");
        key = uint8_t(toupper(text[0]));
      }
      lastFlags = b.size();
      any = true;
      PutByte(b, flags);
      PutWord(b, key);
      PutWord(b, cmd);
    }
    if (!any) FailStatement("an accelerator table needs at least one entry");
    b[lastFlags] |= kAccelLast;
    return b;
  }

  // ---- version information ----
  // Blocks are {WORD size, WORD value size, key, value, children}, the key NUL
  // terminated and the value and each child starting on a 4-byte boundary of
  // the resource.
  static void Align4(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
  }
  static void BeginBlock(Bytes& b, size_t& start, const Bytes& key, uint16_t valueSize) {
    Align4(b);
    start = b.size();
    PutWord(b, 0);
    PutWord(b, valueSize);
    PutString(b, key);
    Align4(b);
  }
  static void EndBlock(Bytes& b, size_t start) {
    size_t n = b.size() - start;
    b[start] = uint8_t(n);
    b[start + 1] = uint8_t(n >> 8);
  }
  Bytes VersionInfo() {
    uint32_t fixed[13] = {0xFEEF04BD, 0x00010000};
    auto versions = [&](int at, const char* what) {
      uint32_t v[4] = {};
      for (int i = 0; i < 4; ++i) {
        v[i] = Word16(what);
        if (i < 3 && !Accept(",")) break;
      }
      fixed[at] = (v[0] << 16) | v[1];
      fixed[at + 1] = (v[2] << 16) | v[3];
    };
    while (!AtBegin()) {
      const Token& t = Peek();
      if (Is(t, "FILEVERSION")) Next(), versions(2, "a version number");
      else if (Is(t, "PRODUCTVERSION")) Next(), versions(4, "a version number");
      else if (Is(t, "FILEFLAGSMASK")) Next(), fixed[6] = Expr();
      else if (Is(t, "FILEFLAGS")) Next(), fixed[7] = Expr();
      else if (Is(t, "FILEOS")) Next(), fixed[8] = Expr();
      else if (Is(t, "FILETYPE")) Next(), fixed[9] = Expr();
      else if (Is(t, "FILESUBTYPE")) Next(), fixed[10] = Expr();
      else Fail("expected a VERSIONINFO statement or BEGIN");
    }
    Bytes b;
    size_t root;
    BeginBlock(b, root, Text("VS_VERSION_INFO"), 52);
    for (uint32_t v : fixed) PutDword(b, v);
    VersionBlocks(b, 0);
    EndBlock(b, root);
    return b;
  }
  void VersionBlocks(Bytes& b, int depth) {
    Begin();
    while (!AcceptEnd()) {
      size_t start;
      if (Is(Peek(), "BLOCK")) {
        Next();
        if (Peek().kind != Tok::String) Fail("expected the block's name");
        Bytes key = Next().bytes;
        if (depth > 4) Fail("VERSIONINFO blocks nested too deeply");
        BeginBlock(b, start, key, 0);
        VersionBlocks(b, depth + 1);
        EndBlock(b, start);
      } else if (Is(Peek(), "VALUE")) {
        Next();
        if (Peek().kind != Tok::String) Fail("expected the value's name");
        Bytes key = Next().bytes;
        Bytes value;
        bool text = false;
        while (Accept(",")) {
          if (Peek().kind == Tok::String) {
            const Bytes& s = Next().bytes;
            value.insert(value.end(), s.begin(), s.end());
            text = true;
          } else {
            uint32_t v = Expr();
            if (sawLong_) PutDword(value, v);
            else PutWord(value, v);
          }
        }
        // A text value is read as a C string: it always ends in a NUL.
        if (text && (value.empty() || value.back() != 0)) value.push_back(0);
        if (value.size() > 0xFFFF) Fail("VERSIONINFO value too long");
        BeginBlock(b, start, key, uint16_t(value.size()));
        b.insert(b.end(), value.begin(), value.end());
        EndBlock(b, start);
      } else {
        Fail("expected BLOCK or VALUE");
      }
    }
  }

  // ---- dialogs ----
  struct Control {
    uint16_t x, y, cx, cy, id;
    uint32_t style;
    uint8_t classByte = 0;  // 0: classText
    Bytes classText;
    bool textOrdinal = false;
    uint16_t ordinal = 0;
    Bytes text;
  };

  void Comma() { Expect(",", "between arguments"); }

  void ControlText(Control& c) {
    if (Peek().kind == Tok::String) {
      c.text = Next().bytes;
    } else {
      c.textOrdinal = true;
      c.ordinal = Word16("a control text ordinal");
    }
  }
  void Rect(Control& c) {
    c.x = Word16("x");
    Comma();
    c.y = Word16("y");
    Comma();
    c.cx = Word16("width");
    Comma();
    c.cy = Word16("height");
  }
  static uint8_t PredefinedClass(const std::string& name) {
    static const char* const kNames[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
    for (int i = 0; i < 6; ++i)
      if (Upper(name) == kNames[i]) return uint8_t(0x80 + i);
    return 0;
  }

  bool ParseControl(Control& c) {
    const Token& kw = Peek();
    struct Kind {
      const char* word;
      uint8_t cls;
      uint32_t style;
      bool text;
    };
    static const Kind kKinds[] = {
        {"LTEXT", 0x82, 0x0000 | WS_GROUP, true},
        {"RTEXT", 0x82, 0x0002 | WS_GROUP, true},
        {"CTEXT", 0x82, 0x0001 | WS_GROUP, true},
        {"PUSHBUTTON", 0x80, 0x00 | WS_TABSTOP, true},
        {"DEFPUSHBUTTON", 0x80, 0x01 | WS_TABSTOP, true},
        {"CHECKBOX", 0x80, 0x02 | WS_TABSTOP, true},
        {"AUTOCHECKBOX", 0x80, 0x03 | WS_TABSTOP, true},
        {"RADIOBUTTON", 0x80, 0x04 | WS_TABSTOP, true},
        {"STATE3", 0x80, 0x05 | WS_TABSTOP, true},
        {"AUTO3STATE", 0x80, 0x06 | WS_TABSTOP, true},
        {"GROUPBOX", 0x80, 0x07, true},
        {"AUTORADIOBUTTON", 0x80, 0x09 | WS_TABSTOP, true},
        {"EDITTEXT", 0x81, 0x0000 | WS_BORDER | WS_TABSTOP, false},
        {"LISTBOX", 0x83, 0x0001 | WS_BORDER, false},
        {"SCROLLBAR", 0x84, 0x0000, false},
        {"COMBOBOX", 0x85, 0x0001 | WS_TABSTOP, false},
    };
    c = Control{};
    if (Is(kw, "CONTROL")) {
      Next();
      ControlText(c);
      Comma();
      c.id = Word16("a control id");
      Comma();
      const Token& cls = Peek();
      if (cls.kind == Tok::String) c.classText = cls.bytes;
      else if (cls.kind == Tok::Ident) c.classText = Text(cls.text);
      else Fail("expected the control's class");
      Next();
      c.classByte = PredefinedClass(std::string(c.classText.begin(), c.classText.end()));
      Comma();
      c.style = Style(WS_CHILD | WS_VISIBLE);
      Comma();
      Rect(c);
      return true;
    }
    if (Is(kw, "ICON")) {
      Next();
      ControlText(c);
      Comma();
      c.id = Word16("a control id");
      Comma();
      c.x = Word16("x");
      Comma();
      c.y = Word16("y");
      c.cx = c.cy = 0;
      c.classByte = 0x82;
      c.style = WS_CHILD | WS_VISIBLE | 0x03;  // SS_ICON
      if (Accept(",")) {
        c.cx = Word16("width");
        Comma();
        c.cy = Word16("height");
        if (Accept(",")) c.style = Style(c.style);
      }
      return true;
    }
    for (const Kind& k : kKinds) {
      if (!Is(kw, k.word)) continue;
      Next();
      if (k.text) {
        ControlText(c);
        Comma();
      }
      c.id = Word16("a control id");
      Comma();
      Rect(c);
      c.classByte = k.cls;
      c.style = WS_CHILD | WS_VISIBLE | k.style;
      if (Accept(",")) c.style = Style(c.style);
      return true;
    }
    return false;
  }

  Bytes Dialog() {
    uint16_t x = Word16("x");
    Comma();
    uint16_t y = Word16("y");
    Comma();
    uint16_t cx = Word16("width");
    Comma();
    uint16_t cy = Word16("height");
    uint32_t style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    bool hasCaption = false, hasFont = false, menuOrdinal = false;
    Bytes caption, face, menu, cls;
    uint16_t points = 0, menuId = 0;
    while (!AtBegin()) {
      const Token& t = Peek();
      if (Is(t, "STYLE")) {
        Next();
        style = Style(0);
      } else if (Is(t, "CAPTION")) {
        Next();
        if (Peek().kind != Tok::String) Fail("expected the caption text");
        caption = Next().bytes;
        hasCaption = true;
      } else if (Is(t, "FONT")) {
        Next();
        points = Word16("a point size");
        Comma();
        if (Peek().kind != Tok::String) Fail("expected the font's face name");
        face = Next().bytes;
        hasFont = true;
      } else if (Is(t, "MENU")) {
        Next();
        Id m = Name();
        if (m.isName) menu = Text(m.name);
        else menuOrdinal = true, menuId = m.number;
      } else if (Is(t, "CLASS")) {
        Next();
        const Token& c = Peek();
        if (c.kind == Tok::String) cls = c.bytes;
        else if (c.kind == Tok::Ident) cls = Text(c.text);
        else Fail("expected the dialog's class name");
        Next();
      } else {
        Fail("expected STYLE, CAPTION, FONT, MENU, CLASS or BEGIN");
      }
    }
    if (hasCaption) style |= WS_CAPTION;
    if (hasFont) style |= DS_SETFONT;
    Begin();
    std::vector<Control> controls;
    while (!AcceptEnd()) {
      Control c;
      if (!ParseControl(c)) Fail("expected a control statement");
      controls.push_back(std::move(c));
    }
    if (controls.size() > 255) FailStatement("a dialog holds at most 255 controls");
    Bytes b;
    PutDword(b, style);
    PutByte(b, uint32_t(controls.size()));
    PutWord(b, x);
    PutWord(b, y);
    PutWord(b, cx);
    PutWord(b, cy);
    if (menuOrdinal) {
      PutByte(b, 0xFF);
      PutWord(b, menuId);
    } else {
      PutString(b, menu);
    }
    PutString(b, cls);
    PutString(b, caption);
    if (style & DS_SETFONT) {
      if (!hasFont) FailStatement("DS_SETFONT needs a FONT statement");
      PutWord(b, points);
      PutString(b, face);
    }
    for (const Control& c : controls) {
      PutWord(b, c.x);
      PutWord(b, c.y);
      PutWord(b, c.cx);
      PutWord(b, c.cy);
      PutWord(b, c.id);
      PutDword(b, c.style);
      if (c.classByte) PutByte(b, c.classByte);
      else PutString(b, c.classText);
      if (c.textOrdinal) {
        PutByte(b, 0xFF);
        PutWord(b, c.ordinal);
      } else {
        PutString(b, c.text);
      }
      PutByte(b, 0);  // no creation data
    }
    return b;
  }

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

}  // namespace

Output CompileText(const std::string& text, const std::string& path, const Options& options) {
  Output out;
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
