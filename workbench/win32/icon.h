// The window's icon, drawn when the program starts: two strands crossing,
// red and green, as the Qt window's.
#ifndef WORKBENCH_WIN32_ICON_H_
#define WORKBENCH_WIN32_ICON_H_

#include "workbench/win32/windows_api.h"

namespace kav::win32 {

// An icon of `size` x `size` pixels; the caller destroys it (DestroyIcon).
HICON MakeCrossingIcon(int size);

}  // namespace kav::win32

#endif  // WORKBENCH_WIN32_ICON_H_
