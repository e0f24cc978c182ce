// Accelerator tables: keys by character, control letter or virtual key.
#include "compiler.h"

namespace rc {
namespace {

// Accelerator flags.
constexpr uint8_t FVIRTKEY = 0x01, FNOINVERT = 0x02, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10, kAccelLast = 0x80;

}  // namespace

// Encodes each accelerator as five bytes: a flags byte, the key word and the command word. Options
// may follow the command in any order, so the key is settled only after they are read. The table
// carries no count; the end is marked by a bit in the last entry's flags.
Bytes Compiler::Accelerators() {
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
        // Maps '@' to '_' onto 0 to 31, so "^a" becomes 'A' - '@' = 1.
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
      if (Is(t, "VIRTKEY"))
        flags |= FVIRTKEY;
      else if (Is(t, "ASCII"))
        ascii = true;
      else if (Is(t, "NOINVERT"))
        flags |= FNOINVERT;
      else if (Is(t, "SHIFT"))
        flags |= FSHIFT;
      else if (Is(t, "CONTROL"))
        flags |= FCONTROL;
      else if (Is(t, "ALT"))
        flags |= FALT;
      else
        Fail("unknown accelerator option");
      Next();
    }
    if (ascii && (flags & FVIRTKEY)) throw Error(where, "an accelerator is ASCII or VIRTKEY, not both");
    if ((flags & FVIRTKEY) && isText) {
      if (text[0] == '^') throw Error(where, "a ^ key cannot be a VIRTKEY");
      // Virtual key codes of letters equal their capitals, so "a" is stored as 0x41.
      key = uint8_t(toupper(text[0]));
    }
    lastFlags = b.size();
    any = true;
    PutByte(b, flags);
    PutWord(b, key);
    PutWord(b, cmd);
  }
  if (!any) FailStatement("an accelerator table needs at least one entry");
  // lastFlags is the offset of the last entry's first byte, 5 in a table of two. The check above
  // keeps this from indexing an empty buffer.
  b[lastFlags] |= kAccelLast;
  return b;
}

}  // namespace rc
