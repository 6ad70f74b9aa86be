// kav: every framework operation from the command line.
//
//   kav [--log] COMMAND ARGUMENT...   one command; its answer on standard
//                                     output, its error on standard error
//   kav [--log] -                     one command a line from standard input,
//                                     all in one process (caches take part)
//   kav --help                        every command with its arguments
//
// --log first starts the three logs as the program's start-up does. Exit 0
// when everything succeeded, 1 when a command (or a log start) failed, 2 on
// wrong usage of the tool itself. The line protocol is in protocol.h.
#ifndef TOOLS_KAV_KAV_TOOL_H_
#define TOOLS_KAV_KAV_TOOL_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/env.h"

namespace kav::tool {

// Runs kav on `env` with the arguments after the program name; returns the
// exit code.
int RunKav(Env& env, const std::vector<std::string>& args, std::istream& in,
           std::ostream& out, std::ostream& err);

}  // namespace kav::tool

#endif  // TOOLS_KAV_KAV_TOOL_H_
