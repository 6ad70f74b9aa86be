// Host texts of any bytes into the code page and back: no crash; a text that
// is taken comes back as the same bytes (only shortest-form UTF-8 of
// characters the code page holds is taken); a refusal is always
// invalid-argument; every code-page text survives the way out and in, and
// case folding is stable.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/code_page.h"
#include "platform/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const std::optional<std::string> held = kav::TryCodePageFromUtf8(bytes);
  try {
    const std::string thrown = kav::CodePageFromUtf8(bytes, "fuzz");
    if (!held || thrown != *held) __builtin_trap();
  } catch (const kav::Error& e) {
    if (held || e.kind() != kav::ErrorKind::kInvalidArgument) __builtin_trap();
  }
  if (held && kav::Utf8FromCodePage(*held) != bytes) __builtin_trap();
  if (kav::CodePageForReading(std::string_view(bytes)).size() > bytes.size()) __builtin_trap();

  // The same bytes as a code-page text: out to UTF-8 and UTF-16 and back.
  if (kav::TryCodePageFromUtf8(kav::Utf8FromCodePage(bytes)) != bytes) __builtin_trap();
  if (kav::TryCodePageFromUtf16(kav::Utf16FromCodePage(bytes)) != bytes) __builtin_trap();

  // The bytes as UTF-16 units: taken or refused, never changed.
  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  if (const auto from16 = kav::TryCodePageFromUtf16(units)) {
    if (kav::Utf16FromCodePage(*from16) != units) __builtin_trap();
  }

  for (unsigned char b : bytes) {
    if (kav::FoldCase(kav::FoldCase(b)) != kav::FoldCase(b)) __builtin_trap();
  }
  return 0;
}
