// The batch line protocol of kav on any line: the fields cut from a line join
// back to it, an answer never spans lines nor begins as an error line does,
// and any text written as an answer reads back as itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/kav/commands.h"
#include "tools/kav/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  for (size_t count = 1; count <= 6; ++count) {
    const std::vector<std::string> fields = kav::tool::SplitFields(line, count);
    if (fields.empty() || fields.size() > count) __builtin_trap();
    std::string joined = fields[0];
    for (size_t i = 1; i < fields.size(); ++i) joined += "\t" + fields[i];
    if (joined != line) __builtin_trap();
    for (size_t i = 0; i + 1 < fields.size(); ++i) {
      if (fields[i].find('\t') != std::string::npos) __builtin_trap();
    }
  }
  const std::string answer = kav::tool::EncodeAnswer(line);
  if (answer.find_first_of("\r\n") != std::string::npos) __builtin_trap();
  if (answer.starts_with("error: ")) __builtin_trap();
  if (kav::tool::DecodeAnswer(answer) != line) __builtin_trap();
  // Every command name is found, whatever the line around it.
  const std::string name = line.substr(0, line.find('\t'));
  if (const kav::tool::Command* command = kav::tool::FindCommand(name)) {
    if (command->name != name) __builtin_trap();
  }
  return 0;
}
