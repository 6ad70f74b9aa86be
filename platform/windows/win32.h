// <windows.h> for the Windows host, with the macros that would rename Env's
// methods (DeleteFile, MessageBox, Yield) taken back, and the text and error
// conversions every Win32 call needs. Private to platform/windows/.
#ifndef PLATFORM_WINDOWS_WIN32_H_
#define PLATFORM_WINDOWS_WIN32_H_

#include "platform/win32_api.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace kav::win32 {

// The system's texts (in its code page) as Win32 calls take them, and back.
// Narrow refuses, naming `what`, a text the code page cannot hold; TryNarrow
// gives nothing for it.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text, std::string_view what);
std::optional<std::string> TryNarrow(std::wstring_view text);

// UTF-16 as UTF-8, every character kept: the tools' arguments.
std::string Utf8Of(std::wstring_view text);

// The error of a Win32 error code, with the kinds this host's errors have:
// 183 ("already exists") is kFileExists, as a rename onto a name is there.
// Its message is `what`, ": " and the system's text for the code, or
// "Windows error N" when the system has none.
Error ErrorFromCode(DWORD code, const std::string& what);
// The error of GetLastError().
inline Error LastError(const std::string& what) {
  return ErrorFromCode(::GetLastError(), what);
}

}  // namespace kav::win32

#endif  // PLATFORM_WINDOWS_WIN32_H_
