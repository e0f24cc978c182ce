// TVREG100's six pictures: placeable metafiles that play into the wizard's page
// frame, scaled to it, and look as drawn.
#include "signup_fixture.h"

namespace {

using signuptest::SignUpTest;

class Pictures : public SignUpTest {};

int CALLBACK CountRecord(HDC, HANDLETABLE FAR*, METARECORD FAR*, int, LPARAM lp) {
  ++*reinterpret_cast<int*>(lp);
  return 1;
}

TEST_F(Pictures, EachIsAPlaceableMetafileWithItsBoundingBox) {
  HINSTANCE hLib = LoadLibrary("TVREG100.DLL");
  ASSERT_GE(hLib, HINSTANCE(32)) << ModuleLastError();
  for (UINT id = 1000; id <= 1005; ++id) {
    SCOPED_TRACE(id);
    HRSRC hr = FindResource(hLib, MAKEINTRESOURCE(id), "DMFDATA");
    ASSERT_NE(hr, HRSRC(0));
    DWORD cb = SizeofResource(hLib, hr);
    HGLOBAL hg = LoadResource(hLib, hr);
    auto* p = static_cast<const BYTE*>(LockResource(hg));
    ASSERT_NE(p, nullptr);
    PLACEABLEMETAHEADER h{};
    ASSERT_TRUE(ReadPlaceableMetaHeader(p, UINT(cb), &h)) << "key and check word";
    EXPECT_EQ(h.left, 0);
    EXPECT_EQ(h.top, 0);
    EXPECT_EQ(h.right, 1600);
    EXPECT_EQ(h.bottom, 1000);
    // The metafile proper fills the rest of the resource, as its header says.
    DWORD words = DWORD(p[28] | p[29] << 8 | p[30] << 16 | p[31] << 24);
    EXPECT_EQ(words * 2, cb - PLACEABLEMETAHEADER_BYTES);
    HMETAFILE hmf = SetMetaFileBitsEx(cb, p);
    ASSERT_NE(hmf, HMETAFILE(0));
    int records = 0;
    HDC hdc = CreateCompatibleDC(0);
    EXPECT_TRUE(EnumMetaFile(hdc, hmf, CountRecord, LPARAM(&records)));
    EXPECT_GT(records, 40);
    DeleteDC(hdc);
    DeleteMetaFile(hmf);
    UnlockResource(hg);
    FreeResource(hg);
  }
  FreeLibrary(hLib);
}

// The picture pages of the wizard: drawn inside the frame, less its margin, and
// nowhere else.
TEST_F(Pictures, PicturePagesFillTheFrameAndLookAsDrawn) {
  struct Page {
    int page;
    const char* golden;
  } const pages[] = {{0, "picture1000"}, {1, "picture1001"}, {2, "picture1002"},
                     {3, "picture1003"}, {4, "picture1004"}, {12, "picture1005"}};
  for (const Page& pg : pages) {
    SCOPED_TRACE(pg.golden);
    HWND hDlg = OpenWizard(pg.page);
    ASSERT_NE(hDlg, 0);
    ExpectGolden(hDlg, pg.golden);
    // Inside the drawing area the picture's panel covers the left side; the margin
    // between the area and the frame keeps the dialog's own colour.
    RECT rc;
    GetWindowRect(GetDlgItem(hDlg, IDC_SU_FRAME), &rc);
    testkit::Image screen = testkit::ScreenImage();
    int bx = 20 * GetSystemMetrics(SM_CXBORDER), by = 20 * GetSystemMetrics(SM_CYBORDER);
    auto background = screen.At(rc.left + bx / 2, rc.top + by / 2);
    EXPECT_EQ(screen.At(rc.right - bx / 2, rc.bottom - by / 2), background);
    EXPECT_NE(screen.At(rc.left + bx + 3, rc.top + by + 3), background);
    EXPECT_NE(screen.At(rc.left + bx + 3, rc.bottom - by - 3), background) << "the panel reaches the area's bottom";
    EXPECT_EQ(screen.At(rc.left + bx - 2, rc.bottom - by - 3), background) << "and stops at its edge";
    DestroyWindow(hDlg);
  }
}

}  // namespace
