// Any bytes from the line, under any settings and window size: the emulator never
// reads or writes outside its buffer, and the cursor, the view, the margins and
// what it reports as changed stay inside the screen.
#include <cstdint>
#include <cstdlib>

#include "session/termemu.h"

namespace {

void Check(const TERMSCREEN& ts) {
  bool ok = ts.nLine >= 0 && ts.nLine < ts.cLines && ts.nCol >= 0 && ts.nCol < ts.cColumns && ts.nViewTop >= 0 &&
            ts.nViewTop + ts.cViewRows <= ts.cLines && ts.cViewRows >= 1 && ts.nLine >= ts.nViewTop &&
            ts.nLine < ts.nViewTop + ts.cViewRows && ts.nTopMargin >= 0 && ts.nTopMargin <= ts.nBottomMargin &&
            ts.nBottomMargin < ts.cViewRows && ts.nMaxColumn <= ts.cColumns &&
            (ts.nDirtyFirst > ts.nDirtyLast || (ts.nDirtyFirst >= 0 && ts.nDirtyLast < ts.cViewRows)) &&
            ts.nSavedRow >= 0 && ts.nSavedRow < ts.cViewRows;
  if (!ok) std::abort();
}

void Answer(void*, LPCSTR lpsz, int cb) {
  if (cb <= 0 || cb > 32 || lpsz[0] != 27) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6 || size > 1 << 16) return 0;
  TERMSCREEN ts{};
  ts.host.Answer = Answer;
  ts.fAnsiSetting = data[0] & 1;
  ts.fAutowrap = (data[0] >> 1) & 1;
  ts.fNewline = (data[0] >> 2) & 1;
  ts.fInSession = (data[0] >> 3) & 1;
  ts.fLogging = 0;
  int cColumns = (data[0] & 0x10) ? 132 : 80;
  int cLines = 10 + data[1] * 4;
  ts.cClientRows = 1 + data[2] % 60;
  ts.cClientCols = 1 + data[3] % 200;
  if (!TermCreate(&ts, cColumns, cLines, data[4])) return 0;
  Check(ts);
  // The rest arrives in reads; between some of them the window changes size or the
  // emulation is switched, as the user and the connect run may do.
  size_t i = 6, step = 1 + data[5] % 97;
  int n = 0;
  while (i < size) {
    size_t cb = step < size - i ? step : size - i;
    TermWrite(&ts, data + i, int(cb));
    Check(ts);
    i += cb;
    if (++n % 7 == 0 && i < size) {
      TermSetClientSize(&ts, 1 + data[i] % 40, 1 + data[i] % 150);
      Check(ts);
    }
    if (n % 11 == 0) {
      TermSetAnsi(&ts, ts.lpAttrs == nullptr);
      Check(ts);
    }
    TermClearDirty(&ts);
  }
  TermDestroy(&ts);
  return 0;
}
