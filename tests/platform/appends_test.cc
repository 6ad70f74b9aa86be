// Two real programs appending to one file at the same time: every line lands
// whole, none is lost.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace kav::testing {
namespace {

// Each writer's fillers run from 0 to 96 * 41 = 3936 bytes, so many lines are large and a torn or
// mixed write would show.
constexpr int kLines = 10000;

TEST(Appends, TwoProgramsAppendingKeepEveryLineWhole) {
  TestEnv env;
  {
    const std::string count = std::to_string(kLines);
    ChildProcess first(PLATFORM_APPEND_WRITER, {"C:\\shared.log", "A", count},
                       env.DriveRoot('C'));
    ChildProcess second(PLATFORM_APPEND_WRITER, {"C:\\shared.log", "B", count},
                        env.DriveRoot('C'));
    ASSERT_EQ(first.Wait(), 0);
    ASSERT_EQ(second.Wait(), 0);
  }

  const std::string text = env.ReadFile("C:\\shared.log");
  // Each line must end in CR LF and be read as a tag, a number and the rest. The rest must be
  // exactly one space and that line's filler. Each writer's numbers must rise from 0 with no gap,
  // so any lost, repeated, reordered or torn line fails.
  std::vector<int> next = {0, 0};  // each writer's lines arrive in its order
  size_t start = 0;
  int lines = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "cut last line";
    std::istringstream words(text.substr(start, end - start));
    std::string tag, filler;
    int i = -1;
    words >> tag >> i;
    std::getline(words, filler);
    ASSERT_TRUE(tag == "A" || tag == "B") << "line " << lines;
    const int writer = tag == "A" ? 0 : 1;
    ASSERT_EQ(i, next[writer]) << "line " << lines << " of " << tag;
    ASSERT_EQ(filler, " " + std::string(static_cast<size_t>(i % 97) * 41, tag[0]))
        << "line " << lines << " of " << tag << " is not whole";
    ++next[writer];
    ++lines;
    // Skips the CR LF.
    start = end + 2;
  }
  // Every line of both writers arrived, none missing at the end.
  EXPECT_EQ(next[0], kLines);
  EXPECT_EQ(next[1], kLines);
}

}  // namespace
}  // namespace kav::testing
