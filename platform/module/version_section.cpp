// The version block of a module file, read from its ELF section without loading
// the module (and so without running any of its code).
#include <elf.h>

#include <cstring>
#include <fstream>

#include "module/module_internal.h"

namespace platform::module {

bool ReadVersionResource(const std::string& hostPath, std::vector<uint8_t>& out) {
  out.clear();
  std::ifstream f(hostPath, std::ios::binary);
  if (!f) return false;
  auto readAt = [&](uint64_t off, void* p, size_t n) {
    f.seekg(std::streamoff(off));
    f.read(static_cast<char*>(p), std::streamsize(n));
    return bool(f);
  };
  Elf64_Ehdr eh;
  if (!readAt(0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB ||
      eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shstrndx >= eh.e_shnum || eh.e_shnum > 4096)
    return false;
  std::vector<Elf64_Shdr> sh(eh.e_shnum);
  if (!readAt(eh.e_shoff, sh.data(), sh.size() * sizeof(Elf64_Shdr))) return false;
  const Elf64_Shdr& names = sh[eh.e_shstrndx];
  if (names.sh_size > (1u << 20)) return false;
  std::string strtab(names.sh_size, '\0');
  if (!readAt(names.sh_offset, strtab.data(), strtab.size())) return false;
  static const char kName[] = ".tivor_version";
  for (const Elf64_Shdr& s : sh) {
    if (s.sh_name >= strtab.size() || std::strcmp(strtab.c_str() + s.sh_name, kName) != 0) continue;
    if (s.sh_type != SHT_PROGBITS || s.sh_size < 4 || s.sh_size > 0xFFFF) return false;
    out.resize(s.sh_size);
    if (!readAt(s.sh_offset, out.data(), out.size())) return false;
    // The block says its own length; what follows is the section's padding.
    size_t n = out[0] | (out[1] << 8);
    if (n < 4 || n > out.size()) {
      out.clear();
      return false;
    }
    out.resize(n);
    return true;
  }
  return false;
}

}  // namespace platform::module
