#include "platform/windows/win32.h"

#include "platform/code_page.h"

namespace kav::win32 {

namespace {

std::u16string_view Units(std::wstring_view text) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

// The system's own text for `code`, in its language, on one line and without
// the full stop it closes with; empty when it has none.
std::string SystemText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  if (n == 0 || buffer == nullptr) return {};
  // A message of several lines becomes one: it ends up in log lines and in
  // the tools' one-line answers.
  std::wstring text;
  for (wchar_t c : std::wstring_view(buffer, n)) {
    if (c != L'\r') text += c == L'\n' ? L' ' : c;
  }
  ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L' ' || text.back() == L'.')) text.pop_back();
  const size_t start = text.find_first_not_of(L' ');
  if (start == std::wstring::npos) return {};
  // Only for a person to read: a character the code page cannot hold is "?".
  return CodePageForReading(Units(std::wstring_view(text).substr(start)));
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
  std::string text = SystemText(code);
  if (text.empty()) text = "Windows error " + std::to_string(code);
  const std::string message = what + ": " + text;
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
