// A program that a test starts on its temporary drives (see
// ChildEnvironment), running beside the test at the same time.
#ifndef TESTS_SUPPORT_CHILD_PROCESS_H_
#define TESTS_SUPPORT_CHILD_PROCESS_H_

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace kav::testing {

// What a program that ran to its end left: its exit code (-1 when it did
// not exit) and everything it wrote.
struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `args` to its end, drive C: on `drive_c`, `input` on
// its standard input.
ToolRun RunToEnd(const std::string& program, std::vector<std::string> args,
                 const std::string& drive_c, const std::string& input = "");

class ChildProcess {
 public:
  // Starts `program` with `args`, drive C: on `drive_c`; its standard output
  // comes back through ReadLines().
  ChildProcess(const std::string& program, std::vector<std::string> args,
               const std::string& drive_c);
  ~ChildProcess();  // waits for it
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Every line it writes to standard output (without the line end), until
  // it closes it.
  std::vector<std::string> ReadLines();
  // The next line it writes, waiting for it; nullopt once it closed its
  // standard output.
  std::optional<std::string> ReadLine();
  // Waits for its end: its exit code, or -1 when it did not exit.
  int Wait();
  // Kills it at once (SIGKILL), as a crash or a power cut would end it.
  void Kill();

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  int exit_code_ = -1;
};

}  // namespace kav::testing

#endif  // TESTS_SUPPORT_CHILD_PROCESS_H_
