// The services' logs as tests read them: "<date> <time>| message" lines.
#ifndef TESTS_SUPPORT_LOG_MESSAGES_H_
#define TESTS_SUPPORT_LOG_MESSAGES_H_

#include <string>
#include <vector>

#include "tests/support/test_env.h"

namespace kav::testing {

// The lines of a text with CR LF endings; fails the test when the text does
// not end with CR LF.
std::vector<std::string> SplitCrLf(const std::string& text);

// How a test reads one service's log.
struct LogReading {
  // The stamp every line carries while the test's clock stands still
  // ("12-11-2024 22:17:05| "); "" for any stamp.
  std::string stamp;
  // The log's messages may hold line ends: a line without a stamp is the
  // rest of a message. Otherwise every line must carry a stamp.
  bool messages_span_lines = false;
};

// The lines of the log `log` (a Windows path on `env`), each without its
// time stamp, and the log emptied; none when there is no log.
std::vector<std::string> TakeLogMessages(TestEnv& env, const std::string& log,
                                         const LogReading& reading);

}  // namespace kav::testing

#endif  // TESTS_SUPPORT_LOG_MESSAGES_H_
