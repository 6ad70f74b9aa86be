// Starting another program: a Windows command line split into arguments, the
// program file found through the drive map, started directly (no shell) and
// not waited for.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/posix/errno_error.h"
#include "platform/posix/host_env_impl.h"

namespace kav {

namespace {

bool IsFile(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The host file a program path names: as written, or a registered
// "X:\dir\name.EXE" without its ".EXE". Empty when there is none.
std::string ProgramFile(const std::string& host) {
  if (IsFile(host)) return host;
  if (host.size() > 4) {
    std::string ext = host.substr(host.size() - 4);
    for (char& c : ext)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string bare = host.substr(0, host.size() - 4);
    if (ext == ".EXE" && IsFile(bare)) return bare;
  }
  return {};
}

}  // namespace

void HostEnv::StartProgram(const std::string& command_line, int /*show*/) {
  const std::optional<ProgramAndRest> line =
      SplitProgram(command_line, [this](const std::string& path) {
        try {
          return !ProgramFile(HostPath(path)).empty();
        } catch (const Error&) {
          return false;  // a stretch that is no path at all
        }
      });
  if (!line) throw Error(ErrorKind::kInvalidArgument, "empty command line");
  const std::string program = ProgramFile(HostPath(line->program));
  if (program.empty())
    throw Error(ErrorKind::kFileNotFound, line->program + ": file not found");

  std::vector<std::string> args = SplitCommandLine(line->rest);
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // The grandchild runs the program; the child ends at once and is reaped
  // here, so nothing is left to wait for. A pipe reports a failed exec.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0)
    throw ErrorFromErrno(errno, line->program, program);
  const pid_t child = ::fork();
  if (child < 0) {
    const int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    throw ErrorFromErrno(err, line->program, program);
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
    throw ErrorFromErrno(exec_error, line->program, program);
  }
}

}  // namespace kav
