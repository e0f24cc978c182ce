// String tables: every STRINGTABLE of a script gathered, then written as
// blocks of sixteen counted strings, block n + 1 holding ids 16n to 16n + 15.
#include <algorithm>

#include "compiler.h"

namespace rc {

// The first STRINGTABLE's memory flags serve every block; later tables parse theirs only to get
// past them.
void Compiler::StringTable() {
  uint16_t flags = MemoryOptions(kMoveable | kPure | kDiscardable);
  if (!stringFlagsSet_) {
    stringFlags_ = flags;
    stringFlagsSet_ = true;
  }
  Begin();
  while (!AcceptEnd()) {
    // Taken before the id is read, so errors and the finished block name the entry's own place.
    std::string where = Peek().where;
    uint16_t id = Word16("a string id");
    Accept(",");
    if (Peek().kind != Tok::String) Fail("expected the string's text");
    Bytes s = Next().bytes;
    // The length is stored in one byte.
    if (s.size() > 255) throw Error(where, "string " + std::to_string(id) + " is longer than 255 characters");
    if (strings_.count(id)) throw Error(where, "string " + std::to_string(id) + " defined twice");
    strings_[id] = {std::move(s), where};
  }
}

void Compiler::FinishStrings() {
  std::map<uint16_t, std::vector<const std::pair<Bytes, std::string>*>> blocks;
  for (const auto& [id, s] : strings_) {
    // Id 37 goes to block (37 >> 4) + 1 = 3, slot 37 & 15 = 5.
    auto& slots = blocks[uint16_t((id >> 4) + 1)];
    slots.resize(16, nullptr);
    slots[id & 15] = &s;
  }
  for (const auto& [block, slots] : blocks) {
    Bytes b;
    // An unused slot is still written, as a zero count, because a string's position gives its id.
    for (const auto* s : slots) {
      PutByte(b, s ? s->first.size() : 0);
      if (s) b.insert(b.end(), s->first.begin(), s->first.end());
    }
    Id name;
    name.number = block;
    // Some string created this block, so a non-null slot is always found.
    const auto* first = *std::find_if(slots.begin(), slots.end(), [](auto* p) { return p != nullptr; });
    Add(RT_STRING, name, stringFlags_, std::move(b), first->second);
  }
}

}  // namespace rc
