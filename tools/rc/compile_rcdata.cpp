// RCDATA and blocks of a type of the program's own.
#include "compiler.h"

namespace rc {

// RCDATA and custom blocks: numbers (a WORD, a DWORD when written with L) and
// strings (their characters, no NUL), with optional commas between.
Bytes Compiler::Data() {
  Begin();
  Bytes b;
  while (!AcceptEnd()) {
    if (Peek().kind == Tok::String) {
      const Bytes& s = Next().bytes;
      b.insert(b.end(), s.begin(), s.end());
    } else {
      uint32_t v = Expr();
      if (sawLong_)
        PutDword(b, v);
      else
        PutWord(b, v);
    }
    Accept(",");
  }
  return b;
}

}  // namespace rc
