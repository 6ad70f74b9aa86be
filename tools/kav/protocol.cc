#include "tools/kav/protocol.h"

namespace kav::tool {

std::vector<std::string> SplitFields(std::string_view text, size_t count) {
  std::vector<std::string> fields;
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

std::string EncodeAnswer(std::string_view text) {
  std::string encoded;
  encoded.reserve(text.size());
  for (char c : text) {
    if (c == '\r') {
      encoded += "\\r";
    } else if (c == '\n') {
      encoded += "\\n";
    } else {
      encoded += c;
    }
  }
  return encoded;
}

std::string ErrorLine(std::string_view kind, std::string_view detail) {
  std::string line = "error: ";
  line += kind;
  line += ": ";
  line += EncodeAnswer(detail);
  return line;
}

}  // namespace kav::tool
