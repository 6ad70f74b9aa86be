/*
 * Starts test programs with posix_spawn under a ChildEnvironment rooted at the given drive C:
 * folder. RunToEnd feeds the input from a file, sends stdout and stderr to files in a temporary
 * folder beside drive C:, waits for the exit, and returns the code and both streams before
 * removing the folder. ChildProcess instead keeps the child running with its stdout on a pipe that
 * is read line by line. Wait closes the pipe and then reaps the child, and the destructor calls
 * Wait.
 */
#include "tests/support/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/child_environment.h"

namespace kav::testing {

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ToolRun RunToEnd(const std::string& program, std::vector<std::string> args,
                 const std::string& drive_c, const std::string& input) {
  // The streams go through files beside drive C:, so nothing waits on a pipe.
  std::string streams = drive_c + "-streams-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, hence the writable data().
  if (::mkdtemp(streams.data()) == nullptr) throw std::runtime_error("mkdtemp");
  const std::string in = streams + "/in", out = streams + "/out", err = streams + "/err";
  std::ofstream(in, std::ios::binary) << input;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  ChildEnvironment environment(drive_c);
  // argv[0] is the program path itself.
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                             environment.envp());
  // Destroyed before the error check, so the actions are released whether or not the spawn
  // succeeded.
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ToolRun run;
  // -1 when the child did not exit normally, as when it was killed by a signal.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Slurp(out);
  run.err = Slurp(err);
  std::filesystem::remove_all(streams);
  return run;
}

ChildProcess::ChildProcess(const std::string& program, std::vector<std::string> args,
                           const std::string& drive_c) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets the write end as stdout, and both original descriptors are closed in the child.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  ChildEnvironment environment(drive_c);
  std::string path = program;
  args.insert(args.begin(), path);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(),
                             environment.envp());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    throw std::runtime_error("cannot start " + program);
  }
  out_ = ::fdopen(pipe_fds[0], "r");
}

ChildProcess::~ChildProcess() { Wait(); }

std::optional<std::string> ChildProcess::ReadLine() {
  if (out_ == nullptr) return std::nullopt;
  char buffer[512];
  std::string line;
  // fgets reads at most 511 characters at a time, so a longer line is joined piece by piece until
  // its newline.
  while (std::fgets(buffer, sizeof buffer, out_)) {
    line += buffer;
    if (line.back() != '\n') continue;
    line.pop_back();
    return line;
  }
  // A last line without a newline is still returned. Only an empty read gives nullopt.
  if (line.empty()) return std::nullopt;
  return line;
}

std::vector<std::string> ChildProcess::ReadLines() {
  std::vector<std::string> lines;
  while (std::optional<std::string> line = ReadLine()) lines.push_back(std::move(*line));
  return lines;
}

void ChildProcess::Kill() {
  // pid_ is -1 after Wait, so a reaped child is never signalled.
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

int ChildProcess::Wait() {
  // The read end is closed before waitpid, so a child writing to a full pipe gets an error instead
  // of blocking while this process waits.
  if (out_ != nullptr) {
    std::fclose(out_);
    out_ = nullptr;
  }
  if (pid_ > 0) {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
  }
  // Later calls return the stored code without waiting again.
  return exit_code_;
}

}  // namespace kav::testing
