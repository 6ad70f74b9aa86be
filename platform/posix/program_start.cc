// Starting another program: a Windows command line split into arguments, the
// program file found through the drive map, started directly (no shell) and
// not waited for.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/errno_error.h"
#include "platform/posix/host_env_impl.h"

namespace kav {

namespace {

bool IsFile(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void HostEnv::StartProgram(const std::string& command_line, int /*show*/) {
  std::vector<std::string> args = SplitCommandLine(command_line);
  if (args.empty()) {
    throw Error(ErrorKind::kInvalidArgument, "empty command line");
  }
  std::string program = HostPath(args[0]);
  if (!IsFile(program) && program.size() > 4) {
    std::string ext = program.substr(program.size() - 4);
    for (char& c : ext)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext == ".EXE" && IsFile(program.substr(0, program.size() - 4))) {
      program.resize(program.size() - 4);
    }
  }
  if (!IsFile(program))
    throw Error(ErrorKind::kFileNotFound, args[0] + ": file not found");

  std::vector<char*> argv;
  args[0] = program;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // The grandchild runs the program; the child ends at once and is reaped
  // here, so nothing is left to wait for. A pipe reports a failed exec.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throw ErrorFromErrno(errno, args[0], program);
  const pid_t child = ::fork();
  if (child < 0) {
    const int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    throw ErrorFromErrno(err, args[0], program);
  }
  if (child == 0) {
    ::close(report[0]);
    ::setsid();
    if (::fork() == 0) {
      ::execv(program.c_str(), argv.data());
      const int err = errno;
      (void)!::write(report[1], &err, sizeof err);
      ::_exit(127);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int exec_error = 0;
  ssize_t got;
  while ((got = ::read(report[0], &exec_error, sizeof exec_error)) < 0 &&
         errno == EINTR) {
  }
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    throw ErrorFromErrno(exec_error, args[0], program);
  }
}

}  // namespace kav
