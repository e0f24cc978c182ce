// Any bytes as setup.inf: the image is built within its counted size and every
// lookup stays inside it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "setup/setupinf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFF) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  DWORD cb = NormaliseInfText(text, DWORD(size), nullptr);
  // Exactly sized, so that a write past the count is caught.
  std::vector<char> image(cb);
  if (NormaliseInfText(text, DWORD(size), image.data()) != cb) __builtin_trap();
  LPSTR img = MakeInfImage(text, DWORD(size));
  if (!img) return 0;
  char out[64];
  for (const char* section : {"data", "files", "disks", "progman.group", ""}) {
    for (LPCSTR line = FindInfSection(img, section); line; line = NextInfLine(line)) {
      for (int f = 0; f < 6; ++f) GetInfField(line, f, out, sizeof out);
      GetInfField(line, 1, out, 1);
    }
    CountInfLines(FindInfSection(img, section));
    GetInfKey(img, section, "defdir", out, sizeof out);
    GetInfKey(img, section, "", out, sizeof out);
  }
  GetInfReference("data.shortname", out, sizeof out);
  GetInfReference("needed.space.minspace", out, 2);
  FreeInfImage(img);
  return 0;
}
