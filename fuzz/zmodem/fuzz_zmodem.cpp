// Any bytes from the line: headers and subpackets are parsed without reading or
// writing outside their buffers, and every subpacket stays within 1024 bytes.
#include <cstdint>
#include <cstdlib>

#include "session/zmodem.h"

namespace {

volatile BYTE bSeen;

void OnFrame(void*, int nType, const BYTE hdr[4], const BYTE* lpData, int cb, int nEnd) {
  if (cb < 0 || cb > 1024) std::abort();
  BYTE sum = 0;
  for (int i = 0; i < cb; ++i) sum = BYTE(sum ^ lpData[i]);
  for (int i = 0; i < 4; ++i) sum = BYTE(sum ^ hdr[i]);
  bSeen = sum;
  (void)nType;
  (void)nEnd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  ZmodemParseStream(data, int(size), OnFrame, nullptr);
  return 0;
}
