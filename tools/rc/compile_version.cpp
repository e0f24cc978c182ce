// Version information: the fixed VS_FIXEDFILEINFO and the BLOCK/VALUE tree.
#include "compiler.h"

namespace rc {
namespace {

// Blocks are {WORD size, WORD value size, key, value, children}, the key NUL
// terminated and the value and each child starting on a 4-byte boundary of
// the resource.
void Align4(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}
// Opens a block with a zero size that EndBlock fills in, since the length is known only after the
// children. Padding comes before start is taken, so it counts towards the parent and not this
// block.
void BeginBlock(Bytes& b, size_t& start, const Bytes& key, uint16_t valueSize) {
  Align4(b);
  start = b.size();
  PutWord(b, 0);
  PutWord(b, valueSize);
  PutString(b, key);
  Align4(b);
}
// Patches the size over BeginBlock's placeholder, low byte first. It covers everything from the
// header to the last child.
void EndBlock(Bytes& b, size_t start) {
  size_t n = b.size() - start;
  b[start] = uint8_t(n);
  b[start + 1] = uint8_t(n >> 8);
}

}  // namespace

Bytes Compiler::VersionInfo() {
  // Thirteen DWORDs make the 52 bytes given as the root's value size below; fields no statement
  // sets stay 0.
  uint32_t fixed[13] = {0xFEEF04BD, 0x00010000};
  // Reads up to four comma-separated parts and leaves absent ones 0. FILEVERSION 3,10 stores
  // 0x0003000A in fixed[2] and 0 in fixed[3].
  auto versions = [&](int at, const char* what) {
    uint32_t v[4] = {};
    for (int i = 0; i < 4; ++i) {
      v[i] = Word16(what);
      if (i < 3 && !Accept(",")) break;
    }
    fixed[at] = (v[0] << 16) | v[1];
    fixed[at + 1] = (v[2] << 16) | v[3];
  };
  // Statements may come in any order, and a repeated one overwrites the earlier value.
  while (!AtBegin()) {
    const Token& t = Peek();
    if (Is(t, "FILEVERSION"))
      Next(), versions(2, "a version number");
    else if (Is(t, "PRODUCTVERSION"))
      Next(), versions(4, "a version number");
    else if (Is(t, "FILEFLAGSMASK"))
      Next(), fixed[6] = Expr();
    else if (Is(t, "FILEFLAGS"))
      Next(), fixed[7] = Expr();
    else if (Is(t, "FILEOS"))
      Next(), fixed[8] = Expr();
    else if (Is(t, "FILETYPE"))
      Next(), fixed[9] = Expr();
    else if (Is(t, "FILESUBTYPE"))
      Next(), fixed[10] = Expr();
    else
      Fail("expected a VERSIONINFO statement or BEGIN");
  }
  Bytes b;
  size_t root;
  BeginBlock(b, root, Text("VS_VERSION_INFO"), 52);
  for (uint32_t v : fixed) PutDword(b, v);
  VersionBlocks(b, 0);
  EndBlock(b, root);
  return b;
}

void Compiler::VersionBlocks(Bytes& b, int depth) {
  Begin();
  while (!AcceptEnd()) {
    size_t start;
    if (Is(Peek(), "BLOCK")) {
      Next();
      if (Peek().kind != Tok::String) Fail("expected the block's name");
      Bytes key = Next().bytes;
      // The root's children are at depth 0, so five nested BLOCKs pass and a sixth fails. This
      // bounds the recursion.
      if (depth > 4) Fail("VERSIONINFO blocks nested too deeply");
      BeginBlock(b, start, key, 0);
      VersionBlocks(b, depth + 1);
      EndBlock(b, start);
    } else if (Is(Peek(), "VALUE")) {
      Next();
      if (Peek().kind != Tok::String) Fail("expected the value's name");
      Bytes key = Next().bytes;
      // Collected apart from b, because BeginBlock must write the value's size ahead of its bytes.
      // Strings and numbers may be mixed in one value.
      Bytes value;
      bool text = false;
      while (Accept(",")) {
        if (Peek().kind == Tok::String) {
          const Bytes& s = Next().bytes;
          value.insert(value.end(), s.begin(), s.end());
          text = true;
        } else {
          uint32_t v = Expr();
          if (sawLong_)
            PutDword(value, v);
          else
            PutWord(value, v);
        }
      }
      // A text value is read as a C string: it always ends in a NUL.
      if (text && (value.empty() || value.back() != 0)) value.push_back(0);
      // The header's value size is a WORD, so a longer value could not be described.
      if (value.size() > 0xFFFF) Fail("VERSIONINFO value too long");
      BeginBlock(b, start, key, uint16_t(value.size()));
      b.insert(b.end(), value.begin(), value.end());
      EndBlock(b, start);
    } else {
      Fail("expected BLOCK or VALUE");
    }
  }
}

}  // namespace rc
