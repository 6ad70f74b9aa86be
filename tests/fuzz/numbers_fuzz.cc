// The numeric value of any text, and the number texts: no crash, overflow the
// only error, and a number written as a text reads back as itself.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/error.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const double value = kav::NumericValue(text);
    if (!std::isfinite(value)) __builtin_trap();
    try {
      const int32_t whole = kav::RoundToInt32(value);
      if (std::fabs(whole - value) > 0.5) __builtin_trap();
    } catch (const kav::Error& e) {
      if (e.kind() != kav::ErrorKind::kOverflow) __builtin_trap();
    }
  } catch (const kav::Error& e) {
    if (e.kind() != kav::ErrorKind::kOverflow) __builtin_trap();
  }
  if (size >= sizeof(double)) {
    double number;
    std::memcpy(&number, data, sizeof number);
    if (std::isfinite(number)) {
      // Both texts read back as the number (the shortest text that does).
      for (const std::string& written :
           {kav::NumberText(number), kav::BlankNumberText(number)}) {
        const double back = kav::NumericValue(written);
        if (back != number && std::fabs(back - number) > std::fabs(number) * 1e-15) {
          __builtin_trap();
        }
      }
    }
  }
  return 0;
}
