// The host-independent helpers of host_env.h: Windows command lines and
// wildcard names.
#include <algorithm>
#include <utility>

#include "platform/host_env.h"

namespace kav {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads the argument that starts at `i`, not a blank, into `arg` by Windows's
// rules, and returns where it ends.
size_t ReadArgument(const std::string& command_line, size_t i, std::string& arg) {
  const size_t n = command_line.size();
  arg.clear();
  bool quoted = false;
  while (i < n && (quoted || !IsBlank(command_line[i]))) {
    size_t backslashes = 0;
    while (i < n && command_line[i] == '\\') ++backslashes, ++i;
    if (i < n && command_line[i] == '"') {
      arg.append(backslashes / 2, '\\');
      if (backslashes % 2 == 1) {
        arg += '"';
      } else if (quoted && i + 1 < n && command_line[i + 1] == '"') {
        arg += '"';  // "" inside quotes is a literal quote
        ++i;
      } else {
        quoted = !quoted;
      }
      ++i;
    } else {
      arg.append(backslashes, '\\');
      if (i < n && (quoted || !IsBlank(command_line[i]))) arg += command_line[i++];
    }
  }
  return i;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& command_line) {
  std::vector<std::string> args;
  for (size_t i = 0;
       (i = command_line.find_first_not_of(" \t", i)) != std::string::npos;) {
    std::string arg;
    i = ReadArgument(command_line, i, arg);
    args.push_back(std::move(arg));
  }
  return args;
}

std::optional<ProgramAndRest> SplitProgram(
    const std::string& command_line,
    const std::function<bool(const std::string&)>& is_program) {
  const size_t start = command_line.find_first_not_of(" \t");
  if (start == std::string::npos) return std::nullopt;
  // Stretches of the line from its start, each up to a blank or the end,
  // before any quote.
  const size_t quote = command_line.find('"', start);
  const size_t plain_end = std::min(quote, command_line.size());
  std::vector<size_t> ends;
  for (size_t i = start + 1; i <= plain_end; ++i) {
    const bool stretch_ends = i == command_line.size() || IsBlank(command_line[i]);
    if (stretch_ends && !IsBlank(command_line[i - 1])) ends.push_back(i);
  }
  for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
    std::string program = command_line.substr(start, *end - start);
    if (is_program(program))
      return ProgramAndRest{std::move(program), command_line.substr(*end)};
  }
  std::string first;
  const size_t end = ReadArgument(command_line, start, first);
  return ProgramAndRest{std::move(first), command_line.substr(end)};
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace kav
