// Atom tables: the task's local table and the global one.
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/handles.h"
#include "kernel/codepage.h"
#include "kernel/memory.h"
#include "win/kernel.h"

namespace platform::kernel {
namespace {

constexpr size_t kMaxName = 255;

// name keeps the spelling of the first Add, and refs counts the Adds that Delete has not yet
// undone.
struct Atom {
  std::string name;
  unsigned refs = 1;
};

// Keeps two structures in step: atoms_ maps an atom to its entry, index_ maps the upper-cased name
// back to the atom. An entry must enter and leave both together, or Find would return an atom that
// Name does not know.
class AtomTable {
 public:
  ATOM Add(LPCSTR name) {
    ATOM a;
    std::string key;
    switch (Parse(name, &a, &key)) {
      case Kind::kInvalid:
        return 0;
      case Kind::kInteger:
        return a;
      case Kind::kString:
        break;
    }
    auto it = index_.find(key);
    if (it != index_.end()) {
      // Names match without regard to case: adding "Foo" and then "FOO" returns one atom with refs
      // at 2, and Name still gives "Foo".
      ++atoms_.Lookup(it->second)->refs;
      return it->second;
    }
    ATOM atom = atoms_.Insert(std::make_unique<Atom>(Atom{name, 1}));
    // A zero from Insert means no entry was stored, so the name must not be indexed.
    if (atom) index_[key] = atom;
    return atom;
  }

  ATOM Find(LPCSTR name) const {
    ATOM a;
    std::string key;
    switch (Parse(name, &a, &key)) {
      case Kind::kInvalid:
        return 0;
      case Kind::kInteger:
        return a;
      case Kind::kString:
        break;
    }
    auto it = index_.find(key);
    return it == index_.end() ? 0 : it->second;
  }

  // Returns 0 on success and the atom itself when it is unknown.
  ATOM Delete(ATOM atom) {
    if (atom < MAXINTATOM) return 0;  // integer atoms are never stored
    Atom* a = atoms_.Lookup(atom);
    if (!a) return atom;
    if (--a->refs == 0) {
      // a points into the table, so its name has to be read before Erase.
      index_.erase(Key(a->name));
      atoms_.Erase(atom);
    }
    return 0;
  }

  // Returns the length copied, without the terminator: "Hello" with cb 4 stores "Hel" and returns
  // 3.
  UINT Name(ATOM atom, LPSTR buf, int cb) const {
    if (!buf || cb <= 0) return 0;
    std::string text;
    if (atom == 0) {
      buf[0] = 0;
      return 0;
    }
    if (atom < MAXINTATOM) {
      text = "#" + std::to_string(atom);
    } else if (const Atom* a = atoms_.Lookup(atom)) {
      text = a->name;
    } else {
      buf[0] = 0;
      return 0;
    }
    size_t n = std::min(text.size(), size_t(cb - 1));
    std::memcpy(buf, text.data(), n);
    buf[n] = 0;
    return UINT(n);
  }

 private:
  enum class Kind { kInvalid, kInteger, kString };

  static std::string Key(const std::string& name) {
    std::string k(name);
    for (char& c : k) c = char(cp::Upper(uint8_t(c)));
    return k;
  }

  // "#123" and MAKEINTATOM(123) are integer atoms; "#" with anything but digits
  // is an ordinary name.
  static Kind Parse(LPCSTR name, ATOM* integer, std::string* key) {
    // Must come before strlen, since such a pointer holds a number and no readable address. Null
    // lands here too, as integer 0, and is invalid.
    if (IS_INTRESOURCE(name)) {
      *integer = ATOM(uintptr_t(name));
      return *integer && *integer < MAXINTATOM ? Kind::kInteger : Kind::kInvalid;
    }
    size_t len = std::strlen(name);
    if (len == 0 || len > kMaxName) return Kind::kInvalid;
    if (name[0] == '#' && len > 1 && std::strspn(name + 1, "0123456789") == len - 1) {
      // More than five digits count as out of range without being converted. An out-of-range
      // number is invalid; it does not fall back to an ordinary name.
      unsigned long v = len - 1 > 5 ? 0x10000 : std::strtoul(name + 1, nullptr, 10);
      if (v == 0 || v >= MAXINTATOM) return Kind::kInvalid;
      *integer = ATOM(v);
      return Kind::kInteger;
    }
    *key = Key(name);
    return Kind::kString;
  }

  // Stored atoms start at MAXINTATOM, so their values cannot meet integer atoms; Delete and Name
  // rely on this split.
  HandleTable<Atom> atoms_{MAXINTATOM, 0xFFFF};
  std::unordered_map<std::string, ATOM> index_;
};

AtomTable& Local() {
  static AtomTable t;
  return t;
}
AtomTable& Global() {
  static AtomTable t;
  return t;
}

}  // namespace
}  // namespace platform::kernel

using platform::kernel::Global;
using platform::kernel::Local;

extern "C" {

// The count does not size anything, as the table grows on demand; zero or less just reports
// failure.
WINAPI_EXPORT BOOL InitAtomTable(int cTableEntries) {
  KERNEL_LOCK;
  return cTableEntries > 0;
}
WINAPI_EXPORT ATOM AddAtom(LPCSTR lpszName) {
  KERNEL_LOCK;
  return lpszName ? Local().Add(lpszName) : 0;
}
WINAPI_EXPORT ATOM FindAtom(LPCSTR lpszName) {
  KERNEL_LOCK;
  return lpszName ? Local().Find(lpszName) : 0;
}
WINAPI_EXPORT ATOM DeleteAtom(ATOM atm) {
  KERNEL_LOCK;
  return Local().Delete(atm);
}
WINAPI_EXPORT UINT GetAtomName(ATOM atm, LPSTR lpszBuffer, int cbBuffer) {
  KERNEL_LOCK;
  return Local().Name(atm, lpszBuffer, cbBuffer);
}
WINAPI_EXPORT ATOM GlobalAddAtom(LPCSTR lpszName) {
  KERNEL_LOCK;
  return lpszName ? Global().Add(lpszName) : 0;
}
WINAPI_EXPORT ATOM GlobalFindAtom(LPCSTR lpszName) {
  KERNEL_LOCK;
  return lpszName ? Global().Find(lpszName) : 0;
}
WINAPI_EXPORT ATOM GlobalDeleteAtom(ATOM atm) {
  KERNEL_LOCK;
  return Global().Delete(atm);
}
WINAPI_EXPORT UINT GlobalGetAtomName(ATOM atom, LPSTR lpszBuffer, int cbBuffer) {
  KERNEL_LOCK;
  return Global().Name(atom, lpszBuffer, cbBuffer);
}

}  // extern "C"
