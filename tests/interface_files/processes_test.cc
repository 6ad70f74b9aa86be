// Two real programs writing entries to one queue file while a third takes
// them: every entry written is taken exactly once or is still in the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_environment.h"
#include "tests/support/test_env.h"

namespace kav::testing {
namespace {

constexpr int kEntries = 400;

struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;
};

Child Start(const std::string& drive_c, std::vector<std::string> args) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  ChildEnvironment environment(drive_c);
  std::string program = INTERFACE_QUEUE_WORKER;
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  Child child;
  const int rc = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(),
                             environment.envp());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) throw std::runtime_error("cannot start " + program);
  child.out = ::fdopen(pipe_fds[0], "r");
  return child;
}

std::vector<std::string> Finish(Child& child) {
  std::vector<std::string> lines;
  char line[256];
  while (std::fgets(line, sizeof line, child.out)) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    lines.push_back(text);
  }
  std::fclose(child.out);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return lines;
}

TEST(InterfaceProcesses, TwoWritersAndATakerLoseAndRepeatNothing) {
  TestEnv env;
  env.WriteFile("C:\\FileLoc", "Temporary path=C:\\Prog\r\n");
  const std::string drive_c = env.DriveRoot('C');
  Child taker = Start(drive_c, {"take", "queue.txt", "C:\\stop"});
  Child first = Start(drive_c, {"write", "queue.txt", "A", std::to_string(kEntries)});
  Child second = Start(drive_c, {"write", "queue.txt", "B", std::to_string(kEntries)});
  Finish(first);
  Finish(second);
  env.WriteFile("C:\\stop", "");
  std::map<std::string, int> seen;
  for (const std::string& entry : Finish(taker)) ++seen[entry];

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
