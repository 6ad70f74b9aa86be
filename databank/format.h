// The databank file: lines ended by CR LF, an entry line is a key and a value
// joined by its first "=". These helpers split one line; they never touch a file.
#ifndef DATABANK_FORMAT_H_
#define DATABANK_FORMAT_H_

#include <string>
#include <string_view>

namespace kav {

// One entry line: its key part and its value part, both trimmed.
struct DatabankEntry {
  std::string Key;
  std::string Value;
};

// The key part of an entry line with its outer spaces removed.
// Throws kInvalidArgument for a line without "=".
std::string KeyOfLine(std::string_view line);

// The value part of a line with its outer spaces removed; the whole trimmed
// line when it holds no "=".
std::string ValueOfLine(std::string_view line);

// True when `line` is an entry line whose key part matches `key`: both trimmed,
// compared in upper case.
bool LineMatchesKey(std::string_view line, std::string_view key);

// Throws kInvalidArgument for a key holding "=", CR or LF, or a value holding
// CR or LF: written as an entry line, they would not come back as one entry.
void RefuseBrokenEntry(const std::string& key, const std::string& value);

}  // namespace kav

#endif  // DATABANK_FORMAT_H_
