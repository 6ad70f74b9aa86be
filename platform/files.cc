/*
 * Builds the text and CR LF in one string, so one Write() carries both.
 */
#include "platform/files.h"

namespace kav {

void TextWriter::WriteLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text);
  line += "\r\n";
  Write(line);
}

}  // namespace kav
