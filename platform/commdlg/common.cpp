// CommDlgExtendedError and what every common dialog shares.
#include <cctype>

#include "commdlg/commdlg_internal.h"

namespace platform::commdlg {
namespace {
// Holds the one error code that the dialogs set and callers read back, and puts a modal dialog on
// screen from a template handle, a named resource or a built-in layout. Run blocks until the
// dialog closes, and it records an error code whenever it returns -1.
DWORD g_error = 0;
}

void SetError(DWORD code) { g_error = code; }

dlg::Item Control(const char* cls, WORD id, DWORD style, int x, int y, int cx, int cy, const char* text) {
  dlg::Item it;
  it.cls = cls;
  it.id = id;
  it.style = style | WS_CHILD | WS_VISIBLE;
  it.x = x;
  it.y = y;
  it.cx = cx;
  it.cy = cy;
  it.text = text;
  return it;
}

// useHandle wins over useTemplate, and in that case inst is the template's memory handle, not a
// module.
int Run(HWND owner, const dlg::Template& standard, bool useTemplate, bool useHandle, HINSTANCE inst,
        LPCSTR templateName, DLGPROC proc, LPARAM param) {
  if (useHandle) {
    if (!inst) {
      SetError(CDERR_NOTEMPLATE);
      return -1;
    }
    int r = DialogBoxIndirectParam(0, HGLOBAL(inst), owner, proc, param);
    if (r == -1) SetError(CDERR_LOADRESFAILURE);
    return r;
  }
  if (useTemplate) {
    if (!inst) {
      SetError(CDERR_NOHINSTANCE);
      return -1;
    }
    if (!templateName || !FindResource(inst, templateName, RT_DIALOG)) {
      SetError(CDERR_FINDRESFAILURE);
      return -1;
    }
    int r = DialogBoxParam(inst, templateName, owner, proc, param);
    if (r == -1) SetError(CDERR_LOADRESFAILURE);
    return r;
  }
  std::vector<uint8_t> bytes = dlg::WriteTemplate(standard);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, DWORD(bytes.size()));
  if (!h) {
    SetError(CDERR_MEMALLOCFAILURE);
    return -1;
  }
  void* p = GlobalLock(h);
  std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(p));
  GlobalUnlock(h);
  int r = DialogBoxIndirectParam(0, h, owner, proc, param);
  // The dialog is modal, so it has closed by now and the template memory can go.
  GlobalFree(h);
  if (r == -1) SetError(CDERR_DIALOGFAILURE);
  return r;
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values, so a char above 127 is made unsigned first.
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

}  // namespace platform::commdlg

extern "C" WINAPI_EXPORT DWORD WINAPI CommDlgExtendedError(void) { return platform::commdlg::g_error; }
