// Resources compiled into a module: found by type and name, loaded into a
// writable block (callers patch templates in place), counted, freed.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/handles.h"
#include "dos/files.h"
#include "module/module_internal.h"
#include "module/resource_memory.h"

namespace platform::module {
namespace {

// Serves the resource calls from the tables compiled into modules. FindResource puts a small
// record in a handle table and its handle in the module's rsrcByIndex. LoadResource copies the
// entry into a global block, notes the block in Blocks and counts further loads of it.
// FreeResource goes from block to record through that map and drops the block at the last load.
// ReleaseModuleResources clears a module's handles, blocks and map entries together. LoadString
// reads the table directly and makes no handle.
struct ResInfo {
  HINSTANCE module = 0;
  WORD index = 0;
  HGLOBAL loaded = 0;  // the block while loaded
  int loads = 0;
};

HandleTable<ResInfo>& Rsrcs() {
  static HandleTable<ResInfo> t{1, 0xFFFF};
  return t;
}

// The resource each loaded block holds.
std::unordered_map<HGLOBAL, HRSRC>& Blocks() {
  static std::unordered_map<HGLOBAL, HRSRC> m;
  return m;
}

// A type or name given as MAKEINTRESOURCE(n), "#n" or a string.
struct Key {
  bool isId = false;
  WORD id = 0;
  std::string name;
};

// False for a null pointer, an integer id of 0, an empty string or a malformed number. "#12" gives
// id 12, while "#", "#12x" and "#70000" fail, the last because ids are 16 bits wide.
bool ParseKey(LPCSTR p, Key& k) {
  if (!p) return false;
  if (IS_INTRESOURCE(p)) {
    k.isId = true;
    k.id = LOWORD(p);
    return k.id != 0;
  }
  if (p[0] == '#') {
    char* end = nullptr;
    unsigned long v = std::strtoul(p + 1, &end, 10);
    if (end == p + 1 || *end || v > 0xFFFF) return false;
    k.isId = true;
    k.id = WORD(v);
    return true;
  }
  if (!*p) return false;
  k.name = p;
  return true;
}

// An entry is either numbered or named, and its name pointer decides which. So id 5 does not match
// an entry named "5", nor a named one whose id field happens to hold 5.
bool Matches(const Key& k, WORD id, LPCSTR name) {
  if (k.isId) return !name && id == k.id;
  return name && EqualNoCase(name, k.name);
}

const RESOURCEENTRY* Entry(const ResInfo& r) {
  Module* m = Find(r.module);
  if (!m || !m->desc || !m->desc->lpResources) return nullptr;
  const RESOURCETABLE* t = m->desc->lpResources;
  if (r.index >= t->cEntries) return nullptr;
  return &t->lpEntries[r.index];
}

}  // namespace

void ReleaseModuleResources(Module& m) {
  for (auto& [index, h] : m.rsrcByIndex) {
    std::unique_ptr<ResInfo> r = Rsrcs().Remove(h);
    // A block still loaded is freed whatever its load count. It leaves Blocks first, so a later
    // FreeResource on the same handle finds no record.
    if (r && r->loaded) {
      Blocks().erase(r->loaded);
      ResourceMemoryFree(r->loaded);
    }
  }
  m.rsrcByIndex.clear();
}

}  // namespace platform::module

using namespace platform::module;

namespace {

ResInfo* InfoOf(HINSTANCE hInstance, HRSRC hRsrc) {
  ResInfo* r = Rsrcs().Lookup(hRsrc);
  if (!r || r->module != hInstance || !Find(hInstance)) return nullptr;
  return r;
}

// The loaded resource behind a block.
ResInfo* InfoOfBlock(HGLOBAL h) {
  auto it = Blocks().find(h);
  return it == Blocks().end() ? nullptr : Rsrcs().Lookup(it->second);
}

}  // namespace

extern "C" {

WINAPI_EXPORT HRSRC WINAPI FindResource(HINSTANCE hInstance, LPCSTR lpszName, LPCSTR lpszType) {
  Module* m = Find(hInstance);
  Key name, type;
  if (!m || !ParseKey(lpszName, name) || !ParseKey(lpszType, type)) return 0;
  const RESOURCETABLE* t = m->desc ? m->desc->lpResources : nullptr;
  if (!t) return 0;
  for (WORD i = 0; i < t->cEntries; ++i) {
    const RESOURCEENTRY& e = t->lpEntries[i];
    if (!Matches(type, e.wTypeId, e.lpszType) || !Matches(name, e.wNameId, e.lpszName)) continue;
    auto it = m->rsrcByIndex.find(i);
    // Load counts live in the record, so a second search must hand out the first handle; a new
    // record would get a block and a count of its own.
    if (it != m->rsrcByIndex.end()) return it->second;
    auto info = std::make_unique<ResInfo>();
    info->module = hInstance;
    info->index = i;
    HRSRC h = Rsrcs().Insert(std::move(info));
    if (h) m->rsrcByIndex.emplace(i, h);
    return h;
  }
  return 0;
}

WINAPI_EXPORT HGLOBAL WINAPI LoadResource(HINSTANCE hInstance, HRSRC hRsrc) {
  ResInfo* r = InfoOf(hInstance, hRsrc);
  const RESOURCEENTRY* e = r ? Entry(*r) : nullptr;
  if (!e) return 0;
  // Later loads share the block, so changes one caller made in it are seen by the next.
  if (r->loaded) {
    ++r->loads;
    return r->loaded;
  }
  HGLOBAL h = ResourceMemoryAlloc(e->lpData, e->cbData);
  if (!h) return 0;
  r->loaded = h;
  r->loads = 1;
  Blocks()[h] = hRsrc;
  return h;
}

// A loaded resource is a global block: these are GlobalLock and GlobalUnlock.
WINAPI_EXPORT void FAR* WINAPI LockResource(HGLOBAL hResData) {
  return hResData ? ResourceMemoryLock(hResData) : nullptr;
}

WINAPI_EXPORT BOOL WINAPI UnlockResource(HGLOBAL hResData) { return hResData ? ResourceMemoryUnlock(hResData) : FALSE; }

// FALSE when freed (or still in use by another load), TRUE for a bad handle.
WINAPI_EXPORT BOOL WINAPI FreeResource(HGLOBAL hResData) {
  ResInfo* r = InfoOfBlock(hResData);
  if (!r) return TRUE;
  // Two loads need two frees: the first brings the count from 2 to 1 and keeps the block.
  if (--r->loads <= 0) {
    Blocks().erase(r->loaded);
    ResourceMemoryFree(r->loaded);
    r->loaded = 0;
    r->loads = 0;
  }
  return FALSE;
}

WINAPI_EXPORT DWORD WINAPI SizeofResource(HINSTANCE hInstance, HRSRC hRsrc) {
  ResInfo* r = InfoOf(hInstance, hRsrc);
  const RESOURCEENTRY* e = r ? Entry(*r) : nullptr;
  return e ? e->cbData : 0;
}

WINAPI_EXPORT int WINAPI AccessResource(HINSTANCE hInstance, HRSRC hRsrc) {
  ResInfo* r = InfoOf(hInstance, hRsrc);
  const RESOURCEENTRY* e = r ? Entry(*r) : nullptr;
  if (!e) return HFILE_ERROR;
  return platform::dos::OpenMemoryFile(e->lpData, e->cbData, "resource");
}

WINAPI_EXPORT int WINAPI LoadString(HINSTANCE hInstance, UINT idResource, LPSTR lpszBuffer, int cbBuffer) {
  if (!lpszBuffer || cbBuffer <= 0) return 0;
  lpszBuffer[0] = 0;
  Module* m = Find(hInstance);
  const RESOURCETABLE* t = m && m->desc ? m->desc->lpResources : nullptr;
  if (!t) return 0;
  // Strings sit sixteen to a block, and blocks are numbered from 1: id 1000 gives block 63 and,
  // from its low four bits, string 8 in it.
  const WORD block = WORD((idResource >> 4) + 1);
  for (WORD i = 0; i < t->cEntries; ++i) {
    const RESOURCEENTRY& e = t->lpEntries[i];
    if (e.lpszType || e.wTypeId != 6 || e.lpszName || e.wNameId != block) continue;
    // Walk the block's length-prefixed strings to the one wanted; a block cut
    // short ends the walk.
    size_t pos = 0;
    for (unsigned k = 0; k < (idResource & 15u); ++k) {
      if (pos >= e.cbData) return 0;
      pos += 1 + e.lpData[pos];
    }
    if (pos >= e.cbData) return 0;
    size_t len = e.lpData[pos];
    // A length running past the block is cut to the bytes there: at pos 10 of 15 bytes, a length
    // of 9 becomes 4.
    if (pos + 1 + len > e.cbData) len = e.cbData - pos - 1;
    size_t n = std::min(len, size_t(cbBuffer - 1));
    std::memcpy(lpszBuffer, e.lpData + pos + 1, n);
    lpszBuffer[n] = 0;
    return int(n);
  }
  return 0;
}
}
