/*
 * Draws the window's icon when the program starts. The picture is a colour bitmap with two
 * crossing diagonal strokes on black, plus a one-bit mask that is white everywhere except under
 * the strokes. CreateIconIndirect joins the two into one icon.
 */
#include "workbench/win32/icon.h"

#include <initializer_list>
#include <tuple>

namespace kav::win32 {
namespace {

// Draws two lines of width size/8, inset by size/8 on every side: the first from top-left to
// bottom-right, then the second from bottom-left to top-right, over it. For size 32 they are 4
// pixels wide and run from 4 to 27.
void DrawStrands(HDC dc, int size, COLORREF first, COLORREF second) {
  const int width = size / 8;
  const int low = size / 8, high = size - 1 - size / 8;
  for (const auto& [colour, y0, y1] :
       {std::tuple{first, low, high}, std::tuple{second, high, low}}) {
    HPEN pen = CreatePen(PS_SOLID, width, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, low, y0, nullptr);
    LineTo(dc, high, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

}  // namespace

HICON MakeCrossingIcon(int size) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The colours on black; the mask white where the screen shows through.
  HBITMAP colour = CreateCompatibleBitmap(screen, size, size);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  const RECT all{0, 0, size, size};

  HGDIOBJ old = SelectObject(dc, colour);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DrawStrands(dc, size, RGB(255, 0, 0), RGB(0, 160, 0));
  // The same strokes in black on the white mask make them opaque, while the black around them in
  // the colour bitmap shows the screen.
  SelectObject(dc, mask);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawStrands(dc, size, RGB(0, 0, 0), RGB(0, 0, 0));
  SelectObject(dc, old);

  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask;
  info.hbmColor = colour;
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies the bitmaps, so they are deleted here.
  DeleteObject(colour);
  DeleteObject(mask);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return icon;
}

}  // namespace kav::win32
