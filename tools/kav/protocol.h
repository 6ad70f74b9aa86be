// The line protocol of kav's batch mode, which scripts and other programs
// rely on:
// - a line is cut at TABs into its command's number of fields; the last field
//   takes the rest of the line, TABs included;
// - in free-text fields the two-character sequences \r and \n stand for CR
//   and LF; every other field is taken as written;
// - an answer is printed on one line, CR written as \r and LF as \n; a
//   backslash is doubled where it could be read as one of these: before r,
//   n, a backslash, CR or LF;
// - an answer written so that it begins with "error: " or with a backslash
//   gets one more backslash in front;
// - a failing command prints "error: KIND: detail" in its answer's place, so
//   a line that begins with "error: " is always a failure.
#ifndef TOOLS_KAV_PROTOCOL_H_
#define TOOLS_KAV_PROTOCOL_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kav::tool {

// `text` cut at its first `count` - 1 TABs: at most `count` fields, the last
// holding the rest. An empty text gives one empty field.
std::vector<std::string> SplitFields(std::string_view text, size_t count);

// \r and \n (two characters each) turned into CR and LF.
std::string DecodeFreeText(std::string_view text);
// CR and LF written as \r and \n, so that an answer stays on one line, and
// a backslash before r, n, a backslash, CR or LF written as \\.
std::string EscapeAnswerText(std::string_view text);
// An answer as its line shows it: escaped, and with one more backslash in
// front when it would begin with "error: " or with a backslash.
std::string EncodeAnswer(std::string_view text);
// What a program reading the answers does: the answer that `line` shows.
std::string DecodeAnswer(std::string_view line);

// The kinds of the error line: the platform's (see ErrorKindName), and
// "usage" of the tool's own.
std::string ErrorLine(std::string_view kind, std::string_view detail);

}  // namespace kav::tool

#endif  // TOOLS_KAV_PROTOCOL_H_
