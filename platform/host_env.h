// The Env over this host's file system, through a map of Windows drives to
// host directories. main() and the tools make one with HostEnvForThisProgram();
// tests and benchmarks make one on folders of their own with NewHostEnv().
#ifndef PLATFORM_HOST_ENV_H_
#define PLATFORM_HOST_ENV_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/windows_path.h"

namespace kav {

// `program_host_dir` is the host folder of the program file. Its DataDir()
// is the program folder.
std::unique_ptr<Env> NewHostEnv(DriveMap drives, std::string program_host_dir,
                                std::string program_name);

// The drive map of the environment variables, the program folder of the
// running executable (KAV_PROGRAM_DIR, a host folder, overrides it), and for
// data the program folder when it can be written, else the user's own folder
// (see data_dir.h and user_folder.h).
std::unique_ptr<Env> HostEnvForThisProgram();

// Splits a Windows command line into arguments as Windows programs do:
// blanks separate, double quotes group, 2n backslashes before a quote give n
// and open or close a group, 2n+1 give n and a literal quote.
std::vector<std::string> SplitCommandLine(const std::string& command_line);

// A command line's program and the rest of the line after it.
struct ProgramAndRest {
  std::string program;  // its Windows path, without quotes
  std::string rest;     // the arguments, as written
};
// Where a Windows command line's program ends. As Windows reads it: a quoted
// name at its closing quote, an unquoted one at the first blank. An unquoted
// path that holds blanks ("C:\Program Files\x.EXE", as paths are registered)
// is found as Windows finds it, by the stretches of the line up to a blank
// that name a program file (`is_program`) and end with ".EXE", but the
// longest first, where Windows tries the shortest: a file at "C:\Program.EXE"
// is never run in its place. Nothing for a blank line.
std::optional<ProgramAndRest> SplitProgram(
    const std::string& command_line,
    const std::function<bool(const std::string&)>& is_program);

// True when `name` matches `pattern` (`*`, `?`; letter case ignored, for the
// code page's letters as for A-Z).
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace kav

#endif  // PLATFORM_HOST_ENV_H_
