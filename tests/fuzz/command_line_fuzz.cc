// A registered command line of any bytes, split into its program and the rest:
// no crash; a blank line has no program; the rest is the line's tail; the
// program is the longest stretch of the line's start that names a program
// file, or else the first argument as Windows splits the line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_env.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Which stretches name a program file: any fixed choice will do.
bool IsProgram(const std::string& path) {
  return std::hash<std::string>{}(path) % 3 == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> args = kav::SplitCommandLine(line);
  const std::optional<kav::ProgramAndRest> split = kav::SplitProgram(line, IsProgram);
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) {
    if (split.has_value() || !args.empty()) __builtin_trap();
    return 0;
  }
  if (!split.has_value() || args.empty()) __builtin_trap();
  const std::string& program = split->program;
  const std::string& rest = split->rest;
  if (rest.size() > line.size() - start ||
      line.compare(line.size() - rest.size(), rest.size(), rest) != 0) {
    __builtin_trap();
  }
  const size_t cut = line.size() - rest.size();  // where the program ends
  const bool stretch = program.find('"') == std::string::npos &&
                       line.compare(start, cut - start, program) == 0 &&
                       IsProgram(program);
  if (stretch && !rest.empty() && !IsBlank(rest[0])) __builtin_trap();
  if (!stretch && program != args.front()) __builtin_trap();
  // No longer stretch, up to a blank or the end and before any quote, names
  // a program file.
  const size_t plain_end = std::min(line.find('"', start), line.size());
  for (size_t end = stretch ? cut + 1 : start + 1; end <= plain_end; ++end) {
    const bool ends = end == line.size() || IsBlank(line[end]);
    if (ends && !IsBlank(line[end - 1]) && IsProgram(line.substr(start, end - start))) {
      __builtin_trap();
    }
  }
  return 0;
}
