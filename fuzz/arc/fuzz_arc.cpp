// Any archive: extraction ends cleanly, never writes more than the header declares,
// and succeeds only with output whose CRC matches.
#include <cstdint>
#include <cstdlib>

#include "session/arc.h"
#include "session/crc.h"

namespace {

struct Out {
  DWORD cb = 0;
  WORD crc = 0;
};

BOOL Sink(void* u, const BYTE* p, DWORD cb) {
  auto* o = static_cast<Out*>(u);
  o->cb += cb;
  o->crc = UpdateArcCrc(o->crc, p, cb);
  return TRUE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  Out out;
  ARCHEADER h{};
  int r = UnpackArcBuffer(data, DWORD(size), Sink, &out, &h);
  if (r && (out.cb != h.dwOrigSize || out.crc != h.wCrc)) std::abort();
  if (out.cb > h.dwOrigSize && h.bMethod) std::abort();
  return 0;
}
