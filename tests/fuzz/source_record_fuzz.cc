// ParseSourceRecord of any text: no crash, invalid-argument the only error, a
// text that is no record is a body from the local ID, and a record's source
// is trimmed and lies on its first line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "interface_files/source_records.h"
#include "platform/error.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto local_id = [] { return std::string("10.0.0.1"); };
  const bool record = kav::ToUpper(text.substr(0, 10)) == "SET SOURCE";
  try {
    const kav::SourceRecord parsed = kav::ParseSourceRecord(text, local_id);
    if (!record) {
      if (parsed.Source != "10.0.0.1" || parsed.Body != text) __builtin_trap();
      return 0;
    }
    if (parsed.Source != kav::Trim(parsed.Source)) __builtin_trap();
    if (parsed.Source.find("\r\n") != std::string::npos) __builtin_trap();
    if (text.find(parsed.Source) >= text.find("\r\n")) __builtin_trap();
    // Made again from what was parsed, it parses to the same source.
    if (!kav::Trim(parsed.Body).empty() && !parsed.Source.empty() &&
        parsed.Source != "0.0.0.0" && parsed.Source.find('=') == std::string::npos) {
      const std::string again =
          kav::MakeSourceRecord(parsed.Source, parsed.Body, local_id);
      if (kav::ParseSourceRecord(again, local_id).Source != parsed.Source)
        __builtin_trap();
    }
  } catch (const kav::Error& e) {
    if (e.kind() != kav::ErrorKind::kInvalidArgument || !record) __builtin_trap();
  }
  return 0;
}
