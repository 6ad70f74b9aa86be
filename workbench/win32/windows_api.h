// <windows.h> for the Win32 window, with the macros that would rename Env's
// methods (DeleteFile, MessageBox, Yield) taken back.
#ifndef WORKBENCH_WIN32_WINDOWS_API_H_
#define WORKBENCH_WIN32_WINDOWS_API_H_

#ifndef UNICODE
#define UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <windowsx.h>  // GET_X_LPARAM and the like
#include <commctrl.h>  // the tooltip of the status line
#undef DeleteFile
#undef MessageBox
#undef Yield

#endif  // WORKBENCH_WIN32_WINDOWS_API_H_
