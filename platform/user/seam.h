// The screen and GDI, as USER reaches them. The display and GDI code is built
// beside USER; until a piece of it is linked in, its symbol is null and USER
// keeps every behaviour that needs no pixels (window tree, messages, update
// regions) working without drawing.
#pragma once

#include <vector>

#include "core/screen.h"
#include "win/gdi.h"
#include "win/kernel.h"

namespace platform::screen {
__attribute__((weak)) bool Open();
__attribute__((weak)) int Width();
__attribute__((weak)) int Height();
__attribute__((weak)) HDC CreateScreenDC(POINT origin, const std::vector<RECT>& visible);
__attribute__((weak)) void SetScreenDCRegion(HDC hdc, POINT origin, const std::vector<RECT>& visible);
__attribute__((weak)) void DeleteScreenDC(HDC hdc);
__attribute__((weak)) void Present(const RECT& r);
__attribute__((weak)) int InputFd();
__attribute__((weak)) bool PollInput(InputEvent& ev);
__attribute__((weak)) void InjectInput(const InputEvent& ev);
__attribute__((weak)) void SetCursorShape(HCURSOR cursor);
}  // namespace platform::screen

#pragma weak FillRect
#pragma weak FrameRect
#pragma weak InvertRect
#pragma weak PatBlt
#pragma weak BitBlt
#pragma weak CreateSolidBrush
#pragma weak DeleteObject
#pragma weak SelectObject
#pragma weak GetStockObject
#pragma weak CreatePen
#pragma weak MoveTo
#pragma weak LineTo
#pragma weak Rectangle
#pragma weak TextOut
#pragma weak DrawText
#pragma weak SetBkMode
#pragma weak SetTextColor
#pragma weak SetBkColor
#pragma weak GetTextExtent
#pragma weak DrawIcon
#pragma weak GetRgnBox
#pragma weak LoadCursor
#pragma weak CreateRectRgn
#pragma weak CombineRgn
#pragma weak SetRectRgn
#pragma weak Polygon
#pragma weak ExcludeClipRect
#pragma weak GlobalFree
#pragma weak GetCurrentTask

namespace platform::user::seam {

inline bool HaveScreenDC() { return &screen::CreateScreenDC && &screen::DeleteScreenDC; }
inline bool HaveGdi() { return &::FillRect && &::CreateSolidBrush && &::SelectObject; }
inline bool HaveText() { return &::TextOut && &::SetBkMode && &::SetTextColor; }
inline bool HaveBlt() { return &::BitBlt; }

}  // namespace platform::user::seam
