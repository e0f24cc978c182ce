// LoadLibrary and its kin: libraries are ELF shared objects that keep their
// Windows file names; each exports one descriptor that the loader binds.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/handles.h"
#include "core/config.h"
#include "module/module_internal.h"

namespace platform::module {
namespace {

constexpr int WEP_FREE_DLL = 0;
constexpr int WEP_SYSTEM_EXIT = 1;

// Win16 LoadLibrary errors (a result below 32 is one of these).
constexpr HINSTANCE kErrFileNotFound = 2;
constexpr HINSTANCE kErrBadFormat = 11;
constexpr HINSTANCE kErrBadLibrary = 20;

// The handle table, with the live handles kept aside so that a walk over the
// modules costs what is loaded, not the whole handle range.
class ModuleTable {
 public:
  uint16_t Insert(std::unique_ptr<Module> m) {
    uint16_t h = table_.Insert(std::move(m));
    if (h) live_.push_back(h);
    return h;
  }
  Module* Lookup(uintptr_t h) const { return table_.Lookup(h); }
  std::unique_ptr<Module> Remove(uintptr_t h) {
    std::unique_ptr<Module> m = table_.Remove(h);
    if (m) live_.erase(std::find(live_.begin(), live_.end(), uint16_t(h)));
    return m;
  }
  bool Erase(uintptr_t h) { return Remove(h) != nullptr; }
  template <class F>
  void ForEach(F&& f) const {
    for (uint16_t h : std::vector<uint16_t>(live_))
      if (Module* m = table_.Lookup(h)) f(h, *m);
  }

 private:
  HandleTable<Module> table_{32, 0xFFFF};
  std::vector<uint16_t> live_;
};

struct State {
  ModuleTable table;
  HINSTANCE program = 0;
  uint64_t nextOrder = 1;
  bool shutDown = false;  // no lazy start after PlatformShutdown
  std::string error;
};

State& S() {
  static State s;
  return s;
}

const MODULEDESCRIPTOR*& Announced() {
  static const MODULEDESCRIPTOR* d = nullptr;
  return d;
}

HINSTANCE FindByName(std::string_view name) {
  HINSTANCE found = 0;
  S().table.ForEach([&](uint16_t h, const Module& m) {
    if (!found && EqualNoCase(m.name, name)) found = h;
  });
  return found;
}

HINSTANCE FindByPath(const std::string& host) {
  HINSTANCE found = 0;
  S().table.ForEach([&](uint16_t h, const Module& m) {
    if (!found && m.hostPath == host) found = h;
  });
  return found;
}

FARPROC Lookup(const Module& m, WORD ordinal, const char* name) {
  const MODULEEXPORT* e = m.desc ? m.desc->lpExports : nullptr;
  if (!e) return nullptr;
  if (!name) {
    for (; e->wOrdinal; ++e)
      if (e->wOrdinal == ordinal) return e->lpfn;
    return nullptr;
  }
  // Exported names are upper case by convention; an exact match wins, then one
  // without regard to case, as Windows compares them.
  for (const MODULEEXPORT* p = e; p->wOrdinal; ++p)
    if (p->lpszName && std::strcmp(p->lpszName, name) == 0) return p->lpfn;
  for (const MODULEEXPORT* p = e; p->wOrdinal; ++p)
    if (p->lpszName && EqualNoCase(p->lpszName, name)) return p->lpfn;
  return nullptr;
}

void FreeDeps(std::vector<HINSTANCE>& deps) {
  while (!deps.empty()) {
    HINSTANCE d = deps.back();
    deps.pop_back();
    FreeLibrary(d);
  }
}

std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

HINSTANCE LoadFile(std::string_view fileName, std::string_view importerDir);

// Binds every import slot of m. Returns 0 or a LoadLibrary error.
HINSTANCE BindImports(HINSTANCE self, const std::string& importerDir) {
  Module* m = S().table.Lookup(self);
  const MODULEIMPORT* imp = m->desc->lpImports;
  if (!imp) return 0;
  for (; imp->lpszModule; ++imp) {
    HINSTANCE target = FindByName(imp->lpszModule);
    if (target) {
      // A library bound to another holds a reference to it, so that freeing it
      // elsewhere cannot pull its code away; the program and a library still
      // binding its own imports (a cycle) are not counted.
      Module* t = S().table.Lookup(target);
      if (!t->program && !t->loading && target != self) {
        ++t->usage;
        m->deps.push_back(target);
      }
    } else {
      std::string file = imp->lpszModule;
      HINSTANCE h = LoadFile(file, importerDir);
      m = S().table.Lookup(self);
      if (h < 32) {
        SetError(std::string(m->name) + ": imported module " + imp->lpszModule + " not loaded (" + S().error + ")");
        return h == kErrFileNotFound ? kErrFileNotFound : kErrBadLibrary;
      }
      m->deps.push_back(h);
      target = h;
    }
    const Module* t = S().table.Lookup(target);
    FARPROC fn = Lookup(*t, imp->wOrdinal, imp->lpszName);
    if (!fn) {
      SetError(m->name + ": " + t->name + " has no export " +
               (imp->lpszName ? std::string(imp->lpszName) : "@" + std::to_string(imp->wOrdinal)));
      return kErrBadLibrary;
    }
    if (!imp->lpSlot) {
      SetError(m->name + ": import without a slot");
      return kErrBadFormat;
    }
    std::memcpy(imp->lpSlot, &fn, sizeof fn);
  }
  return 0;
}

void Unload(HINSTANCE h, int wepCode) {
  Module* m = S().table.Lookup(h);
  if (!m || m->program) return;
  if (m->desc && m->desc->lpfnWep) m->desc->lpfnWep(wepCode);
  ReleaseModuleResources(*m);
  std::vector<HINSTANCE> deps = std::move(m->deps);
  std::unique_ptr<Module> owned = S().table.Remove(h);
  FreeDeps(deps);
  if (owned->dl) dlclose(owned->dl);
}

const MODULEDESCRIPTOR* DescriptorOf(void* dl) {
  void* sym = dlsym(dl, MODULE_DESCRIPTOR_SYMBOL);
  if (!sym) return nullptr;
  // dlsym also searches the library's own dependencies: the descriptor must be
  // the library's, not one of a library it links to.
  link_map* lm = nullptr;
  Dl_info info{};
  if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm || !dladdr(sym, &info)) return nullptr;
  if (!info.dli_fname || std::strcmp(info.dli_fname, lm->l_name) != 0) return nullptr;
  auto* d = static_cast<const MODULEDESCRIPTOR*>(sym);
  if (d->dwMagic != MODULE_MAGIC || d->wAbi != MODULE_ABI || !d->lpszModuleName || !*d->lpszModuleName) return nullptr;
  return d;
}

HINSTANCE LoadFile(std::string_view fileName, std::string_view importerDir) {
  Program();
  LibraryPath where = ResolveLibraryPath(fileName, importerDir);
  if (where.error) {
    SetError(std::string(fileName) + (where.error == 3 ? ": path not found" : ": file not found"));
    return HINSTANCE(where.error);
  }
  if (HINSTANCE h = FindByPath(where.host)) {
    Module* m = S().table.Lookup(h);
    if (!m->program) ++m->usage;
    SetError({});
    return h;
  }
  void* dl = dlopen(where.host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    const char* why = dlerror();
    SetError(where.host + ": " + (why ? why : "not a library"));
    return kErrBadFormat;
  }
  const MODULEDESCRIPTOR* desc = DescriptorOf(dl);
  if (!desc || !(desc->wFlags & MDF_LIBRARY)) {
    dlclose(dl);
    SetError(where.host + ": no module descriptor");
    return kErrBadFormat;
  }
  // A module of the same name is already loaded: Windows hands that one out.
  if (HINSTANCE h = FindByName(desc->lpszModuleName)) {
    dlclose(dl);
    Module* m = S().table.Lookup(h);
    if (!m->program) ++m->usage;
    SetError({});
    return h;
  }
  auto mod = std::make_unique<Module>();
  mod->name = Upper(desc->lpszModuleName);
  mod->hostPath = where.host;
  mod->dosPath = where.dos;
  mod->desc = desc;
  mod->dl = dl;
  mod->usage = 1;
  mod->loading = true;
  HINSTANCE h = S().table.Insert(std::move(mod));
  if (!h) {
    dlclose(dl);
    SetError("module table full");
    return 0;
  }
  if (HINSTANCE err = BindImports(h, DirOf(where.host))) {
    Module* m = S().table.Lookup(h);
    std::vector<HINSTANCE> deps = std::move(m->deps);
    S().table.Erase(h);
    FreeDeps(deps);
    dlclose(dl);
    return err;
  }
  if (desc->lpfnLibMain) {
    static char emptyCmdLine[1] = "";
    if (!desc->lpfnLibMain(h, h, desc->cbHeapSize, emptyCmdLine)) {
      Module* m = S().table.Lookup(h);
      std::string name = m->name;
      std::vector<HINSTANCE> deps = std::move(m->deps);
      ReleaseModuleResources(*m);
      S().table.Erase(h);
      FreeDeps(deps);
      dlclose(dl);
      SetError(name + ": LibMain failed");
      return kErrBadLibrary;
    }
  }
  // Shut-down frees libraries in the reverse of the order they finished starting.
  Module* done = S().table.Lookup(h);
  done->loading = false;
  done->loadOrder = S().nextOrder++;
  SetError({});
  return h;
}

}  // namespace

void SetError(std::string text) { S().error = std::move(text); }

Module* Find(HINSTANCE h) { return S().table.Lookup(h); }

// Code that runs without PlatformStart (a test, a tool) still gets its program
// module on first use.
HINSTANCE Program() {
  if (!S().program && !S().shutDown) RegisterProgram(nullptr);
  return S().program;
}

HINSTANCE RegisterProgram(const char* argv0) {
  State& s = S();
  s.shutDown = false;
  if (s.program) return s.program;
  static const MODULEDESCRIPTOR kNoDescriptor = {MODULE_MAGIC, MODULE_ABI, MDF_PROGRAM, "", nullptr,
                                                 nullptr,      nullptr,    nullptr,     0,  nullptr};
  auto mod = std::make_unique<Module>();
  mod->hostPath = ProgramDirectory();
  {
    std::string exe = mod->hostPath;
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) exe.assign(buf, size_t(n));
    mod->hostPath = exe;
  }
  const MODULEDESCRIPTOR* desc = Announced() ? Announced() : &kNoDescriptor;
  if (desc->lpszModuleName && *desc->lpszModuleName) {
    mod->name = Upper(desc->lpszModuleName);
  } else {
    std::string base = argv0 && *argv0 ? argv0 : mod->hostPath;
    size_t slash = base.rfind('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    size_t dot = base.find('.');
    if (dot != std::string::npos) base = base.substr(0, dot);
    mod->name = Upper(base);
  }
  mod->dosPath = HostToDos(mod->hostPath);
  mod->desc = desc;
  mod->usage = 1;
  mod->program = true;
  mod->loadOrder = s.nextOrder++;
  HINSTANCE h = s.table.Insert(std::move(mod));
  s.program = h;
  if (HINSTANCE err = BindImports(h, ProgramDirectory())) {
    (void)err;
    return 0;
  }
  SetError({});
  return h;
}

// USER's module, for what programs read from its resources: strings 514 and
// 515 are the person and the organisation Windows was registered to, from the
// platform configuration's [user] name= and organisation= (empty when unset).
HINSTANCE UserModule() {
  static HINSTANCE made = 0;
  if (made && S().table.Lookup(made)) return made;
  static std::vector<uint8_t> block;
  static RESOURCEENTRY entry;
  static RESOURCETABLE table;
  static MODULEDESCRIPTOR desc;
  block.clear();
  for (unsigned id = 512; id < 528; ++id) {
    std::string v = id == 514 ? config::Get("user", "name") : id == 515 ? config::Get("user", "organisation") : "";
    if (v.size() > 255) v.resize(255);
    block.push_back(uint8_t(v.size()));
    block.insert(block.end(), v.begin(), v.end());
  }
  entry = RESOURCEENTRY{6, nullptr, WORD(512 / 16 + 1), nullptr, 0, DWORD(block.size()), block.data()};
  table = RESOURCETABLE{1, &entry};
  desc = MODULEDESCRIPTOR{MODULE_MAGIC, MODULE_ABI, MDF_LIBRARY, "USER", nullptr, nullptr, nullptr, nullptr, 0, &table};
  auto mod = std::make_unique<Module>();
  mod->name = "USER";
  mod->dosPath = "C:\\WINDOWS\\SYSTEM\\USER.EXE";
  mod->desc = &desc;
  mod->usage = 1;
  mod->loadOrder = S().nextOrder++;
  made = S().table.Insert(std::move(mod));
  return made;
}

void Shutdown() {
  State& s = S();
  // Libraries go in the reverse of their loading order, whatever their counts.
  for (;;) {
    HINSTANCE last = 0;
    uint64_t order = 0;
    s.table.ForEach([&](uint16_t h, const Module& m) {
      if (!m.program && m.loadOrder >= order) {
        order = m.loadOrder;
        last = h;
      }
    });
    if (!last) break;
    Module* m = s.table.Lookup(last);
    m->deps.clear();  // the loop frees them in their own turn
    Unload(last, WEP_SYSTEM_EXIT);
  }
  if (s.program) {
    if (Module* p = s.table.Lookup(s.program)) ReleaseModuleResources(*p);
    s.table.Erase(s.program);
    s.program = 0;
  }
  s.shutDown = true;
}

}  // namespace platform::module

using namespace platform::module;

extern "C" {

WINAPI_EXPORT int ModuleAnnounceProgram(const MODULEDESCRIPTOR* lpDescriptor) {
  if (lpDescriptor && lpDescriptor->dwMagic == MODULE_MAGIC) Announced() = lpDescriptor;
  return 1;
}

WINAPI_EXPORT LPCSTR ModuleLastError(void) { return S().error.c_str(); }

WINAPI_EXPORT HINSTANCE WINAPI LoadLibrary(LPCSTR lpszLibFileName) {
  if (!lpszLibFileName || !*lpszLibFileName) {
    SetError("no file name");
    return kErrFileNotFound;
  }
  return LoadFile(lpszLibFileName, {});
}

WINAPI_EXPORT void WINAPI FreeLibrary(HINSTANCE hInstance) {
  Module* m = S().table.Lookup(hInstance);
  if (!m || m->program || m->usage <= 0) return;
  if (--m->usage == 0) Unload(hInstance, WEP_FREE_DLL);
}

WINAPI_EXPORT FARPROC WINAPI GetProcAddress(HINSTANCE hModule, LPCSTR lpszProcName) {
  Module* m = S().table.Lookup(hModule ? hModule : Program());
  if (!m || !lpszProcName) return nullptr;
  if (IS_INTRESOURCE(lpszProcName)) {
    WORD ordinal = LOWORD(lpszProcName);
    return ordinal ? Lookup(*m, ordinal, nullptr) : nullptr;
  }
  return Lookup(*m, 0, lpszProcName);
}

WINAPI_EXPORT HMODULE WINAPI GetModuleHandle(LPCSTR lpszModuleName) {
  Program();
  if (!lpszModuleName) return 0;
  // An instance handle in the low word asks for its module; they are one here.
  if (IS_INTRESOURCE(lpszModuleName)) {
    HINSTANCE h = LOWORD(lpszModuleName);
    return S().table.Lookup(h) ? h : 0;
  }
  std::string_view name = lpszModuleName;
  size_t cut = name.find_last_of("\\/:");
  if (cut != std::string_view::npos) name = name.substr(cut + 1);
  bool isFile = name.find('.') != std::string_view::npos;
  HMODULE found = 0;
  S().table.ForEach([&](uint16_t h, const Module& m) {
    if (found) return;
    if (isFile) {
      std::string_view leaf = m.hostPath;
      size_t s = leaf.rfind('/');
      if (s != std::string_view::npos) leaf = leaf.substr(s + 1);
      if (EqualNoCase(leaf, name)) found = h;
    } else if (EqualNoCase(m.name, name)) {
      found = h;
    }
  });
  if (!found && (EqualNoCase(name, "USER") || EqualNoCase(name, "USER.EXE"))) found = UserModule();
  return found;
}

WINAPI_EXPORT int WINAPI GetModuleFileName(HINSTANCE hInstance, LPSTR lpszFileName, int cbFileName) {
  Module* m = S().table.Lookup(hInstance);
  if (!m || !lpszFileName || cbFileName <= 0) return 0;
  size_t n = std::min(m->dosPath.size(), size_t(cbFileName - 1));
  std::memcpy(lpszFileName, m->dosPath.data(), n);
  lpszFileName[n] = 0;
  return int(n);
}

WINAPI_EXPORT int WINAPI GetModuleUsage(HINSTANCE hInstance) {
  Module* m = S().table.Lookup(hInstance);
  return m ? m->usage : 0;
}

WINAPI_EXPORT const MODULEDESCRIPTOR* ModuleDescriptor(HINSTANCE hInstance) {
  Module* m = S().table.Lookup(hInstance);
  return m ? m->desc : nullptr;
}
}
