// The databank's line parser and key match on any line: no crash, no error
// but the one for a line without "=", and a line's own key matches it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "databank/format.h"
#include "platform/error.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const std::string value = kav::ValueOfLine(line);
  if (value != kav::Trim(value)) __builtin_trap();
  try {
    const std::string key = kav::KeyOfLine(line);
    if (line.find('=') == std::string::npos) __builtin_trap();
    if (key != kav::Trim(key)) __builtin_trap();
    // A line matches its own key, unless the key is blank (no entry has one).
    if (!key.empty() && !kav::LineMatchesKey(line, key)) __builtin_trap();
    // The value is what stands after the first "=".
    if (value != kav::Trim(std::string_view(line).substr(line.find('=') + 1))) {
      __builtin_trap();
    }
  } catch (const kav::Error& e) {
    if (e.kind() != kav::ErrorKind::kInvalidArgument) __builtin_trap();
    if (line.find('=') != std::string::npos) __builtin_trap();
  }
  return 0;
}
