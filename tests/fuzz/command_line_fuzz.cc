// A registered command line of any bytes, split into its program and the rest:
// no crash; a blank line has no program; the rest is the line's tail; a
// program that holds a blank is a stretch of the line that names a program
// file, ends with ".exe" and holds no "." or ".." part, and no longer such
// stretch names one; any other program is the name Windows reads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host_env.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Which stretches name a program file: any fixed choice will do.
bool IsProgram(const std::string& path) {
  return std::hash<std::string>{}(path) % 3 == 0;
}

bool EndsWithExe(std::string_view path) {
  if (path.size() < 4) return false;
  std::string ending(path.substr(path.size() - 4));
  for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ending == ".exe";
}

bool HasDotPart(std::string_view path) {
  const std::string wrapped = "\\" + std::string(path) + "\\";
  std::string normal = wrapped;
  std::replace(normal.begin(), normal.end(), '/', '\\');
  return normal.find("\\.\\") != std::string::npos ||
         normal.find("\\..\\") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  (void)kav::SplitCommandLine(line);
  const std::optional<kav::ProgramAndRest> split = kav::SplitProgram(line, IsProgram);
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) {
    if (split.has_value()) __builtin_trap();
    return 0;
  }
  if (!split.has_value()) __builtin_trap();
  const std::string& program = split->program;
  const std::string& rest = split->rest;
  if (rest.size() > line.size() - start ||
      line.compare(line.size() - rest.size(), rest.size(), rest) != 0) {
    __builtin_trap();
  }
  const size_t cut = line.size() - rest.size();  // where the program ends
  const bool stretch = program.find_first_of(" \t") != std::string::npos &&
                       line.compare(start, cut - start, program) == 0;
  if (stretch) {
    if (!EndsWithExe(program) || HasDotPart(program) ||
        program.find('"') != std::string::npos || !IsProgram(program) ||
        (!rest.empty() && !IsBlank(rest[0]))) {
      __builtin_trap();
    }
  } else if (line[start] == '"') {
    const size_t close = std::min(line.find('"', start + 1), line.size());
    if (program != line.substr(start + 1, close - start - 1)) __builtin_trap();
  } else {
    const size_t blank = std::min(line.find_first_of(" \t", start), line.size());
    if (program != line.substr(start, blank - start)) __builtin_trap();
  }
  // No longer stretch up to a blank or the end, before any quote, may be the
  // program.
  if (line[start] == '"') return 0;
  const size_t plain_end = std::min(line.find('"', start), line.size());
  for (size_t end = cut + 1; end <= plain_end; ++end) {
    if (!(end == line.size() || IsBlank(line[end])) || IsBlank(line[end - 1])) continue;
    const std::string longer = line.substr(start, end - start);
    if (EndsWithExe(longer) && !HasDotPart(longer) && IsProgram(longer)) __builtin_trap();
  }
  return 0;
}
