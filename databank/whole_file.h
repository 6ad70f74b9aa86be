// Whole-file reads and appends that land whole, for the writers of the
// databank and of the queue files.
#ifndef DATABANK_WHOLE_FILE_H_
#define DATABANK_WHOLE_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace kav {

// Calls `each(line)` for every line of `text` as a LineReader gives them: a
// line ends at CR LF, at a lone LF or at a lone CR, the last may lack its end.
template <typename Each>
void ForEachLine(std::string_view text, Each&& each) {
  while (!text.empty()) {
    const size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      each(text);
      return;
    }
    each(text.substr(0, end));
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
}

// True when `text` holds a last line without its line end.
inline bool EndsInOpenLine(std::string_view text) {
  return !text.empty() && text.back() != '\n' && text.back() != '\r';
}

// Where the last line of `text` starts: behind the last line end, 0 when
// there is none.
inline size_t LastLineStart(std::string_view text) {
  const size_t end = text.find_last_of("\r\n");
  return end == std::string_view::npos ? 0 : end + 1;
}

// The size of the file at `path`, or -1 when it is missing.
int64_t SizeOrMissing(Env& env, const std::string& path);

// Everything `file` holds, read from its start; or from `offset` on.
std::string ReadAll(ByteFile& file);
std::string ReadFrom(ByteFile& file, int64_t offset);
// Everything the file at `path` holds: opened, read to its end and closed.
std::string ReadWholeFile(Env& env, const std::string& path);

// Writes `text` through the appender `out` in one write. When the write fails
// after part of `text` landed at `start` (where the file ended before it) and
// nothing stands behind that part, the file is cut back to `start`, so that
// it never ends in a piece of a line. The write's error is thrown either way.
void AppendOrCutBack(Env& env, TextWriter& out, int64_t start, std::string_view text);

}  // namespace kav

#endif  // DATABANK_WHOLE_FILE_H_
