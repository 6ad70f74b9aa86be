// Two real programs writing entries to one queue file while a third takes
// them: every entry written is taken exactly once or is still in the file.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace kav::testing {
namespace {

constexpr int kEntries = 400;

TEST(InterfaceProcesses, TwoWritersAndATakerLoseAndRepeatNothing) {
  TestEnv env;
  env.WriteFile("C:\\FileLoc", "Temporary path=C:\\Prog\r\n");
  const std::string drive_c = env.DriveRoot('C');
  ChildProcess taker(INTERFACE_QUEUE_WORKER, {"take", "queue.txt", "C:\\stop"}, drive_c);
  ChildProcess first(INTERFACE_QUEUE_WORKER,
                     {"write", "queue.txt", "A", std::to_string(kEntries)}, drive_c);
  ChildProcess second(INTERFACE_QUEUE_WORKER,
                      {"write", "queue.txt", "B", std::to_string(kEntries)}, drive_c);
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(second.Wait(), 0);
  env.WriteFile("C:\\stop", "");
  std::map<std::string, int> seen;
  for (const std::string& entry : taker.ReadLines()) ++seen[entry];
  EXPECT_EQ(taker.Wait(), 0);

  // What the taker left (it stops on an empty queue, so normally nothing).
  if (env.Exists("C:\\Prog\\queue.txt")) {
    const std::string rest = env.ReadFile("C:\\Prog\\queue.txt");
    for (size_t at = 0; (at = rest.find("\r\n", at)) != std::string::npos; at += 2) {
      const size_t next = rest.find("\r\n", at + 2);
      if (next == std::string::npos) break;
      const std::string line = rest.substr(at + 2, next - at - 2);
      if (!line.starts_with("---")) ++seen[line];
    }
  }
  for (const char* tag : {"A", "B"}) {
    for (int i = 0; i < kEntries; ++i) {
      const std::string entry = std::string(tag) + " " + std::to_string(i);
      EXPECT_EQ(seen[entry], 1) << entry;
      seen.erase(entry);
    }
  }
  EXPECT_TRUE(seen.empty()) << seen.size() << " entries nobody wrote, first "
                            << (seen.empty() ? "" : seen.begin()->first);
}

}  // namespace
}  // namespace kav::testing
