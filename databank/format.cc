/*
 * Splits and checks single databank lines in memory, never touching a file. KeyOfLine and
 * ValueOfLine cut a line at its first "=" and trim it. LineMatchesKey makes the same split and a
 * case-blind comparison without allocating. RefuseBrokenEntry rejects text that would no longer
 * read back as one entry.
 */
#include "databank/format.h"

#include "platform/error.h"
#include "platform/text.h"

namespace kav {

std::string KeyOfLine(std::string_view line) {
  // Only the first "=" splits: "a=b=c" gives key "a", and ValueOfLine gives "b=c".
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    throw Error(ErrorKind::kInvalidArgument,
                "databank line without \"=\": " + std::string(line));
  }
  return Trim(line.substr(0, eq));
}

std::string ValueOfLine(std::string_view line) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return Trim(line);
  return Trim(line.substr(eq + 1));
}

namespace {

std::string_view TrimView(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // Only spaces are trimmed here, so "  ab " gives "ab".
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Only ASCII a to z fold; every other byte is compared as it is.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

// The same comparison as EqualKeys, without building two upper-case copies
// for every line of a long file.
bool LineMatchesKey(std::string_view line, std::string_view key) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  const std::string_view a = TrimView(line.substr(0, eq));
  const std::string_view b = TrimView(key);
  // Lengths are compared after trimming, so the line " Key = 1" matches the key "KEY".
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

void RefuseBrokenEntry(const std::string& key, const std::string& value) {
  if (key.find_first_of("=\r\n") != std::string::npos) {
    throw Error(ErrorKind::kInvalidArgument,
                "[" + key + "]: a databank key cannot hold \"=\", CR or LF");
  }
  if (value.find_first_of("\r\n") != std::string::npos) {
    throw Error(ErrorKind::kInvalidArgument,
                "[" + key + "]: a databank value cannot hold CR or LF");
  }
}

}  // namespace kav
