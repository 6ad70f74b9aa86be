#include "tests/support/log_messages.h"

#include <gtest/gtest.h>

#include <regex>

namespace kav::testing {

namespace {

// The length of the time stamp at the start of `line`: the date, the time
// with the fraction of a second some logs give, and "| "; 0 when none.
size_t StampLength(const std::string& line) {
  static const std::regex kStamp(R"(^\d\d-\d\d-\d{4} \d\d:\d\d:\d\d[0-9.E+-]*\| )");
  std::smatch match;
  return std::regex_search(line, match, kStamp) ? static_cast<size_t>(match.length(0)) : 0;
}

}  // namespace

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text does not end with CR LF: " << text.substr(start);
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> TakeLogMessages(TestEnv& env, const std::string& log,
                                         const LogReading& reading) {
  std::vector<std::string> messages;
  if (!env.Exists(log)) return messages;
  for (const std::string& line : SplitCrLf(env.ReadFile(log))) {
    const size_t stamp = StampLength(line);
    if (stamp == 0) {
      EXPECT_TRUE(reading.messages_span_lines) << "a line without a time stamp: " << line;
    } else if (!reading.stamp.empty()) {
      EXPECT_EQ(line.substr(0, stamp), reading.stamp) << line;
    }
    messages.push_back(line.substr(stamp));
  }
  env.WriteFile(log, "");
  return messages;
}

}  // namespace kav::testing
