#include "platform/windows/win32.h"

#include "platform/code_page.h"

namespace kav::win32 {

namespace {

std::u16string_view Units(std::wstring_view text) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

}  // namespace

std::wstring Widen(std::string_view text) {
  const std::u16string wide = Utf16FromCodePage(text);
  return std::wstring(wide.begin(), wide.end());
}

std::string Narrow(std::wstring_view text, std::string_view what) {
  return CodePageFromUtf16(Units(text), what);
}

std::optional<std::string> TryNarrow(std::wstring_view text) {
  return TryCodePageFromUtf16(Units(text));
}

std::string Utf8Of(std::wstring_view text) {
  if (text.empty()) return {};
  const int n =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                            nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        narrow.data(), n, nullptr, nullptr);
  return narrow;
}

Error ErrorFromCode(DWORD code, const std::string& what) {
  const std::string message = what + ": Windows error " + std::to_string(code);
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return Error(ErrorKind::kFileNotFound, message);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
      return Error(ErrorKind::kPathNotFound, message);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_DIR_NOT_EMPTY:
      return Error(ErrorKind::kAccessDenied, message);
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return Error(ErrorKind::kFileExists, message);
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return Error(ErrorKind::kInvalidArgument, message);
    default:
      return Error(ErrorKind::kIoError, message);
  }
}

}  // namespace kav::win32
