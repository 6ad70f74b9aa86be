/*
 * Builds and parses source records. MakeSourceRecord puts a "SET SOURCE = " line in front of a
 * body, and ParseSourceRecord splits such a text back into source and body. A text without that
 * line gets the local ID. The local ID is asked for only when it is needed.
 */
#include "interface_files/source_records.h"

#include "platform/error.h"
#include "platform/text.h"

namespace kav {

namespace {

constexpr std::string_view kCrLf = "\r\n";

}  // namespace

std::string MakeSourceRecord(const std::string& source, const std::string& body,
                             const LocalIdSource& local_id) {
  // A blank body makes no record at all, so the local ID is not asked for.
  if (Trim(body).empty()) return "";
  const std::string trimmed = Trim(source);
  // A non-blank source is written untrimmed, outer spaces included; ParseSourceRecord trims them
  // away again.
  const std::string from = trimmed.empty() || trimmed == "0.0.0.0" ? local_id() : source;
  return "SET SOURCE = " + from + "\r\n" + body;
}

SourceRecord ParseSourceRecord(const std::string& text, const LocalIdSource& local_id) {
  // Only the first ten characters are upper-cased and compared, so "set source=PC1\r\nhi" matches,
  // and a text shorter than ten characters never does.
  if (ToUpper(std::string_view(text).substr(0, 10)) != "SET SOURCE") {
    return SourceRecord{local_id(), text};
  }
  const size_t line_end = text.find(kCrLf);
  const size_t equals = text.find('=');
  if (line_end == std::string::npos ||
      (equals != std::string::npos && equals > line_end)) {
    throw Error(ErrorKind::kInvalidArgument, "not a source record: " + text);
  }
  // With no "=", the source runs from the start of the text: "SET SOURCE X\r\nbody" gives the
  // source "SET SOURCE X".
  const size_t source_start = equals == std::string::npos ? 0 : equals + 1;
  SourceRecord record;
  record.Source =
      Trim(std::string_view(text).substr(source_start, line_end - source_start));
  // The body is trimmed first, then loses at most one CR LF at each end.
  std::string body = Trim(std::string_view(text).substr(line_end + kCrLf.size()));
  if (body.starts_with(kCrLf)) body.erase(0, kCrLf.size());
  if (body.ends_with(kCrLf)) body.erase(body.size() - kCrLf.size());
  record.Body = std::move(body);
  return record;
}

}  // namespace kav
