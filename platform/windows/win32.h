// <windows.h> for the Windows host, with the macros that would rename Env's
// methods (DeleteFile, MessageBox, Yield) taken back, and the text and error
// conversions every Win32 call needs. Private to platform/windows/.
#ifndef PLATFORM_WINDOWS_WIN32_H_
#define PLATFORM_WINDOWS_WIN32_H_

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#undef DeleteFile
#undef MessageBox
#undef Yield

#include <string>
#include <string_view>

#include "platform/error.h"

namespace kav::win32 {

// UTF-8 to UTF-16 and back, for every text that crosses a Win32 call.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// The error of a Win32 error code, with the kinds this host's errors have:
// 183 ("already exists") is kFileExists, as a rename onto a name is there.
Error ErrorFromCode(DWORD code, const std::string& what);
// The error of GetLastError().
inline Error LastError(const std::string& what) {
  return ErrorFromCode(::GetLastError(), what);
}

}  // namespace kav::win32

#endif  // PLATFORM_WINDOWS_WIN32_H_
