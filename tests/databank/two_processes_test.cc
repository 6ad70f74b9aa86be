// Two real programs rewriting one databank through its swap file at the same
// time: every write lands or reports an error, and every landed write is in
// the databank at the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "databank/format.h"
#include "platform/text.h"
#include "tests/support/child_environment.h"

namespace kav {
namespace {

constexpr int kWrites = 500;

struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;
};

Child Start(const std::string& drive_c, const std::string& prefix) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);

  kav::testing::ChildEnvironment child_environment(drive_c);

  std::string program = DATABANK_SWAP_WRITER;
  std::string name = "C:\\Data\\shared.db";
  std::string count = std::to_string(kWrites);
  std::string prefix_arg = prefix;
  char* argv[] = {program.data(), name.data(), prefix_arg.data(), count.data(), nullptr};
  Child child;
  const int rc = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv,
                             child_environment.envp());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    throw std::runtime_error("cannot start " + program);
  }
  child.out = ::fdopen(pipe_fds[0], "r");
  return child;
}

// "ok KEY" or "error KEY KIND" lines of a child, by key: true when it landed.
std::map<std::string, bool> Collect(Child& child) {
  std::map<std::string, bool> landed;
  char line[512];
  while (std::fgets(line, sizeof line, child.out)) {
    std::istringstream words(line);
    std::string verdict, key;
    words >> verdict >> key;
    landed[key] = verdict == "ok";
  }
  std::fclose(child.out);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return landed;
}

// Where a key stands in the databank, for a failure's message.
std::string Occurrences(const std::string& base, const std::string& key) {
  std::ifstream in(base + "/Data/shared.db", std::ios::binary);
  std::string line, found;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.rfind(key + "=", 0) == 0)
      found += " line " + std::to_string(n) + ": " + line;
  }
  return found;
}

TEST(DatabankTwoProcesses, EveryLandedRewriteStays) {
  std::string base = (std::filesystem::temp_directory_path() / "kav-2p-XXXXXX").string();
  ASSERT_NE(::mkdtemp(base.data()), nullptr);
  for (const char* dir : {"Prog", "Tmp", "Data"}) {
    std::filesystem::create_directories(base + "/" + dir);
  }
  std::ofstream(base + "/FileLoc", std::ios::binary) << "Temporary path=C:\\Tmp\r\n";
  {
    std::ofstream seed(base + "/Data/shared.db", std::ios::binary);
    for (int i = 0; i < kWrites; ++i) seed << "A" << i << "=x\r\nB" << i << "=x\r\n";
  }

  Child a = Start(base, "A");
  Child b = Start(base, "B");
  std::map<std::string, bool> landed = Collect(a);
  std::map<std::string, bool> landed_b = Collect(b);
  landed.insert(landed_b.begin(), landed_b.end());
  ASSERT_EQ(landed.size(), 2u * kWrites) << "a write went unreported";

  std::map<std::string, std::string> entries;  // the first line of each key wins
  std::ifstream in(base + "/Data/shared.db", std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    ASSERT_FALSE(line.empty()) << "blank line in the databank";
    ASSERT_EQ(line.back(), '\r') << "line without CR LF: " << line;
    line.pop_back();
    const std::string key = ToUpper(KeyOfLine(line));
    entries.emplace(key, ValueOfLine(line));
  }
  int landed_count = 0;
  for (const auto& [key, ok] : landed) {
    const auto entry = entries.find(ToUpper(key));
    ASSERT_NE(entry, entries.end()) << key << " was lost";
    if (ok) {
      ++landed_count;
      EXPECT_EQ(entry->second, "rewritten value of " + key) << Occurrences(base, key);
    } else {
      EXPECT_TRUE(entry->second == "x" || entry->second == "rewritten value of " + key)
          << key << " = " << entry->second;
    }
  }
  EXPECT_EQ(entries.size(), 2u * kWrites);
  // The two programs took turns; most writes land.
  EXPECT_GT(landed_count, kWrites);
  std::printf("%d of %d rewrites landed\n", landed_count, 2 * kWrites);
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace kav
