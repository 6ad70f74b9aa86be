/*
 * Implements kav's batch line protocol. SplitFields cuts a request into fields, and DecodeFreeText
 * turns escapes in free-text fields into CR and LF. EncodeAnswer, DecodeAnswer and ErrorLine build
 * and read one-line answers. EscapeAnswerText is shared by answers and error details, so both stay
 * on one line.
 */
#include "tools/kav/protocol.h"

namespace kav::tool {

namespace {

constexpr std::string_view kErrorPrefix = "error: ";

}  // namespace

std::vector<std::string> SplitFields(std::string_view text, size_t count) {
  std::vector<std::string> fields;
  // Stops after count - 1 cuts, so the final field keeps any remaining TABs: count 3 on
  // "a\tb\tc\td" gives "a", "b" and "c\td".
  while (fields.size() + 1 < count) {
    const size_t tab = text.find('\t');
    if (tab == std::string_view::npos) break;
    fields.emplace_back(text.substr(0, tab));
    text.remove_prefix(tab + 1);
  }
  fields.emplace_back(text);
  return fields;
}

std::string DecodeFreeText(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() &&
        (text[i + 1] == 'r' || text[i + 1] == 'n')) {
      decoded += text[i + 1] == 'r' ? '\r' : '\n';
      ++i;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::string EscapeAnswerText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\\' && i + 1 < text.size() &&
               std::string_view("rn\\\r\n").find(text[i + 1]) != std::string_view::npos) {
      escaped += "\\\\";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string EncodeAnswer(std::string_view text) {
  std::string line = EscapeAnswerText(text);
  // The extra leading backslash keeps a real answer that starts with "error: " from reading as a
  // failure.
  if (line.starts_with('\\') || line.starts_with(kErrorPrefix)) line.insert(0, 1, '\\');
  return line;
}

std::string DecodeAnswer(std::string_view line) {
  // Drops exactly the one backslash EncodeAnswer put in front: an answer of a lone CR escapes to
  // \r, is encoded as \\r, and decodes back to CR.
  if (line.starts_with('\\')) line.remove_prefix(1);
  std::string text;
  text.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (line[i] == '\\' && (next == 'r' || next == 'n' || next == '\\')) {
      text += next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
      ++i;
    } else {
      text += line[i];
    }
  }
  return text;
}

std::string ErrorLine(std::string_view kind, std::string_view detail) {
  std::string line(kErrorPrefix);
  line += kind;
  line += ": ";
  // The detail is escaped but gets no extra backslash, because this line is meant to begin with
  // "error: ".
  line += EscapeAnswerText(detail);
  return line;
}

}  // namespace kav::tool
