// The host-independent helpers of host_env.h: Windows command lines and
// wildcard names.
#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/code_page.h"
#include "platform/host_env.h"

namespace kav {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Letters of the code page in either case, as Windows matches names.
bool SameLetter(char a, char b) {
  return FoldCase(static_cast<unsigned char>(a)) == FoldCase(static_cast<unsigned char>(b));
}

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

// The program name that starts at `i`, not a blank, as Windows reads it into
// `name`, and where it ends: a quoted one up to the next quote, an unquoted
// one up to the first blank. A path holds no quotes, so no backslash escapes
// one.
size_t ReadProgramName(const std::string& command_line, size_t i, std::string& name) {
  if (command_line[i] == '"') {
    const size_t close = std::min(command_line.find('"', i + 1), command_line.size());
    name = command_line.substr(i + 1, close - i - 1);
    return std::min(close + 1, command_line.size());
  }
  const size_t end = std::min(command_line.find_first_of(" \t", i), command_line.size());
  name = command_line.substr(i, end - i);
  return end;
}

// Whether a stretch of the line that runs past a blank may be a program path:
// its last part ends with ".EXE" (in any case), as a registered path does and
// as the only files Windows runs this way do, and no part is "." or "..",
// which the drive map would resolve to some other file ("run.EXE ..\in.txt").
bool MayBeProgramPath(std::string_view stretch) {
  if (stretch.size() < 4) return false;
  std::string ending(stretch.substr(stretch.size() - 4));
  for (char& c : ending) c = LowerAscii(c);
  if (ending != ".exe") return false;
  for (size_t from = 0; from <= stretch.size();) {
    const size_t to = std::min(stretch.find_first_of("\\/", from), stretch.size());
    const std::string_view part = stretch.substr(from, to - from);
    if (part == "." || part == "..") return false;
    from = to + 1;
  }
  return true;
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
  std::string name;
  const size_t name_end = ReadProgramName(command_line, start, name);
  // Longer stretches of an unquoted line, each up to a blank or the end and
  // before any quote, longest first.
  const size_t quote = command_line.find('"', start);
  const size_t plain_end = std::min(quote, command_line.size());
  for (size_t end = plain_end; end > name_end; --end) {
    const bool stretch_ends = end == command_line.size() || IsBlank(command_line[end]);
    if (!stretch_ends || IsBlank(command_line[end - 1])) continue;
    std::string program = command_line.substr(start, end - start);
    if (MayBeProgramPath(program) && is_program(program)) {
      return ProgramAndRest{std::move(program), command_line.substr(end)};
    }
  }
  return ProgramAndRest{std::move(name), command_line.substr(name_end)};
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || SameLetter(pattern[p], name[n]))) {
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
