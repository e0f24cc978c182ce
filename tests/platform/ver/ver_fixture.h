// Drives A: (the distribution) and C: in temporary folders, module files with a
// version block, and file helpers for the VER and LZ tests.
#pragma once

#include <elf.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <lzexpand.h>
#include <ver.h>

#include "platform/core/config.h"
#include "platform/dos/dos.h"

namespace vertest {

using Bytes = std::vector<uint8_t>;

// The low byte goes first whatever the host's byte order, and bits above the 16th are dropped.
inline void Put16(Bytes& b, unsigned v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// The key keeps its NUL and is padded until the whole buffer is a multiple of 4 long. Four bytes
// of lengths and the 16 of "VS_VERSION_INFO" thus put the value at offset 20.
inline void Key(Bytes& b, const char* s) {
  b.insert(b.end(), s, s + std::strlen(s) + 1);
  while (b.size() % 4) b.push_back(0);
}
// Fills the length word left 0 at this offset, counting from there to the present end of the
// buffer. It has to run before a sibling block is appended, or that block would be counted too.
inline void Len(Bytes& b, size_t at) {
  b[at] = uint8_t((b.size() - at));
  b[at + 1] = uint8_t((b.size() - at) >> 8);
}

// A VS_VERSIONINFO block: version a.b.c.d, a file type, a language and code page.
inline Bytes VersionBlock(unsigned a, unsigned b, unsigned c, unsigned d, uint32_t type = 2, WORD lang = 0x409,
                          WORD cp = 1252) {
  Bytes v;
  Put16(v, 0);
  Put16(v, 52);
  Key(v, "VS_VERSION_INFO");
  for (uint32_t x : {0xFEEF04BDu, 0x00010000u, (a << 16) | b, (c << 16) | d, (a << 16) | b, (c << 16) | d, 0x3Fu, 0u,
                     0x00010001u, type, 0u, 0u, 0u})
    Put32(v, x);
  size_t sfi = v.size();
  Put16(v, 0);
  Put16(v, 0);
  Key(v, "StringFileInfo");
  size_t table = v.size();
  Put16(v, 0);
  Put16(v, 0);
  // This key stays the same whatever lang and cp are; those two go into the Translation value
  // alone.
  Key(v, "040904E4");
  size_t str = v.size();
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", a, b, c, d);
  Put16(v, 0);
  Put16(v, unsigned(std::strlen(text) + 1));
  Key(v, "FileVersion");
  Key(v, text);
  Len(v, str);
  Len(v, table);
  Len(v, sfi);
  size_t vfi = v.size();
  Put16(v, 0);
  Put16(v, 0);
  Key(v, "VarFileInfo");
  size_t tr = v.size();
  Put16(v, 0);
  Put16(v, 4);
  Key(v, "Translation");
  Put16(v, lang);
  Put16(v, cp);
  Len(v, tr);
  Len(v, vfi);
  Len(v, 0);
  return v;
}

// The least ELF file that carries a version block in its .tivor_version section.
inline Bytes ModuleFile(const Bytes& block) {
  // The two names start at index 1 and 11, the sh_name values set below.
  const char names[] = "\0.shstrtab\0.tivor_version";
  Bytes f(64, 0);
  size_t namesAt = f.size();
  f.insert(f.end(), names, names + sizeof names);
  while (f.size() % 8) f.push_back(0);
  size_t blockAt = f.size();
  f.insert(f.end(), block.begin(), block.end());
  while (f.size() % 8) f.push_back(0);
  size_t shAt = f.size();
  // Entry 0 stays all zero, as ELF requires of the first section.
  Elf64_Shdr sh[3] = {};
  sh[1].sh_name = 1;
  sh[1].sh_type = SHT_STRTAB;
  sh[1].sh_offset = namesAt;
  sh[1].sh_size = sizeof names;
  sh[2].sh_name = 11;
  sh[2].sh_type = SHT_PROGBITS;
  sh[2].sh_offset = blockAt;
  sh[2].sh_size = block.size();
  f.resize(shAt + sizeof sh);
  std::memcpy(f.data() + shAt, sh, sizeof sh);
  Elf64_Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS64;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_DYN;
  eh.e_machine = EM_X86_64;
  eh.e_version = EV_CURRENT;
  eh.e_shoff = shAt;
  eh.e_ehsize = sizeof eh;
  eh.e_shentsize = sizeof(Elf64_Shdr);
  eh.e_shnum = 3;
  eh.e_shstrndx = 1;
  // The header is copied last, into the 64 bytes reserved at the start, because the offset of the
  // section table had to be known.
  std::memcpy(f.data(), &eh, sizeof eh);
  return f;
}

class VerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tivor-ver-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    for (const char* d : {"/a", "/c/WINDOWS/SYSTEM", "/c/TIVOR"}) std::filesystem::create_directories(dir_ + d);
    setenv("TIVOR_DRIVE_A", (dir_ + "/a").c_str(), 1);
    setenv("TIVOR_DRIVE_C", (dir_ + "/c").c_str(), 1);
    // Reloading comes after setenv, so that the new drive folders are the ones picked up.
    platform::config::Reload();
    platform::dos::ResetForTests();
  }
  void TearDown() override {
    unsetenv("TIVOR_DRIVE_A");
    unsetenv("TIVOR_DRIVE_C");
    // Tests set this variable and may leave it set, so it is cleared here before the reload.
    unsetenv("TIVOR_VER_INUSE");
    platform::config::Reload();
    platform::dos::ResetForTests();
    std::filesystem::remove_all(dir_);
  }
  void Write(const std::string& rel, const Bytes& b) {
    std::ofstream(dir_ + "/" + rel, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  // A missing file reads as an empty vector, the same as an empty file.
  Bytes Read(const std::string& rel) {
    std::ifstream in(dir_ + "/" + rel, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  bool Has(const std::string& rel) { return std::filesystem::exists(dir_ + "/" + rel); }
  std::string dir_;
};

}  // namespace vertest
