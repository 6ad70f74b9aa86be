// Starting another program: a Windows command line split into arguments, the
// program file found through the drive map, started directly (no shell) and
// not waited for. The program gets none of our descriptors: its standard
// streams are /dev/null.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/code_page.h"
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

// Marks every descriptor from `first` up close-on-exec. Runs between fork and
// exec: system calls only.
void CloseOnExecFrom(int first) {
  if (::close_range(static_cast<unsigned>(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  // A kernel without close_range's flag: every number up to the limit.
  struct rlimit limit;
  rlim_t last = 65536;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    last = limit.rlim_cur;
  }
  for (rlim_t fd = static_cast<rlim_t>(first); fd < last; ++fd) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  }
}

// In the started program's process: puts /dev/null on the standard streams,
// lets no other descriptor through the exec, and runs the program. A failure
// is written to `report` (close-on-exec) as its errno value. Runs between
// fork and exec: system calls only.
[[noreturn]] void ExecWithoutOurDescriptors(const char* program, char* const argv[],
                                            int report) {
  int err = 0;
  // The report pipe may sit on a standard stream's number when ours were
  // closed; it moves out of the way before /dev/null takes them.
  if (report <= STDERR_FILENO) {
    const int moved = ::fcntl(report, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) {
      err = errno;
    } else {
      report = moved;
    }
  }
  // Without O_CLOEXEC: the copies dup2 makes lose the flag anyway, and the
  // descriptor itself is one of the standard streams when those were closed.
  int null = -1;
  if (err == 0 && (null = ::open("/dev/null", O_RDWR)) < 0) err = errno;
  for (int fd = STDIN_FILENO; err == 0 && fd <= STDERR_FILENO; ++fd) {
    if (fd != null && ::dup2(null, fd) < 0) err = errno;
  }
  if (err == 0) {
    CloseOnExecFrom(STDERR_FILENO + 1);
    ::execv(program, argv);
    err = errno;
  }
  (void)!::write(report, &err, sizeof err);
  ::_exit(127);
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

  // The program reads its arguments in the host's encoding.
  std::vector<std::string> args = SplitCommandLine(line->rest);
  for (std::string& arg : args) arg = Utf8FromCodePage(arg);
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
    if (::fork() == 0) ExecWithoutOurDescriptors(program.c_str(), argv.data(), report[1]);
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
