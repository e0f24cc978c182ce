// The tool bar's button faces as the program ships them: every face drawn, no
// two commands sharing a picture, and all of them on one sheet as seen.
#include "fixture.h"

#include <stdlib.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "res/controls.h"
#include "shell/controls/buttonface.h"
#include "shell/controls/toolbar.h"

namespace {

const int kStripIds[TOOL_FACESTRIPS] = {IDB_TOOLFACES0, IDB_TOOLFACES1, IDB_TOOLFACES2,  IDB_TOOLFACES3,
                                        IDB_TOOLFACES4, IDB_TOOLFACES5, IDB_TOOLFACES6,  IDB_TOOLFACES7,
                                        IDB_TOOLFACES8, IDB_TOOLFACES9, IDB_TOOLFACES10, IDB_TOOLFACES11};

class FacesTest : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    for (int i = 0; i < TOOL_FACESTRIPS; ++i) strips[i] = LoadBitmap(inst, MAKEINTRESOURCE(kStripIds[i]));
  }
  void TearDown() override {
    for (HBITMAP b : strips)
      if (b) DeleteObject(b);
    ControlTest::TearDown();
  }
  // The face's 24 x 20 pixels, row by row.
  std::vector<COLORREF> Pixels(int face) {
    std::vector<COLORREF> px;
    HDC mem = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(mem, strips[face / 10]);
    for (int y = 0; y < TOOL_CYGLYPH; ++y)
      for (int x = 0; x < TOOL_CXGLYPH; ++x) px.push_back(GetPixel(mem, (face % 10) * TOOL_CXGLYPH + x, y));
    SelectObject(mem, old);
    DeleteDC(mem);
    return px;
  }
  HBITMAP strips[TOOL_FACESTRIPS]{};
};

TEST_F(FacesTest, EveryFaceIsDrawnAndNoTwoCommandsLookAlike) {
  for (HBITMAP b : strips) ASSERT_NE(b, HBITMAP(0));
  std::map<std::vector<COLORREF>, int> seen;
  for (int face = 0; face < TOOL_FACESTRIPS * 10; ++face) {
    std::vector<COLORREF> px = Pixels(face);
    int drawn = 0, dark = 0;
    for (COLORREF c : px) {
      if (c != RGB(192, 192, 192)) ++drawn;
      if (c == RGB(0, 0, 0)) ++dark;
    }
    // A face is a picture, not a grey cell or a smudge, and it has dark
    // pixels so that it shows when disabled.
    EXPECT_GE(drawn, 30) << "face " << face;
    EXPECT_GT(dark, 0) << "face " << face;
    auto [at, fresh] = seen.emplace(px, face);
    EXPECT_TRUE(fresh) << "face " << face << " is the same picture as face " << at->second;
  }
  // Faces the command table uses all exist and none is used twice.
  std::set<int> used;
  for (int i = 0; i < ToolbarCommandCount(); ++i) {
    const TOOLCOMMAND* c = ToolbarCommand(i);
    EXPECT_LT(c->wFace, TOOL_FACESTRIPS * 10) << "command " << c->wCommand;
    EXPECT_TRUE(used.insert(c->wFace).second) << "face " << c->wFace << " used twice";
  }
}

TEST_F(FacesTest, AllFacesOnOneSheetAsSeen) {
  // Ten faces a row as buttons, up on the left and disabled on the right.
  constexpr int kW = 2 * 10 * TOOL_CXBUTTON + 16, kH = 12 * TOOL_CYBUTTON + 8;
  HWND sheet = ctltest::MakeParent(inst, 0, 0, kW, kH);
  testkit::Pump();
  ASSERT_EQ(InitButtonFaces(inst), 1);
  HDC dc = GetDC(sheet);
  for (int face = 0; face < 120; ++face) {
    int x = 4 + (face % 10) * TOOL_CXBUTTON, y = 4 + (face / 10) * TOOL_CYBUTTON;
    EXPECT_EQ(DrawButtonFace(dc, x, y, TOOL_CXBUTTON, TOOL_CYBUTTON, strips[face / 10], TOOL_CXGLYPH, TOOL_CYGLYPH,
                             face % 10, BFS_GLYPH),
              1);
    DrawButtonFace(dc, x + 10 * TOOL_CXBUTTON + 8, y, TOOL_CXBUTTON, TOOL_CYBUTTON, strips[face / 10], TOOL_CXGLYPH,
                   TOOL_CYGLYPH, face % 10, BFS_GLYPH | BFS_DISABLED);
  }
  ReleaseDC(sheet, dc);
  FreeButtonFaces();
  RECT wr;
  GetWindowRect(sheet, &wr);
  testkit::Image full = testkit::ScreenImage(), shot;
  shot.width = wr.right - wr.left;
  shot.height = wr.bottom - wr.top;
  for (int y = wr.top; y < wr.bottom; ++y)
    for (int x = wr.left; x < wr.right; ++x) shot.px.push_back(full.At(x, y));
  const char* src = getenv("TIVOR_SOURCE_DIR");
  const char* bin = getenv("TIVOR_BINARY_DIR");
  std::string golden = std::string(src ? src : TIVOR_TEST_SOURCE_DIR) + "/tests/shell/controls/golden/faces.png";
  std::string seen = std::string(bin ? bin : TIVOR_TEST_BINARY_DIR) + "/shell_controls_faces_seen.png";
  testkit::Image want;
  bool have = testkit::LoadPng(golden, want);
  testkit::ImageDiff d = have ? testkit::Compare(want, shot) : testkit::ImageDiff{-1, {}};
  if (!have || d.count) testkit::SavePng(seen, shot);
  ASSERT_TRUE(have) << "no golden picture; this run's is at " << seen;
  EXPECT_EQ(d.count, 0) << "first difference at " << d.first.x << "," << d.first.y << "; see " << seen;
  DestroyWindow(sheet);
}

}  // namespace
