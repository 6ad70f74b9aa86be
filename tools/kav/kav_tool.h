// kav: every framework operation from the command line.
//
//   kav [--log] [--bytes] COMMAND ARGUMENT...
//                                     one command; its answer on standard
//                                     output, its error on standard error
//   kav [--log] [--bytes] -           one command a line from standard input,
//                                     all in one process (caches take part)
//   kav help [COMMAND]                every command, or one, with its
//                                     arguments (also --help)
//   kav --version
//
// --log first starts the three logs as the program's start-up does. Exit 0
// when everything succeeded, 1 when a command (or a log start) failed, 2 on
// wrong usage: of the tool itself, or of a single command (a wrong number of
// arguments, a value that does not read as its kind). The line protocol is in
// protocol.h.
//
// Arguments, batch lines and answers are UTF-8 and the files Windows-1250;
// an argument or line the code page cannot hold is refused. --bytes passes
// bytes through unchanged both ways.
#ifndef TOOLS_KAV_KAV_TOOL_H_
#define TOOLS_KAV_KAV_TOOL_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/env.h"

namespace kav::tool {

// Runs kav on `env` with the arguments after the program name; returns the
// exit code. Tables (`status`) are printed in aligned columns when `out` is a
// terminal, TAB-separated otherwise.
int RunKav(Env& env, const std::vector<std::string>& args, std::istream& in,
           std::ostream& out, std::ostream& err, bool out_is_terminal = false);

}  // namespace kav::tool

#endif  // TOOLS_KAV_KAV_TOOL_H_
