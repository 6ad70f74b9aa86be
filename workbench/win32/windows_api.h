// <windows.h> for the Win32 window, as the platform includes it, with the
// window's own extras: the W names by default, the message crackers and the
// common controls.
#ifndef WORKBENCH_WIN32_WINDOWS_API_H_
#define WORKBENCH_WIN32_WINDOWS_API_H_

#ifndef UNICODE
#define UNICODE
#endif
#include "platform/win32_api.h"
// After <windows.h>:
#include <windowsx.h>  // GET_X_LPARAM and the like
#include <commctrl.h>  // the tooltip of the status line

namespace kav::win32 {

// The measures of `font` as it is drawn on `window`'s device (the screen
// when null).
inline TEXTMETRICW MetricsOf(HFONT font, HWND window = nullptr) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return metrics;
}

}  // namespace kav::win32

#endif  // WORKBENCH_WIN32_WINDOWS_API_H_
