// The compiler's small preprocessor and tokenizer: #define (object-like macros),
// #undef, #include, #if/#ifdef/#ifndef/#elif/#else/#endif. Headers (.h, .c) add
// only their directives, so a header shared with C code can give the ids.
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "rc.h"

namespace rc {
namespace {

// Include compares these with the lowered name and never reads such a header.
const char* const kSystemHeaders[] = {"windows.h",  "winver.h",   "ver.h",      "commdlg.h", "dlgs.h",
                                      "ctl3d.h",    "toolhelp.h", "shellapi.h", "dde.h",     "ddeml.h",
                                      "mmsystem.h", "print.h",    "windowsx.h", "winres.h"};

// Changes ASCII letters only, whatever the locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}

// Binary mode keeps the bytes as they are; Run removes carriage returns itself.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

// A bare file name gives ".", so that a directory, "/" and a name can always be joined.
std::string DirOf(const std::string& path) {
  size_t s = path.rfind('/');
  return s == std::string::npos ? std::string(".") : path.substr(0, s);
}

bool Exists(const std::string& path) {
  std::ifstream f(path);
  return bool(f);
}

// Code page 1252 for U+0080..U+009F's places; 0 where the page has no character.
const uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Text in the source is UTF-8; resources hold code page 1252. A byte that does
// not start a valid UTF-8 sequence is taken as a 1252 byte already.
Bytes ToCp1252(const std::string& s, const std::string& where) {
  Bytes out;
  for (size_t i = 0; i < s.size();) {
    uint8_t c = uint8_t(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    // The lead byte gives the first bits of cp and the number n of bytes to follow. A stray
    // continuation byte leaves n at 0 and so counts as invalid.
    uint32_t cp = 0;
    size_t n = 0;
    if ((c & 0xE0) == 0xC0)
      cp = c & 0x1F, n = 1;
    else if ((c & 0xF0) == 0xE0)
      cp = c & 0x0F, n = 2;
    else if ((c & 0xF8) == 0xF0)
      cp = c & 0x07, n = 3;
    // The whole sequence must fit in the string before its bytes are read.
    bool ok = n > 0 && i + n < s.size();
    for (size_t k = 1; ok && k <= n; ++k) {
      if ((uint8_t(s[i + k]) & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (uint8_t(s[i + k]) & 0x3F);
    }
    // Copies one byte and resumes at the next, so a broken sequence loses nothing. A lone E9 stays
    // E9, while the pair C3 A9 decodes to U+00E9. The cp test refuses two-byte forms of ASCII such
    // as C0 80.
    if (!ok || cp < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    i += n + 1;
    // From A0 to FF the code page and Unicode agree.
    if (cp >= 0xA0 && cp <= 0xFF) {
      out.push_back(uint8_t(cp));
      continue;
    }
    // The table index gives the byte: U+20AC is entry 0 and becomes 0x80. U+0080 to U+009F are not
    // in the table and end in the error.
    int found = -1;
    for (int k = 0; k < 32; ++k)
      if (kCp1252High[k] && kCp1252High[k] == cp) found = k;
    if (found < 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", unsigned(cp));
      throw Error(where, std::string("character ") + hex + " is not in code page 1252");
    }
    out.push_back(uint8_t(0x80 + found));
  }
  return out;
}

// Explicit ranges keep names to ASCII whatever the locale.
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
// The dot lets an unquoted file name such as app.ico stay one token.
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '.'; }

// Splits one logical line into tokens.
std::vector<Token> Tokenize(const std::string& line, const std::string& where) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    Token t;
    t.where = where;
    if (c == '"') {
      // raw keeps backslashes as written and becomes the token's text; val holds the decoded
      // characters and becomes its bytes.
      std::string raw, val;
      ++i;
      for (;;) {
        if (i >= line.size()) throw Error(where, "unterminated string");
        char d = line[i];
        if (d == '"') {
          // "say ""hi""" therefore reads as say "hi" in both raw and val.
          if (i + 1 < line.size() && line[i + 1] == '"') {  // "" is a quote
            raw += '"';
            val += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        raw += d;
        if (d != '\\') {
          val += d;
          ++i;
          continue;
        }
        // A backslash must have a character after it, or the read of e would pass the end.
        if (i + 1 >= line.size()) throw Error(where, "unterminated string");
        char e = line[i + 1];
        raw += e;
        i += 2;
        switch (e) {
          case 'n':
            val += '\n';
            break;
          case 't':
            val += '\t';
            break;
          case 'r':
            val += '\r';
            break;
          case 'a':
            val += '\x08';
            break;  // right-aligns a menu item's key text
          case 'b':
            val += '\x08';
            break;
          case '\\':
            val += '\\';
            break;
          case '"':
            val += '"';
            break;
          case '\'':
            val += '\'';
            break;
          case 'x': {
            // At most two digits belong to the escape, so \x41B is "A" followed by "B".
            int v = 0, n = 0;
            while (n < 2 && i < line.size() && isxdigit(uint8_t(line[i]))) {
              char h = line[i++];
              raw += h;
              v = v * 16 + (isdigit(uint8_t(h)) ? h - '0' : (tolower(h) - 'a' + 10));
              ++n;
            }
            if (!n) throw Error(where, "\\x without hex digits");
            val += char(v);
            break;
          }
          default:
            if (e >= '0' && e <= '7') {
              // Takes up to three octal digits and keeps the low 8 bits: \101 is 65, and \0 puts a
              // NUL in the string.
              int v = e - '0', n = 1;
              while (n < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7') {
                raw += line[i];
                v = v * 8 + (line[i++] - '0');
                ++n;
              }
              val += char(v & 0xFF);
            } else {
              throw Error(where, std::string("unknown escape \\") + e);
            }
        }
      }
      t.kind = Tok::String;
      t.text = raw;
      // Escapes are decoded before the conversion, so a lone \x80 passes through it as a 1252
      // byte.
      t.bytes = ToCp1252(val, where);
    } else if (c >= '0' && c <= '9') {
      size_t j = i;
      // Wider than the 32 bits allowed, so the test after each digit sees the excess before v can
      // wrap.
      uint64_t v = 0;
      if (c == '0' && j + 1 < line.size() && (line[j + 1] == 'x' || line[j + 1] == 'X')) {
        j += 2;
        size_t start = j;
        while (j < line.size() && isxdigit(uint8_t(line[j]))) {
          char h = line[j++];
          v = v * 16 + (isdigit(uint8_t(h)) ? h - '0' : (tolower(h) - 'a' + 10));
          if (v > 0xFFFFFFFFull) throw Error(where, "number too large");
        }
        // Refuses "0x" with no digit after it.
        if (j == start) throw Error(where, "bad hex number");
      } else {
        // Decimal even with leading zeros, as dialog coordinates are written.
        while (j < line.size() && isdigit(uint8_t(line[j]))) {
          v = v * 10 + (line[j++] - '0');
          if (v > 0xFFFFFFFFull) throw Error(where, "number too large");
        }
      }
      // L and U may come in any mix, but only L makes the number long.
      while (j < line.size() && (line[j] == 'L' || line[j] == 'l' || line[j] == 'U' || line[j] == 'u')) {
        if (line[j] == 'L' || line[j] == 'l') t.isLong = true;
        ++j;
      }
      // A letter, underscore or dot touching the number is an error, so 12ab is not split into 12
      // and ab, and 1.5 is refused.
      if (j < line.size() && IsIdentChar(line[j])) throw Error(where, "bad number '" + line.substr(i, j - i + 1) + "'");
      t.kind = Tok::Number;
      t.value = uint32_t(v);
      t.text = line.substr(i, j - i);
      i = j;
    } else if (IsIdentStart(c)) {
      size_t j = i;
      while (j < line.size() && IsIdentChar(line[j])) ++j;
      t.kind = Tok::Ident;
      t.text = line.substr(i, j - i);
      i = j;
    } else {
      // Two-character operators replace the single character found first. At the end of the line
      // compare sees one character only and cannot match.
      static const char* const kTwo[] = {"<<", ">>", "&&", "||", "==", "!=", "<=", ">="};
      t.kind = Tok::Punct;
      t.text = std::string(1, c);
      for (const char* two : kTwo)
        if (line.compare(i, 2, two) == 0) t.text = two;
      // Characters such as ";" are refused here, which is also how Define meets C bodies it cannot
      // read.
      if (std::string(",|+-()~*/&^!<>={}%#").find(c) == std::string::npos)
        throw Error(where, std::string("unexpected character '") + c + "'");
      i += t.text.size();
    }
    out.push_back(std::move(t));
  }
  return out;
}

// Comments become blanks; newlines stay, so line numbers hold.
std::string StripComments(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  bool inString = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // Inside a string, comment marks are plain text, so "a//b" survives.
    if (inString) {
      out += c;
      // The character after a backslash is copied unseen, so \" does not end the string. A
      // backslash before a newline is left for Run to join the lines.
      if (c == '"')
        inString = false;
      else if (c == '\\' && i + 1 < s.size() && s[i + 1] != '\n')
        out += s[++i];
      else if (c == '\n')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
      out += c;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      // The loop above stops on the newline, which still has to be written to keep the line count.
      if (i < s.size()) out += '\n';
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      i += 2;
      while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) {
        // Newlines inside a block comment are kept as well, so later lines keep their numbers.
        if (s[i] == '\n') out += '\n';
        ++i;
      }
      ++i;
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// With function set, the name counts as defined for #ifdef, but Emit throws when it would be
// expanded.
struct Macro {
  bool function = false;
  std::vector<Token> body;
};

// Macros and output tokens are shared by the nested Run calls, so a header's definitions reach the
// lines after its #include, and an included script's tokens land at the place of the #include.
class Preprocessor {
 public:
  Preprocessor(const Options& o, std::vector<std::string>& deps) : options_(o), deps_(deps) {
    // Set before the command line's macros, so a -D of the same name replaces it.
    macros_["RC_INVOKED"].body = Tokenize("1", "<built-in>");
    for (const auto& [name, value] : o.defines) macros_[name].body = Tokenize(value, "<command line>");
  }

  void Run(const std::string& text, const std::string& path, bool headerOnly, int depth) {
    // The top file is at depth 0. The limit stops a file that includes itself without a guard.
    if (depth > 32) throw Error(path, "#include nested too deeply");
    // Done on the whole text, since a block comment may span lines that are split apart below.
    std::string src = StripComments(text);
    // One entry for each open #if of this file. An entry's active already includes the enclosing
    // state, so looking at the innermost one is enough.
    struct Cond {
      bool active;  // this branch is taken
      bool taken;   // some branch of the group was taken
      // Keeps #elif and #else of a group inside skipped code from turning it on.
      bool parentActive;
      bool sawElse;
    };
    std::vector<Cond> conds;
    auto active = [&] { return conds.empty() || conds.back().active; };
    size_t pos = 0;
    int lineNo = 0;
    // pos becomes size + 1 after the last line, so a last line without a newline is still read. A
    // final newline gives one more, empty line, which is skipped.
    while (pos <= src.size()) {
      // One logical line: a backslash before the newline joins the next.
      std::string line;
      // Errors in a joined line name the line where it began.
      int firstLine = lineNo + 1;
      for (;;) {
        size_t nl = src.find('\n', pos);
        std::string part = src.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        ++lineNo;
        pos = nl == std::string::npos ? src.size() + 1 : nl + 1;
        // Removed before the backslash test, so joining works with CRLF line ends too.
        if (!part.empty() && part.back() == '\r') part.pop_back();
        // On the last line there is nothing to join, so the backslash stays.
        if (!part.empty() && part.back() == '\\' && pos <= src.size()) {
          part.pop_back();
          line += part;
          continue;
        }
        line += part;
        break;
      }
      std::string where = path + "(" + std::to_string(firstLine) + ")";
      size_t first = line.find_first_not_of(" \t");
      if (first == std::string::npos) continue;
      if (line[first] != '#') {
        if (active() && !headerOnly) {
          // Each token starts with no macro under expansion. Skipped lines are never tokenized, so
          // they may hold text Tokenize would refuse.
          for (Token& t : Tokenize(line, where)) Emit(std::move(t), out_, {});
        }
        continue;
      }
      std::string rest = line.substr(first + 1);
      size_t a = rest.find_first_not_of(" \t");
      std::string directive;
      // When nothing follows the "#", a is npos and the loop below does not run.
      size_t b = a;
      while (b < rest.size() && IsIdentStart(rest[b])) ++b;
      if (a != std::string::npos) directive = rest.substr(a, b - a);
      std::string args = b < rest.size() ? rest.substr(b) : std::string();
      // Conditionals are handled before the test for skipped code, because nested groups must be
      // counted there too for each #endif to match its own #if.
      if (directive == "ifdef" || directive == "ifndef") {
        bool on = false;
        if (active()) {
          auto toks = Tokenize(args, where);
          if (toks.size() != 1 || toks[0].kind != Tok::Ident) throw Error(where, "#" + directive + " needs a name");
          on = macros_.count(toks[0].text) > 0 || BuiltinSymbol(toks[0].text).has_value();
          if (directive == "ifndef") on = !on;
        }
        conds.push_back({active() && on, on, active(), false});
      } else if (directive == "if") {
        // The expression is evaluated only in active code, so a malformed one in a skipped part
        // does no harm.
        bool on = active() && Evaluate(args, where) != 0;
        conds.push_back({on, on, active(), false});
      } else if (directive == "elif") {
        if (conds.empty() || conds.back().sawElse) throw Error(where, "#elif without #if");
        Cond& c = conds.back();
        // Once a branch was taken, later #elif expressions are not evaluated.
        bool on = c.parentActive && !c.taken && Evaluate(args, where) != 0;
        c.active = on;
        c.taken = c.taken || on;
      } else if (directive == "else") {
        if (conds.empty() || conds.back().sawElse) throw Error(where, "#else without #if");
        Cond& c = conds.back();
        c.active = c.parentActive && !c.taken;
        // Set even when this branch is skipped; with sawElse, a second #else or a later #elif is
        // an error.
        c.taken = true;
        c.sawElse = true;
      } else if (directive == "endif") {
        if (conds.empty()) throw Error(where, "#endif without #if");
        conds.pop_back();
      } else if (!active()) {
        // From here on directives take effect, or fail as unknown, only in active code.
        continue;
      } else if (directive == "define") {
        Define(args, where);
      } else if (directive == "undef") {
        auto toks = Tokenize(args, where);
        if (toks.size() != 1 || toks[0].kind != Tok::Ident) throw Error(where, "#undef needs a name");
        macros_.erase(toks[0].text);
      } else if (directive == "include") {
        Include(args, path, where, depth);
      } else if (directive == "error") {
        throw Error(where, "#error" + args);
      } else if (directive == "pragma" || directive == "line") {
      } else {
        throw Error(where, "unknown directive #" + directive);
      }
    }
    // conds belongs to this call, so a group must close in the file that opened it.
    if (!conds.empty()) throw Error(path, "#if without #endif");
  }

  // Moves the tokens out, so call it once, after the outermost Run.
  std::vector<Token> Take() { return std::move(out_); }

 private:
  void Define(const std::string& args, const std::string& where) {
    size_t a = args.find_first_not_of(" \t");
    if (a == std::string::npos || !IsIdentStart(args[a])) throw Error(where, "#define needs a name");
    size_t b = a;
    while (b < args.size() && (IsIdentStart(args[b]) || isdigit(uint8_t(args[b])))) ++b;
    std::string name = args.substr(a, b - a);
    Macro m;
    // The parenthesis must touch the name: "#define F(x)" is function-like, but "#define F (x)" is
    // a plain macro with the body (x).
    if (b < args.size() && args[b] == '(') {
      // Function-like macros are kept only so that #ifdef sees them.
      m.function = true;
    } else {
      try {
        // The body is stored unexpanded; names in it take the meaning they have where the macro is
        // used.
        m.body = Tokenize(args.substr(b), where);
      } catch (const Error&) {
        // A body this compiler cannot read (C code in a header) fails only if used.
        m.function = true;
      }
    }
    // A new definition silently replaces the old one.
    macros_[name] = std::move(m);
  }

  void Include(const std::string& args, const std::string& path, const std::string& where, int depth) {
    size_t a = args.find_first_not_of(" \t");
    if (a == std::string::npos) throw Error(where, "#include needs a file");
    char open = args[a];
    char close = open == '<' ? '>' : '"';
    if (open != '<' && open != '"') throw Error(where, "#include needs \"file\" or <file>");
    size_t e = args.find(close, a + 1);
    if (e == std::string::npos) throw Error(where, "#include file name not closed");
    std::string name = args.substr(a + 1, e - a - 1);
    // Scripts may write paths with backslashes; the lookup uses forward slashes.
    for (char& c : name)
      if (c == '\\') c = '/';
    std::vector<std::string> dirs;
    // A quoted name is looked for beside the including file first; a name in <> only in the -I
    // directories, in their given order.
    if (open == '"') dirs.push_back(DirOf(path));
    for (const auto& d : options_.includeDirs) dirs.push_back(d);
    std::string found;
    for (const auto& d : dirs) {
      // An absolute name is tried as it stands, without the directory.
      std::string p = name.size() && name[0] == '/' ? name : d + "/" + name;
      if (Exists(p)) {
        found = p;
        break;
      }
    }
    if (found.empty()) {
      // The Windows headers' names are built in; a project header must be there.
      for (const char* sys : kSystemHeaders)
        if (Lower(name) == sys) return;
      throw Error(where, "cannot find include file \"" + name + "\"");
    }
    // Even when a file of that name was found, a built-in header is neither read nor listed as a
    // dependency.
    for (const char* sys : kSystemHeaders)
      if (Lower(name) == sys) return;
    std::string text;
    if (!ReadFile(found, text)) throw Error(where, "cannot read \"" + found + "\"");
    // Added at each inclusion, so a file included twice is listed twice.
    deps_.push_back(found);
    // A name without a dot gives an empty extension, and the file is then read as script.
    std::string ext =
        Lower(found.substr(found.find_last_of('.') == std::string::npos ? found.size() : found.find_last_of('.')));
    bool headerOnly = ext == ".h" || ext == ".c" || ext == ".hpp" || ext == ".hh";
    Run(text, found, headerOnly, depth + 1);
  }

  // Appends t to out, replacing a macro by its expansion.
  void Emit(Token t, std::vector<Token>& out, std::set<std::string> active) {
    if (t.kind == Tok::Ident) {
      auto it = macros_.find(t.text);
      if (it != macros_.end() && !active.count(t.text)) {
        if (it->second.function) throw Error(t.where, "macro " + t.text + " cannot be used here");
        active.insert(t.text);
        for (Token b : it->second.body) {
          // Expanded tokens take the place of use, so errors point at the script line and not at
          // the #define.
          b.where = t.where;
          Emit(std::move(b), out, active);
        }
        return;
      }
    }
    out.push_back(std::move(t));
  }

  // Works in two passes: the first resolves "defined" and expands macros into toks, the second
  // parses and computes by operator precedence.
  long long Evaluate(const std::string& text, const std::string& where) {
    std::vector<Token> raw = Tokenize(text, where), toks;
    for (size_t i = 0; i < raw.size(); ++i) {
      // Must come before expansion: with X defined as 5, "defined X" would otherwise turn into
      // "defined 5".
      if (raw[i].kind == Tok::Ident && raw[i].text == "defined") {
        size_t j = i + 1;
        bool paren = j < raw.size() && raw[j].text == "(";
        if (paren) ++j;
        if (j >= raw.size() || raw[j].kind != Tok::Ident) throw Error(where, "defined needs a name");
        Token n;
        n.kind = Tok::Number;
        n.value = (macros_.count(raw[j].text) || BuiltinSymbol(raw[j].text)) ? 1 : 0;
        n.where = where;
        if (paren && (j + 1 >= raw.size() || raw[j + 1].text != ")")) throw Error(where, "defined( without )");
        // Leaves i on the last token used; the loop's own step moves past it.
        i = paren ? j + 1 : j;
        toks.push_back(n);
        continue;
      }
      Emit(raw[i], toks, {});
    }
    size_t p = 0;
    // Declared ahead of its body because prim calls it for parentheses and unary operands, while
    // it calls prim. Both advance the shared position p.
    std::function<long long(int)> expr;
    auto prim = [&]() -> long long {
      if (p >= toks.size()) throw Error(where, "#if expression ends early");
      const Token& t = toks[p++];
      // Values widen to a signed 64-bit number, so -1 < 0 holds.
      if (t.kind == Tok::Number) return t.value;
      if (t.kind == Tok::Ident) {
        // A name that is neither a macro nor built in counts as 0, as in C.
        if (auto b = BuiltinSymbol(t.text)) return *b;
        return 0;
      }
      if (t.text == "(") {
        long long v = expr(0);
        if (p >= toks.size() || toks[p].text != ")") throw Error(where, "missing )");
        ++p;
        return v;
      }
      // 11 lies above every binary level, so a unary operator takes just its operand: -2 + 3 is 1,
      // not -5.
      if (t.text == "-") return -expr(11);
      if (t.text == "+") return expr(11);
      if (t.text == "~") return ~expr(11);
      if (t.text == "!") return !expr(11);
      throw Error(where, "bad #if expression near '" + t.text + "'");
    };
    static const std::map<std::string, int> kPrec = {{"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4},  {"&", 5},  {"==", 6},
                                                     {"!=", 6}, {"<", 7},  {">", 7}, {"<=", 7}, {">=", 7}, {"<<", 8},
                                                     {">>", 8}, {"+", 9},  {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10}};
    // Takes operators of at least minPrec and leaves weaker ones to the caller. In 2 + 3 * 4 the
    // right side is parsed from level 10, takes 3 * 4 and gives 14.
    expr = [&](int minPrec) -> long long {
      long long lhs = prim();
      while (p < toks.size() && toks[p].kind == Tok::Punct) {
        auto it = kPrec.find(toks[p].text);
        if (it == kPrec.end() || it->second <= minPrec - 1 || it->second < minPrec) break;
        std::string op = toks[p++].text;
        // One level higher makes equal operators group to the left: 10 - 4 - 3 is 3, not 9.
        long long rhs = expr(it->second + 1);
        // Comparisons and logical operators yield 0 or 1. Shift counts are masked to 0..63, so a
        // shift by 65 moves one bit.
        if (op == "||")
          lhs = lhs || rhs;
        else if (op == "&&")
          lhs = lhs && rhs;
        else if (op == "|")
          lhs |= rhs;
        else if (op == "^")
          lhs ^= rhs;
        else if (op == "&")
          lhs &= rhs;
        else if (op == "==")
          lhs = lhs == rhs;
        else if (op == "!=")
          lhs = lhs != rhs;
        else if (op == "<")
          lhs = lhs < rhs;
        else if (op == ">")
          lhs = lhs > rhs;
        else if (op == "<=")
          lhs = lhs <= rhs;
        else if (op == ">=")
          lhs = lhs >= rhs;
        else if (op == "<<")
          lhs <<= (rhs & 63);
        else if (op == ">>")
          lhs >>= (rhs & 63);
        else if (op == "+")
          lhs += rhs;
        else if (op == "-")
          lhs -= rhs;
        else if (op == "*")
          lhs *= rhs;
        else if (rhs == 0)
          throw Error(where, "division by zero");
        else if (op == "/")
          lhs /= rhs;
        else
          lhs %= rhs;
      }
      return lhs;
    };
    long long v = expr(1);
    // Tokens left over, as in "#if 1 2", mean that the parse stopped early.
    if (p != toks.size()) throw Error(where, "junk after #if expression");
    return v;
  }

  // This and deps_ refer to the caller's objects, which must outlive the preprocessor.
  const Options& options_;
  std::vector<std::string>& deps_;
  std::map<std::string, Macro> macros_;
  std::vector<Token> out_;
};

}  // namespace

std::vector<Token> Preprocess(const std::string& text, const std::string& path, const Options& options,
                              std::vector<std::string>& dependencies) {
  Preprocessor pp(options, dependencies);
  // The top file always yields tokens, whatever its extension, and is not itself added to
  // dependencies here. Any error leaves as an exception, possibly with dependencies partly filled.
  pp.Run(text, path, false, 0);
  return pp.Take();
}

}  // namespace rc
