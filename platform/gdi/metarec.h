// Recording metafiles: a DC from CreateMetaFile keeps the calls made on it as
// metafile records instead of drawing them.
#pragma once

#include <initializer_list>
#include <vector>

#include "gdi/gdi_internal.h"

namespace platform::gdi {

class MetaRec {
 public:
  // A record of 16-bit parameters, in the order they are stored.
  void Emit(WORD fn, std::initializer_list<int> params);
  void Emit(WORD fn, const std::vector<uint16_t>& params);
  // The object's slot, recording its creation the first time it is selected.
  int Use(HGDIOBJ h);
  // Records the deletion of an object this metafile created; false if it had none.
  bool Forget(HGDIOBJ h);
  // METAHEADER, records and the end record.
  std::vector<uint8_t> Finish();

 private:
  std::vector<uint16_t> words_;
  std::vector<HGDIOBJ> slots_;
  uint32_t maxRecord_ = 3;
};

// Records a call on a recording DC; true when dc records (the call then draws nothing).
bool Rec(DcObj& dc, WORD fn, std::initializer_list<int> params);
inline bool Recording(const DcObj& dc) { return dc.rec != nullptr; }
// The recording of text, points and objects.
void RecText(DcObj& dc, int x, int y, UINT options, const RECT* rc, const char* s, int n, const int* dx, bool ext);
void RecPoints(DcObj& dc, WORD fn, const POINT* pts, const int* counts, int polys);
void RecSelect(DcObj& dc, HGDIOBJ h);
void RecDelete(HGDIOBJ h);
// A blit from a DC's pixels, kept as a DIB.
void RecBlt(DcObj& dst, int xd, int yd, int wd, int hd, DcObj& src, int xs, int ys, int ws, int hs, DWORD rop);
// A DIB drawn with StretchDIBits.
void RecStretchDib(DcObj& dc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
                   const BITMAPINFO* bmi, UINT use, DWORD rop);

}  // namespace platform::gdi
